// The scenes of the room's song choice against the stages they load: each
// scene's picture of the sample installation ("RoomDlg\SceneN.an") beside
// the stage the song builds for that scene number, drawn on a real device
// from the song's view. A player picks a scene by its picture, so the
// picture has to be in the colours of the place the song then shows.
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/Model.h"
#include "System/PackFile.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"
#include "platform/Image.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/EffectSys.h"
#include "world/Random.h"
#include "world/Stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kScenes = 19;
constexpr int kWidth = 240, kHeight = 180;

// A look: the share of the picture's pixels in each of the colour families
// a player would name looking at it.
enum ColourFamily { kDark, kGrey, kWhite, kRed, kOrange, kYellow, kGreen, kBlue, kViolet, kPink, kFamilies };
constexpr const char* kFamilyNames[kFamilies] = {"dark",   "grey",  "white", "red",    "orange",
                                                 "yellow", "green", "blue",  "violet", "pink"};
using Look = std::array<double, kFamilies>;

int Family(std::uint32_t argb)
{
    const double r = double(argb >> 16 & 0xFF) / 255, g = double(argb >> 8 & 0xFF) / 255,
                 b = double(argb & 0xFF) / 255;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), chroma = hi - lo;
    if (hi < 0.2)
        return kDark;
    if (chroma / hi < 0.2)
        return hi > 0.78 ? kWhite : kGrey;
    double hue = hi == r ? std::fmod((g - b) / chroma + 6, 6.0) : hi == g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
    hue *= 60;
    // Brown is a dark orange, teal a blue.
    const std::pair<double, int> upTo[] = {{15, kRed},   {45, kOrange}, {70, kYellow}, {165, kGreen},
                                           {255, kBlue}, {290, kViolet}, {340, kPink}};
    for (const auto& [edge, family] : upTo)
        if (hue < edge)
            return family;
    return kRed;
}

Look LookOf(const platform::Image& image)
{
    Look look{};
    double all = 0;
    for (const std::uint32_t p : image.pixels) {
        if ((p >> 24) < 128)
            continue; // the card's cut corners
        look[std::size_t(Family(p))] += 1;
        all += 1;
    }
    for (double& share : look)
        share /= std::max(all, 1.0);
    return look;
}

// The families of a look, the largest share first.
std::vector<int> Dominant(const Look& look)
{
    std::vector<int> order(kFamilies);
    for (int k = 0; k < kFamilies; ++k)
        order[std::size_t(k)] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return look[std::size_t(a)] > look[std::size_t(b)]; });
    return order;
}

std::string Describe(const Look& look)
{
    std::string text;
    for (const int family : Dominant(look)) {
        if (look[std::size_t(family)] < 0.05)
            break;
        text += std::string(text.empty() ? "" : ", ") + kFamilyNames[family] + " " +
                std::to_string(int(look[std::size_t(family)] * 100 + 0.5)) + "%";
    }
    return text;
}

// A picture of the UI archive by its name, "folder\\name.an", as the room
// shows it: its first frame.
bool UiPicture(const std::string& folder, const std::string& name, platform::Image& out)
{
    SetArcFolder("datas\\ui.bin");
    std::vector<std::uint8_t> ann, ani, pid;
    const bool read = CPackFile::ReadWhole(folder + "\\ann.dat", ann) &&
                      CPackFile::ReadWhole(folder + "\\ani.dat", ani) &&
                      CPackFile::ReadWhole(folder + "\\pid.dat", pid);
    bool found = false;
    if (read) {
        ByteReader in(ani.data(), ani.size() - ani.size() % 268);
        std::string record;
        std::uint32_t offset = 0, count = 0;
        while (!found && !in.AtEnd() && in.ReadFixedString(record, 260) && in.ReadU32(offset) && in.ReadU32(count)) {
            if (gbk::ToLowerAscii(record) != gbk::ToLowerAscii(folder + "\\" + name) || count == 0)
                continue;
            ByteReader frames(ann.data(), ann.size());
            std::uint32_t index = 0;
            if (!frames.Seek(offset) || !frames.ReadU32(index) || std::size_t(index + 1) * 260 > pid.size())
                break;
            ByteReader paths(pid.data() + std::size_t(index) * 260, 260);
            std::string path;
            std::vector<std::uint8_t> bytes;
            found = paths.ReadFixedString(path, 260) && CPackFile::ReadWhole(path, bytes) &&
                    platform::DecodeImage(bytes.data(), bytes.size(), out);
        }
    }
    ClearArcFolder();
    return found;
}

