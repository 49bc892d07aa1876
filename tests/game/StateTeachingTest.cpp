// The tutorial screen inside the state manager on the sample installation's
// tutorial layout, charts, music and dance scripts, come to from the server
// selection, on a frame clock the test moves: the two ten-second waits, the
// tutor's sections by the accuracy so far, the pass rule, the report of a
// first pass and its answer, a failed and a repeated tutorial, `left`, a
// missing file, and the player's lanes and keys given back on leaving.
#include "State/StateTeaching.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/MessageBoxDlg.h"
#include "Note/NotePlayer.h"
#include "State/TeachingDlg.h"
#include "State/TutorialAvatars.h"
#include "System/AnimController.h"
#include "System/BillboardSet.h"
#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "game/StateId.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/MotionMgr.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Counts = CStateTeaching::SCounts;

constexpr std::uint32_t kFrameMs = 100;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

} // namespace

TEST(TeachingRulesTest, FourFifthsOfTheJudgementsPerfectOrGreatPass)
{
    const struct Case {
        const char* what;
        Counts counts;
        bool passes;
    } cases[] = {
        {"exactly 80 %", {.perfect = 3, .great = 1, .miss = 1}, true},
        {"80 % of greats alone", {.great = 80, .bad = 20}, true},
        {"79.9 %", {.perfect = 799, .bad = 100, .miss = 101}, false},
        {"80.1 %", {.perfect = 801, .miss = 199}, true},
        {"no judgement", {}, false},
        {"every note", {.perfect = 40}, true},
        {"bad and missed only", {.bad = 3, .miss = 7}, false},
        {"counts past what a float keeps apart", {.perfect = 16777217, .miss = 4194305}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStateTeaching::Passes(c.counts), c.passes) << c.what;
}

TEST(TeachingRulesTest, TheAccuracyIsWholeOnlyWithoutAFault)
{
    EXPECT_EQ(CStateTeaching::Accuracy({}), 1.0f);
    EXPECT_EQ(CStateTeaching::Accuracy({.perfect = 16777217, .great = 3}), 1.0f);
    EXPECT_LT(CStateTeaching::Accuracy({.perfect = 16777217, .miss = 1}), 1.0f);
    EXPECT_FLOAT_EQ(CStateTeaching::Accuracy({.perfect = 1, .great = 2, .bad = 1}), 0.75f);
}

TEST(TeachingRulesTest, TheBoardsFramesOfEachTutorial)
{
    const std::array<std::array<int, 3>, 4> frames = {{{0, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CStateTeaching::IntroFrame(i), frames[std::size_t(i)][0]) << i;
        EXPECT_EQ(CStateTeaching::PassedFrame(i), frames[std::size_t(i)][1]) << i;
        EXPECT_EQ(CStateTeaching::FailedFrame(i), frames[std::size_t(i)][2]) << i;
    }
}

class TeachingScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pictures.PreloadCommon();
        frame.Tick();
        // The tutorial charts beside the songs'; each test brings the music
        // it plays.
        CopyInstalledSongFiles();
        motions.Load();
    }
    void CopyMusic(int tutorial)
    {
        const std::string name = "vykm" + std::to_string(tutorial) + ".ogg";
        std::filesystem::copy_file(testing_support::BuiltProgram("install") / "music" / name,
                                   std::filesystem::path("music") / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The tutorial screen come to from the server selection with tutorial
    // `tutorial` chosen and `passed` passed, loaded and set up: the set-up
    // frame comes `setUpAfter` ms after the screen was made.
    void Open(int tutorial, std::uint8_t passed, std::uint32_t setUpAfter = 0, bool music = true)
    {
        config.m_tutorialIndex = std::uint8_t(tutorial);
        config.m_tutorialProgress = passed;
        if (music)
            CopyMusic(tutorial);
        platform::ClearPathCache();
        Run(kStateTeaching, kStateLobbySel);
        screen = dynamic_cast<CStateTeaching*>(states->GetCurrentState());
        ASSERT_NE(screen, nullptr);
        created = now;
        Later(setUpAfter);
        for (int i = 0; i < 200 && screen->GetStep() == CStateTeaching::kStepSetUp && !screen->IsRefused(); ++i)
            Step(1, 0);
        setUp = now;
    }
    // Open, and on to the chart with the intro's waits passed.
    void OpenAtChart(int tutorial, std::uint8_t passed)
    {
        ASSERT_NO_FATAL_FAILURE(Open(tutorial, passed));
        ASSERT_EQ(screen->GetStep(), CStateTeaching::kStepIntroWait);
        ASSERT_TRUE(StepUntil([&] { return screen->GetStep() >= CStateTeaching::kStepChart; }, 400));
    }
    void Step(int frames = 1, std::uint32_t ms = kFrameMs)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            ui.Update();
            states->Update();
            // The figures' motions run as the scene is updated.
            queue.UpdateScene();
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
    // The frame timer moved on without a frame of the screen.
    void Later(std::uint32_t ms)
    {
        clock.Set(now += ms);
        frame.Tick();
    }
    // Frames until the state manager runs the server selection again.
    bool StepUntilBack() { return StepUntil([&] { return states->GetCurrentStateId() == kStateLobbySel; }, 100); }
    void Judge(std::int32_t code, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            screen->OnJudge(&code);
    }
    void EndChart() { screen->GetNotePlayer()->GetEngine().SetState(CNewNote::kStateOver); }
    const CMotion* TutorMotion()
    {
        CAvatar* avatar = screen->GetDancer() ? screen->GetDancer()->GetAvatar() : nullptr;
        CHierarchy* skeleton = avatar ? avatar->GetSkeleton() : nullptr;
        return skeleton ? skeleton->GetAnimController()->m_motion : nullptr;
    }
    // The tutor's sex as the motion library takes it.
    int TutorSex() const { return TutorialAvatar(screen->GetTutorial()).sex ? 1 : 0; }
    std::string Label(const std::string& name)
    {
        const auto* label = dynamic_cast<CCtlLabel*>(ui.FindControl(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->GetText() : std::string();
    }
    std::vector<Bytes> Sent()
    {
        std::vector<Bytes> frames;
        for (CMsg& m : net.sent)
            frames.push_back(RecordingNet::Frame(m));
        return frames;
    }
    void Click(const std::string& name)
    {
        CCtlBase* button = ui.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        button->GetClickList().Fire3(1, button, 0);
    }
    float SectionLength(std::int32_t section) const
    {
        return screen->GetScript()->GetSectionLength(std::size_t(section));
    }

    testing_support::FakeClock clock{1000};
    std::uint32_t now = 1000, created = 1000, setUp = 1000;
    CFrameTimer frame;
    CHiResTimer chart;
    CResourceMgr resources;
    CRenderQueue queue;
    CMotionMgr motions;
    CCameraMgr cameras;
    CStateTeaching* screen = nullptr;
    test_screen::Registration back{{kStateLobbySel}};
};

TEST_F(TeachingScreenTest, TheIntroAndTheChartEachWaitTenSeconds)
{
    config.SetNotePadAlpha(90);
    config.SetNotePadCentred(1);
    ASSERT_NO_FATAL_FAILURE(Open(0, 0, 8000));
    ASSERT_FALSE(screen->IsRefused());
    EXPECT_EQ(screen->GetSongName(), "vykm0");
    ASSERT_EQ(screen->GetStep(), CStateTeaching::kStepIntroWait);
    // The tutorial's lanes while it runs.
    EXPECT_EQ(config.GetNotePadAlpha(), 255);
    EXPECT_FALSE(config.IsNotePadCentred());
    // The tutor's time base: the song's seconds over its bars and the
    // script's units a bar; section 0 waits its units.
    const CNewNote& engine = screen->GetNotePlayer()->GetEngine();
    const CDanceScript& script = *screen->GetScript();
    ASSERT_GT(engine.GetBarCount(), 0u);
    ASSERT_GT(script.headerValue, 0u);
    EXPECT_EQ(screen->GetMsPerUnit(), engine.GetLengthValue() * 1000 / (script.headerValue * engine.GetBarCount()));
    EXPECT_EQ(screen->GetWait(), script.GetSectionValue(0) * screen->GetMsPerUnit());
    // The board beside the tutor shows the tutorial's intro picture.
    std::vector<TextureHandle> board;
    pictures.GetPic(CStateTeaching::kBoardPicture, &board);
    ASSERT_GT(board.size(), std::size_t(CStateTeaching::kBoardRunning));
    ASSERT_NE(screen->GetBoard(), nullptr);
    EXPECT_EQ(screen->GetBoardFrame(), 0);
    EXPECT_EQ(screen->GetBoard()->GetTexture(), board[0]);
    EXPECT_EQ(cameras.GetCurrentCamera(), screen->GetCamera());
    EXPECT_EQ(Label("musicname"), G("新手教学"));
    EXPECT_EQ(screen->GetLastBgm(), -1);

    // Ten seconds from the screen's making, the intro: its music and the
    // tutor's first intro motion.
    Step(int((created + 10000 - now) / kFrameMs));
    ASSERT_EQ(now, created + 10000);
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepIntroWait);
    Step(1, 1);
    EXPECT_EQ(screen->GetLastBgm(), 100);
    ASSERT_NE(motions.GetMotion(CStateTeaching::kIntroGroup, 0, TutorSex()), nullptr);
    EXPECT_EQ(TutorMotion(), motions.GetMotion(CStateTeaching::kIntroGroup, 0, TutorSex()));
    ASSERT_TRUE(StepUntil([&] { return screen->GetStep() == CStateTeaching::kStepChartWait; }, 300));
    EXPECT_NE(TutorMotion(), motions.GetMotion(CStateTeaching::kIntroGroup, 0, TutorSex()));

    // Ten seconds from the set-up, the chart.
    ASSERT_LT(now, setUp + 10000);
    Step(1, setUp + 10000 - now);
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepChartWait);
    EXPECT_EQ(engine.GetState(), CNewNote::kStateLoaded);
    Step(1, 1);
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepChart);
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::kBoardRunning);
    EXPECT_EQ(screen->GetBoard()->GetTexture(), board[CStateTeaching::kBoardRunning]);
    EXPECT_EQ(engine.GetState(), CNewNote::kStatePlaying);

    // The chart's music cue sets the tutor dancing its first section whole.
    ASSERT_TRUE(StepUntil([&] { return screen->GetStep() == CStateTeaching::kStepDancing; }, 100));
    EXPECT_TRUE(screen->IsMusicStarted());
    ASSERT_EQ(screen->GetDanced().size(), 1u);
    EXPECT_EQ(screen->GetDanced()[0].section, 0);
    EXPECT_FLOAT_EQ(screen->GetDanced()[0].value, SectionLength(0));
    // While dancing, the song's time left and the second time, which the
    // tutorial has none of (no sound here: no time left).
    Step();
    EXPECT_EQ(Label("musictime"), "0 : 00    0 : 00");
}

