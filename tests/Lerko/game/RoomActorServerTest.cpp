// Room actors of two players against the development server: the local
// actor's walk request as the server receives it, the relayed walk moving
// the figure on both clients, and a line typed into the local actor's
// bubble reaching the other player as room chat while a flooding repeat
// never leaves the client.
#include "2DControl/BitSet.h"
#include "System/Timer.h"
#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "tests/Lerko/HandlerHarness.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"
#include "world/RoomActor.h"

#include <gtest/gtest.h>

using handler_test::Harness;
using handler_test::HexOf;
using handler_test::Sent;

namespace {

constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7
account name=bob password=pw nickname=Bob sex=man level=9
group id=0
channel group=0 index=0 name=A0 capacity=100
)";

// A walk mask open everywhere.
std::unique_ptr<CBitSet> OpenMask()
{
    constexpr std::uint32_t bits = CRoomActor::kMaskWidth * CRoomActor::kMaskHeight;
    const std::uint32_t words = (bits + 31) / 32;
    Payload file;
    file.u32(bits).u32(words).u32(0);
    for (std::uint32_t i = 0; i < words; ++i)
        file.u32(0xFFFFFFFFu);
    auto mask = std::make_unique<CBitSet>();
    EXPECT_TRUE(mask->Read(file.bytes, bits));
    return mask;
}

std::string PayloadHex(CMsg& m)
{
    const std::uint8_t* bytes = m.GetBuff();
    return devserver::ToHex(devserver::Bytes(bytes + CMsg::kHeaderSize, bytes + m.GetSize()));
}

CMsg MsgOf(const std::string& hex, std::uint16_t id)
{
    const auto bytes = devserver::ParseHex(hex);
    CMsg m;
    m.ID(id);
    if (bytes && !bytes->empty())
        m.WriteData(const_cast<std::uint8_t*>(bytes->data()), static_cast<int>(bytes->size()));
    return m;
}

class RoomActorServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ann = &h.LogIn("ann", "pw", 0, 0);
        bob = &h.LogIn("bob", "pw", 0, 0);
        h.Run(*ann, 2004, HexOf("R") + "00" "00");
        h.Run(*bob, 3002, "01000000" "00");
        h.Take();
        annRecord.nickname = "Ann";
        annRecord.sex = 0;
        annRecord.actorAction = 3;
        players.AddPlayer(annRecord, true, true);
        mine = std::make_unique<CRoomActor>(&annRecord, nullptr, mask.get());
        seenByBob = std::make_unique<CRoomActor>(&annRecord, nullptr, mask.get());
        At(10000);
    }
    void At(std::uint32_t ms)
    {
        clock.Set(ms);
        timer.Update();
    }
    // What the client sent last goes to the server from Ann's session.
    void Forward()
    {
        ASSERT_FALSE(net.sent.empty());
        h.Run(*ann, net.sent.back().GetID(), PayloadHex(net.sent.back()));
    }

    Harness h{kWorld};
    devserver::Session* ann = nullptr;
    devserver::Session* bob = nullptr;
    testing_support::FakeClock clock{1000};
    CFrameTimer timer;
    RecordingNet net;
    CPlayerMgr players;
    CChatHelper chat;
    std::unique_ptr<CBitSet> mask = OpenMask();
    SUserInfo annRecord;
    // Ann's figure on her own client and on Bob's.
    std::unique_ptr<CRoomActor> mine;
    std::unique_ptr<CRoomActor> seenByBob;
};

} // namespace

