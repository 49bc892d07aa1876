/*
 * The client of the screen-frame benchmarks as the program runs it, at
 * 800x600 on the sample installation: every object of the client's start-up
 * (the timers, fonts, interface, resources, effects, music, sound, input,
 * options as a player finds them, the room, the players, the songs, a
 * connection that records what is sent, the game object), on clocks that
 * all read a time the benchmark moves 16 ms a frame, and a room filled as
 * it stands when its song starts: six dressed dancers (BenchPlayers.h) on
 * stage 4, the first keyboard song at the normal level with its keyboard
 * chart header, the first seat the local player and the host. A screen is
 * come to from the room, whose own screen is a stand-in and not measured.
 *
 * SongPlay is the song screen (screen 8) on it, some seconds into its
 * dance sections, and MatchPlay the match screen (screen 9) on the same
 * room, some seconds into its first round's; FrameCost and MeasureFrames
 * take a block of frames apart into the main thread's time outside and
 * inside the GL driver.
 */
#pragma once

#include "State/StateGameplay.h"
#include "State/StateGameplayMatch.h"

#include "2DControl/QelUIMgr.h"
#include "Note/NotePlayer.h"
#include "State/MatchMsg.h"
#include "State/PkMsg.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameApp.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/BenchPlayers.h"
#include "bench/support/GlDriverTime.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/ThreadCpu.h"
#include "game/BGMgr.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/SongMgr.h"
#include "game/StateMgr.h"
#include "game/msg/GameplayMsg.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/Note/NoteEffectsFixture.h"
#include "tests/game/Payload.h"
#include "tests/game/TestScreen.h"
#include "world/Dancer.h"
#include "world/EffectSys.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace bench_support {

constexpr std::uint32_t kFrameMs = 16;
constexpr int kRoomScreen = 5, kSongScreen = 8, kMatchScreen = 9;
// Into the song before the first block: the dancers are past their first
// sections and the field is full of notes.
constexpr std::uint32_t kLeadInMs = 8000;
// At most this long for what comes before a screen's lead-in.
constexpr std::uint32_t kBeforeMs = 30000;

// A block's figures per frame, in microseconds.
struct FrameCost {
    double ours = 0, main = 0, driverCpu = 0, driver = 0, present = 0, probes = 0;
    double worst = 0; // the block's slowest frame's ours
};

// The main thread's CPU time outside the driver from `cpu` nanoseconds of
// it and the driver's totals over the same span, the probes' own cost out.
inline double Ours(std::uint64_t cpu, const DriverTime& from, const DriverTime& to, const ProbeCost& probe)
{
    return double(cpu) - double(to.cpuNs - from.cpuNs) - double(to.cpuCalls - from.cpuCalls) * probe.cpuOutsideNs -
           double(to.wallCalls - from.wallCalls) * probe.wallOutsideNs;
}

inline FrameCost MeasureFrames(const std::function<void()>& frame, int frames, const ProbeCost& probe)
{
    const std::uint64_t cpu0 = ThreadCpuNs();
    const DriverTime gl0 = ThreadDriverTime();
    double worst = 0;
    for (int i = 0; i < frames; ++i) {
        const std::uint64_t start = ThreadCpuNs();
        const DriverTime before = ThreadDriverTime();
        frame();
        const std::uint64_t spent = ThreadCpuNs() - start;
        worst = std::max(worst, Ours(spent, before, ThreadDriverTime(), probe) / 1000.0);
    }
    const std::uint64_t cpu = ThreadCpuNs() - cpu0;
    const DriverTime gl1 = ThreadDriverTime();
    const double cpuCalls = double(gl1.cpuCalls - gl0.cpuCalls), wallCalls = double(gl1.wallCalls - gl0.wallCalls);
    const double n = frames * 1000.0;
    FrameCost c;
    c.ours = Ours(cpu, gl0, gl1, probe) / n;
    c.driverCpu =
        (double(gl1.cpuNs - gl0.cpuNs) - cpuCalls * probe.cpuInsideNs - wallCalls * probe.wallInsideNs) / n;
    c.main = c.ours + c.driverCpu;
    c.driver = double(gl1.wallNs - gl0.wallNs) / n;
    c.present = double(gl1.presentNs - gl0.presentNs) / n;
    c.probes = (cpuCalls * (probe.cpuInsideNs + probe.cpuOutsideNs) +
                wallCalls * (probe.wallInsideNs + probe.wallOutsideNs)) /
               n;
    c.worst = worst;
    return c;
}

