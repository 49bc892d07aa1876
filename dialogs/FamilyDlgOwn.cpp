// The family window's page of the player's own family: its information,
// leaving it, the waiting application, and the leader's member lists.
#include "dialogs/FamilyDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/FamilyDlgShared.h"
#include "dialogs/FamilyMsg.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"

#include <algorithm>

using namespace family_dlg;
using screen_ui::Find;

namespace {
// FillMembers and FillApplicants put the row number in column 0 and the name in column 1; the kick
// and approve requests take their names from this column.
constexpr int kMemberNameColumn = 1;
} // namespace

// Looks the page's controls up by name and opens it on the information part. A control missing
// from the layout comes back null, which SetChecked and OnClick pass over.
void CFamilyDlg::BindOwn()
{
    m_familyinfo = Find<CCtl3StateButton>("familyinfo");
    m_familyMem = Find<CCtl3StateButton>("familyMem");
    SetChecked(m_familyinfo, true);
    SetChecked(m_familyMem, false);
    // Both part buttons share one handler, which tells them apart by its sender; the stored
    // pointers are needed for that comparison.
    OnClick(m_familyinfo, this, &CFamilyDlg::OnOwnPart);
    OnClick(m_familyMem, this, &CFamilyDlg::OnOwnPart);
    m_winInfo = Find("WinInfo");
    m_winMem = Find("WinMem");
    screen_ui::Show(m_winInfo, true);
    m_ownEmblem = Find<CCtlStatic>("FamilyEmblem");
    MakeMultiLine(Find<CCtlLabel>("Introduce"));
    OnClick(Find("FamilyQuit"), this, &CFamilyDlg::OnQuit);
    m_winApplication = Find("WinFamilyApplication");
    screen_ui::SetText("ApplicationType", G("加入家族申请"));
    OnClick(Find("CancelApplication"), this, &CFamilyDlg::OnCancelApplication);
}

// Fills the page from the family record and puts it back on the information part. The ticks matter
// as much as the windows: OnOwnPart opens and fills the member part only when it finds
// m_familyinfo still ticked.
void CFamilyDlg::ShowOwnInformation(const SFamilyInfo& family)
{
    PlayBigEmblem(m_ownEmblem, family.emblem);
    screen_ui::SetText("FamilyName", family.name);
    screen_ui::SetText("Member", std::to_string(family.memberCount));
    screen_ui::SetText("Honour", std::to_string(family.honour));
    screen_ui::SetText("Rank", family_msg::RankText(family.familyRank));
    screen_ui::SetText("Shaikh", family.leader);
    screen_ui::SetText("Slogan", family.slogan);
    screen_ui::SetText("Introduce", family.introduction);
    // ShowApplication disables both part buttons, so they have to be enabled again here once the
    // player has a family.
    screen_ui::Enable(m_familyinfo, true);
    screen_ui::Enable(m_familyMem, true);
    SetChecked(m_familyinfo, true);
    SetChecked(m_familyMem, false);
    screen_ui::Show(m_winInfo, true);
    screen_ui::Show(m_winMem, false);
    screen_ui::Show(m_winApplication, false);
}

// The counterpart of ShowOwnInformation for a player whose application is still waiting: the part
// buttons are disabled and both parts hidden, leaving only the application window. Without a local
// player both texts are emptied, so nothing from an earlier showing remains.
void CFamilyDlg::ShowApplication()
{
    const SUserInfo* local = LocalPlayer();
    screen_ui::SetText("ApplicationTime", local ? local->familyNote : std::string());
    screen_ui::SetText("ApplicationFamilyName", local ? local->familyName : std::string());
    screen_ui::Enable(m_familyinfo, false);
    screen_ui::Enable(m_familyMem, false);
    screen_ui::Show(m_winInfo, false);
    screen_ui::Show(m_winMem, false);
    screen_ui::Show(m_winApplication, true);
}

