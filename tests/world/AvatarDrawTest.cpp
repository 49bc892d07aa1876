// The sample figures drawn as avatars on a real device: both sexes in their
// base items, in the sample items and in each built-in outfit, from the
// front and from the side; a man in every skin colour, with a star face, in
// a one-piece and at the extremes of the body shape; his face through a
// blink; and a figure mid-dance. Pictures are compared with tests/data
// references within a few levels per channel.
#include "System/ArcFile.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/world/SceneLightNode.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using render_test::MatchesReference;

namespace {

constexpr int kWidth = 700, kHeight = 240;
constexpr int kTolerance = 6;

class AvatarDrawTest : public ScreenTest {
protected:
    AvatarDrawTest() : ScreenTest(kWidth, kHeight) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        ASSERT_TRUE(GetDressTable().Load());
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        resources = std::make_unique<CResourceMgr>();
        queue = std::make_unique<CRenderQueue>();
        queue->GetRoot()->AddChild(new LightNode);
    }
    void TearDown() override
    {
        if (queue)
            queue->ClearScene();
        queue.reset();
        resources.reset();
        timer.reset();
        clock.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    // Figures side by side, `apart` units apart, facing the camera or,
    // turned, showing it their left side.
    void Place(const std::vector<CAvatar*>& figures, float apart = 26.0f, bool turned = false)
    {
        const float first = -apart / 2 * float(figures.size() - 1);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            ASSERT_NE(figures[i], nullptr) << i;
            figures[i]->SetObjectPositionXYZ(first + apart * float(i), 0, 0);
            if (turned)
                figures[i]->SetRotationYawPitchRoll(0, -3.14159265f / 2, 0);
            queue->GetRoot()->AddChild(figures[i]);
        }
    }
    platform::Image Frame(float eyeY, float distance, float atY)
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF283848, 1.0f);
        m_render->SetAmbient(110, 110, 110);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, eyeY, -distance), at(0, atY, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, float(kWidth) / float(kHeight), 10.0f, 3000.0f);
        m_render->SetViewMatrix(view);
        m_render->SetProjectionMatrix(&projection);
        queue->UpdateScene();
        queue->Render();
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    }
    static SUserInfo BaseLook(int sex)
    {
        SUserInfo look;
        look.sex = static_cast<std::uint8_t>(sex);
        look.bodyShape = sex ? 110 : 90;
        for (int slot = 0; slot < 6; ++slot)
            look.wornItems[slot] = (sex ? 900001 : 900007) + slot;
        return look;
    }
    CAvatar* Create(const SUserInfo& look)
    {
        SetArcFolder("Datas\\Avatar.bin");
        return CreateAvatar(look);
    }

    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CRenderQueue> queue;
};

} // namespace

TEST_F(AvatarDrawTest, EveryLookOfBothSexesFromTheFrontAndTheSide)
{
    // The undressed body, the sample items of every slot and the five
    // built-in outfits, on the skeleton each outfit names.
    for (int sex : {1, 0}) {
        for (bool side : {false, true}) {
            std::vector<CAvatar*> figures;
            figures.push_back(Create(BaseLook(sex)));
            SUserInfo sample = BaseLook(sex);
            for (int slot = 1; slot < 6; ++slot)
                sample.wornItems[slot] = (sex ? 1001 : 11001) + 1000 * (slot - 1);
            figures.push_back(Create(sample));
            for (int outfit = 0; outfit < 5; ++outfit) {
                SetArcFolder("Datas\\Avatar.bin");
                figures.push_back(NewOutfitAvatar(outfit, sex));
            }
            Place(figures, 30, side);
            const std::string name =
                std::string("avatar_looks_") + (sex ? "man" : "woman") + (side ? "_side.png" : "_front.png");
            EXPECT_TRUE(MatchesReference(Frame(37, 104, 35.5f), name, kTolerance)) << name;
            queue->ClearScene();
            queue->GetRoot()->AddChild(new LightNode);
        }
    }
}

