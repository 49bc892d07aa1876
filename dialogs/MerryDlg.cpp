/*
 * Runs the marriage office window: proposals, divorces, ring changes and the withdrawal of an
 * application. Initialize builds the screen, binds the controls and asks the server for lists;
 * page buttons then go through ChangePage, and Update shows the new page. Sending checks the input
 * and asks a question first, and only its OK callback sends the request. Answers arrive in
 * OnMessage and become a box, a page change or a further request. Handlers share m_page, the
 * chosen ring, m_kept with the proposal or divorce awaiting its OK, and m_pendingAnswer with the
 * open question's callback.
 */
#include "dialogs/MerryDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogText.h"
#include "dialogs/MerryMsg.h"
#include "dialogs/PlayerListMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

#include <vector>

using screen_ui::Find;

namespace {

using dialog_ui::G;

constexpr int kCloseOnlyBox = 1;


using screen_ui::LocalPlayer;

// Without a local record the visitor counts as single, so of the guarded buttons only 3 lets him
// through.
std::uint8_t MarriageState()
{
    const SUserInfo* local = LocalPlayer();
    return local ? local->marriageState : CMerryDlg::kSingle;
}

// A null control is skipped, so a name the layout lacks costs that one button and the binding code
// needs no tests of its own.
template <class Method>
void OnClick(CCtlBase* control, CMerryDlg* dialog, Method method)
{
    if (control)
        control->GetClickList().Add(MakeDelegate(dialog, method));
}

void SetLabel(CCtlLabel* label, const std::string& text)
{
    if (label)
        label->SetText(text);
}

bool IsShown(const CCtlBase* control) { return control && control->IsVisible(); }

// What page k asks of the marriage state, and what the office says when
// the state is another; the first three pages are open to everyone.
struct SPageGuard {
    // Index into m_pageButtons. The page it opens is one higher: button 3 leads to page 4.
    int button;
    std::uint8_t state;
    const char* refusal;
};
// The texts rely on ShowStatesButtons hiding the other group. Buttons 3 and 4 stand only outside a
// marriage, so a refusal at 3 can speak of a proposal already sent, and one at 4 of none being
// there.
constexpr SPageGuard kGuards[] = {
    {3, CMerryDlg::kSingle, "您的求婚已发送,请耐心等待回复"},
    {4, CMerryDlg::kProposing, "您没有申请"},
    {5, CMerryDlg::kMarried, "您的离婚申请已递交，请等待对方回复。"},
    {6, CMerryDlg::kMarried, "您尚未结婚,不能更换戒指"},
    {7, CMerryDlg::kDivorcing, "您没有申请"},
};

} // namespace

CMerryDlg::CMerryDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CMerryDlg::~CMerryDlg()
{
    // An open question holds a callback into this dialog, so it is dropped before the object goes;
    // an answer given later would otherwise call a destroyed dialog.
    dialog_ui::DropConfirmation(this, m_pendingAnswer);
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // Only an initialized dialog has opened a screen. Without this test, destroying one that was
    // never opened could close a screen belonging to another dialog.
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

void CMerryDlg::Show() { screen_ui::Show(m_fox, true); }

void CMerryDlg::Hide() { screen_ui::Show(m_fox, false); }

// The order matters. The screen must exist before controls can be found by name, BindPages must
// fill m_pageButtons before ShowStatesButtons uses them, and BindControls must find the ring lists
// and labels before FindOwnedRings and the naming below fill them.
void CMerryDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    BindPages();
    ShowStatesButtons();
    const std::uint8_t state = MarriageState();
    // Only a visitor with an application waiting needs the list; OnMarriageList puts its answer
    // into the labels of the pending pages.
    if (state == kProposing || state == kDivorcing)
        screen_ui::SendEmpty(kMsgMarriageListReq, false);
    BindControls();
    FindOwnedRings();

    // Index i holds the name of kind kFirstRingKind + i, so the lookup for the current ring below
    // subtracts the same offset.
    for (std::size_t i = 0; i < kRings; ++i)
        m_ringKindNames[i] = merry_msg::RingKindName(std::uint8_t(merry_msg::kFirstRingKind + i));
    const SUserInfo* local = LocalPlayer();
    // Without a ring (0xFF) the label keeps what the layout says.
    if (local && merry_msg::IsRingKind(local->coupleStyle))
        SetLabel(m_ringNameNow, m_ringKindNames[local->coupleStyle - merry_msg::kFirstRingKind]);

    // The same buttons Update gives the main page, set by hand because Update touches them only
    // after a ChangePage.
    screen_ui::Show(m_quit, false);
    screen_ui::Show(m_back, false);
    screen_ui::Show(m_send, false);
    screen_ui::Show(m_quit1, true);
    m_mailAddress = Find<CCtlEdit>("EditMailAddress");
    if ((m_mailText = Find<CCtlEdit>("EditMailText")))
        m_mailText->SetSingleLine(false);
    // The divorce goes to the partner of the record, never to a typed name.
    if ((m_nick = Find<CCtlEdit>("EditNick"))) {
        // Without a local record or a partner the box is empty, and SendDivorce stops on that.
        dialog_ui::SetBoxText(m_nick, local ? local->coupleName : std::string());
        m_nick->SetEnabled(false);
    }
    if ((m_text = Find<CCtlEdit>("EditText")))
        m_text->SetSingleLine(false);
    // Typing belongs to the proposal and divorce pages only.
    screen_ui::Enable(m_mailAddress, false);
    screen_ui::Enable(m_mailText, false);

    ShowFox();
    screen_ui::SendEmpty(kMsgFriendListReq, true);
    screen_ui::SendEmpty(kMsgItemListReq, false);
}

