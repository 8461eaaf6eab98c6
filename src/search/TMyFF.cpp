#include "search/TMyFF.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

#include "platform/FileTime.h"
#include "platform/Utf8Case.h"
#include "search/MaskList.h"
#include "search/SubFolder.h"
#include "search/WildcardMatch.h"

namespace vorlix {

namespace {

constexpr double kDateMin = 29221; // 1980-01-01 00:00
constexpr double kDateMax = 73050; // 2099-12-31 00:00
constexpr uint64_t kBadFileTime = 0x0000FFFF0000FFFFull;
// Folders on the path that keep their descriptors besides the start folder, at
// most; the others are opened again from the nearest one that kept it when the
// walk comes back. Fewer when the limit of open files leaves little room.
constexpr int kKeptFolders = 32;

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
        FoldUtf8Into(name, folded_);
        name = folded_;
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
    prepare();

    const StartFolder start = OpenStartFolder(path);
    if (start.path.empty())
        return;
    if (start.folder.fd < 0) {
        skip(start.path, start.folder.refused);
        return;
    }
    path_ = ensureSlash(start.path);
    // Half of what is left: a file searched and the folders opened again need some.
    keptFolders_ = size_t(std::clamp(DescriptorsLeft() / 2, 1, kKeptFolders));
    // Every descriptor is closed on the way out, also when a handler throws.
    struct CloseAll {
        TMyFF& ff;
        ~CloseAll() { ff.closeAll(); }
    } closer{*this};
    pushLevel(start.folder.fd, start.folder.id, start.folder.pseudo);
    listTop();
    walk();
}

void TMyFF::prepare()
{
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
}

void TMyFF::BeginListing()
{
    AllOrdner = 0;
    AllFiles = 0;
    FilesFound = 0;
    prepare();
}

std::vector<std::string>& TMyFF::ListFolder(int folderFd, bool pseudo)
{
    AllOrdner = 0;
    AllFiles = 0;
    FindBreak = false;
    path_.clear();
    depth_ = 0;
    pushLevel(folderFd, FolderIdentity{}, pseudo);
    struct Forget {
        TMyFF& ff;
        ~Forget()
        {
            ff.levels_[0].fd = -1; // the caller's
            ff.depth_ = 0;
            ff.onPath_.clear();
        }
    } forget{*this};
    listTop();
    return levels_[0].subFolders;
}

void TMyFF::walk()
{
    while (depth_ > 0) {
        Level& top = levels_[depth_ - 1];
        if (FindBreak || top.next >= top.subFolders.size()) {
            popLevel();
            continue;
        }
        if (top.fd < 0 && !reopen(depth_ - 1)) {
            // The folder is no longer where it was: none of its sub-folders can be reached.
            for (; top.next < top.subFolders.size(); ++top.next)
                skipEntry(path_.substr(0, top.pathLength), top.subFolders[top.next], SkipReason::Vanished);
            continue;
        }
        enterNextSubFolder();
    }
}

void TMyFF::enterNextSubFolder()
{
    Level& parent = levels_[depth_ - 1];
    const std::string& name = parent.subFolders[parent.next++];
    path_.resize(parent.pathLength);
    path_.append(name);
    const SubFolder sub = EnterSubFolder(parent.fd, name.c_str(), parent.id, parent.pseudo,
                                         [this](const FolderIdentity& id) { return onPath(id); });
    if (sub.fd < 0) {
        skip(path_, sub.refused);
        return;
    }
    path_.push_back('/');
    pushLevel(sub.fd, sub.id, sub.pseudo);
    listTop();
}

void TMyFF::pushLevel(int fd, const FolderIdentity& id, bool pseudo)
{
    if (depth_ == levels_.size())
        levels_.emplace_back();
    Level& level = levels_[depth_++];
    level.pathLength = path_.size();
    level.subFolders.clear();
    level.next = 0;
    level.fd = fd;
    level.id = id;
    level.pseudo = pseudo;
    onPath_.insert(id);
    // Only the deepest folders keep their descriptors, and the start folder, from
    // which any other can be opened again.
    if (depth_ > keptFolders_ + 1) {
        Level& old = levels_[depth_ - 1 - keptFolders_];
        CloseFolder(old.fd);
        old.fd = -1;
    }
}

void TMyFF::popLevel()
{
    Level& level = levels_[depth_ - 1];
    if (depth_ >= 2) {
        // The way back up to a parent that lost its descriptor and still has
        // sub-folders to enter: "..", when it leads to the same folder.
        Level& parent = levels_[depth_ - 2];
        if (parent.fd < 0 && level.fd >= 0 && !FindBreak && parent.next < parent.subFolders.size())
            parent.fd = OpenSameFolderAt(level.fd, "..", parent.id);
    }
    CloseFolder(level.fd);
    level.fd = -1;
    onPath_.erase(level.id);
    --depth_;
}

bool TMyFF::reopen(size_t depth)
{
    // From the nearest ancestor that kept its descriptor, name by name, checking
    // that each folder is still the one that was walked.
    size_t from = depth;
    while (levels_[from].fd < 0)
        --from; // the start folder keeps its descriptor
    for (size_t k = from + 1; k <= depth; ++k) {
        const size_t begin = levels_[k - 1].pathLength;
        const std::string name = path_.substr(begin, levels_[k].pathLength - 1 - begin);
        const int fd = OpenSameFolderAt(levels_[k - 1].fd, name.c_str(), levels_[k].id);
        // Between the kept ancestor and the folder, descriptors serve only this walk down.
        if (k - 1 > from && k - 1 + keptFolders_ < depth_) {
            CloseFolder(levels_[k - 1].fd);
            levels_[k - 1].fd = -1;
        }
        if (fd < 0)
            return false;
        levels_[k].fd = fd;
    }
    return true;
}

bool TMyFF::onPath(const FolderIdentity& id) const
{
    return onPath_.count(id) != 0; // a link back to a folder on the current path
}

void TMyFF::closeAll()
{
    listing_.Close();
    for (size_t i = 0; i < depth_; ++i) {
        CloseFolder(levels_[i].fd);
        levels_[i].fd = -1;
    }
    depth_ = 0;
    onPath_.clear();
}

void TMyFF::listTop()
{
    Level& level = levels_[depth_ - 1];
    const std::string& folder = path_;
    listing_.Attach(level.fd);
    ListingCloser closer{listing_};
    FindData entry;
    while (listing_.Next(entry)) {
        if (!DoHidden && entry.isHidden)
            continue;
        if (entry.nameTooLong) {
            skipEntry(folder, listing_.LongName(), SkipReason::NameRefused);
            continue;
        }
        if (entry.isDirectory) {
            if (OnAddPath)
                OnAddPath(this, folder, entry);
            if (RecurseDirs && !isDotOrDotDot(entry.Name())) {
                // Links in /proc lead back into the whole tree (every process's
                // root and working folder): a walk there follows none.
                if (level.pseudo && entry.dirType != DT_DIR)
                    skipEntry(folder, entry.Name(), SkipReason::LinkOnPseudoFileSystem);
                else
                    level.subFolders.emplace_back(entry.Name());
            }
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
        if (StopRequest && StopRequest->load(std::memory_order_relaxed))
            FindBreak = true;
        if (FindBreak)
            break;
    }
    if (const int error = listing_.Error(); error != 0 && !FindBreak) {
        // A folder removed while it is listed reads as ENOENT.
        skip(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder,
             error == ENOENT ? SkipReason::Vanished : SkipReason::ReadIncomplete);
    }
    AllOrdner += static_cast<int32_t>(level.subFolders.size());
}

void TMyFF::skip(const std::string& path, SkipReason reason)
{
    if (OnSkip)
        OnSkip(this, path, reason);
}

void TMyFF::skipEntry(const std::string& folder, std::string_view name, SkipReason reason)
{
    if (!OnSkip)
        return;
    std::string path = folder;
    path.append(name);
    OnSkip(this, path, reason);
}

// The size, date and attributes of an entry that could not be read are no facts
// to judge it by.
bool TMyFF::statUsable(const std::string& folder, const FindData& entry)
{
    const int error = entry.StatError();
    if (error == 0)
        return true;
    skipEntry(folder, entry.Name(), SkipReasonOfError(error));
    return false;
}

bool TMyFF::AcceptFile(const std::string& folder, const FindData& entry)
{
    if (AttrActive && (!statUsable(folder, entry) || (entry.Attributes() & Attributes) != Attributes))
        return false;
    if (IncludeActive && !MatchesInclude(entry.Name(), CmpCaseSensitive))
        return false;
    if (ExcludeActive && MatchesExclude(entry.Name(), CmpCaseSensitive))
        return false;
    if (SizeActive) {
        if (!statUsable(folder, entry))
            return false;
        const int64_t size = static_cast<int64_t>(entry.Size());
        if (size < MinSize || size > MaxSize)
            return false;
    }
    if (DateActive) {
        if (!statUsable(folder, entry))
            return false;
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
    if (!regular) {
        if (entry.StatError() != 0)
            skip(pathScratch_, SkipReasonOfError(entry.StatError()));
        return false;
    }
    Searcher.SetFileAt(entry.dirFd, entry.cFileName, pathScratch_);
    if (Searcher.OpenError() != 0) {
        skip(pathScratch_, SkipReasonOfError(Searcher.OpenError()));
        return false;
    }
    if (Searcher.FindFirst() != -1)
        return true;
    if (Searcher.ReadIncomplete())
        skip(pathScratch_, SkipReason::ReadIncomplete);
    return false;
}

} // namespace vorlix
