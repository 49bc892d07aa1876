// The replay screen playing replays that the recorder wrote, on the sample
// installation's stage, song and dance script, on a frame clock the test
// moves: the dancers dance the recorded sections with their values, each
// section as long as the last one's wait; the events come at their times;
// the song's end and Exit fade to the house. Damaged files are refused in a
// box, 2070 only keeps its song keys, F2 steps through the free cameras,
// and the men-versus-women and couple recordings keep their rounds and
// hearts.
#include "State/StateReplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "State/ReplayMsg.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/InputMap.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "dialogs/PhotoFrameDlg.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "game/msg/GameplayMsg.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kKeyDownEvent = 12, kF2 = 60;
constexpr std::uint32_t kFrameMs = 20;
// The file's dance time base, and the lead-in its events count from.
constexpr std::uint32_t kMsPerUnit = 100;
constexpr std::uint32_t kOffset = 3000;
constexpr std::int32_t kSections = 5;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

SUserInfo Player(const std::string& name, std::uint8_t sex, std::uint8_t team = 0)
{
    SUserInfo p;
    p.nickname = name;
    p.sex = sex;
    p.team = team;
    return p;
}

} // namespace

class ReplayScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pictures.PreloadCommon();
        frame.Tick();
        CopyInstalledSongFiles();
        ASSERT_TRUE(songs.Load());
        ASSERT_FALSE(songs.keyboardSongs.empty());
        const std::string chart = songs.keyboardSongs[0].FileNameText();
        SetArcFolder("Datas\\Dance.bin");
        ASSERT_TRUE(script.Load(chart.substr(0, chart.size() - 4) + ".dps"));
        ClearArcFolder();
        ASSERT_GT(script.GetSectionCount(), std::size_t(kSections + 1));
    }

    // A song of the first keyboard song on stage 4 as the recorder keeps it:
    // the settings, the players at their places, every dancer's sections 1
    // to kSections (the second dancer's danced at nine tenths).
    CReplay Song(const std::vector<std::int32_t>& seats, std::uint8_t mode = CStateReplay::kModeNormal)
    {
        CReplay r;
        r.Reset();
        r.BeginRecording();
        gameplay_msg::SettingsBlock block;
        block.sceneId = 4;
        block.dancers = std::int32_t(seats.size());
        block.musicId = 0;
        block.localSeat = std::uint8_t(seats[0]);
        block.difficulty = 1;
        block.songList = 1;
        block.roomMode = mode;
        block.roomName = "Disco";
        block.year = 26;
        block.month = 12;
        block.day = 19;
        block.hour = 10;
        block.msPerUnit = kMsPerUnit;
        r.SetSettings(gameplay_msg::SettingsBytes(block));
        const int rounds = mode == CStateReplay::kModePk ? (seats.size() == 6 ? 3 : 2) : 1;
        for (int round = 0; round < rounds; ++round)
            r.SetRoundMusic(round, 0);
        for (std::size_t i = 0; i < seats.size(); ++i) {
            const std::int32_t seat = seats[i];
            r.AddPlayer(Player("Dancer" + std::to_string(seat), std::uint8_t(seat % 2)), seat);
            r.SetSeatPosition(seat, -50.0f + 25 * float(seat), 0, float(seat % 2) * 50);
        }
        r.SetTimeOffset(kOffset);
        for (int round = 0; round < rounds; ++round)
            for (std::int32_t section = 1; section <= kSections; ++section)
                for (std::size_t i = 0; i < seats.size(); ++i) {
                    SReplayStep step;
                    step.seat = std::uint8_t(seats[i]);
                    step.section = section;
                    step.value = script.GetSectionLength(std::size_t(section)) * (i == 0 ? 1.0f : 0.9f);
                    step.score = 1000 * section;
                    step.round = round;
                    r.AddStep(step);
                }
        return r;
    }
    // The recording saved in the replay folder, under the name it took.
    std::string Save(CReplay& r)
    {
        EXPECT_TRUE(r.Save());
        return r.FileStem() + ".rec";
    }
    // The replay screen come to with that replay, loaded, on its first
    // frame.
    void Open(const std::string& name)
    {
        config.m_replayName = name;
        Run(kStateReplay, 0);
        screen = dynamic_cast<CStateReplay*>(states->GetCurrentState());
        ASSERT_NE(screen, nullptr);
        start = now;
    }
    void Step(int frames = 1, std::uint32_t ms = kFrameMs)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }
    // Frames until `done` holds, at most `limit` of them; false when it never
    // did.
    bool StepUntil(const std::function<bool()>& done, int limit = 2000)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Step();
        return done();
    }
    void Key(std::uint32_t code) { ui.HandleInput(InputEvent{kKeyDownEvent, code, 0}); }
    // The ms a section of the song's script waits.
    std::uint32_t Wait(std::int32_t section) const { return script.GetSectionValue(std::size_t(section)) * kMsPerUnit; }
    std::uint32_t Elapsed() const { return now - start; }
    CMessageBoxDlg* Box() { return ui.GetMessageBox(); }
    void CloseBox()
    {
        ASSERT_NE(Box(), nullptr);
        Box()->GetResultList().Fire1(0);
    }

    testing_support::FakeClock clock{1000};
    std::uint32_t now = 1000, start = 1000;
    CFrameTimer frame;
    CResourceMgr resources;
    CCameraMgr cameras;
    CSongMgr songs;
    CDanceScript script;
    CStateReplay* screen = nullptr;
    test_screen::Registration house{{kStateMyHouse, kStateDbgMenu}};
};

