#pragma once
#include <cstddef>
#include <string_view>

namespace vorlix {

// Receives the text of a document, one segment after another. A segment is a
// stretch of text with a name of its own (an archive member, a page of a PDF)
// whose lines count from 1. Its bytes are the member's own for a plain member
// (any encoding: the search tells it as for a file), UTF-8 for text taken out
// of a document.
class TextSink {
public:
    virtual ~TextSink() = default;
    // Starts a segment; label says where its text is: "ordner/notiz.txt",
    // "Seite 2", "briefe.zip/brief.docx", "" for a document's own text.
    virtual void BeginSegment(std::string_view label) = 0;
    // Appends to the current segment. False: take no more (a limit was
    // crossed, the search was cancelled, or the text could not be kept);
    // the extractor stops at once.
    virtual bool Write(const void* data, size_t length) = 0;
    // Asked between pages and blocks that write nothing: false stops as above.
    virtual bool KeepGoing() { return true; }
};

} // namespace vorlix
