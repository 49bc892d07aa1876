// The family window built from the sample installation's layout, clicked
// and typed into as a player does, with the server's answers given as
// frames written here: the opening chain and the totals; the tabs; the
// family list by pages and by search, with its wait box; the detail
// window and Escape; joining; the rankings; the own family as a member, an
// applicant and the leader, with dismissing, approving and refusing;
// leaving and withdrawing; founding a family; and the window as the player
// sees it.
#include "dialogs/FamilyDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/MessageBoxDlg.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/FamilyMsg.h"
#include "game/FamilyInfo.h"
#include "game/GameMsg.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns a literal of this source into GBK, the encoding in which labels, message boxes and frames
// are compared here. Chinese text compared without it would differ in its bytes; plain ASCII such
// as "Fam1" is the same in both, so it is used directly.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// The frame of `id` around the payload, its size counted here.
Bytes Wire(std::uint16_t id, const Bytes& payload = {})
{
    // The size counts the four header bytes as well, and both header fields go low byte first.
    // Wire(2000) with no payload is therefore 04 00 D0 07, and a payload of "Fam" with its zero
    // byte makes a size of 8.
    const std::size_t size = payload.size() + 4;
    Bytes f = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(id), std::uint8_t(id >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// A string as the frames carry it, ended by one zero byte. The argument must be GBK already, so
// Chinese names go through G first.
Bytes Text(const std::string& gbkText)
{
    Bytes b(gbkText.begin(), gbkText.end());
    b.push_back(0);
    return b;
}

// "Fam<i>" for the i-th family of a test's lists.
std::string FamilyName(int i) { return "Fam" + std::to_string(i); }

// A ranking answer of `count` families, emblem i % 50, i + 2 members.
Payload Ranking(std::uint8_t kind, int count)
{
    Payload p;
    // The kind byte decides which list the window fills: 2 is the newest, 1 the hot and 0 the
    // honour ranking. The values differ from row to row, so a shifted row or column shows up:
    // family 11 is "Fam11" with 13 members, honour 989 and the text "t11".
    p.u8(kind).i32(count);
    for (int i = 0; i < count; ++i)
        p.u16(std::uint32_t(i % 50)).str(FamilyName(i)).u16(std::uint32_t(i + 2)).i32(1000 - i).str("t" + std::to_string(i));
    return p;
}

// Families `first` to `first + count - 1` as a page or a search part lists
// them.
void ListFamilies(Payload& p, int first, int count)
{
    // Family 3 gives "Fam3", "Lead3", 3, "x" and 30, in the order of the list's five columns. No
    // end mark is written here: a caller building a page of fewer than ten families adds the empty
    // name itself.
    for (int i = first; i < first + count; ++i)
        p.str(FamilyName(i)).str("Lead" + std::to_string(i)).u16(std::uint32_t(i)).str("x").i32(i * 10);
}

// A family answer for the detail window or the own page.
Payload FamilyAnswer(const std::string& name, std::int32_t rank = -1)
{
    // The leading 0 is the result; a failed answer is a negative result alone, with no fields
    // after it. The rank comes last, and its default of -1 is shown as outside the ranking, while
    // 4 is shown as "4".
    return Payload().i32(0).str(name).str("Sally").str(G("一起跳舞")).str(G("欢迎大家")).i32(880).u16(7).u16(0).u16(12).i32(rank);
}

// Drives one CFamilyDlg as a player would. A test sets the local player's family first, opens the
// window, gives answers as messages, and then compares labels, boxes and the whole list of sent
// frames. As the sent frames pile up, a test calls Forget between steps, or the next comparison
// would still see the old ones.
class FamilyDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be looked for here before the pictures are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("FamilyDlg\\");
    }
    void TearDown() override
    {
        // The dialog has to go while the fixture it was opened on still stands. Left to the
        // member's destructor, it would outlive the base class's TearDown.
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    SUserInfo& Local() { return *players.GetLocalPlayer(); }
    // Writes the local player's record directly, without any message. A family name with `formal`
    // false makes an applicant, with `formal` true a member, and the post kLeaderPost makes the
    // leader. The note is the time the application page shows. Call it before the own tab is
    // opened, which chooses its page by this record.
    void JoinFamily(const std::string& name, bool formal, std::uint8_t post = 0)
    {
        Local().familyName = name;
        Local().inFamily = formal ? 1 : 0;
        Local().familyPosition = post;
        Local().familyNote = "2026-12-01 20:15";
    }
    // Opened as the square opens it, its first request checked and
    // forgotten.
    void OpenDialog()
    {
        dialog = std::make_unique<CFamilyDlg>();
        // An ASSERT that fails inside Open leaves only Open; the wrapper makes this helper stop
        // too, and the tests wrap OpenDialog for the same reason.
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        ASSERT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyCountReq)}));
        // The recorder keeps one flag beside each sent frame. It is true for this request, and
        // false for others such as leaving, withdrawing and request 2000, so tests check it
        // together with the frames.
        ASSERT_EQ(net.replies, (std::vector<bool>{true}));
        Forget();
    }
    // The opening chain answered: the totals, then the three lists.
    void OpenAnswered(std::int32_t total = 85, int honour = 12, int hot = 10)
    {
        // The order of the answers follows the window's own chain: the totals make it ask for kind
        // 2, that answer for kind 1, and that one for kind 0. The counts of the honour and hot
        // lists can be chosen, as they decide the page labels of the ranking tab.
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        Give(Payload().i32(total).i32(1234), kMsgFamilyCountAck);
        Give(Ranking(2, 10), kMsgFamilyRankListAck);
        Give(Ranking(1, hot), kMsgFamilyRankListAck);
        Give(Ranking(0, honour), kMsgFamilyRankListAck);
        Forget();
    }
    void Forget()
    {
        // Frames and flags are recorded side by side and compared whole, so they are cleared
        // together.
        net.sent.clear();
        net.replies.clear();
    }
    void Give(const Payload& payload, std::uint16_t id)
    {
        // Goes straight to the dialog, past the network handler and past `family`. The frame after
        // it gives the window an update, in which changes it has put off take effect. Use
        // GiveLists where the family data must know the answer as well.
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(20, dialog.get());
    }
    // The member lists as the game core takes them, then the window.
    void GiveLists(const Payload& members, const Payload& applicants)
    {
        // Each list begins with a byte, 1 for members and 0 for applicants, then the count and a
        // part flag. Reading moves a message's read position, so the two receivers get a message
        // each; a shared one would reach the second already read.
        for (const Payload* list : {&members, &applicants}) {
            CMsg message = list->Msg(kMsgFamilyListAck);
            family.OnMessage(message);
            CMsg again = list->Msg(kMsgFamilyListAck);
            dialog->OnMessage(again);
        }
        Frame(20, dialog.get());
    }
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    void Tab(int k)
    {
        // The click alone does not change the page: the window does that at its next update, hence
        // the frame.
        ClickOn("Button" + std::to_string(k));
        Frame(20, dialog.get());
    }
    // Row `row` of the list clicked where it is drawn.
    void ClickRow(const std::string& list, int row)
    {
        auto* l = dynamic_cast<CCtlReportList*>(ui->FindControl(list));
        ASSERT_NE(l, nullptr) << list;
        const RECT& rows = l->GetRowsRect();
        const float x = float(rows.left + rows.right) / 2;
        // Aims at the middle of the row, so rounding cannot hit a neighbour. With rows 20 high,
        // row 2 is clicked 50 below the top of the rows. Rows count from 0, and the point is in
        // the list's own coordinates until LocalToScreen turns it into a place on the screen.
        const float y = float(rows.top) + float(l->GetRowHeight()) * (float(row) + 0.5f);
        const D3DXVECTOR2 at = l->LocalToScreen(D3DXVECTOR2(x, y));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    void TypeInto(const std::string& name, const std::string& utf8)
    {
        CCtlBase* box = ui->FindControl(name);
        ASSERT_NE(box, nullptr) << name;
        // A point 8 in from the left edge and halfway down the box, inside it whatever its height.
        // The text is passed on as UTF-8, unlike the GBK that dialog_ui::SetBoxText is given.
        const D3DXVECTOR2 at = box->LocalToScreen(D3DXVECTOR2(8, float(box->m_rect.bottom - box->m_rect.top) / 2));
        Type(int(at.x), int(at.y), utf8);
    }
    std::string Cell(const std::string& list, int row, int column)
    {
        auto* l = dynamic_cast<CCtlReportList*>(ui->FindControl(list));
        // Stays in place when there is no such list, so a wrong name shows as a plain mismatch
        // instead of a crash.
        std::string text = "(none)";
        if (l)
            l->GetCellText(row, column, text);
        return text;
    }
    int Rows(const std::string& list)
    {
        auto* l = dynamic_cast<CCtlReportList*>(ui->FindControl(list));
        // -1 for a missing list keeps it apart from an empty one, which has 0 rows.
        return l ? l->GetRowCount() : -1;
    }
    bool Checked(const std::string& name)
    {
        auto* b = dynamic_cast<CCtl3StateButton*>(ui->FindControl(name));
        // A control that is missing or of another kind reads as unchecked, so a false result does
        // not prove that the button exists.
        return b && b->IsTicked();
    }
    // The numbers of the shown labels of a strip.
    std::vector<std::string> Strip(const std::string& prefix)
    {
        std::vector<std::string> shown;
        // A strip has eight labels, numbered 0 to 7 in their names. Hidden ones are left out, so
        // the result's size is the number of pages on offer, and an empty result means the strip
        // is hidden.
        for (int k = 0; k < 8; ++k)
            if (Shown(prefix + std::to_string(k)))
                shown.push_back(Label(prefix + std::to_string(k)));
        return shown;
    }
    std::string BoxShown() { return ui->IsMessageBoxShown() ? ui->GetMessageBoxText() : "(no box)"; }
    std::string TakeBox()
    {
        // The text is read before the press, which takes the box away. With no box up, nothing is
        // pressed and the text is "(no box)", so a test expecting a message fails on the
        // comparison.
        const std::string text = BoxShown();
        if (ui->IsMessageBoxShown())
            PressBoxOf(dialog.get(), CMessageBoxDlg::kClose);
        return text;
    }
    std::uint32_t Colour(const std::string& name)
    {
        auto* label = dynamic_cast<CCtlLabel*>(ui->FindControl(name));
        return label ? label->GetTextColour() : 0;
    }
    // For boxes that ask a question; notices with a single way out go through TakeBox. The request
    // that a question guards is sent on OK.
    void Confirm(bool ok) { PressBoxOf(dialog.get(), ok ? CMessageBoxDlg::kOk : CMessageBoxDlg::kCancel); }

    // The data the window works on, although it is not handed to the dialog: a successful leaving,
    // given to the dialog alone, empties it. Declared before the dialog, so it is destroyed after
    // it.
    CFamilyInfo family;
    std::unique_ptr<CFamilyDlg> dialog;
};

