// The player profile's readers on arbitrary payloads, with the channel list
// the radar's answer names its channel from: a profile's texts within their
// record fields, its games the sum of its results, the private details only
// when they are open or the profile is the local player's own, and a
// profile cut short leaves the record it was read into as it was; the
// local player's details, saved again as read, go out whole.
#include "dialogs/ProfileMsg.h"
#include "fuzz/common/GameMessages.h"
#include "game/ChannelList.h"
#include "game/GameMsg.h"
#include "platform/ByteIO.h"

#include <bit>
#include <limits>

namespace {

using namespace profile_msg;

void CheckProfile(CMsg& m, const std::string* local)
{
    std::int32_t status = -7;
    SProfile p;
    p.info.nickname = "kept";
    if (!ReadPlayerProfileAck(m, local, status, p)) {
        Require(p.info.nickname == "kept");
        return;
    }
    if (status != 0)
        return;
    const SUserInfo& r = p.info;
    Require(r.nickname.size() < SUserInfo::kNameSize && r.coupleName.size() < SUserInfo::kNameSize &&
            r.familyName.size() < SUserInfo::kFamilyTextSize && r.familyNote.size() < kProfileFamilyTextSize &&
            r.address.size() < SUserInfo::kAddressSize && r.city.size() < SUserInfo::kCitySize &&
            r.qqNumber.size() < SUserInfo::kNumberSize && r.constellation.size() < SUserInfo::kConstellationSize &&
            r.longText.size() < SUserInfo::kLongTextSize);
    const std::uint64_t games = std::uint64_t(r.wins) + r.draws + r.losses;
    Require(r.gamesPlayed == std::min<std::uint64_t>(games, std::numeric_limits<std::uint32_t>::max()));
    const bool own = local && *local == r.nickname;
    if (r.detailsPublic == 0 && !own)
        Require(r.address.empty() && r.age == 0 && r.city.empty() && r.qqNumber.empty() &&
                r.constellation.empty() && r.longText.empty());
    // The details page holds what the profile read and saves it as it stands:
    // every text fits its field, so the request carries it whole.
    SPersonalInfo details;
    details.receiveBills = r.privacyFlag1 == 1;
    details.receiveInvitations = r.privacyFlag2 == 1;
    details.openDetails = r.detailsPublic == 1;
    details.ageText = std::to_string(r.age);
    details.city = r.city;
    details.qqNumber = r.qqNumber;
    details.constellation = r.constellation;
    details.privateText = r.longText;
    CMsg save;
    Require(WritePersonalInfoSaveReq(save, details));
    ByteReader sent = game_msg::PayloadOf(save);
    std::uint8_t age = 0;
    std::string city, qq, constellation, text;
    sent.Skip(3);
    Require(sent.ReadU8(age) && sent.ReadCString(city) && sent.ReadCString(qq) && sent.ReadCString(constellation) &&
            sent.ReadCString(text) && sent.Remaining() == 0);
    Require(age == r.age && city == r.city && qq == r.qqNumber && constellation == r.constellation &&
            text == r.longText);
    // The collection page counts each puzzle's pieces.
    int pieces = 0;
    for (std::uint32_t mask : p.jigsawMasks)
        pieces += std::popcount(mask);
    Require(pieces <= int(kPuzzles) * 32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CChannelList channels;
    const std::string local = "Dancer";
    ForEachMessage(data, size,
                   {kMsgPlayerProfileAck, kMsgPersonalInfoSaveAck, kMsgRadarSearchAck, kMsgPieceMergeAck,
                    kMsgChannelListAck},
                   [&](CMsg& m) {
                       const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
                       switch (m.GetID()) {
                       case kMsgPlayerProfileAck:
                           CheckProfile(m, nullptr);
                           CheckProfile(m, &local);
                           return;
                       case kMsgPersonalInfoSaveAck: {
                           std::int32_t result = 0;
                           Require(ReadPersonalInfoSaveAck(m, result) == (payload >= 4));
                           return;
                       }
                       case kMsgRadarSearchAck: {
                           SRadarAnswer answer;
                           answer.nickname = "kept";
                           if (!ReadRadarSearchAck(m, answer)) {
                               Require(answer.nickname == "kept");
                               return;
                           }
                           Require(answer.nickname.size() < SUserInfo::kNameSize);
                           Require(RadarAnswerText(answer).empty() == (answer.result < 0 || answer.result > 3));
                           return;
                       }
                       case kMsgPieceMergeAck: {
                           std::int32_t result = 0;
                           if (ReadPieceMergeAck(m, result))
                               Require(!PieceMergeText(result).empty());
                           return;
                       }
                       default:
                           channels.OnChannelList(m);
                           return;
                       }
                   });
    return 0;
}
