/*
 * Binds the window's controls by name and turns the player's clicks and the server's answers into
 * requests, list rows and visible pages. Initialize creates the layout before the Bind calls look
 * anything up, then asks for the totals; OnCountAck releases the main screen and starts a chain of
 * ranking requests that the honour ranking ends. A tab click sets m_currentTab at once, which
 * OnFamilyInfoAck tests, while Update swaps the pages later. Joining writes its request into
 * m_prepared, asks the player and lets SendPrepared send it. The three page strips share
 * ClickLabel, where the arrow buttons end too.
 */
#include "dialogs/FamilyDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/FamilyDlgShared.h"
#include "dialogs/FamilyMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"

using namespace family_dlg;
using screen_ui::Find;

namespace {
constexpr std::int32_t kOutlineEffect = 2;
constexpr std::uint32_t kOutlineColour = 0xFFFFFFFF;
} // namespace

CFamilyDlg::CFamilyDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CFamilyDlg::~CFamilyDlg()
{
    // m_pendingAnswer names the method that an open question would call on this object, so the
    // question is dropped before the object goes.
    dialog_ui::DropConfirmation(this, m_pendingAnswer);
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

void CFamilyDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    BindFrame();
    BindList();
    BindRank();
    BindOwn();
    BindMembers();
    BindCreate();
    // The main screen stays disabled until OnCountAck has read the totals and enables it.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(false);
    screen_ui::SendEmpty(kMsgFamilyCountReq, true);
}

void CFamilyDlg::BindFrame()
{
    m_winMain = Find("WinMain");
    screen_ui::Show(m_winMain, true);
    for (int k = 0; k < kTabs; ++k) {
        const std::string index = std::to_string(k);
        m_pages[std::size_t(k)] = Find("Family" + index);
        screen_ui::Show(m_pages[std::size_t(k)], false);
        CCtl3StateButton* tab = Find<CCtl3StateButton>("Button" + index);
        m_tabButtons[std::size_t(k)] = tab;
        OnClick(tab, this, &CFamilyDlg::OnTabButton);
        SetChecked(tab, k == kFirstTab);
    }
    screen_ui::Show(m_pages[kFirstTab], true);
    m_joinFamily = Find("JoinFamily");
    OnClick(m_joinFamily, this, &CFamilyDlg::OnTabButton);
    m_closeControl = Find("Close");
    OnClick(m_closeControl, this, &CFamilyDlg::OnCloseButton);
    m_familyCount = Find<CCtlLabel>("FamilyCount");
    m_playerCount = Find<CCtlLabel>("PlayerCount");
    for (CCtlLabel* label : {m_familyCount, m_playerCount})
        if (label) {
            label->m_textEffectKind = kOutlineEffect;
            label->m_textEffectColour = kOutlineColour;
        }
    m_newList = Find<CCtlReportList>("NewList");
    m_hotList = Find<CCtlReportList>("HotList");
    for (CCtlReportList* list : {m_newList, m_hotList})
        if (list) {
            list->m_picAlignH = CCtlReportList::kPicCentreX;
            list->m_picAlignV = CCtlReportList::kPicCentreY;
        }
}

void CFamilyDlg::Update()
{
    // The search stays as it was, and the wait box says no answer came;
    // the player may search again.
    m_searchWait.Update();
    if (!m_tabChangePending)
        return;
    // A tab change puts the founding page back on its rules, so its form is reached only through
    // OnCreateCheckAck.
    screen_ui::Show(m_winRule, true);
    screen_ui::Show(m_winCreate, false);
    // The buttons are marked again here because OnCreateAck changes the tab without touching them.
    for (int k = 0; k < kTabs; ++k) {
        SetChecked(m_tabButtons[std::size_t(k)], k == m_currentTab);
        screen_ui::Show(m_pages[std::size_t(k)], k == m_currentTab);
    }
    m_tabChangePending = false;
}

void CFamilyDlg::Close()
{
    // ShowDetail disables the main window, so the detail is left through HideDetail, which enables
    // it again.
    if (IsShown(m_winFamilyInfo)) {
        HideDetail();
        return;
    }
    StartClose();
}

void CFamilyDlg::OnCloseButton(int, CCtlBase*, std::uint32_t) { StartClose(); }

void CFamilyDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgFamilyCreateCheckAck: OnCreateCheckAck(message); break;
    case kMsgFamilyCreateAck: OnCreateAck(message); break;
    case kMsgFamilyInfoAck: OnFamilyInfoAck(message); break;
    case kMsgFamilyQuitAck: OnQuitAck(message); break;
    case kMsgFamilyListAck: OnFamilyListAck(); break;
    case kMsgFamilyJoinAck: OnJoinAck(message); break;
    case kMsgFamilyKickAck: OnKickAck(message); break;
    case kMsgFamilyApproveAck: OnApproveAck(message); break;
    case kMsgFamilyPageAck: OnPageAck(message); break;
    case kMsgFamilyRankListAck: OnRankListAck(message); break;
    case kMsgFamilyCountAck: OnCountAck(message); break;
    case kMsgFamilyNameCheckAck: OnNameCheckAck(message); break;
    case kMsgFamilySearchAck: OnSearchAck(message); break;
    case kMsgFamilyApplyCancelAck: OnApplyCancelAck(message); break;
    default: break;
    }
}

void CFamilyDlg::Tell(const std::string& text)
{
    if (!text.empty())
        screen_ui::ShowBox(kCloseOnlyBox, text);
}

void CFamilyDlg::Ask(const std::string& text, Answer answer)
{
    // The answer is noted only when AskConfirmation reports success. The destructor uses the note
    // to drop the question, and SendPrepared clears it.
    if (dialog_ui::AskConfirmation(text, this, answer))
        m_pendingAnswer = answer;
}

bool CFamilyDlg::IsLeader() const
{
    const SUserInfo* local = LocalPlayer();
    return local && local->familyPosition == kLeaderPost && !local->familyName.empty();
}

void CFamilyDlg::ChangeTab(int tab)
{
    m_currentTab = tab;
    m_tabChangePending = true;
}

void CFamilyDlg::OnTabButton(int, CCtlBase* sender, std::uint32_t)
{
    // -1 stands for no tab. JoinFamily is tried first, then the tab buttons until one matches;
    // testing sender keeps a null sender from matching a button the layout lacks.
    int tab = sender && sender == m_joinFamily ? kListTab : -1;
    for (int k = 0; k < kTabs && tab < 0; ++k)
        if (sender && sender == m_tabButtons[std::size_t(k)])
            tab = k;
    if (tab < 0)
        return;
    const SUserInfo* local = LocalPlayer();
    const std::string familyName = local ? local->familyName : std::string();
    if (tab == kOwnTab && familyName.empty()) {
        Tell(G("您没有家族"));
        SetChecked(m_tabButtons[kOwnTab], false);
        return;
    }
    for (int k = 0; k < kTabs; ++k)
        SetChecked(m_tabButtons[std::size_t(k)], k == tab);
    // Leaving search mode makes ClickLabel ask the server for pages again instead of turning those
    // of m_searchResults.
    m_searchMode = false;
    m_searchCount = 0;
    if (IsShown(m_pages[std::size_t(tab)]))
        return;
    ChangeTab(tab);
    if (tab == kOwnTab) {
        // OnFamilyInfoAck takes the answer as the player's own only while kOwnTab is current and
        // the name matches.
        CMsg request;
        family_msg::WriteNameReq(request, kMsgFamilyInfoReq, familyName);
        Send(request, true);
    } else if (tab == kListTab) {
        screen_ui::Show(m_winFamilyList, true);
        screen_ui::Show(m_winFamilyInfo, false);
        CMsg request;
        // The argument is the index of the first family, not a page number; an answer starting at
        // 0 makes OnPageAck set the strip up anew.
        family_msg::WriteFamilyPageReq(request, 0);
        Send(request, true);
    } else if (tab == kRankTab) {
        screen_ui::Show(m_winFamilyRank, true);
        screen_ui::Show(m_winFamilyInfo, false);
        ShowRanking(true);
    }
}

void CFamilyDlg::AskToJoin(const std::string& family)
{
    // The request is written before the question, so a later change of the selected row cannot
    // alter what OK sends.
    family_msg::WriteNameReq(m_prepared, kMsgFamilyJoinReq, family);
    Ask(G("确定要加入") + family + G("吗?"), &CFamilyDlg::SendPrepared);
}

void CFamilyDlg::SendPrepared(int result)
{
    // Cleared for OK and Cancel alike, since the question is over and nothing is left to drop.
    m_pendingAnswer = nullptr;
    if (result == kOk)
        Send(m_prepared, true);
}

void CFamilyDlg::OnJoinAck(CMsg& message)
{
    std::int32_t result = 0;
    if (!family_msg::ReadResult(message, result))
        return;
    Tell(family_msg::JoinAckText(result));
    // The own tab goes by the local player's family name and inFamily, so his data is asked for
    // afresh after a success.
    if (result == 0)
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
}

void CFamilyDlg::OnCountAck(CMsg& message)
{
    std::int32_t total = 0, players = 0;
    if (!family_msg::ReadFamilyCount(message, total, players))
        return;
    m_familyTotal = total;
    if (m_familyCount)
        m_familyCount->SetText(std::to_string(total));
    m_listStrip.SetUp(total);
    if (m_playerCount)
        m_playerCount->SetText(std::to_string(players));
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(true);
    CMsg request;
    family_msg::WriteFamilyRankListReq(request, family_msg::kNewest);
    Send(request, true);
}

