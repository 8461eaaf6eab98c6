#pragma once
#include <cstddef>
#include <string>

struct UConverter;

namespace vorlix {

// Text in a Windows code page, named by its number (1251, 932, 10000 for the
// Mac's Roman, 437 for DOS), decoded to UTF-8 in pieces: a lead byte at the end
// of a piece waits for the next one. What cannot be decoded becomes U+FFFD.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // False when the code page is not known; Decode then does nothing.
    bool Valid() const { return converter_ != nullptr; }
    // Appends the UTF-8 of bytes to out; flush: the text ends here.
    void Decode(const char* bytes, size_t length, bool flush, std::string& out);

private:
    UConverter* converter_ = nullptr;
};

} // namespace vorlix
