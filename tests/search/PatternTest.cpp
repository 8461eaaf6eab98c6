#include <gtest/gtest.h>

#include <random>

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

bool referenceMatch(const std::string& name, const std::string& pattern)
{
    const auto n = chars(name), p = chars(pattern);
    std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(n.size() + 1, false));
    m[0][0] = true;
    for (size_t i = 1; i <= p.size(); ++i) {
        for (size_t j = 0; j <= n.size(); ++j) {
            if (p[i - 1] == "*")
                m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
            else if (j > 0 && (p[i - 1] == "?" || p[i - 1] == n[j - 1]))
                m[i][j] = m[i - 1][j - 1];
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
    const std::vector<std::string> nameAlphabet = {"a", "A", "b", "ä", "Ä", "ß", "\xff", "."};
    const std::vector<std::string> patAlphabet = {"a", "A", "b", "ä", "Ä", "ß", "\xff", ".", "*", "?"};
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
        ASSERT_EQ(matches(pattern, name, false), referenceMatch(FoldUtf8(name), FoldUtf8(pattern)))
            << name << " ~ " << pattern;
    }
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
