// The avatar preview control with the sample installation's figures on a
// real device: a figure in each view mode, items shown on the shop
// mannequins by dress kind and id range, a figure turned by the mouse, the
// spin at fixed times of the fake clock, the fitted 2D picture and the
// viewport rules. Pictures are compared with tests/data references within a
// few levels per channel.
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/InputMap.h"
#include "System/Model.h"
#include "System/QelException.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/Avatar.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"
#include "System/AnimController.h"
#include "System/Hierarchy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using render_test::MatchesReference;

namespace {

// The UI's own 800 x 600 screen, so that control and viewport pixels agree;
// the pictures keep the part the tests use.
constexpr int kWidth = 800, kHeight = 600, kShotWidth = 640, kShotHeight = 400;
constexpr int kTolerance = 6;
constexpr int kBoxW = 140, kBoxH = 390;
// Mouse event types.
constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kLeftRelease = 4, kRightRelease = 5, kMove = 7;

class AvtShowTest : public ScreenTest {
protected:
    AvtShowTest() : ScreenTest(kWidth, kHeight) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        ASSERT_TRUE(GetDressTable().Load());
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        timer->Update();
        resources = std::make_unique<CResourceMgr>();
        pictures = std::make_unique<CUIPicMgr>();
        renderer = std::make_unique<CRender2D>();
        CRender2D::SetInstance(renderer.get());
        renderer->SetBatching(false);
    }
    void TearDown() override
    {
        root.DeleteChildren();
        CCtlAvtShow::ReleaseHierarchy();
        renderer.reset();
        CRender2D::SetInstance(nullptr);
        pictures.reset();
        resources.reset();
        timer.reset();
        clock.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    CCtlAvtShow* Preview(int x, int y, int w = kBoxW, int h = kBoxH)
    {
        auto* preview = new CCtlAvtShow;
        const RECT box{x, y, x + w, y + h};
        EXPECT_TRUE(preview->Create(nullptr, &box, &root));
        return preview;
    }
    static SUserInfo Look(int sex)
    {
        SUserInfo look;
        look.sex = static_cast<std::uint8_t>(sex);
        look.bodyShape = sex ? 110 : 90;
        for (int slot = 0; slot < 6; ++slot)
            look.wornItems[slot] = (sex ? 900001 : 900007) + slot;
        return look;
    }
    CAvatar* Figure(int sex)
    {
        SetArcFolder("Datas\\Avatar.bin");
        return CreateAvatar(Look(sex));
    }
    // One frame: the tree's update, then its drawing on a cleared screen.
    platform::Image Frame()
    {
        timer->Update();
        root.Update();
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF283848, 1.0f);
        m_render->SetAmbient(160, 160, 160);
        m_render->Set2DProjection();
        m_render->SetDepth(false, false);
        m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        m_render->SetCullMode(kCullNone);
        root.Render(nullptr);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        platform::Image shot;
        shot.width = kShotWidth;
        shot.height = kShotHeight;
        for (std::uint32_t y = 0; y < kShotHeight; ++y)
            for (std::uint32_t x = 0; x < kShotWidth; ++x)
                shot.pixels.push_back(frame.At(x, y) | 0xFF000000);
        return shot;
    }
    // The slots of the preview's model that hold a part, as "0 2 ...".
    static std::string Worn(const CCtlAvtShow& preview)
    {
        std::string slots;
        for (int slot = 0; preview.GetModel() && slot < CAvatar::kSlotCount; ++slot)
            if (preview.GetModel()->GetPart(slot))
                slots += (slots.empty() ? "" : " ") + std::to_string(slot);
        return slots;
    }

    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CRender2D> renderer;
    CCtlStatic root;
};

} // namespace

