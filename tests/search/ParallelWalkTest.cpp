// The walk with several threads gives exactly what the serial walk gives: the same
// hits in the same order, the same folder table, totals and report of what was not
// searched, on real trees with everything a walk meets.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "DeepTree.h"
#include "TempDir.h"
#include "UnprivilegedWalk.h"
#include "WalkRecorder.h"
#include "search/ParallelWalk.h"
#include "search/TMyFF.h"
#include "search/Tmfs.h"

using namespace vorlix;
using namespace vorlix::test;

namespace {

std::string Walk(const myFFRecr& criteria, int threads, bool withFacts = true)
{
    Tmfs store;
    store.Threads = threads;
    store.RunSearch(criteria);
    return StoreOutcome(store, withFacts);
}

// A tree with what walks meet: nested and hidden folders, one folder of many
// files, a deep chain, links (to a folder, to a file, back to an ancestor near
// and far up, sideways out of the chain, dangling, a cycle),
// a FIFO, texts in both cases, and files large enough to be searched in pieces,
// one of them with the text across the border of two pieces.
struct MixedTree {
    TempDir d;
    std::string other; // a second start folder, outside the first

    MixedTree()
    {
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 4; ++b)
                for (int f = 0; f < 5; ++f) {
                    const std::string folder = "ebene" + std::to_string(a) + "/unter" + std::to_string(b) + "/";
                    std::string text = "Inhalt " + std::to_string(f);
                    if ((a + b + f) % 7 == 0)
                        text += " und ein Ärger dazu";
                    if ((a + b + f) % 11 == 0)
                        text += " UND EIN ÄRGER";
                    d.write(folder + "datei" + std::to_string(f) + (f % 2 ? ".txt" : ".dat"), text);
                }
        for (int f = 0; f < 300; ++f) // more files than one part of the work
            d.write("viele/f" + std::to_string(f) + ".txt", f % 37 == 0 ? "ärger" : "nichts");
        d.write(".versteckt/geheim.txt", "ärger");
        d.write("sichtbar/.punktdatei", "ärger");
        d.mkdir("leer/noch leerer");
        d.write("tief/a/b/c/d/e/f/g/h/ende.txt", "ärger am Ende");
        ::symlink("../..", (d / "tief/a/b/zurueck").c_str());
        const std::string bottom = MakeDeepChain(d.mkdir("kette"), "k", 300, "unten.txt", "ärger");
        ::symlink((d / "kette/k/k/k/k/k/k/k").c_str(), (bottom + "/hoch").c_str());
        ::symlink((d / "ebene2").c_str(), (bottom + "/quer").c_str());
        ::symlink((d / "viele").c_str(), (d / "ebene1/verweis").c_str());
        ::symlink("../viele/f0.txt", (d / "sichtbar/dateiverweis.txt").c_str());
        ::symlink("gibtsnicht", (d / "sichtbar/kaputt.txt").c_str());
        ::symlink("schleife_b", (d / "sichtbar/schleife_a").c_str());
        ::symlink("schleife_a", (d / "sichtbar/schleife_b").c_str());
        ::mkfifo((d / "sichtbar/fifo.txt").c_str(), 0644);
        // 16 MiB and more: searched in pieces of 8 MiB by several workers.
        d.mkdir("gross");
        WriteSparseFile(d / "gross/am_ende.bin", 40 << 20, (40 << 20) - 5, "ärger");
        WriteSparseFile(d / "gross/ueber_grenze.bin", 24 << 20, (8 << 20) - 3, "ÄRGER");
        WriteSparseFile(d / "gross/ohne.bin", 20 << 20, 0, "");
        other = d.mkdir("zweiter");
        d.write("zweiter/z.txt", "ärger");
    }
};

myFFRecr Criteria(const char* names, const char* text, bool textCase, bool hidden)
{
    myFFRecr c;
    c.IncludeMasks = names;
    c.FindString = text;
    c.CmpPatternCase = textCase;
    c.DoHidden = hidden;
    return c;
}

} // namespace

