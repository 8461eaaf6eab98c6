#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FindData.h"
#include "platform/FolderListing.h"
#include "search/SkipReport.h"
#include "search/myFFRecr.h"

namespace vorlix {

// The rules a walk applies to each entry of a folder, one set for both walkers:
// which entries are passed over, which folders are entered, and the tests of a
// file short of its content (attributes, names, size, date). Built from the
// criteria; after Prepare it is only read, so the threads of one walk share it,
// each with a scratch string of its own for case folding.
class EntryRules {
public:
    explicit EntryRules(const myFFRecr& criteria);

    // Before a walk: puts size bounds given the wrong way round in order and
    // decides which tests run.
    void Prepare();

    bool MatchesInclude(std::string_view name, bool caseSensitive, std::string& scratch) const;
    bool MatchesExclude(std::string_view name, bool caseSensitive, std::string& scratch) const;

    // A hidden entry, unless hidden entries are walked: no event, not counted.
    bool PassesOver(const FindData& entry) const { return !doHidden_ && entry.isHidden; }

    enum class Entering : uint8_t {
        No,           // "." or "..", or sub-folders are not walked
        Yes,
        LinkOnPseudo, // a link on a pseudo file system: reported, not followed
    };
    // What becomes of a folder entry of a folder (pseudo: on a pseudo file system).
    Entering SubFolderOf(const FindData& entry, bool pseudo) const;

    enum class Facts : uint8_t {
        Accepted,   // passed every test short of the content
        Rejected,
        Unreadable, // a test needed facts that could not be read: skipped, statError says why
        NoBirthTime, // the date window is on the birth, which its file system does not keep
    };
    // The tests of a file in this order: attributes, included names, excluded
    // names, size, date.
    Facts TestFacts(const FindData& entry, std::string& scratch, int& statError) const;

    // The size and date tests on their own (bounds inclusive; seconds since 1970).
    bool InSizeRange(int64_t size) const { return size >= minSize_ && size <= maxSize_; }
    bool InDateWindow(int64_t seconds) const { return seconds >= dateFrom_ && seconds <= dateTo_; }

    // No test at all: every file is a hit (and none is counted as found).
    bool AcceptsAll() const { return acceptAll_; }
    bool TestsContent() const { return contentActive_; }
    // Some test needs a file's facts (attributes, size or date), not only its name.
    bool TestsFacts() const { return attrActive_ || sizeActive_ || dateActive_; }
    const std::string& FindString() const { return findString_; }
    bool PatternCase() const { return patternCase_; }

private:
    bool matchesAny(const std::vector<std::string>& list, std::string_view name, bool caseSensitive,
                    std::string& scratch) const;
    // The entry's time that the date window looks at; none for a birth not kept.
    std::optional<int64_t> dateOf(const FindData& entry) const;

    std::vector<std::string> includeList_;
    std::vector<std::string> excludeList_;
    uint32_t attributes_;
    bool attributeSwitch_;
    bool doHidden_;
    bool nameCase_;
    bool patternCase_;
    bool recurse_;
    int64_t minSize_;
    int64_t maxSize_;
    std::string findString_;
    DateKind dateKind_;
    int64_t dateFrom_; // an open bound is the end of the range
    int64_t dateTo_;

    // Which tests run, from Prepare.
    bool attrActive_ = false;
    bool sizeActive_ = false;
    bool dateActive_ = false;
    bool contentActive_ = false;
    bool acceptAll_ = true;
};

// Lists one open folder by the rules and hands each entry that raises an event
// to the sink, in listing order:
//   sink.Folder(entry, entering)  every folder entry not passed over
//   sink.File(entry)              a file that passed the tests short of its content
//   sink.Skip(name, reason)       an entry that cannot be searched
//   sink.FileSeen()               every file entry, before its tests
//   sink.Stopped()                after each entry (but a refused name): true ends the listing
// Gives the listing's errno (0: read to the end, or stopped).
template <class Sink>
int ListEntries(FolderListing& listing, const EntryRules& rules, bool pseudo, std::string& scratch, Sink& sink)
{
    FindData entry;
    while (listing.Next(entry)) {
        if (rules.PassesOver(entry))
            continue;
        if (entry.nameTooLong) {
            sink.Skip(listing.LongName(), SkipReason::NameRefused);
            continue;
        }
        if (entry.isDirectory) {
            sink.Folder(entry, rules.SubFolderOf(entry, pseudo));
        } else {
            sink.FileSeen();
            int statError = 0;
            switch (rules.AcceptsAll() ? EntryRules::Facts::Accepted : rules.TestFacts(entry, scratch, statError)) {
            case EntryRules::Facts::Accepted:
                sink.File(entry);
                break;
            case EntryRules::Facts::Unreadable:
                sink.Skip(entry.Name(), SkipReasonOfError(statError));
                break;
            case EntryRules::Facts::NoBirthTime:
                sink.Skip(entry.Name(), SkipReason::NoBirthTime);
                break;
            case EntryRules::Facts::Rejected:
                break;
            }
        }
        if (sink.Stopped())
            return 0;
    }
    return listing.Error();
}

} // namespace vorlix
