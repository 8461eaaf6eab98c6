#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace vorlix {

// Locale order with upper and lower case treated alike, from the user's locale
// (LC_ALL, LC_COLLATE, LANG); the root order under C or POSIX.
class Collation {
public:
    Collation();
    ~Collation();
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    // -1, 0 or +1.
    int Compare(std::string_view a, std::string_view b) const;
    // A key whose byte order (memcmp, then length) equals Compare's order.
    std::string SortKey(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorlix
