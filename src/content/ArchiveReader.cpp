/*
 * Reads archives with libarchive through ArchiveInput callbacks. FileInput serves a file with
 * pread at an offset of its own and can seek and skip. MemberInput serves the unpacked bytes of an
 * outer archive's current entry, so an archive inside one is read as a stream. ArchiveReader
 * enables only the formats of the kind given, steps through entries and reads their data. It sorts
 * faults into encrypted, unsupported or broken from libarchive's state and message. Every block
 * passes an ExtractBudget that can stop it.
 */
#include "content/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "content/ExtractBudget.h"
#include "platform/FileKind.h"

namespace vorlix {

namespace {

// The callbacks turn libarchive's client data back into the ArchiveInput the reader was built
// with.
la_ssize_t ReadCallback(struct archive*, void* data, const void** buffer)
{
    return static_cast<ArchiveInput*>(data)->Next(buffer);
}

la_int64_t SeekCallback(struct archive*, void* data, la_int64_t offset, int whence)
{
    return static_cast<ArchiveInput*>(data)->Seek(offset, whence);
}

la_int64_t SkipCallback(struct archive*, void* data, la_int64_t request)
{
    return static_cast<ArchiveInput*>(data)->Skip(request);
}

// Any other kind enables no format or filter.
void SupportFormats(struct archive* a, DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Zip:
        archive_read_support_format_zip(a);
        break;
    case DocumentKind::SevenZip:
        archive_read_support_format_7zip(a);
        break;
    case DocumentKind::Tar:
        archive_read_support_format_tar(a);
        break;
    case DocumentKind::Compressed:
        archive_read_support_filter_gzip(a);
        archive_read_support_filter_bzip2(a);
        archive_read_support_filter_xz(a);
        archive_read_support_filter_zstd(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_raw(a); // a single compressed file
        break;
    default:
        break;
    }
}

} // namespace

FileInput::FileInput(int fd, int64_t size, ExtractBudget& budget, bool countReads)
    : fd_(fd)
    , size_(size)
    , budget_(budget)
    , countReads_(countReads)
    , block_(new char[kArchiveBlock])
{
}

ssize_t FileInput::Next(const void** buffer)
{
    *buffer = block_.get();
    // Each block first asks the budget. A refusal returns -1, which libarchive takes as a read
    // error.
    if (!budget_.Poll())
        return -1;
    // After a seek a reader often wants just a header (a zip's central
    // directory sends it to each member's): a small read first.
    const size_t block = afterSeek_ ? kHeaderBlock : kArchiveBlock;
    afterSeek_ = false;
    // The request is clamped to the bytes left, and 0 at the end of the file signals its end to
    // libarchive.
    const size_t want = size_t(std::min<int64_t>(int64_t(block), size_ - offset_));
    if (want == 0)
        return 0;
    // pread at the reader's own offset leaves the descriptor's file position untouched.
    const ssize_t n = ReadAt(fd_, block_.get(), want, offset_);
    if (n < 0)
        return -1;
    // Only the reads of the file the walk met are counted, and with the offset they start at.
    if (countReads_)
        budget_.Read(offset_, n);
    offset_ += n;
    return n;
}

int64_t FileInput::Seek(int64_t offset, int whence)
{
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? offset_ : size_;
    // A target before the start is refused, and one past the end is clamped to the size.
    if (base + offset < 0)
        return -1;
    offset_ = std::min(base + offset, size_);
    afterSeek_ = true;
    return offset_;
}

int64_t FileInput::Skip(int64_t bytes)
{
    // A skip is clamped to between 0 and the bytes left. It returns the amount taken, so
    // libarchive sees a short skip.
    const int64_t step = std::clamp<int64_t>(bytes, 0, size_ - offset_);
    offset_ += step;
    return step;
}

ArchiveReader::ArchiveReader(ArchiveInput& input, DocumentKind kind)
    : archive_(archive_read_new())
{
    if (!archive_)
        return;
    SupportFormats(archive_, kind);
    // libarchive keeps only this pointer, so input must outlive the reader.
    archive_read_set_callback_data(archive_, &input);
    archive_read_set_read_callback(archive_, ReadCallback);
    // Seek and skip are offered only for seekable input, and a member stream is read forward only.
    if (input.Seekable()) {
        archive_read_set_seek_callback(archive_, SeekCallback);
        archive_read_set_skip_callback(archive_, SkipCallback);
    }
    // A failed open is also fatal, so each NextEntry then returns Fault.
    opened_ = archive_read_open1(archive_) == ARCHIVE_OK;
    fatal_ = !opened_;
}

ArchiveReader::~ArchiveReader()
{
    if (archive_)
        archive_read_free(archive_);
}

ArchiveReader::Step ArchiveReader::NextEntry()
{
    if (!opened_ || fatal_)
        return Step::Fault;
    const int rc = archive_read_next_header(archive_, &entry_);
    if (rc == ARCHIVE_EOF)
        return Step::End;
    // Codes from ARCHIVE_WARN up, warnings included, yield an entry. ARCHIVE_FAILED and
    // ARCHIVE_FATAL end the archive.
    if (rc >= ARCHIVE_WARN)
        return Step::Entry;
    // A header that cannot be read leaves no sure place for the next one.
    fatal_ = true;
    return Step::Fault;
}

std::string_view ArchiveReader::Name() const
{
    // The raw format's one member has no name of its own.
    if (archive_format(archive_) == ARCHIVE_FORMAT_RAW)
        return {};
    const char* name = archive_entry_pathname(entry_);
    // Falls back to the UTF-8 form where the plain name is null.
    if (!name)
        name = archive_entry_pathname_utf8(entry_);
    return name ? std::string_view(name) : std::string_view();
}

bool ArchiveReader::IsRegularFile() const
{
    return archive_entry_filetype(entry_) == AE_IFREG; // a tar's hard link has no type of its own
}

int64_t ArchiveReader::Size() const
{
    // archive_entry_size_is_set tells a size of 0 apart from no size.
    return archive_entry_size_is_set(entry_) ? int64_t(archive_entry_size(entry_)) : -1;
}

bool ArchiveReader::IsEncrypted() const
{
    return archive_entry_is_encrypted(entry_);
}

bool ArchiveReader::NeedsPassword() const
{
    if (!archive_)
        return false;
    // Asked before a format was found, libarchive reads through a null one.
    if (opened_ && archive_read_has_encrypted_entries(archive_) > 0)
        return true;
    const char* error = archive_error_string(archive_);
    // Matching without the first letter takes both "Encrypted" and "encrypted", and "Passphrase"
    // and "passphrase".
    return error && (std::strstr(error, "ncrypt") || std::strstr(error, "assphrase"));
}

bool ArchiveReader::Unsupported() const
{
    if (!archive_)
        return false;
    // libarchive tells these apart from damage only by its message.
    const char* error = archive_error_string(archive_);
    if (!error)
        return false;
    // Any of these phrases in the message counts as a method not read, not as damage.
    for (const char* says : {"Unknown codec", "Unsupported", "unsupported", "not supported", "requires too much memory"})
        if (std::strstr(error, says))
            return true;
    return false;
}

ExtractStatus ArchiveReader::FaultStatus() const
{
    // The password test comes first, so an archive that is both encrypted and unsupported counts
    // as Encrypted.
    if (NeedsPassword())
        return ExtractStatus::Encrypted;
    return Unsupported() ? ExtractStatus::Unsupported : ExtractStatus::Broken;
}

ssize_t ArchiveReader::Read(void* buffer, size_t length)
{
    const la_ssize_t n = archive_read_data(archive_, buffer, length);
    if (n >= 0)
        return n;
    // Only ARCHIVE_FATAL ends the archive; other negative codes fail this read alone.
    if (n == ARCHIVE_FATAL)
        fatal_ = true;
    return -1;
}

MemberInput::MemberInput(ArchiveReader& outer, std::string head, ExtractBudget& budget)
    : outer_(outer)
    , head_(std::move(head))
    , budget_(budget)
    , block_(new char[kArchiveBlock])
{
}

ssize_t MemberInput::Next(const void** buffer)
{
    // The head is given once, first. An empty head goes straight to the outer archive's data.
    if (!headGiven_) {
        headGiven_ = true;
        if (!head_.empty()) {
            *buffer = head_.data();
            return ssize_t(head_.size());
        }
    }
    *buffer = block_.get();
    const ssize_t n = outer_.Read(block_.get(), kArchiveBlock);
    // Recorded so the caller can tell a fault of the outer archive from one of the inner.
    if (n < 0) {
        outerFailed_ = true;
        return -1;
    }
    // Unpacked bytes are charged to the budget. A refusal ends the inner read without marking the
    // outer one failed.
    if (n > 0 && !budget_.Charge(n))
        return -1;
    return n;
}

} // namespace vorlix
