// The lobby's life cycle, its messages, the player's panel, the item-list
// refresh, the mail check and the notices; the room list and the ways into
// a room are in StateLobbyRooms.cpp.
#include "State/StateLobby.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/Delegate.h"
#include "2DControl/DlgBase.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "State/ScreenMsg.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/InputMap.h"
#include "System/RenderQueue.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "dialogs/AddFriendDlg.h"
#include "dialogs/FriendNoticeDlg.h"
#include "dialogs/ItemDlg.h"
#include "dialogs/MailDlg.h"
#include "dialogs/OptionDlg.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/PlayerInformationDlg.h"
#include "dialogs/PlayerListMsg.h"
#include "dialogs/QuickIntoDlg.h"
#include "dialogs/RoomCreateDlg.h"
#include "game/ExpTable.h"
#include "game/FamilyInfo.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/RoomModes.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr std::int32_t kScreenEffectId = 73;
constexpr std::int32_t kHelpPage = 5, kOperatorPage = 7;
// The box result that OnNoticeAnswer takes as consent to open the mailbox.
constexpr int kYes = 3;

const std::vector<std::string> kOpening = {"tranwin11", "tranwin21", "tranwin31", "tranwin41"};
const std::vector<std::string> kClosing = {"tranwin12", "tranwin22", "tranwin32", "tranwin42"};

using screen_ui::Show;

// Visibility and input go together here, so a hidden control is also disabled. A null control is
// ignored, which lets callers pass one the layout does not have.
void ShowEnabled(CCtlBase* control, bool shown)
{
    if (!control)
        return;
    control->SetVisible(shown);
    control->SetEnabled(shown);
}

using screen_ui::SetText;

// The 64-bit parameter takes signed and unsigned 32-bit values alike without changing their sign.
// A label the layout lacks is passed over.
void SetNumber(const char* name, std::int64_t value)
{
    if (auto* label = screen_ui::Find<CCtlLabel>(name))
        label->SetText(std::to_string(value));
}

using screen_ui::LocalPlayer;

} // namespace

using screen_ui::Find;

namespace {
const CStateLobby::SForm kLobbyForm{kStateLobby, "Lobby", kStateRoom, false};
}

CStateLobby::CStateLobby() : CStateLobby(kLobbyForm) {}

// Members are built in the order the class declares them, so m_filter exists before m_chat is
// given it. Keep m_filter declared first.
CStateLobby::CStateLobby(const SForm& form) : m_form(form), m_chat(m_filter)
{
    // The flag is copied now because Load2DInterface sets it back to 0. SendEntryRequests later
    // reads the copy and leaves out the lobby value request when it was set.
    if (const CGameConfig* config = CGameConfig::GetInstance())
        m_skipLobbyValue = config->m_openOptionsFlag;
    // Counting starts at construction because the entry code sends its own mail check. The first
    // periodic one is due a full interval later.
    if (const CFrameTimer* frame = CFrameTimer::GetInstance())
        m_lastMailCheck = frame->GetNow();
    m_invitation.canAnswer = [this] { return !m_change.IsPending(); };
    // Only the room number is stored here. TickDialogs picks it up when the password dialog closes
    // and enters that room with the typed password.
    m_invitation.askPassword = [this](std::uint32_t room) {
        m_passwordRoom = room;
        if (!m_dialogs[kPasswordDlg])
            m_dialogs[kPasswordDlg] = new CPasswordDlg;
    };
    // An invitation that needs no password goes through the same EnterRoom as the others, with an
    // empty string.
    m_invitation.enter = [this](std::uint32_t room) { EnterRoom(room, ""); };
}

CStateLobby::~CStateLobby() { DeleteDialogs(); }

// Counterpart of Leave, which keeps these two folders loaded when the next screen is the server
// selection. Coming back from there, nothing is loaded again.
void CStateLobby::PreLoad()
{
    const CStateMgr* states = CStateMgr::GetInstance();
    if (states && states->GetPrevStateId() == kStateLobbySel)
        return;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(PictureFolder());
        pictures->LoadPics("lobbysel\\");
    }
}

