// dancer's bag on a server whose answers reach him only after 40 seconds,
// past the client's wait, through a relay: more bag space bought, then a
// pill sold. Each waits behind a box, then says that its result is not
// known; pressed again meanwhile, the bag neither buys nor sells a second
// time, nor once closed and opened again, and the late answer is the
// bag's own: the space bought once, the pill sold once. Then the bag offers
// both again. And his radar's search answered as late: the window may be
// closed, but it searches no more until the late answer, which it tells.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/LateRelay.h"

namespace {

using namespace e2e;

// The lobby's item button; the OK and Cancel of an OK/Cancel box.
constexpr int kItemsButtonX = 753, kItemsButtonY = 278;
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The bag's cells, its sell and space buttons, and a point of its title
// that hovers nothing.
constexpr int kCellX = 442, kCellY = 186, kCellStep = 74;
constexpr int kSellX = 585, kBuySpaceX = 663, kActionY = 317;
constexpr int kOffCellsX = 600, kOffCellsY = 132;
constexpr int kCloseBagX = 698, kCloseBagY = 78;
// The radar's cell in the bag and in use, and its window's field, search
// and close buttons.
constexpr int kRadarCell = 3;
constexpr int kEquippedRadarX = 202, kEquippedRadarY = 182;
constexpr int kRadarFieldX = 440, kRadarFieldY = 290, kRadarSearchX = 355, kCloseRadarX = 445, kRadarButtonsY = 341;
// The pill's cell: the sixth of dancer's bag.
constexpr int kPillCell = 5;
constexpr auto kLate = std::chrono::seconds(40);

class ItemLateDemoTest : public DemoWorldTest {
protected:
    static int CellX(int cell) { return kCellX + kCellStep * (cell % 4); }
    static int CellY(int cell) { return kCellY + kCellStep * (cell / 4); }
    static platform::Image BagItems(Client& c) { return c.P().Shot(396, 122, 316, 212); }
    // The bag's page labels, and its G coins.
    static platform::Image Pages(Client& c) { return c.P().Shot(436, 304, 82, 26); }
    static platform::Image Coins(Client& c) { return c.P().Shot(406, 96, 80, 24); }
    static platform::Image Equipped(Client& c) { return c.P().Shot(92, 122, 296, 346); }
    static platform::Image RadarWindow(Client& c) { return c.P().Shot(250, 230, 300, 140); }

    // The radar window opened from the radar in use, showing `picture`.
    // The cell takes the right press only while it knows it has the
    // pointer, which a left click (nothing on a cell in use) tells it.
    ::testing::AssertionResult OpenRadar(Client& c, const std::string& picture)
    {
        return ShowsAfter(
            [&] {
                c.P().Click(kEquippedRadarX, kEquippedRadarY);
                c.P().Click(kEquippedRadarX, kEquippedRadarY, 3);
            },
            [&] { return RadarWindow(c); }, picture, 10s, 3);
    }

