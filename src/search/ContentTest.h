#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "content/DocumentKind.h"
#include "content/MatchPlace.h"
#include "platform/FindData.h"
#include "search/SkipReport.h"

namespace vorlix {

class DocumentSearch;
class TFileSearch;

// The content test of one file, the same for both walkers. A file's bytes come
// from one place, OpenContent, and are judged in one place, TestContent (the
// parallel walk reads a large file's pieces through the descriptor it opened):
// a source of text other than the file's own bytes plugs in here.

// A file opened for its content test.
struct ContentFile {
    int fd = -1;       // the caller's until TestContent takes it
    int64_t size = 0;
    int error = 0;     // errno of an open that failed; 0 with fd -1: nothing to read (no regular file, or empty)
    struct statx facts {};
    bool classified = false; // document below is known (DocumentSearch::Classify)
    DocumentKind document = DocumentKind::None;
    bool markAtStart = false; // the document's mark is the file's first bytes
};

struct ContentOutcome {
    enum Verdict : uint8_t {
        Found,
        NotFound, // also: nothing to read, or the search was stopped
        Skipped,  // could not be searched: reason
    };
    Verdict verdict = NotFound;
    SkipReason reason = SkipReason::OpenFailed;
    MatchPlace place; // Found only
};

// Only regular files are read: a FIFO or device could block for ever. The
// listing's type decides where it can, else the entry's facts; false with the
// outcome when the file is not read at all.
bool ContentReadable(const FindData& entry, ContentOutcome& otherwise);

// Opens name below the folder dirFd for its content test.
ContentFile OpenContent(int dirFd, const char* name);

// Searches the whole file, which the searcher takes over; path is what the
// searcher reports as its name. With documents switched on, the text of a
// document or archive is searched instead of its bytes.
ContentOutcome TestContent(TFileSearch& searcher, ContentFile& file, std::string_view path,
                           DocumentSearch* documents = nullptr);

} // namespace vorlix
