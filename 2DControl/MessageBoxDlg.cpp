/*
 * Runs the message box and the quit dialog, from building their layouts to reporting the button
 * pressed. Initialize loads the layout, looks the controls up by name, attaches the handlers and
 * shows what the box type needs; until then the control pointers are null. In the message box,
 * clicks and Escape meet in OnButton, which maps the sender to a result, and Press starts the
 * closing and fires the result list. The quit dialog's handlers act directly, without a result
 * list.
 */
#include "2DControl/MessageBoxDlg.h"

#include "2DControl/Callback.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FrameNow.h"
#include "game/StateMgr.h"
#include "platform/Window.h"
#include "world/DressTable.h"

#include <cstdio>

namespace {

constexpr std::int32_t kTopDialogLayer = 4;
constexpr std::uint32_t kEscapeKey = 1;
constexpr int kWait = 0, kCloseOnly = 1, kOkOnly = 2, kOkCancel = 3, kYesNo = 4, kItem = 5;
// "成功获得道具", "请至短信收件箱查收"
constexpr const char* kItemGot = "\xB3\xC9\xB9\xA6\xBB\xF1\xB5\xC3\xB5\xC0\xBE\xDF";
constexpr const char* kSeeMailbox = "\xC7\xEB\xD6\xC1\xB6\xCC\xD0\xC5\xCA\xD5\xBC\xFE\xCF\xE4\xB2\xE9\xCA\xD5";

CCtlBase* Find(const char* name)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // Null when there is no UI manager, so callers test each control before using it.
    return ui ? ui->FindControl(name) : nullptr;
}

void SetShown(CCtlBase* control, bool shown, bool enabled)
{
    if (!control)
        return;
    control->SetVisible(shown);
    control->SetEnabled(enabled);
}

// Builds a layout of the UI archive folder, the caller's folder kept.
template <typename Build>
void InUIFolder(Build build)
{
    // A copy is needed because the folder is global state that the next line replaces.
    const std::string callers = GetArcFolder();
    SetArcFolder("Datas\\UI.bin");
    try {
        build();
    } catch (...) {
        // The folder is restored before the exception travels on, so a failed build does not leave
        // later loads pointing at the UI archive.
        SetArcFolder(callers);
        throw;
    }
    SetArcFolder(callers);
}

} // namespace

// A type outside 0 to 5 is replaced here, so the rest of the class can compare m_type directly: 7
// becomes kWait.
CMessageBoxDlg::CMessageBoxDlg(int type, int flag) : m_type(type >= 0 && type <= kItem ? type : kWait), m_flag(flag)
{
    UseUnfoldEffects();
    m_created = FrameNow();
    // Takes the box off the dialog stack; the destructor puts it back so that the base's pop
    // removes this box and not another dialog.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->PopDialog(this);
    Tick();
}

CMessageBoxDlg::~CMessageBoxDlg()
{
    // The base pops what this pushes, so the stack stays as it was.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->PushDialog(this);
    m_result.Clear();
}

void CMessageBoxDlg::ActivateLayer()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ActivateLayer(kTopDialogLayer);
}

void CMessageBoxDlg::Show()
{
    if (m_itemPreview)
        m_itemPreview->SetVisible(true);
}

void CMessageBoxDlg::Hide()
{
    if (m_itemPreview)
        m_itemPreview->SetVisible(false);
}

void CMessageBoxDlg::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    // The controls exist only once this layout is built, so the lookups below must follow it.
    InUIFolder([ui] { ui->CreateTopDialogScreen("logindlg\\NoticeDlg.xml", true); });

    m_button = Find("Button");
    m_buttonNull = Find("Button_NULL");
    m_gamingNotice = Find("GamingNoticeDlg");
    m_gamingClose = Find("Gaming-Close");
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Gaming-ItemName%d", i);
        m_itemNames[i] = dynamic_cast<CCtlLabel*>(Find(name));
    }
    m_background = Find("BG");
    m_itemPreview = dynamic_cast<CCtlAvtShow*>(Find("Gaming-ItemAvt"));
    m_connectTime = Find("connect_time");
    m_ok = Find("Dialog-OK");
    m_cancel = Find("Dialog-Cancel");
    m_yes = Find("Dialog-Yes");
    m_no = Find("Dialog-No");
    m_closeButton = Find("Dialog-Close");
    m_panel = Find("NoticeDlg");
    m_stateLabel = dynamic_cast<CCtlLabel*>(Find("State-Label"));

    if (m_gamingNotice)
        m_gamingNotice->SetVisible(false);
    for (CCtlLabel* label : m_itemNames) {
        if (!label)
            continue;
        label->m_textEffectKind = 2;
        label->m_textEffectColour = 0xFFFF0054;
    }
    if (m_itemNames[0])
        m_itemNames[0]->SetText(kItemGot);
    if (m_itemNames[2])
        m_itemNames[2]->SetText(kSeeMailbox);

    for (CCtlBase* button : {m_ok, m_cancel, m_yes, m_no, m_closeButton, m_gamingClose})
        if (button)
            button->GetClickList().Add(MakeDelegate(this, &CMessageBoxDlg::OnClick));
    // Only these three listen for key release, so Escape does nothing over OK or Yes.
    for (CCtlBase* button : {m_cancel, m_no, m_closeButton})
        if (button)
            button->GetKeyUpList().Add(MakeDelegate(this, &CMessageBoxDlg::OnButtonClick));

    // The item box uses the gaming notice instead of the panel, and a wait box shows the panel
    // only with a nonzero flag. Type 0 with flag 0 shows neither; type 0 with flag 1 shows the
    // panel.
    const bool panel = m_type != kItem && (m_type != kWait || m_flag != 0);
    SetShown(m_panel, panel, true);
    if (m_gamingNotice)
        m_gamingNotice->SetVisible(m_type == kItem);
    SetShown(m_closeButton, m_type == kCloseOnly, m_type == kCloseOnly);
    SetShown(m_ok, m_type == kOkOnly || m_type == kOkCancel, m_type == kOkOnly || m_type == kOkCancel);
    SetShown(m_cancel, m_type == kOkCancel, m_type == kOkCancel);
    SetShown(m_yes, m_type == kYesNo, m_type == kYesNo);
    SetShown(m_no, m_type == kYesNo, m_type == kYesNo);
    if (m_type == kWait) {
        if (m_button)
            m_button->SetVisible(false);
        if (m_buttonNull)
            m_buttonNull->SetVisible(true);
        // Stops both OnButton and Press, so calling Press from code cannot finish a wait box
        // either.
        m_pressesIgnored = 1;
    }
}

