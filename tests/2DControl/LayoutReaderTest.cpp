// The layout reader on small hand-written layouts: the tree each builds or
// the exact layout error it raises, the silent failures (non-element nodes
// among children, missing positions, controls without a size), value types at
// their edges, GBK text under any declaration, effects on their controls,
// tooltips and registration by name.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTip.h"
#include "2DControl/EftTimed.h"
#include "2DControl/LayoutLabelBlock.h"
#include "2DControl/LayoutValues.h"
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

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

// "Kind name (x,y wxh)" and the children in document order.
std::string Describe(const CCtlBase* control)
{
    // A dynamic_cast also succeeds for classes derived from its target, so the first match decides
    // the word. Moving the CCtlButton or CCtlLabel test up would rename any control whose class
    // derives from it. Whatever matches no test, a tab or a tip for example, stays "Static".
    std::string kind = "Static";
    if (dynamic_cast<const CCtlComboButton*>(control))
        kind = "ComboButton";
    else if (dynamic_cast<const CCtl3StateButton*>(control))
        kind = "CheckBox";
    else if (dynamic_cast<const CCtlButton*>(control))
        kind = "Button";
    else if (dynamic_cast<const CCtlLabel*>(control))
        kind = "Label";
    // The position is the control's own m_x and m_y cut to whole numbers, while the size is the
    // difference of the rect's edges. A label with x=1, y=2, w=3, h=4 reads "Label l (1,2 3x4)",
    // whatever its parent's offset is.
    std::string text = kind + " " + control->GetName() + " (" + std::to_string(int(control->m_x)) + "," +
                       std::to_string(int(control->m_y)) + " " +
                       std::to_string(control->m_rect.right - control->m_rect.left) + "x" +
                       std::to_string(control->m_rect.bottom - control->m_rect.top) + ")";
    // Only kinds that read "Static" list their children. A button or label ends here even if it
    // holds controls of its own, so the sub-buttons of a combo do not show up in an expected tree.
    if (kind != "Static" || control->GetChildCount() == 0)
        return text;
    text += " {";
    // Children are stored newest first, so the walk runs backwards to give document order. The
    // test happens before the decrement: with three children the body sees k = 2, 1, 0 and the
    // unsigned counter is never used after it wraps. The separator is left out for the highest
    // index, the first one printed.
    for (std::size_t k = control->GetChildCount(); k-- > 0;)
        text += (k + 1 == control->GetChildCount() ? "" : "; ") + Describe(control->GetChild(k));
    return text + "}";
}

// Tells three results apart: loaded; not loaded with an empty error, the silent failure; and not
// loaded with the text of a raised error. An exception skips the assignment to loaded, so that
// flag keeps its false.
struct Outcome {
    bool loaded = false;
    std::string error; // the layout error's text, when one was raised
};

// Runs the reader on real files: small picture folders are written and loaded once per test, then
// a test passes layout text to Load or LoadScreen and inspects root, or looks controls up by name
// through Find.
class LayoutReaderTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the picture folders and layout files below are written
        // under relative paths.
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        frame.Update();
        // Expected sizes in the tests come from these pictures: a control without w and h that
        // shows pic.an becomes 40x20, and anim.an has two frames. A fatal failure here makes gtest
        // skip the test body.
        ASSERT_TRUE(WritePictureFolder("lay", {{"lay\\pic.an", {Plain(40, 20, 0xFF808080)}},
                                               {"lay\\bg.an", {Plain(100, 50, 0xFF204060)}},
                                               {"lay\\anim.an", {Plain(8, 8, 0xFFFF0000), Plain(8, 8, 0xFF00FF00)}}}));
        ASSERT_TRUE(WritePictureFolder("tips", {{"tips\\tipbg.an", {Plain(60, 30, 0xFFFFFFE0)}}}));
        std::filesystem::create_directories("lay");
        std::filesystem::create_directories("tips");
        pictures.LoadPics("lay\\");
        pictures.LoadPics("tips\\");
        // Picture names in the layouts are bare, like "pic.an", and are looked up in the current
        // folder. Tips switch to another folder while they load, so the tooltip test checks that
        // this value is back afterwards.
        SetCurrentUIFolder("lay\\");
    }
    void TearDown() override
    {
        // The controls go while the folder setting and the fixture's managers are still in place.
        // The folder is reset next because it is not a member and would outlive the fixture, and
        // the base class cleans up last, the reverse of SetUp.
        root.DeleteChildren();
        SetCurrentUIFolder("");
        TempDirTest::TearDown();
    }
    // Writes the text to the same file on each call and loads it under root, turning a raised
    // layout error into Outcome::error. It does not empty root itself, so tests that load several
    // layouts and inspect the result call DeleteChildren in between.
    Outcome Load(const std::string& xml)
    {
        testing_support::WriteFileBytes("lay/t.xml", xml);
        // The file may just have come into being or changed under a path that was looked up
        // before, so cached lookups are dropped before the reader asks for it.
        platform::ClearPathCache();
        Outcome outcome;
        try {
            outcome.loaded = reader.LoadScreen(&root, "lay\\t.xml");
        } catch (const CQelException& e) {
            // Only CQelException is caught. Another exception type would leave Load and fail the
            // test in gtest.
            outcome.error = e.GetText();
        }
        return outcome;
    }
    // Wraps the body in a Screen element named "root", which is why the expected trees begin with
    // "Static root".
    Outcome LoadScreen(const std::string& body) { return Load("<Screen name=\"root\">" + body + "</Screen>"); }
    template <typename T = CCtlBase>
    T* Find(const char* name)
    {
        // Gives null both when no control has the name and when the control found is of another
        // class, as a dynamic_cast of null is null. A non-null result therefore proves the name
        // and the type together.
        return dynamic_cast<T*>(ui.FindControl(name));
    }

    // Time stands at 1000 until a test moves it; the effects test counts its ticks from that
    // value. Members are destroyed in reverse order, so root goes before the reader, the managers
    // and the clock.
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
};

