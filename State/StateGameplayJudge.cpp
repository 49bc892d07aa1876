// The local player's judgements on the song screen: combo, milestones, the
// life and energy gauges, the expressions they show and the knock-out; and
// the section reports that decide how each dancer dances the section two
// ahead, the other dancers' show-time dances announced by the server and
// the host's note data.
#include "State/StateGameplay.h"

#include "2DControl/CtlElement.h"
#include "Note/NewNote.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "System/FrameNow.h"
#include "System/TextureMgrD3D.h"
#include "System/UIPicMgr.h"
#include "game/GameMsg.h"
#include "game/RoomState.h"
#include "game/msg/GameplayMsg.h"
#include "platform/ByteIO.h"
#include "sound/SoundMgr.h"
#include "sound/SoundPlayer.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"

#include <algorithm>
#include <iterator>

namespace {

using gameplay_msg::JudgeSlot;

constexpr std::int32_t kLowHp = 100;
// The warning needs strictly more than this many milliseconds since the last one, so hovering
// around the threshold doesn't repeat it.
constexpr std::uint32_t kVoiceIntervalMs = 30000;
constexpr const wchar_t* kLowHpVoice = L"SE\\VOICE_0012.wav";
constexpr std::int32_t kPerfectMagic = 2, kGreatMagic = 1;
constexpr std::int32_t kPerfectEnergy = 2, kGreatEnergy = 1;
// What AddEnergy turns into the penalties of the dancer's energy level.
constexpr std::int32_t kBadPenalty = -1, kMissPenalty = -2;
// Combos from 500 on share one code: 500, 600 and 700 are all capped to 500 and give code 4.
constexpr std::int32_t kComboStep = 100, kLastComboCount = 500;
constexpr std::uint32_t kGameOverFrameMs = 300;
constexpr int kGameOverSound = 44;
constexpr float kScreenCentreX = 400, kScreenCentreY = 300;

// The combos that show a judgement milestone, codes 4 to 8.
constexpr std::int32_t kComboMilestones[] = {50, 150, 350, 550, 800};
// The position in kComboMilestones is added to this to index kExpressions: 350 is at position 2,
// giving code 6 and the Combo350 picture.
constexpr std::uint16_t kFirstComboMilestone = 4;

// The expression pictures of the milestone codes 0 to 8.
const char* const kExpressions[] = {
    "PlayingExp\\Miss10.an",    "PlayingExp\\Miss20.an",    "PlayingExp\\Miss50.an",
    "PlayingExp\\Miss100.an",   "PlayingExp\\Combo50.an",   "PlayingExp\\Combo150.an",
    "PlayingExp\\Combo350.an",  "PlayingExp\\Combo550.an",  "PlayingExp\\Combo800.an",
};

// How much of the section after next a section lets be danced: all of it
// when every judgement was a great or better (or there was none), nine
// tenths from 90 per cent on, else none. Counted in whole numbers, as a
// float rate of exactly 9/10 lies below 0.9 taken as a double.
float SectionStep(const std::array<std::int32_t, 4>& counts)
{
    const std::int64_t hits = std::int64_t(counts[0]) + counts[1];
    const std::int64_t total = hits + counts[2] + counts[3];
    if (hits == total)
        return 1.0f;
    // With 9 hits of 10 the test is 90 >= 90 and gives 0.9; with 8 of 9 it is 80 >= 81 and gives
    // 0.
    return 10 * hits >= 9 * total ? 0.9f : 0.0f;
}

// Unlike SectionStep this keeps the exact share of hits, so 3 of 4 gives 0.75. A section without
// judgements counts as perfect, which also avoids dividing by zero.
float SectionRate(const std::array<std::int32_t, 4>& counts)
{
    const std::int64_t hits = std::int64_t(counts[0]) + counts[1];
    const std::int64_t total = hits + counts[2] + counts[3];
    return total > 0 ? float(double(hits) / double(total)) : 1.0f;
}

// Negative counts become 0, since a plain cast would turn -1 into 4294967295 in the report.
std::array<std::uint32_t, 4> Unsigned(const std::array<std::int32_t, 4>& counts)
{
    std::array<std::uint32_t, 4> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::uint32_t(std::max(counts[i], 0));
    return out;
}

// What any judgement does under either gauge rule: a great or better adds to
// the combo, a bad or a miss ends it and empties a full magic gauge.
gameplay_msg::EJudgeSlot ComboAndMagic(CDancer& dancer, std::int32_t code)
{
    const gameplay_msg::EJudgeSlot slot = JudgeSlot(code);
    if (slot == gameplay_msg::kPerfectSlot || slot == gameplay_msg::kGreatSlot) {
        ++dancer.combo;
        // Runs after the increment so that the maximum is taken with this hit included.
        dancer.UpdateMaxCombo();
    } else {
        dancer.combo = 0;
        // A partly filled gauge survives a bad or a miss; the loss applies just when it stands
        // exactly at its maximum.
        if (dancer.magic == dancer.maxMagic)
            dancer.magic = 0;
    }
    return slot;
}

std::uint8_t LocalSeat()
{
    const CRoomState* room = CRoomState::GetInstance();
    return room ? room->localSeat : CRoomState::kNoSeat;
}

} // namespace

