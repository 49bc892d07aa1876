// The men-versus-women game: the first half of the dancer seats against
// the second, one duel a round, as many rounds as a team has members. Each
// round has its own chart, note field and dance script; the duellists
// dance at the front while the others wait at the back, walk about and
// make gestures. A duellist whose life reaches the floor drops out; a round
// ends with its chart or when both have dropped out, the next pair walks to
// the front, and once both teams have had their turns the ending begins.
//
// The current round's note field and script stand in the screen's own
// places (notePlayer, danceScript) while it runs, so that the judgement,
// the section reports and the shortcut keys of the plain game serve the
// duel too; every round's pair goes back to its slot when the round ends.
#include "State/StateGameplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "Note/NoteLoadText.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "State/PkMsg.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "dialogs/StatisticDlg.h"
#include "dialogs/TurnPlateDlg.h"
#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "game/msg/GameplayMsg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Random.h"
#include "world/Stage.h"

#include <algorithm>
#include <cstdio>

namespace {

using screen_ui::Find;
using screen_ui::SetText;

using namespace replay_event;
// Loaded when the server's start value arrives, when the result window opens and when the instant
// replay begins; the replay also records it as the camera set to use.
constexpr int kPkCameraSet = 3;
constexpr const wchar_t* kFirstRoundVoice = L"SE\\VOICE_0016.wav";
constexpr std::uint32_t kOwnRow = 0xFFFEFF96, kOtherRow = 0xFFFFAE11;
constexpr std::uint32_t kRoundBannerMs = 100;

// One standing place on the stage. facing is used for the front swap and the replay, endFacing
// once the ending has put the dancers in their places.
struct SSlotRow {
    float x, z, facing, endFacing;
};
// Indexed by seat: the first half of the rows belongs to the first team, the rest to the second.
// Rows 0 and 3 are the two front places here; in the table for four they are rows 0 and 2.
constexpr SSlotRow kSixSlots[6] = {{-30, -20, 270, 0}, {-50, 60, 305, 305}, {-90, 20, 330, 330},
                                   {30, -20, 90, 0},   {50, 60, 30, 30},    {90, 20, 55, 55}};
constexpr SSlotRow kFourSlots[4] = {{-30, -20, 270, 0}, {-50, 60, 305, 305}, {30, -20, 90, 0}, {50, 60, 30, 30}};

// Without a timer this is 0 on every call, so a wait measured with it would not end by itself.
// RunPkSwap therefore asks for the timer separately.
std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

void Show(const char* name, bool shown)
{
    if (CCtlBase* control = Find(name))
        control->SetVisible(shown);
}

void StartEffect(const char* name)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (CEftTimed* effect = ui ? ui->FindEffect(name) : nullptr)
        effect->Start();
}

void RollTo(const char* name, std::int64_t value)
{
    if (auto* number = Find<CCtlNumLabel>(name))
        number->RollTo(std::int32_t(value));
}

// Minutes and two-digit seconds: 125 gives "2 : 05", and a negative time is shown as "0 : 00".
std::string Clock(std::int32_t seconds)
{
    seconds = std::max(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%d : %02d", seconds / 60, seconds % 60);
    return text;
}

// Writes a terminator into the last place of the caller's caption buffer before reading it as a C
// string, so a caption that fills the whole buffer cannot be read past its end. That is why the
// entry is not const.
std::string SongCaption(SongEntry& song)
{
    song.caption.back() = '\0';
    return std::string(song.caption.data());
}

} // namespace

// Looks a place up by game size and slot. Tables exist for 4 and 6 dancers; any other size, or a
// slot past the table, gives nothing, and callers must test for that. PkSlot(4, 2) is the second
// team's front place: x 30, z -20, facing 90.
std::optional<CStateGameplay::SPkSlot> CStateGameplay::PkSlot(std::uint32_t dancers, std::uint32_t slot)
{
    const SSlotRow* row = nullptr;
    if (dancers == 6 && slot < 6)
        row = &kSixSlots[slot];
    else if (dancers == 4 && slot < 4)
        row = &kFourSlots[slot];
    if (!row)
        return std::nullopt;
    SPkSlot s;
    s.position = {row->x, 0, row->z};
    s.facing = row->facing;
    s.endFacing = row->endFacing;
    return s;
}

// Puts the duel's state back to "not set up". A pkRoundCount of -1 makes CheckPkOver and
// OnRoundEndAck do nothing, a pkRoundIn of -1 says that no round's pair stands in the screen's
// places, and a pkWinner of 255 stands for no winner.
void CStateGameplay::InitPk()
{
    pkRoundNotePlayers.clear();
    pkRoundScripts.clear();
    pkRoundSongs.clear();
    pkRoundCount = -1;
    pkRound = 0;
    pkRoundIn = -1;
    pkDuelists = {};
    pkTeamDone = {};
    pkOver = pkLocalDances = pkSetUpFailed = pkRoundEnded = pkRoundEndSent = 0;
    pkPunishmentReceived = pkPunishmentSent = 0;
    pkSwap = {-1, -1, -1, -1};
    pkWinner = 255;
    pkPunishment = -1;
    combo = 0;
    seatDancers = {};
}

void CStateGameplay::SwapInRound(std::int32_t round)
{
    SwapRoundIn(round, pkRoundNotePlayers, pkRoundScripts, pkRoundIn);
}

// Moves ownership by swapping, first back and then in. Going from round 0 to round 1, slot 0 gets
// its note field and script back, and slot 1 is left with whatever the screen's places held in
// between. A round out of range, such as -1, does only the first half and leaves no round in.
void CStateGameplay::SwapRoundIn(std::int32_t round, std::vector<std::unique_ptr<CNotePlayer>>& players,
                                 std::vector<std::unique_ptr<CDanceScript>>& scripts, std::int32_t& in)
{
    // The index is checked against both lists because they may have been cleared since the round
    // was swapped in; then nothing is swapped back.
    if (in >= 0 && std::size_t(in) < players.size() && std::size_t(in) < scripts.size()) {
        std::swap(notePlayer, players[std::size_t(in)]);
        std::swap(danceScript, scripts[std::size_t(in)]);
    }
    in = -1;
    if (round < 0 || std::size_t(round) >= players.size() || std::size_t(round) >= scripts.size())
        return;
    std::swap(notePlayer, players[std::size_t(round)]);
    std::swap(danceScript, scripts[std::size_t(round)]);
    in = round;
}

// Loads every round's chart and script before the first one starts. A false result has several
// meanings which FirstFramePk tells apart: pkSetUpFailed for seats that make no duel, a refusal
// for a round that cannot be loaded or timed, and neither when the room or the song list is
// missing.
bool CStateGameplay::SetUpPkRounds()
{
    CRoomState* room = CRoomState::GetInstance();
    const CSongMgr* songs = CSongMgr::GetInstance();
    if (!room || !songs)
        return false;
    // The recorder must exist before the loop below, which notes each round's song in it without a
    // test.
    NewRecorder();

    const std::uint32_t n = dancerCount;
    // The seats from 0 to n - 1 must be filled without a gap, because a seat's number alone
    // decides its team and its round: with six dancers, seats 1 and 4 meet in the second round.
    bool seated = n == 4 || n == 6;
    for (std::uint32_t seat = 0; seated && seat < n; ++seat)
        seated = room->seats[seat] != nullptr && room->seatStates[seat] == CRoomState::kSeatOccupied;
    if (!seated) {
        pkSetUpFailed = 1;
        return false;
    }
    // One round for each member of a team: 4 dancers give 2 rounds, 6 give 3. The count stays as
    // it is when somebody leaves later, so the ending can still split the seats by it.
    pkRoundCount = std::int32_t(n / 2);
    const std::size_t rounds = std::size_t(pkRoundCount);
    pkRoundNotePlayers.resize(rounds);
    pkRoundScripts.resize(rounds);
    pkRoundSongs.assign(rounds, 0);
    pkTeamDone = {};

    for (std::size_t r = 0; r < rounds; ++r) {
        pkRoundSongs[r] = std::uint16_t(room->pkSongs[r]);
        SongEntry song;
        songs->GetSong(std::int32_t(pkRoundSongs[r]), song, room->keyboardMode);
        // Points into the room's optional, so the header may be reset only after LoadRound has
        // returned. It is then released whether the round loaded or not.
        const auto* header = room->pkHeaders[r] ? &*room->pkHeaders[r] : nullptr;
        std::unique_ptr<CNotePlayer> notes;
        std::unique_ptr<CDanceScript> script;
        const std::optional<std::string> failure = LoadRound(song, header, room->difficulty, notes, script);
        room->pkHeaders[r].reset();
        if (failure) {
            Refuse(*failure, true);
            return false;
        }
        replay->SetRoundMusic(std::int32_t(r), pkRoundSongs[r]);
        pkRoundNotePlayers[r] = std::move(notes);
        pkRoundScripts[r] = std::move(script);
    }
    SetHpTableChecked(room->difficulty);

    // Only the first round's timing is worked out here. NextRound does the same for each later
    // round when its chart comes in.
    const CNewNote& first = pkRoundNotePlayers[0]->GetEngine();
    const auto unit = MsPerUnit(first.GetLengthValue(), first.GetBarCount(), pkRoundScripts[0]->headerValue);
    if (!unit) {
        RefuseBrokenDance();
        return false;
    }
    msPerUnit = *unit;
    return true;
}

