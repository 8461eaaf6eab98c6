// The text a reader sees in the XML of office documents and e-books.
#include "content/XmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "StringSink.h"

using namespace vorlix;
using vorlix::test::StringSink;

namespace {

// Gathers one extraction's result: the text the sink received, whether every Feed and the Finish
// call succeeded, and what the extractor reports about the sink having asked to stop.
struct Outcome {
    std::string text;
    bool ok = false;
    bool sinkStopped = false;
};

// Feeds xml in slices of piece bytes, the last one shorter: 10 bytes with piece 4 go in as 4, 4
// and 2. The loop stops at the first false Feed, and Finish runs only after all feeds succeeded,
// so ok is true only when every step was. piece must be above zero, or at never advances.
Outcome Extract(XmlDialect dialect, const std::string& xml, size_t piece)
{
    StringSink sink;
    XmlTextExtractor extractor(dialect, sink);
    bool ok = true;
    for (size_t at = 0; ok && at < xml.size(); at += piece)
        ok = extractor.Feed(xml.data() + at, std::min(piece, xml.size() - at));
    ok = ok && extractor.Finish();
    // The sink's text is taken after Finish, so anything written while finishing is included.
    return {sink.text, ok, extractor.SinkStopped()};
}

// Namespace declarations spliced into the root elements below. The second case of the first test
// binds the word URI to the prefix x instead and still expects the word text, so elements are
// expected to be told apart by namespace URI, not by prefix.
const std::string kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
const std::string kS = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const std::string kA = R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";
const std::string kText = R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")";
const std::string kOffice = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")";
const std::string kMc = R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")";

} // namespace