// A picture's index is its page number, while a button's is one less: "button0" opens the page of
// "merry1". Hides every picture but the main page's, which is how the window starts.
void CMerryDlg::BindPages()
{
    for (int k = 0; k < kPagePictures; ++k) {
        CCtlBase* picture = Find("merry" + std::to_string(k));
        m_pictures[std::size_t(k)] = picture;
        screen_ui::Show(picture, false);
    }
    screen_ui::Show(m_pictures[kMainPage], true);
    for (int k = 0; k < kPageButtons; ++k) {
        m_pageButtons[std::size_t(k)] = Find("button" + std::to_string(k));
        OnClick(m_pageButtons[std::size_t(k)], this, &CMerryDlg::OnPageButton);
    }
}

void CMerryDlg::BindControls()
{
    m_applicationTime1 = Find<CCtlLabel>("ApplicationTime1");
    m_applicationTime2 = Find<CCtlLabel>("ApplicationTime2");
    SetLabel(Find<CCtlLabel>("ApplicationType1"), G("求婚申请"));
    SetLabel(Find<CCtlLabel>("ApplicationType2"), G("离婚申请"));
    m_name1 = Find<CCtlLabel>("Name1");
    m_name2 = Find<CCtlLabel>("Name2");
    m_cancel1 = Find("CancelApplication1");
    m_cancel2 = Find("CancelApplication2");
    // Both buttons share one handler, which does not look at the sender; OnCancelAnswer takes the
    // application from the page instead.
    for (CCtlBase* cancel : {m_cancel1, m_cancel2}) {
        screen_ui::Show(cancel, false);
        OnClick(cancel, this, &CMerryDlg::OnCancelApplication);
    }
    m_back = Find("back");
    m_back1 = Find("back1");
    m_back2 = Find("back2");
    screen_ui::Show(m_back1, false);
    screen_ui::Show(m_back2, false);
    for (CCtlBase* back : {m_back, m_back1, m_back2})
        OnClick(back, this, &CMerryDlg::OnBack);
    m_quit = Find("quit");
    m_quit1 = Find("quit1");
    for (CCtlBase* quit : {m_quit, m_quit1, Find("close")})
        OnClick(quit, this, &CMerryDlg::OnQuit);
    m_send = Find("send");
    OnClick(m_send, this, &CMerryDlg::OnSend);
    OnClick(Find("friend"), this, &CMerryDlg::OnFriendButton);
    m_winFriend = Find("WinFriend");
    screen_ui::Show(m_winFriend, false);
    if ((m_friends = Find<CCtlReportList>("Friend_List")))
        m_friends->GetSelectList().Add(MakeDelegate(this, &CMerryDlg::OnFriendPicked));
    m_ringName = Find<CCtlLabel>("RingName");
    m_ringButton = Find("Ring");
    m_ringButton1 = Find("Ring1");
    OnClick(m_ringButton, this, &CMerryDlg::OnRingButton);
    OnClick(m_ringButton1, this, &CMerryDlg::OnRingButton);
    m_ringList = Find<CCtlComboButton>("Ring_List");
    m_ringList1 = Find<CCtlComboButton>("Ring_List1");
    // The two pickers share one handler too, but there the combo decides whether the proposal's or
    // the ring change's label is filled.
    for (CCtlComboButton* list : {m_ringList, m_ringList1})
        if (list) {
            list->GetSelectionList().Add(MakeDelegate(this, &CMerryDlg::OnRingPicked));
            list->SetVisible(false);
        }
    m_ringNameNow = Find<CCtlLabel>("RingNameNow");
    m_ringNameChange = Find<CCtlLabel>("RingNameChange");
    if ((m_changeRingText = Find<CCtlEdit>("EditChangeRingText")))
        m_changeRingText->SetSingleLine(false);
}

