#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveWriter.h"
#include "CompoundWriter.h"
#include "PdfWriter.h"
#include "TempDir.h"
#include "content/DocumentExtractor.h"

using namespace vorlix;
using namespace vorlix::test;

namespace fs = std::filesystem;

namespace {

// Keeps the segments it is given (each cut to its first MiB, counted whole).
class RecordingSink : public TextSink {
public:
    void BeginSegment(std::string_view label) override { segments.emplace_back(std::string(label), std::string()); }
    bool Write(const void* data, size_t length) override
    {
        written += int64_t(length);
        if (refuseAfter >= 0 && written > refuseAfter)
            return false;
        std::string& text = segments.back().second;
        text.append(static_cast<const char*>(data), std::min(length, kKept - std::min(kKept, text.size())));
        return true;
    }

    static constexpr size_t kKept = 1 << 20;
    std::vector<std::pair<std::string, std::string>> segments;
    int64_t written = 0;
    int64_t refuseAfter = -1;
};

struct Extracted {
    ExtractResult result;
    std::vector<std::pair<std::string, std::string>> segments;

    // The text of the segment with this label; "<none>" when there is none.
    std::string Text(const std::string& label) const
    {
        for (const auto& [l, text] : segments)
            if (l == label)
                return text;
        return "<none>";
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const auto& segment : segments)
            labels.push_back(segment.first);
        return labels;
    }
};

Extracted ExtractFile(const std::string& path, const ExtractContext& context = {}, RecordingSink&& sink = RecordingSink())
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // The extractor reads with pread: the descriptor's offset is left where it is.
    ::lseek(fd, 3, SEEK_SET);
    uint8_t head[kDocumentSniffBytes];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const DocumentKind kind = SniffDocument(head, size_t(std::max<ssize_t>(got, 0)));
    Extracted out;
    out.result = ExtractDocument(fd, size, kind, sink, context);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
    ::close(fd);
    out.segments = std::move(sink.segments);
    return out;
}

Extracted Extract(const std::string& bytes, const ExtractContext& context = {}, RecordingSink&& sink = RecordingSink())
{
    const TempDir dir;
    return ExtractFile(dir.write("datei", bytes), context, std::move(sink));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Plain members of every archive format come out as they went in, each
// labelled by its path; a single compressed file is the file's own text.
TEST(DocumentExtractorTest, ArchiveMembersAreSegments)
{
    const std::vector<ArchiveMember> members = {{"ordner/notiz.txt", "Zeile 1\nPflaumenkuchen\n"}, {"leer.txt", ""}, {"b.bin", std::string("\0\1\2", 3)}};
    for (const ArchiveFormat format : {ArchiveFormat::ZipDeflate, ArchiveFormat::ZipStored, ArchiveFormat::SevenZip, ArchiveFormat::Tar, ArchiveFormat::TarGz}) {
        const Extracted e = Extract(MakeArchive(format, members));
        EXPECT_EQ(e.result.status, ExtractStatus::Ok) << int(format);
        std::vector<std::string> labels = e.Labels();
        std::sort(labels.begin(), labels.end()); // 7z puts empty files last
        EXPECT_EQ(labels, (std::vector<std::string>{"b.bin", "leer.txt", "ordner/notiz.txt"})) << int(format);
        EXPECT_EQ(e.Text("ordner/notiz.txt"), "Zeile 1\nPflaumenkuchen\n") << int(format);
        EXPECT_EQ(e.Text("b.bin"), std::string("\0\1\2", 3)) << int(format);
        EXPECT_EQ(e.result.unpacked, 26) << int(format);
    }
    for (const ArchiveFormat format : {ArchiveFormat::Gz, ArchiveFormat::Xz, ArchiveFormat::Bz2, ArchiveFormat::Zst}) {
        const Extracted e = Extract(MakeArchive(format, {{"x", "Pflaumenkuchen\n"}}));
        EXPECT_EQ(e.result.status, ExtractStatus::Ok) << int(format);
        EXPECT_EQ(e.Labels(), std::vector<std::string>{""}) << int(format);
        EXPECT_EQ(e.Text(""), "Pflaumenkuchen\n") << int(format);
    }
}

// Folders and links have no text of their own: only files are segments.
TEST(DocumentExtractorTest, OnlyFilesAreSegments)
{
    using M = ArchiveMember;
    const std::vector<M> members = {{"ordner/", "", 0, M::Folder}, {"ordner/a.txt", "Pflaumenkuchen"}, {"verweis", "ordner/a.txt", 0, M::Symlink}};
    std::vector<M> withHardlink = members; // a zip has no hard links
    withHardlink.push_back({"harter", "ordner/a.txt", 0, M::Hardlink});
    for (const ArchiveFormat format : {ArchiveFormat::ZipDeflate, ArchiveFormat::Tar, ArchiveFormat::TarGz}) {
        const Extracted e = Extract(MakeArchive(format, format == ArchiveFormat::ZipDeflate ? members : withHardlink));
        EXPECT_EQ(e.result.status, ExtractStatus::Ok) << int(format);
        EXPECT_EQ(e.Labels(), std::vector<std::string>{"ordner/a.txt"}) << int(format);
    }
}

// Archives and documents inside archives are opened, with or without a
// scratch folder for the members that need seeks; the label is the path
// through them.
TEST(DocumentExtractorTest, NestedMembersAreOpened)
{
    const std::string inner = MakeArchive(ArchiveFormat::ZipDeflate, {{"a.txt", "Pflaumenkuchen"}});
    const std::string docx = MakeDocx("<w:p><w:r><w:t>Brief an Tante Erna</w:t></w:r></w:p>");
    const std::string outer = MakeArchive(ArchiveFormat::ZipDeflate,
                                          {{"inner.zip", inner},
                                           {"briefe/brief.docx", docx},
                                           {"sub.tar.gz", MakeArchive(ArchiveFormat::TarGz, {{"t.txt", "aus dem tar"}})},
                                           {"s.7z", MakeArchive(ArchiveFormat::SevenZip, {{"s.txt", "aus dem 7z"}})},
                                           {"notiz.txt.xz", MakeArchive(ArchiveFormat::Xz, {{"", "gepackte Notiz"}})}});
    const TempDir scratch;
    const int scratchFd = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const int folderFd : {-1, scratchFd}) {
        ExtractContext context;
        context.scratchFolderFd = folderFd;
        for (const auto& [name, bytes] : {std::pair{"zip", outer}, {"tar", MakeArchive(ArchiveFormat::Tar, {{"outer.zip", outer}})}}) {
            const std::string prefix = std::string(name) == "tar" ? "outer.zip/" : "";
            const Extracted e = Extract(bytes, context);
            SCOPED_TRACE(std::string(name) + " scratch " + std::to_string(folderFd));
            EXPECT_EQ(e.result.status, ExtractStatus::Ok);
            EXPECT_EQ(e.Text(prefix + "inner.zip/a.txt"), "Pflaumenkuchen");
            EXPECT_TRUE(Contains(e.Text(prefix + "briefe/brief.docx"), "Brief an Tante Erna"));
            EXPECT_EQ(e.Text(prefix + "sub.tar.gz/t.txt"), "aus dem tar");
            EXPECT_EQ(e.Text(prefix + "s.7z/s.txt"), "aus dem 7z");
            EXPECT_EQ(e.Text(prefix + "notiz.txt.xz"), "gepackte Notiz");
        }
    }
    EXPECT_TRUE(NamesIn(scratch.path()).empty()); // the copies had no names
    ::close(scratchFd);
}