// Each dialect's rules for runs, paragraphs, breaks and what is not text, fed
// whole and one byte at a time.
TEST(XmlText, EachDialectGivesWhatAReaderSees)
{
    // what labels failure messages; text is the exact expected output, including the newline after
    // each paragraph or line.
    struct Case {
        const char* what;
        XmlDialect dialect;
        std::string xml;
        std::string text;
    };
    // Expected texts end each paragraph, line, string or block with a newline, so an empty element
    // still gives an empty line: the word case's <w:p/> gives the blank line in "neu\n\nEnde\n",
    // and the empty shared string gives the final "\n\n". Header codes vanish and "&&" stands for
    // one "&". ODF counts <text:s text:c="3"/> as three spaces while collapsing plain whitespace,
    // so "  viel \n  Raum  " gives "viel Raum". Each XHTML table cell ends with a tab.
    const Case cases[] = {
        {"word: runs joined, tab, break, paragraphs; tab stops, deleted text and field codes left out",
         XmlDialect::WordDocument,
         "<w:document " + kW + "><w:body>"
         "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
         "<w:r><w:t>Pflaumen</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>kuchen</w:t></w:r>"
         "<w:del><w:r><w:delText>weg</w:delText></w:r></w:del>"
         "<w:r><w:instrText> PAGE </w:instrText></w:r>"
         "<w:r><w:tab/><w:t xml:space=\"preserve\">mit  Sahne</w:t><w:br/><w:t>neu</w:t></w:r></w:p>"
         "<w:p/><w:p><w:r><w:t>Ende</w:t></w:r></w:p></w:body></w:document>",
         "Pflaumenkuchen\tmit  Sahne\nneu\n\nEnde\n"},
        {"word under another prefix, the fallback of alternate content left out", XmlDialect::WordDocument,
         R"(<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )" + kMc
             + "><x:body><x:p><x:r><x:t>Birnen</x:t></x:r>"
               "<mc:AlternateContent><mc:Choice><x:r><x:t>Kasten</x:t></x:r></mc:Choice>"
               "<mc:Fallback><x:r><x:t>Kasten</x:t></x:r></mc:Fallback></mc:AlternateContent>"
               "</x:p></x:body></x:document>",
         "BirnenKasten\n"},
        {"word: a content control's text, as its content shows it", XmlDialect::WordDocument,
         "<w:document " + kW + "><w:body><w:sdt><w:sdtPr><w:alias w:val=\"Kunde\"/><w:placeholder><w:docPart w:val=\"X\"/></w:placeholder>"
         "</w:sdtPr><w:sdtContent><w:p><w:r><w:t>Firma Muster</w:t></w:r></w:p></w:sdtContent></w:sdt></w:body></w:document>",
         "Firma Muster\n"},
        {"shared strings: one per line, rich runs joined, phonetic runs left out", XmlDialect::SpreadsheetStrings,
         "<sst " + kS + "><si><t>Umsatz</t></si><si><r><t>Gesamt</t></r><r><rPr><b/></rPr><t>summe</t></r>"
         "<rPh><t>ignored</t></rPh></si><si><t/></si></sst>",
         "Umsatz\nGesamtsumme\n\n"},
        {"sheet: inline strings and values, not shared-string indexes or formulas", XmlDialect::SpreadsheetSheet,
         "<worksheet " + kS + "><sheetData><row r=\"1\">"
         "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>SUM(C1:C2)</f><v>42.5</v></c>"
         "<c r=\"C1\" t=\"inlineStr\"><is><t>Zwetschgen</t></is></c><c r=\"D1\"/></row></sheetData></worksheet>",
         "42.5\nZwetschgen\n"},
        {"sheet: headers and footers without their codes", XmlDialect::SpreadsheetSheet,
         "<worksheet " + kS + "><sheetData/><headerFooter><oddHeader>&amp;L&amp;\"Arial,Fett\"&amp;12Links&amp;CSeite &amp;P von &amp;N"
         "&amp;R&amp;KFF0000Rot &amp;&amp; Blau</oddHeader><oddFooter>&amp;CFu\xC3\x9Fnote&amp;D</oddFooter></headerFooter></worksheet>",
         "Links Seite von Rot & Blau\nFu\xC3\x9Fnote\n"},
        {"spreadsheet comments: each comment a line, authors left out", XmlDialect::SpreadsheetStrings,
         "<comments " + kS + "><authors><author>Max</author></authors><commentList>"
         "<comment ref=\"A1\" authorId=\"0\"><text><r><t>Pr\xC3\xBC</t></r><r><t>fen</t></r></text></comment>"
         "<comment ref=\"B2\" authorId=\"0\"><text><t>Quelle?</t></text></comment></commentList></comments>",
         "Pr\xC3\xBC" "fen\nQuelle?\n"},
        {"chart: title, series names and categories; values and formulas left out", XmlDialect::Chart,
         "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" " + kA + "><c:chart>"
         "<c:title><c:tx><c:rich><a:p><a:r><a:t>Ernte</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:barChart><c:ser>"
         "<c:tx><c:strRef><c:f>Tabelle1!$B$1</c:f><c:strCache><c:pt idx=\"0\"><c:v>Menge</c:v></c:pt></c:strCache></c:strRef></c:tx>"
         "<c:cat><c:strRef><c:f>Tabelle1!$A$2:$A$3</c:f><c:strCache><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>Birnen</c:v></c:pt>"
         "<c:pt idx=\"1\"><c:v>Quitten</c:v></c:pt></c:strCache></c:strRef></c:cat>"
         "<c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>17</c:v></c:pt></c:numCache></c:numRef></c:val>"
         "</c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>",
         "Ernte\nMenge\nBirnen\nQuitten\n"},
        {"master: a shape's own text, not a placeholder's prompt", XmlDialect::PresentationMaster,
         "<p:sldLayout xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" " + kA + "><p:cSld><p:spTree>"
         "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>Titel bearbeiten</a:t></a:r></a:p></p:txBody></p:sp>"
         "<p:sp><p:nvSpPr><p:nvPr/></p:nvSpPr><p:txBody><a:p><a:r><a:t>Vertraulich</a:t></a:r></a:p></p:txBody></p:sp>"
         "</p:spTree></p:cSld></p:sldLayout>",
         "Vertraulich\n"},
        {"presentation comments: each a line, authors left out", XmlDialect::PresentationSlide,
         "<p:cmLst xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
         "<p:cm authorId=\"0\"><p:pos x=\"10\" y=\"10\"/><p:text>Zahl pr\xC3\xBC" "fen</p:text></p:cm></p:cmLst>",
         "Zahl pr\xC3\xBC" "fen\n"},
        {"odf: an image's title and description, each on a line", XmlDialect::OpenDocument,
         "<office:document-content " + kOffice + " " + kText
             + " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
               " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:body><office:text>"
               "<text:p>Bild <draw:frame><draw:image/><svg:title>Apfelbaum</svg:title><svg:desc>im  Herbst</svg:desc></draw:frame>unten</text:p>"
               "</office:text></office:body></office:document-content>",
         "Bild\nApfelbaum\nim Herbst\nunten\n"},
        {"slide: runs joined, paragraphs and breaks", XmlDialect::PresentationSlide,
         "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" " + kA
             + "><p:txBody><a:p><a:r><a:t>Quartals</a:t></a:r><a:r><a:t>zahlen</a:t></a:r><a:br/>"
               "<a:r><a:t>2024</a:t></a:r></a:p><a:p><a:r><a:t>Ende</a:t></a:r></a:p></p:txBody></p:sld>",
         "Quartalszahlen\n2024\nEnde\n"},
        {"odf: spans joined, spaces, tab, line break, headings; whitespace as ODF collapses it; "
         "an annotation on a line of its own without its author, deleted changes left out",
         XmlDialect::OpenDocument,
         "<office:document-content " + kOffice + " " + kText
             + " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body><office:text>"
               "<text:tracked-changes><text:changed-region><text:deletion><text:p>alt</text:p></text:deletion>"
               "</text:changed-region></text:tracked-changes>"
               "<text:h>Rezept</text:h><text:p>Pflaumen<text:span>kuchen</text:span>"
               "<text:s text:c=\"3\"/>x<text:tab/>y<text:line-break/>z"
               "<office:annotation><dc:creator>Max</dc:creator><text:p>Notiz</text:p></office:annotation></text:p>"
               "<text:p>  viel \n  Raum  </text:p><text:p/></office:text></office:body></office:document-content>",
         "Rezept\nPflaumenkuchen   x\ty\nz\nNotiz\nviel Raum\n\n"},
        {"flat odf: styles, metadata and embedded images left out", XmlDialect::OpenDocument,
         "<office:document " + kOffice + " " + kText
             + " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\">"
               "<office:meta><meta>Autor</meta></office:meta><office:styles><style:style style:name=\"P1\"/>"
               "</office:styles><office:body><office:text><text:p>Bild<draw:frame><draw:image>"
               "<office:binary-data>iVBORw0KGgo=</office:binary-data></draw:image></draw:frame>:</text:p>"
               "</office:text></office:body></office:document>",
         "Bild:\n"},
        {"xhtml: body only, ruby glosses left out, blocks end lines, whitespace collapsed but kept in pre", XmlDialect::Xhtml,
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Titel</title><style>p{}</style></head>"
         "<body>\n  <h1>Kapitel  1</h1><p><ruby>\xE6\xBC\xA2<rt>kan</rt></ruby><ruby>\xE5\xAD\x97<rp>(</rp><rt>ji</rt><rp>)</rp></ruby></p>\n<div><p>Ein <b>fetter</b>\n  Satz.</p></div>"
         "<script>var x;</script><p>Zeile<br/>zwei</p><pre>a  b\n c</pre>"
         "<table><tr><td>A</td><td>B</td></tr></table></body></html>",
         "Kapitel 1\n\xE6\xBC\xA2\xE5\xAD\x97\nEin fetter Satz.\nZeile\nzwei\na  b\n c\nA\tB\t\n"},
    };
    // Each case runs twice: whole, and one byte per Feed, which splits every tag, entity and
    // multi-byte UTF-8 sequence across calls. Both runs must give the same text, and the piece
    // size in the message tells which run failed.
    for (const Case& c : cases) {
        for (size_t piece : {c.xml.size(), size_t(1)}) {
            const Outcome got = Extract(c.dialect, c.xml, piece);
            EXPECT_TRUE(got.ok) << c.what << ", pieces of " << piece;
            EXPECT_EQ(got.text, c.text) << c.what << ", pieces of " << piece;
        }
    }
}

