/*
 * The family window of the community square, on five tabs: 0 the first
 * page with the totals and the newest and hottest families, 1 the player's
 * own family (its information and members, or his waiting application),
 * 2 all families page by page or found by name, with a detail window, 3
 * founding a family, 4 the honour and hot rankings.
 *
 * Its first tick builds the layout and asks for the totals; their answer
 * asks for the newest, then the hot, then the honour ranking, one after the
 * other. The owner ticks it, hands it every message it receives with the
 * read position at the payload (OnMessage), and deletes it once it reports
 * closed. A tab change is shown at the next Update. Requests that need the
 * player's word are kept and sent unchanged on OK; Cancel sends nothing.
 *
 * Lists from the server are read bounded: a text is cut to its field, and
 * a list stops at the first entry the frame cannot hold. Texts made with a
 * name carry the name as an argument, never as a format. Leader-only
 * buttons are shown to the leader alone; the server judges every request
 * itself. A search waits behind a box that a refused send closes at once
 * and that an answer overdue by kSearchWaitMs closes with the list as it
 * was.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"
#include "dialogs/AnswerWait.h"
#include "dialogs/FamilyPageStrip.h"
#include "game/FamilyInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CCtl3StateButton;
class CCtlBase;
class CCtlEdit;
class CCtlLabel;
class CCtlReportList;
class CCtlScrollBar;
class CCtlStatic;

class CFamilyDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "FamilyDlg\\FamilyDlg.xml";
    static constexpr const char* kEmblemFolder = "FamilyDlg\\Emblem\\";
    static constexpr int kTabs = 5, kFirstTab = 0, kOwnTab = 1, kListTab = 2, kCreateTab = 3, kRankTab = 4;
    static constexpr int kMemberRows = 9, kEmblemsInView = 8;
    static constexpr std::int32_t kLastEmblemPosition = 42, kEmblemStep = 4;
    static constexpr std::uint8_t kLeaderPost = 0xFF;

    CFamilyDlg();
    ~CFamilyDlg() override;

    void Show() override {}
    void Hide() override {}
    void Initialize() override;
    void Update() override;
    // Escape: the detail window first, then the dialog.
    void Close() override;

    // The family answers; other ids are ignored.
    void OnMessage(CMsg& message);

    // Bound to the controls.
    void OnTabButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnPageLabel(int code, CCtlBase* sender, std::uint32_t param);
    void OnStripButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnSearch(int code, CCtlBase* sender, std::uint32_t param);
    void OnDetail(int code, CCtlBase* sender, std::uint32_t param);
    void OnJoin(int code, CCtlBase* sender, std::uint32_t param);
    void OnDetailBack(int code, CCtlBase* sender, std::uint32_t param);
    void OnRankSwitch(int code, CCtlBase* sender, std::uint32_t param);
    void OnOwnPart(int code, CCtlBase* sender, std::uint32_t param);
    void OnQuit(int code, CCtlBase* sender, std::uint32_t param);
    void OnCancelApplication(int code, CCtlBase* sender, std::uint32_t param);
    void OnMemberList(int code, CCtlBase* sender, std::uint32_t param);
    void OnSelect(int code, CCtlBase* sender, std::uint32_t param);
    void OnSelectAll(int code, CCtlBase* sender, std::uint32_t param);
    void OnDismiss(int code, CCtlBase* sender, std::uint32_t param);
    void OnDecide(int code, CCtlBase* sender, std::uint32_t param);
    void OnAccept(int code, CCtlBase* sender, std::uint32_t param);
    void OnBackToRules(int code, CCtlBase* sender, std::uint32_t param);
    void OnEmblemCheck(int code, CCtlBase* sender, std::uint32_t param);
    void OnEmblemScroll(CCtlBase* sender, int position);
    void OnNameCheck(int code, CCtlBase* sender, std::uint32_t param);
    void OnApply(int code, CCtlBase* sender, std::uint32_t param);
    // The answers of the confirmation boxes (1: OK).
    void SendPrepared(int result);
    void OnQuitAnswer(int result);
    void OnWithdrawAnswer(int result);
    void OnDismissAnswer(int result);
    void OnPassAnswer(int result);
    void OnRefuseAnswer(int result);

    // What the tests look at.
    std::int32_t GetCurrentTab() const { return m_currentTab; }
    bool IsTabChangePending() const { return m_tabChangePending; }
    std::int32_t GetFamilyTotal() const { return m_familyTotal; }
    std::int32_t GetSearchCount() const { return m_searchCount; }
    bool IsSearchMode() const { return m_searchMode; }
    bool IsSearchWaiting() const { return m_searchWait.IsWaiting(); }
    const std::vector<SFamilyInfo>& GetSearchResults() const { return m_searchResults; }
    const std::vector<SFamilyInfo>& GetHotRanking() const { return m_hotRanking; }
    const std::vector<SFamilyInfo>& GetHonourRanking() const { return m_honourRanking; }
    const CFamilyPageStrip& GetListStrip() const { return m_listStrip; }
    const CFamilyPageStrip& GetRankStrip() const { return m_rankStrip; }
    const CFamilyPageStrip& GetMemberStrip() const { return m_memberStrip; }
    std::int32_t GetEmblemPosition() const;

private:
    using Answer = void (CFamilyDlg::*)(int);

    void BindFrame();
    void BindList();
    void BindRank();
    void BindOwn();
    void BindMembers();
    void BindCreate();

    // A Close box with the text; nothing for an empty text.
    void Tell(const std::string& text);
    // A question whose OK goes to `answer`.
    void Ask(const std::string& text, Answer answer);
    void AskToJoin(const std::string& family);
    bool IsLeader() const;
    void ChangeTab(int tab);
    void AfterApplication(bool refreshPlayer);

    void OnCreateCheckAck(CMsg& message);
    void OnCreateAck(CMsg& message);
    void OnFamilyInfoAck(CMsg& message);
    void OnQuitAck(CMsg& message);
    void OnFamilyListAck();
    void OnJoinAck(CMsg& message);
    void OnKickAck(CMsg& message);
    void OnApproveAck(CMsg& message);
    void OnPageAck(CMsg& message);
    void OnRankListAck(CMsg& message);
    void OnCountAck(CMsg& message);
    void OnNameCheckAck(CMsg& message);
    void OnSearchAck(CMsg& message);
    // A search's answer may come in parts; the first begins it.
    static bool BeginsSearch(CMsg& part);
    void OnApplyCancelAck(CMsg& message);

    // Rows: of the ranking and the found and paged lists.
    void AddRankListRow(std::size_t position, const SFamilyInfo& family);
    void AddFamilyListRow(const SFamilyInfo& family);
    void ShowSearchPage(std::int32_t page);
    void ShowDetail(const SFamilyInfo& family);
    void HideDetail();

    // The ranking the switches select; null with neither checked.
    const std::vector<SFamilyInfo>* SelectedRanking() const;
    void ShowRanking(bool honour);
    void ShowRankPage(std::int32_t page);

    void ShowOwnInformation(const SFamilyInfo& family);
    void ShowApplication();
    void ShowMemberPart();
    // Page `page` of the members or applicants into its list, with the
    // rows' Select boxes shown when `withSelects`.
    void FillMembers(std::int32_t page, bool withSelects);
    void FillApplicants(std::int32_t page, bool withSelects);
    // disemploy under the members, SelectAll, pass and refuse under the
    // applicants, for the leader alone.
    void ShowLeaderButtons(bool applicants);
    void ResetSelects();
    std::vector<std::string> CheckedApplicants() const;
    void SendDecision(int result, std::uint8_t decision);

    void ShowEmblems(std::int32_t position);
    // A click on label k of the strip, as the player's.
    void ClickLabel(CFamilyPageStrip& strip, int k);

    CMsg m_prepared;
    Answer m_pendingAnswer = nullptr;
    std::int32_t m_currentTab = 0;
    bool m_tabChangePending = false;
    std::int32_t m_familyTotal = 0;
    std::int32_t m_searchCount = 0;
    std::vector<SFamilyInfo> m_searchResults;
    std::vector<SFamilyInfo> m_hotRanking;
    std::vector<SFamilyInfo> m_honourRanking;
    bool m_searchMode = false;
    CAnswerWait m_searchWait;

    CFamilyPageStrip m_listStrip{10};
    CFamilyPageStrip m_rankStrip{10};
    CFamilyPageStrip m_memberStrip{kMemberRows};

    CCtlBase* m_winMain = nullptr;
    std::array<CCtlBase*, kTabs> m_pages{};
    std::array<CCtl3StateButton*, kTabs> m_tabButtons{};
    CCtlBase* m_joinFamily = nullptr;
    CCtlLabel* m_familyCount = nullptr;
    CCtlLabel* m_playerCount = nullptr;
    CCtlReportList* m_newList = nullptr;
    CCtlReportList* m_hotList = nullptr;

    CCtlBase* m_winFamilyList = nullptr;
    CCtlReportList* m_familyList = nullptr;
    CCtlBase* m_listLeft = nullptr;
    CCtlBase* m_listRight = nullptr;
    CCtlEdit* m_searchName = nullptr;
    CCtlBase* m_winFamilyInfo = nullptr;
    CCtlStatic* m_detailEmblem = nullptr;
    CCtlLabel* m_detailName = nullptr;

    CCtlBase* m_winFamilyRank = nullptr;
    CCtl3StateButton* m_honourRank = nullptr;
    CCtl3StateButton* m_hotRank = nullptr;
    CCtlReportList* m_rankList = nullptr;
    CCtlBase* m_rankLeft = nullptr;
    CCtlBase* m_rankRight = nullptr;

    CCtl3StateButton* m_familyinfo = nullptr;
    CCtl3StateButton* m_familyMem = nullptr;
    CCtlBase* m_winInfo = nullptr;
    CCtlBase* m_winMem = nullptr;
    CCtlStatic* m_ownEmblem = nullptr;
    CCtlBase* m_winApplication = nullptr;

    CCtl3StateButton* m_mem = nullptr;
    CCtl3StateButton* m_prepMem = nullptr;
    CCtlBase* m_winMemList = nullptr;
    CCtlBase* m_winPrepMemList = nullptr;
    CCtlReportList* m_memList = nullptr;
    CCtlReportList* m_prepMemList = nullptr;
    std::array<CCtl3StateButton*, kMemberRows> m_selects{};
    CCtl3StateButton* m_selectAll = nullptr;
    CCtlBase* m_memLeft = nullptr;
    CCtlBase* m_memRight = nullptr;
    CCtlBase* m_disemploy = nullptr;
    CCtlBase* m_pass = nullptr;
    CCtlBase* m_refuse = nullptr;

    CCtlBase* m_winRule = nullptr;
    CCtlBase* m_winCreate = nullptr;
    CCtlEdit* m_editName = nullptr;
    CCtlEdit* m_editSlogan = nullptr;
    CCtlEdit* m_editIntro = nullptr;
    std::array<CCtlStatic*, kEmblemsInView> m_emblems{};
    std::array<CCtl3StateButton*, kEmblemsInView> m_emblemChecks{};
    CCtlScrollBar* m_checkScroll = nullptr;
};
