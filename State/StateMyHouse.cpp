/*
 * Builds a screen of named buttons in which a click either opens a window or asks for a change of
 * screen. Initialize stores the controls it finds in m_buttons, and the click, hover and press
 * handlers recognise their sender by its place there. OnUpdate ticks the windows, deletes the
 * closed ones and then advances the change, while OnMessage serves the room entry before the open
 * windows. Each way out goes through Exit, which takes one change at a time, and clicks are
 * ignored while one is pending. Leave deletes the windows and unloads the pictures PreLoad brought
 * in.
 */
#include "State/StateMyHouse.h"

#include "2DControl/CtlBase.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "Lerko/Msg.h"
#include "State/HouseCabinetDlg.h"
#include "State/HouseComputerDlg.h"
#include "State/HousePlayerDlg.h"
#include "State/HouseTvDlg.h"
#include "State/ScreenMsg.h"
#include "System/ArcFile.h"
#include "System/UIPicMgr.h"
#include "dialogs/ItemDlg.h"
#include "dialogs/MailDlg.h"
#include "dialogs/MailMsg.h"
#include "dialogs/PlayerListMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/MailList.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "sound/SoundMgr.h"

#include <algorithm>

namespace {

constexpr const char* kPictureFolders[] = {"myhouse\\", "myhousedlg\\"};

// In the order of CStateMyHouse::Button.
constexpr const char* kButtonNames[CStateMyHouse::kButtonCount] = {
    "exit", "computer", "clothespress", "player", "bookshelf", "television", "shop", "itemcase"};
// Two a piece, in the order of CStateMyHouse::Lit.
constexpr const char* kLabelNames[2 * CStateMyHouse::kLitCount] = {
    "LabelCabinet1", "LabelCabinet2", "LabelExit1", "LabelExit2", "LabelBookShelf1", "LabelBookShelf2"};

struct SLitPictures {
    int button;
    const char* hover[2];
    const char* pressed[2];
};
// The rows follow Lit, not Button, because the row number also selects the labels: row 1 is the
// exit, whose labels are entries 2 and 3 of kLabelNames.
constexpr SLitPictures kLit[CStateMyHouse::kLitCount] = {
    {CStateMyHouse::kClothesPress, {"HouseButton0.an", "HouseButton2.an"}, {"HouseButton1.an", "HouseButton3.an"}},
    {CStateMyHouse::kExit, {"HouseButton6.an", "HouseButton8.an"}, {"HouseButton7.an", "HouseButton9.an"}},
    {CStateMyHouse::kBookShelf, {"HouseButton12.an", "HouseButton13.an"}, {"HouseButton14.an", "HouseButton15.an"}},
};

// The screen type whose music the house plays.
constexpr int kMusicType = 0;

// Takes the pointer by reference so that clearing it reaches the member; a null member is what
// lets OnClick open that window again.
template <class Dialog>
void TickOwned(Dialog*& dialog)
{
    if (!dialog)
        return;
    dialog->Tick();
    if (dialog->IsClosed()) {
        delete dialog;
        dialog = nullptr;
    }
}

// Clear sets the read position back to the payload before each window reads, since an earlier
// reader may have moved it on.
template <class Dialog>
void Offer(Dialog* dialog, CMsg& message)
{
    if (!dialog)
        return;
    message.Clear();
    dialog->OnMessage(message);
}

} // namespace

CStateMyHouse::~CStateMyHouse() { DeleteDialogs(); }

void CStateMyHouse::PreLoad()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->LoadPics(folder);
}