TEST(XmlText, DecodesEntitiesAndHtmlNames)
{
    struct Case {
        const char* what;
        XmlDialect dialect;
        std::string xml;
        std::string text;
    };
    // The five predefined XML entities and decimal and hexadecimal character references are
    // decoded to UTF-8 in the word dialect, and a reference above U+FFFF gives four bytes. HTML
    // entity names are expected in Xhtml with no DOCTYPE, and with an external one that is never
    // fetched. An unknown name such as &unknown; vanishes without failing the parse, leaving only
    // the x after it. A declared windows-1252 encoding is converted, so its single bytes come out
    // as UTF-8 sequences.
    const Case cases[] = {
        {"xml entities and character references", XmlDialect::WordDocument,
         "<w:p " + kW + "><w:r><w:t>&lt;B&amp;B&gt; &quot;&apos; &#228;&#xDF;&#x1F600;</w:t></w:r></w:p>",
         "<B&B> \"' \xC3\xA4\xC3\x9F\xF0\x9F\x98\x80\n"},
        {"html names without a doctype", XmlDialect::Xhtml,
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Stra&szlig;e&nbsp;&auml;&Uuml;&yuml; &euro;&hellip;"
         "&unknown;x</p></body></html>",
         "Stra\xC3\x9F" "e\xC2\xA0\xC3\xA4\xC3\x9C\xC3\xBF \xE2\x82\xAC\xE2\x80\xA6x\n"},
        {"html names with an external doctype that is not read", XmlDialect::Xhtml,
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
         "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>gr&ouml;&szlig;er</p></body></html>",
         "gr\xC3\xB6\xC3\x9F" "er\n"},
        {"a declared windows-1252 encoding", XmlDialect::Xhtml,
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><html><body><p>\x80 M\xFC" "ller</p></body></html>",
         "\xE2\x82\xAC M\xC3\xBCller\n"},
    };
    for (const Case& c : cases) {
        // Fed whole only, so these cases check decoding, not references split between Feed calls.
        const Outcome got = Extract(c.dialect, c.xml, c.xml.size());
        EXPECT_TRUE(got.ok) << c.what;
        EXPECT_EQ(got.text, c.text) << c.what;
    }
}

