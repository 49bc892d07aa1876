// Buttons: clicks and the other reports of a push button, its pictures per
// state, shape masks (their file format golden bytes and the files that are
// refused), the click sound's range, auto-repeat on a clock the test sets,
// check boxes and combo buttons.
#include "2DControl/CtlButton.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/LogMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Turns the calls of a control's event lists into strings in one log, so a test can compare what
// was reported and in which order. Only a click carries the control's name; with several watched
// controls the other entries do not tell who sent them.
struct Reports {
    std::vector<std::string> log;
    void OnClick(int code, CCtlBase* c, std::uint32_t) { log.push_back("click " + c->GetName() + " " + std::to_string(code)); }
    void OnPress(CCtlBase*, int) { log.push_back("press"); }
    void OnRelease(CCtlBase*, int) { log.push_back("release"); }
    void OnHover(CCtlBase*, int v) { log.push_back("hover " + std::to_string(v)); }
    void OnRight(CCtlBase*, int) { log.push_back("right"); }
    void OnDouble(CCtlBase*, std::uint32_t) { log.push_back("double"); }
    void OnSelect(CCtlBase*, int i) { log.push_back("select " + std::to_string(i)); }
    void OnSubHover(CCtlBase*, int v, int i) { log.push_back("subhover " + std::to_string(v) + " " + std::to_string(i)); }
    void Watch(CCtlInput& c)
    {
        c.GetClickList().Add(MakeDelegate(this, &Reports::OnClick));
        c.GetPressList().Add(MakeDelegate(this, &Reports::OnPress));
        c.GetReleaseInsideList().Add(MakeDelegate(this, &Reports::OnRelease));
        c.GetHoverList().Add(MakeDelegate(this, &Reports::OnHover));
        c.GetRightDownList().Add(MakeDelegate(this, &Reports::OnRight));
        c.GetDoubleClickList().Add(MakeDelegate(this, &Reports::OnDouble));
        c.GetSelectionList().Add(MakeDelegate(this, &Reports::OnSelect));
        c.GetSubHoverList().Add(MakeDelegate(this, &Reports::OnSubHover));
    }
};

std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words)
{
    ByteWriter w;
    for (const std::uint32_t v : words)
        w.WriteU32(v);
    return w.Take();
}

// Drives real controls under one root with a clock that moves only when Frame sets it. Members are
// built in the order they stand and destroyed in reverse, so the clock, the picture managers and
// the folder scope exist before the root and outlive it.
class CtlButtonTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        // Focus and capture belong to no single control, so what one test left behind would
        // otherwise steer the next one's input.
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        frame.Update();
        ASSERT_TRUE(WritePictureFolder("btn", {{"btn\\normal.an", {Plain(40, 20, 0xFF808080)}},
                                               {"btn\\hover.an", {Plain(40, 20, 0xFFC0C0C0)}},
                                               {"btn\\pushed.an", {Plain(40, 20, 0xFF404040)}},
                                               {"btn\\gray.an", {Plain(40, 20, 0xFF602020)}},
                                               {"btn\\focus.an", {Plain(40, 20, 0xFF2020C0)}}}));
        pictures.LoadPics("btn\\");
        sound.InitChannels();
    }
    // Moves time on by ms and runs one frame. The clock is set before the timer ticks, and the
    // controls update last, so that they work with the new time.
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    // Puts a 40 x 20 button at (x, y) under the root and watches it. The test does not delete the
    // pointer it gets; root.DeleteChildren() ends its use. The type is a template argument so that
    // a check box can be made the same way.
    template <typename Button = CCtlButton>
    Button* Make(int x, int y, const char* name, const char* mask = nullptr)
    {
        auto* b = new Button;
        b->SetName(name);
        const RECT box{x, y, x + 40, y + 20};
        EXPECT_TRUE(b->Create("normal.an", "hover.an", "pushed.an", "gray.an", "focus.an", &box, mask, &root, -1));
        reports.Watch(*b);
        return b;
    }
    // Events enter at the root and not at the button, so stacking, visibility, hit areas and
    // capture take part as well. The types used here are 1 left press, 4 left release, 7 move, 2
    // right press, 8 double click, 12 and 13 keys.
    void Send(std::uint32_t type, int x, int y) { root.HandleInputTree(InputEvent{type, 0, Point(x, y)}); }
    TextureHandle Pic(const char* name) { return pictures.GetPic(std::string("btn\\") + name); }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CSoundMgr sound;
    CQelUIMgr ui;
    CUIFolderScope folder{"btn\\"};
    CCtlStatic root;
    Reports reports;
};

} // namespace

