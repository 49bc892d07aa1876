#include "platform/DeskWindow.h"

#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "tests/e2e/PrivateXServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using platform::CDeskWindow;
using platform::DeskHit;
using platform::Picture;

namespace {

// What a window heard, one line an event.
struct Recorder : platform::IDeskWindowHandler {
    std::function<DeskHit(int, int)> hit = [](int, int) { return DeskHit::kDrag; };
    std::function<void()> onDown; // after the press is noted
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> moves;

    DeskHit HitTest(int x, int y) override { return hit(x, y); }
    void OnMouseDown(int x, int y, int button, int clicks) override
    {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " b" + std::to_string(button) + " c" +
                      std::to_string(clicks));
        if (onDown)
            onDown();
    }
    void OnMouseUp(int x, int y, int button) override
    {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y) + " b" + std::to_string(button));
    }
    void OnMouseLeave() override { log.push_back("leave"); }
    void OnDragRightClick(int x, int y) override
    {
        log.push_back("right " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnMoving(int left, int top) override { moves.emplace_back(left, top); }
    void OnKey(bool down, std::uint32_t virtualKey, int) override
    {
        log.push_back(std::string(down ? "key down " : "key up ") + std::to_string(virtualKey));
    }
    void OnText(const std::string& gbk) override { log.push_back("text " + gbk); }
    void OnExposed() override { log.push_back("exposed"); }

    bool Heard(const std::string& line) const
    {
        for (const std::string& l : log)
            if (l == line)
                return true;
        return false;
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& l : log)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

class DeskWindowTest : public testing::Test {
protected:
    // Each test has an X server of its own: the windows of tests running at
    // the same time would cover each other, and the pointer is one for all.
    void SetUp() override
    {
        if (m_server.Name().empty())
            GTEST_SKIP() << "needs Xvfb";
        setenv("DISPLAY", m_server.Name().c_str(), 1);
        m_display = XOpenDisplay(m_server.Name().c_str());
        ASSERT_TRUE(m_display);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_display, &event, &error, &major, &minor));
        ASSERT_TRUE(platform::InitDesk()) << platform::LastDeskError();
        m_started = true;
        // The pointer starts where no window of a test stands.
        Pointer(1000, 10);
    }
    void TearDown() override
    {
        if (m_started)
            platform::ShutdownDesk();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Pumps until the condition holds or two seconds have passed.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const std::uint32_t start = platform::GetTickCount();
        while (!done()) {
            if (platform::GetTickCount() - start > 2000)
                return false;
            platform::PumpDeskEvents(10);
        }
        return true;
    }
    // Pumps for a while, for events that should not come.
    void PumpFor(std::uint32_t ms)
    {
        const std::uint32_t start = platform::GetTickCount();
        while (platform::GetTickCount() - start < ms)
            platform::PumpDeskEvents(5);
    }

    void Pointer(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void Button(int button, bool down)
    {
        XTestFakeButtonEvent(m_display, unsigned(button), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void Click(int button, int x, int y)
    {
        Pointer(x, y);
        PumpFor(20);
        Button(button, true);
        Button(button, false);
    }

    // The screen's colour at a point, 0xRRGGBB.
    unsigned long ScreenPixel(int x, int y)
    {
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xDEADBEEF;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // Where the X server has the window, on the root.
    std::pair<int, int> ServerPosition(std::uint64_t id)
    {
        int x = 0, y = 0;
        Window child = 0;
        XSync(m_display, False);
        XTranslateCoordinates(m_display, Window(id), DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return {x, y};
    }

    std::unique_ptr<Picture> Filled(int w, int h, std::uint32_t argb)
    {
        auto p = Picture::Create(w, h);
        platform::Canvas(*p).FillRect(0, 0, w, h, argb);
        return p;
    }

    e2e::PrivateXServer m_server;
    Display* m_display = nullptr;
    bool m_started = false;
};

TEST_F(DeskWindowTest, PresentedPicturesReachTheScreen)
{
    Recorder ra, rb;
    CDeskWindow a, b;
    ASSERT_TRUE(a.Create("a", 100, 100, 40, 30, true, &ra));
    ASSERT_TRUE(b.Create("b", 300, 200, 50, 20, false, &rb));
    EXPECT_FALSE(a.IsVisible());
    EXPECT_NE(a.NativeId(), 0u);
    EXPECT_NE(a.NativeId(), b.NativeId());
    a.Show();
    b.Show();
    EXPECT_TRUE(a.IsVisible());
    // Shown, each window is asked for its picture.
    EXPECT_TRUE(PumpUntil([&] { return ra.Heard("exposed") && rb.Heard("exposed"); }));

    // A translucent pixel shows as if laid over black.
    const auto red = Picture::Create(40, 30);
    platform::Canvas(*red).FillRect(0, 0, 40, 29, 0xFFFF0000);
    platform::Canvas(*red).FillRect(0, 29, 40, 1, 0x80FF0000);
    a.Present(*red);
    // A picture larger than the window is cut at its edge.
    b.Present(*Filled(80, 40, 0xFF00FF00));
    EXPECT_EQ(ScreenPixel(100, 100), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(139, 128), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(120, 129), 0x800000u);
    EXPECT_NE(ScreenPixel(140, 110), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(300, 200), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(349, 219), 0x00FF00u);
    EXPECT_NE(ScreenPixel(350, 219), 0x00FF00u);

    const platform::DeskRect r = b.GetRect();
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.Width(), 50);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_EQ(ServerPosition(b.NativeId()), std::make_pair(300, 200));

    // Moved and shrunk, the window shows its new picture at its new place.
    b.SetBounds(320, 240, 10, 10);
    b.Present(*Filled(10, 10, 0xFF0000FF));
    EXPECT_EQ(ServerPosition(b.NativeId()), std::make_pair(320, 240));
    EXPECT_EQ(ScreenPixel(325, 245), 0x0000FFu);
    b.Hide();
    EXPECT_FALSE(b.IsVisible());
    PumpFor(30);
    EXPECT_NE(ScreenPixel(325, 245), 0x0000FFu);

    int w = 0, h = 0;
    platform::GetDeskScreenSize(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
}

TEST_F(DeskWindowTest, DraggablePointsMoveTheWindowAndClientPointsAreClicks)
{
    Recorder rec;
    rec.hit = [](int x, int) { return x < 30 ? DeskHit::kDrag : DeskHit::kClient; };
    CDeskWindow w;
    ASSERT_TRUE(w.Create("drag", 100, 100, 60, 60, false, &rec));
    w.Show();
    w.Present(*Filled(60, 60, 0xFF808080));
    PumpFor(30);

    // Pressed at (10, 10) of the window and carried, past the window's
    // edge too: the window follows, each step reported.
    Pointer(110, 110);
    PumpFor(20);
    Button(1, true);
    PumpFor(20);
    for (const auto& point : std::vector<std::pair<int, int>>{{120, 115}, {130, 125}, {400, 300}, {140, 130}}) {
        Pointer(point.first, point.second);
        const auto wanted = std::make_pair(point.first - 10, point.second - 10);
        ASSERT_TRUE(PumpUntil([&] { return !rec.moves.empty() && rec.moves.back() == wanted; }))
            << point.first << "," << point.second;
    }
    Button(1, false);
    PumpFor(30);
    EXPECT_EQ(rec.moves.back(), std::make_pair(130, 120));
    EXPECT_GE(rec.moves.size(), 4u);
    EXPECT_EQ(w.GetRect().left, 130);
    EXPECT_EQ(w.GetRect().top, 120);
    EXPECT_EQ(ServerPosition(w.NativeId()), std::make_pair(130, 120));
    EXPECT_EQ(rec.Count("down"), 0);
    EXPECT_EQ(rec.Count("up"), 0);

    // Released, the pointer moves on without the window.
    const std::size_t steps = rec.moves.size();
    Pointer(150, 150);
    PumpFor(40);
    EXPECT_EQ(rec.moves.size(), steps);

    // A client point is the window's own: press and release, no move.
    Click(1, 130 + 45, 120 + 20);
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("up") == 1; }));
    EXPECT_TRUE(rec.Heard("down 45,20 b1 c1"));
    EXPECT_TRUE(rec.Heard("up 45,20 b1"));
    EXPECT_EQ(rec.moves.size(), steps);

    // A second click at once is a double click.
    Button(1, true);
    Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("up") == 2; }));
    EXPECT_TRUE(rec.Heard("down 45,20 b1 c2"));

    // The right button released over a draggable point.
    Click(3, 130 + 5, 120 + 6);
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("right") == 1; }));
    EXPECT_TRUE(rec.Heard("right 5,6"));
    EXPECT_EQ(rec.Count("down"), 2);

    // The pointer leaving the window.
    Pointer(600, 600);
    EXPECT_TRUE(PumpUntil([&] { return rec.Count("leave") >= 1; }));

    // Disabled, the window takes neither clicks nor moves.
    w.SetEnabled(false);
    rec.log.clear();
    Click(1, 130 + 45, 120 + 20);
    Pointer(130 + 5, 120 + 5);
    PumpFor(20);
    Button(1, true);
    Pointer(200, 200);
    PumpFor(40);
    Button(1, false);
    PumpFor(40);
    EXPECT_EQ(rec.Count("down"), 0);
    EXPECT_EQ(rec.Count("up"), 0);
    EXPECT_EQ(rec.moves.size(), steps);
    EXPECT_EQ(w.GetRect().left, 130);
}

