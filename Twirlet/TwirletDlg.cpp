/*
 * Steps the companion's core and carries out on the desktop what each step asks for. The core is
 * driven from three places: a 30 ms timer, the idle pass of the loop in InitInstance, and a drag
 * of the avatar. Each passes the returned code to HandleResult, which opens the login, shows a
 * notice or changes the window. Dialogs and the menu answer through callbacks, which take the
 * object out of its member and leave its destruction to the loop. OnInitDialog must succeed before
 * StartUp is called.
 */
#include "Twirlet/TwirletDlg.h"

#include "System/QelException.h"
#include "Twirlet/BulletinDlg.h"
#include "Twirlet/LoginDialog.h"
#include "Twirlet/MenuEx.h"
#include "Twirlet/NoticeDlg.h"
#include "Twirlet/OptionDialog.h"
#include "Twirlet/SkinLoader.h"
#include "Twirlet/SkinWindow.h"
#include "Twirlet/SongListDlg.h"
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletMsg.h"
#include "Twirlet/WardRobeDlg.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"

#include <cstdarg>
#include <stdexcept>

#include <cstdio>

namespace {

constexpr int kWindowSize = 256;

struct ToolSize {
    int width, height;
    const char* title;
};
// Indexed by the Tool enum, so the rows must stay in the order options, jukebox, wardrobe.
constexpr ToolSize kToolSizes[3] = {{279, 168, "Options"}, {377, 310, "Jukebox"}, {410, 277, "Twirlet_WardRobe"}};

} // namespace

CTwirletDlg::CTwirletDlg(CTwirletCore& core) : m_core(core) { m_core.SetHost(this); }

// Takes things down in the order of who uses whom. The timer stops first; the windows go next,
// since the tool windows were built with a reference to the core; the host pointer is cleared
// after the core's own shut-down, so the core still has a host while it closes.
CTwirletDlg::~CTwirletDlg()
{
    ShutDown();
    m_menu.reset();
    m_notices.clear();
    m_login.reset();
    for (auto& tool : m_tools)
        tool.reset();
    m_bulletin.reset();
    m_core.ShutDown();
    m_core.SetHost(nullptr);
    m_skinLoader.reset();
}

bool CTwirletDlg::OnInitDialog()
{
    platform::GetDeskScreenSize(m_screenWidth, m_screenHeight);
    // On a 1024 by 768 screen the corner lands at 384, 256.
    const int x = (m_screenWidth - kWindowSize) / 2, y = (m_screenHeight - kWindowSize) / 2;
    if (!m_window.Create("Vyk_Twirlet", x, y, kWindowSize, kWindowSize, true, this))
        return false;
    RegisterCompanionWindow(&m_window);
    return true;
}

// The hook and the event may fail without stopping the start: their results are kept in flags,
// which tell the polling code what to poll and ShutDown what to release. m_started is set last, so
// PollSystem sets no timer before everything here is done.
void CTwirletDlg::StartUp()
{
    m_skinLoader = std::make_unique<CSkinLoader>();
    m_core.StartUp();
    if (std::unique_ptr<platform::Picture> icon = m_skinLoader->LoadSkinImage("UI_Twirl/Resource/Icon130.png")) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < icon->Height(); ++y)
            for (int x = 0; x < icon->Width(); ++x)
                pixels.push_back(icon->Pixel(x, y));
        m_tray.Add("Twirlet", "Twirlet", icon->Width(), icon->Height(), pixels);
    } else {
        m_tray.Add("Twirlet", "Twirlet", 0, 0, {});
    }
    m_hookInstalled = platform::InstallHook(kEventName);
    bool existed = false;
    m_eventOpen = m_event.Create(kEventName, existed);
    m_switch.Listen(kSwitchName);
    m_bulletin = std::make_unique<CBulletinDlg>();
    m_bulletin->Create();
    m_timer = platform::SetDeskTimer(kTimerMs, [this] { OnTimer(); });
    m_started = true;
}

