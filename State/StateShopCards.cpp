// The shop's card page and mannequins: the item and set cards filled one
// record per preloading step, their prices, badges and hover animation, and
// the try-on of items and sets on the mannequin of the shown sex.
#include "State/StateShop.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/DlgBase.h"
#include "dialogs/ShopDlg.h"
#include "dialogs/ShopGiftDlg.h"
#include "System/ArcFile.h"
#include "System/FrameNow.h"
#include "System/ResourceMgr.h"
#include "game/ItemInfoMgr.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "game/ShopPricing.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <algorithm>
#include <climits>
#include <cstdio>

using screen_ui::Show;

namespace {

constexpr const char* kAvatarFolder = "Datas\\Avatar.bin";
constexpr const char* kItemFolder = "Datas\\daoju.bin";
// Both values end a set's member list; the first is -1 read as unsigned. EndsMembers tests for
// either, so the loops over members stop before treating one as an item id.
constexpr std::uint32_t kNoMember = 0xFFFFFFFFu, kNoFurtherMember = 0x7FFFFFFFu;
// These kinds have no slot of their own: a one-piece goes to the coat slot, a star face to the
// hair slot and a mask to the glasses slot. Other kinds double as slot numbers, so kind 3 lands in
// slot 3.
constexpr std::int32_t kOnePiece = 50, kStarFace = 51, kMask = 57;
constexpr int kFaceSlot = 0, kHairSlot = 1, kCoatSlot = 2, kPantsSlot = 3, kHandSlot = 4, kExpressionSlot = 6,
              kGlassesSlot = 7;
constexpr std::int32_t kMaleFace = 900001, kFemaleFace = 900007, kMaleHand = 900005, kFemaleHand = 900011;
// Items in this range have a hover sound numbered by their offset from the first: item 2104 plays
// 85 + (2104 - 2102) = 87, and the last one plays 90.
constexpr std::int32_t kFirstBellItem = 2102, kLastBellItem = 2107, kFirstBellSound = 85;
constexpr std::uint32_t kFirstGoodsKind = 21000;
constexpr int kMannequinMotion = 21;

using screen_ui::LocalPlayer;

// Any non-zero sex becomes 1, so the result compares directly with m_shownSex. Without a local
// player it is 1.
std::uint8_t OwnSex()
{
    const SUserInfo* local = LocalPlayer();
    return local ? (local->sex != 0 ? 1 : 0) : 1;
}

const DressEntry& Dress(std::int32_t itemId) { return GetDressTable().Find(itemId); }
const std::string& ViewName(std::int32_t itemId) { return Dress(itemId).viewName; }

// The answer is passed as the last argument of SetPartFromFile whenever an item is put on a
// figure; both ends of the range count.
bool ScrollsPart(std::int32_t itemId) { return itemId >= 40000 && itemId <= 49999; }

// The men's kind of a slot kind: women's kinds are the men's plus 100.
std::int32_t MenKind(std::int32_t kind) { return kind >= 100 ? kind - 100 : kind; }

bool IsTicked(const CCtl3StateButton* button) { return button && button->IsTicked(); }

// Guards the indexing of m_triedOn as well as the avatar's slots. Kinds come from data tables, so
// a slot worked out from one has to pass here before use.
bool IsSlot(int slot) { return slot >= 0 && slot < CStateShop::kSlots; }

bool EndsMembers(std::uint32_t itemId) { return itemId == kNoMember || itemId == kNoFurtherMember; }

// Cards may lack a label, and the set cards pass null for the old price, so a null label is
// skipped here instead of at each call.
void SetLabel(CCtlLabel* label, const std::string& text)
{
    if (label)
        label->SetText(text);
}

void SetColour(CCtlLabel* label, std::uint32_t colour)
{
    if (label)
        label->SetTextColour(colour);
}

// A record of the other sex's default look for a mannequin.
SUserInfo DefaultLook(std::uint8_t sex)
{
    // The default parts have consecutive ids in slot order, so the id is the face id plus the
    // slot: for a man slot 4 gives 900001 + 4 = 900005, the same as kMaleHand; for a woman it
    // gives 900011, kFemaleHand.
    SUserInfo look;
    look.sex = sex;
    look.skinColour = 0;
    look.bodyShape = sex != 0 ? 110 : 90;
    const std::int32_t first = sex != 0 ? kMaleFace : kFemaleFace;
    for (int slot = 0; slot < CAvatar::kBaseSlotCount; ++slot) {
        // The same id goes into the base look and the worn items, so the figure wears its base
        // parts and nothing over them.
        look.baseLook[std::size_t(slot)] = first + slot;
        look.wornItems[std::size_t(slot)] = first + slot;
    }
    return look;
}

} // namespace

// --- preparation and clearing

