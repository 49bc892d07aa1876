// What reaches the song screen during a song: the start value, the other
// dancers' section reports, milestones and show-time dances, the host's note
// data, a player leaving, the answer to the onlooker's way out, and chat.
#include "State/StateGameplay.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EditCore.h"
#include "2DControl/QelUIMgr.h"
#include "Note/NoteChart.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "State/PkMsg.h"
#include "System/Timer.h"
#include "dialogs/StatisticDlg.h"
#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/msg/GameplayMsg.h"
#include "game/msg/RoomMsg.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"

#include <algorithm>
#include <iterator>

namespace {

using screen_ui::Find;

std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

void RollTo(const char* name, std::uint32_t value)
{
    if (auto* number = Find<CCtlNumLabel>(name))
        number->RollTo(std::int32_t(value));
}

using screen_ui::Show;

} // namespace

void CStateGameplay::OnMessage(CMsg& message)
{
    const bool ownGame = gameMode != 1 && gameMode != 2;
    switch (message.GetID()) {
    case kMsgGameReadyAck:
        if (const auto value = gameplay_msg::ReadGameReadyAck(message)) {
            if (gameMode == 1)
                OnGameReadyPk(*value);
            else if (gameMode == 2)
                OnGameReadyCouple(*value);
            else
                StartSong(*value);
        }
        return;
    case kMsgSectionReportAck:
        if (gameMode == 1)
            OnSectionReportPk(message);
        else
            OnSectionReport(message);
        return;
    case kMsgPkPlayerOutAck:
        if (gameMode == 1)
            OnPkPlayerOut(message);
        return;
    case kMsgRoundEndAck:
        if (gameMode == 1)
            OnRoundEndAck(message);
        return;
    case kMsgPkPunishmentAck:
        if (gameMode == 1)
            OnPkPunishment(message);
        return;
    case kMsgPlayerEffectAck:
        OnPlayerEffect(message);
        return;
    case kMsgPlayerActionAck:
        OnPlayerAction(message);
        return;
    case kMsgComboMilestoneAck:
        OnComboMilestoneAck(message);
        return;
    case kMsgJudgeMilestoneAck:
        OnJudgeMilestoneAck(message);
        return;
    case kMsgGameplayStatusAck:
        OnGameplayStatusAck(message);
        return;
    case kMsgNoteDataAck:
        OnNoteDataAck(message);
        return;
    case kMsgRoomLeaveAck:
        OnLeaveRoomAck(message);
        return;
    case kMsgRoomLeaveBCAck:
        if (ownGame)
            OnPlayerLeft(message);
        else if (gameMode == 1)
            OnPlayerLeftPk(message);
        else
            OnPlayerLeftCouple(message);
        return;
    case kMsgGameSignalAck: {
        // One byte the song has no use for.
        ByteReader in = game_msg::PayloadOf(message);
        game_msg::U8(in);
        return;
    }
    case kMsgRoomChatAck:
        chat.OnRoomChat(message);
        return;
    case kMsgWhisperAck:
    case kMsgWhisperFailAck:
    case kMsgFamilyChatAck:
        chat.OnMessage(message);
        return;
    case kMsgSmallSpeakerAck:
    case kMsgBigSpeakerAck:
        // Loudspeaker lines are shown only once the song is set up and its
        // dance script loaded.
        if (!danceLoad.IsRunning() && playPhase != kPhaseSetUp)
            chat.OnMessage(message);
        return;
    case kMsgGameResultAck:
        OnGameResult(message);
        return;
    case kMsgMatchPrizeAck:
        if (resultDlg)
            resultDlg->OnMatchPrize(message);
        return;
    default:
        return;
    }
}

void CStateGameplay::BindChat()
{
    chat.Bind(nullptr);
    chat.RefreshSpeakerButton();
    // Called after the chat has sent the line.
    if (auto* edit = Find<CCtlEdit>("ChatEdit"))
        edit->GetEnterList().Add(MakeDelegate(this, &CStateGameplay::OnChatReturn));
}

