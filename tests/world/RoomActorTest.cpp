// The room actor: its emote words and voices, walking over a walk mask with
// blocked cells against a fake frame clock, facing and arriving, the camera
// following the local actor, the pick rectangle and the three click lists,
// the lovers effect, a typed line on the room's chat path (a flooding line
// refused), and an actor without a figure.
#include "world/RoomActor.h"

#include "2DControl/BitSet.h"
#include "2DControl/CtlBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/Hierarchy.h"
#include "System/InputMap.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "platform/AudioMixer.h"
#include "platform/Gbk.h"
#include "platform/PathResolver.h"
#include "System/RenderSysD3D.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/System/ScreenTest.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/game/Payload.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/world/FigureScene.h"
#include "tests/world/SceneLightNode.h"
#include "world/Avatar.h"
#include "world/DressTable.h"
#include "world/EffectSys.h"
#include "world/MotionMgr.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>


namespace {

// A walk mask open everywhere but the given cells (column gx, row gz).
struct Cell {
    int gx, gz;
};
std::unique_ptr<CBitSet> Mask(const std::vector<Cell>& blocked)
{
    constexpr std::uint32_t bits = CRoomActor::kMaskWidth * CRoomActor::kMaskHeight;
    const std::uint32_t words = (bits + 31) / 32;
    std::vector<std::uint32_t> w(words, 0xFFFFFFFFu);
    for (const Cell& c : blocked) {
        const std::uint32_t bit = std::uint32_t(c.gz * CRoomActor::kMaskWidth + c.gx);
        w[bit / 32] &= ~(1u << (bit % 32));
    }
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(bits);
    put(words);
    put(0);
    for (std::uint32_t v : w)
        put(v);
    auto mask = std::make_unique<CBitSet>();
    EXPECT_TRUE(mask->Read(bytes, bits));
    return mask;
}

} // namespace

