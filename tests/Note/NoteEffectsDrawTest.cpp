// The note effects on a window against reference pictures, at fixed steps
// of the test's clock: the hits, a hold, the judgement and the combo over
// the left field; an item cast and the covering pictures over the centred
// one, and its first intro; a round banner at rest; a single column's hits
// on its arms. Behind them the lane board and the targets of the sample's
// skin, as the field puts them; and the slant field drawn by the engine, its
// hits under its camera on its targets and the judgement and combo on the
// screen.
#include "NoteEffectsFixture.h"
#include "NoteScreenState.h"

#include "System/RenderSysD3D.h"
#include "tests/System/ScreenTest.h"
#include "tests/support/SampleInstallSupport.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <optional>

using namespace note_effects_test;
using render_test::Crop;
using render_test::MatchesReference;

namespace {

constexpr int kTolerance = 8;

class NoteEffectsDrawTest : public ScreenTest {
protected:
    NoteEffectsDrawTest() : ScreenTest(800, 600) {}

    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        world.emplace();
        m_r2d = std::make_unique<CRender2D>();
        CRender2D::SetInstance(m_r2d.get());
        m_r2d->SetBatching(false);
    }
    void TearDown() override
    {
        world.reset();
        if (m_r2d)
            CRender2D::SetInstance(nullptr);
        m_r2d.reset();
        if (!IsSkipped())
            CloseSampleInstall();
        ScreenTest::TearDown();
    }

    // The engine of the room set before, with the skin's hit positions.
    void Make(const char* skin = "note_image5.dgn")
    {
        world->Make();
        SetArcFolder("Datas\\NoteImage.bin");
        world->engine->LoadNoteImages(skin);
        m_board = CTextureMgr::GetInstance()->Load("notes_board1.png", 1, true, false);
        ClearArcFolder();
    }
    CNoteEffects& Effects() { return world->Effects(); }
    D3DXVECTOR2 Hit(std::size_t lane) const { return world->engine->GetHitPositions()[lane]; }

    // The frame drawn by the field itself with its effects, as the note
    // player draws it; without a field the effects over a board and targets
    // put where the field puts them.
    platform::Image Shot(bool field = false)
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202838, 1.0f);
        SetNoteScreenState(*m_render);
        if (field) {
            world->engine->Render(true);
        } else {
            DrawField();
            world->engine->DrawNoteEffects(CNoteEffects::Part::kAll);
        }
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        return frame;
    }

    std::optional<EffectsWorld> world;

private:
    // The board and the targets where the field draws them.
    void DrawField()
    {
        const SNoteField& field = world->engine->GetField();
        const SNoteSkinSet& set = field.sets[SNoteField::kNormalSet];
        const auto sprite = [&](TextureHandle texture, float x, float y, float w, float h, float u, float v,
                                const D3DXMATRIX* matrix) {
            const SRect2D rect{x, y, x + w, y + h}, tex{0, 0, u, v};
            m_r2d->DrawSprite(&rect, 0, &tex, texture, 0xFFFFFFFF, matrix);
        };
        if (field.layout != NoteFieldLayout::kSingleColumn) {
            const SNotePicture board = SNotePicture::Of(m_board);
            sprite(board.texture, field.fieldX, 0, board.width, board.height, board.u, board.v, nullptr);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            const SNotePicture* target = set.Picture(SNoteSkinSet::kTargets, 2 * k);
            if (!target)
                continue;
            if (field.layout == NoteFieldLayout::kSingleColumn) {
                const SNotePicture* down = set.Picture(SNoteSkinSet::kTargets, 2);
                const D3DXMATRIX arm = NoteFieldColumnMatrix(k, down->height);
                sprite(down->texture, -1 + 69, 119 - down->height, down->width, down->height, down->u, down->v, &arm);
            } else {
                sprite(target->texture, field.laneX0 + 69 * float(k), 119 - target->height, target->width,
                       target->height, target->u, target->v, nullptr);
            }
        }
    }

    std::unique_ptr<CRender2D> m_r2d;
    TextureHandle m_board = 0;
};

} // namespace

