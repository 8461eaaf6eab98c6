/*
 * Builds and checks the bytes of a cache entry. Encode writes the table (key, status, sums,
 * segments) as little-endian fields, takes a Sum of it, then appends the fixed trailer. Reading
 * runs in two steps: ReadTrailer first, because ReadTable takes the table's length, its checksum
 * and the end of the text from the trailer it returns. Sum feeds bytes through four lanes in
 * 32-byte stripes and holds a partial stripe in tail_ between Add calls, so the same bytes give
 * the same value however they are split.
 */
#include "content/TextCacheFormat.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace vorlix {

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                   kP4 = 0x85EBCA77C2B2AE63ull, kP5 = 0x27D4EB2F165667C5ull;

// Mixes one word into a lane. Value also uses it with a lane of 0 to fold the lanes and the tail
// words.
uint64_t Round(uint64_t lane, uint64_t word)
{
    return std::rotl(lane + word * kP2, 31) * kP1;
}

// The host's order: an entry is read on the machine that wrote it.
uint64_t Load64(const unsigned char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

uint32_t Load32(const unsigned char* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A one-shot Sum over a whole buffer. Encode and ReadTable both call it, so the table is checked
// with the same function that sealed it.
uint64_t Checksum(std::string_view bytes)
{
    TextCacheFormat::Sum sum;
    sum.Add(bytes.data(), bytes.size());
    return sum.Value();
}

// Appends the low `bytes` bytes of value, least significant first: Put(out, 0x0102, 2) appends
// 0x02 then 0x01. Any higher bytes are dropped.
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
    // Reverses Put. The `return ok_ = false` also records the failure, so every later read fails
    // without touching rest_.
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
    // Reinterprets the 8 bytes as two's complement. On a failed read, value is set to 0 and the
    // caller goes by the returned bool.
    bool Signed(int64_t& value)
    {
        uint64_t raw = 0;
        const bool read = Number(raw, 8);
        value = static_cast<int64_t>(raw);
        return read;
    }
    // length is compared with rest_ while still 64-bit, so an oversized length fails here instead
    // of being narrowed first.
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

// The smallest a segment can take, with an empty label. ReadTable uses it to bound the count
// before it reserves.
constexpr size_t kSegmentSize = 4 + 8 + 8; // label length, offset, length; then the label

void PutKey(std::string& out, const TextCacheKey& key)
{
    Put(out, key.device, 8);
    Put(out, key.inode, 8);
    Put(out, uint64_t(key.size), 8);
    Put(out, uint64_t(key.modifiedNs), 8);
    Put(out, uint64_t(key.changedNs), 8);
}

// Reads fields in PutKey's order and stops at the first failure.
bool ReadKey(TableReader& in, TextCacheKey& key)
{
    return in.Number(key.device, 8) && in.Number(key.inode, 8) && in.Signed(key.size) && in.Signed(key.modifiedNs)
        && in.Signed(key.changedNs);
}

// Lowercase digits only, as %llx writes them, and at most 16, the digits of a 64-bit value.
bool IsHex(std::string_view digits)
{
    return !digits.empty() && digits.size() <= 16 && digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

// Takes 32 bytes: each 8-byte word goes into its own lane.
void TextCacheFormat::Sum::stripe(const unsigned char* bytes)
{
    for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = Round(lanes_[lane], Load64(bytes + 8 * lane));
}

// Example: Add of 40 bytes stripes 32 and keeps 8 in tail_. A following Add of 30 moves 24 into
// tail_, stripes it, and keeps the last 6; total_ is 70.
void TextCacheFormat::Sum::Add(const void* data, size_t length)
{
    auto bytes = static_cast<const unsigned char*>(data);
    total_ += length;
    if (tailLength_ > 0) {
        const size_t take = std::min(length, sizeof tail_ - tailLength_);
        std::memcpy(tail_ + tailLength_, bytes, take);
        tailLength_ += take;
        bytes += take;
        length -= take;
        if (tailLength_ < sizeof tail_)
            return;
        stripe(tail_);
        tailLength_ = 0;
    }
    for (; length >= sizeof tail_; bytes += sizeof tail_, length -= sizeof tail_)
        stripe(bytes);
    std::memcpy(tail_, bytes, length);
    tailLength_ = length;
}

// const, so reading the value leaves the state as it was. The lanes are folded even when no stripe
// went in. Then come the total length and the tail in 8-, 4- and 1-byte steps.
uint64_t TextCacheFormat::Sum::Value() const
{
    uint64_t h = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
    for (const uint64_t lane : lanes_)
        h = (h ^ Round(0, lane)) * kP1 + kP4;
    h += total_;
    size_t at = 0;
    for (; at + 8 <= tailLength_; at += 8)
        h = std::rotl(h ^ Round(0, Load64(tail_ + at)), 27) * kP1 + kP4;
    if (at + 4 <= tailLength_) {
        h = std::rotl(h ^ (uint64_t(Load32(tail_ + at)) * kP1), 23) * kP2 + kP3;
        at += 4;
    }
    for (; at < tailLength_; ++at)
        h = std::rotl(h ^ (tail_[at] * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    return h ^ (h >> 32);
}

// 40 bytes hold two 16-digit numbers, the dash and the terminator.
std::string TextCacheFormat::EntryName(const TextCacheKey& key)
{
    char name[40];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(key.device),
                  static_cast<unsigned long long>(key.inode));
    return name;
}

// Splits at the first dash. A second dash makes the rest fail IsHex.
bool TextCacheFormat::IsEntryName(std::string_view name)
{
    const size_t dash = name.find('-');
    return dash != std::string_view::npos && IsHex(name.substr(0, dash)) && IsHex(name.substr(dash + 1));
}

// Fields must stay in the order ReadTable reads them. The checksum and tableLength cover the table
// alone, before the trailer is appended. The trailer is 8 + 4 + 4 + 8 + 8 + 8 = 40 bytes. Its
// text-length field is the table's offset, because the table starts where the text ends.
std::string TextCacheFormat::Encode(const TextCacheKey& key, const std::vector<TextSegment>& segments,
                                    const Facts& facts, int64_t textLength)
{
    std::string table;
    PutKey(table, key);
    Put(table, static_cast<uint8_t>(facts.status), 1);
    Put(table, facts.textSum, 8);
    Put(table, facts.documentSummed ? 1 : 0, 1);
    Put(table, facts.documentSum, 8);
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

// Example: in a file of 1000 bytes the trailer starts at 960, so a 200-byte table must start at
// 760. The subtraction test runs before the sum, which keeps the sum from overflowing.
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

// A count larger than the remaining bytes can hold is refused before reserve. A segment must end
// at or before the table, which is tested as a subtraction. Bytes left over after the last segment
// make the table invalid.
bool TextCacheFormat::ReadTable(std::string_view table, const Trailer& trailer, const TextCacheKey& key,
                                std::vector<TextSegment>& segments, Facts& facts)
{
    if (int64_t(table.size()) != trailer.tableLength || Checksum(table) != trailer.checksum)
        return false;
    TableReader in(table);
    TextCacheKey stored;
    uint64_t statusValue = 0, summed = 0, count = 0;
    if (!ReadKey(in, stored) || !(stored == key) || !in.Number(statusValue, 1)
        || statusValue > static_cast<uint8_t>(ExtractStatus::Unsupported) || !in.Number(facts.textSum, 8)
        || !in.Number(summed, 1) || summed > 1 || !in.Number(facts.documentSum, 8) || !in.Number(count, 4)
        || count > in.Left() / kSegmentSize)
        return false;
    facts.status = static_cast<ExtractStatus>(statusValue);
    facts.documentSummed = summed == 1;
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
