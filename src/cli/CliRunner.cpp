#include "cli/CliRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>

#include "cli/CliOptions.h"
#include "cli/StartFiles.h"
#include "cli/StartPaths.h"
#include "cli/TerminalText.h"
#include "common/THRTimer.h"
#include "common/ErrorText.h"
#include "common/VersionText.h"
#include "content/TextCache.h"
#include "platform/FileWriting.h"
#include "platform/FolderListing.h"
#include "platform/InterruptWatch.h"
#include "search/ResultColumns.h"
#include "search/ResultText.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

namespace vorlix::cli {

namespace {

// Buffered output that notices a closed pipe instead of dying of SIGPIPE, and
// any other failed write, which must not pass for success.
class Output {
public:
    explicit Output(int fd) : fd_(fd), escape_(::isatty(fd) == 1) { buf_.reserve(kSize); }
    ~Output() { Flush(); }

    // Nothing more can be written: the pipe was closed, or a write failed.
    bool Broken() const { return error_ != 0; }
    // errno of the failed write; EPIPE for a reader that went away.
    int Error() const { return error_; }
    bool Interactive() const { return escape_; }

    // Control characters in names could steer a terminal; they are shown escaped
    // there, and written as they are into pipes and files.
    void Text(std::string_view s)
    {
        if (escape_)
            AppendForTerminal(buf_, s);
        else
            buf_.append(s);
    }
    void Raw(char c) { buf_.push_back(c); }
    // Writes go out in whole lines only.
    void EndLine(char separator)
    {
        buf_.push_back(separator);
        if (buf_.size() >= kSize)
            Flush();
    }

