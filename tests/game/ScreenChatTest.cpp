// The chat of the lobby-type screens on the sample installation's lobby
// layout, used the way a player uses it: text typed into "ChatEdit" through
// the window's messages and sent with Enter, clicks on the loudspeaker,
// emote and chat-mode buttons and on chat lines, and the server's chat
// messages arriving; what goes out is compared byte for byte. And the room's
// form on a layout of its one pane.
#include "State/ScreenChat.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/EditCore.h"
#include "State/StateBase.h"
#include "System/FontMgr.h"
#include "System/InputMap.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "game/PopExpressionDlg.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"
#include "platform/Window.h"
#include "tests/game/ScreenFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLeftPress = 1, kLeftRelease = 4;
// ARGB with full alpha. White is lobby chat, cyan whispers, blue family chat and yellow the flood
// warning.
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kCyan = 0xFF1EFFFF, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// The literals here are UTF-8 while the client's text is GBK, where a Chinese character takes two
// bytes instead of three. Text, frames and byte counts agree only after this conversion.
std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

// Supplies a local player "Me" in the family "Stars", a black-listed player "Bad" and a filter
// list of one word. A test first opens a layout, which sets chat and edit, then acts through Type,
// Enter, Click and Receive, and reads the outcome from net.sent, Lines and EditText. Nothing that
// touches chat or edit may run before the layout is open.
class ScreenChatTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Focus and mouse capture are not held by this fixture, so whatever an earlier test left
        // is dropped before new controls are made.
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        // The factory has to be in place before the default font is made.
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        ASSERT_NE(fonts.GetDefaultFont(), 0u) << "no CJK font installed";
        At(10000);
        SUserInfo me;
        me.nickname = "Me";
        me.familyName = "Stars";
        me.inFamily = 1;
        // The pointer is kept so that tests can change the very record the chat reads, and see the
        // chat's own changes to its counts. The player list owns it.
        local = players.AddPlayer(me, true, true);
        SUserInfo bad;
        bad.nickname = "Bad";
        bad.isBlacklisted = 1;
        players.AddPlayer(bad, false, true);
        CWordFilter::SetWordList({u"bad"});
    }
    void TearDown() override
    {
        // The chat leaves and is destroyed while the controls it is bound to still exist, so this
        // comes before the base fixture's teardown. A test that failed before opening a layout has
        // no chat to leave.
        if (chat)
            chat->Leave();
        chat.reset();
        // The word list belongs to the class, not to the filter member, and would go on filtering
        // in later tests.
        CWordFilter::SetWordList({});
        ScreenFixture::TearDown();
        fonts.Shutdown();
    }
    // The lobby's layout and emote picker, and the chat bound to them.
    void OpenLobby()
    {
        // What the lobby loads before it builds its layout.
        pictures.LoadPics("lobby\\");
        pictures.LoadPics("lobbysel\\");
        // The tooltips' grounds, which the client loads at start-up.
        pictures.LoadPics("tips\\");
        SetArcFolder("Datas\\UI.bin");
        try {
            ui.CreateStateScreen(3);
            ui.CreatePopMenu("Lobby\\LobbyPopMenu.xml");
        } catch (const CQelException& e) {
            // The exception's text is GBK and is converted for the test log. FAIL returns from
            // this method alone, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
            FAIL() << gbk::ToUtf8(e.GetText());
        }
        // The picker is built under a control of the layout and is then handed to Bind, so the
        // order is layout, picker, chat.
        picker.CreateInLobby(ui.FindControl("popexp"));
        chat.emplace(filter, EChatForm::kLobby);
        chat->Bind(&picker);
        edit = dynamic_cast<CCtlEdit*>(ui.FindControl("ChatEdit"));
        ASSERT_NE(edit, nullptr);
        for (int p = 0; p < CScreenChat::kPaneCount; ++p)
            ASSERT_NE(chat->GetPane(CScreenChat::EPane(p)), nullptr) << p;
        Frame();
    }
    // Time moves on.
    void At(std::uint32_t ms)
    {
        // The value is an absolute time, not a step. The timer has to be updated after the clock
        // is set for the flood checks to see it.
        clock.Set(ms);
        timer.Update();
    }
    // One frame of the interface: the controls tick and draw, as the
    // client's frame does (a field takes what was typed when it draws).
    void Frame()
    {
        ui.Update();
        ui.Render();
    }

    CCtlBase* Control(const char* name)
    {
        // A missing control is reported but does not stop the test here, and null is still
        // returned; Click tests for it again.
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void MouseAt(std::uint32_t type, float x, float y)
    {
        // The point is packed with x in the low 16 bits and y in the high 16: (20, 4) becomes
        // 0x00040014. Fractions are cut off.
        ui.HandleInput(InputEvent{type, 0, std::uint32_t(x) | std::uint32_t(y) << 16});
    }
    // A left click at the point of the control, its middle unless told.
    void Click(CCtlBase* control, float x = -1, float y = -1)
    {
        ASSERT_NE(control, nullptr);
        if (x < 0)
            x = float(control->m_rect.right - control->m_rect.left) / 2;
        if (y < 0)
            y = float(control->m_rect.bottom - control->m_rect.top) / 2;
        // Callers give points relative to the control, while the input tree takes screen points.
        // The press and release fall on the same point, and the frame after them lets the controls
        // take up the result.
        const D3DXVECTOR2 at = control->LocalToScreen(D3DXVECTOR2(x, y));
        MouseAt(kLeftPress, at.x, at.y);
        MouseAt(kLeftRelease, at.x, at.y);
        Frame();
    }
    void Click(const char* name) { Click(Control(name)); }
    // The row's middle in the pane, which shows its first rows.
    void ClickRow(CScreenChat::EPane pane, std::int32_t row)
    {
        CCtlTextList* list = chat->GetPane(pane);
        const RECT& rows = list->GetRowsRect();
        std::int32_t y = rows.top;
        // Row heights are added up one by one. With rows 16 high, row 2 is clicked at rows.top +
        // 36. This holds only while the list is not scrolled.
        for (std::int32_t i = 0; i < row; ++i)
            y += std::int32_t(list->LineHeight(*list->FindRow(i)));
        Click(list, float(rows.left + 20), float(y + 4));
    }

    void WindowMessage(platform::WindowMessage::Type type, std::int32_t scancode, const std::string& text = {})
    {
        platform::WindowMessage m;
        m.type = type;
        m.a = scancode;
        m.c = 1;
        m.text = text;
        // The message goes to the edit registry and not to a given control, so the field with the
        // focus gets it. That is why Type clicks into the chat line first.
        EditRegistry::EditWndProc(m);
    }
    // Clicks into the chat line, empties it and types the GBK text.
    void Type(const std::string& text)
    {
        Click(edit);
        // Counted in bytes, so a line with Chinese characters gets more backspaces than it has
        // characters: "/家族 " is 6 bytes but 4 characters. The surplus presses find an empty line.
        for (std::size_t n = EditText().size(); n > 0; --n)
            WindowMessage(platform::WindowMessage::kKeyDown, SDL_SCANCODE_BACKSPACE);
        if (!text.empty())
            WindowMessage(platform::WindowMessage::kTextInput, 0, text);
        Frame();
    }
    // No frame is run afterwards, so the tests see what the key press alone did.
    void Enter() { WindowMessage(platform::WindowMessage::kKeyDown, SDL_SCANCODE_RETURN); }
    std::string EditText() { return edit->GetEditCore()->GetText(); }
    bool EditHasKeys() { return edit->GetEditCore()->IsFocused(); }

    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        // The chat claims its own message ids even when it shows nothing, as for a black-listed
        // sender or a message cut short, so true is expected in those cases too.
        EXPECT_TRUE(chat->OnMessage(message)) << id;
    }
    std::vector<Bytes> SentFrames()
    {
        std::vector<Bytes> frames;
        for (CMsg& m : net.sent)
            frames.push_back(RecordingNet::Frame(m));
        return frames;
    }

    struct Line {
        std::string text;
        std::uint32_t colour;
        std::string sender; // empty: none
        bool operator==(const Line&) const = default;
    };
    // Every line of a pane, its rows one line each.
    std::vector<Line> Lines(CScreenChat::EPane pane)
    {
        std::vector<Line> lines;
        CCtlTextList* list = chat->GetPane(pane);
        for (std::int32_t i = 0; i < list->GetRowCount(); ++i) {
            const CCtlListCtrl::Row* row = list->FindRow(i);
            EXPECT_EQ(row->cells[0].font, CScreenChat::GetChatFont());
            // A row without a sender, such as the flood warning, gives null here, which is
            // recorded as an empty name.
            const std::string* sender = chat->GetRowSender(pane, i);
            lines.push_back({row->cells[0].text, row->cells[0].colour, sender ? *sender : ""});
        }
        return lines;
    }
    std::string Tip(const char* name)
    {
        CCtlBase* tip = Control(name)->GetTip();
        CCtlLabel* label = tip ? tip->GetTextLabel() : nullptr;
        // A missing tip reads differently from an empty one: with no loudspeaker chosen the tip is
        // expected to exist and hold no text.
        return label ? label->GetText() : "<no tip>";
    }
    void Arm(std::int32_t speaker, std::uint32_t small, std::uint32_t big)
    {
        // Changes the player's record only. The button keeps its old state until
        // RefreshSpeakerButton runs or an echo of the player's own broadcast arrives.
        local->activeItems[SUserInfo::kLoudspeaker].code = speaker;
        local->smallSpeakerCount = small;
        local->bigSpeakerCount = big;
    }

    testing_support::FakeClock clock{10000};
    CFrameTimer timer;
    CFontMgr fonts;
    CPlayerMgr players;
    SUserInfo* local = nullptr;
    CChatHelper chatHelper;
    CWordFilter filter;
    CPopExpressionDlg picker;
    // Made inside the tests and not with the fixture, because the form, lobby or room, is fixed at
    // construction.
    std::optional<CScreenChat> chat;
    CCtlEdit* edit = nullptr;
};

} // namespace

