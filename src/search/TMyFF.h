#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/FindData.h"
#include "platform/FolderDescriptors.h"
#include "platform/FolderListing.h"
#include "search/ContentTest.h"
#include "search/DocumentSearch.h"
#include "search/EntryRules.h"
#include "search/TFileSearch.h"
#include "search/WalkerEvents.h"
#include "search/myFFRecr.h"

namespace vorlix {

// Walks a folder tree from one start folder, filters the file entries and reports
// folders and accepted files through events, synchronously and in listing order:
// all entries of a folder first, then each sub-folder in turn. Every folder is
// opened below its parent's descriptor, so depth and path length have no limit
// but memory; what cannot be searched is reported through OnSkip.
class TMyFF {
public:
    // A walker for these criteria; their start folders are the caller's business
    // (one FindFiles call each).
    explicit TMyFF(const myFFRecr& criteria);
    ~TMyFF();
    TMyFF(const TMyFF&) = delete;
    TMyFF& operator=(const TMyFF&) = delete;

    void FindFiles(const std::string& path);

    bool MatchesInclude(std::string_view name, bool caseSensitive);
    bool MatchesExclude(std::string_view name, bool caseSensitive);

    int32_t AllOrdner = 0;
    int32_t AllFiles = 0;
    int32_t FilesFound = 0;
    bool FindBreak = false;
    // Read after each entry besides FindBreak: a cancel that another thread asks for.
    const std::atomic<bool>* StopRequest = nullptr;

    tFileEvent OnAddFile;
    tFileEventOnly OnAddFileonly;
    tPathEvent OnAddPath;
    tPathEvent OnScanFile;
    tSkipEvent OnSkip;

    TFileSearch Searcher;
    // Documents and archives: searched for their text when switched on.
    DocumentOptions Documents;

private:
    // One folder on the path being walked.
    struct Level {
        size_t pathLength = 0; // of its text in path_, the "/" included
        std::vector<std::string> subFolders; // names, in listing order
        size_t next = 0;       // the sub-folder to enter next
        int fd = -1;           // -1 while closed to keep the descriptors bounded
        FolderIdentity id;
        bool pseudo = false;   // on a pseudo file system: its links to folders are not entered
    };

    struct ListingSink;

    void prepare();
    void walk();
    void enterNextSubFolder();
    void pushLevel(int fd, const FolderIdentity& id, bool pseudo);
    void popLevel();
    void listTop();
    bool onPath(const FolderIdentity& id) const;
    bool reopen(size_t depth);
    void closeAll();
    void skip(const std::string& path, SkipReason reason);
    void skipEntry(const std::string& folder, std::string_view name, SkipReason reason);
    bool ContainsText(const std::string& folder, const FindData& entry);

    EntryRules rules_; // the criteria
    FolderListing listing_;
    std::string folded_; // scratch for case-insensitive name tests
    std::string pathScratch_;
    MatchPlace place_; // of the file whose content was tested last
    DocumentSearch documents_{Documents};
    std::string path_;   // text of the folder being walked, ending in "/"
    std::vector<Level> levels_; // the folders on the path; entries beyond depth_ are kept for reuse
    size_t depth_ = 0;
    std::unordered_set<FolderIdentity, FolderIdentityHash> onPath_; // the ids of levels_ up to depth_
    size_t keptFolders_ = 0; // besides the start folder, from the limit of open files
};

} // namespace vorlix
