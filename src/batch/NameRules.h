#pragma once
#include <string>
#include <string_view>

#include "platform/PathParts.h" // NamePart, FolderPart

namespace vorlix {

// The three ways of writing a name; the numbers are those of the batch dialog.
enum class NameCase { Lower = 1, Upper = 2, FirstUpper = 3 };

// Only the ASCII letters change; umlauts and every other byte keep their case.
// FirstUpper is Lower with a capital first letter: the extension stays small and
// no later word gets a capital.
std::string CaseOfName(std::string_view name, NameCase mode);

// text up to its last "." (when no "/" follows that dot) followed by extension,
// otherwise text followed by extension: "a.old.doc" → "a.old" + ext, "README" →
// "README" + ext, ".profile" → ext.
std::string ChangeFileExt(std::string_view text, std::string_view extension);

// The name of the n-th copy (n ≥ 1) that must not replace an existing file:
// "a - Kopie.txt", "a - Kopie (2).txt", ...; a name that begins with its only
// dot (".profile") has no extension: ".profile - Kopie".
std::string CopyNameOnCollision(std::string_view name, int n);

} // namespace vorlix