TEST_F(ScreenChatTest, TypedLinesGoOutAsTheirKindAndLeaveTheLineReadyForTheNext)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    struct Case {
        std::string typed;
        Bytes frame; // empty: nothing sent
        std::string after;
    };
    // A frame is the total length and the id, each 16 bits with the low byte first, then
    // zero-ended strings. "hello" gives 4 + 5 + 1 = 10, so 0x0A, under id 0x07DC; a whisper goes
    // out under 0x07E1 with the target before the text, and family chat under 0x1D69 with the
    // family's name. In the seventeen-letter case the "] " sits at offsets 18 and 19, one byte too
    // far to be found.
    const Case cases[] = {
        {"hello", {0x0A, 0x00, 0xDC, 0x07, 'h', 'e', 'l', 'l', 'o', 0x00}, ""},
        {"[Bo] yo", {0x0A, 0x00, 0xE1, 0x07, 'B', 'o', 0x00, 'y', 'o', 0x00}, "[Bo] "},
        // The next line goes to the same player.
        {"[Bo] again", {0x0D, 0x00, 0xE1, 0x07, 'B', 'o', 0x00, 'a', 'g', 'a', 'i', 'n', 0x00}, "[Bo] "},
        // No blank after the bracket: the whole line, brackets and all, to the lobby.
        {"[Bo]yo", {0x0B, 0x00, 0xDC, 0x07, '[', 'B', 'o', ']', 'y', 'o', 0x00}, ""},
        // "] " past the first 19 bytes names nobody.
        {"[ABCDEFGHIJKLMNOPQ] x",
         {0x1A, 0x00, 0xDC, 0x07, '[', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
          'Q', ']', ' ', 'x', 0x00},
         ""},
        {G("/家族 up"), {0x0D, 0x00, 0x69, 0x1D, 'S', 't', 'a', 'r', 's', 0x00, 'u', 'p', 0x00}, G("/家族 ")},
        // A whisper to oneself goes nowhere and empties the line.
        {"[Me] hi me", {}, ""},
        // Only a target: nothing to say yet.
        {"[Bo] ", {}, "[Bo] "},
    };
    std::uint32_t now = 10000;
    for (const Case& c : cases) {
        // Steps of 4000 ms outlast both flood limits, 1000 ms for a different line and 3000 ms for
        // the same one, so no case is held back because of the one before.
        At(now += 4000);
        net.sent.clear();
        Type(c.typed);
        // Makes sure the field took the whole text; otherwise a wrong frame could come from the
        // typing and not from the sending.
        ASSERT_EQ(EditText(), c.typed);
        Enter();
        EXPECT_EQ(EditText(), c.after) << c.typed;
        if (c.frame.empty())
            EXPECT_TRUE(net.sent.empty()) << c.typed;
        else
            EXPECT_EQ(SentFrames(), std::vector<Bytes>{c.frame}) << c.typed;
    }
    // What the player sends goes through the word filter too.
    At(now += 4000);
    net.sent.clear();
    Type("so bad");
    Enter();
    ASSERT_EQ(net.sent.size(), 1u);
    std::string text;
    net.sent[0].ReadString(text);
    // Only the untouched start and the absence of the word are compared, which leaves the
    // replacement's characters open.
    EXPECT_EQ(text.substr(0, 3), "so ");
    EXPECT_EQ(text.find("bad"), std::string::npos);
    EXPECT_EQ(Lines(CScreenChat::kAllPane), std::vector<Line>{}) << "nothing is shown before the server echoes it";
}

