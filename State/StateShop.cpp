/*
 * Shows one catalogue list at a time on a page of cards, with a mannequin beside them. Tab,
 * category, subcategory, currency and sex are folded into m_listKey; SelectList then sets the
 * scroll range and clears the cards, and OnUpdate fills them again in steps. Load2DInterface binds
 * the controls and raises m_waiting, Initialize opens the wait box and starts loading the
 * catalogue, and OnCatalogueReady or a timeout ends the wait. Leaving by any exit goes through
 * Exit, which lets one screen change run at a time.
 */
#include "State/StateShop.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/Delegate.h"
#include "2DControl/DlgBase.h"
#include "2DControl/QelUIMgr.h"
#include "State/ScreenMsg.h"
#include "State/ShopTables.h"
#include "System/ArcFile.h"
#include "System/FrameNow.h"
#include "System/GameConfig.h"
#include "System/TextureMgrD3D.h"
#include "System/UIPicMgr.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/PlayerListMsg.h"
#include "game/GameMsg.h"
#include "game/ItemInfoMgr.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "game/ShopPricing.h"
#include "game/StateId.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using screen_ui::Find;
using screen_ui::Show;
using namespace shop_tables;

namespace {

constexpr const char* kLayout = "Shop\\Shop.xml";
constexpr const char* kPictureFolders[] = {"shop\\", "shopdlg\\", "Item2D_Pack_In_Shop\\"};
constexpr std::int32_t kWebShopPage = 9;

using screen_ui::LocalPlayer;

void SetTicked(CCtl3StateButton* button, bool ticked)
{
    if (button)
        button->SetTicked(ticked);
}

bool IsTicked(const CCtl3StateButton* button) { return button && button->IsTicked(); }

void SetButtonColour(CCtlButton* button, std::uint32_t colour)
{
    if (button)
        button->SetTextColour(colour);
}

std::string WaitText() { return gbk::FromUtf8("请稍候……"); }

} // namespace

CStateShop::CStateShop() : m_catalogue(std::make_unique<CItemInfoMgr>())
{
    // Brought down to 0 or 1, because the value indexes the tried-on items and is added into the
    // list key.
    if (const SUserInfo* local = LocalPlayer())
        m_shownSex = local->sex != 0 ? 1 : 0;
    // The callback holds a plain pointer to this screen, which works because the screen owns the
    // catalogue that calls it.
    m_catalogue->AddListener([this] { OnCatalogueReady(); });
    m_invitation.canAnswer = [this] { return !m_change.IsPending(); };
    m_invitation.askPassword = [this](std::uint32_t room) {
        // The dialog gives back only the text, so the room it belongs to is kept here until
        // TickDialogs sends both together.
        m_passwordRoom = room;
        if (!m_passwordDlg)
            m_passwordDlg = new CPasswordDlg;
    };
    m_invitation.enter = [](std::uint32_t room) { room_invite::SendIntoRoomReq(room, ""); };

    SetArcFolder("Datas\\Loading.bin");
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        // The remainder plus one picks one of LoadingS_1.png to LoadingS_4.png. The archive is set
        // to Loading.bin for this load and to UI.bin afterwards.
        const std::string name = "LoadingS_" + std::to_string(std::rand() % 4 + 1) + ".png";
        if (const TextureHandle picture = textures->Load(name, 1, true, false))
            m_loadingPictures.push_back(picture);
    }
    SetArcFolder("Datas\\UI.bin");
    DrawLoadingPicture(0, 2, 8);
}

CStateShop::~CStateShop()
{
    DeleteDialogs();
    ReleasePreloaded();
}

void CStateShop::PreLoad()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->LoadPics(folder);
}