class BenchClient {
public:
    BenchClient()
    {
        // The client's music plays on SDL's audio; a benchmark has no sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        device.emplace();
        if (!device->ok)
            return;
        frameTimer.emplace();
        frameTimer->Update();
        gameClock.emplace();
        gameClock->Start();
        chartClock.emplace();
        pictures.emplace();
        pictures->PreloadCommon();
        fonts.emplace();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        ui.emplace();
        resources.emplace();
        effects.emplace();
        music.emplace();
        sound.emplace();
        input.emplace();
        config.emplace();
        // A player's options as they stand before he changes any: the glow
        // and both kinds of effects on.
        config->ResetOptions();
        room.emplace();
        players.emplace();
        songs.emplace();
        net.emplace();
        net->SetConnected(true);
        if (fonts->GetDefaultFont() == 0 || !music->Init() || !songs->Load() || songs->keyboardSongs.empty())
            return;
        sound->InitChannels();
        input->Initialize();
        game.emplace();
        game->Init();
        ui->Initialize();
        effects->Init();
        ready = FillRoom();
    }

    virtual ~BenchClient()
    {
        if (game)
            game->Shutdown();
        game.reset();
        if (effects)
            effects->ReleaseAll();
        if (ui)
            ui->Shutdown();
        if (input)
            input->Shutdown();
        net.reset();
        songs.reset();
        players.reset();
        room.reset();
        config.reset();
        input.reset();
        sound.reset();
        music.reset();
        effects.reset();
        resources.reset();
        ui.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        chartClock.reset();
        gameClock.reset();
        frameTimer.reset();
        device.reset();
    }

    BenchClient(const BenchClient&) = delete;
    BenchClient& operator=(const BenchClient&) = delete;

    // One frame of the client's loop: the window's messages, the input, the
    // game's passes and the music, with the screen's own hooks before the
    // input and after the rest.
    void Frame()
    {
        clock.Advance(kFrameMs);
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m))
            input->OnWindowMessage(m);
        BeforeInput();
        input->Update();
        game->Tick();
        music->Update();
        AfterFrame();
    }

    // Every clock at a time the benchmark sets; the device is made after
    // and gone before.
    note_effects_test::MsClock clock{1000};
    // The client and its room were made.
    bool ready = false;

protected:
    virtual void BeforeInput() {}
    virtual void AfterFrame() {}

    // The screen `number` come to from the room, with no background scene,
    // and its first frames run until it is the current screen and running;
    // null when it never is.
    IState* EnterFromRoom(std::int32_t number)
    {
        CBGMgr::GetInstance()->ChangeScene(number);
        CStateMgr& states = *CStateMgr::GetInstance();
        states.ChangeState(kRoomScreen);
        for (int i = 0; i < 3; ++i)
            Frame();
        states.ChangeState(number);
        for (int i = 0; i < 500; ++i) {
            Frame();
            if (states.GetCurrentStateId() == number && states.GetCurrentState()->GetPhase() == IState::kRunning)
                return states.GetCurrentState();
        }
        return nullptr;
    }

    static void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        CStateMgr::GetInstance()->OnMessage(message);
    }

    std::optional<InstalledDevice> device;
    std::optional<CFrameTimer> frameTimer;
    std::optional<CNormalTimer> gameClock;
    std::optional<CHiResTimer> chartClock;
    std::optional<CUIPicMgr> pictures;
    std::optional<CFontMgr> fonts;
    std::optional<CQelUIMgr> ui;
    std::optional<CResourceMgr> resources;
    std::optional<CEffectSys> effects;
    std::optional<CSysMusic> music;
    std::optional<CSoundMgr> sound;
    std::optional<CInputMgrDInput> input;
    std::optional<CGameConfig> config;
    std::optional<CRoomState> room;
    std::optional<CPlayerMgr> players;
    std::optional<CSongMgr> songs;
    std::optional<RecordingNet> net;
    test_screen::Registration m_room{{kRoomScreen}};
    std::optional<CGameApp> game;
    // The room song's chart headers, the mat's and the keyboard's, as the
    // server sends them.
    std::vector<std::uint8_t> chartHeaders;

