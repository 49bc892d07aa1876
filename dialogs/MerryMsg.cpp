/*
 * Builds the office's requests, reads the server's answers and turns each result into a box text
 * with further steps. A writer sets the message id and then appends the fields in wire order. A
 * reader takes its fields into a local value and asks the ByteReader once at the end whether they
 * were all there. The outcome functions only describe what follows; the caller shows the box and
 * sends the further requests. One ring table serves the lookups from kind to item codes, from code
 * to kind and from kind to name. Nothing is kept between calls.
 */
#include "dialogs/MerryMsg.h"

#include "dialogs/DialogText.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"

#include <utility>

namespace merry_msg {

namespace {

using dialog_ui::G;


void WriteText(CMsg& message, std::string_view text)
{
    // A view need not end in a zero, so it is copied into a string that carries its own length.
    message << std::string(text);
}

// The ring kinds in order from kFirstRingKind, each with the two codes
// that carry it and its name.
struct SRing {
    std::int32_t codes[2];
    const char* name;
};
// The position is the kind: entry i stands for kFirstRingKind + i, so the second entry is kind
// 101. Moving an entry changes what all the lookups give.
constexpr SRing kRings[kRingKindCount] = {
    {{1421, 1432}, "草戒"},
    {{1423, 1428}, "925纯银戒"},
    {{1422, 1427}, "K-GOLD纯金戒"},
    {{1424, 1429}, "卡迪奥 红宝石戒"},
    {{1425, 1430}, "挚爱一生 钻戒"},
    {{1426, 1431}, "永恒 海洋之心"},
};

// Gives a whole new outcome with every flag false, so flags have to be set after the assignment,
// never before.
SMerryOutcome Shown(const char* utf8)
{
    SMerryOutcome outcome;
    outcome.text = G(utf8);
    return outcome;
}

} // namespace

std::array<std::int32_t, 2> RingItemCodes(std::uint8_t kind)
{
    // The check must precede the index: kind 0 would give position -100.
    if (!IsRingKind(kind))
        return {kNoItem, kNoItem};
    const SRing& ring = kRings[kind - kFirstRingKind];
    return {ring.codes[0], ring.codes[1]};
}

std::uint8_t RingKindOfItem(std::int32_t itemCode)
{
    // No code stands twice in the table, so the first hit is the only one: 1428 is found at i = 1
    // and gives 101.
    for (std::size_t i = 0; i < kRingKindCount; ++i)
        for (std::int32_t code : kRings[i].codes)
            if (code == itemCode)
                return std::uint8_t(kFirstRingKind + i);
    return kNoRing;
}

std::string RingKindName(std::uint8_t kind)
{
    return IsRingKind(kind) ? G(kRings[kind - kFirstRingKind].name) : std::string();
}

void WriteProposalReq(CMsg& message, std::string_view receiver, std::string_view vow, std::uint8_t ringKind)
{
    message.ID(kMsgMarriageApplyReq);
    message.WriteU8(kProposalRequest);
    WriteText(message, receiver);
    WriteText(message, vow);
    message.WriteU8(ringKind);
}

void WriteDivorceReq(CMsg& message, std::string_view partner, std::string_view text)
{
    message.ID(kMsgMarriageApplyReq);
    message.WriteU8(kDivorceRequest);
    WriteText(message, partner);
    WriteText(message, text);
}

void WriteMarriageCancelReq(CMsg& message, std::uint8_t requestKind)
{
    message.ID(kMsgMarriageCancelReq);
    // Here the kind takes four bytes, not the one byte of the apply request, and whatever is not a
    // proposal goes as the divorce.
    message.WriteU32(requestKind == kProposalRequest ? 1 : 0);
}

void WriteRingChangeReq(CMsg& message, std::uint8_t ringKind, std::string_view text)
{
    message.ID(kMsgRingChangeReq);
    message.WriteU8(ringKind);
    WriteText(message, text);
}

void WriteMarriageListReq(CMsg& message)
{
    message.ID(kMsgMarriageListReq);
}

bool ReadKindResult(CMsg& message, SKindResult& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SKindResult answer;
    answer.requestKind = game_msg::U8(in);
    answer.result = game_msg::I32(in);
    if (!in.Ok())
        return false;
    out = answer;
    return true;
}

bool ReadRingChangeAck(CMsg& message, std::int32_t& result)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::int32_t read = game_msg::I32(in);
    if (!in.Ok())
        return false;
    result = read;
    return true;
}

bool ReadMarriageListAck(CMsg& message, SMarriageEntry& out)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    SMarriageEntry entry;
    entry.kind = U8(in);
    if (entry.kind == kProposalEntry || entry.kind == kDivorceEntry) {
        entry.nickname = Text(in, kListNameSize);
        // Not used, but it has to be read to bring the reader to the time behind it.
        U8(in);
        entry.time = Text(in, kListTimeSize);
    } else if (entry.kind == kUnshownEntry) {
        U8(in);
        Text(in, kListTimeSize);
    }
    // Kind 0 and the kinds above 3 have read one byte only, so that byte is enough for them to
    // pass.
    if (!in.Ok())
        return false;
    out = std::move(entry);
    return true;
}

