// The note effects' test bench: an engine with a hit-effect set of the
// sample installation, the frame clock and the chart timer at a millisecond
// the test sets, and a 2D renderer that keeps the sprites it is handed.
#pragma once

#include "ClockFixture.h"
#include "SpriteRecorder.h"

#include "Note/NewNote.h"
#include "Note/NoteEffects.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/Render2D.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace note_effects_test {

// Every clock of the program at a millisecond the test moves.
class MsClock {
public:
    explicit MsClock(std::uint32_t ms)
    {
        s_ms = ms;
        platform::ClockSource source;
        source.milliseconds = source.ticks = [] { return s_ms; };
        source.counter = [] { return std::int64_t(s_ms) * 1000; };
        source.frequency = 1000000;
        platform::SetClockSourceForTesting(source);
    }
    ~MsClock() { platform::SetClockSourceForTesting(platform::ClockSource{}); }
    MsClock(const MsClock&) = delete;
    MsClock& operator=(const MsClock&) = delete;
    void Advance(std::uint32_t ms) { s_ms += ms; }
    std::uint32_t Now() const { return s_ms; }

private:
    static inline std::uint32_t s_ms = 0;
};

// What the sprites drawn of a picture cover.
inline std::vector<SFieldSprite> SpritesOf(const CSpriteRecorder& recorder, TextureHandle texture)
{
    std::vector<SFieldSprite> found;
    for (const SFieldSprite& s : recorder.sprites)
        if (s.texture == texture)
            found.push_back(s);
    return found;
}
inline float Width(const SFieldSprite& s) { return s.rect.x1 - s.rect.x0; }
inline float CentreX(const SFieldSprite& s) { return (s.rect.x0 + s.rect.x1) / 2; }
inline float CentreY(const SFieldSprite& s) { return (s.rect.y0 + s.rect.y1) / 2; }

// The clocks, the room and the options, and an engine made on them with a
// set of "Datas\Effect.bin". Frames are 20 ms unless a test says otherwise.
class EffectsWorld {
public:
    static constexpr std::uint32_t kStart = 50000;

    EffectsWorld() : clock(kStart)
    {
        frame.Tick();
    }

    void Make(const std::string& set = "game_eft_13.dge")
    {
        engine.reset();
        engine = std::make_unique<CNewNote>();
        SetArcFolder("Datas\\Effect.bin");
        engine->LoadHitEffect(set);
        ClearArcFolder();
    }
    CNoteEffects& Effects() { return engine->GetNoteEffects(); }
    const CNoteEffects::SSlot& Slot(std::size_t slot) { return Effects().GetSlot(slot); }
    TextureHandle Picture(std::size_t list, std::size_t index) { return Effects().GetList(list).at(index).texture; }

    // One frame: the clocks move on and the effects step (the engine's whole
    // update when it plays).
    void Frame(std::uint32_t ms = 20)
    {
        clock.Advance(ms);
        frame.Tick();
        if (engine->GetState() == CNewNote::kStatePlaying)
            engine->Update();
        else
            Effects().Update();
    }
    void Run(std::uint32_t ms, std::uint32_t frameMs = 20)
    {
        for (std::uint32_t t = 0; t < ms;) {
            const std::uint32_t step = std::min(frameMs, ms - t);
            Frame(step);
            t += step;
        }
    }

    MsClock clock;
    CFrameTimer frame;
    CHiResTimer hires;
    CGameConfig config;
    CRoomState room;
    std::unique_ptr<CNewNote> engine;
};

} // namespace note_effects_test
