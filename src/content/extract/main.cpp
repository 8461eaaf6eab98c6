// vorlix-extract: takes the text out of documents for Vorlix, one after another,
// in a process of its own, so that a reader that hangs, runs out of memory,
// calls exit() or crashes ends only this process. Started by the programs
// (IsolatedExtraction) with its socket as descriptor 3; it reads requests
// with the open document attached and answers with records of text.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "content/DocumentExtractor.h"
#include "content/extract/AllocationWatch.h"
#include "content/extract/ExtractProtocol.h"
#include "platform/HelperProcess.h"

using namespace vorlix;

namespace {

// The text as records on the socket: a segment's label in one, text gathered
// up to kExtractRecordMax, sent before each label and between pages, so that
// a crash loses little of what was taken out.
class RecordSink : public TextSink {
public:
    explicit RecordSink(int socket)
        : socket_(socket)
    {
        buffer_[0] = char(ExtractRecord::Text);
    }

    void BeginSegment(std::string_view label) override
    {
        if (!Flush())
            return;
        char record[kExtractRecordMax];
        record[0] = char(ExtractRecord::Segment);
        const size_t length = std::min(label.size(), sizeof record - 1);
        std::memcpy(record + 1, label.data(), length);
        sent_ = SendRecord(socket_, record, length + 1);
    }

    bool Write(const void* data, size_t length) override
    {
        const char* bytes = static_cast<const char*>(data);
        while (length > 0 && sent_) {
            const size_t part = std::min(length, sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, bytes, part);
            used_ += part;
            bytes += part;
            length -= part;
            if (used_ == sizeof buffer_)
                Flush();
        }
        return sent_;
    }

    bool KeepGoing() override { return Flush(); }

    // False once the parent is gone.
    bool Flush()
    {
        if (used_ > 1 && sent_)
            sent_ = SendRecord(socket_, buffer_, used_);
        used_ = 1;
        return sent_;
    }

private:
    int socket_;
    char buffer_[kExtractRecordMax];
    size_t used_ = 1;
    bool sent_ = true;
};

void CloseAll(const int* fds, int count)
{
    for (int i = 0; i < count; ++i)
        ::close(fds[i]);
}

// One document; false where the parent is gone.
bool Answer(int socket, const ExtractRequest& request, int documentFd, int scratchFd)
{
    if (kExtractLimitsMemory)
        LimitHelperResources(kExtractBaseAddressSpace + request.limits.maxUnpacked);
    // Should the parent be gone while a reader hangs, the helper still ends.
    EndAfterSeconds(unsigned(request.limits.timeLimitMs / 1000) * 2 + 10);
    StartAllocationWatch();
    ExtractContext context;
    context.limits = request.limits;
    context.scratchFolderFd = scratchFd;
    RecordSink sink(socket);
    ExtractDone done;
    try {
        done.status = uint8_t(
            ExtractDocument(documentFd, request.size, DocumentKind(request.kind), sink, context).status);
    } catch (const std::bad_alloc&) {
        done.status = uint8_t(ExtractStatus::NoMemory);
    }
    EndAfterSeconds(0);
    return sink.Flush() && SendRecord(socket, &done, sizeof done);
}

int Serve(int socket)
{
    for (;;) {
        ExtractRequest request;
        int fds[2];
        int count = 0;
        const ssize_t got = ReceiveRecord(socket, &request, sizeof request, fds, 2, &count);
        if (got == 0)
            return 0; // the parent is done
        if (got < 0)
            return errno == EMSGSIZE ? kExtractExitNoDescriptors : kExtractExitBadRequest;
        if (size_t(got) != sizeof request || request.magic != kExtractMagic || count != 1 + request.hasScratch) {
            CloseAll(fds, count);
            return kExtractExitBadRequest;
        }
        const bool answered = Answer(socket, request, fds[0], request.hasScratch ? fds[1] : -1);
        CloseAll(fds, count);
        // After a failed allocation a reader's state is not to be trusted: the
        // next document gets a fresh helper.
        if (!answered || AllocationFailed())
            return 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], kExtractServeArgument) != 0) {
        std::fputs("vorlix-extract ist ein Hilfsprogramm von Vorlix und wird von ihm gestartet.\n", stderr);
        return 2;
    }
    SilenceStandardOutput();
    return Serve(kHelperSocketFd);
}