TEST(ParallelWalk, SameOutcomeAsTheSerialWalkEveryTime)
{
    MixedTree t;
    struct Case {
        const char* name;
        myFFRecr criteria;
    };
    std::vector<Case> cases = {
        {"every file, hidden ones too", Criteria("*", "", false, true)},
        {"name pattern", Criteria("*.txt", "", false, false)},
        {"text, case folded", Criteria("*", "ärger", false, true)},
        {"text, exact case", Criteria("*", "ÄRGER", true, false)},
    };
    Case sized{"size bounds, a stat each", Criteria("*", "", false, true)};
    sized.criteria.MinSize = 8;
    sized.criteria.MaxSize = 30 << 20;
    cases.push_back(sized);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several start folders, one of them inside another, one twice.
        c.criteria.Folders = {t.d.path(), t.other, t.d / "ebene2", t.other};
        const std::string serial = Walk(c.criteria, 1);
        ASSERT_NE(serial.find("\nH "), std::string::npos) << "no hit: nothing to compare";
        for (int threads : {2, 8})
            for (int round = 0; round < 15; ++round)
                ASSERT_EQ(Walk(c.criteria, threads), serial) << threads << " threads, round " << round;
    }
    // The text across the border of two pieces of a large file is found; the link
    // far up the chain is not entered, the one sideways out of it is.
    EXPECT_NE(Walk(cases[2].criteria, 2).find("gross/ueber_grenze.bin"), std::string::npos);
    const std::string every = Walk(cases[0].criteria, 2);
    EXPECT_NE(every.find("/hoch: Verknüpfung zurück"), std::string::npos);
    EXPECT_NE(every.find("/quer/unter0/"), std::string::npos);
}

// A cancel at the same event ends both walks at the same point: what the store
// holds is the same beginning of the full outcome.
TEST(ParallelWalk, CancelAtAnEventLeavesTheSameBeginning)
{
    MixedTree t;
    myFFRecr c = Criteria("*", "ärger", false, true);
    c.Folders = {t.d.path(), t.other};
    for (int at : {1, 2, 40, 97, 140}) {
        SCOPED_TRACE(at);
        std::string outcomes[3];
        const int threads[] = {1, 2, 8};
        for (int k = 0; k < 3; ++k) {
            Tmfs store;
            store.Threads = threads[k];
            int calls = 0;
            store.OnProgress = [&](void*, const std::string&, const FindData&) {
                if (++calls == at)
                    store.CancelSearch = true;
            };
            store.RunSearch(c);
            EXPECT_EQ(calls, at);
            outcomes[k] = StoreOutcome(store);
        }
        EXPECT_EQ(outcomes[1], outcomes[0]);
        EXPECT_EQ(outcomes[2], outcomes[0]);
    }
}