TEST(RoomActorWords, EmoteWordsMatchWholeLinesIgnoringCase)
{
    struct Case {
        std::string text;
        int sex, want;
    };
    const Case cases[] = {
        {"HELLO", 1, 4},        {"hello", 0, 4},   {"hello there", 1, -1}, {"88", 1, 6},
        {"88", 0, 5},           {"kick", 1, 7},    {"Kick", 0, 7},         {"aoao", 0, 0},
        {"aoao", 1, -1},        {"go", 1, 0},      {"", 1, -1},            {gbk::FromUtf8("哈哈"), 1, 1},
        {gbk::FromUtf8("晕"), 1, 5}, {gbk::FromUtf8("难过"), 0, 6}, {gbk::FromUtf8("难过"), 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRoomActor::FindEmote(c.text, c.sex), c.want) << gbk::ToUtf8(c.text) << " " << c.sex;
    EXPECT_EQ(CRoomActor::VoiceFile(0, true), "SE\\MAN_0.wav");
    EXPECT_EQ(CRoomActor::VoiceFile(6, false), "SE\\WOMAN_6.wav");
    EXPECT_EQ(CRoomActor::VoiceFile(7, true), "");
    EXPECT_EQ(CRoomActor::VoiceFile(-1, false), "");
}

TEST(RoomActorWalking, WalksAroundBlockedCellsFacesAndArrives)
{
    testing_support::FakeClock clock(1000);
    CFrameTimer timer;
    const auto at = [&](std::uint32_t ms) {
        clock.Set(ms);
        timer.Update();
    };
    // x = 0 is column 444 (444.4 in); z = 0 is row 262 (262.3 down). The
    // cells just right of x 10 on row 262 are blocked.
    auto mask = Mask({{455, 262}, {456, 262}});
    SUserInfo player;
    player.sex = 1;
    player.actorAction = 3;
    CRoomActor actor(&player, nullptr, mask.get());
    EXPECT_TRUE(actor.CanWalkTo({0, 0, 0}));
    EXPECT_FALSE(actor.CanWalkTo({10.7f, 0, 0}));
    EXPECT_FALSE(actor.CanWalkTo({-444.5f, 0, 0}));
    EXPECT_FALSE(actor.CanWalkTo({303.6f, 0, 0}));
    EXPECT_FALSE(actor.CanWalkTo({0, 0, 262.4f}));
    EXPECT_FALSE(actor.CanWalkTo({0, 0, -262.71f}));
    EXPECT_TRUE(actor.CanWalkTo({0, 0, -262.6f}));

    // Right at 0.06 units a millisecond: 100 ms to x 6, then the step into
    // the blocked cells is refused and the actor walks on the spot.
    actor.StartWalk(3);
    EXPECT_EQ(actor.walking, 1);
    at(1100);
    actor.UpdateWalk();
    EXPECT_FLOAT_EQ(actor.position.x, 6);
    EXPECT_FLOAT_EQ(actor.GetFacing(), 270);
    at(1200);
    actor.UpdateWalk();
    EXPECT_FLOAT_EQ(actor.position.x, 6);
    EXPECT_EQ(actor.walking, 1);

    // Round the block: up, then right past it and stop at a target.
    actor.StartWalk(0); // walking without a target: only the direction changes
    at(1300);
    actor.UpdateWalk();
    EXPECT_FLOAT_EQ(actor.position.z, 6);
    EXPECT_FLOAT_EQ(actor.GetFacing(), 180);
    actor.CheckArrive({6, 0, 6}); // equal counts as reached
    EXPECT_EQ(actor.walking, 0);
    actor.StartWalk(3);
    at(1400);
    actor.CheckArrive({15, 0, 6});
    EXPECT_TRUE(actor.HasTarget());
    for (std::uint32_t t = 1416; t <= 1600; t += 16) {
        at(t);
        actor.UpdateWalk();
    }
    EXPECT_EQ(actor.walking, 0);
    EXPECT_FALSE(actor.HasTarget());
    EXPECT_FLOAT_EQ(actor.position.x, 15);
    EXPECT_FLOAT_EQ(actor.position.z, 6);
    at(1600);

    // A passed position stops the walk there at once; a pending target is
    // dropped by a new start.
    actor.StartWalk(1);
    at(1700);
    actor.UpdateWalk();
    EXPECT_FLOAT_EQ(actor.position.x, 9);
    actor.CheckArrive({12, 0, 6});
    EXPECT_EQ(actor.walking, 0);
    EXPECT_FLOAT_EQ(actor.position.x, 12);
    actor.StartWalk(2);
    actor.CheckArrive({12, 0, -50});
    EXPECT_TRUE(actor.HasTarget());
    actor.walkRequestSent = 1;
    actor.StartWalk(2);
    EXPECT_FALSE(actor.HasTarget());
    EXPECT_EQ(actor.walking, 1);
    EXPECT_EQ(actor.walkRequestSent, 0);
}

TEST(RoomActorWithoutFigure, StandsOffScreenWithAnEmptyPickRectangle)
{
    CCameraMgr cameras;
    SUserInfo player;
    CRoomActor actor(&player, nullptr, nullptr);
    actor.depth = 5;
    D3DXVECTOR3 point;
    actor.GetScreenPos(&point);
    EXPECT_EQ(point.x, CRoomActor::kOffScreen);
    EXPECT_EQ(point.y, CRoomActor::kOffScreen);
    EXPECT_EQ(actor.depth, 0);
    const RECT& r = actor.GetPickRect();
    EXPECT_EQ(r.left, r.right);
    EXPECT_EQ(r.top, r.bottom);
    actor.Update();
    actor.UpdateLoversEffect();
    actor.UpdateIdle();
    actor.CheckMouse();
}

namespace {

class TestInputMap : public CInputMap {
public:
    const std::vector<InputEvent>& GetEvents() const override { return events; }
    std::vector<InputEvent> events;
};

InputEvent Mouse(std::uint32_t type, int x, int y) { return {type, 0, std::uint32_t(x) | std::uint32_t(y) << 16, 0}; }

class RoomActorBase : public FigureSceneTest {
protected:
    RoomActorBase(int width, int height) : FigureSceneTest(width, height, 4.0f / 3.0f) {}
    void SetUp() override
    {
        FigureSceneTest::SetUp();
        if (IsSkipped())
            return;
        mask = Mask({});
        player.sex = 1;
        player.bodyShape = 110;
        for (int slot = 0; slot < 6; ++slot)
            player.wornItems[slot] = 900001 + slot;
        std::srand(1);
        GlobalRandom().seed(5489u); // the effects' variations
    }
    void TearDown() override
    {
        actor.reset();
        others.clear();
        FigureSceneTest::TearDown();
    }
    std::unique_ptr<CRoomActor> NewActor(const SUserInfo& record)
    {
        SetArcFolder("Datas\\Avatar.bin");
        CAvatar* avatar = CreateAvatar(record);
        ClearArcFolder();
        EXPECT_NE(avatar, nullptr);
        if (avatar)
            queue->GetRoot()->AddChild(avatar);
        return std::make_unique<CRoomActor>(&record, avatar, mask.get());
    }
    void MakeActor() { actor = NewActor(player); }
    void Frame(std::uint32_t ms)
    {
        clock->Set(ms);
        timer->Tick();
        actor->UpdateLoversEffect();
        actor->UpdateWalk();
        actor->Update();
        actor->UpdateIdle();
        queue->UpdateScene();
        effects->Update();
    }
    CAnimController* Controller() { return actor->GetAvatar()->GetSkeleton()->GetAnimController(); }

    std::unique_ptr<CBitSet> mask;
    SUserInfo player;
    std::unique_ptr<CRoomActor> actor;
    std::vector<std::unique_ptr<CRoomActor>> others;
};

class RoomActorTest : public RoomActorBase {
protected:
    RoomActorTest() : RoomActorBase(0, 0) {}
};

} // namespace

TEST_F(RoomActorTest, EmotesPlayTheirMotionAndVoiceThenRest)
{
    MakeActor();
    Frame(1016);
    actor->PlayChatAction("HELLO");
    EXPECT_EQ(actor->chatActionRunning, 1);
    EXPECT_EQ(Controller()->m_motion, motions->GetMotion(24, 4, 1));
    EXPECT_EQ(Controller()->m_loop, 0);
    EXPECT_EQ(actor->GetLastVoice(), "SE\\MAN_4.wav");
    actor->PlayChatAction("kick"); // one emote at a time
    EXPECT_EQ(Controller()->m_motion, motions->GetMotion(24, 4, 1));
    std::uint32_t t = 1016;
    while (actor->chatActionRunning && t < 20000)
        Frame(t += 16);
    EXPECT_EQ(actor->chatActionRunning, 0);
    actor->PlayChatAction("kick");
    EXPECT_EQ(Controller()->m_motion, motions->GetMotion(24, 7, 1));
    EXPECT_EQ(actor->GetLastVoice(), ""); // emote 7 has no voice
    actor->PlayChatAction("hello you");
    EXPECT_EQ(Controller()->m_motion, motions->GetMotion(24, 7, 1));

    // A walk ends the emote; arriving rests, by the record's pose.
    player.roomPose = 1;
    actor->StartWalk(3);
    EXPECT_EQ(actor->chatActionRunning, 0);
    EXPECT_EQ(Controller()->m_motion, motions->GetMotion(29, 0, 1));
    Frame(t += 100);
    actor->CheckArrive(actor->position);
    EXPECT_EQ(Controller()->m_motion, motions->GetMotion(17, 0, 1));
    EXPECT_EQ(Controller()->m_loop, 1);
}

TEST_F(RoomActorTest, TheLocalActorSteersTheCamera)
{
    MakeActor();
    actor->isLocal = 1;
    struct Case {
        D3DXVECTOR3 at, eye, target;
    };
    const Case cases[] = {
        {{200, 0, 0}, {95, 120, -240}, {95, 50, 0}},
        {{-300, 0, -300}, {-115, 120, -421}, {-115, 50, -181}},
        {{10, 0, 20}, {10, 120, -220}, {10, 50, 20}},
    };
    std::uint32_t t = 1000;
    for (const Case& c : cases) {
        actor->position = c.at;
        Frame(t += 16);
        const CCamera& camera = *cameras->GetCurrentCamera();
        EXPECT_FLOAT_EQ(camera.GetEye().x, c.eye.x);
        EXPECT_FLOAT_EQ(camera.GetEye().z, c.eye.z);
        EXPECT_FLOAT_EQ(camera.GetTarget().x, c.target.x);
        EXPECT_FLOAT_EQ(camera.GetTarget().y, c.target.y);
        EXPECT_FLOAT_EQ(camera.GetTarget().z, c.target.z);
    }
    // Another player's actor leaves the camera alone.
    actor->isLocal = 0;
    actor->position = {50, 0, 50};
    Frame(t += 16);
    EXPECT_FLOAT_EQ(cameras->GetCurrentCamera()->GetEye().x, 10);
}

TEST_F(RoomActorTest, ClicksInsideThePickRectangleFireTheirLists)
{
    MakeActor();
    Frame(1016);
    D3DXVECTOR3 head;
    actor->GetScreenPos(&head);
    const RECT r = actor->GetPickRect();
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
    EXPECT_GE(head.x, r.left);
    EXPECT_LT(head.x, r.right);
    EXPECT_NEAR(actor->depth, 330, 10);

    int left = 0, right = 0, twice = 0;
    struct Counter {
        int* n;
        CRoomActor* self;
        void Hit(CRoomActor* who)
        {
            if (who == self)
                ++*n;
        }
    };
    Counter l{&left, actor.get()}, rr{&right, actor.get()}, d{&twice, actor.get()};
    actor->leftClickList.Add(MakeDelegate(&l, &Counter::Hit));
    actor->rightClickList.Add(MakeDelegate(&rr, &Counter::Hit));
    actor->doubleClickList.Add(MakeDelegate(&d, &Counter::Hit));
    TestInputMap input;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    input.events = {Mouse(1, r.left - 5, cy), Mouse(4, cx, cy), // pressed outside, released inside
                    Mouse(5, cx, cy),        Mouse(8, cx, cy),
                    Mouse(4, r.right, cy),   Mouse(4, cx, r.bottom), Mouse(4, r.left, r.top)};
    actor->CheckMouse();
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(twice, 1);
}

TEST_F(RoomActorTest, LoversEffectFollowsTheFeetAndStopsWithTheActor)
{
    MakeActor();
    actor->position = {30, 0, 40};
    actor->SetFacing(1);
    actor->ShowLoversEffect(0, false);
    ASSERT_EQ(actor->GetLoversEffect().GetId(), CRoomActor::kLoversEffect);
    const std::uint64_t token = actor->GetLoversEffect().GetToken();
    EXPECT_FALSE(effects->IsInstanceFinished(token));
    actor->StartWalk(1);
    Frame(1016);
    Frame(1032);
    actor->UpdateLoversEffect(); // the screens place it ahead of the frame's walk
    const SBone* root = actor->GetAvatar()->GetSkeleton()->FindBone("Bip01");
    EXPECT_EQ(actor->GetLoversEffect().GetPosition(), D3DXVECTOR3(root->world(3, 0), 0.1f, root->world(3, 2)));
    EXPECT_EQ(actor->GetLoversEffect().GetRotation(), D3DXVECTOR3(0, 90, 0));
    EXPECT_EQ(actor->GetLoversEffect().GetScale(), D3DXVECTOR3(20, 20, 20));
    actor.reset();
    EXPECT_TRUE(effects->IsInstanceFinished(token));
}

TEST_F(RoomActorTest, TypedLinesTakeTheRoomChatPath)
{
    RecordingNet net;
    CPlayerMgr players;
    CChatHelper chat;
    MakeActor();
    clock->Set(10000);
    timer->Update();
    actor->OnChatEntered(nullptr, "hi");
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(RecordingNet::Frame(net.sent[0]), (std::vector<std::uint8_t>{0x07, 0x00, 0xC3, 0x0B, 'h', 'i', 0x00}));
    // The same line a second later floods and goes nowhere.
    clock->Set(11000);
    timer->Update();
    actor->OnChatEntered(nullptr, "hi");
    EXPECT_EQ(net.sent.size(), 1u);
    clock->Set(13500);
    timer->Update();
    actor->OnChatEntered(nullptr, "hi");
    EXPECT_EQ(net.sent.size(), 2u);
}

TEST_F(RoomActorTest, TheBoundBubbleSendsOnlyWhileTheActorLives)
{
    RecordingNet net;
    CPlayerMgr players;
    CChatHelper chat;
    clock->Set(10000);
    timer->Update();
    CCtlBubble bubble;
    {
        MakeActor();
        actor->isLocal = 1;
        bubble.GetEdit()->SetEnabled(false);
        actor->BindView(&bubble);
        EXPECT_FALSE(bubble.GetEdit()->IsDisabled());
        bubble.GetSendList().Fire2(&bubble, "hey");
        ASSERT_EQ(net.sent.size(), 1u);
        EXPECT_EQ(RecordingNet::Frame(net.sent[0]),
                  (std::vector<std::uint8_t>{0x08, 0x00, 0xC3, 0x0B, 'h', 'e', 'y', 0x00}));
        actor.reset();
    }
    // The actor is gone: its delegate went with it.
    clock->Set(20000);
    timer->Update();
    bubble.GetSendList().Fire2(&bubble, "later");
    EXPECT_EQ(net.sent.size(), 1u);

    // Another player's bubble has no typing field to use.
    MakeActor();
    actor->BindView(&bubble);
    EXPECT_TRUE(bubble.GetEdit()->IsDisabled());
    actor.reset();
}

namespace {

constexpr int kDrawWidth = 400, kDrawHeight = 300;

class RoomActorDrawTest : public RoomActorBase {
protected:
    RoomActorDrawTest() : RoomActorBase(kDrawWidth, kDrawHeight) {}
    platform::Image Picture()
    {
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF283848, 1.0f);
        m_render->SetAmbient(110, 110, 110);
        m_render->SetViewMatrix(cameras->GetViewMatrix());
        m_render->SetProjectionMatrix(&cameras->GetProjectionMatrix());
        queue->Render();
        effects->Render(1);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        for (auto& p : frame.pixels)
            p |= 0xFF000000;
        return frame;
    }
};

} // namespace

