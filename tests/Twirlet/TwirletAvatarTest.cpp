// The avatar on the desktop: the keys that turn, tilt and change the song's
// volume on a clock the test moves, the render targets through a size change
// and a device reset, the figure dressed from the player record, and the
// picture put together from the desktop under the window and the figure
// drawn over a clear of alpha 0. The device and the desktop are those of an
// X server of the test's own, whose root the test paints.
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletHost.h"
#include "Twirlet/SysServices.h"

#include "System/Hierarchy.h"
#include "System/Model.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/TextureMgrD3D.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "platform/VirtualKey.h"
#include "tests/support/TestSupport.h"
#include "tools/modelgen/ModelWriter.h"
#include "world/Avatar.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"

#include "tests/Twirlet/OwnDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <tuple>
#include <vector>

// Xlib's macros clash with the project's names: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using testing_support::WriteFileBytes;

namespace {

namespace mg = modelgen;

constexpr int kScreenW = 1024, kScreenH = 768;
using platform::kVkAdd;
using platform::kVkSubtract;

std::atomic<std::uint32_t> g_now{500000};
std::uint32_t ManualClock() { return g_now.load(); }

// The desktop the test paints on its server's root: every pixel its own
// colour, so a piece taken from the wrong place shows.
std::uint32_t Desktop(int x, int y)
{
    return 0xFF000000u | std::uint32_t(x & 0xFF) << 16 | std::uint32_t(y & 0xFF) << 8 |
           std::uint32_t((x >> 8) * 50 + (y >> 8) * 13 + 7);
}

// Another desktop, a wallpaper set later.
std::uint32_t OtherDesktop(int x, int y) { return Desktop(x, y) ^ 0x00FFFFFFu; }
std::uint32_t Black(int, int) { return 0xFF000000u; }

bool PaintRoot(const std::string& display, std::uint32_t (*desktop)(int, int) = Desktop)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    const int screen = DefaultScreen(d);
    const ::Window root = RootWindow(d, screen);
    const Pixmap pixmap = XCreatePixmap(d, root, kScreenW, kScreenH, unsigned(DefaultDepth(d, screen)));
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, 0, nullptr,
                                 kScreenW, kScreenH, 32, 0);
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * kScreenH));
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x)
            XPutPixel(image, x, y, desktop(x, y) & 0xFFFFFF);
    const GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, kScreenW, kScreenH);
    XSetWindowBackgroundPixmap(d, root, pixmap);
    XClearWindow(d, root);
    XSync(d, False);
    XFreeGC(d, gc);
    XDestroyImage(image);
    XFreePixmap(d, pixmap);
    XCloseDisplay(d);
    return true;
}

// A picture's pixels, straight ARGB, row by row.
struct Frame {
    int w = 0, h = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t At(int x, int y) const { return argb[std::size_t(y * w + x)]; }
};

class FakeHost final : public ITwirletHost {
public:
    void ShowNotice(int, const std::string&, bool, std::function<void(int)> done) override
    {
        if (done)
            done(1);
    }
    void PostQuit(int) override {}
    void ShowAvatarWindow(bool show) override { shown = show; }
    platform::DeskRect GetAvatarRect() const override { return rect; }
    void PresentAvatar(const platform::Picture& picture) override
    {
        Frame f;
        f.w = picture.Width();
        f.h = picture.Height();
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                f.argb.push_back(picture.Pixel(x, y));
        frames.push_back(std::move(f));
    }
    void HideToolDialogs() override {}
    void SetBulletinText(const std::string&) override {}
    void HideBulletin() override {}
    void BroadcastSwitch() override {}
    std::vector<platform::DeskRect> ShownWindowRects() const override { return windows; }

    platform::DeskRect rect{300, 200, 556, 456};
    // The companion's other windows that show.
    std::vector<platform::DeskRect> windows;
    bool shown = false;
    std::vector<Frame> frames;
};

// Item ids of the test's dress table and the mesh each shows.
constexpr std::int32_t kBodyItem = 10001, kScrollingItem = 40005, kLastScrollingItem = 49999, kPlainItem = 50000,
                       kUnknownItem = 777;

class TwirletAvatarTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_FALSE(OwnDisplay().empty()) << "no X server of the test's own";
        setenv("DISPLAY", OwnDisplay().c_str(), 1);
        std::string error;
        auto config = platform::InstallConfig::Parse("KeyBytePosition = 5\n", "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(std::move(*config));
        platform::ClockSource source;
        source.milliseconds = ManualClock;
        source.ticks = ManualClock;
        platform::SetClockSourceForTesting(source);
        platform::ClearPathCache();

        // Two skeletons told apart by their bones, and the meshes: the
        // sample figure's body, and a small block for the other items.
        std::filesystem::create_directories("Datas/Avatar");
        auto bones = mg::SampleBones();
        const auto male = mg::WriteHrc(bones);
        bones.push_back({"Bip01_Ponytail", mg::kHead, 0, 20, 8});
        const auto female = mg::WriteHrc(bones);
        WriteFileBytes("Datas/Avatar/male.hrc", std::string(male.begin(), male.end()));
        WriteFileBytes("Datas/Avatar/female.hrc", std::string(female.begin(), female.end()));
        const auto body = mg::WriteBoxMsh(mg::SampleBodyBoxes(), "", 0);
        const auto small = mg::WriteBoxMsh({{mg::kHead, 0, 12, 0, 20, 24, 22}}, "", 0);
        WriteFileBytes("Datas/Avatar/body.msh", std::string(body.begin(), body.end()));
        WriteFileBytes("Datas/Avatar/small.msh", std::string(small.begin(), small.end()));
        GetDressTable().Set(kBodyItem, {"body.msh", "", -1});
        GetDressTable().Set(kScrollingItem, {"small.msh", "", -1});
        GetDressTable().Set(kLastScrollingItem, {"small.msh", "", -1});
        GetDressTable().Set(kPlainItem, {"small.msh", "", -1});

        core = std::make_unique<CTwirletCore>();
        core->SetHost(&host);
        core->SetArchiveName("");
        core->StartUp();
        render = CRenderSysD3D::GetInstance();
        textures = CTextureMgr::GetInstance();
        ASSERT_NE(render, nullptr);
        ASSERT_TRUE(render->IsReady());
        ASSERT_NE(textures, nullptr);
    }
    void TearDown() override
    {
        if (core != nullptr)
            core->ShutDown();
        core.reset();
        platform::SetClockSourceForTesting(platform::ClockSource{});
        TempDirTest::TearDown();
    }

    // A target the core made, looked up by its name (the lookup's own
    // reference is given back at once).
    std::shared_ptr<platform::D3D9Texture> Named(const char* name)
    {
        const std::int32_t before = textures->GetRefCount(name);
        if (before < 1)
            return nullptr;
        const TextureHandle handle = textures->CreateNamed(name, 1, 1, 0, D3DFMT_A8R8G8B8);
        auto texture = textures->GetD3DTexture(handle);
        textures->Release(handle);
        return texture;
    }
    void ExpectTargets(int size)
    {
        struct Target {
            const char* name;
            D3DPOOL pool;
            std::uint32_t usage;
        } const targets[] = {
            {"RenderTarget", D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET},
            {"DynamicShadow", D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET},
            {"Dynamic", D3DPOOL_SYSTEMMEM, 0},
        };
        for (const Target& t : targets) {
            SCOPED_TRACE(t.name);
            EXPECT_EQ(textures->GetRefCount(t.name), 1);
            const auto texture = Named(t.name);
            ASSERT_NE(texture, nullptr);
            D3DSURFACE_DESC desc;
            ASSERT_EQ(texture->GetLevelDesc(0, desc), D3D_OK);
            EXPECT_EQ(desc.Width, std::uint32_t(size));
            EXPECT_EQ(desc.Height, std::uint32_t(size));
            EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
            EXPECT_EQ(desc.Pool, t.pool);
            EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, t.usage);
        }
        // The device draws into the "RenderTarget" texture.
        std::shared_ptr<platform::D3D9Surface> current;
        render->GetRenderTarget(0, current);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetTexture(), Named("RenderTarget"));
    }
    void ExpectSeparateAlpha()
    {
        platform::D3D9Device& device = *render->GetDevice();
        EXPECT_EQ(device.GetRenderState(D3DRS_SEPARATEALPHABLENDENABLE), 1u);
        EXPECT_EQ(device.GetRenderState(D3DRS_SRCBLENDALPHA), std::uint32_t(D3DBLEND_ONE));
        EXPECT_EQ(device.GetRenderState(D3DRS_DESTBLENDALPHA), std::uint32_t(D3DBLEND_ONE));
    }
    void Step(std::uint32_t ms)
    {
        g_now += ms;
        // The core reads the services' timer, which moves once a step.
        if (INormalTimer* timer = GetSysServices()->GetNormalTimer())
            timer->Update();
        ReleaseSysServices();
        core->UpdateAvatar();
    }
    void Dress(std::initializer_list<std::pair<int, std::int32_t>> worn, int sex)
    {
        SUserInfo* player = core->GetUserInfo();
        player->wornItems.fill(INT_MAX);
        for (const auto& [slot, item] : worn)
            player->wornItems[std::size_t(slot)] = item;
        player->sex = std::uint8_t(sex);
        // The neutral body of the sex.
        player->bodyShape = sex == 1 ? 110 : 90;
    }

    FakeHost host;
    std::unique_ptr<CTwirletCore> core;
    CRenderSysD3D* render = nullptr;
    CTextureMgr* textures = nullptr;
};

} // namespace