TEST_F(FamilyDlgTest, OpeningAsksForTheTotalsThenTheNewestHotAndHonourLists)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_TRUE(Shown("Family0"));
    EXPECT_TRUE(Checked("Button0"));
    for (const char* page : {"Family1", "Family2", "Family3", "Family4", "WinFamilyInfo"})
        EXPECT_FALSE(Shown(page)) << page;

    Give(Payload().i32(85).i32(1234), kMsgFamilyCountAck);
    EXPECT_EQ(Label("FamilyCount"), "85");
    EXPECT_EQ(Label("PlayerCount"), "1234");
    // The family list's labels are set up while its tab is not yet open. 85 families make nine
    // pages of ten, and the strip shows the first eight.
    EXPECT_EQ(Strip("Num"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyRankListReq, {0x02})}));
    Forget();

    // Twelve entries, more than a page of ten, show that this list is not cut into pages.
    Give(Ranking(2, 12), kMsgFamilyRankListAck);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyRankListReq, {0x01})}));
    // Every entry, numbered from 1.
    ASSERT_EQ(Rows("NewList"), 12);
    EXPECT_EQ(Cell("NewList", 0, 0), "1");
    EXPECT_EQ(Cell("NewList", 11, 0), "12");
    EXPECT_EQ(Cell("NewList", 11, 1), "Fam11");
    EXPECT_EQ(Cell("NewList", 11, 2), "13");
    EXPECT_EQ(Cell("NewList", 11, 3), "t11");
    Forget();

    Give(Ranking(1, 3), kMsgFamilyRankListAck);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyRankListReq, {0x00})}));
    EXPECT_EQ(Rows("HotList"), 3);
    EXPECT_EQ(dialog->GetHotRanking().size(), 3u);
    Forget();

    // The honour ranking fills its list whole and ends the chain; a kind
    // the window does not know is ignored.
    Give(Ranking(0, 15), kMsgFamilyRankListAck);
    Give(Ranking(5, 2), kMsgFamilyRankListAck);
    EXPECT_TRUE(SentFrames().empty());
    // Fifteen rows stand in the list until the ranking tab is opened; from then on it is shown in
    // pages of ten.
    EXPECT_EQ(Rows("RankList"), 15);
    EXPECT_EQ(dialog->GetHonourRanking().size(), 15u);
}

