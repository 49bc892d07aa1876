/*
 * Runs the companion as a state machine stepped by Tick, which updates the clocks and the network
 * and then acts on m_state. The server's answers reach OnMessage, and the handlers and states
 * between them send the next request in turn: login, channel list, channel entry, item list,
 * player record, server configuration. After that the running state draws the avatar, lays it over
 * a captured piece of the desktop and hands the picture to the host. Notices answer through
 * callbacks that move the state later, and ResetSession leads back to the login. StartUp has to
 * run before Tick does anything.
 */
#include "Twirlet/TwirletCore.h"

#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/RenderSysD3D.h"
#include "System/TextureMgrD3D.h"
#include "world/Avatar.h"
#include "Twirlet/TwirletHost.h"
#include "Twirlet/TwirletMsg.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/ScreenCapture.h"
#include "sound/SysMusic.h"
#include "world/DanceScript.h"

#include <spawn.h>

#include <algorithm>
#include <cstring>

extern char** environ;

CTwirletCore* CTwirletCore::s_instance = nullptr;

namespace {

using namespace twirlet_msg;

constexpr float kPi = 3.14159265f;
// Alpha 0: where nothing is drawn the desktop shows through.
constexpr D3DCOLOR kClearColour = 0x00CFCECD;

int WindowSizeOf(int option) { return option == 0 ? 128 : option == 1 ? 192 : 256; }

} // namespace

CTwirletCore::CTwirletCore()
{
    // The newest core is the one GetInstance gives; the destructor clears the pointer only while
    // it still names this core.
    s_instance = this;
    m_userInfo.baseLook.fill(kNoItem);
    m_userInfo.wornItems.fill(kNoItem);
}

CTwirletCore::~CTwirletCore()
{
    if (m_started)
        ShutDown();
    WipePassword();
    if (s_instance == this)
        s_instance = nullptr;
}

void CTwirletCore::SetServer(const std::string& host, std::uint16_t port)
{
    m_serverHost = host.substr(0, kHostSize);
    m_serverPort = port;
    // Without a host name or with port 0 the server counts as unknown: StepConnect then fails
    // without trying the network, and SwitchToGame starts no program.
    m_serverKnown = !m_serverHost.empty() && port != 0;
}

void CTwirletCore::StartUp()
{
    // The engine pieces the core itself reads: the game's configuration
    // object (the server configuration's reader) and the archive. The avatar's
    // render system, motions and songs come with the dance.
    if (CGameConfig::GetInstance() == nullptr)
        m_ownConfig = std::make_unique<CGameConfig>(EngineForm::kCompanion);
    m_services = GetSysServices();
    if (!m_archiveName.empty()) {
        CArcFile::StartArc(m_archiveName);
        m_archiveOpen = true;
    }
    m_state = kIdle;
    if (INetHandler* net = m_services->GetNetHandler()) {
        m_listener = new CMsgDelegate(this, &CTwirletCore::OnMessage);
        net->m_listeners.push_back(m_listener);
    }
    m_songVolume = 30;
    StartUpEngine();
    m_paused = false;
    m_logoutPending = false;
    m_started = true;
    // The options come last: the saved volume has to replace the 30 set above and reach the engine
    // pieces StartUpEngine made. Without a file, SaveConfig writes the volume that holds by then.
    LoadConfig();
}

void CTwirletCore::ShutDown()
{
    if (!m_started)
        return;
    m_shuttingDown = true;
    ShutDownEngine();
    m_desktopCapture.reset();
    m_composeBitmap.reset();
    if (m_archiveOpen)
        CArcFile::EndArc();
    m_archiveOpen = false;
    if (m_services != nullptr) {
        if (m_listener != nullptr)
            RemoveMsgListener(m_services->GetNetHandler(), new CMsgDelegate(this, &CTwirletCore::OnMessage));
        m_listener = nullptr;
        if (INetHandler* net = m_services->GetNetHandler())
            net->Disconnect();
        ReleaseSysServices();
        m_services = nullptr;
    }
    // This deletes only a configuration object the core made itself; one found at StartUp was not
    // put in m_ownConfig.
    m_ownConfig.reset();
    m_started = false;
}

std::uint32_t CTwirletCore::Now() const
{
    if (m_services != nullptr && m_services->GetNormalTimer() != nullptr)
        return m_services->GetNormalTimer()->Now();
    return platform::GetTickCount();
}