// Five zips inside each other: three levels are opened, the fourth is searched
// as its own bytes (stored, so the words inside it are still there to find),
// and the document says it was not searched whole.
TEST(DocumentExtractorTest, NestingDeeperThanTheLimitIsSearchedAsBytes)
{
    std::string level = MakeArchive(ArchiveFormat::ZipStored, {{"stufe5.txt", "Wort5"}});
    for (int i = 4; i >= 1; --i)
        level = MakeArchive(ArchiveFormat::ZipStored, {{"stufe" + std::to_string(i) + ".txt", "Wort" + std::to_string(i)}, {"l" + std::to_string(i + 1) + ".zip", level}});
    const Extracted e = Extract(level);
    EXPECT_EQ(e.result.status, ExtractStatus::TooDeep);
    EXPECT_EQ(e.Labels(), (std::vector<std::string>{"stufe1.txt", "l2.zip/stufe2.txt", "l2.zip/l3.zip/stufe3.txt", "l2.zip/l3.zip/l4.zip"}));
    const std::string bytes = e.Text("l2.zip/l3.zip/l4.zip");
    EXPECT_TRUE(bytes.starts_with("PK\x03\x04"));
    EXPECT_TRUE(Contains(bytes, "Wort4"));
    EXPECT_TRUE(Contains(bytes, "Wort5"));

    // Three levels are all there is to it: nothing too deep.
    const std::string three = MakeArchive(ArchiveFormat::ZipStored, {{"l2.zip", MakeArchive(ArchiveFormat::ZipStored, {{"l3.tar.gz", MakeArchive(ArchiveFormat::TarGz, {{"a.txt", "Wort3"}})}})}});
    const Extracted whole = Extract(three);
    EXPECT_EQ(whole.result.status, ExtractStatus::Ok);
    EXPECT_EQ(whole.Text("l2.zip/l3.tar.gz/a.txt"), "Wort3");
}

// Member names are labels only: nothing is written by them, whatever they say.
TEST(DocumentExtractorTest, MemberNamesAreOnlyLabels)
{
    const TempDir dir;
    const std::string absolute = dir / "absolut.txt";
    const std::string escape = "../../../../../../../../tmp/vorlix-ausbruch-" + std::to_string(::getpid()) + ".txt";
    const std::string latin1 = "caf\xE9 \xFC.txt"; // not UTF-8
    const std::string zip = MakeArchive(ArchiveFormat::ZipDeflate, {{escape, "Ausbruch"}, {absolute, "Absolut"}, {latin1, "Latein"}});
    const std::string path = dir.write("sub/x.zip", zip);
    ExtractContext context;
    context.scratchFolderFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Extracted e = ExtractFile(path, context);
    ::close(context.scratchFolderFd);
    EXPECT_EQ(e.result.status, ExtractStatus::Ok);
    EXPECT_EQ(e.Text(escape), "Ausbruch");
    EXPECT_EQ(e.Text(absolute), "Absolut");
    EXPECT_EQ(e.Text(latin1), "Latein");
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists("/tmp/vorlix-ausbruch-" + std::to_string(::getpid()) + ".txt"));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"sub"});
    EXPECT_EQ(NamesIn(dir / "sub"), std::set<std::string>{"x.zip"});
}

