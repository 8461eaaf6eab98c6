// Throughput of the content search: a block in memory with no match, a folder
// of small files opened one by one as the walker does, a large file in each
// encoding (UTF-8, Windows-1252: the pattern's two forms, UTF-16: decoded), and
// a pattern of up to 100,000 bytes compiled and scanned with.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "search/ContentScan.h"
#include "search/TFileSearch.h"

namespace {

// German-looking text with umlauts, none of it containing the patterns below.
std::string makeText(size_t size, unsigned seed)
{
    static const char* words[] = {"der", "Apfel", "über", "Straße", "GRÜN", "Küche", "und", "schön", "Ärger",
                                  "Bäckerei", "Fluss", "Mühle", "Quelle", "zehn", "Wörter", "lesen", "Kasten",
                                  "groß", "Zwetschge", "Röster", "Gelee", "void", "return", "0x1F", "std::string"};
    std::mt19937 rng(seed);
    std::string t;
    t.reserve(size + 32);
    while (t.size() < size) {
        t += words[rng() % std::size(words)];
        t += rng() % 12 == 0 ? '\n' : ' ';
    }
    t.resize(size);
    return t;
}

const char* const kPatterns[] = {"Quittengelee", "Zwetschgenröster"};

void BM_Block(benchmark::State& state)
{
    const std::string text = makeText(size_t(state.range(0)), 1);
    vorlix::TBaseSearch s;
    s.SetPattern(kPatterns[state.range(1)]);
    s.SetCaseSensitive(state.range(2) != 0);
    s.SetBuffer(text.data(), int64_t(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.FindFirst());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(std::string(kPatterns[state.range(1)]) + (state.range(2) ? " cs" : " ci"));
}
BENCHMARK(BM_Block)->ArgsProduct({{256 << 10, 64 << 20}, {0, 1}, {1, 0}});

struct Folder {
    std::string path;
    std::vector<std::string> names;
    int64_t bytes = 0;
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorlix-bench-XXXXXX";
        path = ::mkdtemp(tmpl.data());
        std::mt19937 rng(7);
        for (int i = 0; i < 3000; ++i) {
            const std::string text = makeText(500 + rng() % 20000, unsigned(i));
            names.push_back("f" + std::to_string(i) + ".txt");
            std::ofstream(path + "/" + names.back(), std::ios::binary) << text;
            bytes += int64_t(text.size());
        }
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

void BM_SmallFiles(benchmark::State& state)
{
    static Folder folder;
    const int dirFd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    vorlix::TFileSearch s;
    s.SetPattern(kPatterns[state.range(0)]);
    s.SetCaseSensitive(state.range(1) != 0);
    std::string full;
    for (auto _ : state) {
        for (const std::string& name : folder.names) {
            full = folder.path + "/" + name;
            s.SetFileAt(dirFd, name.c_str(), full);
            benchmark::DoNotOptimize(s.FindFirst());
        }
    }
    ::close(dirFd);
    state.SetBytesProcessed(int64_t(state.iterations()) * folder.bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(folder.names.size()));
    state.SetLabel(std::string(kPatterns[state.range(0)]) + (state.range(1) ? " cs" : " ci"));
}
BENCHMARK(BM_SmallFiles)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);

// The text (Latin-1 characters only) in Windows-1252 or UTF-16 LE with a mark.
std::string reencode(const std::string& utf8, bool utf16)
{
    std::string out = utf16 ? "\xFF\xFE" : "";
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned c = uint8_t(utf8[i]);
        if (c >= 0xC0) // two bytes: all the text holds
            c = (c & 0x1F) << 6 | (uint8_t(utf8[++i]) & 0x3F);
        out += char(c);
        if (utf16)
            out += '\0';
    }
    return out;
}

struct LargeFiles {
    std::string path[3]; // UTF-8, Windows-1252, UTF-16
    int64_t bytes[3] = {};
    LargeFiles()
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string text = makeText(64 << 20, 3);
        for (int e = 0; e < 3; ++e) {
            path[e] = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorlix-bench-large-" + std::to_string(e);
            const std::string bytesOf = e == 0 ? text : reencode(text, e == 2);
            std::ofstream(path[e], std::ios::binary) << bytesOf;
            bytes[e] = int64_t(bytesOf.size());
        }
    }
    ~LargeFiles()
    {
        for (const std::string& p : path)
            std::filesystem::remove(p);
    }
};

void BM_LargeFile(benchmark::State& state)
{
    static LargeFiles files;
    const int e = int(state.range(0));
    vorlix::TFileSearch s;
    s.SetPattern(kPatterns[state.range(1)]);
    for (auto _ : state) {
        s.SetFilename(files.path[e]);
        benchmark::DoNotOptimize(s.FindFirst());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * files.bytes[e]);
    static const char* const names[] = {"UTF-8", "Windows-1252", "UTF-16"};
    state.SetLabel(std::string(names[e]) + ", " + kPatterns[state.range(1)]);
}
BENCHMARK(BM_LargeFile)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// A pattern as long as a pasted document (up to 100,000 bytes of the text above):
// compiling it in each charset, and scanning 16 MiB of the same words with it.
// Without the case rule its s, k, ß and umlauts have spellings of other lengths.
void BM_LongPatternCompile(benchmark::State& state)
{
    const std::string pattern = makeText(size_t(state.range(0)), 9);
    const auto charset = state.range(2) ? vorlix::Charset::Windows1252 : vorlix::Charset::Utf8;
    for (auto _ : state) {
        vorlix::ContentScanner scanner;
        scanner.Compile(pattern, state.range(1) != 0, charset);
        benchmark::DoNotOptimize(scanner.Reach());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetLabel(std::string(state.range(1) ? "cs" : "ci") + (state.range(2) ? ", Windows-1252" : ", UTF-8"));
}
BENCHMARK(BM_LongPatternCompile)->ArgsProduct({{10000, 100000}, {1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_LongPatternScan(benchmark::State& state)
{
    const std::string text = makeText(16 << 20, 1);
    vorlix::TBaseSearch s;
    s.SetPattern(makeText(size_t(state.range(0)), 9));
    s.SetCaseSensitive(state.range(1) != 0);
    s.SetBuffer(text.data(), int64_t(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.FindFirst());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(state.range(1) ? "cs" : "ci");
}
BENCHMARK(BM_LongPatternScan)->ArgsProduct({{10000, 100000}, {1, 0}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
