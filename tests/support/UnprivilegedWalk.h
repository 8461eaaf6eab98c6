#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "Unprivileged.h"

namespace vorlix::test {

// Walks as an unprivileged user over a tree that others may only partly see.
// Permissions do not stop root, so the tree must belong to another user than the
// walker: the test is skipped unless it runs as root.
class UnprivilegedWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the tree must belong to another user than the walker: run as root";
    }

    // Others may not even list the folder.
    static void Unlistable(const std::string& folder) { ::chmod(folder.c_str(), 0700); }
    // Others list the folder, but cannot reach into it.
    static void ListOnly(const std::string& folder) { ::chmod(folder.c_str(), 0744); }
    // Others cannot read the file.
    static void Unreadable(const std::string& file) { ::chmod(file.c_str(), 0600); }

    // Runs body as the unprivileged user over the tree at root and gives back its
    // text; nothing, with why in Why(), when that cannot be done here.
    std::optional<std::string> AsUser(const std::string& root, const std::function<std::string()>& body)
    {
        OpenToOthers(root);
        return RunUnprivileged(root, body, why_);
    }
    const std::string& Why() const { return why_; }

private:
    std::string why_;
};

} // namespace vorlix::test