TEST_F(FamilyDlgTest, TheTotalSetsUpTheFamilyListsPages)
{
    const struct {
        std::int32_t total;
        std::vector<std::string> labels;
    } cases[] = {
        {0, {}},
        {25, {"1", "2", "3"}},
        {85, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    // The number of pages is the total divided by ten, rounded up: 0 gives none, 25 gives three,
    // and 85 gives nine, of which eight labels fit.
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        Give(Payload().i32(c.total).i32(0), kMsgFamilyCountAck);
        Tab(2);
        // The first frame comes from the totals and stays in the record, as its answer is not
        // given here. The second comes from the tab: a page request carries the index of its first
        // family as 32 bits, low byte first.
        EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyRankListReq, {0x02}),
                                                    Wire(kMsgFamilyPageReq, {0, 0, 0, 0})}))
            << c.total;
        Payload page;
        page.u32(0);
        ListFamilies(page, 0, std::min(c.total, 10));
        // A full page of ten needs no end mark; a shorter one ends at an empty name. With a total
        // of 0 the page is the start index and that mark alone.
        if (c.total < 10)
            page.str("");
        Give(page, kMsgFamilyPageAck);
        EXPECT_EQ(Strip("Num"), c.labels) << c.total;
        EXPECT_EQ(Rows("FamilyList"), std::min(c.total, 10)) << c.total;
        // The old window is gone and a frame is run without it before the next case opens its own,
        // so no control or request is carried over.
        dialog.reset();
        Frame(20);
        Forget();
    }
}

TEST_F(FamilyDlgTest, TabsShowTheirPagesAtTheNextUpdate)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered());
    // The tab shown already: nothing is sent.
    Tab(0);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_TRUE(Shown("Family0"));

    // Without a family the own tab says so and stays unchecked.
    Tab(1);
    // The tab with the player's own family cannot open without one. The box is all that happens:
    // the button falls back to unchecked, and the tab before stays.
    EXPECT_EQ(TakeBox(), G("您没有家族"));
    EXPECT_FALSE(Checked("Button1"));
    EXPECT_TRUE(Checked("Button0"));
    EXPECT_TRUE(Shown("Family0"));
    EXPECT_TRUE(SentFrames().empty());

    // "JoinFamily" leads to the list of all families.
    ClickOn("JoinFamily");
    Frame(20, dialog.get());
    EXPECT_EQ(dialog->GetCurrentTab(), CFamilyDlg::kListTab);
    EXPECT_TRUE(Shown("Family2"));
    EXPECT_FALSE(Shown("Family0"));
    EXPECT_TRUE(Checked("Button2"));
    EXPECT_FALSE(Checked("Button0"));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyPageReq, {0, 0, 0, 0})}));
    Forget();

    // The founding tab starts at its rules, also after its form was open.
    Tab(3);
    EXPECT_TRUE(Shown("WinRule"));
    EXPECT_FALSE(Shown("WinCreate"));
    // Result 0 opens the form, here without a click on "Accept" first. It puts the founding tab
    // into its second state, so that coming back to it can be tested.
    Give(Payload().i32(0), kMsgFamilyCreateCheckAck);
    EXPECT_TRUE(Shown("WinCreate"));
    Tab(0);
    Tab(3);
    EXPECT_TRUE(Shown("WinRule"));
    EXPECT_FALSE(Shown("WinCreate"));

    // The close button and Escape close the window.
    ClickOn("Close");
    RunUntilClosed(*dialog);
}

TEST_F(FamilyDlgTest, TheFamilyListPagesThroughTheServer)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered(85));
    Tab(2);
    Forget();
    Payload first;
    first.u32(0);
    ListFamilies(first, 0, 10);
    Give(first, kMsgFamilyPageAck);
    ASSERT_EQ(Rows("FamilyList"), 10);
    EXPECT_EQ(Cell("FamilyList", 3, 0), "Fam3");
    EXPECT_EQ(Cell("FamilyList", 3, 1), "Lead3");
    EXPECT_EQ(Cell("FamilyList", 3, 2), "3");
    EXPECT_EQ(Cell("FamilyList", 3, 3), "x");
    EXPECT_EQ(Cell("FamilyList", 3, 4), "30");
    EXPECT_EQ(Colour("Num0"), CFamilyPageStrip::kRed);

    ClickOn("Num2");
    // The third label asks for index 20, which is two pages of ten.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyPageReq, {20, 0, 0, 0})}));
    Forget();
    // A short page ends at the empty name; its label turns red.
    Payload third;
    // The answer repeats the index it starts at, then lists Fam20 to Fam23 and the empty name.
    third.u32(20);
    ListFamilies(third, 20, 4);
    third.str("");
    Give(third, kMsgFamilyPageAck);
    EXPECT_EQ(Rows("FamilyList"), 4);
    EXPECT_EQ(Colour("Num2"), CFamilyPageStrip::kRed);
    EXPECT_EQ(Colour("Num0"), CFamilyPageStrip::kBlack);

    // The ninth block: one page, clicked at once.
    ClickOn("Right");
    // Right moves on by a whole block of eight labels, so the new block starts at page 9 and its
    // first label is clicked: 8 * 10 = 80.
    EXPECT_EQ(Strip("Num"), (std::vector<std::string>{"9"}));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyPageReq, {80, 0, 0, 0})}));
    Forget();
    // With the last label hidden, Right does nothing.
    ClickOn("Right");
    EXPECT_TRUE(SentFrames().empty());
    ClickOn("Left");
    EXPECT_EQ(Strip("Num").size(), 8u);
    // Left opens the block before at its last page, not at its first: page 8 starts at index 70.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyPageReq, {70, 0, 0, 0})}));
}