// Defined here so that the header can do with a forward declaration. PlayVoice and DrawGameOver
// create it on first use, whichever comes first.
struct CStateGameplay::SJudgeMedia {
    CSoundPlayer voicePlayer;
    CCtlPicture gameOverPicture;
};

// The deletion has to be compiled where SJudgeMedia is complete, or its members' destructors would
// not be run properly.
void CStateGameplay::SJudgeMediaDeleter::operator()(SJudgeMedia* media) const { delete media; }

// ---- Judgement ----

void CStateGameplay::OnJudge(const std::int32_t* code)
{
    if (!code)
        return;
    // Read before the judgement is applied, because the voice below depends on the life crossing
    // the threshold and not merely on being low.
    const std::int32_t hpBefore = localDancer ? localDancer->hp : 0;
    // Modes 0 and 2 share the gauge rules, while mode 1 has its own handling. A gaugeRule other
    // than 0 or 1 leaves the judgement without effect here.
    if (gameMode == 0 || gameMode == 2) {
        if (gaugeRule == 0)
            ApplyJudgeHp(code);
        else if (gaugeRule == 1)
            ApplyJudgeEnergy(code);
    } else if (gameMode == 1) {
        ApplyJudgePk(code);
    }
    if (isOnlooker || !localDancer)
        return;
    const std::uint32_t now = FrameNow();
    // Falling from 100 to 99 can speak, falling from 99 to 98 cannot. The unsigned difference
    // stays correct when the millisecond clock wraps round to zero.
    if (hpBefore >= kLowHp && localDancer->hp < kLowHp && now - localDancer->voiceStamp > kVoiceIntervalMs) {
        PlayVoice(kLowHpVoice);
        localDancer->voiceStamp = now;
    }
}

void CStateGameplay::PlayVoice(const wchar_t* file)
{
    if (!judgeMedia)
        judgeMedia.reset(new SJudgeMedia);
    judgeMedia->voicePlayer.Play(file, 0, false, true);
}

void CStateGameplay::ApplyJudgeHp(const std::int32_t* code)
{
    if (isOnlooker || !localDancer || !code)
        return;
    ApplyJudgeHpTo(*localDancer, *code);
}

