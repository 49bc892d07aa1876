// Main-thread CPU time of the characters on the sample installation's
// stages, a frame at a time (update and drawing on a small window; skipped
// without an X display):
//  - six dancers of a song with their hand trails, team rings and stars
//    (bench/support/SixDancers.h) against six plain figures of the same
//    look on the same stage, the two scenes measured alternately in one
//    run, so that the machine's load falls on both alike; the counters give
//    each scene's median frame over blocks of frames and their ratio. The
//    rings and stars run only while the dancers are up, each time for
//    frames that are not counted until they have grown back;
//  - sixteen room actors walking about the room's floor inside its walk
//    mask, turning every second;
//  - the room scene's frame (sixteen figures with their name tags and the
//    six dancers' portraits) against the same sixteen actors alone on the
//    room's stage, measured alternately in one run; the portraits' own
//    time is counted apart, as their share of the room's frame.
#include "2DControl/QelUIMgr.h"
#include "State/RoomScene.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/UIPicMgr.h"
#include "game/RoomState.h"
#include "System/CameraMgr.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/SceneNode.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "bench/support/BenchInstall.h"
#include "bench/support/BenchPlayers.h"
#include "bench/support/BenchWindow.h"
#include "bench/support/Median.h"
#include "bench/support/SixDancers.h"
#include "bench/support/ThreadCpu.h"
#include "game/PlayerMgr.h"
#include "platform/InstallConfig.h"
#include "world/Avatar.h"
#include "world/Dancer.h"
#include "world/DressTable.h"
#include "world/EffectSys.h"
#include "world/MotionMgr.h"
#include "world/RoomActor.h"
#include "world/Stage.h"
#include "2DControl/UIFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {

double ThreadCpuMicroseconds() { return double(bench_support::ThreadCpuNs()) / 1e3; }

using bench_support::Median;

// The sample installation opened as the client opens it, with the engine
// pieces every character needs, on the bench window; closed in reverse.
class Installation {
public:
    explicit Installation(platform::Window& window) : m_previous(bench_support::OpenSampleInstall())
    {
        render.InitializeOn(window, 320, 240, true);
        cameras.GetDefaultCamera().InitFixed({0, 150, -420}, {0, 60, 0});
        cameras.ChangeCamera(&cameras.GetDefaultCamera());
        cameras.SetAspect(4.0f / 3);
        cameras.Update();
        effects.Init();
        motions.Load();
        ClearArcFolder();
        ok = GetDressTable().Load();
        SetArcFolder("Datas\\3DEft.bin");
        if (CTextureMgr* textures = CTextureMgr::GetInstance())
            glow = textures->Load("fx_glow.png", 1, true, false);
        ClearArcFolder();
    }
    ~Installation()
    {
        queue.ClearScene();
        effects.ReleaseAll();
        motions.ReleaseAll();
        render.Shutdown();
        bench_support::CloseSampleInstall(m_previous);
    }

    bool ok = false;
    TextureHandle glow = 0;
    CFrameTimer timer;
    CRenderSysD3D render;
    CResourceMgr resources;
    CCameraMgr cameras;
    CRenderQueue queue;
    CEffectSys effects;
    CMotionMgr motions;

private:
    std::filesystem::path m_previous;
};

void DancersAgainstFigures(benchmark::State& state)
{
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
    {
        Installation install(window);
        if (!install.ok || !install.glow) {
            state.SkipWithError("the sample installation is incomplete");
            return;
        }
        // Each scene hangs under a group of its own, which is under the
        // root only while that scene is measured.
        auto dancers = std::make_unique<bench_support::SixDancers>(install.glow);
        auto* figureGroup = new CSceneNode;
        auto figureStage = std::make_unique<CStage>(0);
        figureGroup->AddChild(figureStage->GetRoot());
        for (int seat = 0; seat < 6; ++seat) {
            CAvatar* figure = bench_support::BaseFigure(seat % 2 == 0 ? 1 : 0);
            figureGroup->AddChild(figure);
            figure->SetObjectPosition(bench_support::SeatPosition(seat));
            figure->PlayMotion(install.motions.GetRandomMotion(0, seat % 2 == 0 ? 1 : 0), true, true, 0, 0);
        }
        CSceneNode* root = install.queue.GetRoot();
        const auto figureFrame = [&] {
            install.timer.Tick();
            figureStage->Update();
            install.queue.UpdateScene();
            bench_support::DrawScene([&] { figureStage->Render(); });
        };
        constexpr int kBlock = 20;
        const auto block = [&](CSceneNode* group, const std::function<void()>& frame) {
            root->AddChild(group);
            frame(); // the scene comes back: its first frame catches up
            const double start = ThreadCpuMicroseconds();
            for (int i = 0; i < kBlock; ++i)
                frame();
            const double spent = ThreadCpuMicroseconds() - start;
            root->RemoveChild(group);
            return spent / kBlock;
        };
        const auto dancerFrame = [&] { dancers->Frame(); };
        std::vector<double> dancerTimes, figureTimes;
        int elements = 0;
        for (auto _ : state) {
            // The rings and stars grow back before the dancers are counted.
            dancers->ShowEffects();
            root->AddChild(dancers->Group());
            for (const std::uint32_t shown = install.timer.GetNow();
                 install.timer.GetNow() - shown < bench_support::SixDancers::kEffectsSettleMs;)
                dancers->Frame();
            root->RemoveChild(dancers->Group());
            dancerTimes.push_back(block(dancers->Group(), dancerFrame));
            elements = install.effects.GetRunningCount();
            dancers->HideEffects();
            figureTimes.push_back(block(figureGroup, figureFrame));
        }
        const double dancer = Median(dancerTimes), figure = Median(figureTimes);
        state.counters["dancer_us"] = dancer;
        state.counters["elements"] = elements;
        state.counters["figure_us"] = figure;
        state.counters["ratio"] = figure > 0 ? dancer / figure : 0;
        state.SetLabel("a block of 20 frames of each scene per iteration");
        CSceneNode* dancerGroup = dancers->Group();
        dancers.reset();
        figureStage.reset();
        for (CSceneNode* group : {dancerGroup, figureGroup}) {
            root->AddChild(group);
            install.queue.ClearScene();
        }
    }
    window.Destroy();
}

