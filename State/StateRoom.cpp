// The room's life cycle, its dispatch, the seats and their marks, players
// coming, going and changing seats, leaving the room and the room's chat;
// the settings and the start are in StateRoomSettings.cpp.
#include "State/StateRoom.h"

#include "2DControl/ChatBubbleLabel.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/Delegate.h"
#include "2DControl/DlgBase.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "State/RoomScene.h"
#include "State/ScreenMsg.h"
#include "System/ArcFile.h"
#include "System/LogMgr.h"
#include "System/RenderQueue.h"
#include "System/UIPicMgr.h"
#include "dialogs/InviteDlg.h"
#include "dialogs/ItemDlg.h"
#include "dialogs/MusicSelDlg.h"
#include "dialogs/OptionDlg.h"
#include "dialogs/PlayerInformationDlg.h"
#include "dialogs/RoomNameEditDlg.h"
#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/RoomModes.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "game/msg/RoomMsg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/RoomActor.h"

#include <cstdlib>

namespace {

// Colour of the lines written to the chat pane when someone enters or leaves the room.
constexpr std::uint32_t kNoticeColour = 0xFF72C2FF;
constexpr std::uint32_t kRoomNameColour = 0xFF46A52F;
constexpr std::int32_t kShadowEffect = 1;
constexpr int kScreenSound = 3;

// The two lists are handed to m_change in BindControls, the closing names first and the opening
// names second.
const std::vector<std::string> kOpening = {"tranwin11", "tranwin21", "tranwin31"};
const std::vector<std::string> kClosing = {"tranwin12", "tranwin22", "tranwin32"};
// PreLoad loads these folders and Leave unloads the same list, so a folder added here stays paired
// on both sides.
const char* const kPictureFolders[] = {"room\\", "roomdlg\\", "Emblem\\"};
// The invitation's pictures; the match room invites nobody.
constexpr const char* kInviteFolder = "invitedlg\\";
// The form the default constructor uses: leaving goes to the lobby state, and the match flag is
// off, so invitations, room music and the presence marks are all active.
const CStateRoom::SForm kRoomForm{kStateLobby, false};

using screen_ui::Find;

// A picture the installation lacks leaves the layout's own.
void ShowPicture(CCtlBase* control, TextureHandle picture)
{
    if (picture)
        screen_ui::SetPicture(control, picture);
}

using screen_ui::Enable;
using screen_ui::Show;

void ShowEnabled(CCtlBase* control, bool on)
{
    Show(control, on);
    Enable(control, on);
}

// The control named by the prefix and the number ("close" 3: "close3").
CCtlBase* Numbered(const char* prefix, int n) { return Find(prefix + std::to_string(n)); }

// Fetched anew by each method rather than kept, so a null result has to be considered at each use.
CRoomState* Room() { return CRoomState::GetInstance(); }

} // namespace

CStateRoom::CStateRoom() : CStateRoom(kRoomForm) {}

// One of four loading pictures is drawn by lot: a rand() of 7 gives 7 % 4 + 1 = 4, hence
// LoadingS_4.png. Only a picture that did load is kept, which is why the destructor can release
// the whole list without testing it.
CStateRoom::CStateRoom(const SForm& form) : m_form(form), m_chat(m_filter, EChatForm::kRoom)
{
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        SetArcFolder("Datas\\Loading.bin");
        const std::string name = "LoadingS_" + std::to_string(std::rand() % 4 + 1) + ".png";
        if (const TextureHandle picture = textures->Load(name, 1, true, false))
            m_loadingPictures.push_back(picture);
        // The archive setting outlasts the load, so it is moved on to the interface archive before
        // anything else looks for pictures.
        SetArcFolder("Datas\\UI.bin");
    }
}

// The dialogs and the scene go before the loading pictures are released. The scene's callbacks
// hold a pointer to this object, so the scene must not outlive it.
CStateRoom::~CStateRoom()
{
    DeleteDialogs();
    m_scene.reset();
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (const TextureHandle picture : m_loadingPictures)
            textures->Release(picture);
}

// Loads the picture folders that Leave unloads. The two methods make the same match test for the
// invitation folder, and a change to one needs the same change in the other.
void CStateRoom::PreLoad()
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!pictures)
        return;
    for (const char* folder : kPictureFolders)
        pictures->LoadPics(folder);
    if (!m_form.match)
        pictures->LoadPics(kInviteFolder);
    pictures->LoadPics(CChatBubbleLabel::kPicFolder);
    const CStateMgr* states = CStateMgr::GetInstance();
    // The song-play screen keeps the arrows loaded.
    if (!states || states->GetPrevStateId() != kStateGameplay)
        pictures->LoadPics("arrow\\");
}

