/*
 * Plays a motion on a skeleton by moving a time value and sampling the motion there. Play sets the
 * range, direction and flags. Each Update then advances the time, folds it with WrapTime, lowers
 * the cross-fade weight and has the motion write the pose into the skeleton.
 */
#include "System/AnimController.h"

#include "System/Hierarchy.h"
#include "System/Motion.h"

#include <cmath>

void CAnimController::Play(const CMotion* motion, bool crossFade, float start, float end)
{
    if (!motion)
        return;
    m_flags |= kPlaying | kJustStarted;
    m_motion = motion;
    m_startTime = start;
    m_endTime = end;
    if (start == 0 && end == 0)
        m_endTime = motion->GetLength();
    if (m_startTime <= m_endTime)
        m_flags &= ~kBackwards;
    else
        m_flags |= kBackwards;
    SetTime(m_startTime);
    // The old pose must be saved before the next Update samples the new motion over it. Weight 1
    // is the start of the fade, and Update lowers it to 0.
    if (crossFade && m_skeleton->HasPose()) {
        m_skeleton->SavePose();
        m_flags |= kCrossFading;
        m_blendWeight = 1;
    }
}

void CAnimController::SetTime(float time)
{
    m_time = time;
    m_wrappedTime = WrapTime(time);
}

float CAnimController::WrapTime(float time) const
{
    if (!m_motion)
        return 0;
    const float length = m_motion->GetLength();
    if (!(length > 0) || !(time > length))
        return time;
    // The remainder of repeated subtraction, without the repeats: a multiple
    // of the length folds to the length itself.
    const float folded = std::fmod(time, length);
    return folded == 0 ? length : folded;
}

void CAnimController::Update(float d)
{
    if (!m_motion)
        return;
    if (m_flags & kPlaying) {
        // The first step after Play counts as 0 ms, so the start time itself is sampled first.
        if (m_flags & kJustStarted) {
            m_flags &= ~kJustStarted;
            d = 0;
        }
        const bool backwards = (m_flags & kBackwards) != 0;
        m_time += backwards ? -d * m_speed : d * m_speed;
        const bool passed = backwards ? m_time < m_endTime : m_time > m_endTime;
        if (passed) {
            if (m_loop) {
                // The overshoot is dropped: looping from 0 to 30, a time of 31 restarts at 0, not
                // 1.
                m_time = m_startTime;
            } else {
                m_time = m_endTime;
                m_flags &= ~kPlaying;
            }
        }
        m_wrappedTime = WrapTime(m_time);
        if (m_flags & kCrossFading) {
            m_blendWeight -= d * m_motion->GetBlendRate();
            if (m_blendWeight < 0) {
                m_blendWeight = 0;
                m_flags &= ~kCrossFading;
            }
        }
    }
    m_motion->Sample(m_wrappedTime, m_blendWeight, *m_skeleton);
}
