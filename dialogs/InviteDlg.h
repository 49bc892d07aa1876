/*
 * The room's invitation dialog: the players of the channel who are in no
 * room, on three tabs (all, friends, family), and an invitation sent for
 * the selected one. Its first tick asks for the user list; the user list
 * may come in several parts, and once its last part has arrived the dialog
 * asks for the friend list, whose answer marks the friends and fills the
 * lists. The owner hands it every message it receives (OnMessage), with
 * the read position at the start of the payload; it reads user and friend
 * lists and leaves other ids alone.
 *
 * A list message whose count needs more bytes than its frame holds, or
 * whose records are cut short, is dropped whole. Both close buttons are
 * off until a friend list answer arrives, whatever that answer says, and
 * Escape closes the dialog all along. The family tab stays empty. An
 * invitation is sent without waiting for an answer; a box tells the player
 * it went, and the dialog stays open. Its pictures are those of the folder
 * "invitedlg", which the owner loads.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "System/TextureMgrD3D.h"
#include "game/PlayerMgr.h"

#include <cstdint>
#include <string>
#include <vector>

class CCtlReportList;
class CCtlTab;
class CMsg;

class CInviteDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "InviteDlg\\InviteDlg.xml";
    static constexpr const char* kMalePicture = "InviteDlg\\InviteDlg27.an";
    static constexpr const char* kFemalePicture = "InviteDlg\\InviteDlg28.an";
    // The tabs of "ListTab".
    static constexpr int kAllTab = 0, kFriendTab = 1, kFamilyTab = 2;
    // The columns a row fills.
    static constexpr int kNameColumn = 0, kSexColumn = 2, kLevelColumn = 4, kInviteColumn = 5;

    CInviteDlg();
    ~CInviteDlg() override;

    void Initialize() override;
    void Close() override { StartClose(); }

    // 2011 and 2032; other ids are ignored.
    void OnMessage(CMsg& message);

    // The players collected so far, in arrival order.
    const std::vector<SUserInfo>& GetUsers() const { return m_users; }

    void OnClose(int code, CCtlBase* sender, std::uint32_t param);
    void OnInvite(int code, CCtlBase* sender, std::uint32_t param);

private:
    void OnUserList(CMsg& message);
    void OnFriendList(CMsg& message);
    void RebuildLists();
    void AddRow(CCtlReportList* list, const SUserInfo& user);
    void EnableCloseButtons();

    std::vector<SUserInfo> m_users;
    // The last part of a user list has arrived: a new one starts afresh.
    bool m_userListComplete = false;
    CCtlTab* m_tab = nullptr;
    CCtlBase* m_close = nullptr;
    CCtlBase* m_close1 = nullptr;
    CCtlReportList* m_allUsers = nullptr;
    CCtlReportList* m_friends = nullptr;
    CCtlReportList* m_family = nullptr;
    TextureHandle m_maleIcon = 0;
    TextureHandle m_femaleIcon = 0;
};
