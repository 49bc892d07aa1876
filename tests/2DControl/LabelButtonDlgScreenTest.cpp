// The sample installation's test screens of the labels and buttons, built
// from their layouts in the archive by the layout reader and driven the way
// the hand-built screens are: they must draw the same pictures.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "tests/2DControl/ControlScreenFixture.h"

#include <gtest/gtest.h>

namespace {

class LabelButtonDlgScreenTest : public SampleScreenTest {
protected:
    LabelButtonDlgScreenTest() : SampleScreenTest("LabelButtonDlg") {}
    // The sample's emote folder is empty: the faces are read from files
    // before the archive opens.
    void LoadLoosePictures() override
    {
        ASSERT_TRUE(WritePictureFolder("expressions", ExpressionFaces()));
        pictures->LoadPics("expressions\\");
    }
};

} // namespace

TEST_F(LabelButtonDlgScreenTest, TheButtonsLayoutShowsEachState)
{
    Load("LabelButtonDlg\\Buttons.xml");
    CCtlButton* buttons[5] = {Find<CCtlButton>("ButtonNormal"), Find<CCtlButton>("ButtonHover"),
                              Find<CCtlButton>("ButtonPushed"), Find<CCtlButton>("ButtonGray"),
                              Find<CCtlButton>("ButtonFocus")};
    for (CCtlButton* button : buttons)
        ASSERT_NE(button, nullptr);
    auto* box = Find<CCtl3StateButton>("ButtonTicked");
    ASSERT_NE(box, nullptr);
    Frame(1);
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

TEST_F(LabelButtonDlgScreenTest, TheLabelsLayoutAlignsWrapsOutlinesAndShowsEmotes)
{
    Load("LabelButtonDlg\\Labels.xml");
    auto* outlined = Find<CCtlLabel>("LabelOutlined");
    auto* emotes = Find<CCtlLabel>("LabelEmotes");
    ASSERT_NE(outlined, nullptr);
    ASSERT_NE(emotes, nullptr);
    // A layout names neither the text's outline nor emotes: a screen sets them.
    outlined->m_textEffectKind = 2;
    outlined->m_textEffectColour = 0xFF000000;
    emotes->SetExpressions(true);
    emotes->SetText(emotes->GetText());
    Frame(1);
    EXPECT_TRUE(render_test::MatchesReference(Draw(350, 200), "ctl_labels.png", 8));
}

// The installation's shaped button: only the disc its mask sets takes the
// mouse, and a press on a corner of its square reaches nothing.
TEST_F(LabelButtonDlgScreenTest, TheShapedButtonTakesTheMouseOnlyOnItsDisc)
{
    Load("LabelButtonDlg\\ShapedButton.xml");
    auto* round = Find<CCtlButton>("ButtonRound");
    ASSERT_NE(round, nullptr);
    EXPECT_FALSE(round->IsRectangular());
    const struct {
        int x, y;
        bool hit;
    } cases[] = {{44, 44, true}, {21, 44, true}, {44, 21, true}, {22, 22, false}, {66, 66, false}, {67, 44, true}};
    for (const auto& c : cases)
        EXPECT_EQ(round->ButtonHit(float(c.x), float(c.y)), c.hit) << c.x << "," << c.y;
    Frame(1);
    root.HandleInputTree(InputEvent{1, 0, Point(22, 22)});
    CCtlInput::SetCapture(false);
    EXPECT_FALSE(round->IsPressed());
    root.HandleInputTree(InputEvent{1, 0, Point(44, 44)});
    CCtlInput::SetCapture(false);
    EXPECT_TRUE(round->IsPressed());
}
