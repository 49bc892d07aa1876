// The family window's list of all families with the search and the detail
// window, and its rankings.
#include "dialogs/FamilyDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/QelUIMgr.h"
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

// These must match the cell order in AddFamilyListRow and AddRankListRow; in the rankings the
// place and the emblem picture come before the name.
constexpr int kFamilyNameColumn = 0, kRankNameColumn = 2;

// The text in `column` of the list's selected row; empty without one.
std::string SelectedText(const CCtlReportList* list, int column)
{
    std::string text;
    if (list && list->GetSelectedIndex() >= 0)
        list->GetCellText(list->GetSelectedIndex(), column, text);
    return text;
}

} // namespace

void CFamilyDlg::BindList()
{
    m_winFamilyList = Find("WinFamilyList");
    m_familyList = Find<CCtlReportList>("FamilyList");
    OnClick(Find("Detail1"), this, &CFamilyDlg::OnDetail);
    OnClick(Find("Join1"), this, &CFamilyDlg::OnJoin);
    // The strip is bound by the same "Num" prefix, but the clicks on its labels come to the
    // dialog, which asks the strip for the index.
    m_listStrip.Bind("Num");
    for (int k = 0; k < CFamilyPageStrip::kLabels; ++k)
        OnClick(Find("Num" + std::to_string(k)), this, &CFamilyDlg::OnPageLabel);
    // Kept because OnStripButton tells the arrows apart by their pointers.
    OnClick(m_listLeft = Find("Left"), this, &CFamilyDlg::OnStripButton);
    OnClick(m_listRight = Find("Right"), this, &CFamilyDlg::OnStripButton);
    m_searchName = Find<CCtlEdit>("SerchFamilyName");
    OnClick(Find("Search"), this, &CFamilyDlg::OnSearch);
    m_winFamilyInfo = Find("WinFamilyInfo");
    screen_ui::Show(m_winFamilyInfo, false);
    m_detailEmblem = Find<CCtlStatic>("FamilyEmblem1");
    m_detailName = Find<CCtlLabel>("FamilyName1");
    MakeMultiLine(Find<CCtlLabel>("Introduce1"));
    OnClick(Find("FamilyJoin1"), this, &CFamilyDlg::OnJoin);
    OnClick(Find("FamilyBack1"), this, &CFamilyDlg::OnDetailBack);
    OnClick(Find("FamilyBack2"), this, &CFamilyDlg::OnDetailBack);
}

void CFamilyDlg::AddFamilyListRow(const SFamilyInfo& family)
{
    AddRow(m_familyList, {family.name, family.leader, std::to_string(family.memberCount), family.furtherText,
                          std::to_string(family.honour)});
}

void CFamilyDlg::OnPageAck(CMsg& message)
{
    std::uint32_t first = 0;
    std::vector<SFamilyInfo> families;
    if (!family_msg::ReadFamilyPage(message, first, families))
        return;
    ClearList(m_familyList);
    // Only a page from the start of the list sets the strip up; a later one leaves the labels the
    // player has moved to.
    if (first == 0)
        m_listStrip.SetUp(m_familyTotal);
    // first / kPageSize is the page counted from 0, and the remainder is its label within the
    // group: page index kLabels + 1 falls on label 1.
    m_listStrip.Highlight(int(first / family_msg::kPageSize % CFamilyPageStrip::kLabels));
    for (const SFamilyInfo& family : families)
        AddFamilyListRow(family);
}

bool CFamilyDlg::BeginsSearch(CMsg& part)
{
    std::uint8_t flag = 0;
    std::vector<SFamilyInfo> families;
    // A part that cannot be read also counts as a beginning; OnSearchAck drops it if it gets that
    // far.
    return !family_msg::ReadSearchPart(part, flag, families) || flag == family_msg::kFirstPart;
}

void CFamilyDlg::OnSearch(int, CCtlBase*, std::uint32_t)
{
    const std::string name = dialog_ui::BoxText(m_searchName);
    if (name.empty()) {
        Tell(G("请输入家族名称"));
        return;
    }
    // From now on ClickLabel pages through m_searchResults, until OnTabButton ends this mode.
    m_searchMode = true;
    CMsg request;
    family_msg::WriteNameReq(request, kMsgFamilySearchReq, name);
    m_searchWait.Send(request, kMsgFamilySearchAck, G("请稍候……"), BeginsSearch);
}

