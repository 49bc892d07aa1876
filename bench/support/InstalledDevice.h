/*
 * The 800x600 device of the screen benchmarks (BenchDevice.h) with the
 * built sample installation opened on it (BenchInstall.h) and its 2D
 * renderer the current one; closed in reverse when it goes, after whatever
 * the benchmark made with it. `ok` is false when the display, the window or
 * the device is missing; the installation is then not opened.
 */
#pragma once

#include "bench/support/BenchDevice.h"
#include "bench/support/BenchInstall.h"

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
    InstalledDevice& operator=(const InstalledDevice&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace bench_support
