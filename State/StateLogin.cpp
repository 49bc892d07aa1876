/*
 * Runs one login attempt as a small state machine polled once per update. Both submit handlers
 * reset the clock and go through OnOK, which starts connecting and returns at once;
 * WatchConnection then notices the link coming up, sends the request, and later spots a timeout or
 * a lost link. Answers come in through OnMessage: an accepted login starts the fade and asks for
 * the web-page setting, and the reply to that picks the next screen. The steps share
 * m_connectStamp, m_requestSent and m_fadingOut, so a change to one of them affects every step.
 * The file helpers that remember the account work on raw GBK bytes and never split a character.
 */
#include "State/StateLogin.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "State/ScreenMsg.h"
#include "State/StateWeb.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/RenderQueue.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/FamilyInfo.h"
#include "game/GameNetHandler.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "sound/SoundMgr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kVersionText = "v5.30 Amberveil";
constexpr const char* kLoginPage = "/gameweb/login_ad.html";
constexpr std::int32_t kLoginEffectId = 73;

// Zeroes a string's whole block before it is emptied.
void Wipe(std::string& text)
{
    // The bytes are overwritten while the string still has its length; emptying it first would
    // leave nothing to overwrite. explicit_bzero is used because an ordinary clear of memory about
    // to be released may be optimized away.
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

std::uint32_t Now()
{
    // Without a timer the result is 0, the same value WatchConnection takes for a clock that has
    // not started.
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

} // namespace

using screen_ui::Find;
using screen_ui::Net;
using screen_ui::ShowBox;

std::optional<std::string> LoadLoginDat()
{
    // One byte past the limit tells whether the limit splits a character.
    const auto bytes = platform::ReadSmallFile(kLoginDatFile, kAccountMax + 1);
    if (!bytes || bytes->empty())
        return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    std::string_view kept = gbk::CutAt(text, kAccountMax);
    // A lead byte at the very end of the file has lost its trail byte.
    std::size_t whole = 0;
    // Steps over one or two bytes at a time and stops before a lead byte that has no partner. For
    // the bytes 'a', 'b', lead byte, whole goes 0, 1, 2 and stops there, so "ab" is kept. A lone
    // lead byte leaves whole at 0 and counts as no account.
    while (whole < kept.size() && !(gbk::IsLeadByte(std::uint8_t(kept[whole])) && whole + 1 == kept.size()))
        whole += gbk::IsLeadByte(std::uint8_t(kept[whole])) ? 2 : 1;
    if (whole == 0)
        return std::nullopt;
    return std::string(kept.substr(0, whole));
}

void SaveLoginDat(bool save, const std::string& account)
{
    if (!save) {
        platform::RemoveFile(kLoginDatFile);
        return;
    }
    // Cut with the same limit as the loader uses, so a saved name reads back unchanged.
    const std::string_view cut = gbk::CutAt(account, kAccountMax);
    if (!platform::WriteFileAtomic(kLoginDatFile, cut.data(), cut.size()))
        LOG_EVENT(1, "Cannot write login.dat");
}

CStateLogin::CStateLogin() = default;

CStateLogin::~CStateLogin()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
    m_quitDlg.reset();
    Wipe(m_account);
}

void CStateLogin::PreLoad()
{
    // Leave unloads the same folder, so the two calls must keep naming the same one.
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->LoadPics(kPictureFolder);
}

void CStateLogin::Load2DInterface()
{
    CCtlAvtShow::CreateHierarchy();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    ui->CloseTopDialog();
    SetArcFolder("Datas\\UI.bin");
    // Initialize looks its controls up by name, so this screen has to be built before it runs.
    ui->CreateStateScreen(kStateLogin);
}