void CStateShop::PrepareCards()
{
    for (SItemCard& card : m_items) {
        for (CCtlBase* control : {card.background, card.isNew, card.hot, card.onSale, card.saleMark})
            Show(control, false);
        if (card.preview) {
            card.preview->SetViewMode(0);
            card.homeX = card.preview->m_x;
            card.homeY = card.preview->m_y;
        }
    }
    for (SSetCard& card : m_sets) {
        Show(card.background, false);
        Show(card.isNew, false);
        if (card.preview) {
            // Small enough to grow on hover inside its well.
            card.preview->SetPlacement(D3DXVECTOR3(0, 0, 0), 2.3f);
            card.preview->SetViewMode(1);
            card.homeX = card.preview->m_x;
            card.homeY = card.preview->m_y;
        }
    }
    // The figure stands in the middle of the fitting room and fills its
    // height.
    for (CCtlAvtShow* mannequin : {m_ownMannequin, m_otherMannequin})
        if (mannequin)
            mannequin->SetPlacement(D3DXVECTOR3(0, -4, 0), 2.4f);
    // Both figures occupy the fitting room, so just the one for the shown sex is made visible.
    Show(m_ownMannequin, GetMannequin() == m_ownMannequin);
    Show(m_otherMannequin, GetMannequin() == m_otherMannequin);
}

// Returns both kinds of card to their empty state, whichever page is in use, and then shows the
// window that fits the current choice. It leaves the preloaded ids and meshes alone, so a fill
// that follows can complete cards whose records were loaded earlier.
void CStateShop::ClearCards()
{
    const bool male = m_shownSex == 1;
    // The shoes' mannequin is the man's for both sexes.
    CHierarchy* skeleton = m_category == 4000   ? CCtlAvtShow::GetMannequin(1, male)
                           : m_category == 5000 ? CCtlAvtShow::GetMannequin(2, true)
                                                : CCtlAvtShow::GetMannequin(0, male);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        SItemCard& card = m_items[i];
        Show(card.background, false);
        if (card.preview) {
            card.preview->SetModelFromResource(skeleton, male);
            card.preview->StopSpin();
            card.preview->SetVisible(false);
            // A hover animation may be cut off halfway. Scale and position are reset together,
            // because the animation moves the preview by amounts that depend on its scale, and a
            // leftover offset would add up over later hovers.
            card.preview->m_scaleX = card.preview->m_scaleY = 1;
            card.preview->m_x = card.homeX;
            card.preview->m_y = card.homeY;
        }
        Show(card.buy, false);
        Show(card.gift, false);
        screen_ui::Enable(card.tryOn, false);
        for (CCtlBase* badge : {card.isNew, card.hot, card.onSale, card.saleMark})
            Show(badge, false);
        for (CCtlLabel* label : {card.name, card.price, card.oldPrice, card.level})
            SetLabel(label, "");
        // The set cards use the first three entries of this same array, so this loop stops their
        // animations too.
        m_anim[i] = {};
    }
    for (SSetCard& card : m_sets) {
        Show(card.background, false);
        if (card.preview) {
            card.preview->SetModelFromResource(CCtlAvtShow::GetMannequin(0, male), male);
            card.preview->StopSpin();
            card.preview->SetVisible(false);
            card.preview->m_scaleX = card.preview->m_scaleY = 1;
            card.preview->m_x = card.homeX;
            card.preview->m_y = card.homeY;
        }
        Show(card.buy, false);
        Show(card.gift, false);
        screen_ui::Enable(card.tryOn, false);
        Show(card.isNew, false);
        for (CCtlLabel* label : {card.name, card.price, card.level})
            SetLabel(label, "");
    }
    // The previews are new: none of them is the hovered one any more, and
    // an index of the nine cards never reaches the three sets.
    m_hovered = -1;
    Show(m_normalWin, !IsSetPage());
    Show(m_suitWin, IsSetPage());
}

// --- preloading

bool CStateShop::IsPreloaded(std::uint32_t itemId) const
{
    return std::find(m_preloadedIds.begin(), m_preloadedIds.end(), itemId) != m_preloadedIds.end();
}

// The id is recorded before the mesh is loaded, so a mesh that fails counts as done: it is not
// tried again at each step, and its card is still filled.
bool CStateShop::Preload(std::uint32_t itemId, bool itemFolder)
{
    if (IsPreloaded(itemId))
        return false;
    m_preloadedIds.push_back(itemId);
    // The folder depends on both conditions: a plain list's item 100000 or above comes from
    // kItemFolder, while sets and their members pass false and use kAvatarFolder whatever their
    // id. The scope object is named so that it lives past the LoadMesh call below.
    CArcFolderScope folder(itemFolder && itemId >= 100000 ? kItemFolder : kAvatarFolder);
    const std::string& name = ViewName(std::int32_t(itemId));
    CResourceMgr* resources = CResourceMgr::GetInstance();
    // A mesh that does not load leaves nothing to keep: the card is filled
    // all the same and shows what the preview can.
    if (CMesh* mesh = resources && !name.empty() ? resources->LoadMesh(name) : nullptr)
        m_preloadedMeshes.push_back(mesh);
    return true;
}

