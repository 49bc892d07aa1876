// The song screen's life cycle: construction, the picture folders, the
// layout, the dance-script thread, drawing and leaving. The set-up is in
// StateGameplaySetUp.cpp, the frame and the messages in
// StateGameplayFrame.cpp.
#include "State/StateGameplay.h"

#include "State/NamePanels.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "State/CoupleHeartSet.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/GlowFilter.h"
#include "System/Light.h"
#include "System/QelException.h"
#include "System/RenderQueue.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "dialogs/PhotoFrameDlg.h"
#include "dialogs/StatisticDlg.h"
#include "dialogs/TurnPlateDlg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "game/msg/GameplayMsg.h"
#include "platform/Clock.h"
#include "sound/SoundMgr.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Effect.h"
#include "world/MotionMgr.h"
#include "world/Random.h"
#include "world/Stage.h"

#include <exception>

namespace {

using screen_ui::Find;

// The longest time in milliseconds one WaitLoading call holds the main thread; a dance script that
// needs longer is polled again by a later call.
constexpr std::uint32_t kDanceWaitMs = 100;
constexpr std::uint32_t kLookerColour = 0xFF000000;
constexpr std::uint32_t kRenderFlag = 1;

// The result window's "Statis\\" joins them with the window.
const char* const kLoadedFolders[] = {"gameplay\\", "PlayingExp\\"};
// Leaving loads exactly the folders that PreLoad unloaded, since both walk this one list; a folder
// added here is handled on both sides.
const char* const kLobbyFolders[] = {"lobbydlg\\", "maildlg\\", "itemdlg\\", "Item2D_Pack\\", "Item2D_PackUse\\",
                                     "MatchItems\\"};
// Kept out of the lists above because the room shares it: PreLoad loads it only when the previous
// screen was not the room, and Leave unloads it only when the next one is not.
constexpr const char* kArrowFolder = "arrow\\";

// The fixed cameras: eye and target.
struct SCameraPlace {
    D3DXVECTOR3 eye, target;
};
// The position in the table is the index in the cameras array. Entry 4, for example, looks down
// from height 476 at a target at height 38, while entry 0 looks nearly level from 46 to 38.
const SCameraPlace kCameras[6] = {
    {{-3, 46, -181}, {-2, 38, 21}},  {{-96, 85, -126}, {-11, 38, 66}}, {{147, 97, -85}, {-29, 38, 110}},
    {{-3, 163, -154}, {-2, 38, 21}}, {{-1, 476, -60}, {-2, 38, 21}},   {{-4, 38, -346}, {-2, 38, 21}},
};

using screen_ui::Show;

void Hide(const std::string& name) { Show(Find(name), false); }

// The shift is relative to where the control stands now, so a second call adds up. BindControls
// runs right after the layout is created, when the controls still have the layout's own places.
void MoveBy(const char* name, float dx, float dy)
{
    if (CCtlBase* control = Find(name)) {
        control->m_x += dx;
        control->m_y += dy;
    }
}

// A bar at its value, kept inside its range.
void SetBar(const char* name, std::int32_t value)
{
    if (auto* bar = Find<CCtlProgressBar>(name))
        bar->SetPos(value);
}

CStateMgr* States() { return CStateMgr::GetInstance(); }

} // namespace

CStateGameplay::CStateGameplay() { Construct(nullptr); }

// The form is read only while Construct runs and no pointer to it is kept, so a temporary will do.
CStateGameplay::CStateGameplay(const SPlainForm& form) { Construct(&form); }