void CStateShop::Load2DInterface()
{
    CCtlAvtShow::CreateHierarchy();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    SetArcFolder("Datas\\UI.bin");
    ui->CreateMainScreen(kLayout);
    ui->CloseTopDialog();
    // Must come before the lines below: they work on the control pointers that are set here.
    BindControls();
    ShowMoney();
    SetTicked(m_male, m_shownSex == 1);
    SetTicked(m_female, m_shownSex == 0);
    SetTicked(m_g, m_currency == kGFilter);
    SetTicked(m_m, m_currency == kMFilter);
    SetTicked(m_p, m_currency == kPointsFilter);
    // Tab 1 is the one the page opens on. SelectTab finds the tab by its tick, so the tick has to
    // be set before it is called.
    for (int t = 0; t < kTabs; ++t)
        SetTicked(m_tabs[std::size_t(t)], t == 1);
    PrepareCards();
    for (int i = 0; i < kSubCategories; ++i) {
        Show(m_subItems[std::size_t(i)], false);
        Show(m_subSets[std::size_t(i)], false);
    }
    SelectTab();
    // The catalogue is rebuilt on every visit, so the page always waits for
    // it first; the box itself opens on the main thread.
    m_waiting = 1;
}

void CStateShop::BindControls()
{
    // Finds a control, binds its click if it exists and returns it either way. A missing control,
    // or one of another type after the cast, ends up as a null pointer, so later code has to allow
    // for null.
    const auto click = [this](const std::string& name, void (CStateShop::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    click("leaveshop", &CStateShop::OnLeaveShop);
    click("myhouse", &CStateShop::OnHouse);
    click("m_fill", &CStateShop::OnMFill);
    click("undochange", &CStateShop::OnUndoButton);
    m_scroll = Find<CCtlScrollBar>("shop_scroll");
    if (m_scroll)
        m_scroll->GetPositionList().Add(MakeDelegate(this, &CStateShop::OnScroll));
    for (int t = 0; t < kTabs; ++t) {
        m_tabs[std::size_t(t)] = dynamic_cast<CCtl3StateButton*>(
            click("Shop_" + std::to_string(t), &CStateShop::OnTab));
        m_titles[std::size_t(t)] = Find(kTabTable[t].title);
    }
    for (int c = 0; c < kCategories; ++c)
        m_categories[std::size_t(c)] =
            dynamic_cast<CCtl3StateButton*>(click(kCategoryTable[c].button, &CStateShop::OnCategory));
    // The item and set buttons with the same index form a pair that stands for one subcategory;
    // later code marks and hides the two together.
    for (int i = 0; i < kSubCategories; ++i) {
        m_subItems[std::size_t(i)] = dynamic_cast<CCtlButton*>(
            click("SubItemType" + std::to_string(i), &CStateShop::OnSubCategory));
        m_subSets[std::size_t(i)] = dynamic_cast<CCtlButton*>(
            click("SubSetItemType" + std::to_string(i), &CStateShop::OnSubCategory));
    }
    m_male = dynamic_cast<CCtl3StateButton*>(click("male", &CStateShop::OnSex));
    m_female = dynamic_cast<CCtl3StateButton*>(click("female", &CStateShop::OnSex));
    m_g = dynamic_cast<CCtl3StateButton*>(click("G", &CStateShop::OnCurrency));
    m_m = dynamic_cast<CCtl3StateButton*>(click("M", &CStateShop::OnCurrency));
    m_p = dynamic_cast<CCtl3StateButton*>(click("P", &CStateShop::OnCurrency));
    m_normalWin = Find("normalwin");
    m_suitWin = Find("suitwin");
    m_ownMannequin = Find<CCtlAvtShow>("AvtMan");
    m_otherMannequin = Find<CCtlAvtShow>("AvtWoman");

    for (int i = 0; i < kItemCards; ++i) {
        SItemCard& card = m_items[std::size_t(i)];
        // Layout names count from 1 and the array from 0, so m_items[0] holds "normal_1" and the
        // other controls ending in 1.
        const std::string n = std::to_string(i + 1);
        card.background = Find("normal_" + n);
        card.preview = Find<CCtlAvtShow>("avtnormal_" + n);
        card.buy = click("buynormal_" + n, &CStateShop::OnBuy);
        card.gift = click("presentnormal_" + n, &CStateShop::OnGift);
        card.tryOn = click("fitnormal_" + n, &CStateShop::OnTryOn);
        if (card.tryOn)
            card.tryOn->GetHoverList().Add(MakeDelegate(this, &CStateShop::OnCardHover));
        card.cancel = Find("bagcancel_" + n);
        card.name = Find<CCtlLabel>("namenormal_" + n);
        card.price = Find<CCtlLabel>("pricenormal_" + n);
        card.oldPrice = Find<CCtlLabel>("priceold_" + n);
        card.level = Find<CCtlLabel>("lvnormal_" + n);
        card.isNew = Find("new_" + n);
        card.hot = Find("hot_" + n);
        card.onSale = Find("onsale_" + n);
        card.saleMark = Find("XX_" + n);
    }
    for (int i = 0; i < kSetCards; ++i) {
        SSetCard& card = m_sets[std::size_t(i)];
        const std::string n = std::to_string(i + 1);
        card.background = Find("suit_" + n);
        card.preview = Find<CCtlAvtShow>("avtsuit_" + n);
        card.buy = click("buysuit_" + n, &CStateShop::OnBuySet);
        card.gift = click("presentsuit_" + n, &CStateShop::OnGiftSet);
        card.tryOn = click("fitsuit_" + n, &CStateShop::OnTryOnSet);
        if (card.tryOn)
            card.tryOn->GetHoverList().Add(MakeDelegate(this, &CStateShop::OnSetCardHover));
        card.isNew = Find("suit_new_" + n);
        card.name = Find<CCtlLabel>("namesuit_" + n);
        card.price = Find<CCtlLabel>("pricesuit_" + n);
        card.level = Find<CCtlLabel>("lvsuit_" + n);
    }
}

// Also renews the discount factor, so a card that starts or runs out takes effect with the next
// player information. Without a local player both the numbers and the factor stay as they were.
void CStateShop::ShowMoney()
{
    const SUserInfo* local = LocalPlayer();
    if (!local)
        return;
    for (const auto& [name, value] : {std::pair{"Gmine", local->gCoins}, std::pair{"Mmine", local->mCoins},
                                      std::pair{"Pmine", local->pPoints}})
        if (auto* label = Find<CCtlLabel>(name))
            label->SetNumber(std::int32_t(value));
    // The factor 0 of two cards stands as the table gives it: the server
    // prices every purchase itself, so no sale is ever free for it.
    m_discountFactor = shop_price::CardFactor(local->activeItems[shop_price::kDiscountCardPair].code);
}

void CStateShop::Initialize()
{
    m_change.Cancel();
    ShowMannequins();
    SetArcFolder("Datas.bin");
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ReverseFade();
    // The box and the time stamp come before LoadCaches, so that even a catalogue ready within
    // that call finds the box open to close. The stamp starts the timeout checked in OnUpdate.
    screen_ui::ShowBox(0, WaitText());
    m_waitStamp = FrameNow();
    m_catalogue->LoadCaches();
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayBgm(10, 1);
}

void CStateShop::Leave()
{
    // The cards' pictures are let go before the folders PreLoad loaded are unloaded.
    ReleasePreloaded();
    DeleteDialogs();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->UnloadPics(folder);
}

bool CStateShop::IsMaleShown() const { return IsTicked(m_male); }
bool CStateShop::IsMCurrency() const { return IsTicked(m_m); }
bool CStateShop::IsPointsCurrency() const { return IsTicked(m_p); }

// One mannequin stands for the player's own sex, the other for the opposite one. A player of sex 1
// looking at sex 0 gets m_otherMannequin. With no local player, 0 counts as the own sex.
CCtlAvtShow* CStateShop::GetMannequin() const
{
    const SUserInfo* local = LocalPlayer();
    const std::uint8_t own = local && local->sex != 0 ? 1 : 0;
    return m_shownSex == own ? m_ownMannequin : m_otherMannequin;
}

// --- exits

void CStateShop::Exit(std::int32_t next)
{
    if (m_change.IsPending())
        return;
    // The web screen is told which page to open before the change is requested.
    if (next == kStateWeb)
        if (CGameConfig* config = CGameConfig::GetInstance())
            config->m_webPageSelector = kWebShopPage;
    // The wait box opens only for an accepted change; after a refusal nothing would take it down
    // again.
    if (!m_change.Request(next, true))
        return;
    screen_ui::ShowBox(0, WaitText());
}

void CStateShop::OnLeaveShop(int, CCtlBase*, std::uint32_t)
{
    // Exit makes the same check, but too late for this method: a second click would send the item
    // list request again before Exit turned it away.
    if (m_change.IsPending())
        return;
    screen_ui::SendEmpty(kMsgItemListReq, false);
    Exit(kStateLobby);
}

void CStateShop::OnHouse(int, CCtlBase*, std::uint32_t) { Exit(kStateMyHouse); }
void CStateShop::OnMFill(int, CCtlBase*, std::uint32_t) { Exit(kStateWeb); }
void CStateShop::OnEscape() { OnLeaveShop(0, nullptr, 0); }

// --- the update

void CStateShop::OnUpdate()
{
    TickDialogs();
    m_change.Tick();
    // The stamp was set in Initialize. Dropping m_waiting here also keeps a late OnCatalogueReady
    // from closing this message, as it closes the top dialog only while the page waits.
    if (m_waiting && FrameElapsed(m_waitStamp, kCatalogueWaitMs)) {
        // The catalogue never answered: the player may still leave.
        m_waiting = 0;
        screen_ui::ShowBox(1, gbk::FromUtf8("商城物品信息读取失败，请稍后再试"));
    }
    // The cards are filled over several frames, with kPreloadMs between steps, until
    // m_preloadCount reaches the number of item cards. Setting that count to 0 is therefore how
    // other methods ask for a refill.
    if (!m_waiting && m_preloadCount < kItemCards && FrameElapsed(m_preloadStamp, kPreloadMs))
        FillCards(ScrollPos());
    AnimateCards();
}

void CStateShop::TickDialogs()
{
    // The loop variable is a reference to the slot, so setting it to null empties the slot itself.
    for (CDlgBase*& dialog : m_dialogs) {
        if (!dialog)
            continue;
        dialog->Tick();
        // A closed dialog is deleted here, after its own Tick has returned. The player information
        // requested next comes back to OnMessage, which renews the money labels.
        if (dialog->IsClosed()) {
            delete dialog;
            dialog = nullptr;
            screen_ui::SendEmpty(kMsgPlayerInfoReq, true);
        }
    }
    if (m_passwordDlg) {
        m_passwordDlg->Tick();
        if (m_passwordDlg->IsClosed()) {
            // Taken out before the dialog is deleted, and wiped whether or not it was sent. An
            // empty password sends no request.
            EditText password = static_cast<CPasswordDlg*>(m_passwordDlg)->TakePassword();
            if (!password.empty())
                room_invite::SendIntoRoomReq(m_passwordRoom, password.c_str());
            WipeText(password);
            delete m_passwordDlg;
            m_passwordDlg = nullptr;
        }
    }
}

// Runs from both Leave and the destructor; clearing each pointer makes the second run do nothing.
void CStateShop::DeleteDialogs()
{
    for (CDlgBase*& dialog : m_dialogs) {
        delete dialog;
        dialog = nullptr;
    }
    delete m_passwordDlg;
    m_passwordDlg = nullptr;
}

// --- messages

void CStateShop::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgPlayerInfoAck:
        // The money and discount are renewed first, so dialogs offered the same message find them
        // current.
        OnPlayerInfo();
        OfferToDialogs(message);
        break;
    case kMsgInviteAck:
        // An invitation that arrives during the catalogue wait or a screen change is dropped, not
        // kept for later.
        if (!m_waiting && !m_change.IsPending())
            m_invitation.OnInviteAck(message);
        break;
    case kMsgIntoRoomAck: OnIntoRoomAck(message); break;
    case kMsgShopOpenAck:
        ComputeListKey();
        m_preloadCount = 0;
        SetScrollRange(ListSize());
        break;
    case kMsgSetInfoAck: m_catalogue->OnSetInfoAck(message); break;
    case kMsgItemInfoAck: m_catalogue->OnItemInfoAck(message); break;
    case kMsgItemPageAck: {
        CMsg copy(message);
        m_catalogue->OnItemPage(copy);
        break;
    }
    default: OfferToDialogs(message); break;
    }
}

