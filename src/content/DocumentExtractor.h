#pragma once
#include <cstdint>
#include <functional>

#include "content/DocumentKind.h"
#include "content/TextSink.h"

namespace vorlix {

// Why the text of a document is not whole. The text before the fault, and of
// the other members of an archive, is still written.
enum class ExtractStatus : uint8_t {
    Ok,
    Encrypted, // a member or the document needs a password
    Broken,    // not readable as its kind (truncated, corrupt)
    TooLarge,  // more than maxUnpacked, or a ratio that only a bomb has
    TimedOut,  // took longer than timeLimitMs
    Cancelled, // keepGoing said stop
    NoRoom,    // the sink could not keep the text (disk full)
    NoReader,  // the PDF module or the helper with the readers could not be loaded
    NoMemory,    // the reader ran out of memory on this document
    TooDeep,     // an archive nested deeper than maxDepth, not searched inside
    Unsupported, // a compression method or format variant no reader here has
    TooManyOpenFiles, // no descriptor left to read it with (IsolatedExtraction)
};

struct ExtractLimits {
    int64_t maxUnpacked = int64_t(1) << 30; // bytes unpacked from one file, all members and depths together
    int64_t ratioFrom = int64_t(16) << 20;  // beyond this many bytes unpacked, ...
    int ratio = 100;                        // ... more than ratio × the bytes read of the file is a bomb
    int maxDepth = 3;                       // archives inside archives below the file
    int timeLimitMs = 30000;                // per file the walk met
};

struct ExtractContext {
    ExtractLimits limits;
    // Polled at least every 64 KiB unpacked and once per page: false cancels.
    std::function<bool()> keepGoing;
    // An open folder where unnamed temporary files are made (O_TMPFILE) for a
    // member that must be read with seeks (a PDF, a 7z or zip inside an
    // archive); -1: such members are held in memory up to 16 MiB, larger
    // ones are reported TooLarge.
    int scratchFolderFd = -1;
};

struct ExtractResult {
    ExtractStatus status = ExtractStatus::Ok; // the first fault met
    int64_t unpacked = 0;                     // bytes written to the sink
};

// Writes the text of the document of the given kind, open at fd (a regular
// file of size bytes, read with pread: the offset of fd is not used), into
// sink. Never writes a file by a member's name.
ExtractResult ExtractDocument(int fd, int64_t size, DocumentKind kind, TextSink& sink, const ExtractContext& context);

} // namespace vorlix