private:
    // The six dancer seats taken; the song is the first keyboard song at
    // the normal level, with its keyboard chart header.
    bool FillRoom()
    {
        const SongEntry& song = songs->keyboardSongs[0];
        const std::string name = std::to_string(song.songId) + ".hdr";
        std::ifstream in(testing_support::FindBuildDir() / "songs-src" / "charts" / name, std::ios::binary);
        const std::vector<std::uint8_t> headers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (headers.size() != 2 * CRoomState::kChartHeaderSize)
            return false;
        chartHeaders = headers;
        CRoomState::ChartHeader header{};
        std::copy(headers.begin() + CRoomState::kChartHeaderSize, headers.end(), header.begin());
        room->roomNumber = 12;
        room->roomName = "Stage";
        room->musicId = 0;
        room->keyboardMode = 1;
        room->difficulty = 1;
        room->sceneId = 4;
        room->chartHeader = header;
        room->hostSeat = 0;
        room->localSeat = 0;
        for (int seat = 0; seat < CStateGameplay::kDancerSeats; ++seat)
            SeatPlayer(*players, *room, seat, BenchPlayer(seat, room->roomNumber));
        return true;
    }
};

// A song screen of the room's song, the plain one or the match's, its
// dancers dancing section by section with their trails and team rings and
// the note field scrolling. The local player presses nothing, so every note
// is a miss, and he is never knocked out (his HP is filled before each
// frame); the other five players' section reports come back as the server
// passes them on, in the form of the screen's game.
class PlayBench : public BenchClient {
public:
    bool Playing() const
    {
        return screen && CStateMgr::GetInstance()->GetCurrentState() == screen &&
               screen->GetPlayPhase() != CStateGameplay::kPhaseBack;
    }

    // The song's rings go while another scene is measured, and come back.
    void ShowRings(bool shown)
    {
        for (std::size_t i = 0; i < 6; ++i)
            if (CDancer* d = screen->GetDancer(i))
                shown ? d->ShowTeamRing() : d->HideTeamRing();
    }

    bool ok = false;
    CStateGameplay* screen = nullptr;

protected:
    // With `matchReports` the others' reports come in the match's form,
    // which carries only the perfect count after the gauge.
    explicit PlayBench(bool matchReports) : m_matchReports(matchReports) {}

    // The server's start answer: the song begins at once; frames for
    // kLeadInMs after those for which `before`, when given, holds, and
    // which are not counted, so that every screen's song stands as far in.
    void StartAndLeadIn(const std::function<bool()>& before = {})
    {
        Receive(kMsgGameReadyAck, Payload().i32(std::int32_t(CNormalTimer::GetInstance()->GetNow())));
        const std::uint32_t answered = clock.Now();
        while (before && before() && Playing() && clock.Now() - answered < kBeforeMs)
            Frame();
        const std::uint32_t start = clock.Now();
        while (clock.Now() - start < kLeadInMs && Playing())
            Frame();
        // Both screens number their dance sections' phase alike.
        ok = Playing() && screen->GetPlayPhase() == CStateGameplay::kPhaseSections;
    }

    // What the server answers to a message the screen sent (the frame's
    // bytes, header included).
    virtual void Answer(std::uint16_t id, const std::vector<std::uint8_t>& frame)
    {
        if (id == kMsgSectionReportReq && frame.size() == 4 + 32)
            PassReportOn(frame);
    }

private:
    void BeforeInput() override
    {
        if (screen)
            if (CDancer* local = screen->GetLocalDancer())
                local->hp = local->maxHp;
    }
    void AfterFrame() override
    {
        // An answer may make the screen send again at once.
        for (; m_seen < net->sent.size(); ++m_seen) {
            const std::vector<std::uint8_t> frame = RecordingNet::Frame(net->sent[m_seen]);
            if (frame.size() >= 4)
                Answer(std::uint16_t(frame[2] | frame[3] << 8), frame);
        }
    }

