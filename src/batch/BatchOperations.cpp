#include "batch/BatchOperations.h"

#include <cerrno>
#include <set>
#include <utility>

#include "common/PathHelpers.h"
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

CopyResult CopyOneFile(const std::string& source, const std::string& dest, const CopyBytesFn& onBytes)
{
    return CopyFileAtomically(source, dest, CopyMode::ReplaceExisting, onBytes);
}

CopyRun CopyToFolders(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                      const CopyObserver& observer)
{
    CopyRun run;
    size_t index = 0;
    for (const std::string& file : files) {
        const std::string name(NamePart(file));
        for (const std::string& folder : folders) {
            if (observer.BeforeCopy && !observer.BeforeCopy(file, index)) {
                run.Cancelled = true;
                return run;
            }
            ++index;
            run.Outcomes.push_back(CopyOneFile(file, AddBackslash(folder) + name, observer.Bytes));
            if (run.Outcomes.back().Status == CopyStatus::SourceNotOpened) {
                run.UnopenedSource = file;
                run.SourceError = run.Outcomes.back().Error;
                return run;
            }
        }
    }
    return run;
}

DropCopy CopyIntoFolder(const std::vector<std::string>& files, const std::string& folder, const CopyObserver& observer)
{
    DropCopy run;
    const std::string into = AddBackslash(folder);
    for (size_t i = 0; i < files.size(); ++i) {
        if (observer.BeforeCopy && !observer.BeforeCopy(files[i], i)) {
            run.Cancelled = true;
            break;
        }
        const std::string name(NamePart(files[i]));
        std::string copyName = name;
        CopyResult copy = CopyFileAtomically(files[i], into + copyName, CopyMode::KeepExisting, observer.Bytes);
        // A taken name, the source's own included, gives the copy the next free one.
        for (int n = 1; (copy.Status == CopyStatus::DestinationExists || copy.Status == CopyStatus::SameFile)
             && n < 10000;
             ++n) {
            copyName = CopyNameOnCollision(name, n);
            copy = CopyFileAtomically(files[i], into + copyName, CopyMode::KeepExisting, observer.Bytes);
        }
        FileOutcome outcome;
        outcome.Result = copy.ok() ? FileOutcome::Done : FileOutcome::Failed;
        outcome.Error = copy.Error;
        if (copy.ok())
            outcome.NewName = copyName;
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
