#include "System/FontMgr.h"

#include "System/HwBufferMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// "中文" and "你好世界" in GBK.
const std::string kZhong = "\xD6\xD0";
const std::string kWen = "\xCE\xC4";
const std::string kNiHaoShiJie = "\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7";

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mgr = std::make_unique<CFontMgr>();
        m_mgr->SetFactory(new CFontFactoryD3DWin);
        m_mgr->InitDefaultFont();
        m_font = m_mgr->GetFontObject(0);
        ASSERT_NE(m_font, nullptr) << "no CJK font installed";
    }
    std::int32_t Width(const std::string& text)
    {
        SFontSize size;
        m_font->LayoutText(text.c_str(), std::int32_t(text.size()), 0, size, -1);
        return size.width;
    }
    std::unique_ptr<CFontMgr> m_mgr;
    CFontD3DWin* m_font = nullptr;
};

} // namespace

TEST_F(FontTest, FontsByKeyAndTheDefault)
{
    EXPECT_EQ(CFontMgr::FontKey("SimSun", 0, 12, 400, false), "SimSun_0_12_400");
    EXPECT_EQ(CFontMgr::FontKey("SimSun", 0, 14, 700, true), "SimSun_0_14_700_I");
    const std::uint32_t a = m_mgr->GetFont("SimSun", 0, 12, 400, false);
    EXPECT_EQ(a, m_mgr->GetDefaultFont());
    EXPECT_NE(a, 0u);
    EXPECT_EQ(m_mgr->GetFont("SimSun", 0, 12, 400, false), a);
    const std::uint32_t italic = m_mgr->GetFont("SimSun", 0, 12, 400, true);
    EXPECT_NE(italic, a);
    EXPECT_NE(italic, 0u);
    SFontSize size;
    EXPECT_EQ(m_mgr->LayoutTextByHandle(0, "ab", -1, 0, size), 2);
    EXPECT_EQ(m_mgr->LayoutTextByHandle(0x12345, "ab", -1, 0, size), -1);
    m_mgr->Shutdown();
    EXPECT_EQ(m_mgr->GetFontObject(a), nullptr);
}

