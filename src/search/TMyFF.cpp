/*
 * Walks a folder tree without recursion, keeping a stack of levels, one for each folder on the
 * current path, each with its descriptor, its identity, the length of its path in path_ and the
 * names of the sub-folders still to enter. FindFiles opens the start folder and lists it, then
 * walk enters the sub-folders one by one, and listTop lists each one as soon as it is entered.
 * listTop's ListingSink passes folders and files to the event handlers and tests file content
 * through Searcher. Only the start folder and the deepest levels keep open descriptors; the others
 * are closed on push and opened again by name or through "..". onPath_ holds the identities on the
 * current path, so a link back up is not entered twice.
 */
#include "search/TMyFF.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

#include "search/ContentTest.h"
#include "search/SubFolder.h"

namespace vorlix {

namespace {

// Gives a folder path a trailing slash so that entry names can be appended directly; an empty path
// stays empty instead of becoming "/".
std::string ensureSlash(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

// Closes the listing also when an event handler throws.
struct ListingCloser {
    FolderListing& listing;
    ~ListingCloser() { listing.Close(); }
};

} // namespace

TMyFF::TMyFF(const myFFRecr& criteria)
    : rules_(criteria)
{
    Searcher.SetPattern(rules_.FindString());
}

TMyFF::~TMyFF() = default;

bool TMyFF::MatchesInclude(std::string_view name, bool caseSensitive)
{
    return rules_.MatchesInclude(name, caseSensitive, folded_);
}

bool TMyFF::MatchesExclude(std::string_view name, bool caseSensitive)
{
    return rules_.MatchesExclude(name, caseSensitive, folded_);
}

void TMyFF::FindFiles(const std::string& path)
{
    // The start folder counts as the first folder; listTop adds each listed folder's sub-folders
    // to this count.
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
    keptFolders_ = size_t(PlanDescriptors(1).keptFolders);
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
    rules_.Prepare();
    Searcher.SetCaseSensitive(rules_.PatternCase());
}

void TMyFF::walk()
{
    while (depth_ > 0) {
        Level& top = levels_[depth_ - 1];
        // After a stop request, every level is popped without entering more folders, so each
        // descriptor is closed on the way out.
        if (FindBreak || top.next >= top.subFolders.size()) {
            popLevel();
            continue;
        }
        // A level whose descriptor pushLevel closed must be opened again before its next
        // sub-folder can be opened relative to it.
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
    // path_ may still end in the name of a sibling that could not be entered. Cutting it back to
    // the parent's length keeps each level's prefix of path_ intact, and reopen builds its names
    // from those prefixes.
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
    // Levels are reused rather than freed, so their subFolders vectors keep their capacity from
    // one folder to the next.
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
        // With keptFolders_ at 2, pushing the fourth level closes levels_[1], while levels 0, 2
        // and 3 stay open.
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
        // Without this, walk would have to reopen the parent name by name from an ancestor before
        // entering its next sub-folder. The identity check turns ".." down when it leads to some
        // other folder.
        if (parent.fd < 0 && level.fd >= 0 && !FindBreak && parent.next < parent.subFolders.size())
            parent.fd = OpenSameFolderAlong(level.fd, {{"..", parent.id}});
    }
    CloseFolder(level.fd);
    level.fd = -1;
    onPath_.erase(level.id);
    --depth_;
}

bool TMyFF::reopen(size_t depth)
{
    // From the nearest ancestor that kept its descriptor (the start folder always
    // does), name by name.
    size_t from = depth;
    // This loop ends because levels_[0], the start folder, is never closed by pushLevel.
    while (levels_[from].fd < 0)
        --from;
    std::vector<FolderStep> way;
    for (size_t k = from + 1; k <= depth; ++k) {
        const size_t begin = levels_[k - 1].pathLength;
        // Each pathLength includes the folder's trailing slash, hence the -1. With "/a/" before it
        // and a pathLength of 6, the step's name is "bc", taken from "/a/bc/".
        way.push_back({path_.substr(begin, levels_[k].pathLength - 1 - begin), levels_[k].id});
    }
    // The folders on the way keep their descriptors only among the deepest ones.
    const auto keep = [&](size_t i, int fd) {
        const size_t k = from + 1 + i;
        // Folders above the deepest keptFolders_ levels get no descriptor, just as pushLevel would
        // have left them.
        if (k + keptFolders_ < depth_)
            return false;
        levels_[k].fd = fd;
        return true;
    };
    const auto open = [](int dirFd, const FolderStep& step) {
        return OpenSameFolderAt(dirFd, step.name.c_str(), step.id);
    };
    const int fd = OpenSameFolderAlong(levels_[from].fd, way, keep, open);
    if (fd < 0)
        return false;
    levels_[depth].fd = fd;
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

// The events of one folder's entries, as ListEntries hands them over.
struct TMyFF::ListingSink {
    TMyFF& ff;
    Level& level;
    const std::string& folder;

    void Folder(const FindData& entry, EntryRules::Entering entering)
    {
        if (ff.OnAddPath)
            ff.OnAddPath(&ff, folder, entry);
        // Only entries that ListEntries marks for entering are queued; walk enters them after the
        // whole folder has been listed.
        if (entering == EntryRules::Entering::Yes)
            level.subFolders.emplace_back(entry.Name());
        else if (entering == EntryRules::Entering::LinkOnPseudo)
            ff.skipEntry(folder, entry.Name(), SkipReason::LinkOnPseudoFileSystem);
    }
    void FileSeen() { ++ff.AllFiles; }
    void File(const FindData& entry)
    {
        // A file that fails the content test reaches no handler and is not counted.
        if (ff.rules_.TestsContent() && !ff.ContainsText(folder, entry))
            return;
        // When the rules accept every file, FilesFound stays unchanged.
        if (!ff.rules_.AcceptsAll())
            ++ff.FilesFound;
        if (ff.OnAddFileonly) {
            // The place is passed only when content was tested; otherwise the handler gets
            // nullptr, because place_ then comes from no search of this file.
            ff.OnAddFileonly(&ff, entry, ff.rules_.TestsContent() ? &ff.place_ : nullptr);
        } else if (ff.OnAddFile) {
            entry.ensureStat();
            ff.OnAddFile(&ff, folder, entry);
        }
    }
    void Skip(std::string_view name, SkipReason reason) { ff.skipEntry(folder, name, reason); }
    bool Stopped()
    {
        // A stop request set from elsewhere is read between entries, and FindBreak then also ends
        // walk.
        if (ff.StopRequest && ff.StopRequest->load(std::memory_order_relaxed))
            ff.FindBreak = true;
        return ff.FindBreak;
    }
};

void TMyFF::listTop()
{
    Level& level = levels_[depth_ - 1];
    const std::string& folder = path_;
    listing_.Attach(level.fd);
    ListingCloser closer{listing_};
    ListingSink sink{*this, level, folder};
    const int error = ListEntries(listing_, rules_, level.pseudo, folded_, sink);
    if (error != 0 && !FindBreak) {
        // A folder removed while it is listed reads as ENOENT.
        skip(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder,
             error == ENOENT ? SkipReason::Vanished : SkipReason::ReadIncomplete);
    }
    // Sub-folders are counted when they are queued, before they are entered, so folders that later
    // fail to open are counted too.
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

bool TMyFF::ContainsText(const std::string& folder, const FindData& entry)
{
    pathScratch_.assign(folder);
    pathScratch_.append(entry.Name());
    if (OnScanFile) {
        place_.offset = -1; // not searched here: no place
        OnScanFile(this, pathScratch_, entry);
        // With OnScanFile set, the handler takes over the content test and every file counts as
        // containing the text.
        return true;
    }
    ContentOutcome outcome;
    if (ContentReadable(entry, outcome)) {
        ContentFile file = OpenContent(entry.dirFd, entry.cFileName);
        outcome = TestContent(Searcher, file, pathScratch_, &documents_);
    }
    place_ = std::move(outcome.place);
    // A file that could not be tested is reported through OnSkip and counts as not containing the
    // text.
    if (outcome.verdict == ContentOutcome::Skipped)
        skip(pathScratch_, outcome.reason);
    return outcome.verdict == ContentOutcome::Found;
}

} // namespace vorlix
