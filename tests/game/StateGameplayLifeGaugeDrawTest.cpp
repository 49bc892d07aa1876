// The song screen's own life gauge as it is drawn: the fill grows out of the
// heart at the gauge's left, and the sparkle rides on the fill's end, for
// lives from the knock-out floor to the full life. The gauge is the song
// screen's, set up and updated by the screen itself on the sample layout,
// and drawn on the device the screen loaded its pictures on.
#include "2DControl/CtlProgressBar.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "platform/Window.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/game/SongScreenFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::uint32_t kBackdrop = 0xFF000000;

// A pixel differs from another when a channel does by more than this.
constexpr int kChanged = 24;

bool Differs(std::uint32_t a, std::uint32_t b)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > kChanged)
            return true;
    return false;
}

int Brightness(std::uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); }

// A run of columns, both ends included.
struct Span {
    int first = 0, last = -1;
    bool Empty() const { return last < first; }
};

// The columns of row `y` where `drawn` differs from `without`.
Span ChangedColumns(const platform::Image& drawn, const platform::Image& without, int y)
{
    Span span{int(drawn.width), -1};
    for (int x = 0; x < int(drawn.width); ++x)
        if (Differs(drawn.At(std::uint32_t(x), std::uint32_t(y)), without.At(std::uint32_t(x), std::uint32_t(y)))) {
            span.first = std::min(span.first, x);
            span.last = std::max(span.last, x);
        }
    return span;
}

// The brightest column of row `y` (the leftmost of equals).
int BrightestColumn(const platform::Image& drawn, int y)
{
    int best = 0;
    for (int x = 1; x < int(drawn.width); ++x)
        if (Brightness(drawn.At(std::uint32_t(x), std::uint32_t(y))) >
            Brightness(drawn.At(std::uint32_t(best), std::uint32_t(y))))
            best = x;
    return best;
}

} // namespace

class LifeGaugeDrawTest : public SongScreenTest {
protected:
    // The device comes first: the pictures the screen loads are made on it.
    void SetUp() override
    {
        if (!render_test::HaveDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(platform::InitVideo());
        ASSERT_TRUE(m_window.Create("test", "test", 0, 0, 800, 600, platform::Window::Style::Captioned, nullptr));
        m_render = std::make_unique<CRenderSysD3D>();
        platform::D3D9::SetOffscreenBackBufferForTesting(true);
        m_render->InitializeOn(m_window, 800, 600, true);
        platform::D3D9::SetOffscreenBackBufferForTesting(false);
        ASSERT_NE(m_render->GetDevice(), nullptr);
        SongScreenTest::SetUp();
    }
    void TearDown() override
    {
        m_2d.reset();
        SongScreenTest::TearDown();
        if (m_render)
            m_render->Shutdown();
        m_render.reset();
        m_window.Destroy();
    }
    // The life window drawn as it stands, with the fill and the sparkle
    // shown or not.
    platform::Image DrawGauge(bool fill, bool sparkle)
    {
        CCtlBase* bar = Control("myhp_progress");
        CCtlBase* marker = Control("HpEft_Progress");
        const bool barShown = bar->IsVisible(), markerShown = marker->IsVisible();
        bar->SetVisible(barShown && fill);
        marker->SetVisible(markerShown && sparkle);
        // A renderer that draws every picture at once, for the time of the
        // drawing.
        CRender2D* screens = CRender2D::GetInstance();
        if (!m_2d)
            m_2d = StartRender2D();
        CRender2D::SetInstance(m_2d.get());
        const platform::Image image = RenderControls(*m_render, *Control<CCtlStatic>("WinMyHp"), kBackdrop);
        CRender2D::SetInstance(screens);
        bar->SetVisible(barShown);
        marker->SetVisible(markerShown);
        return image;
    }
    // A control's left, right and middle row on the window's drawing.
    struct Place {
        int left, right, middle;
    };
    Place PlaceOf(const std::string& name)
    {
        CCtlBase* window = Control("WinMyHp");
        CCtlBase* control = Control(name);
        const int left = int(window->m_x + control->m_x), top = int(window->m_y + control->m_y);
        return {left, left + int(control->m_rect.right - control->m_rect.left),
                top + int(control->m_rect.bottom - control->m_rect.top) / 2};
    }

    platform::Window m_window;
    std::unique_ptr<CRenderSysD3D> m_render;
    std::unique_ptr<CRender2D> m_2d;
};

TEST_F(LifeGaugeDrawTest, TheFillGrowsFromTheHeartAndTheSparkleRidesOnItsEnd)
{
    Seat(0, "Host", true);
    ASSERT_NO_FATAL_FAILURE(Open(false));
    Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
    Step(2);
    ASSERT_GE(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
    ASSERT_TRUE(Visible("myhp_progress"));
    CDancer* dancer = screen->GetLocalDancer();
    ASSERT_NE(dancer, nullptr);

    // The sample layout's window: the heart at its left, then the bar.
    const Place heart = PlaceOf("HpHeart"), bar = PlaceOf("myhp_progress");
    ASSERT_LE(heart.right, bar.left);
    const int width = bar.right - bar.left;
    for (const std::int32_t life : {-150, 0, 200, 500, 1000}) {
        SCOPED_TRACE(life);
        dancer->hp = life;
        screen->UpdateGauges();
        ui.Update();
        const platform::Image trough = DrawGauge(false, false);
        const Span fill = ChangedColumns(DrawGauge(true, false), trough, bar.middle);
        const platform::Image sparkleOnly = DrawGauge(false, true);
        const Span sparkle = ChangedColumns(sparkleOnly, trough, bar.middle);
        if (life <= -150) {
            EXPECT_TRUE(fill.Empty()) << fill.first << ".." << fill.last;
            EXPECT_TRUE(sparkle.Empty()) << sparkle.first << ".." << sparkle.last;
            continue;
        }
        ASSERT_FALSE(fill.Empty());
        ASSERT_FALSE(sparkle.Empty());
        // The fill starts at the heart's side and reaches as far as the
        // life does along the bar.
        EXPECT_LE(fill.first, bar.left + 1);
        const int end = bar.left + (life + 150) * width / 1150;
        EXPECT_NEAR(fill.last + 1, end, 2);
        // The sparkle's light covers the fill's end; its star, drawn a little
        // right of the sparkle's middle, is a few pixels from it.
        EXPECT_LE(sparkle.first, fill.last) << sparkle.first << ".." << sparkle.last;
        EXPECT_GE(sparkle.last, fill.last) << sparkle.first << ".." << sparkle.last;
        EXPECT_NEAR(BrightestColumn(sparkleOnly, bar.middle), fill.last, 8);
    }
}