// A 2 GiB run of zeros packed into about 2 MiB is stopped by the ratio soon
// after ratioFrom bytes, streamed: the sink saw no more than that.
TEST(DocumentExtractorTest, BombIsStoppedByTheRatio)
{
    const TempDir dir;
    const std::string path = dir / "bombe.zip";
    WriteArchive(path, ArchiveFormat::ZipDeflate, {{"vorne.txt", "Pflaumenkuchen"}, {"nullen.bin", {}, int64_t(2) << 30}});
    EXPECT_LT(fs::file_size(path), uint64_t(4) << 20);
    const Extracted e = ExtractFile(path);
    const ExtractLimits limits;
    EXPECT_EQ(e.result.status, ExtractStatus::TooLarge);
    EXPECT_EQ(e.Text("vorne.txt"), "Pflaumenkuchen");
    EXPECT_GT(e.result.unpacked, limits.ratioFrom / 2);
    EXPECT_LE(e.result.unpacked, limits.ratioFrom + (int64_t(1) << 20));
}

// Each limit stops the extraction with its own status; what came before stays.
TEST(DocumentExtractorTest, LimitsStopWithTheirStatus)
{
    const std::string big(3 << 20, 'x');
    const std::string zip = MakeArchive(ArchiveFormat::ZipDeflate, {{"a.txt", "Anfang"}, {"gross.txt", big}, {"z.txt", "Ende"}});
    const struct {
        const char* name;
        std::function<void(ExtractContext&, RecordingSink&)> set;
        ExtractStatus status;
    } cases[] = {
        {"unpacked", [](ExtractContext& c, RecordingSink&) { c.limits.maxUnpacked = 1 << 20; }, ExtractStatus::TooLarge},
        {"ratio", [](ExtractContext& c, RecordingSink&) { c.limits.ratioFrom = 1 << 20; c.limits.ratio = 2; }, ExtractStatus::TooLarge},
        {"time", [](ExtractContext& c, RecordingSink&) { c.limits.timeLimitMs = -1; }, ExtractStatus::TimedOut},
        {"sink full", [](ExtractContext&, RecordingSink& s) { s.refuseAfter = 1 << 20; }, ExtractStatus::NoRoom},
        {"cancel", [](ExtractContext& c, RecordingSink&) { c.keepGoing = [] { return false; }; }, ExtractStatus::Cancelled},
    };
    for (const auto& c : cases) {
        ExtractContext context;
        RecordingSink sink;
        c.set(context, sink);
        const Extracted e = Extract(zip, context, std::move(sink));
        EXPECT_EQ(e.result.status, c.status) << c.name;
        EXPECT_LT(e.result.unpacked, int64_t(big.size())) << c.name;
        EXPECT_EQ(e.Text("z.txt"), "<none>") << c.name; // stopped, not skipped
    }
    EXPECT_EQ(Extract(zip).result.status, ExtractStatus::Ok);
}

// A cancel inside a large member takes effect within the next 64 KiB.
TEST(DocumentExtractorTest, CancelStopsInsideAMember)
{
    const TempDir dir;
    const std::string path = dir / "gross.tar.gz";
    WriteArchive(path, ArchiveFormat::TarGz, {{"nullen.bin", {}, int64_t(256) << 20}});
    int64_t seen = 0, atCancel = -1;
    struct CountingSink : RecordingSink {
        int64_t* seen;
        bool Write(const void* data, size_t length) override
        {
            *seen += int64_t(length);
            return RecordingSink::Write(data, length);
        }
    } sink;
    sink.seen = &seen;
    ExtractContext context;
    context.limits.ratioFrom = context.limits.maxUnpacked;
    context.keepGoing = [&] {
        if (seen < (4 << 20))
            return true;
        if (atCancel < 0)
            atCancel = seen;
        return false;
    };
    const Extracted e = ExtractFile(path, context, std::move(sink));
    EXPECT_EQ(e.result.status, ExtractStatus::Cancelled);
    ASSERT_GE(atCancel, 0);
    EXPECT_LE(e.result.unpacked - atCancel, 64 << 10);
}

// Truncated files are Broken; what was read before the cut is kept.
TEST(DocumentExtractorTest, TruncatedFilesAreBroken)
{
    std::string paragraphs;
    for (int i = 0; i < 4000; ++i)
        paragraphs += "<w:p><w:r><w:t>Absatz " + std::to_string(i) + "</w:t></w:r></w:p>";
    const std::string docx = MakeDocx(paragraphs);
    const Extracted d = Extract(docx.substr(0, docx.size() * 2 / 3));
    EXPECT_EQ(d.result.status, ExtractStatus::Broken);

    const std::string tgz = MakeArchive(ArchiveFormat::TarGz, {{"a.txt", "Pflaumenkuchen"}, {"b.txt", paragraphs}});
    const Extracted t = Extract(tgz.substr(0, tgz.size() - 200));
    EXPECT_EQ(t.result.status, ExtractStatus::Broken);
    EXPECT_EQ(t.Text("a.txt"), "Pflaumenkuchen");

    // Cut in the first header; and a magic with nothing of its kind behind it.
    for (const std::string& bytes : {MakeArchive(ArchiveFormat::ZipStored, {{"a.txt", "Pflaumenkuchen"}}).substr(0, 20),
                                     std::string("\x1F\x8B\x08\x00 kein gzip", 14), std::string("7z\xBC\xAF\x27\x1C kein 7z", 14),
                                     (std::string(257, 'x') + "ustar kein tar").append(512, 'x')})
        EXPECT_EQ(Extract(bytes).result.status, ExtractStatus::Broken);
}