TEST_F(CtlButtonTest, AClickIsAPressAndAReleaseInsideAndReachesTheClickListOnce)
{
    struct Step {
        std::uint32_t type;
        int x, y;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // The whole log in order. For a click it shows that the click is reported before the
        // release and that a second hover 0 follows with the pointer still inside. A release
        // without a press gives a release entry but no click.
        std::vector<std::string> log;
    } const cases[] = {
        {"click", {{7, 15, 15}, {1, 15, 15}, {4, 16, 16}}, {"hover 0", "press", "click ok 1", "release", "hover 0"}},
        {"release outside", {{1, 15, 15}, {7, 100, 100}, {4, 100, 100}}, {"press", "hover 1"}},
        {"release without a press", {{7, 15, 15}, {4, 15, 15}}, {"hover 0", "release"}},
        {"leave", {{7, 15, 15}, {7, 100, 100}}, {"hover 0", "hover 1"}},
        {"right press over it", {{7, 15, 15}, {2, 15, 15}}, {"hover 0", "right"}},
        {"double click", {{8, 15, 15}}, {"double"}},
        {"keys are not taken", {{12, 15, 15}, {13, 15, 15}}, {}},
    };
    for (const Case& c : cases) {
        // A button from the case before would stand at the same place with its own hover state, so
        // each case starts with an empty root.
        root.DeleteChildren();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        Make(10, 10, "ok");
        reports.log.clear();
        for (const Step& s : c.steps)
            Send(s.type, s.x, s.y);
        EXPECT_EQ(reports.log, c.log) << c.what;
        EXPECT_FALSE(CCtlInput::IsCaptured()) << c.what;
    }
}

TEST_F(CtlButtonTest, AHiddenOrDisabledButtonGetsNothingAndALabelAboveDoesNotStopTheClick)
{
    CCtlButton* under = Make(10, 10, "under");
    CCtlButton* top = Make(10, 10, "top");
    auto* label = new CCtlLabel;
    const RECT box{0, 0, 100, 100};
    ASSERT_TRUE(label->Create(nullptr, &box, &root, -1));
    for (const bool hide : {true, false}) {
        reports.log.clear();
        if (hide)
            top->SetVisible(false);
        else
            top->SetEnabled(false);
        Send(1, 15, 15);
        Send(4, 15, 15);
        // Counted and not compared as a whole, because both buttons write to this log and entries
        // such as press name no control.
        EXPECT_EQ(std::count(reports.log.begin(), reports.log.end(), "click under 1"), 1) << hide;
        EXPECT_EQ(std::count(reports.log.begin(), reports.log.end(), "click top 1"), 0) << hide;
        // Undoes the hiding of the first pass, so that in the second pass only being disabled
        // keeps the button from the click.
        top->SetVisible(true);
    }
    (void)under;
}