// Combo and magic come first, then the milestones, then the life gauge and the counts. Milestones
// are judged by the state's own combo, not by dancer.combo, which ComboAndMagic has already
// raised.
void CStateGameplay::ApplyJudgeHpTo(CDancer& dancer, std::int32_t code)
{
    const gameplay_msg::EJudgeSlot slot = ComboAndMagic(dancer, code);
    if (slot == gameplay_msg::kPerfectSlot || slot == gameplay_msg::kGreatSlot) {
        // The engine's combo as the frame copied it: two hits in one frame
        // see the same count.
        const std::int32_t c = combo + 1;
        // The second condition keeps a count of 0, which is also divisible by 100, from being
        // taken for a milestone.
        if (c % kComboStep == 0 && combo > 1) {
            // A count of 100 gives 100 / 100 - 1 = 0 and 300 gives 2; the cap at 500 keeps the
            // code from exceeding 4.
            const auto comboCode = std::uint16_t(std::min(c, kLastComboCount) / kComboStep - 1);
            CMsg message;
            gameplay_msg::WriteComboMilestoneReq(message, comboCode);
            Send(message, false);
            // Shown at once without waiting for the server, as OnComboMilestoneAck passes over the
            // local dancer.
            dancer.ShowComboEffect(comboCode);
        }
        // The match is exact, so a count of 150 sends code 5 while 151 sends nothing.
        const auto* milestone = std::find(std::begin(kComboMilestones), std::end(kComboMilestones), c);
        if (milestone != std::end(kComboMilestones))
            SendJudgeMilestone(std::uint16_t(kFirstComboMilestone + (milestone - std::begin(kComboMilestones))));
    }
    switch (slot) {
    case gameplay_msg::kPerfectSlot:
        // hpPerJudge is ordered perfect, great, bad, miss.
        dancer.AddHp(hpPerJudge[0]);
        dancer.AddMagic(kPerfectMagic);
        break;
    case gameplay_msg::kGreatSlot:
        dancer.AddHp(hpPerJudge[1]);
        dancer.AddMagic(kGreatMagic);
        break;
    case gameplay_msg::kBadSlot:
        dancer.AddHp(hpPerJudge[2]);
        break;
    case gameplay_msg::kMissSlot:
        // AddMisses yields kNoMilestone unless this miss reaches a milestone. Its other results
        // are sent as they are and index the same picture table as the combo codes.
        if (const std::uint16_t missCode = dancer.AddMisses(1); missCode != CDancer::kNoMilestone)
            SendJudgeMilestone(missCode);
        dancer.AddHp(hpPerJudge[3]);
        break;
    }
    // Misses have already gone through AddMisses, so they are left out of this increment.
    if (slot != gameplay_msg::kMissSlot)
        ++dancer.judgements[slot];
    // Counts for the current section alone: SendReport reads them as perfect, great, bad, miss,
    // and ReportSection or ReportKnockOut clears them.
    ++sectionCounts[slot];
}

// Under this rule hits raise neither life nor magic and send no combo milestones, though a bad or
// a miss still ends the combo and empties full magic through ComboAndMagic.
void CStateGameplay::ApplyJudgeEnergy(const std::int32_t* code)
{
    if (isOnlooker || !localDancer || !code)
        return;
    CDancer& dancer = *localDancer;
    const gameplay_msg::EJudgeSlot slot = ComboAndMagic(dancer, *code);
    std::int32_t energy = 0;
    switch (slot) {
    case gameplay_msg::kPerfectSlot: energy = kPerfectEnergy; break;
    case gameplay_msg::kGreatSlot: energy = kGreatEnergy; break;
    case gameplay_msg::kBadSlot: energy = kBadPenalty; break;
    case gameplay_msg::kMissSlot:
        if (const std::uint16_t missCode = dancer.AddMisses(1); missCode != CDancer::kNoMilestone)
            SendJudgeMilestone(missCode);
        energy = kMissPenalty;
        break;
    }
    if (slot != gameplay_msg::kMissSlot)
        ++dancer.judgements[slot];
    // The burst drains the gauge on its own clock.
    if (!energyBurst)
        dancer.AddEnergy(energy);
    // Counted during a burst as well, since the section reports still need the judgements while
    // the gauge ignores them.
    ++sectionCounts[slot];
}

// Sends the code and shows the picture locally in one step; OnJudgeMilestoneAck skips the local
// dancer, so the reply doesn't restart the expression.
void CStateGameplay::SendJudgeMilestone(std::uint16_t code)
{
    CMsg message;
    gameplay_msg::WriteJudgeMilestoneReq(message, code);
    Send(message, false);
    ShowExpression(localDancerIndex, code);
}

// ---- Expressions and milestones of the others ----