// Runs once, from Initialize, so the pickers offer the rings the item list holds at that moment.
// Without an item list the count stays 0 and both lists show no entries.
void CMerryDlg::FindOwnedRings()
{
    m_ownedCount = 0;
    const CItemSlotList* items = CItemSlotList::GetInstance();
    for (std::uint8_t kind = merry_msg::kFirstRingKind; items && kind <= merry_msg::kLastRingKind; ++kind) {
        const auto codes = merry_msg::RingItemCodes(kind);
        // One entry a kind, named after the first record of either code.
        const SItemSlot* found = nullptr;
        for (const SItemSlot& item : items->Items())
            if (item.itemCode == codes[0] || item.itemCode == codes[1]) {
                found = &item;
                break;
            }
        if (!found)
            continue;
        // Kinds and names are packed without gaps so that a list index fits them directly. If only
        // the second and fourth kinds are owned, they take entries 0 and 1, and picking entry 1
        // gives the fourth kind.
        m_ownedKinds[m_ownedCount] = kind;
        m_ownedNames[m_ownedCount] = found->name;
        // The number of sub-buttons comes from the layout, so the index is tested against each
        // list before it is used.
        for (CCtlComboButton* list : {m_ringList, m_ringList1})
            if (list && m_ownedCount < list->GetSubButtons().size()) {
                CCtlButton* sub = list->GetSubButtons()[m_ownedCount];
                sub->SetTextColour(list->GetTextColour());
                sub->SetText(found->name);
            }
        ++m_ownedCount;
    }
    for (CCtlComboButton* list : {m_ringList, m_ringList1})
        if (list)
            list->SetShownCount(std::int32_t(m_ownedCount));
}

void CMerryDlg::ShowFox()
{
    if (!(m_fox = Find<CCtlAvtShow>("AvatarFox")))
        return;
    // The archive folder is a setting shared with the rest of the client. It is put back after the
    // last load; a return added in between would leave others looking for their files in the fox's
    // folder.
    const std::string callers = GetArcFolder();
    SetArcFolder(kFoxFolder);
    m_fox->SetPlacement(D3DXVECTOR3(0, 100, 0), 5.0f);
    m_fox->SetModelFromFile(kFoxModel, true);
    m_fox->SetFirstPartFromFile(kFoxMesh);
    m_fox->SetMotion(kFoxMotionGroup, true);
    SetArcFolder(callers);
    // A figure drawn in its place while the window still turns and grows
    // in would stand apart from it; Show brings it in once the window
    // stands.
    m_fox->SetVisible(false);
}

// Shows one of two groups: 3 and 4 to the unmarried, 5 to 7 to the married. A visitor whose
// divorce is pending still counts as married, which keeps button 7 within reach. The state is
// remembered so that Update calls this again only when it differs.
void CMerryDlg::ShowStatesButtons()
{
    const std::uint8_t state = MarriageState();
    const bool married = state == kDivorcing || state == kMarried;
    for (const int k : {3, 4})
        screen_ui::Show(m_pageButtons[std::size_t(k)], !married);
    for (const int k : {5, 6, 7})
        screen_ui::Show(m_pageButtons[std::size_t(k)], married);
    m_buttonsState = state;
}

// m_page changes at once but the controls wait for Update, so in between OnSend and OnCancelAnswer
// already act on the new page.
void CMerryDlg::ChangePage(std::int32_t page)
{
    m_page = page;
    m_pageChangePending = true;
}

