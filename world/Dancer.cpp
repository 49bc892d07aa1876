/*
 * Plays dance-script sections against a budget of seconds. SetDance stores a section and its time,
 * PlaySection or SeekDance turns one move into a motion segment and a playback speed, and NextStep
 * carries on once the controller has stopped. A started move also begins a blend of m_offset,
 * which Update advances and adds to walkPosition to place the avatar, while UpdateWalk moves
 * walkPosition itself. Effects and the head label take their places from the bones FindRootBones
 * looks up, or from the walking position until then. The hand trails need InitHandTrails first.
 */
#include "world/Dancer.h"

#include "2DControl/CtlElement.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// Bounds on the floor plane only; height is never clamped. The row number in the table below is
// the scene id, so rows must keep their order.
struct WalkRect {
    float minX, minZ, maxX, maxZ;
};

// The floor the dancers may walk on, by the room's scene id.
constexpr WalkRect kWalkRects[] = {
    {-130, -6, 130, 220},  {-160, 5, 160, 310},   {-122, 18, 125, 144}, {-105, 0, 168, 120},
    {-168, -2, 168, 255},  {-130, -5, 125, 240},  {-150, 15, 150, 130}, {-160, 18, 185, 144},
    {-160, 10, 160, 90},   {-130, 10, 130, 120},  {-122, 10, 103, 100}, {-150, 12, 160, 148},
    {-150, 12, 160, 148},  {-489, 0, 440, 484},   {-489, 0, 440, 484},  {-126, 64, 126, 148},
    {-251, 0, 184, 264},   {-200, 200, 160, 270}, {-132, 177, 135, 223}, {-114, 194, 112, 314},
};

// Effect template numbers indexed by team; ShowTeamRing checks the team against the size of this
// table before it reads it.
constexpr std::int32_t kTeamRings[4] = {0, 10, 11, 12};
// Indexed by combo effect 0 to 4. ShowComboEffect and UpdateEffects both read it, so the size
// stays the same from the first frame on.
constexpr float kComboScales[5] = {30, 20, 30, 30, 35};
// The motion group a dance ends on, by outfit.
constexpr int kEndGroups[5] = {2, 17, 17, 2, 17};

const char* const kBurstLevels[3] = {"E", "N", "H"};

std::uint32_t Now()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

D3DXVECTOR3 BoneWorld(const SBone* bone) { return {bone->world(3, 0), bone->world(3, 1), bone->world(3, 2)}; }

// Kind 0 has six files and the other kinds eight. The unsigned cast keeps a negative value in
// range: -1 gives 3 for kind 0 and 7 for the others, where a signed remainder could go below zero.
int BurstFileIndex(int kind, int value)
{
    return kind == 0 ? int(unsigned(value) % 6u) : int(unsigned(value) & 7u);
}

// File numbers start at 1 while indices start at 0: kind 1 with index 0 loads "breaking_N_1.dps".
// The name is looked up in the current archive folder, so the caller must set that first.
bool LoadBurst(CDanceScript& script, int kind, int fileIndex)
{
    return script.Load(std::string("breaking_") + kBurstLevels[kind] + "_" + std::to_string(fileIndex + 1) + ".dps");
}

} // namespace

// The three scripts exist from the start, though empty, so GetBurstScript gives null only for a
// kind outside 0 to 2.
CDancer::CDancer(int sex, CAvatar* avatar) : m_sex(sex), m_avatar(avatar), m_trailStamp(Now())
{
    for (auto& script : m_burstScripts)
        script = std::make_unique<CDanceScript>();
}

CDancer::~CDancer()
{
    // Every effect the dancer showed goes with it, looping ones included.
    m_teamRing.Stop();
    m_star.Stop();
    m_combo.Stop();
    m_finish.Stop();
    m_leftTrail.Release();
    m_rightTrail.Release();
    delete m_avatar; // a node leaves the scene graph as it goes
}

