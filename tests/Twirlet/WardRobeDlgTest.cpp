// The wardrobe's cells, pages, kinds and overlays, and the try-on's request.
// Without a device the wardrobe renders nothing, but its pages, cells and
// overlays behave the same, so they are tested on the skins alone.
#include "tests/Twirlet/SkinFixture.h"

#include "Lerko/Msg.h"
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletMsg.h"
#include "Twirlet/WardRobeDlg.h"
#include "tests/game/Payload.h"
#include "world/DressTable.h"

#include <climits>

namespace {

constexpr std::uint32_t kBackNormal = 0xFF10A020, kForeNormal = 0xFF2040C0, kBackSelect = 0xFFE0C010,
                        kBackground = 0xFF808080;

// A 7001 of `count` items at positions 1, 2, ... with ids from `firstId`.
CMsg ItemList(int count, std::uint32_t firstId)
{
    Payload p;
    p.u32(std::uint32_t(count));
    for (int i = 0; i < count; ++i)
        p.u16(std::uint32_t(i + 1)).u32(firstId + std::uint32_t(i)).u32(0).u8(0).str("").u8(0).str("").u32(0);
    return p.Msg(twirlet_msg::kItemListAck);
}

class WardRobeTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        const std::string folder = "UI_Twirl/WardRobeDlg/";
        WriteSkin(folder + "WardRobe_Bg.png", CWardRobeDlg::kWidth, CWardRobeDlg::kHeight, kBackground);
        // The cell layers: a solid band along the top, the rest clear, so the
        // layer over each cell tells which one was drawn last.
        const auto band = [](std::uint32_t argb) {
            return [argb](int, int y) { return y < 4 ? argb : 0u; };
        };
        WriteSkin(folder + "WardRobe_Back_Normal.png", 65, 81, band(kBackNormal));
        WriteSkin(folder + "WardRobe_Fore_Normal.png", 65, 81, band(kForeNormal));
        WriteSkin(folder + "WardRobe_Back_Select.png", 65, 81, band(kBackSelect));
        m_core.GetUserInfo()->wornItems.fill(INT_MAX);
    }

    void Items(int count, std::uint32_t firstId = 900)
    {
        CMsg list = ItemList(count, firstId);
        m_core.OnMessage(&list);
    }

    // The colour of the band over the cell in the grid canvas.
    std::uint32_t CellTop(const CWardRobeDlg& dialog, int cell) const
    {
        static constexpr int kX[6] = {185, 256, 327, 185, 256, 327}, kY[6] = {60, 60, 60, 146, 146, 146};
        const platform::Picture* grid = dialog.GridCanvas();
        return grid == nullptr ? 0 : grid->Pixel(kX[cell] - 185 + 30, kY[cell] - 60 + 1);
    }

    CTwirletCore m_core;
};

