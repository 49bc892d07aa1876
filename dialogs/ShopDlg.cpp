/*
 * Takes a purchase from the catalogue record to the server's answer, with one base class serving
 * single items and packages, bought or given, as its SForm says. Initialize finds the controls and
 * fills the price list, which sets m_optionId and m_factor; choosing another price replaces both.
 * OnOkClicked picks a gift, bill or buy request from the form and m_payer, and m_wait tracks the
 * one answer owed. OnMessage routes the answers back by form. When the outcome stays unknown the
 * player's record is asked for, and its arrival redraws the balance.
 */
#include "dialogs/ShopDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogText.h"
#include "dialogs/PlayerListMsg.h"
#include "dialogs/ShopMsg.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "game/ShopPricing.h"
#include "platform/Gbk.h"

#include <string>
#include <vector>

namespace {

using dialog_ui::G;

constexpr int kCloseOnlyBox = 1;
constexpr std::uint8_t kMCoins = 1;
constexpr std::uint32_t kPackageKind = 14000;
// Item ids of an empty package member: the catalogue's unfilled member and
// the game's "no item".
constexpr std::uint32_t kNoMember = SCatalogueEntry::kNone, kNoItemMember = 0x7FFFFFFF;


using screen_ui::LocalPlayer;

// The code of the item active in the discount card's slot, or kNoItem without a local player, so
// that prices can still be worked out.
std::int32_t CardInUse()
{
    const SUserInfo* local = LocalPlayer();
    return local ? local->activeItems[shop_price::kDiscountCardPair].code : kNoItem;
}

void SetLabel(CCtlLabel* label, const std::string& text)
{
    if (label)
        label->SetText(text);
}

// "%d G" or "%d M".
std::string Coins(std::int64_t amount, const char* unit)
{
    return std::to_string(amount) + " " + unit;
}

// The visibility a click should give a pop-up: true when it is hidden now, false when it is shown
// or missing.
bool Toggled(CCtlBase* control)
{
    return control && !control->IsVisible();
}

// The option texts of a combo's sub-buttons, drawn like the combo's own.
void SetSubText(CCtlComboButton* combo, int index, const std::string& text)
{
    if (!combo || index < 0 || std::size_t(index) >= combo->GetSubButtons().size())
        return;
    CCtlButton* sub = combo->GetSubButtons()[std::size_t(index)];
    sub->SetTextColour(combo->GetTextColour());
    sub->SetText(text);
}

// Either of two ids marks an empty member, so both have to be tested before an id is previewed.
bool IsEmptyMember(const SCatalogueMember& member)
{
    return member.itemId == kNoMember || member.itemId == kNoItemMember;
}

} // namespace

// m_optionId starts as the record's own entry and stays so when the price list yields no option.
CShopDlgBase::CShopDlgBase(const SCatalogueSet& record, const IShopHost& shop, const SForm& form)
    : m_record(record), m_shop(shop), m_form(form), m_optionId(record.entryKey)
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CShopDlgBase::~CShopDlgBase()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // A dialog that was never initialized has created no screen, so there is none of its own to
    // close.
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

SCatalogueSet CShopDlgBase::AsSet(const SCatalogueEntry& record)
{
    SCatalogueSet set;
    // Only the entry part is assigned; the members keep the defaults of SCatalogueSet.
    static_cast<SCatalogueEntry&>(set) = record;
    return set;
}

void CShopDlgBase::Show()
{
    screen_ui::Show(m_ctl.preview, true);
    for (CCtlAvtShow* preview : m_ctl.memberPreviews)
        screen_ui::Show(preview, true);
}

void CShopDlgBase::Hide()
{
    screen_ui::Show(m_ctl.preview, false);
    for (CCtlAvtShow* preview : m_ctl.memberPreviews)
        screen_ui::Show(preview, false);
}

