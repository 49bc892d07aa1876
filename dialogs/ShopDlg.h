/*
 * The shop's purchase dialogs over an item card: CShopDlg for one catalogue
 * item, CShopPackDlg for a package of up to six items. The player picks
 * one of the offer's options (count, term and price), sees the coins that
 * would remain, and buys it for himself or, for an M-coin offer, sends the
 * bill to a friend. The gift dialogs (dialogs/ShopGiftDlg.h) share the
 * frame, the option list, the discount and the friend picker through
 * CShopDlgBase.
 *
 * The shop screen creates a dialog with the card's record and itself,
 * ticks it, hands it the messages it does not handle (read position at the
 * payload) and deletes it once it reports closed. The dialog keeps its own
 * copy of the record, so the catalogue may rebuild its entries while it is
 * open; the shop screen must outlive it. The price shown is the client's
 * reckoning only: the request names the option, and the server prices it.
 *
 * Once a request is on its way a wait box stands until its answer or 20
 * seconds; a request the connection refuses (its answer still awaited)
 * takes the box away at once. Past the 20 seconds the result is not known:
 * "ok" stays disabled, since the server may still carry the request out,
 * and the player's record is asked for, so that the coins shown are the
 * server's. The dialog heeds only the answers to its own requests, in time
 * or late; a purchase or bill closes it on any of them, a gift only on
 * success, so a wrong name can be mended. The owner has the picture folder
 * "shopdlg\" loaded and the dress table read.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"
#include "dialogs/AnswerWait.h"
#include "dialogs/ShopHost.h"
#include "game/ItemInfoMgr.h"

#include <array>
#include <cstdint>
#include <string>

class CCtl3StateButton;
class CCtlAvtShow;
class CCtlBase;
class CCtlComboButton;
class CCtlEdit;
class CCtlLabel;
class CCtlReportList;

class CShopDlgBase : public CDlgBase {
public:
    static constexpr int kMembers = int(SCatalogueSet::kMembers);
    static constexpr std::uint32_t kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;

    ~CShopDlgBase() override;

    // The previews are shown while the dialog stands, hidden while it opens
    // and closes.
    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Update() override;
    void Close() override { StartClose(); }

    // 2032, and 5003 and 5017 in the purchase dialogs or 5009 in the gift
    // dialogs; other ids are ignored.
    void OnMessage(CMsg& message);

    std::uint32_t GetOptionId() const { return m_optionId; }
    std::int32_t GetFactor() const { return m_factor; }
    std::int32_t GetOptionCount() const { return m_optionCount; }
    // 0 the player pays, 1 a friend does.
    std::uint8_t GetPayer() const { return m_payer; }
    bool IsAnswerWaiting() const { return m_wait.IsWaiting(); }
    // A request sent and not answered yet, also past the wait.
    bool IsAnswerOwed() const { return m_wait.IsOwed(); }

protected:
    struct SForm {
        const char* layout;
        const char* nameEdit;
        const char* backdrop;
        bool gift;
        bool package;
    };
    CShopDlgBase(const SCatalogueSet& record, const IShopHost& shop, const SForm& form);
    // An item's record as a package without members.
    static SCatalogueSet AsSet(const SCatalogueEntry& record);

private:
    struct SControls {
        CCtlBase* ok = nullptr;
        CCtlLabel* itemName = nullptr;
        CCtlLabel* curPrice = nullptr;
        CCtlLabel* gCount = nullptr;
        CCtlLabel* mCount = nullptr;
        CCtlBase* price = nullptr;
        CCtlComboButton* priceList = nullptr;
        CCtl3StateButton* payment = nullptr;
        CCtlComboButton* paymentList = nullptr;
        CCtlLabel* curPayment = nullptr;
        CCtlBase* friendButton = nullptr;
        CCtlBase* friendPanel = nullptr;
        CCtlBase* backdrop = nullptr;
        CCtlReportList* friends = nullptr;
        CCtlEdit* name = nullptr;
        CCtlEdit* title = nullptr;
        CCtlEdit* text = nullptr;
        CCtlAvtShow* preview = nullptr;
        std::array<CCtlAvtShow*, kMembers> memberPreviews{};
        std::array<CCtlLabel*, kMembers> memberCounts{};
    };

    void FindControls();
    void FillPriceList();
    void ShowPreviews();
    // The factor option `option` is sold at: the card's for a discounted
    // item option, full price for a package.
    std::int32_t FactorOf(const SCatalogueOption& option) const;
    void ChooseOption(int index);
    void ShowRemainder(const SCatalogueOption& option);
    void ShowChosenRemainder();
    void HidePopUps(bool priceList, bool friends, bool payment);
    void EnablePayerName();

    void OnCloseClicked(int code, CCtlBase* sender, std::uint32_t param);
    void OnPriceClicked(int code, CCtlBase* sender, std::uint32_t param);
    void OnPriceChosen(CCtlBase* combo, int index);
    void OnFriendButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnFriendPicked(CCtlBase* list, int row);
    void OnPaymentClicked(int code, CCtlBase* sender, std::uint32_t param);
    void OnPaymentChosen(CCtlBase* combo, int index);
    void OnOkClicked(int code, CCtlBase* sender, std::uint32_t param);

    void OnFriendList(CMsg& message);
    void OnBuyAnswer(CMsg& message);
    void OnBillAnswer(CMsg& message);
    void OnGiftAnswer(CMsg& message);
    // Sends with the wait box standing; a refused request takes it away.
    void SendAndWait(CMsg& request, std::uint16_t answerId);
    void AskRecord();
    // An answer of ours that cannot be read tells no more than a time-out.
    void ResultUnknown();

    const SCatalogueSet m_record;
    const IShopHost& m_shop;
    const SForm m_form;
    SControls m_ctl;
    std::uint32_t m_optionId = 0;
    std::int32_t m_factor = 10;
    std::int32_t m_optionCount = 0;
    std::uint8_t m_payer = 0;
    CAnswerWait m_wait;
};

class CShopDlg : public CShopDlgBase {
public:
    static constexpr const char* kLayout = "ShopDlg\\ShopDlg.xml";
    CShopDlg(const SCatalogueEntry& record, const IShopHost& shop);
};

class CShopPackDlg : public CShopDlgBase {
public:
    static constexpr const char* kLayout = "ShopDlg\\ShopPackDlg.xml";
    CShopPackDlg(const SCatalogueSet& record, const IShopHost& shop);
};
