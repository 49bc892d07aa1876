// The song screen's judgement over the sample installation's song: the
// life gauge by level, the combo and miss milestones and their expressions,
// the magic gauge, the energy rule, the low-HP voice, the section reports
// and the steps they give, the knock-out with its game-over animation, the
// other players' milestones and show-time dances, and the host's note data.
#include "Note/NotePlayer.h"
#include "System/TextureMgrD3D.h"
#include "System/UIPicMgr.h"
#include "game/msg/GameplayMsg.h"
#include "platform/PathResolver.h"
#include "tests/game/SongScreenFixture.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The tests open a song on the song screen, then call its judgement, section-report and game-over
// methods directly or feed it server answers, and compare the dancers' fields and the frames that
// were sent with worked tables. JudgeTest supplies the shared steps: OpenSolo and OpenWatched seat
// the players before the screen opens, Judge feeds codes, and SentOf picks payloads out of the
// captured frames. Captured frames pile up until a test clears net.sent, so several tests clear it
// just before the action whose frames they compare. Time moves through Later and Step, on which
// the thirty-second voice limit and the animation frames depend.
constexpr std::int32_t kPerfect = 4, kGreat = 3, kBad = 2, kMiss = 1;
// The ids of the frames the screen sends. SentOf looks for them in bytes 2 and 3 of a frame.
constexpr std::uint16_t kSectionReportReq = 4014, kComboMilestoneReq = 4035, kJudgeMilestoneReq = 4044;
// The ids of the answers the tests hand to Receive, as if the server had sent them for another
// player's seat.
constexpr std::uint16_t kComboMilestoneAck = 4036, kJudgeMilestoneAck = 4045, kGameplayStatusAck = 4047;
constexpr std::uint16_t kNoteDataReq = 4023, kNoteDataAck = 4024;

// A section report as the server reads it.
struct Report {
    // The fields stand in the order of the payload, eight values of four bytes each, which gives
    // the 32 bytes Decode expects. The gauge is the one signed integer, because a life can go down
    // to -150.
    std::uint32_t section = 0;
    float step = 0;
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0, maxCombo = 0;
    std::int32_t gauge = 0;
};

// Reads the payload byte by byte with the low byte first, so the result does not depend on the
// machine's own byte order. The size check is an EXPECT because gtest's ASSERT macros need a
// function returning void. A short payload therefore marks the test as failed and gives back a
// report of zeros, without reading past the end.
Report Decode(const std::vector<std::uint8_t>& p)
{
    EXPECT_EQ(p.size(), 32u);
    Report r;
    if (p.size() < 32)
        return r;
    // Each byte is widened to 32 bits before its shift, so a high byte of 0x80 or more never
    // reaches a sign bit. The caller keeps `at` at 28 or less.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(p[at]) | std::uint32_t(p[at + 1]) << 8 | std::uint32_t(p[at + 2]) << 16 |
               std::uint32_t(p[at + 3]) << 24;
    };
    r.section = u32(0);
    const std::uint32_t bits = u32(4);
    // The step travels as the bit pattern of a float. Copying the bytes keeps that pattern, where
    // a cast from the integer would convert its value.
    std::memcpy(&r.step, &bits, 4);
    r.perfect = u32(8);
    r.great = u32(12);
    r.bad = u32(16);
    r.miss = u32(20);
    r.maxCombo = u32(24);
    // A gauge at the floor arrives as 6A FF FF FF, which is 0xFFFFFF6A unsigned and -150 once it
    // is signed.
    r.gauge = std::int32_t(u32(28));
    return r;
}

// Builds the two-byte payload of a milestone, low byte first: code 4 becomes 04 00.
std::vector<std::uint8_t> U16(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }

} // namespace

class JudgeTest : public SongScreenTest {
protected:
    // Passes the code by address, as OnJudge takes it. With `times` at 0 nothing is judged, which
    // the rows of the section table with zero counts rely on.
    void Judge(std::int32_t code, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            screen->OnJudge(&code);
    }
    // A solo song at `level`, set up and waiting for its start.
    void OpenSolo(std::uint8_t level = 1)
    {
        Seat(0, "Host", true);
        // The level has to be in the room before the screen opens. Level 1, the default, gives the
        // amounts the other tests count on: 4 for a perfect, 2 for a great, -7 for a bad and -40
        // for a miss.
        room.difficulty = level;
        // A failed ASSERT inside a helper returns from that helper alone. The wrapper ends this
        // one too, so the pointers below are not taken from a screen that failed to open.
        ASSERT_NO_FATAL_FAILURE(Open(false));
        // Belongs to the screen just opened, so it must be fetched again after each opening. The
        // life gauge test opens three screens in turn and gets a fresh pointer from each call.
        local = screen->GetLocalDancer();
        ASSERT_NE(local, nullptr);
        script = &Script();
    }
    // Two dancers, watched by the local player.
    void OpenWatched()
    {
        Seat(0, "Host");
        Seat(1, "Second");
        Seat(9, "Watcher", true);
        ASSERT_NO_FATAL_FAILURE(Open(false));
        ASSERT_TRUE(screen->IsOnlooker());
    }
    // The payloads of the frames sent with message id `id`.
    std::vector<Bytes> SentOf(std::uint16_t id)
    {
        // A frame starts with two bytes of length and two of message id, low byte first, and the
        // payload follows from byte 4. The captured frames are left in place, so the same list can
        // be searched for several ids.
        std::vector<Bytes> payloads;
        for (const Bytes& f : Sent())
            if (f.size() >= 4 && std::uint16_t(f[2] | f[3] << 8) == id)
                payloads.emplace_back(f.begin() + 4, f.end());
        return payloads;
    }
    // The check for an empty list matters to the comparisons: without it a picture that failed to
    // load would equal an expression that was never set.
    std::vector<TextureHandle> Frames(const char* picture)
    {
        std::vector<TextureHandle> frames;
        pictures.GetPic(picture, &frames);
        EXPECT_FALSE(frames.empty()) << picture;
        return frames;
    }

