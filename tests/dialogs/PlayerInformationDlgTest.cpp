// The player profile on the sample installation's layout, used as a player
// uses it: the own profile against another player's, a married player's two
// tabs, each showing only its own record's icons, medals and pieces, every
// answer kept by its nickname (also the own profile asked for again after a
// merge), the records as shown (empty bars where a step is missing or the
// value lies below it, a best score of all ones left empty), the friend and
// black-list actions with their confirmations and answers for the shown
// player only, the whisper and mail hand-overs, the radar's wait, the own
// details saved byte for byte with an age that does not fit refused, the
// jigsaw merge and the dialog as drawn, the own details standing whole in
// the middle of their fields and reading apart from their outline.
#include "dialogs/PlayerInformationDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTip.h"
#include "2DControl/MessageBoxDlg.h"
#include "System/ArcFile.h"
#include "System/TextureMgrD3D.h"
#include "game/ChannelList.h"
#include "platform/Gbk.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The dialog's texts are compared in GBK, so an expected Chinese literal, written here in UTF-8,
// is converted before it is compared with a label or message text.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// One profile answer's values; the defaults are an unmarried man on the
// keyboard with a few of everything.
struct SAnswer {
    // The answer is matched to a record by this name, so a test that answers for the spouse or the
    // local player has to set it.
    std::string nickname = "Lily";
    // 1 is a man and 0 a woman; the body table and the avatar tests rely on it.
    std::uint8_t sex = 1;
    // Empty means unmarried. A name here makes the dialog ask for that player's profile too and
    // opens the second tab.
    std::string couple;
    std::uint8_t ring = 0;
    // Level 5 runs from 2000 to 3000 experience, so 2500 fills the bar to 50.
    std::uint32_t level = 5, experience = 2500, honour = 3, mvp = 2;
    std::uint8_t input = 1;
    // Ten games in all, which makes the win rate a round 60.00%.
    std::uint32_t wins = 6, draws = 1, losses = 3;
    // The four judgements add up to 100, so each rate reads as its own count.
    std::uint32_t perfect = 60, good = 20, bad = 10, miss = 10;
    std::uint32_t body = 110;
    std::uint32_t background = 0x7FFFFFFF;
    // Grade 2 runs from 300 to 700 points, so 500 stands half way.
    std::uint32_t danPoints = 500, danGrade = 2;
    std::uint32_t weeklyScore = 1200, weeklyA = 3, weeklyB = 6, best = 98765;
    // One bit for each medal: 0x0007 enables three of the medal buttons.
    std::uint16_t medals = 0;
    // For bills and invites 1 means accepted, while their boxes are ticked when refused; open is
    // not inverted, 1 being details open to others.
    std::uint8_t bills = 1, invites = 1, open = 0;
    // Decides whether the address, age, city, QQ, constellation and private text are in the
    // message. The tests set it for the local player's own profile alone; while it is false, age
    // and city below are not sent.
    bool block = false;
    std::uint8_t age = 20;
    std::string city = "Rome";
    // One mask for each puzzle and one bit for each piece: 0x3F completes a puzzle of six, 0xFFF
    // the twelve pieces of puzzle 7.
    std::array<std::uint32_t, 8> masks{};
    // Minutes, shown as whole hours; award is a point on the same scale as online, so the wait
    // shown is the difference of the two.
    std::uint32_t online = 600, award = 720, companion = 180;
};

// The answer's bytes in the server's order.
CMsg Answer(const SAnswer& a)
{
    // The fields follow one another without names or padding, so one value added, dropped or given
    // another width moves everything behind it.
    Payload p;
    // The leading zero is the status; any other value there makes the answer a refusal, as the
    // failed-answer test shows.
    p.i32(0).str(a.nickname).u8(a.sex).str(a.couple).u8(a.ring);
    p.u32(a.level).u32(a.experience).u32(100).u32(200).u32(a.honour).u32(a.mvp).u32(0).u8(a.input);
    p.u32(0).u32(a.wins).u32(a.draws).u32(a.losses).u32(a.perfect).u32(a.good).u32(a.bad).u32(a.miss);
    p.u32(a.body).u8(0).u32(a.background).u32(a.danPoints).u32(a.danGrade);
    p.u32(a.weeklyScore).u32(a.weeklyA).u32(a.weeklyB).u32(a.best).u16(a.medals);
    for (int i = 0; i < 4; ++i)
        p.u32(0x7FFFFFFF);
    for (int i = 0; i < 11; ++i)
        p.u32(0x7FFFFFFF);
    // The family's name comes first; the 321 is what the "offer" label shows.
    p.str("Stars").u16(7).u8(1).u32(321).u8(1).str("");
    // The 40 and 50 are fixed and reappear in the two "costenergy" labels, the 40 under "twt" and
    // the 50 under "key".
    p.u32(40).u32(50).u8(a.bills).u8(a.invites).u8(a.open);
    // The details stand in the middle of the message, before the puzzle masks. A flag that does
    // not suit the profile asked for would make the reader take the masks from the wrong place.
    if (a.block)
        p.str("1 Quay Road").u8(a.age).str(a.city).str("555").str("Leo").str("hi");
    p.u32(0);
    for (std::uint32_t mask : a.masks)
        p.u32(mask);
    p.u32(a.online).u32(a.award).u32(a.companion);
    return p.Msg(kMsgPlayerProfileAck);
}

// A frame as it goes out with a nickname for its whole payload: two bytes of length, two of id,
// low byte first, then the text and its zero. For 2033 and "Lily" that is 09 00 F1 07 4C 69 6C 79
// 00.
Bytes NicknameFrame(std::uint16_t id, const std::string& nickname)
{
    // The five extra bytes are the header's four and the closing zero. The length's high byte is
    // fixed at 0, so the nickname may have at most 250 bytes.
    Bytes f = {std::uint8_t(nickname.size() + 5), 0x00, std::uint8_t(id & 0xFF), std::uint8_t(id >> 8)};
    f.insert(f.end(), nickname.begin(), nickname.end());
    f.push_back(0);
    return f;
}

// A nickname and a result: the friend and black-list answers.
CMsg ListAnswer(std::uint16_t id, const std::string& nickname, std::int32_t result)
{
    // Result 0 is success and other values are failures. In these tests each answer's id is the
    // request's id plus one, such as 2034 for 2033.
    return Payload().str(nickname).i32(result).Msg(id);
}

// A connection on which every send fails, for checking that a request which did not go out leaves
// the dialog in no waiting state.
class RefusingNet : public RecordingNet {
public:
    bool Send(CMsg*, bool, std::uint16_t) override { return false; }
};

