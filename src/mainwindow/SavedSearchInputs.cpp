/*
 * Maps a saved search's criteria record to the criteria panel's inputs and reports where the
 * window's search differs from it. CriteriaInputsOf starts from the current inputs and overwrites
 * the fields a saved search fixes. It turns byte sizes into kilobyte counts and decides which
 * panels roll up. ShownDifferently runs every check in the kDifferences table and joins, in table
 * order, the names of those that differ. IsSavedSearchArgument tells a saved-search file argument
 * from a folder by its suffix and by whether a folder of that name exists.
 */
#include "mainwindow/SavedSearchInputs.h"

#include <algorithm>
#include <limits>

#include "common/PathHelpers.h"
#include "platform/FolderListing.h"
#include "search/SavedSearch.h"

namespace vorlix {

namespace {

// The kilobyte counts are capped here so they fit in int32_t.
constexpr int64_t kMostKb = std::numeric_limits<int32_t>::max();

int32_t KbDown(int64_t bytes)
{
    // Rounds down: 2047 bytes give 1 kb.
    return static_cast<int32_t>(std::min(bytes / 1024, kMostKb));
}

// At least 1: no maximum is 0 in the window.
int32_t KbUp(int64_t bytes)
{
    // Rounds up: 1025 bytes give 2 kb. 0 bytes give 0, which the clamp lifts to 1.
    return static_cast<int32_t>(std::clamp(bytes / 1024 + (bytes % 1024 != 0), int64_t{1}, kMostKb));
}

// The parameters are taken by value, so sorting leaves the callers' lists alone. The result is
// true when both lists hold the same folders, duplicates counted.
bool SameFoldersInOtherOrder(std::vector<std::string> a, std::vector<std::string> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

struct Difference {
    const char* text;
    bool (*differs)(const myFFRecr& saved, const myFFRecr& shown);
};

// Sizes are compared in bytes and dates in full. Of the two folder entries at most one can fire:
// the first only for the same folders in another order, the second only for different folders.
const Difference kDifferences[] = {
    {"Datei Namen", [](const myFFRecr& a, const myFFRecr& b) { return a.IncludeMasks != b.IncludeMasks; }},
    {"Ausschließen", [](const myFFRecr& a, const myFFRecr& b) { return a.ExcludeMasks != b.ExcludeMasks; }},
    {"Text in Datei", [](const myFFRecr& a, const myFFRecr& b) { return a.FindString != b.FindString; }},
    {"Größe auf ganze kb", [](const myFFRecr& a, const myFFRecr& b) { return a.MinSize != b.MinSize || a.MaxSize != b.MaxSize; }},
    {"Attribute", [](const myFFRecr& a, const myFFRecr& b) { return a.Attributes != b.Attributes || a.DoHidden != b.DoHidden; }},
    {"auch in Unterordnern", [](const myFFRecr& a, const myFFRecr& b) { return a.RecurseDirs != b.RecurseDirs; }},
    {"Datum auf ganze Tage", [](const myFFRecr& a, const myFFRecr& b) { return a.Date != b.Date; }},
    {"Ordner in der Reihenfolge der Liste",
     [](const myFFRecr& a, const myFFRecr& b) { return a.Folders != b.Folders && SameFoldersInOtherOrder(a.Folders, b.Folders); }},
    {"Ordner",
     [](const myFFRecr& a, const myFFRecr& b) { return !SameFoldersInOtherOrder(a.Folders, b.Folders); }},
};

} // namespace

bool IsSavedSearchArgument(const std::string& argument)
{
    const std::string path = StripQuotes(argument);
    // The length check rejects the bare suffix. A folder whose name ends in the suffix still
    // counts as a start folder.
    return path.size() > kSavedSearchSuffix.size() && path.ends_with(kSavedSearchSuffix) && !IsExistingFolder(path);
}

CriteriaInputs CriteriaInputsOf(const myFFRecr& saved, const CriteriaInputs& current)
{
    CriteriaInputs in = current;
    // A name pattern of "*" leaves the name field empty.
    in.namePatterns = saved.IncludeMasks == "*" ? std::string() : saved.IncludeMasks;
    in.excludePatterns = saved.ExcludeMasks;
    in.contentText = saved.FindString;
    in.nameCase = saved.CmpCaseSensitive;
    in.contentCase = saved.CmpPatternCase;
    in.documents = saved.Documents;
    // The box tells whether hidden entries are walked, whatever asked for them.
    in.includeHidden = saved.DoHidden;

    // The size panel rolls only with no minimum and no maximum. It then keeps the kilobyte values
    // of current.
    in.sizePanelRolled = saved.MinSize <= 0 && saved.MaxSize == kNoMaxSize;
    if (!in.sizePanelRolled) {
        in.minSizeKb = KbDown(std::max<int64_t>(saved.MinSize, 0));
        // No maximum with a minimum set shows 0, since KbUp never gives 0. A maximum of 0 bytes
        // shows 1.
        in.maxSizeKb = saved.MaxSize == kNoMaxSize ? 0 : KbUp(std::max<int64_t>(saved.MaxSize, 0));
    }
    in.attributePanelRolled = saved.Attributes == 0;
    // The ticks are copied even when the panel rolls, where Attributes is 0.
    in.tickedAttributes = saved.Attributes;
    in.date = DateInputsOf(saved.Date, current.date);
    return in;
}

std::string ShownDifferently(const myFFRecr& saved, const myFFRecr& shown)
{
    std::string text;
    for (const Difference& d : kDifferences) {
        if (!d.differs(saved, shown))
            continue;
        // Example: names that differ and a size that differs give the first table text, a comma
        // and a space, then the size text.
        if (!text.empty())
            text += ", ";
        text += d.text;
    }
    return text;
}

} // namespace vorlix