TEST_F(TwirletAvatarTest, ArrowsTurnWithoutLimitAndTiltUpToThirtyDegrees)
{
    struct Case {
        const char* what;
        std::uint32_t key;
        std::uint32_t heldMs;
        float yaw, pitch;
    } const cases[] = {
        {"left 100 ms", platform::kVkLeft, 100, 10, 0},
        {"left 5 s: no limit", platform::kVkLeft, 5000, 500, 0},
        {"right 250 ms", platform::kVkRight, 250, -25, 0},
        {"up 200 ms", platform::kVkUp, 200, 0, 20},
        {"up 1 s stops at 30", platform::kVkUp, 1000, 0, 30},
        {"down 1 s stops at -30", platform::kVkDown, 1000, 0, -30},
        {"another key turns nothing", platform::kVkHome, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from a fresh start: the core's angles are put back by
        // turning the other way.
        core->OnArrowKey(true, c.key);
        Step(c.heldMs / 2);
        Step(c.heldMs - c.heldMs / 2);
        EXPECT_FLOAT_EQ(core->GetYaw(), c.yaw);
        EXPECT_FLOAT_EQ(core->GetPitch(), c.pitch);
        // The release of another key keeps this one held.
        core->OnArrowKey(false, c.key == platform::kVkLeft ? platform::kVkRight : platform::kVkLeft);
        Step(10);
        core->OnArrowKey(false, c.key);
        const float yaw = core->GetYaw(), pitch = core->GetPitch();
        Step(500);
        EXPECT_FLOAT_EQ(core->GetYaw(), yaw);
        EXPECT_FLOAT_EQ(core->GetPitch(), pitch);
        // Back to 0 for the next case, from the angles the release kept.
        if (yaw != 0) {
            core->OnArrowKey(true, yaw > 0 ? platform::kVkRight : platform::kVkLeft);
            Step(std::uint32_t(std::abs(yaw) * 10 + 0.5f));
            core->OnArrowKey(false, yaw > 0 ? platform::kVkRight : platform::kVkLeft);
        }
        if (pitch != 0) {
            core->OnArrowKey(true, pitch > 0 ? platform::kVkDown : platform::kVkUp);
            Step(std::uint32_t(std::abs(pitch) * 10 + 0.5f));
            core->OnArrowKey(false, pitch > 0 ? platform::kVkDown : platform::kVkUp);
        }
        ASSERT_NEAR(core->GetYaw(), 0, 1e-3);
        ASSERT_NEAR(core->GetPitch(), 0, 1e-3);
    }

    // A press re-bases on the angles of the moment: tilted to 30 and turned
    // down again from there, not from 0 or from the unclamped 100.
    core->OnArrowKey(true, platform::kVkUp);
    Step(1000);
    core->OnArrowKey(false, platform::kVkUp);
    core->OnArrowKey(true, platform::kVkDown);
    Step(100);
    EXPECT_FLOAT_EQ(core->GetPitch(), 20);
    // Turning while tilted keeps the tilt.
    core->OnArrowKey(true, platform::kVkLeft);
    Step(300);
    EXPECT_FLOAT_EQ(core->GetPitch(), 20);
    EXPECT_FLOAT_EQ(core->GetYaw(), 30);
}

TEST_F(TwirletAvatarTest, KeypadPlusAndMinusChangeTheSongVolumeByTwoAStepWithinAByte)
{
    struct Case {
        int start;
        std::uint32_t key;
        int steps;
        int end;
    } const cases[] = {
        {30, kVkAdd, 1, 32},      {30, kVkAdd, 3, 36},          {30, kVkSubtract, 2, 26},
        {254, kVkAdd, 1, 255},    {255, kVkAdd, 4, 255},        {1, kVkSubtract, 1, 0},
        {0, kVkSubtract, 3, 0},   {100, platform::kVkLeft, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.key);
        core->SetSongVolume(c.start);
        core->OnVolumeKey(true, c.key);
        for (int i = 0; i < c.steps; ++i)
            Step(33);
        EXPECT_EQ(core->GetSongVolume(), c.end);
        // Released (another key's release changes nothing), the volume stays.
        core->OnVolumeKey(false, c.key == kVkAdd ? kVkSubtract : kVkAdd);
        Step(33);
        const int held = c.key == kVkAdd && c.end < 255 ? 2 : c.key == kVkSubtract && c.end > 0 ? -2 : 0;
        EXPECT_EQ(core->GetSongVolume(), c.end + held);
        core->OnVolumeKey(false, c.key);
        const int after = core->GetSongVolume();
        Step(33);
        Step(33);
        EXPECT_EQ(core->GetSongVolume(), after);
    }
}

TEST_F(TwirletAvatarTest, TargetsFollowTheSizeAndADeviceResetKeepsTheSystemMemoryCopy)
{
    ExpectTargets(256);
    ExpectSeparateAlpha();
    EXPECT_FALSE(render->TakeResetFlag());

    core->SetAvatarSize(0);
    core->ApplyAvatarSize();
    EXPECT_EQ(core->GetWindowSize(), 128);
    ExpectTargets(128);

    const std::weak_ptr<platform::D3D9Texture> oldTarget = Named("RenderTarget");
    const std::weak_ptr<platform::D3D9Texture> oldShadow = Named("DynamicShadow");
    const std::shared_ptr<platform::D3D9Texture> dynamic = Named("Dynamic");
    ASSERT_NE(dynamic, nullptr);
    ASSERT_EQ(render->RestoreLostDevice(), D3D_OK);
    // The targets were given up before the reset and made again after it;
    // the system-memory copy is the same texture.
    EXPECT_TRUE(oldTarget.expired());
    EXPECT_TRUE(oldShadow.expired());
    ExpectTargets(128);
    EXPECT_EQ(Named("Dynamic"), dynamic);
    EXPECT_TRUE(render->TakeResetFlag());
    EXPECT_FALSE(render->TakeResetFlag());
    ExpectSeparateAlpha();

    // Back to the largest size: all three at 256 again.
    core->SetAvatarSize(2);
    core->ApplyAvatarSize();
    ExpectTargets(256);
}

TEST_F(TwirletAvatarTest, TheFigureIsDressedFromThePlayerRecord)
{
    CResourceMgr* resources = CResourceMgr::GetInstance();
    ASSERT_NE(resources, nullptr);
    struct Case {
        int sex;
        std::uint32_t bones;
    } const cases[] = {{0, mg::kSampleBoneCount + 1}, {2, mg::kSampleBoneCount + 1}, {1, mg::kSampleBoneCount}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sex);
        Dress({{0, kBodyItem}, {2, kScrollingItem}, {3, kUnknownItem}, {5, kPlainItem}, {10, kLastScrollingItem}},
              c.sex);
        core->BuildAvatar();
        CAvatar* avatar = core->GetAvatar();
        ASSERT_NE(avatar, nullptr);
        // Only sex 1 is a man; the woman's skeleton has one bone more.
        ASSERT_NE(avatar->GetSkeleton(), nullptr);
        EXPECT_EQ(avatar->GetSkeleton()->GetBoneCount(), c.bones);
        struct Slot {
            int slot;
            const char* mesh; // null: empty
            bool scrolls;
        } const slots[] = {
            {0, "body.msh", false}, {1, nullptr, false},   {2, "small.msh", true}, {3, nullptr, false},
            {4, nullptr, false},    {5, "small.msh", false}, {10, "small.msh", true},
        };
        for (const Slot& s : slots) {
            SCOPED_TRACE(s.slot);
            CModelInstance* part = avatar->GetPart(s.slot);
            if (s.mesh == nullptr) {
                EXPECT_EQ(part, nullptr);
                continue;
            }
            ASSERT_NE(part, nullptr);
            CMesh* cached = resources->LoadMesh(s.mesh);
            EXPECT_EQ(part->GetMesh(), cached);
            ReleaseResource(cached);
            EXPECT_EQ(!part->GetControllers().empty(), s.scrolls);
        }
    }

    // A later record: an empty slot empties the part, a new item fills its slot.
    Dress({{0, INT_MAX}, {2, kScrollingItem}, {3, kBodyItem}, {5, kUnknownItem}}, 1);
    CAvatar* avatar = core->GetAvatar();
    core->UpdateAvatarParts();
    EXPECT_EQ(core->GetAvatar(), avatar);
    EXPECT_EQ(avatar->GetPart(0), nullptr);
    ASSERT_NE(avatar->GetPart(3), nullptr);
    EXPECT_TRUE(avatar->GetPart(3)->GetControllers().empty());
    EXPECT_EQ(avatar->GetPart(5), nullptr);
    EXPECT_EQ(avatar->GetPart(10), nullptr);
    ASSERT_NE(avatar->GetPart(2), nullptr);
    EXPECT_FALSE(avatar->GetPart(2)->GetControllers().empty());

}

