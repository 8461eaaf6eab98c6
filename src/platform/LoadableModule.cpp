/*
 * Helpers tied to the running program: loading one symbol from a shared module, building a path
 * beside the executable, and testing whether a path lies under a folder whose links are resolved.
 */
#include "platform/LoadableModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace vorlix {

void* LoadModuleSymbol(const std::string& path, const char* symbol)
{
    if (path.empty())
        return nullptr;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    void* found = ::dlsym(module, symbol);
    // A module without the symbol is closed again; one that has it stays open, since the returned
    // pointer points into it.
    if (!found)
        ::dlclose(module);
    return found;
}

std::string ProgramRelativePath(const char* relative)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return {};
    std::string path(buffer, size_t(n));
    // Erasing after the last '/' keeps the slash, so relative is joined to the program's folder.
    path.erase(path.rfind('/') + 1);
    return path + relative;
}

bool IsWithin(const std::string& path, const char* folder)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder, nullptr), &std::free);
    if (!real || path.empty())
        return false;
    std::string prefix(real.get());
    // The closing slash keeps "/usr/lib" from matching "/usr/library".
    if (!prefix.ends_with('/'))
        prefix += '/';
    return path.starts_with(prefix);
}

} // namespace vorlix
