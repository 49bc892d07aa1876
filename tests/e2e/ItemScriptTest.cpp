// The item bag as a player uses it, against a script of the development
// server that checks every request byte for byte. The lobby's item button
// opens it and it asks for the friends and the items. A pill is quoted and,
// a new item list having come between the quote and the player's OK, the
// quoted slot is sold. A radar is put in use, which asks for the record and
// the list again; from its cell the radar finds a player on the server
// selection and then in a group the client does not know. A confession
// banner waits through another player's banner and ends on its own. Three
// wedding invitations go to three friends, one of which fails, and the box
// counts them.
#include "tests/e2e/LobbySelScript.h"

namespace {

using namespace e2e;

// The lobby's item button; the OK of an OK/Cancel box.
constexpr int kItemsButtonX = 753, kItemsButtonY = 278;
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The bag's cells, its sell button, the equipped radar's cell, the radar
// window's field and search button, the banner window's receiver, text and
// send button, and the invitation window's choose-all box and send button.
constexpr int kCellX = 442, kCellY = 186, kCellStep = 74;
constexpr int kSellX = 585, kSellY = 317;
// A point of the bag's title, which hovers nothing.
constexpr int kOffCellsX = 600, kOffCellsY = 132;
constexpr int kEquippedRadarX = 202, kEquippedRadarY = 182;
constexpr int kRadarFieldX = 440, kRadarFieldY = 290, kRadarSearchX = 355, kRadarSearchY = 341;
constexpr int kBannerToX = 386, kBannerToY = 278, kBannerTextX = 425, kBannerTextY = 318;
constexpr int kBannerSendX = 355, kBannerSendY = 397;
constexpr int kInviteAllX = 221, kInviteAllY = 266, kInviteSendX = 355, kInviteSendY = 463;
// The record's pair of the radar in use.
constexpr int kRadarPair = 4;

std::string Str(const char* utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

struct Item {
    int slot;
    std::int32_t code, amount;
    const char* name;
};

// ItemListAck: the count and each item: slot, code, amount, not expired, no
// expiry text, tip kind 0, its name, level limit 1.
std::string ItemListHex(const std::vector<Item>& items)
{
    std::string out = I32(std::int32_t(items.size()));
    for (const Item& i : items)
        out += U16(i.slot) + I32(i.code) + I32(i.amount) + U8(0) + Str("") + U8(0) + Str(i.name) + I32(1);
    return out;
}

// FriendListAck: status 0, the nicknames.
std::string FriendsHex(const std::vector<const char*>& names)
{
    std::string out = I32(0) + I32(std::int32_t(names.size()));
    for (const char* n : names)
        out += Str(n);
    return out;
}

// RadarSearchAck of a player found in `group`'s first channel.
std::string FoundHex(const char* nickname, std::int32_t group)
{
    return Str(nickname) + I32(0) + I32(group) + I32(0);
}

// BannerAck: a confession banner of `sender` for sally.
std::string BannerHex(const char* sender)
{
    return I32(0) + I32(100050) + Str(sender) + Str("sally") + Str("hi");
}

class ItemScriptTest : public LobbySelClientTest {
protected:
    static int CellX(int cell) { return kCellX + kCellStep * (cell % 4); }
    static int CellY(int cell) { return kCellY + kCellStep * (cell / 4); }
    platform::Image BagItems() { return P().Shot(396, 122, 316, 212); }
    platform::Image Equipped() { return P().Shot(92, 122, 296, 346); }
    platform::Image BannerWindow() { return P().Shot(220, 180, 360, 244); }
    platform::Image InvitationWindow() { return P().Shot(170, 110, 460, 380); }
    // The box showing `picture`, closed by the button at x, y.
    void Answer(const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(Shows([&] { return Box(); }, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { P().Click(x, y); }, [&] { return Box(); }, picture, 5s, 3)) << Logs();
    }
    // The radar window opened from the radar in use (a left click first:
    // the cell takes the right press only while it knows the pointer is
    // over it), the nickname searched for, and the answer's box.
    void Search(const std::string& answer)
    {
        ASSERT_TRUE(ShowsAfter(
            [&] {
                P().Click(kEquippedRadarX, kEquippedRadarY);
                P().Click(kEquippedRadarX, kEquippedRadarY, 3);
            },
            [&] { return P().Shot(250, 230, 300, 140); }, "itemdemo_radar.png", 10s, 3))
            << Logs();
        P().Click(kRadarFieldX, kRadarFieldY);
        P().Type("sally");
        P().Click(kRadarSearchX, kRadarSearchY);
        ASSERT_NO_FATAL_FAILURE(Answer(answer));
    }
};

TEST_F(ItemScriptTest, ASaleKeepsItsQuotedSlotTheRadarNamesUnknownGroupsSafelyAndBannersAndCardsEndOnTheirAnswers)
{
    const std::vector<Item> bag = {{400, 100141, 2, "雷达"},
                                   {401, 100052, 3, "婚礼请柬"},
                                   {402, 100020, 1, "瘦身丸"},
                                   {403, 100050, 1, "告白横幅"}};
    // The list that comes between the quote and the OK: a gift put before
    // the pill moves it to the fourth cell.
    const std::vector<Item> moved = {{400, 100141, 2, "雷达"},
                                     {401, 100052, 3, "婚礼请柬"},
                                     {404, 100060, 1, "双倍积分卡"},
                                     {402, 100020, 1, "瘦身丸"},
                                     {403, 100050, 1, "告白横幅"}};
    const std::vector<Item> sold = {{400, 100141, 2, "雷达"},
                                    {401, 100052, 3, "婚礼请柬"},
                                    {404, 100060, 1, "双倍积分卡"},
                                    {403, 100050, 1, "告白横幅"}};
    const std::string script =
        ToLobby({}) +
        "expect 2031 plain within 60000 ms\n"
        "expect 7000 plain\n"
        "send 2032 plain " + FriendsHex({"sally", "tom", "lily"}) + "\n"
        "send 7001 plain " + ItemListHex(bag) + "\n" +
        // The pill's quote; the new list; the sale of slot 402 all the same.
        "expect 5006 plain " + U16(402) + " within 60000 ms\n"
        "send 5007 plain " + I32(0) + Str("瘦身丸") + I32(150) + I32(0) + U8(0) + I32(0) + "\n"
        "send 7001 plain " + ItemListHex(moved) + "\n"
        "expect 5004 plain " + U16(402) + " within 60000 ms\n"
        "send 5005 plain " + U16(402) + I32(0) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + PlayerInfoHex() + "\n" +
        // The radar put in use: the record and the list asked for again.
        "expect 7002 plain " + U16(400) + " within 60000 ms\n"
        "send 7003 plain " + I32(0) + I32(1) + U16(400) + I32(100141) + I32(2) + Str("") + Str("雷达") + I32(1) + "\n"
        "expect 2000 plain\n"
        "expect 7000 plain\n"
        "send 2001 plain " + PlayerInfoHex({{kRadarPair, 400}}) + "\n"
        "send 7001 plain " + ItemListHex(sold) + "\n" +
        // sally on the server selection, then in a seventh group.
        "expect 2050 plain " + Str("sally") + " within 60000 ms\n"
        "send 2051 plain " + FoundHex("sally", -1) + "\n"
        "expect 2050 plain " + Str("sally") + " within 60000 ms\n"
        "send 2051 plain " + FoundHex("sally", 6) + "\n" +
        // The banner: tom's first, then, once the test has seen the window
        // still waiting, the player's own, after which the list is asked
        // for.
        "expect 2054 plain " + U16(403) + Str("sally") + Str("hi") + " within 60000 ms\n"
        "send 2055 plain " + BannerHex("tom") + "\n"
        "client cue connect within 60000 ms\n"
        "send 2055 plain " + BannerHex("Dancer") + "\n"
        "expect 7000 plain within 30000 ms\n"
        "send 7001 plain " + ItemListHex(sold) + "\n" +
        // Three invitations without a reply wait; lily's mailbox is full.
        "expect 6004 plain " + Str("sally") + Str("") + Str("") + "01 within 60000 ms\n"
        "expect 6004 plain " + Str("tom") + Str("") + Str("") + "01\n"
        "expect 6004 plain " + Str("lily") + Str("") + Str("") + "01\n"
        "send 6005 plain " + I32(0) + "\n"
        "send 6005 plain " + I32(0) + "\n"
        "send 6005 plain " + I32(4) + "\n"
        "expect 7000 plain within 30000 ms\n"
        "send 7001 plain " + ItemListHex(sold) + "\n" + Pause(12);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());

    ASSERT_TRUE(ShowsAfter([&] { P().Click(kItemsButtonX, kItemsButtonY); }, [&] { return BagItems(); },
                           "itemscript_bag.png", 15s, 3))
        << Logs();

    // The pill chosen (a loaded client may take the click late: until its
    // cell shows chosen, with the pointer off it, whose hover alone changes
    // the cell), quoted; its OK comes after the new list.
    ASSERT_TRUE(ShowsAfter(
        [&] {
            P().Click(CellX(2), CellY(2));
            P().MoveTo(kOffCellsX, kOffCellsY);
        },
        [&] { return BagItems(); }, "itemscript_bag_chosen.png", 5s, 3))
        << Logs();
    P().Click(kSellX, kSellY);
    ASSERT_TRUE(Shows([&] { return Box(); }, "itemscript_box_quote.png", 30s)) << Logs();
    ASSERT_TRUE(Shows([&] { return BagItems(); }, "itemscript_bag_moved.png", 30s)) << Logs();
    ASSERT_TRUE(GoneAfter([&] { P().Click(kBoxOkX, kBoxOkY); }, [&] { return Box(); }, "itemscript_box_quote.png",
                          5s, 3))
        << Logs();
    ASSERT_TRUE(Shows([&] { return BagItems(); }, "itemscript_bag_sold.png", 30s)) << Logs();

    // The radar in use, then searched with twice.
    ASSERT_TRUE(ShowsAfter([&] { P().DoubleClick(CellX(0), CellY(0)); }, [&] { return Equipped(); },
                           "itemscript_radar_in_use.png", 10s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(Search("itemscript_box_selection.png"));
    ASSERT_NO_FATAL_FAILURE(Search("itemscript_box_unknown_group.png"));

    // The banner waits through tom's and closes on its own.
    ASSERT_TRUE(ShowsAfter([&] { P().DoubleClick(CellX(3), CellY(3)); }, [&] { return BannerWindow(); },
                           "itemscript_banner.png", 10s, 3))
        << Logs();
    P().Click(kBannerToX, kBannerToY);
    P().Type("sally");
    P().Click(kBannerTextX, kBannerTextY);
    P().Type("hi");
    P().Click(kBannerSendX, kBannerSendY);
    EXPECT_TRUE(Shows([&] { return BannerWindow(); }, "itemscript_banner_waiting.png", 10s)) << Logs();
    ASSERT_TRUE(Cue());
    EXPECT_TRUE(GoneAfter([] {}, [&] { return BannerWindow(); }, "itemscript_banner_waiting.png", 20s, 1))
        << Logs();

    // The invitations to all three friends.
    ASSERT_TRUE(ShowsAfter([&] { P().DoubleClick(CellX(1), CellY(1)); }, [&] { return InvitationWindow(); },
                           "itemscript_invitation.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(GoneAfter([&] { P().Click(kInviteAllX, kInviteAllY); }, [&] { return InvitationWindow(); },
                          "itemscript_invitation.png", 5s, 3))
        << Logs();
    P().Click(kInviteSendX, kInviteSendY);
    ASSERT_NO_FATAL_FAILURE(Answer("itemscript_box_invitations.png"));

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