// Works on the value parsers alone, with no files or controls, so a failure here points at a
// conversion and not at the reader.
TEST(LayoutValuesTest, EachTypeTakesItsFormsAndNothingElse)
{
    using namespace layout;
    // Each text goes through three parsers, and nullopt means that parser refuses it. The integer
    // limits are tried on both sides: 2147483647 is an integer, 2147483648 is only an unsigned
    // value. The lowest integer is written as -2147483647 - 1 because the literal 2147483648 does
    // not fit an int.
    const struct {
        const char* text;
        std::optional<std::int32_t> integer;
        // A minus sign is refused outright: "-0" is the integer 0 but has no unsigned value.
        std::optional<std::uint32_t> unsignedValue;
        // A boolean is one of the words true and false in either case, or a decimal number, which
        // is true unless it is zero. The number need not fit 32 bits or be whole, so "4294967296"
        // and "1.5" are true and "0.0" is false, while "12px", "0x10" and "yes" have no value.
        std::optional<bool> boolean;
    } cases[] = {
        {"0", 0, 0u, false},
        {" -20 ", -20, std::nullopt, true},
        {"+7", 7, 7u, true},
        {"2147483647", 2147483647, 2147483647u, true},
        {"2147483648", std::nullopt, 2147483648u, true},
        {"-2147483648", -2147483647 - 1, std::nullopt, true},
        {"-2147483649", std::nullopt, std::nullopt, true},
        {"4294967295", std::nullopt, 4294967295u, true},
        {"4294967296", std::nullopt, std::nullopt, true},
        {"-0", 0, std::nullopt, false},
        {"1.5", std::nullopt, std::nullopt, true},
        {"0.0", std::nullopt, std::nullopt, false},
        {"12px", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"big", std::nullopt, std::nullopt, std::nullopt},
        {"TRUE", std::nullopt, std::nullopt, true},
        {"False", std::nullopt, std::nullopt, false},
        {"yes", std::nullopt, std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInteger(c.text), c.integer) << c.text;
        EXPECT_EQ(ParseUnsigned(c.text), c.unsignedValue) << c.text;
        EXPECT_EQ(ParseBoolean(c.text), c.boolean) << c.text;
    }
    // These results are compared exactly, which works because 1.25, -0.5, 20 and 0.5 have exact
    // binary forms.
    EXPECT_EQ(ParseReal("1.25"), 1.25f);
    EXPECT_EQ(ParseReal(" -0.5 "), -0.5f);
    EXPECT_EQ(ParseReal("2e1"), 20.0f);
    EXPECT_EQ(ParseReal(".5"), 0.5f);
    // Several of these are forms the C library's strtod would take: "inf", "nan" and the
    // hexadecimal "0x1p3". "1e99" is well formed but beyond a float, whose largest value is about
    // 3.4e38, and "1.5.2" and "1,5" have text left over after a number.
    for (const char* bad : {"", "inf", "nan", "1e99", "0x1p3", "1.5.2", "1,5", "one"})
        EXPECT_EQ(ParseReal(bad), std::nullopt) << bad;
    // A colour reads hexadecimal digits as far as they go; text that starts
    // with none has no value.
    const struct {
        // Leading blanks and a 0x or 0X prefix are passed over, and reading stops at the first
        // other character, so "12 34" gives 0x12. Surplus digits push the earlier ones out of the
        // 32 bits: "123456789" gives 0x23456789 and "FF00000000" gives 0. A bare "0x" is 0 and not
        // missing, since its zero is already a digit, but "x12" starts with none.
        const char* text;
        std::optional<std::uint32_t> colour;
    } colours[] = {
        {"FF000000", 0xFF000000u},
        {"0xff00ff54", 0xFF00FF54u},
        {"0X80ffFF00", 0x80FFFF00u},
        {"abc", 0xABCu},
        {" \t7f00ff00", 0x7F00FF00u},
        {"FF0000zz", 0xFF0000u},
        {"12 34", 0x12u},
        {"FF0000;", 0xFF0000u},
        {"0xzz", 0u},
        {"0x", 0u},
        {"123456789", 0x23456789u},
        {"FF00000000", 0u},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"zz", std::nullopt},
        {"red", std::nullopt},
        {"#FF0000", std::nullopt},
        {"-FF", std::nullopt},
        {"x12", std::nullopt},
    };
    // The text is quoted in the message so that the blank rows can be told apart when one fails.
    for (const auto& c : colours)
        EXPECT_EQ(ParseColour(c.text), c.colour) << '"' << c.text << '"';
    // Number labels: one to nine digits, and a number that fits them.
    EXPECT_FALSE(IsDigitCount(0));
    // Nine is the upper limit; the largest number of nine digits, 999999999, still fits a signed
    // 32-bit integer.
    EXPECT_TRUE(IsDigitCount(9));
    EXPECT_FALSE(IsDigitCount(10));
    // The bound is the largest number with that many digits: 99999 fits five, 100000 needs a
    // sixth, and 70000 needs five where four are given.
    EXPECT_TRUE(FitsDigits(99999, 5));
    EXPECT_FALSE(FitsDigits(100000, 5));
    EXPECT_FALSE(FitsDigits(70000, 4));
    EXPECT_TRUE(FitsDigits(999999999, 9));
}