void CShopDlgBase::FindControls()
{
    using screen_ui::Find;
    SControls& c = m_ctl;
    c.ok = Find("ok");
    c.itemName = Find<CCtlLabel>("ItemName");
    c.curPrice = Find<CCtlLabel>("CurPrice");
    c.gCount = Find<CCtlLabel>("G_count");
    c.mCount = Find<CCtlLabel>("M_count");
    c.price = Find("price");
    c.priceList = Find<CCtlComboButton>("price_list");
    // The gift form has a title and a text but no payer, the buying form the reverse. Controls of
    // the other form are not looked up, so the shared handlers test their pointers before use.
    if (!m_form.gift) {
        c.payment = Find<CCtl3StateButton>("payment");
        c.paymentList = Find<CCtlComboButton>("payment_list");
        c.curPayment = Find<CCtlLabel>("curpayment");
    } else {
        c.title = Find<CCtlEdit>("Title");
        c.text = Find<CCtlEdit>("Content");
    }
    c.friendButton = Find("FriendList");
    c.friendPanel = Find("Friend");
    c.backdrop = Find(m_form.backdrop);
    c.friends = Find<CCtlReportList>("Friend_List");
    c.name = Find<CCtlEdit>(m_form.nameEdit);
    if (!m_form.package) {
        c.preview = Find<CCtlAvtShow>("AvatarItem");
    } else {
        for (int k = 0; k < kMembers; ++k) {
            // The layout counts from 1: member 0 uses "AvatarItem1" and "num_1".
            c.memberPreviews[std::size_t(k)] = Find<CCtlAvtShow>("AvatarItem" + std::to_string(k + 1));
            c.memberCounts[std::size_t(k)] = Find<CCtlLabel>("num_" + std::to_string(k + 1));
        }
    }
}

void CShopDlgBase::Initialize()
{
    dialog_ui::CreateModalScreen(m_form.layout);
    m_closed = false;
    // Has to follow the creation of the screen, whose controls it looks up, and precede the wiring
    // below, which uses the pointers.
    FindControls();
    SControls& c = m_ctl;

    const auto onClick = [this](CCtlBase* control, void (CShopDlgBase::*handler)(int, CCtlBase*, std::uint32_t)) {
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
    };
    onClick(screen_ui::Find("cancel"), &CShopDlgBase::OnCloseClicked);
    onClick(screen_ui::Find("close"), &CShopDlgBase::OnCloseClicked);
    onClick(c.price, &CShopDlgBase::OnPriceClicked);
    onClick(c.friendButton, &CShopDlgBase::OnFriendButton);
    onClick(c.payment, &CShopDlgBase::OnPaymentClicked);
    onClick(c.ok, &CShopDlgBase::OnOkClicked);
    if (c.priceList)
        c.priceList->GetSelectionList().Add(MakeDelegate(this, &CShopDlgBase::OnPriceChosen));
    if (c.paymentList)
        c.paymentList->GetSelectionList().Add(MakeDelegate(this, &CShopDlgBase::OnPaymentChosen));
    if (c.friends)
        c.friends->GetSelectList().Add(MakeDelegate(this, &CShopDlgBase::OnFriendPicked));

    SetLabel(c.itemName, m_record.name);
    const SUserInfo* local = LocalPlayer();
    SetLabel(c.gCount, Coins(local ? local->gCoins : 0, "G"));
    SetLabel(c.mCount, Coins(local ? local->mCoins : 0, "M"));
    screen_ui::Show(c.priceList, false);
    screen_ui::Show(c.friendPanel, false);
    screen_ui::Show(c.backdrop, false);

    if (!m_form.gift) {
        // A friend can be asked to pay only for goods priced in M coins; for others the button
        // that opens the choice stays hidden.
        screen_ui::Show(c.payment, m_record.currency == kMCoins);
        if (c.payment)
            c.payment->SetTicked(false);
        screen_ui::Show(c.paymentList, false);
        SetSubText(c.paymentList, 0, G("自己支付"));
        SetSubText(c.paymentList, 1, G("好友支付"));
        SetLabel(c.curPayment, G("自己支付"));
        // The name serves only when a friend pays.
        screen_ui::Enable(c.name, false);
        screen_ui::Enable(c.friendButton, false);
    } else {
        for (CCtlEdit* box : {c.name, c.title, c.text})
            screen_ui::Enable(box, true);
        if (c.text)
            c.text->SetSingleLine(false);
    }

    // Runs after the balances and the payment button are set up: it replaces one balance with what
    // the purchase would leave, and hides the button again when the shop trades in points.
    FillPriceList();
    ShowPreviews();
    // The answer arrives later through OnMessage, and OnFriendList then fills the picker.
    screen_ui::SendEmpty(kMsgFriendListReq, true);
}