// Builds the screen in a fixed order: room check, the host's random picks, layout, pictures,
// callbacks, scene, then the two requests to the server. Later steps use what earlier ones made,
// so moving a step means checking what it reads.
void CStateRoom::Initialize()
{
    CRoomState* room = Room();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // A missing room, a negative room number or a removed local seat means there is no room to
    // show. The seat number is tested against kSeats first because it is then used as an index.
    // Returning here leaves m_built at 0, so updates skip the dialogs and messages reach little
    // more than the answer to leaving.
    if (!room || room->roomNumber < 0 ||
        (room->localSeat < kSeats && room->seatStates[room->localSeat] == CRoomState::kSeatRemoved)) {
        LeaveToLobby();
        return;
    }
    // Only the host rolls a random scene or song, so the clients do not each make a choice of
    // their own. A difficulty class of 255 skips the song pick.
    if (IsHost() && !m_form.match) {
        if (room->sceneOption)
            SendRandomScene();
        if (room->difficultyClass != 255)
            room->PickRandomSong(room->roomMode, room->subMode, room->modeRule);
    }
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    // Remembers who is host on entry; OnLeaveRoomClick compares the local seat with this copy, not
    // with the room state.
    m_hostSeen = room->hostSeat;
    if (ui)
        ui->CloseTopDialog();
    SetArcFolder("Datas\\UI.bin");
    m_picker.CreateInRoom();
    if (ui)
        ui->CreateMainScreen("Room\\QelRoom.xml");
    // Has to be set before RefreshSeats is called below, since that method returns at once while
    // this is 0.
    m_built = 1;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        std::vector<TextureHandle> frames;
        // Fills all four team slots even from a short animation: with two frames A and B the slots
        // become A, B, A, A. With no frames they are 0, which ShowPicture skips, so the layout's
        // own picture stays.
        const auto take = [&](const char* name, TextureHandle (&into)[4]) {
            frames.clear();
            pictures->GetPic(name, &frames);
            for (std::size_t i = 0; i < 4; ++i)
                into[i] = i < frames.size() ? frames[i] : (frames.empty() ? 0 : frames.front());
        };
        take("Room\\Room66.an", m_readyPictures);
        take("Room\\master.an", m_crownPictures);
        take("Room\\Team.an", m_teamPictures);
        // Unlike the three above, this list keeps however many frames the animation has, so its
        // users must check its size.
        pictures->GetPic("Room\\Difficult.an", &m_difficultyPictures);
    }
    // The callbacks are attached to controls looked up by name, so the layout must have been
    // created by now.
    BindControls();
    m_chat.Bind(&m_picker);
    // The scene learns at construction whether this is the match room. Its callbacks are set
    // before Initialize and BuildActors run on it.
    m_scene = std::make_unique<CRoomScene>(m_form.match);
    m_scene->onSeatAction = [this](std::uint8_t seat) { OnActorDoubleClick(seat); };
    // The profile is not in this build.
    m_scene->onProfile = [this](const std::string& name) { OpenProfile(name); };

    ShowControls();
    RefreshSeats();
    m_scene->Initialize();
    m_scene->BuildActors();
    m_scene->ApplyAllWalkStates();

    const CStateMgr* states = CStateMgr::GetInstance();
    // Arriving from the web state silences part of the entry. An ordinary room then plays the
    // effect but starts no music, and a match room plays neither; from elsewhere an ordinary room
    // plays both and a match room only the effect.
    const bool fromWeb = states && states->GetPrevStateId() == kStateWeb;
    if (CSoundMgr* sound = CSoundMgr::GetInstance()) {
        // The match room keeps the music the match lobby plays.
        if (!m_form.match && !fromWeb)
            sound->PlayBgm(5, 1);
        if (!m_form.match || !fromWeb)
            sound->PlayEffect(kScreenSound, true, 0);
    }
    if (ui)
        ui->ReverseFade();
    // Both requests go out last, when m_built is set, so that their answers find the full dispatch
    // in OnMessage and a finished screen.
    CMsg tip;
    room_msg::WriteTipReq(tip);
    Send(tip, true);
    CMsg done;
    room_msg::WriteRoomEnterDoneReq(done);
    Send(done, true);
}

// The room state must exist here; on the way in through ShowControls, Initialize has already
// checked it.
void CStateRoom::ShowRoomTitle()
{
    const CRoomState* room = Room();
    if (auto* label = Find<CCtlLabel>("roomid"))
        label->SetText(std::to_string(room->roomNumber));
    if (auto* label = Find<CCtlLabel>("roomname")) {
        label->m_textEffectKind = kShadowEffect;
        label->m_textEffectColour = kRoomNameColour;
        label->SetText(room->roomName);
    }
}

void CStateRoom::ShowControls()
{
    const CRoomState* room = Room();
    // Only server indices 0 to 4 are given a group name here; for a higher one the label keeps the
    // layout's text.
    if (auto* label = Find<CCtlLabel>("servername"); label && room->serverIndex < 5)
        label->SetText(std::string(ServerGroupName(room->serverIndex)));
    if (auto* label = Find<CCtlLabel>("channelnum"))
        label->SetText(room->channelName);
    ShowRoomTitle();
    ShowSettings();
    m_chat.RefreshSpeakerButton();
    // The two buttons exclude each other: a dancer is offered the move to the onlookers, an
    // onlooker the move to the dancers. RefreshSeats and OnChangeSeatBC repeat this rule.
    Show(Find("look"), room->localSeat < kDancerSeats);
    Show(Find("play"), room->localSeat >= kDancerSeats);
    EnableTeamButtons();
}