TEST_F(RoomActorServerTest, TheLocalWalkGoesOutAndMovesTheFigureOnBothClients)
{
    mine->isLocal = 1;
    mine->position = {-20, 0, 12.5f};
    ASSERT_TRUE(mine->SendWalkRequest(SActorWalk::kWalking));
    ASSERT_EQ(net.sent.size(), 1u);
    // 18 bytes: id 4033, direction 3, walking, -20.0f, 0.0f, 12.5f.
    EXPECT_EQ(RecordingNet::Frame(net.sent[0]),
              (std::vector<std::uint8_t>{0x12, 0x00, 0xC1, 0x0F, 0x03, 0x00, 0x00, 0x00, 0xA0, 0xC1, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x48, 0x41}));
    EXPECT_EQ(mine->walkRequestSent, 1);
    EXPECT_EQ(mine->walking, 0); // not before the server says so
    Forward();
    const std::string relayed = "00" "03" "00" "0000a0c1" "00000000" "00004841"; // Ann's seat 0
    EXPECT_EQ(h.Take(), (std::vector<Sent>{{ann->id, 4034, relayed}, {bob->id, 4034, relayed}}));

    // Both clients read the relayed walk and their figures set off from
    // its position.
    for (CRoomActor* actor : {mine.get(), seenByBob.get()}) {
        CMsg m = MsgOf(relayed, kMsgPlayerActionAck);
        SActorWalk walk;
        ASSERT_TRUE(SActorWalk::Read(m, walk));
        EXPECT_EQ(walk.seat, 0);
        actor->ApplyWalk(walk);
        EXPECT_EQ(actor->walking, 1);
        EXPECT_EQ(actor->walkRequestSent, 0);
    }
    At(10100);
    for (CRoomActor* actor : {mine.get(), seenByBob.get()}) {
        actor->UpdateWalk();
        EXPECT_FLOAT_EQ(actor->position.x, -14); // 100 ms at 0.06 a millisecond
    }

    // Ann stops at x -14: the standing state goes out and both figures stand there.
    ASSERT_TRUE(mine->SendWalkRequest(SActorWalk::kStanding));
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(PayloadHex(net.sent[1]), "03" "01" "000060c1" "00000000" "00004841");
    Forward();
    const auto stop = h.To(*bob, kMsgPlayerActionAck);
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0], "00" "03" "01" "000060c1" "00000000" "00004841");
    At(10150);
    seenByBob->UpdateWalk(); // Bob's copy had walked on a little
    CMsg m = MsgOf(stop[0], kMsgPlayerActionAck);
    SActorWalk walk;
    ASSERT_TRUE(SActorWalk::Read(m, walk));
    seenByBob->ApplyWalk(walk);
    EXPECT_EQ(seenByBob->walking, 0);
    EXPECT_FLOAT_EQ(seenByBob->position.x, -14);
    EXPECT_FLOAT_EQ(seenByBob->GetFacing(), 270);

    // Relayed states that do not read are not applied.
    for (const char* bad : {"00" "04" "00" "000000000000000000000000", "00" "03" "02" "000000000000000000000000",
                            "00" "03" "00" "0000000000000000000000"}) {
        CMsg b = MsgOf(bad, kMsgPlayerActionAck);
        SActorWalk w;
        w.seat = 9;
        EXPECT_FALSE(SActorWalk::Read(b, w)) << bad;
        EXPECT_EQ(w.seat, 9);
    }
}

TEST_F(RoomActorServerTest, ABubbleLineReachesTheOtherPlayerAndAFloodingRepeatStaysHome)
{
    mine->isLocal = 1;
    mine->OnChatEntered(nullptr, "hi");
    ASSERT_EQ(net.sent.size(), 1u);
    Forward();
    const std::string line = HexOf("Ann") + "00" + HexOf("hi") + "00";
    EXPECT_EQ(h.To(*bob, 3012), std::vector<std::string>{line});
    EXPECT_EQ(h.To(*ann, 3012), std::vector<std::string>{line});
    h.Take();

    // The same line a second later floods: nothing leaves the client, so
    // nothing reaches Bob.
    At(11000);
    mine->OnChatEntered(nullptr, "hi");
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(h.Take(), std::vector<Sent>{});

    // Later it goes again.
    At(13500);
    mine->OnChatEntered(nullptr, "hi");
    ASSERT_EQ(net.sent.size(), 2u);
    Forward();
    EXPECT_EQ(h.To(*bob, 3012), std::vector<std::string>{line});
}
