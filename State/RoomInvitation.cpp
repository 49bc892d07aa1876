/*
 * Sends the request to enter a room and carries an invitation from its arrival to the player's
 * answer. OnInviteAck stores the room and its lock flag and adds OnAnswer to the message box's
 * result list; OnAnswer clears both and hands the room to one of the screen's callbacks.
 */
#include "State/RoomInvitation.h"

#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "State/ScreenMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

#include <cstring>
#include <string>

namespace room_invite {

bool SendIntoRoomReq(std::uint32_t room, const char* password)
{
    CMsg request;
    screen_msg::WriteIntoRoomReq(request, room, password);
    CGameNetHandler* net = screen_ui::Net();
    const bool sent = net && net->Send(&request, true, 0);
    // The frame held the password; the handler sends its own copy.
    explicit_bzero(request.GetBuff(), std::size_t(request.GetTotalSize()));
    return sent;
}

} // namespace room_invite

bool CRoomInvitation::OnInviteAck(CMsg& message)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    const std::string inviter = Text(in, inviterLength + 1);
    const std::int32_t room = I32(in);
    const std::uint8_t locked = U8(in);
    // Checked once after the three reads and before anything is stored, so a cut frame leaves an
    // earlier invitation as it was.
    if (!in.Ok() || room == -1)
        return false;
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* record = players ? players->FindPlayer(inviter) : nullptr;
    if (record && record->isBlacklisted)
        return false;
    m_room = room;
    m_locked = locked;
    screen_ui::ShowBox(3, gbk::FromUtf8("玩家") + inviter + gbk::FromUtf8("邀请你进入房间") + std::to_string(room) +
                              gbk::FromUtf8("游戏，是否同意？"));
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        if (CMessageBoxDlg* box = ui->GetMessageBox())
            box->GetResultList().Add(MakeDelegate(this, &CRoomInvitation::OnAnswer));
    return true;
}

void CRoomInvitation::OnAnswer(int result)
{
    if (result != CMessageBoxDlg::kOk || m_room < 0 || (canAnswer && !canAnswer()))
        return;
    const auto room = std::uint32_t(m_room);
    const bool locked = m_locked != 0;
    // Copied and cleared before a callback runs, so a second result finds the room at -1 and is
    // ignored.
    m_room = -1;
    m_locked = 0;
    if (locked) {
        if (askPassword)
            askPassword(room);
    } else if (enter) {
        enter(room);
    }
}