// Ties the layout's controls to this object's handlers and hides what should not show at first.
// Controls the layout lacks are passed over.
void CStateRoom::BindControls()
{
    // All these buttons share one handler that tells them apart by control name, so a name added
    // here also needs a branch in OnButton.
    for (const char* name : {"songpre", "songnext", "eftpre", "eftnext", "setting", "tools", "invite", "leaveroom",
                             "changeroomname", "songselect", "ready", "start", "look", "play"})
        if (CCtlBase* control = Find(name))
            control->GetClickList().Add(MakeDelegate(this, &CStateRoom::OnButton));
    for (const char* name : {"teamA", "teamB", "teamC", "teamFreedom"})
        if (CCtlBase* control = Find(name))
            control->GetClickList().Add(MakeDelegate(this, &CStateRoom::OnTeamButton));
    // The portraits are numbered from one while the seats and their marks count from zero: seat 0
    // has AvatarCtl1 but charready0. The portrait handlers add one for the same reason.
    for (int i = 1; i <= kDancerSeats; ++i)
        if (auto* portrait = dynamic_cast<CCtlInput*>(Numbered("AvatarCtl", i))) {
            portrait->GetDoubleClickList().Add(MakeDelegate(this, &CStateRoom::OnPortraitDoubleClick));
            portrait->GetRightDownList().Add(MakeDelegate(this, &CStateRoom::OnPortraitRightDown));
        }
    // The arrow keys arrive through this one control, and both handlers pass them on to the scene.
    if (auto* shortcut = dynamic_cast<CCtlInput*>(Find("shortcut"))) {
        shortcut->GetKeyDownList().Add(MakeDelegate(this, &CStateRoom::OnShortcutKeyDown));
        shortcut->GetKeyUpList().Add(MakeDelegate(this, &CStateRoom::OnShortcutKeyUp));
    }
    m_change.Bind(kClosing, kOpening);
    Show(Find("wintime"), false);
    // The layout's match clock is the match room's.
    if (!m_form.match)
        Show(Find("MatchClock"), false);
    // Every seat mark starts hidden. Outside the match room ShowPresenceMarks decides them anew on
    // each update once no screen change is pending.
    for (int seat = 0; seat < kDancerSeats; ++seat)
        for (const char* format : {"charready", "master", "paduser", "lightha", "lighthb", "lightla",
                                   "lightlb"})
            Show(Numbered(format, seat), false);
}

void CStateRoom::Render()
{
    if (m_scene)
        m_scene->Render();
}

void CStateRoom::OnShortcutKeyDown(std::uint32_t key, std::uint32_t, CCtlBase*)
{
    if (m_scene)
        m_scene->OnArrowKeyDown(key);
}

void CStateRoom::OnShortcutKeyUp(std::uint32_t key, std::uint32_t, CCtlBase*)
{
    if (m_scene)
        m_scene->OnArrowKeyUp(key);
}

// The cast holds because each dialog kind has a slot of its own, and this slot is given only a
// song choice dialog.
CMusicSelDlg* CStateRoom::MusicSel() const { return static_cast<CMusicSelDlg*>(m_dialogs[kMusicSelDlg]); }

// Takes the screen down in the reverse sense of its building: the scene first, then the layout,
// and last the pictures both of them drew with. A room that was never built stops after the chat.
void CStateRoom::Leave()
{
    m_chat.Leave();
    if (!m_built)
        return;
    if (m_scene)
        m_scene->Leave();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ClearMainScreen();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        for (const char* folder : kPictureFolders)
            pictures->UnloadPics(folder);
        if (!m_form.match)
            pictures->UnloadPics(kInviteFolder);
        // The bubbles went with the scene; their shared folder goes once.
        pictures->UnloadPics(CChatBubbleLabel::kPicFolder);
        // Mirrors the arrow test in PreLoad. When the state manager already names song play as the
        // current state, the arrows stay loaded for it; changing one test alone would upset the
        // balance of loads and unloads.
        const CStateMgr* states = CStateMgr::GetInstance();
        if (!states || states->GetCurrentStateId() != kStateGameplay)
            pictures->UnloadPics("arrow\\");
    }
}