// Turns the form's folder into the picture manager's spelling, so "Lobby" becomes "lobby\". The
// lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string CStateLobby::PictureFolder() const
{
    std::string folder = m_form.folder;
    std::transform(folder.begin(), folder.end(), folder.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return folder + "\\";
}

// The layout must exist before BindControls looks up its controls by name, so CreateStateScreen
// comes first. The chat is bound last, once the expression picker it is given has been created.
void CStateLobby::Load2DInterface()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    SetArcFolder("Datas\\UI.bin");
    ui->CreateStateScreen(m_form.screen);
    ui->EnableMainScreen(false);
    if (m_form.match) {
        if (auto* bonus = Find<CCtlNumLabel>("bonus"))
            bonus->SetNumber(0);
        // The match lobby offers no web pages and no help.
        Show(Find("web1"), false);
        if (CCtlBase* help = Find("help"))
            help->SetEnabled(false);
    } else {
        Show(Find("xmas0"), false);
        Show(Find("xmas1"), false);
        Show(Find("normal"), true);
        // Without a room state the labels fall back to the dance mat text, the name of server
        // group 0 and an empty channel.
        const CRoomState* room = CRoomState::GetInstance();
        SetText("gamemode", gbk::FromUtf8(room && room->keyboardMode == kInputKeyboard ? "键盘" : "跳舞毯"));
        SetText("server", std::string(ServerGroupName(room ? room->serverIndex : 0)));
        SetText("channel", room ? room->channelName : std::string());
    }

    BindControls();
    if (m_form.match)
        BindMatchRoomCells();
    else
        BindRoomCells();
    if (auto* avatar = Find<CCtlAvtShow>("AvatarShow"))
        avatar->SetPlacement(D3DXVECTOR3(0, -10, 0), 2.8f);

    SetArcFolder("Datas\\UI.bin");
    ui->CreatePopMenu((std::string(m_form.folder) + "\\LobbyPopMenu.xml").c_str());
    m_picker.CreateInLobby(Find("popexp"));
    m_chat.Bind(&m_picker);

    // The flag works once: it is cleared as the option dialog opens, so the next entry does not
    // open it again unless something sets it anew.
    if (CGameConfig* config = CGameConfig::GetInstance(); config && config->m_openOptionsFlag) {
        config->m_openOptionsFlag = 0;
        m_dialogs[kOptionDlg] = new COptionDlg;
    }
}