TEST_F(ReplayScreenTest, TheDancersDanceTheRecordedSectionsEachForItsWait)
{
    CReplay song = Song({0, 3});
    song.AddEvent(kOffset + 60000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    ASSERT_FALSE(screen->IsRefused());
    ASSERT_NE(screen->GetDancer(0), nullptr);
    ASSERT_NE(screen->GetDancer(3), nullptr);
    for (const int seat : {1, 2, 4, 5})
        EXPECT_EQ(screen->GetDancer(seat), nullptr) << seat;
    EXPECT_EQ(screen->GetDancer(3)->walkPosition, D3DXVECTOR3(25, 0, 50));
    EXPECT_EQ(screen->GetNameLabel(3)->GetText(), "Dancer3");
    EXPECT_TRUE(screen->GetArrow(0)->IsVisible());
    EXPECT_FALSE(screen->GetArrow(3)->IsVisible());
    EXPECT_EQ(screen->GetMsPerUnit(), kMsPerUnit);
    EXPECT_EQ(screen->GetStartDelay(), Wait(0));

    ASSERT_TRUE(StepUntil([&] { return screen->GetDanced().size() >= std::size_t(2 * (kSections + 1)); }));
    const auto& danced = screen->GetDanced();
    // The first frame begins section 0 with its length; the first recorded
    // section follows once section 0 has waited its full time, and each
    // later one once the waits before it have passed, counted from the
    // first recorded section and not from the frames that saw them end,
    // within a frame, both dancers together.
    std::uint32_t previous = 0, due = 0;
    for (std::int32_t section = 0; section <= kSections; ++section) {
        SCOPED_TRACE("section " + std::to_string(section));
        for (std::size_t i = 0; i < 2; ++i) {
            const CStateReplay::SDanced& d = danced[std::size_t(2 * section) + i];
            EXPECT_EQ(d.seat, i == 0 ? 0 : 3);
            EXPECT_EQ(d.section, section);
            const float length = script.GetSectionLength(std::size_t(section));
            EXPECT_FLOAT_EQ(d.value, section == 0 || i == 0 ? length : length * 0.9f);
        }
        const std::uint32_t at = danced[std::size_t(2 * section)].time;
        EXPECT_EQ(danced[std::size_t(2 * section) + 1].time, at);
        if (section == 0) {
            EXPECT_EQ(at, 0u);
        } else if (section == 1) {
            EXPECT_GT(at - previous, Wait(0));
            EXPECT_LE(at - previous, Wait(0) + kFrameMs);
            due = at;
        } else {
            due += Wait(section - 1);
            EXPECT_GT(at, due);
            EXPECT_LE(at, due + kFrameMs);
        }
        previous = at;
    }
    EXPECT_TRUE(screen->IsPlaying());
    EXPECT_EQ(screen->GetRecorder().GetState(), CReplay::kPlaying);

    // The lists end: nobody dances more than was recorded.
    Step(int((Wait(kSections) + 200) / kFrameMs));
    EXPECT_EQ(screen->GetDanced().size(), std::size_t(2 * (kSections + 1)));
}

TEST_F(ReplayScreenTest, EventsComeAtTheirTimesAndTheSongsEndFadesToTheHouse)
{
    CReplay song = Song({0, 3});
    // Times from the start of the recording; the playback counts from the
    // lead-in's end.
    song.AddCoupleEvent(kOffset + 400, 0, 5, 0, 0xFF);                           // a reaction
    song.AddSeatEvent(kOffset + 600, 3, 8, CDancer::kLeft, 40.0f, 0.0f, 10.0f);  // a walk from (40, 0, 10)
    song.AddEvent(kOffset + 900, 0, 2, 20.0f, 0.0f, -30.0f, -1);                 // a move to (20, 0, -30)
    song.AddEvent(kOffset + 2500, 3, 1, 0, 0, 0, -1);                            // the second dancer leaves
    song.AddEvent(kOffset + 3000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    // The events' clock starts with the playback, once section 0 has had
    // its time.
    ASSERT_TRUE(StepUntil([&] { return screen->IsPlaying(); }));
    const std::uint32_t playStart = Elapsed();
    const auto at = [&](std::uint32_t ms) { return playStart + ms; };
    CDancer* first = screen->GetDancer(0);
    CDancer* second = screen->GetDancer(3);

    ASSERT_TRUE(StepUntil([&] { return Elapsed() >= at(400); }));
    EXPECT_FALSE(first->IsReacting());
    Step(2);
    EXPECT_TRUE(first->IsReacting());

    ASSERT_TRUE(StepUntil([&] { return Elapsed() >= at(600); }));
    EXPECT_FALSE(second->IsWalking());
    Step(2);
    EXPECT_TRUE(second->IsWalking());
    // Placed where the walk began, then walking left.
    EXPECT_LT(second->walkPosition.x, 40.0f);
    EXPECT_NEAR(second->walkPosition.z, 10.0f, 0.01f);

    ASSERT_TRUE(StepUntil([&] { return Elapsed() >= at(900); }));
    const D3DXVECTOR3 before = first->walkPosition;
    Step(2);
    // A tenth of the way each frame, and on the place after a second.
    EXPECT_NE(first->walkPosition, before);
    EXPECT_GT(first->walkPosition.z, -30.0f);
    Step(int(1100 / kFrameMs));
    EXPECT_EQ(first->walkPosition, D3DXVECTOR3(20, 0, -30));

    ASSERT_TRUE(StepUntil([&] { return Elapsed() >= at(2500); }));
    EXPECT_NE(screen->GetDancer(3), nullptr);
    Step(2);
    EXPECT_EQ(screen->GetDancer(3), nullptr);
    EXPECT_FALSE(screen->GetNamePanel(3)->IsVisible());
    EXPECT_TRUE(screen->GetNamePanel(0)->IsVisible());
    // The dancer who left dances no more sections.
    const std::size_t dancedBefore = screen->GetDanced().size();
    ASSERT_TRUE(StepUntil([&] { return Elapsed() >= at(2990); }));
    for (std::size_t i = dancedBefore; i < screen->GetDanced().size(); ++i)
        EXPECT_EQ(screen->GetDanced()[i].seat, 0);

    EXPECT_EQ(screen->GetNextScreen(), -1);
    Step(2);
    // The song is over: the wait box over a fade of a second, then the house.
    EXPECT_EQ(screen->GetStepState(), CStateReplay::kStepEnded);
    EXPECT_EQ(screen->GetNextScreen(), kStateMyHouse);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetType(), 0);
    Step(int(900 / kFrameMs));
    EXPECT_EQ(states->GetCurrentStateId(), kStateReplay);
    ASSERT_TRUE(StepUntil([&] { return states->GetCurrentStateId() == kStateMyHouse; }, 50));
}

TEST_F(ReplayScreenTest, ExitFadesToTheHouseAndStopsPlaying)
{
    CReplay song = Song({2});
    song.AddCoupleEvent(kOffset + 800, 2, 5, 0, 0xFF);
    song.AddEvent(kOffset + 60000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    ASSERT_TRUE(StepUntil([&] { return screen->IsPlaying(); }));
    CCtlBase* exit = ui.FindControl("Exit");
    ASSERT_NE(exit, nullptr);
    exit->GetClickList().Fire3(0, exit, 0);
    EXPECT_EQ(screen->GetNextScreen(), kStateMyHouse);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetType(), 0);
    // Nothing recorded plays any more while the screen fades.
    Step(int(900 / kFrameMs));
    EXPECT_FALSE(screen->GetDancer(2)->IsReacting());
    ASSERT_TRUE(StepUntil([&] { return states->GetCurrentStateId() == kStateMyHouse; }, 50));
}

TEST_F(ReplayScreenTest, AReplayThatCannotBePlayedIsExplainedInABoxWhoseCloseLeaves)
{
    CReplay song = Song({0, 3});
    song.AddEvent(kOffset + 1000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ByteWriter out;
    ASSERT_TRUE(song.Write(out));
    const std::vector<std::uint8_t> good = out.Take();
    constexpr std::size_t kHeaderAt = kReplayTagSize, kRoundsAt = kReplayTagSize + SReplayHeader::kSize;
    const auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = good;
        bytes.at(at) = value;
        return bytes;
    };
    const struct {
        const char* what;
        std::string name;
        std::vector<std::uint8_t> bytes; // none: no file
    } cases[] = {
        {"no such file", "261219100000.rec", {}},
        {"not a plain name", "../261219100000.rec", good},
        {"cut short", "261219100001.rec", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"seven dancers", "261219100002.rec", with(kHeaderAt + SReplayHeader::kDancerCountOffset, 7)},
        {"a difficulty past hard", "261219100003.rec", with(kHeaderAt + SReplayHeader::kDifficultyOffset, 3)},
        {"six rounds", "261219100004.rec", with(kRoundsAt, 6)},
        {"a step seat past the dancers", "261219100005.rec", with(kRoundsAt + 4, 9)},
    };
    std::filesystem::create_directories(kReplayFolder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.empty()) {
            ASSERT_TRUE(platform::WriteFileAtomic(std::string(kReplayFolder) + "/261219100009.rec", c.bytes));
        }
        const std::string name = c.bytes.empty() || c.name[0] == '.' ? c.name : "261219100009.rec";
        ASSERT_NO_FATAL_FAILURE(Open(name));
        Step();
        EXPECT_TRUE(screen->IsRefused());
        EXPECT_EQ(screen->GetSceneState(), CStateReplay::kSceneNone);
        EXPECT_EQ(screen->GetDancer(0), nullptr);
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(Box()->GetType(), 1);
        EXPECT_EQ(Box()->GetText(), G("无法播放这段录像：录像文件不存在或已经损坏。"));
        // Nothing happens until the box is closed.
        Step(int(1500 / kFrameMs));
        EXPECT_EQ(states->GetCurrentStateId(), kStateReplay);
        CloseBox();
        EXPECT_TRUE(StepUntil([&] { return states->GetCurrentStateId() == kStateMyHouse; }, 100));
        std::filesystem::remove(std::string(kReplayFolder) + "/261219100009.rec");
    }
}

