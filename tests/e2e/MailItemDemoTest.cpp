// The mailbox and the item bag as two players of one family use them: real
// clients under virtual X servers of their own against the development
// server's demo world. sally, the family's leader, opens a letter to dancer
// from his profile, reads his letter on its paper and writes to the whole
// family. dancer, answering Yes to the
// lobby's new-mail prompt, pays sally's bill for the card it brings,
// accepts lily's proposal and writes to sally on the letter paper he has in
// use. In his bag, eight goods on a page, he puts a radar in use, finds
// sally with it and hangs a confession banner for her, which her client
// receives. What each sees is compared with pictures; what they send, with
// the server's trace. And dancer's bill paid while the server answers late,
// with lily's proposal refused before the answer comes.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/LateRelay.h"

namespace {

using namespace e2e;

// The lobby's item button; the Yes of a Yes/No box.
constexpr int kItemsButtonX = 753, kLobbyButtonsY = 278;
constexpr int kBoxYesX = 344, kBoxYesY = 367;
// The mailbox: its list's first row and the step between rows, its write
// button (the leader's family-mail button beside it), the reading pane's
// Accept, and the send window's fields and Send.
constexpr int kMailRowX = 200, kMailRowY = 160, kMailRowStep = 40;
constexpr int kNewMailX = 192, kFamilyMailX = 254, kMailButtonsY = 490;
constexpr int kAcceptX = 482, kAcceptY = 486, kRefuseX = 612;
constexpr int kAddressX = 549, kAddressY = 159, kTitleX = 578, kTitleY = 187, kTextX = 547, kTextY = 332;
constexpr int kSendX = 488, kSendY = 486, kCloseSendX = 606, kCloseSendY = 486;
// The second row of the lobby's players' list, and the profile's mail
// button.
constexpr int kSecondRowX = 650, kSecondRowY = 361;
constexpr int kProfileMailX = 100, kProfileMailY = 512;
// The bag: its cells (the first, and the step between them), the equipped
// radar's cell, the radar window's field and search button, and the banner
// window's receiver and text fields and its send button.
constexpr int kCellX = 442, kCellY = 186, kCellStep = 74;
constexpr int kEquippedRadarX = 202, kEquippedRadarY = 182;
constexpr int kRadarFieldX = 440, kRadarFieldY = 290, kRadarSearchX = 355, kRadarSearchY = 341;
constexpr int kBannerToX = 386, kBannerToY = 278, kBannerTextX = 425, kBannerTextY = 318;
constexpr int kBannerSendX = 355, kBannerSendY = 397;

class MailItemDemoTest : public DemoWorldTest {
protected:
    // The mailbox's list with its head, and its reading pane or send
    // window.
    static platform::Image MailList(Client& c) { return c.P().Shot(128, 116, 270, 264); }
    static platform::Image RightPane(Client& c) { return c.P().Shot(404, 114, 286, 396); }
    static platform::Image MailButtons(Client& c) { return c.P().Shot(110, 470, 290, 40); }
    static platform::Image Bag(Client& c) { return c.P().Shot(80, 60, 640, 480); }
    static platform::Image Equipped(Client& c) { return c.P().Shot(92, 122, 296, 346); }
    static platform::Image RadarWindow(Client& c) { return c.P().Shot(250, 230, 300, 140); }
    static platform::Image BannerWindow(Client& c) { return c.P().Shot(220, 180, 360, 244); }
    static int CellX(int cell) { return kCellX + kCellStep * (cell % 4); }
    static int CellY(int cell) { return kCellY + kCellStep * (cell / 4); }
};

TEST_F(MailItemDemoTest, TheLeaderWritesToHerFamilyAndHerMemberPaysAnswersWritesAndUsesHisBag)
{
    if (!Meet({"sally", "dancer"}, 0, "2055,5018,6004,6502,7002,7520"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));

    // dancer's Yes opens his mailbox: the welcome, sally's note, her bill
    // and lily's proposal, all unread.
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "lobbydemo_box_new_mail.png", kBoxYesX, kBoxYesY));
    ASSERT_TRUE(Shows([&] { return MailList(dancer); }, "maildemo_list_dancer.png", 30s)) << Logs();

    // The bill, on the server's plain sheet with the card it brings, paid.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kMailRowX, kMailRowY + 2 * kMailRowStep); },
                           [&] { return RightPane(dancer); }, "maildemo_bill.png", 10s, 3))
        << Logs();
    dancer.P().Click(kAcceptX, kAcceptY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "maildemo_box_pay.png", kBoxYesX, kBoxYesY));
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "maildemo_box_paid.png", kBoxButtonX, kBoxButtonY));
    EXPECT_TRUE(Traces("from", "dancer", "5018 0600000001")) << ServerLog();

    // lily's proposal accepted: the answer names her, and the mail goes.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kMailRowX, kMailRowY + 3 * kMailRowStep); },
                           [&] { return RightPane(dancer); }, "maildemo_proposal.png", 10s, 3))
        << Logs();
    dancer.P().Click(kAcceptX, kAcceptY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "maildemo_box_marry.png", kBoxYesX, kBoxYesY));
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "maildemo_box_married.png", kBoxButtonX, kBoxButtonY));
    EXPECT_TRUE(Traces("from", "dancer", "6502 0101c0f2c0f2000700000064")) << ServerLog();
    EXPECT_TRUE(Shows([&] { return MailList(dancer); }, "maildemo_list_dancer_answered.png")) << Logs();

    // A letter to sally on his letter paper: kind 8.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kNewMailX, kMailButtonsY); }, [&] { return RightPane(dancer); },
                           "maildemo_write.png", 10s, 3))
        << Logs();
    TypeInto(dancer, kAddressX, kAddressY, "莎莉",
             [&] { return dancer.P().Shot(kAddressX - 74, kAddressY - 8, 144, 16); }, "maildemo_address_sally.png");
    Type(dancer, kTitleX, kTitleY, "hello");
    Type(dancer, kTextX, kTextY, "see you tonight");
    dancer.P().Click(kSendX, kSendY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "maildemo_box_sent.png", kBoxButtonX, kBoxButtonY));
    EXPECT_TRUE(Traces("from", "dancer", "6004 c9afc0f20068656c6c6f0073656520796f7520746f6e696768740008000000"))
        << ServerLog();
    ASSERT_TRUE(GoneAfter([&] { dancer.P().Key(XK_Escape); }, [&] { return MailList(dancer); },
                          "maildemo_list_dancer_answered.png", 5s, 3))
        << Logs();

    // sally writes to dancer from his profile: the mailbox opens on the
    // send window addressed to him.
    ASSERT_TRUE(ShowsAfter(
        [&] {
            sally.P().MoveTo(kSecondRowX, kSecondRowY);
            std::this_thread::sleep_for(300ms);
            sally.P().Click(kSecondRowX, kSecondRowY, 3);
        },
        [&] { return sally.P().Shot(60, 108, 250, 20); }, "maildemo_profile_dancer.png", 15s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { sally.P().Click(kProfileMailX, kProfileMailY); }, [&] { return RightPane(sally); },
                           "maildemo_write_to_dancer.png", 10s, 3))
        << Logs();
    // Closed, it leaves the leader's list and buttons; dancer's earlier
    // letter shows on its paper. The buttons stand beside the send window
    // too: its close is told by the window going, clicked again while it
    // stands, since a loaded client can drop a click on a window just come
    // up, and the letter's row then chose a letter behind the send window.
    // The pointer leaves the close button, which it lights, for the
    // letter's row.
    ASSERT_TRUE(GoneAfter(
        [&] {
            sally.P().Click(kCloseSendX, kCloseSendY);
            sally.P().MoveTo(kMailRowX, kMailRowY + 2 * kMailRowStep);
        },
        [&] { return RightPane(sally); }, "maildemo_write_to_dancer.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(Shows([&] { return MailButtons(sally); }, "maildemo_leader_buttons.png")) << Logs();
    ASSERT_TRUE(ShowsAfter([&] { sally.P().Click(kMailRowX, kMailRowY + 2 * kMailRowStep); },
                           [&] { return RightPane(sally); }, "maildemo_letter.png", 10s, 3))
        << Logs();
    // Her family mail: no receiver to give.
    ASSERT_TRUE(ShowsAfter([&] { sally.P().Click(kFamilyMailX, kMailButtonsY); }, [&] { return RightPane(sally); },
                           "maildemo_family_write.png", 10s, 3))
        << Logs();
    Type(sally, kTitleX, kTitleY, "party");
    Type(sally, kTextX, kTextY, "saturday night");
    sally.P().Click(kSendX, kSendY);
    ASSERT_NO_FATAL_FAILURE(Answer(sally, "maildemo_box_family_sent.png", kBoxButtonX, kBoxButtonY));
    EXPECT_TRUE(Traces("from", "sally", "7520 706172747900736174757264617920")) << ServerLog();

    // dancer's bag: one page of eight goods, then the radar put in use.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kItemsButtonX, kLobbyButtonsY); }, [&] { return Bag(dancer); },
                           "itemdemo_bag.png", 15s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().DoubleClick(CellX(3), CellY(3)); }, [&] { return Equipped(dancer); },
                           "itemdemo_radar_in_use.png", 10s, 3))
        << Logs();
    EXPECT_TRUE(Traces("from", "dancer", "7002 9401")) << ServerLog();
    // Its window, opened by the right button on the radar in use, finds
    // sally in her channel.
    // The cell takes the right press only while it knows it has the
    // pointer, which it learns from a move or a left click; on a loaded
    // machine a lone move was not always enough, so a left click (which
    // does nothing on a cell in use) comes first.
    ASSERT_TRUE(ShowsAfter(
        [&] {
            dancer.P().Click(kEquippedRadarX, kEquippedRadarY);
            dancer.P().Click(kEquippedRadarX, kEquippedRadarY, 3);
        },
        [&] { return RadarWindow(dancer); }, "itemdemo_radar.png", 10s, 3))
        << Logs();
    // Typed again until the field shows her whole name: the window just
    // opened can drop the first of the keys, and the radar then looked for
    // a name nobody has.
    TypeInto(dancer, kRadarFieldX, kRadarFieldY, "莎莉",
             [&] { return dancer.P().Shot(kRadarFieldX - 92, kRadarFieldY - 8, 180, 16); }, "itemdemo_radar_sally.png");
    dancer.P().Click(kRadarSearchX, kRadarSearchY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "itemdemo_box_radar_found.png", kBoxButtonX, kBoxButtonY));

    // The confession banner for sally, which reaches her too.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().DoubleClick(CellX(6), CellY(6)); },
                           [&] { return BannerWindow(dancer); }, "itemdemo_banner.png", 10s, 3))
        << Logs();
    TypeInto(dancer, kBannerToX, kBannerToY, "莎莉",
             [&] { return dancer.P().Shot(kBannerToX - 99, kBannerToY - 8, 195, 16); }, "itemdemo_banner_to_sally.png");
    Type(dancer, kBannerTextX, kBannerTextY, "I like your dance");
    dancer.P().Click(kBannerSendX, kBannerSendY);
    EXPECT_TRUE(Traces("to", "sally", "2055 00000000")) << ServerLog();
    EXPECT_TRUE(Traces("to", "dancer", "2055 00000000")) << ServerLog();
    EXPECT_TRUE(GoneAfter([] {}, [&] { return BannerWindow(dancer); }, "itemdemo_banner.png", 10s, 1)) << Logs();
}