void CStateLobby::BindControls()
{
    // Binds a handler to a named control and returns the control, or null when the layout has
    // none. A missing button is therefore skipped and does not stop the rest from being bound.
    const auto click = [&](const char* name, void (CStateLobby::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    if (m_form.match) {
        click("returnlubbysel", &CStateLobby::OnScreenButton);
        for (const char* name : {"AddFriend", "NotesButton", "NotesButtonFlash", "ItemsButton", "DetailButton", "setting"})
            click(name, &CStateLobby::OnDialogButton);
    } else {
        for (const char* name : {"web1", "entershop", "community", "help", "returnlubbysel"})
            click(name, &CStateLobby::OnScreenButton);
        for (const char* name : {"AddFriend", "createroom", "NotesButton", "NotesButtonFlash", "ItemsButton",
                                 "DetailButton", "qiuckintoroom", "setting"})
            click(name, &CStateLobby::OnDialogButton);
    }
    m_showWaiting = Find<CCtl3StateButton>("showwaitroom");
    m_showAll = Find<CCtl3StateButton>("showallroom");
    click("showwaitroom", &CStateLobby::OnViewButton);
    click("showallroom", &CStateLobby::OnViewButton);
    m_roomScroll = Find<CCtlScrollBar>("roomscroll");
    if (m_roomScroll)
        m_roomScroll->GetPositionList().Add(MakeDelegate(this, &CStateLobby::OnRoomScroll));
    // The match lobby has two of the three panels.
    const char* panels[3] = {"win1", "win3", m_form.match ? "" : "win4"};
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        m_panels[i] = *panels[i] ? Find(panels[i]) : nullptr;
        if (m_panels[i])
            m_panels[i]->GetWheelTargetList().Add(MakeDelegate(this, &CStateLobby::OnPanelPress));
    }
    // Closing effects go first, opening effects second. Both lists have the same type, so swapping
    // them would still compile.
    m_change.Bind(kClosing, kOpening);
    m_users.SetMatchForm(m_form.match);
    m_users.Bind(std::string(m_form.folder) + "\\");
    // Prepares the chat line for a whisper: picking "Ann" puts "[Ann] " into the edit box, ready
    // for the text.
    m_users.onWhisper = [this](const std::string& name) { m_chat.SetEditText("[" + name + "] "); };
    m_users.onProfile = [this](const std::string& name) { OpenProfile(name); };
    m_users.onFriendNotices = [this] {
        if (!m_dialogs[kFriendNoticeDlg] && !m_change.IsPending())
            m_dialogs[kFriendNoticeDlg] = new CFriendNoticeDlg;
    };

    // Blanks the player's panel so that the layout's own texts do not show until OnPlayerInfoAck
    // fills in every one of these labels.
    for (const char* name : {"charname", "charlevel", "charscore", "charM", "charG", "charP", "charY", "charrank",
                             "charwinrate", "charduanwei", "charperformance"})
        SetText(name, "");
    const CFriendNoticeQueue* notices = CFriendNoticeQueue::GetInstance();
    Show(Find("FriendNotice"), notices && notices->GetCount() >= 1);
    m_mailButton = Find("NotesButton");
    m_mailFlash = Find("NotesButtonFlash");
    ShowEnabled(m_mailFlash, false);
    // The waiting-rooms button starts ticked but hidden, and the all-rooms button starts unticked.
    if (m_showWaiting) {
        m_showWaiting->SetTicked(true);
        m_showWaiting->SetVisible(false);
    }
    if (m_showAll)
        m_showAll->SetTicked(false);
}

// Old room and player data are dropped before any request is sent, so the reset cannot wipe out an
// answer. The wait box goes up after the requests and stays until OnItemListAck closes it.
void CStateLobby::Initialize()
{
    if (m_form.match) {
        InitializeMatch();
        return;
    }
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CGameConfig* config = CGameConfig::GetInstance();
    if (config)
        config->m_tutorialProgress = 255;
    ResetForEntry();
    SetArcFolder("Datas\\UI.bin");
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    TakeCellPictures();
    m_effect.Start(kScreenEffectId, CEffect::kAlways, 2, 0, nullptr, nullptr);
    m_effect.SetTransform(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 90, 0), D3DXVECTOR3(10, 10, 15));
    ShowRooms(0);

    SendEntryRequests();
    if (CGameNetHandler* net = screen_ui::Net()) {
        // A download cut short on an earlier visit is not continued.
        if (config)
            config->StartServerConfigExchange();
        CMsg request;
        // The request carries the configuration value held here, or -1 when there is no
        // configuration object.
        screen_msg::WriteServerConfigReq(request, config ? config->m_configValue : -1);
        net->Send(&request, true, 0);
    }
    screen_ui::SendEmpty(kMsgBlackListReq, true);
    SendMailCheck();

    screen_ui::ShowBox(0, gbk::FromUtf8("与服务器连接中……"));
    if (ui) {
        ui->ReverseFade();
        ui->EnableMainScreen(false);
    }
    CLobbyScreenChange::PlayScreenSound();
    // The lobby tune is started only on return from the room, the game or the shop. Coming from
    // any other screen, the music is left as it is.
    if (const CStateMgr* states = CStateMgr::GetInstance()) {
        const std::int32_t previous = states->GetPrevStateId();
        if (previous == kStateRoom || previous == kStateGameplay || previous == kStateShop)
            if (CSoundMgr* sound = CSoundMgr::GetInstance())
                sound->PlayBgm(0, 1);
    }
}

// Same order as the channel lobby's entry: reset, pictures, requests, wait box. It fills no room
// cells, starts no screen effect and asks for neither the server configuration nor the black list.
// Its music starts whatever screen came before.
void CStateLobby::InitializeMatch()
{
    // The match lobby keeps the tutorial byte as it is, and the archive
    // folder the layout's building set.
    ResetForEntry();
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    TakeCellPictures();

    SendEntryRequests();
    SendMailCheck();
    screen_ui::SendEmpty(kMsgMatchRankReq, true);

    screen_ui::ShowBox(0, gbk::FromUtf8("与服务器连接中……"));
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui) {
        ui->ReverseFade();
        ui->EnableMainScreen(false);
    }
    CLobbyScreenChange::PlayScreenSound();
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayBgm(1, 1);
    // The match information last, once everything else has been asked for.
    screen_ui::SendEmpty(kMsgMatchInfoReq, true);
    // The main screen was disabled for the fade above and is enabled again here, whereas
    // Initialize leaves it disabled.
    if (ui)
        ui->EnableMainScreen(true);
}

