#pragma once
#include <cstddef>
#include <cstdint>

namespace vorlix {

// What a file is, as far as its text goes. None: a plain file, searched as its
// own bytes. The zip formats (OOXML, ODF, EPUB) are told apart by their members
// once the zip is open.
enum class DocumentKind : uint8_t {
    None,
    Zip,        // also .docx, .xlsx, .pptx, .odt, .ods, .odp, .epub
    SevenZip,
    Tar,        // uncompressed
    Compressed, // gzip, xz, bzip2, zstd: a .tar.gz or a single compressed file
    Pdf,
    Rtf,
    FlatOdf,    // .fodt, .fods, .fodp: one XML file
    Compound,   // an OLE2 compound file: .doc, .xls, .ppt, and .docx, .xlsx, .pptx with a password
};

// Bytes of a file's start that SniffDocument looks at (a tar header needs 512).
constexpr size_t kDocumentSniffBytes = 4096;

// The kind from the first bytes of a file (fewer where the file is shorter).
DocumentKind SniffDocument(const uint8_t* head, size_t length);

} // namespace vorlix
