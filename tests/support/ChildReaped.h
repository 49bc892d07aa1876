/*
 * Whether a child of the test process that the code under test started has
 * been reaped, looked at without reaping it: a zombie the test reaped itself
 * would hide the fault it looks for.
 */
#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace testing_support {

// True once `pid` is no child of ours any more (gone from the process
// table), within `limit`.
inline bool ChildReapedWithin(int pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace testing_support
