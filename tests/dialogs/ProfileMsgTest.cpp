// The profile's messages against bytes written out by hand: the profile
// answer field by field with and without its private block and cut short
// anywhere, texts longer than their fields cut on character boundaries,
// the details saved byte for byte with an age that does not fit refused,
// and the radar, merge and mailbox messages with the texts their answers
// show.
#include "dialogs/ProfileMsg.h"

#include "game/ChannelList.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace profile_msg;

// The whole frame is compared, header included, so a wrong length or id fails as well as a wrong
// payload. The first two bytes are the length, low byte first and counting the header itself, and
// the next two are the id: 0x09 0x00 0xF5 0x07 is a 9-byte frame with id 0x07F5.
Bytes FrameOf(CMsg& m)
{
    return RecordingNet::Frame(m);
}

// Texts are written here in UTF-8 but travel as GBK, where each of the Chinese characters used
// takes two bytes. The byte counts in these tests hold only after this conversion.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// A 2038 answer for a married woman on the dance mat with every value
// distinct, in the order the server sends its fields; the private block
// only when asked for.
Payload ProfileAnswer(const std::string& nickname, std::uint8_t openDetails, bool withBlock,
                      const std::string& city = "Rivertown")
{
    // The order and width of these calls are the wire layout itself. No field carries a tag, so
    // one value added, dropped or widened shifts everything behind it. The caller must also pair
    // withBlock with what the reader will expect: a block goes with a non-zero openDetails or with
    // the local player's own nickname.
    Payload p;
    p.i32(0).str(nickname).u8(0).str("Bob").u8(102);              // status .. ring kind
    p.u32(12).u32(20000).u32(300).u32(400).u32(30).u32(7).u32(9); // level .. insignia
    p.u8(0);                                                      // input byte
    // 999 disagrees on purpose with 10 + 2 + 3, so a reader that kept the sent count would not
    // give the expected 15.
    p.u32(999).u32(10).u32(2).u32(3);                             // games (replaced), wins, draws, losses
    p.u32(100).u32(50).u32(20).u32(30);                           // perfect .. miss
    p.u32(88).u8(0x5A).u32(200123);                               // body, status byte, background
    // The all-ones best score is there for its sign: the record is expected to hold it as -1.
    p.u32(700).u32(3).u32(4500).u32(6).u32(8).u32(0xFFFFFFFFu);   // dan points .. best score
    p.u16(0x0805);                                                // medals 1, 3 and 12
    // 0x7FFFFFFF means that no garment was sent. Giving it to the trousers alone makes one slot
    // fall back to the default while its neighbours keep 3001, 3002 and 3005.
    p.u32(3001).u32(3002).u32(0x7FFFFFFF).u32(3005);              // hair, coat, trousers, shoes
    // Eleven worn items, one for each avatar slot. The third is the empty value, so that slot has
    // to show the coat from the base look, 3002, instead of an item of its own.
    for (std::uint32_t item : {4000u, 4001u, 0x7FFFFFFFu, 4003u, 4004u, 4005u, 4006u, 4007u, 4008u, 4009u, 4010u})
        p.u32(item);
    p.str("Stars").u16(77).u8(2).u32(1234).u8(1).str("motto"); // family
    // openDetails comes last of the switches and directly before the block, so the reader already
    // knows the flag when it must decide whether a block follows.
    p.u32(55).u32(66).u8(0).u8(1).u8(openDetails);             // energies, switches
    if (withBlock)
        p.str("1 Quay Road").u8(23).str(city).str("12345678").str("Leo").str("hello");
    // This value sits right behind the optional block. If the block were read when absent, or
    // skipped when present, 0xCAFE would not turn up here.
    p.u32(0xCAFE); // tail value
    for (std::uint32_t mask : {0x3Fu, 0u, 0x5u, 0u, 0u, 0u, 0u, 0xFFFu})
        p.u32(mask);
    p.u32(600).u32(900).u32(125); // minutes
    return p;
}

} // namespace

