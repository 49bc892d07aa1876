// What the desktop companion finds in the sample installation for the demo
// world the development server serves: every song the server's
// configuration offers has its keyboard chart, music and dance script,
// and the header the jukebox's answer carries is the one of the chart on
// disk; every item of dancer's wardrobe has its row of the dress table
// with a mesh, or for a ring its flat picture.
#include "Note/NoteChart.h"
#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "platform/ByteIO.h"
#include "platform/Image.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/ChartHeaders.h"
#include "tools/devserver/World.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;

class CompanionSampleTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
    }
    void TearDown() override
    {
        CloseSampleInstall();
        TempDirTest::TearDown();
    }

    static bool HasEntry(const std::string& folder, const std::string& name, std::vector<std::uint8_t>& bytes)
    {
        const CArcFolderScope scope(folder);
        return CPackFile::ReadWhole(name, bytes) && !bytes.empty();
    }
};

devserver::World DemoWorld()
{
    std::string error;
    auto world = devserver::ParseWorld(ReadFileBytes(testing_support::SourceDir() + "/data/world.txt"), "world.txt",
                                       error);
    EXPECT_TRUE(world) << error;
    return world ? std::move(*world) : devserver::World{};
}

// Song n of the list's keyboard group is the n-th entry of group 1; the
// server's headers of the song with id n + 1 modulo 10000 hold the dance
// mat's header, then the keyboard's.
TEST_F(CompanionSampleTest, EveryOfferedSongHasItsChartMusicAndDanceAndTheServersHeader)
{
    const std::filesystem::path music = BuiltProgram("install") / "music";
    const std::string list = ReadFileBytes(music / "Songlist.dat");
    ASSERT_GE(list.size(), 2u);
    constexpr std::size_t kEntry = 756;
    std::vector<std::string> keyboard;
    for (std::size_t at = 2; at + kEntry <= list.size(); at += kEntry) {
        const char* entry = list.data() + at;
        std::uint32_t group = 0;
        std::memcpy(&group, entry + 452, 4);
        if (group == 1)
            keyboard.emplace_back(entry, strnlen(entry, 64));
    }
    devserver::ChartHeaders charts;
    std::string error;
    ASSERT_TRUE(devserver::LoadChartHeaders((BuiltProgram("tools/devserver/devserver").parent_path() / "charts").string(),
                                            charts, error))
        << error;
    const std::vector<std::uint32_t> offered = devserver::SongIndexes(charts);
    ASSERT_FALSE(offered.empty());
    for (const std::uint32_t n : offered) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, keyboard.size());
        const std::string& chart = keyboard[n];
        ASSERT_GT(chart.size(), 4u);
        EXPECT_EQ(chart.substr(chart.size() - 4), "K.gn");
        const std::string stem = chart.substr(0, chart.size() - 4);
        EXPECT_TRUE(std::filesystem::exists(music / (stem + ".ogg")));
        std::vector<std::uint8_t> script;
        EXPECT_TRUE(HasEntry("Datas\\Dance.bin", stem + ".dps", script));

        const devserver::Bytes* pair = nullptr;
        for (const auto& [id, headers] : charts.bySong)
            if (static_cast<std::uint32_t>(id % 10000) == n + 1)
                pair = &headers;
        ASSERT_NE(pair, nullptr);
        NoteChartHeader header;
        ASSERT_TRUE(NoteChartHeader::FromBytes(
            std::span<const std::uint8_t>(pair->data() + NoteChartHeader::kSize, NoteChartHeader::kSize), header));
        EXPECT_EQ(header.magic, kNoteChartMagic);
        EXPECT_EQ(header.version, 1u);
        EXPECT_EQ(header.totalSize, std::filesystem::file_size(music / chart) + NoteChartHeader::kSize);
        EXPECT_EQ(header.BlockCrc(), header.headerCrc);
    }
}

// The wardrobe shows dancer's items below slot 400 whose term has not run
// out: a mesh for each, on the hand mannequin for a glove of kind 104, and
// for a ring (1421 to 1432) the picture of its ".an" name.
TEST_F(CompanionSampleTest, EveryItemOfDancersWardrobeCanBeShown)
{
    CDressTable table;
    ASSERT_TRUE(table.Load());
    bool ring = false, womansGlove = false;
    std::size_t shown = 0;
    for (const devserver::Item& item : DemoWorld().items) {
        const bool isRing = item.code >= 1421 && item.code <= 1432;
        if (item.owner != "dancer" || item.slot >= 400 || item.expired || (item.fits < 0 && !isRing))
            continue;
        SCOPED_TRACE(item.code);
        ++shown;
        ASSERT_TRUE(table.Contains(item.code));
        const DressEntry& entry = table.Find(item.code);
        std::vector<std::uint8_t> bytes;
        if (isRing) {
            ring = true;
            const std::string& name = entry.viewName;
            ASSERT_GT(name.size(), 3u);
            ASSERT_EQ(name.substr(name.size() - 3), ".an");
            ASSERT_TRUE(HasEntry("Datas.bin", "UI/Item2D_Pack/" + name.substr(0, name.size() - 3) + ".png", bytes));
            platform::Image picture;
            ASSERT_TRUE(platform::DecodePng(bytes.data(), bytes.size(), picture));
            EXPECT_GT(picture.width, 0u);
            continue;
        }
        womansGlove = womansGlove || entry.kind == 104;
        EXPECT_TRUE(HasEntry("Datas\\Avatar.bin", entry.viewName, bytes)) << entry.viewName;
    }
    EXPECT_GE(shown, 13u);
    EXPECT_TRUE(ring);
    EXPECT_TRUE(womansGlove);
}

} // namespace
