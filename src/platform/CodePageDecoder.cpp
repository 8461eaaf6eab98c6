/*
 * Turns Windows code page bytes into UTF-8 through one ICU converter per object. The constructor
 * opens "windows-N" and installs Replace. Decode runs the bytes through a fixed UTF-16 buffer,
 * joins surrogate pairs and appends each scalar with AppendUtf8. The converter holds a partial
 * multi-byte sequence between Decode calls until one passes flush.
 */
#include "platform/CodePageDecoder.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <iterator>
#include <string>

namespace vorlix {

namespace {

// Picks the byte count from the value's range: U+00E9 is below 0x800, so it becomes 0xC3 (0xC0 |
// 0xE9 >> 6) and 0xA9 (0x80 | 0x29).
void AppendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void Replace(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
             UErrorCode* error)
{
    if (reason > UCNV_IRREGULAR) // reset, close, clone: nothing to replace
        return;
    // For unassigned, illegal and irregular input the error is cleared and one U+FFFD is written,
    // so conversion goes on past the byte.
    const UChar replacement = 0xFFFD;
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

} // namespace

CodePageDecoder::CodePageDecoder(int codePage)
{
    // A code page of zero or below leaves converter_ null: Valid is false and Decode appends
    // nothing.
    if (codePage <= 0)
        return;
    UErrorCode error = U_ZERO_ERROR;
    converter_ = ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &error);
    if (U_FAILURE(error)) {
        converter_ = nullptr;
        return;
    }
    // A byte no character maps to shows as U+FFFD, not as the code page's own
    // substitute (U+001A for several, a control character).
    ucnv_setToUCallBack(converter_, Replace, nullptr, nullptr, nullptr, &error);
}

CodePageDecoder::~CodePageDecoder()
{
    if (converter_)
        ucnv_close(converter_);
}

void CodePageDecoder::Decode(const char* bytes, size_t length, bool flush, std::string& out)
{
    if (!converter_)
        return;
    const char* source = bytes;
    const char* sourceEnd = bytes + length;
    UChar buffer[1024];
    UChar* start = buffer; // after a lead surrogate carried over from a full buffer
    for (;;) {
        UChar* target = start;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter_, &target, buffer + std::size(buffer), &source, sourceEnd, nullptr, flush, &error);
        const bool more = error == U_BUFFER_OVERFLOW_ERROR;
        UChar* end = target;
        // A lead surrogate at the end of a full buffer may have its trail in the next pass, so it
        // is held back from output.
        if (more && end > buffer && U16_IS_LEAD(end[-1]))
            --end;
        for (UChar* u = buffer; u < end; ++u) {
            char32_t c = *u;
            if (U16_IS_LEAD(c) && u + 1 < end && U16_IS_TRAIL(u[1])) {
                c = U16_GET_SUPPLEMENTARY(c, u[1]);
                ++u;
            } else if (U16_IS_SURROGATE(c)) {
                // A lone surrogate has no scalar value to encode.
                c = 0xFFFD;
            }
            AppendUtf8(c, out);
        }
        if (!more)
            break;
        start = buffer;
        // The held lead moves to buffer[0] and the next pass writes after it: with 1024 units and
        // a lead last, 1023 are output now and the pair is joined next time.
        if (end < target)
            *start++ = *end;
    }
}

} // namespace vorlix
