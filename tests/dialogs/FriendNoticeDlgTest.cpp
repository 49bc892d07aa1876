// The lobby's friend notice and add-friend dialogs built from the sample
// installation's layouts and used by mouse: the queue's notices stepped by
// Next with their two texts until one is left, Confirm and Escape taking
// the shown one and no other; AddFriend's request byte for byte, the dialog
// staying open and the button off for good once the player is a friend; an
// empty queue building nothing and leaving another dialog's screen alone;
// the add-friend box's request, its prompt for an empty box, cancel and
// Escape sending nothing; and both dialogs as the player sees them.
#include "dialogs/AddFriendDlg.h"
#include "dialogs/FriendNoticeDlg.h"
#include "dialogs/PasswordDlg.h"

#include "2DControl/CtlLabel.h"
#include "game/FamilyInfo.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the layouts put the buttons and the box on the screen.
constexpr int kAddFriendX = 302, kNextX = 400, kConfirmX = 498, kNoticeButtonsY = 358;
constexpr int kNameX = 420, kNameY = 316, kAddX = 340, kCancelX = 460, kAddButtonsY = 355;
constexpr int kPasswordCancelX = 460, kPasswordButtonsY = 346;

// A frame of FriendAddReq with the nickname's bytes.
Bytes FriendAddFrame(const std::string& nickname)
{
    const std::size_t size = 4 + nickname.size() + 1;
    Bytes frame = {std::uint8_t(size), 0x00, 0xF1, 0x07};
    frame.insert(frame.end(), nickname.begin(), nickname.end());
    frame.push_back(0);
    return frame;
}

class FriendNoticeDlgTest : public LobbyDialogTest {
protected:
    void TearDown() override
    {
        notice.reset();
        LobbyDialogTest::TearDown();
    }
    // The notices as the server sends them.
    void Notify(const std::vector<std::string>& nicknames)
    {
        for (const std::string& nickname : nicknames) {
            CMsg message = Payload().str(gbk::FromUtf8(nickname)).Msg(2047);
            queue.OnMessage(message);
        }
    }
    void OpenNotice()
    {
        notice = std::make_unique<CFriendNoticeDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*notice));
    }
    std::string Text()
    {
        auto* label = dynamic_cast<CCtlLabel*>(ui->FindControl("Text"));
        return label ? gbk::ToUtf8(label->GetText()) : "(no label)";
    }
    bool Shown(const char* name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && control->IsVisible();
    }
    bool Usable(const char* name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && control->IsVisible() && !control->IsDisabled();
    }
    void ClickAndTick(int x, int y)
    {
        Click(x, y);
        Frame(50, notice.get());
    }

    CFriendNoticeQueue queue;
    std::unique_ptr<CFriendNoticeDlg> notice;
};

TEST_F(FriendNoticeDlgTest, NextStepsThroughTheNoticesAndConfirmTakesTheLast)
{
    Notify({"Aurora", "Sally", "小雪"});
    ASSERT_NO_FATAL_FAILURE(OpenNotice());
    EXPECT_EQ(Text(), "Aurora已将你添加为好友");
    EXPECT_EQ(notice->GetShownNickname(), "Aurora");
    EXPECT_TRUE(Usable("Next"));
    EXPECT_TRUE(Usable("AddFriend"));

    ClickAndTick(kNextX, kNoticeButtonsY);
    EXPECT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(Text(), "Sally已将你添加至好友列表");
    EXPECT_TRUE(Usable("Next"));

    ClickAndTick(kNextX, kNoticeButtonsY);
    EXPECT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(Text(), "小雪已将你添加至好友列表");
    EXPECT_FALSE(Shown("Next"));
    // Where Next was nothing takes the click.
    ClickAndTick(kNextX, kNoticeButtonsY);
    EXPECT_EQ(queue.GetCount(), 1u);

    ClickAndTick(kConfirmX, kNoticeButtonsY);
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*notice));
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(notice->GetShownNickname(), "");
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(FriendNoticeDlgTest, OneNoticeHasNoNextAndEscapeTakesOnlyTheShownOne)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape twice" : "Confirm");
        queue.Clear();
        Notify({"Aurora"});
        ASSERT_NO_FATAL_FAILURE(OpenNotice());
        EXPECT_FALSE(Shown("Next"));
        Notify({"Sally"});
        if (escape) {
            Escape();
            Frame(50, notice.get());
            Escape();
        } else {
            ClickAndTick(kConfirmX, kNoticeButtonsY);
        }
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*notice));
        ASSERT_EQ(queue.GetCount(), 1u) << "a notice that came while the dialog was open stays";
        EXPECT_EQ(queue.GetFront(), "Sally");
        notice.reset();
    }
}

