// The room scene on a real device with the sample installation: sixteen
// players placed on their seats and spots with their tags and bubbles, the
// walk keys of a local dancer and the walk requests they send, a relayed
// walk moving a figure, the camera pan of a local onlooker and its box, an
// avatar change redressing a figure, the clicks on overlapping figures and
// the portraits.
#include "State/RoomScene.h"

#include "2DControl/ChatBubbleLabel.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/EditCore.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIFolder.h"
#include "System/AnimController.h"
#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/InputMap.h"
#include "System/Model.h"
#include "System/RenderQueue.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/2DControl/DialogScreenFixture.h"
#include "tests/game/Payload.h"
#include "tests/world/SceneLightNode.h"
#include "world/Avatar.h"
#include "world/EffectSys.h"
#include "world/MotionMgr.h"
#include "world/RoomActor.h"
#include "world/Stage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class SceneInputMap : public CInputMap {
public:
    const std::vector<InputEvent>& GetEvents() const override { return events; }
    void ClearEvents() override { events.clear(); }
    std::vector<InputEvent> events;
};

std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A 4033 frame as it leaves: size, id, direction, kind, x, y, z.
std::vector<std::uint8_t> WalkFrame(std::uint8_t direction, std::uint8_t kind, D3DXVECTOR3 p)
{
    Payload frame;
    frame.u16(18).u16(4033).u8(direction).u8(kind).u32(Bits(p.x)).u32(Bits(p.y)).u32(Bits(p.z));
    return frame.bytes;
}

class RoomSceneTest : public DialogScreenFixture {
protected:
    void SetUp() override
    {
        DialogScreenFixture::SetUp();
        if (IsSkipped())
            return;
        // What the room screen has loaded when it builds the scene, its
        // own layout's folder current.
        for (const char* folder : {"room\\", "roomdlg\\", "Emblem\\", "invitedlg\\", "Bubble2\\", "arrow\\"})
            pictures->LoadPics(folder);
        SetCurrentUIFolder("Room\\");
        cameras = std::make_unique<CCameraMgr>();
        cameras->SetAspect(4.0f / 3);
        queue = std::make_unique<CRenderQueue>();
        queue->GetRoot()->AddChild(new LightNode);
        effects = std::make_unique<CEffectSys>();
        effects->Init();
        motions = std::make_unique<CMotionMgr>();
        motions->Load();
        ClearArcFolder();
        players = std::make_unique<CPlayerMgr>();
        room = std::make_unique<CRoomState>();
        room->roomNumber = 7;
        std::srand(3);
    }
    void TearDown() override
    {
        SetCurrentUIFolder("");
        scene.reset();
        room.reset();
        players.reset();
        if (queue)
            queue->ClearScene();
        if (effects)
            effects->ReleaseAll();
        effects.reset();
        if (motions)
            motions->ReleaseAll();
        motions.reset();
        queue.reset();
        cameras.reset();
        DialogScreenFixture::TearDown();
    }