// ---- Gauges ----

void CDancer::AddHp(std::int32_t delta)
{
    // A dancer who is out gains and loses nothing, but the clamping below still runs. The floor is
    // applied last and so wins over maxHp.
    if (state != 0)
        delta = 0;
    hp += delta;
    hp = std::min(hp, maxHp);
    hp = std::max(hp, kHpFloor);
}

void CDancer::AddEnergy(std::int32_t delta)
{
    // These two values are codes, not amounts; any other delta is added as it is. The penalty
    // grows with the level: at or below energyLevels[0] code -1 costs 10, and between the second
    // and third level code -2 costs 50. The final clamp stops at 0, so energy 5 less 10 leaves 0.
    // The levels must be in rising order for the rows to be chosen properly.
    if (delta == -1 || delta == -2) {
        static constexpr std::int32_t kPenalties[2][3] = {{-10, -15, -20}, {-30, -40, -50}};
        const auto& row = kPenalties[delta == -1 ? 0 : 1];
        if (energy <= energyLevels[0])
            delta = row[0];
        else if (energy <= energyLevels[1])
            delta = row[1];
        else if (energy <= energyLevels[2])
            delta = row[2];
        else
            delta = 0;
    }
    energy += delta;
    energy = std::min(energy, energyLevels[2]);
    energy = std::max(energy, 0);
}

void CDancer::AddMagic(std::int32_t delta)
{
    magic += delta;
    magic = std::min(magic, maxMagic);
    magic = std::max(magic, 0);
}

void CDancer::UpdateMaxCombo()
{
    if (std::uint32_t(combo) > maxCombo)
        maxCombo = std::uint32_t(combo);
}

// The misses are counted before the HP test, so a dancer at the floor still collects them and only
// the milestone is withheld. A milestone counts when the total goes from below it to at or above
// it: 8 misses plus 3 make 11 and give code 0, and a further miss gives none. If one call crosses
// several, the lowest is returned.
std::uint16_t CDancer::AddMisses(std::int32_t n)
{
    static constexpr std::int32_t kMilestones[] = {10, 20, 50, 100};
    const std::int32_t before = judgements[3];
    judgements[3] += n;
    if (hp <= kHpFloor)
        return kNoMilestone;
    for (std::uint16_t code = 0; code < std::size(kMilestones); ++code)
        if (before < kMilestones[code] && judgements[3] >= kMilestones[code])
            return code;
    return kNoMilestone;
}

namespace {

// In this order, so that a whole percentage stays whole.
float Percent(std::int64_t part, const std::array<std::int32_t, 4>& judgements)
{
    // Summed in 64 bits so that neither the total nor part * 100 can overflow. With judgements 2,
    // 1, 1, 0 the hit rate is 300 / 4 = 75.
    std::int64_t total = 0;
    for (const std::int32_t count : judgements)
        total += count;
    return total > 0 ? float(double(part * 100) / double(total)) : 0.0f;
}

} // namespace

float CDancer::GetHitRate() const { return Percent(std::int64_t(judgements[0]) + judgements[1], judgements); }

float CDancer::GetPerfectRate() const { return Percent(judgements[0], judgements); }

// ---- Motion helpers ----

CAnimController* CDancer::Controller() const
{
    if (!m_avatar)
        return nullptr;
    CHierarchy* skeleton = m_avatar->GetSkeleton();
    return skeleton ? skeleton->GetAnimController() : nullptr;
}

bool CDancer::ControllerPlaying() const
{
    // Without an avatar, skeleton or controller this is false, so callers treat such a dancer as
    // one whose motion has ended.
    const CAnimController* controller = Controller();
    return controller && (controller->m_flags & CAnimController::kPlaying);
}

// Clears just the playing bit. PlayIdleIfDone refuses to act while that bit is set, which is why
// StopReaction and StartWalk call this first.
void CDancer::StopController()
{
    if (CAnimController* controller = Controller())
        controller->m_flags &= ~CAnimController::kPlaying;
}