TEST_F(ReplayScreenTest, SongKeysOf2070AreKeptFiveAtMostWithoutBuildingTheSceneAgain)
{
    CReplay song = Song({0, 3});
    song.AddCoupleEvent(kOffset + 1500, 3, 5, 0, 0xFF);
    song.AddEvent(kOffset + 60000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    ASSERT_TRUE(StepUntil([&] { return screen->IsPlaying(); }));
    CDancer* dancer = screen->GetDancer(3);
    CStage* stage = screen->GetStage();

    // Entry i: eight bytes of i + 1, then 512 of 0x80 + i.
    const auto entries = [](Payload p, int n) {
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 8; ++k)
                p.u8(std::uint32_t(i + 1));
            for (int k = 0; k < 512; ++k)
                p.u8(std::uint32_t(0x80 + i));
        }
        return p;
    };
    const struct {
        const char* what;
        Payload payload;
        std::size_t kept; // the count of kept entries afterwards
    } cases[] = {
        {"none", Payload().i32(0).u8(0), 0},
        {"five", entries(Payload().i32(0).u8(5), 5), 5},
        {"six: the sixth has no slot", entries(Payload().i32(0).u8(6), 6), 5},
        {"a status that is not 0", Payload().i32(1).u8(2), 5},
        {"two promised, one sent", entries(Payload().i32(0).u8(2), 1), 5},
        {"one", entries(Payload().i32(0).u8(1), 1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Receive(kMsgSongInfoAck, c.payload);
        EXPECT_EQ(screen->GetSongInfoCount(), c.kept);
        for (std::size_t i = 0; i < c.kept; ++i) {
            std::array<std::uint8_t, 8> key;
            key.fill(std::uint8_t(i + 1));
            EXPECT_EQ(screen->GetSongInfo(i).key, key) << i;
            EXPECT_EQ(screen->GetSongInfo(i).block[0], 0x80 + i) << i;
            EXPECT_EQ(screen->GetSongInfo(i).block[511], 0x80 + i) << i;
        }
    }
    // The same figures on the same stage, still playing their file.
    EXPECT_EQ(screen->GetDancer(3), dancer);
    EXPECT_EQ(screen->GetStage(), stage);
    EXPECT_EQ(screen->GetRecorder().GetState(), CReplay::kPlaying);
    ASSERT_TRUE(StepUntil([&] { return dancer->IsReacting(); }, int(2000 / kFrameMs)));
}

TEST(SongInfoAckTest, ReadsTheEntriesThereAreSlotsForFromBytesLaidOutByHand)
{
    // status 0, two entries: 01..08 then 512 bytes of 0xAA; 11..18 then
    // 512 of 0xBB.
    std::vector<std::uint8_t> bytes = {0, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8};
    bytes.insert(bytes.end(), 512, 0xAA);
    for (std::uint8_t b = 0x11; b <= 0x18; ++b)
        bytes.push_back(b);
    bytes.insert(bytes.end(), 512, 0xBB);
    Payload payload;
    payload.bytes = bytes;
    CMsg message = payload.Msg(kMsgSongInfoAck);
    const auto ack = replay_msg::ReadSongInfoAck(message);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->status, 0);
    ASSERT_EQ(ack->entries.size(), 2u);
    EXPECT_EQ(ack->entries[0].key, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ack->entries[1].key, (std::array<std::uint8_t, 8>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));
    EXPECT_EQ(ack->entries[0].block[0], 0xAA);
    EXPECT_EQ(ack->entries[1].block[511], 0xBB);

    // A status that is not 0 carries nothing more; a short frame nothing.
    Payload failed;
    failed.bytes = {2, 0, 0, 0};
    CMsg failedMessage = failed.Msg(kMsgSongInfoAck);
    const auto refused = replay_msg::ReadSongInfoAck(failedMessage);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 2);
    EXPECT_TRUE(refused->entries.empty());
    Payload cut;
    cut.bytes.assign(bytes.begin(), bytes.end() - 1);
    CMsg cutMessage = cut.Msg(kMsgSongInfoAck);
    EXPECT_FALSE(replay_msg::ReadSongInfoAck(cutMessage));
    Payload empty;
    CMsg emptyMessage = empty.Msg(kMsgSongInfoAck);
    EXPECT_FALSE(replay_msg::ReadSongInfoAck(emptyMessage));
}