// Can run more than once, as the destructor calls it too: each handle and flag is cleared after
// use, so a second pass finds nothing left to kill, close or unhook.
void CTwirletDlg::ShutDown()
{
    m_started = false;
    if (m_timer != 0)
        platform::KillDeskTimer(m_timer);
    m_timer = 0;
    if (m_eventOpen)
        m_event.Close();
    m_eventOpen = false;
    if (m_hookInstalled)
        platform::UninstallHook();
    m_hookInstalled = false;
    m_tray.Remove();
    UnregisterCompanionWindow(&m_window);
}

int CTwirletDlg::StepCore()
{
    // Taken before the step, so IdleStepDue counts from the step's start and the step's own length
    // does not add to the period.
    m_lastStep = platform::GetTickCount();
    return m_core.Tick();
}

bool CTwirletDlg::IdleStepDue() const
{
    // While the avatar is hidden the timer is off and the loop steps at its
    // own 200 ms pace: a pass that another window's timer woke (the
    // wardrobe's ticks every 30 ms) does not step the core again.
    if (m_timer == 0)
        return !m_core.IsAvatarHidden() || platform::GetTickCount() - m_lastStep >= kHiddenStepMs;
    return platform::GetTickCount() - m_lastStep >= kTimerMs;
}

void CTwirletDlg::OnTimer()
{
    // The timer is stopped while its own work runs, as a window timer of
    // the original design was.
    platform::KillDeskTimer(m_timer);
    m_timer = 0;
    if (m_eventOpen && m_event.PollAndReset())
        m_core.RefreshBackground();
    HandleResult(StepCore());
    // While the player has hidden the avatar the loop's own 200 ms steps do
    // the timer's work (PollSystem starts it again once the avatar is back),
    // so a hidden companion wakes no more often than its loop.
    if (!m_quitPosted && !m_core.IsAvatarHidden())
        m_timer = platform::SetDeskTimer(kTimerMs, [this] { OnTimer(); });
}

void CTwirletDlg::OnExposed() { m_core.RequestRepaint(); }

void CTwirletDlg::PollSystem()
{
    platform::TrayEvent event;
    while (m_tray.Poll(event))
        OnTrayEvent(event);
    if (m_switch.Poll())
        m_core.OnSwitchMessage();
    if (m_hookInstalled)
        platform::PollHook();
    // OnTimer leaves the timer off when it finds the avatar hidden. Until the avatar is back, this
    // branch polls the capture event in OnTimer's place, or background changes would go unnoticed.
    if (m_timer == 0 && m_started && !m_quitPosted) {
        if (!m_core.IsAvatarHidden())
            m_timer = platform::SetDeskTimer(kTimerMs, [this] { OnTimer(); });
        else if (m_eventOpen && m_event.PollAndReset())
            m_core.RefreshBackground();
    }
    int width = 0, height = 0;
    platform::GetDeskScreenSize(width, height);
    if (width != m_screenWidth || height != m_screenHeight) {
        m_screenWidth = width;
        m_screenHeight = height;
        m_core.OnScreenSizeChanged(width, height);
    }
}

// A refused login shows its reason first and opens the login dialog from the notice's callback, so
// the two do not stand on the screen together.
void CTwirletDlg::HandleResult(int result)
{
    switch (result) {
    case CTwirletCore::kAskLogin:
        ShowAvatarWindow(false);
        ShowLogin(false);
        break;
    case CTwirletCore::kLoginRefused: {
        ShowAvatarWindow(false);
        ShowNotice(0, twirlet_msg::LoginResultText(m_core.GetLoginResult()), false,
                   [this](int) { ShowLogin(true); });
        break;
    }
    case CTwirletCore::kSizeChanged: ApplyAvatarSize(); break;
    case CTwirletCore::kTopmostChanged: ApplyTopmost(); break;
    default: break;
    }
}