TEST_F(RoomActorDrawTest, AWalkBlockedByTheMaskAndAnEmoteWithTheLoversEffect)
{
    cameras->GetDefaultCamera().InitFixed({0, 150, -420}, {0, 70, 0});
    cameras->Update();
    // Column 424 is x = -20: the man walking right from x = -90 stops short
    // of it and walks on the spot.
    std::vector<Cell> wall;
    for (int row = 250; row < 275; ++row)
        wall.push_back({424, row});
    mask = Mask(wall);
    player.actorAction = 3;
    MakeActor();
    actor->position = {-90, 0, 0};
    SUserInfo woman;
    woman.sex = 0;
    woman.bodyShape = 90;
    for (int slot = 0; slot < 6; ++slot)
        woman.wornItems[slot] = 900007 + slot;
    woman.actorAction = 2;
    others.push_back(NewActor(woman));
    CRoomActor& her = *others.back();
    her.position = {60, 0, 0};
    her.SetFacing(2);
    her.ShowLoversEffect(0, false);

    std::uint32_t t = 1000;
    const auto runTo = [&](std::uint32_t to) {
        while (t < to) {
            t += 16;
            clock->Set(t);
            timer->Tick();
            for (CRoomActor* a : {actor.get(), &her}) {
                a->UpdateLoversEffect();
                a->UpdateWalk();
                a->Update();
                a->UpdateIdle();
            }
            queue->UpdateScene();
            effects->Update();
        }
    };
    runTo(1016);
    actor->StartWalk(3);
    her.PlayChatAction("hello");
    std::vector<platform::Image> frames;
    for (std::uint32_t at : {1400u, 2200u, 3000u}) {
        runTo(at);
        frames.push_back(Picture());
    }
    EXPECT_LT(actor->position.x, -20.4f);
    EXPECT_GT(actor->position.x, -21.4f);
    EXPECT_EQ(actor->walking, 1);
    platform::Image strip;
    strip.width = kDrawWidth * 3;
    strip.height = kDrawHeight;
    strip.pixels.resize(std::size_t(strip.width) * kDrawHeight);
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (int y = 0; y < kDrawHeight; ++y)
            for (int x = 0; x < kDrawWidth; ++x)
                strip.pixels[std::size_t(y) * strip.width + i * kDrawWidth + x] = frames[i].At(x, y);
    EXPECT_TRUE(render_test::MatchesReference(strip, "room_actors.png", 8));
}

