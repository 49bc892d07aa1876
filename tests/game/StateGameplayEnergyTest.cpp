// The song screen's shortcut keys, pressed through its layout's shortcut
// window, and its gauges on the sample installation: the fixed cameras,
// the onlooker's way back to the lobby, the energy burst from the key to
// its end, the scroll speed, the life marker, the energy intro and the level
// announcements, the other dancers' show-time dances and the expression
// pictures over the dancers.
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/EditCore.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "System/BillboardSet.h"
#include "System/CameraMgr.h"
#include "System/InputMap.h"
#include "System/ScreenEffect.h"
#include "System/UIPicMgr.h"
#include "platform/Gbk.h"
#include "tests/game/SongScreenFixture.h"
#include "world/Avatar.h"

#include <SDL.h>
#include <cstring>

namespace {

// DirectInput codes.
constexpr std::uint32_t kQ = 16, kEnter = 28, kSpace = 57, kF2 = 60, kF5 = 63, kF6 = 64;
constexpr std::uint32_t kKeyDownEvent = 12, kLeftPress = 1, kLeftRelease = 4;
constexpr std::uint16_t kRoomLeaveAck = 3006;

using Bytes = std::vector<std::uint8_t>;

// A version 0 dance script whose sections have these unit lengths and no
// moves.
Bytes ScriptOf(const std::vector<std::uint32_t>& units)
{
    Bytes b(272 + 12 * units.size(), 0);
    std::memcpy(b.data(), "PAS00000", 8);
    const auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = std::uint8_t(v >> (8 * i));
    };
    put(268, std::uint32_t(units.size()));
    for (std::size_t s = 0; s < units.size(); ++s)
        put(272 + 12 * s + 4, units[s]);
    return b;
}

std::vector<SReplayEvent> EventsOf(const CReplay* replay, std::int32_t type)
{
    std::vector<SReplayEvent> events;
    if (replay)
        for (const SReplayEvent& event : replay->GetEvents())
            if (event.type == type)
                events.push_back(event);
    return events;
}

} // namespace

class GameplayEnergyTest : public SongScreenTest {
protected:
    void Key(std::uint32_t code, std::uint32_t flags = 0) { ui.HandleInput(InputEvent{kKeyDownEvent, code, flags}); }
    // A key as the window has it: the text fields see it first, with the
    // text it types, and the input manager hands it to the UI after them.
    void Type(std::int32_t scancode, std::uint32_t code, const std::string& text = {})
    {
        platform::WindowMessage key;
        key.type = platform::WindowMessage::kKeyDown;
        key.a = scancode;
        key.c = text.empty() ? 1 : 0;
        EditRegistry::EditWndProc(key);
        if (!text.empty()) {
            platform::WindowMessage typed;
            typed.type = platform::WindowMessage::kTextInput;
            typed.text = text;
            EditRegistry::EditWndProc(typed);
        }
        Key(code);
    }
    CCtlEdit* ChatEdit() { return Control<CCtlEdit>("ChatEdit"); }
    // A left click in the middle of the chat line, then a frame.
    void ClickChat()
    {
        const RECT& box = ChatEdit()->m_rect;
        const D3DXVECTOR2 at = ChatEdit()->LocalToScreen(
            D3DXVECTOR2(float(box.right - box.left) / 2, float(box.bottom - box.top) / 2));
        for (const std::uint32_t type : {kLeftPress, kLeftRelease})
            ui.HandleInput(InputEvent{type, 0, std::uint32_t(at.x) | std::uint32_t(at.y) << 16});
        Step();
    }
    // The song at section `section` of a script of these unit lengths, a
    // second a unit.
    void UseScript(const std::vector<std::uint32_t>& units, std::int32_t section)
    {
        for (std::size_t i = 0; i < 6; ++i)
            if (CDancer* dancer = screen->GetDancer(i))
                dancer->SetDance(nullptr, 0);
        auto script = std::make_unique<CDanceScript>();
        ASSERT_TRUE(script->LoadFromMemory(ScriptOf(units)));
        screen->danceScript = std::move(script);
        screen->msPerUnit = 1000;
        SectionIndex() = section;
        PlayPhase() = CStateGameplay::kPhaseSections;
    }
    // The local dancer past the first `level` thresholds of its own.
    void ReachLevel(std::uint8_t level, std::int32_t energy)
    {
        CDancer* dancer = screen->GetLocalDancer();
        dancer->energyLevels = {60, 92, 160};
        dancer->energy = energy;
        screen->energyLevel = level;
    }
    std::uint8_t EnergyLevel() { return screen->energyLevel; }
    std::uint32_t& BurstStamp() { return screen->burstStamp; }
    std::uint32_t& BurstLength() { return screen->burstLength; }
    std::uint8_t& KeysEnabled() { return screen->keysEnabled; }
    std::uint8_t AnnouncedLevel() { return screen->announcedLevel; }
    std::uint8_t IntroStep() { return screen->introStep; }
    std::uint32_t IntroStamp() { return screen->introStamp; }
    const CScreenEffect* Gauge() { return screen->GetEnergyGauge(); }
    CCamera* FixedCamera(std::size_t i) { return screen->cameras[i].get(); }
    void RunEnergyIntro(std::uint32_t d) { screen->RunEnergyIntro(d); }
    void UpdateExpressions() { screen->UpdateExpressions(); }
    std::uint32_t& ExpressionStamp() { return screen->expressionStamp; }
    auto& Play(std::size_t index) { return screen->dancerPlay[index]; }
    std::int32_t Bar(const std::string& name)
    {
        const auto* bar = Control<CCtlProgressBar>(name);
        return bar ? bar->GetPos() : -1;
    }

