/*
 * Sorts a store's hits by one result column. Tmfs::SortByColumn waits for the facts, then builds a
 * permutation in which order[i] is the index of the hit that goes to position i. It computes each
 * hit's key once for this, rather than comparing pair by pair. applyOrder then moves the hits
 * along that permutation's cycles. Names sort through collation sort keys compared byte by byte,
 * and the place column sorts by line, offset and name rank. The CompareBy functions give one
 * column's order for a single pair, and directed turns it round for descending.
 */
#include "search/ResultOrder.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/Collation.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

template <typename T>
int threeWay(T a, T b)
{
    // Needs only operator< of the key type, so equal keys give 0 without an operator==.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// c comes from threeWay or a collation comparison; negating it puts the pair the other way round
// for a descending sort.
int directed(int c, bool ascending) { return ascending ? c : -c; }

// Reorders items in place so that the hit at order[i] comes to position i; follows
// the permutation's cycles instead of copying the whole list.
void applyOrder(HitTable& items, const std::vector<uint32_t>& order)
{
    // Marks the positions already filled, so each cycle is followed once; order must be a
    // permutation of 0 to size-1 with one entry per item.
    std::vector<bool> placed(items.size(), false);
    for (size_t start = 0; start < items.size(); ++start) {
        if (placed[start])
            continue;
        // The hit at the cycle's start is copied out, because its slot is overwritten first; it
        // goes into the last slot of the cycle. Example: order {2,0,1} puts old 2 at 0, then old 1
        // at 2, then the saved old 0 at 1.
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
std::vector<uint32_t> orderByKey(const HitTable& items, Key key, bool ascending)
{
    using K = decltype(key(items[0]));
    // Each key is paired with the hit's index and the sort compares keys only; std::sort is not
    // stable, so hits with equal keys end up in no fixed order.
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
std::vector<uint32_t> orderByName(const HitTable& items, bool ascending, const Collation& collation)
{
    // Entries point into keys by offset, not by pointer, because keys reallocates while it grows.
    struct Entry {
        uint64_t offset;
        uint32_t length;
        uint32_t index;
    };
    std::string keys;
    keys.reserve(items.size() * 24);
    std::vector<Entry> entries(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string k = collation.SortKey(items[i].FileName());
        entries[i] = {keys.size(), static_cast<uint32_t>(k.size()), static_cast<uint32_t>(i)};
        keys += k;
    }
    // base is taken only after every key is appended, so it stays valid for the whole sort.
    const char* base = keys.data();
    auto less = [base](const Entry& a, const Entry& b) {
        // Compares the common prefix byte by byte; when it is equal, the shorter key goes first.
        // Example: "ab" against "abc" compares 2 equal bytes, then 2 < 3 puts "ab" first.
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

// By line, then offset, then name; hits without a place come first ascending.
std::vector<uint32_t> orderByPlace(const HitTable& items, const std::vector<HitPlace>& places,
                                   bool ascending, const Collation& collation)
{
    // The name order is computed once as an integer rank, which then breaks ties between equal
    // places; a descending sort reverses this rank along with line and offset.
    const std::vector<uint32_t> byName = orderByName(items, true, collation);
    std::vector<uint32_t> nameRank(items.size());
    for (size_t i = 0; i < byName.size(); ++i)
        nameRank[byName[i]] = static_cast<uint32_t>(i);
    const TFileObject* first = items.begin();
    return orderByKey(items, [&](const TFileObject& h) {
        // PlaceIndex 0 means no place; any other value is 1-based into places.
        const HitPlace* place = h.PlaceIndex == 0 ? nullptr : &places[h.PlaceIndex - 1];
        return std::tuple(place ? place->line : 0u, place ? place->offset : int64_t{-1},
                          nameRank[static_cast<size_t>(&h - first)]);
    }, ascending);
}

} // namespace

// Compares per pair through the locale collation, without sort keys.
int CompareByName(const TFileObject& a, const TFileObject& b, bool ascending, const Collation& collation)
{
    return directed(collation.Compare(a.FileName(), b.FileName()), ascending);
}

int CompareByFolder(const TFileObject& a, const TFileObject& b, bool ascending)
{
    // Folders compare by their index in the store, not by their names.
    return directed(threeWay(a.FolderIndex, b.FolderIndex), ascending);
}

int CompareByDate(const TFileObject& a, const TFileObject& b, bool ascending)
{
    return directed(threeWay(a.FileDate, b.FileDate), ascending);
}

int CompareBySize(const TFileObject& a, const TFileObject& b, bool ascending)
{
    return directed(threeWay(a.FileSize, b.FileSize), ascending);
}

int CompareByAttributes(const TFileObject& a, const TFileObject& b, bool ascending)
{
    return directed(threeWay(a.FileAttributes, b.FileAttributes), ascending);
}

// The collation is kept in the store and reused by later name and place sorts.
const Collation& Tmfs::nameCollation()
{
    // Made at the first sort by name, from the locale in force then.
    if (!collation_)
        collation_ = std::make_unique<Collation>();
    return *collation_;
}

void Tmfs::SortByColumn(int column, bool ascending)
{
    // Waits for the facts first, whatever the column, so that the date, size and attribute keys
    // read below are final.
    WaitForFacts();
    std::vector<uint32_t> order;
    switch (column) {
    case 0:
        order = orderByName(Items, ascending, nameCollation());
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
    case 5:
        order = orderByPlace(Items, places_, ascending, nameCollation());
        break;
    // An unknown column number leaves the list unchanged.
    default:
        return;
    }
    // Each hit carries its own PlaceIndex, so its place stays attached to it when it is moved.
    applyOrder(Items, order);
}

} // namespace vorlix
