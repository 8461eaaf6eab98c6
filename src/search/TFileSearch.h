#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "content/MatchPlace.h"
#include "content/TextEncoding.h"
#include "search/TBaseSearch.h"

namespace vorlix {

class ContentScanner;

// Searches a whole file in the encoding its first bytes show (TextEncoding):
// UTF-16 as decoded text; an 8-bit file in the pattern's UTF-8 form, and in its
// Windows-1252 form where the file is not valid UTF-8. Files with NUL bytes are
// 8-bit files like any other (old office documents keep their text so); being
// no valid UTF-8, they are searched in both forms. A piece of a file (FindFirstIn)
// tells the file's encoding from its start and judges its validity as a whole
// search does, so that pieces find what one search of the file finds.
//
// Searches a whole file. Setting Filename opens it (regular files only: FIFOs,
// sockets and devices are never opened); FindFirst and FindNext then read the
// file content of any size in chunks and give file offsets. A file that cannot
// be opened or read, is empty, or shrinks or vanishes while it is read simply has
// fewer (or no) matches: nothing is thrown, nothing crashes.
class TFileSearch : public TBaseSearch {
public:
    TFileSearch();
    ~TFileSearch() override;

    void SetFilename(const std::string& path);
    // Same, opening name relative to an open folder (cheaper during a walk);
    // fullPath is what Filename reports.
    void SetFileAt(int dirFd, const char* name, const std::string& fullPath);
    // Same, for a regular file of size bytes that the caller opened for reading
    // (OpenRegularFileAt); the descriptor becomes the searcher's.
    void AdoptFile(int fd, int64_t size, std::string_view fullPath);
    // Same, but the descriptor stays the caller's: several searchers may read
    // pieces of one open file at once, with no descriptor more for each.
    void BorrowFile(int fd, int64_t size);
    // Same for size bytes from origin on of a file the caller keeps open (a
    // document's text kept in a file of segments): searched as a file of its
    // own, offsets counted from origin.
    void BorrowSegment(int fd, int64_t origin, int64_t size);
    const std::string& Filename() const { return Filename_; }
    void ReleaseFile();
    // errno of the last file that could not be opened; 0 when it was opened, or
    // when it is no regular file or empty (those are not read, and that is no fault).
    int OpenError() const { return openError_; }
    // The last search stopped before the end of the file because it could not be
    // read further (not because it was cancelled, nor because the file shrank).
    bool ReadIncomplete() const;

    // Matches are given as file offsets, whatever the file's encoding.
    int64_t FindFirst() override;
    int64_t FindNext() override;
    // The first match that starts in [from, to) of the file, reading no more of
    // it than such a match needs; FindNext then goes on up to to.
    int64_t FindFirstIn(int64_t from, int64_t to);
    // File bytes the last match covers; 0 when there was none.
    int64_t MatchLength() const { return matchLength_; }
    // The encoding in which the last match was read.
    TextEncoding MatchEncoding() const { return matchEncoding_; }
    // Where the last match lies: its line and text. The line is counted from
    // where the search began (FindFirstIn: the start of its piece).
    MatchPlace Place() const;
    // Line breaks from where the search began up to end, which it has read:
    // what the piece before a match adds to its line (a CR LF across end is
    // left to the piece after it).
    uint64_t LineBreaksTo(int64_t end) const;

    // Called about every PollBytes of content read; returning false stops the scan
    // (the file then counts as not containing the text). Lets a GUI stay responsive
    // and cancel while one large file is searched.
    std::function<bool()> OnPoll;
    int64_t PollBytes = 4 << 20;
    // Whether Place() is asked for: only then are lines counted while the file is read.
    bool WantPlace = true;
    // When set, the first read of each file takes only what the page cache holds;
    // when that is nothing, this is called before the search waits for the disk
    // (a caller can ask for the next files' bytes meanwhile). Costs no extra read.
    std::function<void()> OnNotCached;

private:
    enum class Validity : uint8_t { Unknown, Valid, Invalid };
    void prepare();
    int64_t fewestBytes();
    int64_t reach8();
    int64_t reach16();
    void sniff();
    void detect(const uint8_t* block, size_t length);
    int64_t findNext8();
    int64_t findNext16();
    bool windows1252Counts(const uint8_t* match, int64_t length);
    void found(int64_t start, int64_t length, TextEncoding encoding);
    void dropDecided(int64_t drop);
    void adopt(int fd, int64_t size, std::string_view fullPath);
    bool polled(int64_t bytes);
    bool fill();

    std::string Filename_;
    int fd_ = -1;
    bool borrowed_ = false; // fd_ is not closed here
    int64_t origin_ = 0;    // file offset of the searched text's first byte
    int openError_ = 0;
    int64_t matchStart_ = -1, matchLength_ = 0;
    TextEncoding matchEncoding_ = TextEncoding::Utf8;
    // The pattern's Windows-1252 form, where it differs from its UTF-8 form.
    std::shared_ptr<const ContentScanner> windows1252_;
    std::string formPattern_;
    bool formCase_ = false;
    bool formsKnown_ = false;
    std::string decoded_; // a window of a UTF-16 file in UTF-8
    struct Stream;
    Stream* stream_ = nullptr;
};

} // namespace vorlix
