/*
 * Runs the mailbox: it lists the mails, shows the chosen one with its attachment, and deletes
 * mails or saves their items. The mails themselves live in the shared CMailList; the dialog holds
 * ids and looks the header up again for each step. A click sends a request, and the change to list
 * and controls follows when OnMessage hands the answer to its handler. Initialize must have run
 * first, as it creates the screen, finds the controls and asks for the mailbox. Deletions pass
 * through a confirmation box whose pending answer is remembered in m_boxAnswer.
 */
#include "dialogs/MailDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FrameNow.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogText.h"
#include "dialogs/MailMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"
#include "world/DressTable.h"

#include <algorithm>
#include <string>

namespace {

using dialog_ui::G;

constexpr int kCloseOnlyBox = 1;
// The text effect of the attachment's preview and labels: a black shadow.
constexpr std::int32_t kShadow = 1;
constexpr std::uint32_t kShadowColour = 0xFF000000;


CMailList* Mails()
{
    return CMailList::GetInstance();
}

// Null when there is no mail list or the id is not in it. Handlers look a mail up by id each time
// instead of keeping the pointer, because mails can be removed between two messages.
SMailHeader* FindMail(std::int32_t mailId)
{
    CMailList* mails = Mails();
    return mails ? mails->Find(mailId) : nullptr;
}

std::size_t MailCount()
{
    const CMailList* mails = Mails();
    return mails ? mails->Mails().size() : 0;
}

void SetLabel(CCtlLabel* label, const std::string& text)
{
    if (label)
        label->SetText(text);
}

// The text takes its font from the column's own definition, so a column the layout does not define
// is skipped. The list must not be null here.
void SetCell(CCtlReportList* list, std::int32_t row, int column, const std::string& text)
{
    const auto& columns = list->GetColumns();
    if (std::size_t(column) >= columns.size())
        return;
    list->SetItemText(row, column, text.c_str(), columns[std::size_t(column)].font, 0);
}

} // namespace

using screen_ui::Enable;

CMailDlg::CMailDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