// Gives back one reference for each mesh that Preload kept. Ids and meshes are cleared together:
// with the ids left behind, Preload would take the records for loaded and skip them.
void CStateShop::ReleasePreloaded()
{
    for (CMesh* mesh : m_preloadedMeshes)
        ReleaseResource(mesh);
    m_preloadedMeshes.clear();
    m_preloadedIds.clear();
}

void CStateShop::OnScroll(CCtlBase*, int position)
{
    // The scroll's fill is a preloading step: the next comes half a second
    // later.
    m_preloadStamp = FrameNow();
    // The count is an offset from the scroll position, so it must be zero before the fill or the
    // first card would be passed over. If records 4 to 12 are loaded and the list moves to 5, this
    // one fill completes the cards of records 5 to 12; record 13 waits until the count reaches 8.
    m_preloadCount = 0;
    ClearCards();
    FillCards(position);
}

// --- filling

void CStateShop::FillCards(std::int32_t position)
{
    // The lists are looked up by the key of the current choice, so the key is brought up to date
    // before one is fetched.
    ComputeListKey();
    if (UsesSetList()) {
        FillSetCards(position);
        return;
    }
    CArcFolderScope folder(kAvatarFolder);
    const auto* list = CurrentPlainList();
    // Past the end of the list the step returns without raising the count, so a short last page
    // stays as the earlier steps left it.
    if (!list || list->empty() || std::size_t(position + m_preloadCount) >= list->size())
        return;
    Preload((*list)[std::size_t(position + m_preloadCount)]->itemId, true);
    for (int i = 0; i < kItemCards && std::size_t(position + i) < list->size(); ++i) {
        SItemCard& card = m_items[std::size_t(i)];
        const SCatalogueEntry& record = *(*list)[std::size_t(position + i)];
        // The frame appears for each record on the page from the first step on, and the details
        // follow once the record is loaded. Cards beyond the end of the list are not touched and
        // stay hidden from ClearCards.
        Show(card.background, true);
        screen_ui::Enable(card.tryOn, true);
        screen_ui::Enable(card.cancel, false);
        Show(card.preview, true);
        if (IsPreloaded(record.itemId))
            FillItemCard(card, record);
    }
    ++m_preloadCount;
}

// Runs again at each later step for a card already filled, so it sets the badges to shown or
// hidden outright instead of only showing them.
void CStateShop::FillItemCard(SItemCard& card, const SCatalogueEntry& record)
{
    if (card.preview)
        card.preview->ShowItem(std::int32_t(record.itemId), IsMaleShown());
    Show(card.buy, true);
    // The gift button is offered in the M and points lists but not in the G list; the set and
    // package cards follow the same rule.
    Show(card.gift, m_currency != kGFilter);
    SetTryOnTip(card.tryOn, record.itemId);
    SetLabel(card.name, record.name);
    Show(card.onSale, record.discount != 0);
    Show(card.saleMark, record.discount != 0);
    Show(card.hot, record.hot != 0);
    Show(card.isNew, record.newest != 0);
    SetPriceTexts(card.price, card.oldPrice, record);
    SetLevelText(card.level, record);
}

void CStateShop::SetTryOnTip(CCtlBase* tryOn, std::uint32_t itemId)
{
    if (!tryOn)
        return;
    // Looked up with find, so an item without an entry adds none to the catalogue. An entry with
    // empty text counts as no description.
    const auto& descriptions = m_catalogue->Descriptions();
    const auto found = descriptions.find(itemId);
    const bool described = found != descriptions.end() && !found->second.empty();
    tryOn->SetTipText(described ? found->second : std::string());
    // An item without a description shows no empty tip.
    if (CCtlBase* tip = tryOn->GetTip())
        tip->SetVisible(described);
}

// Picks text and colour in stages, later ones overriding earlier ones: the record's first option
// is the default, and the ticked currency then sets the colour and prefers a 30-day option. A
// points record leaves at once with a red price.
void CStateShop::SetPriceTexts(CCtlLabel* price, CCtlLabel* oldPrice, const SCatalogueEntry& record)
{
    constexpr std::uint8_t kPoints = 4;
    if (record.currency == kPoints) {
        SetLabel(price, shop_price::GetItemPriceText(record, -1, shop_price::kFullFactor));
        SetColour(price, kRedColour);
        return;
    }
    if (record.discount) {
        // The struck price takes its unit from the record's own currency, not from the ticked
        // button. Undiscounted records leave this label alone, which is why ClearCards must have
        // emptied it.
        SetLabel(oldPrice, gbk::FromUtf8("原价：") + " " + record.originalPrice + (record.currency == 0 ? " G" : " M"));
        SetColour(price, record.currency == 0 ? kGColour : kMColour);
    }
    std::string text = shop_price::GetItemPriceText(record, 0, shop_price::kFullFactor);
    // The month's price, where the record sells one, is the one shown.
    const auto month = [&]() -> int {
        // Walks the options until OptionOf returns null, and returns the index of the first one
        // lasting 30 days or -1. With options of 7, 30 and 90 days it returns 1; with 7 and 90 the
        // caller keeps the text of option 0.
        for (int i = 0;; ++i) {
            const SCatalogueOption* option = shop_price::OptionOf(record, i);
            if (!option)
                return -1;
            if (option->days == 30)
                return i;
        }
    };
    if (IsTicked(m_g)) {
        SetColour(price, kGColour);
        if (const int i = month(); i >= 0)
            text = shop_price::GetItemPriceText(record, i, shop_price::kFullFactor);
    } else if (IsTicked(m_m) && !record.optionsCurrency1.empty()) {
        SetColour(price, kMColour);
        if (const int i = month(); i >= 0)
            text = shop_price::GetItemPriceText(record, i, shop_price::kFullFactor);
    }
    SetLabel(price, text);
}

