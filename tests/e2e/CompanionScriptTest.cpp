// The desktop companion as a player runs it: the real program under an X
// server of the test's own, with a session bus and a tray watcher of its
// own, against a script of the development server that checks every
// request byte for byte. The login typed into the dialog, each refusal's
// notice and the login again on the same connection; a connection that
// never comes and one the server drops, the latter under the experience
// notice, or while running, when every window goes with the session; the
// keep-alive answered under the login, a notice and the menu; the whole
// sequence to the running state with the configuration in three pieces and
// the bulletin scrolling, the quarter-hour report, every command of the
// tray menu before and in the running state, the menu on a right click
// once the tray is gone, the logout; and the switch to the game through
// the program beside the companion's own, which hides every other
// companion's avatar.
#include "tests/e2e/CompanionScript.h"

namespace {

using namespace e2e;

class CompanionScriptTest : public ScriptedCompanionTest {};

// The refusals of 1001 in the order the test meets them, with the picture of
// each one's notice.
struct Refusal {
    std::string payload;
    const char* picture;
};

TEST_F(CompanionScriptTest, TypedLoginIsSentAndEachRefusalShowsItsNoticeThenAsksAgainOnTheSameConnection)
{
    const std::vector<Refusal> refusals = {
        {I32(-1), "database"}, {I32(-2), "password"}, {I32(-3), "online"},     {I32(-4), "banned"},
        {I32(-5), "version"},  {I32(7), "failed"},    {CompanionAcceptedHex(0), "nocharacter"},
    };
    std::string script = Opening();
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        script += "send 1001 enc " + refusals[i].payload + "\n";
        // Under the first notice the server's keep-alive is answered.
        if (i == 0)
            script += "client notice connect within 30000 ms\nsend 10000 plain\nexpect 10001 plain\n";
        if (i + 1 < refusals.size())
            script += "expect 1000 plain " + LoginHex("tester", "pw") + " within 60000 ms\n";
    }
    // And under the login dialog and the menu.
    script += "client login connect within 30000 ms\nsend 10000 plain\nexpect 10001 plain\n"
              "client menu connect within 30000 ms\nsend 10000 plain\nexpect 10001 plain\nexpect-close\n";
    ASSERT_TRUE(Start()) << Logs();
    ASSERT_TRUE(Serve(script)) << Logs();

    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", true));
    // The name, the password's stars and the tick.
    EXPECT_TRUE(Eventually([&] {
        const Shown l = Login();
        return m_desk->Shot(l.x, l.y, kLoginW, kLoginH);
    }, "companion_login_typed.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    // The remembered name alone, without a terminator.
    EXPECT_EQ(ReadFileBytes(m_install / "login.dat"), "tester");

    for (std::size_t i = 0; i < refusals.size(); ++i) {
        SCOPED_TRACE(refusals[i].picture);
        ASSERT_TRUE(NoticeSays(refusals[i].picture)) << Logs();
        if (i == 0) {
            ASSERT_TRUE(Cue());
        }
        ASSERT_TRUE(AnswerNotice()) << Logs();
        // The login again, the name remembered.
        ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
        if (i + 1 < refusals.size()) {
            ASSERT_NO_FATAL_FAILURE(TypePassword("pw"));
            ASSERT_NO_FATAL_FAILURE(PressLogin());
        }
    }
    ASSERT_TRUE(Cue());
    ASSERT_NE(OpenMenu(600, 100).id, 0u) << Logs();
    ASSERT_TRUE(Cue());
    // 退出 before the running state ends the program at once, once the
    // keep-alive has had its moment.
    std::this_thread::sleep_for(500ms);
    const Shown menu = Menu();
    ASSERT_NE(menu.id, 0u);
    m_desk->Click(menu.x + kMenuW / 2, menu.y + MenuRowY(kQuit));
    EXPECT_EQ(m_companion.Wait(20s), std::optional<int>(0)) << Logs();
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(CompanionScriptTest, AConnectionThatNeverComesFailsAfterThirtySecondsAndTheMenuWaitsForTheRunningState)
{
    // Nothing listens at the port: the attempt is refused where the
    // companion does not look, and only its time-out tells.
    ASSERT_TRUE(Start()) << Logs();
    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    // The real time passing counts as well: a few seconds are left for it.
    std::this_thread::sleep_for(500ms);
    ASSERT_NO_FATAL_FAILURE(Advance(m_companion, 27000));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(Notice().id, 0u) << "no failure before the thirty seconds";
    ASSERT_NO_FATAL_FAILURE(Advance(m_companion, 4000));
    ASSERT_TRUE(NoticeSays("connect_failed")) << Logs();
    ASSERT_TRUE(AnswerNotice()) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();

    // Before the running state the commands that need it do nothing: no
    // window comes besides the login dialog, the avatar stays away.
    for (const int row : {kPause, kWardrobe, kJukebox, kOptions, kRefresh, kHide}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(Command(row)) << Logs();
        std::this_thread::sleep_for(400ms);
        const std::vector<Shown> shown = m_desk->Viewable();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].w, kLoginW);
    }
    // The menu opens at the point asked, centred on it.
    const Shown menu = OpenMenu(300, 200);
    EXPECT_EQ(menu.x, 300 - kMenuW / 2);
    EXPECT_EQ(menu.y, 200);
    m_desk->Click(menu.x + kMenuW / 2, menu.y + MenuRowY(kQuit));
    EXPECT_EQ(m_companion.Wait(20s), std::optional<int>(0)) << Logs();
}

TEST_F(CompanionScriptTest, AConnectionDroppedUnderTheExperienceNoticeIsToldOnceAndTheLoginComesAgain)
{
    ASSERT_TRUE(Start()) << Logs();
    ASSERT_TRUE(Serve(Opening() + "send 1001 enc " + CompanionAcceptedHex(1) +
                      "\n"
                      "client seen connect within 30000 ms\n"
                      "send 10000 plain\n"
                      "expect 10001 plain\n"
                      "close\n"))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    // The experience notice of a fresh options file, with its tick box.
    ASSERT_TRUE(NoticeSays("experience", true)) << Logs();
    ASSERT_TRUE(Cue());
    // The lost connection's notice over it, one only.
    ASSERT_TRUE(Within(20s, [&] { return m_desk->Count(kNoticeW, kNoticeH) == 2; })) << Logs();
    EXPECT_TRUE(NoticeSays("lost")) << Logs();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(m_desk->Count(kNoticeW, kNoticeH), 2);
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
    // Read, it resets the session: the login again.
    ASSERT_TRUE(AnswerNotice()) << Logs();
    EXPECT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
    EXPECT_EQ(m_desk->Count(kNoticeW, kNoticeH), 1);
    EXPECT_TRUE(m_companion.Running());
}

TEST_F(CompanionScriptTest, RunsWithTheBulletinReportsEveryQuarterHourAndEveryMenuCommandActs)
{
    // A 1-experience answer to the quarter-hour report and one of 15 to the
    // logout's: 16 in the notice.
    ASSERT_NO_FATAL_FAILURE(ToRunning("expect 3806 enc within 60000 ms\n"
                                      "send 3807 enc " + I32(1) +
                                      "\n"
                                      "expect 3806 enc within 120000 ms\n"
                                      "send 3807 enc " + I32(15) +
                                      "\n"
                                      "client bye connect within 60000 ms\n"
                                      "expect-close\n"));
    const ::Window avatar = Avatar();
    const Shown shown = m_desk->Find(kAvatarSize, kAvatarSize);
    EXPECT_EQ(shown.x, (1024 - kAvatarSize) / 2);
    EXPECT_EQ(shown.y, (768 - kAvatarSize) / 2);
    // The configuration came whole in its three pieces.
    EXPECT_GT(ReadFileBytes(m_install / "serverconfig.dat").size(), 200u);

    // The bulletin scrolls at the screen's top-right corner: its blue strip
    // with white text that moves.
    ASSERT_TRUE(Within(10s, [&] { return m_desk->Find(kBulletinW, kBulletinH).id != 0; })) << Logs();
    const Shown strip = m_desk->Find(kBulletinW, kBulletinH);
    EXPECT_EQ(strip.x, 1024 - kBulletinW);
    EXPECT_EQ(strip.y, 0);
    std::size_t blue = 0, white = 0;
    const auto count = [&](const platform::Image& shot) {
        blue = white = 0;
        for (const std::uint32_t p : shot.pixels) {
            blue += (p & 0xFFFFFF) == 0x00A4C6;
            white += (p & 0xFFFFFF) == 0xFFFFFF;
        }
    };
    // The text comes in from the strip's right end: on a loaded machine the
    // strip can stand a while before much of it is in.
    platform::Image first;
    EXPECT_TRUE(Within(10s, [&] {
        first = m_desk->Shot(strip.x, strip.y, kBulletinW, kBulletinH);
        count(first);
        return white > 50;
    }));
    // A loaded companion can draw its next step of the scroll a second or
    // more after the last.
    platform::Image later;
    EXPECT_TRUE(Within(10s, [&] {
        later = m_desk->Shot(strip.x, strip.y, kBulletinW, kBulletinH);
        return PixelsOff(first, later) > 50;
    })) << "the text moves";
    count(later);
    EXPECT_GT(blue * 2, later.pixels.size());
    EXPECT_GT(white, 50u);

    // A quarter of an hour on: the report.
    ASSERT_NO_FATAL_FAILURE(Advance(m_companion, 900500));

    // The menu's information lines: the player's nickname and coupons
    // under the online time.
    const Shown menu = OpenMenu(512, 100);
    ASSERT_NE(menu.id, 0u) << Logs();
    EXPECT_EQ(menu.x, 512 - kMenuW / 2);
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(menu.x, menu.y + 20, kMenuW, 40); }, "companion_menu_info.png"));

    // The tool windows beside the avatar: the options to its right, the
    // jukebox below them; the wardrobe, which passes the right edge there
    // and the left edge on the other side, and the screen's top and bottom
    // above and below the avatar, goes to the top-right corner, where the
    // avatar covers only a corner of its left edge.
    const struct {
        int row, w, h, x, y;
    } tools[] = {
        {kOptions, kOptionsW, kOptionsH, 640, 256},
        {kJukebox, kJukeboxW, kJukeboxH, 640, 256 + kOptionsH},
        {kWardrobe, kWardrobeW, kWardrobeH, 1024 - kWardrobeW, 0},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.row);
        ASSERT_TRUE(Command(tool.row)) << Logs();
        ASSERT_TRUE(Within(5s, [&] { return m_desk->Find(tool.w, tool.h).id != 0; })) << Logs();
        const Shown window = m_desk->Find(tool.w, tool.h);
        EXPECT_EQ(window.x, tool.x);
        EXPECT_EQ(window.y, tool.y);
    }

    // 刷新 takes the avatar away for a new picture of the desktop under it,
    // and shows it again.
    XSelectInput(m_desk->X(), avatar, StructureNotifyMask);
    XSync(m_desk->X(), True);
    ASSERT_TRUE(Command(kRefresh)) << Logs();
    bool unmapped = false, mapped = false;
    Within(10s, [&] {
        while (XPending(m_desk->X())) {
            XEvent e;
            XNextEvent(m_desk->X(), &e);
            unmapped = unmapped || (e.type == UnmapNotify && e.xunmap.window == avatar);
            mapped = mapped || (unmapped && e.type == MapNotify && e.xmap.window == avatar);
        }
        return mapped;
    });
    EXPECT_TRUE(unmapped);
    EXPECT_TRUE(mapped);

    // The tray's double click hides the avatar, the next shows it again.
    // The companion times the two clicks as it reads them, and a loaded one
    // can read them a long frame apart, as two single clicks that only
    // bring it to the front: the pair is sent again, seconds later, while
    // the avatar stays as it was. The clicks of a pair that came too far
    // apart are each a first click, which a click seconds later does not
    // complete.
    for (const bool shownAfter : {false, true}) {
        SCOPED_TRACE(shownAfter);
        bool called = true;
        EXPECT_TRUE(Retried(
            [&] {
                called = m_watcher.Activate(0, 0) && called;
                std::this_thread::sleep_for(100ms);
                called = m_watcher.Activate(0, 0) && called;
            },
            [&] { return m_desk->Mapped(avatar) == shownAfter; }, 5s, 3))
            << Logs();
        ASSERT_TRUE(called);
        std::this_thread::sleep_for(700ms);
    }

    // The tray gone, a right click on the avatar opens the menu at the
    // pointer, centred on it; its 退出 logs out: the online time's answer
    // ends the program with its notice.
    m_watcher.Stop();
    Shown rightMenu;
    ASSERT_TRUE(Retried([&] { m_desk->Click(512, 384, 3); }, [&] { return (rightMenu = Menu()).id != 0; }, 5s, 3))
        << Logs();
    EXPECT_EQ(rightMenu.x, 512 - kMenuW / 2);
    EXPECT_EQ(rightMenu.y, 384);
    m_desk->Click(rightMenu.x + kMenuW / 2, rightMenu.y + MenuRowY(kQuit));
    ASSERT_TRUE(NoticeSays("logout")) << Logs();
    EXPECT_TRUE(m_companion.Running());
    ASSERT_TRUE(AnswerNotice()) << Logs();
    EXPECT_EQ(m_companion.Wait(20s), std::optional<int>(0)) << Logs();
    ASSERT_TRUE(Cue());
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(CompanionScriptTest, TheExperienceNoticeOfALostSessionAnsweredLateMovesNoLaterLogin)
{
    // The connection drops under the experience notice; the player logs in
    // again before reading that old notice, and reads it while the new
    // login waits for its answer: nothing is sent for the old session.
    ASSERT_TRUE(Start()) << Logs();
    ASSERT_TRUE(Serve(Opening() + "send 1001 enc " + CompanionAcceptedHex(1) +
                      "\n"
                      "client seen connect within 30000 ms\n"
                      "close\n"
                      "accept\n" +
                      Opening() + "expect nothing for 3000 ms\n"))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    ASSERT_TRUE(NoticeSays("experience", true)) << Logs();
    ASSERT_TRUE(Cue());
    ASSERT_TRUE(Within(20s, [&] { return m_desk->Count(kNoticeW, kNoticeH) == 2; })) << Logs();
    ASSERT_TRUE(AnswerNotice()) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
    ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(AnswerNotice()) << Logs();
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(CompanionScriptTest, AConnectionDroppedWhileRunningIsToldOnceTakesEveryWindowAwayAndConnectsThereAgain)
{
    // The small avatar of the options file, its top-left corner where the
    // large one's would be; the options window beside it.
    ASSERT_NO_FATAL_FAILURE(
        ToRunning("client seen connect within 60000 ms\nclose\naccept\n" + Opening("again", "pw2"), 0));
    const ::Window avatar = Avatar();
    const Shown small = m_desk->Find(128, 128);
    EXPECT_EQ(small.x, (1024 - kAvatarSize) / 2);
    EXPECT_EQ(small.y, (768 - kAvatarSize) / 2);
    ASSERT_TRUE(Command(kOptions)) << Logs();
    ASSERT_TRUE(Within(5s, [&] { return m_desk->Find(kOptionsW, kOptionsH).id != 0; })) << Logs();
    const Shown options = m_desk->Find(kOptionsW, kOptionsH);
    EXPECT_EQ(options.x, small.x + 128);
    EXPECT_EQ(options.y, small.y);
    ASSERT_TRUE(Within(10s, [&] { return m_desk->Find(kBulletinW, kBulletinH).id != 0; })) << Logs();
    ASSERT_TRUE(Cue());
    ASSERT_TRUE(NoticeSays("lost")) << Logs();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(m_desk->Count(kNoticeW, kNoticeH), 1);
    // Read, the session is reset: the avatar, the bulletin and the tool
    // window go, and the login is asked for again.
    ASSERT_TRUE(AnswerNotice()) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
    EXPECT_FALSE(m_desk->Mapped(avatar));
    EXPECT_EQ(m_desk->Find(kBulletinW, kBulletinH).id, 0u);
    EXPECT_EQ(m_desk->Find(kOptionsW, kOptionsH).id, 0u);
    EXPECT_TRUE(m_companion.Running());
    // The next login goes to the same server.
    ASSERT_NO_FATAL_FAILURE(TypeLogin("again", "pw2", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

// A copy of the companion beside a stand-in for the game that writes its
// arguments down; the network library is found through the program's
// run path, wherever the program stands.
class CompanionSwitchTest : public CompanionScriptTest {
protected:
    void SetUp() override
    {
        CompanionScriptTest::SetUp();
        if (IsSkipped())
            return;
        m_bin = Dir() / "bin";
        fs::create_directories(m_bin);
        // The companion finds its network library beside itself.
        fs::copy_file(BuiltProgram("Tarnwick/Twirlet"), m_bin / "Twirlet");
        fs::copy_file(BuiltProgram("Tarnwick/libLerko.so"), m_bin / "libLerko.so");
        WriteFileBytes(m_bin / "Tarnwick", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" +
                                               (Dir() / "argv.txt").string() + "\"\n");
    }
    void Executable(bool yes)
    {
        fs::permissions(m_bin / "Tarnwick", yes ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    }
    // The stand-in's arguments, one a line.
    std::string StandInArgs()
    {
        return (m_bin / "Tarnwick").string() + "\n127.0.0.1\n" + m_port + "\n0\n0\n";
    }
    fs::path m_bin;
};

TEST_F(CompanionSwitchTest, SwitchingRunsTheGameBesideItAndEndsOrTellsWhyNot)
{
    Executable(false);
    ASSERT_TRUE(StartCompanion(m_companion, m_bin / "Twirlet", m_install, "companion.txt")) << Logs();
    // The game cannot be run: the companion says so and runs on.
    ASSERT_TRUE(Command(kSwitch)) << Logs();
    ASSERT_TRUE(NoticeSays("switch_failed")) << Logs();
    ASSERT_TRUE(AnswerNotice()) << Logs();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(m_companion.Running());
    EXPECT_FALSE(fs::exists(Dir() / "argv.txt"));

    // It can: the game gets the server's address and two zeros, the
    // companion ends.
    Executable(true);
    ASSERT_TRUE(Command(kSwitch)) << Logs();
    EXPECT_EQ(m_companion.Wait(20s), std::optional<int>(0)) << Logs();
    EXPECT_TRUE(Within(10s, [&] { return ReadFileBytes(Dir() / "argv.txt") == StandInArgs(); }))
        << ReadFileBytes(Dir() / "argv.txt");
}

TEST_F(CompanionSwitchTest, ASecondCompanionsSwitchHidesTheFirstOnesAvatar)
{
    Executable(true);
    // The server stays, so that the first runs on.
    ASSERT_NO_FATAL_FAILURE(ToRunning("expect nothing for 120000 ms\n"));
    const ::Window avatar = Avatar();
    ASSERT_TRUE(m_desk->Mapped(avatar));
    const std::string first = m_watcher.WaitForItem(20000);

    // The second in an installation of its own, on the same desk and bus.
    const fs::path other = Dir() / "other";
    CopyInstall(other);
    ASSERT_TRUE(StartCompanion(m_second, m_bin / "Twirlet", other, "second.txt"))
        << ReadFileBytes(Dir() / "second.txt");
    std::string second;
    ASSERT_TRUE(Within(20s, [&] {
        for (const std::string& item : m_watcher.RegisteredItems())
            if (item != first)
                second = item;
        return !second.empty();
    }));
    ASSERT_TRUE(Command(kSwitch, 512, 100, second)) << ReadFileBytes(Dir() / "second.txt");
    EXPECT_EQ(m_second.Wait(20s), std::optional<int>(0)) << ReadFileBytes(Dir() / "second.txt");
    EXPECT_TRUE(Within(10s, [&] { return ReadFileBytes(Dir() / "argv.txt") == StandInArgs(); }));
    // The first hears the switch and takes its avatar away; it runs on.
    EXPECT_TRUE(Within(10s, [&] { return !m_desk->Mapped(avatar); })) << Logs();
    EXPECT_TRUE(m_companion.Running());
}

} // namespace
