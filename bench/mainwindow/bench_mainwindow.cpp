// The window with a million hits, and the window's search against the console search.
//
//   vorlix_bench_mainwindow [tree] [big-file-folder] [vorlix-find]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. Settings go
// to a temporary XDG folder that is removed afterwards. Reports; never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "dialogs/MessageDialogs.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/ShellFolderTree.h"
#include "mainwindow/CriteriaPanel.h"
#include "mainwindow/TFormProgress.h"
#include "mainwindow/TfrmVorlix.h"
#include "platform/FileAttributes.h"
#include "search/Tmfs.h"

using namespace vorlix;
using Clock = std::chrono::steady_clock;

namespace {

// Converts a steady_clock span to fractional milliseconds; every figure the program prints passes
// through it.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs f once and returns its wall time in milliseconds, so any synchronous repaint inside f
// counts toward the result.
double TimeMs(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return Ms(Clock::now() - t0);
}

// Takes the vector by value so the caller's samples stay unsorted. For an even count it picks the
// upper middle element (4 values give index 2), and an empty vector gives 0. The runs here use 3,
// 5 or 9 samples, so the result is a true median.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A million hits in a thousand folders, names in no order, sizes and dates spread.
Tmfs* MillionHits()
{
    // The store is returned raw; UseStore hands it to the window, which takes ownership through a
    // unique_ptr.
    auto* store = new Tmfs;
    // The fixed seed makes every run build the same names, sizes and times, so timings can be
    // compared from run to run.
    std::mt19937_64 rng(4711);
    static const char* const words[] = {"Bericht", "angebot", "Übersicht", "rechnung", "Foto", "notiz",
                                        "Ärger", "daten", "Zeitplan", "entwurf", "Kopie", "liste"};
    static const char* const exts[] = {".txt", ".pdf", ".jpg", ".cpp", ".odt", ".dat"};
    // Every generated time is this base plus an offset, so all dates fall into one spread-out
    // range.
    const FileTime base = UnixToFileTime(1'500'000'000, 0);
    // One FindData is reused for all entries, so isDirectory must be set and reset explicitly
    // around each folder entry.
    FindData entry;
    for (int folder = 0; folder < 1000; ++folder) {
        const std::string path = "/home/nutzer/Archiv/ordner" + std::to_string(folder) + "/";
        // A "." entry marked as a folder registers the folder path before its thousand files are
        // added under it.
        entry.SetName(".");
        entry.isDirectory = true;
        store->WalkerAddPath(nullptr, path, entry);
        entry.isDirectory = false;
        for (int i = 0; i < 1000; ++i) {
            // One 64-bit draw feeds every field through different bit slices. The word comes from
            // r % 12, the number from bits 8 and up mod 1,000,000, and the extension from bits 32
            // and up mod 6. The file is read-only when bits 40 and up mod 7 equal 0, about one
            // file in seven. Names may repeat within a folder.
            const uint64_t r = rng();
            const std::string name = std::string(words[r % 12]) + "_" + std::to_string((r >> 8) % 1'000'000)
                                     + exts[(r >> 32) % 6];
            entry.SetName(name);
            entry.SetStat(faArchive | ((r >> 40) % 7 == 0 ? faReadOnly : 0u),
                          base + ((r >> 20) % 200'000'000) * 10'000'000ULL, (r >> 24) % 5'000'000'000ULL, true);
            store->WalkerAddFile(nullptr, entry);
        }
    }
    return store;
}

// Finds a child widget by object name and type; findChild yields null when no such child exists.
template <typename T>
T* Part(const TfrmVorlix& w, const char* name)
{
    return w.findChild<T*>(QString::fromLatin1(name));
}

ResultListView* List(const TfrmVorlix& w)
{
    return Part<ResultListView>(w, "lv1");
}

void UseStore(TfrmVorlix& w, Tmfs* store)
{
    w.AdoptStore(std::unique_ptr<Tmfs>(store));
}

// repaint() paints at once rather than queueing an update, so timing around Paint includes the
// painting of both the list and its header.
void Paint(TfrmVorlix& w)
{
    List(w)->viewport()->repaint();
    List(w)->horizontalHeader()->viewport()->repaint();
}

// Wall time of the console search with its output thrown away.
double ConsoleSearchMs(const std::string& program, const std::string& tree)
{
    // Flushing before fork keeps buffered output from being written a second time by the child.
    std::fflush(nullptr);
    const auto t0 = Clock::now();
    // The measured time covers fork, the child's start, its whole search and the wait. A failed
    // exec ends the child with 127, which still yields a (short) time.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(program.c_str(), program.c_str(), "-H", tree.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Ms(Clock::now() - t0);
}

// Holds the results of one window search. wallMs runs from the button click until the click
// handler returns; hits is the store's count afterwards.
struct WindowRun {
    double wallMs = 0;
    double firstRowsMs = 0; // from the search's return to the first rows painted
    double maxGapMs = 0; // longest stretch without event processing
    int hits = 0;
};

// A search from the window as the user starts it, hidden entries included.
WindowRun WindowSearch(TfrmVorlix& w, const std::string& folder, const QString& text = {},
                       const std::function<void(double elapsedMs)>& during = {})
{
    // The folder is reselected only when it differs. The one-second wait keeps the tree's own
    // listing work out of the measured time.
    if (Part<ShellFolderTree>(w, "JamShellTree1")->SelectedFolder() != folder) {
        // Let the tree list the folder's parents before the clock starts.
        Part<ShellFolderTree>(w, "JamShellTree1")->SetSelectedFolder(folder);
        QTest::qWait(1000);
    }
    // Each criteria edit gets its prompt text, and suiEdit2 gets the search text when one is
    // given. This keeps an earlier run's criteria from carrying over.
    Part<QLineEdit>(w, "suiEdit1")->setText(CriteriaPanel::PromptOf(Part<QLineEdit>(w, "suiEdit1")));
    Part<QLineEdit>(w, "suiEdit3")->setText(CriteriaPanel::PromptOf(Part<QLineEdit>(w, "suiEdit3")));
    Part<QLineEdit>(w, "suiEdit2")->setText(text.isEmpty() ? CriteriaPanel::PromptOf(Part<QLineEdit>(w, "suiEdit2")) : text);
    Part<QCheckBox>(w, "cbHidden")->setChecked(true);
    WindowRun run;
    Clock::time_point last;
    // A zero-interval timer fires each time the event loop gets a turn. The longest span between
    // two firings is therefore the longest time the window's thread processed no events.
    QTimer probe;
    probe.setInterval(0);
    const auto t0 = Clock::now();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        // The first firing only records its time, because there is no earlier firing to measure
        // against.
        if (last != Clock::time_point())
            run.maxGapMs = std::max(run.maxGapMs, Ms(now - last));
        last = now;
        if (during)
            during(Ms(now - t0));
    });
    // The probe runs only when a callback is given, because its own firings add work to the
    // searching thread.
    if (during)
        probe.start();
    // The search runs inside this call, so wallMs is taken as soon as it returns.
    w.suiButton1Click();
    run.wallMs = Ms(Clock::now() - t0);
    probe.stop();
    // firstRowsMs is measured apart from wallMs: it spans only the repaint of the rows after the
    // search has returned.
    const auto shown = Clock::now();
    Paint(w);
    run.firstRowsMs = Ms(Clock::now() - shown);
    run.hits = w.Store()->Count();
    return run;
}

// Median of three column clicks with the repaint, each after before().
double SortClickMs(TfrmVorlix& w, int column, const std::function<void()>& before)
{
    // before() runs outside the timed part, so only the column click and the repaint that follows
    // it are counted.
    std::vector<double> v;
    for (int i = 0; i < 3; ++i) {
        before();
        v.push_back(TimeMs([&] {
            List(w)->iListView1ColumnClick(column);
            Paint(w);
        }));
    }
    return Median(v);
}

// Drops the contents of the files in folder from the page cache (as a user may).
void EvictFiles(const std::string& folder)
{
    // Only the folder's direct entries are visited. A length of 0 in posix_fadvise covers the
    // whole file, and entries that cannot be opened are skipped.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const int fd = ::open(e.path().c_str(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

double EngineSearchMs(const std::string& folder, int* hits, const std::string& text = {})
{
    // A fresh store with no window and no progress callback, searching with hidden entries
    // included as the window does. Only RunSearch is timed.
    Tmfs store;
    store.FactsRead = HitFactsRead::Later; // as the window's
    myFFRecr r;
    r.DoHidden = true;
    r.FindString = text;
    r.Folders = {folder};
    const double ms = TimeMs([&] { store.RunSearch(r); });
    *hits = store.Count();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The searches run only on folders given here (the benchmark corpus's tree and big).
    const std::string tree = argc > 1 ? argv[1] : "";
    const std::string bigFolder = argc > 2 ? argv[2] : "";
    // The third argument chooses the console program; otherwise the path built in as VORLIX_FIND
    // is used.
    const std::string console = argc > 3 ? argv[3] : VORLIX_FIND;

    // mkdtemp fills in the XXXXXX in place. Both XDG variables are set before QApplication and the
    // window exist, so their settings land in this folder.
    char xdg[] = "/tmp/vorlix-bench-XXXXXX";
    if (!::mkdtemp(xdg))
        return 1;
    ::setenv("XDG_CONFIG_HOME", xdg, 1);
    ::setenv("XDG_DATA_HOME", xdg, 1);

    QApplication app(argc, argv);
    // Every message box is answered with mrOk at once, so no dialog can stall an unattended run.
    MsgDialogHook = [](TMsgBox&) { return std::optional<uint16_t>(mrOk); };
    {
        TfrmVorlix w(std::string(xdg) + "/vorlix-bench", std::string());
        w.resize(1000, 700);
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);

        std::printf("Result list with 1,000,000 hits (offscreen, %s)\n", qPrintable(QGuiApplication::platformName()));
        const double buildMs = TimeMs([&] { UseStore(w, MillionHits()); });
        std::printf("  %-52s %9.1f ms\n", "building the store (not the window's work)", buildMs);

        std::vector<double> firstRows;
        for (int i = 0; i < 5; ++i) {
            // Emptying the model's item count before each of the five runs makes ShowResults
            // rebuild the visible rows from nothing.
            List(w)->ResultModel()->SetItemCount(0);
            Paint(w);
            firstRows.push_back(TimeMs([&] {
                w.ShowResults("0,000");
                Paint(w);
            }));
        }
        // A non-empty column 3 in row 0 shows that sizes are already displayed once the first rows
        // are painted.
        const bool shown = !List(w)->model()->index(0, 3).data().toString().isEmpty();
        std::printf("  %-52s %9.1f ms  (first %.1f; row 0 shows its size: %s)\n", "end of the run to the first rows painted",
                    Median(firstRows), firstRows[0], shown ? "yes" : "no");

        const double endMs = TimeMs([&] {
            List(w)->scrollToBottom();
            Paint(w);
        });
        // Row 999,999 is the last of the million, so this checks that the size is filled in at the
        // far end as well.
        std::printf("  %-52s %9.1f ms  (last row shows its size: %s)\n", "scrolling to the end", endMs,
                    List(w)->model()->index(999'999, 3).data().toString().isEmpty() ? "no" : "yes");
        // Scrolling back up makes the later measurements start from the top of the list.
        List(w)->scrollToTop();

        std::vector<double> selectAll;
        size_t rows = 0;
        for (int i = 0; i < 5; ++i) {
            // The selection is cleared and painted before each Ctrl+A, so every run selects all
            // rows from an empty selection.
            List(w)->clearSelection();
            Paint(w);
            selectAll.push_back(TimeMs([&] {
                QTest::keyClick(List(w), Qt::Key_A, Qt::ControlModifier);
                rows = List(w)->SelectedRowList().size();
                Paint(w);
            }));
        }
        std::printf("  %-52s %9.1f ms  (%zu rows)\n", "Ctrl+A and collecting the selected rows in order", Median(selectAll),
                    rows);
        size_t pathBytes = 0;
        // Walks the selection again and sums the path lengths, so building the paths cannot be
        // optimized away.
        const double pathsMs = TimeMs([&] {
            for (int row : List(w)->SelectedRowList())
                pathBytes += w.Store()->GetFullPath(row).size();
        });
        std::printf("  %-52s %9.1f ms\n", "  and building their full paths as well", pathsMs);
        size_t qtRows = 0;
        const double qtMs = TimeMs([&] { qtRows = static_cast<size_t>(List(w)->selectionModel()->selectedRows().size()); });
        std::printf("  %-52s %9.1f ms  (%zu rows, for comparison)\n", "  QItemSelectionModel::selectedRows()", qtMs, qtRows);

        // Column 0 is the name, 3 the size and 2 the date, as the printed labels state; the before
        // step is empty here.
        const auto sortMs = [&](int column) { return SortClickMs(w, column, [] {}); };
        std::printf("  %-52s %9.1f ms\n", "sorting by name (column click, repaint)", sortMs(0));
        std::printf("  %-52s %9.1f ms\n", "sorting by size (column click, repaint)", sortMs(3));
        std::printf("  %-52s %9.1f ms\n", "sorting by date (column click, repaint)", sortMs(2));
        w.ToolButton1Click();

        if (!tree.empty() && std::filesystem::is_directory(tree)) {
            std::printf("\nSearch over %s, hidden entries included (9 runs each, median)\n", tree.c_str());
            int engineHits = 0;
            // This search's result is discarded; it only loads the tree into the page cache before
            // the timed runs.
            EngineSearchMs(tree, &engineHits); // warms the cache
            std::vector<double> engine, window, consoleMs, firstRows;
            int windowHits = 0;
            // Each of the nine rounds runs the console, the window and the store once. Cache state
            // and drift therefore fall on all three alike.
            for (int i = 0; i < 9; ++i) {
                consoleMs.push_back(ConsoleSearchMs(console, tree));
                const WindowRun run = WindowSearch(w, tree);
                window.push_back(run.wallMs);
                firstRows.push_back(run.firstRowsMs);
                // The facts read after the search must not slow the next runs down.
                w.Store()->WaitForFacts();
                windowHits = run.hits;
                engine.push_back(EngineSearchMs(tree, &engineHits));
            }
            // The gap is measured in a run of its own, since the probe slows the search it
            // watches.
            const double gap = WindowSearch(w, tree, {}, [](double) {}).maxGapMs;
            w.Store()->WaitForFacts();
            std::printf("  %-52s %9.1f ms\n", "vorlix-find -H (process, output to /dev/null)", Median(consoleMs));
            std::printf("  %-52s %9.1f ms  (%d hits)\n", "window search (dialog, progress 25 times a second)", Median(window),
                        windowHits);
            std::printf("  %-52s %9.1f ms  (%d hits)\n", "store alone, no progress call", Median(engine), engineHits);
            // A ratio above 1 means the window search took longer than the console program.
            std::printf("  %-52s %9.2f\n", "window / vorlix-find", Median(window) / Median(consoleMs));
            std::printf("  %-52s %9.1f ms\n", "search's end to the first rows painted", Median(firstRows));
            // Sizes and dates are still being read when the user clicks at once.
            const auto sortAfterSearch = [&](int column) { return SortClickMs(w, column, [&] { WindowSearch(w, tree); }); };
            std::printf("  %-52s %9.1f ms\n", "sorting by size right after the search", sortAfterSearch(3));
            std::printf("  %-52s %9.1f ms\n", "sorting by date right after the search", sortAfterSearch(2));
            std::printf("  %-52s %9.1f ms\n", "longest stretch without event processing", gap);
        }

        const std::string big = bigFolder;
        if (!big.empty() && std::filesystem::is_directory(big)) {
            std::printf("\nContent search in one big file under %s (text not present)\n", big.c_str());
            // The text does not occur in the file, so every scan reads the whole file.
            const QString needle = QStringLiteral("kein Treffer hier zu finden");
            // This search's result is discarded; it only loads the file into the page cache.
            WindowSearch(w, big, needle); // warms the cache
            std::vector<double> engine, window, gaps;
            int hits = 0;
            for (int i = 0; i < 5; ++i) {
                engine.push_back(EngineSearchMs(big, &hits, needle.toStdString()));
                window.push_back(WindowSearch(w, big, needle).wallMs);
                // The probe keeps the window's thread busy: timed apart.
                gaps.push_back(WindowSearch(w, big, needle, [](double) {}).maxGapMs);
            }
            std::printf("  %-52s %9.1f ms\n", "store alone", Median(engine));
            std::printf("  %-52s %9.1f ms\n", "through the window", Median(window));
            std::printf("  %-52s %9.1f ms\n", "longest stretch without event processing", Median(gaps));
            // The callback fires on probe ticks. The first tick at or past 30 ms that finds a
            // progress dialog clicks its Button1 once, with cancelledAt guarding against a second
            // click. The printed figure is wallMs minus the click time. For example, a click at
            // 31.0 ms and a return at 45.0 ms give 14.0 ms. If the search ends first or no dialog
            // appears, nothing is printed.
            const auto cancelAfter30 = [&](const char* what) {
                double cancelledAt = -1;
                const WindowRun cut = WindowSearch(w, big, needle, [&](double elapsed) {
                    if (elapsed >= 30.0 && cancelledAt < 0 && w.Search().ProgressDlg()) {
                        cancelledAt = elapsed;
                        w.Search().ProgressDlg()->Button1->click();
                    }
                });
                if (cancelledAt >= 0)
                    std::printf("  %-52s %9.1f ms  (clicked at %.1f ms, window back at %.1f ms)\n", what,
                                cut.wallMs - cancelledAt, cancelledAt, cut.wallMs);
            };
            cancelAfter30("cancel click to the window being back");
            // The file's pages dropped from the cache: the scan waits for the disk.
            EvictFiles(big);
            cancelAfter30("  the same with the file not in the cache");
        }
        w.close();
    }
    // The hook is cleared only after the window is gone, so dialogs during teardown are still
    // answered.
    MsgDialogHook = nullptr;
    // The temporary settings folder is removed whatever the runs found.
    std::filesystem::remove_all(xdg);
    return 0;
}
