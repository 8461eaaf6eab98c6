#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vorlix {

enum class CopyStatus {
    Copied,
    SameFile,         // the destination is the source itself: nothing was done
    SourceNotOpened,  // the source could not be opened (or is no regular file)
    DestinationRefused, // an existing destination that is read-only, hidden or no regular file
    DestinationExists,  // only with CopyMode::KeepExisting
    WriteFailed,      // creating, writing or placing the copy failed
};

enum class CopyMode {
    ReplaceExisting, // an existing regular file of that name is replaced once the copy is complete
    KeepExisting,    // an existing file of that name stays: DestinationExists
};

struct CopyResult {
    CopyStatus Status = CopyStatus::WriteFailed;
    int Error = 0;       // errno of the failure
    uint64_t Bytes = 0;  // bytes copied
    bool ok() const { return Status == CopyStatus::Copied; }
};

// Called now and then during one copy with the bytes copied so far.
using CopyBytesFn = std::function<void(uint64_t bytesSoFar)>;

// Copies the content of source to dest through a temporary file in dest's folder,
// which takes dest's name only when it is complete: a failed copy leaves neither a
// partial file nor a temporary one, and an old dest stays as it was. The copy is
// written as WriteThroughOwnTemporary writes: one that replaces a file is on disk
// before it takes the name, and keeps the old file's permissions (also while it is written);
// a new file gets the permissions a new file gets. Time stamps are not copied. Temporaries that killed copies left in dest's folder are removed
// once that folder has been quiet for a while. A cancel is looked at after each
// MiB: the copy then ends as WriteFailed with ECANCELED, and nothing is left.
CopyResult CopyFileAtomically(const std::string& source, const std::string& dest, CopyMode mode,
                              const CopyBytesFn& onBytes = {}, const std::atomic<bool>* cancel = nullptr);

} // namespace vorlix