void CStateShop::OnPlayerInfo()
{
    ShowMoney();
}

void CStateShop::OnIntoRoomAck(CMsg& message)
{
    const screen_msg::IntoRoomAck ack = screen_msg::ReadIntoRoomAck(message);
    if (!ack.read)
        return;
    // Success leads to the room through Exit, which ignores it if another change is pending. A
    // refusal opens a box only when its code has a text.
    if (ack.status == 0) {
        Exit(kStateRoom);
        return;
    }
    const std::string text = screen_msg::IntoRoomRefusalText(ack.code);
    if (!text.empty())
        screen_ui::ShowBox(1, text);
}

void CStateShop::OnCatalogueReady()
{
    ComputeListKey();
    m_preloadCount = 0;
    // A key without a list shows an empty page rather than a box that never
    // closes.
    SetScrollRange(ListSize());
    // Only a page still waiting closes the top dialog. After the timeout the list is still
    // renewed, but whatever box is open then stays.
    if (m_waiting) {
        m_waiting = 0;
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
    }
}

// --- the list choice

std::uint32_t CStateShop::ComputeListKey()
{
    // The points list depends on the sex alone. Any other key is a sum: category 1000 with sex 1
    // is looked up as 1001, and the subcategory offset and the currency are added to the kind that
    // returns. Changing any of these parts needs a new call here before a list is fetched.
    if (m_currency == kPointsFilter)
        m_listKey = std::uint32_t(kPointsFilter) + m_shownSex;
    else
        m_listKey = m_catalogue->TabToKind(std::uint32_t(m_category) + m_shownSex) + std::uint32_t(m_subOffset) +
                    std::uint32_t(m_currency);
    return m_listKey;
}

