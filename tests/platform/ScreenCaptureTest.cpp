// The desktop's capture and the desk watcher, each case on an X server of
// its own (other tests' windows would cover the colours read back, and the
// root window's properties and size are the whole server's): windows of
// known colours read back through the capture, and root-window changes made
// by the test setting the capture event.
#include "platform/DeskSignals.h"
#include "platform/ScreenCapture.h"
#include "tests/e2e/PrivateXServer.h"
#include "tests/support/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <thread>
#include <tuple>

namespace {

using platform::CaptureScreen;
using platform::ScreenPixels;

class XDisplay {
public:
    XDisplay() : m_display(XOpenDisplay(nullptr)) {}
    ~XDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    Display* Get() const { return m_display; }

private:
    Display* m_display;
};

// DISPLAY names the case's own server while the case runs.
class PrivateDisplayTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_FALSE(m_server.Name().empty()) << "Xvfb did not start";
        setenv("DISPLAY", m_server.Name().c_str(), 1);
        m_display = std::make_unique<XDisplay>();
        ASSERT_NE(m_display->Get(), nullptr);
    }
    void TearDown() override
    {
        m_display.reset();
        TempDirTest::TearDown();
    }
    Display* X() const { return m_display->Get(); }

    ScopedEnv m_displayName{"DISPLAY"};
    e2e::PrivateXServer m_server;
    std::unique_ptr<XDisplay> m_display;
};

