/*
 * Unicode helpers for matching UTF-8 text with or without case. They decode and encode single code
 * points, do simple and full case folding, and give canonical forms. DecodeUtf8 maps each
 * undecodable byte to kInvalidBase plus its value, and the other functions pass such units through
 * unchanged. CanonicalOf gives a code point's NFD form, case-folded on request, from pages built
 * lazily. CodePointsOf goes the other way and lists every code point with a given form. All tables
 * are built on first use and shared between threads.
 */
#include "platform/CaseFold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vorlix::casefold {

namespace {

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool isCont(uint8_t b) { return (b & 0xC0) == 0x80; }

// Folding classes with more than one member, keyed by their folded code point.
// Built once by asking ICU about every code point; a few milliseconds.
const std::unordered_map<char32_t, std::vector<char32_t>>& foldClasses()
{
    static const auto classes = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> m;
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            // Surrogates are not characters, so the scan jumps from 0xD800 straight to 0xE000.
            if (c == 0xD800)
                c = 0xE000;
            const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            if (f == c)
                continue;
            // A class starts with its folded code point, followed by the others that fold to it in
            // ascending order. For example, K folds to k, so the class keyed k begins {k, K, ...}.
            // A code point that nothing else folds to gets no entry.
            auto& members = m[static_cast<char32_t>(f)];
            if (members.empty())
                members.push_back(static_cast<char32_t>(f));
            members.push_back(static_cast<char32_t>(c));
        }
        return m;
    }();
    return classes;
}

// Canonical forms by pages of 256 code points, made on first use: a text touches
// few pages, and a page costs a few hundred ICU calls once per process.
constexpr char32_t kPageBits = 8;
constexpr size_t kPages = ((kInvalidBase + 0x100) >> kPageBits);
using Page = std::array<Canonical, 1u << kPageBits>;

const icu::Normalizer2& nfd()
{
    static const icu::Normalizer2* n = [] {
        UErrorCode e = U_ZERO_ERROR;
        return icu::Normalizer2::getNFDInstance(e);
    }();
    return *n;
}

const icu::Normalizer2& nfc()
{
    static const icu::Normalizer2* n = [] {
        UErrorCode e = U_ZERO_ERROR;
        return icu::Normalizer2::getNFCInstance(e);
    }();
    return *n;
}

Canonical computeCanonical(char32_t c, bool fold)
{
    // Starts as the unit alone. That is the answer for undecodable units, for surrogates, and for
    // forms too long for the four slots.
    Canonical out{1, 0, {c, 0, 0, 0}};
    if (c >= kInvalidBase || (c >= 0xD800 && c <= 0xDFFF))
        return out;
    UErrorCode e = U_ZERO_ERROR;
    icu::UnicodeString s = nfd().normalize(icu::UnicodeString(UChar32(c)), e);
    // The folded text is decomposed again so that folded and unfolded forms are both in NFD.
    if (fold)
        s = nfd().normalize(s.foldCase(), e);
    if (U_FAILURE(e) || s.countChar32() > 4)
        return out;
    out.count = 0;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        out.units[out.count++] = char32_t(s.char32At(i));
    // Taken from the first unit only.
    out.combining = uint8_t(u_getCombiningClass(UChar32(out.units[0])));
    return out;
}

const Page* makePage(size_t index, bool fold)
{
    // Released to a raw pointer because the page stays in gPages for the rest of the process once
    // published.
    auto page = std::make_unique<Page>();
    for (char32_t i = 0; i < page->size(); ++i)
        (*page)[i] = computeCanonical(char32_t(index << kPageBits) + i, fold);
    return page.release();
}

// One row of page slots for fold false and one for fold true. Each slot is null until its page is
// first asked for.
std::atomic<const Page*> gPages[2][kPages];

std::u32string toUtf32(const icu::UnicodeString& s)
{
    std::u32string out;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        out.push_back(char32_t(s.char32At(i)));
    return out;
}

