#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include "XdgHome.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/TfrmVorlix.h"

using namespace vorlix;

namespace {

class SingleInstanceRun : public ::testing::Test {
protected:
    void Start(QProcess& p, const std::string& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
        return QTest::qWaitFor([this] {
            QLocalSocket s;
            s.connectToServer(QString::fromStdString(home.runtime() + "/vorlix.socket"));
            return s.waitForConnected(100);
        }, 20000);
    }
    std::string StoredPath() const
    {
        std::ifstream in(home.config() + "/vorlix/vorlix.ini");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Path=", 0) == 0)
                return line.substr(5);
        }
        return "<missing>";
    }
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
    Start(a, first);
    ASSERT_TRUE(Listening());
    Start(b, second);
    ASSERT_TRUE(b.waitForFinished(20000));
    EXPECT_EQ(b.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(b.exitCode(), 0);
    QTest::qWait(200);
    EXPECT_EQ(a.state(), QProcess::Running);
    Stop(a);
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
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);

    QProcess a, b;
    Start(a, "");
    ASSERT_TRUE(Listening());
    EXPECT_EQ(a.state(), QProcess::Running);
    Start(b, "");
    ASSERT_TRUE(b.waitForFinished(20000));
    EXPECT_EQ(b.exitCode(), 0);
    Stop(a);
}

TEST(SingleInstance, ActivationRestoresAMinimisedWindow)
{
    test::XdgHome home;
    SingleInstance first;
    ASSERT_FALSE(first.AlreadyRunning());
    ASSERT_TRUE(first.Listen());
    EXPECT_EQ(first.RuntimeFolder(), home.runtime());
    TfrmVorlix window(home.dir() / "bin/vorlix", "");
    QObject::connect(&first, &SingleInstance::ActivationRequested, &window, &TfrmVorlix::Activate);
    window.showMinimized();
    QTest::qWait(50);
    ASSERT_TRUE(window.isMinimized());

    SingleInstance second;
    EXPECT_TRUE(second.AlreadyRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, 5000));
    EXPECT_TRUE(window.isVisible());
    window.close();
}

TEST(SingleInstance, RuntimeFolderOfAnotherUserIsNotUsed)
{
    test::XdgHome home;
    // A runtime folder that others can enter is not private: the fallback is used.
    ::chmod(home.runtime().c_str(), 0755);
    SingleInstance guard("vorlix-test-" + std::to_string(::getpid()));
    const std::string folder = guard.RuntimeFolder();
    EXPECT_NE(folder, home.runtime());
    EXPECT_EQ(folder, "/tmp/vorlix-test-" + std::to_string(::getpid()) + "-" + std::to_string(::getuid()));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::rmdir(folder.c_str());
}
