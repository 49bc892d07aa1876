// The shop as two players of the demo world use it: real clients under
// virtual X servers of their own against the development server. dancer
// buys a pack of speed cards for M coins, sends sally the bill for a
// haircut, priced with the discount card he has in use, and gives her a
// pendant with a message; sally pays the bill and saves the gift from her
// mailbox. What each sees is compared with pictures; what they send and
// are answered, with the server's trace. And dancer's purchase that the
// server answers long after the client's wait has run out.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/LateRelay.h"

namespace {

using namespace e2e;

// The lobby's shop and mail buttons; the Yes of a Yes/No box.
constexpr int kShopButtonX = 395, kShopButtonY = 26;
constexpr int kMailButtonX = 685, kMailButtonY = 278;
constexpr int kBoxYesX = 344, kBoxYesY = 367;
// The shop's tabs, the goods' fourth category and the first card's buy
// and gift buttons.
constexpr int kBeautyTabX = 348, kGoodsTabX = 432, kTabY = 24;
constexpr int kEffectsX = 412, kCategoryY = 69;
constexpr int kBuyX = 270, kGiftX = 325, kCardButtonY = 253;
// The purchase dialog: the payer's list and its second choice, the payer's
// name and the purchase button.
constexpr int kPaymentX = 582, kPaymentY = 310, kFriendPaysX = 503, kFriendPaysY = 353;
constexpr int kPayerX = 491, kPayerY = 343, kPurchaseX = 336, kPurchaseY = 435, kCancelX = 450;
// The gift dialog: receiver, title, text and its send button.
constexpr int kReceiverX = 491, kReceiverY = 276, kGiftTitleX = 504, kGiftTitleY = 308;
constexpr int kGiftTextX = 479, kGiftTextY = 386, kGiveX = 336, kGiveY = 470;
// The mailbox's rows, its reading pane's Accept and save buttons.
constexpr int kMailRowX = 200, kMailRowY = 160, kMailRowStep = 40;
constexpr int kAcceptX = 482, kSaveX = 612, kPaneButtonsY = 486;

class ShopDemoTest : public DemoWorldTest {
protected:
    // The cards (the mannequin beside them moves) and the money labels.
    static platform::Image Cards(Client& c) { return c.P().Shot(236, 92, 540, 500); }
    static platform::Image Money(Client& c) { return c.P().Shot(18, 500, 200, 90); }
    static platform::Image BuyDialog(Client& c) { return c.P().Shot(180, 135, 440, 330); }
    static platform::Image GiftDialog(Client& c) { return c.P().Shot(180, 100, 440, 400); }
    static platform::Image MailPane(Client& c) { return c.P().Shot(404, 114, 286, 396); }

    // A box over the mailbox answered by the button at x, y: only its text
    // is compared, the list beside it showing the new mails' times; its
    // middle line, or with `wholeText` the middle of all its lines.
    void AnswerOverMail(Client& c, const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY,
                        bool wholeText = false)
    {
        const auto text = [&] { return wholeText ? c.P().Shot(354, 256, 110, 72) : c.P().Shot(300, 282, 200, 20); };
        ASSERT_TRUE(Shows(text, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { c.P().Click(x, y); }, text, picture, 5s, 3)) << Logs();
        std::this_thread::sleep_for(500ms);
    }

    // The goods' pendant's gift dialog filled for sally with a title and a
    // text, its send button not yet pressed.
    void FillPendantGift(Client& c)
    {
        ASSERT_TRUE(Page(c, kGoodsTabX, kTabY, "shopdemo_goods.png")) << Logs();
        ASSERT_TRUE(Page(c, kEffectsX, kCategoryY, "shopdemo_pendant.png")) << Logs();
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kGiftX, kCardButtonY); }, [&] { return GiftDialog(c); },
                               "shopdemo_gift_open.png", 10s, 3))
            << Logs();
        TypeInto(c, kReceiverX, kReceiverY, "莎莉", [&] { return c.P().Shot(kReceiverX - 70, kReceiverY - 8, 140, 16); });
        Type(c, kGiftTitleX, kGiftTitleY, "礼物");
        Type(c, kGiftTextX, kGiftTextY, "送你的");
        ASSERT_TRUE(Shows([&] { return GiftDialog(c); }, "shopdemo_gift.png")) << Logs();
    }

    // A tab or category clicked until the cards show `picture`.
    ::testing::AssertionResult Page(Client& c, int x, int y, const std::string& picture)
    {
        return ShowsAfter([&] { c.P().Click(x, y); }, [&] { return Cards(c); }, picture, 20s, 3);
    }
};

