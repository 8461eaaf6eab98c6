#pragma once
// Small documents that cost a reader far more than their size.
#include <cstdint>
#include <string>
#include <vector>

#include "PdfWriter.h"

namespace vorlix::test {

inline std::string PdfStream(const std::string& data, const std::string& extra = {})
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// One page drawing form XObject 0; form i draws form i + 1 fanout times, the
// last shows a word: fanout^depth words from about 2 KB, which keeps a reader
// inside that one page for minutes.
inline std::string MakeNestedFormsPdf(int depth, int fanout)
{
    const int first = 5; // objects 1 to 4: catalog, pages, page, font
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X0 "
            + std::to_string(first) + " 0 R >> >> /Contents " + std::to_string(first + depth) + " 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    const std::string form = " /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources ";
    for (int level = 0; level < depth; ++level) {
        if (level + 1 == depth) {
            objects.push_back(PdfStream("BT /F1 12 Tf 100 400 Td (Pflaumenkuchen) Tj ET", form + "<< /Font << /F1 4 0 R >> >>"));
            break;
        }
        const std::string next = "/X" + std::to_string(level + 1);
        std::string body;
        for (int i = 0; i < fanout; ++i)
            body += "q 1 0 0 1 " + std::to_string(i) + " 0 cm " + next + " Do Q\n";
        objects.push_back(PdfStream(body, form + "<< /XObject << " + next + " " + std::to_string(first + level + 1) + " 0 R >> >>"));
    }
    objects.push_back(PdfStream("/X0 Do"));
    return PdfOfObjects(objects);
}

inline uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string LittleEndian32(uint32_t value)
{
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// A valid .xz of text (under 64 KiB) whose one LZMA2 block asks for a
// dictionary of 768 MiB: its decoder allocates that much before the first byte.
inline std::string MakeXzWithLargeDictionary(const std::string& text)
{
    const std::string flags("\x00\x01", 2); // check: CRC32
    std::string xz = std::string("\xFD" "7zXZ\x00", 6) + flags + LittleEndian32(Crc32(flags));
    // Block header: size 12, one filter, LZMA2 (0x21) with one byte of properties:
    // 35 is a dictionary of 3 << 28 bytes.
    std::string header("\x02\x00\x21\x01\x23\x00\x00\x00", 8);
    header += LittleEndian32(Crc32(header));
    // One uncompressed LZMA2 chunk that resets the dictionary, then the end.
    const size_t n = text.size();
    std::string data = std::string{char(0x01), char((n - 1) >> 8), char((n - 1) & 0xFF)} + text + std::string(1, '\0');
    const size_t unpadded = header.size() + data.size() + 4;
    xz += header + data + std::string((4 - data.size() % 4) % 4, '\0') + LittleEndian32(Crc32(text));
    auto varint = [](uint64_t value) {
        std::string out;
        while (value >= 0x80) {
            out += char((value & 0x7F) | 0x80);
            value >>= 7;
        }
        return out + char(value);
    };
    std::string index = std::string(1, '\0') + varint(1) + varint(unpadded) + varint(n);
    index += std::string((4 - index.size() % 4) % 4, '\0');
    index += LittleEndian32(Crc32(index));
    xz += index;
    const std::string backward = LittleEndian32(uint32_t(index.size() / 4 - 1)) + flags;
    xz += LittleEndian32(Crc32(backward)) + backward + "YZ";
    return xz;
}

} // namespace vorlix::test
