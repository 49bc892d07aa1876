/*
 * Feeds made-up SDL keyboard, mouse and joystick events through the input manager and checks the
 * InputEvents it hands to the UI and to CInputMap. The helpers push events, and Frame pumps them
 * into OnWindowMessage, sets the test clock, runs Update and returns what DeliverToUI recorded. In
 * the expected lists, types 12 and 13 are key down and up, 1 to 3 and 4 to 6 are presses and
 * releases of the left, right and middle buttons, 7 is a move, 8 and 9 are left and right double
 * clicks, and 11 is the wheel. Time comes from s_now alone, so each test must pass rising times to
 * Frame.
 */
#include "System/InputMgrDInput.h"

#include "System/InputMap.h"
#include "System/Timer.h"
#include "System/WindowWnd.h"
#include "platform/Clock.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// googletest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of InputEvent and not move into the unnamed one below. Code and param print in
// hex, and std::dec puts the stream back.
void PrintTo(const InputEvent& e, std::ostream* os)
{
    *os << "{" << e.type << ", 0x" << std::hex << e.code << ", 0x" << e.param << std::dec << "}";
}

namespace {

// Packs a position as the mouse events carry it, x in the low 16 bits and y in the high ones:
// XY(100, 50) is 0x00320064. An x above 0xFFFF would spill into y.
std::uint32_t XY(std::uint32_t x, std::uint32_t y) { return x | y << 16; }

// The manager with a client area the test chooses and a UI that records.
class TestInputMgr : public CInputMgrDInput {
public:
    int clientWidth = 800;
    int clientHeight = 600;
    // Frame clears this before each Update, so it holds the events of the latest frame only.
    std::vector<InputEvent> delivered;

protected:
    void GetClientSize(int& width, int& height) const override
    {
        width = clientWidth;
        height = clientHeight;
    }
    void DeliverToUI(const InputEvent& event) override { delivered.push_back(event); }
};

class InputMgrTest : public ::testing::Test {
protected:
    // Static so that the clock lambda in SetUp, which captures nothing, can read it. It outlives a
    // test, so SetUp sets it again.
    static inline std::uint32_t s_now = 0;

    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        platform::ClockSource clock;
        clock.milliseconds = [] { return s_now; };
        platform::SetClockSourceForTesting(clock);
        s_now = 10000;
        input.Initialize();
        // Drops whatever is already queued, such as events raised while the manager started, so
        // that the first Frame sees only what the test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        input.Shutdown();
        platform::SetClockSourceForTesting({});
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // SDL_PushEvent only queues the event and leaves SDL's own keyboard and mouse state alone, so
    // the results in these tests come from the messages and not from polling.
    static void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    static void Move(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    static void Button(Uint8 button, bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void Wheel(int notches)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }

    // The window's pump, then one frame at time `now`; what the UI got.
    std::vector<InputEvent> Frame(std::uint32_t now)
    {
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m))
            input.OnWindowMessage(m);
        // The clock moves before timer.Update, and the timer before input.Update, so the whole
        // frame is handled at `now`. Events pushed between two Frames therefore share one time.
        s_now = now;
        timer.Update();
        input.delivered.clear();
        input.Update();
        return input.delivered;
    }

    CFrameTimer timer;
    TestInputMgr input;
};

using Events = std::vector<InputEvent>;