icu::UnicodeString toUnicode(std::u32string_view units)
{
    icu::UnicodeString s;
    for (char32_t u : units)
        s.append(UChar32(u));
    return s;
}

bool hasCanonical(char32_t c, std::u32string_view units, bool fold)
{
    const Canonical& k = CanonicalOf(c, fold);
    return std::u32string_view(k.units, k.count) == units;
}

// The code points that NFC never makes again from their decomposition (the
// Kelvin sign, which is K; the Ohm sign; letters excluded from composition), by
// their canonical form.
const std::multimap<std::u32string, char32_t>& excludedByCanonical(bool fold)
{
    static std::multimap<std::u32string, char32_t> maps[2];
    static std::once_flag once[2];
    // Each of the two maps is filled exactly once, even when threads race to it.
    std::call_once(once[fold], [fold] {
        UErrorCode e = U_ZERO_ERROR;
        const icu::UnicodeSet excluded(icu::UnicodeString(u"[:Full_Composition_Exclusion:]"), e);
        for (icu::UnicodeSetIterator it(excluded); it.next();) {
            if (it.isString())
                continue;
            const char32_t c = char32_t(it.getCodepoint());
            const Canonical k = computeCanonical(c, fold); // not by page: they are spread wide
            maps[fold].emplace(std::u32string(k.units, k.count), c);
        }
    });
    return maps[fold];
}

std::vector<char32_t> computeCodePointsOf(std::u32string_view units, bool fold)
{
    std::vector<char32_t> out;
    // An empty form, or one starting with an undecodable unit, has no composition. A lone such
    // unit maps to itself, and anything else maps to nothing.
    if (units.empty() || units[0] >= kInvalidBase) {
        if (units.size() == 1)
            out.push_back(units[0]);
        return out;
    }
    UErrorCode e = U_ZERO_ERROR;
    const icu::UnicodeString text = toUnicode(units);
    const icu::UnicodeString composed = nfc().normalize(text, e);
    // The composed letter, the code points that decompose to the same but are
    // never composed, then the case variants of all.
    icu::UnicodeSet set;
    // Only a composition to a single code point counts. For example, e plus a combining acute
    // becomes é, while a result of several code points adds nothing.
    if (composed.countChar32() == 1)
        set.add(composed.char32At(0));
    const auto& excluded = excludedByCanonical(fold);
    for (auto [it, last] = excluded.equal_range(std::u32string(units)); it != last; ++it)
        set.add(UChar32(it->second));
    if (fold) {
        set.add(text);
        set.add(composed);
        // Case closure may add forms whose canonical form differs; the check below drops them.
        set.closeOver(USET_CASE_INSENSITIVE);
    }
    for (icu::UnicodeSetIterator it(set); it.next();) {
        if (it.isString())
            continue;
        const char32_t c = char32_t(it.getCodepoint());
        // Only code points whose own canonical form equals units are kept.
        if (hasCanonical(c, units, fold))
            out.push_back(c);
    }
    return out;
}

} // namespace

const Canonical& CanonicalOf(char32_t c, bool fold)
{
    if (c >= kInvalidBase + 0x100)
        c = kInvalidBase; // no such unit; keeps the lookup in bounds
    const size_t index = c >> kPageBits;
    std::atomic<const Page*>& slot = gPages[fold][index];
    const Page* page = slot.load(std::memory_order_acquire);
    if (!page) {
        const Page* made = makePage(index, fold);
        // When two threads build the same page, one compare-exchange wins. On failure, page
        // receives the winner's page, and the loser's copy is deleted.
        if (slot.compare_exchange_strong(page, made, std::memory_order_acq_rel))
            page = made;
        else
            delete made; // another thread was first
    }
    // The low eight bits select the entry within the page.
    return (*page)[c & ((1u << kPageBits) - 1)];
}