// The lovers' effect on a woman standing at the origin under the room
// camera: the heart beating over her head, small hearts rising round her
// and the glow at her feet.
TEST_F(RoomActorDrawTest, TheLoversEffectUnderTheRoomCamera)
{
    cameras->GetDefaultCamera().InitFixed({0, 65, -240}, {0, 20, 200});
    cameras->Update();
    SUserInfo woman;
    woman.sex = 0;
    woman.bodyShape = 90;
    for (int slot = 0; slot < 6; ++slot)
        woman.wornItems[slot] = 900007 + slot;
    others.push_back(NewActor(woman));
    CRoomActor& her = *others.back();
    her.position = {0, 0, 0};
    her.SetFacing(2);
    her.ShowLoversEffect(0, false);
    std::vector<platform::Image> frames;
    std::uint32_t t = 1000;
    for (std::uint32_t at : {1300u, 1900u, 2500u}) {
        while (t < at) {
            t += 16;
            clock->Set(t);
            timer->Tick();
            her.UpdateLoversEffect();
            her.Update();
            queue->UpdateScene();
            effects->Update();
        }
        frames.push_back(Picture());
    }
    EXPECT_TRUE(render_test::MatchesReference(render_test::SideBySide(frames), "room_actor_lovers.png", 8));
}

