// The sample installation's test screen of the control effects, built from
// its layout in the archive by the layout reader: the five effects, one in
// each column, run on one fake clock and must draw the pictures of the
// hand-built effects at the same times.
#include "2DControl/CtlStatic.h"
#include "tests/2DControl/ControlScreenFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kCellW = 128, kCellH = 80;

// No text is drawn: the screen runs without a font.
class EffectDlgScreenTest : public SampleScreenTest {
protected:
    EffectDlgScreenTest() : SampleScreenTest("EffectDlg", false) {}
    // The frame drawn now, each column's first cell into its sheet at cell
    // `index`.
    void DrawCells(platform::Image (&sheets)[5], std::uint32_t index)
    {
        const platform::Image image = RenderRoot(kBack);
        for (std::uint32_t column = 0; column < 5; ++column)
            for (std::uint32_t y = 0; y < kCellH; ++y)
                for (std::uint32_t x = 0; x < kCellW; ++x)
                    sheets[column].pixels[y * sheets[column].width + index * kCellW + x] =
                        image.At(column * kCellW + x, y) | 0xFF000000;
    }
};

} // namespace

TEST_F(EffectDlgScreenTest, TheEffectsLayoutRunsEachEffectAsTheHandBuiltOnes)
{
    Load("EffectDlg\\Effects.xml");
    for (const char* name : {"EffectFadeRun", "EffectFramesRun", "EffectTurnRun", "EffectGrowRun", "EffectMoveRun"})
        EXPECT_NE(ui.FindEffect(name), nullptr) << name;
    platform::Image sheets[5];
    for (platform::Image& sheet : sheets)
        sheet = Plain(kCellW * 4, kCellH, 0);
    Frame(10); // the first step
    DrawCells(sheets, 0);
    Frame(250);
    DrawCells(sheets, 1);
    Frame(250);
    DrawCells(sheets, 2);
    Frame(750); // out to the end at 1000 ms and a quarter back
    DrawCells(sheets, 3);
    const char* const references[5] = {"eft_alpha.png", "eft_animation.png", "eft_rotation.png", "eft_scale.png",
                                       "eft_transform.png"};
    for (std::uint32_t column = 0; column < 5; ++column)
        EXPECT_TRUE(render_test::MatchesReference(sheets[column], references[column], 8)) << references[column];
}
