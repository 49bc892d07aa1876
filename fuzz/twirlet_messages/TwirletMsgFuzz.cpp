// The companion's readers on arbitrary payloads: a reader that says it read
// keeps every text within its field, and a record that does not read stays
// as it was.
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletMsg.h"
#include "fuzz/common/GameMessages.h"

using namespace twirlet_msg;

// Each message found in the input goes to the reader for its id, and the returned values are
// checked against the field limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Lives outside the loop and is captured by reference, so a player info message starts from
    // what the last successful one left. The non-empty nickname makes a failing reader that clears
    // the field show up even on the first message.
    SUserInfo record;
    record.nickname = "before";
    ForEachMessage(data, size, {kLoginAck, kChannelListAck, kChannelEntryAck, kItemListAck, kPlayerInfoAck,
                                kBulletin, kServerConfigAck, kOnlineTimeAck},
                   [&](CMsg& m) {
                       switch (m.GetID()) {
                       case kLoginAck: {
                           const LoginAck ack = ReadLoginAck(m);
                           Require(ack.answerText.size() <= 15 && ack.nickname.size() <= 16);
                           break;
                       }
                       case kChannelListAck: {
                           const ChannelListAck ack = ReadChannelListAck(m);
                           // A failed read has to hand back no entries at all, not the ones
                           // gathered before it failed; a successful read may also be empty.
                           Require(ack.read || ack.entries.empty());
                           for (const ChannelEntry& e : ack.entries)
                               Require(e.name.size() <= 19);
                           break;
                       }
                       case kItemListAck: {
                           const ItemListAck ack = ReadItemListAck(m);
                           Require(ack.read || ack.items.empty());
                           for (const STwirletItem& item : ack.items)
                               Require(item.firstText.size() <= 20 && item.secondText.size() <= 20);
                           break;
                       }
                       case kPlayerInfoAck: {
                           // The reader fills the record in place, so the state to compare with
                           // has to be copied before the call.
                           const SUserInfo copy = record;
                           if (ReadPlayerInfoAck(m, record))
                               Require(record.nickname.size() <= 16 && record.familyName.size() < 260);
                           else
                               Require(record.nickname == copy.nickname && record.wornItems == copy.wornItems);
                           break;
                       }
                       case kBulletin: Require(ReadBulletin(m).text.size() <= 1023); break;
                       case kServerConfigAck: {
                           // Nothing is required of the flag; the reader just has to get through
                           // the payload.
                           std::uint32_t flag = 0;
                           PeekServerConfigFlag(m, flag);
                           break;
                       }
                       // kChannelEntryAck and kOnlineTimeAck have no case of their own and end
                       // here.
                       default: ReadResultAck(m); break;
                       }
                   });
    return 0;
}
