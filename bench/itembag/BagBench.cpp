// The item bag of the sample installation on the 800x600 device, opened as
// its owner opens it (made, ticked every frame until its opening effects
// have run) and then handed the item list. Each iteration measures,
// alternately in one run so that the machine's load falls on both alike, a
// bag whose list holds eight items that all have a 3D model, so that its
// first page draws eight previews, and a bag whose list is empty, the same
// layout without previews. What is timed is the list handed to the dialog
// and the one whole frame that shows it: the timer, the UI manager's
// update, the dialog's tick, the screen drawn and presented, ending in
// glFinish so that what the software rasteriser leaves for later is not
// hidden in the next frame. The dialog is deleted after each.
//
// The counters give, for both lists, the median wall time and the median
// main-thread CPU time of that span, their differences (added_ms is what
// eight previews add to the bag's opening page), the slowest span of each,
// and apart the very first bag of eight, the first to load the item models.
// The opening itself, from making the dialog to its being open, is given
// apart, both lists' alike: its median main-thread CPU time and its median
// wall time, which is mostly the opening effects' own length. Skipped without an X display, or when the bag of eight does
// not show eight previews with their models.
#include "dialogs/ItemDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlBase.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/Median.h"
#include "bench/support/ThreadCpu.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

double ThreadCpuMilliseconds() { return double(bench_support::ThreadCpuNs()) / 1e6; }

using bench_support::Median;
using bench_support::WallMilliseconds;

// Items of the sample installation that have a 3D model, one page of them.
constexpr std::int32_t kModelledItems[CItemDlg::kCells] = {100000, 100141, 100060, 100020,
                                                           100070, 100050, 100500, 100052};

// ItemListAck: count, then each item's slot, code, amount, a byte the bag
// does not use, expiry text, currency, name and level limit.
Payload ItemList(bool withItems)
{
    Payload p;
    p.i32(withItems ? CItemDlg::kCells : 0);
    if (withItems)
        for (int i = 0; i < CItemDlg::kCells; ++i)
            p.u16(std::uint32_t(400 + i))
                .i32(kModelledItems[i])
                .i32(1)
                .u8(0)
                .str("")
                .u8(0)
                .str(gbk::FromUtf8("道具") + std::to_string(i + 1))
                .i32(1);
    return p;
}

// One opening of the bag and its list: the main thread's CPU time and the
// wall time of each part.
struct Timing {
    double openCpuMs = 0, openWallMs = 0;
    double listCpuMs = 0, listWallMs = 0;
};

// What the bag needs of the client, made in the order the client makes it
// and let go in reverse.
struct BagScreen {
    bench_support::InstalledDevice device;
    std::optional<CFrameTimer> frame;
    std::optional<CUIPicMgr> pictures;
    std::optional<CFontMgr> fonts;
    std::optional<CResourceMgr> resources;
    std::optional<CQelUIMgr> ui;
    std::optional<CPlayerMgr> players;
    std::optional<RecordingNet> net;
    std::unique_ptr<CItemDlg> dialog;
    // The first bag of eight, the first to load the item models.
    Timing first;
    bool ok = false;

    BagScreen()
    {
        if (!device.ok)
            return;
        ClearArcFolder();
        frame.emplace();
        frame->Update();
        pictures.emplace();
        // The message boxes' and the bag's own, loaded at start-up.
        for (const char* folder : {"logindlg\\", "lobbydlg\\", "itemdlg\\", "Item2D_Pack\\", "Item2D_PackUse\\"})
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
        ui.emplace();
        ui->Initialize();
        players.emplace();
        SUserInfo record;
        record.nickname = "Momo";
        record.gCoins = 12345;
        record.bagExpansion1 = 24;
        if (!players->AddPlayer(record, true, false))
            return;
        net.emplace();
        net->SetConnected(true);

        // The bag of eight must show its eight previews, each with its item
        // model, and the empty one none, or the two compare nothing.
        first = Run(true, [this] { return ShowsPreviews(true); }, ok);
        if (ok) {
            bool empty = false;
            Run(false, [this] { return ShowsPreviews(false); }, empty);
            ok = empty;
        }
    }
    ~BagScreen()
    {
        dialog.reset();
        net.reset();
        players.reset();
        if (ui)
            ui->Shutdown();
        ui.reset();
        CCtlAvtShow::ReleaseHierarchy();
        resources.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        frame.reset();
    }
    BagScreen(const BagScreen&) = delete;
    BagScreen& operator=(const BagScreen&) = delete;

    void Frame()
    {
        frame->Tick();
        ui->Update();
        if (dialog)
            dialog->Tick();
        device.DrawUi(*ui);
    }

