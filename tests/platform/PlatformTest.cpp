/*
 * Checks the Linux platform layer against the live system. It covers file times turned into local
 * DOS-style dates, UTF-8 lowering and case folding, locale collation, and folder listings with
 * Windows-like attributes. It also covers mount table parsing, pseudo file system checks,
 * Windows-1252 decoding, descriptor-bounded folder walks and percent-encoding. Process-wide state
 * such as the time zone or LC_ALL is set through scoped helper objects made before the object
 * under test. Folder tests build real files, FIFOs and links in a TempDir and check what the code
 * reports for each.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/CaseFold.h"
#include "platform/Collation.h"
#include "platform/FileTime.h"
#include "platform/FolderDescriptors.h"
#include "platform/FolderListing.h"
#include "platform/MountPoints.h"
#include "platform/PercentEncoding.h"
#include "platform/PseudoFileSystems.h"
#include "platform/Utf8Case.h"
#include "platform/Windows1252.h"

using namespace vorlix;
using vorlix::test::EnvVar;
using vorlix::test::TempDir;
using vorlix::test::TimeZone;

namespace {

// Takes exactly 16 chars, the width of "dd.mm.yyyy hh:mm", so the fixed-size text field is
// compared whole without relying on a terminating NUL.
std::string text16(const char t[16]) { return std::string(t, 16); }

} // namespace

TEST(FileTime, HitDatesInLocalTimeWithTwoSecondPrecision)
{
    // A fixed zone makes local time, and so the expected texts, the same on every machine.
    TimeZone tz("Europe/Berlin");
    // 2024-07-01 10:15:33 UTC = 12:15:33 CEST; odd second dropped.
    const auto d = HitDateFromUtc(UnixToFileTime(1719828933, 0));
    ASSERT_TRUE(d);
    EXPECT_EQ(text16(d->text), "01.07.2024 12:15");
    const auto dos = DateValueToDosDateTime(d->value);
    ASSERT_TRUE(dos);
    // DOS time keeps seconds halved in its low five bits: 33 seconds are stored as 16, and 16 * 2
    // gives 32 back.
    EXPECT_EQ((dos->time & 31) * 2, 32);
    // Winter time: 2024-01-15 23:30 UTC is already the 16th in Berlin.
    const auto w = HitDateFromUtc(UnixToFileTime(1705361400, 0));
    ASSERT_TRUE(w);
    EXPECT_EQ(text16(w->text), "16.01.2024 00:30");
    // The value is a day number plus the elapsed fraction of the day: 30 minutes are 30 / 1440.
    EXPECT_DOUBLE_EQ(w->value, 45307.0 + 30.0 / 1440.0); // 45307 = 2024-01-16 as a day number

    // A zero file time gives no date at all.
    EXPECT_FALSE(HitDateFromUtc(0));
    EXPECT_FALSE(HitDateFromUtc(UnixToFileTime(0, 0)));          // 1970: before 1980
    EXPECT_FALSE(HitDateFromUtc(UnixToFileTime(4'400'000'000, 0))); // 2109: after 2107
}

TEST(FileTime, DosRangeAndRoundTrips)
{
    // In UTC, local and universal file times coincide, which the two identity checks below rely
    // on.
    TimeZone tz("UTC");
    // One second before the first DOS date is refused.
    EXPECT_FALSE(FileTimeToDosDateTime(UnixToFileTime(315532799, 0))); // 1979-12-31 23:59:59
    const auto first = FileTimeToDosDateTime(UnixToFileTime(315532800, 0));
    ASSERT_TRUE(first);
    // The DOS date packs the year minus 1980 from bit 9, the month in bits 5 to 8 and the day in
    // bits 0 to 4, so 1980-01-01 gives 0 | 32 | 1 = 33.
    EXPECT_EQ(first->date, (0 << 9) | (1 << 5) | 1);
    // In the same day-number scale as above, the first DOS date, 1980-01-01, is day 29221.
    EXPECT_EQ(DosDateTimeToDateValue(*first), 29221.0);
    // An even second, so the round trip through the two-second DOS time is exact.
    const FileTime t = UnixToFileTime(1719828932, 0);
    EXPECT_EQ(DosDateTimeToFileTime(*FileTimeToDosDateTime(t)), t);
    EXPECT_EQ(FileTimeToLocalFileTime(t), t);
    EXPECT_EQ(LocalFileTimeToFileTime(t), t);
    // Seconds before 1970 survive the conversion both ways.
    EXPECT_EQ(FileTimeToUnixSeconds(UnixToFileTime(-5, 0)), -5);
}

TEST(Utf8Case, LowersUnicodeAndKeepsInvalidBytes)
{
    EXPECT_EQ(LowerUtf8("ÄRGER Über ÖL"), "ärger über öl");
    EXPECT_EQ(LowerUtf8("ABCxyz.TXT"), "abcxyz.txt");
    // 0xFF is never valid UTF-8, and the lone 0xC3 lacks its continuation byte. Both are copied
    // unchanged while the letters around them are still lowered.
    EXPECT_EQ(LowerUtf8("É\xff\xc3Z"), "é\xff\xc3z"); // invalid bytes stay
    EXPECT_EQ(LowerUtf8("Straße"), "straße");
    // The length is read from the lead byte within the given end. "ä" takes two bytes in UTF-8.
    EXPECT_EQ(Utf8CharLength("ä", "ä" + 2), 2u);
    // A truncated sequence counts as one byte, so a scan still moves forward.
    EXPECT_EQ(Utf8CharLength("\xc3", "\xc3" + 1), 1u);
    EXPECT_EQ(casefold::Fold(U'Ö'), U'ö');
    // The Kelvin sign folds to a plain k.
    EXPECT_EQ(casefold::Fold(0x212A), U'k');
}

TEST(Collation, LocaleOrderIgnoringCase)
{
    // LC_ALL must be set before the Collation is made.
    EnvVar german("LC_ALL", "de_DE.UTF-8");
    Collation c;
    EXPECT_EQ(c.Compare("a.txt", "A.TXT"), 0);
    EXPECT_LT(c.Compare("apfel", "Birne"), 0);
    EXPECT_LT(c.Compare("Äpfel", "Birne"), 0); // not after Z as bytes would have it
    // Only case is ignored; accents still tell names apart.
    EXPECT_NE(c.Compare("ä", "a"), 0);
    EXPECT_GT(c.Compare("zebra", "Äpfel"), 0);
    // Sort keys order like Compare, so names equal under Compare get equal keys.
    EXPECT_EQ(c.SortKey("a.txt"), c.SortKey("A.TXT"));
    EXPECT_LT(c.SortKey("Äpfel"), c.SortKey("birne"));

    // The locale is read when the collation is made: Swedish puts ä after z.
    EnvVar swedish("LC_ALL", "sv_SE.UTF-8");
    const Collation sv;
    EXPECT_GT(sv.Compare("äpfel", "Zebra"), 0);
    // The German collation made earlier keeps its order, although LC_ALL now names Swedish.
    EXPECT_LT(c.Compare("äpfel", "Zebra"), 0);
}

TEST(FolderListing, DotEntriesFirstThenAllOthers)
{
    TempDir dir;
    dir.write("b.txt", "x");
    dir.write(".versteckt", "x");
    dir.mkdir("unter");
    ASSERT_EQ(::symlink("unter", (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "rohr").c_str(), 0600), 0);

    // The folder holds a file, a hidden file, a subfolder, a link to it and a FIFO, which with "."
    // and ".." gives seven entries.
    FolderListing listing;
    ASSERT_TRUE(listing.Open(dir.path()));
    FindData e;
    std::vector<std::string> names;
    std::set<std::string> dirs;
    while (listing.Next(e)) {
        names.emplace_back(e.Name());
        if (e.isDirectory)
            dirs.emplace(e.Name());
        if (e.Name() == ".versteckt") {
            EXPECT_TRUE(e.isHidden);
            // A leading dot marks the entry hidden, and a regular file also carries the archive
            // bit.
            EXPECT_EQ(e.Attributes(), uint32_t(faHidden | faArchive));
        }
        if (e.Name() == "rohr") {
            // A FIFO is neither file nor folder and is reported as a system entry.
            EXPECT_EQ(e.Attributes() & faSystem, uint32_t(faSystem));
            EXPECT_FALSE(e.IsRegular());
        }
        if (e.Name() == "b.txt") {
            EXPECT_EQ(e.Size(), 1u);
        }
    }
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    // The link points to a folder and is listed as one.
    EXPECT_EQ(dirs, (std::set<std::string>{".", "..", "unter", "link"}));
    // Opening a missing folder fails.
    EXPECT_FALSE(listing.Open(dir / "fehlt"));
}

TEST(FolderListing, ReadOnlyFromTheOwnerWriteBit)
{
    TempDir dir;
    const std::string f = dir.write("nur-lesen", "x");
    ::chmod(f.c_str(), 0444);
    FolderListing listing;
    ASSERT_TRUE(listing.Open(dir.path()));
    FindData e;
    bool seen = false;
    while (listing.Next(e))
        if (e.Name() == "nur-lesen") {
            seen = true;
            EXPECT_EQ(e.Attributes(), uint32_t(faReadOnly | faArchive));
        }
    EXPECT_TRUE(seen);
}

TEST(MountPoints, RealFileSystemsRootFirstWithSlash)
{
    // Lines in the format of /proc/mounts, with a doubled /home and a space written as the octal
    // escape \040.
    const std::string table = "proc /proc proc rw 0 0\n"
                              "/dev/sda2 /home ext4 rw 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/sdb1 /media/USB\\040Stick vfat rw 0 0\n"
                              "/dev/sda2 /home ext4 rw 0 0\n"
                              "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n";
    // The proc, tmpfs and cgroup2 lines are dropped and the duplicate /home appears once. The
    // escape is decoded, root comes first, and every path ends in a slash.
    EXPECT_EQ(MountPointsFromTable(table), (std::vector<std::string>{"/", "/home/", "/media/USB Stick/"}));
    EXPECT_EQ(MountPoints().front(), "/");
}

TEST(PseudoFileSystems, TmpfsIsWalkedButNoDriveProcIsNeither)
{
    // tmpfs is not offered as a drive but is still walked into; proc is neither.
    EXPECT_TRUE(OfferedAsDrive("ext4"));
    EXPECT_FALSE(OfferedAsDrive("tmpfs"));
    EXPECT_FALSE(OfferedAsDrive("proc"));
    EXPECT_TRUE(WalkerEntersFileSystem(TMPFS_MAGIC));
    EXPECT_FALSE(WalkerEntersFileSystem(PROC_SUPER_MAGIC));

    // The listing asks the file system of the open folder.
    FolderListing listing;
    // Guarded, as a system may lack /proc; the same holds for a tmpfs at /dev/shm below.
    if (listing.Open("/proc/self")) {
        EXPECT_TRUE(listing.OnPseudoFileSystem());
    }
    struct statfs sf;
    if (::statfs("/dev/shm", &sf) == 0 && static_cast<unsigned long>(sf.f_type) == TMPFS_MAGIC) {
        ASSERT_TRUE(listing.Open("/dev/shm"));
        EXPECT_FALSE(listing.OnPseudoFileSystem());
    }
    TempDir d;
    // Reopening the same listing asks again for the file system of the new folder.
    ASSERT_TRUE(listing.Open(d.path()));
    EXPECT_FALSE(listing.OnPseudoFileSystem());
}

TEST(Windows1252, UpperHalfAndTheFiveUndefinedBytes)
{
    const struct {
        uint8_t byte;
        char32_t unicode;
    } cases[] = {{0x00, 0x00}, {0x41, U'A'}, {0x7F, 0x7F}, {0x80, U'€'}, {0x8A, U'Š'}, {0x9F, U'Ÿ'},
                 {0xA0, 0xA0}, {0xC4, U'Ä'}, {0xDF, U'ß'}, {0xFF, U'ÿ'}};
    // Control bytes and the range from 0xA0 map to the same code point; 0x80 to 0x9F hold the
    // remapped letters and signs.
    for (const auto& c : cases)
        EXPECT_EQ(Windows1252ToUnicode(c.byte), std::optional<char32_t>(c.unicode)) << int(c.byte);
    std::vector<int> undefined;
    for (int b = 0; b < 256; ++b)
        if (!Windows1252ToUnicode(static_cast<uint8_t>(b)))
            undefined.push_back(b);
    // Exactly these five bytes have no character.
    EXPECT_EQ(undefined, (std::vector<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
}

namespace {

// Identifies a folder by path through a descriptor that is closed before returning.
FolderIdentity IdOf(const std::string& path)
{
    FolderIdentity id;
    const int fd = OpenFolderPath(path);
    IdentifyFolder(fd, id);
    CloseFolder(fd);
    return id;
}

// F_GETFD fails on a descriptor that is not open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Counts entries of /proc/self/fd, to see whether a call left descriptors open.
size_t OpenDescriptors() { return vorlix::test::NamesIn("/proc/self/fd").size(); }

} // namespace

TEST(FolderDescriptors, OpenSameFolderAlongChecksEachStepAndKeepsWhatItIsTold)
{
    TempDir dir;
    dir.mkdir("a/b/c");
    // The identities are taken before any rename, so later steps can be checked against them.
    const FolderIdentity a = IdOf(dir / "a"), b = IdOf(dir / "a/b"), c = IdOf(dir / "a/b/c");
    const int root = OpenFolderPath(dir.path());
    ASSERT_GE(root, 0);
    // Opens the named entry relative to dirFd, given the identity expected for it.
    const auto open = [](int dirFd, const FolderStep& step) { return OpenSameFolderAt(dirFd, step.name.c_str(), step.id); };
    std::vector<int> offered;
    // Records each intermediate descriptor offered and keeps only the first; with steps a, b and
    // c, a and b are offered and c is returned.
    const auto keepFirst = [&](size_t i, int fd) {
        offered.push_back(fd);
        return i == 0;
    };

    // Down by names: the step kept stays open, the other is closed on the way.
    const int down = OpenSameFolderAlong(root, {{"a", a}, {"b", b}, {"c", c}}, keepFirst, open);
    FolderIdentity id;
    ASSERT_TRUE(IdentifyFolder(down, id));
    EXPECT_EQ(id, c);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_TRUE(IsOpen(offered[0]));
    EXPECT_FALSE(IsOpen(offered[1]));
    EXPECT_TRUE(IsOpen(root)); // the caller's
    CloseFolder(offered[0]);

    // Up through "..".
    const int up = OpenSameFolderAlong(down, {{"..", b}, {"..", a}});
    ASSERT_TRUE(IdentifyFolder(up, id));
    EXPECT_EQ(id, a);
    CloseFolder(up);

    // A folder on the way replaced by another of its name: refused, nothing left open.
    ASSERT_EQ(::rename((dir / "a/b").c_str(), (dir / "old-b").c_str()), 0);
    dir.mkdir("a/b/c");
    // Counted after the new folders are made, so only descriptors left by the walk change the
    // count.
    const size_t before = OpenDescriptors();
    errno = 0;
    EXPECT_EQ(OpenSameFolderAlong(root, {{"a", a}, {"b", b}, {"c", c}}), -1);
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(OpenDescriptors(), before);
    CloseFolder(down);
    CloseFolder(root);
}

TEST(FolderDescriptors, PlanStaysWithinTheDescriptorsLeft)
{
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // Three soft limits, each skipped where the hard limit is lower.
    for (const rlim_t soft : {rlim_t(64), rlim_t(256), rlim_t(4096)}) {
        if (soft > old.rlim_max)
            continue;
        struct rlimit low = old;
        low.rlim_cur = soft;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        const int left = DescriptorsLeft();
        const DescriptorPlan serial = PlanDescriptors(1);
        const DescriptorPlan parallel = PlanDescriptors(8);
        ::setrlimit(RLIMIT_NOFILE, &old);
        SCOPED_TRACE(soft);
        EXPECT_EQ(serial.workers, 1);
        EXPECT_GE(serial.keptFolders, 1);
        // A serial plan keeps at most half the descriptors left for folders.
        EXPECT_LE(serial.keptFolders, left / 2);
        EXPECT_GE(parallel.workers, 1);
        EXPECT_LE(parallel.workers, 8);
        // What one piece of work may hold at once (five), the kept folders and the files ahead.
        EXPECT_LE(parallel.workers * 5 + parallel.keptFolders + parallel.filesAhead, left);
    }
}

TEST(PercentEncoding, FileUrisAndTrashPathsKeepTheirOwnMarks)
{
    const struct {
        std::string path, uri, trash;
    } cases[] = {
        {"/AZaz09-._~/x", "/AZaz09-._~/x", "/AZaz09-._~/x"},
        {"/a b/\xC3\xA4.txt", "/a%20b/%C3%A4.txt", "/a%20b/%C3%A4.txt"},
        // Not UTF-8, and bytes that a URI would read as its own syntax.
        {"/\xFF\x01%#?&+=;:@", "/%FF%01%25%23%3F%26%2B%3D%3B%3A%40", "/%FF%01%25%23%3F%26%2B%3D%3B%3A%40"},
        // RFC 2396 counts these marks unreserved, RFC 3986 does not.
        {"/it's (1)!*", "/it%27s%20%281%29%21%2A", "/it's%20(1)!*"},
        {std::string("/a\0b", 4), "/a%00b", "/a%00b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PercentEncoded(c.path, kUriPathKeeps), c.uri);
        EXPECT_EQ(PercentEncoded(c.path, kTrashPathKeeps), c.trash);
        EXPECT_EQ(FileUriOf(c.path), "file://" + c.uri);
    }
}