void CStateShop::SetLevelText(CCtlLabel* level, const SCatalogueEntry& record)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%dLV", gbk::FromUtf8("等级限制：").c_str(), std::int32_t(record.levelLimit));
    SetLabel(level, text);
    const SUserInfo* local = LocalPlayer();
    // The limit turns red only when the player's level is below it; a level equal to the limit
    // passes. With no local player the normal colour is used.
    SetColour(level, local && local->level < record.levelLimit ? kRedColour : kGColour);
}

// The counterpart of FillCards for records that have members. One step loads a whole set, its own
// id and its members, and then completes either the three set cards or, for packages, the nine
// item cards.
void CStateShop::FillSetCards(std::int32_t position)
{
    ComputeListKey();
    CArcFolderScope folder(kAvatarFolder);
    const auto* list = CurrentSetList();
    if (!list || list->empty() || std::size_t(position + m_preloadCount) >= list->size())
        return;
    const SCatalogueSet& loading = *(*list)[std::size_t(position + m_preloadCount)];
    // The set's own id serves as the mark that this record was loaded: the loops below test it,
    // not the members. The members are loaded before those loops, so the card can be dressed in
    // the same step. A member shared with an earlier set is not loaded twice.
    Preload(loading.itemId, false);
    for (const SCatalogueMember& member : loading.members) {
        // A member of -1 ends the contents as the end mark does, so that the
        // card still fills and the next step loads the next record.
        if (EndsMembers(member.itemId))
            break;
        Preload(member.itemId, false);
    }
    if (IsSetPage()) {
        for (int i = 0; i < kSetCards && std::size_t(position + i) < list->size(); ++i) {
            SSetCard& card = m_sets[std::size_t(i)];
            const SCatalogueSet& set = *(*list)[std::size_t(position + i)];
            Show(card.background, true);
            Show(card.preview, true);
            // The frame is already visible at this point, but buttons, name and price wait for the
            // set's own step. Continue rather than break, because a later set may have been loaded
            // before a scroll.
            if (!IsPreloaded(set.itemId))
                continue;
            DressSetPreview(card.preview, set);
            Show(card.buy, true);
            Show(card.gift, m_currency != kGFilter);
            Show(card.isNew, set.newest != 0);
            screen_ui::Enable(card.tryOn, true);
            SetTryOnTip(card.tryOn, set.itemId);
            SetLabel(card.name, set.name);
            // Set cards have no old-price label; the null is accepted by SetLabel, so a discounted
            // set still gets its current price.
            SetPriceTexts(card.price, nullptr, set);
            SetLevelText(card.level, set);
        }
    } else {
        // The packages on the nine item cards.
        for (int i = 0; i < kItemCards && std::size_t(position + i) < list->size(); ++i) {
            SItemCard& card = m_items[std::size_t(i)];
            const SCatalogueSet& pack = *(*list)[std::size_t(position + i)];
            Show(card.background, true);
            Show(card.preview, true);
            if (!IsPreloaded(pack.itemId))
                continue;
            if (card.preview)
                card.preview->ShowItem(std::int32_t(pack.itemId), IsMaleShown());
            Show(card.buy, true);
            Show(card.gift, m_currency != kGFilter);
            screen_ui::Enable(card.tryOn, true);
            SetTryOnTip(card.tryOn, pack.itemId);
            SetLabel(card.name, pack.name);
            Show(card.onSale, pack.discount != 0);
            Show(card.saleMark, pack.discount != 0);
            Show(card.hot, pack.hot != 0);
            Show(card.isNew, pack.newest != 0);
            const bool g = pack.currency == 0;
            // A package shows the price of the record itself, cut to a whole number, and not one
            // of its options as the other cards do.
            SetLabel(card.price, std::to_string(std::int32_t(pack.price)) + (g ? " G" : " M"));
            SetColour(card.price, g ? kGColour : kMColour);
            SetLevelText(card.level, pack);
        }
    }
    ++m_preloadCount;
}

