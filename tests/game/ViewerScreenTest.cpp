// The two viewer screens of developer builds, and the replay screen of the
// menu's replay row, run the way the client runs them: the game object's
// frames on a real device over the sample installation, keys and mouse
// clicks handed through the window's messages to the input manager, the
// screens reached from the developer menu. The avatar viewer's part list is
// the installation's loose file or one written by the test. Pictures are
// compared with tests/data references.
#if TARNWICK_DEV_SCREENS

#include "State/StateAvatarShow.h"
#include "State/StateMyHouse.h"
#include "State/StateReplay.h"
#include "State/StateSceneView.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "Note/Replay.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/FreeCamera.h"
#include "System/GameApp.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/Mesh.h"
#include "System/Model.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/BGMgr.h"
#include "game/GameNetHandler.h"
#include "game/RoomState.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "game/msg/GameplayMsg.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/System/ScreenTest.h"
#include "tests/game/TestScreen.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/EffectSys.h"
#include "world/Stage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using render_test::MatchesReference;
using testing_support::BuiltProgram;
using testing_support::WriteFileBytes;

namespace {

constexpr int kTolerance = 8;
constexpr std::uint32_t kFrameMs = 20;

// Where the lists of the avatar viewer's layout put their rows.
constexpr int kListX = 650, kGenderTop = 42, kTypeTop = 122, kModelTop = 282, kRowHeight = 20;
enum TypeRow { kHair = 0, kHead = 1, kHand = 2, kBody = 3, kLeg = 4, kFoot = 5 };

class ViewerScreenTest : public ScreenTest {
protected:
    ViewerScreenTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(InstallSample(Dir()));
        std::filesystem::create_directories("datas");
        std::filesystem::copy_file(BuiltProgram("install") / "datas" / "dress.txt", "datas/dress.txt");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        clock.Set(now);
        frameTimer.Update();
        // The stages' animations run on one state the whole process keeps,
        // which earlier tests have moved on.
        CStage::ResetAnimation();
        // What a screen before the menu left current: a fixed camera in
        // front of the figure's place.
        appCamera.InitFixed({0, 100, -420}, {0, 90, 0});
        cameras.SetAspect(800.0f / 600.0f);
        cameras.ChangeCamera(&appCamera);
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        ASSERT_NE(fonts.GetDefaultFont(), 0u) << "no CJK font installed";
        ASSERT_TRUE(music.Init());
        sound.InitChannels();
        input.Initialize();
        game.Init();
        ui.Initialize();
        effects.Init();
        // Which background a developer build shows behind the menu is not
        // under test: no background scene.
        net.SetConnected(true);
        CBGMgr::GetInstance()->ChangeScene(8);
        CStateMgr::GetInstance()->ChangeState(16);
        ASSERT_TRUE(RunUntil(16));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            game.Shutdown();
            ui.Shutdown();
            effects.ReleaseAll();
            CCtlAvtShow::ReleaseHierarchy();
            fonts.Shutdown();
            input.Shutdown();
            CloseSampleInstall();
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
        }
        ScreenTest::TearDown();
    }

    // The window's messages, then one frame of the client.
    void Frame()
    {
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m))
            input.OnWindowMessage(m);
        now += kFrameMs;
        clock.Set(now);
        input.Update();
        game.Tick();
    }
    static CStateMgr& States() { return *CStateMgr::GetInstance(); }
    // Frames until the screen runs; false when it does not within a while.
    bool RunUntil(std::int32_t screen)
    {
        for (int i = 0; i < 300; ++i) {
            if (States().GetCurrentStateId() == screen && States().GetCurrentState()->GetPhase() == IState::kRunning)
                return true;
            Frame();
        }
        return false;
    }
    static void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    // A key pressed and released within one frame.
    void Press(SDL_Scancode scancode)
    {
        Key(scancode, true);
        Frame();
        Key(scancode, false);
        Frame();
    }
    // A key held for `frames` frames.
    void Hold(SDL_Scancode scancode, int frames)
    {
        Key(scancode, true);
        for (int i = 0; i < frames; ++i)
            Frame();
        Key(scancode, false);
        Frame();
    }
    // A left click at a screen point, over two frames.
    void Click(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        Frame();
        for (bool down : {true, false}) {
            e = SDL_Event{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
            Frame();
        }
    }
    void ClickRow(int top, int row) { Click(kListX, top + row * kRowHeight + kRowHeight / 2); }
    // From the menu, Down `downs` times and Enter; true once the screen runs.
    bool OpenFromMenu(int downs, std::int32_t screen)
    {
        for (int i = 0; i < downs; ++i)
            Press(SDL_SCANCODE_DOWN);
        Press(SDL_SCANCODE_RETURN);
        return RunUntil(screen);
    }
    CStateAvatarShow* AvatarViewer() { return dynamic_cast<CStateAvatarShow*>(States().GetCurrentState()); }
    CCtlListCtrl* List(const char* name) { return dynamic_cast<CCtlListCtrl*>(ui.FindControl(name)); }
    // The rows of a list's first column.
    std::vector<std::string> Rows(const char* name)
    {
        std::vector<std::string> rows;
        CCtlListCtrl* list = List(name);
        for (int i = 0; list && i < list->GetRowCount(); ++i) {
            std::string text;
            list->GetCellText(i, 0, text);
            rows.push_back(text);
        }
        return rows;
    }
    // The slot of the viewer's figure wears the model of that file; "" for
    // an empty slot.
    bool Wears(int slot, const std::string& file)
    {
        const CAvatar* avatar = AvatarViewer() ? AvatarViewer()->GetAvatar() : nullptr;
        const CModelInstance* part = avatar ? avatar->GetPart(slot) : nullptr;
        if (file.empty())
            return avatar && !part;
        SetArcFolder("Datas\\Avatar.bin");
        CMesh* mesh = resources.LoadMesh(file);
        const bool same = part && mesh && part->GetMesh() == mesh;
        if (mesh)
            ReleaseResource(mesh);
        return same;
    }
    // The last frame the client drew.
    platform::Image Shot()
    {
        platform::Image image;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(image));
        for (auto& pixel : image.pixels)
            pixel |= 0xFF000000;
        return image;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frameTimer;
    CNormalTimer gameClock;
    CCameraMgr cameras;
    CCamera appCamera;
    CGameNetHandler net;
    CInputMgrDInput input;
    CUIPicMgr pictures;
    CFontMgr fonts;
    CQelUIMgr ui;
    CResourceMgr resources;
    CSysMusic music;
    CSoundMgr sound;
    CEffectSys effects;
    // The login screen is not under test.
    test_screen::Registration login{{1}};
    CGameApp game;
};

} // namespace

