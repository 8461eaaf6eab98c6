/*
 * Carries one file through its content test: ContentReadable decides whether the entry is read at
 * all, OpenContent opens it, and TestContent sends a classified document to DocumentSearch or
 * hands the descriptor to the searcher, then turns the result into a ContentOutcome.
 */
#include "search/ContentTest.h"

#include <dirent.h>

#include "platform/FileKind.h"
#include "search/DocumentSearch.h"
#include "search/TFileSearch.h"

namespace vorlix {

bool ContentReadable(const FindData& entry, ContentOutcome& otherwise)
{
    if (entry.dirType == DT_REG || entry.IsRegular())
        return true;
    const int error = entry.StatError();
    // A zero error means the stat succeeded and the entry simply is not regular, so it counts as
    // NotFound rather than Skipped.
    otherwise.verdict = error != 0 ? ContentOutcome::Skipped : ContentOutcome::NotFound;
    otherwise.reason = SkipReasonOfError(error);
    return false;
}

ContentFile OpenContent(int dirFd, const char* name)
{
    ContentFile file;
    file.fd = OpenRegularFileAt(dirFd, name, file.size, &file.error, &file.facts);
    return file;
}

ContentOutcome TestContent(TFileSearch& searcher, ContentFile& file, std::string_view path, DocumentSearch* documents)
{
    ContentOutcome out;
    if (file.fd >= 0 && documents && documents->Enabled()) {
        documents->Classify(file);
        if (file.document != DocumentKind::None)
            return documents->Test(searcher, file, path);
    }
    if (file.fd < 0) {
        searcher.ReleaseFile(); // the last file's descriptor goes with it
        out.verdict = file.error != 0 ? ContentOutcome::Skipped : ContentOutcome::NotFound;
        out.reason = SkipReasonOfError(file.error);
        return out;
    }
    // The searcher now owns the descriptor, so clearing fd keeps the caller from closing it a
    // second time.
    searcher.AdoptFile(file.fd, file.size, path);
    file.fd = -1;
    if (searcher.FindFirst() != -1) {
        out.verdict = ContentOutcome::Found;
        out.place = searcher.Place();
    } else if (searcher.ReadIncomplete()) {
        out.verdict = ContentOutcome::Skipped;
        out.reason = SkipReason::ReadIncomplete;
    }
    return out;
}

} // namespace vorlix
