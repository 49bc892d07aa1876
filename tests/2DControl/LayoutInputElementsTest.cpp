// The layout elements of the edit box, the number label, the progress bar
// and the movie area on small hand-written layouts: what each builds from
// its attributes, and the exact layout error of each attribute that is
// missing or does not convert.
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/QelException.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Load writes a body into one layout file, reads it into root and turns the outcome into a string,
// so a test compares a single value for success, a refused load and a layout error. Find then
// fetches the built control by name. The pictures named by the layouts are made in SetUp and must
// be loaded before the first call of Load.
class LayoutInputElementsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        frame.Update();
        // The number label needs a picture for each digit. They are 10 by 14, and the shade in the
        // low byte runs from 0 to 180 in steps of 20, so the ten differ and none spills into the
        // next byte.
        std::vector<platform::Image> digits;
        for (int d = 0; d < 10; ++d)
            digits.push_back(Plain(10, 14, 0xFF000000 | std::uint32_t(d * 20)));
        // The sizes matter to the tests: the progress bar gives no w or h and expects the 100 of
        // its pictures, and the digit width of 10 sets the spacing of the number label.
        ASSERT_TRUE(WritePictureFolder("lay", {{"lay\\edit.an", {Plain(120, 20, 0xFFFFFFFF)}},
                                               {"lay\\digits.an", digits},
                                               {"lay\\fore.an", {Plain(100, 10, 0xFF00FF00)}},
                                               {"lay\\back.an", {Plain(100, 10, 0xFF202020)}}}));
        std::filesystem::create_directories("lay");
        pictures.LoadPics("lay\\");
        SetCurrentUIFolder("lay\\");
    }
    void TearDown() override
    {
        // Controls are deleted before the base cleans up, and the shared UI folder is put back to
        // empty for the next test.
        root.DeleteChildren();
        SetCurrentUIFolder("");
        TempDirTest::TearDown();
    }
    // The layout error raised, or "" when the screen loaded.
    std::string Load(const std::string& body)
    {
        // Controls of an earlier Load are deleted here, so pointers a test got from Find before
        // this call must not be used after it.
        root.DeleteChildren();
        testing_support::WriteFileBytes("lay/t.xml", "<Screen name=\"root\">" + body + "</Screen>");
        // The file was just rewritten under the same name, so the resolver must not answer from
        // what it remembered.
        platform::ClearPathCache();
        try {
            // A load that fails without throwing gets its own prefix, so it equals neither "" nor
            // a layout error in the tables and cannot pass for either.
            if (!reader.LoadScreen(&root, "lay\\t.xml"))
                return "not loaded: " + reader.GetLastError();
        } catch (const CQelException& e) {
            return e.GetText();
        }
        return "";
    }
    template <typename T>
    T* Find(const char* name)
    {
        // Null means either no control of that name or one of another type, so the tests assert on
        // the result before using it.
        return dynamic_cast<T*>(ui.FindControl(name));
    }

    // Construction runs from top to bottom and destruction in reverse, so root's controls are gone
    // before the managers and the clock they were built with.
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
};

} // namespace

TEST_F(LayoutInputElementsTest, EditBoxesTakeTheirFlagsLimitAndColours)
{
    // The first box sets many attributes at once, the second has an explicit false, and the third
    // mixes "1" and "true" as spellings of true.
    ASSERT_EQ(Load("<EditBox name=\"pw\" x=\"5\" y=\"6\" w=\"120\" h=\"20\" background=\"edit.an\" bold=\"true\""
                   " ispassword=\"true\" digitcase=\"true\" alwaysfocus=\"true\" limittext=\"8\""
                   " color=\"FF112233\" backcolor=\"FF445566\"/>"
                   "<EditBox name=\"plain\" x=\"5\" y=\"30\" w=\"120\" h=\"20\" uppercase=\"false\"/>"
                   "<EditBox name=\"cases\" x=\"5\" y=\"60\" w=\"120\" h=\"20\" lowercase=\"1\" uppercase=\"true\""
                   " noneime=\"true\"/>"),
              "");
    CCtlEdit* pw = Find<CCtlEdit>("pw");
    ASSERT_NE(pw, nullptr);
    // The whole flag word is compared, so a stray bit brought in by bold, the limit or a colour
    // fails here just as a lost one does.
    EXPECT_EQ(pw->GetEditFlags(), 0x1004100u);
    // The edit core keeps flags that are read separately, and they must agree with those of the
    // control.
    EXPECT_EQ(pw->GetEditCore()->GetFlags(), 0x1004100u);
    EXPECT_EQ(pw->GetEditCore()->GetLimit(), 8);
    // The layout writes colours as eight hexadecimal digits without a prefix: "FF112233" becomes
    // 0xFF112233.
    EXPECT_EQ(pw->GetTextColor(), 0xFF112233u);
    EXPECT_EQ(pw->GetBackColor(), 0xFF445566u);
    // Bold is checked as a font weight; 700 is the usual Windows value for bold.
    EXPECT_EQ(pw->GetFontWeight(), 700);
    EXPECT_EQ(pw->m_x, 5.0f);
    EXPECT_NE(pw->GetBackground(), nullptr);

    // Without "limittext" a box takes no text, not even from code.
    CCtlEdit* plain = Find<CCtlEdit>("plain");
    ASSERT_NE(plain, nullptr);
    // Naming an attribute is not enough to set its flag: uppercase="false" leaves the word at 0.
    EXPECT_EQ(plain->GetEditFlags(), 0u);
    plain->GetEditCore()->SetText("abc");
    EXPECT_EQ(std::string(plain->GetEditCore()->GetText()), "");

    CCtlEdit* cases = Find<CCtlEdit>("cases");
    ASSERT_NE(cases, nullptr);
    // This box asks for lowercase and uppercase together, so the value pins what the reader makes
    // of the pair as well as of noneime.
    EXPECT_EQ(cases->GetEditFlags(), 0x10003000u);
}

