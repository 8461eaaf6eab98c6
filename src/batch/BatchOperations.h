#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "batch/CopyFailure.h"
#include "batch/NameRules.h"
#include "platform/CopyFileAtomically.h"
#include "platform/FileTime.h"

namespace vorlix {

// What became of one file of a batch operation.
struct FileOutcome {
    enum Kind { Done, Unchanged, Failed };
    Kind Result = Failed;
    std::string NewName; // renames: the name the file carries now
    int Error = 0;       // errno of a failure

    bool Failure() const { return Result == Failed; }
};

// Renames each file to its name in the new case. A name that is already written
// so is left alone (Unchanged). A rename never replaces an existing file.
std::vector<FileOutcome> ChangeNameCase(const std::vector<std::string>& paths, NameCase mode);

// Gives each file the extension (which begins with "."); a new name equal to the
// old one is Unchanged. An extension holding "/" would move the file into another
// folder and is refused for every file. A rename never replaces an existing file.
std::vector<FileOutcome> ChangeExtension(const std::vector<std::string>& paths, std::string_view extension);

// Appends every sub-folder of folder (ending in "/") to folders, depth first, each
// before its own sub-folders, siblings in the order the file system lists them.
// Hidden folders and what is not an ordinary folder are skipped with everything
// below them; a folder met again through a link is skipped, so no walk is endless.
// A cancel stops the walk at the next folder.
void CollectSubfolders(const std::string& folder, std::vector<std::string>& folders,
                       const std::atomic<bool>* cancel = nullptr);

// The target as given, then, when asked, its sub-folders.
std::vector<std::string> TargetFolders(const std::string& target, bool withSubfolders,
                                       const std::atomic<bool>* cancel = nullptr);

// The files that copies of files into folders would replace: destinations that
// hold something before the copying begins, each once. A destination that is one
// of the files itself is not among them (Hits): the file is not copied onto
// itself, and another file of its name never replaces it.
// Replace tells whether the user lets the copies replace them.
struct ExistingFiles {
    std::set<std::string> Paths;
    std::set<std::string> Hits;
    bool Replace = false;

    size_t Count() const { return Paths.size(); }
    bool Holds(const std::string& dest) const { return Paths.count(dest) > 0; }
};
// A cancel stops the look at the next name; what was found so far is returned.
ExistingFiles FindExistingFiles(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                                const std::atomic<bool>* cancel = nullptr);

// Watches a copy run: before each copy (false stops the run there) and the bytes
// of the copy under way.
struct CopyObserver {
    std::function<bool(const std::string& source, size_t copyIndex)> BeforeCopy;
    CopyBytesFn Bytes;
    // Also looked at inside a large file: its copy then stops and leaves nothing.
    const std::atomic<bool>* Cancel = nullptr;
};

// A copy that got a name of its own because its name in the target was taken.
struct RenamedCopy {
    std::string Source;
    std::string Dest; // the path of the copy, with its new name

    bool operator==(const RenamedCopy&) const = default;
};

struct CopyRun {
    std::vector<CopyResult> Outcomes; // one per copy tried, in the order tried
    bool Cancelled = false;
    size_t Copied = 0; // copies made
    // A source that could not be opened ends the run; empty when none did.
    std::string UnopenedSource;
    int SourceError = 0;
    size_t Skipped = 0;                // existing files left alone as the user chose
    std::vector<CopyFailure> Failures; // copies tried that were not made, the unopened source aside
    std::vector<RenamedCopy> Renamed;
};

// Every file into every folder (files in the outer loop, folders in the inner).
// A copy goes under its own name, unless a copy of this run took that name in that
// folder: then under the next free copy name ("a - Kopie.txt", ...), so that two
// files of one name never replace each other (Renamed lists them). A file among
// existing is replaced when existing.Replace says so and left alone otherwise;
// nothing else is ever replaced, also not a file that turns up while the run goes
// on. A copy that cannot be made is skipped.
CopyRun CopyToFolders(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                      const ExistingFiles& existing = {}, const CopyObserver& observer = {});

// Every file into folder. A file among existing is replaced or left alone as
// existing.Replace says (Unchanged); any other name that is taken, by the file
// itself or by a copy of this run, gives the copy a new one ("a - Kopie.txt",
// "a - Kopie (2).txt", ...). Outcomes hold the name each copy got; Renamed lists
// the copies that got a new one.
struct DropCopy {
    std::vector<FileOutcome> Outcomes;
    bool Cancelled = false;
    size_t Copied = 0;
    std::vector<CopyFailure> Failures;
    std::vector<RenamedCopy> Renamed;
};
DropCopy CopyIntoFolder(const std::vector<std::string>& files, const std::string& folder,
                        const ExistingFiles& existing = {}, const CopyObserver& observer = {});

// Gives every file time as its access and modification time; read-only files fail.
std::vector<FileOutcome> TouchSelectedFiles(const std::vector<std::string>& paths, FileTime time);
bool TouchFile(const std::string& name, FileTime time);

} // namespace vorlix
