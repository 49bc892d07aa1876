// The companion's avatar standing on the desktop, in the real program under
// an X server of the test's own whose root shows a picture of the test's:
// beside the figure the avatar window shows the piece of that picture under
// it at each of its sizes and wherever it is dragged, and neither a refresh nor hiding and showing it
// again bakes the avatar into the desktop it keeps, nor does the login
// dialog that stands in its place after a dropped connection, nor a desktop
// of before kept under a window while the wallpaper changed, nor a window
// manager's popup of the workspace just entered.
#include "tests/e2e/CompanionScript.h"

namespace {

using namespace e2e;

constexpr int kScreenW = 1024, kScreenH = 768;
// The figure stands in the middle; these columns at each side are beside it.
constexpr int kSide = 12;

// Every pixel its own colour, so a piece taken from the wrong place shows.
std::uint32_t RootPixel(int x, int y)
{
    return 0xFF000000u | std::uint32_t(x & 0xFF) << 16 | std::uint32_t(y & 0xFF) << 8 |
           std::uint32_t((x >> 8) * 50 + (y >> 8) * 13 + 7);
}

class CompanionAvatarTest : public ScriptedCompanionTest {
protected:
    // The root's picture, as a wallpaper tool sets it: the root's background
    // and the pixmap's id in _XROOTPMAP_ID. `wallpaper` picks the test's
    // picture (0) or another of every pixel its own colour too (1).
    void PaintRoot(int wallpaper = 0)
    {
        m_xor = wallpaper == 0 ? 0 : 0x00FFFFFFu;
        Display* d = m_desk->X();
        const int screen = DefaultScreen(d);
        const ::Window root = RootWindow(d, screen);
        const Pixmap pixmap = XCreatePixmap(d, root, kScreenW, kScreenH, unsigned(DefaultDepth(d, screen)));
        XImage* image = XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, 0,
                                     nullptr, kScreenW, kScreenH, 32, 0);
        image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * kScreenH));
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x)
                XPutPixel(image, x, y, Pixel(x, y) & 0xFFFFFF);
        const GC gc = XCreateGC(d, pixmap, 0, nullptr);
        XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, kScreenW, kScreenH);
        XSetWindowBackgroundPixmap(d, root, pixmap);
        XClearWindow(d, root);
        const long id = long(pixmap);
        XChangeProperty(d, root, XInternAtom(d, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&id), 1);
        XSync(d, False);
        XFreeGC(d, gc);
        XDestroyImage(image);
        XFreePixmap(d, pixmap);
    }
    // A root of black before any wallpaper is drawn.
    void PaintBlack()
    {
        Display* d = m_desk->X();
        XSetWindowBackground(d, DefaultRootWindow(d), BlackPixel(d, DefaultScreen(d)));
        XClearWindow(d, DefaultRootWindow(d));
        XSync(d, False);
    }
    std::uint32_t Pixel(int x, int y) const { return RootPixel(x, y) ^ m_xor; }
    std::uint32_t m_xor = 0;
    // The avatar window shows the root's piece under it beside the figure,
    // and the figure in the middle.
    bool ShowsThePieceUnder(const Shown& w)
    {
        const platform::Image shot = m_desk->Shot(w.x, w.y, w.w, w.h);
        if (shot.Empty())
            return false;
        for (int y = 0; y < w.h; ++y)
            for (int x = 0; x < kSide; ++x)
                if (shot.At(std::uint32_t(x), std::uint32_t(y)) != Pixel(w.x + x, w.y + y) ||
                    shot.At(std::uint32_t(w.w - 1 - x), std::uint32_t(y)) != Pixel(w.x + w.w - 1 - x, w.y + y))
                    return false;
        int figure = 0;
        for (int y = 0; y < w.h; ++y)
            for (int x = kSide; x < w.w - kSide; ++x)
                figure += shot.At(std::uint32_t(x), std::uint32_t(y)) != Pixel(w.x + x, w.y + y);
        return figure > w.w * w.h / 30;
    }
    // How many pixels of the window are not the root's under it: the figure's.
    int FigureArea(const Shown& w)
    {
        const platform::Image shot = m_desk->Shot(w.x, w.y, w.w, w.h);
        int area = 0;
        for (int y = 0; y < int(shot.height); ++y)
            for (int x = 0; x < int(shot.width); ++x)
                area += shot.At(std::uint32_t(x), std::uint32_t(y)) != Pixel(w.x + x, w.y + y);
        return area;
    }
    // An arrow key held on the avatar window for `held`.
    void HoldKey(::Window window, KeySym key, std::chrono::milliseconds held)
    {
        m_desk->Focus(window);
        Display* d = m_desk->X();
        const KeyCode code = XKeysymToKeycode(d, key);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(held);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(300ms);
    }
    // Pressed at a point of the window and carried by (dx, dy) in steps,
    // the pointer coming in from outside as a hand's would; whether the
    // window came along.
    bool Drag(int fromX, int fromY, int dx, int dy)
    {
        Display* d = m_desk->X();
        const Shown start = AvatarShown();
        XTestFakeMotionEvent(d, -1, 2, 2, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(150ms);
        XTestFakeMotionEvent(d, -1, fromX, fromY, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(300ms);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(300ms);
        for (int i = 1; i <= 10; ++i) {
            XTestFakeMotionEvent(d, -1, fromX + dx * i / 10, fromY + dy * i / 10, CurrentTime);
            XFlush(d);
            std::this_thread::sleep_for(100ms);
        }
        const bool moved = Within(5s, [&] {
            const Shown now = AvatarShown();
            return now.x == start.x + dx && now.y == start.y + dy;
        });
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(300ms);
        return moved;
    }
    // A wallpaper drawn while the login dialog stands where the avatar will,
    // then another while the options stand beside it: the avatar comes up
    // and back on the new one, and on it where those windows stood.
    void WallpaperBehindAWindow()
    {
        // Started before the wallpaper is drawn: the root black and the login
        // dialog over it, where the avatar will stand; then the wallpaper.
        PaintBlack();
        WriteFileBytes(m_install / "TwirletConfig.dat", std::string{'\0', '\1', '\2', '\x1e', '\1', '\1'});
        ASSERT_TRUE(Start()) << Logs();
        std::this_thread::sleep_for(1s);
        PaintRoot();
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(Serve(Opening() + ToRunningScript() + "client done connect within 120000 ms\n")) << Logs();
        ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
        ASSERT_NO_FATAL_FAILURE(PressLogin());
        ASSERT_TRUE(Within(60s, [&] { return AvatarShown().id != 0; })) << Logs();
        // The avatar comes up on the wallpaper, where the dialog stood as well.
        EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();
        EXPECT_TRUE(Eventually([&] {
            const Shown w = AvatarShown();
            return m_desk->Shot(w.x, w.y, w.w, w.h);
        }, "companion_avatar_desktop.png")) << Logs();

        // Another wallpaper while the options stand beside the avatar: the
        // avatar comes back on it, and carried over the options' place once
        // they are closed it stands on the new wallpaper there too.
        ASSERT_TRUE(Command(kOptions) && Within(5s, [&] { return Options().id != 0; })) << Logs();
        const Shown options = Options();
        PaintRoot(1);
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();
        m_desk->Click(options.x + 186 + 35, options.y + 135 + 11);
        ASSERT_TRUE(Within(5s, [&] { return Options().id == 0; })) << Logs();
        std::this_thread::sleep_for(1s);
        const Shown before = AvatarShown();
        ASSERT_LT(before.x + before.w, options.x + options.w);
        ASSERT_TRUE(Drag(before.x + 128, before.y + 128, 200, 0)) << AvatarShown().x << "," << AvatarShown().y;
        EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();

        ASSERT_TRUE(Cue());
        const std::string verdict = Verdict();
        EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
    }
    Shown Options() { return m_desk->Find(kOptionsW, kOptionsH); }
    Shown AvatarShown() { return m_desk->Find(kAvatarSize, kAvatarSize); }
};

TEST_F(CompanionAvatarTest, TheAvatarStandsOnTheDesktopAtEverySizeAndNeverOnItself)
{
    PaintRoot();
    ASSERT_NO_FATAL_FAILURE(ToRunning("client done connect within 120000 ms\n"));
    const ::Window avatar = Avatar();
    ASSERT_NE(AvatarShown().id, 0u);
    EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();
    const int frontArea = FigureArea(AvatarShown());
    EXPECT_TRUE(Eventually([&] {
        const Shown w = AvatarShown();
        return m_desk->Shot(w.x, w.y, w.w, w.h);
    }, "companion_avatar_desktop.png")) << Logs();

    // Dragged, the window takes the piece of its new place with it.
    {
        const Shown before = AvatarShown();
        ASSERT_TRUE(Drag(before.x + 128, before.y + 128, -230, 150)) << AvatarShown().x << "," << AvatarShown().y;
        EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();
    }

    // The options' 小 and 中: the window at that size shows the piece under it.
    ASSERT_TRUE(Command(kOptions) && Within(5s, [&] { return Options().id != 0; })) << Logs();
    const Shown options = Options();
    for (const auto& [boxX, side] : {std::pair{107, 128}, {160, 192}}) {
        const int size = side;
        SCOPED_TRACE(size);
        m_desk->Click(options.x + boxX + 6, options.y + 48 + 6);
        ASSERT_TRUE(Within(5s, [&] { return m_desk->Find(size, size).id != 0; })) << Logs();
        EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(m_desk->Find(size, size)); })) << Logs();
    }
    // 取消修改 puts the large size back.
    m_desk->Click(options.x + 186 + 35, options.y + 135 + 11);
    ASSERT_TRUE(Within(5s, [&] { return AvatarShown().id != 0 && Options().id == 0; })) << Logs();
    EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();

    // 刷新 takes the desktop again while the window is away.
    ASSERT_TRUE(Command(kRefresh)) << Logs();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Within(10s, [&] { return m_desk->Mapped(avatar) && ShowsThePieceUnder(AvatarShown()); }))
        << Logs();
    // Turned side on and back: the new desktop holds no front view of it.
    HoldKey(avatar, XK_Right, 900ms);
    EXPECT_TRUE(Within(5s, [&] { return FigureArea(AvatarShown()) < frontArea * 8 / 10; }))
        << FigureArea(AvatarShown()) << " of " << frontArea;
    HoldKey(avatar, XK_Left, 900ms);

    // Hidden and shown from the tray: the desktop taken on the way back
    // holds no avatar.
    for (const bool shownAfter : {false, true}) {
        SCOPED_TRACE(shownAfter);
        ASSERT_TRUE(m_watcher.Activate(0, 0));
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(m_watcher.Activate(0, 0));
        EXPECT_TRUE(Within(5s, [&] { return m_desk->Mapped(avatar) == shownAfter; })) << Logs();
        std::this_thread::sleep_for(700ms);
    }
    EXPECT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();
    // Turned side on by the right arrow (0.1 degree a millisecond), the
    // figure covers less of the window: no front view of it stayed behind
    // in the desktop the window shows.
    HoldKey(avatar, XK_Right, 900ms);
    EXPECT_TRUE(Within(5s, [&] { return FigureArea(AvatarShown()) < frontArea * 8 / 10; }))
        << FigureArea(AvatarShown()) << " of " << frontArea;
    EXPECT_TRUE(ShowsThePieceUnder(AvatarShown()));
}