bool CTwirletCore::Send(CMsg& message)
{
    INetHandler* net = m_services != nullptr ? m_services->GetNetHandler() : nullptr;
    return net != nullptr && net->Send(&message, true, 0);
}

// Without a host the callback runs inside this call with the answer 1, so a flow that waits for
// the player still goes on. Callers must therefore set their flags before calling, not after.
void CTwirletCore::Notice(int mode, const std::string& text, bool overMain, std::function<void(int)> done)
{
    if (m_host != nullptr)
        m_host->ShowNotice(mode, text, overMain, std::move(done));
    else if (done)
        done(1);
}

int CTwirletCore::Tick()
{
    if (m_shuttingDown || !m_started)
        return kNothing;
    if (m_inTick)
        return kNothing;
    m_inTick = true;
    // Clears the flag on every way out of the step, the early returns below included; a flag left
    // set would stop all later steps.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};

    // The timer is updated before the network, so handlers that run inside net->Update stamp times
    // with this step's reading. They also run before the switch on m_state: a channel entry
    // accepted there sends the item list request in the same step.
    INetHandler* net = m_services->GetNetHandler();
    if (INormalTimer* timer = m_services->GetNormalTimer())
        timer->Update();
    if (ILocalTime* clock = m_services->GetLocalTime())
        clock->Update();
    if (net != nullptr)
        net->Update();
    // Every step, hidden too: a silent companion lets its audio device close.
    if (CSysMusic* music = CSysMusic::GetInstance())
        music->Update();
    const std::uint32_t now = Now();

    // The way out when the server does not answer the last report: the wait ends once more than
    // 30000 ms have passed since Logout.
    if (m_logoutPending && now - m_logoutTime > kLogoutTimeoutMs && m_host != nullptr)
        m_host->PostQuit(0);

    // Only a connection StepConnecting has seen made can be lost, so a failed attempt does not
    // come through here. While another notice is open the step ends here, and the test is made
    // again at the next one.
    if (m_connectionMade && (net == nullptr || !net->IsConnected())) {
        if (m_noticeOpen)
            return kNothing;
        m_noticeOpen = true;
        m_connectionMade = false;
        Notice(0, gbk::FromUtf8("与服务器连接中断"), false, [this](int) {
            m_noticeOpen = false;
            ResetSession();
        });
        return kNothing;
    }

    // Whole seconds only: 12999 ms on the clock gives 12.
    if (m_clockRunning)
        m_elapsedSeconds = (now - m_clockStart) / 1000;

    if (m_reportsStarted && now - m_lastReport > kReportPeriodMs) {
        CMsg report;
        WriteEmptyReq(report, kOnlineTimeReq);
        // A report refused while the last one's answer is awaited is tried
        // again at the next step, not skipped for a quarter of an hour.
        if (Send(report))
            m_lastReport = now;
    }

    // A capture asked for outside the running state (after a reset) is
    // taken while the window is away; the running state takes its own.
    if (m_state != kRunning) {
        if (m_recapturePending && StepCapture(now, false))
            m_recapturePending = false;
        TakeUncovered(now);
    }

    switch (m_state) {
    case kIdle:
        m_showLogin = true;
        m_state = kLoginShown;
        break;
    case kConnect: StepConnect(); break;
    case kConnecting: StepConnecting(); break;
    // This state lasts one step. The first online time report falls due 900000 ms from here, and
    // the channel search starts afresh: any listed count below 999999 beats the starting value.
    case kLoggedIn: {
        m_lastReport = now;
        m_reportsStarted = true;
        CMsg request;
        WriteEmptyReq(request, kChannelListReq);
        Send(request);
        m_fewestPlayers = 999999;
        m_channelChoice = 0;
        m_state = kAwaitChannel;
        break;
    }
    case kInChannel: {
        CMsg request;
        WriteEmptyReq(request, kItemListReq);
        Send(request);
        m_state = kLoadingPlayer;
        break;
    }
    case kRunning:
        UpdateAvatar();
        RenderAvatar();
        break;
    default: break;
    }

    // One result is returned per step and the other flags wait for later ones. After a StartUp
    // that read the options file, the first step gives kAskLogin, the second kSizeChanged and the
    // third kTopmostChanged, unless ApplyAvatarSize has cleared the size flag in between.
    if (m_showLogin) {
        m_showLogin = false;
        return kAskLogin;
    }
    if (m_loginFailed) {
        m_loginFailed = false;
        return kLoginRefused;
    }
    if (m_sizeChanged) {
        m_sizeChanged = false;
        return kSizeChanged;
    }
    if (m_topmostChanged) {
        m_topmostChanged = false;
        return kTopmostChanged;
    }
    return kNothing;
}