std::int32_t CShopDlgBase::FactorOf(const SCatalogueOption& option) const
{
    // Packages get neither the shop's discount nor the card's.
    if (m_form.package)
        return shop_price::kFullFactor;
    return shop_price::OptionFactor(m_shop.GetDiscountFactor(), CardInUse(), m_record, option);
}

void CShopDlgBase::FillPriceList()
{
    SControls& c = m_ctl;
    if (m_shop.IsPointsCurrency()) {
        // Points buy the record's own offer at its own price.
        m_optionId = m_record.entryKey;
        m_factor = shop_price::kFullFactor;
        SetLabel(c.curPrice, shop_price::GetItemPriceText(m_record, -1, shop_price::kFullFactor));
        screen_ui::Show(c.price, false);
        screen_ui::Show(c.payment, false);
        // With a count of 0, ChooseOption refuses every index and ShowChosenRemainder finds
        // nothing, so the record's own entry stays chosen.
        m_optionCount = 0;
        return;
    }
    // The record's currency is the one its card was listed under, so its
    // list is the one the shop's "M" button picked.
    const int subButtons = c.priceList ? int(c.priceList->GetSubButtons().size()) : 0;
    m_optionCount = 0;
    // Option n has to sit on sub-button n, because the index the combo reports goes straight back
    // into OptionOf. The list ends at the first missing option or when the sub-buttons run out.
    for (int n = 0; n < subButtons; ++n) {
        const SCatalogueOption* option = shop_price::OptionOf(m_record, n);
        if (!option)
            break;
        const std::int32_t factor = FactorOf(*option);
        const std::string text = shop_price::GetItemPriceText(m_record, n, factor);
        SetSubText(c.priceList, n, text);
        if (n == 0) {
            // The first option is the default. Its factor is stored before ShowRemainder runs,
            // since that prices the option with m_factor.
            m_factor = factor;
            m_optionId = option->entryKey;
            SetLabel(c.curPrice, text);
            ShowRemainder(*option);
        }
        ++m_optionCount;
    }
    // Only the filled sub-buttons are shown, so no empty row can be picked.
    if (c.priceList)
        c.priceList->SetShownCount(m_optionCount);
}

void CShopDlgBase::ShowPreviews()
{
    const bool male = m_shop.IsMaleShown();
    // The previews set the archive and picture folders they read from.
    const CArcFolderScope archive(GetArcFolder());
    // Opened on the folder already in use, so that a change made by the previews ends with this
    // function.
    const CUIFolderScope folder(CurrentUIFolder());
    if (m_ctl.preview) {
        m_ctl.preview->SetViewMode(0);
        m_ctl.preview->ShowItem(std::int32_t(m_record.itemId), male);
    }
    // Also runs for a single item, where the member previews and count labels are null and are
    // skipped.
    for (int k = 0; k < kMembers; ++k) {
        const SCatalogueMember& member = m_record.members[std::size_t(k)];
        const bool filled = !IsEmptyMember(member);
        if (CCtlAvtShow* preview = m_ctl.memberPreviews[std::size_t(k)]) {
            preview->SetViewMode(0);
            // An empty member is shown as kNoItem, so its own id never reaches the preview.
            preview->ShowItem(filled ? std::int32_t(member.itemId) : CCtlAvtShow::kNoItem, male);
        }
        CCtlLabel* count = m_ctl.memberCounts[std::size_t(k)];
        // Hidden first and shown again only for a filled member of a package-kind record; a count
        // of 3 reads "x 3".
        screen_ui::Show(count, false);
        if (count && filled && m_record.kind == kPackageKind) {
            count->SetText("x " + std::to_string(std::int32_t(member.count)));
            screen_ui::Show(count, true);
        }
    }
}