    // A player of that sex, team and pose on the seat, dressed in the
    // sample's base look; a dancer stands at its walk position.
    SUserInfo* Seat(int seat, int sex, int team = 0, std::uint8_t pose = 255, D3DXVECTOR3 walk = {0, 0, 0})
    {
        SUserInfo record;
        record.nickname = "player" + std::to_string(seat);
        record.sex = std::uint8_t(sex);
        record.team = std::uint8_t(team);
        record.level = std::uint32_t(seat * 3 + 1);
        record.roomPose = pose;
        record.bodyShape = sex == 1 ? 110 : 90;
        record.roomNumber = room->roomNumber;
        record.actorAction = 2;
        record.actorFlag = SActorWalk::kStanding;
        record.actorValues = {Bits(walk.x), Bits(walk.y), Bits(walk.z)};
        record.SetDefaultDress();
        SUserInfo* listed = players->AddPlayer(record, seat == int(room->localSeat), true);
        room->seats[std::size_t(seat)] = listed;
        room->seatStates[std::size_t(seat)] = CRoomState::kSeatOccupied;
        return listed;
    }
    // Six dancers in a row across the floor and ten onlookers.
    void FillRoom()
    {
        for (int seat = 0; seat < CRoomScene::kSeats; ++seat)
            Seat(seat, seat % 2 == 0 ? 1 : 0, seat < 6 ? seat % 4 : 0, 255,
                 {float(seat % 3) * 70 - 70, 0, seat < 3 ? 60.0f : 10.0f});
    }
    // The scene of the room, or of the match room with `match`.
    void Build(bool match = false)
    {
        scene = std::make_unique<CRoomScene>(match);
        scene->Initialize();
        scene->BuildActors();
        scene->ApplyAllWalkStates();
        Step(0);
    }
    // One frame `ms` after the last, in the client's order.
    void Step(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        cameras->Update();
        scene->Update();
        ui->Update();
        queue->UpdateScene();
        effects->Update();
    }
    std::vector<std::vector<std::uint8_t>> Sent()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (CMsg& m : net.sent)
            frames.push_back(RecordingNet::Frame(m));
        return frames;
    }
    void Relay(int seat, std::uint8_t direction, std::uint8_t kind, D3DXVECTOR3 p)
    {
        CMsg m = Payload().u8(std::uint32_t(seat)).u8(direction).u8(kind).u32(Bits(p.x)).u32(Bits(p.y)).u32(Bits(p.z)).Msg(4034);
        EXPECT_TRUE(scene->OnPlayerActionAck(m));
    }
    SceneInputMap input;
    RecordingNet net;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CEffectSys> effects;
    std::unique_ptr<CMotionMgr> motions;
    std::unique_ptr<CPlayerMgr> players;
    std::unique_ptr<CRoomState> room;
    std::unique_ptr<CRoomScene> scene;
};

TEST(RoomSceneSpots, OnlookersStandWhereTheirTableSaysByLayoutSexAndPose)
{
    struct Case {
        int seat, sex;
        std::uint8_t layout, pose;
        D3DXVECTOR3 spot;
        bool costume;
    } const cases[] = {
        {6, 0, 0, 255, {-132, 0, 31}, false},
        {7, 1, 0, 255, {3, 0, 12}, false},
        {7, 0, 1, 254, {3, 0, 13}, false},
        // The women's layout-1 spot of seat 12 stands on its line in front
        // of the dancers like every other spot of the seat.
        {12, 0, 1, 255, {49, 0, -70}, false},
        {14, 0, 1, 255, {143, 0, -177}, false},
        {14, 1, 1, 0, {124, 0, -158}, false},
        {15, 1, 0, 3, {85, 0, -62}, false},
        {11, 1, 0, 1, {-161, 0, -103}, true},
        {13, 0, 1, 4, {-183, 0, -143}, true},
        // Poses without a costume stand as the plain figure does.
        {10, 1, 0, 5, {-150, 0, -41}, false},
        {10, 0, 0, 253, {-151, 0, -41}, false},
    };
    for (const Case& c : cases) {
        SUserInfo player;
        player.sex = std::uint8_t(c.sex);
        player.roomPose = c.pose;
        bool costume = !c.costume;
        const D3DXVECTOR3 spot = CRoomScene::OnlookerSpot(c.seat, player, c.layout, &costume);
        EXPECT_EQ(spot.x, c.spot.x) << c.seat << " pose " << int(c.pose);
        EXPECT_EQ(spot.z, c.spot.z) << c.seat << " pose " << int(c.pose);
        EXPECT_EQ(costume, c.costume) << c.seat << " pose " << int(c.pose);
    }
    SUserInfo strange;
    strange.roomPose = 77;
    EXPECT_EQ(CRoomScene::ScenePose(strange), CRoomScene::kPlainPose);
    EXPECT_EQ(CRoomScene::IdleGroup(CRoomScene::ScenePose(strange), true), 2);
    EXPECT_EQ(CRoomScene::IdleGroup(CRoomScene::ScenePose(strange), false), 33);
    EXPECT_EQ(CRoomScene::IdleGroup(3, false), 3);
    EXPECT_EQ(CRoomScene::IdleGroup(4, true), 17);
}