bool CStateShop::UsesSetList() const
{
    // Two categories draw from the set lists, but 14000 still appears on the ordinary item cards.
    // Code that fetches a list asks this method; code that lays out the page asks IsSetPage.
    return m_currency != kPointsFilter && (m_category == 10000 || m_category == 14000);
}

bool CStateShop::IsSetPage() const { return m_currency != kPointsFilter && m_category == 10000; }

const std::vector<SCatalogueEntry*>* CStateShop::CurrentPlainList() const
{
    return UsesSetList() ? nullptr : m_catalogue->GetPlainList(m_listKey);
}

const std::vector<SCatalogueSet*>* CStateShop::CurrentSetList() const
{
    return UsesSetList() ? m_catalogue->GetSetList(m_listKey) : nullptr;
}

std::int32_t CStateShop::ListSize() const
{
    // -1 means there is no list under the key, 0 an empty one. SetScrollRange turns both into a
    // range of 0.
    if (UsesSetList()) {
        const auto* list = CurrentSetList();
        return list ? std::int32_t(list->size()) : -1;
    }
    const auto* list = CurrentPlainList();
    return list ? std::int32_t(list->size()) : -1;
}

void CStateShop::SetScrollRange(std::int32_t count)
{
    if (!m_scroll)
        return;
    // The page length follows the kind of card, not the kind of list. With 20 entries and a page
    // of 8, for instance, the last position is 12; a list shorter than the page cannot scroll.
    const std::int32_t page = IsSetPage() ? kSetCards : kItemCards;
    m_scroll->m_page = page;
    m_scroll->SetRange(0, std::max(0, count - page));
}