// A dance move sets its own speed; every other motion plays at the normal one.
void CDancer::ResetSpeed()
{
    if (CAnimController* controller = Controller())
        controller->m_speed = CAnimController::kSpeed;
}

void CDancer::PlayLooping(const CMotion* motion)
{
    if (!m_avatar)
        return;
    ResetSpeed();
    m_avatar->PlayMotion(motion, true, true, 0, 0);
}

void CDancer::PlayOnce(const CMotion* motion)
{
    if (!m_avatar)
        return;
    ResetSpeed();
    m_avatar->PlayMotion(motion, false, true, 0, 0);
}

const CMotion* CDancer::DanceMotionOf(const DanceMove& move) const
{
    const CMotionMgr* motions = CMotionMgr::GetInstance();
    return motions ? motions->GetDanceMotion(move.motionIndex, m_sex) : nullptr;
}

// ---- Dancing ----

void CDancer::SetDance(DanceSection* section, float seconds)
{
    // The section is borrowed, not copied, so the script that owns it must outlive its use here.
    // Nothing starts to play yet. The seconds are a budget that PlaySection and SeekDance spend,
    // and it may be shorter or longer than the moves add up to.
    m_section = section;
    m_moveIndex = 0;
    m_sectionTime = seconds;
}

namespace {

// A move without a length of time or without a segment has nothing to play.
bool Playable(const DanceMove& move) { return move.duration > 0 && move.segmentEnd > move.segmentStart; }

// Segment units per second: 1000 to 3000 over 2 seconds gives 1000. Call it only after Playable,
// which rules out a division by zero and an unsigned difference that wraps.
float RateOf(const DanceMove& move) { return float(move.segmentEnd - move.segmentStart) / move.duration; }

} // namespace

// Common end of PlaySection and SeekDance, both of which have checked m_avatar. The rate is per
// second and the controller speed per thousandth of that, so a rate of 1000 sets speed 1. The
// move's rest offset is kept for BeginMotionBlend, which uses it when a rest motion follows.
void CDancer::StartMove(const DanceMove& move, float start, float end, float rate)
{
    if (CAnimController* controller = Controller())
        controller->m_speed = rate * 0.001f;
    if (const CMotion* motion = DanceMotionOf(move))
        m_avatar->PlayMotion(motion, false, true, start, end);
    trailsHidden = 0;
    m_restTarget = move.restOffset;
    StartSection(move);
    ++m_moveIndex;
}

// Starts at most one move per call. With a budget of 5 seconds and three moves of 2 seconds, the
// first two play whole and leave 3 and then 1; the third is cut at half its segment and the budget
// becomes 0.
void CDancer::PlaySection()
{
    if (!m_avatar || !m_section || m_moveIndex >= m_section->moves.size())
        return;
    const DanceMove& move = m_section->moves[m_moveIndex];
    // A move that cannot play, or any move once the budget is spent, is passed over one per call.
    // NextStep comes back for the following one, since no motion was started.
    if (!Playable(move) || m_sectionTime <= 0) {
        ++m_moveIndex;
        return;
    }
    const float rate = RateOf(move);
    const float start = float(move.segmentStart);
    float end;
    if (m_sectionTime >= move.duration) {
        end = float(move.segmentEnd);
        m_sectionTime -= move.duration;
    } else {
        // fullSegment lets the last move run to its end even though the time left is shorter.
        end = move.fullSegment ? float(move.segmentEnd) : start + rate * m_sectionTime;
        m_sectionTime = 0;
    }
    StartMove(move, start, end, rate);
}

// Starts the blend from wherever the figure stands now, so a move that begins during an unfinished
// blend causes no jump.
void CDancer::StartSection(const DanceMove& move)
{
    m_blendWeight = 1;
    m_blendStart = m_offset;
    m_blendEnd = move.moveOffset;
    const CMotion* motion = DanceMotionOf(move);
    m_blendRate = motion ? motion->GetBlendRate() : CMotion::kBlendRate;
}