TEST_F(TeachingScreenTest, SectionsAfterTheSecondAreDancedWholeOnlyAfterAFlawlessOne)
{
    // A miss judged while section `missIn` is danced (-1: none); the values
    // sections 1 to 5 are then given, as whole (1) or standing (0).
    const struct Case {
        const char* what;
        std::int32_t missIn;
        std::array<int, 5> whole;
    } cases[] = {
        {"every note hit", -1, {1, 1, 1, 1, 1}},
        {"a miss in section 0: sections 1 and 2 are whole all the same", 0, {1, 1, 0, 0, 0}},
        {"a miss in section 1 is not kept either", 1, {1, 1, 0, 0, 0}},
        {"a miss in section 2 stops section 4", 2, {1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(OpenAtChart(1, 1));
        screen->GetNotePlayer()->EnableAutoPlay();
        ASSERT_TRUE(StepUntil([&] { return screen->GetStep() == CStateTeaching::kStepDancing; }, 100));
        std::uint32_t scheduled = screen->GetDanced().back().time;
        for (std::int32_t section = 1; section <= 5; ++section) {
            if (section - 1 == c.missIn)
                Judge(CNewNote::kMiss);
            const std::uint32_t wait = screen->GetWait();
            ASSERT_TRUE(StepUntil([&] { return screen->GetDanced().size() == std::size_t(section + 1); }, 200));
            const CStateTeaching::SDanced& d = screen->GetDanced().back();
            EXPECT_EQ(d.section, section);
            EXPECT_FLOAT_EQ(d.value, c.whole[std::size_t(section - 1)] ? SectionLength(section) : 0.0f) << section;
            // Each section follows the one before once its wait has passed,
            // counted from where that wait began, within a frame.
            scheduled += wait;
            EXPECT_GT(d.time, scheduled) << section;
            EXPECT_LE(d.time, scheduled + kFrameMs) << section;
            EXPECT_EQ(screen->GetWait(), screen->GetScript()->GetSectionValue(std::size_t(section)) * screen->GetMsPerUnit());
        }
        if (c.missIn < 0)
            EXPECT_EQ(screen->GetCounts().miss, 0u);
    }
}

// The tutor keeps to the music: each section follows when the waits of the
// sections before it have passed, counted from the music's start, however
// the frames fall. Over frames of 14 to 19 ms with one stall past two
// sections' ends, every section is danced once, in order, in the first
// frame past its start.
TEST_F(TeachingScreenTest, TheTutorsSectionsKeepToTheMusicOverUnevenFramesAndAStall)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtChart(1, 1));
    screen->GetNotePlayer()->EnableAutoPlay();
    ASSERT_TRUE(StepUntil([&] { return screen->GetStep() == CStateTeaching::kStepDancing; }, 100));
    const CDanceScript& script = *screen->GetScript();
    const std::size_t sections = script.GetSectionCount();
    ASSERT_GE(sections, 8u);
    const std::uint32_t unit = screen->GetMsPerUnit();
    const std::uint32_t stall = 2 * script.GetSectionValue(4) * unit + 300;
    // Where the next section is due to begin.
    std::uint32_t due = screen->GetDanced().back().time + script.GetSectionValue(0) * unit;
    std::vector<std::int32_t> order, expectedOrder;
    std::vector<std::int32_t> late;
    std::size_t inStall = 0;
    std::uint32_t seed = 0x9E3779B9;
    bool stalled = false;
    for (int i = 0; i < 20000 && screen->GetDanced().size() < sections &&
                    screen->GetStep() == CStateTeaching::kStepDancing;
         ++i) {
        const bool stallNow = !stalled && screen->GetDanced().size() == 4;
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t ms = stallNow ? stall : 14 + (seed >> 16) % 6;
        stalled = stalled || stallNow;
        const std::size_t before = screen->GetDanced().size();
        const std::uint32_t previous = now;
        Step(1, ms);
        for (std::size_t k = before; k < screen->GetDanced().size(); ++k) {
            const CStateTeaching::SDanced& d = screen->GetDanced()[k];
            order.push_back(d.section);
            expectedOrder.push_back(std::int32_t(k));
            if (!(previous <= due && d.time == now && now > due))
                late.push_back(d.section);
            if (stallNow)
                ++inStall;
            due += script.GetSectionValue(k) * unit;
        }
    }
    EXPECT_EQ(order.size() + 1, sections);
    EXPECT_EQ(order, expectedOrder);
    EXPECT_TRUE(late.empty()) << late.size() << " sections began after the first frame past their start, from "
                              << (late.empty() ? 0 : late[0]);
    EXPECT_GE(inStall, 2u);
}

