// The quick-join dialog built from the sample installation's layout and used
// by mouse: icon 0 selected on opening, a double click choosing and closing,
// cancel and Escape choosing nothing whatever was selected, the scroll bar's
// arrows moving the strip by whole cells, the wheel moving the selection and
// scrolling only when the next icon is hidden, the highlight of the hovered
// and the selected icon, and the dialog as a player sees it.
#include "dialogs/QuickIntoDlg.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/EftTimed.h"
#include "tests/dialogs/LobbyDialogFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Where the layout puts things on the screen: the strip's first shown cell
// (its icon's centre), the step between cells, the scroll bar's arrows and
// the cancel button.
constexpr int kFirstIconX = 295, kIconY = 263, kCellStep = 70;
constexpr int kScrollLeftX = 254, kScrollRightX = 546, kScrollY = 327;
constexpr int kCancelX = 400, kCancelY = 420;
// The panel, for the screenshot.
constexpr std::uint32_t kPanelX = 210, kPanelY = 155, kPanelW = 380, kPanelH = 290;

class QuickIntoDlgTest : public LobbyDialogTest {
protected:
    // The centre of the icon in the shown slot 0 to 3.
    static int SlotX(int slot) { return kFirstIconX + kCellStep * slot; }

    CCtlBase* Control(const std::string& name) { return ui->FindControl(name); }
    bool CellShown(int i) { return Control("dlg_" + std::to_string(i))->IsVisible(); }
    bool LabelShown(int i) { return Control("label" + std::to_string(i))->IsVisible(); }
    float StripX() { return Control("quickinto")->m_x; }
    // Whether icon i shows its highlighted picture.
    bool Highlighted(int i)
    {
        auto* picture = dynamic_cast<CCtlStatic*>(Control("checklabel" + std::to_string(i)));
        const CEftAnimation* animation = picture ? picture->GetBackground() : nullptr;
        if (!animation || animation->GetFrames().empty())
            return false;
        const std::string name = "LobbyDlg\\QuickIntoDlg\\mode" + std::to_string(i);
        const TextureHandle on = pictures->GetPic(name + "true.an"), off = pictures->GetPic(name + "false.an");
        EXPECT_NE(on, off);
        return animation->GetFrames().front() == on;
    }
    // The arrow clicked `steps` times, a frame after each as the bar reports
    // its position at its next tick.
    void ScrollRight(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            Click(kScrollRightX, kScrollY);
            Frame(20, dialog.get());
        }
    }
    void ScrollLeft(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            Click(kScrollLeftX, kScrollY);
            Frame(20, dialog.get());
        }
    }
    void ExpectShownFrom(int position)
    {
        EXPECT_EQ(dialog->GetScrollPos(), position);
        EXPECT_EQ(StripX(), origin - float(kCellStep * position));
        for (int i = 0; i < CQuickIntoDlg::kIcons; ++i)
            EXPECT_EQ(CellShown(i), i >= position && i < position + 4) << "cell " << i;
    }
    void OpenDialog()
    {
        dialog = std::make_unique<CQuickIntoDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        origin = StripX();
    }
    void TearDown() override
    {
        // The owner deletes its dialog before the interface goes.
        dialog.reset();
        LobbyDialogTest::TearDown();
    }

    std::unique_ptr<CQuickIntoDlg> dialog;
    float origin = 0;
};

} // namespace

TEST_F(QuickIntoDlgTest, OpensOnIconZeroAndItsDoubleClickChoosesAnyRoom)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(dialog->GetSelected(), 0);
    for (int i = 0; i < CQuickIntoDlg::kIcons; ++i) {
        EXPECT_EQ(LabelShown(i), i == 0) << "label " << i;
        EXPECT_EQ(Highlighted(i), i == 0) << "icon " << i;
    }
    ExpectShownFrom(0);
    auto* bar = dynamic_cast<CCtlScrollBar*>(Control("checkscroll"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMin(), 0);
    EXPECT_EQ(bar->GetMax(), 4);
    EXPECT_FALSE(dialog->IsChosen());

    DoubleClick(SlotX(0), kIconY);
    EXPECT_TRUE(dialog->IsChosen());
    EXPECT_EQ(dialog->GetChosenMode(), CQuickIntoDlg::kAnyMode);
    EXPECT_EQ(dialog->GetChosenSubMode(), 0);
    EXPECT_EQ(dialog->GetChosenThird(), 0);
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
}

TEST_F(QuickIntoDlgTest, EveryIconChoosesItsRowOfTheTable)
{
    const struct {
        int icon;
        std::uint8_t mode, subMode;
    } rows[] = {{0, 255, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 1}, {5, 0, 2}, {6, 4, 0}, {7, 2, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE("icon " + std::to_string(row.icon));
        CQuickIntoDlg chooser;
        ASSERT_NO_FATAL_FAILURE(Open(chooser));
        // The arrows bring the icon into the last slot when it starts hidden.
        const int position = row.icon < 4 ? 0 : row.icon - 3;
        for (int i = 0; i < position; ++i) {
            Click(kScrollRightX, kScrollY);
            Frame(20, &chooser);
        }
        DoubleClick(SlotX(row.icon - position), kIconY);
        EXPECT_EQ(chooser.GetSelected(), row.icon);
        EXPECT_TRUE(chooser.IsChosen());
        EXPECT_EQ(chooser.GetChosenMode(), row.mode);
        EXPECT_EQ(chooser.GetChosenSubMode(), row.subMode);
        EXPECT_EQ(chooser.GetChosenThird(), 0);
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(chooser));
    }
}

