#include "search/TFileSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "content/DescribeMatch.h"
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
    if (fd_ < 0 || matchStart_ < 0)
        return {};
    return DescribeMatch(fd_, stream_->size, matchEncoding_, matchStart_, matchLength_);
}

void TFileSearch::ReleaseFile()
{
    matchStart_ = -1;
    matchLength_ = 0;
    if (fd_ >= 0 && !borrowed_)
        ::close(fd_);
    fd_ = -1;
    borrowed_ = false;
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

void TFileSearch::adopt(int fd, int64_t size, std::string_view fullPath)
{
    fd_ = fd;
    Filename_.assign(fullPath); // keeps its capacity: no allocation per file
    stream_->size = size;
    stream_->restart(0, 0, 1);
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
        const ssize_t got = ReadCachedAt(fd_, s.buffer.get(), size_t(want), 0);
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
        const ssize_t got = ReadAt(fd_, s.buffer.get() + s.length, size_t(want), s.readAt);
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

int64_t TFileSearch::FindFirstIn(int64_t from, int64_t to)
{
    if (fd_ < 0)
        return -1;
    Stream& s = *stream_;
    const int64_t reach = matcher().Reach();
    // A file that was read whole is searched again from the buffer.
    if (!(from == 0 && to >= s.size && s.base == 0 && s.atEnd && !s.failed && s.readEnd == s.size))
        s.restart(from, to, std::max<int64_t>(reach, 1));
    Position = s.base;
    return FindNext();
}

int64_t TFileSearch::FindNext()
{
    if (fd_ < 0)
        return TBaseSearch::FindNext();
    Matcher& m = matcher();
    Stream& s = *stream_;
    matchStart_ = -1;
    matchLength_ = 0;
    if (m.Empty() || s.failed)
        return -1;
    const int64_t reach = m.Reach();
    const int64_t capacity = std::max(kChunk, 4 * reach) + reach;
    if (s.capacity < capacity) {
        s.buffer.reset(new uint8_t[size_t(capacity)]);
        s.capacity = capacity;
        // Whatever was buffered is gone: read again from where the search goes on.
        s.base = s.readAt = std::min(Position, s.readEnd);
        s.length = 0;
        s.atEnd = s.readAt >= s.readEnd;
    }
    for (;;) {
        if (!s.atEnd && s.length < s.capacity && !fill())
            return -1;
        const int64_t from = Position - s.base;
        // Before the end of what is read, a start is decided only when all the
        // bytes it may need are in the buffer; later starts wait for the next chunk.
        int64_t to = s.atEnd ? s.length : s.length - reach + 1;
        to = std::min(to, s.startEnd - s.base);
        if (from < to) {
            const ScanHit hit = m.Find(s.buffer.get(), from, to, s.length);
            if (hit.start >= 0) {
                Position = s.base + hit.start + hit.length;
                matchStart_ = s.base + hit.start;
                matchLength_ = hit.length;
                matchEncoding_ = TextEncoding::Utf8;
                return matchStart_;
            }
        }
        if (s.atEnd || s.base + to >= s.startEnd) {
            Position = std::max(Position, s.base + std::max<int64_t>(to, 0));
            return -1;
        }
        // Starts before drop are decided; keep the rest for the next chunk.
        const int64_t drop = std::max<int64_t>(std::max<int64_t>(from, to), 0);
        Position = s.base + drop;
        std::memmove(s.buffer.get(), s.buffer.get() + drop, size_t(s.length - drop));
        s.base += drop;
        s.length -= drop;
    }
}

} // namespace vorlix
