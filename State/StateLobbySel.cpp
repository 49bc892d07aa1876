/*
 * Runs the screen where the player picks a server group and a channel, from the opening effects to
 * the change to the next screen. Initialize asks for the channel list; its answer only marks a
 * refresh, and the next OnUpdate draws the rows from the shared CChannelList. The ticks on the
 * buttons are the real selection: drawing and entering both read them back. Leaving takes two
 * steps: a handler sets m_nextScreen and starts the closing effects and the fade, then OnUpdate
 * changes the state once both are over. The remembered server, slot and page live outside the
 * object, so they last from one visit to the next.
 */
#include "State/StateLobbySel.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "State/ScreenMsg.h"
#include "State/StateWeb.h"
#include "State/TeachingDlg.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/InputMgrDInput.h"
#include "System/LogMgr.h"
#include "System/UIPicMgr.h"
#include "game/BGMgr.h"
#include "dialogs/NewPlayerDlg.h"
#include "game/ChannelList.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "sound/SoundMgr.h"

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kPictureFolder = "lobbysel\\";
// The lobby's pictures stay loaded between the two screens, which go back
// and forth often.
constexpr const char* kLobbyPictureFolder = "lobby\\";
constexpr const char* kTutorialPictureFolder = "TeachingDlg\\";
constexpr const char* kCharacterPictureFolder = "NewPlayerDlg\\";
constexpr const char* kPage = "/gameweb/gundong_v5.html";
constexpr std::int32_t kScreenEffectId = 73;
constexpr int kScreenSound = 3;
constexpr std::uint32_t kFadeMs = 1000;

// tranwin11 and 12 frame the channel list, 21 and 22 the server groups, 31
// and 32 the page and the buttons; the first of each pair opens, the second
// closes.
constexpr const char* kTransitionNames[6] = {"tranwin11", "tranwin12", "tranwin21",
                                             "tranwin22", "tranwin31", "tranwin32"};
// Indexes into kTransitionNames and m_transitions, which share one order. Only effects 0 and 1
// report their end, each on behalf of its whole set.
constexpr int kOpening[3] = {0, 2, 4};
constexpr int kClosing[3] = {1, 3, 5};

// Where the player was the last time, for the next visit.
int s_rememberedServer = 0;
// The slot is the row within a page, from 0, while the page counts from 1. Together they give the
// channel number as (page - 1) * kPageSize + slot.
int s_rememberedSlot = 0;
int s_rememberedPage = 1;

void SendInputMode(std::uint8_t mode)
{
    CMsg request;
    screen_msg::WriteInputModeReq(request, mode);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&request, false, 0);
}

// Takes null, so effects a layout lacks can be passed straight in.
void Restart(CEftTimed* effect)
{
    if (!effect)
        return;
    effect->Stop();
    effect->Start();
}

void PlayScreenSound()
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(kScreenSound, true, 0);
}

void SetShown(CCtlBase* control, bool shown)
{
    if (control)
        control->SetVisible(shown);
}

} // namespace

using screen_ui::Find;
using screen_ui::FindRequired;
using screen_ui::SendEmpty;

CStateLobbySel::CStateLobbySel() = default;

// Destroying the dialogs held by unique_ptr needs their complete types, which the includes above
// provide.
CStateLobbySel::~CStateLobbySel() = default;

// Turns a player count into a bar position from 0 to kBarMax. The added 1 makes even one player
// visible: with a capacity of 200, 1 player gives 0 + 1 = 1 and 100 players give 5 + 1 = 6.
std::int32_t CStateLobbySel::LoadBarPosition(std::int32_t players, std::int32_t capacity)
{
    if (players <= 0)
        return 0;
    // Also catches a capacity of zero or less, since players is positive here, so the division
    // below never divides by zero.
    if (players >= capacity)
        return kBarMax;
    // Widened to 64 bits so that multiplying a large count by 10 cannot overflow.
    const std::int64_t position = std::int64_t(players) * 10 / capacity + 1;
    return position > kBarMax ? kBarMax : std::int32_t(position);
}

bool CStateLobbySel::IsChannelBusy(std::int32_t players, std::int32_t capacity)
{
    // The threshold is cut to a whole number: 80% of 99 is 79.2, so 79 players already count as
    // busy. A capacity of 0 is busy even with nobody in it.
    return players >= std::int32_t(double(capacity) * 0.8);
}

