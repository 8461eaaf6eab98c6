// Shows huge sparse files in the hex dump and reports how long opening, paging and
// scrolling take, how much the process grows, and whether the end shows the right offset.
#include "PaintedText.h"
#include "hexdump/THexDump.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Reads /proc/self/status one word at a time; on the key "VmRSS:" the next number is the resident
// size in KiB. After any other key the rest of its line (up to 1,024 characters) is skipped.
// Returns -1 when no such line is found.
long RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

// ftruncate sets the size without writing data, so the file stays sparse where the file system
// allows it, and pwrite puts the tail in its last bytes: for 4 GiB and a 16-byte tail it is
// written at offset 4 GiB − 16. Any failure exits with status 2.
std::string MakeSparseFile(const std::string& folder, int64_t size, const std::string& tail)
{
    const std::string path = folder + "/sparse.bin";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, size) != 0
        || ::pwrite(fd, tail.data(), tail.size(), size - int64_t(tail.size())) != ssize_t(tail.size())) {
        std::perror("cannot create the sparse file");
        std::exit(2);
    }
    ::close(fd);
    return path;
}

// Only a key press is sent; there is no matching release.
void Key(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Returns false when the end of the file does not show the expected offset.
bool Run(const std::string& folder, int64_t size, const QString& lastOffset)
{
    // Each expected offset is where a last line of 16 bytes starts: 4 GiB − 16 = 0xFFFFFFF0, and
    // (64 GiB + 16) − 16 = 64 GiB = 0x1000000000.
    const std::string tail = "the last 16 b..!";
    const std::string path = MakeSparseFile(folder, size, tail);

    vorlix::THexDump dump;
    dump.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    dump.SetAddressColor(QColor(128, 0, 0)); // the painted columns are told apart by colour
    dump.SetAnsiCharColor(QColor(0, 0, 128));
    dump.resize(800, 400);
    dump.show();
    QApplication::processEvents();
    {
        // Qt's glyph caches and the like grow on the first paint; settle them before measuring.
        const std::string small = folder + "/small.bin";
        // Two tails and two high bytes, 34 bytes in all, so the warm-up paint draws more than one
        // line.
        std::ofstream(small) << tail << tail << "\x80\xff";
        dump.DumpFile(small);
        QApplication::processEvents();
        ::unlink(small.c_str());
    }

    // The resident size is read before DumpFile and again after the End key and its paint, so the
    // growth covers opening, the first paint and the jump to the end.
    const long rssBefore = RssKiB();
    const auto t0 = Clock::now();
    dump.DumpFile(path);
    const auto t1 = Clock::now();
    QApplication::processEvents(); // first paint
    const auto t2 = Clock::now();
    Key(&dump, Qt::Key_End);
    QApplication::processEvents();
    const auto t3 = Clock::now();
    const long rssAfter = RssKiB();

    const auto rows = vorlix::test::PaintedRows(dump);
    // The painted row in slot LinesOnPage() − 2 is taken as the file's last line; if no row was
    // painted there, both strings stay empty and the check prints WRONG.
    const auto last = rows.find(dump.LinesOnPage() - 2);
    const QString painted = last == rows.end() ? QString() : last->second.offset;
    const QString chars = last == rows.end() ? QString() : last->second.CharText();

    // Paging from the end back up, one full repaint each.
    constexpr int kPages = 200;
    const auto p0 = Clock::now();
    // Starts from the end reached by the End key and moves 200 pages toward the start.
    for (int i = 0; i < kPages; ++i) {
        dump.VScroll(vorlix::THexDump::TScrollCode::PageUp);
        QApplication::processEvents();
    }
    const auto p1 = Clock::now();
    // One line at a time: the content moves and one strip is painted.
    constexpr int kLines = 2000;
    // Then 2,000 single lines downward from wherever the paging stopped.
    for (int i = 0; i < kLines; ++i) {
        dump.VScroll(vorlix::THexDump::TScrollCode::LineDown);
        QApplication::processEvents();
    }
    const auto p2 = Clock::now();

    std::printf("file %lld bytes (%.1f GiB, sparse), %d bytes a line, %lld lines, %d slots\n", (long long)size,
                double(size) / double(int64_t(1) << 30), dump.LineBytes(), (long long)dump.TotalLines(),
                dump.LinesOnPage());
    std::printf("  DumpFile             %10.3f ms\n", Ms(t0, t1));
    std::printf("  first paint          %10.3f ms\n", Ms(t1, t2));
    std::printf("  End key and paint    %10.3f ms\n", Ms(t2, t3));
    std::printf("  page up and paint    %10.3f ms each (%d pages)\n", Ms(p0, p1) / kPages, kPages);
    std::printf("  line down and strip  %10.3f ms each (%d lines)\n", Ms(p1, p2) / kLines, kLines);
    std::printf("  RSS growth           %10ld KiB (%ld -> %ld KiB)\n", rssAfter - rssBefore, rssBefore, rssAfter);
    std::printf("  last offset painted  %s  expected %s  characters \"%s\"  %s\n", qPrintable(painted),
                qPrintable(lastOffset), qPrintable(chars), painted == lastOffset ? "OK" : "WRONG");

    // The dump is cleared before the file is removed.
    dump.ClearDump();
    ::unlink(path.c_str());
    return painted == lastOffset;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used when the variable is unset or empty, so the benchmark runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/vorlix-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    bool ok = Run(folder, int64_t(4) << 30, QStringLiteral("FFFFFFF0:"));
    // 64 GiB + 16 needs offsets beyond 32 bits. Run comes before && ok, so this case runs even
    // when the first one failed.
    ok = Run(folder, (int64_t(64) << 30) + 16, QStringLiteral("1000000000:")) && ok;
    ::rmdir(folder.c_str());
    return ok ? 0 : 1;
}
