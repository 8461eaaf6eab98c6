#include "content/DocumentKind.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vorlix {

namespace {

bool StartsWith(const uint8_t* head, size_t length, std::string_view magic, size_t at = 0)
{
    return length >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
}

// "BZh" alone is common in text: the block size digit and the magic of the
// first block (or of an empty stream's end) must follow.
bool IsBzip2(const uint8_t* head, size_t length)
{
    using namespace std::literals;
    if (!StartsWith(head, length, "BZh"sv) || length < 10 || head[3] < '1' || head[3] > '9')
        return false;
    return StartsWith(head, length, "\x31\x41\x59\x26\x53\x59"sv, 4) || StartsWith(head, length, "\x17\x72\x45\x38\x50\x90"sv, 4);
}

// Readers take a PDF whose header comes within its first 1024 bytes.
bool IsPdf(const uint8_t* head, size_t length)
{
    const std::string_view start(reinterpret_cast<const char*>(head), std::min<size_t>(length, 1024));
    return start.find("%PDF-") != std::string_view::npos;
}

// A flat ODF file: XML whose root is office:document (content.xml's root is
// office:document-content, which is not a document of its own).
bool IsFlatOdf(const uint8_t* head, size_t length)
{
    std::string_view text(reinterpret_cast<const char*>(head), length);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!text.starts_with("<?xml"))
        return false;
    constexpr std::string_view root = "<office:document";
    for (size_t at = text.find(root); at != std::string_view::npos; at = text.find(root, at + 1)) {
        const size_t next = at + root.size();
        if (next < text.size() && std::string_view(" \t\r\n>").find(text[next]) != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

DocumentKind SniffDocument(const uint8_t* head, size_t length)
{
    using namespace std::literals;
    if (StartsWith(head, length, "PK\x03\x04"sv) || StartsWith(head, length, "PK\x05\x06"sv))
        return DocumentKind::Zip;
    if (StartsWith(head, length, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv))
        return DocumentKind::Compound;
    if (StartsWith(head, length, "7z\xBC\xAF\x27\x1C"sv))
        return DocumentKind::SevenZip;
    if (StartsWith(head, length, "\x1F\x8B\x08"sv) || StartsWith(head, length, "\xFD" "7zXZ\x00"sv)
        || StartsWith(head, length, "\x28\xB5\x2F\xFD"sv) || IsBzip2(head, length))
        return DocumentKind::Compressed;
    if (StartsWith(head, length, "ustar"sv, 257))
        return DocumentKind::Tar;
    if (StartsWith(head, length, "{\\rtf"sv))
        return DocumentKind::Rtf;
    if (IsPdf(head, length))
        return DocumentKind::Pdf;
    if (IsFlatOdf(head, length))
        return DocumentKind::FlatOdf;
    return DocumentKind::None;
}

} // namespace vorlix