void CFamilyDlg::OnSearchAck(CMsg& message)
{
    // Only the search asked last, in time or late: an earlier one's parts
    // would mix with its results.
    const bool waiting = m_searchWait.IsWaiting();
    if (!m_searchWait.IsMine(message))
        return;
    // The waiting flag is read before IsMine, which may end the wait. Only an answer in time still
    // has the wait box to close; for a late one CloseTopDialog could hit another window.
    if (waiting)
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
    std::uint8_t flag = 0;
    std::vector<SFamilyInfo> families;
    if (!family_msg::ReadSearchPart(message, flag, families))
        return;
    if (flag == family_msg::kFirstPart) {
        m_searchResults.clear();
        m_searchCount = 0;
    }
    // Counted as read, so that the strip never offers pages the frames did
    // not bring.
    m_searchCount += std::int32_t(families.size());
    std::move(families.begin(), families.end(), std::back_inserter(m_searchResults));
    m_listStrip.SetUp(m_searchCount);
    // Parts in between only lengthen the results and the strip, without redrawing the list. The
    // first is shown at once, and the last returns to page 1.
    if (flag == family_msg::kFirstPart || flag == family_msg::kLastPart)
        ShowSearchPage(1);
}

void CFamilyDlg::ShowSearchPage(std::int32_t page)
{
    ClearList(m_familyList);
    // Pages count from 1: page 3 starts at 2 * kPageSize. A page below 1 is treated as the first,
    // and one past the end leaves the list empty.
    const std::size_t first = std::size_t(std::max(page - 1, 0)) * family_msg::kPageSize;
    for (std::size_t i = first; i < m_searchResults.size() && i < first + family_msg::kPageSize; ++i)
        AddFamilyListRow(m_searchResults[i]);
}

void CFamilyDlg::OnDetail(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender)
        return;
    // The rankings' button is told by its name; another sender reads the family list. No selected
    // row gives an empty name and no request.
    const std::string name = sender->GetName() == "Detail2" ? SelectedText(m_rankList, kRankNameColumn)
                                                            : SelectedText(m_familyList, kFamilyNameColumn);
    if (name.empty())
        return;
    CMsg request;
    family_msg::WriteNameReq(request, kMsgFamilyInfoReq, name);
    Send(request, true);
}

void CFamilyDlg::OnJoin(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender)
        return;
    // Three buttons lead here. The one in the detail window takes the name on display, because the
    // detail may have been opened from the rankings, where the family list's selection says
    // nothing about it.
    std::string name;
    if (sender->GetName() == "Join2")
        name = SelectedText(m_rankList, kRankNameColumn);
    else if (sender->GetName() == "FamilyJoin1")
        name = m_detailName ? m_detailName->GetText() : std::string();
    else
        name = SelectedText(m_familyList, kFamilyNameColumn);
    if (!name.empty())
        AskToJoin(name);
}

void CFamilyDlg::OnDetailBack(int, CCtlBase*, std::uint32_t) { HideDetail(); }

void CFamilyDlg::OnFamilyInfoAck(CMsg& message)
{
    SFamilyInfo family;
    if (!ReadFamilyInfoAck(message, family))
        return;
    const SUserInfo* local = LocalPlayer();
    // On the own tab, inFamily chooses between the family's information and the waiting
    // application. An answer about another family is dropped there, as is one that arrives on the
    // first or the founding tab, so a late answer cannot cover the wrong page.
    if (local && m_currentTab == kOwnTab && family.name == local->familyName) {
        if (local->inFamily)
            ShowOwnInformation(family);
        else
            ShowApplication();
    } else if (m_currentTab == kListTab || m_currentTab == kRankTab) {
        ShowDetail(family);
    }
}

void CFamilyDlg::ShowDetail(const SFamilyInfo& family)
{
    PlayBigEmblem(m_detailEmblem, family.emblem);
    if (m_detailName)
        m_detailName->SetText(family.name);
    screen_ui::SetText("Member1", std::to_string(family.memberCount));
    screen_ui::SetText("Honour1", std::to_string(family.honour));
    screen_ui::SetText("Rank1", family_msg::RankText(family.familyRank));
    screen_ui::SetText("Shaikh1", family.leader);
    screen_ui::SetText("Slogan1", family.slogan);
    screen_ui::SetText("Introduce1", family.introduction);
    screen_ui::Enable(m_familyinfo, true);
    screen_ui::Enable(m_familyMem, true);
    screen_ui::Show(m_winFamilyInfo, true);
    // The main window is blocked while the detail is open; HideDetail releases it.
    screen_ui::Enable(m_winMain, false);
    screen_ui::Show(m_winApplication, false);
}

