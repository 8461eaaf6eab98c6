/*
 * Packs this build into a Debian package with CPack in a temporary folder, then runs lintian on
 * it; the test is skipped when lintian is not installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "ChildProcess.h"
#include "TempDir.h"

using vorlix::test::ChildResult;
using vorlix::test::RunChild;
using vorlix::test::TempDir;

// The Debian package of this build, packed by CPack as scripts/package.sh packs it,
// passes lintian without an error or a warning.
TEST(Package, LintianFindsNoErrorAndNoWarning)
{
    if (RunChild({"sh", "-c", "command -v lintian"}).status != 0)
        GTEST_SKIP() << "lintian is not installed";
    TempDir out;
    const ChildResult pack =
        RunChild({VORLIX_CPACK, "--config", VORLIX_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", out.path()});
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    std::string deb;
    // If several .deb files were written, the last one iterated is kept; an empty name means none
    // was written.
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << pack.out;

    // "--fail-on error,warning" makes warnings give a nonzero status too, and a display limit of 0
    // lists every tag.
    const ChildResult lint = RunChild({"lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", deb});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    // Also looks for any output line starting with an E: or W: tag, so a finding is caught even if
    // the status is 0.
    EXPECT_FALSE(std::regex_search(lint.out, std::regex(R"((^|\n)[EW]: )"))) << lint.out;
}