    // The pictures, held without a device, so that each has a handle.
    CTextureMgrD3D textures{nullptr};
    // Filled in by OpenSolo and not owned here. Tests that seat their dancers another way leave
    // both pointers null and ask the screen instead.
    CDancer* local = nullptr;
    const CDanceScript* script = nullptr;
};

TEST_F(JudgeTest, TheLifeGaugeMovesByTheLevelsTableBetweenItsFloorAndItsCap)
{
    struct Case {
        std::int32_t code, hp, want;
    };
    // Each case sets the life, gives one judgement and names the life after it. At level 0 a
    // perfect adds 6, so 998 would become 1004 and is held at 1000; a miss takes 50, so -120 would
    // become -170 and is held at -150. The codes 0 and -3 are none of the four judgements and cost
    // as much as a miss.
    const struct Level {
        std::uint8_t level;
        std::vector<Case> cases;
    } levels[] = {
        {0, {{kPerfect, 500, 506}, {kGreat, 500, 504}, {kBad, 500, 490}, {kMiss, 500, 450}, {kPerfect, 998, 1000},
             {kMiss, -120, -150}, {0, 500, 450}, {-3, 500, 450}}},
        {1, {{kPerfect, 500, 504}, {kGreat, 500, 502}, {kBad, 500, 493}, {kMiss, 500, 460}, {kGreat, 999, 1000}}},
        {2, {{kPerfect, 500, 502}, {kGreat, 500, 501}, {kBad, 500, 495}, {kMiss, 500, 470}, {kBad, -148, -150}}},
    };
    for (const Level& l : levels) {
        SCOPED_TRACE(int(l.level));
        // The last song's screen leaves first: leaving empties the room.
        states.reset();
        // Both arrays are put back together, so that OpenSolo seats its host in an empty room
        // again at the next level.
        room.seats.fill(nullptr);
        room.seatStates.fill(CRoomState::kSeatOpen);
        ASSERT_NO_FATAL_FAILURE(OpenSolo(l.level));
        std::array<std::int32_t, 4> counts{};
        for (const Case& c : l.cases) {
            local->hp = c.hp;
            Judge(c.code);
            EXPECT_EQ(local->hp, c.want) << c.code << " at " << c.hp;
            // The slots run perfect, great, bad, miss. The slot comes from JudgeSlot rather than
            // from the code itself, because the table also holds the codes 0 and -3, which are no
            // array index.
            ++counts[gameplay_msg::JudgeSlot(c.code)];
        }
        // Every judgement is counted for the section and for the dancer.
        EXPECT_EQ(screen->GetSectionCounts(), counts);
        EXPECT_EQ(local->judgements, counts);
    }
}

