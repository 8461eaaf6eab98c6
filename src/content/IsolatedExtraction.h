#pragma once
#include <cstdint>
#include <memory>

#include "content/DocumentExtractor.h"
#include "platform/HelperProcess.h"

namespace vorlix {

// Takes the text of documents out in a child process, the helper
// vorlix-extract, so that a reader that hangs, runs out of memory, calls
// exit() or crashes ends only that child: the document gets a status, the
// search goes on. One per thread; the child serves one document after another
// and is started again after one it did not finish.
//
// Beyond what ExtractDocument does in the helper, it ends the child on the
// caller's cancel (polled at least every 50 ms), on the time limit counted as
// the child's own work (not the time the caller's sink takes), and on a sink
// that refuses the text. A child that died after an allocation failed gives
// NoMemory, one that died otherwise Broken. Where no child can be started:
// TooManyOpenFiles without descriptors for it; without the helper installed,
// NoReader for every kind: the readers are linked into the helper alone, so
// that the programs start without their libraries.
class IsolatedExtraction {
public:
    IsolatedExtraction() = default;
    ~IsolatedExtraction();
    IsolatedExtraction(const IsolatedExtraction&) = delete;
    IsolatedExtraction& operator=(const IsolatedExtraction&) = delete;

    // As ExtractDocument; fd stays the caller's.
    ExtractResult Extract(int fd, int64_t size, DocumentKind kind, TextSink& sink, const ExtractContext& context);

    // The child's process id, -1 while none runs (for tests).
    pid_t ChildPid() const { return child_.pid; }

private:
    ExtractStatus start();
    bool send(int fd, int64_t size, DocumentKind kind, const ExtractContext& context);
    ExtractResult relay(TextSink& sink, const ExtractContext& context);
    ExtractStatus endChild(bool allocationFailed);

    HelperChild child_;
    std::unique_ptr<char[]> record_;
};

} // namespace vorlix
