// The settings file as an attacker or an accident leaves it: window bounds far
// off or far too large, a read-only file, a byte order mark, a huge file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "WindowParts.h"
#include "XdgHome.h"
#include "mainwindow/TfrmVorlix.h"
#include "mainwindow/WindowPlacement.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::Parts;

TEST(WindowPlacement, StoredBoundsAreCutToTheScreens)
{
    // A wide primary screen and a second one to its right.
    const QList<QRect> screens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
    const QRect current(553, 240, 814, 560);
    const QSize minimum(150, 50);
    const struct {
        const char* bounds;
        QRect placed;
    } cases[] = {
        {"0;0;2147483647;2147483647;0;", {0, 0, 1920, 1040}},    // as large as the screen, no larger
        {"0;0;20000;20000;0;", {0, 0, 1920, 1040}},
        {"30000;30000;600;400;0;", {660, 320, 600, 400}},         // off every screen: centred on the primary
        {"-2147483648;-2147483648;600;400;0;", {660, 320, 600, 400}},
        {"100;-5000;600;400;0;", {660, 320, 600, 400}},           // title bar above the screen
        {"-750;100;800;600;0;", {560, 220, 800, 600}},            // only 50 pixels of it on screen
        {"-700;100;800;600;0;", {-700, 100, 800, 600}},           // 100 pixels: the user can take hold of it
        {"2000;100;900;700;0;", {2000, 100, 900, 700}},           // on the second screen, as stored
        {"2000;100;5000;5000;0;", {1920, 0, 1280, 1024}},         // cut to the second screen and pulled onto it
        {"0;0;10;10;0;", {0, 0, 150, 50}},                        // not below the window's minimum
        {"10;20;", {10, 20, 814, 560}},                           // the size was not stored: as it is
        {";;;;", current},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounds);
        EXPECT_EQ(PlaceStoredBounds(ParseStoredBounds(c.bounds), current, screens, minimum), c.placed);
    }
}

namespace {

class StoredState : public ::testing::Test {
protected:
    std::string IniPath() const { return home.config() + "/vorlix/vorlix.ini"; }
    void WriteIni(const std::string& text) const
    {
        fs::create_directories(home.config() + "/vorlix");
        std::ofstream(IniPath(), std::ios::binary) << text;
    }
    std::unique_ptr<TfrmVorlix> Open()
    {
        auto w = std::make_unique<TfrmVorlix>(program, std::string());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    test::XdgHome home;
    std::string program = home.dir() / "bin/vorlix";
};

} // namespace

TEST_F(StoredState, HugeOrFarOffBoundsGiveAWindowOnTheScreen)
{
    for (const char* bounds : {"0;0;2147483647;2147483647;0;", "30000;30000;600;400;0;", "-30000;40;600;400;0;"}) {
        SCOPED_TRACE(bounds);
        WriteIni(std::string("[Form1]\nBounds=") + bounds + "\n");
        auto w = Open();
        EXPECT_LE(w->width(), Screen().width());
        EXPECT_LE(w->height(), Screen().height());
        EXPECT_TRUE(Screen().intersects(w->frameGeometry())) << w->x() << "," << w->y();
    }
}

TEST(WindowPlacement, TheFirstSizeFollowsTheScreen)
{
    const struct {
        QRect screen;
        QSize size;
    } cases[] = {
        {{0, 0, 1920, 1080}, {1440, 810}},
        {{0, 0, 1024, 768}, {814, 576}},
        {{0, 27, 2560, 1413}, {1920, 1059}}, // below a panel
        {{0, 0, 800, 600}, {760, 560}},      // the design width is more than the screen has
        {{0, 0, 640, 480}, {608, 456}},      // a screen smaller than the design
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.width());
        EXPECT_EQ(FirstWindowSize(c.screen), c.size);
    }
}

TEST_F(StoredState, WithoutBoundsTheWindowTakesItsSizeFromTheScreen)
{
    auto w = Open();
    EXPECT_EQ(w->size(), FirstWindowSize(Screen()));
    EXPECT_TRUE(Screen().contains(w->frameGeometry())) << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
}

TEST_F(StoredState, ReadOnlyFileIsReadButNotReplaced)
{
    const std::string text = "[Form1]\ncbCase=1\n";
    WriteIni(text);
    ::chmod(IniPath().c_str(), 0444);
    {
        auto w = Open();
        EXPECT_TRUE(Parts(*w).cbCase->isChecked());
        Parts(*w).cbCase->setChecked(false);
        w->close();
    }
    std::ifstream in(IniPath());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST_F(StoredState, ByteOrderMarkAndHugeFiles)
{
    WriteIni("\xEF\xBB\xBF[Form1]\ncbCase=1\n");
    {
        auto w = Open();
        EXPECT_TRUE(Parts(*w).cbCase->isChecked());
        w->close();
    }
    std::string written;
    {
        std::ifstream in(IniPath(), std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(written.rfind("[Form1]\ncbCase=1\n", 0), 0u) << written.substr(0, 40);

    // 8 MB of blank lines: not ours; the defaults, and the file stays as it is.
    const std::string huge = "[Form1]\ncbCase=1\n" + std::string(8 << 20, '\n');
    WriteIni(huge);
    {
        auto w = Open();
        EXPECT_FALSE(Parts(*w).cbCase->isChecked());
        w->close();
    }
    EXPECT_EQ(fs::file_size(IniPath()), huge.size());
}