TEST_F(ReplayScreenTest, F2StepsThroughTheSixFreeCamerasAndTheSeventhPressGoesBackToTheStages)
{
    CReplay song = Song({0});
    song.AddEvent(kOffset + 1000, -1, 14, 0, 0, 0, -1); // camera cycling off
    song.AddEvent(kOffset + 60000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    Step();
    // The stage's own camera set for one dancer, running.
    EXPECT_GT(cameras.GetMainListSize(), 0u);
    EXPECT_TRUE(cameras.IsMainRunning());
    for (int press = 0; press < CStateReplay::kFreeCameras; ++press) {
        Key(kF2);
        EXPECT_EQ(screen->GetCameraIndex(), press);
        EXPECT_EQ(cameras.GetCurrentCamera(), screen->GetFreeCamera(press));
        EXPECT_TRUE(cameras.IsShowTime());
    }
    Key(kF2);
    EXPECT_EQ(screen->GetCameraIndex(), -1);
    EXPECT_FALSE(cameras.IsShowTime());
    EXPECT_EQ(cameras.GetCurrentCamera(), cameras.GetMainCamera(cameras.GetMainIndex()));

    // Once the recording turns the cycling off, F2 does nothing.
    ASSERT_TRUE(StepUntil([&] { return !screen->IsCameraCycling(); }));
    Key(kF2);
    EXPECT_EQ(screen->GetCameraIndex(), -1);
}

TEST(ReplayCameraSetTest, TheStageSetFollowsTheSceneAndTheDancerCount)
{
    const struct {
        std::uint32_t scene;
        std::int32_t dancers;
        std::int32_t set;
    } cases[] = {
        {0, 1, 6},   {0, 2, 1},   {0, 3, 1},   {0, 4, 0},   {0, 6, 0},   {3, 1, 6},   {11, 5, 0},  {2, 3, 10},
        {2, 4, 11},  {4, 1, 12},  {4, 6, 13},  {10, 2, 24}, {10, 5, 25}, {12, 3, 26}, {13, 4, 27}, {14, 1, 28},
        {18, 3, 36}, {18, 6, 37}, {19, 1, 6},  {4, 7, 0},   {0, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStateReplay::CameraSet(c.scene, c.dancers), c.set) << c.scene << " " << c.dancers;
}

TEST_F(ReplayScreenTest, ASixDancerMenVersusWomenRecordingFocusesItsPairsRoundByRound)
{
    // A round's dance begins once its first section has had its time, on
    // the song's own time base; each round here lasts that and one section.
    const auto unit = CStateReplay::RoundMsPerUnit(songs.keyboardSongs[0], 1, script.headerValue);
    ASSERT_TRUE(unit);
    const std::uint32_t first = script.GetSectionValue(0) * *unit, second = script.GetSectionValue(1) * *unit;
    const std::uint32_t roundMs = first + second + 500;
    CReplay song = Song({0, 1, 2, 3, 4, 5}, CStateReplay::kModePk);
    // This mode counts from the recording's start; each round ends halfway
    // through its first recorded section.
    song.AddEvent(100, -1, 18, 0, 0, 0, -1); // the stage cameras
    for (std::uint32_t round = 0; round < 3; ++round) {
        song.AddEvent(500 + roundMs * round, -1, 4, 0, 0, 0, -1);
        song.AddEvent(500 + roundMs * round + first + second / 2, -1, 10, 0, 0, 0, -1);
    }
    song.AddEvent(500 + roundMs * 3 + 1000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    EXPECT_EQ(screen->GetRoundCount(), 3);
    EXPECT_EQ(screen->GetFocusSeats(), (std::array<std::int32_t, 2>{0, 3}));
    const float facings[6] = {270, 305, 330, 90, 30, 55};
    for (int seat = 0; seat < 6; ++seat)
        EXPECT_EQ(screen->GetDancer(seat)->facing, facings[seat]) << seat;
    // The tagged recording waits for event 18 for its cameras.
    EXPECT_EQ(cameras.GetMainListSize(), 0u);

    const std::array<std::int32_t, 2> pairs[3] = {{0, 3}, {1, 4}, {2, 5}};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(StepUntil([&] { return screen->GetScriptRound() == round; }));
        const std::size_t before = screen->GetDanced().size() - 2;
        EXPECT_EQ(screen->GetFocusSeats(), pairs[round]);
        EXPECT_GT(cameras.GetMainListSize(), 0u);
        EXPECT_EQ(screen->GetMsPerUnit(), *unit);
        // Only the pair in the focus dances the round: its first section at
        // once, the first recorded one after it.
        ASSERT_TRUE(StepUntil([&] { return screen->GetRoundIndex() == round + 1; }));
        std::vector<std::pair<int, int>> danced;
        for (std::size_t i = before; i < screen->GetDanced().size(); ++i)
            danced.push_back({screen->GetDanced()[i].seat, screen->GetDanced()[i].section});
        EXPECT_EQ(danced, (std::vector<std::pair<int, int>>{
                              {pairs[round][0], 0}, {pairs[round][1], 0}, {pairs[round][0], 1}, {pairs[round][1], 1}}));
        EXPECT_EQ(screen->GetStepState(), CStateReplay::kStepWaiting);
        if (round < 2) {
            // The outgoing pair turns to the next round's places, the new
            // pair to face each other.
            EXPECT_EQ(screen->GetDancer(pairs[round][0])->facing, facings[round + 1]);
            EXPECT_EQ(screen->GetDancer(pairs[round][1])->facing, facings[round + 4]);
            EXPECT_EQ(screen->GetDancer(pairs[round + 1][0])->facing, 270.0f);
            EXPECT_EQ(screen->GetDancer(pairs[round + 1][1])->facing, 90.0f);
            EXPECT_EQ(screen->GetFocusSeats(), pairs[round + 1]);
        }
    }
}

TEST_F(ReplayScreenTest, ACoupleRecordingCountsItsHeartsAndExchangesItsPairs)
{
    CReplay song = Song({0, 1, 2, 3}, CStateReplay::kModeCouple);
    // Pair 0 is seats 1 and 0, pair 1 seats 3 and 2.
    for (const auto& [position, seat] : {std::pair{0, 1}, {1, 0}, {2, 3}, {3, 2}})
        song.SetPartner(position, std::uint8_t(seat));
    song.SetCoupleByte(0, 1);
    song.SetCoupleByte(1, 0);
    for (int i = 0; i < 25; ++i)
        song.AddEvent(100 + 10 * std::uint32_t(i), 1, 12, 0, 0, 0, -1); // position 1, past 20
    song.AddEvent(400, 2, 12, 0, 0, 0, -1);
    song.AddEvent(410, 240 + 1, 12, 0, 0, 0, -1); // pair 1's first flag
    song.AddEvent(420, 224 + 0, 12, 0, 0, 0, -1); // pair 0's second flag
    // The two pairs' hearts walk to each other's places.
    song.AddEvent(1000, 240 + 0, 2, 90, 60, 105, -1);
    song.AddEvent(1000, 240 + 2, 2, 0, 60, 10, -1); // no third pair: passed over
    song.AddEvent(1010, 240 + 1, 2, 0, 60, 10, -1);
    // Both of pair 1 leave: its heart meter goes.
    song.AddEvent(3000, 0, 1, 0, 0, 0, -1);
    song.AddEvent(3010, 1, 1, 0, 0, 0, -1);
    song.AddEvent(20000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    EXPECT_TRUE(screen->HasHeartMeter(0));
    EXPECT_TRUE(screen->HasHeartMeter(1));
    EXPECT_FALSE(screen->HasHeartMeter(2));
    // The couples face each other.
    EXPECT_EQ(screen->GetDancer(1)->facing, -90.0f);
    EXPECT_EQ(screen->GetDancer(0)->facing, 90.0f);

    ASSERT_TRUE(StepUntil([&] { return screen->GetPairFlag(0, 1); }));
    EXPECT_EQ(screen->GetHeartCount(1), CStateReplay::kHeartsPerSide);
    EXPECT_EQ(screen->GetHeartCount(2), 1);
    EXPECT_EQ(screen->GetHeartCount(0), 0);
    EXPECT_TRUE(screen->GetPairFlag(1, 0));
    EXPECT_FALSE(screen->GetPairFlag(0, 0));

    ASSERT_TRUE(StepUntil([&] { return screen->GetCoupleMap()[0] == 3; }));
    // The pairs took each other's counters, flags and places.
    EXPECT_EQ(screen->GetCoupleMap(), (std::array<std::uint8_t, 6>{3, 2, 1, 0, 0xFF, 0xFF}));
    EXPECT_EQ(screen->GetHeartCount(3), CStateReplay::kHeartsPerSide);
    EXPECT_EQ(screen->GetHeartCount(0), 1);
    EXPECT_TRUE(screen->GetPairFlag(0, 0));
    EXPECT_TRUE(screen->GetPairFlag(1, 1));

    ASSERT_TRUE(StepUntil([&] { return screen->GetDancer(1) == nullptr; }));
    EXPECT_TRUE(screen->HasHeartMeter(0));
    EXPECT_FALSE(screen->HasHeartMeter(1));
    EXPECT_EQ(screen->GetCoupleMap(), (std::array<std::uint8_t, 6>{3, 2, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ReplayScreenTest, AShowTimeDancerDancesItsBurstInPlaceOfItsRecordedSections)
{
    CReplay song = Song({0, 3}, CStateReplay::kModeShowTime);
    const std::uint32_t end = Wait(1) + Wait(2) + 100;
    song.AddShowEvent(kOffset + 100, 0, CReplay::kShowTimeStartEvent, 0, 1, 5000, 0, 0, 0);
    song.AddShowEvent(kOffset + end, 0, 23, 0, 0, 0, 0, 0, 0);
    song.AddEvent(kOffset + 60000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    ASSERT_TRUE(StepUntil([&] { return screen->IsPlaying(); }));
    const std::uint32_t playStart = Elapsed();
    ASSERT_TRUE(StepUntil([&] { return cameras.IsShowTime(); }));
    ASSERT_TRUE(StepUntil([&] { return !cameras.IsShowTime(); }));
    EXPECT_GT(Elapsed() - playStart, end);
    ASSERT_TRUE(StepUntil([&] { return screen->GetDanced().size() >= 5 + 6u; }));

    std::vector<std::pair<int, float>> first, second;
    for (const auto& d : screen->GetDanced())
        (d.seat == 0 ? first : second).push_back({d.section, d.value});
    // The burst's first section for its five whole seconds; the sections
    // that began during the burst are not danced, those after it are.
    const auto length = [&](int s) { return script.GetSectionLength(std::size_t(s)); };
    EXPECT_EQ(first, (std::vector<std::pair<int, float>>{{0, length(0)}, {1, length(1)}, {0, 5.0f}, {4, length(4)},
                                                          {5, length(5)}}));
    ASSERT_EQ(second.size(), 6u);
    for (int s = 0; s <= kSections; ++s)
        EXPECT_EQ(second[std::size_t(s)].first, s);
}

TEST_F(ReplayScreenTest, SeatEventsStopAWalkDressADancerAndTakeItOutOfTheCamerasSight)
{
    CReplay song = Song({0, 3});
    song.AddSeatEvent(kOffset + 100, 0, 8, CDancer::kRight, 0.0f, 0.0f, 20.0f);
    song.AddSeatEvent(kOffset + 400, 0, 9, CDancer::kForward, 5.0f, 0.0f, 20.0f);
    song.AddEvent(kOffset + 600, -1, 19, 0, 0, 0, -1);
    song.AddEvent(kOffset + 700, 3, 21, 0, 0, 0, 2); // outfit 2
    song.AddEvent(kOffset + 800, 0, 3, 30.0f, 0.0f, 40.0f, -1);
    song.AddEvent(kOffset + 60000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    ASSERT_TRUE(StepUntil([&] { return screen->IsPlaying(); }));
    const std::uint32_t playStart = Elapsed();
    // Until the frame after the one an event of `ms` is due in.
    const auto until = [&](std::uint32_t ms) {
        return StepUntil([&] { return Elapsed() > playStart + ms + kFrameMs; });
    };
    CDancer* walker = screen->GetDancer(0);
    // The camera looks where the followed dancer stands.
    Step();
    EXPECT_EQ(cameras.GetTargetPoint(), walker->walkPosition);

    ASSERT_TRUE(until(100));
    EXPECT_TRUE(walker->IsWalking());
    ASSERT_TRUE(until(400));
    // Turned forward; its place is behind it, so it stops where it is.
    EXPECT_FALSE(walker->IsWalking());
    EXPECT_EQ(walker->facing, 180.0f);

    CEftTimed* banner = ui.FindEffect("TransPunish1");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->IsRunning());
    ASSERT_TRUE(until(600));
    EXPECT_TRUE(banner->IsRunning());

    const D3DXVECTOR3 place = screen->GetDancer(3)->walkPosition;
    const float facing = screen->GetDancer(3)->facing;
    ASSERT_TRUE(until(700));
    CDancer* dressed = screen->GetDancer(3);
    ASSERT_NE(dressed, nullptr);
    EXPECT_EQ(dressed->outfit, 2);
    EXPECT_NE(dressed->GetAvatar(), nullptr);
    EXPECT_EQ(dressed->walkPosition, place);
    EXPECT_EQ(dressed->facing, facing);

    // Moved away and no longer followed: the camera looks at the middle,
    // and the dancer dances no more.
    ASSERT_TRUE(until(800));
    EXPECT_EQ(cameras.GetTargetPoint(), D3DXVECTOR3(0, 0, 0));
    const std::size_t before = screen->GetDanced().size();
    Step(int(1100 / kFrameMs));
    EXPECT_EQ(walker->walkPosition, D3DXVECTOR3(30, 0, 40));
    Step(int((Wait(3) + Wait(4)) / kFrameMs));
    ASSERT_GT(screen->GetDanced().size(), before);
    for (std::size_t i = before; i < screen->GetDanced().size(); ++i)
        EXPECT_EQ(screen->GetDanced()[i].seat, 3);
}

TEST_F(ReplayScreenTest, TheCouplePhotoShowsItsPairAloneInItsFrame)
{
    CReplay song = Song({0, 1, 2, 3}, CStateReplay::kModeCouple);
    for (const auto& [position, seat] : {std::pair{0, 1}, {1, 0}, {2, 3}, {3, 2}})
        song.SetPartner(position, std::uint8_t(seat));
    song.AddEvent(500, -1, 16, 0, 0, 0, -1);  // the photo camera
    song.AddEvent(600, -1, 17, 0, 0, 0, 2);   // the third frame
    song.AddEvent(900, 1, 15, 0, 0, 0, -1);   // pair 1's photo
    song.AddEvent(20000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(Open(Save(song)));
    ASSERT_TRUE(StepUntil([&] { return screen->GetPhotoFrame() != nullptr; }));
    EXPECT_EQ(screen->GetPhotoFrame()->GetFrameStyle(), 2);
    EXPECT_EQ(cameras.GetCurrentCamera(), screen->GetPhotoCamera());
    Step(2);
    ASSERT_NE(screen->GetPhotoFrame()->GetFrameWindow(2), nullptr);
    EXPECT_TRUE(screen->GetPhotoFrame()->GetFrameWindow(2)->IsVisible());

    ASSERT_TRUE(StepUntil([&] { return screen->GetPhotoFrame() == nullptr; }));
    EXPECT_EQ(cameras.GetCurrentCamera(), screen->GetFixedCamera());
    // Pair 1 is seats 3 (a man) and 2 (a woman), side by side facing the
    // camera; pair 0 has left the stage.
    EXPECT_EQ(screen->GetDancer(3)->walkPosition, D3DXVECTOR3(20, 0, 0));
    EXPECT_EQ(screen->GetDancer(2)->walkPosition, D3DXVECTOR3(-20, 0, 0));
    EXPECT_EQ(screen->GetDancer(3)->facing, 0.0f);
    for (const int seat : {0, 1})
        EXPECT_EQ(screen->GetDancer(seat)->walkPosition, D3DXVECTOR3(0, -500, -500)) << seat;
}