TEST_F(RoomActorTest, AStandingActorSometimesPlaysAnIdleVariation)
{
    MakeActor();
    // A seed whose first draw varies (above 50) and one whose first does not.
    std::vector<unsigned> seeds(2, 0);
    for (unsigned s = 1; !seeds[0] || !seeds[1]; ++s) {
        std::srand(s);
        seeds[std::rand() % 100 > 50 ? 1 : 0] = s;
    }
    std::uint32_t t = 1000;
    for (int varies : {0, 1}) {
        actor->StartWalk(3);
        Frame(t += 16);
        actor->CheckArrive(actor->position); // stops and rests, looping
        ASSERT_EQ(Controller()->m_loop, 1);
        std::srand(seeds[std::size_t(varies)]);
        Frame(t += 16); // the rest motion's start counts as a wrap once its first frame is past
        Frame(t += 16);
        EXPECT_EQ(actor->IsIdleVariation(), varies == 1) << varies;
        EXPECT_EQ(Controller()->m_loop, varies ? 0 : 1) << varies;
        if (!varies)
            continue;
        // Once it has played, the rest motion loops again.
        for (int i = 0; i < 1000 && actor->IsIdleVariation(); ++i)
            Frame(t += 16);
        EXPECT_FALSE(actor->IsIdleVariation());
        EXPECT_EQ(Controller()->m_loop, 1);
        EXPECT_EQ(Controller()->m_motion, motions->GetMotion(0, 0, 1));
    }
}

