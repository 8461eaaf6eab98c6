#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "XdgHome.h"
#include "mainwindow/SingleInstance.h"

using namespace vorlix;

TEST(CommandLine, HelpAndVersionAnswerWithoutWindowAndBesideARunningInstance)
{
    test::XdgHome home;
    SingleInstance running; // this test plays the Vorlix that already runs
    ASSERT_EQ(running.TakeLock(), InstanceGuard::Lock::Taken);

    // No display to connect to: a program that made its application object would abort.
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};
    const std::string version = "vorlix " VORLIX_PROJECT_VERSION "\n";
    const std::string usage = "Aufruf: vorlix [ORDNER | DATEI.vorlix-suche]\n";
    const struct {
        std::vector<std::string> args;
        std::string answer; // the whole output, or for help its first line
    } cases[] = {
        {{"--version"}, version},
        {{"-style", "fusion", "--version"}, version},
        {{"--help"}, usage},
        {{home.dir().path(), "--help"}, usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " after " + std::to_string(c.args.size() - 1) + " other arguments");
        std::vector<std::string> argv = {VORLIX_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::ChildResult r = test::RunChild(argv, noDisplay);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.substr(0, c.answer.size()), c.answer);
        if (c.answer == version) {
            EXPECT_EQ(r.out, version);
        }
    }
}

TEST(CommandLine, WithoutAGraphicalSessionSaysSoInGermanAndEndsWithTwo)
{
    test::XdgHome home;
    // Qt's default platform, and a display that cannot be reached, as on a console
    // login or over ssh without forwarding.
    const std::vector<std::vector<std::string>> environments = {
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        {"DISPLAY=:99999", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"},
    };
    for (const auto& env : environments) {
        SCOPED_TRACE(env[0] + " " + env[2]);
        const test::ChildResult r = test::RunChild({VORLIX_PROGRAM, home.dir().path()}, env);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Keine grafische Sitzung gefunden"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("vorlix-find"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}
