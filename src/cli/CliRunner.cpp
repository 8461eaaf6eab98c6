#include "cli/CliRunner.h"

#include <csignal>
#include <string>
#include <unistd.h>

#include "cli/CliOptions.h"
#include "common/THRTimer.h"
#include "common/VersionText.h"
#include "platform/FileWriting.h"
#include "platform/FolderListing.h"
#include "search/ResultColumns.h"
#include "search/ResultText.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

namespace vorlix::cli {

namespace {

// Buffered output that notices a closed pipe instead of dying of SIGPIPE.
class Output {
public:
    explicit Output(int fd) : fd_(fd), escape_(::isatty(fd) == 1) { buf_.reserve(kSize); }
    ~Output() { Flush(); }

    bool Broken() const { return broken_; }
    bool Interactive() const { return escape_; }

    // Control characters in names could steer a terminal; they are shown escaped
    // there, and written as they are into pipes and files.
    void Text(std::string_view s)
    {
        if (!escape_) {
            buf_.append(s);
        } else {
            for (unsigned char c : s) {
                if (c < 0x20 || c == 0x7f) {
                    static const char hex[] = "0123456789abcdef";
                    const char esc[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
                    buf_.append(esc, 4);
                } else {
                    buf_.push_back(static_cast<char>(c));
                }
            }
        }
        if (buf_.size() >= kSize)
            Flush();
    }
    void Raw(char c) { buf_.push_back(c); }

    void Flush()
    {
        if (!broken_ && !WriteAll(fd_, buf_))
            broken_ = true;
        buf_.clear();
    }

private:
    static constexpr size_t kSize = 64 * 1024;
    int fd_;
    bool escape_;
    bool broken_ = false;
    std::string buf_;
};

void printHit(Output& out, const Tmfs& store, int index, const CliOptions& o, std::string& scratch)
{
    if (o.longFormat) {
        TFileObject hit = store.Item(index);
        for (int col = 0; col < static_cast<int>(kResultColumns.size()); ++col) {
            if (col > 0)
                out.Raw('\t');
            out.Text(ColumnText(store, hit, col, scratch));
        }
    } else {
        const TFileObject& hit = store.Item(index);
        out.Text(store.FolderNames[static_cast<size_t>(hit.FolderIndex)]);
        out.Text(hit.FileName());
    }
    out.Raw(o.nullSeparated ? '\0' : '\n');
}

} // namespace

int RunCli(int argc, char** argv, int outFd, int errFd)
{
    CliOptions o;
    std::string error;
    if (!ParseCliOptions(argc, argv, o, error)) {
        WriteAll(errFd, "vorlix-find: " + error + "\n\"vorlix-find --help\" zeigt die Optionen.\n");
        return 2;
    }
    if (o.showHelp) {
        WriteAll(outFd, CliUsageText());
        return 0;
    }
    if (o.showVersion) {
        WriteAll(outFd, "vorlix-find " + GetVersionText(3) + "\n");
        return 0;
    }
    for (const std::string& f : o.criteria.Folders) {
        if (!IsExistingFolder(f)) {
            WriteAll(errFd, "vorlix-find: Ordner nicht gefunden: " + f + "\n");
            return 2;
        }
    }

    std::signal(SIGPIPE, SIG_IGN);
    Output out(outFd);
    Tmfs store;
    std::string scratch;
    int printed = 0;
    const bool streaming = o.sortColumn < 0;
    if (streaming) {
        // Hits go out while the walk goes on, a folder at a time, so that
        // "vorlix-find / | head" answers at once and ends when the pipe closes.
        store.OnProgress = [&](void*, const std::string&, const FindData&) {
            const int before = printed;
            while (printed < store.Count() && !out.Broken())
                printHit(out, store, printed++, o, scratch);
            // A person watching a terminal sees hits as they come.
            if (out.Interactive() && printed != before)
                out.Flush();
            if (out.Broken())
                store.CancelSearch = true;
        };
    }

    const THRTimer timer;
    store.RunSearch(o.criteria);
    const std::string elapsed = timer.ElapsedText();

    if (o.sortColumn >= 0)
        store.SortByColumn(o.sortColumn, !o.descending);
    while (printed < store.Count() && !out.Broken())
        printHit(out, store, printed++, o, scratch);
    out.Flush();
    if (out.Broken())
        return store.Count() > 0 ? 0 : 1;

    WriteAll(errFd, SearchSummary(store.TotalFolders, store.TotalFiles, elapsed) + "\n");
    return store.Count() > 0 ? 0 : 1;
}

} // namespace vorlix::cli