// Files written while the walk reads them: a file replaced again and again and one
// that grows and shrinks. Each holds the text at its start all the time, so every
// walk must find both, whatever it reads when.
TEST(ParallelWalk, FilesChangingDuringTheWalk)
{
    MixedTree t;
    TempDir scratch; // where the replacements are written: outside the tree, same file system
    const std::string replaced = t.d / "ebene3/ersetzt.txt";
    const std::string breathing = t.d / "ebene4/atmend.txt";
    t.d.write("ebene3/ersetzt.txt", "ärger");
    t.d.write("ebene4/atmend.txt", "ärger");
    std::atomic<bool> stop{false};
    struct Joiner {
        std::atomic<bool>& stop;
        std::thread thread;
        ~Joiner()
        {
            stop = true;
            thread.join();
        }
    } writer{stop, std::thread([&] {
        for (int i = 0; !stop; ++i) {
            const std::string tmp = scratch / ("neu" + std::to_string(i % 2));
            const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const std::string text = "ärger " + std::string(size_t(i % 5000), 'x');
            if (fd >= 0) {
                [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
                ::close(fd);
                ::rename(tmp.c_str(), replaced.c_str());
            }
            ::truncate(breathing.c_str(), 6 + (i % 3) * 100000); // "ärger" is 6 bytes
        }
    })};
    myFFRecr c = Criteria("*", "ärger", false, true);
    c.Folders = {t.d.path()};
    const std::string serial = Walk(c, 1, false);
    ASSERT_NE(serial.find("ersetzt.txt"), std::string::npos);
    ASSERT_NE(serial.find("atmend.txt"), std::string::npos);
    for (int threads : {1, 2, 8})
        for (int round = 0; round < 10; ++round)
            EXPECT_EQ(Walk(c, threads, false), serial) << threads << " threads, round " << round;
}

namespace {

// Drops the tree's file contents from the page cache (written back first), so
// that reading them waits for the disk again: a cold cache for these files.
void Evict(const std::string& root)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::error_code ec;
        if (e.is_symlink(ec) || !e.is_regular_file(ec))
            continue;
        const int fd = ::open(e.path().c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace

// With the contents not in the page cache the workers ask for the next files of a
// folder while they wait for one: the outcome stays the serial one.
TEST(ParallelWalk, ColdCacheGivesTheSameOutcome)
{
    MixedTree t;
    myFFRecr c = Criteria("*", "ärger", false, true);
    c.Folders = {t.d.path()};
    Evict(t.d.path());
    const std::string serial = Walk(c, 1);
    for (int threads : {2, 8})
        for (int round = 0; round < 5; ++round) {
            Evict(t.d.path());
            EXPECT_EQ(Walk(c, threads), serial) << threads << " threads, round " << round;
        }
}

namespace {

// Lowers the soft limit of open descriptors of this process; the old limit comes
// back at the end.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        struct rlimit low = old_;
        low.rlim_cur = limit;
        set_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    bool Set() const { return set_; }

private:
    struct rlimit old_ {};
    bool set_ = false;
};

// Holds every descriptor the process could still open but room of them, as
// another part of a program might; gives them back at the end.
class DescriptorHog {
public:
    explicit DescriptorHog(size_t room)
    {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held_.push_back(fd);
        for (; room > 0 && !held_.empty(); --room) {
            ::close(held_.back());
            held_.pop_back();
        }
    }
    ~DescriptorHog()
    {
        for (int fd : held_)
            ::close(fd);
    }

private:
    std::vector<int> held_;
};

// Many folders with files to read, besides the mixed tree's large files.
void AddWideFolders(const TempDir& d)
{
    for (int a = 0; a < 120; ++a)
        for (int f = 0; f < 8; ++f)
            d.write("breit/o" + std::to_string(a) + "/d" + std::to_string(f) + ".txt",
                    (a + f) % 3 == 0 ? "ärger" : "nichts");
}

} // namespace

// With few descriptors allowed, the walk keeps to them whatever the number of
// threads, also with the contents out of the page cache (the files are then opened
// ahead): it finds what the serial walk finds and reports nothing else as not
// searched.
TEST(ParallelWalk, LowDescriptorLimitGivesTheSerialOutcome)
{
    MixedTree t;
    AddWideFolders(t.d);
    myFFRecr c = Criteria("*", "ärger", false, true);
    c.Folders = {t.d.path()};
    const std::string serial = Walk(c, 1);
    for (int threads : {1, 2, 8, 32})
        for (int round = 0; round < 2; ++round) {
            Evict(t.d.path());
            DescriptorLimit limit(64);
            ASSERT_TRUE(limit.Set());
            EXPECT_EQ(Walk(c, threads), serial) << threads << " threads, round " << round;
        }
}

// When another part of the process holds the descriptors, from the start or from
// the middle of reading a large file in pieces, what the walk cannot open is
// reported as not searched, with that reason: each file holding the text is a
// hit or lies at or below something reported, and nothing else is a hit.
TEST(ParallelWalk, NoDescriptorLeftIsReportedAsNotSearched)
{
    MixedTree t;
    AddWideFolders(t.d);
    myFFRecr c = Criteria("*", "ärger", false, true);
    c.Folders = {t.d.path()};
    Tmfs reference;
    reference.Threads = 1;
    reference.RunSearch(c);
    const std::vector<std::string> all = HitPaths(reference);
    ASSERT_NE(std::find(all.begin(), all.end(), t.d / "gross/am_ende.bin"), all.end());
    const std::string tooMany(SkipReasonText(SkipReason::TooManyOpenFiles));
    struct Case {
        size_t room;       // descriptors left free
        bool whileReading; // taken at the first poll inside a file, else before the walk
    };
    for (const Case k : {Case{0, false}, Case{1, false}, Case{3, false}, Case{0, true}})
        for (int threads : {1, 2, 8}) {
            SCOPED_TRACE(std::to_string(k.room) + " left" + (k.whileReading ? " while reading, " : ", ")
                         + std::to_string(threads) + " threads");
            Tmfs store;
            store.Threads = threads;
            {
                DescriptorLimit limit(64);
                ASSERT_TRUE(limit.Set());
                std::mutex taking;
                std::optional<DescriptorHog> hog;
                if (k.whileReading) {
                    store.ContentPollBytes = 1 << 20;
                    store.OnContentPoll = [&] {
                        std::lock_guard lock(taking);
                        if (!hog)
                            hog.emplace(k.room);
                    };
                } else {
                    hog.emplace(k.room);
                }
                store.RunSearch(c);
            }
            const std::vector<std::string> found = HitPaths(store);
            std::vector<std::string> reported;
            for (const SkippedItem& item : store.Skipped().Items())
                if (SkipReasonText(item.reason) == tooMany)
                    reported.push_back(item.path);
            if (!k.whileReading) {
                EXPECT_FALSE(reported.empty());
            }
            for (const std::string& hit : found)
                EXPECT_NE(std::find(all.begin(), all.end(), hit), all.end()) << hit;
            for (const std::string& hit : all) {
                const bool covered = std::any_of(reported.begin(), reported.end(), [&](const std::string& r) {
                    return hit == r || hit.rfind(r + "/", 0) == 0;
                });
                EXPECT_TRUE(covered || std::find(found.begin(), found.end(), hit) != found.end())
                    << hit << " neither found nor reported";
            }
        }
}

using ParallelWalkAsUser = UnprivilegedWalk;

TEST_F(ParallelWalkAsUser, UnreadableFoldersAndFilesAsTheSerialWalkReportsThem)
{
    MixedTree t;
    t.d.write("zu/innen.txt", "ärger");
    t.d.write("nurliste/innen.txt", "ärger");
    t.d.mkdir("nurliste/tiefer");
    t.d.write("ebene0/geheim.txt", "ärger");
    for (int f = 0; f < 40; ++f) // between readable files in one part of the work
        t.d.write("viele/zu" + std::to_string(f) + ".txt", "ärger");
    Unlistable(t.d / "zu");
    ListOnly(t.d / "nurliste");
    Unreadable(t.d / "ebene0/geheim.txt");
    for (int f = 0; f < 40; f += 3)
        Unreadable(t.d / ("viele/zu" + std::to_string(f) + ".txt"));

    const auto compared = AsUser(t.d.path(), [&] {
        std::string out;
        for (myFFRecr c : {Criteria("*", "ärger", false, true), Criteria("*", "", false, true)}) {
            c.Folders = {t.d.path()};
            const std::string serial = Walk(c, 1);
            if (serial.find("keine Berechtigung") == std::string::npos)
                out += "nothing refused in the serial walk\n";
            for (int threads : {2, 8})
                for (int round = 0; round < 10; ++round)
                    if (Walk(c, threads) != serial)
                        out += std::to_string(threads) + " threads, round " + std::to_string(round) + " differs\n";
        }
        return out;
    });
    if (!compared)
        GTEST_SKIP() << Why();
    EXPECT_EQ(*compared, "");
}

// An error thrown by an event handler, or on a worker by the content poll, ends the
// walk: it reaches the caller, the workers stop, and the same walker walks again.
TEST(ParallelWalk, HandlerErrorReachesTheCallerAndTheWalkerStaysUsable)
{
    MixedTree t;
    myFFRecr c = Criteria("*", "ärger", false, true);
    TMyFF serial(c);
    WalkRecorder expected(serial, t.d.path());
    serial.FindFiles(t.d.path());
    ASSERT_FALSE(expected.Files().empty());
    const int before = OpenDescriptorCount();

    enum Where { FolderEntry, Hit, ContentPoll };
    const struct {
        Where where;
        int at; // the call that throws
    } cases[] = {{FolderEntry, 1}, {FolderEntry, 150}, {Hit, 3}, {ContentPoll, 1}};
    for (const auto& k : cases)
        for (int threads : {2, 8}) {
            SCOPED_TRACE(std::to_string(k.where) + " at " + std::to_string(k.at) + ", " + std::to_string(threads)
                         + " threads");
            struct NothingLeft { // once the walker is gone, nothing of it stays open
                int before;
                ~NothingLeft() { EXPECT_EQ(OpenDescriptorCount(), before); }
            } nothingLeft{before};
            ParallelWalk walk(c, threads);
            WalkRecorder record(walk, t.d.path());
            std::atomic<int> calls{0};
            std::atomic<bool> armed{true};
            auto maybeThrow = [&] {
                if (++calls == k.at && armed)
                    throw std::runtime_error("Abbruch");
            };
            if (k.where == FolderEntry) {
                walk.OnFolderEntry = [&, entry = walk.OnFolderEntry](const std::string& f, const FindData& b) {
                    maybeThrow();
                    entry(f, b);
                };
            } else if (k.where == Hit) {
                walk.OnHit = [&, hit = walk.OnHit](const FindData& b, const MatchPlace* place) {
                    maybeThrow();
                    hit(b, place);
                };
            } else {
                walk.PollBytes = 1 << 20; // the large files are read on workers
                walk.OnContentPoll = maybeThrow;
            }
            EXPECT_THROW(walk.FindFiles(t.d.path()), std::runtime_error);
            if (k.where != ContentPoll) {
                EXPECT_EQ(calls, k.at) << "an event after the error";
            }
            armed = false;
            record.Clear();
            walk.FindFiles(t.d.path());
            EXPECT_EQ(record.Files(), expected.Files());
            EXPECT_EQ(record.Skipped(), expected.Skipped());
        }

    // Through the store: the error reaches the caller of RunSearch, and the store
    // searches again.
    Tmfs store;
    store.Threads = 8;
    c.Folders = {t.d.path()};
    int events = 0;
    store.OnProgress = [&](void*, const std::string&, const FindData&) {
        if (++events == 40)
            throw std::runtime_error("Abbruch");
    };
    EXPECT_THROW(store.RunSearch(c), std::runtime_error);
    store.OnProgress = nullptr;
    store.RunSearch(c);
    EXPECT_EQ(StoreOutcome(store), Walk(c, 1));
}

namespace {

// The hits and the skipped items of a run, "H path" and "S path: reason", sorted.
std::vector<std::string> Lines(const Tmfs& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i)
        out.push_back("H " + s.GetFullPath(i));
    for (const SkippedItem& item : s.Skipped().Items())
        out.push_back("S " + item.path + ": " + std::string(SkipReasonText(item.reason)));
    std::sort(out.begin(), out.end());
    return out;
}

// The lines about folder and what lies below it.
std::vector<std::string> Below(const std::vector<std::string>& lines, const std::string& folder)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.compare(2, folder.size(), folder) == 0
            && (l.size() == folder.size() + 2 || l[folder.size() + 2] == '/' || l[folder.size() + 2] == ':'))
            out.push_back(l);
    return out;
}