TEST_F(CtlButtonTest, EachStateShowsItsPictureAndADisabledButtonLeavesItsHoverOnce)
{
    // A state's animation that ran less than a frame interval ago shows
    // its picture at its next step, so the states here are a frame
    // interval apart.
    CCtlButton* b = Make(10, 10, "b");
    Frame(60);
    EXPECT_EQ(b->m_picture, Pic("normal.an"));
    Send(7, 15, 15);
    Frame(60);
    EXPECT_EQ(b->m_picture, Pic("hover.an"));
    Send(1, 15, 15);
    Frame(60);
    EXPECT_EQ(b->m_picture, Pic("pushed.an"));
    Send(4, 15, 15);
    Frame(60);
    EXPECT_EQ(b->m_picture, Pic("hover.an"));
    b->SetFocusShown(1);
    Frame(60);
    EXPECT_EQ(b->m_picture, Pic("focus.an"));
    b->SetFocusShown(0);

    reports.log.clear();
    b->SetEnabled(false);
    // Disabling while the pointer is over the button has to end the hover. The second frame shows
    // that the leave is not reported again.
    Frame(1);
    Frame(1);
    EXPECT_EQ(b->m_picture, Pic("gray.an"));
    EXPECT_EQ(reports.log, std::vector<std::string>{"hover 1"});
    EXPECT_FALSE(b->GetStatePicture(CCtlButton::kDisabled)->IsPaused());
    EXPECT_TRUE(b->GetStatePicture(CCtlButton::kHover)->IsPaused());
    EXPECT_TRUE(b->GetBackground()->IsPaused());

    // A state picture that cannot be made fails the creation.
    CCtlButton bad;
    const RECT box{0, 0, 40, 20};
    EXPECT_FALSE(bad.Create("normal.an", "nothing.an", "pushed.an", "gray.an", "focus.an", &box, nullptr, nullptr, -1));
}

TEST_F(CtlButtonTest, AutoRepeatClicksEvery100MsWhileHeld)
{
    CCtlButton* b = Make(10, 10, "r");
    b->SetAutoRepeat(true);
    Send(1, 15, 15);
    reports.log.clear();
    Frame(100);
    EXPECT_TRUE(reports.log.empty()); // 100 ms is not more than 100
    Frame(1);
    EXPECT_EQ(reports.log, std::vector<std::string>{"click r 1"});
    // The clock goes from 1101 to 1161 and 1221. Neither step exceeds 100 ms but the 120 ms
    // together do, which brings one more click.
    Frame(60);
    Frame(60); // at frame granularity
    EXPECT_EQ(reports.log.size(), 2u);
    Send(4, 100, 100); // released outside: no click, no more repeats
    Frame(500);
    EXPECT_EQ(std::count(reports.log.begin(), reports.log.end(), "click r 1"), 2);

    // Without auto-repeat holding does nothing.
    CCtlButton* plain = Make(100, 10, "p");
    Send(1, 105, 15);
    reports.log.clear();
    Frame(500);
    EXPECT_TRUE(reports.log.empty());
    (void)plain;
}

TEST_F(CtlButtonTest, TheClickSoundPlaysOnlyForEffectNumbers0To90)
{
    // 90 and 91 stand on both sides of the upper end, 0 and -1 of the lower. The last value is the
    // smallest 32-bit number, written as a subtraction because 2147483648 does not fit an int.
    struct Case {
        std::int32_t sound;
        bool plays;
    } const cases[] = {{-1, false}, {0, true}, {90, true}, {91, false}, {-2147483647 - 1, false}};
    // The sound manager logs a number it has no effect for; a button never
    // asks it for one.
    CLogMgr log;
    for (const Case& c : cases) {
        CCtlButton* b = Make(10, 10, "s");
        b->SetSound(c.sound);
        // A played sound shows as a change of the manager's current effect, so its value is taken
        // just before the click. For a refused number the log's event count must stand still too,
        // which shows that the button held the number back itself.
        const int before = sound.GetCurrentEffect();
        const std::int32_t events = log.GetPrimaryTarget()->GetEventCount();
        Send(1, 15, 15);
        Send(4, 15, 15);
        EXPECT_EQ(sound.GetCurrentEffect() != before, c.plays) << c.sound;
        if (!c.plays) {
            EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount(), events) << c.sound;
        }
        root.DeleteChildren();
    }
}