// Returns the first ticked box of a row, skipping null entries, or the caller's value for none.
// Callers pass the row's size, which can never be a real index.
template <std::size_t N>
int CStateLobbySel::TickedIndex(const std::array<CCtl3StateButton*, N>& row, int none)
{
    for (std::size_t i = 0; i < N; ++i)
        if (row[i] && row[i]->IsTicked())
            return int(i);
    return none;
}

template <std::size_t N>
void CStateLobbySel::UntickAll(const std::array<CCtl3StateButton*, N>& row)
{
    for (CCtl3StateButton* box : row)
        if (box)
            box->SetTicked(false);
}

// Loads the pictures before the layout needs them. The two dialog folders load on each visit
// because Leave always unloads them.
void CStateLobbySel::PreLoad()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(kTutorialPictureFolder);
        pictures->LoadPics(kCharacterPictureFolder);
    }
    // Coming from the lobby, the two shared folders are still loaded; Leave kept them for the same
    // reason.
    const CStateMgr* states = CStateMgr::GetInstance();
    if (states && states->GetPrevStateId() == kStateLobby)
        return;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(kLobbyPictureFolder);
        pictures->LoadPics(kPictureFolder);
    }
}

void CStateLobbySel::Load2DInterface()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    ui->CloseTopDialog();
    SetArcFolder("Datas\\UI.bin");
    // The screen must exist before any control on it can be looked up, so every Find comes after
    // this.
    ui->CreateStateScreen(kStateLobbySel);
    SetShown(Find("xmas"), false);
    SetShown(Find("normal"), true);

    for (int i = 0; i < kServerCount; ++i) {
        m_servers[i] = FindRequired<CCtl3StateButton>("Server" + std::to_string(i));
        m_servers[i]->GetClickList().Add(MakeDelegate(this, &CStateLobbySel::OnServerClick));
    }
    for (int k = 0; k < kPageSize; ++k) {
        m_channels[k] = FindRequired<CCtl3StateButton>("Channel" + std::to_string(k));
        m_channels[k]->GetClickList().Add(MakeDelegate(this, &CStateLobbySel::OnChannelClick));
        m_channels[k]->GetDoubleClickList().Add(MakeDelegate(this, &CStateLobbySel::OnChannelDoubleClick));
        m_busy[k] = FindRequired<CCtlLabel>("ChannelState" + std::to_string(k));
        // The bars are optional, unlike the rows they belong to, so later code tests each bar for
        // null but not the buttons or busy labels.
        m_bars[k] = Find<CCtlProgressBar>("exp_progress" + std::to_string(k));
    }
    // Finds an optional control, attaches the click handler if it is there, and returns the
    // control or null for the member to keep.
    const auto bind = [&](const char* name, void (CStateLobbySel::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    m_enter = bind("EnterRoom", &CStateLobbySel::OnEnterClick);
    m_pageLeft = bind("btleft", &CStateLobbySel::OnPageLeft);
    m_pageRight = bind("btright", &CStateLobbySel::OnPageRight);
    // Both mode buttons share one handler, which recognises the mat button by comparing the sender
    // with m_matMode.
    bind("keyboardmode", &CStateLobbySel::OnInputModeButton);
    bind("blanketmode", &CStateLobbySel::OnInputModeButton);
    m_tutorial = bind("NewerTeach", &CStateLobbySel::OnTutorialClick);
    m_quit = bind("Quit", &CStateLobbySel::OnQuitClick);
    m_keyboardMode = Find<CCtl3StateButton>("keyboardmode");
    m_matMode = Find<CCtl3StateButton>("blanketmode");
    m_maxPage = Find<CCtlNumLabel>("maxpage");
    m_curPage = Find<CCtlNumLabel>("curpage");
    m_keyboardSelected = Find("keyboardselected");
    m_matSelected = Find("blanketselected");
    m_hint = Find("hint");
    m_webPos = Find("WebPos");
    for (std::size_t i = 0; i < m_transitions.size(); ++i)
        m_transitions[i] = ui->FindEffect(kTransitionNames[i]);
    if (m_transitions[0])
        m_transitions[0]->GetFinishedList().Add(MakeDelegate(this, &CStateLobbySel::OnOpenTransFormEnd));
    if (m_transitions[1])
        m_transitions[1]->GetFinishedList().Add(MakeDelegate(this, &CStateLobbySel::OnCloseTransFormEnd));

    if (m_maxPage)
        m_maxPage->SetNumber(0);
    if (m_curPage)
        m_curPage->SetNumber(0);
    SetShown(m_hint, false);
    // EnterChannel can store kServerCount when no server is ticked, so the remembered value is
    // checked before it is used as an index.
    const int remembered = s_rememberedServer >= 0 && s_rememberedServer < kServerCount ? s_rememberedServer : 0;
    m_servers[std::size_t(remembered)]->SetTicked(true);
    for (int k = 0; k < kPageSize; ++k) {
        m_busy[k]->SetVisible(false);
        if (m_bars[k])
            m_bars[k]->SetFixedText(" ");
    }
    const CRoomState* room = CRoomState::GetInstance();
    // Only 0 means the dance mat; without a room state the keyboard is assumed. This just sets the
    // look: the mode is applied and sent when the opening ends.
    const bool keyboard = !room || room->keyboardMode != 0;
    if (m_keyboardMode)
        m_keyboardMode->SetTicked(keyboard);
    if (m_matMode)
        m_matMode->SetTicked(!keyboard);
    SetShown(m_matSelected, !keyboard);
    SetShown(m_keyboardSelected, keyboard);
}

void CStateLobbySel::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    m_effect.Start(kScreenEffectId, CEffect::kAlways, 2, 0, nullptr, nullptr);
    m_effect.SetTransform(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 90, 0), D3DXVECTOR3(10, 10, 15));

    if (CPlayerMgr* players = CPlayerMgr::GetInstance())
        players->Clear();
    // This box stays up until OnChannelListAck receives a usable list and closes it.
    screen_ui::ShowBox(0, gbk::FromUtf8("与服务器连接中……"));
    m_closingDone = 0;
    // The shared list may still hold the channels of an earlier visit, so it is emptied before the
    // new one is requested.
    if (CChannelList* list = CChannelList::GetInstance())
        list->ClearChannels();
    SendEmpty(kMsgChannelListReq, true);
    SendEmpty(kMsgOptionLoadReq, true);
    PlayScreenSound();
    if (const CStateMgr* states = CStateMgr::GetInstance()) {
        // Only these screens lead to a restart of the music; coming from any other, whatever is
        // playing is left alone.
        switch (states->GetPrevStateId()) {
        case kStateMatchLobby:
        case kStateRoom:
        case kStateTeaching:
        case kStateGameplay:
        case kStateShop:
            if (CSoundMgr* sound = CSoundMgr::GetInstance())
                sound->PlayBgm(0, 1);
            break;
        default:
            break;
        }
    }
    if (ui)
        ui->ReverseFade();
    CGameConfig* config = CGameConfig::GetInstance();
    // A player without a character gets the character dialog first. TickDialogs opens the tutorial
    // offer once that dialog closes, so the two are not opened together here.
    if (config && config->m_characterFlag == 0) {
        m_characterDlg = std::make_unique<CNewPlayerDlg>(config->m_loginText17, config->m_sexByte);
        config->m_tutorialProgress = 0;
        if (m_webPos)
            m_webPos->SetEnabled(false);
    } else if (config && config->m_tutorialProgress < 4) {
        // Progress from 0 to 3 brings the offer up again; from 4 on it no longer appears by
        // itself.
        OpenTutorialDialog();
    }
}

