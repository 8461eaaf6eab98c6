/*
 * Builds archives for tests with libarchive, either into a string or into a file. Write opens an
 * archive handle, SetFormat picks the container and compression filter, WriteMember adds each
 * entry in order, and closing the handle flushes it. Both outputs go through WriteOut via the
 * Output given to the handle. Any libarchive failure or short write becomes a std::runtime_error
 * carrying the archive's message. MakeOoxml, MakeDocx, MakeOdt and MakeEpub wrap given XML in
 * minimal document packages built on the same path.
 */
#include "ArchiveWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace vorlix::test {

namespace {

// Where WriteOut sends bytes: to memory when it is set, otherwise to fd.
struct Output {
    std::string* memory = nullptr;
    int fd = -1;
};

// Loops until every byte is written, because write may take only part of a buffer. Returning -1
// when write takes nothing makes libarchive fail the write.
la_ssize_t WriteOut(struct archive*, void* data, const void* buffer, size_t length)
{
    auto* out = static_cast<Output*>(data);
    if (out->memory) {
        out->memory->append(static_cast<const char*>(buffer), length);
        return la_ssize_t(length);
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(out->fd, static_cast<const char*>(buffer) + done, length - done);
        if (n <= 0)
            return -1;
        done += size_t(n);
    }
    return la_ssize_t(length);
}

void Check(struct archive* a, int rc, const char* what)
{
    // Only results below ARCHIVE_WARN, that is failed or fatal, throw; warnings pass.
    if (rc < ARCHIVE_WARN)
        throw std::runtime_error(std::string(what) + ": " + (archive_error_string(a) ? archive_error_string(a) : "?"));
}

void SetFormat(struct archive* a, ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::ZipDeflate:
        Check(a, archive_write_set_format_zip(a), "zip");
        Check(a, archive_write_set_options(a, "zip:compression=deflate"), "deflate");
        break;
    case ArchiveFormat::ZipStored:
        Check(a, archive_write_set_format_zip(a), "zip");
        Check(a, archive_write_set_options(a, "zip:compression=store"), "store");
        break;
    case ArchiveFormat::SevenZip:
        Check(a, archive_write_set_format_7zip(a), "7z");
        break;
    case ArchiveFormat::Tar:
        Check(a, archive_write_set_format_pax_restricted(a), "tar");
        break;
    case ArchiveFormat::TarGz:
        Check(a, archive_write_set_format_pax_restricted(a), "tar");
        Check(a, archive_write_add_filter_gzip(a), "gzip");
        break;
    // The raw format holds one entry's data, and the filter alone gives it its compressed form.
    case ArchiveFormat::Gz:
    case ArchiveFormat::Xz:
    case ArchiveFormat::Bz2:
    case ArchiveFormat::Zst:
        Check(a, archive_write_set_format_raw(a), "raw");
        Check(a, format == ArchiveFormat::Gz  ? archive_write_add_filter_gzip(a)
                 : format == ArchiveFormat::Xz ? archive_write_add_filter_xz(a)
                 : format == ArchiveFormat::Bz2 ? archive_write_add_filter_bzip2(a)
                                                : archive_write_add_filter_zstd(a),
              "filter");
        break;
    }
}

void WriteMember(struct archive* a, const ArchiveMember& member)
{
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_copy_pathname(entry.get(), member.name.c_str());
    // Fixed permissions and time, so the entries do not depend on the clock or the umask.
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    if (member.type != ArchiveMember::File) {
        // Folders and symlinks get their own type. A hardlink stays a regular entry that carries
        // only its target.
        archive_entry_set_filetype(entry.get(), member.type == ArchiveMember::Folder    ? AE_IFDIR
                                                : member.type == ArchiveMember::Symlink ? AE_IFLNK
                                                                                        : AE_IFREG);
        if (member.type == ArchiveMember::Symlink)
            archive_entry_copy_symlink(entry.get(), member.data.c_str());
        if (member.type == ArchiveMember::Hardlink)
            archive_entry_copy_hardlink(entry.get(), member.data.c_str());
        // These entries are written as a header with no data.
        archive_entry_set_size(entry.get(), 0);
        Check(a, archive_write_header(a, entry.get()), "header");
        return;
    }
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_size(entry.get(), member.zeros > 0 ? member.zeros : la_int64_t(member.data.size()));
    Check(a, archive_write_header(a, entry.get()), "header");
    // When zeros is set it replaces data. For example, 2.5 MiB is written as 1 MiB, 1 MiB and 0.5
    // MiB from one zeroed block.
    if (member.zeros > 0) {
        const std::string block(size_t(1) << 20, '\0');
        for (int64_t left = member.zeros; left > 0;) {
            const size_t n = size_t(std::min<int64_t>(left, int64_t(block.size())));
            if (archive_write_data(a, block.data(), n) != la_ssize_t(n))
                Check(a, ARCHIVE_FATAL, "data");
            left -= int64_t(n);
        }
    } else if (!member.data.empty() && archive_write_data(a, member.data.data(), member.data.size()) != la_ssize_t(member.data.size())) {
        Check(a, ARCHIVE_FATAL, "data");
    }
}

