// The room's invitation dialog built from the sample installation's layout
// and fed the server's answers as frames written here field by field: the
// user list asked for on opening and collected over its parts, players in a
// room left out, the friend list asked for once the last part is in and
// marking friends without regard to case; list messages whose counts or
// records run past their frames dropped whole; the close buttons usable
// after any friend list answer and Escape before it; a second friend list
// leaving one row a player; the invitation's bytes, its box and the tabs
// and selections that send nothing; and the dialog as the player sees it.
#include "dialogs/InviteDlg.h"

#include "2DControl/CtlListCtrl.h"
#include "System/UIPicMgr.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the layout puts things on the screen: the three tabs, the first
// row of a list and the step between rows, the buttons.
constexpr int kTabY = 168, kAllTabX = 248, kFriendTabX = 314, kFamilyTabX = 380;
constexpr int kRowX = 330, kFirstRowY = 219, kRowStep = 22;
constexpr int kInviteX = 336, kCloseX = 464, kButtonsY = 469, kClose1X = 581, kClose1Y = 117;
constexpr std::uint32_t kPanelX = 200, kPanelY = 100, kPanelW = 400, kPanelH = 400;

constexpr std::uint16_t kUserListAck = 2011, kFriendListAck = 2032;
const Bytes kUserListReq = {0x04, 0x00, 0xDA, 0x07}, kFriendListReq = {0x04, 0x00, 0xEF, 0x07};

struct User {
    std::string nickname; // UTF-8
    std::int32_t level;
    std::uint8_t sex;
    std::int32_t room;
};

// UserListAck: count, more-follows flag, then each user's nickname, level,
// sex, a byte the dialog does not use, room number and list-background item.
Payload UserList(const std::vector<User>& users, bool moreFollows)
{
    Payload p;
    p.u32(std::uint32_t(users.size())).u8(moreFollows ? 1 : 0);
    for (const User& u : users)
        p.str(gbk::FromUtf8(u.nickname)).i32(u.level).u8(u.sex).u8(1).i32(u.room).i32(0x7FFFFFFF);
    return p;
}

// FriendListAck: status, count, the nicknames.
Payload FriendList(std::int32_t status, const std::vector<std::string>& names)
{
    Payload p;
    p.i32(status).i32(std::int32_t(names.size()));
    for (const std::string& name : names)
        p.str(gbk::FromUtf8(name));
    return p;
}

class InviteDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The room screen's folder.
        pictures->LoadPics("invitedlg\\");
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    // As the room opens it: created, ticked, and a few frames for the tabs
    // to find their pages.
    void OpenDialog()
    {
        dialog = std::make_unique<CInviteDlg>();
        dialog->Tick();
        for (int i = 0; i < 3; ++i)
            Frame(50, dialog.get());
    }
    void Receive(const Payload& payload, std::uint16_t id)
    {
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(50, dialog.get());
    }
    // The usual channel: Aurora and Sally in no room, Milo in one.
    void ReceiveChannel()
    {
        Receive(UserList({{"Aurora", 12, 0, -1}, {"Milo", 3, 1, 5}}, true), kUserListAck);
        Receive(UserList({{"Sally", 7, 1, -1}}, false), kUserListAck);
    }
    CCtlReportList* List(const char* name) { return dynamic_cast<CCtlReportList*>(ui->FindControl(name)); }
    // Column 5 of each row.
    std::vector<std::string> Rows(const char* name)
    {
        std::vector<std::string> rows;
        CCtlReportList* list = List(name);
        for (std::int32_t row = 0; list && row < list->GetRowCount(); ++row) {
            std::string text;
            list->GetCellText(row, CInviteDlg::kInviteColumn, text);
            rows.push_back(text);
        }
        return rows;
    }
    bool Usable(const char* name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && !control->IsDisabled();
    }
    static std::vector<std::string> Gbk(std::vector<std::string> utf8)
    {
        for (std::string& s : utf8)
            s = gbk::FromUtf8(s);
        return utf8;
    }

    std::unique_ptr<CInviteDlg> dialog;
};

