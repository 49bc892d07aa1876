// The house wardrobe built from the sample installation's layout, clicked
// as a player does, with the server's answers given as frames written here
// field by field: the page counts, texts and display tables; opening (the
// list asked for, the tabs and paging off until it comes) and the list
// filed into the two tabs with the worn and expired rows marked; the
// renewal of expired clothes from its quote to its answer, and a renewal
// that cannot be had; the sale of the quoted clothes whatever list comes
// between quote and OK, paid only when a stored item went; equipping and
// taking off with the answer's texts; the clothes space; and the wardrobe
// as the player sees it.
#include "State/HouseCabinetDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "State/MyHouseMsg.h"
#include "System/Model.h"
#include "dialogs/AnswerWait.h"
#include "dialogs/ItemMsg.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"
#include "world/Avatar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string G(const std::string& utf8)
{
    return gbk::FromUtf8(utf8);
}

TEST(HouseCabinetDlgTables, PagesTextsAndDisplayCodes)
{
    const struct {
        std::uint8_t space;
        int pages;
    } spaces[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {20, 3}, {255, 32}};
    for (const auto& s : spaces)
        EXPECT_EQ(CHouseCabinetDlg::WearPageCount(s.space), s.pages) << int(s.space);

    // The bag's texts but for the ring at -8, and none for the family cards.
    const struct {
        std::int32_t status;
        const char* text;
    } failures[] = {
        {-2, "尚未达到物品装备等级"},
        {-3, "没有该物品的信息"},
        {-4, "物品栏位已满"},
        {-5, "不能装备异性服装"},
        {-6, "日卡只能在凌晨5:00-晚上17:00之间使用"},
        {-7, "夜卡只能在晚上17:00-凌晨5:00之间使用"},
        {-8, "佩戴结婚戒指失败，请检查您是否满足佩带该戒指的条件"},
        {-9, ""},
        {-11, ""},
        {1, ""},
    };
    for (const auto& f : failures)
        EXPECT_EQ(CHouseCabinetDlg::EquipFailureText(f.status), G(f.text)) << f.status;

    SItemSlot item;
    item.name = G("星光外套");
    item.amount = -1;
    item.levelLimit = 12;
    item.expiryText = "2027-01-01";
    const struct {
        std::uint8_t currency;
        std::int32_t amount;
        const char* tip;
    } tips[] = {
        {0, -1, "(G币)星光外套\r\n等级限制：12级\r\n到期时间：2027-01-01"},
        {1, 3, "(M币)星光外套X3\r\n等级限制：12级\r\n到期时间：2027-01-01"},
        {4, 0, "(积分)星光外套X0\r\n等级限制：12级\r\n到期时间：2027-01-01"},
        {2, -1, "星光外套\r\n等级限制：12级\r\n到期时间：2027-01-01"},
    };
    for (const auto& t : tips) {
        item.tipKind = t.currency;
        item.amount = t.amount;
        EXPECT_EQ(CHouseCabinetDlg::TipText(item), G(t.tip)) << int(t.currency);
    }

    const std::pair<std::int32_t, int> parts[] = {{1, 1},  {2, 2},   {4, 4},   {6, 6},  {50, 2}, {150, 2},
                                                  {51, 1}, {151, 1}, {57, 7},  {157, 7}, {103, 3}, {110, 10}};
    for (const auto& [kind, part] : parts)
        EXPECT_EQ(CHouseCabinetDlg::RowPartOfKind(kind), part) << kind;
    const std::pair<std::int32_t, std::int32_t> codes[] = {
        {599999, 599999}, {600000, 100400}, {619999, 100400}, {620000, 100796},
        {629999, 100796}, {630000, 100798}, {639999, 100798}, {640000, 640000}};
    for (const auto& [code, shown] : codes)
        EXPECT_EQ(CHouseCabinetDlg::DisplayCode(code), shown) << code;
}

// Where the layout puts things on the screen.
constexpr int kWindowX = 80, kWindowY = 95;
int RowX(int n) { return kWindowX + 328 + 74 * ((n - 1) % 4) + 34; }
int RowY(int n) { return kWindowY + 104 + 92 * ((n - 1) / 4) + 34; }
int PartX(int n) { return kWindowX + 194 + (n <= 6 ? 0 : 56) + 24; }
int PartY(int n) { return kWindowY + 66 + 54 * (n <= 6 ? n - 1 : n - 7) + 24; }
constexpr int kDressX = kWindowX + 356, kOtherX = kWindowX + 440, kTabY = kWindowY + 79;
constexpr int kPageUpX = kWindowX + 348, kPageDownX = kWindowX + 436, kSellX = kWindowX + 507,
              kBuyX = kWindowX + 585, kActionY = kWindowY + 311;

// The requests as they go on the wire, written out byte by byte.
const Bytes kItemListReq = {0x04, 0x00, 0x58, 0x1B}, kPlayerInfoReq = {0x04, 0x00, 0xD0, 0x07};
Bytes SlotFrame(std::uint8_t idLow, std::uint8_t idHigh, std::uint16_t slot)
{
    return {0x06, 0x00, idLow, idHigh, std::uint8_t(slot & 0xFF), std::uint8_t(slot >> 8)};
}
Bytes EquipReq(std::uint16_t slot) { return SlotFrame(0x5A, 0x1B, slot); }
Bytes QuoteReq(std::uint16_t slot) { return SlotFrame(0x8E, 0x13, slot); }
Bytes SaleReq(std::uint16_t slot) { return SlotFrame(0x8C, 0x13, slot); }
Bytes RenewReq(std::uint16_t slot) { return SlotFrame(0x62, 0x1B, slot); }
const Bytes kWearSpaceReq = {0x08, 0x00, 0x60, 0x1B, 0xC8, 0x00, 0x00, 0x00};