const std::vector<char32_t>& CodePointsOf(std::u32string_view units, bool fold)
{
    // Results are cached per form and fold flag for the whole process. Returned references stay
    // valid because std::map never moves its nodes.
    static std::mutex mutex;
    static std::map<std::u32string, std::vector<char32_t>, std::less<>> known[2];
    const std::lock_guard lock(mutex);
    auto it = known[fold].find(units);
    if (it == known[fold].end())
        it = known[fold].emplace(std::u32string(units), computeCodePointsOf(units, fold)).first;
    return it->second;
}

std::u32string_view FullFoldExpansion(char32_t c)
{
    // The few code points whose full folding is longer than their simple one.
    static const std::unordered_map<char32_t, std::u32string> expansions = [] {
        std::unordered_map<char32_t, std::u32string> m;
        UErrorCode e = U_ZERO_ERROR;
        const icu::UnicodeSet changing(icu::UnicodeString(u"[:Changes_When_Casefolded:]"), e);
        for (icu::UnicodeSetIterator it(changing); it.next();) {
            if (it.isString())
                continue;
            const UChar32 x = it.getCodepoint();
            icu::UnicodeString full(x);
            full.foldCase();
            if (full.countChar32() > 1)
                m.emplace(char32_t(x), toUtf32(nfc().normalize(full, e)));
        }
        return m;
    }();
    // No ASCII code point expands under full folding, so the table is not searched.
    if (c < 0x80)
        return {};
    const auto it = expansions.find(c);
    return it == expansions.end() ? std::u32string_view{} : std::u32string_view(it->second);
}

Decoded DecodeUtf8(const uint8_t* p, const uint8_t* end)
{
    const uint8_t b0 = p[0];
    // p must be before end. A byte that starts no valid sequence is consumed alone, so decoding
    // always advances by at least one.
    const Decoded invalid{kInvalidBase + b0, 1};
    if (b0 < 0x80)
        return {b0, 1};
    const ptrdiff_t avail = end - p;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so the range starts at 0xC2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (avail < 2 || !isCont(p[1]))
            return invalid;
        return {(char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F), 2};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (avail < 3 || !isCont(p[1]) || !isCont(p[2]))
            return invalid;
        // No overlong forms, no surrogates.
        if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] > 0x9F))
            return invalid;
        return {(char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F), 3};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (avail < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3]))
            return invalid;
        // After 0xF0, a second byte below 0x90 is overlong; after 0xF4, one above 0x8F would
        // exceed 0x10FFFF.
        if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] > 0x8F))
            return invalid;
        return {(char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
                    | (p[3] & 0x3F),
                4};
    }
    return invalid;
}

char32_t Fold(char32_t unit)
{
    // ASCII is folded inline, without an ICU call.
    if (unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') ? unit + 32 : unit;
    if (unit >= kInvalidBase)
        return unit;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(unit), U_FOLD_CASE_DEFAULT));
}

void Variants(char32_t c, std::vector<char32_t>& out)
{
    // Gives every code point that folds like c, c included; for example, K gives {k, K, ...}.
    // Without a class, c stands alone.
    out.clear();
    if (c >= kInvalidBase) {
        out.push_back(c);
        return;
    }
    const auto& classes = foldClasses();
    const auto it = classes.find(Fold(c));
    if (it == classes.end())
        out.push_back(c);
    else
        out = it->second;
}

// The length follows the value: under 0x80 takes one byte, under 0x800 two, under 0x10000 three,
// and anything else four. For example, é (0xE9) becomes C3 A9.
int EncodeUtf8(char32_t c, uint8_t out[4])
{
    if (c < 0x80) {
        out[0] = uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = uint8_t(0xC0 | (c >> 6));
        out[1] = uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = uint8_t(0xE0 | (c >> 12));
        out[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | (c >> 18));
    out[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
    out[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
    out[3] = uint8_t(0x80 | (c & 0x3F));
    return 4;
}

} // namespace vorlix::casefold