// Drives the dialog as its owner would: OpenFor() builds it and checks its first request, Give()
// hands it a server answer, ClickOn() and PressBox() act as the player, and the remaining helpers
// read the controls back. Requests collect in net.sent, with one flag each in net.replies, until a
// test clears them.
class PlayerInformationDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        // A fatal failure or a skip in the base set-up returns from that function alone, so it has
        // to be asked for here before the pictures are used.
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("PlayerInformationDlg\\");
        pictures->LoadPics("MatchItems\\");
        pictures->LoadPics("tips\\");
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture is taken down, because its controls live in the
        // fixture's ui. Left to the destructor, it would outlive TearDown().
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    // Opened as the owner opens it; the request it sends on opening is
    // checked and forgotten.
    void OpenFor(const std::string& nickname)
    {
        // Both lists are emptied together, before and after the opening request, so that index 0
        // in one belongs to index 0 in the other and a test sees only what it caused itself.
        net.sent.clear();
        net.replies.clear();
        dialog = std::make_unique<CPlayerInformationDlg>(nickname);
        // Open() uses fatal assertions, which leave only their own function; the wrapper stops
        // this one as well. Callers wrap OpenFor() for the same reason.
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        ASSERT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(kMsgPlayerProfileReq, nickname)});
        EXPECT_TRUE(net.replies[0]);
        net.sent.clear();
        net.replies.clear();
    }
    void Give(CMsg message)
    {
        // The answer goes straight to the dialog, not through the connection; the frame after it
        // lets the controls take up the new state before they are read.
        dialog->OnMessage(message);
        Frame(20, dialog.get());
    }
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    // The open box's button pressed and its closing run.
    void PressBox(int result) { PressBoxOf(dialog.get(), result); }
    std::string MessageText()
    {
        // Without a box the text is "(no box)", so a missing message fails its comparison readably
        // and does not follow a null pointer.
        CMessageBoxDlg* box = ui->GetMessageBox();
        return box ? box->GetText() : "(no box)";
    }
    int BoxType()
    {
        // The tests meet type 1 for plain notices and type 3 for questions with Ok and Cancel; -1
        // stands for no box at all.
        CMessageBoxDlg* box = ui->GetMessageBox();
        return box ? box->GetType() : -1;
    }
    bool Ticked(const std::string& name)
    {
        // A control that is missing or of another class also counts as not ticked, so only a true
        // result proves that the control exists.
        auto* box = dynamic_cast<CCtl3StateButton*>(ui->FindControl(name));
        return box && box->IsTicked();
    }
    int BarPos(const std::string& name)
    {
        // -1 keeps a missing bar apart from an empty one, whose position is 0.
        auto* bar = dynamic_cast<CCtlProgressBar*>(ui->FindControl(name));
        return bar ? bar->GetPos() : -1;
    }
    int Number(const std::string& name)
    {
        // The same holds here: 0 is a number shown, -1 is no such control.
        auto* number = dynamic_cast<CCtlNumLabel*>(ui->FindControl(name));
        return number ? number->GetShown() : -1;
    }
    int CharmsShown()
    {
        // Counts the honour icons; there are 24 places, so a higher honour cannot show more.
        int shown = 0;
        for (int i = 1; i <= 24; ++i)
            shown += Shown("Charm" + std::to_string(i)) ? 1 : 0;
        return shown;
    }
    int MedalsEnabled()
    {
        // Medal buttons are told apart by being enabled or disabled, not by being shown, unlike
        // the icons and pieces.
        int enabled = 0;
        for (int i = 1; i <= 12; ++i) {
            CCtlBase* button = ui->FindControl("BtnXunzhang" + std::to_string(i));
            enabled += button && !button->IsDisabled() ? 1 : 0;
        }
        return enabled;
    }
    int PiecesShown(int puzzle)
    {
        // The number of pieces depends on the puzzle: six for those tested here, twelve for puzzle
        // 7. The pieces are numbered from 0, the icons and medals from 1.
        int shown = 0;
        for (int j = 0; j < CPlayerInformationDlg::PieceCount(puzzle); ++j)
            shown += Shown("PinTu" + std::to_string(puzzle) + "_" + std::to_string(j)) ? 1 : 0;
        return shown;
    }
    // Another player known to the lobby with his list flags.
    void KnowPlayer(const std::string& nickname, std::uint8_t isFriend, std::uint8_t isBlack)
    {
        // The profile answer as built here has no friend or black-list flag; the dialog's buttons
        // follow this record. The tests therefore call this before OpenFor().
        SUserInfo record;
        record.nickname = nickname;
        record.isFriend = isFriend;
        record.isBlacklisted = isBlack;
        players.AddPlayer(record, false, false);
    }

    // Tests reset it midway to open another profile; the open message box is the ui's and can
    // outlive it.
    std::unique_ptr<CPlayerInformationDlg> dialog;
};

} // namespace

// These functions are static and need no layout or pictures, so the test runs without the fixture.
TEST(PlayerInformationTables, BarsBodyTypesAndPictures)
{
    // Values are 64 bits wide: a record's highest value, 0xFFFFFFFF, does not fit in 32 signed
    // bits, and 100 against a threshold of 200 must come out negative, not as a huge unsigned
    // number.
    struct Bar {
        const char* name;
        std::int64_t value, lower, upper;
        bool hasNext;
        int position;
    };
    // The position is the share of the step already covered, cut to a whole number and held to 0
    // to 99: (9999 - 9000) / 2000 is 49.95%, which gives 49. Equal thresholds would divide by zero
    // and give 0.
    const Bar bars[] = {
        {"half way", 400, 200, 600, true, 50},
        {"truncated", 9999, 9000, 11000, true, 49},
        {"below the threshold is empty, not wrapped round", 100, 200, 600, true, 0},
        {"the most a record holds", 0xFFFFFFFFLL, 0, 200, true, 99},
        {"equal thresholds", 0, 0, 0, true, 0},
        {"no next step", 17280600, 17280600, 17280600, false, 0},
    };
    for (const Bar& b : bars)
        EXPECT_EQ(CPlayerInformationDlg::BarPosition(b.value, b.lower, b.upper, b.hasNext), b.position) << b.name;

    struct Body {
        std::int32_t shape;
        std::uint8_t sex;
        const char* type;
        int position;
    };
    // The same shape reads differently by sex: 110 is standard for a man and plump for a woman. 84
    // and 85 sit on either side of a woman's first limit, 60 and 200 reach the ends at 0 and 99.
    // Sex 2 does not use the woman's limits, under which 104 would be past slim.
    const Body bodies[] = {
        {110, 1, "标准", 30}, {110, 0, "微胖", 70}, {84, 0, "苗条", 18},  {85, 0, "标准", 20},
        {135, 1, "肥胖", 80}, {60, 0, "苗条", 0},   {200, 1, "肥胖", 99}, {104, 2, "苗条", 18},
    };
    for (const Body& b : bodies) {
        SCOPED_TRACE(b.shape);
        EXPECT_EQ(CPlayerInformationDlg::BodyTypeName(b.shape, b.sex), G(b.type));
        EXPECT_EQ(CPlayerInformationDlg::BodyPosition(b.shape, b.sex), b.position);
    }
    EXPECT_EQ(CPlayerInformationDlg::MvpPicture(0), "PlayerMvp0.an");
    EXPECT_EQ(CPlayerInformationDlg::MvpPicture(24), "PlayerMvp24.an");
    // Past the last picture the count stays at 24, so a long record still names an existing file.
    EXPECT_EQ(CPlayerInformationDlg::MvpPicture(30), "PlayerMvp24.an");
    // Rings 100 to 105 map to pictures 1 to 6 in order; a ring just outside on either side gives
    // an empty name.
    EXPECT_EQ(CPlayerInformationDlg::CoupleBackground(100), "202001_CoupleBack1_");
    EXPECT_EQ(CPlayerInformationDlg::CoupleBackground(105), "202006_CoupleBack6_");
    EXPECT_EQ(CPlayerInformationDlg::CoupleBackground(99), "");
    EXPECT_EQ(CPlayerInformationDlg::CoupleBackground(106), "");
    // Items run on without gaps, six to a puzzle: 1000100 + 6 * puzzle + piece. Puzzle 6, piece 5
    // gives 1000141, and puzzle 7 starts right after it and takes twelve.
    EXPECT_EQ(CPlayerInformationDlg::PieceItem(0, 0), 1000100);
    EXPECT_EQ(CPlayerInformationDlg::PieceItem(6, 5), 1000141);
    EXPECT_EQ(CPlayerInformationDlg::PieceItem(7, 0), 1000142);
    EXPECT_EQ(CPlayerInformationDlg::PieceItem(7, 11), 1000153);
}