void CStateGameplay::SetHpTableChecked(std::uint32_t level)
{
    if (gameMode >= 0 && gameMode <= 2)
        SetHpTable(level);
}

// Builds the stage and the dancers. It needs SetUpPkRounds to have succeeded, since it takes the
// first round's song and swaps the first round in.
bool CStateGameplay::SetUpPk()
{
    CRoomState* room = CRoomState::GetInstance();
    if (!room)
        return false;
    // The archive folder is set separately for the arrow frames and for the trail picture, so each
    // of these loads has to follow its own SetArcFolder call.
    SetArcFolder("Datas\\UI.bin");
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic("Arrow\\arrow.an", &arrowFrames);
    stage = std::make_unique<CStage>(std::int32_t(room->sceneId));
    SetArcFolder("Datas\\3DEft.bin");
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        trailTexture = textures->Load("locus\\locus.png", 1, true, false);

    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(std::int32_t(pkRoundSongs[0]), song, room->keyboardMode);
    // From here on notePlayer and danceScript are the first round's. FirstFramePk uses notePlayer
    // without a test and relies on this swap.
    SwapInRound(0);
    WriteSettingsBlock(song);
    GiveSettingsToReplay();
    SetUpDancers();
    RecordPlayers();
    if (const CFrameTimer* timer = CFrameTimer::GetInstance())
        setUpStamp = timer->GetNow();
    return true;
}

// Does the whole set-up in one frame, called by UpdatePk while the phase is kPhaseSetUp. On
// success the phase is kPhaseWaitStart and the screen has told the server that it is ready.
void CStateGameplay::FirstFramePk()
{
    CRoomState* room = CRoomState::GetInstance();
    const bool rounds = SetUpPkRounds();
    // Tested before the general failure below, because this case has its own way back to the
    // screen before.
    if (pkSetUpFailed) {
        // Seats that make no duel.
        FinishAndGoBack();
        return;
    }
    if (!rounds || refused || !SetUpPk())
        return;
    playPhase = kPhaseWaitStart;
    CRenderQueue* queue = CRenderQueue::GetInstance();
    if (queue && queue->GetRoot()) {
        if (stage)
            queue->GetRoot()->AddChild(stage->GetRoot());
        for (const auto& dancer : dancers)
            if (dancer)
                queue->GetRoot()->AddChild(dancer->GetAvatar());
    }
    const std::uint8_t localSeat = room ? room->localSeat : CRoomState::kNoSeat;
    localDancerIndex = localSeat;
    // A seat past the dancers' seats means that this screen only watches, so both game panels are
    // hidden. UpdatePk keeps them hidden by the same flag.
    if (localSeat >= kDancerSeats) {
        isOnlooker = 1;
        Show("normalgame", false);
        Show("PKgame", false);
    } else {
        localDancer = DancerAtSeat(localSeat);
    }
    ListenTo(notePlayer->GetEngine());
    m_testLog.Open(notePlayer->GetEngine());
    sectionIndex = 0;
    SetSectionTime();
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopBgm();
    const std::uint32_t half = dancerCount / 2;
    // The first pair is the first dancer of each half: 0 and 3 of six, 0 and 2 of four.
    // SetPkLocalDances below compares against this pair and must come after it.
    pkDuelists = {dancers[0].get(), dancers[half].get()};
    ShowPkDuelists();
    SetPkLocalDances();
    // The answer comes to OnGameReadyPk, which starts the intro only in kPhaseWaitStart, the phase
    // set above.
    SendGameReady();

    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance(); songs && room)
        songs->GetSong(std::int32_t(pkRoundSongs[0]), song, room->keyboardMode);
    // The song's level and length are read by difficulty, held to the entries 0 to 2. An onlooker
    // without a room gets entry 0.
    const std::size_t level = room ? std::min<std::size_t>(room->difficulty, 2) : 0;
    SetText("musicname", SongCaption(song));
    taskStars = song.level[level];
    SetText("musiclev", std::to_string(taskStars));
    songLength = song.length[level];
    // Dashes stand in for the time left until the music runs; RunRoundPk then writes the real
    // value. A song of 125 seconds reads "-- : --    2 : 05" at first.
    SetText("musictime", "-- : --    " + Clock(songLength));
}

// A null dancer is refused first: it would otherwise equal the empty place of a duellist who has
// left.
bool CStateGameplay::IsPkDuelist(const CDancer* dancer) const
{
    return dancer && (dancer == pkDuelists[0] || dancer == pkDuelists[1]);
}

// pkSwap holds seats, with -1 for an unused entry. Entry 2 * team is the dancer leaving the front,
// entry 2 * team + 1 the one arriving.
bool CStateGameplay::IsPkSwapping() const
{
    return std::any_of(pkSwap.begin(), pkSwap.end(), [](std::int32_t seat) { return seat >= 0; });
}

// A stored copy of the answer, so it has to be worked out again whenever the pair or localDancer
// changes. StartRoundPk reads it to choose between playing and watching.
void CStateGameplay::SetPkLocalDances() { pkLocalDances = localDancer && IsPkDuelist(localDancer) ? 1 : 0; }

// Goes through the seats because the nickname belongs to the room's player, not to the dancer. A
// place without a duellist gets an empty name, which clears the label.
void CStateGameplay::ShowPkDuelists()
{
    const CRoomState* room = CRoomState::GetInstance();
    for (std::size_t team = 0; team < 2; ++team) {
        std::string name;
        for (std::uint8_t seat = 0; room && seat < kDancerSeats; ++seat)
            if (pkDuelists[team] && DancerAtSeat(seat) == pkDuelists[team] && room->seats[seat])
                name = room->seats[seat]->nickname;
        SetText(team == 0 ? "CurPlayer1Name" : "CurPlayer2Name", name);
    }
}

// One frame of the duel. The phase decides what runs: set-up, waiting, the count to the start
// time, or the round itself. Knock-outs, the end of the game and the front swap are looked at
// after the round has run, and the dancers are updated last, so that they show this frame's
// result.
void CStateGameplay::UpdatePk()
{
    if (m_change.IsPending())
        return;
    if (playPhase == kPhaseBack)
        return;
    if (playPhase == kPhaseSetUp) {
        DrawLoadingPicture(0, 1, 4);
        FirstFramePk();
        return;
    }
    if (!resultDlg)
        UpdateExpressions();
    if (TickResultWindow())
        return;
    // The instant replay behind the results takes the stage.
    if (replay && replay->GetState() == CReplay::kPlaying) {
        if (stage)
            stage->Update();
        RunReplayShow();
        return;
    }
    for (std::size_t i = 0; i < dancers.size(); ++i) {
        CDancer* dancer = dancers[i].get();
        if (!dancer)
            continue;
        // pkMayWalk remembers that the dancer was not a duellist in the frame before. In the first
        // frame after being called to the front, a walk still under way is therefore ended where
        // the dancer stands, once.
        const bool duelist = IsPkDuelist(dancer);
        if (duelist && pkMayWalk[i] && (dancer->IsWalking() || dancer->HasWalkTarget()))
            dancer->CheckWalkTarget(dancer->walkPosition);
        pkMayWalk[i] = duelist ? 0 : 1;
    }
    if (stage)
        stage->Update();
    UpdateDancersPk();
    RunEndSequencePk();
    UpdateArrow();

    Show("PKgame", !isOnlooker);
    Show("normalgame", false);
    for (std::size_t team = 0; team < 2; ++team)
        if (auto* bar = Find<CCtlProgressBar>(team == 0 ? "lefthp_progress" : "righthp_progress"))
            bar->SetPos(pkDuelists[team] ? pkDuelists[team]->hp : CDancer::kHpFloor);

    switch (playPhase) {
    case kPhaseWaitStart: DrawLoadingPicture(0, 1, 4); break;
    case kPhaseIntro: {
        const CNormalTimer* clock = CNormalTimer::GetInstance();
        // The difference is read as signed, so the test still holds when the clock wraps round.
        // With a start value of 1200 and a clock of 1000 it is -200 and the intro goes on; at 1200
        // it is 0 and the round starts.
        if (std::int32_t((clock ? clock->GetNow() : 0) - std::uint32_t(readyValue)) >= 0)
            StartRoundPk();
        break;
    }
    default:
        // Relies on the order of the phase values: everything from kPhaseNotes to kPhaseReplay is
        // a running round.
        if (playPhase >= kPhaseNotes && playPhase <= kPhaseReplay)
            RunRoundPk();
        break;
    }

    CheckKnockOutPk();
    CheckPkOver();
    RunPkSwap();
    for (const auto& dancer : dancers) {
        if (!dancer)
            continue;
        if (IsPkDuelist(dancer.get()))
            dancer->NextStep(gameMode);
        else
            dancer->PlayIdleIfDone();
        dancer->Update();
        // Once the song has ended, UpdateDancersPk hides the duellists' rings; without this test
        // they would be shown again in the same frame.
        if (!songEnded) {
            if (IsPkDuelist(dancer.get()))
                dancer->ShowTeamRing();
            else
                dancer->HideTeamRing();
        }
    }
}