TEST_F(InputMgrTest, KeysInOneFrameComeInOrderWithTheModifiersAlreadyHeld)
{
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    // Press and release inside one frame both reach the UI, in the order they were queued; neither
    // is merged away.
    EXPECT_EQ(Frame(10016), (Events{{12, 0x1E, 0}, {13, 0x1E, 0}}));
    // The release was the frame's last word for the key.
    EXPECT_FALSE(input.IsKeyPressed(0x1E));
    EXPECT_FALSE(input.IsKeyDown(0x1E));
    EXPECT_EQ(Frame(10032), Events{});
    EXPECT_FALSE(input.IsKeyPressed(0x1E));

    // Ctrl+V typed faster than a frame carries Ctrl on the V.
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_V, true);
    // The param holds the modifiers after the key itself has been applied: the press of Ctrl
    // already carries 0x08.
    EXPECT_EQ(Frame(10048), (Events{{12, 0x1D, 0x08}, {12, 0x2F, 0x08}}));
    EXPECT_TRUE(input.IsKeyDown(0x1D));
    Key(SDL_SCANCODE_V, false);
    Key(SDL_SCANCODE_LCTRL, false);
    Key(SDL_SCANCODE_RSHIFT, true);
    Key(SDL_SCANCODE_RALT, true);
    Key(SDL_SCANCODE_KP_ENTER, true);
    // Follows the modifiers through one frame: V goes up with Ctrl still held (0x08), Ctrl's own
    // release carries 0, Shift adds 0x20, and Alt on top gives 0x20 | 0x10 = 0x30, which Enter
    // carries too.
    EXPECT_EQ(Frame(10064),
              (Events{{13, 0x2F, 0x08}, {13, 0x1D, 0}, {12, 0x36, 0x20}, {12, 0xB8, 0x30}, {12, 0x9C, 0x30}}));
    EXPECT_TRUE(input.IsKeyDown(0x9C));
    EXPECT_FALSE(input.IsKeyPressed(0x1D));
    // Keys without a DirectInput code are not reported.
    Key(SDL_SCANCODE_AUDIOPLAY, true);
    EXPECT_EQ(Frame(10080), Events{});
}

TEST_F(InputMgrTest, TwoClicks300MsApartMakeADoubleClick)
{
    Move(100, 50);
    EXPECT_EQ(Frame(20000), (Events{{7, 0, XY(100, 50)}}));
    Button(SDL_BUTTON_LEFT, true, 100, 50);
    EXPECT_EQ(Frame(20100), (Events{{1, 0, XY(100, 50)}}));
    Button(SDL_BUTTON_LEFT, false, 100, 50);
    // A release is followed by a move event at the same place, although the mouse did not move. A
    // press on the spot brings none.
    EXPECT_EQ(Frame(20200), (Events{{4, 0, XY(100, 50)}, {7, 0, XY(100, 50)}}));
    Button(SDL_BUTTON_LEFT, true, 100, 50);
    // The presses are compared, not the releases: 20400 - 20100 = 300 ms. The double click comes
    // after the plain press and does not replace it.
    EXPECT_EQ(Frame(20400), (Events{{1, 0, XY(100, 50)}, {8, 0, XY(100, 50)}}));
    Button(SDL_BUTTON_LEFT, false, 100, 50);
    EXPECT_EQ(Frame(20500), (Events{{4, 0, XY(100, 50)}, {7, 0, XY(100, 50)}}));
    // The double click disarmed the button: a third click is a plain one.
    Button(SDL_BUTTON_LEFT, true, 100, 50);
    EXPECT_EQ(Frame(20600), (Events{{1, 0, XY(100, 50)}}));
}

TEST_F(InputMgrTest, NoDoubleClickAfterAMoveOrAfter500Ms)
{
    struct Case {
        const char* name;
        int secondX;
        std::uint32_t secondAt;
        bool doubleClick;
    };
    // The limit is exclusive: 499 ms still counts and 500 does not. The last case is well inside
    // the time, so the one pixel alone rules the double click out.
    const Case cases[] = {
        {"still, 499 ms", 300, 499, true},
        {"still, 500 ms", 300, 500, false},
        {"moved one pixel", 301, 100, false},
    };
    std::uint32_t t = 30000;
    for (const auto& c : cases) {
        Move(300, 300);
        // Uses up the move in a frame of its own, so that it does not show up in the list compared
        // below.
        Frame(t += 1000);
        Button(SDL_BUTTON_RIGHT, true, 300, 300);
        Button(SDL_BUTTON_RIGHT, false, 300, 300);
        const std::uint32_t first = t += 1000;
        Frame(first);
        if (c.secondX != 300)
            Move(c.secondX, 300);
        Button(SDL_BUTTON_RIGHT, true, c.secondX, 300);
        const Events got = Frame(first + c.secondAt);
        Events want{{2, 0, XY(static_cast<std::uint32_t>(c.secondX), 300)}};
        if (c.doubleClick)
            want.push_back({9, 0, XY(300, 300)});
        // The right button held marks the move.
        if (c.secondX != 300)
            want.push_back({7, 0x02, XY(static_cast<std::uint32_t>(c.secondX), 300)});
        EXPECT_EQ(got, want) << c.name;
        Button(SDL_BUTTON_RIGHT, false, c.secondX, 300);
        // Lets go of the button and keeps the cases apart: the next first click comes at least
        // 2500 ms after this second one, so it cannot pair with it.
        Frame(t += 1000);
    }
}

