// libFuzzer target: the bytes as a file, told apart and unpacked with tight
// limits. Built only by bench/fuzz_documents.sh.
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/DocumentExtractor.h"
#include "content/DocumentKind.h"

namespace {

using namespace vorlix;

// Reads every byte it gets, so that the sanitizer sees a segment that points
// outside its buffer, and keeps nothing.
class DiscardSink : public TextSink {
public:
    void BeginSegment(std::string_view label) override { sum_ += Sum(label.data(), label.size()); }
    bool Write(const void* data, size_t length) override
    {
        sum_ += Sum(data, length);
        return true;
    }
    uint64_t Total() const { return sum_; }

private:
    static uint64_t Sum(const void* data, size_t length)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        uint64_t s = 0;
        for (size_t i = 0; i < length; ++i)
            s += p[i];
        return s;
    }
    uint64_t sum_ = 0;
};

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Where the sums go, so that the reading is not optimised away.
volatile uint64_t g_seen = 0;

int ScratchFolder()
{
    static const int fd = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DocumentKind kind = SniffDocument(data, std::min(size, kDocumentSniffBytes));
    if (kind == DocumentKind::None)
        return 0;
    int fd = memfd_create("dokument", MFD_CLOEXEC);
    if (fd < 0 || !WriteAll(fd, data, size))
        __builtin_trap();
    ExtractContext context;
    // Small enough that a bomb among the inputs costs milliseconds, not a run.
    context.limits.maxUnpacked = int64_t(8) << 20;
    context.limits.ratioFrom = int64_t(1) << 20;
    context.limits.timeLimitMs = 3000;
    context.keepGoing = [] { return true; };
    context.scratchFolderFd = ScratchFolder();
    DiscardSink sink;
    ExtractResult result = ExtractDocument(fd, int64_t(size), kind, sink, context);
    if (result.unpacked < 0)
        __builtin_trap();
    g_seen = g_seen + sink.Total();
    close(fd);
    return 0;
}