// Begins the round whose chart stands in the screen's places. It runs for every round, from
// UpdatePk, when the clock reaches the start value the server sent.
void CStateGameplay::StartRoundPk()
{
    CRoomState* room = CRoomState::GetInstance();
    if (room && room->pkPunishmentOn && pkRound == 0)
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "PKFlag" + std::to_string(i);
            Show(name.c_str(), true);
            StartEffect(name.c_str());
        }
    playPhase = kPhaseNotes;
    if (CNotePlayer* notes = notePlayer.get()) {
        CNewNote& engine = notes->GetEngine();
        // Each round has its own engine, so the spectator setting made here does not carry over to
        // the round in which the local dancer duels.
        if (!pkLocalDances)
            engine.SetSpectator(true);
        engine.StartRoundAnimation(kRoundBannerMs, pkLocalDances);
        engine.Start(0);
    }
    if (pkRound == 0)
        PlayVoice(kFirstRoundVoice);
    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance(); songs && room && std::size_t(pkRound) < pkRoundSongs.size())
        songs->GetSong(std::int32_t(pkRoundSongs[std::size_t(pkRound)]), song, room->keyboardMode);
    const std::string file = song.FileNameText();
    // The song's file name has its last four characters, the extension, replaced: "abc.xyz" plays
    // "music\abc.ogg". A name of four characters or fewer leaves nothing to play.
    if (CSoundMgr* sound = CSoundMgr::GetInstance(); sound && file.size() > 4)
        sound->PlaySong("music\\" + file.substr(0, file.size() - 4) + ".ogg");
    m_testLog.Start(file);
    const std::size_t level = room ? std::min<std::size_t>(room->difficulty, 2) : 0;
    SetText("musicname", SongCaption(song));
    SetText("musiclev", std::to_string(song.level[level]));
    songLength = song.length[level];
    SetText("musictime", "-- : --    " + Clock(songLength));
    for (CDancer* duelist : pkDuelists)
        if (duelist)
            duelist->ResetMotionBlend();
    // Opens the new round: OnSectionReportPk drops reports while this is set, and EndRound and
    // SendRoundEnd go by it too.
    pkRoundEnded = 0;
}

// Runs in every frame from the start of the notes on. It advances the chart, notices the end of
// the round, starts the dance with the music and sends the section reports. The round after this
// one begins only with the server's answer to SendRoundEnd.
void CStateGameplay::RunRoundPk()
{
    if (!pkOver)
        SendRoundEnd();
    else if (!pkTransitionLogged) {
        pkTransitionLogged = 1;
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kRoundEndEvent, 0, 0, 0, -1);
    }
    CNotePlayer* notes = notePlayer.get();
    if (!notes)
        return;
    // A local duellist who has dropped out no longer plays, but the chart still has to run on for
    // the opponent's round. RenderPk makes the same test for drawing.
    const bool outLocal = pkLocalDances && !isOnlooker && localDancer && localDancer->state != 0;
    notes->Update(!outLocal);
    CNewNote& engine = notes->GetEngine();
    m_testLog.LogClock(engine);
    combo = engine.GetCombo();
    if (engine.GetState() == CNewNote::kStateOver) {
        // CheckPkOver puts the engines in this state when the game is over, so the end of the
        // whole song comes through here as well as the end of a single round.
        if (pkOver)
            SongEndByMode();
        else
            EndRound();
    } else if (!pkOver && pkTeamDone[0] == pkRound + 1 && pkTeamDone[1] == pkRound + 1) {
        // Both duellists are out: the round ends without its chart.
        EndRound();
    }
    if (playPhase == kPhaseNotes) {
        // The dance and its section clock start with the music, not with the notes. OnRoundEndAck
        // clears the flag, so every later round waits here again.
        if (!musicStarted)
            return;
        playPhase = kPhaseSections;
        sectionStamp = FrameNow();
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kRoundStartEvent, 0, 0, 0, -1);
        // Guards the index against a negative section before it is used as an unsigned one.
        const std::size_t index = std::size_t(std::max(sectionIndex, 0));
        ::DanceSection* section = danceScript ? danceScript->GetSection(index) : nullptr;
        const float length = danceScript ? danceScript->GetSectionLength(index) : 0.0f;
        for (CDancer* duelist : pkDuelists)
            if (duelist) {
                duelist->SetDance(section, length);
                if (section)
                    duelist->PlaySection();
            }
        return;
    }
    ReportEndedSections([this] {
        SendSectionReport();
        const std::int64_t sections = danceScript ? std::int64_t(danceScript->GetSectionCount()) : 0;
        // With the last section reported, the phase moves on and the round only waits for its
        // chart to finish.
        if (sectionIndex >= sections)
            playPhase = kPhaseReplay;
    });
    if (playPhase == kPhaseSections || playPhase == kPhaseReplay)
        if (const CSoundMgr* sound = CSoundMgr::GetInstance())
            SetText("musictime", Clock(sound->GetSongSecondsLeft()) + "    " + Clock(songLength));
}

// Judgements change the local dancer's life only in a round it duels in. The life may reach the
// floor here; CheckKnockOutPk acts on it later in the frame.
void CStateGameplay::ApplyJudgePk(const std::int32_t* code)
{
    if (!localDancer || !pkLocalDances || !code)
        return;
    ApplyJudgeHpTo(*localDancer, *code);
}

// Each screen marks a duellist at the floor as out, but reports only its own dancer. The team's
// turn is not counted here: that waits for the server's message in OnPkPlayerOut, so all screens
// count the same.
void CStateGameplay::CheckKnockOutPk()
{
    for (CDancer* duelist : pkDuelists) {
        // A state other than 0 means that the drop-out was dealt with already, so the report goes
        // out once.
        if (!duelist || duelist->hp > CDancer::kHpFloor || duelist->state != 0)
            continue;
        duelist->state = 1;
        if (duelist != localDancer || isOnlooker)
            continue;
        ReportKnockOut();
        CMsg out;
        pk_msg::WritePkKnockOutReq(out);
        Send(out, false);
    }
}

// pkTeamDone counts the turns a team has finished, and is pkRound + 1 once its current duellist is
// out. In the second round (pkRound 1) a count of 1 becomes 2; a repeated message finds 2 < 2
// false and changes nothing. Someone who is not in the current pair is ignored.
void CStateGameplay::OnPkPlayerOut(CMsg& message)
{
    const auto seat = pk_msg::ReadPkPlayerOutAck(message);
    if (!seat)
        return;
    CDancer* dancer = DancerAtSeat(*seat);
    for (std::size_t team = 0; team < 2; ++team)
        if (dancer && dancer == pkDuelists[team] && pkTeamDone[team] < pkRound + 1) {
            dancer->state = 1;
            ++pkTeamDone[team];
        }
    CheckPkOver();
}

// Ends the round on this screen only: stops its chart and starts the win and lose motions. It can
// be asked for in several frames, so pkRoundEnded lets it through once.
void CStateGameplay::EndRound()
{
    if (pkRoundEnded)
        return;
    if (notePlayer)
        notePlayer->GetEngine().SetState(CNewNote::kStateOver);
    pkRoundEnded = 1;
    std::array<std::int64_t, 2> scores{};
    for (std::size_t team = 0; team < 2; ++team) {
        const CDancer* duelist = pkDuelists[team];
        // A duellist at the floor scores nothing, whatever the points: 5000 points without life
        // lose to 10 points with some left.
        scores[team] = duelist && duelist->hp > CDancer::kHpFloor ? std::int64_t(std::uint32_t(duelist->points)) : 0;
    }
    for (std::size_t team = 0; team < 2; ++team) {
        CDancer* duelist = pkDuelists[team];
        if (!duelist)
            continue;
        // Strictly greater, so with equal scores neither wins and both play the lose motion.
        const bool wins = scores[team] > scores[1 - team];
        for (std::uint8_t seat = 0; seat < kDancerSeats; ++seat)
            if (DancerAtSeat(seat) == duelist)
                PlayRecordedMotion(seat, wins ? kPkWinGroup : kPkLoseGroup, CDancer::kRandomIndex);
        // SendRoundEnd waits only while this flag is clear and the motion plays, so clearing it
        // here makes it wait for the motion just started.
        duelist->ClearStepFlag();
    }
}

// Plays a motion and records it with the same group and index, so that the instant replay can show
// it too. Motions played directly on the dancer would be missing there.
void CStateGameplay::PlayRecordedMotion(std::uint8_t seat, int group, int index)
{
    CDancer* dancer = DancerAtSeat(seat);
    if (!dancer)
        return;
    dancer->PlayGroupMotion(group, index);
    if (replay)
        replay->AddCoupleEvent(GetSongElapsed(), seat, kMotionEvent, std::uint8_t(group), std::uint8_t(index));
}

// Called in every frame of the round, but sends one message, after both duellists' win or lose
// motions have ended. pkRoundEndSent is cleared again when the answer comes.
void CStateGameplay::SendRoundEnd()
{
    if (!pkRoundEnded || pkRoundEndSent)
        return;
    // A motion that never started counts as ended, so that a missing win or
    // lose motion cannot hold the next round.
    for (const CDancer* duelist : pkDuelists)
        if (duelist && !duelist->GetStepFlag() && duelist->IsMotionPlaying())
            return;
    CMsg end;
    pk_msg::WriteRoundEndReq(end);
    Send(end, false);
    pkRoundEndSent = 1;
}

// The server's word that the next round may begin, with its start value. An answer before the
// rounds are set up is ignored.
void CStateGameplay::OnRoundEndAck(CMsg& message)
{
    const auto value = pk_msg::ReadRoundEndAck(message);
    if (!value || pkRoundCount < 0)
        return;
    // Must come before the test of pkOver below, as it is NextRound that finds out whether a round
    // is left. If none is, the phase set by CheckPkOver stays.
    NextRound();
    pkRoundEndSent = 0;
    readyValue = *value;
    if (!pkOver) {
        musicStarted = 0;
        playPhase = kPhaseIntro;
        firstReportStamp = 0;
    }
}