TEST_F(InputMgrTest, PositionsAreInTheVirtualScreenAndClamped)
{
    input.clientWidth = 1600;
    input.clientHeight = 1200;
    struct Case {
        int x, y;
        std::uint32_t vx, vy;
    };
    // The client area is scaled to 800x600, rounded down, then clamped: 1599 * 800 / 1600 = 799.5
    // gives 799, 1700 gives 850 and is cut to 799, -5 becomes 0, and 3 * 600 / 1200 = 1.5 gives 1.
    const Case cases[] = {{800, 600, 400, 300}, {1599, 1199, 799, 599}, {1700, -5, 799, 0}, {1, 3, 0, 1}};
    std::uint32_t t = 40000;
    for (const auto& c : cases) {
        Move(c.x, c.y);
        EXPECT_EQ(Frame(t += 16), (Events{{7, 0, XY(c.vx, c.vy)}})) << c.x << "," << c.y;
        int x = -1, y = -1;
        input.GetMousePos(x, y);
        EXPECT_EQ(x, static_cast<int>(c.vx));
        EXPECT_EQ(y, static_cast<int>(c.vy));
    }
    // At 800x600 the window is the virtual screen; the edge pixel is 799.
    input.clientWidth = 800;
    input.clientHeight = 600;
    Move(800, 600);
    EXPECT_EQ(Frame(t += 16), (Events{{7, 0, XY(799, 599)}}));
}

TEST_F(InputMgrTest, WheelMiddleButtonAndHeldFlags)
{
    Move(10, 20);
    Frame(50000);
    Wheel(1);
    Wheel(1);
    // Notches in one frame add up to a single event: 2 * 120 = 240.
    EXPECT_EQ(Frame(50016), (Events{{11, 0, 240}}));
    Button(SDL_BUTTON_LEFT, true, 10, 20);
    Wheel(-1);
    Key(SDL_SCANCODE_LSHIFT, true);
    // Within a frame keys go out first, then buttons, then the wheel, whatever the queue order:
    // Shift was pushed last, yet the click already carries 0x20. The wheel also carries the held
    // left button, 0x20 | 0x01 = 0x21.
    EXPECT_EQ(Frame(50032), (Events{{12, 0x2A, 0x20}, {1, 0x20, XY(10, 20)}, {11, 0x21, static_cast<std::uint32_t>(-120)}}));
    Button(SDL_BUTTON_MIDDLE, true, 10, 20);
    Button(SDL_BUTTON_MIDDLE, false, 10, 20);
    Move(11, 20);
    // The left button is still held, but only the move shows it (0x21); button events carry the
    // keyboard modifiers alone (0x20).
    EXPECT_EQ(Frame(50048), (Events{{3, 0x20, XY(10, 20)}, {6, 0x20, XY(10, 20)}, {7, 0x21, XY(11, 20)}}));
    // Buttons beyond the third are not read.
    Button(SDL_BUTTON_X1, true, 11, 20);
    EXPECT_EQ(Frame(50064), Events{});
}

