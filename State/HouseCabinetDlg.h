/*
 * The wardrobe of the player's house: his dressed avatar, the item worn in
 * each of the eleven part slots, and the items stored in the house in two
 * tabs of eight a page, clothes and other items. A double click on a part
 * takes its item off, on a stored item puts it on, or, for expired
 * clothes, asks the renewal's price first; the selected clothes can be
 * sold at the price the server quotes, and more clothes space bought for
 * G coins. Every change goes to the server and the wardrobe redraws from
 * its answers.
 *
 * The owner hands it every message it receives (read position at the
 * payload): 2001, 5005, 5007, 7001, 7003, 7009 and 7011 are the
 * wardrobe's, others are left alone. The tabs and the paging stay off
 * until the first item list. What the player agreed to sell or renew is
 * the item that was quoted, whatever lists arrive while he decides, and
 * his coins grow only when the sale removed a stored item. The figure
 * and the part views wear what the last whole list holds at the worn
 * slots, the bag's slots too, whichever answer redraws them.
 *
 * A clothes space purchase waits for its answer under a wait box. Past
 * CAnswerWait::kWaitMs the result is not known: the player's record is
 * asked for, so that the coins shown are the server's, and "BuyWearSlot"
 * stays off until the answer, in time or late, has come, since the server
 * may still take the coins. Only the answer to the wardrobe's own purchase
 * is taken; a purchase still owed when the wardrobe goes is taken over by
 * the next one opened, which tells its answer and offers no second one
 * meanwhile.
 *
 * Without a local player record the avatar and the money stay empty. The
 * owner has the dress table read and the picture folders "MyHouseDlg\" and
 * "Item2D_Pack\" loaded.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "dialogs/AnswerWait.h"
#include "game/ItemSlotList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCtlAvtShow;
class CCtlBase;
class CMsg;
struct SUserInfo;

class CHouseCabinetDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HouseCabinetDlg.xml";
    static constexpr int kParts = 11, kRows = 8;
    static constexpr int kWearTab = 0, kOtherTab = 1;
    // The space kind of clothes in BagExpandReq and its answer.
    static constexpr std::int32_t kWearSpaceKind = 200;
    // The motion the avatar shows.
    static constexpr std::int32_t kAvatarMotion = 3;

    // Pages of a wardrobe of that much clothes space: none still has one.
    static int WearPageCount(std::uint8_t space);
    // The box's text for a failed ItemEquipAck; empty for a status without
    // one. Status -1 opens no box at all.
    static std::string EquipFailureText(std::int32_t status);
    // The row button's tooltip of a stored item.
    static std::string TipText(const SItemSlot& item);
    // The part slot of the row view that shows clothes of a dress-table
    // kind, and the display code whose model shows an other item.
    static int RowPartOfKind(std::int32_t kind);
    static std::int32_t DisplayCode(std::int32_t itemCode);

    CHouseCabinetDlg();
    ~CHouseCabinetDlg() override;

    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Update() override;

    // 2001, 5005, 5007, 7001, 7003, 7009 and 7011; other ids are not the
    // wardrobe's.
    void OnMessage(CMsg& message);

    const std::vector<SItemSlot>& GetWearItems() const { return m_items[kWearTab]; }
    const std::vector<SItemSlot>& GetOtherItems() const { return m_items[kOtherTab]; }
    int GetTab() const { return m_tab; }
    int GetPage(int tab) const { return m_pages[std::size_t(tab)].page; }
    int GetPageCount(int tab) const { return m_pages[std::size_t(tab)].count; }
    int GetSelected(int tab) const { return m_pages[std::size_t(tab)].selected; }
    std::int32_t GetSalePrice() const { return m_salePrice; }
    bool IsRenewPending() const { return m_renewPending; }
    int GetRenewIndex() const { return m_renewIndex; }
    std::int32_t GetRenewPrice() const { return m_renewPrice; }

private:
    struct SPage {
        int page = 1;
        int count = 1;
        int first = 0;
        int selected = -1;
    };
    using Answer = void (CHouseCabinetDlg::*)(int);

    void OnCloseButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnPartDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnRowClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnRowDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnPageUp(int code, CCtlBase* sender, std::uint32_t param);
    void OnPageDown(int code, CCtlBase* sender, std::uint32_t param);
    void OnTab(int code, CCtlBase* sender, std::uint32_t param);
    void OnSell(int code, CCtlBase* sender, std::uint32_t param);
    void OnBuySpace(int code, CCtlBase* sender, std::uint32_t param);
    void OnSaleAnswer(int result);
    void OnRenewAnswer(int result);
    void OnBuySpaceAnswer(int result);

    void OnPlayerInfo(CMsg& message);
    void OnItemList(CMsg& message);
    void OnEquipAnswer(CMsg& message);
    void OnQuote(CMsg& message);
    void OnSellConfirm(CMsg& message);
    void OnBagExpand(CMsg& message);
    void OnRenewAnswer(CMsg& message);

    // The shown item codes: the built-in items of the parts marked for
    // them, the listed items that are worn, then the defaults.
    void DressFromWornSlots(SUserInfo& local, const std::vector<SItemSlot>& worn);
    void ShowAvatar();
    void ShowParts();
    void ClearRows();
    // The current tab's page, when it holds any items.
    void FillRows();
    void FillRow(int row, const SItemSlot& item);
    void ShowPage();
    void UncheckRows();
    // The page's row of the tab's selected item checked again.
    void CheckSelected();
    void ShowMoney();
    void SetTabControlsEnabled(bool enabled);
    // "BuyWearSlot" usable on the clothes tab while no purchase is owed.
    void OfferSpace();
    bool IsWorn(const SItemSlot& item) const;
    int RowOf(CCtlBase* sender) const;
    const SItemSlot* RowItem(int row) const;
    int FindWear(std::uint16_t slot) const;
    void Ask(const std::string& text, Answer answer);

    std::array<std::vector<SItemSlot>, 2> m_items;
    // The last list whole, with the bag's slots between the two tabs',
    // where worn items may lie.
    std::vector<SItemSlot> m_listed;
    std::unique_ptr<CAnswerWait> m_spaceWait;
    std::array<SPage, 2> m_pages{};
    int m_tab = kWearTab;
    std::int32_t m_salePrice = 0;
    std::int32_t m_spaceKind = -1;
    bool m_renewPending = false;
    int m_renewIndex = -1;
    std::int32_t m_renewPrice = 0;
    std::uint8_t m_renewCurrency = 0;
    // The slots of the item quoted for sale and of the item being renewed:
    // a list arriving while the player decides moves the indexes, not
    // these.
    bool m_saleQuoted = false;
    std::uint16_t m_saleSlot = 0;
    std::uint16_t m_renewSlot = 0;
    // The answer the open box was asked for, taken off the box when the
    // dialog goes first.
    Answer m_boxAnswer = nullptr;

    CCtlAvtShow* m_avatar = nullptr;
    std::array<CCtlAvtShow*, kParts> m_partViews{};
    std::array<CCtlBase*, kParts> m_partButtons{};
    std::array<CCtlAvtShow*, kRows> m_rowViews{};
    std::array<CCtlBase*, kRows> m_rowButtons{};
    std::array<CCtlBase*, kRows> m_wornFlags{};
    std::array<CCtlBase*, kRows> m_expireFlags{};
    std::array<CCtlBase*, kRows> m_expireTexts{};
    std::array<CCtlBase*, 2> m_tabButtons{};
    std::array<CCtlBase*, 2> m_tabWindows{};
    CCtlBase* m_pageUp = nullptr;
    CCtlBase* m_pageDown = nullptr;
    CCtlBase* m_buySpace = nullptr;
};