// Enters the section `t` seconds after its beginning. The budget must still count from that
// beginning, as SetDance leaves it, because the lengths of the skipped moves are taken off here.
// With moves of 2, 3 and 4 seconds, a budget of 9 and t = 3, the second move starts one second in
// and 4 seconds remain for the third.
void CDancer::SeekDance(float t)
{
    if (!m_avatar || !m_section)
        return;
    if (m_sectionTime <= t) {
        m_sectionTime = 0;
        return;
    }
    float before = 0;
    std::size_t found = m_section->moves.size();
    for (std::size_t i = 0; i < m_section->moves.size(); ++i) {
        // The comparison is strict, so a time exactly on a boundary picks the move that begins
        // there. A move of zero length can never be picked.
        if (before + m_section->moves[i].duration > t) {
            found = i;
            break;
        }
        before += m_section->moves[i].duration;
    }
    if (found == m_section->moves.size())
        return;
    const DanceMove& move = m_section->moves[found];
    m_moveIndex = std::uint32_t(found);
    m_sectionTime -= before;
    if (!Playable(move)) {
        ++m_moveIndex;
        return;
    }
    const float rate = RateOf(move);
    // Skips the part of the segment that would already have played.
    const float start = float(move.segmentStart) + (t - before) * rate;
    float end;
    if (m_sectionTime > move.duration) {
        end = float(move.segmentEnd);
        m_sectionTime -= move.duration;
    } else {
        // The budget now counts from the move's beginning, not from the point sought, so the cut
        // is measured from segmentStart as well.
        end = move.fullSegment ? float(move.segmentEnd) : float(move.segmentStart) + rate * m_sectionTime;
        m_sectionTime = 0;
    }
    StartMove(move, start, end, rate);
}

// Meant to be called repeatedly: it does nothing until the current motion has stopped and the
// dancer is not walking. The step flag then stays raised until ClearStepFlag.
void CDancer::NextStep(int kind)
{
    if (!m_avatar || m_walking || ControllerPlaying())
        return;
    m_stepFlag = 1;
    if (m_section) {
        if (m_moveIndex < m_section->moves.size()) {
            PlaySection();
        } else if (kind == 2) {
            PlayIdle();
        } else {
            // An outfit outside the table, kNoOutfit included, ends on an idle motion.
            const int group = outfit < 5 ? kEndGroups[outfit] : kIdleGroup;
            CMotionMgr* motions = CMotionMgr::GetInstance();
            const CMotion* motion = motions ? motions->GetRandomMotion(group, m_sex) : nullptr;
            PlayLooping(motion);
            trailsHidden = 0;
            BeginMotionBlend(motion);
        }
        return;
    }
    if (kind == 1)
        PlayIdleIfDone();
    else if (kind == 2)
        PlayIdle();
}

// Moves the offset to where the last started move said the figure should rest. A null motion falls
// back to the default blend rate.
void CDancer::BeginMotionBlend(const CMotion* motion)
{
    m_blendStart = m_offset;
    m_blendEnd = m_restTarget;
    m_blendWeight = 1;
    m_blendRate = motion ? motion->GetBlendRate() : CMotion::kBlendRate;
}

// Sends the offset back to zero; the start point and rate stay as the previous blend left them.
void CDancer::ResetMotionBlend()
{
    m_blendWeight = 1;
    m_blendEnd = {0, 0, 0};
}

