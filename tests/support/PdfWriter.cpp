/*
 * Writes small PDFs for tests, optionally encrypted with the standard security handler, revision
 * 2. MakePdf numbers its objects in a fixed order: catalog 1, page tree 2, font 3, then a page and
 * its content stream for each text. When encryption is asked for, it derives the RC4 file key from
 * the passwords, ID and permissions and encrypts each stream with a key made for that stream's
 * object number. PdfOfObjects then writes the objects, records each one's byte offset for the
 * cross-reference table, and closes with the trailer. Md5 and Rc4 are small implementations
 * serving only that key derivation and encryption.
 */
#include "PdfWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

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
        // The lead byte gives the sequence length and its payload bits, and each continuation byte
        // adds six bits: the euro sign E2 82 AC gives n = 3 and c = 0x2, then 0x82, then 0x20AC.
        if (b >= 0xF0)
            n = 4, c = b & 0x07;
        else if (b >= 0xE0)
            n = 3, c = b & 0x0F;
        else if (b >= 0xC0)
            n = 2, c = b & 0x1F;
        // A sequence cut short at the end of the string stops early, and i then jumps past the
        // end, which ends the loop.
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
            c = c << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        i += n;
        uint8_t out8 = '?';
        // WinAnsi matches Latin-1 for ASCII and A0–FF and puts the euro at 0x80; every other code
        // point, 80–9F included, becomes '?'.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            out8 = uint8_t(c);
        else if (c == 0x20AC)
            out8 = 0x80;
        // These three are escaped because the bytes go inside a (...) string literal.
        if (out8 == '(' || out8 == ')' || out8 == '\\')
            out += '\\';
        out += char(out8);
    }
    return out;
}

// MD5 (RFC 1321) of data.
std::string Md5(const std::string& data)
{
    static constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t k[64];
    for (int i = 0; i < 64; ++i)
        k[i] = uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    // Padding adds 0x80, zeros up to 56 mod 64, then the bit length in eight little-endian bytes:
    // 3 bytes of data give one 64-byte block with 24 in bytes 56–63.
    std::string message = data;
    message += '\x80';
    while (message.size() % 64 != 56)
        message += '\0';
    const uint64_t bits = uint64_t(data.size()) * 8;
    for (int i = 0; i < 8; ++i)
        message += char(bits >> (8 * i));
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[16];
        // Each block is read as sixteen little-endian 32-bit words.
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            for (int b = 0; b < 4; ++b)
                w[i] |= uint32_t(uint8_t(message[block + 4 * i + b])) << (8 * b);
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16)
                f = (b & c) | (~b & d), g = i;
            else if (i < 32)
                f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            else if (i < 48)
                f = b ^ c ^ d, g = (3 * i + 5) % 16;
            else
                f = c ^ (b | ~d), g = (7 * i) % 16;
            // The four words rotate: the old d becomes the new a, and only b takes the mixed
            // value.
            const uint32_t next = d;
            d = c;
            c = b;
            const uint32_t sum = a + f + k[i] + w[g];
            b = b + (sum << kShift[i] | sum >> (32 - kShift[i]));
            a = next;
        }
        // Each block's result is added to the running state; the digest is the state's 16 bytes,
        // low byte of each word first.
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    std::string digest;
    for (uint32_t v : h)
        for (int b = 0; b < 4; ++b)
            digest += char(v >> (8 * b));
    return digest;
}