// One pass per update: scene and dialogs, then the screen change, then motions and marks, and the
// portraits last.
void CStateRoom::OnUpdate()
{
    if (m_built) {
        if (m_scene)
            m_scene->Update();
        TickDialogs();
        // The opening runs from the first update of a built room, not from Initialize, and only
        // once.
        if (!m_firstUpdateDone) {
            m_firstUpdateDone = 1;
            m_change.StartOpening();
        }
    }
    m_change.Tick();
    // The dialogs are deleted before the change completes, and the return keeps the rest of this
    // update from running after it.
    if (m_change.IsReady()) {
        DeleteDialogs();
        m_change.Complete();
        return;
    }
    // While a change is pending, no new idle motions start and the marks stay as they are, but the
    // portraits are still drawn.
    if (m_built && !m_change.IsPending()) {
        if (m_scene)
            m_scene->PlayIdleMotions();
        // The match room's seats show only who is there.
        if (!m_form.match)
            ShowPresenceMarks();
    }
    if (m_scene)
        m_scene->DrawPortraits();
}

// A request is ignored while a profile is already open or when the name is empty, so the open
// profile is not replaced. TickDialogs frees it after it closes.
void CStateRoom::OpenProfile(const std::string& nickname)
{
    if (!m_dialogs[kProfileDlg] && !nickname.empty())
        m_dialogs[kProfileDlg] = new CPlayerInformationDlg(nickname);
}

// Runs each open dialog and frees the closed ones. Deletion waits until the dialog's own Tick has
// returned, and the slot is set to null so that the dialog can be opened again.
void CStateRoom::TickDialogs()
{
    for (int slot = 0; slot < kDialogCount; ++slot) {
        CDlgBase* dialog = m_dialogs[std::size_t(slot)];
        if (!dialog)
            continue;
        // The profile is handled apart because it hands results back: text for the chat's edit box
        // while it is open, and a wish to write mail when it closes.
        if (slot == kProfileDlg) {
            auto* profile = static_cast<CPlayerInformationDlg*>(dialog);
            profile->Tick();
            std::string text;
            if (profile->GetWhisperText(text))
                m_chat.SetEditText(text);
            if (profile->IsClosed()) {
                // Has to be asked before the delete. The receiver's name lands in the buffer used
                // for the whisper text and is not needed; only the yes or no counts.
                const bool mail = profile->GetMailReceiver(text);
                delete profile;
                m_dialogs[kProfileDlg] = nullptr;
                // No mail is written from the waiting room.
                if (mail)
                    screen_ui::ShowBox(1, gbk::FromUtf8("游戏等待房间禁止发送短信"));
            }
            // The seats are refreshed once for each open dialog on each update, including the
            // update in which the dialog closes.
            RefreshSeats();
            continue;
        }
        dialog->Tick();
        if (dialog->IsClosed()) {
            // Closing the song choice lifts the pause on the room's music.
            if (slot == kMusicSelDlg)
                if (CSoundMgr* sound = CSoundMgr::GetInstance())
                    sound->PauseBgm(false);
            delete dialog;
            m_dialogs[std::size_t(slot)] = nullptr;
        }
        RefreshSeats();
    }
}

void CStateRoom::DeleteDialogs()
{
    // Taken by reference so that the slot itself becomes null. That makes a second call harmless,
    // as happens when OnUpdate has cleared the slots and the destructor calls again.
    for (CDlgBase*& dialog : m_dialogs) {
        delete dialog;
        dialog = nullptr;
    }
}