TEST_F(RoomSceneTest, SixteenFiguresStandOnTheirSeatsAndSpotsWithTheirTags)
{
    room->localSeat = 2;
    FillRoom();
    room->seats[9] = nullptr; // one onlooker spot empty
    room->weddingRoom = 1;
    Build();
    for (int seat = 0; seat < CRoomScene::kSeats; ++seat) {
        const CRoomActor* actor = scene->GetActor(seat);
        const CRoomScene::SNameTag& tag = scene->GetTag(seat);
        ASSERT_NE(tag.holder, nullptr) << seat;
        if (seat == 9) {
            EXPECT_EQ(actor, nullptr);
            EXPECT_FALSE(tag.holder->IsVisible());
            continue;
        }
        ASSERT_NE(actor, nullptr) << seat;
        ASSERT_NE(actor->GetAvatar(), nullptr) << seat;
        const SUserInfo& player = *room->seats[std::size_t(seat)];
        const D3DXVECTOR3 want = seat < 6 ? D3DXVECTOR3(float(seat % 3) * 70 - 70, 0, seat < 3 ? 60.0f : 10.0f)
                                          : CRoomScene::OnlookerSpot(seat, player, 1);
        EXPECT_EQ(actor->position.x, want.x) << seat;
        EXPECT_EQ(actor->position.z, want.z) << seat;
        EXPECT_EQ(actor->GetAvatar()->m_localPosition.x, want.x) << seat;
        EXPECT_EQ(actor->follower, tag.holder) << seat;
        EXPECT_TRUE(tag.holder->IsVisible()) << seat;
        ASSERT_NE(tag.name, nullptr);
        ASSERT_NE(tag.level, nullptr);
        ASSERT_NE(tag.arrow, nullptr);
        EXPECT_EQ(tag.name->GetText(), player.nickname);
        EXPECT_EQ(tag.level->GetText(), "LV: " + std::to_string(player.level));
        EXPECT_EQ(tag.name->GetTextColour(), seat < 6 ? TeamColor(player.team) : CRoomScene::kOnlookerTagColour);
        EXPECT_EQ(tag.name->GetFontHeight(), seat < 6 ? 14 : 12);
        EXPECT_EQ(tag.arrow->IsVisible(), seat == 2) << seat;
        EXPECT_EQ(actor->isLocal, seat == 2 ? 1 : 0);
        if (seat < 6) {
            // A man's seat bubble speaks in the men's colour.
            EXPECT_EQ(scene->GetSeatBubble(seat), scene->GetBubble(seat, player.sex == 1)) << seat;
            EXPECT_EQ(actor->GetBubble(), scene->GetSeatBubble(seat));
        }
    }
    EXPECT_EQ(scene->GetLocalActor(), scene->GetActor(2));
    // The alternative spots are the wedding room's, on its own stage.
    EXPECT_EQ(scene->GetStage()->GetStageType(), 21);

    // Nearer figures' tags come later in the panel order, drawn over the
    // farther ones; the empty seat's panel goes first.
    const auto& order = scene->GetPanelOrder();
    EXPECT_EQ(order[0], 9);
    for (int i = 2; i < CRoomScene::kSeats; ++i)
        EXPECT_GE(scene->GetActor(order[std::size_t(i - 1)])->depth, scene->GetActor(order[std::size_t(i)])->depth);

    // The figure goes with its player; the tag of a removed seat too.
    scene->RemovePlayer(4, true, true);
    room->seats[4] = nullptr;
    EXPECT_EQ(scene->GetActor(4), nullptr);
    EXPECT_EQ(scene->GetSeatBubble(4), nullptr);
    EXPECT_FALSE(scene->GetTag(4).holder->IsVisible());
    // A player who comes in stands at his walk position.
    Seat(4, 1, 2, 255, {25, 0, 30});
    scene->AddPlayer(4);
    ASSERT_NE(scene->GetActor(4), nullptr);
    EXPECT_EQ(scene->GetActor(4)->position.x, 25);
    EXPECT_TRUE(scene->GetTag(4).holder->IsVisible());
    EXPECT_EQ(scene->GetTag(4).name->GetTextColour(), TeamColors[2]);
}

// The match room's scene: every onlooker at his seat's match spot whatever
// his sex, the layout or his costume, idling on his pose's onlooker group
// (the plain and the lovers' figure on group 3, never the fixed spot
// motions), every tag in its team's colour, the local onlooker's camera
// starting from his own spot.
TEST_F(RoomSceneTest, TheMatchFormsOnlookersStandAtTheirSpotsAndIdleOnTheirPosesGroup)
{
    struct Onlooker {
        int seat, sex;
        std::uint8_t pose;
        int group;
        float x, z;
    } const onlookers[] = {
        {6, 0, 255, 3, -152, 118}, {7, 1, 254, 3, -125, 164}, {8, 1, 0, 3, -70, 202}, {11, 0, 1, 17, 30, 273}};
    room->localSeat = 7;
    room->weddingRoom = 1;
    for (const Onlooker& o : onlookers)
        Seat(o.seat, o.sex, 2, o.pose);
    Build(true);
    const auto inGroup = [&](CAvatar* avatar, int group, int sex) {
        const CAnimController* controller = avatar->GetSkeleton()->GetAnimController();
        for (std::size_t i = 0; i < motions->GetMotionCount(group, sex); ++i)
            if (controller->m_motion && controller->m_motion == motions->GetMotion(group, i, sex))
                return true;
        return false;
    };
    for (const Onlooker& o : onlookers) {
        SCOPED_TRACE(o.seat);
        const CRoomActor* actor = scene->GetActor(o.seat);
        ASSERT_NE(actor, nullptr);
        ASSERT_NE(actor->GetAvatar(), nullptr);
        EXPECT_EQ(actor->position.x, o.x);
        EXPECT_EQ(actor->position.z, o.z);
        EXPECT_EQ(actor->GetAvatar()->m_localPosition.z, o.z);
        EXPECT_TRUE(inGroup(actor->GetAvatar(), o.group, o.sex));
        EXPECT_EQ(scene->GetTag(o.seat).name->GetTextColour(), TeamColors[2]);
        EXPECT_EQ(scene->GetTag(o.seat).name->GetFontHeight(), 14);
    }
    // (-125, 164) kept inside the pan box.
    EXPECT_EQ(scene->GetCameraPoint().x, CRoomScene::kPanMinX);
    EXPECT_EQ(scene->GetCameraPoint().z, CRoomScene::kPanMaxZ);

    // One who comes in, in a costume, stands and idles as the plain figure.
    Seat(15, 1, 0, 2);
    scene->AddPlayer(15);
    const CRoomActor* late = scene->GetActor(15);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->position.x, 185);
    EXPECT_EQ(late->position.z, 100);
    EXPECT_TRUE(inGroup(late->GetAvatar(), 3, 1));
}

TEST_F(RoomSceneTest, HeldArrowAsksToWalkAndOnlyTheRelayMovesTheFigure)
{
    room->localSeat = 1;
    Seat(1, 1, 0, 255, {0, 0, 20});
    Build();
    CRoomActor* local = scene->GetLocalActor();
    ASSERT_NE(local, nullptr);

    scene->OnArrowKeyDown(CRoomScene::kKeyLeft);
    EXPECT_TRUE(Sent().empty()); // standing still: nothing to stop yet
    Step(16);
    // The key makes one stop where the figure stands, then one start.
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0], WalkFrame(2, 1, {0, 0, 20}));
    EXPECT_EQ(Sent()[1], WalkFrame(1, 0, {0, 0, 20}));
    EXPECT_FALSE(net.replies[1]);
    EXPECT_EQ(local->position.x, 0);
    EXPECT_EQ(local->walking, 0);
    Step(16);
    EXPECT_EQ(Sent().size(), 2u); // the request stays one until it comes back

    Relay(1, 1, SActorWalk::kWalking, {0, 0, 20});
    EXPECT_EQ(local->walking, 1);
    Step(500);
    EXPECT_NEAR(local->position.x, -30, 0.01); // 500 ms at 0.06 a ms
    EXPECT_EQ(Sent().size(), 2u);

    // A second arrow while one is held turns the walk.
    scene->OnArrowKeyDown(CRoomScene::kKeyRight);
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[2], WalkFrame(1, 1, local->position));
    Relay(1, 1, SActorWalk::kStanding, local->position);
    Step(16);
    ASSERT_EQ(Sent().size(), 5u);
    EXPECT_EQ(Sent()[4], WalkFrame(3, 0, local->position));
    Relay(1, 3, SActorWalk::kWalking, local->position);
    Step(100);

    // Releasing the first key changes nothing, the held one stops.
    const std::size_t before = Sent().size();
    scene->OnArrowKeyUp(CRoomScene::kKeyLeft);
    EXPECT_EQ(Sent().size(), before);
    scene->OnArrowKeyUp(CRoomScene::kKeyRight);
    ASSERT_EQ(Sent().size(), before + 1);
    EXPECT_EQ(Sent().back(), WalkFrame(3, 1, local->position));
    EXPECT_EQ(scene->GetWalkDirectionHeld(), -1);
}