// Reached from Initialize, from the closing of the character dialog and from the answer to the
// tutorial button. The page is disabled here, and TickDialogs enables it again when no dialog is
// left.
void CStateLobbySel::OpenTutorialDialog()
{
    // One offer at a time: asking again while it is open changes nothing.
    if (!m_tutorialDlg)
        m_tutorialDlg = std::make_unique<CTeachingDlg>();
    if (m_webPos)
        m_webPos->SetEnabled(false);
}

// Advances the open dialogs once per update and destroys them here, after their own Tick has
// returned, rather than from inside it.
void CStateLobbySel::TickDialogs()
{
    if (m_tutorialDlg) {
        m_tutorialDlg->Tick();
        if (m_tutorialDlg->IsClosed()) {
            // The result must be read before the reset on the next line destroys the dialog.
            const bool start = m_tutorialDlg->GetResult() != CTeachingDlg::kCancelled;
            m_tutorialDlg.reset();
            // If the screen is already leaving for somewhere else, that destination stands and the
            // tutorial is not started.
            if (start && m_nextScreen == -1) {
                m_changeBackground = 1;
                m_nextScreen = kStateTeaching;
                StartClosing();
                PlayScreenSound();
                screen_ui::ShowBox(0, std::string());
                if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
                    ui->StartFadeOut(kFadeMs);
                if (CSoundMgr* sound = CSoundMgr::GetInstance())
                    sound->StopBgm();
            }
        }
    }
    if (m_characterDlg) {
        m_characterDlg->Tick();
        if (m_characterDlg->IsClosed()) {
            m_characterDlg.reset();
            // The tutorial block above has already run, so the new dialog gets its first tick on
            // the next update.
            OpenTutorialDialog();
        }
    }
    if (!m_tutorialDlg && !m_characterDlg && m_webPos && m_webPos->IsDisabled())
        m_webPos->SetEnabled(true);
}