TEST_F(JudgeTest, EveryHundredthComboAndTheComboMilestonesAreSentAndShown)
{
    config.SetShowPlayerEffects(1);
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    // The answer carries the present time, and after two frames the screen must be in the notes
    // phase. The cases need that phase, because the combo is copied from the note engine frame by
    // frame.
    Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow())));
    Step(2);
    ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseNotes);
    CNewNote& engine = screen->GetNotePlayer()->GetEngine();
    // The combo is the one before the judgement, so a hit at 99 makes 100 and sends code 0, and
    // 199 makes 200 and sends code 1. From 500 on the code stays at 4, as 599 and 999 show. 799
    // makes 800, which is both a hundredth combo and a milestone and sends two frames. A bad at 99
    // or a miss at 49 breaks the combo and sends nothing.
    const struct {
        std::int32_t combo; // the note engine's, as the last frame copied it
        std::int32_t code;
        int comboCode;      // 4035, -1 none
        int milestone;      // 4044, -1 none
    } cases[] = {
        {99, kPerfect, 0, -1},  {199, kGreat, 1, -1},    {299, kPerfect, 2, -1}, {399, kPerfect, 3, -1},
        {499, kPerfect, 4, -1}, {599, kPerfect, 4, -1},  {999, kGreat, 4, -1},   {98, kPerfect, -1, -1},
        {49, kPerfect, -1, 4},  {149, kPerfect, -1, 5},  {349, kGreat, -1, 6},   {549, kPerfect, -1, 7},
        {799, kPerfect, 4, 8},  {50, kPerfect, -1, -1},  {99, kBad, -1, -1},     {49, kMiss, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        // The order counts: the engine's combo is set first, the frame copies it to the dancer,
        // and then the frames sent so far are dropped, so that what is left comes from the
        // judgement.
        engine.SetCombo(c.combo);
        Step();
        net.sent.clear();
        // Stopped by hand, since an effect still playing from the case before would look like one
        // started by this judgement.
        local->GetComboEffect().Stop();
        Judge(c.code);
        EXPECT_EQ(SentOf(kComboMilestoneReq),
                  c.comboCode < 0 ? std::vector<Bytes>{} : std::vector<Bytes>{U16(std::uint16_t(c.comboCode))});
        EXPECT_EQ(SentOf(kJudgeMilestoneReq),
                  c.milestone < 0 ? std::vector<Bytes>{} : std::vector<Bytes>{U16(std::uint16_t(c.milestone))});
        // Neither milestone tracks a reply.
        for (const bool reply : net.replies)
            EXPECT_FALSE(reply);
        EXPECT_EQ(!local->GetComboEffect().IsStopped(), c.comboCode >= 0);
        // The milestone's expression shows over the local dancer from its
        // first frame.
        const auto& play = screen->GetDancerPlay(0);
        if (c.milestone >= 0) {
            // The picture is named after the combo reached, not the one before the hit: 49 gives
            // Combo50.an.
            const std::string picture = "PlayingExp\\Combo" + std::to_string(c.combo + 1) + ".an";
            EXPECT_EQ(play.expressionFrames, Frames(picture.c_str()));
            EXPECT_EQ(play.expressionFrame, 0u);
            EXPECT_EQ(play.expressionStart, frame.GetNow());
        }
    }
    // Every judgement of the table was one of this test's.
    EXPECT_EQ(local->judgements[0] + local->judgements[1] + local->judgements[2] + local->judgements[3],
              std::int32_t(std::size(cases)));
}

TEST_F(JudgeTest, MissMilestonesAreSentUntilTheLifeSitsAtItsFloor)
{
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    std::vector<Bytes> want;
    for (int miss = 1; miss <= 100; ++miss) {
        // The life is refilled before each miss. At 40 a miss, a full life would otherwise reach
        // its floor within thirty misses, and the later milestones would not be sent.
        local->hp = 1000;
        Judge(kMiss);
    }
    for (const std::uint16_t code : {0, 1, 2, 3})
        want.push_back(U16(code));
    EXPECT_EQ(SentOf(kJudgeMilestoneReq), want);
    EXPECT_EQ(screen->GetDancerPlay(0).expressionFrames, Frames("PlayingExp\\Miss100.an"));

    // A dancer at the floor is past milestones.
    net.sent.clear();
    // The next miss would be the tenth. The life is already at the floor before it, and that alone
    // keeps the milestone from being sent.
    local->judgements[3] = 9;
    local->hp = CDancer::kHpFloor;
    Judge(kMiss);
    EXPECT_TRUE(SentOf(kJudgeMilestoneReq).empty());
    // The miss that takes the life to its floor still counts.
    local->judgements[3] = 19;
    // -110 less 40 is exactly -150. The rule looks at the life before the judgement, so the
    // twentieth miss still sends code 1 although it leaves the life at the floor.
    local->hp = -110;
    Judge(kMiss);
    EXPECT_EQ(local->hp, CDancer::kHpFloor);
    EXPECT_EQ(SentOf(kJudgeMilestoneReq), std::vector<Bytes>{U16(1)});
}

TEST_F(JudgeTest, AFullMagicGaugeEmptiesOnABadOrAMiss)
{
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    local->maxMagic = 400;
    // A bad or a miss empties the gauge when it stands exactly at its maximum: 400 falls to 0
    // while 399 stays. A perfect adds 2 and a great 1, and 399 plus 2 is held at 400.
    const struct {
        std::int32_t magic, code, want;
    } cases[] = {
        {400, kBad, 0},     {400, kMiss, 0},    {399, kBad, 399},   {399, kMiss, 399},
        {100, kPerfect, 102}, {100, kGreat, 101}, {399, kPerfect, 400}, {400, kPerfect, 400},
    };
    for (const auto& c : cases) {
        local->magic = c.magic;
        // Set again for each case, as the judgement changes it: a hit makes 8 of it, a bad or a
        // miss 0.
        local->combo = 7;
        Judge(c.code);
        EXPECT_EQ(local->magic, c.want) << c.magic << " " << c.code;
        EXPECT_EQ(local->combo, c.code >= kGreat ? 8 : 0) << c.code;
    }
}

