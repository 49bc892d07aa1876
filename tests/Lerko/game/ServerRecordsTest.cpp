// The game core reads what the development server writes, and the server
// answers what the game core asks: the player record with its worn items,
// the family and its lists, the friend lists and notices, the mail headers,
// a room seen by the players in it, the lobby's room list, and the chat both
// ways.
#include "game/ChannelList.h"
#include "game/ChatSend.h"
#include "game/FamilyInfo.h"
#include "game/GameMsg.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/RoomList.h"
#include "game/RoomState.h"
#include "game/msg/GameplayMsg.h"
#include "game/msg/RoomMsg.h"
#include "platform/ByteIO.h"
#include "tests/Lerko/HandlerHarness.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

using handler_test::Harness;
using handler_test::Sent;

namespace {

// The fixture's tests and the song tests share this world, and their expected values come straight
// from it: Ann's hair in slot 402 with worn=1 comes back as wornSlots[1], and Bob's family id 9 as
// familyId. A changed line here means changed checks below.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7 g=300 m=20
account name=bob password=pw nickname=Bob sex=man level=9
account name=cat password=pw nickname=Cat sex=woman level=2
group id=0
channel group=0 index=0 name=A0 capacity=100
item owner=ann code=11001 slot=402 amount=-1 name=Hair expiry=2027 worn=1
item owner=ann code=100052 slot=400 amount=3 name=Horn
item owner=bob code=2001 slot=401 amount=-1 worn=2
mail id=5 to=ann from=Sys title=Hi date=D item=100052
mail id=6 to=ann from=Bob title=Yo read=yes
family id=9 name=Fam leader=bob members=ann slogan=Go intro=We honour=50 emblem=3 rank=2
friend owner=ann name=bob
black owner=ann name=zed
)";

// Turns a message the harness recorded into one the client classes can read. The harness keeps the
// id and the payload apart, so the id is set first and the hex is then parsed back into bytes and
// written behind it.
CMsg MsgOf(const Sent& s)
{
    const auto bytes = devserver::ParseHex(s.hex);
    CMsg m;
    m.ID(s.id);
    // Hex that does not parse, and an empty payload, both leave a message with an id and no data.
    // The reader that gets it then has to report the failure.
    if (bytes && !bytes->empty())
        m.WriteData(const_cast<std::uint8_t*>(bytes->data()), static_cast<int>(bytes->size()));
    return m;
}

// The messages of `id` that `to` received, as the client's messages.
std::vector<CMsg> Received(const std::vector<Sent>& sent, const devserver::Session& to, std::uint16_t id)
{
    // The result keeps the order in which the server sent the messages and is a list of fresh
    // copies, so a reader may move through them without touching what the harness recorded.
    std::vector<CMsg> out;
    for (const Sent& s : sent)
        if (s.to == to.id && s.id == id)
            out.push_back(MsgOf(s));
    return out;
}

// A request the client sent, handed to the server as its frame's payload.
void Forward(Harness& h, devserver::Session& from, CMsg& m)
{
    // The harness takes the id and the payload separately, so the frame header is cut off here. A
    // walk request of 18 bytes, for example, has a 4-byte header and hands over 14 bytes.
    const std::uint8_t* bytes = m.GetBuff();
    const std::string payload =
        devserver::ToHex(devserver::Bytes(bytes + CMsg::kHeaderSize, bytes + m.GetSize()));
    h.Run(from, m.GetID(), payload);
}

// Every test gets a new server world and new client objects, so nothing carries over between
// tests. The tests never hand one client object to another, yet reading a player record looks into
// the item list and leaves a request in net, so these objects have to exist together while
// messages are being read.
class ServerRecordsTest : public ::testing::Test {
protected:
    Harness h{kWorld};
    RecordingNet net;
    CItemSlotList items;
    CPlayerMgr players;
    CFamilyInfo family;
    CFriendNoticeQueue notices;
    CRoomState room;
};

