#include "search/EntryRules.h"

#include <dirent.h>

#include <algorithm>

#include "platform/FileTime.h"
#include "platform/Utf8Case.h"
#include "search/MaskList.h"
#include "search/WildcardMatch.h"

namespace vorlix {

namespace {

constexpr double kDateMin = 29221; // 1980-01-01 00:00
constexpr double kDateMax = 73050; // 2099-12-31 00:00
constexpr uint64_t kBadFileTime = 0x0000FFFF0000FFFFull;

uint64_t storeDate(double value)
{
    value = value < kDateMin ? kDateMin : (value > kDateMax ? kDateMax : value);
    const auto dos = DateValueToDosDateTime(value);
    if (!dos)
        return kBadFileTime;
    const auto local = DosDateTimeToFileTime(*dos);
    if (!local)
        return kBadFileTime;
    const auto utc = LocalFileTimeToFileTime(*local);
    return utc ? *utc : kBadFileTime;
}

double loadDate(uint64_t utc)
{
    const auto dos = FileTimeToDosDateTime(FileTimeToLocalFileTime(utc));
    return dos ? DosDateTimeToDateValue(*dos) : -1;
}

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
{
    SetDateFrom(0);
    SetDateTo(2147483647);
}

void EntryRules::SetDateFrom(double value) { dateFrom_ = storeDate(value); }
void EntryRules::SetDateTo(double value) { dateTo_ = storeDate(value); }
double EntryRules::GetDateFrom() const { return loadDate(dateFrom_); }
double EntryRules::GetDateTo() const { return loadDate(dateTo_); }

void EntryRules::Prepare()
{
    const double from = GetDateFrom(), to = GetDateTo();
    if (from > to) {
        SetDateFrom(to);
        SetDateTo(from);
    }
    if (minSize_ > maxSize_)
        std::swap(minSize_, maxSize_);
    sizeActive_ = minSize_ > 0 || maxSize_ < INT64_MAX;
    dateActive_ = GetDateFrom() > kDateMin || GetDateTo() < kDateMax;
    attrActive_ = attributeSwitch_ && attributes_ != 0;
    contentActive_ = !findString_.empty();
    acceptAll_ = !(attrActive_ || !includeList_.empty() || !excludeList_.empty() || sizeActive_ || dateActive_
                   || contentActive_);
}

bool EntryRules::matchesAny(const std::vector<std::string>& list, std::string_view name, bool caseSensitive,
                            std::string& scratch) const
{
    name = NameKey(name, caseSensitive, scratch);
    for (const std::string& p : list)
        if (WildcardMatch(name, p, !caseSensitive))
            return true;
    return false;
}

bool EntryRules::MatchesInclude(std::string_view name, bool caseSensitive, std::string& scratch) const
{
    return includeList_.empty() || matchesAny(includeList_, name, caseSensitive, scratch);
}

bool EntryRules::MatchesExclude(std::string_view name, bool caseSensitive, std::string& scratch) const
{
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
        statError = entry.StatError();
        return statError != 0;
    };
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
        if (!InDateWindow(entry.LastWriteTime()))
            return Facts::Rejected;
    }
    return Facts::Accepted;
}

} // namespace vorlix
