// The channel lobby inside the state manager, with the sample installation's
// layout and a network handler that keeps what is sent: what it asks for on
// entry and the wait box the item list closes, the server configuration in
// pieces, the mail check on a clock the test moves, the way back to the
// server selection and the closing of dialogs by Escape, the room cells
// and their two views, the ways into a room and their answers, the player
// panel, and messages cut short.
#include "State/StateLobby.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "System/Timer.h"
#include "dialogs/ItemDlg.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/QuickIntoDlg.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "tests/game/LobbyScreenFixture.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A room record as the list and the new-room broadcast carry it.
Payload Room(std::uint32_t number, std::uint8_t state, const std::string& name, std::uint8_t players = 1,
             std::uint8_t men = 0, std::uint8_t capacity = 6, std::uint8_t password = 0, std::uint8_t mode = 0,
             std::uint8_t subMode = 0, std::uint8_t ring = 0, std::uint32_t diamond = 0)
{
    Payload p;
    p.u32(number).u8(state).str(name).u8(ring).u32(diamond).u8(password).u8(1).u8(mode).u8(subMode);
    p.u8(players).u8(men).u8(capacity).u32(0).u8(0).u8(0).u8(0).u8(0);
    return p;
}

Payload List(const std::vector<Payload>& rooms, std::uint8_t more = 0)
{
    Payload p;
    p.u32(std::uint32_t(rooms.size())).u8(more);
    for (const Payload& room : rooms)
        p.bytes.insert(p.bytes.end(), room.bytes.begin(), room.bytes.end());
    return p;
}

} // namespace

TEST_F(StateLobbyTest, EntryAsksForEverythingBehindAWaitBoxThatTheItemListCloses)
{
    config.m_configValue = 0x01020304;
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::vector<Bytes> expected = {
        {0x04, 0x00, 0xD0, 0x07},                         // 2000 player record
        {0x04, 0x00, 0x19, 0x08},                         // 2073 prize values
        {0x04, 0x00, 0xDA, 0x07},                         // 2010 user list
        {0x04, 0x00, 0xD2, 0x07},                         // 2002 room list
        {0x04, 0x00, 0xEF, 0x07},                         // 2031 friends
        {0x08, 0x00, 0x17, 0x08, 0x04, 0x03, 0x02, 0x01}, // 2071 with the stored value
        {0x04, 0x00, 0x0B, 0x08},                         // 2059 black list
        {0x05, 0x00, 0x70, 0x17, 0x00},                   // 6000 list kind 0
    };
    ASSERT_EQ(net.sent.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(RecordingNet::Frame(net.sent[i]), expected[i]) << "request " << i;
        EXPECT_TRUE(net.replies[i]) << "request " << i;
    }
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxType(), 0);
    EXPECT_EQ(ui.GetMessageBoxText(), G("与服务器连接中……"));

    // The first mail answer asks for the item list, the next ones do not.
    Receive(kMailCheckAck, Payload().i32(0).u8(0));
    ASSERT_EQ(net.sent.size(), expected.size() + 1);
    EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0x58, 0x1B}));
    Receive(kMailCheckAck, Payload().i32(0).u8(0));
    EXPECT_EQ(net.sent.size(), expected.size() + 1);
    Step();
    EXPECT_TRUE(ui.IsMessageBoxShown());

    FinishEntry();
    EXPECT_FALSE(ui.IsMessageBoxShown());
}

TEST_F(StateLobbyTest, TheOpenOptionsFlagSkipsThePrizeValuesOnce)
{
    config.m_openOptionsFlag = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::vector<std::uint16_t> withoutPrizes = {2000, 2010, 2002, 2031, 2071, 2059, 6000};
    EXPECT_EQ(SentIds(), withoutPrizes);
    EXPECT_EQ(config.m_openOptionsFlag, 0);
    // Without a stored value the request carries -1.
    EXPECT_EQ(RecordingNet::Frame(net.sent[4]), (Bytes{0x08, 0x00, 0x17, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}));

    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(SentIds().size(), withoutPrizes.size() + 1);
    EXPECT_EQ(SentIds()[1], 2073);
}