void CStateGameplay::ShowExpression(std::uint8_t dancer, std::int32_t code)
{
    // The code can come from a server message, so it is checked against the table before being
    // used as an index. Seats without a dancer are ignored.
    if (dancer >= kDancerSeats || !dancers[dancer] || code < 0 || code >= std::int32_t(std::size(kExpressions)))
        return;
    SDancerPlay& play = dancerPlay[dancer];
    std::vector<TextureHandle> frames;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic(kExpressions[code], &frames);
    // A new expression replaces one still showing and starts again from its first frame. Without a
    // picture manager the list is empty and the old expression simply goes.
    play.expressionFrames = std::move(frames);
    play.expressionFrame = 0;
    play.expressionStart = FrameNow();
}

void CStateGameplay::OnJudgeMilestoneAck(CMsg& message)
{
    const auto ack = gameplay_msg::ReadJudgeMilestoneAck(message);
    if (!ack)
        return;
    // A seat that maps to no dancer is dropped by the range test below.
    const std::uint8_t index = SeatToDancer(ack->seat);
    if (index < kDancerSeats && dancers[index] && dancers[index].get() != localDancer)
        ShowExpression(index, ack->code);
}

void CStateGameplay::OnComboMilestoneAck(CMsg& message)
{
    const auto ack = gameplay_msg::ReadComboMilestoneAck(message);
    if (!ack)
        return;
    // The men-versus-women game sends its dancer's index in the seat's place.
    std::uint8_t index = kNoDancer;
    if (gameMode == 1)
        index = ack->seat == LocalSeat() ? kNoDancer : ack->seat;
    else
        index = SeatToDancer(ack->seat);
    if (index < kDancerSeats && dancers[index] && dancers[index].get() != localDancer)
        dancers[index]->ShowComboEffect(ack->code);
}

// ---- The knock-out ----

void CStateGameplay::ReportKnockOut()
{
    // Without a script the report carries 0 sections.
    const std::uint32_t sections = danceScript ? std::uint32_t(danceScript->GetSectionCount()) : 0;
    CMsg message;
    gameplay_msg::WriteSectionReportReq(
        message, gameplay_msg::KnockOutReport(sections, Unsigned(sectionCounts), localDancer->maxCombo));
    Send(message, false);
    // Cleared so that judgements already sent with the knock-out are not reported a second time.
    sectionCounts = {};
}

void CStateGameplay::CheckGameOverByMode()
{
    // The duel's knock-out is its own; in the couple game a dancer is out
    // at once.
    if (gameMode == 1)
        CheckKnockOutPk();
    else if (gameMode == 2)
        CheckGameOverCouple();
    else
        CheckGameOver();
}

void CStateGameplay::CheckGameOver() { CheckGameOverWith(1); }

// Marks dancers without life as out, starts the closing animation and advances it, so it has to be
// called repeatedly. A solo player ends the game at once; with several dancers it ends when nobody
// is left in state 0. outState is the state given to a dancer who falls in the group case.
void CStateGameplay::CheckGameOverWith(std::int32_t outState)
{
    const bool solo = activeDancerCount == 1 && !isOnlooker;
    if (solo) {
        // The test of gameOverState lets the knock-out be reported once, although the life stays
        // at the floor on later calls.
        if (localDancer && localDancer->hp <= CDancer::kHpFloor && gameOverState == 0) {
            ReportKnockOut();
            gameOverReported = 1;
            gameOverState = 1;
            localDancer->state = 3;
        }
    } else {
        // The value 3 is set further down when everybody is out, so for a player the animation
        // begins on the call after that one; an onlooker starts it in the same call.
        if (activeDancerCount > 1 && gameOverReported == 3 && gameOverState == 0)
            gameOverState = 1;
        // allOut starts true and would hold for an empty stage, so anyDancer is needed beside it.
        bool anyDancer = false, allOut = true;
        for (const auto& dancer : dancers) {
            if (!dancer)
                continue;
            anyDancer = true;
            // State 0 means still dancing. Testing it makes each fall count once, as the state
            // changes right below.
            if (dancer->hp <= CDancer::kHpFloor && dancer->state == 0) {
                if (dancer.get() == localDancer && !isOnlooker)
                    ReportKnockOut();
                ++outCount;
                dancer->state = outState;
            }
            allOut = allOut && dancer->state != 0;
        }
        if (anyDancer && allOut) {
            gameOverReported = 3;
            if (isOnlooker && gameOverState == 0)
                gameOverState = 1;
        }
    }
    RunGameOverAnimation();
    // While others still dance, a fallen dancer moves on to state 3, even in the call that marked
    // it. With 1 of 3 out this applies; once outCount reaches dancerCount, the last to fall keep
    // the state they were given.
    if (outCount > 0 && std::uint32_t(outCount) < dancerCount)
        for (const auto& dancer : dancers)
            if (dancer && (dancer->state == 1 || dancer->state == 2))
                dancer->state = 3;
}

