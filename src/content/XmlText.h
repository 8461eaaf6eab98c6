#pragma once
#include <cstddef>
#include <memory>

#include "content/TextSink.h"

namespace vorlix {

// Which XML a document keeps its text in, and so which elements hold text and
// which end a paragraph.
enum class XmlDialect : uint8_t {
    WordDocument,       // OOXML word/document.xml, headers, footers, notes, comments
    SpreadsheetStrings, // OOXML xl/sharedStrings.xml, comments
    SpreadsheetSheet,   // OOXML xl/worksheets/sheet*.xml: inline strings, values, headers and footers
    PresentationSlide,  // DrawingML text: slides, notes, comments, drawings, SmartArt data
    PresentationMaster, // slide layouts and masters: text outside placeholders
    Chart,              // OOXML charts: titles, series names, categories
    OpenDocument,      // ODF content.xml, and a whole flat .fodt/.fods/.fodp
    Xhtml,             // EPUB content documents
};

// The text a reader sees in one XML part, fed in pieces as it is unpacked:
// runs joined, a line break after each paragraph, entities decoded; written to
// sink as UTF-8 (into its current segment).
class XmlTextExtractor {
public:
    XmlTextExtractor(XmlDialect dialect, TextSink& sink);
    ~XmlTextExtractor();
    XmlTextExtractor(const XmlTextExtractor&) = delete;
    XmlTextExtractor& operator=(const XmlTextExtractor&) = delete;

    // False when the XML is not well-formed (Broken) or the sink stopped.
    bool Feed(const void* data, size_t length);
    bool Finish();
    bool SinkStopped() const; // the false came from the sink, not from the XML

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorlix
