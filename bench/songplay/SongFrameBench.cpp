// The song screen's frame as the client runs it, at 800x600: the game
// object's update and draw passes (the glow filter's stand-in, the render
// queue, the effects, the interface's passes and the fade), the input and
// the music around them, over the real song screen (screen 8) of a room
// filled as the room leaves it: six dressed dancers on stage 4 dancing the
// sample's first keyboard song section by section with their trails and
// team rings, the note field scrolling its chart at the normal level, and
// the play layout. The local player presses nothing, so every note is a
// miss, and he is never knocked out (his HP is filled before each frame);
// the other five players' section reports come back as the server passes
// them on. Every clock moves 16 ms a frame.
//
// Measured in blocks of frames, alternately with the six-dancer scene of
// the character benchmarks (bench/support/SixDancers.h, here at 800x600 on
// the same device) in the same run, so that the machine's load falls on
// both alike; each scene's nodes are under the scene's root, and its rings
// and stars in the effect system, only during its own blocks, which begin
// with frames that are not counted while its effects come back. Per frame, medians over the
// blocks:
//  - ours_us: the main thread's CPU time outside the GL driver and the
//    present (bench/support/GlDriverTime.h times every entry point the
//    device calls), less what the timing itself costs; ours_worst_us: the
//    slowest single frame's of all the blocks;
//  - main_us: the main thread's CPU time of the whole frame, the driver's
//    share on the main thread included (llvmpipe transforms and bins the
//    triangles there), driver_cpu_us that share; driver_us: the wall time
//    inside the driver, waits for the rasteriser's threads included, and
//    present_us of it in the present; probes_us: the timing's own CPU cost
//    a frame, taken out of the others; main_untimed_us: the main thread's
//    CPU time of as many frames more with the timing off, which main_us
//    should come close to;
//  - the same for the six dancers (dancers_*), and ours_ratio, the song
//    frame's ours_us over the dancers'.
// Skipped without an X display.
#include "State/StateGameplay.h"

#include "2DControl/QelUIMgr.h"
#include "State/GameplayMsg.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameApp.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/BenchPlayers.h"
#include "bench/support/GlDriverTime.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/Median.h"
#include "bench/support/SixDancers.h"
#include "bench/support/ThreadCpu.h"
#include "game/BGMgr.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/SongMgr.h"
#include "game/StateMgr.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/game/Payload.h"
#include "tests/Note/NoteEffectsFixture.h"
#include "tests/game/TestScreen.h"
#include "world/Dancer.h"
#include "world/EffectSys.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kFrameMs = 16;
constexpr int kBlock = 20;
// Frames of the song before a block's count: the camera catches up and the
// rings come back.
constexpr int kSettleFrames = 10;
// Into the song before the first block: the dancers are past their first
// sections and the field is full of notes.
constexpr std::uint32_t kLeadInMs = 8000;
constexpr int kRoomScreen = 5, kSongScreen = 8;


// A block's figures per frame, in microseconds.
struct Cost {
    double ours = 0, main = 0, driverCpu = 0, driver = 0, present = 0, probes = 0;
    double worst = 0; // the block's slowest frame's ours
};

// The main thread's CPU time outside the driver from `cpu` nanoseconds of
// it and the driver's totals over the same span, the probes' own cost out.
double Ours(std::uint64_t cpu, const bench_support::DriverTime& from, const bench_support::DriverTime& to,
            const bench_support::ProbeCost& probe)
{
    return double(cpu) - double(to.cpuNs - from.cpuNs) - double(to.cpuCalls - from.cpuCalls) * probe.cpuOutsideNs -
           double(to.wallCalls - from.wallCalls) * probe.wallOutsideNs;
}

Cost Measure(const std::function<void()>& frame, int frames, const bench_support::ProbeCost& probe)
{
    const std::uint64_t cpu0 = bench_support::ThreadCpuNs();
    const bench_support::DriverTime gl0 = bench_support::ThreadDriverTime();
    double worst = 0;
    for (int i = 0; i < frames; ++i) {
        const std::uint64_t start = bench_support::ThreadCpuNs();
        const bench_support::DriverTime before = bench_support::ThreadDriverTime();
        frame();
        const std::uint64_t spent = bench_support::ThreadCpuNs() - start;
        worst = std::max(worst, Ours(spent, before, bench_support::ThreadDriverTime(), probe) / 1000.0);
    }
    const std::uint64_t cpu = bench_support::ThreadCpuNs() - cpu0;
    const bench_support::DriverTime gl1 = bench_support::ThreadDriverTime();
    const double cpuCalls = double(gl1.cpuCalls - gl0.cpuCalls), wallCalls = double(gl1.wallCalls - gl0.wallCalls);
    const double n = frames * 1000.0;
    Cost c;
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

class SongPlay {
public:
    SongPlay()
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
        if (!FillRoom())
            return;
        // The song screen comes from the room, whose screen is not measured.
        CBGMgr::GetInstance()->ChangeScene(kSongScreen);
        CStateMgr& states = *CStateMgr::GetInstance();
        states.ChangeState(kRoomScreen);
        for (int i = 0; i < 3; ++i)
            Frame();
        states.ChangeState(kSongScreen);
        for (int i = 0; i < 500 && !screen; ++i) {
            Frame();
            if (states.GetCurrentStateId() == kSongScreen && states.GetCurrentState()->GetPhase() == IState::kRunning)
                screen = dynamic_cast<CStateGameplay*>(states.GetCurrentState());
        }
        for (int i = 0; screen && i < 500 && screen->GetPlayPhase() == CStateGameplay::kPhaseSetUp; ++i)
            Frame();
        if (!screen || screen->GetPlayPhase() != CStateGameplay::kPhaseWaitStart || screen->GetDancerCount() != 6)
            return;
        // The server's start value: the intro begins at once.
        Receive(kMsgGameReadyAck, Payload().i32(std::int32_t(CNormalTimer::GetInstance()->GetNow())));
        const std::uint32_t start = clock.Now();
        while (clock.Now() - start < kLeadInMs && Playing())
            Frame();
        ok = Playing() && screen->GetPlayPhase() == CStateGameplay::kPhaseSections;
    }

    ~SongPlay()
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

    SongPlay(const SongPlay&) = delete;
    SongPlay& operator=(const SongPlay&) = delete;

    // One frame of the client's loop: the window's messages, the input, the
    // game's passes and the music, then the other players' reports.
    void Frame()
    {
        clock.Advance(kFrameMs);
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m))
            input->OnWindowMessage(m);
        if (screen)
            if (CDancer* local = screen->GetLocalDancer())
                local->hp = local->maxHp;
        input->Update();
        game->Tick();
        music->Update();
        PassReportsOn();
    }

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

    // Every clock at a time the benchmark sets; the device is made after
    // and gone before.
    note_effects_test::MsClock clock{1000};
    bool ok = false;
    CStateGameplay* screen = nullptr;

private:
    // The six dancer seats taken (bench/support/BenchPlayers.h); the first
    // is the local player and the host. The song is the first keyboard song at the
    // normal level, with its keyboard chart header.
    bool FillRoom()
    {
        const SongEntry& song = songs->keyboardSongs[0];
        const std::string name = std::to_string(song.songId) + ".hdr";
        std::ifstream in(testing_support::FindBuildDir() / "songs-src" / "charts" / name, std::ios::binary);
        const std::vector<std::uint8_t> headers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (headers.size() != 2 * CRoomState::kChartHeaderSize)
            return false;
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
            bench_support::SeatPlayer(*players, *room, seat, bench_support::BenchPlayer(seat, room->roomNumber));
        return true;
    }

    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        CStateMgr::GetInstance()->OnMessage(message);
    }

    // Each section report the local player sends comes back from every
    // other dancer, as the server passes the others' reports on: the same
    // section and step, no score, full HP, no counts.
    void PassReportsOn()
    {
        for (; m_seen < net->sent.size(); ++m_seen) {
            const std::vector<std::uint8_t> frame = RecordingNet::Frame(net->sent[m_seen]);
            if (frame.size() != 4 + 32 || (frame[2] | frame[3] << 8) != kMsgSectionReportReq)
                continue;
            std::uint32_t section = 0;
            float step = 0;
            std::memcpy(&section, &frame[4], 4);
            std::memcpy(&step, &frame[8], 4);
            for (std::uint8_t seat = 1; seat < CStateGameplay::kDancerSeats; ++seat) {
                Payload p;
                p.u8(seat).u32(section);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &step, 4);
                p.u32(bits).u32(0).i32(1000).u32(0).u32(0).u32(0).u32(0);
                Receive(kMsgSectionReportAck, p);
            }
        }
    }

    std::optional<bench_support::InstalledDevice> device;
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
    std::size_t m_seen = 0;
};

void SongFrameAgainstSixDancers(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return;
    }
    SongPlay play;
    if (!play.ok) {
        state.SkipWithError("the song screen did not reach its dance sections");
        return;
    }
    const bench_support::ProbeCost probe = bench_support::MeasureProbeCost();
    CSceneNode* root = CRenderQueue::GetInstance()->GetRoot();
    CCameraMgr& cameras = *CCameraMgr::GetInstance();
    SetArcFolder("Datas\\3DEft.bin");
    const TextureHandle trail = CTextureMgr::GetInstance()->Load("fx_glow.png", 1, true, false);
    ClearArcFolder();
    {
        bench_support::SixDancers dancers(trail);
        CCamera dancersCamera;
        dancersCamera.InitFixed({0, 150, -420}, {0, 60, 0});
        // The song's nodes, while the dancers are measured.
        auto* songGroup = new CSceneNode;
        const auto moveChildren = [](CSceneNode* from, CSceneNode* to) {
            while (CSceneNode* child = from->GetFirstChild()) {
                from->RemoveChild(child);
                to->AddChild(child);
            }
        };
        CCamera* songCamera = nullptr;
        std::vector<double> untimed;
        const auto songBlock = [&] {
            moveChildren(songGroup, root);
            cameras.ChangeCamera(songCamera);
            play.ShowRings(true);
            for (int i = 0; i < kSettleFrames; ++i)
                play.Frame();
            const Cost c = Measure([&] { play.Frame(); }, kBlock, probe);
            bench_support::SetDriverTiming(false);
            const std::uint64_t start = bench_support::ThreadCpuNs();
            for (int i = 0; i < kBlock; ++i)
                play.Frame();
            untimed.push_back(double(bench_support::ThreadCpuNs() - start) / kBlock / 1000.0);
            bench_support::SetDriverTiming(true);
            return c;
        };
        const auto dancerBlock = [&] {
            songCamera = cameras.GetCurrentCamera();
            play.ShowRings(false);
            moveChildren(root, songGroup);
            root->AddChild(dancers.Group());
            cameras.ChangeCamera(&dancersCamera);
            cameras.Update();
            dancers.ShowEffects();
            const auto frame = [&] {
                play.clock.Advance(kFrameMs);
                dancers.Frame();
            };
            for (const std::uint32_t shown = play.clock.Now();
                 play.clock.Now() - shown < bench_support::SixDancers::kEffectsSettleMs;)
                frame();
            const Cost c = Measure(frame, kBlock, probe);
            dancers.HideEffects();
            root->RemoveChild(dancers.Group());
            return c;
        };
        // The song's nodes start under the root; its camera is current.
        moveChildren(root, songGroup);
        songCamera = cameras.GetCurrentCamera();
        std::vector<Cost> song, six;
        for (auto _ : state) {
            song.push_back(songBlock());
            six.push_back(dancerBlock());
            if (!play.Playing())
                break;
        }
        moveChildren(songGroup, root);
        cameras.ChangeCamera(songCamera);
        delete songGroup;
        const auto median = [](const std::vector<Cost>& costs, double Cost::*figure) {
            std::vector<double> values;
            for (const Cost& c : costs)
                values.push_back(c.*figure);
            return bench_support::Median(values);
        };
        const struct {
            const char* name;
            double Cost::*figure;
        } figures[] = {{"ours_us", &Cost::ours},       {"main_us", &Cost::main},
                       {"driver_cpu_us", &Cost::driverCpu}, {"driver_us", &Cost::driver},
                       {"present_us", &Cost::present}, {"probes_us", &Cost::probes}};
        for (const auto& f : figures) {
            state.counters[f.name] = median(song, f.figure);
            state.counters[std::string("dancers_") + f.name] = median(six, f.figure);
        }
        // The slowest single frame of all the blocks.
        const auto worst = [](const std::vector<Cost>& costs) {
            double w = 0;
            for (const Cost& c : costs)
                w = std::max(w, c.worst);
            return w;
        };
        state.counters["ours_worst_us"] = worst(song);
        state.counters["main_untimed_us"] = bench_support::Median(untimed);
        state.counters["dancers_ours_worst_us"] = worst(six);
        const double dancersOurs = median(six, &Cost::ours);
        state.counters["ours_ratio"] = dancersOurs > 0 ? median(song, &Cost::ours) / dancersOurs : 0;
        state.counters["song_phase"] = play.screen->GetPlayPhase();
        state.SetLabel(play.Playing() ? "a block of 20 frames of each scene per iteration"
                                      : "the song ended before the last block");
        root->AddChild(dancers.Group());
    }
}

} // namespace

BENCHMARK(SongFrameAgainstSixDancers)->Unit(benchmark::kMicrosecond)->Iterations(15)->Repetitions(3);
