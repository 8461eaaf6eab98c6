#include "search/SearchSummary.h"

#include "common/Formatting.h"

namespace vorlix {

std::string SearchSummary(int64_t folders, int64_t files, std::string_view secondsText)
{
    return Int64ToGroupedStr(folders) + " Ordner und " + Int64ToGroupedStr(files) + " Dateien.  Suchzeit: "
           + std::string(secondsText) + " s";
}

} // namespace vorlix