TEST_F(ScreenChatTest, FamilyChatWithoutAFamilySendsNothingAndKeepsTheLine)
{
    local->inFamily = 0;
    local->familyName.clear();
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    Type(G("/家族 up"));
    Enter();
    EXPECT_TRUE(net.sent.empty());
    // The refused line stays for the player to change, unlike a whisper to oneself, which empties
    // the line.
    EXPECT_EQ(EditText(), G("/家族 up"));
}

TEST_F(ScreenChatTest, TheSameLineTooSoonIsWarnedOfAndAnotherDroppedQuietly)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    Type("hi");
    Enter();
    ASSERT_EQ(net.sent.size(), 1u);
    // A different line within 1000 ms: dropped, no warning, the line kept.
    At(10500);
    Type("ho");
    Enter();
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(EditText(), "ho");
    EXPECT_EQ(Lines(CScreenChat::kAllPane), std::vector<Line>{});
    // The same line within 3000 ms: the warning, the line kept.
    At(12900);
    // 2900 ms after "hi" went out: beyond the limit for a different line, within the one for the
    // same line. The warning also shows that the dropped "ho" did not replace "hi" as the last
    // line.
    Type("hi");
    Enter();
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(EditText(), "hi");
    EXPECT_EQ(Lines(CScreenChat::kAllPane), (std::vector<Line>{{kChatFloodWarning, kYellow, ""}}));
    // 3100 ms after the first "hi". The limit runs from the last line sent: had the refused try at
    // 12900 restarted it, only 200 ms would have passed and this one would be refused too.
    At(13100);
    Enter();
    EXPECT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(EditText(), "");
}