TEST_F(AvatarDrawTest, SkinColoursStarFaceOnePieceAndBodyShapes)
{
    std::vector<CAvatar*> figures;
    for (std::uint8_t skin = 0; skin < 5; ++skin) {
        SUserInfo look = BaseLook(1);
        look.skinColour = skin;
        figures.push_back(Create(look));
    }
    SUserInfo star = BaseLook(1);
    star.wornItems[1] = 8101; // a star face worn in the hair slot empties face, expression and glasses
    star.wornItems[7] = 7001;
    figures.push_back(Create(star));
    SUserInfo onePiece = BaseLook(0);
    onePiece.wornItems[2] = 18001;
    figures.push_back(Create(onePiece));
    for (std::int32_t shape : {55, 165}) {
        SUserInfo look = BaseLook(1);
        look.bodyShape = shape;
        figures.push_back(Create(look));
    }
    Place(figures, 22);
    EXPECT_TRUE(MatchesReference(Frame(36, 100, 35), "avatar_looks.png", kTolerance));
}

TEST_F(AvatarDrawTest, TheFaceBlinksAtFixedTimes)
{
    SUserInfo look = BaseLook(1);
    look.skinColour = 2;
    CAvatar* figure = Create(look);
    Place({figure});
    // Close to the face: the eyes open; the first step, after 4 s, shows
    // them open, a second later half-closed, 100 ms later closed and 50 ms
    // after that open again.
    const struct {
        std::uint32_t at;
        const char* picture;
    } steps[] = {{4000, "avatar_blink_open.png"}, {5001, "avatar_blink_open.png"},
                 {6002, "avatar_blink_half.png"}, {6103, "avatar_blink_closed.png"},
                 {6154, "avatar_blink_open.png"}};
    for (const auto& s : steps) {
        clock->Set(s.at);
        timer->Update();
        EXPECT_TRUE(MatchesReference(Frame(65, 16, 64.5f), s.picture, kTolerance)) << s.at;
    }
}

TEST_F(AvatarDrawTest, PartsFollowTheBodyWhenItDances)
{
    CAvatar* figure = Create(BaseLook(1));
    Place({figure});
    SetArcFolder("Datas\\Avatar.bin");
    CMotion* dance = resources->LoadMotion("dance1.mot");
    ASSERT_NE(dance, nullptr);
    figure->PlayMotion(dance, true, false, 0, 0);
    // 500 ms into the dance the upper arms swing out: coat sleeves and
    // gloves with them.
    timer->Tick();
    queue->UpdateScene();
    clock->Set(1500);
    timer->Tick(); // the frame's scene update advances by these 500 ms
    EXPECT_TRUE(MatchesReference(Frame(36, 100, 35), "avatar_dance.png", kTolerance));
    ReleaseResource(dance);
}

TEST_F(AvatarDrawTest, DancesAndGroupMotionsMoveTheWholeBody)
{
    // Dressed figures of both sexes, each posed by a motion of the motion
    // library at a time of its own: the three dances at a beat and between
    // beats, a step of the walk, a win, a loss, a clap and a wave.
    const struct {
        int sex;
        const char* motion;
        float at;  // motion time units
    } poses[] = {
        {1, "mdance0001.mot", 22}, {0, "wdance0001.mot", 45}, {1, "mdance0002.mot", 15}, {0, "wdance0002.mot", 45},
        {1, "mdance0003.mot", 9},  {0, "wdance0003.mot", 27}, {1, "mwalk0001.mot", 6},   {0, "wwalk0001.mot", 18},
        {1, "mwin0001.mot", 22},   {0, "wlost0004.mot", 44},  {1, "mrest0025.mot", 8},   {0, "warest0058.mot", 12},
    };
    std::vector<CAvatar*> figures;
    std::vector<CMotion*> motions;
    for (const auto& p : poses) {
        SUserInfo look = BaseLook(p.sex);
        for (int slot = 1; slot < 6; ++slot)
            look.wornItems[slot] = (p.sex ? 1001 : 11001) + 1000 * (slot - 1);
        figures.push_back(Create(look));
        SetArcFolder("Datas\\Motion.bin");
        CMotion* motion = resources->LoadMotion(p.motion);
        ASSERT_NE(motion, nullptr) << p.motion;
        motions.push_back(motion);
        figures.back()->PlayMotion(motion, false, false, p.at, motion->GetLength());
    }
    Place(figures, 29);
    timer->Tick();
    EXPECT_TRUE(MatchesReference(Frame(40, 180, 38), "avatar_motions.png", kTolerance));
    for (CMotion* m : motions)
        ReleaseResource(m);
}