TEST_F(ViewerScreenTest, TheAvatarViewerDressesTheFigureFromItsLists)
{
    ASSERT_TRUE(OpenFromMenu(1, 17));
    ASSERT_NE(AvatarViewer(), nullptr);
    // A boy in the six default parts, under the scene's root.
    EXPECT_EQ(AvatarViewer()->GetAvatar()->GetParent(), CRenderQueue::GetInstance()->GetRoot());
    const char* const boy[] = {"m0007_head.msh",  "m0007_hair.msh", "m0007_upper.msh",
                               "m0007_under.msh", "m0007_glove.msh", "m0007_foot.msh"};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_TRUE(Wears(slot, boy[slot])) << slot;
    EXPECT_EQ(Rows("Gender"), (std::vector<std::string>{"boy", "girl"}));
    EXPECT_EQ(Rows("PartType"), (std::vector<std::string>{"hair", "head", "hand", "body", "leg", "foot"}));
    EXPECT_TRUE(Rows("PartModel").empty());
    // The frame that opened the screen was seen through the menu's camera.
    Frame();
    EXPECT_TRUE(MatchesReference(Shot(), "viewer_avatar_boy.png", kTolerance));

    // The figure is seen through the screen's own free camera, which
    // follows its keys.
    EXPECT_EQ(cameras.GetCurrentCamera(), AvatarViewer()->GetCamera());
    const D3DXVECTOR3 forward = AvatarViewer()->GetCamera()->GetForward();
    Hold(SDL_SCANCODE_L, 10);
    const D3DXVECTOR3 turned = AvatarViewer()->GetCamera()->GetForward();
    EXPECT_GT(std::abs(turned.x - forward.x) + std::abs(turned.z - forward.z), 0.05f);

    // A part type lists the boy's models of its slot; a model goes on.
    ClickRow(kTypeTop, kBody);
    EXPECT_EQ(Rows("PartModel"), (std::vector<std::string>{"m0007_upper.msh", "sample_man_coat.msh"}));
    ClickRow(kModelTop, 1);
    EXPECT_TRUE(Wears(2, "sample_man_coat.msh"));
    ClickRow(kTypeTop, kHair);
    ClickRow(kModelTop, 1);
    EXPECT_TRUE(Wears(1, "sample_man_hair.msh"));
    EXPECT_TRUE(MatchesReference(Shot(), "viewer_avatar_parts.png", kTolerance));

    // The girl: a new figure in her defaults, nothing chosen kept, no models
    // listed until a part type is chosen again.
    const CAvatar* before = AvatarViewer()->GetAvatar();
    ClickRow(kGenderTop, 1);
    EXPECT_NE(AvatarViewer()->GetAvatar(), before);
    EXPECT_TRUE(Wears(1, "w0007_hair.msh"));
    EXPECT_TRUE(Wears(2, "w0007_upper.msh"));
    EXPECT_TRUE(Rows("PartModel").empty());
    ClickRow(kTypeTop, kLeg);
    EXPECT_EQ(Rows("PartModel"), (std::vector<std::string>{"w0007_under.msh", "sample_woman_pant.msh"}));
    ClickRow(kModelTop, 1);
    EXPECT_TRUE(Wears(3, "sample_woman_pant.msh"));
    EXPECT_TRUE(MatchesReference(Shot(), "viewer_avatar_girl.png", kTolerance));

    // Escape goes back to the menu and takes the figure out of the scene.
    Press(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(RunUntil(16));
    EXPECT_EQ(CRenderQueue::GetInstance()->GetRoot()->GetFirstChild(), nullptr);
    // The camera that was current before is again.
    EXPECT_EQ(cameras.GetCurrentCamera(), &appCamera);
}

TEST_F(ViewerScreenTest, TheAvatarViewerListsRecordsByExactWordsUntilOneIsNotWhole)
{
    WriteFileBytes("datas/dress.txt",
                   "m0007_head.msh girl head 1\r\n"     // a girl's word
                   "sample_man_hair.msh lady head 2\r\n" // any word but "boy" is a girl's
                   "sample_man_coat.msh boy Hair 3\r\n"  // no slot: never listed
                   "w0007_hair.msh girl hair 4\r\n"
                   "nothere.msh girl head -7\r\n"
                   "sample_woman_coat.msh   boy\r\nhead 5 "  // fields may cross lines
                   "sample_woman_pant.msh girl head x\r\n"  // not a number: the end
                   "w0007_head.msh girl head 6\r\n");
    ASSERT_TRUE(OpenFromMenu(1, 17));
    const auto& parts = AvatarViewer()->GetParts();
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[2].slot, CStateAvatarShow::kNoSlot);
    EXPECT_EQ(parts[1].female, 1);

    const struct {
        int gender, type;
        std::vector<std::string> models;
    } cases[] = {
        {1, kHead, {"m0007_head.msh", "sample_man_hair.msh", "nothere.msh"}},
        {1, kHair, {"w0007_hair.msh"}},
        {0, kHead, {"sample_woman_coat.msh"}},
        {0, kHair, {}},
        {1, kBody, {}},
    };
    for (const auto& c : cases) {
        ClickRow(kGenderTop, c.gender);
        ClickRow(kTypeTop, c.type);
        EXPECT_EQ(Rows("PartModel"), c.models) << c.gender << " " << c.type;
    }
    // A model that does not load empties its slot.
    ClickRow(kGenderTop, 1);
    ClickRow(kTypeTop, kHead);
    ClickRow(kModelTop, 1);
    EXPECT_TRUE(Wears(0, "sample_man_hair.msh"));
    ClickRow(kModelTop, 2);
    EXPECT_TRUE(Wears(0, ""));
}

