// Speech bubbles on a clock the test moves: the size chosen for a table of
// texts (emote codes counted by their icons, whole characters, any length),
// the lifetime and the capacity of the stack, the rise of the newest bubble
// and the drift of the older ones, typing and sending with Enter, the keys
// of the local player's bubble as the system sends them, and a settled
// stack drawn on a real device.
#include "2DControl/CtlBubble.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/InputMgrDInput.h"
#include "System/WindowWnd.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/PathResolver.h"
#include "platform/TextInput.h"
#include "platform/Window.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/support/TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 176, kH = 100;

// The bubble pictures of every size in `folder`: a body of the size's
// colour with its text area lighter, the hover, typing and opening
// pictures, and an empty label picture.
std::vector<TestPicture> BubblePictures(const std::string& folder)
{
    std::vector<TestPicture> list;
    for (int s = 0; s < CCtlBubble::kSizeCount; ++s) {
        const RECT& r = CCtlBubble::kSizeRects[s];
        platform::Image body = Plain(kW, kH, 0);
        const std::uint32_t colour = 0xFF000000 | std::uint32_t(40 + 20 * s) << 16 | 0x6080;
        for (int y = r.top - 6; y < r.bottom + 6; ++y)
            for (int x = r.left - 8; x < r.right + 8; ++x)
                body.pixels[std::size_t(y * kW + x)] = colour;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                body.pixels[std::size_t(y * kW + x)] = 0xFFE8E8F0;
        const std::string n = std::to_string(s + 1);
        list.push_back({folder + "n" + n + ".an", {body}});
        list.push_back({folder + n + ".an", {body}});
        list.push_back({folder + "t" + n + ".an", {body}});
    }
    list.push_back({folder + "addani.an", {Plain(kW, kH, 0x80FFFFFF), Plain(kW, kH, 0x40FFFFFF)}});
    list.push_back({folder + "empty.an", {Plain(4, 4, 0)}});
    return list;
}

// What a bubble stands on: the default font, the bubble pictures written
// and loaded from "bubble\", no control with the focus or the mouse, and the
// UI manager started.
void StartBubbleParts(CFontMgr& fonts, CUIPicMgr& pictures, CQelUIMgr& ui)
{
    platform::ClearPathCache();
    ClearArcFolder();
    fonts.SetFactory(new CFontFactoryD3DWin);
    fonts.InitDefaultFont();
    ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
    ASSERT_TRUE(WritePictureFolder("bubble", BubblePictures("bubble\\")));
    pictures.LoadPics("bubble\\");
    SetFocusInput(nullptr);
    CCtlInput::SetCapture(false);
    ui.Initialize();
}

struct Sent {
    std::vector<std::string> lines;
    void OnSend(CCtlBubble*, std::string text) { lines.push_back(std::move(text)); }
};

class CtlBubbleTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        clock.Set(now);
        frame.Update();
        ASSERT_NO_FATAL_FAILURE(StartBubbleParts(fonts, pictures, ui));
    }
    void TearDown() override
    {
        root.DeleteChildren();
        ui.Shutdown();
        fonts.Shutdown();
        TempDirTest::TearDown();
    }
    CCtlBubble* Bubble(bool editable)
    {
        auto* bubble = new CCtlBubble;
        bubble->SetFolder("bubble\\");
        bubble->GetEdit()->SetLimitText(50);
        const RECT home{100, 300, 100 + kW, 300 + kH};
        EXPECT_TRUE(bubble->Create(&home, &root, editable));
        return bubble;
    }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        root.Update();
    }
    static void Key(CCtlBubble* bubble, std::uint32_t dik) { bubble->HandleInput(InputEvent{12, dik, 0}); }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CFontMgr fonts;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CCtlStatic root;
};

} // namespace

TEST_F(CtlBubbleTest, TheSizeFitsTheTextWithoutItsEmoteCodes)
{
    CCtlBubble* bubble = Bubble(false);
    const std::string ni = "\xC4\xE3";
    std::string tenChinese;
    for (int i = 0; i < 10; ++i)
        tenChinese += ni;
    struct SizeCase {
        const char* name;
        std::string text;
        std::int32_t size;
    };
    const SizeCase cases[] = {
        {"empty", "", 0},
        {"a short word", "Hi", 0},
        {"three emotes fill 72 pixels", "/go/go/go", 3},
        {"four emotes need 96", "/go/GO/go/go", 6},
        {"ten chinese characters take two lines", tenChinese, 8},
        {"a code in front is not measured as text", "/go" + std::string(20, 'i'), 2},
        {"nor one behind", std::string(20, 'i') + "/go", 2},
        {"too long for any size", std::string(120, 'w'), 10},
        {"longer than 255 bytes", std::string(300, 'i') + "/go", 10},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bubble->ChooseSize(c.text), c.size);
    }
}

