// The family window's messages against bytes written out by hand: each
// request as the server reads it, each answer read with its texts cut to
// their fields and its lists stopped where the frame ends, and the box text
// of every answer.
#include "dialogs/FamilyMsg.h"

#include "game/GameMsg.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace family_msg;

// The expected text is written in this source as UTF-8 and turned into GBK here, because the
// frames and the box texts hold GBK bytes. Comparing against an unconverted literal would fail for
// every Chinese text.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// A received frame, handed to a reader as its own.
struct SAnswer {
    // The message is held by value so that it lives as long as the temporary returned by Answer,
    // which is until the end of the full expression containing the reader's call.
    CMsg message;
    // A CMsg& parameter cannot bind to a temporary. The conversion hands out the member as an
    // lvalue, so a test can write Read...(Answer(...), out) in one line. The reference must not be
    // kept past that line.
    operator CMsg&() { return message; }
};

// Takes the payload alone, without length or id. The Msg call is given the id, so the byte lists
// in the read tests start at the first field after the header.
SAnswer Answer(std::uint16_t id, const Bytes& payload)
{
    Payload p;
    p.bytes = payload;
    return {p.Msg(id)};
}

} // namespace

// Each expected frame opens with a 16-bit total length and a 16-bit message id, both low byte
// first. The length counts its own four header bytes: "Star" and its terminator take 5, so the
// frame says 9, and 0x50, 0x1D is id 0x1D50.
TEST(FamilyMsg, RequestsAsTheServerReadsThem)
{
    CMsg info;
    WriteNameReq(info, kMsgFamilyInfoReq, "Star");
    EXPECT_EQ(RecordingNet::Frame(info), (Bytes{0x09, 0x00, 0x50, 0x1D, 'S', 't', 'a', 'r', 0x00}));

    // "星光" in GBK is D0 C7 B9 E2.
    CMsg join;
    WriteNameReq(join, kMsgFamilyJoinReq, G("星光"));
    EXPECT_EQ(RecordingNet::Frame(join), (Bytes{0x09, 0x00, 0x56, 0x1D, 0xD0, 0xC7, 0xB9, 0xE2, 0x00}));

    // An empty name still sends its terminator, giving a five-byte frame and not a bare header.
    CMsg check;
    WriteNameReq(check, kMsgFamilyNameCheckReq, "");
    EXPECT_EQ(RecordingNet::Frame(check), (Bytes{0x05, 0x00, 0x65, 0x1D, 0x00}));

    CMsg search;
    WriteNameReq(search, kMsgFamilySearchReq, "ab");
    EXPECT_EQ(RecordingNet::Frame(search), (Bytes{0x07, 0x00, 0x67, 0x1D, 'a', 'b', 0x00}));

    // The 20 goes out as four bytes, low byte first, so 0x14 leads and the length is 4 + 4 = 8.
    CMsg page;
    WriteFamilyPageReq(page, 20);
    EXPECT_EQ(RecordingNet::Frame(page), (Bytes{0x08, 0x00, 0x5C, 0x1D, 0x14, 0x00, 0x00, 0x00}));

    CMsg ranks;
    WriteFamilyRankListReq(ranks, kNewest);
    EXPECT_EQ(RecordingNet::Frame(ranks), (Bytes{0x05, 0x00, 0x5E, 0x1D, 0x02}));

    // The four bytes after the name go as zeros.
    CMsg kick;
    WriteFamilyKickReq(kick, "Bo");
    EXPECT_EQ(RecordingNet::Frame(kick),
              (Bytes{0x0B, 0x00, 0x58, 0x1D, 'B', 'o', 0x00, 0x00, 0x00, 0x00, 0x00}));

    // The 16-bit count comes from the list's size and stands ahead of the one-byte decision,
    // although the call passes the decision first. The length is 4 + 2 + 1 + 3 + 3 = 13, or 0x0D.
    // Approving is sent as 1 and refusing, below, as 0.
    CMsg approve;
    WriteFamilyApproveReq(approve, kApprove, {"Al", "Bo"});
    EXPECT_EQ(RecordingNet::Frame(approve),
              (Bytes{0x0D, 0x00, 0x5A, 0x1D, 0x02, 0x00, 0x01, 'A', 'l', 0x00, 'B', 'o', 0x00}));
    CMsg refuse;
    WriteFamilyApproveReq(refuse, kRefuse, {"Cy"});
    EXPECT_EQ(RecordingNet::Frame(refuse), (Bytes{0x0A, 0x00, 0x5A, 0x1D, 0x01, 0x00, 0x00, 'C', 'y', 0x00}));

    // Three terminated texts in argument order, then the number as 16 bits: 4 + 4 + 3 + 3 + 2 =
    // 16, or 0x10.
    CMsg create;
    WriteFamilyCreateReq(create, "Fam", "Go", "Hi", 10);
    EXPECT_EQ(RecordingNet::Frame(create), (Bytes{0x10, 0x00, 0x4E, 0x1D, 'F', 'a', 'm', 0x00, 'G', 'o', 0x00, 'H', 'i',
                                                  0x00, 0x0A, 0x00}));
}