// Tries the connection once. After a failure the state stays kConnect until the notice is
// answered, and the check of m_noticeOpen keeps the attempt from being repeated at each step
// meanwhile.
void CTwirletCore::StepConnect()
{
    if (m_noticeOpen)
        return;
    INetHandler* net = m_services->GetNetHandler();
    if (net != nullptr && m_serverKnown && net->Connect(m_serverHost.c_str(), m_serverPort)) {
        m_state = kConnecting;
        m_connectStart = Now();
        return;
    }
    ConnectFailed();
}

void CTwirletCore::StepConnecting()
{
    INetHandler* net = m_services->GetNetHandler();
    if (net != nullptr && net->IsConnected()) {
        // From here on Tick watches the connection and reports its loss.
        m_connectionMade = true;
        SendLogin();
        m_state = kAwaitLogin;
        return;
    }
    if (Now() - m_connectStart > kConnectTimeoutMs && !m_noticeOpen) {
        // The attempt is given up, so that a late connection cannot run
        // beside the next one.
        if (net != nullptr)
            net->Disconnect();
        ConnectFailed();
    }
}

// The state changes only when the notice is answered; kIdle then makes the next step ask for the
// login again. The flag goes up before Notice because the answer may come inside that call.
void CTwirletCore::ConnectFailed()
{
    m_noticeOpen = true;
    Notice(0, gbk::FromUtf8("与服务器连接失败！"), false, [this](int) {
        m_noticeOpen = false;
        m_state = kIdle;
    });
}

// Null counts as an empty text. The old password is wiped first, since assigning over it could
// free its buffer with the bytes still in it.
void CTwirletCore::SetCredentials(const char* user, const char* password)
{
    WipePassword();
    m_user = std::string(gbk::CutAt(user != nullptr ? user : "", kUserSize));
    m_password = std::string(gbk::CutAt(password != nullptr ? password : "", kPasswordSize));
}

void CTwirletCore::BeginConnect() { m_state = kConnect; }

// The password is gone after this call whether or not the request went out, so another login needs
// SetCredentials again.
void CTwirletCore::SendLogin()
{
    CMsg request;
    WriteLoginReq(request, m_user, m_password);
    Send(request);
    // The password is needed for this one request only; the frame's buffer
    // is wiped with it.
    std::memset(request.GetBuff(), 0, CMsg::kBufferSize);
    WipePassword();
}

void CTwirletCore::WipePassword()
{
    // clear() alone would only set the length to 0 and leave the bytes in the buffer;
    // explicit_bzero is a write the compiler may not drop.
    if (!m_password.empty())
        explicit_bzero(m_password.data(), m_password.size());
    m_password.clear();
}

void CTwirletCore::OnMessage(CMsg* message)
{
    if (message == nullptr)
        return;
    switch (message->GetID()) {
    case kLoginAck: OnLoginAnswer(*message); break;
    case kChannelListAck: OnChannelList(*message); break;
    case kChannelEntryAck: OnChannelEntry(*message); break;
    case kItemListAck: OnItemList(*message); break;
    case kPlayerInfoAck: OnPlayerRecord(*message); break;
    case kServerConfigAck: OnServerConfig(*message); break;
    case kBulletin: OnBulletin(*message); break;
    case kOnlineTimeAck: OnOnlineTime(*message); break;
    case kPlayAck: OnPlayReply(*message); break;
    default: break;
    }
}

