// The companion's per-step cost of its avatar on the desktop beside the
// plain drawing of the same avatar, in one run on one device. The avatar is
// the sample installation's man dressed as the core dresses him (its own
// BuildAvatar from a player record: hair 1001, coat 2001, the rest of the
// sex's default look) and dancing the sample's first dance for the man.
//
//   companion: the core's own UpdateAvatar and RenderAvatar with a host
//              whose avatar window is a real desk window of w x w: the
//              render into the "RenderTarget" texture, the read-back into
//              system memory, the composition over the desktop piece and
//              the blit into the window.
//   plain:     the same UpdateAvatar, then the same avatar drawn with the
//              same camera into the device window's back buffer, w x w, and
//              swapped; nothing is read back.
//
// The two run in alternating blocks of steps so that whatever the machine
// does meanwhile falls on both. Prints, for each, the main thread's CPU
// per step (CLOCK_THREAD_CPUTIME_ID), the whole process's CPU per step
// (the rasteriser's threads too; the X server's share of the blit is not
// in it) and the wall time per step, as the median of the blocks and as
// the mean over all of them, and the companion's ratio to the plain draw.
//
//   companion_avatar_bench [BLOCKS [STEPS]]   (20 blocks of 100 steps each
//                                              way unless given)
#include "System/CameraMgr.h"
#include "System/Motion.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletHost.h"
#include "bench/support/BenchInstall.h"
#include "bench/support/Median.h"
#include "bench/support/ThreadCpu.h"
#include "game/PlayerMgr.h"
#include "platform/Canvas.h"
#include "platform/DeskWindow.h"
#include "platform/Window.h"
#include "tools/modelgen/Figure.h"
#include "tools/modelgen/ModelWriter.h"
#include "tools/modelgen/Motions.h"
#include "world/Avatar.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
// The desk window stands apart from the device window, so neither covers
// the other on the screen.
constexpr int kDeskX = 400, kDeskY = 200;
constexpr D3DCOLOR kClearColour = 0x00CFCECD;
constexpr int kWarmUpSteps = 60;

// The avatar window as the companion's window is to the core: it shows what
// the core composed, when it is shown.
class DeskHost final : public ITwirletHost {
public:
    explicit DeskHost(platform::CDeskWindow& window) : m_window(window) {}
    void ShowNotice(int, const std::string&, bool, std::function<void(int)> done) override
    {
        if (done)
            done(1);
    }
    void PostQuit(int) override {}
    void ShowAvatarWindow(bool show) override
    {
        if (show)
            m_window.Show();
        else
            m_window.Hide();
    }
    platform::DeskRect GetAvatarRect() const override { return m_window.GetRect(); }
    void PresentAvatar(const platform::Picture& picture) override
    {
        if (m_window.IsVisible())
            m_window.Present(picture);
        ++presents;
    }
    void HideToolDialogs() override {}
    void SetBulletinText(const std::string&) override {}
    void HideBulletin() override {}
    void BroadcastSwitch() override {}

    long presents = 0;

private:
    platform::CDeskWindow& m_window;
};

std::uint64_t ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}

// Per-step figures of each block, in milliseconds.
struct Series {
    std::vector<double> thread, process, wall;
    double threadSum = 0, processSum = 0, wallSum = 0;
    long steps = 0;

    template <class Step>
    void Block(int count, Step&& step)
    {
        const std::uint64_t t0 = bench_support::ThreadCpuNs(), p0 = ProcessCpuNs();
        const double w0 = bench_support::WallMilliseconds();
        for (int i = 0; i < count; ++i)
            step();
        const double t = double(bench_support::ThreadCpuNs() - t0) / 1e6;
        const double p = double(ProcessCpuNs() - p0) / 1e6;
        const double w = bench_support::WallMilliseconds() - w0;
        thread.push_back(t / count);
        process.push_back(p / count);
        wall.push_back(w / count);
        threadSum += t;
        processSum += p;
        wallSum += w;
        steps += count;
    }
};

// The pixels of the composed picture that differ from the desktop piece
// under the window: the avatar's share of it, so that a run with nothing
// drawn shows as such.
int AvatarPixels(const CTwirletCore& core, const platform::DeskRect& rect)
{
    const platform::Picture* composed = core.GetComposeBitmap();
    const platform::Picture* desktop = core.GetDesktopCapture();
    if (composed == nullptr || desktop == nullptr)
        return 0;
    int count = 0;
    for (int y = 0; y < composed->Height() && rect.top + y < desktop->Height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(composed->Rows() + y * composed->Pitch());
        const auto* d = reinterpret_cast<const std::uint32_t*>(desktop->Rows() + (rect.top + y) * desktop->Pitch());
        for (int x = 0; x < composed->Width() && rect.left + x < desktop->Width(); ++x)
            count += a[x] != d[rect.left + x];
    }
    return count;
}

void PrintRow(const char* what, double companion, double plain)
{
    std::printf("%-34s %10.3f %10.3f %8.2f\n", what, companion, plain, plain > 0 ? companion / plain : 0.0);
}

