/*
 * The channel lobby inside the state manager, with the sample
 * installation's layout, a network handler that keeps what is sent and a
 * clock the test moves: the lobby opened as the server selection opens it,
 * messages received through the game's router, buttons pressed and frames
 * stepped.
 */
#pragma once

#include "State/StateLobby.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "System/Timer.h"
#include "dialogs/QuickIntoDlg.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kPlayerInfoAck = 2001, kRoomListAck = 2003, kCreateRoomAck = 2005, kRoomAddBC = 2006,
                        kRoomDelBC = 2007, kRoomStateBC = 2009, kRoomUpdateBC = 2020, kServerConfigAck = 2072,
                        kLobbyValueAck = 2074, kLobbyValue2Ack = 2076, kIntoRoomReq = 3002, kIntoRoomAck = 3003,
                        kMailCheckReq = 6000, kMailCheckAck = 6001, kItemListAck = 7001,
                        kChannelExitReq = 1009;

inline std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

inline std::vector<std::uint16_t> SentIdsOf(RecordingNet& net)
{
    std::vector<std::uint16_t> ids;
    for (CMsg& m : net.sent)
        ids.push_back(m.GetID());
    return ids;
}

class StateLobbyTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Loaded at start-up in the client, as the message boxes' are.
        pictures.LoadPics("lobbydlg\\");
        pictures.LoadPics("OptionDlg\\");
        pictures.LoadPics("PlayerInformationDlg\\");
        frame.Tick();
    }

    // The lobby (or the match lobby, screen 4) come to from `from`, loaded,
    // past its first update.
    void Open(std::int32_t from = 0, std::int32_t screen = 3)
    {
        net.sent.clear();
        net.replies.clear();
        m_screen = screen;
        Run(screen, from);
        lobby = dynamic_cast<CStateLobby*>(states->GetCurrentState());
        ASSERT_NE(lobby, nullptr);
        // The player record answer that comes first names the local player.
        SUserInfo me;
        me.nickname = "Dancer";
        players.AddPlayer(me, true, true);
        Step();
    }
    // The item list the server sends last on entry: it closes the wait box.
    void FinishEntry()
    {
        Receive(kItemListAck, Payload().i32(0));
        Step();
    }
    // Frames of `ms` each, the clock moved before each.
    void Step(int frames = 1, std::uint32_t ms = 20)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }
    // Frames until the screen has changed, at most ten seconds of them.
    void StepUntilLeft()
    {
        for (int i = 0; i < 500 && states->GetCurrentStateId() == m_screen; ++i)
            Step();
    }
    std::vector<std::uint16_t> SentIds() { return SentIdsOf(net); }
    Bytes LastFrame() { return RecordingNet::Frame(net.sent.back()); }
    void Press(const std::string& name)
    {
        CCtlBase* button = ui.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        button->GetClickList().Fire3(1, button, 0);
    }
    // The cell's frame selected and double-clicked.
    void DoubleClickCell(int cell)
    {
        CCtlBase* frame3 = ui.FindControl("roomchk" + std::to_string(cell));
        ASSERT_NE(frame3, nullptr);
        frame3->GetClickList().Fire3(1, frame3, 0);
        frame3->GetDoubleClickList().Fire2(frame3, 0);
    }
    template <class T = CCtlBase>
    T* Control(const std::string& name)
    {
        return dynamic_cast<T*>(ui.FindControl(name));
    }
    bool Visible(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control && control->IsVisible();
    }
    std::string Label(const std::string& name)
    {
        auto* label = Control<CCtlLabel>(name);
        EXPECT_NE(label, nullptr) << name;
        return label ? label->GetText() : std::string();
    }
    std::int32_t Number(const std::string& name)
    {
        auto* label = Control<CCtlNumLabel>(name);
        EXPECT_NE(label, nullptr) << name;
        return label ? label->GetShown() : -1;
    }
    // The rooms shown in the five cells, by number; -1 for a cell without one.
    std::vector<std::int64_t> ShownNumbers()
    {
        std::vector<std::int64_t> numbers;
        for (int i = 0; i < CStateLobby::kCells; ++i) {
            const RoomEntry* room = lobby->GetShownRoom(i);
            numbers.push_back(room ? std::int64_t(room->number) : -1);
        }
        return numbers;
    }
    SUserInfo& LocalPlayer() { return *players.GetLocalPlayer(); }
    void Chosen(CQuickIntoDlg& dialog, int icon)
    {
        CCtlBase* check = ui.FindControl("check_" + std::to_string(icon));
        ASSERT_NE(check, nullptr);
        dialog.OnIconClick(1, check, 0);
        dialog.OnIconDoubleClick(check, 0);
    }
    // A dialog slot emptied by the lobby once the dialog has closed.
    void StepUntilClosed(CStateLobby::Dialog slot)
    {
        for (int i = 0; i < 100 && lobby->GetDialog(slot); ++i)
            Step();
        ASSERT_EQ(lobby->GetDialog(slot), nullptr);
    }

    testing_support::FakeClock clock{1000};
    std::uint32_t now = 1000;
    CFrameTimer frame;
    CPlayerMgr players;
    CItemSlotList items;
    CMailList mail;
    CStateLobby* lobby = nullptr;
    std::int32_t m_screen = 3;
    test_screen::Registration screens{{2, 5, 6, 10, 12, 13}};
};

} // namespace