// Loads one small layout per row and checks which of the three results comes out. The rows fix a
// distinction that is easy to lose: a missing x or y fails silently, while an x that is present
// but not a number raises an error.
TEST_F(LayoutReaderTest, LayoutsBuildTheirTreesOrFailAsTheyMust)
{
    const std::string ok = "ok";
    // Marks rows that must fail without an exception. It cannot be mistaken for another
    // expectation, since trees start with "Static root" and error texts with "xml error".
    const std::string silent = "silent";
    // Some rows depend on order or on exact text. The button without bgnormal also has a bad font
    // height, and the bgnormal error must come first. A move without targetx reports the missing
    // value as an empty one, targetx="". The message for anirepeattimes has blanks around its
    // equals sign. An effect with a step of 100 and a run of 50 is refused at period, not at
    // elapse.
    const struct {
        // Names the row in failure messages and has no part in the check.
        const char* what;
        std::string xml; // inside <Screen name="root">
        std::string expect; // the tree, "silent" for a false load, else the layout error
    } cases[] = {
        {"empty screen", "", "Static root (0,0 800x600)"},
        {"nested windows, each at its own offsets",
         "<Window name=\"outer\" x=\"10\" y=\"20\" w=\"300\" h=\"200\"><Window name=\"inner\" x=\"-20\" y=\"5\" "
         "w=\"30\" h=\"40\"><Label name=\"l\" x=\"1\" y=\"2\" w=\"3\" h=\"4\"/></Window></Window>",
         "Static root (0,0 800x600) {Static outer (10,20 300x200) {Static inner (-20,5 30x40) {Label l (1,2 "
         "3x4)}}}"},
        {"siblings in document order, size from the picture",
         "<Label name=\"a\" x=\"0\" y=\"0\" background=\"pic.an\"/><Button name=\"b\" x=\"5\" y=\"6\" "
         "bgnormal=\"pic.an\"/><CheckBox name=\"c\" x=\"7\" y=\"8\" w=\"9\" h=\"10\" bgnormal=\"pic.an\"/>",
         "Static root (0,0 800x600) {Label a (0,0 40x20); Button b (5,6 40x20); CheckBox c (7,8 9x10)}"},
        {"unknown and lower-case elements are skipped",
         "<button x=\"0\" y=\"0\" bgnormal=\"pic.an\"/><Gadget/><Label name=\"l\" x=\"0\" y=\"0\" w=\"1\" "
         "h=\"1\"/>",
         "Static root (0,0 800x600) {Label l (0,0 1x1)}"},
        {"white space between elements is no node", "\n  <Label name=\"l\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>\n\t",
         "Static root (0,0 800x600) {Label l (0,0 1x1)}"},
        {"a comment between two buttons",
         "<Window x=\"0\" y=\"0\" w=\"9\" h=\"9\"><Button x=\"0\" y=\"0\" bgnormal=\"pic.an\"/><!-- two -->"
         "<Button x=\"0\" y=\"0\" bgnormal=\"pic.an\"/></Window>",
         silent},
        {"a processing instruction", "<?do this?>", silent},
        {"a CDATA section", "<![CDATA[x]]>", silent},
        {"stray text", "hello", silent},
        {"a comment among effects", "<Effects><!-- x --></Effects>", silent},
        {"missing x", "<Label y=\"0\" w=\"1\" h=\"1\"/>", silent},
        {"missing y", "<Window x=\"0\" w=\"1\" h=\"1\"/>", silent},
        {"no size and no picture", "<Label x=\"0\" y=\"0\"/>", silent},
        {"a picture that does not exist", "<Label x=\"0\" y=\"0\" w=\"5\" h=\"5\" background=\"none.an\"/>",
         silent},
        {"a tab id that does not convert", "<Button x=\"0\" y=\"0\" bgnormal=\"pic.an\" tabid=\"one\"/>", silent},
        {"non-numeric x", "<Label x=\"ten\" y=\"0\" w=\"1\" h=\"1\"/>", "xml error at x=\"ten\""},
        {"y beyond 32 bits", "<Label x=\"0\" y=\"2147483648\" w=\"1\" h=\"1\"/>", "xml error at y=\"2147483648\""},
        {"non-numeric w", "<Window x=\"0\" y=\"0\" w=\"wide\" h=\"1\"/>", "xml error at w=\"wide\""},
        {"non-numeric h", "<Window x=\"0\" y=\"0\" w=\"1\" h=\"1.5\"/>", "xml error at h=\"1.5\""},
        {"font height not a number", "<Label x=\"0\" y=\"0\" w=\"1\" h=\"1\" fontheight=\"big\"/>",
         "xml error at fontheight=\"big\""},
        {"font height negative", "<Button x=\"0\" y=\"0\" bgnormal=\"pic.an\" fontheight=\"-3\"/>",
         "xml error at fontheight=\"-3\""},
        {"bold yes", "<Label x=\"0\" y=\"0\" w=\"1\" h=\"1\" bold=\"yes\"/>", "xml error at bold=\"yes\""},
        {"italic 2.x", "<Label x=\"0\" y=\"0\" w=\"1\" h=\"1\" italic=\"2.x\"/>", "xml error at italic=\"2.x\""},
        {"single line maybe", "<Label x=\"0\" y=\"0\" w=\"1\" h=\"1\" singleline=\"maybe\"/>",
         "xml error at singleline=\"maybe\""},
        {"animation interval negative", "<Label x=\"0\" y=\"0\" w=\"1\" h=\"1\" anielapse=\"-1\"/>",
         "xml error at anielapse=\"-1\""},
        {"repeat count with blanks in its message", "<Label x=\"0\" y=\"0\" w=\"1\" h=\"1\" anirepeattimes=\"x\"/>",
         "xml error at anirepeattimes = \"x\""},
        {"wheel routing", "<Window x=\"0\" y=\"0\" w=\"1\" h=\"1\" needscrollwhell=\"on\"/>",
         "xml error at needscrollwhell=\"on\""},
        {"button without bgnormal, before its font height",
         "<Button x=\"0\" y=\"0\" w=\"5\" h=\"5\" fontheight=\"big\"/>", "xml error: bgnormal must be specified"},
        {"default button yes", "<Button x=\"0\" y=\"0\" bgnormal=\"pic.an\" defaultbutton=\"yes\"/>",
         "xml error at defaultbutton=\"yes\""},
        {"combo without its count", "<ComboButton x=\"0\" y=\"0\" bgnormal=\"pic.an\"/>",
         "xml error at combonum must exist"},
        {"combo count negative", "<ComboButton x=\"0\" y=\"0\" bgnormal=\"pic.an\" combonum=\"-2\"/>",
         "xml error at combonum=\"-2\""},
        {"combo interval", "<ComboButton x=\"0\" y=\"0\" bgnormal=\"pic.an\" combonum=\"2\" interval=\"a\"/>",
         "xml error at interval=\"a\""},
        {"check box without bgnormal", "<CheckBox x=\"0\" y=\"0\"/>", "xml error: bgnormal must be specified"},
        {"move without targetx", "<Effects><TransForm targety=\"3\"/></Effects>", "xml error at targetx=\"\""},
        {"move without targety", "<Effects><TransForm targetx=\"3\"/></Effects>", "xml error at targety=\"\""},
        {"animation without its picture", "<Effects><Animation/></Effects>",
         "xml error: ani_name must be specified"},
        {"negative start time", "<Effects><AlphaBlend start_time=\"-5\"/></Effects>",
         "xml error at start_time=\"-5\""},
        {"period of one step of nothing", "<Effects><Scale elapse=\"0\"/></Effects>", "xml error at elapse=\"0\""},
        {"run shorter than its step", "<Effects><AlphaBlend elapse=\"100\" period=\"50\"/></Effects>",
         "xml error at period=\"50\""},
        {"scale rate", "<Effects><Scale end_ratey=\"1,5\"/></Effects>", "xml error at end_ratey=\"1,5\""},
        {"rotation axis", "<Effects><Circumgyrate axisz=\"z\"/></Effects>", "xml error at axisz=\"z\""},
        {"repeat times", "<Effects><Animation ani_name=\"anim.an\" repeat_times=\"often\"/></Effects>",
         "xml error at repeat_times=\"often\""},
        {"bounce", "<Effects><TransForm targetx=\"1\" targety=\"2\" enable_backward=\"back\"/></Effects>",
         "xml error at enable_backward=\"back\""},
        {"start at once", "<Effects><AlphaBlend startdirectly=\"now\"/></Effects>",
         "xml error at startdirectly=\"now\""},
        {"unknown effects are skipped", "<Effects><Wobble/></Effects>", "Static root (0,0 800x600)"},
    };
    for (const auto& c : cases) {
        // Describe prints whatever root holds, so controls of the row before would show up in this
        // row's tree.
        root.DeleteChildren();
        const Outcome outcome = LoadScreen(c.xml);
        // The expectation's own text picks the check. rfind with position 0 can match only at the
        // start, so the second branch is a test for the prefix "Static root"; what is left is
        // taken as the exact error text.
        if (c.expect == silent) {
            EXPECT_FALSE(outcome.loaded) << c.what;
            EXPECT_EQ(outcome.error, "") << c.what;
            // Silent means no exception, not no trace: the reader still has to keep a reason in
            // GetLastError.
            EXPECT_NE(reader.GetLastError(), "") << c.what;
        } else if (c.expect.rfind("Static root", 0) == 0) {
            // Both texts go into the message because a failed load leaves its reason in only one
            // of them, depending on whether it raised an error.
            EXPECT_TRUE(outcome.loaded) << c.what << ": " << outcome.error << reader.GetLastError();
            EXPECT_EQ(Describe(&root), c.expect) << c.what;
        } else {
            EXPECT_FALSE(outcome.loaded) << c.what;
            // Compared in full, so changing the blanks or quotes of a message in the reader breaks
            // its row here.
            EXPECT_EQ(outcome.error, c.expect) << c.what;
        }
    }
}