TEST_F(FriendNoticeDlgTest, AddFriendAsksOnceMoreUntilThePlayerIsAFriend)
{
    Notify({"Aurora", "Sally"});
    ASSERT_NO_FATAL_FAILURE(OpenNotice());
    ClickAndTick(kAddFriendX, kNoticeButtonsY);
    ClickAndTick(kAddFriendX, kNoticeButtonsY);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{{0x0B, 0x00, 0xF1, 0x07, 'A', 'u', 'r', 'o', 'r', 'a', 0x00},
                                                {0x0B, 0x00, 0xF1, 0x07, 'A', 'u', 'r', 'o', 'r', 'a', 0x00}}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, true}));
    EXPECT_FALSE(notice->IsClosed());
    EXPECT_TRUE(Usable("AddFriend"));

    // The server's answer has made her a friend: the next tick turns the
    // button off, and it stays off for the next notice.
    SUserInfo aurora;
    aurora.nickname = "Aurora";
    aurora.isFriend = 1;
    players.AddPlayer(aurora, false, false);
    Frame(50, notice.get());
    EXPECT_FALSE(Usable("AddFriend"));
    ClickAndTick(kAddFriendX, kNoticeButtonsY);
    EXPECT_EQ(net.sent.size(), 2u);
    ClickAndTick(kNextX, kNoticeButtonsY);
    EXPECT_EQ(notice->GetShownNickname(), "Sally");
    EXPECT_FALSE(Usable("AddFriend"));

    // A notice from a known friend opens with the button off.
    notice.reset();
    queue.Clear();
    Notify({"Aurora"});
    ASSERT_NO_FATAL_FAILURE(OpenNotice());
    EXPECT_FALSE(Usable("AddFriend"));
}

TEST_F(FriendNoticeDlgTest, AnEmptyQueueBuildsNothingAndLeavesOtherScreensAlone)
{
    // The password dialog stands in for a dialog screen the notice does not own.
    CPasswordDlg password;
    ASSERT_NO_FATAL_FAILURE(Open(password));
    notice = std::make_unique<CFriendNoticeDlg>();
    notice->Tick();
    EXPECT_TRUE(notice->IsClosed());
    EXPECT_FALSE(notice->IsBuilt());
    EXPECT_EQ(ui->FindControl("Text"), nullptr);
    notice.reset();
    ASSERT_NE(ui->FindControl("Dialog-Password"), nullptr) << "the other dialog's screen was closed";
    Click(kPasswordCancelX, kPasswordButtonsY);
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(password));
}

TEST_F(FriendNoticeDlgTest, TheAddFriendBoxSendsTheNicknameOrAsksForOne)
{
    const struct {
        const char* what;
        const char* typed; // UTF-8
        bool escape;
        int x;
        Bytes frame; // empty: nothing sent
    } cases[] = {
        {"a nickname", "Sally", false, kAddX, {0x0A, 0x00, 0xF1, 0x07, 'S', 'a', 'l', 'l', 'y', 0x00}},
        {"a Chinese nickname", "小雪", false, kAddX, FriendAddFrame(gbk::FromUtf8("小雪"))},
        {"cancel", "Sally", false, kCancelX, {}},
        {"Escape", "Sally", true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.sent.clear();
        net.replies.clear();
        CAddFriendDlg dialog;
        ASSERT_NO_FATAL_FAILURE(Open(dialog));
        Type(kNameX, kNameY, c.typed);
        if (c.escape)
            Escape();
        else
            Click(c.x, kAddButtonsY);
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(dialog));
        if (c.frame.empty()) {
            EXPECT_TRUE(net.sent.empty());
            continue;
        }
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{c.frame});
        EXPECT_EQ(net.replies, std::vector<bool>{true});
    }

    // An empty box: the prompt, nothing sent, the dialog open.
    CAddFriendDlg dialog;
    ASSERT_NO_FATAL_FAILURE(Open(dialog));
    const int boxes = ui->GetMessageBoxesCreated();
    net.sent.clear();
    Click(kAddX, kAddButtonsY);
    Frame(50, &dialog);
    EXPECT_TRUE(net.sent.empty());
    EXPECT_FALSE(dialog.IsClosed());
    ASSERT_EQ(ui->GetMessageBoxesCreated(), boxes + 1);
    EXPECT_EQ(ui->GetMessageBoxType(), 1);
    EXPECT_EQ(ui->GetMessageBoxText(), gbk::FromUtf8("请输入玩家昵称"));
}

TEST_F(FriendNoticeDlgTest, BothDialogsAsThePlayerSeesThem)
{
    // A notice of sixteen bytes' nickname after Next, in two lines.
    Notify({"Aurora", "舞动青春的小雪小雪", "Sally"});
    ASSERT_NO_FATAL_FAILURE(OpenNotice());
    ClickAndTick(kNextX, kNoticeButtonsY);
    ASSERT_EQ(Text(), "舞动青春的小雪小雪已将你添加至好友列表");
    Send(kMove, 10, 10);
    Frame(50, notice.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 220, 190, 360, 220),
                                              "dlg_friend_notice.png", 8));
    notice.reset();

    CAddFriendDlg dialog;
    ASSERT_NO_FATAL_FAILURE(Open(dialog));
    Type(kNameX, kNameY, "小雪");
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 230, 200, 340, 200),
                                              "dlg_add_friend.png", 8));
}

} // namespace