std::string Rc4(const std::string& key, const std::string& data)
{
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        // The key repeats over the 256 positions, so a 5-byte key gives bytes 0..4, 0..4 and so
        // on.
        j = (j + s[i] + uint8_t(key[size_t(i) % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out = data;
    // The same XOR with the keystream both encrypts and decrypts; s is local, so each call starts
    // a fresh stream.
    for (size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = char(uint8_t(out[n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// The standard security handler, revision 2 (RC4 with a 40-bit key).
struct Security {
    std::string fileKey, owner, user;
};

Security MakeSecurity(const std::string& userPassword, const std::string& ownerPassword, const std::string& id,
                      int32_t permissions)
{
    static const std::string kPad = std::string("\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
                                                "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
                                                32);
    // A password is cut to 32 bytes or filled up to 32 from the padding string, so an empty
    // password becomes the padding itself.
    auto padded = [](const std::string& password) { return (password + kPad).substr(0, 32); };
    Security security;
    // O: the padded user password encrypted under the first 5 MD5 bytes of the padded owner
    // password.
    security.owner = Rc4(Md5(padded(ownerPassword)).substr(0, 5), padded(userPassword));
    std::string input = padded(userPassword) + security.owner;
    // P goes in as the four low-first bytes of its 32-bit two's-complement form.
    for (int b = 0; b < 4; ++b)
        input += char(uint32_t(permissions) >> (8 * b));
    // The first 5 bytes of the hash are the 40-bit file key.
    security.fileKey = Md5(input + id).substr(0, 5);
    // For revision 2, U is the padding string encrypted with the file key; a reader checks a user
    // password by redoing this.
    security.user = Rc4(security.fileKey, kPad);
    return security;
}

// The key of object number n (generation 0).
std::string ObjectKey(const std::string& fileKey, size_t n)
{
    // The file key, the low 3 bytes of n and two zero generation bytes; the MD5 is cut to the key
    // length plus 5, here 10 bytes.
    std::string input = fileKey;
    for (int b = 0; b < 3; ++b)
        input += char(n >> (8 * b));
    input += std::string(2, '\0');
    return Md5(input).substr(0, 10);
}

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        out += kDigits[uint8_t(c) >> 4];
        out += kDigits[uint8_t(c) & 0xF];
    }
    return out;
}

std::string ContentStream(const std::string& text)
{
    // Font F1 at 12 points with 14-point leading, starting near the top left of the A4 MediaBox;
    // each T* moves down one line.
    std::string ops = "BT /F1 12 Tf 14 TL 72 770 Td";
    size_t start = 0;
    for (;;) {
        // A text without '\n' gives one line; a trailing '\n' gives one more, empty, line.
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
    // Both options encrypt; they differ only in whether the user password is empty.
    const bool encrypted = options.needsPassword || options.ownerPasswordOnly;
    const std::string id("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);
    const int32_t permissions = -44; // no printing, no changes
    const Security security = MakeSecurity(options.needsPassword ? "geheim" : "", "chef", id, permissions);

    std::vector<std::string> objects; // object n is objects[n - 1]
    std::string kids;
    // Page i is object 4 + 2i and its content 5 + 2i, matching the push order below: two pages
    // give kids 4 and 6, contents 5 and 7.
    for (size_t i = 0; i < pageTexts.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageTexts.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pageTexts.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> "
                          ">> /Contents "
                          + std::to_string(5 + 2 * i) + " 0 R >>");
        std::string content = ContentStream(pageTexts[i]);
        if (encrypted)
            content = Rc4(ObjectKey(security.fileKey, objects.size() + 1), content);
        // The length is taken after encryption, which RC4 leaves unchanged anyway.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    std::string trailerExtra = " /ID [<" + Hex(id) + "> <" + Hex(id) + ">]";
    if (encrypted) {
        // The Encrypt dictionary is pushed last, so its number is the list's size right after the
        // push.
        objects.push_back("<< /Filter /Standard /V 1 /R 2 /Length 40 /O <" + Hex(security.owner) + "> /U <"
                          + Hex(security.user) + "> /P " + std::to_string(permissions) + " >>");
        trailerExtra += " /Encrypt " + std::to_string(objects.size()) + " 0 R";
    }

    return PdfOfObjects(objects, trailerExtra);
}

std::string PdfOfObjects(const std::vector<std::string>& objects, const std::string& trailerExtra)
{
    // The comment of high bytes after the header marks the file as binary for tools that sniff it.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t n = 1; n <= objects.size(); ++n) {
        // The offset is taken before the object is appended, so it points at its "n 0 obj" line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(n) + " 0 obj\n" + objects[n - 1] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Entry 0 heads the free list; every entry is exactly 20 bytes, newline included, as readers
    // expect.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[24];
        // Ten zero-padded digits; the buffer holds the 20 bytes plus the terminator.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // Size counts entry 0, so it is one more than the number of objects.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra
        + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace vorlix::test
