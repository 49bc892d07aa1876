// The community square as the client runs it, on the sample installation's
// stage and layout: the square's camera and its field of view, given back
// when the square is left; the mail check it sends; each building pointed
// at with the mouse playing its props while the idle prop waits, and the
// idle prop going on from where it paused; the family hall's window, which
// stops its building and hears the screen's messages from their payload's
// start; invitations with and without a password, the room-entry answer's
// codes, the mail headers, and the ways out behind a wait box and a fade.
#include "State/StateCommunity.h"

#include "2DControl/CtlBase.h"
#include "State/ScreenMsg.h"
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Model.h"
#include "System/RenderQueue.h"
#include "dialogs/FamilyDlg.h"
#include "dialogs/GamingDlg.h"
#include "dialogs/MailDlg.h"
#include "dialogs/MerryDlg.h"
#include "game/StateId.h"
#include "tests/game/GameScreenFixture.h"
#include "platform/Window.h"
#include "2DControl/EditCore.h"
#include "tests/platform/RenderTestUtil.h"
#include "world/Stage.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using render_test::Crop;
using render_test::MatchesReference;

constexpr std::uint16_t kFamilyCountAck = 7524;
// A place over none of the hot areas: the paving in front of the square.
constexpr int kRestX = 400, kRestY = 560;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

class StateCommunityTest : public GameScreenFixture {
protected:
    StateCommunityTest() : GameScreenFixture({kStateLobby, kStateMyHouse, kStateWeb, kStateRoom}) {}

    void SetUp() override
    {
        GameScreenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CStage::ResetAnimation();
        ASSERT_TRUE(Enter(kStateCommunity, kStateLobby));
        square = dynamic_cast<CStateCommunity*>(CStateMgr::GetInstance()->GetCurrentState());
        ASSERT_NE(square, nullptr);
        MoveTo(kRestX, kRestY);
    }
    CAnimController* Controller(std::size_t prop)
    {
        CModelNode* node = square->GetStage()->GetObjectNode(prop);
        CHierarchy* skeleton = node ? node->GetInstance().GetSkeleton() : nullptr;
        return skeleton ? skeleton->GetAnimController() : nullptr;
    }
    bool Playing(std::size_t prop)
    {
        const CAnimController* c = Controller(prop);
        return c && (c->m_flags & CAnimController::kPlaying) != 0;
    }
    float Time(std::size_t prop)
    {
        const CAnimController* c = Controller(prop);
        return c ? c->m_time : -1;
    }
    bool StepUntilFamilyGone()
    {
        return StepUntil([&] { return square->GetFamilyDialog() == nullptr; });
    }
    // An invitation from `inviter` into `room`, its password flag `locked`.
    void Invite(const std::string& inviter, std::int32_t room, std::uint8_t locked)
    {
        Receive(2058, Payload().str(inviter).u32(std::uint32_t(room)).u8(locked));
        Frame();
    }
    void LeaveSquare()
    {
        ASSERT_TRUE(StepUntil([&] { return Current() != kStateCommunity; }, 200));
        Frames(3);
    }

    CStateCommunity* square = nullptr;
};

} // namespace

