#include "State/StateMatchRoom.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/DlgBase.h"
#include "2DControl/QelUIMgr.h"
#include "State/RoomScene.h"
#include "State/ScreenMsg.h"
#include "game/GameMsg.h"
#include "game/RoomModes.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/msg/RoomMsg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"

#include <string>

namespace {

const CStateRoom::SForm kMatchForm{kStateMatchLobby, true};

using screen_ui::Find;

using screen_ui::Enable;
using screen_ui::Show;

CCtlBase* Numbered(const char* prefix, int n) { return Find(prefix + std::to_string(n)); }

CRoomState* Room() { return CRoomState::GetInstance(); }

} // namespace

CStateMatchRoom::CStateMatchRoom() : CStateRoom(kMatchForm) {}

void CStateMatchRoom::Initialize()
{
    CStateRoom::Initialize();
    // The match's time comes last, after the room's own requests.
    if (m_built)
        screen_ui::SendEmpty(kMsgMatchInfoReq, true);
}

void CStateMatchRoom::OnUpdate()
{
    if (m_built)
        ShowMatchClock(m_clock);
    CStateRoom::OnUpdate();
}

void CStateMatchRoom::OnEscape()
{
    // Nobody leaves a match room by a key: Escape only closes the profile
    // or the options.
    for (const Dialog slot : {kProfileDlg, kOptionDlg})
        if (CDlgBase* dialog = m_dialogs[slot]) {
            dialog->Close();
            return;
        }
}

void CStateMatchRoom::ShowControls()
{
    const CRoomState* room = Room();
    // The match group has its name here too.
    if (auto* label = Find<CCtlLabel>("servername"); label && room->serverIndex < kServerGroupCount)
        label->SetText(std::string(ServerGroupName(room->serverIndex)));
    if (auto* label = Find<CCtlLabel>("channelnum"))
        label->SetNumber(std::int32_t(room->channelIndex) + 1);
    ShowRoomTitle();
    Show(Find("songlevel"), false);
    // No room mode is shown: the server plays the match in its own.
    for (int mode = 1; mode <= 7; ++mode)
        Show(Numbered("model", mode), false);
    SetScene(room->sceneId, false);
    ShowHitEffect(room->noteSkin);
    ShowDesignatedSong();
    if (auto* free = Find<CCtl3StateButton>("teamFreedom"))
        free->SetTicked(true);
    m_chat.RefreshSpeakerButton();
    LockControls();
}

void CStateMatchRoom::LockControls()
{
    for (const char* name : {"ready", "start", "look", "play"})
        Show(Find(name), false);
    for (const char* name : {"teamA", "teamB", "teamC", "teamFreedom", "invite", "changeroomname", "tools",
                             "leaveroom", "songselect"})
        Enable(Find(name), false);
}

void CStateMatchRoom::ShowDesignatedSong()
{
    ShowSpeed();
    screen_ui::SetText("songname", gbk::FromUtf8(" 赛事指定歌曲 "));
    screen_ui::SetText("songid", " ");
}

void CStateMatchRoom::RefreshSeats()
{
    const CRoomState* room = Room();
    if (!room || !m_built)
        return;
    int present = 0;
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        ShowSeatMarks(seat, room->seatStates[std::size_t(seat)] == CRoomState::kSeatClosed);
        CCtlBase* mark = Numbered("charready", seat);
        // A dancer who has gone takes his mark with him.
        const bool here = IsPresent(seat);
        if (here && m_readyPictures[0])
            screen_ui::SetPicture(mark, m_readyPictures[0]);
        Show(mark, here);
        present += here;
    }
    int onlookers = 0;
    for (int seat = kDancerSeats; seat < kSeats; ++seat)
        onlookers += Occupant(seat) != nullptr;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (present == 0 && onlookers == 0) {
        if (ui)
            ui->EnableMainScreen(false);
    } else {
        if (ui)
            ui->EnableMainScreen(true);
        const bool speed = IsHost() || room->hostSetsSpeed == 0;
        Enable(Find("songpre"), speed);
        Enable(Find("songnext"), speed);
    }
    if (room->localSeat >= kDancerSeats) {
        Enable(Find("songpre"), false);
        Enable(Find("songnext"), false);
    }
    NoteSeatNames();
    RefreshNames();
    LockControls();
}

bool CStateMatchRoom::OnFormMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgMatchInfoAck:
        if (const auto ack = screen_msg::ReadMatchInfoAck(message); ack.read)
            m_clock.SetMatchTime(ack.value);
        return true;
    case kMsgMusicChangeBCAck: ShowDesignatedSong(); return true;
    // The room state has stored the mode; the match room shows none and
    // keeps its team buttons off.
    case kMsgModeChangeBCAck: return true;
    // Answers to starts this screen never asks for.
    case kMsgGameStartTeamAck:
    case kMsgGameStartExAck: return true;
    case kMsgGameStartMatchAck: OnGameStartMatchAck(message); return true;
    case kMsgReturnRoomAck: OnReturnRoomAck(); return true;
    default: return false;
    }
}

void CStateMatchRoom::OnGameStartMatchAck(CMsg& message)
{
    const auto ack = screen_msg::ReadGameStartMatchAck(message);
    // A refused match start leaves the room waiting, without a word.
    if (!ack.read || ack.status != 0)
        return;
    if (!StartSong(kStateGameplayMatch))
        return;
    CRoomState* room = Room();
    room->startValue = 0;
    room->subMode = 0;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopBgm();
    // The match round keeps the players' costumes.
    room->TakeDancerCopies(false);
}

void CStateMatchRoom::OnReturnRoomAck()
{
    const CRoomState* room = Room();
    if (!room)
        return;
    if (room->roomNumber < 0) {
        LeaveToLobby();
    } else {
        if (m_scene)
            m_scene->BuildActors();
        RefreshSeats();
    }
    if (m_scene)
        m_scene->ApplyAllWalkStates();
}
