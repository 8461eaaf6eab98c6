/*
 * Carries out file operations on a list of paths: case and extension renames, copies into folders,
 * and setting file times. Renames go through RenameInFolder, which skips an unchanged name and
 * never replaces an existing file. Copying has two steps. TargetFolders, which can walk subfolders
 * by device and inode, and FindExistingFiles build a picture of the destinations before any copy.
 * CopyToFolders or CopyIntoFolder then use that picture, replacing only what it lists, and give a
 * free copy name where the run itself took a name. Every per-file function returns one outcome per
 * input, in input order.
 */
#include "batch/BatchOperations.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <utility>

#include "common/PathHelpers.h"
#include "platform/FileDetails.h"
#include "platform/FolderListing.h"
#include "platform/RenameNoReplace.h"
#include "platform/SetFileTimes.h"

namespace vorlix {

namespace {

// Renames path to the name newName in its folder, unless the name stays as it is.
FileOutcome RenameInFolder(const std::string& path, std::string newName)
{
    FileOutcome outcome;
    // The comparison is exact, so "a.txt" becoming "A.txt" is a real rename, not Unchanged.
    if (newName == NamePart(path)) {
        outcome.Result = FileOutcome::Unchanged;
        outcome.NewName = std::move(newName);
        return outcome;
    }
    const std::string target = std::string(FolderPart(path)) + newName;
    // RenameNoReplace yields 0 or an errno. NewName is set only when the rename succeeded.
    outcome.Error = RenameNoReplace(path, target);
    outcome.Result = outcome.Error == 0 ? FileOutcome::Done : FileOutcome::Failed;
    if (outcome.Error == 0)
        outcome.NewName = std::move(newName);
    return outcome;
}

// Copies file into the folder into under name, or, where that is taken (by the
// file itself too), under the first free copy name; copyName is the name tried last.
CopyResult CopyUnderFreeName(const std::string& file, const std::string& into, const std::string& name,
                             std::string& copyName, const CopyObserver& observer)
{
    // Tries the plain name first, then CopyNameOnCollision(name, n) for n = 1 up to 9999, for as
    // long as the target exists or is the file itself. After the last try, its result is returned
    // as it is.
    copyName = name;
    CopyResult copy = CopyFileAtomically(file, into + name, CopyMode::KeepExisting, observer.Bytes, observer.Cancel);
    for (int n = 1; (copy.Status == CopyStatus::DestinationExists || copy.Status == CopyStatus::SameFile) && n < 10000;
         ++n) {
        copyName = CopyNameOnCollision(name, n);
        copy = CopyFileAtomically(file, into + copyName, CopyMode::KeepExisting, observer.Bytes, observer.Cancel);
    }
    return copy;
}

CopyResult CopyAs(const std::string& file, const std::string& dest, CopyMode mode, const CopyObserver& observer)
{
    return CopyFileAtomically(file, dest, mode, observer.Bytes, observer.Cancel);
}

// A copy that a cancel stopped half-way.
bool Stopped(const CopyResult& copy)
{
    // A cancel inside a copy shows up as a WriteFailed with ECANCELED. Callers end the run rather
    // than count it as a failure.
    return copy.Status == CopyStatus::WriteFailed && copy.Error == ECANCELED;
}

using FolderId = std::pair<uint64_t, uint64_t>;

void CollectBelow(const std::string& folder, std::vector<std::string>& folders, std::set<FolderId>& visited,
                  const std::atomic<bool>* cancel)
{
    // The cancel is checked once per folder, so a walk under way stops before listing the next
    // folder.
    if (cancel && cancel->load(std::memory_order_relaxed))
        return;
    struct Entry {
        std::string name;
        FolderId id;
    };
    // The listing is closed before recursing, so only one listing is open at a time, however deep
    // the tree goes.
    std::vector<Entry> subfolders;
    {
        FolderListing listing;
        if (!listing.Open(folder))
            return;
        FindData entry;
        while (listing.Next(entry)) {
            const std::string_view name = entry.Name();
            if (name == "." || name == ".." || entry.isHidden || !entry.isDirectory)
                continue;
            // Folders flagged hidden or system are skipped along with everything below them.
            if (entry.Attributes() & (faHidden | faSystem))
                continue;
            subfolders.push_back({std::string(name), {entry.Device(), entry.Inode()}});
        }
    }
    for (const Entry& sub : subfolders) {
        // A (device, inode) pair already seen means the folder was reached before, for example
        // through a link. It is skipped with its subtree.
        if (!visited.insert(sub.id).second)
            continue;
        // The path is stored without a trailing separator; the separator is added only for the
        // recursive call.
        const std::string path = folder + sub.name;
        folders.push_back(path);
        CollectBelow(AddBackslash(path), folders, visited, cancel);
    }
}

} // namespace

std::vector<FileOutcome> ChangeNameCase(const std::vector<std::string>& paths, NameCase mode)
{
    std::vector<FileOutcome> outcomes;
    outcomes.reserve(paths.size());
    for (const std::string& path : paths)
        outcomes.push_back(RenameInFolder(path, CaseOfName(NamePart(path), mode)));
    return outcomes;
}

std::vector<FileOutcome> ChangeExtension(const std::vector<std::string>& paths, std::string_view extension)
{
    std::vector<FileOutcome> outcomes;
    outcomes.reserve(paths.size());
    for (const std::string& path : paths) {
        // The check is repeated for each path, so every path gets its own Failed/EINVAL outcome
        // and outcomes stay aligned with paths.
        if (extension.find('/') != std::string_view::npos) {
            outcomes.push_back({FileOutcome::Failed, {}, EINVAL});
            continue;
        }
        outcomes.push_back(RenameInFolder(path, ChangeFileExt(NamePart(path), extension)));
    }
    return outcomes;
}

void CollectSubfolders(const std::string& folder, std::vector<std::string>& folders, const std::atomic<bool>* cancel)
{
    std::set<FolderId> visited;
    FolderListing start;
    if (!start.Open(folder))
        return;
    // The start folder's own id is recorded first, so a link pointing back to it is not entered.
    // The start folder itself is not appended.
    visited.insert({start.Device(), start.Inode()});
    start.Close();
    CollectBelow(AddBackslash(folder), folders, visited, cancel);
}

std::vector<std::string> TargetFolders(const std::string& target, bool withSubfolders, const std::atomic<bool>* cancel)
{
    std::vector<std::string> folders{target};
    if (withSubfolders)
        CollectSubfolders(AddBackslash(target), folders, cancel);
    return folders;
}

ExistingFiles FindExistingFiles(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                                const std::atomic<bool>* cancel)
{
    // The files of each name: their copies into one folder all land on one path.
    std::map<std::string_view, std::vector<const std::string*>> byName;
    for (const std::string& file : files)
        byName[NamePart(file)].push_back(&file);
    ExistingFiles existing;
    for (const std::string& folder : folders) {
        const std::string into = AddBackslash(folder);
        for (const auto& [name, sources] : byName) {
            // The cancel is checked per name, so what was found before it is still returned.
            if (cancel && cancel->load(std::memory_order_relaxed))
                return existing;
            std::string dest = into;
            dest.append(name);
            if (!PathExists(dest))
                continue;
            // A destination that is one of its own sources counts as a Hit, so it will not be
            // replaced; any other existing destination goes to Paths.
            const bool aHit = std::any_of(sources.begin(), sources.end(),
                                          [&dest](const std::string* source) { return IsSameFile(*source, dest); });
            (aHit ? existing.Hits : existing.Paths).insert(std::move(dest));
        }
    }
    return existing;
}

CopyRun CopyToFolders(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                      const ExistingFiles& existing, const CopyObserver& observer)
{
    CopyRun run;
    std::set<std::string> made; // destinations this run has written
    const std::set<std::string> sources(files.begin(), files.end());
    size_t index = 0;
    for (const std::string& file : files) {
        const std::string name(NamePart(file));
        for (const std::string& folder : folders) {
            // index counts tries across files times folders, so 2 files into 3 folders give
            // indexes 0 to 5. A false from BeforeCopy ends the run as cancelled.
            if (observer.BeforeCopy && !observer.BeforeCopy(file, index)) {
                run.Cancelled = true;
                return run;
            }
            ++index;
            const std::string into = AddBackslash(folder);
            const std::string dest = into + name;
            // The name belongs to a file of this run, or to this run's copy of one: that stays.
            const bool runsOwn = made.count(dest) > 0 || sources.count(dest) > 0 || existing.Hits.count(dest) > 0;
            std::string copyName = name;
            CopyResult copy;
            // Only a pre-existing destination that the run does not own is skipped or replaced. A
            // run-owned name first tries the plain name, then a free copy name.
            if (!runsOwn && existing.Holds(dest)) {
                if (!existing.Replace) {
                    ++run.Skipped;
                    continue;
                }
                copy = CopyAs(file, dest, CopyMode::ReplaceExisting, observer);
            } else {
                copy = CopyAs(file, dest, CopyMode::KeepExisting, observer);
                if (runsOwn && copy.Status == CopyStatus::DestinationExists)
                    copy = CopyUnderFreeName(file, into, name, copyName, observer);
            }
            if (Stopped(copy)) {
                run.Cancelled = true;
                return run;
            }
            run.Outcomes.push_back(copy);
            // The outcome is recorded first; then the whole run ends, leaving the remaining
            // folders and files untried.
            if (copy.Status == CopyStatus::SourceNotOpened) {
                run.UnopenedSource = file;
                run.SourceError = copy.Error;
                return run;
            }
            if (copy.ok()) {
                ++run.Copied;
                if (copyName != name)
                    run.Renamed.push_back({file, into + copyName});
                made.insert(into + copyName);
            } else if (copy.Status != CopyStatus::SameFile) {
                run.Failures.push_back({into + copyName, CopyFailureReason(copy)});
            }
        }
    }
    return run;
}

DropCopy CopyIntoFolder(const std::vector<std::string>& files, const std::string& folder,
                        const ExistingFiles& existing, const CopyObserver& observer)
{
    DropCopy run;
    std::set<std::string> made;
    const std::string into = AddBackslash(folder);
    for (size_t i = 0; i < files.size(); ++i) {
        if (observer.BeforeCopy && !observer.BeforeCopy(files[i], i)) {
            run.Cancelled = true;
            break;
        }
        const std::string name(NamePart(files[i]));
        std::string copyName = name;
        FileOutcome outcome;
        CopyResult copy;
        // The existing snapshot applies only while this run has not itself written that name.
        // Every other case takes the plain name or the next free one.
        if (made.count(into + name) == 0 && existing.Holds(into + name)) {
            if (!existing.Replace) {
                outcome.Result = FileOutcome::Unchanged;
                run.Outcomes.push_back(std::move(outcome));
                continue;
            }
            copy = CopyAs(files[i], into + name, CopyMode::ReplaceExisting, observer);
        } else {
            // A name taken otherwise, the source's own included, gives the copy the next free one.
            copy = CopyUnderFreeName(files[i], into, name, copyName, observer);
        }
        if (Stopped(copy)) {
            run.Cancelled = true;
            // break leaves Outcomes shorter than files; the files not yet tried get no entry.
            break;
        }
        outcome.Result = copy.ok() ? FileOutcome::Done : FileOutcome::Failed;
        outcome.Error = copy.Error;
        if (copy.ok()) {
            ++run.Copied;
            made.insert(into + copyName);
            if (copyName != name)
                run.Renamed.push_back({files[i], into + copyName});
            outcome.NewName = copyName;
        } else {
            const bool sourceFailed = copy.Status == CopyStatus::SourceNotOpened;
            // The failure names the source when it could not be opened, and the destination
            // otherwise. Unlike CopyToFolders, the run continues with the next file.
            run.Failures.push_back({sourceFailed ? files[i] : into + copyName, CopyFailureReason(copy)});
        }
        run.Outcomes.push_back(std::move(outcome));
    }
    return run;
}

std::vector<FileOutcome> TouchSelectedFiles(const std::vector<std::string>& paths, FileTime time)
{
    std::vector<FileOutcome> outcomes;
    outcomes.reserve(paths.size());
    for (const std::string& path : paths) {
        FileOutcome outcome;
        // SetFileTimes returns 0 or an errno, which decides Done or Failed for each path.
        outcome.Error = SetFileTimes(path, time);
        outcome.Result = outcome.Error == 0 ? FileOutcome::Done : FileOutcome::Failed;
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

bool TouchFile(const std::string& name, FileTime time)
{
    // Only success or failure is reported; the errno is dropped.
    return SetFileTimes(name, time) == 0;
}

} // namespace vorlix
