// The shop as a player uses it, against a script of the development server
// that serves a small catalogue of its own and checks every request byte
// for byte. The lobby's shop button opens it on the men's coats for M
// coins; the cards fill one record at a time; the points page and back;
// a one-piece tried on and a coat over it, a star face and a haircut after
// it, the woman's mannequin dressed and undone. Purchases with enough and
// too few coins, bills to a friend and to one who refuses bills, and a gift
// first to an unknown name, then to sally, each dialog followed by a fresh
// record. A black-listed inviter is not heard, another's room is full, and
// Escape leads back to the lobby.
#include "tests/e2e/LobbySelScript.h"

#include <tuple>

namespace {

using namespace e2e;

// The lobby's shop button; the shop's tabs, currency and sex buttons and
// undo; the OK of an OK/Cancel box.
constexpr int kShopButtonX = 395, kShopButtonY = 26;
constexpr int kClothingTabX = 261, kBeautyTabX = 348, kTabY = 24;
constexpr int kHairX = 172, kStarFaceX = 492, kCategoryY = 69;
constexpr int kMX = 713, kPX = 754, kCurrencyY = 106;
constexpr int kFemaleX = 117, kUndoX = 185, kSexY = 478;
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// A place over no control, where the pointer waits while pictures are taken.
constexpr int kRestX = 60, kRestY = 70;
// A card's buy, gift and try-on buttons: the first card's, then a step per
// column and row.
constexpr int kBuyX = 270, kGiftX = 325, kFitX = 380, kCardButtonY = 253, kCardStepX = 178, kCardStepY = 157;
// The purchase dialog: the payer's list and its second choice, the payer's
// name and the purchase button.
constexpr int kPaymentX = 582, kPaymentY = 310, kFriendPaysX = 503, kFriendPaysY = 353;
constexpr int kPayerX = 491, kPayerY = 343, kPurchaseX = 336, kPurchaseY = 435;
// The gift dialog: receiver, title, text and its send button.
constexpr int kReceiverX = 491, kReceiverY = 276, kGiftTitleX = 504, kGiftTitleY = 308;
constexpr int kGiftTextX = 479, kGiftTextY = 386, kGiveX = 336, kGiveY = 470;

std::string Str(const char* utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

constexpr int kG = 0, kM = 1, kPoints = 4;
constexpr std::int32_t kNone = -1; // all bits set: permanent, or not a pack

struct Offer {
    std::int32_t key, item;
    int currency;
    std::int32_t price;
    const char* name; // UTF-8, with its tag marks
    std::int32_t count, days, level;
};

// The catalogue: five men's upper garments in M (a coat of 30 days, a
// one-piece fourth, a coat of level 20 dearer than the player's coins),
// four men's hair in M, a star face, a coat in G, a speed card for points
// and a woman's one-piece in M.
const std::vector<Offer>& Catalogue()
{
    static const std::vector<Offer> offers = {
        {1, 960, kM, 50, "酷炫@街头夹克", kNone, kNone, 1},
        {2, 972, kM, 15, "清纯@白衬衫", kNone, 30, 2},
        {3, 980, kM, 60, "制服@西装", kNone, kNone, 3},
        {4, 8001, kM, 80, "工装连体服", kNone, kNone, 4},
        {5, 1450, kM, 5000, "时尚@皮衣", kNone, kNone, 20},
        {6, 959, kM, 20, "短发@平头", kNone, kNone, 1},
        {7, 971, kM, 25, "短发@碎发", kNone, 30, 2},
        {8, 979, kM, 30, "长发@马尾", kNone, kNone, 3},
        {9, 1449, kM, 35, "梦幻@银色长发", kNone, kNone, 4},
        {10, 8101, kM, 40, "明星脸", kNone, kNone, 1},
        {11, 1460, kG, 1800, "红色唐装", kNone, kNone, 1},
        {12, 100001, kPoints, 100, "加速卡", 5, kNone, 1},
        {13, 18001, kM, 90, "碎花连衣裙", kNone, kNone, 1},
    };
    return offers;
}

// ItemPageAck: the count, nothing more to come, each offer put up.
std::string ItemPageHex(const std::vector<Offer>& offers)
{
    std::string out = I32(std::int32_t(offers.size())) + U8(0);
    for (const Offer& o : offers)
        out += I32(o.key) + U8(1) + I32(o.item) + U8(o.currency) + I32(o.price) + Str(o.name) + I32(o.count) +
               I32(o.days) + I32(o.level);
    return out;
}

// The shop's opening on a fresh working directory: the catalogue's
// version asked for with none held, a new one with entries pending, the
// one page of offers, and the sets' members, of which there are none.
std::string ShopEntryScript()
{
    return "expect 5012 plain " + I32(0) + " within 60000 ms\n"
           "send 5013 plain " + I32(7) + I32(0) + I32(1) + I32(0) + "\n"
           "send 5001 plain\n"
           "expect 5014 plain " + I32(0) + "\n"
           "send 5015 plain " + ItemPageHex(Catalogue()) + "\n"
           "expect 5010 plain " + I32(0) + "\n"
           "send 5011 plain " + I32(0) + I32(0) + U8(0) + "\n";
}

// The record of "Dancer" with `g` G and `m` M coins.
std::string RecordHex(std::int32_t g, std::int32_t m)
{
    std::string record = PlayerInfoHex();
    const std::string coins = I32(1200) + I32(3400);
    record.replace(record.find(coins), coins.size(), I32(g) + I32(m));
    return record;
}

std::string FriendsHex()
{
    return I32(0) + I32(2) + Str("sally") + Str("lily");
}

// A dialog's opening: the friends asked for and given.
std::string DialogOpens()
{
    return "expect 2031 plain within 60000 ms\n"
           "send 2032 plain " + FriendsHex() + "\n";
}

// A closed dialog's request for the record, answered.
std::string RecordAsked(const std::string& record)
{
    return "expect 2000 plain within 30000 ms\n"
           "send 2001 plain " + record + "\n";
}

// Counts of a few colours on the mannequin: the one-piece's orange, the
// street coat's red, the star face's yellow and the woman's dress's blue.
struct Colours {
    int orange = 0, red = 0, yellow = 0, blue = 0;
};

Colours CountColours(const platform::Image& image)
{
    Colours c;
    for (const std::uint32_t p : image.pixels) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        c.orange += r > 160 && g > 70 && g < 150 && b < 80 && r - g > 50;
        c.red += r > 110 && g < 60 && b < 60;
        c.yellow += r > 200 && g > 160 && b < 90;
        c.blue += b > 150 && b > r + 50 && g > 100;
    }
    return c;
}

platform::Image Crop(const platform::Image& from, int x, int y, int w, int h)
{
    platform::Image out;
    if (from.width < std::uint32_t(x + w) || from.height < std::uint32_t(y + h))
        return out;
    out.width = std::uint32_t(w);
    out.height = std::uint32_t(h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.pixels.push_back(from.At(std::uint32_t(x + i), std::uint32_t(y + j)));
    return out;
}

bool Alike(const platform::Image& a, const platform::Image& b)
{
    return !a.Empty() && a.width == b.width && a.height == b.height && PixelsOff(a, b) * 100 <= a.pixels.size();
}

class ShopScriptTest : public LobbySelClientTest {
protected:
    // The cards (the mannequin beside them moves), the tabs and categories
    // over them, the money, the mannequin and the dialogs.
    platform::Image Cards() { return P().Shot(236, 92, 540, 500); }
    platform::Image Bars() { return P().Shot(0, 0, 800, 92); }
    platform::Image Money() { return P().Shot(18, 500, 200, 90); }
    platform::Image Mannequin() { return P().Shot(18, 124, 200, 334); }
    platform::Image BuyDialog() { return P().Shot(180, 135, 440, 330); }
    platform::Image GiftDialog() { return P().Shot(180, 100, 440, 400); }
    // Card n (0-8) within a picture of the cards.
    static platform::Image CardOf(const platform::Image& cards, int n)
    {
        return Crop(cards, 2 + kCardStepX * (n % 3), 30 + kCardStepY * (n / 3), 174, 153);
    }
    static int CardX(int x, int n) { return x + kCardStepX * (n % 3); }
    static int CardY(int n) { return kCardButtonY + kCardStepY * (n / 3); }

    // The pointer away from every control, so that no hovered button or
    // spinning preview is in the picture.
    void Rest()
    {
        P().MoveTo(kRestX, kRestY);
        std::this_thread::sleep_for(300ms);
    }
    // A click, the pointer then put to rest.
    void ClickAndRest(int x, int y)
    {
        P().Click(x, y);
        Rest();
    }
    // A tab or currency clicked until the cards show `picture`.
    ::testing::AssertionResult Page(int x, int y, const std::string& picture)
    {
        return ShowsAfter([&] { ClickAndRest(x, y); }, [&] { return Cards(); }, picture, 20s, 3);
    }
    // Into the lobby and through its shop button, until the coats show.
    void IntoShop()
    {
        ASSERT_NO_FATAL_FAILURE(IntoLobby());
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kShopButtonX, kShopButtonY); }, [&] { return Cards(); },
                               "shopscript_coats.png", 60s, 3))
            << Logs();
    }
    // The box showing `picture`, closed by the button at x, y.
    void Answer(const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(Shows([&] { return Box(); }, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { P().Click(x, y); }, [&] { return Box(); }, picture, 5s, 3)) << Logs();
    }
    // Whether the mannequin's colours come to meet `met` within `limit`.
    bool Dressed(const std::function<bool(const Colours&)>& met, Colours& seen, std::chrono::milliseconds limit = 20s)
    {
        return Within(limit, [&] {
            seen = CountColours(Mannequin());
            return met(seen);
        });
    }
    // A card's button clicked until the dialog shows `picture`.
    ::testing::AssertionResult Opens(int x, int y, const std::function<platform::Image()>& dialog,
                                     const std::string& picture)
    {
        return ShowsAfter([&] { P().Click(x, y); }, dialog, picture, 10s, 3);
    }
    // The field at x, y clicked and `text` typed into it.
    void TypeAt(int x, int y, const std::string& text)
    {
        P().Click(x, y);
        std::this_thread::sleep_for(200ms);
        P().Type(text);
    }
};