// Runs one set of checks over four relations to the shown player; nearly every expectation is
// derived from own, isFriend and isBlack, so a new case needs only a new row.
TEST_F(PlayerInformationDlgTest, TheOwnProfileIsEditedAnothersActedOn)
{
    struct Case {
        const char* name;
        std::string nickname;
        std::uint8_t isFriend, isBlack;
        bool own;
    };
    const Case cases[] = {
        {"the own profile", kNickname, 0, 0, true},
        {"a stranger", "Lily", 0, 0, false},
        {"a friend", "Lily", 1, 0, false},
        {"a black-listed player", "Lily", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lily's record from the previous case would keep its flags, so she is removed first; a
        // case on the own profile leaves her unknown.
        players.RemovePlayer("Lily");
        if (!c.own)
            KnowPlayer("Lily", c.isFriend, c.isBlack);
        // 150 minutes make 2 whole hours in "zaixiantime", a label that stays empty for other
        // players.
        players.GetLocalPlayer()->currentOnlineMinutes = 150;
        ASSERT_NO_FATAL_FAILURE(OpenFor(c.nickname));
        EXPECT_TRUE(ui->FindControl("Confirm")->IsDisabled()) << "nothing to confirm before the profile came";
        SAnswer a;
        a.nickname = c.nickname;
        a.block = c.own;
        // Bills are refused while invitations keep their default of 1, so the two boxes must come
        // out differently: OpenBill ticked, OpenInvite not.
        a.bills = 0;
        Give(Answer(a));
        EXPECT_EQ(Label("name"), c.nickname);
        EXPECT_EQ(Label("level"), "Level:5");
        EXPECT_FALSE(ui->FindControl("Confirm")->IsDisabled());
        for (const char* name : {"OpenBill", "OpenInvite", "OpenInfo", "age_edit", "city_edit"})
            EXPECT_EQ(!ui->FindControl(name)->IsDisabled(), c.own) << name;
        EXPECT_TRUE(Ticked("OpenBill")) << "bills refused";
        EXPECT_FALSE(Ticked("OpenInvite"));
        EXPECT_FALSE(Ticked("OpenInfo"));
        // For another player the answer holds no details, so the fields show the empty values and
        // not the 20 and "Rome" set in the answer's defaults.
        EXPECT_EQ(BoxText("age_edit"), c.own ? "20" : "0");
        EXPECT_EQ(BoxText("city_edit"), c.own ? "Rome" : "");
        EXPECT_EQ(Label("zaixiantime"), c.own ? "2" : "");
        for (const char* name : {"Radar", "Dialog", "SendMail"})
            EXPECT_EQ(Usable(name), !c.own) << name;
        // Of each pair, add and delete, exactly one is usable for another player, and neither for
        // oneself.
        EXPECT_EQ(Usable("AddFriend"), !c.own && !c.isFriend);
        EXPECT_EQ(Usable("DelFriend"), !c.own && c.isFriend);
        EXPECT_EQ(Usable("AddEnemy"), !c.own && !c.isBlack);
        EXPECT_EQ(Usable("DelEnemy"), !c.own && c.isBlack);
        EXPECT_TRUE(Ticked("checkme"));
        EXPECT_TRUE(ui->FindControl("checkcouple")->IsDisabled()) << "an unmarried player has no second tab";
        dialog.reset();
    }
}

// Three profiles in turn: ordinary numbers with a few past their limits, a record of zeros with
// values outside the tables, and the last level.
TEST_F(PlayerInformationDlgTest, RecordsAsShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    SAnswer a;
    // Above the 24 icon places, so all of them show and no more.
    a.honour = 30;
    a.mvp = 30;
    a.best = 0xFFFFFFFFu;
    // 900 minutes are 15 hours. The award's 600 lies before that, and an unsigned 600 - 900 would
    // wrap to a huge wait, where the label has to say 0 hours.
    a.online = 900;
    a.award = 600;
    Give(Answer(a));
    // Each count is padded on the left to six characters.
    EXPECT_EQ(Label("performance"), G("     6胜     1平     3负"));
    // 6 of 6 + 1 + 3 games; a draw counts as a game but not as a win.
    EXPECT_EQ(Label("winrate"), "60.00%");
    // Perfect and good both count as hits: (60 + 20) / 100.
    EXPECT_EQ(Label("hitrate"), "80.00%");
    EXPECT_EQ(Label("perfectrate"), "60.00%");
    EXPECT_EQ(Label("missrate"), "10.00%");
    EXPECT_EQ(Label("weeklywin"), "5.00%");
    EXPECT_EQ(Label("bestscore"), "") << "all ones is no best score";
    EXPECT_EQ(Label("rank"), G("排行榜外"));
    EXPECT_EQ(Label("duanwei"), "2");
    EXPECT_EQ(Label("familyname"), "Stars");
    EXPECT_EQ(Label("offer"), "321");
    EXPECT_EQ(Label("nextawardtime"), G("0 小时")) << "the award's time already passed";
    EXPECT_EQ(Label("onlinetime"), G("15 小时"));
    EXPECT_EQ(Label("twirlettime"), G("3 小时"));
    EXPECT_EQ(Label("costenergy_key"), "50");
    EXPECT_EQ(Label("costenergy_twt"), "40");
    EXPECT_EQ(CharmsShown(), 24);
    EXPECT_EQ(BarPos("pro_exp"), 50) << "(2500 - 2000) / (3000 - 2000)";
    EXPECT_EQ(BarPos("pro_duanwei"), 50) << "(500 - 300) / (700 - 300)";
    // Shape 110 for a man, as in the body table above; the bar's tip names the type that goes with
    // it.
    EXPECT_EQ(BarPos("pro_weight"), 30);
    CCtlBase* weight = ui->FindControl("pro_weight");
    // Checked fatally, because the next lines follow these pointers.
    ASSERT_NE(weight->GetTip(), nullptr);
    ASSERT_NE(weight->GetTip()->GetTextLabel(), nullptr);
    EXPECT_EQ(weight->GetTip()->GetTextLabel()->GetText(), G("标准"));
    dialog.reset();

    // No games and no judgements; values below their thresholds and past
    // the tables' ends leave the bars empty.
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    SAnswer none;
    // Every divisor is zero here: games, judgements and weeklyB. Each rate must still read 0.00%.
    none.wins = none.draws = none.losses = 0;
    none.perfect = none.good = none.bad = none.miss = 0;
    none.weeklyB = 0;
    // Level 5 begins at 2000, so 100 lies below the step; the position must stop at 0.
    none.experience = 100;
    // A grade with no row in the table, so no thresholds can be read for it.
    none.danGrade = 100;
    none.danPoints = 2000000;
    Give(Answer(none));
    for (const char* rate : {"winrate", "hitrate", "perfectrate", "goodrate", "badrate", "missrate", "weeklywin"})
        EXPECT_EQ(Label(rate), "0.00%") << rate;
    EXPECT_EQ(Label("bestscore"), "98765");
    EXPECT_EQ(BarPos("pro_exp"), 0);
    EXPECT_EQ(BarPos("pro_duanwei"), 0);
    dialog.reset();

    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    SAnswer top;
    // The last level has no next step to fill towards, so the bar stays empty although its
    // experience is reached.
    top.level = 151;
    top.experience = 17280600;
    Give(Answer(top));
    EXPECT_EQ(BarPos("pro_exp"), 0);
}

// Each answer must leave the name empty, which shows that nothing of a partly read profile reaches
// the controls.
TEST_F(PlayerInformationDlgTest, AFailedAnswerSaysSoAndCloses)
{
    // A refused profile, and answers cut short, which are no profile either.
    const std::pair<const char*, Payload> answers[] = {
        {"refused", Payload().i32(1)},
        {"cut short after the sex", Payload().i32(0).str("Lily").u8(1)},
        {"a status cut short", Payload().u16(0)},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
        Give(answer.Msg(kMsgPlayerProfileAck));
        EXPECT_EQ(Label("name"), "");
        EXPECT_EQ(MessageText(), G("读取用户信息失败"));
        EXPECT_EQ(BoxType(), 1);
        // The dialog closes by itself, without waiting for the message to be answered; the box is
        // pressed away afterwards so that the next case starts without one.
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        PressBox(CMessageBoxDlg::kClose);
        dialog.reset();
    }
}

// The two records differ in every counted item, so a leftover from the other tab changes a number:
// 5 icons against 2, 3 medals against none, puzzles 0 and 1 against puzzle 3.
TEST_F(PlayerInformationDlgTest, AMarriedPlayersTabsShowOnlyTheirOwnRecord)
{
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    SAnswer lily;
    lily.sex = 0;
    lily.couple = "Tom";
    lily.ring = 102;
    lily.honour = 5;
    lily.medals = 0x0007;
    lily.masks = {0x3F, 0x01, 0, 0, 0, 0, 0, 0};
    Give(Answer(lily));
    // Her answer names a spouse, and the dialog asks for his profile on its own. The opening
    // request was cleared by OpenFor(), so this is the only frame.
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(kMsgPlayerProfileReq, "Tom")});
    EXPECT_EQ(dialog->GetCoupleRequestsSent(), 1);
    EXPECT_FALSE(ui->FindControl("checkcouple")->IsDisabled());
    EXPECT_EQ(CharmsShown(), 0) << "the display waits for the spouse";

    SAnswer tom;
    tom.nickname = "Tom";
    tom.couple = "Lily";
    tom.ring = 102;
    tom.honour = 2;
    tom.level = 9;
    tom.masks = {0, 0, 0, 0x3, 0, 0, 0, 0};
    // With both records in, the display is filled, still on the first tab: the counts below are
    // hers, while the couple labels are his.
    Give(Answer(tom));
    EXPECT_EQ(Label("couplename"), "Tom");
    EXPECT_EQ(Label("couplelevel"), "Level:9");
    EXPECT_EQ(CharmsShown(), 5);
    EXPECT_EQ(MedalsEnabled(), 3);
    // All six bits of 0x3F are set, so the puzzle counts as complete.
    EXPECT_EQ(PiecesShown(0), 6);
    EXPECT_TRUE(Shown("PinTuComplete0"));
    EXPECT_FALSE(Shown("PinTu0")) << "only the owner merges";
    EXPECT_TRUE(Shown("CoupleBack"));
    EXPECT_TRUE(Shown("CoupleFore"));
    auto* avatar = dynamic_cast<CCtlAvtShow*>(ui->FindControl("AvatarShow"));
    ASSERT_NE(avatar, nullptr);
    // The avatar view holds both figures once the two profiles are known.
    EXPECT_NE(avatar->GetModel(), nullptr);
    EXPECT_NE(avatar->GetPartner(), nullptr);
    EXPECT_EQ(avatar->GetViewMode(), 3);

    // The spouse's tab shows his record alone: her icons, medals and
    // pieces go.
    ASSERT_NO_FATAL_FAILURE(ClickOn("checkcouple"));
    EXPECT_TRUE(Ticked("checkcouple"));
    EXPECT_FALSE(Ticked("checkme"));
    EXPECT_EQ(CharmsShown(), 2);
    EXPECT_EQ(MedalsEnabled(), 0);
    EXPECT_EQ(PiecesShown(0), 0);
    EXPECT_EQ(PiecesShown(1), 0);
    EXPECT_EQ(PiecesShown(3), 2);
    // A puzzle's tab is shown when its record has pieces of it: his mask is 0 for puzzle 0 and
    // 0x3, two pieces, for puzzle 3.
    EXPECT_FALSE(Shown("PinTuTabCheck0"));
    EXPECT_TRUE(Shown("PinTuTabCheck3"));
    EXPECT_EQ(Number("Complete3"), 2);
    EXPECT_EQ(Number("All3"), 6);
    EXPECT_EQ(Number("Complete0"), 0);
    // And back.
    ASSERT_NO_FATAL_FAILURE(ClickOn("checkme"));
    EXPECT_EQ(CharmsShown(), 5);
    EXPECT_EQ(MedalsEnabled(), 3);
    EXPECT_EQ(PiecesShown(0), 6);
    EXPECT_EQ(PiecesShown(3), 0);
}

