// The lobby's chat panel drawn from the sample installation: a line of every
// kind the server sends and the flood warning, each in its colour, in the
// all pane and again in the whisper and family panes chosen from the pane
// menu by mouse; compared with its reference. The pane menu, open, is drawn
// over the panel, and its choices reach no chat line as a whisper.
#include "State/ScreenChat.h"

#include "2DControl/CtlEdit.h"

#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kBackdrop = 0xFF302838;
// The chat panel of the lobby's layout.
constexpr std::uint32_t kPanelX = 8, kPanelY = 394, kPanelW = 524, kPanelH = 200;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

class ScreenChatScreenTest : public SampleScreenTest {
protected:
    ScreenChatScreenTest() : SampleScreenTest("Lobby") {}
    void SetUp() override
    {
        SampleScreenTest::SetUp();
        if (IsSkipped())
            return;
        SUserInfo me;
        me.nickname = "Me";
        me.familyName = "Stars";
        me.inFamily = 1;
        players.AddPlayer(me, true, true);
    }
    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        EXPECT_TRUE(chat->OnMessage(message)) << id;
    }
    void Click(const char* name)
    {
        CCtlBase* control = ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        const D3DXVECTOR2 at = control->LocalToScreen(
            D3DXVECTOR2(float(control->m_rect.right - control->m_rect.left) / 2,
                        float(control->m_rect.bottom - control->m_rect.top) / 2));
        const std::uint32_t point = std::uint32_t(at.x) | std::uint32_t(at.y) << 16;
        root.HandleInputTree(InputEvent{1, 0, point});
        root.HandleInputTree(InputEvent{4, 0, point});
        Frame(20);
    }
    // The panel as drawn now into the sheet's `index`th strip.
    void DrawPanel(std::uint32_t index)
    {
        for (int i = 0; i < 5; ++i)
            Frame(20);
        const platform::Image image = RenderRoot(kBackdrop);
        for (std::uint32_t y = 0; y < kPanelH; ++y)
            for (std::uint32_t x = 0; x < kPanelW; ++x)
                sheet.pixels[(index * kPanelH + y) * sheet.width + x] = image.At(kPanelX + x, kPanelY + y) | 0xFF000000;
    }

    CPlayerMgr players;
    CChatHelper chatHelper;
    CWordFilter filter;
    std::optional<CScreenChat> chat;
    platform::Image sheet;
};

} // namespace

TEST_F(ScreenChatScreenTest, EveryKindOfLineInItsPaneAndColour)
{
    Load("Lobby\\QelLobby.xml");
    chat.emplace(filter);
    chat->Bind(nullptr);
    // The whispers first: the all pane shows its newest eight rows, the
    // whisper pane all of them.
    Receive(kMsgWhisperFailAck, Payload().i32(1).str("Dan").str(G("在吗")));
    Receive(kMsgWhisperAck, Payload().str("Cy").str(G("今晚一起跳吗？")));
    Receive(kMsgWhisperFailAck, Payload().i32(0).str("Cy").str(G("好啊，八点见")));
    Receive(kMsgFamilyChatAck, Payload().str("Stars").str("Di").str(G("家族赛八点开始")));
    Receive(kMsgLobbyChatAck, Payload().str("Bo").str(G("大家好，欢迎来跳舞")));
    Receive(kMsgSmallSpeakerAck, Payload().i32(0).str("Eve").u32(100070).str(G("红色喇叭")));
    Receive(kMsgSmallSpeakerAck, Payload().i32(0).str("Fay").u32(100071).str(G("蓝色喇叭")));
    Receive(kMsgBigSpeakerAck, Payload().i32(0).str("Gus").u32(100072).str(G("绿色大喇叭")));
    Receive(kMsgBigSpeakerAck, Payload().i32(0).str("Hal").u32(100069).str(G("普通大喇叭")));
    chat->AddChatLine(CScreenChat::kAllPane, kChatFloodWarning, 0xFFFFFF00);

    sheet.width = kPanelW;
    sheet.height = kPanelH * 3;
    sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, 0xFF000000);
    DrawPanel(0);
    Click("chatmode");
    Click("chatmode_friend");
    DrawPanel(1);
    Click("friendchatmode");
    Click("chatmode_family");
    DrawPanel(2);
    EXPECT_TRUE(render_test::MatchesReference(sheet, "lobby_chat_panes.png", 8));
}

