// The mail check answer's reader on arbitrary payloads: one entry per mail
// id, texts within their fields.
#include "fuzz/common/GameMessages.h"
#include "game/MailList.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMailList mails;
    ForEachMessage(data, size, {6001}, [&](CMsg& m) {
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
