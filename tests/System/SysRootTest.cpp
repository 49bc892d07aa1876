/*
 * Drives the root object that creates, starts, runs and destroys the engine's services, and
 * compares what happened with whole expected lists, so that order counts as much as content. Two
 * kinds of trace are kept in globals: creations and deletions reported by the singleton observer,
 * and calls recorded by service doubles that a derived root creates in place of the real services.
 * The fixtures empty these lists before a test, and services left alive by a destroyed root are
 * removed through a second one, since both outlive a single test. The later tests check smaller
 * parts directly: the connection thread, character classes, the command line, the choice of
 * display mode and the main window.
 */
#include "System/SysRoot.h"

#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameApp.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/LogMgr.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "System/WinMain.h"
#include "System/WindowWnd.h"
#include "game/Banner.h"
#include "game/GameNetHandler.h"
#include "game/SongMgr.h"
#include "game/StateMgr.h"
#include "platform/InstallConfig.h"
#include "platform/Window.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"
#include "world/EffectSys.h"

#include <SDL.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Names in the order the observer reported them, creations here and deletions in the list below.
// Both belong to the process, so a test that wants only part of its run clears them midway.
std::vector<std::string> g_created;
std::vector<std::string> g_deleted;

// The observer hands over a view of the name; emplace_back makes a string of its own from it, so
// the entry does not depend on how long the name lives.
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
        // Installed last, after the lists are empty, so a test starts with nothing recorded.
        SetSingletonObserver(Record);
    }
    void TearDown() override
    {
        // Removed before the base class tears down, so that singletons deleted later, such as a
        // root held as a fixture member, are no longer recorded.
        SetSingletonObserver(nullptr);
        TempDirTest::TearDown();
    }
};

} // namespace

TEST_F(SysRootTest, CreatesAndDestroysTheServicesInTheirOrders)
{
    // The full sequence is compared, so a service added, dropped or moved in CreateSystems needs
    // the same change here and in the destruction list, which holds the same 31 names.
    const std::vector<std::string> creation = {
        "CLogMgr", "CWindowWnd", "CGlobalState", "CRenderSysD3D", "CNormalTimer", "CFrameTimer", "CCameraMgr",
        "CGameNetHandler", "CInputMgrDInput", "CUIPicMgr", "CFontMgr", "CQelUIMgr", "CResourceMgr", "CObjectCache",
        "CItemSlotList", "CPlayerMgr", "CFamilyInfo", "CSysMusic", "CSoundMgr", "CSongMgr", "CEffectSys",
        "CRoomState", "CHiResTimer", "CChatHelper", "CChannelList", "CFriendNoticeQueue", "CMailList",
        "CBulletinBoard", "CBanner", "CBoneAttachTable", "CCharClass"};
    // This is not the creation order reversed. CNormalTimer goes before CFrameTimer in both lists,
    // and CLogMgr, created first, is deleted while six services made after it still exist.
    const std::vector<std::string> destruction = {
        "CCharClass", "CBulletinBoard", "CBanner", "CMailList", "CRoomState", "CItemSlotList", "CPlayerMgr",
        "CFamilyInfo", "CObjectCache", "CEffectSys", "CResourceMgr", "CQelUIMgr", "CFontMgr", "CUIPicMgr",
        "CInputMgrDInput", "CGameNetHandler", "CCameraMgr", "CNormalTimer", "CFrameTimer", "CRenderSysD3D",
        "CWindowWnd", "CSoundMgr", "CSongMgr", "CGlobalState", "CLogMgr", "CHiResTimer", "CChatHelper",
        "CChannelList", "CSysMusic", "CFriendNoticeQueue", "CBoneAttachTable"};

    {
        CSysRoot root;
        // The root is an observed singleton too, so its own creation is dropped here to leave only
        // what CreateSystems makes.
        g_created.clear();
        root.CreateSystems();
        EXPECT_EQ(g_created, creation);
        EXPECT_NE(CLogMgr::GetInstance(), nullptr);
        EXPECT_NE(CHiResTimer::GetInstance(), nullptr);
        EXPECT_EQ(root.DestroySystems(), 0);
        // Compared while the root is still in scope; its destructor would add a CSysRoot entry to
        // the list.
        EXPECT_EQ(g_deleted, destruction);
    }
    // Looked up after the block has ended, so that the last check can also expect the root's own
    // instance to be gone.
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
        // Cleared as the last step in the block, so the list afterwards holds only what the root's
        // destructor deleted. DestroySystems is deliberately not called here.
        g_deleted.clear();
    }
    // Only the window and the log go with the root; the rest waits for the
    // end of the process.
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"CWindowWnd", "CLogMgr", "CSysRoot"}));
    // The closing tag shows that the log was ended properly and not just left as it stood.
    EXPECT_NE(testing_support::ReadFileBytes("DefaultLog.xml").find("</RuntimeLog>"), std::string::npos);
    // Leave the process as the next test expects it.
    CSysRoot cleanup;
    // This root created nothing. It removes the services the first root left behind, with the
    // window and the log already gone.
    cleanup.DestroySystems();
}