TEST_F(AvtShowTest, AFigureInEachViewMode)
{
    // A close-up of the coat, the tilted figure, the standing figure and a
    // couple: the man, his partner the woman.
    CCtlAvtShow* closeUp = Preview(10, 5);
    closeUp->SetModel(Figure(1), true);
    closeUp->SetPartIndex(2);
    closeUp->SetViewMode(0);
    CCtlAvtShow* tilted = Preview(170, 5);
    tilted->SetModel(Figure(1), true);
    tilted->SetViewMode(1);
    CCtlAvtShow* standing = Preview(330, 5);
    standing->SetModel(Figure(0), false);
    CCtlAvtShow* couple = Preview(490, 5);
    couple->SetModelPair(Figure(1), Figure(0), true);
    EXPECT_EQ(couple->GetViewMode(), 3);
    EXPECT_TRUE(MatchesReference(Frame(), "avtshow_view_modes.png", kTolerance));
}

TEST_F(AvtShowTest, ShowItemDressesTheMannequinOfItsKind)
{
    // Which mannequin pair, which slots and whether the item view is on,
    // by the item's kind and id range.
    const struct {
        std::int32_t id;
        bool male;
        int pair; // -1: the 3D item's own skeleton
        const char* slots;
    } cases[] = {
        {2001, true, 0, "2"},      // a coat on the first pair
        {5001, true, 2, "5"},      // shoes on the third
        {14001, false, 1, "4"},    // a woman's gloves on the second
        {18001, false, 0, "2"},    // a one-piece goes to the coat slot
        {1001, true, 0, "0 1"},    // hair brings the default face
        {8101, true, 0, "1"},      // a star face in the hair slot alone
        {7001, true, 0, "7"},      // glasses
        {424242, true, 0, ""},     // unknown: the mannequin alone
        {100001, true, -1, "1"},   // a 3D item model
    };
    CCtlAvtShow* preview = Preview(0, 0);
    for (const auto& c : cases) {
        preview->ShowItem(c.id, c.male);
        ASSERT_NE(preview->GetModel(), nullptr) << c.id;
        // The figure poses a copy of the mannequin, never the mannequin.
        const CHierarchy* shown = preview->GetModel()->GetSkeleton();
        const CHierarchy* mannequin = CCtlAvtShow::GetMannequin(c.pair < 0 ? 0 : c.pair, c.pair < 0 || c.male);
        EXPECT_NE(shown, mannequin) << c.id;
        EXPECT_EQ(shown->SharesBindPose(*mannequin), c.pair >= 0) << c.id;
        EXPECT_EQ(preview->IsItemView(), c.pair < 0) << c.id;
        EXPECT_EQ(Worn(*preview), c.slots) << c.id;
    }
    // Nothing to show releases the parts of what was shown.
    preview->ShowItem(CCtlAvtShow::kNoItem, true);
    EXPECT_EQ(Worn(*preview), "");
    root.DeleteChildren();

    CCtlAvtShow* coat = Preview(10, 5);
    coat->ShowItem(2001, true);
    CCtlAvtShow* shoes = Preview(170, 5);
    shoes->ShowItem(15001, false);
    CCtlAvtShow* onePiece = Preview(330, 5);
    onePiece->ShowItem(18001, false);
    CCtlAvtShow* cup = Preview(490, 5);
    cup->ShowItem(100001, true);
    EXPECT_TRUE(MatchesReference(Frame(), "avtshow_items.png", kTolerance));
}

