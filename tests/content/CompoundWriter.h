#pragma once
// Compound files (OLE2) for the tests, written by libgsf: old Office files
// and password-protected new ones, as far as their streams' names and first
// bytes go.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorlix::test {

using CompoundStreams = std::vector<std::pair<std::string, std::string>>; // name, bytes

inline std::string MakeCompoundFile(const CompoundStreams& streams)
{
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* file = gsf_outfile_msole_new(memory);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* child = gsf_outfile_new_child(file, name.c_str(), FALSE);
        gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(file));
    g_object_unref(file);
    const auto* data = reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory)));
    std::string out(data, size_t(gsf_output_size(memory)));
    g_object_unref(memory);
    return out;
}

inline std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

// The first bytes of a Word FIB (wIdent, nFib, unused, lid, pnNext, flags)
// and text after them.
inline std::string WordStream(bool encrypted, const std::string& text)
{
    std::string fib = Le16(0xA5EC) + Le16(0x00C1) + Le16(0) + Le16(0x0407) + Le16(0) + Le16(encrypted ? 0x0100 | 0x0200 : 0x0200);
    fib.resize(0x200, '\0');
    return fib + text;
}

// An Excel record: type, length, data.
inline std::string XlsRecord(uint16_t type, const std::string& data) { return Le16(type) + Le16(uint16_t(data.size())) + data; }

// A workbook's globals: BOF, FILEPASS where encrypted, a label, EOF.
inline std::string WorkbookStream(bool encrypted, const std::string& text)
{
    std::string stream = XlsRecord(0x0809, Le16(0x0600) + Le16(0x0005) + std::string(12, '\0'));
    if (encrypted)
        stream += XlsRecord(0x002F, Le16(1) + Le16(1) + Le16(1) + std::string(48, '\x5A')); // RC4, its salt and verifier
    stream += XlsRecord(0x0204, Le16(0) + Le16(0) + Le16(0) + Le16(uint16_t(text.size())) + text); // LABEL
    return stream + XlsRecord(0x000A, "");
}

// The Current User stream: a CurrentUserAtom whose header token says whether
// the presentation is encrypted, and where its last edit is.
inline std::string CurrentUserStream(bool encrypted, uint32_t lastEdit = 0)
{
    // size, token, offsetToCurrentEdit, lenUserName, docFileVersion, major
    // and minor version, unused, (no user name), relVersion
    const std::string atom = Le32(0x14) + Le32(encrypted ? 0xF3D1C4DF : 0xE391C05F) + Le32(lastEdit) + Le16(0) + Le16(0x03F4) + Le16(3) + Le16(0) + Le32(8);
    return Le16(0) + Le16(0x0FF6) + Le32(uint32_t(atom.size())) + atom;
}

// The PowerPoint Document stream: text, then the UserEditAtom of the last
// edit, which names an encrypted session (encryptSessionPersistIdRef) or not.
inline std::string PowerPointStream(const std::string& text, bool encryptedSession)
{
    // lastSlideIdRef, version, minor and major version, offsetLastEdit,
    // offsetPersistDirectory, docPersistIdRef, persistIdSeed, lastView, unused
    const std::string atom = Le32(0) + Le16(0) + Le16(0x0300) + Le32(0) + Le32(0) + Le32(1) + Le32(1) + Le16(0) + Le16(0)
        + (encryptedSession ? Le32(1) : "");
    return text + Le16(0) + Le16(0x0FF5) + Le32(uint32_t(atom.size())) + atom;
}

// A password-protected OOXML package: its agile encryption descriptor and
// the encrypted package (its length, then bytes that are no zip).
inline std::string EncryptedOoxml()
{
    const std::string info = Le16(4) + Le16(4) + Le32(0x40)
        + R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><encryption xmlns="http://schemas.microsoft.com/office/2006/encryption">)"
          R"(<keyData saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltValue="AAAAAAAAAAAAAAAAAAAAAA=="/>)"
          R"(<dataIntegrity encryptedHmacKey="AAAAAAAAAAAAAAAAAAAAAA==" encryptedHmacValue="AAAAAAAAAAAAAAAAAAAAAA=="/>)"
          R"(<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">)"
          R"(<p:encryptedKey xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password" spinCount="100000" saltSize="16" blockSize="16" keyBits="256" hashSize="64" )"
          R"(cipherAlgorithm="AES" cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltValue="AAAAAAAAAAAAAAAAAAAAAA==" )"
          R"(encryptedVerifierHashInput="AAAAAAAAAAAAAAAAAAAAAA==" encryptedVerifierHashValue="AAAAAAAAAAAAAAAAAAAAAA==" encryptedKeyValue="AAAAAAAAAAAAAAAAAAAAAA=="/>)"
          R"(</keyEncryptor></keyEncryptors></encryption>)";
    std::string package = Le32(4096) + Le32(0);
    uint32_t x = 7;
    for (int i = 0; i < 4096; ++i)
        package += char((x = x * 1664525u + 1013904223u) >> 24);
    return MakeCompoundFile({{"EncryptionInfo", info}, {"EncryptedPackage", package}});
}

} // namespace vorlix::test
