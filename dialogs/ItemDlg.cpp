/*
 * Shows the goods in use and the bag, and turns clicks into requests to use, take off, sell or
 * send them. The equipped grid is drawn from the local player's activeItems and the bag grid from
 * m_bagItems, with an offset and a page number for each. Answers come in through OnMessage; after
 * a change of goods the player record and the item list are requested again, and their handlers
 * redraw the grids. Sales, space purchases, banners, searches and invitations run on answer waits,
 * whose time-outs Update polls. The radar, banner and invitation windows exclude one another and
 * disable the main window while open.
 */
#include "dialogs/ItemDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogText.h"
#include "dialogs/ItemMsg.h"
#include "dialogs/MailMsg.h"
#include "dialogs/PlayerListMsg.h"
#include "dialogs/ProfileMsg.h"
#include "game/Banner.h"
#include "game/GameNetHandler.h"
#include "game/ItemInfoMgr.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"
#include "world/DressTable.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using screen_ui::Find;

namespace {

using dialog_ui::G;
using dialog_ui::TwoDigits;

// Box types for ShowBox and Ask. A sale and a space purchase use the OK/Cancel box, taking off the
// double score card uses the Yes/No box.
constexpr int kCloseOnlyBox = 1, kOkCancelBox = 3, kYesNoBox = 4;
// OnSaleAnswer and OnBuySpaceAnswer compare with kResultOk, OnTakeOffAnswer with kResultYes; a
// different result counts as a refusal.
constexpr int kResultOk = 1, kResultYes = 3;

// The label colours the layout leaves to the dialog.
constexpr std::uint32_t kMColour = 0xFFF6C636, kKindColour = 0xFFFFF64D, kNameColour = 0xFFFF8A8A,
                        kLevelColour = 0xFFFFDA89, kExpiryColour = 0xFFA1FCFF;

// GBK.
constexpr std::string_view kKindNames[CItemDlg::kKinds] = {
    "\xc0\xae\xb0\xc8",                         // 喇叭
    "\xc0\xd7\xb4\xef",                         // 雷达
    "\xcf\xfb\xb7\xd1\xbf\xa8",                 // 消费卡
    "\xcc\xe5\xd0\xcd\xd2\xa9\xcd\xe8",         // 体型药丸
    "\xb2\xca\xc9\xab\xc7\xa6\xb1\xca",         // 彩色铅笔
    "\xcb\xab\xb1\xb6\xbb\xfd\xb7\xd6\xbf\xa8", // 双倍积分卡
    "\xb7\xf4\xc9\xab\xd2\xa9\xcd\xe8",         // 肤色药丸
    "\xcc\xd8\xd0\xa7",                         // 特效
    "\xcb\xab\xb1\xb6\xc8\xc8\xc1\xbf\xbf\xa8", // 双倍热量卡
    "\xb7\xbf\xd6\xf7\xbf\xa8",                 // 房主卡
    "\xd2\xfe\xc9\xed\xd2\xa9\xcb\xae",         // 隐身药水
    "\xd0\xc5\xd6\xbd",                         // 信纸
};

// The record's active-item pair of each kind.
constexpr int kKindPairs[CItemDlg::kKinds] = {3, 4, 5, 8, 2, 6, 7, 9, 10, 11, 12, 13};

// Both ends belong to the range, so {100141, 100141, 1} covers a single code. The ranges in the
// table below do not overlap, so their order does not matter to KindOfCode.
struct KindRange {
    std::int32_t first, last;
    int kind;
};
// The items of each kind; kind 7 has none of its own.
constexpr KindRange kKindRanges[] = {
    {100000, 100001, 0}, {100140, 100140, 0}, {100141, 100141, 1}, {100064, 100067, 2}, {100020, 100025, 3},
    {100030, 100034, 3}, {100041, 100041, 3}, {100080, 100084, 3}, {100070, 100072, 4}, {100060, 100063, 5},
    {100002, 100007, 6}, {100035, 100040, 6}, {100085, 100089, 6}, {100410, 100410, 8}, {100420, 100420, 8},
    {100715, 100715, 9}, {100717, 100717, 9}, {100719, 100719, 9}, {100721, 100721, 9}, {100723, 100723, 9},
    {100727, 100728, 10}, {100729, 100733, 11},
};



// The 64-bit parameter takes signed and unsigned 32-bit values without wrapping; a caller that
// wants a signed reading casts before the call.
std::string Decimal(std::int64_t n)
{
    return std::to_string(n);
}

// Gives false without a net handler or when the handler refuses the message. OnSell and
// OnSendInvitation rely on this to expect answers only to what went out.
bool Send(CMsg& message, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

using screen_ui::LocalPlayer;

// Everybody's banners come as the answer to a banner sent: the player's
// own, and a refusal, which only the sender is told.
bool AnswersOwnBanner(CMsg& message)
{
    item_msg::SBannerAnswer answer;
    if (!item_msg::ReadBannerAck(message, answer))
        return false;
    const SUserInfo* local = LocalPlayer();
    // A refusal is taken without looking at the sender. With status 0 the sender must equal the
    // local nickname exactly, and without a local player there is no match.
    return answer.status != 0 || (local && answer.sender == local->nickname);
}

// The bag buys its own space only: another kind's answer is the wardrobe's.
bool AnswersBagSpace(CMsg& message)
{
    item_msg::SBagExpand answer;
    return item_msg::ReadBagExpandAck(message, answer) && answer.spaceKind == std::int32_t(CItemDlg::kBagSpaceKind);
}

// The bag's sale and space purchase, which outlive each bag dialog. Never
// destroyed, so that none outlives at exit the line it stands in.
CAnswerWait& BagWait(int which)
{
    static CAnswerWait* const waits = new CAnswerWait[2];
    // There is no bounds check: only kSaleWait and kExpandWait are valid here.
    return waits[which];
}
constexpr int kSaleWait = 0, kExpandWait = 1;

// The box that stood while the answer was awaited.
void CloseWaitBox()
{
    // This closes whichever dialog is on top, so it may run only when the wait was still running
    // as the answer came; after a time-out it would hit some other dialog.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseTopDialog();
}

// A null pointer or a control of another type fails the cast and is passed over, so callers can
// hand in the result of Find untested.
void SetChecked(CCtlBase* control, bool checked)
{
    if (auto* button = dynamic_cast<CCtl3StateButton*>(control))
        button->SetTicked(checked);
}

void SetMultiLine(CCtlLabel* label)
{
    // Only the single-line bit is cleared and both alignments are handed back as they were. With
    // DT_SINGLELINE set, the line break that ShowDetails puts into the expiry text would not start
    // a new line.
    if (label)
        label->SetFormat(label->GetHorizontalFormat(), label->GetVerticalFormat(),
                         label->GetLineFormat() & ~std::int32_t(DT_SINGLELINE));
}

void SetColour(const char* name, std::uint32_t colour)
{
    if (auto* label = Find<CCtlLabel>(name))
        label->SetTextColour(colour);
}

void ShowAndEnable(CCtlBase* control, bool on)
{
    screen_ui::Show(control, on);
    screen_ui::Enable(control, on);
}

} // namespace

// A kind outside the table gives an empty view. DrawEquipped counts on that for cells beyond the
// last kind.
std::string_view CItemDlg::KindName(int kind)
{
    return kind >= 0 && kind < kKinds ? kKindNames[kind] : std::string_view();
}

// Looks for the first range that holds the code: 100037 lies in 100035 to 100040 and gives 6. A
// code outside the ranges gives 0, which is also a real kind, so the result cannot tell an unknown
// code from kind 0.
int CItemDlg::KindOfCode(std::int32_t code)
{
    for (const KindRange& range : kKindRanges)
        if (code >= range.first && code <= range.last)
            return range.kind;
    return 0;
}

// Translates a kind into an index of the record's activeItems, for example kind 3 into 8. The -1
// for a bad kind must not be used as an index, so callers test the kind first.
int CItemDlg::PairOfKind(int kind)
{
    return kind >= 0 && kind < kKinds ? kKindPairs[kind] : -1;
}

// Texts for the refusals of a use request. A status without a case here gives an empty string;
// OnEquipAnswer keeps -1 away and shows no box for it.
std::string CItemDlg::EquipFailureText(std::int32_t status)
{
    switch (status) {
    case -2: return G("尚未达到物品装备等级");
    case -3: return G("没有该物品的信息");
    case -4: return G("物品栏位已满");
    case -5: return G("不能装备异性服装");
    case -6: return G("日卡只能在凌晨5:00-晚上17:00之间使用");
    case -7: return G("夜卡只能在晚上17:00-凌晨5:00之间使用");
    case -9: return G("您不是族长，不能使用家族扩展卡");
    case -10: return G("您的家族人口已足够多，无法再用此扩充卡扩充");
    case -11: return G("数据库错误");
    default: return std::string();
    }
}

// The sum is formed in 64 bits and then held to the unsigned range: 500 with a change of -1000
// gives 0 instead of wrapping to a huge balance, and 4294967295 plus 10 stays 4294967295.
std::uint32_t CItemDlg::AddToBalance(std::uint32_t balance, std::int64_t change)
{
    const std::int64_t sum = std::int64_t(balance) + change;
    return std::uint32_t(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::string CItemDlg::SaleQuestion(const std::string& name, std::int32_t price)
{
    return name + G("出售价格：") + Decimal(price) + G("G币");
}

// The sale and space waits come from BagWait and are shared by successive bags, so a request still
// owed from an earlier bag keeps its button off in this one.
CItemDlg::CItemDlg() : m_saleWait(BagWait(kSaleWait)), m_expandWait(BagWait(kExpandWait))
{
    // The bag opens and closes as the lobby's other large dialogs do.
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CItemDlg::~CItemDlg()
{
    // Still owed, a request is no longer timed by a bag that has gone: the
    // next bag only holds it back until its answer comes.
    m_saleWait.End();
    m_expandWait.End();
    // An open question holds this dialog and one of its handlers; it is dropped here so that a
    // later click cannot call into a bag that no longer exists.
    dialog_ui::DropConfirmation(this, m_boxAnswer);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

// Finds the controls, attaches the handlers and leaves both grids empty. The item list is not
// requested here but in Show, so the bag paging stays off until OnItemList switches it on.
void CItemDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;

    const auto numbered = [](const char* stem, int i) { return stem + std::to_string(i); };
    // Control names count from 1 and the arrays from 0: cell 0 belongs to "ItemEquipped1". Any of
    // the pointers may stay null if the layout lacks the control, hence the tests here and later.
    for (int i = 0; i < kCells; ++i) {
        m_equippedViews[std::size_t(i)] = Find<CCtlAvtShow>(numbered("ItemEquipped", i + 1));
        m_equippedButtons[std::size_t(i)] = Find(numbered("ItemEquippedButton", i + 1));
        m_kindLabels[std::size_t(i)] = Find<CCtlLabel>(numbered("ItemEquippedCate", i + 1));
        m_bagViews[std::size_t(i)] = Find<CCtlAvtShow>(numbered("CabinetItem", i + 1));
        m_bagButtons[std::size_t(i)] = Find(numbered("CabinetButton", i + 1));
        m_inUseFlags[std::size_t(i)] = Find(numbered("EquipFlagBack", i + 1));
        if (CCtlLabel* label = m_kindLabels[std::size_t(i)])
            label->SetTextColour(kKindColour);
        if (CCtlBase* button = m_equippedButtons[std::size_t(i)]) {
            button->GetDoubleClickList().Add(MakeDelegate(this, &CItemDlg::OnEquippedDoubleClick));
            // DrawEquipped enables the button only while its cell shows an item.
            button->SetEnabled(false);
        }
        if (CCtlBase* button = m_bagButtons[std::size_t(i)]) {
            button->GetClickList().Add(MakeDelegate(this, &CItemDlg::OnCellClick));
            button->GetDoubleClickList().Add(MakeDelegate(this, &CItemDlg::OnCellDoubleClick));
        }
        screen_ui::Show(m_inUseFlags[std::size_t(i)], false);
    }
    m_selectedView = Find<CCtlAvtShow>("ItemSel");
    // The buttons over the grids take the clicks.
    for (const auto* views : {&m_equippedViews, &m_bagViews})
        for (CCtlAvtShow* view : *views)
            if (view) {
                view->SetEnabled(false);
                view->SetViewMode(0);
            }
    if (m_selectedView)
        m_selectedView->SetViewMode(0);

    m_charBack = Find("CharBackEquipped");
    m_listBack = Find("ListBackEquipped");
    m_charBackButton = Find("ButtonCharBack");
    m_listBackButton = Find("ButtonListBack");
    for (CCtlBase* picture : {m_charBack, m_listBack})
        screen_ui::Enable(picture, false);
    for (CCtlBase* button : {m_charBackButton, m_listBackButton})
        if (button)
            button->GetDoubleClickList().Add(MakeDelegate(this, &CItemDlg::OnBackgroundDoubleClick));
    // The currency pictures are shown by ShowDetails and the two card pictures by
    // OpenInvitationWindow, as the item at hand requires.
    for (const char* name : {"BirthDayCard", "BirthDayCard2", "MoneyGPic", "MoneyMPic"})
        screen_ui::Show(Find(name), false);

    // Attaches the handler and hands back the control, so one call serves both those who keep the
    // pointer and those who ignore it. A missing control gives null and no handler.
    const auto click = [this](const char* name, void (CItemDlg::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    // The use windows, closed.
    m_mainWindow = Find("WinItemMain");
    m_radarWindow = Find("WinRadarUse");
    m_bannerWindow = Find("WinBannerUse");
    m_pickWindow = Find("ReportListWin");
    m_pickList = Find<CCtlReportList>("BannerObjList");
    m_invitationWindow = Find("WinInvitation");
    if ((m_inviteList = Find<CCtlReportList>("InviteFriendList"))) {
        // With multiple selection a click toggles a row, and OnInviteToggle keeps the count of
        // chosen friends in step.
        m_inviteList->SetMultiSelect(true);
        m_inviteList->GetSelectList().Add(MakeDelegate(this, &CItemDlg::OnInviteToggle));
    }
    // The cast gives all entries of the braced list the same type, without which the loop would
    // not compile.
    for (CCtlBase* window : {m_radarWindow, m_bannerWindow, m_pickWindow, static_cast<CCtlBase*>(m_pickList),
                             Find("Win1"), Find("Win2"), m_invitationWindow})
        ShowAndEnable(window, false);
    click("InviteAll", &CItemDlg::OnInviteAll);
    click("SendInvitation", &CItemDlg::OnSendInvitation);
    click("CloseInvitation", &CItemDlg::OnCloseInvitation);
    click("CloseInvitation1", &CItemDlg::OnCloseInvitation);
    screen_ui::SetText("InvitationReceiver", G("0 位好友"));
    // Every equipped cell gets the handler, because paging changes which cell holds the radar;
    // OnEquippedRightDown ignores the other kinds.
    for (CCtlBase* button : m_equippedButtons)
        if (button)
            button->GetRightDownList().Add(MakeDelegate(this, &CItemDlg::OnEquippedRightDown));
    m_useRadarButton = click("UseRadar", &CItemDlg::OnUseRadar);
    click("CloseRadar", &CItemDlg::OnCloseRadar);
    click("BannerObj", &CItemDlg::OnBannerObj);
    click("SendBanner", &CItemDlg::OnSendBanner);
    click("CloseBanner", &CItemDlg::OnCloseBanner);
    if (m_pickList)
        m_pickList->GetSelectList().Add(MakeDelegate(this, &CItemDlg::OnBannerPick));
    // -1 means that no use window holds an item. The send handlers refuse to work in that state.
    m_slotInUse = -1;
    m_bannerKind = kNoBanner;
    m_closeControl = click("Close", &CItemDlg::OnCloseButton);
    click("ItemEquippedPageUp", &CItemDlg::OnEquippedPageUp);
    click("ItemEquippedPageDown", &CItemDlg::OnEquippedPageDown);
    m_bagPageUp = click("ItemPageUp", &CItemDlg::OnBagPageUp);
    m_bagPageDown = click("ItemPageDown", &CItemDlg::OnBagPageDown);
    m_sellButton = click("SellItem", &CItemDlg::OnSell);
    m_buySpaceButton = click("BuyItemSlot", &CItemDlg::OnBuySpace);
    m_equippedCurrentPage = Find<CCtlNumLabel>("ItemEquippedCurrentPage");
    m_equippedTotalPage = Find<CCtlNumLabel>("ItemEquippedTotalPage");
    if (m_equippedCurrentPage)
        m_equippedCurrentPage->SetNumber(1);
    if (m_equippedTotalPage)
        m_equippedTotalPage->SetNumber(kEquippedPages);

    SetColour("Money_M", kMColour);
    SetColour("ItemName", kNameColour);
    SetColour("LimitLevel", kLevelColour);
    SetColour("LimitTime", kExpiryColour);
    SetMultiLine(Find<CCtlLabel>("LimitTime"));
    SetMultiLine(Find<CCtlLabel>("ItemDesc"));
    ShowMoney();

    // The previews' item skeleton, in every cell from the start.
    const std::string callers = GetArcFolder();
    // The archive folder is shared state. It points to the item folder just for these loads and is
    // put back afterwards, or the next reader would look in the wrong place.
    SetArcFolder(kItemFolder);
    for (const auto* views : {&m_equippedViews, &m_bagViews})
        for (CCtlAvtShow* view : *views)
            if (view)
                view->SetModelFromFile(kItemModel, true);
    if (m_selectedView)
        m_selectedView->SetModelFromFile(kItemModel, true);
    SetArcFolder(callers);

    m_kindOffset = 0;
    m_equippedPage = 1;
    // The first page of kind names is shown at once, before a player record or an item list has
    // arrived.
    for (int k = 0; k < kCells; ++k)
        if (CCtlLabel* label = m_kindLabels[std::size_t(k)])
            label->SetText(std::string(KindName(k)));

    m_bagOffset = 0;
    m_bagPage = 1;
    const SUserInfo* local = LocalPlayer();
    // The number of pages follows from the bag space bought, not from the number of items, so
    // empty pages can be reached. Without a local player the count for no extra space is used.
    m_bagPages = BagPageCount(local ? local->bagExpansion1 : 0);
    m_selected = -1;
    screen_ui::SetText("ItemCurrentPage", TwoDigits(1));
    screen_ui::SetText("ItemTotalPage", TwoDigits(m_bagPages));

    m_descriptions = CItemInfoMgr::ReadDescriptions();
    // The answer fills both the banner's pick list and the invitation list, see OnFriendList.
    screen_ui::SendEmpty(kMsgFriendListReq, true);

    screen_ui::Enable(m_bagPageUp, false);
    screen_ui::Enable(m_bagPageDown, false);
    // -1 says that no item was used yet, so the next player record leaves the equipped page where
    // it is.
    m_lastUsedCode = -1;
    ClearCells();
}

// Asks for the item list on each showing, so the bag is refilled by OnItemList rather than
// trusting what it held before. The previews that Hide switched off come back here.
void CItemDlg::Show()
{
    screen_ui::SendEmpty(kMsgItemListReq, true);
    for (const auto* views : {&m_equippedViews, &m_bagViews})
        for (CCtlAvtShow* view : *views)
            screen_ui::Show(view, true);
    screen_ui::Show(m_selectedView, true);
}

void CItemDlg::Hide()
{
    for (const auto* views : {&m_equippedViews, &m_bagViews})
        for (CCtlAvtShow* view : *views)
            screen_ui::Show(view, false);
    screen_ui::Show(m_selectedView, false);
}

// Some of these ids also answer requests made elsewhere, so the handlers decide for themselves
// whether a message concerns the bag; ids without a case are ignored.
void CItemDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgPlayerInfoAck: OnPlayerInfo(message); break;
    case kMsgItemSellConfirmAck: OnSellConfirm(message); break;
    case kMsgItemSellPriceAck: OnSellPrice(message); break;
    case kMsgItemListAck: OnItemList(message); break;
    case kMsgItemEquipAck: OnEquipAnswer(message); break;
    case kMsgBagExpandAck: OnBagExpand(message); break;
    case kMsgFriendListAck: OnFriendList(message); break;
    case kMsgRadarSearchAck: OnRadarAnswer(message); break;
    case kMsgBannerAck: OnBannerAnswer(message); break;
    case kMsgMailSendAck: OnMailAnswer(message); break;
    default: break;
    }
}

void CItemDlg::OnCloseButton(int, CCtlBase*, std::uint32_t)
{
    StartClose();
}

// --- the previews

void CItemDlg::EmptyPreview(CCtlAvtShow* view)
{
    if (view)
        view->ShowItem(CCtlAvtShow::kNoItem, true);
}

void CItemDlg::ShowPreview(CCtlAvtShow* view, std::int32_t code)
{
    if (!view)
        return;
    // The preview sets the archive and picture folders it reads from.
    const std::string callers = GetArcFolder();
    CUIFolderScope folder(CurrentUIFolder());
    // The scope object above puts the picture folder back on leaving the method; the archive
    // folder has no such guard and is restored by hand in the next line.
    view->ShowItem(code, true);
    SetArcFolder(callers);
}

// Shows the background in use for one pair and enables its button. DrawEquipped hides the picture
// and disables the button beforehand, so each early return leaves the background off.
void CItemDlg::ShowBackground(int pair, const char* folder, CCtlBase* picture, CCtlBase* button)
{
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    const std::int32_t code = local->activeItems[std::size_t(pair)].code;
    auto* still = dynamic_cast<CCtlStatic*>(picture);
    CEftAnimation* frames = still ? still->GetBackground() : nullptr;
    if (code == kNoItem || !frames)
        return;
    CUIFolderScope scope(folder);
    frames->SetAnimation(GetDressTable().Find(code).modelFile);
    screen_ui::Show(picture, true);
    screen_ui::Enable(button, true);
}

// --- the grids

void CItemDlg::DrawEquipped()
{
    // Everything is switched off before anything is drawn, so goods taken off since the last
    // drawing disappear. The kind names are set before the local player is needed and therefore
    // appear even without one.
    for (int k = 0; k < kCells; ++k) {
        screen_ui::Enable(m_equippedButtons[std::size_t(k)], false);
        EmptyPreview(m_equippedViews[std::size_t(k)]);
        if (CCtlLabel* label = m_kindLabels[std::size_t(k)])
            label->SetText("");
    }
    for (CCtlBase* picture : {m_charBack, m_listBack})
        screen_ui::Show(picture, false);
    for (CCtlBase* button : {m_charBackButton, m_listBackButton})
        screen_ui::Enable(button, false);
    for (int k = 0; k < kCells; ++k)
        if (CCtlLabel* label = m_kindLabels[std::size_t(k)])
            label->SetText(std::string(KindName(m_kindOffset + k)));
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    ShowBackground(kCharBackPair, "Item2D_Pack\\", m_charBack, m_charBackButton);
    ShowBackground(kListBackPair, "Item2D_PackUse\\", m_listBack, m_listBackButton);
    for (int k = 0; k < kCells; ++k) {
        const int kind = m_kindOffset + k;
        // The last page can have more cells than there are kinds left; PairOfKind would give -1
        // for these, which must not become an index.
        if (kind >= kKinds)
            continue;
        const std::int32_t code = local->activeItems[std::size_t(PairOfKind(kind))].code;
        CCtlAvtShow* view = m_equippedViews[std::size_t(k)];
        if (code == kNoItem || !view)
            continue;
        // Effects are shown as a flat picture named by the dress table, not as an item preview.
        // The preview is emptied first, so nothing of an earlier item stays under the picture.
        if (kind == kEffectKind) {
            EmptyPreview(view);
            CUIFolderScope folder("Item2D_Pack\\");
            view->SetPicture(GetDressTable().Find(code).viewName.c_str());
        } else {
            ShowPreview(view, code);
        }
        screen_ui::Enable(m_equippedButtons[std::size_t(k)], true);
    }
}

// Switches off the buttons, previews and in-use flags but leaves the ticks alone; those belong to
// UncheckCells.
void CItemDlg::ClearCells()
{
    for (int i = 0; i < kCells; ++i) {
        screen_ui::Enable(m_bagButtons[std::size_t(i)], false);
        EmptyPreview(m_bagViews[std::size_t(i)]);
        screen_ui::Show(m_inUseFlags[std::size_t(i)], false);
    }
}

// Only switches cells on and never off, so ClearCells has to run before it; otherwise a page with
// fewer items would keep goods of the page before.
void CItemDlg::DrawBagPage()
{
    // A page beyond the last item is legitimate, since pages count space and not items. It simply
    // stays empty.
    if (!LocalPlayer() || m_bagOffset < 0 || std::size_t(m_bagOffset) >= m_bagItems.size())
        return;
    // With 30 items and an offset of 24 there are 6 left, and the loop runs over 6 or kCells
    // cells, whichever is less.
    const int shown = int(std::min<std::size_t>(kCells, m_bagItems.size() - std::size_t(m_bagOffset)));
    for (int i = 0; i < shown; ++i) {
        const SItemSlot& item = m_bagItems[std::size_t(m_bagOffset + i)];
        if (item.itemCode == kNoItem)
            continue;
        screen_ui::Enable(m_bagButtons[std::size_t(i)], true);
        ShowPreview(m_bagViews[std::size_t(i)], item.itemCode);
        if (IsInUse(item))
            screen_ui::Show(m_inUseFlags[std::size_t(i)], true);
    }
}

void CItemDlg::ShowBagPage()
{
    ClearCells();
    DrawBagPage();
    screen_ui::SetText("ItemCurrentPage", TwoDigits(m_bagPage));
    UncheckCells();
    // m_selected is an index into the whole bag, so the selection survives paging and its tick
    // returns with its page. The offset is a multiple of kCells, so the remainder is the cell: a
    // selection of m_bagOffset + 2 ticks cell 2.
    if (m_selected >= m_bagOffset && m_selected < m_bagOffset + kCells)
        SetChecked(m_bagButtons[std::size_t(m_selected % kCells)], true);
}

void CItemDlg::UncheckCells()
{
    for (CCtlBase* button : m_bagButtons)
        SetChecked(button, false);
}

// Finds the cell of a clicked button, or -1. The test for a null sender matters because controls
// missing from the layout leave null entries, which a null sender would match.
int CItemDlg::CellOf(CCtlBase* sender, const std::array<CCtlBase*, kCells>& cells) const
{
    for (int i = 0; i < kCells; ++i)
        if (sender && cells[std::size_t(i)] == sender)
            return i;
    return -1;
}

// An item is in use when a pair of the local record names its slot. Pairs without an item carry
// kNoSlot and are left out, so they cannot match by accident.
bool CItemDlg::IsInUse(const SItemSlot& item) const
{
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return false;
    return std::any_of(local->activeItems.begin(), local->activeItems.end(),
                       [&](const SActiveItem& pair) { return pair.slot != kNoSlot && pair.slot == item.slot; });
}

// The pointer leads into m_bagItems and is good only until the next insertion or removal there.
SItemSlot* CItemDlg::FindBySlot(std::uint16_t slot)
{
    const auto it = std::find_if(m_bagItems.begin(), m_bagItems.end(),
                                 [&](const SItemSlot& item) { return item.slot == slot; });
    return it == m_bagItems.end() ? nullptr : &*it;
}

void CItemDlg::ApplyActiveCodes(SUserInfo& local)
{
    // The whole list, as the lobby reads it: a good in use may lie outside
    // the bag's slots. The bag's own items are the newer where both hold
    // a slot, an answer to a use having changed them first.
    if (const CItemSlotList* items = CItemSlotList::GetInstance())
        screen_ui::FillActiveCodes(local, {&items->Items(), &m_bagItems});
    else
        screen_ui::FillActiveCodes(local, {&m_bagItems});
}

// --- paging

void CItemDlg::OnEquippedPageUp(int, CCtlBase*, std::uint32_t)
{
    // The equipped pages run in a circle: up from page 1 leads to the last page. The offset is
    // derived from the page, so page 1 starts at kind 0 and page 2 at kind kCells.
    m_equippedPage = m_equippedPage <= 1 ? kEquippedPages : m_equippedPage - 1;
    m_kindOffset = (m_equippedPage - 1) * kCells;
    if (m_equippedCurrentPage)
        m_equippedCurrentPage->SetNumber(m_equippedPage);
    DrawEquipped();
}

void CItemDlg::OnEquippedPageDown(int, CCtlBase*, std::uint32_t)
{
    // The same circle in the other direction: down from the last page leads to page 1 and offset
    // 0.
    m_equippedPage = m_equippedPage >= kEquippedPages ? 1 : m_equippedPage + 1;
    m_kindOffset = (m_equippedPage - 1) * kCells;
    if (m_equippedCurrentPage)
        m_equippedCurrentPage->SetNumber(m_equippedPage);
    DrawEquipped();
}

void CItemDlg::OnBagPageUp(int, CCtlBase*, std::uint32_t)
{
    // The bag stops at its first page instead of going round. Offset and page must move together,
    // since DrawBagPage uses the one and the label the other: the offset is (page - 1) * kCells.
    if (m_bagPage <= 1)
        return;
    m_bagOffset -= kCells;
    --m_bagPage;
    ShowBagPage();
}

void CItemDlg::OnBagPageDown(int, CCtlBase*, std::uint32_t)
{
    // The limit is m_bagPages, which OnBagExpand raises when space is bought, so new pages can be
    // reached without reopening the bag.
    if (m_bagPage >= m_bagPages)
        return;
    m_bagOffset += kCells;
    ++m_bagPage;
    ShowBagPage();
}

// --- the details

void CItemDlg::ClearDetails()
{
    // Clears only what is shown; m_selected stays as it is, so a caller that wants to drop the
    // selection must do that itself.
    screen_ui::Show(Find("MoneyGPic"), false);
    screen_ui::Show(Find("MoneyMPic"), false);
    for (const char* name : {"ItemAmount", "ItemName", "LimitLevel", "LimitTime", "ItemDesc"})
        screen_ui::SetText(name, "");
    EmptyPreview(m_selectedView);
}

void CItemDlg::ShowDetails(const SItemSlot& item)
{
    ShowPreview(m_selectedView, item.itemCode);
    // The byte after the expiry text is the item's currency.
    if (item.tipKind == 1)
        screen_ui::Show(Find("MoneyMPic"), true);
    else if (item.tipKind == 0)
        screen_ui::Show(Find("MoneyGPic"), true);
    screen_ui::SetText("ItemName", item.name);
    // An amount of -1 marks an uncounted item and shows nothing; 3 is shown as "X3".
    screen_ui::SetText("ItemAmount", item.amount == -1 ? std::string() : "X" + Decimal(item.amount));
    screen_ui::SetText("LimitLevel", G("等级限制：") + Decimal(item.levelLimit) + G("级"));
    screen_ui::SetText("LimitTime", G("到期时间：\r\n") + item.expiryText);
    const auto description = m_descriptions.find(std::uint32_t(item.itemCode));
    // An item without a description gets an empty text, which also removes the one shown before.
    screen_ui::SetText("ItemDesc", description == m_descriptions.end() ? std::string() : description->second);
}

// Reads the balances from the local record, so a handler that changes the record has to do so
// before calling this.
void CItemDlg::ShowMoney()
{
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    screen_ui::SetText("NickName", local->nickname);
    screen_ui::SetText("Money_M", Decimal(std::int32_t(local->mCoins)));
    screen_ui::SetText("Money_G", Decimal(std::int32_t(local->gCoins)));
    screen_ui::SetText("Money_P", Decimal(std::int32_t(local->pPoints)));
}

// --- the player's actions

void CItemDlg::OnCellClick(int, CCtlBase* sender, std::uint32_t)
{
    const int cell = CellOf(sender, m_bagButtons);
    if (cell < 0)
        return;
    ClearDetails();
    UncheckCells();
    SetChecked(m_bagButtons[std::size_t(cell)], true);
    // The selection is stored as a bag index, not as a cell, so that it still means the same item
    // after paging. It may lie past the last item, which is why OnSell checks it again.
    m_selected = m_bagOffset + cell;
    if (std::size_t(m_selected) < m_bagItems.size())
        ShowDetails(m_bagItems[std::size_t(m_selected)]);
}

void CItemDlg::OnCellDoubleClick(CCtlBase* sender, std::uint32_t)
{
    const int cell = CellOf(sender, m_bagButtons);
    const std::size_t index = std::size_t(m_bagOffset + cell);
    // The cell is tested first: for -1 the index computed above is meaningless and must not reach
    // the vector.
    if (cell < 0 || index >= m_bagItems.size())
        return;
    // A copy: a window or box may come and go before the request.
    const SItemSlot item = m_bagItems[index];
    UseItem(item);
}

// Banners and cards open a window and are sent from there; the rest go to the server at once. The
// equip request carries only a slot and serves for putting on as well as taking off, hence
// SendTakeOff for a plain use.
void CItemDlg::UseItem(const SItemSlot& item)
{
    switch (item.itemCode) {
    case kConfessionBanner:
    case kWeddingBanner:
    case kSummonBanner:
    case kGrudgeBanner:
    case kBirthdayBanner:
        OpenBannerWindow(item);
        return;
    case kWeddingCard:
    case kBirthdayCard:
        OpenInvitationWindow(item);
        return;
    default: break;
    }
    const SUserInfo* local = LocalPlayer();
    // Kept for two later answers: OnEquipAnswer looks for the online time item, and OnPlayerInfo
    // turns to the page of the kind that was used.
    m_lastUsedCode = item.itemCode;
    // This slot holds the double score card in use, and using it again would take it off. The card
    // is lost by that, so the player is asked first.
    if (local && local->activeItems[kDoubleScorePair].slot != kNoSlot &&
        local->activeItems[kDoubleScorePair].slot == item.slot) {
        AskTakeOff(item.slot);
        return;
    }
    SendTakeOff(item.slot);
}

void CItemDlg::SendTakeOff(std::uint16_t slot)
{
    CMsg request;
    item_msg::WriteItemEquipReq(request, slot);
    Send(request, true);
}

void CItemDlg::AskTakeOff(std::uint16_t slot)
{
    // The request is written before the question and kept in a member, so a yes concerns this slot
    // even if the lists change while the box is open.
    item_msg::WriteItemEquipReq(m_takeOffRequest, slot);
    Ask(kYesNoBox, G("经验翻倍卡取下后即消失，是否确定取下经验翻倍卡？"), &CItemDlg::OnTakeOffAnswer);
}

void CItemDlg::OnTakeOffAnswer(int result)
{
    // The box is gone once it has answered. Clearing the handler keeps Ask and the destructor from
    // trying to drop it again.
    m_boxAnswer = nullptr;
    if (result == kResultYes)
        Send(m_takeOffRequest, true);
}

void CItemDlg::OnEquippedDoubleClick(CCtlBase* sender, std::uint32_t)
{
    const int cell = CellOf(sender, m_equippedButtons);
    const int kind = m_kindOffset + cell;
    const SUserInfo* local = LocalPlayer();
    // For a sender that is no cell, the kind computed above would be one before the page, so the
    // cell is tested before the kind is used.
    if (cell < 0 || kind >= kKinds || !local)
        return;
    const std::uint16_t slot = local->activeItems[std::size_t(PairOfKind(kind))].slot;
    if (slot == kNoSlot)
        return;
    // The clicked cell already tells the kind, so no slots need comparing as in UseItem.
    if (kind == kDoubleScoreKind)
        AskTakeOff(slot);
    else
        SendTakeOff(slot);
}

void CItemDlg::OnBackgroundDoubleClick(CCtlBase* sender, std::uint32_t)
{
    const SUserInfo* local = LocalPlayer();
    if (!local || !sender)
        return;
    // One handler serves both background buttons, and the sender picks the pair. Another sender
    // gives -1 and is refused before the index is used.
    const int pair = sender == m_charBackButton ? kCharBackPair : sender == m_listBackButton ? kListBackPair : -1;
    if (pair < 0 || local->activeItems[std::size_t(pair)].slot == kNoSlot)
        return;
    SendTakeOff(local->activeItems[std::size_t(pair)].slot);
}

// A sale takes four steps: this method asks for the price, OnSellPrice shows it as a question,
// OnSaleAnswer sends the sale and OnSellConfirm removes the item and credits the coins. No new
// sale starts while an earlier one is owed its answer.
void CItemDlg::OnSell(int, CCtlBase*, std::uint32_t)
{
    if (m_saleWait.IsOwed() || m_selected < 0 || std::size_t(m_selected) >= m_bagItems.size())
        return;
    const SItemSlot& item = m_bagItems[std::size_t(m_selected)];
    if (IsInUse(item)) {
        screen_ui::ShowBox(kCloseOnlyBox, G("该物品正在装备中，不可出售"));
        return;
    }
    CMsg quote;
    item_msg::WriteItemSellPriceReq(quote, item.slot);
    // The sale, when the player agrees to the price, is of this item: the
    // lists that may arrive meanwhile move the selection, not the quote.
    item_msg::WriteItemSellConfirmReq(m_saleRequest, item.slot);
    // OnSellPrice accepts a price only while this is set, so a quote that could not be sent leaves
    // no sale open.
    m_saleQuoted = Send(quote, true);
}

void CItemDlg::OnSaleAnswer(int result)
{
    m_boxAnswer = nullptr;
    if (result != kResultOk) {
        // A refusal forgets the price and the quote; the prepared request stays unused until the
        // next quote overwrites it.
        m_sellPrice = 0;
        m_saleQuoted = false;
        return;
    }
    // The request was written by OnSell for the quoted slot. m_sellPrice is kept, because
    // OnSellConfirm credits it.
    m_saleWait.Send(m_saleRequest, kMsgItemSellConfirmAck, G("请稍候"));
    EnableTrade();
    m_saleQuoted = false;
    // The index would point to a different item once the sold one leaves the list, so the
    // selection is dropped now.
    m_selected = -1;
    UncheckCells();
}

void CItemDlg::OnBuySpace(int, CCtlBase*, std::uint32_t)
{
    if (m_expandWait.IsOwed())
        return;
    // Written before the question, so OnBuySpaceAnswer only has to send it.
    item_msg::WriteBagExpandReq(m_expandRequest, kBagSpaceKind);
    Ask(kOkCancelBox, G("是否花费1000G币扩充空间？"), &CItemDlg::OnBuySpaceAnswer);
}

void CItemDlg::OnBuySpaceAnswer(int result)
{
    m_boxAnswer = nullptr;
    if (result != kResultOk)
        return;
    // Purchases for other kinds of space are answered under the same id; the filter keeps them
    // from ending this wait.
    m_expandWait.Send(m_expandRequest, kMsgBagExpandAck, G("请稍候"), nullptr, AnswersBagSpace);
    EnableTrade();
}

// Goes by what is owed, not by what is still being waited for: after a time-out the button stays
// off until the late answer has come, so the same purchase or sale is not sent twice.
void CItemDlg::EnableTrade()
{
    screen_ui::Enable(m_sellButton, !m_saleWait.IsOwed());
    screen_ui::Enable(m_buySpaceButton, !m_expandWait.IsOwed());
}

void CItemDlg::Ask(int type, const std::string& text, Answer answer)
{
    // The box that this one replaces goes with its answer.
    dialog_ui::DropConfirmation(this, m_boxAnswer);
    m_boxAnswer = nullptr;
    // The handler is remembered only if a box really opened, so m_boxAnswer is non-null exactly
    // while there is a question to drop.
    if (dialog_ui::AskConfirmation(text, this, answer, type))
        m_boxAnswer = answer;
}

// --- the server's answers

void CItemDlg::OnPlayerInfo(CMsg& message)
{
    std::int32_t status = 0;
    SUserInfo* local = LocalPlayer();
    if (!item_msg::ReadPlayerInfoStatus(message, status) || status != 0 || !local)
        return;
    // The codes must be filled in before DrawEquipped, which draws from them.
    ApplyActiveCodes(*local);
    // The record settles what a sale or purchase whose answer was lost
    // did to the money.
    ShowMoney();
    if (m_lastUsedCode != -1) {
        const int kind = KindOfCode(m_lastUsedCode);
        // If the used item's kind is not on the visible page, the page that holds it is shown.
        // Integer division finds it: kind kCells gives offset kCells and page 2. A code without a
        // range counts as kind 0 and leads to page 1.
        if (kind < m_kindOffset || kind >= m_kindOffset + kCells) {
            m_kindOffset = kCells * (kind / kCells);
            m_equippedPage = m_kindOffset / kCells + 1;
            if (m_equippedCurrentPage)
                m_equippedCurrentPage->SetNumber(m_equippedPage);
        }
        // The turn happens once per use; later records leave the page to the player.
        m_lastUsedCode = -1;
    }
    DrawEquipped();
    // The bag is redrawn as well, because its in-use flags depend on the slots in the record.
    ClearCells();
    DrawBagPage();
}

// Replaces the whole bag with the list received. Cards are counted over all entries, including
// those outside the bag's slots, and only then are the bag's own entries picked out.
void CItemDlg::OnItemList(CMsg& message)
{
    std::vector<SItemSlot> items = CItemSlotList::ReadItemList(message);
    m_bagItems.clear();
    std::uint16_t wedding = 0, birthday = 0;
    for (SItemSlot& item : items) {
        // An uncounted card (-1) is no stack of 65535.
        const std::uint16_t amount = item.amount > 0 ? std::uint16_t(item.amount) : 0;
        // Stacks are added up: amounts of 5, -1 and 3 give 8 cards.
        if (item.itemCode == kWeddingCard)
            wedding = std::uint16_t(wedding + amount);
        else if (item.itemCode == kBirthdayCard)
            birthday = std::uint16_t(birthday + amount);
        // Moving the item out comes last, after its code and amount were read.
        if (item_msg::IsBagSlot(item.slot))
            m_bagItems.push_back(std::move(item));
    }
    m_weddingCards = wedding;
    m_birthdayCards = birthday;
    DrawEquipped();
    ClearCells();
    DrawBagPage();
    screen_ui::Enable(m_bagPageUp, true);
    screen_ui::Enable(m_bagPageDown, true);
}

// Merges the changed slots into the bag without drawing; the two requests at the end bring the
// record and the list, whose handlers redraw both grids.
void CItemDlg::OnEquipAnswer(CMsg& message)
{
    std::int32_t status = 0;
    std::vector<SItemSlot> changes;
    if (!item_msg::ReadItemEquipAck(message, status, changes))
        return;
    if (status != 0) {
        // Status -1 is a refusal without a message to the player.
        if (status != -1)
            screen_ui::ShowBox(kCloseOnlyBox, EquipFailureText(status));
        return;
    }
    for (SItemSlot& change : changes) {
        if (!item_msg::IsBagSlot(change.slot))
            continue;
        SItemSlot* item = FindBySlot(change.slot);
        // An entry without an item means that the slot was emptied. If the bag did not hold the
        // slot anyway, there is nothing to do.
        if (change.itemCode == kNoItem) {
            if (item)
                m_bagItems.erase(m_bagItems.begin() + (item - m_bagItems.data()));
            continue;
        }
        if (!item) {
            m_bagItems.push_back(std::move(change));
            continue;
        }
        // The fields are taken over one by one; the slot is the same already, and tipKind keeps
        // its value.
        item->itemCode = change.itemCode;
        item->amount = change.amount;
        item->expiryText = std::move(change.expiryText);
        item->name = std::move(change.name);
        item->levelLimit = change.levelLimit;
    }
    // m_lastUsedCode is still set at this point; OnPlayerInfo clears it when the record requested
    // below arrives.
    if (m_lastUsedCode == kOnlineTimeItem)
        screen_ui::ShowBox(kCloseOnlyBox, G("在线时间已清零"));
    screen_ui::SendEmpty(kMsgPlayerInfoReq, true);
    screen_ui::SendEmpty(kMsgItemListReq, true);
}

void CItemDlg::OnSellPrice(CMsg& message)
{
    item_msg::SSellPrice price;
    // A price is ignored unless this bag's quote is open, so an answer to something else puts no
    // question on the screen.
    if (!item_msg::ReadItemSellPriceAck(message, price) || price.status != 0 || !m_saleQuoted)
        return;
    m_sellPrice = price.price;
    Ask(kOkCancelBox, SaleQuestion(price.name, price.price), &CItemDlg::OnSaleAnswer);
}

void CItemDlg::OnSellConfirm(CMsg& message)
{
    // Only the answer to the bag's own sale, in time or late: one the bag
    // did not ask for is settled by the record and the list.
    const bool waiting = m_saleWait.IsWaiting();
    if (!m_saleWait.IsMine(message))
        return;
    // The flag was read before IsMine handled the message. For a late answer it is false, since
    // the waiting box is then no longer there to be closed.
    if (waiting)
        CloseWaitBox();
    EnableTrade();
    std::uint16_t slot = 0;
    std::int32_t status = 0;
    if (!item_msg::ReadItemSellConfirmAck(message, slot, status) || status != 0)
        return;
    SItemSlot* item = FindBySlot(slot);
    // Only a sale that took an item out of the bag pays.
    if (!item)
        return;
    // The pointer difference gives the position for the removal; the pointer must not be used
    // after this line.
    m_bagItems.erase(m_bagItems.begin() + (item - m_bagItems.data()));
    if (SUserInfo* local = LocalPlayer()) {
        for (SActiveItem& pair : local->activeItems)
            if (pair.slot == slot) {
                // The sold item may have come into use since the quote. The pair is emptied, or it
                // would mark the next item that gets this slot as in use.
                pair.slot = kNoSlot;
                pair.code = kNoItem;
            }
        // Credits the price quoted before the sale; the record requested at the end of the method
        // replaces this interim balance.
        local->gCoins = AddToBalance(local->gCoins, m_sellPrice);
        screen_ui::SetText("Money_G", Decimal(std::int32_t(local->gCoins)));
    }
    // The price is spent, so it cannot be credited a second time.
    m_sellPrice = 0;
    ClearDetails();
    ClearCells();
    DrawBagPage();
    screen_ui::SendEmpty(kMsgPlayerInfoReq, true);
}

void CItemDlg::OnBagExpand(CMsg& message)
{
    const bool waiting = m_expandWait.IsWaiting();
    const bool mine = m_expandWait.IsMine(message);
    item_msg::SBagExpand answer;
    if (!item_msg::ReadBagExpandAck(message, answer))
        return;
    // Bag space the bag did not ask for, or asked for before it last lost
    // the connection: the record tells what it cost.
    if (!mine && answer.spaceKind == std::int32_t(kBagSpaceKind))
        return;
    // The answer for another kind of space skips this block, since this wait and its box have
    // nothing to do with it.
    if (mine) {
        if (waiting)
            CloseWaitBox();
        EnableTrade();
    }
    if (answer.status != 0) {
        screen_ui::ShowBox(kCloseOnlyBox, G("G币不足或空间已达到最大数量，购买空间失败"));
        return;
    }
    SUserInfo* local = LocalPlayer();
    if (answer.spaceKind == std::int32_t(kBagSpaceKind)) {
        // The record keeps the size in a byte.
        const std::uint8_t size = std::uint8_t(std::clamp(answer.newSize, 0, 255));
        // The size was held to 255 before narrowing: 256 would otherwise become 0 in a byte.
        if (local)
            local->bagExpansion1 = size;
        // The page count is derived from the size the server reported, in the same way as in
        // Initialize, and takes effect for paging at once.
        m_bagPages = BagPageCount(size);
        screen_ui::SetText("ItemTotalPage", TwoDigits(m_bagPages));
        screen_ui::ShowBox(kCloseOnlyBox, G("花费 ") + Decimal(answer.cost) + G(" G币\r\n") +
                                              G("道具空间增加到") + Decimal(answer.newSize) + G("格"));
    }
    if (local) {
        // The cost is widened before the minus sign, so negating it cannot overflow, and
        // AddToBalance stops at 0 if it exceeds the balance.
        local->gCoins = AddToBalance(local->gCoins, -std::int64_t(answer.cost));
        screen_ui::SetText("Money_G", Decimal(std::int32_t(local->gCoins)));
    }
    screen_ui::SendEmpty(kMsgPlayerInfoReq, true);
}

// --- the use windows

void CItemDlg::Update()
{
    // The mails not answered by now count as not delivered.
    if (m_invitationWait.Update())
        EndInvitations();
    // A search changes nothing: the window is the player's again, but its
    // search is still owed an answer.
    if (m_radarWait.Update()) {
        // The window was disabled when the search went out, so a time-out has to enable it again.
        screen_ui::Enable(m_radarWindow, true);
        screen_ui::ShowBox(kCloseOnlyBox, CAnswerWait::TimeOutText());
    }
    // The window can be used again while the button stays off, because a second search must wait
    // for the answer to the first.
    screen_ui::Enable(m_useRadarButton, !m_radarWait.IsOwed());
    // The coins may have gone or not, and the item: the record and the
    // list say which. Not awaited, since the connection may still hold the
    // request's reply wait.
    if (m_saleWait.Update()) {
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
        screen_ui::SendEmpty(kMsgItemListReq, false);
    }
    if (m_expandWait.Update())
        screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
    // Run on every tick, so the buttons follow the shared waits even when no handler of this
    // dialog changed them.
    EnableTrade();
    // The banner may have gone out all the same, its item spent: it is not
    // offered again, and the bag shows what is left.
    if (m_bannerWait.Update()) {
        CloseBannerWindow();
        // CloseBannerWindow leaves the kind alone, so it is cleared separately here and in
        // OnCloseBanner.
        m_bannerKind = kNoBanner;
        screen_ui::ShowBox(kCloseOnlyBox, CAnswerWait::TimeOutText());
        screen_ui::SendEmpty(kMsgItemListReq, false);
    }
}

// Disables the main window so that only the use window takes input. CloseUseWindow is the
// counterpart, and each opening needs it, or the bag stays locked.
void CItemDlg::OpenUseWindow(CCtlBase* window)
{
    ShowAndEnable(window, true);
    screen_ui::Enable(m_mainWindow, false);
    UncheckCells();
    ClearDetails();
}

void CItemDlg::CloseUseWindow(CCtlBase* window)
{
    screen_ui::Enable(m_mainWindow, true);
    ShowAndEnable(window, false);
}

void CItemDlg::OnEquippedRightDown(CCtlBase* sender, int)
{
    const int cell = CellOf(sender, m_equippedButtons);
    // The radar is recognised by its kind on the visible page, not by a fixed cell. A second use
    // window is refused while one is open.
    if (cell < 0 || m_kindOffset + cell != kRadarKind || !m_radarWindow || IsUseWindowOpen())
        return;
    OpenUseWindow(m_radarWindow);
}

void CItemDlg::OnUseRadar(int, CCtlBase*, std::uint32_t)
{
    if (m_radarWait.IsOwed())
        return;
    const std::string nickname = dialog_ui::BoxText(Find<CCtlEdit>("RadarObj"));
    if (nickname.empty()) {
        screen_ui::ShowBox(kCloseOnlyBox, G("请输入搜索对象"));
        return;
    }
    CMsg request;
    profile_msg::WriteRadarSearchReq(request, nickname);
    // A request the connection refused has no answer to wait for.
    if (!m_radarWait.Send(request, kMsgRadarSearchAck))
        return;
    // Disabled only after the request went out; after a refused send the window stays usable with
    // the name still in it.
    screen_ui::Enable(m_radarWindow, false);
}

void CItemDlg::OnRadarAnswer(CMsg& message)
{
    // Only the answer to the search asked last, in time or late; a late
    // one is told though the player has closed the window meanwhile.
    if (!m_radarWait.IsMine(message))
        return;
    screen_ui::Enable(m_useRadarButton, true);
    profile_msg::SRadarAnswer answer;
    if (!profile_msg::ReadRadarSearchAck(message, answer))
        return;
    const std::string text = profile_msg::RadarAnswerText(answer);
    if (!text.empty())
        screen_ui::ShowBox(kCloseOnlyBox, text);
    // Only a window still open is closed. If the player has closed it and opened another use
    // window, a second close would enable the main window behind that one.
    if (m_radarWindow && m_radarWindow->IsVisible())
        CloseRadarWindow();
}

void CItemDlg::OnCloseRadar(int, CCtlBase*, std::uint32_t)
{
    CloseRadarWindow();
}

void CItemDlg::CloseRadarWindow()
{
    CloseUseWindow(m_radarWindow);
    dialog_ui::SetBoxText(Find<CCtlEdit>("RadarObj"), "");
    // Stops the time-out for a window that has gone; the search itself remains owed, and a late
    // answer is still reported by OnRadarAnswer.
    m_radarWait.End();
}

void CItemDlg::OpenBannerWindow(const SItemSlot& item)
{
    if (!m_bannerWindow || IsUseWindowOpen())
        return;
    OpenUseWindow(m_bannerWindow);
    // Slot and kind are kept from the item itself, since the bag may be reloaded while the player
    // types: OnSendBanner sends the slot, and the failure text depends on the kind.
    m_slotInUse = item.slot;
    m_bannerKind = item.itemCode;
    CCtlBase* marriage = Find("Win1");
    CCtlBase* confession = Find("Win2");
    // A confession and a wedding have their own panels, and showing one hides the other.
    switch (item.itemCode) {
    case kConfessionBanner:
        ShowAndEnable(marriage, false);
        ShowAndEnable(confession, true);
        break;
    case kWeddingBanner:
        ShowAndEnable(marriage, true);
        ShowAndEnable(confession, false);
        break;
    case kSummonBanner: screen_ui::SetText("BannerCaption", G("召唤横幅")); break;
    case kGrudgeBanner: screen_ui::SetText("BannerCaption", G("怨气横幅")); break;
    case kBirthdayBanner: screen_ui::SetText("BannerCaption", G("生日横幅")); break;
    default: break;
    }
}

void CItemDlg::ShowPickList(bool shown)
{
    ShowAndEnable(m_pickWindow, shown);
    ShowAndEnable(m_pickList, shown);
}

void CItemDlg::OnBannerObj(int, CCtlBase* sender, std::uint32_t)
{
    auto* box = dynamic_cast<CCtl3StateButton*>(sender);
    // The list follows the tick of the box; a sender that is not such a button hides it.
    ShowPickList(box && box->IsTicked());
}

void CItemDlg::OnBannerPick(CCtlBase*, int row)
{
    std::string nickname;
    // Column 0 is where OnFriendList puts the nickname for this list.
    if (!m_pickList || !m_pickList->GetCellText(row, 0, nickname))
        return;
    if (auto* box = Find<CCtlEdit>("BannerReceiver"))
        if (CEditCore* core = box->GetEditCore())
            core->SetText(nickname.c_str());
    ShowPickList(false);
    // Picking a name closes the list, so the tick is taken off too; otherwise the next click would
    // untick the box instead of opening the list.
    SetChecked(Find("BannerObj"), false);
}

void CItemDlg::OnSendBanner(int, CCtlBase*, std::uint32_t)
{
    const std::string target = dialog_ui::BoxText(Find<CCtlEdit>("BannerReceiver"));
    const std::string text = dialog_ui::BoxText(Find<CCtlEdit>("BannerText"));
    if (target.empty()) {
        screen_ui::ShowBox(kCloseOnlyBox, G("请输入对象"));
        return;
    }
    if (text.empty()) {
        screen_ui::ShowBox(kCloseOnlyBox, G("输入内容不能为空"));
        return;
    }
    // Without an open banner item there is no slot to send, and -1 would turn into 65535 in the
    // cast below.
    if (m_slotInUse < 0)
        return;
    CMsg request;
    item_msg::WriteBannerReq(request, std::uint16_t(m_slotInUse), target, m_filter.Filter(text.c_str()));
    // A refused send returns here with the window still enabled and both texts in place, so the
    // player can try again.
    if (!m_bannerWait.Send(request, kMsgBannerAck, {}, nullptr, AnswersOwnBanner))
        return;
    // Set only once the request is on its way; a banner that never left must not count as pending.
    if (CBanner* banner = CBanner::GetInstance())
        banner->ownBannerPending = 1;
    // Keeps the banner from being sent twice. A refusal enables the window again; success or a
    // time-out closes it.
    screen_ui::Enable(m_bannerWindow, false);
}

std::string CItemDlg::BannerFailureText(std::int32_t kind)
{
    switch (kind) {
    case kConfessionBanner: return G("真情告白发送失败");
    case kWeddingBanner: return G("结婚公告发送失败");
    case kSummonBanner: return G("召唤横幅发送失败");
    case kGrudgeBanner: return G("怨气横幅发送失败");
    case kBirthdayBanner: return G("生日横幅发送失败");
    default: return G("横幅发送失败");
    }
}

void CItemDlg::OnBannerAnswer(CMsg& message)
{
    // Only the answer to the banner sent last: one that timed out before
    // it was sent again is not the window's.
    if (!m_bannerWait.IsMine(message))
        return;
    item_msg::SBannerAnswer answer;
    const bool shown = m_bannerWindow && m_bannerWindow->IsVisible();
    if (!item_msg::ReadBannerAck(message, answer))
        return;
    if (answer.status != 0) {
        // The player has closed the window meanwhile, so the failure is not reported.
        if (!shown)
            return;
        screen_ui::ShowBox(kCloseOnlyBox, BannerFailureText(m_bannerKind));
        // The slot and the texts are still there, so the same banner can be changed and sent
        // again.
        screen_ui::Enable(m_bannerWindow, true);
        return;
    }
    if (shown)
        CloseBannerWindow();
    // The new list shows what is left of the banner item.
    screen_ui::SendEmpty(kMsgItemListReq, true);
}

void CItemDlg::OnCloseBanner(int, CCtlBase*, std::uint32_t)
{
    CloseBannerWindow();
    m_bannerKind = kNoBanner;
}

void CItemDlg::CloseBannerWindow()
{
    CloseUseWindow(m_bannerWindow);
    dialog_ui::SetBoxText(Find<CCtlEdit>("BannerReceiver"), "");
    dialog_ui::SetBoxText(Find<CCtlEdit>("BannerText"), "");
    ShowPickList(false);
    SetChecked(Find("BannerObj"), false);
    // With the slot cleared, OnSendBanner sends nothing until another banner item is opened.
    m_slotInUse = -1;
    m_bannerWait.End();
}

void CItemDlg::OnFriendList(CMsg& message)
{
    std::int32_t status = 0;
    std::vector<std::string> names;
    if (!player_list_msg::ReadFriendListAck(message, status, names) || status != 0)
        return;
    // Each answer is the whole list.
    const auto fill = [&](CCtlReportList* list, std::size_t column) {
        if (!list)
            return;
        list->Clear();
        const auto& columns = list->GetColumns();
        for (const std::string& name : names) {
            // The nickname only in its own column.
            const std::int32_t row = list->AddItem(column == 0 ? name.c_str() : "");
            // A row is filled only if it was added and the layout defines the column, as the
            // column's font is looked up by its number.
            if (row >= 0 && column < columns.size())
                list->SetItemText(row, std::int32_t(column), name.c_str(), columns[column].font, 0);
        }
        list->UpdateScrollRange();
    };
    // The columns must match those read back: OnBannerPick reads column 0 of the first list,
    // OnSendInvitation column 2 of the second.
    fill(m_pickList, 0);
    fill(m_inviteList, 2);
    // Refilling the list discards the chosen rows, so the count and the tick for all friends start
    // over with it.
    m_selectedFriends = 0;
    SetChecked(Find("InviteAll"), false);
    ShowInvitedCount();
}

bool CItemDlg::IsUseWindowOpen() const
{
    // Only these three count as use windows; the pick list belongs to the banner window and is not
    // asked about.
    for (CCtlBase* window : {m_radarWindow, m_bannerWindow, m_invitationWindow})
        if (window && window->IsVisible())
            return true;
    return false;
}

void CItemDlg::OpenInvitationWindow(const SItemSlot& item)
{
    if (!m_invitationWindow || IsUseWindowOpen())
        return;
    OpenUseWindow(m_invitationWindow);
    // The card code outlives the window: EndInvitations still needs it for the wording of its
    // report.
    m_cardCode = item.itemCode;
    m_slotInUse = item.slot;
    const bool birthday = item.itemCode == kBirthdayCard;
    screen_ui::SetText("InvitationNumRest", Decimal(birthday ? m_birthdayCards : m_weddingCards));
    screen_ui::Show(Find("BirthDayCard"), birthday);
    screen_ui::Show(Find("BirthDayCard2"), !birthday);
    ShowInvitedCount();
}

void CItemDlg::ShowInvitedCount()
{
    screen_ui::SetText("InvitationReceiver", Decimal(m_selectedFriends) + G(" 位好友"));
}

void CItemDlg::OnInviteToggle(CCtlBase*, int row)
{
    const CCtlListCtrl::Row* toggled = m_inviteList ? m_inviteList->FindRow(row) : nullptr;
    if (!toggled)
        return;
    // The row already has its new state here, so a selected row was just added. Unselecting never
    // takes the count below 0.
    if (toggled->selected) {
        ++m_selectedFriends;
        // Choosing the last missing friend by hand ticks the box for all: with 3 rows that happens
        // at the third.
        if (m_selectedFriends == m_inviteList->GetRowCount())
            SetChecked(Find("InviteAll"), true);
    } else {
        m_selectedFriends = std::max(0, m_selectedFriends - 1);
        SetChecked(Find("InviteAll"), false);
    }
    ShowInvitedCount();
}

void CItemDlg::OnInviteAll(int, CCtlBase* sender, std::uint32_t)
{
    if (!m_inviteList)
        return;
    m_inviteList->ClearSelection();
    auto* box = dynamic_cast<CCtl3StateButton*>(sender);
    if (box && box->IsTicked()) {
        for (std::int32_t row = 0; row < m_inviteList->GetRowCount(); ++row)
            m_inviteList->SelectItem(row);
        m_inviteList->SetTopIndex(0);
        // The count is written after the loop and not left to OnInviteToggle, so it is right
        // whether or not SelectItem reports the rows it selects.
        m_selectedFriends = m_inviteList->GetRowCount();
    } else {
        m_selectedFriends = 0;
    }
    ShowInvitedCount();
}

void CItemDlg::OnSendInvitation(int, CCtlBase*, std::uint32_t)
{
    if (!m_inviteList || m_slotInUse < 0)
        return;
    const bool birthday = m_cardCode == kBirthdayCard;
    const std::int32_t owned = birthday ? m_birthdayCards : m_weddingCards;
    // Taken from the list itself rather than from m_selectedFriends, because this number decides
    // how many cards are needed.
    const std::int32_t chosen = m_inviteList->GetSelectedCount();
    if (chosen == 0) {
        screen_ui::ShowBox(kCloseOnlyBox, G("请选择要邀请的好友"));
        return;
    }
    // Each friend costs one card. With 3 cards and 4 chosen friends nothing is sent, not even the
    // first 3.
    if (owned < chosen) {
        screen_ui::ShowBox(kCloseOnlyBox, birthday ? G("生日卡数量不足") : G("喜帖数量不足,请去商城购买"));
        return;
    }
    const std::string title = dialog_ui::BoxText(Find<CCtlEdit>("InvitationTitle"));
    const std::string text = dialog_ui::BoxText(Find<CCtlEdit>("InvitationText"));
    std::int32_t sent = 0;
    // Starting from -1, the call moves row on to the next selected one and ends the loop when
    // there is none.
    for (std::int32_t row = -1; m_inviteList->GetNextSelected(row);) {
        std::string nickname;
        if (!m_inviteList->GetCellText(row, 2, nickname))
            continue;
        CMsg mail;
        // The last argument tells the server the kind of card: 2 for a birthday, 1 for a wedding.
        mail_msg::WriteCardMailReq(mail, nickname, title, text, birthday ? 2 : 1);
        // Only mails that went out are counted, since OnMailAnswer waits for one answer to each of
        // them.
        if (Send(mail, false))
            ++sent;
    }
    // Nothing went: the window stays the player's.
    if (sent == 0)
        return;
    m_sentMails = sent;
    m_answeredMails = m_deliveredMails = 0;
    screen_ui::Enable(m_invitationWindow, false);
    // The card's slot is released, so a second click cannot send the same invitations again.
    m_slotInUse = -1;
    // A single wait covers all the mails; if it runs out, Update ends the round with the answers
    // received so far.
    m_invitationWait.Begin();
}

void CItemDlg::OnMailAnswer(CMsg& message)
{
    std::int32_t result = 0;
    // Mail answers are counted only while the window is open and mails are outstanding, so the
    // answer to an ordinary mail at another time is left alone.
    if (!m_invitationWindow || !m_invitationWindow->IsVisible() || m_sentMails == 0 ||
        !mail_msg::ReadResult(message, result))
        return;
    ++m_answeredMails;
    if (result == 0)
        ++m_deliveredMails;
    // Failed mails count as answered but not as delivered: of 3 sent with one failure, the third
    // answer ends the round with 2 delivered.
    if (m_answeredMails >= m_sentMails)
        EndInvitations();
}

// Reached from the last answer or from the time-out. Mails without an answer appear only in the
// number sent, not in the number delivered.
void CItemDlg::EndInvitations()
{
    const bool wedding = m_cardCode == kWeddingCard;
    screen_ui::ShowBox(kCloseOnlyBox, G("共发送") + Decimal(m_sentMails) +
                                          (wedding ? G("份结婚喜帖，其中") : G("份生日帖，其中")) +
                                          Decimal(m_deliveredMails) + G("份发送成功"));
    // The counters are reset after the text was built from them. With m_sentMails at 0, answers
    // that come later are ignored.
    m_sentMails = m_answeredMails = m_deliveredMails = 0;
    CloseInvitationWindow();
    screen_ui::SendEmpty(kMsgItemListReq, true);
}

void CItemDlg::OnCloseInvitation(int, CCtlBase*, std::uint32_t)
{
    CloseInvitationWindow();
}

// Resets everything the player entered or chose, for a close by button as well as at the end of a
// round; OpenInvitationWindow fills the labels again.
void CItemDlg::CloseInvitationWindow()
{
    CloseUseWindow(m_invitationWindow);
    dialog_ui::SetBoxText(Find<CCtlEdit>("InvitationTitle"), "");
    dialog_ui::SetBoxText(Find<CCtlEdit>("InvitationText"), "");
    screen_ui::SetText("InvitationNumRest", "");
    screen_ui::SetText("InvitationReceiver", "");
    if (m_inviteList)
        m_inviteList->ClearSelection();
    m_selectedFriends = 0;
    SetChecked(Find("InviteAll"), false);
    // Ends the wait with the window, so that Update does not report a round whose window has gone.
    m_invitationWait.End();
    m_slotInUse = -1;
}
