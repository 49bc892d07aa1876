#include "platform/Spread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(SpreadTest, RunsEveryJobOnceOnAtMostTheGivenThreads)
{
    struct Case {
        std::size_t count, helpers;
    };
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{7, 0}, Case{200, 3}, Case{200, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.count << " jobs, " << c.helpers << " helpers");
        std::vector<std::atomic<int>> runs(c.count);
        std::mutex lock;
        std::set<std::thread::id> threads;
        platform::Spread(c.count, c.helpers, [&](std::size_t i) {
            ++runs[i];
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(runs[i], 1) << "job " << i;
        EXPECT_LE(threads.size(), c.helpers + 1);
    }
}

TEST(SpreadTest, AThrowingJobLeavesTheOthersToRunAndItsErrorReachesTheCaller)
{
    constexpr std::size_t kJobs = 64;
    std::vector<std::atomic<int>> runs(kJobs);
    try {
        platform::Spread(kJobs, 3, [&](std::size_t i) {
            ++runs[i];
            if (i == 5 || i == 40)
                throw std::runtime_error("job " + std::to_string(i));
        });
        FAIL() << "no exception came back";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what == "job 5" || what == "job 40") << what;
    }
    for (std::size_t i = 0; i < kJobs; ++i)
        EXPECT_EQ(runs[i], 1) << "job " << i;
}

} // namespace
