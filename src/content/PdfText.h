#pragma once
#include <cstdint>
#include <string_view>

#include "content/DocumentExtractor.h"

namespace vorlix {

// The text layer of the PDF open at fd (size bytes), one segment per page:
// label "Seite N", or labelPrefix + ", Seite N" where labelPrefix is not
// empty (a PDF inside an archive). Encrypted with a user password: Encrypted.
ExtractStatus ExtractPdfText(int fd, int64_t size, std::string_view labelPrefix, TextSink& sink);

} // namespace vorlix
