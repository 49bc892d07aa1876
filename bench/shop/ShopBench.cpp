// The shop screen of the sample installation with a catalogue of nine men's
// coats (one a one-piece) in M coins, each with its own model, on the 800x600 device. Each
// iteration measures, one after the other in one run so that the machine's
// load falls on all alike:
// - the empty page: the G list, which holds nothing, one whole frame;
// - the full page: the M list's nine cards filled and every preview
//   spinning, one whole frame (added_ms is what the nine previews add);
// - a preloading step: the category left and taken again, which lets go of
//   the previews' meshes, then the frame whose step loads the first coat's
//   mesh from the archive and fills its card.
// A frame is the client's: the screen's clock, the UI manager's and the
// screen's updates, the passes and the fade, drawn and presented, ending in
// glFinish so that what the software rasteriser leaves for later is not
// hidden in the next frame. The screen's clock is driven by hand, so that
// the half second between preloading steps costs nothing. The counters are
// medians of wall and main-thread CPU time, and the slowest step. Skipped
// without an X display, or when the page does not fill nine cards.
#include "State/StateShop.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlBase.h"
#include "2DControl/QelUIMgr.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/Median.h"
#include "bench/support/ThreadCpu.h"
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "world/DressTable.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench_support::Median;
using bench_support::WallMilliseconds;

double ThreadCpuMilliseconds() { return double(bench_support::ThreadCpuNs()) / 1e6; }

constexpr std::uint16_t kItemInfoAck = 5013, kItemPageAck = 5015, kSetInfoAck = 5011;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// The men's coats and the one-piece of the sample installation, each with
// a model of its own: the upper list.
constexpr std::uint32_t kCoats[CStateShop::kItemCards] = {960, 972, 980, 1450, 1460, 1133, 1242, 2001, 8001};

// The screen's clock, moved by hand.
std::uint32_t g_now = 1000;
std::uint32_t Now() { return g_now; }

struct Shop {
    bench_support::InstalledDevice device;
    std::optional<CFrameTimer> frame;
    std::optional<CUIPicMgr> pictures;
    std::optional<CFontMgr> fonts;
    std::optional<CResourceMgr> resources;
    std::optional<CQelUIMgr> ui;
    std::optional<CGameConfig> config;
    std::optional<CPlayerMgr> players;
    std::optional<CItemSlotList> items;
    std::optional<RecordingNet> net;
    std::optional<CStateMgr> states;
    CStateShop* shop = nullptr;
    bool ok = false;