// Covers failures of the document as a whole, where no exception is expected. One escaping from
// the direct LoadScreen calls below would fail the test, as only Load catches them.
TEST_F(LayoutReaderTest, WholeDocumentFailuresAreSilent)
{
    // Comments and processing instructions are harmless outside the top element, though inside it
    // they fail the load. A Screen without a name or content is enough to succeed.
    EXPECT_TRUE(Load("<!-- before --><?xml-stylesheet x?><Screen/><!-- after -->").loaded);
    // The closing tag does not match the open Label, so this is not well-formed XML. The next line
    // is well formed but its top element is not a Screen.
    EXPECT_FALSE(Load("<Screen><Label></Screen>").loaded);
    EXPECT_FALSE(Load("<Dialog/>").loaded);
    EXPECT_FALSE(Load("").loaded);
    EXPECT_FALSE(reader.LoadScreen(&root, "lay\\missing.xml"));
    // The reason must name the file, so that a missing layout can be traced from the message
    // alone.
    EXPECT_NE(reader.GetLastError().find("missing.xml"), std::string::npos);
    EXPECT_FALSE(reader.LoadScreen(nullptr, "lay\\t.xml"));
    // An external entity is neither fetched nor expanded: its reference
    // stays a node and fails the load.
    testing_support::WriteFileBytes("lay/secret.txt", "secret");
    platform::ClearPathCache();
    EXPECT_FALSE(Load("<!DOCTYPE Screen [<!ENTITY e SYSTEM \"secret.txt\">]><Screen>&e;</Screen>").loaded);
    // Everything after a zero byte is not part of the file.
    EXPECT_TRUE(Load(std::string("<Screen name=\"z\"/>\0<broken", 25)).loaded);
    // The top element's name goes to the root control, which shows that the part before the zero
    // byte was really applied.
    EXPECT_EQ(root.GetName(), "z");
}

// Loads the same label under a GB2312 declaration, a UTF-8 one and none, and expects identical
// text. A parser that believed the UTF-8 declaration would stumble, as 81 cannot start a UTF-8
// character.
TEST_F(LayoutReaderTest, TextIsGbkWhateverTheDeclarationSays)
{
    // U+4E02 exists in GBK (81 40) but not in GB2312; the label keeps the
    // file's bytes.
    const std::string text = "\x81\x40\xD6\xD0";
    for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"GB2312\"?>",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""}) {
        root.DeleteChildren();
        // The bytes are joined in unconverted. The entity at the end shows that XML escapes are
        // still resolved: "&amp;" arrives as a single "&" behind the untouched GBK bytes.
        ASSERT_TRUE(Load(std::string(declaration) + "<Screen><Label name=\"l\" x=\"0\" y=\"0\" w=\"1\" h=\"1\" "
                                                    "labeltext=\"" + text + "&amp;\"/></Screen>")
                        .loaded)
            << declaration << reader.GetLastError();
        EXPECT_EQ(Find<CCtlLabel>("l")->GetText(), text + "&") << declaration;
    }
}

