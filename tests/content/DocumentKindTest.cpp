/*
 * Checks that SniffDocument names a document's kind from its leading bytes alone: zip (including
 * docx), 7z, tar, compressed streams, PDF, RTF, compound files and flat ODF, plus near misses that
 * must give None. Every case is cut to kDocumentSniffBytes before sniffing, as a caller reading
 * only the head would. The second test passes each strict prefix of several magics and expects
 * None for each.
 */
#include <gtest/gtest.h>

#include <string>

#include "ArchiveWriter.h"
#include "CompoundWriter.h"
#include "content/DocumentKind.h"

using namespace vorlix;
using namespace vorlix::test;
using namespace std::literals;

namespace {

DocumentKind Sniff(const std::string& bytes)
{
    // SniffDocument takes a byte pointer and length, so the cast views the string's chars as bytes
    // in place.
    return SniffDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string At(size_t offset, const std::string& text)
{
    // Pads with spaces to place text at a given offset: At(3, "x") is "   x". A PDF header at
    // offset 1000 is still found, while one at 1024 must give None.
    return std::string(offset, ' ') + text;
}

TEST(DocumentKindTest, KindsFromTheFirstBytes)
{
    const std::string one = "ein Wort";
    // Each row holds a name that tags failures, the input bytes and the expected kind.
    const struct {
        const char* name;
        std::string head;
        DocumentKind kind;
    } cases[] = {
        {"zip", MakeArchive(ArchiveFormat::ZipDeflate, {{"a.txt", one}}), DocumentKind::Zip},
        {"empty zip", MakeArchive(ArchiveFormat::ZipStored, {}), DocumentKind::Zip},
        {"docx", MakeDocx("<w:p/>"), DocumentKind::Zip},
        {"7z", MakeArchive(ArchiveFormat::SevenZip, {{"a.txt", one}}), DocumentKind::SevenZip},
        {"tar", MakeArchive(ArchiveFormat::Tar, {{"a.txt", one}}), DocumentKind::Tar},
        {"tar.gz", MakeArchive(ArchiveFormat::TarGz, {{"a.txt", one}}), DocumentKind::Compressed},
        {"gz", MakeArchive(ArchiveFormat::Gz, {{"", one}}), DocumentKind::Compressed},
        {"xz", MakeArchive(ArchiveFormat::Xz, {{"", one}}), DocumentKind::Compressed},
        {"bz2", MakeArchive(ArchiveFormat::Bz2, {{"", one}}), DocumentKind::Compressed},
        {"empty bz2", MakeArchive(ArchiveFormat::Bz2, {{"", ""}}), DocumentKind::Compressed},
        {"zst", MakeArchive(ArchiveFormat::Zst, {{"", one}}), DocumentKind::Compressed},
        {"pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", DocumentKind::Pdf},
        {"pdf after junk", At(1000, "%PDF-1.4\n"), DocumentKind::Pdf},
        {"rtf", "{\\rtf1\\ansi Hallo}", DocumentKind::Rtf},
        {"doc", MakeCompoundFile({{"WordDocument", WordStream(false, one)}}), DocumentKind::Compound},
        {"docx with a password", EncryptedOoxml(), DocumentKind::Compound},
        {"flat odt", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<office:document xmlns:office=\"urn:x\" office:mimetype=\"x\">",
         DocumentKind::FlatOdf},
        // Near misses: text that starts like a magic, and what only looks like one.
        {"text starting with PK", "PK ist die Abkuerzung\n", DocumentKind::None},
        {"BZh without a block", "BZh9 und dann Text, kein bzip2\n", DocumentKind::None},
        {"pdf too late", At(1024, "%PDF-1.4\n"), DocumentKind::None},
        {"content.xml", "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:x\">", DocumentKind::None},
        {"xml mentioning the root later", "<?xml version=\"1.0\"?><a>&lt;office:document</a>", DocumentKind::None},
        {"plain", "Hallo Welt", DocumentKind::None},
        {"empty", "", DocumentKind::None},
    };
    // Heads shorter than kDocumentSniffBytes pass whole, so the "empty" case is sniffed with a
    // size of 0.
    for (const auto& c : cases)
        EXPECT_EQ(Sniff(c.head.substr(0, kDocumentSniffBytes)), c.kind) << c.name;
}

TEST(DocumentKindTest, ShortHeadsOfMagicsAreNotRead)
{
    // Every prefix of a magic is shorter than it: none may be taken for the kind,
    // and none may be read past its end (the sanitizer build sees that).
    for (const std::string& magic : {"PK\x03\x04"s, "7z\xBC\xAF\x27\x1C"s, "\x1F\x8B\x08"s, "BZh91AY&SY"s, "%PDF-"s, "{\\rtf"s, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s}) {
        // n stays below the magic's size, so only incomplete heads are tried here, starting with
        // an empty one.
        for (size_t n = 0; n < magic.size(); ++n) {
            const std::string head = magic.substr(0, n);
            // One byte more than the length passed, so the pointer is valid even when n is 0.
            const auto copy = std::make_unique<uint8_t[]>(n + 1);
            std::copy(head.begin(), head.end(), copy.get());
            EXPECT_EQ(SniffDocument(copy.get(), n), DocumentKind::None) << magic << " cut to " << n;
        }
    }
}

} // namespace