TEST_F(TwirletAvatarTest, ThePictureIsTheDesktopUnderTheWindowWithTheFigureOverIt)
{
    ASSERT_TRUE(PaintRoot(OwnDisplay()));
    Dress({{0, kBodyItem}}, 1);
    core->BuildAvatar();
    ASSERT_NE(core->GetAvatar(), nullptr);
    core->CreateSurfaces(kScreenW, kScreenH);
    ASSERT_NE(core->GetDesktopCapture(), nullptr);
    ASSERT_EQ(core->GetDesktopCapture()->Width(), kScreenW);

    // The figure: the pixels that are not the desktop's at the window's place.
    auto figureOf = [](const Frame& f, int left, int top) {
        std::vector<bool> mask;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                mask.push_back(f.At(x, y) != Desktop(left + x, top + y));
        return mask;
    };
    // Beside the figure (the sample body is narrower than half the view)
    // the desktop shows through the clear of alpha 0, at full opacity.
    auto expectSidesAreDesktop = [](const Frame& f, int left, int top, int side) {
        int wrong = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < side; ++x)
                wrong += (f.At(x, y) != Desktop(left + x, top + y)) +
                         (f.At(f.w - 1 - x, y) != Desktop(left + f.w - 1 - x, top + y));
        EXPECT_EQ(wrong, 0) << "at " << left << "," << top;
    };

    core->RenderAvatar();
    ASSERT_EQ(host.frames.size(), 1u);
    const Frame first = host.frames[0];
    ASSERT_EQ(first.w, 256);
    ASSERT_EQ(first.h, 256);
    expectSidesAreDesktop(first, 300, 200, 48);
    const std::vector<bool> figure = figureOf(first, 300, 200);
    const auto drawn = std::count(figure.begin(), figure.end(), true);
    EXPECT_GT(drawn, 256 * 256 / 20);
    EXPECT_LT(drawn, 256 * 256 / 2);

    // A drag: the piece at the dragged place, once; then the window's own
    // again. The figure is the same pixels over a different desktop.
    core->SetMovePos(610, 400);
    core->RenderAvatar();
    core->RenderAvatar();
    ASSERT_EQ(host.frames.size(), 3u);
    for (const auto& [frame, left, top] : {std::tuple{&host.frames[1], 610, 400}, {&host.frames[2], 300, 200}}) {
        SCOPED_TRACE(left);
        expectSidesAreDesktop(*frame, left, top, 48);
        EXPECT_EQ(figureOf(*frame, left, top), figure);
        int differ = 0;
        for (int i = 0; i < 256 * 256; ++i)
            differ += figure[std::size_t(i)] && frame->argb[std::size_t(i)] != first.argb[std::size_t(i)];
        EXPECT_EQ(differ, 0);
    }

    // The smaller window: the figure's targets at 128, the piece 128 square.
    core->SetAvatarSize(0);
    core->ApplyAvatarSize();
    host.rect = {40, 500, 168, 628};
    core->RenderAvatar();
    ASSERT_EQ(host.frames.size(), 4u);
    const Frame& small = host.frames[3];
    ASSERT_EQ(small.w, 128);
    ASSERT_EQ(small.h, 128);
    expectSidesAreDesktop(small, 40, 500, 24);
    const std::vector<bool> smallFigure = figureOf(small, 40, 500);
    EXPECT_GT(std::count(smallFigure.begin(), smallFigure.end(), true), 128 * 128 / 20);
}

