// The player list: the eight readers from hand-written payloads, the order
// of entered players, records kept in place while seats and the local
// player point at them, the default dress, the loudspeaker count and the
// record's own bytes.
#include "game/PlayerMgr.h"

#include "game/ItemSlotList.h"
#include "platform/ByteIO.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

namespace {

// In the records checked below this value stands for "no item": an empty base look, an empty worn
// place, or an active item that is not set.
constexpr std::int32_t kNone = 0x7FFFFFFF;

// A 2001 answer for "Alice" (a woman on the dance mat) with every field
// distinct, in the order the server sends them.
Payload PlayerInfo(const std::string& nickname = "Alice", const std::string& family = "Stars", std::uint8_t inFamily = 1)
{
    Payload p;
    // The status comes first and 0 lets the rest be read. The nickname therefore starts at byte 4,
    // which the test that patches the sex byte counts on.
    p.i32(0).str(nickname);
    p.u8(0).u8(2).str("Bob").u8(101).u8(0);                                      // sex .. inputKind
    p.u32(11).u32(12).u32(13).u32(14).u32(15).u32(16).u32(17).u32(18);           // level .. mvpGrade
    p.u32(21).u32(22).u32(23).u32(24).u32(25).u32(26);                           // perfect .. mCoins
    p.u8(3).u8(4).u32(27).i32(-90).u8(2);                                        // bags, pPoints, body, skin
    // The values are 500 plus the kind, so a slot stored under the wrong kind shows at once. Kind
    // 5 carries 65535, the mark for no slot.
    for (std::uint32_t s : {500u, 501u, 502u, 503u, 504u, 65535u, 506u, 510u, 507u, 508u, 509u, 511u, 512u, 513u})
        p.u16(s);                                                                // active item slots, kind order
    p.i32(-7).u8(0xEE);                                                          // rank, unused
    p.i32(3001).i32(3002).i32(kNone).i32(3005);                                  // base look 1, 2, 3, 5
    // Eleven signed places sent as u16. A negative number names no bag slot: -1 leaves the place
    // to its base look and -2 asks for the sex's built-in item. 400 and 401 are bag slots.
    for (std::int16_t s : {-1, -2, 400, -2, -1, -2, -1, -1, -1, -1, 401})
        p.u16(std::uint16_t(s));                                                 // worn slots
    // The family id 77 is sent whatever inFamily says, so the reader has to go by the flag. With
    // inFamily 0 the id must not reach the record.
    p.str(family).u16(77).u8(2).u32(31).u8(inFamily).str("note");
    p.u32(41).u32(42).u32(43).u32(44).u32(45).i32(-1).u16(0x0ABC);               // dan .. medals
    p.u32(46);                                                                   // lottery
    // These 32 bytes end up in no field that is checked. They stand before the last two fields, so
    // 47 minutes comes out only if the reader steps over exactly eight numbers.
    for (int i = 0; i < 8; ++i)
        p.u32(0xDEAD0000u + std::uint32_t(i));
    p.u8(1).u32(47);
    return p;
}

// Feeds messages to one player list and looks at the records and at what was sent. Nothing hands
// net or items to players, yet its requests arrive in net and its item codes come from items, so
// all three have to live through each test.
class PlayerMgrTest : public ::testing::Test {
protected:
    // Builds a fresh message for each call, so a payload can be routed, cut and routed again
    // without one reading affecting the next.
    void Route(std::uint16_t id, const Payload& p)
    {
        CMsg m = p.Msg(id);
        players.OnMessage(m);
    }
    // Gives the names front to back as the records spell them, so a test can check places and kept
    // letter case in one comparison.
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (const SUserInfo& r : players.Players())
            names.push_back(r.nickname);
        return names;
    }
    // The default input kind 1 is not the dance mat. Such a record is placed as an ordinary player
    // unless it is the partner or is entered with replace; passing 0 brings in the dance-mat
    // placing.
    static SUserInfo Record(const std::string& nickname, std::uint8_t inputKind = 1)
    {
        SUserInfo r;
        r.nickname = nickname;
        r.inputKind = inputKind;
        return r;
    }

    // Declared before players, so net and items are constructed first and destroyed last.
    RecordingNet net;
    CItemSlotList items;
    CPlayerMgr players;
};

} // namespace

