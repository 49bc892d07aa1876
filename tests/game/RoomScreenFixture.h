/*
 * The dance room, or the match room, inside the state manager, with the
 * sample installation's layout and a network handler that keeps what is
 * sent: players seated before the room opens, the room opened as the lobby
 * opens it, messages received through the game's router, buttons pressed
 * and frames stepped on a clock the test moves.
 */
#pragma once

#include "State/StateRoom.h"
#include "State/RoomScene.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "System/InputMap.h"
#include "System/Timer.h"
#include "game/PlayerMgr.h"
#include "game/RoomTables.h"
#include "game/SongMgr.h"
#include "platform/Gbk.h"
#include "tests/game/ScreenFixture.h"
#include "world/RoomActor.h"
#include "tests/game/TestScreen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

inline std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

class StateRoomTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The folders the client loads at start-up, the emote picker's
        // among them.
        pictures.PreloadCommon();
        frame.Tick();
        room.roomNumber = 12;
        room.roomName = "Stage";
        room.channelName = "Channel 1";
    }

    // A player in `seat`, in the room; the local one when `local`.
    SUserInfo* Seat(int seat, const std::string& name, bool local = false, std::uint8_t team = 0,
                    std::uint8_t sex = 1)
    {
        SUserInfo record;
        record.nickname = name;
        record.roomNumber = room.roomNumber;
        record.team = team;
        record.sex = sex;
        record.inputKind = 1;
        return SeatInRoom(players, room, seat, record, local);
    }
    // The room (or the match room, screen 6, from the match lobby) come to
    // from its lobby, loaded, past its first update.
    void Open(std::int32_t number = 5, std::int32_t from = 3)
    {
        net.sent.clear();
        net.replies.clear();
        m_screen = number;
        Run(number, from);
        screen = dynamic_cast<CStateRoom*>(states->GetCurrentState());
        ASSERT_NE(screen, nullptr);
        Step();
    }
    void Step(int frames = 1, std::uint32_t ms = 20)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            // The game clock goes first in the client's frame.
            if (normal)
                normal->Update();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }
    void StepUntilLeft()
    {
        for (int i = 0; i < 500 && states->GetCurrentStateId() == m_screen; ++i)
            Step();
    }
    void Press(const std::string& name)
    {
        CCtlBase* button = ui.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        button->GetClickList().Fire3(1, button, 0);
    }
    bool Visible(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control && control->IsVisible();
    }
    bool Enabled(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control && !control->IsDisabled();
    }
    std::string Label(const std::string& name)
    {
        auto* label = dynamic_cast<CCtlLabel*>(ui.FindControl(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->GetText() : std::string();
    }
    bool Ticked(const std::string& name)
    {
        auto* button = dynamic_cast<CCtl3StateButton*>(ui.FindControl(name));
        EXPECT_NE(button, nullptr) << name;
        return button && button->IsTicked();
    }
    Bytes LastFrame() { return RecordingNet::Frame(net.sent.back()); }
    std::vector<std::string> ChatLines()
    {
        std::vector<std::string> lines;
        auto* list = dynamic_cast<CCtlTextList*>(ui.FindControl("ChatList"));
        if (list)
            for (std::int32_t i = 0; i < list->GetRowCount(); ++i)
                lines.push_back(list->FindRow(i)->cells[0].text);
        return lines;
    }
    // The frames sent since `from`.
    std::vector<Bytes> SentSince(std::size_t from)
    {
        std::vector<Bytes> frames;
        for (std::size_t i = from; i < net.sent.size(); ++i)
            frames.push_back(RecordingNet::Frame(net.sent[i]));
        return frames;
    }

    testing_support::FakeClock clock{1000};
    std::uint32_t now = 1000;
    CFrameTimer frame;
    // The game clock, for the screens that read it.
    std::optional<CNormalTimer> normal;
    CPlayerMgr players;
    CStateRoom* screen = nullptr;
    std::int32_t m_screen = 5;
    test_screen::Registration screens{{3, 4, 8, 9}};
};

} // namespace
