#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/ArchiveReader.h"
#include "content/DocumentKind.h"
#include "content/ExtractBudget.h"
#include "content/XmlText.h"

namespace vorlix {

// Takes the text out of one file and of everything inside it, depth first,
// into the budgeted sink. Depth 1 is the file the walk met.
class DocumentWalk {
public:
    DocumentWalk(BudgetSink& sink, ExtractBudget& budget)
        : sink_(sink)
        , budget_(budget)
    {
    }

    // A file (or a copy of a member) open at fd; label names it ("" for the
    // file the walk met).
    void File(int fd, int64_t size, DocumentKind kind, const std::string& label, int depth);

private:
    bool NextEntry(ArchiveReader& reader);
    void Gzip(ArchiveInput& packed, const std::string& label, int depth);
    void Archive(ArchiveInput& input, DocumentKind kind, const std::string& label, int depth);
    void Zip(int fd, int64_t size, const std::string& label, int depth);
    void Member(ArchiveReader& reader, const std::string& label, int depth);
    void PlainMember(ArchiveReader& reader, const std::string& label, const std::string& head);
    void NestedMember(ArchiveReader& reader, DocumentKind kind, const std::string& label, std::string head, int depth);
    void CopiedMember(ArchiveReader& reader, DocumentKind kind, const std::string& label, const std::string& head, int depth);
    bool DocumentPartText(ArchiveReader& reader, XmlDialect dialect, TextSink& sink);
    void Epub(int fd, int64_t size, const std::string& label, int depth);
    std::vector<std::string> EpubChapters(int fd, int64_t size, int depth);
    std::string SmallMember(ArchiveReader& reader);
    void CompoundFile(int fd, int64_t size, const std::string& label, int depth);
    void StreamedText(int fd, int64_t size, DocumentKind kind, const std::string& label, int depth);

    // The current entry's next unpacked bytes, charged; 0 at its end, -1 on
    // a fault (recorded) or a stop.
    ssize_t Pull(ArchiveReader& reader, char* buffer, size_t length);
    bool Top(int depth) const { return depth == 1; }

    BudgetSink& sink_;
    ExtractBudget& budget_;
};

} // namespace vorlix