TEST_F(CtlBubbleTest, BubblesGoOneByOneAfterTheLifetimeAndTenAtMostStay)
{
    CCtlBubble* bubble = Bubble(false);
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(bubble->ShowText(text));
    EXPECT_EQ(bubble->GetCount(), 3);
    Frame(10000);
    EXPECT_EQ(bubble->GetCount(), 3);
    Frame(1);
    EXPECT_EQ(bubble->GetCount(), 2);
    EXPECT_EQ(bubble->GetBubble(1)->GetLabel()->GetText(), "two");
    // A new line starts the lifetime again.
    Frame(5000);
    ASSERT_TRUE(bubble->ShowText("four"));
    Frame(9000);
    EXPECT_EQ(bubble->GetCount(), 3);
    Frame(1001);
    EXPECT_EQ(bubble->GetCount(), 2);
    Frame(10001);
    Frame(10001);
    EXPECT_EQ(bubble->GetCount(), 0);
    Frame(10001);
    EXPECT_EQ(bubble->GetCount(), 0);

    for (int i = 1; i <= 11; ++i)
        ASSERT_TRUE(bubble->ShowText("line " + std::to_string(i)));
    EXPECT_EQ(bubble->GetCount(), 10);
    EXPECT_EQ(bubble->GetBubble(0)->GetLabel()->GetText(), "line 11");
    EXPECT_EQ(bubble->GetBubble(9)->GetLabel()->GetText(), "line 2");
    EXPECT_EQ(bubble->GetBubble(9)->m_index, 9);
    EXPECT_EQ(bubble->GetChildCount(), std::size_t(CCtlBubble::kSizeCount + 2 + 10));
}

TEST_F(CtlBubbleTest, TheNewestBubbleRisesInStepsAndTheOlderOnesFollow)
{
    CCtlBubble* bubble = Bubble(false);
    ASSERT_TRUE(bubble->ShowText("old"));
    CCtlBubbleItem* old = bubble->GetBubble(0);
    ASSERT_TRUE(bubble->ShowText("new"));
    CCtlBubbleItem* item = bubble->GetBubble(0);
    ASSERT_NE(item, old);
    EXPECT_EQ(old->m_newer, item);
    EXPECT_FLOAT_EQ(old->StackOffset(), 0.35f * kH);

    // One step a third of the way to the place above the newer one.
    Frame(51);
    EXPECT_FLOAT_EQ(old->m_y, -0.35f * kH / 3);
    EXPECT_TRUE(item->m_arrived);
    EXPECT_FALSE(item->m_rising);

    // 800 ms after the newest was made it starts to rise: 15 steps of
    // -0.625 pixels, then it rests there.
    std::vector<float> ys;
    std::vector<std::uint32_t> riseStarts;
    float restedAt = 1;
    bool wasRising = false;
    for (int i = 0; i < 60; ++i) {
        Frame(51);
        if (item->m_rising && !wasRising)
            riseStarts.push_back(now);
        if (!item->m_rising && wasRising && restedAt > 0)
            restedAt = item->m_homeY;
        wasRising = item->m_rising;
        if (ys.empty() || ys.back() != item->m_y)
            ys.push_back(item->m_y);
    }
    ASSERT_GE(riseStarts.size(), 2u);
    EXPECT_GT(riseStarts[0], 1800u);
    EXPECT_LE(riseStarts[0], 1800u + 51u);
    // The next rise begins 800 ms after the previous one began.
    EXPECT_GT(riseStarts[1] - riseStarts[0], 800u);
    EXPECT_LE(riseStarts[1] - riseStarts[0], 800u + 51u);
    ASSERT_GE(ys.size(), 17u);
    for (std::size_t i = 0; i < 17; ++i)
        EXPECT_FLOAT_EQ(ys[i], -0.625f * float(i)) << i;
    EXPECT_FLOAT_EQ(restedAt, -9.375f);
}

