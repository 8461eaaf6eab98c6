#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProcess.h"
#include "XdgHome.h"
#include "mainwindow/FolderMenuEntry.h"

using namespace vorlix;

// The entry the program writes for the folder menu lives beside the installed menu
// entry org.example.vorlix.desktop and must not take its id: an entry in $XDG_DATA_HOME wins
// over one of the same id in $XDG_DATA_DIRS, and this one, NoDisplay, would take
// Vorlix out of the application menu and its window's icon with it.
TEST(DesktopEntries, FolderEntryHasItsOwnIdAndIsValid)
{
    test::XdgHome home;
    EXPECT_NE(std::filesystem::path(FolderMenuEntry::FilePath()).filename(), "org.example.vorlix.desktop");

    // A program folder that needs quoting in Exec.
    ASSERT_TRUE(FolderMenuEntry::Install("/opt/Vorlix $neu \"Test\"/vorlix"));
    const test::ChildResult r = test::RunChild({"desktop-file-validate", FolderMenuEntry::FilePath()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
}