// Returns false both when there is no network handler and when sending fails. OnLeaveRoomClick
// relies on this to tell whether an answer can be expected.
bool CStateRoom::Send(CMsg& message, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

// Each press closes one dialog, the first open one in slot order. Close only asks for it;
// TickDialogs does the deleting. The room is left only when no dialog is open.
void CStateRoom::OnEscape()
{
    for (CDlgBase* dialog : m_dialogs)
        if (dialog) {
            dialog->Close();
            return;
        }
    OnLeaveRoomClick();
}

// Only requests the change; the switch itself comes in a later OnUpdate, when m_change reports
// ready.
void CStateRoom::LeaveToLobby() { m_change.Request(m_form.lobbyScreen, {}); }

void CStateRoom::OnLeaveRoomClick()
{
    // Leaving is refused while an earlier request is unanswered or a screen change is pending.
    // With the remembered host in seat 0, a ready dancer in seat 2 is refused too, while the ready
    // host may go.
    const CRoomState* room = Room();
    const SUserInfo* me = room ? Occupant(room->localSeat) : nullptr;
    // A ready dancer who is not the host stays for the song.
    if (!room || m_leaving || m_change.IsPending() || (me && me->readyState && room->localSeat != m_hostSeen))
        return;
    CMsg request;
    room_msg::WriteRoomLeaveReq(request);
    if (!Send(request, true))
        return;
    // Set only after the request went out, so a failed send leaves the button usable.
    // OnLeaveRoomAck clears it.
    m_leaving = 1;
    screen_ui::ShowBox(0, gbk::FromUtf8("退回大厅……"));
}

// The screen moves to the lobby only once the server agrees with status 0.
void CStateRoom::OnLeaveRoomAck(CMsg& message)
{
    // Cleared before the result is read, so that after a refusal the player can try again.
    m_leaving = 0;
    ByteReader in = game_msg::PayloadOf(message);
    const std::int32_t status = game_msg::I32(in);
    // A payload too short to hold the status counts as a refusal: the waiting box is closed and
    // the player stays in the room.
    if (!in.Ok() || status != 0) {
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
        return;
    }
    if (CRoomState* room = Room())
        room->leaveValue = 0;
    LeaveToLobby();
}

// Dispatches by control name. Clicks are dropped while a screen change is pending, so no request
// or dialog starts on the way out.
void CStateRoom::OnButton(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender || m_change.IsPending())
        return;
    const std::string& name = sender->GetName();
    // The match room's other buttons stay off for good; should one come
    // on, it still does nothing.
    if (m_form.match && name != "songpre" && name != "songnext" && name != "eftpre" && name != "eftnext" &&
        name != "setting")
        return;
    if (name == "leaveroom") {
        OnLeaveRoomClick();
    } else if (name == "look" || name == "play") {
        // Both buttons send the same request without naming a seat. The seats left and taken come
        // back in the broadcast that OnChangeSeatBC reads.
        CMsg request;
        room_msg::WriteChangeSeatReq(request);
        Send(request, false);
    } else if (name == "songpre" || name == "songnext") {
        // The handler takes a step: 1 for the next button and -1 for the previous one. The hit
        // effect below works the same way.
        OnSpeedClick(name == "songnext" ? 1 : -1);
    } else if (name == "eftpre" || name == "eftnext") {
        OnHitEffectClick(name == "eftnext" ? 1 : -1);
    } else if (name == "ready") {
        CMsg request;
        room_msg::WriteReadyReq(request);
        Send(request, true);
    } else if (name == "start") {
        OnStartButtonClick();
    } else if (name == "changeroomname") {
        // An occupied slot means the dialog is already open, and the click does nothing. The other
        // dialog buttons follow the same rule, which also keeps a live pointer from being
        // overwritten.
        if (!m_dialogs[kRoomNameEditDlg])
            m_dialogs[kRoomNameEditDlg] = new CRoomNameEditDlg;
    } else if (name == "songselect") {
        // RefreshSeats disables this button for guests; the host is tested here once more before
        // the song choice opens.
        if (IsHost())
            OnSongSelectClick();
    } else if (name == "invite") {
        if (!m_dialogs[kInviteDlg])
            m_dialogs[kInviteDlg] = new CInviteDlg;
    } else if (name == "setting") {
        if (!m_dialogs[kOptionDlg])
            m_dialogs[kOptionDlg] = new COptionDlg;
    } else if (name == "tools") {
        if (!m_dialogs[kItemDlg])
            m_dialogs[kItemDlg] = new CItemDlg;
    }
}

void CStateRoom::OnPortraitDoubleClick(CCtlBase* sender, std::uint32_t)
{
    // The seat is found by comparing the sender with each portrait in turn, so a click on
    // AvatarCtl3 is for seat 2.
    for (int seat = 0; seat < kDancerSeats; ++seat)
        if (sender && sender == Numbered("AvatarCtl", seat + 1)) {
            CMsg request;
            room_msg::WriteSeatStateReq(request, std::uint8_t(seat));
            Send(request, true);
            return;
        }
}

// Only the host's double click has an effect. Unlike the portraits this covers the onlookers'
// seats too, as the limit is kSeats.
void CStateRoom::OnActorDoubleClick(std::uint8_t seat)
{
    if (seat >= kSeats || !IsHost())
        return;
    CMsg request;
    room_msg::WriteActorSeatStateReq(request, seat);
    Send(request, true);
}

void CStateRoom::OnPortraitRightDown(CCtlBase* sender, int)
{
    for (int seat = 0; seat < kDancerSeats; ++seat)
        if (sender && sender == Numbered("AvatarCtl", seat + 1)) {
            // A right click on an empty seat opens nothing.
            if (const SUserInfo* occupant = Occupant(seat))
                OpenProfile(occupant->nickname);
            return;
        }
}

// The one guarded way to a seat's player: null for a missing room, a seat number outside the range
// or an empty seat, so callers need only test the result.
SUserInfo* CStateRoom::Occupant(int seat) const
{
    const CRoomState* room = Room();
    return room && seat >= 0 && seat < kSeats ? room->seats[std::size_t(seat)] : nullptr;
}

// Stricter than Occupant: the seat must be marked occupied and the player's room number must match
// this room. The room pointer needs no test of its own, because a non-null occupant already
// implies a room.
bool CStateRoom::IsPresent(int seat) const
{
    const CRoomState* room = Room();
    const SUserInfo* occupant = Occupant(seat);
    return occupant && room->seatStates[std::size_t(seat)] == CRoomState::kSeatOccupied &&
           occupant->roomNumber == room->roomNumber;
}

// The range test keeps a local seat outside the room from counting as host, even if the host seat
// holds the same number.
bool CStateRoom::IsHost() const
{
    const CRoomState* room = Room();
    return room && room->localSeat < kSeats && room->localSeat == room->hostSeat;
}