TEST_F(FamilyDlgTest, ASearchComesInPartsAndPagesLocally)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered(85));
    Tab(2);
    Forget();
    ClickOn("Search");
    EXPECT_EQ(TakeBox(), G("请输入家族名称"));
    EXPECT_TRUE(SentFrames().empty());

    TypeInto("SerchFamilyName", "Fam");
    ClickOn("Search");
    // The wait box is up right after the click, before any frame is run.
    EXPECT_EQ(BoxShown(), G("请稍候……"));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilySearchReq, Text("Fam"))}));
    EXPECT_TRUE(dialog->IsSearchMode());
    Forget();

    Payload part1;
    // A part holds its own number of families, then a flag: 1 for the first part, 0 for a middle
    // one, 2 for the last. The parts of 4, 4 and 3 add up to the 11 found.
    part1.i32(4).u8(1);
    ListFamilies(part1, 0, 4);
    Give(part1, kMsgFamilySearchAck);
    EXPECT_EQ(BoxShown(), "(no box)");
    EXPECT_EQ(Rows("FamilyList"), 4);
    // A middle part adds families without refilling the list.
    Payload part2;
    part2.i32(4).u8(0);
    ListFamilies(part2, 4, 4);
    Give(part2, kMsgFamilySearchAck);
    EXPECT_EQ(Rows("FamilyList"), 4);
    Payload part3;
    part3.i32(3).u8(2);
    ListFamilies(part3, 8, 3);
    Give(part3, kMsgFamilySearchAck);
    EXPECT_EQ(dialog->GetSearchCount(), 11);
    // The last part fills the list anew: the first ten of the 11, and labels for two pages.
    EXPECT_EQ(Rows("FamilyList"), 10);
    EXPECT_EQ(Strip("Num"), (std::vector<std::string>{"1", "2"}));

    // The second page is the search's own: nothing is sent.
    ClickOn("Num1");
    EXPECT_TRUE(SentFrames().empty());
    ASSERT_EQ(Rows("FamilyList"), 1);
    EXPECT_EQ(Cell("FamilyList", 0, 0), "Fam10");
    EXPECT_EQ(Colour("Num1"), CFamilyPageStrip::kRed);

    // A second search counts only its own results.
    ClickOn("Search");
    Forget();
    Payload again;
    again.i32(2).u8(1);
    ListFamilies(again, 40, 2);
    // A first part throws away the former results, so the count is 2 and not 13. It is shown at
    // once, without waiting for a last part.
    Give(again, kMsgFamilySearchAck);
    EXPECT_EQ(dialog->GetSearchCount(), 2);
    EXPECT_EQ(Strip("Num"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Cell("FamilyList", 1, 0), "Fam41");

    // The list's tab clicked again ends the search: the list keeps the
    // found families, the next page label asks the server.
    Tab(2);
    EXPECT_FALSE(dialog->IsSearchMode());
    EXPECT_EQ(Rows("FamilyList"), 2);
    ClickOn("Num0");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyPageReq, {0, 0, 0, 0})}));
}

TEST_F(FamilyDlgTest, ARefusedSearchTakesTheWaitAwayAndAnUnansweredOneEndsInTwentySeconds)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered());
    Tab(2);
    TypeInto("SerchFamilyName", "Fam");
    // The recorder refuses this id, so the sending itself fails. No answer can come for it, and
    // the wait must go without one.
    net.refused = {kMsgFamilySearchReq};
    ClickOn("Search");
    Frame(20, dialog.get());
    EXPECT_EQ(BoxShown(), "(no box)");
    EXPECT_FALSE(dialog->IsSearchWaiting());

    net.refused.clear();
    ClickOn("Search");
    EXPECT_TRUE(dialog->IsSearchWaiting());
    // Nineteen seconds stay inside the limit of twenty, and the three that follow go past it. The
    // steps leave room on both sides, so the few short frames run by the clicks do not decide the
    // result.
    for (int i = 0; i < 19; ++i)
        Frame(1000, dialog.get());
    EXPECT_EQ(BoxShown(), G("请稍候……"));
    for (int i = 0; i < 3; ++i)
        Frame(1000, dialog.get());
    EXPECT_FALSE(dialog->IsSearchWaiting());
    EXPECT_EQ(TakeBox(), CAnswerWait::TimeOutText());
    EXPECT_EQ(Rows("FamilyList"), 0);

    // Searched again, the first search's parts come late: they are not the
    // second's results, which come after them.
    ClickOn("Search");
    Payload late1, late2, own;
    late1.i32(4).u8(1);
    ListFamilies(late1, 0, 4);
    late2.i32(1).u8(2);
    ListFamilies(late2, 4, 1);
    own.i32(2).u8(1);
    ListFamilies(own, 40, 2);
    // The search that ran out of time is still owed an answer. Its two parts, up to the one
    // flagged 2, are counted for it, so the second search goes on waiting with nothing found. The
    // refused search is owed nothing and takes no place in this order.
    Give(late1, kMsgFamilySearchAck);
    Give(late2, kMsgFamilySearchAck);
    EXPECT_TRUE(dialog->IsSearchWaiting());
    EXPECT_EQ(BoxShown(), G("请稍候……"));
    EXPECT_EQ(dialog->GetSearchCount(), 0);
    Give(own, kMsgFamilySearchAck);
    // The first part of the right answer ends the wait; no last part is needed for that.
    EXPECT_FALSE(dialog->IsSearchWaiting());
    EXPECT_EQ(BoxShown(), "(no box)");
    EXPECT_EQ(dialog->GetSearchCount(), 2);
    EXPECT_EQ(Cell("FamilyList", 0, 0), "Fam40");
}

