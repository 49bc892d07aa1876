// The desktop companion's jukebox as a player uses it: opened from the tray
// menu in the running state, the server's songs in its rows, a song picked
// and played, the paid play confirmed in the notice, the request on the
// wire byte for byte, and the server's answers: accepted, the coupon count
// one less when the jukebox comes back; refused for want of coupons or for
// the song, each with its notice; the play's notice gone with a dropped
// session; and under a window manager those notices over the jukebox.
#include "tests/e2e/CompanionScript.h"

namespace {

using namespace e2e;

// 3805 accepted: result 0, the song and the keyboard chart's header as the
// development server keeps it for the song (the second of the pair in its
// charts folder), which the companion's copy of the chart passes.
std::string PlayAcceptedHex(std::int32_t song)
{
    const std::string pair = ReadFileBytes(BuiltProgram("tools/devserver/charts") / (std::to_string(10001 + song) + ".hdr"));
    return I32(0) + I32(song) + Hex(pair.substr(pair.size() / 2));
}

class CompanionJukeboxTest : public ScriptedCompanionTest {
protected:
    void SetUp() override
    {
        ScriptedCompanionTest::SetUp();
        // The song list, the charts and the music the jukebox and the dance
        // read from the installation's folder.
        fs::create_directories(m_install / "music");
        fs::copy(BuiltProgram("install") / "music", m_install / "music", fs::copy_options::recursive);
    }
    Shown Jukebox() { return m_desk->Find(kJukeboxW, kJukeboxH); }

    // The tray's 点唱机, and the jukebox shown.
    Shown OpenJukebox()
    {
        if (!Command(kJukebox))
            return {};
        Within(10s, [&] { return Jukebox().id != 0; });
        return Jukebox();
    }
    void ClickAt(const Shown& window, int x, int y) { m_desk->Click(window.x + x, window.y + y); }
    // The middle of the library's row.
    void ClickRow(const Shown& jukebox, int row) { ClickAt(jukebox, 10 + 100, 87 + row * 14 + 7); }
    // 播放.
    void PressPlay(const Shown& jukebox) { ClickAt(jukebox, 305 + 15, 271 + 10); }
    // OK of the confirming notice, which stands beside its Cancel; whether
    // that notice went (the server's refusal may already show another).
    bool ConfirmPlay()
    {
        const Shown n = Notice();
        return Retried([&] { m_desk->Click(n.x + 40 + 28, n.y + 108 + 10); },
                       [&] { return !m_desk->Mapped(n.id); }, 5s, 2);
    }
};

TEST_F(CompanionJukeboxTest, ASongPickedInTheLibraryIsPaidForAndTheServersAnswersAreShown)
{
    // 3804 names the song with bit 24 set: song 0 and song 1.
    const std::string script = "client jukebox connect within 60000 ms\n"
                               "expect 3804 enc 00000001 within 60000 ms\n"
                               "send 3805 enc " + PlayAcceptedHex(0) + "\n"
                               "expect 3804 enc 01000001 within 60000 ms\n"
                               "send 3805 enc " + I32(1) + "\n"
                               "expect 3804 enc 01000001 within 60000 ms\n"
                               "send 3805 enc " + I32(2) + "\n"
                               "client done connect within 60000 ms\n"
                               "expect 3806 enc within 60000 ms\n"
                               "send 3807 enc " + I32(0) + "\n"
                               "expect-close\n";
    ASSERT_NO_FATAL_FAILURE(ToRunning(script));
    // The bulletin's scrolling is left to settle before the menu opens.
    std::this_thread::sleep_for(500ms);
    Shown jukebox = OpenJukebox();
    ASSERT_NE(jukebox.id, 0u) << Logs();
    // The server's songs in the library's rows, the coupons of the record.
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(jukebox.x, jukebox.y, kJukeboxW, kJukeboxH); },
                           "companion_jukebox_library.png"))
        << Logs();
    // The play-list tab, empty yet: the boxes of repeat, random and select
    // all, each after its caption.
    ClickAt(jukebox, 66 + 31, 35 + 11);
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(jukebox.x, jukebox.y, kJukeboxW, kJukeboxH); },
                           "companion_jukebox_playlist.png"))
        << Logs();
    ClickAt(jukebox, 3 + 31, 35 + 11);

    // The first song played: the notice asks before the coupon is spent.
    ClickRow(jukebox, 0);
    PressPlay(jukebox);
    ASSERT_TRUE(NoticeSays("jukebox_confirm", true)) << Logs();
    ASSERT_TRUE(Cue());
    ASSERT_TRUE(ConfirmPlay()) << Logs();
    // The request goes and the jukebox steps aside for the dance.
    ASSERT_TRUE(Within(10s, [&] { return Jukebox().id == 0; })) << Logs();

    // Back, it shows the coupon the accepted play took and the play list
    // of that one song.
    std::this_thread::sleep_for(1s);
    jukebox = OpenJukebox();
    ASSERT_NE(jukebox.id, 0u) << Logs();
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(jukebox.x + 238, jukebox.y + 39, 60, 15); },
                           "companion_jukebox_coupons.png"))
        << Logs();

    // The second song, refused for want of coupons, then for the song.
    for (const char* notice : {"jukebox_no_coupons", "jukebox_song_error"}) {
        SCOPED_TRACE(notice);
        jukebox = Jukebox().id != 0 ? Jukebox() : OpenJukebox();
        ASSERT_NE(jukebox.id, 0u) << Logs();
        ClickRow(jukebox, 1);
        PressPlay(jukebox);
        ASSERT_TRUE(NoticeSays("jukebox_confirm_again", true)) << Logs();
        ASSERT_TRUE(ConfirmPlay()) << Logs();
        ASSERT_TRUE(NoticeSays(notice)) << Logs();
        ASSERT_TRUE(AnswerNotice()) << Logs();
    }
    // 退出 with the jukebox made: the logout's notice, then the program ends
    // well, its jukebox's listener taken out with it.
    ASSERT_NO_FATAL_FAILURE(QuitAtTheScriptsEnd());
}