// Counts texture references while the dialog is up and again after it is gone, so a frame that is
// loaded but not released shows up by its picture's name.
TEST_F(PlayerInformationDlgTest, EveryBackgroundsFramesGoWithTheDialog)
{
    // The frames of the couple background's two pictures and of the
    // character background, counted under the folder they load from.
    const auto references = [](const char* picture) {
        // The archive folder is one setting shared by all loading, and the count is looked up
        // under it. It is changed for the question only and put back, or later loads would search
        // the wrong folder.
        const std::string callers = GetArcFolder();
        SetArcFolder(CPlayerInformationDlg::kBackgroundFolder);
        const CTextureMgr* textures = CTextureMgr::GetInstance();
        // -2 stands for no texture manager. It differs from the -1 of a picture no longer held, so
        // a missing manager cannot pass for a released picture.
        const std::int32_t count = textures ? textures->GetRefCount(picture) : -2;
        SetArcFolder(callers);
        return count;
    };
    const char* const pictures[] = {"202002_CoupleBack2_B.png", "202002_CoupleBack2_F.png", "200001_CharBack.png"};
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    SAnswer lily;
    lily.couple = "Tom";
    // Ring 101 is the second in the row from 100, hence the pictures named 202002.
    lily.ring = 101;
    lily.background = 200001;
    Give(Answer(lily));
    SAnswer tom;
    tom.nickname = "Tom";
    tom.couple = "Lily";
    Give(Answer(tom));
    EXPECT_TRUE(Shown("CharBack"));
    // Exactly one: a second reference would be left over when the dialog gives back its own.
    for (const char* picture : pictures)
        EXPECT_EQ(references(picture), 1) << picture;
    dialog.reset();
    for (const char* picture : pictures)
        EXPECT_EQ(references(picture), -1) << picture << " kept after the dialog went";
}

