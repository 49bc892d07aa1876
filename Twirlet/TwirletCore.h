/*
 * The companion's core: its login sequence, the server's messages, the online
 * clock and its reports, the options file, the hand-over to the game and the
 * desktop under the avatar window. Tick runs once per loop pass and once per
 * 30 ms timer on the main thread; it pumps the clocks and the network handler
 * (whose listeners, this core first, run inside it) and returns what the
 * window must do: 1 ask for the login, 2 the login was refused, 3 the avatar's
 * size changed, 4 always-on-top changed, 0 nothing. The core opens no window
 * itself: notices go through the host and answer by callback, so no step ever
 * waits on the player, and a step never runs inside another.
 */
#pragma once

#include "Lerko/Lerko.h"
#include "Twirlet/SysServices.h"
#include "Twirlet/TwirletConfig.h"
#include "game/PlayerMgr.h"
#include "platform/Canvas.h"
#include "platform/DeskWindow.h"
#include "platform/ScreenCapture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAvatar;
class CDanceScript;
class CGameConfig;
class ITwirletHost;
struct DanceMove;
struct DanceSection;
namespace platform {
class D3D9Surface;
}

// One entry of the item list (7001) that the wardrobe shows.
struct STwirletItem {
    static constexpr std::size_t kTextSize = 21;
    std::uint16_t position = 0;
    std::uint32_t itemId = 0;
    std::uint32_t valueA = 0;
    std::string firstText;  // at most 20 bytes
    std::string secondText; // at most 20 bytes
    std::uint32_t valueB = 0;
    std::uint8_t valueC = 0;
    std::uint8_t flag = 0;
};

class CTwirletCore {
public:
    enum State : std::uint8_t {
        kIdle = 0, kLoginShown = 1, kConnect = 2, kConnecting = 3, kAwaitLogin = 4, kLoggedIn = 5,
        kAwaitChannel = 6, kInChannel = 7, kLoadingPlayer = 8, kRunning = 9,
    };
    enum Result { kNothing = 0, kAskLogin = 1, kLoginRefused = 2, kSizeChanged = 3, kTopmostChanged = 4 };

    static constexpr std::uint16_t kDefaultPort = 16010;
    static constexpr std::uint16_t kCompanionGroup = 9;
    static constexpr std::uint32_t kConnectTimeoutMs = 30000, kLogoutTimeoutMs = 30000, kReportPeriodMs = 900000,
                                   kRecaptureDelayMs = 300;
    // A capture is read again this often until two readings agree, and
    // taken as it stands once this long has passed since the first.
    static constexpr std::uint32_t kSettleStepMs = 100, kSettleLimitMs = 3000;
    static constexpr std::size_t kUserSize = 16, kPasswordSize = 20, kHostSize = 259;
    // The largest server configuration taken from 2072.
    static constexpr std::uint32_t kMaxServerConfig = 1u << 20;

    CTwirletCore();
    ~CTwirletCore();
    CTwirletCore(const CTwirletCore&) = delete;
    CTwirletCore& operator=(const CTwirletCore&) = delete;
    static CTwirletCore* GetInstance() { return s_instance; }

    // The server from the command line (host and port already checked) or
    // the installation's default; SwitchToGame hands the same one on.
    void SetServer(const std::string& host, std::uint16_t port);
    void SetHost(ITwirletHost* host) { m_host = host; }
    // Where the game's program lies (beside the companion's own).
    void SetGameProgram(const std::string& path) { m_gameProgram = path; }
    // The packed archive StartUp opens ("Datas"); empty opens none.
    void SetArchiveName(const std::string& name) { m_archiveName = name; }

    // Engine pieces, services, the listener, the options file.
    void StartUp();
    void ShutDown();
    int Tick();
    void OnMessage(CMsg* message);
    void ResetSession();

    void SetCredentials(const char* user, const char* password);
    void BeginConnect();
    void SendLogin();
    std::int32_t GetLoginResult() const { return m_loginResult; }

    void Logout();
    void SwitchToGame();
    void SaveConfig();
    void LoadConfig();

