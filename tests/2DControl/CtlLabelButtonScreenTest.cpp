// Labels and buttons drawn on a real device: the alignments, wrapping, an
// outlined text, emotes in the text flow, and a button in each of its
// states with a ticked check box, compared with their references.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "tests/2DControl/ControlScreenFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds labels and buttons as children of root out of flat framed pictures, lets a frame pass,
// and compares a crop of the drawn screen with a stored reference. Label() sets up one label and
// hangs it in the tree, while the button test creates its controls itself and then puts each into
// its state by input or by a setter. Layout and state must be complete before the last Frame call,
// as Draw takes the screen as it then stands.
class CtlLabelButtonScreenTest : public ControlScreenTest {
protected:
    // Each button state has a picture with its own fill and border, so a button drawn in the wrong
    // state changes the crop. The sizes match the boxes the tests pass, such as 80 by 24 for a
    // button.
    CtlLabelButtonScreenTest()
        : ControlScreenTest(std::vector<PictureFolder>{{"panel",
                                                        {{"panel\\panel.an", {Framed(160, 30, 0xFF506070, 0xFFA0B0C0)}},
                                                         {"panel\\tall.an", {Framed(160, 60, 0xFF506070, 0xFFA0B0C0)}},
                                                         {"panel\\normal.an", {Framed(80, 24, 0xFF707070, 0xFFE0E0E0)}},
                                                         {"panel\\hover.an", {Framed(80, 24, 0xFFA0A0A0, 0xFFFFFFFF)}},
                                                         {"panel\\pushed.an", {Framed(80, 24, 0xFF303030, 0xFF909090)}},
                                                         {"panel\\gray.an", {Framed(80, 24, 0xFF604040, 0xFF806060)}},
                                                         {"panel\\focus.an", {Framed(80, 24, 0xFF3040A0, 0xFFFFFF00)}}}},
                                                       {"expressions", ExpressionFaces()}})
    {
    }
    // The text goes in last, when format, colour, expression switch and box are all set. A failed
    // Create is only reported here, because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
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
};

} // namespace

TEST_F(CtlLabelButtonScreenTest, LabelsAlignWrapOutlineAndShowEmotes)
{
    Label(10, 10, "panel.an", 160, 30, "Left top", 0, 0, DT_SINGLELINE);
    Label(180, 10, "panel.an", 160, 30, "Centred", DT_CENTER, DT_VCENTER, DT_SINGLELINE);
    Label(10, 50, "panel.an", 160, 30, "Right bottom", DT_RIGHT, DT_BOTTOM, DT_SINGLELINE);
    // "你好世界" centred.
    Label(180, 50, "panel.an", 160, 30, "\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7", DT_CENTER, DT_VCENTER, DT_SINGLELINE);
    // Without DT_SINGLELINE the text may break, so this label gets a box 60 high instead of 30.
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
    // The index ties a button to its caption and to the state given to it further down: 1 is
    // hovered, 2 pressed, 3 disabled, 4 shown focused, and 0 is left alone.
    CCtlButton* buttons[5];
    const char* const captions[5] = {"Normal", "Hover", "Pushed", "Gray", "Focus"};
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new CCtlButton;
        buttons[i]->SetTextColour(0xFFFFFFFF);
        // Buttons are 80 wide and 90 apart. Button 1 spans x 100 to 180 and button 2 spans 190 to
        // 270, which is why the events below use x 110 and x 200. Moving the row means moving
        // those points too.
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
    // Checking the two states first tells a lost hover or press apart from a mere difference in
    // drawing.
    EXPECT_TRUE(buttons[1]->IsHover());
    EXPECT_TRUE(buttons[2]->IsPressed());
    // The crop must take in the last button, which ends at x 450, and the check box, which ends at
    // y 68.
    EXPECT_TRUE(render_test::MatchesReference(Draw(460, 80), "ctl_buttons.png", 8));
}
