// The test dialogs of the sample installation for the list controls, the
// scroll bars and slider, the combo box and the tabs: each layout is built
// from the archive, filled the way a screen would (200 rows with pictures in
// cells, chat lines of Chinese and emotes), used by mouse and drawn, one cell
// of a sheet each, compared with its reference.
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "tests/2DControl/ControlScreenFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kBackdrop = 0xFF406050;
constexpr std::uint32_t kCellW = 400, kCellH = 300;

class ControlsDlgScreenTest : public SampleScreenTest {
protected:
    ControlsDlgScreenTest() : SampleScreenTest("ControlsDlg") {}
    void SetUp() override
    {
        SampleScreenTest::SetUp();
        sheet.width = kCellW * 3;
        sheet.height = kCellH * 2;
        sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, 0xFF000000);
    }
    // Each layout starts from an empty root with no focus or capture.
    void Load(const char* layout)
    {
        root.DeleteChildren();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        SampleScreenTest::Load(layout);
    }
    void Send(std::uint32_t type, int x, int y) { root.HandleInputTree(InputEvent{type, 0, Point(x, y)}); }
    // The dialog's 400 x 300 at (200, 150) into cell `index`.
    void DrawCell(std::uint32_t index)
    {
        const platform::Image image = RenderRoot(kBackdrop);
        const std::uint32_t left = index % 3 * kCellW, top = index / 3 * kCellH;
        for (std::uint32_t y = 0; y < kCellH; ++y)
            for (std::uint32_t x = 0; x < kCellW; ++x)
                sheet.pixels[(top + y) * sheet.width + left + x] = image.At(200 + x, 150 + y) | 0xFF000000;
    }

    platform::Image sheet;
};

} // namespace

TEST_F(ControlsDlgScreenTest, EachTestDialogBuildsFillsAndAnswersTheMouse)
{
    Load("ControlsDlg\\ReportListDlg.xml");
    auto* list = Find<CCtlReportList>("ReportList-Players");
    ASSERT_NE(list, nullptr);
    const TextureHandle icon = pictures->GetPic("ControlsDlg\\Cell.an");
    for (int r = 0; r < 200; ++r) {
        list->AddItemAndRefresh(("Player " + std::to_string(r)).c_str());
        list->SetItemText(r, 1, std::to_string(1000 + r * 37).c_str(), list->GetColumns()[1].font, 0);
        if (r % 2 == 0)
            list->SetCellPicture(r, 1, icon);
    }
    list->m_picAlignH = CCtlReportList::kPicRight;
    list->m_picAlignV = CCtlReportList::kPicCentreY;
    list->GetScrollBar()->EnableWheel(true);
    Frame(1);
    Send(7, 300, 250);
    root.HandleInputTree(InputEvent{11, 0, std::uint32_t(-360)}); // three notches down: three pages
    Frame(1);
    EXPECT_EQ(list->GetTopIndex(), 3);
    Send(1, 300, 255); // the third row shown
    EXPECT_EQ(list->GetSelectedIndex(), 5);
    Frame(1);
    DrawCell(0);

    Load("ControlsDlg\\TextListDlg.xml");
    auto* chat = Find<CCtlTextList>("TextList-Chat");
    ASSERT_NE(chat, nullptr);
    chat->SetExpressions(true);
    std::string chinese;
    for (int i = 0; i < 5; ++i)
        chinese += "\xB4\xF3\xBC\xD2\xBA\xC3\xA3\xAC\xBB\xB6\xD3\xAD\xC0\xB4\xCC\xF8\xCE\xE8"; // "大家好，欢迎来跳舞"
    chat->AddText("Host: the room opens in a minute /GO", chat->GetFont());
    chat->AddText(("Dancer: " + chinese).c_str(), chat->GetFont());
    for (int n = 0; n < 10; ++n)
        chat->AddText(("Line " + std::to_string(n) + " of the chat, who is ready? /?").c_str(), chat->GetFont());
    Frame(1);
    EXPECT_GT(chat->GetTopIndex(), 0);
    DrawCell(1);

    Load("ControlsDlg\\ScrollBarDlg.xml");
    auto* vertical = Find<CCtlScrollBarV>("ScrollBarV-Test");
    auto* across = Find<CCtlScrollBarH>("ScrollBarH-Test");
    auto* slider = Find<CCtlSlider>("Slider-Test");
    ASSERT_TRUE(vertical && across && slider);
    Frame(1);
    Send(1, 248, 350); // the track below the handle: one page
    Send(4, 248, 350);
    Send(1, 513, 218); // the horizontal bar's right button: held 250 ms, one repeat
    for (int i = 0; i < 5; ++i)
        Frame(50);
    Send(4, 513, 218);
    Send(1, 393, 294); // the slider at 73 of 188: 38, snapped to 40
    Frame(1);
    EXPECT_EQ(vertical->GetPos(), 10);
    EXPECT_EQ(across->GetPos(), 2);
    EXPECT_EQ(slider->GetPos(), 40);
    DrawCell(2);

    Load("ControlsDlg\\ComboBoxDlg.xml");
    auto* box = Find<CCtlComboBox>("ComboBox-Test");
    ASSERT_NE(box, nullptr);
    Frame(1);
    Send(1, 400, 400);
    for (int i = 0; i < 8; ++i)
        Frame(50);
    Send(7, 400, 340); // over the fourth row of the list above the box
    Frame(1);
    EXPECT_EQ(box->GetListBox()->GetSelectedIndex(), 3);
    DrawCell(3);

    Load("ControlsDlg\\TabDlg.xml");
    auto* tab = Find<CCtlTab>("TabTest");
    ASSERT_NE(tab, nullptr);
    Frame(1);
    EXPECT_EQ(tab->GetCount(), 5);
    Send(1, 200 + 30 + 10 + 2 * 68 + 20, 150 + 50 + 10); // tab 2
    Send(4, 200 + 30 + 10 + 2 * 68 + 20, 150 + 50 + 10);
    Frame(1);
    EXPECT_EQ(tab->GetCurrent(), 2);
    DrawCell(4);

    EXPECT_TRUE(render_test::MatchesReference(sheet, "sample_controls_dlgs.png", 8));
}
