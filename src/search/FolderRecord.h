#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTime.h"
#include "content/MatchPlace.h"
#include "search/SkipReport.h"

namespace vorlix {

// What listing one folder gave, kept until the walk's events for it are sent in
// the serial order: one item per entry that raises an event, in listing order.
// Rejected files leave no item; they are counted in filesSoFar of the next one.
struct FolderItem {
    enum class Kind : uint8_t {
        Folder,       // a folder entry ("." and ".." too)
        File,         // a file that passed the tests short of its content
        Skip,         // an entry that could not be searched
    };
    // A file's state; content tests fill it in after the listing.
    enum class Verdict : uint8_t {
        Accepted,
        Pending,      // its content test has not run yet
        Rejected,     // by its content
        Skipped,      // its content could not be searched: reason
        Unresolved,   // its content test was cut short by a cancel
    };

    Kind kind = Kind::Folder;
    Verdict verdict = Verdict::Accepted;
    SkipReason reason = SkipReason::OpenFailed; // Skip, Verdict::Skipped, or the link skip of a folder
    uint8_t dirType = 0;
    bool enter = false;     // Folder: entered as a sub-folder
    bool linkSkip = false;  // Folder: a link on a pseudo file system, not followed (reason)
    bool regular = false;   // File: the facts below are a regular file's
    bool facts = false;     // File: the facts below were read
    uint16_t nameLength = 0;
    uint32_t nameOffset = 0;
    uint32_t filesSoFar = 0; // file entries of the folder up to and with this one
    uint32_t attributes = 0; // File: the facts of the hit
    FileTime lastWrite = 0;
    uint64_t size = 0;
};

struct FolderRecord {
    std::vector<FolderItem> items;
    std::string names; // the items' names, one after the other
    uint32_t files = 0; // file entries in all
    bool listingFailed = false; // the listing ended early: listingReason
    SkipReason listingReason = SkipReason::ReadIncomplete;
    bool cut = false; // the listing was stopped by a cancel
    // A folder that was not entered at all: why.
    bool refused = false;
    SkipReason refusedReason = SkipReason::OpenFailed;
    // Where the text was found: the n-th file item's place is places[n], one for
    // each file of a folder whose content is tested, none in a name search.
    std::vector<MatchPlace> places;

    std::string_view Name(const FolderItem& item) const { return {names.data() + item.nameOffset, item.nameLength}; }
    FolderItem& Add(FolderItem::Kind kind, std::string_view name, uint32_t filesSoFar)
    {
        FolderItem& item = items.emplace_back();
        item.kind = kind;
        item.nameOffset = static_cast<uint32_t>(names.size());
        item.nameLength = static_cast<uint16_t>(name.size() < 0xFFFF ? name.size() : 0xFFFF);
        names.append(name.data(), item.nameLength);
        item.filesSoFar = filesSoFar;
        return item;
    }
    size_t Bytes() const
    {
        return items.capacity() * sizeof(FolderItem) + names.capacity()
            + places.capacity() * (sizeof(MatchPlace) + MatchPlace::kTextMax);
    }
};

} // namespace vorlix