void RoomActorsWalking(benchmark::State& state)
{
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
    {
        Installation install(window);
        if (!install.ok) {
            state.SkipWithError("the sample installation is incomplete");
            return;
        }
        install.cameras.GetDefaultCamera().InitFixed({0, 65, -240}, {0, 20, 200});
        install.cameras.Update();
        auto stage = std::make_unique<CStage>(20);
        install.queue.GetRoot()->AddChild(stage->GetRoot());
        CBitSet mask = stage->GetWalkMask();
        std::vector<SUserInfo> records(16);
        std::vector<std::unique_ptr<CRoomActor>> actors;
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].sex = std::uint8_t(i % 2);
            records[i].actorAction = std::uint8_t(i % 4);
            CAvatar* avatar = bench_support::BaseFigure(records[i].sex);
            install.queue.GetRoot()->AddChild(avatar);
            actors.push_back(std::make_unique<CRoomActor>(&records[i], avatar, &mask));
            actors.back()->position = {float(i % 4) * 100 - 200, 0, float(i / 4) * 70 - 100};
            actors.back()->StartWalk(int(i % 4));
        }
        int turn = 0;
        std::uint32_t turnStamp = CFrameTimer::GetInstance()->GetNow();
        for (auto _ : state) {
            install.timer.Tick();
            const std::uint32_t now = CFrameTimer::GetInstance()->GetNow();
            if (now - turnStamp >= 1000) {
                turnStamp = now;
                ++turn;
                for (std::size_t i = 0; i < actors.size(); ++i)
                    actors[i]->StartWalk(int((i + std::size_t(turn)) % 4));
            }
            stage->Update();
            for (auto& a : actors) {
                a->UpdateLoversEffect();
                a->UpdateWalk();
                a->Update();
                a->UpdateIdle();
            }
            install.queue.UpdateScene();
            install.effects.Update();
            bench_support::DrawScene([&] { stage->Render(); });
        }
        state.counters["actors"] = double(actors.size());
        state.SetLabel("update and draw per frame");
        actors.clear();
        stage.reset();
    }
    window.Destroy();
}

// Sixteen players (bench/support/BenchPlayers.h), the dancers standing
// across the floor, as the room state holds them.
void FillRoom(CPlayerMgr& players, CRoomState& room)
{
    room.roomNumber = 1;
    room.localSeat = 0;
    room.hostSeat = 0;
    for (int seat = 0; seat < CRoomState::kSeats; ++seat) {
        SUserInfo record = bench_support::BenchPlayer(seat, room.roomNumber);
        const float at[3] = {float(seat % 3) * 70 - 70, 0, seat < 3 ? 60.0f : 10.0f};
        for (int i = 0; i < 3; ++i)
            std::memcpy(&record.actorValues[std::size_t(i)], &at[i], sizeof at[i]);
        bench_support::SeatPlayer(players, room, seat, record);
    }
}