void CStateGameplay::OnChatReturn(CCtlBase*, int)
{
    // The lanes read every key whoever has the keyboard: a line ended, the
    // keys leave it for the hidden default edit, as after a click outside,
    // so that the lane keys type nothing into it and the next return sends
    // nothing. A click into the line gives it the keys again.
    chatLineEnded = 1;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CCtlEdit* fallback = ui ? ui->GetDefaultEdit() : nullptr;
    EditRegistry::SetFocusInput(nullptr);
    if (CEditCore* core = fallback ? fallback->GetEditCore() : nullptr)
        EditRegistry::SetCurrent(core);
    EditRegistry::SyncTextInput();
}

bool CStateGameplay::ChatHoldsKeys() const
{
    const auto* edit = Find<CCtlEdit>("ChatEdit");
    const CEditCore* core = edit ? edit->GetEditCore() : nullptr;
    return core && core->IsFocused();
}

void CStateGameplay::AddChatLine(const std::string& text, std::uint32_t colour, const std::string& name)
{
    chat.AddChatLine(CScreenChat::kAllPane, text, colour, name.empty() ? nullptr : &name);
}

CDancer* CStateGameplay::DancerAtSeat(std::int32_t seat) const
{
    const std::uint8_t index = seat >= 0 ? SeatToDancer(std::uint32_t(seat)) : kNoDancer;
    return index < kDancerSeats ? dancers[index].get() : nullptr;
}

void CStateGameplay::OnSectionReport(CMsg& message)
{
    const auto report = gameplay_msg::ReadSectionReportAck(message, gaugeRule);
    if (!report)
        return;
    const std::array<std::uint32_t, 4> counts{report->perfect, report->great, report->bad, report->miss};
    for (std::size_t i = 0; i < counts.size(); ++i)
        confirmedCounts[i] += counts[i];
    confirmedCounts[4] = confirmedCounts[0] + confirmedCounts[1] + confirmedCounts[2] + confirmedCounts[3];
    TakeSectionReport(*report, 0, false);
}

void CStateGameplay::TakeSectionReport(const gameplay_msg::SectionReportAck& report, std::int32_t round,
                                       bool perfectOnly)
{
    const CRoomState* room = CRoomState::GetInstance();
    if (room && report.seat == room->localSeat) {
        RollTo("myscore", report.score);
        if (gaugeRule == 1) {
            RollTo("EnergyScore", report.score);
            RollTo("EnergyBonus", report.bonus);
        }
    }
    const std::uint8_t index = SeatToDancer(report.seat);
    CDancer* dancer = index < kDancerSeats ? dancers[index].get() : nullptr;
    if (!dancer)
        return;
    const bool other = dancer != localDancer;

    // The local dancer counted its own judgements as they came; the echo of
    // its report would count them twice.
    if (other && report.gauge > CDancer::kHpFloor) {
        dancer->judgements[0] += std::int32_t(report.perfect);
        if (!perfectOnly) {
            dancer->judgements[1] += std::int32_t(report.great);
            dancer->judgements[2] += std::int32_t(report.bad);
            dancer->AddMisses(std::int32_t(report.miss));
        }
    }

    const std::uint64_t sections = danceScript ? danceScript->GetSectionCount() : 0;
    const std::uint64_t s = report.section;
    // The section the report's step value is danced in.
    const std::uint64_t stepSection = s + 2;
    if (replay && stepSection < sections) {
        SReplayStep step;
        step.round = round;
        step.seat = report.seat;
        const float position = notePlayer ? notePlayer->GetEngine().GetPosition() : 0.0f;
        step.bar = std::int32_t(std::max(position, 0.0f) / float(kTicksPerBar));
        if (s == 0) {
            step.section = 1;
            step.value = danceScript->GetSectionLength(1);
            step.life = dancer->hp;
            replay->AddStep(step);
        }
        step.section = std::int32_t(stepSection);
        step.value = report.danceLength;
        step.score = std::int32_t(report.score);
        step.life = report.gauge;
        replay->AddStep(step);
    }

    dancer->points = std::int32_t(report.score);
    RefreshStandings();
    if (!other)
        return;
    if (gaugeRule == 1)
        dancer->energy = report.gauge;
    else
        dancer->hp = report.gauge;

    if (stepSection >= sections)
        return;
    FollowReport(index, report);
}

