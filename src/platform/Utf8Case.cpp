/*
 * Gives UTF-8 text the forms used to compare names with patterns: plain lower case, simple case
 * folding for names and full folding for typed patterns, each then composed to NFC. Every function
 * walks the bytes with casefold's decoder and copies a byte it cannot decode unchanged. ICU's
 * normalizer is only called when mayCompose finds a code point at or above U+0300 and no invalid
 * byte. FullFoldOf and the two length functions let a matcher step through a name character by
 * character, taking a "?" as a base character with its combining marks.
 */
#include "platform/Utf8Case.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "platform/CaseFold.h"

namespace vorlix {

namespace {

// Maps every character of a UTF-8 text through map (ASCII letters lower-cased
// directly); bytes that are not valid UTF-8 stay as they are.
template <class Map>
void MapUtf8Into(std::string_view text, std::string& out, Map map)
{
    // out is cleared so a reused buffer holds only this text; most characters keep their byte
    // length, so the input size serves as a first capacity.
    out.clear();
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        const uint8_t b = *s;
        if (b < 0x80) {
            // ASCII never reaches map: 'A' (0x41) plus 32 gives 'a' (0x61), and every other ASCII
            // byte is copied as it is.
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++s;
            continue;
        }
        const casefold::Decoded u = casefold::DecodeUtf8(s, end);
        // A unit at or above kInvalidBase marks bytes that are not valid UTF-8, and its first byte
        // is kept as it stands.
        if (u.unit >= casefold::kInvalidBase) {
            out.push_back(static_cast<char>(b));
        } else {
            uint8_t buf[4];
            const int n = casefold::EncodeUtf8(map(u.unit), buf);
            out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        }
        s += u.length;
    }
}

} // namespace

void LowerUtf8Into(std::string_view text, std::string& out)
{
    MapUtf8Into(text, out, [](char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); });
}

std::string LowerUtf8(std::string_view text)
{
    std::string out;
    LowerUtf8Into(text, out);
    return out;
}

namespace {

// Composing can change a valid text only where it holds a character from the
// combining marks (U+0300) on: below them every character is already composed,
// which keeps ICU out of the way of German names.
bool mayCompose(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = s + text.size();
    bool high = false;
    while (s < end) {
        if (*s < 0x80) {
            ++s;
            continue;
        }
        const casefold::Decoded u = casefold::DecodeUtf8(s, end);
        if (u.unit >= casefold::kInvalidBase)
            return false;
        // For "Müller" every code point (ü is U+00FC) lies below U+0300, so high stays false and
        // ICU is never called; an invalid byte returns false at once.
        high = high || u.unit >= 0x300;
        s += u.length;
    }
    return high;
}

const icu::Normalizer2* nfc()
{
    // The lambda runs once for the static; if ICU fails, it stores nullptr, and composeInto then
    // reports that nothing changed.
    static const icu::Normalizer2* n = [] {
        UErrorCode e = U_ZERO_ERROR;
        const icu::Normalizer2* made = icu::Normalizer2::getNFCInstance(e);
        return U_SUCCESS(e) ? made : nullptr;
    }();
    return n;
}

// NFC of a valid UTF-8 text into out, where it is not already; false where it is.
bool composeInto(std::string_view text, std::string& out)
{
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* n = nfc();
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    // Text that is already composed returns early without a copy, so the caller keeps its own
    // view.
    if (!n || n->isNormalizedUTF8(piece, e) || U_FAILURE(e))
        return false;
    std::string composed;
    icu::StringByteSink<std::string> sink(&composed);
    // The result goes into a local string and is moved into out only on success, so a failed
    // normalization leaves out as it was.
    n->normalizeUTF8(0, piece, sink, nullptr, e);
    if (U_FAILURE(e))
        return false;
    out = std::move(composed);
    return true;
}

void appendUtf8(char32_t c, std::string& out)
{
    uint8_t buf[4];
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(casefold::EncodeUtf8(c, buf)));
}

} // namespace

std::string_view NameKey(std::string_view name, bool caseSensitive, std::string& scratch)
{
    if (caseSensitive)
        return mayCompose(name) && composeInto(name, scratch) ? std::string_view(scratch) : name;
    // Without the case rule scratch is always filled and returned, even when nothing changed; the
    // simple fold keeps ß as one code point.
    MapUtf8Into(name, scratch, [](char32_t c) { return casefold::Fold(c); });
    if (mayCompose(scratch))
        composeInto(std::string(scratch), scratch);
    return scratch;
}

std::string PatternKey(std::string_view typed, bool caseSensitive)
{
    std::string out;
    if (!caseSensitive) {
        const auto* s = reinterpret_cast<const uint8_t*>(typed.data());
        const auto* end = s + typed.size();
        while (s < end) {
            const casefold::Decoded u = casefold::DecodeUtf8(s, end);
            if (u.unit >= casefold::kInvalidBase) {
                out.push_back(static_cast<char>(*s));
            } else if (const std::u32string_view full = casefold::FullFoldExpansion(u.unit); !full.empty()) {
                for (char32_t c : full)
                    appendUtf8(c, out);
            } else {
                appendUtf8(casefold::Fold(u.unit), out);
            }
            s += u.length;
        }
    } else {
        out.assign(typed);
    }
    if (mayCompose(out))
        composeInto(std::string(out), out);
    return out;
}

bool FullFoldOf(const char* s, size_t n, std::string& out)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    const casefold::Decoded u = casefold::DecodeUtf8(p, p + n);
    // The bytes must form exactly one valid character: two characters, or one with a stray byte
    // after it, give false.
    if (u.unit >= casefold::kInvalidBase || u.length != n)
        return false;
    const std::u32string_view full = casefold::FullFoldExpansion(u.unit);
    if (full.empty())
        return false;
    out.clear();
    for (char32_t c : full)
        appendUtf8(c, out);
    return true;
}

size_t NameCharLength(const char* s, const char* end)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    const auto* e = reinterpret_cast<const uint8_t*>(end);
    size_t n = p[0] < 0x80 ? 1 : casefold::DecodeUtf8(p, e).length;
    // Combining marks are never ASCII, so an ASCII byte ends the run; an invalid byte or a
    // character of combining class 0 ends it too. For "e" followed by U+0301 the result is 3.
    while (p + n < e && p[n] >= 0x80) {
        const casefold::Decoded mark = casefold::DecodeUtf8(p + n, e);
        if (mark.unit >= casefold::kInvalidBase || u_getCombiningClass(static_cast<UChar32>(mark.unit)) == 0)
            break;
        n += mark.length;
    }
    return n;
}

size_t Utf8CharLength(const char* s, const char* end)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    if (p[0] < 0x80)
        return 1;
    return casefold::DecodeUtf8(p, reinterpret_cast<const uint8_t*>(end)).length;
}

} // namespace vorlix