TEST_F(ScreenChatTest, ReceivedLinesGoToTheirPanesInTheirColours)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    using P = CScreenChat::EPane;
    struct Case {
        const char* what;
        std::uint16_t id;
        Payload payload;
        // The order in this list means nothing; each pane is looked up in it.
        std::vector<P> panes; // where the line goes; none: dropped
        Line line;
    };
    // The black list silences lobby chat, whispers received and family chat, but not loudspeakers
    // or the report of one's own whisper. The leading number is a result: for a whisper, 3 turns
    // the line into the notice that the player is not in the channel; for a loudspeaker, 1 drops
    // it. An unknown style such as 7 gets the same colour as 100069. The last case has no closing
    // zero after its text, and nothing of it is shown.
    const Case cases[] = {
        {"lobby chat", kMsgLobbyChatAck, Payload().str("Bo").str("hi"), {P::kAllPane}, {"Bo:hi", kWhite, "Bo"}},
        {"lobby chat of a black-listed player", kMsgLobbyChatAck, Payload().str("Bad").str("hi"), {}, {}},
        {"lobby chat filtered", kMsgLobbyChatAck, Payload().str("Bo").str("bad"), {P::kAllPane},
         {"Bo:" + gbk::FromUtf16(CWordFilter().MakeReplacement(3)), kWhite, "Bo"}},
        {"whisper received", kMsgWhisperAck, Payload().str("Bo").str("yo"), {P::kFriendPane, P::kAllPane},
         {"Bo" + G("对你说:") + "yo", kCyan, "Bo"}},
        {"whisper of a black-listed player", kMsgWhisperAck, Payload().str("Bad").str("yo"), {}, {}},
        {"whisper delivered", kMsgWhisperFailAck, Payload().i32(0).str("Bo").str("yo"),
         {P::kFriendPane, P::kAllPane}, {G("你对") + "Bo" + G("说:") + "yo", kCyan, "Bo"}},
        {"whisper to a black-listed player delivered", kMsgWhisperFailAck, Payload().i32(0).str("Bad").str("yo"),
         {P::kFriendPane, P::kAllPane}, {G("你对") + "Bad" + G("说:") + "yo", kCyan, "Bad"}},
        {"whisper not delivered", kMsgWhisperFailAck, Payload().i32(3).str("Bo").str("yo"),
         {P::kFriendPane, P::kAllPane}, {"Bo" + G("不在当前频道"), kCyan, "Bo"}},
        {"family chat", kMsgFamilyChatAck, Payload().str("Stars").str("Bo").str("up"),
         {P::kFamilyPane, P::kAllPane}, {G("<家族>") + "Bo:up", kBlue, "Bo"}},
        {"another family's chat", kMsgFamilyChatAck, Payload().str("Moons").str("Bo").str("up"), {}, {}},
        {"family chat of a black-listed player", kMsgFamilyChatAck, Payload().str("Stars").str("Bad").str("up"), {},
         {}},
        {"small loudspeaker, red", kMsgSmallSpeakerAck, Payload().i32(0).str("Bo").u32(100070).str("hi"),
         {P::kAllPane}, {G("[小喇叭]") + "Bo:hi", 0xFFFF2525, "Bo"}},
        {"small loudspeaker of a black-listed player, blue", kMsgSmallSpeakerAck,
         Payload().i32(0).str("Bad").u32(100071).str("hi"), {P::kAllPane},
         {G("[小喇叭]") + "Bad:hi", 0xFF6F58FF, "Bad"}},
        {"big loudspeaker, green", kMsgBigSpeakerAck, Payload().i32(0).str("Bo").u32(100072).str("hi"),
         {P::kAllPane}, {G("[大喇叭]") + "Bo:hi", 0xFF5DFF4C, "Bo"}},
        {"big loudspeaker, default style", kMsgBigSpeakerAck, Payload().i32(0).str("Bo").u32(100069).str("hi"),
         {P::kAllPane}, {G("[大喇叭]") + "Bo:hi", 0xFFFF8400, "Bo"}},
        {"big loudspeaker, unknown style", kMsgBigSpeakerAck, Payload().i32(0).str("Bo").u32(7).str("hi"),
         {P::kAllPane}, {G("[大喇叭]") + "Bo:hi", 0xFFFF8400, "Bo"}},
        {"loudspeaker refused", kMsgSmallSpeakerAck, Payload().i32(1).str("Bo").u32(100070).str("hi"), {}, {}},
        {"lobby chat cut short", kMsgLobbyChatAck, Payload().str("Bo").raw({'h', 'i'}), {}, {}},
    };
    // The panes are not emptied between cases, so each is compared with what it held before plus
    // at most one line. A line that strays into another pane fails the case just as a missing one
    // does.
    for (const Case& c : cases) {
        std::vector<std::vector<Line>> before;
        for (int p = 0; p < CScreenChat::kPaneCount; ++p)
            before.push_back(Lines(P(p)));
        Receive(c.id, c.payload);
        for (int p = 0; p < CScreenChat::kPaneCount; ++p) {
            std::vector<Line> want = before[std::size_t(p)];
            if (std::find(c.panes.begin(), c.panes.end(), P(p)) != c.panes.end())
                want.push_back(c.line);
            EXPECT_EQ(Lines(P(p)), want) << c.what << ", pane " << p;
        }
    }
    // Anything else is the screen's.
    CMsg other = Payload().Msg(2001);
    EXPECT_FALSE(chat->OnMessage(other));
}