// A mask file is a row of little-endian 32-bit values: bit count, word count, inline word, then
// the words. Bit n is bit n % 32 of word n / 32. In the two-word file the second word is 0x80, bit
// 7 of word 1, and so bit 32 + 7 = 39.
TEST(BitSetTest, MaskFilesReadAsTheirGoldenBytesSay)
{
    // bits 5, no words: the inline word 0b10110 is the set.
    const std::vector<std::uint8_t> inlineOnly = {5, 0, 0, 0, 0, 0, 0, 0, 0x16, 0, 0, 0};
    // bits 32, one word: it replaces the inline word.
    const std::vector<std::uint8_t> oneWord = {32, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0};
    // bits 40, two words: bits 31 and 39.
    const std::vector<std::uint8_t> twoWords = {40, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0,  0, 0, 0x80, 0x80, 0, 0, 0};
    // The same with two bytes after its words, which are not part of it.
    std::vector<std::uint8_t> trailing = twoWords;
    trailing.insert(trailing.end(), {0xFF, 0xFF});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> set;
        std::uint32_t bits;
    } const cases[] = {
        {"inline word", inlineOnly, {1, 2, 4}, 5},
        {"one word", oneWord, {0}, 32},
        {"two words", twoWords, {31, 39}, 40},
        {"bytes after the words", trailing, {31, 39}, 40},
    };
    for (const Case& c : cases) {
        CBitSet set;
        ASSERT_TRUE(set.Read(c.bytes, 0)) << c.what;
        std::vector<std::uint32_t> found;
        // Runs well past the 40 bits of the longest set: the two extra bytes of the trailing file
        // would be bits 64 to 79 if they were taken for a third word.
        for (std::uint32_t bit = 0; bit < 80; ++bit)
            if (set.Test(bit))
                found.push_back(bit);
        EXPECT_EQ(found, c.set) << c.what;
        EXPECT_EQ(set.GetBitCount(), c.bits) << c.what;
        EXPECT_FALSE(set.Test(0xFFFFFFFF)) << c.what;
    }
}

TEST(BitSetTest, BadMaskFilesAreRefused)
{
    std::vector<std::uint8_t> huge = Words({100, 2, 0, 0, 0});
    huge.resize(CBitSet::kMaxFileSize + 1);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // How many bits the caller needs, 0 for no demand. Only the entry with 41 uses it: its
        // file is well formed, with 40 bits in two words, and is refused for that demand alone.
        // Four times the word count 0xFFFFFFFF does not fit 32 bits, so that entry also covers a
        // size that would wrap around.
        std::uint32_t minimumBits;
    } const cases[] = {
        {"empty", {}, 0},
        {"header cut short", Words({5, 0}), 0},
        {"words cut short", Words({40, 2, 0, 7}), 0},
        {"a word count beyond the file", Words({40, 0xFFFFFFFF, 0, 7}), 0},
        {"fewer words than the bits need", Words({64, 1, 0, 7}), 0},
        {"more bits than the inline word holds", Words({33, 0, 0}), 0},
        {"fewer bits than the button's pixels", Words({40, 2, 0, 7, 7}), 41},
        {"over the size cap", huge, 0},
    };
    for (const Case& c : cases) {
        CBitSet set;
        EXPECT_FALSE(set.Read(c.bytes, c.minimumBits)) << c.what;
        EXPECT_FALSE(set.Test(0)) << c.what;
        // A refused file leaves the set it was read into as it was.
        ASSERT_TRUE(set.Read(Words({3, 0, 5}), 0)) << c.what;
        EXPECT_FALSE(set.Read(c.bytes, c.minimumBits)) << c.what;
        // 5 is 0b101, so bits 0 and 2 are set. A word 7 kept from a refused file would set bit 1
        // as well.
        EXPECT_TRUE(set.Test(0) && !set.Test(1) && set.Test(2)) << c.what;
        EXPECT_EQ(set.GetBitCount(), 3u) << c.what;
    }
}