// The server pays sally's bill at once but its answers reach dancer only
// after 40 seconds, twice what the client waits. After the time-out he
// refuses lily's proposal; both answers then come together. Each is told,
// the proposal goes, and the bill, paid, is not offered for paying again.
TEST_F(MailItemDemoTest, ABillPaidLateStaysPaidWhenAProposalIsAnsweredMeanwhile)
{
    if (!StartServer("2000,5018,5019,6502,6503"))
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
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "lobbydemo_box_new_mail.png", kBoxYesX, kBoxYesY));
    ASSERT_TRUE(Shows([&] { return MailList(dancer); }, "maildemo_list_dancer.png", 30s)) << Logs();
    // Both read first: a mail read again is shown from what came the first
    // time, while a first reading would wait for the server too.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kMailRowX, kMailRowY + 3 * kMailRowStep); },
                           [&] { return RightPane(dancer); }, "maildemo_proposal.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kMailRowX, kMailRowY + 2 * kMailRowStep); },
                           [&] { return RightPane(dancer); }, "maildemo_bill.png", 10s, 3))
        << Logs();

    const auto records = [&] { return count("from", "2000"); };
    const int recordsBefore = records();
    relay.Hold(40s);
    dancer.P().Click(kAcceptX, kAcceptY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "maildemo_box_pay.png", kBoxYesX, kBoxYesY));
    ASSERT_TRUE(Traces("from", "dancer", "5018 0600000001")) << ServerLog();
    // The wait runs out: the result is not known, and the record is asked.
    ASSERT_TRUE(Within(30s, [&] { return records() > recordsBefore; })) << ServerLog();
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "shoplate_box_unknown.png"));
    KeepWindow(dancer, "maillate", "unknown");

    // lily's proposal refused while the bill's answer is still on its way.
    ASSERT_TRUE(relay.Holding()) << "the bill's answer came before the time-out was seen";
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kMailRowX, kMailRowY + 3 * kMailRowStep); },
                           [&] { return RightPane(dancer); }, "maildemo_proposal.png", 10s, 3))
        << Logs();
    dancer.P().Click(kRefuseX, kAcceptY);
    ASSERT_NO_FATAL_FAILURE(Answer(dancer, "maillate_box_refuse.png", kBoxYesX, kBoxYesY));
    KeepWindow(dancer, "maillate", "refused");
    ASSERT_TRUE(Traces("from", "dancer", "6502 0100c0f2c0f2000700000064")) << ServerLog();
    ASSERT_TRUE(relay.Holding()) << "the bill's answer came before the proposal was refused";

    // Both answers at once, each told in the one box.
    ASSERT_TRUE(Within(30s, [&] { return !relay.Holding(); }));
    ASSERT_TRUE(Shows([&] { return dancer.Box(); }, "maillate_box_both.png", 10s)) << Logs();
    KeepWindow(dancer, "maillate", "both");
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "maillate_box_both.png"));
    EXPECT_TRUE(Shows([&] { return MailList(dancer); }, "maildemo_list_dancer_answered.png")) << Logs();

    // The bill read again: paid, its Accept pays nothing a second time.
    ASSERT_TRUE(ShowsAfter([&] { dancer.P().Click(kMailRowX, kMailRowY + 2 * kMailRowStep); },
                           [&] { return RightPane(dancer); }, "maillate_bill_paid.png", 10s, 3))
        << Logs();
    KeepWindow(dancer, "maillate", "bill_paid");
    dancer.P().Click(kAcceptX, kAcceptY);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(GoneAfter([] {}, [&] { return dancer.Box(); }, "maildemo_box_pay.png", 2s, 1)) << Logs();
    EXPECT_EQ(count("from", "5018"), 1) << ServerLog();
    EXPECT_EQ(count("to", "5019 00000000"), 1) << ServerLog();
    EXPECT_EQ(count("from", "6502"), 1) << ServerLog();
}

} // namespace