// Loads one layout in which label l sets nearly everything, label d leaves things out or misspells
// them, and the others cover buttons, combos and wheel routing. The expected numbers are the
// stored formats, so comparing l with d shows what an attribute changes.
TEST_F(LayoutReaderTest, AttributesReachTheirControls)
{
    ASSERT_TRUE(LoadScreen("<Label name=\"l\" x=\"1\" y=\"2\" w=\"30\" h=\"40\" labeltext=\"hi\" align=\"right\" "
                           "valign=\"bottom\" color=\"0x80FF0000\" font=\"Mono\" fontheight=\"16\" bold=\"TRUE\" "
                           "italic=\"1\" singleline=\"false\" anielapse=\"120\"/>"
                           "<Label name=\"d\" x=\"0\" y=\"0\" w=\"1\" h=\"1\" align=\"Left\" valign=\"middle\" "
                           "bold=\"false\" italic=\"0\"/>"
                           "<Button name=\"b\" x=\"0\" y=\"0\" bgnormal=\"pic.an\" bghover=\"bg.an\" tabid=\"7\" "
                           "defaultbutton=\"true\" align=\"left\"/>"
                           "<ComboButton name=\"c\" x=\"0\" y=\"0\" combonum=\"3\" interval=\"4\" bgnormal=\"pic.an\"/>"
                           "<Window name=\"w\" x=\"0\" y=\"0\" w=\"5\" h=\"5\" needscrollwhell=\"true\">"
                           "<Window name=\"sub\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"><ComboButton name=\"c1\" x=\"0\" "
                           "y=\"0\" combonum=\"1\" bgnormal=\"pic.an\"/></Window>"
                           "<Label name=\"n\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
                           "<ComboButton name=\"c2\" x=\"0\" y=\"0\" combonum=\"1\" bgnormal=\"pic.an\"/></Window>")
                    .loaded)
        << reader.GetLastError();
    const CCtlLabel* l = Find<CCtlLabel>("l");
    // Asserted and not merely expected, because the lines below go through the pointer.
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetText(), "hi");
    EXPECT_EQ(l->GetHorizontalFormat(), 2);
    EXPECT_EQ(l->GetVerticalFormat(), 8);
    // singleline="false" clears the 0x20 that label d keeps by not having the attribute.
    EXPECT_EQ(l->GetLineFormat(), 0);
    EXPECT_EQ(l->GetTextColour(), 0x80FF0000u);
    EXPECT_EQ(l->GetFace(), "Mono");
    EXPECT_EQ(l->GetFontHeight(), 16);
    // Bold is stored as a weight: 700 when set, 400 when not. "TRUE" counts here because booleans
    // ignore case.
    EXPECT_EQ(l->GetWeight(), 700);
    EXPECT_TRUE(l->IsItalic());
    // Defaults, and keywords not written exactly leave them.
    const CCtlLabel* d = Find<CCtlLabel>("d");
    // Alignment keywords, unlike booleans, are matched with their case. "Left" is not "left" and
    // leaves the default 1, whereas button b, written in lower case, gets 0. "middle" is no
    // keyword at all and leaves 4.
    EXPECT_EQ(d->GetHorizontalFormat(), 1);
    EXPECT_EQ(d->GetVerticalFormat(), 4);
    EXPECT_EQ(d->GetLineFormat(), 0x20);
    EXPECT_EQ(d->GetTextColour(), 0xFF000000u);
    EXPECT_EQ(d->GetFace(), "SimSun");
    EXPECT_EQ(d->GetFontHeight(), 12);
    EXPECT_EQ(d->GetWeight(), 400);
    EXPECT_FALSE(d->IsItalic());

    auto* b = Find<CCtlButton>("b");
    EXPECT_EQ(b->GetTabId(), 7);
    EXPECT_EQ(b->GetHorizontalFormat(), 0);
    ASSERT_NE(b->GetStatePicture(CCtlButton::kHover), nullptr);
    // The layout gives b only a normal and a hover picture, yet the pushed state must have one
    // too, so a state without its own attribute is not left empty.
    ASSERT_NE(b->GetStatePicture(CCtlButton::kPushed), nullptr);
    EXPECT_TRUE(b->IsRectangular());

    auto* c = Find<CCtlComboButton>("c");
    EXPECT_EQ(c->GetCount(), 3);
    // The size is asserted first because the next line indexes up to 2.
    ASSERT_EQ(c->GetSubButtons().size(), 3u);
    // Sub-buttons are stacked by picture height plus interval: pic.an is 20 high and the interval
    // is 4, hence 24.
    EXPECT_EQ(c->GetSubButtons()[2]->m_y - c->GetSubButtons()[1]->m_y, 24.0f);

    // Wheel targets: the combo buttons anywhere below the routing window,
    // in stored order (newest child first), depth first.
    auto* w = Find<CCtlStatic>("w");
    // The list reaches through sub to c1 and skips the label n, which is no combo button. c2 was
    // added to w after sub, so it comes first.
    ASSERT_EQ(w->GetWheelTargets().size(), 2u);
    EXPECT_EQ(w->GetWheelTargets()[0], Find<CCtlStatic>("c2"));
    EXPECT_EQ(w->GetWheelTargets()[1], Find<CCtlStatic>("c1"));
    // c1 lies directly in sub, but sub does not set needscrollwhell, so it gathers no targets.
    EXPECT_TRUE(Find<CCtlStatic>("sub")->GetWheelTargets().empty());
}

