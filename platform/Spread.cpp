#include "platform/Spread.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void Spread(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& job)
{
    // A thread for fewer than a few jobs costs more than it saves.
    constexpr std::size_t kJobsPerThread = 4;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    helpers = std::min({helpers, cores - 1, count / kJobsPerThread});

    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                job(i);
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are, and this one, do it all.
    }
    work();
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