// Takes the login a step further only in kAwaitLogin; at other times just the result is noted. A
// refusal raises m_loginFailed, which the next free Tick result passes on as kLoginRefused.
void CTwirletCore::OnLoginAnswer(CMsg& message)
{
    const LoginAck ack = ReadLoginAck(message);
    if (!ack.read)
        return;
    m_loginResult = ack.result;
    if (m_state != kAwaitLogin)
        return;
    if (ack.result != 0) {
        m_loginFailed = true;
        return;
    }
    // An accepted account without a character is treated as a refusal, and -18 takes the place of
    // the server's 0 so that GetLoginResult tells the two apart.
    if (ack.hasCharacter == 0) {
        m_loginResult = -18;
        m_loginFailed = true;
        return;
    }
    if (m_config.bytes[TwirletConfigFile::kExperienceNotice] == 0) {
        m_state = kLoggedIn;
        return;
    }
    // The state stays at the login answer until the player has read it; a
    // session lost meanwhile may have come back to that state with a login
    // still unanswered.
    const std::uint32_t session = m_session;
    Notice(1, gbk::FromUtf8("开启Twirlet可积累同帐号Stepvane的经验值。"), false, [this, session](int result) {
        if (result == 0) {
            m_config.bytes[TwirletConfigFile::kExperienceNotice] = 0;
            SaveConfig();
        }
        // With m_session 3 when the notice opened and 4 after a reset, a late answer changes no
        // state, even if the new session is waiting at kAwaitLogin too. The option is still saved.
        if (m_session == session && m_state == kAwaitLogin)
            m_state = kLoggedIn;
    });
}

// The list may be spread over several messages: the smallest count is carried from one to the
// next, and only a message with status 0 sends the entry request. Counts of 40, 12 and 12 choose
// the first channel with 12, because an equal count does not replace it. With no channel of the
// group listed, channel 0 is asked for.
void CTwirletCore::OnChannelList(CMsg& message)
{
    const ChannelListAck ack = ReadChannelListAck(message);
    if (!ack.read)
        return;
    for (const ChannelEntry& e : ack.entries) {
        if (e.group == kCompanionGroup && e.players < m_fewestPlayers) {
            m_fewestPlayers = e.players;
            m_channelChoice = e.channel;
        }
    }
    if (ack.status != 0)
        return;
    CMsg answer;
    WriteChannelEntryReq(answer, kCompanionGroup, m_channelChoice);
    Send(answer);
}

void CTwirletCore::OnChannelEntry(CMsg& message)
{
    const ResultAck ack = ReadResultAck(message);
    if (!ack.read)
        return;
    if (ack.result == 0) {
        // The clock starts only on the way in from kAwaitChannel, so a repeated answer does not
        // set the online time back to 0.
        if (m_state == kAwaitChannel) {
            m_clockStart = Now();
            m_clockRunning = true;
            m_elapsedSeconds = 0;
            m_state = kInChannel;
        }
        return;
    }
    if (m_noticeOpen)
        return;
    m_noticeOpen = true;
    Notice(0, ChannelEntryText(ack.result), false, [this](int) {
        m_noticeOpen = false;
        ResetSession();
    });
}

void CTwirletCore::OnItemList(CMsg& message)
{
    ItemListAck ack = ReadItemListAck(message);
    if (!ack.read)
        return;
    // OnPlayerRecord writes only the slots for which it finds an item, so the item ids of an
    // earlier list have to go first.
    m_userInfo.wornItems.fill(kNoItem);
    m_items.clear();
    for (STwirletItem& item : ack.items) {
        // Items at position 400 or above, or with a flag set, are left out, so neither GetItem nor
        // the matching of worn slots sees them.
        if (item.position < 400 && item.flag == 0)
            m_items.push_back(std::move(item));
    }
    CMsg answer;
    WriteEmptyReq(answer, kPlayerInfoReq);
    Send(answer);
}

// Turns the worn positions of the record into item ids. The first record of a session also builds
// the avatar and asks for the server configuration; one that comes in another state only dresses
// the avatar again.
void CTwirletCore::OnPlayerRecord(CMsg& message)
{
    if (!ReadPlayerInfoAck(message, m_userInfo))
        return;
    for (const STwirletItem& item : m_items) {
        for (int slot = 0; slot < SUserInfo::kAvatarSlots; ++slot) {
            const std::int16_t worn = m_userInfo.wornSlots[std::size_t(slot)];
            // A negative position is an empty slot. If slot 2 holds position 17 and the item at
            // position 17 has id 41000, wornItems[2] becomes 41000; the break gives an item to the
            // first slot that names it.
            if (worn >= 0 && std::uint16_t(worn) == item.position) {
                m_userInfo.wornItems[std::size_t(slot)] = static_cast<std::int32_t>(item.itemId);
                break;
            }
        }
    }
    m_userInfo.SetDefaultDress();
    if (m_state != kLoadingPlayer) {
        UpdateAvatarParts();
        return;
    }
    BuildAvatar();
    // This value is sent when there is no configuration object; otherwise the one held after
    // LoadServerConfig is.
    std::uint32_t version = 0xFFFFFFFF;
    if (CGameConfig* config = CGameConfig::GetInstance()) {
        config->LoadServerConfig();
        version = static_cast<std::uint32_t>(config->m_configValue);
        config->StartServerConfigExchange();
    }
    CMsg answer;
    WriteServerConfigReq(answer, version);
    Send(answer);
}