std::vector<std::string> Without(std::vector<std::string> lines, const std::vector<std::string>& gone)
{
    for (const std::string& g : gone)
        lines.erase(std::remove(lines.begin(), lines.end(), g), lines.end());
    return lines;
}

void FillFolder(const TempDir& d, const std::string& rel)
{
    d.write(rel + "/f0.txt", "ärger");
    d.write(rel + "/f1.txt", "nichts");
    d.write(rel + "/tiefer/f2.dat", "ärger");
}

// What a walk shows of a folder that changed during it is honest when it is the
// folder as it was, or part of it with the rest reported as gone: every hit was
// there, and every hit missing lies at or below an item reported as vanished.
bool AsItWas(const std::vector<std::string>& part, const std::vector<std::string>& before)
{
    const std::string vanished = ": " + std::string(SkipReasonText(SkipReason::Vanished));
    std::vector<std::string> gone;
    for (const std::string& l : part) {
        if (l[0] == 'S' && l.size() > vanished.size() && l.compare(l.size() - vanished.size(), vanished.size(), vanished) == 0)
            gone.push_back("H " + l.substr(2, l.size() - vanished.size() - 2));
        else if (std::find(before.begin(), before.end(), l) == before.end())
            return false;
    }
    for (const std::string& l : before) {
        const bool covered = std::any_of(gone.begin(), gone.end(), [&](const std::string& g) {
            return l == g || l.rfind(g + "/", 0) == 0;
        });
        if (!covered && std::find(part.begin(), part.end(), l) == part.end())
            return false;
    }
    return true;
}

} // namespace

