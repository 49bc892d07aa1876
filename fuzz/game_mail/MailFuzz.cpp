// The mail check answer's reader and a read mail's details on arbitrary
// payloads: one entry per mail id, texts within their fields, a header left
// whole when its details are cut short.
#include "fuzz/common/GameMessages.h"
#include "game/GameMsg.h"
#include "game/MailList.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMailList mails;
    ForEachMessage(data, size, {6001, 6003}, [&](CMsg& m) {
        if (m.GetID() == 6003) {
            ByteReader in = game_msg::PayloadOf(m);
            SMailHeader header;
            header.body = "kept";
            const bool read = in.Skip(8) && header.ReadDetails(in);
            Require(read || header.body == "kept");
            Require(header.body.size() < SMailHeader::kBodySize &&
                    header.itemExpiryText.size() < SMailHeader::kItemExpirySize &&
                    header.itemName.size() < SMailHeader::kItemNameSize);
            return;
        }
        mails.OnMailCheck(m);
        std::set<std::int32_t> ids;
        for (const SMailHeader& mail : mails.Mails()) {
            Require(ids.insert(mail.mailId).second);
            Require(mail.sender.size() < SMailHeader::kSenderSize && mail.title.size() < SMailHeader::kTitleSize &&
                    mail.dateText.size() < SMailHeader::kDateSize);
        }
    });
    return 0;
}
