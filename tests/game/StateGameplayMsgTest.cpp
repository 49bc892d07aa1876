// What reaches the song screen during a song, on the sample installation:
// the other dancers' section reports that keep them in step and their
// scores on screen, a player leaving with the last dancer moved into the
// freed slot, and the chat under the note field.
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/EditCore.h"
#include "Note/Replay.h"
#include "System/InputMap.h"
#include "game/ChatSend.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"
#include "tests/game/SongScreenFixture.h"

#include <SDL.h>

#include <bit>
#include <iterator>
#include <utility>

namespace {

constexpr std::uint16_t kSectionReportAck = 4015, kRoomLeaveBCAck = 3007, kRoomChatAck = 3012;
constexpr std::uint32_t kLeftPress = 1, kLeftRelease = 4;
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kCyan = 0xFF1EFFFF, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

struct Counts {
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0;
};

// SectionReportAck as the server relays it; the bonus only under the
// energy rule.
Payload Report(std::uint8_t seat, std::uint32_t section, float length, std::uint32_t score, std::int32_t gauge,
               Counts c = {}, std::optional<std::uint32_t> bonus = std::nullopt)
{
    Payload p;
    p.u8(seat).u32(section).u32(std::bit_cast<std::uint32_t>(length)).u32(score).i32(gauge);
    p.u32(c.perfect).u32(c.great).u32(c.bad).u32(c.miss);
    if (bonus)
        p.u32(*bonus);
    return p;
}

// RoomLeaveBCAck: the seat, the host's seat, the wedding byte.
Payload Left(std::uint8_t seat) { return Payload().u8(seat).u8(0).u8(0); }

} // namespace