// The flag chooses what follows an OK: after a refusal the login is sent again over the open
// connection, while a first login has to connect. Any other answer ends the program with exit code
// 0.
void CTwirletDlg::ShowLogin(bool sendOnOpenConnection)
{
    if (m_login != nullptr)
        return;
    m_login = std::make_unique<CLoginDialog>();
    m_login->Create("Twirlet", 0, 0, true);
    m_login->DoModal([this, sendOnOpenConnection](int result) {
        // The dialog goes after its own callback has returned.
        std::shared_ptr<CLoginDialog> done(m_login.release());
        // m_login is already empty here, so a new login can open at once. The shared pointer keeps
        // the lambda copyable, which a captured unique pointer would not.
        PostToLoop([done]() mutable { done.reset(); });
        if (result != CSkinWindow::kOkCode) {
            PostQuit(0);
            return;
        }
        if (sendOnOpenConnection)
            m_core.SendLogin();
        else
            m_core.BeginConnect();
    });
}

void CTwirletDlg::ShowNotice(int mode, const std::string& gbkText, bool overMain, std::function<void(int)> done)
{
    ShowNoticeOver(mode, gbkText, overMain ? &m_window : nullptr, std::move(done));
}

void CTwirletDlg::ShowJukeboxNotice(int mode, const std::string& gbkText, std::function<void(int)> done)
{
    CSkinWindow* jukebox = ToolDialog(kJukebox);
    ShowNoticeOver(mode, gbkText, jukebox != nullptr ? &jukebox->DeskWindow() : nullptr, std::move(done));
}

void CTwirletDlg::HideJukebox()
{
    if (CSkinWindow* jukebox = ToolDialog(kJukebox))
        jukebox->Hide();
}

void CTwirletDlg::CloseJukeboxNotices()
{
    const CSkinWindow* jukebox = ToolDialog(kJukebox);
    if (jukebox == nullptr)
        return;
    // Each answer comes later, from the loop, and takes its notice out of
    // the list then.
    for (const auto& notice : m_notices)
        if (notice->Parent() == &jukebox->DeskWindow() && notice->IsModal())
            notice->EndDialog(CSkinWindow::kCancelCode);
}

// The cast holds because OpenToolDialog, which alone fills m_tools, puts a CSongListDlg in this
// slot; the wardrobe calls below rest on the same rule. A jukebox not opened yet is skipped.
void CTwirletDlg::ShowPlayListPageOf(int index)
{
    if (auto* jukebox = static_cast<CSongListDlg*>(ToolDialog(kJukebox)))
        jukebox->ShowPlayListPageOf(index);
}

void CTwirletDlg::MarkPlayingSong(int song)
{
    if (auto* jukebox = static_cast<CSongListDlg*>(ToolDialog(kJukebox)))
        jukebox->MarkPlayingSong(song);
}

void CTwirletDlg::ReleaseWardrobeTargets(bool targetsOnly)
{
    if (auto* wardrobe = static_cast<CWardRobeDlg*>(ToolDialog(kWardrobe)))
        wardrobe->ReleaseTargets(targetsOnly);
}

void CTwirletDlg::CreateWardrobeTargets(bool targetsOnly)
{
    if (auto* wardrobe = static_cast<CWardRobeDlg*>(ToolDialog(kWardrobe)))
        wardrobe->CreateTargets(targetsOnly);
}

void CTwirletDlg::BuildWardrobe()
{
    if (auto* wardrobe = static_cast<CWardRobeDlg*>(ToolDialog(kWardrobe)))
        wardrobe->BuildWardrobe();
}

// Several notices may stand at once and be answered in any order, so each callback finds its own
// by address; a stored index would be shifted by an earlier erase. The notice joins the list
// before DoModal, so it has its owner before an answer can arrive.
void CTwirletDlg::ShowNoticeOver(int mode, const std::string& gbkText, const platform::CDeskWindow* owner,
                                 std::function<void(int)> done)
{
    auto notice = std::make_unique<CNoticeDlg>(mode, gbkText, owner);
    CNoticeDlg* raw = notice.get();
    m_notices.push_back(std::move(notice));
    raw->Create("Twirlet", 0, 0, true);
    raw->DoModal([this, raw, done = std::move(done)](int result) {
        for (auto it = m_notices.begin(); it != m_notices.end(); ++it) {
            if (it->get() == raw) {
                std::shared_ptr<CNoticeDlg> closing(it->release());
                m_notices.erase(it);
                PostToLoop([closing]() mutable { closing.reset(); });
                break;
            }
        }
        // Called after the search has ended: done may open another notice, whose push_back would
        // invalidate the loop's iterator.
        if (done)
            done(result);
    });
}

