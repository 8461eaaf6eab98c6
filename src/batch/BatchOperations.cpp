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
    if (newName == NamePart(path)) {
        outcome.Result = FileOutcome::Unchanged;
        outcome.NewName = std::move(newName);
        return outcome;
    }
    const std::string target = std::string(FolderPart(path)) + newName;
    outcome.Error = RenameNoReplace(path, target);
    outcome.Result = outcome.Error == 0 ? FileOutcome::Done : FileOutcome::Failed;
    if (outcome.Error == 0)
        outcome.NewName = std::move(newName);
    return outcome;
}

using FolderId = std::pair<uint64_t, uint64_t>;

void CollectBelow(const std::string& folder, std::vector<std::string>& folders, std::set<FolderId>& visited)
{
    struct Entry {
        std::string name;
        FolderId id;
    };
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
            if (entry.Attributes() & (faHidden | faSystem))
                continue;
            subfolders.push_back({std::string(name), {entry.Device(), entry.Inode()}});
        }
    }
    for (const Entry& sub : subfolders) {
        if (!visited.insert(sub.id).second)
            continue;
        const std::string path = folder + sub.name;
        folders.push_back(path);
        CollectBelow(AddBackslash(path), folders, visited);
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
        if (extension.find('/') != std::string_view::npos) {
            outcomes.push_back({FileOutcome::Failed, {}, EINVAL});
            continue;
        }
        outcomes.push_back(RenameInFolder(path, ChangeFileExt(NamePart(path), extension)));
    }
    return outcomes;
}

void CollectSubfolders(const std::string& folder, std::vector<std::string>& folders)
{
    std::set<FolderId> visited;
    FolderListing start;
    if (!start.Open(folder))
        return;
    visited.insert({start.Device(), start.Inode()});
    start.Close();
    CollectBelow(AddBackslash(folder), folders, visited);
}

std::vector<std::string> TargetFolders(const std::string& target, bool withSubfolders)
{
    std::vector<std::string> folders{target};
    if (withSubfolders)
        CollectSubfolders(AddBackslash(target), folders);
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
            if (cancel && cancel->load(std::memory_order_relaxed))
                return existing;
            std::string dest = into;
            dest.append(name);
            if (!PathExists(dest))
                continue;
            const bool onlyItself = std::all_of(sources.begin(), sources.end(),
                                                [&dest](const std::string* source) { return IsSameFile(*source, dest); });
            if (!onlyItself)
                existing.Paths.insert(std::move(dest));
        }
    }
    return existing;
}

CopyRun CopyToFolders(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                      const ExistingFiles& existing, const CopyObserver& observer)
{
    CopyRun run;
    std::set<std::string> made; // destinations this run has written
    size_t index = 0;
    for (const std::string& file : files) {
        const std::string name(NamePart(file));
        for (const std::string& folder : folders) {
            if (observer.BeforeCopy && !observer.BeforeCopy(file, index)) {
                run.Cancelled = true;
                return run;
            }
            ++index;
            std::string dest = AddBackslash(folder) + name;
            CopyMode mode = CopyMode::KeepExisting;
            if (made.count(dest) > 0) {
                mode = CopyMode::ReplaceExisting;
            } else if (existing.Holds(dest)) {
                if (!existing.Replace) {
                    ++run.Skipped;
                    continue;
                }
                mode = CopyMode::ReplaceExisting;
            }
            const CopyResult& copy = run.Outcomes.emplace_back(CopyFileAtomically(file, dest, mode, observer.Bytes));
            if (copy.Status == CopyStatus::SourceNotOpened) {
                run.UnopenedSource = file;
                run.SourceError = copy.Error;
                return run;
            }
            if (copy.ok())
                made.insert(std::move(dest));
            else if (copy.Status != CopyStatus::SameFile)
                run.Failures.push_back({std::move(dest), CopyFailureReason(copy)});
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
        if (made.count(into + name) == 0 && existing.Holds(into + name)) {
            if (!existing.Replace) {
                outcome.Result = FileOutcome::Unchanged;
                run.Outcomes.push_back(std::move(outcome));
                continue;
            }
            copy = CopyFileAtomically(files[i], into + name, CopyMode::ReplaceExisting, observer.Bytes);
        } else {
            copy = CopyFileAtomically(files[i], into + name, CopyMode::KeepExisting, observer.Bytes);
        }
        // A name taken otherwise, the source's own included, gives the copy the next free one.
        for (int n = 1; (copy.Status == CopyStatus::DestinationExists || copy.Status == CopyStatus::SameFile)
             && n < 10000;
             ++n) {
            copyName = CopyNameOnCollision(name, n);
            copy = CopyFileAtomically(files[i], into + copyName, CopyMode::KeepExisting, observer.Bytes);
        }
        outcome.Result = copy.ok() ? FileOutcome::Done : FileOutcome::Failed;
        outcome.Error = copy.Error;
        if (copy.ok()) {
            ++run.Copied;
            made.insert(into + copyName);
            outcome.NewName = copyName;
        } else {
            const bool sourceFailed = copy.Status == CopyStatus::SourceNotOpened;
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
        outcome.Error = SetFileTimes(path, time);
        outcome.Result = outcome.Error == 0 ? FileOutcome::Done : FileOutcome::Failed;
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

bool TouchFile(const std::string& name, FileTime time)
{
    return SetFileTimes(name, time) == 0;
}

} // namespace vorlix