// Follows a chain in which reading one answer causes the next request: the player record asks for
// the family, and the family's answer asks for its lists. The test carries each request to the
// server by hand, so the steps cannot be reordered.
TEST_F(ServerRecordsTest, ThePlayerRecordItsItemsAndItsFamily)
{
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    h.Run(ann, 7000);
    h.Run(ann, 2000);
    const auto sent = h.Take();
    // The item list is read before the player record because the record names worn things by bag
    // slot. Slot 402 turns into item code 11001 through this list.
    for (CMsg& m : Received(sent, ann, 7001))
        items.OnMessage(m);
    // Two of the world's three items belong to Ann. They arrive in the order the world lists them,
    // which the index checks below rely on.
    ASSERT_EQ(items.Items().size(), 2u);
    EXPECT_EQ(items.Items()[0].slot, 402);
    EXPECT_EQ(items.Items()[0].itemCode, 11001);
    EXPECT_EQ(items.Items()[0].amount, -1);
    EXPECT_EQ(items.Items()[0].expiryText, "2027");
    EXPECT_EQ(items.Items()[0].name, "Hair");
    EXPECT_EQ(items.Items()[1].name, "Horn");
    EXPECT_EQ(items.Items()[1].amount, 3);

    for (CMsg& m : Received(sent, ann, 2001))
        players.OnMessage(m);
    const SUserInfo* me = players.GetLocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->nickname, "Ann");
    // The world's sex=woman reads as 0 in the client, and sex=man as 1, as Bob's record shows in
    // the friends test.
    EXPECT_EQ(me->sex, 0);
    EXPECT_EQ(me->level, 7u);
    EXPECT_EQ(me->gCoins, 300u);
    EXPECT_EQ(me->mCoins, 20u);
    // The world text sets no body shape, input kind or best score, so these three checks pin the
    // defaults. The body shape is not the same for everyone: Bob's is 110 in the room test.
    EXPECT_EQ(me->bodyShape, 90);
    EXPECT_EQ(me->inputKind, 1);
    EXPECT_EQ(me->bestScore, -1);
    EXPECT_EQ(me->familyName, "Fam");
    EXPECT_EQ(me->familyId, 9);
    EXPECT_EQ(me->inFamily, 1);
    // The worn slot finds the hair in the item list; the coat is the default.
    EXPECT_EQ(me->wornSlots[1], 402);
    EXPECT_EQ(me->wornItems[1], 11001);
    EXPECT_EQ(me->wornItems[2], 900009);

    // The record's family name makes the game core ask for the family, its
    // answer for the lists: each request goes to the server as it was sent.
    ASSERT_EQ(net.sent.size(), 1u);
    // The request is sent on exactly as the client wrote it, so this checks the client's writing
    // and the server's reading together.
    Forward(h, ann, net.sent[0]);
    for (CMsg& m : Received(h.Take(), ann, 7505))
        family.OnMessage(m);
    EXPECT_EQ(family.Info().name, "Fam");
    EXPECT_EQ(family.Info().leader, "Bob");
    EXPECT_EQ(family.Info().slogan, "Go");
    EXPECT_EQ(family.Info().introduction, "We");
    EXPECT_EQ(family.Info().honour, 50);
    EXPECT_EQ(family.Info().emblem, 3);
    // The count includes the leader: Bob, who leads, and Ann, the one name under members.
    EXPECT_EQ(family.Info().memberCount, 2);
    EXPECT_EQ(family.Info().familyRank, 2);
    // net.sent is never cleared here, so the first request still sits at index 0 and the one
    // caused by the 7505 answer is at index 1.
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[1].GetID(), 7508);
    Forward(h, ann, net.sent[1]);
    for (CMsg& m : Received(h.Take(), ann, 7509))
        family.OnMessage(m);
    ASSERT_EQ(family.Info().members.size(), 2u);
    // The leader comes first in the member list, ahead of the names the world gives under members.
    EXPECT_EQ(family.Info().members[0].name, "Bob");
    EXPECT_EQ(family.Info().members[0].valueA, 9);
    EXPECT_EQ(family.Info().members[1].name, "Ann");
    EXPECT_TRUE(family.Info().applicants.empty());
}