TEST_F(StateLobbyTest, TheServerConfigurationArrivesInPiecesAndNeverOverrunsItsTotal)
{
    const auto stored = []() -> Bytes {
        std::ifstream file("serverconfig.dat", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    // Ten bytes announced: four, four, then a last piece of four of which
    // two are more than the total and go nowhere.
    Receive(kServerConfigAck, Payload().u32(2).u32(10).u32(4).raw({1, 2, 3, 4}));
    Receive(kServerConfigAck, Payload().u32(2).u32(4).raw({5, 6, 7, 8}));
    EXPECT_FALSE(std::filesystem::exists("serverconfig.dat"));
    Receive(kServerConfigAck, Payload().u32(1).u32(4).raw({9, 10, 11, 12}));
    EXPECT_EQ(stored(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    std::filesystem::remove("serverconfig.dat");

    // A piece that claims more bytes than its frame holds drops the block.
    Receive(kServerConfigAck, Payload().u32(2).u32(6).u32(3).raw({1, 2, 3}));
    Receive(kServerConfigAck, Payload().u32(1).u32(5).raw({4, 5, 6}));
    Receive(kServerConfigAck, Payload().u32(1).u32(3).raw({7, 8, 9}));
    EXPECT_FALSE(std::filesystem::exists("serverconfig.dat"));

    // A download cut short before the lobby was left starts again on the
    // next visit: its first piece is read as a first piece.
    Receive(kServerConfigAck, Payload().u32(2).u32(8).u32(4).raw({1, 2, 3, 4}));
    ASSERT_NO_FATAL_FAILURE(Open());
    Receive(kServerConfigAck, Payload().u32(1).u32(2).u32(2).raw({0xA1, 0xA2}));
    EXPECT_EQ(stored(), (Bytes{0xA1, 0xA2}));
}

TEST_F(StateLobbyTest, TheMailboxIsCheckedOnceEveryFiveMinutesWhileNoMailDialogIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    const auto mailChecks = [&] {
        int n = 0;
        for (std::uint16_t id : SentIds())
            n += id == kMailCheckReq;
        return n;
    };
    ASSERT_EQ(mailChecks(), 1);
    // The lobby was made at the test's first frame; five minutes to the
    // millisecond since then is not more than five minutes.
    const std::uint32_t made = 1000;
    Step(1, made + CStateLobby::kMailCheckMs - now);
    EXPECT_EQ(mailChecks(), 1);
    Step(1, 1);
    EXPECT_EQ(mailChecks(), 2);
    EXPECT_EQ(LastFrame(), (Bytes{0x05, 0x00, 0x70, 0x17, 0x00}));
    Step(10, 1000);
    EXPECT_EQ(mailChecks(), 2);
    Step(1, CStateLobby::kMailCheckMs);
    EXPECT_EQ(mailChecks(), 3);
}

TEST_F(StateLobbyTest, EscapeClosesTheOpenDialogFirstThenLeavesAndTellsTheServer)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    Receive(kRoomListAck, List({Room(0, 1, "one")}));
    ASSERT_NO_FATAL_FAILURE(Press("createroom"));
    ASSERT_NO_FATAL_FAILURE(Press("qiuckintoroom"));
    ASSERT_NE(lobby->GetDialog(CStateLobby::kRoomCreateDlg), nullptr);
    ASSERT_NE(lobby->GetDialog(CStateLobby::kQuickIntoDlg), nullptr);
    Step(5);
    // The create-room dialog comes first in the order, then the quick join.
    lobby->OnEscape();
    ASSERT_NO_FATAL_FAILURE(StepUntilClosed(CStateLobby::kRoomCreateDlg));
    EXPECT_NE(lobby->GetDialog(CStateLobby::kQuickIntoDlg), nullptr);
    lobby->OnEscape();
    ASSERT_NO_FATAL_FAILURE(StepUntilClosed(CStateLobby::kQuickIntoDlg));
    EXPECT_FALSE(lobby->IsQuickJoinActive());
    EXPECT_EQ(states->GetRequestedStateId(), 0);

    const std::size_t before = net.sent.size();
    lobby->OnEscape();
    EXPECT_EQ(lobby->GetNextScreen(), 2);
    EXPECT_EQ(ui.GetMessageBoxText(), G("退回服务器选择界面……"));
    EXPECT_TRUE(ui.IsFading());
    // A second Escape while closing changes nothing.
    lobby->OnEscape();
    Step();
    EXPECT_EQ(net.sent.size(), before);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 2);
    ASSERT_EQ(net.sent.size(), before + 1);
    EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0xF1, 0x03}));
    EXPECT_EQ(SentIds().back(), kChannelExitReq);
}

