/*
 * Screen 10, the item shop. It owns the catalogue for the whole visit and
 * shows one of its lists, picked by tab, category, style, sex and currency
 * (G, M or the points list), on nine item cards or, for the sets, on three
 * set cards, from the scroll position on. Card previews load one record
 * per step, at most one step each 500 ms, and stay loaded until the
 * category changes; a scroll fills its first card at once. Two mannequins,
 * one of the player's sex and one of the other, take items and whole sets
 * on trial; the undo button dresses the shown one back. From a card the
 * buy and gift dialogs open, one of each kind at a time; when one closes
 * the player's record is asked for again and the money labels follow it.
 *
 * The screen waits behind a box for the catalogue; the box closes when the
 * catalogue has rebuilt its lists (an empty page when the key has no list)
 * or, should it never answer, after kCatalogueWaitMs with a notice. While
 * it waits no preview loads and no invitation is taken. Invitations are
 * answered as on the lobby; every exit (the lobby, the house, the web page,
 * a room) shows a wait box and fades over a second.
 */
#pragma once

#include "State/RoomInvitation.h"
#include "State/ScreenChange.h"
#include "State/StateBase.h"
#include "dialogs/ShopHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CCtl3StateButton;
class CCtlAvtShow;
class CCtlBase;
class CCtlButton;
class CCtlLabel;
class CCtlScrollBar;
class CDlgBase;
class CItemInfoMgr;
class CMesh;
struct SCatalogueEntry;
struct SCatalogueSet;

class CStateShop : public IState, public IShopHost {
public:
    static constexpr int kItemCards = 9, kSetCards = 3;
    static constexpr int kTabs = 4, kCategories = 21, kSubCategories = 8;
    static constexpr int kSlots = 11;
    static constexpr std::int32_t kGFilter = 0, kMFilter = 255, kPointsFilter = 1020;
    static constexpr std::int32_t kSubCategoryStep = 11111;
    static constexpr std::uint32_t kPreloadMs = 500, kAnimateMs = 15, kCatalogueWaitMs = 20000;
    static constexpr float kHoverStep = 0.07f;
    static constexpr int kHoverSteps = 4;
    static constexpr std::uint32_t kIdleColour = 0xff0e72ab, kChosenColour = 0xffffffff;
    static constexpr std::uint32_t kGColour = 0xff33001b, kMColour = 0xff539400, kRedColour = 0xffff0000;
    // The dialogs of the shop, in the order messages are offered to them.
    enum Dialog { kBuyDlg, kGiftDlg, kPackBuyDlg, kPackGiftDlg, kDialogCount };

    CStateShop();
    ~CStateShop() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override {}

    // What the shop dialogs read.
    bool IsMaleShown() const override;
    bool IsMCurrency() const override;
    bool IsPointsCurrency() const override;
    std::int32_t GetDiscountFactor() const override { return m_discountFactor; }

    // Bound to the controls.
    void OnLeaveShop(int code, CCtlBase* sender, std::uint32_t param);
    void OnHouse(int code, CCtlBase* sender, std::uint32_t param);
    void OnMFill(int code, CCtlBase* sender, std::uint32_t param);
    void OnUndoButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnScroll(CCtlBase* sender, int position);
    void OnCategory(int code, CCtlBase* sender, std::uint32_t param);
    void OnTab(int code, CCtlBase* sender, std::uint32_t param);
    void OnSubCategory(int code, CCtlBase* sender, std::uint32_t param);
    void OnSex(int code, CCtlBase* sender, std::uint32_t param);
    void OnCurrency(int code, CCtlBase* sender, std::uint32_t param);
    void OnBuy(int code, CCtlBase* sender, std::uint32_t param);
    void OnGift(int code, CCtlBase* sender, std::uint32_t param);
    void OnBuySet(int code, CCtlBase* sender, std::uint32_t param);
    void OnGiftSet(int code, CCtlBase* sender, std::uint32_t param);
    void OnTryOn(int code, CCtlBase* sender, std::uint32_t param);
    void OnTryOnSet(int code, CCtlBase* sender, std::uint32_t param);
    // `leave` 0 when the pointer came onto the try-on button, 1 when it left.
    void OnCardHover(CCtlBase* sender, int leave);
    void OnSetCardHover(CCtlBase* sender, int leave);
    void OnUndoChange();
    void OnCatalogueReady();