// A folder removed, and one swapped for a link to a folder outside the tree, while
// the walk runs (at its first event; the two lie near the end of the serial order):
// the parallel walk shows each as the serial walk does after the same change, or
// as it was when a worker read it before; the rest of the tree is what it was, and
// nothing else from outside the tree is a hit.
TEST(ParallelWalk, FoldersRemovedOrSwappedForALinkDuringTheWalk)
{
    TempDir d, outside;
    for (int a = 0; a < 30; ++a)
        for (int b = 0; b < 12; ++b)
            FillFolder(d, "o" + std::to_string(a) + "/u" + std::to_string(b));
    outside.write("fremd/boese.txt", "ärger");
    outside.write("fremd/innen/boese.dat", "ärger");
    myFFRecr c = Criteria("*", "ärger", false, true);
    c.Folders = {d.path()};

    // The folders two below the start, in the serial order.
    std::vector<std::string> order;
    Tmfs first;
    first.Threads = 1;
    first.OnProgress = [&](void*, const std::string& folder, const FindData& b) {
        if (b.Name() == "." && std::count(folder.begin() + long(d.path().size()), folder.end(), '/') == 3)
            order.push_back(folder.substr(0, folder.size() - 1));
    };
    first.RunSearch(c);
    const std::vector<std::string> original = Lines(first);
    ASSERT_EQ(order.size(), 30u * 12u);
    const std::string removed = order[order.size() - 20];
    const std::string swapped = order[order.size() - 8];

    auto run = [&](int threads) {
        Tmfs store;
        store.Threads = threads;
        bool changed = false;
        store.OnProgress = [&](void*, const std::string&, const FindData&) {
            if (changed)
                return;
            changed = true;
            // Out of the tree at once, then removed.
            ::rename(removed.c_str(), (outside / "weg").c_str());
            RemoveTree(outside / "weg");
            ::rename(swapped.c_str(), (outside / "alt").c_str());
            ::symlink((outside / "fremd").c_str(), swapped.c_str());
        };
        store.RunSearch(c);
        // Back as it was for the next walk.
        FillFolder(d, removed.substr(d.path().size() + 1));
        ::unlink(swapped.c_str());
        ::rename((outside / "alt").c_str(), swapped.c_str());
        return Lines(store);
    };
    const std::vector<std::string> serial = run(1);
    // The serial walk's rules: a folder gone before its parent is listed is not
    // found, a link to a folder is followed.
    EXPECT_EQ(Below(serial, removed), std::vector<std::string>{});
    EXPECT_EQ(Below(serial, swapped),
              (std::vector<std::string>{"H " + swapped + "/boese.txt", "H " + swapped + "/innen/boese.dat"}));
    const std::vector<std::string> rest = Without(Without(original, Below(original, removed)), Below(original, swapped));
    ASSERT_EQ(Without(Without(serial, Below(serial, removed)), Below(serial, swapped)), rest);

    for (int threads : {2, 8})
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(std::to_string(threads) + " threads, round " + std::to_string(round));
            const std::vector<std::string> got = run(threads);
            for (const std::string& folder : {removed, swapped}) {
                const std::vector<std::string> part = Below(got, folder);
                EXPECT_TRUE(part == Below(serial, folder) || AsItWas(part, Below(original, folder)))
                    << folder << ":\n" << ::testing::PrintToString(part);
            }
            EXPECT_EQ(Without(Without(got, Below(got, removed)), Below(got, swapped)), rest);
        }
}