// Documents are one segment of the text a reader sees: runs joined, parts
// in order; the label is the document's own ("" for the file itself). An
// EPUB's chapters are segments of their own (EpubChaptersAreSegments).
TEST(DocumentExtractorTest, DocumentsAreTheirText)
{
    const std::string xlsxSheet = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                                  R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>Inline Zelle</t></is></c></row>)"
                                  R"(</sheetData></worksheet>)";
    const std::string xlsxStrings = R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1">)"
                                    R"(<si><t>Geteilter Text</t></si></sst>)";
    const std::string slide = R"(<?xml version="1.0"?><p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                              R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree><p:sp><p:txBody>)"
                              R"(<a:p><a:r><a:t>Folien</a:t></a:r><a:r><a:t>titel</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>)";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> words;
        std::string label = ""; // of the text's segment
    } cases[] = {
        {"docx", MakeDocx(R"(<w:p><w:r><w:t>Pflaumen</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>kuchen</w:t></w:r></w:p><w:p><w:r><w:t>&amp; Sahne</w:t></w:r></w:p>)"),
         {"Pflaumenkuchen\n", "& Sahne"}},
        {"odt", MakeOdt(R"(<text:p>Pflaumen<text:span>kuchen</text:span></text:p><text:h>Rezept</text:h>)"), {"Pflaumenkuchen", "Rezept"}},
        {"xlsx", MakeOoxml({{"xl/sharedStrings.xml", xlsxStrings}, {"xl/worksheets/sheet1.xml", xlsxSheet}}), {"Geteilter Text", "Inline Zelle"}},
        {"pptx", MakeOoxml({{"ppt/slides/slide1.xml", slide}}), {"Folientitel"}, "Folie 1"},
        {"rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}Pflaumen{\b kuchen}\par Gr\'fc\'dfe})", {"Pflaumenkuchen\n", "Grüße"}},
        {"flat odt", R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
                     R"(<office:body><office:text><text:p>Pflaumen<text:span>kuchen</text:span></text:p></office:text></office:body></office:document>)",
         {"Pflaumenkuchen"}},
    };
    for (const auto& c : cases) {
        const Extracted e = Extract(c.bytes);
        EXPECT_EQ(e.result.status, ExtractStatus::Ok) << c.name;
        ASSERT_EQ(e.Labels(), std::vector<std::string>{c.label}) << c.name;
        for (const std::string& word : c.words)
            EXPECT_TRUE(Contains(e.Text(c.label), word)) << c.name << ": " << word << " in\n" << e.Text(c.label);
        EXPECT_FALSE(Contains(e.Text(c.label), "<")) << c.name; // no markup
        // The same document inside a tar.gz is one segment named by its path.
        const Extracted inArchive = Extract(MakeArchive(ArchiveFormat::TarGz, {{"ordner/dok", c.bytes}}));
        EXPECT_EQ(inArchive.result.status, ExtractStatus::Ok) << c.name;
        EXPECT_EQ(inArchive.Text(c.label.empty() ? "ordner/dok" : "ordner/dok/" + c.label), e.Text(c.label)) << c.name;
    }
}

// Every part of an office document a person sees when it is open, in files
// written by python3-docx, python3-openpyxl and python3-odf, with the parts
// none of them writes added by hand (office_documents.py says which): each
// word is found in the segment named for its part, and what no one sees
// (authors, a placeholder's prompt) is not.
TEST(DocumentExtractorTest, EveryVisiblePartIsRead)
{
    const TempDir dir;
    ASSERT_EQ(std::system((std::string(VORLIX_OFFICE_DOCUMENTS) + " '" + dir.path() + "'").c_str()), 0);
    const struct {
        const char* file;
        const char* label;
        const char* word;
    } found[] = {
        {"word.docx", "", "Rumpftext"},
        {"word.docx", "", "Kopfwort"},
        {"word.docx", "", "Kopfwortfuss"},
        {"word.docx", "Kommentare", "Randbemerkung"},
        {"word.docx", "SmartArt", "Smartartknoten"},
        {"word.docx", "word/afchunk.htm", "Einschubtext"},
        {"word.docx", "word/embeddings/Dokument1.docx", "Innendokument"},
        {"book.xlsx", "", "Zellwort"},
        {"book.xlsx", "", "Kopfzeilenwort"},
        {"book.xlsx", "", "Fusszeilenwort"},
        {"book.xlsx", "Kommentare", "Zellnotiz"},
        {"book.xlsx", "Diagramm", "Diagrammtitelwort"},
        {"book.xlsx", "Zeichnung", "Textfeldwort"},
        {"slides.pptx", "Folie 3", "Folienwort"},
        {"slides.pptx", "Notizen", "Notizwort"},
        {"slides.pptx", "Kommentare", "Folienkommentar"},
        {"slides.pptx", "Folienlayout 2", "Layoutwort"},
        {"slides.pptx", "Folienmaster", "Masterwort"},
        {"slides.pptx", "Handzettelmaster", "Handzettelwort"},
        {"slides.pptx", "Diagramm", "Folientitelwort"},
        {"text.odt", "", "Odfrumpf"},
        {"text.odt", "", "Odfnotiz"},
        {"text.odt", "", "Bildtitelwort"},
        {"text.odt", "", "Bildbeschreibungswort"},
        {"text.odt", "Kopf- und Fußzeilen", "Odfkopfwort"},
        {"text.odt", "Object 1", "Objektwort"},
    };
    const struct {
        const char* file;
        const char* word;
    } hidden[] = {
        {"word.docx", "Autorname"},
        {"book.xlsx", "Autorname"},
        {"book.xlsx", "&C"}, // a header's code
        {"slides.pptx", "Platzhalterprompt"},
        {"text.odt", "Autorname"},
    };
    for (const auto& f : found) {
        const Extracted e = ExtractFile(dir / f.file);
        EXPECT_EQ(e.result.status, ExtractStatus::Ok) << f.file;
        std::string text; // parts apart in the package are segments of the same name
        for (const auto& [label, segment] : e.segments)
            if (label == f.label)
                text += segment;
        EXPECT_TRUE(Contains(text, f.word)) << f.file << ": " << f.word << " in \"" << f.label << "\":\n" << text;
    }
    for (const auto& h : hidden)
        for (const auto& [label, text] : ExtractFile(dir / h.file).segments)
            EXPECT_FALSE(Contains(text, h.word)) << h.file << ": " << h.word << " in \"" << label << "\"";
}