    // What the tests look at.
    CItemInfoMgr& GetCatalogue() { return *m_catalogue; }
    std::uint32_t GetListKey() const { return m_listKey; }
    std::int32_t GetCategory() const { return m_category; }
    std::int32_t GetSubCategoryOffset() const { return m_subOffset; }
    std::int32_t GetCurrency() const { return m_currency; }
    std::uint8_t GetShownSex() const { return m_shownSex; }
    std::int32_t GetTab() const { return m_tab; }
    bool IsWaiting() const { return m_waiting != 0; }
    std::int32_t GetPreloadCount() const { return m_preloadCount; }
    const std::vector<std::uint32_t>& GetPreloadedIds() const { return m_preloadedIds; }
    std::size_t GetPreloadedMeshCount() const { return m_preloadedMeshes.size(); }
    std::int32_t GetHoveredCard() const { return m_hovered; }
    std::int32_t GetNextScreen() const { return m_change.GetNext(); }
    std::int32_t GetTriedOn(int sex, int slot) const { return m_triedOn[std::size_t(sex & 1)][std::size_t(slot)]; }
    bool IsOnePiece(int sex) const { return m_onePiece[std::size_t(sex & 1)] != 0; }
    bool IsStarFace(int sex) const { return m_starFace[std::size_t(sex & 1)] != 0; }
    CDlgBase* GetDialog(Dialog slot) const { return m_dialogs[slot]; }
    CDlgBase* GetPasswordDialog() const { return m_passwordDlg; }
    std::int32_t GetInviteRoom() const { return m_invitation.GetRoom(); }
    float GetCardStep(int card) const { return m_anim[std::size_t(card)].step; }
    // The mannequin of the shown sex.
    CCtlAvtShow* GetMannequin() const;

private:
    struct SItemCard {
        CCtlBase* background = nullptr;
        CCtlAvtShow* preview = nullptr;
        CCtlBase* buy = nullptr;
        CCtlBase* gift = nullptr;
        CCtlBase* tryOn = nullptr;
        CCtlBase* cancel = nullptr;
        CCtlLabel* name = nullptr;
        CCtlLabel* price = nullptr;
        CCtlLabel* oldPrice = nullptr;
        CCtlLabel* level = nullptr;
        CCtlBase* isNew = nullptr;
        CCtlBase* hot = nullptr;
        CCtlBase* onSale = nullptr;
        CCtlBase* saleMark = nullptr;
        float homeX = 0, homeY = 0;
    };
    struct SSetCard {
        CCtlBase* background = nullptr;
        CCtlAvtShow* preview = nullptr;
        CCtlBase* buy = nullptr;
        CCtlBase* gift = nullptr;
        CCtlBase* tryOn = nullptr;
        CCtlBase* isNew = nullptr;
        CCtlLabel* name = nullptr;
        CCtlLabel* price = nullptr;
        CCtlLabel* level = nullptr;
        float homeX = 0, homeY = 0;
    };
    // The scale step of a card position and the steps it has left.
    struct SCardAnim {
        float step = 0;
        std::int32_t stepsLeft = 0;
    };

    void BindControls();
    void PrepareCards();
    void ShowMoney();
    // Every exit: the wait box, the fade, the change once the fade is done.
    void Exit(std::int32_t next);

    // The list key of the current choice, computed into m_listKey.
    std::uint32_t ComputeListKey();
    // The set lists serve the sets and, outside the points list, the packages.
    bool UsesSetList() const;
    // The three set cards show the sets, outside the points list.
    bool IsSetPage() const;
    // The current list's length; -1 when the catalogue holds none.
    std::int32_t ListSize() const;
    const std::vector<SCatalogueEntry*>* CurrentPlainList() const;
    const std::vector<SCatalogueSet*>* CurrentSetList() const;

    void SelectTab();
    void FillSubCategories();
    void SelectSubCategory(int pair);
    void SelectList();
    // The scroll range for the list's length (page 3 or 9).
    void SetScrollRange(std::int32_t count);
    std::int32_t ScrollPos() const;
    // The controls that show only outside the points list.
    void ShowPointsMode(bool points);

