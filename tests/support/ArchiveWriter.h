#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlix::test {

// One member of an archive made for a test: its bytes, or a run of zeros
// streamed into the writer (a bomb costs no memory to make).
struct ArchiveMember {
    enum Type { File, Folder, Symlink, Hardlink };
    std::string name;
    std::string data;   // a link's target for Symlink and Hardlink
    int64_t zeros = 0;  // when > 0: this many zero bytes instead of data
    Type type = File;
};

enum class ArchiveFormat {
    ZipDeflate,
    ZipStored,
    SevenZip,
    Tar,
    TarGz,
    Gz,  // a single compressed file: the one member's bytes (its name is not kept)
    Xz,
    Bz2,
    Zst,
};

// The archive's bytes, written by libarchive; throws on a writer error.
std::string MakeArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members);
// The same written to path (for a bomb: the archive is never held whole in memory).
void WriteArchive(const std::string& path, ArchiveFormat format, const std::vector<ArchiveMember>& members);

// Office documents as zips with the members a reader needs. The XML given is
// the body: paragraphs (<w:p>…), ODF text (<text:p>…), XHTML body content.
std::string MakeDocx(const std::string& paragraphsXml);
std::string MakeOdt(const std::string& textXml);
std::string MakeEpub(const std::string& bodyXhtml);
// An OOXML package: [Content_Types].xml plus the given parts.
std::string MakeOoxml(std::vector<ArchiveMember> parts);

} // namespace vorlix::test
