/*
 * The 320x240 window the drawing benchmarks draw in; a benchmark without an
 * X display or a window is skipped with the reason.
 */
#pragma once

#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench_support {

inline bool OpenBenchWindow(benchmark::State& state, platform::Window& window)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X display");
        return false;
    }
    if (!platform::InitVideo() ||
        !window.Create("bench", "bench", 0, 0, 320, 240, platform::Window::Style::Captioned, nullptr)) {
        state.SkipWithError("no window");
        return false;
    }
    return true;
}

} // namespace bench_support
