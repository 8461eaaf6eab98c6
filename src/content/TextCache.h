#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/DocumentExtractor.h"

namespace vorlix {

// Which file a kept text belongs to: any change of the file (its content, its
// times, a new file at the same inode) gives another key.
struct TextCacheKey {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0, changedNs = 0; // since the epoch
    bool operator==(const TextCacheKey&) const = default;
};

// One segment of a document's text (see TextSink) as a file holds it.
struct TextSegment {
    std::string label;
    int64_t offset = 0, length = 0; // bytes in the file
};

// A document's text in a file: its segments one after another.
struct StoredText {
    StoredText() = default;
    StoredText(StoredText&& other) noexcept;
    StoredText& operator=(StoredText&& other) noexcept;
    ~StoredText();
    int fd = -1; // owned; read with pread
    std::vector<TextSegment> segments;
    ExtractStatus status = ExtractStatus::Ok;
};

// The text taken out of documents, kept under the user's cache folder so that
// the next search reads it instead of unpacking again. Bounded in size (least
// recently used entries go first), written atomically, keyed by the file's
// identity and times, and safe with several instances (and threads) at once:
// an entry is read only through a descriptor, written only under a name of its
// own and renamed into place whole. Every read checks the whole text against
// its sum, so an entry changed on the disk is never searched.
class TextCache {
public:
    static constexpr int64_t kDefaultLimit = int64_t(512) << 20;
    static constexpr int64_t kEntryLimit = int64_t(64) << 20; // a larger text is not kept
    // A file changed less than this before its text was taken out may change
    // again without new times: whole seconds (2 s on vfat, and on some network
    // mounts) cannot tell, and the kernel stamps times from a clock that lags
    // the one read here. Such an entry also keeps a sum of the document's
    // bytes, and is trusted only while they still give it (as git rechecks a
    // "racily clean" file). Files that had settled cost nothing more.
    static constexpr int64_t kSettleNs = 3'000'000'000;

    explicit TextCache(std::string folder, int64_t limitBytes = kDefaultLimit);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // $XDG_CACHE_HOME/vorlix/text (default ~/.cache/vorlix/text).
    static std::string DefaultFolder();

    // Makes the folder (private to the user) and opens it; false: no cache this
    // run (the search goes on without one).
    bool Open();
    const std::string& Folder() const { return folder_; }
    int FolderFd() const { return folderFd_; }

    // The kept text of the file with this key, open at documentFd (read only
    // for an entry made before the file had settled); false when there is none,
    // or only one of another key, a damaged one, or one whose text or document
    // no longer gives its sum. Marks the entry as used.
    bool Find(const TextCacheKey& key, StoredText& out, int documentFd = -1);

    // A new entry in the making: its text is written to Fd() by the caller, at
    // the offsets its segments name; Commit puts it in place (false: not kept).
    class Writer {
    public:
        virtual ~Writer() = default; // without Commit the entry is dropped
        virtual int Fd() const = 0;
        virtual bool Commit(const std::vector<TextSegment>& segments, ExtractStatus status) = 0;
    };
    // Called before the document, open at documentFd, is read; documentFd stays
    // the caller's and open until Commit. nullptr: no entry can be kept (no
    // cache, no room, or a document that had not settled and cannot be read).
    std::unique_ptr<Writer> Begin(const TextCacheKey& key, int documentFd = -1);

    // Removes the least recently used entries until the kept texts take no
    // more than the limit, and temporaries other runs left behind.
    void Trim();
    // Removes every entry ("Cache leeren"); false when some could not be.
    bool Clear();
    // Bytes the kept texts take on disk.
    int64_t Bytes() const;

private:
    std::string folder_;
    int64_t limit_;
    int folderFd_ = -1;
};

} // namespace vorlix