// Closes the finished round and brings in the next: counts the turns, swaps chart and script,
// chooses the new pair and starts the change of places at the front.
void CStateGameplay::NextRound()
{
    if (replay)
        replay->AddEvent(GetSongElapsed(), -1, kRoundEndEvent, 0, 0, 0, -1);
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    if (notePlayer)
        notePlayer->GetEngine().SetState(CNewNote::kStateOver);
    // After this pkRound is the coming round and also the number of turns each team should have
    // finished. If nobody dropped out in the first round the counts are 0 and 0 with pkRound 1, so
    // both are raised to 1 and both duellists are marked as done.
    ++pkRound;
    if (pkRound <= pkRoundCount)
        for (std::size_t team = 0; team < 2; ++team)
            if (pkTeamDone[team] < pkRound) {
                ++pkTeamDone[team];
                if (pkDuelists[team])
                    pkDuelists[team]->state = 1;
            }
    if (pkRound < pkRoundCount) {
        SwapInRound(pkRound);
        sectionIndex = 0;
        sectionCounts = {};
        if (notePlayer)
            ListenTo(notePlayer->GetEngine());
        if (notePlayer && danceScript) {
            const CNewNote& engine = notePlayer->GetEngine();
            // Each chart has its own length and bars, so the unit is worked out afresh. It has to
            // be right before SetSectionTime below.
            if (const auto unit = MsPerUnit(engine.GetLengthValue(), engine.GetBarCount(), danceScript->headerValue))
                msPerUnit = *unit;
        }
        SetSectionTime();
    }
    // When no round is left this sets pkOver and turns pkRound back to the last valid index, and
    // no new pair is chosen.
    CheckPkOver();
    if (!pkOver) {
        const std::uint32_t half = dancerCount / 2;
        const std::array<std::uint32_t, 2> front{0, half};
        for (std::size_t team = 0; team < 2; ++team) {
            // The team's next member by seat: with six dancers, 1 and 4 come up for the second
            // round, 2 and 5 for the third. The bound in the next step keeps the first team from
            // reaching into the second.
            const std::uint32_t arriving = front[team] + std::uint32_t(pkRound);
            CDancer* leaving = pkDuelists[team];
            CDancer* next = arriving < dancers.size() && arriving < front[team] + half ? dancers[arriving].get()
                                                                                      : nullptr;
            const auto arrivingSlot = PkSlot(dancerCount, arriving);
            const auto frontSlot = PkSlot(dancerCount, front[team]);
            // The two change places: the arriving dancer gets the front, the leaving one the place
            // the other had. For the second round of six, dancer 1 goes to slot 0 and dancer 0 to
            // slot 1; for the third, dancer 2 goes to slot 0 and dancer 1 to slot 2.
            if (next && arrivingSlot && frontSlot) {
                next->CheckWalkTarget(next->walkPosition);
                next->StopReaction();
                pkSwap[2 * team + 1] = std::int32_t(arriving);
                pkSwapTargets[2 * team + 1] = *frontSlot;
                std::int32_t leavingSeat = -1;
                for (std::uint8_t seat = std::uint8_t(front[team]); seat < front[team] + half; ++seat)
                    if (leaving && DancerAtSeat(seat) == leaving)
                        leavingSeat = seat;
                // The former duellist may have left the game. Then the entry stays at -1 and only
                // the arriving dancer moves.
                if (leavingSeat >= 0) {
                    pkSwap[2 * team] = leavingSeat;
                    pkSwapTargets[2 * team] = *arrivingSlot;
                }
            }
            pkDuelists[team] = next;
            // A team with nobody for this round has its turn counted at once; otherwise the round
            // could not end by both being out.
            if (!next && pkTeamDone[team] < pkRound + 1)
                ++pkTeamDone[team];
        }
        pkSwapStamp = FrameNow();
        // The replay gets the target places rather than the steps on the way.
        for (std::size_t k = 0; k < pkSwap.size(); ++k)
            if (pkSwap[k] >= 0 && replay) {
                const D3DXVECTOR3& p = pkSwapTargets[k].position;
                replay->AddEvent(GetSongElapsed(), pkSwap[k], kMoveEvent, p.x, p.y, p.z, -1);
            }
        SetPkLocalDances();
        // Asked again because missing dancers may just have completed both counts: with three
        // rounds and nobody left for the last one, they reach 3 and 3 and the game is over.
        CheckPkOver();
    }
    ShowPkDuelists();
}

// The game is over when both teams have used all their turns or when the rounds have run out. It
// is called every frame and after each change of the counts, and may be repeated freely: pkOver is
// not taken back before InitPk.
void CStateGameplay::CheckPkOver()
{
    if (pkRoundCount < 0)
        return;
    const auto size = std::uint8_t(pkRoundCount);
    if (pkTeamDone[0] >= size && pkTeamDone[1] >= size) {
        pkTeamDone = {size, size};
        pkOver = 1;
    }
    // pkRound goes back to the last round so that it stays a valid index: with three rounds, 3
    // becomes 2.
    if (pkRound >= pkRoundCount) {
        pkOver = 1;
        pkRound = pkRoundCount - 1;
    }
    if (!pkOver)
        return;
    for (const auto& notes : pkRoundNotePlayers)
        if (notes)
            notes->GetEngine().SetState(CNewNote::kStateOver);
    // The round being played is not in the list above, since its note field stands in the screen's
    // own place.
    if (notePlayer)
        notePlayer->GetEngine().SetState(CNewNote::kStateOver);
    if (playPhase >= kPhaseIntro && playPhase < kPhaseReplay)
        playPhase = kPhaseReplay;
}

// Moves the pairs at the front for kPkSwapMs. Each frame covers a tenth of the way still left, so
// a distance of 100 shrinks to 90 and then 81 and does not reach 0; the last step therefore puts
// the dancers exactly on their places.
void CStateGameplay::RunPkSwap()
{
    if (!IsPkSwapping())
        return;
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    const bool done = !timer || FrameNow() - pkSwapStamp >= kPkSwapMs;
    for (std::size_t k = 0; k < pkSwap.size(); ++k) {
        CDancer* dancer = pkSwap[k] >= 0 ? DancerAtSeat(pkSwap[k]) : nullptr;
        // An unused entry, or a dancer who left during the change. The others move on.
        if (!dancer)
            continue;
        const SPkSlot& target = pkSwapTargets[k];
        if (done) {
            dancer->walkPosition = target.position;
            dancer->facing = target.facing;
            dancer->ResetMotionBlend();
        } else {
            dancer->walkPosition = dancer->walkPosition * 0.9f + target.position * 0.1f;
            dancer->facing = dancer->facing * 0.9f + target.facing * 0.1f;
        }
    }
    if (done)
        pkSwap = {-1, -1, -1, -1};
}

void CStateGameplay::UpdateDancersPk()
{
    // The first call only sets the flag; effects and trails are updated from the second frame on.
    if (!firstFrameDone) {
        firstFrameDone = 1;
        return;
    }
    for (const auto& dancer : dancers) {
        if (!dancer)
            continue;
        dancer->UpdateEffects();
        if (!IsPkDuelist(dancer.get()))
            continue;
        if (!songEnded)
            dancer->UpdateHandTrails();
        else
            dancer->HideTeamRing();
    }
}

// Ranks a dancer by counting those ahead: more points, or equal points and a lower index. Each
// rank is thus given once and no row is written twice: 300, 500 and 300 points get the ranks 1, 0
// and 2.
void CStateGameplay::UpdateStandingsPk()
{
    const CRoomState* room = CRoomState::GetInstance();
    std::vector<std::uint8_t> present;
    for (std::uint8_t i = 0; i < kDancerSeats; ++i)
        if (dancers[i])
            present.push_back(i);
    for (const std::uint8_t i : present) {
        // Points are kept as a signed number but compared and shown as unsigned, here and in
        // EndRound.
        const std::int64_t score = std::int64_t(std::uint32_t(dancers[i]->points));
        std::size_t rank = 0;
        for (const std::uint8_t j : present) {
            const std::int64_t other = std::int64_t(std::uint32_t(dancers[j]->points));
            if (other > score || (other == score && j < i))
                ++rank;
        }
        const SUserInfo* player = room ? room->seats[i] : nullptr;
        const std::uint32_t colour = dancers[i].get() == localDancer ? kOwnRow : kOtherRow;
        SetRankRow(rank, player ? player->nickname : std::string(), std::to_string(std::uint32_t(dancers[i]->points)),
                   colour);
    }
    // Empties the rows below the dancers present, which may still show someone who has left.
    for (std::size_t rank = present.size(); rank < std::size_t(kDancerSeats); ++rank)
        SetRankRow(rank, "", "");
}

