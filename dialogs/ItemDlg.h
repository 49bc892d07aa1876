/*
 * The item bag: the local player's items of the bag slots 400 to 599 in a
 * grid of eight cells a page, the pages as many as his bag has slots, and
 * beside it the items he has in use, one cell per kind of usable item on
 * two pages that wrap. A click on a bag cell shows the item's details, a
 * double click uses or equips it, a double click on an item in use takes
 * it off; a double-score card asks first, since taking it off uses it up.
 * The bag also sells the selected item at the price the server quotes and
 * buys more bag space for G coins.
 *
 * The owner hands it every message it receives (read position at the
 * payload): 2001, 5005, 5007, 7001, 7003 and 7009 are the bag's, others
 * are left alone. It asks for the item list once it has opened; the grids
 * stay empty until the list arrives. The item the player agreed to sell
 * is the one that was quoted, whatever lists arrive while he decides, and
 * his G coins grow only when the sale removed an item from the bag. After
 * a sale or an equip it asks for the player's record again.
 *
 * A sale and a space purchase wait for their answer behind a box, for
 * CAnswerWait's time at most; past it the result is not known, the record
 * (and after a sale the list) is asked, and "SellItem" or "BuyItemSlot"
 * stays off until the late answer has come, so that no second sale or
 * purchase goes out while the first may still be carried out. These two
 * waits are the bag's, not one dialog's: a bag closed and opened again
 * while one is owed still does not offer it, and takes its late answer.
 *
 * Two of the bag's items are used through small windows of its own, over
 * the bag, which is off meanwhile: the radar in use (a right click on its
 * cell) finds a player, a banner item sends a banner to everybody, and
 * birthday cards and wedding invitations are mailed to chosen friends. A
 * window that sent its request waits for the answer, for CAnswerWait's
 * time at most, and a request the connection refused leaves it open for
 * another try. Past the wait the result is not known: the radar window is
 * the player's again but searches no more until the late answer has come,
 * which is told whether the window is still open or not, while a banner,
 * whose item the server may have spent, is not offered again and the bag
 * is asked for.
 *
 * Without a local player record the nickname and money stay empty, the
 * grids are not drawn and nothing is taken off. The owner has the dress
 * table read and the picture folders "itemdlg\", "Item2D_Pack\" and
 * "Item2D_PackUse\" loaded (start-up folders).
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"
#include "dialogs/AnswerWait.h"
#include "game/ItemSlotList.h"
#include "game/WordFilter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CCtl3StateButton;
class CCtlAvtShow;
class CCtlBase;
class CCtlLabel;
class CCtlNumLabel;
class CCtlReportList;
struct SUserInfo;

class CItemDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "ItemDlg\\ItemDlg.xml";
    static constexpr const char* kItemFolder = "Datas\\Daoju.bin";
    static constexpr const char* kItemModel = "daoju.hrc";
    static constexpr int kCells = 8;
    static constexpr int kKinds = 12;
    static constexpr int kEquippedPages = 2;
    // The kinds whose items need a word before they go or come off.
    static constexpr int kRadarKind = 1, kDoubleScoreKind = 5, kEffectKind = 7;
    // Indexes of the record's active-item pairs.
    static constexpr int kCharBackPair = 0, kListBackPair = 1, kDoubleScorePair = 6;
    // After its equip the box says the online time was reset.
    static constexpr std::int32_t kOnlineTimeItem = 100869;
    // Items whose use opens a window of the bag rather than an equip.
    static constexpr std::int32_t kConfessionBanner = 100050, kWeddingBanner = 100051, kWeddingCard = 100052,
                                  kSummonBanner = 100500, kGrudgeBanner = 100501, kBirthdayBanner = 100502,
                                  kBirthdayCard = 100725;
    // 2D items are shown as their picture.
    static constexpr std::int32_t kFirst2DItem = 200000, kLast2DItem = 299999;
    static constexpr std::int32_t kNoBanner = 0x7FFFFFFF;
    static constexpr std::uint32_t kBagSpaceKind = 400;

    // The kinds' names as the cells show them, GBK.
    static std::string_view KindName(int kind);
    // The kind of an item code; 0 for a code the table does not list.
    static int KindOfCode(std::int32_t code);
    // The record's active-item pair that holds a kind's item in use.
    static int PairOfKind(int kind);
    // Pages of a bag of that many slots: a bag of none still has one.
    static int BagPageCount(std::uint8_t bagSize) { return bagSize == 0 ? 1 : (bagSize - 1) / kCells + 1; }
    // The box's text for a failed ItemEquipAck; empty for a status without
    // one. Status -1 opens no box at all.
    static std::string EquipFailureText(std::int32_t status);
    // A balance of coins after a change, kept within what it can hold.
    static std::uint32_t AddToBalance(std::uint32_t balance, std::int64_t change);
    // The sale's question for an item at its quoted price.
    static std::string SaleQuestion(const std::string& name, std::int32_t price);

    CItemDlg();
    ~CItemDlg() override;

    // The item list is asked for and the previews shown.
    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Update() override;
    void Close() override { StartClose(); }

    // 2001, 2032, 2051, 2055, 5005, 5007, 6005, 7001, 7003 and 7009; other
    // ids are not the bag's.
    void OnMessage(CMsg& message);

    const std::vector<SItemSlot>& GetBagItems() const { return m_bagItems; }
    int GetKindOffset() const { return m_kindOffset; }
    int GetEquippedPage() const { return m_equippedPage; }
    int GetBagPage() const { return m_bagPage; }
    int GetBagPages() const { return m_bagPages; }
    int GetSelectedIndex() const { return m_selected; }
    std::int32_t GetSellPrice() const { return m_sellPrice; }
    std::int32_t GetLastUsedCode() const { return m_lastUsedCode; }
    std::uint16_t GetWeddingCards() const { return m_weddingCards; }
    std::uint16_t GetBirthdayCards() const { return m_birthdayCards; }
    std::int32_t GetSlotInUse() const { return m_slotInUse; }
    std::int32_t GetBannerKind() const { return m_bannerKind; }
    const std::unordered_map<std::uint32_t, std::string>& GetDescriptions() const { return m_descriptions; }

private:
    using Answer = void (CItemDlg::*)(int);

    void OnCloseButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnCellClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnCellDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnEquippedDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnBackgroundDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnEquippedPageUp(int code, CCtlBase* sender, std::uint32_t param);
    void OnEquippedPageDown(int code, CCtlBase* sender, std::uint32_t param);
    void OnBagPageUp(int code, CCtlBase* sender, std::uint32_t param);
    void OnBagPageDown(int code, CCtlBase* sender, std::uint32_t param);
    void OnSell(int code, CCtlBase* sender, std::uint32_t param);
    void OnBuySpace(int code, CCtlBase* sender, std::uint32_t param);
    void OnSaleAnswer(int result);
    void OnTakeOffAnswer(int result);
    void OnBuySpaceAnswer(int result);
    // "SellItem" and "BuyItemSlot" offered only while no sale or purchase
    // is owed its answer.
    void EnableTrade();
    void OnEquippedRightDown(CCtlBase* sender, int param);
    void OnUseRadar(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseRadar(int code, CCtlBase* sender, std::uint32_t param);
    void OnBannerObj(int code, CCtlBase* sender, std::uint32_t param);
    void OnBannerPick(CCtlBase* sender, int row);
    void OnSendBanner(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseBanner(int code, CCtlBase* sender, std::uint32_t param);
    void OnInviteToggle(CCtlBase* sender, int row);
    void OnInviteAll(int code, CCtlBase* sender, std::uint32_t param);
    void OnSendInvitation(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseInvitation(int code, CCtlBase* sender, std::uint32_t param);

    void OnPlayerInfo(CMsg& message);
    void OnItemList(CMsg& message);
    void OnEquipAnswer(CMsg& message);
    void OnSellPrice(CMsg& message);
    void OnSellConfirm(CMsg& message);
    void OnBagExpand(CMsg& message);
    void OnFriendList(CMsg& message);
    void OnRadarAnswer(CMsg& message);
    void OnBannerAnswer(CMsg& message);

    void OnMailAnswer(CMsg& message);
    void OpenBannerWindow(const SItemSlot& item);
    void OpenInvitationWindow(const SItemSlot& item);
    void CloseInvitationWindow();
    // The batch's box, the window closed and the list asked for.
    void EndInvitations();
    void ShowInvitedCount();
    bool IsUseWindowOpen() const;
    void CloseRadarWindow();
    void CloseBannerWindow();
    void ShowPickList(bool shown);
    // The main window off while a use window is open, and on again.
    void OpenUseWindow(CCtlBase* window);
    void CloseUseWindow(CCtlBase* window);
    static std::string BannerFailureText(std::int32_t kind);

    void DrawEquipped();
    void ClearCells();
    void DrawBagPage();
    // The page's cells cleared and drawn, the page label and the selection's
    // check.
    void ShowBagPage();
    void ClearDetails();
    void ShowDetails(const SItemSlot& item);
    void UncheckCells();
    void ShowMoney();
    // Fills in the active items' codes from the bag.
    void ApplyActiveCodes(SUserInfo& local);
    bool IsInUse(const SItemSlot& item) const;
    // Equips or uses the item, asking first for the double-score card in use.
    void UseItem(const SItemSlot& item);
    // Asks before the double-score card comes off; the request is kept.
    void AskTakeOff(std::uint16_t slot);
    void SendTakeOff(std::uint16_t slot);
    void Ask(int type, const std::string& text, Answer answer);
    void ShowPreview(CCtlAvtShow* view, std::int32_t code);
    void EmptyPreview(CCtlAvtShow* view);
    void ShowBackground(int pair, const char* folder, CCtlBase* picture, CCtlBase* button);
    // The cell index of a control of the eight, -1 for another.
    int CellOf(CCtlBase* sender, const std::array<CCtlBase*, kCells>& cells) const;
    SItemSlot* FindBySlot(std::uint16_t slot);

    std::vector<SItemSlot> m_bagItems;
    int m_kindOffset = 0;
    int m_equippedPage = 1;
    int m_bagPage = 1;
    int m_bagPages = 1;
    int m_bagOffset = 0;
    int m_selected = -1;
    std::int32_t m_sellPrice = 0;
    std::int32_t m_lastUsedCode = -1;
    std::uint16_t m_weddingCards = 0;
    std::uint16_t m_birthdayCards = 0;
    std::unordered_map<std::uint32_t, std::string> m_descriptions;
    // Requests prepared before their box opens, sent unchanged on its OK:
    // the sale of the item that was quoted, the double-score card's
    // take-off, the bag space.
    CMsg m_saleRequest;
    bool m_saleQuoted = false;
    CMsg m_takeOffRequest;
    CMsg m_expandRequest;
    // The answer the open box was asked for, taken off the box when the
    // dialog goes first.
    Answer m_boxAnswer = nullptr;
    std::int32_t m_slotInUse = -1;
    std::int32_t m_bannerKind = kNoBanner;
    // The use windows' waits for their answers.
    CAnswerWait m_radarWait;
    CAnswerWait m_bannerWait;
    CAnswerWait m_invitationWait;
    CAnswerWait& m_saleWait;
    CAnswerWait& m_expandWait;
    // The card of the invitation window opened last, and the batch sent.
    std::int32_t m_cardCode = kNoBanner;
    std::int32_t m_selectedFriends = 0;
    std::int32_t m_sentMails = 0, m_answeredMails = 0, m_deliveredMails = 0;
    CWordFilter m_filter;

    std::array<CCtlAvtShow*, kCells> m_equippedViews{};
    std::array<CCtlBase*, kCells> m_equippedButtons{};
    std::array<CCtlLabel*, kCells> m_kindLabels{};
    std::array<CCtlAvtShow*, kCells> m_bagViews{};
    std::array<CCtlBase*, kCells> m_bagButtons{};
    std::array<CCtlBase*, kCells> m_inUseFlags{};
    CCtlAvtShow* m_selectedView = nullptr;
    CCtlBase* m_charBack = nullptr;
    CCtlBase* m_listBack = nullptr;
    CCtlBase* m_charBackButton = nullptr;
    CCtlBase* m_listBackButton = nullptr;
    CCtlBase* m_bagPageUp = nullptr;
    CCtlBase* m_bagPageDown = nullptr;
    CCtlBase* m_sellButton = nullptr;
    CCtlBase* m_buySpaceButton = nullptr;
    CCtlBase* m_useRadarButton = nullptr;
    CCtlNumLabel* m_equippedCurrentPage = nullptr;
    CCtlNumLabel* m_equippedTotalPage = nullptr;
    CCtlBase* m_mainWindow = nullptr;
    CCtlBase* m_radarWindow = nullptr;
    CCtlBase* m_bannerWindow = nullptr;
    CCtlBase* m_pickWindow = nullptr;
    CCtlReportList* m_pickList = nullptr;
    CCtlBase* m_invitationWindow = nullptr;
    CCtlReportList* m_inviteList = nullptr;
};
