/*
 * Animates one element's alpha, scale, position, picture or rotation in whole steps of a fixed
 * period. RunSteps turns the time passed on the target's clock into steps: the first due frame
 * calls OnFirstStep, and later ones call OnStep once for each whole period gone by. Alpha, scale
 * and move pass pointers to the element's own floats to StepValues, which decides direction,
 * arrival and the end of a cycle. Rotation replaces that path with its own Start and Update,
 * counts its steps on the platform clock and can change speed on the way. A step size depends on
 * range, duration and period, so it must be computed again whenever one of them changes.
 */
#include "2DControl/EftTimed.h"

#include "2DControl/CtlElement.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

// Radians in one degree. The rotation's constructor takes degrees, but its stored angles and steps
// are radians.
constexpr float kDegrees = 0.017453292f;
constexpr float kTwoPi = 6.2831853f;
// How close a value must come to an end of its range to have reached it.
constexpr float kReached = 1e-4f;

} // namespace

// The target owns the effect from here on, so whoever creates one for a target must not delete it.
// The derived part does not exist yet when AddEffect runs, so AddEffect cannot reach a derived
// override through this pointer.
CEftTimed::CEftTimed(CCtlElement* target, std::uint32_t period, std::uint32_t startTime, std::int32_t repeatLimit)
    : m_target(target), m_period(CheckedPeriod(period, 0)), m_repeatLimit(repeatLimit), m_startTime(startTime)
{
    m_finishedList.Add(MakeDelegate(this, &CEftTimed::OnOwnFinished));
    m_cycle.Add(MakeDelegate(this, &CEftTimed::OnOwnCycle));
    if (m_target)
        m_target->AddEffect(this);
}

CEftTimed::~CEftTimed()
{
    // The derived parts are already destroyed here, so the manager can use the pointer only to
    // identify the effect.
    if (m_registered)
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->OnEffectDestroyed(this);
}

// Returns the period so that it can be used inside an initialiser list: a bad value throws before
// the base constructor has added the effect to its target. A duration of 0 skips the second test.
std::uint32_t CEftTimed::CheckedPeriod(std::uint32_t period, std::uint32_t duration)
{
    if (period == 0)
        THROW_ERROR("an effect's period must be at least 1 ms");
    // A period of 100 with a duration of 50 would make duration / period 0 in StepOf, which
    // divides by it.
    if (duration != 0 && duration < period)
        THROW_ERROR("an effect's duration of %u ms is shorter than its period of %u ms", duration, period);
    return period;
}

// Zeroes the cycle count, which Start leaves as it is. The values already written to the element
// stay, unless a derived Stop puts them back.
void CEftTimed::Stop()
{
    m_running = false;
    m_cycles = 0;
}

void CEftTimed::SetPeriod(std::uint32_t period)
{
    // The check runs before the assignment, so a refused period leaves the old one in place.
    m_period = CheckedPeriod(period, m_duration);
    ComputeSteps();
}

// Only arms the effect. Clearing m_begun makes the next due RunSteps take the clock afresh and
// call OnFirstStep, so time spent stopped is not made up.
void CEftTimed::Start()
{
    m_running = true;
    m_begun = false;
    m_lastStep = 0;
    m_paused = false;
}

void CEftTimed::RunSteps()
{
    if (!m_running || !m_target)
        return;
    if (RepeatLimitReached()) {
        // Fires again on every call for as long as the effect runs with its limit reached, so
        // handlers must bear being called more than once.
        m_finishedList.Fire1(this);
        return;
    }
    const std::uint32_t clock = m_target->GetClock();
    if (clock < m_startTime)
        return;
    // The first due frame only sets the start state and takes the clock; the first real step comes
    // at least one period later.
    if (!m_begun) {
        m_begun = true;
        m_lastStep = clock;
        OnFirstStep();
        m_started.Fire1(this);
        return;
    }
    // With a period of 30 and frames of 16 ms, the first frame gives 0 steps and leaves m_lastStep
    // alone, so the next one sees 32 ms and takes one step.
    const std::uint32_t steps = (clock - m_lastStep) / m_period;
    if (steps == 0)
        return;
    for (std::uint32_t i = 0; i < steps; ++i) {
        // Tested before each step, so a late frame with several steps due does not run on into
        // another cycle.
        if (RepeatLimitReached()) {
            m_finishedList.Fire1(this);
            break;
        }
        OnStep();
    }
    // The part of a period left over is dropped: after 50 ms with a period of 30, one step is
    // taken and 20 ms are not carried on.
    m_lastStep = clock;
}

// The division is in whole steps. From 0 to 1 in 1000 ms with a period of 100 there are 10 steps:
// 0.1 each when bouncing, 0.2 when not, so a one-way run arrives after five.
float CEftTimed::StepOf(float start, float end, std::uint32_t duration, std::uint32_t period, bool bounce)
{
    const float step = (end - start) / float(duration / period);
    return bounce ? step : step * 2;
}

// Moves all values by one step. The four arrays must list the values in the same order, and the
// direction is shared: the first value to arrive ends the leg for all of them.
void CEftTimed::StepValues(float* const* values, const float* starts, const float* ends, const float* steps,
                           int count)
{
    // Each value's progress from its start towards its end (1 at the end);
    // a value whose start is its end is always there, so it ends a run
    // only when every value is such (a move along one axis runs its course).
    bool anyRange = false;
    for (int i = 0; i < count; ++i)
        anyRange = anyRange || ends[i] != starts[i];
    const auto counts = [&](int i) { return !anyRange || ends[i] != starts[i]; };
    const auto progress = [&](int i) {
        const float range = ends[i] - starts[i];
        // Dividing by the signed range makes falling values count up from 0 to 1 as well: from 1
        // to 0, a value of 0.25 has progress 0.75. Equal ends would divide by zero.
        return range == 0 ? 1.0f : (*values[i] - starts[i]) / range;
    };
    const auto setAll = [&](const float* to) {
        for (int i = 0; i < count; ++i)
            *values[i] = to[i];
    };
    if (!m_backward) {
        bool atEnd = true;
        for (int i = 0; i < count; ++i)
            atEnd = atEnd && (!counts(i) || progress(i) >= 1 - kReached);
        // A one-way run shows its end for one whole step, then this step puts it back to the start
        // without moving. From 0 to 1 by 0.2, the fifth step arrives and the sixth resets.
        if (atEnd) {
            setAll(starts);
            return;
        }
        bool reached = false;
        for (int i = 0; i < count; ++i) {
            *values[i] += steps[i];
            reached = reached || (counts(i) && progress(i) >= 1 - kReached);
        }
        if (reached) {
            // Setting the exact ends removes overshoot and rounding, so errors do not build up
            // from cycle to cycle.
            setAll(ends);
            if (m_bounce)
                m_backward = true;
            else
                m_cycle.Fire1(this);
        }
        return;
    }
    bool reached = false;
    for (int i = 0; i < count; ++i) {
        *values[i] -= steps[i];
        reached = reached || (counts(i) && progress(i) <= kReached);
    }
    // A bouncing run counts as one cycle only here, once it has gone out and come back.
    if (reached) {
        setAll(starts);
        m_backward = false;
        m_cycle.Fire1(this);
    }
}

CEftAlphaBlend::CEftAlphaBlend(CCtlElement* target, std::uint32_t period, float startAlpha, float endAlpha,
                               std::uint32_t startTime, std::uint32_t duration, bool bounce,
                               std::int32_t repeatLimit)
    : CEftTimed(target, CheckedPeriod(period, duration), startTime, repeatLimit), m_start(startAlpha),
      m_end(endAlpha)
{
    // The base constructor does not take the duration, so it has to be set before ComputeSteps
    // reads it.
    m_duration = duration;
    m_bounce = bounce;
    ComputeSteps();
}

void CEftAlphaBlend::ComputeSteps()
{
    // Called for its exception only; the result is not needed.
    CheckedPeriod(m_period, m_duration);
    m_step = StepOf(m_start, m_end, m_duration, m_period, m_bounce);
}

void CEftAlphaBlend::OnFirstStep() { m_target->m_alpha = m_start; }

void CEftAlphaBlend::OnStep()
{
    float* const values[] = {&m_target->m_alpha};
    StepValues(values, &m_start, &m_end, &m_step, 1);
}

CEftScale::CEftScale(CCtlElement* target, std::uint32_t period, float centreX, float centreY, float startX,
                     float startY, float endX, float endY, std::uint32_t startTime, std::uint32_t duration,
                     bool bounce, std::int32_t repeatLimit)
    : CEftTimed(target, CheckedPeriod(period, duration), startTime, repeatLimit), m_centreX(centreX),
      m_centreY(centreY), m_start{startX, startY}, m_end{endX, endY}
{
    m_duration = duration;
    m_bounce = bounce;
    ComputeSteps();
}

void CEftScale::ComputeSteps()
{
    CheckedPeriod(m_period, m_duration);
    for (int i = 0; i < 2; ++i)
        m_step[i] = StepOf(m_start[i], m_end[i], m_duration, m_period, m_bounce);
}

void CEftScale::OnFirstStep()
{
    // The centre is written once per start; later steps change only the two factors.
    m_target->m_scaleCentreX = m_centreX;
    m_target->m_scaleCentreY = m_centreY;
    m_target->m_scaleX = m_start[0];
    m_target->m_scaleY = m_start[1];
}

void CEftScale::OnStep()
{
    float* const values[] = {&m_target->m_scaleX, &m_target->m_scaleY};
    StepValues(values, m_start, m_end, m_step, 2);
}

CEftTransform::CEftTransform(CCtlElement* target, std::uint32_t period, float startX, float startY, float targetX,
                             float targetY, std::uint32_t startTime, std::uint32_t duration, bool bounce,
                             std::int32_t repeatLimit)
    : CEftTimed(target, CheckedPeriod(period, duration), startTime, repeatLimit), m_start{startX, startY},
      m_end{targetX, targetY}
{
    m_duration = duration;
    m_bounce = bounce;
    ComputeSteps();
}

void CEftTransform::ComputeSteps()
{
    CheckedPeriod(m_period, m_duration);
    for (int i = 0; i < 2; ++i)
        m_step[i] = StepOf(m_start[i], m_end[i], m_duration, m_period, m_bounce);
}

// The started list fires from the common timing right after this.
void CEftTransform::OnFirstStep()
{
    // The move begins wherever the element is when it becomes due, replacing the start given to
    // the constructor. The range has changed with it, so the steps are computed again.
    m_start[0] = m_target->m_x;
    m_start[1] = m_target->m_y;
    ComputeSteps();
}

void CEftTransform::OnStep()
{
    float* const values[] = {&m_target->m_x, &m_target->m_y};
    StepValues(values, m_start, m_end, m_step, 2);
}

void CEftTransform::Stop()
{
    CEftTimed::Stop();
    // Puts the element back to where the move began. Before the first step that is still the
    // position given to the constructor.
    if (m_target) {
        m_target->m_x = m_start[0];
        m_target->m_y = m_start[1];
    }
}

CEftAnimation::CEftAnimation(CCtlElement* target, std::uint32_t period, const char* animation,
                             std::uint32_t startTime, std::int32_t repeatLimit)
    : CEftTimed(target, period, startTime, repeatLimit)
{
    if (animation && *animation)
        SetAnimation(animation);
    // A picture animation runs from its construction, without a call to Start.
    m_running = true;
}

CEftAnimation::~CEftAnimation() { ReleaseFrames(); }

void CEftAnimation::Stop()
{
    CEftTimed::Stop();
    m_index = 0;
}

void CEftAnimation::SetAnimation(const std::string& name)
{
    // Must come first, as it gives back handles from an earlier LoadFrames before m_frames is
    // refilled.
    ReleaseFrames();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic(CurrentUIFolder() + name, &m_frames);
    m_index = 0;
}

void CEftAnimation::LoadFrames(const std::string& path)
{
    ReleaseFrames();
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        textures->LoadAnimation(path, &m_frames, 1, true);
    // Only frames loaded here are noted for release; those SetAnimation gets from the picture
    // manager are not released by this class.
    m_ownFrames = m_frames;
    m_index = 0;
}

void CEftAnimation::ReleaseFrames()
{
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (const TextureHandle frame : m_ownFrames)
            textures->Release(frame);
    m_ownFrames.clear();
    m_frames.clear();
    m_index = 0;
}

void CEftAnimation::OnStep()
{
    if (m_frames.empty())
        return;
    if (m_index >= m_frames.size())
        m_index = 0;
    m_target->m_picture = m_frames[m_index];
    // The index moves on after the frame is shown, so with three frames the third step shows the
    // last one, wraps to 0 and counts the cycle at once.
    m_index = (m_index + 1) % m_frames.size();
    if (m_index == 0)
        ++m_cycles;
}

// m_angle starts from the converted m_startAngle, so m_startAngle must be declared before it in
// the class.
CEftCircumgyrate::CEftCircumgyrate(CCtlElement* target, std::uint32_t period, float centreX, float centreY,
                                   const D3DXVECTOR3& axis, float startAngle, float endAngle,
                                   std::uint32_t startTime, std::uint32_t duration, bool bounce,
                                   std::int32_t repeatLimit)
    : CEftTimed(target, CheckedPeriod(period, duration), startTime, repeatLimit), m_centreX(centreX),
      m_centreY(centreY), m_axis(axis), m_startAngle(startAngle * kDegrees), m_endAngle(endAngle * kDegrees),
      m_angle(m_startAngle)
{
    m_duration = duration;
    m_bounce = bounce;
    ComputeSteps();
}

void CEftCircumgyrate::ComputeSteps()
{
    CheckedPeriod(m_period, m_duration);
    // Also puts the current speed back to normal, dropping one set by Restart.
    m_step = m_normalStep = StepOf(m_startAngle, m_endAngle, m_duration, m_period, m_bounce);
}