void CStateLogin::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    if (ui) {
        ui->CloseDialogScreen();
        ui->CloseTopDialog();
        ui->CloseTopDialogScreen();
    }
    // Coming back to the form drops any connection left from an earlier login, so each attempt
    // starts from a closed one.
    if (CGameNetHandler* net = Net())
        net->Disconnect();
    m_change.Cancel();

    m_xmas = screen_ui::FindRequired("xmas");
    m_xmas->SetVisible(false);
    m_loginEffect.Start(kLoginEffectId, CEffect::kAlways, 2, 0, nullptr, nullptr);
    m_loginEffect.SetTransform(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 90, 0), D3DXVECTOR3(10, 10, 15));

    // A control may be absent from the layout: each pointer from these lookups is tested before
    // use, and a missing one only loses its own function.
    m_userName = Find<CCtlEdit>("UserName");
    m_password = Find<CCtlEdit>("Password");
    m_ok = Find("OK");
    m_quit = Find("Quit");
    m_register = Find("register");
    m_saveId = Find<CCtl3StateButton>("SaveID");
    m_version = Find<CCtlLabel>("ver");
    m_logo = Find("logo");
    m_logoNormal = Find("logo_normal");
    m_webPos = Find("WebPos");
    if (m_ok)
        m_ok->GetClickList().Add(MakeDelegate(this, &CStateLogin::OnOKClick));
    for (CCtlEdit* edit : {m_userName, m_password}) {
        if (edit)
            edit->GetEnterList().Add(MakeDelegate(this, &CStateLogin::OnEditEnter));
    }
    if (m_quit)
        m_quit->GetClickList().Add(MakeDelegate(this, &CStateLogin::OnQuitClick));
    if (m_register)
        m_register->GetClickList().Add(MakeDelegate(this, &CStateLogin::OnRegisterClick));
    // The pictures are swapped only when both exist, so a layout with just one of them keeps it as
    // it was.
    if (m_logo && m_logoNormal) {
        m_logo->SetVisible(false);
        m_logoNormal->SetVisible(true);
    }
    if (m_version) {
        m_version->SetAlign(0);
        m_version->SetText(kVersionText);
    }

    // Without a web host, or when the page cannot be made, the area stays
    // empty: the form works without it.
    if (m_webPos) {
        const auto host = platform::GetInstallConfig().Get("WebHost");
        if (!host) {
            LOG_EVENT(1, "No WebHost: the login page is not shown");
        } else {
            screen_ui::CreateWebPage(m_webPos, web_page::SiteAddress(*host, kLoginPage, *host));
        }
    }

    // Coming back from the server selection does not start the music again; any other way in does.
    const CStateMgr* states = CStateMgr::GetInstance();
    if (!states || states->GetPrevStateId() != kStateLobbySel) {
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayBgm(0, 1);
    }
    if (ui && ui->IsFading())
        ui->ReverseFade();

    // The box is ticked only together with a restored name, so logging in again without touching
    // the form writes the file anew instead of deleting it.
    if (const auto account = LoadLoginDat(); account && m_userName && m_saveId) {
        if (CEditCore* core = m_userName->GetEditCore())
            core->SetTextCaretEnd(account->c_str());
        m_saveId->SetTicked(true);
    }
    m_change.HoldMainLayer();
    if (CFriendNoticeQueue* notices = CFriendNoticeQueue::GetInstance())
        notices->Clear();
    if (m_userName)
        SetFocusEdit(m_userName);
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->LoadServerConfig();
}

void CStateLogin::Leave()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->UnloadPics(kPictureFolder);
    m_loginEffect.Stop();
}

void CStateLogin::OnOKClick(int, CCtlBase*, std::uint32_t)
{
    m_connectStamp = 0;
    OnOK();
}

void CStateLogin::OnEditEnter(CCtlBase*, int)
{
    m_connectStamp = 0;
    OnOK();
}

