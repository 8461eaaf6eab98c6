/*
 * Turns the walk's criteria into rules that judge each listed entry. The constructor copies the
 * criteria and builds the include and exclude mask lists, Prepare records which tests are on, and
 * the other methods only read that state. TestFacts asks the entry for its stat error only inside
 * a test that needs facts, so a search by name alone reads none. Name masks are matched through
 * the caller's scratch string, so the shared rules hold no per-thread state.
 */
#include "search/EntryRules.h"

#include <dirent.h>

#include <algorithm>

#include "platform/Utf8Case.h"
#include "search/MaskList.h"
#include "search/WildcardMatch.h"

namespace vorlix {

namespace {

bool isDotOrDotDot(std::string_view n) { return n == "." || n == ".."; }

} // namespace

EntryRules::EntryRules(const myFFRecr& criteria)
    : includeList_(BuildMaskList(criteria.IncludeMasks, criteria.CmpCaseSensitive))
    , excludeList_(BuildMaskList(criteria.ExcludeMasks, criteria.CmpCaseSensitive))
    , attributes_(criteria.Attributes)
    , attributeSwitch_(criteria.FilesInclude || criteria.FilesExclude)
    , doHidden_(criteria.DoHidden)
    , nameCase_(criteria.CmpCaseSensitive)
    , patternCase_(criteria.CmpPatternCase)
    , recurse_(criteria.RecurseDirs)
    , minSize_(criteria.MinSize)
    , maxSize_(criteria.MaxSize)
    , findString_(criteria.FindString)
    , dateKind_(criteria.Date.Which)
    , dateFrom_(criteria.Date.From.value_or(INT64_MIN))
    , dateTo_(criteria.Date.To.value_or(INT64_MAX))
{
}

void EntryRules::Prepare()
{
    // Example: a minimum of 100 and a maximum of 10 become 10..100, so a size of 50 passes instead
    // of no size passing.
    if (minSize_ > maxSize_)
        std::swap(minSize_, maxSize_);
    // With a minimum of 0 and a maximum of INT64_MAX every size passes, so the size test stays off
    // and needs no stat.
    sizeActive_ = minSize_ > 0 || maxSize_ < INT64_MAX;
    // A date window the wrong way round is not exchanged like the sizes: it holds
    // no file. Its ends are instants, and only the caller knows which days it meant.
    dateActive_ = dateFrom_ > INT64_MIN || dateTo_ < INT64_MAX;
    // An attribute test needs both a switch and some bits. With attributes_ at 0, the mask check
    // would pass every entry anyway.
    attrActive_ = attributeSwitch_ && attributes_ != 0;
    contentActive_ = !findString_.empty();
    // With acceptAll_ set, ListEntries hands every file to the sink without calling TestFacts.
    acceptAll_ = !(attrActive_ || !includeList_.empty() || !excludeList_.empty() || sizeActive_ || dateActive_
                   || contentActive_);
}

bool EntryRules::matchesAny(const std::vector<std::string>& list, std::string_view name, bool caseSensitive,
                            std::string& scratch) const
{
    // The name is put into its key form for the case rule, with scratch as storage, and then each
    // pattern is tried in turn. The first match ends the search.
    name = NameKey(name, caseSensitive, scratch);
    for (const std::string& p : list)
        if (WildcardMatch(name, p, !caseSensitive))
            return true;
    return false;
}

bool EntryRules::MatchesInclude(std::string_view name, bool caseSensitive, std::string& scratch) const
{
    // An empty include list lets every name through.
    return includeList_.empty() || matchesAny(includeList_, name, caseSensitive, scratch);
}

bool EntryRules::MatchesExclude(std::string_view name, bool caseSensitive, std::string& scratch) const
{
    // An empty exclude list shuts out no name.
    return !excludeList_.empty() && matchesAny(excludeList_, name, caseSensitive, scratch);
}

EntryRules::Entering EntryRules::SubFolderOf(const FindData& entry, bool pseudo) const
{
    if (!recurse_ || isDotOrDotDot(entry.Name()))
        return Entering::No;
    // Links in /proc lead back into the whole tree (every process's root and
    // working folder): a walk there follows none.
    if (pseudo && entry.dirType != DT_DIR)
        return Entering::LinkOnPseudo;
    return Entering::Yes;
}

EntryRules::Facts EntryRules::TestFacts(const FindData& entry, std::string& scratch, int& statError) const
{
    // The size, date and attributes of an entry that could not be read are no
    // facts to judge it by.
    const auto unreadable = [&] {
        // statError is set each time a test asks, so the caller sees the error of the test that
        // failed.
        statError = entry.StatError();
        return statError != 0;
    };
    // Every bit asked for must be set: asking for 0x3 rejects an entry that has only 0x1. An
    // unreadable entry is reported as Unreadable, not as a mismatch.
    if (attrActive_ && (unreadable() || (entry.Attributes() & attributes_) != attributes_))
        return statError != 0 ? Facts::Unreadable : Facts::Rejected;
    if (!includeList_.empty() && !MatchesInclude(entry.Name(), nameCase_, scratch))
        return Facts::Rejected;
    if (!excludeList_.empty() && MatchesExclude(entry.Name(), nameCase_, scratch))
        return Facts::Rejected;
    if (sizeActive_) {
        if (unreadable())
            return Facts::Unreadable;
        if (!InSizeRange(static_cast<int64_t>(entry.Size())))
            return Facts::Rejected;
    }
    if (dateActive_) {
        if (unreadable())
            return Facts::Unreadable;
        const std::optional<int64_t> when = dateOf(entry);
        // An empty time means the chosen time is not kept. The file is skipped with its own reason
        // instead of being rejected by the window.
        if (!when)
            return Facts::NoBirthTime;
        if (!InDateWindow(*when))
            return Facts::Rejected;
    }
    return Facts::Accepted;
}

std::optional<int64_t> EntryRules::dateOf(const FindData& entry) const
{
    switch (dateKind_) {
    case DateKind::Modified: return entry.ModifiedSeconds();
    case DateKind::StatusChanged: return entry.ChangedSeconds();
    case DateKind::Accessed: return entry.AccessedSeconds();
    case DateKind::Created: return entry.BornSeconds();
    }
    // Reached only for a value outside the listed kinds; the modified time is used.
    return entry.ModifiedSeconds();
}

} // namespace vorlix