TEST_F(FontTest, CellsAndTheGlyphCache)
{
    // 12-pixel lines whose cells are taller, to hold the ink above and
    // below the line, packed with a texel between them into the 256-texel
    // texture.
    EXPECT_EQ(m_font->GetTextMetrics().height, 12);
    EXPECT_GT(m_font->GetCellHeight(), 12u);
    EXPECT_EQ(m_font->GetCellWidth(), 12u);
    EXPECT_EQ(m_font->GetColumns(), 19u);
    EXPECT_EQ(m_font->GetRows(), 255u / (m_font->GetCellHeight() + 1));

    CGlyphCache cache;
    cache.Reset(3);
    bool found = true;
    EXPECT_EQ(cache.Find('a', found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(cache.Find('b', found), 1);
    EXPECT_EQ(cache.Find('c', found), 2);
    EXPECT_EQ(cache.Find('a', found), 0);
    EXPECT_TRUE(found);
    // 'b' is now the least recently used and gives its cell to 'd'.
    EXPECT_EQ(cache.Find('d', found), 1);
    EXPECT_FALSE(found);
    cache.Find('b', found);
    EXPECT_FALSE(found);
}

TEST_F(FontTest, LayoutBreaksWordsAndCharacters)
{
    const std::int32_t space = Width(" "), ab = Width("ab"), cd = Width("cd"), c = Width("c");
    // Two words, a limit inside the second: the first line keeps the space.
    SFontSize size;
    m_font->LayoutText("ab cd", 5, 0, size, ab + space + c);
    ASSERT_EQ(m_font->GetLineCount(), 2u);
    EXPECT_EQ(m_font->GetLineWidth(0), ab + space);
    EXPECT_EQ(m_font->GetLineWidth(1), cd);
    EXPECT_EQ(size.height, 24);

    // Chinese breaks before the first character that does not fit.
    const std::string zh = kNiHaoShiJie;
    m_font->LayoutText(zh.c_str(), std::int32_t(zh.size()), 0, size, 12 * 3 - 1);
    ASSERT_EQ(m_font->GetLineCount(), 2u);
    EXPECT_EQ(m_font->GetLineWidth(0), 24);
    EXPECT_EQ(m_font->GetLineWidth(1), 24);

    // A Latin word after a Chinese character goes whole to the next line,
    // as after a blank; the line keeps the characters before it.
    const std::string named = kNiHaoShiJie.substr(0, 4) + "ab_cd.e";
    m_font->LayoutText(named.c_str(), std::int32_t(named.size()), 0, size, 24 + Width("ab_"));
    ASSERT_EQ(m_font->GetLineCount(), 2u);
    EXPECT_EQ(m_font->GetLineWidth(0), 24);
    EXPECT_EQ(m_font->GetLineWidth(1), Width("ab_cd.e"));

    // A word longer than the line breaks inside it.
    m_font->LayoutText("abcdef", 6, 0, size, Width("abcd"));
    ASSERT_EQ(m_font->GetLineCount(), 2u);
    EXPECT_EQ(m_font->GetLineWidth(0), Width("abcd"));
    EXPECT_EQ(m_font->GetLineWidth(1), Width("ef"));

    // Line ends: CR LF counts once, a final one ends the text; single-line
    // mode ignores them and never wraps.
    m_font->LayoutText("a\r\nb\r\n", 6, 0, size, -1);
    EXPECT_EQ(m_font->GetLineCount(), 2u);
    m_font->LayoutText("a\nb c", 5, DT_SINGLELINE, size, 1);
    EXPECT_EQ(m_font->GetLineCount(), 1u);
    // Tabs are 8 spaces wide with DT_EXPANDTABS, else nothing.
    m_font->LayoutText("\t", 1, DT_EXPANDTABS, size, -1);
    EXPECT_EQ(size.width, 8 * space);
    m_font->LayoutText("\t", 1, 0, size, -1);
    EXPECT_EQ(size.width, 0);
}

TEST_F(FontTest, CountsMeasuresAndLimits)
{
    SFontSize size;
    const std::string mixed = "A" + kZhong + " " + kWen;
    EXPECT_EQ(m_font->LayoutText(mixed.c_str(), std::int32_t(mixed.size()), 0, size, -1), 3);
    // A lead byte that ends the text is one invisible byte.
    EXPECT_EQ(m_font->LayoutText("a\xB0", 2, 0, size, -1), 1);
    EXPECT_EQ(size.width, Width("a"));

    RECT r{10, 10, 500, 10};
    m_font->DrawText("one\ntwo", -1, &r, DT_CALCRECT, 0xFFFFFFFF, 0, 0, 0);
    EXPECT_EQ(r.bottom, 10 + 24);
    EXPECT_EQ(r.right, 10 + std::max(Width("one"), Width("two")));

    // More than 64 lines are cut at 64.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += "x\n";
    m_font->LayoutText(many.c_str(), std::int32_t(many.size()), 0, size, -1);
    EXPECT_EQ(m_font->GetLineCount(), 64u);
    EXPECT_EQ(size.height, 64 * 12);
}

namespace {

bool HaveDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

using testing_support::SourceDir;

class FontDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(platform::InitVideo());
        ASSERT_TRUE(m_window.Create("fonts", "fonts", 0, 0, 800, 600, platform::Window::Style::Captioned, nullptr));
        m_render = std::make_unique<CRenderSysD3D>();
        m_render->InitializeOn(m_window, 800, 600, true);
        m_mgr = std::make_unique<CFontMgr>();
        m_mgr->SetFactory(new CFontFactoryD3DWin);
        m_mgr->InitDefaultFont();
        ASSERT_NE(m_mgr->GetDefaultFont(), 0u);
    }
    void TearDown() override
    {
        m_mgr.reset();
        if (m_render)
            m_render->Shutdown();
        m_render.reset();
        m_window.Destroy();
    }
    platform::Window m_window;
    std::unique_ptr<CRenderSysD3D> m_render;
    std::unique_ptr<CFontMgr> m_mgr;
};

} // namespace