// Flag 0 brings nothing for the configuration object, and any other flag hands the message on to
// it. Only 0 and 1 end the loading; after another flag the state waits for a further message.
void CTwirletCore::OnServerConfig(CMsg& message)
{
    std::uint32_t flag = 0;
    if (!PeekServerConfigFlag(message, flag))
        return;
    if (flag != 0) {
        if (CGameConfig* config = CGameConfig::GetInstance())
            config->OnServerConfigMsg(&message);
    }
    if ((flag == 0 || flag == 1) && m_state == kLoadingPlayer)
        EnterRunning();
}

void CTwirletCore::EnterRunning()
{
    m_state = kRunning;
    // Forces the first picture even if its inputs equal those last shown. When a capture is
    // pending, RenderAvatar brings the window up after taking it.
    m_repaint = true;
    // The window comes up over the desktop as it is now: when a capture is
    // still due, or the one there is out of date where the window stands
    // (the login dialog stood there), the capture shows it.
    if (!m_avatarHidden && !m_recapturePending && m_host != nullptr) {
        if (CaptureStaleAt(m_host->GetAvatarRect())) {
            m_recapturePending = true;
            m_recaptureStamp = Now();
        } else {
            m_host->ShowAvatarWindow(true);
        }
    }
}

// A bulletin that comes while the option is off or the avatar is hidden is dropped, not kept for
// later.
void CTwirletCore::OnBulletin(CMsg& message)
{
    if (!m_bulletinOn)
        return;
    const BulletinAck ack = ReadBulletin(message);
    if (!ack.read || m_avatarHidden || m_host == nullptr)
        return;
    m_host->SetBulletinText(ack.text);
}

void CTwirletCore::OnOnlineTime(CMsg& message)
{
    const ResultAck ack = ReadResultAck(message);
    if (!ack.read)
        return;
    // Every answer counts, so the total shown at the logout is the whole
    // gain of the session.
    m_experienceTotal += static_cast<std::uint32_t>(ack.result);
    if (!m_logoutPending || m_logoutNoticeShown)
        return;
    m_logoutNoticeShown = true;
    // For example, 3725 seconds are shown as 1 hour and 2 minutes: 3725 / 3600 is 1, and the
    // remaining 125 seconds give 2 whole minutes.
    const std::uint32_t seconds = m_elapsedSeconds;
    Notice(0,
           FormatText("Twirlet在线时间%u小时%u分，共获得经验值%u。", seconds / 3600, (seconds % 3600) / 60,
                  m_experienceTotal),
           true, [this](int) {
               if (m_host != nullptr)
                   m_host->PostQuit(0);
           });
}

// Does not quit by itself. The answer to this last report opens the closing notice in
// OnOnlineTime, which then quits; if the report is refused or unanswered, the time limit in Tick
// does it.
void CTwirletCore::Logout()
{
    StopDance();
    m_logoutPending = true;
    m_logoutTime = Now();
    CMsg report;
    WriteEmptyReq(report, kOnlineTimeReq);
    Send(report);
}

// Brings everything that belongs to one session back to its start, so that the next Tick asks for
// the login again. The options, the server and the play list are not touched here. Callers that
// come from a notice clear m_noticeOpen themselves.
void CTwirletCore::ResetSession()
{
    StopDance();
    ++m_session;
    if (m_host != nullptr)
        m_host->HideBulletin();
    // Cleared along with the disconnect; otherwise the next step would take the closed connection
    // for a lost one and open a notice about it.
    m_connectionMade = false;
    if (m_services != nullptr) {
        if (INetHandler* net = m_services->GetNetHandler())
            net->Disconnect();
    }
    m_movePending = false;
    m_speed = 1.0f;
    m_sizeChanged = m_topmostChanged = m_showLogin = m_loginFailed = m_shuttingDown = false;
    if (m_host != nullptr) {
        m_host->HideToolDialogs();
        m_host->CloseJukeboxNotices();
    }
    m_clockStart = 0;
    m_clockRunning = false;
    m_lastReport = 0;
    m_reportsStarted = false;
    m_elapsedSeconds = 0;
    m_experienceTotal = 0;
    m_heldArrow = m_heldVolume = 0;
    m_state = kIdle;
    // The music volume is the player's, kept as the other options are: the
    // next save of the options writes it to the file.
    m_paused = false;
    m_logoutPending = false;
    m_logoutNoticeShown = false;
    m_items.clear();
    DeleteAvatar();
    m_danceScript.reset();
    m_section = nullptr;
    m_currentSong = m_nextSong = -1;
    m_pitch = m_yaw = m_basePitch = m_baseYaw = 0;
    if (m_host != nullptr)
        m_host->ShowAvatarWindow(false);
    // The desktop is taken again once the window has left the screen.
    m_recapturePending = true;
    m_recaptureStamp = Now();
}

