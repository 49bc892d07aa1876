/*
 * A width x height window with the device on it, the camera manager and the
 * 2D renderer, as the drawing benchmarks start them; false when the display,
 * the window or the device is missing.
 */
#pragma once

#include "System/CameraMgr.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "platform/Window.h"

#include <memory>

namespace bench_support {

inline bool OpenBenchDevice(platform::Window& window, std::unique_ptr<CRenderSysD3D>& render,
                            std::unique_ptr<CCameraMgr>& cameras, std::unique_ptr<CRender2D>& r2d, int width,
                            int height)
{
    if (!platform::InitVideo() ||
        !window.Create("bench", "bench", 0, 0, width, height, platform::Window::Style::Captioned, nullptr))
        return false;
    render = std::make_unique<CRenderSysD3D>();
    render->InitializeOn(window, width, height, true);
    if (!render->IsReady())
        return false;
    cameras = std::make_unique<CCameraMgr>();
    r2d = std::make_unique<CRender2D>();
    return true;
}

} // namespace bench_support