TEST_F(FontDrawTest, PassesShadowOutlineAndScreenshot)
{
    platform::D3D9Device& d = *m_render->GetDevice();
    ASSERT_TRUE(m_render->BeginScene());
    m_render->Clear(D3DCLEAR_TARGET, 0xFF203040, 1.0f);
    m_render->SetLighting(false);
    m_render->SetDepth(false, false);
    m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    CFontD3DWin* font = m_mgr->GetFontObject(0);

    RECT r{4, 4, 120, 40};
    const std::string latin = "Hello, world: text wraps at the edge";
    font->DrawText(latin.c_str(), -1, &r, 0, 0xFFFFFFFF, 2, 0, 0);
    EXPECT_EQ(font->GetLastDrawCalls(), 1u);
    EXPECT_EQ(font->GetLineCount(), 2u);

    // The passes of a short text, effect ones first, go out in one draw.
    r = {4, 50, 200, 80};
    const std::string chinese = kNiHaoShiJie + " " + kZhong + kWen + " OK";
    font->DrawText(chinese.c_str(), -1, &r, DT_CENTER, 0xFFFFFF00, 2, 0xFF000000, 1);
    EXPECT_EQ(font->GetLastDrawCalls(), 1u);

    r = {4, 90, 190, 110};
    font->DrawText(chinese.c_str(), -1, &r, DT_RIGHT, 0xFF000000, 2, 0xFFFFFFFF, 2);
    EXPECT_EQ(font->GetLastDrawCalls(), 1u);

    r = {4, 120, 200, 140};
    const std::uint64_t before = d.GetCounters().draws;
    font->DrawText("thick", -1, &r, 0, 0xFFFF4040, 2, 0xFF000000, 3);
    EXPECT_EQ(d.GetCounters().draws - before, 1u);

    // A text whose passes do not fit one draw goes out a draw per pass:
    // 17 glyphs of 21 passes. Off screen, below the corner compared.
    r = {4, 400, 400, 420};
    font->DrawText("seventeen_glyphs!", -1, &r, 0, 0xFFFF4040, 2, 0xFF000000, 3);
    EXPECT_EQ(font->GetLastDrawCalls(), 21u);

    // Alpha 0 draws nothing, with an effect too.
    const std::uint64_t still = d.GetCounters().draws;
    font->DrawText("hidden", -1, &r, 0, 0x00FFFFFF, 2, 0xFF000000, 3);
    EXPECT_EQ(d.GetCounters().draws, still);
    m_render->EndScene();

    platform::Image frame;
    ASSERT_TRUE(d.ReadRenderTarget(frame));
    // Compare the 200x150 corner with the reference within 8 levels.
    platform::Image corner;
    corner.width = 200;
    corner.height = 150;
    for (std::uint32_t y = 0; y < 150; ++y)
        for (std::uint32_t x = 0; x < 200; ++x)
            corner.pixels.push_back(frame.At(x, y) | 0xFF000000);
    const std::string refPath = SourceDir() + "/tests/data/font_text.png";
    std::ifstream in(refPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    platform::Image want;
    const bool haveRef = platform::DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), want);
    int worst = 0;
    if (haveRef && want.width == corner.width && want.height == corner.height)
        for (std::size_t i = 0; i < want.pixels.size(); ++i)
            for (int sh = 0; sh < 24; sh += 8)
                worst = std::max(worst, std::abs(int((want.pixels[i] >> sh) & 0xFF) - int((corner.pixels[i] >> sh) & 0xFF)));
    if (!haveRef || worst > 8) {
        const auto png = platform::EncodePng(corner);
        platform::WriteFileAtomic("font_text.png.actual.png", png);
    }
    EXPECT_TRUE(haveRef) << refPath;
    EXPECT_LE(worst, 8);
}