// The text before a fault stays written; the fault is the XML's, not the sink's.
TEST(XmlText, MalformedXmlKeepsTheTextBeforeTheFault)
{
    // The second paragraph's <w:t> is closed by </w:r>, an end tag that does not match, so the
    // parse fails there.
    const std::string xml = "<w:document " + kW
        + "><w:body><w:p><w:r><w:t>Vorher</w:t></w:r></w:p><w:p><w:r><w:t>kaputt</w:r></w:p>"
          "<w:p><w:r><w:t>Nachher</w:t></w:r></w:p></w:body></w:document>";
    // Text written before the fault stays: "kaputt" was already sent when the bad end tag came. No
    // newline follows it because its paragraph never ends, and the third paragraph is never
    // reached. This holds whole and byte by byte.
    for (size_t piece : {xml.size(), size_t(1)}) {
        const Outcome got = Extract(XmlDialect::WordDocument, xml, piece);
        EXPECT_FALSE(got.ok) << piece;
        EXPECT_FALSE(got.sinkStopped) << piece;
        EXPECT_EQ(got.text, "Vorher\nkaputt") << piece;
    }
    // Cut short: Finish says so.
    const Outcome cut = Extract(XmlDialect::WordDocument, xml.substr(0, xml.find("kaputt")), 7);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.text, "Vorher\n");
}