std::string MarriageListText(std::uint8_t entryKind)
{
    return entryKind > kUnshownEntry ? G("未知错误。") : std::string();
}

SMerryOutcome ApplyOutcome(const SKindResult& answer)
{
    // A request kind that is neither of the two keeps the text empty, so there is no box, but the
    // record is still asked for again.
    SMerryOutcome outcome;
    if (answer.requestKind == kProposalRequest) {
        switch (answer.result) {
        case 0:
            outcome = Shown("您的求婚已发送,请耐心等待回复");
            outcome.mainPage = outcome.askList = true;
            break;
        case -1: outcome = Shown("昵称或誓言过长"); break;
        case -2: outcome = Shown("您的等级尚未达到要求"); break;
        case -3: outcome = Shown("您没有准备结婚戒指,请去商城购买"); break;
        case -4: outcome = Shown("您的戒指和求婚方不匹配,请购买对戒"); break;
        case -6: outcome = Shown("查无此人。"); break;
        case -7: outcome = Shown("求婚方性别不符合要求"); break;
        case -8: outcome = Shown("离婚未满1天不能重新结婚,请耐心等待"); break;
        case -11: outcome = Shown("您的魅力值尚未达到要求,魅力值可以通过情侣模式获得"); break;
        case -12: outcome = Shown("您已经有一个合法伴侣了,请先离婚再重新申请结婚！"); break;
        case -14: outcome = Shown("申请失败,对方已经结婚了"); break;
        case -100: outcome = Shown("数据库错误。"); break;
        // Also reached by numbers without a case of their own, such as -5 or -13.
        default: outcome = Shown("未知错误。"); break;
        }
    } else if (answer.requestKind == kDivorceRequest) {
        switch (answer.result) {
        case 0:
            outcome = Shown("离婚申请已发送，请等待对方回复");
            outcome.mainPage = outcome.askList = true;
            break;
        case -9: outcome = Shown("离婚必须拥有忘情水,请去商城购买"); break;
        case -10: outcome = Shown("您尚未结婚,不能进行离婚"); break;
        default: outcome = Shown("未知错误。"); break;
        }
    }
    // Whatever was asked and answered, the record may have changed.
    outcome.refreshPlayer = true;
    return outcome;
}

SMerryOutcome CancelOutcome(const SKindResult& answer)
{
    const bool proposal = answer.requestKind == kProposalRequest;
    // Unlike in ApplyOutcome, an unknown request kind asks for nothing at all, not even the
    // record.
    if (!proposal && answer.requestKind != kDivorceRequest)
        return {};
    SMerryOutcome outcome;
    switch (answer.result) {
    case 0:
        outcome = Shown(proposal ? "结婚申请已取消" : "离婚申请已取消");
        outcome.mainPage = outcome.refreshPlayer = true;
        break;
    // Nothing was pending: the page stays, but the record is asked for again.
    case 1:
        outcome = Shown(proposal ? "您没有结婚申请" : "您没有离婚申请");
        outcome.refreshPlayer = true;
        break;
    case -100: outcome = Shown("数据库错误。"); break;
    default: outcome = Shown("未知错误。"); break;
    }
    return outcome;
}

SMerryOutcome RingChangeOutcome(std::int32_t result)
{
    switch (result) {
    case 0: {
        // Only success leaves the ring page; after a refusal the player can choose again there.
        SMerryOutcome outcome = Shown("更换戒指申请成功，请等待配偶回复");
        outcome.mainPage = true;
        return outcome;
    }
    case 1: return Shown("您尚未结婚,不能更换戒指");
    case 2: return Shown("新戒指和旧戒指相同");
    case 3: return Shown("您没有新戒指");
    case 4: return Shown("新戒指等级非法");
    case 5: return Shown("您已有一个更换戒指申请，请不要重复发");
    case -100: return Shown("数据库错误。");
    default: return Shown("未知错误。");
    }
}

std::string ProposalQuestion(std::string_view receiver)
{
    // Only the fixed parts go through G; the name is joined in unconverted.
    return G("确定要向") + std::string(receiver) + G("求婚吗？");
}

std::string DivorceQuestion(std::string_view partner)
{
    return G("确定要和") + std::string(partner) + G("离婚吗？");
}

std::string RingChangeRefusal(std::uint8_t chosenKind, std::uint8_t currentKind)
{
    // A change without a chosen ring would ask for kind 0; it is refused
    // like a change to the ring already worn.
    if (!IsRingKind(chosenKind) || chosenKind == currentKind)
        return G("请选择与当前使用的不同的戒指");
    return {};
}

} // namespace merry_msg