TEST_F(ScreenChatTest, APaneKeepsFiftyRowsHoweverManyALineWrapsInto)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    for (int i = 0; i < 51; ++i)
        Receive(kMsgLobbyChatAck, Payload().str("P" + std::to_string(i)).str("line"));
    std::vector<Line> lines = Lines(CScreenChat::kAllPane);
    // Of 51 one-row lines P0 to P50, the first is pushed out, leaving P1 to P50.
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front(), (Line{"P1:line", kWhite, "P1"}));
    EXPECT_EQ(lines.back(), (Line{"P50:line", kWhite, "P50"}));
    EXPECT_EQ(chat->GetKeptSenderCount(), 50u);

    // Words enough for three rows, found on the family pane, as wide and
    // still empty.
    CCtlTextList* probe = chat->GetPane(CScreenChat::kFamilyPane);
    std::string words;
    // How much text fills a row depends on the installed font, so the words grow until they wrap
    // into three rows. The "Wr:" in front is what the chat will add for the sender. The assertion
    // ends the loop should the count ever jump past three, which would otherwise never stop.
    while (probe->GetRowCount() != 3) {
        ASSERT_LT(probe->GetRowCount(), 3);
        words += "word ";
        probe->Clear();
        probe->AddText(("Wr:" + words).c_str(), CScreenChat::GetChatFont());
    }
    probe->Clear();
    for (int i = 0; i < 50; ++i)
        Receive(kMsgLobbyChatAck, Payload().str("P" + std::to_string(i)).str("line"));
    // The pane holds P0 to P49 at this point. Three new rows push out P0 to P2, so P3 comes first
    // and 47 old rows remain.
    Receive(kMsgLobbyChatAck, Payload().str("Wr").str(words));
    lines = Lines(CScreenChat::kAllPane);
    ASSERT_EQ(lines.size(), 50u);
    // Three old rows went with the senders they carried.
    EXPECT_EQ(lines.front().sender, "P3");
    // Each of the wrapped line's rows, 47 to 49, carries the sender, so a click on any of them can
    // find him.
    for (std::size_t i = 47; i < 50; ++i)
        EXPECT_EQ(lines[i].sender, "Wr") << i;
    // Senders are counted by row, not by name: 47 old rows and three of "Wr" make 50. A higher
    // count would mean that dropped rows left their senders behind.
    EXPECT_EQ(chat->GetKeptSenderCount(), 50u);

    // Leaving forgets every sender the panes still carry.
    chat->Leave();
    EXPECT_EQ(chat->GetKeptSenderCount(), 0u);
    EXPECT_EQ(chat->GetRowSender(CScreenChat::kAllPane, 0), nullptr);
}