void CEftCircumgyrate::ApplyRotation()
{
    if (m_target)
        D3DXQuaternionRotationAxis(&m_target->m_rotation, &m_axis, m_angle);
}

// Does the first step itself: the start angle is applied and the started list fires at once, even
// if the start time is still ahead.
void CEftCircumgyrate::Start()
{
    m_running = true;
    m_begun = true;
    m_lastStep = platform::TimeGetTime();
    m_angle = m_startAngle;
    m_paused = false;
    ApplyRotation();
    GetStartedList().Fire1(this);
}

void CEftCircumgyrate::Restart(std::uint32_t ms, float step)
{
    m_step = step;
    // The change of speed per step that reaches normal speed after `ms`. From 0 to 0.1 in 1000 ms
    // with a period of 50 it is 0.005, over 20 steps.
    m_acceleration = ms ? (m_normalStep - step) / float(ms) * float(m_period) : 0;
}

// Only arms the glide; BeginGlideWhenDue picks the moment to slow down. The angle is in radians,
// unlike the constructor's, and the time is kept in steps.
void CEftCircumgyrate::GlideTo(std::uint32_t ms, float angle)
{
    m_glideTime = float(ms) / float(m_period);
    m_minStep = 0;
    m_glideTarget = angle;
    m_glide = m_glideTime > 0;
}

void CEftCircumgyrate::BeginGlideWhenDue()
{
    if (!m_glide)
        return;
    const float t = -m_step / m_glideTime;
    float remaining = std::fmod(m_angle + m_glideTime * t * t - m_glideTarget, kTwoPi);
    // fmod keeps the sign of its first argument, so -0.05 becomes about 6.23. The test below then
    // accepts a point just before the target as well as one just after it.
    if (remaining < 0)
        remaining += kTwoPi;
    if (remaining <= 0.1f || remaining >= kTwoPi - 0.1f) {
        m_acceleration = t;
        m_glide = false;
    }
}

void CEftCircumgyrate::Accelerate(std::uint32_t steps)
{
    if (steps == 0)
        return;
    if (m_acceleration > 0) {
        m_step += float(steps) * m_acceleration;
        // Speed stops exactly at its bound and the acceleration ends there: 0.098 plus 0.005
        // becomes 0.1 when that is the normal step.
        if (m_step >= m_normalStep) {
            m_step = m_normalStep;
            m_acceleration = 0;
        }
    } else if (m_acceleration < 0) {
        m_step += float(steps) * m_acceleration;
        if (m_step <= m_minStep) {
            m_step = m_minStep;
            m_acceleration = 0;
        }
    }
}

void CEftCircumgyrate::Update()
{
    if (!m_running || !m_target)
        return;
    const std::uint32_t now = platform::TimeGetTime();
    const std::uint32_t steps = (now - m_lastStep) / m_period;
    if (RepeatLimitReached()) {
        BeginGlideWhenDue();
        Accelerate(steps);
        GetFinishedList().Fire1(this);
        return;
    }
    m_target->m_rotationCentreX = m_centreX;
    m_target->m_rotationCentreY = m_centreY;
    // Before its start time the rotation waits where it is, and does not
    // make up the time afterwards.
    if (m_target->GetClock() < m_startTime) {
        BeginGlideWhenDue();
        Accelerate(steps);
        m_lastStep = now;
        return;
    }
    if (steps == 0) {
        BeginGlideWhenDue();
        return;
    }
    // Sorted, so the same two tests serve a rotation towards a smaller angle.
    const float low = std::min(m_startAngle, m_endAngle), high = std::max(m_startAngle, m_endAngle);
    // The glide's point to start slowing from and the change of speed go
    // step by step: a frame of several steps would step over the point,
    // a tenth of a radian either side, and turn on past the target.
    for (std::uint32_t i = 0; i < steps && !RepeatLimitReached(); ++i) {
        BeginGlideWhenDue();
        Accelerate(1);
        if (!m_backward) {
            m_angle += m_step;
            if (m_angle <= low || m_angle >= high) {
                if (m_bounce)
                    m_backward = true;
                else
                    ++m_cycles;
            }
            // Keeps the overshoot, so a full turn runs on evenly: at 6.3 a turn from 0 to 360
            // degrees is counted and goes on from about 0.017.
            if (m_angle >= kTwoPi)
                m_angle -= kTwoPi;
            ApplyRotation();
        } else {
            m_angle -= m_step;
            ApplyRotation();
            if (m_angle <= low || m_angle >= high) {
                ++m_cycles;
                m_backward = false;
            }
        }
    }
    m_lastStep = now;
}