TEST_F(RoomSceneTest, RelayedWalksOfOthersAndBadRelays)
{
    room->localSeat = 0;
    Seat(0, 1);
    Seat(3, 0, 1, 255, {40, 0, 0});
    Seat(8, 1);
    Build();
    CRoomActor* other = scene->GetActor(3);
    Relay(3, 2, SActorWalk::kWalking, {40, 0, 0});
    Step(250);
    EXPECT_NEAR(other->position.z, -15, 0.01);
    EXPECT_EQ(room->seats[3]->actorAction, 2);
    // Onlookers, empty seats, short frames and unknown kinds change nothing.
    for (Payload p : {Payload().u8(8).u8(0).u8(0).u32(0).u32(0).u32(0), Payload().u8(4).u8(0).u8(0).u32(0).u32(0).u32(0),
                      Payload().u8(3).u8(0).u8(0).u32(0).u32(0), Payload().u8(3).u8(9).u8(0).u32(0).u32(0).u32(0),
                      Payload().u8(3).u8(0).u8(7).u32(0).u32(0).u32(0)}) {
        CMsg m = p.Msg(4034);
        EXPECT_FALSE(scene->OnPlayerActionAck(m));
    }
    EXPECT_EQ(room->seats[3]->actorAction, 2);
    EXPECT_EQ(scene->GetActor(8)->position.x, CRoomScene::OnlookerSpot(8, *room->seats[8], 0).x);
}

TEST_F(RoomSceneTest, OnlookerPanMovesTheCameraInsideItsBox)
{
    room->localSeat = 8;
    Seat(8, 0);
    Build();
    EXPECT_EQ(scene->GetCameraPoint().x, -50);
    EXPECT_EQ(scene->GetCameraPoint().z, -100);
    EXPECT_TRUE(Sent().empty());
    const struct {
        std::uint32_t key;
        float x, z;
    } walks[] = {{CRoomScene::kKeyUp, -50, CRoomScene::kPanMaxZ},
                 {CRoomScene::kKeyLeft, CRoomScene::kPanMinX, CRoomScene::kPanMaxZ},
                 {CRoomScene::kKeyDown, CRoomScene::kPanMinX, CRoomScene::kPanMinZ},
                 {CRoomScene::kKeyRight, CRoomScene::kPanMaxX, CRoomScene::kPanMinZ}};
    for (const auto& w : walks) {
        scene->OnArrowKeyDown(w.key);
        for (int i = 0; i < 60; ++i)
            Step(100);
        EXPECT_EQ(scene->GetCameraPoint().x, w.x) << w.key;
        EXPECT_EQ(scene->GetCameraPoint().z, w.z) << w.key;
        const D3DXVECTOR3 target = cameras->GetCurrentCamera()->GetTarget();
        EXPECT_EQ(target.x, w.x);
        EXPECT_EQ(target.y, 50);
        EXPECT_EQ(target.z, w.z);
        scene->OnArrowKeyUp(w.key);
        Step(1000);
        EXPECT_EQ(scene->GetCameraPoint().x, w.x); // let go: still
    }
    EXPECT_TRUE(Sent().empty()); // an onlooker never walks
}

TEST_F(RoomSceneTest, AvatarChangeRedressesTheFigureAndShowsTheLovers)
{
    room->localSeat = 0;
    Seat(0, 1);
    SUserInfo* woman = Seat(5, 0);
    Build();
    CAvatar* figure = scene->GetActor(5)->GetAvatar();
    ASSERT_NE(figure->GetPart(1), nullptr);
    // Seat, pose, body shape, skin colour, the eleven shown items: item 0
    // takes the hair off, an empty coat slot gets the default coat.
    Payload change;
    change.u8(5).u8(255).i32(95).i32(2);
    for (std::int32_t item : {900007, 0, 0x7FFFFFFF, 900010, 900011, 900012, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                              0x7FFFFFFF, 0x7FFFFFFF})
        change.i32(item);
    CMsg m = change.Msg(3024);
    ASSERT_TRUE(scene->OnAvatarChangeBC(m));
    EXPECT_EQ(woman->bodyShape, 95);
    EXPECT_EQ(woman->skinColour, 2);
    EXPECT_EQ(woman->wornItems[1], 0);
    EXPECT_EQ(woman->wornItems[2], 900009);
    EXPECT_EQ(scene->GetActor(5)->GetAvatar(), figure); // redressed, not rebuilt
    EXPECT_EQ(figure->GetPart(1), nullptr);
    EXPECT_NE(figure->GetPart(2), nullptr);
    // A look cut short changes nothing.
    CMsg cut = change.Cut(20).Msg(3024);
    EXPECT_FALSE(scene->OnAvatarChangeBC(cut));

    // Pose 254 shows the lovers' effect.
    Payload lovers;
    lovers.u8(5).u8(254).i32(90).i32(0);
    for (int slot = 0; slot < 11; ++slot)
        lovers.i32(0x7FFFFFFF);
    CMsg l = lovers.Msg(3024);
    ASSERT_TRUE(scene->OnAvatarChangeBC(l));
    EXPECT_EQ(scene->GetActor(5)->GetLoversEffect().GetId(), CRoomActor::kLoversEffect);

    // Empty seats and seats past the room are taken without effect.
    for (std::uint32_t seat : {3u, 16u, 200u}) {
        CMsg e = Payload().u8(seat).u8(255).i32(1).i32(1).Msg(3024);
        EXPECT_FALSE(scene->OnAvatarChangeBC(e)) << seat;
    }
}

