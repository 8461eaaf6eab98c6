#pragma once
#include <cstdint>
#include <optional>

namespace vorlix {

// The Unicode character of a byte in Windows-1252, the 8-bit code page of a
// German desktop; nullopt for the five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D). Bytes below 0x80 are ASCII, control characters included.
std::optional<char32_t> Windows1252ToUnicode(uint8_t byte);

} // namespace vorlix