TEST_F(DeskWindowTest, KeysAndTypedTextReachTheWindowWithTheKeyboard)
{
    Recorder rec;
    CDeskWindow w;
    ASSERT_TRUE(w.Create("keys", 100, 100, 40, 40, false, &rec));
    w.Show();
    PumpFor(30);
    XSetInputFocus(m_display, Window(w.NativeId()), RevertToParent, CurrentTime);
    XSync(m_display, False);
    PumpFor(30);
    auto press = [&](KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    };

    // Keys as virtual-key codes, pressed and released.
    press(XK_Left);
    ASSERT_TRUE(PumpUntil([&] { return rec.Heard("key up 37"); }));
    EXPECT_TRUE(rec.Heard("key down 37"));
    EXPECT_EQ(rec.Count("text"), 0);

    // Typed text only while text input is on for the window.
    w.SetTextInput(true, 5, 5, 12);
    press(XK_a);
    ASSERT_TRUE(PumpUntil([&] { return rec.Heard("text a"); }));
    w.SetTextInput(false);
    press(XK_b);
    ASSERT_TRUE(PumpUntil([&] { return rec.Heard("key up 66"); }));
    EXPECT_FALSE(rec.Heard("text b"));

    // A disabled window hears no keys.
    w.SetEnabled(false);
    rec.log.clear();
    press(XK_Right);
    PumpFor(60);
    EXPECT_EQ(rec.Count("key"), 0);
}