TEST_F(StateCommunityTest, TheSquareIsSeenThroughItsWideCameraAndAsksForTheMailOnce)
{
    CStage* stage = square->GetStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->GetStageType(), 19);
    EXPECT_FALSE(stage->IsSceneOnly());
    EXPECT_EQ(stage->GetObjectCount(), 16u);
    EXPECT_EQ(stage->GetRoot()->GetParent(), CRenderQueue::GetInstance()->GetRoot());
    ASSERT_NE(square->GetCamera(), nullptr);
    EXPECT_EQ(cameras.GetCurrentCamera(), square->GetCamera());
    const D3DXVECTOR3 eye = square->GetCamera()->GetEye();
    EXPECT_NEAR(eye.x, 280.83f, 1e-3);
    EXPECT_NEAR(eye.y, 250.0f, 1e-3);
    EXPECT_NEAR(eye.z, -724.04f, 1e-3);
    EXPECT_FLOAT_EQ(cameras.GetFieldOfView(), 1.1868f);
    // MailCheckReq: a u32 0, a reply awaited.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (Bytes{0x08, 0x00, 0x70, 0x17, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(net.replies[0]);
    for (const char* name : {"building", "exit", "family", "myhouse", "ranking", "wedding"}) {
        SCOPED_TRACE(name);
        CCtlBase* area = ui.FindControl(name);
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->IsVisible());
        EXPECT_FALSE(area->IsDisabled());
    }
    // Only the idle prop moves while nothing is pointed at.
    EXPECT_TRUE(Playing(CStateCommunity::kIdleProp));
    for (std::size_t prop : {1u, 3u, 4u, 6u, 8u, 10u, 11u, 12u, 14u})
        EXPECT_FALSE(Playing(prop)) << prop;
    EXPECT_FALSE(ui.IsFading());
    EXPECT_FALSE(ui.IsMessageBoxShown());
    // The buildings along the square as the hot areas find them.
    EXPECT_TRUE(MatchesReference(Crop(Shot(), 80, 150, 640, 260), "community_square.png", 8));
}

TEST_F(StateCommunityTest, PointingAtABuildingPlaysItsPropsAndTheIdlePropGoesOnWhereItPaused)
{
    struct Case {
        const char* area;
        std::vector<std::size_t> props;
        std::int32_t CStage::*flag;
    } const cases[] = {
        {"myhouse", {1}, &CStage::myhomeActive},
        {"ranking", {3}, &CStage::adActive},
        {"wedding", {4, 6}, nullptr},
        {"family", {8}, &CStage::lampsActive},
        {"building", {10, 11, 12, 14}, &CStage::playzoneActive},
        {"exit", {}, &CStage::exitActive},
    };
    CStage* stage = square->GetStage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        Frames(5);
        MoveOnto(c.area);
        const float paused = Time(CStateCommunity::kIdleProp);
        EXPECT_FALSE(Playing(CStateCommunity::kIdleProp));
        for (std::size_t prop : c.props)
            EXPECT_TRUE(Playing(prop)) << prop;
        if (c.flag)
            EXPECT_EQ(stage->*c.flag, 1);
        Frames(10);
        // The pause holds while the pointer stays, and the props go on.
        EXPECT_FLOAT_EQ(Time(CStateCommunity::kIdleProp), paused);
        for (std::size_t prop : c.props)
            EXPECT_GT(Time(prop), 0.0f) << prop;

        MoveTo(kRestX, kRestY);
        for (std::size_t prop : c.props) {
            EXPECT_FALSE(Playing(prop)) << prop;
            EXPECT_EQ(Time(prop), 0.0f) << prop;
        }
        if (c.flag)
            EXPECT_EQ(stage->*c.flag, 0);
        EXPECT_TRUE(Playing(CStateCommunity::kIdleProp));
        EXPECT_NEAR(Time(CStateCommunity::kIdleProp), paused, 1.0f);
        // A second leave, as the buttons tell one after a release outside,
        // does not send the idle prop back again.
        Frames(10);
        const float later = Time(CStateCommunity::kIdleProp);
        EXPECT_GT(later, paused);
        square->OnHover(ui.FindControl(c.area), 1);
        EXPECT_FLOAT_EQ(Time(CStateCommunity::kIdleProp), later);
        EXPECT_EQ(square->GetPointed(), -1);
    }
    // Straight from one building to the next: the first is let go, the idle
    // prop stays paused at its first pause.
    MoveOnto("myhouse");
    const float paused = Time(CStateCommunity::kIdleProp);
    Frames(5);
    MoveOnto("ranking");
    EXPECT_FALSE(Playing(1));
    EXPECT_EQ(stage->myhomeActive, 0);
    EXPECT_TRUE(Playing(3));
    EXPECT_EQ(stage->adActive, 1);
    MoveTo(kRestX, kRestY);
    EXPECT_NEAR(Time(CStateCommunity::kIdleProp), paused, 1.0f);
}

