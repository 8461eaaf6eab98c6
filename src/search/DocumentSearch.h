#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "content/DocumentExtractor.h"
#include "content/IsolatedExtraction.h"
#include "search/ContentTest.h"

namespace vorlix {

class TextCache;
class TFileSearch;
struct StoredText;

// How a walk treats documents and archives: off, or their text searched, kept
// in the cache where there is one.
struct DocumentOptions {
    bool enabled = false;
    TextCache* cache = nullptr; // shared by the walk's threads
    ExtractLimits limits;
};

// The content test of a document or archive, one per thread: its text comes
// from the cache or is taken out now (and kept), in segments that the
// thread's searcher searches one by one, each as a file of its own.
class DocumentSearch {
public:
    // The options are the walk's, read at each file.
    explicit DocumentSearch(const DocumentOptions& options) : options_(options) {}
    ~DocumentSearch();
    DocumentSearch(const DocumentSearch&) = delete;
    DocumentSearch& operator=(const DocumentSearch&) = delete;
    bool Enabled() const { return options_.enabled; }

    // Tells, once, whether the opened file is a document (its first bytes
    // decide); a file that is none is searched as its bytes.
    void Classify(ContentFile& file);
    // Searches the text of a classified document with searcher's pattern and
    // case rule, polling its OnPoll for a cancel, and then, where it does not
    // hold the text, the file's bytes as without documents (path is what the
    // searcher reports); closes the file. A document whose text could not be
    // taken out whole is skipped with the reason, unless the part that was
    // taken out, or its bytes, hold the text.
    ContentOutcome Test(TFileSearch& searcher, ContentFile& file, std::string_view path);

private:
    // The document's text, kept or taken out now; its status NoRoom where no
    // place took it.
    StoredText textOf(const ContentFile& file, int documentFd, const std::function<bool()>& keepGoing);
    // The temporary folder: where the text goes without a cache entry, and
    // members that need seeks are copied.
    int scratchFolder();

    const DocumentOptions& options_;
    std::vector<uint8_t> head_;
    int scratchFolder_ = -2; // -2: not opened yet
    IsolatedExtraction isolated_; // the text is taken out in a child process
    // A disk that refused a text this run: the cache's, the temporary folder's.
    bool cacheRefused_ = false, scratchRefused_ = false;
};

} // namespace vorlix
