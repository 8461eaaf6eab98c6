#include "platform/PercentEncoding.h"

namespace vorlix {

std::string PercentEncoded(std::string_view path, std::string_view keeps)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size() + 16);
    // Taking each byte as unsigned lets both nibbles index kHex as 0..15: 0xC3 becomes "%C3" and a
    // blank becomes "%20".
    for (const unsigned char c : path) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || keeps.find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string FileUriOf(std::string_view path)
{
    return "file://" + PercentEncoded(path, kUriPathKeeps);
}

} // namespace vorlix