namespace {

// The calls that reach the engine's services, in order. A call made while
// an archive folder is set carries it, so that the folder's place among the
// calls shows.
std::vector<std::string> g_calls;
// Entry i is the time of g_calls[i]. The indices agree only while both lists are cleared together,
// which matters to a test that measures the gaps between calls.
std::vector<std::chrono::steady_clock::time_point> g_callTimes;

void Call(std::string what)
{
    // With the folder "Datas.bin" set, a call is recorded as "CBanner::Shutdown in Datas.bin". An
    // expected entry without the suffix therefore also states that no folder was set at that
    // moment.
    if (!GetArcFolder().empty())
        what += " in " + GetArcFolder();
    g_calls.push_back(std::move(what));
    g_callTimes.push_back(std::chrono::steady_clock::now());
}

// The doubles derive from the real services, so creating one makes it the instance that
// GetInstance returns. Just the overridden methods are replaced by a record of the call; anything
// else a double inherits still runs as in the real class.
struct CFakeWindow : CWindowWnd {
    void Initialize() override { Call("CWindowWnd::Initialize"); }
    void Destroy() override { Call("CWindowWnd::Destroy"); }
    int WndProc(const platform::WindowMessage&) override { return 0; }
};
struct CFakeRender : CRenderSysD3D {
    void Initialize() override { Call("CRenderSysD3D::Initialize"); }
    void Shutdown() override { Call("CRenderSysD3D::Shutdown"); }
};
struct CFakeCameras : CCameraMgr {
    void Startup() override { Call("CCameraMgr::Startup"); }
};
struct CFakeNet : CGameNetHandler {
    void Update() override { Call("CGameNetHandler::Update"); }
};
struct CFakeInput : CInputMgrDInput {
    void Initialize() override { Call("CInputMgrDInput::Initialize"); }
    void Shutdown() override { Call("CInputMgrDInput::Shutdown"); }
    void Update() override { Call("CInputMgrDInput::Update"); }
    // The flag becomes part of the text, so a switch to active and a switch to inactive are
    // different entries.
    void OnActivate(bool active) override { Call(active ? "CInputMgrDInput::OnActivate 1" : "CInputMgrDInput::OnActivate 0"); }
};
struct CFakeUIPics : CUIPicMgr {
    void PreloadCommon() override { Call("CUIPicMgr::PreloadCommon"); }
};
struct CFakeFonts : CFontMgr {
    void InitDefaultFont() override { Call("CFontMgr::InitDefaultFont"); }
    void Shutdown() override { Call("CFontMgr::Shutdown"); }
};
struct CFakeUI : CQelUIMgr {
    void Initialize() override { Call("CQelUIMgr::Initialize"); }
    void Shutdown() override { Call("CQelUIMgr::Shutdown"); }
};
struct CFakeResources : CResourceMgr {
    void DeleteAll() override { Call("CResourceMgr::DeleteAll"); }
};
struct CFakeMusic : CSysMusic {
    bool Init() override
    {
        Call("CSysMusic::Init");
        // Reports success, so the start-up sequence under test is the one with working music.
        return true;
    }
    void Update() override { Call("CSysMusic::Update"); }
};

// The C runtime's generator is put back to a known seed by the sound
// channels; the song list finds out whether it was seeded again in between.
int g_firstRandOfSeed1 = 0;

struct CFakeSound : CSoundMgr {
    // What CreateDevice answers. A test sets it to false to play a machine without a usable sound
    // device.
    bool deviceMade = true;
    bool CreateDevice(std::uint32_t flags, void*) override
    {
        char text[64];
        // The flags are written as eight hexadecimal digits, so 0x60000000 ends the entry with
        // "60000000". The whole text has 32 characters and fits the buffer.
        std::snprintf(text, sizeof text, "CSoundMgr::CreateDevice %08X", flags);
        Call(text);
        return deviceMade;
    }
    void InitChannels() override
    {
        Call("CSoundMgr::InitChannels");
        // The same seed gives the same sequence, so from here the next std::rand() returns
        // g_firstRandOfSeed1 unless something seeds the generator or draws from it first.
        std::srand(1);
    }
};
struct CFakeSongs : CSongMgr {
    void Init() override
    {
        // This draws the one number that tells. When it differs from the first number of seed 1,
        // the extra entry lands just before CSongMgr::Init, which fixes the seeding between the
        // sound channels and the song list.
        if (std::rand() != g_firstRandOfSeed1)
            Call("rand seeded");
        Call("CSongMgr::Init");
    }
};
struct CFakeEffects : CEffectSys {
    void Init() override { Call("CEffectSys::Init"); }
    void ReleaseAll() override { Call("CEffectSys::ReleaseAll"); }
};
struct CFakeBulletinBoard : CBulletinBoard {
    void Init() override { Call("CBulletinBoard::Init"); }
};
struct CFakeBanner : CBanner {
    void Init() override { Call("CBanner::Init"); }
    void Shutdown() override { Call("CBanner::Shutdown"); }
};

// The game object; its frames can act on the root through `onTick`.
struct CFakeGame : CGameApp {
    // Receives the number of the frame, starting at 1, because the counter is raised before the
    // call. Frames run without a handler are not counted.
    std::function<void(int)> onTick;
    int ticks = 0;
    void Init() override { Call("CGameApp::Init"); }
    void Shutdown() override { Call("CGameApp::Shutdown"); }
    void Tick() override
    {
        Call("CGameApp::Tick");
        if (onTick)
            onTick(++ticks);
    }
};

// A root whose services are the doubles above (and the real log and clocks).
class CFakeServicesRoot : public CSysRoot {
public:
    // Apart from the log and the window, which the root keeps in members, the new objects are not
    // stored here: their constructors register them as singletons, and they are reached and
    // deleted through that. Fewer services are made than by the real root, so DestroySystems has
    // to cope with the absent ones.
    void CreateSystems() override
    {
        m_logMgr = new CLogMgr;
        m_window = new CFakeWindow;
        new CFakeRender;
        new CNormalTimer;
        new CFrameTimer;
        new CFakeCameras;
        new CFakeNet;
        new CFakeInput;
        new CFakeUIPics;
        new CFakeFonts;
        new CFakeUI;
        new CFakeResources;
        new CFakeMusic;
        new CFakeSound;
        new CFakeSongs;
        new CFakeEffects;
        new CFakeBulletinBoard;
        new CFakeBanner;
    }
};

class EnginePhaseTest : public SysRootTest {
protected:
    void SetUp() override
    {
        SysRootTest::SetUp();
        // Learns the first number of seed 1 from the runtime in use, as the value differs between
        // C libraries.
        std::srand(1);
        g_firstRandOfSeed1 = std::rand();
        g_calls.clear();
        g_callTimes.clear();
        // A folder left over from an earlier test would add its suffix to the recorded calls.
        ClearArcFolder();
        m_root.CreateSystems();
    }
    void TearDown() override
    {
        ClearArcFolder();
        // This comes before the base TearDown, while the temporary directory is still there for
        // the log. It must also work when the test has already destroyed the services itself, as
        // the phase two test does.
        m_root.DestroySystems();
        SysRootTest::TearDown();
    }

