// How the walk scales with its thread count beyond the cores of this machine: each
// file read is made to wait a while, as on a slow disk or a network file system,
// so that threads overlap their waits instead of their computing. With the waits
// the ideal time for N threads is the serial time / N; what is lost on the way is
// what the threads share (one lock for the order of the work, one thread that
// sends the events in order). Without waits the figures show this machine's cores.
//
//   vorlix_bench_scaling [WAIT_US] [MAX_THREADS]      (defaults 200 and 32)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/CoreCount.h"
#include "search/Tmfs.h"

namespace fs = std::filesystem;
using namespace vorlix;

namespace {

// 400 folders of 50 files and one folder of 4,000 (24,000 files of a few hundred
// bytes), made in a temporary folder and removed at the end.
struct Tree {
    std::string root;
    int files = 0;
    Tree()
    {
        const char* base = std::getenv("TMPDIR");
        root = std::string(base && *base ? base : "/tmp") + "/vorlix-bench-scaling-XXXXXX";
        if (!::mkdtemp(root.data()))
            std::abort();
        const std::string text(300, 'x');
        auto write = [&](const fs::path& p) {
            std::ofstream(p) << text;
            ++files;
        };
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b) {
                const fs::path folder = fs::path(root) / ("o" + std::to_string(a)) / ("u" + std::to_string(b));
                fs::create_directories(folder);
                for (int f = 0; f < 50; ++f)
                    write(folder / ("d" + std::to_string(f) + ".txt"));
            }
        fs::create_directories(fs::path(root) / "viele");
        for (int f = 0; f < 4000; ++f)
            write(fs::path(root) / "viele" / ("v" + std::to_string(f) + ".txt"));
    }
    ~Tree() { fs::remove_all(root); }
};

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
};

double CpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

Run Search(const std::string& root, int threads, int waitUs)
{
    Tmfs store;
    store.Threads = threads;
    if (waitUs > 0) {
        store.ContentPollBytes = 1; // a poll after every read: one per file here
        store.OnContentPoll = [waitUs] { std::this_thread::sleep_for(std::chrono::microseconds(waitUs)); };
    }
    myFFRecr c;
    c.FindString = "nicht vorhanden";
    c.Folders = {root};
    const double cpu0 = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    store.RunSearch(c);
    Run r;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.cpuMs = CpuMs() - cpu0;
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Table(const std::string& root, int waitUs, int maxThreads, int rounds)
{
    double serial = 0;
    std::printf("  %7s %10s %9s %9s %11s\n", "threads", "wall ms", "speed-up", "ideal", "CPU ms");
    for (int threads = 1; threads <= maxThreads; threads *= 2) {
        std::vector<double> wall, cpu;
        for (int i = 0; i < rounds; ++i) {
            const Run r = Search(root, threads, waitUs);
            wall.push_back(r.wallMs);
            cpu.push_back(r.cpuMs);
        }
        const double ms = Median(wall);
        if (threads == 1)
            serial = ms;
        std::printf("  %7d %10.1f %9.2f %9d %11.1f\n", threads, ms, serial / ms, threads, Median(cpu));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int waitUs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int maxThreads = argc > 2 ? std::atoi(argv[2]) : 32;
    const Tree tree;
    std::printf("Scaling of a content search over %d files in 401 folders (%d cores here)\n", tree.files, CoreCount());
    Search(tree.root, 2, 0); // warms the cache
    std::printf("\nEvery file read waits %d us (a slow disk), median of 3:\n", waitUs);
    Table(tree.root, waitUs, maxThreads, 3);
    std::printf("\nNo waiting (this machine's cores), median of 5:\n");
    Table(tree.root, 0, std::min(maxThreads, 2 * CoreCount()), 5);
    return 0;
}
