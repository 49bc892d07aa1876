/*
 * A real screen inside the state manager: the sample installation's
 * archive copied into a folder of the test's own, the UI manager with the
 * message boxes' pictures, no web helper, and a network handler that keeps
 * what is sent. Tests register test screens for the numbers around the
 * screen they drive.
 */
#pragma once

#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/UIPicMgr.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/StateMgr.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "platform/WebView.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

// `record` added to the players and seated in the room's `seat`, the local
// player's seat when `local`.
inline SUserInfo* SeatInRoom(CPlayerMgr& players, CRoomState& room, int seat, const SUserInfo& record, bool local)
{
    SUserInfo* added = players.AddPlayer(record, local, true);
    room.seats[std::size_t(seat)] = added;
    room.seatStates[std::size_t(seat)] = CRoomState::kSeatOccupied;
    if (local)
        room.localSeat = std::uint8_t(seat);
    return added;
}

// The sample installation's song lists and charts in the working folder's
// "music", as the song list loads them; the music itself stays behind.
inline void CopyInstalledSongFiles()
{
    const std::filesystem::path install = testing_support::BuiltProgram("install");
    std::filesystem::create_directories("music");
    for (const auto& file : std::filesystem::directory_iterator(install / "music"))
        if (file.is_regular_file() && file.path().extension() != ".ogg")
            std::filesystem::copy_file(file.path(), "music" / file.path().filename());
}

class ScreenFixture : public TempDirTest {
protected:
    static constexpr const char* kConfig =
        "ArchiveSeed = 0x5EED1234\nArchiveMultiplier = 0x41C64E6D\nKeyBytePosition = 5\n";

    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char* file : {"Datas.sai", "Datas.sac"})
            std::filesystem::copy_file(testing_support::BuiltProgram("install") / file, file);
        UseConfig(kConfig);
        platform::SetWebHelperPath((Dir() / "no-helper").string());
        platform::ClearPathCache();
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
        ui.Initialize();
        // The message boxes' pictures, loaded at start-up in the client.
        pictures.LoadPics("logindlg\\");
    }
    void TearDown() override
    {
        states.reset();
        ui.Shutdown();
        ClearArcFolder();
        CArcFile::EndArc();
        platform::SetWebHelperPath({});
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    void UseConfig(const std::string& text)
    {
        std::string error;
        auto parsed = platform::InstallConfig::Parse(text, "install.cfg", error);
        ASSERT_TRUE(parsed) << error;
        platform::SetInstallConfig(*parsed);
    }
    void Frames(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            states->Update();
    }
    // A new state manager, connected, that has been on screen `from` (0:
    // none) and now runs screen `number`, loaded.
    void Run(std::int32_t number, std::int32_t from)
    {
        states.reset();
        states.emplace();
        net.SetConnected(true);
        if (from != 0) {
            states->ChangeState(from);
            Frames();
        }
        states->ChangeState(number);
        for (int i = 0; i < 200 && !(states->GetCurrentStateId() == number &&
                                     states->GetCurrentState()->GetPhase() == IState::kRunning);
             ++i)
            states->Update();
    }
    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        states->OnMessage(message);
    }

    CUIPicMgr pictures;
    CQelUIMgr ui;
    RecordingNet net;
    CGameConfig config;
    CRoomState room;
    std::optional<CStateMgr> states;
};