TEST_F(TwirletAvatarTest, AnUnchangedPictureIsPutOnTheScreenOnceAndEveryChangeDrawsItAgain)
{
    ASSERT_TRUE(PaintRoot(OwnDisplay()));
    Dress({{0, kBodyItem}}, 1);
    core->BuildAvatar();
    ASSERT_NE(core->GetAvatar(), nullptr);
    core->CreateSurfaces(kScreenW, kScreenH);
    // Steps of 30 ms with the figure standing still: one picture, the
    // first.
    auto steps = [&](int count) {
        const std::size_t before = host.frames.size();
        for (int i = 0; i < count; ++i) {
            Step(30);
            core->RenderAvatar();
        }
        return host.frames.size() - before;
    };
    EXPECT_EQ(steps(20), 1u);
    const Frame still = host.frames.back();
    auto figureDiffers = [&still](const Frame& f) {
        int differ = 0;
        for (std::size_t i = 0; i < f.argb.size() && i < still.argb.size(); ++i)
            differ += f.argb[i] != still.argb[i];
        return differ;
    };

    // Turned while the arrow is held: a new picture each step, the figure
    // turned in it; released, the turned figure stays on the screen.
    core->OnArrowKey(true, platform::kVkLeft);
    EXPECT_EQ(steps(3), 3u);
    EXPECT_GT(figureDiffers(host.frames.back()), 256 * 256 / 100);
    core->OnArrowKey(false, platform::kVkLeft);
    EXPECT_EQ(steps(10), 0u);
    core->OnArrowKey(true, platform::kVkRight);
    Step(90);
    core->OnArrowKey(false, platform::kVkRight);
    EXPECT_EQ(steps(10), 1u);
    EXPECT_EQ(figureDiffers(host.frames.back()), 0) << "turned back to the front";

    // Dragged: the piece at the new place, then at the window's own again.
    core->SetMovePos(610, 400);
    EXPECT_EQ(steps(10), 2u);
    EXPECT_EQ(host.frames.back().argb, still.argb);

    // Uncovered: the same picture once more.
    core->RequestRepaint();
    EXPECT_EQ(steps(10), 1u);
    EXPECT_EQ(host.frames.back().argb, still.argb);

    // The desktop taken again: a picture over the new capture, though the
    // root under the window kept its pixels.
    core->RefreshBackground();
    EXPECT_EQ(steps(20), 1u);
    EXPECT_EQ(host.frames.back().argb, still.argb);

    // Another size: the picture at that size, once.
    core->SetAvatarSize(1);
    core->ApplyAvatarSize();
    EXPECT_EQ(steps(10), 1u);
    EXPECT_EQ(host.frames.back().w, 192);

    // Re-dressed: the body taken off and a small part put on show at once.
    core->SetAvatarSize(2);
    core->ApplyAvatarSize();
    EXPECT_EQ(steps(5), 1u);
    Dress({{5, kPlainItem}}, 1);
    core->UpdateAvatarParts();
    EXPECT_EQ(steps(10), 1u);
    EXPECT_GT(figureDiffers(host.frames.back()), 256 * 256 / 100);

    // A scrolling texture moves by itself: drawn at every step.
    Dress({{0, kBodyItem}, {2, kScrollingItem}}, 1);
    core->BuildAvatar();
    EXPECT_EQ(steps(5), 5u);
}