void CStateLobbySel::Leave()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->UnloadPics(kCharacterPictureFolder);
        pictures->UnloadPics(kTutorialPictureFolder);
    }
    const CStateMgr* states = CStateMgr::GetInstance();
    // On the way to the lobby both shared folders stay loaded, which is what PreLoad counts on
    // when the player comes back.
    if (!states || states->GetCurrentStateId() != kStateLobby)
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
            pictures->UnloadPics(kLobbyPictureFolder);
            pictures->UnloadPics(kPictureFolder);
        }
    m_effect.Stop();
}

void CStateLobbySel::StartOpening()
{
    // OnUpdate calls this while the flag is 0, so the opening plays once, on the first update.
    m_openingStarted = 1;
    for (const int i : kOpening)
        Restart(m_transitions[std::size_t(i)]);
    PlayScreenSound();
    // A layout without the opening effect opens at once.
    if (!m_transitions[0])
        OnOpenTransFormEnd(nullptr);
}

// Starts the closing effects. The first of them sets m_closingDone when it finishes.
void CStateLobbySel::StartClosing()
{
    for (const int i : kClosing)
        Restart(m_transitions[std::size_t(i)]);
    // Without that effect nothing would report the end and OnUpdate would wait for ever, so the
    // closing counts as done at once.
    if (!m_transitions[1])
        m_closingDone = 1;
}

void CStateLobbySel::OnUpdate()
{
    TickDialogs();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // The page is drawn twice. The first pass settles which rows are enabled, which the slot check
    // below reads; the second draws again for the remembered server, which may only now have been
    // ticked.
    if (m_refreshPending) {
        ShowChannelPage(s_rememberedPage);
        if (s_rememberedServer >= 0 && s_rememberedServer < kServerCount &&
            !m_servers[std::size_t(s_rememberedServer)]->IsDisabled()) {
            UntickAll(m_servers);
            m_servers[std::size_t(s_rememberedServer)]->SetTicked(true);
        }
        if (s_rememberedSlot >= 0 && s_rememberedSlot < kPageSize &&
            !m_channels[std::size_t(s_rememberedSlot)]->IsDisabled()) {
            UntickAll(m_channels);
            m_channels[std::size_t(s_rememberedSlot)]->SetTicked(true);
        }
        ShowChannelPage(s_rememberedPage);
        m_refreshPending = 0;
    }
    if (!m_openingStarted)
        StartOpening();
    CStateMgr* states = CStateMgr::GetInstance();
    // A next screen of -1 means nobody is leaving. Setting m_changeRequested here also blocks the
    // state change below.
    if (m_nextScreen != -1 && !m_changeRequested && states && !states->Accepts(m_nextScreen)) {
        // The connection went while closing: the screen comes back from
        // black under the lost-connection box, which leads to the login.
        m_changeRequested = 1;
        if (ui)
            ui->ReverseFade();
    }
    // Both the closing effects and the fade must be over; a fade that is not running counts as
    // over. m_changeRequested keeps later updates from asking for the change again.
    if (m_closingDone && !m_changeRequested && ui && (ui->IsFadeDone() || !ui->IsFading())) {
        if (m_changeBackground)
            if (CBGMgr* scenes = CBGMgr::GetInstance())
                scenes->ChangeScene(m_nextScreen);
        if (states)
            states->ChangeState(m_nextScreen);
        m_changeRequested = 1;
    }
    // Repeated on each update until the opening ends, so the controls stay disabled even if
    // something else enables them meanwhile.
    if (!m_openingDone && ui)
        ui->EnableMainScreen(false);
}

void CStateLobbySel::CreateWebPage()
{
    const auto host = platform::GetInstallConfig().Get("WebHost");
    if (!host) {
        LOG_EVENT(1, "No WebHost: the server selection page is not shown");
        return;
    }
    screen_ui::CreateWebPage(m_webPos, web_page::SiteAddress(*host, kPage, *host));
}

