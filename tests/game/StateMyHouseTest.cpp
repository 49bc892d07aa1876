// The house as the client runs it, on the sample installation's layout: the
// mail check of one byte it sends, the music that starts anew only coming
// from the shop or a replay, the plaques and arrows over the clothes press,
// the exit and the bookshelf while pointed at, pressed and left, the
// mailbox and the item bag opened from their furniture and hearing the
// screen's messages, an invitation taken through the handling the square
// shares, and the ways out to the lobby and the shop behind a wait box.
#include "State/StateMyHouse.h"

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "State/HouseCabinetDlg.h"
#include "State/HouseComputerDlg.h"
#include "State/HousePlayerDlg.h"
#include "State/HouseTvDlg.h"
#include "dialogs/ItemDlg.h"
#include "dialogs/MailDlg.h"
#include "game/StateId.h"
#include "platform/PathResolver.h"
#include "sound/SysMusic.h"
#include "tests/game/GameScreenFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using render_test::MatchesReference;

// The rug in the middle of the room, over no furniture.
constexpr int kRestX = 420, kRestY = 530;

// Turns a UTF-8 literal into GBK, the encoding in which the tests write payload strings and
// compare box texts. Without it a comparison with Chinese text would fail on the bytes.
std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

class StateMyHouseTest : public GameScreenFixture {
protected:
    // The four screens listed are the ones the tests expect to arrive at after leaving the house.
    // kStateCommunity, used below only as a screen come from, is not among them.
    StateMyHouseTest() : GameScreenFixture({kStateLobby, kStateShop, kStateReplay, kStateRoom}) {}

    void SetUp() override
    {
        GameScreenFixture::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so it has
        // to be asked for here before the files and the house are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The three pieces the house picks its music from; the sample's
        // tutorial piece stands in for each.
        std::filesystem::create_directories(Dir() / "BGM");
        // copy_file without options refuses to overwrite, so the folder must not already hold
        // these names.
        for (const char* piece : {"BMG_002.ogg", "BMG_006.ogg", "BMG_007.ogg"})
            std::filesystem::copy_file(testing_support::BuiltProgram("install") / "BGM" / "BGM_TEACHING000.ogg",
                                       Dir() / "BGM" / piece);
        // The pieces were added after the base set-up, so cached path lookups are dropped before
        // the house asks for its music.
        platform::ClearPathCache();
        ASSERT_NO_FATAL_FAILURE(Open(kStateLobby));
    }
    // The house come to from `from`, with no music playing on the way.
    void Open(std::int32_t from)
    {
        // The callback silences the music during the change of screen, so whatever plays
        // afterwards was started by the house and is not left over from an earlier entry.
        ASSERT_TRUE(Enter(kStateMyHouse, from, [&] { sound.StopBgm(); }));
        // The pointer is fetched anew on each entry, and the cast also proves that the current
        // state really is the house.
        house = dynamic_cast<CStateMyHouse*>(CStateMgr::GetInstance()->GetCurrentState());
        ASSERT_NE(house, nullptr);
        // Parks the pointer on the rug, so that no test begins with a piece of furniture already
        // pointed at.
        MoveTo(kRestX, kRestY);
    }
    // No slot at all counts as silence, which keeps the call from reaching through a null pointer.
    bool MusicPlays() { return sound.GetBgmSlot() && sound.GetBgmSlot()->IsPlaying(); }
    // The frames a label shows against those of the house's picture `name`.
    bool Shows(const char* label, const std::string& name)
    {
        // A missing label is reported as a failure under its name, while a label without a
        // background merely gives false.
        auto* control = dynamic_cast<CCtlStatic*>(ui.FindControl(label));
        EXPECT_NE(control, nullptr) << label;
        const CEftAnimation* animation = control ? control->GetBackground() : nullptr;
        if (!animation)
            return false;
        std::vector<TextureHandle> want;
        pictures.GetPic("MyHouse\\" + name, &want);
        // An unknown picture name would give an empty list, which could equal an empty animation
        // and pass unnoticed, so emptiness fails on its own.
        EXPECT_FALSE(want.empty()) << name;
        // Compares texture handles and not pixels, so it relies on the picture store giving the
        // same handles whenever it is asked for the same picture.
        return animation->GetFrames() == want;
    }
    void LeaveHouse()
    {
        // Steps until the fade has run out, at most 200 times, then draws a few frames of the next
        // screen. The member `house` is not renewed here; Open does that.
        ASSERT_TRUE(StepUntil([&] { return Current() != kStateMyHouse; }, 200));
        Frames(3);
    }

