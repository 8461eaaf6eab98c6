#pragma once
#include <string>
#include <vector>

namespace vorlix::test {

struct PdfOptions {
    // An /Encrypt dictionary whose user password is not the empty one: a reader
    // cannot open the pages without it. (The pages themselves stay plain: a
    // reader never gets that far.)
    bool needsPassword = false;
};

// The bytes of a small valid PDF with one page per text, in Helvetica with
// WinAnsi encoding: each '\n' starts a new line; Latin-1 characters and the
// euro sign are kept, others become '?'. The cross-reference table is exact.
std::string MakePdf(const std::vector<std::string>& pageTexts, const PdfOptions& options = {});

} // namespace vorlix::test