// Adds up the points of all dancers with the same team as the duellist on each side, so members
// waiting at the back count too. The sum covers dancers still in the game.
void CStateGameplay::ShowPkTeamScores()
{
    for (std::size_t team = 0; team < 2; ++team) {
        const CDancer* duelist = pkDuelists[team];
        if (!duelist) {
            if (team == 1)
                SetText("CurPlayer2Name", "");
            continue;
        }
        std::int64_t total = 0;
        for (const auto& dancer : dancers)
            if (dancer && dancer->team == duelist->team)
                total += std::uint32_t(dancer->points);
        // Each side has a label for each of the team values 1 to 3, and the one that fits the
        // duellist is shown. A right-hand duellist of team 3 gets PKscore2_team3.
        for (int k = 1; k <= 3; ++k) {
            const std::string name = "PKscore" + std::to_string(team + 1) + "_team" + std::to_string(k);
            if (auto* number = Find<CCtlNumLabel>(name.c_str())) {
                // A number that does not roll ignores RollTo: the one shown
                // under the duellist rolls to its team's total.
                if (k == duelist->team)
                    number->SetRolling(true);
                number->RollTo(std::int32_t(total));
                number->SetVisible(k == duelist->team);
            }
        }
    }
}

// Takes one duellist's section: score, life, replay steps and the dance that follows from it.
// Reports that arrive between two rounds are dropped, as their section numbers belong to the round
// that ended.
void CStateGameplay::OnSectionReportPk(CMsg& message)
{
    if (pkRoundEnded)
        return;
    const auto report = gameplay_msg::ReadSectionReportAck(message, 0);
    if (!report)
        return;
    const CRoomState* room = CRoomState::GetInstance();
    if (room && report->seat == room->localSeat)
        RollTo("myscore", report->score);
    CDancer* dancer = DancerAtSeat(report->seat);
    if (!dancer)
        return;
    const std::uint64_t sections = danceScript ? danceScript->GetSectionCount() : 0;
    const std::uint64_t s = report->section;
    // The report on section s decides the dance of section s + 2, so reports on the last two
    // sections add no step. With 10 sections, s = 7 gives section 9 and s = 8 gives nothing.
    if (replay && s + 2 < sections) {
        SReplayStep step;
        step.seat = report->seat;
        // Each round's sections go to its own list, as its replay dances them.
        step.round = pkRound;
        // No report stands for section 1, so the first one adds it too, with the length the script
        // gives and the life the dancer had before this report.
        if (s == 0) {
            step.section = 1;
            step.value = danceScript->GetSectionLength(1);
            step.life = dancer->hp;
            replay->AddStep(step);
        }
        step.section = std::int32_t(s + 2);
        step.value = report->danceLength;
        step.score = std::int32_t(report->score);
        step.life = report->gauge;
        replay->AddStep(step);
    }
    dancer->points = std::int32_t(report->score);
    UpdateStandingsPk();
    // The local dancer's life was already changed by its own judgements and is not overwritten by
    // the echo.
    if (dancer != localDancer)
        dancer->hp = report->gauge;
    if (s < sections && IsPkDuelist(dancer))
        FollowReport(SeatToDancer(report->seat), *report);
    ShowPkTeamScores();
}

// The start value is kept in any phase, but the intro is prepared only for the first one, while
// the screen waits. Later rounds get their start value through OnRoundEndAck.
void CStateGameplay::OnGameReadyPk(std::int32_t value)
{
    readyValue = value;
    if (playPhase != kPhaseWaitStart)
        return;
    playPhase = kPhaseIntro;
    Show("win1", false);
    Show("win2", true);
    Show("normalgame", false);
    for (int i = 0; i < kDancerSeats; ++i) {
        SetRankRow(std::size_t(i), "", "");
        Show(("hp" + std::to_string(i) + "_progress").c_str(), false);
    }
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        // The duel's cameras look at the stage's middle, whatever point the
        // screen before left them.
        manager->SetTargetPoint(D3DXVECTOR3(0, 0, 0));
        manager->LoadCameraSet(kPkCameraSet);
        manager->StartMainCameras();
    }
    if (replay)
        replay->AddEvent(GetSongElapsed(), -1, kCameraSetEvent, float(kPkCameraSet), 0, 0, -1);
    const std::uint32_t half = dancerCount / 2;
    for (std::uint8_t seat = 0; seat < kDancerSeats; ++seat) {
        CDancer* dancer = DancerAtSeat(seat);
        if (!dancer)
            continue;
        dancer->ShowTeamRing();
        // The opening motion is number 0 for the first team and 1 for the second.
        PlayRecordedMotion(seat, kPkStartGroup, seat < half ? 0 : 1);
    }
}

// Takes a player out of the duel at any time before the result window opens. Unlike the plain
// game, the other dancers keep their indices, because a dancer's index is also its slot and its
// round.
void CStateGameplay::OnPlayerLeftPk(CMsg& message)
{
    if (resultDlg)
        return;
    const auto seat = gameplay_msg::ReadPlayerLeft(message);
    if (!seat)
        return;
    CRoomState* room = CRoomState::GetInstance();
    const std::uint8_t localSeat = room ? room->localSeat : CRoomState::kNoSeat;
    // The local player's own departure leads to the lobby, unless that change has been asked for
    // already.
    if (*seat == localSeat && !(m_change.IsPending() && m_change.GetNext() == kStateLobby))
        m_change.Request(kStateLobby, false);
    if (room && *seat < kSeats)
        room->seats[*seat] = nullptr;
    FillLookers();
    if (replay)
        replay->AddEvent(GetSongElapsed(), *seat, kLeaveEvent, 0, 0, 0, 0);
    const std::uint8_t d = SeatToDancer(*seat);
    if (d >= kDancerSeats || !dancers[d])
        return;
    if (dancerCount > 0)
        --dancerCount;
    CDancer* gone = dancers[d].get();
    // A leaving duellist has used up the team's turn. The opponent dances on alone, and the round
    // can end once that one is out too.
    for (std::size_t team = 0; team < 2; ++team)
        if (pkDuelists[team] == gone) {
            pkDuelists[team] = nullptr;
            if (pkTeamDone[team] < pkRound + 1)
                ++pkTeamDone[team];
        }
    // Both are cleared before the dancer is destroyed below, since localDancer does not own it.
    if (localDancer == gone) {
        localDancer = nullptr;
        pkLocalDances = 0;
    }
    if (CCtlStatic* picture = panelPictures[d])
        picture->SetVisible(false);
    // The duel keeps every dancer's slot: nothing moves into the gap.
    dancers[d].reset();
    seatToDancer[*seat] = kNoDancer;
    // This departure may have completed both teams' counts, which ends the game.
    CheckPkOver();
}

// Says whether a seat may walk about or make gestures. It serves the local keys as well as the
// messages about others, so a walk that arrives after its dancer was called to the front is
// dropped and does not disturb the change of places.
bool CStateGameplay::CanSeatAct(std::int32_t seat) const
{
    if (gameMode != 1)
        return false;
    const CDancer* dancer = DancerAtSeat(seat);
    // States 1 and 2 are shut out as well. NextRound gives state 1 to a duellist whose turn is
    // over, so only dancers still waiting for theirs can act.
    if (!dancer || IsPkDuelist(dancer) || dancer->state == 1 || dancer->state == 2)
        return false;
    // In the first round nothing is allowed until the sections run; from the second round on the
    // phase does not matter.
    if (playPhase != kPhaseSections && pkRound <= 0)
        return false;
    switch (endPhase) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: return false;
    default: return true;
    }
}

// Only sends the request. The dancer sets off when the server's message reaches OnPlayerAction;
// until then walkFlag keeps a held key from asking again.
void CStateGameplay::StartWalk(int direction)
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room || !CanSeatAct(room->localSeat) || !localDancer)
        return;
    if (localDancer->IsWalking() || localDancer->motionFlag || localDancer->walkFlag)
        return;
    CMsg request;
    pk_msg::WritePlayerActionReq(request, std::uint8_t(direction), 0, localDancer->walkPosition);
    Send(request, false);
    localDancer->walkFlag = 1;
}

// Unlike the start, the stop takes effect on this screen at once and is then sent with the place
// reached. It also serves a key released before the walk was confirmed, when only walkFlag is set.
void CStateGameplay::StopWalk()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room || !CanSeatAct(room->localSeat) || !localDancer)
        return;
    if (!localDancer->IsWalking() && !localDancer->walkFlag)
        return;
    localDancer->CheckWalkTarget(localDancer->walkPosition);
    CMsg request;
    pk_msg::WritePlayerActionReq(request, std::uint8_t(localDancer->GetWalkDirection()), 1,
                                 localDancer->walkPosition);
    Send(request, false);
}

// Asks for a gesture with a signal and, where the gesture has a line, a chat message. The motion
// itself comes back through OnPlayerEffect; motionFlag blocks further gestures and walks in the
// meantime.
void CStateGameplay::SendGesture(std::uint8_t gesture)
{
    const CRoomState* room = CRoomState::GetInstance();
    // Busy: a gesture under way or asked for.
    if (!room || !CanSeatAct(room->localSeat) || !localDancer || localDancer->IsReacting() || localDancer->motionFlag)
        return;
    const SUserInfo* player = room->seats[room->localSeat];
    CMsg signal;
    pk_msg::WriteGameSignalReq(signal, gesture);
    Send(signal, false);
    CMsg line;
    if (pk_msg::WriteGestureChatReq(line, player ? player->sex : 0, gesture))
        Send(line, false);
    localDancer->motionFlag = 1;
}

