/*
 * What the community square and the house share of the world outside
 * them: a player's invitation into a room, the way into that room, and the
 * mailbox headers. An invitation goes through the invitation handling every
 * screen uses (its black-list check, its question); an OK enters an open
 * room at once with an empty password, or opens the password dialog for a
 * locked one, whose closing sends the request only with a password typed.
 * The room-entry answer either tells the screen to move to the room or
 * shows the refusal's text, and nothing for a code without one. The mail
 * check's answer fills the mailbox list; a header already listed stays as
 * it was. The screen owns one of these, ticks it every frame, hands it the
 * three answers and says when it leaves; the password dialog is deleted
 * with it.
 */
#pragma once

#include "State/RoomInvitation.h"

#include <cstdint>
#include <functional>

class CDlgBase;
class CMsg;

class CRoomEntry {
public:
    static constexpr std::size_t kInviterLength = 19;

    CRoomEntry();
    ~CRoomEntry();
    CRoomEntry(const CRoomEntry&) = delete;
    CRoomEntry& operator=(const CRoomEntry&) = delete;

    // False while the screen leaves: an invitation is then neither taken nor
    // answered.
    std::function<bool()> canAnswer;
    // The room took the player (3003 with status 0).
    std::function<void()> entered;

    void OnInviteAck(CMsg& message);
    void OnEnterRoomAck(CMsg& message);
    static void OnMailCheckAck(CMsg& message);

    // The password dialog's turn of the frame.
    void Tick();
    void DeleteDialogs();

    CDlgBase* GetPasswordDialog() const { return m_passwordDlg; }
    std::int32_t GetInvitedRoom() const { return m_invitation.GetRoom(); }
    std::int32_t GetRoomToJoin() const { return m_roomToJoin; }

private:
    bool CanAnswer() const { return !canAnswer || canAnswer(); }

    CRoomInvitation m_invitation;
    CDlgBase* m_passwordDlg = nullptr;
    std::int32_t m_roomToJoin = -1;
};