TEST(FamilyMsg, ResultAnswersAndTheCountsAreRefusedWhenCutShort)
{
    // Starts at a value none of the answers carry, so a reader that returned true without storing
    // anything would be caught. Results are signed 32-bit, low byte first: FE FF FF FF is -2.
    std::int32_t result = 7;
    EXPECT_TRUE(ReadResult(Answer(kMsgFamilyQuitAck, {0xFE, 0xFF, 0xFF, 0xFF}), result));
    EXPECT_EQ(result, -2);
    EXPECT_TRUE(ReadResult(Answer(kMsgFamilyApplyCancelAck, {0x9C, 0xFF, 0xFF, 0xFF}), result));
    EXPECT_EQ(result, -100);
    // Three bytes are one short of the 32-bit result, so the answer is refused and not padded out.
    // Only the return value is checked; nothing is promised about the output after a refusal.
    EXPECT_FALSE(ReadResult(Answer(kMsgFamilyJoinAck, {0x00, 0x00, 0x00}), result));

    // Two 32-bit numbers, total first: 0x55 is 85, and 10 27 00 00 is 0x2710, or 10000. The
    // refused answer further down holds a complete total but only one byte of the second number.
    std::int32_t total = 0, players = 0;
    EXPECT_TRUE(ReadFamilyCount(Answer(kMsgFamilyCountAck, {0x55, 0x00, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00}), total,
                                players));
    EXPECT_EQ(total, 85);
    EXPECT_EQ(players, 10000);
    EXPECT_FALSE(ReadFamilyCount(Answer(kMsgFamilyCountAck, {0x55, 0x00, 0x00, 0x00, 0x10}), total, players));

    std::int32_t count = 0;
    // 9 is neither kApprove nor kRefuse, so the check below proves that the decision byte was
    // really read.
    std::uint8_t decision = 9;
    EXPECT_TRUE(ReadApproveAck(Answer(kMsgFamilyApproveAck, {0x03, 0x00, 0x00, 0x00, 0x01}), count, decision));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(decision, kApprove);
    // The count is complete here, but the decision byte behind it is absent, and one without the
    // other is not accepted.
    EXPECT_FALSE(ReadApproveAck(Answer(kMsgFamilyApproveAck, {0x03, 0x00, 0x00, 0x00}), count, decision));

    std::string member = "x";
    EXPECT_TRUE(ReadKickAck(Answer(kMsgFamilyKickAck, {0x00, 0x00, 0x00, 0x00, 'B', 'o', 0x00}), result, member));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(member, "Bo");
    // A failure carries no name.
    EXPECT_TRUE(ReadKickAck(Answer(kMsgFamilyKickAck, {0xFD, 0xFF, 0xFF, 0xFF}), result, member));
    // The member string still holds "Bo" from the answer before. The reader has to empty it, or a
    // failure would be reported with the previous member's name.
    EXPECT_EQ(result, -3);
    EXPECT_EQ(member, "");
    // The name may be left out only when the result is a failure. A result of 0 with nothing
    // behind it counts as cut short.
    EXPECT_FALSE(ReadKickAck(Answer(kMsgFamilyKickAck, {0x00, 0x00, 0x00, 0x00}), result, member));
}