void CStateGameplay::OnPlayerEffect(CMsg& message)
{
    const auto effect = pk_msg::ReadPlayerEffectAck(message);
    if (!effect)
        return;
    CDancer* dancer = DancerAtSeat(effect->seat);
    // A gesture under way is not interrupted. The new one is dropped before it is recorded, so the
    // replay shows the same.
    if (!dancer || dancer->IsReacting())
        return;
    if (replay)
        replay->AddSeatEvent(GetSongElapsed(), effect->seat, kReactionEvent, effect->gesture, 255, 0, 0);
    dancer->PlayReaction(effect->gesture);
}

void CStateGameplay::OnPlayerAction(CMsg& message)
{
    const auto walk = pk_msg::ReadPlayerActionAck(message);
    if (!walk || gameMode != 1 || !CanSeatAct(walk->seat))
        return;
    CDancer* dancer = DancerAtSeat(walk->seat);
    if (walk->kind == SActorWalk::kWalking) {
        if (replay)
            replay->AddSeatEvent(GetSongElapsed(), walk->seat, kWalkEvent, walk->direction, walk->position.x,
                                 walk->position.y, walk->position.z);
        // The walk starts from the place in the message and not from where this screen has the
        // dancer, so that the screens agree.
        dancer->walkPosition = walk->position;
        dancer->StartWalk(walk->direction);
    } else {
        dancer->SetFacing(walk->direction);
        dancer->CheckWalkTarget(walk->position);
        if (replay)
            replay->AddSeatEvent(GetSongElapsed(), walk->seat, kWalkStopEvent, walk->direction, walk->position.x,
                                 walk->position.y, walk->position.z);
    }
}

void CStateGameplay::RenderPk()
{
    if (playPhase == kPhaseSetUp)
        return;
    if (!songEnded)
        for (CDancer* duelist : pkDuelists)
            if (duelist) {
                duelist->GetLeftTrail().Draw();
                duelist->GetRightTrail().Draw();
            }
    // The note field is drawn for watchers too; a local duellist who has dropped out is passed on
    // as false, as in RunRoundPk.
    if (pkRound < pkRoundCount && notePlayer) {
        const bool outLocal = pkLocalDances && !isOnlooker && localDancer && localDancer->state != 0;
        notePlayer->Render(!outLocal);
    }
}

// The current pair has to go back to its slot before the lists are cleared. Otherwise notePlayer
// and danceScript would still hold the last round after leaving.
void CStateGameplay::LeavePk()
{
    SwapInRound(-1);
    pkRoundNotePlayers.clear();
    pkRoundScripts.clear();
    pkRoundSongs.clear();
    pkDuelists = {};
}

// Starts the ending, which RunEndSequencePk then carries on frame by frame. A second call changes
// nothing.
void CStateGameplay::FinishSongPk()
{
    if (songEnded)
        return;
    songEnded = 1;
    endPhase = kEndStart;
}

// ---- The ending ----

namespace {

// The ending's steps past the plain game's.
enum : std::int32_t {
    // The values do not follow the order of the steps. With a punishment on, it runs 7, 8, 9, then
    // the draw (2), the wheel (10), the dressing (11) and the count (3), and last the result
    // window.
    kPkEndWheel = 10,
    kPkEndDress = 11,
    kPkEndCount = 3,
    kPkEndDraw = 2,
    kPkEndPunish1 = 7,
    kPkEndPunish2 = 8,
    kPkEndPunish3 = 9,
};
constexpr std::uint32_t kPunish1Ms = 2000, kPunish2Ms = 3000, kPunish3Ms = 700, kDrawWaitMs = 3000;
// How long the draw waits for the broadcast before it goes on without a
// punishment: a host who left, or whose draw was lost, must not hold every
// other screen for ever.
constexpr std::uint32_t kPunishmentWaitMs = 10000;
constexpr int kEndSound = 26, kDressedSound = 59;
constexpr int kWinnerCameras1 = 7, kWinnerCameras2 = 8;
constexpr const wchar_t* kEndVoices[3] = {L"SE\\VOICE_0013.wav", L"SE\\VOICE_0014.wav", L"SE\\VOICE_0015.wav"};

// What a punished dancer becomes: the skeleton for each sex, the motion played on being dressed
// and the one that follows it.
struct SCostume {
    const char* manSkeleton;
    const char* womanSkeleton;
    int dressedGroup;
    int idleGroup;
};
// Indexed by the punishment, 0 to 4. A dancer without one carries 255, which is past the table, so
// every reader must test the index first.
constexpr SCostume kCostumes[5] = {{"male.hrc", "female.hrc", 20, 2},
                                   {"manbone.hrc", "womanbone.hrc", 18, 17},
                                   {"manbone.hrc", "womanbone.hrc", 19, 17},
                                   {"male.hrc", "female.hrc", 27, 2},
                                   {"manbone.hrc", "womanbone.hrc", 28, 17}};

void PlayEffectSound(int effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}

void StartCameras(int set)
{
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->LoadCameraSet(set);
        manager->Reset();
        manager->StartMainCameras();
    }
}

} // namespace

// Answers true once when the time is up and starts the next wait at that moment, so the steps
// chain: waits of 2000, 3000 and 700 ms end about 2000, 5000 and 5700 ms after the first stamp.
bool CStateGameplay::PkWaited(std::uint32_t ms)
{
    if (FrameNow() - pkStamp < ms)
        return false;
    pkStamp = FrameNow();
    return true;
}

// Carries out one step of the ending per frame. Scores and winner come first, then the places;
// without punishments the result window follows directly. With them come the transition, the draw,
// the wheel, the dressing and the wait for the motions.
void CStateGameplay::RunEndSequencePk()
{
    const CRoomState* room = CRoomState::GetInstance();
    const bool punishment = room && room->pkPunishmentOn;
    const std::uint32_t half = dancerCount / 2;
    // Taken from the number of rounds, which does not shrink when dancers leave, so the seats are
    // split between the teams as they were at the start.
    const std::uint32_t n = std::uint32_t(std::max(pkRoundCount, 0)) * 2;
    switch (endPhase) {
    case kEndStart:
        keysEnabled = 0;
        endPhase = kEndWait;
        return;
    case kEndWait: {
        PlayEffectSound(kEndSound);
        endPhase = kEndFinish;
        // The shift leaves 15 bits, 0 to 32767, and the remainder picks one of the three voices.
        if (!isOnlooker)
            PlayVoice(kEndVoices[(std::uint32_t(GlobalRandom()()) >> 17) % 3]);
        pkTeamTotals = {};
        std::array<std::int32_t, 2> best{-1, -1};
        for (std::uint32_t i = 0; i < n && i < dancers.size(); ++i) {
            const CDancer* dancer = dancers[i].get();
            if (!dancer)
                continue;
            const std::size_t team = i < n / 2 ? 0 : 1;
            pkTeamTotals[team] += dancer->points;
            // Strictly greater, so among equals the dancer with the lowest index stays the team's
            // best.
            if (best[team] < 0 || dancer->points > dancers[std::size_t(best[team])]->points)
                best[team] = std::int32_t(i);
        }
        for (SDancerPlay& play : dancerPlay)
            play.endState = 1;
        // The ending's walk takes over from a front swap still under way.
        pkSwap = {-1, -1, -1, -1};
        // Stays at 255 when the totals are equal: then nobody moves to the front and no winner's
        // cameras start.
        pkWinner = 255;
        if (pkTeamTotals[0] != pkTeamTotals[1]) {
            const std::size_t team = pkTeamTotals[0] > pkTeamTotals[1] ? 0 : 1;
            if (best[team] >= 0)
                pkWinner = std::uint8_t(best[team]);
            StartCameras(team == 0 ? kWinnerCameras1 : kWinnerCameras2);
        }
        return;
    }
    case kEndFinish: {
        const std::uint32_t now = FrameNow();
        bool allPlaced = true;
        for (std::uint8_t i = 0; i < kDancerSeats; ++i) {
            CDancer* dancer = dancers[i].get();
            SDancerPlay& play = dancerPlay[i];
            if (!dancer)
                continue;
            // endState leads each dancer through the placing: 1 chooses the place, 2 moves there,
            // 3 is done. The next step waits until all have reached 3.
            if (play.endState == 1) {
                dancer->CheckWalkTarget(dancer->walkPosition);
                dancer->StopReaction();
                play.endState = 2;
                play.endStamp = now;
                // The winner takes the front place of its half and the dancer who belongs there
                // takes the winner's. With six dancers and winner 4, dancer 4 goes to slot 3 and
                // dancer 3 to slot 4; everyone else keeps their own.
                std::uint8_t slot = i;
                if (pkWinner < kDancerSeats) {
                    const bool winnerFirst = pkWinner < half;
                    if (i == pkWinner)
                        slot = std::uint8_t(winnerFirst ? 0 : half);
                    else if ((i == 0 && winnerFirst) || (i == half && !winnerFirst))
                        slot = pkWinner;
                }
                play.endSlot = slot;
                if (const auto place = PkSlot(n, slot); place && replay)
                    replay->AddEvent(GetSongElapsed(), i, kMoveEvent, place->position.x, place->position.y,
                                     place->position.z, -1);
            }
            if (play.endState == 2) {
                const auto place = PkSlot(n, play.endSlot);
                // In the frame that set the stamp the difference is 0 and the dancer moves a tenth
                // of the way; as soon as the clock has advanced it is put on its place. A missing
                // place counts as arrived, so it cannot hold up the ending.
                if (now - play.endStamp > 0 || !place) {
                    play.endState = 3;
                    if (place) {
                        dancer->walkPosition = place->position;
                        dancer->facing = place->endFacing;
                    }
                    dancer->ResetMotionBlend();
                } else {
                    dancer->walkPosition = dancer->walkPosition * 0.9f + place->position * 0.1f;
                    dancer->facing = dancer->facing * 0.9f + place->endFacing * 0.1f;
                }
            }
            allPlaced = allPlaced && play.endState == 3;
        }
        if (!allPlaced)
            return;
        // The first of the waits in PkWaited is counted from here.
        pkStamp = now;
        if (!punishment) {
            endPhase = kEndWindow;
            return;
        }
        StartEffect("TransPunish1");
        endPhase = kPkEndPunish1;
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kPunishInEvent, 0, 0, 0, -1);
        return;
    }
    case kPkEndPunish1:
        if (PkWaited(kPunish1Ms))
            endPhase = kPkEndPunish2;
        return;
    case kPkEndPunish2:
        if (!PkWaited(kPunish2Ms))
            return;
        StartEffect("TransPunish2");
        endPhase = kPkEndPunish3;
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kPunishOutEvent, 0, 0, 0, -1);
        return;
    case kPkEndPunish3:
        if (PkWaited(kPunish3Ms))
            endPhase = kPkEndDraw;
        return;
    case kPkEndDraw:
        RunPkDraw();
        return;
    case kPkEndWheel:
        // The wheel was made by OnPkPunishment when the draw arrived. It is run until it closes
        // itself and destroyed before the dressing begins.
        if (turnPlateDlg) {
            turnPlateDlg->Tick();
            if (!turnPlateDlg->IsClosed())
                return;
            turnPlateDlg.reset();
        }
        endPhase = kPkEndDress;
        return;
    case kPkEndDress:
        DressPkTeams();
        return;
    case kPkEndCount: {
        std::uint32_t present = 0;
        for (std::uint8_t i = 0; i < kDancerSeats; ++i) {
            CDancer* dancer = dancers[i].get();
            if (!dancer)
                continue;
            ++present;
            SDancerPlay& play = dancerPlay[i];
            play.endState = 3;
            // Each dancer is counted once, when its win or punishment motion has ended, and goes
            // over to the idle motion of its outfit. Group 0 serves an outfit that is not in the
            // table.
            if (play.finishCounted || dancer->IsMotionPlaying())
                continue;
            play.finishCounted = 1;
            ++finishedCount;
            const int group = dancer->outfit < std::size(kCostumes) ? kCostumes[dancer->outfit].idleGroup : 0;
            dancer->PlayGroupMotion(group, CDancer::kRandomIndex);
        }
        // Without a punishment or a winner there is nothing to wait for. Otherwise all dancers
        // present must have finished, or the time limit ends the wait.
        if (pkPunishment == -1 || finishedCount >= present || pkWinner == 255 ||
            FrameNow() - finishStamp >= kFinishTimeoutMs)
            endPhase = kEndWindow;
        return;
    }
    case kEndWindow:
        StartCameras(kPkCameraSet);
        endPhase = kEndIdle;
        for (SDancerPlay& play : dancerPlay)
            play.endState = 3;
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kSongOverEvent, 0, 0, 0, -1);
        OpenResultWindow(false);
        return;
    default:
        return;
    }
}