void CShopDlgBase::ShowRemainder(const SCatalogueOption& option)
{
    const SUserInfo* local = LocalPlayer();
    const bool mCoins = m_record.currency == kMCoins;
    const std::int64_t balance = local ? (mCoins ? local->mCoins : local->gCoins) : 0;
    // What the purchase would leave, which may be negative: a balance of 500 against a factored
    // price of 600 gives -100, drawn in red. It only informs, since OnOkClicked does not look at
    // it.
    const std::int64_t remainder = balance - shop_price::FactoredPrice(option.price, m_factor);
    CCtlLabel* label = mCoins ? m_ctl.mCount : m_ctl.gCount;
    if (!label)
        return;
    label->SetText(Coins(remainder, mCoins ? "M" : "G"));
    label->SetTextColour(remainder < 0 ? kRed : kWhite);
}

void CShopDlgBase::ShowChosenRemainder()
{
    // A record that comes while the dialog is open, as after a purchase
    // answered late, is the balance the server keeps: what is left after
    // this purchase follows it.
    for (int n = 0; n < m_optionCount; ++n) {
        const SCatalogueOption* option = shop_price::OptionOf(m_record, n);
        // The choice is kept as an entry key and not as an index, so the option has to be searched
        // for.
        if (option && option->entryKey == m_optionId) {
            ShowRemainder(*option);
            return;
        }
    }
}

void CShopDlgBase::ChooseOption(int index)
{
    // m_optionCount is the number of options actually listed, so an index beyond them changes
    // nothing.
    if (index < 0 || index >= m_optionCount)
        return;
    const SCatalogueOption* option = shop_price::OptionOf(m_record, index);
    if (!option)
        return;
    // Factor and key change together: the first prices what is shown, the second is what the
    // request sends. ShowRemainder needs the new factor, so it comes after.
    m_factor = FactorOf(*option);
    m_optionId = option->entryKey;
    SetLabel(m_ctl.curPrice, shop_price::GetItemPriceText(m_record, index, m_factor));
    ShowRemainder(*option);
    screen_ui::Show(m_ctl.priceList, false);
}

// Each flag closes one pop-up. A handler that has just toggled its own passes false for it, so
// that at most the one clicked stays open.
void CShopDlgBase::HidePopUps(bool priceList, bool friends, bool payment)
{
    if (priceList)
        screen_ui::Show(m_ctl.priceList, false);
    if (friends) {
        screen_ui::Show(m_ctl.friendPanel, false);
        screen_ui::Show(m_ctl.backdrop, false);
    }
    if (payment)
        screen_ui::Show(m_ctl.paymentList, false);
}

void CShopDlgBase::EnablePayerName()
{
    // The name can be edited only when a friend pays and the payment button is not ticked.
    // OnPriceClicked and OnPaymentChosen untick the button before they call this, which opens the
    // box again.
    const bool open = m_payer == 1 && !(m_ctl.payment && m_ctl.payment->IsTicked());
    screen_ui::Enable(m_ctl.name, open);
    screen_ui::Enable(m_ctl.friendButton, open);
}

void CShopDlgBase::OnCloseClicked(int, CCtlBase*, std::uint32_t)
{
    StartClose();
}

void CShopDlgBase::OnPriceClicked(int, CCtlBase*, std::uint32_t)
{
    screen_ui::Show(m_ctl.priceList, Toggled(m_ctl.priceList));
    HidePopUps(false, true, true);
    // A gift has no payer to choose, so its name box stays as Initialize left it.
    if (m_form.gift)
        return;
    if (m_ctl.payment)
        m_ctl.payment->SetTicked(false);
    if (m_payer == 1)
        EnablePayerName();
}

void CShopDlgBase::OnPriceChosen(CCtlBase*, int index)
{
    ChooseOption(index);
}

void CShopDlgBase::OnFriendButton(int, CCtlBase*, std::uint32_t)
{
    const bool open = Toggled(m_ctl.friendPanel);
    screen_ui::Show(m_ctl.friendPanel, open);
    screen_ui::Show(m_ctl.backdrop, open);
    HidePopUps(true, false, true);
}