TEST_F(JudgeTest, UnderTheEnergyRuleJudgementsMoveTheEnergyAndLeaveTheLife)
{
    room.modeRule = 1;
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    const auto thresholds = screen->GetEnergyThreshold();
    ASSERT_EQ(local->energyLevels, thresholds);
    // Five below the highest threshold, where a loss is larger than lower down: a bad takes 20
    // here but 10 at an energy of 30, and a miss takes 50. At the highest threshold itself a
    // perfect adds nothing.
    const std::int32_t high = thresholds[2] - 5;
    const struct {
        std::int32_t energy, code, want;
    } cases[] = {
        {10, kPerfect, 12}, {10, kGreat, 11}, {30, kBad, 20},          {30, kMiss, 0},
        {high, kBad, high - 20}, {high, kMiss, high - 50}, {thresholds[2], kPerfect, thresholds[2]},
    };
    for (const auto& c : cases) {
        local->energy = c.energy;
        local->hp = 500;
        local->magic = 50;
        Judge(c.code);
        EXPECT_EQ(local->energy, c.want) << c.energy << " " << c.code;
        EXPECT_EQ(local->hp, 500);
        EXPECT_EQ(local->magic, 50);
    }
    // Judgements are counted under this rule as well: the seven cases hold two perfects, one
    // great, two bads and two misses.
    EXPECT_EQ(screen->GetSectionCounts(), (std::array<std::int32_t, 4>{2, 1, 2, 2}));

    // The section report carries the energy.
    local->energy = 77;
    // The life still stands at 500 and the energy at 77, so the gauge in the report tells which of
    // the two was sent.
    screen->SendSectionReportEnergy();
    const auto reports = SentOf(kSectionReportReq);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Decode(reports[0]).gauge, 77);
}

TEST_F(JudgeTest, TheLowLifeVoiceSpeaksWhenTheLifeFallsBelowAHundredAtMostEveryThirtySeconds)
{
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    // Longer than the thirty seconds between two voices, so neither a stamp of zero nor one taken
    // at the opening can hold back the first case.
    Later(40000);
    // The waits add up, so the cases fall at 0, 1, 31, 31, 62 and 62 seconds. The voice needs the
    // life to cross from 100 or more to below 100, and the third case is silent for that reason
    // alone, since its wait is over. Its silence leaves the stamp as it was, so the fourth may
    // speak at the same moment.
    const struct {
        std::uint32_t wait;
        std::int32_t hp, code;
        bool speaks;
    } cases[] = {
        {0, 120, kMiss, true},      // 120 to 80
        {1000, 120, kMiss, false},  // within the thirty seconds
        {30000, 90, kMiss, false},  // already below
        {0, 100, kBad, true},       // 100 to 93, thirty-one seconds after the first
        {31000, 140, kMiss, false}, // 140 to 100: not below
        {0, 200, kPerfect, false},
    };
    for (const auto& c : cases) {
        Later(c.wait);
        const std::uint32_t before = local->voiceStamp;
        local->hp = c.hp;
        Judge(c.code);
        EXPECT_EQ(local->voiceStamp, c.speaks ? frame.GetNow() : before) << c.hp << " after " << c.wait;
    }
}

TEST_F(JudgeTest, ASectionsRateDecidesTheStepOfTheSectionAfterNext)
{
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    // The rate is perfects and greats over all judgements. With no bad and no miss the step is
    // full; from 90 per cent on it is nine tenths, as 18 of 20 shows; below that it is nothing, so
    // 899 of 1000 earns 0.
    const struct {
        std::int32_t perfect, great, bad, miss;
        float step;
    } cases[] = {
        {0, 0, 0, 0, 1.0f},    // no notes: danced in full
        {10, 0, 0, 0, 1.0f},   {0, 3, 0, 0, 1.0f},     {9, 0, 0, 1, 0.9f}, // exactly 90 per cent
        {5, 4, 1, 0, 0.9f},    {18, 0, 1, 1, 0.9f},    {899, 0, 101, 0, 0.0f}, // 89.9 per cent
        {8, 0, 1, 1, 0.0f},    {0, 0, 0, 1, 0.0f},     {19, 1, 0, 0, 1.0f},
    };
    // A report names the length of the section two further on, so the script must reach past the
    // last case by that much.
    ASSERT_GT(script->GetSectionCount(), std::size(cases) + 2);
    std::vector<float> steps;
    for (const auto& c : cases) {
        const std::int32_t section = screen->GetSectionIndex();
        SCOPED_TRACE(section);
        // Refilled because one case has 101 bads, which cost 707 at 7 each. After the judgements
        // the life is set to 640, so that the gauge in the report is known whatever the case cost.
        local->hp = 1000;
        Judge(kPerfect, c.perfect);
        Judge(kGreat, c.great);
        Judge(kBad, c.bad);
        Judge(kMiss, c.miss);
        local->hp = 640;
        net.sent.clear();
        screen->SendSectionReport();
        const auto reports = SentOf(kSectionReportReq);
        ASSERT_EQ(reports.size(), 1u);
        const Report r = Decode(reports[0]);
        EXPECT_EQ(r.section, std::uint32_t(section));
        EXPECT_EQ(r.step, script->GetSectionLength(std::size_t(section + 2)) * c.step);
        EXPECT_EQ(r.perfect, std::uint32_t(c.perfect));
        EXPECT_EQ(r.great, std::uint32_t(c.great));
        EXPECT_EQ(r.bad, std::uint32_t(c.bad));
        EXPECT_EQ(r.miss, std::uint32_t(c.miss));
        EXPECT_EQ(r.maxCombo, local->maxCombo);
        EXPECT_EQ(r.gauge, 640);
        EXPECT_FALSE(net.replies[0]);
        EXPECT_EQ(screen->GetSectionCounts(), (std::array<std::int32_t, 4>{}));
        EXPECT_EQ(screen->GetSectionIndex(), section + 1);
        EXPECT_EQ(screen->GetNextSectionTime(),
                  script->GetSectionValue(std::size_t(section + 1)) * screen->GetMsPerUnit());

        // The local dancer dances the section that begins by the rate of
        // the one before the ended one: its first move takes half of it.
        const std::size_t next = std::size_t(section + 1);
        // A report pays for the section after next, so the section that begins takes the step
        // stored two places back, and section 1 is danced in full because no report came before
        // it. A rate of 0.9 leaves 0.4 of the length after the first move, and a rate of 0 would
        // leave less than nothing and is held at 0.
        const float length = script->GetSectionLength(next) * (next > 1 ? steps[next - 2] : 1.0f);
        EXPECT_FLOAT_EQ(local->GetSectionTime(), std::max(length - script->GetSectionLength(next) / 2, 0.0f));
        EXPECT_EQ(local->GetMoveIndex(), 1u);
        steps.push_back(c.step);
    }
}

