// The game core reads the character the development server made for a new
// player as the new-character dialog showed it: the chosen skin colour and
// body shape, and the face, hair, top, trousers, hands and shoes of the
// preview in the shown items, both in the own record and in a room.
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/msg/RoomMsg.h"
#include "tests/Lerko/HandlerHarness.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <array>

using handler_test::Harness;
using handler_test::Sent;

namespace {

// Both accounts start without a character, so that request 1015 can make one for them. The channel
// is there for the room test.
constexpr char kWorld[] = R"(
account name=ann password=pw character=no nickname=Ann sex=woman level=3
account name=ray password=pw character=no nickname=Ray sex=man level=3
group id=0
channel group=0 index=0 name=A0 capacity=100
)";

// Turns a message recorded by the harness back into one that the game core can read. A payload
// that is empty or not valid hex leaves a message with its ID alone.
CMsg MsgOf(const Sent& s)
{
    const auto bytes = devserver::ParseHex(s.hex);
    CMsg m;
    m.ID(s.id);
    if (bytes && !bytes->empty())
        m.WriteData(const_cast<std::uint8_t*>(bytes->data()), static_cast<int>(bytes->size()));
    return m;
}

// The first six worn places, in the order face, hair, top, trousers, hands, shoes.
std::array<std::int32_t, 6> Shown(const SUserInfo& player)
{
    return {player.wornItems[0], player.wornItems[1], player.wornItems[2],
            player.wornItems[3], player.wornItems[4], player.wornItems[5]};
}

class NewPlayerRecordTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the net object exists for as
    // long as the lists and the room do.
    Harness h{kWorld};
    RecordingNet net;
    CItemSlotList items;
    CPlayerMgr players;
    CRoomState room;
};

TEST_F(NewPlayerRecordTest, TheOwnRecordShowsThePreviewsLook)
{
    // A request holds skin, body shape, then hair, top, trousers and shoes as 32-bit numbers, low
    // byte first. For Ann, 03 is skin 3, 50 is body 80 and b1bb0d00 is 0x0DBBB1, or 900017, her
    // hair. Face 900007 and hands 900011 are not in her request: the server adds them.
    const struct {
        const char* account;
        std::string request;
        std::uint8_t skin;
        std::int32_t body;
        std::array<std::int32_t, 6> shown;
    } cases[] = {
        {"ann", "03" "50" "b1bb0d00" "a9bb0d00" "b3bb0d00" "acbb0d00", 3, 80,
         {900007, 900017, 900009, 900019, 900011, 900012}},
        {"ray", "02" "78" "a2bb0d00" "aebb0d00" "afbb0d00" "a6bb0d00", 2, 120,
         {900001, 900002, 900014, 900015, 900005, 900006}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        // Without this, Ann's record could be taken for Ray's if his never came.
        players.Clear();
        auto& s = h.LogIn(c.account, "pw", 0, 0);
        h.Run(s, 1015, c.request);
        h.Run(s, 7000);
        h.Run(s, 2000);
        // The item list and the own record come in separate messages, which are handed on in the
        // order they were sent.
        for (const Sent& sent : h.Take()) {
            if (sent.id == 7001) {
                CMsg m = MsgOf(sent);
                items.OnMessage(m);
            } else if (sent.id == 2001) {
                CMsg m = MsgOf(sent);
                players.OnMessage(m);
            }
        }
        const SUserInfo* me = players.GetLocalPlayer();
        ASSERT_NE(me, nullptr);
        EXPECT_EQ(me->skinColour, c.skin);
        EXPECT_EQ(me->bodyShape, c.body);
        EXPECT_EQ(Shown(*me), c.shown);
    }
}

TEST_F(NewPlayerRecordTest, TheRoomShowsThePreviewsLook)
{
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& ray = h.LogIn("ray", "pw", 0, 0);
    h.Run(ann, 1015, "02" "64" "a8bb0d00" "b2bb0d00" "aabb0d00" "b4bb0d00");
    h.Run(ray, 1015, "03" "6e" "adbb0d00" "a3bb0d00" "b0bb0d00" "a4bb0d00");
    // Ray's first try swaps his trousers and shoes.
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann.id, 1016, "00"}, {ray.id, 1016, "01"}}));
    // The same choice with the last two items in their proper order; a refusal does not stop a
    // second try.
    h.Run(ray, 1015, "03" "6e" "adbb0d00" "a3bb0d00" "a4bb0d00" "b0bb0d00");
    h.Run(ann, 2004, "4100" "00");
    h.Run(ray, 3002, "01000000" "00");
    // Only what was sent to Ray is read, as the room is checked from his side.
    for (const Sent& sent : h.Take())
        if (sent.to == ray.id && sent.id == 3003) {
            CMsg m = MsgOf(sent);
            room.OnMessage(m);
        }
    // Both seats must be filled before their players are looked at.
    ASSERT_NE(room.seats[0], nullptr);
    ASSERT_NE(room.seats[1], nullptr);
    EXPECT_EQ(room.seats[0]->skinColour, 2);
    EXPECT_EQ(room.seats[0]->bodyShape, 100);
    EXPECT_EQ(Shown(*room.seats[0]), (std::array<std::int32_t, 6>{900007, 900008, 900018, 900010, 900011, 900020}));
    EXPECT_EQ(room.seats[1]->skinColour, 3);
    EXPECT_EQ(room.seats[1]->bodyShape, 110);
    // Trousers 900004 and shoes 900016 are those of the second try; face 900001 and hands 900005
    // were again added by the server.
    EXPECT_EQ(Shown(*room.seats[1]), (std::array<std::int32_t, 6>{900001, 900013, 900003, 900004, 900005, 900016}));
}

} // namespace