    // The bag opened, handed its list and shown for one frame, then
    // deleted; `check` is asked before the deletion and its answer left in
    // `checked`.
    template <typename Check>
    Timing Run(bool withItems, Check check, bool& checked)
    {
        Timing t;
        double cpu = ThreadCpuMilliseconds(), wall = WallMilliseconds();
        dialog = std::make_unique<CItemDlg>();
        dialog->Tick();
        // The opening effects run on the frame clock: a few seconds at most.
        for (int i = 0; i < 1000 && !dialog->IsOpened(); ++i)
            Frame();
        t.openCpuMs = ThreadCpuMilliseconds() - cpu;
        t.openWallMs = WallMilliseconds() - wall;
        checked = dialog->IsOpened();
        // The message as the network hands it over, made before the clock.
        CMsg list = ItemList(withItems).Msg(kMsgItemListAck);
        cpu = ThreadCpuMilliseconds();
        wall = WallMilliseconds();
        dialog->OnMessage(list);
        Frame();
        t.listCpuMs = ThreadCpuMilliseconds() - cpu;
        t.listWallMs = WallMilliseconds() - wall;
        checked = checked && check();
        dialog.reset();
        // The closed dialog screen goes at the next update.
        Frame();
        net->sent.clear();
        net->replies.clear();
        return t;
    }
    Timing Run(bool withItems)
    {
        bool opened = false;
        return Run(withItems, [] { return true; }, opened);
    }

    // Every bag cell shows a drawn 3D item, or none does.
    bool ShowsPreviews(bool expected)
    {
        for (int i = 1; i <= CItemDlg::kCells; ++i) {
            auto* view = dynamic_cast<CCtlAvtShow*>(ui->FindControl("CabinetItem" + std::to_string(i)));
            CCtlBase* button = ui->FindControl("CabinetButton" + std::to_string(i));
            if (!view || !button || !view->IsVisible())
                return false;
            const bool shown = view->GetModel() && view->GetModel()->GetPart(1) && view->IsItemView() &&
                               view->GetLastViewport().right > view->GetLastViewport().left &&
                               !button->IsDisabled();
            const bool empty = (!view->GetModel() || !view->GetModel()->GetPart(1)) && button->IsDisabled();
            if (expected ? !shown : !empty)
                return false;
        }
        return true;
    }
};

void BM_BagPageOfPreviewsAgainstEmptyBag(benchmark::State& state)
{
    BagScreen screen;
    if (!screen.ok) {
        state.SkipWithError("no display, device, font, sample installation, bag layout or eight item previews");
        return;
    }
    std::vector<double> withWall, withCpu, emptyWall, emptyCpu, openCpu, openWall;
    double slowestWith = 0, slowestEmpty = 0;
    bool itemsFirst = true;
    for (auto _ : state) {
        // Which goes first changes every iteration, so that neither is
        // always the one after the other's deletion.
        for (bool withItems : {itemsFirst, !itemsFirst}) {
            const Timing t = screen.Run(withItems);
            (withItems ? withWall : emptyWall).push_back(t.listWallMs);
            (withItems ? withCpu : emptyCpu).push_back(t.listCpuMs);
            double& slowest = withItems ? slowestWith : slowestEmpty;
            slowest = std::max(slowest, t.listWallMs);
            openCpu.push_back(t.openCpuMs);
            openWall.push_back(t.openWallMs);
        }
        itemsFirst = !itemsFirst;
    }
    const double with = Median(withWall), empty = Median(emptyWall);
    state.counters["eight_ms"] = with;
    state.counters["empty_ms"] = empty;
    state.counters["added_ms"] = with - empty;
    state.counters["eight_cpu_ms"] = Median(withCpu);
    state.counters["empty_cpu_ms"] = Median(emptyCpu);
    state.counters["added_cpu_ms"] = Median(withCpu) - Median(emptyCpu);
    state.counters["eight_max_ms"] = slowestWith;
    state.counters["empty_max_ms"] = slowestEmpty;
    state.counters["first_eight_ms"] = screen.first.listWallMs;
    state.counters["first_eight_cpu_ms"] = screen.first.listCpuMs;
    state.counters["open_cpu_ms"] = Median(openCpu);
    state.counters["open_ms"] = Median(openWall);
    state.SetLabel("per iteration, alternately: the list of eight modelled items and the empty list, each "
                   "handed to a freshly opened bag and shown for one frame");
}

} // namespace

BENCHMARK(BM_BagPageOfPreviewsAgainstEmptyBag)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
