// Labels and buttons drawn on a real device: the alignments, wrapping, an
// outlined text, emotes in the text flow, and a button in each of its
// states with a ticked check box, compared with their references.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/Render2D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kBack = 0xFF203040;

// A w x h picture of `fill` with a one-pixel `edge` frame.
platform::Image Framed(std::uint32_t w, std::uint32_t h, std::uint32_t fill, std::uint32_t edge)
{
    platform::Image img = Plain(w, h, fill);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                img.pixels[y * w + x] = edge;
    return img;
}

// A 24 x 24 face: a yellow disc with two eyes, or an orange one.
platform::Image Face(std::uint32_t colour)
{
    platform::Image img = Plain(24, 24, 0x00000000);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int dx = x - 12, dy = y - 12;
            if (dx * dx + dy * dy <= 121)
                img.pixels[std::size_t(y * 24 + x)] = colour;
            if ((std::abs(x - 8) <= 1 || std::abs(x - 15) <= 1) && std::abs(y - 9) <= 1)
                img.pixels[std::size_t(y * 24 + x)] = 0xFF000000;
        }
    return img;
}

class CtlLabelButtonScreenTest : public ScreenTest {
protected:
    CtlLabelButtonScreenTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        platform::ClearPathCache();
        ClearArcFolder();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        frame.Update();
        ASSERT_TRUE(WritePictureFolder("panel", {{"panel\\panel.an", {Framed(160, 30, 0xFF506070, 0xFFA0B0C0)}},
                                                 {"panel\\tall.an", {Framed(160, 60, 0xFF506070, 0xFFA0B0C0)}},
                                                 {"panel\\normal.an", {Framed(80, 24, 0xFF707070, 0xFFE0E0E0)}},
                                                 {"panel\\hover.an", {Framed(80, 24, 0xFFA0A0A0, 0xFFFFFFFF)}},
                                                 {"panel\\pushed.an", {Framed(80, 24, 0xFF303030, 0xFF909090)}},
                                                 {"panel\\gray.an", {Framed(80, 24, 0xFF604040, 0xFF806060)}},
                                                 {"panel\\focus.an", {Framed(80, 24, 0xFF3040A0, 0xFFFFFF00)}}}));
        ASSERT_TRUE(WritePictureFolder("expressions", {{"expressions\\s_expression3.an", {Face(0xFFFFD020)}},
                                                       {"expressions\\s_expression15.an", {Face(0xFFFF8020)}}}));
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("panel\\");
        pictures->LoadPics("expressions\\");
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        ASSERT_NE(fonts->GetDefaultFont(), 0u) << "no CJK font installed";
        m_2d = std::make_unique<CRender2D>();
        CRender2D::SetInstance(m_2d.get());
        m_2d->SetBatching(false);
    }
    void TearDown() override
    {
        root.DeleteChildren();
        m_2d.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        ScreenTest::TearDown();
    }
    CCtlLabel* Label(int x, int y, const char* background, int w, int h, const std::string& text,
                     std::int32_t horizontal, std::int32_t vertical, std::int32_t line, bool expressions = false)
    {
        auto* label = new CCtlLabel;
        label->SetFormat(horizontal, vertical, line);
        label->SetTextColour(0xFFFFFFFF);
        label->SetExpressions(expressions);
        const RECT box{x, y, x + w, y + h};
        EXPECT_TRUE(label->Create(background, &box, &root, -1));
        label->SetText(text);
        return label;
    }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    platform::Image Draw(std::uint32_t w, std::uint32_t h)
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f);
        m_render->Set2DProjection();
        m_render->SetDepth(false, false);
        m_render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
        m_render->SetCullMode(kCullNone);
        root.Render(nullptr);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        platform::Image out;
        out.width = w;
        out.height = h;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                out.pixels.push_back(frame.At(x, y) | 0xFF000000);
        return out;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CRender2D> m_2d;
    CUIFolderScope folder{"panel\\"};
    CCtlStatic root;
};

} // namespace

TEST_F(CtlLabelButtonScreenTest, LabelsAlignWrapOutlineAndShowEmotes)
{
    Label(10, 10, "panel.an", 160, 30, "Left top", 0, 0, DT_SINGLELINE);
    Label(180, 10, "panel.an", 160, 30, "Centred", DT_CENTER, DT_VCENTER, DT_SINGLELINE);
    Label(10, 50, "panel.an", 160, 30, "Right bottom", DT_RIGHT, DT_BOTTOM, DT_SINGLELINE);
    // "你好世界" centred.
    Label(180, 50, "panel.an", 160, 30, "\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7", DT_CENTER, DT_VCENTER, DT_SINGLELINE);
    Label(10, 90, "tall.an", 160, 60, "This text wraps over several lines of the label", 0, 0, 0);
    CCtlLabel* outlined = Label(180, 90, "panel.an", 160, 30, "Outlined", DT_CENTER, DT_VCENTER, DT_SINGLELINE);
    outlined->SetTextColour(0xFFFFE040);
    outlined->m_textEffectKind = 2;
    outlined->m_textEffectColour = 0xFF000000;
    // An emote that fits, one that moves to the next line.
    Label(180, 130, "tall.an", 160, 60, "Hi /go there, and /? now it wraps", 0, 0, 0, true);
    Frame(1);
    EXPECT_TRUE(render_test::MatchesReference(Draw(350, 200), "ctl_labels.png", 8));
}

TEST_F(CtlLabelButtonScreenTest, ButtonsInEachState)
{
    CCtlButton* buttons[5];
    const char* const captions[5] = {"Normal", "Hover", "Pushed", "Gray", "Focus"};
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new CCtlButton;
        buttons[i]->SetTextColour(0xFFFFFFFF);
        const RECT box{10 + i * 90, 10, 90 + i * 90, 34};
        ASSERT_TRUE(buttons[i]->Create("normal.an", "hover.an", "pushed.an", "gray.an", "focus.an", &box, nullptr,
                                       &root, -1));
        buttons[i]->SetText(captions[i]);
    }
    auto* box = new CCtl3StateButton;
    box->SetTextColour(0xFFFFFFFF);
    const RECT at{10, 44, 90, 68};
    ASSERT_TRUE(box->Create3State("normal.an", "hover.an", "pushed.an", "gray.an", "focus.an", &at, nullptr, &root));
    box->SetText("Ticked");
    Frame(1);
    // The third held down; then, with the capture let go, the mouse over the
    // second alone (through the tree it would release the third).
    root.HandleInputTree(InputEvent{1, 0, Point(200, 20)});
    CCtlInput::SetCapture(false);
    buttons[1]->HandleInput(InputEvent{7, 0, Point(110, 20)});
    buttons[3]->SetEnabled(false);
    buttons[4]->SetFocusShown(1);
    box->SetTicked(true);
    Frame(60);
    EXPECT_TRUE(buttons[1]->IsHover());
    EXPECT_TRUE(buttons[2]->IsPressed());
    EXPECT_TRUE(render_test::MatchesReference(Draw(460, 80), "ctl_buttons.png", 8));
}