// The two buttons act as a radio pair. The tick of the other button, read before it is changed,
// tells whether the click switches parts: with m_familyMem ticked, a click on m_familyinfo
// switches, while a second click on m_familyinfo only sets its own tick again.
void CFamilyDlg::OnOwnPart(int, CCtlBase* sender, std::uint32_t)
{
    if (sender && sender == m_familyinfo) {
        const bool fromMembers = IsChecked(m_familyMem);
        SetChecked(m_familyinfo, true);
        if (fromMembers) {
            SetChecked(m_familyMem, false);
            screen_ui::Show(m_winInfo, true);
            screen_ui::Show(m_winMem, false);
        }
    } else if (sender && sender == m_familyMem) {
        const bool fromInformation = IsChecked(m_familyinfo);
        SetChecked(m_familyMem, true);
        if (fromInformation) {
            SetChecked(m_familyinfo, false);
            screen_ui::Show(m_winInfo, false);
            screen_ui::Show(m_winMem, true);
            // The member lists are filled on entering the part, from the family record already
            // held; no request is sent here.
            ShowMemberPart();
        }
    }
}

void CFamilyDlg::OnQuit(int, CCtlBase*, std::uint32_t)
{
    Ask(G("确定要退出家族吗？"), &CFamilyDlg::OnQuitAnswer);
}

void CFamilyDlg::OnQuitAnswer(int result)
{
    // The question is over whichever button closed it, so the pending answer is dropped before the
    // result is looked at. The other answer handlers keep the same order.
    m_pendingAnswer = nullptr;
    if (result == kOk)
        screen_ui::SendEmpty(kMsgFamilyQuitReq, false);
}

// Only result 0 changes anything here. With -2, for example, the player gets the text and stays on
// the page with the family record untouched.
void CFamilyDlg::OnQuitAck(CMsg& message)
{
    std::int32_t result = 0;
    if (!family_msg::ReadResult(message, result))
        return;
    Tell(family_msg::QuitAckText(result));
    if (result != 0)
        return;
    // Cleared before the tab changes, so that anything the change reads through OwnFamily no
    // longer shows the family just left.
    if (CFamilyInfo* family = CFamilyInfo::GetInstance())
        family->Clear();
    ChangeTab(kFirstTab);
    // The local player's record carries family fields of its own, such as familyName and
    // familyNote, so it is asked for anew.
    screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
}

void CFamilyDlg::OnCancelApplication(int, CCtlBase*, std::uint32_t)
{
    Ask(G("确定要取消加入家族申请吗？"), &CFamilyDlg::OnWithdrawAnswer);
}

void CFamilyDlg::OnWithdrawAnswer(int result)
{
    m_pendingAnswer = nullptr;
    if (result == kOk)
        screen_ui::SendEmpty(kMsgFamilyApplyCancelReq, false);
}

// Results 0, 1 and 2 (cancelled, already a member, refused) all mean that no application is
// waiting any more, so the player's record is asked for again. The database error -100 only leads
// back to the first tab, and any other result leaves the page as it is.
void CFamilyDlg::OnApplyCancelAck(CMsg& message)
{
    std::int32_t result = 0;
    if (!family_msg::ReadResult(message, result))
        return;
    Tell(family_msg::ApplyCancelText(result));
    if (result == 0 || result == 1 || result == 2) {
        ChangeTab(kFirstTab);
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
    } else if (result == -100) {
        ChangeTab(kFirstTab);
    }
}

