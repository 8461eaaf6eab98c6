/*
 * Checks that FolderMenuEntry writes a desktop entry whose Exec line reaches the program intact
 * after launcher-style expansion and a real /bin/sh. It also checks that paths an Exec line cannot
 * hold are refused. The first test installs the entry, reads it back, undoes key-file escaping and
 * the %-codes the way a launcher does, then forks a shell and compares the arguments the script
 * recorded. The second test checks that ExecLine and Install reject bad paths without leaving a
 * file. Each test gets its own XdgHome, so FilePath lands under that home's data folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "TempDir.h"
#include "XdgHome.h"
#include "mainwindow/FolderMenuEntry.h"

namespace fs = std::filesystem;
using vorlix::FolderMenuEntry;

namespace {


// Undoes the key-file escaping of a string value.
std::string UnescapeValue(const std::string& v)
{
    // Reads the value once. A backslash consumes the next character, turning s, n and t into
    // space, newline and tab, and any other character into itself. For example, "a\\sb" becomes "a
    // b" and "x\\\\y" becomes "x\\y". A backslash at the very end is kept as it stands.
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            ++i;
            out += v[i] == 's' ? ' ' : v[i] == 'n' ? '\n' : v[i] == 't' ? '\t' : v[i];
        } else {
            out += v[i];
        }
    }
    return out;
}

} // namespace

// The Exec line's quoting follows shell double quotes, so a shell runs it as a
// launcher would: the program must get the folder as its one argument.
TEST(FolderMenuEntry, ExecStartsProgramWithAwkwardNamesAndTheFolder)
{
    vorlix::test::XdgHome home;
    // Each name adds one character that a shell or a launcher treats specially to the folder
    // holding the program: a space, a double quote, a dollar sign, a backslash, a "%f", or
    // backticks.
    const char* names[] = {"plain", "mit Leer zeichen", "quote\"d", "dollar$HOME", "back\\slash", "100%f", "tick`x`"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string bin = home.dir().mkdir(std::string("bin/") + name);
        const std::string program = bin + "/vorlix";
        // Removing the old output stops a run that never executes from passing on the previous
        // name's arguments.
        const std::string out = home.dir() / "args.txt";
        fs::remove(out);
        {
            std::ofstream script(program);
            // The script writes each argument it gets on its own line, so a folder split into two
            // words, or lost, changes the file's content.
            script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << "'\n";
        }
        ::chmod(program.c_str(), 0755);
        // Install must succeed for every name, so the quoting has to cope with all of them.
        ASSERT_TRUE(FolderMenuEntry::Install(program));
        ASSERT_TRUE(FolderMenuEntry::Exists());
        const std::string text = vorlix::test::ReadWholeFile(FolderMenuEntry::FilePath());
        EXPECT_NE(text.find("MimeType=inode/directory;\n"), std::string::npos);
        const size_t at = text.find("\nExec=");
        ASSERT_NE(at, std::string::npos);
        // The value starts 6 characters after the match, just past "\nExec=", and runs to the next
        // newline.
        std::string exec = UnescapeValue(text.substr(at + 6, text.find('\n', at + 6) - at - 6));
        // What a launcher does: %f becomes the folder as one word, %% a percent sign.
        const size_t f = exec.rfind(" %f");
        // The folder's field code must come last, after a space. If rfind finds nothing it returns
        // npos, which never equals size minus 3, so that case fails too.
        ASSERT_EQ(f, exec.size() - 3);
        exec = exec.substr(0, f);
        std::string unpercent;
        // Collapses each "%%" to one "%", as a launcher would. For example, "100%%f" becomes
        // "100%f", so the "%f" inside the folder name is not taken for a field code.
        for (size_t i = 0; i < exec.size(); ++i) {
            unpercent += exec[i];
            if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
                ++i;
        }
        // A folder with a space in it, single-quoted: a correct run records it as exactly one
        // line.
        const std::string cmd = unpercent + " '/tmp/a folder'";
        // The child runs the command through sh -c. If execl itself fails, the child exits with
        // 127 so that it never goes on running the test.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        // Only the program's output file can show that the folder arrived as one argument and the
        // program ran from the awkward path.
        EXPECT_EQ(vorlix::test::ReadWholeFile(out), "/tmp/a folder\n") << cmd;
    }
    // Remove deletes the installed entry, and afterwards Exists must report it gone.
    EXPECT_TRUE(FolderMenuEntry::Remove());
    EXPECT_FALSE(FolderMenuEntry::Exists());
}

TEST(FolderMenuEntry, RefusesPathsAnExecLineCannotCarry)
{
    vorlix::test::XdgHome home;
    // Four paths that must be refused: a relative one, one holding a newline, one holding a raw
    // byte, and an empty one.
    for (const std::string& bad : {std::string("relative/vorlix"), std::string("/a\nb/vorlix"), std::string("/a\xff/vorlix"),
                                  std::string()}) {
        EXPECT_EQ(FolderMenuEntry::ExecLine(bad), "");
        EXPECT_FALSE(FolderMenuEntry::Install(bad));
    }
    // No failed Install may leave an entry file behind.
    EXPECT_FALSE(FolderMenuEntry::Exists());
    // FilePath is fixed under the test home's data folder, whether or not any install succeeded.
    EXPECT_EQ(FolderMenuEntry::FilePath(), home.data() + "/applications/vorlix-folder.desktop");
}
