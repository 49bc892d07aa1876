/*
 * The 800x600 screen the interface benchmarks draw their control trees on:
 * a window with the device, the camera manager, the 2D renderer, the
 * picture manager holding the benchmark's picture folders, the default font,
 * "panel\" as the current interface folder, a frame timer and the root
 * control. It works in a working folder of its own, removed with it; `ok`
 * is false when the display, the device, a picture folder or the font is
 * missing.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "2DControl/UIFolder.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/BenchDevice.h"
#include "bench/support/ThreadCpu.h"
#include "platform/PathResolver.h"
#include "platform/Window.h"
#include "tests/2DControl/UITestSupport.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

struct BenchScreen {
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    std::filesystem::path dir;
    platform::Window window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRender2D> r2d;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CUIFolderScope> folder;
    CFrameTimer frame;
    CCtlStatic root;
    bool ok = false;

    // `name` names the working folder; each folder (name, pictures) is
    // written, then all are loaded in the order given.
    BenchScreen(const std::string& name, const std::vector<std::pair<std::string, std::vector<TestPicture>>>& folders)
    {
        dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        platform::ClearPathCache();
        if (!OpenBenchDevice(window, render, cameras, r2d, kWidth, kHeight))
            return;
        CRender2D::SetInstance(r2d.get());
        for (const auto& [folderName, folderPictures] : folders)
            if (!WritePictureFolder(folderName, folderPictures))
                return;
        pictures = std::make_unique<CUIPicMgr>();
        for (const auto& entry : folders)
            pictures->LoadPics(entry.first + "\\");
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        if (fonts->GetDefaultFont() == 0)
            return;
        folder = std::make_unique<CUIFolderScope>("panel\\");
        frame.Update();
        ok = true;
    }

    ~BenchScreen()
    {
        root.DeleteChildren();
        folder.reset();
        r2d.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        cameras.reset();
        if (render)
            render->Shutdown();
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(dir, ignored);
    }

    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

    // Main-thread CPU nanoseconds of the 2D pass alone, summed over the
    // frames: the tree's update and its drawing, without the clear, the
    // present and the wait for the rasteriser.
    std::uint64_t passNs = 0;

    // One frame on the device: the tree's update and its drawing, ending in
    // glFinish so that what the software rasteriser leaves for later is not
    // hidden in the next frame.
    void DeviceFrame()
    {
        frame.Tick();
        std::uint64_t start = ThreadCpuNs();
        root.Update();
        std::uint64_t pass = ThreadCpuNs() - start;
        render->BeginScene();
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f);
        render->Set2DProjection();
        render->SetDepth(false, false);
        render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        render->SetCullMode(kCullNone);
        start = ThreadCpuNs();
        r2d->Reset();
        root.Render(nullptr);
        r2d->Flush();
        passNs += pass + (ThreadCpuNs() - start);
        render->EndScene();
        render->SwapBuffers();
        glFinish();
    }
};

} // namespace bench_support
