// The room state's readers from hand-written payloads: the room header and
// its rules, the seat records with their occupants (seats of 16 and more
// read and ignored), the seat moves and updates, seats emptied with the
// player records they point at, the gate, and the random song draw that
// always ends; what an accepted start leaves for the song play, the match's
// song picks, the server group's lists with their draws, and the test hook
// that turns the punishment option on.
#include "game/RoomState.h"

#include "System/GameConfig.h"
#include "game/PlayerMgr.h"
#include "game/SongMgr.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The value of an empty slot in an occupant's look. The room puts a default item in its place
// while reading: in the first test an empty coat ends as 900003 and an empty worn slot 0 as
// 900001.
constexpr std::int32_t kNone = 0x7FFFFFFF;

// Default header values, chosen so that each packed rule shows. The music number has top byte 1
// and the scene number top byte 2, so they read as 5 and 3. Option 5 is binary 101: bit 0 gives
// the option flag 1, and the rest, 5 >> 1, gives room option 2.
struct HeaderFields {
    std::int32_t room = 42;
    std::uint8_t localSeat = 2, localTeam = 1;
    std::string name = "Fun";
    std::uint8_t wedding = 0;
    std::uint32_t music = 0x01000005, scene = 0x02000003, option = 5;
    std::uint8_t mode = 0, sub = 1, difficulty = 2, speed = 4, hostSets = 1, host = 3, cls = 2, sceneOption = 7;
};

// Appends the room header at the payload's current end, so whatever comes before it, such as the
// status number of 2005 and 3003, must already be written. Messages 3003 and 3014 carry the scene
// option after the class, while 2005 does not. The payload is returned so that a test can chain
// the bytes that follow the header.
Payload& Header(Payload& p, const HeaderFields& h, bool withSceneOption)
{
    p.i32(h.room).u8(h.localSeat).u8(h.localTeam).str(h.name).u8(h.wedding).u32(h.music).u32(h.scene).u32(h.option);
    p.u8(h.mode).u8(h.sub).u8(h.difficulty).u8(h.speed).u8(h.hostSets).u8(h.host).u8(h.cls);
    if (withSceneOption)
        p.u8(h.sceneOption);
    return p;
}

// An occupant record: nickname, level, mvp, sex, input, team, ready, body,
// skin, pose, actor bytes and values, family, then the look.
Payload& Occupant(Payload& p, const std::string& nickname, std::uint8_t team = 1, std::uint32_t level = 9)
{
    // The order and widths here must match the room's reader exactly, since a field of the wrong
    // width would shift all the fields after it. The fixed values differ from one another where a
    // test checks them, such as pose 4 and actor values 7, 8 and 9.
    p.str(nickname).u32(level).u32(3).u8(1).u8(1).u8(team).u8(1).i32(110).u8(2).u8(4).u8(5).u8(6);
    p.u32(7).u32(8).u32(9).str("Fam").u16(12);
    // Four base look numbers come first, then eleven worn items. The first base number lands in
    // baseLook[1], not baseLook[0]; the second, left empty here, lands in baseLook[2].
    p.i32(3001).i32(kNone).i32(3003).i32(3005);
    for (int i = 0; i < 11; ++i)
        p.i32(i == 2 ? 4002 : kNone);
    return p;
}