// Dresses the figure in the default face and hands first and the members after, so a member for
// one of those slots replaces the default. Members with a later position win when two map to the
// same slot.
void CStateShop::DressSetPreview(CCtlAvtShow* preview, const SCatalogueSet& set)
{
    if (!preview)
        return;
    const bool male = m_shownSex == 1;
    preview->SetPartFromFile(kFaceSlot, ViewName(male ? kMaleFace : kFemaleFace).c_str(), false);
    preview->SetPartFromFile(kHandSlot, ViewName(male ? kMaleHand : kFemaleHand).c_str(), false);
    for (const SCatalogueMember& member : set.members) {
        if (EndsMembers(member.itemId))
            break;
        const std::int32_t id = std::int32_t(member.itemId);
        const std::int32_t kind = MenKind(Dress(id).kind);
        // For example, a woman's one-piece of kind 150 is 50 after MenKind and goes to coat slot
        // 2, while an ordinary kind 3 goes straight to slot 3.
        const int slot = kind == kOnePiece ? kCoatSlot : kind == kStarFace ? kHairSlot : kind == kMask ? kGlassesSlot : kind;
        // The avatar has eleven slots; a kind beyond them is not shown.
        if (IsSlot(slot))
            preview->SetPartFromFile(slot, ViewName(id).c_str(), ScrollsPart(id));
    }
}

// --- the hover animation

int CStateShop::ItemCardOf(CCtlBase* sender, CCtlBase* SItemCard::*control) const
{
    for (int i = 0; i < kItemCards; ++i)
        if (sender && m_items[std::size_t(i)].*control == sender)
            return i;
    return -1;
}

int CStateShop::SetCardOf(CCtlBase* sender, CCtlBase* SSetCard::*control) const
{
    for (int i = 0; i < kSetCards; ++i)
        if (sender && m_sets[std::size_t(i)].*control == sender)
            return i;
    return -1;
}

// Turns a card position into a record of the plain list. An index past the end is held to the last
// record: with 5 records, scroll 0 and card 7 it yields record 4. A card of -1 gives null, so
// callers can pass the result of ItemCardOf straight in.
const SCatalogueEntry* CStateShop::ItemRecordAt(int card) const
{
    const auto* list = CurrentPlainList();
    if (!list || list->empty() || card < 0)
        return nullptr;
    const std::size_t index = std::min(std::size_t(ScrollPos() + card), list->size() - 1);
    return (*list)[index];
}

// The same mapping for the set lists. It serves the packages on the nine item cards as well as the
// sets, so the card may be up to 8.
const SCatalogueSet* CStateShop::SetRecordAt(int card) const
{
    const auto* list = CurrentSetList();
    if (!list || list->empty() || card < 0)
        return nullptr;
    const std::size_t index = std::min(std::size_t(ScrollPos() + card), list->size() - 1);
    return (*list)[index];
}

// Starts by stopping every preview and turning the last hovered one to the front, so a card whose
// leave message did not arrive does not keep spinning. The scaling applies to all cards; spin and
// sound depend on the record's kind.
void CStateShop::OnCardHover(CCtlBase* sender, int leave)
{
    for (SItemCard& card : m_items)
        if (card.preview)
            card.preview->StopSpin();
    if (m_hovered >= 0 && m_hovered < kItemCards)
        if (CCtlAvtShow* hovered = m_items[std::size_t(m_hovered)].preview)
            hovered->SetTurn(0, hovered->GetPitch());
    const int card = ItemCardOf(sender, &SItemCard::tryOn);
    if (card < 0)
        return;
    SCardAnim& anim = m_anim[std::size_t(card)];
    if (!leave) {
        // Growth starts only from rest after a shrink or a reset. After growing, the step stays
        // positive with no steps left, so a second enter message without a leave between does not
        // enlarge the preview again. Leaving starts the shrink at any moment.
        if (anim.stepsLeft == 0 && anim.step <= 0)
            anim = {kHoverStep, kHoverSteps};
    } else {
        anim = {-kHoverStep, kHoverSteps};
    }
    // Packages lie in the set lists, so there is no plain record to look up here; their cards grow
    // and shrink but do not spin.
    if (m_category == 14000 && m_currency != kPointsFilter)
        return;
    const SCatalogueEntry* record = ItemRecordAt(card);
    if (!record)
        return;
    CCtlAvtShow* preview = m_items[std::size_t(card)].preview;
    if (leave) {
        // Kinds from kFirstGoodsKind up do not spin or set m_hovered on entry, so leaving them has
        // nothing to undo.
        if (record->kind < kFirstGoodsKind) {
            if (preview) {
                preview->StopSpin();
                preview->SetTurn(0, preview->GetPitch());
            }
            m_hovered = -1;
            if (CSoundMgr* sound = CSoundMgr::GetInstance())
                sound->StopEffects(1);
        }
        return;
    }
    const std::uint32_t kind = record->kind;
    // These kinds get the growth started above but no spin, no sound and no place in m_hovered.
    if (kind >= kFirstGoodsKind || kind == 7 || kind == 107 || kind == 57 || kind == 157)
        return;
    m_hovered = card;
    if (preview)
        preview->StartSpin(10);
    const std::int32_t id = std::int32_t(record->itemId);
    if (id >= kFirstBellItem && id <= kLastBellItem)
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayEffect(kFirstBellSound + (id - kFirstBellItem), true, 0);
}