// gameOverState runs from 1 (start) through 2 (playing) to 3 (finished). State 3 is left alone
// here, so the animation plays once.
void CStateGameplay::RunGameOverAnimation()
{
    // The start stops the note engine, plays the sound and takes the time stamp, then returns so
    // that the first frame gets its full time.
    if (gameOverState == 1) {
        if (notePlayer)
            notePlayer->GetEngine().SetState(CNewNote::kStateOver);
        gameOverFrame = 0;
        gameOverState = 2;
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayEffect(kGameOverSound, true, 0);
        gameOverStamp = FrameNow();
        return;
    }
    if (gameOverState != 2)
        return;
    // Without frames the animation has nothing to play and is over at once.
    if (gameOverFrameCount == 0) {
        gameOverState = 3;
        return;
    }
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    if (!timer || !CTimer::HasElapsed(*timer, gameOverStamp, kGameOverFrameMs, 1))
        return;
    // With 5 frames the index goes 0, 1, 2, 3, 4 and then 5, which equals the count and ends the
    // animation. The modulo relies on the zero check above.
    gameOverFrame = gameOverFrame % gameOverFrameCount + 1;
    if (gameOverFrame == gameOverFrameCount)
        gameOverState = 3;
}

void CStateGameplay::DrawGameOver()
{
    // The frame index can equal the frame count when the animation ends, so it is checked against
    // the list before use.
    if (gameOverState != 2 || gameOverFrame >= gameOverFrames.size())
        return;
    const TextureHandle picture = gameOverFrames[gameOverFrame];
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!picture || !textures)
        return;
    if (!judgeMedia)
        judgeMedia.reset(new SJudgeMedia);
    // Half the picture's size is taken off the centre: a picture 200 wide starts at x = 300.
    const float x = kScreenCentreX - float(textures->GetPicWidth(picture) / 2);
    const float y = kScreenCentreY - float(textures->GetPicHeight(picture) / 2);
    judgeMedia->gameOverPicture.DrawPicture(x, y, picture, nullptr, 0xFFFFFFFF);
}

// ---- Section reports ----

void CStateGameplay::SendReport(float stepValue, std::uint32_t section, std::int32_t gauge)
{
    gameplay_msg::SectionReport report;
    report.section = section;
    report.stepValue = stepValue;
    const auto counts = Unsigned(sectionCounts);
    report.perfect = counts[0];
    report.great = counts[1];
    report.bad = counts[2];
    report.miss = counts[3];
    report.maxCombo = localDancer ? localDancer->maxCombo : 0;
    report.gauge = gauge;
    CMsg message;
    gameplay_msg::WriteSectionReportReq(message, report);
    Send(message, false);
}

void CStateGameplay::SendSectionReport() { ReportSection(false); }

void CStateGameplay::SendSectionReportEnergy() { ReportSection(true); }

