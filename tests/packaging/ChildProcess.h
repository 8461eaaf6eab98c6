#pragma once
#include <string>
#include <vector>

namespace vorlix::test {

struct ChildResult {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// Runs a program (looked up in PATH) to its end and collects what it wrote.
// env entries "NAME=VALUE" set a variable for the child, a bare "NAME" removes it;
// cwd, when given, is the child's working folder.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     const std::string& cwd = {});

} // namespace vorlix::test