struct Item {
    std::uint16_t slot;
    std::int32_t code;
    const char* name; // UTF-8
    std::uint8_t expired = 0;
    std::uint8_t currency = 0;
    std::int32_t amount = -1;
};

// ItemListAck: count, then each item's slot, code, amount, expired byte,
// expiry text, currency, name and level limit.
Payload ItemList(const std::vector<Item>& items)
{
    Payload p;
    p.i32(std::int32_t(items.size()));
    for (const Item& i : items)
        p.u16(i.slot).i32(i.code).i32(i.amount).u8(i.expired).str("2027-06-30").u8(i.currency).str(G(i.name)).i32(5);
    return p;
}

// A man's wardrobe: the coat at slot 10 is worn, the hair at slot 12 has
// expired; a bag item and clothes code beyond the wardrobe's are left out;
// two other items above the bag.
const std::vector<Item> kSample = {
    {10, 972, "星光外套"},
    {11, 960, "条纹衬衫"},
    {12, 971, "蓬松短发", 1},
    {400, 100000, "小喇叭"},
    {13, 1451, "牛仔长裤"},
    {14, 100020, "体型药丸"},
    {15, 962, "运动鞋", 0, 1},
    {600, 100001, "咖啡杯", 0, 1, 2},
    {601, 100141, "超级雷达", 1},
};

// Ten clothes, for a second page.
std::vector<Item> TenClothes()
{
    std::vector<Item> items;
    const std::int32_t codes[] = {959, 960, 961, 962, 971, 972, 979, 980, 981, 1451};
    for (std::uint16_t i = 0; i < 10; ++i)
        items.push_back({std::uint16_t(20 + i), codes[i], "衣服"});
    return items;
}

class HouseCabinetDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* folder : {"MyHouseDlg\\", "Item2D_Pack\\", "tips\\"})
            pictures->LoadPics(folder);
        local = players.GetLocalPlayer();
        ASSERT_NE(local, nullptr);
        local->sex = 1;
        local->gCoins = 5000;
        local->mCoins = 300;
        local->pPoints = 80;
        local->bagExpansion2 = 20;
        local->wornSlots[2] = 10;
        local->wornSlots[1] = SUserInfo::kDefaultWornSlot;
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    void OpenDialog()
    {
        dialog = std::make_unique<CHouseCabinetDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    }
    void OpenWithList(const std::vector<Item>& items = kSample)
    {
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        Receive(ItemList(items), kMsgItemListAck);
        Forget();
    }
    void Receive(const Payload& payload, std::uint16_t id)
    {
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Step();
    }
    void Step() { Frame(50, dialog.get()); }
    void Forget()
    {
        net.sent.clear();
        net.replies.clear();
    }
    bool Enabled(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && !control->IsDisabled();
    }
    bool Checked(const std::string& name)
    {
        auto* box = dynamic_cast<CCtl3StateButton*>(ui->FindControl(name));
        return box && box->IsTicked();
    }
    std::string Numbered(const char* stem, int i) { return stem + std::to_string(i); }
    // The rows of this page that show an item, 1-based.
    std::vector<int> FilledRows()
    {
        std::vector<int> rows;
        for (int i = 1; i <= CHouseCabinetDlg::kRows; ++i)
            if (Enabled(Numbered("CabinetButton", i)))
                rows.push_back(i);
        return rows;
    }
    std::vector<int> RowsShowing(const char* flag)
    {
        std::vector<int> rows;
        for (int i = 1; i <= CHouseCabinetDlg::kRows; ++i)
            if (Shown(Numbered(flag, i)))
                rows.push_back(i);
        return rows;
    }
    std::string Box() { return ui->IsMessageBoxShown() ? ui->GetMessageBoxText() : "(no box)"; }
    void PressBox(int result)
    {
        ASSERT_TRUE(ui->IsMessageBoxShown());
        ui->PressMessageBoxButton(result);
        for (int i = 0; i < 10 && ui->IsMessageBoxShown(); ++i)
            Step();
        // The closed box goes at the next update, and with it the layer
        // over the wardrobe.
        Step();
    }
    void ClickAt(int x, int y)
    {
        Click(x, y);
        Step();
    }
    void DoubleClickAt(int x, int y)
    {
        DoubleClick(x, y);
        Step();
    }

    // "扩充空间", OK, and its answer in time: `size` places and the coins.
    void TheSpaceIsBoughtInTime(std::uint32_t coinsAfter, std::int32_t size);

    SUserInfo* local = nullptr;
    std::unique_ptr<CHouseCabinetDlg> dialog;
};

