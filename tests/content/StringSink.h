#pragma once
#include <algorithm>
#include <string>
#include <string_view>

#include "content/TextSink.h"

namespace vorlix::test {

// Keeps what it is given; stops taking after limit bytes.
class StringSink : public TextSink {
public:
    void BeginSegment(std::string_view) override {}
    bool Write(const void* data, size_t length) override
    {
        text.append(static_cast<const char*>(data), length);
        largestWrite = std::max(largestWrite, length);
        return text.size() < limit;
    }
    std::string text;
    size_t largestWrite = 0;
    size_t limit = size_t(-1);
};

} // namespace vorlix::test