TEST_F(StateCommunityTest, TheFamilyHallOpensOneWindowAndStaysStillWhileItIsOpen)
{
    MoveOnto("family");
    ASSERT_TRUE(Playing(8));
    net.sent.clear();
    net.replies.clear();
    ClickOn("family");
    CFamilyDlg* dialog = square->GetFamilyDialog();
    ASSERT_NE(dialog, nullptr);
    // The open window stops its building.
    EXPECT_FALSE(Playing(8));
    EXPECT_EQ(square->GetStage()->lampsActive, 0);
    EXPECT_TRUE(Playing(CStateCommunity::kIdleProp));
    // 7523 without a payload, a reply awaited.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (Bytes{0x04, 0x00, 0x63, 0x1D}));
    EXPECT_TRUE(net.replies.back());
    // Pointed at again while the window is open: still.
    square->OnHover(ui.FindControl("family"), 0);
    EXPECT_FALSE(Playing(8));
    EXPECT_EQ(square->GetPointed(), -1);
    // The building clicked again leaves the window alone.
    square->OnFamilyClick(1, ui.FindControl("family"), 0);
    EXPECT_EQ(square->GetFamilyDialog(), dialog);
    EXPECT_EQ(Sent().size(), 1u);

    dialog->Close();
    ASSERT_TRUE(StepUntilFamilyGone());
    EXPECT_TRUE(ui.GetDialogs().empty());
    MoveTo(kRestX, kRestY);
    MoveOnto("family");
    EXPECT_TRUE(Playing(8));
}

TEST_F(StateCommunityTest, TheChapelOpensTheMarriageOfficeAndStaysStillWhileItIsOpen)
{
    MoveOnto("wedding");
    ASSERT_TRUE(Playing(4));
    ClickOn("wedding");
    CMerryDlg* office = square->GetMerryDialog();
    ASSERT_NE(office, nullptr);
    EXPECT_FALSE(Playing(4));
    EXPECT_FALSE(Playing(6));
    EXPECT_TRUE(Playing(CStateCommunity::kIdleProp));
    square->OnHover(ui.FindControl("wedding"), 0);
    EXPECT_FALSE(Playing(4));
    square->OnWeddingClick(1, ui.FindControl("wedding"), 0);
    EXPECT_EQ(square->GetMerryDialog(), office);
    office->Close();
    ASSERT_TRUE(StepUntil([&] { return square->GetMerryDialog() == nullptr; }));
    EXPECT_TRUE(ui.GetDialogs().empty());
    MoveTo(kRestX, kRestY);
    MoveOnto("wedding");
    EXPECT_TRUE(Playing(4));
    EXPECT_TRUE(Playing(6));
}

TEST_F(StateCommunityTest, TheLotteryHandsOverToTheMailboxAndTheMailboxBackToTheLottery)
{
    MoveOnto("building");
    ASSERT_TRUE(Playing(10));
    ClickOn("building");
    CGamingDlg* lottery = square->GetGamingDialog();
    ASSERT_NE(lottery, nullptr);
    // The open lottery stops its building.
    for (std::size_t prop : {10u, 11u, 12u, 14u})
        EXPECT_FALSE(Playing(prop)) << prop;
    EXPECT_EQ(square->GetStage()->playzoneActive, 0);
    ASSERT_TRUE(StepUntil([&] { return lottery->IsOpened(); }));
    ClickOn("Mail");
    ASSERT_TRUE(StepUntil([&] { return square->GetGamingDialog() == nullptr; }));
    ASSERT_NE(square->GetMailDialog(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return square->GetMailDialog()->IsOpened(); }));
    square->GetMailDialog()->Close();
    ASSERT_TRUE(StepUntil([&] { return square->GetMailDialog() == nullptr; }));
    ASSERT_NE(square->GetGamingDialog(), nullptr);
    EXPECT_EQ(ui.GetDialogs().size(), 1u);
    // Closed without "Mail", the lottery goes alone.
    ASSERT_TRUE(StepUntil([&] { return square->GetGamingDialog()->IsOpened(); }));
    square->GetGamingDialog()->Close();
    ASSERT_TRUE(StepUntil([&] { return square->GetGamingDialog() == nullptr; }));
    Frames(5);
    EXPECT_EQ(square->GetMailDialog(), nullptr);
    EXPECT_EQ(square->GetGamingDialog(), nullptr);
    EXPECT_TRUE(ui.GetDialogs().empty());
}

