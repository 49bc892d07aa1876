// The readers of the screens around the dance (login, channels, the lobby's
// and the match lobby's answers, the web page and the tutorial) on
// arbitrary payloads: an accepted login's texts within their fields and
// every answer's refusal given its text, an answer too short for its status
// read as none.
#include "State/ScreenMsg.h"
#include "fuzz/common/GameMessages.h"
#include "game/GameMsg.h"
#include "platform/Gbk.h"

namespace {

using namespace screen_msg;

// Shared by the channel and room answers. An unread answer has status 0, the same as an accepted
// one, so callers must look at read before trusting the status. A code may accompany only a
// nonzero status.
void CheckStatus(const StatusCodeAck& ack, std::size_t payload)
{
    Require(ack.read == (payload >= 4));
    Require(ack.read || (ack.status == 0 && ack.code == 0));
    Require(ack.status != 0 || ack.code == 0);
}

void Check(CMsg& m)
{
    const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
    switch (m.GetID()) {
    case kMsgLoginAck: {
        const LoginAck ack = ReadLoginAck(m);
        // Any nonzero result needs a text, unfamiliar values included. No length is required here,
        // but result 0 needs four bytes below, so a payload too short for a result must come back
        // as a refusal.
        if (ack.result != 0) {
            Require(!ack.complete && !LoginResultText(ack.result).empty());
            return;
        }
        Require(payload >= 4);
        // Result 0 without complete is allowed: the result arrived but the rest did not.
        if (ack.complete) {
            Require(ack.answer.size() <= 15 && ack.nickname.size() <= 16);
            // The nickname already fits 16 bytes, so this cut could shorten it only for another
            // reason, such as half a two-byte GBK character at its end.
            Require(gbk::CutAt(ack.nickname, 16).size() == ack.nickname.size());
        }
        return;
    }
    case kMsgEnterChannelAck: {
        const EnterChannelAck ack = ReadEnterChannelAck(m);
        CheckStatus(ack, payload);
        // The lookup runs for every code, including 0 from an accepted or unread answer; its text
        // is not checked.
        EnterChannelRefusalText(ack.code);
        return;
    }
    case kMsgIntoRoomAck: {
        const IntoRoomAck ack = ReadIntoRoomAck(m);
        CheckStatus(ack, payload);
        IntoRoomRefusalText(ack.code);
        return;
    }
    case kMsgCreateRoomAck:
    case kMsgGameStartMatchAck: {
        const CreateRoomAck ack = m.GetID() == kMsgCreateRoomAck ? ReadCreateRoomAck(m) : ReadGameStartMatchAck(m);
        Require(ack.read == (payload >= 4) && (ack.read || ack.status == 0));
        return;
    }
    case kMsgWebPageAck:
        // The equality works both ways: one byte must be enough, and an empty payload must count
        // as unread.
        Require(ReadWebPageAck(m).read == (payload >= 1));
        return;
    case kMsgNewerTeachAck:
        Require(ReadNewerTeachAck(m).read == (payload >= 1));
        return;
    default: {
        // Both lobby value IDs share the last reader, so an ID listed below without a case would
        // also end up there.
        const LobbyValueAck ack = m.GetID() == kMsgMatchInfoAck   ? ReadMatchInfoAck(m)
                                  : m.GetID() == kMsgMatchRankAck ? ReadMatchRankAck(m)
                                                                  : ReadLobbyValueAck(m);
        Require(ack.read == (payload >= 4) && (ack.read || ack.value == 0));
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ForEachMessage(data, size,
                   {kMsgLoginAck, kMsgEnterChannelAck, kMsgIntoRoomAck, kMsgCreateRoomAck, kMsgGameStartMatchAck,
                    kMsgWebPageAck, kMsgNewerTeachAck, kMsgLobbyValueAck, kMsgLobbyValue2Ack, kMsgMatchInfoAck,
                    kMsgMatchRankAck},
                   Check);
    return 0;
}