TEST_F(RoomSceneTest, ClicksOnOverlappingFiguresActOnTheNearest)
{
    room->localSeat = 0;
    room->hostSeat = 0;
    Seat(0, 1, 0, 255, {0, 0, 100});
    Seat(1, 0, 0, 255, {0, 0, 40});
    Seat(2, 1, 0, 255, {0, 0, 70});
    Build();
    std::vector<int> seatActions;
    std::vector<std::string> profiles;
    scene->onSeatAction = [&](std::uint8_t seat) { seatActions.push_back(seat); };
    scene->onProfile = [&](const std::string& name) { profiles.push_back(name); };
    Step(16);
    // A point inside every figure's pick rectangle.
    RECT hit{-100000, -100000, 100000, 100000};
    for (int seat : {0, 1, 2}) {
        const RECT& r = scene->GetActor(seat)->GetPickRect();
        hit = {std::max(hit.left, r.left), std::max(hit.top, r.top), std::min(hit.right, r.right),
               std::min(hit.bottom, r.bottom)};
    }
    ASSERT_LT(hit.left, hit.right);
    ASSERT_LT(hit.top, hit.bottom);
    const std::uint32_t at = std::uint32_t(hit.left) | std::uint32_t(hit.top) << 16;
    input.events = {{8, 0, at, 0}, {5, 0, at, 0}};
    Step(16);
    EXPECT_EQ(seatActions, std::vector<int>{1});
    EXPECT_EQ(profiles, std::vector<std::string>{"player1"});
    EXPECT_TRUE(input.events.empty());

    // The host's own figure in front: nothing to do to a seat.
    scene->GetActor(0)->position.z = 10;
    Relay(0, 2, SActorWalk::kStanding, {0, 0, 10});
    Step(16);
    input.events = {{8, 0, at, 0}};
    Step(16);
    EXPECT_EQ(seatActions, std::vector<int>{1});
    // Nor for a player who is not the host.
    room->hostSeat = 2;
    input.events = {{8, 0, at, 0}};
    Step(16);
    EXPECT_EQ(seatActions, std::vector<int>{1});
}

TEST_F(RoomSceneTest, OnlyTheLocalDancersBubbleTakesTyping)
{
    // Building a figure resets its seat's bubbles, which leaves them
    // read-only; the local player's bound bubble is his to type into.
    room->localSeat = 2;
    FillRoom();
    Build();
    for (int seat = 0; seat < CRoomScene::kDancerSeats; ++seat)
        for (bool man : {true, false})
            EXPECT_EQ(scene->GetBubble(seat, man)->IsEditable(),
                      seat == 2 && scene->GetBubble(seat, man) == scene->GetSeatBubble(seat))
                << seat << man;
    EXPECT_EQ(EditRegistry::GetKeyOpener(), scene->GetSeatBubble(2)->GetEdit()->GetEditCore());

    // So after he leaves the seat and another player takes it, that one's
    // bubble does not.
    scene->RemovePlayer(2, true, true);
    EXPECT_FALSE(scene->GetBubble(2, true)->IsEditable());
    EXPECT_EQ(EditRegistry::GetKeyOpener(), nullptr);
    room->localSeat = 9;
    Seat(2, 1);
    scene->AddPlayer(2);
    ASSERT_NE(scene->GetSeatBubble(2), nullptr);
    EXPECT_FALSE(scene->GetSeatBubble(2)->IsEditable());
}

