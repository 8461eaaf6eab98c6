// Whole walks of a generated tree through the store, as a search runs them: the
// cost of the walk itself, with and without name patterns and with a content test,
// with one thread (the serial walk) and with more (the argument). Beside them the
// same tests as a search within the hits of a walk that took every file.
// Nothing in the tree is skipped, so the report of what was not searched must not
// show in these figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "search/RefineHits.h"
#include "search/Tmfs.h"

namespace fs = std::filesystem;
using namespace vorlix;

namespace {

// 40 folders of 10 folders of 50 files each (20,000 files), made once and removed
// when the program ends.
struct Tree {
    std::string root;
    Tree()
    {
        const char* base = std::getenv("TMPDIR");
        root = std::string(base && *base ? base : "/tmp") + "/vorlix-bench-walk-XXXXXX";
        if (!::mkdtemp(root.data()))
            std::abort();
        for (int a = 0; a < 40; ++a)
            for (int b = 0; b < 10; ++b) {
                const fs::path folder = fs::path(root) / ("ordner" + std::to_string(a)) / ("unter" + std::to_string(b));
                fs::create_directories(folder);
                for (int f = 0; f < 50; ++f)
                    std::ofstream(folder / ("Datei_" + std::to_string(f) + (f % 3 ? ".txt" : ".DOC"))) << "Inhalt " << f;
            }
    }
    ~Tree() { fs::remove_all(root); }
};

const std::string& tree()
{
    static const Tree t;
    return t.root;
}

myFFRecr criteriaOf(const char* names, const char* text, int64_t minSize = 0)
{
    myFFRecr criteria;
    criteria.IncludeMasks = names;
    criteria.FindString = text;
    criteria.MinSize = minSize;
    criteria.Folders = {tree()};
    return criteria;
}

void walk(benchmark::State& state, const myFFRecr& criteria)
{
    int64_t hits = 0;
    for (auto _ : state) {
        Tmfs store;
        store.Threads = static_cast<int>(state.range(0));
        store.RunSearch(criteria);
        hits = store.Count();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * 20000);
}

// The hits of a walk that took every file, refined by the criteria.
void refine(benchmark::State& state, const myFFRecr& criteria)
{
    Tmfs all;
    all.RunSearch(criteriaOf("*", ""));
    int64_t hits = 0;
    for (auto _ : state) {
        RefineHits refine(all, criteria);
        refine.Threads = static_cast<int>(state.range(0));
        hits = static_cast<int64_t>(refine.Run()->positions.size());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * 20000);
}

void BM_WalkAll(benchmark::State& state) { walk(state, criteriaOf("*", "")); }
void BM_WalkNamesCaseFolded(benchmark::State& state) { walk(state, criteriaOf("*.doc;*inhalt*", "")); }
void BM_WalkContent(benchmark::State& state) { walk(state, criteriaOf("*", "inhalt 4")); }
void BM_WalkSize(benchmark::State& state) { walk(state, criteriaOf("*", "", 9)); }
void BM_RefineContent(benchmark::State& state) { refine(state, criteriaOf("*", "inhalt 4")); }
void BM_RefineSize(benchmark::State& state) { refine(state, criteriaOf("*", "", 9)); }
// The sizes, dates and attributes of the hits of a walk that left them pending,
// read afterwards as the window reads them while its first rows show: by range(0)
// threads of the fill beside the waiting thread (0: the waiting thread alone).
void BM_FillFacts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Tmfs store;
        store.FactsRead = HitFactsRead::Later;
        store.RunSearch(criteriaOf("*", ""));
        state.ResumeTiming();
        if (state.range(0) > 0)
            store.FillFacts(static_cast<int>(state.range(0)));
        store.WaitForFacts();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}

BENCHMARK(BM_WalkAll)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkNamesCaseFolded)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkContent)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkSize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefineContent)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefineSize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillFacts)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
