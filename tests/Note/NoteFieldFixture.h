// The note field's test bench: charts typed record by record, the clocks
// held by the test, the sample installation's skins and boards, and the
// field's frames either recorded as the sprites the 2D renderer is handed
// (NoteFieldTest, no device) or drawn on a window the way the note player
// draws them (NoteFieldScreen, skipped without an X display).
#pragma once

#include "Note/NewNote.h"
#include "Note/NoteEffectStarters.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "platform/Clock.h"
#include "tests/Note/ClockFixture.h"
#include "tests/Note/NoteScreenState.h"
#include "tests/Note/SpriteRecorder.h"
#include "tests/System/ScreenTest.h"
#include "tests/support/SampleInstallSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace note_field_test {

// The millisecond clocks and the performance counter, all at a time the
// test sets, so the chart clock steps as exactly as the frame clock.
class SteppedClock {
public:
    explicit SteppedClock(std::uint32_t ms)
    {
        Set(ms);
        platform::ClockSource source;
        source.milliseconds = source.ticks = [] { return s_ms; };
        source.counter = [] { return std::int64_t(s_ms) * 1000; };
        source.frequency = 1000000;
        platform::SetClockSourceForTesting(source);
    }
    ~SteppedClock() { platform::SetClockSourceForTesting(platform::ClockSource{}); }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;
    void Set(std::uint32_t ms) { s_ms = ms; }

private:
    static inline std::uint32_t s_ms = 0;
};

// Difficulty 0 of a chart at 120 bpm unless told: a bar takes 2 s, and the
// clock, started one bar early, is at tick -192 + 0.096 t after t ms.
struct SChart {
    float bpm = 120.0f;
    std::uint32_t bars = 7;
    std::vector<NoteRecord> records;

    // Ordinary notes (or notes of `kind`) of key lane 0 to 3 at the slots
    // of a bar of n.
    void Notes(std::uint32_t bar, std::uint16_t keyLane, std::uint16_t n, std::initializer_list<int> slots,
               NoteValue::Kind kind = NoteValue::kOrdinary)
    {
        NoteRecord& r = Record(bar, std::uint16_t(kFirstPlayLane + keyLane), n);
        for (const int slot : slots)
            r.values.at(std::size_t(slot)) = NoteValue::Make(1, kind).raw;
    }
    // A long note of a key lane from (bar, slot) to (bar, slot) on a grid
    // of 16 slots a bar; a toBar below 0 leaves it without an end.
    void Long(std::uint16_t keyLane, std::uint32_t fromBar, int fromSlot, std::int32_t toBar, int toSlot)
    {
        const std::uint16_t lane = std::uint16_t(kFirstPlayLane + keyLane);
        Record(fromBar, lane, 16).values.at(std::size_t(fromSlot)) = NoteValue::Make(1, NoteValue::kLongStart).raw;
        if (toBar >= 0)
            Record(std::uint32_t(toBar), lane, 16).values.at(std::size_t(toSlot)) =
                NoteValue::Make(1, NoteValue::kLongEnd).raw;
    }
    // The bar cut to a fraction of its length.
    void Cut(std::uint32_t bar, float fraction)
    {
        Record(bar, kBarLengthLane, 1).values[0] = std::bit_cast<std::uint32_t>(fraction);
    }

private:
    // The record of a bar and lane, made with n slots when it is new.
    NoteRecord& Record(std::uint32_t bar, std::uint16_t lane, std::uint16_t n)
    {
        for (NoteRecord& r : records)
            if (r.bar == bar && r.lane == lane)
                return r;
        NoteRecord r;
        r.bar = bar;
        r.lane = lane;
        r.values.assign(n, 0);
        records.push_back(std::move(r));
        return records.back();
    }
};

// What the note effects are asked to show, in the playing phase throughout.
class CEffectsLog : public INoteEffects {
public:
    struct SHit {
        float x, y;
        std::uint8_t lane;
    };
    void StartHit(float x, float y, std::uint32_t, std::int32_t, std::uint8_t lane) override
    {
        hits.push_back({x, y, lane});
    }
    void StartMark(float, float, std::uint32_t, std::uint8_t) override {}
    void StartHold(float, float, std::uint32_t, std::int32_t, std::uint8_t) override {}
    void StopHold(std::uint8_t) override {}
    void StartJudgement(std::int32_t, std::uint32_t) override {}
    void StartCombo(std::uint32_t, std::int32_t) override {}
    void ResetCombo() override { ++comboResets; }
    void StartIntro1(float, float, std::uint32_t) override {}
    void StartIntro2(float, float, std::uint32_t) override {}
    std::int32_t GetPhase() const override { return kPhasePlaying; }
    void Update() override {}

    std::vector<SHit> hits;
    int comboResets = 0;
};

// The engine of a room and options the test sets first, a sample skin, a
// chart, and the clocks moved in frames of 20 ms.
template <class Base>
class NoteFieldBench : public Base {
protected:
    using Base::Base;
    static constexpr std::uint32_t kStart = 100000;
    static constexpr std::uint32_t kFrameMs = 20;

