#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "content/DocumentExtractor.h"
#include "content/DocumentKind.h"

struct archive;
struct archive_entry;

namespace vorlix {

class ExtractBudget;

constexpr size_t kArchiveBlock = 64 << 10; // unpacked and read at a time
constexpr size_t kHeaderBlock = 4 << 10;

// Where an archive's bytes come from: a file read with pread (seekable), or the
// data of a member of an outer archive (a stream).
class ArchiveInput {
public:
    virtual ~ArchiveInput() = default;
    // The next bytes: their count, 0 at the end, -1 on a fault or a stop.
    virtual ssize_t Next(const void** buffer) = 0;
    virtual bool Seekable() const { return false; }
    virtual int64_t Seek(int64_t /*offset*/, int /*whence*/) { return -1; }
    virtual int64_t Skip(int64_t /*bytes*/) { return 0; }
};

// A file open at fd, read with pread from an offset of its own. The reads of
// the file the walk met count for the ratio.
class FileInput : public ArchiveInput {
public:
    FileInput(int fd, int64_t size, ExtractBudget& budget, bool countReads);
    ssize_t Next(const void** buffer) override;
    bool Seekable() const override { return true; }
    int64_t Seek(int64_t offset, int whence) override;
    int64_t Skip(int64_t bytes) override;

private:
    int fd_;
    int64_t size_, offset_ = 0;
    ExtractBudget& budget_;
    bool countReads_;
    bool afterSeek_ = false;
    std::unique_ptr<char[]> block_;
};

// One archive being read, and the entry it is at.
class ArchiveReader {
public:
    // Only the formats of the kind are read: a plain file is never taken as an
    // archive of another format (some read files named inside them), and no
    // filter runs an outside program.
    ArchiveReader(ArchiveInput& input, DocumentKind kind);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool Opened() const { return opened_; }
    enum class Step { Entry, End, Fault };
    Step NextEntry();
    // The entry's name as bytes (not necessarily UTF-8); empty for the one
    // member of a single compressed file.
    std::string_view Name() const;
    bool IsRegularFile() const;
    // The entry's size unpacked as its header says; -1 where it says none.
    int64_t Size() const;
    bool IsEncrypted() const;
    // Whether a fault of the archive is a password it needs.
    bool NeedsPassword() const;
    // Whether a fault of the archive is a method libarchive does not read (a
    // 7z coder it lacks, a zstd window over its limit), not damage.
    bool Unsupported() const;
    // What the last fault means: Encrypted, Unsupported or Broken.
    ExtractStatus FaultStatus() const;
    // The entry's next bytes unpacked: their count, 0 at its end, -1 on a fault.
    ssize_t Read(void* buffer, size_t length);
    // The last Read or NextEntry fault left the archive unreadable.
    bool Fatal() const { return fatal_; }

private:
    struct archive* archive_;
    struct archive_entry* entry_ = nullptr;
    bool opened_ = false, fatal_ = false;
};

// The data of the current entry of an outer archive as the input of an inner
// one: first the bytes already read of it, then the rest as it is unpacked.
class MemberInput : public ArchiveInput {
public:
    MemberInput(ArchiveReader& outer, std::string head, ExtractBudget& budget);
    ssize_t Next(const void** buffer) override;
    bool OuterFailed() const { return outerFailed_; }

private:
    ArchiveReader& outer_;
    std::string head_;
    bool headGiven_ = false, outerFailed_ = false;
    ExtractBudget& budget_;
    std::unique_ptr<char[]> block_;
};



} // namespace vorlix