// All screens wait here, but only the host draws, after kDrawWaitMs. The host does not act on its
// own draw either: like everyone it goes on to the wheel when the broadcast has come.
void CStateGameplay::RunPkDraw()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (pkPunishmentReceived) {
        endPhase = kPkEndWheel;
        return;
    }
    const std::uint32_t waited = FrameNow() - pkStamp;
    if (waited >= kPunishmentWaitMs) {
        pkPunishment = -1;
        endPhase = kEndWindow;
        return;
    }
    if (waited < kDrawWaitMs || !room || !room->pkPunishmentOn)
        return;
    // Equal totals have no losers, so there is no punishment to draw.
    if (pkTeamTotals[0] == pkTeamTotals[1]) {
        endPhase = kEndWindow;
        return;
    }
    if (room->localSeat != room->hostSeat || pkPunishmentSent)
        return;
    const std::uint32_t n = std::uint32_t(std::max(pkRoundCount, 0)) * 2;
    // Names the half that lost. With six seats, the losers are seats 0 to 2 if this is true and 3
    // to 5 if not.
    const bool losersFirst = pkTeamTotals[1] > pkTeamTotals[0];
    const std::optional<std::int32_t> fixed = TestPunishment().draw;
    // Of the remainders 0 to 5, 0 becomes -1, no punishment, and 5 becomes 4, the last costume. A
    // value set for testing takes the place of the draw.
    pkPunishment = fixed ? *fixed : std::int32_t((std::uint32_t(GlobalRandom()()) >> 17) % 6) - 1;
    pk_msg::SeatPunishments poses{};
    poses.fill(pk_msg::kNoPunishment);
    for (std::uint32_t seat = 0; seat < n && seat < std::uint32_t(kDancerSeats); ++seat) {
        SUserInfo* player = room->seats[seat];
        const bool loser = (seat < n / 2) == losersFirst;
        // Only losers whose dancer is still there are given the result. The other occupied seats
        // are sent with the roomPose they already have, and empty ones with kNoPunishment.
        if (player && DancerAtSeat(std::int32_t(seat)) && loser)
            player->roomPose = std::uint8_t(pkPunishment < 0 ? 255 : pkPunishment);
        if (player)
            poses[seat] = player->roomPose;
    }
    CMsg draw;
    pk_msg::WritePkPunishmentReq(draw, poses, n);
    Send(draw, false);
    pkPunishmentSent = 1;
}

void CStateGameplay::OnPkPunishment(CMsg& message)
{
    const CRoomState* room = CRoomState::GetInstance();
    // Only the draw this ending waits for is taken, once.
    if (pkPunishmentReceived || endPhase != kPkEndDraw || !room || !room->pkPunishmentOn)
        return;
    const std::uint32_t n = std::uint32_t(std::max(pkRoundCount, 0)) * 2;
    const auto ack = pk_msg::ReadPkPunishmentAck(message, n);
    if (!ack)
        return;
    // RunPkDraw sees this in its next frame and goes on to the wheel, which is created below in
    // the same call.
    pkPunishmentReceived = 1;
    for (std::uint32_t seat = 0; seat < n; ++seat)
        if (SUserInfo* player = room->seats[seat])
            player->roomPose = ack->seats[seat];
    pkPunishment = ack->Punishment();
    turnPlateDlg = std::make_unique<CTurnPlateDlg>();
    turnPlateDlg->SetResult(pkPunishment);
    turnPlateDlg->Tick();
}

// Starts the winners' motions and changes the losers' clothes, then leaves it to the counting step
// to wait for them.
void CStateGameplay::DressPkTeams()
{
    // Set before the early return, so that a draw between the teams also goes on to the next step.
    endPhase = kPkEndCount;
    finishedCount = 0;
    finishStamp = FrameNow();
    for (SDancerPlay& play : dancerPlay)
        play.finishCounted = 0;
    if (pkTeamTotals[0] == pkTeamTotals[1])
        return;
    const bool firstWon = pkTeamTotals[0] > pkTeamTotals[1];
    // The opposite of the choice made at the start of the ending: this is the set used there when
    // the other team wins.
    StartCameras(firstWon ? kWinnerCameras2 : kWinnerCameras1);
    const std::uint32_t n = std::uint32_t(std::max(pkRoundCount, 0)) * 2;
    CRoomState* room = CRoomState::GetInstance();
    for (std::uint8_t i = 0; i < n && i < kDancerSeats; ++i) {
        if (!dancers[i])
            continue;
        const bool winner = (i < n / 2) == firstWon;
        if (winner) {
            // The best dancer of the winning team plays motion 0 of the group, the teammates
            // motion 1.
            PlayRecordedMotion(i, kPkWinGroup, i == pkWinner ? 0 : 1);
            continue;
        }
        const SUserInfo* player = room ? room->seats[i] : nullptr;
        // A roomPose of 255 is not in the table: the dancer keeps clothes and motion.
        if (!player || player->roomPose >= std::size(kCostumes))
            continue;
        DressPunished(i, player->roomPose);
    }
    if (pkPunishment != -1)
        PlayEffectSound(kDressedSound);
}

// Another costume may need another skeleton, so the dancer is replaced by a new one that takes
// over place, team, points and life. The caller must have checked the punishment against the
// table. If the skeleton or the avatar is missing, the old dancer stays.
void CStateGameplay::DressPunished(std::uint8_t i, std::uint8_t punishment)
{
    CDancer* old = dancers[i].get();
    CResourceMgr* resources = CResourceMgr::GetInstance();
    if (!old || !resources)
        return;
    const SCostume& costume = kCostumes[punishment];
    const bool man = old->GetSex() == 1;
    SetArcFolder("Datas\\Avatar.bin");
    CHierarchy* skeleton = resources->LoadHierarchy(man ? costume.manSkeleton : costume.womanSkeleton);
    CAvatar* avatar = skeleton ? NewAvatar(skeleton) : nullptr;
    // Cleared before the test below, so that a failed load does not leave the folder set for later
    // loads.
    ClearArcFolder();
    if (!avatar)
        return;
    auto dressed = std::make_unique<CDancer>(old->GetSex(), avatar);
    dressed->walkPosition = old->walkPosition;
    dressed->facing = 0;
    dressed->team = old->team;
    dressed->points = old->points;
    dressed->hp = old->hp;
    dressed->maxHp = old->maxHp;
    dressed->InitHandTrails(trailTexture);
    dressed->FindRootBones();
    dressed->outfit = punishment;
    if (CRenderQueue* queue = CRenderQueue::GetInstance(); queue && queue->GetRoot())
        queue->GetRoot()->AddChild(avatar);
    avatar->WearOutfit(punishment, old->GetSex());
    avatar->SetBodyShape(1.0f, 1.0f);
    if (replay)
        replay->AddCoupleEvent(GetSongElapsed(), i, kOutfitEvent, punishment, 0);
    // Every plain pointer to the old dancer is moved to the new one first, because the assignment
    // to dancers[i] destroys the old.
    if (localDancer == old)
        localDancer = dressed.get();
    for (CDancer*& duelist : pkDuelists)
        if (duelist == old)
            duelist = dressed.get();
    dancers[i] = std::move(dressed);
    // Looks the dancer up by seat again, so it has to come after the exchange to reach the new
    // one.
    PlayRecordedMotion(i, costume.dressedGroup, CDancer::kRandomIndex);
}