    CCameraMgr cameraMgr;
};

TEST_F(GameplayEnergyTest, F2StepsThroughTheFixedCamerasAndTheSeventhPressGoesBackToThePath)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(screen->GetCameraIndex(), -1);
    for (std::int32_t press = 0; press < 6; ++press) {
        Key(kF2);
        EXPECT_EQ(screen->GetCameraIndex(), press);
        EXPECT_EQ(cameraMgr.GetCurrentCamera(), FixedCamera(std::size_t(press)));
        EXPECT_TRUE(cameraMgr.IsShowTime());
    }
    Key(kF2);
    EXPECT_EQ(screen->GetCameraIndex(), -1);
    EXPECT_FALSE(cameraMgr.IsShowTime());
    // The keys are nobody's once the instant replay has taken them.
    KeysEnabled() = 0;
    Key(kF2);
    EXPECT_EQ(screen->GetCameraIndex(), -1);
}

TEST_F(GameplayEnergyTest, CtrlQTakesAnOnlookerBackToTheLobbyOnceTheServerAgrees)
{
    const Bytes leaveReq = {0x04, 0x00, 0xBD, 0x0B};
    const std::string waitText = gbk::FromUtf8("退回大厅……");
    {
        SCOPED_TRACE("a dancer");
        Seat(0, "Host", true);
        ASSERT_NO_FATAL_FAILURE(Open());
        Key(kQ, kInputCtrl);
        EXPECT_TRUE(Sent().empty());
        EXPECT_FALSE(ui.IsMessageBoxShown());
    }
    // The song left, its room is seated again.
    states.reset();
    Seat(0, "Host");
    Seat(9, "Watcher", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(screen->IsOnlooker());
    for (const std::uint32_t flags : {0u, kInputAlt, kInputShift}) {
        Key(kQ, flags);
        EXPECT_TRUE(Sent().empty()) << flags;
    }

    Key(kQ, kInputCtrl);
    ASSERT_EQ(Sent(), std::vector<Bytes>{leaveReq});
    EXPECT_TRUE(net.replies[0]);
    EXPECT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxType(), 0);
    EXPECT_EQ(ui.GetMessageBoxText(), waitText);
    // A second press while the first waits asks nothing more.
    Key(kQ, kInputCtrl);
    EXPECT_EQ(Sent().size(), 1u);

    // Refused: the box goes and the onlooker watches on.
    Receive(kRoomLeaveAck, Payload().i32(7));
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_EQ(screen->GetNextScreen(), -1);
    Step(3);
    EXPECT_EQ(states->GetCurrentStateId(), 8);

    // Granted: the screen fades out to the lobby.
    net.sent.clear();

    Key(kQ, kInputCtrl);
    ASSERT_EQ(Sent(), std::vector<Bytes>{leaveReq});
    Receive(kRoomLeaveAck, Payload().i32(0));
    EXPECT_EQ(screen->GetNextScreen(), 3);
    for (int i = 0; i < 200 && states->GetCurrentStateId() == 8; ++i)
        Step();
    EXPECT_EQ(states->GetCurrentStateId(), 3);
}

