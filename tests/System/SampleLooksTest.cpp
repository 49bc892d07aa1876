// The looks a new player meets, drawn from the sample installation on a real
// device: each sex in its base items, the dialog's first choices, which are
// the garments of their names where the body would be bare; beside the same
// figure with one of the new-character dialog's second choices put on at a
// time (so every arrow changes the preview) and with all of them, in the
// three skin colours the dialog offers; and the four tutors of the
// tutorials. Pictures are compared with tests/data references within a few
// levels per channel.
#include "System/ArcFile.h"
#include "System/Hierarchy.h"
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

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using render_test::MatchesReference;

namespace {

constexpr int kWidth = 760, kHeight = 240;
constexpr int kTolerance = 6;

// The second choice of hair, top, trousers and shoes (part slots 1, 2, 3
// and 5) of each sex.
constexpr std::array<std::int32_t, 4> kMenChoices = {900013, 900014, 900015, 900016};
constexpr std::array<std::int32_t, 4> kWomenChoices = {900017, 900018, 900019, 900020};
constexpr std::array<int, 4> kChoiceSlots = {1, 2, 3, 5};

struct Tutor {
    std::uint8_t sex;
    std::int32_t bodyShape;
    std::array<std::int32_t, 6> items;  // face, hair, top, trousers, hand, shoes
};
constexpr std::array<Tutor, 4> kTutors = {{
    {1, 110, {900001, 1434, 1133, 1311, 900005, 1438}},
    {0, 90, {900007, 1178, 1285, 1292, 828, 358}},
    {1, 110, {900001, 1125, 1242, 1258, 900005, 1437}},
    {0, 90, {900007, 1408, 1277, 1278, 949, 1411}},
}};

class SampleLooksTest : public ScreenTest {
protected:
    SampleLooksTest() : ScreenTest(kWidth, kHeight) {}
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
    void Place(const std::vector<CAvatar*>& figures, float apart)
    {
        const float first = -apart / 2 * float(figures.size() - 1);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            ASSERT_NE(figures[i], nullptr) << i;
            figures[i]->SetObjectPositionXYZ(first + apart * float(i), 0, 0);
            queue->GetRoot()->AddChild(figures[i]);
        }
    }
    // The camera of every picture, looking at the middle of a figure.
    static D3DXMATRIX View()
    {
        D3DXMATRIX view;
        const D3DXVECTOR3 eye(0, 37, -104), at(0, 35.5f, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        return view;
    }
    static D3DXMATRIX Projection()
    {
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, float(kWidth) / float(kHeight), 10.0f, 3000.0f);
        return projection;
    }
    platform::Image Frame()
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF283848, 1.0f);
        m_render->SetAmbient(110, 110, 110);
        const D3DXMATRIX view = View(), projection = Projection();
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
    void NextPicture()
    {
        queue->ClearScene();
        queue->GetRoot()->AddChild(new LightNode);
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
        CAvatar* avatar = CreateAvatar(look);
        if (avatar)
            for (int slot = 0; slot < 6; ++slot)
                EXPECT_NE(avatar->GetPart(slot), nullptr) << look.wornItems[std::size_t(slot)] << " in slot " << slot;
        return avatar;
    }

    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CRenderQueue> queue;
};

} // namespace

TEST_F(SampleLooksTest, EverySecondChoiceOfTheNewCharacterShowsOnTheFigure)
{
    for (const int sex : {1, 0}) {
        const auto& choices = sex ? kMenChoices : kWomenChoices;
        std::vector<CAvatar*> figures;
        figures.push_back(Create(BaseLook(sex)));
        for (std::size_t c = 0; c < choices.size(); ++c) {
            SUserInfo look = BaseLook(sex);
            look.wornItems[std::size_t(kChoiceSlots[c])] = choices[c];
            figures.push_back(Create(look));
        }
        // All four at once in the skin colours 0, 2 and 3.
        for (const std::uint8_t skin : {0, 2, 3}) {
            SUserInfo look = BaseLook(sex);
            look.skinColour = skin;
            for (std::size_t c = 0; c < choices.size(); ++c)
                look.wornItems[std::size_t(kChoiceSlots[c])] = choices[c];
            figures.push_back(Create(look));
        }
        Place(figures, 26);
        const std::string name = std::string("sample_new_looks_") + (sex ? "man.png" : "woman.png");
        EXPECT_TRUE(MatchesReference(Frame(), name, kTolerance)) << name;
        NextPicture();
    }
}

TEST_F(SampleLooksTest, TheFourTutorsAreDressedFromHeadToFoot)
{
    std::vector<CAvatar*> figures;
    for (const Tutor& tutor : kTutors) {
        SUserInfo look;
        look.sex = tutor.sex;
        look.bodyShape = tutor.bodyShape;
        for (std::size_t slot = 0; slot < tutor.items.size(); ++slot)
            look.wornItems[slot] = tutor.items[slot];
        figures.push_back(Create(look));
    }
    Place(figures, 30);
    EXPECT_TRUE(MatchesReference(Frame(), "sample_tutors.png", kTolerance));
}

