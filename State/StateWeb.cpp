/*
 * Shows one web page inside a game screen, with the buttons that belong to it, and moves to
 * another screen when the player is done. The configuration's selector picks the page during
 * set-up, but the address is built and the web control made only on the first update that finds
 * the interface no longer fading. The buttons and the server's channel answer lead to FadeAway,
 * which settles the target and asks for the screen change. The page follows the visibility of its
 * position control, so a notice hides the page by hiding that control.
 */
#include "State/StateWeb.h"

#include "2DControl/CtlBase.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "State/ScreenMsg.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/RenderQueue.h"
#include "System/UIPicMgr.h"
#include "game/GameNetHandler.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "platform/WebViewProtocol.h"
#include "sound/SoundMgr.h"

namespace {

constexpr const char* kPictureFolder = "StateWeb\\";
constexpr const char* kLayout = "StateWeb\\StateWeb.xml";

// The characters that may stand unescaped in an address. The ranges are written out so that
// neither the locale nor a negative char can change the answer.
bool IsUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string Percent(std::string_view text)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (IsUnreserved(c)) {
            out += c;
        } else {
            out += '%';
            // The cast matters: char may be signed, and a byte such as 0xC4 would then give a
            // negative index. As an unsigned value it splits into 12 and 4 and becomes "%C4".
            out += digits[std::uint8_t(c) >> 4];
            out += digits[std::uint8_t(c) & 15];
        }
    }
    return out;
}

CQelUIMgr* Ui() { return CQelUIMgr::GetInstance(); }

void SetVisible(CCtlBase* control, bool visible)
{
    if (control)
        control->SetVisible(visible);
}

} // namespace

namespace web_page {

Hosts HostsFrom(const platform::InstallConfig& config)
{
    Hosts hosts;
    hosts.main = config.Get("WebHost").value_or("");
    // The three special hosts fall back to the main one when they have no entry, so a single
    // WebHost entry is enough for all pages.
    hosts.registration = config.Get("RegisterWebHost").value_or(hosts.main);
    hosts.status = config.Get("StatusWebHost").value_or(hosts.main);
    hosts.message = config.Get("MessageWebHost").value_or(hosts.main);
    return hosts;
}

// Takes the query as one name and value, split at the first '='; later ones belong to the value
// and are escaped, as is '&'. "a=b=c" becomes "a=b%3Dc", and a text without '=' is escaped whole.
std::string EncodeQuery(std::string_view query)
{
    const std::size_t equals = query.find('=');
    if (equals == std::string_view::npos)
        return Percent(query);
    return Percent(query.substr(0, equals)) + "=" + Percent(query.substr(equals + 1));
}

// Returns an empty text for an unknown selector or a page whose host is empty, which MakePage
// takes as "no page". The area is used by the registration page alone, the query by the mobile and
// message pages.
std::string Address(std::uint8_t selector, const Hosts& hosts, std::uint8_t area, std::string_view query)
{
    const std::string* host = nullptr;
    std::string path;
    switch (selector) {
    case kRegister:
        host = &hosts.registration;
        path = "/client/index.php?areaid=" + std::to_string(area);
        break;
    case kAfterLogin: host = &hosts.main; path = "/gameweb/star/"; break;
    case kCommunity: host = &hosts.status; path = "/bbs/vyk.html"; break;
    case kNews: host = &hosts.main; path = "/gameweb/client/"; break;
    case kMobile:
        host = &hosts.registration;
        path = "/client/mobile.html?" + EncodeQuery(query);
        break;
    case kMessage:
        host = &hosts.message;
        path = "/vyk/MMSSend.aspx?" + EncodeQuery(query);
        break;
    case kShop: host = &hosts.main; path = "/gameweb/star1/"; break;
    case kMatch: host = &hosts.main; path = "/gameweb/client/paiming/index_1.html"; break;
    default: return {};
    }
    if (host->empty())
        return {};
    return SiteAddress(*host, path, hosts.main);
}

std::string SiteAddress(const std::string& host, std::string_view path, const std::string& mainHost)
{
    // The check works on the finished address, so the plain one is built in full first. If it does
    // not count as inside the main host, the same host and path are used with https instead.
    std::string plain = "http://" + host;
    plain += path;
    if (platform::IsInsideWebAddress(plain, mainHost))
        return plain;
    std::string secure = "https://" + host;
    secure += path;
    return secure;
}

} // namespace web_page

