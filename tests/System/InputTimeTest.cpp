// Key events keep the time the X server stamped them with, not the time a
// slow frame got round to reading them; mat buttons, which SDL reads as the
// frame pumps, keep the pump's time. Keys are sent through a virtual X
// server and mat buttons pressed on a virtual joystick while the frames
// take 50 ms each.
#include "System/InputMgrDInput.h"

#include "System/InputMap.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "tests/e2e/PrivateXServer.h"
#include "tests/support/TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

// After the test headers: Xlib's macros (None, Bool...) would clash with them.
#include <SDL_syswm.h>
#include "tests/e2e/XFocus.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kFrameMs = 50;

// The manager with a UI that records.
class RecordingInputMgr : public CInputMgrDInput {
public:
    std::vector<InputEvent> delivered;

protected:
    void GetClientSize(int& width, int& height) const override
    {
        width = 800;
        height = 600;
    }
    void DeliverToUI(const InputEvent& event) override
    {
        if (event.type == 12 || event.type == 13)
            delivered.push_back(event);
    }
};

// One press or release as sent: the event's time must lie between the
// moments before and after the device took it.
struct Sent {
    std::uint32_t type; // 12 down, 13 up
    std::uint32_t code; // DirectInput code, low byte
    std::uint32_t before = 0;
    std::uint32_t after = 0;
};

struct Figures {
    double meanEventMs = 0, maxEventMs = 0; // |event time - sent|
    double meanReadMs = 0, maxReadMs = 0;   // the frame's reading, for comparison
};

// Compares what arrived with what was sent: same order, each time inside
// its sending window (1 ms either side for the millisecond clocks'
// rounding, and `lateMs` after it when given), never after the frame read
// it (again but for the rounding).
Figures CheckTimes(const std::vector<Sent>& sent, const std::vector<InputEvent>& got,
                   const std::vector<std::uint32_t>& readAt, std::optional<std::uint32_t> lateMs)
{
    Figures f;
    EXPECT_EQ(got.size(), sent.size());
    const std::size_t n = std::min(got.size(), sent.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Sent& s = sent[i];
        const InputEvent& e = got[i];
        EXPECT_EQ(e.type, s.type) << i;
        EXPECT_EQ(e.code, s.code) << i;
        const auto early = static_cast<std::int32_t>(s.before - e.time);
        const auto late = static_cast<std::int32_t>(e.time - s.after);
        EXPECT_LE(early, 1) << "event " << i << " stamped before it was sent";
        EXPECT_LE(static_cast<std::int32_t>(e.time - readAt[i]), 1) << "event " << i << " stamped after it was read";
        if (lateMs) {
            EXPECT_LE(late, static_cast<std::int32_t>(*lateMs)) << "event " << i;
        }
        if (i > 0) {
            EXPECT_GE(static_cast<std::int32_t>(e.time - got[i - 1].time), 0) << "event " << i << " out of order";
        }
        const double error = std::abs(static_cast<double>(static_cast<std::int32_t>(e.time - s.before)));
        const double read = static_cast<double>(static_cast<std::int32_t>(readAt[i] - s.before));
        f.meanEventMs += error / static_cast<double>(n);
        f.maxEventMs = std::max(f.maxEventMs, error);
        f.meanReadMs += read / static_cast<double>(n);
        f.maxReadMs = std::max(f.maxReadMs, read);
    }
    return f;
}

void Report(const char* path, const Figures& f)
{
    std::printf("%s: event time - sent: mean %.2f ms, largest %.0f ms; read by the frame: mean %.1f ms, largest %.0f "
                "ms\n",
                path, f.meanEventMs, f.maxEventMs, f.meanReadMs, f.maxReadMs);
}

// Sends each step of `script` from a thread of its own at its time (`at`
// ms after the start) while this thread runs 50 ms frames until `endMs`.
struct ScriptRun {
    std::vector<Sent> sent;
    std::vector<InputEvent> got; // the key and mat events the frames handed on
    std::uint32_t late = 0;      // the most either thread woke late, ms
};

template <class Step, class Send, class Frame>
ScriptRun RunScript(const std::vector<Step>& script, std::uint32_t endMs, Send send, Frame frame,
                    RecordingInputMgr& input)
{
    ScriptRun run;
    const std::uint32_t start = platform::GetTickCount() + 10;
    std::uint32_t senderLate = 0;
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
        for (const Step& step : script) {
            while (static_cast<std::int32_t>(platform::GetTickCount() - (start + step.at)) < 0)
                platform::Sleep(1);
            const Sent s = send(step);
            senderLate = std::max(senderLate, s.before - (start + step.at));
            run.sent.push_back(s);
        }
        senderDone = true;
    });
    auto collect = [&] {
        input.delivered.clear();
        frame();
        run.got.insert(run.got.end(), input.delivered.begin(), input.delivered.end());
    };
    // A sender that waits for the frames (the mat's) must not be left
    // waiting when a loaded machine made it late.
    while (static_cast<std::int32_t>(platform::GetTickCount() - (start + endMs)) < 0 || !senderDone) {
        const std::uint32_t before = platform::GetTickCount();
        platform::Sleep(kFrameMs);
        run.late = std::max(run.late, platform::GetTickCount() - before - kFrameMs);
        collect();
    }
    sender.join();
    collect();
    run.late = std::max(run.late, senderLate);
    return run;
}

class KeyTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_server.Name().empty())
            GTEST_SKIP() << "needs Xvfb";
        setenv("DISPLAY", m_server.Name().c_str(), 1);
        ASSERT_TRUE(platform::InitVideo()) << platform::LastErrorText();
        m_videoStarted = true;
        ASSERT_TRUE(m_window.Create("Key times", "", 0, 0, 320, 240, platform::Window::Style::Captioned, nullptr))
            << platform::LastErrorText();
        m_sender = XOpenDisplay(m_server.Name().c_str());
        ASSERT_NE(m_sender, nullptr);
        ASSERT_TRUE(FocusWindow());
        m_input.Initialize();
        Frame();
        m_input.delivered.clear();
    }
    void TearDown() override
    {
        m_input.Shutdown();
        if (m_sender)
            XCloseDisplay(m_sender);
        m_window.Destroy();
        if (m_videoStarted)
            platform::QuitVideo();
    }

    // Gives the window the keyboard once it is on screen, and waits until
    // the window knows.
    bool FocusWindow() { return e2e::FocusXWindow(m_sender, m_window.GetX11Window(), [this] { return Pump(); }); }

    // The window's messages; true when the window became active.
    bool Pump()
    {
        bool activated = false;
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m)) {
            if (m.type == platform::WindowMessage::kActivate && m.a == 1)
                activated = true;
            if (m.type == platform::WindowMessage::kKeyDown || m.type == platform::WindowMessage::kKeyUp)
                m_readAt.push_back(platform::GetTickCount());
            m_lastMessages.push_back(m);
            m_input.OnWindowMessage(m);
        }
        return activated;
    }

    void Frame()
    {
        Pump();
        m_input.Update();
    }

    // Sends the key at `keysym` down or up through XTest, timed.
    Sent SendKey(KeySym keysym, bool down, std::uint32_t code)
    {
        Sent s{down ? 12u : 13u, code};
        const KeyCode keycode = XKeysymToKeycode(m_sender, keysym);
        s.before = platform::GetTickCount();
        XTestFakeKeyEvent(m_sender, keycode, down ? True : False, CurrentTime);
        // The server has handled the request, and stamped the key, when the
        // round trip returns.
        XSync(m_sender, False);
        s.after = platform::GetTickCount();
        return s;
    }

    e2e::PrivateXServer m_server;
    ScopedEnv m_display{"DISPLAY"};
    bool m_videoStarted = false;
    platform::Window m_window;
    Display* m_sender = nullptr;
    RecordingInputMgr m_input;
    std::vector<std::uint32_t> m_readAt;
    std::vector<platform::WindowMessage> m_lastMessages;
};