TEST_F(AvtShowTest, TheMouseTurnsTiltsAndZoomsOnlyARotatablePreview)
{
    CCtlAvtShow* preview = Preview(245, 5);
    preview->SetModel(Figure(1), true);
    const auto send = [&](std::uint32_t type, int x, int y) {
        InputEvent e;
        e.type = type;
        e.param = Point(x, y);
        return preview->HandleInputTree(e);
    };
    EXPECT_FALSE(send(kLeftPress, 300, 200));
    EXPECT_FALSE(send(kMove, 360, 300));
    EXPECT_EQ(preview->GetYaw(), 0);

    preview->SetRotatable(true);
    // Sideways turns without wrapping; down tilts to no less than -30, up
    // to no more than 15.
    const struct {
        std::uint32_t type;
        int x, y;
        float yaw, pitch, zoom;
    } steps[] = {
        {kLeftPress, 300, 200, 0, 0, 1},   {kMove, 350, 200, -20, 0, 1},   {kMove, 250, 210, 20, -4, 1},
        {kMove, 250, 300, 20, -30, 1},     {kLeftRelease, 250, 300, 20, -30, 1},
        {kLeftPress, 300, 300, 20, -30, 1}, {kMove, 300, 100, 20, 15, 1}, {kLeftRelease, 300, 100, 20, 15, 1},
        {kRightPress, 300, 300, 20, 15, 1}, {kMove, 300, 200, 20, 15, 1.1f}, {kMove, 300, 0, 20, 15, 1.2f},
        {kMove, 300, 350, 20, 15, 0.85f},   {kMove, 300, 390, 20, 15, 0.81f},
        {kRightRelease, 300, 390, 20, 15, 0.81f},
    };
    for (const auto& s : steps) {
        send(s.type, s.x, s.y);
        EXPECT_FLOAT_EQ(preview->GetYaw(), s.yaw) << s.x << "," << s.y;
        EXPECT_FLOAT_EQ(preview->GetPitch(), s.pitch) << s.x << "," << s.y;
        EXPECT_NEAR(preview->GetZoom(), s.zoom, 1e-5) << s.x << "," << s.y;
    }
    EXPECT_TRUE(MatchesReference(Frame(), "avtshow_turned.png", kTolerance));
    // A new model faces the front again.
    preview->SetModel(Figure(1), true);
    EXPECT_EQ(preview->GetYaw(), 0);
    EXPECT_EQ(preview->GetPitch(), 0);
    EXPECT_EQ(preview->GetZoom(), 1);
}

TEST_F(AvtShowTest, TheSpinTurnsOnTheFrameClockAndButtonsWrap)
{
    CCtlAvtShow* preview = Preview(245, 5);
    preview->SetModel(Figure(1), true);
    preview->StartSpin(100);
    // One turn of 5 degrees whenever more than 100 ms have passed since the
    // last one.
    const struct {
        std::uint32_t at;
        float yaw;
    } steps[] = {{1050, 0}, {1100, 0}, {1101, 5}, {1150, 5}, {1202, 10}, {1700, 15}};
    for (const auto& s : steps) {
        clock->Set(s.at);
        Frame();
        EXPECT_FLOAT_EQ(preview->GetYaw(), s.yaw) << s.at;
    }
    clock->Set(1900);
    for (int i = 0; i < 15; ++i)
        preview->TurnLeft();
    EXPECT_TRUE(MatchesReference(Frame(), "avtshow_spun.png", kTolerance));
    EXPECT_FLOAT_EQ(preview->GetYaw(), 95);
    preview->StopSpin();
    clock->Set(5000);
    Frame();
    EXPECT_FLOAT_EQ(preview->GetYaw(), 95);

    preview->SetModel(Figure(1), true);
    for (int i = 0; i < 71; ++i)
        preview->TurnLeft();
    EXPECT_FLOAT_EQ(preview->GetYaw(), 355);
    preview->TurnLeft();
    EXPECT_FLOAT_EQ(preview->GetYaw(), 0);
    preview->TurnRight();
    EXPECT_FLOAT_EQ(preview->GetYaw(), 355);
}

