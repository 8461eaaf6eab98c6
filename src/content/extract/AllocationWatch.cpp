// malloc and its kin, defined in the program, take the place of the C
// library's for every library loaded into it (glibc's documented way of
// replacing them); they hand each call on to the C library's own.
#include "content/extract/AllocationWatch.h"

#include <sys/socket.h>

#include <atomic>
#include <cstddef>

#include "content/extract/ExtractProtocol.h"
#include "platform/HelperProcess.h"

namespace vorlix {

namespace {

std::atomic<bool> failed{false};

void NoteFailure()
{
    if (failed.exchange(true))
        return;
    // No allocation here: one record straight onto the socket.
    const auto record = ExtractRecord::AllocationFailed;
    ::send(kHelperSocketFd, &record, 1, MSG_NOSIGNAL);
}

} // namespace

void StartAllocationWatch()
{
    failed = false;
}

bool AllocationFailed()
{
    return failed;
}

} // namespace vorlix

#ifndef VORLIX_EXTRACT_SANITIZED
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    void* block = __libc_malloc(size);
    if (!block)
        vorlix::NoteFailure();
    return block;
}

void* calloc(size_t count, size_t size)
{
    void* block = __libc_calloc(count, size);
    if (!block && count != 0 && size != 0)
        vorlix::NoteFailure();
    return block;
}

void* realloc(void* block, size_t size)
{
    void* moved = __libc_realloc(block, size);
    if (!moved && size != 0)
        vorlix::NoteFailure();
    return moved;
}

void free(void* block)
{
    __libc_free(block);
}
}
#endif