// Copies the host seat only when it is a dancer's seat; otherwise the last known host is kept.
void CStateRoom::TakeHostSeat()
{
    const CRoomState* room = Room();
    if (room && room->hostSeat < kDancerSeats)
        m_hostSeen = room->hostSeat;
}

// The range test lets OnSeatStateBC pass every seat, onlookers included, though only dancers'
// seats have these marks.
void CStateRoom::ShowSeatMarks(int seat, bool closed)
{
    if (seat < 0 || seat >= kDancerSeats)
        return;
    Show(Numbered("close", seat), closed);
    Show(Numbered("AvatarName", seat), Occupant(seat) != nullptr);
}

// Has the last word on the ready marks and crowns outside the match room, because it runs on each
// quiet update and so overrides what RefreshSeats and RefreshNames left.
void CStateRoom::ShowPresenceMarks()
{
    const CRoomState* room = Room();
    if (!room)
        return;
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        CCtlBase* ready = Numbered("charready", seat);
        CCtlBase* crown = Numbered("master", seat);
        CCtlBase* high[2] = {Numbered("lightha", seat), Numbered("lighthb", seat)};
        CCtlBase* low[2] = {Numbered("lightla", seat), Numbered("lightlb", seat)};
        if (!IsPresent(seat)) {
            for (CCtlBase* mark : {ready, crown, high[0], high[1], low[0], low[1]})
                Show(mark, false);
            continue;
        }
        const SUserInfo* occupant = Occupant(seat);
        // A team number above 3 falls back to 0, since the picture arrays have four entries: team
        // 5 would otherwise read past the end.
        const std::size_t team = occupant->team < 4 ? occupant->team : 0;
        const bool host = seat == room->hostSeat;
        ShowPicture(ready, m_readyPictures[team]);
        // The host gets the crown and no ready mark, even if the ready state is set.
        Show(ready, occupant->readyState && !host);
        ShowPicture(crown, m_crownPictures[team]);
        Show(crown, host);
        // With the host in seat 0 and the local player in seat 2, those two seats show the high
        // pair of lights and the other occupied ones the low pair.
        const bool lit = host || seat == room->localSeat;
        for (int i = 0; i < 2; ++i) {
            Show(high[i], lit);
            Show(low[i], !lit);
        }
    }
}

// Brings the marks, buttons and names into line with the room state. The order matters: the host
// or guest rules come first, the onlooker rules override them, and the rule for server index 5
// overrides both.
void CStateRoom::RefreshSeats()
{
    const CRoomState* room = Room();
    if (!room || !m_built)
        return;
    const bool onlooker = room->localSeat >= kDancerSeats;
    Show(Find("look"), !onlooker);
    Show(Find("play"), onlooker);
    // Dancers are counted by the strict test of IsPresent, onlookers merely by an occupied slot.
    int dancers = 0;
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        ShowSeatMarks(seat, room->seatStates[std::size_t(seat)] == CRoomState::kSeatClosed);
        CCtlBase* pad = Numbered("paduser", seat);
        Show(pad, false);
        if (IsPresent(seat)) {
            const SUserInfo* occupant = Occupant(seat);
            Show(Numbered("charready", seat), occupant->readyState != 0);
            Show(pad, occupant->inputKind == 0);
            ++dancers;
        }
    }
    int onlookers = 0;
    for (int seat = kDancerSeats; seat < kSeats; ++seat)
        onlookers += Occupant(seat) != nullptr;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // With nobody in any seat the whole main screen is disabled until a later refresh finds
    // someone.
    if (dancers == 0 && onlookers == 0) {
        if (ui)
            ui->EnableMainScreen(false);
    } else {
        if (ui)
            ui->EnableMainScreen(true);
        if (IsHost()) {
            ShowEnabled(Find("start"), true);
            ShowEnabled(Find("ready"), false);
            for (const char* name : {"songpre", "songnext", "songselect", "changeroomname"})
                Enable(Find(name), true);
        } else {
            Show(Find("start"), false);
            ShowEnabled(Find("ready"), true);
            Enable(Find("songselect"), false);
            Enable(Find("changeroomname"), false);
            // When the host sets the speed for everybody, a guest's speed buttons are turned off.
            Enable(Find("songpre"), room->hostSetsSpeed == 0);
            Enable(Find("songnext"), room->hostSetsSpeed == 0);
        }
    }
    if (onlooker) {
        // An onlooker can ask to dance only while fewer dancers are present than there are
        // dancers' seats.
        Enable(Find("play"), dancers < kDancerSeats);
        for (const char* name : {"songpre", "songnext", "ready", "songselect", "changeroomname"})
            Enable(Find(name), false);
    } else {
        Enable(Find("look"), true);
    }
    for (const char* name : {"teamA", "teamB", "teamC", "teamFreedom"})
        Enable(Find(name), !room->IsShowTime() && !onlooker);
    // The names are noted while the players are still seated, because OnLeaveRoomBC needs them
    // after the seat has been emptied.
    NoteSeatNames();
    // Must stay after the team buttons were set above, which would otherwise turn them on again.
    if (room->serverIndex == 5)
        for (const char* name : {"songselect", "teamA", "teamB", "teamC", "teamFreedom"})
            Enable(Find(name), false);
    RefreshNames();
}