CStateWeb::CStateWeb() = default;

CStateWeb::~CStateWeb()
{
    // The web control is only forgotten here, not deleted.
    m_web = nullptr;
    m_quitDlg.reset();
    screen_ui::ShowBox(0, {});
}

void CStateWeb::PreLoad()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->LoadPics(kPictureFolder);
}

void CStateWeb::Initialize()
{
    m_change.Cancel();
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    // The archive folder is set before the layout is created, and the controls can be looked up
    // only after that.
    SetArcFolder("datas\\ui.bin");
    CQelUIMgr* ui = Ui();
    if (ui)
        ui->CreateMainScreen(kLayout);
    using screen_ui::Find;
    if (const CGameConfig* config = CGameConfig::GetInstance())
        m_selector = config->m_webPageSelector;
    // These two flags give three arrangements: the page after login has next and cancel, the match
    // page has its own panel and position and none of the three plain buttons, and the others have
    // close.
    const bool match = m_selector == web_page::kMatch, afterLogin = m_selector == web_page::kAfterLogin;
    m_close = Find("close");
    m_next = Find("next");
    m_cancel = Find("cancel");
    m_enter = Find("enter");
    m_back = Find("back");
    m_position = Find(match ? "MatchWebPos" : "WebPos");
    m_normalPanel = Find("NormalWeb");
    m_matchPanel = Find("MatchWeb");
    SetVisible(m_next, afterLogin);
    SetVisible(m_cancel, afterLogin);
    SetVisible(m_close, !afterLogin && !match);
    SetVisible(m_normalPanel, !match);
    SetVisible(m_matchPanel, match);
    for (CCtlBase* button : {m_close, m_next, m_cancel}) {
        if (button)
            button->GetClickList().Add(MakeDelegate(this, &CStateWeb::OnButton));
    }
    if (m_enter)
        m_enter->GetClickList().Add(MakeDelegate(this, &CStateWeb::OnEnter));
    if (m_back)
        m_back->GetClickList().Add(MakeDelegate(this, &CStateWeb::OnBack));
    // Kept as the way back for FadeAway when no button or answer has chosen a screen.
    if (const CStateMgr* states = CStateMgr::GetInstance())
        m_previous = states->GetPrevStateId();
    if (ui) {
        ui->ReverseFade();
        ui->CloseTopDialog();
    }
}

void CStateWeb::Leave()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->UnloadPics(kPictureFolder);
}

void CStateWeb::MakePage()
{
    // Set before the attempt, so a page that cannot be made is not tried again on every update.
    m_pageTried = true;
    CGameConfig* config = CGameConfig::GetInstance();
    const web_page::Hosts hosts = web_page::HostsFrom(platform::GetInstallConfig());
    m_address = web_page::Address(m_selector, hosts, config ? config->m_areaNumber : 0,
                                  config ? config->m_webQuery : std::string());
    // The query serves one page only. It is cleared after the address has been built from it, so
    // the next page does not inherit it.
    if (config)
        config->m_webQuery.clear();
    // Without a host for the page, or when the page cannot be made, the area
    // stays empty; the buttons work.
    if (m_address.empty())
        LOG_EVENT(1, ("No web host for page " + std::to_string(m_selector) + ": the page is not shown").c_str());
    else
        m_web = screen_ui::CreateWebPage(m_position, m_address);
    // The match that was left is over, so the way back leads to the server selection instead of
    // into it.
    if (m_previous == kStateGameplayMatch) {
        m_previous = kStateLobbySel;
        if (m_position)
            ShowNotice(gbk::FromUtf8("本轮大赛已经结束,相关大赛信息请关注官方公告"));
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayBgm(0, 1);
    }
}

void CStateWeb::OnUpdate()
{
    if (m_quitDlg) {
        m_quitDlg->Tick();
        // Dropping the closed dialog lets a later click on cancel make a new one, and lets Escape
        // leave the screen again.
        if (m_quitDlg && m_quitDlg->IsClosed())
            m_quitDlg.reset();
    }
    CQelUIMgr* ui = Ui();
    // The page waits for the fade to end; without an interface manager there is no fade to wait
    // for.
    if (!m_pageTried && !(ui && ui->IsFading()))
        MakePage();
    // The web control itself hides the page while the game window moves.
    m_change.Tick();
    // This is how ShowNotice and ShowPositionControl reach the page: they switch only the position
    // control, and the next update carries it over.
    if (m_position && m_web && m_web->IsVisible() != m_position->IsVisible())
        m_web->SetVisible(m_position->IsVisible());
}