void CFamilyDlg::HideDetail()
{
    screen_ui::Show(m_winFamilyInfo, false);
    screen_ui::Enable(m_winMain, true);
}

void CFamilyDlg::BindRank()
{
    m_winFamilyRank = Find("WinFamilyRank");
    m_honourRank = Find<CCtl3StateButton>("HonourRank");
    m_hotRank = Find<CCtl3StateButton>("HotRank");
    OnClick(m_honourRank, this, &CFamilyDlg::OnRankSwitch);
    OnClick(m_hotRank, this, &CFamilyDlg::OnRankSwitch);
    if ((m_rankList = Find<CCtlReportList>("RankList"))) {
        m_rankList->m_picAlignH = CCtlReportList::kPicRight;
        m_rankList->m_picAlignV = CCtlReportList::kPicCentreY;
    }
    m_rankStrip.Bind("RankNum");
    for (int k = 0; k < CFamilyPageStrip::kLabels; ++k)
        OnClick(Find("RankNum" + std::to_string(k)), this, &CFamilyDlg::OnPageLabel);
    OnClick(m_rankLeft = Find("RankLeft"), this, &CFamilyDlg::OnStripButton);
    OnClick(m_rankRight = Find("RankRight"), this, &CFamilyDlg::OnStripButton);
    OnClick(Find("Detail2"), this, &CFamilyDlg::OnDetail);
    OnClick(Find("Join2"), this, &CFamilyDlg::OnJoin);
}

void CFamilyDlg::AddRankListRow(std::size_t position, const SFamilyInfo& family)
{
    // The position counts from 0, so the first family is shown as 1. Column 1 is left empty for
    // the emblem, which needs the row number AddRow returns.
    const std::int32_t row = AddRow(m_rankList, {std::to_string(position + 1), std::string(), family.name,
                                                 std::to_string(family.memberCount), std::to_string(family.honour)});
    SetRowPicture(m_rankList, row, 1, EmblemPicture(family.emblem));
}

const std::vector<SFamilyInfo>* CFamilyDlg::SelectedRanking() const
{
    // If both switches are checked the honour ranking wins, so ShowRanking must set both before a
    // page is drawn.
    if (IsChecked(m_honourRank))
        return &m_honourRanking;
    if (IsChecked(m_hotRank))
        return &m_hotRanking;
    return nullptr;
}

void CFamilyDlg::ShowRanking(bool honour)
{
    SetChecked(m_honourRank, honour);
    SetChecked(m_hotRank, !honour);
    const std::vector<SFamilyInfo>& ranking = honour ? m_honourRanking : m_hotRanking;
    m_rankStrip.SetUp(std::int32_t(ranking.size()));
    ShowRankPage(1);
}

void CFamilyDlg::ShowRankPage(std::int32_t page)
{
    const std::vector<SFamilyInfo>* ranking = SelectedRanking();
    if (!ranking)
        return;
    ClearList(m_rankList);
    const std::size_t first = std::size_t(std::max(page - 1, 0)) * family_msg::kPageSize;
    // The index runs over the whole ranking, so places continue across pages: page 2 begins with
    // place kPageSize + 1.
    for (std::size_t i = first; i < ranking->size() && i < first + family_msg::kPageSize; ++i)
        AddRankListRow(i, (*ranking)[i]);
}

void CFamilyDlg::OnRankSwitch(int, CCtlBase* sender, std::uint32_t)
{
    // A sender that is not HonourRank picks the hot switch, and the test below throws out what is
    // neither.
    const bool honour = sender && sender == m_honourRank;
    CCtl3StateButton* chosen = honour ? m_honourRank : m_hotRank;
    CCtl3StateButton* other = honour ? m_hotRank : m_honourRank;
    if (!sender || sender != chosen)
        return;
    // Checked again so that a click on the active switch cannot leave neither checked.
    SetChecked(chosen, true);
    // The other still being checked means a real change; otherwise this ranking is already shown
    // and its page stays.
    if (IsChecked(other))
        ShowRanking(honour);
}