TEST_F(ScreenChatScreenTest, TheOpenPaneMenuIsDrawnOverThePanelAndItsChoicesTouchNothingUnderThem)
{
    Load("Lobby\\QelLobby.xml");
    chat.emplace(filter);
    chat->Bind(nullptr);
    // Lines long enough to run the width of the pane on every row.
    for (int i = 0; i < 8; ++i)
        Receive(kMsgLobbyChatAck, Payload().str("Bo").str(G("大家好，欢迎来跳舞，今晚八点一起跳吧，不见不散")));
    Click("chatmode");
    CCtlBase* menu = ui.FindControl("chatmodemenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsVisible());
    sheet.width = kPanelW;
    sheet.height = kPanelH;
    sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, 0xFF000000);
    DrawPanel(0);
    const platform::Image panel = RenderRoot(kBackdrop);

    // The menu drawn with nothing of the panel but its glass: inside the
    // menu's rounded rim, the panel drawn whole looks the same, so nothing
    // of the panel is drawn over the open menu.
    CCtlBase* pane = menu->GetParent();
    ASSERT_NE(pane, nullptr);
    std::vector<CCtlBase*> hidden;
    for (std::size_t i = 0; i < pane->GetChildCount(); ++i)
        if (CCtlBase* c = pane->GetChild(i); c != menu && c->IsVisible()) {
            c->SetVisible(false);
            hidden.push_back(c);
        }
    const platform::Image alone = RenderRoot(kBackdrop);
    for (CCtlBase* c : hidden)
        c->SetVisible(true);
    const D3DXVECTOR2 at = menu->LocalToScreen(D3DXVECTOR2(0, 0));
    constexpr std::uint32_t kRim = 6;
    const std::uint32_t left = std::uint32_t(at.x) + kRim, top = std::uint32_t(at.y) + kRim;
    const std::uint32_t right = std::uint32_t(at.x) + std::uint32_t(menu->m_rect.right - menu->m_rect.left) - kRim;
    const std::uint32_t bottom = std::uint32_t(at.y) + std::uint32_t(menu->m_rect.bottom - menu->m_rect.top) - kRim;
    int worst = 0;
    for (std::uint32_t y = top; y < bottom; ++y)
        for (std::uint32_t x = left; x < right; ++x)
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int(alone.At(x, y) >> s & 0xFF) - int(panel.At(x, y) >> s & 0xFF)));
    EXPECT_LE(worst, 8) << "the panel draws over the open menu";
    EXPECT_TRUE(render_test::MatchesReference(sheet, "lobby_chat_menu.png", 8));

    // Each choice shows its pane and leaves the chat line empty: no chat
    // line under the menu takes the click as a whisper to its sender.
    CCtlEdit* edit = Find<CCtlEdit>("ChatEdit");
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* choice;
        const char* pane;
        const char* button;
    } choices[] = {{"chatmode_friend", "FriendChatList", "friendchatmode"},
                   {"chatmode_family", "FamilyChatList", "Familychatmode"},
                   {"chatmode_cur", "AllChatList", "chatmode"}};
    const char* opener = "chatmode";
    for (const auto& c : choices) {
        SCOPED_TRACE(c.choice);
        Click(opener);
        ASSERT_TRUE(menu->IsVisible());
        Click(c.choice);
        EXPECT_FALSE(menu->IsVisible());
        EXPECT_TRUE(ui.FindControl(c.pane)->IsVisible());
        EXPECT_TRUE(ui.FindControl(c.button)->IsVisible());
        EXPECT_STREQ(edit->GetEditCore()->GetText(), "");
        opener = c.button;
    }
}