void CShopDlgBase::OnFriendPicked(CCtlBase*, int)
{
    // The row comes from the list itself. Without a list it is -1, and the test below returns
    // before the null pointer is used.
    const std::int32_t row = m_ctl.friends ? m_ctl.friends->GetSelectedIndex() : -1;
    std::string name;
    if (row < 0 || !m_ctl.friends->GetCellText(row, 0, name))
        return;
    dialog_ui::SetBoxText(m_ctl.name, name);
    HidePopUps(false, true, false);
}

void CShopDlgBase::OnPaymentClicked(int, CCtlBase*, std::uint32_t)
{
    screen_ui::Show(m_ctl.paymentList, Toggled(m_ctl.paymentList));
    HidePopUps(true, true, false);
    EnablePayerName();
}

void CShopDlgBase::OnPaymentChosen(CCtlBase*, int index)
{
    // 0 means the player pays, 1 a friend; other indexes leave the payer as it was.
    if (index != 0 && index != 1)
        return;
    // A friend's name typed earlier has no use once the player pays.
    if (index == 0)
        dialog_ui::SetBoxText(m_ctl.name, "");
    m_payer = std::uint8_t(index);
    SetLabel(m_ctl.curPayment, G(index == 0 ? "自己支付" : "好友支付"));
    if (m_ctl.payment)
        m_ctl.payment->SetTicked(false);
    screen_ui::Show(m_ctl.paymentList, false);
    EnablePayerName();
}

void CShopDlgBase::OnOkClicked(int, CCtlBase*, std::uint32_t)
{
    // One request at a time: the server may still carry out one whose wait
    // ran out.
    if (m_wait.IsOwed())
        return;
    CMsg request;
    if (m_form.gift) {
        const std::string receiver = dialog_ui::BoxText(m_ctl.name);
        if (receiver.empty()) {
            screen_ui::ShowBox(kCloseOnlyBox, G("请输入受赠者昵称"));
            return;
        }
        // The request names the option by its key and is given no price, so the amount on screen
        // is not part of what is sent.
        shop_msg::WriteShopGiftReq(request, receiver, dialog_ui::BoxText(m_ctl.title), dialog_ui::BoxText(m_ctl.text), m_optionId);
        SendAndWait(request, kMsgShopGiftAck);
    } else if (m_payer == 1) {
        // A missing name ends the click before anything is sent, with OK still enabled for another
        // try.
        const std::string payer = dialog_ui::BoxText(m_ctl.name);
        if (payer.empty()) {
            screen_ui::ShowBox(kCloseOnlyBox, G("请输入付款好友的昵称"));
            return;
        }
        shop_msg::WriteShopBillReq(request, payer, m_optionId);
        SendAndWait(request, kMsgShopBillAck);
    } else {
        shop_msg::WriteShopBuyReq(request, m_optionId);
        SendAndWait(request, kMsgShopBuyAck);
    }
}

void CShopDlgBase::SendAndWait(CMsg& request, std::uint16_t answerId)
{
    // OK is disabled only when the wait accepted the request; after a failed send it can be
    // pressed again.
    if (m_wait.Send(request, answerId, G("请稍候")))
        screen_ui::Enable(m_ctl.ok, false);
}

void CShopDlgBase::Update()
{
    // True here means the wait ended without an answer, so whether the purchase went through is
    // open.
    if (m_wait.Update())
        AskRecord();
}

void CShopDlgBase::AskRecord()
{
    // The coins may have gone or not: the record says which. Not awaited,
    // since the connection may still hold the purchase's reply wait.
    screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
}

// An answer that cannot be read says no more than one that never came, so it gets the same text
// and the same request for the record. The dialog stays open.
void CShopDlgBase::ResultUnknown()
{
    screen_ui::ShowBox(kCloseOnlyBox, CAnswerWait::TimeOutText());
    AskRecord();
}