TEST_F(StateCommunityTest, TheFamilyWindowReadsEachMessageFromThePayloadsStartWhateverWasReadBefore)
{
    // Bytes of the message already read when it reaches the screen's
    // handler: none, the family total, the whole payload. The state manager
    // rewinds what it hands over, so the screen is called here itself.
    for (const int readBefore : {0, 4, 8}) {
        SCOPED_TRACE(readBefore);
        ClickOn("family");
        CFamilyDlg* dialog = square->GetFamilyDialog();
        ASSERT_NE(dialog, nullptr);
        net.sent.clear();
        net.replies.clear();
        // 7524: 25 families, 40 players.
        CMsg message = Payload().raw({25, 0, 0, 0, 40, 0, 0, 0}).Msg(kFamilyCountAck);
        const int start = message.ReadPosition();
        std::uint8_t skipped[8] = {};
        message.ReadData(skipped, readBefore);
        ASSERT_EQ(message.ReadPosition(), start + readBefore);
        square->OnMessage(message);
        EXPECT_EQ(dialog->GetFamilyTotal(), 25);
        // The totals' answer asks for the newest families: 7518, kind 2.
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0], (Bytes{0x05, 0x00, 0x5E, 0x1D, 0x02}));
        dialog->Close();
        ASSERT_TRUE(StepUntilFamilyGone());
        MoveTo(kRestX, kRestY);
    }
}

TEST_F(StateCommunityTest, AClosedFamilyWindowIsDeletedAndTheBuildingOpensAFreshOne)
{
    // Closed by its close button, then by Escape, which the window hears
    // before the square does.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        ClickOn("family");
        ASSERT_NE(square->GetFamilyDialog(), nullptr);
        Frames(30);
        if (escape)
            Escape();
        else
            ClickOn("Close");
        ASSERT_TRUE(StepUntilFamilyGone());
        EXPECT_TRUE(ui.GetDialogs().empty());
        EXPECT_EQ(square->GetNextScreen(), -1);
        EXPECT_EQ(Current(), kStateCommunity);
        MoveTo(kRestX, kRestY);
    }
    net.sent.clear();
    ClickOn("family");
    ASSERT_NE(square->GetFamilyDialog(), nullptr);
    ASSERT_EQ(SentIds(), (std::vector<std::uint16_t>{7523}));
}

TEST_F(StateCommunityTest, AnInvitationAsksAndOkEntersTheRoomWithAnEmptyPassword)
{
    net.sent.clear();
    Invite("abc", 123, 0);
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxType(), 3);
    EXPECT_EQ(ui.GetMessageBoxText(), G("玩家abc邀请你进入房间123游戏，是否同意？"));
    EXPECT_EQ(square->GetInvitedRoom(), 123);
    AnswerBox(CMessageBoxDlg::kOk);
    // IntoRoomReq: room 123, the password a lone NUL, a reply awaited.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (Bytes{0x09, 0x00, 0xBA, 0x0B, 0x7B, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(net.replies[0]);
    EXPECT_EQ(square->GetInvitedRoom(), -1);
    EXPECT_EQ(square->GetPasswordDialog(), nullptr);
}

