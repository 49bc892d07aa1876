// The "AvtShow" layout element on small hand-written layouts: the preview
// it builds from each attribute and its absence, and the failures, silent or
// with the exact layout error.
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlTip.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each case's layout is written as a loose file under lay, loaded into root by the reader and then
// looked up by name through ui. The fixture therefore holds working picture, texture and UI
// managers, and its setup order matters: pictures are written, then loaded, and only then is the
// current UI folder pointed at them.
class LayoutAvtShowTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // The paths below are relative, so they resolve against the working directory in force
        // once the base SetUp has run.
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        frame.Update();
        // The frame is 120 by 240, the size the case without w and h expects back. A failed ASSERT
        // in SetUp makes the test framework skip the test body.
        ASSERT_TRUE(WritePictureFolder("lay", {{"lay\\frame.an", {Plain(120, 240, 0xFF808080)}}}));
        ASSERT_TRUE(WritePictureFolder("tips", {{"tips\\tipbg.an", {Plain(60, 30, 0xFFFFFFE0)}}}));
        std::filesystem::create_directories("lay");
        std::filesystem::create_directories("tips");
        // The tip's layout exists only under tips while the current UI folder is lay, so the
        // tooltip case passes only if tip_xml is looked up outside the current folder.
        testing_support::WriteFileBytes("tips/avt.xml", "<Tip name=\"tip\" x=\"0\" y=\"0\" background=\"tipbg.an\"/>");
        pictures.LoadPics("lay\\");
        pictures.LoadPics("tips\\");
        SetCurrentUIFolder("lay\\");
    }
    void TearDown() override
    {
        // The controls go while the managers they were built with still exist. The UI folder is
        // set through a free function, not a member, so it is reset here to keep it from reaching
        // the next test.
        root.DeleteChildren();
        SetCurrentUIFolder("");
        TempDirTest::TearDown();
    }

    // Members are destroyed in reverse order of declaration: root and its controls go first, then
    // the reader, the managers and last the clock. Keep root at the end.
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
};

// Prints the four edges, not a width and height: a 150 by 300 view at 10,20 gives "10,20,160,320".
std::string Rect(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

} // namespace

