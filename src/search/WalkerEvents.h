#pragma once
#include <functional>
#include <string>

#include "platform/FindData.h"
#include "search/SkipReport.h"

namespace vorlix {

struct MatchPlace;

// Events of the walker and the store. Sender is the object that raises the event;
// Pfad is the folder being listed, ending in "/". Unset events are not called.
using tPathEvent = std::function<void(void* Sender, const std::string& Pfad, const FindData& b)>;
using tFileEvent = std::function<void(void* Sender, const std::string& Pfad, FindData b)>;
// place: where the text was found; null when no text was searched.
using tFileEventOnly = std::function<void(void* Sender, const FindData& b, const MatchPlace* place)>;
// A folder or file that could not be searched, with its full path (a folder's
// without the trailing "/").
using tSkipEvent = std::function<void(void* Sender, const std::string& path, SkipReason reason)>;

} // namespace vorlix