TEST_F(TwirletAvatarTest, TheRestMotionMovesTheFigureInEveryPicture)
{
    // A rest motion that carries the figure sideways and back: every pose
    // of it is a picture of its own, drawn at the step that reaches it.
    std::filesystem::create_directories("Datas/Motion");
    const auto rest = mg::WriteMot({100, {{0, {}, {{0, 0, 0, 0}, {50, 40, 0, 0}, {100, 0, 0, 0}}}}});
    WriteFileBytes("Datas/Motion/mrest0067.mot", std::string(rest.begin(), rest.end()));
    CMotionMgr* motions = CMotionMgr::GetInstance();
    ASSERT_NE(motions, nullptr);
    motions->ReleaseAll();
    motions->Load();
    ASSERT_NE(motions->GetRandomMotion(0, 1), nullptr);

    ASSERT_TRUE(PaintRoot(OwnDisplay()));
    Dress({{0, kBodyItem}}, 1);
    core->BuildAvatar();
    ASSERT_NE(core->GetAvatar(), nullptr);
    core->CreateSurfaces(kScreenW, kScreenH);
    const std::size_t before = host.frames.size();
    for (int i = 0; i < 10; ++i) {
        Step(30);
        core->RenderAvatar();
    }
    ASSERT_EQ(host.frames.size() - before, 10u);
    for (std::size_t i = before + 2; i < host.frames.size(); ++i) {
        EXPECT_NE(host.frames[i].argb, host.frames[i - 1].argb) << "step " << i - before;
    }
}