TEST_F(StateLobbyTest, OtherScreensAreReachedWithoutTellingTheServer)
{
    const struct {
        const char* button;
        std::int32_t screen;
        int page; // the web-page selector, 0 when none is set
    } cases[] = {
        {"help", 13, 5},
        {"web1", 13, 7},
        {"entershop", 10, 0},
        {"community", 12, 0},
        {"returnlubbysel", 2, 0},
    };
    config.m_accountName = "dancer";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        config.m_webPageSelector = 0;
        ASSERT_NO_FATAL_FAILURE(Open());
        FinishEntry();
        const std::size_t before = net.sent.size();
        // Pressed at once, while the panels still fade in.
        ASSERT_NO_FATAL_FAILURE(Press(c.button));
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), c.screen);
        EXPECT_EQ(int(config.m_webPageSelector), c.page);
        EXPECT_EQ(net.sent.size(), before + (c.screen == 2 ? 1 : 0));
    }
    EXPECT_EQ(config.m_webQuery, "id=dancer");
}

TEST_F(StateLobbyTest, TheMailAndItemButtonsOpenTheirDialogsWhichTheLobbysMessagesReach)
{
    pictures.LoadPics("maildlg\\");
    pictures.LoadPics("itemdlg\\");
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    struct Case {
        const char* button;
        CStateLobby::Dialog slot;
        // What the dialog asks for as it opens.
        std::vector<std::uint16_t> asks;
    };
    const Case cases[] = {
        {"NotesButton", CStateLobby::kMailDlg, {2031, 6000}},
        {"NotesButtonFlash", CStateLobby::kMailDlg, {2031, 6000}},
        {"ItemsButton", CStateLobby::kItemDlg, {2031, 7000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        net.sent.clear();
        ASSERT_NO_FATAL_FAILURE(Press(c.button));
        CDlgBase* dialog = lobby->GetDialog(c.slot);
        ASSERT_NE(dialog, nullptr);
        // A second press opens no second one.
        ASSERT_NO_FATAL_FAILURE(Press(c.button));
        EXPECT_EQ(lobby->GetDialog(c.slot), dialog);
        Step(40);
        EXPECT_EQ(SentIds(), c.asks);
        EXPECT_FALSE(ui.IsMessageBoxShown());
        if (c.slot == CStateLobby::kMailDlg) {
            // The mail check's answer fills the mailbox's list as well as
            // the lobby's.
            Payload one;
            one.i32(1).u8(0).i32(77).str("GM").str("hello").str("12-20").u8(1).i32(0x7FFFFFFF);
            Receive(kMailCheckAck, one);
            Step();
            ASSERT_NE(Control<CCtlReportList>("MailShowList"), nullptr);
            EXPECT_EQ(Control<CCtlReportList>("MailShowList")->GetRowCount(), 1);
        } else {
            // The bag's answer to a purchase of space it asked for and could
            // not make.
            ASSERT_NO_FATAL_FAILURE(Press("BuyItemSlot"));
            Step();
            ui.PressMessageBoxButton(1);
            Step();
            Receive(7009, Payload().i32(400).i32(1));
            EXPECT_EQ(ui.GetMessageBoxText(), G("G币不足或空间已达到最大数量，购买空间失败"));
            ui.PressMessageBoxButton(1);
            Step(20);
        }
        // Escape closes it and the lobby lets it go.
        lobby->OnEscape();
        ASSERT_NO_FATAL_FAILURE(StepUntilClosed(c.slot));
    }
}

TEST_F(StateLobbyTest, TheCellsShowTheListInBothViews)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    // Before the list every cell is empty, in the waiting view.
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>(5, -1)));
    EXPECT_TRUE(Visible("emptyroom0"));
    EXPECT_FALSE(Visible("notemptyroom0"));
    EXPECT_FALSE(Visible("roomnum0"));

    // Rooms 1 and 3 wait, 2 plays, 4 is a diamond room waiting, a piece
    // that is not the last one first.
    Receive(kRoomListAck, List({Room(1, 1, "first", 3, 1), Room(2, 2, "busy", 6, 2)}, 1));
    ASSERT_NO_FATAL_FAILURE(Press("createroom"));
    EXPECT_EQ(lobby->GetDialog(CStateLobby::kRoomCreateDlg), nullptr);
    Receive(kRoomListAck, List({Room(3, 1, "third", 1, 1, 2, 1), Room(4, 1, "gem", 2, 0, 6, 0, 2, 0, 2, 9)}));
    ASSERT_NO_FATAL_FAILURE(Press("createroom"));
    EXPECT_NE(lobby->GetDialog(CStateLobby::kRoomCreateDlg), nullptr);

    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{4, 1, 3, -1, -1}));
    auto* scroll = Control<CCtlScrollBar>("roomscroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetMax(), 3);
    EXPECT_EQ(Label("roomname0"), "gem");
    EXPECT_TRUE(Visible("Diamond0"));
    EXPECT_FALSE(Visible("Ring0"));
    EXPECT_TRUE(Visible("notemptyroom1"));
    EXPECT_FALSE(Visible("emptyroom1"));
    EXPECT_EQ(Number("roomnum1"), 1);
    EXPECT_EQ(Number("roomuser1"), 3);
    EXPECT_EQ(Number("roommaxuser1"), 6);
    EXPECT_EQ(Label("roommusic0"), G("情侣模式"));
    EXPECT_EQ(Label("roommusic1"), G("多人模式"));
    EXPECT_TRUE(Visible("roomstate1_waitting"));
    EXPECT_FALSE(Visible("roomstate1_playing"));
    EXPECT_TRUE(Visible("password2"));
    EXPECT_FALSE(Visible("password1"));
    EXPECT_TRUE(Visible("jianpan1"));
    EXPECT_FALSE(Visible("tiaowutan1"));
    EXPECT_TRUE(Visible("emptyroom3"));
    EXPECT_FALSE(Visible("roomnum3"));

    // The all-rooms view: all 200 slots, the diamond room first; a slot
    // that is empty shows as an empty cell and cannot be chosen.
    ASSERT_NO_FATAL_FAILURE(Press("showallroom"));
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{4, 0, 1, 2, 3}));
    EXPECT_EQ(scroll->GetMax(), 199);
    EXPECT_FALSE(Visible("showallroom"));
    EXPECT_TRUE(Visible("showwaitroom"));
    EXPECT_TRUE(Visible("emptyroom1"));
    EXPECT_TRUE(Visible("roomnum1"));
    EXPECT_TRUE(Control("roomchk1")->IsDisabled());
    EXPECT_TRUE(Visible("roomstate3_playing"));
    // A position past the end shows the last five slots.
    lobby->OnRoomScroll(scroll, 500);
    EXPECT_EQ(lobby->GetFirstShown(), 195);
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{195, 196, 197, 198, 199}));

    ASSERT_NO_FATAL_FAILURE(Press("showwaitroom"));
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{4, 1, 3, -1, -1}));
    EXPECT_EQ(scroll->GetMax(), 3);
    EXPECT_EQ(scroll->GetPos(), 0);
}