TEST_F(ViewerScreenTest, TheAvatarViewerWithoutAPartListListsNothing)
{
    std::filesystem::remove("datas/dress.txt");
    ASSERT_TRUE(OpenFromMenu(1, 17));
    EXPECT_TRUE(AvatarViewer()->GetParts().empty());
    ClickRow(kTypeTop, kHead);
    EXPECT_TRUE(Rows("PartModel").empty());
    EXPECT_TRUE(Wears(0, "m0007_head.msh"));
}

TEST_F(ViewerScreenTest, TheSceneViewerStartsTheTestEffectOnEAndLooksThroughItsCamera)
{
    ASSERT_TRUE(OpenFromMenu(4, 19));
    CFreeCamera* viewer = CStateSceneView::GetViewerCamera();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(cameras.GetCurrentCamera(), viewer);
    EXPECT_EQ(effects.GetActiveIdCount(), 0u);

    // Each press starts one more.
    Press(SDL_SCANCODE_E);
    EXPECT_EQ(effects.GetActiveIdCount(), 1u);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(MatchesReference(Shot(), "viewer_scene_effect.png", kTolerance));
    Press(SDL_SCANCODE_E);
    EXPECT_EQ(effects.GetActiveIdCount(), 2u);

    // The camera follows its own keys: moved forward, it sees them closer.
    const D3DXVECTOR3 before = viewer->GetEye();
    Hold(SDL_SCANCODE_W, 40);
    const D3DXVECTOR3 after = viewer->GetEye();
    EXPECT_LT(D3DXVec3Length(&after), D3DXVec3Length(&before) - 30);
    EXPECT_TRUE(MatchesReference(Shot(), "viewer_scene_closer.png", kTolerance));
}