// All requests run first and their answers are taken in one batch. The batch is then read once for
// each receiver, picked out by message id, so the requests' order does not decide the reading
// order.
TEST_F(ServerRecordsTest, FriendsBlackListUsersNoticesAndMail)
{
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(ann, 2000);
    h.Run(ann, 2010);
    h.Run(ann, 2031);
    h.Run(ann, 2059);
    h.Run(bob, 2033, "416e6e00");
    h.Run(ann, 6000, "00");
    const auto sent = h.Take();
    // The ids are read in this order whatever their order in the batch, with Ann's own record
    // first and the lists that add other people after it.
    for (const std::uint16_t id : {2001, 2011, 2032, 2060})
        for (CMsg& m : Received(sent, ann, id))
            players.OnMessage(m);
    // The three are Ann, Bob and zed. Bob comes in both as a friend and as a logged-in user but
    // keeps one record with both flags set, while Cat never logs in and is absent.
    ASSERT_EQ(players.Players().size(), 3u);
    const SUserInfo* bobRecord = players.FindPlayer("Bob");
    ASSERT_NE(bobRecord, nullptr);
    EXPECT_EQ(bobRecord->isFriend, 1);
    EXPECT_EQ(bobRecord->inUserList, 1);
    EXPECT_EQ(bobRecord->level, 9u);
    EXPECT_EQ(bobRecord->sex, 1);
    // Bob is logged in but sits in no room, which reads as -1.
    EXPECT_EQ(bobRecord->roomNumber, -1);
    const SUserInfo* zed = players.FindPlayer("zed");
    // The world has no account called zed. A blacklist entry is just a name, and the client still
    // makes a record for it.
    ASSERT_NE(zed, nullptr);
    EXPECT_EQ(zed->isBlacklisted, 1);

    for (CMsg& m : Received(sent, ann, 2047))
        notices.OnMessage(m);
    EXPECT_EQ(notices.GetCount(), 1u);
    EXPECT_EQ(notices.GetFront(), "Bob");

    // The lobby reads the count and the list kind, then each header.
    const auto mail = Received(sent, ann, 6001);
    // All mail headers travel in a single message: a count, a list kind, then the headers one
    // after another.
    ASSERT_EQ(mail.size(), 1u);
    CMsg m = mail[0];
    ByteReader in = game_msg::PayloadOf(m);
    std::int32_t count = 0;
    // Starts at 1 so that the check for 0 below proves the byte was really read.
    std::uint8_t kind = 1;
    ASSERT_TRUE(in.ReadI32(count) && in.ReadU8(kind));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kind, 0);
    CMailList list;
    for (int i = 0; i < count; ++i) {
        SMailHeader header;
        // Each header is read from where the last one ended, so one field of the wrong size would
        // spoil all that follow. The assertion stops the test at the first header that does not
        // read.
        ASSERT_TRUE(header.ReadCheckEntry(in));
        list.AddOrGet(header);
    }
    // Nothing may be left over. Together with the successful reads, this shows that the server's
    // and the client's header layouts have the same length.
    EXPECT_EQ(in.Remaining(), 0u);
    const SMailHeader* first = list.Find(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sender, "Sys");
    EXPECT_EQ(first->title, "Hi");
    EXPECT_EQ(first->dateText, "D");
    EXPECT_EQ(first->readFlag, 0);
    EXPECT_EQ(first->itemCode, 100052);
    const SMailHeader* second = list.Find(6);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->readFlag, 1);
    // Mail 6 carries no item, and the client sees that as 0x7FFFFFFF and not as 0 or -1.
    EXPECT_EQ(second->itemCode, 0x7FFFFFFF);
}

// Ann's room state while Bob's room fills and empties around her.
TEST_F(ServerRecordsTest, ARoomSeenByAPlayerInIt)
{
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    auto& cat = h.LogIn("cat", "pw", 0, 0);
    // Ann's own record has to be loaded before she enters a room, because her seat is later
    // compared with this very record.
    h.Run(ann, 2000);
    for (CMsg& m : Received(h.Take(), ann, 2001))
        players.OnMessage(m);
    const SUserInfo* me = players.GetLocalPlayer();
    ASSERT_NE(me, nullptr);
    // Takes everything the server has sent so far, gives the room state just Ann's messages of one
    // id and drops the rest, so it has to be called after each step. If no such message came, the
    // loop does nothing and the checks after the call fail instead.
    const auto route = [&](std::uint16_t id) {
        for (CMsg& m : Received(h.Take(), ann, id))
            EXPECT_TRUE(room.OnMessage(m));
    };

    h.Run(bob, 2004, "526f6f6d00" "00");
    // The payload is the room number as four bytes, lowest first, here 1, followed by an empty
    // text.
    h.Run(ann, 3002, "01000000" "00");
    route(3003);
    EXPECT_EQ(room.roomNumber, 1);
    EXPECT_EQ(room.roomName, "Room");
    // Seats fill from the front: Bob made the room and has seat 0, so Ann gets seat 1.
    EXPECT_EQ(room.localSeat, 1);
    EXPECT_EQ(room.hostSeat, 0);
    EXPECT_EQ(room.difficultyClass, 255);
    ASSERT_NE(room.seats[0], nullptr);
    EXPECT_EQ(room.seats[0]->nickname, "Bob");
    EXPECT_EQ(room.seats[0]->bodyShape, 110);
    EXPECT_EQ(room.seats[0]->wornItems[2], 2001);
    EXPECT_EQ(room.seats[0]->familyName, "Fam");
    // This compares pointers. The local player's seat must refer to the player manager's own
    // record, not to a copy with the same values.
    EXPECT_EQ(room.seats[1], me);
    EXPECT_EQ(room.seatStates[0], 1);
    EXPECT_EQ(room.seatStates[1], 1);
    EXPECT_EQ(room.seatStates[2], 0);
    EXPECT_EQ(room.CountOccupiedSeats(), 2);

    h.Run(cat, 3002, "01000000" "00");
    // The player who enters is answered with 3003, as Ann was above, while those already in the
    // room hear of it through 3004.
    route(3004);
    ASSERT_NE(room.seats[2], nullptr);
    EXPECT_EQ(room.seats[2]->nickname, "Cat");
    EXPECT_EQ(room.seatStates[2], 1);

    h.Run(bob, 3005);
    // Leaving is split the same way: those who stay receive 3007, and the one who leaves receives
    // 3006, as Ann does at the end.
    route(3007);
    EXPECT_EQ(room.seats[0], nullptr);
    EXPECT_EQ(room.seatStates[0], 0);
    // The host left, so the server passes the role to Ann in seat 1. The host requests that follow
    // depend on this.
    EXPECT_EQ(room.hostSeat, 1);

    // Ann is host now: she closes seat 4, then removes Cat.
    h.Run(ann, 3008, "04");
    route(3009);
    // Seat states seen in this test are 0 for empty, 1 for taken, 2 for closed and 3 for a seat
    // whose player was removed.
    EXPECT_EQ(room.seatStates[4], 2);
    // The same request as before, with the seat number as its payload, now meets a taken seat. It
    // removes the player, and the seat ends in state 3 where the empty seat 4 went to 2.
    h.Run(ann, 3008, "02");
    route(3009);
    EXPECT_EQ(room.seats[2], nullptr);
    EXPECT_EQ(room.seatStates[2], 3);
    h.Run(ann, 3000, "4e657700");
    route(3001);
    // The new title arrives in a field of its own, separate from the roomName that was read on
    // entering.
    EXPECT_EQ(room.renamedTitle, "New");

    h.Run(ann, 3005);
    route(3006);
    EXPECT_EQ(room.CountOccupiedSeats(), 0);
    EXPECT_EQ(room.seats[1], nullptr);
}

// Making a room is answered with 2005, not with the 3003 a joining player gets, and this answer
// too must fill in the number, the name and the creator's own seat.
TEST_F(ServerRecordsTest, TheCreatorSitsInSeatZero)
{
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(bob, 2000);
    h.Run(bob, 2004, "4200" "707700");
    const auto sent = h.Take();
    // Both answers are already in the batch, but the player record is read first so that seat 0
    // can point to it.
    for (CMsg& m : Received(sent, bob, 2001))
        players.OnMessage(m);
    for (CMsg& m : Received(sent, bob, 2005))
        EXPECT_TRUE(room.OnMessage(m));
    EXPECT_EQ(room.roomNumber, 1);
    EXPECT_EQ(room.roomName, "B");
    EXPECT_EQ(room.seats[0], players.GetLocalPlayer());
    EXPECT_EQ(room.seatStates[0], 1);
    EXPECT_EQ(room.sceneOption, 1);
    EXPECT_EQ(players.GetLocalPlayer()->actorAction, 1);
}

// The chat requests as the client writes them reach the server, and its
// answers read in the client: lobby chat, whispers delivered or not,
// family chat, and a loudspeaker until it is refused. The player record
// names the loudspeaker and the style in use by their bag slots.
TEST(ServerRecordsChatTest, TheChatBothWays)
{
    // This world differs from the shared one because the test needs bag items in use. The
    // loudspeaker has no amount, and the loop at the end shows what that means: one line goes out
    // and the next is refused.
    Harness h(R"(
account name=ann password=pw nickname=Ann sex=woman
account name=bob password=pw nickname=Bob
group id=0
channel group=0 index=0 name=A0 capacity=100
family id=9 name=Fam leader=bob members=ann
item owner=ann code=100000 slot=200 active=yes
item owner=ann code=100070 slot=201 amount=4 active=yes
)");
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);

    h.Run(ann, 2000);
    CPlayerMgr players;
    for (CMsg& m : Received(h.Take(), ann, 2001))
        players.OnMessage(m);
    const SUserInfo* me = players.GetLocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->activeItems[SUserInfo::kLoudspeaker].slot, 200);
    EXPECT_EQ(me->activeItems[SUserInfo::kMessageStyle].slot, 201);

    // Empties the server's output after each request, so whatever a check finds in sent was caused
    // by that one request.
    const auto send = [&](devserver::Session& from, CMsg& m) {
        Forward(h, from, m);
        return h.Take();
    };
    CMsg lobby;
    chat_msg::WriteChatReq(lobby, kMsgLobbyChatReq, "hi");
    auto sent = send(ann, lobby);
    auto line = Received(sent, bob, kMsgLobbyChatAck);
    ASSERT_EQ(line.size(), 1u);
    auto chat = chat_msg::ReadChatLineAck(line[0]);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->sender, "Ann");
    EXPECT_EQ(chat->text, "hi");

    // Bob is logged in and Eve has no account, so the same steps cover a whisper that arrives and
    // one that cannot.
    for (const char* target : {"Bob", "Eve"}) {
        SCOPED_TRACE(target);
        CMsg whisper;
        chat_msg::WriteTargetedChatReq(whisper, kMsgWhisperReq, target, "psst");
        sent = send(ann, whisper);
        // Despite its name, this message answers every whisper here, delivered or not. The status
        // tells them apart: 0 for Bob, something else for Eve.
        auto result = Received(sent, ann, kMsgWhisperFailAck);
        ASSERT_EQ(result.size(), 1u);
        const auto told = chat_msg::ReadWhisperResultAck(result[0]);
        ASSERT_TRUE(told);
        EXPECT_EQ(told->status != 0, std::string(target) == "Eve");
        EXPECT_EQ(told->target, target);
        auto heard = Received(sent, bob, kMsgWhisperAck);
        EXPECT_EQ(heard.size(), std::string(target) == "Bob" ? 1u : 0u);
        if (!heard.empty()) {
            const auto whispered = chat_msg::ReadChatLineAck(heard[0]);
            ASSERT_TRUE(whispered);
            EXPECT_EQ(whispered->sender, "Ann");
            EXPECT_EQ(whispered->text, "psst");
        }
    }

    CMsg family;
    chat_msg::WriteTargetedChatReq(family, kMsgFamilyChatReq, "Fam", "go");
    sent = send(bob, family);
    // The line goes to the whole family, including Bob who sent it, so he sees his own words
    // through the server's answer.
    for (const devserver::Session* s : {&ann, &bob}) {
        auto heard = Received(sent, *s, kMsgFamilyChatAck);
        ASSERT_EQ(heard.size(), 1u);
        const auto read = chat_msg::ReadFamilyChatAck(heard[0]);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->family, "Fam");
        EXPECT_EQ(read->sender, "Bob");
        EXPECT_EQ(read->text, "go");
    }

    // The loop value is the status expected from each try. The first use goes through with 0, and
    // the second, sent without any change to Ann's bag, is refused with 1, so the order matters.
    for (const std::int32_t status : {0, 1}) {
        SCOPED_TRACE(status);
        CMsg speaker;
        chat_msg::WriteSpeakerReq(speaker, kMsgSmallSpeakerReq, kRedMessageStyle, "all");
        sent = send(ann, speaker);
        auto heard = Received(sent, ann, kMsgSmallSpeakerAck);
        ASSERT_EQ(heard.size(), 1u);
        const auto read = chat_msg::ReadSpeakerAck(heard[0]);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->status, status);
        // A refusal is told to the sender alone, while a line that goes through reaches Bob as
        // well.
        EXPECT_EQ(Received(sent, bob, kMsgSmallSpeakerAck).size(), status == 0 ? 1u : 0u);
        if (status == 0) {
            EXPECT_EQ(read->sender, "Ann");
            EXPECT_EQ(read->style, static_cast<std::uint32_t>(kRedMessageStyle));
            EXPECT_EQ(read->text, "all");
        }
    }
}