TEST_F(GameplayEnergyTest, TheBurstSendsItsSectionsOnceAndLastsWhatTheScriptHasLeft)
{
    Seat(0, "Host", true);
    room.modeRule = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    // Two seconds a section, a section without length at 20 and the
    // script's end after section 39.
    std::vector<std::uint32_t> units(40, 2);
    units[20] = 0;
    ASSERT_NO_FATAL_FAILURE(UseScript(units, 3));

    // Space at section 3 under level 0 (8000 ms): sections 4 to 7; the
    // frame: size 7, id 4046, first section 4, 4 sections, level 0.
    ReachLevel(0, 70);
    Key(kSpace);
    ASSERT_EQ(Sent(), (std::vector<Bytes>{{0x07, 0x00, 0xCE, 0x0F, 4, 4, 0}}));
    EXPECT_FALSE(net.replies[0]);
    EXPECT_TRUE(screen->IsEnergyBurst());
    EXPECT_EQ(BurstLength(), 8000u);
    EXPECT_TRUE(screen->GetNotePlayer()->GetEngine().IsAutoPlay());
    EXPECT_TRUE(Visible("EnergyEft1"));
    EXPECT_TRUE(Visible("EnergyLevel1"));
    EXPECT_FALSE(Visible("space"));
    // Neither key starts a second burst while one runs.
    Key(kSpace);
    Key(kEnter);
    EXPECT_EQ(Sent().size(), 1u);

    const std::vector<std::uint32_t> longScript(300, 2);
    const struct Case {
        const char* what;
        const std::vector<std::uint32_t>& script;
        std::int32_t section;
        std::uint8_t level;
        std::uint32_t key;
        Bytes frame; // empty: no burst
        std::uint32_t length;
    } cases[] = {
        {"level 1 with Enter", units, 3, 1, kEnter, {0x07, 0x00, 0xCE, 0x0F, 4, 6, 1}, 12000},
        {"level 2 up to the section without length", units, 15, 2, kSpace, {0x07, 0x00, 0xCE, 0x0F, 16, 4, 2}, 8000},
        {"near the end: the two sections left", units, 37, 2, kSpace, {0x07, 0x00, 0xCE, 0x0F, 38, 2, 2}, 4000},
        {"in the last section: nothing left", units, 39, 0, kSpace, {}, 0},
        {"from the last section a byte holds", longScript, 253, 0, kSpace, {0x07, 0x00, 0xCE, 0x0F, 254, 4, 0}, 8000},
        {"from past it", longScript, 254, 0, kSpace, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(UseScript(c.script, c.section));
        EnergyBurst() = 0;
        BurstLength() = 0;
        net.sent.clear();
        ReachLevel(c.level, 170);
        Key(c.key);
        if (c.frame.empty()) {
            EXPECT_TRUE(Sent().empty());
            EXPECT_FALSE(screen->IsEnergyBurst());
        } else {
            EXPECT_EQ(Sent(), std::vector<Bytes>{c.frame});
            EXPECT_TRUE(screen->IsEnergyBurst());
        }
        EXPECT_EQ(BurstLength(), c.length);
    }

    // Without a level reached, or before the dance sections, nothing.
    for (const bool sections : {false, true}) {
        EnergyBurst() = 0;
        net.sent.clear();
        SectionIndex() = 3;
        ReachLevel(sections ? 255 : 0, 70);
        PlayPhase() = sections ? CStateGameplay::kPhaseSections : CStateGameplay::kPhaseNotes;
        Key(kSpace);
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(GameplayEnergyTest, SpaceAndReturnTypedIntoTheChatLineAreTheLinesAndTheNextOnesStartTheBurst)
{
    Seat(0, "Host", true);
    room.modeRule = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript(std::vector<std::uint32_t>(40, 2), 3));
    ReachLevel(0, 70);
    constexpr std::uint16_t kEnergyBurstReq = 4046;

    ClickChat();
    ASSERT_TRUE(ChatEdit()->GetEditCore()->IsFocused());
    Later(4000);
    net.sent.clear();
    Type(SDL_SCANCODE_H, 35, "h");
    Type(SDL_SCANCODE_SPACE, kSpace, " ");
    Type(SDL_SCANCODE_I, 23, "i");
    Type(SDL_SCANCODE_RETURN, kEnter);
    // The line goes out as room chat, and nothing else.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x08, 0x00, 0xC3, 0x0B, 'h', ' ', 'i', 0x00}}));
    EXPECT_FALSE(screen->IsEnergyBurst());
    EXPECT_FALSE(ChatEdit()->GetEditCore()->IsFocused());

    // The sent line gave the keys back: the next return is the burst's.
    Step();
    net.sent.clear();
    Type(SDL_SCANCODE_RETURN, kEnter);
    EXPECT_EQ(FramesSent(kEnergyBurstReq).size(), 1u);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(screen->IsEnergyBurst());

    // So is a space while the line does not hold the keys, even with a
    // line typed and left in it.
    EnergyBurst() = 0;
    BurstLength() = 0;
    ClickChat();
    Type(SDL_SCANCODE_A, 30, "a");
    Type(SDL_SCANCODE_SPACE, kSpace, " ");
    EXPECT_FALSE(screen->IsEnergyBurst());
    EditRegistry::SetFocusInput(nullptr);
    Step();
    net.sent.clear();
    Type(SDL_SCANCODE_SPACE, kSpace, " ");
    EXPECT_EQ(FramesSent(kEnergyBurstReq).size(), 1u);
    EXPECT_EQ(std::string(ChatEdit()->GetEditCore()->GetText()), "a ");
}

TEST_F(GameplayEnergyTest, TheBurstDrainsTheEnergyToWhatWasAboveItsLevelAndEndsThere)
{
    Seat(0, "Host", true);
    room.modeRule = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript(std::vector<std::uint32_t>(40, 2), 3));
    CDancer* dancer = screen->GetLocalDancer();
    ReachLevel(0, 70);
    Key(kSpace);
    ASSERT_TRUE(screen->IsEnergyBurst());
    // The show cameras run the burst; a fixed camera chosen meanwhile is
    // kept past its end.
    EXPECT_TRUE(cameraMgr.IsShowTime());
    Key(kF2);
    // Until the section boundary starts its clock the burst takes nothing.
    screen->UpdateGauges();
    EXPECT_EQ(dancer->energy, 70);
    EXPECT_TRUE(screen->IsEnergyBurst());

    BurstStamp() = now;
    const struct Moment {
        std::uint32_t at;    // ms into the burst
        std::int32_t energy; // 10 above level 0's 60, plus 60 of 8000 ms left
        bool running;
    } moments[] = {{0, 70, true}, {2000, 55, true}, {5000, 32, true}, {7900, 10, false}};
    const std::uint32_t start = now;
    for (const Moment& s : moments) {
        SCOPED_TRACE(s.at);
        Later(start + s.at - now);
        screen->UpdateGauges();
        EXPECT_EQ(dancer->energy, s.energy);
        EXPECT_EQ(screen->IsEnergyBurst(), s.running);
    }
    // Over: the field plays by the keys again, no level stands, the replay
    // has the burst's end at the local seat.
    EXPECT_FALSE(screen->GetNotePlayer()->GetEngine().IsAutoPlay());
    EXPECT_EQ(EnergyLevel(), 255);
    EXPECT_EQ(BurstStamp(), 0u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(Visible("EnergyLevel" + std::to_string(n)));
    const auto ends = EventsOf(screen->GetReplay(), 23);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].subject, 0);
    EXPECT_EQ(cameraMgr.GetCurrentCamera(), FixedCamera(0));
    EXPECT_TRUE(cameraMgr.IsShowTime());
    // The energy left is the dancer's to gain from.
    screen->UpdateGauges();
    EXPECT_EQ(dancer->energy, 10);
}

