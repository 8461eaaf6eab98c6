#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/Utf8Case.h"
#include "search/MaskList.h"
#include "search/TBaseSearch.h"
#include "search/TMyFF.h"
#include "search/WildcardMatch.h"

using namespace vorlix;

namespace {

using List = std::vector<std::string>;

// Matches a typed pattern text as the walker does.
bool matches(const std::string& masks, const std::string& name, bool caseSensitive = false)
{
    myFFRecr c;
    c.IncludeMasks = masks;
    c.CmpCaseSensitive = caseSensitive;
    TMyFF ff(c);
    return ff.MatchesInclude(name, caseSensitive);
}

bool excludes(const std::string& masks, const std::string& name, bool caseSensitive)
{
    myFFRecr c;
    c.ExcludeMasks = masks;
    TMyFF ff(c);
    return ff.MatchesExclude(name, caseSensitive);
}

// Reference: split both sides into characters and match by dynamic programming.
std::vector<std::string> chars(const std::string& s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8CharLength(s.data() + i, s.data() + s.size());
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Without the case rule: the name's characters in their simple folding, the
// pattern's in their full one, and a name character also matches the text of its
// full folding (ß: "ss"). Folding by ICU directly.
std::string icuFold(const std::string& c, bool full)
{
    if (c.size() == 1 && uint8_t(c[0]) >= 0x80)
        return c; // a byte that is no UTF-8
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(c);
    if (full) {
        u.foldCase();
    } else {
        const UChar32 f = u_foldCase(u.char32At(0), U_FOLD_CASE_DEFAULT);
        u = icu::UnicodeString(f);
    }
    std::string out;
    return u.toUTF8String(out);
}

bool referenceMatch(const std::string& name, const std::string& pattern, bool fold = false)
{
    std::vector<std::string> n = chars(name), nFull, p;
    for (const std::string& c : chars(pattern))
        if (fold && c != "*" && c != "?")
            for (const std::string& f : chars(icuFold(c, true)))
                p.push_back(f);
        else
            p.push_back(c);
    for (std::string& c : n) {
        nFull.push_back(fold ? icuFold(c, true) : c);
        if (fold)
            c = icuFold(c, false);
    }
    // m[i][j]: the first i pattern characters match the first j name characters.
    std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(n.size() + 1, false));
    m[0][0] = true;
    for (size_t i = 0; i <= p.size(); ++i) {
        for (size_t j = 0; j <= n.size(); ++j) {
            if (!m[i][j])
                continue;
            if (i < p.size() && p[i] == "*") {
                m[i + 1][j] = true;
                if (j < n.size())
                    m[i][j + 1] = true;
            }
            if (i < p.size() && j < n.size() && (p[i] == "?" || p[i] == n[j]))
                m[i + 1][j + 1] = true;
            // The full folding of the name character, spelled by several pattern characters.
            std::string text;
            for (size_t k = i; j < n.size() && k < p.size() && p[k] != "*" && p[k] != "?"; ++k) {
                text += p[k];
                if (text == nFull[j] && k > i)
                    m[k + 1][j + 1] = true;
            }
        }
    }
    return m[p.size()][n.size()];
}

} // namespace