    void StartBench()
    {
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(this->Dir()));
        m_installed = true;
        m_clock.emplace(kStart);
        m_frame.emplace();
        m_frame->Tick();
        m_hires.emplace();
        config.SetNotePadAlpha(255);
    }
    void StopBench()
    {
        engine.reset();
        m_hires.reset();
        m_frame.reset();
        m_clock.reset();
        if (m_installed)
            CloseSampleInstall();
        m_installed = false;
    }

    // The engine with a skin of the sample ("_down" on the slant field),
    // the chart and the speed; `beforeStart` runs between the load and the
    // start of the clock at the current time.
    void Play(const SChart& chart, std::int32_t speed, const std::string& skin = "note_image5",
              const std::function<void()>& beforeStart = {})
    {
        engine = std::make_unique<CNewNote>();
        engine->SetEffects(&effects);
        const bool slant = engine->GetFieldLayout() == NoteFieldLayout::kSlant;
        SetArcFolder("Datas\\NoteImage.bin");
        engine->LoadNoteImages(skin + (slant ? "_down" : "") + ".dgn");
        ClearArcFolder();
        engine->SetScrollSpeed(speed);
        ASSERT_TRUE(clock_bench::LoadChart(*engine, chart.bars, chart.records, chart.bpm));
        if (beforeStart)
            beforeStart();
        ASSERT_TRUE(engine->Start(0));
        // The first frame's step is the one the clock's clamp holds back,
        // as nothing came before it; the test's time starts after it, so
        // the clock is at tick -192 + 0.096 t (and 0.01 of a tick).
        m_clock->Set(kStart + kFrameMs);
        m_frame->Tick();
        engine->Update();
    }

    // Frames of at most 20 ms up to `ms` after the start.
    void Advance(std::uint32_t ms)
    {
        while (m_now < ms) {
            m_now = std::min(ms, m_now + kFrameMs);
            m_clock->Set(kStart + kFrameMs + m_now);
            m_frame->Tick();
            engine->Update();
        }
    }
    std::uint32_t Now() const { return m_now; }
    // The frame clock's reading at `ms` after the start.
    static std::uint32_t FrameClockAt(std::uint32_t ms) { return kStart + kFrameMs + ms; }

    // The texture of a picture of the set the field draws from.
    TextureHandle Picture(SNoteSkinSet::List list, std::size_t index) const
    {
        const SNoteField& field = engine->GetField();
        const SNotePicture* picture = field.sets[field.pictureSet].Picture(list, index);
        return picture ? picture->texture : 0;
    }
    TextureHandle NotePicture(std::size_t first, std::size_t keyLane) const
    {
        return Picture(SNoteSkinSet::kNotes, first + 4 * keyLane + engine->GetField().noteStep);
    }

    CGameConfig config;
    CRoomState room;
    CEffectsLog effects;
    std::unique_ptr<CNewNote> engine;

private:
    std::optional<SteppedClock> m_clock;
    std::optional<CFrameTimer> m_frame;
    std::optional<CHiResTimer> m_hires;
    std::uint32_t m_now = 0;
    bool m_installed = false;
};

// The field without a device: pictures have their sizes and handles but no
// textures, and every frame is the list of sprites it drew.
class NoteFieldTest : public NoteFieldBench<TempDirTest> {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        CRender2D::SetInstance(&recorder);
        recorder.SetBatching(false);
        ASSERT_NO_FATAL_FAILURE(StartBench());
    }
    void TearDown() override
    {
        StopBench();
        CRender2D::SetInstance(nullptr);
        textures.ReleaseAll();
        TempDirTest::TearDown();
    }

    // The sprites of the frame at `ms` after the start, with the note
    // effects when asked.
    std::vector<SFieldSprite> Frame(std::uint32_t ms, bool drawEffects = false)
    {
        Advance(ms);
        recorder.sprites.clear();
        engine->Render(drawEffects);
        return recorder.sprites;
    }

    static std::vector<SFieldSprite> Of(const std::vector<SFieldSprite>& sprites, TextureHandle texture)
    {
        std::vector<SFieldSprite> out;
        if (texture)
            std::copy_if(sprites.begin(), sprites.end(), std::back_inserter(out),
                         [&](const SFieldSprite& s) { return s.texture == texture; });
        return out;
    }
    // The sprites standing in a key lane's column of the flat and slant
    // fields (x from the lane's left edge up to its 64 pixels).
    static std::vector<SFieldSprite> InLane(const std::vector<SFieldSprite>& sprites, float laneX)
    {
        std::vector<SFieldSprite> out;
        std::copy_if(sprites.begin(), sprites.end(), std::back_inserter(out), [&](const SFieldSprite& s) {
            return s.rect.x0 >= laneX && s.rect.x1 <= laneX + 64 && !s.matrix;
        });
        return out;
    }

    CTextureMgrD3D textures{nullptr};
    CSpriteRecorder recorder;
};

// The field drawn on an 800 x 600 window under the note player's
// projection, read back.
class NoteFieldScreen : public NoteFieldBench<ScreenTest> {
protected:
    NoteFieldScreen() : NoteFieldBench(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        m_r2d = std::make_unique<CRender2D>();
        CRender2D::SetInstance(m_r2d.get());
        // As the UI manager's passes leave it between frames.
        m_r2d->SetBatching(false);
        ASSERT_NO_FATAL_FAILURE(StartBench());
    }
    void TearDown() override
    {
        StopBench();
        if (m_r2d)
            CRender2D::SetInstance(nullptr);
        m_r2d.reset();
        ScreenTest::TearDown();
    }

    platform::Image Shot(std::uint32_t ms)
    {
        Advance(ms);
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f);
        SetNoteScreenState(*m_render);
        engine->Render(true);
        m_render->EndScene();
        platform::Image frame;
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(frame));
        return frame;
    }

private:
    std::unique_ptr<CRender2D> m_r2d;
};

} // namespace note_field_test