TEST_F(GameplayEnergyTest, F5AndF6StepTheScrollSpeedAndStopAtItsEnds)
{
    Seat(0, "Host", true);
    room.speedIndex = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    const CNewNote& engine = screen->GetNotePlayer()->GetEngine();
    ASSERT_EQ(engine.GetScrollSpeed(), 1.0f);
    const std::vector<float> speeds = {1, 1.5f, 2, 2.5f, 3, 4, 5, 6, 8};
    for (std::size_t i = 1; i < speeds.size(); ++i) {
        Key(kF5);
        EXPECT_EQ(engine.GetScrollSpeed(), speeds[i]);
    }
    Key(kF5);
    EXPECT_EQ(engine.GetScrollSpeed(), 8.0f);
    for (std::size_t i = speeds.size() - 1; i-- > 0;) {
        Key(kF6);
        EXPECT_EQ(engine.GetScrollSpeed(), speeds[i]);
    }
    Key(kF6);
    EXPECT_EQ(engine.GetScrollSpeed(), 1.0f);
}

TEST_F(GameplayEnergyTest, TheLifeMarkerRidesTheBarAndTheFullMarkShowsAtFullLife)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    CDancer* dancer = screen->GetLocalDancer();
    // The sample layout: the bar at x 38, 158 wide; the marker 28 wide over
    // -150 to 1000, whose value leads the life by 1150 x 14 / 28.
    const struct Case {
        std::int32_t life;
        bool marker;
        float x;
        std::int32_t value;
        bool full;
    } cases[] = {
        {-150, false, 0, 0, false}, {-149, true, 38, 426, false}, {0, true, 44, 575, false},
        {100, true, 58, 675, false}, {600, true, 127, 1000, false}, {999, true, 181, 1000, false},
        {1000, true, 182, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        dancer->hp = c.life;
        screen->UpdateGauges();
        EXPECT_EQ(Bar("myhp_progress"), std::max(c.life, -150));
        EXPECT_EQ(Visible("HpEft_Progress"), c.marker);
        if (c.marker) {
            EXPECT_EQ(Control("HpEft_Progress")->m_x, c.x);
            EXPECT_EQ(Bar("HpEft_Progress"), c.value);
        }
        EXPECT_EQ(Visible("MyFullHp"), c.full);
    }
}