// An open confirmation box would otherwise call back into a dialog that is gone, so its answer is
// taken off first. The dialog screen is closed only if Initialize had opened one.
CMailDlg::~CMailDlg()
{
    dialog_ui::DropConfirmation(this, m_boxAnswer);
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

void CMailDlg::Show()
{
    screen_ui::Show(m_ctl.preview, true);
}

void CMailDlg::Hide()
{
    screen_ui::Show(m_ctl.preview, false);
}

void CMailDlg::FindControls()
{
    using screen_ui::Find;
    SControls& c = m_ctl;
    c.mailList = Find("WinMailList");
    for (int k = 0; k < kBackgrounds; ++k)
        c.backgrounds[std::size_t(k)] = Find("MailBG" + std::to_string(k));
    for (int k = 0; k < kStationeries; ++k)
        c.stationeries[std::size_t(k)] = Find("NewMailBG" + std::to_string(k));
    // The marks are numbered from 1 in the layout but from 0 in the array, unlike the backgrounds
    // and stationeries: marks[0] is "MailMap1".
    for (int k = 0; k < kMarks; ++k)
        c.marks[std::size_t(k)] = Find("MailMap" + std::to_string(k + 1));
    c.rows = Find<CCtlReportList>("MailShowList");
    c.delAll = Find("DelAllMail");
    c.del = Find("DelMail");
    c.newMail = Find("NewMail");
    c.newMail2 = Find("NewMail2");
    c.close1 = Find("Close1");
    c.close2 = Find("Close2");
    c.multiSend = Find("MutiSend");
    c.sender = Find<CCtlLabel>("MailSenderLabel");
    c.mailTitle = Find<CCtlLabel>("MailTitleLabel");
    c.body = Find<CCtlLabel>("MailTextLabel");
    c.itemName = Find<CCtlLabel>("AttachRcvName");
    c.itemLevel = Find<CCtlLabel>("AttachRcvLevel");
    c.preview = Find<CCtlAvtShow>("AttachRcv");
    c.setPicture = Find("SetRcv");
    c.reply = Find("ReplyMail");
    c.save = Find("SaveAttachment");
    c.accept = Find("Accept");
    c.refuse = Find("Refuse");
    c.sendWindow = Find("WinSendMail");
    c.friendButton = Find<CCtl3StateButton>("Friend");
    c.friendFrame = Find("WinMap1");
    c.friends = Find<CCtlReportList>("FriendList");
    c.address = Find<CCtlEdit>("EditMailAddress");
    c.title = Find<CCtlEdit>("EditMailTitle");
    c.text = Find<CCtlEdit>("EditMailText");
}

// The screen has to exist before FindControls can look anything up in it, and the handlers,
// starting visibility and preview are then set on what was found. The requests go out last, when
// the controls are ready for their answers.
void CMailDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    FindControls();
    SControls& c = m_ctl;

    // A control the layout lacks is passed over, so its button simply has no handler.
    const auto onClick = [this](CCtlBase* control, void (CMailDlg::*handler)(int, CCtlBase*, std::uint32_t)) {
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
    };
    for (const char* name : {"Close", "Close1", "Close2"})
        onClick(screen_ui::Find(name), &CMailDlg::OnClose);
    if (c.rows) {
        // The read and unread icons sit in the middle of their cells.
        c.rows->m_picAlignH = CCtlReportList::kPicCentreX;
        c.rows->m_picAlignV = CCtlReportList::kPicCentreY;
        c.rows->GetSelectList().Add(MakeDelegate(this, &CMailDlg::OnRowClicked));
        c.rows->GetScrolledList().Add(MakeDelegate(this, &CMailDlg::OnListScrolled));
    }
    onClick(c.delAll, &CMailDlg::OnDeleteAllClicked);
    onClick(c.del, &CMailDlg::OnDeleteClicked);
    onClick(c.newMail, &CMailDlg::OnNewMail);
    onClick(c.newMail2, &CMailDlg::OnNewMail);
    onClick(c.multiSend, &CMailDlg::OnFamilyMail);
    onClick(c.reply, &CMailDlg::OnReply);
    onClick(c.save, &CMailDlg::OnSaveClicked);
    onClick(c.accept, &CMailDlg::OnAccept);
    onClick(c.refuse, &CMailDlg::OnRefuse);
    for (const char* name : {"CloseSend", "CloseSend1"})
        onClick(screen_ui::Find(name), &CMailDlg::OnCloseSend);
    onClick(c.friendButton, &CMailDlg::OnFriendButton);
    onClick(screen_ui::Find("SendMail"), &CMailDlg::OnSendClicked);
    if (c.friends)
        c.friends->GetSelectList().Add(MakeDelegate(this, &CMailDlg::OnFriendPicked));

    for (CCtlBase* picture : c.backgrounds)
        screen_ui::Show(picture, false);
    for (CCtlBase* picture : c.stationeries)
        screen_ui::Show(picture, false);
    for (CCtlBase* mark : c.marks)
        screen_ui::Show(mark, false);
    // This goes by the mails already held from before; FillMailList sets both buttons again once
    // the mailbox answer has come.
    const bool any = MailCount() > 0;
    Enable(c.delAll, any);
    Enable(c.del, any);

    for (CCtlBase* control : {static_cast<CCtlBase*>(c.preview), c.setPicture, static_cast<CCtlBase*>(c.itemName),
                              static_cast<CCtlBase*>(c.itemLevel)})
        if (control) {
            control->m_textEffectKind = kShadow;
            control->m_textEffectColour = kShadowColour;
        }
    screen_ui::Show(c.setPicture, false);
    Enable(c.reply, false);
    Enable(c.save, false);
    screen_ui::Show(c.accept, false);
    screen_ui::Show(c.refuse, false);

    // The layout has two sets of buttons: a family leader gets "NewMail2", "Close2" and
    // "MutiSend", anybody else "NewMail" and "Close1".
    const bool leader = IsFamilyLeader();
    screen_ui::Show(c.newMail, !leader);
    screen_ui::Show(c.close1, !leader);
    screen_ui::Show(c.newMail2, leader);
    screen_ui::Show(c.close2, leader);
    screen_ui::Show(c.multiSend, leader);

    screen_ui::Show(c.sendWindow, false);
    Enable(c.sendWindow, false);
    screen_ui::Show(c.friendFrame, false);
    screen_ui::Show(c.friends, false);
    Enable(c.friends, false);
    if (c.text)
        c.text->SetSingleLine(false);

    // The icons are fetched once here and used by FillMailList and OnMailRead for the rows.
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        m_readIcon = pictures->GetPic(kReadIcon);
        m_unreadIcon = pictures->GetPic(kUnreadIcon);
    }

    if (c.preview) {
        const CPlayerMgr* players = CPlayerMgr::GetInstance();
        const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
        // Without a local player record the sex counts as 0, which picks the "wshop0001.hrc"
        // figure.
        const std::uint8_t sex = local ? local->sex : 0;
        const CArcFolderScope avatars("Datas\\Avatar.bin");
        c.preview->SetModelFromFile(sex != 0 ? "mshop0001.hrc" : "wshop0001.hrc", sex == 1);
        // The whole figure stands in the preview, as in the lobby's.
        c.preview->SetPlacement(D3DXVECTOR3(0, -10, 0), 2.8f);
        c.preview->SetViewMode(1);
    }

    SendEmpty(kMsgFriendListReq, true);
    CMsg check;
    mail_msg::WriteMailCheckReq(check, mail_msg::MailCheckForm::kMailbox);
    Send(check, true);
    // The main screen stays off until OnMailCheck gets the mailbox answer and switches it on
    // again, so the player cannot work on a list about to be replaced.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(false);

    // A receiver set before the dialog opened is put into the address field now, since the edit
    // control did not exist earlier.
    if (!m_pendingReceiver.empty() && c.address && c.address->GetEditCore())
        c.address->GetEditCore()->SetText(m_pendingReceiver.c_str());
    // -1 stands for no mail chosen; OnSaveClicked tests for it.
    m_selectedMailId = -1;
    m_pendingBillAnswer = 0;
}