    // Set by Open to the current state and not owned by the fixture. Use it only while the house
    // is the current screen.
    CStateMyHouse* house = nullptr;
};

} // namespace

TEST_F(StateMyHouseTest, TheHouseShowsItsFurnitureAndAsksForTheMailWithOneByte)
{
    for (const char* name : {"exit", "computer", "clothespress", "player", "bookshelf", "television", "shop",
                             "itemcase"}) {
        SCOPED_TRACE(name);
        CCtlBase* button = ui.FindControl(name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsVisible());
        EXPECT_FALSE(button->IsDisabled());
    }
    // MailCheckReq: u8 1, a reply awaited.
    ASSERT_EQ(Sent().size(), 1u);
    // Little-endian: 05 00 is the length of the whole frame (2 + 2 + 1 bytes), 70 17 is 0x1770,
    // message 6000, and the last byte is the 1 it carries.
    EXPECT_EQ(Sent()[0], (Bytes{0x05, 0x00, 0x70, 0x17, 0x01}));
    EXPECT_TRUE(net.replies[0]);
    EXPECT_FALSE(ui.IsFading());
    EXPECT_FALSE(ui.IsMessageBoxShown());
    MoveOnto("bookshelf");
    Frames(3);
    EXPECT_TRUE(MatchesReference(Shot(), "myhouse_bookshelf.png", 8));
}

TEST_F(StateMyHouseTest, TheMusicStartsAnewOnlyComingFromTheShopOrAReplay)
{
    // SetUp has already come from the lobby, so silence is checked once before the loop. In the
    // loop the two noisy entries come first, so the silent ones after them also show that no music
    // carries over.
    EXPECT_FALSE(MusicPlays());
    for (const std::int32_t from : {kStateShop, kStateReplay, kStateLobby, kStateCommunity}) {
        SCOPED_TRACE(from);
        ASSERT_NO_FATAL_FAILURE(Open(from));
        EXPECT_EQ(MusicPlays(), from == kStateShop || from == kStateReplay);
    }
}

