#include "content/XmlText.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "content/Utf16Decoder.h"
#include "platform/Windows1252.h"

namespace vorlix {

namespace {

// Namespace processing gives names as "uri" kNsSep "local".
constexpr char kNsSep = '\x01';

// Text is handed to the sink in pieces of about this size.
constexpr size_t kOutChunk = 16 * 1024;
// Bytes expat may hold without a parse event: one token (a tag, a comment)
// larger than this is not a document of ours and would be re-scanned on every
// piece fed.
constexpr int64_t kMaxPendingBytes = int64_t(8) << 20;
// Elements open at once; expat keeps each one's name, so a deeper document
// (none of ours nests past a few dozen) is refused before it fills memory.
constexpr size_t kMaxOpen = 4096;
// A text:s of more spaces than this writes this many.
constexpr unsigned kMaxSpaces = 1024;

enum class Ns : uint8_t { None, Word, Sheet, Drawing, MarkupCompat, OdfText, OdfOffice, Xhtml, Other };

Ns NamespaceOf(std::string_view uri)
{
    struct Known {
        std::string_view uri;
        Ns ns;
    };
    static constexpr Known kKnown[] = {
        {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", Ns::Word},
        {"http://purl.oclc.org/ooxml/wordprocessingml/main", Ns::Word},
        {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", Ns::Sheet},
        {"http://purl.oclc.org/ooxml/spreadsheetml/main", Ns::Sheet},
        {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::Drawing},
        {"http://purl.oclc.org/ooxml/drawingml/main", Ns::Drawing},
        {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::MarkupCompat},
        {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", Ns::OdfText},
        {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", Ns::OdfOffice},
        {"http://www.w3.org/1999/xhtml", Ns::Xhtml},
    };
    for (const Known& k : kKnown)
        if (k.uri == uri)
            return k.ns;
    return Ns::Other;
}

struct Name {
    Ns ns = Ns::None;
    std::string_view local;
};

Name SplitName(const XML_Char* name)
{
    const std::string_view full(name);
    const size_t sep = full.find(kNsSep);
    if (sep == std::string_view::npos)
        return {Ns::None, full};
    return {NamespaceOf(full.substr(0, sep)), full.substr(sep + 1)};
}

// The value of the attribute with this namespace and local name; null when absent.
const XML_Char* Attribute(const XML_Char** attrs, Ns ns, std::string_view local)
{
    for (; attrs && attrs[0]; attrs += 2) {
        const Name n = SplitName(attrs[0]);
        if (n.ns == ns && n.local == local)
            return attrs[1];
    }
    return nullptr;
}

// What an open element means for the text.
enum class Kind : uint8_t {
    Other,
    Text,      // its character data is text
    Skip,      // nothing inside is text
    Paragraph, // a line break at its end (ODF: also holds text)
    Run,       // a Word run: tabs and breaks count only inside one
    Cell,      // a spreadsheet cell: one line when it wrote anything
    Body,      // XHTML body
    Pre,       // XHTML pre: whitespace kept
    Block,     // XHTML block: ends a line that has text
    TableCell, // XHTML td/th: a tab after a cell with text
};

// The HTML entities expat does not know, as a reader of an EPUB sees them.
struct HtmlEntity {
    std::string_view name;
    char32_t code;
};

constexpr std::string_view kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
static_assert(std::size(kLatin1Names) == 96, "U+00A0 to U+00FF");

constexpr HtmlEntity kMoreEntities[] = {
    {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160}, {"scaron", 0x161}, {"Yuml", 0x178},
    {"fnof", 0x192},    {"circ", 0x2C6},    {"tilde", 0x2DC},  {"ensp", 0x2002},  {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},   {"lrm", 0x200E},   {"rlm", 0x200F},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A},
    {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E}, {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"bull", 0x2022},   {"hellip", 0x2026}, {"permil", 0x2030}, {"prime", 0x2032}, {"Prime", 0x2033},
    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},  {"trade", 0x2122}, {"larr", 0x2190},
    {"rarr", 0x2192},   {"minus", 0x2212},
};

char32_t HtmlEntityCode(std::string_view name)
{
    for (size_t i = 0; i < std::size(kLatin1Names); ++i)
        if (kLatin1Names[i] == name)
            return char32_t(0xA0 + i);
    for (const HtmlEntity& e : kMoreEntities)
        if (e.name == name)
            return e.code;
    return 0;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsHtmlBlock(std::string_view n)
{
    static constexpr std::string_view kBlocks[] = {
        "p",      "div",   "h1",     "h2",  "h3",  "h4",         "h5",      "h6",     "li",      "tr",
        "section", "blockquote", "article", "aside", "header", "footer", "nav", "figure", "figcaption",
        "ul",     "ol",    "dl",     "dt",  "dd",  "table",      "caption", "address", "hr",     "main",
    };
    return std::find(std::begin(kBlocks), std::end(kBlocks), n) != std::end(kBlocks);
}

int UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    const std::string_view n(name);
    auto same = [&](std::string_view known) {
        return n.size() == known.size()
            && std::equal(n.begin(), n.end(), known.begin(),
                          [](char a, char b) { return (a | 0x20) == (b | 0x20); });
    };
    if (!same("windows-1252") && !same("cp1252"))
        return XML_STATUS_ERROR;
    for (int i = 0; i < 256; ++i)
        info->map[i] = int(Windows1252ToUnicode(uint8_t(i)).value_or(0xFFFD));
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

struct XmlTextExtractor::Impl {
    Impl(XmlDialect d, TextSink& s)
        : dialect(d)
        , sink(s)
    {
    }
    ~Impl()
    {
        if (parser)
            XML_ParserFree(parser);
    }

    void Start(const XML_Char* name, const XML_Char** attrs);
    void End();
    void Characters(const char* s, size_t n);
    Kind Classify(const Name& n, const XML_Char** attrs);
    void Put(std::string_view s);
    void PutText(std::string_view s); // character data, whitespace by the dialect's rule
    void LineBreak();
    void PutCode(char32_t c);
    bool Flush();
    void NoteEvent() { lastEvent = XML_GetCurrentByteIndex(parser); }
    bool Collapses() const { return dialect == XmlDialect::Xhtml || dialect == XmlDialect::OpenDocument; }
    bool TextHere() const;

    XmlDialect dialect;
    TextSink& sink;
    XML_Parser parser = nullptr;
    std::string out;
    bool sinkStopped = false;
    bool refused = false; // an entity declaration, or a token too large
    int64_t fed = 0, lastEvent = 0;

    std::vector<Kind> open; // one per open element
    int skipDepth = 0, runDepth = 0, paraDepth = 0, bodyDepth = 0, preDepth = 0;
    bool cellShared = false, cellWrote = false;
    bool lineHasText = false, pendingSpace = false; // collapsing whitespace
};

Kind XmlTextExtractor::Impl::Classify(const Name& n, const XML_Char** attrs)
{
    // Alternate content repeats what the chosen branch shows.
    if (n.ns == Ns::MarkupCompat && n.local == "Fallback")
        return Kind::Skip;
    switch (dialect) {
    case XmlDialect::WordDocument:
        if (n.ns != Ns::Word)
            return Kind::Other;
        if (n.local == "t")
            return Kind::Text;
        if (n.local == "p")
            return Kind::Paragraph;
        if (n.local == "r")
            return Kind::Run;
        if (runDepth > 0 && skipDepth == 0) { // w:tab is also a tab stop in paragraph properties
            if (n.local == "tab")
                Put("\t");
            else if (n.local == "br" || n.local == "cr")
                Put("\n");
            else if (n.local == "noBreakHyphen")
                Put("-");
        }
        return Kind::Other;
    case XmlDialect::SpreadsheetStrings:
        if (n.ns != Ns::Sheet)
            return Kind::Other;
        if (n.local == "t")
            return Kind::Text;
        if (n.local == "rPh")
            return Kind::Skip;
        if (n.local == "si")
            return Kind::Paragraph;
        return Kind::Other;
    case XmlDialect::SpreadsheetSheet:
        if (n.ns != Ns::Sheet)
            return Kind::Other;
        if (n.local == "c") {
            const XML_Char* type = Attribute(attrs, Ns::None, "t");
            cellShared = type && std::strcmp(type, "s") == 0;
            cellWrote = false;
            return Kind::Cell;
        }
        if (n.local == "t" || (n.local == "v" && !cellShared))
            return Kind::Text;
        if (n.local == "rPh")
            return Kind::Skip;
        return Kind::Other;
    case XmlDialect::PresentationSlide:
        if (n.ns != Ns::Drawing)
            return Kind::Other;
        if (n.local == "t")
            return Kind::Text;
        if (n.local == "p")
            return Kind::Paragraph;
        if (n.local == "br" && skipDepth == 0)
            LineBreak();
        return Kind::Other;
    case XmlDialect::OpenDocument:
        if (n.ns == Ns::OdfOffice && n.local == "annotation")
            return Kind::Skip; // a comment in the margin, not the text
        if (n.ns != Ns::OdfText)
            return Kind::Other;
        if (n.local == "p" || n.local == "h")
            return Kind::Paragraph;
        if (n.local == "tracked-changes")
            return Kind::Skip; // the deleted text of recorded changes
        if (paraDepth > 0 && skipDepth == 0) {
            if (n.local == "s") {
                const XML_Char* c = Attribute(attrs, Ns::OdfText, "c");
                const unsigned count = c ? unsigned(std::min(std::strtoul(c, nullptr, 10), 0xFFFFFFFFul)) : 1;
                for (unsigned i = 0; i < std::min(count, kMaxSpaces); ++i)
                    Put(" ");
                lineHasText = true;
                pendingSpace = false;
            } else if (n.local == "tab") {
                Put("\t");
                lineHasText = true;
                pendingSpace = false;
            } else if (n.local == "line-break") {
                LineBreak();
            }
        }
        return Kind::Text; // its character data is text inside a paragraph
    case XmlDialect::Xhtml:
        if (n.ns != Ns::Xhtml && n.ns != Ns::None)
            return Kind::Other;
        if (n.local == "body")
            return Kind::Body;
        // Ruby glosses (rt, rp) would split the word they stand above.
        if (n.local == "head" || n.local == "script" || n.local == "style" || n.local == "title" || n.local == "rt"
            || n.local == "rp")
            return Kind::Skip;
        if (n.local == "br") {
            if (bodyDepth > 0 && skipDepth == 0)
                LineBreak();
            return Kind::Other;
        }
        if (n.local == "pre")
            return Kind::Pre;
        if (n.local == "td" || n.local == "th")
            return Kind::TableCell;
        return IsHtmlBlock(n.local) ? Kind::Block : Kind::Other;
    }
    return Kind::Other;
}

void XmlTextExtractor::Impl::Start(const XML_Char* name, const XML_Char** attrs)
{
    NoteEvent();
    if (sinkStopped || refused)
        return;
    if (open.size() >= kMaxOpen) {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
        return;
    }
    const Kind kind = Classify(SplitName(name), attrs);
    switch (kind) {
    case Kind::Skip: ++skipDepth; break;
    case Kind::Run: ++runDepth; break;
    case Kind::Paragraph: ++paraDepth; break;
    case Kind::Body: ++bodyDepth; break;
    case Kind::Pre: ++preDepth; break;
    default: break;
    }
    open.push_back(kind);
}

void XmlTextExtractor::Impl::End()
{
    NoteEvent();
    if (open.empty())
        return;
    const Kind kind = open.back();
    open.pop_back();
    if (sinkStopped)
        return;
    const bool seen = skipDepth == 0;
    switch (kind) {
    case Kind::Skip: --skipDepth; break;
    case Kind::Run: --runDepth; break;
    case Kind::Body: --bodyDepth; break;
    case Kind::Pre:
        --preDepth;
        [[fallthrough]];
    case Kind::Block:
        if (seen && lineHasText)
            LineBreak();
        break;
    case Kind::TableCell:
        if (seen && lineHasText) {
            Put("\t");
            pendingSpace = false;
        }
        break;
    case Kind::Paragraph:
        --paraDepth;
        if (seen)
            LineBreak();
        break;
    case Kind::Cell:
        if (cellWrote)
            Put("\n");
        cellWrote = false;
        break;
    default: break;
    }
}

bool XmlTextExtractor::Impl::TextHere() const
{
    if (skipDepth > 0)
        return false;
    switch (dialect) {
    case XmlDialect::Xhtml: return bodyDepth > 0;
    case XmlDialect::OpenDocument:
        return paraDepth > 0 && !open.empty() && (open.back() == Kind::Text || open.back() == Kind::Paragraph);
    default: return !open.empty() && open.back() == Kind::Text;
    }
}

void XmlTextExtractor::Impl::Characters(const char* s, size_t n)
{
    NoteEvent();
    if (sinkStopped || !TextHere())
        return;
    PutText({s, n});
    cellWrote = cellWrote || n > 0;
}

void XmlTextExtractor::Impl::PutText(std::string_view s)
{
    if (!Collapses() || preDepth > 0) {
        Put(s);
        lineHasText = lineHasText || !s.empty();
        return;
    }
    // A run of whitespace is one space, none at a line's start or end.
    size_t i = 0;
    while (i < s.size()) {
        if (IsXmlSpace(s[i])) {
            pendingSpace = lineHasText;
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && !IsXmlSpace(s[j]))
            ++j;
        if (pendingSpace)
            Put(" ");
        Put(s.substr(i, j - i));
        pendingSpace = false;
        lineHasText = true;
        i = j;
    }
}

void XmlTextExtractor::Impl::LineBreak()
{
    Put("\n");
    lineHasText = false;
    pendingSpace = false;
}

void XmlTextExtractor::Impl::PutCode(char32_t c)
{
    char utf8[4];
    PutText({utf8, EncodeUtf8(c, utf8)});
}

void XmlTextExtractor::Impl::Put(std::string_view s)
{
    out.append(s);
    if (out.size() >= kOutChunk && !Flush())
        XML_StopParser(parser, XML_FALSE);
}

bool XmlTextExtractor::Impl::Flush()
{
    if (sinkStopped)
        return false;
    if (!out.empty() && !sink.Write(out.data(), out.size()))
        sinkStopped = true;
    out.clear();
    return !sinkStopped;
}

XmlTextExtractor::XmlTextExtractor(XmlDialect dialect, TextSink& sink)
    : impl_(std::make_unique<Impl>(dialect, sink))
{
    XML_Parser p = XML_ParserCreateNS(nullptr, kNsSep);
    impl_->parser = p;
    if (!p)
        return;
    XML_SetUserData(p, impl_.get());
    XML_SetElementHandler(
        p, [](void* d, const XML_Char* name, const XML_Char** attrs) { static_cast<Impl*>(d)->Start(name, attrs); },
        [](void* d, const XML_Char*) { static_cast<Impl*>(d)->End(); });
    XML_SetCharacterDataHandler(
        p, [](void* d, const XML_Char* s, int n) { static_cast<Impl*>(d)->Characters(s, size_t(n)); });
    XML_SetDefaultHandlerExpand(p, [](void* d, const XML_Char*, int) { static_cast<Impl*>(d)->NoteEvent(); });
    // No document of ours declares entities: refusing every declaration keeps
    // nested expansion (a billion laughs) out before expat's own limit on
    // amplification would have to step in.
    XML_SetEntityDeclHandler(p, [](void* d, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*) {
        auto* impl = static_cast<Impl*>(d);
        impl->refused = true;
        XML_StopParser(impl->parser, XML_FALSE);
    });
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(p, UnknownEncoding, nullptr);
    if (dialect == XmlDialect::Xhtml) {
        // As if an unread external DTD were named: the HTML entities are then
        // reported as skipped instead of failing the document.
        XML_UseForeignDTD(p, XML_TRUE);
        XML_SetSkippedEntityHandler(p, [](void* d, const XML_Char* name, int isParameter) {
            auto* impl = static_cast<Impl*>(d);
            impl->NoteEvent();
            if (isParameter || impl->sinkStopped || !impl->TextHere())
                return;
            if (const char32_t c = HtmlEntityCode(name))
                impl->PutCode(c);
        });
    }
}

XmlTextExtractor::~XmlTextExtractor() = default;

bool XmlTextExtractor::Feed(const void* data, size_t length)
{
    Impl& m = *impl_;
    if (!m.parser || m.sinkStopped || m.refused)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // expat takes an int length.
    while (length > 0) {
        const size_t piece = std::min<size_t>(length, 1 << 30);
        m.fed += int64_t(piece);
        const bool ok = XML_Parse(m.parser, bytes, int(piece), XML_FALSE) == XML_STATUS_OK;
        if (ok && m.fed - m.lastEvent > kMaxPendingBytes)
            m.refused = true;
        if (!ok || m.refused) {
            m.Flush();
            return false;
        }
        bytes += piece;
        length -= piece;
    }
    return m.Flush();
}

bool XmlTextExtractor::Finish()
{
    Impl& m = *impl_;
    if (!m.parser || m.sinkStopped || m.refused)
        return false;
    const bool ok = XML_Parse(m.parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
    return m.Flush() && ok;
}

bool XmlTextExtractor::SinkStopped() const { return impl_->sinkStopped; }

} // namespace vorlix
