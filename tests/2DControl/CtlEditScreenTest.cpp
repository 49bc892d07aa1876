// Edit boxes drawn on a real device: a one-line box with its selection and
// caret, a multi-line box wrapping its text, a password box showing its
// mask, a box whose text is wider than it scrolled to its caret, and a
// composition drawn inline, compared with their references.
#include "2DControl/CtlEdit.h"
#include "platform/VirtualKey.h"
#include "tests/2DControl/ControlScreenFixture.h"

#include <SDL.h>

namespace {

// "你好" in GBK.
const char* const kNiHao = "\xC4\xE3\xBA\xC3";

class CtlEditScreenTest : public ControlScreenTest {
protected:
    CtlEditScreenTest()
        : ControlScreenTest({{"panel\\edit.an", {Framed(180, 22, 0xFFF0F0F0, 0xFF808080)}},
                             {"panel\\memo.an", {Framed(180, 60, 0xFFF0F0F0, 0xFF808080)}}})
    {
    }
    CCtlEdit* Box(const char* picture, int x, int y, std::uint32_t flags, bool single = true)
    {
        auto* box = new CCtlEdit;
        box->AddEditFlags(flags);
        box->SetLimitText(60);
        const RECT at{x, y, x, y};
        EXPECT_TRUE(box->Create(picture, &at, &root, -1));
        box->SetSingleLine(single);
        return box;
    }
};

} // namespace

TEST_F(CtlEditScreenTest, BoxesShowTextSelectionMaskAndCaret)
{
    CCtlEdit* memo = Box("memo.an", 10, 40, 0, false);
    memo->GetEditCore()->SetText("A longer note that wraps over the lines of its box");
    CCtlEdit* password = Box("edit.an", 10, 110, CCtlEdit::kPassword);
    password->GetEditCore()->SetText("secret");
    CCtlEdit* wide = Box("edit.an", 200, 10, 0);
    CCtlEdit* line = Box("edit.an", 10, 10, 0);
    // The wide box typed into until it scrolls, then left unfocused.
    SetFocusEdit(wide);
    wide->GetEditCore()->OnTextInput("The end of this text stays in view");
    SetFocusEdit(line);
    line->GetEditCore()->OnTextInput("Hello ");
    line->GetEditCore()->OnTextInput(kNiHao);
    line->GetEditCore()->OnKeyDown(platform::kVkLeft, KMOD_LSHIFT);
    line->GetEditCore()->OnKeyDown(platform::kVkLeft, KMOD_LSHIFT);
    Frame(1);
    EXPECT_TRUE(render_test::MatchesReference(Draw(390, 140), "ctl_edit_boxes.png", 8));
}

TEST_F(CtlEditScreenTest, CompositionIsDrawnInlineWithTheCaretAfterIt)
{
    CCtlEdit* box = Box("edit.an", 10, 10, 0);
    SetFocusEdit(box);
    box->GetEditCore()->OnTextInput(kNiHao);
    box->GetEditCore()->OnTextEditing("ni hao");
    Frame(1);
    EXPECT_TRUE(render_test::MatchesReference(Draw(200, 40), "ctl_edit_composition.png", 8));
}