TEST_F(CtlButtonTest, AShapedButtonReactsOnlyWhereItsMaskIsSet)
{
    // 40 x 20 pixels, the left half set.
    std::vector<std::uint32_t> words(25, 0);
    // Pixels are numbered row after row with no padding between rows: row 1 starts at bit 40,
    // which is bit 8 of word 1. The last pixel set, x 19 and y 19, is bit 779, or bit 11 of word
    // 24.
    for (std::uint32_t y = 0; y < 20; ++y)
        for (std::uint32_t x = 0; x < 20; ++x) {
            const std::uint32_t bit = y * 40 + x;
            words[bit / 32] |= 1u << (bit % 32);
        }
    ByteWriter file;
    file.WriteU32(800);
    file.WriteU32(25);
    file.WriteU32(0);
    for (const std::uint32_t w : words)
        file.WriteU32(w);
    std::filesystem::create_directories("btn");
    ASSERT_TRUE(platform::WriteFileAtomic("btn/half.msk", file.Take()));
    // Announces 24 words, 768 bits for 800 pixels, and ends right after its header.
    ASSERT_TRUE(platform::WriteFileAtomic("btn/short.msk", Words({800, 24, 0})));

    CCtlButton* shaped = Make(10, 10, "shaped", "half.msk");
    EXPECT_FALSE(shaped->IsRectangular());
    // Points are on the screen while the mask counts from the button's corner at (10, 10): x 29 is
    // column 19, the last one set, and x 30 is column 20, the first one clear. (49, 29) is inside
    // the box but in the clear half; (9, 10) misses the box itself.
    struct Case {
        int x, y;
        bool hit;
    } const cases[] = {{10, 10, true}, {29, 29, true}, {30, 10, false}, {49, 29, false}, {9, 10, false}};
    for (const Case& c : cases)
        EXPECT_EQ(shaped->ButtonHit(float(c.x), float(c.y)), c.hit) << c.x << "," << c.y;
    reports.log.clear();
    Send(1, 40, 20);
    Send(4, 40, 20);
    EXPECT_TRUE(reports.log.empty());
    Send(1, 12, 20);
    Send(4, 12, 20);
    EXPECT_EQ(std::count(reports.log.begin(), reports.log.end(), "click shaped 1"), 1);

    // A mask that does not fit, or no file at all, leaves the button
    // rectangular.
    for (const char* mask : {"short.msk", "missing.msk"}) {
        // The point tested below is column 35, in the half that half.msk leaves clear, so a hit
        // there shows that the whole box reacts.
        CCtlButton* b = Make(100, 100, mask, mask);
        EXPECT_TRUE(b->IsRectangular()) << mask;
        EXPECT_TRUE(b->ButtonHit(135, 115)) << mask;
    }
}

TEST_F(CtlButtonTest, ACheckBoxTogglesOnPressAndIgnoresTheFirstEventAfterComingBack)
{
    auto* box = Make<CCtl3StateButton>(10, 10, "box");
    EXPECT_EQ(box->GetType(), 2);
    Send(1, 15, 15);
    // The whole log is compared: a check box reports its click on the press and logs no press
    // entry, unlike a push button.
    EXPECT_EQ(reports.log, std::vector<std::string>{"click box 1"});
    EXPECT_TRUE(box->IsTicked());
    EXPECT_TRUE(box->IsPressed());
    Send(4, 15, 15);
    EXPECT_FALSE(CCtlInput::IsCaptured());
    EXPECT_EQ(reports.log.size(), 1u); // the release does not click
    Frame(1);
    EXPECT_EQ(box->m_picture, Pic("pushed.an"));
    Send(7, 200, 200); // moving away keeps it ticked
    Frame(1);
    EXPECT_EQ(box->m_picture, Pic("pushed.an"));
    Send(1, 15, 15);
    Send(4, 15, 15);
    EXPECT_FALSE(box->IsTicked());

    // No frame runs between going and coming back, so the setters themselves must note the return.
    // The next press is then lost and only the second one ticks the box.
    for (const bool hide : {true, false}) {
        if (hide) {
            box->SetVisible(false);
            box->SetVisible(true);
        } else {
            box->SetEnabled(false);
            box->SetEnabled(true);
        }
        Send(1, 15, 15); // swallowed
        Send(4, 15, 15);
        EXPECT_FALSE(box->IsTicked()) << hide;
        Send(1, 15, 15);
        Send(4, 15, 15);
        EXPECT_TRUE(box->IsTicked()) << hide;
        box->SetTicked(false);
    }
}