std::int32_t CStateShop::ScrollPos() const { return m_scroll ? m_scroll->GetPos() : 0; }

// Takes the first ticked tab, or keeps the old one when none is ticked, and then acts as if the
// tab's category had been clicked. That call goes on to choose the subcategory and the list.
void CStateShop::SelectTab()
{
    for (int t = 0; t < kTabs; ++t)
        if (IsTicked(m_tabs[std::size_t(t)])) {
            m_tab = t;
            break;
        }
    for (CCtlBase* title : m_titles)
        Show(title, false);
    Show(m_titles[std::size_t(m_tab)], true);
    OnCategory(1, m_categories[std::size_t(CategoryIndex(kTabTable[m_tab].category))], 0);
    for (SItemCard& card : m_items) {
        screen_ui::Enable(card.tryOn, true);
        screen_ui::Enable(card.cancel, false);
    }
    for (CCtlBase* button : {static_cast<CCtlBase*>(m_male), static_cast<CCtlBase*>(m_female),
                             static_cast<CCtlBase*>(m_g), static_cast<CCtlBase*>(m_m)})
        screen_ui::Enable(button, true);
}

void CStateShop::OnTab(int, CCtlBase* sender, std::uint32_t)
{
    for (CCtl3StateButton* category : m_categories)
        SetTicked(category, false);
    for (CCtlBase* title : m_titles)
        Show(title, false);
    // The tick is the only way the choice reaches SelectTab, so the other tabs must lose theirs
    // first.
    for (CCtl3StateButton* tab : m_tabs)
        SetTicked(tab, tab == sender);
    SelectTab();
}