// Closes the section just danced and opens the next. The order matters: the report uses the old
// sectionIndex, the dances use the raised one, and the counts and the previous step are replaced
// last. Both gauge rules share it, differing in the gauge reported and in the burst.
void CStateGameplay::ReportSection(bool energyRule)
{
    // Signed, so that subtracting 2 from a script of 0 or 1 sections gives a negative limit
    // instead of a huge one.
    const std::int64_t sections = danceScript ? std::int64_t(danceScript->GetSectionCount()) : 0;
    const float step = SectionStep(sectionCounts);
    // In the duel only the local duellist reports and dances its sections.
    const bool dancing = !isOnlooker && localDancer && localDancer->state == 0 && (gameMode != 1 || pkLocalDances);
    if (dancing) {
        const std::int32_t gauge = energyRule ? localDancer->energy : localDancer->hp;
        // With 10 sections, section 7 reports the length of section 9 times the step. Sections 8
        // and 9 have nothing two ahead and send length 0 with section number 10. Without a script
        // the test fails, so danceScript is not touched.
        if (sectionIndex < sections - 2)
            SendReport(danceScript->GetSectionLength(std::size_t(sectionIndex + 2)) * step,
                       std::uint32_t(sectionIndex), gauge);
        else
            SendReport(0.0f, std::uint32_t(sections), gauge);
    }

    // From here on sectionIndex names the section about to be danced, which MoveOtherDancers
    // relies on.
    ++sectionIndex;
    if (sectionIndex < sections)
        SetSectionTime();
    // A burstStamp of 0 means the burst has not begun its dance, so a burst waits for a section
    // boundary. The stamp is kept at 1 or more so that a clock reading of 0 isn't taken for that.
    if (energyRule && energyBurst && burstStamp == 0 && localDancer) {
        burstStamp = std::max<std::uint32_t>(FrameNow(), 1);
        if (const CDanceScript* burst = localDancer->GetBurstScript(energyLevel)) {
            localDancer->SetDance(burst->GetSection(0), float(burstLength / 1000));
            localDancer->PlaySection();
        }
        localDancer->ShowStarEffect();
        if (replay)
            replay->AddShowEvent(GetSongElapsed(), LocalSeat(), CReplay::kShowTimeStartEvent, energyLevel,
                                 localDancer->scriptChoice, std::int32_t(burstLength), 0, 0, 0);
    }
    MoveOtherDancers(energyRule);

    if (dancing) {
        // During an energy burst the local dancer keeps the burst dance instead of being given the
        // section's own.
        if (!(energyRule && energyBurst) && sectionIndex < sections) {
            const std::size_t index = std::size_t(sectionIndex);
            // prevSectionStep still belongs to the section before the one just ended. When section
            // 5 ends, section 6 is danced with the step earned in section 4, the same length that
            // section 4 reported. Section 1 has no such predecessor and is danced in full.
            const float length = danceScript->GetSectionLength(index) * (sectionIndex > 1 ? prevSectionStep : 1.0f);
            localDancer->SetDance(danceScript->GetSection(index), length);
            localDancer->PlaySection();
        }
        // Stored after the dance is set: done earlier, the new section would use the step of the
        // section just ended, one too early.
        prevSectionRate = SectionRate(sectionCounts);
        prevSectionStep = step;
    }
    sectionCounts = {};
}

// Gives the other dancers their next section from the reports queued for them. The local dancer is
// left to ReportSection, and in the duel those who are not duellists are skipped.
void CStateGameplay::MoveOtherDancers(bool energyRule)
{
    if (!danceScript)
        return;
    const std::size_t index = std::size_t(sectionIndex);
    for (std::size_t i = 0; i < dancers.size(); ++i) {
        CDancer* dancer = dancers[i].get();
        if (!dancer || i == localDancerIndex || (gameMode == 1 && !IsPkDuelist(dancer)))
            continue;
        // Reports are for two sections ahead, so none can apply yet to sections 0 and 1, which are
        // danced in full.
        if (sectionIndex < 2) {
            // The energy rule's dancers go on with the section they have.
            if (!energyRule)
                dancer->SetDance(danceScript->GetSection(index), danceScript->GetSectionLength(index));
            dancer->PlaySection();
            continue;
        }
        if (!dancer->reportsPending)
            continue;
        SDancerPlay& play = dancerPlay[i];
        // A dancer in its show-time dance lets its reports go by.
        const bool apply = !(energyRule && play.burstDance);
        // Entries for later sections are kept, the first one for this section is danced with the
        // length it carries, and duplicates and older ones are dropped. At section 6, entries for
        // 5, 6, 6 and 7 leave just 7 in the queue.
        std::vector<SDancerPlay::SQueued> later;
        bool danced = false;
        for (const SDancerPlay::SQueued& entry : play.queue) {
            if (entry.section > sectionIndex) {
                later.push_back(entry);
            } else if (entry.section == sectionIndex && apply && !danced) {
                dancer->SetDance(danceScript->GetSection(index), entry.stepValue);
                dancer->PlaySection();
                danced = true;
            }
        }
        play.queue = std::move(later);
        // With nothing left the flag is cleared, so later calls pass over this dancer until it is
        // set again.
        if (play.queue.empty())
            dancer->reportsPending = 0;
    }
}