// Entity declarations are refused before any expansion, so nested ones cannot
// blow up the text or the memory.
TEST(XmlText, RefusesEntityDeclarations)
{
    // The nested-entity expansion: a0 holds three letters and each ai refers to a(i-1) ten times.
    // So ai would hold 3·10^i characters, and a9, used in the body, would hold 3·10^9.
    std::string doctype = "<!DOCTYPE w:document [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        std::string refs;
        for (int k = 0; k < 10; ++k)
            refs += "&a" + std::to_string(i - 1) + ";";
        doctype += "<!ENTITY a" + std::to_string(i) + " \"" + refs + "\">";
    }
    const std::string xml = doctype + "]><w:document " + kW + "><w:p><w:r><w:t>&a9;</w:t></w:r></w:p></w:document>";
    // Xhtml, which does decode HTML entity names, must refuse the declarations just as the word
    // dialect does.
    for (XmlDialect dialect : {XmlDialect::WordDocument, XmlDialect::Xhtml}) {
        const Outcome got = Extract(dialect, xml, xml.size());
        EXPECT_FALSE(got.ok);
        EXPECT_FALSE(got.sinkStopped);
        // The empty text shows that nothing of the document body reached the sink.
        EXPECT_EQ(got.text, "");
    }
}

// One element's long text reaches the sink in pieces, and a sink that says stop
// stops the parse.
TEST(XmlText, StreamsLongTextAndStopsWithTheSink)
{
    // 8 MiB (8 << 20 bytes) of one letter in a single <w:t> element.
    const std::string word(8 << 20, 'x');
    const std::string xml = "<w:p " + kW + "><w:r><w:t>" + word + "</w:t></w:r></w:p>";
    {
        StringSink sink;
        XmlTextExtractor extractor(XmlDialect::WordDocument, sink);
        // 64 KiB slices; ASSERT ends the test at the first failing Feed.
        for (size_t at = 0; at < xml.size(); at += 65536)
            ASSERT_TRUE(extractor.Feed(xml.data() + at, std::min<size_t>(65536, xml.size() - at)));
        ASSERT_TRUE(extractor.Finish());
        EXPECT_EQ(sink.text, word + "\n");
        // No single write to the sink may exceed 256 KiB, a thirty-second of the element's text,
        // so the extractor must pass the text on as it arrives rather than collect the element
        // whole.
        EXPECT_LE(sink.largestWrite, size_t(256) << 10);
    }
    {
        StringSink sink;
        // With the sink's limit at 1 MiB, Feed is expected to return false long before the input's
        // middle, about 4 MiB in.
        sink.limit = 1 << 20;
        XmlTextExtractor extractor(XmlDialect::WordDocument, sink);
        bool ok = true;
        size_t at = 0;
        // The increment runs once more after the failing Feed, so at ends one slice past it; the
        // check below still allows for that.
        for (; ok && at < xml.size(); at += 65536)
            ok = extractor.Feed(xml.data() + at, std::min<size_t>(65536, xml.size() - at));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(extractor.SinkStopped());
        EXPECT_LT(at, xml.size() / 2);
        // Once stopped, the extractor refuses further input, even a single byte.
        EXPECT_FALSE(extractor.Feed("<", 1));
    }
}

// What no document of ours holds is refused instead of filling memory: a
// single token (here a comment) larger than 8 MiB, elements nested thousands
// deep.
TEST(XmlText, RefusesWhatNoDocumentHolds)
{
    // A hundred thousand open <w:r> tags of five bytes each, with no end tags. That is about
    // 500,000 bytes, which go in as a single Feed of under 1 MiB.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<w:r>";
    // The comment holds 9 MiB, one more than the 8 MiB bound named above, and is fed over ten 1
    // MiB slices.
    const std::string cases[] = {
        "<w:document " + kW + "><!--" + std::string(9 << 20, 'c') + "--></w:document>",
        "<w:document " + kW + ">" + deep,
    };
    for (const std::string& xml : cases) {
        StringSink sink;
        XmlTextExtractor extractor(XmlDialect::WordDocument, sink);
        bool ok = true;
        size_t at = 0;
        for (; ok && at < xml.size(); at += 1 << 20)
            ok = extractor.Feed(xml.data() + at, std::min<size_t>(1 << 20, xml.size() - at));
        // ok false means some Feed refused, and the loop stopped there.
        EXPECT_FALSE(ok) << xml.size();
        EXPECT_FALSE(extractor.SinkStopped());
        // Finish after a refusal fails too, so a limit hit during feeding cannot end in success.
        EXPECT_FALSE(extractor.Finish());
    }
}
