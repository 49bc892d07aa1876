// The readers of the house's and the community square's dialogs on
// arbitrary payloads: a statistics part holds no more records than its
// frame had room for and none of song value 0, a history is taken only
// whole, and the lottery's and the marriage office's texts stay within
// their fields.
#include "State/MyHouseMsg.h"
#include "dialogs/GamingMsg.h"
#include "dialogs/MerryMsg.h"
#include "fuzz/common/GameMessages.h"

namespace {

// A statistics part's head: mode, level, count, more.
constexpr std::size_t kPlayStatHeadBytes = 1 + 1 + 4 + 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ForEachMessage(data, size,
                   {kMsgPlayStatAck, kMsgHouseComputerAck, kMsgItemRenewAck, kMsgGamingContinueAck,
                    kMsgMarriageListAck},
                   [](CMsg& m) {
                       const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
                       switch (m.GetID()) {
                       case kMsgPlayStatAck: {
                           house_msg::SPlayStatPart part;
                           if (house_msg::ReadPlayStatAck(m, part)) {
                               Require(kPlayStatHeadBytes + part.records.size() * house_msg::kPlayStatRecordBytes <=
                                       payload);
                               for (const house_msg::SPlayStat& s : part.records) {
                                   Require(s.songIndex <= 0xFFFFFF);
                                   // The cells are made of any counts.
                                   Require(house_msg::RateCell(s).size() < 32);
                                   house_msg::GradeText(house_msg::HitRate(s));
                               }
                           }
                           break;
                       }
                       case kMsgHouseComputerAck: {
                           std::int32_t result = 1;
                           house_msg::History history{};
                           if (house_msg::ReadHouseComputerAck(m, result, history) && result == 0)
                               Require(payload >= 4 + house_msg::kHistorySize);
                           for (std::uint8_t v : house_msg::GraphValues(history))
                               Require(v != 0xFF);
                           break;
                       }
                       case kMsgItemRenewAck: {
                           std::uint16_t slot = 0;
                           std::int32_t result = 0;
                           if (house_msg::ReadItemRenewAck(m, slot, result))
                               Require(payload >= 6);
                           break;
                       }
                       case kMsgGamingContinueAck: {
                           gaming_msg::SGamingResult result;
                           if (gaming_msg::ReadGamingContinueAck(m, result))
                               Require(result.prizeText.size() < gaming_msg::kPrizeTextSize &&
                                       (result.status == gaming_msg::kPlayed || result.prizeText.empty()));
                           break;
                       }
                       default: {
                           merry_msg::SMarriageEntry entry;
                           if (merry_msg::ReadMarriageListAck(m, entry))
                               Require(entry.nickname.size() < merry_msg::kListNameSize &&
                                       entry.time.size() < merry_msg::kListTimeSize);
                           break;
                       }
                       }
                   });
    return 0;
}
