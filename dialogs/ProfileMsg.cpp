/*
 * Builds and reads the messages for a player's profile, the saving of personal details, the radar
 * search and the merging of jigsaw pieces, and turns radar and merge results into the texts shown
 * to the player. The two longer readers fill a local record field by field and hand it over only
 * if the whole payload could be read. Every text written is first cut to its field on a character
 * boundary. Texts put together here are GBK, converted from the UTF-8 literals.
 */
#include "dialogs/ProfileMsg.h"

#include "dialogs/MailMsg.h"
#include "game/ChannelList.h"
#include "game/GameMsg.h"
#include "game/RoomModes.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <limits>

namespace profile_msg {

namespace {

constexpr std::size_t kNicknameBytes = SUserInfo::kNameSize - 1;
constexpr std::size_t kChannelNameBytes = 20;
// The four garments of the six base slots a profile carries: hair, coat,
// trousers and shoes.
constexpr int kProfileLookSlots[] = {1, 2, 3, 5};

void WriteNickname(CMsg& message, std::uint16_t id, std::string_view nickname)
{
    message.ID(id);
    message << std::string(gbk::CutAt(nickname, kNicknameBytes));
}

// A text field of the record: fails without its NUL inside the frame.
bool Text(ByteReader& in, std::string& out, std::size_t fieldSize)
{
    // fieldSize counts the NUL, the reader's limit does not. The profile and radar readers ignore
    // this result and ask Ok() once at the end instead.
    return in.ReadCString(out, fieldSize - 1);
}

std::uint32_t U32(ByteReader& in)
{
    return game_msg::U32(in);
}
std::uint8_t U8(ByteReader& in)
{
    return game_msg::U8(in);
}

std::string Cut(std::string_view text, std::size_t fieldSize)
{
    return std::string(gbk::CutAt(text, fieldSize - 1));
}

} // namespace

void WritePlayerProfileReq(CMsg& message, std::string_view nickname)
{
    WriteNickname(message, kMsgPlayerProfileReq, nickname);
}

void WriteRadarSearchReq(CMsg& message, std::string_view nickname)
{
    WriteNickname(message, kMsgRadarSearchReq, nickname);
}

// A refusal (status not 0) returns true with out untouched. Status is set before the record is
// read, so it is already 0 when a record cut short returns false: test the return value first.
bool ReadPlayerProfileAck(CMsg& message, const std::string* localNickname, std::int32_t& status, SProfile& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t read = 0;
    if (!in.ReadI32(read))
        return false;
    status = read;
    if (status != 0)
        return true;

    SProfile p;
    SUserInfo& r = p.info;
    // From here the order and width of the reads are the message's layout. Leaving one out or
    // swapping two would shift every field after it.
    Text(in, r.nickname, SUserInfo::kNameSize);
    r.sex = U8(in);
    Text(in, r.coupleName, SUserInfo::kNameSize);
    r.coupleStyle = U8(in);
    r.level = U32(in);
    r.experience = U32(in);
    r.gCoins = U32(in);
    r.mCoins = U32(in);
    r.charmCount = U32(in);
    r.mvpGrade = U32(in);
    p.insignia = U32(in);
    r.inputKind = U8(in);
    // This value is replaced by the sum below, but the read must stay to step over its four bytes.
    r.gamesPlayed = U32(in);
    r.wins = U32(in);
    r.draws = U32(in);
    r.losses = U32(in);
    // The games are what the record's own results add up to; a sum past the
    // field stays at its largest value.
    const std::uint64_t games = std::uint64_t(r.wins) + r.draws + r.losses;
    // Adding in 64 bits keeps three large counts from wrapping before the limit is applied; 10
    // wins, 2 draws and 5 losses give 17.
    r.gamesPlayed = std::uint32_t(std::min<std::uint64_t>(games, std::numeric_limits<std::uint32_t>::max()));
    r.perfectTotal = U32(in);
    r.goodTotal = U32(in);
    r.badTotal = U32(in);
    r.missTotal = U32(in);
    r.bodyShape = std::int32_t(U32(in));
    p.statusByte = U8(in);
    r.activeItems[SUserInfo::kTitle].code = std::int32_t(U32(in));
    r.danPoints = U32(in);
    r.danGrade = U32(in);
    r.weeklyScore = U32(in);
    r.weeklyWinValue = U32(in);
    r.weeklyGameValue = U32(in);
    r.bestScore = std::int32_t(U32(in));
    r.medalBits = game_msg::U16(in);
    // Only slots 1, 2, 3 and 5 are in the message, so the loop goes by the table and not through
    // baseLook from end to end.
    for (const int slot : kProfileLookSlots)
        r.baseLook[std::size_t(slot)] = std::int32_t(U32(in));
    for (std::int32_t& item : r.wornItems)
        item = std::int32_t(U32(in));
    r.SetDefaultDress();
    Text(in, r.familyName, SUserInfo::kFamilyTextSize);
    r.familyId = game_msg::U16(in);
    r.familyPosition = U8(in);
    r.familyContribution = U32(in);
    r.inFamily = U8(in);
    Text(in, r.familyNote, kProfileFamilyTextSize);
    p.matEnergy = U32(in);
    p.keyEnergy = U32(in);
    r.privacyFlag1 = U8(in);
    r.privacyFlag2 = U8(in);
    r.detailsPublic = U8(in);
    // The private block is read when the details are public or the record is the local player's
    // own. This must match what was sent, or the tail value, jigsaw masks and minutes would be
    // read from the wrong place. A null localNickname counts as another player's profile.
    const bool own = localNickname && *localNickname == r.nickname;
    if (r.detailsPublic != 0 || own) {
        Text(in, r.address, SUserInfo::kAddressSize);
        r.age = U8(in);
        Text(in, r.city, SUserInfo::kCitySize);
        Text(in, r.qqNumber, SUserInfo::kNumberSize);
        Text(in, r.constellation, SUserInfo::kConstellationSize);
        Text(in, r.longText, SUserInfo::kLongTextSize);
    }
    p.tailValue = U32(in);
    for (std::uint32_t& mask : p.jigsawMasks)
        mask = U32(in);
    r.onlineMinutes = U32(in);
    r.nextAwardMinutes = U32(in);
    r.companionMinutes = U32(in);
    if (!in.Ok())
        return false;
    out = std::move(p);
    return true;
}

// Reads leading digits and stops at the first other character: "25x" gives 25 and an empty text 0.
// "256" gives -1. Testing after each digit keeps age at 255 or less before the next
// multiplication, so a long row of digits cannot overflow.
int ParseAge(std::string_view text)
{
    int age = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        age = age * 10 + (c - '0');
        if (age > 255)
            return -1;
    }
    return age;
}