// Applies a change once, on the first call after ChangePage; of several changes made between two
// calls only the last is shown. With nothing pending, a call costs no more than a comparison of
// the marriage state.
void CMerryDlg::Update()
{
    // A marriage made or ended elsewhere while the main page stands.
    if (!m_pageChangePending && m_page == kMainPage && MarriageState() != m_buttonsState)
        ShowStatesButtons();
    if (!m_pageChangePending)
        return;
    for (CCtlBase* picture : m_pictures)
        screen_ui::Show(picture, false);
    if (m_page >= 0 && m_page < kPagePictures)
        screen_ui::Show(m_pictures[std::size_t(m_page)], true);
    m_pageChangePending = false;

    // back, send, quit, quit1 and the cancel buttons by page; outside the
    // pages only quit1 stays. Each pending page offers the cancel of its own
    // application's row only: the other row holds no request to withdraw.
    bool back = true, send = false, quit = true, quit1 = false, cancel1 = false, cancel2 = false, typing = false;
    switch (m_page) {
    case kMainPage:
        back = quit = false;
        quit1 = true;
        // The state may have changed while another page was open, when the check at the top does
        // not run.
        ShowStatesButtons();
        break;
    case 1:
    case 2:
    case 3: break;
    case kProposalPage:
    case kDivorcePage: send = typing = true; break;
    // The ring page has a text box of its own, m_changeRingText, which the typing flag does not
    // govern.
    case kRingPage: send = true; break;
    case kProposalPendingPage: cancel1 = true; break;
    case kDivorcePendingPage: cancel2 = true; break;
    default:
        back = quit = false;
        quit1 = true;
        break;
    }
    screen_ui::Show(m_back, back);
    screen_ui::Show(m_send, send);
    screen_ui::Show(m_quit, quit);
    screen_ui::Show(m_quit1, quit1);
    screen_ui::Show(m_cancel1, cancel1);
    screen_ui::Show(m_cancel2, cancel2);
    screen_ui::Enable(m_mailAddress, typing);
    screen_ui::Enable(m_mailText, typing);
}

void CMerryDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgFriendListAck: OnFriendList(message); break;
    case kMsgMarriageApplyAck: OnApplyAck(message); break;
    case kMsgMarriageCancelAck: OnCancelAck(message); break;
    case kMsgRingChangeAck: OnRingChangeAck(message); break;
    case kMsgMarriageListAck: OnMarriageList(message); break;
    default: break;
    }
}

// An empty text means no box, so the answer handlers can pass an outcome's text without testing
// it.
void CMerryDlg::Tell(const std::string& text)
{
    if (!text.empty())
        screen_ui::ShowBox(kCloseOnlyBox, text);
}

// Keeps to one question at a time by dropping the older one first. The callback is remembered only
// when the box really opened, so m_pendingAnswer is null whenever there is nothing to drop.
void CMerryDlg::Ask(const std::string& text, Answer answer)
{
    dialog_ui::DropConfirmation(this, m_pendingAnswer);
    m_pendingAnswer = dialog_ui::AskConfirmation(text, this, answer) ? answer : nullptr;
}

