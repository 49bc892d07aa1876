// The room list of the lobby-type screens: the room records as the server
// writes them (byte vectors written out by hand), the list answer in
// pieces, the broadcasts, the sort, the waiting rooms, the figures a cell
// may draw, and the quick-join search that never asks for the same room
// twice.
#include "game/RoomList.h"

#include "Lerko/Msg.h"
#include "game/WordFilter.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kRoomListAck = 2003, kRoomAddBC = 2006, kRoomDelBC = 2007, kRoomStateBC = 2009,
                        kRoomUpdateBC = 2020;

// Room 7, waiting, "Room", a diamond room of order 9, locked, keyboard,
// couple mode with sub-mode 1, 3 dancers of whom 1 man, 6 places, level
// picture 2, as the new-room broadcast carries it: its last three bytes are
// not used.
const std::vector<std::uint8_t> kListedRecord = {
    0x07, 0x00, 0x00, 0x00,       // number
    0x01,                         // state
    0x52, 0x6F, 0x6F, 0x6D, 0x00, // "Room"
    0x02,                         // ring kind
    0x09, 0x00, 0x00, 0x00,       // diamond order
    0x01,                         // password
    0x01,                         // input kind
    0x02,                         // mode
    0x01,                         // sub-mode
    0x03,                         // players
    0x01,                         // men
    0x06,                         // capacity
    0xAA, 0xBB, 0xCC, 0xDD,       // not used
    0x02,                         // level picture
    0xEE, 0xEE, 0xEE,             // not used
};

// A record of the listed form with the fields that matter to the list.
Payload Record(std::uint32_t number, std::uint8_t state, const std::string& name, std::uint8_t ring = 0,
               std::uint32_t diamond = 0, std::uint8_t password = 0, std::uint8_t mode = 0, std::uint8_t subMode = 0,
               std::uint8_t players = 1, std::uint8_t capacity = 6)
{
    Payload p;
    p.u32(number).u8(state).str(name).u8(ring).u32(diamond).u8(password).u8(1).u8(mode).u8(subMode);
    p.u8(players).u8(0).u8(capacity).u32(0).u8(0).u8(0).u8(0).u8(0);
    return p;
}

Payload Join(const std::vector<Payload>& parts)
{
    Payload all;
    for (const Payload& p : parts)
        all.bytes.insert(all.bytes.end(), p.bytes.begin(), p.bytes.end());
    return all;
}

Payload ListPiece(const std::vector<Payload>& records, std::uint8_t more, std::uint32_t count = 0xFFFFFFFF)
{
    Payload head;
    head.u32(count == 0xFFFFFFFF ? std::uint32_t(records.size()) : count).u8(more);
    std::vector<Payload> parts{head};
    parts.insert(parts.end(), records.begin(), records.end());
    return Join(parts);
}

std::vector<std::uint32_t> Numbers(const CRoomList& list, std::size_t first = 5)
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < first && i < list.Rooms().size(); ++i)
        out.push_back(list.Rooms()[i].number);
    return out;
}

std::vector<std::uint32_t> WaitingNumbers(const CRoomList& list)
{
    std::vector<std::uint32_t> out;
    for (const RoomEntry* room : list.Waiting())
        out.push_back(room->number);
    return out;
}

class RoomListTest : public ::testing::Test {
protected:
    void TearDown() override { CWordFilter::SetWordList({}); }

    bool Apply(std::uint16_t id, const Payload& payload, CWordFilter* filter = nullptr)
    {
        CMsg m = payload.Msg(id);
        switch (id) {
        case kRoomListAck: return list.OnRoomList(m, filter);
        case kRoomAddBC: return list.OnRoomAdd(m, filter);
        case kRoomUpdateBC: return list.OnRoomUpdate(m);
        case kRoomDelBC: return list.OnRoomDelete(m);
        case kRoomStateBC: return list.OnRoomState(m);
        default: return false;
        }
    }

    CRoomList list;
};

} // namespace

TEST_F(RoomListTest, StartsWithTwoHundredEmptyNumberedSlots)
{
    ASSERT_EQ(list.Rooms().size(), 200u);
    for (std::uint32_t i = 0; i < 200; ++i) {
        EXPECT_EQ(list.Rooms()[i].number, i);
        EXPECT_EQ(list.Rooms()[i].state, RoomEntry::kEmpty);
    }
    EXPECT_TRUE(list.Waiting().empty());
    EXPECT_FALSE(list.IsComplete());
}

TEST_F(RoomListTest, ReadsBothRecordFormsFieldByField)
{
    // The settings change carries the same record one byte shorter.
    std::vector<std::uint8_t> updated(kListedRecord.begin(), kListedRecord.end() - 1);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        RoomEntry::Form form;
        bool read;
        std::size_t rest; // bytes left unread after the record
    };
    const Case cases[] = {
        {"listed", kListedRecord, RoomEntry::Form::kListed, true, 0},
        {"updated", updated, RoomEntry::Form::kUpdated, true, 0},
        {"listed, followed by more", kListedRecord, RoomEntry::Form::kUpdated, true, 1},
        {"updated form read as listed", updated, RoomEntry::Form::kListed, false, 0},
        {"no NUL after the name", {0x07, 0, 0, 0, 1, 0x52, 0x6F}, RoomEntry::Form::kListed, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader in(c.bytes.data(), c.bytes.size());
        RoomEntry room;
        room.name = "kept";
        ASSERT_EQ(room.Read(in, c.form), c.read);
        if (!c.read) {
            EXPECT_EQ(room.name, "kept");
            continue;
        }
        EXPECT_EQ(in.Remaining(), c.rest);
        EXPECT_EQ(room.number, 7u);
        EXPECT_EQ(room.state, RoomEntry::kWaiting);
        EXPECT_EQ(room.name, "Room");
        EXPECT_EQ(room.ringKind, RoomEntry::kDiamondRoom);
        EXPECT_EQ(room.diamondOrder, 9u);
        EXPECT_TRUE(room.IsLocked());
        EXPECT_EQ(room.inputKind, 1);
        EXPECT_EQ(room.mode, 2);
        EXPECT_EQ(room.subMode, 1);
        EXPECT_EQ(room.players, 3);
        EXPECT_EQ(room.men, 1);
        EXPECT_EQ(room.capacity, 6);
        EXPECT_EQ(room.levelPicture, 2);
    }
}

TEST_F(RoomListTest, ANameKeepsTwentyFourBytesCutOnACharacter)
{
    // 23 letters and a two-byte character: the character does not fit.
    const std::string name = std::string(23, 'a') + gbk::FromUtf8("舞") + "tail";
    Apply(kRoomAddBC, Record(3, 1, name));
    EXPECT_EQ(list.Find(3)->name, std::string(23, 'a'));
    // Exactly 24 letters are kept whole.
    Apply(kRoomAddBC, Record(4, 1, std::string(30, 'b')));
    EXPECT_EQ(list.Find(4)->name, std::string(24, 'b'));
}

TEST_F(RoomListTest, TheListInPiecesCompletesWithItsLastPieceAndSorts)
{
    EXPECT_FALSE(Apply(kRoomListAck, ListPiece({Record(5, 1, "five"), Record(2, 2, "two")}, 1)));
    EXPECT_FALSE(list.IsComplete());
    EXPECT_EQ(list.Find(5)->name, "five");
    EXPECT_TRUE(list.Waiting().empty()) << "the waiting rooms follow the sort";
    EXPECT_TRUE(Apply(kRoomListAck, ListPiece({Record(9, 1, "nine", RoomEntry::kDiamondRoom, 1)}, 0)));
    EXPECT_TRUE(list.IsComplete());
    EXPECT_EQ(Numbers(list), (std::vector<std::uint32_t>{9, 0, 1, 2, 3}));
    EXPECT_EQ(WaitingNumbers(list), (std::vector<std::uint32_t>{9, 5}));
}

TEST_F(RoomListTest, DiamondRoomsComeFirstByOrderAndTheRestByNumber)
{
    Apply(kRoomAddBC, Record(12, 1, "a", RoomEntry::kDiamondRoom, 7));
    Apply(kRoomAddBC, Record(30, 1, "b", RoomEntry::kDiamondRoom, 9));
    // Orders compare unsigned: the top bit is the largest.
    Apply(kRoomAddBC, Record(40, 2, "c", RoomEntry::kDiamondRoom, 0x80000000u));
    Apply(kRoomAddBC, Record(41, 1, "d", RoomEntry::kDiamondRoom, 7)); // ties keep their places
    Apply(kRoomAddBC, Record(3, 1, "ring", RoomEntry::kRingRoom, 99));
    EXPECT_EQ(Numbers(list, 7), (std::vector<std::uint32_t>{40, 30, 12, 41, 0, 1, 2}));
    EXPECT_EQ(WaitingNumbers(list), (std::vector<std::uint32_t>{30, 12, 41, 3}));
    // A diamond room that becomes a plain one goes back to its number.
    const Payload plain = Record(30, 1, "b");
    Apply(kRoomUpdateBC, plain.Cut(plain.bytes.size() - 1));
    EXPECT_EQ(Numbers(list, 4), (std::vector<std::uint32_t>{40, 12, 41, 0}));
}

