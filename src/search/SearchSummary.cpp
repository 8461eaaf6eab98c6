#include "search/SearchSummary.h"

#include "common/Formatting.h"

namespace vorlix {

std::string SearchSummary(int64_t folders, int64_t files, std::string_view secondsText, int64_t skipped)
{
    std::string text = Int64ToGroupedStr(folders) + " Ordner und " + Int64ToGroupedStr(files) + " Dateien";
    if (skipped > 0)
        text += ", " + Int64ToGroupedStr(skipped) + " nicht durchsucht";
    return text + ".  Suchzeit: " + std::string(secondsText) + " s";
}

} // namespace vorlix