void CTwirletCore::SwitchToGame()
{
    const std::string port = std::to_string(m_serverPort);
    std::vector<std::string> args = {m_gameProgram, m_serverHost, port, "0", "0"};
    // The pointers lead into the strings of args, so args must not change until posix_spawn has
    // returned. The closing null pointer ends the argument list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    bool started = false;
    if (!m_gameProgram.empty() && m_serverKnown) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Nothing of the companion's is handed on but the standard streams.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        pid_t child = 0;
        started = posix_spawn(&child, m_gameProgram.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    // The companion quits only once the game has been started; after a failure it keeps running
    // and tells the player.
    if (started) {
        if (m_host != nullptr) {
            m_host->BroadcastSwitch();
            m_host->PostQuit(0);
        }
        return;
    }
    Notice(0, gbk::FromUtf8("运行Stepvane失败！"), false, nullptr);
}

// Four options live in members and are copied into the bytes here. The experience notice and the
// play confirmation have no member of their own: their bytes in m_config are the setting.
void CTwirletCore::SaveConfig()
{
    m_config.bytes[TwirletConfigFile::kAvatarSize] = static_cast<std::uint8_t>(m_sizeOption);
    m_config.bytes[TwirletConfigFile::kVolume] = static_cast<std::uint8_t>(GetSongVolume() & 0xFF);
    m_config.bytes[TwirletConfigFile::kTopmost] = m_topmost ? 1 : 0;
    m_config.bytes[TwirletConfigFile::kBulletin] = m_bulletinOn ? 1 : 0;
    m_config.Save();
}

void CTwirletCore::LoadConfig()
{
    // When no whole file can be read, the other options keep the values they have in memory, and
    // SaveConfig writes them out as a new file.
    if (!m_config.Load()) {
        m_config.bytes[TwirletConfigFile::kExperienceNotice] = 1;
        m_config.bytes[TwirletConfigFile::kConfirmPlay] = 1;
        SaveConfig();
        return;
    }
    m_sizeOption = m_config.SizeOption();
    m_sizeChanged = true;
    SetSongVolume(m_config.bytes[TwirletConfigFile::kVolume]);
    m_topmost = m_config.bytes[TwirletConfigFile::kTopmost] != 0;
    m_bulletinOn = m_config.bytes[TwirletConfigFile::kBulletin] != 0;
    // The saved placement is applied at start, not only at the next change.
    m_topmostChanged = true;
}

// An option out of range goes to the nearest one: 5 becomes 2 and -1 becomes 0. Only the wish is
// noted; Tick returns kSizeChanged, and ApplyAvatarSize does the resizing.
void CTwirletCore::SetAvatarSize(int option)
{
    m_sizeOption = std::clamp(option, 0, 2);
    m_sizeChanged = true;
}

void CTwirletCore::SetTopmost(bool on)
{
    m_topmost = on;
    m_topmostChanged = true;
}

void CTwirletCore::GetUserName(char* out, std::size_t size) const
{
    if (out == nullptr || size == 0)
        return;
    // One byte is kept for the closing zero, so a size of 1 gives an empty name.
    const std::string name(gbk::CutAt(m_userInfo.nickname, size - 1));
    std::memcpy(out, name.c_str(), name.size() + 1);
}

// The pointer leads into m_items and holds only until the next item list or ResetSession; an index
// outside the list gives null.
const STwirletItem* CTwirletCore::GetItem(int i) const
{
    return i >= 0 && i < GetItemCount() ? &m_items[std::size_t(i)] : nullptr;
}

void CTwirletCore::GetAvatarRect(platform::DeskRect* rect) const
{
    if (rect == nullptr)
        return;
    if (m_host != nullptr)
        *rect = m_host->GetAvatarRect();
    else
        *rect = platform::DeskRect{0, 0, m_windowSize, m_windowSize};
}

void CTwirletCore::GetScreenSize(int* width, int* height) const
{
    if (width != nullptr)
        *width = m_screenWidth;
    if (height != nullptr)
        *height = m_screenHeight;
}

void CTwirletCore::CreateSurfaces(int screenWidth, int screenHeight)
{
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    CaptureDesktop();
    m_composeBitmap = platform::Picture::Create(m_windowSize, m_windowSize);
}

// Takes one reading at once, without the waiting of StepCapture. A failed reading is passed on as
// null, together with what covers the screen. The screen size must be set first, or nothing is
// taken.
void CTwirletCore::CaptureDesktop()
{
    if (m_screenWidth <= 0 || m_screenHeight <= 0)
        return;
    platform::ScreenPixels pixels;
    const bool read = platform::CaptureScreen(0, 0, m_screenWidth, m_screenHeight, pixels);
    TakeCapture(read ? &pixels : nullptr, CoveringRects());
}

void CTwirletCore::OnScreenSizeChanged(int width, int height)
{
    if (width == m_screenWidth && height == m_screenHeight)
        return;
    m_screenWidth = width;
    m_screenHeight = height;
    // The old capture no longer matches the screen: a new one is taken while
    // the window is away.
    if (m_state == kRunning && !m_avatarHidden) {
        RefreshBackground();
    } else {
        // RefreshBackground does nothing for a hidden avatar, so the request is made here
        // directly.
        m_recapturePending = true;
        m_recaptureStamp = Now();
    }
}

void CTwirletCore::ApplyAvatarSize()
{
    m_sizeChanged = false;
    // The size has to be set before the targets are made again, because ReadBackAvatar reads a
    // square of m_windowSize pixels from them.
    m_windowSize = WindowSizeOf(m_sizeOption);
    ReleaseRenderTargets(false);
    CreateRenderTargets(false);
    if (CRenderSysD3D* render = CRenderSysD3D::GetInstance(); render != nullptr && render->IsReady()) {
        D3DXMATRIX projection;
        // A view angle of 45 degrees; the aspect is 1.0 because the window is square at each of
        // the three sizes.
        D3DXMatrixPerspectiveFovLH(&projection, kPi / 4, 1.0f, 5.0f, 75000.0f);
        render->SetProjectionMatrix(&projection);
    }
    // The compose picture follows the window, so a larger window after a
    // smaller one is drawn whole.
    m_composeBitmap = platform::Picture::Create(m_windowSize, m_windowSize);
    m_repaint = true;
}

// Makes one picture for the window. A pending capture goes first, and no picture is made in a step
// that works on one; when it is taken, the window is shown unless the player has hidden it.
void CTwirletCore::RenderAvatar()
{
    const std::uint32_t now = Now();
    if (m_recapturePending) {
        if (StepCapture(now, !m_avatarHidden)) {
            m_recapturePending = false;
            if (!m_avatarHidden && m_host != nullptr) {
                m_host->ShowAvatarWindow(true);
                m_repaint = true;
            }
        }
        return;
    }
    // Comes before the test for a hidden avatar, so places that are out of date in the capture are
    // read again while it is hidden too.
    TakeUncovered(now);
    if (m_avatarHidden || m_host == nullptr)
        return;
    if (m_composeBitmap == nullptr)
        m_composeBitmap = platform::Picture::Create(m_windowSize, m_windowSize);
    if (m_composeBitmap == nullptr)
        return;
    int x = 0, y = 0;
    // The position left by SetMovePos serves for one picture; after that the window's own
    // rectangle counts again.
    if (m_movePending) {
        x = m_moveX;
        y = m_moveY;
        m_movePending = false;
    } else {
        const platform::DeskRect rect = m_host->GetAvatarRect();
        x = rect.left;
        y = rect.top;
    }
    // A picture made of the same inputs as the one the window shows is that
    // picture again: it is not drawn, read back, composed or put on the
    // screen a second time.
    std::vector<std::uint32_t> inputs;
    const bool steady = PictureInputs(x, y, inputs);
    if (steady && !m_repaint && inputs == m_presentedInputs)
        return;
    std::unique_ptr<platform::Picture> avatar;
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    const bool drawable = render != nullptr && render->IsReady() && m_renderTarget != nullptr;
    if (m_avatar != nullptr && drawable) {
        // Leaves before m_repaint is cleared and the inputs are stored, so the picture is tried
        // again at the next step.
        if (!render->BeginScene())
            return;
        render->SetRenderTarget(0, m_renderTarget);
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kClearColour, 1.0f, 0);
        SetAvatarCamera();
        m_avatar->Draw();
        render->EndScene();
        avatar = ReadBackAvatar();
    }
    m_repaint = false;
    // A figure that could not be read back is drawn again at the next step.
    if (steady && (avatar != nullptr || m_avatar == nullptr || !drawable))
        m_presentedInputs = std::move(inputs);
    else
        m_presentedInputs.clear();
    {
        // The background is the piece of the capture under the window: a window of 128 pixels at
        // 1000, 500 takes 1000 to 1127 across and 500 to 627 down. The figure goes on top, and the
        // block ends the canvas before the host gets the bitmap.
        platform::Canvas canvas(*m_composeBitmap);
        canvas.Clear();
        canvas.CopyPicture(m_desktopCapture.get(), 0, 0, x, y, m_windowSize, m_windowSize);
        if (avatar != nullptr)
            canvas.DrawPicture(avatar.get(), 0, 0);
    }
    m_host->PresentAvatar(*m_composeBitmap);
}