// The order in which answers arrive must not decide whose they are: the third one here carries the
// first one's name again and has to replace that record.
TEST_F(PlayerInformationDlgTest, EachAnswerGoesToTheRecordItNames)
{
    // The local player married: after a merge his own profile comes again
    // and must refresh his record, not the spouse's.
    ASSERT_NO_FATAL_FAILURE(OpenFor(kNickname));
    SAnswer own;
    own.nickname = kNickname;
    own.couple = "Ann";
    own.ring = 100;
    own.block = true;
    own.masks = {0x3F, 0, 0, 0, 0, 0, 0, 0};
    Give(Answer(own));
    SAnswer ann;
    ann.nickname = "Ann";
    ann.sex = 0;
    ann.couple = kNickname;
    ann.level = 40;
    Give(Answer(ann));
    // Merging takes both a complete puzzle and the own profile; the same mask on Lily's profile
    // shows no merge button.
    EXPECT_TRUE(Shown("PinTu0")) << "the own complete puzzle may be merged";
    net.sent.clear();

    // The state after a merge: puzzle 0 is empty, puzzle 1 has one piece, and the level has
    // changed so that the refresh can be recognised.
    own.masks = {0, 0x1, 0, 0, 0, 0, 0, 0};
    own.level = 6;
    Give(Answer(own));
    EXPECT_EQ(dialog->GetPlayerRecord().info.level, 6u);
    // The old mask must be replaced, not combined with the new one, or the merged puzzle would
    // come back.
    EXPECT_EQ(dialog->GetPlayerRecord().jigsawMasks[0], 0u);
    EXPECT_EQ(dialog->GetCoupleRecord().info.level, 40u) << "the spouse's record is left alone";
    EXPECT_EQ(dialog->GetCoupleRecord().info.nickname, "Ann");
    EXPECT_EQ(Label("level"), "Level:6");
    // The spouse's answer is given again before the pieces are read, since a married player's
    // display waits for both records.
    Give(Answer(ann));
    EXPECT_EQ(PiecesShown(0), 0);
    EXPECT_EQ(PiecesShown(1), 1);
    EXPECT_FALSE(Shown("PinTu0"));
}

// Walks one player from stranger to friend to black-listed and back, so each step starts from the
// state the last answer left. The buttons change on a successful answer, not on the click.
TEST_F(PlayerInformationDlgTest, FriendAndBlackListActions)
{
    KnowPlayer("Lily", 0, 0);
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    Give(Answer(SAnswer{}));

    ASSERT_NO_FATAL_FAILURE(ClickOn("AddFriend"));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(2033, "Lily")});
    EXPECT_TRUE(net.replies[0]);
    // An answer about someone else (the add-friend dialog sends the same
    // request) is not this profile's.
    Give(ListAnswer(2034, "Other", 0));
    EXPECT_TRUE(Usable("AddFriend"));
    EXPECT_EQ(ui->GetMessageBox(), nullptr);
    // Any result but 0 reports a failure and leaves both buttons as they were.
    Give(ListAnswer(2034, "Lily", 1));
    EXPECT_EQ(MessageText(), G("添加好友失败或该用户已在好友列表中"));
    EXPECT_TRUE(Usable("AddFriend"));
    Give(ListAnswer(2034, "Lily", 0));
    EXPECT_EQ(MessageText(), G("已将Lily添加到好友列表"));
    EXPECT_FALSE(Usable("AddFriend"));
    EXPECT_TRUE(Usable("DelFriend"));
    EXPECT_TRUE(Usable("AddEnemy"));
    // The dialog's own copy of the flag changes with the buttons; the wording of the next question
    // depends on it.
    EXPECT_EQ(dialog->GetPlayerRecord().info.isFriend, 1);
    PressBox(CMessageBoxDlg::kClose);

    // A friend put on the black list is asked about as a friend; Cancel
    // sends nothing.
    net.sent.clear();
    // Black-listing asks first, while adding a friend was sent at once.
    ASSERT_NO_FATAL_FAILURE(ClickOn("AddEnemy"));
    EXPECT_EQ(MessageText(), G("确定要将该好友放入黑名单吗？"));
    EXPECT_EQ(BoxType(), 3);
    PressBox(CMessageBoxDlg::kCancel);
    EXPECT_TRUE(net.sent.empty());
    ASSERT_NO_FATAL_FAILURE(ClickOn("AddEnemy"));
    PressBox(CMessageBoxDlg::kOk);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(2061, "Lily")});
    Give(ListAnswer(2062, "Other", 0));
    Give(ListAnswer(2062, "Lily", 3));
    EXPECT_TRUE(Usable("AddEnemy")) << "a failure or another's answer changes nothing";
    // Being on the black list ends the friendship: this one answer switches both pairs of buttons
    // and clears isFriend.
    Give(ListAnswer(2062, "Lily", 0));
    EXPECT_EQ(MessageText(), G("已将玩家Lily添加至黑名单"));
    EXPECT_FALSE(Usable("AddEnemy"));
    EXPECT_TRUE(Usable("DelEnemy"));
    EXPECT_TRUE(Usable("AddFriend"));
    EXPECT_FALSE(Usable("DelFriend"));
    EXPECT_EQ(dialog->GetPlayerRecord().info.isFriend, 0);
    PressBox(CMessageBoxDlg::kClose);

    net.sent.clear();
    ASSERT_NO_FATAL_FAILURE(ClickOn("DelEnemy"));
    EXPECT_EQ(MessageText(), G("确定要将该玩家从黑名单中删除吗？"));
    PressBox(CMessageBoxDlg::kOk);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(2063, "Lily")});
    Give(ListAnswer(2064, "Lily", 0));
    EXPECT_EQ(MessageText(), G("已将玩家Lily从黑名单中删除"));
    EXPECT_TRUE(Usable("AddEnemy"));
    EXPECT_FALSE(Usable("DelEnemy"));
    PressBox(CMessageBoxDlg::kClose);

    // A stranger on the black list is asked about as a player.
    ASSERT_NO_FATAL_FAILURE(ClickOn("AddEnemy"));
    EXPECT_EQ(MessageText(), G("确定要将该玩家加入黑名单吗？"));
    PressBox(CMessageBoxDlg::kCancel);

    net.sent.clear();
    // The answer alone makes her a friend again; no click is needed, as the dialog acts on the
    // name and the result.
    Give(ListAnswer(2034, "Lily", 0));
    PressBox(CMessageBoxDlg::kClose);
    ASSERT_NO_FATAL_FAILURE(ClickOn("DelFriend"));
    // Deleting a friend is sent without a question.
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(2035, "Lily")});
    Give(ListAnswer(2036, "Lily", 1));
    EXPECT_EQ(MessageText(), G("删除好友失败"));
    Give(ListAnswer(2036, "Lily", 0));
    EXPECT_EQ(MessageText(), G("已将Lily从好友列表删除"));
    EXPECT_TRUE(Usable("AddFriend"));
    EXPECT_FALSE(Usable("DelFriend"));
}