TEST_F(LayoutInputElementsTest, NumberLabelsProgressBarsAndMoviesFromTheirAttributes)
{
    ASSERT_EQ(Load("<NumLabel name=\"n\" x=\"1\" y=\"2\" w=\"60\" h=\"14\" number=\"7000\" labelnum=\"4\""
                   " diginame=\"digits.an\" alt=\"3\" hidezero=\"true\"/>"
                   "<ProgressBar name=\"p\" x=\"0\" y=\"20\" forename=\"fore.an\" backname=\"back.an\" minrange=\"5\""
                   " maxrange=\"10\" step=\"4\" statictext=\"Wait\"/>"
                   "<Movie name=\"m\" x=\"0\" y=\"40\" w=\"30\" h=\"20\" moviename=\"intro\"/>"),
              "");
    CCtlNumLabel* number = Find<CCtlNumLabel>("n");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetShown(), 7000);
    // Four digits come from labelnum="4", and 7000 fills all of them, so hidezero has no leading
    // zero to act on here.
    ASSERT_EQ(number->GetDigitCount(), 4u);
    // One digit picture plus the gap from alt: 10 + 3 = 13. The label's own x of 1 is not added,
    // so digit places are relative to the label.
    EXPECT_EQ(number->GetDigit(1)->m_x, 13.0f);

    CCtlProgressBar* bar = Find<CCtlProgressBar>("p");
    ASSERT_NE(bar, nullptr);
    // The position starts at minrange, not at 0.
    EXPECT_EQ(bar->GetPos(), 5);
    EXPECT_EQ(bar->m_rect.right, 100);
    // The clock and the frame timer have not moved since the load. One step would give 5 + 4 = 9,
    // still under the maximum of 10, so staying at 5 is not the effect of a limit.
    bar->Tick();
    EXPECT_EQ(bar->GetPos(), 5);
    EXPECT_EQ(bar->GetTextLabel()->GetText(), "Wait");

    // No file is written for "intro", so the movie area must be built from the name alone.
    EXPECT_NE(Find<CCtlMovie>("m"), nullptr);
}

TEST_F(LayoutInputElementsTest, EachAttributeRaisesItsOwnLayoutError)
{
    // These openings hold what each element needs before the attribute under test, so a case fails
    // for the reason it names. The bar has no w or h, since its pictures give the size.
    const std::string box = "<EditBox x=\"0\" y=\"0\" w=\"50\" h=\"20\" ";
    const std::string number = "<NumLabel x=\"0\" y=\"0\" w=\"50\" h=\"20\" ";
    const std::string bar = "<ProgressBar x=\"0\" y=\"0\" ";
    // Absence is not reported alike: a missing labelnum reads as an empty value, labelnum="",
    // while number, diginame and moviename say they must exist. An empty maxrange is present but
    // does not convert, and minrange="1.5" shows that only whole numbers do.
    const struct {
        const char* what;
        std::string xml;
        std::string error;
    } cases[] = {
        {"password yes", box + "ispassword=\"yes\"/>", "xml error at ispassword=\"yes\""},
        {"no input method", box + "noneime=\"no\"/>", "xml error at noneime=\"no\""},
        {"bold", box + "bold=\"heavy\"/>", "xml error at bold=\"heavy\""},
        {"digits", box + "digitcase=\"x\"/>", "xml error at digitcase=\"x\""},
        {"limit", box + "limittext=\"ten\"/>", "xml error at limittext=\"ten\""},
        {"number missing", number + "labelnum=\"3\" diginame=\"digits.an\"/>", "xml error at number must exist"},
        {"number not a number", number + "number=\"x\" labelnum=\"3\" diginame=\"digits.an\"/>", "type error"},
        {"gap not a number", number + "number=\"1\" alt=\"wide\" labelnum=\"3\" diginame=\"digits.an\"/>",
         "type error"},
        {"digit count missing", number + "number=\"1\" diginame=\"digits.an\"/>", "xml error at labelnum=\"\""},
        {"digit count past nine", number + "number=\"1\" labelnum=\"40000\" diginame=\"digits.an\"/>",
         "xml error at labelnum=\"40000\""},
        // Shown whole or refused: never its low 16 bits (4464).
        {"number past its digits", number + "number=\"70000\" labelnum=\"4\" diginame=\"digits.an\"/>",
         "xml error at number=\"70000\""},
        {"digit pictures missing", number + "number=\"1\" labelnum=\"3\"/>", "xml error at diginame must exist"},
        {"hide zero", number + "hidezero=\"often\" number=\"1\" labelnum=\"3\" diginame=\"digits.an\"/>",
         "xml error at hidezero=\"often\""},
        {"fore picture missing", bar + "backname=\"back.an\"/>", "xml error: forename must be specified"},
        {"back picture missing", bar + "forename=\"fore.an\"/>", "xml error: backname must be specified"},
        {"step", bar + "forename=\"fore.an\" backname=\"back.an\" step=\"q\"/>", "xml error at step=\"q\""},
        {"minimum", bar + "forename=\"fore.an\" backname=\"back.an\" minrange=\"1.5\"/>",
         "xml error at minrange=\"1.5\""},
        {"maximum", bar + "forename=\"fore.an\" backname=\"back.an\" maxrange=\"\"/>", "xml error at maxrange=\"\""},
        {"movie name missing", "<Movie x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>", "xml error at moviename must exist"},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message. The check below does not stop the loop, so
        // one run reports all the failing rows.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.xml), c.error);
    }
}