// The item list is missing here on purpose: OnMailCheckAck asks for it once the mail answer is in.
// The lobby value is left out when the options flag was set at construction.
void CStateLobby::SendEntryRequests()
{
    using screen_ui::SendEmpty;
    SendEmpty(kMsgPlayerInfoReq, true);
    if (!m_skipLobbyValue)
        SendEmpty(kMsgLobbyValueReq, true);
    SendEmpty(kMsgUserListReq, true);
    SendEmpty(kMsgRoomListReq, true);
    SendEmpty(kMsgFriendListReq, true);
}

// Must run before the entry requests, since it empties the room state and the player list.
void CStateLobby::ResetForEntry()
{
    if (CRoomState* room = CRoomState::GetInstance())
        room->Reset();
    if (CPlayerMgr* players = CPlayerMgr::GetInstance())
        players->Clear();
}

// Fetches the handles once per entry so that cells can be drawn without looking pictures up by
// name. The level pictures run backwards: index 0 is Lobby126, index 2 is Lobby124. In the match
// form the level handles stay 0.
void CStateLobby::TakeCellPictures()
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!pictures)
        return;
    const std::string folder = std::string(m_form.folder) + "\\";
    if (!m_form.match) {
        m_emptyLevel = pictures->GetPic(folder + "Lobby123.an");
        m_levelPictures[0] = pictures->GetPic(folder + "Lobby126.an");
        m_levelPictures[1] = pictures->GetPic(folder + "Lobby125.an");
        m_levelPictures[2] = pictures->GetPic(folder + "Lobby124.an");
    }
    m_maleFigure = pictures->GetPic(folder + "player_male.an");
    m_femaleFigure = pictures->GetPic(folder + "player_female.an");
    m_emptyFigure = pictures->GetPic(folder + "empty.an");
}

void CStateLobby::SendMailCheck()
{
    if (CGameNetHandler* net = screen_ui::Net()) {
        CMsg request;
        screen_msg::WriteMailCheckReq(request);
        net->Send(&request, true, 0);
    }
}

void CStateLobby::Leave()
{
    if (CMailList* mail = CMailList::GetInstance())
        mail->Clear();
    m_chat.Leave();
    // By the time Leave runs, the state manager already reports the next screen as the current
    // one, and this code depends on that. Without a manager the next screen counts as none and the
    // pictures are unloaded.
    const CStateMgr* states = CStateMgr::GetInstance();
    const std::int32_t next = states ? states->GetCurrentStateId() : kStateNone;
    // One more screen keeps the pictures in memory besides server selection and login: the shop
    // for the channel lobby, the web page for the match lobby.
    const std::int32_t kept = m_form.match ? kStateWeb : kStateShop;
    if (next != kStateLobbySel && next != kStateLogin && next != kept)
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
            pictures->UnloadPics(PictureFolder());
            pictures->UnloadPics("lobbysel\\");
        }
    m_effect.Stop();
}

// Dialogs are ticked first, so a room entry or a screen change they cause is seen by m_change in
// the same update. The opening effects wait for the first update and start only once, guarded by
// m_firstUpdateDone.
void CStateLobby::OnUpdate()
{
    TickDialogs();
    if (!m_firstUpdateDone) {
        m_firstUpdateDone = 1;
        m_change.StartOpening();
    }
    m_change.Tick();
    // The closing effects are done. Dialogs are deleted and the server is told of the channel exit
    // before Complete hands over to the next screen.
    if (m_change.IsReady()) {
        DeleteDialogs();
        if (m_change.GetNext() == kStateLobbySel)
            screen_ui::SendEmpty(kMsgChannelExitReq, true);
        m_change.Complete();
    }
}