// Replacing the scripts destroys their sections, so a section taken from an old one must be
// replaced through SetDance before dancing goes on. Scripts are read from one archive and motions
// resolved from another, hence the two passes with the folder switched between them.
void CDancer::LoadRandomDances()
{
    for (auto& script : m_burstScripts)
        script = std::make_unique<CDanceScript>();
    SetArcFolder("Datas\\Dance.bin");
    for (int kind = 0; kind < 3; ++kind) {
        const int index = BurstFileIndex(kind, std::rand());
        LoadBurst(*m_burstScripts[kind], kind, index);
        scriptChoice = std::uint8_t(index);
    }
    ClearArcFolder();
    SetArcFolder("Datas\\Motion.bin");
    for (auto& script : m_burstScripts)
        script->ResolveMotions();
    ClearArcFolder();
}

// All three scripts are emptied before `kind` is checked, so an invalid kind also discards what
// was loaded. The returned script stays owned by the dancer and lasts until the next load; if its
// file could not be read it has no sections.
CDanceScript* CDancer::LoadDance(int kind, int index)
{
    for (auto& script : m_burstScripts)
        script = std::make_unique<CDanceScript>();
    if (kind < 0 || kind > 2)
        return nullptr;
    SetArcFolder("Datas\\Dance.bin");
    LoadBurst(*m_burstScripts[kind], kind, BurstFileIndex(kind, index));
    ClearArcFolder();
    SetArcFolder("Datas\\Motion.bin");
    m_burstScripts[kind]->ResolveMotions();
    ClearArcFolder();
    return m_burstScripts[kind].get();
}

// ---- Motions ----

void CDancer::PlayIdle()
{
    if (noIdle)
        return;
    CMotionMgr* motions = CMotionMgr::GetInstance();
    const CMotion* motion = motions ? motions->GetRandomMotion(kIdleGroup, m_sex) : nullptr;
    PlayLooping(motion);
    trailsHidden = 0;
    BeginMotionBlend(motion);
}

// Unlike PlayIdle, this waits for the current motion to end, ignores noIdle, and also closes a
// reaction and stamps the start of the idle time.
void CDancer::PlayIdleIfDone()
{
    if (ControllerPlaying())
        return;
    m_reacting = 0;
    CMotionMgr* motions = CMotionMgr::GetInstance();
    const CMotion* motion = motions ? motions->GetRandomMotion(kIdleGroup, m_sex) : nullptr;
    PlayLooping(motion);
    BeginMotionBlend(motion);
    restFlag = 0;
    idleStamp = Now();
}

// A reaction is not interrupted by another: calls are ignored until PlayIdleIfDone or StopReaction
// clears m_reacting. One that does start ends any walk.
void CDancer::PlayReaction(int index)
{
    motionFlag = 0;
    if (m_reacting)
        return;
    m_walking = 0;
    m_reacting = 1;
    const CMotionMgr* motions = CMotionMgr::GetInstance();
    PlayOnce(motions && index >= 0 ? motions->GetMotion(kReactionGroup, std::size_t(index), m_sex) : nullptr);
}

void CDancer::PlayGroupMotion(int group, int index)
{
    motionFlag = 0;
    m_walking = 0;
    CMotionMgr* motions = CMotionMgr::GetInstance();
    if (!motions)
        return;
    PlayOnce(index == kRandomIndex ? motions->GetRandomMotion(group, m_sex)
                                   : motions->GetMotion(group, std::size_t(index), m_sex));
}

void CDancer::StopReaction()
{
    motionFlag = 0;
    // Must come before PlayIdleIfDone, which would otherwise return at once because the reaction
    // is still playing.
    StopController();
    PlayIdleIfDone();
    m_reacting = 0;
}

void CDancer::PlayMotion(const CMotion* motion) { PlayOnce(motion); }

// ---- Walking ----

void CDancer::SetFacing(int direction)
{
    // In degrees, in the order of Direction: forward, which is towards larger z, faces 180 and
    // back faces 0. Other directions leave the facing as it was.
    static constexpr float kFacings[4] = {180, 90, 0, 270};
    if (direction >= 0 && direction < 4)
        facing = kFacings[direction];
}