// A window of one colour, shown until the object goes: override-redirect
// unless `placed` (one a window manager would place).
class ColourWindow {
public:
    ColourWindow(Display* display, int x, int y, int width, int height, std::uint32_t rgb, bool placed = false)
        : m_display(display)
    {
        const int screen = DefaultScreen(display);
        XColor colour{};
        colour.red = std::uint16_t(((rgb >> 16) & 0xFF) * 0x101);
        colour.green = std::uint16_t(((rgb >> 8) & 0xFF) * 0x101);
        colour.blue = std::uint16_t((rgb & 0xFF) * 0x101);
        XAllocColor(display, DefaultColormap(display, screen), &colour);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = placed ? False : True;
        attributes.background_pixel = colour.pixel;
        attributes.event_mask = ExposureMask;
        m_window = XCreateWindow(display, RootWindow(display, screen), x, y, unsigned(width), unsigned(height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(display, m_window);
        XEvent event;
        XWindowEvent(display, m_window, ExposureMask, &event);
        XSync(display, False);
    }
    ~ColourWindow()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;

private:
    Display* m_display;
    Window m_window;
};

std::size_t CountOf(const ScreenPixels& pixels, std::uint32_t argb)
{
    return std::size_t(std::count(pixels.argb.begin(), pixels.argb.end(), argb));
}

using ScreenCaptureTest = PrivateDisplayTest;

TEST_F(ScreenCaptureTest, ReadsWhatTheScreenShowsClippedToTheScreen)
{
    int w = 0, h = 0;
    ASSERT_TRUE(platform::GetScreenSizeX11(w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);

    const ColourWindow middle(X(), 100, 50, 64, 32, 0x3366CC);
    const ColourWindow corner(X(), w - 16, h - 16, 16, 16, 0xE01020);
    ScreenPixels pixels;

    // Inside the window: its colour, opaque.
    ASSERT_TRUE(CaptureScreen(110, 60, 20, 10, pixels));
    EXPECT_EQ(pixels.width, 20);
    EXPECT_EQ(pixels.height, 10);
    ASSERT_EQ(pixels.argb.size(), 200u);
    EXPECT_EQ(CountOf(pixels, 0xFF3366CC), 200u);

    // Across its left edge: the window's colour exactly from its first column.
    ASSERT_TRUE(CaptureScreen(90, 60, 20, 1, pixels));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(pixels.argb[std::size_t(x)] == 0xFF3366CC, x >= 10) << "column " << x;

    struct Case {
        const char* name;
        int x, y, width, height;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"past the bottom right corner", w - 8, h - 8, 100, 100, 8, 8},
        {"before the top left corner", -4, -2, 10, 10, 6, 8},
        {"a size that overflows a sum", w - 8, h - 8, INT_MAX, INT_MAX, 8, 8},
        {"the whole screen and more", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool captured = CaptureScreen(c.x, c.y, c.width, c.height, pixels);
        EXPECT_EQ(captured, c.wantWidth > 0);
        EXPECT_EQ(pixels.width, c.wantWidth);
        EXPECT_EQ(pixels.height, c.wantHeight);
        EXPECT_EQ(pixels.argb.size(), std::size_t(c.wantWidth) * std::size_t(c.wantHeight));
    }
    ASSERT_TRUE(CaptureScreen(w - 8, h - 8, 100, 100, pixels));
    EXPECT_EQ(CountOf(pixels, 0xFFE01020), 64u);

    // Nothing of the screen: nothing captured.
    for (const Case& c : std::initializer_list<Case>{{"right of the screen", w, 0, 10, 10, 0, 0},
                                                     {"above it", 0, -10, 10, 10, 0, 0},
                                                     {"empty", 5, 5, 0, 10, 0, 0},
                                                     {"negative", 5, 5, -3, 10, 0, 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CaptureScreen(c.x, c.y, c.width, c.height, pixels));
        EXPECT_TRUE(pixels.argb.empty());
        EXPECT_EQ(pixels.width, 0);
    }
}

TEST_F(ScreenCaptureTest, PassingWindowsAreTheShownOverrideRedirectOnesClippedToTheScreen)
{
    EXPECT_TRUE(platform::PopupWindowRects().empty());
    const ColourWindow placed(X(), 10, 10, 50, 40, 0x101010, true);
    const ColourWindow popup(X(), 428, 360, 168, 48, 0xC0C0C0);
    auto edge = std::make_unique<ColourWindow>(X(), 1000, -20, 60, 50, 0x808080);
    std::vector<platform::DeskRect> rects = platform::PopupWindowRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(std::tuple(rects[0].left, rects[0].top, rects[0].right, rects[0].bottom), std::tuple(428, 360, 596, 408));
    EXPECT_EQ(std::tuple(rects[1].left, rects[1].top, rects[1].right, rects[1].bottom), std::tuple(1000, 0, 1024, 30));
    // Gone, it is no longer listed.
    edge.reset();
    rects = platform::PopupWindowRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, 428);
}

TEST(ScreenCaptureNoDisplayTest, NothingWithoutADisplay)
{
    const ScopedEnv display("DISPLAY");
    unsetenv("DISPLAY");
    ScreenPixels pixels;
    EXPECT_FALSE(CaptureScreen(0, 0, 10, 10, pixels));
    int w = 0, h = 0;
    EXPECT_FALSE(platform::GetScreenSizeX11(w, h));
    EXPECT_TRUE(platform::PopupWindowRects().empty());
    EXPECT_FALSE(platform::InstallHook("Vyk_Twirlet"));
    platform::PollHook();
    platform::UninstallHook();
}

class DeskWatcherTest : public PrivateDisplayTest {
protected:
    void SetUp() override
    {
        PrivateDisplayTest::SetUp();
        setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1);
        bool existed = false;
        ASSERT_TRUE(m_event.Create("Vyk_Twirlet", existed));
    }
    void TearDown() override
    {
        platform::UninstallHook();
        PrivateDisplayTest::TearDown();
    }

    void ChangeRootProperty(const char* name, Atom type, long value)
    {
        Display* display = X();
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), type, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(display, False);
    }

    // Runs the watcher until the event is set or the time is up.
    bool SetWithin(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            platform::PollHook();
            if (m_event.PollAndReset())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    ScopedEnv m_runtime{"XDG_RUNTIME_DIR"};
    platform::CDeskEvent m_event;
};

TEST_F(DeskWatcherTest, ANewWallpaperOrWorkspaceSetsTheEvent)
{
    ASSERT_TRUE(platform::InstallHook("Vyk_Twirlet"));
    EXPECT_FALSE(SetWithin(std::chrono::milliseconds(50)));
    struct Case {
        const char* property;
        Atom type;
        bool sets;
    };
    const Case cases[] = {
        {"_XROOTPMAP_ID", XA_PIXMAP, true},
        {"_NET_CURRENT_DESKTOP", XA_CARDINAL, true},
        {"_NET_ACTIVE_WINDOW", XA_WINDOW, false},
        {"_TARNWICK_UNRELATED", XA_CARDINAL, false},
    };
    long value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        ChangeRootProperty(c.property, c.type, ++value);
        EXPECT_EQ(SetWithin(std::chrono::milliseconds(c.sets ? 5000 : 200)), c.sets);
        EXPECT_FALSE(m_event.PollAndReset());
    }

    // Gone with UninstallHook.
    platform::UninstallHook();
    ChangeRootProperty("_XROOTPMAP_ID", XA_PIXMAP, ++value);
    EXPECT_FALSE(SetWithin(std::chrono::milliseconds(200)));
}

// A new screen size, made by RandR.
TEST_F(DeskWatcherTest, ANewScreenSizeSetsTheEvent)
{
    Display* x = X();
    ASSERT_TRUE(platform::InstallHook("Vyk_Twirlet"));
    EXPECT_FALSE(SetWithin(std::chrono::milliseconds(50)));

    // The server's one mode gives way to a smaller one, and the screen follows.
    const Window root = DefaultRootWindow(x);
    XRRScreenResources* resources = XRRGetScreenResources(x, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->ncrtc, 1);
    ASSERT_GE(resources->noutput, 1);
    char name[] = "480x360";
    XRRModeInfo mode{};
    mode.width = 480;
    mode.height = 360;
    mode.hTotal = 480;
    mode.vTotal = 360;
    mode.dotClock = 480ul * 360ul * 60ul;
    mode.name = name;
    mode.nameLength = sizeof name - 1;
    const RRMode smaller = XRRCreateMode(x, root, &mode);
    XRRAddOutputMode(x, resources->outputs[0], smaller);
    EXPECT_EQ(XRRSetCrtcConfig(x, resources, resources->crtcs[0], CurrentTime, 0, 0, smaller, RR_Rotate_0,
                               resources->outputs, 1),
              0);
    XRRSetScreenSize(x, root, 480, 360, 127, 95);
    XSync(x, False);
    XRRFreeScreenResources(resources);
    EXPECT_TRUE(SetWithin(std::chrono::seconds(5)));
    // The screen's notices of the one change set it once.
    EXPECT_FALSE(SetWithin(std::chrono::milliseconds(200)));
    // The capture is clipped to the new size.
    int w = 0, h = 0;
    ASSERT_TRUE(platform::GetScreenSizeX11(w, h));
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 360);
    ScreenPixels pixels;
    ASSERT_TRUE(CaptureScreen(470, 350, 20, 20, pixels));
    EXPECT_EQ(pixels.width, 10);
    EXPECT_EQ(pixels.height, 10);
    platform::UninstallHook();
}

} // namespace
