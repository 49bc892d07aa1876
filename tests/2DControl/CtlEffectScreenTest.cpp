// Each kind of effect drawn on a real device at fixed times of a fake clock:
// a fade, a picture animation, a rotation, a scale and a move, each running
// one second out and back on 50 ms steps (the animation on 250 ms frames).
// A reference holds four cells side by side: the first step, a quarter and
// half of the way out, and a quarter of the way back.
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "tests/2DControl/ControlScreenFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr std::uint32_t kCellW = 128, kCellH = 80;
// Where the animated control stands in its cell.
constexpr int kX = 40, kY = 24;

// Frame `i` of the animation: a colour of its own with a bar at its index.
platform::Image AnimationFrame(std::uint32_t i)
{
    const std::uint32_t colours[4] = {0xFFE04040, 0xFF40C040, 0xFF4060E0, 0xFFE0C020};
    platform::Image img = Plain(32, 32, colours[i]);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = i * 8; x < i * 8 + 8; ++x)
            img.pixels[y * 32 + x] = 0xFF000000;
    return img;
}

struct EffectCase {
    const char* reference;
    // Puts the effect on the control, which shows the checker unless the
    // effect brings its own pictures.
    std::function<void(CCtlStatic*)> make;
    bool ownPictures = false;
};

// No text is drawn: the screen runs without a font.
class CtlEffectScreenTest : public ControlScreenTest {
protected:
    CtlEffectScreenTest()
        : ControlScreenTest(
              {{"panel",
                {{"panel\\checker.an", {Checker()}},
                 {"panel\\frames.an", {AnimationFrame(0), AnimationFrame(1), AnimationFrame(2), AnimationFrame(3)}}}}},
              false)
    {
    }
    // The first cell's area of the frame, drawn now, copied into `sheet` at
    // cell `index`.
    void DrawCell(platform::Image& sheet, std::uint32_t index)
    {
        const platform::Image image = RenderRoot(kBack);
        for (std::uint32_t y = 0; y < kCellH; ++y)
            for (std::uint32_t x = 0; x < kCellW; ++x)
                sheet.pixels[y * sheet.width + index * kCellW + x] = image.At(x, y) | 0xFF000000;
    }
};

} // namespace

TEST_F(CtlEffectScreenTest, EachEffectAtFixedTimes)
{
    const D3DXVECTOR3 z(0, 0, 1);
    const EffectCase cases[] = {
        {"eft_alpha.png",
         [](CCtlStatic* c) { (new CEftAlphaBlend(c, 50, 1.0f, 0.0f, 0, 1000, true, -1))->Start(); }},
        {"eft_animation.png", [](CCtlStatic* c) { new CEftAnimation(c, 250, "frames.an", 0, -1); }, true},
        {"eft_rotation.png",
         [&z](CCtlStatic* c) { (new CEftCircumgyrate(c, 50, 16, 16, z, 0, 90, 0, 1000, true, -1))->Start(); }},
        {"eft_scale.png",
         [](CCtlStatic* c) { (new CEftScale(c, 50, 16, 16, 1, 1, 2, 2, 0, 1000, true, -1))->Start(); }},
        {"eft_transform.png",
         [](CCtlStatic* c) { (new CEftTransform(c, 50, 0, 0, kX + 40, kY + 16, 0, 1000, true, -1))->Start(); }},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.reference);
        root.DeleteChildren();
        auto* control = new CCtlStatic;
        const RECT box{kX, kY, kX + 32, kY + 32};
        ASSERT_TRUE(control->Create(c.ownPictures ? nullptr : "checker.an", &box, &root, -1));
        c.make(control);
        platform::Image sheet = Plain(kCellW * 4, kCellH, 0);
        Frame(10); // the first step
        DrawCell(sheet, 0);
        Frame(250);
        DrawCell(sheet, 1);
        Frame(250);
        DrawCell(sheet, 2);
        Frame(750); // out to the end at 1000 ms and a quarter back
        DrawCell(sheet, 3);
        EXPECT_TRUE(render_test::MatchesReference(sheet, c.reference, 8));
    }
}