// A PDF's pages are segments of their own, also inside an archive (read
// from a copy: in memory, or an unnamed file in the scratch folder).
TEST(DocumentExtractorTest, PdfPagesAreSegments)
{
    const std::string pdf = MakePdf({"Erste Seite", "Pflaumenkuchen"});
    const Extracted whole = Extract(pdf);
    EXPECT_EQ(whole.result.status, ExtractStatus::Ok);
    EXPECT_EQ(whole.Labels(), (std::vector<std::string>{"Seite 1", "Seite 2"}));
    EXPECT_TRUE(Contains(whole.Text("Seite 2"), "Pflaumenkuchen"));

    const std::string zip = MakeArchive(ArchiveFormat::ZipDeflate,
                                        {{"ordner/rezept.pdf", pdf}, {"gesperrt.pdf", MakePdf({"Geheimnis"}, {.needsPassword = true})}, {"z.txt", "danach"}});
    const TempDir scratch;
    const int scratchFd = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const int folderFd : {-1, scratchFd}) {
        ExtractContext context;
        context.scratchFolderFd = folderFd;
        const Extracted e = Extract(zip, context);
        EXPECT_EQ(e.result.status, ExtractStatus::Encrypted) << folderFd;
        EXPECT_TRUE(Contains(e.Text("ordner/rezept.pdf, Seite 2"), "Pflaumenkuchen")) << folderFd;
        EXPECT_EQ(e.Text("z.txt"), "danach") << folderFd;
        EXPECT_FALSE(Contains(e.Text("gesperrt.pdf, Seite 1"), "Geheimnis")) << folderFd;
    }
    ::close(scratchFd);
}

// Without a scratch folder a member that needs seeks is held in memory only
// up to 16 MiB; a larger one is left out as TooLarge, the rest is read.
TEST(DocumentExtractorTest, MemoryCopiesAreBounded)
{
    const TempDir dir;
    const std::string path = dir / "gross.zip";
    std::string noise(17 << 20, '\0'); // does not pack: no ratio to stop at
    uint32_t x = 1;
    for (char& c : noise)
        c = char((x = x * 1664525u + 1013904223u) >> 24);
    const std::string inner = MakeArchive(ArchiveFormat::ZipStored, {{"a.txt", "innen"}, {"rauschen.bin", noise}});
    WriteArchive(path, ArchiveFormat::ZipDeflate, {{"inner.zip", inner}, {"z.txt", "danach"}});
    const Extracted inMemory = ExtractFile(path);
    EXPECT_EQ(inMemory.result.status, ExtractStatus::TooLarge);
    EXPECT_EQ(inMemory.Text("inner.zip/a.txt"), "<none>");
    EXPECT_EQ(inMemory.Text("z.txt"), "danach");

    ExtractContext context;
    context.scratchFolderFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Extracted copied = ExtractFile(path, context);
    ::close(context.scratchFolderFd);
    EXPECT_EQ(copied.result.status, ExtractStatus::Ok);
    EXPECT_EQ(copied.Text("inner.zip/a.txt"), "innen");
}