TEST_F(CtlButtonTest, AComboButtonShowsItsFirstSubButtonsAndReportsTheIndexUsed)
{
    auto* combo = new CCtlComboButton;
    combo->SetName("combo");
    combo->SetCount(3);
    combo->SetShownCount(2);
    combo->SetInterval(5);
    const RECT box{10, 10, 50, 30};
    ASSERT_TRUE(combo->CreateCombo("normal.an", "hover.an", "pushed.an", "gray.an", "focus.an", &box, nullptr, &root));
    // Only the combo is watched. What happens to its sub-buttons reaches this log as select and
    // subhover entries that carry the sub-button's index.
    reports.Watch(*combo);
    EXPECT_EQ(combo->GetType(), 3);
    ASSERT_EQ(combo->GetSubButtons().size(), 3u);
    EXPECT_EQ(combo->GetSubButtons()[2]->GetName(), "combo_2");
    EXPECT_EQ(combo->GetSubButtons()[1]->m_y, 35); // one picture height and the interval down
    Frame(1);
    EXPECT_TRUE(combo->GetSubButtons()[1]->IsVisible());
    EXPECT_FALSE(combo->GetSubButtons()[2]->IsVisible());

    // The second sub-button spans y 35 to 55. The third would span 60 to 80, so the press at y 65
    // further down falls where nothing is shown.
    Send(1, 15, 40);
    Send(4, 15, 40);
    EXPECT_EQ(reports.log, (std::vector<std::string>{"select 1", "subhover 0 1"}));
    reports.log.clear();
    Send(1, 15, 65); // where the hidden third one stands
    Send(4, 15, 65);
    EXPECT_EQ(reports.log, std::vector<std::string>{"subhover 1 1"}); // the mouse left the second

    // A sub-button that cannot be made fails the creation.
    CCtlComboButton bad;
    bad.SetCount(2);
    EXPECT_FALSE(bad.CreateCombo("normal.an", "missing.an", "pushed.an", "gray.an", "focus.an", &box, nullptr, nullptr));
}

TEST_F(CtlButtonTest, AComboButtonFromALayoutShowsEverySubButtonAndTakesTheirClicks)
{
    testing_support::WriteFileBytes("combo.xml", "<Screen><ComboButton name=\"combo\" x=\"10\" y=\"10\" "
                                                     "combonum=\"3\" interval=\"5\" bgnormal=\"normal.an\"/>"
                                                     "</Screen>");
    // The layout was written after SetUp cleared the cache, so it is cleared again to let the new
    // file be found.
    platform::ClearPathCache();
    CXMLInterfacePharse reader;
    ASSERT_TRUE(reader.LoadScreen(&root, "combo.xml")) << reader.GetLastError();
    auto* combo = dynamic_cast<CCtlComboButton*>(ui.FindControl("combo"));
    ASSERT_NE(combo, nullptr);
    // The layout gives only combonum; without a shown count the combo shows all three.
    EXPECT_EQ(combo->GetShownCount(), 3);
    reports.Watch(*combo);
    Frame(1);
    ASSERT_EQ(combo->GetSubButtons().size(), 3u);
    for (const CCtlButton* sub : combo->GetSubButtons()) {
        EXPECT_TRUE(sub->IsVisible()) << sub->GetName();
        EXPECT_FALSE(sub->IsDisabled()) << sub->GetName();
    }
    // The last one: two picture heights and two intervals down.
    Send(1, 15, 65);
    Send(4, 15, 65);
    EXPECT_EQ(reports.log, (std::vector<std::string>{"select 2", "subhover 0 2"}));
}
