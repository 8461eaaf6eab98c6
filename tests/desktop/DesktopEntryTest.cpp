/*
 * Tests how the text of a desktop entry file is parsed and turned into a program's argument list.
 * Expand builds a minimal application entry around the given lines and asks for the arguments for
 * a list of files. The cases cover quoting, escapes and field codes, and refusals where a file
 * name would land where a shell reads it as code. Further tests cover the German refusal text,
 * which entries count as launchable (type, Hidden, TryExec, programs found on PATH, a terminal for
 * Terminal=true), which group and key win, and the localized Name chosen from the locale
 * variables.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "desktop/DesktopEntry.h"
#include "platform/ProgramStart.h"

using namespace vorlix;
using Args = std::vector<std::string>;

namespace {

// Wraps the lines in an application entry named Leser at /apps/leser.desktop, which is what %c and
// %k expand to below; nullopt means the entry refuses this start.
std::optional<Args> Expand(const std::string& groupLines, const Args& files)
{
    const DesktopEntry e = DesktopEntry::Parse("[Desktop Entry]\nType=Application\nName=Leser\n" + groupLines,
                                               "/apps/leser.desktop");
    return e.Arguments(files);
}

} // namespace

TEST(DesktopEntry, ExecLinesBecomeArgumentsByTheQuotingAndFieldCodeRules)
{
    // One file name holding quotes, command substitution, backticks, a backslash, a newline and a
    // 0xFF byte. Each case with it expects it back as one unchanged argument.
    const std::string odd = "a b\"c'$(touch x);`y`\\z\n\xff.txt"; // one file name, every shell character
    // Outside shell text a value is its own argument, %f with no files leaves nothing, and with no
    // file code the files are appended. %i gives --icon and the Icon value only when Icon is set,
    // %c gives the Name, %k the entry's path, %% a percent sign, and the deprecated codes nothing.
    // In "echo %%f %c %k" the only %f is escaped, so the file is appended as a separate argument.
    const struct {
        const char* lines;
        Args files;
        std::optional<Args> args;
    } cases[] = {
        {"Exec=leser %f", {"/t/a b.txt"}, Args{"leser", "/t/a b.txt"}},
        {"Exec=leser %f", {odd}, Args{"leser", odd}},
        {"Exec=leser %F", {"/x", "/y"}, Args{"leser", "/x", "/y"}},
        {"Exec=leser %U", {"/x", "/y"}, Args{"leser", "/x", "/y"}},
        {"Exec=leser %u", {"/x"}, Args{"leser", "/x"}},
        {"Exec=leser --datei=%u", {"/x"}, Args{"leser", "--datei=/x"}},
        {"Exec=leser %f", {}, Args{"leser"}},
        // A command without a file code still gets the file.
        {"Exec=leser --neu", {"/x"}, Args{"leser", "--neu", "/x"}},
        {"Exec=\"/opt/mein leser/run\" %f", {"/x"}, Args{"/opt/mein leser/run", "/x"}},
        // The file holds \\" and \\$: the string escape gives \" and \$, the quoting " and $.
        {"Exec=sh -c \"echo \\\\\"\\\\$HOME\\\\\" \\\\\\\\\" %f", {"/x"}, Args{"sh", "-c", "echo \"$HOME\" \\", "/x"}},
        {"Exec=leser\\s%f", {"/x"}, Args{"leser", "/x"}},
        {"Exec=leser \"\" %f", {"/x"}, Args{"leser", "", "/x"}},
        {"Exec=leser %i %c %k 100%% %f\nIcon=leser-bild", {"/x"},
         Args{"leser", "--icon", "leser-bild", "Leser", "/apps/leser.desktop", "100%", "/x"}},
        {"Exec=leser %i %f", {"/x"}, Args{"leser", "/x"}},
        {"Exec=leser %d %D %n %N %v %m %f", {"/x"}, Args{"leser", "/x"}},
        {"Exec=leser \"offen %f", {"/x"}, std::nullopt},
        {"Exec=", {"/x"}, std::nullopt},
        // A quoted code alone, or among characters no shell reads, is the file as it is.
        {"Exec=leser \"%f\"", {odd}, Args{"leser", odd}},
        {"Exec=leser \"--datei=%f\"", {"/a b"}, Args{"leser", "--datei=/a b"}},
        // Inside text a shell reads, each value is one single-quoted word.
        {R"(Exec=sh -c "echo %f >> log")", {"/t/it's a;b"}, Args{"sh", "-c", R"(echo '/t/it'\''s a;b' >> log)"}},
        {R"(Exec=sh -c "cat %F | wc -l")", {"/a", "/b c"}, Args{"sh", "-c", "cat '/a' '/b c' | wc -l"}},
        {R"(Exec=sh -c "x=%f; y=\\$x%u; z=${1:-%f}")", {"/a"}, Args{"sh", "-c", "x='/a'; y=$x'/a'; z=${1:-'/a'}"}},
        {R"(Exec=sh -c "echo 'ab'%f")", {"/a"}, Args{"sh", "-c", "echo 'ab''/a'"}},
        {R"(Exec=sh -c "echo %%f %c %k")", {"/a"}, Args{"sh", "-c", "echo %f 'Leser' '/apps/leser.desktop'", "/a"}},
        {"Exec=sh -c cat<%f", {"/a b"}, Args{"sh", "-c", "cat<'/a b'"}},
        {"Exec=sh -c %%;%f", {"/a"}, Args{"sh", "-c", "%;'/a'"}},
        // Where a shell would not take those quotes as quotes, nothing starts.
        {R"(Exec=sh -c "echo '%f'")", {"/a"}, std::nullopt},
        {R"(Exec=sh -c "echo \\"%f\\"")", {"/a"}, std::nullopt},
        {R"(Exec=sh -c "echo \\`%f\\`")", {"/a"}, std::nullopt},
        {R"(Exec=sh -c "echo \\\\%f")", {"/a"}, std::nullopt},
        {R"(Exec=sh -c "echo \\$%f")", {"/a"}, std::nullopt},
        {R"(Exec=sh -c "echo ok # %f")", {"/a"}, std::nullopt},
        {R"(Exec=sh -c "cat <<E\n%f\nE")", {"/a"}, std::nullopt},
        {R"x(Exec=sh -c "echo \\$((%f))")x", {"/a"}, std::nullopt},
        {R"(Exec=sh -c "echo '%%s' %f")", {"/a"}, Args{"sh", "-c", "echo '%s' '/a'"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.lines, c.files), c.args) << c.lines;
}

TEST(DesktopEntry, ARefusedExecLineSaysWhyInGerman)
{
    const DesktopEntry e = DesktopEntry::Parse("[Desktop Entry]\nType=Application\nExec=sh -c \"less '%f'\"\n",
                                               "/apps/leser.desktop");
    // Arguments fills refusal through its optional second parameter.
    std::string refusal;
    EXPECT_EQ(e.Arguments({"/x"}, &refusal), std::nullopt);
    EXPECT_EQ(refusal, "Die Standard-Anwendung wird nicht gestartet: Ihre Befehlszeile (Exec in /apps/leser.desktop) "
                       "setzt den Dateinamen an eine Stelle, an der eine Shell ihn als Befehl lesen könnte.");
    EXPECT_TRUE(e.Launchable()) << "the program is there; only this start is refused";
}

TEST(DesktopEntry, OnlyApplicationsThatCanStartAreLaunchable)
{
    // Launchable needs Type=Application and an Exec program that is found, and fails on
    // Hidden=true. A given TryExec must also resolve; with TryExec=sh, an absolute Exec still
    // passes.
    const struct {
        const char* text;
        bool launchable;
    } cases[] = {
        {"Type=Application\nExec=sh %f", true},
        {"Type=Application\nExec=/bin/sh %f\nTryExec=sh", true},
        {"Exec=sh %f", false},
        {"Type=Link\nExec=sh %f", false},
        {"Type=Application\nExec=sh %f\nHidden=true", false},
        {"Type=Application\nExec=sh %f\nTryExec=/gibt/es/nicht", false},
        {"Type=Application\nExec=gibt-es-nicht-vorlix %f", false},
        {"Type=Application", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntry::Parse(std::string("[Desktop Entry]\n") + c.text, "/a.desktop").Launchable(), c.launchable)
            << c.text;
    // A console program runs in the desktop's terminal, or not at all.
    test::TempDir bin;
    // An empty shell script named x-terminal-emulator, made executable, is the terminal found
    // through the PATH set in the next block.
    const std::string terminal = bin.write("x-terminal-emulator", "#!/bin/sh\n");
    ::chmod(terminal.c_str(), 0755);
    const DesktopEntry console
        = DesktopEntry::Parse("[Desktop Entry]\nType=Application\nExec=/bin/sh %f\nTerminal=true\n", "/a.desktop");
    {
        test::EnvVar path("PATH", (bin.path() + ":/usr/bin:/bin").c_str());
        EXPECT_TRUE(console.Launchable());
        // The terminal runs the command through -e, with the file after the program as usual.
        EXPECT_EQ(console.Arguments({"/x"}), (Args{terminal, "-e", "/bin/sh", "/x"}));
    }
    {
        test::EnvVar path("PATH", "/gibt/es/nicht");
        // /bin/sh is given by absolute path and still exists, so only the missing terminal makes
        // the entry unlaunchable.
        EXPECT_FALSE(console.Launchable());
    }

    // Keys of other groups do not count; the first of a key does.
    const DesktopEntry e = DesktopEntry::Parse(
        "# Kommentar\n[Desktop Action neu]\nExec=falsch\n[Desktop Entry]\nExec=sh\nExec=zweites\nName=Leser\n"
        "Name[de]=Betrachter\nName[de_AT]=Schauer\n",
        "/a.desktop");
    // Exec=falsch belongs to an action group and Exec=zweites comes second, so neither counts.
    EXPECT_EQ(e.Value("Exec"), "sh");
    EXPECT_FALSE(e.Program().empty());
    EXPECT_EQ(e.Program(), FindProgram("sh"));
    const struct {
        const char* lang;
        const char* name;
    } names[] = {{"de_DE.UTF-8", "Betrachter"}, {"de_AT.UTF-8@euro", "Schauer"}, {"fr_FR.UTF-8", "Leser"}, {"", "Leser"}};
    // With LC_MESSAGES and LANG given no value, the LC_ALL set in each pass is the only locale
    // variable left to decide.
    test::EnvVar messages("LC_MESSAGES", nullptr);
    test::EnvVar lang("LANG", nullptr);
    for (const auto& n : names) {
        test::EnvVar all("LC_ALL", n.lang);
        EXPECT_EQ(e.LocalName(), n.name) << n.lang;
    }
}
