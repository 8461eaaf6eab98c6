/*
 * Runs the search program as a child process and checks its standard output, standard error and
 * exit status against throwaway folder trees. The helpers start it with posix_spawn and wire its
 * output to pipes (run) or to a pseudo-terminal (onTerminal). They drain the output and reap the
 * child into a Result, whose status turns a killing signal into 128 plus its number. Each test
 * builds files in a TempDir and runs the program with option lists. It then splits the output into
 * records with lines and compares them, sorting first wherever the program's order is not under
 * test. summaryStart rebuilds the summary sentence from the search layer, so the tests can match
 * it up to the search time, which changes from run to run.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "DeepTree.h"
#include "ArchiveWriter.h"
#include "EnvVar.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "search/SearchSummary.h"

using vorlix::test::TempDir;

namespace {

// Outcome of one run. status stays at its default of -1 until a child is reaped, and the thread
// test relies on that to mean "no run stored yet".
struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// Appends until read returns 0 (end of file) or -1, so it blocks until every write end of the
// descriptor is closed. Whatever was read before an error is still returned.
std::string readAll(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<size_t>(n));
    return s;
}

// Blocks until the child ends. A normal exit gives the exit code; a child killed by a signal gives
// 128 plus the signal number, e.g. SIGTERM (15) gives 143, as a shell reports it. The interrupt
// test compares this with 128 + c.signal.
int waitStatus(pid_t pid)
{
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Starts the program with stdout on outFd and stderr on errFd.
pid_t spawn(const std::vector<std::string>& args, int outFd, int errFd)
{
    // posix_spawn takes mutable char pointers, so the path and a copy of the arguments are held in
    // local strings that outlive the call; argv[0] is the program's own path.
    std::vector<char*> argv;
    std::string prog = VORLIX_FIND_PATH;
    argv.push_back(prog.data());
    // args is const, and data() on a const string yields only const char*, hence the copy.
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    // The argument vector must end with a null pointer.
    argv.push_back(nullptr);
    // File actions run in the child between fork and exec, in the order they were added.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (outFd < 0) // a closed standard output
        posix_spawn_file_actions_addclose(&fa, 1);
    else
        posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    // Standard error is always redirected; only standard output can be closed instead.
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    pid_t pid = -1;
    // The child gets the test process's environment, which is how TimeZone, EnvVar and LC_ALL
    // settings made in a test reach the program.
    posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ);
    // Destroying the actions object after the spawn does not affect the child, which has already
    // applied them.
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Runs the program to completion with both outputs on pipes, for the tests that need neither a
// terminal nor early reading.
Result run(const std::vector<std::string>& args)
{
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends from leaking into this or any later child beyond the two dup2
    // copies; a leaked write end would keep readAll waiting forever.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const pid_t pid = spawn(args, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    Result r;
    r.out = readAll(out[0]); // small outputs: stderr fits the pipe meanwhile
    r.err = readAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    // Reaped only after both pipes are drained, so the child never sits blocked on a full pipe
    // while the test waits for it.
    r.status = waitStatus(pid);
    return r;
}

// Runs the program with one of its streams on a terminal (1 or 2) and the other
// on a pipe; returns what the terminal showed.
std::string onTerminal(const std::vector<std::string>& args, int stream = 1, int expectedStatus = 0)
{
    // openpty gives a connected master and slave. The slave becomes one of the child's streams, so
    // the program's terminal check sees a real terminal there.
    int master = -1, slave = -1;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int other[2];
    EXPECT_EQ(::pipe2(other, O_CLOEXEC), 0);
    // stream 1 puts the slave on standard output and the pipe on standard error; any other value
    // swaps them.
    const pid_t pid = stream == 1 ? spawn(args, slave, other[1]) : spawn(args, other[1], slave);
    ::close(slave);
    ::close(other[1]);
    // The terminal's output processing may change line ends, so callers search the screen for
    // substrings instead of comparing it whole.
    std::string screen;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) // ends with EIO when the child is gone
        screen.append(buf, static_cast<size_t>(n));
    // The pipe end in other is never read, so the test only works while the piped stream stays
    // within the pipe's capacity.
    EXPECT_EQ(waitStatus(pid), expectedStatus);
    ::close(master);
    ::close(other[0]);
    return screen;
}

// The summary's sentence up to its time, as the search layer words it.
std::string summaryStart(int64_t folders, int64_t files, int64_t skipped = 0)
{
    // Builds the sentence with an empty time text and keeps everything up to and including the
    // last "Suchzeit: ", whatever the search layer puts after the label.
    const std::string sentence = vorlix::SearchSummary(folders, files, "", skipped);
    const std::string time = "Suchzeit: ";
    return sentence.substr(0, sentence.rfind(time) + time.size());
}

// Splits s at sep into records without the separator. Empty input gives no records, and two
// separators in a row give an empty record. For example "a\nb\n" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& s, char sep = '\n')
{
    std::vector<std::string> v;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            v.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // Trailing text after the last separator is reported here and is not added, so "a\nb" fails
    // the expectation and returns only {"a"}.
    EXPECT_TRUE(cur.empty()) << "output does not end with a separator";
    return v;
}

// The tree shared by several tests: three visible files of 100, 3017 and 10000 bytes, one of them
// in the subfolder unter, and a hidden folder with two files.
struct Tree {
    TempDir d;
    Tree()
    {
        d.write("klein.txt", std::string(100, 'a'));
        // 3000 bytes plus the word, which takes 17 bytes in UTF-8 because ö uses two, gives 3017
        // bytes. That lies between 2 and 9 KB, and -l shows it as "3.017".
        d.write("mittel.TXT", std::string(3000, 'b') + "Zwetschgenröster");
        d.write("unter/gross.doc", std::string(10000, 'c'));
        // The upper-case form checks that text search ignores case. It sits below a hidden folder,
        // so it is found only with -H.
        d.write(".versteckt/geheim.txt", "ZWETSCHGENRÖSTER");
        // An empty dot file that only a walk of hidden entries reaches.
        d.write(".versteckt/.punkt", "");
    }
};

} // namespace

TEST(VorlixFind, ListsFiltersAndExitCodes)
{
    Tree t;
    // Hits are printed as the start path, a slash, then the path below it.
    const std::string r = t.d.path() + "/";

    // Without options hidden entries are left out, so three files are listed.
    Result all = run({t.d.path()});
    EXPECT_EQ(all.status, 0);
    auto got = lines(all.out);
    // The order of hits is not fixed without -s, so both sides are sorted before comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{r + "klein.txt", r + "mittel.TXT", r + "unter/gross.doc"}));
    // Two folders, the start folder and unter, and three files; the hidden folder is not counted.
    EXPECT_NE(all.err.find(summaryStart(2, 3)), std::string::npos) << all.err;

    // Hits are relative to the start folder, and an empty list demands exit status 1. -c makes the
    // name pattern match case, so mittel.TXT drops out. -C does the same for text, so neither
    // spelling matches. A 2–9 KB window keeps only the 3017-byte file. With 5 and 0 only the
    // 10000-byte file matches, so here 0 sets no upper limit. -s size -r gives 10000, 3017, then
    // 100 bytes.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> hits;
    } cases[] = {
        {{"-n", "*.txt"}, {"klein.txt", "mittel.TXT"}},
        {{"-n", "*.txt", "-c"}, {"klein.txt"}},
        {{"-n", "klein.txt"}, {"klein.txt"}}, // the only hit printed before the last folder
        {{"-x", "*.doc;klein*"}, {"mittel.TXT"}},
        {{"-t", "zwetschgenröster"}, {"mittel.TXT"}},
        {{"-t", "zwetschgenröster", "-H"}, {".versteckt/geheim.txt", "mittel.TXT"}},
        {{"-t", "zwetschgenröster", "-H", "-C"}, {}},
        {{"--min-kb", "2", "--max-kb", "9"}, {"mittel.TXT"}},
        {{"--min-kb", "5", "--max-kb", "0"}, {"unter/gross.doc"}},
        {{"-a", "ah"}, {".versteckt/.punkt"}}, // asking for "h" walks hidden entries
        {{"-s", "size", "-r"}, {"unter/gross.doc", "mittel.TXT", "klein.txt"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(t.d.path());
        const Result res = run(args);
        std::vector<std::string> expected;
        for (const auto& h : c.hits)
            expected.push_back(r + h);
        auto out = lines(res.out);
        // Sorting happens only when no -s asks for an order; with -s the program's own order is
        // what is compared.
        if (std::find(c.args.begin(), c.args.end(), "-s") == c.args.end())
            std::sort(out.begin(), out.end());
        EXPECT_EQ(out, expected) << c.args[0] << " " << c.args[1];
        // Status 1 means nothing was found, 0 means at least one hit.
        EXPECT_EQ(res.status, c.hits.empty() ? 1 : 0) << c.args[0];
    }
}

// Each misuse must end with status 2, an empty standard output and a message starting with the
// program's prefix.
TEST(VorlixFind, BadUsageGivesAGermanMessageAndStatusTwo)
{
    Tree t;
    // Unknown option, unknown attribute letters, negative size, unknown sort key, no arguments at
    // all, a missing folder, an option without its value, --lines without a text, --lines with -l,
    // and -D on its own.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus", t.d.path()}, {"-a", "xyz", t.d.path()}, {"--min-kb", "-3", t.d.path()},
        {"-s", "farbe", t.d.path()}, {}, {t.d / "gibt-es-nicht"}, {"-n"}, {"--lines", t.d.path()},
        {"--lines", "-l", "-t", "a", t.d.path()}, {"-D", t.d.path()}};
    for (const auto& args : bad) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        // rfind with position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ(r.err.rfind("vorlix-find: ", 0), 0u) << r.err;
    }
    // --help is no error: status 0 and the usage text on standard output.
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Aufruf: vorlix-find"), std::string::npos);
}

namespace {

// Sets access and modification time with nanosecond precision. A tv_nsec of UTIME_NOW sets that
// time to now and ignores tv_sec. A failed ASSERT returns only from this helper; the calling test
// keeps running.
void setTimes(const std::string& path, struct timespec accessed, struct timespec modified)
{
    const struct timespec times[2] = {accessed, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

} // namespace

TEST(VorlixFind, DatesPickFilesByTheTimeAsked)
{
    vorlix::test::TimeZone tz("Europe/Berlin"); // the program inherits it
    TempDir d;
    // One second before the day boundary; together with the next file, one second after it, this
    // checks that a date without a time splits exactly at local midnight.
    const struct timespec lastOfFebruary = {vorlix::test::LocalSeconds(2026, 2, 28, 23, 59, 59), 0};
    const struct timespec firstOfMarch = {vorlix::test::LocalSeconds(2026, 3, 1), 0};
    setTimes(d.write("februar", "x"), lastOfFebruary, lastOfFebruary);
    setTimes(d.write("maerz", "x"), firstOfMarch, firstOfMarch);
    // Access time now, modification time years back, so the hit depends on which time --time
    // picks.
    setTimes(d.write("gelesen", "x"), {0, UTIME_NOW}, {vorlix::test::LocalSeconds(2020, 1, 1, 12), 0});
    // Every time of this file is now. Setting times also updates the change time, so all four
    // files have a recent ctime.
    d.write("neu", "x");
    struct statx st;
    // Birth times depend on the kernel and the file system. statx reports one only if STATX_BTIME
    // is set in stx_mask, and without it the btime case expects no hits and status 2.
    const bool births = ::statx(AT_FDCWD, (d / "neu").c_str(), 0, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME);
    const std::vector<std::string> all = {"februar", "gelesen", "maerz", "neu"};

    // --newer takes its day from midnight on, so the midnight file and neu match. --older with the
    // same day excludes that midnight file but takes the one a second before. Bounds given the
    // wrong way round are swapped. With times, both edge seconds fall inside, so each bound
    // includes its own second. The same instant twice leaves no file. --within 1d uses mtime
    // unless --time says otherwise: atime adds gelesen, ctime takes all.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> hits;
        int status;
    } cases[] = {
        {{"--newer", "2026-03-01"}, {"maerz", "neu"}, 0},
        {{"--older", "1.3.2026"}, {"februar", "gelesen"}, 0},
        {{"--newer", "28.02.2026", "--older", "2026-03-01"}, {"februar"}, 0},
        {{"--newer", "1.3.2026", "--older", "28.2.2026"}, {"februar"}, 0}, // exchanged, as sizes are
        {{"--newer", "28.2.2026 23:59:59", "--older", "2026-03-01T00:00:01"}, {"februar", "maerz"}, 0},
        {{"--newer=2026-03-01T00:00:01", "--older=2026-03-01T00:00:01"}, {}, 1}, // an empty window
        {{"--newer", "2100-01-01"}, {}, 1}, // in the future: nothing yet
        {{"--within", "1d"}, {"neu"}, 0},
        {{"--within", "1d", "--time", "atime"}, {"gelesen", "neu"}, 0},
        {{"--within", "1d", "--time", "ctime"}, all, 0},
        {{"--older", "2000-01-01", "--time", "ctime"}, {}, 1},
        {{"--within", "1d", "--time", "mtime"}, {"neu"}, 0},
        {{"--within", "1d", "--time", "btime"}, births ? all : std::vector<std::string>{}, births ? 0 : 2},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        // Every failure inside the loop names the arguments of the case.
        SCOPED_TRACE(what);
        std::vector<std::string> args = c.args;
        args.push_back(d.path());
        const Result r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::vector<std::string> expected;
        for (const std::string& h : c.hits)
            expected.push_back(d / h);
        auto out = lines(r.out);
        std::sort(out.begin(), out.end());
        EXPECT_EQ(out, expected);
    }

    // Each message must follow the program prefix directly: a day the month lacks, month 13,
    // trailing characters, a zero duration, an unknown unit, an unknown time kind, --within with
    // --newer, and --time without any time filter.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } bad[] = {
        {{"--newer", "31.2.2026"}, "Ungültiges Datum für --newer: 31.2.2026"},
        {{"--older", "2026-13-01"}, "Ungültiges Datum für --older: 2026-13-01"},
        {{"--newer", "1.3.2026x"}, "Ungültiges Datum für --newer: 1.3.2026x"},
        {{"--within", "0d"}, "Ungültige Dauer für --within: 0d"},
        {{"--within", "3x"}, "Ungültige Dauer für --within: 3x"},
        {{"--within", "1d", "--time", "xtime"}, "Unbekannte Zeit für --time: xtime (mtime, ctime, atime, btime)"},
        {{"--within", "1d", "--newer", "1.1.2026"}, "--within und --newer gehen nicht zusammen."},
        {{"--time", "atime"}, "--time wählt die Zeit für --newer, --older oder --within"},
    };
    for (const auto& c : bad) {
        std::vector<std::string> args = c.args;
        args.push_back(d.path());
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(std::string("vorlix-find: ") + c.says, 0), 0u) << r.err;
    }
}

TEST(VorlixFind, LongAndNullSeparatedOutput)
{
    TempDir d;
    // The newline in the name would split it into two records with newline separators; 1536 bytes
    // also give a size with a thousands dot.
    d.write("zeile\numbruch.txt", std::string(1536, 'x'));
    const Result nul = run({"-0", d.path()});
    // With -0 the name stays one record, newline and all.
    EXPECT_EQ(lines(nul.out, '\0'), (std::vector<std::string>{d / "zeile\numbruch.txt"}));

    const Result lng = run({"-l", d.path()});
    // Drops the final character, the line end, then splits on tabs: name, folder, a 16-character
    // time, size and attributes.
    std::istringstream fields(lng.out.substr(0, lng.out.size() - 1));
    std::vector<std::string> cols;
    for (std::string f; std::getline(fields, f, '\t');)
        cols.push_back(f);
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[0], "zeile\numbruch.txt"); // raw bytes into a pipe
    EXPECT_EQ(cols[1], d.path());
    // Only the length of the time is checked, because its value depends on when the file was
    // written.
    EXPECT_EQ(cols[2].size(), 16u);
    // 1536 bytes in German digit grouping.
    EXPECT_EQ(cols[3], "1.536");
    EXPECT_EQ(cols[4], "a-----"); // a line ends with its last letter
}

TEST(VorlixFind, LinesGiveThePlaceOfTheFirstMatchAsGrepDoes)
{
    TempDir d;
    d.write("lf.txt", "eins\nzwei Pflaume drei\nPflaume wieder\n");
    // Lines end in CR LF, and the match is on the last line, which has no line end.
    d.write("crlf.txt", "eins\r\nzwei\r\ndrei PFLAUME");
    d.write("anfang.txt", "Pflaume");
    // No match, so no record.
    d.write("ohne.txt", "Birne\n");
    const std::string r = d.path() + "/";
    // Text search ignores case by default, so "pflaume" finds both "Pflaume" and "PFLAUME".
    const Result text = run({"--lines", "-t", "pflaume", d.path()});
    EXPECT_EQ(text.status, 0);
    auto got = lines(text.out);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{r + "anfang.txt:1:Pflaume", r + "crlf.txt:3:drei PFLAUME",
                                             r + "lf.txt:2:zwei Pflaume drei"}));

    // With -0 a NUL follows the path and ends the record.
    const Result nul = run({"--lines", "-0", "-s", "place", "-t", "pflaume", d.path()});
    EXPECT_EQ(lines(nul.out, '\0'), (std::vector<std::string>{r + "anfang.txt", "1:Pflaume", r + "lf.txt",
                                                              "2:zwei Pflaume drei", r + "crlf.txt", "3:drei PFLAUME"}));
}

// -D searches the text inside archives; --lines then names the member, and the
// text is kept in the user's cache unless --no-cache says not to.
TEST(VorlixFind, DocumentsNameTheMemberAndKeepTheirText)
{
    TempDir d, home;
    // Points the cache at a fresh folder for this test's scope; the spawned program inherits it.
    vorlix::test::EnvVar cacheHome("XDG_CACHE_HOME", home.path().c_str());
    d.write("ordner.zip", vorlix::test::MakeArchive(vorlix::test::ArchiveFormat::ZipDeflate,
                                            {{"ordner/notiz.txt", "eins\nzwei\nDer Pflaumenkuchen\n"}}));
    const std::string cache = home / "vorlix/text";
    const Result fresh = run({"-D", "--no-cache", "--lines", "-t", "pflaumenkuchen", d.path()});
    EXPECT_EQ(fresh.status, 0);
    // An archive hit names the archive, the member, the line and the text, each joined by a colon.
    EXPECT_EQ(fresh.out, d / "ordner.zip" + ":ordner/notiz.txt:3:Der Pflaumenkuchen\n");
    EXPECT_NE(::access(cache.c_str(), F_OK), 0); // not even made

    EXPECT_EQ(run({"-t", "pflaumenkuchen", d.path()}).status, 1); // the bytes alone: compressed
    // The first pass writes the cache and the second finds it, yet the folder still holds exactly
    // one entry, so a repeated search adds none.
    for (int i = 0; i < 2; ++i) {
        const Result kept = run({"-D", "-t", "pflaumenkuchen", d.path()});
        // Without --lines only the archive's path is printed.
        EXPECT_EQ(kept.out, d / "ordner.zip" + "\n");
        EXPECT_EQ(vorlix::test::NamesIn(cache).size(), 1u);
    }
}

TEST(VorlixFind, EscapesControlCharactersOnATerminal)
{
    TempDir d;
    // An escape byte inside a file name.
    d.write("rot\x1b[31m.txt", "x");
    d.write("csi\xc2\x9b" "31m.txt", "x");      // C1 control U+009B
    d.write("roh\x9b" "31m.txt", "x");           // the same byte alone, no UTF-8
    d.write("txt.\xe2\x80\xae" "exe", "x");      // right-to-left override
    d.write("Grüße.txt", "eine Nadel \xe2\x80\xae rechts"); // the text of its place too
    // With --lines on a terminal, the text of the matched line is escaped like the names.
    const std::string lines = onTerminal({"--lines", "-t", "nadel", d.path()});
    // Each such byte appears as a backslash, x and two lower-case hex digits.
    EXPECT_NE(lines.find("Grüße.txt:1:eine Nadel \\xe2\\x80\\xae rechts"), std::string::npos) << lines;
    const std::string screen = onTerminal({d.path()});
    EXPECT_NE(screen.find("rot\\x1b[31m.txt"), std::string::npos) << screen;
    EXPECT_NE(screen.find("csi\\xc2\\x9b31m.txt"), std::string::npos) << screen;
    EXPECT_NE(screen.find("roh\\x9b31m.txt"), std::string::npos) << screen;
    EXPECT_NE(screen.find("txt.\\xe2\\x80\\xaeexe"), std::string::npos) << screen;
    // Printable non-ASCII UTF-8 such as ü and ß passes unchanged.
    EXPECT_NE(screen.find("Grüße.txt"), std::string::npos) << screen;
    // None of the raw bytes may reach the terminal, neither in names nor in line text.
    for (const char* raw : {"\x1b", "\x9b", "\xe2\x80\xae"}) {
        EXPECT_EQ(screen.find(raw), std::string::npos) << "raw " << raw;
        EXPECT_EQ(lines.find(raw), std::string::npos) << "raw " << raw;
    }
}

TEST(VorlixFind, EndsQuietlyOnAClosedPipe)
{
    TempDir d;
    // More output than a pipe holds, so the writer meets the closed end.
    for (int i = 0; i < 1500; ++i)
        d.write("o" + std::to_string(i % 50) + "/" + std::string(200, 'n') + std::to_string(i), "");
    int out[2], err[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const pid_t pid = spawn({d.path()}, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    char first[64];
    // One successful read shows the program has begun writing before the read end is closed.
    ASSERT_GT(::read(out[0], first, sizeof first), 0);
    ::close(out[0]); // like "| head -1"
    // Reading standard error to its end also waits until the child has finished with it.
    const std::string errText = readAll(err[0]);
    ::close(err[0]);
    EXPECT_EQ(waitStatus(pid), 0); // not killed by SIGPIPE
    // Ending on a closed pipe prints no message and no summary either.
    EXPECT_EQ(errText, "");
}

TEST(VorlixFind, AnInterruptEndsTheOutputOnAWholeLineAndTheProcessByTheSignal)
{
    TempDir d;
    // Far more output than the pipe and the program's buffer hold: with the reader
    // waiting, the program is still writing when the signal comes.
    const int total = 4000;
    // 4000 paths of about 130 bytes or more, over half a megabyte of output.
    for (int i = 0; i < total; ++i)
        d.write("o" + std::to_string(i % 40) + "/" + std::string(120, 'n') + std::to_string(i), "");
    const struct {
        int signal;
        std::vector<std::string> options;
    } cases[] = {{SIGINT, {}}, {SIGTERM, {"--sort", "name"}}, {SIGINT, {"--threads", "1"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.signal << " " << (c.options.empty() ? "" : c.options[0]));
        int out[2], err[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        std::vector<std::string> args = c.options;
        args.push_back(d.path());
        const pid_t pid = spawn(args, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        // Reads at most 100 bytes, just enough to know output has begun, then sends the signal.
        std::string text(100, '\0');
        const ssize_t n = ::read(out[0], text.data(), text.size());
        ASSERT_GT(n, 0);
        text.resize(static_cast<size_t>(n));
        ::kill(pid, c.signal);
        // Reading on lets the program finish whatever it writes after the signal; this ends when
        // the child is gone.
        text += readAll(out[0]);
        const std::string errText = readAll(err[0]);
        ::close(out[0]);
        ::close(err[0]);
        // The process must end through the signal itself, e.g. 128 + 2 for SIGINT, not through an
        // ordinary exit.
        EXPECT_EQ(waitStatus(pid), 128 + c.signal);
        EXPECT_EQ(errText, "") << "no summary of a search cut short";
        // lines fails on output that ends mid-record, and every record must be an existing path,
        // so no hit may be cut in half.
        const std::vector<std::string> hits = lines(text);
        // Fewer hits than files show the search was really cut short.
        EXPECT_LT(hits.size(), size_t(total));
        for (const std::string& hit : hits)
            ASSERT_TRUE(::access(hit.c_str(), F_OK) == 0) << hit;
    }
}

TEST(VorlixFind, WhatWasNotSearchedIsCountedShownAndTurnsNothingIntoStatusTwo)
{
    TempDir d;
    d.write("a/treffer.txt", "x");
    // A link to ".." points back into a parent, which the program does not walk.
    ASSERT_EQ(::symlink("..", (d / "a/zurueck").c_str()), 0);
    const std::string line = "vorlix-find: nicht durchsucht: " + d / "a/zurueck"
        + ": Verknüpfung zurück in einen übergeordneten Ordner\n";

    const Result found = run({d.path()});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, d / "a/treffer.txt\n");
    // Three folders, one file and one entry not searched, as the search layer words it.
    EXPECT_NE(found.err.find(summaryStart(3, 1, 1)), std::string::npos) << found.err;
    EXPECT_EQ(found.err.find("vorlix-find:"), std::string::npos); // the lines only when asked for

    const Result nothing = run({"--show-skipped", "-n", "*.doc", d.path()});
    EXPECT_EQ(nothing.status, 2); // nothing found, but not everything searched
    EXPECT_EQ(nothing.out, "");
    // With --show-skipped the reason line opens standard error.
    EXPECT_EQ(nothing.err.rfind(line, 0), 0u) << nothing.err;

    // Nothing found and nothing missed: 1, as before.
    TempDir e;
    e.write("b.txt", "x");
    // A tree with no links, so nothing is skipped.
    const Result none = run({"-n", "*.doc", e.path()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err.find("nicht durchsucht"), std::string::npos);
}

TEST(VorlixFind, FailedWritesEndWithAMessageAndStatusTwo)
{
    TempDir d;
    for (int i = 0; i < 50; ++i)
        d.write("datei" + std::to_string(i) + ".txt", "x");
    // Every write to /dev/full fails for lack of space; O_CLOEXEC does not matter because dup2
    // places it as descriptor 1.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full here";
    const struct {
        std::vector<std::string> args;
        int out; // -1: closed
        const char* reason;
    } cases[] = {
        {{d.path()}, full, "kein Platz mehr auf dem Datenträger"},
        {{"-s", "name", d.path()}, full, "kein Platz mehr auf dem Datenträger"},
        {{"--help"}, full, "kein Platz mehr auf dem Datenträger"},
        {{d.path()}, -1, "die Ausgabe ist geschlossen"},
    };
    for (const auto& c : cases) {
        int err[2];
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        const pid_t pid = spawn(c.args, c.out, err[1]);
        ::close(err[1]);
        const std::string errText = readAll(err[0]);
        ::close(err[0]);
        // Status 2 in every case, even for --help, which otherwise ends with 0.
        EXPECT_EQ(waitStatus(pid), 2) << c.args[0] << " " << c.out;
        EXPECT_NE(errText.find(std::string("vorlix-find: Fehler beim Schreiben der Ausgabe: ") + c.reason),
                  std::string::npos)
            << errText;
    }
    ::close(full);
}

TEST(VorlixFind, FindsAFileFiftyThousandBytesBelowTheStart)
{
    TempDir d;
    vorlix::test::TreeRemover remover(d / "t");
    d.mkdir("t");
    const std::string deepest = vorlix::test::MakeDeepChain(d / "t", "abcdefghi", 5000, "ziel.txt", "x");
    // The deepest folder lies at least 50000 bytes below the temporary folder, far beyond the
    // usual 4096-byte path limit of the system.
    ASSERT_GE(deepest.size() - d.path().size(), 50000u);
    const Result r = run({"-n", "ziel.txt", d / "t"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Exactly one hit, printed with its whole path.
    EXPECT_EQ(r.out, deepest + "/ziel.txt\n");
}

// The number of threads changes nothing of the output: hits, their order, the
// lines of what was not searched and the totals are the same byte for byte.
TEST(VorlixFind, AnyNumberOfThreadsGivesTheSameOutput)
{
    TempDir d;
    // 12 folders with 3 subfolders each and 180 files. Those where (a + f) % 4 == 0 hold the word,
    // e.g. in o0 the files d0, d4, d8 and d12: 45 in all.
    for (int a = 0; a < 12; ++a)
        for (int f = 0; f < 15; ++f)
            d.write("o" + std::to_string(a) + "/u" + std::to_string(f % 3) + "/d" + std::to_string(f) + ".txt",
                    (a + f) % 4 == 0 ? "vorher Zwetschgenröster" : "nichts");
    d.write(".versteckt/geheim.txt", "ZWETSCHGENRÖSTER");
    // From o3/u1, "../.." points back at the start folder, a loop that is reported as not
    // searched.
    ASSERT_EQ(::symlink("../..", (d / "o3/u1/zurueck").c_str()), 0);
    // A link to its own folder, a second loop of another kind.
    ASSERT_EQ(::symlink(".", (d / "o7/hier").c_str()), 0);
    // A text search with hidden files and the long format, and a name search, both showing what
    // was skipped.
    const std::vector<std::vector<std::string>> searches = {
        {"-t", "zwetschgenröster", "-H", "--show-skipped", "-l"},
        {"-n", "*.txt", "--show-skipped"},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search[0] + " " + search[1]);
        Result first;
        for (const char* threads : {"1", "2", "8"}) {
            std::vector<std::string> args = {"-j", threads};
            args.insert(args.end(), search.begin(), search.end());
            args.push_back(d.path());
            Result r = run(args);
            EXPECT_EQ(r.status, 0) << threads << " threads: " << r.err;
            // The summary ends with the time the search took.
            const size_t time = r.err.find("Suchzeit: ");
            ASSERT_NE(time, std::string::npos) << r.err;
            // Cutting standard error at the time label drops the only part that differs between
            // runs.
            r.err.resize(time);
            // The first run is stored as the reference, and the later runs with 2 and 8 threads
            // must match it byte for byte.
            if (first.status < 0) {
                // Checks that the reference run has real content, so the comparisons below mean
                // something.
                EXPECT_NE(r.out.find("d0.txt"), std::string::npos) << r.out;
                EXPECT_NE(r.err.find("nicht durchsucht: " + d / "o3/u1/zurueck"), std::string::npos) << r.err;
                first = r;
            } else {
                EXPECT_EQ(r.out, first.out) << threads << " threads";
                EXPECT_EQ(r.err, first.err) << threads << " threads";
            }
        }
    }

    // Zero, more than 256, a word, trailing letters and an empty value all give the same exact two
    // lines with status 2.
    for (const char* bad : {"0", "257", "zwei", "2x", ""}) {
        const Result r = run({"-j", bad, d.path()});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("vorlix-find: Ungültige Zahl der Threads: ") + bad
                             + " (1 bis 256)\n\"vorlix-find --help\" zeigt die Optionen.\n");
    }
}

TEST(VorlixFind, RunsASavedSearchWithItsFoldersAndTheOutputOptionsGiven)
{
    Tree t;
    TempDir saves;
    // A saved search with a comment line, the section, Version=1, a text, hidden files allowed and
    // one folder.
    const std::string search = saves.write("pflaumen.vorlix-suche", "# von Hand\n[Vorlix-Suche]\nVersion=1\n"
                                                                     "Text=zwetschgenröster\nVersteckte=ja\nOrdner="
                                                                         + t.d.path() + "\n");
    const std::string r = t.d.path() + "/";

    // Output options such as -s and -j may go with --suche. Sorting by name puts
    // ".versteckt/geheim.txt" first, since '.' sorts before 'm'.
    const Result found = run({"--suche", search, "-s", "name", "-j", "1"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(lines(found.out), (std::vector<std::string>{r + ".versteckt/geheim.txt", r + "mittel.TXT"}));
    // The "--suche=FILE" form works like the two-word one.
    const Result places = run({"--lines", "--suche=" + search, "-s", "name"});
    EXPECT_EQ(places.status, 0) << places.err;
    const std::vector<std::string> placeLines = lines(places.out);
    ASSERT_EQ(placeLines.size(), 2u) << places.out;
    EXPECT_EQ(placeLines[0], r + ".versteckt/geheim.txt:1:ZWETSCHGENRÖSTER");
    // mittel.TXT has no line end, so its only line begins with the 3000 b's; only that start is
    // checked.
    EXPECT_EQ(placeLines[1].rfind(r + "mittel.TXT:1:bbb", 0), 0u) << placeLines[1];

    const std::string broken = saves.write("kaputt.vorlix-suche", "[Vorlix-Suche]\nVersion=1\nZeitart=gestern\n");
    const std::string noFolder = saves.write("ohne.vorlix-suche", "[Vorlix-Suche]\nVersion=1\nText=a\n");
    // A folder but no text, so --lines has nothing to place.
    const std::string noText = saves.write("namen.vorlix-suche", "[Vorlix-Suche]\nVersion=1\nOrdner=/\n");
    // Errors in the file's content come without the help hint. Options that clash with --suche,
    // and a folder on the command line, get the hint.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--suche", broken},
         "vorlix-find: " + broken + ": Zeile 3: unbekannter Wert „gestern“ für Zeitart (erlaubt: mtime, ctime, atime, btime).\n"},
        {{"--suche", saves / "fehlt"}, "vorlix-find: " + saves / "fehlt" + ": Die Datei gibt es nicht.\n"},
        {{"--suche", noFolder}, "vorlix-find: " + noFolder + ": Die gespeicherte Suche nennt keinen Ordner.\n"},
        {{"--suche", search, "-n", "*.txt"},
         "vorlix-find: --suche nimmt alle Suchkriterien aus der Datei und geht nicht zusammen mit -n.\n"
         "\"vorlix-find --help\" zeigt die Optionen.\n"},
        {{"-t", "x", "--suche", search},
         "vorlix-find: --suche nimmt alle Suchkriterien aus der Datei und geht nicht zusammen mit -t.\n"
         "\"vorlix-find --help\" zeigt die Optionen.\n"},
        {{"--suche", search, "--hidden"},
         "vorlix-find: --suche nimmt alle Suchkriterien aus der Datei und geht nicht zusammen mit --hidden.\n"
         "\"vorlix-find --help\" zeigt die Optionen.\n"},
        {{"--suche", search, t.d.path()},
         "vorlix-find: --suche nimmt die Ordner aus der Datei und geht nicht zusammen mit dem Ordner " + t.d.path()
             + ".\n\"vorlix-find --help\" zeigt die Optionen.\n"},
        {{"--suche", noText, "--lines"},
         "vorlix-find: --lines gibt die Fundstelle eines Textes aus und braucht eine gespeicherte Suche mit Text.\n"
         "\"vorlix-find --help\" zeigt die Optionen.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result res = run(c.args);
        EXPECT_EQ(res.status, 2);
        EXPECT_EQ(res.out, "");
        EXPECT_EQ(res.err, c.err);
    }
}

// A saved search's message quotes the file's own bytes and its name: on a
// terminal they are escaped as the hits are, so a file cannot set the window's
// title or clear the screen.
TEST(VorlixFind, MessagesAboutASavedSearchAreEscapedOnATerminal)
{
    TempDir saves;
    // A control sequence as the value of a known key.
    const std::string title = saves.write("titel.vorlix-suche", "[Vorlix-Suche]\nVersion=1\nZeitart=\x1b]0;gehackt\x07\n");
    // Control bytes in the file's name and in an unknown key.
    const std::string clear = saves.write("leer\x1b[2J.vorlix-suche", "[Vorlix-Suche]\nVersion=1\nOrdnr\x1b[2J=x\n");
    const struct {
        std::string file;
        const char* shown;
    } cases[] = {
        {title, "unbekannter Wert „\\x1b]0;gehackt\\x07“ für Zeitart"},
        {clear, "leer\\x1b[2J.vorlix-suche: Zeile 3: unbekannter Schlüssel „Ordnr\\x1b[2J“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Standard error goes to the terminal, and status 2 is expected; standard output goes to a
        // pipe that is not read.
        const std::string screen = onTerminal({"--suche", c.file}, 2, 2);
        EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
        EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
        EXPECT_EQ(screen.find('\x07'), std::string::npos) << screen;
        // Into a pipe the message keeps the bytes, as the hits do.
        EXPECT_NE(run({"--suche", c.file}).err.find('\x1b'), std::string::npos);
    }
}

// find's words with one dash would be read as clusters of short options ("-name"
// as "-n ame"); they are refused with the option that does it here. A value that
// looks like one is still a value.
TEST(VorlixFind, WordsOfFindAreRefusedWithTheOptionThatDoesIt)
{
    Tree t;
    const struct {
        std::vector<std::string> args;
        const char* hint;
    } refused[] = {
        {{"-name", "*.txt"}, "-n MUSTER"},
        {{"-iname", "*.txt"}, "-n MUSTER"},
        {{"-type", "f"}, "nur Dateien"},
        {{"-mtime", "-3"}, "--within DAUER"},
        {{"-size", "+1M"}, "--min-kb N"},
        {{"-path", "*/unter/*"}, "-n MUSTER"},
        {{"-newer", "klein.txt"}, "--newer DATUM"},
        {{"-H", "-atime", "1"}, "--time atime"},
        {{"-maxdepth", "1"}, "alle Unterordner"},
        {{"-print0"}, "-0"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        std::vector<std::string> args = c.args;
        args.push_back(t.d.path());
        const Result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // In the "-H -atime" case the find word is the second argument, since -H is an option of
        // this program.
        const std::string& word = c.args[c.args[0] == "-H" ? 1 : 0];
        EXPECT_EQ(r.err.rfind("vorlix-find: " + word + " gehört zu find, nicht zu vorlix-find; hier: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.hint), std::string::npos) << r.err;
    }
    // Values of options, and words after "--", are no options.
    const std::string r = t.d.path() + "/";
    // A value after -t, --text, "--exclude=" or -x is taken as it stands. "-ls size" is the
    // cluster -l -s with its value, and "-name" after "--" is a folder that does not exist, hence
    // 2.
    const struct {
        std::vector<std::string> args;
        int status;
    } taken[] = {
        {{"-t", "-name", t.d.path()}, 1},
        {{"--text", "-type", t.d.path()}, 1},
        {{"--exclude=-size", "-x", "-mtime", "-n", "*.doc", t.d.path()}, 0},
        {{"-ls", "size", t.d.path()}, 0}, // -l -s size
        {{"-n", "*.doc", t.d.path(), "--", "-name"}, 2}, // a folder named so, which is not there
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result res = run(c.args);
        EXPECT_EQ(res.status, c.status) << res.err;
        // None of these may reach the find-word refusal, whatever their status.
        EXPECT_EQ(res.err.find("gehört zu find"), std::string::npos) << res.err;
    }
}

// A file among the start paths is judged by the criteria as a file found in a
// folder would be, and printed as a hit; with a folder its hits come after the
// folder's, and a sort orders them all.
TEST(VorlixFind, AFileGivenAsStartPathIsSearchedAsAFileFound)
{
    Tree t;
    TempDir z;
    const std::string zip = z.write("notizen.zip", vorlix::test::MakeArchive(vorlix::test::ArchiveFormat::ZipDeflate,
                                                                     {{"notiz.txt", "eins\nDer Pflaumenkuchen\n"}}));
    // Single files from the shared tree, used as start paths.
    const std::string klein = t.d / "klein.txt", mittel = t.d / "mittel.TXT", geheim = t.d / ".versteckt/geheim.txt";
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{klein}, klein + "\n", 0},
        {{"-t", "zwetschgenröster", klein, mittel}, mittel + "\n", 0},
        {{"--lines", "-t", "zwetschgenröster", geheim}, geheim + ":1:ZWETSCHGENRÖSTER\n", 0}, // named, so taken though hidden
        {{"-n", "*.doc", klein}, "", 1},
        {{"-x", "klein*", klein}, "", 1},
        {{"-c", "-n", "*.txt", mittel}, "", 1},
        {{"--min-kb", "2", klein, mittel}, mittel + "\n", 0},
        {{"--max-kb", "1", klein, mittel}, klein + "\n", 0},
        {{"--newer", "2100-01-01", klein}, "", 1},
        {{"--within", "1d", klein}, klein + "\n", 0},
        {{"-a", "h", klein}, "", 1},
        {{"-D", "--lines", "-t", "pflaumenkuchen", "--no-cache", zip}, zip + ":notiz.txt:2:Der Pflaumenkuchen\n", 0},
        {{"-t", "pflaumenkuchen", zip}, "", 1}, // without -D the compressed bytes
        {{"-n", "*.txt", klein, t.d / "unter"}, klein + "\n", 0},
        {{"-n", "*.doc", klein, t.d / "unter"}, t.d / "unter/gross.doc\n", 0},
        {{"-n", "*.txt", "-t", "a", klein, t.d / "unter", geheim}, klein + "\n", 0},
        {{"-s", "size", "-r", klein, t.d / "unter"}, t.d / "unter/gross.doc\n" + klein + "\n", 0},
        {{"-s", "name", klein, t.d / "unter"}, t.d / "unter/gross.doc\n" + klein + "\n", 0},
    };
    // With -s name the file names decide, not the whole paths: "gross.doc" comes before
    // "klein.txt", though the full paths would put klein.txt first.
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
    }

    // -l shows the file's own facts; the summary counts it as a file.
    const Result lng = run({"-l", mittel});
    // -l on a file shows its name, then the folder it lies in.
    EXPECT_EQ(lng.out.rfind("mittel.TXT\t" + t.d.path() + "\t", 0), 0u) << lng.out;
    // 3017 bytes with German grouping, then the attributes and the line end.
    EXPECT_NE(lng.out.find("\t3.017\ta-----\n"), std::string::npos) << lng.out;
    // No folder and one file in the summary.
    EXPECT_NE(lng.err.find(summaryStart(0, 1)), std::string::npos) << lng.err;
}

TEST(VorlixFind, AFileThatCannotBeSearchedIsCountedAndNamed)
{
    TempDir d;
    // Opens the folder to other users, so an unprivileged run can reach the file whose own
    // permissions are then taken away.
    vorlix::test::OpenToOthers(d.path());
    const std::string locked = d.write("gesperrt.txt", "Nadel");
    // Mode 0 refuses reading to any user without special rights; root ignores it, hence the run as
    // another user.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    std::string reason;
    // As a user whom the permissions refuse: status, then standard error.
    const std::optional<std::string> said = vorlix::test::RunUnprivileged(d.path(), [&] {
        const Result r = run({"--show-skipped", "-t", "nadel", locked});
        // Packs status, standard output, a bar and standard error into one string. Standard output
        // is expected empty, so it should begin "2|".
        return std::to_string(r.status) + r.out + "|" + r.err;
    }, reason);
    // With no result the run as another user was not possible, and reason says why.
    if (!said)
        GTEST_SKIP() << reason;
    EXPECT_EQ(said->rfind("2|vorlix-find: nicht durchsucht: " + locked + ": keine Berechtigung\n", 0), 0u) << *said;
    // No folder, one file, and one entry not searched.
    EXPECT_NE(said->find(summaryStart(0, 1, 1)), std::string::npos) << *said;
}

// Words the shell split off or put in place of a pattern become start paths; the
// message says to quote them where a start path looks like one. Run in the
// folder, as a shell puts the names of "*.txt" there.
TEST(VorlixFind, UnquotedTimesAndPatternsGetAHint)
{
    TempDir d;
    d.write("a.txt", "x");
    d.write("gross.txt", "x");
    // Changes the working directory for this test and restores it on exit. before is read first,
    // because member initializers run before the constructor body.
    struct InFolder {
        std::string before = std::filesystem::current_path();
        explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
        ~InFolder() { std::filesystem::current_path(before); }
    } in(d.path());
    // Only start paths that look like a time or a file name get this line.
    const std::string hint = "Muster und Uhrzeiten in Anführungszeichen setzen?\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--newer", "2.3.2026", "12:00", "."}, "vorlix-find: Ordner oder Datei nicht gefunden: 12:00\n" + hint},
        {{"--older", "2026-03-02", "8:30:15", "."}, "vorlix-find: Ordner oder Datei nicht gefunden: 8:30:15\n" + hint},
        {{"-n", "*.txt", "fehlt.txt"}, "vorlix-find: Ordner oder Datei nicht gefunden: fehlt.txt\n" + hint},
        // "-n *.txt ." with the shell's names in place of the pattern
        {{"-n", "a.txt", "gross.txt", "."},
         "vorlix-find: Die Datei gross.txt passt nicht zum Namensmuster a.txt; hat die Shell ein Muster durch "
         "Dateinamen ersetzt?\n" + hint},
        {{"fehlt"}, "vorlix-find: Ordner oder Datei nicht gefunden: fehlt\n"},
        {{"-n", "*.doc", "12:00x"}, "vorlix-find: Ordner oder Datei nicht gefunden: 12:00x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // The pattern's own file among the start paths is a search like any other.
    const Result same = run({"-n", "a.txt", "a.txt", "."});
    EXPECT_EQ(same.status, 0) << same.err;
    // Start paths are reported in the order given.
    EXPECT_EQ(same.out, "./a.txt\n./a.txt\n");
}

// What a hand-written saved search needs: the known keys in the message about an
// unknown one, a plain sentence where the version is missing, and dates without
// a time as --newer takes them (Bis to the end of its day, as the window means it).
TEST(VorlixFind, HandWrittenSavedSearchesAreHelpedAlong)
{
    vorlix::test::TimeZone tz("Europe/Berlin");
    TempDir d, saves;
    // The last second of the month that Bis names is found. The files one second before Von's day
    // and at the first midnight after Bis's day are not.
    const struct timespec march31 = {vorlix::test::LocalSeconds(2026, 3, 31, 23, 59, 59), 0};
    const struct timespec april1 = {vorlix::test::LocalSeconds(2026, 4, 1), 0};
    const struct timespec feb28 = {vorlix::test::LocalSeconds(2026, 2, 28, 23, 59, 59), 0};
    setTimes(d.write("maerz", "x"), march31, march31);
    setTimes(d.write("april", "x"), april1, april1);
    setTimes(d.write("februar", "x"), feb28, feb28);
    const std::string march = saves.write("maerz.vorlix-suche",
                                          "[Vorlix-Suche]\nVersion=1\nVon=2026-03-01\nBis=31.3.2026\nOrdner=" + d.path() + "\n");
    const Result found = run({"--suche", march});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, d / "maerz\n");

    const std::string unknown = saves.write("tipp.vorlix-suche", "[Vorlix-Suche]\nVersion=1\nOrdnr=/tmp\n");
    // The section without its version line.
    const std::string noVersion = saves.write("ohne.vorlix-suche", "[Vorlix-Suche]\nOrdner=/tmp\n");
    const struct {
        std::string file;
        std::string err;
    } refused[] = {
        {unknown, "vorlix-find: " + unknown + ": Zeile 3: unbekannter Schlüssel „Ordnr“ (bekannt: Version, Namensmuster, "
                  "Ausschlussmuster, Text, GroßKleinNamen, GroßKleinText, Dokumente, Mindestgröße, Höchstgröße, "
                  "Attribute, Versteckte, Unterordner, Zeitart, Von, Bis, Ordner).\n"},
        {noVersion, "vorlix-find: " + noVersion + ": Die Datei ist keine gespeicherte Suche von Vorlix: Unter "
                    "[Vorlix-Suche] fehlt die Zeile Version=1.\n"},
    };
    for (const auto& c : refused) {
        const Result r = run({"--suche", c.file});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

// The summary: one German form of numbers whatever the locale, and the option
// that names what was not searched when it was not given.
TEST(VorlixFind, TheSummaryIsGermanInAnyLocaleAndPointsToShowSkipped)
{
    TempDir d;
    // 1200 files spread over three folders.
    for (int i = 0; i < 1200; ++i)
        d.write("o" + std::to_string(i % 3) + "/d" + std::to_string(i), "");
    // One loop link, so the summary has something not searched and points to --show-skipped.
    ASSERT_EQ(::symlink("..", (d / "o1/zurueck").c_str()), 0);
    for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
        SCOPED_TRACE(locale);
        vorlix::test::EnvVar all("LC_ALL", locale);
        const Result r = run({"-n", "d1", d.path()});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> said = lines(r.err);
        // Exactly two lines: the summary and the pointer.
        ASSERT_EQ(said.size(), 2u) << r.err;
        // Five folders, 1200 files and one entry not searched.
        const std::string start = summaryStart(5, 1200, 1);
        // The thousands are grouped with a dot, 1200 as "1.200", in every locale tried.
        EXPECT_NE(start.find("1.200"), std::string::npos) << start;
        ASSERT_EQ(said[0].rfind(start, 0), 0u) << said[0];
        const std::string seconds = said[0].substr(start.size());
        // After the time label the seconds must use a comma as decimal sign and no dot.
        EXPECT_EQ(seconds.find('.'), std::string::npos) << seconds;
        EXPECT_NE(seconds.find(','), std::string::npos) << seconds;
        EXPECT_EQ(said[1], "Was nicht durchsucht wurde, nennt --show-skipped mit dem Grund.");
    }
    const Result shown = run({"--show-skipped", "-n", "d1", d.path()});
    // When --show-skipped was given, the pointer to it is left out.
    EXPECT_EQ(shown.err.find("nennt --show-skipped"), std::string::npos) << shown.err;
}

// Help fits a terminal of 80 columns.
TEST(VorlixFind, HelpFitsEightyColumns)
{
    const Result help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    for (const std::string& line : lines(help.out)) {
        size_t columns = 0;
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), e.g. "Größe" is 7
        // bytes but 5 characters, taking each character as one column.
        for (unsigned char c : line)
            columns += (c & 0xC0) != 0x80; // one per character of UTF-8
        EXPECT_LE(columns, 80u) << line;
    }
}