void CStateLobby::TickDialogs()
{
    // Each open dialog in the screen's order; a closed one is acted on and
    // deleted.
    const auto tick = [this](Dialog slot) {
        CDlgBase* dialog = m_dialogs[slot];
        if (!dialog)
            return false;
        dialog->Tick();
        return dialog->IsClosed();
    };
    // Clearing the slot lets the same kind of dialog be opened again, even later in this pass.
    const auto drop = [this](Dialog slot) {
        delete m_dialogs[slot];
        m_dialogs[slot] = nullptr;
    };
    // The whisper text is polled on every tick, so it reaches the chat line while the profile may
    // still be open. The mail receiver is copied out before drop deletes the dialog, and the
    // mailbox opened for it is ticked further down in the same pass.
    if (auto* profile = static_cast<CPlayerInformationDlg*>(m_dialogs[kProfileDlg])) {
        profile->Tick();
        std::string whisper;
        if (profile->GetWhisperText(whisper))
            m_chat.SetEditText(whisper);
        if (profile->IsClosed()) {
            std::string receiver;
            const bool mail = profile->GetMailReceiver(receiver);
            drop(kProfileDlg);
            if (mail)
                if (CMailDlg* mailbox = OpenMail())
                    mailbox->SetMailAddress(receiver);
        }
    }
    for (const Dialog slot : {kOptionDlg, kAddFriendDlg})
        if (tick(slot))
            drop(slot);
    if (tick(kMailDlg)) {
        // The flashing button is worked out afresh from the headers when the mailbox closes: one
        // mail with readFlag 0 is enough to keep it flashing.
        bool unread = false;
        if (const CMailList* mail = CMailList::GetInstance())
            for (const SMailHeader& header : mail->Mails())
                unread = unread || header.readFlag == 0;
        ShowMailButton(unread);
        drop(kMailDlg);
    }
    // CheckMail empties the mail list, so it is held back while a mailbox is open.
    if (!m_dialogs[kMailDlg])
        CheckMail();
    if (tick(kFriendNoticeDlg)) {
        // The notice button stays as long as notices are queued, so closing the dialog with some
        // left keeps it in view.
        const CFriendNoticeQueue* notices = CFriendNoticeQueue::GetInstance();
        if (!notices || notices->GetCount() == 0)
            Show(Find("FriendNotice"), false);
        drop(kFriendNoticeDlg);
    }
    if (tick(kQuickIntoDlg)) {
        const auto* quick = static_cast<CQuickIntoDlg*>(m_dialogs[kQuickIntoDlg]);
        if (quick->IsChosen()) {
            m_quickJoin.Start(quick->GetChosenMode(), quick->GetChosenSubMode());
            RunQuickJoin();
        }
        drop(kQuickIntoDlg);
    }
    if (tick(kRoomCreateDlg))
        drop(kRoomCreateDlg);
    if (tick(kPasswordDlg)) {
        // The password is taken out before the dialog goes. An empty one means no attempt to
        // enter. EnterRoom gets a pointer into the text, so WipeText must come after it.
        EditText password = static_cast<CPasswordDlg*>(m_dialogs[kPasswordDlg])->TakePassword();
        if (!password.empty())
            EnterRoom(m_passwordRoom, password.c_str());
        WipeText(password);
        drop(kPasswordDlg);
    }
    if (tick(kItemDlg))
        drop(kItemDlg);
}

// Asks for the mail headers again once kMailCheckMs has passed: 300000 ms is five minutes. The
// headers held so far are then dropped to make way for the answer.
void CStateLobby::CheckMail()
{
    const CFrameTimer* frame = CFrameTimer::GetInstance();
    if (!frame || !CTimer::HasElapsed(*frame, m_lastMailCheck, kMailCheckMs, 1))
        return;
    SendMailCheck();
    if (CMailList* mail = CMailList::GetInstance())
        mail->Clear();
}

// Each slot is set to null after the delete, so the destructor can call this again after OnUpdate
// has done so without deleting anything twice.
void CStateLobby::DeleteDialogs()
{
    for (CDlgBase*& dialog : m_dialogs) {
        delete dialog;
        dialog = nullptr;
    }
}

// One press closes one dialog. Close leaves it in its slot, and TickDialogs reads its result and
// deletes it on the next update. Only with every slot empty does Escape leave the lobby.
void CStateLobby::OnEscape()
{
    for (CDlgBase* dialog : m_dialogs)
        if (dialog) {
            dialog->Close();
            return;
        }
    OnReturn();
}

void CStateLobby::OnReturn() { RequestScreen(kStateLobbySel, gbk::FromUtf8("退回服务器选择界面……")); }