    // The frames of dancer's in the server's trace that begin with `frame`.
    int Count(const std::string& way, const std::string& frame) { return TracedCount(way, "dancer", frame); }
    // The wait's box, then, once the wait has run out, the box that the
    // result is not known, closed; `asked` the frame the bag asks for then.
    void WaitOut(Client& c, const std::string& asked)
    {
        const int before = Count("from", asked);
        ASSERT_TRUE(Shows([&] { return c.Box(); }, "itemlate_box_wait.png", 10s)) << Logs();
        ASSERT_TRUE(Within(30s, [&] { return Count("from", asked) > before; })) << ServerLog();
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(Shows([&] { return c.Box(); }, "itemlate_box_unknown.png", 5s)) << Logs();
        KeepWindow(c, "itemlate", "unknown_" + asked);
        ASSERT_NO_FATAL_FAILURE(CloseBox(c, "itemlate_box_unknown.png"));
    }
};

TEST_F(ItemLateDemoTest, SpaceAndASaleAnsweredLateAreBoughtAndSoldOnceAndOfferedAgainAfter)
{
    if (!StartServer("2000,5004,5005,5006,7000,7008,7009"))
        GTEST_SKIP() << "needs the development server: " << Logs();
    LateRelay relay(m_port);
    ASSERT_FALSE(relay.Port().empty());
    m_port = relay.Port();
    if (!AddClient("dancer"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    ASSERT_TRUE(dancer.EnterLobby()) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kItemsButtonX, kItemsButtonY); },
                           [&] { return BagItems(dancer); }, "itemlate_bag.png", 30s, 3))
        << Logs();

    // The space: asked, its OK pressed as the server turns slow.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kBuySpaceX, kActionY); }, [&] { return dancer.Box(); },
                           "itemlate_box_space.png", 10s, 3))
        << Logs();
    // Time enough to close the bag and open it again on a loaded machine.
    relay.Hold(kLate + 10s);
    dancer.P().Click(kBoxOkX, kBoxOkY);
    ASSERT_TRUE(Traces("from", "dancer", "7008 90010000")) << ServerLog();
    ASSERT_NO_FATAL_FAILURE(WaitOut(dancer, "2000"));
    // "扩充空间" asks nothing while the purchase is owed.
    dancer.P().Click(kBuySpaceX, kActionY);
    EXPECT_FALSE(Shows([&] { return dancer.Box(); }, "itemlate_box_space.png", 3s)) << Logs();
    KeepWindow(dancer, "itemlate", "space_pressed_again");
    // Nor in the bag opened again.
    ASSERT_TRUE(ShowsAfter(
        [&] {
            dancer.P().Click(kCloseBagX, kCloseBagY);
            std::this_thread::sleep_for(2s);
            dancer.P().Click(kItemsButtonX, kItemsButtonY);
        },
        [&] { return BagItems(dancer); }, "itemlate_bag_space_owed.png", 15s, 2))
        << Logs();
    dancer.P().Click(kBuySpaceX, kActionY);
    EXPECT_FALSE(Shows([&] { return dancer.Box(); }, "itemlate_box_space.png", 3s)) << Logs();
    KeepWindow(dancer, "itemlate", "space_reopened_pressed");
    ASSERT_TRUE(relay.Holding()) << "the answer came before the second press was seen";
    // The late answer: 1000 G once, eight more slots, a fourth page.
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "itemlate_box_space_bought.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "itemlate_box_space_bought.png"));
    EXPECT_TRUE(Shows([&] { return Pages(dancer); }, "itemlate_pages.png", 10s)) << Logs();
    EXPECT_TRUE(Shows([&] { return Coins(dancer); }, "itemlate_coins_space.png", 10s)) << Logs();
    EXPECT_EQ(Count("from", "7008"), 1) << ServerLog();
    EXPECT_EQ(Count("to", "7009"), 1) << ServerLog();
    // And then it is offered again.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kBuySpaceX, kActionY); }, [&] { return dancer.Box(); },
                           "itemlate_box_space.png", 10s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "itemlate_box_space.png", kBoxNoX, kBoxNoY));

    // The pill: chosen, quoted, its OK pressed as the server turns slow.
    const auto choosePill = [&](const std::string& picture) {
        return ShowsAfter(
            [&] {
                dancer.P().Click(CellX(kPillCell), CellY(kPillCell));
                dancer.P().MoveTo(kOffCellsX, kOffCellsY);
            },
            [&] { return BagItems(dancer); }, picture, 5s, 3);
    };
    ASSERT_TRUE(choosePill("itemlate_bag_pill.png")) << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kSellX, kActionY); }, [&] { return dancer.Box(); },
                           "itemlate_box_quote.png", 10s, 3))
        << Logs();
    relay.Hold(kLate);
    dancer.P().Click(kBoxOkX, kBoxOkY);
    ASSERT_TRUE(Traces("from", "dancer", "5004 9601")) << ServerLog();
    ASSERT_NO_FATAL_FAILURE(WaitOut(dancer, "7000"));
    // "出售" is off and quotes nothing while the sale is owed.
    ASSERT_TRUE(choosePill("itemlate_bag_pill_owed.png")) << Logs();
    dancer.P().Click(kSellX, kActionY);
    std::this_thread::sleep_for(2s);
    KeepWindow(dancer, "itemlate", "sale_pressed_again");
    EXPECT_EQ(Count("from", "5006"), 1) << ServerLog();
    ASSERT_TRUE(relay.Holding()) << "the answer came before the second press was seen";
    // The late answer: the pill gone from the bag, sold once.
    ASSERT_TRUE(Within(30s, [&] { return !relay.Holding(); }));
    EXPECT_TRUE(Shows([&] { return BagItems(dancer); }, "itemlate_bag_sold.png", 15s)) << Logs();
    KeepWindow(dancer, "itemlate", "sold");
    EXPECT_TRUE(Shows([&] { return Coins(dancer); }, "itemlate_coins_sold.png", 10s)) << Logs();
    EXPECT_EQ(Count("from", "5004"), 1) << ServerLog();
    EXPECT_EQ(Count("to", "5005 960100000000"), 1) << ServerLog();
    // And the next item is offered for sale again.
    ASSERT_TRUE(ShowsAfter(
        [&] {
            dancer.P().Click(CellX(kPillCell), CellY(kPillCell));
            dancer.P().MoveTo(kOffCellsX, kOffCellsY);
            dancer.P().Click(kSellX, kActionY);
        },
        [&] { return dancer.Box(); }, "itemlate_box_quote_next.png", 10s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "itemlate_box_quote_next.png", kBoxNoX, kBoxNoY));
}