// Encrypted documents, and archives made by the 7z program: Encrypted, and
// the members libarchive can still read are read.
TEST(DocumentExtractorTest, EncryptedArchives)
{
    // A document with a password keeps its zip plain; its manifest tells.
    const std::string lockedOdt = MakeArchive(
        ArchiveFormat::ZipDeflate,
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml", "\x8F\x13\xC4 verschluesselt"},
         {"META-INF/manifest.xml", R"(<?xml version="1.0"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
                                   R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">)"
                                   R"(<manifest:encryption-data manifest:checksum-type="SHA1/1K"/></manifest:file-entry></manifest:manifest>)"}});
    EXPECT_EQ(Extract(lockedOdt).result.status, ExtractStatus::Encrypted);

    if (std::system("command -v 7z >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "7z is not installed";
    const TempDir dir;
    dir.write("in/geheim.txt", "Geheimnis");
    dir.write("in/offen.txt", "Pflaumenkuchen");
    const auto run = [&](const std::string& args) {
        const std::string command = "cd '" + dir.path() + "/in' && 7z a -bd -y " + args + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    run("-pgeheim ../alles.7z geheim.txt offen.txt");
    run("-pgeheim -mhe=on ../kopf.7z geheim.txt offen.txt");
    run("-tzip ../teils.zip offen.txt");
    run("-tzip -pgeheim ../teils.zip geheim.txt");
    for (const char* name : {"alles.7z", "kopf.7z", "teils.zip"}) {
        const Extracted e = ExtractFile(dir / name);
        EXPECT_EQ(e.result.status, ExtractStatus::Encrypted) << name;
        EXPECT_EQ(e.Text("geheim.txt"), "<none>") << name;
    }
    EXPECT_EQ(ExtractFile(dir / "teils.zip").Text("offen.txt"), "Pflaumenkuchen");
}

// An RTF document cut short or nested too deep is Broken, its text before
// the fault kept; alone and inside an archive.
TEST(DocumentExtractorTest, RtfNotWholeIsBroken)
{
    const struct {
        const char* name;
        std::string rtf;
        ExtractStatus status;
        std::string text;
    } cases[] = {
        {"whole", R"({\rtf1 {\i0\*\cs7 The quick brown fox}})", ExtractStatus::Ok, "The quick brown fox"},
        {"cut short", R"({\rtf1 Pflaumen{\b kuchen)", ExtractStatus::Broken, "Pflaumenkuchen"},
        {"nested too deep", "{\\rtf1 Pflaumenkuchen" + std::string(1100, '{') + "tief" + std::string(1100, '}') + "}", ExtractStatus::Broken,
         "Pflaumenkuchen"},
    };
    for (const auto& c : cases) {
        const Extracted e = Extract(c.rtf);
        EXPECT_EQ(e.result.status, c.status) << c.name;
        EXPECT_EQ(e.Text(""), c.text) << c.name;
        const Extracted inTar = Extract(MakeArchive(ArchiveFormat::Tar, {{"brief.rtf", c.rtf}}));
        EXPECT_EQ(inTar.result.status, c.status) << c.name << " in a tar";
        EXPECT_EQ(inTar.Text("brief.rtf"), c.text) << c.name << " in a tar";
    }
}

// An EPUB's chapters are what its package document lists, whatever their
// names, in the spine's order, each a segment named by its path; without a
// package, its XHTML members as stored.
TEST(DocumentExtractorTest, EpubChaptersAreSegments)
{
    const auto chapter = [](const std::string& body) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>T</title></head><body>)" + body
            + "</body></html>";
    };
    const std::string container = R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
                                  R"(<rootfiles><rootfile full-path="OPS/paket.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)";
    const std::string opf = R"(<?xml version="1.0"?><opf:package xmlns:opf="http://www.idpf.org/2007/opf" version="2.0"><opf:metadata/><opf:manifest>)"
                            R"(<opf:item id="s" href="stil.css" media-type="text/css"/>)"
                            R"(<opf:item id="k2" href="text/zwei.xml" media-type="application/xhtml+xml"/>)"
                            R"(<opf:item id="k1" href="text/eins%20a.xml#anfang" media-type="application/xhtml+xml"/>)"
                            R"(<opf:item id="k3" href="../anhang.html" media-type="application/xhtml+xml"/>)"
                            R"(<opf:item id="nav" href="./inhalt.xhtml" media-type="application/xhtml+xml"/>)"
                            R"(</opf:manifest><opf:spine><opf:itemref idref="k1"/><opf:itemref idref="k2"/><opf:itemref idref="k3"/></opf:spine></opf:package>)";
    // Stored in another order than read: the spine's order holds.
    const std::vector<ArchiveMember> members = {{"mimetype", "application/epub+zip"},
                                                {"OPS/text/zwei.xml", chapter("<p>Zweites Kapitel</p>")},
                                                {"anhang.html", chapter("<p>Anhang</p>")},
                                                {"META-INF/container.xml", container},
                                                {"OPS/paket.opf", opf},
                                                {"OPS/stil.css", "p { Pflaumenkuchen: 1 }"},
                                                {"OPS/inhalt.xhtml", chapter("<p>Inhalt</p>")},
                                                {"OPS/text/eins a.xml", chapter("<h1>Kapitel</h1><p>Pflaumen<em>kuchen</em></p>")}};
    const std::string epub = MakeArchive(ArchiveFormat::ZipDeflate, members);
    const std::vector<std::string> labels = {"OPS/text/eins a.xml", "OPS/text/zwei.xml", "anhang.html", "OPS/inhalt.xhtml"};
    const Extracted e = Extract(epub);
    EXPECT_EQ(e.result.status, ExtractStatus::Ok);
    EXPECT_EQ(e.Labels(), labels);
    EXPECT_EQ(e.Text("OPS/text/eins a.xml"), "Kapitel\nPflaumenkuchen\n");
    EXPECT_TRUE(Contains(e.Text("OPS/text/zwei.xml"), "Zweites Kapitel"));
    EXPECT_TRUE(Contains(e.Text("anhang.html"), "Anhang"));

    const Extracted inTar = Extract(MakeArchive(ArchiveFormat::TarGz, {{"ordner/buch.epub", epub}}));
    EXPECT_EQ(inTar.result.status, ExtractStatus::Ok);
    std::vector<std::string> nested;
    for (const std::string& label : labels)
        nested.push_back("ordner/buch.epub/" + label);
    EXPECT_EQ(inTar.Labels(), nested);
    EXPECT_EQ(inTar.Text("ordner/buch.epub/OPS/text/eins a.xml"), e.Text("OPS/text/eins a.xml"));

    const Extracted simple = Extract(MakeEpub("<h1>Kapitel</h1><p>Pflaumen<em>kuchen</em></p>"));
    EXPECT_EQ(simple.result.status, ExtractStatus::Ok);
    EXPECT_EQ(simple.Labels(), std::vector<std::string>{"OEBPS/chapter1.xhtml"});
    EXPECT_TRUE(Contains(simple.Text("OEBPS/chapter1.xhtml"), "Pflaumenkuchen"));

    const Extracted withoutPackage = Extract(MakeArchive(ArchiveFormat::ZipDeflate, {{"mimetype", "application/epub+zip"},
                                                                                     {"b.xhtml", chapter("<p>Erstes</p>")},
                                                                                     {"a.html", chapter("<p>Zweites</p>")}}));
    EXPECT_EQ(withoutPackage.result.status, ExtractStatus::Ok);
    EXPECT_EQ(withoutPackage.Labels(), (std::vector<std::string>{"b.xhtml", "a.html"}));
    EXPECT_TRUE(Contains(withoutPackage.Text("a.html"), "Zweites"));

    // A chapter the package lists and the zip lacks: the others are read, the
    // book is broken.
    std::vector<ArchiveMember> lacking = members;
    lacking.erase(lacking.begin() + 1);
    const Extracted broken = Extract(MakeArchive(ArchiveFormat::ZipDeflate, lacking));
    EXPECT_EQ(broken.result.status, ExtractStatus::Broken);
    EXPECT_EQ(broken.Labels(), (std::vector<std::string>{"OPS/text/eins a.xml", "anhang.html", "OPS/inhalt.xhtml"}));
}