// The main screen is disabled only when m_change accepts the request. A refused one leaves the
// controls as they were.
void CStateLobby::RequestScreen(std::int32_t next, const std::string& waitText)
{
    if (!m_change.Request(next, waitText))
        return;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(false);
}

// One handler serves all buttons that lead to another screen and tells them apart by control name.
// The names, odd spellings included, must match those in BindControls and in the layout.
void CStateLobby::OnScreenButton(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender)
        return;
    const std::string& name = sender->GetName();
    CGameConfig* config = CGameConfig::GetInstance();
    if (name == "returnlubbysel") {
        OnReturn();
    } else if (name == "help") {
        if (config)
            config->m_webPageSelector = kHelpPage;
        RequestScreen(kStateWeb, {});
    } else if (name == "web1") {
        // The selector and the query are set before the web screen is requested. For an account
        // named "abc" the query is "id=abc".
        if (config) {
            config->m_webPageSelector = kOperatorPage;
            config->m_webQuery = "id=" + config->m_accountName;
        }
        RequestScreen(kStateWeb, {});
    } else if (name == "entershop") {
        RequestScreen(kStateShop, {});
    } else if (name == "community") {
        RequestScreen(kStateCommunity, {});
    }
}

// Nothing opens once a screen change is pending, because OnUpdate deletes every dialog when that
// change is ready. A button whose dialog is already open does nothing.
void CStateLobby::OnDialogButton(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender || m_change.IsPending())
        return;
    const std::string& name = sender->GetName();
    if (name == "createroom") {
        // A room can be created only after the room list has arrived in full.
        if (m_rooms.IsComplete() && !m_dialogs[kRoomCreateDlg])
            m_dialogs[kRoomCreateDlg] = new CRoomCreateDlg;
    } else if (name == "qiuckintoroom") {
        // Quick join is refused while the answer to an earlier attempt to enter is still awaited.
        if (!m_joinPending && !m_dialogs[kQuickIntoDlg])
            m_dialogs[kQuickIntoDlg] = new CQuickIntoDlg;
    } else if (name == "NotesButton" || name == "NotesButtonFlash") {
        OpenMail();
    } else if (name == "AddFriend") {
        if (!m_dialogs[kAddFriendDlg])
            m_dialogs[kAddFriendDlg] = new CAddFriendDlg;
    } else if (name == "setting") {
        if (!m_dialogs[kOptionDlg])
            m_dialogs[kOptionDlg] = new COptionDlg;
    } else if (name == "DetailButton") {
        if (const SUserInfo* local = LocalPlayer())
            OpenProfile(local->nickname);
    } else if (name == "ItemsButton") {
        if (!m_dialogs[kItemDlg])
            m_dialogs[kItemDlg] = new CItemDlg;
    }
}

void CStateLobby::OpenProfile(const std::string& nickname)
{
    if (!m_dialogs[kProfileDlg] && !m_change.IsPending() && !nickname.empty())
        m_dialogs[kProfileDlg] = new CPlayerInformationDlg(nickname);
}

// Returns the open mailbox or a new one, so callers get a usable pointer either way. The cast
// holds because this is the only place that fills the slot, and it puts in a CMailDlg.
CMailDlg* CStateLobby::OpenMail()
{
    if (!m_dialogs[kMailDlg])
        m_dialogs[kMailDlg] = new CMailDlg;
    return static_cast<CMailDlg*>(m_dialogs[kMailDlg]);
}

// The flashing and the plain button swap places: one is shown and enabled while the other is
// hidden and disabled.
void CStateLobby::ShowMailButton(bool flashing)
{
    ShowEnabled(m_mailFlash, flashing);
    ShowEnabled(m_mailButton, !flashing);
}

// Gives the mouse wheel to the pressed panel and takes it from the others. The cast yields null
// for an empty slot or a control that is not a CCtlStatic, and those are skipped.
void CStateLobby::OnPanelPress(CCtlBase* panel)
{
    for (CCtlBase* each : m_panels)
        if (auto* window = dynamic_cast<CCtlStatic*>(each))
            window->SetWheelTargetsActive(each == panel);
}

void CStateLobby::OnNoticeAnswer(int result)
{
    if (result == kYes)
        OpenMail();
}

