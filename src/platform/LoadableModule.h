#pragma once
#include <initializer_list>
#include <string>

namespace vorlix {

// The symbol of the first module of paths that loads and has it (dlopen); null
// when none does. The module stays loaded for the life of the process.
void* LoadModuleSymbol(std::initializer_list<std::string> paths, const char* symbol);

// relative taken from the folder of the running program (/proc/self/exe);
// empty where that cannot be read.
std::string ProgramRelativePath(const char* relative);

// Whether path lies in folder, both taken with their links resolved.
bool IsWithin(const std::string& path, const char* folder);

} // namespace vorlix
