#include "content/XmlText.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <span>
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
// Text held back to be dropped or rewritten at its element's end, at most.
constexpr size_t kMaxHeld = 64 * 1024;
// A text:s of more spaces than this writes this many.
constexpr unsigned kMaxSpaces = 1024;

enum class Ns : uint8_t {
    None, Word, Sheet, Drawing, Chart, Presentation, MarkupCompat, OdfText, OdfOffice, OdfSvg, Xhtml, Other
};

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
        {"http://schemas.openxmlformats.org/drawingml/2006/chart", Ns::Chart},
        {"http://purl.oclc.org/ooxml/drawingml/chart", Ns::Chart},
        {"http://schemas.openxmlformats.org/presentationml/2006/main", Ns::Presentation},
        {"http://purl.oclc.org/ooxml/presentationml/main", Ns::Presentation},
        {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::MarkupCompat},
        {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", Ns::OdfText},
        {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", Ns::OdfOffice},
        {"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", Ns::OdfSvg},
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

// What an element means for the text.
enum class Kind : uint8_t {
    Other,
    Text,        // its character data is text
    Skip,        // nothing inside is text
    Paragraph,   // a line break at its end (ODF: also holds text)
    Aside,       // a paragraph of its own within one: a comment, an image's title
    Run,         // a Word run: tabs and breaks count only inside one
    Line,        // one line when something inside wrote text: a cell, a data point
    Cell,        // a spreadsheet cell: a Line whose value may be a shared string's number
    CellValue,   // text unless its cell's value is a shared string's number
    Scope,       // values inside are text: a chart's titles, series names and categories
    ScopedText,  // text inside a Scope, numbers elsewhere
    HeaderFooter,// a spreadsheet's header or footer, whose formatting codes are dropped
    Shape,       // a shape on a master: its text is dropped when it is a placeholder's prompt
    Placeholder, // marks the shape it is in
    Body,        // XHTML body
    Pre,         // XHTML pre: whitespace kept
    Block,       // XHTML block: ends a line that has text
    TableCell,   // XHTML td/th: a tab after a cell with text
    Tab,         // inline: a tab
    Break,       // inline: a line break
    Hyphen,      // inline: a hyphen that does not break
    Spaces,      // inline: ODF's text:s, text:c spaces
};

// An element that matters in a dialect; "*" stands for every other element
// of its namespace.
struct Rule {
    Ns ns;
    std::string_view local;
    Kind kind;
};

// Where a dialect's inline marks (tabs, breaks) count.
enum class Inline : uint8_t { Anywhere, InRun, InParagraph, InBody };
// Which character data is text.
enum class TextAt : uint8_t { TextElements, Paragraphs, Body };

// Word's body, headers, footers, notes and comments.
constexpr Rule kWordRules[] = {
    {Ns::Word, "t", Kind::Text},    {Ns::Word, "p", Kind::Paragraph},   {Ns::Word, "r", Kind::Run},
    {Ns::Word, "tab", Kind::Tab},   {Ns::Word, "br", Kind::Break},      {Ns::Word, "cr", Kind::Break},
    {Ns::Word, "noBreakHyphen", Kind::Hyphen},
};
// Shared strings and comments; rPh is a phonetic reading above the text.
constexpr Rule kStringRules[] = {
    {Ns::Sheet, "t", Kind::Text},        {Ns::Sheet, "rPh", Kind::Skip},
    {Ns::Sheet, "si", Kind::Paragraph},  {Ns::Sheet, "comment", Kind::Paragraph},
};
constexpr Rule kSheetRules[] = {
    {Ns::Sheet, "c", Kind::Cell},                {Ns::Sheet, "t", Kind::Text},
    {Ns::Sheet, "v", Kind::CellValue},           {Ns::Sheet, "rPh", Kind::Skip},
    {Ns::Sheet, "oddHeader", Kind::HeaderFooter},  {Ns::Sheet, "oddFooter", Kind::HeaderFooter},
    {Ns::Sheet, "evenHeader", Kind::HeaderFooter}, {Ns::Sheet, "evenFooter", Kind::HeaderFooter},
    {Ns::Sheet, "firstHeader", Kind::HeaderFooter},{Ns::Sheet, "firstFooter", Kind::HeaderFooter},
};
// Slides, notes, drawings, SmartArt data and comments: DrawingML text.
constexpr Rule kSlideRules[] = {
    {Ns::Drawing, "t", Kind::Text},       {Ns::Drawing, "p", Kind::Paragraph}, {Ns::Drawing, "br", Kind::Break},
    {Ns::Presentation, "text", Kind::Text}, {Ns::Presentation, "cm", Kind::Line},
};
// Layouts and masters: a placeholder's text is the prompt an empty one shows
// while editing, not text of the slides.
constexpr Rule kMasterRules[] = {
    {Ns::Drawing, "t", Kind::Text},           {Ns::Drawing, "p", Kind::Paragraph}, {Ns::Drawing, "br", Kind::Break},
    {Ns::Presentation, "sp", Kind::Shape},    {Ns::Presentation, "ph", Kind::Placeholder},
};
constexpr Rule kChartRules[] = {
    {Ns::Drawing, "t", Kind::Text}, {Ns::Drawing, "p", Kind::Paragraph}, {Ns::Drawing, "br", Kind::Break},
    {Ns::Chart, "tx", Kind::Scope}, {Ns::Chart, "cat", Kind::Scope},     {Ns::Chart, "v", Kind::ScopedText},
    {Ns::Chart, "pt", Kind::Line},
};
// ODF: every other element of the text namespace is a span of the paragraph.
constexpr Rule kOdfRules[] = {
    {Ns::OdfText, "p", Kind::Paragraph},        {Ns::OdfText, "h", Kind::Paragraph},
    {Ns::OdfText, "tracked-changes", Kind::Skip}, // the deleted text of recorded changes
    {Ns::OdfText, "s", Kind::Spaces},           {Ns::OdfText, "tab", Kind::Tab},
    {Ns::OdfText, "line-break", Kind::Break},   {Ns::OdfText, "*", Kind::Text},
    {Ns::OdfOffice, "annotation", Kind::Aside}, {Ns::OdfSvg, "title", Kind::Aside},
    {Ns::OdfSvg, "desc", Kind::Aside},
};
// XHTML; elements without a namespace count as XHTML. Ruby glosses (rt, rp)
// would split the word they stand above.
constexpr Rule kXhtmlRules[] = {
    {Ns::Xhtml, "body", Kind::Body},   {Ns::Xhtml, "head", Kind::Skip},  {Ns::Xhtml, "script", Kind::Skip},
    {Ns::Xhtml, "style", Kind::Skip},  {Ns::Xhtml, "title", Kind::Skip}, {Ns::Xhtml, "rt", Kind::Skip},
    {Ns::Xhtml, "rp", Kind::Skip},     {Ns::Xhtml, "br", Kind::Break},   {Ns::Xhtml, "pre", Kind::Pre},
    {Ns::Xhtml, "td", Kind::TableCell}, {Ns::Xhtml, "th", Kind::TableCell},
    {Ns::Xhtml, "p", Kind::Block},     {Ns::Xhtml, "div", Kind::Block},  {Ns::Xhtml, "h1", Kind::Block},
    {Ns::Xhtml, "h2", Kind::Block},    {Ns::Xhtml, "h3", Kind::Block},   {Ns::Xhtml, "h4", Kind::Block},
    {Ns::Xhtml, "h5", Kind::Block},    {Ns::Xhtml, "h6", Kind::Block},   {Ns::Xhtml, "li", Kind::Block},
    {Ns::Xhtml, "tr", Kind::Block},    {Ns::Xhtml, "section", Kind::Block}, {Ns::Xhtml, "blockquote", Kind::Block},
    {Ns::Xhtml, "article", Kind::Block}, {Ns::Xhtml, "aside", Kind::Block}, {Ns::Xhtml, "header", Kind::Block},
    {Ns::Xhtml, "footer", Kind::Block}, {Ns::Xhtml, "nav", Kind::Block},  {Ns::Xhtml, "figure", Kind::Block},
    {Ns::Xhtml, "figcaption", Kind::Block}, {Ns::Xhtml, "ul", Kind::Block}, {Ns::Xhtml, "ol", Kind::Block},
    {Ns::Xhtml, "dl", Kind::Block},    {Ns::Xhtml, "dt", Kind::Block},   {Ns::Xhtml, "dd", Kind::Block},
    {Ns::Xhtml, "table", Kind::Block}, {Ns::Xhtml, "caption", Kind::Block}, {Ns::Xhtml, "address", Kind::Block},
    {Ns::Xhtml, "hr", Kind::Block},    {Ns::Xhtml, "main", Kind::Block},
};

struct DialectRules {
    std::span<const Rule> rules;
    Inline inlineMarks;
    TextAt textAt;
    bool collapses;
};

const DialectRules& RulesOf(XmlDialect dialect)
{
    static const DialectRules kWord{kWordRules, Inline::InRun, TextAt::TextElements, false};
    static const DialectRules kStrings{kStringRules, Inline::Anywhere, TextAt::TextElements, false};
    static const DialectRules kSheet{kSheetRules, Inline::Anywhere, TextAt::TextElements, false};
    static const DialectRules kSlide{kSlideRules, Inline::Anywhere, TextAt::TextElements, false};
    static const DialectRules kMaster{kMasterRules, Inline::Anywhere, TextAt::TextElements, false};
    static const DialectRules kChart{kChartRules, Inline::Anywhere, TextAt::TextElements, false};
    static const DialectRules kOdf{kOdfRules, Inline::InParagraph, TextAt::Paragraphs, true};
    static const DialectRules kXhtml{kXhtmlRules, Inline::InBody, TextAt::Body, true};
    switch (dialect) {
    case XmlDialect::WordDocument: return kWord;
    case XmlDialect::SpreadsheetStrings: return kStrings;
    case XmlDialect::SpreadsheetSheet: return kSheet;
    case XmlDialect::PresentationSlide: return kSlide;
    case XmlDialect::PresentationMaster: return kMaster;
    case XmlDialect::Chart: return kChart;
    case XmlDialect::OpenDocument: return kOdf;
    case XmlDialect::Xhtml: return kXhtml;
    }
    return kSlide;
}

Kind KindOf(const DialectRules& dialect, Name n)
{
    // Alternate content repeats what the chosen branch shows.
    if (n.ns == Ns::MarkupCompat && n.local == "Fallback")
        return Kind::Skip;
    if (n.ns == Ns::None && dialect.textAt == TextAt::Body)
        n.ns = Ns::Xhtml;
    Kind any = Kind::Other;
    for (const Rule& r : dialect.rules) {
        if (r.ns != n.ns)
            continue;
        if (r.local == n.local)
            return r.kind;
        if (r.local == "*")
            any = r.kind;
    }
    return any;
}

// A spreadsheet header's text without its codes: &L, &C and &R begin a part
// (a space), &P, &D, &"Arial,Bold", &12, &KFF0000 and the like format or
// stand for fields, && is an ampersand.
std::string WithoutHeaderCodes(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&' || i + 1 == s.size()) {
            if (s[i] != ' ' || (!out.empty() && out.back() != ' ')) // a field left out leaves one space
                out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == '&') {
            out += '&';
        } else if (c == 'L' || c == 'C' || c == 'R') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else if (c == '"') {
            const size_t close = s.find('"', i + 1);
            i = close == std::string_view::npos ? s.size() : close;
        } else if (c >= '0' && c <= '9') {
            while (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')
                ++i;
        } else if (c == 'K') {
            i = std::min(s.size() - 1, i + 6);
        }
        // Any other letter is a field or a style: dropped.
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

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
        : rules(RulesOf(d))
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
    bool InlineHere() const;
    bool TextHere() const;
    void Hold() { holdFrom = out.size(); }
    std::string Release(); // the text written since Hold, taken back

    const DialectRules& rules;
    TextSink& sink;
    XML_Parser parser = nullptr;
    std::string out;
    size_t holdFrom = std::string::npos; // text from here on is kept back: it may be dropped or rewritten
    bool sinkStopped = false;
    bool refused = false; // an entity declaration, or a token too large
    int64_t fed = 0, lastEvent = 0;

    std::vector<Kind> open; // one per open element
    int skipDepth = 0, runDepth = 0, paraDepth = 0, bodyDepth = 0, preDepth = 0, scopeDepth = 0;
    bool cellShared = false, lineWrote = false, placeholder = false, afterAside = false;
    bool lineHasText = false, pendingSpace = false; // collapsing whitespace
};

bool XmlTextExtractor::Impl::InlineHere() const
{
    if (skipDepth > 0)
        return false;
    switch (rules.inlineMarks) {
    case Inline::Anywhere: return true;
    case Inline::InRun: return runDepth > 0;
    case Inline::InParagraph: return paraDepth > 0;
    case Inline::InBody: return bodyDepth > 0;
    }
    return false;
}

std::string XmlTextExtractor::Impl::Release()
{
    std::string held = out.substr(holdFrom);
    out.resize(holdFrom);
    holdFrom = std::string::npos;
    return held;
}

// The kind of an element, resolved by what is open around it; inline marks
// write their text here.
Kind XmlTextExtractor::Impl::Classify(const Name& n, const XML_Char** attrs)
{
    Kind kind = KindOf(rules, n);
    switch (kind) {
    case Kind::Cell: {
        const XML_Char* type = Attribute(attrs, Ns::None, "t");
        cellShared = type && std::strcmp(type, "s") == 0;
        break;
    }
    case Kind::CellValue: return cellShared ? Kind::Other : Kind::Text;
    case Kind::ScopedText: return scopeDepth > 0 ? Kind::Text : Kind::Other;
    case Kind::Tab:
    case Kind::Hyphen:
    case Kind::Spaces:
        if (InlineHere()) {
            unsigned count = 1;
            if (kind == Kind::Spaces) {
                const XML_Char* c = Attribute(attrs, Ns::OdfText, "c");
                count = c ? unsigned(std::min(std::strtoul(c, nullptr, 10), 0xFFFFFFFFul)) : 1;
            }
            for (unsigned i = 0; i < std::min(count, kMaxSpaces); ++i)
                Put(kind == Kind::Tab ? "\t" : kind == Kind::Hyphen ? "-" : " ");
            lineHasText = true;
            pendingSpace = false;
        }
        break;
    case Kind::Break:
        if (InlineHere())
            LineBreak();
        break;
    default: break;
    }
    // Inside an ODF paragraph, an inline mark's own character data is none.
    if (rules.textAt == TextAt::Paragraphs && (kind == Kind::Tab || kind == Kind::Spaces || kind == Kind::Break))
        return Kind::Text;
    return kind;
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
    case Kind::Aside:
        if (skipDepth == 0 && lineHasText)
            LineBreak();
        [[fallthrough]];
    case Kind::Paragraph:
        ++paraDepth;
        afterAside = false;
        break;
    case Kind::Body: ++bodyDepth; break;
    case Kind::Pre: ++preDepth; break;
    case Kind::Scope: ++scopeDepth; break;
    case Kind::Line:
    case Kind::Cell: lineWrote = false; break;
    case Kind::HeaderFooter:
    case Kind::Shape:
        if (holdFrom == std::string::npos)
            Hold();
        placeholder = false;
        break;
    case Kind::Placeholder: placeholder = true; break;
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
    case Kind::Scope: --scopeDepth; break;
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
        // A paragraph that ended with an aside has its line ended.
        if (seen && !(afterAside && !lineHasText))
            LineBreak();
        afterAside = false;
        break;
    case Kind::Aside:
        --paraDepth;
        if (seen && lineHasText)
            LineBreak();
        afterAside = true;
        break;
    case Kind::Line:
    case Kind::Cell:
        if (lineWrote)
            Put("\n");
        lineWrote = false;
        break;
    case Kind::HeaderFooter:
        if (holdFrom != std::string::npos) {
            const std::string text = WithoutHeaderCodes(Release());
            if (!text.empty()) {
                Put(text);
                Put("\n");
            }
        }
        break;
    case Kind::Shape:
        if (holdFrom != std::string::npos) {
            std::string text = Release();
            if (!placeholder)
                Put(text);
        }
        placeholder = false;
        break;
    default: break;
    }
}

bool XmlTextExtractor::Impl::TextHere() const
{
    if (skipDepth > 0)
        return false;
    switch (rules.textAt) {
    case TextAt::Body: return bodyDepth > 0;
    case TextAt::Paragraphs:
        return paraDepth > 0 && !open.empty()
            && (open.back() == Kind::Text || open.back() == Kind::Paragraph || open.back() == Kind::Aside);
    case TextAt::TextElements: return !open.empty() && (open.back() == Kind::Text || open.back() == Kind::HeaderFooter);
    }
    return false;
}

void XmlTextExtractor::Impl::Characters(const char* s, size_t n)
{
    NoteEvent();
    if (sinkStopped || !TextHere())
        return;
    PutText({s, n});
    lineWrote = lineWrote || n > 0;
}

void XmlTextExtractor::Impl::PutText(std::string_view s)
{
    if (!rules.collapses || preDepth > 0) {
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
    if (holdFrom != std::string::npos && out.size() - holdFrom > kMaxHeld)
        holdFrom = std::string::npos; // no prompt or header is this long: it is text as it stands
    if (holdFrom == std::string::npos && out.size() >= kOutChunk && !Flush())
        XML_StopParser(parser, XML_FALSE);
}

bool XmlTextExtractor::Impl::Flush()
{
    if (sinkStopped)
        return false;
    // Held text stays until its element ends.
    const size_t ready = std::min(holdFrom, out.size());
    if (ready > 0 && !sink.Write(out.data(), ready))
        sinkStopped = true;
    out.erase(0, ready);
    if (holdFrom != std::string::npos)
        holdFrom = 0;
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