TEST_F(CompanionAvatarTest, AfterADroppedConnectionTheNewLoginStandsOnTheDesktopNotOnTheLoginDialog)
{
    PaintRoot();
    ASSERT_NO_FATAL_FAILURE(ToRunning("client seen connect within 60000 ms\nclose\naccept\n" + AgainToRunningScript() +
                                      "client done connect within 120000 ms\n"));
    ASSERT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();
    const int frontArea = FigureArea(AvatarShown());

    ASSERT_TRUE(Cue());
    ASSERT_TRUE(NoticeSays("lost")) << Logs();
    ASSERT_TRUE(AnswerNotice()) << Logs();
    // The login dialog comes where the avatar stood and stays there while
    // the desktop is taken again.
    ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
    const Shown login = Login();
    const Shown place{0, (1024 - kAvatarSize) / 2, (768 - kAvatarSize) / 2, kAvatarSize, kAvatarSize};
    ASSERT_GE(login.x, place.x);
    ASSERT_LE(login.x + login.w, place.x + place.w);
    std::this_thread::sleep_for(1500ms);
    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    ASSERT_TRUE(Within(60s, [&] { return AvatarShown().id != 0; })) << Logs();

    // The figure on the desktop as before, with nothing of the dialog
    // around it.
    EXPECT_TRUE(Within(10s, [&] {
        const Shown w = AvatarShown();
        return ShowsThePieceUnder(w) && FigureArea(w) < frontArea * 11 / 10;
    })) << FigureArea(AvatarShown()) << " against " << frontArea << "\n" << Logs();
    EXPECT_TRUE(Eventually([&] {
        const Shown w = AvatarShown();
        return m_desk->Shot(w.x, w.y, w.w, w.h);
    }, "companion_avatar_desktop.png")) << Logs();

    ASSERT_TRUE(Cue());
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(CompanionAvatarTest, AWallpaperSetBehindAWindowIsTheDesktopOnceTheWindowHasGone)
{
    ASSERT_NO_FATAL_FAILURE(WallpaperBehindAWindow());
}

class CompanionAvatarWindowManagerTest : public CompanionAvatarTest {
protected:
    CompanionAvatarWindowManagerTest() { m_windowManager = true; }
    // The workspace `n`, asked of the window manager as a pager asks it.
    void SetDesktop(long n)
    {
        Display* d = m_desk->X();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = DefaultRootWindow(d);
        event.xclient.message_type = XInternAtom(d, "_NET_CURRENT_DESKTOP", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = n;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(d, False);
    }
    // Whether a window that the window manager does not place (its own
    // popup) shows over the rectangle.
    bool PopupOver(const Shown& w)
    {
        Display* d = m_desk->X();
        for (const Shown& s : m_desk->Viewable()) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d, s.id, &a) && a.override_redirect && s.x < w.x + w.w && w.x < s.x + s.w &&
                s.y < w.y + w.h && w.y < s.y + s.h)
                return true;
        }
        return false;
    }
};

