// The text layer of PDFs, page by page.
#include "content/PdfText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PdfWriter.h"
#include "TempDir.h"
#include "Unprivileged.h"

using namespace vorlix;
using namespace vorlix::test;

namespace {

struct Segment {
    std::string label, text;
};

// Keeps the segments; says stop after stopAfterPages pages when set.
class PageSink : public TextSink {
public:
    void BeginSegment(std::string_view label) override { segments.push_back({std::string(label), {}}); }
    bool Write(const void* data, size_t length) override
    {
        segments.back().text.append(static_cast<const char*>(data), length);
        return writeOk;
    }
    bool KeepGoing() override { return segments.size() < stopAfterPages; }
    std::vector<Segment> segments;
    size_t stopAfterPages = size_t(-1);
    bool writeOk = true;
};

struct Opened {
    explicit Opened(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        ::fstat(fd, &st);
        size = st.st_size;
    }
    ~Opened() { ::close(fd); }
    int fd;
    int64_t size = 0;
};

ExtractStatus Extract(const std::string& path, TextSink& sink, std::string_view prefix = {})
{
    Opened file(path);
    return ExtractPdfText(file.fd, file.size, prefix, sink);
}

const std::vector<std::string> kPages = {
    "Erste Seite\nnichts weiter",
    "Rezept: Pflaumenkuchen\n\xC3\x84rger \xC3\xBC" "ber Gr\xC3\xB6\xC3\x9F" "e (100 \xE2\x82\xAC)",
    "Dritte Seite",
};

} // namespace

TEST(PdfText, EachPageIsASegmentOfItsOwn)
{
    TempDir dir;
    const std::string path = dir.write("rezept.pdf", MakePdf(kPages));
    for (std::string prefix : {"", "briefe.zip/rezept.pdf"}) {
        PageSink sink;
        ASSERT_EQ(Extract(path, sink, prefix), ExtractStatus::Ok) << prefix;
        ASSERT_EQ(sink.segments.size(), 3u) << prefix;
        const std::string lead = prefix.empty() ? "" : prefix + ", ";
        EXPECT_EQ(sink.segments[0].label, lead + "Seite 1");
        EXPECT_EQ(sink.segments[1].label, lead + "Seite 2");
        EXPECT_EQ(sink.segments[2].label, lead + "Seite 3");
        EXPECT_EQ(sink.segments[0].text.find("Pflaumenkuchen"), std::string::npos);
        EXPECT_NE(sink.segments[1].text.find("Rezept: Pflaumenkuchen"), std::string::npos) << sink.segments[1].text;
        EXPECT_NE(sink.segments[1].text.find("\xC3\x84rger \xC3\xBC" "ber Gr\xC3\xB6\xC3\x9F" "e (100 \xE2\x82\xAC)"),
                  std::string::npos)
            << sink.segments[1].text;
        EXPECT_NE(sink.segments[2].text.find("Dritte Seite"), std::string::npos);
    }
}

// A damaged file is reported, never a crash, and poppler's complaints stay off stderr.
TEST(PdfText, TruncatedOrJunkIsBrokenAndQuiet)
{
    TempDir dir;
    const std::string pdf = MakePdf(kPages);
    const std::string cases[] = {pdf.substr(0, pdf.size() / 3), pdf.substr(0, 40), "%PDF-1.4\n" + std::string(3000, 'x'),
                                 ""};
    const std::string errors = dir / "stderr.txt";
    for (const std::string& bytes : cases) {
        const std::string path = dir.write("kaputt.pdf", bytes);
        PageSink sink;
        const int saved = ::dup(2);
        const int log = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(log, 2);
        const ExtractStatus status = Extract(path, sink);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(log);
        EXPECT_EQ(status, ExtractStatus::Broken) << bytes.size() << " bytes";
        EXPECT_TRUE(sink.segments.empty()) << bytes.size() << " bytes";
        EXPECT_EQ(ReadWholeFile(errors), "") << bytes.size() << " bytes";
    }
}

// A page tree that claims more pages than the file has objects gives poppler
// no page at all: that PDF was not read, and says so.
TEST(PdfText, NoPageIsBroken)
{
    TempDir dir;
    std::string pdf = MakePdf({"Pflaumenkuchen"});
    const size_t count = pdf.find("/Count 1 ");
    ASSERT_NE(count, std::string::npos);
    pdf[count + 7] = '9'; // same length: the cross-reference table stays exact
    PageSink sink;
    EXPECT_EQ(Extract(dir.write("seitenzahl.pdf", pdf), sink), ExtractStatus::Broken);
    EXPECT_TRUE(sink.segments.empty());
}

