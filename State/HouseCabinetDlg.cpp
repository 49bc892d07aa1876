/*
 * Runs the wardrobe dialog: it draws the player's figure, the parts worn and a page of stored
 * items, and turns clicks into server requests. Initialize binds the controls and asks for the
 * item list, which OnItemList sorts into two tabs for the rows. OnMessage brings the answers that
 * change items, coins and space and redraw what they touch. A sale or renewal goes from price
 * quote to question box to request, with the item's slot and a few flags kept in between. A space
 * purchase runs through m_spaceWait, which can pass to the next wardrobe.
 */
#include "State/HouseCabinetDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "State/MyHouseMsg.h"
#include "State/ScreenMsg.h"
#include "System/ArcFile.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogText.h"
#include "dialogs/ItemDlg.h"
#include "dialogs/ItemMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using screen_ui::Find;

namespace {

using dialog_ui::G;
using dialog_ui::TwoDigits;

constexpr int kWaitBox = 0, kCloseOnlyBox = 1, kResultOk = 1;
// A wait box's flag that shows its panel and text.
constexpr int kWaitShown = 1;
constexpr std::uint32_t kMColour = 0xFFF6C636;
constexpr const char* kAvatarFolder = "Datas\\Avatar.bin";
constexpr const char* kItemFolder = "Datas\\daoju.bin";
constexpr const char* kPictureFolder = "Item2D_Pack\\";
// Stored clothes lie below the bag's slots, other items above them.
constexpr std::uint16_t kFirstOtherSlot = 600;
// Clothes have codes up to this one; OnItemList checks it together with the slot before an item
// enters the wear tab.
constexpr std::int32_t kLastWearCode = 99999;
// Rings are shown as their picture; the 40000s scroll their texture.
constexpr std::int32_t kFirstRing = 1421, kLastRing = 1432;
constexpr std::int32_t kFirstScrolling = 40000, kLastScrolling = 49999;
// The default faces an expression is shown on.
constexpr std::int32_t kManFace = 900001, kWomanFace = 900007;
constexpr int kFaceSlot = 0, kPantsSlot = 3, kHandSlot = 4, kExpressionSlot = 6, kGlassesSlot = 7;
// Dress-table kinds of a man's one-piece and star face; a woman's are 100
// more.
constexpr std::int32_t kOnePiece = 50, kStarFace = 51, kMask = 57, kWomanKinds = 100;



// False when there is no net handler or it refuses the message. Callers that wait for an answer
// set their pending flag from this result.
bool Send(CMsg& message, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

using screen_ui::LocalPlayer;

void SetChecked(CCtlBase* control, bool checked)
{
    // The cast gives null for a missing control or one of another kind, so callers can pass
    // whatever Find returned.
    if (auto* button = dynamic_cast<CCtl3StateButton*>(control))
        button->SetTicked(checked);
}

bool IsChecked(CCtlBase* control)
{
    auto* button = dynamic_cast<CCtl3StateButton*>(control);
    return button && button->IsTicked();
}

void ShowAndEnable(CCtlBase* control, bool on)
{
    screen_ui::Show(control, on);
    screen_ui::Enable(control, on);
}

const std::string& ViewName(std::int32_t code)
{
    return GetDressTable().Find(code).viewName;
}

bool IsRing(std::int32_t code) { return code >= kFirstRing && code <= kLastRing; }
bool Scrolls(std::int32_t code) { return code >= kFirstScrolling && code <= kLastScrolling; }

// A view emptied of its model's parts and its picture.
void EmptyView(CCtlAvtShow* view)
{
    if (!view)
        return;
    for (int slot = 0; slot < CHouseCabinetDlg::kParts; ++slot)
        view->SetPartFromFile(slot, "", false);
    // A ring is shown as a picture and not as a part, so clearing the parts alone would leave it
    // behind the next item.
    view->SetPicture("");
}

void ShowRingPicture(CCtlAvtShow* view, std::int32_t code)
{
    CUIFolderScope folder(kPictureFolder);
    view->SetPicture(ViewName(code).c_str());
}

// The clothes space purchase of a wardrobe that went while its answer was
// owed, for the next wardrobe to take over. Never destroyed: at exit the
// answer line it stands in may go first.
std::unique_ptr<CAnswerWait>& LeftPurchase()
{
    static auto* const left = new std::unique_ptr<CAnswerWait>();
    return *left;
}

// The shop mannequin of a part view or row: the hand's own for hand items.
const char* Mannequin(bool woman, bool hand)
{
    if (hand)
        return woman ? "wshop0002.hrc" : "mshop0002.hrc";
    return woman ? "wshop0001.hrc" : "mshop0001.hrc";
}

} // namespace

// The wardrobe's space is counted in pages by the bag's own rule, so a change to that rule changes
// both.
int CHouseCabinetDlg::WearPageCount(std::uint8_t space)
{
    return CItemDlg::BagPageCount(space);
}

std::string CHouseCabinetDlg::EquipFailureText(std::int32_t status)
{
    // The bag's texts, but for a ring that the wardrobe puts on where the
    // bag has family cards.
    if (status == -8)
        return G("佩戴结婚戒指失败，请检查您是否满足佩带该戒指的条件");
    // Codes from -7 up have the bag's text, -8 has the wardrobe's own above, and anything lower
    // gives an empty string.
    if (status >= -7)
        return CItemDlg::EquipFailureText(status);
    return std::string();
}

std::string CHouseCabinetDlg::TipText(const SItemSlot& item)
{
    std::string tip = house_msg::CurrencyWord(item.tipKind);
    if (!tip.empty())
        tip = "(" + tip + ")";
    tip += item.name;
    // An amount of -1 marks an item without a count, and its name then stands alone. An amount of
    // 3 adds "X3".
    if (item.amount != -1)
        tip += "X" + std::to_string(item.amount);
    return tip + G("\r\n等级限制：") + std::to_string(item.levelLimit) + G("级\r\n到期时间：") + item.expiryText;
}

// Gives the model part that a row's item is drawn on. Most kinds are the part number, with 100
// added for a woman: 104 gives part 4. One-pieces, star faces and masks need their own cases,
// since 150 % 100 would give 50 where part 2 is meant.
int CHouseCabinetDlg::RowPartOfKind(std::int32_t kind)
{
    switch (kind) {
    case kOnePiece:
    case kOnePiece + kWomanKinds: return 2;
    case kStarFace:
    case kStarFace + kWomanKinds: return 1;
    case kMask:
    case kMask + kWomanKinds: return kGlassesSlot;
    default: return kind % kWomanKinds;
    }
}

// Three blocks of item codes share one picture each, so 605123 is looked up as 100400. Any other
// code stands for itself.
std::int32_t CHouseCabinetDlg::DisplayCode(std::int32_t itemCode)
{
    if (itemCode >= 600000 && itemCode <= 619999)
        return 100400;
    if (itemCode >= 620000 && itemCode <= 629999)
        return 100796;
    if (itemCode >= 630000 && itemCode <= 639999)
        return 100798;
    return itemCode;
}

// A purchase still owed from the last wardrobe is taken over here, which empties the holder;
// otherwise a new wait is made. Either way m_spaceWait is set from the start, so later code uses
// it without a null check.
CHouseCabinetDlg::CHouseCabinetDlg()
    : m_spaceWait(LeftPurchase() ? std::move(LeftPurchase()) : std::make_unique<CAnswerWait>())
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CHouseCabinetDlg::~CHouseCabinetDlg()
{
    // The server may still buy the space: the next wardrobe must know.
    if (m_spaceWait->IsOwed())
        LeftPurchase() = std::move(m_spaceWait);
    // The box would answer into a member function of this object, so it is dropped before the
    // object goes.
    dialog_ui::DropConfirmation(this, m_boxAnswer);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CHouseCabinetDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;

    // Control names count from 1 and the arrays from 0: i = 0 looks up "Equip1" through
    // numbered("Equip", i + 1).
    const auto numbered = [](const char* stem, int i) { return stem + std::to_string(i); };
    // Binds a handler when the layout has the control and returns the control either way. The
    // members filled from it can therefore be null, and later code has to allow for that.
    const auto click = [this](const char* name, void (CHouseCabinetDlg::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    m_avatar = Find<CCtlAvtShow>("AvatarShow");
    if (m_avatar)
        m_avatar->SetPlacement(D3DXVECTOR3(0, -4, 0), 3.1f);
    for (int i = 0; i < kParts; ++i) {
        m_partViews[std::size_t(i)] = Find<CCtlAvtShow>(numbered("Equip", i + 1));
        if (CCtlAvtShow* view = m_partViews[std::size_t(i)]) {
            view->SetViewMode(0);
            view->SetEnabled(false);
        }
        // A part's button starts disabled; ShowParts turns it on when the part wears an item.
        if ((m_partButtons[std::size_t(i)] = Find(numbered("EquipButton", i + 1)))) {
            m_partButtons[std::size_t(i)]->GetDoubleClickList().Add(
                MakeDelegate(this, &CHouseCabinetDlg::OnPartDoubleClick));
            m_partButtons[std::size_t(i)]->SetEnabled(false);
        }
    }
    for (int r = 0; r < kRows; ++r) {
        if ((m_rowViews[std::size_t(r)] = Find<CCtlAvtShow>(numbered("CabinetWear", r + 1)))) {
            m_rowViews[std::size_t(r)]->SetViewMode(0);
            // The row's button over it takes the clicks.
            m_rowViews[std::size_t(r)]->SetEnabled(false);
        }
        if (CCtlBase* button = m_rowButtons[std::size_t(r)] = Find(numbered("CabinetButton", r + 1))) {
            button->GetClickList().Add(MakeDelegate(this, &CHouseCabinetDlg::OnRowClick));
            button->GetDoubleClickList().Add(MakeDelegate(this, &CHouseCabinetDlg::OnRowDoubleClick));
        }
        m_wornFlags[std::size_t(r)] = Find(numbered("EquipFlagBack", r + 1));
        m_expireFlags[std::size_t(r)] = Find(numbered("ExpireFlag", r + 1));
        m_expireTexts[std::size_t(r)] = Find(numbered("ExpireText", r + 1));
    }
    m_closeControl = click("Close", &CHouseCabinetDlg::OnCloseButton);
    click("Sell", &CHouseCabinetDlg::OnSell);
    m_pageUp = click("WearPageUp", &CHouseCabinetDlg::OnPageUp);
    m_pageDown = click("WearPageDown", &CHouseCabinetDlg::OnPageDown);
    m_tabButtons = {click("Dress", &CHouseCabinetDlg::OnTab), click("Other", &CHouseCabinetDlg::OnTab)};
    m_tabWindows = {Find("WearWin"), Find("OtherWin")};
    m_buySpace = click("BuyWearSlot", &CHouseCabinetDlg::OnBuySpace);
    // The other tab is turned off before the wear tab is turned on, so the state matches m_tab,
    // which is set to kWearTab below.
    ShowAndEnable(m_tabWindows[kOtherTab], false);
    ShowAndEnable(m_tabWindows[kWearTab], true);
    SetChecked(m_tabButtons[kWearTab], true);
    SetChecked(m_tabButtons[kOtherTab], false);
    if (auto* label = Find<CCtlLabel>("Money_M"))
        label->SetTextColour(kMColour);

    m_items[kWearTab].clear();
    m_items[kOtherTab].clear();
    m_pages = {};
    m_tab = kWearTab;
    const SUserInfo* local = LocalPlayer();
    // The bought space sets how many wear pages there are, not the number of items. Without a
    // local player it counts as no expansion.
    m_pages[kWearTab].count = WearPageCount(local ? local->bagExpansion2 : 0);
    if (local) {
        ShowAvatar();
        ShowParts();
        ShowMoney();
    }
    ClearRows();
    // No sale, renewal or space question is open at the start. The -1 values mean none, because 0
    // is a valid index and also the space kind in use.
    m_salePrice = 0;
    m_spaceKind = -1;
    m_renewPending = false;
    m_renewIndex = -1;
    m_renewPrice = 0;
    m_saleQuoted = false;
    screen_ui::SetText("WearCurrentPage", TwoDigits(1));
    screen_ui::SetText("WearTotalPage", TwoDigits(m_pages[kWearTab].count));

    // The rows stay empty until the list arrives. Tabs and page buttons are locked meanwhile, and
    // OnItemList unlocks them.
    screen_ui::SendEmpty(kMsgItemListReq, true);
    SetTabControlsEnabled(false);
    OfferSpace();
}

void CHouseCabinetDlg::Update()
{
    // True when the purchase's answer has not come in time. The player is told, and the record is
    // fetched to learn what the server did.
    if (!m_spaceWait->Update())
        return;
    screen_ui::ShowBox(kCloseOnlyBox, CAnswerWait::TimeOutText());
    // The coins may have gone or not: the record says which. Not awaited,
    // since the connection may still hold the purchase's reply wait.
    screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
}

// Show and Hide switch the avatar, part and row views and leave the other controls as they are.
void CHouseCabinetDlg::Show()
{
    screen_ui::Show(m_avatar, true);
    for (CCtlAvtShow* view : m_partViews)
        screen_ui::Show(view, true);
    for (CCtlAvtShow* view : m_rowViews)
        screen_ui::Show(view, true);
}

void CHouseCabinetDlg::Hide()
{
    screen_ui::Show(m_avatar, false);
    for (CCtlAvtShow* view : m_partViews)
        screen_ui::Show(view, false);
    for (CCtlAvtShow* view : m_rowViews)
        screen_ui::Show(view, false);
}

void CHouseCabinetDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgPlayerInfoAck: OnPlayerInfo(message); break;
    case kMsgItemSellConfirmAck: OnSellConfirm(message); break;
    // Sales and renewals share this answer; OnQuote tells them apart by m_renewPending and
    // m_saleQuoted.
    case kMsgItemSellPriceAck: OnQuote(message); break;
    case kMsgItemListAck: OnItemList(message); break;
    case kMsgItemEquipAck: OnEquipAnswer(message); break;
    case kMsgBagExpandAck: OnBagExpand(message); break;
    case kMsgItemRenewAck: OnRenewAnswer(message); break;
    default: break;
    }
}

void CHouseCabinetDlg::OnCloseButton(int, CCtlBase*, std::uint32_t)
{
    StartClose();
}

// --- the avatar and its parts

void CHouseCabinetDlg::ShowAvatar()
{
    const SUserInfo* local = LocalPlayer();
    if (!m_avatar || !local)
        return;
    // The scope object lives to the end of the function, so the model and the motion are both set
    // with the avatar folder chosen.
    CArcFolderScope folder(kAvatarFolder);
    m_avatar->SetModel(CreateAvatar(*local), local->sex == 1);
    m_avatar->SetMotion(kAvatarMotion, true);
}

void CHouseCabinetDlg::ShowParts()
{
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    const bool man = local->sex == 1;
    CArcFolderScope folder(kAvatarFolder);
    bool onePiece = false, starFace = false;
    for (int i = 0; i < kParts; ++i) {
        CCtlAvtShow* view = m_partViews[std::size_t(i)];
        // Disabled first and turned on again below for a part that wears an item, so an empty part
        // takes no double click.
        screen_ui::Enable(m_partButtons[std::size_t(i)], false);
        if (!view)
            continue;
        EmptyView(view);
        view->SetModelFromFile(Mannequin(!man, i == kHandSlot), man);
        // An expression needs a face beneath it, so the default face for the player's sex goes on
        // first.
        if (i == kExpressionSlot)
            view->SetPartFromFile(kFaceSlot, ViewName(man ? kManFace : kWomanFace).c_str(), false);
        const std::int32_t code = local->wornItems[std::size_t(i)];
        if (code == kNoItem)
            continue;
        if (IsRing(code))
            ShowRingPicture(view, code);
        else
            view->SetPartFromFile(i, ViewName(code).c_str(), Scrolls(code));
        screen_ui::Enable(m_partButtons[std::size_t(i)], true);
        const std::int32_t kind = GetDressTable().Find(code).kind;
        // Dress kinds of women lie 100 above those of men, so a woman's one-piece is 150 and her
        // star face 151.
        const std::int32_t own = man ? 0 : kWomanKinds;
        onePiece = onePiece || kind == kOnePiece + own;
        starFace = starFace || kind == kStarFace + own;
    }
    // A one-piece is its own trousers, a star face its own face,
    // expression and glasses: those parts are shown by the one item.
    const auto covered = [this](int slot) {
        if (CCtlAvtShow* view = m_partViews[std::size_t(slot)])
            view->SetPartFromFile(slot, "", false);
        screen_ui::Enable(m_partButtons[std::size_t(slot)], false);
    };
    // Done after the loop, because a part with a higher number is drawn later: trousers in slot 3
    // would otherwise come back over a one-piece met before them.
    if (onePiece)
        covered(kPantsSlot);
    if (starFace)
        for (int slot : {kFaceSlot, kExpressionSlot, kGlassesSlot})
            covered(slot);
}

// Rebuilds the codes worn from the slots worn, by matching each listed item's slot number. A
// negative slot points at nothing stored and is tested before the cast, since -1 would turn into
// 65535 and could be compared as a real slot.
void CHouseCabinetDlg::DressFromWornSlots(SUserInfo& local, const std::vector<SItemSlot>& worn)
{
    // The record's answer too starts from the built-in items: without them a
    // part marked for its built-in garment would fall back to the bare base
    // look, and a sale would leave the figure undressed until the next list.
    local.WearFromSlots();
    for (const SItemSlot& item : worn)
        for (int i = 0; i < kParts; ++i)
            if (local.wornSlots[std::size_t(i)] >= 0 && std::uint16_t(local.wornSlots[std::size_t(i)]) == item.slot)
                local.wornItems[std::size_t(i)] = item.itemCode;
    local.SetDefaultDress();
}

// Compares slots and not item codes, so of two equal garments just the one being worn is marked.
bool CHouseCabinetDlg::IsWorn(const SItemSlot& item) const
{
    const SUserInfo* local = LocalPlayer();
    return local && std::any_of(local->wornSlots.begin(), local->wornSlots.end(), [&](std::int16_t slot) {
               return slot >= 0 && std::uint16_t(slot) == item.slot;
           });
}

// --- the rows

void CHouseCabinetDlg::ClearRows()
{
    // Puts the rows back to disabled and bare. FillRow turns things on but does not turn them off,
    // so it relies on this having run; rows beyond the last item stay as they are left here.
    for (int r = 0; r < kRows; ++r) {
        if (CCtlBase* button = m_rowButtons[std::size_t(r)]) {
            button->SetEnabled(false);
            button->SetTipText("");
        }
        EmptyView(m_rowViews[std::size_t(r)]);
        for (const auto* flags : {&m_wornFlags, &m_expireFlags, &m_expireTexts})
            screen_ui::Show((*flags)[std::size_t(r)], false);
    }
}

void CHouseCabinetDlg::FillRows()
{
    const std::vector<SItemSlot>& items = m_items[std::size_t(m_tab)];
    const int first = m_pages[std::size_t(m_tab)].first;
    // A page can lie past the last item, because wear pages are counted from the space owned. Its
    // rows then stay empty.
    if (first < 0 || std::size_t(first) >= items.size())
        return;
    // The last page may hold fewer items than there are rows: with 2 items left from `first`, 2
    // rows are filled.
    const int shown = int(std::min<std::size_t>(kRows, items.size() - std::size_t(first)));
    for (int r = 0; r < shown; ++r)
        FillRow(r, items[std::size_t(first + r)]);
}

void CHouseCabinetDlg::FillRow(int row, const SItemSlot& item)
{
    CCtlBase* button = m_rowButtons[std::size_t(row)];
    CCtlAvtShow* view = m_rowViews[std::size_t(row)];
    screen_ui::Enable(button, true);
    const std::int32_t code = item.itemCode;
    if (view && m_tab == kWearTab) {
        const std::int32_t kind = GetDressTable().Find(code).kind;
        // The mannequin follows the garment's kind and not the player's sex, so stored clothes of
        // the other sex are still shown on a fitting figure. Kind 104 is a woman's hand item: 104
        // >= 100, and 104 % 100 is 4.
        const bool woman = kind >= kWomanKinds;
        CArcFolderScope folder(kAvatarFolder);
        view->SetModelFromFile(Mannequin(woman, kind % kWomanKinds == kHandSlot), !woman);
        if (IsRing(code)) {
            ShowRingPicture(view, code);
        } else {
            // As in ShowParts, an expression is laid over a default face, here chosen by the
            // garment's sex.
            if (kind % kWomanKinds == kExpressionSlot)
                view->SetPartFromFile(kFaceSlot, ViewName(woman ? kWomanFace : kManFace).c_str(), false);
            view->SetPartFromFile(RowPartOfKind(kind), ViewName(code).c_str(), Scrolls(code));
        }
    } else if (view) {
        // Items of the other tab are drawn as part 1 of one common item model, from their own
        // archive.
        CArcFolderScope folder(kItemFolder);
        view->SetModelFromFile("daoju.hrc", true);
        view->SetItemView(true);
        view->SetPartFromFile(1, ViewName(DisplayCode(code)).c_str(), false);
    }
    if (button)
        button->SetTipText(TipText(item));
    if (item.expired) {
        screen_ui::Show(m_expireFlags[std::size_t(row)], true);
        screen_ui::Show(m_expireTexts[std::size_t(row)], true);
    }
    // Worn marks belong to clothes; on the other tab the flag stays as ClearRows left it.
    if (m_tab == kWearTab && IsWorn(item))
        screen_ui::Show(m_wornFlags[std::size_t(row)], true);
}

// Redraws the rows after a page change. The selection is an index into the whole list, so it
// survives paging, and its row is ticked again when its page returns.
void CHouseCabinetDlg::ShowPage()
{
    ClearRows();
    FillRows();
    screen_ui::SetText("WearCurrentPage", TwoDigits(m_pages[std::size_t(m_tab)].page));
    UncheckRows();
    CheckSelected();
}

void CHouseCabinetDlg::UncheckRows()
{
    for (CCtlBase* button : m_rowButtons)
        SetChecked(button, false);
}

void CHouseCabinetDlg::CheckSelected()
{
    const SPage& page = m_pages[std::size_t(m_tab)];
    // A selection of -1 fails the first test as long as `first` is not negative, so no tick is
    // set.
    if (page.selected >= page.first && page.selected < page.first + kRows)
        SetChecked(m_rowButtons[std::size_t(page.selected - page.first)], true);
}

int CHouseCabinetDlg::RowOf(CCtlBase* sender) const
{
    for (int r = 0; r < kRows; ++r)
        if (sender && m_rowButtons[std::size_t(r)] == sender)
            return r;
    // No row matched, or the sender was null; RowItem turns this -1 into a null item.
    return -1;
}

const SItemSlot* CHouseCabinetDlg::RowItem(int row) const
{
    const std::vector<SItemSlot>& items = m_items[std::size_t(m_tab)];
    const std::size_t index = std::size_t(m_pages[std::size_t(m_tab)].first + row);
    // The row is tested before the index is used, since a row of -1 would have pointed at the page
    // before or wrapped round. The pointer goes into the tab's vector and is good until that list
    // changes.
    return row >= 0 && index < items.size() ? &items[index] : nullptr;
}

// Gives the index in the wear list, or -1 when the slot is no longer there. The sale and renewal
// steps use it to check that their item still exists after waiting for an answer.
int CHouseCabinetDlg::FindWear(std::uint16_t slot) const
{
    const std::vector<SItemSlot>& items = m_items[kWearTab];
    const auto it = std::find_if(items.begin(), items.end(), [&](const SItemSlot& item) { return item.slot == slot; });
    return it == items.end() ? -1 : int(it - items.begin());
}

void CHouseCabinetDlg::ShowMoney()
{
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    screen_ui::SetText("Money_G", std::to_string(std::int32_t(local->gCoins)));
    screen_ui::SetText("Money_M", std::to_string(std::int32_t(local->mCoins)));
    screen_ui::SetText("Money_P", std::to_string(std::int32_t(local->pPoints)));
}

void CHouseCabinetDlg::OfferSpace()
{
    // Space is sold for clothes alone, and one purchase at a time. This has to run again whenever
    // the tab or the purchase's state changes.
    screen_ui::Enable(m_buySpace, m_tab == kWearTab && !m_spaceWait->IsOwed());
}

void CHouseCabinetDlg::SetTabControlsEnabled(bool enabled)
{
    for (CCtlBase* control : {m_tabButtons[0], m_tabButtons[1], m_pageUp, m_pageDown})
        screen_ui::Enable(control, enabled);
}

// --- the player's actions

void CHouseCabinetDlg::OnRowClick(int, CCtlBase* sender, std::uint32_t)
{
    const int row = RowOf(sender);
    if (row < 0)
        return;
    // At most one row is ticked, so the others are cleared by hand.
    for (CCtlBase* button : m_rowButtons)
        if (button != sender)
            SetChecked(button, false);
    SPage& page = m_pages[std::size_t(m_tab)];
    // A second click unticks the row and leaves nothing selected. Otherwise the index counts from
    // the start of the list: page 3, row 2 gives 2 * kRows + 2.
    page.selected = IsChecked(sender) ? (page.page - 1) * kRows + row : -1;
}

void CHouseCabinetDlg::OnRowDoubleClick(CCtlBase* sender, std::uint32_t)
{
    const SItemSlot* item = RowItem(RowOf(sender));
    if (!item)
        return;
    if (item->expired) {
        // Expired clothes are renewed, once their price is known; an
        // expired other item does nothing.
        if (m_tab != kWearTab)
            return;
        CMsg quote;
        item_msg::WriteItemSellPriceReq(quote, item->slot);
        // The subtraction is valid because the tab was checked above, so the item lies in the wear
        // list.
        const int index = int(item - m_items[kWearTab].data());
        const std::uint16_t slot = item->slot;
        // Marked as pending only when the request went out. Otherwise the next sale's price would
        // be taken for a renewal's.
        if (Send(quote, true)) {
            m_renewIndex = index;
            m_renewSlot = slot;
            m_renewPending = true;
        }
        return;
    }
    // The same request takes an item off in OnPartDoubleClick, where it carries the slot being
    // worn.
    CMsg equip;
    item_msg::WriteItemEquipReq(equip, item->slot);
    Send(equip, true);
}

void CHouseCabinetDlg::OnPartDoubleClick(CCtlBase* sender, std::uint32_t)
{
    const SUserInfo* local = LocalPlayer();
    // Part buttons and worn slots share their order, so the button's place in the array is the
    // part's index.
    const auto it = std::find(m_partButtons.begin(), m_partButtons.end(), sender);
    if (!local || !sender || it == m_partButtons.end())
        return;
    const std::int16_t slot = local->wornSlots[std::size_t(it - m_partButtons.begin())];
    // A part wearing nothing, or its built-in default, has nothing stored
    // to take off.
    if (slot < 0)
        return;
    CMsg equip;
    item_msg::WriteItemEquipReq(equip, std::uint16_t(slot));
    Send(equip, true);
}

void CHouseCabinetDlg::OnPageUp(int, CCtlBase*, std::uint32_t)
{
    SPage& page = m_pages[std::size_t(m_tab)];
    if (page.page <= 1)
        return;
    // `first` and `page` move together here and in OnPageDown. OnRowClick depends on this, since
    // it works out the index from the page number.
    page.first -= kRows;
    --page.page;
    ShowPage();
}

void CHouseCabinetDlg::OnPageDown(int, CCtlBase*, std::uint32_t)
{
    SPage& page = m_pages[std::size_t(m_tab)];
    // On the wear tab the count comes from the space owned, so a page without items can be
    // reached.
    if (page.page >= page.count)
        return;
    page.first += kRows;
    ++page.page;
    ShowPage();
}

void CHouseCabinetDlg::OnTab(int, CCtlBase* sender, std::uint32_t)
{
    // A sender other than the second tab's button means the wear tab.
    const int tab = sender == m_tabButtons[kOtherTab] ? kOtherTab : kWearTab;
    for (int t : {kWearTab, kOtherTab}) {
        SetChecked(m_tabButtons[std::size_t(t)], false);
        ShowAndEnable(m_tabWindows[std::size_t(t)], false);
    }
    ClearRows();
    // Set before the rows are filled, since FillRows, UncheckRows and CheckSelected below work on
    // the current tab. Each tab keeps its own page and selection, so going back shows the place
    // that was left.
    m_tab = tab;
    SetChecked(m_tabButtons[std::size_t(tab)], true);
    ShowAndEnable(m_tabWindows[std::size_t(tab)], true);
    const SPage& page = m_pages[std::size_t(tab)];
    screen_ui::SetText("WearCurrentPage", TwoDigits(page.page));
    screen_ui::SetText("WearTotalPage", TwoDigits(page.count));
    screen_ui::Show(m_buySpace, true);
    OfferSpace();
    FillRows();
    UncheckRows();
    CheckSelected();
}

void CHouseCabinetDlg::OnSell(int, CCtlBase*, std::uint32_t)
{
    const int selected = m_pages[kWearTab].selected;
    // The selection may outlive a list that has since become shorter, so it is checked against the
    // size before use.
    if (m_tab != kWearTab || selected < 0 || std::size_t(selected) >= m_items[kWearTab].size())
        return;
    const SItemSlot& item = m_items[kWearTab][std::size_t(selected)];
    // Clothes being worn are refused here, without asking the server for a price.
    if (IsWorn(item)) {
        screen_ui::ShowBox(kCloseOnlyBox, G("该物品正在装备中，不可出售"));
        return;
    }
    CMsg quote;
    item_msg::WriteItemSellPriceReq(quote, item.slot);
    // The sale, when the player agrees to the price, is of this item.
    m_saleSlot = item.slot;
    // OnQuote opens the sale's box only while this is set. The slot is kept instead of the index,
    // because a new list may come before the player answers.
    m_saleQuoted = Send(quote, true);
}

void CHouseCabinetDlg::OnSaleAnswer(int result)
{
    m_boxAnswer = nullptr;
    const bool quoted = m_saleQuoted;
    // Cleared on either answer, so one quote leads to at most one sale request.
    m_saleQuoted = false;
    if (result != kResultOk) {
        // On refusal the price is forgotten. On consent it stays, because OnSellConfirm adds it to
        // the coins when the server confirms.
        m_salePrice = 0;
        return;
    }
    // The quoted clothes, when the lists since still hold them.
    if (quoted && m_tab == kWearTab && FindWear(m_saleSlot) >= 0) {
        CMsg sale;
        item_msg::WriteItemSellConfirmReq(sale, m_saleSlot);
        Send(sale, true);
    }
    m_pages[kWearTab].selected = -1;
    UncheckRows();
}

// The player's answer to the renewal price. On consent the slot, price and currency are kept,
// since the server's answer in the overload below needs them to charge the cost.
void CHouseCabinetDlg::OnRenewAnswer(int result)
{
    m_boxAnswer = nullptr;
    if (result != kResultOk) {
        m_renewPrice = 0;
        m_renewIndex = -1;
        return;
    }
    if (m_tab == kWearTab && m_renewIndex >= 0 && FindWear(m_renewSlot) >= 0) {
        CMsg renew;
        house_msg::WriteItemRenewReq(renew, m_renewSlot);
        Send(renew, true);
    }
    UncheckRows();
}

void CHouseCabinetDlg::OnBuySpace(int, CCtlBase*, std::uint32_t)
{
    // One purchase at a time: the server may still carry out one whose
    // wait ran out.
    if (m_spaceWait->IsOwed())
        return;
    // Marks the space question as open; OnBuySpaceAnswer checks it and sets it back to -1 whatever
    // the answer.
    m_spaceKind = 0;
    Ask(G("是否花费1000G币扩充空间？"), &CHouseCabinetDlg::OnBuySpaceAnswer);
}

void CHouseCabinetDlg::OnBuySpaceAnswer(int result)
{
    m_boxAnswer = nullptr;
    // Asked again whether a purchase is owed, as the box may have stood for some time since
    // OnBuySpace checked.
    if (result == kResultOk && m_spaceKind == 0 && !m_spaceWait->IsOwed()) {
        CMsg request;
        item_msg::WriteBagExpandReq(request, std::uint32_t(kWearSpaceKind));
        if (m_spaceWait->Send(request, kMsgBagExpandAck)) {
            // The player sees that the wardrobe waits, not only that it
            // takes no clicks.
            screen_ui::ShowBox(kWaitBox, G("请稍候"), kWaitShown);
            // Runs after the send, so that the buy button goes dark for as long as the purchase is
            // owed.
            OfferSpace();
        }
    }
    m_spaceKind = -1;
}

void CHouseCabinetDlg::Ask(const std::string& text, Answer answer)
{
    // The box that this one replaces goes with its answer.
    dialog_ui::DropConfirmation(this, m_boxAnswer);
    // Stays null when no box opened, so there is nothing to drop later. Each answer handler sets
    // it to null first for the same reason.
    m_boxAnswer = dialog_ui::AskConfirmation(text, this, answer) ? answer : nullptr;
}

// --- the server's answers

void CHouseCabinetDlg::OnPlayerInfo(CMsg& message)
{
    std::int32_t status = 0;
    SUserInfo* local = LocalPlayer();
    // An unreadable record, a status other than 0 or a missing player leaves the wardrobe as it
    // was.
    if (!item_msg::ReadPlayerInfoStatus(message, status) || status != 0 || !local)
        return;
    // The worn items may lie in the bag's slots, which no tab holds.
    DressFromWornSlots(*local, m_listed);
    ShowAvatar();
    ShowParts();
    ClearRows();
    FillRows();
    // The record is asked for when a purchase's result is not known: its
    // coins and space are the server's.
    ShowMoney();
    // The record may bring a different amount of space, so the page count is worked out again. The
    // text changes only when the wear tab is the one shown.
    m_pages[kWearTab].count = WearPageCount(local->bagExpansion2);
    if (m_tab == kWearTab)
        screen_ui::SetText("WearTotalPage", TwoDigits(m_pages[kWearTab].count));
}

void CHouseCabinetDlg::OnItemList(CMsg& message)
{
    std::vector<SItemSlot> items = CItemSlotList::ReadItemList(message);
    // A full copy is kept because the loop below moves the items out. It also holds those that
    // enter neither tab, which a part may still be wearing.
    m_listed = items;
    m_items[kWearTab].clear();
    m_items[kOtherTab].clear();
    // Every listed item that a part wears, whichever list it goes to.
    if (SUserInfo* local = LocalPlayer()) {
        DressFromWornSlots(*local, m_listed);
        ShowAvatar();
        ShowParts();
    }
    for (SItemSlot& item : items) {
        // Clothes need both a slot below the bag's and a code up to 99999. What fits neither this
        // test nor the next, such as an item in the bag's own slots, is shown in no tab.
        if (item.slot < item_msg::kFirstBagSlot && item.itemCode <= kLastWearCode)
            m_items[kWearTab].push_back(std::move(item));
        else if (item.slot >= kFirstOtherSlot)
            m_items[kOtherTab].push_back(std::move(item));
    }
    ClearRows();
    FillRows();
    // The first list unlocks the tabs and page buttons that Initialize locked.
    SetTabControlsEnabled(true);
}

void CHouseCabinetDlg::OnEquipAnswer(CMsg& message)
{
    std::int32_t status = 0;
    std::vector<SItemSlot> changes;
    if (!item_msg::ReadItemEquipAck(message, status, changes))
        return;
    if (status == 0) {
        // The answers to these redraw the wardrobe.
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
        screen_ui::SendEmpty(kMsgItemListReq, false);
        return;
    }
    // A status of -1 passes without a box; other failures are told to the player.
    if (status != -1)
        screen_ui::ShowBox(kCloseOnlyBox, EquipFailureText(status));
}

void CHouseCabinetDlg::OnQuote(CMsg& message)
{
    item_msg::SSellPrice quote;
    if (!item_msg::ReadItemSellPriceAck(message, quote))
        return;
    if (quote.status != 0) {
        // The quote asked for will not come: neither a renewal nor a sale
        // waits for it any longer, so that the next price is not taken for
        // the other.
        if (m_renewPending)
            m_renewIndex = -1;
        m_renewPending = false;
        m_saleQuoted = false;
        return;
    }
    // A pending renewal takes the price before a sale does. The flag is cleared at once, so one
    // request uses one answer.
    if (m_renewPending) {
        m_renewPending = false;
        // A renewal price of 0 means there is nothing to agree to: the text is shown in a box with
        // no choice, and the renewal ends.
        if (quote.renewalPrice == 0) {
            m_renewIndex = -1;
            screen_ui::ShowBox(kCloseOnlyBox, house_msg::RenewQuoteText(quote));
            return;
        }
        // Price and currency are kept until the server confirms, since the charge is made from
        // them and not from that answer.
        m_renewPrice = quote.renewalPrice;
        m_renewCurrency = quote.renewalCurrency;
        Ask(house_msg::RenewQuoteText(quote), &CHouseCabinetDlg::OnRenewAnswer);
        return;
    }
    // A price nobody asked for opens no box.
    if (!m_saleQuoted)
        return;
    m_salePrice = quote.price;
    Ask(CItemDlg::SaleQuestion(quote.name, quote.price), &CHouseCabinetDlg::OnSaleAnswer);
}

void CHouseCabinetDlg::OnSellConfirm(CMsg& message)
{
    std::uint16_t slot = 0;
    std::int32_t status = 0;
    // A refused or unreadable sale changes neither the lists nor the coins.
    if (!item_msg::ReadItemSellConfirmAck(message, slot, status) || status != 0)
        return;
    int tab = kWearTab;
    auto& wear = m_items[kWearTab];
    auto& other = m_items[kOtherTab];
    auto it = std::find_if(wear.begin(), wear.end(), [&](const SItemSlot& item) { return item.slot == slot; });
    // The wear list is searched first and the other list after it. The tab where the item was
    // found decides below whether the visible rows need redrawing.
    if (it != wear.end()) {
        wear.erase(it);
    } else {
        tab = kOtherTab;
        it = std::find_if(other.begin(), other.end(), [&](const SItemSlot& item) { return item.slot == slot; });
        // Only a sale that took a stored item out pays.
        if (it == other.end())
            return;
        other.erase(it);
    }
    // The full list has to lose the item too, or OnPlayerInfo could dress the figure from a
    // garment already sold.
    std::erase_if(m_listed, [&](const SItemSlot& item) { return item.slot == slot; });
    if (SUserInfo* local = LocalPlayer()) {
        // The price agreed in the question box is paid in at once; the record asked for at the end
        // then brings the server's own figure.
        local->gCoins = CItemDlg::AddToBalance(local->gCoins, m_salePrice);
        screen_ui::SetText("Money_G", std::to_string(std::int32_t(local->gCoins)));
    }
    // Back to 0, so a further confirmation without a new quote adds nothing.
    m_salePrice = 0;
    if (tab == m_tab) {
        ClearRows();
        FillRows();
    }
    screen_ui::SendEmpty(kMsgPlayerInfoReq, true);
}

void CHouseCabinetDlg::OnBagExpand(CMsg& message)
{
    // The wait box stands while the answer is in time; after the time-out
    // the answer's own box tells it.
    const bool waiting = m_spaceWait->IsWaiting();
    // The order matters: `waiting` is read before this call takes the answer, and OfferSpace runs
    // after it so that the buy button follows the new state.
    if (!m_spaceWait->IsMine(message))
        return;
    OfferSpace();
    item_msg::SBagExpand answer;
    // An answer that cannot be read leaves the result unknown, so it is handled like a time-out:
    // the player is told and the record is fetched.
    if (!item_msg::ReadBagExpandAck(message, answer)) {
        screen_ui::ShowBox(kCloseOnlyBox, CAnswerWait::TimeOutText());
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
        return;
    }
    if (answer.status != 0) {
        screen_ui::ShowBox(kCloseOnlyBox, G("G币不足或空间已达到最大数量，购买空间失败"));
        return;
    }
    SUserInfo* local = LocalPlayer();
    if (answer.spaceKind == kWearSpaceKind) {
        // The record keeps the size in a byte.
        const std::uint8_t size = std::uint8_t(std::clamp(answer.newSize, 0, 255));
        if (local)
            local->bagExpansion2 = size;
        // The pages follow the size as kept in the byte, while the box names the server's number:
        // for 300 the record and the pages use 255.
        m_pages[kWearTab].count = WearPageCount(size);
        if (m_tab == kWearTab)
            screen_ui::SetText("WearTotalPage", TwoDigits(m_pages[kWearTab].count));
        screen_ui::ShowBox(kCloseOnlyBox, G("花费 ") + std::to_string(answer.cost) + G(" G币\r\n") +
                                              G("服装空间增加到") + std::to_string(answer.newSize) + G("格"));
    } else if (waiting) {
        // No box tells this answer: the wait's goes.
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
    }
    if (local) {
        // The cost is taken off whichever kind of space was bought. It is widened before the minus
        // sign, so the negation is done in 64 bits.
        local->gCoins = CItemDlg::AddToBalance(local->gCoins, -std::int64_t(answer.cost));
        screen_ui::SetText("Money_G", std::to_string(std::int32_t(local->gCoins)));
    }
}

void CHouseCabinetDlg::OnRenewAnswer(CMsg& message)
{
    std::uint16_t slot = 0;
    std::int32_t result = 0;
    if (!house_msg::ReadItemRenewAck(message, slot, result))
        return;
    if (result != 0) {
        // The player is told about any failure, even one for a slot that is not the current
        // renewal's; the kept state is cleared just for the matching slot.
        screen_ui::ShowBox(kCloseOnlyBox, house_msg::RenewAckText(result));
        // The renewal is over: a later answer for it changes nothing.
        if (slot == m_renewSlot) {
            m_renewIndex = -1;
            m_renewPrice = 0;
        }
        return;
    }
    // Looked up afresh, because the list may have been replaced since the quote. m_renewIndex
    // serves here only to tell whether a renewal is open.
    const int index = FindWear(slot);
    if (m_renewIndex < 0 || slot != m_renewSlot || index < 0)
        return;
    // With the mark gone the row loses its expired flags, and a double click puts the garment on
    // instead of asking for a price.
    m_items[kWearTab][std::size_t(index)].expired = 0;
    if (SUserInfo* local = LocalPlayer()) {
        const std::int64_t cost = -std::int64_t(m_renewPrice);
        // Currency 0 is charged to the G coins, 1 to the M coins and 4 to the P points, and the
        // matching text is updated. Another value changes no balance here.
        switch (m_renewCurrency) {
        case 0:
            local->gCoins = CItemDlg::AddToBalance(local->gCoins, cost);
            screen_ui::SetText("Money_G", std::to_string(std::int32_t(local->gCoins)));
            break;
        case 1:
            local->mCoins = CItemDlg::AddToBalance(local->mCoins, cost);
            screen_ui::SetText("Money_M", std::to_string(std::int32_t(local->mCoins)));
            break;
        case 4:
            local->pPoints = CItemDlg::AddToBalance(local->pPoints, cost);
            screen_ui::SetText("Money_P", std::to_string(std::int32_t(local->pPoints)));
            break;
        default: break;
        }
    }
    m_renewPrice = 0;
    // Closes the renewal, so a repeated answer stops at the test above and is not charged twice.
    m_renewIndex = -1;
    ClearRows();
    FillRows();
    // The item still carries its old expiry text, which the tip shows; the new list replaces it.
    screen_ui::SendEmpty(kMsgItemListReq, true);
}
