#include "content/TextCacheFormat.h"

#include <cstdio>

namespace vorlix {

namespace {

// FNV-1a, 64 bits: every change of one byte changes it.
uint64_t Checksum(std::string_view bytes)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return hash;
}

void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads numbers and bytes off the front of a table; once a read runs past the
// end, every later one fails too.
class TableReader {
public:
    explicit TableReader(std::string_view bytes) : rest_(bytes) {}
    bool Number(uint64_t& value, int bytes)
    {
        if (!ok_ || rest_.size() < size_t(bytes))
            return ok_ = false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(static_cast<unsigned char>(rest_[size_t(i)])) << (8 * i);
        rest_.remove_prefix(size_t(bytes));
        return true;
    }
    bool Signed(int64_t& value)
    {
        uint64_t raw = 0;
        const bool read = Number(raw, 8);
        value = static_cast<int64_t>(raw);
        return read;
    }
    bool Bytes(std::string& value, uint64_t length)
    {
        if (!ok_ || rest_.size() < length)
            return ok_ = false;
        value.assign(rest_.substr(0, size_t(length)));
        rest_.remove_prefix(size_t(length));
        return true;
    }
    bool AtEnd() const { return ok_ && rest_.empty(); }
    size_t Left() const { return rest_.size(); }

private:
    std::string_view rest_;
    bool ok_ = true;
};

constexpr size_t kSegmentSize = 4 + 8 + 8; // label length, offset, length; then the label

void PutKey(std::string& out, const TextCacheKey& key)
{
    Put(out, key.device, 8);
    Put(out, key.inode, 8);
    Put(out, uint64_t(key.size), 8);
    Put(out, uint64_t(key.modifiedNs), 8);
    Put(out, uint64_t(key.changedNs), 8);
}

bool ReadKey(TableReader& in, TextCacheKey& key)
{
    return in.Number(key.device, 8) && in.Number(key.inode, 8) && in.Signed(key.size) && in.Signed(key.modifiedNs)
        && in.Signed(key.changedNs);
}

bool IsHex(std::string_view digits)
{
    return !digits.empty() && digits.size() <= 16 && digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

std::string TextCacheFormat::EntryName(const TextCacheKey& key)
{
    char name[40];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(key.device),
                  static_cast<unsigned long long>(key.inode));
    return name;
}

bool TextCacheFormat::IsEntryName(std::string_view name)
{
    const size_t dash = name.find('-');
    return dash != std::string_view::npos && IsHex(name.substr(0, dash)) && IsHex(name.substr(dash + 1));
}

std::string TextCacheFormat::Encode(const TextCacheKey& key, const std::vector<TextSegment>& segments,
                                    ExtractStatus status, int64_t textLength)
{
    std::string table;
    PutKey(table, key);
    Put(table, static_cast<uint8_t>(status), 1);
    Put(table, segments.size(), 4);
    for (const TextSegment& segment : segments) {
        Put(table, segment.label.size(), 4);
        Put(table, uint64_t(segment.offset), 8);
        Put(table, uint64_t(segment.length), 8);
        table += segment.label;
    }
    const uint64_t checksum = Checksum(table);
    const size_t tableLength = table.size();
    table += kMagic;
    Put(table, kVersion, 4);
    Put(table, 0, 4);
    Put(table, uint64_t(textLength), 8);
    Put(table, tableLength, 8);
    Put(table, checksum, 8);
    return table;
}

bool TextCacheFormat::ReadTrailer(std::string_view bytes, int64_t fileSize, Trailer& trailer)
{
    if (bytes.size() != kTrailerSize || bytes.substr(0, kMagic.size()) != kMagic)
        return false;
    TableReader in(bytes.substr(kMagic.size()));
    uint64_t version = 0, kept = 0;
    if (!in.Number(version, 4) || version != kVersion || !in.Number(kept, 4) || kept != 0
        || !in.Signed(trailer.tableOffset) || !in.Signed(trailer.tableLength) || !in.Number(trailer.checksum, 8))
        return false;
    const int64_t before = fileSize - int64_t(kTrailerSize);
    return trailer.tableOffset >= 0 && trailer.tableLength > 0 && trailer.tableLength <= kTableLimit
        && trailer.tableOffset <= before - trailer.tableLength
        && trailer.tableOffset + trailer.tableLength == before;
}

bool TextCacheFormat::ReadTable(std::string_view table, const Trailer& trailer, const TextCacheKey& key,
                                std::vector<TextSegment>& segments, ExtractStatus& status)
{
    if (int64_t(table.size()) != trailer.tableLength || Checksum(table) != trailer.checksum)
        return false;
    TableReader in(table);
    TextCacheKey stored;
    uint64_t statusValue = 0, count = 0;
    if (!ReadKey(in, stored) || !(stored == key) || !in.Number(statusValue, 1)
        || statusValue > static_cast<uint8_t>(ExtractStatus::Unsupported) || !in.Number(count, 4)
        || count > in.Left() / kSegmentSize)
        return false;
    status = static_cast<ExtractStatus>(statusValue);
    segments.clear();
    segments.reserve(size_t(count));
    const int64_t textLength = trailer.tableOffset;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t labelLength = 0;
        TextSegment segment;
        if (!in.Number(labelLength, 4) || !in.Signed(segment.offset) || !in.Signed(segment.length)
            || !in.Bytes(segment.label, labelLength))
            return false;
        if (segment.offset < 0 || segment.length < 0 || segment.offset > textLength - segment.length)
            return false;
        segments.push_back(std::move(segment));
    }
    return in.AtEnd();
}

} // namespace vorlix
