// The text of RTF documents.
#include "content/RtfText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "StringSink.h"

using namespace vorlix;
using vorlix::test::StringSink;

namespace {

std::string Extract(const std::string& rtf, size_t piece, bool* ok = nullptr)
{
    StringSink sink;
    RtfTextExtractor extractor(sink);
    bool fine = true;
    // The `fine &&` test stops feeding after the first Feed that returns false, so nothing more
    // reaches the extractor once it has refused.
    for (size_t at = 0; fine && at < rtf.size(); at += piece)
        fine = extractor.Feed(rtf.data() + at, std::min(piece, rtf.size() - at));
    // Finish comes first in the condition so that it runs even after a failed Feed; `fine &&
    // Finish()` would skip it by short-circuit.
    fine = extractor.Finish() && fine;
    // ok is optional: callers that only want the text pass nothing.
    if (ok)
        *ok = fine;
    // The text comes back even when feeding failed, so a caller can check what was written before
    // the stop.
    return sink.text;
}

} // namespace

// Each case whole and one byte at a time.
TEST(RtfText, GivesTheTextAReaderSees)
{
    // One case: a label for failure messages, the RTF input, and the UTF-8 text a reader is
    // expected to see.
    struct Case {
        const char* what;
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {"tables, info and generator left out; groups joined; breaks and tabs",
         R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Helvetica;}{\f1 Times;}})"
         R"({\colortbl;\red255\green0\blue0;}{\stylesheet{\s1 Heading 1;}}{\*\generator Riched20 10.0;})"
         R"({\info{\title Geheim}{\author Max}}\viewkind4\uc1\pard\f0\fs24 Pflaumen{\b kuchen}\par)"
         "\r\n"
         R"(mit\tab Sahne\line und Zimt\par})",
         "Pflaumenkuchen\nmit\tSahne\nund Zimt\n"},
        {"\\'hh in Windows-1252 by default", R"({\rtf1 N\'e4chste Stra\'dfe \'80 \'93zitiert\'94})",
         "N\xC3\xA4" "chste Stra\xC3\x9F" "e \xE2\x82\xAC \xE2\x80\x9Czitiert\xE2\x80\x9D"},
        {"\\'hh in the code page \\ansicpg names", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"\\'hh in the code page of the font's charset, the default font's before any \\f",
         R"({\rtf1\ansi\ansicpg1252\deff1{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fnil\fcharset204{\*\panose 0}Arial;}})"
         R"(\'cf {\f0 gr\'fc\'df} \f1\'f0\'e8\f0\'e4})",
         "\xD0\x9F gr\xC3\xBC\xC3\x9F \xD1\x80\xD0\xB8\xC3\xA4"},
        {"a double-byte code page, a trail byte written as itself", R"({\rtf1\ansi\ansicpg932 \'82\'a0\'83A})",
         "\xE3\x81\x82\xE3\x82\xA2"},
        {"a byte the code page leaves undefined", R"({\rtf1\ansi\ansicpg932 a\'ffb})", "a\xEF\xBF\xBD" "b"},
        {"\\uN with its fallback skipped, \\ucN, negative values, a surrogate pair",
         R"({\rtf1 gr\u246?\u223?er {\uc2\u8364\'80\'80 Euro}\u-10179?\u-8704? \u-4064?})",
         "gr\xC3\xB6\xC3\x9F" "er \xE2\x82\xAC Euro\xF0\x9F\x98\x80 \xEF\x80\xA0"},
        {"a fallback ends at a group's end", R"({\rtf1 {\uc3\u228}xyz})", "\xC3\xA4xyz"},
        {"control symbols", R"({\rtf1 a\\b\{c\}d\~e\-f\_g})", "a\\b{c}d\xC2\xA0" "ef-g"},
        {"pictures, objects, any \\* destination, field codes but not their result",
         R"({\rtf1 Bild:{\pict\pngblip\picw10 89504e470d0a}{\object\objemb{\*\objdata 0102}}{\*\shppict{\pict 00}})"
         R"({\*\unbekannt Text}{\field{\*\fldinst HYPERLINK "x"}{\fldrslt Verweis}} Ende})",
         "Bild:Verweis Ende"},
        {"binary data skipped, braces in it included", "{\\rtf1 x\\bin5 {}\\}{y}", "xy"},
        {"table cells and rows", R"({\rtf1 \trowd\cellx100\cellx200 A\cell B\cell\row})", "A\tB\t\n"},
        {"\\* marks a destination only right after its brace", R"({\rtf1 {\i0\*\cs7 The quick brown fox}})", "The quick brown fox"},
        {"\\* after a line break that follows the brace", "{\\rtf1 a{\r\n\\*\\unbekannt b}c}", "ac"},
        {"\\* after text", R"({\rtf1 {x\*\cs7 y}})", "xy"},
        {"a comment's text, not its author, id, date or anchor",
         R"({\rtf1 Satz{\*\atnid MM}{\*\atnauthor Max Muster}\chatn{\*\annotation{\*\atnref 1}{\*\atndate 0}\pard Randnotiz\par}. Ende})",
         "SatzRandnotiz\n. Ende"},
        {"a shape's text box, not its properties nor the picture that stands in for it",
         R"({\rtf1 A{\shp{\*\shpinst\shpleft0{\sp{\sn shapeType}{\sv 202}}{\shptxt Kasteninhalt\par}}{\shprslt{\pict 00} Ersatz}}B})",
         "AKasteninhalt\nB"},
    };
    // Every case must give the same text whether its state is built in one call or across many.
    for (const Case& c : cases) {
        for (size_t piece : {c.rtf.size(), size_t(1)}) {
            bool ok = false;
            EXPECT_EQ(Extract(c.rtf, piece, &ok), c.text) << c.what << ", pieces of " << piece;
            // Well-formed input must never make Feed or Finish fail.
            EXPECT_TRUE(ok) << c.what;
        }
    }
}