TEST_F(JudgeTest, TheLastTwoSectionsReportTheSectionCountAndNoStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    const std::size_t n = script->GetSectionCount();
    ASSERT_GE(n, 3u);
    // Stops at section n - 3, the last whose report still has a section two further on, namely n -
    // 1.
    while (screen->GetSectionIndex() < std::int32_t(n) - 3)
        screen->SendSectionReport();
    net.sent.clear();
    // Four reports take the index from n - 3 to n + 1, so the last two are sent from past the
    // script's last section.
    for (int i = 0; i < 4; ++i)
        screen->SendSectionReport();
    std::vector<std::pair<std::uint32_t, float>> got;
    for (const Bytes& p : SentOf(kSectionReportReq))
        got.emplace_back(Decode(p).section, Decode(p).step);
    const std::vector<std::pair<std::uint32_t, float>> want = {
        {std::uint32_t(n - 3), script->GetSectionLength(n - 1)}, {std::uint32_t(n), 0.0f}, {std::uint32_t(n), 0.0f},
        {std::uint32_t(n), 0.0f}};
    EXPECT_EQ(got, want);
    // Past the script the sections keep the last one's length, so the
    // reports do not come every frame.
    EXPECT_EQ(screen->GetSectionIndex(), std::int32_t(n) + 1);
    EXPECT_NE(screen->GetNextSectionTime(), 0u);
    EXPECT_EQ(screen->GetNextSectionTime(), script->GetSectionValue(n - 1) * screen->GetMsPerUnit());
}