// Does for the three set cards what OnCardHover does for the nine, without the checks on kind and
// without sound. m_hovered and m_anim are shared between the two pages, which is why ClearCards
// resets them on a change.
void CStateShop::OnSetCardHover(CCtlBase* sender, int leave)
{
    for (SSetCard& card : m_sets)
        if (card.preview)
            card.preview->StopSpin();
    if (m_hovered >= 0 && m_hovered < kSetCards)
        if (CCtlAvtShow* hovered = m_sets[std::size_t(m_hovered)].preview)
            hovered->SetTurn(0, hovered->GetPitch());
    const int card = SetCardOf(sender, &SSetCard::tryOn);
    if (card < 0)
        return;
    SCardAnim& anim = m_anim[std::size_t(card)];
    CCtlAvtShow* preview = m_sets[std::size_t(card)].preview;
    if (leave) {
        if (preview) {
            preview->StopSpin();
            preview->SetTurn(0, preview->GetPitch());
        }
        m_hovered = -1;
        anim = {-kHoverStep, kHoverSteps};
        return;
    }
    m_hovered = card;
    if (preview)
        preview->StartSpin(10);
    if (anim.stepsLeft == 0 && anim.step <= 0)
        anim = {kHoverStep, kHoverSteps};
}

// Advances each running animation by one step per interval. Four steps of 0.07 take a preview from
// scale 1 to 1.28, and a leave takes it back by the same four.
void CStateShop::AnimateCards()
{
    if (!FrameElapsed(m_animateStamp, kAnimateMs - 1))
        return;
    // The visible window decides which page's previews the shared animation entries belong to.
    const bool items = m_normalWin && m_normalWin->IsVisible();
    const int count = items ? kItemCards : kSetCards;
    for (int i = 0; i < count; ++i) {
        SCardAnim& anim = m_anim[std::size_t(i)];
        if (anim.stepsLeft <= 0)
            continue;
        CCtlAvtShow* preview = items ? m_items[std::size_t(i)].preview : m_sets[std::size_t(i)].preview;
        const float homeX = items ? m_items[std::size_t(i)].homeX : m_sets[std::size_t(i)].homeX;
        const float homeY = items ? m_items[std::size_t(i)].homeY : m_sets[std::size_t(i)].homeY;
        if (preview) {
            preview->m_scaleX += anim.step;
            preview->m_scaleY += anim.step;
            // The scale is held between 1 and 2. The lower bound matters when the pointer leaves
            // before the growth is done: the shrink still runs four steps and would otherwise go
            // below full size.
            if (preview->m_scaleX >= 2 || preview->m_scaleY >= 2)
                preview->m_scaleX = preview->m_scaleY = 2;
            if (preview->m_scaleX <= 1 || preview->m_scaleY <= 1)
                preview->m_scaleX = preview->m_scaleY = 1;
            const float w = float(preview->m_rect.right - preview->m_rect.left);
            const float h = float(preview->m_rect.bottom - preview->m_rect.top);
            // The shift keeps the growing preview roughly centred and uses the scale after the
            // step. For a width of 100 the four growth steps move it left by 1.75, 3.5, 5.25 and
            // 7, which is 17.5 in all.
            const float dx = w * (preview->m_scaleX - 1) * 0.25f, dy = h * (preview->m_scaleY - 1) * 0.25f;
            if (anim.step > 0) {
                preview->m_x -= dx;
                // The last shrink step sets the recorded position instead of adding an offset.
                // With a width of 100 the three before it give back 5.25, 3.5 and 1.75 of the
                // 17.5, and this takes up the remaining 7 along with any rounding.
                preview->m_y -= dy;
            } else if (anim.stepsLeft == 1) {
                preview->m_x = homeX;
                preview->m_y = homeY;
            } else {
                preview->m_x += dx;
                preview->m_y += dy;
            }
        }
        // Counts down even when the card has no preview, so the entry comes to rest all the same.
        --anim.stepsLeft;
    }
}

// --- buying and giving

void CStateShop::OnBuy(int, CCtlBase* sender, std::uint32_t)
{
    const int card = ItemCardOf(sender, &SItemCard::buy);
    if (card < 0)
        return;
    // Packages are drawn on the item cards but come from the set lists, so their card index must
    // be resolved there and needs the set dialog. In the points list the same category holds plain
    // records.
    if (m_category == 14000 && m_currency != kPointsFilter)
        OpenSetDialog(kPackBuyDlg, card);
    else
        OpenItemDialog(kBuyDlg, card);
}

void CStateShop::OnGift(int, CCtlBase* sender, std::uint32_t)
{
    const int card = ItemCardOf(sender, &SItemCard::gift);
    if (card < 0)
        return;
    if (m_category == 14000 && m_currency != kPointsFilter)
        OpenSetDialog(kPackGiftDlg, card);
    else
        OpenItemDialog(kGiftDlg, card);
}