// Completes the opening: creates the page, lets the player in and applies the input mode. It may
// be called by the effect or directly by StartOpening, and the flag makes a second call do
// nothing.
void CStateLobbySel::OnOpenTransFormEnd(CEftBase*)
{
    if (m_openingDone)
        return;
    m_openingDone = 1;
    if (m_webPos && !m_pageCreated) {
        // Without the page the area stays empty: the screen works without it.
        CreateWebPage();
        // Set even when no host was configured, so creation is tried only once.
        m_pageCreated = 1;
        // A page made while a dialog is open stays hidden behind it.
        if (m_characterDlg || m_tutorialDlg)
            m_webPos->SetEnabled(false);
    }
    // A dialog over the screen keeps it disabled until it closes.
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // A message box, such as the connecting one, also keeps the screen disabled here.
    if (ui && !ui->IsMessageBoxShown() && !m_characterDlg && !m_tutorialDlg)
        ui->EnableMainScreen(true);
    // Load2DInterface only ticked the button. This sends the mode to the server and stores it, and
    // falls back to the keyboard button if no mat is found.
    if (m_matMode && m_matMode->IsTicked())
        UseDanceMat();
    else
        UseKeyboard();
}

void CStateLobbySel::OnCloseTransFormEnd(CEftBase*) { m_closingDone = 1; }

// Draws one page, counted from 1, of the ticked server's channels. It reads the server from the
// ticks, so callers must set them first. With no server ticked, no such group or an empty group,
// it hides the rows and returns early.
void CStateLobbySel::ShowChannelPage(int page)
{
    UntickAll(m_channels);
    m_currentPage = page;
    s_rememberedPage = page;
    const auto hideRows = [&](bool bars) {
        for (int k = 0; k < kPageSize; ++k) {
            m_channels[k]->SetVisible(false);
            m_busy[k]->SetVisible(false);
            if (bars && m_bars[k])
                m_bars[k]->SetVisible(false);
        }
    };
    const auto showCounts = [&](int current, int count) {
        if (m_curPage)
            m_curPage->SetNumber(current);
        if (m_maxPage)
            m_maxPage->SetNumber(count);
    };
    // A result of kServerCount means that no server is ticked.
    m_selectedServer = TickedIndex(m_servers, kServerCount);
    if (m_selectedServer == kServerCount) {
        showCounts(0, 0);
        hideRows(false);
        return;
    }
    const CChannelList* list = CChannelList::GetInstance();
    const SChannelGroup* group = list ? list->FindGroup(std::uint16_t(m_selectedServer)) : nullptr;
    if (!group) {
        m_pageCount = 0;
        m_currentPage = 0;
        hideRows(false);
        return;
    }
    if (group->channels.empty()) {
        hideRows(true);
        showCounts(0, 0);
        return;
    }
    // Rounds up: if a page held 8 rows, 8 channels would give 7 / 8 + 1 = 1 page and 9 would give
    // 2. The empty group has to be dealt with above, because 0 - 1 would wrap in unsigned
    // arithmetic.
    m_pageCount = int((group->channels.size() - 1) / kPageSize + 1);
    showCounts(m_currentPage, m_pageCount);
    // The hint appears once, for the first group with more than one page; OnPageRight hides it.
    if (m_pageCount > 1 && m_hintPending) {
        SetShown(m_hint, true);
        m_hintPending = 0;
    }
    for (int k = 0; k < kPageSize; ++k) {
        // The channel number of this row: the first row of page 2 is channel kPageSize.
        const int c = (page - 1) * kPageSize + k;
        CCtl3StateButton* button = m_channels[k];
        // An earlier page may have left the row hidden or disabled, so both are reset before the
        // entry is looked at.
        button->SetVisible(true);
        button->SetEnabled(true);
        const SChannelEntry* entry = nullptr;
        // Entries are matched by their own index, not by their position in the list, so a missing
        // channel leaves a gap instead of shifting the rows after it.
        for (const SChannelEntry& e : group->channels)
            if (c >= 0 && e.index == c) {
                entry = &e;
                break;
            }
        // The row stays in place, blank and disabled, so that slots still translate to the right
        // channel numbers.
        if (!entry || !entry->exists) {
            button->SetText("");
            button->SetEnabled(false);
            m_busy[k]->SetVisible(false);
            if (m_bars[k])
                m_bars[k]->SetVisible(false);
            continue;
        }
        button->SetText(" " + entry->name.substr(0, 50));
        if (m_bars[k]) {
            m_bars[k]->SetVisible(true);
            m_bars[k]->SetRange(0, kBarMax);
            m_bars[k]->SetPos(LoadBarPosition(entry->users, entry->capacity));
        }
        const bool busy = IsChannelBusy(entry->users, entry->capacity);
        m_busy[k]->SetVisible(busy);
        if (busy)
            Restart(m_busy[k]->GetBackground());
    }
    // The rows were unticked at the start, so the remembered slot is ticked again on whichever
    // page is shown. It changes only when EnterChannel stores a new one.
    if (s_rememberedSlot >= 0 && s_rememberedSlot < kPageSize)
        m_channels[std::size_t(s_rememberedSlot)]->SetTicked(true);
}

