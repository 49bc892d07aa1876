// The dress table: view names and slot kinds from the lines of "dress.txt",
// and the loader over a file with the kinds of lines real tables hold.
#include "world/DressTable.h"

#include "System/ArcFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::WriteFileBytes;

namespace {

class DressTableTest : public TempDirTest {
protected:
    void TearDown() override
    {
        ClearArcFolder();
        TempDirTest::TearDown();
    }
};

} // namespace

TEST(DressTableLine, ViewNamesAndKinds)
{
    const struct {
        const char* line;
        std::int32_t id;
        const char* model;
        const char* view;
        std::int32_t kind;
    } cases[] = {
        {"100 a_man_coat.msh", 100, "a_man_coat.msh", "a_man_coat_.msh", 2},
        {"1425 p_woman_face.dds", 1425, "p_woman_face.dds", "p_woman_face_.an", 100},
        {"1421 first.x.dds", 1421, "first.x.dds", "first_.an", -1},
        {"1432 nodot_woman_hair", 1432, "nodot_woman_hair", ".an", 101},
        {"1433 p_woman_face.dds", 1433, "p_woman_face.dds", "p_woman_face.dds", 100},
        {"7 x_woman_one", 7, "x_woman_one", "x_woman_one", 150},
        // "stone" holds "one": a garment's view name, whatever the slot.
        {"12 stone_man_hair.msh", 12, "stone_man_hair.msh", "stone_man_hair_.msh", 1},
        // A garment word wins over the picture-animation range.
        {"1430 b_woman_shoes.msh", 1430, "b_woman_shoes.msh", "b_woman_shoes_.msh", 105},
        // The first suffix of the table that the name holds decides.
        {"3 m_man_face_man_hair.msh", 3, "m_man_face_man_hair.msh", "m_man_face_man_hair.msh", 0},
        {"-5 w_woman_set.msh", -5, "w_woman_set.msh", "w_woman_set.msh", 200},
        {"6 m_man_set.msh", 6, "m_man_set.msh", "m_man_set.msh", 201},
        {"8 m_man_starface.msh", 8, "m_man_starface.msh", "m_man_starface.msh", 51},
        {"9 w_woman_mask.msh", 9, "w_woman_mask.msh", "w_woman_mask.msh", 157},
        {"10\tm_man_lingdang.msh trailing words", 10, "m_man_lingdang.msh", "m_man_lingdang.msh", 9},
    };
    for (const auto& c : cases) {
        std::int32_t id = 0;
        DressEntry entry;
        ASSERT_TRUE(CDressTable::ParseLine(c.line, id, entry)) << c.line;
        EXPECT_EQ(id, c.id) << c.line;
        EXPECT_EQ(entry.modelFile, c.model) << c.line;
        EXPECT_EQ(entry.viewName, c.view) << c.line;
        EXPECT_EQ(entry.kind, c.kind) << c.line;
    }

    for (const char* bad : {"a_man_coat.msh", "100", "", "x 100 a.msh"}) {
        std::int32_t id = 0;
        DressEntry entry;
        EXPECT_FALSE(CDressTable::ParseLine(bad, id, entry)) << bad;
    }

    // A name is read up to 99 characters.
    std::int32_t id = 0;
    DressEntry entry;
    ASSERT_TRUE(CDressTable::ParseLine(("1 " + std::string(120, 'n')).c_str(), id, entry));
    EXPECT_EQ(entry.modelFile.size(), 99u);
}

TEST_F(DressTableTest, LoadsTheFileLaterLinesWinUnknownIdsAddEmptyEntries)
{
    std::filesystem::create_directories("Datas");
    WriteFileBytes("Datas/dress.txt", "100 a_man_coat.msh\r\n"
                                "\r\n"
                                "no number here\r\n"
                                "200 b_woman_hair.msh\r\n"
                                "100 c_man_pant.msh\n"
                                "300 d_woman_glass.msh");
    CDressTable table;
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(GetArcFolder(), "Datas.bin");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[100].modelFile, "c_man_pant.msh");
    EXPECT_EQ(table[100].viewName, "c_man_pant_.msh");
    EXPECT_EQ(table[100].kind, 3);
    EXPECT_EQ(table[200].kind, 101);
    EXPECT_EQ(table[300].modelFile, "d_woman_glass.msh");

    const DressEntry& unknown = table[4242];
    EXPECT_TRUE(unknown.modelFile.empty());
    EXPECT_TRUE(unknown.viewName.empty());
    EXPECT_EQ(unknown.kind, -1);
    EXPECT_EQ(table.size(), 4u);
}

TEST_F(DressTableTest, MissingFileLeavesTheTableAsItWas)
{
    CDressTable table;
    table[5].modelFile = "kept.msh";
    EXPECT_FALSE(table.Load());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[5].modelFile, "kept.msh");
    // The process's table is one object.
    EXPECT_EQ(&GetDressTable(), &GetDressTable());
}
