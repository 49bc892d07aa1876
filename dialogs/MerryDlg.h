/*
 * The marriage office of the community square, on nine pages: 0 the main
 * page with its page buttons, 1 to 3 what the office tells, 4 proposing
 * with a vow and a ring, 5 the own pending proposal, 6 applying for a
 * divorce, 7 changing the couple's rings, 8 the own pending divorce
 * application. A fox dances beside the pages.
 *
 * Each page button opens its page only in the marriage state it belongs to
 * and says why not otherwise; a page change shows at the next Update. The
 * main page shows the page buttons of the marriage state as the record
 * stands, also when the state changes while the dialog is open. A pending
 * application's page offers the cancel of its own row only. The marriage
 * state, the couple's name and the worn ring are the player record's as it
 * stands; after every answer the record is asked for again.
 *
 * Requests are checked here only for what the office can see: a receiver
 * or partner, a chosen ring for a proposal and for a ring change, and a
 * ring other than the one worn. Each waits behind a question and Cancel
 * sends nothing: a proposal or divorce goes on OK as it was written when
 * asked, a ring change and a cancel are written on OK. The owner ticks the
 * dialog, hands it every message with the read position at the payload
 * (OnMessage) and deletes it once it reports closed.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"

#include <array>
#include <cstdint>
#include <string>

class CCtlAvtShow;
class CCtlBase;
class CCtlComboButton;
class CCtlEdit;
class CCtlLabel;
class CCtlReportList;

class CMerryDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "MerryDlg\\MerryDlg.xml";
    static constexpr const char* kFoxFolder = "Datas\\avatar.bin";
    static constexpr const char* kFoxModel = "dance0001_fox.hrc";
    static constexpr const char* kFoxMesh = "dance0001_fox.msh";
    static constexpr std::int32_t kFoxMotionGroup = 26;
    static constexpr int kPagePictures = 8, kPageButtons = 8, kRings = 6;
    static constexpr std::int32_t kMainPage = 0, kProposalPage = 4, kProposalPendingPage = 5, kDivorcePage = 6,
                                  kRingPage = 7, kDivorcePendingPage = 8, kLastPage = 8;
    // The marriage states of the player record.
    static constexpr std::uint8_t kSingle = 0, kProposing = 1, kDivorcing = 2, kMarried = 3;

    CMerryDlg();
    ~CMerryDlg() override;

    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Update() override;
    void Close() override { StartClose(); }

    // The office's answers and the friend list; other ids are ignored.
    void OnMessage(CMsg& message);

    // Bound to the controls.
    void OnPageButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnBack(int code, CCtlBase* sender, std::uint32_t param);
    void OnQuit(int code, CCtlBase* sender, std::uint32_t param);
    void OnSend(int code, CCtlBase* sender, std::uint32_t param);
    void OnFriendButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnFriendPicked(CCtlBase* list, int row);
    void OnRingButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnRingPicked(CCtlBase* combo, int index);
    void OnCancelApplication(int code, CCtlBase* sender, std::uint32_t param);
    // The answers of the questions (1: OK).
    void OnApplyAnswer(int result);
    void OnRingChangeAnswer(int result);
    void OnCancelAnswer(int result);

    // What the tests look at.
    std::int32_t GetPage() const { return m_page; }
    bool IsPageChangePending() const { return m_pageChangePending; }
    std::uint8_t GetChosenRing() const { return m_chosenRing; }
    std::size_t GetOwnedRingCount() const { return m_ownedCount; }
    std::uint8_t GetOwnedRingKind(std::size_t i) const { return i < m_ownedCount ? m_ownedKinds[i] : 0; }
    const std::string& GetOwnedRingName(std::size_t i) const { return m_ownedNames[i < kRings ? i : 0]; }

private:
    using Answer = void (CMerryDlg::*)(int);

    void BindPages();
    void BindControls();
    void FindOwnedRings();
    void ShowFox();
    // The page buttons of the marriage state shown, the other states'
    // hidden.
    void ShowStatesButtons();
    void ChangePage(std::int32_t page);
    // A Close-only box with the text; nothing for an empty one.
    void Tell(const std::string& text);
    void Ask(const std::string& text, Answer answer);
    bool Send(CMsg& message, bool expectReply);

    void SendProposal();
    void SendDivorce();
    void SendRingChange();

    void OnFriendList(CMsg& message);
    void OnApplyAck(CMsg& message);
    void OnCancelAck(CMsg& message);
    void OnRingChangeAck(CMsg& message);
    void OnMarriageList(CMsg& message);

    CMsg m_kept;
    Answer m_pendingAnswer = nullptr;
    std::array<std::uint8_t, kRings> m_ownedKinds{};
    std::array<std::string, kRings> m_ownedNames;
    std::size_t m_ownedCount = 0;
    std::array<std::string, kRings> m_ringKindNames;
    std::uint8_t m_chosenRing = 0;
    std::int32_t m_page = 0;
    bool m_pageChangePending = false;
    // The marriage state whose page buttons stand.
    std::uint8_t m_buttonsState = kSingle;

    std::array<CCtlBase*, kPagePictures> m_pictures{};
    std::array<CCtlBase*, kPageButtons> m_pageButtons{};
    CCtlLabel* m_applicationTime1 = nullptr;
    CCtlLabel* m_applicationTime2 = nullptr;
    CCtlLabel* m_name1 = nullptr;
    CCtlLabel* m_name2 = nullptr;
    CCtlBase* m_cancel1 = nullptr;
    CCtlBase* m_cancel2 = nullptr;
    CCtlBase* m_back = nullptr;
    CCtlBase* m_back1 = nullptr;
    CCtlBase* m_back2 = nullptr;
    CCtlBase* m_quit = nullptr;
    CCtlBase* m_quit1 = nullptr;
    CCtlBase* m_send = nullptr;
    CCtlBase* m_winFriend = nullptr;
    CCtlReportList* m_friends = nullptr;
    CCtlLabel* m_ringName = nullptr;
    CCtlBase* m_ringButton = nullptr;
    CCtlBase* m_ringButton1 = nullptr;
    CCtlComboButton* m_ringList = nullptr;
    CCtlComboButton* m_ringList1 = nullptr;
    CCtlLabel* m_ringNameNow = nullptr;
    CCtlLabel* m_ringNameChange = nullptr;
    CCtlEdit* m_changeRingText = nullptr;
    CCtlEdit* m_mailAddress = nullptr;
    CCtlEdit* m_mailText = nullptr;
    CCtlEdit* m_nick = nullptr;
    CCtlEdit* m_text = nullptr;
    CCtlAvtShow* m_fox = nullptr;
};