void CStateLobbySel::OnServerClick(int code, CCtlBase* sender, std::uint32_t)
{
    auto* clicked = dynamic_cast<CCtl3StateButton*>(sender);
    if (code != 1 || !clicked)
        return;
    if (!m_listUsable) {
        // The box has ticked itself; the list is not there to choose from.
        clicked->SetTicked(!clicked->IsTicked());
        return;
    }
    UntickAll(m_servers);
    // Must come before ShowChannelPage, which finds the chosen server by its tick.
    clicked->SetTicked(true);
    ShowChannelPage(1);
    // ShowChannelPage has just ticked the slot remembered from an earlier entry; a newly chosen
    // server starts at its first row instead.
    UntickAll(m_channels);
    m_channels[0]->SetTicked(true);
}

void CStateLobbySel::OnChannelClick(int code, CCtlBase* sender, std::uint32_t)
{
    auto* clicked = dynamic_cast<CCtl3StateButton*>(sender);
    if (code == 1 && clicked) {
        if (m_listUsable) {
            UntickAll(m_channels);
            clicked->SetTicked(true);
        } else {
            // Undoes the tick the box gave itself, as in OnServerClick, because there is no list
            // to choose from yet.
            clicked->SetTicked(!clicked->IsTicked());
        }
    }
    // Follows the ticks whatever the click code was. EnterChannel works the number out again
    // before using it.
    const int slot = TickedIndex(m_channels, kPageSize);
    if (slot < kPageSize)
        m_selectedChannel = (m_currentPage - 1) * kPageSize + slot;
}

void CStateLobbySel::OnPageRight(int, CCtlBase*, std::uint32_t)
{
    // The hint has served its purpose once the button is pressed, even if there is no further
    // page.
    SetShown(m_hint, false);
    if (m_currentPage < m_pageCount && m_listUsable)
        ShowChannelPage(m_currentPage + 1);
}

void CStateLobbySel::OnPageLeft(int, CCtlBase*, std::uint32_t)
{
    // Pages count from 1, so page 2 is the lowest one that can go back; neither direction wraps
    // round.
    if (m_currentPage >= 2 && m_listUsable)
        ShowChannelPage(m_currentPage - 1);
}

void CStateLobbySel::OnEnterClick(int, CCtlBase*, std::uint32_t) { EnterChannel(true); }

void CStateLobbySel::OnChannelDoubleClick(CCtlBase*, std::uint32_t) { EnterChannel(false); }