// The first call decides: a PostQuit(0) after a PostQuit(1) leaves the exit code at 1.
void CTwirletDlg::PostQuit(int exitCode)
{
    if (m_quitPosted)
        return;
    m_quitPosted = true;
    m_exitCode = exitCode;
}

void CTwirletDlg::ShowAvatarWindow(bool show)
{
    if (show)
        m_window.Show();
    else
        m_window.Hide();
}

platform::DeskRect CTwirletDlg::GetAvatarRect() const { return m_window.GetRect(); }

void CTwirletDlg::PresentAvatar(const platform::Picture& picture)
{
    if (m_window.IsVisible())
        m_window.Present(picture);
}

void CTwirletDlg::HideToolDialogs()
{
    for (auto& tool : m_tools)
        if (tool != nullptr)
            tool->Hide();
}

void CTwirletDlg::SetBulletinText(const std::string& gbkText)
{
    if (m_bulletin != nullptr)
        m_bulletin->SetText(gbkText);
}

void CTwirletDlg::HideBulletin()
{
    if (m_bulletin != nullptr)
        m_bulletin->Hide();
}

void CTwirletDlg::BroadcastSwitch() { m_switch.Broadcast(); }

std::vector<platform::DeskRect> CTwirletDlg::ShownWindowRects() const { return ShownCompanionWindowRects(); }

void CTwirletDlg::OnKey(bool down, std::uint32_t key, int)
{
    switch (key) {
    case platform::kVkPrior:
    case platform::kVkNext: m_core.OnSpeedKey(down, key); break;
    case platform::kVkLeft:
    case platform::kVkUp:
    case platform::kVkRight:
    case platform::kVkDown: m_core.OnArrowKey(down, key); break;
    case platform::kVkAdd:
    case platform::kVkSubtract: m_core.OnVolumeKey(down, key); break;
    default: break;
    }
}

// Steps the core from within the drag, so it works with the new position without waiting for the
// loop. Tick is called directly, so m_lastStep is unchanged and IdleStepDue does not count this
// step.
void CTwirletDlg::OnMoving(int left, int top)
{
    m_core.SetMovePos(left, top);
    // Every result is acted on here too: a login asked for during a drag
    // must not be lost.
    HandleResult(m_core.Tick());
    m_placement.avatarMoved = true;
}

void CTwirletDlg::OnDragRightClick(int, int)
{
    int x = 0, y = 0;
    platform::GetDeskCursorPos(x, y);
    ShowTrayMenu(x, y);
}

void CTwirletDlg::OnTrayEvent(const platform::TrayEvent& event)
{
    switch (event.kind) {
    case platform::TrayEvent::kLeftUp: BringToFront(); break;
    case platform::TrayEvent::kLeftDoubleClick: OnCommand(kCmdHide); break;
    case platform::TrayEvent::kRightUp: {
        BringToFront();
        int x = event.x, y = event.y;
        if (x == 0 && y == 0)
            platform::GetDeskCursorPos(x, y);
        ShowTrayMenu(x, y);
        break;
    }
    }
}

