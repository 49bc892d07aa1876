// The development server's chart headers: one file of two 84-byte headers
// per song id in its charts folder, kept as the game start sends them.
#include "tools/devserver/ChartHeaders.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testing_support::WriteFileBytes;

namespace {

class DevServerChartsTest : public TempDirTest {};

TEST_F(DevServerChartsTest, ReadsTheHeaderPairOfEachSongId)
{
    std::filesystem::create_directories("charts");
    std::string pair(168, '\0');
    for (std::size_t i = 0; i < pair.size(); ++i)
        pair[i] = char(i);
    WriteFileBytes("charts/10001.hdr", pair);
    WriteFileBytes("charts/10002.hdr", std::string(168, 'k'));
    // Files that are not a song's headers are passed over.
    WriteFileBytes("charts/readme.txt", "not a header");
    WriteFileBytes("charts/song.hdr", std::string(168, 'x'));

    devserver::ChartHeaders headers;
    std::string error;
    ASSERT_TRUE(devserver::LoadChartHeaders("charts", headers, error)) << error;
    ASSERT_EQ(headers.bySong.size(), 2u);
    const devserver::Bytes* first = headers.Find(10001);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->size(), 168u);
    // The mat's header is the first 84 bytes, the keyboard's the next.
    EXPECT_EQ((*first)[0], 0);
    EXPECT_EQ((*first)[84], 84);
    EXPECT_EQ(headers.Find(10003), nullptr);
}

TEST_F(DevServerChartsTest, AFolderThatIsNotThereHoldsNoHeaders)
{
    devserver::ChartHeaders headers;
    headers.bySong[1] = devserver::Bytes(168);
    std::string error;
    EXPECT_TRUE(devserver::LoadChartHeaders("charts", headers, error));
    EXPECT_TRUE(headers.bySong.empty());
}

TEST_F(DevServerChartsTest, AHeaderFileOfAnotherSizeIsRefused)
{
    std::filesystem::create_directories("charts");
    WriteFileBytes("charts/10001.hdr", std::string(168, 'a'));
    WriteFileBytes("charts/10002.hdr", std::string(84, 'b'));
    devserver::ChartHeaders headers;
    std::string error;
    EXPECT_FALSE(devserver::LoadChartHeaders("charts", headers, error));
    EXPECT_NE(error.find("10002.hdr"), std::string::npos) << error;
    EXPECT_TRUE(headers.bySong.empty());
}

} // namespace
