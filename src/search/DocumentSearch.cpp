#include "search/DocumentSearch.h"

#include <sys/sysmacros.h>

#include <memory>
#include <string>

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

// The text of one document, written segment by segment into a file (an entry
// of the cache in the making, or an unnamed scratch file), so that each segment
// can be searched like a file, in whatever encoding its bytes are.
class SpoolSink : public TextSink {
public:
    SpoolSink(int fd, const std::function<bool()>& keepGoing)
        : fd_(fd), keepGoing_(keepGoing)
    {
    }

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
}

ContentOutcome DocumentSearch::Test(TFileSearch& searcher, ContentFile& file)
{
    ContentOutcome out;
    const int documentFd = file.fd;
    file.fd = -1;
    searcher.ReleaseFile();
    const std::function<bool()>& keepGoing = searcher.OnPoll;

    TextCache* cache = options_.cache && Keyed(file.facts) ? options_.cache : nullptr;
    const TextCacheKey key = cache ? KeyOf(file.facts) : TextCacheKey{};
    StoredText text;
    if (!cache || !cache->Find(key, text)) {
        std::unique_ptr<TextCache::Writer> entry = cache ? cache->Begin(key) : nullptr;
        const int folder = cache ? cache->FolderFd() : scratchFolder();
        const int spool = entry ? DuplicateDescriptor(entry->Fd()) : OpenScratchFile(folder);
        if (spool < 0) {
            CloseFile(documentFd);
            out.verdict = ContentOutcome::Skipped;
            out.reason = SkipReason::NoRoomForText;
            return out;
        }
        SpoolSink sink(spool, keepGoing);
        ExtractContext context;
        context.limits = options_.limits;
        context.keepGoing = keepGoing;
        context.scratchFolderFd = folder;
        ExtractResult result = ExtractDocument(documentFd, file.size, file.document, sink, context);
        CloseFile(documentFd);
        if (!sink.Finish() && result.status == ExtractStatus::Ok)
            result.status = ExtractStatus::NoRoom;
        if (entry && Keepable(result.status) && sink.Bytes() <= TextCache::kEntryLimit)
            entry->Commit(sink.Segments(), result.status);
        text.fd = spool;
        text.segments = sink.Segments();
        text.status = result.status;
    } else {
        CloseFile(documentFd);
    }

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
            return out;
        }
        if (searcher.ReadIncomplete()) { // the kept text could not be read back
            searcher.ReleaseFile();
            out.verdict = ContentOutcome::Skipped;
            out.reason = SkipReason::ReadIncomplete;
            return out;
        }
        if (keepGoing && !keepGoing())
            break;
    }
    searcher.ReleaseFile();
    if (text.status != ExtractStatus::Ok && text.status != ExtractStatus::Cancelled) {
        out.verdict = ContentOutcome::Skipped;
        out.reason = ReasonOf(text.status);
    }
    return out;
}

} // namespace vorlix
