#include "System/SysRoot.h"

#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/Timer.h"
#include "System/WinMain.h"
#include "System/WindowWnd.h"
#include "game/StateMgr.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_created;
std::vector<std::string> g_deleted;

void Record(std::string_view name, bool created)
{
    (created ? g_created : g_deleted).emplace_back(name);
}

class SysRootTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_created.clear();
        g_deleted.clear();
        SetSingletonObserver(Record);
    }
    void TearDown() override
    {
        SetSingletonObserver(nullptr);
        TempDirTest::TearDown();
    }
};

} // namespace

TEST_F(SysRootTest, CreatesAndDestroysTheServicesInTheirOrders)
{
    const std::vector<std::string> creation = {
        "CLogMgr", "CWindowWnd", "CGlobalState", "CRenderSysD3D", "CNormalTimer", "CFrameTimer", "CCameraMgr",
        "CGameNetHandler", "CInputMgrDInput", "CUIPicMgr", "CFontMgr", "CQelUIMgr", "CResourceMgr", "CObjectCache",
        "CItemSlotList", "CPlayerMgr", "CFamilyInfo", "CSysMusic", "CSoundMgr", "CSongMgr", "CEffectSys",
        "CRoomState", "CHiResTimer", "CChatHelper", "CChannelList", "CFriendNoticeQueue", "CMailList",
        "CBulletinBoard", "CBanner", "CBoneAttachTable", "CCharClass"};
    const std::vector<std::string> destruction = {
        "CCharClass", "CBulletinBoard", "CBanner", "CMailList", "CRoomState", "CItemSlotList", "CPlayerMgr",
        "CFamilyInfo", "CObjectCache", "CEffectSys", "CResourceMgr", "CQelUIMgr", "CFontMgr", "CUIPicMgr",
        "CInputMgrDInput", "CGameNetHandler", "CCameraMgr", "CNormalTimer", "CFrameTimer", "CRenderSysD3D",
        "CWindowWnd", "CSoundMgr", "CSongMgr", "CGlobalState", "CLogMgr", "CHiResTimer", "CChatHelper",
        "CChannelList", "CSysMusic", "CFriendNoticeQueue", "CBoneAttachTable"};

    {
        CSysRoot root;
        g_created.clear();
        root.CreateSystems();
        EXPECT_EQ(g_created, creation);
        EXPECT_NE(CLogMgr::GetInstance(), nullptr);
        EXPECT_NE(CHiResTimer::GetInstance(), nullptr);
        EXPECT_EQ(root.DestroySystems(), 0);
        EXPECT_EQ(g_deleted, destruction);
    }
    EXPECT_EQ(CLogMgr::GetInstance(), nullptr);
    EXPECT_EQ(CWindowWnd::GetInstance(), nullptr);
    EXPECT_EQ(CFrameTimer::GetInstance(), nullptr);
    EXPECT_EQ(CNormalTimer::GetInstance(), nullptr);
    EXPECT_EQ(CHiResTimer::GetInstance(), nullptr);
    EXPECT_EQ(CCharClass::GetInstance(), nullptr);
    EXPECT_EQ(CSysRoot::GetInstance(), nullptr);
}

TEST_F(SysRootTest, RootDestroyedAfterAnErrorClosesWindowAndLog)
{
    {
        CSysRoot root;
        root.CreateSystems();
        g_deleted.clear();
    }
    // Only the window and the log go with the root; the rest waits for the
    // end of the process.
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"CWindowWnd", "CLogMgr", "CSysRoot"}));
    EXPECT_NE(testing_support::ReadFileBytes("DefaultLog.xml").find("</RuntimeLog>"), std::string::npos);
    // Leave the process as the next test expects it.
    CSysRoot cleanup;
    cleanup.DestroySystems();
}

TEST(CharClass, BlanksAndSingleByteWordCharacters)
{
    struct Case {
        unsigned char c;
        bool blank;
        bool asciiNonBlank;
    } cases[] = {
        {' ', true, false}, {'\t', true, false}, {'a', false, true}, {'\n', false, true},
        {0x7F, false, true}, {0x80, false, false}, {0xB0, false, false}, {0xFE, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCharClass::IsBlank(c.c), c.blank) << int(c.c);
        EXPECT_EQ(CCharClass::IsAsciiNonBlank(c.c), c.asciiNonBlank) << int(c.c);
    }
}