TEST_F(CtlBubbleTest, EnterOpensTypingSendsTheLineAndClosesOnAnEmptyOne)
{
    Sent sent;
    CCtlBubble* bubble = Bubble(true);
    bubble->SetEcho(true);
    bubble->GetSendList().Add(MakeDelegate(&sent, &Sent::OnSend));
    Key(bubble, 28);
    EXPECT_TRUE(bubble->IsTyping());
    EXPECT_TRUE(bubble->GetEdit()->IsVisible());
    EXPECT_EQ(bubble->GetStyle(), 0);
    EXPECT_TRUE(bubble->GetOpeningPicture()->IsVisible());
    EXPECT_EQ(EditRegistry::GetCurrent(), bubble->GetEdit()->GetEditCore());
    EXPECT_TRUE(bubble->GetEdit()->GetEditCore()->GetFlags() & CEditCore::kAlwaysFocus);

    bubble->GetEdit()->GetEditCore()->OnTextInput("hello there");
    EXPECT_GT(bubble->GetSize(), 0);
    EXPECT_EQ(bubble->GetStyle(), bubble->GetSize());
    Key(bubble, 156);
    EXPECT_EQ(sent.lines, std::vector<std::string>{"hello there"});
    EXPECT_FALSE(bubble->IsTyping());
    EXPECT_FALSE(bubble->GetEdit()->IsVisible());
    EXPECT_EQ(std::string(bubble->GetEdit()->GetEditCore()->GetText()), "");
    ASSERT_EQ(bubble->GetCount(), 1);
    EXPECT_EQ(bubble->GetBubble(0)->GetLabel()->GetText(), "hello there");

    // Typing lifts the newest bubble out of the way; an empty line closes
    // the typing area without sending and puts it back.
    const float home = bubble->GetBubble(0)->m_homeY;
    Key(bubble, 28);
    EXPECT_FLOAT_EQ(bubble->GetBubble(0)->m_homeY, home - bubble->GetBubble(0)->StackOffset());
    Key(bubble, 28);
    EXPECT_FALSE(bubble->IsTyping());
    EXPECT_EQ(sent.lines.size(), 1u);
    EXPECT_FLOAT_EQ(bubble->GetBubble(0)->m_homeY, home);
    EXPECT_EQ(bubble->GetStyle(), -1);

    // Arrows and Escape do nothing; any other key opens the typing area.
    Key(bubble, 200);
    Key(bubble, 1);
    EXPECT_FALSE(bubble->IsTyping());
    Key(bubble, 0x1E);
    EXPECT_TRUE(bubble->IsTyping());

    // A bubble that is not the local player's never opens.
    CCtlBubble* other = Bubble(false);
    Key(other, 28);
    EXPECT_FALSE(other->IsTyping());
}

namespace {

class CtlBubbleScreenTest : public ControlScreenTest {
protected:
    CtlBubbleScreenTest() : ControlScreenTest(BubblePictures("panel\\")) {}
};

} // namespace

TEST_F(CtlBubbleScreenTest, ASettledStackOfThreeSizes)
{
    auto* bubble = new CCtlBubble;
    bubble->SetFolder("panel\\");
    bubble->SetBubbleColour(0xFF202020);
    const RECT home{20, 160, 20 + kW, 160 + kH};
    ASSERT_TRUE(bubble->Create(&home, &root, false));
    ASSERT_TRUE(bubble->ShowText("Hi"));
    ASSERT_TRUE(bubble->ShowText("A longer line of chat"));
    ASSERT_TRUE(bubble->ShowText("\xC4\xE3\xBA\xC3\xA3\xA1 /go"));
    for (int i = 0; i < 30; ++i)
        Frame(51);
    EXPECT_TRUE(render_test::MatchesReference(Draw(220, 270), "ctl_bubbles.png", 8));
}

namespace {

// The local player's bubble in the main screen, with the game's window
// procedure, input manager and UI manager between the system's events and
// the bubble.
class CtlBubbleKeysTest : public ScreenTest {
protected:
    CtlBubbleKeysTest() : ScreenTest(320, 240, false) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        clock.Set(1000);
        frame.Update();
        ASSERT_NO_FATAL_FAILURE(StartBubbleParts(fonts, pictures, ui));
        input.Initialize();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        bubble = new CCtlBubble;
        bubble->SetFolder("bubble\\");
        bubble->GetEdit()->SetLimitText(50);
        const RECT home{100, 100, 100 + kW, 100 + kH};
        ASSERT_TRUE(bubble->Create(&home, ui.GetLayer(CQelUIMgr::kMainLayer), true));
        bubble->GetSendList().Add(MakeDelegate(&sent, &Sent::OnSend));
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        ui.Shutdown();
        input.Shutdown();
        fonts.Shutdown();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ScreenTest::TearDown();
    }