TEST_F(FamilyDlgTest, DetailsOpenOverTheWindowAndEscapeClosesThemFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered());
    Tab(2);
    Payload page;
    page.u32(0);
    ListFamilies(page, 0, 10);
    Give(page, kMsgFamilyPageAck);
    Forget();
    // Without a selected row the buttons do nothing.
    ClickOn("Detail1");
    ClickOn("Join1");
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_EQ(BoxShown(), "(no box)");

    ClickRow("FamilyList", 2);
    ClickOn("Detail1");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyInfoReq, Text("Fam2"))}));
    Give(FamilyAnswer("Fam2"), kMsgFamilyInfoAck);
    EXPECT_TRUE(Shown("WinFamilyInfo"));
    // While the details are open the window behind them takes no input, so its buttons cannot be
    // used through them.
    EXPECT_FALSE(Usable("WinMain"));
    EXPECT_EQ(Label("FamilyName1"), "Fam2");
    EXPECT_EQ(Label("Shaikh1"), "Sally");
    EXPECT_EQ(Label("Member1"), "12");
    EXPECT_EQ(Label("Honour1"), "880");
    EXPECT_EQ(Label("Rank1"), G("排行榜外"));
    EXPECT_EQ(Label("Slogan1"), G("一起跳舞"));
    EXPECT_EQ(Label("Introduce1"), G("欢迎大家"));

    // A failed answer leaves the window as it was.
    Give(Payload().i32(-1), kMsgFamilyInfoAck);
    EXPECT_EQ(Label("FamilyName1"), "Fam2");

    // The first Escape goes to the details and gives the main window its input back. Only with the
    // details shut does Escape close the whole window, as at the end of this test.
    Escape();
    Frame(20, dialog.get());
    EXPECT_FALSE(Shown("WinFamilyInfo"));
    EXPECT_TRUE(Usable("WinMain"));
    EXPECT_FALSE(dialog->IsClosed());
    // An answer opens the details again without a new request, this time with a rank inside the
    // ranking.
    Give(FamilyAnswer("Fam2", 4), kMsgFamilyInfoAck);
    EXPECT_EQ(Label("Rank1"), "4");
    ClickOn("FamilyBack1");
    EXPECT_FALSE(Shown("WinFamilyInfo"));
    Escape();
    RunUntilClosed(*dialog);
}

TEST_F(FamilyDlgTest, JoiningAsksFirstAndShowsTheAnswer)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered());
    Tab(2);
    Payload page;
    page.u32(0);
    ListFamilies(page, 0, 3);
    page.str("");
    Give(page, kMsgFamilyPageAck);
    Forget();
    ClickRow("FamilyList", 1);
    ClickOn("Join1");
    // Texts are compared byte for byte, punctuation included: this question ends with a half-width
    // question mark, while those for leaving and withdrawing use the full-width one.
    EXPECT_EQ(BoxShown(), G("确定要加入") + "Fam1" + G("吗?"));
    // Cancel sends nothing and leaves the row selected, so the button can be clicked again at
    // once.
    Confirm(false);
    EXPECT_TRUE(SentFrames().empty());
    ClickOn("Join1");
    Confirm(true);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyJoinReq, Text("Fam1"))}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    Forget();

    const struct {
        std::int32_t result;
        const char* text;
        bool refresh;
    } cases[] = {
        {0, "您的申请已经提交给家族族长,请耐心等待回复", true},
        {1, "您已经有一个家族", false},
        {2, "您所申请加入的家族不存在", false},
        {-5, "数据库错误", false},
    };
    // Only the accepted application sends request 2000 afterwards. The others show their text and
    // send nothing, and a result outside the table, such as 9 below, shows no box at all.
    for (const auto& c : cases) {
        Give(Payload().i32(c.result), kMsgFamilyJoinAck);
        EXPECT_EQ(TakeBox(), G(c.text)) << c.result;
        EXPECT_EQ(SentFrames(), c.refresh ? std::vector<Bytes>{Wire(2000)} : std::vector<Bytes>{}) << c.result;
        if (c.refresh)
            EXPECT_EQ(net.replies, (std::vector<bool>{false}));
        Forget();
    }
    Give(Payload().i32(9), kMsgFamilyJoinAck);
    EXPECT_EQ(BoxShown(), "(no box)");

    // From the detail window the shown family's name is taken.
    ClickOn("Detail1");
    Give(FamilyAnswer("Fam1"), kMsgFamilyInfoAck);
    Forget();
    ClickOn("FamilyJoin1");
    Confirm(true);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyJoinReq, Text("Fam1"))}));
}

TEST_F(FamilyDlgTest, TheRankingsPageThroughTheListsTheWindowOpenedWith)
{
    // Eleven honour entries need a second page and ten hot ones do not, so the strip has to change
    // with the switch.
    ASSERT_NO_FATAL_FAILURE(OpenAnswered(85, 11, 10));
    Tab(4);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_TRUE(Shown("WinFamilyRank"));
    EXPECT_TRUE(Checked("HonourRank"));
    EXPECT_EQ(Strip("RankNum"), (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(Rows("RankList"), 10);
    EXPECT_EQ(Cell("RankList", 0, 0), "1");
    EXPECT_EQ(Cell("RankList", 0, 2), "Fam0");
    EXPECT_EQ(Cell("RankList", 0, 3), "2");
    EXPECT_EQ(Cell("RankList", 0, 4), "1000");
    ClickOn("RankNum1");
    ASSERT_EQ(Rows("RankList"), 1);
    // The numbering goes on over the pages: the single row of page 2 is number 11.
    EXPECT_EQ(Cell("RankList", 0, 0), "11");
    EXPECT_EQ(Colour("RankNum1"), CFamilyPageStrip::kRed);

    // The switch already chosen changes nothing; the other shows its list.
    ClickOn("HonourRank");
    // Still the second page; filling the list again from the start would show ten rows.
    EXPECT_EQ(Rows("RankList"), 1);
    ClickOn("HotRank");
    EXPECT_TRUE(Checked("HotRank"));
    EXPECT_FALSE(Checked("HonourRank"));
    EXPECT_EQ(Strip("RankNum"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Rows("RankList"), 10);

    // Details and joining take the name in column 2.
    ClickRow("RankList", 3);
    ClickOn("Detail2");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyInfoReq, Text("Fam3"))}));
    Give(FamilyAnswer("Fam3", 3), kMsgFamilyInfoAck);
    EXPECT_TRUE(Shown("WinFamilyInfo"));
    ClickOn("FamilyBack2");
    Forget();
    // The row chosen before the details were opened is still selected, so joining needs no new
    // click on the list.
    ClickOn("Join2");
    Confirm(true);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyJoinReq, Text("Fam3"))}));
}

TEST_F(FamilyDlgTest, AnEmptyRankingHidesItsStrip)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered(85, 0, 0));
    Tab(4);
    EXPECT_TRUE(Strip("RankNum").empty());
    // 0 also proves that the list is there, as a missing one would give -1.
    EXPECT_EQ(Rows("RankList"), 0);
}