void CTwirletDlg::ShowTrayMenu(int x, int y)
{
    CMenuEx::CloseOpenMenu();
    auto menu = std::make_unique<CMenuEx>();
    // 3725 seconds are shown as 01'02"05: 1 hour, 2 minutes and 5 seconds.
    const std::uint32_t seconds = m_core.GetOnlineSeconds();
    menu->onlineText =
        twirlet_msg::FormatText("在线时间:%02u'%02u\"%02u ", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    char name[SUserInfo::kNameSize] = {};
    m_core.GetUserName(name, sizeof name);
    menu->userIdText = gbk::FromUtf8("ID:") + name + " ";
    menu->couponText = twirlet_msg::FormatText("欢乐券:%u ", m_core.GetCoupons());
    if (!menu->LoadMenu(CMenuEx::kTrayMenu))
        return;
    CMenuEx* popup = menu->GetSubMenu(0);
    if (popup == nullptr)
        return;
    // The member must own the menu before tracking starts, as the choice arrives through a
    // callback that releases m_menu. Moving the owner does not move the menu itself, so popup
    // stays valid.
    m_menu = std::move(menu);
    popup->TrackPopupMenu(x, y, [this](int command) {
        std::shared_ptr<CMenuEx> done(m_menu.release());
        PostToLoop([done]() mutable { done.reset(); });
        if (command != 0)
            OnCommand(command);
    });
}

// Pause, the tool windows and refresh are ignored unless the core is running; switching and hiding
// do not look at the state. Quitting a running session goes through the core's Logout and posts no
// quit here.
void CTwirletDlg::OnCommand(int command)
{
    const bool running = m_core.GetState() == CTwirletCore::kRunning;
    switch (command) {
    case kCmdPause:
        if (running)
            m_core.TogglePause();
        break;
    case kCmdWardrobe:
        if (running)
            OpenToolDialog(kWardrobe);
        break;
    case kCmdJukebox:
        if (running)
            OpenToolDialog(kJukebox);
        break;
    case kCmdOptions:
        if (running)
            OpenToolDialog(kOptions);
        break;
    case kCmdRefresh:
        if (running)
            m_core.RefreshBackground();
        break;
    case kCmdSwitch: m_core.SwitchToGame(); break;
    case kCmdHide:
        // Without a tray there would be no way to bring a hidden avatar back.
        if (m_tray.HasHost() || m_core.IsAvatarHidden())
            m_core.ToggleHidden();
        break;
    case kCmdQuit:
        if (running)
            m_core.Logout();
        else
            PostQuit(0);
        break;
    default: break;
    }
}

// Each tool window is built on first use and kept until the destructor; later calls just show it,
// without placing it anew. A new one is placed before it is shown, so it does not appear at 0, 0
// and then jump.
void CTwirletDlg::OpenToolDialog(Tool tool)
{
    auto& window = m_tools[std::size_t(tool)];
    if (window != nullptr) {
        window->Show();
        return;
    }
    const ToolSize& size = kToolSizes[tool];
    switch (tool) {
    case kOptions: window = std::make_unique<COptionDialog>(m_core); break;
    case kJukebox: window = std::make_unique<CSongListDlg>(m_core); break;
    case kWardrobe: window = std::make_unique<CWardRobeDlg>(m_core); break;
    }
    window->Create(size.title, 0, 0, false);
    m_openOrder[std::size_t(tool)] = ++m_openCount;
    PlaceDialog(tool);
    window->Show();
}

// Hands PlaceToolDialog the first two windows opened, whichever tools they are. With the jukebox
// opened first and the options second, m_openOrder is {2, 1, -1}, so first gets height 310 and
// second gets 168.
void CTwirletDlg::PlaceDialog(Tool tool)
{
    CSkinWindow* window = m_tools[std::size_t(tool)].get();
    if (window == nullptr)
        return;
    SPlacedDialog first, second;
    for (int t = 0; t < 3; ++t) {
        const CSkinWindow* other = m_tools[std::size_t(t)].get();
        if (other == nullptr)
            continue;
        SPlacedDialog& placed = m_openOrder[std::size_t(t)] == 1 ? first : second;
        // placed refers to second for an order of 3 as well, so this test keeps the third window
        // from overwriting the second's entry.
        if (m_openOrder[std::size_t(t)] == 1 || m_openOrder[std::size_t(t)] == 2) {
            placed.height = kToolSizes[t].height;
            placed.movedByUser = other->movedByUser;
        }
    }
    const ToolSize& size = kToolSizes[tool];
    int x = 0, y = 0;
    PlaceToolDialog(m_placement, GetAvatarRect(), m_screenWidth, m_screenHeight, size.width, size.height,
                    m_openCount, first, second, x, y);
    window->SetBounds(x, y, size.width, size.height);
}

// Option 0 gives 128 pixels, 1 gives 192 and anything else 256. The upper left corner stays in
// place, so the window grows to the right and down.
void CTwirletDlg::ApplyAvatarSize()
{
    const int option = m_core.GetAvatarSize();
    const int size = option == 0 ? 128 : option == 1 ? 192 : 256;
    const platform::DeskRect rect = m_window.GetRect();
    m_window.SetBounds(rect.left, rect.top, size, size);
    m_core.ApplyAvatarSize();
}

void CTwirletDlg::ApplyTopmost() { m_window.SetTopmost(m_core.IsTopmost()); }

void CTwirletDlg::BringToFront()
{
    if (!m_core.IsTopmost())
        m_window.Raise();
}

// Returns 1 when the desktop cannot be opened or when start-up or the loop threw with a message
// text; otherwise the code given to PostQuit, or 0 if none was posted.
int CTwirletApp::InitInstance(const std::string& host, std::uint16_t port)
{
    if (!platform::InitDesk()) {
        std::fprintf(stderr, "Twirlet: %s\n", platform::LastDeskError().c_str());
        return 1;
    }
    int exitCode = 0;
    {
        // The block ends before ShutdownDesk, so both objects are destroyed while the desktop is
        // still open. The dialog is declared after the core and thus destroyed before it, as its
        // destructor still calls the core.
        CTwirletCore core;
        core.SetServer(host, port);
        core.SetGameProgram(platform::ProgramDirectory() + "Tarnwick");
        int width = 0, height = 0;
        platform::GetDeskScreenSize(width, height);
        core.CreateSurfaces(width, height);
        CTwirletDlg dlg(core);
        std::string failure;
        try {
            if (!dlg.OnInitDialog())
                throw std::runtime_error(platform::LastDeskError());
            dlg.StartUp();
            while (!dlg.QuitPosted() && !platform::DeskQuitRequested()) {
                dlg.PollSystem();
                // Waiting events are handled without sleeping and the loop starts over, so
                // PollSystem runs between batches and the idle step waits until the queue is
                // empty.
                if (platform::HasDeskEvents()) {
                    platform::PumpDeskEvents(0);
                    continue;
                }
                // The idle pass steps the core only when the 30 ms timer has
                // not just done so: a pass that some other timer woke does
                // not draw the avatar a second time in the same period.
                if (dlg.IdleStepDue())
                    dlg.HandleResult(dlg.StepCore());
                if (dlg.QuitPosted())
                    break;
                // Hidden, the loop sleeps its 200 ms through the timers of
                // the windows (the wardrobe's ticks every 30 ms): they fire
                // as the sleep ends, and only a window's event wakes it.
                if (core.IsAvatarHidden())
                    platform::PumpDeskEvents(CTwirletDlg::kHiddenStepMs, false);
                else
                    platform::PumpDeskEvents(CTwirletDlg::kTimerMs);
            }
            exitCode = dlg.ExitCode();
        } catch (const CQelException& e) {
            failure = e.GetText();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            // An engine error ends the program in order, once its notice is read.
            std::fprintf(stderr, "Twirlet: %s\n", failure.c_str());
            // The catch blocks store just the text, so the notice runs outside them while the
            // dialog object is still alive. Its answer needs the loop, hence the small pump here.
            bool read = false;
            dlg.ShowNotice(0, failure, false, [&read](int) { read = true; });
            while (!read && !platform::DeskQuitRequested())
                platform::PumpDeskEvents(100);
            exitCode = 1;
        }
    }
    platform::ShutdownDesk();
    return exitCode;
}