TEST_F(TeachingScreenTest, AFirstPassIsReportedAndItsAnswerShowsThePassedResult)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtChart(0, 0));
    net.sent.clear();
    net.replies.clear();
    screen->GetNotePlayer()->EnableAutoPlay();
    ASSERT_TRUE(StepUntil([&] { return screen->IsSongEnded(); }, 1000));
    EXPECT_TRUE(screen->IsPassed());
    EXPECT_GT(screen->GetCounts().perfect, 0u);
    // TeachingEndReq: size 5, id 1013, the tutorial's number 1; sent without
    // waiting for a reply.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x05, 0x00, 0xF5, 0x03, 0x01}}));
    EXPECT_EQ(net.replies, (std::vector<bool>{false}));
    EXPECT_TRUE(screen->IsWaitingForAnswer());

    // Nothing happens until the answer: the screen stays in the dancing step
    // with the chart ended, however long it takes.
    Step(100);
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepDancing);
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::kBoardRunning);
    EXPECT_EQ(config.m_tutorialProgress, 0);
    EXPECT_EQ(net.sent.size(), 1u);

    Receive(kMsgTeachingEndAck, Payload());
    EXPECT_EQ(config.m_tutorialProgress, 1);
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::PassedFrame(0));
    EXPECT_EQ(screen->GetResultStamp(), now);
    EXPECT_FALSE(screen->IsWaitingForAnswer());
    Step();
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepResultMotion);
    EXPECT_EQ(screen->GetLastBgm(), 101);
    ASSERT_NE(motions.GetMotion(CStateTeaching::kPassedGroup, 0, TutorSex()), nullptr);
    EXPECT_EQ(TutorMotion(), motions.GetMotion(CStateTeaching::kPassedGroup, 0, TutorSex()));
    // A second answer changes nothing.
    Receive(kMsgTeachingEndAck, Payload());
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepResultMotion);

    // Once the motion has played, back to the server selection.
    ASSERT_TRUE(StepUntil([&] { return screen->GetNextScreen() == kStateLobbySel; }, 300));
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepLeaving);
    EXPECT_TRUE(StepUntilBack());
    EXPECT_EQ(config.m_tutorialProgress, 1);
    EXPECT_EQ(net.sent.size(), 1u);
}