void CStateLogin::OnOK()
{
    const char* account = m_userName && m_userName->GetEditCore() ? m_userName->GetEditCore()->GetText() : "";
    const char* password = m_password && m_password->GetEditCore() ? m_password->GetEditCore()->GetText() : "";
    if (!account || !*account || !password || !*password) {
        ShowBox(1, gbk::FromUtf8("帐号密码为空,请重新输入"));
        return;
    }
    // This copy goes into the request and, after acceptance, into login.dat, so typing in the
    // account box during the wait changes neither. The password is not copied here; SendLoginReq
    // reads it from its box once the connection is up.
    m_account.assign(gbk::CutAt(account, kAccountMax));
    CGameConfig* config = CGameConfig::GetInstance();
    if (config) {
        config->m_accountName = m_account;
        m_hosts = {config->m_serverAddress};
        m_ports = {std::uint16_t(config->m_serverPort)};
    }
    CGameNetHandler* net = Net();
    bool started = false;
    if (net) {
        net->SetConnecting(true);
        started = net->Connect(0, 0, &m_hosts, &m_ports);
    }
    if (started)
        ShowBox(0, gbk::FromUtf8("登录中……"), 1);
    else
        ShowBox(1, gbk::FromUtf8("无法连接服务器"));
    // The form is disabled whether or not connecting started, since a box is showing in both
    // cases.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(false);
}

void CStateLogin::SendLoginReq()
{
    // The password goes from the edit box into the request and nowhere
    // else; both the box and the request's own copy are wiped at once.
    CEditCore* core = m_password ? m_password->GetEditCore() : nullptr;
    std::string password = core && core->GetText() ? core->GetText() : "";
    CMsg message;
    screen_msg::WriteLoginReq(message, m_account, password);
    Wipe(password);
    if (CGameNetHandler* net = Net())
        net->Send(&message, true, 0);
    explicit_bzero(message.GetBuff(), message.GetTotalSize());
    if (core)
        core->SetText(nullptr);
}

// Clearing m_requestSent matters as much as closing the connection: were it left set, the next
// WatchConnection would take the closed link for a lost one and show a second box.
void CStateLogin::EndAttempt()
{
    m_connectStamp = 0;
    m_requestSent = 0;
    if (CGameNetHandler* net = Net()) {
        // Disconnect leaves a connection still being made alone, and one
        // that completed after the player was told the attempt had ended
        // would log in on its own: the thread stops whatever its state.
        net->Shutdown();
        net->Disconnect();
        net->SetConnecting(false);
    }
}

void CStateLogin::WatchConnection()
{
    CGameNetHandler* net = Net();
    if (!net)
        return;
    const bool connected = net->IsConnected();
    // A missing connection counts as lost only after the request went out. Before that it just
    // means connecting is still under way, which the timeout branch below handles.
    if (!connected && m_requestSent) {
        // After an accepted login the fade towards the next screen runs:
        // without the connection there is no next screen, and the box must
        // not stay behind black.
        if (m_fadingOut) {
            m_fadingOut = 0;
            m_change.Cancel();
            if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
                ui->ReverseFade();
        }
        ShowBox(1, gbk::FromUtf8("无法登录服务器"));
        net->SetConnecting(false);
        net->Disconnect();
        m_requestSent = 0;
    } else if (connected && !m_requestSent) {
        // m_requestSent is set right after this call, so the request goes out once per connection
        // and not on every update.
        SendLoginReq();
        m_requestSent = 1;
        // The answer gets the same time as the connection had: a server
        // that takes the request and says nothing would otherwise leave the
        // player before a wait box without a button for good.
        m_connectStamp = Now();
        net->SetConnecting(false);
    } else if (m_connectStamp != kNotTiming && (net->IsConnecting() || m_requestSent)) {
        const std::uint32_t now = Now();
        if (m_connectStamp == 0) {
            // The submit handlers leave the stamp at 0, and the first update that finds it so
            // starts the clock. Stamped at 1000, the attempt still waits at 31000 and ends at
            // 31001. The unsigned subtraction stays right when the timer wraps: from 0xFFFFFF00 to
            // 0x00000100 is 512.
            m_connectStamp = now;
        } else if (now - m_connectStamp > kConnectTimeoutMs) {
            ShowBox(1, gbk::FromUtf8("连接超时……"));
            EndAttempt();
        }
    }
}