bool CMerryDlg::Send(CMsg& message, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

void CMerryDlg::OnPageButton(int, CCtlBase* sender, std::uint32_t)
{
    int k = -1;
    // Buttons missing from the layout are null in the array, so a null sender has to be ruled out
    // or it would match one of them.
    for (int i = 0; i < kPageButtons && k < 0; ++i)
        if (sender && sender == m_pageButtons[std::size_t(i)])
            k = i;
    if (k < 0)
        return;
    // The state is read at the click, not when the buttons were drawn. Button 5 opens page 6 for a
    // married visitor; with a divorce already pending it gives the refusal and the page stays.
    // Buttons without a guard pass straight through.
    for (const SPageGuard& guard : kGuards)
        if (guard.button == k && MarriageState() != guard.state) {
            Tell(G(guard.refusal));
            return;
        }
    ChangePage(k + 1);
}

void CMerryDlg::OnBack(int, CCtlBase*, std::uint32_t) { ChangePage(kMainPage); }

void CMerryDlg::OnQuit(int, CCtlBase*, std::uint32_t) { StartClose(); }

void CMerryDlg::OnFriendButton(int, CCtlBase*, std::uint32_t)
{
    screen_ui::Show(m_winFriend, !IsShown(m_winFriend));
}

void CMerryDlg::OnFriendList(CMsg& message)
{
    std::int32_t status = 0;
    std::vector<std::string> names;
    if (!player_list_msg::ReadFriendListAck(message, status, names) || status != 0 || !m_friends)
        return;
    // Appended: the picker keeps what an earlier answer listed.
    const auto& columns = m_friends->GetColumns();
    for (const std::string& name : names) {
        const std::int32_t row = m_friends->AddItem(name.c_str());
        // Column 0 is the cell OnFriendPicked reads back. Its font comes from the first column, so
        // a list without columns, or a row that could not be added, is left alone.
        if (row >= 0 && !columns.empty())
            m_friends->SetItemText(row, 0, name.c_str(), columns[0].font, 0);
    }
    m_friends->UpdateScrollRange();
}

// Goes by the list's selected row rather than by the arguments. The name becomes the proposal's
// receiver and the picker closes; without a row or its text, both stay as they are.
void CMerryDlg::OnFriendPicked(CCtlBase*, int)
{
    const std::int32_t row = m_friends ? m_friends->GetSelectedIndex() : -1;
    std::string name;
    if (row < 0 || !m_friends->GetCellText(row, 0, name))
        return;
    dialog_ui::SetBoxText(m_mailAddress, name);
    screen_ui::Show(m_winFriend, false);
}

void CMerryDlg::OnRingButton(int, CCtlBase* sender, std::uint32_t)
{
    // The sender is tested first because a ring button absent from the layout is null and would
    // equal a null sender. IsShown accepts the null list that an unknown sender gives.
    CCtlComboButton* list = sender && sender == m_ringButton ? m_ringList
                            : sender && sender == m_ringButton1 ? m_ringList1
                                                                : nullptr;
    screen_ui::Show(list, !IsShown(list));
}

// The index is checked against the owned kinds, since the layout may hold more entries than that.
// Both pickers write the same m_chosenRing, so the last pick on either page is the one
// SendProposal and SendRingChange use.
void CMerryDlg::OnRingPicked(CCtlBase* combo, int index)
{
    if (index < 0 || std::size_t(index) >= m_ownedCount)
        return;
    CCtlLabel* label = combo && combo == m_ringList ? m_ringName
                       : combo && combo == m_ringList1 ? m_ringNameChange
                                                       : nullptr;
    if (!label)
        return;
    m_chosenRing = m_ownedKinds[std::size_t(index)];
    SetLabel(label, m_ownedNames[std::size_t(index)]);
    screen_ui::Show(combo, false);
}

void CMerryDlg::OnSend(int, CCtlBase*, std::uint32_t)
{
    switch (m_page) {
    case kProposalPage: SendProposal(); break;
    case kDivorcePage: SendDivorce(); break;
    case kRingPage: SendRingChange(); break;
    default: break;
    }
}

void CMerryDlg::SendProposal()
{
    const std::string receiver = dialog_ui::BoxText(m_mailAddress);
    if (receiver.empty()) {
        Tell(G("收件人不能为空"));
        return;
    }
    if (!merry_msg::IsRingKind(m_chosenRing)) {
        Tell(G("请选择求婚用的对戒"));
        return;
    }
    // The request is written in full before the question is asked, so an OK sends what the boxes
    // held when send was pressed, whatever is typed or picked meanwhile.
    merry_msg::WriteProposalReq(m_kept, receiver, dialog_ui::BoxText(m_mailText), m_chosenRing);
    Ask(merry_msg::ProposalQuestion(receiver), &CMerryDlg::OnApplyAnswer);
}

void CMerryDlg::SendDivorce()
{
    const std::string partner = dialog_ui::BoxText(m_nick);
    if (partner.empty()) {
        Tell(G("收件人不能为空"));
        return;
    }
    // Uses the same kept message and the same callback as a proposal: OnApplyAnswer need not know
    // which of the two it sends.
    merry_msg::WriteDivorceReq(m_kept, partner, dialog_ui::BoxText(m_text));
    Ask(merry_msg::DivorceQuestion(partner), &CMerryDlg::OnApplyAnswer);
}

void CMerryDlg::SendRingChange()
{
    const SUserInfo* local = LocalPlayer();
    // An empty refusal means the change may go ahead. 0xFF stands for wearing no ring and is also
    // used when there is no local record.
    const std::string refusal = merry_msg::RingChangeRefusal(m_chosenRing, local ? local->coupleStyle : 0xFF);
    if (!refusal.empty()) {
        Tell(refusal);
        return;
    }
    Ask(G("确定要换戒指吗？"), &CMerryDlg::OnRingChangeAnswer);
}

void CMerryDlg::OnApplyAnswer(int result)
{
    // Cleared for any result, because the box is finished once it answers; left set, the next Ask
    // or the destructor would try to drop a question that is no longer open.
    m_pendingAnswer = nullptr;
    if (result == CMessageBoxDlg::kOk)
        Send(m_kept, true);
}

void CMerryDlg::OnRingChangeAnswer(int result)
{
    m_pendingAnswer = nullptr;
    if (result != CMessageBoxDlg::kOk)
        return;
    // Unlike a proposal, this request is built only after the OK, so it takes the ring and the
    // text as they stand at that moment.
    CMsg request;
    merry_msg::WriteRingChangeReq(request, m_chosenRing, dialog_ui::BoxText(m_changeRingText));
    Send(request, false);
}

void CMerryDlg::OnCancelApplication(int, CCtlBase*, std::uint32_t)
{
    Ask(G("确定要取消申请吗"), &CMerryDlg::OnCancelAnswer);
}

void CMerryDlg::OnCancelAnswer(int result)
{
    m_pendingAnswer = nullptr;
    if (result != CMessageBoxDlg::kOk)
        return;
    // The page says which application goes: the proposal's or the divorce's.
    std::uint8_t kind = 0;
    // The page is looked at when the answer comes, not when the button was pressed. If an answer
    // from the server has moved the window to the main page meanwhile, neither test holds and
    // nothing is withdrawn.
    if (m_page == kProposalPendingPage)
        kind = merry_msg::kProposalRequest;
    else if (m_page == kDivorcePendingPage)
        kind = merry_msg::kDivorceRequest;
    else
        return;
    CMsg request;
    merry_msg::WriteMarriageCancelReq(request, kind);
    Send(request, false);
}

// ApplyOutcome decides and this only carries it out. Asking for the list fills the pending page's
// row; asking for the player brings the record up to date, and once its marriage state differs,
// Update swaps the main page's buttons.
void CMerryDlg::OnApplyAck(CMsg& message)
{
    merry_msg::SKindResult answer;
    if (!merry_msg::ReadKindResult(message, answer))
        return;
    const merry_msg::SMerryOutcome outcome = merry_msg::ApplyOutcome(answer);
    Tell(outcome.text);
    if (outcome.askList)
        screen_ui::SendEmpty(kMsgMarriageListReq, false);
    if (outcome.mainPage)
        ChangePage(kMainPage);
    if (outcome.refreshPlayer)
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
}

void CMerryDlg::OnCancelAck(CMsg& message)
{
    merry_msg::SKindResult answer;
    if (!merry_msg::ReadKindResult(message, answer))
        return;
    // Of the outcome, only the text, the refresh and the page change are acted on here; an askList
    // set by CancelOutcome would have no effect.
    const merry_msg::SMerryOutcome outcome = merry_msg::CancelOutcome(answer);
    Tell(outcome.text);
    if (outcome.refreshPlayer)
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
    if (outcome.mainPage)
        ChangePage(kMainPage);
}

// This answer names no request kind, so it has its own reader and the bare result is judged. An
// unreadable frame changes nothing on the page.
void CMerryDlg::OnRingChangeAck(CMsg& message)
{
    std::int32_t result = 0;
    if (!merry_msg::ReadRingChangeAck(message, result))
        return;
    const merry_msg::SMerryOutcome outcome = merry_msg::RingChangeOutcome(result);
    Tell(outcome.text);
    if (outcome.mainPage)
        ChangePage(kMainPage);
}

void CMerryDlg::OnMarriageList(CMsg& message)
{
    merry_msg::SMarriageEntry entry;
    if (!merry_msg::ReadMarriageListAck(message, entry))
        return;
    // Row 1 belongs to the proposal and row 2 to the divorce, the same pairing Update uses for the
    // cancel buttons. An entry of another kind leaves the labels alone but still reaches
    // MarriageListText below, whose text is shown unless it is empty.
    if (entry.kind == merry_msg::kProposalEntry) {
        SetLabel(m_applicationTime1, entry.time);
        SetLabel(m_name1, entry.nickname);
    } else if (entry.kind == merry_msg::kDivorceEntry) {
        SetLabel(m_applicationTime2, entry.time);
        SetLabel(m_name2, entry.nickname);
    }
    Tell(merry_msg::MarriageListText(entry.kind));
}
