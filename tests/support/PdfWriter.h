#pragma once
#include <string>
#include <vector>

namespace vorlix::test {

struct PdfOptions {
    // Encrypted with the standard security handler (RC4, 40 bits) and the user
    // password "geheim": a reader cannot open the pages without it.
    bool needsPassword = false;
    // Encrypted the same way with an owner password only: any reader opens it
    // (the empty user password), only its permissions are restricted.
    bool ownerPasswordOnly = false;
};

// The bytes of a small valid PDF with one page per text, in Helvetica with
// WinAnsi encoding: each '\n' starts a new line; Latin-1 characters and the
// euro sign are kept, others become '?'. The cross-reference table is exact.
std::string MakePdf(const std::vector<std::string>& pageTexts, const PdfOptions& options = {});

// A PDF whose object n is objects[n - 1] and whose catalog is object 1, with an
// exact cross-reference table; trailerExtra goes into the trailer's dictionary.
std::string PdfOfObjects(const std::vector<std::string>& objects, const std::string& trailerExtra = {});

} // namespace vorlix::test