namespace {

// A mono 16-bit WAV of `frames` silent frames at 22050 Hz, its header
// written field by field.
std::string SilentWav(std::uint32_t frames)
{
    std::string out;
    const auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint32_t v) {
        out.push_back(char(v));
        out.push_back(char(v >> 8));
    };
    text("RIFF");
    u32(36 + frames * 2);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(22050); // rate
    u32(44100); // bytes a second
    u16(2);     // block
    u16(16);    // bits
    text("data");
    u32(frames * 2);
    out.resize(out.size() + frames * 2, '\0');
    return out;
}

} // namespace

TEST_F(RoomActorTest, EmoteVoicesPlayAtTheSoundEffectVolume)
{
    std::filesystem::create_directories("SE");
    testing_support::WriteFileBytes("SE/MAN_4.wav", SilentWav(22050));
    testing_support::WriteFileBytes("SE/MAN_1.wav", SilentWav(22050));
    platform::ClearPathCache();
    CSysMusic music;
    ASSERT_TRUE(music.Init());
    CSoundMgr sound;
    sound.InitChannels();
    sound.SetSeVolume(102, 1);
    MakeActor(); // its voice player takes its slot from the audio system
    actor->PlayChatAction("hello");
    const CSysChannel* slot = actor->GetVoice().GetSlot();
    ASSERT_TRUE(slot->HasSound());
    EXPECT_FLOAT_EQ(music.GetMixer()->GetVolume(slot->GetChannel()), 0.4f);

    // A changed effect volume holds for the next voice.
    sound.SetSeVolume(51, 1);
    actor->chatActionRunning = 0;
    actor->PlayChatAction(gbk::FromUtf8("哈哈"));
    EXPECT_EQ(actor->GetLastVoice(), "SE\\MAN_1.wav");
    ASSERT_TRUE(slot->HasSound());
    EXPECT_FLOAT_EQ(music.GetMixer()->GetVolume(slot->GetChannel()), 0.2f);
    actor.reset(); // before the audio system
}

