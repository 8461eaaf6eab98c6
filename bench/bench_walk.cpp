// Whole walks of a generated tree through the store, as a search runs them: the
// cost of the walk itself, with and without name patterns and with a content test,
// with one thread (the serial walk) and with more (the argument).
// Nothing in the tree is skipped, so the report of what was not searched must not
// show in these figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

void walk(benchmark::State& state, const char* names, const char* text)
{
    myFFRecr criteria;
    criteria.IncludeMasks = names;
    criteria.FindString = text;
    int64_t hits = 0;
    for (auto _ : state) {
        Tmfs store;
        store.Threads = static_cast<int>(state.range(0));
        criteria.Folders = {tree()};
        store.RunSearch(criteria);
        hits = store.Count();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * 20000);
}

void BM_WalkAll(benchmark::State& state) { walk(state, "*", ""); }
void BM_WalkNamesCaseFolded(benchmark::State& state) { walk(state, "*.doc;*inhalt*", ""); }
void BM_WalkContent(benchmark::State& state) { walk(state, "*", "inhalt 4"); }
BENCHMARK(BM_WalkAll)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkNamesCaseFolded)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkContent)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
