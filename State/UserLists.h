/*
 * The four user lists of the lobby-type screens under their tab buttons:
 * everybody in the channel, the friends, the family and the black list.
 * They follow the server's user list (in pieces) and its broadcasts of
 * players entering, leaving and moving between the lobby and the rooms,
 * and the friend, black-list and family answers, which the player manager
 * and the family record have read by the time the lists see them. A row's
 * first cell is its nickname, by which it is found.
 *
 * Broadcasts that come while the user list is still arriving in pieces
 * wait and are applied, in order, after its last piece: a player who
 * entered or left between the server's snapshot and its last piece is
 * neither lost nor left behind. A list answer is read only as far as its
 * bytes go.
 *
 * Right-clicking a row asks the owner to open the profile, double-clicking
 * asks it to start a whisper (never to oneself, and not from the black
 * list); "FriendButton" asks it to show the waiting friend notices instead
 * of switching tabs while any wait.
 */
#pragma once

#include "Lerko/Msg.h"
#include "System/TextureMgrD3D.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class CCtlBase;
class CCtl3StateButton;
class CCtlReportList;
struct SUserInfo;

class CUserLists {
public:
    enum EList : std::uint8_t { kAllUsers, kFriends, kFamily, kBlackList, kListCount };
    enum EColumn : std::int32_t { kNameKey = 0, kSex = 1, kLevel = 2, kPlace = 3, kName = 4 };
    static constexpr std::uint32_t kPresentColour = 0xFFFFFFFFu, kAbsentColour = 0xFF656565u;
    static constexpr std::int32_t kLobbyRoom = -1, kLastRoom = 199;

    CUserLists();
    CUserLists(const CUserLists&) = delete;
    CUserLists& operator=(const CUserLists&) = delete;
    ~CUserLists();

    // Looks the lists and tabs up in the layouts the UI manager holds, binds
    // their events and shows the channel's list; the rows' pictures come
    // from `folder` ("Lobby\\").
    void Bind(const std::string& folder = "Lobby\\");
    // The match lobby's lists: a player entering goes to the end of the
    // channel's list, or to its second row on the dance mat, whoever his
    // partner; a friend's row stays where it is; the friends come in the
    // answer's order and an added or removed friend is asked for again with
    // the whole list; the family lists only members the player manager
    // knows, present first; a move updates the channel's and the friends'
    // rows only.
    void SetMatchForm(bool match) { m_match = match; }
    // 2011, 2026, 2027, 2028, 2032, 2034, 2036, 2060, 2062, 2064 and 7509,
    // the message at the start of its payload; false for any other id.
    bool OnMessage(CMsg& message);

    // The first row of the channel's list is the local player: his mark
    // after the item list named his badge.
    void RefreshLocalMark(const SUserInfo& local);
    // "大厅" for the lobby, the room number in three digits, else empty.
    static std::string PlaceText(std::int32_t room);

    bool IsUserListPending() const { return m_userListPending != 0; }
    const std::string& GetSelectedName() const { return m_selectedName; }
    CCtlReportList* GetList(EList list) const { return m_lists[list]; }
    // Which tab is shown.
    EList GetShownList() const { return m_shown; }

    std::function<void(const std::string&)> onProfile;
    std::function<void(const std::string&)> onWhisper;
    std::function<void()> onFriendNotices;

    // Bound to the controls.
    void OnTabClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnRowRightClick(CCtlBase* list, int row);
    void OnRowDoubleClick(CCtlBase* list, int row);

private:
    void OnUserList(CMsg& message);
    void OnChannelEnter(CMsg& message);
    void OnChannelLeave(CMsg& message);
    void OnUserStatus(CMsg& message);
    void OnNameList(CMsg& message, bool friends);
    void OnAdded(CMsg& message, bool friends);
    void OnRemoved(CMsg& message, bool friends);
    void RefillFamily();
    void RefillFamilyKnown();
    static bool ReadAnswer(CMsg& message, const char* refused, const char* done, std::string& nickname);
    // A friend or black-list row of the name, by the player's presence.
    void ListName(EList which, const std::string& nickname);

    // The columns of a player who is in the channel; the full mark rule only
    // for the channel's list, the dance-mat mark alone for the others.
    void FillPresent(EList list, std::int32_t row, const SUserInfo& player);
    // Only the grey nickname; a row whose player just left loses its pictures.
    void FillAbsent(EList list, std::int32_t row, bool wasPresent);
    // A friend, family or black-list row by the player's presence.
    std::int32_t AppendByPresence(EList list, const std::string& nickname);
    std::int32_t InsertPresentAtTop(EList list, const SUserInfo& player);
    std::int32_t FindRow(EList list, const std::string& nickname) const;
    void DeleteRow(EList list, const std::string& nickname);
    void Relayout(EList list);
    TextureHandle MarkOf(const SUserInfo& player, bool fullRule);
    struct SPictures {
        TextureHandle male = 0, female = 0, danceMat = 0, empty = 0, noMark = 0;
        bool loaded = false;
    };
    const SPictures& Pictures();
    void ShowList(EList list);

    std::array<CCtlReportList*, kListCount> m_lists{};
    std::array<CCtl3StateButton*, kListCount> m_tabs{};
    std::deque<CMsg> m_waiting;
    SPictures m_pictures;
    std::string m_folder = "Lobby\\";
    std::string m_selectedName;
    EList m_shown = kAllUsers;
    std::uint8_t m_userListPending = 1;
    bool m_match = false;
};