// Holds a room, a player list and a recording network handler. The tests never pass one to
// another, yet they work together: messages to the room add player records, removing players
// empties seats, and songs the room requests appear in net.sent. The members are destroyed in
// reverse order, so the room goes first.
class RoomStateTest : public ::testing::Test {
protected:
    // Hands the message straight to the room and returns the room's answer, which is false in the
    // gate test when the message is turned away.
    bool Route(std::uint16_t id, const Payload& p)
    {
        CMsg m = p.Msg(id);
        return room.OnMessage(m);
    }
    SUserInfo* Local(const std::string& nickname = "Me")
    {
        SUserInfo me;
        me.nickname = nickname;
        // Occupant records carry no coins, so 77 marks this very record: a test that still finds
        // 77 after a message knows the record was updated in place and not rebuilt.
        me.gCoins = 77;
        return players.AddPlayer(me, true, true);
    }
    // Seat records: seat 0 "Ann", seat 1 closed, a seat 20 with an occupant
    // (ignored), seat 3 "Ben", then open seats up to 16 records.
    Payload Seats()
    {
        // A seat record is a seat number and a 32-bit state, and an occupant follows when the
        // state is 1. The list has 4 + 12 = 16 records. Seat 20 takes one of them, so seat 15 is
        // never named.
        Payload p;
        Occupant(p.u8(0).i32(1), "Ann");
        p.u8(1).i32(3);
        // The room must read this occupant to its end even though it drops the seat; otherwise
        // Ben's record would be read from the wrong byte.
        Occupant(p.u8(20).i32(1), "Far");
        Occupant(p.u8(3).i32(1), "Ben", 2);
        for (std::uint8_t seat : {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
            p.u8(seat).i32(seat == 2 ? 2 : 0);
        return p;
    }
    // 3003 into room 42 with the seats above.
    void EnterRoom()
    {
        Payload p;
        // The status 0 goes in first, because p.i32 writes before Header is entered and returns
        // the same payload. With the default fields the local seat becomes 2, which the list below
        // marks with state 2.
        Header(p.i32(0), HeaderFields{}, true);
        const Payload seats = Seats();
        p.bytes.insert(p.bytes.end(), seats.bytes.begin(), seats.bytes.end());
        Route(3003, p);
    }

    RecordingNet net;
    CPlayerMgr players;
    CRoomState room;
};

} // namespace

TEST_F(RoomStateTest, IntoRoomReadsTheHeaderAndSeats)
{
    // A hand-written header: room 42, seat 2, team 1, "Fun", wedding 0,
    // music 0x01000005, scene 0x02000003, option 5, mode 0, sub 1,
    // difficulty 2, speed 4, host sets 1, host 3, class 2, scene option 7.
    const std::vector<std::uint8_t> header = {
        0x00, 0x00, 0x00, 0x00,                                // status
        0x2A, 0x00, 0x00, 0x00, 0x02, 0x01, 'F', 'u', 'n', 0x00, 0x00,
        0x05, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x02, 0x04, 0x01, 0x03, 0x02, 0x07,
    };
    Payload p;
    p.bytes = header;
    const Payload seats = Seats();
    p.bytes.insert(p.bytes.end(), seats.bytes.begin(), seats.bytes.end());
    // The record is listed as "ann" while the message says "Ann", so finding it again shows that
    // names are matched without regard to case. Its 50 coins, which the message does not carry,
    // show that the record was kept.
    SUserInfo* ann = players.AddPlayer([] {
        SUserInfo a;
        a.nickname = "ann";
        a.mCoins = 50;
        return a;
    }(), false, false);

    EXPECT_TRUE(Route(3003, p));
    EXPECT_EQ(room.roomNumber, 42);
    EXPECT_EQ(room.localSeat, 2);
    EXPECT_EQ(room.localTeam, 1);
    EXPECT_EQ(room.roomName, "Fun");
    EXPECT_EQ(room.musicId, 5u) << "top byte 1 cleared";
    EXPECT_EQ(room.sceneId, 3u) << "top byte 2 cleared";
    // Option 5 splits into bit 0, which is the flag 1, and 5 >> 1 = 2, which is the room option.
    EXPECT_EQ(room.optionFlag, 1);
    EXPECT_EQ(room.roomOption, 2u);
    EXPECT_EQ(room.subMode, 1);
    EXPECT_EQ(room.difficulty, 2);
    EXPECT_EQ(room.speedIndex, 4);
    EXPECT_EQ(room.hostSetsSpeed, 1);
    EXPECT_EQ(room.hostSeat, 3);
    EXPECT_EQ(room.difficultyClass, 2);
    EXPECT_EQ(room.sceneOption, 7);
    EXPECT_EQ(room.rememberedMusic, 0x01000005u) << "remembered before the top byte goes";
    EXPECT_EQ(room.rememberedDifficulty, 2);
    EXPECT_EQ(room.rememberedClass, 2);

    EXPECT_EQ(room.seats[0], ann) << "the listed record, not a new one";
    EXPECT_EQ(ann->mCoins, 50u);
    EXPECT_EQ(ann->team, 1);
    EXPECT_EQ(ann->sex, 1);
    EXPECT_EQ(ann->bodyShape, 110);
    EXPECT_EQ(ann->roomPose, 4);
    EXPECT_EQ(ann->actorValues, (std::array<std::uint32_t, 3>{7, 8, 9}));
    EXPECT_EQ(ann->baseLook[1], 3001);
    EXPECT_EQ(ann->baseLook[2], 900003) << "an empty coat gets the man's default";
    EXPECT_EQ(ann->wornItems[2], 4002);
    EXPECT_EQ(ann->wornItems[0], 900001);
    EXPECT_EQ(ann->roomNumber, 42);
    EXPECT_EQ(room.seatStates[1], 3);
    ASSERT_NE(room.seats[3], nullptr) << "the record after the ignored seat 20 is read where it is";
    EXPECT_EQ(room.seats[3]->nickname, "Ben");
    EXPECT_EQ(room.seats[3]->team, 2);
    EXPECT_EQ(room.seatStates[2], 2);
    EXPECT_EQ(players.FindPlayer("Far"), nullptr);
    // Ann in seat 0 and Ben in seat 3 count. Seat 1 with state 3 and seat 2 with state 2 do not,
    // nor does the ignored seat 20.
    EXPECT_EQ(room.CountOccupiedSeats(), 2);
    EXPECT_EQ(room.CountTeams(), 2);

    // A failed status changes nothing.
    Payload failed;
    // The payload after the status is a full header for room 99, so the room number staying at 42
    // shows that the status alone stopped the reading.
    HeaderFields other;
    other.room = 99;
    Header(failed.i32(-2), other, true);
    Route(3003, failed);
    EXPECT_EQ(room.roomNumber, 42);
}

TEST_F(RoomStateTest, HeaderRules)
{
    // Each case starts from a fresh room whose speed is 6, so a result of 6 means the header's
    // speed was not taken. Option 7 gives flag 1 and 7 >> 1 = 3, which is past the range and
    // becomes 0; option 2 gives flag 0 and room option 1. Speeds run from 0 to 8, so 9 is refused.
    struct Case {
        const char* what;
        std::uint32_t option;
        std::uint8_t mode, speed, speedSetLocally;
        std::uint8_t wantFlag;
        std::uint32_t wantOption;
        std::uint8_t wantMode, wantRule, wantSpeed;
    } cases[] = {
        {"option 7 is out of range", 7, 0, 4, 0, 1, 0, 0, 0, 4},
        {"option 5", 5, 0, 4, 0, 1, 2, 0, 0, 4},
        {"option 2", 2, 1, 4, 0, 0, 1, 1, 0, 4},
        {"mode 4 becomes 0 with rule 1", 0, 4, 4, 0, 0, 0, 0, 1, 4},
        {"a locally set speed stays", 0, 2, 8, 1, 0, 0, 2, 0, 6},
        {"a speed past the nine is ignored", 0, 2, 9, 0, 0, 0, 2, 0, 6},
    };
    for (const Case& c : cases) {
        CRoomState fresh;
        fresh.speedIndex = 6;
        fresh.speedSetLocally = c.speedSetLocally;
        HeaderFields h;
        h.option = c.option;
        h.mode = c.mode;
        h.speed = c.speed;
        h.cls = 4;
        Payload p;
        // The message ends right after the header, without the actor bytes that 2005 has in the
        // next test, and the header still takes effect.
        Header(p.i32(0), h, false);
        CMsg m = p.Msg(2005);
        fresh.OnMessage(m);
        EXPECT_EQ(fresh.optionFlag, c.wantFlag) << c.what;
        EXPECT_EQ(fresh.roomOption, c.wantOption) << c.what;
        EXPECT_EQ(fresh.roomMode, c.wantMode) << c.what;
        EXPECT_EQ(fresh.modeRule, c.wantRule) << c.what;
        EXPECT_EQ(fresh.speedIndex, c.wantSpeed) << c.what;
        // The class is remembered in one of two places by the mode that was sent. In mode 1 the
        // class 4 goes to rememberedClassMode1 and rememberedClass keeps its starting 255; in the
        // other modes it goes to rememberedClass and rememberedClassMode1 keeps its starting 0.
        EXPECT_EQ(fresh.rememberedClassMode1, c.mode == 1 ? 4 : 0) << c.what;
        EXPECT_EQ(fresh.rememberedClass, c.mode == 1 ? 255 : 4) << c.what;
    }
}

TEST_F(RoomStateTest, CreateRoomSeatsTheLocalPlayer)
{
    SUserInfo* me = Local();
    // A seat state left over from before, which creating the room must clear.
    room.seatStates[3] = 1;
    HeaderFields h;
    Payload p;
    // After the header come the creator's actor bytes: action 9, flag 8 and three values. The
    // header's local seat is 2, but the creator is expected in seat 0.
    Header(p.i32(0), h, false).u8(9).u8(8).u32(1).u32(2).u32(3);
    Route(2005, p);
    EXPECT_EQ(room.seats[0], me);
    EXPECT_EQ(room.seatStates[0], 1);
    EXPECT_EQ(room.seatStates[3], 0);
    EXPECT_EQ(me->team, 1);
    EXPECT_EQ(me->roomNumber, 42);
    EXPECT_EQ(me->actorAction, 9);
    EXPECT_EQ(me->actorFlag, 8);
    EXPECT_EQ(me->actorValues, (std::array<std::uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(room.sceneOption, 1);

    // Cut inside the header: nothing changes.
    CRoomState other;
    Payload cut;
    Header(cut.i32(0), h, false);
    // One byte is taken off the end, so just the class, the header's last field, is missing. The
    // room number still stays 0, which means the header must be read whole before any of it is
    // stored.
    CMsg m = cut.Cut(cut.bytes.size() - 1).Msg(2005);
    other.OnMessage(m);
    EXPECT_EQ(other.roomNumber, 0);
    EXPECT_EQ(other.seats[0], nullptr);
}

TEST_F(RoomStateTest, ReturnRoomEntersEveryOccupantInPlace)
{
    SUserInfo* me = Local();
    me->inputKind = 0;
    HeaderFields h;
    // Option 1 has bit 0 set and 1 >> 1 = 0, so no option is named and each client works it out
    // from the room and music numbers.
    h.option = 1; // bit 0: the room option is chosen, the same on every client
    Payload p;
    // Unlike 3003 and 2005, message 3014 has no status number in front; it begins with the room
    // number, and a negative one takes the place of a failure.
    Header(p, h, true);
    Occupant(p.u8(0).i32(1), "Me", 3, 30);
    Occupant(p.u8(1).i32(1), "New", 0, 12);
    for (std::uint8_t seat = 2; seat < 16; ++seat)
        p.u8(seat).i32(0);
    Route(3014, p);
    // The music number counts with its top byte: 42 + 16777221 = 16777263, which divides by 3 with
    // remainder 0. With the byte cleared it would be 47 % 3 = 2.
    EXPECT_EQ(room.roomOption, (42u + 0x01000005u) % 3);
    EXPECT_EQ(room.seats[0], me) << "the local record stays where it is";
    EXPECT_EQ(players.GetLocalPlayer(), me);
    EXPECT_EQ(me->gCoins, 77u) << "and keeps what the occupant record does not carry";
    EXPECT_EQ(me->level, 30u);
    EXPECT_EQ(me->team, 3);
    ASSERT_NE(room.seats[1], nullptr);
    EXPECT_EQ(room.seats[1]->level, 12u);
    EXPECT_EQ(players.Players().front().nickname, "Me");

    // A negative room number ends the answer.
    HeaderFields gone;
    gone.room = -1;
    Payload q;
    Header(q, gone, true);
    Route(3014, q);
    EXPECT_EQ(room.roomNumber, 42);
}

TEST_F(RoomStateTest, SeatMessages)
{
    SUserInfo* me = Local();
    Payload joinMe;
    // Message 3004 names the host's seat first and the newcomer's seat second, so here the host is
    // in seat 2 and the player sits down in seat 7.
    Occupant(joinMe.u8(2).u8(7), "Me", 2);
    Route(3004, joinMe);
    EXPECT_EQ(room.seats[7], me);
    EXPECT_EQ(room.seatStates[7], 1);
    EXPECT_EQ(room.hostSeat, 2);
    EXPECT_EQ(me->team, 2);
    EXPECT_EQ(me->familyName, "Fam");
    EXPECT_EQ(me->gCoins, 77u);
    // Joining leaves this to the test. The move below starts from seat 7, and the local seat is
    // expected to follow it to seat 3.
    room.localSeat = 7;

    Payload joinFar;
    Occupant(joinFar.u8(17).u8(16), "Far");
    Route(3004, joinFar);
    EXPECT_EQ(room.hostSeat, 2) << "seats of 16 and more are ignored";

    // The local player moves from spectator seat 7 to dancer seat 3.
    me->readyState = 1;
    // Message 3022 holds the old seat, the new seat, the host's seat, the wedding flag, the
    // actor's action and flag, and three actor values. Moving also clears the player's team and
    // ready state, so both have values other than 0 beforehand.
    Route(3022, Payload().u8(7).u8(3).u8(0).u8(1).u8(4).u8(5).u32(1).u32(2).u32(3));
    EXPECT_EQ(room.localSeat, 3);
    EXPECT_EQ(room.seats[3], me);
    EXPECT_EQ(room.seats[7], nullptr);
    EXPECT_EQ(room.seatStates[3], 1);
    EXPECT_EQ(room.seatStates[7], 0);
    EXPECT_EQ(me->team, 0);
    EXPECT_EQ(me->readyState, 0);
    EXPECT_EQ(me->actorAction, 4);
    EXPECT_EQ(room.weddingRoom, 1);

    // A move onto an occupied seat changes only host and wedding.
    Payload joinBen;
    Occupant(joinBen.u8(0).u8(2), "Ben");
    Route(3004, joinBen);
    // Seat 3 is taken, so nobody moves, yet the host's seat and the wedding flag are stored. The
    // payload ends after these four bytes, so a refused move needs no actor values.
    Route(3022, Payload().u8(2).u8(3).u8(5).u8(0));
    EXPECT_EQ(room.seats[2]->nickname, "Ben");
    EXPECT_EQ(room.seats[3], me);
    EXPECT_EQ(room.hostSeat, 5);
    EXPECT_EQ(room.weddingRoom, 0);
    // Seat 40 does not exist and must not be used as an index; Ben stays in seat 2.
    Route(3022, Payload().u8(2).u8(40).u8(5).u8(0));
    EXPECT_EQ(room.seats[2]->nickname, "Ben");

    Route(4005, Payload().u8(2).u8(3));
    EXPECT_EQ(room.seats[2]->team, 3);
    Route(4005, Payload().u8(200).u8(3));
    Route(4009, Payload().u8(2).u8(1));
    EXPECT_EQ(room.seats[2]->readyState, 1);
    Route(4009, Payload().u8(9).u8(1)); // an empty seat reads no more

    Route(3009, Payload().u8(9).u8(2));
    EXPECT_EQ(room.seatStates[9], 2);
    // Message 3009 sets a seat's state. State 5 leaves the occupied seat alone, while state 3 just
    // below both marks the seat and takes Ben out of it.
    Route(3009, Payload().u8(2).u8(5));
    EXPECT_EQ(room.seatStates[2], 1) << "other states are ignored";
    Route(3009, Payload().u8(2).u8(3));
    EXPECT_EQ(room.seatStates[2], 3);
    EXPECT_EQ(room.seats[2], nullptr);
    Route(3009, Payload().u8(99).u8(3));

    Route(3007, Payload().u8(3).u8(1).u8(1));
    EXPECT_EQ(room.seats[3], nullptr);
    EXPECT_EQ(room.hostSeat, 1);
    Route(3007, Payload().u8(16).u8(1).u8(1));

    room.seats[4] = me;
    room.seatStates[4] = 1;
    // Message 3010 empties the seats but marks the local one with state 3. The local seat is still
    // 3 here, although 3007 has already taken the player out of it.
    Route(3010, Payload());
    EXPECT_EQ(room.seats[4], nullptr);
    EXPECT_EQ(room.seatStates[4], 0);
    EXPECT_EQ(room.seatStates[3], 3) << "the local seat is closed";

    room.seats[1] = me;
    // The number in 3006 decides: 1 leaves the seats as they are, and 0 empties them.
    Route(3006, Payload().i32(1));
    EXPECT_EQ(room.seats[1], me);
    Route(3006, Payload().i32(0));
    EXPECT_EQ(room.seats[1], nullptr);
}

// Leaving for the server selection clears the player list while the room
// still seats its records: a room message arriving afterwards finds the
// seats empty instead of writing into the freed records.
TEST_F(RoomStateTest, ClearingThePlayersEmptiesTheSeats)
{
    EnterRoom();
    ASSERT_NE(room.seats[0], nullptr);
    ASSERT_NE(room.seats[3], nullptr);

    players.Clear();
    // The states are reset along with the pointers. Seats 1 and 2, which had states 3 and 2
    // without an occupant, are expected to be open as well.
    for (std::size_t seat = 0; seat < CRoomState::kSeats; ++seat) {
        EXPECT_EQ(room.seats[seat], nullptr) << seat;
        EXPECT_EQ(room.seatStates[seat], CRoomState::kSeatOpen) << seat;
    }
    Route(4005, Payload().u8(0).u8(3));
    Route(4009, Payload().u8(3).u8(1));
    // This moves a player from seat 0, which is now empty, to seat 4. The message is complete, so
    // the empty seat is the reason nothing arrives in seat 4.
    Route(3022, Payload().u8(0).u8(4).u8(0).u8(0).u8(1).u8(1).u32(1).u32(2).u32(3));
    EXPECT_EQ(room.seats[4], nullptr);
    EXPECT_EQ(room.CountTeams(), 0);
}

TEST_F(RoomStateTest, RemovingAPlayerUnseatsThatPlayerOnly)
{
    EnterRoom();
    // The name is given in small letters and still finds Ben. Unlike clearing the list, removing
    // one player leaves the other seats' states alone, so seat 1 stays removed.
    players.RemovePlayer("ben");
    EXPECT_EQ(room.seats[3], nullptr);
    EXPECT_EQ(room.seatStates[3], CRoomState::kSeatOpen);
    Route(4005, Payload().u8(3).u8(2));
    ASSERT_NE(room.seats[0], nullptr);
    EXPECT_EQ(room.seats[0]->nickname, "Ann");
    EXPECT_EQ(room.seatStates[0], CRoomState::kSeatOccupied);
    EXPECT_EQ(room.seatStates[1], CRoomState::kSeatRemoved);
    players.RemovePlayer("nobody");
    EXPECT_NE(room.seats[0], nullptr);
}

TEST_F(RoomStateTest, SongSceneModeNameFlagAndOption)
{
    // The mode decides where the class of 4001 is remembered; in mode 1 it goes to
    // rememberedClassMode1, as with the header.
    room.roomMode = 1;
    Route(4001, Payload().u32(0x01000005).u8(1).u8(7).u8(3));
    EXPECT_EQ(room.musicId, 5u);
    EXPECT_EQ(room.difficulty, 1);
    EXPECT_EQ(room.difficultyClass, 3);
    EXPECT_EQ(room.rememberedClassMode1, 3);
    EXPECT_EQ(room.speedIndex, 0) << "4001's speed is not used";
    Route(4003, Payload().u32(0x02000009).u8(4));
    EXPECT_EQ(room.sceneId, 9u);
    EXPECT_EQ(room.sceneOption, 4);
    Route(4003, Payload().u32(0x03000009).u8(4));
    EXPECT_EQ(room.sceneId, 0x03000009u) << "only top byte 2 is cleared";
    // Mode 4 is stored as mode 0 with rule 1, even though the last byte says 2. In the next
    // message mode 2 is kept and the last byte becomes the rule.
    Route(4007, Payload().u8(4).u8(2).u8(0).u8(2));
    EXPECT_EQ(room.roomMode, 0);
    EXPECT_EQ(room.subMode, 2);
    EXPECT_EQ(room.modeRule, 1);
    Route(4007, Payload().u8(2).u8(0).u8(0).u8(2));
    EXPECT_EQ(room.modeRule, 2);
    // Bit 0 of 7 turns the flag on; 7 >> 1 = 3 is out of range, so the room option becomes 0.
    Route(3026, Payload().u32(7));
    EXPECT_EQ(room.optionFlag, 1);
    EXPECT_EQ(room.roomOption, 0u);
    // The title is cut to 27 characters and kept in renamedTitle, apart from roomName.
    Route(3001, Payload().str(std::string(40, 'r')));
    EXPECT_EQ(room.renamedTitle, std::string(27, 'r'));
    Route(7522, Payload().u8(1));
    EXPECT_EQ(room.roomFlag, 1);
}

TEST_F(RoomStateTest, TheGateAndReset)
{
    // With the gate closed the join must leave no trace, neither a seat nor a new player record.
    // Messages 4018 and 2001 are still accepted, and the same join works once the gate opens.
    room.acceptRoomMessages = 0;
    Payload join;
    Occupant(join.u8(0).u8(1), "Ann");
    EXPECT_FALSE(Route(3004, join));
    EXPECT_EQ(room.seats[1], nullptr);
    EXPECT_EQ(players.FindPlayer("Ann"), nullptr);
    EXPECT_TRUE(Route(4018, Payload()));
    EXPECT_EQ(room.resultArrived, 1);
    EXPECT_TRUE(Route(2001, Payload()));
    room.acceptRoomMessages = 1;
    EXPECT_TRUE(Route(3004, join));
    ASSERT_NE(room.seats[1], nullptr);

    room.roomName = "x";
    room.optionFlag = 1;
    room.difficultyClass = 2;
    room.keyboardMode = 0;
    room.Reset();
    EXPECT_EQ(room.seats[1], nullptr);
    EXPECT_EQ(room.seatStates[1], 0);
    EXPECT_EQ(room.roomName, "");
    EXPECT_EQ(room.resultArrived, 0);
    EXPECT_EQ(room.optionFlag, 0);
    EXPECT_EQ(room.difficultyClass, 255);
    EXPECT_EQ(room.keyboardMode, 0) << "not part of the reset";
}

TEST_F(RoomStateTest, NoLocalSeatOutsideARoom)
{
    EXPECT_EQ(room.localSeat, CRoomState::kNoSeat);
    // There is no local seat yet, so kNoSeat must not be used as an index when 3010 marks the
    // local seat.
    Route(3010, Payload());
    for (std::int32_t state : room.seatStates)
        EXPECT_EQ(state, CRoomState::kSeatOpen) << "a reset without a seat marks none";

    EnterRoom();
    EXPECT_EQ(room.localSeat, 2);
    Route(3010, Payload());
    EXPECT_EQ(room.seatStates[2], CRoomState::kSeatRemoved);
    room.Reset();
    EXPECT_EQ(room.localSeat, CRoomState::kNoSeat);
}

TEST_F(RoomStateTest, UnknownScenesTeamsAndPosesDoNotStopTheRoom)
{
    EnterRoom();
    Route(4003, Payload().u32(19).u8(0));
    EXPECT_EQ(room.sceneId, 19u) << "kept; the screens show no scene for it";
    Route(4005, Payload().u8(0).u8(4));
    EXPECT_EQ(room.seats[0]->team, 4);

    // A pose the room has no figure for is none.
    Payload join;
    // Written out by hand because Occupant always sends pose 4. The layout is the same, after host
    // seat 3 and seat 4, with the pose set to 77.
    join.u8(3).u8(4).str("Odd").u32(9).u32(3).u8(1).u8(1).u8(1).u8(1).i32(110).u8(2).u8(77).u8(5).u8(6);
    join.u32(7).u32(8).u32(9).str("Fam").u16(12);
    for (int i = 0; i < 15; ++i)
        join.i32(kNone);
    Route(3004, join);
    ASSERT_NE(room.seats[4], nullptr);
    EXPECT_EQ(room.seats[4]->roomPose, 255);
}

namespace {

// Fills a whole chart header with one byte, so that headers with different fills compare unequal
// and a test can tell which one was kept.
CRoomState::ChartHeader HeaderOf(std::uint8_t fill)
{
    CRoomState::ChartHeader h;
    h.fill(fill);
    return h;
}

} // namespace

TEST_F(RoomStateTest, MatchStartRemapsTheDancersAndKeepsItsSongs)
{
    // Two men of team 1 (seats 0 and 3), two women of team 2 (1 and 4); the
    // local player in seat 3, the host in seat 0, seat 5 closed.
    std::array<SUserInfo*, 4> p{};
    const char* names[] = {"Al", "Bea", "Cy", "Di"};
    const std::uint8_t seatOf[] = {0, 1, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        SUserInfo r;
        r.nickname = names[i];
        r.sex = i % 2 == 0 ? 1 : 0;
        r.team = i % 2 == 0 ? 1 : 2;
        p[i] = players.AddPlayer(r, false, false);
        room.seats[seatOf[i]] = p[i];
        room.seatStates[seatOf[i]] = CRoomState::kSeatOccupied;
    }
    room.seatStates[5] = CRoomState::kSeatClosed;
    room.localSeat = 3;
    room.hostSeat = 0;

    // Entry i of the third argument names the old seat of the dancer who goes to position i, and
    // 255 leaves the position empty. With 3, 4, 0, 1, the player from seat 3 goes to seat 0, from
    // 4 to 1, from 0 to 2 and from 1 to 3. The new seating must be worked out from the old one,
    // since these moves overlap.
    room.ApplyTeamStart({HeaderOf(0xA1), HeaderOf(0xB2)}, {0x01000007, 0x01000008, 0x01000009, 0xFFFFFFFF, 0xFFFFFFFF},
                        {3, 4, 0, 1, 255, 255}, 2);
    EXPECT_EQ(room.seats[0], p[2]);
    EXPECT_EQ(room.seats[1], p[3]);
    EXPECT_EQ(room.seats[2], p[0]);
    EXPECT_EQ(room.seats[3], p[1]);
    EXPECT_EQ(room.seats[4], nullptr);
    EXPECT_EQ(room.seats[5], nullptr);
    EXPECT_EQ(room.seatStates[2], CRoomState::kSeatOccupied);
    // Seat 4 lost its dancer and becomes open, while seat 5 had none and keeps its closed state.
    EXPECT_EQ(room.seatStates[4], CRoomState::kSeatOpen);
    EXPECT_EQ(room.seatStates[5], CRoomState::kSeatClosed);
    EXPECT_EQ(room.localSeat, 0) << "the local player went from seat 3 to seat 0";
    EXPECT_EQ(room.hostSeat, 2);
    EXPECT_EQ(room.difficulty, 2);
    // Top byte 1 is cleared from the real songs. 0xFFFFFFFF, which marks an unused place, has top
    // byte 0xFF and stays whole.
    EXPECT_EQ(room.pkSongs, (std::array<std::uint32_t, 5>{7, 8, 9, 0xFFFFFFFF, 0xFFFFFFFF}));
    ASSERT_TRUE(room.pkHeaders[0] && room.pkHeaders[1]);
    EXPECT_EQ(*room.pkHeaders[1], HeaderOf(0xB2));
    EXPECT_FALSE(room.pkHeaders[2]);
    ASSERT_TRUE(room.chartHeader);
    EXPECT_EQ(*room.chartHeader, HeaderOf(0xA1));
    EXPECT_EQ(room.teamStartByte, 1) << "each team of one sex, both sexes playing";

    // A team of a man and a woman is no men-versus-women match.
    p[1]->team = 1;
    p[2]->team = 2;
    room.ApplyTeamStart({}, {}, {0, 1, 2, 3, 255, 255}, 0);
    EXPECT_EQ(room.teamStartByte, 0);
    EXPECT_EQ(*room.chartHeader, HeaderOf(0xA1)) << "no header leaves the kept one";
    EXPECT_FALSE(room.pkHeaders[0]);

    // An onlooker named among the positions is not taken onto the stage.
    SUserInfo watcher;
    room.seats[8] = &watcher;
    room.localSeat = 8;
    room.ApplyTeamStart({}, {}, {8, 1, 2, 3, 255, 255}, 0);
    EXPECT_EQ(room.seats[0], nullptr);
    EXPECT_EQ(room.seats[8], &watcher);
    EXPECT_EQ(room.localSeat, 8);
    // The watcher lives on this function's stack and the fixture's room outlives it, so the
    // pointer is taken out before the function ends.
    room.seats[8] = nullptr;

    room.KeepChartHeader(HeaderOf(0x33));
    EXPECT_EQ(*room.chartHeader, HeaderOf(0x33));
}

TEST_F(RoomStateTest, DancerCopiesEndEveryCostume)
{
    EnterRoom();
    SUserInfo watcher;
    watcher.roomPose = 3;
    room.seats[9] = &watcher;
    room.seats[0]->roomPose = 254;
    room.seats[3]->inputKind = 0;
    // Names, teams and inputs are copied for the six dancer seats, with blanks for the empty ones,
    // while the pose is set to 255 for onlookers too. Seat 0 starts from pose 254 to show that
    // this value is also replaced.
    room.TakeDancerCopies();
    EXPECT_EQ(room.dancerNames, (std::array<std::string, 6>{"Ann", "", "", "Ben", "", ""}));
    EXPECT_EQ(room.dancerTeams, (std::array<std::uint8_t, 6>{1, 0, 0, 2, 0, 0}));
    EXPECT_EQ(room.dancerInputs, (std::array<std::uint8_t, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(room.seats[0]->roomPose, 255);
    EXPECT_EQ(watcher.roomPose, 255) << "onlookers' costumes end too";
    room.seats[9] = nullptr;
}

// The punishment option's test hook: unset it leaves the option off; set,
// it turns it on, and only a costume number fixes the host's draw.
TEST(TestPunishmentHook, TurnsTheOptionOnAndFixesTheDrawOnlyForACostume)
{
    // A draw is fixed by a whole number from -1 to 4. 5 and -2 lie just outside, and 3x has a
    // letter after the digit; such values still turn the option on but leave the draw to chance.
    const struct Case {
        const char* value;
        bool on;
        std::optional<std::int32_t> draw;
    } cases[] = {
        {nullptr, false, std::nullopt}, {"", true, std::nullopt},   {"on", true, std::nullopt},
        {"0", true, 0},                 {"4", true, 4},             {"-1", true, -1},
        {"5", true, std::nullopt},      {"-2", true, std::nullopt}, {"3x", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        const STestPunishment hook = ParseTestPunishment(c.value);
        EXPECT_EQ(hook.on, c.on);
        EXPECT_EQ(hook.draw, c.draw);
    }
    // The tests run without it: a room starts with the option off.
    EXPECT_EQ(CRoomState().pkPunishmentOn, 0);
}

TEST_F(RoomStateTest, RandomSongsFitTheClassAndTheDrawEnds)
{
    CSongMgr songs;
    for (std::int16_t a : {4, 7, 10}) {
        SongEntry e;
        // The levels become {4, 10, 4}, {7, 4, 10} and {10, 10, 4}. Class 2 therefore fits a
        // single pair, song 1 at difficulty 0 with level 7, so the 50 draws must agree whatever
        // the random numbers are.
        e.level = {a, std::int16_t(a == 7 ? 4 : 10), std::int16_t(a == 7 ? 10 : 4)};
        songs.keyboardSongs.push_back(e);
    }
    room.keyboardMode = 1;
    room.speedIndex = 3;
    room.difficultyClass = 2; // levels 5 to 9: only song 1, difficulty 0
    std::srand(7);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(room.SendRandomSong({0, 1, 2}));
    // The frame is its length 11, the message number 0x0FA0 = 4000, the song 0x01000001 with top
    // byte 1 put back, then difficulty 0, speed 3 and class 2.
    for (CMsg& m : net.sent)
        EXPECT_EQ(RecordingNet::Frame(m), (std::vector<std::uint8_t>{0x0B, 0x00, 0xA0, 0x0F, 0x01, 0x00, 0x00,
                                                                      0x01, 0x00, 0x03, 0x02}));
    EXPECT_TRUE(net.replies[0]);

    net.sent.clear();
    EXPECT_FALSE(room.SendRandomSong({}));
    room.difficultyClass = 0; // levels 1 to 5; song 5 is not in the list and has none
    // Nothing in this list can fit, so the draw has to give up and return false instead of trying
    // forever, and nothing may be sent.
    EXPECT_FALSE(room.SendRandomSong({5, 5}));
    EXPECT_TRUE(net.sent.empty());
    EXPECT_TRUE(room.SendRandomSong({5, 1}));
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(RecordingNet::Frame(net.sent[0])[8], 1) << "the one fitting pair: song 1 at difficulty 1";
}

class RandomSongPoolTest : public TempDirTest {
protected:
    // The song chosen by each of n picks, as its number without the top byte.
    std::vector<std::uint32_t> Picks(int n, std::uint8_t mode, std::uint8_t sub, std::uint8_t rule)
    {
        net.sent.clear();
        // The result of each pick is not looked at here. A pick that sends nothing makes the
        // returned list shorter, which is why a caller has to check its size.
        for (int i = 0; i < n; ++i)
            room.PickRandomSong(mode, sub, rule);
        std::vector<std::uint32_t> songs;
        for (CMsg& m : net.sent) {
            const std::vector<std::uint8_t> f = RecordingNet::Frame(m);
            // The song number starts at byte 4, after the length and message number, lowest byte
            // first. Byte 7, the top one, is left out.
            songs.push_back(std::uint32_t(f[4] | f[5] << 8 | f[6] << 16));
        }
        return songs;
    }

    RecordingNet net;
    CSongMgr songs;
    CRoomState room;
};

TEST_F(RandomSongPoolTest, TheSecondPoolOnlyWhenItHoldsSongs)
{
    CGameConfig config;
    for (int i = 0; i < 2; ++i) {
        SongEntry e;
        e.level = {3, 3, 3};
        songs.keyboardSongs.push_back(e);
    }
    room.serverIndex = 2;
    // The first index chooses the list and the second the server group, so this is the usual pool
    // of group 2, matching serverIndex.
    config.m_songGroups[0][2] = {0};
    std::srand(3);
    for (std::uint32_t song : Picks(100, 1, 1, 2))
        EXPECT_EQ(song, 0u) << "an empty second pool is never drawn from";

    // Chance 5 + 5 + 10 + 2 x 3 dancers = 26 in 100.
    config.m_songGroups[1][2] = {1};
    SUserInfo a, b, c;
    room.seats[0] = &a;
    room.seats[2] = &b;
    room.seats[5] = &c;
    const std::vector<std::uint32_t> picks = Picks(400, 1, 1, 2);
    ASSERT_EQ(picks.size(), 400u);
    const auto second = std::count(picks.begin(), picks.end(), 1u);
    // At 26 in 100, about 104 of the 400 picks should come from the second pool. The limits of 60
    // and 160 stand for 15 and 40 percent, wide enough for chance.
    EXPECT_GT(second, 60);
    EXPECT_LT(second, 160);

    room.serverIndex = 6;
    EXPECT_FALSE(room.PickRandomSong(0, 0, 0)) << "no pools past the six server groups";
}

TEST_F(RandomSongPoolTest, MatchSongsDrawnWithoutRepeatFromTheFittingOnes)
{
    CGameConfig config;
    // Songs 0 to 7; on normal, song 6's match value is 151 and too high,
    // song 7's 150 just fits.
    for (std::uint32_t value : {100u, 100u, 100u, 100u, 100u, 100u, 151u, 150u}) {
        SongEntry e;
        // Writes the match value as four bytes, lowest first. The values start at byte 28 with
        // four bytes for each difficulty, so normal, difficulty 1, is at 28 + 4 = 32.
        for (int i = 0; i < 4; ++i)
            e.values4[std::size_t(28 + 4 + i)] = std::uint8_t(value >> (8 * i));
        songs.keyboardSongs.push_back(e);
    }
    room.serverIndex = 2;
    room.difficulty = 1;
    config.m_songGroups[0][2] = {0, 1, 2, 3, 4, 5, 6, 7};

    std::array<std::uint32_t, 5> picks{};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::srand(seed);
        ASSERT_TRUE(room.PickPkSongs(6, picks));
        // A sorted copy puts equal songs side by side, so adjacent_find reports a repeat. Its
        // largest entry must be at most 7, which also rules out the 0xFFFFFFFF of an unused place:
        // six dancers need five real songs.
        std::vector<std::uint32_t> sorted(picks.begin(), picks.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "seed " << seed;
        EXPECT_EQ(std::count(picks.begin(), picks.end(), 6u), 0) << "seed " << seed;
        EXPECT_LE(sorted.back(), 7u);
    }
    // Four dancers get three songs, and the last two places are filled with 0xFFFFFFFF,
    // overwriting the songs left from the draws above.
    ASSERT_TRUE(room.PickPkSongs(4, picks));
    EXPECT_EQ(picks[3], 0xFFFFFFFFu);
    EXPECT_EQ(picks[4], 0xFFFFFFFFu);
    EXPECT_LE(picks[0], 7u);

    EXPECT_FALSE(room.PickPkSongs(5, picks)) << "only four or six dancers";
    room.keyboardMode = 2;
    EXPECT_FALSE(room.PickPkSongs(6, picks)) << "an input mode without a song list";
    room.keyboardMode = 1;

    // Four fitting songs are enough for four dancers' three, not for five.
    config.m_songGroups[0][2] = {0, 1, 6, 7, 2};
    EXPECT_TRUE(room.PickPkSongs(4, picks));
    EXPECT_FALSE(room.PickPkSongs(6, picks));
    config.m_songGroups[0][2].clear();
    EXPECT_FALSE(room.PickPkSongs(4, picks));
    room.serverIndex = 9;
    EXPECT_FALSE(room.PickPkSongs(4, picks)) << "no songs past the six server groups";
}

class GroupListsTest : public TempDirTest {};

TEST_F(GroupListsTest, ListsOfAServerGroupAndTheirDraws)
{
    CGameConfig config;
    // The lists of group 1 are, in order of the first index, the usual songs, the selected songs,
    // the scenes and the rarer scenes.
    config.m_songGroups[0][1] = {10, 11};
    config.m_songGroups[1][1] = {12};
    config.m_songGroups[2][1] = {3};
    config.m_songGroups[3][1] = {14, 15};
    config.m_groupFlags[1] = {1, 0, 1};
    EXPECT_EQ(config.GroupSongs(1), (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(config.GroupSelectedSongs(1), (std::vector<std::int32_t>{12}));
    EXPECT_EQ(config.GroupScenes(1), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(config.GroupRareScenes(1), (std::vector<std::int32_t>{14, 15}));
    EXPECT_EQ(config.GroupDifficulties(1), (std::array<std::uint8_t, 3>{1, 0, 1}));
    // The groups run from 0 to 5, so these are the numbers just below and just above, and 65535,
    // which is -1 held in 16 bits. They must give empty lists and not read past the arrays.
    for (const std::int64_t group : {std::int64_t(-1), std::int64_t(6), std::int64_t(0xFFFF)}) {
        EXPECT_TRUE(config.GroupSongs(group).empty()) << group;
        EXPECT_TRUE(config.GroupScenes(group).empty()) << group;
        EXPECT_EQ(config.GroupDifficulties(group), (std::array<std::uint8_t, 3>{})) << group;
    }

    std::int32_t scene = -1;
    EXPECT_TRUE(config.DrawScene(1, scene));
    EXPECT_EQ(scene, 3);
    // Set to -1 again so that the check after the two failed draws shows that a failed draw leaves
    // the caller's value alone.
    scene = -1;
    EXPECT_FALSE(config.DrawScene(0, scene)) << "a group without scenes draws none";
    EXPECT_FALSE(config.DrawScene(7, scene));
    EXPECT_EQ(scene, -1);

    // A weight of 100 always takes the rarer scenes, one of 0 almost never;
    // without rarer scenes the usual ones serve.
    std::srand(5);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(config.DrawWeightedScene(1, 100, scene));
        EXPECT_TRUE(scene == 14 || scene == 15) << scene;
    }
    int rare = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(config.DrawWeightedScene(1, 0, scene));
        // Adds one for each draw that is not 3, the single usual scene. Fewer than 12 in 200
        // allows up to 5.5 percent.
        rare += scene != 3;
    }
    EXPECT_LT(rare, 12);
    config.m_songGroups[3][1].clear();
    ASSERT_TRUE(config.DrawWeightedScene(1, 100, scene));
    EXPECT_EQ(scene, 3);
    config.m_songGroups[2][1].clear();
    EXPECT_FALSE(config.DrawWeightedScene(1, 100, scene)) << "both lists empty";
    // The fallback has no usual scenes now, so the scene can come from nowhere but the rarer list.
    config.m_songGroups[3][1] = {14};
    EXPECT_TRUE(config.DrawWeightedScene(1, 100, scene));
    EXPECT_EQ(scene, 14);
}