TEST_F(JudgeTest, AKnockedOutDancerSendsNoReportsButTheSectionsGoOn)
{
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    // The state CheckGameOver gives a solo dancer that is knocked out, set by hand so that no
    // game-over report is sent first.
    local->state = 3;
    Judge(kPerfect, 3);
    screen->SendSectionReport();
    EXPECT_TRUE(SentOf(kSectionReportReq).empty());
    EXPECT_EQ(screen->GetSectionIndex(), 1);
    // The three perfects do not carry over into the next section, although no report took them.
    EXPECT_EQ(screen->GetSectionCounts(), (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(local->GetMoveIndex(), 0u);
}

TEST_F(JudgeTest, AnOnlookerSendsNoReportsButTheSectionsGoOnAndTheDancersMove)
{
    ASSERT_NO_FATAL_FAILURE(OpenWatched());
    // The onlooker has no dancer to judge, so the judgement must not be counted.
    Judge(kPerfect);
    EXPECT_EQ(screen->GetSectionCounts(), (std::array<std::int32_t, 4>{}));
    screen->SendSectionReport();
    EXPECT_TRUE(SentOf(kSectionReportReq).empty());
    EXPECT_EQ(screen->GetSectionIndex(), 1);
    // Both dancers dance their second section in full.
    const float half = Script().GetSectionLength(1) / 2;
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(screen->GetDancer(i), nullptr);
        EXPECT_EQ(screen->GetDancer(i)->GetMoveIndex(), 1u) << i;
        EXPECT_FLOAT_EQ(screen->GetDancer(i)->GetSectionTime(), half) << i;
    }
}

TEST_F(JudgeTest, AnotherDancerDancesOnlyTheQueuedReportOfTheSectionThatBegins)
{
    Seat(0, "Host", true);
    Seat(1, "Second");
    ASSERT_NO_FATAL_FAILURE(Open(false));
    CDancer* other = screen->GetDancer(1);
    ASSERT_NE(other, nullptr);
    const CDanceScript* dances = &Script();
    // Ends section 0, so the queue filled below is first read when section 2 begins.
    screen->SendSectionReport();
    ASSERT_EQ(screen->GetSectionIndex(), 1);

    // Queued out of order, one late: at section 2 the late one goes, the
    // one of section 2 is danced and the later ones wait.
    QueueOf(1) = {{4, 40.0f}, {1, 10.0f}, {2, 20.0f}, {3, 30.0f}};
    // The queue is filled directly here, so the mark that something waits has to be set by hand.
    // It must fall to 0 once the last entry is danced.
    other->reportsPending = 1;
    const struct {
        std::int32_t section;
        float danced;
        std::vector<std::int32_t> waiting;
    } steps[] = {{2, 20.0f, {4, 3}}, {3, 30.0f, {4}}, {4, 40.0f, {}}};
    for (const auto& s : steps) {
        screen->SendSectionReport();
        ASSERT_EQ(screen->GetSectionIndex(), s.section);
        // The queued step is already a length and is taken as it stands, without a rate. The first
        // move then uses up half of the section's own length.
        EXPECT_FLOAT_EQ(other->GetSectionTime(), s.danced - dances->GetSectionLength(std::size_t(s.section)) / 2)
            << s.section;
        std::vector<std::int32_t> waiting;
        for (const auto& entry : QueueOf(1))
            waiting.push_back(entry.section);
        EXPECT_EQ(waiting, s.waiting) << s.section;
        EXPECT_EQ(other->reportsPending != 0, !s.waiting.empty()) << s.section;
    }
    // Nothing queued: the dancer finishes what it has.
    const float left = other->GetSectionTime();
    screen->SendSectionReport();
    EXPECT_EQ(other->GetSectionTime(), left);
}

TEST_F(JudgeTest, ASoloKnockOutIsReportedOnceAndPlaysTheGameOverAnimation)
{
    // The sample's game-over animation of the room's note skin.
    room.noteSkin = 1;
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    // The order makes the numbers of the report: two perfects and a great bring the maximum combo
    // to 3, and the miss after them breaks the combo but leaves that maximum.
    Judge(kPerfect, 2);
    Judge(kGreat);
    Judge(kMiss);
    // One above the floor is still alive, so the check must send nothing.
    local->hp = CDancer::kHpFloor + 1;
    screen->CheckGameOver();
    EXPECT_TRUE(SentOf(kSectionReportReq).empty());

    local->hp = CDancer::kHpFloor;
    for (int i = 0; i < 3; ++i)
        screen->CheckGameOver();
    // The section count, no step, the section's counts, the maximum combo
    // and the floor.
    const std::uint32_t n = std::uint32_t(script->GetSectionCount());
    // The length counts the four bytes of header as well as the 32 of payload. The id 4014 is
    // 0x0FAE, hence AE 0F.
    const Bytes want = {0x24, 0x00, 0xAE, 0x0F,                                             // 36 bytes, 4014
                        std::uint8_t(n), std::uint8_t(n >> 8), 0x00, 0x00,                  // the section count
                        0x00, 0x00, 0x00, 0x00,                                             // step 0
                        0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 2 1 0
                        0x01, 0x00, 0x00, 0x00,                                             // 1 miss
                        0x03, 0x00, 0x00, 0x00,                                             // maximum combo 3
                        0x6A, 0xFF, 0xFF, 0xFF};                                            // -150
    ASSERT_EQ(Sent(), std::vector<Bytes>{want});
    EXPECT_FALSE(net.replies[0]);
    EXPECT_EQ(screen->GetSectionCounts(), (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(screen->GetGameOverReported(), 1);
    EXPECT_EQ(local->state, 3);
    EXPECT_EQ(screen->GetNotePlayer()->GetEngine().GetState(), CNewNote::kStateOver);
    EXPECT_EQ(screen->GetGameOverState(), 2);
    EXPECT_EQ(screen->GetGameOverFrame(), 0u);
    // The knocked-out dancer sends no section report.
    screen->SendSectionReport();
    EXPECT_EQ(Sent().size(), 1u);

    // One frame every 300 ms until the animation has played once.
    const std::uint32_t frames = screen->GetGameOverFrameCount();
    ASSERT_GT(frames, 1u);
    // Exactly 300 ms is not enough; the frame moves when more than 300 have passed.
    Later(300);
    screen->CheckGameOver();
    EXPECT_EQ(screen->GetGameOverFrame(), 0u);
    // By the first call here 601 ms have passed, yet the animation moves a single frame and the
    // wait starts anew.
    for (std::uint32_t f = 1; f < frames; ++f) {
        Later(301);
        screen->CheckGameOver();
        EXPECT_EQ(screen->GetGameOverFrame(), f);
        EXPECT_EQ(screen->GetGameOverState(), 2);
    }
    Later(301);
    screen->CheckGameOver();
    EXPECT_EQ(screen->GetGameOverState(), 3);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(JudgeTest, InASongOfSeveralDancersEachIsCountedOutOnce)
{
    Seat(0, "Host", true);
    Seat(1, "Second");
    Seat(4, "Third");
    ASSERT_NO_FATAL_FAILURE(Open(false));
    net.sent.clear();
    // Dancers are numbered in seat order without gaps, so seat 4 is dancer 2.
    CDancer* dancers[] = {screen->GetDancer(0), screen->GetDancer(1), screen->GetDancer(2)};
    for (CDancer* d : dancers)
        ASSERT_NE(d, nullptr);

    // Dancer 1 goes out first and the local player reports nothing for it. Dancer 0 is the local
    // one and sends the one report. Dancer 2 is the last, which raises the reported mark to 3. The
    // check runs twice a step to show that nobody is counted or reported again.
    const struct {
        std::size_t out; // the dancer whose life reaches the floor
        std::int32_t outCount;
        std::size_t reports;
        std::int32_t reported;
    } steps[] = {{1, 1, 0, 0}, {0, 2, 1, 0}, {2, 3, 1, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.out);
        dancers[s.out]->hp = CDancer::kHpFloor;
        screen->CheckGameOver();
        screen->CheckGameOver();
        EXPECT_EQ(screen->GetOutCount(), s.outCount);
        EXPECT_EQ(SentOf(kSectionReportReq).size(), s.reports);
        EXPECT_EQ(screen->GetGameOverReported(), s.reported);
        EXPECT_NE(dancers[s.out]->state, 0);
    }
    // While others dance, those out are out for good; when the last is out
    // they stay knocked out and the game-over begins.
    EXPECT_EQ(dancers[0]->state, 3);
    EXPECT_EQ(dancers[1]->state, 3);
    // The last one out is left in state 1, unlike the two before it.
    EXPECT_EQ(dancers[2]->state, 1);
    EXPECT_EQ(screen->GetGameOverState(), 2);
}

TEST_F(JudgeTest, AnOnlookerSeesTheGameOverWhenEveryDancerIsOut)
{
    ASSERT_NO_FATAL_FAILURE(OpenWatched());
    // With one of two dancers out the game-over must wait for the other.
    screen->GetDancer(0)->hp = CDancer::kHpFloor;
    screen->CheckGameOver();
    EXPECT_EQ(screen->GetDancer(0)->state, 3);
    EXPECT_EQ(screen->GetGameOverState(), 0);
    screen->GetDancer(1)->hp = CDancer::kHpFloor;
    screen->CheckGameOver();
    EXPECT_EQ(screen->GetGameOverReported(), 3);
    EXPECT_EQ(screen->GetGameOverState(), 2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(JudgeTest, OtherPlayersMilestonesShowOverTheirDancersAndHostileOnesAreIgnored)
{
    config.SetShowPlayerEffects(1);
    Seat(0, "Host", true);
    Seat(3, "Second");
    ASSERT_NO_FATAL_FAILURE(Open(false));
    CDancer* other = screen->GetDancer(1);
    ASSERT_NE(other, nullptr);
    const auto noExpression = [&] {
        return screen->GetDancerPlay(0).expressionFrames.empty() && screen->GetDancerPlay(1).expressionFrames.empty();
    };

    // A seat byte and a two-byte code. The code 4 is valid in both messages, so those payloads can
    // be refused for the seat alone, and the last one is cut in the middle of its code.
    const Payload hostile[] = {
        Payload().u8(3).u16(9),   // past the codes
        Payload().u8(6).u16(4),   // an onlooker's seat
        Payload().u8(255).u16(4),
        Payload().u8(2).u16(4),   // a seat without a dancer
        Payload().u8(0).u16(4),   // the local dancer's own
        Payload().u8(3).u16(4).Cut(2),
    };
    CEffect& otherCombo = other->GetComboEffect();
    CEffect& localCombo = screen->GetLocalDancer()->GetComboEffect();
    otherCombo.Stop();
    localCombo.Stop();
    for (const Payload& p : hostile) {
        Receive(kJudgeMilestoneAck, p);
        Receive(kComboMilestoneAck, p);
    }
    Receive(kComboMilestoneAck, Payload().u8(3).u16(5)); // combo codes end at 4
    EXPECT_TRUE(noExpression());
    EXPECT_TRUE(otherCombo.IsStopped());
    EXPECT_TRUE(localCombo.IsStopped());

    // Moves the clock on, so that the expression's start can be told from the time of the opening.
    Later(500);
    Receive(kJudgeMilestoneAck, Payload().u8(3).u16(2));
    const auto& play = screen->GetDancerPlay(1);
    EXPECT_EQ(play.expressionFrames, Frames("PlayingExp\\Miss50.an"));
    EXPECT_EQ(play.expressionStart, frame.GetNow());
    Receive(kComboMilestoneAck, Payload().u8(3).u16(2));
    EXPECT_FALSE(otherCombo.IsStopped());
    EXPECT_TRUE(localCombo.IsStopped());
}

TEST_F(JudgeTest, AnotherDancersShowTimeLastsTheSectionsThatFillItsBurst)
{
    room.modeRule = 1;
    Seat(0, "Host", true);
    Seat(2, "Second");
    ASSERT_NO_FATAL_FAILURE(Open(false));
    const CDanceScript* dances = &Script();
    const std::uint32_t unit = screen->GetMsPerUnit();
    const auto& play = screen->GetDancerPlay(1);

    // The payload holds a result, where 0 means accepted, then the seat, the starting section, the
    // number of sections and the level. Each row spoils one of these, and the last lacks its final
    // byte.
    const Payload hostile[] = {
        Payload().i32(1).u8(2).u8(3).u8(4).u8(0), // refused
        Payload().i32(0).u8(2).u8(3).u8(4).u8(3), // no level 3
        Payload().i32(0).u8(0).u8(3).u8(4).u8(0), // the local seat's own
        Payload().i32(0).u8(1).u8(3).u8(4).u8(0), // no dancer there
        Payload().i32(0).u8(9).u8(3).u8(4).u8(0),
        Payload().i32(0).u8(2).u8(3).u8(4).u8(0).Cut(7),
    };
    for (const Payload& p : hostile)
        Receive(kGameplayStatusAck, p);
    EXPECT_EQ(play.burstLevel, 255);
    EXPECT_EQ(play.burstTime, 0u);
    EXPECT_EQ(play.burstEnd, 0);

    // Level 1 lasts 12 s: the sections from the fourth on until they hold it.
    Receive(kGameplayStatusAck, Payload().i32(0).u8(2).u8(3).u8(4).u8(1));
    // Whole sections are added, beginning with the one after the starting section 3, so the time
    // may run past 12000 but not fall short of it. The end, 7, is the start plus the 4 sections
    // named in the message.
    std::uint32_t want = 0;
    for (std::size_t s = 4; want < 12000 && s < dances->GetSectionCount(); ++s)
        want += dances->GetSectionValue(s) * unit;
    ASSERT_GE(want, 12000u);
    EXPECT_EQ(play.burstStart, 3);
    EXPECT_EQ(play.burstEnd, 7);
    EXPECT_EQ(play.burstTime, want);
    EXPECT_EQ(play.burstLevel, 1);
    EXPECT_EQ(play.burstDance, 0);

    // Near the end of a byte's sections the end holds at 255; past the
    // script nothing fills the burst and the dance is not taken.
    ASSERT_LT(dances->GetSectionCount(), 250u);
    // 250 and 10 make 260, more than a byte holds. The start and end are still taken, while the
    // level and time stay as the message before left them.
    Receive(kGameplayStatusAck, Payload().i32(0).u8(2).u8(250).u8(10).u8(0));
    EXPECT_EQ(play.burstStart, 250);
    EXPECT_EQ(play.burstEnd, 255);
    EXPECT_EQ(play.burstLevel, 1);
    EXPECT_EQ(play.burstTime, want);
}

TEST_F(JudgeTest, TheHostsNoteDataGoesOutAndComesBackIntoTheNoteEngine)
{
    ASSERT_NO_FATAL_FAILURE(OpenSolo());
    CNewNote& engine = screen->GetNotePlayer()->GetEngine();
    screen->SendNoteData();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(net.replies[0]);
    Bytes want;
    // The marks go out in the engine's own order, two bytes each with the low byte first.
    for (const std::uint16_t mark : engine.GetReverseMarks()) {
        want.push_back(std::uint8_t(mark));
        want.push_back(std::uint8_t(mark >> 8));
    }
    EXPECT_EQ(SentOf(kNoteDataReq), std::vector<Bytes>{want});

    // Notes 2, 0 and 5 marked; a short answer is dropped.
    Payload answer;
    answer.u16(2).u16(0).u16(5);
    // Three marks and 57 fillers make 60 values or 120 bytes, so the cut to 119 is one byte short.
    for (int i = 3; i < 60; ++i)
        answer.u16(0xFFFF);
    // A copy, so that the comparison after the short answer is with the marks as they were.
    const auto before = engine.GetReverseMarks();
    Receive(kNoteDataAck, answer.Cut(119));
    EXPECT_FALSE(screen->IsNoteDataReceived());
    EXPECT_EQ(engine.GetReverseMarks(), before);
    Receive(kNoteDataAck, answer);
    EXPECT_TRUE(screen->IsNoteDataReceived());
    // The marks keep the order of the answer and are not sorted.
    EXPECT_EQ(engine.GetReverseMarks()[0], 2);
    EXPECT_EQ(engine.GetReverseMarks()[1], 0);
    EXPECT_EQ(engine.GetReverseMarks()[2], 5);
    EXPECT_EQ(engine.GetReverseMarks()[3], 0xFFFF);
}
