#include "search/DocumentSearch.h"

#include <sys/sysmacros.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "content/TextCache.h"
#include "platform/FileKind.h"
#include "platform/FileWriting.h"
#include "platform/FolderFiles.h"
#include "platform/ScratchFile.h"
#include "search/TFileSearch.h"

namespace vorlix {

namespace {

// Text is written in blocks of this size: one write for most documents.
constexpr size_t kSpoolBlock = 256 * 1024;
// A text held in memory, where no disk takes it, is no larger than an entry of
// the cache may be; what goes beyond is reported as not kept.
constexpr int64_t kMemoryTextLimit = TextCache::kEntryLimit;

// The text of one document, written segment by segment into a file (an entry
// of the cache in the making, or an unnamed scratch file), so that each segment
// can be searched like a file, in whatever encoding its bytes are.
class SpoolSink : public TextSink {
public:
    // Takes fd; limit: bytes it may hold.
    SpoolSink(int fd, const std::function<bool()>& keepGoing, int64_t limit = INT64_MAX)
        : fd_(fd), keepGoing_(keepGoing), limit_(limit)
    {
    }
    ~SpoolSink() override { CloseFile(fd_); }
    SpoolSink(const SpoolSink&) = delete;
    SpoolSink& operator=(const SpoolSink&) = delete;

    void BeginSegment(std::string_view label) override
    {
        closeSegment();
        TextSegment segment;
        segment.label.assign(label);
        segment.offset = written_ + int64_t(block_.size());
        segments_.push_back(std::move(segment));
    }

    bool Write(const void* data, size_t length) override
    {
        if (failed_)
            return false;
        if (segments_.empty())
            BeginSegment({});
        if (int64_t(length) > limit_ - Bytes()) {
            failed_ = true;
            return false;
        }
        block_.append(static_cast<const char*>(data), length);
        if (block_.size() >= kSpoolBlock)
            return flush() && KeepGoing();
        return true;
    }

    bool KeepGoing() override { return !keepGoing_ || keepGoing_(); }

    // Writes what is left; false when the text could not be kept whole.
    bool Finish()
    {
        closeSegment();
        return flush();
    }
    bool Failed() const { return failed_; }
    int64_t Bytes() const { return written_ + int64_t(block_.size()); }
    const std::vector<TextSegment>& Segments() const { return segments_; }
    int TakeFd() { return std::exchange(fd_, -1); }

private:
    void closeSegment()
    {
        if (!segments_.empty())
            segments_.back().length = Bytes() - segments_.back().offset;
    }
    bool flush()
    {
        if (block_.empty() || failed_)
            return !failed_;
        if (!WriteAll(fd_, block_))
            failed_ = true;
        written_ += int64_t(block_.size());
        block_.clear();
        return !failed_;
    }