TEST_F(StateMyHouseTest, TheLabelsLightWhilePointedAtChangeWhilePressedAndClearOnLeaving)
{
    struct Case {
        const char* button;
        const char* labels[2];
        const char* hover[2];
        const char* pressed[2];
    } const cases[] = {
        {"clothespress", {"LabelCabinet1", "LabelCabinet2"}, {"HouseButton0.an", "HouseButton2.an"},
         {"HouseButton1.an", "HouseButton3.an"}},
        {"exit", {"LabelExit1", "LabelExit2"}, {"HouseButton6.an", "HouseButton8.an"},
         {"HouseButton7.an", "HouseButton9.an"}},
        {"bookshelf", {"LabelBookShelf1", "LabelBookShelf2"}, {"HouseButton12.an", "HouseButton13.an"},
         {"HouseButton14.an", "HouseButton15.an"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MoveOnto(c.button);
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(Shows(c.labels[k], c.hover[k])) << k;
        // Pressing at the button's centre keeps the pointer over it, so the label changes because
        // of the press and not because the pointer moved.
        const Vec2 at = Centre(c.button);
        Press(at.x, at.y);
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(Shows(c.labels[k], c.pressed[k])) << k;
        // Released outside, so that nothing opens and nothing leaves.
        Send(kMove, kRestX, kRestY);
        // A click needs the release over the same button; letting go on the rug ends the press
        // without one, and the next screen stays -1, meaning none chosen.
        Send(kLeftRelease, kRestX, kRestY);
        Frame();
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(Shows(c.labels[k], "empty.an")) << k;
        EXPECT_EQ(house->GetNextScreen(), -1);
    }
    // The other furniture leaves every label as it is.
    MoveOnto("computer");
    for (const char* label : {"LabelCabinet1", "LabelExit2", "LabelBookShelf1"})
        EXPECT_TRUE(Shows(label, "empty.an")) << label;
}

TEST_F(StateMyHouseTest, EachPieceOfFurnitureOpensItsOwnWindowOnce)
{
    struct Case {
        const char* button;
        // A function and not a pointer, because the window does not exist until the click and the
        // getter must be asked again after it closes.
        std::function<CDlgBase*()> dialog;
    } const cases[] = {
        {"clothespress", [&] { return static_cast<CDlgBase*>(house->GetCabinetDialog()); }},
        {"computer", [&] { return static_cast<CDlgBase*>(house->GetComputerDialog()); }},
        {"player", [&] { return static_cast<CDlgBase*>(house->GetPlayerDialog()); }},
        {"television", [&] { return static_cast<CDlgBase*>(house->GetTvDialog()); }},
        {"itemcase", [&] { return static_cast<CDlgBase*>(house->GetItemDialog()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ClickOn(c.button);
        CDlgBase* dialog = c.dialog();
        ASSERT_NE(dialog, nullptr);
        // Calls the handler directly, so the second click reaches the house even where the open
        // window lies over the furniture. The same pointer afterwards shows that no second window
        // was made.
        house->OnClick(1, ui.FindControl(c.button), 0);
        EXPECT_EQ(c.dialog(), dialog);
        ASSERT_TRUE(StepUntil([&] { return dialog->IsOpened(); }));
        dialog->Close();
        // Close does not remove the window at once; the house's getter turns null only after some
        // frames, so the test steps until it does.
        ASSERT_TRUE(StepUntil([&] { return c.dialog() == nullptr; }));
        EXPECT_TRUE(ui.GetDialogs().empty());
        EXPECT_EQ(Current(), kStateMyHouse);
        MoveTo(kRestX, kRestY);
    }
}

TEST_F(StateMyHouseTest, TheTelevisionOpensAgainAfterAReplayAndAChosenReplayLeadsToIt)
{
    EXPECT_EQ(house->GetTvDialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Open(kStateReplay));
    CHouseTvDlg* tv = house->GetTvDialog();
    ASSERT_NE(tv, nullptr);
    ASSERT_TRUE(StepUntil([&] { return tv->IsOpened(); }));
    // Closed without a choice: the player stays.
    tv->Close();
    ASSERT_TRUE(StepUntil([&] { return house->GetTvDialog() == nullptr; }));
    Frames(5);
    EXPECT_EQ(house->GetNextScreen(), -1);
    EXPECT_TRUE(MusicPlays());

    // A replay in the folder, chosen and played.
    std::string replay("REPLAY000002");
    // The length 4 is given because a plain literal would end at its first zero byte. The value is
    // 176 little-endian, the same 176 that the final resize counts before the last 200 bytes.
    std::string block("\xB0\0\0\0", 4);
    block.resize(112, '\0');
    // Six 32-bit numbers from offset 112, low byte first, so 26 becomes 1A 00 00 00. They spell
    // the same moment as the file name, 261220213000.
    for (const std::int32_t v : {26, 12, 20, 21, 30, 0})
        for (int i = 0; i < 4; ++i)
            block += char(std::uint32_t(v) >> (8 * i));
    block.resize(176 + 200, '\0');
    std::filesystem::create_directories("Record");
    // Written before the television is clicked, so that the window finds the file when it opens
    // and lists exactly one entry.
    testing_support::WriteFileBytes("Record/261220213000.rec", replay + block);
    MoveTo(kRestX, kRestY);
    ClickOn("television");
    tv = house->GetTvDialog();
    ASSERT_NE(tv, nullptr);
    ASSERT_TRUE(StepUntil([&] { return tv->IsOpened(); }));
    ASSERT_EQ(tv->GetReplays().Entries().size(), 1u);
    tv->OnRowSelected(ui.FindControl("TvList"), 0);
    ClickOn("Play");
    ASSERT_TRUE(StepUntil([&] { return house->GetTvDialog() == nullptr; }));
    EXPECT_EQ(house->GetNextScreen(), kStateReplay);
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxType(), 0);
    // Unlike closing without a choice, which left the music playing above, a chosen replay
    // silences it as the house begins to leave.
    EXPECT_FALSE(MusicPlays());
    ASSERT_NO_FATAL_FAILURE(LeaveHouse());
    EXPECT_EQ(Current(), kStateReplay);
}

TEST_F(StateMyHouseTest, TheBookshelfOpensTheMailboxWhichHearsTheMailCheck)
{
    ClickOn("bookshelf");
    ASSERT_NE(house->GetMailDialog(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return house->GetMailDialog()->IsOpened(); }));
    Payload ack;
    ack.u32(1).u8(0).u32(31).str("sally").str(G("你好")).str("2026-12-20").u8(0).u32(0);
    // Message 6001 answers the 6000 sent on entering. It arrives with the mailbox already open, so
    // the row must come from the message being passed on and not from the opening.
    Receive(6001, ack);
    Frame();
    ASSERT_EQ(mails.Mails().size(), 1u);
    auto* rows = dynamic_cast<CCtlListCtrl*>(ui.FindControl("MailShowList"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetRowCount(), 1);
    // A second click leaves the open mailbox alone.
    CMailDlg* mailbox = house->GetMailDialog();
    house->OnClick(1, ui.FindControl("bookshelf"), 0);
    EXPECT_EQ(house->GetMailDialog(), mailbox);
    mailbox->Close();
    ASSERT_TRUE(StepUntil([&] { return house->GetMailDialog() == nullptr; }));
    EXPECT_EQ(Current(), kStateMyHouse);
}

TEST_F(StateMyHouseTest, TheItemCaseOpensTheItemBagAndLeavingDeletesItAndTheMail)
{
    // Gives the mail store something to lose; otherwise finding it empty after leaving would prove
    // nothing.
    Receive(6001, Payload().u32(1).u8(0).u32(5).str("a").str("b").str("c").u8(1).u32(0));
    ClickOn("itemcase");
    ASSERT_NE(house->GetItemDialog(), nullptr);
    Frames(10);
    EXPECT_FALSE(ui.GetDialogs().empty());
    // Changes the state directly, with the bag still open, so the clean-up has to come from
    // leaving the house and not from its exit button.
    CStateMgr::GetInstance()->ChangeState(kStateLobby);
    ASSERT_NO_FATAL_FAILURE(LeaveHouse());
    EXPECT_EQ(Current(), kStateLobby);
    EXPECT_TRUE(ui.GetDialogs().empty());
    EXPECT_TRUE(mails.Mails().empty());
}

TEST_F(StateMyHouseTest, AnInvitationIsTakenAsOnTheSquare)
{
    Receive(2058, Payload().str("abc").u32(123).u8(0));
    Frame();
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxText(), G("玩家abc邀请你进入房间123游戏，是否同意？"));
    // Drops the mail check sent on entering, so that the answer to the invitation is the only
    // message counted.
    net.sent.clear();
    AnswerBox(CMessageBoxDlg::kOk);
    ASSERT_EQ(Sent().size(), 1u);
    // Length 9 (2 + 2 + 4 + 1), then BA 0B, which is 0x0BBA or message 3002, then room 123 as 7B
    // 00 00 00 and a closing zero byte.
    EXPECT_EQ(Sent()[0], (Bytes{0x09, 0x00, 0xBA, 0x0B, 0x7B, 0x00, 0x00, 0x00, 0x00}));
    // A refusal with -3 shows the wrong password text and leaves the player in the house; the
    // later reply of 0 is what sets the room as the next screen.
    Receive(3003, Payload().u32(1).u32(std::uint32_t(-3)));
    Frame();
    EXPECT_EQ(ui.GetMessageBoxText(), G("密码输入错误"));
    ui.CloseTopDialog();
    Receive(3003, Payload().u32(0));
    EXPECT_EQ(house->GetNextScreen(), kStateRoom);
    ASSERT_NO_FATAL_FAILURE(LeaveHouse());
    EXPECT_EQ(Current(), kStateRoom);
}

TEST_F(StateMyHouseTest, TheExitEscapeAndTheShopDoorFadeOutBehindAWaitBox)
{
    struct Case {
        const char* button;
        std::int32_t next;
    } const cases[] = {{"exit", kStateLobby}, {nullptr, kStateLobby}, {"shop", kStateShop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        // The first case uses the house opened by SetUp; each later one must come back in, since
        // the case before it left.
        if (Current() != kStateMyHouse)
            ASSERT_NO_FATAL_FAILURE(Open(kStateLobby));
        if (c.button)
            ClickOn(c.button);
        else
            Escape();
        EXPECT_EQ(house->GetNextScreen(), c.next);
        EXPECT_TRUE(ui.IsFading());
        ASSERT_TRUE(ui.IsMessageBoxShown());
        EXPECT_EQ(ui.GetMessageBoxType(), 0);
        // Nothing opens on the way out.
        house->OnClick(1, ui.FindControl("bookshelf"), 0);
        EXPECT_EQ(house->GetMailDialog(), nullptr);
        ASSERT_NO_FATAL_FAILURE(LeaveHouse());
        EXPECT_EQ(Current(), c.next);
    }
}