TEST_F(TeachingScreenTest, AnAnswerThatComesWhileThePlayerLeavesStillCounts)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtChart(2, 2));
    Judge(CNewNote::kPerfect, 5);
    EndChart();
    Step();
    ASSERT_TRUE(screen->IsWaitingForAnswer());
    Click("left");
    Step(2);
    // The server has counted the pass: so does the client, on its way out.
    Receive(kMsgTeachingEndAck, Payload());
    EXPECT_EQ(config.m_tutorialProgress, 3);
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepLeaving);
    EXPECT_EQ(screen->GetLastBgm(), 100 + 3 * 2);
    EXPECT_TRUE(StepUntilBack());
}

TEST_F(TeachingScreenTest, AFailedTutorialShowsItsFrameAndReportsNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtChart(2, 2));
    net.sent.clear();
    Judge(CNewNote::kPerfect, 3);
    Judge(CNewNote::kGreat);
    Judge(CNewNote::kBad, 2);
    EndChart();
    Step();
    EXPECT_TRUE(screen->IsSongEnded());
    EXPECT_FALSE(screen->IsPassed());
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::FailedFrame(2));
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepResultMotion);
    EXPECT_EQ(screen->GetLastBgm(), 102 + 3 * 2);
    ASSERT_NE(motions.GetMotion(CStateTeaching::kFailedGroup, 0, TutorSex()), nullptr);
    EXPECT_EQ(TutorMotion(), motions.GetMotion(CStateTeaching::kFailedGroup, 0, TutorSex()));
    EXPECT_TRUE(net.sent.empty());
    // An answer nobody asked for is not taken.
    Receive(kMsgTeachingEndAck, Payload());
    EXPECT_EQ(config.m_tutorialProgress, 2);
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::FailedFrame(2));
    ASSERT_TRUE(StepUntil([&] { return screen->GetNextScreen() == kStateLobbySel; }, 300));
    EXPECT_TRUE(StepUntilBack());
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(TeachingScreenTest, AChartEndedWithoutAJudgementFails)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtChart(0, 0));
    net.sent.clear();
    EndChart();
    Step();
    EXPECT_FALSE(screen->IsPassed());
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::FailedFrame(0));
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(TeachingScreenTest, ATutorialPassedBeforeShowsThePassedResultAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtChart(1, 3));
    net.sent.clear();
    Judge(CNewNote::kPerfect, 4);
    Judge(CNewNote::kMiss);
    EndChart();
    Step();
    EXPECT_TRUE(screen->IsPassed());
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::PassedFrame(1));
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepResultMotion);
    EXPECT_EQ(screen->GetLastBgm(), 101 + 3);
    EXPECT_FALSE(screen->IsWaitingForAnswer());
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(config.m_tutorialProgress, 3);
}