// The question belongs to the ui and stays open when the dialog is deleted. Its Ok must then reach
// no one, where a plain pointer back to the dialog would be used after its end.
TEST_F(PlayerInformationDlgTest, AConfirmationOutlivingTheDialogAnswersNobody)
{
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    Give(Answer(SAnswer{}));
    ASSERT_NO_FATAL_FAILURE(ClickOn("AddEnemy"));
    dialog.reset();
    PressBox(CMessageBoxDlg::kOk);
    EXPECT_TRUE(net.sent.empty());
}

// Both hand-overs are polled by the owner, but differently: the whisper reports each click once,
// the mail receiver can be read again.
TEST_F(PlayerInformationDlgTest, WhisperAndMailHandOvers)
{
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    Give(Answer(SAnswer{}));
    // Starts with a text of its own, so that it can be seen that the call overwrites it even when
    // it returns false.
    std::string out = "x";
    EXPECT_FALSE(dialog->GetWhisperText(out));
    EXPECT_EQ(out, "");
    ASSERT_NO_FATAL_FAILURE(ClickOn("Dialog"));
    EXPECT_TRUE(dialog->GetWhisperText(out));
    EXPECT_EQ(out, "[Lily] ");
    EXPECT_FALSE(dialog->GetWhisperText(out)) << "once per click";
    EXPECT_EQ(out, "[Lily] ");
    // A second click takes the name back: the call reports the click with an empty text. So true
    // means a click happened, not that there is a name.
    ASSERT_NO_FATAL_FAILURE(ClickOn("Dialog"));
    EXPECT_TRUE(dialog->GetWhisperText(out));
    EXPECT_EQ(out, "");

    ASSERT_NO_FATAL_FAILURE(ClickOn("SendMail"));
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
    EXPECT_TRUE(dialog->GetMailReceiver(out));
    EXPECT_EQ(out, "Lily");
    EXPECT_TRUE(dialog->GetMailReceiver(out)) << "still there for a second look";
    dialog.reset();

    // Neither way of closing without SendMail may leave a receiver behind, or the owner would open
    // a mail nobody asked for.
    for (const bool escape : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
        Give(Answer(SAnswer{}));
        if (escape)
            Escape();
        else
            ASSERT_NO_FATAL_FAILURE(ClickOn("close"));
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        out = "x";
        EXPECT_FALSE(dialog->GetMailReceiver(out));
        EXPECT_EQ(out, "");
        dialog.reset();
    }
}

// The waiting state ends by an answer, by time or by a send that fails, and each end has to give
// the button back.
TEST_F(PlayerInformationDlgTest, TheRadarWaitsForItsAnswerOrTwentySeconds)
{
    CChannelList channels;
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    Give(Answer(SAnswer{}));
    ASSERT_NO_FATAL_FAILURE(ClickOn("Radar"));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(2050, "Lily")});
    EXPECT_TRUE(dialog->IsRadarWaiting());
    EXPECT_TRUE(ui->FindControl("Radar")->IsDisabled());
    // Result 1 says that the player is not online, 2 that no such player was found.
    Give(Payload().str("Lily").i32(1).Msg(kMsgRadarSearchAck));
    EXPECT_EQ(MessageText(), G("超级雷达搜索到玩家Lily不在线"));
    EXPECT_FALSE(dialog->IsRadarWaiting());
    EXPECT_TRUE(Usable("Radar"));
    PressBox(CMessageBoxDlg::kClose);

    // No answer: the button comes back after twenty seconds.
    ASSERT_NO_FATAL_FAILURE(ClickOn("Radar"));
    // Nineteen seconds are still inside the limit; the frame of 1500 after them brings the wait to
    // 20.5 and over it.
    for (int i = 0; i < 19; ++i)
        Frame(1000, dialog.get());
    EXPECT_TRUE(dialog->IsRadarWaiting());
    Frame(1500, dialog.get());
    EXPECT_FALSE(dialog->IsRadarWaiting());
    EXPECT_EQ(MessageText(), CAnswerWait::TimeOutText());
    PressBox(CMessageBoxDlg::kClose);
    EXPECT_TRUE(Usable("Radar"));
    // A late answer is still shown.
    Give(Payload().str("Lily").i32(2).Msg(kMsgRadarSearchAck));
    EXPECT_EQ(MessageText(), G("超级雷达未搜索到玩家Lily"));
    PressBox(CMessageBoxDlg::kClose);

    // Asked again after a time-out, the earlier search's late answer is not
    // taken for the later one's.
    ASSERT_NO_FATAL_FAILURE(ClickOn("Radar"));
    // This search times out with its answer still owed. The earlier timed-out one has had its late
    // answer above, so just one answer is to be passed over.
    Frame(20500, dialog.get());
    PressBox(CMessageBoxDlg::kClose);
    ASSERT_NO_FATAL_FAILURE(ClickOn("Radar"));
    EXPECT_TRUE(dialog->IsRadarWaiting());
    // The two answers carry different results, so the text shown at the end tells which of them
    // was taken. This first one must neither open a box nor end the wait.
    Give(Payload().str("Lily").i32(2).Msg(kMsgRadarSearchAck));
    EXPECT_TRUE(dialog->IsRadarWaiting());
    EXPECT_FALSE(ui->IsMessageBoxShown());
    Give(Payload().str("Lily").i32(1).Msg(kMsgRadarSearchAck));
    EXPECT_FALSE(dialog->IsRadarWaiting());
    EXPECT_EQ(MessageText(), G("超级雷达搜索到玩家Lily不在线"));
    PressBox(CMessageBoxDlg::kClose);

    // A request the connection refuses waits for nothing.
    {
        // It is not handed to anything: creating it is what puts it in the place of the recording
        // connection for the click below.
        RefusingNet refusing;
        ASSERT_NO_FATAL_FAILURE(ClickOn("Radar"));
        EXPECT_FALSE(dialog->IsRadarWaiting());
        EXPECT_TRUE(Usable("Radar"));
    }
}