void CDancer::StartWalk(int direction)
{
    walkFlag = 0;
    motionFlag = 0;
    StopController();
    PlayIdleIfDone();
    m_reacting = 0;
    m_walkDirection = direction;
    if (m_walking && !m_walkTargetSet)
        return;
    m_walking = 1;
    m_walkTargetSet = 0;
    // Restarting the stamp keeps the time spent standing from becoming one large first step.
    m_walkStamp = Now();
    CMotionMgr* motions = CMotionMgr::GetInstance();
    PlayLooping(motions ? motions->GetRandomMotion(kWalkGroup, m_sex) : nullptr);
}

namespace {

// How far `p` lies beyond `from` along the walking direction (positive ahead).
float Ahead(int direction, const D3DXVECTOR3& p, const D3DXVECTOR3& from)
{
    // Walking left lowers x, so from x = 10 a point at x = 4 lies 6 ahead.
    switch (direction) {
    case CDancer::kForward: return p.z - from.z;
    case CDancer::kLeft: return from.x - p.x;
    case CDancer::kBack: return from.z - p.z;
    case CDancer::kRight: return p.x - from.x;
    default: return 0;
    }
}

// Returns a reference so that callers can overwrite just the walked coordinate and leave the other
// one alone.
float& AxisOf(int direction, D3DXVECTOR3& p) { return direction == CDancer::kLeft || direction == CDancer::kRight ? p.x : p.z; }

} // namespace

void CDancer::UpdateWalk()
{
    if (!m_walking)
        return;
    SetFacing(m_walkDirection);
    const std::uint32_t now = Now();
    // Scaled by elapsed time so that speed does not depend on frame rate: 16 timer units at
    // walkSpeed 3 move the figure 0.96.
    const float step = float(now - m_walkStamp) * 0.02f * walkSpeed;
    m_walkStamp = now;
    switch (m_walkDirection) {
    case kForward: walkPosition.z += step; break;
    case kLeft: walkPosition.x -= step; break;
    case kBack: walkPosition.z -= step; break;
    case kRight: walkPosition.x += step; break;
    default: break;
    }
    ClampToStage(walkPosition);
    // Positive means the step went past the target. Walking forward to z = 50 and landing on 50.4
    // puts z back to 50 and ends the walk with an idle motion.
    if (m_walkTargetSet && Ahead(m_walkDirection, walkPosition, m_walkTarget) > 0) {
        AxisOf(m_walkDirection, walkPosition) = AxisOf(m_walkDirection, m_walkTarget);
        m_walkTargetSet = 0;
        m_walking = 0;
        CMotionMgr* motions = CMotionMgr::GetInstance();
        PlayLooping(motions ? motions->GetRandomMotion(kIdleGroup, m_sex) : nullptr);
    }
    // Update has already placed the avatar before calling this, so without a second placement the
    // figure would be drawn one step behind.
    if (m_avatar)
        m_avatar->SetObjectPosition(walkPosition + m_offset);
}

// Gives a walk its end point. A point still ahead becomes the target that UpdateWalk stops at; one
// already reached or passed pulls the figure back at once, on the walking axis only.
void CDancer::CheckWalkTarget(const D3DXVECTOR3& p)
{
    walkFlag = 0;
    if (!m_walking)
        return;
    if (Ahead(m_walkDirection, p, walkPosition) > 0) {
        m_walkTarget = p;
        m_walkTargetSet = 1;
    } else {
        D3DXVECTOR3 target = p;
        AxisOf(m_walkDirection, walkPosition) = AxisOf(m_walkDirection, target);
        m_walking = 0;
    }
    if (!m_walkTargetSet && !m_walking) {
        CMotionMgr* motions = CMotionMgr::GetInstance();
        PlayLooping(motions ? motions->GetRandomMotion(kIdleGroup, m_sex) : nullptr);
    }
}

