#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/SettingsFile.h"

namespace fs = std::filesystem;
using vorlix::SettingsFile;
using vorlix::test::EnvVar;
using vorlix::test::TempDir;

namespace {

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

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
    EXPECT_EQ(ini.ReadString("form1", "UNKNOWN", "-"), " kept as is ");
    ini.WriteBool("Form1", "cbCase", true);
    ini.WriteString("Form1", "Bounds", "1;2;3;4;0;");
    ini.WriteString("Form1", "Path", "/a\nb");
    ini.WriteInteger("New", "n", -5);
    ASSERT_TRUE(ini.UpdateFile());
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
    EXPECT_EQ(Names(dir / "v"), std::vector<std::string>{"v.ini"});
}

TEST(SettingsFile, NumbersAndBooleansFallBackToDefaults)
{
    TempDir dir;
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
    EXPECT_EQ(Names(folder), std::vector<std::string>{"v.ini"});
}

TEST(SettingsFile, PathFollowsXdgConfigHomeAndProgramName)
{
    TempDir dir;
    const std::string config = dir.mkdir("config");
    EnvVar configHome("XDG_CONFIG_HOME", config.c_str());
    EnvVar home("HOME", dir.mkdir("home").c_str());
    EXPECT_EQ(vorlix::SettingsFilePath("/opt/x/vorlix"), config + "/vorlix/vorlix.ini");
    EXPECT_EQ(vorlix::SettingsFilePath("/opt/x/Vorlix.bin"), config + "/Vorlix/Vorlix.ini");
    EXPECT_EQ(vorlix::ProgramBaseName("/opt/bin/vorlix"), "vorlix");
    EXPECT_EQ(vorlix::ProgramBaseName("/opt/bin/vorlix.bin"), "vorlix");
    // A relative XDG_CONFIG_HOME is invalid and falls back to ~/.config.
    EnvVar relative("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(vorlix::SettingsFilePath("vorlix"), dir / "home/.config/vorlix/vorlix.ini");
}
