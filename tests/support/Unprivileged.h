#pragma once
#include <functional>
#include <optional>
#include <string>

namespace vorlix::test {

// The user id that tests drop to when they run as root (nobody).
constexpr unsigned kUnprivilegedId = 65534;

// Runs body in a child process as an unprivileged user and gives back what it
// returned. As root the child drops to kUnprivilegedId first, so that permissions
// refuse it as they would refuse a user; as a user it stays that user. folder must
// be reachable for the child (the caller opens its tree to others first). Returns
// nothing, with why in reason, when that cannot be done.
std::optional<std::string> RunUnprivileged(const std::string& folder, const std::function<std::string()>& body,
                                           std::string& reason);

// Lets every user search path and the folders above it (mkdtemp makes 0700).
void OpenToOthers(const std::string& path);

} // namespace vorlix::test
