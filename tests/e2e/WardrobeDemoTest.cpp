// The house wardrobe as dancer of the demo world uses it: a real client
// under a virtual X server of its own against the development server,
// through a loopback relay that can hold the server's bytes. Every item he
// keeps shows in its cell, his rings too; selling the street jacket leaves
// the hair and blue coat he wears from the bag on the figure in the mirror
// and in the part views; and clothes space that the server answers long
// after the client's wait has run out is bought once, also when he opens
// the wardrobe again meanwhile.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/LateRelay.h"

#include <sstream>

namespace {

using namespace e2e;

// The lobby's community button, the square's house and the house's clothes
// press; a place for the pointer over no furniture.
constexpr int kCommunityX = 467, kCommunityY = 26;
constexpr int kSquareHouseX = 285, kSquareHouseY = 250;
constexpr int kPressX = 211, kPressY = 270;
constexpr int kRestX = 420, kRestY = 588;
// The wardrobe's window, its cells (n 1 to 8), page buttons, Sell and
// "扩充空间"; the OK and Cancel of an OK/Cancel box.
constexpr int kCabinetX = 80, kCabinetY = 95;
int SlotX(int n) { return kCabinetX + 330 + 74 * ((n - 1) % 4); }
int SlotY(int n) { return kCabinetY + 106 + 92 * ((n - 1) / 4); }
constexpr int kCellSize = 64;
constexpr int kPageUpX = kCabinetX + 348, kPageDownX = kCabinetX + 436, kSellX = kCabinetX + 507,
              kBuyX = kCabinetX + 585, kActionY = kCabinetY + 311;
constexpr int kCloseX = kCabinetX + 615, kCloseY = kCabinetY + 21;
constexpr int kBoxOkX = 344, kBoxOkY = 367, kBoxCancelX = 456;

class WardrobeDemoTest : public DemoWorldTest {
protected:
    static void Rest(Client& c)
    {
        c.P().MoveTo(kRestX, kRestY);
        std::this_thread::sleep_for(300ms);
    }
    static void ClickAndRest(Client& c, int x, int y)
    {
        c.P().Click(x, y);
        Rest(c);
    }
    // The money and the stored items, beside the turning figure.
    static platform::Image Wardrobe(Client& c) { return c.P().Shot(kCabinetX + 288, kCabinetY + 36, 342, 300); }
    // The eleven part views, which stand still.
    static platform::Image Parts(Client& c) { return c.P().Shot(kCabinetX + 194, kCabinetY + 66, 104, 320); }
    // The mirror's figure from the shoulders to the waist, where it turns
    // and raises its arms: the coat, not the trousers below it.
    static platform::Image Torso(Client& c) { return c.P().Shot(kCabinetX + 26, kCabinetY + 110, 152, 110); }
    // "扩充空间", greyed or not.
    static platform::Image BuyButton(Client& c) { return c.P().Shot(kCabinetX + 550, kCabinetY + 298, 70, 26); }
    static platform::Image Cell(Client& c, int n) { return c.P().Shot(SlotX(n), SlotY(n), kCellSize, kCellSize); }