void CStateGameplay::FollowReport(std::uint8_t index, const gameplay_msg::SectionReportAck& report)
{
    CDancer* dancer = index < kDancerSeats ? dancers[index].get() : nullptr;
    const std::uint64_t stepSection = std::uint64_t(report.section) + 2;
    if (!dancer || !danceScript || stepSection >= danceScript->GetSectionCount())
        return;
    SDancerPlay& play = dancerPlay[index];
    const std::int64_t c = sectionIndex;
    ::DanceSection* section = danceScript->GetSection(std::size_t(stepSection));
    if (c == std::int64_t(stepSection)) {
        // Late by less than a section: the dancer joins the section the
        // local screen dances, as far into it as the song is.
        dancer->SetDance(section, report.danceLength);
        dancer->SeekDance(float(FrameNow() - sectionStamp) * 0.001f);
        play.following = 2;
        dancer->reportsPending = 2;
    } else if (c < std::int64_t(stepSection)) {
        play.queue.push_back({std::int32_t(stepSection), report.danceLength});
        play.following = 1;
        dancer->reportsPending = 1;
    } else {
        // Later still: the section is danced from its start all the same.
        dancer->SetDance(section, report.danceLength);
        dancer->PlaySection();
        play.following = 0;
        dancer->reportsPending = play.queue.empty() ? 0 : 1;
    }
}

void CStateGameplay::OnPlayerLeft(CMsg& message)
{
    // The replay show plays its own departures.
    if (playPhase == kPhaseReplay)
        return;
    const auto seat = gameplay_msg::ReadPlayerLeft(message);
    if (!seat)
        return;
    const CRoomState* room = CRoomState::GetInstance();
    const std::uint8_t localSeat = room ? room->localSeat : CRoomState::kNoSeat;
    // The player is no longer in the room: nothing of the room is his.
    if (*seat == localSeat && !(m_change.IsPending() && m_change.GetNext() == leftRoomScreen))
        m_change.Request(leftRoomScreen, false);
    FillLookers();
    if (replay)
        replay->AddEvent(GetSongElapsed(), *seat, replay_event::kLeaveEvent, 0, 0, 0, 0);
    const std::uint8_t d = SeatToDancer(*seat);
    if (d < kDancerSeats && dancers[d])
        RemoveDancer(d);
    if (!isOnlooker) {
        localDancerIndex = SeatToDancer(localSeat);
        localDancer = localDancerIndex < kDancerSeats ? dancers[localDancerIndex].get() : nullptr;
    }
    // Only the host whose chart drew them had the marks of a reverse-key
    // song: gone before they came, nobody can start it.
    if (playPhase == kPhaseNoteData && !noteDataReceived && !refused && *seat == marksSeat && *seat != localSeat)
        GiveUpMarks("房主离开了房间，这首歌曲无法开始。");
}

void CStateGameplay::RemoveDancer(std::uint8_t d)
{
    if (dancerCount > 0)
        --dancerCount;
    CDancer* gone = dancers[d].get();
    if (gone->state != 0 && dancerPlay[d].rank >= 0)
        rankOrder.push_back(dancerPlay[d].rank);
    if (localDancer == gone)
        localDancer = nullptr;
    std::uint8_t last = d;
    for (std::uint8_t i = d; i < kDancerSeats; ++i)
        if (dancers[i])
            last = i;
    dancers[d].reset();
    if (d != last) {
        dancers[d] = std::move(dancers[last]);
        dancerPlay[d] = std::move(dancerPlay[last]);
        dancerAreas[d] = dancerAreas[last];
        const CRoomState* room = CRoomState::GetInstance();
        const auto seat = std::find(seatToDancer.begin(), seatToDancer.end(), last);
        const SUserInfo* player =
            room && seat != seatToDancer.end() ? room->seats[std::size_t(seat - seatToDancer.begin())] : nullptr;
        if (CCtlLabel* label = panelLabels[d]; label && player) {
            label->SetText(player->nickname);
            label->SetTextColour(PlateColour(player->team));
        }
        Show(panelArrows[d], localDancer && dancers[d].get() == localDancer);
    }
    dancerPlay[last] = {};
    Show(panelArrows[last], false);
    Show(panelPictures[last], false);
    if (const auto held = std::find(seatToDancer.begin(), seatToDancer.end(), d); held != seatToDancer.end())
        *held = kNoDancer;
    if (const auto moved = std::find(seatToDancer.begin(), seatToDancer.end(), last); moved != seatToDancer.end())
        *moved = d;
}
