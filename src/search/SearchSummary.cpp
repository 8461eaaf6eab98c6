/*
 * Builds the German sentences a search ends with. Both summaries go through withSkippedAndTime,
 * which adds the skipped count only when it is above zero and then the time as the caller
 * formatted it. For example, 2 folders, 5 files, skipped 3 and "0,4" give "2 Ordner und 5 Dateien
 * durchsucht, 3 nicht durchsucht.  Suchzeit: 0,4 s".
 */
#include "search/SearchSummary.h"

#include "common/Formatting.h"

namespace vorlix {

namespace {

std::string withSkippedAndTime(std::string text, std::string_view secondsText, int64_t skipped)
{
    if (skipped > 0)
        text += ", " + Int64ToGroupedStr(skipped) + " nicht durchsucht";
    return text + ".  Suchzeit: " + std::string(secondsText) + " s";
}

} // namespace

std::string SearchSummary(int64_t folders, int64_t files, std::string_view secondsText, int64_t skipped)
{
    return withSkippedAndTime(Int64ToGroupedStr(folders) + " Ordner und " + Int64ToGroupedStr(files) + " Dateien durchsucht",
                              secondsText, skipped);
}

std::string HitCountCaption(int64_t hits)
{
    return "Datei (" + Int64ToGroupedStr(hits) + " Treffer)";
}

std::string RefineSummary(int64_t hits, std::string_view secondsText, int64_t skipped)
{
    // Only exactly one hit takes the singular "Treffer"; 0 and every larger count take "Treffern".
    return withSkippedAndTime("In " + Int64ToGroupedStr(hits) + (hits == 1 ? " Treffer" : " Treffern") + " gesucht",
                              secondsText, skipped);
}

} // namespace vorlix
