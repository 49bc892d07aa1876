// CPU time of the 3D effect system with 500 live elements (ten instances of
// 50 looping elements: billboards, quads and 16-segment rings, every one on
// curves, spinning, scaling and turning): one update step, and the drawing
// of a frame on a small window (skipped without an X display); the cost of
// starting and stopping a 50-element effect while 450 others run; and a
// whole frame of the sample light-box stage with its floor lights, three
// rows of swing lights, six dancers' rings and stars and as many looping
// effects again as make at least 500 elements (update of stage,
// effects and scene, then drawing).
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/Model.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "bench/support/BenchInstall.h"
#include "bench/support/BenchWindow.h"
#include "world/Effect.h"
#include "world/EffectSys.h"
#include "world/Stage.h"
#include "platform/InstallConfig.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

SEftChannel Line(float from, float to, float minimum, float maximum)
{
    SEftChannel c;
    c.keyCount = 3;
    c.keys[0] = {0, (1 - from) * 462};
    c.keys[1] = {240, (1 - (from + to) / 2) * 462};
    c.keys[2] = {480, (1 - to) * 462};
    c.minimum = minimum;
    c.maximum = maximum;
    return c;
}

// Three roots of 20, 20 and 10 copies: 50 elements an instance.
SEftFile Template()
{
    SEftFile f;
    f.version = 3;
    const std::uint32_t kinds[3] = {kEftByCurves | kEftBillboard, kEftByCurves, kEftByCurves | kEftRing};
    const int copies[3] = {20, 20, 10};
    for (int i = 0; i < 3; ++i) {
        SEftElement& e = f.elements[i];
        e.flags = kinds[i];
        e.copies = copies[i];
        e.life = -60;
        e.size = {4, 4, 4};
        e.direction = {0, 0.5f, 0};
        e.spreadA = 60;
        e.spreadB = 60;
        e.speed = 0.2f;
        e.ringSegments = 16;
        e.ringBottomRadius = 5;
        e.ringTopRadius = 8;
        e.turnMask = 3;
        e.turnChance = 20;
        e.turnMode = 2;
        e.turnMinimum = {-5, -5, 0};
        e.turnMaximum = {5, 5, 0};
        e.frameCount = 1;
        e.frameRects[0] = {0, 0, 1, 1};
        e.channels[1] = Line(1, 0, 0, 255);
        for (int k = 2; k <= 7; ++k)
            e.channels[k] = Line(0.8f, 0.4f, 0, 255);
        e.channels[12] = Line(0.5f, 0.5f, -4, 4);
        e.channels[14] = e.channels[15] = e.channels[16] = Line(0.5f, 1, 0, 2);
        f.links.roots[f.links.rootCount++] = i;
    }
    return f;
}

struct Scene {
    CEffectSys effects;
    std::vector<std::unique_ptr<CEffect>> handles;

    explicit Scene(int instances)
    {
        effects.InitEmpty();
        effects.LoadTemplateFromMemory(WriteEftFile(Template()), 0);
        for (int i = 0; i < instances; ++i) {
            handles.push_back(std::make_unique<CEffect>());
            handles.back()->SetTransform({float(i % 5) * 30 - 60, float(i / 5) * 40 - 20, 0}, {0, 0, 0}, {1, 1, 1});
            handles.back()->Start(0, CEffect::kAlways);
        }
        // Past the first steps, so every element is drawn.
        for (int i = 0; i < 5; ++i)
            effects.UpdateElements();
    }
};

void UpdateEffects(benchmark::State& state)
{
    Scene scene(10);
    for (auto _ : state) {
        scene.effects.UpdateElements();
        benchmark::DoNotOptimize(scene.effects.GetRunningCount());
    }
    state.counters["elements"] = scene.effects.GetRunningCount();
    state.SetLabel("per step");
}

