// The mailbox's messages against bytes written out by hand: every form of
// the mail check and of the mail send request, the id-only requests, the
// bill, marriage and ring answers; the read mail's details field by field
// and cut short anywhere; the answers' texts and what each does to the
// answered mail; and the requester found in a title on character
// boundaries.
#include "dialogs/MailMsg.h"

#include "game/MailList.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace mail_msg;

// The literals in these tests are UTF-8 while the messages carry GBK, so non-ASCII text goes
// through here before it is compared or measured. A Chinese character used here is then two bytes,
// and the length limits below are counted in those bytes.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// The non-const reference cannot bind to a temporary, which is why the tests keep each message in
// a named CMsg before asking for its frame.
Bytes FrameOf(CMsg& m)
{
    return RecordingNet::Frame(m);
}

// The frame of `id` around `payload`, its size counted here.
Bytes Frame(std::uint16_t id, const Bytes& payload)
{
    // The header is the size and then the id, both low byte first, and the size counts these four
    // bytes too. With id 6004 (0x1774) and a 22-byte payload it comes out as 1A 00 74 17.
    Bytes f = {std::uint8_t(payload.size() + 4), std::uint8_t((payload.size() + 4) >> 8), std::uint8_t(id & 0xFF),
               std::uint8_t(id >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// Text travels as its bytes and one closing zero, with no length in front, so an empty string
// still takes one byte.
Bytes Text(const std::string& gbkText)
{
    Bytes b(gbkText.begin(), gbkText.end());
    b.push_back(0);
    return b;
}

// Joins payload pieces in wire order. The left side is taken by value, so the copy is extended and
// the caller's bytes stay as they were.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// All four forms share id 0x1770 and differ only in what follows the header: nothing, a byte 0, a
// byte 1, or four zero bytes. The size changes with them (4, 5, 5, 8), so a form written with the
// wrong width fails on the first byte already.
TEST(MailMsg, TheMailCheckInEachSendersForm)
{
    const struct {
        const char* name;
        MailCheckForm form;
        Bytes frame;
    } cases[] = {
        {"mailbox", MailCheckForm::kMailbox, {0x04, 0x00, 0x70, 0x17}},
        {"lobbies", MailCheckForm::kLobby, {0x05, 0x00, 0x70, 0x17, 0x00}},
        {"house", MailCheckForm::kHouse, {0x05, 0x00, 0x70, 0x17, 0x01}},
        {"community, profile, lottery", MailCheckForm::kCommunity, {0x08, 0x00, 0x70, 0x17, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg m;
        WriteMailCheckReq(m, c.form);
        EXPECT_EQ(FrameOf(m), c.frame);
    }
}

// The ids are chosen to expose the encoding: 0x01020304 shows the low byte going first, and -1 and
// -2 show that negative ids keep all 32 bits. Paying and refusing a bill differ only in the last
// byte, 1 or 0. The two locally built answers carry id and status, the same eight bytes
// ReadMailStatus takes apart.
TEST(MailMsg, RequestsOfAMailIdAndTheBillsAnswer)
{
    const struct {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so a row has to spell
        // out its arguments inside its own lambda.
        void (*write)(CMsg&);
        Bytes frame;
    } cases[] = {
        {"read", [](CMsg& m) { WriteMailReadReq(m, 7); }, {0x08, 0x00, 0x72, 0x17, 0x07, 0x00, 0x00, 0x00}},
        {"delete", [](CMsg& m) { WriteMailDeleteReq(m, 0x01020304); }, {0x08, 0x00, 0x76, 0x17, 0x04, 0x03, 0x02, 0x01}},
        {"gift", [](CMsg& m) { WriteGiftSaveReq(m, -1); }, {0x08, 0x00, 0x7C, 0x17, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"delete all", [](CMsg& m) { WriteMailDeleteAllReq(m); }, {0x05, 0x00, 0x78, 0x17, 0x00}},
        {"pay", [](CMsg& m) { WriteBillPayReq(m, 5, true); }, {0x09, 0x00, 0x9A, 0x13, 0x05, 0x00, 0x00, 0x00, 0x01}},
        {"refuse", [](CMsg& m) { WriteBillPayReq(m, 5, false); },
         {0x09, 0x00, 0x9A, 0x13, 0x05, 0x00, 0x00, 0x00, 0x00}},
        {"read answer built locally", [](CMsg& m) { WriteMailStatus(m, kMsgMailReadAck, {9, 0}); },
         {0x0C, 0x00, 0x73, 0x17, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"delete answer built locally", [](CMsg& m) { WriteMailStatus(m, kMsgMailDeleteAck, {-2, 0}); },
         {0x0C, 0x00, 0x77, 0x17, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg m;
        c.write(m);
        EXPECT_EQ(FrameOf(m), c.frame);
    }
}

// Mailbox letters and cards go out under the same id, 6004, with receiver, title and body in the
// same order. Only the width of the closing kind tells them apart: 18 bytes in all with four bytes
// for it, 15 with one. The family mail has its own id, 7520, and neither receiver nor kind.
TEST(MailMsg, LettersWithTheKindAsAnI32OrAByteAndTheFamilyMail)
{
    // With the "a" after it this makes 15 bytes, so the two-byte character that follows would end
    // at byte 17, past the limit of 16. The expected frame therefore holds 15 bytes of name and
    // its zero; the six zeros behind are the two empty texts and the four-byte kind.
    const std::string seven = G("一二三四五六七"); // 14 bytes
    const struct {
        const char* name;
        // The receiver is a parameter because a lambda that captures nothing could not reach
        // `seven`.
        CMsg (*write)(const std::string&);
        std::string receiver;
        Bytes frame;
    } cases[] = {
        {"mailbox, stationery 6",
         [](const std::string& to) {
             CMsg m;
             WriteMailSendReq(m, to, "Hi", "Yo", 8);
             return m;
         },
         "Ann",
         {0x12, 0x00, 0x74, 0x17, 'A', 'n', 'n', 0x00, 'H', 'i', 0x00, 'Y', 'o', 0x00, 0x08, 0x00, 0x00, 0x00}},
        {"birthday card",
         [](const std::string& to) {
             CMsg m;
             WriteCardMailReq(m, to, "Hi", "Yo", 2);
             return m;
         },
         "Ann",
         {0x0F, 0x00, 0x74, 0x17, 'A', 'n', 'n', 0x00, 'H', 'i', 0x00, 'Y', 'o', 0x00, 0x02}},
        // A character that would end past byte 16 of the nickname goes whole.
        {"a receiver too long",
         [](const std::string& to) {
             CMsg m;
             WriteMailSendReq(m, to, "", "", 0);
             return m;
         },
         seven + "a" + G("八"), Frame(6004, Text(seven + "a") + Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"family",
         [](const std::string&) {
             CMsg m;
             WriteFamilyMailReq(m, "Hi", G("你好"));
             return m;
         },
         "", Frame(7520, Text("Hi") + Text(G("你好")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg m = c.write(c.receiver);
        EXPECT_EQ(FrameOf(m), c.frame);
    }
}

// The marriage answer is kind, answer, name with its zero, a four-byte number and a closing byte.
// Mind the opposite senses: accepting writes 1 in the marriage answer but 0 in the ring answer,
// where refusing is 1.
TEST(MailMsg, MarriageAndRingAnswers)
{
    CMsg proposal;
    WriteMarriageAnswerReq(proposal, kProposalRequest, true, "Bob", 9, 101);
    EXPECT_EQ(FrameOf(proposal),
              (Bytes{0x0F, 0x00, 0x66, 0x19, 0x01, 0x01, 'B', 'o', 'b', 0x00, 0x09, 0x00, 0x00, 0x00, 0x65}));
    CMsg divorce;
    // Nine characters are 18 bytes and the name field takes 16, so exactly eight remain. Here the
    // limit falls between two characters, and a full 16 bytes still get their closing zero.
    WriteMarriageAnswerReq(divorce, kDivorceRequest, false, G("一二三四五六七八九"), 0x0A0B, 99);
    EXPECT_EQ(FrameOf(divorce), Frame(6502, Bytes{0x00, 0x00} + Text(G("一二三四五六七八")) +
                                               Bytes{0x0B, 0x0A, 0x00, 0x00, 0x63}));
    CMsg ring;
    WriteRingAnswerReq(ring, true, 102, 9);
    EXPECT_EQ(FrameOf(ring), (Bytes{0x0D, 0x00, 0x6E, 0x19, 0x00, 0x66, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}));
    CMsg refused;
    WriteRingAnswerReq(refused, false, 235, 1);
    EXPECT_EQ(FrameOf(refused),
              (Bytes{0x0D, 0x00, 0x6E, 0x19, 0x01, 0xEB, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
}

// Each answer is read once whole and once with its last byte missing, which must make the reader
// return false. The negative values (-1, -4, -15) check that the four-byte fields are read as
// signed.
TEST(MailMsg, AnswersOfIdsStatusesAndResultsAndTheirShortForms)
{
    Payload check;
    check.raw({0x03, 0x00, 0x00, 0x00, 0x01});
    CMsg checkMsg = check.Msg(6001);
    SMailCheckHead head;
    ASSERT_TRUE(ReadMailCheckHead(checkMsg, head));
    EXPECT_EQ(head.count, 3);
    EXPECT_EQ(head.listKind, 1);
    CMsg checkShort = check.Cut(4).Msg(6001);
    // Starts with values the message does not hold, so a reader that stored the count before
    // finding the kind byte missing would show up as 3 instead of 7.
    SMailCheckHead untouched{7, 9};
    EXPECT_FALSE(ReadMailCheckHead(checkShort, untouched));
    EXPECT_EQ(untouched.count, 7);

    Payload status;
    status.raw({0x0C, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    // The three answers share one layout, id then status, so one reader serves them all; the id is
    // printed on failure to tell which one broke.
    for (std::uint16_t id : {kMsgMailReadAck, kMsgMailDeleteAck, kMsgGiftSaveAck}) {
        CMsg m = status.Msg(id);
        SMailStatus s;
        ASSERT_TRUE(ReadMailStatus(m, s)) << id;
        EXPECT_EQ(s.mailId, 12);
        EXPECT_EQ(s.status, -1);
        CMsg cut = status.Cut(7).Msg(id);
        EXPECT_FALSE(ReadMailStatus(cut, s)) << id;
    }

    Payload result;
    result.raw({0xFC, 0xFF, 0xFF, 0xFF});
    // These four carry a single signed 32-bit result and no mail id.
    for (std::uint16_t id : {kMsgMailSendAck, kMsgFamilyMailAck, kMsgMailDeleteAllAck, kMsgBillPayAck}) {
        CMsg m = result.Msg(id);
        std::int32_t r = 0;
        ASSERT_TRUE(ReadResult(m, r)) << id;
        EXPECT_EQ(r, -4);
        CMsg cut = result.Cut(3).Msg(id);
        EXPECT_FALSE(ReadResult(cut, r)) << id;
    }

    Payload marriage;
    marriage.raw({0x01, 0x00, 0xF1, 0xFF, 0xFF, 0xFF});
    CMsg marriageMsg = marriage.Msg(6503);
    SMarriageAnswer m;
    ASSERT_TRUE(ReadMarriageAnswerAck(marriageMsg, m));
    EXPECT_EQ(m.requestKind, 1);
    EXPECT_EQ(m.answer, 0);
    EXPECT_EQ(m.result, -15);
    CMsg marriageShort = marriage.Cut(5).Msg(6503);
    EXPECT_FALSE(ReadMarriageAnswerAck(marriageShort, m));

    Payload ring;
    ring.raw({0x02, 0x04, 0x00, 0x00, 0x00});
    CMsg ringMsg = ring.Msg(6511);
    SRingAnswer r;
    ASSERT_TRUE(ReadRingAnswerAck(ringMsg, r));
    EXPECT_EQ(r.answer, 2);
    EXPECT_EQ(r.result, 4);
    CMsg ringShort = ring.Cut(4).Msg(6511);
    EXPECT_FALSE(ReadRingAnswerAck(ringShort, r));
}

// The item code's bytes 41 0D 03 00 are 0x00030D41, which is 200001, and the closing 0xCA is 202.
TEST(MailMsg, AReadMailsDetailsFieldByFieldAndCutShortAnywhere)
{
    // id 5, status 0; body "Hello", item 200001, amount 3, expiry
    // "2027-01-01", tip byte 7, name "Rose", level 12, kind 202.
    const Bytes bytes = Bytes{0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00} + Text("Hello") +
                        Bytes{0x41, 0x0D, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00} + Text("2027-01-01") + Bytes{0x07} +
                        Text("Rose") + Bytes{0x0C, 0x00, 0x00, 0x00, 0xCA};
    Payload p;
    p.bytes = bytes;
    CMsg m = p.Msg(6003);
    SMailHeader header;
    header.mailId = 5;
    // The title is not part of this answer, so the reader must fill in the details around it and
    // leave it alone.
    header.title = "kept";
    ASSERT_TRUE(ReadMailReadDetails(m, header));
    EXPECT_EQ(header.body, "Hello");
    EXPECT_EQ(header.itemCode, 200001);
    EXPECT_EQ(header.itemAmount, 3);
    EXPECT_EQ(header.itemExpiryText, "2027-01-01");
    EXPECT_EQ(header.itemTipKind, 7);
    EXPECT_EQ(header.itemName, "Rose");
    EXPECT_EQ(header.itemLevelLimit, 12);
    EXPECT_EQ(header.mailKind, 202);
    EXPECT_EQ(header.title, "kept");

    // The cuts start behind the eight bytes of id and status and run to 43 of the 44 bytes. Even
    // at 43, where only the kind byte is missing, the old body must survive: the reader may store
    // nothing until every field has been read.
    for (std::size_t n = 8; n < bytes.size(); ++n) {
        CMsg cut = p.Cut(n).Msg(6003);
        SMailHeader before;
        before.body = "old";
        before.mailKind = 3;
        EXPECT_FALSE(ReadMailReadDetails(cut, before)) << n;
        EXPECT_EQ(before.body, "old") << n;
        EXPECT_EQ(before.mailKind, 3) << n;
    }

    // Texts longer than their fields are cut on character boundaries and
    // the fields after them read where they are.
    std::string longBody = "a";
    // The single "a" puts each two-byte character at an odd offset, so an even limit lands in the
    // middle of one. The body is 501 bytes, and 1 + 199 * 2 = 399 is the most that fits whole.
    for (int i = 0; i < 250; ++i)
        longBody += G("中");
    CMsg longer = Payload()
                      .i32(5).i32(0)
                      .str(longBody).i32(7).i32(0).str(std::string(30, 'e')).u8(0)
                      .str(std::string(60, 'n')).i32(1).u8(0)
                      .Msg(6003);
    // An item code of 7 proves that reading went on behind all 501 bytes of the body and not
    // behind the 399 that were kept; the level does the same for the shortened expiry and name.
    SMailHeader cut;
    ASSERT_TRUE(ReadMailReadDetails(longer, cut));
    EXPECT_EQ(cut.body.size(), 399u) << "400 would split a character";
    EXPECT_EQ(cut.body, longBody.substr(0, 399));
    EXPECT_EQ(cut.itemCode, 7);
    EXPECT_EQ(cut.itemExpiryText, std::string(20, 'e'));
    EXPECT_EQ(cut.itemName, std::string(50, 'n'));
    EXPECT_EQ(cut.itemLevelLimit, 1);
}

// Send results without a text of their own, such as 3 and 99, give an empty string, whereas a bill
// result that is not known falls back to the database error.
TEST(MailMsg, TheTextsOfSendAndBillResults)
{
    const struct {
        std::int32_t result;
        const char* text;
    } sends[] = {
        {0, "邮件已发送"},         {-1, "非族长不能使用此功能"},     {1, "邮件发送失败,收件人昵称不正确"},
        {2, "信件Title或内容过长"}, {4, "发送失败，对方信箱已满"}, {3, ""},
        {99, ""},
    };
    for (const auto& c : sends)
        EXPECT_EQ(MailSendText(c.result), G(c.text)) << c.result;

    const struct {
        // `pending` is the answer the player gave, 1 for paying and 2 for refusing, since the
        // result alone does not say which. Result 3 is worded differently for each, and result 4,
        // too little money, has a text only for paying.
        std::int32_t result, pending;
        const char* text;
    } bills[] = {
        {0, 1, "帐单支付成功"},
        {0, 2, "已拒绝该帐单"},
        {3, 1, "对方邮箱已满，支付失败"},
        {3, 2, "对方邮箱已满，拒付失败"},
        {4, 1, "M币不足支付失败，请去Quarnel商城进行充值"},
        {4, 2, ""},
        {7, 1, "数据库错误"},
        {-1, 2, "数据库错误"},
        // No answer pending (the box was cancelled): nothing at all.
        {0, 0, ""},
        {4, 0, ""},
    };
    for (const auto& c : bills)
        EXPECT_EQ(BillPayText(c.result, c.pending), G(c.text)) << c.result << " / " << c.pending;
}

// An outcome is a text, whether the answered mail is removed, and whether a refresh follows. In
// these tables a refresh comes only with an accepted request that succeeded, and a failure leaves
// the mail in place, except for -15, the withdrawn request, which removes it whatever the kind and
// answer.
TEST(MailMsg, WhatEachMarriageAndRingAnswerDoes)
{
    // Both tables use this row type; the ring rows fill `kind` with 0 and their loop never passes
    // it on.
    struct Case {
        std::uint8_t kind, answer;
        std::int32_t result;
        const char* text;
        bool remove, refresh;
    };
    // The same result can mean different things by kind: -3 is a missing ring for an accepted
    // proposal but a plain server error for a divorce, and -10 has a text only for the divorce. A
    // kind or answer outside 0 and 1 does nothing, even with result 0.
    const Case marriages[] = {
        {1, 1, 0, "接受求婚，恭喜您结婚成功！", true, true},
        {1, 1, -15, "对方已取消该申请", true, false},
        {1, 1, -100, "数据库错误", false, false},
        {1, 1, -13, "请求已过期", false, false},
        {1, 1, -12, "您目前不是单身，不符合结婚条件", false, false},
        {1, 1, -11, "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得", false, false},
        {1, 1, -4, "您的戒指和求婚方不匹配,请购买对戒", false, false},
        {1, 1, -3, "您没有准备结婚戒指,请去商城购买", false, false},
        {1, 1, -2, "您的等级尚未达到要求", false, false},
        {1, 1, -1, "昵称非法", false, false},
        {1, 1, -10, "", false, false},
        {1, 0, -15, "对方已取消该申请", true, false},
        {1, 0, 0, "您已经拒绝对方求婚", true, false},
        {1, 0, -1, "服务器错误", false, false},
        {0, 1, 0, "接受离婚，离婚成功", true, true},
        {0, 1, -15, "对方已取消该申请", true, false},
        {0, 1, -10, "您尚未结婚,不能进行离婚", false, false},
        {0, 1, -3, "服务器错误", false, false},
        {0, 0, -15, "对方已取消该申请", true, false},
        {0, 0, 0, "您拒绝了离婚请求，系统将在7日后自动解除你们的结婚关系", true, false},
        {0, 0, 5, "服务器错误", false, false},
        {2, 1, 0, "", false, false},
        {1, 2, 0, "", false, false},
    };
    for (const Case& c : marriages)
        EXPECT_EQ(MarriageAnswerOutcome({c.kind, c.answer, c.result}), (SAnswerOutcome{G(c.text), c.remove, c.refresh}))
            << int(c.kind) << " " << int(c.answer) << " " << c.result;

    // Answer 0 is acceptance here, and other values count as refusal, as 1 and 7 show. A refusal
    // that succeeds removes the mail without a text.
    const Case rings[] = {
        {0, 0, 0, "更换戒指成功", true, true},
        {0, 0, 1, "您尚未结婚,不能更换戒指", false, false},
        {0, 0, 2, "戒指等级错误", false, false},
        {0, 0, 3, "未准备相应的戒指", false, false},
        {0, 0, 4, "该申请已过期", false, false},
        {0, 0, -100, "数据库错误", false, false},
        {0, 0, 9, "服务器错误", false, false},
        {0, 1, 0, "", true, false},
        {0, 7, 0, "", true, false},
        {0, 1, 3, "服务器错误", false, false},
    };
    for (const Case& c : rings)
        EXPECT_EQ(RingAnswerOutcome({c.answer, c.result}), (SAnswerOutcome{G(c.text), c.remove, c.refresh}))
            << int(c.answer) << " " << c.result;
}

// A title in which the tail is not found comes back whole, so the caller gets a name even from an
// unexpected title.
TEST(MailMsg, TheRequesterIsTheTitleUpToItsTailOnACharacterBoundary)
{
    // In GBK the tails are 12 and 10 bytes, and the flag picks which one is looked for. "Bob", at
    // 3 bytes, is shorter than the divorce tail, while the 12-byte title without a tail is long
    // enough to be searched and still has no match.
    const std::string proposalTail = G("的求婚的宣言"), divorceTail = G("的离婚请求");
    const struct {
        const char* name;
        std::string title;
        bool divorce;
        std::string requester;
    } cases[] = {
        {"proposal", G("小雪") + proposalTail, false, G("小雪")},
        {"proposal without its tail", G("小雪来信"), false, G("小雪来信")},
        {"divorce", "Bob" + divorceTail, true, "Bob"},
        {"divorce title too short to search", "Bob", true, "Bob"},
        {"divorce without its tail", G("你好你好你好"), true, G("你好你好你好")},
        // 0x81 takes the tail's first byte as its trail: a byte search
        // finds the tail at byte 1, which is inside a character.
        {"tail straddling a character", "\x81" + proposalTail, false, "\x81" + proposalTail},
        {"first of two tails", "Ann" + proposalTail + "B" + proposalTail, false, "Ann"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequesterFromTitle(c.title, c.divorce), c.requester) << c.name;
}