TEST_F(StateLobbyTest, BroadcastsUpdateTheCells)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    Receive(kRoomListAck, List({Room(1, 1, "one", 2, 1), Room(2, 1, "two"), Room(3, 1, "three")}));
    ASSERT_EQ(ShownNumbers(), (std::vector<std::int64_t>{1, 2, 3, -1, -1}));

    // A room state change moves nothing: room 1 stays first with its new
    // count.
    Receive(kRoomStateBC, Payload().u32(1).u8(9).u8(12).u8(6));
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{1, 2, 3, -1, -1}));
    EXPECT_EQ(Number("roomuser0"), 9);
    // A new room, a rename that begins to play, a removal.
    Receive(kRoomAddBC, Room(0, 1, "zero"));
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{0, 1, 2, 3, -1}));
    Payload renamed = Room(2, 2, "renamed");
    renamed.bytes.pop_back();
    Receive(kRoomUpdateBC, renamed);
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{0, 1, 3, -1, -1}));
    Receive(kRoomDelBC, Payload().u32(0));
    EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{1, 3, -1, -1, -1}));
    EXPECT_EQ(Label("roomname1"), "three");
}

TEST_F(StateLobbyTest, MessagesCutShortChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    Receive(kRoomListAck, List({Room(1, 1, "one", 2, 1)}));
    ASSERT_EQ(ShownNumbers(), (std::vector<std::int64_t>{1, -1, -1, -1, -1}));
    const std::size_t sent = net.sent.size();
    const struct {
        const char* what;
        std::uint16_t id;
        Payload payload;
    } cases[] = {
        {"a state change without its capacity", kRoomStateBC, Payload().u32(1).u8(4).u8(2)},
        {"a state change naming no slot", kRoomStateBC, Payload().u32(200).u8(4).u8(2).u8(6)},
        {"a new room cut in its name", kRoomAddBC, Room(2, 1, "two").Cut(7)},
        {"a new room without its last byte", kRoomAddBC, Room(2, 1, "two").Cut(Room(2, 1, "two").bytes.size() - 1)},
        {"a settings change cut after the name", kRoomUpdateBC, Room(1, 2, "one").Cut(10)},
        {"a removal without its number", kRoomDelBC, Payload().u8(1)},
        {"a list piece with a record cut short", kRoomListAck, List({Room(1, 2, "one")}).Cut(20)},
        {"an entry answer without its status", kIntoRoomAck, Payload().u8(0)},
        {"a creation answer without its status", kCreateRoomAck, Payload().raw({0, 0})},
        {"a level prize without its value", kLobbyValueAck, Payload().raw({9, 0, 0})},
        {"an online prize without its value", kLobbyValue2Ack, Payload()},
        {"a configuration piece without its size", kServerConfigAck, Payload().u32(1).u32(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Receive(c.id, c.payload);
        Step();
        EXPECT_EQ(ShownNumbers(), (std::vector<std::int64_t>{1, -1, -1, -1, -1}));
        EXPECT_EQ(Number("roomuser0"), 2);
        EXPECT_EQ(Label("roomname0"), "one");
        EXPECT_EQ(lobby->GetNextScreen(), -1);
        EXPECT_EQ(net.sent.size(), sent);
    }
    // No prize was announced by the cut answers.
    FinishEntry();
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_FALSE(std::filesystem::exists("serverconfig.dat"));
}

TEST_F(StateLobbyTest, ADoubleClickEntersARoomAndALockedOneAsksForItsPassword)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    Receive(kRoomListAck, List({Room(5, 1, "open"), Room(0xC7, 1, "locked", 1, 0, 6, 1)}));
    ASSERT_NO_FATAL_FAILURE(DoubleClickCell(0));
    // Room 5, no password: the number and an empty text.
    EXPECT_EQ(LastFrame(), (Bytes{0x09, 0x00, 0xBA, 0x0B, 0x05, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(net.replies.back());
    EXPECT_TRUE(lobby->IsJoinPending());
    // While it is outstanding another double click sends nothing.
    const std::size_t sent = net.sent.size();
    ASSERT_NO_FATAL_FAILURE(DoubleClickCell(1));
    EXPECT_EQ(net.sent.size(), sent);

    // Each refusal tells its reason and lets the player try again; a code
    // the table lacks is silent.
    const struct {
        std::int32_t code;
        const char* text;
    } refusals[] = {{-1, "该房间不存在"}, {-2, "该房间已满"}, {-3, "密码输入错误"}, {-4, "该房间正在游戏中"}, {-9, ""}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.code);
        ASSERT_NO_FATAL_FAILURE(DoubleClickCell(0));
        Receive(kIntoRoomAck, Payload().i32(1).i32(r.code));
        EXPECT_FALSE(lobby->IsJoinPending());
        EXPECT_EQ(ui.IsMessageBoxShown(), *r.text != 0);
        if (*r.text) {
            EXPECT_EQ(ui.GetMessageBoxType(), 1);
            EXPECT_EQ(ui.GetMessageBoxText(), G(r.text));
            ui.PressMessageBoxButton(1);
            Step(20);
        }
    }

    // The locked room: the password dialog, then the number and the text.
    ASSERT_NO_FATAL_FAILURE(DoubleClickCell(1));
    auto* password = dynamic_cast<CPasswordDlg*>(lobby->GetDialog(CStateLobby::kPasswordDlg));
    ASSERT_NE(password, nullptr);
    EXPECT_FALSE(lobby->IsJoinPending());
    Step(5);
    auto* box = Control<CCtlEdit>("Dialog-Password");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetEditCore(), nullptr);
    box->GetEditCore()->SetText("ab1");
    password->OnOK(1, nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(StepUntilClosed(CStateLobby::kPasswordDlg));
    EXPECT_EQ(LastFrame(), (Bytes{0x0C, 0x00, 0xBA, 0x0B, 0xC7, 0x00, 0x00, 0x00, 'a', 'b', '1', 0x00}));
    EXPECT_TRUE(lobby->IsJoinPending());

    // Accepted: the change to the room behind its wait box.
    Receive(kIntoRoomAck, Payload().i32(0));
    EXPECT_EQ(lobby->GetNextScreen(), 5);
    EXPECT_EQ(ui.GetMessageBoxText(), G("进入房间中……"));
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), 5);
}

TEST_F(StateLobbyTest, APasswordDialogCancelledSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    Receive(kRoomListAck, List({Room(7, 1, "locked", 1, 0, 6, 1)}));
    const std::size_t sent = net.sent.size();
    ASSERT_NO_FATAL_FAILURE(DoubleClickCell(0));
    auto* password = dynamic_cast<CPasswordDlg*>(lobby->GetDialog(CStateLobby::kPasswordDlg));
    ASSERT_NE(password, nullptr);
    Step(5);
    password->OnCancel(1, nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(StepUntilClosed(CStateLobby::kPasswordDlg));
    EXPECT_EQ(net.sent.size(), sent);
    EXPECT_FALSE(lobby->IsJoinPending());
}

TEST_F(StateLobbyTest, QuickJoinTriesEveryFittingRoomOnceAndThenSaysNoneIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    // Waiting rooms: 1 full, 2 locked, 3 and 5 open multi-player rooms, 4
    // a couple room.
    Receive(kRoomListAck, List({Room(1, 1, "full", 6, 0, 6), Room(2, 1, "locked", 1, 0, 6, 1), Room(3, 1, "open"),
                                Room(4, 1, "couple", 1, 0, 6, 0, 2), Room(5, 1, "also")}));
    const auto roomAsked = [&] {
        CMsg& last = net.sent.back();
        EXPECT_EQ(last.GetID(), kIntoRoomReq);
        const Bytes frame = RecordingNet::Frame(last);
        return frame.size() >= 8 ? std::uint32_t(frame[4]) : 0xFFFFFFFFu;
    };
    const auto quickJoin = [&](int icon) {
        ASSERT_NO_FATAL_FAILURE(Press("qiuckintoroom"));
        auto* quick = dynamic_cast<CQuickIntoDlg*>(lobby->GetDialog(CStateLobby::kQuickIntoDlg));
        ASSERT_NE(quick, nullptr);
        Step(5);
        ASSERT_NO_FATAL_FAILURE(Chosen(*quick, icon));
        ASSERT_NO_FATAL_FAILURE(StepUntilClosed(CStateLobby::kQuickIntoDlg));
    };

    // Any room: 3, then on refusal 4, then 5, then none is left.
    ASSERT_NO_FATAL_FAILURE(quickJoin(0));
    EXPECT_TRUE(lobby->IsQuickJoinActive());
    EXPECT_EQ(roomAsked(), 3u);
    // While it runs the dialog does not open again.
    ASSERT_NO_FATAL_FAILURE(Press("qiuckintoroom"));
    EXPECT_EQ(lobby->GetDialog(CStateLobby::kQuickIntoDlg), nullptr);
    Receive(kIntoRoomAck, Payload().i32(1).i32(-2));
    EXPECT_EQ(roomAsked(), 4u);
    Receive(kIntoRoomAck, Payload().i32(1).i32(-4));
    EXPECT_EQ(roomAsked(), 5u);
    EXPECT_FALSE(ui.IsMessageBoxShown());
    const std::size_t sent = net.sent.size();
    Receive(kIntoRoomAck, Payload().i32(1).i32(-2));
    EXPECT_EQ(net.sent.size(), sent);
    EXPECT_FALSE(lobby->IsQuickJoinActive());
    EXPECT_FALSE(lobby->IsJoinPending());
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxText(), G("没找到符合条件的房间"));
    ui.PressMessageBoxButton(1);
    Step(20);

    // Couple rooms: 4 only; accepted, the room follows.
    ASSERT_NO_FATAL_FAILURE(quickJoin(3));
    EXPECT_EQ(roomAsked(), 4u);
    Receive(kIntoRoomAck, Payload().i32(0));
    EXPECT_FALSE(lobby->IsQuickJoinActive());
    EXPECT_EQ(lobby->GetNextScreen(), 5);
}

TEST_F(StateLobbyTest, QuickJoinWithoutAFittingRoomSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    Receive(kRoomListAck, List({Room(1, 1, "multi"), Room(2, 2, "couple playing", 1, 0, 6, 0, 2)}));
    ASSERT_NO_FATAL_FAILURE(Press("qiuckintoroom"));
    auto* quick = dynamic_cast<CQuickIntoDlg*>(lobby->GetDialog(CStateLobby::kQuickIntoDlg));
    ASSERT_NE(quick, nullptr);
    Step(5);
    const std::size_t sent = net.sent.size();
    ASSERT_NO_FATAL_FAILURE(Chosen(*quick, 3));
    ASSERT_NO_FATAL_FAILURE(StepUntilClosed(CStateLobby::kQuickIntoDlg));
    EXPECT_EQ(net.sent.size(), sent);
    EXPECT_FALSE(lobby->IsQuickJoinActive());
    EXPECT_EQ(ui.GetMessageBoxText(), G("没找到符合条件的房间"));
}

TEST_F(StateLobbyTest, ACreatedRoomLeadsToTheRoomAndARefusalStays)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    FinishEntry();
    Receive(kCreateRoomAck, Payload().i32(1));
    EXPECT_EQ(lobby->GetNextScreen(), -1);
    Receive(kCreateRoomAck, Payload().i32(0));
    EXPECT_EQ(lobby->GetNextScreen(), 5);
    EXPECT_EQ(ui.GetMessageBoxText(), G("进入房间中……"));
}