TEST_F(RoomSceneTest, TheLocalPlayersBellRingsOnceFiveSecondsAfterEntering)
{
    ScopedEnv driver{"SDL_AUDIODRIVER"};
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CSysMusic music;
    ASSERT_TRUE(music.Init());
    CSoundMgr sound;
    sound.InitChannels();
    std::filesystem::create_directories("SE");
    const auto write = [](int effect) {
        std::string name = CSoundMgr::EffectName(effect);
        name.replace(0, 3, "SE/");
        testing_support::WriteFileBytes(name, SilentWav());
    };
    // Only the named bell's sound is there, so that another would be heard
    // as silence; an item outside the bells finds all six and rings none.
    struct Case {
        std::int32_t item;
        int effect;
    } const cases[] = {{2102, 85}, {2104, 87}, {2107, 90}, {2101, -1}, {2108, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::filesystem::remove_all("SE");
        std::filesystem::create_directories("SE");
        for (int effect = 85; effect <= 90; ++effect)
            if (c.effect < 0 || effect == c.effect)
                write(effect);
        platform::ClearPathCache();
        scene.reset();
        room->seats.fill(nullptr);
        players.reset();
        players = std::make_unique<CPlayerMgr>();
        sound.GetEffectSlot(0)->Release();
        room->localSeat = 0;
        Seat(0, 0)->wornItems[9] = c.item;
        Build();
        Step(5000);
        EXPECT_FALSE(sound.GetEffectSlot(0)->HasSound());
        Step(1);
        EXPECT_EQ(sound.GetEffectSlot(0)->HasSound(), c.effect >= 0);
        // Once: a second ring would find no sound any more and leave the
        // slot empty.
        std::filesystem::remove_all("SE");
        platform::ClearPathCache();
        Step(6000);
        EXPECT_EQ(sound.GetEffectSlot(0)->HasSound(), c.effect >= 0);
    }
}

TEST_F(RoomSceneTest, FiguresNearTheCameraAreHidden)
{
    room->localSeat = 0;
    Seat(0, 1, 0, 255, {0, 0, 0});
    Seat(1, 0, 0, 255, {30, 0, -206});
    Build();
    EXPECT_TRUE(scene->GetActor(0)->GetAvatar()->m_visible);
    EXPECT_FALSE(scene->GetActor(1)->GetAvatar()->m_visible); // 34 in front of the eye
    EXPECT_FALSE(scene->GetSeatBubble(1)->IsVisible());
    Relay(1, 0, SActorWalk::kWalking, {30, 0, -205});
    Step(16);
    EXPECT_TRUE(scene->GetActor(1)->GetAvatar()->m_visible);
}

TEST_F(RoomSceneTest, PortraitsShowTheDancersFaces)
{
    SetArcFolder("Datas\\UI.bin");
    ui->CreateMainScreen("Room\\QelRoom.xml");
    ClearArcFolder();
    room->localSeat = 0;
    FillRoom();
    room->seats[5] = nullptr;
    Build();
    scene->DrawPortraits();
    for (int seat = 0; seat < CRoomScene::kDancerSeats; ++seat) {
        CCtlBase* view = screen_ui::Find("AvatarView" + std::to_string(seat + 1));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->IsVisible(), seat != 5) << seat;
        if (seat != 5) {
            EXPECT_EQ(view->m_picture, scene->GetPortrait(seat));
        }
    }
    // The portrait holds the dancer's face.
    const auto texture = CTextureMgr::GetInstance()->GetD3DTexture(scene->GetPortrait(0));
    ASSERT_NE(texture, nullptr);
    platform::Image face;
    std::shared_ptr<platform::D3D9Surface> screen;
    m_render->GetRenderTarget(0, screen);
    m_render->SetRenderTarget(0, texture->GetSurfaceLevel(0));
    ASSERT_TRUE(m_render->GetDevice()->ReadRenderTarget(face));
    m_render->SetRenderTarget(0, screen);
    EXPECT_EQ(face.width, CRoomScene::kPortraitWidth);
    int covered = 0;
    for (std::uint32_t pixel : face.pixels)
        covered += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(covered, int(face.pixels.size()) / 10);
}

} // namespace