namespace {

// A silent 8-bit mono WAV of 8000 Hz lasting `seconds`.
std::string SilentWav(std::uint32_t seconds)
{
    const std::uint32_t bytes = 8000 * seconds;
    std::string wav;
    const auto u32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav += char((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&wav](std::uint16_t v) {
        wav += char(v & 0xFF);
        wav += char(v >> 8);
    };
    wav += "RIFF";
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);    // PCM
    u16(1);    // mono
    u32(8000); // samples per second
    u32(8000); // bytes per second
    u16(1);    // block
    u16(8);    // bits
    wav += "data";
    u32(bytes);
    wav.append(bytes, char(0x80));
    return wav;
}

} // namespace

TEST_F(ViewerScreenTest, TheSceneViewerPlaysAnArrowsSoundOnEveryFrameItIsHeld)
{
    // Interface sounds 0, 1 and 2 last 1, 2 and 3 seconds, so the slot
    // tells which one played.
    for (std::uint32_t n = 0; n < 3; ++n) {
        std::string name = CSoundMgr::EffectName(int(n));
        std::replace(name.begin(), name.end(), '\\', '/');
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        WriteFileBytes(name, SilentWav(n + 1));
    }
    ASSERT_TRUE(OpenFromMenu(4, 19));
    CSysChannel* slot = sound.GetEffectSlot(0);
    const struct {
        SDL_Scancode key;
        std::uint32_t seconds;
    } arrows[] = {{SDL_SCANCODE_UP, 1}, {SDL_SCANCODE_DOWN, 1}, {SDL_SCANCODE_LEFT, 2}, {SDL_SCANCODE_RIGHT, 3}};
    for (const auto& arrow : arrows) {
        Key(arrow.key, true);
        // Each frame the key is held starts the sound again.
        for (int i = 0; i < 3; ++i) {
            slot->Release();
            Frame();
            std::uint32_t seconds = 0;
            slot->GetLengthSeconds(seconds);
            EXPECT_EQ(seconds, arrow.seconds) << SDL_GetScancodeName(arrow.key) << " frame " << i;
        }
        Key(arrow.key, false);
        Frame();
        slot->Release();
        Frame();
        EXPECT_FALSE(slot->HasSound()) << SDL_GetScancodeName(arrow.key);
    }
}

