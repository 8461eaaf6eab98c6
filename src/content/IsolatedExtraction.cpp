#include "content/IsolatedExtraction.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "content/extract/ExtractProtocol.h"
#include "platform/LoadableModule.h"

namespace vorlix {

namespace {

using Clock = std::chrono::steady_clock;

// The cancel is polled at least this often while the child works.
constexpr std::chrono::milliseconds kPollEvery{50};
// The child's own clock stops it at the limit between two pages or blocks with
// the text so far; the parent ends it a moment later, inside a page.
constexpr std::chrono::milliseconds kDeadlineGrace{500};

// The helper installed beside the program; a program that runs from its build
// folder takes the one built there. An installed program never starts one from
// a build folder, which may be anyone's by then.
const std::string& HelperProgram()
{
    static const std::string path = IsWithin(ProgramRelativePath(""), VORLIX_BUILD_FOLDER)
        ? std::string(VORLIX_EXTRACT_HELPER_BUILT)
        : ProgramRelativePath(VORLIX_EXTRACT_HELPER_FROM_BIN);
    return path;
}

bool OutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

} // namespace

IsolatedExtraction::~IsolatedExtraction()
{
    EndHelper(child_);
}

ExtractResult IsolatedExtraction::Extract(int fd, int64_t size, DocumentKind kind, TextSink& sink,
                                          const ExtractContext& context)
{
    // A child left from an earlier document may have died since; one fresh start.
    bool sent = child_.pid > 0 && send(fd, size, kind, context);
    if (!sent) {
        EndHelper(child_);
        // The readers live only in the helper: without it no document is read.
        const ExtractStatus started = start();
        if (started != ExtractStatus::Ok)
            return {started, 0};
        sent = send(fd, size, kind, context);
    }
    if (!sent)
        return {endChild(false), 0};
    return relay(sink, context);
}

ExtractStatus IsolatedExtraction::start()
{
    const std::string& program = HelperProgram();
    const int error = program.empty() ? ENOENT : StartHelper(program, kExtractServeArgument, child_);
    if (error == 0) {
        if (!record_)
            record_ = std::make_unique<char[]>(kExtractRecordMax);
        return ExtractStatus::Ok;
    }
    return OutOfDescriptors(error) ? ExtractStatus::TooManyOpenFiles : ExtractStatus::NoReader;
}

bool IsolatedExtraction::send(int fd, int64_t size, DocumentKind kind, const ExtractContext& context)
{
    ExtractRequest request;
    request.kind = uint8_t(kind);
    request.size = size;
    request.limits = context.limits;
    request.hasScratch = context.scratchFolderFd >= 0;
    const int fds[] = {fd, context.scratchFolderFd};
    return SendRecord(child_.socket, &request, sizeof request, fds, 1 + request.hasScratch);
}

ExtractResult IsolatedExtraction::relay(TextSink& sink, const ExtractContext& context)
{
    const Clock::time_point begun = Clock::now();
    Clock::duration inSink{}; // the caller's time, not the child's work
    const Clock::duration limit = std::chrono::milliseconds(context.limits.timeLimitMs) + kDeadlineGrace;
    ExtractResult result;
    bool allocationFailed = false;
    // Times a call of the caller's sink, which is not the child's work.
    auto timed = [&inSink](auto&& call) {
        const Clock::time_point from = Clock::now();
        const bool ok = call();
        inSink += Clock::now() - from;
        return ok;
    };
    for (;;) {
        const Clock::duration work = Clock::now() - begun - inSink;
        if (work >= limit) {
            endChild(allocationFailed);
            result.status = ExtractStatus::TimedOut;
            return result;
        }
        if (context.keepGoing && !timed(context.keepGoing)) {
            endChild(allocationFailed);
            result.status = ExtractStatus::Cancelled;
            return result;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(limit - work, kPollEvery));
        const int ready = WaitReadable(child_.socket, int(wait.count()));
        if (ready == 0)
            continue;
        const ssize_t got = ready < 0 ? -1 : ReceiveRecord(child_.socket, record_.get(), kExtractRecordMax);
        if (got <= 0) { // the child died, or its socket failed
            const ExtractStatus ended = endChild(allocationFailed);
            result.status = got == 0 ? ended : ExtractStatus::Broken;
            return result;
        }
        const char* payload = record_.get() + 1;
        const size_t length = size_t(got) - 1;
        switch (ExtractRecord(record_[0])) {
        case ExtractRecord::Segment:
            timed([&] {
                sink.BeginSegment(std::string_view(payload, length));
                return true;
            });
            break;
        case ExtractRecord::Text:
            if (!timed([&] { return sink.Write(payload, length); })) {
                endChild(allocationFailed);
                const bool cancelled = context.keepGoing && !context.keepGoing();
                result.status = cancelled ? ExtractStatus::Cancelled : ExtractStatus::NoRoom;
                return result;
            }
            result.unpacked += int64_t(length);
            break;
        case ExtractRecord::AllocationFailed:
            allocationFailed = true;
            break;
        case ExtractRecord::Done: {
            ExtractDone done;
            if (size_t(got) != sizeof done) {
                result.status = endChild(allocationFailed);
                return result;
            }
            std::memcpy(&done, record_.get(), sizeof done);
            result.status = ExtractStatus(done.status);
            // A reader that met a failed allocation and gave up calls the file broken.
            if (allocationFailed) {
                if (result.status == ExtractStatus::Broken)
                    result.status = ExtractStatus::NoMemory;
                endChild(true);
            }
            return result;
        }
        default:
            result.status = endChild(allocationFailed);
            return result;
        }
    }
}

// Ends the child and tells what its end means for the document, where the
// child ended by itself.
ExtractStatus IsolatedExtraction::endChild(bool allocationFailed)
{
    const HelperEnd end = EndHelper(child_);
    if (end.exited && end.code == kExtractExitNoDescriptors)
        return ExtractStatus::TooManyOpenFiles;
    if (end.exited && end.code == kExtractExitBadRequest)
        return ExtractStatus::NoReader;
    // Killed where nobody here killed it: the kernel's answer to memory running out.
    if (allocationFailed || (!end.exited && end.code == SIGKILL))
        return ExtractStatus::NoMemory;
    return ExtractStatus::Broken;
}

} // namespace vorlix