void CStateRoom::RefreshNames()
{
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* occupant = Occupant(seat);
        auto* name = dynamic_cast<CCtlLabel*>(Numbered("AvatarName", seat));
        if (name) {
            name->SetText(occupant ? occupant->nickname : std::string());
            if (occupant)
                ShowPicture(name, m_teamPictures[occupant->team < 4 ? occupant->team : 0]);
        }
        // The crown is hidden at every refresh; ShowPresenceMarks brings the host's back on its
        // next run.
        Show(Numbered("master", seat), false);
    }
}

// Drops the noted name together with the scene's player. The name must go here, as NoteSeatNames
// does not clear the names of empty seats.
void CStateRoom::ForgetSeat(int seat, bool bothBubbles, bool hideTag)
{
    if (seat < 0 || seat >= kSeats)
        return;
    m_seatNames[std::size_t(seat)].clear();
    if (m_scene)
        m_scene->RemovePlayer(seat, bothBubbles, hideTag);
}

// Empty seats are skipped on purpose: their old name stays until ForgetSeat, so that a leaving
// player can still be announced.
void CStateRoom::NoteSeatNames()
{
    for (int seat = 0; seat < kSeats; ++seat)
        if (const SUserInfo* occupant = Occupant(seat))
            m_seatNames[std::size_t(seat)] = occupant->nickname;
}

void CStateRoom::OnIntoRoomBC(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    // Read only to step past the first byte; the seat is the second one.
    game_msg::U8(in);
    const std::uint8_t seat = game_msg::U8(in);
    if (!in.Ok())
        return;
    RefreshSeats();
    const SUserInfo* entered = Occupant(seat);
    // Without a player in the room state there is neither an actor to add nor a name to announce.
    if (!entered)
        return;
    if (m_scene)
        m_scene->AddPlayer(seat);
    // The wording depends on the seat: dancers enter to play, onlookers to watch.
    m_chat.AddChatLine(CScreenChat::kAllPane,
                       entered->nickname + gbk::FromUtf8(seat < kDancerSeats ? " 进入房间游戏" : " 进入房间旁观"),
                       kNoticeColour);
}

void CStateRoom::OnLeaveRoomBC(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::uint8_t seat = game_msg::U8(in);
    if (!in.Ok())
        return;
    const CRoomState* room = Room();
    if (room && room->hostSeat < kDancerSeats && room->hostSeat != m_hostSeen)
        m_hostSeen = room->hostSeat;
    // The room state has emptied the seat already: the name is the one the
    // seat showed.
    if (seat < kSeats && !m_seatNames[seat].empty()) {
        // The line must be written before ForgetSeat clears the name. A repeated broadcast for the
        // same seat finds the name empty and announces nothing.
        m_chat.AddChatLine(CScreenChat::kAllPane, m_seatNames[seat] + gbk::FromUtf8(" 离开房间"), kNoticeColour);
        ForgetSeat(seat, false, true);
    }
    RefreshSeats();
}

// Reads no message: the seats are taken from the room state, all of them, whichever one changed.
void CStateRoom::OnSeatStateBC()
{
    const CRoomState* room = Room();
    if (!room)
        return;
    for (int seat = 0; seat < kSeats; ++seat)
        switch (room->seatStates[std::size_t(seat)]) {
        case CRoomState::kSeatOpen: ShowSeatMarks(seat, false); break;
        case CRoomState::kSeatClosed: ShowSeatMarks(seat, true); break;
        case CRoomState::kSeatRemoved:
            // A removed dancer may have been the host, so the remembered host seat is taken anew.
            if (seat < kDancerSeats)
                TakeHostSeat();
            ForgetSeat(seat, true, true);
            RefreshSeats();
            ShowSeatMarks(seat, false);
            break;
        default: break;
        }
}

void CStateRoom::OnChangeSeatBC(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::uint8_t from = game_msg::U8(in);
    const std::uint8_t to = game_msg::U8(in);
    // The third byte is not used, but it must be there: a shorter payload fails the test below and
    // the broadcast is ignored.
    game_msg::U8(in);
    if (!in.Ok())
        return;
    const CRoomState* room = Room();
    if (!room)
        return;
    // The camera is reset only when the local player's seat is one of the two involved.
    if (m_scene && (room->localSeat == from || room->localSeat == to))
        m_scene->ResetCamera();
    Show(Find("look"), room->localSeat < kDancerSeats);
    Show(Find("play"), room->localSeat >= kDancerSeats);
    // The host may have left this seat, so the remembered host is brought up to date.
    if (from < kDancerSeats)
        TakeHostSeat();
    // The old seat is forgotten before the actors are rebuilt and the names noted again, so that
    // nothing of the former occupant remains there.
    if (from < kSeats)
        ForgetSeat(from, true, false);
    if (m_scene)
        m_scene->BuildActors();
    RefreshSeats();
    // Comes after BuildActors, which provides the actor to be placed.
    if (m_scene)
        m_scene->PlaceDancer(to);
    for (int seat = 0; seat < kDancerSeats; ++seat)
        Show(Numbered("AvatarName", seat), Occupant(seat) != nullptr);
}

