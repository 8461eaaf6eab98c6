#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// What a path keeps as it is besides letters and digits.
// A file URI (RFC 3986): the unreserved marks and "/".
constexpr std::string_view kUriPathKeeps = "-._~/";
// The Path of a trash info file is escaped as URLs were by RFC 2396, whose
// unreserved marks also hold "!*'()".
constexpr std::string_view kTrashPathKeeps = "-_.!~*'()/";

// The bytes of path with every one that is no ASCII letter or digit and not in
// keeps written as %XX (upper-case hex), so that any name, UTF-8 or not, survives.
std::string PercentEncoded(std::string_view path, std::string_view keeps);

// The file URI of an absolute path: "file://" and the path encoded for a URI.
std::string FileUriOf(std::string_view path);

} // namespace vorlix