class SceneChoiceTest : public ScreenTest {
protected:
    SceneChoiceTest() : ScreenTest(kWidth, kHeight) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        resources = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        queue = std::make_unique<CRenderQueue>();
        effects = std::make_unique<CEffectSys>();
        effects->Init();
        ClearArcFolder();
    }
    void TearDown() override
    {
        if (queue)
            queue->ClearScene();
        if (effects)
            effects->ReleaseAll();
        effects.reset();
        queue.reset();
        cameras.reset();
        resources.reset();
        timer.reset();
        clock.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    // The stage of a scene as the song shows it a second and a half after
    // it is built, from the song's view of the dancers: the song builds the
    // stage of the scene's number (which for 12 is the stage 13).
    platform::Image StageOf(int scene)
    {
        effects->StopAll();
        CStage::ResetAnimation();
        auto stage = std::make_unique<CStage>(scene);
        queue->GetRoot()->AddChild(stage->GetRoot());
        const std::uint32_t until = m_now + 1500;
        while (m_now < until) {
            m_now += 33;
            clock->Set(m_now);
            timer->Tick();
            stage->Update();
            effects->Update();
            queue->UpdateScene();
        }
        cameras->GetDefaultCamera().InitFixed({0, 125, -345}, {0, 48, 80});
        cameras->SetAspect(float(kWidth) / float(kHeight));
        cameras->Update();
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        m_render->SetAmbient(90, 90, 90);
        m_render->SetViewMatrix(cameras->GetViewMatrix());
        m_render->SetProjectionMatrix(&cameras->GetProjectionMatrix());
        queue->UpdateScene();
        queue->Render();
        effects->Render(0);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        stage.reset();
        queue->ClearScene();
        return frame;
    }

    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CEffectSys> effects;
    std::uint32_t m_now = 1000;
};

} // namespace

// The colour that most of a scene's picture is in is one of the two its
// stage is most in, and the other way round: a dark stage for a picture in
// grey, or a red one for a picture in black and white, is another place.
TEST_F(SceneChoiceTest, EveryScenePictureIsInTheColoursOfTheStageItLoads)
{
    GlobalRandom().seed(5489u);
    const auto amongFirstTwo = [](int family, const std::vector<int>& order) {
        return family == order[0] || family == order[1];
    };
    for (int scene = 0; scene < kScenes; ++scene) {
        const platform::Image stage = StageOf(scene);
        if (const char* keep = std::getenv("TARNWICK_KEEP_ACTUAL")) {
            char name[40];
            std::snprintf(name, sizeof name, "scene_%02d_stage.png", scene);
            render_test::SavePng((std::filesystem::path(keep) / name).string(), stage);
        }
        const Look stageLook = LookOf(stage);
        const std::vector<int> onStage = Dominant(stageLook);
        platform::Image picture;
        ASSERT_TRUE(UiPicture("RoomDlg", "Scene" + std::to_string(scene + 1) + ".an", picture)) << scene;
        const Look pictureLook = LookOf(picture);
        const std::vector<int> inPicture = Dominant(pictureLook);
        EXPECT_TRUE(amongFirstTwo(inPicture[0], onStage) && amongFirstTwo(onStage[0], inPicture))
            << "scene " << scene << ": the picture is " << Describe(pictureLook) << "; the stage is "
            << Describe(stageLook);
    }
}