TEST(WardRobeTables, CellsIncludeBothEdgesAndNothingBetweenThem)
{
    const struct {
        int x, y, cell;
    } cases[] = {
        {185, 60, 0},  {250, 141, 0}, {251, 60, -1}, {256, 60, 1},  {327, 60, 2},  {392, 141, 2}, {393, 100, -1},
        {185, 146, 3}, {256, 227, 4}, {327, 146, 5}, {300, 141, 1}, {300, 142, -1}, {184, 60, -1}, {200, 59, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWardRobeDlg::CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(WardRobeTables, KindsChooseTheirSlotAndPlacement)
{
    const struct {
        int kind, slot;
        bool placed;
        float scale, height;
    } cases[] = {
        {0, 0, true, 9.0f, -550},   {2, 2, true, 5.5f, -240},     {4, 4, true, 10.0f, -400},
        {104, 4, true, 10.0f, -360}, {105, 5, true, 6.5f, -60},   {109, 9, true, 15.0f, -770},
        {50, 2, true, 5.5f, -240},  {57, 7, true, 10.0f, -600},   {150, 2, true, 5.5f, -220},
        {157, 7, true, 10.0f, -550}, {51, 0, true, 1.0f, 0},       {8, 8, true, 4.0f, -220},
        {10, 10, true, 1.0f, 0},    {-1, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(CWardRobeDlg::SlotOfKind(c.kind), c.slot);
        float scale = 0, height = 0;
        EXPECT_EQ(CWardRobeDlg::PlacementOfKind(c.kind, scale, height), c.placed);
        if (c.placed) {
            EXPECT_FLOAT_EQ(scale, c.scale);
            EXPECT_FLOAT_EQ(height, c.height);
        }
    }
}

TEST(WardRobeTables, TheTryOnAsksForTheItemsBagPosition)
{
    CMsg request;
    twirlet_msg::WriteItemEquipReq(request, 0x0105);
    EXPECT_EQ(request.GetID(), 7002);
    ASSERT_EQ(request.GetSize() - request.ReadPosition(), 2);
    const std::uint8_t* payload = request.GetBuff() + request.ReadPosition();
    EXPECT_EQ(payload[0], 0x05);
    EXPECT_EQ(payload[1], 0x01);
}

TEST_F(WardRobeTest, ThirteenItemsMakeThreePagesAndThePageButtonsStopAtTheEnds)
{
    Items(13);
    CWardRobeDlg dialog(m_core);
    dialog.Create("Twirlet_WardRobe", 0, 0);
    EXPECT_EQ(dialog.GetPage(), 1);
    EXPECT_EQ(dialog.GetPages(), 3);
    dialog.OnPrevPage();
    EXPECT_EQ(dialog.GetPage(), 1);
    dialog.OnNextPage();
    dialog.OnNextPage();
    EXPECT_EQ(dialog.GetPage(), 3);
    EXPECT_EQ(dialog.GetPageStart(), 12);
    dialog.OnNextPage();
    EXPECT_EQ(dialog.GetPage(), 3);
    // Page 3 holds one item: its cell has a layer, the next none.
    dialog.DrawItemPage();
    EXPECT_EQ(CellTop(dialog, 0), kForeNormal);
    EXPECT_EQ(CellTop(dialog, 1), kBackground);
    dialog.OnPrevPage();
    EXPECT_EQ(dialog.GetPageStart(), 6);
    EXPECT_EQ(dialog.GetPage(), 2);
}

TEST_F(WardRobeTest, WithoutItemsThePageIsOneOfOneAndNothingIsShown)
{
    CWardRobeDlg dialog(m_core);
    dialog.Create("Twirlet_WardRobe", 0, 0);
    EXPECT_EQ(dialog.GetPage(), 1);
    EXPECT_EQ(dialog.GetPages(), 1);
    dialog.OnNextPage();
    EXPECT_EQ(dialog.GetPage(), 1);
    dialog.DrawItemPage();
    for (int cell = 0; cell < 6; ++cell)
        EXPECT_EQ(CellTop(dialog, cell), kBackground) << cell;
    // A double click on an empty cell asks for nothing (and does not fail).
    dialog.OnMouseDown(200, 80, 1, 2);
    dialog.TryOn(0);
}

TEST_F(WardRobeTest, WornNotWornAndPointedCellsWearTheirLayers)
{
    Items(3);
    m_core.GetUserInfo()->wornItems[2] = 901;
    CWardRobeDlg dialog(m_core);
    dialog.Create("Twirlet_WardRobe", 0, 0);
    dialog.SetHover(327 + 10, 60 + 10);
    dialog.DrawItemPage();
    EXPECT_EQ(CellTop(dialog, 0), kForeNormal);
    EXPECT_EQ(CellTop(dialog, 1), kBackNormal);
    EXPECT_EQ(CellTop(dialog, 2), kBackSelect);
    // The pointer gone, the third cell shows that it is not worn.
    dialog.OnMouseLeave();
    dialog.DrawItemPage();
    EXPECT_EQ(CellTop(dialog, 2), kForeNormal);
}

TEST_F(WardRobeTest, AHiddenWardrobeDrawsNothingAndShowsWhatChangedMeanwhileAsItComesBack)
{
    ASSERT_TRUE(HaveDesk()) << platform::LastDeskError();
    Items(3);
    CWardRobeDlg dialog(m_core);
    dialog.Create("Twirlet_WardRobe", 0, 0);
    dialog.Show();
    PumpFor(100);
    EXPECT_EQ(CellTop(dialog, 1), kForeNormal);
    dialog.Hide();
    // An item worn while the window is closed (a try-on's record that came
    // after the player closed it): nothing is drawn until it shows again.
    m_core.GetUserInfo()->wornItems[2] = 901;
    PumpFor(200);
    EXPECT_EQ(CellTop(dialog, 1), kForeNormal) << "the hidden wardrobe drew its grid";
    dialog.Show();
    EXPECT_EQ(CellTop(dialog, 1), kBackNormal);
    // Shown, it follows the pointer again on its timer.
    dialog.SetHover(256 + 10, 60 + 10);
    EXPECT_TRUE(PumpUntil([&] { return CellTop(dialog, 1) == kBackSelect; }));
}

TEST_F(WardRobeTest, APackItemShowsItsFlatPictureScaledIntoItsCell)
{
    // The sample's ring rows name their flat pictures as animations.
    GetDressTable().Set(1425, DressEntry{"", "ring_.an", -1});
    WriteSkin("UI/Item2D_Pack/ring_.png", 13, 27, 0xFFC03090);
    Items(1, 1425);
    CWardRobeDlg dialog(m_core);
    dialog.Create("Twirlet_WardRobe", 0, 0);
    dialog.DrawItemPage();
    const platform::Picture* grid = dialog.GridCanvas();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Pixel(32, 40), 0xFFC03090u);
    EXPECT_EQ(grid->Pixel(2, 78), 0xFFC03090u);
    EXPECT_EQ(dialog.ItemPicture(0), nullptr);
}

} // namespace
