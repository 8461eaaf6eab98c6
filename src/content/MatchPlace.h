#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlix {

// Where the first match of a file lies, as the "Fundstelle" column shows it.
struct MatchPlace {
    static constexpr size_t kTextMax = 120; // bytes of the line kept around the match
    int64_t offset = -1;  // first byte of the match in the file; -1: no place
    int32_t length = 0;   // bytes of the file the match covers
    uint32_t line = 0;    // 1-based; LF, CR LF and a lone CR end a line
    std::string text;     // the line around the match in UTF-8, control characters made visible, cut to kTextMax
    uint16_t textStart = 0, textLength = 0; // the match inside text
    // In the text of a document or archive: offset and lines count in the text
    // of one segment, which where names ("ordner/notiz.txt", "Seite 2"; "" for
    // a document's own text), not in the file's bytes.
    bool inDocument = false;
    std::string where;
};

} // namespace vorlix