void CStateLobby::OnInviteAnswer(int result) { m_invitation.OnAnswer(result); }

// The chat has first claim: what it handles never reaches the switch. Open mail, profile and item
// dialogs are offered every message all the same. Clear is called before each of them because an
// earlier reader may already have read from the message.
void CStateLobby::OnMessage(CMsg& message)
{
    if (!m_chat.OnMessage(message)) {
        switch (message.GetID()) {
        case kMsgPlayerInfoAck: OnPlayerInfoAck(); break;
        case kMsgRoomListAck:
        case kMsgRoomAddBC:
        case kMsgRoomDelBC:
        case kMsgRoomStateBC:
        case kMsgRoomUpdateBC: OnRoomListMessage(message); break;
        case kMsgCreateRoomAck: OnCreateRoomAck(message); break;
        case kMsgIntoRoomAck: OnIntoRoomAck(message); break;
        case kMsgServerConfigAck:
            // The match lobby never downloads the server configuration.
            if (CGameConfig* config = CGameConfig::GetInstance(); config && !m_form.match) {
                message.Clear();
                config->OnServerConfigMsg(&message);
            }
            break;
        case kMsgLobbyValueAck:
            // The value is only stored here, and ShowNotices tells the player of it when the item
            // list arrives. An answer that cannot be read leaves the old value.
            if (const auto ack = screen_msg::ReadLobbyValueAck(message); ack.read)
                m_levelPrize = std::int32_t(ack.value);
            break;
        case kMsgLobbyValue2Ack:
            if (const auto ack = screen_msg::ReadLobbyValueAck(message); ack.read)
                m_onlinePrize = std::int32_t(ack.value);
            break;
        case kMsgMailCheckAck: OnMailCheckAck(message); break;
        case kMsgItemListAck: OnItemListAck(); break;
        case kMsgFriendNotice: Show(Find("FriendNotice"), true); break;
        case kMsgInviteAck:
            // The match lobby takes no invitations.
            if (!m_form.match)
                m_invitation.OnInviteAck(message);
            break;
        // Whatever has no case of its own goes to the user lists.
        default: m_users.OnMessage(message); break;
        }
    }
    if (auto* mailbox = static_cast<CMailDlg*>(m_dialogs[kMailDlg])) {
        message.Clear();
        mailbox->OnMessage(message);
    }
    if (auto* profile = static_cast<CPlayerInformationDlg*>(m_dialogs[kProfileDlg])) {
        message.Clear();
        profile->OnMessage(message);
    }
    if (auto* bag = static_cast<CItemDlg*>(m_dialogs[kItemDlg])) {
        message.Clear();
        bag->OnMessage(message);
    }
}

// Keeps the bar within its range whatever ExpProgress returns: 130 becomes 100 and -5 becomes 0.
std::int32_t CStateLobby::ExpBarPosition(std::uint32_t level, std::uint32_t experience)
{
    return std::int32_t(std::clamp<std::int64_t>(ExpProgress(level, experience), 0, 100));
}

// The counts are added as doubles, so three large 32-bit values cannot overflow. With 3 wins, 1
// draw and 4 losses the result is 3 / 8, shown as "37.50%". Without games the division is skipped
// and the text is "0.00%".
std::string CStateLobby::WinRateText(std::uint32_t wins, std::uint32_t draws, std::uint32_t losses)
{
    const double games = double(wins) + double(draws) + double(losses);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", games > 0 ? double(wins) / games * 100.0 : 0.0);
    return text;
}

void CStateLobby::OnPlayerInfoAck()
{
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    if (CInputMap* keys = CInputMap::GetInstance())
        keys->SetDeviceFilter(local->inputKind == kInputKeyboard ? 0 : 0x8000);
    SetText("charname", local->nickname);
    SetNumber("charlevel", local->level);
    SetNumber("charscore", local->experience);
    SetNumber("charM", local->mCoins);
    SetNumber("charG", local->gCoins);
    SetNumber("charP", local->pPoints);
    SetNumber("charY", local->lotteryTickets);
    SetNumber("charduanwei", local->danGrade);
    SetText("charwinrate", WinRateText(local->wins, local->draws, local->losses));
    // With 3 wins, 1 draw and 4 losses this reads "3胜 1平 4负".
    SetText("charperformance", std::to_string(local->wins) + gbk::FromUtf8("胜 ") + std::to_string(local->draws) +
                                   gbk::FromUtf8("平 ") + std::to_string(local->losses) + gbk::FromUtf8("负"));
    // Rank 0 stands for a player who is not on the leaderboard and is shown as words instead of a
    // number.
    SetText("charrank", local->leaderboardRank != 0 ? std::to_string(local->leaderboardRank)
                                                    : gbk::FromUtf8("排行榜外"));
    if (auto* bar = Find<CCtlProgressBar>("exp_progress"))
        bar->SetPos(ExpBarPosition(local->level, local->experience));
}