class SongMessagesTest : public SongScreenTest {
protected:
    struct Line {
        std::string text;
        std::uint32_t colour;
        std::string sender; // empty: none
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> Lines()
    {
        std::vector<Line> lines;
        CCtlTextList* list = Chat().GetPane(CScreenChat::kAllPane);
        EXPECT_NE(list, nullptr);
        for (std::int32_t i = 0; list && i < list->GetRowCount(); ++i) {
            const CCtlListCtrl::Row* row = list->FindRow(i);
            const std::string* sender = Chat().GetRowSender(CScreenChat::kAllPane, i);
            lines.push_back({row->cells[0].text, row->cells[0].colour, sender ? *sender : ""});
        }
        return lines;
    }
    CCtlEdit* Edit() { return Control<CCtlEdit>("ChatEdit"); }
    std::string EditText() { return Edit()->GetEditCore()->GetText(); }
    // A left click in the middle of the chat edit, then a frame.
    void ClickEdit()
    {
        const RECT& box = Edit()->m_rect;
        const D3DXVECTOR2 at =
            Edit()->LocalToScreen(D3DXVECTOR2(float(box.right - box.left) / 2, float(box.bottom - box.top) / 2));
        for (const std::uint32_t type : {kLeftPress, kLeftRelease})
            ui.HandleInput(InputEvent{type, 0, std::uint32_t(at.x) | std::uint32_t(at.y) << 16});
        Step();
    }
    // A key as the window hands it on, with the text it types.
    void Key(std::int32_t scancode, const std::string& text = {})
    {
        platform::WindowMessage key;
        key.type = platform::WindowMessage::kKeyDown;
        key.a = scancode;
        key.c = text.empty() ? 1 : 0;
        EditRegistry::EditWndProc(key);
        if (text.empty())
            return;
        platform::WindowMessage typed;
        typed.type = platform::WindowMessage::kTextInput;
        typed.text = text;
        EditRegistry::EditWndProc(typed);
    }
    bool EditHasKeys() { return Edit()->GetEditCore()->IsFocused(); }
    // The line typed into the chat edit and its return key, a while after
    // the last so that no flood check holds it.
    void TypeAndSend(const std::string& line)
    {
        Later(4000);
        net.sent.clear();
        Edit()->GetEditCore()->SetText(line.c_str());
        Edit()->FireEnter();
    }
};

TEST_F(SongMessagesTest, AReportKeepsTheReportingDancerInStepByHowLateItCame)
{
    Seat(0, "Host", true);
    Seat(1, "Second");
    ASSERT_NO_FATAL_FAILURE(Open());
    CDancer* other = screen->GetDancer(1);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(Script().GetSectionCount(), 48u);
    // Section 6, which a report of section 4 is danced in, made to differ
    // from the others: a short move, then a long one.
    DanceSection* six = Script().GetSection(6);
    ASSERT_EQ(six->moves.size(), 2u);
    six->moves[0].duration = 0.25f;
    six->moves[1].duration = 1.75f;

    enum class Follow { kSeek, kQueue, kPlay, kNothing };
    const struct Case {
        const char* what;
        std::int32_t local;      // the local screen's section
        std::uint32_t reported;  // the report's section
        Follow follow;
    } cases[] = {
        {"two sections late: into the section the screen dances, at its time", 6, 4, Follow::kSeek},
        {"one section late: waits for its section", 5, 4, Follow::kQueue},
        {"on time", 4, 4, Follow::kQueue},
        {"ahead of the local screen", 2, 4, Follow::kQueue},
        {"later still: the section from its start", 7, 4, Follow::kPlay},
        {"nothing left to dance after the script's end", 46, 46, Follow::kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other->SetDance(nullptr, 0);
        other->reportsPending = 0;
        Following(1) = 0;
        QueueOf(1).clear();
        SectionIndex() = c.local;
        // The local section began half a second ago.
        SectionStamp() = now - 500;
        Receive(kSectionReportAck, Report(1, c.reported, 2.0f, 100, 800));
        switch (c.follow) {
        case Follow::kSeek:
            // 0.5 s in: past the short first move, into the long one.
            EXPECT_EQ(other->GetMoveIndex(), 2u);
            EXPECT_EQ(other->GetSectionTime(), 0.0f);
            EXPECT_EQ(Following(1), 2);
            EXPECT_EQ(other->reportsPending, 2);
            EXPECT_TRUE(QueueOf(1).empty());
            break;
        case Follow::kQueue:
            ASSERT_EQ(QueueOf(1).size(), 1u);
            EXPECT_EQ(QueueOf(1)[0].section, 6);
            EXPECT_EQ(QueueOf(1)[0].stepValue, 2.0f);
            EXPECT_EQ(Following(1), 1);
            EXPECT_EQ(other->reportsPending, 1);
            EXPECT_EQ(other->GetMoveIndex(), 0u);
            break;
        case Follow::kPlay:
            EXPECT_EQ(other->GetMoveIndex(), 1u);
            EXPECT_EQ(other->GetSectionTime(), 1.75f);
            EXPECT_EQ(Following(1), 0);
            EXPECT_EQ(other->reportsPending, 0);
            EXPECT_TRUE(QueueOf(1).empty());
            break;
        case Follow::kNothing:
            EXPECT_EQ(other->GetMoveIndex(), 0u);
            EXPECT_EQ(Following(1), 0);
            EXPECT_TRUE(QueueOf(1).empty());
            break;
        }
    }

    // The local dancer's own report moves nothing of its dance: it dances
    // by its own judgements.
    CDancer* local = screen->GetLocalDancer();
    local->SetDance(nullptr, 0);
    SectionIndex() = 6;
    Receive(kSectionReportAck, Report(0, 4, 2.0f, 100, 800));
    EXPECT_EQ(local->GetMoveIndex(), 0u);
    EXPECT_TRUE(QueueOf(0).empty());
}

TEST_F(SongMessagesTest, AReportCountsIntoTheTotalsAndSetsTheDancersScoreAndGauge)
{
    Seat(0, "Host", true);
    Seat(2, "Second");
    Seat(8, "Watcher");
    ASSERT_NO_FATAL_FAILURE(Open());
    CDancer* local = screen->GetLocalDancer();
    CDancer* other = screen->GetDancer(1);
    ASSERT_TRUE(local && other);
    local->judgements = {5, 4, 3, 2};

    Receive(kSectionReportAck, Report(2, 0, 2.0f, 1200, 640, {7, 3, 1, 2}));
    EXPECT_EQ(other->judgements, (std::array<std::int32_t, 4>{7, 3, 1, 2}));
    EXPECT_EQ(other->points, 1200);
    EXPECT_EQ(other->hp, 640);
    // The standings follow at once: the reporting dancer leads.
    EXPECT_EQ(Label("nick0"), "Second");
    EXPECT_EQ(Label("score0"), "1200");

    // At the floor the counts no longer add up, but score and gauge still come.
    Receive(kSectionReportAck, Report(2, 1, 2.0f, 1300, -150, {1, 1, 1, 9}));
    EXPECT_EQ(other->judgements, (std::array<std::int32_t, 4>{7, 3, 1, 2}));
    EXPECT_EQ(other->points, 1300);
    EXPECT_EQ(other->hp, -150);

    // The local player's own report, echoed: the score label rolls to it;
    // his dancer keeps its life and the counts of its own judgements.
    local->hp = 900;
    Receive(kSectionReportAck, Report(0, 0, 2.0f, 2500, 100, {10, 0, 0, 0}));
    EXPECT_EQ(Control<CCtlNumLabel>("myscore")->GetTarget(), 2500);
    EXPECT_EQ(local->points, 2500);
    EXPECT_EQ(local->hp, 900);
    EXPECT_EQ(local->judgements, (std::array<std::int32_t, 4>{5, 4, 3, 2}));

    // A seat without a dancer, an onlooker's: the totals alone.
    Receive(kSectionReportAck, Report(4, 0, 2.0f, 9000, 500, {1, 0, 0, 0}));
    Receive(kSectionReportAck, Report(8, 0, 2.0f, 9000, 500, {0, 1, 0, 0}));
    EXPECT_EQ(Label("score0"), "2500");
    // A report cut short, or of a seat past the room, counts nothing.
    Receive(kSectionReportAck, Report(2, 0, 2.0f, 9000, 500, {50, 0, 0, 0}).Cut(30));
    Receive(kSectionReportAck, Report(16, 0, 2.0f, 9000, 500, {50, 0, 0, 0}));
    EXPECT_EQ(other->points, 1300);
    EXPECT_EQ(ConfirmedCounts(), (std::array<std::uint64_t, 5>{19, 5, 2, 11, 37}));

    // The reports go to the replay by seat: a first section's report
    // records the section the script starts the dancer on, then the one it
    // decides.
    const auto& steps = screen->GetReplay()->GetSteps(0, 2);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].section, 1);
    EXPECT_EQ(steps[0].value, Script().GetSectionLength(1));
    EXPECT_EQ(steps[0].life, 1000);
    EXPECT_EQ(steps[1].section, 2);
    EXPECT_EQ(steps[1].score, 1200);
    EXPECT_EQ(steps[1].life, 640);
    EXPECT_EQ(steps[2].section, 3);
    EXPECT_EQ(steps[2].life, -150);
    // The last two sections decide nothing more.
    Receive(kSectionReportAck, Report(2, 46, 2.0f, 1400, 500));
    EXPECT_EQ(screen->GetReplay()->GetSteps(0, 2).size(), 3u);
}

