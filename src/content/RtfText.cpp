#include "content/RtfText.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "content/Utf16Decoder.h"
#include "platform/CodePageDecoder.h"
#include "platform/Windows1252.h"

namespace vorlix {

namespace {

constexpr size_t kOutChunk = 16 * 1024;
constexpr size_t kMaxWord = 32;      // letters of a control word kept; longer ones are junk
constexpr int kMaxParamDigits = 10;  // digits of a parameter read; the rest are dropped
constexpr size_t kMaxDepth = 1024;   // groups deeper than this are junk: skipped
constexpr int64_t kMaxFallback = 16; // \ucN beyond this is junk

// Destinations whose text a reader does not see.
bool IsSkippedDestination(std::string_view w)
{
    static constexpr std::string_view kSkipped[] = {
        "fonttbl",   "colortbl",          "stylesheet", "info",      "pict",           "object",
        "listtable", "listoverridetable", "revtbl",     "rsidtbl",   "generator",      "xmlnstbl",
        "themedata", "colorschememapping", "datastore", "latentstyles", "fldinst",     "filetbl",
        "nonshppict", "objdata",          "userprops",  "docvar",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), w) != std::end(kSkipped);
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

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

int HexValue(uint8_t c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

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
    void FlushCodePage(bool atEnd = false);
    void FlushSurrogate();
    void Put(std::string_view utf8);
    bool Flush();
    bool Skipping() const { return group.skip || overflow > 0; }

    TextSink& sink;
    bool stopped = false;
    std::string out;

    State state = State::Text;
    Group group;
    std::vector<Group> groups;
    size_t overflow = 0; // groups opened beyond kMaxDepth
    std::string word;
    bool negative = false;
    int digits = 0;
    int64_t param = 0;
    int hex = 0;
    int64_t binLeft = 0;
    int fallbackLeft = 0;
    char16_t highSurrogate = 0;

    std::unique_ptr<CodePageDecoder> decoder; // none: Windows-1252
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
            if (HexValue(c) >= 0) {
                hex = HexValue(c);
                state = State::Hex2;
                return;
            }
            state = State::Text;
            continue;
        case State::Hex2:
            state = State::Text;
            if (HexValue(c) >= 0) {
                TextByte(uint8_t(hex * 16 + HexValue(c)));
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
    if (word == "bin") {
        binLeft = hasParam ? std::max<int64_t>(value, 0) : 0;
        state = State::Bin;
        return;
    }
    if (Skipping())
        return;
    if (IsSkippedDestination(word)) {
        group.skip = true;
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
    if (c == '*') { // an optional destination: none of ours holds text
        if (overflow == 0)
            group.skip = true;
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
    if (overflow > 0 || groups.size() >= kMaxDepth) {
        ++overflow;
        return;
    }
    groups.push_back(group);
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
    if (decoder) {
        FlushSurrogate();
        codePageBytes += char(b);
        if (codePageBytes.size() >= 256)
            FlushCodePage();
        return;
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
    FlushCodePage();
    decoder.reset();
    if (codePage == 1252)
        return;
    auto other = std::make_unique<CodePageDecoder>(codePage);
    if (other->Valid())
        decoder = std::move(other);
}

void RtfTextExtractor::Impl::FlushCodePage(bool atEnd)
{
    if (!decoder || (codePageBytes.empty() && !atEnd))
        return;
    std::string utf8;
    decoder->Decode(codePageBytes.data(), codePageBytes.size(), atEnd, utf8);
    codePageBytes.clear();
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

RtfTextExtractor::RtfTextExtractor(TextSink& sink)
    : impl_(std::make_unique<Impl>(sink))
{
}

RtfTextExtractor::~RtfTextExtractor() = default;

bool RtfTextExtractor::Feed(const void* data, size_t length)
{
    Impl& m = *impl_;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length && !m.stopped; ++i)
        m.Byte(bytes[i]);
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

} // namespace vorlix