TEST_F(KeyTimeTest, KeysKeepTheServersTimeThroughSlowFrames)
{
    struct Step {
        std::uint32_t at; // ms after the start
        KeySym key;
        bool down;
        std::uint32_t code;
    };
    // Presses and releases at uneven times, two in one frame, a tap shorter
    // than a frame, J held over several frames.
    const std::vector<Step> script = {
        {20, XK_a, true, 0x1E},   {37, XK_s, true, 0x1F},   {61, XK_a, false, 0x1E}, {64, XK_s, false, 0x1F},
        {110, XK_d, true, 0x20},  {113, XK_d, false, 0x20}, {180, XK_j, true, 0x24}, {242, XK_f, true, 0x21},
        {290, XK_f, false, 0x21}, {420, XK_j, false, 0x24}, {451, XK_a, true, 0x1E}, {469, XK_a, false, 0x1E},
    };
    m_readAt.clear();
    const ScriptRun run = RunScript(
        script, 500, [&](const Step& step) { return SendKey(step.key, step.down, step.code); }, [&] { Frame(); },
        m_input);

    // However late the test's threads ran, the server stamped each key
    // while the sender waited for it.
    const Figures f = CheckTimes(run.sent, run.got, m_readAt, 1u);
    Report("keys", f);
    // Read once a frame, the keys waited about half a frame on average.
    EXPECT_GT(f.meanReadMs, 10.0);
}

// Window-system events that do not precede their key as SDL makes them
// leave the key the time it was read; the character a key types takes the
// key's time; a repeat keeps reaching text entry alone.
TEST_F(KeyTimeTest, OnlyTheXEventRightBeforeAKeyGivesItsTime)
{
    enum Push { kXPress, kXRelease, kDown, kUp, kRepeat, kText, kMotion };
    struct Case {
        const char* name;
        std::vector<Push> events;
        bool keyHasServerTime;
        bool textHasServerTime;
        std::size_t inputEvents; // key events the input manager hands on
    };
    const Case cases[] = {
        {"press and its key, then its character", {kXPress, kDown, kText}, true, true, 1},
        {"release and its key", {kXRelease, kUp}, true, false, 1},
        {"a key with no X event", {kDown, kText}, false, false, 1},
        {"a release before a press", {kXRelease, kDown}, false, false, 1},
        {"another event in between", {kXPress, kMotion, kDown}, false, false, 1},
        {"a character with no key before it", {kXPress, kText}, false, false, 0},
        {"the server's repeat of a held key", {kXPress, kRepeat}, true, false, 0},
    };
    // The stamp lies after the video start, as any of the server's would.
    platform::Sleep(40);
    const std::uint32_t now = platform::GetTickCount();
    const std::uint32_t pressed = now - 30;
    auto push = [&](Push what) {
        SDL_Event e{};
        SDL_SysWMmsg msg{};
        switch (what) {
        case kXPress:
        case kXRelease:
            SDL_VERSION(&msg.version);
            msg.subsystem = SDL_SYSWM_X11;
            msg.msg.x11.event.type = what == kXPress ? KeyPress : KeyRelease;
            msg.msg.x11.event.xkey.display = m_sender;
            msg.msg.x11.event.xkey.time = pressed;
            e.type = SDL_SYSWMEVENT;
            e.syswm.msg = &msg; // copied into the queue
            break;
        case kDown:
        case kUp:
        case kRepeat:
            e.type = what == kUp ? SDL_KEYUP : SDL_KEYDOWN;
            e.key.state = what == kUp ? SDL_RELEASED : SDL_PRESSED;
            e.key.repeat = what == kRepeat ? 1 : 0;
            e.key.keysym.scancode = SDL_SCANCODE_K;
            break;
        case kText:
            e.type = SDL_TEXTINPUT;
            e.text.text[0] = 'k';
            break;
        case kMotion:
            e.type = SDL_MOUSEMOTION;
            break;
        }
        SDL_PushEvent(&e);
    };
    for (const auto& c : cases) {
        Frame();
        m_lastMessages.clear();
        m_input.delivered.clear();
        for (const Push what : c.events)
            push(what);
        Frame();
        for (const platform::WindowMessage& m : m_lastMessages) {
            using M = platform::WindowMessage;
            const bool isKey = m.type == M::kKeyDown || m.type == M::kKeyUp || m.type == M::kKeyRepeat;
            const bool isText = m.type == M::kTextInput;
            if (!isKey && !isText)
                continue;
            if (isKey ? c.keyHasServerTime : c.textHasServerTime)
                EXPECT_EQ(m.timestamp, pressed) << c.name << (isKey ? ", key" : ", text");
            else
                // SDL's stamp reaches the tick count by way of SDL's own
                // millisecond clock: the two are cut to whole milliseconds
                // apart, so a stamp may read one before `now`.
                EXPECT_GE(static_cast<std::int32_t>(m.timestamp - now), -1) << c.name << (isKey ? ", key" : ", text");
        }
        ASSERT_EQ(m_input.delivered.size(), c.inputEvents) << c.name;
        for (const InputEvent& e : m_input.delivered)
            EXPECT_EQ(e.time == pressed, c.keyHasServerTime) << c.name;
    }
}

