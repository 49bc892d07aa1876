/*
 * Translates between the family window and the game's messages: writers fill requests, readers
 * take replies apart, and text functions turn result codes into what the player is told. Writers
 * and readers must keep the field order exactly, as the fields are laid down one after another
 * without names. Readers return false when the fixed leading fields are incomplete, and their
 * outputs count only when they return true. Result codes are specific to one reply, so the same
 * number can have different texts, and a code without a text gives an empty string.
 */
#include "dialogs/FamilyMsg.h"

#include "dialogs/DialogText.h"
#include "game/GameMsg.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <utility>

namespace family_msg {

namespace {

using dialog_ui::G;


// Low byte first, whatever the machine's own order: 0x1234 goes out as 34 12.
void WriteU16(CMsg& message, std::uint16_t value)
{
    std::uint8_t bytes[2] = {std::uint8_t(value & 0xFF), std::uint8_t(value >> 8)};
    message.WriteData(bytes, 2);
}

void WriteText(CMsg& message, std::string_view text)
{
    message << std::string(text);
}

// One family of a page or a search part after its name: leader, member
// count, list text, honour. False when the frame ends inside it.
bool ReadListedFamily(ByteReader& in, SFamilyInfo& family)
{
    using namespace game_msg;
    family.leader = Text(in, SFamilyInfo::kLeaderSize);
    family.memberCount = U16(in);
    family.furtherText = Text(in, SFamilyInfo::kFurtherTextSize);
    family.honour = I32(in);
    return in.Ok();
}

// "<before><argument><after>", the argument taken as it stands.
std::string Around(const char* before, std::string_view argument, const char* after)
{
    return G(before) + std::string(argument) + G(after);
}

} // namespace

void WriteNameReq(CMsg& message, std::uint16_t id, std::string_view name)
{
    message.ID(id);
    WriteText(message, name);
}

void WriteFamilyPageReq(CMsg& message, std::uint32_t firstIndex)
{
    message.ID(kMsgFamilyPageReq);
    message.WriteU32(int(firstIndex));
}

void WriteFamilyRankListReq(CMsg& message, std::uint8_t kind)
{
    message.ID(kMsgFamilyRankListReq);
    message.WriteU8(kind);
}

void WriteFamilyKickReq(CMsg& message, std::string_view member)
{
    message.ID(kMsgFamilyKickReq);
    WriteText(message, member);
    message.WriteU32(0);
}

// The count stands before the decision and the names, so two names go out as 2, decision, name,
// name. It has 16 bits, which bounds how many names one request can announce.
void WriteFamilyApproveReq(CMsg& message, std::uint8_t decision, const std::vector<std::string>& names)
{
    message.ID(kMsgFamilyApproveReq);
    WriteU16(message, std::uint16_t(names.size()));
    message.WriteU8(decision);
    for (const std::string& name : names)
        WriteText(message, name);
}

void WriteFamilyCreateReq(CMsg& message, std::string_view name, std::string_view slogan,
                          std::string_view introduction, std::uint16_t emblem)
{
    message.ID(kMsgFamilyCreateReq);
    WriteText(message, name);
    WriteText(message, slogan);
    WriteText(message, introduction);
    WriteU16(message, emblem);
}

// Serves the replies that begin with a plain result code, such as those to leaving and to
// withdrawing an application. The result is assigned even when the frame is too short, so the
// return value has to be checked first.
bool ReadResult(CMsg& message, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    result = game_msg::I32(in);
    return in.Ok();
}

bool ReadFamilyCount(CMsg& message, std::int32_t& familyTotal, std::int32_t& playerCount)
{
    ByteReader in = game_msg::PayloadOf(message);
    familyTotal = game_msg::I32(in);
    playerCount = game_msg::I32(in);
    return in.Ok();
}

// Returns false only if kind or count is missing. A list cut short still succeeds with its
// complete entries: if the count says 10 and the frame ends inside the fourth, three are returned.
bool ReadRankList(CMsg& message, std::uint8_t& kind, std::vector<SFamilyInfo>& entries)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    entries.clear();
    kind = U8(in);
    const std::uint32_t count = U32(in);
    if (!in.Ok())
        return false;
    // The count comes from the frame and is only an upper limit; the end of the data stops the
    // loop even when the count is far larger.
    for (std::uint32_t i = 0; i < count && !in.AtEnd(); ++i) {
        SFamilyInfo entry;
        entry.emblem = U16(in);
        entry.name = Text(in, SFamilyInfo::kNameSize);
        entry.memberCount = U16(in);
        entry.honour = I32(in);
        entry.furtherText = Text(in, SFamilyInfo::kFurtherTextSize);
        // An entry the frame ends in is dropped whole, so no half-filled family reaches the list.
        if (!in.Ok())
            break;
        entries.push_back(std::move(entry));
    }
    return true;
}