TEST(BuildMaskList, PreparesTypedPatterns)
{
    const struct {
        const char* text;
        bool caseSensitive;
        List expected;
    } cases[] = {
        {"", false, {}},
        {"*", false, {}},
        {"*;*.txt", false, {}},
        {"rep", false, {"*rep*"}},
        {"rep*", false, {"rep*"}},
        {"*rep", false, {"*rep*"}},
        {"a??", false, {"*a??*"}},
        {"*.TXT", false, {"*.txt"}},
        {"*.TXT", true, {"*.TXT"}},
        {"ÄRGER", false, {"*ärger*"}},
        {"*.txt;*.doc", false, {"*.txt", "*.doc"}},
        {"*.txt,*.doc", false, {"*.txt", "*.doc"}},
        {"*.txt; *.doc", false, {"*.txt", " *.doc"}},
        {"a;;b", false, {"*a*", "**", "*b*"}},
        {"a\r\nb\n", false, {"*a*", "*b*"}},
        {"a\rb\n\nc", false, {"*a*", "*b*", "**", "*c*"}},
        {"x*;y", false, {"x*", "*y*"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildMaskList(c.text, c.caseSensitive), c.expected) << c.text;
}

TEST(WildcardMatch, NamesAgainstTypedPatterns)
{
    const struct {
        const char* masks;
        const char* name;
        bool caseSensitive;
        bool match;
    } cases[] = {
        {"*.txt", "a.txt", false, true},       {"*.txt", ".txt", false, true},
        {"*.txt", "a.txt.txt", false, true},   {"*.txt", "a.txt2", false, false},
        {"*.TXT", "notes.txt", false, true},   {"*.TXT", "NOTES.TXT", true, true},
        {"*.TXT", "notes.txt", true, false},   {"rep", "report.doc", false, true},
        {"rep", "Prepare.txt", false, true},   {"rep*", "report.doc", false, true},
        {"rep*", "prepare.txt", false, false}, {"read?e.txt", "readme.txt", false, true},
        {"readme.txt", "readme.txt", false, true}, {"readme.txt", "xreadme.txt", false, false},
        {".txt", ".txt", false, true},         {".txt", "a.txt", false, false},
        {"a??", "xaby", false, true},          {"*.txt; *.doc", " x.doc", false, true},
        {"*.txt; *.doc", "x.doc", false, false}, {"*ärger*", "GROSSER ÄRGER.txt", false, true},
        {"*ärger*", "GROSSER ÄRGER.txt", true, false}, {"?.txt", "ä.txt", false, true},
        {"??.txt", "ä.txt", false, false},     {"*a*b*c*", "xaxbxcx", true, true},
        {"*a*b*c*", "xaxcxbx", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.masks, c.name, c.caseSensitive), c.match) << c.masks << " ~ " << c.name;
    // Raw patterns, as prepared lists hold them.
    EXPECT_TRUE(WildcardMatch("bbbbba", "*?ba"));
    EXPECT_TRUE(WildcardMatch("abbbb", "?*?b?"));
    EXPECT_FALSE(WildcardMatch("bab", "*a"));
    EXPECT_TRUE(WildcardMatch("a", "a*"));
    EXPECT_TRUE(WildcardMatch("", ""));
    EXPECT_FALSE(WildcardMatch("a", ""));
    EXPECT_TRUE(WildcardMatch("", "*"));
    EXPECT_FALSE(WildcardMatch("", "?"));
}

TEST(WildcardMatch, ExcludeListSwitchesAndMatches)
{
    EXPECT_FALSE(excludes("*", "egal.txt", false));
    EXPECT_TRUE(excludes("a;;b", "zzz", false)); // "**" excludes every name
    EXPECT_TRUE(excludes("*.bak", "Alt.BAK", false));
    EXPECT_FALSE(excludes("*.bak", "Alt.BAK", true));
}

TEST(WildcardMatch, AgreesWithReferenceOnRandomInput)
{
    std::mt19937 rng(4711);
    const std::vector<std::string> nameAlphabet = {"a", "A", "b", "ä", "Ä", "ß", "s", "ẞ", "\xff", "."};
    const std::vector<std::string> patAlphabet = {"a", "A", "b", "ä", "Ä", "ß", "S", "ẞ", "\xff", ".", "*", "?"};
    auto make = [&](const std::vector<std::string>& alphabet, int maxLen) {
        std::string s;
        const int len = static_cast<int>(rng() % static_cast<unsigned>(maxLen + 1));
        for (int i = 0; i < len; ++i)
            s += alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string name = make(nameAlphabet, 9);
        // A "." keeps the typed pattern as it is, so the reference sees the same pattern.
        const std::string pattern = make(patAlphabet, 6) + "." + make(patAlphabet, 2);
        ASSERT_EQ(WildcardMatch(name, pattern), referenceMatch(name, pattern))
            << "name «" << name << "» pattern «" << pattern << "»";
        ASSERT_EQ(matches(pattern, name, true), referenceMatch(name, pattern)) << name << " ~ " << pattern;
        ASSERT_EQ(matches(pattern, name, false), referenceMatch(name, pattern, true))
            << name << " ~ " << pattern;
    }
}

TEST(NameCase, WildcardsTakeWholeCharacters)
{
    const struct {
        const char* typed;
        const char* name;
        bool caseSensitive;
        bool equal;
    } cases[] = {
        {"Stra?e.txt", "Straße.txt", false, true},      // ? is the ß, not half of its "ss"
        {"Stra??e.txt", "Straße.txt", false, false},
        {"Stra??e.txt", "STRASSE.txt", false, true},
        {"Gr?ße.txt", "Gro\u0308ße.txt", false, true}, // ? is o with its mark
        {"Gr?ße.txt", "Gro\u0308ße.txt", true, true},
        {"Größe.txt", "Gro\u0308ße.txt", true, true},  // NFC and NFD with the case rule, too
        {"Größe.txt", "GRÖSSE.txt", true, false},
        {"*sse.txt", "Maße.txt", false, true},
        {"*ase.txt", "Maße.txt", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.typed, c.name, c.caseSensitive), c.equal) << c.typed << " / " << c.name;
}

// Names and contents follow one case rule, the folding: what the content search
// takes as equal, the name test takes as equal, and what it tells apart, both do.
TEST(NameCase, NamesFoldLikeContents)
{
    const struct {
        const char* typed;
        const char* name;
        bool equal;
    } cases[] = {
        {"σοφος", "ΣΟΦΟΣ", true}, {"σοφος", "σοφoς", false}, {"ς", "σ", true}, {"ς", "Σ", true},
        {"ſ", "s", true},         {"ſ", "S", true},          {"straße", "STRAẞE", true},
        {"k", "\u212A", true},    // Kelvin sign
        {"İ", "i", false},        {"ı", "I", false},         {"ärger", "ÄRGER", true},
        // Full folding and NFC = NFD.
        {"strasse", "Straße", true}, {"STRAẞE", "strasse", true}, {"straße", "STRASSE", true},
        {"Größe", "GRO\u0308SSE", true}, {"gro\u0308sse", "Größe", true}, {"file", "\uFB01LE", true},
        {"groe", "Gro\u0308e", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.name);
        // The typed text as a name pattern, whole name; "." keeps it as typed.
        EXPECT_EQ(matches(std::string(c.typed) + ".txt", std::string(c.name) + ".txt"), c.equal);
        // The typed text as a content pattern in a block that holds the name.
        TBaseSearch content;
        content.SetPattern(c.typed);
        content.SetCaseSensitive(false);
        const std::string block = std::string("<") + c.name + ">";
        content.SetBuffer(block.data(), static_cast<int64_t>(block.size()));
        EXPECT_EQ(content.FindFirst() != -1, c.equal);
    }
}

// Every full folding of the Unicode tables (the F rows: a character that folds to
// several) is one text with what it folds to, in names and in contents alike.
TEST(NameCase, FullFoldingRowsOfTheUnicodeTable)
{
    std::ifstream table("/usr/share/unicode/CaseFolding.txt");
    if (!table)
        GTEST_SKIP() << "no CaseFolding.txt (Debian package unicode-data)";
    auto utf8 = [](std::istringstream& codes) {
        icu::UnicodeString u;
        for (unsigned c = 0; codes >> std::hex >> c;)
            u.append(UChar32(c));
        std::string out;
        return u.toUTF8String(out);
    };
    int rows = 0;
    for (std::string line; std::getline(table, line);) {
        // "00DF; F; 0073 0073; # LATIN SMALL LETTER SHARP S"
        std::vector<std::string> fields;
        std::istringstream in(line.substr(0, line.find('#')));
        for (std::string f; std::getline(in, f, ';');)
            fields.push_back(f);
        if (fields.size() < 3 || fields[1].find('F') == std::string::npos)
            continue;
        std::istringstream code(fields[0]), mapping(fields[2]);
        const std::string character = utf8(code), folded = utf8(mapping);
        SCOPED_TRACE(fields[0] + " ->" + fields[2]);
        ++rows;
        EXPECT_TRUE(matches("*" + folded + "*", "x" + character + ".txt"));
        EXPECT_TRUE(matches("*" + character + "*", "x" + folded + ".txt"));
        for (const auto& [pattern, text] : {std::pair{folded, character}, std::pair{character, folded}}) {
            TBaseSearch content;
            content.SetPattern(pattern);
            const std::string block = "<" + text + ">";
            content.SetBuffer(block.data(), static_cast<int64_t>(block.size()));
            EXPECT_EQ(content.FindFirst(), 1) << "«" << pattern << "» in «" << block << "»";
        }
    }
    EXPECT_GT(rows, 100); // the table was read, not skipped line by line
}