// What covers a spot of the figure: the mean colour of the 3 x 3 pixels
// around where `at` (model units) is drawn.
struct Drawn {
    int r, g, b;
};
Drawn DrawnAt(const platform::Image& frame, const D3DXMATRIX& viewProjection, const D3DXVECTOR3& at)
{
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &at, &viewProjection);
    const int x = int((clip.x + 1) / 2 * float(frame.width)), y = int((1 - clip.y) / 2 * float(frame.height));
    int r = 0, g = 0, b = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint32_t p = frame.pixels[std::size_t(std::clamp(y + dy, 0, int(frame.height) - 1)) *
                                                     frame.width +
                                                 std::size_t(std::clamp(x + dx, 0, int(frame.width) - 1))];
            r += int((p >> 16) & 0xFF), g += int((p >> 8) & 0xFF), b += int(p & 0xFF);
        }
    return {r / 9, g / 9, b / 9};
}

TEST_F(SampleLooksTest, TheFirstChoicesAreTheGarmentsOfTheirNames)
{
    using Check = bool (*)(const Drawn&);
    const Check white = [](const Drawn& c) { return std::min({c.r, c.g, c.b}) >= 150 && c.r - c.b <= 30; };
    // Olive, brown, dark green and sand: no skin is so dark or so green.
    const Check camouflage = [](const Drawn& c) { return std::max({c.r, c.g, c.b}) < 185 && c.g > c.b + 10; };
    // Red leather, white laces and all.
    const Check red = [](const Drawn& c) { return c.r >= 110 && 2 * c.r > 3 * c.g && 2 * c.r > 3 * c.b; };
    const Check dark = [](const Drawn& c) { return std::max({c.r, c.g, c.b}) < 80; };
    const Check skin = [](const Drawn& c) { return c.r >= 150 && c.r > c.g && c.g > c.b && c.r - c.b >= 40; };
    // Spots of the figure in its bind pose, `along` of the way from one
    // joint to the next (none: to the floor under it), and what the first
    // choices show there.
    const struct {
        int sex;
        const char* what;
        const char *from, *to;
        float along;
        Check shows;
    } spots[] = {
        {1, "the white sports shirt over the chest", "Bip01_Spine1", "Bip01_Neck", 0.5f, white},
        {1, "its short sleeve", "Bip01_L_UpperArm", "Bip01_L_Forearm", 0.2f, white},
        {1, "the camouflage trousers over the thigh", "Bip01_L_Thigh", "Bip01_L_Calf", 0.5f, camouflage},
        {1, "the camouflage trousers over the shin", "Bip01_L_Calf", nullptr, 0.45f, camouflage},
        {1, "the red shoes", "Bip01_L_Calf", nullptr, 0.96f, red},
        {0, "the white top over the chest", "Bip01_Spine1", "Bip01_Neck", 0.5f, white},
        {0, "its short sleeve", "Bip01_L_UpperArm", "Bip01_L_Forearm", 0.2f, white},
        // Below the underwear the skin painted, above the shorts' hem.
        {0, "the white shorts over the thigh", "Bip01_L_Thigh", "Bip01_L_Calf", 0.34f, white},
        {0, "the bare shin under the shorts", "Bip01_L_Calf", nullptr, 0.45f, skin},
        {0, "the dark slip-on shoes", "Bip01_L_Calf", nullptr, 0.96f, dark},
    };
    for (const int sex : {1, 0}) {
        // Lit from the front as a stage lights its dancers, by a
        // directional light of the scene's kind 1.
        queue->ClearScene();
        auto* light = new LightNode;
        light->light.kind = 1;
        queue->GetRoot()->AddChild(light);
        CAvatar* figure = Create(BaseLook(sex));
        ASSERT_NE(figure, nullptr) << sex;
        Place({figure}, 0);
        const platform::Image frame = Frame();
        const auto place = [&](const char* bone) {
            const D3DXMATRIX& m = figure->GetSkeleton()->FindBone(bone)->world;
            return D3DXVECTOR3(m.m[3][0], m.m[3][1], m.m[3][2]);
        };
        for (const auto& spot : spots) {
            if (spot.sex != sex)
                continue;
            const D3DXVECTOR3 from = place(spot.from);
            const D3DXVECTOR3 to = spot.to ? place(spot.to) : D3DXVECTOR3(from.x, 0, from.z);
            const Drawn c = DrawnAt(frame, View() * Projection(), from + (to - from) * spot.along);
            EXPECT_TRUE(spot.shows(c)) << spot.what << ": drawn " << c.r << ", " << c.g << ", " << c.b;
        }
    }
}
