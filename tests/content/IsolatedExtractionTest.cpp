// Documents read in the helper process: the same text as in this process, and a
// reader that hangs, runs out of memory or dies ends only its own document.
#include "content/IsolatedExtraction.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "HostileDocuments.h"
#include "PdfWriter.h"
#include "TempDir.h"
#include "content/extract/ExtractProtocol.h"

using namespace vorlix;
using namespace vorlix::test;

namespace {

// Keeps the segments; refuses writes when told.
class SegmentSink : public TextSink {
public:
    void BeginSegment(std::string_view label) override { segments.push_back({std::string(label), {}}); }
    bool Write(const void* data, size_t length) override
    {
        if (segments.empty())
            BeginSegment({});
        segments.back().second.append(static_cast<const char*>(data), length);
        return !refuse;
    }
    std::vector<std::pair<std::string, std::string>> segments;
    bool refuse = false;
};

struct Document {
    explicit Document(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        ::fstat(fd, &st);
        size = st.st_size;
    }
    ~Document() { ::close(fd); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    int fd;
    int64_t size = 0;
};

// The child of an extraction is gone for good: reaped, not only killed.
bool Gone(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

DocumentKind KindOf(const Document& document)
{
    char head[4096];
    const ssize_t got = ::pread(document.fd, head, sizeof head, 0);
    return got > 0 ? SniffDocument(reinterpret_cast<const uint8_t*>(head), size_t(got)) : DocumentKind::None;
}

ExtractResult Isolated(IsolatedExtraction& extraction, const std::string& path, TextSink& sink,
                       const ExtractContext& context = {})
{
    Document document(path);
    return extraction.Extract(document.fd, document.size, KindOf(document), sink, context);
}

const std::vector<std::string> kPages = {"Erste Seite", "Rezept: Pflaumenkuchen", "Dritte Seite"};

} // namespace

// One child serves document after document, and each gives what the readers
// give in this process: segments, labels, text and status.
TEST(IsolatedExtraction, SameTextAsInThisProcessFromOneChild)
{
    TempDir dir;
    const std::string files[] = {
        dir.write("rezept.pdf", MakePdf(kPages)),
        dir.write("brief.docx", MakeDocx("<w:p><w:r><w:t>Zwetschgenr\xC3\xB6ster</w:t></w:r></w:p>")),
        dir.write("ordner.tar.gz", MakeArchive(ArchiveFormat::TarGz, {{"a/notiz.txt", "Apfel"}, {"b.pdf", MakePdf({"Birne"})}})),
        dir.write("kaputt.pdf", MakePdf(kPages).substr(0, 300)),
    };
    IsolatedExtraction extraction;
    pid_t child = -1;
    for (const std::string& path : files) {
        SegmentSink here, there;
        Document document(path);
        const ExtractResult expected = ExtractDocument(document.fd, document.size, KindOf(document), here, {});
        const ExtractResult got = Isolated(extraction, path, there);
        EXPECT_EQ(got.status, expected.status) << path;
        EXPECT_EQ(got.unpacked, expected.unpacked) << path;
        EXPECT_EQ(there.segments, here.segments) << path;
        EXPECT_FALSE(here.segments.empty() && expected.status == ExtractStatus::Ok) << path;
        if (child < 0)
            child = extraction.ChildPid();
        EXPECT_EQ(extraction.ChildPid(), child) << path << ": a child per document";
    }
    EXPECT_GT(child, 0);
}

// A page that would keep poppler busy for minutes ends at the time limit or
// at the cancel; the child is killed and reaped, and the next document gets a
// fresh one.
TEST(IsolatedExtraction, TimeLimitAndCancelReachInsideAPage)
{
    TempDir dir;
    const std::string nested = dir.write("verschachtelt.pdf", MakeNestedFormsPdf(8, 10));
    const std::string intact = dir.write("heil.pdf", MakePdf(kPages));
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        int timeLimitMs;
        bool cancel;
        ExtractStatus expected;
    } cases[] = {
        {"Zeitlimit", 300, false, ExtractStatus::TimedOut},
        {"Abbruch", 60000, true, ExtractStatus::Cancelled},
    };
    for (const Case& c : cases) {
        IsolatedExtraction extraction;
        ExtractContext context;
        context.limits.timeLimitMs = c.timeLimitMs;
        const Clock::time_point start = Clock::now();
        pid_t child = -1;
        context.keepGoing = [&] {
            child = extraction.ChildPid();
            return !c.cancel || Clock::now() - start < std::chrono::milliseconds(300);
        };
        SegmentSink sink;
        EXPECT_EQ(Isolated(extraction, nested, sink, context).status, c.expected) << c.name;
        EXPECT_TRUE(Gone(child)) << c.name;

        SegmentSink next;
        context.keepGoing = nullptr;
        EXPECT_EQ(Isolated(extraction, intact, next, context).status, ExtractStatus::Ok) << c.name;
        ASSERT_EQ(next.segments.size(), 3u) << c.name;
        EXPECT_NE(next.segments[1].second.find("Pflaumenkuchen"), std::string::npos) << c.name;
    }
}

// A child that dies in the middle of a document ends that document only: a
// crash is a broken document, a kill nobody here sent is the kernel's answer
// to memory running out.
TEST(IsolatedExtraction, ChildThatDiesEndsOnlyItsDocument)
{
    TempDir dir;
    const std::string nested = dir.write("verschachtelt.pdf", MakeNestedFormsPdf(8, 10));
    const std::string intact = dir.write("heil.pdf", MakePdf(kPages));
    const struct {
        int signal;
        ExtractStatus expected;
    } cases[] = {{SIGSEGV, ExtractStatus::Broken}, {SIGABRT, ExtractStatus::Broken}, {SIGKILL, ExtractStatus::NoMemory}};
    IsolatedExtraction extraction;
    for (const auto& c : cases) {
        ExtractContext context;
        int polls = 0;
        context.keepGoing = [&] {
            if (++polls == 3)
                ::kill(extraction.ChildPid(), c.signal);
            return true;
        };
        SegmentSink sink;
        EXPECT_EQ(Isolated(extraction, nested, sink, context).status, c.expected) << strsignal(c.signal);
        SegmentSink next;
        EXPECT_EQ(Isolated(extraction, intact, next).status, ExtractStatus::Ok) << strsignal(c.signal);
        EXPECT_EQ(next.segments.size(), 3u) << strsignal(c.signal);
    }
}

// The child's address space is bounded by the budget: a decoder that asks for
// more fails there, and the document is out of memory, not broken. In this
// process, without that bound, the same file reads whole.
TEST(IsolatedExtraction, AllocationBeyondTheBudgetIsNoMemory)
{
    if (!kExtractLimitsMemory)
        GTEST_SKIP() << "the sanitizers' shadow leaves no address space limit";
    TempDir dir;
    const std::string xz = dir.write("notiz.txt.xz", MakeXzWithLargeDictionary("Zwetschgenr\xC3\xB6ster"));
    ExtractContext context;
    context.limits.maxUnpacked = 1 << 20;
    {
        SegmentSink sink;
        Document document(xz);
        ASSERT_EQ(ExtractDocument(document.fd, document.size, KindOf(document), sink, context).status, ExtractStatus::Ok);
        ASSERT_EQ(sink.segments.size(), 1u);
        EXPECT_EQ(sink.segments[0].second, "Zwetschgenr\xC3\xB6ster");
    }
    IsolatedExtraction extraction;
    SegmentSink sink;
    EXPECT_EQ(Isolated(extraction, xz, sink, context).status, ExtractStatus::NoMemory);
    SegmentSink next;
    EXPECT_EQ(Isolated(extraction, dir.write("heil.pdf", MakePdf(kPages)), next).status, ExtractStatus::Ok);
}

// A sink that cannot keep the text ends the child: NoRoom.
TEST(IsolatedExtraction, RefusedTextIsNoRoom)
{
    TempDir dir;
    const std::string pdf = dir.write("rezept.pdf", MakePdf(kPages));
    IsolatedExtraction extraction;
    SegmentSink refusing;
    refusing.refuse = true;
    EXPECT_EQ(Isolated(extraction, pdf, refusing).status, ExtractStatus::NoRoom);
    EXPECT_EQ(refusing.segments.size(), 1u);
    EXPECT_EQ(extraction.ChildPid(), -1);
}

// With two descriptors to spare the child starts (it has a table of its own
// for poppler's files); with none, the document is reported, never passed.
TEST(IsolatedExtraction, FewDescriptorsLeft)
{
    TempDir dir;
    const std::string pdf = dir.write("rezept.pdf", MakePdf(kPages));
    Document document(pdf);
    const DocumentKind kind = KindOf(document);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    for (const int spare : {0, 2}) {
        IsolatedExtraction extraction;
        rlimit tight = saved;
        tight.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        std::vector<int> filler;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            filler.push_back(fd);
        for (int i = 0; i < spare && !filler.empty(); ++i) {
            ::close(filler.back());
            filler.pop_back();
        }
        SegmentSink sink;
        const ExtractResult result = extraction.Extract(document.fd, document.size, kind, sink, {});
        for (int fd : filler)
            ::close(fd);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        if (spare == 0) {
            EXPECT_EQ(result.status, ExtractStatus::TooManyOpenFiles);
        } else {
            EXPECT_EQ(result.status, ExtractStatus::Ok);
            ASSERT_EQ(sink.segments.size(), 3u);
            EXPECT_NE(sink.segments[1].second.find("Pflaumenkuchen"), std::string::npos);
        }
    }
}
