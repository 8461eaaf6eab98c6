#pragma once
#include <cstddef>
#include <cstdint>

#include "content/DocumentExtractor.h"
#include "content/TextSink.h"

namespace vorlix {

// What the PDF module is asked for: a path that opens the PDF, or its bytes.
struct PdfRequest {
    const char* path = nullptr; // null: data holds the file
    const char* data = nullptr;
    int64_t size = 0;
    const char* labelPrefix = nullptr;
    size_t labelPrefixLength = 0;
};

// The module's one entry, found by this name: an ExtractStatus.
using PdfTextEntry = int (*)(const PdfRequest* request, TextSink* sink);
inline constexpr char kPdfTextEntry[] = "vorlix_pdf_text";

} // namespace vorlix
