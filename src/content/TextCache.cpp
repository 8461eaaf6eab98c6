#include "content/TextCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>

#include "content/TextCacheFormat.h"
#include "platform/FileKind.h"
#include "platform/FileWriting.h"
#include "platform/FolderDescriptors.h"
#include "platform/FolderFiles.h"
#include "platform/XdgBaseFolder.h"

// Nothing here is synced to the disk: it is a cache. An entry a crash tore (its
// name in place, its last bytes never written) fails the trailer or checksum
// check and is extracted again.

namespace vorlix {

StoredText::StoredText(StoredText&& other) noexcept
    : fd(std::exchange(other.fd, -1)), segments(std::move(other.segments)), status(other.status)
{
}

StoredText& StoredText::operator=(StoredText&& other) noexcept
{
    if (this != &other) {
        CloseFile(fd);
        fd = std::exchange(other.fd, -1);
        segments = std::move(other.segments);
        status = other.status;
    }
    return *this;
}

StoredText::~StoredText()
{
    CloseFile(fd);
}

namespace {

bool ReadFully(int fd, std::string& bytes, int64_t offset, int64_t length)
{
    bytes.resize(size_t(length));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ReadAt(fd, bytes.data() + got, bytes.size() - got, offset + int64_t(got));
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// The text must all be in the file and no larger than an entry may be.
bool TextLength(const std::vector<TextSegment>& segments, int64_t& length)
{
    length = 0;
    for (const TextSegment& segment : segments) {
        if (segment.offset < 0 || segment.length < 0
            || segment.offset > std::numeric_limits<int64_t>::max() - segment.length
            || segment.label.size() > std::numeric_limits<uint32_t>::max())
            return false;
        length = std::max(length, segment.offset + segment.length);
    }
    return length <= TextCache::kEntryLimit;
}

// Holds a descriptor of the cache folder of its own, so that it may outlive
// the cache that began it.
class EntryWriter final : public TextCache::Writer {
public:
    EntryWriter(int folderFd, int fd, std::string temporary, const TextCacheKey& key)
        : folderFd_(folderFd), fd_(fd), temporary_(std::move(temporary)), key_(key)
    {
    }
    ~EntryWriter() override
    {
        if (!committed_)
            RemoveNameAt(folderFd_, temporary_);
        CloseFile(fd_);
        CloseFolder(folderFd_);
    }
    int Fd() const override { return fd_; }

    bool Commit(const std::vector<TextSegment>& segments, ExtractStatus status) override
    {
        int64_t textLength = 0;
        if (committed_ || !TextLength(segments, textLength) || FileSizeOf(fd_) < textLength)
            return false;
        const std::string table = TextCacheFormat::Encode(key_, segments, status, textLength);
        if (int64_t(table.size() - TextCacheFormat::kTrailerSize) > TextCacheFormat::kTableLimit)
            return false;
        // What the caller wrote beyond the segments goes; the table follows the text.
        if (!SetFileSize(fd_, textLength) || !WriteAllAt(fd_, table, textLength))
            return false;
        // Replaces the entry of the file's earlier text, or one another instance
        // put there meanwhile: both are ours, and the last one whole wins.
        committed_ = RenameInFolder(folderFd_, temporary_, TextCacheFormat::EntryName(key_)) == 0;
        return committed_;
    }

private:
    int folderFd_;
    int fd_;
    std::string temporary_;
    TextCacheKey key_;
    bool committed_ = false;
};

// The entries of the folder, with their facts; nothing else in it.
std::vector<FolderFile> ListEntries(int folderFd)
{
    std::vector<FolderFile> entries = ListFolderFiles(folderFd);
    std::erase_if(entries, [](const FolderFile& f) { return !f.regular || !TextCacheFormat::IsEntryName(f.name); });
    return entries;
}

int64_t DiskBytes(const std::vector<FolderFile>& entries)
{
    int64_t bytes = 0;
    for (const FolderFile& entry : entries)
        bytes += entry.diskBytes;
    return bytes;
}

} // namespace

TextCache::TextCache(std::string folder, int64_t limitBytes) : folder_(std::move(folder)), limit_(limitBytes) {}

TextCache::~TextCache()
{
    if (folderFd_ >= 0)
        CloseFolder(folderFd_);
}

std::string TextCache::DefaultFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // Without either there is no folder of the user's to keep it in.
    if (!(cacheHome && cacheHome[0] == '/') && !(home && *home))
        return {};
    return XdgBaseFolder("XDG_CACHE_HOME", ".cache") + "/vorlix/text";
}

bool TextCache::Open()
{
    if (folderFd_ >= 0)
        return true;
    if (folder_.empty() || MakePrivateFolder(folder_) != 0)
        return false;
    folderFd_ = OpenPrivateFolder(folder_);
    return folderFd_ >= 0;
}

bool TextCache::Find(const TextCacheKey& key, StoredText& out)
{
    if (folderFd_ < 0)
        return false;
    int64_t size = 0;
    const int fd = OpenFileAt(folderFd_, TextCacheFormat::EntryName(key), size);
    if (fd < 0)
        return false;
    // Anything that is not a whole entry of this key is no entry: it is left to
    // the next Commit of the file, or to Trim.
    std::string bytes;
    TextCacheFormat::Trailer trailer;
    StoredText found;
    found.fd = fd;
    if (size < int64_t(TextCacheFormat::kTrailerSize)
        || !ReadFully(fd, bytes, size - int64_t(TextCacheFormat::kTrailerSize), TextCacheFormat::kTrailerSize)
        || !TextCacheFormat::ReadTrailer(bytes, size, trailer)
        || !ReadFully(fd, bytes, trailer.tableOffset, trailer.tableLength)
        || !TextCacheFormat::ReadTable(bytes, trailer, key, found.segments, found.status))
        return false;
    MarkFileUsedNow(fd);
    out = std::move(found);
    return true;
}

std::unique_ptr<TextCache::Writer> TextCache::Begin(const TextCacheKey& key)
{
    if (folderFd_ < 0)
        return nullptr;
    const int folderFd = OpenFolderAt(folderFd_, ".");
    if (folderFd < 0)
        return nullptr;
    std::string temporary;
    const int fd = CreateOwnTemporaryAt(folderFd, 0600, temporary);
    if (fd < 0) {
        CloseFolder(folderFd);
        return nullptr;
    }
    return std::make_unique<EntryWriter>(folderFd, fd, std::move(temporary), key);
}

void TextCache::Trim()
{
    if (folderFd_ < 0)
        return;
    RemoveStaleTemporariesAt(folderFd_);
    std::vector<FolderFile> entries = ListEntries(folderFd_);
    int64_t bytes = DiskBytes(entries);
    if (bytes <= limit_)
        return;
    std::sort(entries.begin(), entries.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.modifiedNs < b.modifiedNs; });
    for (const FolderFile& entry : entries) {
        if (bytes <= limit_)
            break;
        // One another instance replaced meanwhile stays: it is new.
        RemoveFolderFile(folderFd_, entry);
        bytes -= entry.diskBytes;
    }
}

bool TextCache::Clear()
{
    if (folderFd_ < 0)
        return false;
    bool cleared = true;
    for (const FolderFile& file : ListFolderFiles(folderFd_)) {
        if (TextCacheFormat::IsEntryName(file.name) && !file.folder) {
            const int error = RemoveNameAt(folderFd_, file.name);
            cleared = cleared && (error == 0 || error == ENOENT);
        } else if (IsOwnTemporaryName(file.name)) {
            // One a writer still holds becomes an entry of a search running now.
            RemoveUnusedTemporaryAt(folderFd_, file.name.c_str());
        }
    }
    return cleared;
}

int64_t TextCache::Bytes() const
{
    return folderFd_ < 0 ? 0 : DiskBytes(ListEntries(folderFd_));
}

} // namespace vorlix