TEST_F(ScreenChatTest, AClickOnALineWhispersToItsSender)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    Receive(kMsgLobbyChatAck, Payload().str("Bo").str("hi"));
    Receive(kMsgLobbyChatAck, Payload().str("Me").str("mine"));
    chat->AddChatLine(CScreenChat::kAllPane, "no sender", kWhite);
    // Someone else's line: his name goes into the chat line, which takes the keys.
    EXPECT_FALSE(EditHasKeys());
    ClickRow(CScreenChat::kAllPane, 0);
    EXPECT_EQ(EditText(), "[Bo] ");
    EXPECT_TRUE(EditHasKeys());
    // One's own line and a line without a sender change nothing.
    Type("keep");
    ClickRow(CScreenChat::kAllPane, 1);
    EXPECT_EQ(EditText(), "keep");
    ClickRow(CScreenChat::kAllPane, 2);
    EXPECT_EQ(EditText(), "keep");

    // In the whisper pane, its lines.
    Receive(kMsgWhisperAck, Payload().str("Cy").str("psst"));
    // ClickRow aims at a point on the screen, so the pane must be showing first; a hidden pane is
    // disabled.
    Click("chatmode");
    Click("chatmode_friend");
    ClickRow(CScreenChat::kFriendPane, 0);
    // The target replaces the whole line: nothing of "keep" is left.
    EXPECT_EQ(EditText(), "[Cy] ");
    // The family pane leads nowhere.
    Receive(kMsgFamilyChatAck, Payload().str("Stars").str("Di").str("up"));
    Click("friendchatmode");
    Click("chatmode_family");
    ClickRow(CScreenChat::kFamilyPane, 0);
    EXPECT_EQ(EditText(), "[Cy] ");
}

TEST_F(ScreenChatTest, TheChatModeMenuShowsOnePaneAndItsName)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    const char* const panes[] = {"AllChatList", "FriendChatList", "FamilyChatList"};
    const char* const names[] = {"chatmode", "friendchatmode", "Familychatmode"};
    // The two arrays run in the same order, so one index names a pane and its button. Hidden panes
    // must be disabled as well as invisible, or they could still take clicks.
    const auto expectShown = [&](int shown, const char* when) {
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(Control(panes[p])->IsVisible(), p == shown) << when << " " << panes[p];
            EXPECT_EQ(Control(panes[p])->IsDisabled(), p != shown) << when << " " << panes[p];
            EXPECT_EQ(Control(names[p])->IsVisible(), p == shown) << when << " " << names[p];
        }
    };
    CCtlBase* menu = Control("chatmodemenu");
    expectShown(0, "at start");
    EXPECT_FALSE(menu->IsVisible());
    struct Step {
        const char* opener;
        const char* choice;
        int shown;
    };
    // Each opener is the button of the pane the step before left showing, since the other two
    // buttons are hidden. The last step goes from the first pane straight to the third.
    const Step steps[] = {{"chatmode", "chatmode_friend", 1},
                          {"friendchatmode", "chatmode_family", 2},
                          {"Familychatmode", "chatmode_cur", 0},
                          {"chatmode", "chatmode_family", 2}};
    for (const Step& s : steps) {
        Click(s.opener);
        EXPECT_TRUE(menu->IsVisible() && !menu->IsDisabled()) << s.opener;
        Click(s.choice);
        EXPECT_FALSE(menu->IsVisible()) << s.choice;
        expectShown(s.shown, s.choice);
    }
    // The pane shown does not change where a line goes.
    Type("hello");
    Enter();
    ASSERT_EQ(net.sent.size(), 1u);
    // The family pane is showing, yet a line without a prefix is lobby chat: for a line sent with
    // Enter, its text decides the kind.
    EXPECT_EQ(net.sent[0].GetID(), kMsgLobbyChatReq);
}