TEST_F(SongMessagesTest, UnderTheEnergyRuleTheGaugeIsEnergyAndTheBonusRolls)
{
    room.modeRule = 1;
    Seat(0, "Host", true);
    Seat(1, "Second");
    ASSERT_NO_FATAL_FAILURE(Open());
    Receive(kSectionReportAck, Report(1, 0, 2.0f, 300, 77, {}, 0));
    EXPECT_EQ(screen->GetDancer(1)->energy, 77);
    EXPECT_EQ(screen->GetDancer(1)->hp, 1000);
    Receive(kSectionReportAck, Report(0, 0, 2.0f, 4000, 10, {}, 250));
    EXPECT_EQ(Control<CCtlNumLabel>("myscore")->GetTarget(), 4000);
    EXPECT_EQ(Control<CCtlNumLabel>("EnergyScore")->GetTarget(), 4000);
    EXPECT_EQ(Control<CCtlNumLabel>("EnergyBonus")->GetTarget(), 250);
    // Without its bonus the report is cut short under this rule.
    Receive(kSectionReportAck, Report(1, 1, 2.0f, 999, 5));
    EXPECT_EQ(screen->GetDancer(1)->points, 300);
}

TEST_F(SongMessagesTest, ALeavingDancersSlotTakesTheLastDancerWithAllItKept)
{
    Seat(0, "Host", true);
    Seat(2, "Bea", false, 1);
    Seat(4, "Cy", false, 2);
    Seat(5, "Di", false, 7);
    Seat(9, "Watcher");
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(screen->GetDancerCount(), 4u);
    CDancer* host = screen->GetDancer(0);
    CDancer* di = screen->GetDancer(3);
    QueueOf(3).push_back({9, 1.5f});
    Following(3) = 1;
    ExpressionFrames(3) = {11, 12};

    Receive(kRoomLeaveBCAck, Left(2));
    EXPECT_EQ(screen->GetDancerCount(), 3u);
    EXPECT_EQ(screen->GetDancer(1), di);
    EXPECT_EQ(screen->GetDancer(3), nullptr);
    EXPECT_EQ(screen->SeatToDancer(2), CStateGameplay::kNoDancer);
    EXPECT_EQ(screen->SeatToDancer(5), 1);
    EXPECT_EQ(screen->SeatToDancer(4), 2);
    // What the screen keeps of the dancer went with it.
    ASSERT_EQ(QueueOf(1).size(), 1u);
    EXPECT_EQ(QueueOf(1)[0].section, 9);
    EXPECT_EQ(Following(1), 1);
    EXPECT_EQ(ExpressionFrames(1), (std::vector<TextureHandle>{11, 12}));
    EXPECT_TRUE(QueueOf(3).empty());
    EXPECT_TRUE(ExpressionFrames(3).empty());
    // Its plate shows its name in its team's colour; the last plate goes.
    EXPECT_EQ(PanelLabel(1)->GetText(), "Di");
    EXPECT_EQ(PanelLabel(1)->GetTextColour(), 0xFF004565u);
    EXPECT_TRUE(PanelPicture(1)->IsVisible());
    EXPECT_FALSE(PanelArrow(1)->IsVisible());
    EXPECT_FALSE(PanelPicture(3)->IsVisible());
    EXPECT_EQ(screen->GetLocalDancer(), host);
    EXPECT_TRUE(PanelArrow(0)->IsVisible());
    // The replay forgets the seat from now.
    const auto& events = screen->GetReplay()->GetEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().type, 1);
    EXPECT_EQ(events.back().subject, 2);

    // The last dancer leaving: its slot empties, nobody moves.
    Receive(kRoomLeaveBCAck, Left(4));
    EXPECT_EQ(screen->GetDancerCount(), 2u);
    EXPECT_EQ(screen->GetDancer(1), di);
    EXPECT_EQ(screen->GetDancer(2), nullptr);
    EXPECT_FALSE(PanelPicture(2)->IsVisible());

    // An onlooker leaving changes the onlookers alone; a seat past the room
    // nothing.
    EXPECT_EQ(Label("looker0"), "Watcher");
    Receive(kRoomLeaveBCAck, Left(9));
    Receive(kRoomLeaveBCAck, Left(200));
    EXPECT_EQ(Label("looker0"), "");
    EXPECT_EQ(screen->GetDancerCount(), 2u);
    EXPECT_EQ(screen->GetNextScreen(), -1);
}