// A null form takes the room's mode and gauge rule; a given form forces both to 0, the plain game
// on the life gauge. The order matters: InitPk and InitCouple depend on the mode, and the loading
// picture is chosen last because the couple game may still change the gauge rule. Without a room
// the members keep their default values.
void CStateGameplay::Construct(const SPlainForm* form)
{
    CRoomState* room = CRoomState::GetInstance();
    if (room) {
        teamMode = std::uint8_t(room->startValue);
        gameMode = form ? 0 : room->roomMode;
        subMode = room->subMode;
        gaugeRule = form ? 0 : room->modeRule;
    }
    if (CGameConfig* config = CGameConfig::GetInstance()) {
        // Saved in every mode and before the duel overwrites it, because Leave writes this value
        // back whatever was played.
        savedNotePadLeft = config->IsNotePadLeft() ? 1 : 0;
        // The duel's field stands in the middle, between the two teams.
        if (gameMode == 1)
            config->SetNotePadLeft(0);
    }
    if (gameMode == 1)
        InitPk();
    if (gameMode == 2) {
        // Couples dance on the life gauge whatever the room's rule.
        gaugeRule = 0;
        InitCouple();
    }
    // The array starts as zeros, and 0 is a real dancer index, so each seat must be marked empty
    // before any lookup.
    seatToDancer.fill(kNoDancer);
    if (room)
        for (int seat = 0; seat < kDancerSeats; ++seat)
            if (SUserInfo* player = room->seats[std::size_t(seat)])
                player->readyState = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        cameras[i] = std::make_unique<CCamera>();
        cameras[i]->InitFixed(kCameras[i].eye, kCameras[i].target);
    }
    // The order starts reversed: entry 0 holds 15 and entry 15 holds 0.
    for (int i = 0; i < kPanels; ++i)
        panelOrder[std::size_t(i)] = kPanels - 1 - i;
    dancerCount = activeDancerCount = CountDancers();
    // A dancer on the mat: the result rows follow the ranks the song showed.
    if (room)
        for (int seat = 0; seat < kDancerSeats; ++seat)
            if (const SUserInfo* player = room->seats[std::size_t(seat)];
                player && room->seatStates[std::size_t(seat)] == CRoomState::kSeatOccupied && player->inputKind == 0)
                resultFromSeats = 1;
    LoadLoadingPicture(form ? form->loadingPicture : LoadingPictureNumber(gaugeRule));
}

// Works both after Leave, when most of these members are already empty, and without it. The dance
// thread is joined before anything else is freed. The loading pictures are released here and not
// in Leave, so they last as long as the screen object.
CStateGameplay::~CStateGameplay()
{
    JoinDanceThread();
    resultDlg.reset();
    // The delegate holds a pointer to this screen; left registered, the camera manager would call
    // into a destroyed object.
    if (coupleCameraListening)
        if (CCameraMgr* manager = CCameraMgr::GetInstance())
            manager->GetEventCallbacks().Remove(MakeDelegate(this, &CStateGameplay::OnCoupleCameraEvent));
    heartSets = {};
    // A screen dropped before it was left (the program ends) lets its
    // figures go before the stage under them.
    dancers = {};
    seatDancers = {};
    notePlayer.reset();
    stage.reset();
    // Leave sets the pointer to null after its own delete, so this does nothing on a screen that
    // was left properly.
    delete light;
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (const TextureHandle picture : m_loadingPictures)
            textures->Release(picture);
}

// With seats 0, 1 and 3 taken but no record at seat 3, the count is 2. Onlooker seats, 6 and up,
// are not looked at, and without a room the count is 0.
std::uint32_t CStateGameplay::CountDancers()
{
    // One rule for the count and for the figures: a dancer seat counts when
    // it is taken and holds a record.
    const CRoomState* room = CRoomState::GetInstance();
    std::uint32_t count = 0;
    if (room)
        for (int seat = 0; seat < kDancerSeats; ++seat)
            if (room->seatStates[std::size_t(seat)] == CRoomState::kSeatOccupied && room->seats[std::size_t(seat)])
                ++count;
    return count;
}

// Also false when there is no network handler, so callers need no check of their own.
bool CStateGameplay::Send(CMsg& message, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

// Gauge rule 1 has the fixed picture 10. Otherwise the top 15 bits of a random number are reduced
// to 0 to 10 and drawn again on 8, so the result is 1 to 11 without 9; a draw of 9, for example,
// also gives picture 10.
std::int32_t CStateGameplay::LoadingPictureNumber(std::uint8_t gaugeRule)
{
    if (gaugeRule == 1)
        return 10;
    std::uint32_t r = 0;
    do
        r = (std::uint32_t(GlobalRandom()()) >> 17) % 11;
    while (r == 8);
    return std::int32_t(r + 1);
}

void CStateGameplay::LoadLoadingPicture(std::int32_t number)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!textures)
        return;
    // The archive folder is a shared setting that later loads depend on, so it is switched only
    // for this one picture and put back to the UI archive below, even when the load fails.
    SetArcFolder("Datas\\Loading.bin");
    const std::string name = "Loading_" + std::to_string(number) + ".png";
    // A handle of 0 means no texture was loaded; it is not kept, so the destructor releases only
    // real handles.
    if (const TextureHandle picture = textures->Load(name, 1, true, false))
        m_loadingPictures.push_back(picture);
    SetArcFolder("Datas\\UI.bin");
    DrawLoadingPicture(0, 1, 4);
}