// Junk never crashes the reader, nor makes it hold more than a bounded state.
TEST(RtfText, SurvivesJunk)
{
    // Same shape as the first test's case: label, input, expected text.
    struct Case {
        const char* what;
        std::string rtf;
        std::string text;
    };
    // Each case has a set outcome. Huge numbers, unclosed or surplus braces and deep nesting must
    // still give the text around them.
    const Case cases[] = {
        {"more closing braces than opening ones", "}}}{\\rtf1 Text}}}", "Text"},
        {"unclosed groups", "{\\rtf1 {{{Text", "Text"},
        {"huge parameters", "{\\rtf1 \\u99999999999999999999999? \\uc99999999999 \\bin-5 a\\fs-99999999999999 b}",
         "\xEF\xBF\xBD ab"},
        {"a control word without end", "{\\rtf1 a\\" + std::string(100, 'x'), "a"},
        {"nesting deeper than kept", "{\\rtf1 a" + std::string(100000, '{') + "{\\*b}c" + std::string(100000, '}') + "d}",
         "ad"},
        {"a lone high surrogate", "{\\rtf1 \\u-10179?x}", "\xEF\xBF\xBDx"},
    };
    // Pieces of 7 split the long runs of braces and digits at odd places. Only the text is checked
    // here, not ok.
    for (const Case& c : cases)
        EXPECT_EQ(Extract(c.rtf, 7), c.text) << c.what;

    // A fixed seed makes every run produce the same junk, so a failure repeats.
    std::mt19937 random(20);
    const std::string alphabet = "{}\\'*uc0123456789-abinpar ?\xe4\r\n";
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 3999 bytes, so empty input is among the cases.
        std::string junk(size_t(random() % 4000), ' ');
        for (char& ch : junk)
            ch = alphabet[random() % alphabet.size()];
        bool ok = false;
        // Pieces of 1 to 64 bytes vary where the input is cut.
        const std::string text = Extract(junk, 1 + random() % 64, &ok);
        // Junk alone must not make Feed or Finish fail; in these tests only a refusing sink does
        // that.
        EXPECT_TRUE(ok);
        // Output may grow to at most three bytes per input byte, so junk cannot blow the text up.
        EXPECT_LE(text.size(), junk.size() * 3);
    }
}

// A document cut short or nested deeper than kept is broken: its text so far
// is written all the same. Fed whole and a byte at a time.
TEST(RtfText, SaysWhenTheDocumentIsNotWhole)
{
    // broken is what Broken() must report after Finish. The text is what must have been written
    // either way.
    const struct {
        const char* what;
        std::string rtf;
        std::string text;
        bool broken;
    } cases[] = {
        {"whole", R"({\rtf1 Pflaumen{\b kuchen}})", "Pflaumenkuchen", false},
        {"whole, a line break after it", "{\\rtf1 Pflaumenkuchen}\r\n", "Pflaumenkuchen", false},
        {"cut inside a group", R"({\rtf1 Pflaumen{\b kuchen)", "Pflaumenkuchen", true},
        {"cut before the last brace", R"({\rtf1 Pflaumen{\b kuchen})", "Pflaumenkuchen", true},
        {"cut inside \\bin data", "{\\rtf1 Pflaumenkuchen{\\bin20 abc", "Pflaumenkuchen", true},
        {"cut in a control word", "{\\rtf1 Pflaumenkuchen\\pa", "Pflaumenkuchen", true},
        {"nested deeper than kept", "{\\rtf1 a" + std::string(2000, '{') + "tief" + std::string(2000, '}') + "b}", "ab", true},
        {"nested as deep as kept", "{\\rtf1 a" + std::string(1000, '{') + "tief" + std::string(1000, '}') + "b}", "atiefb", false},
        {"no group at all", "\\rtf1 Text", "Text", true},
    };
    // Each case is fed whole and then a byte at a time.
    for (const auto& c : cases) {
        for (size_t piece : {c.rtf.size(), size_t(1)}) {
            StringSink sink;
            RtfTextExtractor extractor(sink);
            for (size_t at = 0; at < c.rtf.size(); at += piece)
                ASSERT_TRUE(extractor.Feed(c.rtf.data() + at, std::min(piece, c.rtf.size() - at))) << c.what;
            EXPECT_TRUE(extractor.Finish()) << c.what;
            // The two nesting cases bound the kept depth: 1001 open groups are kept, 2001 are not.
            EXPECT_EQ(extractor.Broken(), c.broken) << c.what << ", pieces of " << piece;
            // A broken document still leaves all its text up to the cut in the sink.
            EXPECT_EQ(sink.text, c.text) << c.what << ", pieces of " << piece;
        }
    }
}

// A sink that refuses more text must stop the extractor, and both Feed and Finish must then report
// failure.
TEST(RtfText, StopsWhenTheSinkSaysSo)
{
    // 1 << 20 is 1,048,576 bytes of text in a single group.
    const std::string rtf = "{\\rtf1 " + std::string(1 << 20, 'x') + "}";
    StringSink sink;
    // 64 << 10 makes StringSink refuse once it holds 65,536 bytes. It keeps the write that crosses
    // the limit and returns false for it.
    sink.limit = 64 << 10;
    RtfTextExtractor extractor(sink);
    EXPECT_FALSE(extractor.Feed(rtf.data(), rtf.size()));
    // 128 KiB leaves room for the write that crossed the limit, but proves the extractor stopped
    // long before the whole megabyte.
    EXPECT_LT(sink.text.size(), size_t(128) << 10);
    EXPECT_FALSE(extractor.Finish());
}