TEST_F(QuickIntoDlgTest, CancelAndEscapeChooseNothingWhateverIsSelected)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "cancel");
        CQuickIntoDlg chooser;
        ASSERT_NO_FATAL_FAILURE(Open(chooser));
        for (int i = 0; i < 2; ++i) {
            Click(kScrollRightX, kScrollY);
            Frame(20, &chooser);
        }
        // Icon 5 in the last slot of position 2: mode 0, sub-mode 2.
        Click(SlotX(3), kIconY);
        EXPECT_EQ(chooser.GetSelected(), 5);
        EXPECT_TRUE(LabelShown(5));
        EXPECT_FALSE(LabelShown(0));
        EXPECT_EQ(chooser.GetChosenMode(), 0);
        EXPECT_EQ(chooser.GetChosenSubMode(), 2);
        if (escape)
            Escape();
        else
            Click(kCancelX, kCancelY);
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(chooser));
        EXPECT_FALSE(chooser.IsChosen());
    }
}

TEST_F(QuickIntoDlgTest, TheScrollBarMovesTheStripByWholeCellsWithinItsRange)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ScrollRight(1);
    ExpectShownFrom(1);
    // Five more clicks stop at the last position: cells 4 to 7, the strip
    // 280 pixels to the left.
    ScrollRight(5);
    ExpectShownFrom(4);
    EXPECT_EQ(StripX(), origin - 280);
    // The first slot now holds icon 4, the last icon 7.
    Click(SlotX(0), kIconY);
    EXPECT_EQ(dialog->GetSelected(), 4);
    Click(SlotX(3), kIconY);
    EXPECT_EQ(dialog->GetSelected(), 7);
    ScrollLeft(6);
    ExpectShownFrom(0);
    // The hidden icons take no clicks: the first slot is icon 0 again.
    Click(SlotX(0), kIconY);
    EXPECT_EQ(dialog->GetSelected(), 0);
}

TEST_F(QuickIntoDlgTest, TheWheelMovesTheSelectionAndScrollsOnlyToAHiddenIcon)
{
    const struct {
        const char* what;
        int position;   // scroll position set first
        int slot;       // slot clicked then (-1: none, icon 0 stays)
        int notches;    // positive upward
        int selected;   // afterwards
        int positionAfter;
    } cases[] = {
        {"down into the hidden icon 4", 0, 3, -1, 4, 1},
        {"up to the shown icon 3", 1, 3, 1, 3, 1},
        {"down to a shown icon", 0, 1, -1, 2, 0},
        {"up into the hidden icon 0", 1, 0, 1, 0, 0},
        {"two notches move one icon", 0, 1, -2, 2, 0},
        {"up from icon 0", 0, -1, 1, 0, 0},
        {"down from icon 7", 4, 3, -1, 7, 4},
        {"no notch", 0, 2, 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQuickIntoDlg chooser;
        ASSERT_NO_FATAL_FAILURE(Open(chooser));
        const float start = Control("quickinto")->m_x;
        for (int i = 0; i < c.position; ++i) {
            Click(kScrollRightX, kScrollY);
            Frame(20, &chooser);
        }
        if (c.slot >= 0)
            Click(SlotX(c.slot), kIconY);
        Wheel(c.notches);
        Frame(20, &chooser);
        EXPECT_EQ(chooser.GetSelected(), c.selected);
        EXPECT_EQ(chooser.GetScrollPos(), c.positionAfter);
        EXPECT_EQ(Control("quickinto")->m_x, start - float(kCellStep * c.positionAfter));
        EXPECT_EQ(dynamic_cast<CCtlScrollBar*>(Control("checkscroll"))->GetPos(), c.positionAfter);
        for (int i = 0; i < CQuickIntoDlg::kIcons; ++i) {
            EXPECT_EQ(CellShown(i), i >= c.positionAfter && i < c.positionAfter + 4) << "cell " << i;
            EXPECT_EQ(LabelShown(i), i == c.selected) << "label " << i;
        }
        const CQuickIntoDlg::Choice& row = CQuickIntoDlg::kIconChoices[std::size_t(c.selected)];
        EXPECT_EQ(chooser.GetChosenMode(), row.mode);
        EXPECT_EQ(chooser.GetChosenSubMode(), row.subMode);
        EXPECT_FALSE(chooser.IsChosen());
        chooser.StartClose();
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(chooser));
    }
}

TEST_F(QuickIntoDlgTest, HoverHighlightsAnIconUntilTheMouseLeavesUnlessItIsSelected)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Send(kMove, SlotX(2), kIconY);
    EXPECT_TRUE(Highlighted(2));
    EXPECT_TRUE(Highlighted(0));
    // From icon 2 to icon 0, the selected one, and off the strip.
    Send(kMove, SlotX(0), kIconY);
    EXPECT_FALSE(Highlighted(2));
    EXPECT_TRUE(Highlighted(0));
    Send(kMove, kCancelX, kCancelY);
    EXPECT_TRUE(Highlighted(0)) << "the selected icon keeps its highlight";
    // Selecting icon 1 moves the highlight there; leaving it keeps it.
    Click(SlotX(1), kIconY);
    Send(kMove, kCancelX, kCancelY);
    EXPECT_TRUE(Highlighted(1));
    EXPECT_FALSE(Highlighted(0));
    EXPECT_FALSE(dialog->IsChosen());
}

TEST_F(QuickIntoDlgTest, LooksFinishedWithTheSelectedAndTheHoveredIconLit)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ScrollRight(1);
    // Icon 3 selected in the third slot, the mouse resting on icon 1.
    Click(SlotX(2), kIconY);
    Send(kMove, SlotX(0), kIconY);
    Frame(100, dialog.get());
    const platform::Image shot = render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH);
    EXPECT_TRUE(render_test::MatchesReference(shot, "dlg_quick_into.png", 8));
}
