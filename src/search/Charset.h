#pragma once
#include <cstdint>

namespace vorlix {

// How the bytes a scanner looks at spell text.
enum class Charset : uint8_t { Utf8, Windows1252 };

} // namespace vorlix
