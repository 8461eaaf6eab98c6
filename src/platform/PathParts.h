#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// The last part of a path.
inline std::string_view NamePart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The path up to and with its last "/"; empty for a bare name.
inline std::string_view FolderPart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The folder that holds path, as the system takes it: "." for a bare name, "/"
// for a name in the root, else without the trailing "/".
inline std::string ParentFolderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

} // namespace vorlix