namespace {

// How many pixels of the picture in the rectangle are not the desktop's.
int OffDesktop(const platform::Picture* picture, const platform::DeskRect& r, std::uint32_t (*desktop)(int, int))
{
    if (picture == nullptr)
        return -1;
    int off = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            off += picture->Pixel(x, y) != desktop(x, y);
    return off;
}

// A window of one colour that no window manager places (a menu, a window
// manager's popup), shown on the test's server until the object goes.
class PassingWindow {
public:
    PassingWindow(int x, int y, int width, int height) : m_display(XOpenDisplay(OwnDisplay().c_str()))
    {
        if (m_display == nullptr)
            return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x203040;
        attributes.event_mask = ExposureMask;
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), x, y, unsigned(width), unsigned(height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(m_display, m_window);
        XEvent event;
        XWindowEvent(m_display, m_window, ExposureMask, &event);
        XSync(m_display, False);
    }
    ~PassingWindow()
    {
        if (m_display == nullptr)
            return;
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }
    PassingWindow(const PassingWindow&) = delete;
    PassingWindow& operator=(const PassingWindow&) = delete;
    bool Shown() const { return m_display != nullptr; }

private:
    Display* m_display;
    ::Window m_window = 0;
};

} // namespace

TEST_F(TwirletAvatarTest, TheDesktopUnderACompanionWindowIsTakenOnceTheWindowHasGone)
{
    // The companion starts before the wallpaper is drawn; the login dialog
    // stands where the avatar will; then the wallpaper comes.
    ASSERT_TRUE(PaintRoot(OwnDisplay(), Black));
    core->CreateSurfaces(kScreenW, kScreenH);
    const platform::DeskRect login{402, 303, 621, 465};
    host.windows = {login};
    ASSERT_TRUE(PaintRoot(OwnDisplay()));
    core->RefreshBackground();
    for (int i = 0; i < 100 && core->IsRecapturePending(); ++i) {
        Step(30);
        core->RenderAvatar();
    }
    ASSERT_FALSE(core->IsRecapturePending());
    const platform::Picture* capture = core->GetDesktopCapture();
    // Beside the dialog the new wallpaper; under it nothing of the dialog
    // (the desktop of the capture before) while it stands there.
    EXPECT_EQ(OffDesktop(capture, {0, 0, kScreenW, login.top}, Desktop), 0);
    EXPECT_EQ(OffDesktop(capture, {0, login.bottom, kScreenW, kScreenH}, Desktop), 0);
    EXPECT_EQ(OffDesktop(capture, login, Black), 0);

    // The dialog goes: a moment later its place holds the new wallpaper,
    // and the avatar's next picture stands on it.
    host.windows.clear();
    const std::size_t before = host.frames.size();
    for (int i = 0; i < 30; ++i) {
        Step(30);
        core->RenderAvatar();
    }
    capture = core->GetDesktopCapture();
    EXPECT_EQ(OffDesktop(capture, login, Desktop), 0);
    ASSERT_GT(host.frames.size(), before);
    // Right of the figure, where the dialog stood.
    const Frame& last = host.frames.back();
    EXPECT_EQ(last.At(545 - host.rect.left, 350 - host.rect.top), Desktop(545, 350));

    // Another wallpaper while a window stands elsewhere and stays: its place
    // keeps the desktop before, the rest is the new one, and the window's
    // place is the new one once it has gone.
    const platform::DeskRect jukebox{556, 200, 933, 510};
    host.windows = {jukebox};
    ASSERT_TRUE(PaintRoot(OwnDisplay(), OtherDesktop));
    core->RefreshBackground();
    for (int i = 0; i < 40; ++i) {
        Step(30);
        core->RenderAvatar();
    }
    ASSERT_FALSE(core->IsRecapturePending());
    capture = core->GetDesktopCapture();
    EXPECT_EQ(OffDesktop(capture, jukebox, Desktop), 0);
    EXPECT_EQ(OffDesktop(capture, {0, 0, jukebox.left, kScreenH}, OtherDesktop), 0);
    host.windows.clear();
    for (int i = 0; i < 30; ++i) {
        Step(30);
        core->RenderAvatar();
    }
    EXPECT_EQ(OffDesktop(core->GetDesktopCapture(), jukebox, OtherDesktop), 0);
}

