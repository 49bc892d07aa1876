// The router: the shared data sees a message before the room state and the
// screen, the room state holds room messages back while it does not accept
// them, a busy screen gets nothing, and the screen reads every message from
// its first field and hands it on to its dialogs.
#include "game/StateMgr.h"

#include "State/StateBase.h"
#include "game/FamilyInfo.h"
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Feeds hand-built messages to a real state manager and records what a screen registered by the
// test finds when each one arrives. Route turns a Payload into a message; RoutedScreen notes the
// read position and the state of the player list, item list and room state, then hands the message
// to the dialogs. Those notes prove the order of delivery. The records, dialog list and busy flag
// are shared globals, since a plain function makes the screen, so SetUp must reset them for each
// test.
struct Seen {
    std::uint16_t id;
    int position;               // read position when the message arrived
    std::string localPlayer;    // the player list's local player then
    std::size_t items;          // the item list's count then
    std::uint8_t resultArrived; // the room state's flag then
};

// A dialog that keeps only its own messages.
struct FakeDialog {
    std::uint16_t own;
    std::vector<std::uint16_t> got;
    void OnMessage(CMsg& m)
    {
        if (m.GetID() == own)
            got.push_back(m.GetID());
    }
};

std::vector<Seen> g_seen;
// Borrowed pointers to dialogs on a test's stack. They dangle once that test ends, and SetUp
// clears them before anything is routed again.
std::vector<FakeDialog*> g_dialogs;
std::atomic<bool> g_busy{false};

class RoutedScreen : public IState {
public:
    void Initialize() override {}
    void Leave() override {}
    void OnUpdate() override {}
    void Render() override {}
    // Added to the base's own answer, so a screen the base calls busy stays busy whatever the flag
    // says.
    bool IsBusy() const override { return g_busy || IState::IsBusy(); }
    void OnMessage(CMsg& m) override
    {
        const SUserInfo* local = CPlayerMgr::GetInstance()->GetLocalPlayer();
        // Taken before the dialogs run: they get the same message by reference and could move its
        // read position. Before any local player exists the name is recorded as empty.
        g_seen.push_back({m.GetID(), m.ReadPosition(), local ? local->nickname : "",
                          CItemSlotList::GetInstance()->GetCount(), CRoomState::GetInstance()->resultArrived});
        for (FakeDialog* d : g_dialogs)
            d->OnMessage(m);
    }
};

IState* MakeRouted() { return new RoutedScreen; }

// Builds the body of a 2001 message field by field. The fields carry no names, so one added,
// dropped or written in another width shifts all that follow it.
Payload PlayerInfo(const std::string& nickname)
{
    Payload p;
    p.i32(0).str(nickname).u8(1).u8(0).str("").u8(0).u8(1);
    for (int i = 0; i < 14; ++i)
        p.u32(0);
    p.u8(0).u8(0).u32(0).i32(0).u8(0);
    for (int i = 0; i < 14; ++i)
        p.u16(65535);
    p.i32(0).u8(0);
    for (int i = 0; i < 4; ++i)
        p.i32(0x7FFFFFFF);
    for (int i = 0; i < 11; ++i)
        p.u16(0xFFFF);
    p.str("").u16(0).u8(0).u32(0).u8(0).str("");
    for (int i = 0; i < 6; ++i)
        p.u32(0);
    p.u16(0).u32(0);
    for (int i = 0; i < 8; ++i)
        p.u32(0);
    p.u8(0).u32(0);
    return p;
}

class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_dialogs.clear();
        g_busy = false;
        CStateMgr::RegisterScreen(3, &MakeRouted);
        net.SetConnected(true);
        states.ChangeState(3);
        // Reaching the running phase may take several updates. The cap of 200 ends the wait for a
        // screen that never gets there instead of hanging the run.
        for (int i = 0; i < 200 && (!states.GetCurrentState() || states.GetCurrentState()->GetPhase() != 1); ++i)
            states.Update();
        ASSERT_EQ(states.GetCurrentState()->GetPhase(), IState::kRunning);
    }
    void TearDown() override
    {
        states.DestroyStates();
        // Registration is made on the class, not on this fixture's manager, so it would outlast
        // the test if it were not set back to null.
        CStateMgr::RegisterScreen(3, nullptr);
        net.SetConnected(false);
    }
    bool Route(std::uint16_t id, const Payload& p)
    {
        CMsg m = p.Msg(id);
        return states.OnMessage(m);
    }

    // Members are destroyed in reverse order, so the state manager goes before the lists and the
    // room state that its screen looks up.
    RecordingNet net;
    CPlayerMgr players;
    CItemSlotList items;
    CRoomState room;
    CFamilyInfo family;
    CFriendNoticeQueue notices;
    CStateMgr states;
};

} // namespace