void Write(Output out, ArchiveFormat format, const std::vector<ArchiveMember>& members)
{
    // The handle is freed on every way out, including when Check throws.
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    SetFormat(a.get(), format);
    // Small archives are written whole, not padded to tar's 10 KiB records.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    // The handle keeps a pointer to out, which lives until Write returns, after the close.
    Check(a.get(), archive_write_open(a.get(), &out, nullptr, WriteOut, nullptr), "open");
    for (const ArchiveMember& member : members)
        WriteMember(a.get(), member);
    // Closing writes any buffered and trailing bytes, so an error can still surface here.
    Check(a.get(), archive_write_close(a.get()), "close");
}

} // namespace

std::string MakeArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members)
{
    std::string bytes;
    // With memory set, WriteOut appends everything to bytes and never touches a descriptor.
    Write(Output{&bytes, -1}, format, members);
    return bytes;
}

void WriteArchive(const std::string& path, ArchiveFormat format, const std::vector<ArchiveMember>& members)
{
    // O_TRUNC replaces an existing file, so a shorter archive leaves no old bytes behind.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    // Closes the descriptor before rethrowing, so a failed write leaves no descriptor open.
    try {
        Write(Output{nullptr, fd}, format, members);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::string MakeOoxml(std::vector<ArchiveMember> parts)
{
    // Puts the content-types part first, ahead of the caller's parts, which are taken by value for
    // this.
    parts.insert(parts.begin(),
                 {"[Content_Types].xml",
                  R"(<?xml version="1.0" encoding="UTF-8"?>)"
                  R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                  R"(<Default Extension="xml" ContentType="application/xml"/></Types>)"});
    return MakeArchive(ArchiveFormat::ZipDeflate, parts);
}

std::string MakeDocx(const std::string& paragraphsXml)
{
    return MakeOoxml({{"word/document.xml",
                       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                           + paragraphsXml + "</w:body></w:document>"}});
}

std::string MakeOdt(const std::string& textXml)
{
    // "mimetype" is the first member, followed by the content and the manifest.
    return MakeArchive(ArchiveFormat::ZipDeflate,
                       {{"mimetype", "application/vnd.oasis.opendocument.text"},
                        {"content.xml",
                         R"(<?xml version="1.0" encoding="UTF-8"?>)"
                         R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                         R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3">)"
                         R"(<office:body><office:text>)"
                             + textXml + "</office:text></office:body></office:document-content>"},
                        {"META-INF/manifest.xml",
                         R"(<?xml version="1.0" encoding="UTF-8"?>)"
                         R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>)"}});
}

std::string MakeEpub(const std::string& bodyXhtml)
{
    // The container file points at content.opf, whose manifest and spine name the single chapter
    // that wraps the given body.
    return MakeArchive(ArchiveFormat::ZipDeflate,
                       {{"mimetype", "application/epub+zip"},
                        {"META-INF/container.xml",
                         R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
                         R"(<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)"},
                        {"OEBPS/content.opf",
                         R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata/>)"
                         R"(<manifest><item id="c1" href="chapter1.xhtml" media-type="application/xhtml+xml"/></manifest>)"
                         R"(<spine><itemref idref="c1"/></spine></package>)"},
                        {"OEBPS/chapter1.xhtml",
                         R"(<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>K</title></head><body>)"
                             + bodyXhtml + "</body></html>"}});
}

} // namespace vorlix::test