TEST_F(PlayerMgrTest, PlayerInfoFillsANewLocalRecordAndAsksForItsFamily)
{
    // The bag has to be filled before the player's answer is routed: worn slots 400 and 401 are
    // bare numbers, and the codes 5555 and 6666 expected for them are found in this list alone.
    CMsg list = Payload().i32(2).u16(400).i32(5555).i32(1).u8(0).str("").u8(0).str("Coat").i32(1)
                    .u16(401).i32(6666).i32(1).u8(0).str("").u8(0).str("Ring").i32(1).Msg(7001);
    items.OnMessage(list);
    Route(2001, PlayerInfo());

    const SUserInfo* r = players.GetLocalPlayer();
    ASSERT_NE(r, nullptr);
    // Compares addresses, not contents: the local player pointer must point at the list's own
    // front record and not at a copy.
    EXPECT_EQ(&players.Players().front(), r);
    EXPECT_EQ(r->nickname, "Alice");
    EXPECT_EQ(r->sex, 0);
    EXPECT_EQ(r->marriageState, 2);
    EXPECT_EQ(r->coupleName, "Bob");
    EXPECT_EQ(r->coupleStyle, 101);
    EXPECT_EQ(r->inputKind, 0);
    EXPECT_EQ((std::vector<std::uint32_t>{r->level, r->experience, r->gamesPlayed, r->wins, r->draws, r->losses,
                                          r->charmCount, r->mvpGrade}),
              (std::vector<std::uint32_t>{11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ((std::vector<std::uint32_t>{r->perfectTotal, r->goodTotal, r->badTotal, r->missTotal, r->gCoins,
                                          r->mCoins}),
              (std::vector<std::uint32_t>{21, 22, 23, 24, 25, 26}));
    EXPECT_EQ(r->bagExpansion1, 3);
    EXPECT_EQ(r->bagExpansion2, 4);
    EXPECT_EQ(r->pPoints, 27u);
    EXPECT_EQ(r->bodyShape, -90);
    EXPECT_EQ(r->skinColour, 2);
    // Slots arrive in the kind order 0-6, 10, 7-9, 11-13.
    EXPECT_EQ(r->activeItems[6].slot, 506);
    EXPECT_EQ(r->activeItems[10].slot, 510);
    EXPECT_EQ(r->activeItems[7].slot, 507);
    EXPECT_EQ(r->activeItems[13].slot, 513);
    EXPECT_EQ(r->activeItems[5].slot, 65535);
    EXPECT_EQ(r->activeItems[5].code, 0) << "kind 5 without a slot has code 0";
    // Slot 504 is a real slot number, but the bag holds just 400 and 401, so no code is found.
    // That gives kNone, unlike the missing slot of kind 5, which gives 0.
    EXPECT_EQ(r->activeItems[4].code, kNone);
    EXPECT_EQ(r->leaderboardRank, -7);
    // Face and hands were not sent: the woman's defaults; trousers were sent
    // empty and get the default too.
    EXPECT_EQ(r->baseLook[0], 900007);
    EXPECT_EQ(r->baseLook[1], 3001);
    EXPECT_EQ(r->baseLook[2], 3002);
    EXPECT_EQ(r->baseLook[3], 900010);
    EXPECT_EQ(r->baseLook[4], 900011);
    EXPECT_EQ(r->baseLook[5], 3005);
    EXPECT_EQ(r->baseLook[6], kNone) << "slots 6 to 10 get no default";
    // Worn: slot 1 the woman's built-in hair, slot 2 the bag item in 400,
    // slot 3 has no built-in item for a woman and wears its base look,
    // slot 5 the built-in shoes, slot 10 the bag item in 401.
    EXPECT_EQ(r->wornItems[0], 900007);
    EXPECT_EQ(r->wornItems[1], 2013);
    EXPECT_EQ(r->wornItems[2], 5555);
    EXPECT_EQ(r->wornItems[3], 900010);
    EXPECT_EQ(r->wornItems[4], 900011);
    EXPECT_EQ(r->wornItems[5], 2015);
    // Also sent as -1, but there is no base look to fall back on here, so the place stays empty.
    EXPECT_EQ(r->wornItems[6], kNone);
    EXPECT_EQ(r->wornItems[10], 6666);
    // The slot number is kept beside the code found for it.
    EXPECT_EQ(r->wornSlots[2], 400);
    EXPECT_EQ(r->familyName, "Stars");
    EXPECT_EQ(r->familyId, 77);
    EXPECT_EQ(r->familyPosition, 2);
    EXPECT_EQ(r->familyContribution, 31u);
    EXPECT_EQ(r->inFamily, 1);
    EXPECT_EQ(r->familyNote, "note");
    EXPECT_EQ((std::vector<std::uint32_t>{r->danPoints, r->danGrade, r->weeklyScore, r->weeklyWinValue,
                                          r->weeklyGameValue}),
              (std::vector<std::uint32_t>{41, 42, 43, 44, 45}));
    EXPECT_EQ(r->bestScore, -1);
    EXPECT_EQ(r->medalBits, 0x0ABC);
    EXPECT_EQ(r->lotteryTickets, 46u);
    EXPECT_EQ(r->onlineTimeUnknown, 1);
    EXPECT_EQ(r->currentOnlineMinutes, 47u);

    ASSERT_EQ(net.sent.size(), 1u);
    // Size 10 is the 4-byte header plus "Stars" and its zero, and 0x1D50 is message 7504, both low
    // byte first. The request names the family by its text, not by the id 77.
    EXPECT_EQ(RecordingNet::Frame(net.sent[0]),
              (std::vector<std::uint8_t>{0x0A, 0x00, 0x50, 0x1D, 'S', 't', 'a', 'r', 's', 0x00}));
    EXPECT_TRUE(net.replies[0]);

    // The same player again, in other letters: refreshed in place, no request.
    Route(2001, PlayerInfo("ALICE", "", 0));
    EXPECT_EQ(players.Players().size(), 1u);
    // The address must not change on a refresh, since others hold pointers to the record; the
    // checks through r after this rely on it too.
    EXPECT_EQ(players.GetLocalPlayer(), r);
    EXPECT_EQ(r->familyId, 0xFFFF) << "not in a family";
    EXPECT_EQ(net.sent.size(), 1u);
}

TEST_F(PlayerMgrTest, PlayerInfoEdgeForms)
{
    const Payload full = PlayerInfo("Man");
    Payload man = full;
    // The status takes bytes 0 to 3 and "Man" with its zero bytes 4 to 7, so byte 8 is the sex. A
    // nickname of another length would move it.
    man.bytes[4 + 4] = 1; // sex byte after "Man\0"
    Route(2001, man);
    ASSERT_NE(players.GetLocalPlayer(), nullptr);
    // The same -2 in worn slot 3 gave the woman her base look, because she has no built-in item
    // for that place.
    EXPECT_EQ(players.GetLocalPlayer()->wornItems[3], 2018) << "a man's built-in trousers";
    EXPECT_EQ(players.GetLocalPlayer()->baseLook[0], 900001);
    // The list has to be empty here, or the checks that bad messages add nothing would find this
    // man.
    players.Clear();
    net.sent.clear();

    // A failed status or a message cut anywhere changes nothing.
    Route(2001, Payload().i32(-1).str("Alice"));
    // The cuts fall inside the status (3), just before the couple name (10), inside the body shape
    // (80) and one byte before the end. The last one shows that a record is entered only once the
    // whole message has been read.
    for (std::size_t n : {std::size_t(3), std::size_t(10), std::size_t(80), full.bytes.size() - 1})
        Route(2001, full.Cut(n));
    EXPECT_TRUE(players.Players().empty());
    EXPECT_EQ(players.GetLocalPlayer(), nullptr);
    EXPECT_TRUE(net.sent.empty());

    // A nickname longer than its field is cut and the fields after it are
    // read where they are.
    Route(2001, PlayerInfo(std::string(20, 'z')));
    ASSERT_NE(players.GetLocalPlayer(), nullptr);
    // The field has 17 bytes with its closing zero, so 16 of the 20 letters stay.
    EXPECT_EQ(players.GetLocalPlayer()->nickname, std::string(16, 'z'));
    EXPECT_EQ(players.GetLocalPlayer()->currentOnlineMinutes, 47u);
}

TEST_F(PlayerMgrTest, UserListEntersAndRefreshes)
{
    SUserInfo carl = Record("Carl");
    carl.inputKind = 1;
    // The user list does not carry coins, so this amount tells a refresh of the record from a
    // replacement.
    carl.gCoins = 500;
    SUserInfo* listed = players.AddPlayer(carl, false, false);
    // After the count and one more byte, an entry is name, level, sex, input kind, room and badge
    // code. The count promises three, but Eve's entry ends after the level.
    Route(2011, Payload().i32(3).u8(0xAA)
                    .str("CARL").u32(9).u8(1).u8(0).i32(12).i32(200001)
                    .str("Dora").u32(4).u8(0).u8(1).i32(-1).i32(kNone)
                    .str("Eve").u32(5));
    EXPECT_EQ(Order(), (std::vector<std::string>{"Carl", "Dora"})) << "the cut third entry is dropped";
    EXPECT_EQ(listed->level, 9u);
    EXPECT_EQ(listed->sex, 1);
    EXPECT_EQ(listed->roomNumber, 12);
    EXPECT_EQ(listed->activeItems[SUserInfo::kBadge].code, 200001);
    EXPECT_EQ(listed->inUserList, 1);
    // The entry for Carl carried 0 while his record had 1.
    EXPECT_EQ(listed->inputKind, 1) << "the input kind is not refreshed";
    EXPECT_EQ(listed->gCoins, 500u);
    const SUserInfo* dora = players.FindPlayer("dora");
    ASSERT_NE(dora, nullptr);
    EXPECT_EQ(dora->inUserList, 1);
    EXPECT_EQ(dora->roomNumber, -1);

    // A count of 0 is believed even though a full entry follows, so Fay is not entered. The
    // negative count in the next message enters nobody either.
    Route(2011, Payload().i32(0).u8(0).str("Fay").u32(1).u8(0).u8(1).i32(0).i32(0));
    Route(2011, Payload().i32(-3).u8(0));
    EXPECT_EQ(players.Players().size(), 2u);
}

// The user list places its new players as AddPlayer does (the partner after
// the local player, dance-mat players after both) and tells names apart as
// FindPlayer does: letter case aside, but a double-byte character's second
// byte as it is, even where that byte is a capital letter.
TEST_F(PlayerMgrTest, UserListPlacesNewPlayersAndTellsNamesApart)
{
    SUserInfo me = Record("Me");
    me.coupleName = "Pal";
    // The first flag makes this the local player and the second is replace, which puts the record
    // at the front. The partner's place depends on this record's couple name, so it must be listed
    // before the user list arrives.
    SUserInfo* local = players.AddPlayer(me, true, true);
    // The literals are split because A and a are hexadecimal digits and would otherwise be taken
    // into the \xB0 escape. The last name ends in a lead byte with no second byte, an edge for
    // code that steps over pairs.
    const std::string wideA = "\xB0" "A", widea = "\xB0" "a", lastLead = "Zo\xB0";
    Route(2011, Payload().i32(6).u8(1)
                    .str("Kay").u32(1).u8(0).u8(1).i32(-1).i32(kNone)
                    .str("Mat").u32(2).u8(1).u8(0).i32(-1).i32(kNone)
                    .str("Pal").u32(3).u8(1).u8(1).i32(4).i32(kNone)
                    .str(wideA).u32(4).u8(0).u8(1).i32(-1).i32(kNone)
                    .str(widea).u32(5).u8(0).u8(1).i32(-1).i32(kNone)
                    .str(lastLead).u32(6).u8(0).u8(1).i32(-1).i32(kNone));
    Route(2011, Payload().i32(3).u8(0)
                    .str("kAY").u32(7).u8(1).u8(0).i32(9).i32(200002)
                    .str("Mat2").u32(8).u8(0).u8(0).i32(-1).i32(kNone)
                    .str("zO\xB0").u32(9).u8(1).u8(1).i32(-1).i32(kNone));
    // Kay is appended, Mat goes in behind Me, and Pal then goes between them. The wide names are
    // appended in turn. In the second message Mat2 goes in right behind Pal and so before Mat,
    // while Kay and Zo are refreshed where they stand.
    EXPECT_EQ(Order(), (std::vector<std::string>{"Me", "Pal", "Mat2", "Mat", "Kay", wideA, widea, lastLead}));
    EXPECT_EQ(players.GetLocalPlayer(), local);

    const struct {
        std::string asked;
        std::string listed;
        std::uint32_t level;
    } finds[] = {
        {"KAY", "Kay", 7}, {wideA, wideA, 4}, {widea, widea, 5}, {"zo\xB0", lastLead, 9},
        {"pal", "Pal", 3}, {"MAT2", "Mat2", 8},
    };
    // The levels show which entry reached which record: Kay has 7 and Zo 9 from the second
    // message, while the two wide names keep their separate 4 and 5.
    for (const auto& f : finds) {
        const SUserInfo* r = players.FindPlayer(f.asked);
        ASSERT_NE(r, nullptr) << f.asked;
        EXPECT_EQ(r->nickname, f.listed) << f.asked;
        EXPECT_EQ(r->level, f.level) << f.asked;
    }
    const SUserInfo* kay = players.FindPlayer("Kay");
    EXPECT_EQ(kay->roomNumber, 9);
    EXPECT_EQ(kay->activeItems[SUserInfo::kBadge].code, 200002);
    EXPECT_EQ(kay->inputKind, 1) << "a listed player's input kind is not refreshed";
    // The second byte matches a listed name but the lead byte does not, so nobody is found.
    EXPECT_EQ(players.FindPlayer("\xB1" "A"), nullptr);

    // Removal has to tell names apart as the search does. If it folded the second byte, it could
    // take wideA, which stands earlier in the list.
    players.RemovePlayer(widea);
    EXPECT_EQ(players.FindPlayer(widea), nullptr);
    ASSERT_NE(players.FindPlayer(wideA), nullptr);
    EXPECT_EQ(players.FindPlayer(wideA)->level, 4u);
}

TEST_F(PlayerMgrTest, FriendAndBlackLists)
{
    // The steps run in order on the same list, so a row's flags build on the rows before it.
    // Becoming a friend clears the blacklist flag and the other way round: Ann goes from {1, 0} to
    // {0, 1} by 2060 and back by 2034. A status other than 0, or one cut off, leaves the flags
    // alone, while a list that promises five names and holds one still enters that one.
    struct Step {
        std::uint16_t id;
        Payload payload;
        std::vector<std::pair<std::string, std::pair<int, int>>> flags; // name, {isFriend, isBlacklisted}
    } steps[] = {
        {2032, Payload().i32(0).i32(2).str("Ann").str("Ben"), {{"Ann", {1, 0}}, {"Ben", {1, 0}}}},
        {2060, Payload().i32(0).i32(1).str("ann"), {{"Ann", {0, 1}}, {"Ben", {1, 0}}}},
        {2060, Payload().i32(1).i32(1).str("Ben"), {{"Ben", {1, 0}}}},
        {2032, Payload().i32(0).i32(5).str("Cid"), {{"Cid", {1, 0}}}},
        {2034, Payload().str("Ann").i32(0), {{"Ann", {1, 0}}}},
        {2062, Payload().str("Ben").i32(0), {{"Ben", {0, 1}}}},
        {2062, Payload().str("Ann").i32(2), {{"Ann", {1, 0}}}},
        {2036, Payload().str("ANN").i32(0), {{"Ann", {0, 0}}}},
        {2064, Payload().str("Ben").i32(0), {{"Ben", {0, 0}}}},
        {2036, Payload().str("Cid").i32(-1), {{"Cid", {1, 0}}}},
        {2036, Payload().str("Cid"), {{"Cid", {1, 0}}}},
        {2064, Payload().str("Nobody").i32(0), {}},
    };
    for (const Step& s : steps) {
        Route(s.id, s.payload);
        for (const auto& [name, want] : s.flags) {
            const SUserInfo* r = players.FindPlayer(name);
            ASSERT_NE(r, nullptr) << s.id << " " << name;
            EXPECT_EQ(std::make_pair(int(r->isFriend), int(r->isBlacklisted)), want) << s.id << " " << name;
            // Being entered by a friend or black list does not count as being in the user list.
            EXPECT_EQ(r->inUserList, 0);
        }
    }
    // Players whose flags were both cleared stay listed, and the removal for Nobody did not create
    // a record.
    EXPECT_EQ(Order(), (std::vector<std::string>{"Ann", "Ben", "Cid"}));
}

TEST_F(PlayerMgrTest, OrderOfEnteredPlayersKeepsRecordsInPlace)
{
    SUserInfo me = Record("Me");
    me.coupleName = "Pal";
    // Entered before the local player, so the next check shows that replace puts a record in front
    // of one already there.
    players.AddPlayer(Record("Old"), false, false);
    SUserInfo* local = players.AddPlayer(me, true, true);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Me", "Old"}));

    players.AddPlayer(Record("Mat1", 0), false, false);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Me", "Mat1", "Old"}));

    // The partner, listed already with full data, is moved behind the local
    // player and keeps what the partial record does not carry.
    SUserInfo pal = Record("Pal");
    pal.gCoins = 900;
    // This flag counts for more than the data: a partner in the user list moves the place for new
    // dance-mat players one further back.
    pal.inUserList = 1;
    SUserInfo* palRecord = players.AddPlayer(pal, false, false);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Me", "Pal", "Mat1", "Old"}));
    SUserInfo partial = Record("Pal");
    partial.level = 30;
    partial.inUserList = 1;
    EXPECT_EQ(players.AddPlayer(partial, false, false), palRecord);
    EXPECT_EQ(palRecord->gCoins, 900u);
    EXPECT_EQ(palRecord->level, 30u);

    // With the partner listed and in the user list, dance-mat players go
    // one place further.
    players.AddPlayer(Record("Mat2", 0), false, false);
    // The newest dance-mat player stands first among them, so Mat2 goes before Mat1 and not behind
    // it.
    EXPECT_EQ(Order(), (std::vector<std::string>{"Me", "Pal", "Mat2", "Mat1", "Old"}));

    // A listed dance-mat player entered again is moved, not re-created.
    SUserInfo* old = players.FindPlayer("Old");
    SUserInfo again = Record("old", 0);
    again.roomNumber = -1;
    old->roomNumber = 8;
    old->mCoins = 5;
    // The name is matched without regard to case, and the same record comes back although its
    // input kind now asks for another place.
    EXPECT_EQ(players.AddPlayer(again, false, false), old);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Me", "Pal", "Old", "Mat2", "Mat1"}));
    EXPECT_EQ(old->mCoins, 5u);
    EXPECT_EQ(old->roomNumber, 8) << "a negative room number is not taken";

    // The local player on the dance mat, entered again by a room message,
    // stays first with all of its data.
    local->inputKind = 0;
    local->gCoins = 1234;
    SUserInfo fromRoom = Record("Me", 0);
    // Both flags are false, as for any other player, so the list itself has to notice that this is
    // the local player and neither move it behind itself nor drop its local standing.
    EXPECT_EQ(players.AddPlayer(fromRoom, false, false), local);
    EXPECT_EQ(Order().front(), "Me");
    EXPECT_EQ(local->gCoins, 1234u);
    EXPECT_EQ(players.GetLocalPlayer(), local);

    // replace overwrites and moves to the front, in place.
    SUserInfo newer = Record("Mat1");
    newer.gCoins = 1;
    SUserInfo* mat1 = players.FindPlayer("Mat1");
    // The record's address stays even though its contents are overwritten, so pointers taken
    // earlier remain usable.
    EXPECT_EQ(players.AddPlayer(newer, false, true), mat1);
    EXPECT_EQ(Order().front(), "Mat1");
    EXPECT_EQ(mat1->gCoins, 1u);

    players.RemovePlayer("ME");
    // Removing the local player must also clear the pointer to it, which would otherwise point at
    // a record that is gone.
    EXPECT_EQ(players.GetLocalPlayer(), nullptr);
    players.Clear();
    EXPECT_TRUE(players.Players().empty());
}

TEST_F(PlayerMgrTest, DefaultDressAndLoudspeakers)
{
    SUserInfo woman;
    woman.wornItems[1] = 4444;
    woman.SetDefaultDress();
    // The base look is filled in even where something is worn over it; the two are decided
    // separately.
    EXPECT_EQ(woman.baseLook[1], 900008);
    EXPECT_EQ(woman.wornItems[1], 4444) << "a worn item stays";
    // Nothing was worn here, so the place takes the default. The codes checked in this test run
    // from 900007 plus the slot for a woman and from 900001 plus the slot for a man: slot 5 gives
    // 900012 and 900006.
    EXPECT_EQ(woman.wornItems[5], 900012);
    EXPECT_EQ(woman.baseLook[6], kNone);
    SUserInfo man;
    man.sex = 2; // any non-zero sex dresses as a man
    man.SetDefaultDress();
    EXPECT_EQ(man.baseLook[0], 900001);
    EXPECT_EQ(man.wornItems[5], 900006);

    // One message uses up one loudspeaker and one style, independently. Code 100000 takes from the
    // small count and 100140 from the big one; styles 100070 to 100072 take from their own counts.
    // In the third row big goes from 2 to 1 and stays active, while style 100070 goes from 1 to 0
    // and is cleared. The last row's codes have no count, so nothing changes.
    struct Case {
        std::int32_t speaker, style;
        std::uint32_t small, big, s70, s71, s72;
        std::uint32_t wantSmall, wantBig, want70, want71, want72;
        bool speakerCleared, styleCleared;
    } cases[] = {
        {100000, kNone, 1, 5, 0, 0, 0, 0, 5, 0, 0, 0, true, false},
        {100000, kNone, 3, 5, 0, 0, 0, 2, 5, 0, 0, 0, false, false},
        {100140, 100070, 3, 2, 1, 4, 4, 3, 1, 0, 4, 4, false, true},
        {100140, 100071, 3, 1, 1, 2, 4, 3, 0, 1, 1, 4, true, false},
        {kNone, 100072, 3, 1, 1, 2, 1, 3, 1, 1, 2, 0, false, true},
        {100141, 100073, 3, 1, 1, 2, 1, 3, 1, 1, 2, 1, false, false},
    };
    players.UseLoudspeaker(); // no local player: nothing
    for (const Case& c : cases) {
        players.Clear();
        SUserInfo me = Record("Me");
        // An active item is its slot and its code. Slots 9 and 8 merely have to differ from
        // kNoSlot, so that clearing can be seen.
        me.activeItems[SUserInfo::kLoudspeaker] = {9, c.speaker};
        me.activeItems[SUserInfo::kMessageStyle] = {8, c.style};
        me.smallSpeakerCount = c.small;
        me.bigSpeakerCount = c.big;
        me.styleCount100070 = c.s70;
        me.styleCount100071 = c.s71;
        me.styleCount100072 = c.s72;
        SUserInfo* r = players.AddPlayer(me, true, true);
        players.UseLoudspeaker();
        EXPECT_EQ((std::vector<std::uint32_t>{r->smallSpeakerCount, r->bigSpeakerCount, r->styleCount100070,
                                              r->styleCount100071, r->styleCount100072}),
                  (std::vector<std::uint32_t>{c.wantSmall, c.wantBig, c.want70, c.want71, c.want72}))
            << c.speaker << " " << c.style;
        EXPECT_EQ(r->activeItems[SUserInfo::kLoudspeaker].slot == kNoSlot, c.speakerCleared) << c.speaker;
        // With code kNone the slot 8 stays as it was: an item is cleared because its count ran
        // out, not because its code is empty.
        EXPECT_EQ(r->activeItems[SUserInfo::kMessageStyle].slot == kNoSlot, c.styleCleared) << c.style;
        if (c.speakerCleared) {
            EXPECT_EQ(r->activeItems[SUserInfo::kLoudspeaker].code, kNone);
        }
    }
}

// Each of the five counts that a loudspeaker message uses up, from none
// left, the last one, and many: a count never wraps below 0, and the active
// item goes once none is left.
TEST_F(PlayerMgrTest, LoudspeakerCountsStopAtZero)
{
    struct Kind {
        int active;
        std::int32_t code;
        // A pointer to the member, so one loop can set and check whichever count belongs to the
        // code.
        std::uint32_t SUserInfo::*count;
    } const kinds[] = {
        {SUserInfo::kLoudspeaker, 100000, &SUserInfo::smallSpeakerCount},
        {SUserInfo::kLoudspeaker, 100140, &SUserInfo::bigSpeakerCount},
        {SUserInfo::kMessageStyle, 100070, &SUserInfo::styleCount100070},
        {SUserInfo::kMessageStyle, 100071, &SUserInfo::styleCount100071},
        {SUserInfo::kMessageStyle, 100072, &SUserInfo::styleCount100072},
    };
    struct Count {
        std::uint32_t before, after;
        // The counts are unsigned, so taking one from 0 would give 4294967295. An item found
        // active with none left is cleared as well.
        bool cleared;
    } const counts[] = {{0, 0, true}, {1, 0, true}, {40, 39, false}};
    for (const Kind& k : kinds) {
        for (const Count& c : counts) {
            players.Clear();
            SUserInfo me = Record("Me");
            me.activeItems[std::size_t(k.active)] = {9, k.code};
            // The dot in k.count binds tighter than the member-pointer operator, so this sets the
            // member of me that k.count points to.
            me.*k.count = c.before;
            SUserInfo* r = players.AddPlayer(me, true, true);
            players.UseLoudspeaker();
            EXPECT_EQ(r->*k.count, c.after) << k.code << " from " << c.before;
            const SActiveItem& item = r->activeItems[std::size_t(k.active)];
            // Slot and code must both be reset. An item with just one of them reset counts as not
            // cleared and fails the rows that expect it.
            EXPECT_EQ(item.slot == kNoSlot && item.code == kNone, c.cleared) << k.code << " from " << c.before;
        }
    }
}

TEST(UserInfo, InitialValuesAndRecordBytes)
{
    const SUserInfo fresh;
    EXPECT_EQ(fresh.privacyFlag1, 1);
    EXPECT_EQ(fresh.privacyFlag2, 1);
    EXPECT_EQ(fresh.inputKind, 1);
    EXPECT_EQ(fresh.familyId, 0xFFFF);
    EXPECT_EQ(fresh.roomNumber, -1);
    EXPECT_EQ(fresh.roomPose, 255);
    // Pose 255 means none is set; the record with pose 3 further down answers true.
    EXPECT_FALSE(fresh.IsPoseSet());
    EXPECT_EQ(fresh.actorAction, 1);
    EXPECT_EQ(fresh.actorFlag, 1);
    EXPECT_EQ(fresh.wornSlots[0], -1);
    EXPECT_EQ(fresh.baseLook[10], kNone);
    EXPECT_EQ(fresh.activeItems[13].slot, 0xFFFF);
    EXPECT_EQ(fresh.activeItems[13].code, kNone);

    SUserInfo r;
    r.nickname = "Nick";
    r.sex = 1;
    r.coupleName = "Pal";
    r.inputKind = 0;
    // Four different bytes, so the order they are written in can be seen.
    r.baseLook[0] = 0x01020304;
    r.profileNumberB = 0xA1A2A3A4;
    r.familyId = 0x0B0C;
    r.roomPose = 3;
    r.currentOnlineMinutes = 0xCAFEBABE;
    ByteWriter out;
    ASSERT_TRUE(r.Write(out));
    const std::vector<std::uint8_t>& b = out.Bytes();
    // The size is the same however short the texts are, which keeps the fixed offsets below valid.
    ASSERT_EQ(b.size(), SUserInfo::kSize);
    // The length 5 is given so that the zero after the name is compared too; without it the string
    // would end at the k.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 5), std::string("Nick\0", 5));
    EXPECT_EQ(b[17], 1) << "sex after the 17-byte nickname";
    // Sex is at 17 and marriageState at 18. A 17-byte couple name from 19 then ends just before
    // coupleStyle at 36.
    EXPECT_EQ(b[19], 'P') << "coupleName after sex and marriageState";
    // coupleStyle at 36, then age, two privacy flags, detailsPublic, skin,
    // team, ready, inputKind at 44, baseLook from 45.
    EXPECT_EQ(b[36], 0);
    EXPECT_EQ(b[39], 1) << "privacyFlag2";
    EXPECT_EQ(b[44], 0) << "inputKind";
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 45, b.begin() + 49)), (std::vector<std::uint8_t>{4, 3, 2, 1}));
    // 15 counters after baseLook (45 + 44 = 89): profileNumberB at 149.
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 149, b.begin() + 153)),
              (std::vector<std::uint8_t>{0xA4, 0xA3, 0xA2, 0xA1}));
    // familyName 153 to 412, familyId at 413.
    EXPECT_EQ(b[413], 0x0C);
    // The high byte of 0x0B0C comes second.
    EXPECT_EQ(b[414], 0x0B);
    // Checked from the end, so it also shows that no field follows the online minutes.
    EXPECT_EQ((std::vector<std::uint8_t>(b.end() - 4, b.end())), (std::vector<std::uint8_t>{0xBE, 0xBA, 0xFE, 0xCA}));

    ByteReader in(b.data(), b.size());
    SUserInfo back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.nickname, "Nick");
    EXPECT_EQ(back.coupleName, "Pal");
    EXPECT_EQ(back.baseLook, r.baseLook);
    EXPECT_EQ(back.familyId, 0x0B0C);
    EXPECT_EQ(back.roomPose, 3);
    EXPECT_TRUE(back.IsPoseSet());
    EXPECT_EQ(back.wornSlots, r.wornSlots);
    EXPECT_EQ(back.currentOnlineMinutes, 0xCAFEBABE);
    // One byte short falls inside the last field, and the reading must report failure and not
    // accept a partly filled record.
    ByteReader shortIn(b.data(), b.size() - 1);
    EXPECT_FALSE(back.Read(shortIn));

    // A text longer than its field is cut in it.
    r.nickname = std::string(30, 'x');
    ByteWriter cut;
    ASSERT_TRUE(r.Write(cut));
    EXPECT_EQ(cut.Size(), SUserInfo::kSize);
    // The name field keeps its last byte, number 16, as the closing zero even when the text would
    // fill it, so the 30 letters are cut to 16 and the size does not grow.
    EXPECT_EQ(cut.Bytes()[16], 0);
}
