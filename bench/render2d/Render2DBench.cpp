// 5,000 sprites over 7 layers and 4 textures per frame, batched against the
// same sprites drawn at once. The counters give draw calls per frame.
#include "System/CameraMgr.h"
#include "System/HwBufferMgrD3D.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "System/TextureMgrD3D.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSprites = 5000;
constexpr int kLayers = 7;
constexpr int kTextures = 4;

struct Engine {
    platform::Window window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRender2D> r2d;
    std::vector<TextureHandle> textures;
    bool ok = false;

    Engine()
    {
        if (!platform::InitVideo() ||
            !window.Create("bench", "bench", 0, 0, 800, 600, platform::Window::Style::Captioned, nullptr))
            return;
        render = std::make_unique<CRenderSysD3D>();
        render->InitializeOn(window, 800, 600, true);
        if (!render->IsReady())
            return;
        cameras = std::make_unique<CCameraMgr>();
        r2d = std::make_unique<CRender2D>();
        for (int i = 0; i < kTextures; ++i)
            textures.push_back(CTextureMgr::GetInstance()->CreateNamed("bench" + std::to_string(i), 16, 16, 0, D3DFMT_A8R8G8B8));
        ok = true;
    }
    ~Engine()
    {
        r2d.reset();
        cameras.reset();
        if (render)
            render->Shutdown();
    }
};

void Frame(Engine& e, bool batched, benchmark::State& state)
{
    platform::D3D9Device& d = *e.render->GetDevice();
    const std::uint64_t before = d.GetCounters().draws;
    e.render->BeginScene();
    e.render->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
    e.render->Set2DProjection();
    e.render->SetDepth(false, false);
    e.r2d->SetBatching(batched);
    e.r2d->Reset();
    for (int i = 0; i < kSprites; ++i) {
        const float x = float((i * 37) % 780), y = float((i * 53) % 580);
        const SRect2D r{x, y, x + 20, y + 20};
        // Each layer's sprites cycle through the textures in blocks, as a
        // screen's pictures do.
        e.r2d->DrawSprite(&r, std::uint32_t(i % kLayers), nullptr, e.textures[(i / 250) % kTextures], 0xFFFFFFFF,
                          nullptr);
    }
    e.r2d->Flush();
    e.render->EndScene();
    e.render->SwapBuffers();
    state.counters["draws_per_frame"] = double(d.GetCounters().draws - before);
}

void Run(benchmark::State& state, bool batched)
{
    static Engine engine;
    if (!engine.ok) {
        state.SkipWithError("no display or device");
        return;
    }
    for (auto _ : state)
        Frame(engine, batched, state);
}

void BM_Render2DBatched(benchmark::State& state) { Run(state, true); }
void BM_Render2DImmediate(benchmark::State& state) { Run(state, false); }

} // namespace

BENCHMARK(BM_Render2DBatched)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Render2DImmediate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