TEST_F(ShopDemoTest, APurchaseABillSallyPaysAndAGiftSheSaves)
{
    if (!Meet({"sally", "dancer"}, 0, "5002,5003,5008,5009,5016,5017,5018,5019,6012,6013"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    // The shop opens on the men's coats for M coins, with his money.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kShopButtonX, kShopButtonY); }, [&] { return Cards(dancer); },
                           "shopdemo_coats.png", 60s, 3))
        << Logs();
    ASSERT_TRUE(Shows([&] { return Money(dancer); }, "shopdemo_money.png")) << Logs();

    // A pack of five speed cards bought for 10 M: into the bag.
    ASSERT_TRUE(Page(dancer, kGoodsTabX, kTabY, "shopdemo_goods.png")) << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kBuyX, kCardButtonY); }, [&] { return BuyDialog(dancer); },
                           "shopdemo_buy_cards.png", 10s, 3))
        << Logs();
    dancer.P().Click(kPurchaseX, kPurchaseY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "shopdemo_box_bought.png"));
    EXPECT_TRUE(Traces("from", "dancer", "5002 21000000")) << ServerLog();
    EXPECT_TRUE(Traces("to", "dancer", "5003 00000000")) << ServerLog();

    // A month's haircut, 30 M less his card's 30%, billed to sally.
    ASSERT_TRUE(Page(dancer, kBeautyTabX, kTabY, "shopdemo_hair.png")) << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kBuyX, kCardButtonY); }, [&] { return BuyDialog(dancer); },
                           "shopdemo_buy_hair.png", 10s, 3))
        << Logs();
    dancer.P().Click(kPaymentX, kPaymentY);
    std::this_thread::sleep_for(300ms);
    dancer.P().Click(kFriendPaysX, kFriendPaysY);
    TypeInto(dancer, kPayerX, kPayerY, "莎莉", [&] { return dancer.P().Shot(kPayerX - 70, kPayerY - 8, 140, 16); });
    ASSERT_TRUE(Shows([&] { return BuyDialog(dancer); }, "shopdemo_bill_to_sally.png")) << Logs();
    dancer.P().Click(kPurchaseX, kPurchaseY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "shopdemo_box_billed.png"));
    EXPECT_TRUE(Traces("from", "dancer", "5016 c9afc0f20004000000")) << ServerLog();
    EXPECT_TRUE(Traces("to", "dancer", "5017 00000000")) << ServerLog();

    // A pendant given to sally with a title and a text: 25 M.
    ASSERT_NO_FATAL_FAILURE(FillPendantGift(dancer));
    dancer.P().Click(kGiveX, kGiveY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "shopdemo_box_given.png"));
    EXPECT_TRUE(Traces("from", "dancer", "5008 c9afc0f200c0f1ceef00cbcdc4e3b5c40023000000")) << ServerLog();
    EXPECT_TRUE(Traces("to", "dancer", "5009 00000000")) << ServerLog();
    // The record asked for after each dialog: 120 M less 10 and 25.
    EXPECT_TRUE(Shows([&] { return Money(dancer); }, "shopdemo_money_spent.png")) << Logs();

    // sally's mailbox: the bill, under her three mails, paid.
    sally.P().Click(kMailButtonX, kMailButtonY);
    ASSERT_TRUE(ShowsAfter([&] { sally.P().Click(kMailRowX, kMailRowY + 3 * kMailRowStep); },
                           [&] { return MailPane(sally); }, "shopdemo_bill.png", 30s, 3))
        << Logs();
    sally.P().Click(kAcceptX, kPaneButtonsY);
    ASSERT_NO_FATAL_FAILURE(AnswerOverMail(sally, "shopdemo_box_pay.png", kBoxYesX, kBoxYesY, true));
    ASSERT_NO_FATAL_FAILURE(AnswerOverMail(sally, "shopdemo_box_paid.png"));
    EXPECT_TRUE(Traces("from", "sally", "5018 ")) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "5019 00000000")) << ServerLog();

    // The gift under it, its pendant saved into her bag.
    ASSERT_TRUE(ShowsAfter([&] { sally.P().Click(kMailRowX, kMailRowY + 4 * kMailRowStep); },
                           [&] { return MailPane(sally); }, "shopdemo_gift_mail.png", 10s, 3))
        << Logs();
    sally.P().Click(kSaveX, kPaneButtonsY);
    ASSERT_NO_FATAL_FAILURE(AnswerOverMail(sally, "shopdemo_box_saved.png"));
    EXPECT_TRUE(Traces("from", "sally", "6012 ")) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "6013 ")) << ServerLog();
}