TEST_F(AvtShowTest, TheViewportFollowsTheScaleAndStaysOnTheScreen)
{
    auto* panel = new CCtlStatic;
    const RECT area{100, 20, 400, 390};
    ASSERT_TRUE(panel->Create(nullptr, &area, &root, -1));
    auto* preview = new CCtlAvtShow;
    const RECT box{10, 5, 10 + kBoxW, 5 + kBoxH - 20};
    ASSERT_TRUE(preview->Create(nullptr, &box, panel));
    preview->SetModel(Figure(1), true);
    Frame();
    EXPECT_EQ(preview->GetLastViewport().left, 110);
    EXPECT_EQ(preview->GetLastViewport().top, 25);
    EXPECT_EQ(preview->GetLastViewport().right, 110 + kBoxW);
    EXPECT_EQ(preview->GetLastViewport().bottom, 25 + kBoxH - 20);

    // Halfway through an opening scale the view rectangle grows by the
    // rule: left and top move back by half the growth, the far edges by all.
    preview->m_scaleX = preview->m_scaleY = 0.5f;
    Frame();
    EXPECT_EQ(preview->GetViewRect().left, 10 + 35);
    EXPECT_EQ(preview->GetViewRect().top, 5 + 92); // 92.5 truncated
    EXPECT_EQ(preview->GetViewRect().right, 10 + 70);
    EXPECT_EQ(preview->GetViewRect().bottom, 5 + 185);

    // Partly off the screen: no model at all.
    preview->m_scaleX = preview->m_scaleY = 1;
    panel->m_x = 700;
    Frame();
    EXPECT_EQ(preview->GetLastViewport().right, 0);
    panel->m_x = 100;
    panel->m_y = -10;
    Frame();
    EXPECT_EQ(preview->GetLastViewport().right, 0);
}

TEST_F(AvtShowTest, APictureIsFittedIntoTheControlAndAMissingOneShowsNothing)
{
    ASSERT_TRUE(WritePictureFolder("avtpic", {{"avtpic\\wide.an", {Plain(80, 40, 0xFFE0A020)}},
                                              {"avtpic\\tall.an", {Plain(30, 90, 0xFF20A0E0)}}}));
    pictures->LoadPics("avtpic\\");
    CUIFolderScope folder("avtpic\\");
    const struct {
        const char* picture;
        RECT box; // relative to the control; all zero: no label
    } cases[] = {
        {"wide.an", {0, 112, 150, 187}},  // as wide as the control, centred down
        {"tall.an", {25, 0, 125, 300}},   // as high as the control, centred across
        {"missing.an", {0, 0, 0, 0}},     // a size of 0 divides nothing
        {"", {0, 0, 0, 0}},
    };
    CCtlAvtShow* preview = Preview(245, 10, 150, 300);
    for (const auto& c : cases) {
        preview->SetPicture(c.picture);
        CCtlLabel* label = preview->GetPictureLabel();
        if (c.box.right == 0) {
            EXPECT_EQ(label, nullptr) << c.picture;
            continue;
        }
        ASSERT_NE(label, nullptr) << c.picture;
        EXPECT_EQ(label->m_x, float(c.box.left)) << c.picture;
        EXPECT_EQ(label->m_y, float(c.box.top)) << c.picture;
        EXPECT_EQ(label->m_rect.right, c.box.right - c.box.left) << c.picture;
        EXPECT_EQ(label->m_rect.bottom, c.box.bottom - c.box.top) << c.picture;
    }
    // A control without area fits nothing either.
    auto flat = std::make_unique<CCtlAvtShow>();
    flat->SetPicture("wide.an");
    EXPECT_EQ(flat->GetPictureLabel(), nullptr);
    root.DeleteChildren();

    // Drawn over a model, as item previews show them: an undressed mannequin.
    CCtlAvtShow::CreateHierarchy();
    CCtlAvtShow* wide = Preview(100, 10, 150, 300);
    wide->SetModelFromResource(CCtlAvtShow::GetMannequin(0, true), true);
    wide->SetPicture("wide.an");
    CCtlAvtShow* tall = Preview(300, 10, 150, 300);
    tall->SetModelFromResource(CCtlAvtShow::GetMannequin(0, true), true);
    tall->SetPicture("tall.an");
    EXPECT_TRUE(MatchesReference(Frame(), "avtshow_pictures.png", kTolerance));
}

TEST_F(AvtShowTest, AMissingMannequinIsFatal)
{
    CCtlAvtShow::ReleaseHierarchy();
    CArcFile::EndArc();
    platform::ClearPathCache();
    try {
        CCtlAvtShow::CreateHierarchy();
        ADD_FAILURE() << "no error";
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "can't load wshop0001.hrc");
    }
    CCtlAvtShow::ReleaseHierarchy();
    CArcFile::StartArc("Datas");
}