    Shop()
    {
        if (!device.ok)
            return;
        platform::ClockSource clock;
        clock.milliseconds = Now;
        clock.ticks = Now;
        platform::SetClockSourceForTesting(clock);
        frame.emplace();
        frame->Update();
        pictures.emplace();
        // Loaded at start-up in the client.
        for (const char* folder : {"logindlg\\", "lobbydlg\\", "tips\\"})
            pictures->LoadPics(folder);
        fonts.emplace();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        if (fonts->GetDefaultFont() == 0)
            return;
        resources.emplace();
        if (!GetDressTable().Load())
            return;
        ui.emplace();
        ui->Initialize();
        config.emplace();
        players.emplace();
        items.emplace();
        SUserInfo me;
        me.nickname = "Dancer";
        me.sex = 1;
        me.level = 30;
        me.mCoins = 900;
        me.SetDefaultDress();
        if (!players->AddPlayer(me, true, true))
            return;
        net.emplace();
        net->SetConnected(true);
        states.emplace();
        states->ChangeState(kStateShop);
        for (int i = 0; i < 1000 && !shop; ++i) {
            Frame(20);
            IState* current = states->GetCurrentState();
            if (current && current->GetPhase() == IState::kRunning)
                shop = dynamic_cast<CStateShop*>(current);
        }
        if (!shop)
            return;
        Payload page;
        page.u32(std::uint32_t(CStateShop::kItemCards)).u8(0);
        for (int i = 0; i < CStateShop::kItemCards; ++i)
            page.u32(std::uint32_t(i + 1)).u8(1).u32(kCoats[i]).u8(1).u32(std::uint32_t(50 + i)).str(gbk::FromUtf8("外套") + std::to_string(i + 1))
                .u32(kNone).u32(kNone).u32(1);
        Receive(kItemInfoAck, Payload().u32(3).u32(0).u32(1).u32(0));
        Receive(kItemPageAck, page);
        Receive(kSetInfoAck, Payload().u32(0).u32(0).u8(0));
        // The fade in and the nine preloading steps.
        for (int i = 0; i < 100; ++i)
            Frame(20);
        for (int i = 0; i < CStateShop::kItemCards; ++i)
            Frame(CStateShop::kPreloadMs + 1);
        ok = !shop->IsWaiting() && FilledCards() == CStateShop::kItemCards;
    }
    ~Shop()
    {
        states.reset();
        net.reset();
        items.reset();
        players.reset();
        config.reset();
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
        platform::SetClockSourceForTesting({});
    }
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        states->OnMessage(message);
    }
    void Press(const char* name)
    {
        if (CCtlBase* control = ui->FindControl(name))
            control->GetClickList().Fire3(1, control, 0);
    }
    // Cards whose buy button shows: filled ones.
    int FilledCards()
    {
        int filled = 0;
        for (int i = 1; i <= CStateShop::kItemCards; ++i)
            if (CCtlBase* buy = ui->FindControl("buynormal_" + std::to_string(i)))
                filled += buy->IsVisible() ? 1 : 0;
        return filled;
    }
    void SpinAll()
    {
        for (int i = 1; i <= CStateShop::kItemCards; ++i)
            if (auto* preview = dynamic_cast<CCtlAvtShow*>(ui->FindControl("avtnormal_" + std::to_string(i))))
                preview->StartSpin(10);
    }

    void Frame(std::uint32_t ms)
    {
        g_now += ms;
        frame->Tick();
        ui->Update();
        states->Update();
        device.DrawUi(*ui, [this] { states->Render(); });
    }
    // One frame, its wall and CPU time added to the lists.
    void TimedFrame(std::uint32_t ms, std::vector<double>& wall, std::vector<double>& cpu)
    {
        const double c = ThreadCpuMilliseconds(), w = WallMilliseconds();
        Frame(ms);
        cpu.push_back(ThreadCpuMilliseconds() - c);
        wall.push_back(WallMilliseconds() - w);
    }
};

void BM_ShopPage(benchmark::State& state)
{
    Shop shop;
    if (!shop.ok) {
        state.SkipWithError("no display, device, font or sample installation, or the page did not fill");
        return;
    }
    std::vector<double> emptyWall, emptyCpu, fullWall, fullCpu, stepWall, stepCpu;
    bool filled = true;
    for (auto _ : state) {
        // The G list holds nothing.
        shop.Press("G");
        shop.Frame(20);
        shop.TimedFrame(20, emptyWall, emptyCpu);
        // The M list's previews are still loaded: one step fills all nine.
        shop.Press("M");
        shop.Frame(CStateShop::kPreloadMs + 1);
        filled = filled && shop.FilledCards() == CStateShop::kItemCards;
        shop.SpinAll();
        shop.Frame(20);
        shop.TimedFrame(20, fullWall, fullCpu);
        // Another category lets go of the meshes; back on the coats, the
        // next step loads the first one again.
        shop.Press("under");
        shop.Frame(20);
        shop.Press("upper");
        shop.Frame(20);
        shop.TimedFrame(CStateShop::kPreloadMs + 1, stepWall, stepCpu);
        // The page filled again for the next round.
        for (int i = 1; i < CStateShop::kItemCards; ++i)
            shop.Frame(CStateShop::kPreloadMs + 1);
    }
    if (!filled) {
        state.SkipWithError("the M list did not fill its nine cards");
        return;
    }
    state.counters["empty_ms"] = Median(emptyWall);
    state.counters["empty_cpu_ms"] = Median(emptyCpu);
    state.counters["full_ms"] = Median(fullWall);
    state.counters["full_cpu_ms"] = Median(fullCpu);
    state.counters["added_ms"] = Median(fullWall) - Median(emptyWall);
    state.counters["added_cpu_ms"] = Median(fullCpu) - Median(emptyCpu);
    state.counters["step_ms"] = Median(stepWall);
    state.counters["step_cpu_ms"] = Median(stepCpu);
    state.counters["step_max_ms"] = *std::max_element(stepWall.begin(), stepWall.end());
}
BENCHMARK(BM_ShopPage)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