TEST_F(ScreenChatTest, TheLoudspeakerButtonSendsWhileMessagesAreLeftAndCountsTheEchoes)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    CCtlBase* button = Control("ChatSendButton");
    struct State {
        std::int32_t speaker;
        std::uint32_t small, big;
        bool enabled;
        std::string tip;
    };
    // Only the count of the loudspeaker in use matters: four small ones do not enable the button
    // while the big one is chosen and has none left. With none chosen it is disabled whatever the
    // counts.
    const State states[] = {
        {kSmallSpeakerItem, 2, 0, true, G("剩余小喇叭个数: 2")},
        {kBigSpeakerItem, 0, 1, true, G("剩余大喇叭个数: 1")},
        {kBigSpeakerItem, 4, 0, false, G("剩余大喇叭个数: 0")},
        {kNoItem, 4, 4, false, ""},
    };
    for (const State& s : states) {
        Arm(s.speaker, s.small, s.big);
        chat->RefreshSpeakerButton();
        EXPECT_EQ(!button->IsDisabled(), s.enabled) << s.tip;
        EXPECT_EQ(Tip("ChatSendButton"), s.tip);
    }

    Arm(kSmallSpeakerItem, 2, 0);
    local->activeItems[SUserInfo::kMessageStyle].code = kRedMessageStyle;
    local->styleCount100070 = 5;
    chat->RefreshSpeakerButton();
    Frame();
    Type("hey");
    Click(button);
    // The style travels before the text as 32 bits, low byte first: E6 86 01 00 is 100070. The
    // length is 4 + 4 + 4 = 12, so 0x0C.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{{0x0C, 0x00, 0xFD, 0x07, 0xE6, 0x86, 0x01, 0x00, 'h', 'e', 'y', 0x00}}));
    EXPECT_EQ(EditText(), "");
    // Sending spends nothing. The count falls when the server echoes the broadcast under the
    // player's own name, so a refused one costs nothing.
    EXPECT_EQ(local->smallSpeakerCount, 2u);
    // The same line again within 5000 ms: the warning; the line is kept.
    At(14000);
    // 4000 ms after the first: typed chat would let the same line through by now, but the
    // loudspeaker has the longer limit.
    Type("hey");
    Click(button);
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(EditText(), "hey");
    EXPECT_EQ(Lines(CScreenChat::kAllPane).back(), (Line{kChatFloodWarning, kYellow, ""}));

    // Someone else's broadcast spends nothing; one's own spends one.
    Receive(kMsgSmallSpeakerAck, Payload().i32(0).str("Bo").u32(100069).str("x"));
    EXPECT_EQ(local->smallSpeakerCount, 2u);
    Receive(kMsgSmallSpeakerAck, Payload().i32(0).str("Me").u32(100070).str("hey"));
    EXPECT_EQ(local->smallSpeakerCount, 1u);
    // The style's own count falls along with the loudspeaker's, from 5 to 4.
    EXPECT_EQ(local->styleCount100070, 4u);
    EXPECT_FALSE(button->IsDisabled());
    EXPECT_EQ(Tip("ChatSendButton"), G("剩余小喇叭个数: 1"));
    Receive(kMsgSmallSpeakerAck, Payload().i32(0).str("Me").u32(100070).str("hey"));
    EXPECT_EQ(local->smallSpeakerCount, 0u);
    // The echo alone disables the button and rewrites its tip; the test does not call
    // RefreshSpeakerButton here.
    EXPECT_TRUE(button->IsDisabled());
    EXPECT_EQ(Tip("ChatSendButton"), G("剩余小喇叭个数: 0"));
    // A disabled button takes no click.
    At(30000);
    // 20000 ms after the last broadcast, so no flood limit can be what holds this line back.
    Type("more");
    Click(button);
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(EditText(), "more");
}

