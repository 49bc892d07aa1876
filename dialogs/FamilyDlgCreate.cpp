// The family window's founding of a family: the rules, the server's word
// that the player may found one, then the form with its fifty emblems.
#include "dialogs/FamilyDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/Delegate.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/FamilyDlgShared.h"
#include "dialogs/FamilyMsg.h"
#include "game/GameMsg.h"
#include "game/ScreenHelpers.h"
#include "game/WordFilter.h"

using namespace family_dlg;
using screen_ui::Find;

namespace {

// The server would read a "%" in a family name as a format.
bool HasPercent(const std::string& name)
{
    return name.find('%') != std::string::npos;
}

} // namespace

void CFamilyDlg::BindCreate()
{
    m_winRule = Find("WinRule");
    OnClick(Find("Accept"), this, &CFamilyDlg::OnAccept);
    m_winCreate = Find("WinCreate");
    // The form stays hidden until OnCreateCheckAck reads a result of 0.
    screen_ui::Show(m_winCreate, false);
    m_editName = Find<CCtlEdit>("EditFamilyName");
    m_editSlogan = Find<CCtlEdit>("EditSlogan");
    if ((m_editIntro = Find<CCtlEdit>("EditIntro")))
        m_editIntro->SetSingleLine(false);
    OnClick(Find("Check"), this, &CFamilyDlg::OnNameCheck);
    // Eight slots, emblem0 to emblem7, serve all the emblems; scrolling changes the pictures in
    // them.
    for (int n = 0; n < kEmblemsInView; ++n) {
        m_emblems[std::size_t(n)] = Find<CCtlStatic>("emblem" + std::to_string(n));
        CCtl3StateButton* check = Find<CCtl3StateButton>("emblemcheck" + std::to_string(n));
        m_emblemChecks[std::size_t(n)] = check;
        SetChecked(check, false);
        OnClick(check, this, &CFamilyDlg::OnEmblemCheck);
    }
    if ((m_checkScroll = Find<CCtlScrollBar>("checkscroll"))) {
        // The position is the number of the emblem in the first slot. With eight in view, the last
        // position, 42, shows emblems 42 to 49.
        m_checkScroll->SetRange(0, kLastEmblemPosition);
        m_checkScroll->m_step = kEmblemStep;
        m_checkScroll->GetPositionList().Add(MakeDelegate(this, &CFamilyDlg::OnEmblemScroll));
    }
    // Draws the first eight, 0 to 7, as nothing has scrolled yet.
    ShowEmblems(0);
    OnClick(Find("Apply"), this, &CFamilyDlg::OnApply);
    OnClick(Find("Cancel"), this, &CFamilyDlg::OnBackToRules);
}

// Without a scroll bar the position is 0, which matches the emblems BindCreate showed.
std::int32_t CFamilyDlg::GetEmblemPosition() const { return m_checkScroll ? m_checkScroll->GetPos() : 0; }

void CFamilyDlg::ShowEmblems(std::int32_t position)
{
    for (int n = 0; n < kEmblemsInView; ++n)
        PlayBigEmblem(m_emblems[std::size_t(n)], std::uint16_t(position + n));
}

void CFamilyDlg::OnAccept(int, CCtlBase*, std::uint32_t) { screen_ui::SendEmpty(kMsgFamilyCreateCheckReq, true); }

void CFamilyDlg::OnCreateCheckAck(CMsg& message)
{
    std::int32_t result = 0;
    if (!family_msg::ReadResult(message, result))
        return;
    if (result == 0) {
        screen_ui::Show(m_winRule, false);
        screen_ui::Show(m_winCreate, true);
    } else {
        Tell(family_msg::CreateCheckText(result));
    }
}

void CFamilyDlg::OnBackToRules(int, CCtlBase*, std::uint32_t)
{
    // Only the windows are swapped; the texts and the emblem mark are not cleared here.
    screen_ui::Show(m_winRule, true);
    screen_ui::Show(m_winCreate, false);
}

void CFamilyDlg::OnEmblemCheck(int, CCtlBase* sender, std::uint32_t)
{
    // Makes the boxes act as a group of which the clicked one alone is checked, also when it was
    // checked before.
    for (CCtl3StateButton* check : m_emblemChecks)
        SetChecked(check, check && check == sender);
}

void CFamilyDlg::OnEmblemScroll(CCtlBase*, int position) { ShowEmblems(position); }

void CFamilyDlg::OnNameCheck(int, CCtlBase*, std::uint32_t)
{
    const std::string name = dialog_ui::BoxText(m_editName);
    if (name.empty()) {
        Tell(G("请输入家族名称"));
        return;
    }
    // The name is sent as the filter leaves it, so the percent test looks at the filtered text.
    // OnApply is stricter and refuses a name that the filter would change.
    const std::string filtered = CWordFilter().Filter(name.c_str());
    if (HasPercent(filtered)) {
        Tell(G("家族名称包含非法字符，请重新输入"));
        return;
    }
    CMsg request;
    family_msg::WriteNameReq(request, kMsgFamilyNameCheckReq, filtered);
    Send(request, true);
}

void CFamilyDlg::OnNameCheckAck(CMsg& message)
{
    std::int32_t result = 0;
    if (family_msg::ReadResult(message, result))
        Tell(family_msg::NameCheckText(result));
}

void CFamilyDlg::OnApply(int, CCtlBase*, std::uint32_t)
{
    // -1 means that no emblem is checked; otherwise this is the slot, 0 to 7.
    int checked = -1;
    for (int n = 0; n < kEmblemsInView && checked < 0; ++n)
        if (IsChecked(m_emblemChecks[std::size_t(n)]))
            checked = n;
    const std::string name = dialog_ui::BoxText(m_editName);
    const std::string slogan = dialog_ui::BoxText(m_editSlogan);
    const std::string introduction = dialog_ui::BoxText(m_editIntro);
    const char* refusal = nullptr;
    // The first failing test decides the text, so the player is told one thing at a time. The
    // filter runs last, when the name is known not to be empty.
    if (checked < 0)
        refusal = "请选择家族徽章";
    else if (name.empty())
        refusal = "请输入家族名称";
    else if (slogan.empty())
        refusal = "请输入家族口号";
    else if (introduction.empty())
        refusal = "请输入家族简介";
    else if (CWordFilter().Filter(name.c_str()) != name || HasPercent(name))
        refusal = "家族名称包含非法字符，请重新输入";
    if (refusal) {
        Tell(G(refusal));
        return;
    }
    // The mark belongs to a slot, so the scroll position is added: slot 3 at position 8 is emblem
    // 11.
    const auto emblem = std::uint16_t(checked + GetEmblemPosition());
    // m_prepared also serves joining, so it is filled right before its own question.
    family_msg::WriteFamilyCreateReq(m_prepared, name, slogan, introduction, emblem);
    Ask(G("确定要建立“") + name + G("”家族吗？"), &CFamilyDlg::SendPrepared);
}

void CFamilyDlg::OnCreateAck(CMsg& message)
{
    std::int32_t result = 0;
    if (!family_msg::ReadResult(message, result))
        return;
    Tell(family_msg::CreateAckText(result));
    if (result == 0) {
        // The next Update shows the first page and puts the founding tab back on its rules. The
        // player's data is asked for again because it holds his family name.
        ChangeTab(kFirstTab);
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
    }
}
