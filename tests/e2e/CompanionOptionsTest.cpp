// The companion's options window as a player uses it, in the real program
// under an X server of the test's own against the development server's
// script: opened from the tray menu beside the avatar, its size boxes
// resize the avatar at once and its cancel puts the size back; the
// always-on-top box asks the desktop to take the avatar off the top; its
// volume track and its save write the options file, whose volume a dropped
// connection leaves as the player chose it. The server hears nothing of
// any of it.
#include "tests/e2e/CompanionScript.h"

#include <cstdio>

namespace {

using namespace e2e;

class CompanionOptionsTest : public ScriptedCompanionTest {
protected:
    // The window's controls, from its top-left corner.
    static constexpr int kSmallX = 107 + 6, kSizeY = 48 + 6;
    static constexpr int kTopmostX = 57 + 6, kFlagY = 112 + 6;
    static constexpr int kTrackX = 130, kTrackY = 73 + 7;
    static constexpr int kSaveX = 110 + 35, kCancelX = 186 + 35, kButtonY = 135 + 11;

    Shown Options() { return m_desk->Find(kOptionsW, kOptionsH); }
    bool OpenOptions() { return Command(kOptions) && Within(5s, [&] { return Options().id != 0; }); }
    // A key held down on the keyboard for `held`, wherever the focus is.
    void Hold(KeySym key, std::chrono::milliseconds held)
    {
        Display* d = m_desk->X();
        const KeyCode code = XKeysymToKeycode(d, key);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(held);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(300ms);
    }
    // The avatar clicked, and the keyboard's focus on it: a loaded
    // companion takes the focus some frames after the click, and a key
    // pressed before goes nowhere. A click that gave no focus in its time is
    // told and given again, as a player would.
    bool FocusAvatar(const Shown& avatar)
    {
        for (int click = 0; click < 3; ++click) {
            m_desk->Click(avatar.x + kAvatarSize / 2, avatar.y + kAvatarSize / 2);
            if (AvatarHasFocus(avatar, 4s))
                return true;
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(m_desk->X(), &focus, &revert);
            std::fprintf(stderr, "click %d on the avatar %lx left the focus on %lx\n", click + 1,
                         static_cast<unsigned long>(avatar.id), static_cast<unsigned long>(focus));
        }
        return false;
    }
    bool AvatarHasFocus(const Shown& avatar, std::chrono::milliseconds bound)
    {
        Display* d = m_desk->X();
        return Within(bound, [&] {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            // The focus may stand on a window inside the avatar's.
            for (::Window w = focus; w != 0 && w != PointerRoot;) {
                if (w == avatar.id)
                    return true;
                ::Window root = 0, parent = 0, *children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(d, w, &root, &parent, &children, &count))
                    return false;
                if (children)
                    XFree(children);
                w = parent == root ? 0 : parent;
            }
            return false;
        });
    }
    // The music's volume as 保存修改 writes it to the options file.
    int SavedVolume()
    {
        if (!OpenOptions())
            return -1;
        const Shown options = Options();
        m_desk->Click(options.x + kSaveX, options.y + kButtonY);
        int volume = -1;
        Within(5s, [&] {
            const std::string file = ReadFileBytes(m_install / "TwirletConfig.dat");
            volume = Options().id == 0 && file.size() == 6 ? std::uint8_t(file[3]) : -1;
            return volume >= 0;
        });
        return volume;
    }
};

// The keypad's + and - raise and lower the music while held, once the
// avatar has the keys: a click on it gives them, with no window manager to
// do it.
TEST_F(CompanionOptionsTest, TheKeypadsPlusAndMinusSetTheVolumeOnTheClickedAvatar)
{
    ASSERT_NO_FATAL_FAILURE(ToRunning("client done connect within 120000 ms\n"));
    const Shown avatar = m_desk->Find(kAvatarSize, kAvatarSize);
    ASSERT_NE(avatar.id, 0u);
    ASSERT_TRUE(FocusAvatar(avatar)) << Logs();
    Hold(XK_KP_Add, 450ms);
    const int raised = SavedVolume();
    EXPECT_GT(raised, 30) << Logs();
    ASSERT_TRUE(FocusAvatar(avatar)) << Logs();
    Hold(XK_KP_Subtract, 300ms);
    const int lowered = SavedVolume();
    EXPECT_GE(lowered, 0) << Logs();
    EXPECT_LT(lowered, raised) << Logs();
}