// Covers three uses of Confirm: the own details saved, an own age refused, and another player's
// profile, where it sends nothing.
TEST_F(PlayerInformationDlgTest, TheOwnDetailsAreSaved)
{
    ASSERT_NO_FATAL_FAILURE(OpenFor(kNickname));
    SAnswer own;
    own.nickname = kNickname;
    own.block = true;
    // An empty city lets the typed "Oslo" stand alone in the field and in the bytes compared
    // below.
    own.city = "";
    Give(Answer(own));
    // The fields are typed into at their place on the screen, so their page has to be open first.
    ClickOn("playerTabCheck0");
    CCtlBase* age = ui->FindControl("age_edit");
    CCtlBase* city = ui->FindControl("city_edit");
    ASSERT_NE(age, nullptr);
    ASSERT_NE(city, nullptr);
    // Type() takes screen coordinates, while a control's rectangle is not given in them; half its
    // size, in its own coordinates, is converted.
    const auto middle = [](CCtlBase* c) {
        return c->LocalToScreen(
            D3DXVECTOR2(float(c->m_rect.right - c->m_rect.left) / 2, float(c->m_rect.bottom - c->m_rect.top) / 2));
    };
    // The age box holds "20": two more digits make 300.
    const D3DXVECTOR2 a = middle(age), c = middle(city);
    Type(int(a.x), int(a.y), "0");
    ASSERT_EQ(BoxText("age_edit"), "200");
    Type(int(c.x), int(c.y), "Oslo");
    // Both switches start from the answer, details closed and bills accepted, so one click turns
    // each of them round.
    ASSERT_NO_FATAL_FAILURE(ClickOn("OpenInfo"));
    ASSERT_NO_FATAL_FAILURE(ClickOn("OpenBill"));
    EXPECT_TRUE(dialog->GetEditedDetails().openDetails);
    EXPECT_FALSE(dialog->GetEditedDetails().receiveBills);

    ASSERT_NO_FATAL_FAILURE(ClickOn("Confirm"));
    // Switches: bills off, invitations on, details open; age 200; the
    // city typed; QQ, constellation and private text as they came.
    ASSERT_EQ(net.sent.size(), 1u);
    // After length and id come the three switches and the age as single bytes, 200 being 0xC8,
    // then four texts each ended by a zero. The address from the answer is not sent back.
    Bytes expected = {0x00, 0x00, 0xFB, 0x07, 0x00, 0x01, 0x01, 0xC8, 'O',  's', 'l', 'o',
                      0x00, '5',  '5',  '5',  0x00, 'L',  'e',  'o',  0x00, 'h', 'i', 0x00};
    // The length counts the whole frame, itself included; it is filled in from the array so that a
    // change to the texts cannot leave it wrong.
    expected[0] = std::uint8_t(expected.size());
    EXPECT_EQ(SentFrames()[0], expected);
    EXPECT_TRUE(net.replies[0]);
    // Saving closes the dialog without waiting for an answer.
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
    dialog.reset();

    // An age that does not fit a byte is refused: nothing is sent and the
    // player may correct it.
    ASSERT_NO_FATAL_FAILURE(OpenFor(kNickname));
    // 30 with a typed 0 becomes 300, which in one byte would be cut to 44.
    own.age = 30;
    Give(Answer(own));
    ClickOn("playerTabCheck0");
    const D3DXVECTOR2 a2 = middle(ui->FindControl("age_edit"));
    Type(int(a2.x), int(a2.y), "0");
    ASSERT_EQ(BoxText("age_edit"), "300");
    ASSERT_NO_FATAL_FAILURE(ClickOn("Confirm"));
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(BoxType(), 1);
    PressBox(CMessageBoxDlg::kClose);
    EXPECT_FALSE(dialog->IsClosed());

    // Another player's Confirm only closes.
    dialog.reset();
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    Give(Answer(SAnswer{}));
    ASSERT_NO_FATAL_FAILURE(ClickOn("Confirm"));
    EXPECT_TRUE(net.sent.empty());
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
}

// The pieces leave the display as soon as Ok is pressed, before the server has answered; either
// answer then has the profile asked for again, which brings the true masks.
TEST_F(PlayerInformationDlgTest, ACompletePuzzleIsMergedAfterConfirmation)
{
    ASSERT_NO_FATAL_FAILURE(OpenFor(kNickname));
    SAnswer own;
    own.nickname = kNickname;
    own.block = true;
    // Three kinds at once: puzzle 0 complete with six, puzzle 1 with three of six, puzzle 7
    // complete with twelve.
    own.masks = {0x3F, 0x07, 0, 0, 0, 0, 0, 0xFFF};
    Give(Answer(own));
    ClickOn("playerTabCheck1");
    EXPECT_TRUE(Shown("PinTu0"));
    EXPECT_FALSE(Shown("PinTu1")) << "three of six pieces";
    EXPECT_TRUE(Shown("PinTuTabCheck7"));
    EXPECT_EQ(Number("All7"), 12);
    EXPECT_EQ(PiecesShown(7), 12);

    ASSERT_NO_FATAL_FAILURE(ClickOn("PinTu0"));
    EXPECT_EQ(MessageText(), G("确定要合并该碎片吗?"));
    EXPECT_EQ(dialog->GetPendingMergePuzzle(), 0);
    PressBox(CMessageBoxDlg::kCancel);
    EXPECT_TRUE(net.sent.empty());
    EXPECT_TRUE(Shown("PinTu0"));

    ASSERT_NO_FATAL_FAILURE(ClickOn("PinTu0"));
    PressBox(CMessageBoxDlg::kOk);
    // Five bytes: the length, the id 0x0DAE low byte first, and one byte of 0, the same as the
    // pending puzzle.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{{0x05, 0x00, 0xAE, 0x0D, 0x00}}));
    EXPECT_FALSE(Shown("PinTu0"));
    EXPECT_FALSE(Shown("PinTuTabCheck0"));
    EXPECT_EQ(PiecesShown(0), 0);
    EXPECT_EQ(Number("Complete0"), 0);
    EXPECT_TRUE(Shown("PinTuTabWindow1")) << "the first puzzle left is shown";

    net.sent.clear();
    // The flags are compared as a whole list below, so the merge request's own flag has to go too.
    net.replies.clear();
    Give(Payload().i32(0).Msg(kMsgPieceMergeAck));
    EXPECT_EQ(MessageText(), G("碎片拼合成功,请至短信收件箱查收"));
    // A merge that succeeded sends two requests, the second for the own profile. Its flag is
    // false, unlike that of the same request on opening.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{{0x08, 0x00, 0x70, 0x17, 0, 0, 0, 0},
                                                NicknameFrame(kMsgPlayerProfileReq, kNickname)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, false}));
    PressBox(CMessageBoxDlg::kClose);
    net.sent.clear();
    Give(Payload().i32(1).Msg(kMsgPieceMergeAck));
    EXPECT_EQ(MessageText(), G("您的碎片没凑齐"));
    // A refusal asks for the profile alone, without the frame that came first above.
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{NicknameFrame(kMsgPlayerProfileReq, kNickname)});
}