void CStateMyHouse::Initialize()
{
    m_entry.canAnswer = [this] { return !m_change.IsPending(); };
    m_entry.entered = [this] { Exit(kStateRoom); };
    // A change still pending from an earlier visit would make OnClick and Exit refuse everything.
    m_change.Cancel();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui) {
        SetArcFolder("Datas\\UI.bin");
        ui->CreateMainScreen(kLayout);
        ui->CloseTopDialog();
        for (int b = 0; b < kButtonCount; ++b) {
            m_buttons[std::size_t(b)] = screen_ui::Find(kButtonNames[b]);
            // A control the layout lacks leaves a null slot, which is why the handlers test the
            // sender for null before they trust a match.
            if (CCtlBase* button = m_buttons[std::size_t(b)]) {
                button->GetClickList().Add(MakeDelegate(this, &CStateMyHouse::OnClick));
                button->GetHoverList().Add(MakeDelegate(this, &CStateMyHouse::OnHover));
                button->GetPressList().Add(MakeDelegate(this, &CStateMyHouse::OnPress));
            }
        }
        for (std::size_t l = 0; l < m_labels.size(); ++l) {
            m_labels[l] = screen_ui::Find(kLabelNames[l]);
            m_labelPictures[l].clear();
        }
        ui->ReverseFade();
    }
    const CStateMgr* states = CStateMgr::GetInstance();
    // Without a state manager the previous screen counts as none, so the music is left alone and
    // the television stays shut.
    const std::int32_t previous = states ? states->GetPrevStateId() : kStateNone;
    if (previous == kStateReplay || previous == kStateShop)
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayBgm(kMusicType, 1);
    if (CGameNetHandler* net = screen_ui::Net()) {
        CMsg request;
        mail_msg::WriteMailCheckReq(request, mail_msg::MailCheckForm::kHouse);
        net->Send(&request, true, 0);
    }
    // Back from a replay, to the list it was chosen from.
    if (previous == kStateReplay && !m_tvDlg)
        m_tvDlg = new CHouseTvDlg;
}

void CStateMyHouse::Leave()
{
    DeleteDialogs();
    if (CMailList* mail = CMailList::GetInstance())
        mail->Clear();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->UnloadPics(folder);
    // The controls are not owned here, so their pointers are dropped, not deleted.
    m_buttons.fill(nullptr);
    m_labels.fill(nullptr);
}

// Runs from both Leave and the destructor; each pointer is cleared after its delete, so the second
// run finds nothing to free.
void CStateMyHouse::DeleteDialogs()
{
    delete m_cabinetDlg;
    m_cabinetDlg = nullptr;
    delete m_computerDlg;
    m_computerDlg = nullptr;
    delete m_playerDlg;
    m_playerDlg = nullptr;
    delete m_tvDlg;
    m_tvDlg = nullptr;
    delete m_mailDlg;
    m_mailDlg = nullptr;
    delete m_itemDlg;
    m_itemDlg = nullptr;
    m_entry.DeleteDialogs();
}

void CStateMyHouse::OnUpdate()
{
    TickOwned(m_cabinetDlg);
    TickOwned(m_computerDlg);
    TickOwned(m_playerDlg);
    TickOwned(m_mailDlg);
    // The television does not go through TickOwned because its play request has to be read before
    // the window is deleted.
    if (m_tvDlg) {
        m_tvDlg->Tick();
        if (m_tvDlg->IsClosed()) {
            const bool play = m_tvDlg->IsPlayRequested();
            delete m_tvDlg;
            m_tvDlg = nullptr;
            // The music stops only if the change was accepted; when another is already pending, it
            // plays on.
            if (play && Exit(kStateReplay))
                if (CSoundMgr* sound = CSoundMgr::GetInstance())
                    sound->StopBgm();
        }
    }
    TickOwned(m_itemDlg);
    m_entry.Tick();
    // Ticked last, so a replay requested above gets its first tick in the same frame.
    m_change.Tick();
}

void CStateMyHouse::OnMessage(CMsg& message)
{
    // The cases break instead of returning, so the windows below also receive the messages the
    // room entry has handled.
    switch (message.GetID()) {
    case kMsgInviteAck: m_entry.OnInviteAck(message); break;
    case kMsgIntoRoomAck: m_entry.OnEnterRoomAck(message); break;
    case kMsgMailCheckAck: CRoomEntry::OnMailCheckAck(message); break;
    default: break;
    }
    // The television takes no messages.
    Offer(m_cabinetDlg, message);
    Offer(m_computerDlg, message);
    Offer(m_playerDlg, message);
    Offer(m_mailDlg, message);
    Offer(m_itemDlg, message);
}

