// The marriage office's messages against bytes written out by hand: each
// request as the server reads it, each answer read and cut short, the
// pending application's texts cut to their fields, the ring kinds with
// their items, and the texts and steps of every answer.
#include "dialogs/MerryMsg.h"

#include "game/PlayerMgr.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace merry_msg;

// The texts under test are GBK, while the literals in this file are UTF-8, so each Chinese
// expectation passes through here before it is compared byte for byte.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// Wraps hand-written payload bytes as a received message. The list holds what follows the message
// header, so a test cuts an answer short by listing fewer bytes.
CMsg Answer(std::uint16_t id, const Bytes& payload)
{
    Payload p;
    p.bytes = payload;
    return p.Msg(id);
}

} // namespace

// Each frame opens with two little-endian 16-bit numbers, the size of the whole frame and the
// message id, and texts end in a NUL. A field added, dropped or resized in a writer changes both
// the size and the bytes compared here.
TEST(MerryMsg, RequestsAsTheServerReadsThem)
{
    // "星光" in GBK is D0 C7 B9 E2.
    CMsg proposal;
    WriteProposalReq(proposal, G("星光"), "Hi", 103);
    // Size 0x0E is 14: 4 of header, 1 for the request kind, 5 for the name, 3 for the vow and 1
    // for the ring kind, 103 being 0x67. The id bytes 64 19 make 0x1964, or 6500.
    EXPECT_EQ(RecordingNet::Frame(proposal),
              (Bytes{0x0E, 0x00, 0x64, 0x19, 0x01, 0xD0, 0xC7, 0xB9, 0xE2, 0x00, 'H', 'i', 0x00, 0x67}));
    // An empty vow still carries its NUL.
    CMsg bare;
    WriteProposalReq(bare, "Al", "", 100);
    EXPECT_EQ(RecordingNet::Frame(bare), (Bytes{0x0A, 0x00, 0x64, 0x19, 0x01, 'A', 'l', 0x00, 0x00, 0x64}));

    // A divorce goes out under the proposal's id, so only the kind byte, 0 instead of 1, tells the
    // two apart. No ring byte follows its text: 4 + 1 + 3 + 4 = 12.
    CMsg divorce;
    WriteDivorceReq(divorce, "Bo", "bye");
    EXPECT_EQ(RecordingNet::Frame(divorce),
              (Bytes{0x0C, 0x00, 0x64, 0x19, 0x00, 'B', 'o', 0x00, 'b', 'y', 'e', 0x00}));

    // Here the request kind fills four bytes, although the application and both kinds of answer
    // carry it in one. Writing a single byte would make the frame 5 long instead of 8.
    CMsg cancelProposal;
    WriteMarriageCancelReq(cancelProposal, kProposalRequest);
    EXPECT_EQ(RecordingNet::Frame(cancelProposal), (Bytes{0x08, 0x00, 0x68, 0x19, 0x01, 0x00, 0x00, 0x00}));
    CMsg cancelDivorce;
    WriteMarriageCancelReq(cancelDivorce, kDivorceRequest);
    EXPECT_EQ(RecordingNet::Frame(cancelDivorce), (Bytes{0x08, 0x00, 0x68, 0x19, 0x00, 0x00, 0x00, 0x00}));

    // The ring kind comes before the text here, while in a proposal it comes last.
    CMsg ring;
    WriteRingChangeReq(ring, 105, "new");
    EXPECT_EQ(RecordingNet::Frame(ring), (Bytes{0x09, 0x00, 0x6A, 0x19, 0x69, 'n', 'e', 'w', 0x00}));

    // The request has no payload, so its size is the header's own 4 bytes.
    CMsg list;
    WriteMarriageListReq(list);
    EXPECT_EQ(RecordingNet::Frame(list), (Bytes{0x04, 0x00, 0x70, 0x19}));
}