// The demo world's channel list as the game's selection screen files it:
// its six server buttons keep groups 0 to 5 with every channel of theirs,
// and the desktop companion's group 9 comes after them, where no button
// shows it.
TEST(ServerRecordsRoomsTest, TheGameFilesTheCompanionsGroupAfterItsSix)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    auto& dancer = h.LogIn("dancer", "dancer");
    h.Run(dancer, 1002);
    CChannelList list;
    for (CMsg& m : Received(h.Take(), dancer, 1003))
        list.OnChannelList(m);
    std::map<std::uint16_t, std::size_t> listed;
    // The expected size of a group is its highest channel index plus one, not the number of its
    // entries. Indexes 0 and 2 alone would give 3, since the list needs a place for every index up
    // to the last.
    for (const devserver::Channel& c : h.World().channels)
        listed[c.group] = std::max<std::size_t>(listed[c.group], std::size_t(c.index) + 1);
    // Seven groups are the six with buttons plus the companion's, which therefore lands at
    // position 6 although its id is 9.
    ASSERT_EQ(list.GetGroupCount(), 7u);
    for (std::uint16_t group = 0; group < 6; ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(list.GetGroupId(group), group);
        EXPECT_EQ(list.GetChannelCount(group), listed[group]);
    }
    EXPECT_EQ(list.GetGroupId(6), devserver::kCompanionGroup);
    EXPECT_EQ(list.GetChannelCount(6), listed[devserver::kCompanionGroup]);
    EXPECT_TRUE(list.ChannelExists(devserver::kCompanionGroup, 1));
}

