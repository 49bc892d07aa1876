// The new-character dialog of the sample installation on the 800x600
// device: a click on the skin's right arrow rebuilds the whole preview
// figure (the record refilled, a new figure made, placed, turned and its
// motion started), so the frame of that click is the dialog's heaviest.
// Each iteration measures, alternately in one run so that the machine's
// load falls on all alike, a block of ordinary frames, a block of click
// frames (the click as the button hands it on, then one whole frame: the
// timer, the UI manager's update, the dialog's tick, the screen drawn and
// presented, ending in glFinish so that what the software rasteriser
// leaves for later is not hidden in the next frame) and a block of plain
// figure makings of the same record, each figure deleted again. The
// counters give the median over the blocks of the main thread's CPU time
// of one click frame, of one making and of one ordinary frame, the click
// frame's ratio to the making, and the click frame's wall time, which is
// what the frame budget is about: the median of the blocks' means, the
// slowest single frame, and apart the very first click, the first to make
// a figure in a new skin. Skipped without an X display or when the dialog
// does not open with its figure dressed, dancing and drawn.
#include "dialogs/NewPlayerDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlBase.h"
#include "2DControl/QelUIMgr.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/Hierarchy.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/Median.h"
#include "bench/support/ThreadCpu.h"
#include "world/Avatar.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

double ThreadCpuMicroseconds() { return double(bench_support::ThreadCpuNs()) / 1e3; }

using bench_support::Median;
using bench_support::WallMilliseconds;

// What the dialog needs of the client, made in the order the client makes
// it and let go in reverse, with the dialog open on it.
struct NewPlayerScreen {
    bench_support::InstalledDevice device;
    std::optional<CFrameTimer> frame;
    std::optional<CUIPicMgr> pictures;
    std::optional<CFontMgr> fonts;
    std::optional<CResourceMgr> resources;
    std::optional<CMotionMgr> motions;
    std::optional<CQelUIMgr> ui;
    std::unique_ptr<CNewPlayerDlg> dialog;
    CCtlBase* skinRight = nullptr;
    CCtlAvtShow* preview = nullptr;
    // The wall time of the first click's frame, the first to dress a
    // figure in another skin.
    double firstClickWallMs = 0;
    bool ok = false;

    NewPlayerScreen()
    {
        if (!device.ok)
            return;
        ClearArcFolder();
        frame.emplace();
        frame->Update();
        pictures.emplace();
        for (const char* folder : {"logindlg\\", "NewPlayerDlg\\"})
            pictures->LoadPics(folder);
        fonts.emplace();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        if (fonts->GetDefaultFont() == 0)
            return;
        resources.emplace();
        if (!GetDressTable().Load())
            return;
        ClearArcFolder();
        motions.emplace();
        motions->Load();
        ClearArcFolder();
        ui.emplace();
        ui->Initialize();
        dialog = std::make_unique<CNewPlayerDlg>("Momo", std::uint8_t(1));
        dialog->Tick();
        // The opening effects run on the frame clock: a few seconds at most.
        for (int i = 0; i < 1000 && !dialog->IsOpened(); ++i)
            Frame();
        skinRight = ui->FindControl("right0");
        preview = dynamic_cast<CCtlAvtShow*>(ui->FindControl("Avtar"));
        ok = dialog->IsOpened() && skinRight && preview && preview->GetModel() && dialog->GetPreviewRecord() &&
             Dressed(preview->GetModel());
        if (ok) {
            // A click must change the skin and be drawn, and a plain figure
            // must be the whole one, or the two figures compare nothing.
            const double start = WallMilliseconds();
            ClickFrame();
            firstClickWallMs = WallMilliseconds() - start;
            std::unique_ptr<CAvatar> plain(MakeFigure());
            ok = dialog->GetChoice(CNewPlayerDlg::kSkinRow) == 1 && preview->GetLastViewport().right > 0 &&
                 Dressed(preview->GetModel()) && Dancing(preview->GetModel()) && Dressed(plain.get());
        }
    }
    ~NewPlayerScreen()
    {
        dialog.reset();
        if (ui)
            ui->Shutdown();
        ui.reset();
        CCtlAvtShow::ReleaseHierarchy();
        if (motions)
            motions->ReleaseAll();
        motions.reset();
        resources.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        frame.reset();
    }
    NewPlayerScreen(const NewPlayerScreen&) = delete;
    NewPlayerScreen& operator=(const NewPlayerScreen&) = delete;