void CDancer::ClampToStage(D3DXVECTOR3& p)
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room || room->sceneId >= std::size(kWalkRects))
        return;
    const WalkRect& r = kWalkRects[room->sceneId];
    p.x = std::min(std::max(p.x, r.minX), r.maxX);
    p.z = std::min(std::max(p.z, r.minZ), r.maxZ);
}

// ---- Effects and trails ----

void CDancer::ShowTeamRing()
{
    // The flag prevents a running ring from being started again. UpdateEffects moves the ring to
    // the figure each time it runs.
    if (m_ringShown || team >= std::size(kTeamRings))
        return;
    m_teamRing.Start(kTeamRings[team], CEffect::kPlayerEffects, 1, 0, nullptr, nullptr);
    m_ringShown = 1;
}

void CDancer::HideTeamRing()
{
    if (!m_ringShown)
        return;
    m_teamRing.Stop();
    m_ringShown = 0;
}

void CDancer::ShowStarEffect()
{
    if (m_starShown)
        return;
    m_star.Start(kStarEffect, CEffect::kPlayerEffects, 1, 0, nullptr, nullptr);
    m_starShown = 1;
}

void CDancer::HideStarEffect()
{
    if (!m_starShown)
        return;
    m_star.Stop();
    m_starShown = 0;
}

// Takes only x and z from the bone, so the effect follows the figure sideways while its height
// stays fixed.
D3DXVECTOR3 CDancer::FloorPointOf(const SBone* bone, float y) const
{
    if (!bone)
        return {walkPosition.x + m_offset.x, y, walkPosition.z + m_offset.z};
    const D3DXVECTOR3 w = BoneWorld(bone);
    return {w.x, y, w.z};
}

// Replaces a combo effect that is still running. Index 2 starts template 21 at scale 30; the index
// is remembered because UpdateEffects needs the same scale. Returns 1 if an effect was started and
// 0 for an index out of range.
int CDancer::ShowComboEffect(int index)
{
    if (index < 0 || index > 4)
        return 0;
    m_comboShown = 1;
    m_combo.Stop();
    m_combo.Start(kFirstComboEffect + index, CEffect::kPlayerEffects, 1, 0, nullptr, nullptr);
    m_comboIndex = index;
    const float s = kComboScales[index];
    m_combo.SetTransform(FloorPointOf(m_pelvis, 0.1f), {0, 0, 0}, {s, s, s});
    return 1;
}

void CDancer::ShowFinishEffect()
{
    m_finishShown = 1;
    m_finish.Start(kFinishEffect, CEffect::kPlayerEffects, 1, 0, nullptr, nullptr);
    m_finish.SetTransform(FloorPointOf(m_pelvis, 0.1f), {0, 0, 0}, {10, 10, 10});
}

void CDancer::UpdateEffects()
{
    if (!m_avatar)
        return;
    const D3DXVECTOR3 none(0, 0, 0);
    if (m_ringShown)
        m_teamRing.SetTransform(FloorPointOf(m_root, 0.1f), none, {20, 20, 20});
    if (m_starShown)
        m_star.SetTransform(FloorPointOf(m_root, 40), none, {20, 20, 20});
    if (m_comboShown) {
        const float s = kComboScales[m_comboIndex];
        m_combo.SetTransform(FloorPointOf(m_pelvis, 0.1f), none, {s, s, s});
    }
    if (m_finishShown)
        m_finish.SetTransform(FloorPointOf(m_pelvis, 0.1f), none, {5, 5, 5});
}

void CDancer::InitHandTrails(TextureHandle texture)
{
    if (!m_avatar)
        return;
    m_leftTrail.Create(8, texture, 0xFFFFFFFFu);
    m_rightTrail.Create(8, texture, 0xFFFFFFFFu);
    CHierarchy* skeleton = m_avatar->GetSkeleton();
    if (!skeleton)
        return;
    // Three names per hand, left then right. The first two are the same bone, so UpdateHandTrails
    // tests only the first and third of each group for null.
    static constexpr const char* kHands[6] = {"Bip01_L_Hand", "Bip01_L_Hand", "Bip01_L_Finger0",
                                              "Bip01_R_Hand", "Bip01_R_Hand", "Bip01_R_Finger0"};
    for (std::size_t i = 0; i < m_handBones.size(); ++i)
        m_handBones[i] = skeleton->FindBone(kHands[i]);
}