// Prepares the member part with the members' list in front. One set of select boxes, one page
// strip and one row count serve both lists, so each switch between them has to set these up again.
void CFamilyDlg::BindMembers()
{
    m_mem = Find<CCtl3StateButton>("Mem");
    m_prepMem = Find<CCtl3StateButton>("PrepMem");
    SetChecked(m_mem, true);
    SetChecked(m_prepMem, false);
    OnClick(m_mem, this, &CFamilyDlg::OnMemberList);
    OnClick(m_prepMem, this, &CFamilyDlg::OnMemberList);
    m_winMemList = Find("WinMemList");
    m_winPrepMemList = Find("WinPrepMemList");
    screen_ui::Show(m_winPrepMemList, false);
    m_memList = Find<CCtlReportList>("MemList");
    m_prepMemList = Find<CCtlReportList>("PrepMemList");
    const bool leader = IsLeader();
    for (int r = 0; r < kMemberRows; ++r) {
        // Box "Select<r>" is kept at index r and stands for list row r. The dismissal and the
        // applicants' decision rely on this match when they read a name from the row of a ticked
        // box.
        CCtl3StateButton* select = Find<CCtl3StateButton>("Select" + std::to_string(r));
        m_selects[std::size_t(r)] = select;
        screen_ui::Show(select, leader);
        OnClick(select, this, &CFamilyDlg::OnSelect);
    }
    m_selectAll = Find<CCtl3StateButton>("SelectAll");
    // Select all serves the applicants only: among the members OnSelect leaves no more than one
    // box ticked.
    screen_ui::Show(m_selectAll, false);
    OnClick(m_selectAll, this, &CFamilyDlg::OnSelectAll);
    m_memberStrip.Bind("MemNum");
    for (int k = 0; k < CFamilyPageStrip::kLabels; ++k)
        OnClick(Find("MemNum" + std::to_string(k)), this, &CFamilyDlg::OnPageLabel);
    OnClick(m_memLeft = Find("MemLeft"), this, &CFamilyDlg::OnStripButton);
    OnClick(m_memRight = Find("MemRight"), this, &CFamilyDlg::OnStripButton);
    m_disemploy = Find("disemploy");
    screen_ui::Show(m_disemploy, leader);
    OnClick(m_disemploy, this, &CFamilyDlg::OnDismiss);
    m_pass = Find("pass");
    m_refuse = Find("refuse");
    // Hidden even for the leader, because the members' list is the one shown first;
    // ShowLeaderButtons brings them up with the applicants.
    for (CCtlBase* button : {m_pass, m_refuse}) {
        screen_ui::Show(button, false);
        OnClick(button, this, &CFamilyDlg::OnDecide);
    }
}

void CFamilyDlg::ShowLeaderButtons(bool applicants)
{
    // The applicants' buttons act on the applicants' rows: under the members
    // they would decide on players the leader does not see.
    const bool leader = IsLeader();
    screen_ui::Show(m_disemploy, leader && !applicants);
    // A braced list in a range-for needs a single element type, hence the cast of m_selectAll to
    // the base class.
    for (CCtlBase* control : {static_cast<CCtlBase*>(m_selectAll), m_pass, m_refuse})
        screen_ui::Show(control, leader && applicants);
}

// Has to run before a list is filled with its boxes: filling shows boxes but never hides any.
// Going from a full page to one of three rows, the boxes from row 3 on would otherwise stay
// visible, with their old ticks.
void CFamilyDlg::ResetSelects()
{
    SetChecked(m_selectAll, false);
    for (CCtl3StateButton* select : m_selects) {
        SetChecked(select, false);
        screen_ui::Show(select, false);
    }
}

// Shows one page of the members, counted from 1. With withSelects false the boxes are left alone,
// which is what a list filled behind the other one needs.
void CFamilyDlg::FillMembers(std::int32_t page, bool withSelects)
{
    ClearList(m_memList);
    const std::vector<SFamilyMember>& members = OwnFamily().members;
    // Page 3 starts at member 2 * kMemberRows. Pages of 0 or less count as page 1, which also
    // keeps the conversion to an unsigned size from wrapping.
    const std::size_t first = std::size_t(std::max(page - 1, 0)) * kMemberRows;
    // The second bound ends a short last page early and leaves a page beyond the end empty.
    for (std::size_t r = 0; r < std::size_t(kMemberRows) && first + r < members.size(); ++r) {
        const SFamilyMember& member = members[first + r];
        AddRow(m_memList, {std::to_string(r), member.name, std::to_string(member.valueA), member.text,
                           std::to_string(member.valueB)});
        if (withSelects)
            screen_ui::Show(m_selects[r], true);
    }
}

// Pages like FillMembers, but its rows have four cells, without valueB.
void CFamilyDlg::FillApplicants(std::int32_t page, bool withSelects)
{
    ClearList(m_prepMemList);
    const std::vector<SFamilyMember>& applicants = OwnFamily().applicants;
    const std::size_t first = std::size_t(std::max(page - 1, 0)) * kMemberRows;
    for (std::size_t r = 0; r < std::size_t(kMemberRows) && first + r < applicants.size(); ++r) {
        const SFamilyMember& applicant = applicants[first + r];
        AddRow(m_prepMemList, {std::to_string(r), applicant.name, std::to_string(applicant.valueA), applicant.text});
        if (withSelects)
            screen_ui::Show(m_selects[r], true);
    }
}