void CStateShop::OnBuySet(int, CCtlBase* sender, std::uint32_t)
{
    const int card = SetCardOf(sender, &SSetCard::buy);
    if (card >= 0)
        OpenSetDialog(kPackBuyDlg, card);
}

void CStateShop::OnGiftSet(int, CCtlBase* sender, std::uint32_t)
{
    const int card = SetCardOf(sender, &SSetCard::gift);
    if (card >= 0)
        OpenSetDialog(kPackGiftDlg, card);
}

// One dialog of a kind at a time: a click while one is open leaves it as it
// is, since the screen could neither tick nor delete a second.
void CStateShop::OpenItemDialog(Dialog slot, int card)
{
    // The record is looked up at the moment of the click, from the current scroll position.
    // Nothing opens while a change of screen is pending or when the list has no record.
    const SCatalogueEntry* record = ItemRecordAt(card);
    if (m_dialogs[slot] || m_change.IsPending() || !record)
        return;
    if (slot == kGiftDlg)
        m_dialogs[slot] = new CShopGiftDlg(*record, *this);
    else
        m_dialogs[slot] = new CShopDlg(*record, *this);
}

void CStateShop::OpenSetDialog(Dialog slot, int card)
{
    const SCatalogueSet* set = SetRecordAt(card);
    if (m_dialogs[slot] || m_change.IsPending() || !set)
        return;
    if (slot == kPackGiftDlg)
        m_dialogs[slot] = new CShopPackGiftDlg(*set, *this);
    else
        m_dialogs[slot] = new CShopPackDlg(*set, *this);
}

void CStateShop::OfferToDialogs(CMsg& message)
{
    // Only the first open dialog in the table's order hears it.
    for (CDlgBase* dialog : m_dialogs)
        if (dialog) {
            message.Clear();
            // The cast is unchecked, so every dialog class stored in m_dialogs has to derive from
            // CShopDlgBase.
            static_cast<CShopDlgBase*>(dialog)->OnMessage(message);
            return;
        }
}

// --- the mannequins

void CStateShop::ApplySkinColour()
{
    CCtlAvtShow* mannequin = GetMannequin();
    CAvatar* model = mannequin ? mannequin->GetModel() : nullptr;
    if (!model)
        return;
    const SUserInfo* local = LocalPlayer();
    if (local && m_shownSex == OwnSex())
        model->SetSkinColour(local->skinColour, local->sex);
    else
        model->SetSkinColour(0, m_shownSex);
}

// Expects a slot that IsSlot accepts and the avatar folder already selected by the caller. Without
// a mannequin it does nothing.
void CStateShop::WearPart(int slot, std::int32_t itemId)
{
    if (CCtlAvtShow* mannequin = GetMannequin())
        mannequin->SetPartFromFile(slot, ViewName(itemId).c_str(), ScrollsPart(itemId));
}

// Puts one item on the shown figure and then repairs the slots that a one-piece or star face had
// taken over. The steps are ordered: wear the item, end an old one-piece or star face, and only
// then set up a new one, which sets the flags again.
void CStateShop::OnTryOn(int, CCtlBase* sender, std::uint32_t)
{
    if (m_category == 14000 && m_currency != kPointsFilter)
        return;
    const SCatalogueEntry* record = ItemRecordAt(ItemCardOf(sender, &SItemCard::tryOn));
    CCtlAvtShow* mannequin = GetMannequin();
    // Only ids up to 99999 can be worn. A sender that is not a try-on button gives card -1 and so
    // a null record, which ends here too.
    if (!record || record->itemId > 99999 || !mannequin || !mannequin->GetModel())
        return;
    CArcFolderScope folder(kAvatarFolder);
    const std::int32_t id = std::int32_t(record->itemId);
    std::int32_t kind = std::int32_t(record->kind);
    if (kind > 99)
        kind -= 100;
    const int slot = kind == kOnePiece ? kCoatSlot : kind == kStarFace ? kHairSlot : kind == kMask ? kGlassesSlot : kind;
    // The table and the avatar have eleven slots; anything else is not worn.
    if (!IsSlot(slot))
        return;
    const std::size_t sex = m_shownSex;
    m_triedOn[sex][std::size_t(slot)] = id;
    WearPart(slot, id);
    const auto base = mannequin->GetModel()->GetBaseItems();
    // A one-piece fills the coat slot and leaves the pants slot empty. Trying on a coat replaces
    // it, so the base pants return; trying on pants needs the base coat in its place, or the
    // one-piece would stay on under them.
    if (m_onePiece[sex] && (slot == kCoatSlot || slot == kPantsSlot)) {
        if (slot == kCoatSlot)
            WearPart(kPantsSlot, base[kPantsSlot]);
        else
            WearPart(kCoatSlot, base[kCoatSlot]);
        m_onePiece[sex] = 0;
    }
    // A star face sits in the hair slot and stands for face and hair at once. It is removed first,
    // then whatever the new item does not supply comes from the base look: new hair brings back
    // the base face, a new face the base hair, an expression both.
    if (m_starFace[sex] && (slot == kHairSlot || slot == kFaceSlot || slot == kExpressionSlot)) {
        mannequin->SetPartFromFile(kHairSlot, "", false);
        if (slot == kHairSlot) {
            WearPart(kHairSlot, id);
            WearPart(kFaceSlot, base[kFaceSlot]);
        } else if (slot == kFaceSlot) {
            WearPart(kHairSlot, base[kHairSlot]);
        } else {
            WearPart(kFaceSlot, base[kFaceSlot]);
            WearPart(kHairSlot, base[kHairSlot]);
        }
        m_starFace[sex] = 0;
    }
    // The slot above came from the catalogue record's kind, while this choice goes by the dress
    // table's kind for the same id. Changing from one one-piece to another restores the base pants
    // above and empties them again here.
    switch (MenKind(Dress(id).kind)) {
    case kOnePiece:
        mannequin->SetPartFromFile(kPantsSlot, "", false);
        m_onePiece[sex] = 1;
        break;
    case kStarFace:
        mannequin->SetPartFromFile(kHairSlot, "", false);
        mannequin->SetPartFromFile(kFaceSlot, "", false);
        WearPart(kHairSlot, id);
        m_starFace[sex] = 1;
        break;
    case kMask: WearPart(kGlassesSlot, id); break;
    default: break;
    }
    ApplySkinColour();
}

