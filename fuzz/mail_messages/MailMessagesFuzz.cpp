// The mailbox's readers on arbitrary payloads: a read mail's details and
// the friend picker's names within their fields, a header or list left as
// it was when its answer is cut short.
#include "dialogs/MailMsg.h"
#include "dialogs/PlayerListMsg.h"
#include "fuzz/common/GameMessages.h"
#include "game/GameMsg.h"
#include "game/MailList.h"

#include <string>
#include <vector>

namespace {

// Outcome and text functions are called with whatever numbers the payload held, so they must cope
// with values that no server would send.
void Check(CMsg& m)
{
    switch (m.GetID()) {
    case kMsgMailCheckAck: {
        mail_msg::SMailCheckHead head;
        mail_msg::ReadMailCheckHead(m, head);
        return;
    }
    case kMsgMailReadAck: {
        mail_msg::SMailStatus status;
        SMailHeader header;
        header.body = "kept";
        // The status is read first and the details follow from the same message, so the order
        // matters. If the status is refused, the details are never tried and the body stays as
        // planted.
        if (mail_msg::ReadMailStatus(m, status) && !mail_msg::ReadMailReadDetails(m, header))
            Require(header.body == "kept");
        // Tested on every path; each text must stay strictly below its field size.
        Require(header.body.size() < SMailHeader::kBodySize && header.itemName.size() < SMailHeader::kItemNameSize &&
                header.itemExpiryText.size() < SMailHeader::kItemExpirySize);
        return;
    }
    case kMsgMailDeleteAck: {
        mail_msg::SMailStatus status;
        mail_msg::ReadMailStatus(m, status);
        return;
    }
    case kMsgMailSendAck: {
        std::int32_t result = 0;
        // The result can be any 32-bit value, negative ones included, and the text lookup runs for
        // each that was read.
        if (mail_msg::ReadResult(m, result))
            mail_msg::MailSendText(result);
        return;
    }
    case kMsgMarriageAnswerAck: {
        mail_msg::SMarriageAnswer answer;
        if (mail_msg::ReadMarriageAnswerAck(m, answer))
            mail_msg::MarriageAnswerOutcome(answer);
        return;
    }
    case kMsgRingAnswerAck: {
        mail_msg::SRingAnswer answer;
        if (mail_msg::ReadRingAnswerAck(m, answer))
            mail_msg::RingAnswerOutcome(answer);
        return;
    }
    // Only kMsgFriendListAck is left for this case. The planted name must survive a refused read
    // as the sole entry; the status is not compared.
    default: {
        std::int32_t status = 0;
        std::vector<std::string> names = {"kept"};
        if (!player_list_msg::ReadFriendListAck(m, status, names))
            Require(names.size() == 1 && names[0] == "kept");
        // Here a name may fill kNicknameBytes exactly, unlike the mail texts above.
        for (const std::string& name : names)
            Require(name.size() <= player_list_msg::kNicknameBytes);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ForEachMessage(data, size,
                   {kMsgMailCheckAck, kMsgMailReadAck, kMsgMailDeleteAck, kMsgMailSendAck, kMsgMarriageAnswerAck,
                    kMsgRingAnswerAck, kMsgFriendListAck},
                   Check);
    return 0;
}
