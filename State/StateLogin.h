/*
 * Screen 1, the login form: account, password, a box that remembers the
 * account in "login.dat", OK, Quit and register. OK connects to the server
 * of the command line, sends the login as soon as the connection is up and,
 * on an accepted answer of a version it speaks, asks for the web-page
 * setting and fades over to the web-page screen once it arrives. Every
 * refusal, 30 s without a connection or without an answer to the request,
 * and a connection lost after the request (also while fading out after an
 * accepted one) close the connection and show why; the form then takes a
 * new attempt. The password leaves the screen as soon as the request is
 * queued.
 *
 * "login.dat" (working directory) is the remembered account's GBK bytes and
 * nothing else: at most kAccountMax bytes are taken, cut at a character
 * boundary. It is written after a successful login while the box is ticked
 * and deleted after one while it is not; failures leave it alone.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/StateBase.h"
#include "world/Effect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCtlBase;
class CCtlEdit;
class CCtl3StateButton;
class CCtlLabel;
class CQuitDlg;

inline constexpr const char* kLoginDatFile = "login.dat";

// The remembered account; nullopt for a missing file, an empty one, or one
// whose first bytes hold no whole character.
std::optional<std::string> LoadLoginDat();
// Writes the account (cut to the limit) while `save`, else deletes the file.
void SaveLoginDat(bool save, const std::string& account);

class CStateLogin : public IState {
public:
    static constexpr std::uint32_t kConnectTimeoutMs = 30000;
    static constexpr std::uint32_t kNotTiming = 0xFFFFFFFFu;
    // The UI folder of the screen's pictures.
    static constexpr const char* kPictureFolder = "login\\";

    CStateLogin();
    ~CStateLogin() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override {}

    void OnOKClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnEditEnter(CCtlBase* sender, int value);
    void OnQuitClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnRegisterClick(int code, CCtlBase* sender, std::uint32_t param);

private:
    void OnOK();
    void OnLoginAck(CMsg& message);
    void OnWebPageAck(CMsg& message);
    void WatchConnection();
    void SendLoginReq();
    // Closes the connection and clears every flag of an attempt.
    void EndAttempt();
    void OpenQuitDialog();

    CCtlEdit* m_userName = nullptr;
    CCtlEdit* m_password = nullptr;
    CCtlBase* m_ok = nullptr;
    CCtlBase* m_quit = nullptr;
    CCtlBase* m_register = nullptr;
    CCtl3StateButton* m_saveId = nullptr;
    CCtlLabel* m_version = nullptr;
    CCtlBase* m_logo = nullptr;
    CCtlBase* m_logoNormal = nullptr;
    std::unique_ptr<CQuitDlg> m_quitDlg;
    std::uint32_t m_connectStamp = 0;
    CCtlBase* m_webPos = nullptr;
    CCtlBase* m_xmas = nullptr;
    CEffect m_loginEffect;
    std::string m_account;
    std::uint8_t m_requestSent = 0;
    // An accepted login has started the fade to the next screen.
    std::uint8_t m_fadingOut = 0;
    CScreenChange m_change;
    // The server lists outlive the connection that reads them.
    std::vector<std::string> m_hosts;
    std::vector<std::uint16_t> m_ports;
};
