/*
 * The friend notices of the lobby: one at a time, the players who added
 * the local player as a friend, as the friend-notice queue holds them. The
 * dialog shows the queue's front; Next drops it and shows the one after,
 * while more than one is left; Confirm (and Escape) drops the shown notice
 * and closes; AddFriend asks the server to add the shown player back and
 * keeps the dialog open, and is off once the player manager knows that
 * player as a friend (nothing turns it on again while the dialog is open).
 *
 * Opened on an empty queue it closes at once, builds nothing and closes no
 * dialog screen of anyone else's. The notices themselves stay in the queue:
 * once the dialog has closed the owner reads the queue to know whether any
 * notice is left.
 */
#pragma once

#include "2DControl/DlgBase.h"

#include <cstdint>
#include <string>

class CCtlLabel;

class CFriendNoticeDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\FriendNoticeDlg.xml";
    // Where the layout's pictures are; the dialog loads them while it is
    // built.
    static constexpr const char* kPictureFolder = "lobbydlg\\FriendNoticeDlg\\";

    CFriendNoticeDlg();
    ~CFriendNoticeDlg() override;

    void Initialize() override;
    void Update() override;
    // As Confirm.
    void Close() override { Confirm(); }

    // The nickname of the notice shown; empty once it has been confirmed.
    const std::string& GetShownNickname() const { return m_nickname; }
    bool IsBuilt() const { return m_built; }

    void OnAddFriend(int code, CCtlBase* sender, std::uint32_t param);
    void OnNext(int code, CCtlBase* sender, std::uint32_t param);
    void OnConfirm(int code, CCtlBase* sender, std::uint32_t param);

private:
    void Confirm();
    void ShowNotice(const char* suffix);
    // Next off and out of sight while at most one notice is left; AddFriend
    // off once the shown player is a known friend.
    void UpdateButtons();

    std::string m_nickname;
    bool m_built = false;
    bool m_confirmed = false;
    CCtlBase* m_addFriend = nullptr;
    CCtlBase* m_next = nullptr;
    CCtlLabel* m_text = nullptr;
};
