/*
 * Screen 13, one page of the operator's web site with a few buttons round
 * it. The settings' web-page selector, set by the screen that comes here,
 * picks the page: 1 after the login ("next" leads on to the server
 * selection, "cancel" asks to quit), 10 the match entry (the ranking page
 * with "enter", which asks the server for the channel that the server
 * selection stored and goes on to the match lobby once it is let in), every
 * other one a page with "close", which returns to the screen the player
 * came from. Escape is "close" whatever the buttons show; with no screen to
 * return to it goes to the server selection while connected, else to the
 * login.
 *
 * The page is made once the fade-in has ended and is shown exactly while
 * its position control is; message boxes that cover it hide that control
 * until they close. A page that cannot be made leaves its area empty. No
 * button starts a change to a screen the state manager would refuse: with
 * the connection gone, the lost-connection box leads back to the login.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/StateBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CCtlBase;
class CCtlWebBrowse;
class CQuitDlg;

namespace platform {
class InstallConfig;
}

namespace web_page {

inline constexpr std::uint8_t kRegister = 0, kAfterLogin = 1, kCommunity = 4, kNews = 5, kMobile = 7, kMessage = 8,
                              kShop = 9, kMatch = 10;

// The operator's hosts, "host[:port]" each. The installation names them
// "WebHost" (the main site), "RegisterWebHost", "StatusWebHost" and
// "MessageWebHost"; any of the last three that is missing is the main site.
struct Hosts {
    std::string main, registration, status, message;
};
Hosts HostsFrom(const platform::InstallConfig& config);

// A query text of one "key=value" pair with every byte of the key and of
// the value that is not unreserved percent-encoded, so that nothing in the
// value ('&', '=', '#', spaces) can add a parameter or end the query. A
// text without '=' is encoded whole.
std::string EncodeQuery(std::string_view query);

// A page of a host: http on the loopback main site (the only plain pages
// the web window opens), https everywhere else, so that a page of a real
// site shows inside the game rather than in the system browser.
std::string SiteAddress(const std::string& host, std::string_view path, const std::string& mainHost);

// The page of a selector: http on the loopback main site (the only plain
// pages the web window opens), https everywhere else. Empty for a selector
// without a page or whose host is not set.
std::string Address(std::uint8_t selector, const Hosts& hosts, std::uint8_t area, std::string_view query);

} // namespace web_page

class CStateWeb : public IState {
public:
    CStateWeb();
    ~CStateWeb() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override {}

    void OnButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnEnter(int code, CCtlBase* sender, std::uint32_t param);
    void OnBack(int code, CCtlBase* sender, std::uint32_t param);
    void ShowPositionControl(int result);

    const std::string& GetAddress() const { return m_address; }

private:
    void MakePage();
    void Close();
    // Fades out towards the next screen, or back where the player came from.
    void FadeAway(bool closePage);
    void OnEnterChannelAck(CMsg& message);
    // A type 1 box over the page: the page hides until the box closes.
    void ShowNotice(const std::string& text);

    CCtlBase* m_close = nullptr;
    CCtlBase* m_next = nullptr;
    CCtlBase* m_cancel = nullptr;
    CCtlBase* m_enter = nullptr;
    CCtlBase* m_back = nullptr;
    CCtlBase* m_position = nullptr;
    CCtlBase* m_normalPanel = nullptr;
    CCtlBase* m_matchPanel = nullptr;
    // Owned by the layout, as a child of the position control.
    CCtlWebBrowse* m_web = nullptr;
    bool m_pageTried = false;
    std::unique_ptr<CQuitDlg> m_quitDlg;
    std::string m_address;
    std::uint8_t m_selector = 0;
    std::int32_t m_previous = 0;
    std::int32_t m_nextScreen = -1;
    CScreenChange m_change;
};