TEST_F(InviteDlgTest, TheUserListInPartsAndTheFriendListFillTheLists)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kUserListReq});
    EXPECT_EQ(net.replies, std::vector<bool>{true});

    // A first part says more follow: nothing is asked yet.
    Receive(UserList({{"Aurora", 12, 0, -1}, {"Milo", 3, 1, 5}}, true), kUserListAck);
    EXPECT_EQ(SentFrames().size(), 1u);
    Receive(UserList({{"Sally", 7, 1, -1}, {"小雪", 30, 0, -1}}, false), kUserListAck);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{kUserListReq, kFriendListReq}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, true}));
    ASSERT_EQ(dialog->GetUsers().size(), 3u) << "Milo is in a room";
    EXPECT_TRUE(Rows("AllUserList").empty()) << "the lists wait for the friends";
    EXPECT_FALSE(Usable("Close"));
    EXPECT_FALSE(Usable("Close1"));

    // A friend's nickname in another case is still his; one not in the
    // channel shows nowhere.
    Receive(FriendList(0, {"sally", "Ghost", "Milo"}), kFriendListAck);
    EXPECT_TRUE(Usable("Close"));
    EXPECT_TRUE(Usable("Close1"));
    EXPECT_EQ(Rows("AllUserList"), Gbk({"Aurora", "Sally", "小雪"}));
    EXPECT_EQ(Rows("FriendList"), Gbk({"Sally"}));
    EXPECT_TRUE(Rows("FamilyList").empty());

    CCtlReportList* all = List("AllUserList");
    ASSERT_NE(all, nullptr);
    const TextureHandle male = pictures->GetPic(CInviteDlg::kMalePicture);
    const TextureHandle female = pictures->GetPic(CInviteDlg::kFemalePicture);
    ASSERT_NE(male, 0u);
    ASSERT_NE(female, 0u);
    ASSERT_NE(male, female);
    const struct {
        const char* nickname;
        const char* level;
        TextureHandle sex;
    } rows[] = {{"Aurora", "12", female}, {"Sally", "7", male}, {"小雪", "30", female}};
    for (std::int32_t row = 0; row < 3; ++row) {
        const auto& expected = rows[row];
        SCOPED_TRACE(expected.nickname);
        std::string name, level;
        EXPECT_TRUE(all->GetCellText(row, CInviteDlg::kNameColumn, name));
        EXPECT_EQ(name, gbk::FromUtf8(expected.nickname));
        EXPECT_TRUE(all->GetCellText(row, CInviteDlg::kLevelColumn, level));
        EXPECT_EQ(level, expected.level);
        EXPECT_EQ(all->FindRow(row)->cells[CInviteDlg::kSexColumn].picture, expected.sex);
    }
}

TEST_F(InviteDlgTest, ListsThatRunPastTheirFramesAreDroppedWhole)
{
    // Each after a good first part of the user list (Aurora, more to come).
    Payload oneUser = UserList({{"Sally", 7, 1, -1}}, false);
    Payload countPastBytes = oneUser;
    countPastBytes.bytes[0] = 2;
    Payload negativeCount = oneUser;
    for (int i = 0; i < 4; ++i)
        negativeCount.bytes[std::size_t(i)] = 0xFF;
    const struct {
        const char* what;
        Payload payload;
    } userLists[] = {
        {"a count of two over one user", countPastBytes},
        {"a count of -1, or 4294967295", negativeCount},
        {"the last user cut short", oneUser.Cut(oneUser.bytes.size() - 1)},
        {"a nickname without its NUL", Payload().u32(1).u8(0).raw({'S', 'a', 'l', 'l', 'y'})},
        {"no flag", Payload().u32(0)},
    };
    for (const auto& c : userLists) {
        SCOPED_TRACE(c.what);
        net.sent.clear();
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        Receive(UserList({{"Aurora", 12, 0, -1}}, true), kUserListAck);
        Receive(c.payload, kUserListAck);
        ASSERT_EQ(dialog->GetUsers().size(), 1u);
        EXPECT_EQ(dialog->GetUsers()[0].nickname, "Aurora");
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{kUserListReq}) << "the list is not complete";
        // The next part is taken as if the bad one had never come.
        Receive(oneUser, kUserListAck);
        EXPECT_EQ(dialog->GetUsers().size(), 2u);
        EXPECT_EQ(SentFrames().size(), 2u);
    }

    Payload friendsPastBytes = FriendList(0, {"Sally"});
    friendsPastBytes.bytes[4] = 7;
    const struct {
        const char* what;
        Payload payload;
    } friendLists[] = {
        {"a count of seven over one name", friendsPastBytes},
        {"a negative count", Payload().i32(0).i32(-3).str("Sally")},
        {"a name without its NUL", Payload().i32(0).i32(1).raw({'S', 'a'})},
        {"no count", Payload().i32(0)},
    };
    for (const auto& c : friendLists) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        ReceiveChannel();
        Receive(c.payload, kFriendListAck);
        EXPECT_TRUE(Rows("AllUserList").empty());
        EXPECT_TRUE(Rows("FriendList").empty());
        EXPECT_FALSE(dialog->GetUsers()[1].isFriend);
        EXPECT_TRUE(Usable("Close")) << "the player is never shut in";
    }
}