TEST_F(StateLobbyTest, ThePlayerPanelShowsTheLocalRecord)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SUserInfo& me = LocalPlayer();
    me.level = 3;
    me.experience = 1234;
    me.mCoins = 11;
    me.gCoins = 22;
    me.pPoints = 33;
    me.lotteryTickets = 44;
    me.danGrade = 5;
    me.wins = 1;
    me.draws = 1;
    me.losses = 1;
    me.leaderboardRank = 0;
    // A refused record answer leaves the record as it is and the panel reads it.
    Receive(kPlayerInfoAck, Payload().i32(-1));
    EXPECT_EQ(Label("charname"), "Dancer");
    EXPECT_EQ(Label("charlevel"), "3");
    EXPECT_EQ(Label("charscore"), "1234");
    EXPECT_EQ(Label("charM"), "11");
    EXPECT_EQ(Label("charG"), "22");
    EXPECT_EQ(Label("charP"), "33");
    EXPECT_EQ(Label("charY"), "44");
    EXPECT_EQ(Label("charduanwei"), "5");
    EXPECT_EQ(Label("charwinrate"), "33.33%");
    EXPECT_EQ(Label("charperformance"), G("1胜 1平 1负"));
    EXPECT_EQ(Label("charrank"), G("排行榜外"));
    auto* bar = Control<CCtlProgressBar>("exp_progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), CStateLobby::ExpBarPosition(3, 1234));
    me.leaderboardRank = 17;
    Receive(kPlayerInfoAck, Payload().i32(-1));
    EXPECT_EQ(Label("charrank"), "17");
}

