#include "search/TFileSearch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/FileKind.h"
#include "platform/MappingGuard.h"
#include "search/ContentScan.h"

namespace vorlix {

namespace {

// Files up to this size take one read(); larger ones are read in chunks of it,
// small enough that a chunk is still in the CPU cache when it is scanned.
constexpr int64_t kChunk = 256 * 1024;
// From this size on files are mapped: copying them through read() would cost more
// than the scan. Below it a mapping per file costs more than the copy.
constexpr int64_t kMapFrom = 4 * 1024 * 1024;

// One scan of a mapped file, run under the guard against a file that shrinks.
struct MappedScan {
    const ContentScanner& scanner;
    const uint8_t* map;
    int64_t length, from, to;
    ScanHit hit;

    static void Run(void* self)
    {
        auto& s = *static_cast<MappedScan*>(self);
        s.hit = s.scanner.Find(s.map, s.from, s.to, s.length);
    }
};

} // namespace

struct TFileSearch::Stream {
    std::unique_ptr<uint8_t[]> buffer;
    int64_t capacity = 0;
    int64_t base = 0;    // file offset of buffer[0]
    int64_t length = 0;  // valid bytes in buffer
    int64_t readAt = 0;  // file offset of the next read
    int64_t size = 0;    // file size when it was opened; later growth is ignored
    bool atEnd = false;  // nothing more to read
    bool failed = false; // read error or cancelled by OnPoll
    bool unreadable = false; // failed by a read error
    const uint8_t* map = nullptr;
    bool mapTried = false;
    int64_t sincePoll = 0; // counts across files, so many medium files poll too

    void restart()
    {
        base = length = readAt = 0;
        atEnd = size == 0;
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

void TFileSearch::ReleaseFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (stream_->map)
        ::munmap(const_cast<uint8_t*>(stream_->map), size_t(stream_->size));
    stream_->map = nullptr;
    stream_->mapTried = false;
    Filename_.clear();
    stream_->size = 0;
    stream_->restart();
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

void TFileSearch::AdoptFile(int fd, int64_t size, const std::string& fullPath)
{
    ReleaseFile();
    openError_ = 0;
    adopt(fd, size, fullPath);
}

void TFileSearch::adopt(int fd, int64_t size, const std::string& fullPath)
{
    fd_ = fd;
    Filename_ = fullPath;
    stream_->size = size;
    stream_->restart();
}

// Appends file content to the buffer up to its capacity or the end of the file.
// False on a read error or when OnPoll cancels.
bool TFileSearch::fill()
{
    Stream& s = *stream_;
    int64_t want = std::min(s.capacity - s.length, s.size - s.readAt);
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
        s.sincePoll += got;
        if (OnPoll && s.sincePoll >= PollBytes) {
            s.sincePoll = 0;
            if (!OnPoll()) {
                s.failed = true;
                return false;
            }
        }
    }
    if (s.readAt >= s.size)
        s.atEnd = true;
    return true;
}

int64_t TFileSearch::FindFirst()
{
    if (fd_ < 0)
        return TBaseSearch::FindFirst();
    Stream& s = *stream_;
    if (s.size >= kMapFrom && !s.mapTried) {
        s.mapTried = true;
        void* map = ::mmap(nullptr, size_t(s.size), PROT_READ, MAP_SHARED, fd_, 0);
        if (map != MAP_FAILED)
            s.map = static_cast<const uint8_t*>(map);
        // else the file is read in chunks
    }
    // A file that was read whole is searched again from the buffer.
    if (!(s.base == 0 && s.atEnd && !s.failed))
        s.restart();
    Position = 0;
    return FindNext();
}

int64_t TFileSearch::findMapped()
{
    const Matcher& m = matcher();
    Stream& s = *stream_;
    while (Position < s.size) {
        const bool poll = OnPoll && PollBytes > 0;
        const int64_t to = poll ? std::min(s.size, Position + PollBytes) : s.size;
        MappedScan scan{m, s.map, s.size, Position, to, {}};
        if (!GuardMappingRead(s.map, s.map + s.size, MappedScan::Run, &scan)) {
            // The file shrank under the mapping, or its pages could not be read.
            s.failed = true;
            s.unreadable = !FileShrank(fd_, s.size);
            return -1;
        }
        const ScanHit hit = scan.hit;
        if (hit.start >= 0) {
            Position = hit.start + hit.length;
            return hit.start;
        }
        Position = to;
        if (poll && !OnPoll()) {
            s.failed = true;
            return -1;
        }
    }
    return -1;
}

int64_t TFileSearch::FindNext()
{
    if (fd_ < 0)
        return TBaseSearch::FindNext();
    Matcher& m = matcher();
    Stream& s = *stream_;
    if (m.Empty() || s.failed)
        return -1;
    if (s.map)
        return findMapped();
    const int64_t reach = m.Reach();
    const int64_t capacity = std::max(kChunk, 4 * reach) + reach;
    if (s.capacity < capacity) {
        s.buffer.reset(new uint8_t[size_t(capacity)]);
        s.capacity = capacity;
        // Whatever was buffered is gone: read again from where the search goes on.
        s.base = s.readAt = std::min(Position, s.size);
        s.length = 0;
        s.atEnd = s.readAt >= s.size;
    }
    for (;;) {
        if (!s.atEnd && s.length < s.capacity && !fill())
            return -1;
        const int64_t from = Position - s.base;
        // Before the end of the file, a start is decided only when all the bytes
        // it may need are in the buffer; later starts wait for the next chunk.
        const int64_t to = s.atEnd ? s.length : s.length - reach + 1;
        if (from < to) {
            const ScanHit hit = m.Find(s.buffer.get(), from, to, s.length);
            if (hit.start >= 0) {
                Position = s.base + hit.start + hit.length;
                return s.base + hit.start;
            }
        }
        if (s.atEnd) {
            Position = s.base + s.length;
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
