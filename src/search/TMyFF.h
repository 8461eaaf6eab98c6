#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FindData.h"
#include "platform/FolderListing.h"
#include "search/TFileSearch.h"
#include "search/WalkerEvents.h"
#include "search/myFFRecr.h"

namespace vorlix {

// Walks a folder tree from one start folder, filters the file entries and reports
// folders and accepted files through events, synchronously and in listing order:
// all entries of a folder first, then each sub-folder in turn.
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

    // Last-write window as local date values (days since 1899-12-30); off unless set.
    void SetDateFrom(double value);
    void SetDateTo(double value);
    double GetDateFrom() const;
    double GetDateTo() const;

    int32_t AllOrdner = 0;
    int32_t AllFiles = 0;
    int32_t FilesFound = 0;
    bool FindBreak = false;

    tFileEvent OnAddFile;
    tFileEventOnly OnAddFileonly;
    tPathEvent OnAddPath;
    tPathEvent OnScanFile;

    TFileSearch Searcher;

private:
    void ScanFolder(const std::string& folder);
    bool AcceptFile(const std::string& folder, const FindData& entry);
    bool ContainsText(const std::string& folder, const FindData& entry);
    bool enterAllowed(const FolderListing& listing) const;
    bool onPseudoFileSystem(const FolderListing& listing) const;
    bool matchesAny(const std::vector<std::string>& list, std::string_view name, bool caseSensitive);

    // The criteria, fixed at construction.
    std::vector<std::string> IncludeList;
    std::vector<std::string> ExcludeList;
    uint32_t Attributes;
    bool FilesInclude;
    bool FilesExclude;
    bool DoHidden;
    bool CmpCaseSensitive;
    bool CmpPatternCase;
    bool RecurseDirs;
    int64_t MinSize;
    int64_t MaxSize;
    std::string FindString;
    uint64_t DateFrom = 0;
    uint64_t DateTo = 0;

    // Which tests the current FindFiles runs.
    bool AttrActive = false;
    bool AcceptAll = true;
    bool IncludeActive = false;
    bool ExcludeActive = false;
    bool SizeActive = false;
    bool DateActive = false;
    bool ContentActive = false;

    FolderListing listing_;
    std::string lowered_; // scratch for case-insensitive name tests
    std::string pathScratch_;
    struct FolderId {
        uint64_t dev, ino;
        bool pseudo; // on a pseudo file system: its links to folders are not entered
    };
    std::vector<FolderId> ancestors_; // folders on the current path, to refuse loops
};

} // namespace vorlix