TEST_F(CompanionOptionsTest, SizesTheAvatarLiveCancelsTakesItOffTheTopAndSaves)
{
    // Nothing is sent while the options change.
    ASSERT_NO_FATAL_FAILURE(ToRunning("client done connect within 120000 ms\n"));
    const ::Window avatar = Avatar();
    ASSERT_TRUE(OpenOptions()) << Logs();
    const Shown options = Options();
    // To the avatar's right, at its top.
    EXPECT_EQ(options.x, (1024 - kAvatarSize) / 2 + kAvatarSize);
    EXPECT_EQ(options.y, (768 - kAvatarSize) / 2);
    // The file's options: large, on top, the bulletin, volume 30.
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(options.x, options.y, kOptionsW, kOptionsH); },
                           "companion_options.png"))
        << Logs();

    // 小: the avatar goes small at once, its top-left corner kept.
    m_desk->Click(options.x + kSmallX, options.y + kSizeY);
    ASSERT_TRUE(Within(5s, [&] { return m_desk->Find(128, 128).id != 0; })) << Logs();
    EXPECT_EQ(m_desk->Find(128, 128).x, (1024 - kAvatarSize) / 2);
    // 取消修改: large again, and the window goes.
    m_desk->Click(options.x + kCancelX, options.y + kButtonY);
    ASSERT_TRUE(Within(5s, [&] { return m_desk->Find(kAvatarSize, kAvatarSize).id != 0; })) << Logs();
    EXPECT_TRUE(Within(5s, [&] { return Options().id == 0; }));
    EXPECT_EQ(m_desk->Find(128, 128).id, 0u);

    // Opened again it comes back where it was, large checked as before.
    ASSERT_TRUE(OpenOptions()) << Logs();
    EXPECT_EQ(Options().x, options.x);
    EXPECT_EQ(Options().y, options.y);
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(options.x, options.y, kOptionsW, kOptionsH); },
                           "companion_options.png"))
        << Logs();

    // 窗口置顶 off: the avatar asks the desktop to take it off the top.
    Display* x = m_desk->X();
    const Atom state = XInternAtom(x, "_NET_WM_STATE", False), above = XInternAtom(x, "_NET_WM_STATE_ABOVE", False);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, True);
    m_desk->Click(options.x + kTopmostX, options.y + kFlagY);
    bool offTop = false;
    Within(5s, [&] {
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            offTop = offTop || (e.type == ClientMessage && e.xclient.window == avatar &&
                                e.xclient.message_type == state && e.xclient.data.l[0] == 0 &&
                                Atom(e.xclient.data.l[1]) == above);
        }
        return offTop;
    });
    EXPECT_TRUE(offTop) << Logs();
    XSelectInput(x, DefaultRootWindow(x), NoEventMask);

    // The volume track's eighth step, then 保存修改: the file holds the
    // notices as they were, large, volume 70, not on top, the bulletin on.
    m_desk->Click(options.x + kTrackX + 75, options.y + kTrackY);
    m_desk->Click(options.x + kSaveX, options.y + kButtonY);
    EXPECT_TRUE(Within(5s, [&] { return Options().id == 0; })) << Logs();
    const std::string saved("\x00\x01\x02\x46\x00\x01", 6);
    EXPECT_TRUE(Within(5s, [&] { return ReadFileBytes(m_install / "TwirletConfig.dat") == saved; }))
        << Hex(ReadFileBytes(m_install / "TwirletConfig.dat"));
    EXPECT_TRUE(m_desk->Mapped(avatar));

    ASSERT_TRUE(Cue());
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(CompanionOptionsTest, TheChosenVolumeOutlivesADroppedConnectionAndTheNextSave)
{
    ASSERT_NO_FATAL_FAILURE(ToRunning("client seen connect within 60000 ms\nclose\naccept\n" + AgainToRunningScript() +
                                      "client done connect within 120000 ms\n"));
    // The volume track's eighth step, saved: volume 70.
    ASSERT_TRUE(OpenOptions()) << Logs();
    Shown options = Options();
    m_desk->Click(options.x + kTrackX + 75, options.y + kTrackY);
    m_desk->Click(options.x + kSaveX, options.y + kButtonY);
    const std::string saved("\x00\x01\x02\x46\x01\x01", 6);
    ASSERT_TRUE(Within(5s, [&] { return ReadFileBytes(m_install / "TwirletConfig.dat") == saved; }))
        << Hex(ReadFileBytes(m_install / "TwirletConfig.dat"));

    // The connection drops; the player logs in again.
    ASSERT_TRUE(Cue());
    ASSERT_TRUE(NoticeSays("lost")) << Logs();
    ASSERT_TRUE(AnswerNotice()) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    ASSERT_TRUE(Within(60s, [&] { return m_desk->Find(kAvatarSize, kAvatarSize).id != 0; })) << Logs();

    // 小 and 保存修改: the new size is saved beside the volume chosen before.
    ASSERT_TRUE(OpenOptions()) << Logs();
    options = Options();
    m_desk->Click(options.x + kSmallX, options.y + kSizeY);
    m_desk->Click(options.x + kSaveX, options.y + kButtonY);
    const std::string again("\x00\x01\x00\x46\x01\x01", 6);
    EXPECT_TRUE(Within(5s, [&] { return ReadFileBytes(m_install / "TwirletConfig.dat") == again; }))
        << Hex(ReadFileBytes(m_install / "TwirletConfig.dat"));

    ASSERT_TRUE(Cue());
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
