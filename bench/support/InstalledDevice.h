/*
 * The 800x600 device of the screen benchmarks (BenchDevice.h) with the
 * built sample installation opened on it (BenchInstall.h) and its 2D
 * renderer the current one; closed in reverse when it goes, after whatever
 * the benchmark made with it. `ok` is false when the display, the window or
 * the device is missing; the installation is then not opened. DrawUi draws
 * one whole frame of the UI manager's layers, with the screen's own drawing
 * between the panels and the controls, and waits in glFinish, so that what
 * the software rasteriser leaves for later is not hidden in the next frame.
 */
#pragma once

#include "2DControl/QelUIMgr.h"
#include "bench/support/BenchDevice.h"
#include "bench/support/BenchInstall.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <filesystem>
#include <memory>

namespace bench_support {

struct InstalledDevice {
    static constexpr int kWidth = 800, kHeight = 600;

    platform::Window window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRender2D> r2d;
    bool ok = false;

    InstalledDevice()
    {
        if (!OpenBenchDevice(window, render, cameras, r2d, kWidth, kHeight))
            return;
        CRender2D::SetInstance(r2d.get());
        m_previous = OpenSampleInstall();
        ok = true;
    }
    ~InstalledDevice()
    {
        if (ok)
            CloseSampleInstall(m_previous);
        CRender2D::SetInstance(nullptr);
        r2d.reset();
        cameras.reset();
        if (render)
            render->Shutdown();
    }
    InstalledDevice(const InstalledDevice&) = delete;

    template <class DrawScreen>
    void DrawUi(CQelUIMgr& ui, DrawScreen&& drawScreen)
    {
        render->BeginScene();
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f);
        ui.RenderBackground();
        ui.RenderPanels();
        drawScreen();
        ui.Render();
        ui.RenderFade();
        render->EndScene();
        render->SwapBuffers();
        glFinish();
    }
    void DrawUi(CQelUIMgr& ui)
    {
        DrawUi(ui, [] {});
    }
    InstalledDevice& operator=(const InstalledDevice&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace bench_support
