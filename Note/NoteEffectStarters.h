/*
 * What the note engine asks of its note effects: the starters of the hit,
 * mark, hold, judgement and combo pictures that the judgement calls, the two
 * intro animations, the intro phase that lets the chart clock run, and the
 * per-frame update that moves the phase on. The note effects implement it;
 * the engine only calls it, never owns it through this interface, and runs
 * without one (no pictures, no intro: the clock runs at once).
 *
 * Places are screen pixels of the picture's centre, intervals milliseconds
 * between frames, lists the picture lists of the effect file, lanes key
 * lanes 0 to 3.
 */
#pragma once

#include <cstdint>

class INoteEffects {
public:
    // The intro phases: the clock runs only while playing.
    enum Phase : std::int32_t {
        kPhaseIdle = 0,
        kPhaseIntro1 = 1,
        kPhaseIntro1Ended = 2,
        kPhaseIntro2 = 3,
        kPhasePlaying = 4,
        kPhaseRound = 5,
        kPhaseMatchRound = 118,
    };

    virtual ~INoteEffects() = default;

    virtual void StartHit(float x, float y, std::uint32_t interval, std::int32_t list, std::uint8_t lane) = 0;
    virtual void StartMark(float x, float y, std::uint32_t interval, std::uint8_t lane) = 0;
    virtual void StartHold(float x, float y, std::uint32_t interval, std::int32_t list, std::uint8_t lane) = 0;
    virtual void StopHold(std::uint8_t lane) = 0;
    // Pictures 5 perfect, 6 great, 7 bad, 8 miss.
    virtual void StartJudgement(std::int32_t picture, std::uint32_t interval) = 0;
    virtual void StartCombo(std::uint32_t interval, std::int32_t combo) = 0;
    virtual void ResetCombo() = 0;
    virtual void StartIntro1(float x, float y, std::uint32_t interval) = 0;
    virtual void StartIntro2(float x, float y, std::uint32_t interval) = 0;

    virtual std::int32_t GetPhase() const = 0;
    virtual void Update() = 0;
};