TEST_F(RoutingTest, SharedDataFirstThenTheScreenFromTheFirstField)
{
    FakeDialog mine{7001, {}}, other{5555, {}};
    g_dialogs = {&mine, &other};

    EXPECT_TRUE(Route(2001, PlayerInfo("Zed")));
    EXPECT_TRUE(Route(7001, Payload().i32(1).u16(400).i32(9).i32(1).u8(0).str("").u8(0).str("Hat").i32(1)));
    EXPECT_TRUE(Route(4018, Payload().u32(1)));
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].id, 2001);
    EXPECT_EQ(g_seen[0].localPlayer, "Zed") << "the player list has read 2001 before the screen";
    EXPECT_EQ(g_seen[1].items, 1u) << "the item list has read 7001 before the screen";
    EXPECT_EQ(g_seen[2].resultArrived, 1) << "the room state has seen 4018 before the screen";
    // Position 4 is just past the header, a 16-bit length and a 16-bit id, so it is where the
    // first field starts.
    for (const Seen& s : g_seen)
        EXPECT_EQ(s.position, 4) << s.id;
    EXPECT_EQ(mine.got, (std::vector<std::uint16_t>{7001}));
    EXPECT_TRUE(other.got.empty());

    // A message the singletons read to its end is rewound for the screen.
    CMsg m = PlayerInfo("Zed").Msg(2001);
    std::uint32_t status = 0;
    // Moves the read position from 4 to 8 before routing, so the 4 expected below can only come
    // from a rewind.
    m.ReadU32(&status);
    states.OnMessage(m);
    EXPECT_EQ(g_seen.back().position, 4);
}

TEST_F(RoutingTest, TheRoomGateAndABusyScreen)
{
    struct Case {
        const char* what;
        std::uint16_t id;
        std::uint8_t accept;
        bool busy;
        bool pass, screen;
    } cases[] = {
        {"a room message while accepted", 3004, 1, false, true, true},
        {"a room message held back", 3004, 0, false, false, false},
        {"7522 held back", 7522, 0, false, false, false},
        {"the results pass whatever the gate", 4018, 0, false, true, true},
        {"a plain message passes the gate", 2055, 0, false, true, true},
        {"a busy screen drops it", 3004, 1, true, true, false},
        {"a busy screen drops the results too", 4018, 1, true, true, false},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        room.acceptRoomMessages = c.accept;
        // Cleared so that a 1 found after 4018 was set by this case and not left by an earlier
        // one.
        room.resultArrived = 0;
        g_busy = c.busy;
        EXPECT_EQ(Route(c.id, Payload().u32(0)), c.pass) << c.what;
        // The return value and the delivery are checked apart: a message held at the gate returns
        // false, while one dropped by a busy screen still returns true.
        EXPECT_EQ(g_seen.size(), c.screen ? 1u : 0u) << c.what;
        if (c.id == 4018) {
            EXPECT_EQ(room.resultArrived, 1) << c.what;
        }
    }
    g_busy = false;

    // The singletons see every message, even one the screen does not get.
    g_busy = true;
    Route(2001, PlayerInfo("Amy"));
    ASSERT_NE(players.GetLocalPlayer(), nullptr);
    EXPECT_EQ(players.GetLocalPlayer()->nickname, "Amy");
    g_busy = false;
}

TEST_F(RoutingTest, FamilyAndNoticesGetTheirMessages)
{
    Route(2047, Payload().str("Ann"));
    EXPECT_EQ(notices.GetFront(), "Ann");
    Route(7509, Payload().u8(1).i32(1).u8(1).str("Bo").i32(0).str("").i32(0));
    ASSERT_EQ(family.Info().members.size(), 1u);
    // Both messages reached the screen as well; being read by the notice queue or the family data
    // does not use them up.
    EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(RoutingTest, NoScreenLeavesTheSharedData)
{
    states.ChangeState(15);
    states.Update();
    ASSERT_EQ(states.GetCurrentState(), nullptr);
    EXPECT_TRUE(Route(7001, Payload().i32(1).u16(1).i32(9).i32(1).u8(0).str("").u8(0).str("Hat").i32(1)));
    EXPECT_EQ(items.GetCount(), 1u);
    EXPECT_TRUE(g_seen.empty());
}