TEST_F(TeachingScreenTest, AnAnswerWithoutAReportIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(Open(0, 0));
    Receive(kMsgTeachingEndAck, Payload());
    Step();
    EXPECT_EQ(config.m_tutorialProgress, 0);
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepIntroWait);
    EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::IntroFrame(0));
}

TEST_F(TeachingScreenTest, LeftDuringTheIntroLeavesAfterTheFade)
{
    const std::size_t freeBillboards = CBillboardSet::GetPoolFree();
    ASSERT_NO_FATAL_FAILURE(Open(3, 3));
    ASSERT_NE(screen->GetBoard(), nullptr);
    Step(20);
    ASSERT_EQ(screen->GetStep(), CStateTeaching::kStepIntroWait);
    Click("left");
    EXPECT_EQ(screen->GetNextScreen(), kStateLobbySel);
    EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepLeaving);
    EXPECT_TRUE(ui.GetLayer(CQelUIMgr::kMainLayer)->IsDisabled());
    Step(5);
    EXPECT_EQ(states->GetCurrentStateId(), kStateTeaching);
    EXPECT_TRUE(StepUntilBack());
    // The scene went with the screen, the board with the tutor: no
    // billboard stays taken.
    EXPECT_EQ(cameras.GetCurrentCamera(), &cameras.GetDefaultCamera());
    EXPECT_EQ(CBillboardSet::GetPoolFree(), freeBillboards);
}

