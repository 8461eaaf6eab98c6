/*
 * Maps a dump byte to its Windows-1252 character, with "_" for control and undefined bytes.
 */
#include "hexdump/AnsiChars.h"

#include "platform/Windows1252.h"

namespace vorlix {

QChar AnsiChar(unsigned char byte)
{
    const std::optional<char32_t> c = Windows1252ToUnicode(byte);
    if (byte < 32 || !c)
        return QLatin1Char('_');
    return QChar(static_cast<char16_t>(*c));
}

} // namespace vorlix
