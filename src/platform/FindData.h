#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/FileAttributes.h"
#include "platform/FileTime.h"

namespace vorlix {

// One folder entry as the walker and its events see it. The name and the cheap
// attribute bits (hidden, directory) come from the listing; size, time and the
// other bits need a stat, which is done on first use and kept.
struct FindData {
    static constexpr size_t MaxName = 255;

    char cFileName[MaxName + 1] = {};
    uint16_t nameLength = 0;

    // Listing facts, always valid.
    bool isDirectory = false; // a folder, or a link to one
    bool isHidden = false;
    bool nameTooLong = false; // the listing gave a longer name than cFileName holds
    uint8_t dirType = 0; // d_type of the listing (DT_*)

    // Folder descriptor the name is relative to; valid only while the listing is open.
    int dirFd = -1;

    std::string_view Name() const { return {cFileName, nameLength}; }
    void SetName(std::string_view name);

    // Lazily stat'ed facts.
    uint32_t Attributes() const { ensureStat(); return attributes_; }
    FileTime LastWriteTime() const { ensureStat(); return lastWrite_; }
    uint64_t Size() const { ensureStat(); return size_; }
    // Whole seconds since 1970 (rounded down) of the last change of the content,
    // of the content or the inode, and of the last read.
    int64_t ModifiedSeconds() const { ensureStat(); return modified_; }
    int64_t ChangedSeconds() const { ensureStat(); return changed_; }
    int64_t AccessedSeconds() const { ensureStat(); return accessed_; }
    // The birth, where the file system keeps one.
    std::optional<int64_t> BornSeconds() const
    {
        ensureStat();
        return hasBirth_ ? std::optional(born_) : std::nullopt;
    }
    // True for a regular file (or a link to one): the only kind whose content is read.
    bool IsRegular() const { ensureStat(); return regular_; }
    // Device and inode of a folder (or the link target), for loop checks.
    uint64_t Device() const { ensureStat(); return dev_; }
    uint64_t Inode() const { ensureStat(); return ino_; }
    // errno of a stat that failed (the entry vanished, or the folder may be
    // listed but not searched); 0 when the facts above are the entry's own.
    int StatError() const { ensureStat(); return statError_; }

    // The stat facts are there (read, or set): asking for them costs nothing.
    bool StatDone() const { return statDone_; }
    // Fills the stat facts now (also before a copy outlives the listing).
    void ensureStat() const
    {
        if (!statDone_)
            doStat();
    }
    // Sets the facts directly (tests, and entries without a listing).
    void SetStat(uint32_t attributes, FileTime lastWrite, uint64_t size, bool regular);
    // Sets the facts from a statx of the entry (links followed), as a stat of its
    // own would have found them; saves that stat where the file was opened anyway.
    void SetStatFrom(const struct statx& st);

    // What a statx for these facts asks for.
    static constexpr unsigned kStatMask =
        STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_CTIME | STATX_ATIME | STATX_BTIME;

private:
    void doStat() const;
    void takeFacts(const struct statx& st) const;

    mutable bool statDone_ = false;
    mutable bool regular_ = false;
    mutable bool hasBirth_ = false;
    mutable int statError_ = 0;
    mutable uint32_t attributes_ = 0;
    mutable FileTime lastWrite_ = 0;
    mutable uint64_t size_ = 0;
    mutable uint64_t dev_ = 0;
    mutable uint64_t ino_ = 0;
    mutable int64_t modified_ = 0;
    mutable int64_t changed_ = 0;
    mutable int64_t accessed_ = 0;
    mutable int64_t born_ = 0;
};

} // namespace vorlix
