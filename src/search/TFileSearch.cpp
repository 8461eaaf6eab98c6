#include "search/TFileSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "content/DescribeMatch.h"
#include "content/LineCounter.h"
#include "content/Utf16Decoder.h"
#include "content/Utf8Validator.h"
#include "platform/FileKind.h"
#include "search/ContentScan.h"

namespace vorlix {

namespace {

// Files up to this size take one read(); larger ones are read in chunks of it,
// small enough that a chunk is still in the CPU cache when it is scanned. Files
// of any size are read, never mapped: with page faults and the unmapping, a
// mapped file of a few MiB was scanned at a fifth of the speed of one read in
// chunks (1.6 against 7.6 GB/s on the benchmark corpus's large files).
constexpr int64_t kChunk = 256 * 1024;
// From this size on the kernel is told that the file is read from start to end,
// so that its read-ahead goes further (a cold cache).
constexpr int64_t kSequentialFrom = 1 << 20;

} // namespace

struct TFileSearch::Stream {
    std::unique_ptr<uint8_t[]> buffer;
    int64_t capacity = 0;
    int64_t base = 0;    // file offset of buffer[0]
    int64_t length = 0;  // valid bytes in buffer
    int64_t readAt = 0;  // file offset of the next read
    int64_t size = 0;    // file size when it was opened; later growth is ignored
    int64_t readEnd = 0; // the search reads no byte from here on
    int64_t startEnd = 0; // and reports no match that starts from here on
    bool atEnd = false;  // nothing more to read
    bool failed = false; // read error or cancelled by OnPoll
    bool unreadable = false; // failed by a read error
    int64_t sincePoll = 0; // counts across files, so many medium files poll too
    bool encodingKnown = false; // encoding below is the file's
    DetectedEncoding encoding;
    Validity validity = Validity::Unknown; // of the file as UTF-8, once a match needed it
    // The lines from where the search began up to base, counted as the bytes
    // leave the buffer: a place needs no second read.
    LineCounter lines;