TEST_F(InviteDlgTest, TheCloseButtonsWorkAfterAnyFriendListAndEscapeBeforeIt)
{
    const struct {
        const char* what;
        bool friendList;
        std::int32_t status;
        int x, y; // 0: Escape
    } cases[] = {
        {"Escape before any answer", false, 0, 0, 0},
        {"Close after a refused friend list", true, 1, kCloseX, kButtonsY},
        {"the cross after a refused friend list", true, -1, kClose1X, kClose1Y},
        {"Close after the friends", true, 0, kCloseX, kButtonsY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        ReceiveChannel();
        if (c.friendList)
            Receive(FriendList(c.status, {"Sally"}), kFriendListAck);
        if (c.status != 0) {
            EXPECT_TRUE(Rows("AllUserList").empty()) << "a refused answer fills nothing";
            EXPECT_TRUE(Rows("FriendList").empty());
        }
        if (c.x)
            Click(c.x, c.y);
        else
            Escape();
        Frame(50, dialog.get());
        EXPECT_TRUE(dialog->IsClosed());
    }
    // Before the friend list the buttons take no click.
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ReceiveChannel();
    Click(kCloseX, kButtonsY);
    Click(kClose1X, kClose1Y);
    Frame(50, dialog.get());
    EXPECT_FALSE(dialog->IsClosed());
}

TEST_F(InviteDlgTest, EachAnswerFillsTheListsAfresh)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ReceiveChannel();
    Receive(FriendList(0, {"Sally"}), kFriendListAck);
    Receive(FriendList(0, {"Aurora", "Sally"}), kFriendListAck);
    EXPECT_EQ(Rows("AllUserList"), Gbk({"Aurora", "Sally"}));
    EXPECT_EQ(Rows("FriendList"), Gbk({"Aurora", "Sally"}));
    // The answer is the whole list: Sally is no longer a friend.
    Receive(FriendList(0, {"Aurora"}), kFriendListAck);
    EXPECT_EQ(Rows("AllUserList"), Gbk({"Aurora", "Sally"}));
    EXPECT_EQ(Rows("FriendList"), Gbk({"Aurora"}));

    // A user list after a complete one starts a new list.
    Receive(UserList({{"Milo", 3, 1, -1}}, false), kUserListAck);
    Receive(FriendList(0, {}), kFriendListAck);
    EXPECT_EQ(Rows("AllUserList"), Gbk({"Milo"}));
    EXPECT_TRUE(Rows("FriendList").empty());
}

TEST_F(InviteDlgTest, InviteSendsTheSelectedNicknameAndSaysSo)
{
    // "a" and eight two-byte characters: seventeen bytes, which the list
    // already keeps as the fifteen before the character that would not fit.
    const std::string longName = "a一二三四五六七八";
    const std::string kept = gbk::FromUtf8("a一二三四五六七");
    Bytes longFrame = {0x14, 0x00, 0x09, 0x08};
    longFrame.insert(longFrame.end(), kept.begin(), kept.end());
    longFrame.push_back(0);
    const struct {
        const char* what;
        int tabX;
        int row; // -1: none selected
        Bytes frame; // empty: nothing sent
        const char* shown;
    } cases[] = {
        {"all users, Aurora", kAllTabX, 0,
         {0x0B, 0x00, 0x09, 0x08, 'A', 'u', 'r', 'o', 'r', 'a', 0x00}, "Aurora"},
        {"friends, Sally", kFriendTabX, 0, {0x0A, 0x00, 0x09, 0x08, 'S', 'a', 'l', 'l', 'y', 0x00}, "Sally"},
        {"a nickname cut on a character", kAllTabX, 2, longFrame, "a一二三四五六七"},
        {"no row selected", kAllTabX, -1, {}, nullptr},
        {"the family tab", kFamilyTabX, -1, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        Receive(UserList({{"Aurora", 12, 0, -1}, {"Sally", 7, 1, -1}, {longName, 1, 1, -1}}, false), kUserListAck);
        Receive(FriendList(0, {"Sally"}), kFriendListAck);
        net.sent.clear();
        net.replies.clear();
        const int boxes = ui->GetMessageBoxesCreated();
        Click(c.tabX, kTabY);
        Frame(50, dialog.get());
        if (c.row >= 0)
            Click(kRowX, kFirstRowY + kRowStep * c.row);
        Click(kInviteX, kButtonsY);
        Frame(50, dialog.get());
        EXPECT_FALSE(dialog->IsClosed());
        if (c.frame.empty()) {
            EXPECT_TRUE(net.sent.empty());
            EXPECT_EQ(ui->GetMessageBoxesCreated(), boxes);
            continue;
        }
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{c.frame});
        EXPECT_EQ(net.replies, std::vector<bool>{false});
        ASSERT_EQ(ui->GetMessageBoxesCreated(), boxes + 1);
        EXPECT_EQ(ui->GetMessageBoxType(), 1);
        EXPECT_EQ(ui->GetMessageBoxText(), gbk::FromUtf8(std::string("已向玩家") + c.shown + "发送邀请"));
        // The player closes the box.
        ui->PressMessageBoxButton(0);
        for (int i = 0; i < 10 && ui->IsMessageBoxShown(); ++i)
            Frame(50, dialog.get());
        ASSERT_FALSE(ui->IsMessageBoxShown());
    }
}

TEST_F(InviteDlgTest, TheListsAsThePlayerSeesThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(UserList({{"Aurora", 12, 0, -1}, {"Sally", 7, 1, -1}, {"小雪", 30, 0, -1}, {"Dancer", 105, 1, -1},
                      {"Milo", 3, 1, 8}},
                     false),
            kUserListAck);
    Receive(FriendList(0, {"Sally", "Dancer"}), kFriendListAck);
    Click(kRowX, kFirstRowY + kRowStep);
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH),
                                              "dlg_invite.png", 8));
    Click(kFriendTabX, kTabY);
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH),
                                              "dlg_invite_friends.png", 8));
}

} // namespace