TEST(FamilyMsg, RankListsStopWhereTheFrameEnds)
{
    // Kind 1, count 2: {emblem 3, "Ab", 12 members, honour 500, "hot"} and
    // {emblem 0xFFFF, "Cd", 1 member, honour -1, ""}.
    const Bytes two = {0x01, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 'A', 'b', 0x00, 0x0C, 0x00, 0xF4, 0x01, 0x00, 0x00,
                       'h',  'o',  't',  0x00, 0xFF, 0xFF, 'C', 'd', 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // A rank list starts with the kind in one byte and the count in four. Each entry then follows
    // as emblem, name, member count, honour and text.
    std::uint8_t kind = 9;
    std::vector<SFamilyInfo> entries;
    ASSERT_TRUE(ReadRankList(Answer(kMsgFamilyRankListAck, two), kind, entries));
    EXPECT_EQ(kind, kHotRanking);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].emblem, 3);
    EXPECT_EQ(entries[0].name, "Ab");
    EXPECT_EQ(entries[0].memberCount, 12);
    EXPECT_EQ(entries[0].honour, 500);
    EXPECT_EQ(entries[0].furtherText, "hot");
    // The rank list's entries carry no rank of their own, so the field reads -1, the value
    // RankText shows as being off the list.
    EXPECT_EQ(entries[0].familyRank, -1);
    EXPECT_EQ(entries[1].emblem, 0xFFFF);
    EXPECT_EQ(entries[1].honour, -1);

    // A count of a thousand over the same two entries, and one cut inside
    // the second entry's honour.
    Bytes many = two;
    // The count's low two bytes become 0x03E8, which is 1000, while the entries stay as they were.
    many[1] = 0xE8;
    many[2] = 0x03;
    ASSERT_TRUE(ReadRankList(Answer(kMsgFamilyRankListAck, many), kind, entries));
    // Still two and not four: each read replaces what the vector held before.
    EXPECT_EQ(entries.size(), 2u);
    // Dropping four bytes leaves the second entry with one byte of its honour. The half-read entry
    // is discarded, yet the call succeeds with the entries that were whole.
    ASSERT_TRUE(ReadRankList(Answer(kMsgFamilyRankListAck, Bytes(two.begin(), two.end() - 4)), kind, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Ab");
    // The kind is there but only two of the count's four bytes. A cut header fails the read,
    // unlike a cut entry, which merely ends the list.
    EXPECT_FALSE(ReadRankList(Answer(kMsgFamilyRankListAck, {0x00, 0x01, 0x00}), kind, entries));

    // A name longer than its field is cut to twelve bytes.
    const Bytes longName = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                            'K',  'L',  'M',  'N',  'O',  'P',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_TRUE(ReadRankList(Answer(kMsgFamilyRankListAck, longName), kind, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "ABCDEFGHIJKL");
}

TEST(FamilyMsg, APageEndsAtAnEmptyNameOrAtTenFamilies)
{
    // First index 10, {"Ab", "Lee", 3, "t", 40}, then the empty name.
    Bytes page = {0x0A, 0x00, 0x00, 0x00, 'A', 'b', 0x00, 'L', 'e', 'e', 0x00, 0x03, 0x00, 't', 0x00, 0x28, 0x00,
                  0x00, 0x00, 0x00};
    // A page gives its first index in four bytes and no count, so its end has to be found from the
    // entries themselves.
    std::uint32_t first = 0;
    std::vector<SFamilyInfo> families;
    ASSERT_TRUE(ReadFamilyPage(Answer(kMsgFamilyPageAck, page), first, families));
    EXPECT_EQ(first, 10u);
    ASSERT_EQ(families.size(), 1u);
    EXPECT_EQ(families[0].name, "Ab");
    EXPECT_EQ(families[0].leader, "Lee");
    EXPECT_EQ(families[0].memberCount, 3);
    EXPECT_EQ(families[0].furtherText, "t");
    EXPECT_EQ(families[0].honour, 40);

    // Eleven families: the eleventh is not the page's.
    Bytes full = {0x00, 0x00, 0x00, 0x00};
    // Every family here takes 11 bytes: two for the name, two for the leader, two for the member
    // count, one for the empty text and four for the honour. The names run from "a" to "k", so the
    // tenth is "j".
    for (int i = 0; i < 11; ++i)
        full.insert(full.end(), {std::uint8_t('a' + i), 0x00, 'L', 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadFamilyPage(Answer(kMsgFamilyPageAck, full), first, families));
    ASSERT_EQ(families.size(), 10u);
    EXPECT_EQ(families[9].name, "j");

    // A page cut inside its second family keeps the first.
    Bytes cut(full.begin(), full.begin() + 4 + 11 + 5);
    // The cut keeps the 4-byte index, one family of 11 bytes and 5 bytes of the next, which stop
    // after the first byte of its member count.
    ASSERT_TRUE(ReadFamilyPage(Answer(kMsgFamilyPageAck, cut), first, families));
    EXPECT_EQ(families.size(), 1u);
    EXPECT_FALSE(ReadFamilyPage(Answer(kMsgFamilyPageAck, {0x00, 0x00}), first, families));
}

TEST(FamilyMsg, ASearchPartGivesTheFamiliesItsFrameHolds)
{
    // Count 2, last part, {"Ab", "Lee", 3, "", 1} and {"Cd", "Mo", 4, "x", 2}.
    const Bytes part = {0x02, 0x00, 0x00, 0x00, 0x02, 'A', 'b', 0x00, 'L', 'e', 'e', 0x00, 0x03, 0x00, 0x00,
                        0x01, 0x00, 0x00, 0x00, 'C', 'd', 0x00, 'M', 'o', 0x00, 0x04, 0x00, 'x', 0x00, 0x02,
                        0x00, 0x00, 0x00};
    // A part opens with a 32-bit count and this flag byte, then lists families in the same field
    // order as a page. The start value 9 matches neither flag the test expects.
    std::uint8_t flag = 9;
    std::vector<SFamilyInfo> families;
    ASSERT_TRUE(ReadSearchPart(Answer(kMsgFamilySearchAck, part), flag, families));
    EXPECT_EQ(flag, kLastPart);
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families[1].name, "Cd");
    EXPECT_EQ(families[1].leader, "Mo");
    EXPECT_EQ(families[1].honour, 2);

    // The count says five hundred; the frame brings two.
    Bytes overstated = part;
    // The count becomes 0x01F4, or 500. It is only an upper limit, and the end of the frame stops
    // the reading first.
    overstated[0] = 0xF4;
    overstated[1] = 0x01;
    ASSERT_TRUE(ReadSearchPart(Answer(kMsgFamilySearchAck, overstated), flag, families));
    EXPECT_EQ(families.size(), 2u);
    // An empty name is a family like another here: only the count ends a
    // part.
    ASSERT_TRUE(ReadSearchPart(Answer(kMsgFamilySearchAck, {0x00, 0x00, 0x00, 0x00, 0x01}), flag, families));
    // A part with no families is a valid answer: its flag is still delivered, and the two families
    // from the read before are cleared from the vector.
    EXPECT_EQ(flag, kFirstPart);
    EXPECT_TRUE(families.empty());
    EXPECT_FALSE(ReadSearchPart(Answer(kMsgFamilySearchAck, {0x00, 0x00, 0x00, 0x00}), flag, families));
}

TEST(FamilyMsg, AFamilyAnswerReadsIntoAFreshRecord)
{
    // Result 0, "Ab", leader "Lee", slogan "Go", introduction "Hi", honour
    // 90, no emblem, second value 2, 5 members, not ranked.
    const Bytes answer = {0x00, 0x00, 0x00, 0x00, 'A', 'b', 0x00, 'L', 'e', 'e', 0x00, 'G', 'o', 0x00, 'H', 'i', 0x00,
                          0x5A, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    SFamilyInfo family;
    // A leftover member from an earlier family. The answer carries no member list, so the reader
    // must reset the whole record or "old" would appear under the new family.
    family.members.push_back({"old", 1, "", 0});
    ASSERT_TRUE(ReadFamilyInfoAck(Answer(kMsgFamilyInfoAck, answer), family));
    EXPECT_EQ(family.name, "Ab");
    EXPECT_EQ(family.leader, "Lee");
    EXPECT_EQ(family.slogan, "Go");
    EXPECT_EQ(family.introduction, "Hi");
    EXPECT_EQ(family.honour, 90);
    // The emblem is unsigned, so FF FF stays 0xFFFF, while the rank's four FF bytes are signed and
    // read as -1.
    EXPECT_EQ(family.emblem, 0xFFFF);
    EXPECT_EQ(family.secondValue, 2);
    EXPECT_EQ(family.memberCount, 5);
    EXPECT_EQ(family.familyRank, -1);
    EXPECT_TRUE(family.members.empty());
    // The expected text is spelled as GBK bytes here, so this check does not depend on the
    // conversion in G.
    EXPECT_EQ(RankText(family.familyRank), "\xC5\xC5\xD0\xD0\xB0\xF1\xCD\xE2"); // "排行榜外"
    EXPECT_EQ(RankText(3), "3");

    // A result other than 0 makes the read return false, just as a short frame does. The next line
    // drops only the last byte of the rank: a single record has to be complete, with no partial
    // success as in the lists.
    EXPECT_FALSE(ReadFamilyInfoAck(Answer(kMsgFamilyInfoAck, {0xFF, 0xFF, 0xFF, 0xFF}), family));
    EXPECT_FALSE(ReadFamilyInfoAck(Answer(kMsgFamilyInfoAck, Bytes(answer.begin(), answer.end() - 1)), family));
}

// Each answer has its own table of codes, so a number cannot be carried from one to another: -5 is
// a database error for joining but a pending application elsewhere for CreateCheckText. A code
// without a text gives an empty string.
TEST(FamilyMsg, EachAnswerHasItsText)
{
    // ApproveAckText takes a count and an error in one number. Above zero it is the number of
    // people, and the decision picks the wording; below zero it is an error, and the decision is
    // ignored, as with -5 and 7. Some texts use full-width commas and others ASCII ones. The
    // comparison is by bytes, so the two cannot be swapped.
    const struct {
        std::string shown;
        const char* expected;
    } cases[] = {
        {JoinAckText(0), "您的申请已经提交给家族族长,请耐心等待回复"},
        {JoinAckText(1), "您已经有一个家族"},
        {JoinAckText(2), "您所申请加入的家族不存在"},
        {JoinAckText(-5), "数据库错误"},
        {JoinAckText(3), ""},
        {QuitAckText(0), "退出家族成功"},
        {QuitAckText(-2), "没有家族解散卡,请去商城购买"},
        {QuitAckText(-1), ""},
        {ApplyCancelText(0), "您已经成功取消申请，现在可以提交其他申请"},
        {ApplyCancelText(1), "您已经是家族正式成员，不能取消申请"},
        {ApplyCancelText(2), "您的申请已被拒绝"},
        {ApplyCancelText(-100), "数据库错误"},
        {ApplyCancelText(-5), ""},
        {KickAckText(-1, ""), "对不起，您没有这项权限"},
        {KickAckText(-2, ""), "对不起，未找到该成员"},
        {KickAckText(-3, ""), "删除错误,无法删除"},
        {KickAckText(-5, ""), "数据库错误"},
        {KickAckText(-4, ""), ""},
        {ApproveAckText(2, kApprove), "通过了2个人的加入申请"},
        {ApproveAckText(1, kRefuse), "拒绝了1个人的加入申请"},
        {ApproveAckText(1, 7), ""},
        {ApproveAckText(0, kApprove), ""},
        {ApproveAckText(-1, kApprove), "对不起，您没有这项权限"},
        {ApproveAckText(-3, kRefuse), "对不起已经达到家族人口上限,请购买家族扩充卡"},
        {ApproveAckText(-5, 7), "数据库错误"},
        {CreateCheckText(0), ""},
        {CreateCheckText(-1), "您的等级尚未达到要求"},
        {CreateCheckText(-2), "尚未开放家族功能"},
        {CreateCheckText(-3), "已加入其他家族"},
        {CreateCheckText(-4), "申请家族请准备家族创建卡,在商城中可以购买获得"},
        {CreateCheckText(-5), "已申请加入其他家族"},
        {NameCheckText(0), "此家族名称可以使用"},
        {NameCheckText(-1), "家族名称不合法或已被使用"},
        {NameCheckText(1), ""},
        {CreateAckText(0), "家族创建成功！"},
        {CreateAckText(-1), "家族信息错误"},
        {CreateAckText(-2), "家族名称已经存在,请重新申请"},
        {CreateAckText(-5), "数据库错误"},
        {CreateAckText(-3), ""},
    };
    // The UTF-8 form is added to the failure message, since the compared strings are GBK and may
    // be unreadable in the test log.
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, G(c.expected)) << c.expected;
    // A member's name is an argument: a "%s" in it stays as it is.
    EXPECT_EQ(KickAckText(0, "%s%n"), G("开除") + "%s%n" + G("成功"));
}
