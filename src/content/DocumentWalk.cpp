#include "content/DocumentWalk.h"


#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "content/CompoundFile.h"
#include "content/EpubPackage.h"
#include "content/GzipInput.h"
#include "content/PdfText.h"
#include "content/RtfText.h"
#include "content/XmlText.h"
#include "platform/FileKind.h"
#include "platform/FolderFiles.h"
#include "platform/ScratchFile.h"

namespace vorlix {

namespace {

constexpr int64_t kMemoryCopyLimit = int64_t(16) << 20;

std::string Join(const std::string& label, std::string_view name)
{
    while (name.starts_with("./"))
        name.remove_prefix(2);
    if (name.empty())
        return label; // the one member of a single compressed file
    if (label.empty())
        return std::string(name);
    std::string joined = label;
    joined += '/';
    joined += name;
    return joined;
}

bool EndsWith(std::string_view name, std::string_view end)
{
    if (name.size() < end.size())
        return false;
    for (size_t i = 0; i < end.size(); ++i) {
        char c = name[name.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

enum class ZipKind { Archive, Ooxml, Odf, Epub };

bool IsChapter(std::string_view name)
{
    return EndsWith(name, ".xhtml") || EndsWith(name, ".html") || EndsWith(name, ".htm");
}

// Whether name matches pattern, where '*' stands for any characters but '/'.
// Our patterns have one '*' at most, so a hostile name costs its length times
// the pattern's.
bool Matches(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return name.empty();
    if (pattern[0] == '*') {
        for (size_t i = 0;; ++i) {
            if (Matches(name.substr(i), pattern.substr(1)))
                return true;
            if (i == name.size() || name[i] == '/')
                return false;
        }
    }
    return !name.empty() && name[0] == pattern[0] && Matches(name.substr(1), pattern.substr(1));
}

// How a part of a document package is read.
enum class PartRead : uint8_t {
    Xml,    // its text, by the row's dialect
    Member, // a file of its own (an embedded document, a chunk of HTML or RTF): as an archive's member
};

// The parts of an OOXML or ODF package that hold text a person sees, in
// the order of the first row that matches, each with its segment's label:
// "" for the document's own text, "#" in it for the number in the part's
// name, "/" alone for the part's folder; a Member is labelled by its path.
// Parts are read in the order the package stores them. A Member's dialect
// is not used: it is told from its first bytes.
struct PackagePart {
    ZipKind kind;
    std::string_view pattern;
    XmlDialect dialect;
    std::string_view label;
    PartRead read = PartRead::Xml;
};

constexpr PackagePart kPackageParts[] = {
    {ZipKind::Ooxml, "word/document.xml", XmlDialect::WordDocument, ""},
    {ZipKind::Ooxml, "word/footnotes.xml", XmlDialect::WordDocument, ""},
    {ZipKind::Ooxml, "word/endnotes.xml", XmlDialect::WordDocument, ""},
    {ZipKind::Ooxml, "word/header*.xml", XmlDialect::WordDocument, ""},
    {ZipKind::Ooxml, "word/footer*.xml", XmlDialect::WordDocument, ""},
    {ZipKind::Ooxml, "word/comments.xml", XmlDialect::WordDocument, "Kommentare"},
    {ZipKind::Ooxml, "word/diagrams/data*.xml", XmlDialect::PresentationSlide, "SmartArt"},
    {ZipKind::Ooxml, "word/charts/chart*.xml", XmlDialect::Chart, "Diagramm"},
    // altChunk parts: Word keeps them beside the document under a name of its own.
    {ZipKind::Ooxml, "word/*.htm", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "word/*.html", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "word/*.mht", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "word/*.mhtml", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "word/*.rtf", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "word/*.txt", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "word/embeddings/*", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "xl/sharedStrings.xml", XmlDialect::SpreadsheetStrings, ""},
    {ZipKind::Ooxml, "xl/worksheets/*.xml", XmlDialect::SpreadsheetSheet, ""},
    {ZipKind::Ooxml, "xl/comments*.xml", XmlDialect::SpreadsheetStrings, "Kommentare"},
    {ZipKind::Ooxml, "xl/comments/*.xml", XmlDialect::SpreadsheetStrings, "Kommentare"},
    {ZipKind::Ooxml, "xl/drawings/drawing*.xml", XmlDialect::PresentationSlide, "Zeichnung"},
    {ZipKind::Ooxml, "xl/diagrams/data*.xml", XmlDialect::PresentationSlide, "SmartArt"},
    {ZipKind::Ooxml, "xl/charts/chart*.xml", XmlDialect::Chart, "Diagramm"},
    {ZipKind::Ooxml, "xl/embeddings/*", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Ooxml, "ppt/slides/slide*.xml", XmlDialect::PresentationSlide, "Folie #"},
    {ZipKind::Ooxml, "ppt/notesSlides/*.xml", XmlDialect::PresentationSlide, "Notizen"},
    {ZipKind::Ooxml, "ppt/comments/*.xml", XmlDialect::PresentationSlide, "Kommentare"},
    {ZipKind::Ooxml, "ppt/slideLayouts/*.xml", XmlDialect::PresentationMaster, "Folienlayout #"},
    {ZipKind::Ooxml, "ppt/slideMasters/*.xml", XmlDialect::PresentationMaster, "Folienmaster"},
    {ZipKind::Ooxml, "ppt/notesMasters/*.xml", XmlDialect::PresentationMaster, "Notizenmaster"},
    {ZipKind::Ooxml, "ppt/handoutMasters/*.xml", XmlDialect::PresentationMaster, "Handzettelmaster"},
    {ZipKind::Ooxml, "ppt/diagrams/data*.xml", XmlDialect::PresentationSlide, "SmartArt"},
    {ZipKind::Ooxml, "ppt/charts/chart*.xml", XmlDialect::Chart, "Diagramm"},
    {ZipKind::Ooxml, "ppt/embeddings/*", XmlDialect::Xhtml, "", PartRead::Member},
    {ZipKind::Odf, "content.xml", XmlDialect::OpenDocument, ""},
    // The master pages' headers and footers.
    {ZipKind::Odf, "styles.xml", XmlDialect::OpenDocument, "Kopf- und Fußzeilen"},
    {ZipKind::Odf, "Object */content.xml", XmlDialect::OpenDocument, "/"},
};

const PackagePart* FindPart(ZipKind kind, std::string_view name)
{
    for (const PackagePart& part : kPackageParts)
        if (part.kind == kind && Matches(name, part.pattern))
            return &part;
    return nullptr;
}

// The label of a part's segment; see PackagePart.
std::string PartLabel(const PackagePart& part, std::string_view name)
{
    if (part.label == "/")
        return std::string(name.substr(0, name.rfind('/')));
    std::string label(part.label);
    if (const size_t hash = label.find('#'); hash != std::string::npos) {
        const size_t end = name.find_last_of("0123456789");
        size_t begin = end;
        while (begin != std::string_view::npos && begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9')
            --begin;
        const std::string_view number = end == std::string_view::npos ? std::string_view() : name.substr(begin, end + 1 - begin);
        label.replace(hash, 1, number);
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
    }
    return label;
}

// The parser of a document's text, fed as its bytes are unpacked.
class TextParser {
public:
    TextParser(XmlDialect dialect, TextSink& sink)
        : xml_(std::make_unique<XmlTextExtractor>(dialect, sink))
    {
    }
    TextParser(DocumentKind kind, TextSink& sink)
    {
        if (kind == DocumentKind::Rtf)
            rtf_ = std::make_unique<RtfTextExtractor>(sink);
        else
            xml_ = std::make_unique<XmlTextExtractor>(XmlDialect::OpenDocument, sink);
    }
    bool Feed(const void* data, size_t length) { return xml_ ? xml_->Feed(data, length) : rtf_->Feed(data, length); }
    // False: the sink stopped, or the document is not whole.
    bool Finish() { return xml_ ? xml_->Finish() : rtf_->Finish() && !rtf_->Broken(); }

private:
    std::unique_ptr<XmlTextExtractor> xml_;
    std::unique_ptr<RtfTextExtractor> rtf_;
};

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            CloseFile(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

void DocumentWalk::File(int fd, int64_t size, DocumentKind kind, const std::string& label, int depth)
{
    switch (kind) {
    case DocumentKind::Zip:
        Zip(fd, size, label, depth);
        break;
    case DocumentKind::SevenZip:
    case DocumentKind::Tar:
    case DocumentKind::Compressed: {
        FileInput input(fd, size, budget_, Top(depth));
        char magic[3] = {};
        if (kind == DocumentKind::Compressed && ReadAt(fd, magic, sizeof magic, 0) == sizeof magic && GzipInput::IsGzip(magic, sizeof magic))
            Gzip(input, label, depth);
        else
            Archive(input, kind, label, depth);
        break;
    }
    case DocumentKind::Pdf: {
        if (Top(depth))
            budget_.Read(0, size);
        ChargingScope charging(sink_, true);
        const ExtractStatus status = ExtractPdfText(fd, size, label, sink_);
        if (status != ExtractStatus::Ok)
            budget_.Fault(status);
        break;
    }
    case DocumentKind::Rtf:
    case DocumentKind::FlatOdf:
    case DocumentKind::None:
        StreamedText(fd, size, kind, label, depth);
        break;
    case DocumentKind::Compound:
        CompoundFile(fd, size, label, depth);
        break;
    }
}

// Its text is not taken out: its bytes are searched as they are, those of
// the file the walk met by the search itself, those of a member here. One
// that needs a password says so, since they hold none of its text.
void DocumentWalk::CompoundFile(int fd, int64_t size, const std::string& label, int depth)
{
    if (!Top(depth))
        StreamedText(fd, size, DocumentKind::None, label, depth);
    if (!budget_.Stopped() && LookAtCompoundFile(fd) == CompoundLook::Encrypted)
        budget_.Fault(ExtractStatus::Encrypted);
}

void DocumentWalk::StreamedText(int fd, int64_t size, DocumentKind kind, const std::string& label, int depth)
{
    ChargingScope charging(sink_, true);
    sink_.BeginSegment(label);
    std::optional<TextParser> parser;
    if (kind != DocumentKind::None)
        parser.emplace(kind, sink_);
    const std::unique_ptr<char[]> block(new char[kArchiveBlock]);
    for (int64_t offset = 0; offset < size;) {
        if (!budget_.Poll())
            return;
        const ssize_t n = ReadAt(fd, block.get(), size_t(std::min<int64_t>(int64_t(kArchiveBlock), size - offset)), offset);
        if (n <= 0)
            break; // shorter than it was: the text so far is all there is
        if (Top(depth))
            budget_.Read(offset, n);
        offset += n;
        if (parser ? !parser->Feed(block.get(), size_t(n)) : !sink_.Write(block.get(), size_t(n))) {
            if (!budget_.Stopped())
                budget_.Fault(ExtractStatus::Broken);
            return;
        }
    }
    if (parser && !parser->Finish() && !budget_.Stopped())
        budget_.Fault(ExtractStatus::Broken);
}

// The next entry of the archive; false at its end, or after a fault, which the
// budget then records.
bool DocumentWalk::NextEntry(ArchiveReader& reader)
{
    const ArchiveReader::Step step = reader.NextEntry();
    if (step == ArchiveReader::Step::Fault && !budget_.Stopped())
        budget_.Fault(reader.FaultStatus());
    return step == ArchiveReader::Step::Entry;
}

void DocumentWalk::Archive(ArchiveInput& input, DocumentKind kind, const std::string& label, int depth)
{
    ArchiveReader reader(input, kind);
    while (NextEntry(reader)) {
        Member(reader, label, depth);
        if (budget_.Stopped() || reader.Fatal())
            return;
    }
}

// Inflated here rather than by libarchive, which reads past a damaged trailer.
void DocumentWalk::Gzip(ArchiveInput& packed, const std::string& label, int depth)
{
    GzipInput input(packed);
    Archive(input, DocumentKind::Compressed, label, depth);
    // A tar ends before the end of its data (the padding of its last
    // record): the rest is inflated too, for the trailer to be checked.
    const void* rest = nullptr;
    ssize_t n;
    while (!budget_.Stopped() && (n = input.Next(&rest)) > 0)
        budget_.Charge(n);
    if (input.Failed() && !budget_.Stopped())
        budget_.Fault(ExtractStatus::Broken);
}

ssize_t DocumentWalk::Pull(ArchiveReader& reader, char* buffer, size_t length)
{
    const ssize_t n = reader.Read(buffer, length);
    if (n < 0) {
        if (!budget_.Stopped())
            budget_.Fault(reader.FaultStatus());
        return -1;
    }
    if (n > 0 && !budget_.Charge(n))
        return -1;
    return n;
}

void DocumentWalk::Member(ArchiveReader& reader, const std::string& label, int depth)
{
    if (!reader.IsRegularFile())
        return;
    if (reader.IsEncrypted()) {
        budget_.Fault(ExtractStatus::Encrypted);
        return;
    }
    const std::string memberLabel = Join(label, reader.Name());
    std::string head(kDocumentSniffBytes, '\0');
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = Pull(reader, head.data() + got, head.size() - got);
        if (n < 0) {
            // Broken early: what came out before the fault is still searched.
            if (got > 0 && !budget_.Stopped()) {
                sink_.BeginSegment(memberLabel);
                sink_.Write(head.data(), got);
            }
            return;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    head.resize(got);
    const DocumentKind kind = SniffDocument(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    if (kind == DocumentKind::None) {
        PlainMember(reader, memberLabel, head);
    } else if (depth + 1 > budget_.Limits().maxDepth) {
        // Searched as its bytes, which do not hold its text as a reader sees it.
        budget_.Fault(ExtractStatus::TooDeep);
        PlainMember(reader, memberLabel, head);
    } else
        NestedMember(reader, kind, memberLabel, std::move(head), depth + 1);
}

void DocumentWalk::PlainMember(ArchiveReader& reader, const std::string& label, const std::string& head)
{
    sink_.BeginSegment(label);
    if (!head.empty() && !sink_.Write(head.data(), head.size()))
        return;
    const std::unique_ptr<char[]> block(new char[kArchiveBlock]);
    for (;;) {
        const ssize_t n = Pull(reader, block.get(), kArchiveBlock);
        if (n <= 0 || !sink_.Write(block.get(), size_t(n)))
            return;
    }
}

void DocumentWalk::NestedMember(ArchiveReader& reader, DocumentKind kind, const std::string& label, std::string head, int depth)
{
    switch (kind) {
    case DocumentKind::Zip:
    case DocumentKind::SevenZip:
    case DocumentKind::Pdf:
    case DocumentKind::Compound:
        CopiedMember(reader, kind, label, head, depth);
        return;
    case DocumentKind::Tar:
    case DocumentKind::Compressed: {
        const bool gzip = GzipInput::IsGzip(head.data(), head.size());
        MemberInput input(reader, std::move(head), budget_);
        if (gzip)
            Gzip(input, label, depth);
        else
            Archive(input, kind, label, depth);
        return;
    }
    case DocumentKind::Rtf:
    case DocumentKind::FlatOdf: {
        sink_.BeginSegment(label);
        TextParser parser(kind, sink_);
        bool fed = parser.Feed(head.data(), head.size());
        const std::unique_ptr<char[]> block(new char[kArchiveBlock]);
        ssize_t n = 0;
        while (fed && (n = Pull(reader, block.get(), kArchiveBlock)) > 0)
            fed = parser.Feed(block.get(), size_t(n));
        if (n == 0 && fed)
            fed = parser.Finish();
        if (!fed && !budget_.Stopped())
            budget_.Fault(ExtractStatus::Broken);
        return;
    }
    case DocumentKind::None:
        break;
    }
}

// A member that is read with seeks is copied first: to an unnamed file below
// the scratch folder, or without one into memory, up to a limit.
void DocumentWalk::CopiedMember(ArchiveReader& reader, DocumentKind kind, const std::string& label, const std::string& head, int depth)
{
    const int folder = budget_.ScratchFolderFd();
    const Descriptor copy(folder >= 0 ? OpenScratchFile(folder) : OpenMemoryFile());
    if (copy.get() < 0) {
        budget_.Stop(ExtractStatus::NoRoom);
        return;
    }
    const int64_t limit = folder >= 0 ? INT64_MAX : kMemoryCopyLimit;
    if (!WriteAllAt(copy.get(), head, 0)) {
        budget_.Stop(ExtractStatus::NoRoom);
        return;
    }
    int64_t size = int64_t(head.size());
    const std::unique_ptr<char[]> block(new char[kArchiveBlock]);
    for (;;) {
        const ssize_t n = Pull(reader, block.get(), kArchiveBlock);
        if (n < 0)
            return;
        if (n == 0)
            break;
        if (size + n > limit) {
            budget_.Fault(ExtractStatus::TooLarge);
            return;
        }
        if (!WriteAllAt(copy.get(), std::string_view(block.get(), size_t(n)), size)) {
            budget_.Stop(ExtractStatus::NoRoom);
            return;
        }
        size += n;
    }
    File(copy.get(), size, kind, label, depth);
}

namespace {

struct ZipLook {
    ZipKind kind = ZipKind::Archive;
    bool encrypted = false; // an ODF document whose parts need a password
};

} // namespace

// The first look at a zip: a document (by its members) or an archive.
static ZipLook LookAtZip(ArchiveReader& reader, const std::function<ssize_t(char*, size_t)>& pull)
{
    bool contentTypes = false, ooxmlPart = false;
    std::string mimetype, manifest;
    while (reader.NextEntry() == ArchiveReader::Step::Entry) {
        const std::string_view name = reader.Name();
        if (name == "[Content_Types].xml")
            contentTypes = true;
        else if (const PackagePart* part = FindPart(ZipKind::Ooxml, name); part && part->read == PartRead::Xml)
            ooxmlPart = true;
        else if ((name == "mimetype" || name == "META-INF/manifest.xml") && reader.IsRegularFile() && !reader.IsEncrypted()) {
            std::string& text = name == "mimetype" ? mimetype : manifest;
            const size_t limit = name == "mimetype" ? 128 : size_t(1) << 20;
            char block[4096];
            ssize_t n;
            while (text.size() < limit && (n = pull(block, sizeof block)) > 0)
                text.append(block, size_t(n));
        }
        // Decided: the rest of the members are not looked at twice.
        const bool odf = mimetype.starts_with("application/vnd.oasis.opendocument.");
        if ((contentTypes && ooxmlPart) || (!mimetype.empty() && (!odf || !manifest.empty())))
            break;
    }
    ZipLook look;
    if (contentTypes && ooxmlPart) {
        look.kind = ZipKind::Ooxml;
    } else if (mimetype.starts_with("application/vnd.oasis.opendocument.")) {
        look.kind = ZipKind::Odf;
        look.encrypted = manifest.find("encryption-data") != std::string::npos;
    } else if (mimetype.starts_with("application/epub+zip")) {
        look.kind = ZipKind::Epub;
    }
    return look;
}

void DocumentWalk::Zip(int fd, int64_t size, const std::string& label, int depth)
{
    ZipLook look;
    {
        FileInput input(fd, size, budget_, Top(depth));
        ArchiveReader reader(input, DocumentKind::Zip);
        look = LookAtZip(reader, [&](char* buffer, size_t length) { return reader.Read(buffer, length); });
    }
    if (!budget_.Poll())
        return;
    FileInput input(fd, size, budget_, Top(depth));
    if (look.kind == ZipKind::Archive) {
        Archive(input, DocumentKind::Zip, label, depth);
        return;
    }
    if (look.encrypted) {
        budget_.Fault(ExtractStatus::Encrypted);
        return;
    }
    if (look.kind == ZipKind::Epub) {
        Epub(fd, size, label, depth);
        return;
    }
    ArchiveReader reader(input, DocumentKind::Zip);
    std::optional<std::string> segment; // the label of the segment written to; none after a member
    while (NextEntry(reader)) {
        const PackagePart* part = FindPart(look.kind, reader.Name());
        if (!part || !reader.IsRegularFile())
            continue;
        if (part->read == PartRead::Member) {
            Member(reader, label, depth);
            segment.reset();
        } else if (reader.IsEncrypted()) {
            budget_.Fault(ExtractStatus::Encrypted);
            continue;
        } else {
            const std::string partLabel = Join(label, PartLabel(*part, reader.Name()));
            if (segment != partLabel) {
                sink_.BeginSegment(partLabel);
                segment = partLabel;
            } else if (!sink_.Write("\n", 1)) { // parts are one text: the last line of one is not run into the next
                return;
            }
            if (!DocumentPartText(reader, part->dialect, sink_))
                return;
        }
        if (budget_.Stopped() || reader.Fatal())
            return;
    }
}

// One XML part of a document; false when nothing more is to be read.
bool DocumentWalk::DocumentPartText(ArchiveReader& reader, XmlDialect dialect, TextSink& sink)
{
    TextParser parser(dialect, sink);
    const std::unique_ptr<char[]> block(new char[kArchiveBlock]);
    for (;;) {
        const ssize_t n = Pull(reader, block.get(), kArchiveBlock);
        if (n < 0)
            return !budget_.Stopped();
        if (n == 0)
            break;
        if (!parser.Feed(block.get(), size_t(n))) {
            if (budget_.Stopped())
                return false;
            budget_.Fault(ExtractStatus::Broken);
            return true;
        }
    }
    if (!parser.Finish()) {
        if (budget_.Stopped())
            return false;
        budget_.Fault(ExtractStatus::Broken);
    }
    return true;
}

namespace {

constexpr size_t kPackageBytes = size_t(4) << 20;  // a container or package document read at most
constexpr int kPackagesKept = 8;                   // .opf members looked at
constexpr int64_t kHeldBytes = int64_t(32) << 20; // chapter text held to put it in the spine's order

// A chapter's text held until the chapters before it are written.
class HeldText : public TextSink {
public:
    void BeginSegment(std::string_view) override {}
    bool Write(const void* data, size_t length) override
    {
        text.append(static_cast<const char*>(data), length);
        return true;
    }
    std::string text;
};

} // namespace

// A member's bytes up to kPackageBytes; what is beyond is not read.
std::string DocumentWalk::SmallMember(ArchiveReader& reader)
{
    std::string text;
    char block[16 << 10];
    ssize_t n;
    while (text.size() < kPackageBytes && (n = Pull(reader, block, sizeof block)) > 0)
        text.append(block, size_t(n));
    return text;
}

// The content documents the package document lists, in the spine's order;
// empty where the container or the package cannot be read.
std::vector<std::string> DocumentWalk::EpubChapters(int fd, int64_t size, int depth)
{
    std::string container;
    std::map<std::string, std::string, std::less<>> packages;
    FileInput input(fd, size, budget_, Top(depth));
    ArchiveReader reader(input, DocumentKind::Zip);
    while (NextEntry(reader) && !budget_.Stopped()) {
        const std::string_view name = reader.Name();
        if (!reader.IsRegularFile() || reader.IsEncrypted())
            continue;
        if (name == "META-INF/container.xml")
            container = SmallMember(reader);
        else if (EndsWith(name, ".opf") && int(packages.size()) < kPackagesKept)
            packages.emplace(std::string(name), SmallMember(reader));
    }
    const std::string root = EpubRootFile(container);
    const auto package = packages.find(root);
    if (package == packages.end())
        return {};
    return EpubContentDocuments(package->second, root);
}

// An EPUB: each chapter a segment named by its path, in the spine's order.
// Chapters stored out of that order are held until their turn, up to
// kHeldBytes in all; one that would go beyond, or whose size the zip does
// not say, is written as it comes.
void DocumentWalk::Epub(int fd, int64_t size, const std::string& label, int depth)
{
    const std::vector<std::string> chapters = EpubChapters(fd, size, depth);
    if (budget_.Stopped())
        return;
    std::map<std::string, size_t, std::less<>> order;
    for (size_t i = 0; i < chapters.size(); ++i)
        order.emplace(chapters[i], i);
    std::vector<bool> written(chapters.size()), met(chapters.size());
    std::map<size_t, std::pair<std::string, std::string>> held; // index -> label, text
    int64_t heldBytes = 0;
    size_t next = 0; // the first chapter not written
    const auto writeHeld = [&](const std::pair<std::string, std::string>& chapter) {
        sink_.BeginSegment(chapter.first);
        heldBytes -= int64_t(chapter.second.size());
        return chapter.second.empty() || sink_.Write(chapter.second.data(), chapter.second.size());
    };
    FileInput input(fd, size, budget_, Top(depth));
    ArchiveReader reader(input, DocumentKind::Zip);
    while (NextEntry(reader)) {
        const std::string_view name = reader.Name();
        size_t index = next;
        if (!chapters.empty()) {
            const auto found = order.find(name);
            if (found == order.end() || met[found->second])
                continue;
            index = found->second;
        } else if (!IsChapter(name)) {
            continue; // no package to go by: every XHTML member, as stored
        }
        if (!reader.IsRegularFile())
            continue;
        if (reader.IsEncrypted()) {
            budget_.Fault(ExtractStatus::Encrypted);
            continue;
        }
        const std::string segment = Join(label, name);
        // A chapter's text is no longer than its XHTML.
        const int64_t most = reader.Size();
        if (chapters.empty() || index == next || most < 0 || heldBytes + most > kHeldBytes) {
            sink_.BeginSegment(segment);
            if (!DocumentPartText(reader, XmlDialect::Xhtml, sink_) || reader.Fatal())
                return;
            if (!chapters.empty())
                written[index] = true;
        } else {
            HeldText hold;
            if (!DocumentPartText(reader, XmlDialect::Xhtml, hold) || reader.Fatal())
                return;
            heldBytes += int64_t(hold.text.size());
            held.emplace(index, std::pair(segment, std::move(hold.text)));
        }
        if (!chapters.empty())
            met[index] = true;
        // The chapters whose turn has come.
        while (next < chapters.size() && (written[next] || held.contains(next))) {
            if (const auto chapter = held.find(next); chapter != held.end()) {
                if (!writeHeld(chapter->second))
                    return;
                held.erase(chapter);
            }
            ++next;
        }
    }
    // Those after a chapter the zip lacks.
    for (const auto& [index, chapter] : held)
        if (!writeHeld(chapter))
            return;
    // A chapter the package lists and the zip lacks: the book is not whole.
    if (!reader.Fatal() && std::find(met.begin(), met.end(), false) != met.end())
        budget_.Fault(ExtractStatus::Broken);
}

} // namespace vorlix