    void Frame()
    {
        frame->Tick();
        ui->Update();
        dialog->Tick();
        device.DrawUi(*ui);
    }
    // The skin's right arrow clicked, as the button reports a click, and
    // the frame that shows it.
    void ClickFrame()
    {
        skinRight->GetClickList().Fire3(1, skinRight, std::uint32_t(0));
        Frame();
    }
    // The figure of the preview's record made as the dialog makes it.
    CAvatar* MakeFigure()
    {
        const std::string callers = GetArcFolder();
        SetArcFolder("Datas\\Avatar.bin");
        CAvatar* figure = CreateAvatar(*dialog->GetPreviewRecord());
        SetArcFolder(callers);
        return figure;
    }
    // Made, then deleted as the preview deletes the one it replaces.
    void PlainCreate()
    {
        CAvatar* figure = MakeFigure();
        benchmark::DoNotOptimize(figure);
        delete figure;
    }
    // A skeleton and the six worn items' parts: face, hair, top,
    // trousers, hands and shoes.
    static bool Dressed(CAvatar* figure)
    {
        if (!figure || !figure->GetSkeleton())
            return false;
        for (int slot = 0; slot < 6; ++slot)
            if (!figure->GetPart(slot))
                return false;
        return true;
    }
    static bool Dancing(CAvatar* figure)
    {
        const CAnimController* controller = figure->GetSkeleton()->GetAnimController();
        return controller && (controller->m_flags & CAnimController::kPlaying) != 0;
    }
};

void BM_SkinClickAgainstCreateAvatar(benchmark::State& state)
{
    NewPlayerScreen screen;
    if (!screen.ok) {
        state.SkipWithError("no display, device, font, sample installation or new-character layout");
        return;
    }
    // Six clicks take the three skins round twice.
    constexpr int kBlock = 6;
    std::vector<double> clickCpu, clickWall, createCpu, frameCpu;
    double slowestWall = 0;
    for (auto _ : state) {
        // Ordinary frames of the dialog, for what the click adds to one.
        const double frameStart = ThreadCpuMicroseconds();
        for (int i = 0; i < kBlock; ++i)
            screen.Frame();
        frameCpu.push_back((ThreadCpuMicroseconds() - frameStart) / kBlock);
        double cpu = 0, wall = 0;
        for (int i = 0; i < kBlock; ++i) {
            const double cpuStart = ThreadCpuMicroseconds(), wallStart = WallMilliseconds();
            screen.ClickFrame();
            const double frameWall = WallMilliseconds() - wallStart;
            cpu += ThreadCpuMicroseconds() - cpuStart;
            wall += frameWall;
            slowestWall = std::max(slowestWall, frameWall);
        }
        clickCpu.push_back(cpu / kBlock);
        clickWall.push_back(wall / kBlock);
        const double start = ThreadCpuMicroseconds();
        for (int i = 0; i < kBlock; ++i)
            screen.PlainCreate();
        createCpu.push_back((ThreadCpuMicroseconds() - start) / kBlock);
    }
    const double click = Median(clickCpu), create = Median(createCpu);
    state.counters["click_frame_us"] = click;
    state.counters["click_frame_wall_ms"] = Median(clickWall);
    state.counters["click_frame_wall_max_ms"] = slowestWall;
    state.counters["first_click_wall_ms"] = screen.firstClickWallMs;
    state.counters["create_us"] = create;
    state.counters["frame_us"] = Median(frameCpu);
    state.counters["ratio"] = create > 0 ? click / create : 0;
    state.SetLabel("per iteration blocks of 6: ordinary frames, skin-click frames, plain CreateAvatar of the "
                   "same record");
}

} // namespace

BENCHMARK(BM_SkinClickAgainstCreateAvatar)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
