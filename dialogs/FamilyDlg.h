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

class CFamilyDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "FamilyDlg\\FamilyDlg.xml";
    static constexpr const char* kEmblemFolder = "FamilyDlg\\Emblem\\";
    static constexpr int kTabs = 5;
    static constexpr std::uint32_t kSearchWaitMs = 20000;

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

    // What the tests look at.
    std::int32_t GetCurrentTab() const { return m_currentTab; }
    bool IsTabChangePending() const { return m_tabChangePending; }
    std::int32_t GetFamilyTotal() const { return m_familyTotal; }
    std::int32_t GetSearchCount() const { return m_searchCount; }
    bool IsSearchMode() const { return m_searchMode; }
    bool IsSearchWaiting() const { return m_searchWaiting; }
    const std::vector<SFamilyInfo>& GetSearchResults() const { return m_searchResults; }
    const std::vector<SFamilyInfo>& GetHotRanking() const { return m_hotRanking; }
    const std::vector<SFamilyInfo>& GetHonourRanking() const { return m_honourRanking; }

private:
    CMsg m_prepared;
    std::int32_t m_currentTab = 0;
    bool m_tabChangePending = false;
    std::int32_t m_familyTotal = 0;
    std::int32_t m_searchCount = 0;
    std::vector<SFamilyInfo> m_searchResults;
    std::vector<SFamilyInfo> m_hotRanking;
    std::vector<SFamilyInfo> m_honourRanking;
    bool m_searchMode = false;
    bool m_searchWaiting = false;
    std::uint32_t m_searchStamp = 0;
};