void CStateShop::OnCategory(int, CCtlBase* sender, std::uint32_t)
{
    const std::int32_t old = m_category;
    int chosen = -1;
    for (int c = 0; c < kCategories; ++c) {
        SetTicked(m_categories[std::size_t(c)], false);
        if (sender && m_categories[std::size_t(c)] == sender)
            chosen = c;
    }
    // A sender that is no category button, null included, keeps the current category; its button
    // is ticked again just below.
    if (chosen >= 0)
        m_category = kCategoryTable[chosen].code;
    SetTicked(m_categories[std::size_t(CategoryIndex(m_category))], true);
    ComputeListKey();
    FillSubCategories();
    // Clicking the category already shown keeps its preloaded pictures. These four go back to
    // their first subcategory.
    if (m_category == old) {
        if (m_category == 1000 || m_category == 2000 || m_category == 10000 || m_category == 21000)
            SelectSubCategory(0);
        return;
    }
    // A new category first lets go of the pictures loaded for the old one, then starts at its
    // first subcategory.
    ReleasePreloaded();
    SelectSubCategory(0);
}

void CStateShop::FillSubCategories()
{
    // Everything is hidden and unticked before the words are fetched, so a category without style
    // words shows no subcategory buttons.
    for (int i = 0; i < kSubCategories; ++i)
        for (CCtlButton* button : {m_subItems[std::size_t(i)], m_subSets[std::size_t(i)]}) {
            Show(button, false);
            if (auto* box = dynamic_cast<CCtl3StateButton*>(button))
                box->SetTicked(false);
        }
    const std::vector<std::string>* words = m_catalogue->StyleWords(std::uint32_t(m_category));
    if (!words)
        return;
    // Words beyond the number of button pairs are not shown. Both buttons of a pair get the same
    // word.
    for (std::size_t i = 0; i < words->size() && i < std::size_t(kSubCategories); ++i)
        for (CCtlButton* button : {m_subItems[i], m_subSets[i]}) {
            if (!button)
                continue;
            button->SetText((*words)[i]);
            button->SetTextColour(kIdleColour);
            button->SetVisible(true);
        }
}

void CStateShop::OnSubCategory(int, CCtlBase* sender, std::uint32_t)
{
    // Either button of a pair selects the same subcategory, as only the index is passed on.
    for (int i = 0; i < kSubCategories; ++i)
        if (sender && (m_subItems[std::size_t(i)] == sender || m_subSets[std::size_t(i)] == sender)) {
            SelectSubCategory(i);
            return;
        }
}

void CStateShop::SelectSubCategory(int pair)
{
    for (int i = 0; i < kSubCategories; ++i)
        for (CCtlButton* button : {m_subItems[std::size_t(i)], m_subSets[std::size_t(i)]}) {
            SetButtonColour(button, i == pair ? kChosenColour : kIdleColour);
            if (auto* box = dynamic_cast<CCtl3StateButton*>(button))
                box->SetTicked(i == pair);
        }
    // The offset is the pair's number times the step, so pair 0 adds nothing to the key.
    // SelectList divides by the same step to get the pair back.
    m_subOffset = kSubCategoryStep * pair;
    ComputeListKey();
    SelectList();
}