    int fd_;
    const std::function<bool()>& keepGoing_;
    int64_t limit_;
    std::string block_;
    int64_t written_ = 0;
    bool failed_ = false;
    std::vector<TextSegment> segments_;
};

TextCacheKey KeyOf(const struct statx& facts)
{
    TextCacheKey key;
    key.device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
    key.inode = facts.stx_ino;
    key.size = int64_t(facts.stx_size);
    key.modifiedNs = facts.stx_mtime.tv_sec * 1'000'000'000LL + facts.stx_mtime.tv_nsec;
    key.changedNs = facts.stx_ctime.tv_sec * 1'000'000'000LL + facts.stx_ctime.tv_nsec;
    return key;
}

bool Keyed(const struct statx& facts)
{
    constexpr unsigned need = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    return (facts.stx_mask & need) == need;
}

SkipReason ReasonOf(ExtractStatus status)
{
    switch (status) {
    case ExtractStatus::Encrypted: return SkipReason::Encrypted;
    case ExtractStatus::TooLarge: return SkipReason::TooLargeUnpacked;
    case ExtractStatus::TimedOut: return SkipReason::TookTooLong;
    case ExtractStatus::NoRoom: return SkipReason::NoRoomForText;
    case ExtractStatus::NoReader: return SkipReason::NoPdfReader;
    case ExtractStatus::NoMemory: return SkipReason::NoMemory;
    case ExtractStatus::TooDeep: return SkipReason::NestedTooDeep;
    case ExtractStatus::Unsupported: return SkipReason::UnsupportedMethod;
    case ExtractStatus::TooManyOpenFiles: return SkipReason::TooManyOpenFiles;
    case ExtractStatus::Ok:
    case ExtractStatus::Broken:
    case ExtractStatus::Cancelled:
        break;
    }
    return SkipReason::Damaged;
}

// A text the next search may take instead of unpacking again: not one cut short
// by this run's cancel, its clock or its disk.
bool Keepable(ExtractStatus status)
{
    return status == ExtractStatus::Ok || status == ExtractStatus::Encrypted || status == ExtractStatus::Broken
        || status == ExtractStatus::TooLarge || status == ExtractStatus::TooDeep || status == ExtractStatus::Unsupported;
}

// A file whose kind was told by a mark that may stand anywhere in its first
// KiB (%PDF-), and whose reader found nothing of that kind before any text, is
// a plain file that mentions the mark: it is searched as its bytes and reported
// for nothing. One with the mark at its start is a broken document.
bool HasText(const StoredText& text)
{
    for (const TextSegment& segment : text.segments)
        if (segment.length > 0)
            return true;
    return false;
}

bool NoDocumentAfterAll(const StoredText& text, const ContentFile& file)
{
    return text.status == ExtractStatus::Broken && file.document == DocumentKind::Pdf && !file.markAtStart
        && !HasText(text);
}

} // namespace

DocumentSearch::~DocumentSearch()
{
    if (scratchFolder_ >= 0)
        CloseFile(scratchFolder_);
}

int DocumentSearch::scratchFolder()
{
    if (scratchFolder_ == -2)
        scratchFolder_ = OpenScratchFolder();
    return scratchFolder_;
}

void DocumentSearch::Classify(ContentFile& file)
{
    if (file.classified)
        return;
    file.classified = true;
    file.document = DocumentKind::None;
    if (file.fd < 0 || file.size <= 0)
        return;
    head_.resize(kDocumentSniffBytes);
    const ssize_t got = ReadAt(file.fd, head_.data(), size_t(std::min<int64_t>(file.size, int64_t(head_.size()))), 0);
    if (got > 0)
        file.document = SniffDocument(head_.data(), size_t(got));
    constexpr std::string_view kPdfMark = "%PDF-";
    file.markAtStart = file.document != DocumentKind::Pdf
        || (got >= ssize_t(kPdfMark.size()) && std::memcmp(head_.data(), kPdfMark.data(), kPdfMark.size()) == 0);
}

StoredText DocumentSearch::textOf(const ContentFile& file, int documentFd, const std::function<bool()>& keepGoing)
{
    TextCache* cache = options_.cache && Keyed(file.facts) ? options_.cache : nullptr;
    const TextCacheKey key = cache ? KeyOf(file.facts) : TextCacheKey{};
    StoredText text;
    if (cache && cache->Find(key, text, documentFd))
        return text;
    // The places the text may go, in turn: an entry of the cache, an unnamed
    // file in the temporary folder (as without a cache), memory. A place whose
    // disk refused a text (full, over a quota) is not asked again this run, and
    // the document is taken out anew into the next one.
    for (;;) {
        std::unique_ptr<TextCache::Writer> entry = cache && !cacheRefused_ ? cache->Begin(key, documentFd) : nullptr;
        const bool inMemory = !entry && scratchRefused_;
        const int folder = entry ? cache->FolderFd() : inMemory ? -1 : scratchFolder();
        const int spool = entry ? DuplicateDescriptor(entry->Fd()) : inMemory ? OpenMemoryFile() : OpenScratchFile(folder);
        if (spool < 0 && !inMemory) {
            (entry ? cacheRefused_ : scratchRefused_) = true;
            continue;
        }
        if (spool < 0) {
            text.status = ExtractStatus::NoRoom;
            return text;
        }
        SpoolSink sink(spool, keepGoing, inMemory ? kMemoryTextLimit : INT64_MAX);
        ExtractContext context;
        context.limits = options_.limits;
        context.keepGoing = keepGoing;
        context.scratchFolderFd = folder;
        ExtractResult result = isolated_.Extract(documentFd, file.size, file.document, sink, context);
        if (!sink.Finish() && result.status == ExtractStatus::Ok)
            result.status = ExtractStatus::NoRoom;
        if (result.status == ExtractStatus::NoRoom && !inMemory) {
            (entry ? cacheRefused_ : scratchRefused_) = true;
            continue;
        }
        if (entry && Keepable(result.status) && sink.Bytes() <= TextCache::kEntryLimit)
            entry->Commit(sink.Segments(), result.status);
        text.segments = sink.Segments();
        text.status = result.status;
        text.fd = sink.TakeFd();
        return text;
    }
}

ContentOutcome DocumentSearch::Test(TFileSearch& searcher, ContentFile& file, std::string_view path)
{
    const int documentFd = file.fd;
    file.fd = -1;
    searcher.ReleaseFile();
    const std::function<bool()>& keepGoing = searcher.OnPoll;
    const StoredText text = textOf(file, documentFd, keepGoing);

    ContentOutcome out;
    bool incomplete = false;
    for (const TextSegment& segment : text.segments) {
        if (segment.length <= 0)
            continue;
        searcher.BorrowSegment(text.fd, segment.offset, segment.length);
        if (searcher.FindFirst() >= 0) {
            out.verdict = ContentOutcome::Found;
            out.place = searcher.Place();
            out.place.inDocument = true;
            out.place.where = segment.label;
            searcher.ReleaseFile();
            CloseFile(documentFd);
            return out;
        }
        incomplete = incomplete || searcher.ReadIncomplete(); // the kept text could not be read back
        if (keepGoing && !keepGoing())
            break;
    }
    searcher.ReleaseFile();
    if (text.status == ExtractStatus::Cancelled || (keepGoing && !keepGoing())) {
        CloseFile(documentFd);
        return out;
    }

    // A text taken out whole stands for the file. Where it is not whole, or
    // nothing came out (a file that is no document after all, a compound file
    // whose text no reader takes), the bytes are searched as without documents,
    // so switching documents on never loses such a hit. Not for whole texts:
    // that would cost a second search of every document.
    if (text.status == ExtractStatus::Ok && HasText(text)) {
        CloseFile(documentFd);
        if (incomplete) {
            out.verdict = ContentOutcome::Skipped;
            out.reason = SkipReason::ReadIncomplete;
        }
        return out;
    }
    searcher.AdoptFile(documentFd, file.size, path);
    if (searcher.FindFirst() != -1) {
        out.verdict = ContentOutcome::Found;
        out.place = searcher.Place();
        return out;
    }
    incomplete = incomplete || searcher.ReadIncomplete();
    searcher.ReleaseFile();
    if (incomplete) {
        out.verdict = ContentOutcome::Skipped;
        out.reason = SkipReason::ReadIncomplete;
    } else if (text.status != ExtractStatus::Ok && !NoDocumentAfterAll(text, file)) {
        out.verdict = ContentOutcome::Skipped;
        out.reason = ReasonOf(text.status);
    }
    return out;
}

} // namespace vorlix
