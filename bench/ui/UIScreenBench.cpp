// A screen of 300 controls: 100 labels, 100 buttons and 100 pictures, with a
// running effect (fade, rotation, scale or move, in turn) on every third
// control. One frame is the tree's update and its drawing, ending in
// glFinish so that what the software rasteriser leaves for later is not
// hidden in the next frame; the CPU column is the main thread's, and
// pass_cpu_ms its share in the 2D pass alone (the tree's update and drawing,
// without the clear, the present and the wait). The tree is
// drawn once through the renderer's immediate path, the way the UI manager
// draws, and once with its batching.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/EftTimed.h"
#include "bench/support/BenchScreen.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kEach = 100;

// A w x h picture of `fill` with a one-pixel `edge` frame.
platform::Image Framed(std::uint32_t w, std::uint32_t h, std::uint32_t fill, std::uint32_t edge)
{
    platform::Image img = Plain(w, h, fill);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                img.pixels[y * w + x] = edge;
    return img;
}

struct Screen : bench_support::BenchScreen {
    Screen()
        : BenchScreen("ui_bench", {{"panel", {{"panel\\label.an", {Framed(120, 20, 0xFF506070, 0xFFA0B0C0)}},
                                              {"panel\\normal.an", {Framed(60, 20, 0xFF707070, 0xFFE0E0E0)}},
                                              {"panel\\hover.an", {Framed(60, 20, 0xFFA0A0A0, 0xFFFFFFFF)}},
                                              {"panel\\pushed.an", {Framed(60, 20, 0xFF303030, 0xFF909090)}},
                                              {"panel\\gray.an", {Framed(60, 20, 0xFF604040, 0xFF806060)}},
                                              {"panel\\focus.an", {Framed(60, 20, 0xFF3040A0, 0xFFFFFF00)}},
                                              {"panel\\picture.an", {Framed(32, 32, 0xFFC08040, 0xFFFFFFFF)}}}}})
    {
        if (!ok)
            return;
        ok = false;
        const D3DXVECTOR3 z(0, 0, 1);
        for (int i = 0; i < kEach * 3; ++i) {
            const int column = i % 10, row = i / 10;
            const int x = column * 80, y = row * 20;
            CCtlStatic* control = nullptr;
            if (i % 3 == 0) {
                auto* label = new CCtlLabel;
                label->SetTextColour(0xFFFFFFFF);
                const RECT box{x, y, x + 78, y + 18};
                if (!label->Create("label.an", &box, &root, -1))
                    return;
                label->SetText("Label " + std::to_string(i));
                control = label;
            } else if (i % 3 == 1) {
                auto* button = new CCtlButton;
                button->SetTextColour(0xFFFFFFFF);
                const RECT box{x, y, x + 60, y + 20};
                if (!button->Create("normal.an", "hover.an", "pushed.an", "gray.an", "focus.an", &box, nullptr,
                                    &root, -1))
                    return;
                button->SetText("OK");
                control = button;
            } else {
                control = new CCtlStatic;
                const RECT box{x, y, x + 18, y + 18};
                if (!control->Create("picture.an", &box, &root, -1))
                    return;
            }
            // Every third control runs an effect, the kinds in turn.
            if ((i / 3) % 3 != 0)
                continue;
            CEftTimed* effect = nullptr;
            switch ((i / 9) % 4) {
            case 0: effect = new CEftAlphaBlend(control, 20, 1.0f, 0.2f, 0, 1000, true, -1); break;
            case 1: effect = new CEftCircumgyrate(control, 20, 9, 9, z, 0, 360, 0, 2000, false, -1); break;
            case 2: effect = new CEftScale(control, 20, 0, 0, 1, 1, 1.2f, 1.2f, 0, 1000, true, -1); break;
            default:
                effect = new CEftTransform(control, 20, 0, 0, float(x + 10), float(y), 0, 1000, true, -1);
                break;
            }
            effect->Start();
        }
        ok = true;
    }
};

void Frame(Screen& s, bool batched)
{
    s.r2d->SetBatching(batched);
    s.DeviceFrame();
}

void Run(benchmark::State& state, bool batched)
{
    static Screen screen;
    if (!screen.ok) {
        state.SkipWithError("no display, device or font");
        return;
    }
    platform::D3D9Device& d = *screen.render->GetDevice();
    const platform::D3D9Counters before = d.GetCounters();
    const std::uint64_t passBefore = screen.passNs;
    for (auto _ : state)
        Frame(screen, batched);
    const platform::D3D9Counters after = d.GetCounters();
    const auto perFrame = [&](std::uint64_t a, std::uint64_t b) { return double(a - b) / double(state.iterations()); };
    state.counters["pass_cpu_ms"] = double(screen.passNs - passBefore) / 1e6 / double(state.iterations());
    state.counters["draws_per_frame"] = perFrame(after.draws, before.draws);
    state.counters["buffer_uploads"] = perFrame(after.bufferUploads, before.bufferUploads);
    state.counters["texture_uploads"] = perFrame(after.textureUploads, before.textureUploads);
    state.counters["stream_storages"] = perFrame(after.streamStorages, before.streamStorages);
}

void BM_UIScreenImmediate(benchmark::State& state) { Run(state, false); }
void BM_UIScreenBatched(benchmark::State& state) { Run(state, true); }

} // namespace

BENCHMARK(BM_UIScreenImmediate)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_UIScreenBatched)->Unit(benchmark::kMillisecond)->Repetitions(5);