int Run(int blocks, int steps)
{
    if (!platform::InitDesk() || !platform::InitVideo()) {
        std::fprintf(stderr, "companion_avatar_bench: no display (%s)\n", platform::LastDeskError().c_str());
        return 1;
    }
    // One device for both: on a shown window of the avatar's size, whose
    // back buffer the plain draw swaps and the companion never touches.
    platform::Window deviceWindow;
    if (!deviceWindow.Create("bench", "bench", 0, 0, kSize, kSize, platform::Window::Style::Captioned, nullptr)) {
        std::fprintf(stderr, "companion_avatar_bench: no device window\n");
        return 1;
    }
    int status = 0;
    {
        auto render = std::make_unique<CRenderSysD3D>();
        render->InitializeOn(deviceWindow, kSize, kSize, true);
        if (!render->IsReady()) {
            std::fprintf(stderr, "companion_avatar_bench: no device\n");
            return 1;
        }
        auto cameras = std::make_unique<CCameraMgr>();
        // The companion's own settings for its device.
        render->SetSeparateAlphaBlend(true);
        std::shared_ptr<platform::D3D9Surface> backBuffer;
        render->GetRenderTarget(0, backBuffer);

        platform::CDeskWindow desk;
        if (!desk.Create("Twirlet", kDeskX, kDeskY, kSize, kSize, true, nullptr)) {
            std::fprintf(stderr, "companion_avatar_bench: no desk window (%s)\n", platform::LastDeskError().c_str());
            return 1;
        }
        desk.Show();
        DeskHost host(desk);

        const std::filesystem::path previous = bench_support::OpenSampleInstall();
        auto* dance = new CMotion;
        dance->LoadFromMemory(modelgen::WriteMot(modelgen::figure::SampleFigureMotion(
            modelgen::figure::FigureSkeleton(true), modelgen::figure::SampleDance(1, true))));
        {
            CTwirletCore core;
            core.SetHost(&host);
            // The archive is the installation's, open already.
            core.SetArchiveName("");
            core.StartUp();
            core.CreateRenderTargets(false);
            int screenWidth = 0, screenHeight = 0;
            platform::GetDeskScreenSize(screenWidth, screenHeight);
            core.CreateSurfaces(screenWidth, screenHeight);

            SUserInfo& player = *core.GetUserInfo();
            player.sex = 1;
            player.bodyShape = 110;
            player.wornItems[1] = 1001;
            player.wornItems[2] = 2001;
            player.SetDefaultDress();
            core.BuildAvatar();
            CAvatar* avatar = core.GetAvatar();
            if (avatar == nullptr) {
                std::fprintf(stderr, "companion_avatar_bench: the sample's avatar was not built\n");
                status = 1;
            } else {
                avatar->PlayMotion(dance, true, true, 0, 0);
                CFrameTimer* timer = CFrameTimer::GetInstance();
                auto companionStep = [&] {
                    if (timer != nullptr)
                        timer->Tick();
                    core.UpdateAvatar();
                    core.RenderAvatar();
                };
                auto plainStep = [&] {
                    if (timer != nullptr)
                        timer->Tick();
                    core.UpdateAvatar();
                    if (!render->BeginScene())
                        return;
                    render->SetRenderTarget(0, backBuffer);
                    render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kClearColour, 1.0f, 0);
                    core.SetAvatarCamera();
                    avatar->Draw();
                    render->EndScene();
                    render->SwapBuffers();
                };
                for (int i = 0; i < kWarmUpSteps; ++i) {
                    companionStep();
                    plainStep();
                }
                platform::PumpDeskEvents(0);
                Series companion, plain;
                for (int b = 0; b < blocks; ++b) {
                    companion.Block(steps, companionStep);
                    plain.Block(steps, plainStep);
                    // The windows' events, outside the measured steps.
                    platform::PumpDeskEvents(0);
                }
                if (host.presents < companion.steps) {
                    std::fprintf(stderr, "companion_avatar_bench: the core presented %ld of %ld steps\n", host.presents,
                                 companion.steps);
                    status = 1;
                }
                std::printf("avatar pixels in the composed %dx%d picture: %d\n", kSize, kSize,
                            AvatarPixels(core, desk.GetRect()));
                const std::string heading = std::to_string(kSize) + "x" + std::to_string(kSize) + ", " +
                                            std::to_string(blocks) + " x " + std::to_string(steps) + " steps, ms";
                std::printf("%-34s %10s %10s %8s\n", heading.c_str(), "companion", "plain", "ratio");
                PrintRow("main thread CPU/step (median)", bench_support::Median(companion.thread),
                         bench_support::Median(plain.thread));
                PrintRow("main thread CPU/step (mean)", companion.threadSum / double(companion.steps),
                         plain.threadSum / double(plain.steps));
                PrintRow("process CPU/step (median)", bench_support::Median(companion.process),
                         bench_support::Median(plain.process));
                PrintRow("process CPU/step (mean)", companion.processSum / double(companion.steps),
                         plain.processSum / double(plain.steps));
                PrintRow("wall/step (median)", bench_support::Median(companion.wall),
                         bench_support::Median(plain.wall));
            }
            core.ReleaseRenderTargets(false);
            core.ShutDown();
        }
        ReleaseResource(dance);
        bench_support::CloseSampleInstall(previous);
        desk.Destroy();
        cameras.reset();
        render->Shutdown();
    }
    deviceWindow.Destroy();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 20;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 100;
    if (argc > 3 || blocks < 1 || steps < 1) {
        std::fprintf(stderr, "usage: companion_avatar_bench [BLOCKS [STEPS]]\n");
        return 2;
    }
    return Run(blocks, steps);
}