// Brings the member part to its starting state: members in front, first page, nothing ticked. The
// strip counts the members, since it pages the visible list.
void CFamilyDlg::ShowMemberPart()
{
    ClearList(m_memList);
    ClearList(m_prepMemList);
    ResetSelects();
    m_memberStrip.SetUp(std::int32_t(OwnFamily().members.size()));
    FillMembers(1, true);
    // The boxes belong to the members at this point. Passing true with two members and five
    // applicants would show boxes 2 to 4 beside empty member rows.
    FillApplicants(1, false);
    SetChecked(m_mem, true);
    SetChecked(m_prepMem, false);
    ShowLeaderButtons(false);
    screen_ui::Show(m_winMemList, true);
    screen_ui::Show(m_winPrepMemList, false);
}

// Switches between members and applicants, judging by the other button's tick as OnOwnPart does.
// Each switch starts the new list on page 1 with no box ticked, so a tick set on a member can't be
// taken for an applicant.
void CFamilyDlg::OnMemberList(int, CCtlBase* sender, std::uint32_t)
{
    if (sender && sender == m_mem) {
        const bool fromApplicants = IsChecked(m_prepMem);
        SetChecked(m_mem, true);
        // Clicking the list already open ends here, which keeps its page and its ticked boxes.
        if (!fromApplicants)
            return;
        SetChecked(m_prepMem, false);
        ShowLeaderButtons(false);
        m_memberStrip.SetUp(std::int32_t(OwnFamily().members.size()));
        ResetSelects();
        FillMembers(1, true);
        screen_ui::Show(m_winMemList, true);
        screen_ui::Show(m_winPrepMemList, false);
    } else if (sender && sender == m_prepMem) {
        const bool fromMembers = IsChecked(m_mem);
        SetChecked(m_prepMem, true);
        if (!fromMembers)
            return;
        SetChecked(m_mem, false);
        screen_ui::Show(m_winMemList, false);
        screen_ui::Show(m_winPrepMemList, true);
        ShowLeaderButtons(true);
        // The strip now has to page the applicants, whose number differs from the members'.
        m_memberStrip.SetUp(std::int32_t(OwnFamily().applicants.size()));
        ResetSelects();
        FillApplicants(1, true);
    }
}

// Members are chosen one at a time, so ticking one box clears the others; applicants can be ticked
// in any number. A click on a single applicant also clears select all, since its tick may no
// longer match the rows.
void CFamilyDlg::OnSelect(int, CCtlBase* sender, std::uint32_t)
{
    if (IsShown(m_winMemList)) {
        for (CCtl3StateButton* select : m_selects)
            if (select != sender)
                SetChecked(select, false);
    } else {
        SetChecked(m_selectAll, false);
    }
}

void CFamilyDlg::OnSelectAll(int, CCtlBase*, std::uint32_t)
{
    const bool all = IsChecked(m_selectAll);
    for (CCtl3StateButton* select : m_selects) {
        // Filling shows the boxes from row 0 without gaps, so the first hidden one ends the rows:
        // with three applicants, boxes 0 to 2 are ticked and the loop stops at 3. Unticking goes
        // through all boxes, hidden ones included.
        if (all && !IsShown(select))
            break;
        SetChecked(select, all);
    }
}

// Returns to the first page of the members, even if the applicants were in front when the list was
// asked for, as after a decision on them.
void CFamilyDlg::OnFamilyListAck()
{
    // The game core has filled the lists before this.
    m_memberStrip.SetUp(std::int32_t(OwnFamily().members.size()));
    ResetSelects();
    FillMembers(1, true);
    ShowLeaderButtons(false);
    SetChecked(m_mem, true);
    SetChecked(m_prepMem, false);
    screen_ui::Show(m_winMemList, true);
    screen_ui::Show(m_winPrepMemList, false);
    FillApplicants(1, false);
}