TEST_F(DeskWindowTest, AWindowDestroyedByItsOwnHandlerHearsNothingMore)
{
    Recorder ra, rb;
    ra.hit = rb.hit = [](int, int) { return DeskHit::kClient; };
    auto a = std::make_unique<CDeskWindow>();
    CDeskWindow b;
    ASSERT_TRUE(a->Create("a", 100, 100, 40, 40, false, &ra));
    ASSERT_TRUE(b.Create("b", 200, 100, 40, 40, false, &rb));
    a->Show();
    b.Show();
    PumpFor(30);
    // The press destroys its window (object and all) while the release for
    // it is already queued behind.
    ra.onDown = [&] { a.reset(); };
    Pointer(110, 110);
    PumpFor(20);
    Button(1, true);
    Button(1, false);
    Pointer(120, 120);
    ASSERT_TRUE(PumpUntil([&] { return !a; }));
    PumpFor(40);
    EXPECT_EQ(ra.Count("down"), 1);
    EXPECT_EQ(ra.Count("up"), 0);

    // The other window goes on, and may destroy itself from a timer too.
    Click(1, 210, 110);
    ASSERT_TRUE(PumpUntil([&] { return rb.Count("up") == 1; }));
    platform::SetDeskTimer(5, [&] { b.Destroy(); });
    ASSERT_TRUE(PumpUntil([&] { return !b.IsCreated(); }));
    Click(1, 210, 110);
    PumpFor(40);
    EXPECT_EQ(rb.Count("down"), 1);
}