    void ClearCards();
    void FillCards(std::int32_t position);
    void FillSetCards(std::int32_t position);
    // Loads the preview mesh of `itemId` once per category; false when it
    // was loaded before.
    bool Preload(std::uint32_t itemId, bool itemFolder);
    bool IsPreloaded(std::uint32_t itemId) const;
    void ReleasePreloaded();
    void FillItemCard(SItemCard& card, const SCatalogueEntry& record);
    void SetPriceTexts(CCtlLabel* price, CCtlLabel* oldPrice, const SCatalogueEntry& record);
    void SetLevelText(CCtlLabel* level, const SCatalogueEntry& record);
    void SetTryOnTip(CCtlBase* tryOn, std::uint32_t itemId);
    void DressSetPreview(CCtlAvtShow* preview, const SCatalogueSet& set);
    void AnimateCards();

    // The card index of a control among the controls of that kind; -1.
    int ItemCardOf(CCtlBase* sender, CCtlBase* SItemCard::*control) const;
    int SetCardOf(CCtlBase* sender, CCtlBase* SSetCard::*control) const;
    const SCatalogueEntry* ItemRecordAt(int card) const;
    const SCatalogueSet* SetRecordAt(int card) const;
    // The mannequin's skin colour: the player's own, or 0 for the other sex.
    void ApplySkinColour();
    // A part of the mannequin of the shown sex from the item's dress entry.
    void WearPart(int slot, std::int32_t itemId);
    void ShowMannequins();

    void TickDialogs();
    void DeleteDialogs();
    void OpenItemDialog(Dialog slot, int card);
    void OpenSetDialog(Dialog slot, int card);
    void OfferToDialogs(CMsg& message);
    void OnIntoRoomAck(CMsg& message);
    void OnPlayerInfo();

    std::unique_ptr<CItemInfoMgr> m_catalogue;
    CScreenChange m_change;
    CRoomInvitation m_invitation;
    std::array<CDlgBase*, kDialogCount> m_dialogs{};
    CDlgBase* m_passwordDlg = nullptr;
    std::uint32_t m_passwordRoom = 0;

    std::int32_t m_category = 2000;
    std::int32_t m_subOffset = 0;
    std::uint32_t m_listKey = 0;
    std::int32_t m_tab = 1;
    std::uint8_t m_shownSex = 1;
    std::int32_t m_currency = kMFilter;
    std::int32_t m_discountFactor = 10;
    std::uint8_t m_waiting = 0;
    std::uint32_t m_waitStamp = 0;

    std::int32_t m_preloadCount = 0;
    std::uint32_t m_preloadStamp = 0;
    std::uint32_t m_animateStamp = 0;
    std::vector<std::uint32_t> m_preloadedIds;
    std::vector<CMesh*> m_preloadedMeshes;
    std::int32_t m_hovered = -1;
    std::array<SCardAnim, kItemCards> m_anim{};
    std::array<std::array<std::int32_t, kSlots>, 2> m_triedOn{};
    std::array<std::uint8_t, 2> m_onePiece{}, m_starFace{};

    std::array<SItemCard, kItemCards> m_items{};
    std::array<SSetCard, kSetCards> m_sets{};
    std::array<CCtl3StateButton*, kTabs> m_tabs{};
    std::array<CCtlBase*, kTabs> m_titles{};
    std::array<CCtl3StateButton*, kCategories> m_categories{};
    std::array<CCtlButton*, kSubCategories> m_subItems{}, m_subSets{};
    CCtl3StateButton* m_male = nullptr;
    CCtl3StateButton* m_female = nullptr;
    CCtl3StateButton* m_g = nullptr;
    CCtl3StateButton* m_m = nullptr;
    CCtl3StateButton* m_p = nullptr;
    CCtlBase* m_normalWin = nullptr;
    CCtlBase* m_suitWin = nullptr;
    CCtlScrollBar* m_scroll = nullptr;
    // "AvtMan" shows the player's sex, "AvtWoman" the other.
    CCtlAvtShow* m_ownMannequin = nullptr;
    CCtlAvtShow* m_otherMannequin = nullptr;
};