// Reads the selection from the ticks, remembers it for the next visit, checks it against the list,
// and then either leaves for the match page or asks the server to let the player in. Only the
// button disables the screen while the answer is awaited.
void CStateLobbySel::EnterChannel(bool fromButton)
{
    if (!m_listUsable)
        return;
    m_selectedServer = TickedIndex(m_servers, kServerCount);
    s_rememberedServer = m_selectedServer;
    const int slot = TickedIndex(m_channels, kPageSize);
    if (slot == kPageSize)
        return;
    s_rememberedSlot = slot;
    m_selectedChannel = (m_currentPage - 1) * kPageSize + slot;

    const CChannelList* list = CChannelList::GetInstance();
    // Both indexes are checked against the list here, before they are used to reach into it below.
    if (!list || m_selectedServer >= int(list->GetGroupCount()) ||
        m_selectedChannel >= int(list->GetChannelCount(std::size_t(m_selectedServer))))
        return;
    const std::size_t group = std::size_t(m_selectedServer), entry = std::size_t(m_selectedChannel);
    const SChannelGroup* groups = list->FindGroup(list->GetGroupId(group));
    if (!groups || groups->channels[entry].exists == 0)
        return;
    const std::uint16_t groupId = list->GetGroupId(group);
    const std::uint16_t index = list->GetChannelIndex(group, entry);
    // The room state takes the channel before the server has answered, so a refusal leaves the
    // refused channel in it.
    if (CRoomState* room = CRoomState::GetInstance()) {
        room->serverIndex = groupId;
        room->channelIndex = index;
        // One byte longer than the longest name and zeroed, which leaves room for the terminator.
        char name[SChannelEntry::kNameSize + 1] = {};
        list->GetChannelName(group, entry, name, sizeof name);
        room->channelName = name;
    }
    if (groupId == kMatchGroup) {
        // The match entry page asks to enter the channel itself.
        m_changeBackground = 1;
        m_nextScreen = kStateWeb;
        if (CGameConfig* config = CGameConfig::GetInstance())
            config->m_webPageSelector = 10;
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->StartFadeOut(kFadeMs);
        StartClosing();
        // Set at once, so the change waits only for the fade and not for the closing effects.
        m_closingDone = 1;
        screen_ui::ShowBox(0, gbk::FromUtf8("进入游戏大厅中……"));
        return;
    }
    // A second click or double click sends nothing until a refusal clears the flag in
    // OnEnterChannelAck.
    if (m_enterSent)
        return;
    CMsg request;
    screen_msg::WriteEnterChannelReq(request, groupId, index);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&request, true, 0);
    m_enterSent = 1;
    if (fromButton)
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->EnableMainScreen(false);
}

// Makes the keyboard the input device everywhere the choice is kept: on the server, in the room
// state, in the configuration and on the buttons.
void CStateLobbySel::UseKeyboard()
{
    SendInputMode(kInputKeyboard);
    if (m_keyboardMode)
        m_keyboardMode->SetTicked(true);
    if (m_matMode)
        m_matMode->SetTicked(false);
    if (CRoomState* room = CRoomState::GetInstance())
        room->keyboardMode = kInputKeyboard;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->SetModeFlag(kInputKeyboard);
    SetShown(m_matSelected, false);
    SetShown(m_keyboardSelected, true);
}

// The counterpart of UseKeyboard, but it depends on the mat being present. The device is
// initialised on each call before it is tested.
void CStateLobbySel::UseDanceMat()
{
    CInputMgrDInput* input = CInputMgrDInput::GetInstance();
    if (input)
        input->InitDanceRug();
    if (!input || !input->HasDanceRug()) {
        // Only the ticks go back to the keyboard here: nothing is sent, and the room state and
        // configuration keep their values.
        screen_ui::ShowBox(1, gbk::FromUtf8("请插入Quarnel专用USB接口跳舞毯"));
        if (m_matMode)
            m_matMode->SetTicked(false);
        if (m_keyboardMode)
            m_keyboardMode->SetTicked(true);
        return;
    }
    SendInputMode(kInputDanceMat);
    if (m_matMode)
        m_matMode->SetTicked(true);
    if (m_keyboardMode)
        m_keyboardMode->SetTicked(false);
    SetShown(m_matSelected, true);
    SetShown(m_keyboardSelected, false);
    if (CRoomState* room = CRoomState::GetInstance())
        room->keyboardMode = kInputDanceMat;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->SetModeFlag(kInputDanceMat);
}

void CStateLobbySel::OnInputModeButton(int, CCtlBase* sender, std::uint32_t)
{
    // Any sender but the mat button, null included, selects the keyboard.
    if (sender && sender == m_matMode)
        UseDanceMat();
    else
        UseKeyboard();
}

// The dialog does not open here but in OnTutorialAck, when the server answers with the player's
// progress.
void CStateLobbySel::OnTutorialClick(int, CCtlBase*, std::uint32_t) { SendEmpty(kMsgNewerTeachReq, true); }

void CStateLobbySel::OnQuitClick(int, CCtlBase*, std::uint32_t)
{
    // Ignored once a closing has finished or a quit has begun, since the flag is set at the end of
    // this method too.
    if (m_closingDone)
        return;
    screen_ui::ShowBox(0, gbk::FromUtf8("退回登录界面……"));
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui)
        ui->EnableMainScreen(false);
    m_nextScreen = kStateLogin;
    StartClosing();
    PlayScreenSound();
    if (ui)
        ui->StartFadeOut(kFadeMs);
    m_changeBackground = 1;
    // Skips the wait for the closing effects, so the login follows as soon as the fade is over.
    m_closingDone = 1;
}

