/*
 * The timed effects. Each one joins its target's effect list when it is
 * made and is advanced by the target's update: fades, scales, moves and
 * picture animations step on the target's element clock, rotations on the
 * real clock. An effect is idle until started (a picture animation runs from
 * the start); it then takes a first step that sets its starting state and
 * fires its started list, and one step per whole period after that, the
 * remainder of a frame's time being dropped. Reaching the repeat limit fires
 * the finished list and pauses the effect, which stays with its target
 * until an owner marks it finished. A period of 0, or a duration shorter
 * than one period, is refused with the program's error.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "2DControl/EftBase.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CCtlElement;

class CEftTimed : public CEftBase {
public:
    using EffectList = CCallbackList<CEftBase*>;

    CEftTimed(CCtlElement* target, std::uint32_t period, std::uint32_t startTime, std::int32_t repeatLimit);
    ~CEftTimed() override;

    bool IsFinished() const override { return m_finished; }
    // Asks the target to delete the effect at its next update.
    void SetFinished() { m_finished = true; }
    void SetPaused(bool paused) override { m_paused = paused; }
    bool IsPaused() const override { return m_paused; }
    void SetName(const std::string& name) override { m_name = name; }
    const std::string& GetName() const override { return m_name; }
    void Stop() override;
    // Sets the period and the size of each step.
    virtual void SetPeriod(std::uint32_t period);
    // Running from a first step, not paused.
    virtual void Start();
    // Running, with no start time and forward, so that it begins at its
    // target's next update; what it has done so far stays.
    void Rearm()
    {
        m_running = true;
        m_startTime = 0;
        m_backward = false;
    }

    bool IsRunning() const { return m_running; }
    std::uint32_t GetCycles() const { return m_cycles; }
    std::uint32_t GetPeriod() const { return m_period; }
    EffectList& GetStartedList() { return m_started; }
    EffectList& GetFinishedList() { return m_finishedList; }
    EffectList& GetCycleList() { return m_cycle; }

protected:
    // The period, refused when 0 or when `duration` (0: none) holds no whole
    // period.
    static std::uint32_t CheckedPeriod(std::uint32_t period, std::uint32_t duration);
    virtual void ComputeSteps() {}
    // The common timing on the target's clock: OnFirstStep once, then
    // OnStep once per whole period until the repeat limit.
    void RunSteps();
    virtual void OnFirstStep() {}
    virtual void OnStep() {}
    bool RepeatLimitReached() const { return m_repeatLimit != -1 && m_cycles >= std::uint32_t(m_repeatLimit); }

    // Moves `count` values one step between their starts and ends, with the
    // bounce and cycle rules of fades, scales and moves.
    void StepValues(float* const* values, const float* starts, const float* ends, const float* steps, int count);
    static float StepOf(float start, float end, std::uint32_t duration, std::uint32_t period, bool bounce);

    CCtlElement* m_target;
    std::uint32_t m_period;
    std::uint32_t m_lastStep = 0;
    bool m_begun = false;
    bool m_running = false;
    std::int32_t m_repeatLimit;
    std::uint32_t m_cycles = 0;
    std::uint32_t m_startTime;
    bool m_finished = false;
    bool m_paused = false;
    bool m_backward = false;
    // Fades, scales, moves and rotations: their run's length and whether
    // each run forward is followed by one back.
    std::uint32_t m_duration = 0;
    bool m_bounce = false;

private:
    friend class CQelUIMgr;
    void OnOwnFinished(CEftBase*) { m_paused = true; }
    void OnOwnCycle(CEftBase*) { ++m_cycles; }

    std::string m_name;
    bool m_registered = false;
    EffectList m_started;
    EffectList m_finishedList;
    EffectList m_cycle;
};

class CEftAlphaBlend final : public CEftTimed {
public:
    CEftAlphaBlend(CCtlElement* target, std::uint32_t period, float startAlpha, float endAlpha,
                   std::uint32_t startTime, std::uint32_t duration, bool bounce, std::int32_t repeatLimit);
    void Update() override { RunSteps(); }
    const char* GetTypeName() const override { return "AlphaBlend"; }

private:
    void ComputeSteps() override;
    void OnFirstStep() override;
    void OnStep() override;
    float m_start, m_end, m_step = 0;
};

class CEftScale final : public CEftTimed {
public:
    CEftScale(CCtlElement* target, std::uint32_t period, float centreX, float centreY, float startX, float startY,
              float endX, float endY, std::uint32_t startTime, std::uint32_t duration, bool bounce,
              std::int32_t repeatLimit);
    void Update() override { RunSteps(); }
    const char* GetTypeName() const override { return "Scale"; }

private:
    void ComputeSteps() override;
    void OnFirstStep() override;
    void OnStep() override;
    float m_centreX, m_centreY;
    float m_start[2], m_end[2], m_step[2] = {};
};

class CEftTransform final : public CEftTimed {
public:
    CEftTransform(CCtlElement* target, std::uint32_t period, float startX, float startY, float targetX,
                  float targetY, std::uint32_t startTime, std::uint32_t duration, bool bounce,
                  std::int32_t repeatLimit);
    void Update() override { RunSteps(); }
    const char* GetTypeName() const override { return "Transform"; }
    // Also puts the target back where the move started.
    void Stop() override;

private:
    void ComputeSteps() override;
    void OnFirstStep() override;
    void OnStep() override;
    float m_start[2], m_end[2], m_step[2] = {};
};

class CEftAnimation final : public CEftTimed {
public:
    // Runs from the start; the frames are those of the named ".an"
    // animation of the UI pictures in the current UI folder (none without a
    // name).
    CEftAnimation(CCtlElement* target, std::uint32_t period, const char* animation, std::uint32_t startTime,
                  std::int32_t repeatLimit);
    ~CEftAnimation() override;
    void Update() override { RunSteps(); }
    const char* GetTypeName() const override { return "Animation"; }
    // Also goes back to the first frame.
    void Stop() override;

    void SetAnimation(const std::string& name);
    // Through the texture manager's animation loader; these frames are the
    // effect's own and are released with it.
    void LoadFrames(const std::string& path);
    void AddFrame(TextureHandle frame) { m_frames.push_back(frame); }
    void ReleaseFrames();
    const std::vector<TextureHandle>& GetFrames() const { return m_frames; }
    std::size_t GetFrameIndex() const { return m_index; }

private:
    void OnFirstStep() override { OnStep(); }
    void OnStep() override;
    std::vector<TextureHandle> m_frames;
    std::vector<TextureHandle> m_ownFrames;
    std::size_t m_index = 0;
};

class CEftCircumgyrate final : public CEftTimed {
public:
    // Angles in degrees.
    CEftCircumgyrate(CCtlElement* target, std::uint32_t period, float centreX, float centreY,
                     const D3DXVECTOR3& axis, float startAngle, float endAngle, std::uint32_t startTime,
                     std::uint32_t duration, bool bounce, std::int32_t repeatLimit);
    void Update() override;
    const char* GetTypeName() const override { return "Circumgyrate"; }
    // Running from now at the start angle, the started list fired.
    void Start() override;
    // Jumps to `step` per period and comes back to the normal step over `ms`.
    void Restart(std::uint32_t ms, float step);
    // Slows down to stop near `angle` (radians) within `ms`.
    void GlideTo(std::uint32_t ms, float angle);
    float GetAngle() const { return m_angle; }
    float GetStep() const { return m_step; }

private:
    void ComputeSteps() override;
    void ApplyRotation();
    // A glide under way begins to slow once its stop would land near its
    // target.
    void BeginGlideWhenDue();
    // The step changed by `steps` periods of the acceleration, up to the
    // normal step or down to the glide's rest.
    void Accelerate(std::uint32_t steps);
    float m_centreX, m_centreY;
    D3DXVECTOR3 m_axis;
    float m_startAngle, m_endAngle;
    float m_angle;
    float m_step = 0, m_normalStep = 0, m_acceleration = 0, m_minStep = 0;
    bool m_glide = false;
    float m_glideTime = 0, m_glideTarget = 0;
};