TEST_F(CompanionAvatarWindowManagerTest, AWallpaperSetBehindAWindowIsTheDesktopOnceTheWindowHasGone)
{
    ASSERT_NO_FATAL_FAILURE(WallpaperBehindAWindow());
}

TEST_F(CompanionAvatarWindowManagerTest, AWorkspaceSwitchLeavesNoPopupInTheAvatarsDesktop)
{
    PaintRoot();
    ASSERT_NO_FATAL_FAILURE(ToRunning("client done connect within 120000 ms\n"));
    ASSERT_TRUE(Within(10s, [&] { return ShowsThePieceUnder(AvatarShown()); })) << Logs();
    const Shown place = AvatarShown();
    const auto shot = [&] { return m_desk->Shot(place.x, place.y, place.w, place.h); };
    EXPECT_TRUE(Eventually(shot, "companion_avatar_desktop.png")) << Logs();

    // To the next workspace and back, as a pager asks: the window manager
    // names each workspace entered in a popup over the avatar's place for
    // a while. Then twice, the second time while the first capture waits.
    for (const int switches : {1, 2}) {
        SCOPED_TRACE(switches);
        for (int i = 0; i < switches; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(500ms);
            SetDesktop(1);
            std::this_thread::sleep_for(100ms);
            SetDesktop(0);
            ASSERT_TRUE(Within(3s, [&] { return PopupOver(place); })) << Logs();
        }
        ASSERT_TRUE(Within(10s, [&] { return !PopupOver(place); })) << Logs();
        // The avatar back where it stood, on the desktop, nothing of the
        // popup under it.
        EXPECT_TRUE(Within(10s, [&] {
            const Shown now = AvatarShown();
            return now.id != 0 && now.x == place.x && now.y == place.y && ShowsThePieceUnder(now);
        })) << Logs();
        EXPECT_TRUE(Eventually(shot, "companion_avatar_desktop.png")) << Logs();
    }
}

} // namespace