void CStateShop::SelectList()
{
    ComputeListKey();
    const int pair = m_subOffset / kSubCategoryStep;
    if (m_currency != kPointsFilter && pair < kSubCategories) {
        CCtlButton* button = m_subItems[std::size_t(pair)];
        if (auto* box = dynamic_cast<CCtl3StateButton*>(button))
            box->SetTicked(true);
        SetButtonColour(button, kChosenColour);
    }
    // The range has to be set before the position, and the count back at 0 makes OnUpdate fill the
    // cards anew.
    m_preloadCount = 0;
    const std::int32_t count = ListSize();
    SetScrollRange(count);
    std::int32_t position = 0;
    const int slot = SlotOfCategory(m_category);
    // Opens the list at the item the mannequin is wearing from this category: if that item is at
    // index 12, position 12 is asked for. 0 means nothing was tried on. Set lists start at 0,
    // since the search compares the item numbers of a plain list.
    if (slot >= 0 && count > 0 && !UsesSetList()) {
        const std::int32_t tried = m_triedOn[m_shownSex][std::size_t(slot)];
        if (tried != 0)
            if (const auto* list = CurrentPlainList())
                for (std::size_t i = 0; i < list->size(); ++i)
                    if (std::int32_t((*list)[i]->itemId) == tried) {
                        position = std::int32_t(i);
                        break;
                    }
    }
    if (m_scroll)
        m_scroll->SetPos(position);
    ClearCards();
}

// The points list has no tabs or subcategories, so the tabs are disabled and their titles hidden.
// Going back restores the chosen tab's title and the subcategory buttons.
void CStateShop::ShowPointsMode(bool points)
{
    for (CCtl3StateButton* tab : m_tabs)
        screen_ui::Enable(tab, !points);
    for (CCtlBase* title : m_titles)
        Show(title, false);
    if (!points) {
        Show(m_titles[std::size_t(m_tab)], true);
        FillSubCategories();
    }
}

void CStateShop::OnCurrency(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender || (sender != m_g && sender != m_m && sender != m_p))
        return;
    SetTicked(m_g, sender == m_g);
    SetTicked(m_m, sender == m_m);
    SetTicked(m_p, sender == m_p);
    // The old currency is kept so that clicking the current one again does not select the list
    // anew and lose the scroll position.
    const std::int32_t old = m_currency;
    if (sender == m_p) {
        m_currency = kPointsFilter;
        ShowPointsMode(true);
        for (int i = 0; i < kSubCategories; ++i)
            for (CCtlButton* button : {m_subItems[std::size_t(i)], m_subSets[std::size_t(i)]}) {
                Show(button, false);
                if (auto* box = dynamic_cast<CCtl3StateButton*>(button))
                    box->SetTicked(false);
            }
        // Points goods appear on item cards, even when the set category was open before.
        Show(m_suitWin, false);
        Show(m_normalWin, true);
        for (SSetCard& card : m_sets)
            Show(card.background, false);
        for (SItemCard& card : m_items)
            Show(card.background, true);
    } else {
        m_currency = sender == m_g ? kGFilter : kMFilter;
        if (m_currency == old)
            return;
        if (old == kPointsFilter)
            ShowPointsMode(false);
        // The category keeps its tick during points mode, so it tells here whether the set cards
        // must come back.
        if (IsTicked(m_categories[std::size_t(CategoryIndex(10000))])) {
            Show(m_suitWin, true);
            Show(m_normalWin, false);
            for (SItemCard& card : m_items)
                Show(card.background, false);
        }
    }
    if (m_currency != old)
        SelectList();
}

void CStateShop::OnSex(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender || (sender != m_male && sender != m_female))
        return;
    SetTicked(m_male, sender == m_male);
    SetTicked(m_female, sender == m_female);
    const std::uint8_t sex = sender == m_male ? 1 : 0;
    if (sex != m_shownSex) {
        // Stored before GetMannequin is called, because that method chooses by m_shownSex. One
        // mannequin is then shown and the other hidden.
        m_shownSex = sex;
        CCtlAvtShow* shown = GetMannequin();
        Show(m_ownMannequin, shown == m_ownMannequin);
        Show(m_otherMannequin, shown == m_otherMannequin);
        if (shown)
            shown->SetTurn(-30, -10);
    }
    // SelectList works out the key again with the new sex; category, subcategory and currency stay
    // as they were.
    SelectList();
}