    static void PushKey(SDL_Scancode key, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void PushText(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // A key as the system sends it: down, its text, up.
    static void Type(SDL_Scancode key, const char* utf8)
    {
        PushKey(key, true);
        if (*utf8)
            PushText(utf8);
        PushKey(key, false);
    }
    // The window's messages, then one frame of input for the UI.
    void Frame()
    {
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m))
            window.WndProc(m);
        input.Update();
    }
    std::string Typed() const { return bubble->GetEdit()->GetEditCore()->GetText(); }

    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CWindowWnd window;
    CFontMgr fonts;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CInputMgrDInput input;
    CCtlBubble* bubble = nullptr;
    Sent sent;
};

} // namespace

TEST_F(CtlBubbleKeysTest, TheKeyThatOpensTheTypingIsTheFirstOfTheLine)
{
    // The system sends a key's text only while text input is on.
    EXPECT_TRUE(platform::IsTextInputActive());
    Type(SDL_SCANCODE_H, "h");
    Type(SDL_SCANCODE_I, "i");
    Frame();
    EXPECT_TRUE(bubble->IsTyping());
    EXPECT_EQ(Typed(), "hi");
    Type(SDL_SCANCODE_1, "!");
    Frame();
    EXPECT_EQ(Typed(), "hi!");
    Type(SDL_SCANCODE_RETURN, "");
    Frame();
    EXPECT_FALSE(bubble->IsTyping());
    EXPECT_EQ(sent.lines, std::vector<std::string>{"hi!"});
    EXPECT_TRUE(platform::IsTextInputActive());

    // Text that came before the key that opens the typing is not the key's.
    // The messages' times are on the program's tick count, which the test
    // holds.
    PushText("z");
    Frame();
    clock.Set(1020);
    Type(SDL_SCANCODE_A, "\xE4\xBD\xA0");
    Frame();
    EXPECT_EQ(Typed(), "\xC4\xE3");

    // Enter sends it; Enter then opens an empty line, and closes it unsent.
    Type(SDL_SCANCODE_RETURN, "");
    Frame();
    EXPECT_EQ(sent.lines, (std::vector<std::string>{"hi!", "\xC4\xE3"}));
    Type(SDL_SCANCODE_RETURN, "");
    Frame();
    EXPECT_TRUE(bubble->IsTyping());
    EXPECT_EQ(Typed(), "");
    Type(SDL_SCANCODE_RETURN, "");
    Frame();
    EXPECT_FALSE(bubble->IsTyping());
    EXPECT_EQ(sent.lines.size(), 2u);

    // A bubble that is no longer the local player's keeps no text.
    bubble->Reset();
    Type(SDL_SCANCODE_B, "b");
    Frame();
    EXPECT_FALSE(bubble->IsTyping());
    EXPECT_EQ(EditRegistry::TakeUnclaimedText(0), "");
}

namespace {

// The pixels of `shot` inside `area` that stand out from the typing
// picture's text area: the typed text and the caret.
int InkIn(const platform::Image& shot, const RECT& area)
{
    int ink = 0;
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const std::uint32_t p = shot.At(std::uint32_t(x), std::uint32_t(y));
            ink += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) < 3 * 0xB0;
        }
    return ink;
}

