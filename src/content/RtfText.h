#pragma once
#include <cstddef>
#include <memory>

#include "content/TextSink.h"

namespace vorlix {

// The text of an RTF document, fed in pieces: control words and destinations
// that hold no text (font and colour tables, pictures, \*\ groups) dropped,
// \par and \line as line breaks, \'hh in the document's code page, \uN as
// Unicode; written to sink as UTF-8.
class RtfTextExtractor {
public:
    explicit RtfTextExtractor(TextSink& sink);
    ~RtfTextExtractor();
    RtfTextExtractor(const RtfTextExtractor&) = delete;
    RtfTextExtractor& operator=(const RtfTextExtractor&) = delete;

    bool Feed(const void* data, size_t length); // false: the sink stopped
    bool Finish();
    // After Finish: the document was cut short (a group left open, \bin data
    // missing) or nested deeper than is kept, so its text is not all there.
    bool Broken() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorlix
