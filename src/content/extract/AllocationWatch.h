#pragma once

namespace vorlix {

// In the helper: notices a failed malloc, calloc or realloc of any library
// (poppler, libarchive, expat, the C++ runtime), so that a document that ends
// in a crash or an exit() after one is told apart as out of memory. The first
// failure of a document is reported at once on the helper's socket, before
// the library that met it may abort or exit.
void StartAllocationWatch();
// Whether an allocation failed since StartAllocationWatch.
bool AllocationFailed();

} // namespace vorlix