void CStateLobbySel::OnEscape() { OnQuitClick(1, nullptr, 0); }

void CStateLobbySel::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgChannelListAck: OnChannelListAck(message); break;
    case kMsgEnterChannelAck: OnEnterChannelAck(message); break;
    case kMsgNewerTeachAck: OnTutorialAck(message); break;
    case kMsgOptionLoadAck:
        if (CGameConfig* config = CGameConfig::GetInstance())
            config->OnOptionsMsg(&message);
        break;
    case kMsgWebPageAck:
        // Answers the request OnChannelListAck sends; an unreadable answer leaves the stage
        // variant unchanged.
        if (const screen_msg::WebPageAck ack = screen_msg::ReadWebPageAck(message); ack.read)
            if (CRoomState* room = CRoomState::GetInstance())
                room->stageVariant = ack.stageVariant;
        break;
    default: break;
    }
    // The character dialog sees each message after the screen has handled it, including those the
    // switch ignores.
    if (m_characterDlg)
        m_characterDlg->OnMessage(message);
}

// Status 1 means the list cannot be used: the wait box stays and clicks on servers and channels
// are undone. Any other status makes the list usable, and 0 also requests the page data.
void CStateLobbySel::OnChannelListAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t count = 0;
    std::uint8_t status = 1;
    if (!in.ReadI32(count) || !in.ReadU8(status))
        return;
    message.Clear();
    if (CChannelList* list = CChannelList::GetInstance())
        list->OnChannelList(message);
    const bool usable = status != 1;
    if (status == 0)
        SendEmpty(kMsgWebPageReq, false);
    // Whenever the list can be used the wait box goes, so a list that
    // arrives in pieces never leaves the player stuck behind it.
    if (usable)
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
    // Drawing is left to the next OnUpdate, which also restores the remembered server and slot.
    m_listUsable = m_refreshPending = usable ? 1 : 0;
}

// An acceptance starts the way to the lobby. A refusal lets the player choose again.
void CStateLobbySel::OnEnterChannelAck(CMsg& message)
{
    const screen_msg::EnterChannelAck ack = screen_msg::ReadEnterChannelAck(message);
    if (!ack.read)
        return;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ack.status == 0) {
        m_changeBackground = 1;
        m_nextScreen = kStateLobby;
#if TARNWICK_DEV_SCREENS
        // Test hook of developer builds: with TARNWICK_TEST_DEV_MENU set the
        // channel leads to the developer menu, which nothing else opens,
        // with the options and the input device chosen here.
        if (std::getenv("TARNWICK_TEST_DEV_MENU"))
            m_nextScreen = kStateDbgMenu;
#endif
        if (ui)
            ui->StartFadeOut(kFadeMs);
        StartClosing();
        PlayScreenSound();
        screen_ui::ShowBox(0, gbk::FromUtf8("进入游戏大厅中……"));
        if (m_webPos)
            m_webPos->SetEnabled(false);
        return;
    }
    // Without this, EnterChannel would ignore every further attempt.
    m_enterSent = 0;
    switch (ack.code) {
    case -1: {
        screen_ui::ShowBox(1, gbk::FromUtf8("频道已满,请尝试其他频道"));
        const int slot = TickedIndex(m_channels, kPageSize);
        // The server says the channel is full, so its marker is shown even if the counts in the
        // list had it below the busy limit.
        if (slot < kPageSize)
            m_busy[std::size_t(slot)]->SetVisible(true);
        for (CCtlLabel* marker : m_busy)
            if (marker->IsVisible())
                Restart(marker->GetBackground());
        break;
    }
    case -2: screen_ui::ShowBox(1, gbk::FromUtf8("频道不存在")); break;
    // Other codes show no box, so the screen that the enter button disabled is enabled again
    // directly.
    default:
        if (ui)
            ui->EnableMainScreen(true);
        break;
    }
}

void CStateLobbySel::OnTutorialAck(CMsg& message)
{
    const screen_msg::NewerTeachAck ack = screen_msg::ReadNewerTeachAck(message);
    if (!ack.read)
        return;
    const std::uint8_t progress = ack.progress;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_tutorialProgress = progress;
    // The player asked for the tutorial, so the offer opens whatever the progress, unlike in
    // Initialize.
    OpenTutorialDialog();
}
