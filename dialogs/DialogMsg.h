/*
 * The messages of the in-game dialogs: their ids and, for each request, its
 * writer beside its answer's reader. A dialog's answers that the game core
 * keeps (the room state's 2005) are read there, not here.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>

inline constexpr std::uint16_t kMsgCreateRoomReq = 2004;

namespace dialog_msg {

// CreateRoomReq: the room name and its password as NUL-terminated GBK
// texts, an empty password for an open room. The password goes in plain:
// that is how the server reads it. The texts are written straight into the
// frame, so the caller's buffers are the only other copies.
void WriteCreateRoomReq(CMsg& message, const char* name, const char* password);

} // namespace dialog_msg