TEST(CommandLine, SplitsAtBlanksIntoAtMostFourTokens)
{
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"127.0.0.1 16010", {"127.0.0.1", "16010"}},
        {"  127.0.0.1   16010  1 ", {"127.0.0.1", "16010", "1"}},
        {"a b c d e f", {"a", "b", "c", "d"}},
        {"a\tb c", {"a\tb", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.tokens) << c.line;
}

TEST_F(SysRootTest, CommandLineFillsTheSettings)
{
    CGameConfig config;
    EXPECT_EQ(ApplyCommandLine(config, SplitCommandLine("example.org 16010 1 300")), 4u);
    EXPECT_EQ(config.m_serverAddress, "example.org");
    EXPECT_EQ(config.m_serverPort, 16010);
    EXPECT_EQ(config.m_startFlag, 1);
    EXPECT_EQ(config.m_areaNumber, 300 & 0xFF);

    CGameConfig other;
    const std::string longAddress(3000, 'x');
    EXPECT_EQ(ApplyCommandLine(other, SplitCommandLine(longAddress + " port 2")), 3u);
    EXPECT_EQ(other.m_serverAddress.size(), CGameConfig::kServerAddressMax);
    EXPECT_EQ(other.m_serverPort, 0); // no digits
    EXPECT_EQ(other.m_startFlag, 0);  // only 1 sets it
    EXPECT_EQ(other.m_areaNumber, 0);
}

TEST(FullScreenMode, PrefersSixteenBitsAtTheDesktopRate)
{
    using platform::DisplayMode;
    struct Case {
        const char* what;
        std::vector<DisplayMode> modes;
        int desktopRate;
        std::optional<DisplayMode> expected;
    } cases[] = {
        {"16 bits at the desktop rate", {{800, 600, 32, 60}, {800, 600, 16, 75}, {800, 600, 16, 60}}, 60,
         DisplayMode{800, 600, 16, 60}},
        {"16 bits at another rate takes rate 0", {{800, 600, 16, 75}, {800, 600, 32, 60}}, 60,
         DisplayMode{800, 600, 16, 0}},
        {"any depth at the desktop rate", {{1024, 768, 16, 60}, {800, 600, 24, 75}, {800, 600, 32, 60}}, 60,
         DisplayMode{800, 600, 32, 60}},
        {"any depth at any rate", {{800, 600, 24, 75}}, 60, DisplayMode{800, 600, 24, 75}},
        {"no 800x600 mode", {{1920, 1080, 32, 60}, {640, 480, 16, 60}}, 60, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = ChooseFullScreenMode(c.modes, c.desktopRate);
        ASSERT_EQ(chosen.has_value(), c.expected.has_value()) << c.what;
        if (chosen) {
            EXPECT_EQ(chosen->width, c.expected->width) << c.what;
            EXPECT_EQ(chosen->height, c.expected->height) << c.what;
            EXPECT_EQ(chosen->bitsPerPixel, c.expected->bitsPerPixel) << c.what;
            EXPECT_EQ(chosen->refreshRate, c.expected->refreshRate) << c.what;
        }
    }
}

TEST(MainWindow, ClosingWhileAScreenIsBusyOnlyMarksTheQuit)
{
    test_screen::Registration login({1});
    CStateMgr states;
    states.StartLogin();
    states.Update();
    test_screen::Log().busy = true;
    CWindowWnd window;
    platform::WindowMessage close;
    close.type = platform::WindowMessage::kClose;

    window.WndProc(close);
    EXPECT_EQ(states.m_quitFlag, 1);
}

TEST_F(SysRootTest, FullScreenSwitchRewritesConfigEveryTime)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    testing_support::WriteFileBytes("config.dat", std::string("\x00\x01", 2));
    CGameConfig config;
    ASSERT_EQ(config.m_fullScreen, 0);
    CWindowWnd window;
    window.Initialize();

    window.SetFullScreen(true);
    EXPECT_EQ(config.m_fullScreen, 1);
    EXPECT_EQ(testing_support::ReadFileBytes("config.dat"), std::string("\x01\x01", 2));

    // Asked again in the same mode: nothing to switch, the file is still written.
    testing_support::WriteFileBytes("config.dat", std::string("\x07\x07\x07", 3));
    window.SetFullScreen(true);
    EXPECT_EQ(testing_support::ReadFileBytes("config.dat"), std::string("\x01\x01\x07", 3));

    window.SetFullScreen(false);
    EXPECT_EQ(config.m_fullScreen, 0);
    EXPECT_EQ(testing_support::ReadFileBytes("config.dat"), std::string("\x00\x01\x07", 3));
    window.Destroy();
}