TEST_F(HouseCabinetDlgTest, OpeningAsksForTheListAndFilesItIntoTheTabs)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kItemListReq});
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    EXPECT_EQ(Label("Money_G"), "5000");
    EXPECT_EQ(Label("Money_M"), "300");
    EXPECT_EQ(Label("Money_P"), "80");
    EXPECT_EQ(Label("WearCurrentPage"), "01");
    EXPECT_EQ(Label("WearTotalPage"), "03");
    EXPECT_TRUE(Checked("Dress"));
    EXPECT_TRUE(Shown("WearWin"));
    EXPECT_FALSE(Shown("OtherWin"));
    EXPECT_TRUE(Shown("AvatarShow"));
    EXPECT_TRUE(Shown("CabinetWear8"));
    // Until the list comes the tabs and paging do nothing.
    for (const char* off : {"Dress", "Other", "WearPageUp", "WearPageDown"})
        EXPECT_FALSE(Enabled(off)) << off;
    ClickAt(kOtherX, kTabY);
    EXPECT_EQ(dialog->GetTab(), CHouseCabinetDlg::kWearTab);
    EXPECT_TRUE(FilledRows().empty());

    Receive(ItemList(kSample), kMsgItemListAck);
    Forget();
    for (const char* on : {"Dress", "Other", "WearPageUp", "WearPageDown"})
        EXPECT_TRUE(Enabled(on)) << on;
    std::vector<std::uint16_t> wear, other;
    for (const SItemSlot& item : dialog->GetWearItems())
        wear.push_back(item.slot);
    for (const SItemSlot& item : dialog->GetOtherItems())
        other.push_back(item.slot);
    EXPECT_EQ(wear, (std::vector<std::uint16_t>{10, 11, 12, 13, 15}));
    EXPECT_EQ(other, (std::vector<std::uint16_t>{600, 601}));
    EXPECT_EQ(FilledRows(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(RowsShowing("EquipFlagBack"), std::vector<int>{1});
    EXPECT_EQ(RowsShowing("ExpireFlag"), std::vector<int>{3});
    EXPECT_EQ(RowsShowing("ExpireText"), std::vector<int>{3});
    // The worn coat from its slot, the hair part's built-in item, the rest
    // of the man's default dress.
    EXPECT_EQ(local->wornItems[2], 972);
    EXPECT_EQ(local->wornItems[1], SUserInfo::DefaultWornItem(1, true));
    EXPECT_EQ(local->wornItems[3], 900004);
    EXPECT_TRUE(Enabled("EquipButton3"));
    EXPECT_FALSE(Enabled("EquipButton8"));
    EXPECT_EQ(ui->FindControl("CabinetButton5")->GetTip() ? "tip" : "none", std::string("tip"));

    // The other items' tab: its own rows, one page, no space to buy.
    ClickAt(kOtherX, kTabY);
    EXPECT_EQ(dialog->GetTab(), CHouseCabinetDlg::kOtherTab);
    EXPECT_TRUE(Checked("Other"));
    EXPECT_FALSE(Checked("Dress"));
    EXPECT_TRUE(Shown("OtherWin"));
    EXPECT_FALSE(Shown("WearWin"));
    EXPECT_EQ(FilledRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(RowsShowing("ExpireFlag"), std::vector<int>{2});
    EXPECT_TRUE(RowsShowing("EquipFlagBack").empty());
    EXPECT_EQ(Label("WearTotalPage"), "01");
    EXPECT_TRUE(Shown("BuyWearSlot"));
    EXPECT_FALSE(Enabled("BuyWearSlot"));
    ClickAt(kPageDownX, kActionY);
    EXPECT_EQ(dialog->GetPage(CHouseCabinetDlg::kOtherTab), 1);
    // An expired other item is neither renewed nor put on.
    DoubleClickAt(RowX(2), RowY(2));
    EXPECT_TRUE(SentFrames().empty());
    // "Sell" sells clothes only.
    ClickAt(RowX(1), RowY(1));
    ClickAt(kSellX, kActionY);
    EXPECT_TRUE(SentFrames().empty());

    ClickAt(kDressX, kTabY);
    EXPECT_TRUE(Checked("Dress"));
    EXPECT_TRUE(Enabled("BuyWearSlot"));
    EXPECT_EQ(Label("WearTotalPage"), "03");

    // Close starts the closing effects.
    ClickAt(kWindowX + 615, kWindowY + 21);
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
}

TEST_F(HouseCabinetDlgTest, PagesStopAtBothEndsAndKeepTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList(TenClothes()));
    ClickAt(RowX(2), RowY(2));
    EXPECT_EQ(dialog->GetSelected(CHouseCabinetDlg::kWearTab), 1);
    ClickAt(kPageUpX, kActionY);
    EXPECT_EQ(dialog->GetPage(CHouseCabinetDlg::kWearTab), 1);
    ClickAt(kPageDownX, kActionY);
    EXPECT_EQ(Label("WearCurrentPage"), "02");
    EXPECT_EQ(FilledRows(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(Checked("CabinetButton2"));
    // The third page is empty: the space has room the list does not fill.
    ClickAt(kPageDownX, kActionY);
    EXPECT_EQ(Label("WearCurrentPage"), "03");
    EXPECT_TRUE(FilledRows().empty());
    ClickAt(kPageDownX, kActionY);
    EXPECT_EQ(dialog->GetPage(CHouseCabinetDlg::kWearTab), 3);
    ClickAt(kPageUpX, kActionY);
    ClickAt(kPageUpX, kActionY);
    EXPECT_EQ(Label("WearCurrentPage"), "01");
    EXPECT_TRUE(Checked("CabinetButton2"));
    // A second click on the chosen row lets it go.
    ClickAt(RowX(2), RowY(2));
    EXPECT_EQ(dialog->GetSelected(CHouseCabinetDlg::kWearTab), -1);

    // Escape closes as the close button does.
    Escape();
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
}

TEST_F(HouseCabinetDlgTest, RenewingExpiredClothes)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    DoubleClickAt(RowX(3), RowY(3));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{QuoteReq(12)});
    EXPECT_TRUE(dialog->IsRenewPending());
    EXPECT_EQ(dialog->GetRenewIndex(), 2);

    // The quote: name, sale price (not used), days, currency, price. A
    // list comes while the player decides, the hair now first: OK renews
    // the hair all the same.
    Receive(Payload().i32(0).str(G("蓬松短发")).i32(40).i32(7).u8(1).i32(30), kMsgItemSellPriceAck);
    EXPECT_FALSE(dialog->IsRenewPending());
    EXPECT_EQ(ui->GetMessageBoxType(), 3);
    EXPECT_EQ(Box(), G("该物品已到期，花费30M币可继续使用7天"));
    Receive(ItemList({kSample[2], kSample[0], kSample[1]}), kMsgItemListAck);
    Forget();
    PressBox(1);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{RenewReq(12)});
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(Checked(Numbered("CabinetButton", i))) << i;

    // An answer for another slot changes nothing and asks for nothing.
    Forget();
    Receive(Payload().u16(11).i32(0), kMsgItemRenewAck);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_EQ(RowsShowing("ExpireFlag"), std::vector<int>{1});
    EXPECT_EQ(local->mCoins, 300u);

    // Renewed: the flag goes, the M coins pay, the list is asked for.
    Receive(Payload().u16(12).i32(0), kMsgItemRenewAck);
    EXPECT_EQ(local->mCoins, 270u);
    EXPECT_EQ(Label("Money_M"), "270");
    EXPECT_EQ(local->gCoins, 5000u);
    EXPECT_EQ(dialog->GetRenewPrice(), 0);
    EXPECT_TRUE(RowsShowing("ExpireFlag").empty());
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kItemListReq});
    // A repeat finds no renewal pending.
    Forget();
    Receive(Payload().u16(12).i32(0), kMsgItemRenewAck);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_EQ(local->mCoins, 270u);
}

