// The list actions on many hits: select all and take the selected paths from a
// million hits; delete ten thousand real files to the trash through the popup.
//
//   vorlix_bench_listactions [rounds]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. Settings,
// files and the trash live in a temporary folder that is removed afterwards.
// Reports; never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "dialogs/MessageDialogs.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/SelectedHits.h"
#include "mainwindow/TfrmVorlix.h"
#include "platform/FileAttributes.h"
#include "search/Tmfs.h"
#include "search/myFFRecr.h"

namespace fs = std::filesystem;
using namespace vorlix;
using Clock = std::chrono::steady_clock;

namespace {

double TimeMs(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The vector is taken by value and sorted; with an even count the upper of the two middle values
// is returned, and an empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A million hits in a thousand folders.
std::unique_ptr<Tmfs> MillionHits()
{
    // 1,000 folders of 1,000 files; the "." entry is marked as a folder to open each path and
    // cleared again before the files. File numbers folder × 1000 + i keep all million names apart,
    // and sizes run from 1,000 to 1,999.
    auto store = std::make_unique<Tmfs>();
    const FileTime when = UnixToFileTime(1'500'000'000, 0);
    FindData entry;
    for (int folder = 0; folder < 1000; ++folder) {
        const std::string path = "/home/nutzer/Archiv/ordner" + std::to_string(folder) + "/";
        entry.SetName(".");
        entry.isDirectory = true;
        store->WalkerAddPath(nullptr, path, entry);
        entry.isDirectory = false;
        for (int i = 0; i < 1000; ++i) {
            entry.SetName("Bericht_" + std::to_string(folder * 1000 + i) + ".txt");
            entry.SetStat(faArchive, when, 1000 + i, true);
            store->WalkerAddFile(nullptr, entry);
        }
    }
    return store;
}

void Show(TfrmVorlix& w, std::unique_ptr<Tmfs> store)
{
    // The store is handed to the window, which then shows it as the hit list.
    w.AdoptStore(std::move(store));
    w.ShowResults("0,000");
}

QAction* Item(const TfrmVorlix& w, const char* name)
{
    // Actions are found by their object name, so the benchmark triggers the same items as the
    // menus do.
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Config, data and HOME point into one scratch folder, set before the application and window
    // are made, so settings and the trash land there and are removed with it.
    const fs::path base = fs::temp_directory_path() / ("vorlix-bench-actions-" + std::to_string(::getpid()));
    fs::create_directories(base / "config");
    fs::create_directories(base / "data");
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    ::setenv("HOME", base.c_str(), 1);
    QApplication app(argc, argv);
    // Every dialog is answered without being shown: Yes when the box has that button, otherwise
    // OK, so the confirmation of the delete never blocks.
    MsgDialogHook = [](TMsgBox& box) -> std::optional<uint16_t> { return box.ButtonFor(mbYes) ? mrYes : mrOk; };

    {
        TfrmVorlix w((base / "bin/vorlix").string(), std::string());
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            std::printf("(window not exposed)\n");
        auto* list = w.findChild<ResultListView*>(QStringLiteral("lv1"));

        Show(w, MillionHits());
        std::vector<double> selectMs, listMs, bothMs;
        size_t taken = 0;
        for (int r = 0; r < rounds; ++r) {
            // Each round starts with nothing selected, so select all does its full work every
            // time.
            list->clearSelection();
            selectMs.push_back(TimeMs([&] { Item(w, "iMarkAll")->trigger(); }));
            listMs.push_back(TimeMs([&] { taken = GetSelectedFileList(*list, *w.Store()).size(); }));
            // The sum is taken per round before the medians, so "both" is the median of the sums,
            // not the sum of the two medians.
            bothMs.push_back(selectMs.back() + listMs.back());
        }
        std::printf("1,000,000 hits, %d rounds (median):\n", rounds);
        std::printf("  select all (Alle markieren)          %8.1f ms\n", Median(selectMs));
        std::printf("  GetSelectedFileList (%zu paths) %8.1f ms\n", taken, Median(listMs));
        std::printf("  both                                 %8.1f ms\n", Median(bothMs));

        constexpr int kFiles = 10'000;
        std::vector<double> deleteMs;
        int left = -1;
        // At most three rounds, each in a new folder with 10,000 real files found by a fresh
        // search.
        for (int r = 0; r < std::min(rounds, 3); ++r) {
            const fs::path folder = base / ("dateien" + std::to_string(r));
            fs::create_directories(folder);
            for (int i = 0; i < kFiles; ++i)
                std::ofstream(folder / ("datei_" + std::to_string(i) + ".txt")) << "x";
            myFFRecr criteria;
            criteria.Folders = {folder.string()};
            auto store = std::make_unique<Tmfs>();
            store->RunSearch(criteria);
            Show(w, std::move(store));
            Item(w, "iMarkAll")->trigger();
            deleteMs.push_back(TimeMs([&] { Item(w, "iDeleteFile")->trigger(); }));
            // The hit count after the delete shows how many hits the action left in the list.
            left = w.Store()->Count();
        }
        std::printf("10,000 files deleted to the trash through \"Dateien löschen\", %zu rounds (median):\n",
                    deleteMs.size());
        std::printf("  whole action                         %8.1f ms  (%.1f us per file, %d hits left)\n",
                    Median(deleteMs), Median(deleteMs) * 1000.0 / kFiles, left);
        w.close();
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing; the benchmark exits with 0
    // either way.
    fs::remove_all(base, ec);
    return 0;
}
