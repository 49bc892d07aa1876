/*
 * Screen 2, the server and channel selection. On entry it asks for the
 * channel list (1002) and the options kept with the account (2041) behind a
 * wait box. The player ticks one of six server groups, pages through its
 * channels fifteen at a time (each with its name, a load bar and a busy
 * marker once it is 80 percent full) and enters one (1004); the accepted
 * answer (1005) closes the screen's panels and fades over to the lobby.
 * A channel of the match group (5) goes to the web-page screen's match entry
 * page instead, which asks to enter itself. The screen also picks the input
 * device (1007), shows the operator's page at "WebPos", and goes back to the
 * login screen on Quit or Escape. An account without a character makes it
 * here first; a beginner is then offered the next tutorial, which the
 * player may also ask for again (1011), and a chosen one fades over to the
 * tutorial screen.
 *
 * The group, channel slot and page last used live for the whole process,
 * so coming back shows the same place. The server, channel, page and enter
 * controls do nothing until a usable list has arrived.
 */
#pragma once

#include "State/StateBase.h"
#include "world/Effect.h"

#include <array>
#include <cstdint>
#include <memory>

class CCtlBase;
class CCtl3StateButton;
class CCtlLabel;
class CCtlNumLabel;
class CCtlProgressBar;
class CEftBase;
class CEftTimed;
class CNewPlayerDlg;
class CTeachingDlg;

class CStateLobbySel : public IState {
public:
    static constexpr int kServerCount = 6;
    static constexpr int kPageSize = 15;
    static constexpr int kMatchGroup = 5;
    // The load bar's range; a full channel shows the whole bar.
    static constexpr std::int32_t kBarMax = 9;

    CStateLobbySel();
    ~CStateLobbySel() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;

    CNewPlayerDlg* GetCharacterDialog() const { return m_characterDlg.get(); }
    CTeachingDlg* GetTutorialDialog() const { return m_tutorialDlg.get(); }
    void Render() override {}

    // The load bar position of a channel: 0 empty, 1 to 9 by the share of
    // its capacity in use, 9 when full.
    static std::int32_t LoadBarPosition(std::int32_t players, std::int32_t capacity);
    // At least 80 percent of the capacity is in use.
    static bool IsChannelBusy(std::int32_t players, std::int32_t capacity);

    void OnServerClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnChannelClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnChannelDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnEnterClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnPageLeft(int code, CCtlBase* sender, std::uint32_t param);
    void OnPageRight(int code, CCtlBase* sender, std::uint32_t param);
    void OnInputModeButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnTutorialClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnQuitClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnOpenTransFormEnd(CEftBase* effect);
    void OnCloseTransFormEnd(CEftBase* effect);

private:
    void ShowChannelPage(int page);
    void EnterChannel(bool fromButton);
    void OnChannelListAck(CMsg& message);
    void OnEnterChannelAck(CMsg& message);
    void OnTutorialAck(CMsg& message);
    void UseKeyboard();
    void UseDanceMat();
    void StartClosing();
    void StartOpening();
    void CreateWebPage();
    // Index of the first ticked box of the row, or `none`.
    template <std::size_t N>
    static int TickedIndex(const std::array<CCtl3StateButton*, N>& row, int none);
    template <std::size_t N>
    static void UntickAll(const std::array<CCtl3StateButton*, N>& row);
    void OpenTutorialDialog();
    void TickDialogs();

    std::array<CCtl3StateButton*, kServerCount> m_servers{};
    std::array<CCtl3StateButton*, kPageSize> m_channels{};
    std::array<CCtlLabel*, kPageSize> m_busy{};
    std::array<CCtlProgressBar*, kPageSize> m_bars{};
    CEffect m_effect;
    CCtlBase* m_enter = nullptr;
    CCtlBase* m_quit = nullptr;
    CCtlBase* m_tutorial = nullptr;
    CCtl3StateButton* m_keyboardMode = nullptr;
    CCtl3StateButton* m_matMode = nullptr;
    CCtlBase* m_pageLeft = nullptr;
    CCtlBase* m_pageRight = nullptr;
    CCtlNumLabel* m_maxPage = nullptr;
    CCtlNumLabel* m_curPage = nullptr;
    CCtlBase* m_keyboardSelected = nullptr;
    CCtlBase* m_matSelected = nullptr;
    CCtlBase* m_hint = nullptr;
    CCtlBase* m_webPos = nullptr;
    // tranwin11, 12, 21, 22, 31, 32.
    std::array<CEftTimed*, 6> m_transitions{};
    std::int32_t m_currentPage = 1;
    std::int32_t m_pageCount = 0;
    std::int32_t m_selectedServer = kServerCount;
    std::int32_t m_selectedChannel = 0;
    std::uint8_t m_hintPending = 1;
    std::int32_t m_nextScreen = -1;
    std::uint8_t m_changeBackground = 0;
    std::uint8_t m_closingDone = 0;
    std::uint8_t m_openingStarted = 0;
    std::uint8_t m_openingDone = 0;
    std::uint8_t m_refreshPending = 0;
    std::uint8_t m_listUsable = 0;
    std::uint8_t m_enterSent = 0;
    std::uint8_t m_pageCreated = 0;
    std::uint8_t m_changeRequested = 0;
    // An account without a character makes one first; the tutorial offer
    // follows it, and comes alone to a beginner.
    std::unique_ptr<CNewPlayerDlg> m_characterDlg;
    std::unique_ptr<CTeachingDlg> m_tutorialDlg;
};