TEST_F(InputMgrTest, TheKeyMapKeepsOneDeviceAndTurnsKeysIntoLanes)
{
    CInputMap* map = CInputMap::GetInstance();
    ASSERT_NE(map, nullptr);
    map->Bind(0x1E, 31);
    map->Bind(0x20, 57);

    Move(5, 5);
    Frame(60000);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_S, true); // not bound
    Button(SDL_BUTTON_LEFT, true, 5, 5);
    Button(SDL_BUTTON_RIGHT, true, 5, 5);
    Wheel(1);
    Frame(60100);
    Key(SDL_SCANCODE_D, true);
    Button(SDL_BUTTON_LEFT, false, 5, 5);
    Button(SDL_BUTTON_RIGHT, false, 5, 5);
    Button(SDL_BUTTON_LEFT, true, 5, 5);
    // The list is rebuilt for each frame, so the press of A at 60100 is gone. The second left
    // press comes 100 ms after the first and makes the type 8 event.
    Frame(60200);
    // Keyboard filter: bound keys as lanes, mouse types 1, 4, 5 and 8.
    EXPECT_EQ(map->GetEvents(), (Events{{12, 57, 0}, {4, 0, XY(5, 5)}, {5, 0, XY(5, 5)}, {1, 0, XY(5, 5)},
                                        {8, 0, XY(5, 5)}}));

    map->SetDeviceFilter(kDanceMatDevice);
    Key(SDL_SCANCODE_A, false);
    Button(SDL_BUTTON_LEFT, false, 5, 5);
    Frame(60300);
    EXPECT_EQ(map->GetEvents(), Events{});
    // The filter affects only the map. The UI still gets the key release, the button release and
    // the move that follows it.
    EXPECT_EQ(input.delivered.size(), 3u);
}

TEST_F(InputMgrTest, LosingTheFocusForgetsTheFramesKeys)
{
    CInputMap* map = CInputMap::GetInstance();
    ASSERT_NE(map, nullptr);
    map->Bind(0x1E, 31);
    Move(40, 40);
    Button(SDL_BUTTON_LEFT, true, 40, 40);
    Frame(69900);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_A, true);
    Frame(70000);
    ASSERT_TRUE(input.IsKeyPressed(0x1E));
    // Ctrl is held, yet the lane event has param 0: the map does not pass the modifiers on. Ctrl
    // itself is unbound and gives no lane.
    ASSERT_EQ(map->GetEvents(), (Events{{12, 31, 0}}));

    // An inactive window runs no Update.
    input.OnActivate(false);
    for (const std::uint32_t code : {0x1Eu, 0x1Du}) {
        EXPECT_FALSE(input.IsKeyPressed(code)) << code;
        EXPECT_FALSE(input.IsKeyDown(code)) << code;
    }
    EXPECT_EQ(map->GetEvents(), Events{});

    // Back in front, Ctrl and the button released elsewhere no longer count
    // as held: the next click is seen.
    input.OnActivate(true);
    Key(SDL_SCANCODE_V, true);
    Button(SDL_BUTTON_LEFT, true, 40, 40);
    EXPECT_EQ(Frame(71000), (Events{{12, 0x2F, 0}, {1, 0, XY(40, 40)}}));
    EXPECT_TRUE(input.IsKeyPressed(0x2F));
}

TEST(InputMap, BindAddsReplacesAndRemoves)
{
    CInputMap map;
    map.SetDefaultBindings();
    // Mat buttons are bound under their code with 0x8000 added, so the mat's 0xCB and the
    // keyboard's 0xCB can have different actions. Action 0 means not bound.
    EXPECT_EQ(map.GetAction(0x80CB), 31u);
    EXPECT_EQ(map.GetAction(0x80D0), 32u);
    EXPECT_EQ(map.GetAction(0x80C8), 33u);
    EXPECT_EQ(map.GetAction(0x80CD), 57u);
    EXPECT_EQ(map.GetAction(0xCB), 0u); // the keyboard arrow is another key
    map.Bind(0x80CB, 57);
    EXPECT_EQ(map.GetAction(0x80CB), 57u);
    map.Bind(0x80CB, 0);
    EXPECT_EQ(map.GetAction(0x80CB), 0u);
    map.Bind(0x10, 0); // unbound and no action: nothing
    EXPECT_EQ(map.GetAction(0x10), 0u);
}