// A compound file's text is not taken out; one that needs a password says so:
// a new Office file saved with one, an old one whose Word FIB, Excel workbook
// or PowerPoint streams say it is encrypted. The file's own bytes are left to
// the search; a member's are its segment, as those of any member.
TEST(DocumentExtractorTest, CompoundFilesSayWhetherTheyNeedAPassword)
{
    const std::string text = "Pflaumenkuchen";
    const struct {
        const char* name;
        std::string bytes;
        ExtractStatus status;
    } cases[] = {
        {"docx with a password", EncryptedOoxml(), ExtractStatus::Encrypted},
        {"doc", MakeCompoundFile({{"WordDocument", WordStream(false, text)}, {"1Table", std::string(64, '\0')}}), ExtractStatus::Ok},
        {"doc, encrypted", MakeCompoundFile({{"WordDocument", WordStream(true, text)}, {"1Table", std::string(64, '\0')}}), ExtractStatus::Encrypted},
        {"xls", MakeCompoundFile({{"Workbook", WorkbookStream(false, text)}}), ExtractStatus::Ok},
        {"xls, encrypted", MakeCompoundFile({{"Workbook", WorkbookStream(true, text)}}), ExtractStatus::Encrypted},
        {"xls of Excel 5, encrypted", MakeCompoundFile({{"Book", WorkbookStream(true, text)}}), ExtractStatus::Encrypted},
        {"ppt", MakeCompoundFile({{"Current User", CurrentUserStream(false, 14)}, {"PowerPoint Document", PowerPointStream(text, false)}}),
         ExtractStatus::Ok},
        {"ppt, encrypted token", MakeCompoundFile({{"Current User", CurrentUserStream(true, 14)}, {"PowerPoint Document", PowerPointStream(text, false)}}),
         ExtractStatus::Encrypted},
        {"ppt, encrypted session", MakeCompoundFile({{"Current User", CurrentUserStream(false, 14)}, {"PowerPoint Document", PowerPointStream(text, true)}}),
         ExtractStatus::Encrypted},
        {"ppt, encrypted summary",
         MakeCompoundFile({{"Current User", CurrentUserStream(false, 14)}, {"PowerPoint Document", PowerPointStream(text, false)}, {"EncryptedSummary", "x"}}),
         ExtractStatus::Encrypted},
        {"other compound file", MakeCompoundFile({{"Contents", text}}), ExtractStatus::Ok},
        {"a stream named so, not Word's", MakeCompoundFile({{"WordDocument", std::string(12, '\xFF') + text}}), ExtractStatus::Ok},
    };
    for (const auto& c : cases) {
        const Extracted e = Extract(c.bytes);
        EXPECT_EQ(e.result.status, c.status) << c.name;
        EXPECT_TRUE(e.segments.empty()) << c.name;
        const Extracted inZip = Extract(MakeArchive(ArchiveFormat::ZipDeflate, {{"ordner/datei", c.bytes}, {"z.txt", "danach"}}));
        EXPECT_EQ(inZip.result.status, c.status) << c.name << " in a zip";
        EXPECT_EQ(inZip.Text("ordner/datei"), c.bytes) << c.name << " in a zip";
        EXPECT_EQ(inZip.Text("z.txt"), "danach") << c.name << " in a zip";
    }
}