TEST_F(GameplayEnergyTest, TheEnergyIntroRunsTheGaugeUpAndTheLevelsAreAnnouncedAsTheyComeAndGo)
{
    Seat(0, "Host", true);
    room.modeRule = 1;
    ASSERT_NO_FATAL_FAILURE(Open(false));
    const std::array<std::int32_t, 3> thresholds = screen->GetEnergyThreshold();
    Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
    Step(1, 100);
    EXPECT_EQ(Gauge(), nullptr);
    // From 800 ms the gauge runs up the three thresholds, 1200 ms a step.
    while (game.GetNow() - std::uint32_t(screen->GetReadyValue()) < 900)
        Step(1, 100);
    ASSERT_NE(Gauge(), nullptr);
    EXPECT_TRUE(Visible("WinMyEnergy"));
    EXPECT_FALSE(Visible("myenergy_progress_g"));
    EXPECT_EQ(Gauge()->GetTargetValue(), thresholds[0]);
    EXPECT_EQ(IntroStep(), 1);
    Step(13, 100);
    EXPECT_EQ(IntroStep(), 2);
    EXPECT_EQ(Gauge()->GetTargetValue(), thresholds[1]);
    Step(12, 100);
    EXPECT_EQ(IntroStep(), 3);
    EXPECT_EQ(Gauge()->GetTargetValue(), thresholds[2]);
    // Once at the top it drops back to no energy; the song starts at 6200.
    Step(12, 100);
    EXPECT_EQ(IntroStamp(), 0u);
    EXPECT_EQ(Gauge()->GetTargetValue(), 0);
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseIntro);
    while (screen->GetPlayPhase() == CStateGameplay::kPhaseIntro && game.GetNow() - std::uint32_t(screen->GetReadyValue()) < 6300)
        Step(1, 100);
    EXPECT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);

    // Level 0 reached: announced once the gauge shows it, the first time
    // bar filling over its 1500 ms, then the level's pictures and the hint.
    CDancer* dancer = screen->GetLocalDancer();
    dancer->energy = thresholds[0] + 5;
    for (int i = 0; i < 3; ++i) {
        Later(600);
        screen->UpdateGauges();
    }
    EXPECT_EQ(EnergyLevel(), 0);
    ASSERT_EQ(AnnouncedLevel(), 0);
    Later(1000);
    screen->UpdateGauges();
    EXPECT_EQ(Bar("EnergyProgress1"), 1000);
    EXPECT_FALSE(Visible("space"));
    Later(600);
    screen->UpdateGauges();
    EXPECT_TRUE(Visible("EnergyEft1"));
    EXPECT_TRUE(Visible("EnergyLevel1"));
    EXPECT_TRUE(Visible("space"));

    // Below it again: the bar empties over 500 ms, then nothing shows.
    dancer->energy = thresholds[0] - 1;
    screen->UpdateGauges();
    EXPECT_EQ(EnergyLevel(), 255);
    EXPECT_EQ(AnnouncedLevel(), 255);
    Later(200);
    screen->UpdateGauges();
    EXPECT_EQ(Bar("EnergyProgress1"), 300);
    Later(1400);
    screen->UpdateGauges();
    EXPECT_FALSE(Visible("EnergyEft1"));
    EXPECT_FALSE(Visible("EnergyLevel1"));
    EXPECT_FALSE(Visible("space"));
}