// Puts one text into five colour attributes of a single layout and reads the five properties back.
// An unreadable colour is not an error, unlike a bad number or boolean: the load succeeds and the
// default stays.
TEST_F(LayoutReaderTest, EveryColourAttributeReadsItsDigitsAndKeepsItsDefaultWithoutThem)
{
    const struct {
        const char* text;
        // An empty optional turns into the property's own default through value_or in the checks,
        // so one row can serve properties with different defaults.
        std::optional<std::uint32_t> colour; // none: each property's default
    } cases[] = {
        {"FF0000zz", 0xFF0000u},
        {"0x80FF00FF", 0x80FF00FFu},
        {"ff00ff00", 0xFF00FF00u},
        {"1FF000000", 0xFF000000u},
        {"zz", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        root.DeleteChildren();
        const std::string v = c.text;
        const Outcome outcome = LoadScreen(
            "<Label name=\"l\" x=\"0\" y=\"0\" w=\"1\" h=\"1\" color=\"" + v + "\"/>"
            "<Button name=\"b\" x=\"0\" y=\"0\" bgnormal=\"pic.an\" color=\"" + v + "\"/>"
            "<EditBox name=\"e\" x=\"0\" y=\"0\" w=\"50\" h=\"20\" color=\"" + v + "\" backcolor=\"" + v + "\"/>"
            "<ReportList name=\"r\" x=\"0\" y=\"0\" w=\"200\" h=\"84\"><Columns count=\"1\">"
            "<Column width=\"100\" color=\"" + v + "\"/></Columns></ReportList>");
        ASSERT_TRUE(outcome.loaded) << c.text << ": " << outcome.error << reader.GetLastError();
        EXPECT_EQ(Find<CCtlLabel>("l")->GetTextColour(), c.colour.value_or(0xFF000000u)) << c.text;
        EXPECT_EQ(Find<CCtlButton>("b")->GetTextColour(), c.colour.value_or(0xFF000000u)) << c.text;
        EXPECT_EQ(Find<CCtlEdit>("e")->GetTextColor(), c.colour.value_or(0xFF000000u)) << c.text;
        // The back colour defaults to 0xFFFFFFFF where the text colours default to 0xFF000000.
        // That makes this the check that tells "1FF000000", read as 0xFF000000, from a value that
        // was dropped.
        EXPECT_EQ(Find<CCtlEdit>("e")->GetBackColor(), c.colour.value_or(0xFFFFFFFFu)) << c.text;
        // The at() call throws if the list has no column, so a lost Columns element fails the test
        // instead of reading past the end.
        EXPECT_EQ(Find<CCtlReportList>("r")->GetColumns().at(0).colour, c.colour.value_or(0xFF000000u)) << c.text;
    }
}

// Pins down the order of registration, which decides what a lookup returns when a name occurs
// twice. Moving the registration of a control before or after its children changes the results
// here.
TEST_F(LayoutReaderTest, TheLaterOfTwoNamesWinsAndRootsAreNotRegistered)
{
    ASSERT_TRUE(LoadScreen("<Window name=\"dup\" x=\"1\" y=\"0\" w=\"5\" h=\"5\"><Label name=\"dup\" x=\"2\" y=\"0\" "
                           "w=\"1\" h=\"1\"/></Window><Label name=\"last\" x=\"3\" y=\"0\" w=\"1\" h=\"1\"/>"
                           "<Label name=\"last\" x=\"4\" y=\"0\" w=\"1\" h=\"1\"/>"
                           "<Effects><AlphaBlend name=\"e\"/></Effects><Window x=\"0\" y=\"0\" w=\"1\" h=\"1\">"
                           "<Effects><Scale name=\"e\"/></Effects></Window>")
                    .loaded);
    // The outer window registers before its child is read, so the label inside, at x=2, comes
    // later and takes the name from the window at x=1.
    EXPECT_EQ(ui.FindControl("dup")->m_x, 2.0f);
    EXPECT_EQ(ui.FindControl("last")->m_x, 4.0f);
    // The Screen's name is set on the root control but not registered, so a lookup cannot find the
    // root.
    EXPECT_EQ(ui.FindControl("root"), nullptr);
    // Effects follow the same rule across different controls: the Scale in the second window
    // replaces the AlphaBlend of the screen.
    EXPECT_STREQ(ui.FindEffect("e")->GetTypeName(), "Scale");
    // The unnamed window is registered under the empty name.
    EXPECT_NE(ui.FindControl(""), nullptr);
    // The newest child comes first in the stored list.
    EXPECT_EQ(root.GetChild(0)->GetName(), "");

    // Only a tab is registered after its children.
    root.DeleteChildren();
    // The same nesting as with "dup", but with the opposite winner: the label registers first and
    // the tab then takes the name over.
    ASSERT_TRUE(LoadScreen("<Tab name=\"same\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"><Label name=\"same\" x=\"1\" "
                           "y=\"0\" w=\"1\" h=\"1\"/></Tab>")
                    .loaded);
    EXPECT_NE(dynamic_cast<CCtlTab*>(ui.FindControl("same")), nullptr);
}

// Checks that an effect is attached to the control whose Effects element holds it, that its
// parameters arrive, and then runs one move to its end on the fake clock.
TEST_F(LayoutReaderTest, EffectsActOnTheirEnclosingControlWithTheirParameters)
{
    ASSERT_TRUE(LoadScreen("<Effects><AlphaBlend name=\"fade\"/></Effects>"
                           "<Window name=\"w\" x=\"10\" y=\"20\" w=\"5\" h=\"5\"><Effects>"
                           "<TransForm name=\"move\" targetx=\"-30\" targety=\"40\" elapse=\"10\" period=\"100\" "
                           "startdirectly=\"true\"/>"
                           "<Circumgyrate name=\"turn\"/>"
                           "<Animation name=\"anim\" ani_name=\"anim.an\" elapse=\"30\"/>"
                           "<Scale name=\"grow\" start_ratex=\"0.5\" centerx=\"3\" repeat_times=\"-1\" "
                           "enable_backward=\"1\" startdirectly=\"false\"/>"
                           "</Effects></Window>")
                    .loaded)
        << reader.GetLastError();
    auto* w = Find<CCtlStatic>("w");
    const auto* fade = dynamic_cast<CEftAlphaBlend*>(ui.FindEffect("fade"));
    ASSERT_NE(fade, nullptr);
    // This Effects element stands directly in the Screen, so its effect belongs to root.
    EXPECT_TRUE(root.HasEffect(fade));
    EXPECT_FALSE(fade->IsRunning());
    // GetPeriod reports the step between two changes, which the layout calls elapse, and not the
    // attribute named period. Without elapse it is 50; anim below sets 30 and reads back 30.
    EXPECT_EQ(fade->GetPeriod(), 50u);
    for (const char* name : {"move", "turn", "anim", "grow"})
        EXPECT_TRUE(w->HasEffect(ui.FindEffect(name))) << name;
    // Only startdirectly="true" sets an effect going. It stays idle both without the attribute,
    // like turn, and with "false", like grow.
    EXPECT_TRUE(ui.FindEffect("move")->IsRunning());
    EXPECT_FALSE(ui.FindEffect("turn")->IsRunning());
    EXPECT_FALSE(ui.FindEffect("grow")->IsRunning());
    EXPECT_EQ(ui.FindEffect("anim")->GetPeriod(), 30u);
    EXPECT_EQ(dynamic_cast<CEftAnimation*>(ui.FindEffect("anim"))->GetFrames().size(), 2u);

    // The started move runs from the window's layout position to its
    // target over ten steps of 10 ms.
    for (int ms = 0; ms <= 120; ms += 10) {
        // The order matters: the clock moves first, the frame timer then picks the time up, and
        // only after that do the controls update with it.
        clock.Set(1000u + std::uint32_t(ms) + 10);
        frame.Tick();
        root.Update();
    }
    // From (10,20) to (-30,40) the window covers -40 and +20. A small tolerance allows for
    // rounding in the float steps.
    EXPECT_NEAR(w->m_x, -30.0f, 0.01f);
    EXPECT_NEAR(w->m_y, 40.0f, 0.01f);
}

// Follows tip_xml from a control to a second layout in the tips folder: a tip that loads, one that
// is missing, one that fails silently, one that refers to itself and one that raises an error.
TEST_F(LayoutReaderTest, TooltipsComeFromTheirOwnFolder)
{
    // t1.xml gives the tip no size, so it must come from the picture, which exists only in the
    // tips folder.
    testing_support::WriteFileBytes("tips/t1.xml", "<Tip name=\"tip\" x=\"0\" y=\"0\" background=\"tipbg.an\" label_x=\"4\" "
                                                   "label_y=\"5\" label_w=\"50\" label_h=\"20\"><Label name=\"tl\" x=\"1\" "
                                                   "y=\"1\" w=\"2\" h=\"2\"/></Tip>");
    testing_support::WriteFileBytes("tips/broken.xml", "<Tip x=\"0\" y=\"0\" background=\"tipbg.an\"><!-- x --></Tip>");
    testing_support::WriteFileBytes("tips/bad.xml", "<Tip x=\"0\" y=\"0\" w=\"1\" h=\"1\"><Label x=\"0\" y=\"0\" w=\"1\" "
                                                    "h=\"1\" bold=\"no way\"/></Tip>");
    // The label inside names its own file, in capitals. Following that reference again and again
    // would never end.
    testing_support::WriteFileBytes("tips/loop.xml", "<Tip x=\"0\" y=\"0\" w=\"1\" h=\"1\"><Label name=\"inner\" "
                                                     "x=\"0\" y=\"0\" w=\"1\" h=\"1\" tip_xml=\"LOOP.xml\"/></Tip>");
    platform::ClearPathCache();
    // Labels m and k have tips that cannot load, and still the screen as a whole must succeed: a
    // silent failure stays within the tip.
    ASSERT_TRUE(LoadScreen("<Label name=\"a\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" tip_xml=\"t1.xml\"/>"
                           "<Label name=\"b\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" tip_xml=\"t1.xml\"/>"
                           "<Label name=\"m\" x=\"0\" y=\"0\" tip_xml=\"missing.xml\" background=\"pic.an\"/>"
                           "<Label name=\"k\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" tip_xml=\"broken.xml\"/>")
                    .loaded)
        << reader.GetLastError();
    auto* a = Find("a");
    auto* tip = dynamic_cast<CCtlTip*>(a->GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetName(), "tip");
    EXPECT_EQ(tip->m_rect.right, 60); // the tip's picture, from the tips folder
    // The tip hangs on its control through GetTip and is not part of the control tree.
    EXPECT_EQ(tip->GetParent(), nullptr);
    ASSERT_NE(tip->GetTextLabel(), nullptr);
    EXPECT_EQ(tip->GetTextLabel()->m_x, 4.0f);
    // The width is label_w alone and not 4 + 50, so the offset lives in m_x and the rect keeps the
    // size.
    EXPECT_EQ(tip->GetTextLabel()->m_rect.right, 50);
    // The text label of a tip is not single-line, whereas a Label element without the attribute
    // has 0x20 here.
    EXPECT_EQ(tip->GetTextLabel()->GetLineFormat(), 0);
    // Its fade is there but idle.
    int fades = 0;
    // t1.xml has no Effects element, so the fade counted here is one the tip brings along by
    // itself. The count guards against it being added twice.
    for (CEftBase* effect : tip->GetEffects())
        if (auto* fade = dynamic_cast<CEftAlphaBlend*>(effect)) {
            ++fades;
            EXPECT_FALSE(fade->IsRunning());
        }
    EXPECT_EQ(fades, 1);
    // Each control gets its own instance; the children of a tip register.
    EXPECT_NE(Find("b")->GetTip(), tip);
    // Only registration makes this lookup work, since the tip is outside root's tree and would not
    // be met by walking it.
    EXPECT_NE(ui.FindControl("tl"), nullptr);
    // A tip that does not load leaves the control without one, and the
    // layout's own pictures still resolve in its folder.
    EXPECT_EQ(Find("m")->GetTip(), nullptr);
    EXPECT_EQ(Find("m")->m_rect.right, 40);
    EXPECT_EQ(Find("k")->GetTip(), nullptr);
    EXPECT_EQ(CurrentUIFolder(), "lay\\");
    // A tip that names itself gets it once, and its own control none.
    ASSERT_TRUE(LoadScreen("<Label name=\"o\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" tip_xml=\"loop.xml\"/>").loaded);
    // The outer reference loads normally; only the one inside the tip comes to nothing.
    ASSERT_NE(Find("o")->GetTip(), nullptr);
    EXPECT_EQ(Find("inner")->GetTip(), nullptr);
    // A layout error inside a tip ends the whole load.
    EXPECT_EQ(LoadScreen("<Label x=\"0\" y=\"0\" w=\"9\" h=\"9\" tip_xml=\"bad.xml\"/>").error,
              "xml error at bold=\"no way\"");
    // The exception left the reader in the middle of a tip, while the tips folder was current, so
    // the folder has to be restored on that way out as well. Otherwise later pictures would be
    // looked up in the wrong place.
    EXPECT_EQ(CurrentUIFolder(), "lay\\");
}

} // namespace