void CMessageBoxDlg::Update()
{
    // SetText only stores the text, so of several calls between two updates just the last reaches
    // the label.
    if (m_textPending) {
        if (m_stateLabel)
            m_stateLabel->SetText(m_text);
        m_textPending = false;
    }
    const std::uint32_t now = FrameNow();
    // The subtraction is unsigned: if the clock reads earlier than m_created, it would wrap to a
    // huge time, so 0 is used.
    m_elapsed = now >= m_created ? now - m_created : 0;
}

void CMessageBoxDlg::SetText(const std::string& text)
{
    m_text = text;
    m_textPending = true;
}

// Call after Initialize to have the item displayed; before that the preview and label pointers are
// null and only the id and text are kept.
void CMessageBoxDlg::SetItem(int itemId, const std::string& text)
{
    m_itemId = itemId;
    m_itemText = text;
    // The box knows no sex: a woman's item is shown on a woman's mannequin.
    if (m_itemPreview) {
        // Kinds 100 to 200, both included, pass false to ShowItem; others, such as 99 or 201, pass
        // true.
        const std::int32_t kind = GetDressTable().Find(itemId).kind;
        m_itemPreview->ShowItem(itemId, !((kind >= 100 && kind < 200) || kind == 200));
    }
    if (m_itemNames[1])
        m_itemNames[1]->SetText(text);
}

void CMessageBoxDlg::OnButtonClick(std::uint32_t code, std::uint32_t, CCtlBase* sender)
{
    if (code == kEscapeKey)
        OnButton(sender);
}

void CMessageBoxDlg::OnButton(CCtlBase* sender)
{
    // A null sender must stop here: a button missing from the layout is also null, so the
    // comparisons below would match it.
    if (m_pressesIgnored || !sender)
        return;
    // Stays -1 for a sender that is none of the known buttons, and then nothing is pressed.
    int result = -1;
    if (sender == m_ok)
        result = kOk;
    else if (sender == m_cancel)
        result = kCancel;
    else if (sender == m_yes)
        result = kYes;
    else if (sender == m_no)
        result = kNo;
    else if (sender == m_closeButton) {
        // With m_backToLogin set, the state change is requested before Press fires the result. The
        // gaming close button gives the same result without that request.
        result = kClose;
        if (m_backToLogin)
            if (CStateMgr* states = CStateMgr::GetInstance())
                states->ChangeState(1);
    } else if (sender == m_gamingClose)
        result = kClose;
    if (result >= 0)
        Press(result);
}

void CMessageBoxDlg::Press(int result)
{
    // Once m_closed is set, further presses are dropped and fire no second result.
    if (m_pressesIgnored || m_closed)
        return;
    StartClose();
    // The last use of the box: a handler may replace it.
    m_result.Fire1(result);
}

CQuitDlg::~CQuitDlg()
{
    // The pointers are dropped first because closing the screen clears the layer that holds these
    // controls.
    m_ok = m_cancel = nullptr;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CQuitDlg::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    InUIFolder([ui] { ui->CreateDialogScreen("logindlg\\QiutDlg.xml", true); });
    // Clears any earlier close request, so the newly built dialog starts open.
    m_closed = false;
    m_ok = Find("Dialog-OK");
    m_cancel = Find("Dialog-Cancel");
    if (m_ok)
        m_ok->GetClickList().Add(MakeCallback(this, &CQuitDlg::OnOK));
    if (m_cancel)
        m_cancel->GetClickList().Add(MakeCallback(this, &CQuitDlg::OnCancel));
}

// Only posts the quit message and leaves m_closed alone; the exit happens when the message loop
// receives it.
void CQuitDlg::OnOK(CQuitDlg*, int, CCtlBase*, std::uint32_t) { platform::PostQuitMessage(-1); }

// Only marks the dialog closed and deletes nothing, so the dialog outlives its own button's
// handler.
void CQuitDlg::OnCancel(CQuitDlg* dialog, int, CCtlBase*, std::uint32_t) { dialog->m_closed = true; }
