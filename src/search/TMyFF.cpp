#include "search/TMyFF.h"

#include <dirent.h>

#include "platform/FileTime.h"
#include "platform/Utf8Case.h"
#include "search/MaskList.h"
#include "search/WildcardMatch.h"

namespace vorlix {

namespace {

constexpr double kDateMin = 29221; // 1980-01-01 00:00
constexpr double kDateMax = 73050; // 2099-12-31 00:00
constexpr uint64_t kBadFileTime = 0x0000FFFF0000FFFFull;

std::string ensureSlash(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

bool isDotOrDotDot(std::string_view n) { return n == "." || n == ".."; }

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

// Closes the listing also when an event handler throws.
struct ListingCloser {
    FolderListing& listing;
    ~ListingCloser() { listing.Close(); }
};

} // namespace

TMyFF::TMyFF(const myFFRecr& criteria)
    : IncludeList(BuildMaskList(criteria.IncludeMasks, criteria.CmpCaseSensitive))
    , ExcludeList(BuildMaskList(criteria.ExcludeMasks, criteria.CmpCaseSensitive))
    , Attributes(criteria.Attributes)
    , FilesInclude(criteria.FilesInclude)
    , FilesExclude(criteria.FilesExclude)
    , DoHidden(criteria.DoHidden)
    , CmpCaseSensitive(criteria.CmpCaseSensitive)
    , CmpPatternCase(criteria.CmpPatternCase)
    , RecurseDirs(criteria.RecurseDirs)
    , MinSize(criteria.MinSize)
    , MaxSize(criteria.MaxSize)
    , FindString(criteria.FindString)
{
    IncludeActive = !IncludeList.empty();
    ExcludeActive = !ExcludeList.empty();
    Searcher.SetPattern(FindString);
    SetDateFrom(0);
    SetDateTo(2147483647);
}

TMyFF::~TMyFF() = default;

bool TMyFF::matchesAny(const std::vector<std::string>& list, std::string_view name, bool caseSensitive)
{
    if (!caseSensitive) {
        LowerUtf8Into(name, lowered_);
        name = lowered_;
    }
    for (const std::string& p : list)
        if (WildcardMatch(name, p))
            return true;
    return false;
}

bool TMyFF::MatchesInclude(std::string_view name, bool caseSensitive)
{
    return IncludeList.empty() || matchesAny(IncludeList, name, caseSensitive);
}

bool TMyFF::MatchesExclude(std::string_view name, bool caseSensitive)
{
    return !ExcludeList.empty() && matchesAny(ExcludeList, name, caseSensitive);
}

void TMyFF::SetDateFrom(double value) { DateFrom = storeDate(value); }
void TMyFF::SetDateTo(double value) { DateTo = storeDate(value); }
double TMyFF::GetDateFrom() const { return loadDate(DateFrom); }
double TMyFF::GetDateTo() const { return loadDate(DateTo); }

void TMyFF::FindFiles(const std::string& path)
{
    AllOrdner = 1;
    AllFiles = 0;
    FilesFound = 0;
    FindBreak = false;
    ContentActive = !FindString.empty();
    Searcher.SetCaseSensitive(CmpPatternCase);

    const double from = GetDateFrom(), to = GetDateTo();
    if (from > to) {
        SetDateFrom(to);
        SetDateTo(from);
    }
    if (MinSize > MaxSize)
        std::swap(MinSize, MaxSize);
    SizeActive = MinSize > 0 || MaxSize < INT64_MAX;
    DateActive = GetDateFrom() > kDateMin || GetDateTo() < kDateMax;
    AttrActive = (FilesInclude || FilesExclude) && Attributes != 0;
    AcceptAll = !(AttrActive || IncludeActive || ExcludeActive || SizeActive || DateActive || ContentActive);

    std::string start = path;
    if (start.size() > 1 && start.back() == '/')
        start.pop_back();
    if (start.empty() || !IsExistingFolder(start))
        return;
    ancestors_.clear();
    ScanFolder(start);
}

bool TMyFF::enterAllowed(const FolderListing& listing) const
{
    for (const FolderId& id : ancestors_)
        if (id.dev == listing.Device() && id.ino == listing.Inode())
            return false; // a link back to a folder on the current path
    // Pseudo file systems are not entered, but a start folder inside one is walked.
    if (!ancestors_.empty() && listing.Device() != ancestors_.back().dev && listing.OnPseudoFileSystem())
        return false;
    return true;
}

bool TMyFF::onPseudoFileSystem(const FolderListing& listing) const
{
    // Only a change of device can change the file system.
    if (!ancestors_.empty() && listing.Device() == ancestors_.back().dev)
        return ancestors_.back().pseudo;
    return listing.OnPseudoFileSystem();
}

void TMyFF::ScanFolder(const std::string& folderIn)
{
    std::vector<std::string> subFolders;
    subFolders.reserve(10);
    const std::string folder = ensureSlash(folderIn);

    bool entered = false;
    if (listing_.Open(folder)) {
        ListingCloser closer{listing_};
        if (enterAllowed(listing_)) {
            entered = true;
            const bool pseudo = onPseudoFileSystem(listing_);
            ancestors_.push_back({listing_.Device(), listing_.Inode(), pseudo});
            FindData entry;
            while (listing_.Next(entry)) {
                if (!DoHidden && entry.isHidden)
                    continue;
                if (entry.isDirectory) {
                    if (OnAddPath)
                        OnAddPath(this, folder, entry);
                    // Links in /proc lead back into the whole tree (every process's
                    // root and working folder): a walk there follows none.
                    const bool skipLink = pseudo && entry.dirType != DT_DIR;
                    if (RecurseDirs && !isDotOrDotDot(entry.Name()) && !skipLink)
                        subFolders.push_back(folder + entry.cFileName);
                } else {
                    ++AllFiles;
                    if (AcceptAll || AcceptFile(folder, entry)) {
                        if (OnAddFileonly)
                            OnAddFileonly(this, entry);
                        else if (OnAddFile) {
                            entry.ensureStat();
                            OnAddFile(this, folder, entry);
                        }
                    }
                }
                if (FindBreak)
                    break;
            }
        }
    }

    AllOrdner += static_cast<int32_t>(subFolders.size());
    try {
        for (const std::string& sub : subFolders) {
            if (FindBreak)
                break;
            ScanFolder(sub);
        }
    } catch (...) {
        if (entered)
            ancestors_.pop_back();
        throw;
    }
    if (entered)
        ancestors_.pop_back();
}

bool TMyFF::AcceptFile(const std::string& folder, const FindData& entry)
{
    if (AttrActive && (entry.Attributes() & Attributes) != Attributes)
        return false;
    if (IncludeActive && !MatchesInclude(entry.Name(), CmpCaseSensitive))
        return false;
    if (ExcludeActive && MatchesExclude(entry.Name(), CmpCaseSensitive))
        return false;
    if (SizeActive) {
        const int64_t size = static_cast<int64_t>(entry.Size());
        if (size < MinSize || size > MaxSize)
            return false;
    }
    if (DateActive) {
        const uint64_t t = entry.LastWriteTime();
        if (t < DateFrom || t > DateTo)
            return false;
    }
    if (ContentActive && !ContainsText(folder, entry))
        return false;
    ++FilesFound;
    return true;
}

bool TMyFF::ContainsText(const std::string& folder, const FindData& entry)
{
    pathScratch_.assign(folder);
    pathScratch_.append(entry.Name());
    if (OnScanFile) {
        OnScanFile(this, pathScratch_, entry);
        return true;
    }
    // Only regular files are read: a FIFO or device could block for ever.
    const bool regular = entry.dirType == DT_REG || entry.IsRegular();
    if (!regular)
        return false;
    Searcher.SetFileAt(entry.dirFd, entry.cFileName, pathScratch_);
    return Searcher.FindFirst() != -1;
}

} // namespace vorlix
