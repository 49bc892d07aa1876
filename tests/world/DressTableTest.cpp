// The dress table: view names and slot kinds from the lines of "dress.txt",
// and the loader over a file with the kinds of lines real tables hold.
#include "world/DressTable.h"

#include "System/ArcFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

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

    // The name may follow the number directly, as the C library's "%d %s"
    // reads it, and the number may carry a sign.
    {
        std::int32_t id = 0;
        DressEntry entry;
        ASSERT_TRUE(CDressTable::ParseLine("+42m_man_hair.msh", id, entry));
        EXPECT_EQ(id, 42);
        EXPECT_EQ(entry.modelFile, "m_man_hair.msh");
        ASSERT_TRUE(CDressTable::ParseLine("-2147483648 a.msh", id, entry));
        EXPECT_EQ(id, INT32_MIN);
        const std::string longest = std::string(95, 'n') + ".msh";
        ASSERT_TRUE(CDressTable::ParseLine(("1 " + longest).c_str(), id, entry));
        EXPECT_EQ(entry.modelFile, longest);
    }

    const std::string tooLong = "1 " + std::string(96, 'n') + ".msh";
    const char* const bad[] = {
        "a_man_coat.msh",
        "100",
        "100   \t",
        "",
        "x 100 a.msh",
        "- 5 a.msh",
        "+ a.msh",
        // Ids beyond 32 bits are refused, not wrapped or clamped.
        "2147483648 a_man_coat.msh",
        "-2147483649 a_man_coat.msh",
        "99999999999999999999999 a_man_coat.msh",
        // A name cut to its field would name another file.
        tooLong.c_str(),
    };
    for (const char* line : bad) {
        std::int32_t id = 0;
        DressEntry entry;
        EXPECT_FALSE(CDressTable::ParseLine(line, id, entry)) << line;
    }
}

TEST_F(DressTableTest, LoadsTheFileLaterLinesWinUnknownIdsAreNotAdded)
{
    std::filesystem::create_directories("Datas");
    WriteFileBytes("Datas/dress.txt", "100 a_man_coat.msh\r\n"
                                "\r\n"
                                "no number here\r\n"
                                "200 b_woman_hair.msh\r\n"
                                "400 " + std::string(120, 'n') + "_man_coat.msh\n"
                                "100 c_man_pant.msh\n"
                                "300 d_woman_glass.msh");
    CDressTable table;
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(GetArcFolder(), "Datas.bin");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.Find(100).modelFile, "c_man_pant.msh");
    EXPECT_EQ(table.Find(100).viewName, "c_man_pant_.msh");
    EXPECT_EQ(table.Find(100).kind, 3);
    EXPECT_EQ(table.Find(200).kind, 101);
    EXPECT_EQ(table.Find(300).modelFile, "d_woman_glass.msh");
    EXPECT_FALSE(table.Contains(400));

    // Ids from the server that the table does not hold: one empty entry,
    // and the table does not grow.
    for (std::int32_t id : {4242, 0, -1, INT32_MAX}) {
        const DressEntry& unknown = table.Find(id);
        EXPECT_TRUE(unknown.modelFile.empty()) << id;
        EXPECT_TRUE(unknown.viewName.empty()) << id;
        EXPECT_EQ(unknown.kind, -1) << id;
    }
    EXPECT_EQ(table.size(), 3u);
    EXPECT_FALSE(table.Contains(4242));

    // A NUL in the text ends it.
    CDressTable cut;
    const char text[] = "1 a_man_face.msh\n\0" "2 b_man_hair.msh\n";
    cut.LoadFromText(text, sizeof text - 1);
    EXPECT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut.Find(1).kind, 0);
}

TEST_F(DressTableTest, MissingFileLeavesTheTableAsItWas)
{
    CDressTable table;
    table.Set(5, {"kept.msh", "kept.msh", 2});
    EXPECT_FALSE(table.Load());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.Find(5).modelFile, "kept.msh");
    // The process's table is one object.
    EXPECT_EQ(&GetDressTable(), &GetDressTable());
}
