// The bulletin and banner strips as the UI manager's 2D pass draws them on a
// real device: the darkened strip with the notice entering from the right,
// and the banner text in its outline colour entering its part of the strip.
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "game/Banner.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr D3DCOLOR kBack = 0xFF4080C0;

class BannerDrawTest : public ScreenTest {
protected:
    BannerDrawTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        m_fonts.SetFactory(new CFontFactoryD3DWin);
        m_fonts.InitDefaultFont();
        ASSERT_NE(m_fonts.GetFontObject(0), nullptr) << "no CJK font installed";
        m_ui.Initialize();
        m_board.Init();
        m_banner.Init();
        At(0);
    }
    void TearDown() override
    {
        // Drawing the banner leaves its picture folder as the archive folder.
        ClearArcFolder();
        m_ui.Shutdown();
        m_fonts.Shutdown();
        ScreenTest::TearDown();
    }
    void At(std::uint32_t ms)
    {
        m_clock.Set(1000 + ms);
        m_frame.Tick();
        m_game.Update();
    }
    platform::Image DrawFrame()
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
        m_ui.Render();
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        return frame;
    }
    static std::set<std::uint32_t> Colours(const platform::Image& f, int x0, int y0, int x1, int y1)
    {
        std::set<std::uint32_t> colours;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                colours.insert(f.At(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF);
        return colours;
    }

    testing_support::FakeClock m_clock{1000};
    CFrameTimer m_frame;
    CNormalTimer m_game;
    CFontMgr m_fonts;
    CQelUIMgr m_ui;
    CBulletinBoard m_board;
    CBanner m_banner;
};

} // namespace

TEST_F(BannerDrawTest, StripsScrollInFromTheRight)
{
    m_board.Show("NOTICE NOTICE");
    m_banner.backKind = 1;
    m_banner.Show("BANNER BANNER");
    // 2 s: 100 pixels scrolled in.
    At(2000);
    const platform::Image f = DrawFrame();

    // The strip: the clear colour at half strength, the text white within
    // the 100 pixels at the right.
    const std::uint32_t strip = f.At(300, 10) & 0xFFFFFF;
    EXPECT_NEAR(int(strip & 0xFF), 0xC0 / 2, 3);
    EXPECT_NEAR(int((strip >> 8) & 0xFF), 0x80 / 2, 3);
    EXPECT_TRUE(Colours(f, 700, 0, 800, 20).count(0xFFFFFF)) << "the notice has entered";
    EXPECT_FALSE(Colours(f, 0, 0, 690, 20).count(0xFFFFFF)) << "and no further";
    EXPECT_EQ(f.At(300, 30) & 0xFFFFFF, kBack & 0xFFFFFF) << "nothing below the strip but the banner";

    // The banner: white text outlined in kind 1's red, between x 236 and 336,
    // nothing right of 336 or left of its text.
    const auto banner = Colours(f, 236, 21, 336, 57);
    EXPECT_TRUE(banner.count(0xFFFFFF));
    EXPECT_TRUE(banner.count(0x900000)) << "outline colour";
    EXPECT_FALSE(Colours(f, 337, 21, 400, 57).count(0xFFFFFF));
    EXPECT_FALSE(Colours(f, 0, 21, 230, 57).count(0xFFFFFF));
}

TEST_F(BannerDrawTest, NothingDrawnWhileHidden)
{
    const platform::Image f = DrawFrame();
    EXPECT_EQ(Colours(f, 0, 0, 800, 70), (std::set<std::uint32_t>{kBack & 0xFFFFFF}));
}
