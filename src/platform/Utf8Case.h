#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// Lower case of a UTF-8 text: ASCII by table, other characters by their Unicode
// lower case; bytes that are not valid UTF-8 stay as they are.
std::string LowerUtf8(std::string_view text);
// Same into out (reused, to avoid allocation in the walker's hot path).
void LowerUtf8Into(std::string_view text, std::string& out);

// Simple Unicode case folding of a UTF-8 text, the rule of the case-insensitive
// content search (ς and σ, ſ and s, ẞ and ß fold alike); bytes that are not
// valid UTF-8 stay as they are. Two texts that fold alike match without regard to case.
std::string FoldUtf8(std::string_view text);
void FoldUtf8Into(std::string_view text, std::string& out);

// Length in bytes of the UTF-8 character that starts at s (1 for an invalid byte).
size_t Utf8CharLength(const char* s, const char* end);

} // namespace vorlix