TEST_F(HouseCabinetDlgTest, RenewalsThatCannotBeHad)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    // No renewal price: the item cannot be renewed.
    DoubleClickAt(RowX(3), RowY(3));
    Receive(Payload().i32(0).str(G("蓬松短发")).i32(40).i32(7).u8(0).i32(0), kMsgItemSellPriceAck);
    EXPECT_EQ(ui->GetMessageBoxType(), 1);
    EXPECT_EQ(Box(), G("该物品不能续费"));
    EXPECT_EQ(dialog->GetRenewIndex(), -1);
    PressBox(0);

    // Cancel sends nothing.
    Forget();
    DoubleClickAt(RowX(3), RowY(3));
    Receive(Payload().i32(0).str(G("蓬松短发")).i32(40).i32(7).u8(4).i32(60), kMsgItemSellPriceAck);
    EXPECT_EQ(Box(), G("该物品已到期，花费60积分可继续使用7天"));
    PressBox(2);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{QuoteReq(12)});
    EXPECT_EQ(dialog->GetRenewPrice(), 0);

    // Not enough coins: a box, no money taken, the flag stays.
    DoubleClickAt(RowX(3), RowY(3));
    Receive(Payload().i32(0).str(G("蓬松短发")).i32(40).i32(7).u8(4).i32(60), kMsgItemSellPriceAck);
    PressBox(1);
    Forget();
    Receive(Payload().u16(12).i32(2), kMsgItemRenewAck);
    EXPECT_EQ(Box(), G("G币/M币不足，续费失败："));
    EXPECT_EQ(local->pPoints, 80u);
    EXPECT_EQ(RowsShowing("ExpireFlag"), std::vector<int>{3});
    EXPECT_TRUE(SentFrames().empty());

    // The quote's request refused by the connection: no renewal waits for
    // a price, and a sale's price that comes is not taken for one.
    PressBox(0);
    net.refused = {kMsgItemSellPriceReq};
    DoubleClickAt(RowX(3), RowY(3));
    EXPECT_FALSE(dialog->IsRenewPending());

    // A quote refused by the server ends the renewal: the next price is a
    // sale's.
    net.refused.clear();
    DoubleClickAt(RowX(3), RowY(3));
    Receive(Payload().i32(1), kMsgItemSellPriceAck);
    EXPECT_FALSE(dialog->IsRenewPending());
    EXPECT_FALSE(ui->IsMessageBoxShown());
    ClickAt(RowX(2), RowY(2));
    ClickAt(kSellX, kActionY);
    Receive(Payload().i32(0).str(G("条纹衬衫")).i32(120).i32(30).u8(4).i32(60), kMsgItemSellPriceAck);
    EXPECT_EQ(Box(), G("条纹衬衫出售价格：120G币"));
}

