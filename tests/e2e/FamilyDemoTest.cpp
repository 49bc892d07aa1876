// The family window as the demo world's leader and the applicant she takes
// in use it: real clients under virtual X servers of their own against the
// development server. sally goes from the lobby to the community square
// and opens the window at the family hall: the totals with the newest and
// the hottest families, then her own family 星光舞团, its eleven members on
// two pages and its four applicants. She takes newbie in, refuses apple and
// dismisses 豆豆; after each the lists come again and show it. newbie, who
// logs in only then, makes her character and finds 星光舞团 her own family,
// herself among its members, without the leader's buttons. What they see is
// compared with pictures; what they send and are answered, with the
// server's trace.
#include "tests/e2e/DemoWorld.h"

namespace {

using namespace e2e;

// The lobby's community button, the square's family hall where the family window
// opens; the OK of an OK and Cancel box.
constexpr int kCommunityX = 467, kCommunityY = 26;
constexpr int kHallX = 209, kHallY = 247;
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The window's tabs.
inline int TabX(int tab) { return 192 + 104 * tab; }
constexpr int kTabY = 116;
// The own family's switch to its members, and the member part's switches
// between members and applicants.
constexpr int kFamilyMemX = 260, kFamilyMemY = 155;
constexpr int kMemX = 176, kPrepMemX = 268, kMemSwitchY = 186;
// The Select box of a row, the page labels and the leader's buttons.
constexpr int kSelectX = 116, kRowY0 = 241, kRowStep = 26;
inline int PageX(int label) { return 269 + 24 * label; }
constexpr int kStripY = 490;
constexpr int kDismissX = 530, kPassX = 596, kRefuseX = 662;

class FamilyDemoTest : public DemoWorldTest {
protected:
    static platform::Image Window(Client& c) { return c.P().Shot(80, 60, 640, 480); }
    // The member part's nine rows with their Select boxes, and one box.
    static platform::Image Rows(Client& c) { return c.P().Shot(100, kRowY0 - 15, 600, 9 * kRowStep + 14); }
    static platform::Image Select(Client& c, int row)
    {
        return c.P().Shot(kSelectX - 10, kRowY0 + kRowStep * row - 10, 20, 20);
    }

    // The lobby's community button clicked until the square shows its gate,
    // lamps and house, where nothing moves: a lobby just entered may drop the
    // click, and a second that reaches the square finds nothing under it.
    ::testing::AssertionResult ToTheSquare(Client& c)
    {
        return ShowsAfter([&] { c.P().Click(kCommunityX, kCommunityY); }, [&] { return c.P().Shot(90, 200, 240, 150); },
                          "familydemo_square.png", 10s, 3);
    }
    // The window's control at x, y clicked until the window shows `picture`.
    ::testing::AssertionResult Page(Client& c, int x, int y, const std::string& picture)
    {
        return ShowsAfter([&] { c.P().Click(x, y); }, [&] { return Window(c); }, picture, 10s, 3);
    }
    // The same for the member part's rows.
    ::testing::AssertionResult RowsAfter(Client& c, int x, int y, const std::string& picture)
    {
        return ShowsAfter([&] { c.P().Click(x, y); }, [&] { return Rows(c); }, picture, 10s, 3);
    }

    // A row's Select box ticked. It is a check button that a second click
    // unticks: it is clicked again only when the first left it as it was.
    void Tick(Client& c, int row)
    {
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kSelectX, kRowY0 + kRowStep * row); }, [&] { return Select(c, row); },
                               "familydemo_select_ticked.png", 5s, 2))
            << Logs();
    }
};