// The server takes dancer's coins for the speed cards at once, but its
// answers reach him only after 40 seconds, twice what the client waits:
// time enough to leave the dialog and open another on a loaded machine.
// Then a gift that the server answers as late.
TEST_F(ShopDemoTest, APurchaseAnsweredLateIsBoughtOnceAndTakenForNoOtherItem)
{
    if (!StartServer("2000,2001,5002,5003,5008,5009"))
        GTEST_SKIP() << "needs the development server: " << Logs();
    LateRelay relay(m_port);
    ASSERT_FALSE(relay.Port().empty());
    m_port = relay.Port();
    if (!AddClient("dancer"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    const auto count = [&](const std::string& way, const std::string& frame) {
        return TracedCount(way, "dancer", frame);
    };
    ASSERT_TRUE(dancer.EnterLobby()) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kShopButtonX, kShopButtonY); }, [&] { return Cards(dancer); },
                           "shopdemo_coats.png", 60s, 3))
        << Logs();
    ASSERT_TRUE(Page(dancer, kGoodsTabX, kTabY, "shopdemo_goods.png")) << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kBuyX, kCardButtonY); }, [&] { return BuyDialog(dancer); },
                           "shopdemo_buy_cards.png", 10s, 3))
        << Logs();

    const auto records = [&] { return count("from", "2000"); };
    const int recordsBefore = records();
    relay.Hold(40s);
    dancer.P().Click(kPurchaseX, kPurchaseY);
    ASSERT_TRUE(Traces("from", "dancer", "5002 21000000")) << ServerLog();
    // The wait runs out: the result is not known, and the record is asked.
    ASSERT_TRUE(Within(30s, [&] { return records() > recordsBefore; })) << ServerLog();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "shoplate_box_unknown.png", 5s)) << Logs();
    KeepWindow(dancer, "shoplate", "unknown");
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "shoplate_box_unknown.png"));
    // "购买" again does not buy again; the dialog is left.
    dancer.P().Click(kPurchaseX, kPurchaseY);
    std::this_thread::sleep_for(500ms);
    KeepWindow(dancer, "shoplate", "pressed_again");
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kCancelX, kPurchaseY); }, [&] { return Cards(dancer); },
                           "shopdemo_goods.png", 5s, 3))
        << Logs();

    // Another item's dialog is open, nothing pressed, when the answer comes.
    ASSERT_TRUE(Page(dancer, kBeautyTabX, kTabY, "shopdemo_hair.png")) << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kBuyX, kCardButtonY); }, [&] { return BuyDialog(dancer); },
                           "shoplate_buy_hair.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(relay.Holding()) << "the answer came before the other dialog opened";
    ASSERT_TRUE(Within(20s, [&] { return !relay.Holding(); }));
    std::this_thread::sleep_for(2s);
    KeepWindow(dancer, "shoplate", "answered");
    // The dialog stays, and what the haircut would leave follows the record
    // asked after the time-out; the money labels are that record: 10 M
    // gone, once.
    EXPECT_TRUE(Shows([&] { return BuyDialog(dancer); }, "shoplate_buy_hair_record.png", 10s))
        << "the late answer closed another item's dialog: " << Logs();
    EXPECT_TRUE(Shows([&] { return Money(dancer); }, "shoplate_money.png", 10s)) << Logs();
    EXPECT_EQ(count("from", "5002"), 1) << ServerLog();
    EXPECT_EQ(count("to", "5003 00000000"), 1) << ServerLog();

    // A pendant given late: the gift dialog stays, its "赠送" gives no
    // second pendant, and the late answer is its own, told when it comes.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kCancelX, kPurchaseY); }, [&] { return Cards(dancer); },
                           "shopdemo_hair.png", 5s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(FillPendantGift(dancer));
    const int giftRecordsBefore = records();
    relay.Hold(40s);
    dancer.P().Click(kGiveX, kGiveY);
    ASSERT_TRUE(Traces("from", "dancer", "5008 c9afc0f200c0f1ceef00cbcdc4e3b5c40023000000")) << ServerLog();
    ASSERT_TRUE(Within(30s, [&] { return records() > giftRecordsBefore; })) << ServerLog();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "shoplate_gift_box_unknown.png", 5s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "shoplate_gift_box_unknown.png"));
    dancer.P().Click(kGiveX, kGiveY);
    ASSERT_TRUE(relay.Holding()) << "the gift's answer came before the time-out was seen";
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "shopdemo_box_given.png"));
    EXPECT_EQ(count("from", "5008"), 1) << ServerLog();
    EXPECT_EQ(count("to", "5009 00000000"), 1) << ServerLog();
    // 25 M more gone, once.
    EXPECT_TRUE(Shows([&] { return Money(dancer); }, "shoplate_money_gift.png", 10s)) << Logs();
}

} // namespace