// While the events wait (a handler that blocks on the first one), the workers go
// on only until the work held ahead reaches about its bound; the walk then ends
// as always.
TEST(ParallelWalk, WorkAheadStopsNearItsBoundWhileTheEventsWait)
{
    TempDir d;
    // Records of about twice the bound: folders of many long names, made as links
    // to one file a folder, which costs the file system least.
    constexpr int kFolders = 200, kNames = 500;
    const std::string longName(240, 'n');
    for (int a = 0; a < kFolders; ++a) {
        const std::string folder = d.mkdir("o" + std::to_string(a));
        const std::string file = d.write("o" + std::to_string(a) + "/datei", "x");
        for (int b = 0; b < kNames; ++b)
            ASSERT_EQ(::link(file.c_str(), (folder + "/" + longName + std::to_string(b)).c_str()), 0);
    }
    for (int threads : {2, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ParallelWalk walk(myFFRecr{}, threads);
        size_t peak = 0;
        walk.OnFolderEntry = [&](const std::string&, const FindData&) {
            if (peak != 0)
                return;
            // Until the workers have stopped: no growth for a while.
            const auto start = std::chrono::steady_clock::now();
            for (size_t last = walk.PeakAheadBytes();;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                peak = walk.PeakAheadBytes();
                if (peak == last || std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                    break;
                last = peak;
            }
        };
        walk.FindFiles(d.path());
        EXPECT_EQ(walk.FoldersCounted, 1 + kFolders) << "the walk did not end as always";
        EXPECT_EQ(walk.FilesCounted, kFolders * (1 + kNames));
        EXPECT_GE(peak, ParallelWalk::kAheadBytes) << "the tree does not reach the bound";
        // A listing begun below the bound may end above it: one folder's per thread.
        EXPECT_LT(peak, ParallelWalk::kAheadBytes + ParallelWalk::kAheadBytes / 8);
    }
}

// Files in other encodings, small and large enough for pieces, give the same
// hits with any number of threads: UTF-16 with a match across the border of two
// pieces, and 8-bit files whose Windows-1252 match counts only because of a byte
// that is no UTF-8 in another piece ("一" is E4 B8 80, "ä" E4 in Windows-1252).
TEST(ParallelWalk, EncodingsGiveTheSameHitsInPieces)
{
    TempDir d;
    const auto sparse = [&](const std::string& name, int64_t size, std::vector<std::pair<int64_t, std::string>> texts) {
        const std::string path = WriteSparseFile(d / name, size);
        const int fd = ::open(path.c_str(), O_WRONLY);
        for (const auto& [at, text] : texts)
            EXPECT_EQ(::pwrite(fd, text.data(), text.size(), at), ssize_t(text.size()));
        ::close(fd);
    };
    const int64_t piece = 8 << 20;
    d.mkdir("gross");
    const std::string utf16 = std::string("G\0r\0\xF6\0\xDF\0" "e\0", 10);
    d.write("klein/utf16.txt", "\xFF\xFE" + utf16);
    d.write("klein/cp1252.txt", "Die Gr\xF6\xDF" "e");
    d.write("klein/utf8.txt", "Die Größe");
    d.write("klein/ohne.txt", "Die Grösse");
    sparse("gross/utf16.txt", 3 * piece, {{0, std::string("\xFF\xFE" "A\0", 4)}, {piece - 4, utf16}});
    sparse("gross/cp1252.txt", 3 * piece, {{2 * piece + 7, "Gr\xF6\xDF" "e"}});
    sparse("gross/gueltig.txt", 3 * piece, {{piece + 100, "\xE4\xB8\x80"}});
    sparse("gross/ungueltig.txt", 3 * piece, {{piece + 100, "\xE4\xB8\x80"}, {3 * piece - 2, "\xFC"}});
    struct Case {
        const char* text;
        std::vector<const char*> hits, others;
    };
    const Case cases[] = {
        {"Größe", {"klein/utf16.txt", "klein/cp1252.txt", "klein/utf8.txt", "gross/utf16.txt", "gross/cp1252.txt"},
         {"klein/ohne.txt"}},
        {"ä", {"gross/ungueltig.txt"}, {"gross/gueltig.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        myFFRecr criteria = Criteria("*", c.text, true, false);
        criteria.Folders = {d.path()};
        const std::string serial = Walk(criteria, 1);
        for (const char* hit : c.hits)
            EXPECT_NE(serial.find(hit), std::string::npos) << hit << " not found in\n" << serial;
        for (const char* other : c.others)
            EXPECT_EQ(serial.find(other), std::string::npos) << other << " found in\n" << serial;
        for (int threads : {2, 8})
            for (int round = 0; round < 5; ++round)
                ASSERT_EQ(Walk(criteria, threads), serial) << threads << " threads, round " << round;
    }
}