TEST_F(HouseCabinetDlgTest, TheSaleIsOfTheQuotedClothesAndPaysOnlyWhenTheyWent)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    // Nothing chosen: nothing sent. Worn clothes: refused with a box.
    ClickAt(kSellX, kActionY);
    EXPECT_TRUE(SentFrames().empty());
    ClickAt(RowX(1), RowY(1));
    ClickAt(kSellX, kActionY);
    EXPECT_TRUE(SentFrames().empty());
    EXPECT_EQ(Box(), G("该物品正在装备中，不可出售"));
    PressBox(0);

    // The shirt quoted; a list arrives while the box is open with the
    // wardrobe in another order, so that the chosen row now holds the
    // trousers: OK sells the shirt all the same.
    ClickAt(RowX(2), RowY(2));
    ClickAt(kSellX, kActionY);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{QuoteReq(11)});
    Receive(Payload().i32(0).str(G("条纹衬衫")).i32(120).i32(30).u8(0).i32(500), kMsgItemSellPriceAck);
    EXPECT_EQ(ui->GetMessageBoxType(), 3);
    EXPECT_EQ(Box(), G("条纹衬衫出售价格：120G币"));
    EXPECT_EQ(dialog->GetSalePrice(), 120);
    Receive(ItemList({kSample[0], kSample[4], kSample[1], kSample[2]}), kMsgItemListAck);
    Forget();
    PressBox(1);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{SaleReq(11)});
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    EXPECT_EQ(dialog->GetSelected(CHouseCabinetDlg::kWearTab), -1);
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(Checked(Numbered("CabinetButton", i))) << i;

    // An answer for a slot in neither list, or a refusal, pays nothing.
    Forget();
    Receive(Payload().u16(555).i32(0), kMsgItemSellConfirmAck);
    Receive(Payload().u16(11).i32(3), kMsgItemSellConfirmAck);
    EXPECT_EQ(local->gCoins, 5000u);
    EXPECT_EQ(Label("Money_G"), "5000");
    EXPECT_EQ(dialog->GetWearItems().size(), 4u);
    EXPECT_TRUE(SentFrames().empty());

    // The sale itself: the shirt goes, the price is paid once, the record
    // asked for; a repeat of the answer pays nothing more.
    Receive(Payload().u16(11).i32(0), kMsgItemSellConfirmAck);
    EXPECT_EQ(local->gCoins, 5120u);
    EXPECT_EQ(Label("Money_G"), "5120");
    EXPECT_EQ(dialog->GetSalePrice(), 0);
    EXPECT_EQ(dialog->GetWearItems().size(), 3u);
    EXPECT_EQ(FilledRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kPlayerInfoReq});
    Receive(Payload().u16(11).i32(0), kMsgItemSellConfirmAck);
    EXPECT_EQ(local->gCoins, 5120u);

    // Cancel keeps the money where it was; a price nobody asked for opens
    // no box.
    ClickAt(RowX(3), RowY(3));
    ClickAt(kSellX, kActionY);
    Receive(Payload().i32(0).str("x").i32(70).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    PressBox(2);
    EXPECT_EQ(dialog->GetSalePrice(), 0);
    const int boxes = ui->GetMessageBoxesCreated();
    Receive(Payload().i32(0).str("x").i32(9).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    EXPECT_EQ(ui->GetMessageBoxesCreated(), boxes);
}

TEST_F(HouseCabinetDlgTest, SellingTheLastPagesOnlyItemLeavesThePageEmpty)
{
    std::vector<Item> nine = TenClothes();
    nine.pop_back();
    ASSERT_NO_FATAL_FAILURE(OpenWithList(nine));
    ClickAt(kPageDownX, kActionY);
    ClickAt(RowX(1), RowY(1));
    ClickAt(kSellX, kActionY);
    Receive(Payload().i32(0).str("x").i32(10).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    PressBox(1);
    Receive(Payload().u16(28).i32(0), kMsgItemSellConfirmAck);
    EXPECT_EQ(Label("WearCurrentPage"), "02");
    EXPECT_TRUE(FilledRows().empty());
    // An other item sold from elsewhere leaves the clothes' page alone.
    Receive(ItemList(kSample), kMsgItemListAck);
    Receive(Payload().u16(600).i32(0), kMsgItemSellConfirmAck);
    EXPECT_EQ(dialog->GetOtherItems().size(), 1u);
}

TEST_F(HouseCabinetDlgTest, PuttingOnAndTakingOff)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    DoubleClickAt(RowX(2), RowY(2));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{EquipReq(11)});
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    // The coat's part is taken off by its slot; the hair wears its
    // built-in item, which nothing in the wardrobe takes off.
    Forget();
    DoubleClickAt(PartX(3), PartY(3));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{EquipReq(10)});
    Forget();
    DoubleClickAt(PartX(2), PartY(2));
    EXPECT_TRUE(SentFrames().empty());

    // Done: the record and the list are asked for without reply tracking.
    Receive(Payload().i32(0).i32(1).u16(11).i32(960).i32(-1).str("").str("").i32(1), kMsgItemEquipAck);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{kPlayerInfoReq, kItemListReq}));
    EXPECT_EQ(net.replies, (std::vector<bool>{false, false}));
    EXPECT_FALSE(ui->IsMessageBoxShown());

    const struct {
        std::int32_t status;
        const char* text; // null: no box
    } failures[] = {{-1, nullptr}, {-5, "不能装备异性服装"}, {-8, "佩戴结婚戒指失败，请检查您是否满足佩带该戒指的条件"},
                    {-9, ""},      {7, ""}};
    for (const auto& f : failures) {
        Forget();
        Receive(Payload().i32(f.status), kMsgItemEquipAck);
        EXPECT_TRUE(SentFrames().empty()) << f.status;
        if (!f.text) {
            EXPECT_FALSE(ui->IsMessageBoxShown()) << f.status;
            continue;
        }
        EXPECT_EQ(Box(), G(f.text)) << f.status;
        PressBox(0);
    }

    // The server now has the shirt on: the record redraws the worn flags
    // and parts from the wardrobe's items, and the hair keeps its built-in
    // item (not the bare base look the defaults would give it).
    local->wornSlots[2] = 11;
    Receive(Payload().i32(0), kMsgPlayerInfoAck);
    EXPECT_EQ(local->wornItems[2], 960);
    EXPECT_EQ(local->wornItems[1], 2016);
    EXPECT_EQ(RowsShowing("EquipFlagBack"), std::vector<int>{2});
}