namespace {

// Sends input through root and watches when the menu hides. The menu covers x 100 to 180 and y 100
// to 160, and its item fills the top 20 rows.
TEST_F(LayoutReaderTest, APopMenuHidesOnAnItemClickUnlessArmedAndOnAPressOutside)
{
    ASSERT_TRUE(LoadScreen("<PopMenu name=\"menu\" x=\"100\" y=\"100\" w=\"80\" h=\"60\">"
                           "<Button name=\"item\" x=\"0\" y=\"0\" w=\"80\" h=\"20\" bgnormal=\"pic.an\"/></PopMenu>")
                    .loaded)
        << reader.GetLastError();
    auto* menu = Find<CCtlPopMenu>("menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Find("item")->GetParent(), menu);
    // A click is three events at one point, sent in this order and starting at root, so they take
    // the same path down the tree as real input would. The coordinates are the root's, which puts
    // (110,110) at (10,10) within the item.
    const auto click = [&](int x, int y) {
        for (std::uint32_t type : {7u, 1u, 4u})
            root.HandleInputTree(InputEvent{type, 0, Point(x, y)});
    };
    // Arming spares the menu for one item click and is then used up: the first click leaves it
    // open, the second, at the same place, closes it.
    menu->Arm();
    click(110, 110);
    EXPECT_TRUE(menu->IsVisible());
    click(110, 110);
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_TRUE(menu->IsDisabled());

    // Hiding also disabled the menu, so both states must be set back before it can react again.
    menu->SetVisible(true);
    menu->SetEnabled(true);
    // The point lies outside the menu. The menu hides, but the call still returns false: the event
    // is not used up by closing it.
    EXPECT_FALSE(root.HandleInputTree(InputEvent{1, 0, Point(10, 10)}));
    EXPECT_FALSE(menu->IsVisible());
}

} // namespace

namespace {

// The parts of a tab are tied together by name: the tab's own name, then "Check" or "Window", then
// an index. Tab "t" therefore pairs tCheck2 with tWindow2. Index 1 is left out here to see how a
// gap is treated.
TEST_F(LayoutReaderTest, ATabShowsTheWindowOfItsTickedCheckButton)
{
    const std::string check = "bgnormal=\"pic.an\" w=\"40\" h=\"20\"";
    ASSERT_TRUE(LoadScreen("<Tab name=\"t\" x=\"0\" y=\"0\" w=\"400\" h=\"300\">"
                           "<CheckBox name=\"tCheck0\" x=\"0\" y=\"0\" " + check + "/>"
                           "<CheckBox name=\"tCheck2\" x=\"100\" y=\"0\" " + check + "/>"
                           "<Window name=\"tWindow0\" x=\"0\" y=\"30\" w=\"10\" h=\"10\"/>"
                           "<Window name=\"tWindow2\" x=\"0\" y=\"30\" w=\"10\" h=\"10\"/>"
                           "<Effects><AlphaBlend name=\"tabfade\"/></Effects></Tab>"
                           "<Label name=\"after\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>")
                    .loaded)
        << reader.GetLastError();
    auto* tab = Find<CCtlTab>("t");
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->HasEffect(ui.FindEffect("tabfade")));
    // Loading only builds the controls. Checks and windows are paired on this update, so what
    // follows would not hold before it.
    root.Update(); // the first tick wires the tab
    auto* window0 = Find("tWindow0");
    auto* window2 = Find("tWindow2");
    // The count is the highest index plus one, not the number of check buttons: indices 0 and 2
    // give 3.
    EXPECT_EQ(tab->GetCount(), 3);
    EXPECT_EQ(tab->GetCurrent(), 0);
    EXPECT_TRUE(window0->IsVisible());
    EXPECT_FALSE(window2->IsVisible());
    // The window of an unticked button is disabled as well as hidden.
    EXPECT_TRUE(window2->IsDisabled());
    // Index 1 is within the count but has no button, and 3 lies just past the end. Both are
    // refused, and the next call shows that the tab still switches normally.
    EXPECT_FALSE(tab->Select(1));
    EXPECT_FALSE(tab->Select(3));
    EXPECT_TRUE(tab->Select(2));
    EXPECT_EQ(tab->GetCurrent(), 2);
    EXPECT_FALSE(window0->IsVisible());
    EXPECT_TRUE(window2->IsVisible());
    // Clicking the ticked tab again keeps it.
    const auto click = [&](int x, int y) {
        for (std::uint32_t type : {7u, 1u, 4u})
            root.HandleInputTree(InputEvent{type, 0, Point(x, y)});
    };
    root.Update();
    // tCheck2 spans x 100 to 140 and y 0 to 20, so (110,10) hits the button that is already
    // ticked. A check box by itself might untick, which would leave the tab without a window.
    click(110, 10);
    EXPECT_EQ(tab->GetCurrent(), 2);
    EXPECT_TRUE(window2->IsVisible());
    click(10, 10);
    EXPECT_EQ(tab->GetCurrent(), 0);
    EXPECT_TRUE(window0->IsVisible());
    EXPECT_FALSE(window2->IsVisible());
    tab->UntickAll();
    // With nothing ticked the current index is kMaxTabs, a value that stands for no tab, so
    // callers must not use it as an index unchecked.
    EXPECT_EQ(tab->GetCurrent(), CCtlTab::kMaxTabs);
}

// The load accepts a check button without its window, as the pairing happens only on the first
// update. There the gap raises an error instead of failing silently.
TEST_F(LayoutReaderTest, ATabCheckButtonWithoutItsWindowIsFatalAtTheFirstTick)
{
    ASSERT_TRUE(LoadScreen("<Tab name=\"t\" x=\"0\" y=\"0\" w=\"400\" h=\"300\"><CheckBox name=\"tCheck1\" x=\"0\" "
                           "y=\"0\" bgnormal=\"pic.an\"/></Tab>")
                    .loaded);
    try {
        root.Update();
        // Reached only if Update returns normally; without it the test would pass when no error is
        // raised.
        ADD_FAILURE() << "no error";
    } catch (const CQelException& e) {
        // The message gives the name that was looked for, built from tab "t" and index 1.
        EXPECT_STREQ(e.GetText(), "Can't find control: Name=tWindow1");
    }
}

} // namespace