TEST_F(TwirletAvatarTest, ACaptureWaitsForTheScreenToHoldStillAndForAPassingWindowToGo)
{
    ASSERT_TRUE(PaintRoot(OwnDisplay()));
    core->CreateSurfaces(kScreenW, kScreenH);
    const platform::DeskRect screen{0, 0, kScreenW, kScreenH};
    auto stepUntilTaken = [&](int limit) {
        for (int i = 0; i < limit && core->IsRecapturePending(); ++i) {
            Step(CTwirletCore::kSettleStepMs);
            core->RenderAvatar();
        }
        return !core->IsRecapturePending();
    };

    // The screen changes after the first reading (a workspace still being
    // drawn): the window stays away until two readings agree, and the
    // capture is the screen that held still.
    core->RefreshBackground();
    Step(CTwirletCore::kRecaptureDelayMs + 1);
    core->RenderAvatar();
    EXPECT_TRUE(core->IsRecapturePending());
    EXPECT_FALSE(host.shown);
    ASSERT_TRUE(PaintRoot(OwnDisplay(), OtherDesktop));
    Step(CTwirletCore::kSettleStepMs);
    core->RenderAvatar();
    EXPECT_TRUE(core->IsRecapturePending());
    ASSERT_TRUE(stepUntilTaken(5));
    EXPECT_TRUE(host.shown);
    EXPECT_EQ(OffDesktop(core->GetDesktopCapture(), screen, OtherDesktop), 0);

    // A passing window where the avatar stands (the name of the workspace
    // just entered): waited for, however still it stands, and the capture
    // holds the desktop once it has gone.
    ASSERT_TRUE(PaintRoot(OwnDisplay()));
    const platform::DeskRect popup{344, 312, 512, 360};
    {
        const PassingWindow passing(popup.left, popup.top, popup.Width(), popup.Height());
        ASSERT_TRUE(passing.Shown());
        core->RefreshBackground();
        Step(CTwirletCore::kRecaptureDelayMs + 1);
        EXPECT_FALSE(stepUntilTaken(10));
        EXPECT_FALSE(host.shown);
    }
    ASSERT_TRUE(stepUntilTaken(5));
    EXPECT_TRUE(host.shown);
    EXPECT_EQ(OffDesktop(core->GetDesktopCapture(), screen, Desktop), 0);

    // One away from the avatar does not hold the capture back: its place
    // keeps the desktop before for as long as it stands there, however long.
    ASSERT_TRUE(PaintRoot(OwnDisplay(), OtherDesktop));
    const platform::DeskRect corner{800, 600, 900, 650};
    {
        const PassingWindow passing(corner.left, corner.top, corner.Width(), corner.Height());
        core->RefreshBackground();
        Step(CTwirletCore::kRecaptureDelayMs + 1);
        ASSERT_TRUE(stepUntilTaken(5));
        EXPECT_EQ(OffDesktop(core->GetDesktopCapture(), host.rect, OtherDesktop), 0);
        EXPECT_EQ(OffDesktop(core->GetDesktopCapture(), corner, Desktop), 0);
        for (int i = 0; i < 50; ++i) {
            Step(CTwirletCore::kSettleStepMs);
            core->RenderAvatar();
        }
        EXPECT_EQ(OffDesktop(core->GetDesktopCapture(), corner, Desktop), 0);
    }
    for (int i = 0; i < 20; ++i) {
        Step(CTwirletCore::kSettleStepMs);
        core->RenderAvatar();
    }
    EXPECT_EQ(OffDesktop(core->GetDesktopCapture(), screen, OtherDesktop), 0);

    // One that never goes: the avatar comes back once the wait has run out.
    {
        const PassingWindow passing(popup.left, popup.top, popup.Width(), popup.Height());
        core->RefreshBackground();
        Step(CTwirletCore::kRecaptureDelayMs + 1);
        EXPECT_TRUE(stepUntilTaken(int(CTwirletCore::kSettleLimitMs / CTwirletCore::kSettleStepMs) + 2));
        EXPECT_TRUE(host.shown);
    }
}