void RoomSceneAgainstActors(benchmark::State& state)
{
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
    {
        Installation install(window);
        if (!install.ok) {
            state.SkipWithError("the sample installation is incomplete");
            return;
        }
        CUIPicMgr pictures;
        for (const char* folder : {"logindlg\\", "Room\\", "Bubble2\\", "Arrow\\", "Emblem\\"})
            pictures.LoadPics(folder);
        CFontMgr fonts;
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        CQelUIMgr ui;
        ui.Initialize();
        CRoomState room;
        CPlayerMgr players;
        FillRoom(players, room);
        SetCurrentUIFolder("Room\\");

        // The actors alone: the room's stage and sixteen figures of the same
        // look at the same places, under a group of their own.
        auto* actorGroup = new CSceneNode;
        auto stage = std::make_unique<CStage>(CRoomScene::kStageType);
        actorGroup->AddChild(stage->GetRoot());
        CBitSet mask = stage->GetWalkMask();
        std::vector<std::unique_ptr<CRoomActor>> actors;
        for (int seat = 0; seat < CRoomState::kSeats; ++seat) {
            SUserInfo& record = *room.seats[std::size_t(seat)];
            CAvatar* avatar = bench_support::BaseFigure(record.sex);
            actorGroup->AddChild(avatar);
            actors.push_back(std::make_unique<CRoomActor>(&record, avatar, &mask));
            CRoomActor& actor = *actors.back();
            actor.position = seat < CRoomScene::kDancerSeats ? D3DXVECTOR3(float(seat % 3) * 70 - 70, 0, seat < 3 ? 60.0f : 10.0f)
                                                            : CRoomScene::OnlookerSpot(seat, record, 0);
            avatar->SetObjectPosition(actor.position);
            avatar->PlayMotion(install.motions.GetRandomMotion(2, record.sex), true, true, 0, 0);
        }

        // The room scene hangs its nodes under the root; they move under a
        // group of their own too.
        CSceneNode* root = install.queue.GetRoot();
        auto scene = std::make_unique<CRoomScene>();
        scene->Initialize();
        scene->BuildActors();
        scene->ApplyAllWalkStates();
        auto* roomGroup = new CSceneNode;
        while (CSceneNode* child = root->GetFirstChild()) {
            root->RemoveChild(child);
            roomGroup->AddChild(child);
        }

        double portraitSpent = 0;
        const auto roomFrame = [&] {
            install.timer.Tick();
            install.cameras.Update();
            scene->Update();
            ui.Update();
            const double start = ThreadCpuMicroseconds();
            scene->DrawPortraits();
            portraitSpent += ThreadCpuMicroseconds() - start;
            install.queue.UpdateScene();
            install.effects.Update();
            bench_support::DrawScene([&] {
                scene->Render();
                ui.RenderPanels();
                ui.Render();
            });
        };
        const auto actorFrame = [&] {
            install.timer.Tick();
            install.cameras.Update();
            stage->Update();
            for (std::size_t seat = 0; seat < actors.size(); ++seat) {
                CRoomActor& a = *actors[seat];
                a.UpdateLoversEffect();
                if (seat < std::size_t(CRoomScene::kDancerSeats)) {
                    a.UpdateWalk();
                    a.Update();
                    a.UpdateIdle();
                } else {
                    a.GetScreenPos();
                }
            }
            install.queue.UpdateScene();
            install.effects.Update();
            bench_support::DrawScene([&] { stage->Render(); });
        };
        constexpr int kBlock = 20;
        const auto block = [&](CSceneNode* group, const std::function<void()>& frame) {
            root->AddChild(group);
            frame();
            portraitSpent = 0;
            const double start = ThreadCpuMicroseconds();
            for (int i = 0; i < kBlock; ++i)
                frame();
            const double spent = ThreadCpuMicroseconds() - start;
            root->RemoveChild(group);
            return spent / kBlock;
        };
        std::vector<double> roomTimes, actorTimes, portraitTimes;
        for (auto _ : state) {
            roomTimes.push_back(block(roomGroup, roomFrame));
            portraitTimes.push_back(portraitSpent / kBlock);
            actorTimes.push_back(block(actorGroup, actorFrame));
        }
        const double roomUs = Median(roomTimes), actorUs = Median(actorTimes), portraitUs = Median(portraitTimes);
        state.counters["room_us"] = roomUs;
        state.counters["actors_us"] = actorUs;
        state.counters["ratio"] = actorUs > 0 ? roomUs / actorUs : 0;
        state.counters["portraits_us"] = portraitUs;
        state.counters["portrait_share"] = roomUs > 0 ? portraitUs / roomUs : 0;
        state.SetLabel("a block of 20 frames of each per iteration");

        root->AddChild(roomGroup);
        scene.reset();
        actors.clear();
        stage.reset();
        root->AddChild(actorGroup);
        install.queue.ClearScene();
        SetCurrentUIFolder("");
        ui.Shutdown();
        fonts.Shutdown();
    }
    window.Destroy();
}

} // namespace

BENCHMARK(DancersAgainstFigures)->Unit(benchmark::kMicrosecond)->Iterations(15)->Repetitions(5);
BENCHMARK(RoomActorsWalking)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(RoomSceneAgainstActors)->Unit(benchmark::kMicrosecond)->Iterations(10)->Repetitions(3);