// The server drops while the play's notice asks about the coupon: once the
// lost connection's notice is read, the session's jukebox goes and its
// question with it, and the next session comes up with neither.
TEST_F(CompanionJukeboxTest, APlaysNoticeGoesWithTheSessionTheServerDropped)
{
    const std::string script = "client drop connect within 60000 ms\n"
                               "close\n"
                               "accept\n" +
                               AgainToRunningScript() +
                               "client done connect within 60000 ms\n"
                               "expect 3806 enc within 60000 ms\n"
                               "send 3807 enc " + I32(0) + "\n"
                               "expect-close\n";
    ASSERT_NO_FATAL_FAILURE(ToRunning(script));
    std::this_thread::sleep_for(500ms);
    const Shown jukebox = OpenJukebox();
    ASSERT_NE(jukebox.id, 0u) << Logs();
    ClickRow(jukebox, 0);
    PressPlay(jukebox);
    ASSERT_TRUE(NoticeSays("jukebox_confirm", true)) << Logs();
    const ::Window confirm = Notice().id;

    // The drop's notice comes in the middle of the screen, beside the one
    // over the jukebox; its OK.
    ASSERT_TRUE(Cue());
    const int lostX = (1024 - kNoticeW) / 2, lostY = (768 - kNoticeH) / 2;
    const auto lost = [&] {
        for (const Shown& s : m_desk->Viewable())
            if (s.w == kNoticeW && s.h == kNoticeH && s.x == lostX && s.y == lostY)
                return s;
        return Shown{};
    };
    ASSERT_TRUE(Within(30s, [&] { return lost().id != 0; })) << Logs();
    ASSERT_TRUE(Retried([&] { m_desk->Click(lostX + 80 + 20, lostY + 108 + 10); },
                        [&] { return lost().id == 0; }, 5s, 2))
        << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
    EXPECT_TRUE(Within(5s, [&] { return !m_desk->Mapped(confirm) && Notice().id == 0; }))
        << "the play's notice stayed with the login";
    EXPECT_EQ(Jukebox().id, 0u);

    // Logged in again: the avatar back, no notice and no jukebox.
    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    ASSERT_TRUE(Within(60s, [&] { return m_desk->Find(kAvatarSize, kAvatarSize).id != 0; })) << Logs();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Notice().id, 0u);
    EXPECT_EQ(Jukebox().id, 0u);
    ASSERT_NO_FATAL_FAILURE(QuitAtTheScriptsEnd());
}

// A window manager frames the companion's windows, and the notices of the
// jukebox still come up over the middle of the jukebox: the confirming one
// over the jukebox shown, the refusal for want of coupons where the jukebox
// stood when it stepped aside for the dance. Each notice holds the player
// until it is answered, so one put in a corner of the screen is all the
// player can reach.
TEST_F(CompanionJukeboxTest, UnderAWindowManagerTheJukeboxsNoticesStandOverTheJukebox)
{
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());

    const std::string script = "client jukebox connect within 60000 ms\n"
                               "expect 3804 enc 00000001 within 60000 ms\n"
                               "send 3805 enc " + I32(1) + "\n"
                               "client done connect within 60000 ms\n"
                               "expect 3806 enc within 60000 ms\n"
                               "send 3807 enc " + I32(0) + "\n"
                               "expect-close\n";
    ASSERT_NO_FATAL_FAILURE(ToRunning(script));
    // The bulletin's scrolling is left to settle before the menu opens.
    std::this_thread::sleep_for(500ms);
    const Shown jukebox = OpenJukebox();
    ASSERT_NE(jukebox.id, 0u) << Logs();
    const int middleX = jukebox.x + (kJukeboxW - kNoticeW) / 2, middleY = jukebox.y + (kJukeboxH - kNoticeH) / 2;

    // The first click on the jukebox just come up is the one that gives it
    // the focus, and it picks the row all the same.
    ClickRow(jukebox, 0);
    PressPlay(jukebox);
    ASSERT_TRUE(NoticeSays("jukebox_confirm", true)) << Logs();
    const Shown confirm = Notice();
    EXPECT_EQ(confirm.x, middleX);
    EXPECT_EQ(confirm.y, middleY);

    ASSERT_TRUE(Cue());
    ASSERT_TRUE(ConfirmPlay()) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Jukebox().id == 0; })) << Logs();
    ASSERT_TRUE(NoticeSays("jukebox_no_coupons")) << Logs();
    const Shown refusal = Notice();
    EXPECT_EQ(refusal.x, middleX);
    EXPECT_EQ(refusal.y, middleY);
    ASSERT_TRUE(AnswerNotice()) << Logs();

    ASSERT_NO_FATAL_FAILURE(QuitAtTheScriptsEnd());
}

} // namespace
