#pragma once
#include <cstddef>
#include <cstdint>

namespace vorlix {

// Whether a text is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF), fed in windows of any size.
class Utf8Validator {
public:
    // Checks the next bytes; false from the first invalid sequence on.
    bool Feed(const uint8_t* data, size_t length);
    // The text ends here: a sequence cut short is invalid.
    bool Finish();
    bool Valid() const { return valid_; }

private:
    bool valid_ = true;
    uint8_t need_ = 0;            // continuation bytes still expected
    uint8_t low_ = 0x80, high_ = 0xBF; // range of the next continuation byte
};

// Whether the first size bytes of an open file are valid UTF-8. A file that
// cannot be read to the end counts by what was read.
bool IsValidUtf8File(int fd, int64_t size, int64_t origin = 0);

} // namespace vorlix
