#pragma once
#include <string>

namespace vorlix {

// The symbol of the module at path (dlopen); null when the module does not load
// or lacks it. The module stays loaded for the life of the process.
void* LoadModuleSymbol(const std::string& path, const char* symbol);

// relative taken from the folder of the running program (/proc/self/exe);
// empty where that cannot be read.
std::string ProgramRelativePath(const char* relative);

// Whether path lies in folder, both taken with their links resolved.
bool IsWithin(const std::string& path, const char* folder);

} // namespace vorlix