// The meshes a figure wears in its hair and coat parts.
std::array<const CMesh*, 2> HairAndCoat(const CCtlAvtShow* view)
{
    const CAvatar* avatar = view ? view->GetModel() : nullptr;
    std::array<const CMesh*, 2> meshes{};
    for (int part : {1, 2})
        if (const CModelInstance* worn = avatar ? avatar->GetPart(part) : nullptr)
            meshes[std::size_t(part - 1)] = worn->GetMesh();
    return meshes;
}

// The hair and coat he wears lie in the bag's slots, which neither tab
// holds: the record asked after a sale, and after putting on stored hair,
// keeps them on the figure and in the part views.
TEST_F(HouseCabinetDlgTest, TheFigureKeepsWhatTheBagsSlotsWearAfterASale)
{
    local->wornSlots[1] = 402;
    local->wornSlots[2] = 403;
    local->wornSlots[5] = 4;
    const std::vector<Item> owned = {{1, 959, "尖刺短发"},    {2, 960, "街头夹克"},   {4, 962, "运动鞋"},
                                     {402, 1001, "帅气短发"}, {403, 2001, "蓝色外套"}};
    ASSERT_NO_FATAL_FAILURE(OpenWithList(owned));
    const auto view = [&](const char* name) { return dynamic_cast<CCtlAvtShow*>(ui->FindControl(name)); };
    const auto dressed = HairAndCoat(view("AvatarShow"));
    ASSERT_NE(dressed[0], nullptr);
    ASSERT_NE(dressed[1], nullptr);
    const CAvatar* hairView = view("Equip2") ? view("Equip2")->GetModel() : nullptr;
    ASSERT_NE(hairView, nullptr);
    ASSERT_NE(hairView->GetPart(1), nullptr);
    const CMesh* hair = hairView->GetPart(1)->GetMesh();

    ClickAt(RowX(2), RowY(2));
    ClickAt(kSellX, kActionY);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{QuoteReq(2)});
    Receive(Payload().i32(0).str(G("街头夹克")).i32(100).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    PressBox(1);
    Forget();
    Receive(Payload().u16(2).i32(0), kMsgItemSellConfirmAck);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kPlayerInfoReq});
    Receive(Payload().i32(0), kMsgPlayerInfoAck);
    EXPECT_EQ(local->wornItems[1], 1001);
    EXPECT_EQ(local->wornItems[2], 2001);
    EXPECT_EQ(HairAndCoat(view("AvatarShow")), dressed);
    ASSERT_NE(view("Equip2")->GetModel()->GetPart(1), nullptr);
    EXPECT_EQ(view("Equip2")->GetModel()->GetPart(1)->GetMesh(), hair);
    EXPECT_TRUE(Enabled("EquipButton2"));
    EXPECT_TRUE(Enabled("EquipButton3"));
    EXPECT_EQ(FilledRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(RowsShowing("EquipFlagBack"), std::vector<int>{2});

    // The stored hair put on: its record wears it, the coat in the bag
    // stays on.
    Forget();
    DoubleClickAt(RowX(1), RowY(1));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{EquipReq(1)});
    Receive(Payload().i32(0).i32(0), kMsgItemEquipAck);
    local->wornSlots[1] = 1;
    Receive(Payload().i32(0), kMsgPlayerInfoAck);
    EXPECT_EQ(local->wornItems[1], 959);
    EXPECT_EQ(local->wornItems[2], 2001);
    const auto rehaired = HairAndCoat(view("AvatarShow"));
    EXPECT_NE(rehaired[0], dressed[0]);
    EXPECT_EQ(rehaired[1], dressed[1]);
    EXPECT_EQ(RowsShowing("EquipFlagBack"), (std::vector<int>{1, 2}));
}

// Every item the demo world's players keep in their wardrobes, and every
// ring the marriage office knows, drawn in its cell: each filled cell shows
// a picture or a model over the wood of an empty one.
TEST_F(HouseCabinetDlgTest, EveryStoredItemsCellShowsIt)
{
    local->bagExpansion2 = 32;
    // No worn flag over a cell.
    local->wornSlots.fill(SUserInfo::kNoWornSlot);
    std::vector<Item> owned;
    std::uint16_t slot = 1;
    for (std::int32_t code = 1421; code <= 1432; ++code)
        owned.push_back({slot++, code, "戒指"});
    for (std::int32_t code : {971, 960, 1451, 962, 959, 972, 1311, 961, 1438, 965, 7001, 1460, 1434, 1450, 1258, 1452})
        owned.push_back({slot++, code, "衣服"});
    owned.push_back({600, 600001, "情侣套装"});

    // The cells as the wardrobe draws them before the list: wood only.
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    const auto rest = [&] {
        Send(kMove, kWindowX + 470, kWindowY + 395);
        for (int i = 0; i < 3; ++i)
            Step();
    };
    rest();
    const platform::Image empty = DrawScreen();
    Receive(ItemList(owned), kMsgItemListAck);
    // The share of a cell's pixels that differ from its empty look.
    const auto covered = [&](const platform::Image& shot, int n) {
        const int x0 = kWindowX + 330 + 74 * ((n - 1) % 4), y0 = kWindowY + 106 + 92 * ((n - 1) / 4);
        int changed = 0;
        for (int y = y0; y < y0 + 64; ++y)
            for (int x = x0; x < x0 + 64; ++x) {
                const std::uint32_t a = shot.pixels[std::size_t(y) * shot.width + std::size_t(x)];
                const std::uint32_t b = empty.pixels[std::size_t(y) * empty.width + std::size_t(x)];
                int most = 0;
                for (int shift : {0, 8, 16})
                    most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
                changed += most > 24;
            }
        return double(changed) / (64 * 64);
    };
    const auto checkPage = [&](const std::string& what) {
        rest();
        const platform::Image shot = DrawScreen();
        for (int n : FilledRows()) {
            const SItemSlot* item = nullptr;
            const auto& items = dialog->GetTab() == CHouseCabinetDlg::kWearTab ? dialog->GetWearItems()
                                                                               : dialog->GetOtherItems();
            const std::size_t index = std::size_t(8 * (dialog->GetPage(dialog->GetTab()) - 1) + n - 1);
            if (index < items.size())
                item = &items[index];
            EXPECT_GT(covered(shot, n), 0.05) << what << " row " << n << " code " << (item ? item->itemCode : 0);
        }
    };
    for (int page = 1; page <= 4; ++page) {
        EXPECT_FALSE(FilledRows().empty()) << page;
        checkPage("clothes page " + std::to_string(page));
        ClickAt(kPageDownX, kActionY);
    }
    ClickAt(kOtherX, kTabY);
    EXPECT_EQ(FilledRows(), std::vector<int>{1});
    checkPage("other items");
}