void CStateRoom::OnRoomChatAck(CMsg& message)
{
    // Black-listed senders are dropped; everything else is filtered and
    // shown in the one pane (the speaker's bubble comes with the scene).
    const auto line = m_chat.OnRoomChat(message);
    if (!line || !m_scene)
        return;
    // Onlookers' lines are in the pane alone.
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* occupant = Occupant(seat);
        CRoomActor* actor = m_scene->GetActor(seat);
        // The speaker is found by nickname among the dancers, since the line carries the sender's
        // name and no seat is read from it.
        if (occupant && actor && occupant->nickname == line->sender) {
            actor->ShowChat(line->text);
            actor->PlayChatAction(line->text);
        }
    }
}

void CStateRoom::OnItemListAck()
{
    SUserInfo* local = nullptr;
    if (CPlayerMgr* players = CPlayerMgr::GetInstance())
        local = players->GetLocalPlayer();
    if (!local)
        return;
    screen_ui::ApplyItemList(*local);
    // Follows the item list because the button has to reflect what the player now holds.
    m_chat.RefreshSpeakerButton();
}

// A built room offers each message first to the chat, then to the form's own handler; the switch
// sees only what both declined. The open dialogs below get their turn in any case, even for
// messages already handled.
void CStateRoom::OnMessage(CMsg& message)
{
    const std::uint16_t id = message.GetID();
    if (m_built && !m_chat.OnMessage(message) && !OnFormMessage(message)) {
        switch (id) {
        case kMsgTipAck: OnTipAck(message); break;
        case kMsgRoomNameAck:
            if (auto* label = Find<CCtlLabel>("roomname"))
                if (const CRoomState* room = Room())
                    label->SetText(room->renamedTitle);
            break;
        case kMsgIntoRoomBCAck: OnIntoRoomBC(message); break;
        case kMsgRoomLeaveAck: OnLeaveRoomAck(message); break;
        case kMsgRoomLeaveBCAck: OnLeaveRoomBC(message); break;
        case kMsgSeatStateBCAck: OnSeatStateBC(); break;
        // A reset of the seats ends the room for this player, so the screen goes back to the lobby
        // without a leave request.
        case kMsgSeatsResetBCAck: LeaveToLobby(); break;
        case kMsgRoomChatAck: OnRoomChatAck(message); break;
        case kMsgReturnRoomAck: OnReturnRoomAck(); break;
        case kMsgChangeSeatBCAck: OnChangeSeatBC(message); break;
        case kMsgMusicChangeBCAck: OnMusicChangeBC(); break;
        case kMsgSceneChangeBCAck:
            if (const CRoomState* room = Room())
                SetScene(room->sceneId, room->sceneOption != 0);
            break;
        case kMsgTeamChangeBCAck: OnTeamChangeBC(message); break;
        case kMsgModeChangeBCAck: OnModeChangeBC(message); break;
        case kMsgReadyBCAck: RefreshSeats(); break;
        // The plain and the extended start share one handler; the flag tells it which of the two
        // arrived.
        case kMsgGameStartAck: OnGameStartAck(message, false); break;
        case kMsgGameStartTeamAck: OnGameStartTeamAck(message); break;
        case kMsgGameStartExAck: OnGameStartAck(message, true); break;
        case kMsgItemListAck: OnItemListAck(); break;
        case kMsgAvatarChangeBCAck:
            if (m_scene)
                m_scene->OnAvatarChangeBC(message);
            break;
        case kMsgPlayerActionAck:
            if (m_scene)
                m_scene->OnPlayerActionAck(message);
            break;
        default: break;
        }
    } else if (!m_built && id == kMsgRoomLeaveAck) {
        // A room that was never built still has to process the answer to leaving, or m_leaving
        // would stay set and the lobby would not be requested.
        OnLeaveRoomAck(message);
    }
    // The song choice and the invitation take the answers to what they
    // asked.
    if (CMusicSelDlg* songs = MusicSel()) {
        message.Clear();
        songs->OnMessage(message);
    }
    if (auto* profile = static_cast<CPlayerInformationDlg*>(m_dialogs[kProfileDlg])) {
        message.Clear();
        profile->OnMessage(message);
    }
    if (auto* invite = static_cast<CInviteDlg*>(m_dialogs[kInviteDlg])) {
        message.Clear();
        invite->OnMessage(message);
    }
    if (auto* bag = static_cast<CItemDlg*>(m_dialogs[kItemDlg])) {
        message.Clear();
        bag->OnMessage(message);
    }
}
