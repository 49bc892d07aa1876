// The companion's core against the development server in script mode: the
// login sequence byte for byte, the refusals and failures with their notices,
// the online reports and the logout, on a clock the test moves.
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletDlg.h"
#include "Twirlet/TwirletHost.h"
#include "Twirlet/TwirletMsg.h"

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

constexpr int kKeyBytePosition = 5;

std::atomic<std::uint32_t> g_now{500000};
std::uint32_t ManualClock() { return g_now.load(); }

// Payload text in the script's hex, field by field.
class Hex {
public:
    Hex& U8(unsigned v) { return Bytes(v, 1); }
    Hex& U16(unsigned v) { return Bytes(v, 2); }
    Hex& U32(std::uint32_t v) { return Bytes(v, 4); }
    Hex& Str(const std::string& gbk)
    {
        for (unsigned char c : gbk)
            Bytes(c, 1);
        return U8(0);
    }
    std::string Take() const { return m_text; }

private:
    Hex& Bytes(std::uint32_t v, int n)
    {
        char b[3];
        for (int i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02x", (v >> (8 * i)) & 0xFF);
            m_text += b;
        }
        return *this;
    }
    std::string m_text;
};

// A record of 2001 as the companion reads it: the nickname "dancer", a woman
// whose slot 2 wears bag position 10, coupons 7.
std::string PlayerRecord()
{
    Hex h;
    h.U32(0).Str("dancer").U8(0).U8(0).Str("").U8(0).U8(1);
    for (int i = 0; i < 14; ++i)
        h.U32(i + 1);
    h.U8(0).U8(0).U32(0).U32(100).U8(2);
    for (int i = 0; i < 14; ++i)
        h.U16(0xFFFF);
    h.U32(0).U8(0);
    for (int i = 0; i < 4; ++i)
        h.U32(0x7FFFFFFF);
    for (int slot = 0; slot < 11; ++slot)
        h.U16(slot == 2 ? 10 : 0xFFFF);
    h.Str("").U16(5).U8(0).U32(0).U8(0).Str("").U32(0).U32(0);
    for (int i = 0; i < 4; ++i)
        h.U32(0);
    h.U16(0).U32(7);
    return h.Take();
}

class FakeHost final : public ITwirletHost {
public:
    struct Notice {
        int mode;
        std::string text; // UTF-8
        bool overMain;
        std::function<void(int)> done;
    };
    void ShowNotice(int mode, const std::string& gbkText, bool overMain, std::function<void(int)> done) override
    {
        notices.push_back({mode, gbk::ToUtf8(gbkText), overMain, std::move(done)});
    }
    // Answers the oldest open notice.
    void Answer(int result)
    {
        ASSERT_FALSE(notices.empty());
        Notice n = std::move(notices.front());
        notices.erase(notices.begin());
        answered.push_back(n.text);
        if (n.done)
            n.done(result);
    }
    void PostQuit(int code) override { quitCode = code; }
    void ShowAvatarWindow(bool show) override { avatarShown = show; }
    platform::DeskRect GetAvatarRect() const override { return {100, 100, 356, 356}; }
    void PresentAvatar(const platform::Picture&) override { ++presents; }
    void HideToolDialogs() override { ++toolHides; }
    void SetBulletinText(const std::string& gbkText) override { bulletins.push_back(gbk::ToUtf8(gbkText)); }
    void HideBulletin() override { ++bulletinHides; }
    void BroadcastSwitch() override { ++switches; }

    std::vector<Notice> notices;
    std::vector<std::string> answered;
    int quitCode = -1;
    bool avatarShown = false;
    int presents = 0, toolHides = 0, bulletinHides = 0, switches = 0;
    std::vector<std::string> bulletins;
};

class TwirletCoreTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        auto config = platform::InstallConfig::Parse("KeyBytePosition = " + std::to_string(kKeyBytePosition) + "\n",
                                                     "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(std::move(*config));
        platform::ClockSource source;
        source.milliseconds = ManualClock;
        source.ticks = ManualClock;
        platform::SetClockSourceForTesting(source);
        std::remove(TwirletConfigFile::kFileName);
        std::remove("serverconfig.dat");
    }
    void TearDown() override
    {
        core.reset();
        if (server != nullptr)
            server->Stop();
        if (thread.joinable())
            thread.join();
        if (HasFailure())
            std::printf("script: %s\n", result.message.c_str());
        server.reset();
        platform::SetClockSourceForTesting(platform::ClockSource{});
        TempDirTest::TearDown();
    }

    void Start(const std::string& script)
    {
        server = std::make_unique<devserver::DevServer>(devserver::ServerSettings{kKeyBytePosition, {}});
        std::string error;
        ASSERT_TRUE(server->Listen(0, error)) << error;
        thread = std::thread([this, script] { result = server->RunScript(script); });
        core = std::make_unique<CTwirletCore>();
        core->SetHost(&host);
        core->SetArchiveName("");
        core->SetServer("127.0.0.1", static_cast<std::uint16_t>(server->Port()));
        core->StartUp();
    }
    devserver::RunResult Finish()
    {
        if (thread.joinable())
            thread.join();
        return result;
    }

    // Steps the core, the clock moving 10 ms a step, until done() or 5 s of real time.
    bool StepUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            lastResult = core->Tick();
            results.push_back(lastResult);
            if (done())
                return true;
            g_now += 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool SawResult(int r) const { return std::find(results.begin(), results.end(), r) != results.end(); }

    // Asks for the login, then logs in with the given account.
    void LogIn(const char* user, const char* password)
    {
        ASSERT_TRUE(StepUntil([&] { return lastResult == CTwirletCore::kAskLogin; }));
        core->SetCredentials(user, password);
        core->BeginConnect();
    }

    FakeHost host;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<CTwirletCore> core;
    std::thread thread;
    devserver::RunResult result;
    int lastResult = 0;
    std::vector<int> results;
};

// 1000 for tester / pw: the two texts, version 5.3, client kind 1.
const char* kLogin1000 = "74657374657200 707700 0500 0300 01";

// The key exchange and the first login, whose order the connection decides:
// 1000 is one of the messages that always travel plain.
std::string Opening()
{
    return std::string("key\nunordered\nexpect 2068 plain\nexpect 1000 plain ") + kLogin1000 + "\nend\n";
}

std::string LoginOk()
{
    return Hex().U32(0).U16(5).U16(3).Str("ok").U8(0).U8(1).Str("dancer").U8(0).Take();
}

} // namespace