TEST_F(GameplayEnergyTest, AnotherDancersShowTimeDanceRunsFromItsStartSectionToItsEnd)
{
    Seat(0, "Host", true);
    Seat(2, "Second");
    room.modeRule = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& other = Play(1);
    other.burstStart = 4;
    other.burstEnd = 7;
    other.burstLevel = 1;
    other.burstTime = 6500;
    SectionIndex() = 3;
    screen->UpdateShowTimeDances();
    EXPECT_EQ(other.burstDance, 0);
    EXPECT_TRUE(EventsOf(screen->GetReplay(), CReplay::kShowTimeStartEvent).empty());

    SectionIndex() = 4;
    screen->UpdateShowTimeDances();
    EXPECT_EQ(other.burstDance, 1);
    EXPECT_EQ(other.burstLevel, 255);
    EXPECT_EQ(other.burstTime, 0u);
    const auto starts = EventsOf(screen->GetReplay(), CReplay::kShowTimeStartEvent);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].subject, 2);
    EXPECT_EQ(starts[0].e, 1);
    EXPECT_EQ(starts[0].d, 6500);

    SectionIndex() = 6;
    screen->UpdateShowTimeDances();
    EXPECT_EQ(other.burstDance, 1);
    EXPECT_TRUE(EventsOf(screen->GetReplay(), 23).empty());
    SectionIndex() = 7;
    screen->UpdateShowTimeDances();
    EXPECT_EQ(other.burstDance, 0);
    EXPECT_EQ(other.burstEnd, 0);
    const auto ends = EventsOf(screen->GetReplay(), 23);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].subject, 2);
    // Once over, the same sections start nothing again.
    screen->UpdateShowTimeDances();
    EXPECT_EQ(EventsOf(screen->GetReplay(), CReplay::kShowTimeStartEvent).size(), 1u);
}

TEST_F(GameplayEnergyTest, AnExpressionCyclesForThreeSecondsAndStopsOnItsLastFrame)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open());
    auto& play = Play(0);
    CBillboardSet* board = play.expressionBoard;
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetParent(), screen->GetLocalDancer()->GetAvatar());
    EXPECT_EQ(board->GetBillboardCount(), 1u);
    const TextureHandle empty = pictures.GetPic("Expressions\\empty.an");
    EXPECT_EQ(board->GetTexture(), empty);

    // Five frames, 250 ms a tick: at 3000 ms the second frame shows, so the
    // expression runs on to its fifth.
    std::vector<TextureHandle> frames;
    for (const char* name : {"PlayingExp\\Miss10.an", "PlayingExp\\Miss20.an", "PlayingExp\\Miss50.an",
                             "PlayingExp\\Miss100.an", "PlayingExp\\Combo50.an"})
        frames.push_back(pictures.GetPic(name));
    play.expressionFrames = frames;
    play.expressionFrame = 0;
    play.expressionStart = now;
    ExpressionStamp() = now;
    for (std::uint32_t tick = 1; tick <= 14; ++tick) {
        SCOPED_TRACE(tick);
        Later(250);
        UpdateExpressions();
        ASSERT_EQ(play.expressionFrames.size(), 5u);
        EXPECT_EQ(play.expressionFrame, tick % 5);
        EXPECT_EQ(board->GetTexture(), frames[tick % 5]);
    }
    Later(250);
    UpdateExpressions();
    EXPECT_TRUE(play.expressionFrames.empty());
    EXPECT_EQ(board->GetTexture(), empty);
    // A tick comes no more often than every 200 ms.
    play.expressionFrames = frames;
    play.expressionFrame = 0;
    play.expressionStart = now;
    Later(150);
    UpdateExpressions();
    EXPECT_EQ(play.expressionFrame, 0u);
}