// Reads the team result, completes its records from the room, passes the row count and best score
// to the window and starts the instant replay. Without a window, or with a message that cannot be
// read, it gives nothing and the replay does not start.
std::optional<gameplay_msg::GameResultAck> CStateGameplay::ReadTeamResults(CMsg& message)
{
    if (!resultDlg)
        return std::nullopt;
    CRoomState* room = CRoomState::GetInstance();
    if (room)
        room->resultArrived = 0;
    auto ack = pk_msg::ReadPkResultAck(message);
    if (!ack)
        return std::nullopt;
    resultDlg->SetRowCount(std::int32_t(std::min<std::uint32_t>(ack->count, kDancerSeats)));
    std::int32_t best = 0;
    for (gameplay_msg::ResultRecord& r : ack->records) {
        if (!room || r.seat >= CRoomState::kSeats)
            continue;
        if (r.seat < kDancerSeats) {
            // Name, team and input come from the room's own lists by seat, since the player's
            // entry in seats is emptied when somebody leaves.
            r.nickname = room->dancerNames[r.seat];
            r.team = room->dancerTeams[r.seat];
            // 0 marks a dancer on the mat.
            r.seatFlag = room->dancerInputs[r.seat];
        }
        if (r.seat == room->localSeat) {
            best = std::max(best, std::int32_t(r.score));
            resultDlg->SetBestScore(best);
        }
        // Players still in the room have the gained levels added; for one who has left there is
        // nothing to update.
        if (SUserInfo* player = room->seats[r.seat])
            player->level += r.levelUp;
    }
    StartResultReplay();
    return ack;
}

// OrderPkRows decides the order of the rows and whether the game was a draw; the outcome is marked
// in the window only if it was not.
void CStateGameplay::OnGameResultPk(CMsg& message)
{
    const auto ack = ReadTeamResults(message);
    if (!ack)
        return;
    const std::vector<gameplay_msg::ResultRecord>& records = ack->records;
    const std::uint32_t n = std::uint32_t(std::max(pkRoundCount, 0)) * 2;
    pk_msg::PkRows rows = pk_msg::OrderPkRows(records, n);
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        resultDlg->SetPlayerResult(rows.rows[i], std::int32_t(i));
    pkDraw = rows.draw ? 1 : 0;
    if (!pkDraw)
        resultDlg->MarkPkOutcome();
    Show("win2", false);
    resultDlg->HideWinLoseOnDraw();
}

// ---- The instant replay ----

CDanceScript* CStateGameplay::PkRoundScript(std::int32_t round) const
{
    // Must come first: with no round swapped in, pkRoundIn is -1 too, and the comparison below
    // would take -1 for the current round.
    if (round < 0)
        return nullptr;
    // The slot of the round that is swapped in does not hold its script, which stands in
    // danceScript.
    if (round == pkRoundIn)
        return danceScript.get();
    return std::size_t(round) < pkRoundScripts.size() ? pkRoundScripts[std::size_t(round)].get() : nullptr;
}

// The same lookup as PkRoundScript, for the note field.
CNotePlayer* CStateGameplay::PkRoundNotes(std::int32_t round) const
{
    if (round < 0)
        return nullptr;
    if (round == pkRoundIn)
        return notePlayer.get();
    return std::size_t(round) < pkRoundNotePlayers.size() ? pkRoundNotePlayers[std::size_t(round)].get() : nullptr;
}

void CStateGameplay::StartPkReplay()
{
    replayRound = 0;
    // StartPkReplayRound raises this before using it, so -1 makes the first round 0.
    replayMusicRound = -1;
    replayMusicPlaying = 0;
    replayOutSeats.clear();
    pkSwap = {-1, -1, -1, -1};
    SetReplayDuel(0);
    // The ending's cameras give the stage back to the duel's.
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->Reset();
        manager->ClearCameras();
        manager->SetTargetPoint(D3DXVECTOR3(0, 0, 0));
        manager->LoadCameraSet(kPkCameraSet);
        manager->StartMainCameras();
    }
}

// Chooses the pair of round r for the replay, from the replay's own dancers in seatDancers. With
// six, r = 1 gives seats 1 and 4. With r = 3, past the last round, both seats fail the limit of
// their half and nobody duels.
void CStateGameplay::SetReplayDuel(std::int32_t r)
{
    const std::uint32_t m = replay && replay->GetHeader().DancerCount() == 6 ? 6 : 4;
    const std::int32_t half = std::int32_t(m / 2);
    replayDuelSeats = {r, half + r};
    for (std::size_t team = 0; team < 2; ++team) {
        const std::int32_t seat = replayDuelSeats[team];
        const bool out = std::find(replayOutSeats.begin(), replayOutSeats.end(), seat) != replayOutSeats.end();
        CDancer* dancer = seat >= 0 && seat < half * std::int32_t(team + 1) && seat < kDancerSeats && !out
                              ? seatDancers[std::size_t(seat)].get()
                              : nullptr;
        if (const auto slot = PkSlot(m, team == 0 ? 0 : std::uint32_t(half)); dancer && slot)
            dancer->facing = slot->facing;
        pkDuelists[team] = dancer;
    }
}

// The seat is remembered as well, because each later round calls SetReplayDuel, which would
// otherwise bring the dancer back.
void CStateGameplay::LeavePkReplay(std::uint8_t seat)
{
    replayOutSeats.push_back(seat);
    for (CDancer*& duelist : pkDuelists)
        if (seat < kDancerSeats && duelist && duelist == seatDancers[seat].get())
            duelist = nullptr;
}

// Starts the music, the timing and the first section of the next recorded round.
void CStateGameplay::StartPkReplayRound()
{
    ++replayMusicRound;
    const CDanceScript* script = PkRoundScript(replayMusicRound);
    const CRoomState* room = CRoomState::GetInstance();
    const std::size_t round = std::size_t(replayMusicRound);
    if (round < kReplayRounds && room)
        if (const CSongMgr* songs = CSongMgr::GetInstance()) {
            SongEntry song;
            songs->GetSong(replay->GetHeader().roundMusic[round], song, room->keyboardMode);
            const std::string file = song.FileNameText();
            if (CSoundMgr* sound = CSoundMgr::GetInstance(); sound && file.size() > 4) {
                sound->PlaySong("music\\" + file.substr(0, file.size() - 4) + ".ogg");
                sound->ResumeSong();
            }
        }
    replayMusicPlaying = 1;
    sectionStamp = FrameNow();
    // The round's own timing, as the live round had it.
    if (const CNotePlayer* notes = PkRoundNotes(replayMusicRound); notes && script) {
        const CNewNote& engine = notes->GetEngine();
        if (const auto unit = MsPerUnit(engine.GetLengthValue(), engine.GetBarCount(), script->headerValue))
            msPerUnit = *unit;
    }
    // The first section ends after its script value times the unit, so the unit has to be set
    // above. Without a script the time is 0.
    nextSectionTime = script ? script->GetSectionValue(0) * msPerUnit : 0;
    for (CDancer* duelist : pkDuelists)
        if (duelist && script) {
            duelist->SetDance(script->GetSection(0), script->GetSectionLength(0));
            duelist->PlaySection();
        }
}

// Stops the music of the round and brings up the next pair.
void CStateGameplay::EndPkReplayRound()
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    ++replayRound;
    replayPhase = kReplayIdle;
    // The pair that danced turns towards its places at the back.
    const std::uint32_t m = replay->GetHeader().DancerCount() == 6 ? 6 : 4;
    // replayRound is already the coming round, so this is the slot its duellist leaves free, as in
    // the live swap: after the first round of six, slots 1 and 4. It must be done before
    // SetReplayDuel replaces the pair.
    for (std::size_t team = 0; team < 2; ++team)
        if (const auto slot = PkSlot(m, std::uint32_t(replayRound) + (team == 0 ? 0 : m / 2));
            slot && pkDuelists[team])
            pkDuelists[team]->facing = slot->facing;
    SetReplayDuel(replayRound);
}

// The round events of the recording reach this in the other modes too, where there is no duel to
// start.
void CStateGameplay::ReplayRoundStart()
{
    if (gameMode == 1)
        StartPkReplayRound();
}

void CStateGameplay::ReplayRoundEnd()
{
    if (gameMode == 1)
        EndPkReplayRound();
}