TEST_F(NoteEffectsDrawTest, HitsHoldJudgementAndComboOverTheLeftField)
{
    Make();
    CNoteEffects& fx = Effects();
    // Steps of 40 ms: lane 0 three steps into its burst, lane 2 one, lane 3
    // held; a PERFECT and a combo of 57 settling.
    fx.StartHit(Hit(0).x, Hit(0).y, 30, CNoteEffects::kHitList, 0);
    fx.StartHold(Hit(3).x, Hit(3).y, 30, CNoteEffects::kHitList, 3);
    world->Run(80);
    fx.StartHit(Hit(2).x, Hit(2).y, 30, CNoteEffects::kHitList, 2);
    fx.StartJudgement(5, 10);
    fx.StartCombo(10, 57);
    world->Run(40);
    EXPECT_EQ(world->Slot(0).frame, 3u);
    EXPECT_EQ(world->Slot(1).frame, 1u);
    EXPECT_EQ(world->Slot(CNoteEffects::kJudgementSlot).steps, 2u);
    world->Run(80);
    EXPECT_TRUE(MatchesReference(Crop(Shot(), 0, 0, 320, 400), "noteeffects_left.png", kTolerance));
}

TEST_F(NoteEffectsDrawTest, AnItemCastAndTheCoversOverTheCentredField)
{
    world->config.SetNotePadCentred(1);
    Make();
    CNoteEffects& fx = Effects();
    GlobalRandom().seed(11);
    for (std::int32_t n = 0; n < 5; ++n) {
        const float places[5][2] = {{174, 197}, {9, 88}, {39, 112}, {21, 180}, {117, 96}};
        fx.StartItemPicture(243 + places[n][0], places[n][1], 250, n);
    }
    world->Run(300);
    world->engine->StartItemEffect(0);
    world->Run(200);
    EXPECT_EQ(world->Slot(CNoteEffects::kFirstItemSlot).steps, 3u);
    EXPECT_EQ(world->Slot(CNoteEffects::kFirstCoverSlot).steps, 1u);
    EXPECT_TRUE(MatchesReference(Crop(Shot(), 160, 0, 400, 400), "noteeffects_centre.png", kTolerance));
}

TEST_F(NoteEffectsDrawTest, TheFirstIntroOverTheCentredField)
{
    world->config.SetNotePadCentred(1);
    Make();
    Effects().StartIntro1(400, 300, 100);
    world->Run(500);
    EXPECT_EQ(world->Slot(CNoteEffects::kIntro1Slot).frame, 4u);
    EXPECT_TRUE(MatchesReference(Crop(Shot(), 240, 200, 320, 200), "noteeffects_intro.png", kTolerance));
}

TEST_F(NoteEffectsDrawTest, ARoundBannerRestsAtTheMiddle)
{
    Make();
    world->engine->StartRoundAnimation(40, 1);
    world->Run(20 * 60);
    ASSERT_EQ(world->Slot(CNoteEffects::kRoundSlot).steps, 20u);
    EXPECT_TRUE(MatchesReference(Crop(Shot(), 0, 200, 800, 200), "noteeffects_round.png", kTolerance));
}

TEST_F(NoteEffectsDrawTest, ASingleColumnsHitsBurstOnItsArms)
{
    world->room.subMode = 4;
    Make();
    for (std::uint8_t lane = 0; lane < 4; ++lane)
        Effects().StartHit(Hit(lane).x, Hit(lane).y, 30, CNoteEffects::kHitList, lane);
    world->Run(80);
    EXPECT_TRUE(MatchesReference(Crop(Shot(), 260, 160, 280, 280), "noteeffects_column.png", kTolerance));
}

TEST_F(NoteEffectsDrawTest, TheSlantFieldsHitsBurstOnItsTargetsAndTheJudgementStandsOnTheScreen)
{
    world->room.subMode = 1;
    world->config.SetNotePadAlpha(255);
    Make("note_image5_down.dgn");
    ASSERT_TRUE(clock_bench::LoadChart(*world->engine, 8, {clock_bench::At(7, 2, 1, {{0, clock_bench::Note(1)}})}));
    ASSERT_TRUE(world->engine->Start(0));
    world->Run(3200);
    ASSERT_EQ(Effects().GetPhase(), INoteEffects::kPhasePlaying);
    CNoteEffects& fx = Effects();
    for (std::uint8_t lane = 0; lane < 4; ++lane)
        fx.StartHit(Hit(lane).x, Hit(lane).y, 30, CNoteEffects::kHitList, lane);
    fx.StartJudgement(6, 10);
    fx.StartCombo(10, 12);
    world->Run(80);
    EXPECT_TRUE(MatchesReference(Crop(Shot(true), 160, 20, 500, 380), "noteeffects_slant.png", kTolerance));
}