TEST(MerryMsg, ResultAnswersAreRefusedWhenCutShort)
{
    SKindResult answer;
    // One kind byte, then a signed little-endian 32-bit result: F2 FF FF FF is 0xFFFFFFF2, or -14.
    CMsg apply = Answer(kMsgMarriageApplyAck, {0x01, 0xF2, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(ReadKindResult(apply, answer));
    EXPECT_EQ(answer.requestKind, kProposalRequest);
    EXPECT_EQ(answer.result, -14);
    CMsg cancel = Answer(kMsgMarriageCancelAck, {0x00, 0x01, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadKindResult(cancel, answer));
    EXPECT_EQ(answer.requestKind, kDivorceRequest);
    EXPECT_EQ(answer.result, 1);
    // Only three of the result's four bytes are there. The 1 read from the cancel answer has to
    // survive the refused read.
    CMsg shortKind = Answer(kMsgMarriageApplyAck, {0x01, 0x00, 0x00, 0x00});
    EXPECT_FALSE(ReadKindResult(shortKind, answer));
    EXPECT_EQ(answer.result, 1);

    std::int32_t result = 9;
    // This answer has no kind byte; the result starts at once, and 9C FF FF FF is -100.
    CMsg ring = Answer(kMsgRingChangeAck, {0x9C, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(ReadRingChangeAck(ring, result));
    EXPECT_EQ(result, -100);
    // A half-read result stored as 0 would pass for success, so the earlier -100 must stay.
    CMsg shortRing = Answer(kMsgRingChangeAck, {0x00, 0x00});
    EXPECT_FALSE(ReadRingChangeAck(shortRing, result));
    EXPECT_EQ(result, -100);
}

TEST(MerryMsg, ThePendingApplicationByEntryKind)
{
    // Kind 1: "Bo", a byte not used, "2026-12-20".
    const Bytes proposal = {0x01, 'B', 'o', 0x00, 0x07, '2', '0', '2', '6', '-', '1', '2', '-', '2', '0', 0x00};
    // One entry serves all the reads below, so that anything left over from an earlier answer
    // would show.
    SMarriageEntry entry;
    CMsg m = Answer(kMsgMarriageListAck, proposal);
    ASSERT_TRUE(ReadMarriageListAck(m, entry));
    EXPECT_EQ(entry.kind, kProposalEntry);
    EXPECT_EQ(entry.nickname, "Bo");
    EXPECT_EQ(entry.time, "2026-12-20");

    // Kinds 1 and 2 share one layout, so changing the first byte is enough to make a divorce
    // entry.
    Bytes divorce = proposal;
    divorce[0] = 0x02;
    CMsg d = Answer(kMsgMarriageListAck, divorce);
    ASSERT_TRUE(ReadMarriageListAck(d, entry));
    EXPECT_EQ(entry.kind, kDivorceEntry);
    EXPECT_EQ(entry.nickname, "Bo");

    // Kind 3's fields are read and dropped; kinds 0 and 9 carry nothing.
    CMsg unshown = Answer(kMsgMarriageListAck, {0x03, 0x05, 'x', 0x00});
    // The entry still holds "Bo" and the date from the divorce, so the empty texts prove that the
    // reader clears them.
    ASSERT_TRUE(ReadMarriageListAck(unshown, entry));
    EXPECT_EQ(entry.kind, kUnshownEntry);
    EXPECT_EQ(entry.nickname, "");
    EXPECT_EQ(entry.time, "");
    CMsg none = Answer(kMsgMarriageListAck, {0x00});
    ASSERT_TRUE(ReadMarriageListAck(none, entry));
    EXPECT_EQ(entry.kind, kNoEntry);
    // An unknown kind is no read failure: the reader keeps the 9, and the error text comes from
    // MarriageListText.
    CMsg odd = Answer(kMsgMarriageListAck, {0x09});
    ASSERT_TRUE(ReadMarriageListAck(odd, entry));
    EXPECT_EQ(entry.kind, 9);
    EXPECT_EQ(MarriageListText(9), G("未知错误。"));
    for (std::uint8_t kind : {0, 1, 2, 3})
        EXPECT_EQ(MarriageListText(kind), "") << int(kind);

    // Cut inside the name, before the unused byte, inside the time; kind 3
    // without its text; an empty frame.
    entry.nickname = "kept";
    // Of the 16 bytes, 2 end after the "B", 4 after the name's NUL, and 10 after "2026-". At 4 and
    // 10 the name was complete, yet the entry keeps its old one: nothing is stored until the whole
    // answer has been read.
    for (std::size_t size : {2u, 4u, 10u}) {
        CMsg cut = Answer(kMsgMarriageListAck, Bytes(proposal.begin(), proposal.begin() + size));
        EXPECT_FALSE(ReadMarriageListAck(cut, entry)) << size;
        EXPECT_EQ(entry.nickname, "kept");
    }
    CMsg cut3 = Answer(kMsgMarriageListAck, {0x03, 0x05});
    EXPECT_FALSE(ReadMarriageListAck(cut3, entry));
    CMsg empty = Answer(kMsgMarriageListAck, {});
    EXPECT_FALSE(ReadMarriageListAck(empty, entry));
}

TEST(MerryMsg, ThePendingApplicationsTextsAreCutToTheirFields)
{
    // Both texts are longer than what is kept, 25 against 19 and 15 against 11. The reader must
    // still consume all of the name: stopping after 19 would take a leftover "n" for the unused
    // byte and the rest for the time.
    Payload p;
    p.u8(1).str(std::string(25, 'n')).u8(0).str(std::string(15, 't'));
    CMsg m = p.Msg(kMsgMarriageListAck);
    SMarriageEntry entry;
    ASSERT_TRUE(ReadMarriageListAck(m, entry));
    EXPECT_EQ(entry.nickname, std::string(19, 'n'));
    EXPECT_EQ(entry.time, std::string(11, 't'));
}

TEST(MerryMsg, RingKindsAndTheirItems)
{
    const struct {
        std::uint8_t kind;
        std::int32_t first, second;
        const char* name;
    } rings[] = {
        {100, 1421, 1432, "草戒"},           {101, 1423, 1428, "925纯银戒"},
        {102, 1422, 1427, "K-GOLD纯金戒"},   {103, 1424, 1429, "卡迪奥 红宝石戒"},
        {104, 1425, 1430, "挚爱一生 钻戒"},  {105, 1426, 1431, "永恒 海洋之心"},
    };
    // The codes follow no formula: 101 and 102 have their first items in swapped order, and 100
    // pairs 1421 with 1432 where the others are 5 apart. Either item of a pair must lead back to
    // the same kind.
    for (const auto& r : rings) {
        EXPECT_EQ(RingItemCodes(r.kind), (std::array<std::int32_t, 2>{r.first, r.second})) << int(r.kind);
        EXPECT_EQ(RingKindOfItem(r.first), r.kind);
        EXPECT_EQ(RingKindOfItem(r.second), r.kind);
        EXPECT_EQ(RingKindName(r.kind), G(r.name));
    }
    // 99 and 106 lie just outside the valid kinds 100 to 105; 0 and 255 are the ends of the byte's
    // range.
    for (std::uint8_t kind : {0, 99, 106, 255}) {
        EXPECT_EQ(RingItemCodes(kind), (std::array<std::int32_t, 2>{kNoItem, kNoItem})) << int(kind);
        EXPECT_EQ(RingKindName(kind), "");
    }
    // The items run from 1421 to 1432 without a gap, so 1420 and 1433 are the nearest codes that
    // belong to no ring.
    for (std::int32_t code : {1420, 1433, 0, kNoItem})
        EXPECT_EQ(RingKindOfItem(code), kNoRing) << code;
}

TEST(MerryMsg, EachAnswerHasItsTextAndSteps)
{
    // What the office does: text, back to the main page, ask for the
    // pending application, ask for the player's record.
    const struct {
        // The braces hold the request kind, then the result. The same result can differ by kind:
        // -1 is a text too long for a proposal but an unknown error for a divorce.
        SMerryOutcome shown;
        const char* text;
        // Only a result of 0 leads back to the main page, and only a sent application also asks
        // for the list. Applying refreshes the player whatever the result, cancelling only for 0
        // and 1 of a known kind, and a ring change not at all.
        bool mainPage, askList, refreshPlayer;
    } cases[] = {
        {ApplyOutcome({1, 0}), "您的求婚已发送,请耐心等待回复", true, true, true},
        {ApplyOutcome({1, -1}), "昵称或誓言过长", false, false, true},
        {ApplyOutcome({1, -2}), "您的等级尚未达到要求", false, false, true},
        {ApplyOutcome({1, -3}), "您没有准备结婚戒指,请去商城购买", false, false, true},
        {ApplyOutcome({1, -4}), "您的戒指和求婚方不匹配,请购买对戒", false, false, true},
        {ApplyOutcome({1, -6}), "查无此人。", false, false, true},
        {ApplyOutcome({1, -7}), "求婚方性别不符合要求", false, false, true},
        {ApplyOutcome({1, -8}), "离婚未满1天不能重新结婚,请耐心等待", false, false, true},
        {ApplyOutcome({1, -11}), "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得", false, false, true},
        {ApplyOutcome({1, -12}), "您已经有一个合法伴侣了,请先离婚再重新申请结婚！", false, false, true},
        {ApplyOutcome({1, -14}), "申请失败,对方已经结婚了", false, false, true},
        {ApplyOutcome({1, -100}), "数据库错误。", false, false, true},
        {ApplyOutcome({1, -5}), "未知错误。", false, false, true},
        {ApplyOutcome({1, 1}), "未知错误。", false, false, true},
        {ApplyOutcome({0, 0}), "离婚申请已发送，请等待对方回复", true, true, true},
        {ApplyOutcome({0, -9}), "离婚必须拥有忘情水,请去商城购买", false, false, true},
        {ApplyOutcome({0, -10}), "您尚未结婚,不能进行离婚", false, false, true},
        {ApplyOutcome({0, -1}), "未知错误。", false, false, true},
        // Another request kind shows nothing but still asks for the record.
        {ApplyOutcome({2, 0}), "", false, false, true},
        {CancelOutcome({1, 0}), "结婚申请已取消", true, false, true},
        {CancelOutcome({1, 1}), "您没有结婚申请", false, false, true},
        {CancelOutcome({1, -100}), "数据库错误。", false, false, false},
        {CancelOutcome({1, 2}), "未知错误。", false, false, false},
        {CancelOutcome({0, 0}), "离婚申请已取消", true, false, true},
        {CancelOutcome({0, 1}), "您没有离婚申请", false, false, true},
        {CancelOutcome({0, -100}), "数据库错误。", false, false, false},
        {CancelOutcome({0, -1}), "未知错误。", false, false, false},
        {CancelOutcome({5, 0}), "", false, false, false},
        {RingChangeOutcome(0), "更换戒指申请成功，请等待配偶回复", true, false, false},
        {RingChangeOutcome(1), "您尚未结婚,不能更换戒指", false, false, false},
        {RingChangeOutcome(2), "新戒指和旧戒指相同", false, false, false},
        {RingChangeOutcome(3), "您没有新戒指", false, false, false},
        {RingChangeOutcome(4), "新戒指等级非法", false, false, false},
        {RingChangeOutcome(5), "您已有一个更换戒指申请，请不要重复发", false, false, false},
        {RingChangeOutcome(-100), "数据库错误。", false, false, false},
        {RingChangeOutcome(6), "未知错误。", false, false, false},
    };
    for (const auto& c : cases) {
        // The outcome is compared as a whole, so a wrong step fails a row even when its text is
        // right.
        EXPECT_EQ(c.shown, (SMerryOutcome{G(c.text), c.mainPage, c.askList, c.refreshPlayer})) << c.text;
    }
}

TEST(MerryMsg, QuestionsAndTheRingChangesRefusal)
{
    // A name is an argument: a "%s" in it stays as it is.
    EXPECT_EQ(ProposalQuestion("%s%n"), G("确定要向") + "%s%n" + G("求婚吗？"));
    EXPECT_EQ(DivorceQuestion("Bo"), G("确定要和Bo离婚吗？"));

    const std::string refused = G("请选择与当前使用的不同的戒指");
    // No ring chosen: refused rather than asking for ring kind 0.
    EXPECT_EQ(RingChangeRefusal(kNoRing, 100), refused);
    // No choice is refused whatever the current ring is, so this check cannot rest on comparing
    // the two kinds.
    EXPECT_EQ(RingChangeRefusal(kNoRing, 0xFF), refused);
    EXPECT_EQ(RingChangeRefusal(102, 102), refused);
    // An empty text means the change may go ahead.
    EXPECT_EQ(RingChangeRefusal(102, 100), "");
    // A current value of 0xFF equals no ring kind, so a real choice such as 100 passes.
    EXPECT_EQ(RingChangeRefusal(100, 0xFF), "");
}
