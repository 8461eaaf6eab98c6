/*
 * Installs the build stripped into a temporary prefix, walks bin and lib/vorlix for ELF files, and
 * checks readelf's section list of each for .comment. It then requires that vorlix-find and
 * libvorlix_pdf.so were checked, so a walk that finds nothing cannot pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "TempDir.h"

using vorlix::test::ChildResult;
using vorlix::test::RunChild;
using vorlix::test::TempDir;

namespace {

bool IsElf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read and counts as not ELF.
    return in.read(magic, 4) && std::string(magic, 4) == "\x7f" "ELF";
}

} // namespace

// Installed stripped, as the package is made, no program and none of their own
// files under lib/vorlix keeps the compiler's .comment section.
TEST(StrippedInstall, NoProgramOrOwnLibraryKeepsTheCompilersComment)
{
    TempDir prefix;
    const ChildResult install = RunChild({VORLIX_CMAKE, "--install", VORLIX_BUILD_DIR, "--prefix", prefix.path(), "--strip"});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    std::vector<std::string> checked;
    for (const char* folder : {"bin", "lib/vorlix"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix / folder)) {
            if (!entry.is_regular_file() || !IsElf(entry.path()))
                continue;
            const ChildResult sections = RunChild({"readelf", "-S", "-W", entry.path()});
            ASSERT_EQ(sections.status, 0) << sections.err;
            // The spaces on both sides keep longer section names that contain .comment from
            // matching.
            EXPECT_EQ(sections.out.find(" .comment "), std::string::npos) << entry.path();
            checked.push_back(entry.path().filename());
        }
    }
    EXPECT_NE(std::find(checked.begin(), checked.end(), "vorlix-find"), checked.end());
    EXPECT_NE(std::find(checked.begin(), checked.end(), "libvorlix_pdf.so"), checked.end());
}