    // The pixels of the figure's blue coat.
    static int BluePixels(const platform::Image& image)
    {
        int blue = 0;
        for (const std::uint32_t p : image.pixels) {
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            blue += b > r + 50 && b > g + 20;
        }
        return blue;
    }
    // The share of a cell's pixels that differ from the empty cell's.
    static double Covered(const platform::Image& cell, const platform::Image& empty)
    {
        int changed = 0;
        for (std::size_t i = 0; i < cell.pixels.size() && i < empty.pixels.size(); ++i) {
            int most = 0;
            for (int shift : {0, 8, 16})
                most = std::max(most,
                                std::abs(int(cell.pixels[i] >> shift & 0xFF) - int(empty.pixels[i] >> shift & 0xFF)));
            changed += most > 24;
        }
        return double(changed) / double(kCellSize * kCellSize);
    }
    // The frames of dancer's session in the server's trace that begin with
    // `frame`, each way.
    int Count(const std::string& way, const std::string& frame) { return TracedCount(way, "dancer", frame); }
};

TEST_F(WardrobeDemoTest, EveryCellShowsItsItemASaleKeepsTheFigureDressedAndLateSpaceIsBoughtOnce)
{
    if (!StartServer("2000,2001,5004,5005,7008,7009"))
        GTEST_SKIP() << "needs the development server: " << Logs();
    LateRelay relay(m_port);
    ASSERT_FALSE(relay.Port().empty());
    m_port = relay.Port();
    if (!AddClient("dancer"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    ASSERT_TRUE(dancer.EnterLobby()) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kCommunityX, kCommunityY); },
                           [&] { return dancer.P().Shot(90, 200, 240, 150); }, "familydemo_square.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(dancer, kSquareHouseX, kSquareHouseY); },
                           [&] { return dancer.P().Shot(0, 0, 800, 150); }, "housescript_top.png", 30s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(dancer, kPressX, kPressY); }, [&] { return Wardrobe(dancer); },
                           "wardrobedemo_page1.png", 20s, 3))
        << Logs();

    // His second page: five clothes and his two rings, then an empty cell
    // that every filled one differs from.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(dancer, kPageDownX, kActionY); }, [&] { return Wardrobe(dancer); },
                           "wardrobedemo_page2.png", 10s, 3))
        << Logs();
    const platform::Image empty = Cell(dancer, 8);
    for (int n = 1; n <= 7; ++n)
        EXPECT_GT(Covered(Cell(dancer, n), empty), 0.05) << "page 2 cell " << n;
    KeepWindow(dancer, "wardrobedemo", "page2");
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(dancer, kPageUpX, kActionY); }, [&] { return Wardrobe(dancer); },
                           "wardrobedemo_page1.png", 10s, 3))
        << Logs();
    for (int n = 1; n <= 8; ++n)
        EXPECT_GT(Covered(Cell(dancer, n), empty), 0.05) << "page 1 cell " << n;

    // The figure and the part views in his hair and blue coat, then the
    // street jacket sold: the record the sale asks for dresses him the same.
    ASSERT_TRUE(Shows([&] { return Parts(dancer); }, "wardrobedemo_parts.png")) << Logs();
    const int coat = BluePixels(Torso(dancer));
    ASSERT_GT(coat, 400) << "no blue coat in the mirror";
    const int recordsBefore = Count("from", "2000");
    ClickAndRest(dancer, SlotX(2) + 32, SlotY(2) + 32);
    ClickAndRest(dancer, kSellX, kActionY);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "wardrobedemo_box_sale.png", 15s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "wardrobedemo_box_sale.png", kBoxOkX, kBoxOkY));
    ASSERT_TRUE(Within(15s, [&] { return Count("to", "2001 ") > 0 && Count("from", "2000") > recordsBefore; }))
        << ServerLog();
    EXPECT_TRUE(Traces("from", "dancer", "5004 0200")) << ServerLog();
    std::this_thread::sleep_for(2s);
    KeepWindow(dancer, "wardrobedemo", "sold");
    EXPECT_TRUE(Shows([&] { return Wardrobe(dancer); }, "wardrobedemo_sold.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return Parts(dancer); }, "wardrobedemo_parts.png")) << Logs();
    EXPECT_GT(BluePixels(Torso(dancer)), coat / 2) << "the figure lost its blue coat: " << coat << " blue before";

    // Clothes space, its answers held for 40 seconds, twice what the
    // client waits: the wait shown, the time-out told, the record asked.
    const int records = Count("from", "2000");
    relay.Hold(40s);
    ClickAndRest(dancer, kBuyX, kActionY);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "wardrobedemo_box_space.png", 15s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "wardrobedemo_box_space.png", kBoxOkX, kBoxOkY));
    ASSERT_TRUE(Traces("from", "dancer", "7008 c8000000")) << ServerLog();
    EXPECT_TRUE(Shows([&] { return dancer.Box(); }, "wardrobedemo_box_wait.png", 5s)) << Logs();
    ASSERT_TRUE(Within(30s, [&] { return Count("from", "2000") > records; })) << ServerLog();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "shoplate_box_unknown.png", 5s)) << Logs();
    KeepWindow(dancer, "wardrobedemo", "unknown");
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "shoplate_box_unknown.png"));
    // "扩充空间" is not offered while the purchase is owed, nor by the
    // wardrobe opened again, whose list the relay holds too.
    EXPECT_TRUE(Shows([&] { return BuyButton(dancer); }, "wardrobedemo_space_greyed.png", 5s)) << Logs();
    ClickAndRest(dancer, kBuyX, kActionY);
    std::this_thread::sleep_for(1s);
    KeepWindow(dancer, "wardrobedemo", "pressed_again");
    EXPECT_FALSE(Shows([&] { return dancer.Box(); }, "wardrobedemo_box_space.png", 2s)) << Logs();
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(dancer, kCloseX, kCloseY); }, [&] { return BuyButton(dancer); },
                          "wardrobedemo_space_greyed.png", 5s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(dancer, kPressX, kPressY); }, [&] { return BuyButton(dancer); },
                           "wardrobedemo_space_greyed.png", 10s, 3))
        << Logs();
    ClickAndRest(dancer, kBuyX, kActionY);
    std::this_thread::sleep_for(1s);
    KeepWindow(dancer, "wardrobedemo", "reopened");
    EXPECT_FALSE(Shows([&] { return dancer.Box(); }, "wardrobedemo_box_space.png", 2s)) << Logs();
    ASSERT_TRUE(relay.Holding()) << "the answer came before the wardrobe was opened again";

    // The late answer, told when it comes, in the wardrobe opened again:
    // 1000 G for eight more places, once.
    ASSERT_TRUE(Within(30s, [&] { return !relay.Holding(); }));
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "wardrobedemo_box_space_bought.png", 10s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "wardrobedemo_box_space_bought.png"));
    EXPECT_EQ(Count("from", "7008"), 1) << ServerLog();
    EXPECT_EQ(Count("to", "7009"), 1) << ServerLog();
    EXPECT_TRUE(Shows([&] { return Wardrobe(dancer); }, "wardrobedemo_space_bought.png")) << Logs();
    // And offered again.
    ClickAndRest(dancer, kBuyX, kActionY);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "wardrobedemo_box_space.png", 10s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "wardrobedemo_box_space.png", kBoxCancelX, kBoxOkY));
    EXPECT_EQ(Count("from", "7008"), 1) << ServerLog();
}

} // namespace
