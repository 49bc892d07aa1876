/*
 * Plays one motion on one skeleton: forwards or backwards between a start
 * and an end time, looped or once, optionally cross-fading for 500 ms from
 * the pose the skeleton had when the motion started. Motion time runs at
 * 0.03 units per millisecond. The controller holds no reference on its
 * motion: the caller keeps the motion alive while it plays.
 */
#pragma once

#include <cstdint>

class CHierarchy;
class CMotion;

class CAnimController {
public:
    static constexpr std::uint32_t kPlaying = 0x01;
    static constexpr std::uint32_t kCrossFading = 0x02;
    static constexpr std::uint32_t kJustStarted = 0x04;
    static constexpr std::uint32_t kBackwards = 0x10;
    static constexpr float kSpeed = 0.03f;

    explicit CAnimController(CHierarchy* skeleton) : m_skeleton(skeleton) {}

    // Start and end both 0 play the whole motion; start above end plays
    // backwards.
    void Play(const CMotion* motion, bool crossFade, float start, float end);
    void Update(float elapsedMs);
    void SetTime(float time);
    // The time folded into the motion's length; 0 without a motion.
    float WrapTime(float time) const;

    std::int32_t m_loop = 1;
    const CMotion* m_motion = nullptr;
    CHierarchy* m_skeleton;
    float m_time = 0;
    float m_wrappedTime = 0;
    float m_startTime = 0;
    float m_endTime = 0;
    float m_blendWeight = 0;
    std::uint32_t m_flags = 0;
    float m_speed = kSpeed;
};