    // Both members are constructed before SetUp and destroyed after TearDown, so the observer sees
    // neither the root's creation nor its deletion. The game is declared second and therefore goes
    // first.
    CFakeServicesRoot m_root;
    CFakeGame m_game;
};

} // namespace

TEST_F(EnginePhaseTest, StartupPhaseOneStartsTheServicesThenSetsTheArchiveFolder)
{
    m_root.Startup1();
    // None of the entries carries " in Datas.bin", so the folder checked below can only have been
    // set after the last of these calls.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"CWindowWnd::Initialize", "CRenderSysD3D::Initialize",
                                                 "CCameraMgr::Startup", "CInputMgrDInput::Initialize",
                                                 "CFontMgr::InitDefaultFont", "CGameApp::Init", "CEffectSys::Init",
                                                 "CBulletinBoard::Init"}));
    EXPECT_EQ(GetArcFolder(), "Datas.bin");
}

TEST_F(EnginePhaseTest, StartupPhaseTwoGoesOnWhenTheSoundDeviceFails)
{
    const std::vector<std::string> expected = {
        "CSysMusic::Init",   "CUIPicMgr::PreloadCommon", "CQelUIMgr::Initialize", "CBanner::Init",
        "CSoundMgr::CreateDevice 60000000", "CSoundMgr::InitChannels", "rand seeded", "CSongMgr::Init"};
    // Both passes expect the same calls: a failed device still gets its channels and the song
    // list. Running the two in one test leaves a single log, in which the failure must appear
    // once.
    for (const bool deviceMade : {true, false}) {
        g_calls.clear();
        // The cast holds because CFakeServicesRoot::CreateSystems made this instance as a
        // CFakeSound.
        static_cast<CFakeSound*>(CSoundMgr::GetInstance())->deviceMade = deviceMade;
        m_root.Startup2();
        EXPECT_EQ(g_calls, expected) << deviceMade;
    }
    // Deletes the log manager before its file is read. TearDown calls DestroySystems again.
    m_root.DestroySystems();
    const std::string log = testing_support::ReadFileBytes("DefaultLog.xml");
    const auto failed = log.find("create sound failed.");
    ASSERT_NE(failed, std::string::npos) << log;
    // The second search starts one character after the first hit, so finding nothing means the
    // message was written exactly once.
    EXPECT_EQ(log.find("create sound failed.", failed + 1), std::string::npos) << "logged for the working device";
}