TEST(ProfileMsg, ProfileRequestsCarryTheNicknameCutOnACharacterBoundary)
{
    struct Case {
        const char* name;
        std::uint16_t id;
        std::string nickname;
        Bytes frame;
    };
    const std::string seven = G("一二三四五六七"); // 14 bytes
    // Builds the expected frame for a text already cut. The 5 is the four header bytes plus the
    // closing NUL, so "Ann" would give 8. The length's high byte is fixed at 0, which limits the
    // helper to texts of at most 250 bytes.
    const auto frame = [](std::uint16_t id, const std::string& sent) {
        Bytes f = {std::uint8_t(sent.size() + 5), 0x00, std::uint8_t(id & 0xFF), std::uint8_t(id >> 8)};
        f.insert(f.end(), sent.begin(), sent.end());
        f.push_back(0);
        return f;
    };
    // The limit is 16 bytes before the NUL. Seven characters and "abc" make 17, so only the "c"
    // goes. Seven characters, "a" and one more character also make 17, but byte 16 would be half a
    // character, so 15 bytes are sent. An empty nickname still sends its NUL.
    const Case cases[] = {
        {"profile", kMsgPlayerProfileReq, "Momo", {0x09, 0x00, 0xF5, 0x07, 'M', 'o', 'm', 'o', 0x00}},
        {"radar", kMsgRadarSearchReq, "Ann", {0x08, 0x00, 0x02, 0x08, 'A', 'n', 'n', 0x00}},
        {"profile, empty", kMsgPlayerProfileReq, "", {0x05, 0x00, 0xF5, 0x07, 0x00}},
        {"radar, 17 single bytes at the end", kMsgRadarSearchReq, seven + "abc",
         frame(kMsgRadarSearchReq, seven + "ab")},
        // The last character would be split at byte 16, so it goes whole.
        {"profile, a character across byte 16", kMsgPlayerProfileReq, seven + "a" + G("八"),
         frame(kMsgPlayerProfileReq, seven + "a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg m;
        if (c.id == kMsgPlayerProfileReq)
            WritePlayerProfileReq(m, c.nickname);
        else
            WriteRadarSearchReq(m, c.nickname);
        EXPECT_EQ(FrameOf(m), c.frame);
    }
}

TEST(ProfileMsg, AnotherPlayersClosedProfileHasNoPrivateBlock)
{
    const std::string local = "Momo";
    // Flag 0 and a nickname other than the local one: the only pairing here with a local player in
    // which the reader must not look for a block.
    Payload p = ProfileAnswer("Lily", 0, false);
    CMsg m = p.Msg(kMsgPlayerProfileAck);
    SProfile out;
    // Filled beforehand to show that a successful read clears the private fields when no block
    // came. The city must end up empty and the age 0, not left over from a profile read earlier.
    out.info.city = "stale";
    out.info.age = 9;
    std::int32_t status = -1;
    ASSERT_TRUE(ReadPlayerProfileAck(m, &local, status, out));
    EXPECT_EQ(status, 0);
    const SUserInfo& r = out.info;
    EXPECT_EQ(r.nickname, "Lily");
    EXPECT_EQ(r.sex, 0);
    EXPECT_EQ(r.coupleName, "Bob");
    EXPECT_EQ(r.coupleStyle, 102);
    EXPECT_EQ(r.level, 12u);
    EXPECT_EQ(r.experience, 20000u);
    EXPECT_EQ(r.gCoins, 300u);
    EXPECT_EQ(r.mCoins, 400u);
    EXPECT_EQ(r.charmCount, 30u);
    EXPECT_EQ(r.mvpGrade, 7u);
    EXPECT_EQ(out.insignia, 9u);
    EXPECT_EQ(r.inputKind, 0);
    EXPECT_EQ(r.gamesPlayed, 15u) << "the games are the results' sum, not the field";
    EXPECT_EQ(r.wins, 10u);
    EXPECT_EQ(r.draws, 2u);
    EXPECT_EQ(r.losses, 3u);
    EXPECT_EQ(r.perfectTotal, 100u);
    EXPECT_EQ(r.goodTotal, 50u);
    EXPECT_EQ(r.badTotal, 20u);
    EXPECT_EQ(r.missTotal, 30u);
    EXPECT_EQ(r.bodyShape, 88);
    EXPECT_EQ(out.statusByte, 0x5A);
    // The background has no field of its own in the record; it is kept as the code of the active
    // item in the title slot.
    EXPECT_EQ(r.activeItems[SUserInfo::kTitle].code, 200123);
    EXPECT_EQ(r.danPoints, 700u);
    EXPECT_EQ(r.danGrade, 3u);
    EXPECT_EQ(r.weeklyScore, 4500u);
    EXPECT_EQ(r.weeklyWinValue, 6u);
    EXPECT_EQ(r.weeklyGameValue, 8u);
    EXPECT_EQ(r.bestScore, -1);
    EXPECT_EQ(r.medalBits, 0x0805);
    // The garments as sent, the woman's defaults where none came.
    const std::array<std::int32_t, SUserInfo::kAvatarSlots> base = {
        900007, 3001, 3002, 900010, 900011, 3005, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    // Slots 1, 2 and 5 hold the garments sent. Slot 3 had the empty value and gets 900010, while
    // slots 0 and 4 have no field in the answer and get their defaults too. The slots from 6 on
    // stay empty.
    EXPECT_EQ(r.baseLook, base);
    const std::array<std::int32_t, SUserInfo::kAvatarSlots> worn = {4000, 4001, 3002, 4003, 4004, 4005,
                                                                    4006, 4007, 4008, 4009, 4010};
    EXPECT_EQ(r.wornItems, worn);
    EXPECT_EQ(r.familyName, "Stars");
    EXPECT_EQ(r.familyId, 77);
    EXPECT_EQ(r.familyPosition, 2);
    EXPECT_EQ(r.familyContribution, 1234u);
    EXPECT_EQ(r.inFamily, 1);
    EXPECT_EQ(r.familyNote, "motto");
    EXPECT_EQ(out.matEnergy, 55u);
    EXPECT_EQ(out.keyEnergy, 66u);
    EXPECT_EQ(r.privacyFlag1, 0);
    EXPECT_EQ(r.privacyFlag2, 1);
    EXPECT_EQ(r.detailsPublic, 0);
    EXPECT_EQ(r.address, "");
    EXPECT_EQ(r.age, 0);
    EXPECT_EQ(r.city, "");
    EXPECT_EQ(r.qqNumber, "");
    EXPECT_EQ(r.constellation, "");
    EXPECT_EQ(r.longText, "");
    EXPECT_EQ(out.tailValue, 0xCAFEu);
    EXPECT_EQ(out.jigsawMasks, (std::array<std::uint32_t, kPuzzles>{0x3F, 0, 5, 0, 0, 0, 0, 0xFFF}));
    EXPECT_EQ(r.onlineMinutes, 600u);
    EXPECT_EQ(r.nextAwardMinutes, 900u);
    EXPECT_EQ(r.companionMinutes, 125u);
    // The answer carries no value of its own for these two, so they are expected at zero after the
    // read.
    EXPECT_EQ(r.privity, 0u);
    EXPECT_EQ(r.leaderboardRank, 0);
}

TEST(ProfileMsg, TheBlockIsReadWhenOpenOrOwn)
{
    struct Case {
        const char* name;
        std::string nickname;
        std::uint8_t open;
        bool hasLocal;
    };
    // Either condition alone is enough: a flag that is not zero, or a nickname equal to the local
    // one. The last row passes a null local player, which the reader must accept and which leaves
    // the flag to decide.
    const Case cases[] = {
        {"another player's open profile", "Lily", 1, true},
        {"any non-zero flag opens it", "Lily", 7, true},
        {"the own closed profile", "Momo", 0, true},
        {"an open profile without a local player", "Lily", 1, false},
    };
    const std::string local = "Momo";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg m = ProfileAnswer(c.nickname, c.open, true).Msg(kMsgPlayerProfileAck);
        SProfile out;
        std::int32_t status = -1;
        ASSERT_TRUE(ReadPlayerProfileAck(m, c.hasLocal ? &local : nullptr, status, out));
        EXPECT_EQ(out.info.address, "1 Quay Road");
        EXPECT_EQ(out.info.age, 23);
        EXPECT_EQ(out.info.city, "Rivertown");
        EXPECT_EQ(out.info.qqNumber, "12345678");
        EXPECT_EQ(out.info.constellation, "Leo");
        EXPECT_EQ(out.info.longText, "hello");
        EXPECT_EQ(out.tailValue, 0xCAFEu) << "the fields after the block stay in step";
        EXPECT_EQ(out.info.companionMinutes, 125u);
    }
    // The own closed profile read without a local player has no block: the
    // block's bytes would be read as the tail.
    CMsg m = ProfileAnswer("Momo", 0, false).Msg(kMsgPlayerProfileAck);
    SProfile out;
    std::int32_t status = -1;
    ASSERT_TRUE(ReadPlayerProfileAck(m, nullptr, status, out));
    // The companion minutes are the last field of the answer, so 125 comes out only if everything
    // before it was consumed at its right width.
    EXPECT_EQ(out.info.companionMinutes, 125u);
}

TEST(ProfileMsg, AFailedStatusCarriesNothingAndAShortAnswerChangesNothing)
{
    const std::string local = "Momo";
    {
        // Four bytes are a complete answer when the status is not 0. The read succeeds, hands over
        // the status and leaves the record alone.
        CMsg m = Payload().i32(3).Msg(kMsgPlayerProfileAck);
        SProfile out;
        out.info.nickname = "kept";
        std::int32_t status = 0;
        ASSERT_TRUE(ReadPlayerProfileAck(m, &local, status, out));
        EXPECT_EQ(status, 3);
        EXPECT_EQ(out.info.nickname, "kept");
    }
    // Cut anywhere before its last byte, with or without the block, the
    // answer is refused and the record keeps what it had.
    for (const bool block : {false, true}) {
        const Payload whole = ProfileAnswer("Lily", block ? 1 : 0, block);
        // Stops one short of the full size, since the whole answer would be accepted. The nickname
        // lies near the front, so cuts among the last bytes catch a reader that fills the caller's
        // record while it is still reading.
        for (std::size_t n = 0; n < whole.bytes.size(); ++n) {
            CMsg m = whole.Cut(n).Msg(kMsgPlayerProfileAck);
            SProfile out;
            out.info.nickname = "kept";
            std::int32_t status = 99;
            ASSERT_FALSE(ReadPlayerProfileAck(m, &local, status, out)) << n << (block ? " with" : " without");
            EXPECT_EQ(out.info.nickname, "kept") << n;
        }
    }
}

TEST(ProfileMsg, LongTextsAreCutToTheirFieldsOnCharacterBoundaries)
{
    const std::string local = "Momo";
    // Seven two-byte characters are 14 bytes: a 13-byte city keeps six.
    const std::string longCity = G("河河河河河河河");
    // The nickname is 14 + 3 = 17 bytes and loses its "c" to fit 16. The city is 14 bytes for a
    // limit of 13, and because byte 13 is the first half of the seventh character, 12 bytes
    // remain.
    CMsg m = ProfileAnswer(G("一二三四五六七") + "abc", 1, true, longCity).Msg(kMsgPlayerProfileAck);
    SProfile out;
    std::int32_t status = -1;
    ASSERT_TRUE(ReadPlayerProfileAck(m, &local, status, out));
    EXPECT_EQ(out.info.nickname, G("一二三四五六七") + "ab");
    EXPECT_EQ(out.info.city, G("河河河河河河"));
    EXPECT_EQ(out.info.qqNumber, "12345678") << "the cut text is consumed whole";

    // A text whose NUL lies past the frame fails the answer.
    Payload open;
    open.i32(0).raw({'L', 'i', 'l', 'y'});
    CMsg unterminated = open.Msg(kMsgPlayerProfileAck);
    EXPECT_FALSE(ReadPlayerProfileAck(unterminated, &local, status, out));
}

TEST(ProfileMsg, DetailsAreSavedByteForByte)
{
    struct Case {
        const char* name;
        SPersonalInfo info;
        Bytes frame;
    };
    // After the header come three switches, the age as one byte, then four texts, each with its
    // NUL even when empty. The first row adds up to 4 + 3 + 1 + 6 + 6 + 4 + 3 = 27, or 0x1B, and
    // its age "23" is sent as the number 0x17.
    const Case cases[] = {
        {"all on",
         {true, true, true, "23", "Paris", "12345", "Leo", "hi"},
         {0x1B, 0x00, 0xFB, 0x07, 0x01, 0x01, 0x01, 0x17, 'P', 'a',  'r', 'i', 's', 0x00,
          '1',  '2',  '3',  '4',  '5',  0x00, 'L',  'e',  'o', 0x00, 'h', 'i', 0x00}},
        {"all off, empty texts, no age",
         {false, false, false, "", "", "", "", ""},
         {0x0C, 0x00, 0xFB, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"the age's leading digits, 255 the largest",
         {false, true, false, "255 years", "", "", "", ""},
         {0x0C, 0x00, 0xFB, 0x07, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"no leading digit is 0",
         {true, false, false, "x12", "", "", "", ""},
         {0x0C, 0x00, 0xFB, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        // Four double-byte characters are 8 bytes: a 7-byte field keeps 6.
        {"a constellation cut on a character boundary",
         {false, false, false, "007", "", "", "\xCC\xEC\xD0\xAB\xD7\xF9\xB0\xA1", ""},
         {0x12, 0x00, 0xFB, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0xCC, 0xEC, 0xD0, 0xAB, 0xD7, 0xF9, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg m;
        ASSERT_TRUE(WritePersonalInfoSaveReq(m, c.info));
        EXPECT_EQ(FrameOf(m), c.frame);
    }
    // An age past a byte is refused, not sent as its low eight bits.
    for (const char* age : {"300", "256", "99999999999999999999"}) {
        SCOPED_TRACE(age);
        EXPECT_EQ(ParseAge(age), -1);
        CMsg m;
        // Marks the message before the call. If the id is still 1 and the size still the bare
        // four-byte header afterwards, the writer checked the age before touching the message.
        m.ID(1);
        EXPECT_FALSE(WritePersonalInfoSaveReq(m, {true, true, true, age, "Paris", "", "", ""}));
        EXPECT_EQ(m.GetID(), 1) << "nothing written";
        EXPECT_EQ(m.GetSize(), 4);
    }
    EXPECT_EQ(ParseAge("0"), 0);
    // A leading zero does not switch the base: read as octal this would be 36.
    EXPECT_EQ(ParseAge("044"), 44);

    std::int32_t result = -1;
    CMsg saved = Payload().raw({0x00, 0x00, 0x00, 0x00}).Msg(kMsgPersonalInfoSaveAck);
    ASSERT_TRUE(ReadPersonalInfoSaveAck(saved, result));
    EXPECT_EQ(result, 0);
    CMsg shortAck = Payload().raw({0x01, 0x00}).Msg(kMsgPersonalInfoSaveAck);
    EXPECT_FALSE(ReadPersonalInfoSaveAck(shortAck, result));
}

TEST(ProfileMsg, RadarAnswersAndTheirTexts)
{
    CChannelList channels;
    // One channel, index 1 of group 2, whose name is longer than the list
    // keeps: the box shows it as the list holds it.
    const Bytes list = {0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 'N',  'o',  'r', 't', 'h',
                        ' ',  'H',  'a',  'l',  'l',  ' ',  'o',  'f',  ' ',  'D',  'a',  'n', 'c', 'e',
                        'r',  's',  '!',  0x00, 0x0A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    Payload lp;
    lp.bytes = list;
    CMsg lm = lp.Msg(1003);
    // RadarAnswerText is given the answer alone, so the channel names must be loaded before the
    // cases run. Of the 22 characters sent, the list keeps 19, "North Hall of Dance", and that is
    // the form expected in the box.
    channels.OnChannelList(lm);

    struct Case {
        const char* name;
        Bytes payload;
        bool ok;
        std::int32_t result, group, channel;
        std::string text;
    };
    // The opening shared by the online rows. It ends in a line break, so the place, where there is
    // one, stands on a second line.
    const std::string found = G("超级雷达搜索到玩家") + "Ann" + G("在\r\n");
    // Only result 0 is followed by a place: group and channel, four bytes each, low byte first.
    // Four 0xFF bytes are group -1, the server selection. An unknown channel still shows its
    // group's name, but an unknown group shows neither. For other results the place is not sent,
    // and the answer is expected to hold group -1 and channel 0.
    const Case cases[] = {
        {"online in a channel",
         {'A', 'n', 'n', 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0},
         true,
         0,
         2,
         1,
         found + "Stepvane" + "North Hall of Dance"},
        {"on the server selection",
         {'A', 'n', 'n', 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         true,
         0,
         -1,
         0,
         found + G("服务器选择界面")},
        {"a group past the table has no name",
         {'A', 'n', 'n', 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0},
         true,
         0,
         9,
         1,
         found},
        {"a channel the list does not hold",
         {'A', 'n', 'n', 0, 0, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0},
         true,
         0,
         2,
         7,
         found + "Stepvane"},
        {"offline", {'A', 'n', 'n', 0, 1, 0, 0, 0}, true, 1, -1, 0, G("超级雷达搜索到玩家") + "Ann" + G("不在线")},
        {"not found", {'A', 'n', 'n', 0, 2, 0, 0, 0}, true, 2, -1, 0, G("超级雷达未搜索到玩家") + "Ann"},
        {"no radar", {'A', 'n', 'n', 0, 3, 0, 0, 0}, true, 3, -1, 0, G("请去商城购买超级雷达")},
        {"another result has no box", {'A', 'n', 'n', 0, 4, 0, 0, 0}, true, 4, -1, 0, ""},
        {"found without its place", {'A', 'n', 'n', 0, 0, 0, 0, 0, 2, 0, 0, 0}, false, 0, 0, 0, ""},
        {"no result", {'A', 'n', 'n', 0, 1, 0}, false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Payload p;
        p.bytes = c.payload;
        CMsg m = p.Msg(kMsgRadarSearchAck);
        SRadarAnswer a;
        ASSERT_EQ(ReadRadarSearchAck(m, a), c.ok);
        // A refused answer has nothing to compare; the numbers in those rows only fill the
        // columns.
        if (!c.ok)
            continue;
        EXPECT_EQ(a.nickname, "Ann");
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.group, c.group);
        EXPECT_EQ(a.channel, c.channel);
        EXPECT_EQ(RadarAnswerText(a), c.text);
    }
}

TEST(ProfileMsg, PieceMergeAndTheMailboxCheck)
{
    // The puzzle goes out as a single zero-based byte. 0 and 7 are the first and last of the eight
    // puzzles whose masks the profile answer carries.
    for (std::uint8_t puzzle : {std::uint8_t(0), std::uint8_t(7)}) {
        CMsg m;
        WritePieceMergeReq(m, puzzle);
        EXPECT_EQ(FrameOf(m), (Bytes{0x05, 0x00, 0xAE, 0x0D, puzzle}));
    }
    CMsg mail;
    WriteMailCheckReq(mail);
    // The request has a payload even though the caller passes nothing: four zero bytes, which make
    // the length 8.
    EXPECT_EQ(FrameOf(mail), (Bytes{0x08, 0x00, 0x70, 0x17, 0x00, 0x00, 0x00, 0x00}));

    struct Case {
        Bytes payload;
        std::int32_t result;
        const char* text;
    };
    // The result is signed, so four 0xFF bytes are -1. Results 0, 1 and 2 have texts of their own,
    // while -1 and the unlisted 3 share the database error, so an unexpected result still shows a
    // message.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, "碎片拼合成功,请至短信收件箱查收"},
        {{1, 0, 0, 0}, 1, "您的碎片没凑齐"},
        {{2, 0, 0, 0}, 2, "您的道具栏满了"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, -1, "数据库错误"},
        {{3, 0, 0, 0}, 3, "数据库错误"},
    };
    for (const Case& c : cases) {
        Payload p;
        p.bytes = c.payload;
        CMsg m = p.Msg(kMsgPieceMergeAck);
        // 99 is not the result of any row, so a reader that returned true without storing a value
        // would be noticed.
        std::int32_t result = 99;
        ASSERT_TRUE(ReadPieceMergeAck(m, result));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(PieceMergeText(result), G(c.text));
    }
    // One byte short of the four-byte result, which must be refused and not padded.
    CMsg shortAck = Payload().raw({0, 0, 0}).Msg(kMsgPieceMergeAck);
    std::int32_t result = 0;
    EXPECT_FALSE(ReadPieceMergeAck(shortAck, result));
}
