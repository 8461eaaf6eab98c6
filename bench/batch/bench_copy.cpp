// Copies 1,000 files into 10 folders with the batch copy, and the same with cp
// (one cp per folder, all files at once), and prints the times and their ratio;
// also the look for files already in the targets that comes before a copy, once
// with every name taken.
//
//   vorlix_bench_batch [WORKFOLDER] [ROUNDS]
//
// WORKFOLDER (default $TMPDIR or /tmp) gets a scratch folder that is removed at
// the end. Each round copies into fresh, empty folders; the best round counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <unistd.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "batch/BatchOperations.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

constexpr int kFiles = 1000;
constexpr int kFolders = 10;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Sizes from 1 KiB to 64 KiB, as a mixed folder of documents has them.
std::vector<std::string> MakeSources(const fs::path& folder, uint64_t& totalBytes)
{
    fs::create_directories(folder);
    std::vector<std::string> files;
    std::string content;
    for (int i = 0; i < kFiles; ++i) {
        const size_t size = 1024 * (1 + (static_cast<size_t>(i) * 37) % 64);
        content.assign(size, static_cast<char>('a' + i % 26));
        const fs::path p = folder / ("datei" + std::to_string(i) + ".txt");
        std::ofstream(p, std::ios::binary).write(content.data(), static_cast<std::streamsize>(size));
        files.push_back(p.string());
        totalBytes += size;
    }
    return files;
}

std::vector<std::string> MakeTargets(const fs::path& folder)
{
    fs::remove_all(folder);
    std::vector<std::string> targets;
    for (int i = 0; i < kFolders; ++i) {
        const fs::path p = folder / ("ziel" + std::to_string(i));
        fs::create_directories(p);
        targets.push_back(p.string());
    }
    return targets;
}

bool RunCp(const std::vector<std::string>& files, const std::string& folder)
{
    std::vector<std::string> args = {"cp", "-t", folder};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path work = base / ("vorlix-bench-batch-" + std::to_string(::getpid()));
    uint64_t bytes = 0;
    const std::vector<std::string> files = MakeSources(work / "quelle", bytes);

    double bestVorlix = 1e9;
    double bestCp = 1e9;
    double bestLook = 1e9;
    size_t failures = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> targets = MakeTargets(work / "v");
        auto start = Clock::now();
        const vorlix::CopyRun run = vorlix::CopyToFolders(files, targets);
        bestVorlix = std::min(bestVorlix, Seconds(Clock::now() - start));
        for (const vorlix::CopyResult& r : run.Outcomes)
            failures += r.ok() ? 0 : 1;
        start = Clock::now();
        const vorlix::ExistingFiles existing = vorlix::FindExistingFiles(files, targets);
        bestLook = std::min(bestLook, Seconds(Clock::now() - start));
        if (existing.Count() != files.size() * targets.size())
            ++failures;

        targets = MakeTargets(work / "c");
        start = Clock::now();
        for (const std::string& t : targets)
            if (!RunCp(files, t))
                ++failures;
        bestCp = std::min(bestCp, Seconds(Clock::now() - start));
    }
    fs::remove_all(work);

    std::printf("%d files (%.1f MiB) into %d folders, best of %d rounds\n", kFiles, bytes / 1048576.0, kFolders, rounds);
    std::printf("vorlix CopyToFolders: %.3f s (%.0f copies/s)\n", bestVorlix, kFiles * kFolders / bestVorlix);
    std::printf("cp, one per folder:   %.3f s (%.0f copies/s)\n", bestCp, kFiles * kFolders / bestCp);
    std::printf("ratio vorlix/cp:      %.2f\n", bestVorlix / bestCp);
    std::printf("files already there:  %.3f s to find all %d\n", bestLook, kFiles * kFolders);
    if (failures)
        std::printf("failed copies: %zu\n", failures);
    return failures ? 1 : 0;
}