// Swaps the lobby's pictures for the song's. Leave does the reverse, guarded by picturesLoaded, so
// a screen that never got this far unloads nothing it did not load.
void CStateGameplay::PreLoad()
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!pictures)
        return;
    for (const char* folder : kLoadedFolders)
        pictures->LoadPics(folder);
    // The room keeps the arrows loaded.
    const CStateMgr* states = States();
    if (!states || states->GetPrevStateId() != kStateRoom)
        pictures->LoadPics(kArrowFolder);
    for (const char* folder : kLobbyFolders)
        pictures->UnloadPics(folder);
    picturesLoaded = 1;
}

void CStateGameplay::Load2DInterface()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    SetArcFolder("Datas\\UI.bin");
    // The layout has to exist before the calls below, which look its controls up by name.
    ui->CreateMainScreen(kLayout);
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic("GamePlay\\normalmove.an", &moveFrames);
    BindControls();
    MakePanels();
    BindShortcutKeys();
    BindChat();
    firstFrameDone = 0;
}

// Brings the fresh layout to its starting state and keeps pointers to the controls that are
// updated during play. The looker labels must be stored before FillLookers runs near the end, or
// the names would have nowhere to go.
void CStateGameplay::BindControls()
{
    const CRoomState* room = CRoomState::GetInstance();
    const std::uint8_t localSeat = room ? room->localSeat : CRoomState::kNoSeat;
    // Shown to onlookers only: seat 7 sees it, seat 2 does not.
    Show(Find("AudiLabel"), localSeat >= kDancerSeats && localSeat < kSeats);
    Hide("win1");
    Hide("win2");
    Show(Find("PKgame"), gameMode == 1);
    Show(Find("normalgame"), gameMode != 1);
    for (const char* name : {"myhp_progress", "HpEft_Progress", "MyFullHp", "MyHpBack", "myenergy_progress_r",
                             "myenergy_progress_y", "myenergy_progress_g", "WinMyEnergy", "space"})
        Hide(name);
    for (int n = 1; n <= 3; ++n) {
        Hide("EnergyLevel" + std::to_string(n));
        Hide("EnergyEft" + std::to_string(n));
        Hide("PKscore1_team" + std::to_string(n));
        Hide("PKscore2_team" + std::to_string(n));
    }
    for (int n = 1; n <= 4; ++n)
        Hide("PKFlag" + std::to_string(n));
    if (room && room->modeRule == 1)
        Hide("WinMyHp");
    for (int i = 0; i < kLookerLabels; ++i) {
        lookers[std::size_t(i)] = Find<CCtlLabel>("looker" + std::to_string(i));
        if (CCtlLabel* label = lookers[std::size_t(i)]) {
            label->m_renderFlags |= kRenderFlag;
            label->SetTextColour(kLookerColour);
        }
    }
    lookerTitle = Find("lookerTitle");
    for (std::size_t row = 0; row < rankNicks.size(); ++row) {
        rankNicks[row] = Find<CCtlLabel>("nick" + std::to_string(row));
        rankScores[row] = Find<CCtlLabel>("score" + std::to_string(row));
    }

    // The duel's two bars fill from the panel's outer edges towards each
    // other. The own bar fills from the heart at its left, so that its end
    // is where the sparkle is put (the life's share of the bar from the
    // left); the sparkle itself is cut from its left near the bar's start.
    const struct {
        const char* name;
        std::int32_t fill;
    } lifeBars[] = {{"lefthp_progress", CCtlProgressBar::kSlideIn},
                    {"righthp_progress", CCtlProgressBar::kFromRight},
                    {"myhp_progress", CCtlProgressBar::kSlideIn},
                    {"HpEft_Progress", CCtlProgressBar::kFromRight}};
    for (const auto& [name, fill] : lifeBars)
        if (auto* bar = Find<CCtlProgressBar>(name)) {
            bar->SetFillMode(fill);
            bar->SetFixedText(" ");
        }
    SetBar("myhp_progress", 1000);
    SetBar("HpEft_Progress", 1000);
    for (const char* name : {"myenergy_progress_g", "myenergy_progress_y", "myenergy_progress_r"})
        SetBar(name, 0);
    for (int n = 1; n <= 3; ++n)
        SetBar(("EnergyProgress" + std::to_string(n)).c_str(), 0);
    for (const char* name : {"EnergyScore", "EnergyBonus", "myscore"})
        if (auto* number = Find<CCtlNumLabel>(name))
            number->SetRolling(true);

    FillLookers();
    // Sub-mode 1 rearranges the screen, with the chat controls moved up by 560 and the chat list
    // by 320. The other layouts move only the life window, 240 to the right when the note field is
    // at the left, and not in a duel room.
    if (subMode == 1) {
        MoveBy("MusicAttr", 420, 0);
        MoveBy("Playersandlookers", -550, 0);
        MoveBy("winchat2", 0, -560);
        MoveBy("ChatSendButton", 0, -560);
        MoveBy("ChatEdit", 0, -560);
        MoveBy("ChatList", 5, -320);
    } else if (room && room->roomMode != 1) {
        const CGameConfig* config = CGameConfig::GetInstance();
        if (config && config->IsNotePadLeft())
            MoveBy("WinMyHp", 240, 0);
    }
}