void CFamilyDlg::OnRankListAck(CMsg& message)
{
    std::uint8_t kind = 0;
    std::vector<SFamilyInfo> entries;
    if (!family_msg::ReadRankList(message, kind, entries))
        return;
    std::uint8_t next = 0;
    if (kind == family_msg::kNewest) {
        ClearList(m_newList);
        for (std::size_t i = 0; i < entries.size(); ++i)
            AddRankedRow(m_newList, i, entries[i]);
        next = family_msg::kHotRanking;
    } else if (kind == family_msg::kHotRanking) {
        // The hot and honour rankings are kept because the ranking tab pages through them later;
        // the newest families only fill their list. After the move the rows must be read from the
        // member, not from entries.
        m_hotRanking = std::move(entries);
        ClearList(m_hotList);
        for (std::size_t i = 0; i < m_hotRanking.size(); ++i)
            AddRankedRow(m_hotList, i, m_hotRanking[i]);
        next = family_msg::kHonourRanking;
    } else if (kind == family_msg::kHonourRanking) {
        m_honourRanking = std::move(entries);
        ClearList(m_rankList);
        for (std::size_t i = 0; i < m_honourRanking.size(); ++i)
            AddRankListRow(i, m_honourRanking[i]);
        return;
    } else {
        return;
    }
    CMsg request;
    family_msg::WriteFamilyRankListReq(request, next);
    Send(request, true);
}

void CFamilyDlg::OnPageLabel(int, CCtlBase* sender, std::uint32_t)
{
    for (CFamilyPageStrip* strip : {&m_listStrip, &m_rankStrip, &m_memberStrip})
        if (const int k = strip->IndexOf(sender); k >= 0)
            ClickLabel(*strip, k);
}

void CFamilyDlg::ClickLabel(CFamilyPageStrip& strip, int k)
{
    if (&strip == &m_listStrip) {
        const std::int32_t page = strip.Click(k);
        // Search results are already in memory, so their label lights up at once. A page from the
        // server is not highlighted here: OnPageAck does that when it arrives.
        if (m_searchMode) {
            strip.Highlight(k);
            ShowSearchPage(page);
        } else {
            CMsg request;
            // Pages count from 1 and the server's index from 0: page 1 asks from 0, page 3 from 2
            // * kPageSize.
            family_msg::WriteFamilyPageReq(request, std::uint32_t(page - 1) * family_msg::kPageSize);
            Send(request, true);
        }
    } else if (&strip == &m_rankStrip) {
        const std::int32_t page = strip.Click(k);
        strip.Highlight(k);
        ShowRankPage(page);
    } else {
        // The Select boxes belong to rows, not to people, so marks kept across pages would point
        // at others.
        ResetSelects();
        const std::int32_t page = strip.Click(k);
        strip.Highlight(k);
        if (IsShown(m_winMemList))
            FillMembers(page, true);
        else if (IsShown(m_winPrepMemList))
            FillApplicants(page, true);
    }
}

void CFamilyDlg::OnStripButton(int, CCtlBase* sender, std::uint32_t)
{
    CFamilyPageStrip* strip = nullptr;
    int next = -1;
    if (sender && (sender == m_listLeft || sender == m_listRight)) {
        strip = &m_listStrip;
        // If the last label is hidden, the pages end within this group and there is nothing
        // further right. The total is the number found in search mode, otherwise m_familyTotal.
        if (sender == m_listLeft)
            next = strip->Left();
        else if (strip->IsShown(CFamilyPageStrip::kLabels - 1))
            next = strip->Right(m_searchMode ? m_searchCount : m_familyTotal);
    } else if (sender && (sender == m_rankLeft || sender == m_rankRight)) {
        strip = &m_rankStrip;
        const std::vector<SFamilyInfo>* ranking = SelectedRanking();
        const std::int32_t total = ranking ? std::int32_t(ranking->size()) : 0;
        next = sender == m_rankLeft ? strip->Left() : strip->Right(total);
    } else if (sender && (sender == m_memLeft || sender == m_memRight)) {
        strip = &m_memberStrip;
        const SFamilyInfo& own = OwnFamily();
        const std::int32_t total = std::int32_t(IsShown(m_winPrepMemList) ? own.applicants.size()
                                                                          : own.members.size());
        next = sender == m_memLeft ? strip->Left() : strip->Right(total);
    }
    // The shift is finished by a click on the label it returned, so the new page loads the way a
    // player's click would load it.
    if (strip && next >= 0)
        ClickLabel(*strip, next);
}