// The first pass is start-up phase 2; then each idle pass updates the
// network, reads input only while the window is active (an inactive one
// sleeps 100 ms instead), runs a frame and updates the music, until the quit.
TEST_F(EnginePhaseTest, IdlePassesReadInputOnlyWhileActiveAndSleepOtherwise)
{
    // The window messages travel through SDL's event queue, which needs this subsystem; no real
    // window is opened.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    platform::WindowMessage stale;
    // Empties the queue first, because a quit left by an earlier test would end the loop before
    // the three planned frames.
    while (platform::PeekWindowMessage(stale)) {
    }
    // The script for the three frames. It runs inside CGameApp::Tick, so the OnActivate call it
    // causes is recorded right after that frame and before the music update of the same pass. The
    // quit posted in the third frame does not cut its pass short either.
    m_game.onTick = [this](int tick) {
        if (tick == 1)
            m_root.SetActive(true);
        else if (tick == 2)
            m_root.SetActive(false);
        else
            platform::PostQuitMessage(0);
    };
    m_root.MessageLoop();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);

    const std::vector<std::string> expected = {
        "CSysMusic::Init", "CUIPicMgr::PreloadCommon", "CQelUIMgr::Initialize", "CBanner::Init",
        "CSoundMgr::CreateDevice 60000000", "CSoundMgr::InitChannels", "rand seeded", "CSongMgr::Init",
        // inactive
        "CGameNetHandler::Update", "CGameApp::Tick", "CInputMgrDInput::OnActivate 1", "CSysMusic::Update",
        // active
        "CGameNetHandler::Update", "CInputMgrDInput::Update", "CGameApp::Tick", "CInputMgrDInput::OnActivate 0",
        "CSysMusic::Update",
        // inactive again; its frame posts the quit
        "CGameNetHandler::Update", "CGameApp::Tick", "CSysMusic::Update"};
    // Stops the test on a mismatch, since the gaps below use fixed positions in the list and would
    // measure the wrong calls or read past its end.
    ASSERT_EQ(g_calls, expected);
    EXPECT_EQ(m_root.GetLoopPhase(), 1);
    EXPECT_FALSE(m_root.IsActive());
    using std::chrono::milliseconds;
    // Time from entry `from` to the one after it. Entries 0 to 7 are start-up phase 2, so the
    // three passes begin with their network updates at 8, 12 and 17.
    const auto gap = [](std::size_t from) { return g_callTimes[from + 1] - g_callTimes[from]; };
    EXPECT_GE(gap(8), milliseconds(100));  // network update to frame, inactive
    EXPECT_LT(gap(12), milliseconds(100)); // network update to input, active
    EXPECT_LT(gap(13), milliseconds(100)); // input to frame
    EXPECT_GE(gap(17), milliseconds(100)); // inactive again
}

