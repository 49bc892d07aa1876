#include "game/ChatSend.h"

#include "Lerko/Msg.h"
#include "game/ChatHelper.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/WordFilter.h"

// "请休息片刻，禁止刷屏！" in GBK, as every text inside the program.
const char* const kChatFloodWarning =
    "\xC7\xEB\xD0\xDD\xCF\xA2\xC6\xAC\xBF\xCC\xA3\xAC\xBD\xFB\xD6\xB9\xCB\xA2\xC6\xC1\xA3\xA1";

namespace {

// "/家族 ".
const char* const kFamilyPrefix = "/\xBC\xD2\xD7\xE5 ";

} // namespace

EChatSend SendTypedChat(const std::string& line, CWordFilter& filter, std::string* nextEdit)
{
    std::string text = line, target;
    const std::uint8_t kind = CChatHelper::ParseChatTarget(text, target);
    if (text.empty())
        return EChatSend::kNothing;
    // Without the helper's memory of the last line nothing could be held
    // back, so nothing goes.
    CChatHelper* helper = CChatHelper::GetInstance();
    if (!helper)
        return EChatSend::kNothing;
    const std::uint8_t flood = helper->CheckChatFlood(text);
    if (flood == CChatHelper::kDrop)
        return EChatSend::kDropped;
    if (flood == CChatHelper::kWarn)
        return EChatSend::kWarned;
    const std::string filtered = filter.Filter(text.c_str());
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* me = players ? players->GetLocalPlayer() : nullptr;
    CMsg message;
    std::string after;
    switch (kind) {
    case CChatHelper::kWhisper:
        if (me && target == me->nickname) {
            if (nextEdit)
                nextEdit->clear();
            return EChatSend::kNothing;
        }
        message.ID(kMsgWhisperReq);
        message << target << filtered;
        after = "[" + target + "] ";
        break;
    case CChatHelper::kFamily:
        if (target.empty())
            return EChatSend::kNothing;
        message.ID(kMsgFamilyChatReq);
        message << target << filtered;
        after = kFamilyPrefix;
        break;
    default:
        message.ID(kMsgRoomChatReq);
        message << filtered;
        break;
    }
    if (!net || !net->Send(&message, false, 0))
        return EChatSend::kNothing;
    if (nextEdit)
        *nextEdit = after;
    return EChatSend::kSent;
}