// The demo world's lively channel as the lobby lists it: the diamond rooms
// first, by their order, then every slot by number; its waiting rooms, the
// quick join's pick accepted by the server; and the broadcasts of a room
// that comes, is renamed, fills and goes.
TEST(ServerRecordsRoomsTest, TheDemoLobbysRoomsInTheClientsList)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    // The three have separate parts: Dancer's messages feed the list, Lily makes the quick join,
    // and Sally makes a new room.
    auto& dancer = h.LogIn("dancer", "dancer", 0, 0);
    auto& sally = h.LogIn("sally", "sally", 0, 0);
    auto& lily = h.LogIn("lily", "lily", 0, 0);

    CRoomList list;
    h.Run(dancer, 2002);
    for (CMsg& m : Received(h.Take(), dancer, 2003))
        list.OnRoomList(m, nullptr);
    // The list can be spread over several messages, so its contents are checked once the client
    // reports it complete.
    ASSERT_TRUE(list.IsComplete());
    // The list holds a place for every room number, with empty ones included, which is why
    // Find(10) below returns an entry in the empty state and not null.
    ASSERT_EQ(list.Rooms().size(), 200u);
    EXPECT_EQ(list.Rooms()[0].number, 3u);  // diamond order 9
    EXPECT_EQ(list.Rooms()[1].number, 4u);  // diamond order 7
    EXPECT_EQ(list.Rooms()[2].number, 0u);
    std::vector<std::uint32_t> waiting;
    for (const RoomEntry* r : list.Waiting())
        waiting.push_back(r->number);
    // The waiting rooms keep the list's order, so 3 and 4 lead. Room 6 is playing and room 10 is
    // empty, so both are missing, while the locked room 2 and the full room 11 still count as
    // waiting.
    EXPECT_EQ(waiting, (std::vector<std::uint32_t>{3, 4, 1, 2, 5, 7, 8, 9, 11}));
    const RoomEntry* playing = list.Find(6);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->state, RoomEntry::kPlaying);
    EXPECT_EQ(playing->players, 3);
    EXPECT_EQ(playing->men, 2);
    EXPECT_EQ(playing->levelPicture, 2);
    const RoomEntry* ring = list.Find(5);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->ringKind, RoomEntry::kRingRoom);
    EXPECT_EQ(ring->mode, 6);
    EXPECT_EQ(list.Find(10)->state, RoomEntry::kEmpty);
    EXPECT_TRUE(list.Find(2)->IsLocked());
    EXPECT_EQ(list.Find(7)->subMode, 1);
    EXPECT_EQ(list.Find(9)->inputKind, 0);
    EXPECT_EQ(list.Find(11)->players, list.Find(11)->capacity);

    // A quick join for any room offers the first open one the list shows,
    // and the server seats the player there.
    CQuickJoinSearch search;
    search.Start(CQuickJoinSearch::kAnyMode, 0);
    const auto pick = search.Next(list);
    ASSERT_TRUE(pick);
    // The pick follows the order shown, so it is 3, the first diamond room, and not the lowest
    // number among the waiting rooms.
    EXPECT_EQ(*pick, 3u);
    devserver::PayloadWriter join;
    join.U32(*pick).Text("");
    h.Run(lily, 3002, devserver::ToHex(join.View()));
    const auto sent = h.Take();
    auto entered = Received(sent, lily, 3003);
    ASSERT_EQ(entered.size(), 1u);
    ByteReader answer = game_msg::PayloadOf(entered[0]);
    // Starts at -1 so that a 0 afterwards must have come from the message.
    std::int32_t status = -1;
    ASSERT_TRUE(answer.ReadI32(status));
    EXPECT_EQ(status, 0);
    // Dancer is still in the lobby and hears of Lily's entry as a room state, which brings the
    // player count in the list up to 3.
    for (CMsg& m : Received(sent, dancer, 2009))
        list.OnRoomState(m);
    EXPECT_EQ(list.Find(3)->players, 3);

    // Sally's room comes, is renamed and gains Dancer; empty, it goes.
    h.Run(sally, 2004, handler_test::HexOf("Sal") + "00" "00");
    h.Run(sally, 3000, handler_test::HexOf("Sally's") + "00");
    // The room number is 12, lowest byte first. The new room gets 12 although the list shows 10 as
    // empty, so the server does not simply take the lowest empty place.
    h.Run(dancer, 3002, "0c000000" "00");
    // These messages are read in one pass in the order they came, not id by id as elsewhere,
    // because the rename and the new player count apply to a room that must have been added first.
    for (const Sent& s : h.Take()) {
        if (s.to != dancer.id)
            continue;
        CMsg m = MsgOf(s);
        if (s.id == 2006)
            list.OnRoomAdd(m, nullptr);
        else if (s.id == 2020)
            list.OnRoomUpdate(m);
        else if (s.id == 2009)
            list.OnRoomState(m);
    }
    const RoomEntry* made = list.Find(12);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->state, RoomEntry::kWaiting);
    EXPECT_EQ(made->name, "Sally's");
    EXPECT_EQ(made->players, 2);
    EXPECT_EQ(made->men, 1);
    h.Run(dancer, 3005);
    h.Run(sally, 3005);
    // Lily sits in room 3 by now and still receives the deletion, so her copy is the one given to
    // the list.
    for (CMsg& m : Received(h.Take(), lily, 2007))
        list.OnRoomDelete(m);
    // Deleting a room empties its place and does not remove it, so Find still returns an entry.
    EXPECT_EQ(list.Find(12)->state, RoomEntry::kEmpty);
}