void CDancer::UpdateHandTrails()
{
    if (!m_avatar)
        return;
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    // Samples are spaced by the timer and not taken on every frame, which would make the ribbon's
    // length follow the frame rate.
    if (!timer || !CTimer::HasElapsed(*timer, m_trailStamp, 30, 1))
        return;
    m_leftTrail.Shift();
    m_rightTrail.Shift();
    if (m_handBones[0] && m_handBones[2])
        m_leftTrail.Update(BoneWorld(m_handBones[0]), BoneWorld(m_handBones[2]), BoneWorld(m_handBones[1]));
    if (m_handBones[3] && m_handBones[5])
        m_rightTrail.Update(BoneWorld(m_handBones[3]), BoneWorld(m_handBones[5]), BoneWorld(m_handBones[4]));
}

// The pointers belong to the avatar's skeleton and are looked up once, so this must be run again
// if the skeleton changes.
void CDancer::FindRootBones()
{
    if (!m_avatar)
        return;
    CHierarchy* skeleton = m_avatar->GetSkeleton();
    if (!skeleton)
        return;
    m_root = skeleton->FindBone("Bip01");
    m_pelvis = skeleton->FindBone("Bip01_Pelvis");
}

// ---- Per frame ----

void CDancer::Update()
{
    if (!m_avatar)
        return;
    if (m_blendWeight > 0) {
        const CFrameTimer* timer = CFrameTimer::GetInstance();
        const float elapsed = timer ? float(timer->GetDelta()) : 0.0f;
        // The weight falls in a straight line from 1 to 0. At rate 0.002, 100 timer units bring it
        // to 0.8, and a blend from 0 to 10 then stands at 2.
        m_blendWeight = std::max(0.0f, m_blendWeight - m_blendRate * elapsed);
    }
    if (m_blendWeight > 0)
        m_offset = m_blendEnd + (m_blendStart - m_blendEnd) * m_blendWeight;
    else
        m_offset = m_blendEnd;
    // The factor turns degrees into radians.
    m_avatar->SetRotationYawPitchRoll(0, facing * 0.017453292f, 0);
    m_avatar->SetObjectPosition(walkPosition + m_offset);
    UpdateWalk();
    const D3DXVECTOR3 head = GetHeadScreenPos();
    if (headLabel) {
        headLabel->m_x = head.x;
        headLabel->m_y = head.y;
    }
}

// Projects a point 70 above the floor at the root bone. Without a camera manager the result is the
// zero point and headDepth keeps its last value.
D3DXVECTOR3 CDancer::GetHeadScreenPos(D3DXVECTOR3* out)
{
    D3DXVECTOR3 p = FloorPointOf(m_root, 70);
    D3DXVECTOR3 screen(0, 0, 0);
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        D3DXVECTOR3 inView;
        D3DXVec3TransformCoord(&inView, &p, &cameras->GetViewMatrix());
        // Taken from view space, before the projection, so it is a distance along the camera's
        // axis.
        headDepth = inView.z;
        D3DXMATRIX viewProjection;
        D3DXMatrixMultiply(&viewProjection, &cameras->GetViewMatrix(), &cameras->GetProjectionMatrix());
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &p, &viewProjection);
        // Maps -1 to 1 onto 800 by 600 with y turned over, as screen rows count downwards: (0.5,
        // 0.5) becomes (600, 150). The casts drop fractions so the label sits on whole pixels.
        screen.x = float(int((clip.x + 1) * 400));
        screen.y = float(int(300 - clip.y * 300));
    }
    if (out)
        *out = screen;
    return screen;
}
