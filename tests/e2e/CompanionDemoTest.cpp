// The desktop companion against the development server's demo world, as a
// player logs in with its accounts: an account without a character, a
// banned one and a wrong password are each told and asked again on the same
// connection; the account's own login comes up running in the world's
// companion channel, its nickname and coupons in the tray menu, and logs
// out with the online time the server answered.
#include "platform/Gbk.h"

#include "tests/e2e/CompanionDesk.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace e2e;

class CompanionDemoTest : public CompanionTest {};

namespace {

// The process's user and system time over `span`, per second of it.
double CpuSecondsPerSecond(pid_t pid, std::chrono::milliseconds span)
{
    auto read = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the command's closing parenthesis: utime is the 12th, stime the 13th.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long ticks = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i >= 12)
                ticks += std::stoll(field);
        return ticks;
    };
    const long long before = read();
    std::this_thread::sleep_for(span);
    const long long after = read();
    return double(after - before) / double(sysconf(_SC_CLK_TCK)) / (double(span.count()) / 1000.0);
}

} // namespace

TEST_F(CompanionDemoTest, TheDemoAccountsAreRefusedOrLogInAndTheCompanionRunsUntilItLogsOut)
{
    ASSERT_TRUE(Start()) << Logs();
    ASSERT_TRUE(StartServer({"--world", (BuiltProgram("install") / "world.txt").string()})) << Logs();
    const struct {
        const char* user;
        const char* password;
        const char* picture;
    } refused[] = {
        {"newbie", "newbie", "nocharacter"},
        {"banned", "banned", "banned"},
        {"dancer", "wrong", "password"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.user);
        ASSERT_NO_FATAL_FAILURE(TypeLogin(r.user, r.password, false));
        ASSERT_NO_FATAL_FAILURE(PressLogin());
        ASSERT_TRUE(NoticeSays(r.picture)) << Logs();
        ASSERT_TRUE(AnswerNotice()) << Logs();
        ASSERT_TRUE(Within(10s, [&] { return Login().id != 0; })) << Logs();
    }
    ASSERT_NO_FATAL_FAILURE(TypeLogin("dancer", "dancer", true));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    EXPECT_EQ(ReadFileBytes(m_install / "login.dat"), "dancer");

    // The experience notice of a fresh options file, ticked: it is not
    // shown again.
    ASSERT_TRUE(NoticeSays("experience", true)) << Logs();
    const Shown notice = Notice();
    m_desk->Click(notice.x + 14 + 5, notice.y + 88 + 5);
    ASSERT_TRUE(AnswerNotice()) << Logs();
    ASSERT_TRUE(Within(60s, [&] { return m_desk->Find(kAvatarSize, kAvatarSize).id != 0; })) << Logs();
    EXPECT_EQ(ReadFileBytes(m_install / "TwirletConfig.dat").substr(0, 1), std::string(1, '\0'));
    // The world's configuration of its songs, handed over whole.
    EXPECT_FALSE(ReadFileBytes(m_install / "serverconfig.dat").empty());
    // With its dialogs gone and the avatar hidden by the tray's double
    // click, the companion sleeps between its steps: nothing left behind by
    // the closed windows keeps the loop turning.
    const unsigned long avatar = m_desk->Find(kAvatarSize, kAvatarSize).id;
    ASSERT_TRUE(m_watcher.Activate(0, 0));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(m_watcher.Activate(0, 0));
    ASSERT_TRUE(Within(5s, [&] { return !m_desk->Mapped(avatar); })) << Logs();
    EXPECT_LT(CpuSecondsPerSecond(m_companion.Pid(), 2s), 0.3);

    const Shown menu = OpenMenu(512, 100);
    ASSERT_NE(menu.id, 0u) << Logs();
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(menu.x, menu.y + 20, kMenuW, 40); },
                           "companion_menu_info_demo.png"));
    m_desk->Click(menu.x + kMenuW / 2, menu.y + MenuRowY(kQuit));
    ASSERT_TRUE(NoticeSays("logout_demo")) << Logs();
    ASSERT_TRUE(AnswerNotice()) << Logs();
    EXPECT_EQ(m_companion.Wait(20s), std::optional<int>(0)) << Logs();
}

} // namespace