TEST_F(TeachingScreenTest, TheLanesAndKeysOfThePlayerComeBackWhenTheTutorialIsLeft)
{
    const std::array<std::uint8_t, 8> own{0x24, 0x25, 0x17, 0x26, 0x4B, 0x4C, 0x48, 0x4D};
    config.ApplyKeyBindings(own.data());
    config.SetNotePadAlpha(120);
    config.SetNotePadCentred(1);
    // The choice dialog's `next` binds the tutorial's keys.
    tutorial_keys::Apply();
    ASSERT_NO_FATAL_FAILURE(Open(0, 0));
    const SOptionsBlock during = config.GetOptionsBlock();
    EXPECT_EQ(during.notePadAlpha, 255);
    EXPECT_EQ(during.notePadLeft, 0);
    EXPECT_EQ(during.keys, tutorial_keys::kKeys);
    Click("left");
    ASSERT_TRUE(StepUntilBack());
    const SOptionsBlock after = config.GetOptionsBlock();
    EXPECT_EQ(after.notePadAlpha, 120);
    EXPECT_EQ(after.notePadLeft, 1);
    EXPECT_EQ(after.keys, own);
    EXPECT_FALSE(tutorial_keys::IsApplied());
}

TEST_F(TeachingScreenTest, AMissingTutorialFileIsNamedAndClosingTheBoxLeaves)
{
    const struct Case {
        const char* what;
        bool chart, music;
        const char* file;
    } cases[] = {
        {"no chart", false, true, "vykm0.gn"},
        {"no music", true, false, "vykm0.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.chart)
            std::filesystem::remove("music/vykm0.gn");
        ASSERT_NO_FATAL_FAILURE(Open(0, 0, 0, c.music));
        ASSERT_TRUE(screen->IsRefused());
        CMessageBoxDlg* box = ui.GetMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetType(), 1);
        EXPECT_EQ(box->GetText(), G("找不到") + c.file + G("文件."));
        // Nothing is danced behind the box.
        Step(150);
        EXPECT_EQ(screen->GetStep(), CStateTeaching::kStepSetUp);
        EXPECT_EQ(screen->GetDancer(), nullptr);
        EXPECT_EQ(states->GetCurrentStateId(), kStateTeaching);
        box->GetResultList().Fire1(1);
        EXPECT_EQ(screen->GetNextScreen(), kStateLobbySel);
        EXPECT_TRUE(StepUntilBack());
        // The next case's files as they were.
        std::filesystem::remove("music/vykm0.ogg");
        std::filesystem::copy_file(testing_support::BuiltProgram("install") / "music" / "vykm0.gn", "music/vykm0.gn",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}