TEST_F(FamilyDlgTest, AnApplicantSeesTheApplicationAndMayWithdrawIt)
{
    JoinFamily(G("星光舞团"), false);
    const struct {
        std::int32_t result;
        const char* text;
        bool refresh;
    } cases[] = {
        {0, "您已经成功取消申请，现在可以提交其他申请", true},
        {1, "您已经是家族正式成员，不能取消申请", true},
        {2, "您的申请已被拒绝", true},
        {-100, "数据库错误", false},
    };
    // Results 0, 1 and 2 mean that the application is no longer pending, so the window sends
    // request 2000; the database error sends nothing. After each of the four it goes back to the
    // first tab.
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(OpenAnswered());
        Tab(1);
        // The own tab asks for the family by the name in the player's record; the answer then
        // leads to the application page, because the record says he is no member yet.
        EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyInfoReq, Text(G("星光舞团")))}));
        Give(FamilyAnswer(G("星光舞团")), kMsgFamilyInfoAck);
        EXPECT_TRUE(Shown("WinFamilyApplication"));
        EXPECT_FALSE(Shown("WinInfo"));
        EXPECT_FALSE(Shown("WinMem"));
        EXPECT_FALSE(Usable("familyinfo"));
        EXPECT_FALSE(Usable("familyMem"));
        EXPECT_EQ(Label("ApplicationTime"), "2026-12-01 20:15");
        EXPECT_EQ(Label("ApplicationType"), G("加入家族申请"));
        EXPECT_EQ(Label("ApplicationFamilyName"), G("星光舞团"));
        Forget();

        ClickOn("CancelApplication");
        EXPECT_EQ(BoxShown(), G("确定要取消加入家族申请吗？"));
        Confirm(true);
        EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyApplyCancelReq)}));
        EXPECT_EQ(net.replies, (std::vector<bool>{false}));
        Forget();
        Give(Payload().i32(c.result), kMsgFamilyApplyCancelAck);
        EXPECT_EQ(TakeBox(), G(c.text)) << c.result;
        EXPECT_EQ(SentFrames(), c.refresh ? std::vector<Bytes>{Wire(2000)} : std::vector<Bytes>{}) << c.result;
        EXPECT_EQ(dialog->GetCurrentTab(), CFamilyDlg::kFirstTab) << c.result;
        EXPECT_TRUE(Shown("Family0")) << c.result;
        // The window is built anew for each case, but the player's record is set once before the
        // loop. It must still name the family in the next case, so the answer itself does not
        // clear it.
        dialog.reset();
        Frame(20);
        Forget();
    }
}

TEST_F(FamilyDlgTest, AMemberSeesHisFamilyAndLeavesIt)
{
    JoinFamily(G("星光舞团"), true);
    ASSERT_NO_FATAL_FAILURE(OpenAnswered());
    // The answer while another tab is current changes nothing here.
    Give(FamilyAnswer(G("星光舞团")), kMsgFamilyInfoAck);
    EXPECT_EQ(Label("FamilyName"), "");
    Tab(1);
    Give(FamilyAnswer(G("星光舞团"), 2), kMsgFamilyInfoAck);
    EXPECT_TRUE(Shown("WinInfo"));
    EXPECT_FALSE(Shown("WinMem"));
    EXPECT_FALSE(Shown("WinFamilyApplication"));
    EXPECT_TRUE(Checked("familyinfo"));
    EXPECT_EQ(Label("FamilyName"), G("星光舞团"));
    EXPECT_EQ(Label("Shaikh"), "Sally");
    EXPECT_EQ(Label("Rank"), "2");
    EXPECT_EQ(Label("Member"), "12");
    // No leader's buttons for a member.
    ClickOn("familyMem");
    EXPECT_TRUE(Shown("WinMem"));
    EXPECT_FALSE(Shown("disemploy"));
    ClickOn("PrepMem");
    EXPECT_FALSE(Shown("pass"));
    EXPECT_FALSE(Shown("refuse"));
    EXPECT_FALSE(Shown("SelectAll"));
    ClickOn("familyinfo");
    EXPECT_TRUE(Shown("WinInfo"));
    Forget();

    ClickOn("FamilyQuit");
    EXPECT_EQ(BoxShown(), G("确定要退出家族吗？"));
    Confirm(true);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyQuitReq)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{false}));
    Forget();
    // Without a dissolution card the page stays.
    Give(Payload().i32(-2), kMsgFamilyQuitAck);
    EXPECT_EQ(TakeBox(), G("没有家族解散卡,请去商城购买"));
    EXPECT_TRUE(Shown("Family1"));
    EXPECT_TRUE(SentFrames().empty());

    // Fills the family data first, so that the leaving below has something to empty.
    GiveLists(Payload().u8(1).i32(1).u8(1).str("Sally").i32(30).str("x").i32(5), Payload().u8(0).i32(0).u8(1));
    ASSERT_EQ(family.Info().members.size(), 1u);
    // This answer reaches the dialog alone, so it is the dialog that clears the members and the
    // name.
    Give(Payload().i32(0), kMsgFamilyQuitAck);
    EXPECT_EQ(TakeBox(), G("退出家族成功"));
    EXPECT_TRUE(family.Info().members.empty());
    EXPECT_EQ(family.Info().name, "");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2000)}));
    EXPECT_TRUE(Shown("Family0"));
}

