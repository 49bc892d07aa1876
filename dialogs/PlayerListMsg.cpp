/*
 * Writes the one-nickname requests and reads the friend list, whose leading status decides whether
 * a list follows at all.
 */
#include "dialogs/PlayerListMsg.h"

#include "game/GameMsg.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <string>

namespace player_list_msg {

void WriteNicknameReq(CMsg& message, std::uint16_t id, std::string_view nickname)
{
    message.ID(id);
    const std::string cut(gbk::CutAt(nickname, kNicknameBytes));
    message << cut.c_str();
}

bool ReadFriendListAck(CMsg& message, std::int32_t& status, std::vector<std::string>& names)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t read = 0;
    if (!in.ReadI32(read))
        return false;
    // A status other than 0 is still a successful read: names keeps its old content, so the caller
    // must look at status before using it.
    if (read != 0) {
        status = read;
        return true;
    }
    std::int32_t count = 0;
    // Each nickname takes at least its NUL.
    if (!in.ReadI32(count) || count < 0 || std::uint32_t(count) > in.Remaining())
        return false;
    // The names gather here and the outputs are assigned only after the last one, so a list that
    // breaks off midway changes neither status nor names.
    std::vector<std::string> arrived;
    arrived.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!in.ReadCString(name, kNicknameBytes))
            return false;
        arrived.push_back(std::move(name));
    }
    status = read;
    names = std::move(arrived);
    return true;
}

} // namespace player_list_msg
