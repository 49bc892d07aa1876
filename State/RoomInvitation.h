/*
 * A player's invitation into a room (2058), as every screen that takes
 * invitations answers it: an invitation to no room (-1) or from a player on
 * the black list is dropped without a word; any other opens the OK/Cancel
 * question, and an OK either asks the screen for the room's password (a
 * locked room) or enters the room at once with an empty password. Only the
 * last invitation is answered: a newer one replaces the older's room. The
 * screen decides when invitations are not taken at all (while it waits or
 * leaves) and owns the password dialog; the helper owns nothing but the
 * room it was asked into and lives as long as the screen's message box may
 * call it back.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class CMsg;

namespace room_invite {

// IntoRoomReq (3002) with the room and the password sent with a reply
// expected; the request's bytes are wiped once the handler holds its copy.
// False when it was not queued.
bool SendIntoRoomReq(std::uint32_t room, const char* password);

} // namespace room_invite

class CRoomInvitation {
public:
    // Asked when an OK answers an invitation; false drops the answer (the
    // screen is leaving meanwhile).
    std::function<bool()> canAnswer;
    // A locked room: the screen asks for the password of `room`.
    std::function<void(std::uint32_t room)> askPassword;
    // An open room: the screen enters `room` with an empty password.
    std::function<void(std::uint32_t room)> enter;
    // The characters of the inviter's nickname read; the community square
    // and the house read 19.
    std::size_t inviterLength = 16;

    // Reads the invitation and asks the player; false when it was dropped
    // (cut short, to no room, or from a black-listed player).
    bool OnInviteAck(CMsg& message);
    // The question box's result.
    void OnAnswer(int result);

    // The invitation waiting for an answer: its room, -1 for none.
    std::int32_t GetRoom() const { return m_room; }
    bool IsLocked() const { return m_locked != 0; }

private:
    std::int32_t m_room = -1;
    std::uint8_t m_locked = 0;
};
