/*
 * Checks the single-instance guard, both with the built program started as child processes and
 * with SingleInstance objects in this process. The first instance takes the lock and listens on a
 * local socket under its runtime folder; a later start finds the lock held, sends a path or an
 * activation request on that socket, and ends with code 0. The process tests use the offscreen
 * platform and an isolated XDG home, judge readiness by connecting to the socket, and read the
 * saved folder back from the settings file after SIGTERM. Other tests cover leftover lock and
 * socket files, folder permissions, over-long socket paths and callers that send nothing or
 * garbage.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include "EnvVar.h"
#include "Unprivileged.h"
#include "XdgHome.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/TfrmVorlix.h"
#include "platform/PathParts.h"

using namespace vorlix;

namespace {

class SingleInstanceRun : public ::testing::Test {
protected:
    void Start(QProcess& p, const std::string& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child open its window without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(VORLIX_PROGRAM));
        p.setArguments({QString::fromStdString(folder)});
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // The first instance is ready once it answers on its socket.
    bool Listening() const
    {
        // Polls by connecting, 100 ms per attempt, for up to 20 s; a connection only succeeds once
        // the first instance listens.
        return QTest::qWaitFor([this] {
            QLocalSocket s;
            s.connectToServer(QString::fromStdString(home.runtime() + "/vorlix.socket"));
            return s.waitForConnected(100);
        }, 20000);
    }
    // Returns the text after the first "Path=" line; "<missing>" equals no real folder, so a
    // missing file or key fails the comparison.
    std::string StoredPath() const
    {
        std::ifstream in(home.config() + "/vorlix/vorlix.ini");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Path=", 0) == 0)
                return line.substr(5);
        }
        return "<missing>";
    }
    // Requires that SIGTERM ends the program normally with code 0, since the saved path is written
    // on that way out.
    static void Stop(QProcess& p)
    {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }

    test::XdgHome home;
};

} // namespace

TEST_F(SingleInstanceRun, SecondStartEndsWithZeroAndFirstKeepsItsFolder)
{
    const std::string first = home.dir().mkdir("erster");
    const std::string second = home.dir().mkdir("zweiter");
    QProcess a, b;
    ASSERT_NO_FATAL_FAILURE(Start(a, first));
    ASSERT_TRUE(Listening());
    ASSERT_NO_FATAL_FAILURE(Start(b, second));
    ASSERT_TRUE(b.waitForFinished(20000));
    EXPECT_EQ(b.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(b.exitCode(), 0);
    // The short wait gives the first instance time to end if the second start had brought it down.
    QTest::qWait(200);
    EXPECT_EQ(a.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(Stop(a));
    EXPECT_EQ(StoredPath(), first); // written by the first instance at its end
}

TEST_F(SingleInstanceRun, LeftoversOfACrashedInstanceDoNotBlock)
{
    // A lock file nobody holds and a socket file nobody listens on.
    home.dir().write("run/vorlix.lock", "4711\n");
    const std::string socketPath = home.runtime() + "/vorlix.socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", socketPath.c_str());
    // bind creates the socket file; closing it right after leaves the file with nobody listening
    // on it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);

    QProcess a, b;
    ASSERT_NO_FATAL_FAILURE(Start(a, ""));
    ASSERT_TRUE(Listening());
    EXPECT_EQ(a.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(Start(b, ""));
    ASSERT_TRUE(b.waitForFinished(20000));
    EXPECT_EQ(b.exitCode(), 0);
    ASSERT_NO_FATAL_FAILURE(Stop(a));
}

TEST_F(SingleInstanceRun, ASecondStartAsksTheFirstToComeForward)
{
    SingleInstance first; // this test plays the instance that runs
    ASSERT_EQ(first.TakeLock(), InstanceGuard::Lock::Taken);
    ASSERT_TRUE(first.Listen());
    int raised = 0;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++raised; });
    QProcess second;
    ASSERT_NO_FATAL_FAILURE(Start(second, ""));
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 20000));
    // Its end may have come in while the loop above ran.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(SingleInstanceRun, ASecondStartHandsItsSavedSearchToTheFirst)
{
    SingleInstance first;
    ASSERT_EQ(first.TakeLock(), InstanceGuard::Lock::Taken);
    ASSERT_TRUE(first.Listen());
    int raised = 0;
    std::vector<std::string> opened;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++raised; });
    QObject::connect(&first, &SingleInstance::OpenRequested, [&](const std::string& path) { opened.push_back(path); });
    // Named relative to the second start's own folder, after an option of Qt's.
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(home.dir().path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    // Qt takes "-style fusion" for itself, leaving the file name as the one argument, which the
    // second start resolves against its working folder.
    second.start(QStringLiteral(VORLIX_PROGRAM), {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("suche.vorlix-suche")});
    ASSERT_TRUE(second.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 20000));
    EXPECT_EQ(opened, std::vector<std::string>{home.dir() / "suche.vorlix-suche"});
    // Handing over a path raises no separate activation request.
    EXPECT_EQ(raised, 0);
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(SingleInstance, AnyPathReachesTheFirstWhole)
{
    test::XdgHome home;
    SingleInstance first;
    ASSERT_EQ(first.TakeLock(), InstanceGuard::Lock::Taken);
    ASSERT_TRUE(first.Listen());
    std::vector<std::string> opened;
    QObject::connect(&first, &SingleInstance::OpenRequested, [&](const std::string& path) { opened.push_back(path); });
    // A line break, bytes that are no UTF-8, and more than one read takes.
    const std::vector<std::string> paths = {"/a b/\n.vorlix-suche", "/x\ny/\xff\xfe.vorlix-suche",
                                            "/" + std::string(20000, 'l') + ".vorlix-suche"};
    for (const std::string& path : paths) {
        SingleInstance second;
        // Each second object finds the lock held by first and connects to its socket.
        EXPECT_EQ(second.TakeLock(), InstanceGuard::Lock::HeldByAnother);
        EXPECT_TRUE(second.OpenInRunningInstance(path));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == paths.size(); }, 5000));
    // Equality also checks order: paths arrive in the order they were sent.
    EXPECT_EQ(opened, paths);
}

TEST(SingleInstance, ActivationRestoresAMinimisedWindow)
{
    test::XdgHome home;
    SingleInstance first;
    ASSERT_EQ(first.TakeLock(), InstanceGuard::Lock::Taken);
    ASSERT_TRUE(first.Listen());
    EXPECT_EQ(first.RuntimeFolder(), home.runtime());
    TfrmVorlix window(home.dir() / "bin/vorlix", "");
    // Connects the activation signal to the window, so a second start's request calls Activate.
    QObject::connect(&first, &SingleInstance::ActivationRequested, &window, &TfrmVorlix::Activate);
    window.showMinimized();
    // The short wait lets the window system apply the minimise before it is checked.
    QTest::qWait(50);
    ASSERT_TRUE(window.isMinimized());

    SingleInstance second;
    EXPECT_EQ(second.TakeLock(), InstanceGuard::Lock::HeldByAnother);
    EXPECT_TRUE(second.RaiseRunningInstance());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, 5000));
    EXPECT_TRUE(window.isVisible());
    window.close();
}

TEST(SingleInstance, RuntimeFolderOthersCanEnterIsNotUsed)
{
    test::XdgHome home;
    test::EnvVar cache("XDG_CACHE_HOME", (home.dir() / "cache").c_str());
    // A runtime folder that others can enter is not private: the user's cache is used.
    ::chmod(home.runtime().c_str(), 0755);
    SingleInstance first;
    EXPECT_EQ(first.RuntimeFolder(), home.dir() / "cache/vorlix");
    struct stat st {};
    ASSERT_EQ(::stat((home.dir() / "cache/vorlix").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(first.TakeLock(), InstanceGuard::Lock::Taken);
    ASSERT_TRUE(first.Listen());
    SingleInstance second;
    EXPECT_EQ(second.TakeLock(), InstanceGuard::Lock::HeldByAnother);
    EXPECT_TRUE(second.RaiseRunningInstance());
}

// Without XDG_RUNTIME_DIR the guard once fell back to /tmp/vorlix-<uid>, which
// another user could make first and so switch it off. Nothing there matters now.
TEST(SingleInstance, NoOtherUserCanSwitchTheGuardOff)
{
    test::XdgHome home;
    test::EnvVar runtime("XDG_RUNTIME_DIR", nullptr);
    test::EnvVar cache("XDG_CACHE_HOME", nullptr);
    // The process number in the name keeps parallel test runs from sharing the /tmp entry.
    const std::string name = "vorlix-test-" + std::to_string(::getpid());
    const std::string taken = "/tmp/" + name + "-" + std::to_string(::getuid());
    for (bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "a link" : "a folder");
        if (asLink)
            ASSERT_EQ(::symlink("/", taken.c_str()), 0);
        else
            ASSERT_EQ(::mkdir(taken.c_str(), 0777), 0);
        if (::geteuid() == 0)
            ::lchown(taken.c_str(), test::kUnprivilegedId, test::kUnprivilegedId);
        SingleInstance first(name);
        ASSERT_EQ(first.TakeLock(), InstanceGuard::Lock::Taken);
        // Whatever sits in /tmp, the guard uses the cache folder under the home.
        EXPECT_EQ(first.RuntimeFolder(), home.dir() / ("home/.cache/" + name));
        ASSERT_TRUE(first.Listen());
        SingleInstance second(name);
        EXPECT_EQ(second.TakeLock(), InstanceGuard::Lock::HeldByAnother); // guarded: a second start ends
        EXPECT_TRUE(second.RaiseRunningInstance());
        // Removing the entry lets the second pass create the other form.
        ASSERT_EQ(::remove(taken.c_str()), 0);
    }
    // The folder of lock and socket is closed to everybody else.
    const std::string socketFolder = home.dir() / ("home/.cache/" + name);
    struct stat folder {};
    ASSERT_EQ(::stat(socketFolder.c_str(), &folder), 0);
    // No group or other bits may be set on the folder holding the lock and socket.
    EXPECT_EQ(folder.st_mode & 077, 0u);
    if (::geteuid() != 0)
        return; // only root can play another user
    // The parent folders are opened so an unprivileged process can reach .cache and stop only at
    // the guard's folder.
    test::OpenToOthers(home.dir().path());
    test::OpenToOthers(home.dir() / "home");
    test::OpenToOthers(home.dir() / "home/.cache");
    std::string why;
    const auto reached = test::RunUnprivileged(home.dir() / "home/.cache", [&] {
        struct stat st {};
        return std::string(::stat((socketFolder + "/" + name + ".lock").c_str(), &st) == 0 ? "reached" : "refused");
    }, why);
    ASSERT_TRUE(reached) << why;
    // The stat must fail because the folder's own mode shuts the other user out.
    EXPECT_EQ(*reached, "refused");
}

TEST(SingleInstance, LongFolderNamesSilenceAndGarbageDoNotStopIt)
{
    test::XdgHome home;
    test::EnvVar runtime("XDG_RUNTIME_DIR", nullptr);
    // Longer than a socket address holds.
    const std::string cacheHome = home.dir().mkdir(std::string(120, 'c'));
    test::EnvVar cache("XDG_CACHE_HOME", cacheHome.c_str());
    SingleInstance first;
    ASSERT_EQ(first.TakeLock(), InstanceGuard::Lock::Taken);
    ASSERT_GT(first.SocketPath().size(), 108u);
    ASSERT_TRUE(first.Listen());
    int raised = 0;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++raised; });

    // One caller says nothing and stays, another sends garbage.
    const std::string socketPath = first.SocketPath();
    auto connectTo = [&] {
        // The path does not fit an address, so the caller connects through
        // /proc/self/fd/<n>/<name>, where n is an O_PATH handle on the runtime folder.
        const int dirFd = ::open(first.RuntimeFolder().c_str(), O_PATH | O_DIRECTORY);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "/proc/self/fd/%d/%s", dirFd,
                      std::string(NamePart(socketPath)).c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(dirFd);
        return fd;
    };
    const int silent = connectTo();
    const int noisy = connectTo();
    // 5000 bytes of 0xff form no valid request.
    const std::string garbage(5000, '\xff');
    EXPECT_GT(::send(noisy, garbage.data(), garbage.size(), MSG_NOSIGNAL), 0);
    // The wait gives the first instance time to read the garbage before the real request comes.
    QTest::qWait(50);

    SingleInstance second;
    EXPECT_EQ(second.TakeLock(), InstanceGuard::Lock::HeldByAnother);
    EXPECT_TRUE(second.RaiseRunningInstance());
    // The silent and the garbage callers together raise nothing, and the real request raises
    // exactly once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000));
    ::close(silent);
    ::close(noisy);
    QTest::qWait(50);
    // Closing the two connections afterwards raises no further activation.
    EXPECT_EQ(raised, 1);
}