namespace {

// An element of the test's own, registered the way a control's file
// registers its element: it reads a number label's number and digit count.
std::uint32_t g_probeNumber = 0;
// The probe's factory has no other way to hand its results to the test, so it leaves them in these
// two variables. The test resets them for each row.
std::int32_t g_probeDigits = 0;
// Follows the two ways of failing: null for a silent failure, and an exception from the layout
// readers for a bad attribute. On success the control belongs to the tree under parent, and
// nothing here frees it.
CCtlBase* CreateNumberProbe(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    // The number is read first because the digit count is checked against it. Both reads come
    // before the control is created, so an exception from either leaves no control behind.
    g_probeNumber = layout::ReadShownNumber(attrs);
    g_probeDigits = layout::ReadDigitCount(attrs, g_probeNumber);
    auto* control = new CCtlStatic;
    if (!control->Create(nullptr, &rect, parent, -1)) {
        // Create did not succeed, so the control is deleted here before null is returned.
        delete control;
        return nullptr;
    }
    return control;
}
// A namespace-scope object, so its constructor registers the element during static initialisation,
// before gtest runs a test. After that the reader treats NumberProbe like a built-in element.
const CLayoutElementRegistrar s_probe("NumberProbe", "CreateNumLabel", &CreateNumberProbe);

// Checks both readers through a real load, including which attribute gets the blame. A number too
// long for valid digits is reported at number, 70000 in four digits for example, while a count
// outside one to nine is reported at labelnum.
TEST_F(LayoutReaderTest, ANumberFitsItsDigitsAndTheDigitsAreOneToNine)
{
    const struct {
        const char* attributes;
        // Null chooses the success branch. In rows with an error text the two numbers after it are
        // not compared. The texts differ by cause: a missing labelnum is shown as an empty value,
        // a missing number "must exist", and a negative number gives "type error".
        const char* error; // none: it loads
        std::uint32_t number;
        std::int32_t digits;
    } cases[] = {
        {"number=\"65535\" labelnum=\"5\"", nullptr, 65535, 5},
        {"number=\"999999999\" labelnum=\"9\"", nullptr, 999999999, 9},
        {"number=\"0\" labelnum=\"1\"", nullptr, 0, 1},
        {"number=\"70000\" labelnum=\"4\"", "xml error at number=\"70000\"", 0, 0},
        {"number=\"10\" labelnum=\"1\"", "xml error at number=\"10\"", 0, 0},
        {"number=\"1\" labelnum=\"0\"", "xml error at labelnum=\"0\"", 0, 0},
        {"number=\"1\" labelnum=\"10\"", "xml error at labelnum=\"10\"", 0, 0},
        {"number=\"1\" labelnum=\"-2\"", "xml error at labelnum=\"-2\"", 0, 0},
        {"number=\"1\"", "xml error at labelnum=\"\"", 0, 0},
        {"labelnum=\"3\"", "xml error at number must exist", 0, 0},
        {"number=\"-1\" labelnum=\"3\"", "type error", 0, 0},
    };
    for (const auto& c : cases) {
        root.DeleteChildren();
        // Without the reset, values from an earlier row could pass for the result of a row whose
        // factory never ran.
        g_probeNumber = 0;
        g_probeDigits = 0;
        const Outcome outcome =
            LoadScreen(std::string("<NumberProbe x=\"0\" y=\"0\" w=\"9\" h=\"9\" ") + c.attributes + "/>");
        if (!c.error) {
            EXPECT_TRUE(outcome.loaded) << c.attributes << outcome.error;
            EXPECT_EQ(g_probeNumber, c.number) << c.attributes;
            EXPECT_EQ(g_probeDigits, c.digits) << c.attributes;
        } else {
            EXPECT_EQ(outcome.error, c.error) << c.attributes;
        }
    }
}

} // namespace
