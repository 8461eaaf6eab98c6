#include "content/TextCache.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "content/TextCacheFormat.h"
#include "platform/FileKind.h"
#include "platform/FileWriting.h"
#include "platform/FolderDescriptors.h"
#include "platform/FolderFiles.h"
#include "platform/XdgBaseFolder.h"

// Nothing here is synced to the disk: it is a cache. An entry a crash tore (its
// name in place, its last bytes never written) fails the trailer or sum checks
// and is extracted again.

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

// Below malloc's threshold for a mapping of its own: a sum costs no page faults.
constexpr size_t kSumBlock = 64 * 1024;

// The sum of bytes [0, length) of fd; false when they cannot all be read.
bool SumOf(int fd, int64_t length, uint64_t& sum)
{
    const std::unique_ptr<char[]> block(new char[kSumBlock]);
    TextCacheFormat::Sum summing;
    for (int64_t at = 0; at < length;) {
        const ssize_t n = ReadAt(fd, block.get(), size_t(std::min<int64_t>(kSumBlock, length - at)), at);
        if (n <= 0)
            return false;
        summing.Add(block.get(), size_t(n));
        at += n;
    }
    sum = summing.Value();
    return true;
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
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
    // documentSum: the sum of a document that had not settled, taken before its
    // text was; it is summed again at Commit.
    EntryWriter(int folderFd, int fd, std::string temporary, const TextCacheKey& key, int documentFd,
                std::optional<uint64_t> documentSum)
        : folderFd_(folderFd), fd_(fd), temporary_(std::move(temporary)), key_(key), documentFd_(documentFd)
        , documentSum_(documentSum)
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
        TextCacheFormat::Facts facts;
        facts.status = status;
        if (!SumOf(fd_, textLength, facts.textSum))
            return false;
        if (documentSum_) {
            // A document that changed while its text was taken out has no one text.
            uint64_t after = 0;
            if (!SumOf(documentFd_, key_.size, after) || after != *documentSum_)
                return false;
            facts.documentSummed = true;
            facts.documentSum = after;
        }
        const std::string table = TextCacheFormat::Encode(key_, segments, facts, textLength);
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
    int documentFd_;
    std::optional<uint64_t> documentSum_;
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

bool TextCache::Find(const TextCacheKey& key, StoredText& out, int documentFd)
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
    TextCacheFormat::Facts facts;
    StoredText found;
    found.fd = fd;
    uint64_t textSum = 0, documentSum = 0;
    if (size < int64_t(TextCacheFormat::kTrailerSize)
        || !ReadFully(fd, bytes, size - int64_t(TextCacheFormat::kTrailerSize), TextCacheFormat::kTrailerSize)
        || !TextCacheFormat::ReadTrailer(bytes, size, trailer)
        || !ReadFully(fd, bytes, trailer.tableOffset, trailer.tableLength)
        || !TextCacheFormat::ReadTable(bytes, trailer, key, found.segments, facts)
        || !SumOf(fd, trailer.tableOffset, textSum) || textSum != facts.textSum)
        return false;
    if (facts.documentSummed
        && (documentFd < 0 || !SumOf(documentFd, key.size, documentSum) || documentSum != facts.documentSum))
        return false;
    found.status = facts.status;
    MarkFileUsedNow(fd);
    out = std::move(found);
    return true;
}

std::unique_ptr<TextCache::Writer> TextCache::Begin(const TextCacheKey& key, int documentFd)
{
    if (folderFd_ < 0)
        return nullptr;
    std::optional<uint64_t> documentSum;
    if (NowNs() - key.changedNs < kSettleNs) {
        uint64_t sum = 0;
        if (documentFd < 0 || !SumOf(documentFd, key.size, sum))
            return nullptr;
        documentSum = sum;
    }
    const int folderFd = OpenFolderAt(folderFd_, ".");
    if (folderFd < 0)
        return nullptr;
    std::string temporary;
    const int fd = CreateOwnTemporaryAt(folderFd, 0600, temporary);
    if (fd < 0) {
        CloseFolder(folderFd);
        return nullptr;
    }
    return std::make_unique<EntryWriter>(folderFd, fd, std::move(temporary), key, documentFd, documentSum);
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