TEST_F(EnginePhaseTest, ShutdownLeavesTheArchiveFolderFirstAndTheWindowLast)
{
    // Sets a folder so that its removal can be seen: had Shutdown cleared it later, the first
    // entries would end in " in Datas.bin".
    SetArcFolder("Datas.bin");
    m_root.Shutdown();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"CBanner::Shutdown", "CGameApp::Shutdown", "CQelUIMgr::Shutdown",
                                                 "CEffectSys::ReleaseAll", "CResourceMgr::DeleteAll",
                                                 "CFontMgr::Shutdown", "CInputMgrDInput::Shutdown",
                                                 "CRenderSysD3D::Shutdown", "CWindowWnd::Destroy"}));
    EXPECT_EQ(GetArcFolder(), "");
}

namespace {

// A loopback port that never accepts. With its accept queue filled by a
// first connection, the kernel drops further SYNs and a connect to it stays
// in progress.
class SilentListener {
public:
    // With fillQueue the next client hangs in its connect. Without it the kernel completes the
    // next client's handshake by itself, so that client counts as connected although accept is
    // never called.
    explicit SilentListener(bool fillQueue)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0 here, which lets the kernel pick a free one; getsockname below reads
        // back which it was.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        // With a backlog of 0, Linux still queues one finished connection, and this is the place
        // that the filler takes.
        EXPECT_EQ(::listen(m_listener, 0), 0);
        EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
        if (fillQueue) {
            m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Returns at once, because the handshake needs no accept. The socket stays open until
            // the destructor to keep its place in the queue.
            EXPECT_EQ(::connect(m_filler, reinterpret_cast<sockaddr*>(&address), length), 0);
        }
    }
    ~SilentListener()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        ::close(m_listener);
    }
    std::uint16_t Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    std::uint16_t m_port = 0;
};

// Polls every 5 ms for up to 5 seconds. The condition is asked once more at the end, so one that
// turns true at the last moment still counts, and it may be called again after it has already
// held.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

} // namespace