// With the send window open this closes that window alone, and a second call closes the mailbox.
// The close buttons go through OnClose, which skips this step.
void CMailDlg::Close()
{
    if (m_ctl.sendWindow && m_ctl.sendWindow->IsVisible()) {
        CloseSendWindow();
        return;
    }
    StartClose();
}

void CMailDlg::OnClose(int, CCtlBase*, std::uint32_t)
{
    StartClose();
}

// Messages that arrive before Initialize are dropped, as the handlers work on controls that are
// not there yet. The answers to a single mail and to a family mail share one handler.
void CMailDlg::OnMessage(CMsg& message)
{
    if (!IsInitialized())
        return;
    switch (message.GetID()) {
    case kMsgFriendListAck: OnFriendList(message); break;
    case kMsgBillPayAck: OnBillPaid(message); break;
    case kMsgMailCheckAck: OnMailCheck(message); break;
    case kMsgMailReadAck: OnMailRead(message); break;
    case kMsgMailSendAck:
    case kMsgFamilyMailAck: OnMailSent(message); break;
    case kMsgMailDeleteAck: OnMailDeleted(message); break;
    case kMsgMailDeleteAllAck: OnAllDeleted(message); break;
    case kMsgGiftSaveAck: OnGiftSaved(message); break;
    case kMsgMarriageAnswerAck: OnMarriageAnswer(message); break;
    case kMsgRingAnswerAck: OnRingAnswer(message); break;
    default: break;
    }
}