TEST_F(RoomActorTest, ShowChatPutsTheLineInTheBubbleUntilItsTimeIsUp)
{
    CFontMgr fonts;
    fonts.SetFactory(new CFontFactoryD3DWin);
    fonts.InitDefaultFont();
    ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
    CUIPicMgr pictures;
    pictures.LoadPics("Bubble2\\");
    CCtlStatic panel;
    auto* bubble = new CCtlBubble; // a child of the panel
    bubble->SetFolder("Bubble2\\");
    bubble->GetEdit()->SetLimitText(50);
    const RECT home{-20, -220, 151, -109};
    ASSERT_TRUE(bubble->Create(&home, &panel, true));

    // Without a bubble a line goes nowhere.
    MakeActor();
    actor->ShowChat("lost");
    EXPECT_EQ(bubble->GetCount(), 0);

    // The local player was typing: the line closes the typing field first.
    actor->isLocal = 1;
    actor->BindView(bubble);
    bubble->SelectStyle(0);
    bubble->GetEdit()->SetVisible(true);
    std::uint32_t t = 1000;
    Frame(t += 16);
    actor->ShowChat("hello");
    EXPECT_FALSE(bubble->GetEdit()->IsVisible());
    EXPECT_EQ(bubble->GetStyle(), -1);
    ASSERT_EQ(bubble->GetCount(), 1);
    EXPECT_EQ(bubble->GetBubble(0)->GetLabel()->GetText(), "hello");
    EXPECT_TRUE(bubble->GetBubble(0)->IsVisible());

    // It stays above the head while the actor walks, for the bubble's
    // lifetime, then goes.
    actor->StartWalk(3);
    const float startX = bubble->m_x;
    for (std::uint32_t end = t + 9900; t < end;) {
        Frame(t += 100);
        panel.Update();
    }
    EXPECT_EQ(bubble->GetCount(), 1);
    EXPECT_GT(bubble->m_x, startX);
    // Its box hangs 109 to 220 pixels over the head, the typing field and
    // pictures inside it; placed on the head point, the box stood at the
    // dancer's feet and the field off the screen.
    const D3DXVECTOR3 head = actor->GetScreenPos();
    EXPECT_EQ(bubble->m_x, head.x - 20);
    EXPECT_EQ(bubble->m_y, head.y - 220);
    EXPECT_EQ(bubble->GetEdit()->m_x, 0);
    EXPECT_EQ(bubble->GetEdit()->m_y, 0);
    EXPECT_EQ(bubble->GetOpeningPicture()->m_y, 0);
    Frame(t += 200);
    panel.Update();
    EXPECT_EQ(bubble->GetCount(), 0);
    actor.reset();
    panel.DeleteChildren();
    fonts.Shutdown();
}