void CStateLogin::OnUpdate()
{
    if (m_quitDlg) {
        m_quitDlg->Tick();
        if (m_quitDlg && m_quitDlg->IsClosed())
            m_quitDlg.reset();
    }
    // Runs before the screen change is ticked, so a connection found lost in this update cancels
    // the change before it can go any further.
    WatchConnection();
    m_change.Tick();
}

void CStateLogin::OpenQuitDialog()
{
    if (!m_quitDlg)
        m_quitDlg = std::make_unique<CQuitDlg>();
}

void CStateLogin::OnQuitClick(int, CCtlBase*, std::uint32_t) { OpenQuitDialog(); }

void CStateLogin::OnEscape()
{
    // Escape toggles the dialog. Closing does not destroy it here; OnUpdate releases it once it
    // reports itself closed.
    if (m_quitDlg)
        m_quitDlg->Close();
    else
        OpenQuitDialog();
}

void CStateLogin::OnRegisterClick(int, CCtlBase*, std::uint32_t)
{
    m_change.Request(kStateWeb, true);
    // The web screen is reached in two ways: registering sets the selector to 0, an accepted login
    // sets it to 1 in OnWebPageAck.
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_webPageSelector = 0;
}

void CStateLogin::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgLoginAck: OnLoginAck(message); break;
    case kMsgWebPageAck: OnWebPageAck(message); break;
    default: break;
    }
}

void CStateLogin::OnLoginAck(CMsg& message)
{
    const screen_msg::LoginAck ack = screen_msg::ReadLoginAck(message);
    // Any answer stops the clock, so the wait for the web-page setting that follows an accepted
    // login has no timeout.
    m_connectStamp = kNotTiming;
    if (ack.result != 0) {
        EndAttempt();
        ShowBox(1, screen_msg::LoginResultText(ack.result));
        return;
    }
    CGameConfig* config = CGameConfig::GetInstance();
    if (config) {
        config->m_loginText16 = ack.answer;
        config->m_openOptionsFlag = ack.openOptions;
        config->m_characterFlag = ack.hasCharacter;
        config->m_loginText17 = ack.nickname;
        config->m_sexByte = ack.sex;
    }
    // A server of another version, or an answer cut short, ends the
    // attempt like every other refusal.
    if (!ack.complete || ack.major != 5 || (ack.minor != 3 && ack.minor != 4)) {
        EndAttempt();
        ShowBox(1, gbk::FromUtf8("服务器与客户端版本不匹配!"));
        return;
    }
    // Only versions 5.3 and 5.4 get this far, giving flag 0 and 1. The config file is rewritten
    // only when the flag differs from the stored one.
    const std::uint8_t flag = ack.minor == 4 ? 1 : 0;
    if (config && config->m_serverVersionFlag != flag) {
        config->m_serverVersionFlag = flag;
        if (!config->WriteConfigFile())
            LOG_EVENT(1, "Cannot rewrite config.dat");
    }
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->StartFadeOut(CScreenChange::kFadeMs);
    // Lets WatchConnection know that it must bring the picture back if the connection drops from
    // now on. The target screen is not chosen yet; OnWebPageAck does that while the fade is
    // already running.
    m_fadingOut = 1;
    screen_ui::SendEmpty(kMsgWebPageReq, false);
    SaveLoginDat(m_saveId && m_saveId->IsTicked(), m_account);
}

void CStateLogin::OnWebPageAck(CMsg& message)
{
    // An unreadable answer leaves the stage variant as it was, but the screen change below still
    // goes ahead, so the player is not left on a faded screen.
    if (const screen_msg::WebPageAck ack = screen_msg::ReadWebPageAck(message); ack.read)
        if (CRoomState* room = CRoomState::GetInstance())
            room->stageVariant = ack.stageVariant;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_webPageSelector = 1;
    // Test hook: with TARNWICK_TEST_SKIP_WEB_PAGE set the login leads
    // straight to the server selection, so that end-to-end tests of the
    // later screens need not page through the web-page screen.
    m_change.Arm(std::getenv("TARNWICK_TEST_SKIP_WEB_PAGE") ? kStateLobbySel : kStateWeb);
}