// Song play's requests as the client writes them reach the server, and
// the server's answers read in the client: the start, a section report with
// its bonus under the energy rule, a milestone, a burst, the note data, a
// finished song and a player who leaves while the other plays on.
TEST(ServerRecordsSongTest, SongPlayBothWays)
{
    Harness h(kWorld);
    // The 336 hex digits parse to 168 bytes, which are stored as the chart headers of song 10001
    // before any room starts a song.
    const auto headers = devserver::ParseHex(std::string(4 * 84, 'a'));
    ASSERT_TRUE(headers);
    h.Settings().charts.bySong[10001] = *headers;
    auto& ann = h.LogIn("ann", "pw", 0, 0);
    auto& bob = h.LogIn("bob", "pw", 0, 0);
    h.Run(ann, 2004, "4100" "00");
    h.Run(bob, 3002, "01000000" "00");
    h.Run(bob, 4008);
    // The rule is set directly in the server's world. This has to come after Ann's 2004, which
    // creates room 1, and before her 4010, which starts the song.
    h.World().FindRoom(0, 0, 1)->rule = 1;
    h.Run(ann, 4010);
    ASSERT_EQ(h.To(bob, 4011).size(), 1u);
    // Drops what the start sent out, so that later checks for exactly one message are not confused
    // by it.
    h.Take();
    using namespace gameplay_msg;
    // Writes a message with the client's own writer and forwards it. A session that the server has
    // closed afterwards means the request could not be read, so this is checked after every send.
    const auto send = [&](devserver::Session& from, const std::function<void(CMsg&)>& write) {
        CMsg m;
        write(m);
        Forward(h, from, m);
        EXPECT_FALSE(h.Closed(from)) << m.GetID() << " did not read";
    };
    // What `to` received of `id`, read by `read`: one answer expected.
    const auto one = [&](devserver::Session& to, std::uint16_t id) {
        // Take empties the output for all players, so this can be called once after a step. With
        // nothing received it fails the check and returns a blank message, which keeps front from
        // being called on an empty list.
        auto got = Received(h.Take(), to, id);
        EXPECT_EQ(got.size(), 1u) << id;
        return got.empty() ? CMsg() : got.front();
    };

    send(ann, WriteGameReadyReq);
    h.Advance(std::chrono::milliseconds(1000));
    send(bob, WriteGameReadyReq);
    CMsg start = one(bob, kMsgGameReadyAck);
    EXPECT_EQ(ReadGameReadyAck(start), std::optional<std::int32_t>(3000));

    // Judgements 4, 4 and 3 are sorted into their slots by the client's own function, which gives
    // 2 perfect and 1 great for the report.
    std::array<std::uint32_t, 4> counts{};
    for (std::int32_t judgement : {4, 4, 3})
        ++counts[JudgeSlot(judgement)];
    SectionReport report;
    report.section = 2;
    report.stepValue = 0.75f;
    report.perfect = counts[kPerfectSlot];
    report.great = counts[kGreatSlot];
    report.maxCombo = 3;
    report.gauge = 500;
    send(ann, [&](CMsg& m) { WriteSectionReportReq(m, report); });
    CMsg heard = one(bob, kMsgSectionReportAck);
    // The reader is told the gauge rule, here 1, because the bonus belongs to the energy rule.
    const auto ack = ReadSectionReportAck(heard, 1);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->seat, 0);
    EXPECT_EQ(ack->section, 2u);
    EXPECT_EQ(ack->danceLength, 0.75f);
    // A perfect counts 100 and a great 50, so 2 x 100 + 1 x 50 = 250. The bonus of 100 is reported
    // separately and is not part of the score.
    EXPECT_EQ(ack->score, 250u);
    EXPECT_EQ(ack->gauge, 500);
    EXPECT_EQ(ack->perfect, 2u);
    EXPECT_EQ(ack->great, 1u);
    EXPECT_EQ(ack->bonus, 100u);

    send(bob, [](CMsg& m) { WriteComboMilestoneReq(m, 2); });
    CMsg combo = one(ann, kMsgComboMilestoneAck);
    const auto milestone = ReadComboMilestoneAck(combo);
    ASSERT_TRUE(milestone);
    EXPECT_EQ(milestone->seat, 1);
    EXPECT_EQ(milestone->code, 2);

    send(ann, [](CMsg& m) { WriteEnergyBurstReq(m, 3, 2, 1); });
    CMsg burst = one(bob, kMsgGameplayStatusAck);
    const auto status = ReadGameplayStatusAck(burst);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 0);
    EXPECT_EQ(status->seat, 0);
    EXPECT_EQ(status->firstSection, 3);
    EXPECT_EQ(status->sections, 2);
    EXPECT_EQ(status->level, 1);

    NoteData notes{};
    for (std::size_t i = 0; i < notes.size(); ++i)
        notes[i] = static_cast<std::uint16_t>(0x0101 * i);
    send(ann, [&](CMsg& m) { WriteNoteDataReq(m, notes); });
    CMsg data = one(bob, kMsgNoteDataAck);
    EXPECT_EQ(ReadNoteDataAck(data), std::optional<NoteData>(notes));

    send(bob, WriteGameFinishReq);
    // Bob has finished but Ann is still playing, so the server stays silent and waits for her.
    EXPECT_TRUE(h.Take().empty());
    send(bob, room_msg::WriteRoomLeaveReq);
    // One leave produces two messages: the grant to Bob with status 0, and the notice to Ann that
    // seat 1 is gone.
    const auto left = h.Take();
    auto granted = Received(left, bob, kMsgRoomLeaveAck);
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(ReadRoomLeaveAck(granted[0]), std::optional<std::int32_t>(0));
    auto gone = Received(left, ann, kMsgRoomLeaveBCAck);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(ReadPlayerLeft(gone[0]), std::optional<std::uint8_t>(1));
    send(ann, WriteReturnRoomReq);
    EXPECT_EQ(Received(h.Take(), ann, kMsgReturnRoomAck).size(), 1u);
}

} // namespace