TEST_F(StateCommunityTest, CancelSendsNothingAndTheNextInvitationReplacesTheLast)
{
    net.sent.clear();
    Invite("abc", 123, 0);
    AnswerBox(CMessageBoxDlg::kCancel);
    EXPECT_TRUE(net.sent.empty());
    Invite("abc", 7, 0);
    Invite("def", 45, 0);
    EXPECT_EQ(ui.GetMessageBoxText(), G("玩家def邀请你进入房间45游戏，是否同意？"));
    AnswerBox(CMessageBoxDlg::kOk);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (Bytes{0x09, 0x00, 0xBA, 0x0B, 0x2D, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(StateCommunityTest, InvitationsFromTheBlackListOrToNoRoomAreDropped)
{
    SUserInfo pest;
    pest.nickname = "pest";
    pest.isBlacklisted = 1;
    players.AddPlayer(pest, false, true);
    // An inviter's name longer than the 19 characters shown.
    const std::string longName(22, 'n');
    net.sent.clear();
    Invite("pest", 5, 0);
    EXPECT_FALSE(ui.IsMessageBoxShown());
    Invite("abc", -1, 0);
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_EQ(square->GetInvitedRoom(), -1);
    Invite(longName, 9, 0);
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxText(), G("玩家") + longName.substr(0, 19) + G("邀请你进入房间9游戏，是否同意？"));
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(StateCommunityTest, ALockedRoomAsksForThePasswordAndAnEmptyOneSendsNothing)
{
    net.sent.clear();
    Invite("abc", 77, 1);
    AnswerBox(CMessageBoxDlg::kOk);
    EXPECT_TRUE(net.sent.empty());
    ASSERT_NE(square->GetPasswordDialog(), nullptr);
    Frames(30);
    ClickOn("Dialog-OK");
    ASSERT_TRUE(StepUntil([&] { return square->GetPasswordDialog() == nullptr; }));
    EXPECT_TRUE(net.sent.empty());

    // Typed this time.
    Invite("abc", 77, 1);
    AnswerBox(CMessageBoxDlg::kOk);
    ASSERT_NE(square->GetPasswordDialog(), nullptr);
    Frames(30);
    ClickOn("Dialog-Password");
    platform::WindowMessage text;
    text.type = platform::WindowMessage::kTextInput;
    text.text = "k9";
    EditRegistry::EditWndProc(text);
    Frame();
    ClickOn("Dialog-OK");
    ASSERT_TRUE(StepUntil([&] { return square->GetPasswordDialog() == nullptr; }));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (Bytes{0x0B, 0x00, 0xBA, 0x0B, 0x4D, 0x00, 0x00, 0x00, 'k', '9', 0x00}));
}

TEST_F(StateCommunityTest, TheRoomEntryAnswerMovesToTheRoomOrTellsWhyNot)
{
    struct Case {
        std::int32_t code;
        const char* text;
    } const refusals[] = {
        {-1, "该房间不存在"}, {-2, "该房间已满"}, {-3, "密码输入错误"}, {-4, "该房间正在游戏中"}, {-5, nullptr}, {1, nullptr}};
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.code);
        ui.CloseTopDialog();
        Frame();
        Receive(3003, Payload().u32(1).u32(std::uint32_t(c.code)));
        Frame();
        if (c.text) {
            ASSERT_TRUE(ui.IsMessageBoxShown());
            EXPECT_EQ(ui.GetMessageBoxType(), 1);
            EXPECT_EQ(ui.GetMessageBoxText(), G(c.text));
        } else {
            EXPECT_FALSE(ui.IsMessageBoxShown());
        }
        EXPECT_EQ(square->GetNextScreen(), -1);
    }
    ui.CloseTopDialog();
    Receive(3003, Payload().u32(0));
    EXPECT_EQ(square->GetNextScreen(), kStateRoom);
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxType(), 0);
    EXPECT_TRUE(ui.IsFading());
    ASSERT_NO_FATAL_FAILURE(LeaveSquare());
    EXPECT_EQ(Current(), kStateRoom);
}