// A page carries no count. Reading ends at kPageSize families, at the end of the frame or at an
// empty name, whichever comes first, and a page with no families is still a success.
bool ReadFamilyPage(CMsg& message, std::uint32_t& firstIndex, std::vector<SFamilyInfo>& families)
{
    ByteReader in = game_msg::PayloadOf(message);
    families.clear();
    firstIndex = game_msg::U32(in);
    if (!in.Ok())
        return false;
    while (families.size() < kPageSize && !in.AtEnd()) {
        SFamilyInfo family;
        family.name = game_msg::Text(in, SFamilyInfo::kNameSize);
        if (!in.Ok() || family.name.empty() || !ReadListedFamily(in, family))
            break;
        families.push_back(std::move(family));
    }
    return true;
}

// Here a count leads the families, so unlike in ReadFamilyPage an empty name does not end the
// list.
bool ReadSearchPart(CMsg& message, std::uint8_t& flag, std::vector<SFamilyInfo>& families)
{
    ByteReader in = game_msg::PayloadOf(message);
    families.clear();
    const std::uint32_t count = game_msg::U32(in);
    flag = game_msg::U8(in);
    if (!in.Ok())
        return false;
    for (std::uint32_t i = 0; i < count && !in.AtEnd(); ++i) {
        SFamilyInfo family;
        family.name = game_msg::Text(in, SFamilyInfo::kNameSize);
        if (!in.Ok() || !ReadListedFamily(in, family))
            break;
        families.push_back(std::move(family));
    }
    return true;
}

bool ReadKickAck(CMsg& message, std::int32_t& result, std::string& member)
{
    ByteReader in = game_msg::PayloadOf(message);
    result = game_msg::I32(in);
    member.clear();
    if (!in.Ok())
        return false;
    // The name is read only on success; for other results member stays empty, and a frame ending
    // after the code is still valid.
    if (result == 0)
        member = game_msg::Text(in, SFamilyMember::kNameSize);
    return in.Ok();
}

bool ReadApproveAck(CMsg& message, std::int32_t& count, std::uint8_t& decision)
{
    ByteReader in = game_msg::PayloadOf(message);
    count = game_msg::I32(in);
    decision = game_msg::U8(in);
    return in.Ok();
}

std::string JoinAckText(std::int32_t result)
{
    switch (result) {
    case 0: return G("您的申请已经提交给家族族长,请耐心等待回复");
    case 1: return G("您已经有一个家族");
    case 2: return G("您所申请加入的家族不存在");
    case -5: return G("数据库错误");
    default: return {};
    }
}

std::string QuitAckText(std::int32_t result)
{
    switch (result) {
    case 0: return G("退出家族成功");
    case -2: return G("没有家族解散卡,请去商城购买");
    default: return {};
    }
}

// Results 1 and 2 report that the application was settled before it could be withdrawn, by
// acceptance or by refusal.
std::string ApplyCancelText(std::int32_t result)
{
    switch (result) {
    case 0: return G("您已经成功取消申请，现在可以提交其他申请");
    case 1: return G("您已经是家族正式成员，不能取消申请");
    case 2: return G("您的申请已被拒绝");
    case -100: return G("数据库错误");
    default: return {};
    }
}

std::string KickAckText(std::int32_t result, std::string_view member)
{
    switch (result) {
    case 0: return Around("开除", member, "成功");
    case -1: return G("对不起，您没有这项权限");
    case -2: return G("对不起，未找到该成员");
    case -3: return G("删除错误,无法删除");
    case -5: return G("数据库错误");
    default: return {};
    }
}

// The count doubles as the error code. Above 0 it is a number of players and goes into the
// sentence chosen by the decision, so 2 with kRefuse tells of two refusals. Below 0 it selects an
// error text, and 0 gives an empty string.
std::string ApproveAckText(std::int32_t count, std::uint8_t decision)
{
    if (count > 0) {
        if (decision == kApprove)
            return Around("通过了", std::to_string(count), "个人的加入申请");
        if (decision == kRefuse)
            return Around("拒绝了", std::to_string(count), "个人的加入申请");
        return {};
    }
    switch (count) {
    case -1: return G("对不起，您没有这项权限");
    case -3: return G("对不起已经达到家族人口上限,请购买家族扩充卡");
    case -5: return G("数据库错误");
    default: return {};
    }
}

std::string CreateCheckText(std::int32_t result)
{
    switch (result) {
    case -1: return G("您的等级尚未达到要求");
    case -2: return G("尚未开放家族功能");
    case -3: return G("已加入其他家族");
    case -4: return G("申请家族请准备家族创建卡,在商城中可以购买获得");
    case -5: return G("已申请加入其他家族");
    default: return {};
    }
}

std::string NameCheckText(std::int32_t result)
{
    switch (result) {
    case 0: return G("此家族名称可以使用");
    case -1: return G("家族名称不合法或已被使用");
    default: return {};
    }
}

std::string CreateAckText(std::int32_t result)
{
    switch (result) {
    case 0: return G("家族创建成功！");
    case -1: return G("家族信息错误");
    case -2: return G("家族名称已经存在,请重新申请");
    case -5: return G("数据库错误");
    default: return {};
    }
}

// A place of -1 means outside the ranking and gets words; other values are shown as numbers, 7 as
// "7".
std::string RankText(std::int32_t place)
{
    return place == -1 ? G("排行榜外") : std::to_string(place);
}

} // namespace family_msg
