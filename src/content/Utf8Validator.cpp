/*
 * Checks that bytes are well-formed UTF-8 while they arrive in windows of any size. Feed keeps a
 * partial sequence across calls in need_, low_ and high_, so a character may be split between
 * windows; Finish then rejects one left open. IsValidUtf8File runs a file through the checker in
 * 256 KiB reads.
 */
#include "content/Utf8Validator.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/FileKind.h"

namespace vorlix {

bool Utf8Validator::Feed(const uint8_t* p, size_t length)
{
    // Once invalid, every later Feed fails without reading.
    if (!valid_)
        return false;
    size_t i = 0;
    while (i < length) {
        if (need_ == 0) {
            // Runs of ASCII, eight bytes at a time.
            while (i + 8 <= length) {
                uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            if (i >= length)
                break;
            const uint8_t b = p[i++];
            if (b < 0x80)
                continue;
            // Only the first continuation byte after E0, ED, F0 or F4 has a narrower range; the
            // rest take 80 to BF.
            low_ = 0x80;
            high_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                if (b == 0xE0)
                    low_ = 0xA0; // overlong
                if (b == 0xED)
                    high_ = 0x9F; // surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3;
                if (b == 0xF0)
                    low_ = 0x90; // overlong
                if (b == 0xF4)
                    high_ = 0x8F; // past U+10FFFF
            } else {
                // C0, C1, F5 to FF and a continuation byte with no lead land here.
                valid_ = false;
                return false;
            }
        } else {
            const uint8_t b = p[i++];
            if (b < low_ || b > high_) {
                valid_ = false;
                return false;
            }
            low_ = 0x80;
            high_ = 0xBF;
            --need_;
        }
    }
    return true;
}

bool Utf8Validator::Finish()
{
    if (need_ != 0)
        valid_ = false;
    return valid_;
}

bool IsValidUtf8File(int fd, int64_t size, int64_t origin)
{
    constexpr size_t kBlock = 256 * 1024;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBlock]);
    Utf8Validator check;
    for (int64_t at = 0; at < size;) {
        const ssize_t got = ReadAt(fd, buffer.get(), size_t(std::min<int64_t>(kBlock, size - at)), origin + at);
        // A failed or empty read ends the loop, and Finish judges what was read.
        if (got <= 0)
            break;
        if (!check.Feed(buffer.get(), size_t(got)))
            return false;
        at += got;
    }
    return check.Finish();
}

} // namespace vorlix