TEST_F(ViewerScreenTest, LeavingTheSceneViewerGivesTheCameraBack)
{
    ASSERT_TRUE(OpenFromMenu(4, 19));
    ASSERT_EQ(cameras.GetCurrentCamera(), CStateSceneView::GetViewerCamera());
    Press(SDL_SCANCODE_E);
    States().ChangeState(16);
    ASSERT_TRUE(RunUntil(16));
    EXPECT_EQ(CStateSceneView::GetViewerCamera(), nullptr);
    EXPECT_EQ(cameras.GetCurrentCamera(), &appCamera);
    // The next frames look through it again.
    Frame();
    EXPECT_EQ(std::memcmp(&appCamera.GetOwnView(), &cameras.GetViewMatrix(), sizeof(D3DXMATRIX)), 0);
}

TEST_F(ViewerScreenTest, TheReplayRowPlaysTheNewestReplayOnItsStageAndExitGoesToTheHouse)
{
    // The song list and music the replay names, and a song of two dancers
    // on the sea stage, section by section, saved in the replay folder.
    std::filesystem::copy(BuiltProgram("install") / "music", "music", std::filesystem::copy_options::recursive);
    CSongMgr songs;
    ASSERT_TRUE(songs.Load());
    CRoomState room;
    CGameConfig config;
    // The message boxes' pictures, which the client loads at its start.
    pictures.LoadPics("logindlg\\");
    const SongEntry& song = songs.keyboardSongs.at(0);
    const std::string chart = song.FileNameText();
    CDanceScript script;
    SetArcFolder("Datas\\Dance.bin");
    ASSERT_TRUE(script.Load(chart.substr(0, chart.size() - 4) + ".dps"));
    ClearArcFolder();
    const std::uint32_t msPerUnit = *CStateReplay::RoundMsPerUnit(song, 1, script.headerValue);
    CReplay recording;
    recording.Reset();
    recording.BeginRecording();
    gameplay_msg::SettingsBlock block;
    block.sceneId = 4;
    block.dancers = 2;
    block.localSeat = 0;
    block.difficulty = 1;
    block.songList = 1;
    block.roomName = "Disco";
    block.year = 26;
    block.month = 12;
    block.day = 19;
    block.hour = 20;
    block.msPerUnit = msPerUnit;
    recording.SetSettings(gameplay_msg::SettingsBytes(block));
    recording.SetRoundMusic(0, 0);
    const struct {
        std::int32_t seat;
        const char* name;
        std::uint8_t sex;
        float x;
    } players[] = {{0, "Kiko", 0, -25}, {3, "Ravi", 1, 25}};
    for (const auto& p : players) {
        SUserInfo player;
        player.nickname = p.name;
        player.sex = p.sex;
        recording.AddPlayer(player, p.seat);
        recording.SetSeatPosition(p.seat, p.x, 0, 0);
    }
    for (std::int32_t section = 1; section < 6; ++section)
        for (const auto& p : players) {
            SReplayStep step;
            step.seat = std::uint8_t(p.seat);
            step.section = section;
            step.value = script.GetSectionLength(std::size_t(section));
            recording.AddStep(step);
        }
    recording.AddEvent(60000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_TRUE(recording.Save());

    // The menu's sixth row, the replay's first recorded section on its way.
    ASSERT_TRUE(OpenFromMenu(5, kStateReplay));
    EXPECT_EQ(config.m_replayName, recording.FileStem() + ".rec");
    auto* replay = dynamic_cast<CStateReplay*>(States().GetCurrentState());
    ASSERT_NE(replay, nullptr);
    for (int i = 0; i < 400 && replay->GetDanced().size() < 4; ++i)
        Frame();
    ASSERT_GE(replay->GetDanced().size(), 4u);
    for (int i = 0; i < 25; ++i)
        Frame();
    EXPECT_TRUE(MatchesReference(Shot(), "replay_screen.png", kTolerance));

    // Exit fades to the house.
    Click(740, 571);
    ASSERT_TRUE(RunUntil(kStateMyHouse));
    EXPECT_NE(dynamic_cast<CStateMyHouse*>(States().GetCurrentState()), nullptr);
}

#endif // TARNWICK_DEV_SCREENS