    void Flush()
    {
        if (!Broken() && !WriteAll(fd_, buf_))
            error_ = errno != 0 ? errno : EIO;
        buf_.clear();
    }

private:
    static constexpr size_t kSize = 64 * 1024;
    int fd_;
    bool escape_;
    int error_ = 0;
    std::string buf_;
};

// The reason of a failed write, in German whatever the locale.
std::string WriteErrorText(int error)
{
    return error == EBADF ? "die Ausgabe ist geschlossen" : FileErrorText(error);
}

// A closed pipe ends the run quietly ("vorlix-find / | head"); any other failed
// write is an error that the caller must hear of.
bool ReportWriteError(int errFd, int error)
{
    if (error == 0 || error == EPIPE)
        return false;
    WriteAll(errFd, "vorlix-find: Fehler beim Schreiben der Ausgabe: " + WriteErrorText(error) + "\n");
    return true;
}

void printHit(Output& out, const Tmfs& store, int index, const CliOptions& o, std::string& scratch)
{
    if (o.lines) {
        const TFileObject& hit = store.Item(index);
        out.Text(store.FolderNames[static_cast<size_t>(hit.FolderIndex)]);
        out.Text(hit.FileName());
        out.Raw(o.nullSeparated ? '\0' : ':');
        // A hit without a place (none was found for it) still says which file.
        const HitPlace* place = store.PlaceOf(hit);
        if (place && !place->Where().empty()) { // the member of an archive, the page of a PDF
            out.Text(place->Where());
            out.Raw(':');
        }
        if (place)
            out.Text(std::to_string(place->line));
        out.Raw(':');
        if (place)
            out.Text(place->Text());
    } else if (o.longFormat) {
        for (int col = 0; col < kFileColumns; ++col) {
            if (col > 0)
                out.Raw('\t');
            std::string_view text = ColumnText(store, index, col, scratch);
            // The list pads its last column; a line of text ends with its last letter.
            if (col == kFileColumns - 1)
                text = text.substr(0, text.find_last_not_of(' ') + 1);
            out.Text(text);
        }
    } else {
        const TFileObject& hit = store.Item(index);
        out.Text(store.FolderNames[static_cast<size_t>(hit.FolderIndex)]);
        out.Text(hit.FileName());
    }
    out.EndLine(o.nullSeparated ? '\0' : '\n');
}

// "vorlix-find: nicht durchsucht: PATH: REASON", escaped like the hits on a terminal.
void printSkipped(int errFd, bool terminal, const SkippedItem& item)
{
    std::string line = "vorlix-find: nicht durchsucht: ";
    if (terminal)
        AppendForTerminal(line, item.path);
    else
        line += item.path;
    line += ": ";
    line += SkipReasonText(item.reason);
    line += '\n';
    WriteAll(errFd, line);
}

// A message on standard error, "vorlix-find: " before its first line; on a
// terminal escaped like the hits, since it may quote a file's bytes.
void WriteError(int errFd, std::string_view message)
{
    const bool terminal = ::isatty(errFd) == 1;
    std::string text = "vorlix-find: ";
    while (!message.empty()) {
        const size_t end = std::min(message.find('\n'), message.size());
        if (terminal)
            AppendForTerminal(text, message.substr(0, end));
        else
            text += message.substr(0, end);
        text += '\n';
        message.remove_prefix(std::min(end + 1, message.size()));
    }
    WriteAll(errFd, text);
}

// Exit status: 0 hits, 1 none, 2 none while something could not be searched.
int Outcome(int64_t hits, size_t skipped)
{
    if (hits > 0)
        return 0;
    return skipped == 0 ? 1 : 2;
}

// The summary, with the time in the German form of its numbers whatever the
// locale, and where something was not searched the option that names it.
std::string SummaryText(const Tmfs& store, double seconds, size_t skipped, bool skippedShown)
{
    std::string text = SearchSummary(store.TotalFolders, store.TotalFiles, THRTimer::SecondsText(seconds, ','),
                                     static_cast<int64_t>(skipped))
        + "\n";
    if (skipped > 0 && !skippedShown)
        text += "Was nicht durchsucht wurde, nennt --show-skipped mit dem Grund.\n";
    return text;
}

// Size, date and attributes are read only for what shows or orders by them.
HitFactsRead FactsWanted(const CliOptions& o)
{
    return o.longFormat || ShowsFacts(o.sortColumn) ? HitFactsRead::AtWalk : HitFactsRead::Never;
}

int WriteAnswer(int outFd, int errFd, const std::string& text)
{
    if (!WriteAll(outFd, text) && ReportWriteError(errFd, errno != 0 ? errno : EIO))
        return 2;
    return 0;
}

} // namespace

int RunCli(int argc, char** argv, int outFd, int errFd)
{
    CliOptions o;
    std::string error;
    std::signal(SIGPIPE, SIG_IGN);
    if (!ParseCliOptions(argc, argv, o, error)) {
        // A saved search that cannot be read is no matter of the options.
        WriteError(errFd, error);
        if (!o.fileError)
            WriteAll(errFd, "\"vorlix-find --help\" zeigt die Optionen.\n");
        return 2;
    }
    if (o.showHelp)
        return WriteAnswer(outFd, errFd, CliUsageText());
    if (o.showVersion)
        return WriteAnswer(outFd, errFd, "vorlix-find " + GetVersionText(3) + "\n");
    StartPaths starts;
    if (!SortStartPaths(o.criteria, starts, error)) {
        WriteError(errFd, error);
        return 2;
    }
    myFFRecr walked = o.criteria;
    walked.Folders = starts.folders;

    Output out(outFd);
    Tmfs store;
    store.Threads = o.threads;
    store.Places = o.lines || o.sortColumn == kPlaceColumn; // else nothing shows them
    store.FactsRead = FactsWanted(o);
    // A cache that cannot be made only costs the next search its time.
    std::unique_ptr<TextCache> cache;
    if (o.criteria.Documents && !o.noCache) {
        cache = std::make_unique<TextCache>(TextCache::DefaultFolder());
        if (cache->Open())
            store.DocumentCache = cache.get();
    }
    // Ctrl+C stops the walk and the printing between two hits, so that the output
    // ends on a whole line; then the process ends by the signal as the shell expects.
    InterruptWatch interrupt([&store] { store.CancelSearch = true; });
    const auto more = [&](int printed) { return printed < store.Count() && !out.Broken() && interrupt.Signal() == 0; };
    std::string scratch;
    int printed = 0;
    int64_t forgotten = 0; // hits printed and dropped from the store
    const bool streaming = o.sortColumn < 0;
    if (streaming) {
        // Hits go out while the walk goes on, a folder at a time, so that
        // "vorlix-find / | head" answers at once and ends when the pipe closes;
        // printed, they are dropped, so memory does not grow with their number.
        store.OnProgress = [&](void*, const std::string&, const FindData&) {
            const int before = printed;
            while (more(printed))
                printHit(out, store, printed++, o, scratch);
            // A person watching a terminal sees hits as they come.
            if (out.Interactive() && printed != before)
                out.Flush();
            if (out.Broken())
                store.CancelSearch = true;
            if (printed == store.Count()) {
                forgotten += printed;
                printed = 0;
                store.ForgetHits();
            }
        };
    }
    const bool errTerminal = ::isatty(errFd) == 1;
    if (o.showSkipped)
        store.OnSkipped = [errFd, errTerminal](const SkippedItem& item) { printSkipped(errFd, errTerminal, item); };

    const THRTimer timer;
    store.RunSearch(walked);
    const SkipReport fileSkips = AddStartFiles(starts.files, o.criteria, store);
    const double seconds = timer.ElapsedSeconds();
    if (o.showSkipped && !store.CancelSearch)
        for (const SkippedItem& item : fileSkips.Items())
            printSkipped(errFd, errTerminal, item);

    if (o.sortColumn >= 0 && interrupt.Signal() == 0)
        store.SortByColumn(o.sortColumn, !o.descending);
    while (more(printed))
        printHit(out, store, printed++, o, scratch);
    out.Flush();
    if (ReportWriteError(errFd, out.Error()))
        return 2;
    // No summary: the counts of a walk cut short would pass for a whole search.
    if (interrupt.Signal() != 0)
        InterruptWatch::EndBySignal(interrupt.Signal());
    const int64_t hits = forgotten + store.Count();
    if (out.Broken())
        return hits > 0 ? 0 : 1;

    const size_t skipped = store.Skipped().Count() + fileSkips.Count();
    WriteAll(errFd, SummaryText(store, seconds, skipped, o.showSkipped));
    return Outcome(hits, skipped);
}

} // namespace vorlix::cli