// The mat is a virtual joystick; its buttons are set from another thread at
// known times while the frames take 50 ms. SDL reads joysticks on the main
// thread as it pumps the window's messages, so a press carries the time of
// the pump that found it: in order, never before it was made, and at most a
// frame (and the rounding of the millisecond clocks) after it.
TEST(MatTime, MatButtonsCarryTheTimeOfThePumpThatFoundThem)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    RecordingInputMgr input;
    input.Initialize();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 10, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // For each mat message: when its frame began pumping and when the frame
    // read it; the pump's time lies between the two.
    std::vector<std::uint32_t> pumpedFrom, readAt;
    std::atomic<int> pumps{0};
    auto frame = [&] {
        const std::uint32_t start = platform::GetTickCount();
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m)) {
            if (m.type == platform::WindowMessage::kJoyButtonDown || m.type == platform::WindowMessage::kJoyButtonUp) {
                pumpedFrom.push_back(start);
                readAt.push_back(platform::GetTickCount());
            }
            input.OnWindowMessage(m);
        }
        input.Update();
        ++pumps;
    };
    for (int i = 0; i < 100 && !input.HasDanceRug(); ++i) {
        platform::Sleep(5);
        frame();
    }
    ASSERT_TRUE(input.HasDanceRug());
    SDL_Joystick* mat = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(mat, nullptr);
    input.delivered.clear();

    struct Step {
        std::uint32_t at;
        int button;
        bool down;
        std::uint32_t code;
    };
    // A virtual joystick shows SDL only its state at each read, so each step
    // must be read by a pump of its own: the steps lie more than a frame
    // apart, and a step waits for the pump after the one before it when a
    // loaded machine stretched a frame (two changes in one read would come
    // out in button order, or a press and its release not at all).
    const std::vector<Step> script = {
        {15, 0, true, 0xCB},   {75, 3, true, 0xCD},   {135, 0, false, 0xCB}, {195, 3, false, 0xCD},
        {255, 1, true, 0xD0},  {315, 1, false, 0xD0}, {375, 2, true, 0xC8},  {435, 2, false, 0xC8},
        {495, 9, true, 0x1C},  {555, 9, false, 0x1C},
    };
    std::atomic<int> pumpsAtLastPress{-2};
    auto press = [&](const Step& step) {
        // A pump still running when the last step was made may not have
        // seen it; the one after it has.
        while (pumps.load() < pumpsAtLastPress.load() + 2)
            platform::Sleep(1);
        Sent s{step.down ? 12u : 13u, step.code};
        s.before = platform::GetTickCount();
        SDL_JoystickSetVirtualButton(mat, step.button, step.down ? SDL_PRESSED : SDL_RELEASED);
        s.after = platform::GetTickCount();
        pumpsAtLastPress = pumps.load();
        return s;
    };
    const ScriptRun run = RunScript(script, 620, press, frame, input);

    const Figures f = CheckTimes(run.sent, run.got, readAt, std::nullopt);
    Report("mat", f);
    // Not stamped after it was read (above), nor before its frame began to
    // pump: a loaded machine may hold the frame up between the pump and the
    // reading, but the time stays the pump's, within the clocks' rounding.
    const std::size_t n = std::min(run.got.size(), pumpedFrom.size());
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_GE(static_cast<std::int32_t>(run.got[i].time - pumpedFrom[i]), -1) << "event " << i;

    input.Shutdown();
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
