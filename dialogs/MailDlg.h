/*
 * The player's mailbox: the mail headers the game core keeps in CMailList,
 * one mail shown with its attachment, one or all mails deleted, an attached
 * gift moved into the bag; the send window for a new mail, a reply, a mail
 * to a picked friend or (for a family leader) the whole family, on the
 * stationery of the letter paper in use; and the Accept and Refuse answers
 * to bills, proposals, divorce requests and ring changes.
 *
 * The owner creates it without arguments (SetMailAddress at once when the
 * mailbox opens addressed), ticks it, hands it every message it receives
 * (read position at the payload) after storing every mail check answer in
 * CMailList itself, and deletes it once it reports closed. The dialog only
 * reads the list, completes its headers from the read answers and removes
 * the mails that are deleted or answered. A mail's details are asked for
 * once; after that it is shown from the header.
 *
 * An answer's request is prepared before its confirmation and sent on OK;
 * while it is on its way the list is disabled, until its answer arrives or
 * 20 seconds have passed; a request the connection refuses leaves the list
 * as it was. An answer whose result has not come, in time or late, keeps
 * its mail from being answered again; each result that comes marks its own
 * mail, however many answers the player has sent since. A refused delete-all keeps the list and says so. Every text
 * and count from the server is bounded by its field and its frame. The
 * owner has the picture folder "MailDlg\" loaded and the dress table read.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"
#include "System/TextureMgrD3D.h"
#include "dialogs/AnswerWait.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CCtl3StateButton;
class CCtlAvtShow;
class CCtlBase;
class CCtlEdit;
class CCtlLabel;
class CCtlReportList;
struct SMailHeader;

class CMailDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "MailDlg\\MailDlg.xml";
    static constexpr const char* kReadIcon = "MailDlg\\MailDlg26.an";
    static constexpr const char* kUnreadIcon = "MailDlg\\MailDlg27.an";
    static constexpr int kBackgrounds = 16, kStationeries = 14, kMarks = 6, kParts = 11;
    // The columns of "MailShowList".
    static constexpr int kIdColumn = 0, kIconColumn = 1, kSenderColumn = 2, kThirdColumn = 3, kTitleColumn = 4;
    // The gift that changes the player's record when it is saved.
    static constexpr std::int32_t kRecordGift = 100789;
    // The mail kinds that ask for an answer.
    static constexpr std::uint8_t kDivorceKind = 99, kFirstProposalKind = 100, kFirstRingKind = 120, kBillKind = 200,
                                  kRefusedBillKind = 201, kPaidBillKind = 202;

    CMailDlg();
    ~CMailDlg() override;

    // The attachment's preview is shown while the dialog stands, hidden
    // while it opens and closes.
    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Update() override;
    // The send window first when it is open, then the dialog.
    void Close() override;

    // 2032, 5019, 6001, 6003, 6005, 6007, 6009, 6013, 6503, 6511 and 7521;
    // other ids are ignored.
    void OnMessage(CMsg& message);

    // The nickname the send window opens addressed to at the first update;
    // an empty one opens nothing.
    void SetMailAddress(const std::string& nickname);

    // The stationery of the letter paper the local player has in use: its
    // index 1 to 13, or 0 without one. A mail on it is of kind index + 2.
    static std::uint8_t GetStationeryIndex();
    static std::uint8_t StationeryOf(std::int32_t itemCode);
    static std::int32_t MailKindOf(std::uint8_t stationery) { return stationery == 0 ? 0 : stationery + 2; }
    // A family leader: the leader's post with a family name.
    static bool IsFamilyLeader();

    std::int32_t GetSelectedMailId() const { return m_selectedMailId; }
    bool IsFamilyMail() const { return m_familyMail != 0; }
    std::uint8_t GetStationery() const { return m_stationery; }
    std::int32_t GetPendingBillAnswer() const { return m_pendingBillAnswer; }
    bool IsAnswerWaiting() const { return m_answerWait.IsWaiting(); }

private:
    struct SControls {
        CCtlBase* mailList = nullptr;
        std::array<CCtlBase*, kBackgrounds> backgrounds{};
        std::array<CCtlBase*, kStationeries> stationeries{};
        std::array<CCtlBase*, kMarks> marks{};
        CCtlReportList* rows = nullptr;
        CCtlBase* delAll = nullptr;
        CCtlBase* del = nullptr;
        CCtlBase* newMail = nullptr;
        CCtlBase* newMail2 = nullptr;
        CCtlBase* close1 = nullptr;
        CCtlBase* close2 = nullptr;
        CCtlBase* multiSend = nullptr;
        CCtlLabel* sender = nullptr;
        CCtlLabel* mailTitle = nullptr;
        CCtlLabel* body = nullptr;
        CCtlLabel* itemName = nullptr;
        CCtlLabel* itemLevel = nullptr;
        CCtlAvtShow* preview = nullptr;
        CCtlBase* setPicture = nullptr;
        CCtlBase* reply = nullptr;
        CCtlBase* save = nullptr;
        CCtlBase* accept = nullptr;
        CCtlBase* refuse = nullptr;
        CCtlBase* sendWindow = nullptr;
        CCtl3StateButton* friendButton = nullptr;
        CCtlBase* friendFrame = nullptr;
        CCtlReportList* friends = nullptr;
        CCtlEdit* address = nullptr;
        CCtlEdit* title = nullptr;
        CCtlEdit* text = nullptr;
    };

    void FindControls();
    void OnClose(int code, CCtlBase* sender, std::uint32_t param);

    // The list and the reading area.
    void OnMailCheck(CMsg& message);
    void FillMailList();
    void OnRowClicked(CCtlBase* list, int row);
    void OnListScrolled(CCtlBase* list, int top);
    void PlaceMark();
    void OnMailRead(CMsg& message);
    void ShowButtons(const SMailHeader& header);
    void ShowAttachment(std::int32_t itemCode);
    void ClearPreview();
    void ClearReadingArea();
    void OnDeleteClicked(int code, CCtlBase* sender, std::uint32_t param);
    void OnDeleteConfirmed(int result);
    void OnMailDeleted(CMsg& message);
    void OnDeleteAllClicked(int code, CCtlBase* sender, std::uint32_t param);
    void OnDeleteAllConfirmed(int result);
    void OnAllDeleted(CMsg& message);
    void OnSaveClicked(int code, CCtlBase* sender, std::uint32_t param);
    void OnGiftSaved(CMsg& message);

    // The send window.
    void OpenSendWindow();
    void CloseSendWindow();
    void UseStationery();
    void OnNewMail(int code, CCtlBase* sender, std::uint32_t param);
    void OnReply(int code, CCtlBase* sender, std::uint32_t param);
    void OnFamilyMail(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseSend(int code, CCtlBase* sender, std::uint32_t param);
    void OnFriendButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnFriendList(CMsg& message);
    void OnFriendPicked(CCtlBase* list, int row);
    void OnSendClicked(int code, CCtlBase* sender, std::uint32_t param);
    void OnMailSent(CMsg& message);
    void HideFriendPicker();

    // The answers.
    void OnAccept(int code, CCtlBase* sender, std::uint32_t param);
    void OnRefuse(int code, CCtlBase* sender, std::uint32_t param);
    void PrepareAnswer(bool accept);
    void OnAnswerConfirmed(int result);
    void OnBillPaid(CMsg& message);
    void OnMarriageAnswer(CMsg& message);
    void OnRingAnswer(CMsg& message);
    // An answer sent whose result is not known yet: its request's number
    // in the wait, the mail it answers, and for a bill how.
    struct SOwedAnswer {
        std::uint32_t request = 0;
        std::int32_t mailId = -1;
        std::int32_t billAnswer = 0;
    };
    // The owed answer `message` brings, taken off the owed ones; none when
    // it answers no request of this dialog.
    std::optional<SOwedAnswer> TakeAnswer(CMsg& message);
    void EndAnswerWait();
    void OnAnswerTimedOut();
    // A mail whose answer the server may still be carrying out.
    bool IsAnswerOwed(std::int32_t mailId) const;
    // The answered mail's buttons, once its answer is known.
    void ShowAnsweredButtons(std::int32_t mailId);
    void RemoveAnsweredMail(std::int32_t mailId);
    // Results that come together are told in one box, a line each.
    void Tell(const std::string& text);

    // A question whose OK is answered into the dialog; the delegate leaves
    // an open box when the dialog goes first.
    void AskConfirmation(const std::string& text, void (CMailDlg::*answer)(int));
    bool Send(CMsg& message, bool expectReply);
    bool SendEmpty(std::uint16_t id, bool expectReply);
    std::int32_t RowOf(std::int32_t mailId) const;

    SControls m_ctl;
    TextureHandle m_readIcon = 0;
    TextureHandle m_unreadIcon = 0;
    std::int32_t m_selectedMailId = -1;
    std::string m_pendingReceiver;
    std::uint8_t m_familyMail = 0;
    std::uint8_t m_stationery = 0;
    CMsg m_keptRequest;
    std::uint16_t m_keptAnswerId = 0;
    std::int32_t m_keptMailId = -1;
    std::int32_t m_pendingBillAnswer = 0;
    std::vector<SOwedAnswer> m_owedAnswers;
    // What the last box Tell opened says.
    std::string m_told;
    // The mail the delete box was opened for.
    std::int32_t m_deleteMailId = -1;
    CAnswerWait m_answerWait;
    void (CMailDlg::*m_boxAnswer)(int) = nullptr;
};