// The position control is hidden while the box is up and comes back with any answer to it. Without
// an interface manager it returns before hiding anything, as no answer could bring the page back.
void CStateWeb::ShowNotice(const std::string& text)
{
    CQelUIMgr* ui = Ui();
    if (!ui)
        return;
    screen_ui::ShowBox(1, text);
    SetVisible(m_position, false);
    ui->GetMessageBoxResultList().Add(MakeDelegate(this, &CStateWeb::ShowPositionControl));
}

void CStateWeb::ShowPositionControl(int) { SetVisible(m_position, true); }

void CStateWeb::FadeAway(bool closePage)
{
    if (m_change.IsPending())
        return;
    // A screen chosen by a button or an answer comes first, then the previous screen if it lies in
    // the valid range and is not this one. Failing both, it is the server selection when connected
    // and the login when not.
    std::int32_t target = m_nextScreen;
    // With nowhere recorded to go back to, the player would be held here.
    if (target == -1)
        target = m_previous >= kStateLogin && m_previous <= kStateReplay && m_previous != kStateWeb
                     ? m_previous
                     : screen_ui::IsConnected() ? kStateLobbySel : kStateLogin;
    // Without the connection the only way on is the lost-connection box's.
    if (!m_change.Request(target, false))
        return;
    // Closed only after the change is accepted, so a refused request leaves the page in place.
    if (closePage && m_web)
        m_web->Close();
    screen_ui::ShowBox(0, {});
}

void CStateWeb::Close() { FadeAway(true); }

void CStateWeb::OnButton(int, CCtlBase* sender, std::uint32_t)
{
    if (sender == m_next) {
        // Set before Close, because FadeAway reads it there. The close button sets nothing and so
        // normally goes back.
        m_nextScreen = kStateLobbySel;
        Close();
    } else if (sender == m_cancel) {
        if (!m_quitDlg)
            m_quitDlg = std::make_unique<CQuitDlg>();
    } else if (sender == m_close) {
        Close();
    }
}

// Escape answers the quit question first, as on the login screen.
void CStateWeb::OnEscape()
{
    // The dialog is only told to close; OnUpdate drops it once it reports itself closed.
    if (m_quitDlg)
        m_quitDlg->Close();
    else
        Close();
}

// Unlike the close button, this leaves the web control open during the fade.
void CStateWeb::OnBack(int, CCtlBase*, std::uint32_t) { FadeAway(false); }

void CStateWeb::OnEnter(int, CCtlBase*, std::uint32_t)
{
    CQelUIMgr* ui = Ui();
    if ((ui && ui->IsFading()) || m_change.IsPending())
        return;
    const CRoomState* room = CRoomState::GetInstance();
    CMsg request;
    screen_msg::WriteEnterChannelReq(request, room ? room->serverIndex : 0, room ? room->channelIndex : 0);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&request, true, 0);
    // Blocks further clicks until the answer, so the request is not sent twice; OnEnterChannelAck
    // enables the screen again.
    if (ui)
        ui->EnableMainScreen(false);
}

void CStateWeb::OnMessage(CMsg& message)
{
    if (message.GetID() == kMsgEnterChannelAck)
        OnEnterChannelAck(message);
}

void CStateWeb::OnEnterChannelAck(CMsg& message)
{
    // Done before the answer is read, so the buttons return even when it is unreadable or carries
    // a status other than 0 or 1.
    if (CQelUIMgr* ui = Ui())
        ui->EnableMainScreen(true);
    const screen_msg::EnterChannelAck ack = screen_msg::ReadEnterChannelAck(message);
    if (!ack.read)
        return;
    if (ack.status == 0) {
        m_nextScreen = kStateMatchLobby;
        Close();
    } else if (ack.status == 1) {
        ShowNotice(screen_msg::EnterChannelRefusalText(ack.code));
    }
}
