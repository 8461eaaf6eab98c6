#pragma once
#include <string>
#include <string_view>

namespace vorlix::cli {

// Appends text for a terminal: every character that could steer it is written as
// \xHH, one escape per byte. That is C0 controls and DEL, C1 controls (U+0080 to
// U+009F, CSI among them), bytes that are not valid UTF-8 (a terminal may take a
// lone 0x9B for CSI), and the bidirectional controls that reorder what is shown.
void AppendForTerminal(std::string& out, std::string_view text);

} // namespace vorlix::cli