TEST_F(HouseCabinetDlgTest, AOnePieceAndAStarFaceCoverTheirPartsOfTheSameSex)
{
    // The man's one-piece covers the trousers, his star face the face,
    // expression and glasses; the woman's kinds, worn by him, cover
    // nothing.
    const struct {
        std::int32_t coat, face;
        std::vector<int> off; // part buttons, 1-based
    } cases[] = {
        {8001, 8101, {1, 4, 7, 8}},
        {18001, 18101, {}},
    };
    for (const auto& c : cases) {
        dialog.reset();
        local->wornSlots = {};
        local->wornSlots.fill(SUserInfo::kNoWornSlot);
        local->wornSlots[0] = 31;
        local->wornSlots[2] = 30;
        local->wornSlots[3] = 33;
        local->wornSlots[6] = 34;
        local->wornSlots[7] = 32;
        ASSERT_NO_FATAL_FAILURE(OpenWithList({{30, c.coat, "连衣裙"},
                                              {31, c.face, "明星脸"},
                                              {32, 7001, "眼镜"},
                                              {33, 1451, "长裤"},
                                              {34, 1001, "表情"}}));
        std::vector<int> off;
        for (int n = 1; n <= CHouseCabinetDlg::kParts; ++n)
            if (!Enabled(Numbered("EquipButton", n)) && local->wornItems[std::size_t(n - 1)] != kNoItem)
                off.push_back(n);
        EXPECT_EQ(off, c.off) << c.coat;
        EXPECT_TRUE(Enabled("EquipButton3")) << c.coat;
    }
}

TEST_F(HouseCabinetDlgTest, BuyingClothesSpace)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    ClickAt(kBuyX, kActionY);
    EXPECT_EQ(ui->GetMessageBoxType(), 3);
    EXPECT_EQ(Box(), G("是否花费1000G币扩充空间？"));
    PressBox(2);
    EXPECT_TRUE(SentFrames().empty());
    ClickAt(kBuyX, kActionY);
    PressBox(1);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kWearSpaceReq});
    EXPECT_EQ(net.replies, std::vector<bool>{true});

    // Bought: kind, result, cost, new size.
    Receive(Payload().i32(200).i32(0).i32(1000).i32(32), kMsgBagExpandAck);
    EXPECT_EQ(local->bagExpansion2, 32);
    EXPECT_EQ(dialog->GetPageCount(CHouseCabinetDlg::kWearTab), 4);
    EXPECT_EQ(Label("WearTotalPage"), "04");
    EXPECT_EQ(Box(), G("花费 1000 G币\r\n服装空间增加到32格"));
    EXPECT_EQ(local->gCoins, 4000u);
    EXPECT_EQ(Label("Money_G"), "4000");
    PressBox(0);

    // An answer of another kind only costs, and the wait's box goes with
    // no other; a failure costs nothing.
    ClickAt(kBuyX, kActionY);
    PressBox(1);
    EXPECT_EQ(Box(), G("请稍候"));
    Receive(Payload().i32(400).i32(0).i32(500).i32(40), kMsgBagExpandAck);
    EXPECT_EQ(local->gCoins, 3500u);
    EXPECT_EQ(local->bagExpansion2, 32);
    EXPECT_EQ(dialog->GetPageCount(CHouseCabinetDlg::kWearTab), 4);
    EXPECT_FALSE(ui->IsMessageBoxShown());
    ClickAt(kBuyX, kActionY);
    PressBox(1);
    Receive(Payload().i32(200).i32(1), kMsgBagExpandAck);
    EXPECT_EQ(Box(), G("G币不足或空间已达到最大数量，购买空间失败"));
    EXPECT_EQ(local->gCoins, 3500u);
    PressBox(0);

    // An answer the wardrobe did not ask for is not its own.
    Receive(Payload().i32(200).i32(0).i32(1000).i32(40), kMsgBagExpandAck);
    EXPECT_EQ(local->gCoins, 3500u);
    EXPECT_EQ(local->bagExpansion2, 32);
    EXPECT_FALSE(ui->IsMessageBoxShown());
}