// The result windows' 4016 as the client writes it reaches the server, and
// the results it answers read in the client under either gauge rule: one
// record a dancer with the counts, score, place, rewards and task byte the
// server gave, under the energy rule with the bursts and bonus too.
TEST(ServerRecordsSongTest, TheResultsBothWays)
{
    // A new harness is built for each rule, so the second round starts without the scores, clock
    // or bursts of the first.
    for (const std::uint8_t rule : {0, 1}) {
        // The cast makes the trace print a number, as a std::uint8_t would be printed as a
        // character.
        SCOPED_TRACE(int(rule));
        Harness h(kWorld);
        const auto headers = devserver::ParseHex(std::string(4 * 84, 'a'));
        ASSERT_TRUE(headers);
        h.Settings().charts.bySong[10001] = *headers;
        auto& ann = h.LogIn("ann", "pw", 0, 0);
        auto& bob = h.LogIn("bob", "pw", 0, 0);
        h.Run(ann, 2004, "4100" "00");
        h.Run(bob, 3002, "01000000" "00");
        h.Run(bob, 4008);
        h.World().FindRoom(0, 0, 1)->rule = rule;
        h.Run(ann, 4010);
        using namespace gameplay_msg;
        const auto send = [&](devserver::Session& from, const std::function<void(CMsg&)>& write) {
            CMsg m;
            write(m);
            Forward(h, from, m);
            EXPECT_FALSE(h.Closed(from)) << m.GetID() << " did not read";
        };
        send(ann, WriteGameReadyReq);
        send(bob, WriteGameReadyReq);
        SectionReport report;
        report.perfect = 3;
        report.maxCombo = 3;
        report.gauge = 500;
        send(ann, [&](CMsg& m) { WriteSectionReportReq(m, report); });
        // The report is reused, so the gauge of 500 carries over to Bob while the counts are set
        // again: 1 perfect and 1 great.
        report.perfect = 1;
        report.great = 1;
        report.maxCombo = 2;
        send(bob, [&](CMsg& m) { WriteSectionReportReq(m, report); });
        send(ann, [](CMsg& m) { WriteEnergyBurstReq(m, 3, 2, 1); });
        // The three minutes between start and finish are what the records give back as
        // playMinutes.
        h.Advance(std::chrono::minutes(3));
        send(ann, [](CMsg& m) { WriteWindowFinishReq(m, 0, 1); });
        // Clears the output after Ann's finish, so the single result checked below must have been
        // sent once Bob had finished too.
        h.Take();
        send(bob, [](CMsg& m) { WriteWindowFinishReq(m, 0, 0); });
        auto got = Received(h.Take(), ann, kMsgGameResultAck);
        ASSERT_EQ(got.size(), 1u);
        const auto results = ReadGameResultAck(got[0], rule);
        ASSERT_TRUE(results);
        ASSERT_EQ(results->records.size(), 2u);
        const ResultRecord& first = results->records[0];
        const ResultRecord& second = results->records[1];
        // Ann's 3 perfects make 300 points and Bob's 1 perfect and 1 great make 150, which puts
        // Ann first and Bob second. Comparing tuples checks several fields in one go.
        EXPECT_EQ(std::tuple(first.seat, first.perfect, first.maxCombo, first.score, first.rank),
                  std::tuple(0, 3u, 3u, 300u, 1));
        EXPECT_EQ(std::tuple(first.experienceGain, first.gCoins1, first.gCoins2, first.taskPending, first.playMinutes),
                  std::tuple(6u, 50u, 0u, 0, 3u));
        EXPECT_EQ(std::tuple(second.seat, second.great, second.score, second.rank, second.experienceGain,
                             second.gCoins1, second.taskPending),
                  std::tuple(1, 1u, 150u, 2, 0u, 30u, 1));
        const std::uint8_t none = ResultRecord::kNoExplosion;
        using Explosions = std::array<std::uint8_t, ResultRecord::kExplosions>;
        // Ann's burst is sent under both rules, but it leaves a mark in her record just under rule
        // 1, in the first place. Unused places hold the none value.
        const Explosions bursts =
            rule == 1 ? Explosions{1, none, none, none, none} : Explosions{none, none, none, none, none};
        EXPECT_EQ(first.explosions, bursts);
        EXPECT_EQ(first.showTimeBonus, rule == 1 ? 100u : 0u);
        // Bob sent no burst, yet under the energy rule he gets the same bonus of 100 as Ann. Under
        // the other rule it is 0 for both.
        EXPECT_EQ(second.showTimeBonus, rule == 1 ? 100u : 0u);
    }
}