// Only a user password locks a PDF; one with an owner password alone (its
// permissions restricted) opens as any reader opens it.
TEST(PdfText, EncryptedOnlyWhenAPasswordIsNeeded)
{
    TempDir dir;
    PdfOptions locked, restricted;
    locked.needsPassword = true;
    restricted.ownerPasswordOnly = true;
    {
        PageSink sink;
        EXPECT_EQ(Extract(dir.write("geheim.pdf", MakePdf(kPages, locked)), sink), ExtractStatus::Encrypted);
        EXPECT_TRUE(sink.segments.empty());
    }
    {
        PageSink sink;
        EXPECT_EQ(Extract(dir.write("gesperrt.pdf", MakePdf(kPages, restricted)), sink), ExtractStatus::Ok);
        ASSERT_EQ(sink.segments.size(), 3u);
        EXPECT_NE(sink.segments[1].text.find("Pflaumenkuchen"), std::string::npos) << sink.segments[1].text;
    }
}

// The sink is asked before each page, and a refused write stops at once.
TEST(PdfText, StopsWhenTheSinkSaysSo)
{
    TempDir dir;
    const std::string path = dir.write("rezept.pdf", MakePdf(kPages));
    PageSink asked;
    asked.stopAfterPages = 1;
    EXPECT_EQ(Extract(path, asked), ExtractStatus::Cancelled);
    EXPECT_EQ(asked.segments.size(), 1u);

    PageSink refused;
    refused.writeOk = false;
    EXPECT_EQ(Extract(path, refused), ExtractStatus::Cancelled);
    EXPECT_EQ(refused.segments.size(), 1u);
}

// Where the descriptor cannot be opened again by its /proc path (the file's
// mode refuses it), a small PDF is read into memory; a large one is not.
TEST(PdfText, ReadsFromMemoryWhenTheFileCannotBeOpenedAgain)
{
    TempDir dir;
    OpenToOthers(dir.path());
    const std::string small = dir.write("klein.pdf", MakePdf(kPages));
    std::string large = MakePdf(kPages);
    large.insert(large.size() - 6, std::string(17 << 20, '%')); // a comment after %%EOF's line: still valid
    const std::string big = dir.write("gross.pdf", large);
    Opened smallFile(small), bigFile(big);
    ASSERT_EQ(::chmod(small.c_str(), 0), 0);
    ASSERT_EQ(::chmod(big.c_str(), 0), 0);
    std::string reason;
    const auto result = RunUnprivileged(
        dir.path(),
        [&] {
            PageSink sink;
            const ExtractStatus smallStatus = ExtractPdfText(smallFile.fd, smallFile.size, "", sink);
            PageSink bigSink;
            const ExtractStatus bigStatus = ExtractPdfText(bigFile.fd, bigFile.size, "", bigSink);
            const bool found = sink.segments.size() == 3
                && sink.segments[1].text.find("Pflaumenkuchen") != std::string::npos;
            return std::to_string(int(smallStatus)) + " " + (found ? "found" : "missing") + " "
                + std::to_string(int(bigStatus));
        },
        reason);
    ASSERT_TRUE(result) << reason;
    EXPECT_EQ(*result, std::to_string(int(ExtractStatus::Ok)) + " found " + std::to_string(int(ExtractStatus::TooLarge)));
}

// Two threads reading PDFs at once each get their own text (poppler's shared
// state is guarded; helgrind showed it racing without the guard).
TEST(PdfText, TwoThreadsAtOnce)
{
    TempDir dir;
    const std::string first = dir.write("a.pdf", MakePdf({"Apfel", "Birne"}));
    const std::string second = dir.write("b.pdf", MakePdf({"Zwetschge", "Kirsche", "Quitte"}));
    auto run = [](const std::string& path, const std::string& word, size_t pages, bool& allRight) {
        allRight = true;
        for (int i = 0; i < 50; ++i) {
            PageSink sink;
            allRight = allRight && Extract(path, sink) == ExtractStatus::Ok && sink.segments.size() == pages
                && sink.segments.back().text.find(word) != std::string::npos;
        }
    };
    bool firstRight = false, secondRight = false;
    std::thread a(run, first, "Birne", 2, std::ref(firstRight));
    std::thread b(run, second, "Quitte", 3, std::ref(secondRight));
    a.join();
    b.join();
    EXPECT_TRUE(firstRight);
    EXPECT_TRUE(secondRight);
}
