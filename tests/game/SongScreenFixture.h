/*
 * The song screen inside the state manager on the sample installation's
 * layout, song list, chart and dance script, come to from the room and set
 * up, with a chat helper and a network handler that keeps what is sent. The
 * fixture reaches into the screen for the play state a song would have
 * reached by the time a message comes (the section, the burst) and for what
 * the screen keeps by dancer index.
 */
#pragma once

#include "2DControl/CtlLabel.h"
#include "2DControl/MessageBoxDlg.h"
#include "Note/Replay.h"
#include "State/StateGameplay.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "game/SongMgr.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class SongScreenTest : public ScreenFixture {
protected:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::uint16_t kGameReadyAck = 4028;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        pictures.PreloadCommon();
        // The room keeps the arrows loaded for the song.
        pictures.LoadPics("arrow\\");
        frame.Tick();
        CopyInstalledSongFiles();
        ASSERT_TRUE(songs.Load());
        ASSERT_FALSE(songs.keyboardSongs.empty());
        const SongEntry& song = songs.keyboardSongs[0];
        std::ifstream in(testing_support::BuiltProgram("songs-src") / "charts" / (std::to_string(song.songId) + ".hdr"),
                         std::ios::binary);
        const Bytes headers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(headers.size(), 2 * CRoomState::kChartHeaderSize);
        // The mat's header, then the keyboard's.
        CRoomState::ChartHeader header{};
        std::copy(headers.begin() + CRoomState::kChartHeaderSize, headers.end(), header.begin());
        room.roomNumber = 12;
        room.musicId = 0;
        room.keyboardMode = 1;
        room.difficulty = 1;
        room.sceneId = 4;
        room.chartHeader = header;
    }

    SUserInfo* Seat(int seat, const std::string& name, bool local = false, std::uint8_t team = 0,
                    std::uint8_t inputKind = 0)
    {
        SUserInfo record;
        record.nickname = name;
        record.roomNumber = room.roomNumber;
        record.team = team;
        record.inputKind = inputKind;
        return SeatInRoom(players, room, seat, record, local);
    }
    // The song screen come to from the room, loaded, its first frames run
    // until it has set the song up (or refused it); what it sent on the way
    // is kept.
    void Arrive()
    {
        net.sent.clear();
        net.replies.clear();
        Run(8, 5);
        screen = dynamic_cast<CStateGameplay*>(states->GetCurrentState());
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < 100 && screen->GetPlayPhase() == CStateGameplay::kPhaseSetUp; ++i)
            Step();
    }
    // The song screen, loaded and set up; with `start` the start value has
    // come and the intro is under way.
    void Open(bool start = true)
    {
        ASSERT_NO_FATAL_FAILURE(Arrive());
        ASSERT_EQ(screen->GetPlayPhase(), CStateGameplay::kPhaseWaitStart);
        if (start)
            Receive(kGameReadyAck, Payload().i32(std::int32_t(game.GetNow() + 100000)));
        net.sent.clear();
        net.replies.clear();
    }
    void Step(int frames = 1, std::uint32_t ms = 20)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            game.Update();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }
    // Frames until the screen has handed over to the next one.
    void StepUntilLeft()
    {
        for (int i = 0; i < 500 && states->GetCurrentStateId() == 8; ++i)
            Step();
    }
    // The frame timer moved on without a frame of the screen.
    void Later(std::uint32_t ms)
    {
        clock.Set(now += ms);
        frame.Tick();
    }
    std::vector<Bytes> Sent()
    {
        std::vector<Bytes> frames;
        for (CMsg& m : net.sent)
            frames.push_back(RecordingNet::Frame(m));
        return frames;
    }
    // The frames sent with message id `id`, whole.
    std::vector<Bytes> FramesSent(std::uint16_t id)
    {
        std::vector<Bytes> frames;
        for (const Bytes& f : Sent())
            if (f.size() >= 4 && std::uint16_t(f[2] | f[3] << 8) == id)
                frames.push_back(f);
        return frames;
    }
    // The replay's events of a type, in their order.
    std::vector<SReplayEvent> ReplayEvents(std::int32_t type)
    {
        std::vector<SReplayEvent> found;
        if (const CReplay* replay = screen ? screen->GetReplay() : nullptr)
            for (const SReplayEvent& e : replay->GetEvents())
                if (e.type == type)
                    found.push_back(e);
        return found;
    }
    template <class T = CCtlBase>
    T* Control(const std::string& name)
    {
        auto* control = dynamic_cast<T*>(ui.FindControl(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    bool Visible(const std::string& name)
    {
        CCtlBase* control = Control(name);
        return control && control->IsVisible();
    }
    // The message box on screen answered with its first button.
    void CloseBox()
    {
        CMessageBoxDlg* box = ui.GetMessageBox();
        ASSERT_NE(box, nullptr);
        box->GetResultList().Fire1(1);
    }
    std::string Label(const std::string& name)
    {
        const auto* label = Control<CCtlLabel>(name);
        return label ? label->GetText() : std::string();
    }
    std::uint32_t LabelColour(const std::string& name)
    {
        const auto* label = Control<CCtlLabel>(name);
        return label ? label->GetTextColour() : 0;
    }

    // The local dancer's first `checked` sections, played on frames of 14
    // to 19 ms with one stall past two sections' ends, while the screen
    // stays in `phase`: every section must be reported once, in order, in
    // the first frame past its scheduled end (its start plus its length,
    // counted from the music's start), and the section clock must stay on
    // that schedule to the millisecond.
    void PlaySectionsOnUnevenFrames(std::size_t checked, std::int32_t phase)
    {
        const CDanceScript& script = Script();
        const std::size_t sections = script.GetSectionCount();
        ASSERT_GE(sections, checked);
        const std::uint32_t unit = screen->GetMsPerUnit();
        const std::size_t stallAt = checked / 2;
        const std::uint32_t stall = 2 * script.GetSectionValue(stallAt) * unit + 300;
        // The scheduled end of the next section to be reported.
        std::uint32_t end = SectionStamp() + script.GetSectionValue(0) * unit;
        std::vector<std::uint32_t> order, expectedOrder;
        std::vector<std::size_t> late;
        std::size_t inStall = 0;
        std::uint32_t drift = 0, worstDrift = 0;
        std::uint32_t seed = 0x2545F491;
        bool stalled = false;
        for (int i = 0; i < 20000 && order.size() < checked && screen->GetPlayPhase() == phase; ++i) {
            const bool stallNow = !stalled && order.size() == stallAt;
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t ms = stallNow ? stall : 14 + (seed >> 16) % 6;
            stalled = stalled || stallNow;
            net.sent.clear();
            const std::uint32_t before = now;
            Step(1, ms);
            for (const Bytes& f : FramesSent(4014)) {
                ASSERT_GE(f.size(), 8u);
                const std::size_t k = order.size();
                order.push_back(std::uint32_t(f[4] | f[5] << 8 | f[6] << 16 | std::uint32_t(f[7]) << 24));
                // The last two sections report the section count.
                expectedOrder.push_back(std::uint32_t(k + 2 < sections ? k : sections));
                if (!(before <= end && now > end))
                    late.push_back(k);
                if (stallNow)
                    ++inStall;
                end += script.GetSectionValue(k + 1) * unit;
            }
            // The running section began where the last one ended.
            drift = SectionStamp() - (end - script.GetSectionValue(order.size()) * unit);
            worstDrift = std::max(worstDrift, drift);
        }
        EXPECT_EQ(order.size(), checked);
        EXPECT_EQ(order, expectedOrder);
        EXPECT_EQ(worstDrift, 0u) << "the section clock is " << drift << " ms behind the music after section "
                                  << order.size();
        EXPECT_TRUE(late.empty()) << late.size() << " sections reported after the first frame past their end, from "
                                  << (late.empty() ? 0 : late[0]);
        EXPECT_GE(inStall, 2u);
    }

    // What the screen keeps, as the song has it.
    std::int32_t& SectionIndex() { return screen->sectionIndex; }
    std::uint32_t& SectionStamp() { return screen->sectionStamp; }
    std::int32_t& EnergyBurst() { return screen->energyBurst; }
    std::int32_t& PlayPhase() { return screen->playPhase; }
    std::int32_t& EndPhase() { return screen->endPhase; }
    const CDanceScript& Script() { return *screen->danceScript; }
    const std::array<std::uint64_t, 5>& ConfirmedCounts() { return screen->confirmedCounts; }
    // Other players' reports waiting for their section, by dancer index.
    auto& QueueOf(std::size_t index) { return screen->dancerPlay[index].queue; }
    std::uint8_t& Following(std::size_t index) { return screen->dancerPlay[index].following; }
    std::vector<TextureHandle>& ExpressionFrames(std::size_t index)
    {
        return screen->dancerPlay[index].expressionFrames;
    }
    std::uint8_t RankByte(std::size_t index) { return screen->dancerPlay[index].rankByte; }
    CCtlLabel* PanelLabel(std::size_t index) { return screen->panelLabels[index]; }
    CCtlBase* PanelArrow(std::size_t index) { return screen->panelArrows[index]; }
    CCtlBase* PanelPicture(std::size_t index) { return screen->panelPictures[index]; }
    CScreenChat& Chat() { return screen->chat; }
    std::int32_t& GameOverState() { return screen->gameOverState; }
    std::array<std::int32_t, 3>& LeaderSeats() { return screen->leaderSeats; }
    std::uint8_t& GaugeRule() { return screen->gaugeRule; }

    testing_support::FakeClock clock{1000};
    std::uint32_t now = 1000;
    CFrameTimer frame;
    CNormalTimer game;
    CHiResTimer chart;
    // The dancers' figures.
    CResourceMgr resources;
    CPlayerMgr players;
    CChatHelper chatHelper;
    CSongMgr songs;
    CStateGameplay* screen = nullptr;
    test_screen::Registration screens{{3, 5}};
};