// The mat is a virtual joystick, plugged in after start-up.
TEST_F(InputMgrTest, DanceMatButtonsGiveTheirCodesAndLanes)
{
    EXPECT_FALSE(input.HasDanceRug());
    // No axes, 12 buttons and no hats. The manager takes the mat up in the next Frame, not at the
    // moment it is attached.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 12, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    Frame(70000);
    ASSERT_TRUE(input.HasDanceRug());
    SDL_Joystick* mat = SDL_JoystickOpen(index);
    ASSERT_NE(mat, nullptr);

    CInputMap* map = CInputMap::GetInstance();
    map->SetDeviceFilter(kDanceMatDevice);
    struct Case {
        int button;
        std::uint32_t code;
        std::uint32_t lane;
    };
    // The UI gets the code without 0x8000, while the lanes are those of the default bindings. A
    // lane of 0 marks a button that reaches the UI but not the map; button 5 is reported even
    // though its code is 0.
    const Case cases[] = {{0, 0xCB, 31}, {1, 0xD0, 32}, {2, 0xC8, 33}, {3, 0xCD, 57},
                          {8, 0x01, 0},  {9, 0x1C, 0},  {5, 0x00, 0}};
    std::uint32_t t = 70000;
    for (const auto& c : cases) {
        SDL_JoystickSetVirtualButton(mat, c.button, SDL_PRESSED);
        // A virtual button's new state takes effect only at the next SDL_JoystickUpdate, so this
        // must come before Frame.
        SDL_JoystickUpdate();
        EXPECT_EQ(Frame(t += 16), (Events{{12, c.code, 0}})) << c.button;
        EXPECT_TRUE(input.IsKeyDown(c.code)) << c.button;
        if (c.lane)
            EXPECT_EQ(map->GetEvents(), (Events{{12, c.lane, 0}})) << c.button;
        else
            EXPECT_EQ(map->GetEvents(), Events{}) << c.button;
        SDL_JoystickSetVirtualButton(mat, c.button, SDL_RELEASED);
        SDL_JoystickUpdate();
        EXPECT_EQ(Frame(t += 16), (Events{{13, c.code, 0}})) << c.button;
    }

    // Pulled out with Up held: the lane is let go and the mat is gone.
    SDL_JoystickSetVirtualButton(mat, 2, SDL_PRESSED);
    SDL_JoystickUpdate();
    // The manager has to see the press before the mat goes, or there would be no held code to
    // release.
    Frame(t += 16);
    SDL_JoystickClose(mat);
    SDL_JoystickDetachVirtual(index);
    EXPECT_EQ(Frame(t += 16), (Events{{13, 0xC8, 0}}));
    EXPECT_FALSE(input.HasDanceRug());
    EXPECT_FALSE(input.IsKeyDown(0xC8));
}

} // namespace

namespace {

TEST_F(InputMgrTest, TheWindowHandsItsInputMessagesOn)
{
    CWindowWnd window;
    platform::WindowMessage m;
    m.type = platform::WindowMessage::kKeyDown;
    m.a = SDL_SCANCODE_ESCAPE;
    window.WndProc(m);
    m.type = platform::WindowMessage::kMouseDown;
    m.a = 10;
    m.b = 20;
    m.c = SDL_BUTTON_LEFT;
    window.WndProc(m);
    // WndProc is called directly, so Frame finds nothing of these in the SDL queue. The click
    // brings its own position, and the change to (10, 20) is reported as a move with the left
    // button held.
    EXPECT_EQ(Frame(80000), (Events{{12, 0x01, 0}, {1, 0, XY(10, 20)}, {7, 0x01, XY(10, 20)}}));
    EXPECT_TRUE(input.IsKeyPressed(0x01));
}

TEST(InputMgrStart, AMatAttachedBeforeStartIsTakenAtOnce)
{
    // SDL counts the users of a subsystem, so this one keeps joysticks running, and the mat
    // attached, past the manager's Shutdown until the test detaches it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 10, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    {
        TestInputMgr input;
        input.Initialize();
        EXPECT_TRUE(input.HasDanceRug());
        input.Shutdown();
        EXPECT_FALSE(input.HasDanceRug());
    }
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