TEST_F(AvtShowTest, ACloseUpFramesThePartSlotFromTheTablesOfTheSex)
{
    CCtlAvtShow* preview = nullptr;
    const auto place = [&] {
        Frame();
        const CSceneNode* root = preview->GetRoot();
        return std::to_string(int(root->m_localPosition.x)) + "," + std::to_string(int(root->m_localPosition.y)) +
               " x" + std::to_string(root->m_localScale.x) + " y" + std::to_string(root->m_localScale.y);
    };
    // A new preview frames the first slot that holds a part; then a slot of
    // the table, the woman's wider shoes, and a slot without a part keeps
    // the placement before.
    const struct {
        int sex;
        int slot; // -1: a new preview, which starts at the first slot that holds a part
        const char* placed;
    } cases[] = {
        {1, -1, "0,-550 x9.000000 y9.000000"}, {1, 2, "0,-240 x5.500000 y5.500000"},
        {0, -1, "0,-500 x9.000000 y9.000000"}, {0, 5, "15,-60 x6.500000 y5.800000"},
        {0, 9, "15,-60 x6.500000 y5.800000"},
    };
    for (const auto& c : cases) {
        if (c.slot < 0) {
            root.DeleteChildren();
            preview = Preview(10, 5);
            preview->SetModel(Figure(c.sex), c.sex != 0);
        } else {
            preview->SetPartIndex(std::uint8_t(c.slot));
        }
        preview->SetViewMode(0);
        EXPECT_EQ(place(), c.placed) << c.sex << " " << c.slot;
    }
    // Slots past 10 are not taken; the standing figure uses the view's
    // placement.
    preview->SetPartIndex(11);
    EXPECT_EQ(preview->GetPartIndex(), 9);
    preview->SetViewMode(2);
    EXPECT_EQ(place(), "0,-132 x1.000000 y1.000000");
}

TEST_F(AvtShowTest, DressAllWearsTheBaseItemsAndMotionsPlayByViewMode)
{
    CCtlAvtShow* preview = Preview(10, 5);
    SetArcFolder("Datas\\Avatar.bin");
    CHierarchy* const skeleton = resources->LoadHierarchy("male.hrc");
    CAvatar* figure = NewAvatar(skeleton);
    ReleaseResource(skeleton);
    SUserInfo look = Look(1);
    look.wornItems[1] = 1001;
    figure->SetBaseItems(look);
    figure->ChangePart(7, 7001, false);
    preview->SetModel(figure, true);
    preview->DressAll();
    EXPECT_EQ(Worn(*preview), "0 1 2 3 4 5");

    CMotionMgr motions;
    motions.Load();
    // Standing: one motion of the group, not looped; the couple: both
    // figures loop, each a motion of his own sex.
    preview->SetMotion(1, true);
    Frame();
    const CAnimController* own = preview->GetModel()->GetSkeleton()->GetAnimController();
    ASSERT_NE(own->m_motion, nullptr);
    EXPECT_EQ(own->m_loop, 0);
    EXPECT_TRUE(own->m_flags & CAnimController::kPlaying);
    preview->SetMotion(1, false);
    preview->SetModelPair(Figure(1), Figure(0), true);
    preview->SetMotion(2, true);
    Frame();
    for (const CAvatar* figure : {preview->GetModel(), preview->GetPartner()}) {
        const CAnimController* c = const_cast<CAvatar*>(figure)->GetSkeleton()->GetAnimController();
        ASSERT_NE(c->m_motion, nullptr);
        EXPECT_EQ(c->m_loop, 1);
    }
    bool found = false;
    for (std::size_t i = 0; i < motions.GetMotionCount(2, 0); ++i)
        found = found || motions.GetMotion(2, i, 0) ==
                             preview->GetPartner()->GetSkeleton()->GetAnimController()->m_motion;
    EXPECT_TRUE(found) << "the partner plays a woman's motion";
    root.DeleteChildren();
}
