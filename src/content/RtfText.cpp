#include "content/RtfText.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/Utf16Decoder.h"
#include "platform/AsciiCase.h"
#include "platform/CodePageDecoder.h"
#include "platform/Windows1252.h"

namespace vorlix {

namespace {

constexpr size_t kOutChunk = 16 * 1024;
constexpr size_t kMaxWord = 32;      // letters of a control word kept; longer ones are junk
constexpr int kMaxParamDigits = 10;  // digits of a parameter read; the rest are dropped
constexpr size_t kMaxDepth = 1024;   // groups deeper than this are junk: skipped, the document broken
constexpr int64_t kMaxFallback = 16; // \ucN beyond this is junk

// Destinations whose text a reader does not see.
bool IsSkippedDestination(std::string_view w)
{
    static constexpr std::string_view kSkipped[] = {
        "fonttbl",   "colortbl",          "stylesheet", "info",      "pict",           "object",
        "listtable", "listoverridetable", "revtbl",     "rsidtbl",   "generator",      "xmlnstbl",
        "themedata", "colorschememapping", "datastore", "latentstyles", "fldinst",     "filetbl",
        "nonshppict", "objdata",          "userprops",  "docvar",
        // A shape's properties, and the picture that stands in for it where
        // shapes are not drawn: its text box is read from \shptxt.
        "sp",        "shprslt",
        // A comment's author, initials, date and anchors, also where \* is left out.
        "atnauthor", "atnid", "atndate", "atntime", "atnref", "atnicn", "atnparent",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), w) != std::end(kSkipped);
}

// Destinations marked optional with \* that hold text a reader sees: a
// comment (its author, \atnauthor, and the other \atn words stay skipped),
// and a shape with its text box.
bool IsReadOptionalDestination(std::string_view w)
{
    return w == "annotation" || w == "shpinst" || w == "shptxt";
}

// Control words that stand for text, with their UTF-8.
std::string_view TextOfWord(std::string_view w)
{
    struct Entry {
        std::string_view word, text;
    };
    static constexpr Entry kWords[] = {
        {"par", "\n"},          {"line", "\n"},         {"row", "\n"},          {"sect", "\n"},
        {"page", "\n"},         {"nestrow", "\n"},      {"tab", "\t"},          {"cell", "\t"},
        {"nestcell", "\t"},     {"emdash", "\u2014"},   {"endash", "\u2013"},   {"bullet", "\u2022"},
        {"lquote", "\u2018"},   {"rquote", "\u2019"},   {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"},
        {"emspace", " "},       {"enspace", " "},       {"qmspace", " "},
    };
    for (const Entry& e : kWords)
        if (e.word == w)
            return e.text;
    return {};
}

// The code page a charset word names, 0 for any other word.
int CodePageOfWord(std::string_view w)
{
    if (w == "ansi")
        return 1252;
    if (w == "mac")
        return 10000;
    if (w == "pc")
        return 437;
    if (w == "pca")
        return 850;
    return 0;
}

// The code page of a font's \fcharset; 0 where the document's applies.
int CodePageOfCharset(int64_t charset)
{
    struct Entry {
        int charset, codePage;
    };
    static constexpr Entry kCharsets[] = {
        {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
        {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
        {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 850},
    };
    for (const Entry& e : kCharsets)
        if (e.charset == charset)
            return e.codePage;
    return 0;
}

constexpr size_t kMaxFonts = 4096;   // font table entries kept
constexpr size_t kMaxDecoders = 32;  // code pages opened; more are junk

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

} // namespace

struct RtfTextExtractor::Impl {
    explicit Impl(TextSink& s)
        : sink(s)
    {
    }

    enum class State : uint8_t { Text, Escape, Word, Param, Hex1, Hex2, Bin };
    struct Group {
        bool skip = false;
        uint8_t fallback = 1; // \uc: characters after \uN that stand in for it
        bool fontTable = false;
        bool optional = false; // skipped for a \* that its destination's word may take back
        int font = -1; // \fN; -1: the default font
    };

    void Byte(uint8_t c);
    void ControlWord();
    void ControlSymbol(uint8_t c);
    void OpenGroup();
    void CloseGroup();
    void TextByte(uint8_t b);
    void Unicode(int64_t value);
    void Text(std::string_view utf8);
    bool SkipsFallback();
    void SetCodePage(int codePage);
    void FontTableWord(bool hasParam, int64_t value);
    CodePageDecoder* DecoderHere();
    void FlushCodePage(bool atEnd = false);
    void FlushSurrogate();
    void Put(std::string_view utf8);
    bool Flush();
    bool Skipping() const { return group.skip || overflow > 0; }
    size_t PlainRun(const uint8_t* bytes, size_t length);

    TextSink& sink;
    bool stopped = false;
    std::string out;

    State state = State::Text;
    Group group;
    std::vector<Group> groups;
    size_t overflow = 0; // groups opened beyond kMaxDepth
    bool tooDeep = false; // some group was opened beyond kMaxDepth
    bool groupStart = false; // nothing read yet since the last '{': where \* may stand
    bool opened = false;  // the document's own group was opened
    std::string word;
    bool negative = false;
    int digits = 0;
    int64_t param = 0;
    int hex = 0;
    int64_t binLeft = 0;
    int fallbackLeft = 0;
    char16_t highSurrogate = 0;

    int documentCodePage = 1252;
    int defaultFont = -1;
    int fontDefined = -1; // the font the font table describes now
    std::map<int64_t, int> fontCodePages;
    std::map<int, std::unique_ptr<CodePageDecoder>> decoders; // null: not known, read as Windows-1252
    CodePageDecoder* pending = nullptr; // decodes codePageBytes
    std::string codePageBytes;
};

void RtfTextExtractor::Impl::Byte(uint8_t c)
{
    for (;;) { // a byte that ends a control word is read again in the new state
        switch (state) {
        case State::Bin:
            if (binLeft > 0) {
                --binLeft;
                return;
            }
            state = State::Text;
            continue;
        case State::Text:
            if (c != '\\' && c != '{' && c != '\r' && c != '\n')
                groupStart = false;
            if (c == '\\')
                state = State::Escape;
            else if (c == '{')
                OpenGroup();
            else if (c == '}')
                CloseGroup();
            else if (c == '\t')
                Text("\t");
            else if (c != '\r' && c != '\n')
                TextByte(c);
            return;
        case State::Escape:
            if (IsLetter(c)) {
                word.assign(1, char(c));
                negative = false;
                digits = 0;
                param = 0;
                state = State::Word;
            } else if (c == '\'') {
                groupStart = false;
                state = State::Hex1;
            } else {
                state = State::Text;
                ControlSymbol(c);
            }
            return;
        case State::Word:
            if (IsLetter(c)) {
                if (word.size() < kMaxWord)
                    word += char(c);
                return;
            }
            if (c == '-' || IsDigit(c)) {
                negative = c == '-';
                state = State::Param;
                if (negative)
                    return;
                continue;
            }
            state = State::Text;
            ControlWord();
            if (c == ' ')
                return;
            continue;
        case State::Param:
            if (IsDigit(c)) {
                if (digits < kMaxParamDigits)
                    param = param * 10 + (c - '0');
                ++digits;
                return;
            }
            state = State::Text;
            ControlWord();
            if (c == ' ')
                return;
            continue;
        case State::Hex1:
            if (HexDigitValue(c) >= 0) {
                hex = HexDigitValue(c);
                state = State::Hex2;
                return;
            }
            state = State::Text;
            continue;
        case State::Hex2:
            state = State::Text;
            if (HexDigitValue(c) >= 0) {
                TextByte(uint8_t(hex * 16 + HexDigitValue(c)));
                return;
            }
            TextByte(uint8_t(hex));
            continue;
        }
    }
}

void RtfTextExtractor::Impl::ControlWord()
{
    const int64_t value = negative ? -param : param;
    const bool hasParam = digits > 0;
    groupStart = false;
    if (word == "bin") {
        binLeft = hasParam ? std::max<int64_t>(value, 0) : 0;
        state = State::Bin;
        return;
    }
    if (group.fontTable && overflow == 0) {
        FontTableWord(hasParam, value);
        return;
    }
    if (group.optional) {
        group.optional = false;
        if (IsReadOptionalDestination(word)) {
            group.skip = false;
            return;
        }
    }
    if (Skipping())
        return;
    if (IsSkippedDestination(word)) {
        group.skip = true;
        group.fontTable = word == "fonttbl";
        return;
    }
    if (word == "f" && hasParam) {
        group.font = int(std::clamp<int64_t>(value, 0, INT32_MAX));
        return;
    }
    if (word == "deff" && hasParam) {
        defaultFont = int(std::clamp<int64_t>(value, 0, INT32_MAX));
        return;
    }
    if (word == "u" && hasParam) {
        Unicode(value);
        fallbackLeft = group.fallback;
        return;
    }
    if (word == "uc") {
        group.fallback = uint8_t(std::clamp<int64_t>(hasParam ? value : 1, 0, kMaxFallback));
        return;
    }
    if (word == "ansicpg" && hasParam) {
        SetCodePage(int(value));
        return;
    }
    if (const int codePage = CodePageOfWord(word)) {
        SetCodePage(codePage);
        return;
    }
    const std::string_view text = TextOfWord(word);
    if (!text.empty() && !SkipsFallback())
        Text(text);
}

void RtfTextExtractor::Impl::ControlSymbol(uint8_t c)
{
    // \* marks an optional destination (few of them hold text) only
    // right after the brace that opens it; elsewhere it means nothing.
    const bool destination = c == '*' && groupStart;
    groupStart = false;
    if (destination) {
        if (overflow == 0 && !group.skip) {
            group.skip = true;
            group.optional = true;
        }
        return;
    }
    if (Skipping() || SkipsFallback())
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}': TextByte(c); break;
    case '~': Text("\u00A0"); break;
    case '_': Text("-"); break;
    case '\r':
    case '\n': Text("\n"); break; // a backslash before a line break is \par
    default: break;               // \- (optional hyphen), \| and the like
    }
}

void RtfTextExtractor::Impl::OpenGroup()
{
    fallbackLeft = 0;
    groupStart = true;
    opened = true;
    if (overflow > 0 || groups.size() >= kMaxDepth) {
        ++overflow;
        tooDeep = true;
        return;
    }
    groups.push_back(group);
    group.optional = false;
}

void RtfTextExtractor::Impl::CloseGroup()
{
    fallbackLeft = 0;
    if (overflow > 0) {
        --overflow;
        return;
    }
    if (groups.empty())
        return; // more closing braces than opening ones
    group = groups.back();
    groups.pop_back();
}

// A stand-in for the last \uN: dropped.
bool RtfTextExtractor::Impl::SkipsFallback()
{
    if (fallbackLeft == 0)
        return false;
    --fallbackLeft;
    return true;
}

void RtfTextExtractor::Impl::TextByte(uint8_t b)
{
    if (Skipping() || SkipsFallback() || b < 0x20) // control characters are junk in RTF text
        return;
    if (b >= 0x80 || !codePageBytes.empty()) { // ASCII is ASCII in every code page, but for a trail byte
        CodePageDecoder* decoder = DecoderHere();
        if (decoder != pending)
            FlushCodePage(true);
        if (decoder) {
            FlushSurrogate();
            pending = decoder;
            codePageBytes += char(b);
            if (codePageBytes.size() >= 256)
                FlushCodePage();
            return;
        }
    }
    char utf8[4];
    Text({utf8, EncodeUtf8(Windows1252ToUnicode(b).value_or(0xFFFD), utf8)});
}

void RtfTextExtractor::Impl::Unicode(int64_t value)
{
    if (Skipping())
        return;
    if (value < -32768 || value > 65535) {
        Text("\uFFFD");
        return;
    }
    // A signed 16-bit number: negative values are the upper half.
    const char16_t u = char16_t(value < 0 ? value + 65536 : value);
    if (u >= 0xD800 && u <= 0xDBFF) {
        FlushSurrogate();
        FlushCodePage();
        highSurrogate = u;
        return;
    }
    char32_t c = u;
    if (u >= 0xDC00 && u <= 0xDFFF) {
        c = highSurrogate ? 0x10000 + ((char32_t(highSurrogate) - 0xD800) << 10) + (u - 0xDC00) : 0xFFFD;
        highSurrogate = 0;
    }
    char utf8[4];
    Text({utf8, EncodeUtf8(c, utf8)});
}

void RtfTextExtractor::Impl::Text(std::string_view utf8)
{
    if (Skipping())
        return;
    FlushSurrogate();
    FlushCodePage();
    Put(utf8);
}

void RtfTextExtractor::Impl::SetCodePage(int codePage)
{
    FlushCodePage(true);
    documentCodePage = codePage;
}

void RtfTextExtractor::Impl::FontTableWord(bool hasParam, int64_t value)
{
    if (!hasParam)
        return;
    if (word == "f")
        fontDefined = int(std::clamp<int64_t>(value, 0, INT32_MAX));
    else if (word == "fcharset" && fontDefined >= 0 && fontCodePages.size() < kMaxFonts)
        fontCodePages[fontDefined] = CodePageOfCharset(value);
}

// The decoder of the code page of the text here (the font's, else the
// document's); null for Windows-1252.
CodePageDecoder* RtfTextExtractor::Impl::DecoderHere()
{
    int codePage = documentCodePage;
    const auto font = fontCodePages.find(group.font >= 0 ? group.font : defaultFont);
    if (font != fontCodePages.end() && font->second != 0)
        codePage = font->second;
    if (codePage == 1252)
        return nullptr;
    auto known = decoders.find(codePage);
    if (known != decoders.end())
        return known->second.get();
    if (decoders.size() >= kMaxDecoders)
        return nullptr;
    auto decoder = std::make_unique<CodePageDecoder>(codePage);
    if (!decoder->Valid())
        decoder.reset();
    return decoders.emplace(codePage, std::move(decoder)).first->second.get();
}

// atEnd: the decoder's text ends here (a lead byte left over is junk).
void RtfTextExtractor::Impl::FlushCodePage(bool atEnd)
{
    if (!pending)
        return;
    std::string utf8;
    pending->Decode(codePageBytes.data(), codePageBytes.size(), atEnd, utf8);
    codePageBytes.clear();
    if (atEnd)
        pending = nullptr;
    Put(utf8);
}

void RtfTextExtractor::Impl::FlushSurrogate()
{
    if (highSurrogate == 0)
        return;
    highSurrogate = 0;
    Put("\uFFFD");
}

void RtfTextExtractor::Impl::Put(std::string_view utf8)
{
    out.append(utf8);
    if (out.size() >= kOutChunk)
        Flush();
}

bool RtfTextExtractor::Impl::Flush()
{
    if (stopped)
        return false;
    if (!out.empty() && !sink.Write(out.data(), out.size()))
        stopped = true;
    out.clear();
    return !stopped;
}

// Plain ASCII text at bytes taken in one go, where nothing is pending that
// would change it; gives the bytes taken (0: read them one by one).
size_t RtfTextExtractor::Impl::PlainRun(const uint8_t* bytes, size_t length)
{
    if (state != State::Text || fallbackLeft > 0 || highSurrogate != 0 || !codePageBytes.empty())
        return 0;
    length = std::min(length, kOutChunk); // the text held stays bounded, whatever the piece fed
    size_t n = 0;
    while (n < length && bytes[n] >= 0x20 && bytes[n] < 0x80 && bytes[n] != '\\' && bytes[n] != '{' && bytes[n] != '}')
        ++n;
    if (n > 0)
        groupStart = false;
    if (n > 0 && !Skipping())
        Put({reinterpret_cast<const char*>(bytes), n});
    return n;
}

RtfTextExtractor::RtfTextExtractor(TextSink& sink)
    : impl_(std::make_unique<Impl>(sink))
{
}

RtfTextExtractor::~RtfTextExtractor() = default;

bool RtfTextExtractor::Feed(const void* data, size_t length)
{
    Impl& m = *impl_;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length && !m.stopped;) {
        const size_t run = m.PlainRun(bytes + i, length - i);
        if (run == 0)
            m.Byte(bytes[i++]);
        i += run;
    }
    return m.Flush();
}

bool RtfTextExtractor::Finish()
{
    Impl& m = *impl_;
    if (m.state == Impl::State::Word || m.state == Impl::State::Param) {
        m.state = Impl::State::Text;
        m.ControlWord();
    }
    m.FlushSurrogate();
    m.FlushCodePage(true);
    return m.Flush();
}

bool RtfTextExtractor::Broken() const
{
    const Impl& m = *impl_;
    return m.tooDeep || !m.opened || !m.groups.empty() || m.overflow > 0 || (m.state == Impl::State::Bin && m.binLeft > 0);
}

} // namespace vorlix
