// Frames through the render system at 800x600: the client's frame with the
// UI manager only and the render system's own empty frame (to compare with
// the bare program in BareFrame.cpp), and 2,000 textured sprites with 200
// lines of Chinese text. Every frame ends in glFinish, so the software
// rasteriser's work is not carried into the next; the CPU column is the
// main thread's. The counters are per frame; uploads must not grow with
// frames.
#include "2DControl/QelUIMgr.h"
#include "System/FontMgr.h"
#include "System/GameApp.h"
#include "System/GlowFilter.h"
#include "System/HwBufferMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "platform/Image.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Engine {
    platform::Window window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    bool ok = false;

    Engine()
    {
        if (!platform::InitVideo() ||
            !window.Create("bench", "bench", 0, 0, 800, 600, platform::Window::Style::Captioned, nullptr))
            return;
        render = std::make_unique<CRenderSysD3D>();
        render->InitializeOn(window, 800, 600, true);
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        ok = fonts->GetDefaultFont() != 0;
    }
    ~Engine()
    {
        fonts.reset();
        if (render)
            render->Shutdown();
    }
};

void Report(benchmark::State& state, const platform::D3D9Counters& before, const platform::D3D9Counters& after)
{
    const double frames = double(state.iterations());
    state.counters["draws/frame"] = double(after.draws - before.draws) / frames;
    state.counters["texture uploads/frame"] = double(after.textureUploads - before.textureUploads) / frames;
    state.counters["buffer uploads/frame"] = double(after.bufferUploads - before.bufferUploads) / frames;
    state.counters["state changes/frame"] = double(after.stateChanges - before.stateChanges) / frames;
}

double Smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

} // namespace

// The client's frame before any screen is loaded: the game's update and
// draw passes with the UI manager and the glow filter the game makes, which
// holds the stand-in back buffer the scene is drawn into.
static void BM_ClientEmptyFrame(benchmark::State& state)
{
    Engine e;
    if (!e.ok) {
        state.SkipWithError("no display or font");
        return;
    }
    CQelUIMgr ui;
    ui.Initialize();
    {
        CGlowFilter glow(256, 3);
        CGameApp game;
        const platform::D3D9Counters before = e.render->GetDevice()->GetCounters();
        for (auto _ : state) {
            game.Tick();
            glFinish();
        }
        Report(state, before, e.render->GetDevice()->GetCounters());
    }
    ui.Shutdown();
}
BENCHMARK(BM_ClientEmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", Smallest);

static void BM_EngineEmptyFrame(benchmark::State& state)
{
    Engine e;
    if (!e.ok) {
        state.SkipWithError("no display or font");
        return;
    }
    const platform::D3D9Counters before = e.render->GetDevice()->GetCounters();
    for (auto _ : state) {
        e.render->SwapBuffers();
        if (e.render->BeginScene())
            e.render->EndScene();
        glFinish();
    }
    Report(state, before, e.render->GetDevice()->GetCounters());
}
BENCHMARK(BM_EngineEmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", Smallest);

static void BM_EngineSpritesAndText(benchmark::State& state)
{
    Engine e;
    if (!e.ok) {
        state.SkipWithError("no display or font");
        return;
    }
    platform::D3D9Device& device = *e.render->GetDevice();
    auto sprite = platform::D3D9Texture::Create(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    platform::Image picture;
    picture.width = picture.height = 32;
    for (std::uint32_t i = 0; i < 32 * 32; ++i)
        picture.pixels.push_back(0x80000000u | (i * 2654435761u >> 8));
    sprite->FillFromImage(picture);
    CHwVtxBufferD3D* vb = CHwBufferMgr::GetInstance()->GetDynamicVB(SVertexScreenTex::s_format);
    // "中文字体测试" repeated: every line lays out and draws 12 glyphs.
    const std::string line = "\xD6\xD0\xCE\xC4\xD7\xD6\xCC\xE5\xB2\xE2\xCA\xD4 text 12";
    const platform::D3D9Counters before = device.GetCounters();
    for (auto _ : state) {
        e.render->SwapBuffers();
        if (!e.render->BeginScene())
            continue;
        e.render->SetLighting(false);
        e.render->SetDepth(false, false);
        e.render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        for (int i = 0; i < 2000; ++i) {
            const float x = float((i * 37) % 768), y = float((i * 53) % 568);
            std::uint32_t first = 0;
            auto* q = static_cast<SVertexScreenTex*>(vb->LockAppend(first, 4));
            q[0] = {x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0};
            q[1] = {x + 31.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0};
            q[2] = {x - 0.5f, y + 31.5f, 0, 1, 0xFFFFFFFF, 0, 1};
            q[3] = {x + 31.5f, y + 31.5f, 0, 1, 0xFFFFFFFF, 1, 1};
            vb->Unlock();
            device.SetTexture(0, sprite);
            device.SetFVF(0x144);
            e.render->SetVertexBuffer(0, vb);
            device.DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
        }
        for (int i = 0; i < 200; ++i) {
            RECT r{(i % 4) * 200, (i / 4) * 12, (i % 4) * 200 + 200, (i / 4) * 12 + 12};
            e.fonts->DrawTextHandle(0, line.c_str(), -1, &r, 0, 0xFFFFFFFF, 0, 0);
        }
        e.render->EndScene();
        glFinish();
    }
    Report(state, before, device.GetCounters());
}
BENCHMARK(BM_EngineSpritesAndText)->Unit(benchmark::kMillisecond)->MinTime(3.0)->ComputeStatistics("min", Smallest);