    // Options for the dialogs.
    int GetAvatarSize() const { return m_sizeOption; }
    void SetAvatarSize(int option);
    bool IsTopmost() const { return m_topmost; }
    void SetTopmost(bool on);
    bool IsBulletinOn() const { return m_bulletinOn; }
    void SetBulletinOn(bool on) { m_bulletinOn = on; }
    bool IsRandom() const { return m_random; }
    void SetRandom(bool on) { m_random = on; }
    bool IsRepeat() const { return m_repeat; }
    void SetRepeat(bool on) { m_repeat = on; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    // The sound manager's song volume (the core's own without one).
    int GetSongVolume() const;
    void SetSongVolume(int volume);

    // Reads.
    std::uint8_t GetState() const { return m_state; }
    bool IsAvatarHidden() const { return m_avatarHidden; }
    SUserInfo* GetUserInfo() { return &m_userInfo; }
    void GetUserName(char* out, std::size_t size) const;
    std::uint32_t GetCoupons() const { return m_userInfo.lotteryTickets; }
    std::uint32_t GetOnlineSeconds() const { return m_elapsedSeconds; }
    std::uint32_t GetExperienceTotal() const { return m_experienceTotal; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const STwirletItem* GetItem(int i) const;
    void GetAvatarRect(platform::DeskRect* rect) const;
    void GetScreenSize(int* width, int* height) const;
    const std::string& GetServerHost() const { return m_serverHost; }
    std::uint16_t GetServerPort() const { return m_serverPort; }
    int GetWindowSize() const { return m_windowSize; }
    bool IsLogoutPending() const { return m_logoutPending; }

    // The desktop under the avatar window.
    void CreateSurfaces(int screenWidth, int screenHeight);
    void ApplyAvatarSize();
    void RenderAvatar();
    void RefreshBackground();
    void ToggleHidden();
    void OnSwitchMessage();
    void SetMovePos(int x, int y);
    // The keys of the avatar window: arrows turn and tilt the avatar, keypad
    // + and - change the song's volume while held, Page Up and Down the
    // dance speed when released.
    void OnArrowKey(bool pressed, std::uint32_t key);
    void OnVolumeKey(bool pressed, std::uint32_t key);
    void OnSpeedKey(bool pressed, std::uint32_t key);
    void TogglePause();

    // The avatar: built from the player record in state 8, re-dressed by a
    // later record, turned, tilted and danced each running step, drawn off
    // screen and composed over the desktop.
    void BuildAvatar();
    void UpdateAvatarParts();
    void UpdateAvatar();
    void SetAvatarCamera();
    void CreateRenderTargets(bool keep);
    void ReleaseRenderTargets(bool keep);
    CAvatar* GetAvatar() const { return m_avatar; }
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }

    // The play list and the dance. Song numbers index the song list's
    // group-1 songs.
    bool AddToPlayList(int song);
    bool RemoveFromPlayList(int song);
    void ClearPlayList();
    int GetPlayListSize() const { return static_cast<int>(m_playList.size()); }
    // -1 outside the list.
    int GetPlayListSong(int index) const;
    int GetCurrentSong() const { return m_currentSong; }
    int GetNextSong() const { return m_nextSong; }
    const std::vector<int>& GetUnplayed() const { return m_unplayed; }
    // Asks the server for a paid play; with confirm, and the confirm option
    // on, the player is asked first.
    void RequestPlay(int song, bool confirm = true);
    void StopDance();
    std::uint8_t GetDanceCode() const { return m_danceCode; }
    bool IsPaused() const { return m_paused; }
    std::uint32_t GetBeatMs() const { return m_beatMs; }
    int GetSectionIndex() const { return m_sectionIndex; }
    std::uint32_t GetSectionDuration() const { return m_sectionDuration; }
    int GetMoveIndex() const { return m_moveIndex; }
    float GetRemaining() const { return m_remaining; }
    const std::array<std::uint8_t, 84>& GetChartHeader() const { return m_chartHeader; }
    const std::array<std::uint8_t, 300>& GetChartInfo() const { return m_chartInfo; }
    const CDanceScript* GetDanceScript() const { return m_danceScript.get(); }
    // Reads and checks a loose chart file against the header of the play;
    // true when its first 300 bytes became the chart values.
    bool LoadChart(const std::string& path);
    void StartSong(int song);
    // A new screen size: the capture is taken again at that size.
    void OnScreenSizeChanged(int width, int height);
    // The window needs its picture again (uncovered, shown) though nothing under it moved.
    void RequestRepaint() { m_repaint = true; }
    const platform::Picture* GetDesktopCapture() const { return m_desktopCapture.get(); }
    const platform::Picture* GetComposeBitmap() const { return m_composeBitmap.get(); }
    bool IsRecapturePending() const { return m_recapturePending; }

private:
    void StepConnect();
    void StepConnecting();
    bool Send(CMsg& message);
    void Notice(int mode, const std::string& text, bool overMain, std::function<void(int)> done);
    void ConnectFailed();
    void OnLoginAnswer(CMsg& message);
    void OnChannelList(CMsg& message);
    void OnChannelEntry(CMsg& message);
    void OnItemList(CMsg& message);
    void OnPlayerRecord(CMsg& message);
    void OnServerConfig(CMsg& message);
    void OnBulletin(CMsg& message);
    void OnOnlineTime(CMsg& message);
    void OnPlayReply(CMsg& message);
    void SendPlayRequest(int song, bool hideJukebox);
    void PickNextSong(int song);
    void PlayNextInList();
    void PlayNextMove();
    void SeekInSection(float seconds);
    void SeekDance(std::uint32_t ms);
    void UpdateDanceMove();
    void UpdateDance();
    void JukeboxNotice(const char* utf8Text);
    std::uint32_t ChartValue(std::size_t offset) const;
    float DanceSpeed() const;
    std::uint32_t ScaledMs(double ms) const;
    void ApplySongFrequency();
    bool IsMotionPlaying() const;
    void PlayDanceMove(const DanceMove& move, float rate, float start, float end);
    void PlayRestMotion();
    void SetAnimationSpeed(float speed);
    void StartUpEngine();
    void ShutDownEngine();
    void DeleteAvatar();
    std::unique_ptr<platform::Picture> ReadBackAvatar();
    // What the next picture is drawn from: the window's place and size, the
    // desktop taken, the targets, and the figure's parts, their textures and
    // its posed bones. False when the figure's textures move by themselves
    // (a scrolling or animated texture), so that the same inputs still make
    // a new picture.
    bool PictureInputs(int x, int y, std::vector<std::uint32_t>& inputs) const;
    void FinishServerConfig();
    void EnterRunning();
    void CaptureDesktop();
    // One step of a pending capture: true once it is taken, after the
    // screen has held still and, when the avatar is to show over it
    // (`showsAfter`), no passing window stands where the avatar does.
    bool StepCapture(std::uint32_t now, bool showsAfter);
    // The capture from pixels read now, the desktop of the capture before
    // kept where `covering` stood; those places are then marked out of date.
    void TakeCapture(const platform::ScreenPixels* pixels, const std::vector<platform::DeskRect>& covering);
    // The desktop read again where the capture is out of date, once nothing
    // has covered those places for a while.
    void TakeUncovered(std::uint32_t now);
    // What stands over the desktop now: the companion's own windows that
    // show, then the passing windows of others.
    std::vector<platform::DeskRect> CoveringRects(std::vector<platform::DeskRect>* passing = nullptr) const;
    // Whether the capture is out of date anywhere in the rectangle.
    bool CaptureStaleAt(const platform::DeskRect& rect) const;
    void WipePassword();
    std::uint32_t Now() const;

    static CTwirletCore* s_instance;

    ITwirletHost* m_host = nullptr;
    CSysServices* m_services = nullptr;
    CMsgDelegate* m_listener = nullptr;
    std::unique_ptr<CGameConfig> m_ownConfig;
    bool m_started = false;
    bool m_inTick = false;

    std::uint8_t m_state = kIdle;
    std::int32_t m_loginResult = 0;
    bool m_showLogin = false, m_loginFailed = false, m_sizeChanged = false, m_topmostChanged = false;
    bool m_noticeOpen = false;
    bool m_connectionMade = false;
    bool m_shuttingDown = false;
    // Counts the resets, so that a notice of an ended session, read late,
    // moves no later one.
    std::uint32_t m_session = 0;

    std::string m_user, m_password;
    std::string m_serverHost;
    std::uint16_t m_serverPort = 0;
    bool m_serverKnown = false;
    std::uint32_t m_connectStart = 0;
    std::string m_gameProgram;
    std::string m_archiveName = "Datas";
    bool m_archiveOpen = false;

    SUserInfo m_userInfo;
    std::vector<STwirletItem> m_items;

    std::uint32_t m_clockStart = 0;
    bool m_clockRunning = false;
    std::uint32_t m_elapsedSeconds = 0;
    std::uint32_t m_lastReport = 0;
    bool m_reportsStarted = false;
    std::uint32_t m_experienceTotal = 0;
    bool m_logoutPending = false;
    bool m_logoutNoticeShown = false;
    std::uint32_t m_logoutTime = 0;

    TwirletConfigFile m_config;
    int m_sizeOption = 2;
    int m_windowSize = 256;
    bool m_topmost = true, m_bulletinOn = true, m_random = false, m_repeat = false;
    float m_speed = 1.0f;
    int m_songVolume = 30;
    bool m_paused = false;

    std::uint16_t m_channelChoice = 0;
    std::int32_t m_fewestPlayers = 999999;

    std::unique_ptr<platform::Picture> m_desktopCapture;
    std::unique_ptr<platform::Picture> m_composeBitmap;
    int m_screenWidth = 0, m_screenHeight = 0;
    bool m_recapturePending = false;
    std::uint32_t m_recaptureStamp = 0;
    // Where the capture holds no desktop of now: the places that a window
    // covered when it was taken.
    std::vector<platform::DeskRect> m_staleRects;
    // The readings of the pending capture, so that it is taken once two
    // agree: the request they belong to (its stamp), the last reading with
    // what covered the screen then, and when the first and the last were made.
    std::uint32_t m_settleFor = 0;
    bool m_settling = false;
    // The avatar comes back after the player hid it: the screen has long
    // been without it, so one reading does.
    bool m_captureAtOnce = false;
    platform::ScreenPixels m_settlePixels;
    std::vector<platform::DeskRect> m_settleCovering;
    std::uint32_t m_settleStart = 0, m_settleLast = 0;
    // What covered the screen at the last look for out-of-date places, and
    // since when.
    std::vector<platform::DeskRect> m_lastCovering;
    std::uint32_t m_coveringSince = 0, m_lastCoverLook = 0, m_passingLook = 0;
    bool m_movePending = false;
    int m_moveX = 0, m_moveY = 0;
    bool m_avatarHidden = false;
    // What the window shows now, so an unchanged picture is not drawn again:
    // everything the picture is made of, as PictureInputs gives it; empty
    // after a picture that changes by itself.
    std::uint32_t m_captureGeneration = 0;
    std::vector<std::uint32_t> m_presentedInputs;
    bool m_repaint = true;
    std::uint32_t m_heldArrow = 0, m_heldVolume = 0;

    // The engine pieces the core made (those nobody had made before it).
    // Made by StartUpEngine and deleted by ShutDownEngine.
    struct SEngine;
    SEngine* m_engine = nullptr;
    // The avatar and its targets.
    CAvatar* m_avatar = nullptr;
    float m_pitch = 0, m_yaw = 0, m_basePitch = 0, m_baseYaw = 0;
    std::uint32_t m_arrowTime = 0;
    bool m_engineStarted = false;
    std::uint32_t m_renderTargetTexture = 0, m_shadowTexture = 0, m_dynamicTexture = 0;
    std::shared_ptr<platform::D3D9Surface> m_savedTarget, m_renderTarget, m_shadowTarget, m_dynamicSurface;

    // The dance. The chart's values A and B (bytes 272 and 52) give the beat
    // with the script's header value; the song's own rate is 44000 Hz when
    // the stream tells none.
    static constexpr std::size_t kChartValueA = 272, kChartValueB = 52;
    static constexpr float kDefaultSongHz = 44000.0f, kMinSpeed = 0.125f, kMaxSpeed = 8.0f;
    // The dance's tests step the moves of an avatar they have not built.
    friend struct TwirletDanceProbe;
    std::vector<int> m_playList;
    std::vector<int> m_unplayed;
    int m_currentSong = -1;
    int m_nextSong = -1;
    std::array<std::uint8_t, 84> m_chartHeader{};
    std::array<std::uint8_t, 300> m_chartInfo{};
    std::unique_ptr<CDanceScript> m_danceScript;
    std::uint32_t m_beatMs = 0;
    int m_sectionIndex = 0;
    std::uint32_t m_sectionStart = 0;
    std::uint32_t m_sectionDuration = 0;
    DanceSection* m_section = nullptr;
    int m_moveIndex = 0;
    float m_remaining = 0;
    std::uint8_t m_danceCode = 1;
};

inline CTwirletCore* GetTwirletCore() { return CTwirletCore::GetInstance(); }

// The player's figure as the companion shows it, on the desktop and in the
// wardrobe: the skeleton of the sex, the shown items in their slots (ids
// 40000 to 49999 with their scrolling), body shape and skin, at the origin;
// null without the skeleton.
CAvatar* BuildDressedAvatar(const SUserInfo& player);
// The shown items again; a slot without an item is emptied.
void RedressAvatarParts(CAvatar* avatar, const SUserInfo& player);
void SetAvatarAnimationSpeed(CAvatar* avatar, float speed);
// The rest motion of group 0 for the sex, looping, at the rest pace.
void PlayRestMotionOn(CAvatar* avatar, int sex);