RECT Offset(const RECT& r, std::int32_t dx, std::int32_t dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace

// What the player types into his own bubble shows in its body as he types,
// over the typing picture, and again in the next line he opens once the
// first has gone out and stands in the stack.
TEST_F(CtlBubbleScreenTest, TheTypedTextShowsInTheTypingBubble)
{
    auto* bubble = new CCtlBubble;
    bubble->SetFolder("panel\\");
    bubble->GetEdit()->SetLimitText(50);
    bubble->GetEdit()->SetTextColor(0xFF202080);
    bubble->SetEcho(true);
    const RECT home{20, 160, 20 + kW, 160 + kH};
    ASSERT_TRUE(bubble->Create(&home, &root, true));
    const auto key = [&](std::uint32_t dik) { bubble->HandleInput(InputEvent{12, dik, 0}); };
    key(28);
    bubble->GetEdit()->GetEditCore()->OnTextInput("hello there");
    for (int i = 0; i < 10; ++i)
        Frame(51);
    ASSERT_TRUE(bubble->IsTyping());
    ASSERT_GT(bubble->GetSize(), 0);
    EXPECT_TRUE(bubble->GetTypingPicture(bubble->GetSize())->IsVisible());
    const RECT body = Offset(CCtlBubble::kSizeRects[bubble->GetSize()], home.left, home.top);
    const int typed = InkIn(Draw(220, 270), body);
    EXPECT_GT(typed, 40) << "the body of the typing bubble shows no text";

    key(28);
    ASSERT_EQ(bubble->GetCount(), 1);
    for (int i = 0; i < 10; ++i)
        Frame(51);
    key(0x1E);
    bubble->GetEdit()->GetEditCore()->OnTextInput("again");
    for (int i = 0; i < 10; ++i)
        Frame(51);
    ASSERT_TRUE(bubble->IsTyping());
    // A short line: the opening has given way to the smallest picture.
    ASSERT_EQ(bubble->GetSize(), 0);
    EXPECT_TRUE(bubble->GetTypingPicture(0)->IsVisible());
    const RECT next = Offset(CCtlBubble::kSizeRects[bubble->GetSize()], home.left, home.top);
    EXPECT_GT(InkIn(Draw(220, 270), next), 40) << "the second line shows no text";
}

namespace {

// Lines longer than the largest bubble holds: 25 hanzi, and a sentence of
// 87 letters in Latin words.
std::string Hanzi(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "\xC4\xE3";
    return text;
}
const std::string kLongSentence =
    "Meet me by the speakers after this song, we could try the hard chart of Sunrise at nine";

} // namespace

// A said line is laid out in its bubble as the player reads it: every line
// inside the text area of the bubble's size, Latin words whole from one
// line to the next, and what the largest bubble cannot hold cut with "...".
TEST_F(CtlBubbleTest, ALongLineStaysInsideItsBubble)
{
    CCtlBubble* bubble = Bubble(false);
    struct LineCase {
        const char* name;
        std::string text;
        bool cut;
    };
    const LineCase cases[] = {
        {"a short line", "see you", false},
        {"words that break inside one at the size's width", "hello there my dear friends", false},
        {"twenty-five hanzi", Hanzi(25), true},
        {"eighty-seven letters", kLongSentence, true},
        {"one word longer than a line", std::string(40, 'w'), true},
        {"emotes at the cut", Hanzi(20) + "/go/go/go", true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bubble->ShowText(c.text));
        const CCtlBubbleItem* item = bubble->GetBubble(0);
        const RECT& area = CCtlBubble::kSizeRects[std::size_t(item->m_size)];
        const std::vector<std::string>& lines = item->GetLabel()->GetLines();
        EXPECT_LE(lines.size(), std::size_t((area.bottom - area.top) / 16));
        const std::string& shown = item->GetLabel()->GetText();
        if (c.cut) {
            EXPECT_EQ(item->m_size, CCtlBubble::kSizeCount - 1);
            ASSERT_GT(shown.size(), 3u);
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            // As much as fits: more than half of the two lines.
            EXPECT_GT(shown.size(), 12u);
            EXPECT_EQ(c.text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
        } else {
            EXPECT_EQ(shown, c.text);
        }
        // A line of Latin words ends at a blank or where the text does.
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            at += lines[i].size();
            const bool insideWord = at < shown.size() && std::isalpha(static_cast<unsigned char>(shown[at])) &&
                                    std::isalpha(static_cast<unsigned char>(shown[at - 1]));
            EXPECT_TRUE(!insideWord || c.text == std::string(40, 'w')) << lines[i];
        }
    }
}

// The longest lines drawn in their bubbles: every pixel of their text lies
// in the body of the largest bubble, none on its rim or over the scene.
TEST_F(CtlBubbleScreenTest, ALongLineIsDrawnInsideItsBubble)
{
    for (const std::string& line : {Hanzi(25), kLongSentence}) {
        SCOPED_TRACE(line);
        auto* bubble = new CCtlBubble;
        bubble->SetFolder("panel\\");
        bubble->SetBubbleColour(0xFF202020);
        const RECT home{20, 100, 20 + kW, 100 + kH};
        ASSERT_TRUE(bubble->Create(&home, &root, false));
        ASSERT_TRUE(bubble->ShowText(line));
        const platform::Image shot = Draw(260, 300);
        const RECT& area = CCtlBubble::kSizeRects[std::size_t(bubble->GetBubble(0)->m_size)];
        int inside = 0, outside = 0;
        for (std::uint32_t y = 0; y < shot.height; ++y)
            for (std::uint32_t x = 0; x < shot.width; ++x) {
                const std::uint32_t p = shot.At(x, y);
                const bool text = std::abs(int(p >> 16 & 0xFF) - 0x20) <= 20 &&
                                  std::abs(int(p >> 8 & 0xFF) - 0x20) <= 20 && std::abs(int(p & 0xFF) - 0x20) <= 20;
                const bool body = int(x) >= home.left + area.left && int(x) < home.left + area.right &&
                                  int(y) >= home.top + area.top && int(y) < home.top + area.bottom;
                (body ? inside : outside) += text;
            }
        EXPECT_GT(inside, 200);
        EXPECT_EQ(outside, 0);
        root.DeleteChildren();
    }
}