TEST_F(SongMessagesTest, APlateHasItsTeamsColourFromTheSetUpAsAfterItMoves)
{
    // Teams 6 and 7 are only the server's; 9 is no team of any table.
    Seat(0, "Host", true, 1);
    Seat(2, "Bea", false, 6);
    Seat(3, "Cy", false, 9);
    Seat(5, "Di", false, 7);
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::uint32_t colours[] = {0xFFFFA500, 0xFF1F5A00, 0xFFFFFFFF, 0xFF004565};
    for (std::size_t d = 0; d < std::size(colours); ++d)
        EXPECT_EQ(PanelLabel(d)->GetTextColour(), colours[d]) << d;
    Receive(kRoomLeaveBCAck, Left(2));
    EXPECT_EQ(PanelLabel(1)->GetText(), "Di");
    EXPECT_EQ(PanelLabel(1)->GetTextColour(), colours[3]);
}

TEST_F(SongMessagesTest, TheLocalDancerMovedIntoAFreedSlotKeepsItsArrowAndIsFoundAgain)
{
    Seat(0, "Ann");
    Seat(3, "Me", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    CDancer* me = screen->GetLocalDancer();
    ASSERT_EQ(me, screen->GetDancer(1));
    Receive(kRoomLeaveBCAck, Left(0));
    EXPECT_EQ(screen->GetDancer(0), me);
    EXPECT_EQ(screen->GetLocalDancer(), me);
    EXPECT_TRUE(PanelArrow(0)->IsVisible());
    EXPECT_FALSE(PanelArrow(1)->IsVisible());
    // The standings find it in its new slot.
    screen->UpdateRanking();
    EXPECT_EQ(Label("MyCurRank"), "1");
    EXPECT_EQ(Label("PlayerCount"), "1");
}

TEST_F(SongMessagesTest, TheLocalSeatLeavingGoesToTheLobbyAndThePlayStops)
{
    Seat(0, "Me", true);
    Seat(1, "Bo");
    ASSERT_NO_FATAL_FAILURE(Open());
    Receive(kRoomLeaveBCAck, Left(0));
    EXPECT_EQ(screen->GetNextScreen(), 3);
    EXPECT_EQ(screen->GetLocalDancer(), nullptr);
    EXPECT_EQ(screen->SeatToDancer(1), 0);
    EXPECT_EQ(screen->GetDancerCount(), 1u);
    // The frames that follow reach no dancer of the song and lead to the lobby.
    for (int i = 0; i < 200 && states->GetCurrentStateId() == 8; ++i)
        Step();
    EXPECT_EQ(states->GetCurrentStateId(), 3);
}

TEST_F(SongMessagesTest, TypedLinesGoOutAsRoomChatWhispersOrFamilyChat)
{
    SUserInfo* me = Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct Case {
        const char* what;
        bool inFamily;
        std::string typed;
        Bytes frame; // empty: nothing sent
        std::string after;
    } cases[] = {
        {"room chat", true, "hi", {0x07, 0x00, 0xC3, 0x0B, 'h', 'i', 0x00}, ""},
        {"a whisper keeps its target for the next line", true, "[Bo] yo",
         {0x0A, 0x00, 0xE1, 0x07, 'B', 'o', 0x00, 'y', 'o', 0x00}, "[Bo] "},
        {"a whisper to oneself goes nowhere", true, "[Host] me", {}, ""},
        {"family chat", true, G("/家族 up"), {0x0D, 0x00, 0x69, 0x1D, 'S', 't', 'a', 'r', 's', 0x00, 'u', 'p', 0x00},
         G("/家族 ")},
        {"family chat without a family keeps the line", false, G("/家族 up"), {}, G("/家族 up")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me->inFamily = c.inFamily ? 1 : 0;
        me->familyName = c.inFamily ? "Stars" : "";
        TypeAndSend(c.typed);
        EXPECT_EQ(Sent(), c.frame.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.frame});
        EXPECT_EQ(EditText(), c.after);
    }
    // The same line again too soon: the warning in the list, the line kept.
    TypeAndSend("again");
    Edit()->GetEditCore()->SetText("again");
    Edit()->FireEnter();
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(Lines(), (std::vector<Line>{{G("请休息片刻，禁止刷屏！"), kYellow, ""}}));
}

// The lane keys are judged whoever has the keyboard, so a line sent gives
// the keys back to the lanes: what is pressed next types nothing into the
// line and the next return sends nothing. A click into the line takes them
// again.
TEST_F(SongMessagesTest, ALineSentGivesTheKeysBackToTheLanes)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(EditHasKeys());
    ClickEdit();
    ASSERT_TRUE(EditHasKeys());
    Later(4000);
    Key(SDL_SCANCODE_H, "h");
    Key(SDL_SCANCODE_I, "i");
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x07, 0x00, 0xC3, 0x0B, 'h', 'i', 0x00}}));
    EXPECT_FALSE(EditHasKeys());

    net.sent.clear();
    Later(4000);
    for (const auto& [scancode, text] : {std::pair{SDL_SCANCODE_S, "s"}, std::pair{SDL_SCANCODE_W, "w"},
                                         std::pair{SDL_SCANCODE_A, "a"}, std::pair{SDL_SCANCODE_D, "d"}}) {
        Key(scancode, text);
        Step();
    }
    EXPECT_EQ(EditText(), "");
    Key(SDL_SCANCODE_RETURN);
    Step();
    EXPECT_TRUE(net.sent.empty());

    // A whisper's return leaves its target in the line, and the keys with
    // the lanes too.
    net.sent.clear();
    Later(4000);
    ClickEdit();
    ASSERT_TRUE(EditHasKeys());
    Key(SDL_SCANCODE_LEFTBRACKET, "[Bo] yo");
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x0A, 0x00, 0xE1, 0x07, 'B', 'o', 0x00, 'y', 'o', 0x00}}));
    EXPECT_EQ(EditText(), "[Bo] ");
    EXPECT_FALSE(EditHasKeys());
    Key(SDL_SCANCODE_A, "a");
    EXPECT_EQ(EditText(), "[Bo] ");
}

