/*
 * Writes the play request, which is an id alone, and reads the answer into a local result that is
 * handed out once the reads succeeded.
 */
#include "dialogs/GamingMsg.h"

#include "game/GameMsg.h"
#include "platform/Gbk.h"

#include <utility>

namespace gaming_msg {

void WriteGamingContinueReq(CMsg& message)
{
    message.ID(kMsgGamingContinueReq);
}

bool ReadGamingContinueAck(CMsg& message, SGamingResult& out)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    SGamingResult result;
    result.status = I32(in);
    // With another status the defaults stay: item -1, no text and kNoPrize.
    if (in.Ok() && result.status == kPlayed) {
        result.prizeItem = I32(in);
        result.prizeText = Text(in, kPrizeTextSize);
        result.prizeClass = U8(in);
    }
    if (!in.Ok())
        return false;
    out = std::move(result);
    return true;
}

std::string NoTicketText()
{
    return gbk::FromUtf8("欢乐券不足,无法继续游戏!\n可以到Stepvane商城购买欢乐券");
}

} // namespace gaming_msg
