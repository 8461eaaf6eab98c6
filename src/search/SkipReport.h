#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

// Why a folder or file was not searched.
enum class SkipReason : uint8_t {
    NoPermission,
    Vanished,
    LinkToAncestor,
    PseudoFileSystem,
    LinkOnPseudoFileSystem,
    ReadIncomplete,
    NameRefused,
    FolderNotFound,
    OpenFailed,
    TooManyOpenFiles,
    NoBirthTime,      // a window on the birth, where the file system keeps none
    // The text of a document or archive could not be taken out whole:
    Encrypted,
    Damaged,
    TooLargeUnpacked,
    TookTooLong,
    NoRoomForText,
    NoPdfReader,
    NoMemory,
    NestedTooDeep,
    UnsupportedMethod,
};

// The fixed German text of a reason, as the window and the console show it.
std::string_view SkipReasonText(SkipReason reason);
// The reason for an errno of a folder or file that could not be opened or read.
SkipReason SkipReasonOfError(int error);

struct SkippedItem {
    std::string path;
    SkipReason reason;
};

// What one search could not search, in the order the walk met it. A value of its
// run: each store keeps its own. Costs nothing while nothing is skipped.
class SkipReport {
public:
    void Add(std::string path, SkipReason reason) { items_.push_back({std::move(path), reason}); }
    void Clear() { items_.clear(); }

    bool Empty() const { return items_.empty(); }
    size_t Count() const { return items_.size(); }
    const std::vector<SkippedItem>& Items() const { return items_; }

    // The report as a text file holds it: one "path TAB reason" line per item.
    std::string Text() const;

private:
    std::vector<SkippedItem> items_;
};

} // namespace vorlix