// Asks about the first ticked row; OnSelect sees to it that there is just one. With no box ticked
// no question appears.
void CFamilyDlg::OnDismiss(int, CCtlBase*, std::uint32_t)
{
    for (int r = 0; r < kMemberRows; ++r) {
        CCtl3StateButton* select = m_selects[std::size_t(r)];
        std::string name;
        if (IsShown(select) && IsChecked(select) && m_memList && m_memList->GetCellText(r, kMemberNameColumn, name)) {
            Ask(G("确定要开除") + name + G("吗?"), &CFamilyDlg::OnDismissAnswer);
            return;
        }
    }
}

void CFamilyDlg::OnDismissAnswer(int result)
{
    m_pendingAnswer = nullptr;
    if (result != kOk)
        return;
    // The row is looked up again rather than remembered from the question. If OnFamilyListAck has
    // refilled the list meanwhile, the boxes are unticked and nothing is sent.
    for (int r = 0; r < kMemberRows; ++r) {
        CCtl3StateButton* select = m_selects[std::size_t(r)];
        std::string name;
        if (IsShown(select) && IsChecked(select) && m_memList && m_memList->GetCellText(r, kMemberNameColumn, name)) {
            CMsg request;
            family_msg::WriteFamilyKickReq(request, name);
            Send(request, true);
            return;
        }
    }
}

void CFamilyDlg::OnKickAck(CMsg& message)
{
    std::int32_t result = 0;
    std::string member;
    if (!family_msg::ReadKickAck(message, result, member))
        return;
    Tell(family_msg::KickAckText(result, member));
    // The row is not removed here: a fresh list is requested, and OnFamilyListAck redraws from it.
    if (result == 0)
        screen_ui::SendEmpty(kMsgFamilyListReq, true);
}

void CFamilyDlg::OnDecide(int, CCtlBase* sender, std::uint32_t)
{
    if (sender && sender == m_pass)
        Ask(G("确定要通过该玩家的家族申请吗?"), &CFamilyDlg::OnPassAnswer);
    else if (sender && sender == m_refuse)
        Ask(G("确定要拒绝该玩家的家族申请吗?"), &CFamilyDlg::OnRefuseAnswer);
}

// An answer handler receives only the box's result, so each decision has its own handler to carry
// it to SendDecision.
void CFamilyDlg::OnPassAnswer(int result) { SendDecision(result, family_msg::kApprove); }
void CFamilyDlg::OnRefuseAnswer(int result) { SendDecision(result, family_msg::kRefuse); }

// Collects names from the visible boxes only, which means from the page on display and not from
// the whole applicants' list.
std::vector<std::string> CFamilyDlg::CheckedApplicants() const
{
    std::vector<std::string> names;
    for (int r = 0; r < kMemberRows; ++r) {
        const CCtl3StateButton* select = m_selects[std::size_t(r)];
        std::string name;
        if (IsShown(select) && IsChecked(select) && m_prepMemList &&
            m_prepMemList->GetCellText(r, kMemberNameColumn, name))
            names.push_back(std::move(name));
    }
    return names;
}

void CFamilyDlg::SendDecision(int result, std::uint8_t decision)
{
    m_pendingAnswer = nullptr;
    if (result != kOk)
        return;
    const std::vector<std::string> names = CheckedApplicants();
    // With nothing ticked the confirmed question sends nothing, so a request holds at least one
    // name.
    if (names.empty())
        return;
    CMsg request;
    family_msg::WriteFamilyApproveReq(request, decision, names);
    Send(request, true);
}

void CFamilyDlg::OnApproveAck(CMsg& message)
{
    std::int32_t count = 0;
    std::uint8_t decision = 0;
    if (!family_msg::ReadApproveAck(message, count, decision))
        return;
    Tell(family_msg::ApproveAckText(count, decision));
    // A positive count is the number of applicants decided on, and only then has the list changed.
    // With 0 or a negative error code the current list and its ticks stay.
    if (count > 0 && (decision == family_msg::kApprove || decision == family_msg::kRefuse))
        screen_ui::SendEmpty(kMsgFamilyListReq, true);
}