// Compares whole screens with stored pictures: the page shown on opening and the two others for a
// married friend, then the own collection.
TEST_F(PlayerInformationDlgTest, AsAPlayerSeesIt)
{
    KnowPlayer("Lily", 1, 0);
    ASSERT_NO_FATAL_FAILURE(OpenFor("Lily"));
    SAnswer lily;
    lily.sex = 0;
    lily.couple = "Tom";
    lily.ring = 101;
    lily.honour = 7;
    lily.mvp = 12;
    // Eight bits are set, not side by side, so a medal drawn in the wrong place changes the
    // picture.
    lily.medals = 0x0A5F;
    lily.masks = {0x3F, 0x13, 0, 0, 0, 0, 0, 0x0F0};
    Give(Answer(lily));
    SAnswer tom;
    tom.nickname = "Tom";
    tom.couple = "Lily";
    Give(Answer(tom));
    // Half a second of frames, so that the picture is not taken at the first moment after opening.
    for (int i = 0; i < 10; ++i)
        Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_profile_records.png", 8));
    ClickOn("playerTabCheck1");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_profile_collection.png", 8));
    ClickOn("playerTabCheck0");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_profile_details.png", 8));
    dialog.reset();

    // The own profile: the details editable, no actions on himself, and a
    // complete puzzle's merge button.
    ASSERT_NO_FATAL_FAILURE(OpenFor(kNickname));
    SAnswer own;
    own.nickname = kNickname;
    own.block = true;
    own.background = 200001;
    // Puzzle 5 alone is complete, so its merge button is in the picture.
    own.masks = {0, 0, 0, 0, 0, 0x3F, 0, 0};
    Give(Answer(own));
    ClickOn("playerTabCheck1");
    for (int i = 0; i < 10; ++i)
        Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_profile_own.png", 8));
}

// Draws the page once with the texts and once without, and takes the pixels that differ as the
// text's ink. Position and contrast are then measured for each field without knowing the font or
// the background.
TEST_F(PlayerInformationDlgTest, TheOwnDetailsStandWholeAndClearInTheirFields)
{
    ASSERT_NO_FATAL_FAILURE(OpenFor(kNickname));
    SAnswer own;
    own.nickname = kNickname;
    own.block = true;
    own.city = G("上海");
    Give(Answer(own));
    ClickOn("playerTabCheck0");
    for (int i = 0; i < 5; ++i)
        Frame(50, dialog.get());
    // Taken before the texts are emptied; this picture is also the one compared with the reference
    // at the end.
    const platform::Image shown = DrawScreen();
    const char* const texts[] = {"age_edit", "city_edit", "QQ_edit", "constellation_edit", "address"};
    for (const char* name : texts) {
        CCtlBase* control = ui->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        // Some of these fields are edit boxes and others labels, and each is emptied in its own
        // way; everything else on the screen must stay the same between the two pictures.
        if (auto* box = dynamic_cast<CCtlEdit*>(control))
            box->GetEditCore()->SetText("");
        else if (auto* label = dynamic_cast<CCtlLabel*>(control))
            label->SetText("");
    }
    Frame(50, dialog.get());
    const platform::Image blank = DrawScreen();

    // The text's outline colour; a text of nearly its brightness smears
    // into it.
    const auto luma = [](std::uint32_t c) {
        // The usual weights for perceived brightness, from 0 for black to 255 for white.
        return 0.299 * double(c >> 16 & 0xFF) + 0.587 * double(c >> 8 & 0xFF) + 0.114 * double(c & 0xFF);
    };
    // About 88. Since nothing is darker than 0, the contrast of 100 asked for below can only be
    // met by letters brighter than the outline, at 188 or more.
    const double outline = luma(0xFF395F86u);
    struct SBox {
        int left, top, right, bottom;
    };
    for (const char* name : texts) {
        SCOPED_TRACE(name);
        CCtlBase* control = ui->FindControl(name);
        // The field a text stands in: the smallest control beside it that
        // holds its rectangle, or the control itself.
        const auto screenRect = [](const CCtlBase* c) {
            // Siblings are compared by their place on the screen, each as its top left corner plus
            // its size.
            const D3DXVECTOR2 at = c->LocalToScreen(D3DXVECTOR2(0, 0));
            return SBox{int(at.x), int(at.y), int(at.x) + int(c->m_rect.right - c->m_rect.left),
                        int(at.y) + int(c->m_rect.bottom - c->m_rect.top)};
        };
        const auto area = [](const SBox& b) { return (b.right - b.left) * (b.bottom - b.top); };
        const SBox own = screenRect(control);
        SBox field = own;
        bool beside = false;
        CCtlBase* parent = control->GetParent();
        for (std::size_t i = 0; i < parent->GetChildCount(); ++i) {
            const SBox r = screenRect(parent->GetChild(i));
            const bool holds = r.left <= own.left && r.top <= own.top && r.right >= own.right && r.bottom >= own.bottom;
            // The first control that holds the text's rectangle is taken whatever its size, as it
            // cannot be smaller than the text's own; only later ones have to be smaller than the
            // one found. Without the flag no sibling would ever be chosen.
            if (parent->GetChild(i) != control && holds && (!beside || area(r) < area(field))) {
                field = r;
                beside = true;
            }
        }
        // The text's ink: where the field differs with and without it.
        int top = field.bottom, bottom = field.top, left = field.right, right = field.left;
        double contrast = 0;
        // The search goes two pixels beyond the field on each side, so ink running over the rim is
        // found and fails the checks below.
        for (int y = field.top - 2; y < field.bottom + 2; ++y)
            for (int x = field.left - 2; x < field.right + 2; ++x) {
                const std::uint32_t a = shown.At(std::uint32_t(x), std::uint32_t(y));
                const std::uint32_t b = blank.At(std::uint32_t(x), std::uint32_t(y));
                // Small differences do not count as ink, which keeps faint edges from widening the
                // measured box.
                if (std::abs(luma(a) - luma(b)) < 24)
                    continue;
                top = std::min(top, y);
                // Bottom and right lie one past the last inked pixel, as in the field's rectangle,
                // so the gaps on both sides are measured alike.
                bottom = std::max(bottom, y + 1);
                left = std::min(left, x);
                right = std::max(right, x + 1);
                // The brightest difference counts, since the outline's own pixels are ink as well
                // and lie near 0 here.
                contrast = std::max(contrast, std::abs(luma(a) - outline));
            }
        // The limits start crossed over, top at the field's bottom and bottom at its top, so a
        // field without ink fails here.
        ASSERT_LT(top, bottom) << "no text drawn";
        // Whole inside the field's rim, and in its middle from top to bottom.
        constexpr int kRim = 2;
        EXPECT_GE(left, field.left + kRim);
        EXPECT_LE(right, field.right - kRim);
        EXPECT_GE(top, field.top + kRim);
        EXPECT_LE(bottom, field.bottom - kRim);
        // The space above and below may differ by two pixels: in a field 20 high, ink from 4 to 15
        // leaves 4 and 5 and passes, ink from 2 to 13 leaves 2 and 7 and fails.
        EXPECT_LE(std::abs((top - field.top) - (field.bottom - bottom)), 2)
            << "ink from " << top - field.top << " to " << bottom - field.top << " in a field of "
            << field.bottom - field.top;
        // The letters read apart from their outline.
        EXPECT_GE(contrast, 100);
    }
    EXPECT_TRUE(render_test::MatchesReference(shown, "dlg_profile_own_details.png", 8));
}
