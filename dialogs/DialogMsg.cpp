#include "dialogs/DialogMsg.h"

namespace dialog_msg {

void WriteCreateRoomReq(CMsg& message, const char* name, const char* password)
{
    message.ID(kMsgCreateRoomReq);
    message << (name ? name : "");
    message << (password ? password : "");
}

} // namespace dialog_msg