TEST_F(ShopScriptTest, TheCatalogueFillsItsCardsOneByOneByTabSexAndCurrencyAndTheMannequinsWearWhatIsTriedOn)
{
    const std::string script = ToLobby({}) + ShopEntryScript() +
                               // Escape, at the end, back to the lobby.
                               "expect 7000 plain within 300000 ms\n";
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    // On entry: the clothing tab, the upper garments of his own sex in M
    // coins, with his money.
    ASSERT_NO_FATAL_FAILURE(IntoShop());
    EXPECT_TRUE(Shows([&] { return Bars(); }, "shopscript_bars.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return Money(); }, "shopscript_money.png")) << Logs();

    // A list of 4: the hair, four cards and five left hidden.
    ASSERT_TRUE(Page(kBeautyTabX, kTabY, "shopscript_hair.png")) << Logs();

    // Back to the coats, whose meshes went with the category: the first
    // card is filled while the second still waits for its step.
    platform::Image coats;
    ASSERT_TRUE(render_test::LoadPng(render_test::DataPath("shopscript_coats.png"), coats));
    bool firstAlone = false;
    ASSERT_TRUE(Retried(
        [&] { ClickAndRest(kClothingTabX, kTabY); },
        [&] {
            const platform::Image shot = Cards();
            const bool first = Alike(CardOf(shot, 0), CardOf(coats, 0));
            firstAlone = firstAlone || (first && !Alike(CardOf(shot, 1), CardOf(coats, 1)));
            return first;
        },
        10s, 3))
        << Logs();
    EXPECT_TRUE(firstAlone) << "the first two cards were filled in one step";
    EXPECT_TRUE(Shows([&] { return Cards(); }, "shopscript_coats.png")) << Logs();

    // The points page: every category's points offers, the tabs disabled
    // and the categories gone; then M again restores them.
    ASSERT_TRUE(Page(kPX, kCurrencyY, "shopscript_points.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return Bars(); }, "shopscript_points_bars.png")) << Logs();
    ASSERT_TRUE(Page(kMX, kCurrencyY, "shopscript_coats.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return Bars(); }, "shopscript_bars.png")) << Logs();

    // The one-piece, the fourth card, tried on: orange from the neck to the
    // ankles; then the street coat over it takes the one-piece's place.
    Colours before = CountColours(Mannequin()), seen;
    ASSERT_TRUE(Retried([&] { P().Click(CardX(kFitX, 3), CardY(3)); },
                        [&] { return Dressed([&](const Colours& c) { return c.orange > before.orange + 400; }, seen,
                                             1s); },
                        10s, 3))
        << "orange " << before.orange << " then " << seen.orange;
    ASSERT_TRUE(Retried([&] { P().Click(CardX(kFitX, 0), CardY(0)); },
                        [&] {
                            return Dressed([&](const Colours& c) {
                                return c.orange < before.orange + 100 && c.red > before.red + 300;
                            }, seen, 1s);
                        },
                        10s, 3))
        << "orange " << seen.orange << ", red " << before.red << " then " << seen.red;

    // The star face, from the beauty tab, takes face and hair; a haircut
    // after it brings the face back.
    ASSERT_TRUE(Page(kBeautyTabX, kTabY, "shopscript_hair.png")) << Logs();
    before = CountColours(Mannequin());
    // Each category's card is tried on once the category's cards show: a
    // loaded client fills them a step at a time after the click, and a try
    // before then lands on the card the last category left.
    ASSERT_TRUE(Page(kStarFaceX, kCategoryY, "shopscript_star_faces.png")) << Logs();
    ASSERT_TRUE(Retried([&] { P().Click(CardX(kFitX, 0), CardY(0)); },
                        [&] { return Dressed([&](const Colours& c) { return c.yellow > before.yellow + 300; }, seen,
                                             1s); },
                        10s, 3))
        << "yellow " << before.yellow << " then " << seen.yellow;
    ASSERT_TRUE(Page(kHairX, kCategoryY, "shopscript_hair.png")) << Logs();
    ASSERT_TRUE(Retried([&] { P().Click(CardX(kFitX, 0), CardY(0)); },
                        [&] { return Dressed([&](const Colours& c) { return c.yellow < before.yellow + 100; }, seen,
                                             1s); },
                        10s, 3))
        << "yellow " << before.yellow << " then " << seen.yellow;

    ASSERT_TRUE(Page(kClothingTabX, kTabY, "shopscript_coats.png")) << Logs();

    // The woman's mannequin shows the women's garments; her dress tried on,
    // then undone: back to her default clothes.
    ASSERT_TRUE(Page(kFemaleX, kSexY, "shopscript_women.png")) << Logs();
    before = CountColours(Mannequin());
    ASSERT_TRUE(Retried([&] { P().Click(CardX(kFitX, 0), CardY(0)); },
                        [&] { return Dressed([&](const Colours& c) { return c.blue > before.blue + 400; }, seen,
                                             1s); },
                        10s, 3))
        << "blue " << before.blue << " then " << seen.blue;
    ASSERT_TRUE(Retried([&] { P().Click(kUndoX, kSexY); },
                        [&] { return Dressed([&](const Colours& c) { return c.blue < before.blue + 100; }, seen,
                                             1s); },
                        10s, 3))
        << "blue " << before.blue << " then " << seen.blue;

    P().Key(XK_Escape);
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(ShopScriptTest, PurchasesBillsAndGiftsSendTheChosenOfferAndEachClosedDialogAsksForTheRecord)
{
    const std::string script =
        ToLobby({}) + ShopEntryScript() +
        // The street coat, bought: 50 M less.
        DialogOpens() +
        "expect 5002 plain " + I32(1) + " within 60000 ms\n"
        "send 5003 plain " + I32(0) + "\n" +
        RecordAsked(RecordHex(1200, 3350)) +
        // The leather coat, dearer than his coins.
        DialogOpens() +
        "expect 5002 plain " + I32(5) + " within 60000 ms\n"
        "send 5003 plain " + I32(-3) + "\n" +
        RecordAsked(RecordHex(1200, 3350)) +
        // The street coat billed to sally, then to lily, who pays no bills.
        DialogOpens() +
        "expect 5016 plain " + Str("sally") + I32(1) + " within 60000 ms\n"
        "send 5017 plain " + I32(0) + "\n" +
        RecordAsked(RecordHex(1200, 3350)) +
        DialogOpens() +
        "expect 5016 plain " + Str("lily") + I32(1) + " within 60000 ms\n"
        "send 5017 plain " + I32(-7) + "\n" +
        RecordAsked(RecordHex(1200, 3350)) +
        // The street coat given: to a name nobody has, then to sally.
        DialogOpens() +
        "expect 5008 plain " + Str("nobody") + Str("hi") + Str("for you") + I32(1) + " within 60000 ms\n"
        "send 5009 plain " + I32(1) + "\n"
        "expect 5008 plain " + Str("sally") + Str("hi") + Str("for you") + I32(1) + " within 60000 ms\n"
        "send 5009 plain " + I32(0) + "\n" +
        RecordAsked(RecordHex(1200, 3300)) +
        "expect 7000 plain within 300000 ms\n";
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoShop());

    ASSERT_TRUE(Opens(kBuyX, kCardButtonY, [&] { return BuyDialog(); }, "shopscript_buy.png")) << Logs();
    P().Click(kPurchaseX, kPurchaseY);
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_bought.png"));
    EXPECT_TRUE(Shows([&] { return Money(); }, "shopscript_money_spent.png")) << Logs();

    // The remainder below zero in red; the server refuses.
    ASSERT_TRUE(Opens(CardX(kBuyX, 4), CardY(4), [&] { return BuyDialog(); }, "shopscript_buy_short.png")) << Logs();
    P().Click(kPurchaseX, kPurchaseY);
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_short.png"));

    // The bills: a friend pays, whose name is typed. The dialog opens as for
    // the first purchase, its remainder 50 M below the new record's.
    for (const auto& [payer, filled, answer] :
         {std::tuple{"sally", "shopscript_bill_sally.png", "shopscript_box_billed.png"},
          std::tuple{"lily", "shopscript_bill_lily.png", "shopscript_box_bill_refused.png"}}) {
        ASSERT_TRUE(Opens(kBuyX, kCardButtonY, [&] { return BuyDialog(); }, "shopscript_buy.png")) << Logs();
        P().Click(kPaymentX, kPaymentY);
        std::this_thread::sleep_for(300ms);
        P().Click(kFriendPaysX, kFriendPaysY);
        TypeAt(kPayerX, kPayerY, payer);
        ASSERT_TRUE(Shows([&] { return BuyDialog(); }, filled)) << Logs();
        P().Click(kPurchaseX, kPurchaseY);
        ASSERT_NO_FATAL_FAILURE(Answer(answer));
    }

    ASSERT_TRUE(Opens(kGiftX, kCardButtonY, [&] { return GiftDialog(); }, "shopscript_gift_open.png")) << Logs();
    TypeAt(kReceiverX, kReceiverY, "nobody");
    TypeAt(kGiftTitleX, kGiftTitleY, "hi");
    TypeAt(kGiftTextX, kGiftTextY, "for you");
    P().Click(kGiveX, kGiveY);
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_no_such_name.png"));
    // The dialog stays with its texts; the receiver corrected.
    ASSERT_TRUE(Shows([&] { return GiftDialog(); }, "shopscript_gift_unknown.png")) << Logs();
    P().Click(kReceiverX, kReceiverY);
    P().Key(XK_End);
    for (int i = 0; i < 6; ++i)
        P().Key(XK_BackSpace);
    P().Type("sally");
    P().Click(kGiveX, kGiveY);
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_given.png"));
    EXPECT_TRUE(GoneAfter([] {}, [&] { return GiftDialog(); }, "shopscript_gift_unknown.png", 10s, 1)) << Logs();

    P().Key(XK_Escape);
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(ShopScriptTest, AnInvitationFromTheBlackListIsNotHeardAFullRoomIsToldAndEscapeLeadsToTheLobby)
{
    const std::string script =
        ToLobby({}) +
        // The server configuration's question answered (nothing follows),
        // so that the lobby asks it again when the player comes back; bad
        // is on the black list.
        "send 2072 plain " + I32(0) + "\n"
        "send 2060 plain " + I32(0) + I32(1) + Str("bad") + "\n" + ShopEntryScript() +
        "client cue connect within 120000 ms\n"
        "send 2058 plain " + Str("bad") + I32(102) + U8(0) + "\n"
        "client heard connect within 60000 ms\n"
        "send 2058 plain " + Str("tom") + I32(101) + U8(0) + "\n"
        // Room 101 is not locked: its number and an empty password.
        "expect 3002 plain " + I32(101) + "00 within 60000 ms\n"
        "send 3003 plain " + I32(1) + I32(-2) + "\n"
        "expect 7000 plain within 120000 ms\n"
        // The lobby again, its requests on entry.
        + LobbyReturnRequests(30000) +
        "send 2001 plain " + PlayerInfoHex() + "\n"
        "send 2003 plain " + RoomListHex({}) + "\n"
        "send 6001 plain 0000000000\n"
        "expect 7000 plain\n"
        "send 7001 plain 00000000\n"
        "send 2072 plain " + I32(0) + "\n"
        "send 2074 plain ffffffff\n"
        "send 2011 plain " + I32(0) + U8(0) + "\n"
        "send 2032 plain " + I32(0) + I32(0) + "\n"
        "send 2060 plain " + I32(0) + I32(1) + Str("bad") + "\n" + Pause(24);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoShop());

    // bad's invitation shows no box.
    const platform::Image quiet = Box();
    ASSERT_TRUE(Cue());
    EXPECT_FALSE(Within(4s, [&] { return !Alike(Box(), quiet); })) << Logs();
    ASSERT_TRUE(Cue());
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_invited.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_room_full.png"));

    P().Key(XK_Escape);
    EXPECT_TRUE(Shows([&] { return P().Shot(650, 66, 140, 190); }, "lobby_panel.png", 60s)) << Logs();
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