// The server takes its time: the wait is shown, the time-out told and the
// record asked for, and the space is not offered again until the late
// answer has come, which is told and paid once.
TEST_F(HouseCabinetDlgTest, ASpacePurchaseAnsweredLateIsBoughtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    ClickAt(kBuyX, kActionY);
    PressBox(1);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kWearSpaceReq});
    EXPECT_EQ(ui->GetMessageBoxType(), 0);
    EXPECT_EQ(Box(), G("请稍候"));
    EXPECT_FALSE(Enabled("BuyWearSlot"));

    Forget();
    Frame(CAnswerWait::kWaitMs + 100, dialog.get());
    Step();
    EXPECT_EQ(ui->GetMessageBoxType(), 1);
    EXPECT_EQ(Box(), G("服务器回复超时，结果未知"));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kPlayerInfoReq});
    EXPECT_EQ(net.replies, std::vector<bool>{false});
    PressBox(0);

    // Neither the button nor a change of tabs offers the space again.
    Forget();
    EXPECT_FALSE(Enabled("BuyWearSlot"));
    ClickAt(kBuyX, kActionY);
    EXPECT_FALSE(ui->IsMessageBoxShown());
    ClickAt(kOtherX, kTabY);
    ClickAt(kDressX, kTabY);
    EXPECT_FALSE(Enabled("BuyWearSlot"));
    ClickAt(kBuyX, kActionY);
    EXPECT_FALSE(ui->IsMessageBoxShown());
    EXPECT_TRUE(SentFrames().empty());

    // The late answer, then the record asked for at the time-out.
    Receive(Payload().i32(200).i32(0).i32(1000).i32(28), kMsgBagExpandAck);
    EXPECT_EQ(Box(), G("花费 1000 G币\r\n服装空间增加到28格"));
    EXPECT_EQ(local->gCoins, 4000u);
    EXPECT_EQ(Label("Money_G"), "4000");
    EXPECT_EQ(Label("WearTotalPage"), "04");
    PressBox(0);
    EXPECT_TRUE(Enabled("BuyWearSlot"));
    local->gCoins = 4000;
    local->bagExpansion2 = 28;
    Receive(Payload().i32(0), kMsgPlayerInfoAck);
    EXPECT_EQ(Label("Money_G"), "4000");
    EXPECT_EQ(Label("WearTotalPage"), "04");

    // The space may be bought again, and its answer in time is told.
    ASSERT_NO_FATAL_FAILURE(TheSpaceIsBoughtInTime(3000, 36));
}

// A wardrobe closed and opened again while its purchase is owed: the new
// one offers no second purchase and tells the late answer.
TEST_F(HouseCabinetDlgTest, AWardrobeOpenedAgainTakesOverThePurchaseStillOwed)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    ClickAt(kBuyX, kActionY);
    PressBox(1);
    Frame(CAnswerWait::kWaitMs + 100, dialog.get());
    Step();
    EXPECT_EQ(Box(), G("服务器回复超时，结果未知"));
    PressBox(0);
    ClickAt(kWindowX + 615, kWindowY + 21);
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
    dialog.reset();

    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    EXPECT_FALSE(Enabled("BuyWearSlot"));
    ClickAt(kBuyX, kActionY);
    EXPECT_FALSE(ui->IsMessageBoxShown());
    EXPECT_TRUE(SentFrames().empty());
    Receive(Payload().i32(200).i32(0).i32(1000).i32(28), kMsgBagExpandAck);
    EXPECT_EQ(Box(), G("花费 1000 G币\r\n服装空间增加到28格"));
    EXPECT_EQ(local->gCoins, 4000u);
    EXPECT_EQ(Label("WearTotalPage"), "04");
    PressBox(0);
    EXPECT_TRUE(Enabled("BuyWearSlot"));
    ASSERT_NO_FATAL_FAILURE(TheSpaceIsBoughtInTime(3000, 36));
    // Once answered, the purchase is no wardrobe's to take over.
    dialog.reset();
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    EXPECT_TRUE(Enabled("BuyWearSlot"));
}

void HouseCabinetDlgTest::TheSpaceIsBoughtInTime(std::uint32_t coinsAfter, std::int32_t size)
{
    Forget();
    ClickAt(kBuyX, kActionY);
    EXPECT_EQ(Box(), G("是否花费1000G币扩充空间？"));
    PressBox(1);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kWearSpaceReq});
    Receive(Payload().i32(200).i32(0).i32(1000).i32(size), kMsgBagExpandAck);
    EXPECT_EQ(Box(), G("花费 1000 G币\r\n服装空间增加到") + std::to_string(size) + G("格"));
    EXPECT_EQ(local->gCoins, coinsAfter);
    PressBox(0);
}

TEST_F(HouseCabinetDlgTest, TheWardrobeAsThePlayerSeesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithList());
    ClickAt(RowX(2), RowY(2));
    // The mouse rests on the wood, where no tooltip opens.
    Send(kMove, kWindowX + 470, kWindowY + 395);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kWindowX, kWindowY, 640, 410),
                                              "dlg_house_cabinet.png", 8));
    ClickAt(kOtherX, kTabY);
    Send(kMove, kWindowX + 470, kWindowY + 395);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kWindowX, kWindowY, 640, 410),
                                              "dlg_house_cabinet_other.png", 8));
    // A row held under the pointer tells its item on a slip that reads
    // over the dark wood.
    ClickAt(kDressX, kTabY);
    Send(kMove, RowX(1), RowY(1));
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kWindowX, kWindowY, 640, 410),
                                              "dlg_house_cabinet_tip.png", 8));
}

} // namespace