void CShopDlgBase::OnMessage(CMsg& message)
{
    // Before Initialize there are no controls to fill and no request to answer.
    if (!IsInitialized())
        return;
    switch (message.GetID()) {
    case kMsgFriendListAck: OnFriendList(message); break;
    // The message itself is not read here: the balance comes from the local player's record, which
    // must have been updated from it beforehand.
    case kMsgPlayerInfoAck: ShowChosenRemainder(); break;
    case kMsgShopBuyAck:
        // The form is checked as well as the id, so a gift dialog ignores buy and bill answers and
        // a buying dialog ignores gift answers.
        if (!m_form.gift)
            OnBuyAnswer(message);
        break;
    case kMsgShopBillAck:
        if (!m_form.gift)
            OnBillAnswer(message);
        break;
    case kMsgShopGiftAck:
        if (m_form.gift)
            OnGiftAnswer(message);
        break;
    default: break;
    }
}

void CShopDlgBase::OnFriendList(CMsg& message)
{
    std::int32_t status = 0;
    std::vector<std::string> names;
    // A failed read, a status other than 0 or a missing picker leaves the list as it is.
    if (!player_list_msg::ReadFriendListAck(message, status, names) || status != 0 || !m_ctl.friends)
        return;
    // Appended: the picker keeps what an earlier answer listed.
    const auto& columns = m_ctl.friends->GetColumns();
    for (const std::string& name : names) {
        const std::int32_t row = m_ctl.friends->AddItem(name.c_str());
        // The text is set again with the font of the first column; a row that could not be added
        // or a list without columns is skipped.
        if (row >= 0 && !columns.empty())
            m_ctl.friends->SetItemText(row, 0, name.c_str(), columns[0].font, 0);
    }
    // Once after all rows, since the range depends on their final number.
    m_ctl.friends->UpdateScrollRange();
}

void CShopDlgBase::OnBuyAnswer(CMsg& message)
{
    std::int32_t result = 0;
    // An answer the wait does not claim is dropped before its result is read, so it can neither
    // show a box nor close this dialog.
    if (!m_wait.IsMine(message))
        return;
    if (!shop_msg::ReadResult(message, result)) {
        ResultUnknown();
        return;
    }
    const shop_msg::BoughtGoods goods = shop_msg::GoodsOf(m_record.itemId, m_record.kind, m_form.package);
    screen_ui::ShowBox(kCloseOnlyBox, shop_msg::ShopBuyText(result, goods));
    // Closes on a refusal as well: once the result is known, another attempt starts from a new
    // dialog.
    StartClose();
}

void CShopDlgBase::OnBillAnswer(CMsg& message)
{
    std::int32_t result = 0;
    if (!m_wait.IsMine(message))
        return;
    if (!shop_msg::ReadResult(message, result)) {
        ResultUnknown();
        return;
    }
    screen_ui::ShowBox(kCloseOnlyBox, shop_msg::ShopBillText(result));
    // As with a direct purchase, any readable result ends the dialog.
    StartClose();
}

void CShopDlgBase::OnGiftAnswer(CMsg& message)
{
    std::int32_t result = 0;
    if (!m_wait.IsMine(message))
        return;
    if (!shop_msg::ReadResult(message, result)) {
        ResultUnknown();
        return;
    }
    // The result is known: a refused gift may be mended and sent again.
    screen_ui::Enable(m_ctl.ok, true);
    screen_ui::ShowBox(kCloseOnlyBox, shop_msg::ShopGiftText(result));
    // Only 0 closes the dialog; after a refusal the receiver, title and text stay in their boxes.
    if (result == 0)
        StartClose();
}

// Both flags are false: a single item that is bought, with the member controls left unused.
CShopDlg::CShopDlg(const SCatalogueEntry& record, const IShopHost& shop)
    : CShopDlgBase(AsSet(record), shop, {kLayout, "PlayerName", "ShoppingMap", false, false})
{
}

// Takes the whole set, since the previews and counts are drawn from its members.
CShopPackDlg::CShopPackDlg(const SCatalogueSet& record, const IShopHost& shop)
    : CShopDlgBase(record, shop, {kLayout, "PaiderName", "Friend_List_Map", false, true})
{
}