TEST_F(ItemLateDemoTest, ARadarSearchAnsweredLateIsNotAskedAgainAndItsAnswerIsTold)
{
    if (!StartServer("2050,2051"))
        GTEST_SKIP() << "needs the development server: " << Logs();
    LateRelay relay(m_port);
    ASSERT_FALSE(relay.Port().empty());
    m_port = relay.Port();
    if (!AddClient("dancer"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    ASSERT_TRUE(dancer.EnterLobby()) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kItemsButtonX, kItemsButtonY); },
                           [&] { return BagItems(dancer); }, "itemlate_bag.png", 30s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().DoubleClick(CellX(kRadarCell), CellY(kRadarCell)); },
                           [&] { return Equipped(dancer); }, "itemlate_radar_in_use.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(OpenRadar(dancer, "itemdemo_radar.png")) << Logs();
    const auto sally = [&] {
        TypeInto(dancer, kRadarFieldX, kRadarFieldY, "莎莉",
                 [&] { return dancer.P().Shot(kRadarFieldX - 92, kRadarFieldY - 8, 180, 16); },
                 "itemdemo_radar_sally.png");
    };
    ASSERT_NO_FATAL_FAILURE(sally());
    const std::string search = "2050 c9afc0f200";

    relay.Hold(kLate + 5s);
    dancer.P().Click(kRadarSearchX, kRadarButtonsY);
    ASSERT_TRUE(Traces("from", "dancer", search)) << ServerLog();
    // The time-out's box comes over the waiting window.
    std::this_thread::sleep_for(3s);
    const platform::Image waiting = dancer.Box();
    ASSERT_TRUE(Within(30s, [&] { return PixelsOff(waiting, dancer.Box()) * 10 > waiting.pixels.size(); }))
        << Logs();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "itemlate_radar_box_unknown.png", 5s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "itemlate_radar_box_unknown.png"));
    // The window may be closed; opened again, its "搜索" is off and
    // searches nothing.
    dancer.P().Click(kCloseRadarX, kRadarButtonsY);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(OpenRadar(dancer, "itemlate_radar_owed.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(sally());
    dancer.P().Click(kRadarSearchX, kRadarButtonsY);
    std::this_thread::sleep_for(2s);
    KeepWindow(dancer, "itemlate", "radar_pressed_again");
    EXPECT_EQ(Count("from", search), 1) << ServerLog();
    ASSERT_TRUE(relay.Holding()) << "the answer came before the second press was seen";

    // The late answer is told, and the radar searches again.
    ASSERT_TRUE(Within(30s, [&] { return !relay.Holding(); }));
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "itemlate_radar_box_offline.png", kBoxButtonX, kBoxButtonY));
    ASSERT_TRUE(OpenRadar(dancer, "itemdemo_radar.png")) << Logs();
}

} // namespace
