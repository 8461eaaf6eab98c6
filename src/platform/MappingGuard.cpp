#include "platform/MappingGuard.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <mutex>

namespace vorlix {

namespace {

// A signal's handler belongs to the whole process, so its state lives here and
// not in an object; each thread guards its own read.
struct sigaction previousAction;
thread_local sigjmp_buf* tJump = nullptr;
thread_local const char* tLow = nullptr;
thread_local const char* tHigh = nullptr;

void onSigbus(int sig, siginfo_t* info, void* context)
{
    const auto* addr = static_cast<const char*>(info->si_addr);
    if (tJump && addr >= tLow && addr < tHigh)
        siglongjmp(*tJump, 1);
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(sig, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(sig);
    } else {
        // Returning re-runs the faulting access, which now takes the default action.
        ::signal(SIGBUS, SIG_DFL);
    }
}

void installHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onSigbus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    });
}

} // namespace

bool GuardMappingRead(const void* begin, const void* end, void (*read)(void* context), void* context)
{
    installHandler();
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        tJump = nullptr;
        return false;
    }
    tLow = static_cast<const char*>(begin);
    tHigh = static_cast<const char*>(end);
    tJump = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    read(context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tJump = nullptr;
    return true;
}

} // namespace vorlix