bool CMailDlg::Send(CMsg& message, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

bool CMailDlg::SendEmpty(std::uint16_t id, bool expectReply)
{
    return screen_ui::SendEmpty(id, expectReply);
}

// The answer is remembered only if the box really opened. The handler it names clears it again, so
// a set m_boxAnswer means a box is still waiting.
void CMailDlg::AskConfirmation(const std::string& text, void (CMailDlg::*answer)(int))
{
    if (dialog_ui::AskConfirmation(text, this, answer))
        m_boxAnswer = answer;
}

// Rows are found by the mail id as decimal text, the same text FillMailList gives AddItem. -1
// means no such row or no list control, so a row of 0 or more also proves that the list exists.
std::int32_t CMailDlg::RowOf(std::int32_t mailId) const
{
    return m_ctl.rows ? m_ctl.rows->FindItem(std::to_string(mailId).c_str()) : -1;
}

bool CMailDlg::IsFamilyLeader()
{
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
    // The post byte alone also reads 0xFF for a player without a family.
    return local && local->familyPosition == 0xFF && !local->familyName.empty();
}

// Only the head of the message is read here; the rows are built from CMailList, which must already
// hold the new mails. An answer for another list kind changes nothing and leaves the main screen
// as it is.
void CMailDlg::OnMailCheck(CMsg& message)
{
    mail_msg::SMailCheckHead head;
    if (!mail_msg::ReadMailCheckHead(message, head) || head.listKind != 0)
        return;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(true);
    FillMailList();
}

// Builds the rows anew from the mail list. Each row carries its mail id twice: as item text, by
// which RowOf finds it, and as item data, from which OnRowClicked reads it back.
void CMailDlg::FillMailList()
{
    CCtlReportList* list = m_ctl.rows;
    if (list) {
        list->Clear();
        list->UpdateScrollRange();
    }
    if (const CMailList* mails = Mails(); list && mails) {
        for (const SMailHeader& mail : mails->Mails()) {
            const std::string id = std::to_string(mail.mailId);
            const std::int32_t row = list->AddItem(id.c_str());
            // A header the list control would not take is left out, and the rows after it no
            // longer match the positions in CMailList.
            if (row < 0)
                continue;
            SetCell(list, row, kIdColumn, id);
            list->SetCellPicture(row, kIconColumn, mail.readFlag != 0 ? m_readIcon : m_unreadIcon);
            SetCell(list, row, kSenderColumn, mail.sender);
            SetCell(list, row, kThirdColumn, mail.dateText);
            SetCell(list, row, kTitleColumn, mail.title);
            list->SetItemData(row, std::uint32_t(mail.mailId));
        }
        list->UpdateScrollRange();
    }
    const bool any = MailCount() > 0;
    Enable(m_ctl.delAll, any);
    Enable(m_ctl.del, any);
}

// The marks are fixed pictures beside the visible lines, so the one to show depends on scrolling:
// with row 12 selected and row 10 on top, marks[2] is shown. A selection scrolled out of view
// gives an index outside the marks, and all of them are hidden. With nothing selected the marks
// stay as they are.
void CMailDlg::PlaceMark()
{
    CCtlReportList* list = m_ctl.rows;
    const std::int32_t selected = list ? list->GetSelectedIndex() : -1;
    if (selected < 0)
        return;
    const std::int32_t shown = selected - list->GetTopIndex();
    for (int i = 0; i < kMarks; ++i)
        screen_ui::Show(m_ctl.marks[std::size_t(i)], i == shown);
}

void CMailDlg::OnListScrolled(CCtlBase*, int)
{
    PlaceMark();
}

// Selects a mail and shows it. A mail whose text is already loaded is shown at once; for another
// the text is requested and OnMailRead shows it when the answer comes.
void CMailDlg::OnRowClicked(CCtlBase*, int)
{
    CCtlReportList* list = m_ctl.rows;
    const std::int32_t row = list ? list->GetSelectedIndex() : -1;
    if (row < 0)
        return;
    Enable(m_ctl.delAll, true);
    Enable(m_ctl.del, true);
    Enable(m_ctl.reply, true);
    std::uint32_t data = 0;
    list->GetItemData(row, data);
    const std::int32_t mailId = std::int32_t(data);
    const SMailHeader* header = FindMail(mailId);
    if (!header)
        return;
    m_selectedMailId = mailId;
    if (header->bodyLoaded) {
        CMsg local;
        // An answer with status 0 is made up locally, so that a loaded mail takes the same path as
        // one just received. It holds only the id and status, which is enough because OnMailRead
        // skips the details of a loaded mail.
        mail_msg::WriteMailStatus(local, kMsgMailReadAck, {mailId, 0});
        OnMailRead(local);
    } else {
        CMsg request;
        mail_msg::WriteMailReadReq(request, mailId);
        Send(request, true);
    }
    // The read answer built above may have taken the mail out of the list.
    if (const SMailHeader* shown = FindMail(mailId))
        Enable(m_ctl.save, shown->itemCode != kNoItem);
    PlaceMark();
}

// Shows a mail's text, buttons and attachment, for a server answer as well as for the local one
// from OnRowClicked. A failed status or a mail no longer in the list leaves the window unchanged.
void CMailDlg::OnMailRead(CMsg& message)
{
    mail_msg::SMailStatus read;
    if (!mail_msg::ReadMailStatus(message, read) || read.status != 0)
        return;
    SMailHeader* header = FindMail(read.mailId);
    if (!header)
        return;
    if (!header->bodyLoaded) {
        // Details cut short leave the header as it was, to be asked again.
        if (!mail_msg::ReadMailReadDetails(message, *header))
            return;
        header->bodyLoaded = 1;
    }
    ShowButtons(*header);

    SetLabel(m_ctl.sender, header->sender);
    SetLabel(m_ctl.mailTitle, header->title);
    SetLabel(m_ctl.body, header->body);
    const bool attached = header->itemCode != kNoItem;
    SetLabel(m_ctl.itemName, attached ? header->itemName : std::string());
    SetLabel(m_ctl.itemLevel,
             attached ? G("等级限制：") + " " + std::to_string(header->itemLevelLimit) : std::string());

    for (CCtlBase* picture : m_ctl.backgrounds)
        screen_ui::Show(picture, false);
    // A kind without a background of its own shows none; the test also keeps the index inside the
    // array.
    if (header->mailKind < kBackgrounds)
        screen_ui::Show(m_ctl.backgrounds[header->mailKind], true);

    // Clearing comes first because ShowAttachment returns at once for a mail without an item, and
    // the previous mail's item would stay in view.
    ClearPreview();
    screen_ui::Show(m_ctl.setPicture, false);
    ShowAttachment(header->itemCode);

    if (header->readFlag == 0) {
        header->readFlag = 1;
        // The row is found by its id: rows and list positions part when a
        // check that refreshes nothing has added headers.
        if (const std::int32_t row = RowOf(header->mailId); row >= 0 && m_ctl.rows)
            m_ctl.rows->SetCellPicture(row, kIconColumn, m_readIcon);
    }
}

// Kinds below kDivorceKind are read, answered and saved from; the kinds from there on get accept
// and refuse in place of reply and save.
void CMailDlg::ShowButtons(const SMailHeader& header)
{
    const std::uint8_t kind = header.mailKind;
    if (kind < kDivorceKind) {
        screen_ui::Show(m_ctl.accept, false);
        screen_ui::Show(m_ctl.refuse, false);
        screen_ui::Show(m_ctl.reply, true);
        Enable(m_ctl.reply, true);
        screen_ui::Show(m_ctl.save, true);
        Enable(m_ctl.save, header.itemCode != kNoItem);
        return;
    }
    // A bill already answered shows its buttons without use, and so does a
    // mail whose answer the server may still be carrying out.
    const bool usable = kind != kRefusedBillKind && kind != kPaidBillKind && !IsAnswerOwed(header.mailId);
    for (CCtlBase* button : {m_ctl.accept, m_ctl.refuse}) {
        screen_ui::Show(button, true);
        Enable(button, usable);
    }
    screen_ui::Show(m_ctl.reply, false);
    screen_ui::Show(m_ctl.save, false);
}

// Empties the parts and the picture but leaves the figure's model, which ShowAttachment replaces
// when it needs another.
void CMailDlg::ClearPreview()
{
    if (!m_ctl.preview)
        return;
    for (int slot = 0; slot < kParts; ++slot)
        m_ctl.preview->SetPartFromFile(slot, "", false);
    m_ctl.preview->SetPicture("");
}

// Chooses the form of the preview by the item code's range: a fixed picture, a garment on a
// figure, a flat picture, or a 3D model for the codes left over.
void CMailDlg::ShowAttachment(std::int32_t item)
{
    CCtlAvtShow* preview = m_ctl.preview;
    if (!preview || item == kNoItem)
        return;
    if (item >= 500000 && item <= 599999) {
        screen_ui::Show(m_ctl.setPicture, true);
        return;
    }
    const CDressTable& dress = GetDressTable();
    const DressEntry& entry = dress.Find(item);
    // An item the table does not know has the empty record, of kind 0.
    const std::int32_t kind = std::max(entry.kind, 0);
    const auto showPicture = [&] {
        const CUIFolderScope folder("Item2D_Pack\\");
        preview->SetPicture(entry.viewName.c_str());
    };
    if (item <= 99999) {
        const CArcFolderScope avatars("Datas\\avatar.bin");
        // A garment's kind holds both sex and part: 100 and above is a woman's, and the rest
        // modulo 100 is the part. Kind 104 is thus a woman's part 4, which goes on "wshop0002.hrc"
        // instead of the usual figure.
        const bool woman = kind >= 100;
        const char* mannequin = kind % 100 == 4 ? (woman ? "wshop0002.hrc" : "mshop0002.hrc")
                                                : (woman ? "wshop0001.hrc" : "mshop0001.hrc");
        preview->SetModelFromFile(mannequin, !woman);
        // A garment is shown worn, not in the close-up of a bag item.
        preview->SetItemView(false);
        // These codes are shown as a picture and put no part on the figure.
        if (item >= 1421 && item <= 1432) {
            showPicture();
            return;
        }
        // Part 6 also needs part 0 filled, from table entry 900007 for a woman and 900001 for a
        // man.
        if (kind % 100 == 6)
            preview->SetPartFromFile(0, dress.Find(woman ? 900007 : 900001).viewName.c_str(), false);
        // The part number is normally the slot as well, but parts 50, 51 and 57 go into slots 2, 1
        // and 7: kind 157 gives 57 at first and then slot 7.
        int slot = kind % 100;
        if (kind == 50 || kind == 150)
            slot = 2;
        else if (kind == 51 || kind == 151)
            slot = 1;
        else if (kind == 57 || kind == 157)
            slot = 7;
        preview->SetPartFromFile(slot, entry.viewName.c_str(), item >= 40000 && item <= 49999);
        return;
    }
    if (item >= 200000 && item <= 299999) {
        showPicture();
        return;
    }
    const CArcFolderScope items("Datas\\daoju.bin");
    preview->SetModelFromFile("daoju.hrc", true);
    preview->SetItemView(true);
    // Codes 600000 to 699999 share the model of item 100400; any other code here uses its own
    // table entry.
    const std::string& file = item >= 600000 && item <= 699999 ? dress.Find(100400).viewName : entry.viewName;
    preview->SetPartFromFile(1, file.c_str(), false);
}

void CMailDlg::ClearReadingArea()
{
    SetLabel(m_ctl.sender, "");
    SetLabel(m_ctl.mailTitle, "");
    SetLabel(m_ctl.body, "");
    ClearPreview();
    SetLabel(m_ctl.itemName, "");
    SetLabel(m_ctl.itemLevel, "");
}

namespace {

// What a deleted mail takes with it that the player may still want: an
// unpaid bill, or an attached item not yet saved.
enum class Loss { kNothing, kAttachment, kBill };

// An unpaid bill counts as a loss whether or not an item is attached. The two kinds after it are
// answered bills, whose item code is not counted as an attachment to save.
Loss LossOf(const SMailHeader& mail)
{
    if (mail.mailKind == CMailDlg::kBillKind)
        return Loss::kBill;
    const bool answeredBill = mail.mailKind == CMailDlg::kBillKind + 1 || mail.mailKind == CMailDlg::kBillKind + 2;
    return mail.itemCode != kNoItem && !answeredBill ? Loss::kAttachment : Loss::kNothing;
}

} // namespace

void CMailDlg::OnDeleteClicked(int, CCtlBase*, std::uint32_t)
{
    const SMailHeader* mail = FindMail(m_selectedMailId);
    if (!mail)
        return;
    // The id is fixed now, so the mail deleted on OK is the one the question was about, even if
    // the selection changes while the box is open.
    m_deleteMailId = m_selectedMailId;
    std::string question = G("确定要删除邮件？");
    switch (LossOf(*mail)) {
    case Loss::kBill: question += "\n" + G("这张帐单尚未支付，删除后将无法再支付。"); break;
    case Loss::kAttachment: question += "\n" + G("邮件中的附件尚未保存，将随邮件一起删除。"); break;
    case Loss::kNothing: break;
    }
    AskConfirmation(question, &CMailDlg::OnDeleteConfirmed);
}

void CMailDlg::OnDeleteConfirmed(int result)
{
    // The box has given its answer, so the destructor must have nothing left to take off.
    m_boxAnswer = nullptr;
    if (result != CMessageBoxDlg::kOk)
        return;
    // The mail is still counted here, as it leaves the list only with the server's answer; a count
    // of 1 therefore means the last one is going.
    if (MailCount() <= 1)
        Enable(m_ctl.del, false);
    CMsg request;
    mail_msg::WriteMailDeleteReq(request, m_deleteMailId);
    Send(request, true);
}

// Removes the mail from the rows and from CMailList once the server has confirmed it; a failure
// shows a box and keeps both.
void CMailDlg::OnMailDeleted(CMsg& message)
{
    mail_msg::SMailStatus deleted;
    if (!mail_msg::ReadMailStatus(message, deleted))
        return;
    if (deleted.status != 0) {
        screen_ui::ShowBox(kCloseOnlyBox, G("邮件删除失败"));
        return;
    }
    if (const std::int32_t row = RowOf(deleted.mailId); row >= 0) {
        // The place on screen is worked out before the row goes: row 7 with row 5 on top is
        // marks[2]. A row outside the visible lines has no mark to hide.
        const std::int32_t shown = row - m_ctl.rows->GetTopIndex();
        m_ctl.rows->DeleteItem(row);
        m_ctl.rows->UpdateScrollRange();
        if (shown >= 0 && shown < kMarks)
            screen_ui::Show(m_ctl.marks[std::size_t(shown)], false);
    }
    if (CMailList* mails = Mails())
        mails->Remove(deleted.mailId);
    ClearReadingArea();
    for (CCtlBase* button : {m_ctl.accept, m_ctl.refuse, m_ctl.reply, m_ctl.save})
        screen_ui::Show(button, false);
}

void CMailDlg::OnDeleteAllClicked(int, CCtlBase*, std::uint32_t)
{
    std::string question = G("确定要删除全部邮件？");
    const CMailList* mails = Mails();
    // One mail with something to lose is enough for the extra warning, which is added once however
    // many there are.
    if (mails && std::any_of(mails->Mails().begin(), mails->Mails().end(),
                             [](const SMailHeader& mail) { return LossOf(mail) != Loss::kNothing; }))
        question += "\n" + G("其中未保存的附件和未支付的帐单将一起删除。");
    AskConfirmation(question, &CMailDlg::OnDeleteAllConfirmed);
}

void CMailDlg::OnDeleteAllConfirmed(int result)
{
    m_boxAnswer = nullptr;
    if (result != CMessageBoxDlg::kOk)
        return;
    CMsg request;
    mail_msg::WriteMailDeleteAllReq(request);
    Send(request, true);
    Enable(m_ctl.delAll, false);
    CMsg check;
    mail_msg::WriteMailCheckReq(check, mail_msg::MailCheckForm::kMailbox);
    // The check follows the delete request so that its answer can rebuild the list afterwards,
    // whether the deletion went through or not. The main screen is off until that answer, as in
    // Initialize.
    Send(check, true);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(false);
}

// An answer too short to hold a result is treated like a refusal: the box is shown and no mail is
// dropped.
void CMailDlg::OnAllDeleted(CMsg& message)
{
    std::int32_t result = 0;
    // A refusal keeps the mails, which the following check lists again.
    if (!mail_msg::ReadResult(message, result) || result != 0) {
        screen_ui::ShowBox(kCloseOnlyBox, G("邮件删除失败"));
        Enable(m_ctl.delAll, MailCount() > 0);
        return;
    }
    if (m_ctl.rows) {
        m_ctl.rows->Clear();
        m_ctl.rows->UpdateScrollRange();
    }
    if (CMailList* mails = Mails())
        mails->Clear();
    ClearReadingArea();
    for (CCtlBase* mark : m_ctl.marks)
        screen_ui::Show(mark, false);
}

// Nothing changes here but the request; the attachment stays with the mail until OnGiftSaved
// reports success.
void CMailDlg::OnSaveClicked(int, CCtlBase*, std::uint32_t)
{
    if (m_selectedMailId == -1)
        return;
    CMsg request;
    mail_msg::WriteGiftSaveReq(request, m_selectedMailId);
    Send(request, true);
}

void CMailDlg::OnGiftSaved(CMsg& message)
{
    mail_msg::SMailStatus saved;
    if (!mail_msg::ReadMailStatus(message, saved))
        return;
    if (saved.status != 0) {
        screen_ui::ShowBox(kCloseOnlyBox, G("礼物保存失败"));
        return;
    }
    if (SMailHeader* header = FindMail(saved.mailId)) {
        // The code is compared before it is overwritten below. For kRecordGift the player's record
        // is asked for again.
        if (header->itemCode == kRecordGift)
            SendEmpty(kMsgPlayerInfoReq, false);
        // With the item gone from the header, the mail shows no attachment when opened again, its
        // save button stays off, and deleting it no longer warns of a lost attachment.
        header->itemCode = kNoItem;
    }
    Enable(m_ctl.save, false);
    ClearPreview();
    SetLabel(m_ctl.itemName, "");
    SetLabel(m_ctl.itemLevel, "");
    screen_ui::ShowBox(kCloseOnlyBox, G("礼物保存成功"));
}