void DrawEffects(benchmark::State& state)
{
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
    {
        CRenderSysD3D render;
        render.InitializeOn(window, 320, 240, true);
        CCameraMgr cameras;
        cameras.GetDefaultCamera().InitFixed({0, 0, -200}, {0, 0, 0});
        cameras.SetAspect(4.0f / 3);
        cameras.Update();
        Scene scene(10);
        for (auto _ : state) {
            scene.effects.UpdateElements();
            render.BeginScene();
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
            render.SetViewMatrix(cameras.GetViewMatrix());
            render.SetProjectionMatrix(&cameras.GetProjectionMatrix());
            scene.effects.Render(0);
            render.EndScene();
            render.SwapBuffers();
        }
        state.counters["elements"] = scene.effects.GetRunningCount();
        state.SetLabel("update and draw per frame");
        scene.handles.clear();
        render.Shutdown();
    }
    window.Destroy();
}

void StartStopEffect(benchmark::State& state)
{
    Scene scene(9);
    CEffect extra;
    for (auto _ : state) {
        extra.Start(0, CEffect::kAlways);
        extra.Stop();
        // The stopped instance's id goes back at the next step, as in a game.
        state.PauseTiming();
        scene.effects.UpdateElements();
        state.ResumeTiming();
    }
    state.SetLabel("start and stop of 50 elements among 450");
}

void StageFrame(benchmark::State& state)
{
    platform::Window window;
    if (!bench_support::OpenBenchWindow(state, window))
        return;
    const std::filesystem::path previous = bench_support::OpenSampleInstall();
    {
        CFrameTimer timer;
        CRenderSysD3D render;
        render.InitializeOn(window, 320, 240, true);
        CResourceMgr resources;
        CCameraMgr cameras;
        cameras.GetDefaultCamera().InitFixed({0, 170, -330}, {0, 50, 120});
        cameras.SetAspect(4.0f / 3);
        cameras.Update();
        CRenderQueue queue;
        CEffectSys effects;
        effects.Init();
        ClearArcFolder();
        effects.LoadTemplateFromMemory(WriteEftFile(Template()), 9);
        auto stage = std::make_unique<CStage>(3);
        queue.GetRoot()->AddChild(stage->GetRoot());
        // The three rows of swing lights, which the prop would bring up over
        // six seconds, and the dancers' effects.
        std::vector<std::unique_ptr<CEffect>> dancers;
        for (int i = 0; i < 18; ++i) {
            dancers.push_back(std::make_unique<CEffect>());
            dancers.back()->SetTransform({float(i % 6) * 80 - 200, 220.0f - float(i / 6) * 50, 340}, {0, 0, 0},
                                         {15, 15, 15});
            dancers.back()->Start(i % 6 < 3 ? 7 : 6, CEffect::kAlways, 1);
        }
        for (int seat = 0; seat < 6; ++seat)
            for (int id : {0, 1}) {
                dancers.push_back(std::make_unique<CEffect>());
                dancers.back()->SetTransform({float(seat) * 40 - 100, 0, 60}, {0, 0, 0}, {1, 1, 1});
                dancers.back()->Start(id, CEffect::kAlways, 1);
            }
        effects.UpdateElements();
        while (effects.GetRunningCount() < 500) {
            dancers.push_back(std::make_unique<CEffect>());
            dancers.back()->Start(9, CEffect::kAlways, 1);
            effects.UpdateElements();
        }
        for (auto _ : state) {
            timer.Tick();
            stage->Update();
            effects.UpdateElements();
            queue.UpdateScene();
            render.BeginScene();
            render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
            render.SetViewMatrix(cameras.GetViewMatrix());
            render.SetProjectionMatrix(&cameras.GetProjectionMatrix());
            queue.Render();
            effects.Render(0);
            render.EndScene();
            render.SwapBuffers();
        }
        state.counters["elements"] = effects.GetRunningCount();
        state.SetLabel("stage, effects and scene per frame");
        dancers.clear();
        stage.reset();
        queue.ClearScene();
        effects.ReleaseAll();
        render.Shutdown();
    }
    bench_support::CloseSampleInstall(previous);
    window.Destroy();
}

} // namespace

BENCHMARK(UpdateEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartStopEffect)->Unit(benchmark::kMicrosecond);
BENCHMARK(StageFrame)->Unit(benchmark::kMicrosecond);