TEST_F(SongMessagesTest, ReceivedChatShowsInTheListFilteredAndWithoutTheBlackListed)
{
    SUserInfo* me = Seat(0, "Host", true);
    me->familyName = "Stars";
    me->inFamily = 1;
    SUserInfo bad;
    bad.nickname = "Bad";
    bad.isBlacklisted = 1;
    players.AddPlayer(bad, false, true);
    CWordFilter::SetWordList({u"rude"});
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string filtered = gbk::FromUtf16(CWordFilter().MakeReplacement(4));
    const struct Case {
        std::uint16_t id;
        Payload payload;
        std::optional<Line> line;
    } cases[] = {
        {kRoomChatAck, Payload().str("Bo").str("hi rude"), Line{"Bo:hi " + filtered, kWhite, "Bo"}},
        {kRoomChatAck, Payload().str("Bad").str("hi"), std::nullopt},
        {kMsgWhisperAck, Payload().str("Bo").str("yo"), Line{"Bo" + G("对你说:") + "yo", kCyan, "Bo"}},
        {kMsgWhisperAck, Payload().str("Bad").str("yo"), std::nullopt},
        {kMsgWhisperFailAck, Payload().i32(0).str("Bo").str("yo"), Line{G("你对") + "Bo" + G("说:") + "yo", kCyan, "Bo"}},
        {kMsgWhisperFailAck, Payload().i32(2).str("Bo").str("yo"), Line{"Bo" + G("不在当前频道"), kCyan, "Bo"}},
        {kMsgFamilyChatAck, Payload().str("Stars").str("Cy").str("up"), Line{G("<家族>") + "Cy:up", kBlue, "Cy"}},
        {kMsgFamilyChatAck, Payload().str("Moons").str("Cy").str("up"), std::nullopt},
        {kMsgBigSpeakerAck, Payload().i32(0).str("Bad").u32(100072).str("all"),
         Line{G("[大喇叭]") + "Bad:all", 0xFF5DFF4C, "Bad"}},
        {kMsgSmallSpeakerAck, Payload().i32(1), std::nullopt},
    };
    std::vector<Line> want;
    for (const Case& c : cases) {
        Receive(c.id, c.payload);
        if (c.line)
            want.push_back(*c.line);
        EXPECT_EQ(Lines(), want) << c.id;
    }
    CWordFilter::SetWordList({});

    // A click on a line whispers to its sender; one's own line does not.
    Receive(kRoomChatAck, Payload().str("Host").str("mine"));
    CCtlTextList* list = Chat().GetPane(CScreenChat::kAllPane);
    list->SelectItem(0);
    list->GetSelectList().Fire2(list, 0);
    EXPECT_EQ(EditText(), "[Bo] ");
    Edit()->GetEditCore()->SetText("keep");
    list->SelectItem(std::int32_t(want.size()));
    list->GetSelectList().Fire2(list, std::int32_t(want.size()));
    EXPECT_EQ(EditText(), "keep");

    // The list keeps the last fifty lines.
    for (int i = 0; i < 60; ++i)
        Receive(kRoomChatAck, Payload().str("P" + std::to_string(i)).str("line"));
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front(), (Line{"P10:line", kWhite, "P10"}));
    EXPECT_EQ(lines.back(), (Line{"P59:line", kWhite, "P59"}));
    EXPECT_EQ(Chat().GetKeptSenderCount(), 50u);
}

