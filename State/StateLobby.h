/*
 * Screen 3, the channel lobby. On entry it asks for the player's record,
 * the lobby's prize values, the user, room, friend and black lists, the
 * server configuration and the mail headers behind a wait box that the item
 * list (asked for after the first mail answer) closes. It shows the
 * player's panel and dressed avatar, the channel's rooms in five cells
 * (all 200 slots or the waiting rooms only) that follow every broadcast,
 * and the chat; it creates a room, enters one by a double click (asking
 * for a locked room's password) or by the quick-join search, checks the
 * mailbox every five minutes while no mail dialog is open, tells of prizes
 * and new mail, and goes to the room, the shop, the community hub, the
 * web-page screen or back to the server selection, which it tells the
 * server when that change completes.
 *
 * The screen owns at most one dialog of each of its nine kinds; Escape
 * closes the first open one in a fixed order before it leaves. A change of
 * screen waits for the layout's closing effects and the fade; every open
 * dialog goes before the next screen is asked for.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/RoomInvitation.h"
#include "State/ScreenChat.h"
#include "State/StateBase.h"
#include "State/UserLists.h"
#include "game/PopExpressionDlg.h"
#include "game/RoomList.h"
#include "game/WordFilter.h"
#include "world/Effect.h"

#include <array>
#include <cstdint>
#include <string>

class CCtlBase;
class CCtl3StateButton;
class CCtlLabel;
class CCtlNumLabel;
class CCtlScrollBar;
class CDlgBase;
class CEftTimed;
class CMailDlg;

class CStateLobby : public IState {
public:
    static constexpr int kCells = 5;
    static constexpr std::uint32_t kMailCheckMs = 300000;
    // The dialog slots, in the order Escape looks at them.
    enum Dialog {
        kRoomCreateDlg,
        kPasswordDlg,
        kProfileDlg,
        kOptionDlg,
        kQuickIntoDlg,
        kMailDlg,
        kFriendNoticeDlg,
        kAddFriendDlg,
        kItemDlg,
        kDialogCount
    };

    CStateLobby();
    ~CStateLobby() override;

    // What sets the match lobby apart from the channel lobby it is built
    // from: its screen and picture folder, the room screen its entry answers
    // lead to, and that it shows no rooms, offers neither the shop, the
    // community hub nor the web pages, and waits for the server to place
    // the player.
    struct SForm {
        std::int32_t screen;
        const char* folder; // the layout's and the pictures' folder
        std::int32_t roomScreen;
        bool match;
    };

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override {}

    // What the tests look at.
    const CRoomList& GetRoomList() const { return m_rooms; }
    std::int32_t GetFirstShown() const { return m_firstShown; }
    bool IsJoinPending() const { return m_joinPending != 0; }
    bool IsQuickJoinActive() const { return m_quickJoin.IsActive(); }
    CDlgBase* GetDialog(Dialog slot) const { return m_dialogs[slot]; }
    std::int32_t GetNextScreen() const { return m_change.GetNext(); }
    CScreenChat& GetChat() { return m_chat; }
    CUserLists& GetUserLists() { return m_users; }
    // The invitation waiting for an answer: its room, -1 for none.
    std::int32_t GetInviteRoom() const { return m_invitation.GetRoom(); }

    // The room of the shown list in cell `cell`, or null past its end.
    const RoomEntry* GetShownRoom(int cell) const;
    // The experience bar's position: the way from the level's threshold to
    // the next one's, in whole per cent within 0 to 100.
    static std::int32_t ExpBarPosition(std::uint32_t level, std::uint32_t experience);
    // "%.2f%%" of the wins among all games, 0 without games.
    static std::string WinRateText(std::uint32_t wins, std::uint32_t draws, std::uint32_t losses);

    // Bound to the controls.
    void OnScreenButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnDialogButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnViewButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnCellClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnRoomDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnRoomScroll(CCtlBase* sender, int position);
    void OnPanelPress(CCtlBase* panel);
    void OnNoticeAnswer(int result);
    void OnInviteAnswer(int result);

protected:
    explicit CStateLobby(const SForm& form);

    // Back to the server selection, as the button and Escape ask for it.
    virtual void OnReturn();
    void RequestScreen(std::int32_t next, const std::string& waitText);

    const SForm m_form;

private:
    void BindRoomCells();
    // The match lobby's cells: looked up, never filled.
    void BindMatchRoomCells();
    void InitializeMatch();
    void ResetForEntry();
    // The player's record, the prize values, the user, room and friend lists.
    void SendEntryRequests();
    void TakeCellPictures();
    void SendMailCheck();
    // The folder's name as the picture manager loads it ("lobby\\").
    std::string PictureFolder() const;
    void BindControls();
    // Shows the room list from `first` on.
    void ShowRooms(std::int32_t first);
    void ShowCell(int cell, const RoomEntry* room, bool inUse);
    bool IsWaitingView() const;
    void SetRoomScroll(std::int32_t maximum, std::int32_t position);
    void EnterRoom(std::uint32_t number, const char* password);
    void RunQuickJoin();
    void TickDialogs();
    void DeleteDialogs();
    void OpenProfile(const std::string& nickname);
    // The mailbox, opened when it was not.
    CMailDlg* OpenMail();
    void ShowMailButton(bool flashing);
    void CheckMail();

    void OnPlayerInfoAck();
    void OnItemListAck();
    void ShowNotices();
    void OnRoomListMessage(CMsg& message);
    void OnIntoRoomAck(CMsg& message);
    void OnCreateRoomAck(CMsg& message);
    void OnMailCheckAck(CMsg& message);

    struct Cell {
        CCtl3StateButton* frame = nullptr;
        CCtlBase* selected = nullptr;
        CCtlBase* selectedMark = nullptr;
        CCtlBase* empty = nullptr;
        CCtlBase* inUse = nullptr;
        CCtlBase* inUseWindow = nullptr;
        CCtlLabel* name = nullptr;
        CCtlLabel* mode = nullptr;
        std::array<CCtlBase*, RoomEntry::kFigures> figures{};
        CCtlBase* lock = nullptr;
        CCtlBase* level = nullptr;
        CCtlNumLabel* number = nullptr;
        CCtlBase* waiting = nullptr;
        CCtlBase* playing = nullptr;
        CCtlNumLabel* players = nullptr;
        CCtlNumLabel* capacity = nullptr;
        CCtlBase* keyboard = nullptr;
        CCtlBase* danceMat = nullptr;
        CCtlBase* diamond = nullptr;
        CCtlBase* ring = nullptr;
    };

    CWordFilter m_filter;
    CScreenChat m_chat;
    CPopExpressionDlg m_picker;
    CLobbyScreenChange m_change;
    CEffect m_effect;
    CRoomList m_rooms;
    CQuickJoinSearch m_quickJoin;
    CUserLists m_users;
    CRoomInvitation m_invitation;
    std::array<CDlgBase*, kDialogCount> m_dialogs{};
    std::array<Cell, kCells> m_cells{};

    CCtl3StateButton* m_showWaiting = nullptr;
    CCtl3StateButton* m_showAll = nullptr;
    CCtlScrollBar* m_roomScroll = nullptr;
    CCtlBase* m_mailButton = nullptr;
    CCtlBase* m_mailFlash = nullptr;
    std::array<CCtlBase*, 3> m_panels{};
    // tranwin11, 21, 31, 41.

    // The level, the empty level and the figures of a room cell.
    TextureHandle m_levelPictures[3] = {};
    TextureHandle m_emptyLevel = 0;
    TextureHandle m_maleFigure = 0, m_femaleFigure = 0, m_emptyFigure = 0;

    std::int32_t m_firstShown = 0;
    std::uint32_t m_passwordRoom = 0;
    std::uint32_t m_lastMailCheck = 0;
    std::int32_t m_levelPrize = -1;
    std::int32_t m_onlinePrize = -1;
    std::uint8_t m_joinPending = 0;
    std::uint8_t m_firstUpdateDone = 0;
    std::uint8_t m_newMail = 0;
    std::uint8_t m_skipLobbyValue = 0;
    std::uint8_t m_itemListWanted = 1;
};