// --- the furniture

void CStateMyHouse::OnClick(int, CCtlBase* sender, std::uint32_t)
{
    if (m_change.IsPending())
        return;
    const auto button = std::find(m_buttons.begin(), m_buttons.end(), sender);
    if (!sender || button == m_buttons.end())
        return;
    // The slot number is the Button value: a sender found in slot 5 is kTelevision.
    switch (int(button - m_buttons.begin())) {
    case kExit: Exit(kStateLobby); break;
    case kShop: Exit(kStateShop); break;
    case kComputer:
        // A click while the window is open does nothing; a second one would overwrite the only
        // pointer to the first.
        if (!m_computerDlg)
            m_computerDlg = new CHouseComputerDlg;
        break;
    case kClothesPress:
        if (!m_cabinetDlg)
            m_cabinetDlg = new CHouseCabinetDlg;
        break;
    case kPlayer:
        if (!m_playerDlg)
            m_playerDlg = new CHousePlayerDlg;
        break;
    case kBookShelf:
        if (!m_mailDlg)
            m_mailDlg = new CMailDlg;
        break;
    case kTelevision:
        if (!m_tvDlg)
            m_tvDlg = new CHouseTvDlg;
        break;
    case kItemCase:
        if (!m_itemDlg)
            m_itemDlg = new CItemDlg;
        break;
    default: break;
    }
}

void CStateMyHouse::OnHover(CCtlBase* sender, int code)
{
    for (int lit = 0; lit < kLitCount; ++lit)
        if (sender && sender == m_buttons[std::size_t(kLit[lit].button)]) {
            // Code 0 lights the pair; any other code blanks it.
            if (code == 0)
                ShowLabels(lit, kLit[lit].hover[0], kLit[lit].hover[1]);
            else
                ShowLabels(lit, kEmptyLabel, kEmptyLabel);
        }
}

// Nothing here reacts to a release, so the pressed pictures stay until the next hover event
// replaces them.
void CStateMyHouse::OnPress(CCtlBase* sender, int)
{
    for (int lit = 0; lit < kLitCount; ++lit)
        if (sender && sender == m_buttons[std::size_t(kLit[lit].button)])
            ShowLabels(lit, kLit[lit].pressed[0], kLit[lit].pressed[1]);
}

// Each lit piece owns two neighbouring labels: lit 2, the bookshelf, sets labels 4 and 5.
void CStateMyHouse::ShowLabels(int lit, const char* first, const char* second)
{
    ShowLabel(2 * lit, first);
    ShowLabel(2 * lit + 1, second);
}

void CStateMyHouse::ShowLabel(int label, const char* name)
{
    // The cast also yields null for a label the layout lacks, and then no picture is recorded
    // either.
    auto* picture = dynamic_cast<CCtlStatic*>(m_labels[std::size_t(label)]);
    if (!picture)
        return;
    // The names are the house's own pictures, whatever layout was built last.
    SetArcFolder("Datas\\UI.bin");
    // Has to be a named object that lives to the end of the function; a temporary would be gone
    // before the picture is set.
    const CUIFolderScope folder(kUIFolder);
    // A label that already has an animation is switched to the new one; only a label without any
    // is given a background.
    if (CEftAnimation* animation = picture->GetBackground())
        animation->SetAnimation(name);
    else
        picture->SetBackground(name, nullptr);
    m_labelPictures[std::size_t(label)] = name;
}

// The pending test comes first, so a later request cannot replace the destination already chosen.
bool CStateMyHouse::Exit(std::int32_t next)
{
    if (m_change.IsPending() || !m_change.Request(next, true))
        return false;
    screen_ui::ShowBox(0, {});
    return true;
}

void CStateMyHouse::OnEscape() { Exit(kStateLobby); }