// gzip data whose trailer does not match them are Broken (libarchive does
// not look at it); what came out before is kept. Members one after another
// and zeros padding the end are no fault.
TEST(DocumentExtractorTest, GzipTrailersAreChecked)
{
    const std::string text = "Pflaumenkuchen\n";
    const std::string gz = MakeArchive(ArchiveFormat::Gz, {{"", text}});
    const std::string tgz = MakeArchive(ArchiveFormat::TarGz, {{"a.txt", text}});
    const auto flipped = [](std::string bytes, size_t fromEnd) {
        bytes[bytes.size() - fromEnd] ^= 0x55;
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        ExtractStatus status;
        std::string label, text;
    } cases[] = {
        {"whole", gz, ExtractStatus::Ok, "", text},
        {"crc", flipped(gz, 8), ExtractStatus::Broken, "", text},
        {"length", flipped(gz, 1), ExtractStatus::Broken, "", text},
        {"cut in the trailer", gz.substr(0, gz.size() - 3), ExtractStatus::Broken, "", text},
        {"two members", gz + MakeArchive(ArchiveFormat::Gz, {{"", "Sahne\n"}}), ExtractStatus::Ok, "", text + "Sahne\n"},
        {"second member's crc", gz + flipped(MakeArchive(ArchiveFormat::Gz, {{"", "Sahne\n"}}), 8), ExtractStatus::Broken, "", text + "Sahne\n"},
        {"zeros after the end", gz + std::string(512, '\0'), ExtractStatus::Ok, "", text},
        {"tar.gz", tgz, ExtractStatus::Ok, "a.txt", text},
        {"tar.gz, crc", flipped(tgz, 8), ExtractStatus::Broken, "a.txt", text},
    };
    for (const auto& c : cases) {
        const Extracted e = Extract(c.bytes);
        EXPECT_EQ(e.result.status, c.status) << c.name;
        EXPECT_EQ(e.Text(c.label), c.text) << c.name;
        const Extracted inZip = Extract(MakeArchive(ArchiveFormat::ZipStored, {{"x.gz", c.bytes}}));
        EXPECT_EQ(inZip.result.status, c.status) << c.name << " in a zip";
        EXPECT_EQ(inZip.Text(c.label.empty() ? "x.gz" : "x.gz/" + c.label), c.text) << c.name << " in a zip";
    }
}

uint64_t Le64At(const std::string& bytes, size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

std::string Le(uint64_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i, v >>= 8)
        out += char(v & 0xFF);
    return out;
}

uint32_t Crc(const std::string& bytes) { return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()))); }

// A stored 7z with a plain header whose one coder (Copy, id 00) is made
// Zstandard (id 04 F7 11 01), its CRCs made again: 7-Zip here writes none.
std::string WithZstdCoder(const std::string& archive)
{
    const uint64_t offset = Le64At(archive, 12);
    std::string header = archive.substr(32 + offset, Le64At(archive, 20));
    const std::string copy("\x0B\x01\x00\x01\x01\x00", 6); // folder, 1, not external, 1 coder, id of 1 byte, Copy
    const size_t at = header.find(copy);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return archive;
    header.replace(at, copy.size(), std::string("\x0B\x01\x00\x01\x04\x04\xF7\x11\x01", 9));
    const std::string start = Le(offset, 8) + Le(header.size(), 8) + Le(Crc(header), 4);
    return archive.substr(0, 8) + Le(Crc(start), 4) + start + archive.substr(32, offset) + header;
}

// A method no reader here has is not damage: 7z coders libarchive lacks
// (Zstandard, Deflate64), a zstd window over its 128 MiB.
TEST(DocumentExtractorTest, MethodsWithoutAReaderAreUnsupported)
{
    if (std::system("command -v 7z >/dev/null 2>&1 && command -v zstd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "7z or zstd is not installed";
    const TempDir dir;
    dir.write("in/a.txt", "Pflaumenkuchen\n");
    const std::string in = dir.path() + "/in";
    for (const std::string& command : {"cd '" + in + "' && 7z a -bd -y -m0=Deflate64 ../d64.7z a.txt >/dev/null 2>&1",
                                       "cd '" + in + "' && 7z a -bd -y ../lzma.7z a.txt >/dev/null 2>&1",
                                       "cd '" + in + "' && 7z a -bd -y -m0=Copy -mhc=off ../copy.7z a.txt >/dev/null 2>&1",
                                       // Through a pipe the size is not known: the window stays 256 MiB.
                                       "cd '" + in + "' && zstd -q --long=28 -c < a.txt > ../lang.zst",
                                       "cd '" + in + "' && zstd -q -c < a.txt > ../kurz.zst"})
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    dir.write("zstd.7z", WithZstdCoder(ReadWholeFile(dir / "copy.7z")));
    const struct {
        const char* name;
        ExtractStatus status;
    } cases[] = {{"zstd.7z", ExtractStatus::Unsupported}, {"copy.7z", ExtractStatus::Ok}, {"d64.7z", ExtractStatus::Unsupported}, {"lzma.7z", ExtractStatus::Ok}, {"lang.zst", ExtractStatus::Unsupported}, {"kurz.zst", ExtractStatus::Ok}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFile(dir / c.name).result.status, c.status) << c.name;
        const Extracted inTar = Extract(MakeArchive(ArchiveFormat::Tar, {{c.name, ReadWholeFile(dir / c.name)}}));
        EXPECT_EQ(inTar.result.status, c.status) << c.name << " in a tar";
    }
}

} // namespace
