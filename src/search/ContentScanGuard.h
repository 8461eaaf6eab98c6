#pragma once
#include <cstdint>

#include "search/ContentScan.h"

namespace vorlix {

// Find over a read-only file mapping of length bytes. When the file shrinks under
// the mapping, touching a page past its new end raises SIGBUS; that is caught here
// and the result is false instead of a crash. A SIGBUS anywhere else goes on to
// the handler that was installed before (or the default action).
bool GuardedFind(const ContentScanner& scanner, const uint8_t* map, int64_t length, int64_t from, int64_t to,
                 ScanHit& hit);

} // namespace vorlix