// The last step of the entry: applies the items, refreshes what depends on them, closes the wait
// box and dresses the avatar. It also runs for later item lists, such as those the match lobby
// requests after each mail check.
void CStateLobby::OnItemListAck()
{
    SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    const bool male = local->sex == 1;
    const std::int32_t bagItems = screen_ui::ApplyItemList(*local);
    if (CPlayerMgr* players = CPlayerMgr::GetInstance())
        players->bagItemCount = bagItems;
    m_chat.RefreshSpeakerButton();
    m_users.RefreshLocalMark(*local);
    // With the item dialog open, the top dialog may be that one and not the wait box, so nothing
    // is closed.
    if (!m_dialogs[kItemDlg])
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
    if (auto* avatar = Find<CCtlAvtShow>("AvatarShow")) {
        // The archive folder is a shared setting. It points to the avatar archive only while the
        // model and its motion are loaded, and must go back to the UI archive for whatever is
        // loaded next.
        SetArcFolder("Datas\\Avatar.bin");
        avatar->SetModel(CreateAvatar(*local), male);
        avatar->SetMotion(3, true);
        SetArcFolder("Datas\\UI.bin");
    }
    // Comes after CloseTopDialog, which would otherwise take down the notice just shown.
    ShowNotices();
}

// Shows at most one notice per call, level prize first, then online time, then mail. The others
// keep their values and wait for the next item list. With a mailbox or item dialog open, nothing
// is shown and nothing is used up.
void CStateLobby::ShowNotices()
{
    if (m_dialogs[kMailDlg] || m_dialogs[kItemDlg])
        return;
    const auto ask = [this](const std::string& text) {
        screen_ui::ShowBox(4, text);
        // The handler is added after ShowBox, to the box now on display, so that the answer
        // reaches OnNoticeAnswer.
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            if (CMessageBoxDlg* box = ui->GetMessageBox())
                box->GetResultList().Add(MakeDelegate(this, &CStateLobby::OnNoticeAnswer));
    };
    const std::string sent = gbk::FromUtf8("，我们已将您的奖品通过短信发送给您，请注意查收！");
    if (m_levelPrize != -1) {
        const std::string text =
            gbk::FromUtf8("恭喜您，您的等级达到") + std::to_string(m_levelPrize) + gbk::FromUtf8("级") + sent;
        ShowMailButton(true);
        // Back to -1, meaning no prize, so that each prize is told once. The text already holds
        // the number: a value of 10 gives "等级达到10级".
        m_levelPrize = -1;
        ask(text);
    } else if (m_onlinePrize != -1) {
        const std::string text =
            gbk::FromUtf8("恭喜您，您的在线时长超过") + std::to_string(m_onlinePrize) + gbk::FromUtf8("分钟") + sent;
        ShowMailButton(true);
        m_onlinePrize = -1;
        ask(text);
    } else if (m_newMail) {
        ShowMailButton(true);
        ask(gbk::FromUtf8("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？"));
    } else {
        ShowMailButton(false);
    }
}

// m_newMail is set before the item list is requested, so ShowNotices already knows of new mail
// when that list arrives. In the channel lobby m_itemListWanted drops to 0 after the first answer,
// and later mail checks request no items.
void CStateLobby::OnMailCheckAck(CMsg& message)
{
    CMailList* mail = CMailList::GetInstance();
    if (mail && mail->OnMailCheck(message))
        m_newMail = 1;
    if (m_itemListWanted) {
        // The match lobby asks for the item list after every mail check.
        m_itemListWanted = m_form.match ? 1 : 0;
        screen_ui::SendEmpty(kMsgItemListReq, true);
    }
}