// Dresses the figure afresh before adding the members, so parts from earlier trials do not mix
// with the set. Members go on in list order up to the end mark.
void CStateShop::OnTryOnSet(int, CCtlBase* sender, std::uint32_t)
{
    const SCatalogueSet* set = SetRecordAt(SetCardOf(sender, &SSetCard::tryOn));
    CCtlAvtShow* mannequin = GetMannequin();
    if (!set || !mannequin || !mannequin->GetModel())
        return;
    CArcFolderScope folder(kAvatarFolder);
    const std::size_t sex = m_shownSex;
    mannequin->DressAll();
    m_onePiece[sex] = 0;
    for (const SCatalogueMember& member : set->members) {
        if (EndsMembers(member.itemId))
            break;
        const std::int32_t id = std::int32_t(member.itemId);
        int slot = MenKind(Dress(id).kind);
        if (slot == kOnePiece) {
            // The pants slot is emptied and the flag set, so that a later single coat or pair of
            // pants tried on through OnTryOn knows to restore the other half.
            mannequin->SetPartFromFile(kPantsSlot, "", false);
            m_onePiece[sex] = 1;
            slot = kCoatSlot;
        } else if (slot == kStarFace) {
            mannequin->SetPartFromFile(kHairSlot, "", false);
            mannequin->SetPartFromFile(kFaceSlot, "", false);
            m_starFace[sex] = 1;
            slot = kHairSlot;
        } else if (slot == kMask) {
            slot = kGlassesSlot;
        }
        if (IsSlot(slot))
            WearPart(slot, id);
    }
    ApplySkinColour();
}

void CStateShop::OnUndoButton(int, CCtlBase*, std::uint32_t) { OnUndoChange(); }

// Replaces the whole avatar instead of taking parts off one by one: the player's own record when
// the shown sex is the player's, the default look otherwise. ShowMannequins uses it too, to set up
// the shown figure.
void CStateShop::OnUndoChange()
{
    CCtlAvtShow* mannequin = GetMannequin();
    if (!mannequin)
        return;
    CArcFolderScope folder(kAvatarFolder);
    const SUserInfo* local = LocalPlayer();
    const bool male = m_shownSex == 1;
    if (local && m_shownSex == OwnSex())
        mannequin->SetModel(CreateAvatar(*local), male);
    else
        mannequin->SetModel(CreateAvatar(DefaultLook(m_shownSex)), male);
    // The motion and the turn are set again because the figure has just been given a new model.
    mannequin->SetMotion(kMannequinMotion, true);
    const std::int32_t coat = local ? local->wornItems[kCoatSlot] : kNoItem;
    const std::int32_t hair = local ? local->wornItems[kHairSlot] : kNoItem;
    m_onePiece[m_shownSex] = Dress(coat).kind == kOnePiece || Dress(coat).kind == kOnePiece + 100;
    m_starFace[m_shownSex] = Dress(hair).kind == kStarFace || Dress(hair).kind == kStarFace + 100;
    mannequin->SetTurn(-30, -10);
}

// Gives both figures a model: the shown one through the undo, the other one in the default look of
// the opposite sex.
void CStateShop::ShowMannequins()
{
    OnUndoChange();
    CCtlAvtShow* other = GetMannequin() == m_ownMannequin ? m_otherMannequin : m_ownMannequin;
    if (!other)
        return;
    CArcFolderScope folder(kAvatarFolder);
    const std::uint8_t otherSex = m_shownSex == 1 ? 0 : 1;
    other->SetModel(CreateAvatar(DefaultLook(otherSex)), otherSex == 1);
    other->SetMotion(kMannequinMotion, true);
}