TEST_F(FamilyDemoTest, TheLeaderTakesInNewbieRefusesAnotherAndDismissesAMemberAndNewbieFindsHerFamily)
{
    // newbie's client starts at once and waits at its login form.
    if (!Meet({"sally"}, 0, "2001,7504,7505,7508,7509,7512,7513,7514,7515,7518,7519,7523,7524") ||
        !AddClient("newbie"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& newbie = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));

    // The square, then the window at the family hall.
    ASSERT_TRUE(ToTheSquare(sally)) << Logs();
    ASSERT_TRUE(Page(sally, kHallX, kHallY, "familydemo_first.png")) << Logs();
    EXPECT_TRUE(Traces("from", "sally", "7523")) << ServerLog();
    EXPECT_TRUE(Traces("from", "sally", "7518 02")) << ServerLog();
    EXPECT_TRUE(Traces("from", "sally", "7518 01")) << ServerLog();
    EXPECT_TRUE(Traces("from", "sally", "7518 00")) << ServerLog();
    // Ninety families of 2187 players.
    EXPECT_TRUE(Traces("to", "sally", "7524 5a0000008b080000")) << ServerLog();

    // Her own family, its members on two pages and its applicants.
    ASSERT_TRUE(Page(sally, TabX(1), kTabY, "familydemo_own.png")) << Logs();
    EXPECT_TRUE(Traces("from", "sally", "7504 d0c7b9e2cee8cdc500")) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "7505 00000000d0c7b9e2cee8cdc500")) << ServerLog();
    ASSERT_TRUE(Page(sally, kFamilyMemX, kFamilyMemY, "familydemo_members.png")) << Logs();
    ASSERT_TRUE(Page(sally, PageX(1), kStripY, "familydemo_members_2.png")) << Logs();
    ASSERT_TRUE(Page(sally, kPrepMemX, kMemSwitchY, "familydemo_applicants.png")) << Logs();

    // newbie taken in: the lists come again, the members first, newbie the
    // last of them. Once the lists have come again only the rows are
    // compared: the applicants' buttons stay under the member list.
    ASSERT_NO_FATAL_FAILURE(Tick(sally, 0));
    sally.P().Click(kPassX, kStripY);
    ASSERT_NO_FATAL_FAILURE(Answer(sally, "familydemo_box_pass.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Answer(sally, "familydemo_box_passed.png"));
    EXPECT_TRUE(Traces("from", "sally", "7514 010001d0c2c0b4b5c400")) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "7515 0100000001")) << ServerLog();
    // The applicants' list again, of three (the members' comes before it).
    EXPECT_TRUE(Traces("to", "sally", "7509 000300000001")) << ServerLog();
    ASSERT_TRUE(Shows([&] { return Rows(sally); }, "familydemo_rows_members.png")) << Logs();
    ASSERT_TRUE(RowsAfter(sally, PageX(1), kStripY, "familydemo_rows_members_2_taken.png")) << Logs();

    // apple refused: three applicants, then two.
    ASSERT_TRUE(Page(sally, kPrepMemX, kMemSwitchY, "familydemo_applicants_three.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Tick(sally, 0));
    sally.P().Click(kRefuseX, kStripY);
    ASSERT_NO_FATAL_FAILURE(Answer(sally, "familydemo_box_refuse.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Answer(sally, "familydemo_box_refused.png"));
    EXPECT_TRUE(Traces("from", "sally", "7514 010000c6bbb9fb00")) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "7515 0100000000")) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "7509 000200000001")) << ServerLog();
    ASSERT_TRUE(Shows([&] { return Rows(sally); }, "familydemo_rows_members.png")) << Logs();
    ASSERT_TRUE(Page(sally, kPrepMemX, kMemSwitchY, "familydemo_applicants_two.png")) << Logs();

    // 豆豆 dismissed from the second page of members, which keeps 火箭 and
    // newbie.
    ASSERT_TRUE(RowsAfter(sally, kMemX, kMemSwitchY, "familydemo_rows_members.png")) << Logs();
    ASSERT_TRUE(RowsAfter(sally, PageX(1), kStripY, "familydemo_rows_members_2_taken.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Tick(sally, 1));
    sally.P().Click(kDismissX, kStripY);
    ASSERT_NO_FATAL_FAILURE(Answer(sally, "familydemo_box_dismiss.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Answer(sally, "familydemo_box_dismissed.png"));
    EXPECT_TRUE(Traces("from", "sally", "7512 b6b9b6b90000000000")) << ServerLog();
    EXPECT_TRUE(Traces("to", "sally", "7513 00000000b6b9b6b900")) << ServerLog();
    ASSERT_TRUE(Shows([&] { return Rows(sally); }, "familydemo_rows_members.png")) << Logs();
    ASSERT_TRUE(RowsAfter(sally, PageX(1), kStripY, "familydemo_rows_members_2_dismissed.png")) << Logs();

    // newbie's first visit: her character made, the first tutorial put
    // off, into the lobby. Her record names 星光舞团 and makes her a member.
    ASSERT_TRUE(newbie.LogIn()) << Logs();
    ASSERT_TRUE(Shows([&] { return newbie.P().Shot(kChoicesX, kChoicesY, kChoicesW, kChoicesH); },
                      "newplayer_choices_woman.png", 30s))
        << Logs();
    // A dialog takes no clicks until it has opened, which a loaded machine
    // may draw a frame or two before it is done.
    std::this_thread::sleep_for(1000ms);
    newbie.P().Click(kCharacterOkX, kCharacterOkY);
    newbie.P().MoveTo(kOffDialogX, kOffDialogY);
    const auto offer = [&] { return newbie.P().Shot(kTutorialDlgX, kTutorialDlgY, kTutorialDlgW, kTutorialDlgH); };
    ASSERT_TRUE(Shows(offer, "lobbysel_tutorial_offer_first.png", 30s)) << Logs();
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(GoneAfter([&] { newbie.P().Click(kTutorialQuitX, kTutorialQuitY); }, offer,
                          "lobbysel_tutorial_offer_first.png", 5s, 3))
        << Logs();
    ASSERT_TRUE(newbie.EnterChannel()) << Logs();
    EXPECT_TRUE(Traces("to", "newbie", "2001 ")) << ServerLog();

    // The same first page as sally's: one member came and one went. Her
    // own tab is the family's, no application, and its members hold her.
    ASSERT_TRUE(ToTheSquare(newbie)) << Logs();
    ASSERT_TRUE(Page(newbie, kHallX, kHallY, "familydemo_first.png")) << Logs();
    ASSERT_TRUE(Page(newbie, TabX(1), kTabY, "familydemo_own.png")) << Logs();
    EXPECT_TRUE(Traces("from", "newbie", "7504 d0c7b9e2cee8cdc500")) << ServerLog();
    ASSERT_TRUE(Page(newbie, kFamilyMemX, kFamilyMemY, "familydemo_members_newbie.png")) << Logs();
    ASSERT_TRUE(RowsAfter(newbie, PageX(1), kStripY, "familydemo_rows_members_2_dismissed.png")) << Logs();
}

} // namespace