TEST_F(RoomListTest, BroadcastsChangeTheirRoomOnly)
{
    Apply(kRoomAddBC, Record(8, 1, "eight", 0, 0, 0, 0, 0, 2, 6));
    Apply(kRoomAddBC, Record(9, 1, "nine", RoomEntry::kDiamondRoom, 1));
    ASSERT_EQ(Numbers(list, 2), (std::vector<std::uint32_t>{9, 0}));
    const RoomEntry* before = &list.Rooms()[9];
    ASSERT_EQ(before->number, 8u);

    // The dancers of room 8 change; the room stays where it is.
    EXPECT_TRUE(Apply(kRoomStateBC, Payload().u32(8).u8(5).u8(3).u8(5)));
    const RoomEntry* eight = list.Find(8);
    EXPECT_EQ(eight->players, 5);
    EXPECT_EQ(eight->men, 3);
    EXPECT_EQ(eight->capacity, 5);
    EXPECT_EQ(eight->name, "eight");
    EXPECT_EQ(eight, before);

    // Room 9 goes: empty, no longer waiting, still in its place.
    EXPECT_TRUE(Apply(kRoomDelBC, Payload().u32(9)));
    EXPECT_EQ(list.Find(9)->state, RoomEntry::kEmpty);
    EXPECT_EQ(WaitingNumbers(list), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(Numbers(list, 1), (std::vector<std::uint32_t>{9}));
}

TEST_F(RoomListTest, CutAndUnknownRecordsChangeNothing)
{
    Apply(kRoomAddBC, Record(8, 1, "eight"));
    const Payload full = Record(8, 2, "other");
    struct Case {
        const char* what;
        std::uint16_t id;
        Payload payload;
    };
    const std::vector<Case> cases = {
        {"new room cut by a byte", kRoomAddBC, full.Cut(full.bytes.size() - 1)},
        {"new room cut in its name", kRoomAddBC, full.Cut(7)},
        {"settings change cut by a byte", kRoomUpdateBC, full.Cut(full.bytes.size() - 2)},
        {"state cut", kRoomStateBC, Payload().u32(8).u8(5).u8(3)},
        {"delete cut", kRoomDelBC, Payload().u8(8).u8(0)},
        {"list header cut", kRoomListAck, Payload().u32(1)},
        {"list with its record cut", kRoomListAck, ListPiece({full.Cut(20)}, 0)},
        {"room 200", kRoomAddBC, Record(200, 1, "none")},
        {"room -1", kRoomAddBC, Record(0xFFFFFFFFu, 1, "none")},
        {"state of room 200", kRoomStateBC, Payload().u32(200).u8(5).u8(3).u8(5)},
        {"delete room 200", kRoomDelBC, Payload().u32(200)},
        {"settings change of room 200", kRoomUpdateBC, Record(200, 1, "x").Cut(full.bytes.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Apply(c.id, c.payload);
        const RoomEntry* eight = list.Find(8);
        EXPECT_EQ(eight->state, RoomEntry::kWaiting);
        EXPECT_EQ(eight->name, "eight");
        EXPECT_EQ(eight->players, 1);
        EXPECT_EQ(WaitingNumbers(list), (std::vector<std::uint32_t>{8}));
        EXPECT_EQ(list.Rooms().size(), 200u);
    }
}

TEST_F(RoomListTest, AListPieceKeepsTheRecordsReadWholeBeforeItsEnd)
{
    // It claims three records and holds two and a half.
    const Payload third = Record(6, 1, "six");
    Apply(kRoomListAck, ListPiece({Record(4, 1, "four"), Record(5, 1, "five"), third.Cut(9)}, 0, 3));
    EXPECT_TRUE(list.IsComplete());
    EXPECT_EQ(WaitingNumbers(list), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(list.Find(6)->state, RoomEntry::kEmpty);
}

TEST_F(RoomListTest, NamesOfTheListAndNewRoomsAreFilteredButNotOfSettingsChanges)
{
    CWordFilter::SetWordList({u"bad"});
    CWordFilter filter;
    Apply(kRoomListAck, ListPiece({Record(1, 1, "a bad room")}, 0), &filter);
    Apply(kRoomAddBC, Record(2, 1, "bad"), &filter);
    const Payload update = Record(3, 1, "bad too");
    Apply(kRoomUpdateBC, update.Cut(update.bytes.size() - 1));
    EXPECT_EQ(list.Find(1)->name.find("bad"), std::string::npos);
    EXPECT_EQ(list.Find(1)->name.substr(0, 2), "a ");
    EXPECT_EQ(list.Find(2)->name.find("bad"), std::string::npos);
    EXPECT_EQ(list.Find(3)->name, "bad too");
}

TEST(RoomEntryTest, FiguresNeverPassSixNorMenTheDancers)
{
    struct Case {
        std::uint8_t players, men;
        int shown, men_, women;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {3, 1, 3, 1, 2}, {6, 6, 6, 6, 0},
        {2, 5, 2, 2, 0},     // more men than dancers
        {9, 4, 6, 4, 2},     // more dancers than figures
        {255, 255, 6, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.players) << " dancers, " << int(c.men) << " men");
        RoomEntry room;
        room.players = c.players;
        room.men = c.men;
        EXPECT_EQ(room.ShownPlayers(), c.shown);
        EXPECT_EQ(room.ShownMen(), c.men_);
        EXPECT_EQ(room.ShownWomen(), c.women);
    }
}

TEST_F(RoomListTest, QuickJoinTakesTheFirstFreeOpenRoomOfTheMode)
{
    Apply(kRoomListAck,
          ListPiece({Record(1, 2, "playing", 0, 0, 0, 1, 0),            // not waiting
                     Record(2, 1, "full", 0, 0, 0, 1, 0, 6, 6),         // no free place
                     Record(3, 1, "locked", 0, 0, 1, 1, 0),             // password
                     Record(4, 1, "slant", 0, 0, 0, 1, 1),              // other sub-mode
                     Record(5, 1, "pk", 0, 0, 0, 1, 0),                 // fits
                     Record(6, 1, "plain", 0, 0, 0, 0, 0),              // other mode
                     Record(7, 1, "diamond", RoomEntry::kDiamondRoom, 3, 0, 0, 0)},
                    0));
    struct Case {
        std::uint8_t mode, subMode;
        std::optional<std::uint32_t> room;
    };
    const Case cases[] = {
        {1, 0, 5},
        {1, 1, 4},
        {0, 0, 7}, // the diamond room stands first in the list
        {CQuickJoinSearch::kAnyMode, 9, 7},
        {3, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " sub-mode " << int(c.subMode));
        CQuickJoinSearch search;
        search.Start(c.mode, c.subMode);
        EXPECT_EQ(search.Next(list), c.room);
        EXPECT_EQ(search.IsActive(), c.room.has_value());
    }
}

TEST_F(RoomListTest, ARefusedQuickJoinTriesEachRoomOnceAndThenEnds)
{
    Apply(kRoomListAck, ListPiece({Record(2, 1, "a"), Record(5, 1, "b"), Record(9, 1, "c")}, 0));
    CQuickJoinSearch search;
    search.Start(CQuickJoinSearch::kAnyMode, 0);
    // The server refuses every one and the list does not change meanwhile.
    EXPECT_EQ(search.Next(list), 2u);
    EXPECT_EQ(search.Next(list), 5u);
    // A room that opens during the search is tried too.
    Apply(kRoomAddBC, Record(1, 1, "new"));
    EXPECT_EQ(search.Next(list), 1u);
    EXPECT_EQ(search.Next(list), 9u);
    EXPECT_EQ(search.Next(list), std::nullopt);
    EXPECT_FALSE(search.IsActive());
    EXPECT_EQ(search.Next(list), std::nullopt) << "an ended search offers nothing";
    // A new search starts afresh.
    search.Start(CQuickJoinSearch::kAnyMode, 0);
    EXPECT_EQ(search.Next(list), 1u);
}
