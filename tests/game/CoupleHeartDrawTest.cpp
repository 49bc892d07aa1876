// The couples' hearts as a player sees them during the song: the sample
// installation's stages with couples at their places, each under its
// heart, drawn from in front, from the left and from the right as the
// song's cameras look at them. Every heart shows its pink over its own
// couple, at the back places too, through the stage's beams of light.
#include "State/CoupleHeartSet.h"

#include "State/StateGameplay.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "world/Avatar.h"
#include "world/DressTable.h"
#include "world/Stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

class CoupleHeartDrawTest : public ScreenTest {
protected:
    CoupleHeartDrawTest() : ScreenTest(kWidth, kHeight) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        ASSERT_TRUE(GetDressTable().Load());
        timer.Update();
        resources = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        cameras->SetAspect(float(kWidth) / float(kHeight));
        queue = std::make_unique<CRenderQueue>();
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("Hearts\\");
        ClearArcFolder();
    }
    void TearDown() override
    {
        Clear();
        if (queue)
            queue->ClearScene();
        if (pictures)
            pictures->UnloadPics("Hearts\\");
        pictures.reset();
        queue.reset();
        cameras.reset();
        resources.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    void Clear()
    {
        hearts.clear();
        for (CAvatar* figure : figures)
            delete figure;
        figures.clear();
        stage.reset();
    }

    // Stage `type`, and at each place given its couple, a man and a woman
    // facing each other, under the place's heart with every small heart in.
    void Dance(std::int32_t type, const std::vector<std::size_t>& places)
    {
        Clear();
        stage = std::make_unique<CStage>(type);
        queue->GetRoot()->AddChild(stage->GetRoot());
        for (const std::size_t place : places) {
            const CStateGameplay::SCouplePlace& at = CStateGameplay::CouplePlace(place);
            const std::array<std::pair<D3DXVECTOR3, float>, 2> members = {{{at.a, -90.0f}, {at.b, 90.0f}}};
            for (std::size_t m = 0; m < members.size(); ++m) {
                SetArcFolder("Datas\\Avatar.bin");
                CAvatar* figure = NewOutfitAvatar(0, int(1 - m));
                ClearArcFolder();
                ASSERT_NE(figure, nullptr);
                figure->SetObjectPosition(members[m].first);
                figure->SetRotationYawPitchRoll(0, D3DXToRadian(members[m].second), 0);
                queue->GetRoot()->AddChild(figure);
                figures.push_back(figure);
            }
            auto set = std::make_unique<CCoupleHeartSet>();
            set->Create(at.heart, false);
            std::vector<std::uint8_t> events;
            set->Update(std::uint8_t(hearts.size()), {100, 100, true, true}, 100, events);
            hearts.push_back(std::move(set));
        }
    }
    // The scene from `eye`, as the song's cameras show it: the camera is the
    // manager's current one, from whose eye the blended things are sorted.
    platform::Image Frame(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, bool withHearts)
    {
        for (const auto& set : hearts)
            set->SetVisible(withHearts);
        camera.InitFixed(eye, target);
        cameras->ChangeCamera(&camera);
        cameras->Update();
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
        m_render->SetAmbient(90, 90, 90);
        m_render->SetViewMatrix(cameras->GetViewMatrix());
        m_render->SetProjectionMatrix(&cameras->GetProjectionMatrix());
        queue->UpdateScene();
        queue->Render();
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    }
    // Where a point of the scene lands on the frame.
    D3DXVECTOR2 OnScreen(const D3DXVECTOR3& p)
    {
        const D3DXMATRIX viewProjection = cameras->GetViewMatrix() * cameras->GetProjectionMatrix();
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &p, &viewProjection);
        return {(clip.x + 1) * 0.5f * float(kWidth), (1 - clip.y) * 0.5f * float(kHeight)};
    }

    testing_support::FakeClock clock{1000};
    CFrameTimer timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CCameraMgr> cameras;
    CCamera camera;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CStage> stage;
    std::vector<CAvatar*> figures;
    std::vector<std::unique_ptr<CCoupleHeartSet>> hearts;
};

// The share of the pixels round `at` (a box of `half` each side) that the
// heart turned pink: changed, and red well over green.
float PinkShare(const platform::Image& without, const platform::Image& with, D3DXVECTOR2 at, int half)
{
    int pink = 0, all = 0;
    for (int y = int(at.y) - half; y <= int(at.y) + half; ++y)
        for (int x = int(at.x) - half; x <= int(at.x) + half; ++x) {
            if (x < 0 || y < 0 || x >= int(with.width) || y >= int(with.height))
                continue;
            ++all;
            const std::uint32_t before = without.At(std::uint32_t(x), std::uint32_t(y));
            const std::uint32_t after = with.At(std::uint32_t(x), std::uint32_t(y));
            const int r = int(after >> 16 & 0xFF), g = int(after >> 8 & 0xFF);
            if (after != before && r > g + 60)
                ++pink;
        }
    return all ? float(pink) / float(all) : 0;
}

} // namespace

TEST_F(CoupleHeartDrawTest, EachCouplesHeartShowsOverItAtTheFrontAndAtTheBackPlacesOfEveryStage)
{
    struct Game {
        std::int32_t stage;
        std::vector<std::size_t> places;
    };
    // Two couples on the street of shops, where a back heart was lost
    // behind the truss's beams; then three on every stage (type 12 is
    // never built).
    std::vector<Game> games = {{0, {0, 1}}};
    for (std::int32_t type = 0; type < CStage::kTypeCount; ++type)
        if (type != 12)
            games.push_back({type, {0, 1, 2}});
    struct View {
        const char* name;
        D3DXVECTOR3 eye, target;
    };
    const View views[] = {
        {"front", {-35, 90, -430}, {-35, 48, 30}},
        {"left", {-300, 120, -330}, {-35, 45, 30}},
        {"right", {230, 120, -400}, {-35, 45, 30}},
    };
    for (const Game& game : games) {
        ASSERT_NO_FATAL_FAILURE(Dance(game.stage, game.places));
        for (const View& view : views) {
            const std::string where =
                "stage " + std::to_string(game.stage) + ", " + std::to_string(game.places.size()) + " couples, " + view.name;
            const platform::Image without = Frame(view.eye, view.target, false);
            const platform::Image with = Frame(view.eye, view.target, true);
            bool seen = true;
            for (const std::size_t place : game.places) {
                const CStateGameplay::SCouplePlace& at = CStateGameplay::CouplePlace(place);
                const D3DXVECTOR2 heart = OnScreen(at.heart), a = OnScreen(at.a), b = OnScreen(at.b);
                // Over the couple: higher than their feet, and between them.
                EXPECT_LT(heart.y, std::min(a.y, b.y)) << where << ", place " << place;
                EXPECT_GT(heart.x, std::min(a.x, b.x) - 20) << where << ", place " << place;
                EXPECT_LT(heart.x, std::max(a.x, b.x) + 20) << where << ", place " << place;
                const float pink = PinkShare(without, with, heart, 10);
                EXPECT_GT(pink, 0.5f) << where << ", place " << place;
                seen = seen && pink > 0.5f;
            }
            if (!seen)
                render_test::SavePng("couple_hearts_" + std::to_string(game.stage) + "_" +
                                         std::to_string(game.places.size()) + "_" + view.name + ".actual.png",
                                     with);
        }
    }
}