TEST_F(TwirletCoreTest, LogsInEntersTheFewestPlayedChannelAndComesUpRunning)
{
    // The channel list comes in two parts: group 9's fewest players over both
    // wins (the first of equal numbers), other groups never count.
    const std::string list1 =
        Hex().U32(2).U8(1).U16(9).U16(3).Str("c3").U32(100).U32(50).U16(0).U16(1).Str("g0").U32(100).U32(1).Take();
    const std::string list2 =
        Hex().U32(2).U8(0).U16(9).U16(4).Str("c4").U32(100).U32(20).U16(9).U16(5).Str("c5").U32(100).U32(20).Take();
    // Bag position 10 worn (slot 2), 402 is not the companion's, 11 is flagged.
    const std::string items = Hex()
                                  .U32(3)
                                  .U16(10).U32(1234).U32(1).U8(0).Str("coat").U8(0).Str("").U32(0)
                                  .U16(402).U32(5555).U32(1).U8(0).Str("x").U8(0).Str("").U32(0)
                                  .U16(11).U32(6666).U32(1).U8(1).Str("y").U8(0).Str("").U32(0)
                                  .Take();
    Start(Opening() +
          "send 1001 enc " + LoginOk() + "\n" +
          "expect 1002 plain\n"
          "send 1003 enc " + list1 + "\n" +
          "send 1003 enc " + list2 + "\n" +
          "expect 1017 enc 0900 0400\n"
          "send 1005 enc 00000000\n"
          "expect 7000 enc\n"
          "send 7001 enc " + items + "\n" +
          "expect 2000 enc\n"
          "send 2001 enc " + PlayerRecord() + "\n" +
          "expect 2071 enc ffffffff\n"
          "send 2072 enc 00000000\n"
          "send 2016 enc " + Hex().Str("welcome").Take() + "\n" +
          "expect nothing for 200 ms\n");
    LogIn("tester", "pw");
    // The experience notice of a fresh options file, answered with its box ticked.
    ASSERT_TRUE(StepUntil([&] { return !host.notices.empty(); }));
    EXPECT_EQ(host.notices[0].mode, 1);
    EXPECT_EQ(host.notices[0].text, "开启Twirlet可积累同帐号Stepvane的经验值。");
    host.Answer(0);
    ASSERT_TRUE(StepUntil([&] { return core->GetState() == CTwirletCore::kRunning && !host.bulletins.empty(); }));
    EXPECT_TRUE(host.avatarShown);
    EXPECT_EQ(host.bulletins, std::vector<std::string>{"welcome"});
    EXPECT_EQ(core->GetCoupons(), 7u);
    char name[17];
    core->GetUserName(name, sizeof name);
    EXPECT_STREQ(name, "dancer");
    ASSERT_EQ(core->GetItemCount(), 1);
    EXPECT_EQ(core->GetItem(0)->itemId, 1234u);
    EXPECT_EQ(core->GetItem(0)->firstText, "coat");
    EXPECT_EQ(core->GetItem(1), nullptr);
    EXPECT_EQ(core->GetUserInfo()->wornItems[2], 1234);
    // Ticking the box turned the notice off for good.
    TwirletConfigFile saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.bytes[TwirletConfigFile::kExperienceNotice], 0);
    // The desktop under the window is put on the screen once, and again only
    // when the window has moved over another piece of it or is uncovered.
    ASSERT_TRUE(StepUntil([&] { return host.presents >= 1; }));
    for (int i = 0; i < 5; ++i)
        core->Tick();
    EXPECT_EQ(host.presents, 1);
    core->SetMovePos(120, 100);
    core->Tick();
    EXPECT_EQ(host.presents, 2);
    core->Tick();
    EXPECT_EQ(host.presents, 3); // back at the window's own place
    core->Tick();
    EXPECT_EQ(host.presents, 3);
    core->RequestRepaint();
    core->Tick();
    EXPECT_EQ(host.presents, 4);
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletCoreTest, RefusedLoginsAskAgainOnTheSameConnection)
{
    // -2 first; then an account without a character reads as -18.
    const std::string noCharacter = Hex().U32(0).U16(5).U16(3).Str("").U8(0).U8(0).Str("").U8(0).Take();
    Start(Opening() +
          "send 1001 enc feffffff\n"
          "expect 1000 plain 6100 6200 0500 0300 01\n"
          "send 1001 enc " + noCharacter + "\n" +
          "expect nothing for 200 ms\n");
    LogIn("tester", "pw");
    ASSERT_TRUE(StepUntil([&] { return lastResult == CTwirletCore::kLoginRefused; }));
    EXPECT_EQ(core->GetLoginResult(), -2);
    EXPECT_EQ(gbk::ToUtf8(twirlet_msg::LoginResultText(core->GetLoginResult())), "用户名密码错误！");
    core->SetCredentials("a", "b");
    core->SendLogin();
    ASSERT_TRUE(StepUntil([&] { return lastResult == CTwirletCore::kLoginRefused; }));
    EXPECT_EQ(core->GetLoginResult(), -18);
    EXPECT_EQ(core->GetState(), CTwirletCore::kAwaitLogin);
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletCoreTest, ResultTextsOfTheRefusals)
{
    struct Case {
        std::int32_t result;
        const char* login;
        const char* channel;
    } const cases[] = {
        {-18, "无法激活Twirlet，请先进入Stepvane建立角色！", "进入频道失败！"},
        {-5, "错误的游戏版本！", "进入频道失败！"},
        {-4, "该用户已被封！", "进入频道失败！"},
        {-3, "该用户已登录！", "进入频道失败！"},
        {-2, "用户名密码错误！", "频道不存在！"},
        {-1, "数据库错误！", "频道已满失败！"},
        {7, "登录失败！", "进入频道失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(gbk::ToUtf8(twirlet_msg::LoginResultText(c.result)), c.login);
        EXPECT_EQ(gbk::ToUtf8(twirlet_msg::ChannelEntryText(c.result)), c.channel);
    }
}

TEST_F(TwirletCoreTest, ARefusedChannelEntryResetsTheSessionAfterItsNotice)
{
    const std::string list = Hex().U32(0).U8(0).Take();
    TwirletConfigFile quiet;
    quiet.bytes[TwirletConfigFile::kExperienceNotice] = 0;
    quiet.bytes[TwirletConfigFile::kVolume] = 100;
    ASSERT_TRUE(quiet.Save());
    Start(Opening() +
          "send 1001 enc " + LoginOk() + "\n" +
          "expect 1002 plain\n"
          "send 1003 enc " + list + "\n" +
          // No group-9 channel at all: channel 0.
          "expect 1017 enc 0900 0000\n"
          "send 1005 enc feffffff\n"
          "expect-close\n");
    LogIn("tester", "pw");
    ASSERT_TRUE(StepUntil([&] { return !host.notices.empty(); }));
    EXPECT_EQ(host.notices[0].text, "频道不存在！");
    // Messages still flow under the notice; the reset waits for its answer.
    EXPECT_EQ(core->GetState(), CTwirletCore::kAwaitChannel);
    host.Answer(1);
    EXPECT_EQ(core->GetState(), CTwirletCore::kIdle);
    EXPECT_FALSE(host.avatarShown);
    EXPECT_GE(host.bulletinHides, 1);
    // The player's volume stays, and the next save keeps it.
    EXPECT_EQ(core->GetSongVolume(), 100);
    core->SaveConfig();
    TwirletConfigFile saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.bytes[TwirletConfigFile::kVolume], 100);
    ASSERT_TRUE(StepUntil([&] { return lastResult == CTwirletCore::kAskLogin; }));
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletCoreTest, ReportsEveryQuarterHourAndLogsOutThroughTheAnswer)
{
    const std::string list = Hex().U32(1).U8(0).U16(9).U16(2).Str("c2").U32(10).U32(1).Take();
    // The server configuration in three pieces: 2, 2 and 1; the file is
    // written once, after the last.
    const std::string piece1 = Hex().U32(2).U32(12).U32(4).U32(0x04030201).Take();
    const std::string piece2 = Hex().U32(2).U32(4).U32(0x08070605).Take();
    const std::string piece3 = Hex().U32(1).U32(4).U32(0x0C0B0A09).Take();
    TwirletConfigFile quiet;
    quiet.bytes[TwirletConfigFile::kExperienceNotice] = 0;
    ASSERT_TRUE(quiet.Save());
    Start(Opening() + "send 1001 enc " + LoginOk() + "\n" +
          "expect 1002 plain\n"
          "send 1003 enc " + list + "\n" +
          "expect 1017 enc 0900 0200\n"
          "send 1005 enc 00000000\n"
          "expect 7000 enc\n"
          "send 7001 enc 00000000\n"
          "expect 2000 enc\n"
          "send 2001 enc " + PlayerRecord() + "\n" +
          "expect 2071 enc ffffffff\n"
          "send 2072 enc " + piece1 + "\n" +
          "send 2072 enc " + piece2 + "\n" +
          "sleep 300\n"
          "send 2072 enc " + piece3 + "\n" +
          "expect 3806 enc within 3000 ms\n"
          "send 3807 enc 28000000\n"
          "expect 3806 enc within 3000 ms\n"
          "send 3807 enc 02000000\n"
          "expect nothing for 100 ms\n");
    LogIn("tester", "pw");
    ASSERT_TRUE(StepUntil([&] { return core->GetState() == CTwirletCore::kLoadingPlayer; }));
    ASSERT_TRUE(StepUntil([&] { return std::ifstream("serverconfig.dat").good(); }));
    std::ifstream file("serverconfig.dat", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, (std::vector<char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_TRUE(StepUntil([&] { return core->GetState() == CTwirletCore::kRunning; }));

    // The first report a quarter of an hour after the login; its answer adds up.
    g_now += CTwirletCore::kReportPeriodMs + 1;
    ASSERT_TRUE(StepUntil([&] { return core->GetExperienceTotal() == 40; }));
    // The test's clock moves 10 ms a step besides the jump.
    EXPECT_GE(core->GetOnlineSeconds(), 900u);
    EXPECT_LT(core->GetOnlineSeconds(), 910u);
    EXPECT_TRUE(host.notices.empty());
    core->Logout();
    ASSERT_TRUE(StepUntil([&] { return !host.notices.empty(); }));
    EXPECT_EQ(host.notices[0].text, "Twirlet在线时间0小时15分，共获得经验值42。");
    EXPECT_TRUE(host.notices[0].overMain);
    EXPECT_EQ(host.quitCode, -1);
    host.Answer(1);
    EXPECT_EQ(host.quitCode, 0);
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletCoreTest, TheDesktopIsTakenOnlyWhileTheWindowIsAway)
{
    const std::string list = Hex().U32(0).U8(0).Take();
    TwirletConfigFile quiet;
    quiet.bytes[TwirletConfigFile::kExperienceNotice] = 0;
    ASSERT_TRUE(quiet.Save());
    Start(Opening() + "send 1001 enc " + LoginOk() + "\n" +
          "expect 1002 plain\nsend 1003 enc " + list + "\nexpect 1017 enc 0900 0000\nsend 1005 enc 00000000\n" +
          "expect 7000 enc\nsend 7001 enc 00000000\nexpect 2000 enc\nsend 2001 enc " + PlayerRecord() + "\n" +
          "expect 2071 enc ffffffff\nsend 2072 enc 00000000\n"
          // No answer to the logout: the program ends 30 s later.
          "expect 3806 enc\nexpect nothing for 300 ms\n");
    LogIn("tester", "pw");
    ASSERT_TRUE(StepUntil([&] { return core->GetState() == CTwirletCore::kRunning; }));
    EXPECT_TRUE(host.avatarShown);

    // Refresh: hidden at once, taken and shown again once 300 ms have passed.
    core->RefreshBackground();
    EXPECT_FALSE(host.avatarShown);
    const std::uint32_t asked = g_now;
    ASSERT_TRUE(StepUntil([&] { return host.avatarShown; }));
    EXPECT_GT(g_now - asked, CTwirletCore::kRecaptureDelayMs);

    // Hidden by the player: refresh does nothing; shown again, the desktop is
    // taken before the window comes back.
    core->ToggleHidden();
    EXPECT_TRUE(core->IsAvatarHidden());
    EXPECT_FALSE(host.avatarShown);
    EXPECT_GE(host.toolHides, 1);
    core->RefreshBackground();
    EXPECT_FALSE(core->IsRecapturePending());
    core->ToggleHidden();
    EXPECT_FALSE(host.avatarShown);
    EXPECT_TRUE(core->IsRecapturePending());
    core->Tick();
    EXPECT_TRUE(host.avatarShown);
    EXPECT_FALSE(core->IsRecapturePending());
    // Another companion's switch hides this one.
    core->OnSwitchMessage();
    EXPECT_TRUE(core->IsAvatarHidden());

    core->Logout();
    ASSERT_TRUE(StepUntil([&] { return g_now > 0; }));
    g_now += CTwirletCore::kLogoutTimeoutMs + 1;
    ASSERT_TRUE(StepUntil([&] { return host.quitCode == 0; }));
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

// While the player has hidden the avatar the loop steps the core at its own
// 200 ms pace: a pass that another timer woke, as the wardrobe's does every
// 30 ms, steps it no sooner.
TEST_F(TwirletCoreTest, TheHiddenLoopStepsTheCoreEvery200MillisecondsWhateverWakesIt)
{
    const std::string list = Hex().U32(0).U8(0).Take();
    TwirletConfigFile quiet;
    quiet.bytes[TwirletConfigFile::kExperienceNotice] = 0;
    ASSERT_TRUE(quiet.Save());
    Start(Opening() + "send 1001 enc " + LoginOk() + "\n" +
          "expect 1002 plain\nsend 1003 enc " + list + "\nexpect 1017 enc 0900 0000\nsend 1005 enc 00000000\n" +
          "expect 7000 enc\nsend 7001 enc 00000000\nexpect 2000 enc\nsend 2001 enc " + PlayerRecord() + "\n" +
          "expect 2071 enc ffffffff\nsend 2072 enc 00000000\n");
    LogIn("tester", "pw");
    ASSERT_TRUE(StepUntil([&] { return core->GetState() == CTwirletCore::kRunning; }));
    {
        CTwirletDlg dlg(*core);
        // Shown, with no timer running, every pass steps.
        dlg.StepCore();
        EXPECT_TRUE(dlg.IdleStepDue());
        core->ToggleHidden();
        ASSERT_TRUE(core->IsAvatarHidden());
        dlg.StepCore();
        for (const std::uint32_t later : {0u, 30u, 60u, 199u}) {
            SCOPED_TRACE(later);
            const std::uint32_t stepped = g_now;
            g_now = stepped + later;
            EXPECT_FALSE(dlg.IdleStepDue());
            g_now = stepped;
        }
        g_now += CTwirletDlg::kHiddenStepMs;
        EXPECT_TRUE(dlg.IdleStepDue());
        // Shown again, the passes step as before.
        core->ToggleHidden();
        dlg.StepCore();
        EXPECT_TRUE(dlg.IdleStepDue());
    }
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletCoreTest, ConnectionsThatFailAskForTheLoginAgain)
{
    // Nothing listens on the port: after 30 s the attempt is given up.
    core = std::make_unique<CTwirletCore>();
    core->SetHost(&host);
    core->SetArchiveName("");
    core->SetServer("127.0.0.1", 1);
    core->StartUp();
    LogIn("tester", "pw");
    ASSERT_TRUE(StepUntil([&] { return core->GetState() == CTwirletCore::kConnecting; }));
    g_now += CTwirletCore::kConnectTimeoutMs + 1;
    ASSERT_TRUE(StepUntil([&] { return !host.notices.empty(); }));
    EXPECT_EQ(host.notices[0].text, "与服务器连接失败！");
    // Under the notice nothing starts again.
    g_now += CTwirletCore::kConnectTimeoutMs + 1;
    for (int i = 0; i < 5; ++i)
        core->Tick();
    EXPECT_EQ(host.notices.size(), 1u);
    host.Answer(1);
    results.clear();
    ASSERT_TRUE(StepUntil([&] { return lastResult == CTwirletCore::kAskLogin; }));

    // A dropped connection: one notice, then the reset and the login again,
    // even while another notice of the core is open.
    const std::string list = Hex().U32(0).U8(0).Take();
    core.reset();
    host = FakeHost{};
    TwirletConfigFile quiet;
    quiet.bytes[TwirletConfigFile::kExperienceNotice] = 0;
    ASSERT_TRUE(quiet.Save());
    Start(Opening() + "send 1001 enc " + LoginOk() + "\n" +
          "expect 1002 plain\nsend 1003 enc " + list + "\nexpect 1017 enc 0900 0000\nsend 1005 enc ffffffff\n" +
          "sleep 200\nclose\n");
    LogIn("tester", "pw");
    ASSERT_TRUE(StepUntil([&] { return !host.notices.empty(); }));
    EXPECT_EQ(host.notices[0].text, "频道已满失败！");
    for (int i = 0; i < 40; ++i) {
        core->Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(host.notices.size(), 1u);
    host.Answer(1);
    ASSERT_TRUE(StepUntil([&] { return lastResult == CTwirletCore::kAskLogin; }));
    EXPECT_TRUE(host.notices.empty());
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletCoreTest, SavedOptionsApplyAtStartInOrder)
{
    TwirletConfigFile saved;
    saved.bytes = {0, 1, 0, 200, 0, 0};
    ASSERT_TRUE(saved.Save());
    core = std::make_unique<CTwirletCore>();
    core->SetHost(&host);
    core->SetArchiveName("");
    core->StartUp();
    // The login first, then the size, then the saved placement.
    EXPECT_EQ(core->Tick(), CTwirletCore::kAskLogin);
    EXPECT_EQ(core->Tick(), CTwirletCore::kSizeChanged);
    core->ApplyAvatarSize();
    EXPECT_EQ(core->GetWindowSize(), 128);
    EXPECT_EQ(core->Tick(), CTwirletCore::kTopmostChanged);
    EXPECT_FALSE(core->IsTopmost());
    EXPECT_FALSE(core->IsBulletinOn());
    EXPECT_EQ(core->GetSongVolume(), 200);
    EXPECT_EQ(core->Tick(), CTwirletCore::kNothing);
    // A larger size after a smaller one composes the whole window.
    core->SetAvatarSize(2);
    EXPECT_EQ(core->Tick(), CTwirletCore::kSizeChanged);
    core->ApplyAvatarSize();
    EXPECT_EQ(core->GetWindowSize(), 256);
    ASSERT_NE(core->GetComposeBitmap(), nullptr);
    EXPECT_EQ(core->GetComposeBitmap()->Width(), 256);
    core->SaveConfig();
    TwirletConfigFile reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.bytes, (std::array<std::uint8_t, 6>{0, 1, 2, 200, 0, 0}));
}

TEST_F(TwirletCoreTest, TheSwitchStartsTheGameBesideWithTheServerOrSaysItCannot)
{
    const std::string standIn = std::filesystem::absolute("standin.sh").string();
    {
        std::ofstream script(standIn, std::ios::trunc);
        script << "#!/bin/sh\necho \"$0|$1|$2|$3|$4|$#\" > switch.txt\n";
    }
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    std::remove("switch.txt");
    core = std::make_unique<CTwirletCore>();
    core->SetHost(&host);
    core->SetServer("10.1.2.3", 4321);
    core->SetGameProgram(standIn);
    core->SwitchToGame();
    EXPECT_EQ(host.switches, 1);
    EXPECT_EQ(host.quitCode, 0);
    std::string line;
    for (int i = 0; i < 200 && line.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in("switch.txt");
        std::getline(in, line);
    }
    EXPECT_EQ(line, standIn + "|10.1.2.3|4321|0|0|4");

    host = FakeHost{};
    core->SetGameProgram(std::filesystem::absolute("no-such-game").string());
    core->SwitchToGame();
    EXPECT_EQ(host.switches, 0);
    EXPECT_EQ(host.quitCode, -1);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0].text, "运行Stepvane失败！");
}