// ---- Show-time dances of the others and the host's note data ----

void CStateGameplay::OnGameplayStatusAck(CMsg& message)
{
    const auto ack = gameplay_msg::ReadGameplayStatusAck(message);
    // The level indexes energyBurstMs below, so one outside the table is refused together with any
    // status other than 0.
    if (!ack || ack->status != 0 || ack->level >= energyBurstMs.size())
        return;
    const std::uint8_t index = SeatToDancer(ack->seat);
    // The local dancer's burst is started by ReportSection, so its own announcement is ignored.
    if (ack->seat == LocalSeat() || index >= kDancerSeats || !dancers[index])
        return;
    SDancerPlay& play = dancerPlay[index];
    play.burstStart = ack->firstSection;
    // The cap is applied to the wide sum before it is narrowed to a byte; narrowing first would
    // turn 250 + 10 into 4.
    play.burstEnd = std::uint8_t(std::min<std::uint32_t>(std::uint32_t(ack->firstSection) + ack->sections,
                                                         gameplay_msg::kLastBurstSection));
    // The dance lasts the sections that fill the sender's burst, counted
    // from the one after its first and never past the script's end.
    const std::uint64_t burstMs = std::uint64_t(std::max(energyBurstMs[ack->level], 0));
    const std::size_t sections = danceScript ? danceScript->GetSectionCount() : 0;
    std::uint64_t sum = 0;
    // Whole sections are added until the burst is covered, so the result may exceed it: a burst of
    // 10000 ms over sections of 4000 ms takes three and lasts 12000 ms.
    for (std::size_t s = std::size_t(ack->firstSection) + 1; s < sections && sum < burstMs; ++s) {
        const std::uint32_t value = danceScript->GetSectionValue(s);
        if (value == 0)
            break;
        sum += std::uint64_t(value) * msPerUnit;
    }
    // Nothing could be counted, so the earlier time, level and dance flag stay, although the start
    // and end sections have already been replaced.
    if (sum == 0)
        return;
    play.burstTime = std::uint32_t(std::min<std::uint64_t>(sum, UINT32_MAX));
    // While this is 0, MoveOtherDancers goes on applying the dancer's queued reports.
    play.burstDance = 0;
    play.burstLevel = ack->level;
}

// Sends the note engine's reverse marks, which OnNoteDataAck puts into the engine on the receiving
// side.
void CStateGameplay::SendNoteData()
{
    if (!notePlayer)
        return;
    CMsg message;
    gameplay_msg::WriteNoteDataReq(message, notePlayer->GetEngine().GetReverseMarks());
    Send(message, true);
}

void CStateGameplay::OnNoteDataAck(CMsg& message)
{
    const auto values = gameplay_msg::ReadNoteDataAck(message);
    if (!values || !notePlayer)
        return;
    // The message holds 16-bit values while the engine takes bytes, so they are written out in
    // order first.
    ByteWriter bytes;
    for (const std::uint16_t value : *values)
        bytes.WriteU16(value);
    // The flag is set just when the engine accepts the marks; a refusal leaves noteDataReceived as
    // it was.
    if (notePlayer->GetEngine().SetReverseMarks(bytes.Bytes()))
        noteDataReceived = 1;
}