TEST_F(SongMessagesTest, TheLoudspeakerButtonSendsAndTheOwnLineCountsItDown)
{
    SUserInfo* me = Seat(0, "Host", true);
    me->activeItems[SUserInfo::kLoudspeaker].code = kBigSpeakerItem;
    me->bigSpeakerCount = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    CCtlBase* button = Control("ChatSendButton");
    EXPECT_FALSE(button->IsDisabled());
    const auto tip = [&] {
        CCtlBase* shown = button->GetTip();
        CCtlLabel* label = shown ? shown->GetTextLabel() : nullptr;
        return label ? label->GetText() : std::string("<no tip>");
    };
    EXPECT_EQ(tip(), G("剩余大喇叭个数: 1"));

    Later(6000);
    Edit()->GetEditCore()->SetText("all");
    button->GetClickList().Fire3(0, button, 0);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x0C, 0x00, 0x04, 0x08, 0xE5, 0x86, 0x01, 0x00, 'a', 'l', 'l', 0x00}}));
    EXPECT_EQ(EditText(), "");

    // Before the song is set up a loudspeaker line waits: none is shown and
    // none spent.
    PlayPhase() = CStateGameplay::kPhaseSetUp;
    CMsg early = Payload().i32(0).str("Host").u32(100069).str("all").Msg(kMsgBigSpeakerAck);
    screen->OnMessage(early);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(me->bigSpeakerCount, 1u);
    PlayPhase() = CStateGameplay::kPhaseIntro;

    Receive(kMsgBigSpeakerAck, Payload().i32(0).str("Host").u32(100069).str("all"));
    EXPECT_EQ(Lines(), (std::vector<Line>{{G("[大喇叭]") + "Host:all", 0xFFFF8400, "Host"}}));
    EXPECT_EQ(me->bigSpeakerCount, 0u);
    EXPECT_TRUE(button->IsDisabled());
    EXPECT_EQ(tip(), G("剩余大喇叭个数: 0"));
}