void CStateGameplay::MakePanels() { MakeNamePanels(panelPictures, panelLabels, panelArrows); }

// A row past the last one is ignored. The colour goes to the name and the score alike; without one
// both keep the colour they have. Either label may be missing without affecting the other.
void CStateGameplay::SetRankRow(std::size_t row, const std::string& name, const std::string& score,
                                std::optional<std::uint32_t> colour)
{
    if (row >= rankNicks.size())
        return;
    if (CCtlLabel* nick = rankNicks[row]) {
        nick->SetText(name);
        if (colour)
            nick->SetTextColour(*colour);
    }
    if (CCtlLabel* label = rankScores[row]) {
        label->SetText(score);
        if (colour)
            label->SetTextColour(*colour);
    }
}

// All labels are emptied first, so an onlooker who left does not stay on the list. The names are
// then packed without gaps: onlookers at seats 7 and 12 go to labels 0 and 1.
void CStateGameplay::FillLookers()
{
    for (CCtlLabel* label : lookers)
        if (label)
            label->SetText("");
    const CRoomState* room = CRoomState::GetInstance();
    std::size_t next = 0;
    if (room)
        for (int seat = kDancerSeats; seat < kSeats && next < lookers.size(); ++seat) {
            const SUserInfo* player = room->seats[std::size_t(seat)];
            if (!player)
                continue;
            if (CCtlLabel* label = lookers[next])
                label->SetText(player->nickname);
            // Counted even when the label is missing, so the title still shows that somebody is
            // watching.
            ++next;
        }
    Show(lookerTitle, next > 0);
}

void CStateGameplay::Initialize()
{
    // The men-versus-women game dances no script of its own.
    InitializePlay(gameMode != 1);
}

// With loadDanceScript false no thread is started, so WaitLoading returns 0 at once and
// danceScript stays as it is.
void CStateGameplay::InitializePlay(bool loadDanceScript)
{
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->CloseTopDialog();
        ui->StopFade();
        ui->EnableMainScreen(true);
    }
    IState::SetLoadingError("");
    const CRoomState* room = CRoomState::GetInstance();
    const CSongMgr* songs = CSongMgr::GetInstance();
    if (room && songs && loadDanceScript) {
        SongEntry song;
        songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
        const std::string name = song.FileNameText();
        // The script has the song file's name with its last four characters replaced: "waltz.ogg"
        // gives "waltz.dps". A name of four characters or fewer leaves nothing to build on, and
        // the loader gets an empty name.
        danceLoad.Start(name.size() > 4 ? name.substr(0, name.size() - 4) + ".dps" : std::string(), false);
    }
    loadingStarted = 1;
    if (const CFrameTimer* timer = CFrameTimer::GetInstance())
        songStartStamp = timer->GetNow();
    SetSceneGlow(true);
    burstStamp = 0;
}

void CStateGameplay::SetSceneGlow(bool on)
{
    // The player's glow option still decides whether it is drawn.
    if (CGlowFilter* glow = CGlowFilter::GetInstance())
        glow->SetActive(on);
}

// The unsigned subtraction stays right when the millisecond counter wraps: a stamp of 0xFFFFFF00
// and a present time of 0x100 give 0x200, or 512 ms.
std::uint32_t CStateGameplay::GetSongElapsed() const
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() - songStartStamp : 0;
}

std::uint32_t CStateGameplay::WaitLoading()
{
    if (!danceLoad.IsRunning())
        return 0;
    if (danceLoad.Wait(kDanceWaitMs) != 0)
        return 1;
    // The script is taken over only after the thread has ended, so danceScript never points to one
    // that is still being read.
    danceScript = danceLoad.Take();
    return 0;
}

void CStateGameplay::JoinDanceThread() { danceLoad.Join(); }

// The phase begins as kPhaseSetUp, so the screen is busy from its construction, including the gap
// between the end of the layout thread and the start of the dance thread.
bool CStateGameplay::IsBusy() const
{
    return IsLoadingThreadRunning() || danceLoad.IsRunning() || playPhase == kPhaseSetUp;
}

void CStateGameplay::DrawLoading() { DrawLoadingPicture(0, 1, 4); }

