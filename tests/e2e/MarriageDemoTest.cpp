// A proposal in the demo world: real clients under virtual X servers of
// their own against the development server. dancer opens the marriage
// office at the square's chapel, picks sally from his friends and his
// grass ring from his rings, and proposes. sally, who logs in only then,
// finds the proposal in her mailbox and accepts it. Both then find the
// married player's pages in the office, dancer's ring change page naming
// the ring he proposed with, and the server's records of both name the
// other. What they see is compared with pictures; what they send and are
// answered, with the server's trace.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/MarriageOffice.h"

namespace {

using namespace e2e;
using namespace e2e::office;

// The lobby's mailbox button; the mailbox's list, its rows and the reading
// pane's Accept.
constexpr int kMailButtonX = 685, kMailButtonY = 278;
constexpr int kMailRowX = 200, kMailRowY = 160, kMailRowStep = 40;
constexpr int kAcceptX = 482, kAcceptY = 486;
// The square's signpost back to the lobby.
constexpr int kSignpostX = 130, kSignpostY = 285;

// A text on the wire: GBK, with its NUL.
std::string Str(const std::string& utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

// The start of a player record: the nickname, the sex (1 a man), the
// marriage state 3 (married), the partner and the ring kind 100.
std::string MarriedRecord(const std::string& nickname, int sex, const std::string& partner)
{
    return "2001 " + I32(0) + Str(nickname) + U8(sex) + U8(3) + Str(partner) + U8(100);
}

class MarriageDemoTest : public DemoWorldTest {
protected:
    // The mailbox's list with its head, down to its first three rows: the
    // fourth, the proposal, is dated by the server's clock.
    static platform::Image MailList(Client& c) { return c.P().Shot(128, 116, 270, 140); }
    static platform::Image ReadingPane(Client& c) { return c.P().Shot(404, 114, 286, 396); }

    // The lobby's community button clicked until the square shows its gate,
    // lamps and house, where nothing moves: a lobby just entered may drop the
    // click, and a second that reaches the square finds nothing under it.
    ::testing::AssertionResult ToTheSquare(Client& c)
    {
        return ShowsAfter([&] { c.P().Click(kCommunityX, kCommunityY); }, [&] { return c.P().Shot(90, 200, 240, 150); },
                          "familydemo_square.png", 10s, 3);
    }
    // The control at x, y clicked until the office's page shows `picture`,
    // the pointer moved off the page meanwhile.
    ::testing::AssertionResult Clicked(Client& c, int x, int y, const std::string& picture)
    {
        return ShowsAfter(
            [&] {
                c.P().Click(x, y);
                c.P().MoveTo(20, 590);
            },
            [&] { return Page(c.P()); }, picture, 10s, 3);
    }
    // The box showing `picture`, closed by the button at x, y.
    void Boxed(Client& c, const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(Shows([&] { return Box(c.P()); }, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { c.P().Click(x, y); }, [&] { return Box(c.P()); }, picture, 5s, 3)) << Logs();
    }
};

TEST_F(MarriageDemoTest, DancerProposesSallyAcceptsInHerMailboxAndTheOfficeShowsThemMarried)
{
    // sally's client starts at once and waits at its login form.
    if (!Meet({"dancer"}, 0, "2001,6500,6501,6502,6503") || !AddClient("sally"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    Client& sally = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    // The office at the chapel, single; the proposal's page.
    ASSERT_TRUE(ToTheSquare(dancer)) << Logs();
    ASSERT_TRUE(Clicked(dancer, kChapelX, kChapelY, "marriagescript_main_single.png")) << Logs();
    ASSERT_TRUE(Clicked(dancer, kStateButtonsX, ButtonRowY(0), "marriagescript_proposal.png")) << Logs();
    // sally from his friends, the first of his rings, a vow.
    ASSERT_TRUE(ChooseFromList(dancer.P(), kFriendButtonX, kFriendButtonY, kFriendRowX, kFriendRowY, IsPetal))
        << "no friends' list: " << Logs();
    ASSERT_TRUE(ChooseFromList(dancer.P(), kRingButtonX, kRingButtonY, kRingEntryX, kRingEntryY, IsPetal))
        << "no rings' list: " << Logs();
    Type(dancer, kTextX, kTextY, "i do");
    dancer.P().MoveTo(20, 590);
    ASSERT_TRUE(Shows([&] { return Page(dancer.P()); }, "marriagedemo_proposal_filled.png")) << Logs();
    dancer.P().Click(kSendX, kPageButtonsY);
    ASSERT_NO_FATAL_FAILURE(Boxed(dancer, "marriagedemo_box_propose.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Boxed(dancer, "marriagescript_box_proposed.png"));
    // The grass ring is kind 100.
    EXPECT_TRUE(Traces("from", "dancer", "6500 01" + Str("莎莉") + Str("i do") + "64")) << ServerLog();
    EXPECT_TRUE(Traces("to", "dancer", "6501 01" + I32(0))) << ServerLog();

    // sally's mailbox: the proposal under her three mails, accepted.
    ASSERT_TRUE(sally.EnterLobby()) << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_TRUE(ShowsAfter([&] { sally.P().Click(kMailButtonX, kMailButtonY); }, [&] { return MailList(sally); },
                           "marriagedemo_list_sally.png", 15s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { sally.P().Click(kMailRowX, kMailRowY + 3 * kMailRowStep); },
                           [&] { return ReadingPane(sally); }, "marriagedemo_proposal_mail.png", 10s, 3))
        << Logs();
    sally.P().Click(kAcceptX, kAcceptY);
    ASSERT_NO_FATAL_FAILURE(Boxed(sally, "marriagedemo_box_accept.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Boxed(sally, "marriagedemo_box_married.png"));
    EXPECT_TRUE(Traces("from", "sally", "6502 0101" + Str("舞者小林"))) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "6503 0101" + I32(0))) << ServerLog();
    // Her record asked again: married to 舞者小林 with ring 100.
    EXPECT_TRUE(Traces("to", "sally", MarriedRecord("莎莉", 0, "舞者小林"))) << ServerLog();

    // The office shows her the married player's page.
    ASSERT_TRUE(GoneAfter([&] { sally.P().Key(XK_Escape); }, [&] { return MailList(sally); },
                          "marriagedemo_list_sally.png", 5s, 3))
        << Logs();
    ASSERT_TRUE(ToTheSquare(sally)) << Logs();
    ASSERT_TRUE(Clicked(sally, kChapelX, kChapelY, "marriagescript_main_married.png")) << Logs();

    // dancer, back in the lobby, has his record again: married to 莎莉.
    ASSERT_TRUE(GoneAfter([&] { dancer.P().Click(kLeaveX, kPageButtonsY); }, [&] { return Page(dancer.P()); },
                          "marriagescript_main_single.png", 5s, 3))
        << Logs();
    // The signpost, clicked again while no box has come: the square takes no
    // click while the office's page is still closing. A click again lands
    // beside the box, which takes none outside it.
    ASSERT_TRUE(Retried([&] { dancer.P().Click(kSignpostX, kSignpostY); },
                        [&] { return LooksLike(dancer.Box(), "lobbydemo_box_new_mail.png", false); }, 20s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    EXPECT_TRUE(Traces("to", "dancer", MarriedRecord("舞者小林", 1, "莎莉"))) << ServerLog();
    ASSERT_TRUE(ToTheSquare(dancer)) << Logs();
    ASSERT_TRUE(Clicked(dancer, kChapelX, kChapelY, "marriagescript_main_married.png")) << Logs();
    // The ring change names the ring they wear.
    ASSERT_TRUE(Clicked(dancer, kStateButtonsX, ButtonRowY(1), "marriagedemo_ring_change.png")) << Logs();
}

} // namespace
