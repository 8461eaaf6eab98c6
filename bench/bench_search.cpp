// Inner loops of the engine: name matching, lower-casing, hit dates, sorting.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/FileTime.h"
#include "platform/Utf8Case.h"
#include "search/RefineHits.h"
#include "search/TMyFF.h"
#include "search/Tmfs.h"
#include "search/WildcardMatch.h"

using namespace vorlix;

namespace {

std::vector<std::string> makeNames(size_t n)
{
    // The generator has a fixed seed, so the names repeat from run to run; each joins a part, an
    // underscore, a number below 100,000, a second part and one of six extensions, in upper and
    // lower case.
    static const char* const parts[] = {"Bericht", "ärger", "Übersicht", "notes", "IMG", "Straße", "daten", "x"};
    static const char* const exts[] = {".txt", ".TXT", ".doc", ".cpp", ".jpg", ".log"};
    std::mt19937 rng(4711);
    std::vector<std::string> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i)
        names.push_back(std::string(parts[rng() % 8]) + "_" + std::to_string(rng() % 100000) + parts[rng() % 8]
                        + exts[rng() % 6]);
    return names;
}

void BM_IncludeMatch(benchmark::State& state)
{
    // Ten thousand names are cycled with i % size, so each iteration tests one name and the list
    // never runs out however many iterations the library picks.
    const auto names = makeNames(10000);
    myFFRecr criteria;
    criteria.IncludeMasks = "*.txt;*ärger*";
    TMyFF ff(criteria);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        // The sum keeps every match result alive for DoNotOptimize after the loop.
        hits += ff.MatchesInclude(names[i++ % names.size()], false);
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IncludeMatch);

void BM_WildcardMatchBacktracking(benchmark::State& state)
{
    // The name holds no 'b', so the match has to fail, and four stars over 200 characters give a
    // matcher that backtracks many placements to try first.
    const std::string name(200, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(WildcardMatch(name, "*a*a*a*a*b"));
}
BENCHMARK(BM_WildcardMatchBacktracking);

void BM_HitDate(benchmark::State& state)
{
    FileTime t = UnixToFileTime(1600000000, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HitDateFromUtc(t));
        // The step changes t on every iteration, so no two calls are given the same time.
        t += 10'000'000ull * 3607;
    }
}
BENCHMARK(BM_HitDate);

// A store of state.range(0) hits, filled through the walker's events.
void fillStore(Tmfs& store, size_t n)
{
    const auto names = makeNames(n);
    std::mt19937_64 rng(7);
    // A "." entry handed to WalkerAddPath opens a folder path; files are added without a path, so
    // each file follows the folder given last, e.g. file 2500 follows ordner2.
    FindData dot;
    dot.SetName(".");
    store.WalkerAddPath(nullptr, "/daten/", dot);
    FindData fd;
    for (size_t i = 0; i < n; ++i) {
        if (i % 1000 == 0)
            store.WalkerAddPath(nullptr, "/daten/ordner" + std::to_string(i / 1000) + "/", dot);
        fd.SetName(names[i]);
        // Fixed seeds give every fill the same times (1,500,000,000 plus up to 200,000,000
        // seconds) and sizes below 2^30.
        fd.SetStat(faArchive, UnixToFileTime(1500000000 + int64_t(rng() % 200000000), 0), rng() % (1 << 30), true);
        store.WalkerAddFile(nullptr, fd);
    }
}

void BM_SortStore(benchmark::State& state)
{
    for (auto _ : state) {
        // Filling is kept out of the timing, and a fresh store each iteration means each sort
        // starts from the same fill order.
        state.PauseTiming();
        Tmfs store;
        fillStore(store, size_t(state.range(1)));
        state.ResumeTiming();
        store.SortByColumn(int(state.range(0)), true);
    }
}
// Columns 0 and 3 over a million hits, two iterations each.
BENCHMARK(BM_SortStore)->Args({0, 1000000})->Args({3, 1000000})->Unit(benchmark::kMillisecond)->Iterations(2);

// "In Ergebnissen suchen" by name over a million hits, the store taking what was
// kept included; range(0) threads (0: one per core). Names need no disk, so the
// folders of the store need not exist.
void BM_RefineByName(benchmark::State& state)
{
    myFFRecr criteria;
    criteria.IncludeMasks = "*.txt;*ärger*";
    int64_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store lives on the heap so that its destruction can happen inside a paused span.
        auto store = std::make_unique<Tmfs>();
        fillStore(*store, 1000000);
        state.ResumeTiming();
        RefineHits refine(*store, criteria);
        refine.Threads = int(state.range(0));
        // The refined result is moved into the store, and Count then reports how many hits were
        // kept.
        store->TakeRefined(std::move(*refine.Run()));
        kept = store->Count();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_RefineByName)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
