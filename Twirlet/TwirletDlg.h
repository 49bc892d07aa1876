/*
 * The avatar window and the program around it. CTwirletDlg is the one
 * window of the desktop the player always has: a 256x256 window without a
 * frame, dragged by any point, above the others, showing the desktop under
 * it (and the avatar over it, once there is one). It owns the tray icon and
 * its menu, the capture event, the switch signal, the desk watcher, the
 * bulletin strip and the three tool windows, and it is the core's host: the
 * notices, the login dialog and the window changes the core asks for happen
 * here. CTwirletApp runs the one loop: window events first, else a core
 * step, then a sleep of 30 ms (200 ms while the player has hidden the
 * avatar) that any event or timer ends early; a 30 ms timer steps the core
 * as well and polls the capture event. Nothing waits on the player.
 */
#pragma once

#include "Twirlet/DialogPlacement.h"
#include "Twirlet/TwirletHost.h"
#include "platform/DeskSignals.h"
#include "platform/DeskWindow.h"
#include "platform/Tray.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CTwirletCore;
class CBulletinDlg;
class CLoginDialog;
class CMenuEx;
class CNoticeDlg;
class CSkinLoader;
class CSkinWindow;

class CTwirletDlg final : public ITwirletHost, public platform::IDeskWindowHandler {
public:
    // The tray menu's commands.
    enum Command {
        kCmdPause = 32776, kCmdWardrobe = 32785, kCmdJukebox = 32782, kCmdOptions = 32780, kCmdRefresh = 32800,
        kCmdSwitch = 32804, kCmdHide = 32807, kCmdQuit = 32778,
    };
    enum Tool { kOptions = 0, kJukebox = 1, kWardrobe = 2 };
    static constexpr const char* kEventName = "Vyk_Twirlet";
    static constexpr const char* kSwitchName = "TwirletSwitch";
    static constexpr std::uint32_t kTimerMs = 30;
    // The loop's sleep while the player has hidden the avatar.
    static constexpr std::uint32_t kHiddenStepMs = 200;

    explicit CTwirletDlg(CTwirletCore& core);
    ~CTwirletDlg() override;

    // The window, hidden, always on top, centred; false without a display.
    bool OnInitDialog();
    // Tray, watcher, event, the core's start and the 30 ms timer.
    void StartUp();
    void ShutDown();

    // One pass of the loop's own work besides the window events: the tray,
    // the switch signal, the watcher and the screen's size.
    void PollSystem();
    // Acts on what a core step returned.
    void HandleResult(int result);
    // One core step; the loop's idle pass takes one only when no step ran in
    // the last timer period, or in the last 200 ms while the avatar is hidden.
    int StepCore();
    bool IdleStepDue() const;
    void OnCommand(int command);
    void OnTrayEvent(const platform::TrayEvent& event);
    void ShowTrayMenu(int x, int y);
    void OpenToolDialog(Tool tool);
    void PlaceDialog(Tool tool);
    void ApplyAvatarSize();
    void ApplyTopmost();
    void BringToFront();

    bool QuitPosted() const { return m_quitPosted; }
    int ExitCode() const { return m_exitCode; }
    CSkinWindow* ToolDialog(Tool tool) const { return m_tools[std::size_t(tool)].get(); }
    platform::CDeskWindow& Window() { return m_window; }
    CMenuEx* OpenMenu() const { return m_menu.get(); }
    bool HasTray() const { return m_tray.HasHost(); }

    // ITwirletHost
    void ShowNotice(int mode, const std::string& gbkText, bool overMain, std::function<void(int)> done) override;
    void PostQuit(int exitCode) override;
    void ShowAvatarWindow(bool show) override;
    platform::DeskRect GetAvatarRect() const override;
    void PresentAvatar(const platform::Picture& picture) override;
    void HideToolDialogs() override;
    void SetBulletinText(const std::string& gbkText) override;
    void HideBulletin() override;
    void BroadcastSwitch() override;
    std::vector<platform::DeskRect> ShownWindowRects() const override;
    void ShowJukeboxNotice(int mode, const std::string& gbkText, std::function<void(int)> done) override;
    void HideJukebox() override;
    void CloseJukeboxNotices() override;
    void ShowPlayListPageOf(int index) override;
    void MarkPlayingSong(int song) override;
    void ReleaseWardrobeTargets(bool targetsOnly) override;
    void CreateWardrobeTargets(bool targetsOnly) override;
    void BuildWardrobe() override;

    // IDeskWindowHandler
    platform::DeskHit HitTest(int, int) override { return platform::DeskHit::kDrag; }
    void OnKey(bool down, std::uint32_t virtualKey, int modifiers) override;
    void OnMoving(int left, int top) override;
    void OnDragRightClick(int x, int y) override;
    void OnCloseRequest() override { PostQuit(0); }
    void OnExposed() override;

private:
    void OnTimer();
    void ShowLogin(bool sendOnOpenConnection);
    void ShowNoticeOver(int mode, const std::string& gbkText, const platform::CDeskWindow* owner,
                        std::function<void(int)> done);

    CTwirletCore& m_core;
    platform::CDeskWindow m_window;
    platform::CTrayIcon m_tray;
    platform::CDeskEvent m_event;
    platform::CSwitchSignal m_switch;
    bool m_eventOpen = false, m_hookInstalled = false;
    int m_timer = 0;
    std::uint32_t m_lastStep = 0;
    std::unique_ptr<CSkinLoader> m_skinLoader;
    std::unique_ptr<CBulletinDlg> m_bulletin;
    std::unique_ptr<CLoginDialog> m_login;
    std::vector<std::unique_ptr<CNoticeDlg>> m_notices;
    std::unique_ptr<CMenuEx> m_menu;
    std::array<std::unique_ptr<CSkinWindow>, 3> m_tools;
    std::array<int, 3> m_openOrder{-1, -1, -1};
    int m_openCount = 0;
    SDialogPlacement m_placement;
    bool m_quitPosted = false;
    bool m_started = false;
    int m_exitCode = 0;
    int m_screenWidth = 0, m_screenHeight = 0;
};

// The program: start-up, the loop and shut-down; the exit code.
class CTwirletApp {
public:
    int InitInstance(const std::string& host, std::uint16_t port);
};