bool WritePersonalInfoSaveReq(CMsg& message, const SPersonalInfo& info)
{
    // The age is checked before anything is written, so a refused one leaves the message as it
    // was.
    const int age = ParseAge(info.ageText);
    if (age < 0)
        return false;
    message.ID(kMsgPersonalInfoSaveReq);
    message.WriteU8(info.receiveBills ? 1 : 0);
    message.WriteU8(info.receiveInvitations ? 1 : 0);
    message.WriteU8(info.openDetails ? 1 : 0);
    message.WriteU8(age);
    message << Cut(info.city, SUserInfo::kCitySize);
    message << Cut(info.qqNumber, SUserInfo::kNumberSize);
    message << Cut(info.constellation, SUserInfo::kConstellationSize);
    message << Cut(info.privateText, SUserInfo::kLongTextSize);
    return true;
}

bool ReadPersonalInfoSaveAck(CMsg& message, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    return in.ReadI32(result);
}

bool ReadRadarSearchAck(CMsg& message, SRadarAnswer& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SRadarAnswer a;
    Text(in, a.nickname, SUserInfo::kNameSize);
    in.ReadI32(a.result);
    // Group and channel follow only a result of 0; with others they keep the values SRadarAnswer
    // starts with.
    if (a.result == 0) {
        in.ReadI32(a.group);
        in.ReadI32(a.channel);
    }
    if (!in.Ok())
        return false;
    out = std::move(a);
    return true;
}

std::string RadarAnswerText(const SRadarAnswer& answer)
{
    switch (answer.result) {
    case 0: {
        std::string text = gbk::FromUtf8("超级雷达搜索到玩家") + answer.nickname + gbk::FromUtf8("在\r\n");
        // Group -1 means the player is still choosing a server, so there is neither group nor
        // channel to name.
        if (answer.group == -1)
            return text + gbk::FromUtf8("服务器选择界面");
        text += std::string(ServerGroupName(answer.group));
        const CChannelList* channels = CChannelList::GetInstance();
        // The indices come from the message, so both are checked for negatives before the casts
        // and against the list after. If one does not fit, or there is no list, the text ends with
        // the group's name.
        if (channels && answer.group >= 0 && std::size_t(answer.group) < channels->GetGroupCount() &&
            answer.channel >= 0 && std::size_t(answer.channel) < channels->GetChannelCount(std::size_t(answer.group))) {
            char name[kChannelNameBytes + 1] = {};
            channels->GetChannelName(std::size_t(answer.group), std::size_t(answer.channel), name, sizeof name);
            text += name;
        }
        return text;
    }
    case 1: return gbk::FromUtf8("超级雷达搜索到玩家") + answer.nickname + gbk::FromUtf8("不在线");
    case 2: return gbk::FromUtf8("超级雷达未搜索到玩家") + answer.nickname;
    case 3: return gbk::FromUtf8("请去商城购买超级雷达");
    // An unknown result gives an empty text, unlike PieceMergeText, which always has something to
    // show.
    default: return std::string();
    }
}

void WritePieceMergeReq(CMsg& message, std::uint8_t puzzle)
{
    message.ID(kMsgPieceMergeReq);
    message.WriteU8(puzzle);
}

bool ReadPieceMergeAck(CMsg& message, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    return in.ReadI32(result);
}

// Any result but 0, 1 and 2, negative ones included, reads as a database error.
std::string PieceMergeText(std::int32_t result)
{
    switch (result) {
    case 0: return gbk::FromUtf8("碎片拼合成功,请至短信收件箱查收");
    case 1: return gbk::FromUtf8("您的碎片没凑齐");
    case 2: return gbk::FromUtf8("您的道具栏满了");
    default: return gbk::FromUtf8("数据库错误");
    }
}

void WriteMailCheckReq(CMsg& message)
{
    mail_msg::WriteMailCheckReq(message, mail_msg::MailCheckForm::kCommunity);
}

} // namespace profile_msg