// Copies the drawn target into m_dynamicSurface, then locks m_dynamicTexture to read it, so the
// two must belong together. Any failure gives null, and RenderAvatar then shows the desktop alone
// for that step.
std::unique_ptr<platform::Picture> CTwirletCore::ReadBackAvatar()
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (render == nullptr || textures == nullptr || m_dynamicSurface == nullptr)
        return nullptr;
    if (Failed(render->GetDevice()->GetRenderTargetData(m_renderTarget, m_dynamicSurface)))
        return nullptr;
    const auto texture = textures->GetD3DTexture(m_dynamicTexture);
    D3DLOCKED_RECT locked;
    if (texture == nullptr || Failed(texture->LockRect(0, locked, nullptr, D3DLOCK_READONLY)))
        return nullptr;
    // The pitch is the lock's: rows may be padded. The picture is a copy, so
    // the lock ends before anything draws it.
    auto picture = platform::Picture::FromPixels(m_windowSize, m_windowSize,
                                                 static_cast<const std::uint32_t*>(locked.pBits), locked.Pitch);
    texture->UnlockRect(0);
    return picture;
}

// Takes the window off the screen and asks for a new capture; RenderAvatar shows it again once
// that is done. For a hidden avatar nothing is needed, as ToggleHidden asks for a capture when it
// comes back.
void CTwirletCore::RefreshBackground()
{
    if (m_avatarHidden)
        return;
    m_recapturePending = true;
    m_recaptureStamp = Now();
    if (m_host != nullptr)
        m_host->ShowAvatarWindow(false);
}