// The unsigned comparison also catches a negative seat: -1 arrives as 4294967295 and gives
// kNoDancer.
std::uint8_t CStateGameplay::SeatToDancer(std::uint32_t seat) const
{
    return seat < std::uint32_t(kDancerSeats) ? seatToDancer[seat] : kNoDancer;
}

void CStateGameplay::Render()
{
    if (stage)
        stage->Render();
    // A duel draws through RenderPk even during the set-up phase. A refused duel falls through to
    // the next test, which leaves just the stage on the screen.
    if (gameMode == 1 && !refused) {
        RenderPk();
        return;
    }
    if (playPhase == kPhaseSetUp || refused)
        return;
    DrawPlay();
}

// The order is the layering: hand trails first, the note field over them, the game-over picture on
// top.
void CStateGameplay::DrawPlay()
{
    for (const auto& list : {&dancers, &seatDancers}) {
        // The recorded figures are on the stage only for the replay; the
        // couples' ending draws no trails.
        if ((list == &seatDancers && !replayShowStarted) || (gameMode == 2 && coupleEnding))
            continue;
        for (const auto& dancer : *list)
            if (dancer && dancer->trailsHidden == 0) {
                dancer->GetLeftTrail().Draw();
                dancer->GetRightTrail().Draw();
            }
    }
    if (notePlayer)
        notePlayer->Render(true);
    DrawGameOver();
}

// Takes the song down in dependency order: the thread and the windows, the cameras, the figures,
// then the script and the stage. Only afterwards are the pictures swapped back and the room
// emptied for the server's answer. Each freed member is left empty, so the destructor can run over
// the same members again.
void CStateGameplay::Leave()
{
    JoinDanceThread();
    resultDlg.reset();
    turnPlateDlg.reset();
    songEnded = 0;
    CSoundMgr* sound = CSoundMgr::GetInstance();
    if (sound)
        sound->StopAmbient();
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->SetNotePadLeft(savedNotePadLeft);
    SetSceneGlow(false);
    // The manager has to let go of this screen's cameras and stand on its default one before the
    // cameras array is freed below.
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->Reset();
        manager->ClearCameras();
        manager->ChangeCamera(&manager->GetDefaultCamera());
    }
    if (sound)
        sound->StopSong();

    // Borrowed from the dancers array, so it is cleared before its figure is deleted.
    localDancer = nullptr;
    dancers = {};
    seatDancers = {};
    cameras = {};
    if (gameMode == 1)
        LeavePk();
    if (gameMode == 2)
        LeaveCouple();
    notePlayer.reset();
    replay.reset();
    dancerPlay = {};
    // Released only after the figures that dance these motions are gone.
    if (CMotionMgr* motions = CMotionMgr::GetInstance())
        motions->ReleaseDanceMotions();
    danceScript.reset();
    stage.reset();
    if (light) {
        delete light;
        light = nullptr;
    }

    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance(); pictures && picturesLoaded) {
        for (const char* folder : kLoadedFolders)
            pictures->UnloadPics(folder);
        pictures->UnloadPics("Statis\\");
        const CStateMgr* states = States();
        // When the room comes next the arrows stay loaded, which matches PreLoad not loading them
        // again on the way from the room.
        if (!states || states->GetRequestedStateId() != kStateRoom)
            pictures->UnloadPics(kArrowFolder);
        for (const char* folder : kLobbyFolders)
            pictures->LoadPics(folder);
        picturesLoaded = 0;
    }

    // The room is built again from the server's answer to the return.
    if (CRoomState* room = CRoomState::GetInstance()) {
        // The seats hold plain pointers, so this forgets the players without deleting them. It
        // comes after the last use of the seats and before the request whose answer fills them
        // again.
        room->seats.fill(nullptr);
        room->seatStates.fill(CRoomState::kSeatOpen);
        room->localSeat = CRoomState::kNoSeat;
        room->resultArrived = 0;
    }
    CMsg back;
    gameplay_msg::WriteReturnRoomReq(back);
    Send(back, true);
    // Set only now, with the old seats cleared and the return request handed over, so that room
    // messages build on an empty room.
    if (CRoomState* room = CRoomState::GetInstance())
        room->acceptRoomMessages = 1;

    // The panels belong to the UI and stay; deleting their children frees the pictures, labels and
    // arrows MakePanels put there. The arrays below hold borrowed pointers to those children and
    // are cleared so that none dangles.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        for (int i = 0; i < kPanels; ++i)
            if (CCtlStatic* panel = ui->GetPanel(i))
                panel->DeleteChildren();
    panelPictures = {};
    panelLabels = {};
    panelArrows = {};
}