TEST(StateLobbyPanel, WinRateAndExperienceBar)
{
    const struct {
        std::uint32_t wins, draws, losses;
        const char* text;
    } rates[] = {
        {0, 0, 0, "0.00%"},
        {1, 0, 0, "100.00%"},
        {2, 1, 0, "66.67%"},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "33.33%"},
    };
    for (const auto& r : rates)
        EXPECT_EQ(CStateLobby::WinRateText(r.wins, r.draws, r.losses), r.text) << r.wins;

    // Within 0 to 100 whatever the record holds: below the level's
    // threshold, past the next one, at the top of the table.
    for (const std::uint32_t level : {0u, 1u, 50u, 151u, 152u, 1000u})
        for (const std::uint32_t experience : {0u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            const std::int32_t position = CStateLobby::ExpBarPosition(level, experience);
            EXPECT_GE(position, 0) << level << " " << experience;
            EXPECT_LE(position, 100) << level << " " << experience;
        }
    EXPECT_EQ(CStateLobby::ExpBarPosition(1, 0), 0);
    EXPECT_EQ(CStateLobby::ExpBarPosition(1, 0xFFFFFFFF), 100);
}

TEST_F(StateLobbyTest, TheItemListCountsLoudspeakersAndTellsOfPrizesAndMail)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SUserInfo& me = LocalPlayer();
    me.activeItems[SUserInfo::kLoudspeaker].slot = 10;
    // A small loudspeaker of 3, another one counted -1 (adds none), a big
    // one of 2, a red style of 4, and a bag item.
    const auto item = [](Payload& p, std::uint16_t slot, std::int32_t code, std::int32_t count) {
        p.u16(slot).i32(code).i32(count).u8(0).str("").u8(0).str("").i32(0);
    };
    Payload list;
    list.i32(5);
    item(list, 10, 100000, 3);
    item(list, 11, 100000, -1);
    item(list, 12, 100140, 2);
    item(list, 13, 100070, 4);
    item(list, 250, 5000, 1);
    Receive(kLobbyValueAck, Payload().u32(20));
    Receive(kLobbyValue2Ack, Payload().u32(90));
    Receive(kItemListAck, list);
    EXPECT_EQ(me.smallSpeakerCount, 3u);
    EXPECT_EQ(me.bigSpeakerCount, 2u);
    EXPECT_EQ(me.styleCount100070, 4u);
    EXPECT_EQ(me.activeItems[SUserInfo::kLoudspeaker].code, 100000);
    EXPECT_EQ(players.bagItemCount, 1);

    // The level prize first, with the flashing mail button.
    ASSERT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxType(), 4);
    EXPECT_EQ(ui.GetMessageBoxText(),
              G("恭喜您，您的等级达到20级，我们已将您的奖品通过短信发送给您，请注意查收！"));
    EXPECT_TRUE(Visible("NotesButtonFlash"));
    EXPECT_FALSE(Visible("NotesButton"));
    // Yes opens the mailbox; while it stands the lobby asks nothing.
    pictures.LoadPics("maildlg\\");
    ui.PressMessageBoxButton(3);
    Step(20);
    ASSERT_NE(lobby->GetDialog(CStateLobby::kMailDlg), nullptr);
    Receive(kItemListAck, list);
    EXPECT_FALSE(ui.IsMessageBoxShown());
    lobby->OnEscape();
    ASSERT_NO_FATAL_FAILURE(StepUntilClosed(CStateLobby::kMailDlg));

    // The next item list tells of the online-time prize, then of new mail.
    Receive(kItemListAck, list);
    EXPECT_EQ(ui.GetMessageBoxText(),
              G("恭喜您，您的在线时长超过90分钟，我们已将您的奖品通过短信发送给您，请注意查收！"));
    ui.PressMessageBoxButton(4);
    Step(20);
    Payload unread;
    unread.i32(1).u8(0).i32(77).str("GM").str("hello").str("2024").u8(0).i32(0x7FFFFFFF);
    Receive(kMailCheckAck, unread);
    Receive(kItemListAck, list);
    EXPECT_EQ(ui.GetMessageBoxText(), G("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？"));
}

