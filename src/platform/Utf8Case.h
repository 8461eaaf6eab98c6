#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// Lower case of a UTF-8 text: ASCII by table, other characters by their Unicode
// lower case; bytes that are not valid UTF-8 stay as they are.
std::string LowerUtf8(std::string_view text);
// Same into out (reused, to avoid allocation in the walker's hot path).
void LowerUtf8Into(std::string_view text, std::string& out);

// The form in which a file name is compared with a name pattern: composed (NFC),
// and without the case rule also simply case-folded (Ä and ä alike, ß stays one
// letter; see PatternKey). Bytes that are not valid UTF-8 stay as they are, and a
// name with such bytes is not composed. Gives name itself where nothing changes,
// else a view of scratch.
std::string_view NameKey(std::string_view name, bool caseSensitive, std::string& scratch);

// The form of a typed name pattern: composed (NFC), and without the case rule
// fully case-folded ("STRAẞE" and "Straße" both "strasse"). A name character whose
// full folding is longer (ß, the ligature ﬁ) matches that longer text in it.
std::string PatternKey(std::string_view typed, bool caseSensitive);

// The full folding of the name character at s (n bytes) where it differs from the
// simple one, in UTF-8 into out; false where it does not.
bool FullFoldOf(const char* s, size_t n, std::string& out);

// Length in bytes of the character at s with the combining marks that follow it:
// what a wildcard "?" stands for.
size_t NameCharLength(const char* s, const char* end);

// Length in bytes of the UTF-8 character that starts at s (1 for an invalid byte).
size_t Utf8CharLength(const char* s, const char* end);

} // namespace vorlix
