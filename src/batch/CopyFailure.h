#pragma once
#include <string>

#include "platform/CopyFileAtomically.h"

namespace vorlix {

// A copy that was not made: the path it concerns (the copy's destination, or its
// source when that could not be read) and why, as the user reads it.
struct CopyFailure {
    std::string Path;
    std::string Reason;

    bool operator==(const CopyFailure&) const = default;
};

// The German reason of a copy that did not succeed.
std::string CopyFailureReason(const CopyResult& result);

} // namespace vorlix