TEST_F(FamilyDlgTest, TheLeaderDismissesOneMemberAndDecidesOnSeveralApplicants)
{
    JoinFamily(G("星光舞团"), true, CFamilyDlg::kLeaderPost);
    ASSERT_NO_FATAL_FAILURE(OpenAnswered());
    Tab(1);
    Give(FamilyAnswer(G("星光舞团")), kMsgFamilyInfoAck);
    Payload members;
    members.u8(1).i32(10).u8(1);
    for (int i = 0; i < 10; ++i)
        members.str("Mem" + std::to_string(i)).i32(i).str("m").i32(100 + i);
    Payload applicants;
    applicants.u8(0).i32(4).u8(1);
    for (int i = 0; i < 4; ++i)
        applicants.str("App" + std::to_string(i)).i32(i).str("2026");
    GiveLists(members, applicants);
    ClickOn("familyMem");
    EXPECT_TRUE(Shown("WinMemList"));
    EXPECT_TRUE(Shown("disemploy"));
    EXPECT_EQ(Strip("MemNum"), (std::vector<std::string>{"1", "2"}));
    // The member list has nine rows to a page, one for each Select box, unlike the ten of the
    // other lists. Ten members therefore make two pages, with Mem9 alone on the second.
    ASSERT_EQ(Rows("MemList"), 9);
    EXPECT_EQ(Cell("MemList", 2, 0), "2");
    EXPECT_EQ(Cell("MemList", 2, 1), "Mem2");
    EXPECT_EQ(Cell("MemList", 2, 2), "2");
    EXPECT_EQ(Cell("MemList", 2, 3), "m");
    EXPECT_EQ(Cell("MemList", 2, 4), "102");
    ClickOn("MemNum1");
    ASSERT_EQ(Rows("MemList"), 1);
    EXPECT_EQ(Cell("MemList", 0, 1), "Mem9");
    // The Select boxes follow the rows: one row leaves one box.
    EXPECT_TRUE(Shown("Select0"));
    EXPECT_FALSE(Shown("Select1"));
    ClickOn("MemNum0");
    Forget();

    // Dismissing: nothing without a choice; one member at a time.
    ClickOn("disemploy");
    EXPECT_EQ(BoxShown(), "(no box)");
    // Among the members a new choice takes the former one away, so a single name can be dismissed.
    // Among the applicants several boxes may be checked.
    ClickOn("Select1");
    ClickOn("Select3");
    EXPECT_FALSE(Checked("Select1"));
    EXPECT_TRUE(Checked("Select3"));
    ClickOn("disemploy");
    EXPECT_EQ(BoxShown(), G("确定要开除") + "Mem3" + G("吗?"));
    Confirm(true);
    // After the name and its zero byte the request carries four more zero bytes.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyKickReq, {'M', 'e', 'm', '3', 0, 0, 0, 0, 0})}));
    Forget();
    Give(Payload().i32(0).str("Mem3"), kMsgFamilyKickAck);
    EXPECT_EQ(TakeBox(), G("开除") + "Mem3" + G("成功"));
    // A success asks the server for the lists again; a failure, which comes without a name, does
    // not.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyListReq)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    Forget();
    Give(Payload().i32(-1), kMsgFamilyKickAck);
    EXPECT_EQ(TakeBox(), G("对不起，您没有这项权限"));
    EXPECT_TRUE(SentFrames().empty());

    // The applicants: SelectAll on a page of four checks four.
    ClickOn("PrepMem");
    EXPECT_FALSE(Shown("disemploy"));
    EXPECT_TRUE(Shown("pass"));
    EXPECT_TRUE(Shown("refuse"));
    EXPECT_TRUE(Shown("SelectAll"));
    EXPECT_EQ(Strip("MemNum"), (std::vector<std::string>{"1"}));
    ASSERT_EQ(Rows("PrepMemList"), 4);
    ClickOn("SelectAll");
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(Checked("Select" + std::to_string(r)), r < 4) << r;
    // A box clicked off unchecks SelectAll and leaves the others.
    ClickOn("Select2");
    EXPECT_FALSE(Checked("SelectAll"));
    EXPECT_TRUE(Checked("Select1"));
    ClickOn("pass");
    EXPECT_EQ(BoxShown(), G("确定要通过该玩家的家族申请吗?"));
    Confirm(true);
    // The number of names comes first in 16 bits, then 1 for approving or 0 for refusing, then the
    // names. App2 was clicked off, so three names go out, in the order of the rows.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyApproveReq, {0x03, 0x00, 0x01, 'A', 'p', 'p', '0', 0,
                                                                            'A', 'p', 'p', '1', 0, 'A', 'p', 'p', '3',
                                                                            0})}));
    Forget();
    Give(Payload().i32(3).u8(1), kMsgFamilyApproveAck);
    EXPECT_EQ(TakeBox(), G("通过了3个人的加入申请"));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyListReq)}));
    Forget();
    // A result above 0 is the number of applicants handled, and the byte after it chooses between
    // the approving and the refusing text. Below 0 it is an error, and the lists are not asked for
    // again.
    Give(Payload().i32(-3).u8(1), kMsgFamilyApproveAck);
    EXPECT_EQ(TakeBox(), G("对不起已经达到家族人口上限,请购买家族扩充卡"));
    EXPECT_TRUE(SentFrames().empty());

    // The refreshed lists show the members again, Select boxes and all,
    // and the applicants' buttons go with the applicants.
    GiveLists(members, Payload().u8(0).i32(1).u8(1).str("App9").i32(1).str("x"));
    EXPECT_TRUE(Shown("WinMemList"));
    EXPECT_TRUE(Checked("Mem"));
    EXPECT_TRUE(Shown("Select8"));
    // Select3 was checked for the dismissal; a choice does not outlive the lists it was made in,
    // or it would point at whoever stands in that row now.
    EXPECT_FALSE(Checked("Select3"));
    EXPECT_TRUE(Shown("disemploy"));
    for (const char* button : {"pass", "refuse", "SelectAll"})
        EXPECT_FALSE(Shown(button)) << button;
    ClickOn("PrepMem");
    ClickOn("Mem");
    for (const char* button : {"pass", "refuse", "SelectAll"})
        EXPECT_FALSE(Shown(button)) << button;
    ClickOn("PrepMem");
    ASSERT_EQ(Rows("PrepMemList"), 1);
    // Refusing with nobody chosen asks, and OK sends nothing.
    ClickOn("refuse");
    EXPECT_EQ(BoxShown(), G("确定要拒绝该玩家的家族申请吗?"));
    Confirm(true);
    // Unlike dismissing, which does not even ask without a choice, refusing asks first and finds
    // the empty choice on OK.
    EXPECT_TRUE(SentFrames().empty());
    ClickOn("Select0");
    ClickOn("refuse");
    Confirm(true);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyApproveReq, {0x01, 0x00, 0x00, 'A', 'p', 'p', '9', 0})}));
    Forget();
    Give(Payload().i32(1).u8(0), kMsgFamilyApproveAck);
    EXPECT_EQ(TakeBox(), G("拒绝了1个人的加入申请"));
}