    void restart(int64_t from, int64_t to, int64_t reach)
    {
        base = readAt = std::min(from, size);
        length = 0;
        startEnd = std::min(to, size);
        readEnd = to >= size ? size : std::min(size, to + reach - 1);
        atEnd = readAt >= readEnd;
        failed = false;
        unreadable = false;
    }
    // The bytes a start may need, once the encoding is known.
    void reach(int64_t bytes)
    {
        readEnd = startEnd >= size ? size : std::min(size, startEnd + bytes - 1);
        atEnd = readAt >= readEnd;
    }
};

TFileSearch::TFileSearch()
    : stream_(new Stream)
{
}

TFileSearch::~TFileSearch()
{
    ReleaseFile();
    delete stream_;
}

MatchPlace TFileSearch::Place() const
{
    if (fd_ < 0 || matchStart_ < 0 || !WantPlace)
        return {};
    const Stream& s = *stream_;
    KnownBytes known{s.buffer.get(), s.base, s.length, &s.lines, origin_};
    return DescribeMatch(fd_, s.size, matchEncoding_, matchStart_, matchLength_, known);
}

uint64_t TFileSearch::LineBreaksTo(int64_t end) const
{
    const Stream& s = *stream_;
    if (!WantPlace)
        return 0;
    LineCounter lines = s.lines;
    const int64_t inBuffer = std::min(end, s.base + s.length) - s.base;
    if (inBuffer > 0)
        lines.Feed(s.buffer.get(), size_t(inBuffer));
    if (!lines.EndsWithCr() || end >= s.size)
        return lines.Breaks();
    // A CR LF across end is counted where its LF lies.
    const bool utf16 = IsUtf16(s.encoding.encoding);
    uint8_t next[2] = {};
    const size_t unit = utf16 ? 2 : 1;
    if (end + int64_t(unit) <= s.base + s.length)
        std::memcpy(next, s.buffer.get() + (end - s.base), unit);
    else if (ReadAt(fd_, next, unit, origin_ + end) != ssize_t(unit))
        return lines.Breaks();
    const char16_t u = !utf16 ? next[0]
        : s.encoding.encoding == TextEncoding::Utf16Be ? char16_t(next[0] << 8 | next[1]) : char16_t(next[1] << 8 | next[0]);
    return lines.Breaks(u == '\n');
}

void TFileSearch::ReleaseFile()
{
    matchStart_ = -1;
    matchLength_ = 0;
    if (fd_ >= 0 && !borrowed_)
        ::close(fd_);
    fd_ = -1;
    borrowed_ = false;
    origin_ = 0;
    Filename_.clear();
    stream_->size = 0;
    stream_->restart(0, 0, 1);
    ClearBuffer();
}

void TFileSearch::SetFilename(const std::string& path)
{
    if (path.empty()) {
        ReleaseFile();
        openError_ = 0;
        return;
    }
    if (path.size() >= PATH_MAX) { // no path that long goes to openat
        ReleaseFile();
        int64_t size = 0;
        const int fd = OpenRegularFile(path, size, &openError_);
        if (fd >= 0)
            adopt(fd, size, path);
        return;
    }
    SetFileAt(AT_FDCWD, path.c_str(), path);
}

bool TFileSearch::ReadIncomplete() const
{
    return fd_ >= 0 && stream_->unreadable;
}

void TFileSearch::SetFileAt(int dirFd, const char* name, const std::string& fullPath)
{
    ReleaseFile();
    int64_t size = 0;
    const int fd = OpenRegularFileAt(dirFd, name, size, &openError_);
    if (fd >= 0)
        adopt(fd, size, fullPath);
}

void TFileSearch::AdoptFile(int fd, int64_t size, std::string_view fullPath)
{
    ReleaseFile();
    openError_ = 0;
    adopt(fd, size, fullPath);
}

void TFileSearch::BorrowFile(int fd, int64_t size)
{
    AdoptFile(fd, size, {});
    borrowed_ = true;
}

void TFileSearch::BorrowSegment(int fd, int64_t origin, int64_t size)
{
    BorrowFile(fd, size);
    origin_ = origin;
}

void TFileSearch::adopt(int fd, int64_t size, std::string_view fullPath)
{
    fd_ = fd;
    Filename_.assign(fullPath); // keeps its capacity: no allocation per file
    stream_->size = size;
    stream_->restart(0, 0, 1);
    stream_->encodingKnown = false;
    stream_->validity = Validity::Unknown;
    if (size >= kSequentialFrom)
        AdviseSequential(fd);
}

// Counts bytes read, from the page cache or the disk alike, towards the next poll.
// False when OnPoll cancels.
bool TFileSearch::polled(int64_t bytes)
{
    Stream& s = *stream_;
    s.sincePoll += bytes;
    if (!OnPoll || s.sincePoll < PollBytes)
        return true;
    s.sincePoll = 0;
    if (OnPoll())
        return true;
    s.failed = true;
    return false;
}

// Appends file content to the buffer up to its capacity or the end of what is
// read. False on a read error or when OnPoll cancels.
bool TFileSearch::fill()
{
    Stream& s = *stream_;
    int64_t want = std::min(s.capacity - s.length, s.readEnd - s.readAt);
    if (OnNotCached && s.readAt == 0 && want > 0) {
        const ssize_t got = ReadCachedAt(fd_, s.buffer.get(), size_t(want), origin_);
        if (got > 0) {
            s.length += got;
            s.readAt += got;
            want -= got;
            if (!polled(got))
                return false;
        } else {
            OnNotCached(); // and then wait for the disk below
        }
    }
    while (want > 0) {
        const ssize_t got = ReadAt(fd_, s.buffer.get() + s.length, size_t(want), origin_ + s.readAt);
        if (got < 0) {
            s.failed = true;
            s.unreadable = true;
            return false;
        }
        if (got == 0) { // the file shrank
            s.atEnd = true;
            return true;
        }
        s.length += got;
        s.readAt += got;
        want -= got;
        if (!polled(got))
            return false;
    }
    if (s.readAt >= s.readEnd)
        s.atEnd = true;
    return true;
}

int64_t TFileSearch::FindFirst()
{
    if (fd_ < 0)
        return TBaseSearch::FindFirst();
    return FindFirstIn(0, INT64_MAX);
}

// Compiles the second form of the pattern where an 8-bit file may need it, and
// makes the buffer large enough for what any form of a match may read.
void TFileSearch::prepare()
{
    const ContentScanner& m = matcher();
    if (!formsKnown_ || formPattern_ != Pattern_ || formCase_ != CaseSensitive_) {
        formPattern_ = Pattern_;
        formCase_ = CaseSensitive_;
        formsKnown_ = true;
        windows1252_.reset();
        if (Charset_ == Charset::Utf8 && !m.Empty()) {
            windows1252_ = ContentScanner::Shared(Pattern_, CaseSensitive_, Charset::Windows1252, BestScanKernel());
            if (!windows1252_->AddsToUtf8Form())
                windows1252_.reset();
        }
    }
    Stream& s = *stream_;
    const int64_t reach = std::max(reach8(), reach16());
    const int64_t capacity = std::max(kChunk, 4 * reach) + reach;
    if (s.capacity < capacity) {
        s.buffer.reset(new uint8_t[size_t(capacity)]);
        s.capacity = capacity;
        s.base = s.readAt = s.length = 0; // whatever was buffered is gone
        s.atEnd = false;
    }
}

// The fewest file bytes a match takes in any encoding: in UTF-16 two for each
// code point at least.
int64_t TFileSearch::fewestBytes()
{
    const ContentScanner& m = matcher();
    int64_t fewest = std::min(m.Shortest(), 2 * m.FewestCodePoints());
    if (windows1252_)
        fewest = std::min(fewest, windows1252_->Shortest());
    return fewest;
}

int64_t TFileSearch::reach8() { return std::max<int64_t>({matcher().Reach(), windows1252_ ? windows1252_->Reach() : 0, 1}); }

// A match of Reach() bytes of UTF-8 comes from at most twice as many bytes of
// UTF-16 (one unit for each ASCII byte), and a surrogate pair may straddle its end.
int64_t TFileSearch::reach16() { return 2 * matcher().Reach() + 2; }

int64_t TFileSearch::FindFirstIn(int64_t from, int64_t to)
{
    if (fd_ < 0)
        return -1;
    prepare();
    Stream& s = *stream_;
    if (s.size - from < fewestBytes()) {
        // No match fits in what is left of the file (a long text): nothing to read.
        s.restart(s.size, s.size, 1);
        s.lines.Reset(s.encoding.encoding, s.base);
        Position = s.base;
        matchStart_ = -1;
        matchLength_ = 0;
        return -1;
    }
    // A file that was read whole is searched again from the buffer.
    const bool again = from == 0 && to >= s.size && s.base == 0 && s.atEnd && !s.failed && s.readEnd == s.size
        && s.encodingKnown;
    if (!again) {
        if (!s.encodingKnown && from > 0)
            sniff();
        s.restart(from, to, s.encodingKnown && IsUtf16(s.encoding.encoding) ? reach16() : reach8());
        if (!s.encodingKnown) {
            // The first window of the file tells its encoding; costs no read more.
            if (!fill())
                return -1;
            detect(s.buffer.get(), size_t(std::min<int64_t>(s.length, kSniffBytes)));
            if (IsUtf16(s.encoding.encoding))
                s.reach(reach16());
        }
    }
    s.lines.Reset(s.encoding.encoding, s.base);
    Position = s.base;
    return FindNext();
}

// The encoding from the first bytes of the file, read apart from the search:
// for a piece of a file that does not begin at its start.
void TFileSearch::sniff()
{
    uint8_t block[kSniffBytes];
    const ssize_t got = ReadAt(fd_, block, std::min<size_t>(sizeof block, size_t(stream_->size)), origin_);
    detect(block, got > 0 ? size_t(got) : 0);
}

void TFileSearch::detect(const uint8_t* block, size_t length)
{
    Stream& s = *stream_;
    s.encoding = DetectEncoding(block, length);
    s.encodingKnown = true;
}

int64_t TFileSearch::FindNext()
{
    if (fd_ < 0)
        return TBaseSearch::FindNext();
    const ContentScanner& m = matcher();
    Stream& s = *stream_;
    matchStart_ = -1;
    matchLength_ = 0;
    if (m.Empty() || s.failed || !s.buffer)
        return -1;
    return IsUtf16(s.encoding.encoding) ? findNext16() : findNext8();
}

void TFileSearch::found(int64_t start, int64_t length, TextEncoding encoding)
{
    matchStart_ = start;
    matchLength_ = length;
    matchEncoding_ = encoding;
    Position = start + length;
}

// Starts before drop are decided: keeps the rest of the buffer for the next window.
void TFileSearch::dropDecided(int64_t drop)
{
    Stream& s = *stream_;
    if (WantPlace)
        s.lines.Feed(s.buffer.get(), size_t(drop));
    Position = s.base + drop;
    std::memmove(s.buffer.get(), s.buffer.get() + drop, size_t(s.length - drop));
    s.base += drop;
    s.length -= drop;
}

namespace {

// Stops at the first such byte: in most German text within a few lines.
bool anyHighByte(const uint8_t* p, int64_t n)
{
    int64_t i = 0;
    // German text has one within a few lines: look in steps and stop there.
    for (; i + 64 <= n; i += 64) {
        uint64_t any = 0;
        for (int k = 0; k < 64; k += 8) {
            uint64_t w;
            std::memcpy(&w, p + i + k, 8);
            any |= w;
        }
        if (any & 0x8080808080808080ull)
            return true;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80)
            return true;
    return false;
}

} // namespace

// An 8-bit file: the UTF-8 form of the pattern always; the Windows-1252 form
// where the file is not valid UTF-8, which the first match of that form makes
// known (see windows1252Counts). A match of that form that is all ASCII is one
// of the UTF-8 form as well, so windows without a byte from 0x80 on skip it.
int64_t TFileSearch::findNext8()
{
    const ContentScanner& m = matcher();
    Stream& s = *stream_;
    const int64_t reach = reach8();
    for (;;) {
        if (!s.atEnd && s.length < s.capacity && !fill())
            return -1;
        const int64_t from = Position - s.base;
        // Before the end of what is read, a start is decided only when all the
        // bytes it may need are in the buffer; later starts wait for the next chunk.
        int64_t to = s.atEnd ? s.length : s.length - reach + 1;
        to = std::min(to, s.startEnd - s.base);
        if (from < to) {
            const uint8_t* data = s.buffer.get();
            const ScanHit hit = m.Find(data, from, to, s.length);
            const int64_t before = hit.start >= 0 ? hit.start : to; // an earlier match of the other form wins
            if (windows1252_ && s.validity != Validity::Valid && from < before
                && anyHighByte(data + from, std::min(s.length, before + reach) - from)) {
                const ScanHit other = windows1252_->Find(data, from, before, s.length);
                if (other.start >= 0 && windows1252Counts(data + other.start, other.length)) {
                    found(s.base + other.start, other.length, TextEncoding::Windows1252);
                    return matchStart_;
                }
            }
            if (hit.start >= 0) {
                found(s.base + hit.start, hit.length, TextEncoding::Utf8);
                return matchStart_;
            }
        }
        if (s.atEnd || s.base + to >= s.startEnd) {
            Position = std::max(Position, s.base + std::max<int64_t>(to, 0));
            return -1;
        }
        dropDecided(std::max<int64_t>(std::max<int64_t>(from, to), 0));
    }
}

// A match of the Windows-1252 form counts where the file is not valid UTF-8.
// Its own bytes mostly show that at once (ö is F6, which no UTF-8 holds);
// else the whole file decides, read once more.
bool TFileSearch::windows1252Counts(const uint8_t* match, int64_t length)
{
    Stream& s = *stream_;
    if (s.validity == Validity::Unknown) {
        int64_t lead = 0;
        while (lead < length && lead < 4 && (match[lead] & 0xC0) == 0x80)
            ++lead; // may continue a character begun before the match
        Utf8Validator check;
        if (lead == 4 || !check.Feed(match + lead, size_t(length - lead)))
            s.validity = Validity::Invalid;
        else
            s.validity = IsValidUtf8File(fd_, s.size, origin_) ? Validity::Valid : Validity::Invalid;
    }
    return s.validity == Validity::Invalid;
}

// A UTF-16 file: each window decoded to UTF-8 and searched with the UTF-8 form;
// the match's place mapped back to the units it came from.
int64_t TFileSearch::findNext16()
{
    const ContentScanner& m = matcher();
    Stream& s = *stream_;
    const int64_t reach = reach16();
    const TextEncoding encoding = s.encoding.encoding;
    const Utf16Decoder decoder(encoding == TextEncoding::Utf16Be);
    for (;;) {
        if (!s.atEnd && s.length < s.capacity && !fill())
            return -1;
        const int64_t from = Position - s.base; // on a unit boundary
        int64_t to = s.atEnd ? s.length : s.length - reach + 1;
        to = std::min(to, s.startEnd - s.base);
        int64_t decided = to; // where the decided starts end, on a unit boundary
        if (from < to) {
            const uint8_t* raw = s.buffer.get() + from;
            const size_t rawLength = size_t(s.length - from);
            decoded_.clear();
            decided = from + int64_t(decoder.Decode(raw, size_t(to - from), false, decoded_));
            const int64_t cut = int64_t(decoded_.size());
            decoder.Decode(s.buffer.get() + decided, size_t(s.length - decided), s.atEnd, decoded_);
            const ScanHit hit = m.Find(reinterpret_cast<const uint8_t*>(decoded_.data()), 0, cut, int64_t(decoded_.size()));
            if (hit.start >= 0) {
                const size_t start = decoder.RawOffsetOf(raw, rawLength, s.atEnd, size_t(hit.start));
                const size_t end = decoder.RawOffsetOf(raw, rawLength, s.atEnd, size_t(hit.start + hit.length));
                found(s.base + from + int64_t(start), int64_t(end - start), encoding);
                return matchStart_;
            }
        }
        if (s.atEnd || s.base + to >= s.startEnd) {
            Position = std::max(Position, s.base + std::max<int64_t>(to, 0));
            return -1;
        }
        dropDecided(std::max<int64_t>(std::max<int64_t>(from, decided), 0));
    }
}

} // namespace vorlix
