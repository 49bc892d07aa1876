// The looks a new player meets, drawn from the sample installation on a real
// device: each sex in its base items beside the same figure with one of the
// new-character dialog's second choices put on at a time (so every arrow
// changes the preview) and with all of them, in the three skin colours the
// dialog offers; and the four tutors of the tutorials. Pictures are compared
// with tests/data references within a few levels per channel.
#include "System/ArcFile.h"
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
    platform::Image Frame()
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF283848, 1.0f);
        m_render->SetAmbient(110, 110, 110);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 37, -104), at(0, 35.5f, 0), up(0, 1, 0);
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