TEST_F(FamilyDlgTest, FoundingChecksTheFormInOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnswered());
    Tab(3);
    ClickOn("Accept");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyCreateCheckReq)}));
    Forget();
    const struct {
        std::int32_t result;
        const char* text;
    } refusals[] = {
        {-1, "您的等级尚未达到要求"},
        {-2, "尚未开放家族功能"},
        {-3, "已加入其他家族"},
        {-4, "申请家族请准备家族创建卡,在商城中可以购买获得"},
        {-5, "已申请加入其他家族"},
    };
    // Each refusal shows its reason and leaves the rules in view; only result 0 changes to the
    // form.
    for (const auto& r : refusals) {
        Give(Payload().i32(r.result), kMsgFamilyCreateCheckAck);
        EXPECT_EQ(TakeBox(), G(r.text)) << r.result;
        EXPECT_TRUE(Shown("WinRule"));
    }
    Give(Payload().i32(0), kMsgFamilyCreateCheckAck);
    EXPECT_FALSE(Shown("WinRule"));
    EXPECT_TRUE(Shown("WinCreate"));

    // Every field empty: the emblem is missing first, then each text in
    // turn.
    ClickOn("Apply");
    EXPECT_EQ(TakeBox(), G("请选择家族徽章"));
    ClickOn("emblemcheck2");
    ClickOn("Apply");
    EXPECT_EQ(TakeBox(), G("请输入家族名称"));
    // The forbidden sign is put in early on purpose: the name is looked at for such signs only
    // after the slogan and the introduction are found filled in, so two other messages come first.
    TypeInto("EditFamilyName", "%Stars");
    ClickOn("Apply");
    EXPECT_EQ(TakeBox(), G("请输入家族口号"));
    TypeInto("EditSlogan", "Go");
    ClickOn("Apply");
    EXPECT_EQ(TakeBox(), G("请输入家族简介"));
    TypeInto("EditIntro", "Hi");
    ClickOn("Apply");
    EXPECT_EQ(TakeBox(), G("家族名称包含非法字符，请重新输入"));
    // The Check button has the same rule for forbidden signs and sends nothing either.
    ClickOn("Check");
    EXPECT_EQ(TakeBox(), G("家族名称包含非法字符，请重新输入"));
    EXPECT_TRUE(SentFrames().empty());

    // A name the filter changes may be checked as filtered, not founded.
    CCtlEdit* name = dynamic_cast<CCtlEdit*>(ui->FindControl("EditFamilyName"));
    // Replaces the whole text of the box, where typing would have to deal with the name already in
    // it.
    dialog_ui::SetBoxText(name, G("坏蛋舞团"));
    ClickOn("Check");
    ASSERT_EQ(net.sent.size(), 1u);
    const Bytes checked = SentFrames()[0];
    // Bytes 2 and 3 of a frame are its id, low byte first: 65 1D is 0x1D65, or 7525. The payload
    // after them must differ from the name as entered, which shows that the filtered one was sent.
    EXPECT_EQ(Bytes(checked.begin() + 2, checked.begin() + 4), (Bytes{0x65, 0x1D}));
    EXPECT_NE(Bytes(checked.begin() + 4, checked.end()), Text(G("坏蛋舞团")));
    Forget();
    Give(Payload().i32(0), kMsgFamilyNameCheckAck);
    EXPECT_EQ(TakeBox(), G("此家族名称可以使用"));
    // A good answer to the check does not help: the box still holds the name the filter would
    // change, and founding refuses it.
    ClickOn("Apply");
    EXPECT_EQ(TakeBox(), G("家族名称包含非法字符，请重新输入"));

    // Emblem check 2 at position 0, scrolled to 8 with two steps: emblem 10.
    dialog_ui::SetBoxText(name, "Stars");
    auto* scroll = dynamic_cast<CCtlScrollBar*>(ui->FindControl("checkscroll"));
    ASSERT_NE(scroll, nullptr);
    for (int i = 0; i < 2; ++i) {
        CCtlButton* down = scroll->GetDRButton();
        const D3DXVECTOR2 at = down->LocalToScreen(D3DXVECTOR2(float(down->m_rect.right - down->m_rect.left) / 2,
                                                               float(down->m_rect.bottom - down->m_rect.top) / 2));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    // Two clicks moved the view by 8, so one step is 4. The check stays on its place in the view,
    // not on its emblem: check 2 meant emblem 2 before and now means 8 + 2 = 10, which the request
    // carries in its last two bytes.
    EXPECT_EQ(dialog->GetEmblemPosition(), 8);
    EXPECT_TRUE(Checked("emblemcheck2"));
    ClickOn("Apply");
    EXPECT_EQ(BoxShown(), G("确定要建立“") + "Stars" + G("”家族吗？"));
    Confirm(true);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgFamilyCreateReq, {'S', 't', 'a', 'r', 's', 0, 'G', 'o', 0, 'H',
                                                                           'i', 0, 10, 0})}));
    Forget();
    // A refused founding keeps the form open for another name, whereas success closes it, sends
    // request 2000 and goes to the first tab.
    Give(Payload().i32(-2), kMsgFamilyCreateAck);
    EXPECT_EQ(TakeBox(), G("家族名称已经存在,请重新申请"));
    EXPECT_TRUE(Shown("WinCreate"));
    Give(Payload().i32(0), kMsgFamilyCreateAck);
    EXPECT_EQ(TakeBox(), G("家族创建成功！"));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2000)}));
    EXPECT_TRUE(Shown("Family0"));

    // The scroll never leaves 0 to 42: the last emblem in view is 49.
    scroll->SetPos(60);
    // At 42 the eight checks in view stand for emblems 42 to 49.
    EXPECT_EQ(scroll->GetPos(), 42);
}

TEST_F(FamilyDlgTest, TheWindowAsThePlayerSeesIt)
{
    // As the leader, the player gets the page with the most controls, the dismissing button among
    // them.
    JoinFamily(G("星光舞团"), true, CFamilyDlg::kLeaderPost);
    ASSERT_NO_FATAL_FAILURE(OpenAnswered(85, 12, 10));
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 65, 640, 470), "dlg_family_first.png",
                                              8));
    Tab(1);
    Give(FamilyAnswer(G("星光舞团"), 2), kMsgFamilyInfoAck);
    Payload members;
    members.u8(1).i32(10).u8(1);
    for (int i = 0; i < 10; ++i)
        members.str("Mem" + std::to_string(i)).i32(10 + i).str(G("舞者")).i32(100 + i);
    GiveLists(members, Payload().u8(0).i32(2).u8(1).str("App0").i32(5).str("12-01").str("App1").i32(6).str("12-02"));
    ClickOn("familyMem");
    // One checked box is part of the picture, so both states of the Select boxes are compared.
    ClickOn("Select1");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 65, 640, 470),
                                              "dlg_family_members.png", 8));
}

} // namespace