TEST_F(StateCommunityTest, TheMailHeadersGoIntoTheMailboxListUntilTheSquareIsLeft)
{
    Payload ack;
    ack.u32(2).u8(0);
    ack.u32(31).str("sally").str(G("你好")).str("2026-12-20").u8(0).u32(0);
    ack.u32(32).str("newbie").str("hi").str("2026-12-21").u8(1).u32(0);
    Receive(6001, ack);
    // The same mail again stays as it was.
    Receive(6001, Payload().u32(1).u8(0).u32(31).str("other").str("x").str("y").u8(1).u32(0));
    ASSERT_EQ(mails.Mails().size(), 2u);
    EXPECT_EQ(mails.Mails().front().sender, "sally");
    EXPECT_EQ(mails.Mails().front().readFlag, 0);
    EXPECT_EQ(mails.Mails().back().mailId, 32);
    ClickOn("exit");
    ASSERT_NO_FATAL_FAILURE(LeaveSquare());
    EXPECT_TRUE(mails.Mails().empty());
}

TEST_F(StateCommunityTest, TheWaysOutFadeBehindAWaitBoxAndGiveTheFieldOfViewBack)
{
    struct Case {
        const char* area;
        std::int32_t next;
    } const cases[] = {{"exit", kStateLobby}, {nullptr, kStateLobby}, {"myhouse", kStateMyHouse}, {"ranking", kStateWeb}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area ? c.area : "Escape");
        if (Current() != kStateCommunity) {
            ASSERT_TRUE(Enter(kStateCommunity, kStateLobby));
            square = dynamic_cast<CStateCommunity*>(CStateMgr::GetInstance()->GetCurrentState());
            ASSERT_NE(square, nullptr);
        }
        config.m_webPageSelector = 0;
        if (c.area)
            ClickOn(c.area);
        else
            Escape();
        EXPECT_EQ(square->GetNextScreen(), c.next);
        EXPECT_TRUE(ui.IsFading());
        ASSERT_TRUE(ui.IsMessageBoxShown());
        EXPECT_EQ(ui.GetMessageBoxType(), 0);
        EXPECT_EQ(ui.GetMessageBoxText(), "");
        EXPECT_EQ(config.m_webPageSelector, c.next == kStateWeb ? 4 : 0);
        // Nothing opens on the way out.
        square->OnFamilyClick(1, nullptr, 0);
        EXPECT_EQ(square->GetFamilyDialog(), nullptr);
        // The change waits for the second's fade to black.
        Frames(20);
        EXPECT_EQ(Current(), kStateCommunity);
        ASSERT_NO_FATAL_FAILURE(LeaveSquare());
        EXPECT_EQ(Current(), c.next);
        EXPECT_FLOAT_EQ(cameras.GetFieldOfView(), D3DX_PI / 4);
        EXPECT_NE(cameras.GetCurrentCamera(), nullptr);
        square = nullptr;
    }
}

TEST_F(StateCommunityTest, LeavingTheSquareDeletesAnOpenFamilyWindow)
{
    ClickOn("family");
    ASSERT_NE(square->GetFamilyDialog(), nullptr);
    ASSERT_EQ(ui.GetDialogs().size(), 1u);
    // Another screen asked for while the window is open (a lost connection's
    // way to the login goes so).
    CStateMgr::GetInstance()->ChangeState(kStateLobby);
    ASSERT_NO_FATAL_FAILURE(LeaveSquare());
    EXPECT_EQ(Current(), kStateLobby);
    EXPECT_TRUE(ui.GetDialogs().empty());
    EXPECT_FLOAT_EQ(cameras.GetFieldOfView(), D3DX_PI / 4);
}