TEST_F(LayoutAvtShowTest, ThePreviewTakesItsAttributesOrFailsAsItMust)
{
    const std::string silent = "silent";
    // The expected string selects the branch taken in the loop: "silent", a text starting with
    // "xml error", or the full description of a preview that loaded.
    const struct {
        const char* what;
        std::string element;
        // "x,y wxh view=<rect> tip=<0|1> background=<0|1>", "silent" for a
        // false load, else the layout error.
        std::string expect;
    } cases[] = {
        {"a sized preview", "<AvtShow name=\"avt\" x=\"10\" y=\"20\" w=\"150\" h=\"300\"/>",
         "10,20 150x300 view=10,20,160,320 tip=0 background=0"},
        {"negative place", "<AvtShow name=\"avt\" x=\"-5\" y=\"-6\" w=\"7\" h=\"8\"/>",
         "-5,-6 7x8 view=-5,-6,2,2 tip=0 background=0"},
        {"size from the background; the view keeps the layout's rectangle",
         "<AvtShow name=\"avt\" x=\"3\" y=\"4\" background=\"frame.an\"/>",
         "3,4 120x240 view=3,4,3,4 tip=0 background=1"},
        {"a background under a given size", "<AvtShow name=\"avt\" x=\"0\" y=\"0\" w=\"50\" h=\"60\" "
                                            "background=\"frame.an\"/>",
         "0,0 50x60 view=0,0,50,60 tip=0 background=1"},
        {"a tooltip", "<AvtShow name=\"avt\" x=\"0\" y=\"0\" w=\"5\" h=\"5\" tip_xml=\"avt.xml\"/>",
         "0,0 5x5 view=0,0,5,5 tip=1 background=0"},
        {"a tooltip that does not load", "<AvtShow name=\"avt\" x=\"0\" y=\"0\" w=\"5\" h=\"5\" tip_xml=\"no.xml\"/>",
         "0,0 5x5 view=0,0,5,5 tip=0 background=0"},
        {"missing x", "<AvtShow y=\"0\" w=\"5\" h=\"5\"/>", silent},
        {"missing y", "<AvtShow x=\"0\" w=\"5\" h=\"5\"/>", silent},
        {"no size and no picture", "<AvtShow x=\"0\" y=\"0\"/>", silent},
        {"a background that does not exist", "<AvtShow x=\"0\" y=\"0\" w=\"5\" h=\"5\" background=\"none.an\"/>",
         silent},
        {"non-numeric x", "<AvtShow x=\"left\" y=\"0\" w=\"5\" h=\"5\"/>", "xml error at x=\"left\""},
        {"non-numeric y", "<AvtShow x=\"0\" y=\"1e3\" w=\"5\" h=\"5\"/>", "xml error at y=\"1e3\""},
        {"non-numeric w", "<AvtShow x=\"0\" y=\"0\" w=\"wide\" h=\"5\"/>", "xml error at w=\"wide\""},
        {"h beyond 32 bits", "<AvtShow x=\"0\" y=\"0\" w=\"5\" h=\"4294967296\"/>", "xml error at h=\"4294967296\""},
    };
    for (const auto& c : cases) {
        // Clearing the last case's controls lets the name avt be used again, and makes the child
        // count in the silent branch speak for this load alone.
        root.DeleteChildren();
        testing_support::WriteFileBytes("lay/t.xml", "<Screen name=\"root\">" + c.element + "</Screen>");
        // The same file name is rewritten for each case, so paths resolved earlier are dropped
        // before the load.
        platform::ClearPathCache();
        // When LoadScreen throws, the assignment never happens and this stays false, which the
        // layout error branch relies on.
        bool loaded = false;
        std::string error;
        try {
            loaded = reader.LoadScreen(&root, "lay\\t.xml");
        } catch (const CQelException& e) {
            error = e.GetText();
        }
        if (c.expect == silent) {
            EXPECT_FALSE(loaded) << c.what;
            // An empty error shows that the load returned false without throwing; the child count
            // then shows that no half-built preview was left in root.
            EXPECT_EQ(error, "") << c.what;
            EXPECT_EQ(root.GetChildCount(), 0u) << c.what;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (c.expect.rfind("xml error", 0) == 0) {
            EXPECT_FALSE(loaded) << c.what;
            EXPECT_EQ(error, c.expect) << c.what;
            continue;
        }
        // An ASSERT leaves the whole test function, so the cases after a failed load do not run.
        ASSERT_TRUE(loaded) << c.what << ": " << error << reader.GetLastError();
        // The cast gives null both when the name is unknown and when the control is of another
        // type.
        auto* preview = dynamic_cast<CCtlAvtShow*>(ui.FindControl("avt"));
        ASSERT_NE(preview, nullptr) << c.what;
        EXPECT_EQ(preview->GetParent(), &root) << c.what;
        // The size comes from m_rect and the view from its own rectangle, because the two can
        // differ: with only a background at 3,4 the control becomes 120x240 while the view stays
        // empty at 3,4,3,4. The casts to int print the place without decimals.
        const std::string got = std::to_string(int(preview->m_x)) + "," + std::to_string(int(preview->m_y)) + " " +
                                std::to_string(preview->m_rect.right - preview->m_rect.left) + "x" +
                                std::to_string(preview->m_rect.bottom - preview->m_rect.top) +
                                " view=" + Rect(preview->GetViewRect()) +
                                " tip=" + (preview->GetTip() ? "1" : "0") +
                                " background=" + (preview->GetBackground() ? "1" : "0");
        EXPECT_EQ(got, c.expect) << c.what;
        // The picture rectangle follows the view rather than the control's size, even when the
        // view is empty.
        EXPECT_EQ(Rect(preview->GetPictureRect()), Rect(preview->GetViewRect())) << c.what;
        // The preview's own settings start as a new control's, whatever the
        // layout says.
        EXPECT_EQ(preview->GetViewMode(), 2) << c.what;
        EXPECT_FALSE(preview->IsRotatable()) << c.what;
        EXPECT_EQ(preview->GetModel(), nullptr) << c.what;
    }
}
