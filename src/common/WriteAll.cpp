/*
 * Loops write until every byte of the text is out or a call fails.
 */
#include "common/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace vorlix {

bool WriteAll(int fd, std::string_view text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal before writing is retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace vorlix
