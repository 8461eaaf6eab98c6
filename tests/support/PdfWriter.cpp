#include "PdfWriter.h"

#include <cstdio>

namespace vorlix::test {

namespace {

// UTF-8 to WinAnsi bytes, as a PDF string literal's content.
std::string PdfStringBody(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = uint8_t(utf8[i]);
        char32_t c = b;
        size_t n = 1;
        if (b >= 0xF0)
            n = 4, c = b & 0x07;
        else if (b >= 0xE0)
            n = 3, c = b & 0x0F;
        else if (b >= 0xC0)
            n = 2, c = b & 0x1F;
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
            c = c << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        i += n;
        uint8_t out8 = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            out8 = uint8_t(c);
        else if (c == 0x20AC)
            out8 = 0x80;
        if (out8 == '(' || out8 == ')' || out8 == '\\')
            out += '\\';
        out += char(out8);
    }
    return out;
}

std::string ContentStream(const std::string& text)
{
    std::string ops = "BT /F1 12 Tf 14 TL 72 770 Td";
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        ops += " (" + PdfStringBody(text.substr(start, end - start)) + ") Tj T*";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return ops + " ET\n";
}

} // namespace

std::string MakePdf(const std::vector<std::string>& pageTexts, const PdfOptions& options)
{
    std::vector<std::string> objects; // object n is objects[n - 1]
    std::string kids;
    for (size_t i = 0; i < pageTexts.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageTexts.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pageTexts.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents "
                          + std::to_string(5 + 2 * i) + " 0 R >>");
        const std::string content = ContentStream(pageTexts[i]);
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const std::string id = "<00112233445566778899AABBCCDDEEFF>";
    std::string trailerExtra;
    if (options.needsPassword) {
        const std::string hash32(64, 'A'); // 32 bytes that no empty password gives
        objects.push_back("<< /Filter /Standard /V 1 /R 2 /O <" + hash32 + "> /U <" + hash32 + "> /P -4 >>");
        trailerExtra = " /Encrypt " + std::to_string(objects.size()) + " 0 R /ID [" + id + " " + id + "]";
    }

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t n = 1; n <= objects.size(); ++n) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(n) + " 0 obj\n" + objects[n - 1] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra
        + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace vorlix::test