TEST_F(SysRootTest, RootDestroyedAfterAnErrorStopsTheConnectionThread)
{
    std::string error;
    auto config = platform::InstallConfig::Parse("KeyBytePosition = 3\n", "install.cfg", error);
    ASSERT_TRUE(config) << error;
    // The configuration applies to the whole process, so it is set once for both rounds and reset
    // at the end of the test.
    platform::SetInstallConfig(std::move(*config));
    // The first round fills the queue, so the handler is still connecting when the root goes; in
    // the second the connection is up. The thread must be stopped from either state.
    for (const bool connecting : {true, false}) {
        SCOPED_TRACE(connecting ? "still connecting" : "connected");
        SilentListener server(connecting);
        const std::vector<std::string> hosts = {"127.0.0.1"};
        const std::vector<std::uint16_t> ports = {server.Port()};
        {
            CSysRoot root;
            root.CreateSystems();
            CGameNetHandler* net = CGameNetHandler::GetInstance();
            EXPECT_TRUE(net->Connect(0, 0, &hosts, &ports));
            if (connecting) {
                // Long enough for a connect on loopback to finish or be refused, so still
                // connecting afterwards means that it really hangs.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                EXPECT_TRUE(net->IsConnecting());
            } else {
                EXPECT_TRUE(WaitFor([net] { return net->IsConnected(); }));
            }
            // Without this check the later one for a stopped thread would also pass if the thread
            // had never started.
            EXPECT_TRUE(net->Thread().IsRunning());
        }
        // The handler stays to the end of the process, its thread does not.
        CGameNetHandler* net = CGameNetHandler::GetInstance();
        ASSERT_NE(net, nullptr);
        EXPECT_FALSE(net->Thread().IsRunning());
        EXPECT_FALSE(net->IsConnected());
        EXPECT_FALSE(net->IsConnecting());
        CSysRoot cleanup;
        // Deletes the remaining handler and the other services, so the next round can create its
        // own set.
        cleanup.DestroySystems();
    }
    platform::SetInstallConfig({});
}

TEST(CharClass, BlanksAndSingleByteWordCharacters)
{
    // Blank means space or tab; a line feed is not one. The other bytes up to 0x7F, control
    // characters included, count as ASCII non-blank, and bytes from 0x80 on are neither, so the
    // two answers are not opposites.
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
    // Only spaces separate tokens here: a tab stays inside its token, although CCharClass counts
    // it as blank. Runs of spaces give no empty tokens, and what follows the fourth token is
    // dropped, not joined to it.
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
    // The result is the number of tokens applied, four here and three in the second half.
    EXPECT_EQ(ApplyCommandLine(config, SplitCommandLine("example.org 16010 1 300")), 4u);
    EXPECT_EQ(config.m_serverAddress, "example.org");
    EXPECT_EQ(config.m_serverPort, 16010);
    EXPECT_EQ(config.m_startFlag, 1);
    // The area number keeps only its low byte, so 300 becomes 44.
    EXPECT_EQ(config.m_areaNumber, 300 & 0xFF);

    CGameConfig other;
    // Longer than the limit on addresses, so the stored address must be cut to exactly that
    // length.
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
    // The cases follow the order of preference. In the first, two other modes precede the right
    // one, so position in the list does not decide. In the third, the 1024x768 mode has the right
    // depth and rate but the wrong size. A 16-bit mode at a foreign rate is returned with rate 0,
    // while the last resort keeps its own rate of 75.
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
        // Has to hold before c.expected is dereferenced below, which is only allowed when it
        // contains a mode.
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

    // The message is handed straight to WndProc, so the window needs neither Initialize nor an
    // event queue.
    window.WndProc(close);
    EXPECT_EQ(states.m_quitFlag, 1);
}

TEST_F(SysRootTest, FullScreenSwitchRewritesConfigEveryTime)
{
    // An unset and an empty DISPLAY are treated alike, because Initialize opens a real window.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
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