void CTwirletCore::ToggleHidden()
{
    if (m_state != kRunning)
        return;
    m_avatarHidden = !m_avatarHidden;
    if (m_avatarHidden) {
        // The window is already away for the pending capture. That capture goes on, and
        // RenderAvatar will not show the window after it because m_avatarHidden is now set.
        if (m_recapturePending)
            return;
        if (m_host != nullptr) {
            m_host->ShowAvatarWindow(false);
            m_host->HideToolDialogs();
            m_host->HideBulletin();
        }
        return;
    }
    // The desktop is taken before the window comes back, so the window
    // never finds itself in its own background.
    m_recapturePending = true;
    // Dated back so that the delay is already over: at 5000 the stamp is 4699, which makes 301 ms
    // against a delay of 300.
    m_recaptureStamp = Now() - kRecaptureDelayMs - 1;
    m_captureAtOnce = true;
}

// This only hides: a second message does not bring the avatar back, and outside the running state
// ToggleHidden does nothing.
void CTwirletCore::OnSwitchMessage()
{
    if (!m_avatarHidden)
        ToggleHidden();
}

// Only the last position given between two pictures is used, however many moves came in.
void CTwirletCore::SetMovePos(int x, int y)
{
    m_moveX = x;
    m_moveY = y;
    m_movePending = true;
}