TEST_F(ScreenChatTest, AnEmotePickedJoinsTheLine)
{
    ASSERT_NO_FATAL_FAILURE(OpenLobby());
    Type("hi");
    Click("expression");
    ASSERT_TRUE(picker.GetRoot()->IsVisible());
    Click("BtExpSel_1");
    // The emote is joined on without a blank and, as the line was not empty, waits there to be
    // sent.
    EXPECT_EQ(EditText(), "hi/GO");
    EXPECT_TRUE(EditHasKeys());
    EXPECT_TRUE(net.sent.empty());
    // Past the table: nothing.
    picker.GetListeners().Fire1(48);
    EXPECT_EQ(EditText(), "hi/GO");

    // The joined line is cut on a character, not inside one.
    const std::string start = G("/开始");
    struct Case {
        std::size_t lineBytes;
        std::size_t want;
    };
    // The emote is 5 bytes, a slash and two characters of two bytes, and the joined line may hold
    // 259. After 254 bytes it just fits. After 255 the second character would end at 260, so it is
    // left out whole and 258 remain; after 257 only the slash fits, again 258. A line of 259 takes
    // nothing.
    for (const Case c : {Case{250, 255}, Case{254, 259}, Case{255, 258}, Case{257, 258}, Case{259, 259}}) {
        const std::string line(c.lineBytes, 'a');
        const std::string joined = CScreenChat::AppendEmote(line, start);
        EXPECT_EQ(joined, (line + start).substr(0, c.want)) << c.lineBytes;
    }
}

TEST_F(ScreenChatTest, TheRoomFormHasOnePaneAndSendsALoneEmoteAtOnce)
{
    testing_support::WriteFileBytes("roomchat.xml",
                                    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                                    "<Screen name=\"RoomChat\">\n"
                                    "  <TextList name=\"ChatList\" x=\"10\" y=\"300\" w=\"300\" h=\"120\" height=\"16\">\n"
                                    "    <Columns count=\"1\"><Column width=\"280\" color=\"FFFFFFFF\"/></Columns>\n"
                                    "  </TextList>\n"
                                    "  <EditBox name=\"ChatEdit\" x=\"10\" y=\"430\" w=\"300\" h=\"24\" limittext=\"50\"/>\n"
                                    "</Screen>\n");
    // The layout was just written as a loose file, so the archive folder is cleared, and the path
    // cache too, lest an earlier lookup hide the new file.
    ClearArcFolder();
    platform::ClearPathCache();
    ui.CreateMainScreen("roomchat.xml");
    chat.emplace(filter, EChatForm::kRoom);
    // The picker's own controls are not built in this test; picks are made by firing its listeners
    // directly.
    chat->Bind(&picker);
    edit = dynamic_cast<CCtlEdit*>(ui.FindControl("ChatEdit"));
    ASSERT_NE(edit, nullptr);
    // In this form the pane is the control "ChatList", not the lobby's "AllChatList", under the
    // same pane value.
    ASSERT_NE(chat->GetPane(CScreenChat::kAllPane), nullptr);
    Frame();

    // An untargeted line is room chat.
    Type("hi");
    Enter();
    // The same kind of line that the lobby sends as 0x07DC goes out here as 0x0BC3.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{{0x07, 0x00, 0xC3, 0x0B, 'h', 'i', 0x00}}));
    // An emote over an empty line goes at once, through the flood check.
    At(11500);
    // 1500 ms after "hi", beyond the 1000 ms limit for a different line, so the emote goes out.
    picker.GetListeners().Fire1(1);
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(RecordingNet::Frame(net.sent[1]), (Bytes{0x08, 0x00, 0xC3, 0x0B, '/', 'G', 'O', 0x00}));
    EXPECT_EQ(EditText(), "");
    At(12000);
    // The same emote 500 ms later falls within the 3000 ms for a repeated line and gets the
    // warning, just as typed text would.
    picker.GetListeners().Fire1(1);
    EXPECT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(Lines(CScreenChat::kAllPane), (std::vector<Line>{{kChatFloodWarning, kYellow, ""}}));
    // Whispers land in the one pane.
    Receive(kMsgWhisperAck, Payload().str("Bo").str("yo"));
    EXPECT_EQ(Lines(CScreenChat::kAllPane).back(), (Line{"Bo" + G("对你说:") + "yo", kCyan, "Bo"}));
}
