#pragma once
#include <cstdint>

namespace vorlix {

// Attribute bits as the program knows them from its find data.
enum : uint32_t {
    faReadOnly = 1,
    faHidden = 2,
    faSystem = 4,
    faDirectory = 16,
    faArchive = 32,
    faTemporary = 256,
    faCompressed = 2048,
};

} // namespace vorlix