TEST_F(DeskWindowTest, TimersFireByTheirDeadlines)
{
    std::vector<std::string> fired;
    const int slow = platform::SetDeskTimer(60, [&] { fired.push_back("slow"); });
    const int fast = platform::SetDeskTimer(20, [&] { fired.push_back("fast"); });
    int selfKilled = 0;
    int self = 0;
    self = platform::SetDeskTimer(10, [&] {
        ++selfKilled;
        platform::KillDeskTimer(self);
    });

    // The wait ends at the first deadline, long before the time-out.
    const std::uint32_t start = platform::GetTickCount();
    EXPECT_EQ(platform::PumpDeskEvents(1000), 1);
    EXPECT_LT(platform::GetTickCount() - start, 500u);
    EXPECT_EQ(selfKilled, 1);

    ASSERT_TRUE(PumpUntil([&] { return fired.size() >= 5; }));
    platform::KillDeskTimer(slow);
    platform::KillDeskTimer(fast);
    // The fast one's deadlines at 20 and 40 come first; at 60 both are due,
    // the slow one's set a moment earlier.
    ASSERT_GE(fired.size(), 4u);
    EXPECT_EQ(fired[0], "fast");
    EXPECT_EQ(fired[1], "fast");
    EXPECT_EQ(fired[2], "slow");
    const std::size_t count = fired.size();
    PumpFor(150);
    EXPECT_EQ(fired.size(), count);
    EXPECT_EQ(selfKilled, 1);

    // A repeating timer keeps its period; one killed from its own callback
    // on its third turn stops there, and a timer set from a callback waits
    // for its own period.
    int turns = 0, late = 0;
    int repeating = 0, lateTimer = 0;
    repeating = platform::SetDeskTimer(15, [&] {
        if (++turns == 3) {
            platform::KillDeskTimer(repeating);
            lateTimer = platform::SetDeskTimer(30, [&] { ++late; });
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return late == 1; }));
    EXPECT_EQ(turns, 3);
    PumpFor(60);
    EXPECT_EQ(turns, 3);
    EXPECT_GE(late, 2);
    platform::KillDeskTimer(lateTimer);

    // Nothing to wait for: a zero time-out returns at once.
    EXPECT_EQ(platform::PumpDeskEvents(0), 0);

    // Period 0 is the next pass of the loop, which does not wait for it.
    int posted = 0, post = 0;
    post = platform::SetDeskTimer(0, [&] {
        ++posted;
        platform::KillDeskTimer(post);
    });
    const std::uint32_t before = platform::GetTickCount();
    EXPECT_EQ(platform::PumpDeskEvents(1000), 1);
    EXPECT_LT(platform::GetTickCount() - before, 200u);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(platform::PumpDeskEvents(0), 0);
}

TEST_F(DeskWindowTest, ASleepThatTimersDoNotWakeEndsOnAWindowEventAndFiresTheDueTimersOnce)
{
    int ticks = 0;
    const int timer = platform::SetDeskTimer(30, [&] { ++ticks; });
    // Six periods go by in the sleep: the timer fires once, as it ends.
    const std::uint32_t start = platform::GetTickCount();
    EXPECT_EQ(platform::PumpDeskEvents(200, false), 1);
    EXPECT_GE(platform::GetTickCount() - start, 190u);
    EXPECT_EQ(ticks, 1);

    // A click on a window ends the sleep at once.
    Recorder rec;
    rec.hit = [](int, int) { return DeskHit::kClient; };
    CDeskWindow window;
    ASSERT_TRUE(window.Create("w", 100, 100, 40, 30, false, &rec));
    window.Show();
    PumpFor(100);
    Click(1, 120, 115);
    const std::uint32_t clicked = platform::GetTickCount();
    EXPECT_GT(platform::PumpDeskEvents(1000, false), 0);
    EXPECT_LT(platform::GetTickCount() - clicked, 500u);
    EXPECT_TRUE(PumpUntil([&] { return rec.Count("up") == 1; }));
    platform::KillDeskTimer(timer);
}

} // namespace
