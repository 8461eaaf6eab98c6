#include "search/ResultOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "common/Formatting.h"
#include "platform/Collation.h"
#include "platform/FileAttributes.h"
#include "search/Tmfs.h"

namespace vorlix {

bool SortAscending = true;

namespace {

const Collation& collation()
{
    static const Collation c;
    return c;
}

template <typename T>
int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int directed(int c) { return SortAscending ? c : -c; }

// Reorders items in place so that the hit at order[i] comes to position i; follows
// the permutation's cycles instead of copying the whole list.
void applyOrder(std::vector<TFileObject>& items, const std::vector<uint32_t>& order)
{
    std::vector<bool> placed(items.size(), false);
    for (size_t start = 0; start < items.size(); ++start) {
        if (placed[start])
            continue;
        const TFileObject first = items[start];
        size_t j = start;
        for (;;) {
            placed[j] = true;
            const size_t from = order[j];
            if (from == start) {
                items[j] = first;
                break;
            }
            items[j] = items[from];
            j = from;
        }
    }
}

template <typename Key>
std::vector<uint32_t> orderByKey(const std::vector<TFileObject>& items, Key key, bool ascending)
{
    using K = decltype(key(items[0]));
    std::vector<std::pair<K, uint32_t>> keyed(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keyed[i] = {key(items[i]), static_cast<uint32_t>(i)};
    if (ascending)
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].second;
    return order;
}

// Name order through precomputed collation keys: one key per hit instead of a
// locale comparison per pair.
std::vector<uint32_t> orderByName(const std::vector<TFileObject>& items, bool ascending)
{
    struct Entry {
        uint64_t offset;
        uint32_t length;
        uint32_t index;
    };
    std::string keys;
    keys.reserve(items.size() * 24);
    std::vector<Entry> entries(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string k = collation().SortKey(items[i].FileName());
        entries[i] = {keys.size(), static_cast<uint32_t>(k.size()), static_cast<uint32_t>(i)};
        keys += k;
    }
    const char* base = keys.data();
    auto less = [base](const Entry& a, const Entry& b) {
        const int c = std::memcmp(base + a.offset, base + b.offset, std::min(a.length, b.length));
        return c != 0 ? c < 0 : a.length < b.length;
    };
    if (ascending)
        std::sort(entries.begin(), entries.end(), less);
    else
        std::sort(entries.begin(), entries.end(), [&less](const Entry& a, const Entry& b) { return less(b, a); });
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].index;
    return order;
}

} // namespace

int CompareByName(const TFileObject& a, const TFileObject& b)
{
    return directed(collation().Compare(a.FileName(), b.FileName()));
}

int CompareByFolder(const TFileObject& a, const TFileObject& b)
{
    return directed(threeWay(a.FolderIndex, b.FolderIndex));
}

int CompareByDate(const TFileObject& a, const TFileObject& b) { return directed(threeWay(a.FileDate, b.FileDate)); }

int CompareBySize(const TFileObject& a, const TFileObject& b) { return directed(threeWay(a.FileSize, b.FileSize)); }

int CompareByAttributes(const TFileObject& a, const TFileObject& b)
{
    return directed(threeWay(a.FileAttributes, b.FileAttributes));
}

void Tmfs::SortByColumn(int column, bool ascending)
{
    SortAscending = ascending;
    std::vector<uint32_t> order;
    switch (column) {
    case 0:
        order = orderByName(Items, ascending);
        break;
    case 1:
        order = orderByKey(Items, [](const TFileObject& h) { return h.FolderIndex; }, ascending);
        break;
    case 2:
        order = orderByKey(Items, [](const TFileObject& h) { return h.FileDate; }, ascending);
        break;
    case 3:
        order = orderByKey(Items, [](const TFileObject& h) { return h.FileSize; }, ascending);
        break;
    case 4:
        order = orderByKey(Items, [](const TFileObject& h) { return h.FileAttributes; }, ascending);
        break;
    default:
        return;
    }
    applyOrder(Items, order);
}

void SetAttributeText(TFileObject& hit, uint32_t attributes)
{
    hit.FileAttributes = attributes;
    static const struct {
        char letter;
        uint32_t bit;
    } kPositions[] = {{'a', faArchive}, {'h', faHidden},    {'r', faReadOnly},
                      {'s', faSystem},  {'t', faTemporary}, {'c', faCompressed}};
    char text[8] = {'-', '-', '-', '-', '-', '-', ' ', ' '};
    for (size_t i = 0; i < 6; ++i)
        if (attributes & kPositions[i].bit)
            text[i] = kPositions[i].letter;
    hit.AttrText.Set(std::string_view(text, 8));
}

std::string StripTrailingBackslash(std::string_view text)
{
    // The root keeps its "/".
    if (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    return std::string(text);
}

std::string_view ColumnText(const Tmfs& store, TFileObject& hit, int column, std::string& scratch)
{
    switch (column) {
    case 0:
        return hit.FileName();
    case 1:
        scratch = StripTrailingBackslash(store.GetFolderName(hit.FolderIndex));
        return scratch;
    case 2:
        return hit.DateText.View();
    case 3:
        if (hit.SizeText.Empty()) {
            char buf[32];
            const size_t n = FormatGroupedInto(hit.FileSize, buf);
            hit.SizeText.Set(std::string_view(buf, n));
        }
        return hit.SizeText.View();
    case 4:
        if (hit.AttrText.Empty())
            SetAttributeText(hit, hit.FileAttributes);
        return hit.AttrText.View();
    default:
        return {};
    }
}

} // namespace vorlix
