#include "platform/FontFace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Faces opened on several threads while the configuration is still being
// prepared find what a face opened afterwards finds, and preparing again
// changes nothing.
TEST(FontFaceTest, OpensWhileTheLookupIsPreparedFindTheSameFace)
{
    platform::FontFace::PrepareLookup();
    std::vector<std::string> paths(3);
    std::vector<std::thread> threads;
    for (std::string& path : paths)
        threads.emplace_back([&path] {
            if (const auto face = platform::FontFace::Open("SimSun", 12, 400, false))
                path = face->FilePath();
        });
    for (std::thread& t : threads)
        t.join();
    platform::FontFace::PrepareLookup();
    const auto later = platform::FontFace::Open("SimSun", 12, 400, false);
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->FilePath().empty());
    for (const std::string& path : paths)
        EXPECT_EQ(path, later->FilePath());
}

} // namespace
