/*
 * Copies text for a terminal. Printable ASCII passes unchanged, and every other sequence is
 * decoded as UTF-8 and then either kept whole or written as one \xHH escape per byte when it is a
 * control, an invalid byte or a bidirectional mark.
 */
#include "cli/TerminalText.h"

#include <cstdint>

#include "platform/CaseFold.h"

namespace vorlix::cli {

namespace {

bool steersTerminal(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c >= casefold::kInvalidBase // controls, bytes that are no UTF-8
        || c == 0x061C                                                           // Arabic letter mark
        || c == 0x200E || c == 0x200F                                            // left-to-right and right-to-left marks
        || (c >= 0x202A && c <= 0x202E)                                          // embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069);                                         // isolates
}

void appendEscaped(std::string& out, const uint8_t* bytes, uint32_t length)
{
    static const char hex[] = "0123456789abcdef";
    for (uint32_t i = 0; i < length; ++i) {
        // Lower-case hex, high nibble first: byte 0x9B becomes the four characters \x9b.
        const char esc[4] = {'\\', 'x', hex[bytes[i] >> 4], hex[bytes[i] & 15]};
        out.append(esc, 4);
    }
}

} // namespace

void AppendForTerminal(std::string& out, std::string_view text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Printable ASCII skips decoding.
        if (*p >= 0x20 && *p < 0x7F) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        const casefold::Decoded u = casefold::DecodeUtf8(p, end);
        if (steersTerminal(u.unit))
            appendEscaped(out, p, u.length);
        else
            out.append(reinterpret_cast<const char*>(p), u.length);
        // Advances by the decoder's length, so a multi-byte sequence is escaped or kept as a
        // whole.
        p += u.length;
    }
}

} // namespace vorlix::cli
