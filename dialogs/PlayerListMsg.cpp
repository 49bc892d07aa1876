#include "dialogs/PlayerListMsg.h"

#include "platform/Gbk.h"

#include <string>

namespace player_list_msg {

void WriteNicknameReq(CMsg& message, std::uint16_t id, std::string_view nickname)
{
    message.ID(id);
    const std::string cut(gbk::CutAt(nickname, kNicknameBytes));
    message << cut.c_str();
}

} // namespace player_list_msg
