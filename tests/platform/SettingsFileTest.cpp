/*
 * Checks the INI line reader and SettingsFile. SettingsFile reads a settings file into memory,
 * serves typed reads that fall back to defaults, edits entries where they stand, and writes only
 * when UpdateFile is called. The tests check that foreign sections, keys and comments survive a
 * save. A save replaces the file whole rather than writing into it, follows links and keeps the
 * mode, and leaves no other files behind. Files the class must not touch (too large, not a file,
 * read-only or unreadable) are left as they were and reported through Problem(). Permission cases
 * run as an unprivileged user in a child process, since root bypasses permission checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "platform/IniLines.h"
#include "platform/SettingsFile.h"

namespace fs = std::filesystem;
using vorlix::SettingsFile;
using vorlix::test::EnvVar;
using vorlix::test::OpenToOthers;
using vorlix::test::TempDir;

namespace {

// Sorted, so leftovers can be compared whatever order the folder yields.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The one reader of INI lines, with the comments of settings (";#") and of desktop
// files ("#").
TEST(IniLines, EachLineIsSortedAsItsFileFormatSays)
{
    using Kind = vorlix::IniLine::Kind;
    const struct {
        const char* line;
        const char* comments;
        Kind kind;
        const char* name;
        const char* value;
    } cases[] = {
        {" \t\r", ";#", Kind::Blank, "", ""},
        {"; a=b", ";#", Kind::Comment, "", ""},
        {"; a=b", "#", Kind::Entry, "; a", "b"},
        {"  # a=b", "#", Kind::Comment, "", ""},
        {" [Desktop Entry] \r", "#", Kind::Group, "Desktop Entry", ""},
        {"[ Form1 ]", ";#", Kind::Group, " Form1 ", ""},
        {"[Form1", ";#", Kind::Group, "", ""}, // ends the group before it, names none
        {"[a]=b", ";#", Kind::Group, "", ""},
        {" Name[de] = Betrachter \r", "#", Kind::Entry, "Name[de]", " Betrachter \r"},
        {"Path=a=b", ";#", Kind::Entry, "Path", "a=b"},
        {"leer=", ";#", Kind::Entry, "leer", ""},
        {" =ohne Schlüssel", ";#", Kind::Other, "", ""},
        {"kein Gleichheitszeichen", ";#", Kind::Other, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const vorlix::IniLine l = vorlix::ReadIniLine(c.line, c.comments);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.name, c.name);
        EXPECT_EQ(l.value, c.value);
        // Every kind keeps its original text, so the line can be written back unchanged.
        EXPECT_EQ(l.text, c.line);
    }
}

TEST(SettingsFile, KeepsForeignSectionsKeysAndCommentsInPlace)
{
    TempDir dir;
    const std::string path = dir.write("v/v.ini",
                                       "; written by hand\r\n"
                                       "[Other]\r\n"
                                       "a=1\r\n"
                                       "\r\n"
                                       "[Form1]\n"
                                       "Unknown= kept as is \n"
                                       "cbCase=0\n"
                                       "# note\n"
                                       "\n"
                                       "[Last]\n"
                                       "z=9\n");
    SettingsFile ini(path);
    // Sections and keys are found regardless of case, and the value keeps its surrounding spaces.
    EXPECT_EQ(ini.ReadString("form1", "UNKNOWN", "-"), " kept as is ");
    ini.WriteBool("Form1", "cbCase", true);
    // New keys go after the last non-blank line of their section, so below "# note" and above the
    // blank line.
    ini.WriteString("Form1", "Bounds", "1;2;3;4;0;");
    // A line break in a value is written as a space, so it cannot start a new line.
    ini.WriteString("Form1", "Path", "/a\nb");
    // An unknown section is appended at the end of the file.
    ini.WriteInteger("New", "n", -5);
    ASSERT_TRUE(ini.UpdateFile());
    // CRLF line ends come back as LF; all else stays in place.
    EXPECT_EQ(vorlix::test::ReadWholeFile(path), "; written by hand\n"
                           "[Other]\n"
                           "a=1\n"
                           "\n"
                           "[Form1]\n"
                           "Unknown= kept as is \n"
                           "cbCase=1\n"
                           "# note\n"
                           "Bounds=1;2;3;4;0;\n"
                           "Path=/a b\n"
                           "\n"
                           "[Last]\n"
                           "z=9\n"
                           "[New]\n"
                           "n=-5\n");
    // No temporary file is left beside the settings.
    EXPECT_EQ(Names(dir / "v"), std::vector<std::string>{"v.ini"});
}

// Any bytes go into a value and come back from the file as they were.
TEST(SettingsFile, EscapedTextsComeBackWhole)
{
    const std::string texts[] = {
        "*.cpp;*.h",
        "Grüße aus Köln",
        "zwei\nZeilen",
        "CR LF am Ende\r\n",
        "\r allein",
        "C:\\Pfad\\x41 kein Escape",
        "\\x4",
        " Leerzeichen außen ",
        "[Abschnitt]",
        "; kein Kommentar",
        "a=b=c",
        std::string("NUL\0mitten", 11),
        "\t\x7F\x1B[31m",
        "\xFF\xFE ungültiges UTF-8",
    };
    TempDir dir;
    const std::string path = dir / "s.ini";
    SettingsFile out(path);
    for (size_t i = 0; i < std::size(texts); ++i)
        out.WriteString("Verlauf", "t" + std::to_string(i), vorlix::EscapeSettingText(texts[i]));
    ASSERT_TRUE(out.UpdateFile());
    const SettingsFile in(path);
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(vorlix::UnescapeSettingText(in.ReadString("Verlauf", "t" + std::to_string(i), "-")), texts[i]) << i;
    // One line per value; a text without control characters or backslashes stays readable.
    EXPECT_EQ(std::count(out.Text().begin(), out.Text().end(), '\n'), static_cast<long>(std::size(texts)) + 1);
    EXPECT_EQ(vorlix::EscapeSettingText("Grüße;*.txt"), "Grüße;*.txt");
    // What is no escape of ours reads as it stands.
    EXPECT_EQ(vorlix::UnescapeSettingText("a\\q\\xZ1\\"), "a\\q\\xZ1\\");
}

TEST(SettingsFile, DeletedKeysLeaveTheRestInPlace)
{
    TempDir dir;
    const std::string path = dir.write("s.ini", "[Verlauf]\nName1=a\nName2=b\nname2=doppelt\nText1=c\n[Form1]\nName2=bleibt\n");
    SettingsFile ini(path);
    // Removes both Name2 and name2 in Verlauf, leaving Name2 of Form1.
    ini.DeleteKey("Verlauf", "Name2");
    // A missing key or a missing section changes nothing.
    ini.DeleteKey("Verlauf", "Name9");
    ini.DeleteKey("Fehlt", "Name1");
    EXPECT_EQ(ini.Text(), "[Verlauf]\nName1=a\nText1=c\n[Form1]\nName2=bleibt\n");
}

TEST(SettingsFile, NumbersAndBooleansFallBackToDefaults)
{
    TempDir dir;
    // Covers surrounding spaces, a sign, a word, an empty value, a number too large for int32 and
    // trailing junk.
    const std::string path = dir.write("s.ini", "[S]\nplain=12\nspaced= 7 \nneg=-3\nword=abc\nempty=\n"
                                                "huge=99999999999\nhalf=12x\ntwo=2\nzero=0\n");
    const SettingsFile ini(path);
    const struct {
        const char* key;
        int32_t expected;
    } ints[] = {{"plain", 12}, {"spaced", 7}, {"neg", -3}, {"word", 42}, {"empty", 42},
                {"huge", 42},  {"half", 42},  {"missing", 42}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger("S", c.key, 42), c.expected) << c.key;
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    // A value that is no number gives the default.
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
    EXPECT_EQ(ini.ReadString("S", "missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Nope", "plain", "d"), "d");
}

TEST(SettingsFile, MissingFileGivesDefaultsAndIsCreatedWithItsFolders)
{
    TempDir dir;
    const std::string path = dir / "a/b/c.ini";
    SettingsFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Form1", "x", 3), 3);
    ini.WriteInteger("Form1", "x", 4);
    ASSERT_TRUE(ini.UpdateFile());
    // Both missing folders were created on the way.
    EXPECT_EQ(vorlix::test::ReadWholeFile(path), "[Form1]\nx=4\n");
}

TEST(SettingsFile, ReplacementKeepsModeAndLink)
{
    TempDir dir;
    const std::string real = dir.write("real.ini", "[Form1]\nx=1\n");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, dir / "link.ini");
    SettingsFile ini(dir / "link.ini");
    ini.WriteInteger("Form1", "x", 2);
    ASSERT_TRUE(ini.UpdateFile());
    // The link stays a link and its target is rewritten with mode 0640 kept.
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(vorlix::test::ReadWholeFile(real), "[Form1]\nx=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A folder below a regular file cannot be made by anybody, root included.
TEST(SettingsFile, FolderThatCannotBeMadeFailsCleanly)
{
    TempDir dir;
    dir.write("plain", "x");
    SettingsFile ini(dir / "plain/sub/v.ini");
    ini.WriteInteger("Form1", "x", 1);
    EXPECT_FALSE(ini.UpdateFile());
    // The failed save created nothing beside the file in the way.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"plain"});
}

// Root writes everywhere, so the refused write runs as nobody in a child process.
TEST(SettingsFile, UnwritableFolderLeavesOldFileWhole)
{
    TempDir dir;
    const std::string folder = dir.mkdir("ro");
    const std::string path = dir.write("ro/v.ini", "[Form1]\nx=1\n");
    ::chmod(folder.c_str(), 0555);
    ::chmod(path.c_str(), 0666); // even a writable file is not written in place
    ::chmod(dir.path().c_str(), 0755);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit 3 means the drop to the unprivileged user failed; _exit keeps the child from
        // running the parent's test teardown.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        SettingsFile ini(path);
        ini.WriteInteger("Form1", "x", 2);
        ::_exit(ini.UpdateFile() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: write succeeded, 3: could not drop to nobody";
    EXPECT_EQ(vorlix::test::ReadWholeFile(path), "[Form1]\nx=1\n");
    // No temporary file was left in the folder.
    EXPECT_EQ(Names(folder), std::vector<std::string>{"v.ini"});
}

TEST(SettingsFile, PathFollowsXdgConfigHomeAndProgramName)
{
    TempDir dir;
    const std::string config = dir.mkdir("config");
    EnvVar configHome("XDG_CONFIG_HOME", config.c_str());
    EnvVar home("HOME", dir.mkdir("home").c_str());
    // The file lies at XDG_CONFIG_HOME/<base>/<base>.ini, where the base is the program name
    // without folder.
    EXPECT_EQ(vorlix::SettingsFilePath("/opt/x/vorlix"), config + "/vorlix/vorlix.ini");
    // A ".bin" suffix is dropped and the case of the name is kept.
    EXPECT_EQ(vorlix::SettingsFilePath("/opt/x/Vorlix.bin"), config + "/Vorlix/Vorlix.ini");
    EXPECT_EQ(vorlix::ProgramBaseName("/opt/bin/vorlix"), "vorlix");
    EXPECT_EQ(vorlix::ProgramBaseName("/opt/bin/vorlix.bin"), "vorlix");
    // A relative XDG_CONFIG_HOME is invalid and falls back to ~/.config.
    EnvVar relative("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(vorlix::SettingsFilePath("vorlix"), dir / "home/.config/vorlix/vorlix.ini");
}

TEST(SettingsFile, ByteOrderMarkDoesNotHideTheFirstSection)
{
    TempDir dir;
    // A UTF-8 byte order mark comes before the first section header.
    const std::string path = dir.write("v.ini", "\xEF\xBB\xBF[Form1]\r\ncbCase=1\r\nPath=/daten\r\n");
    SettingsFile ini(path);
    EXPECT_TRUE(ini.ReadBool("Form1", "cbCase", false));
    EXPECT_EQ(ini.ReadString("Form1", "Path", ""), "/daten");
    ini.WriteBool("Form1", "cbCase", false);
    ASSERT_TRUE(ini.UpdateFile());
    // The mark and the CRs are dropped on saving, and the existing key is changed rather than
    // added again under the same name.
    EXPECT_EQ(vorlix::test::ReadWholeFile(path), "[Form1]\ncbCase=0\nPath=/daten\n"); // no dead second key
}

TEST(SettingsFile, FarTooLargeFileIsNeitherReadNorReplaced)
{
    TempDir dir;
    std::string huge = "[Form1]\ncbCase=1\n";
    // Grows until the text exceeds twice the limit.
    while (huge.size() <= 2 * SettingsFile::kMaxSize)
        huge += "k=v\n\n";
    const std::string path = dir.write("v.ini", huge);
    SettingsFile ini(path);
    EXPECT_EQ(ini.Problem(), vorlix::SettingsProblem::TooLarge);
    // The file was not read, so the default comes back.
    EXPECT_FALSE(ini.ReadBool("Form1", "cbCase", false)); // not read: the defaults
    ini.WriteBool("Form1", "cbCase", false);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(vorlix::test::ReadWholeFile(path), huge);

    // Just below the limit, blank lines and all, the file is ours and kept whole.
    std::string big = "[Form1]\n";
    // "[Form1]\n" is 8 bytes, so the file stays 92 bytes below the limit.
    big += std::string(SettingsFile::kMaxSize - 100, '\n');
    const std::string bigPath = dir.write("gross.ini", big);
    SettingsFile kept(bigPath);
    EXPECT_EQ(kept.Problem(), vorlix::SettingsProblem::None);
    kept.WriteInteger("Form1", "x", 7);
    ASSERT_TRUE(kept.UpdateFile());
    // x goes right after the header, ahead of the blank lines; substr(8) skips the 8-byte header.
    EXPECT_EQ(vorlix::test::ReadWholeFile(bigPath), "[Form1]\nx=7\n" + big.substr(8));
}

TEST(SettingsFile, WhatIsNoFileIsLeftAlone)
{
    TempDir dir;
    // Reading a FIFO would block for ever, a device would never end.
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    // The link's target is a device that never ends when read.
    fs::create_symlink("/dev/zero", dir / "zero.ini");
    dir.mkdir("ordner.ini/inhalt");
    for (const char* name : {"fifo.ini", "zero.ini", "ordner.ini"}) {
        SettingsFile ini(dir / name);
        // Each is refused when opened, not only when saved.
        EXPECT_EQ(ini.Problem(), vorlix::SettingsProblem::NotAFile) << name;
        ini.WriteInteger("Form1", "x", 1);
        EXPECT_FALSE(ini.UpdateFile()) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "zero.ini"));
    EXPECT_EQ(Names(dir / "ordner.ini"), std::vector<std::string>{"inhalt"});
}

TEST(SettingsFile, ReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    const std::string path = dir.write("v.ini", "[Form1]\nx=1\n");
    ::chmod(path.c_str(), 0444);
    SettingsFile ini(path);
    // Reading still works; only the save is refused.
    EXPECT_EQ(ini.ReadInteger("Form1", "x", 0), 1);
    ini.WriteInteger("Form1", "x", 2);
    EXPECT_FALSE(ini.UpdateFile()); // also as root, who could write it
    EXPECT_EQ(ini.Problem(), vorlix::SettingsProblem::ReadOnly);
    EXPECT_EQ(vorlix::test::ReadWholeFile(path), "[Form1]\nx=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mode of the refused file is unchanged.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// A file that is there but cannot be read is no missing one: a new file in its
// place would lose its comments and foreign sections. Root reads every file, so
// the settings are opened as an unprivileged user, who owns file and folder.
TEST(SettingsFile, UnreadableFileIsNotReplaced)
{
    TempDir dir;
    const std::string folder = dir.mkdir("v");
    const std::string text = "; von Hand\n[Eigenes]\na=1\n[Form1]\nx=1\n";
    const std::string path = dir.write("v/v.ini", text);
    ::chmod(path.c_str(), 0200);
    OpenToOthers(dir.path());
    // Under root, the file and folder are given to the unprivileged user, who would otherwise lack
    // the owner's rights.
    if (::geteuid() == 0) {
        for (const std::string& p : {folder, path})
            ASSERT_EQ(::chown(p.c_str(), vorlix::test::kUnprivilegedId, vorlix::test::kUnprivilegedId), 0);
    }
    std::string why;
    // Returns an empty text when the file is refused as read-only both when opened and when saved,
    // else says what went wrong.
    const auto saved = vorlix::test::RunUnprivileged(dir.path(), [&] {
        SettingsFile ini(path);
        std::string out = ini.Problem() == vorlix::SettingsProblem::ReadOnly ? "" : "not refused when read; ";
        ini.WriteInteger("Form1", "x", 2);
        if (ini.UpdateFile())
            out += "written";
        else if (ini.Problem() != vorlix::SettingsProblem::ReadOnly)
            out += "refused as " + std::string(vorlix::SettingsProblemText(ini.Problem()));
        return out;
    }, why);
    ASSERT_TRUE(saved) << why;
    EXPECT_EQ(*saved, "");
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(vorlix::test::ReadWholeFile(path), text);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"v.ini"});
}

TEST(SettingsFile, DanglingLinkIsWrittenThrough)
{
    TempDir dir;
    dir.mkdir("echt");
    fs::create_symlink("echt/v.ini", dir / "link.ini");
    SettingsFile ini(dir / "link.ini");
    ini.WriteInteger("Form1", "x", 3);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    // The link stays, and the file it names is created in the existing folder.
    EXPECT_EQ(vorlix::test::ReadWholeFile(dir / "echt/v.ini"), "[Form1]\nx=3\n");
}

namespace {

// Sets the modification time an hour back and leaves the access time alone, so files look like
// stale leftovers of a save.
void makeOld(const std::string& path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

// Files beside the settings whose names only resemble a temporary one are the
// user's, however old.
TEST(SettingsFile, UserFilesOfSimilarNamesSurviveASave)
{
    TempDir dir;
    const std::string path = dir.write("vorlix.ini", "[Form1]\nx=1\n");
    // Names that only resemble a temporary file are kept, however old.
    for (const char* name : {"vorlix.ini.backup", "vorlix.ini.orig01", "vorlix.ini.AbC123", ".vorlix-tmp-x"})
        makeOld(dir.write(name, "vom Benutzer"));
    SettingsFile ini(path);
    ini.WriteInteger("Form1", "x", 2);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{".vorlix-tmp-x", "vorlix.ini", "vorlix.ini.AbC123",
                                                           "vorlix.ini.backup", "vorlix.ini.orig01"}));
}

// kill -9 at any moment of a save leaves the old file or the new one, never a
// part; the next save clears what the killed ones left.
TEST(SettingsFile, KilledWhileSavingLeavesTheOldOrTheNewFile)
{
    TempDir dir;
    const std::string path = dir / "v.ini";
    // Large values make each save long enough to be interrupted part way.
    const std::string a(300000, 'a'), b(300000, 'b');
    {
        SettingsFile first(path);
        first.WriteString("Form1", "wert", a);
        ASSERT_TRUE(first.UpdateFile());
    }
    for (int round = 0; round < 20; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child saves the two values alternately for ever until it is killed.
            for (int i = 0;; ++i) {
                SettingsFile ini(path);
                ini.WriteString("Form1", "wert", i % 2 ? a : b);
                ini.UpdateFile();
            }
        }
        ::usleep(static_cast<useconds_t>(3000 + round * 1700));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // With the child dead, the file must hold one whole value.
        const std::string text = vorlix::test::ReadWholeFile(path);
        ASSERT_TRUE(text == "[Form1]\nwert=" + a + "\n" || text == "[Form1]\nwert=" + b + "\n")
            << "round " << round << ": " << text.size() << " bytes";
    }
    // Ages every file so the next save counts what the killed ones left as stale.
    for (const std::string& name : Names(dir.path()))
        makeOld(dir / name);
    SettingsFile last(path);
    // A save without changes still rewrites the file and clears the leftovers.
    ASSERT_TRUE(last.UpdateFile());
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"v.ini"});
}

TEST(SettingsFile, GarbageGivesDefaultsAndAFileThatCanBeSaved)
{
    TempDir dir;
    // A fixed seed makes the garbage the same on every run.
    std::mt19937 rng(4711);
    // The first 31 chars are the ones listed; a NUL and two bytes that are not valid UTF-8 are
    // added after them.
    const std::string alphabet = std::string("[]=;#\r\n \tForm1Bounds0123456789-", 31) + std::string(1, '\0') + "\xff\xc3";
    std::string garbage;
    for (int i = 0; i < 500000; ++i)
        garbage.push_back(alphabet[rng() % alphabet.size()]);
    const std::string path = dir.write("v.ini", garbage);
    SettingsFile ini(path);
    // The result is ignored; reading the garbage must only not fail.
    ini.ReadInteger("Form1", "Bounds", 0);
    ini.WriteString("Form1", "Bounds", "1;2;3;4;0;");
    ASSERT_TRUE(ini.UpdateFile());
    // A fresh reader of the saved file finds the value written.
    EXPECT_EQ(SettingsFile(path).ReadString("Form1", "Bounds", ""), "1;2;3;4;0;");
}