    // The local player's section report comes back from every other
    // dancer: the same section and step, no score, full HP, no counts.
    void PassReportOn(const std::vector<std::uint8_t>& frame)
    {
        std::uint32_t section = 0, step = 0;
        std::memcpy(&section, &frame[4], 4);
        std::memcpy(&step, &frame[8], 4);
        for (std::uint8_t seat = 1; seat < CStateGameplay::kDancerSeats; ++seat) {
            Payload p;
            p.u8(seat).u32(section).u32(step).u32(0).i32(1000).u32(0);
            if (!m_matchReports)
                p.u32(0).u32(0).u32(0);
            Receive(kMsgSectionReportAck, p);
        }
    }

    bool m_matchReports;
    std::size_t m_seen = 0;
};

// The song screen (screen 8) of the room's song. `arrange`, when given,
// changes the filled room before the screen is come to.
class SongPlay : public PlayBench {
public:
    explicit SongPlay(const std::function<void(CRoomState&)>& arrange = {}) : PlayBench(false)
    {
        if (!ready)
            return;
        if (arrange)
            arrange(*room);
        screen = dynamic_cast<CStateGameplay*>(EnterFromRoom(kSongScreen));
        for (int i = 0; screen && i < 500 && screen->GetPlayPhase() == CStateGameplay::kPhaseSetUp; ++i)
            Frame();
        if (!screen || screen->GetPlayPhase() != CStateGameplay::kPhaseWaitStart || screen->GetDancerCount() != 6)
            return;
        StartAndLeadIn();
    }
};

// The match screen (screen 9) over the same room: every one of its five
// rounds is the room's song at the room's level with the same chart
// headers, the only announcement that of the last round's end, and each
// round begins the moment the server is asked, the first once the dancers
// are set up. Its first round stands as far into the song as SongPlay's
// song: the round's banner, which comes first, is not counted.
class MatchPlay : public PlayBench {
public:
    MatchPlay() : PlayBench(true)
    {
        if (!ready)
            return;
        match = dynamic_cast<CStateGameplayMatch*>(EnterFromRoom(kMatchScreen));
        screen = match;
        // The rounds' data are asked for and answered one after the other,
        // then the schedule sets the match up.
        for (int i = 0; match && i < 500 && match->GetPlayPhase() != CStateGameplayMatch::kMatchWaitStart; ++i)
            Frame();
        if (!match || match->GetPlayPhase() != CStateGameplayMatch::kMatchWaitStart || match->GetDancerCount() != 6)
            return;
        // The round's banner comes before the intro the plain screen's song
        // begins with.
        StartAndLeadIn([this] {
            const CNotePlayer* notes = match->GetNotePlayer();
            return match->GetPlayPhase() == CStateGameplayMatch::kMatchWaitRound ||
                   (notes && notes->GetEngine().GetNoteEffects().GetPhase() == INoteEffects::kPhaseMatchRound);
        });
    }

    // The round in play reaches its chart's end: the frame that finds it
    // tells the server; false when it did not.
    bool EndRound()
    {
        if (!Playing() || !match->GetNotePlayer())
            return false;
        match->GetNotePlayer()->GetEngine().SetState(CNewNote::kStateOver);
        Frame();
        return match->IsRoundEndSent();
    }
    // The hand-over frame: the server's round-end answer, naming the next
    // round's start as now, and the frame that starts that round.
    void HandOver()
    {
        Receive(kMsgRoundEndAck, Payload().i32(std::int32_t(CNormalTimer::GetInstance()->GetNow())));
        Frame();
    }

    CStateGameplayMatch* match = nullptr;

private:
    void Answer(std::uint16_t id, const std::vector<std::uint8_t>& frame) override
    {
        if (id == kMsgMatchMusicDataReq && frame.size() == 5) {
            Payload p;
            p.i32(0).u32(std::uint32_t(room->musicId)).u8(room->difficulty);
            p.bytes.insert(p.bytes.end(), chartHeaders.begin(), chartHeaders.end());
            Receive(kMsgMatchMusicDataAck, p);
        } else if (id == kMsgMatchReadyReq) {
            Payload p;
            p.u8(CStateGameplayMatch::kRounds - 1).u32(0).u8(1);
            for (int i = 1; i < 6; ++i)
                p.u8(match_msg::kNoRound).u32(0).u8(0);
            Receive(kMsgMatchRoundAck, p);
        } else {
            PlayBench::Answer(id, frame);
        }
    }
};

} // namespace bench_support
