// The item bag built from the sample installation's layout and fed the
// server's answers as frames written here field by field: the kind table,
// the page counts and the equip failures as tables; opening (the friend and
// item lists asked for, the money shown, the paging off until the list);
// the bag's pages from its size, stopping at both ends, items outside the
// bag left out but their cards counted; the equipped grid filled from the
// record's active slots, wrapping both ways, and moved to the page of what
// was last equipped; a chosen item's details; equipping and taking off with
// the answer's changes and texts, the double-score card asking first; the
// sale of the quoted item whatever lists come between quote and OK, paid
// only when an item went; the bag space; and the bag as the player sees it.
#include "dialogs/ItemDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "dialogs/ItemMsg.h"
#include "dialogs/MailMsg.h"
#include "dialogs/ProfileMsg.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string G(const std::string& utf8)
{
    return gbk::FromUtf8(utf8);
}

TEST(ItemDlgTables, EveryCodeOfTheKindTable)
{
    // The 63 codes by kind; 7 has none.
    const std::vector<std::vector<std::int32_t>> codes = {
        {100000, 100001, 100140},
        {100141},
        {100064, 100065, 100066, 100067},
        {100020, 100021, 100022, 100023, 100024, 100025, 100030, 100031, 100032, 100033, 100034, 100041, 100080,
         100081, 100082, 100083, 100084},
        {100070, 100071, 100072},
        {100060, 100061, 100062, 100063},
        {100002, 100003, 100004, 100005, 100006, 100007, 100035, 100036, 100037, 100038, 100039, 100040, 100085,
         100086, 100087, 100088, 100089},
        {},
        {100410, 100420},
        {100715, 100717, 100719, 100721, 100723},
        {100727, 100728},
        {100729, 100730, 100731, 100732, 100733},
    };
    std::size_t total = 0;
    for (int kind = 0; kind < CItemDlg::kKinds; ++kind)
        for (std::int32_t code : codes[std::size_t(kind)]) {
            EXPECT_EQ(CItemDlg::KindOfCode(code), kind) << code;
            ++total;
        }
    EXPECT_EQ(total, 63u);
    // Codes beside the table's count as kind 0.
    for (std::int32_t code : {99999, 100008, 100026, 100042, 100068, 100073, 100090, 100142, 100411, 100716,
                              100718, 100726, 100734, 200001, 0x7FFFFFFF, -1})
        EXPECT_EQ(CItemDlg::KindOfCode(code), 0) << code;
}

TEST(ItemDlgTables, KindNamesPairsPagesAndEquipTexts)
{
    const struct {
        const char* name;
        int pair;
    } kinds[] = {{"喇叭", 3},     {"雷达", 4},     {"消费卡", 5},     {"体型药丸", 8},
                 {"彩色铅笔", 2}, {"双倍积分卡", 6}, {"肤色药丸", 7},  {"特效", 9},
                 {"双倍热量卡", 10}, {"房主卡", 11}, {"隐身药水", 12}, {"信纸", 13}};
    for (int k = 0; k < CItemDlg::kKinds; ++k) {
        EXPECT_EQ(CItemDlg::KindName(k), G(kinds[k].name)) << k;
        EXPECT_EQ(CItemDlg::PairOfKind(k), kinds[k].pair) << k;
    }
    EXPECT_EQ(CItemDlg::KindName(12), "");

    const struct {
        std::uint8_t size;
        int pages;
    } bags[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {24, 3}, {25, 4}, {255, 32}};
    for (const auto& b : bags)
        EXPECT_EQ(CItemDlg::BagPageCount(b.size), b.pages) << int(b.size);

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
        {-8, ""},
        {-9, "您不是族长，不能使用家族扩展卡"},
        {-10, "您的家族人口已足够多，无法再用此扩充卡扩充"},
        {-11, "数据库错误"},
        {-12, ""},
        {3, ""},
    };
    for (const auto& f : failures)
        EXPECT_EQ(CItemDlg::EquipFailureText(f.status), G(f.text)) << f.status;
}

// Where the layout puts things on the screen.
constexpr int kWindowX = 80, kWindowY = 60;
int BagCellX(int i) { return kWindowX + 328 + 74 * ((i - 1) % 4) + 34; }
int BagCellY(int i) { return kWindowY + 92 + 74 * ((i - 1) / 4) + 34; }
int EquipCellX(int i) { return kWindowX + 24 + 68 * ((i - 1) % 4) + 30; }
int EquipCellY(int i) { return kWindowY + 92 + 84 * ((i - 1) / 4) + 30; }
constexpr int kBagPageUpX = kWindowX + 344, kBagPageDownX = kWindowX + 430, kBagPageY = kWindowY + 257;
constexpr int kEquipPageUpX = kWindowX + 108, kEquipPageDownX = kWindowX + 180, kEquipPageY = kWindowY + 273;
constexpr int kSellX = kWindowX + 505, kBuyX = kWindowX + 583, kActionY = kWindowY + 257;
constexpr int kCharBackX = kWindowX + 88, kBackY = kWindowY + 336;
// The radar's and the banner's windows.
constexpr int kRadarObjX = 440, kRadarObjY = 290, kUseRadarX = 355, kCloseRadarX = 445, kRadarButtonsY = 341;
constexpr int kReceiverX = 386, kReceiverY = 278, kBannerObjX = 529, kPickX = 376, kFirstPickY = 301;
constexpr int kBannerTextX = 425, kBannerTextY = 318, kSendBannerX = 355, kCloseBannerX = 445, kBannerButtonsY = 397;
constexpr std::uint32_t kRightPress = 2, kRightRelease = 5;
// The invitation cards' window.
constexpr int kInviteRowX = 386, kFirstInviteRowY = 297, kInviteAllX = 221, kInviteAllY = 266;
constexpr int kInvitationTitleX = 502, kInvitationTitleY = 162, kInvitationTextX = 502, kInvitationTextY = 194;
constexpr int kSendInvitationX = 355, kInvitationButtonsY = 463;

const Bytes kFriendListReq = {0x04, 0x00, 0xEF, 0x07}, kItemListReq = {0x04, 0x00, 0x58, 0x1B},
            kPlayerInfoReq = {0x04, 0x00, 0xD0, 0x07};

struct Item {
    std::uint16_t slot;
    std::int32_t code;
    std::int32_t amount;
    const char* name; // UTF-8
    std::uint8_t currency = 0;
    const char* expiry = "2027-06-30";
    std::int32_t level = 1;
};

// ItemListAck: count, then each item's slot, code, amount, a byte the bag
// does not use, expiry text, currency, name and level limit.
Payload ItemList(const std::vector<Item>& items)
{
    Payload p;
    p.i32(std::int32_t(items.size()));
    for (const Item& i : items)
        p.u16(i.slot).i32(i.code).i32(i.amount).u8(0).str(i.expiry).u8(i.currency).str(G(i.name)).i32(i.level);
    return p;
}

// The sample's bag: five items in the bag, a birthday card outside it.
const std::vector<Item> kSampleBag = {
    {400, 100000, 5, "小喇叭"},
    {401, 100141, 1, "超级雷达", 1},
    {402, 100060, 2, "双倍积分卡"},
    {403, 100020, -1, "体型药丸"},
    {12, 100725, 3, "生日卡"},
    {404, 100070, 4, "彩色铅笔", 0, "2027-01-01", 12},
};

class ItemDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* folder : {"itemdlg\\", "Item2D_Pack\\", "Item2D_PackUse\\"})
            pictures->LoadPics(folder);
        local = players.GetLocalPlayer();
        ASSERT_NE(local, nullptr);
        local->gCoins = 12345;
        local->mCoins = 678;
        local->pPoints = 90;
        local->bagExpansion1 = 24;
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    void OpenDialog()
    {
        dialog = std::make_unique<CItemDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    }
    void Receive(const Payload& payload, std::uint16_t id)
    {
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(50, dialog.get());
    }
    // The record's answer as the bag reads it: the player manager has
    // stored the record already.
    void ReceiveRecord() { Receive(Payload().i32(0), kMsgPlayerInfoAck); }
    void Step() { Frame(50, dialog.get()); }
    // Enabled in itself, whether shown or not.
    bool Usable(const std::string& name)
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
    // The cells of this page that show an item, 1-based.
    std::vector<int> FilledCells()
    {
        std::vector<int> cells;
        for (int i = 1; i <= CItemDlg::kCells; ++i)
            if (Usable(Numbered("CabinetButton", i)))
                cells.push_back(i);
        return cells;
    }
    std::vector<Bytes> SentSince(std::size_t from)
    {
        std::vector<Bytes> frames = SentFrames();
        return std::vector<Bytes>(frames.begin() + std::ptrdiff_t(std::min(from, frames.size())), frames.end());
    }
    void PressBox(int result)
    {
        ASSERT_TRUE(ui->IsMessageBoxShown());
        ui->PressMessageBoxButton(result);
        for (int i = 0; i < 10 && ui->IsMessageBoxShown(); ++i)
            Step();
        // The closed box goes at the next update, and with it the layer
        // over the bag.
        Step();
    }
    static Bytes SlotFrame(std::uint8_t idLow, std::uint8_t idHigh, std::uint16_t slot)
    {
        return {0x06, 0x00, idLow, idHigh, std::uint8_t(slot & 0xFF), std::uint8_t(slot >> 8)};
    }
    static Bytes EquipReq(std::uint16_t slot) { return SlotFrame(0x5A, 0x1B, slot); }
    static Bytes PriceReq(std::uint16_t slot) { return SlotFrame(0x8E, 0x13, slot); }
    static Bytes SaleReq(std::uint16_t slot) { return SlotFrame(0x8C, 0x13, slot); }

    SUserInfo* local = nullptr;
    std::unique_ptr<CItemDlg> dialog;
};

TEST_F(ItemDlgTest, OpeningAsksForTheListsAndShowsThePlayer)
{
    dialog = std::make_unique<CItemDlg>();
    dialog->Tick();
    // The friend list is asked for as the bag is built; the previews wait
    // for the opening effects.
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kFriendListReq});
    EXPECT_FALSE(Shown("CabinetItem1"));
    for (int i = 0; i < 20 && !dialog->IsOpened(); ++i)
        Frame(50, dialog.get());
    ASSERT_TRUE(dialog->IsOpened());
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{kFriendListReq, kItemListReq}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, true}));
    EXPECT_TRUE(Shown("CabinetItem1"));
    EXPECT_TRUE(Shown("ItemEquipped8"));

    EXPECT_EQ(Label("NickName"), "Momo");
    EXPECT_EQ(Label("Money_G"), "12345");
    EXPECT_EQ(Label("Money_M"), "678");
    EXPECT_EQ(Label("Money_P"), "90");
    EXPECT_EQ(Label("ItemCurrentPage"), "01");
    EXPECT_EQ(Label("ItemTotalPage"), "03");
    EXPECT_EQ(dynamic_cast<CCtlNumLabel*>(ui->FindControl("ItemEquippedCurrentPage"))->GetShown(), 1);
    EXPECT_EQ(dynamic_cast<CCtlNumLabel*>(ui->FindControl("ItemEquippedTotalPage"))->GetShown(), 2);
    EXPECT_EQ(Label("ItemEquippedCate1"), G("喇叭"));
    EXPECT_EQ(Label("ItemEquippedCate8"), G("特效"));
    EXPECT_FALSE(Usable("ItemPageUp"));
    EXPECT_FALSE(Usable("ItemPageDown"));
    EXPECT_TRUE(FilledCells().empty());
    for (const char* hidden : {"MoneyGPic", "MoneyMPic", "EquipFlagBack1"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    for (const char* off : {"ItemEquippedButton1", "CharBackEquipped", "ListBackEquipped", "CabinetItem1"})
        EXPECT_FALSE(Usable(off)) << off;
    // The descriptions of the sample's archive.
    EXPECT_EQ(dialog->GetDescriptions().at(100001), G("使用后本局获得的经验加倍。"));

    // Close, and Escape, start the closing effects.
    Click(kWindowX + 619, kWindowY + 19);
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
}

TEST_F(ItemDlgTest, BagPagesComeFromTheBagSizeAndStopAtBothEnds)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    EXPECT_TRUE(Usable("ItemPageUp"));
    EXPECT_TRUE(Usable("ItemPageDown"));
    // The birthday card outside the bag is counted, not shown.
    ASSERT_EQ(dialog->GetBagItems().size(), 5u);
    EXPECT_EQ(dialog->GetBirthdayCards(), 3);
    EXPECT_EQ(FilledCells(), (std::vector<int>{1, 2, 3, 4, 5}));

    // Page 1 stops going up; 24 slots give three pages, the last two empty.
    Click(kBagPageUpX, kBagPageY);
    Step();
    EXPECT_EQ(dialog->GetBagPage(), 1);
    for (int page = 2; page <= 3; ++page) {
        Click(kBagPageDownX, kBagPageY);
        Step();
        EXPECT_EQ(dialog->GetBagPage(), page);
        EXPECT_EQ(Label("ItemCurrentPage"), "0" + std::to_string(page));
        EXPECT_TRUE(FilledCells().empty());
    }
    Click(kBagPageDownX, kBagPageY);
    Step();
    EXPECT_EQ(dialog->GetBagPage(), 3);
    for (int i = 0; i < 2; ++i) {
        Click(kBagPageUpX, kBagPageY);
        Step();
    }
    EXPECT_EQ(dialog->GetBagPage(), 1);
    EXPECT_EQ(FilledCells(), (std::vector<int>{1, 2, 3, 4, 5}));

    // A list of nine items spills onto page 2; the selection is checked
    // again when its page comes back.
    std::vector<Item> nine;
    for (std::uint16_t i = 0; i < 9; ++i)
        nine.push_back({std::uint16_t(410 + i), 100001, 1, "杯子"});
    Receive(ItemList(nine), kMsgItemListAck);
    Click(BagCellX(2), BagCellY(2));
    Step();
    EXPECT_EQ(dialog->GetSelectedIndex(), 1);
    EXPECT_TRUE(Checked("CabinetButton2"));
    Click(kBagPageDownX, kBagPageY);
    Step();
    EXPECT_EQ(FilledCells(), std::vector<int>{1});
    EXPECT_FALSE(Checked("CabinetButton2"));
    Click(kBagPageUpX, kBagPageY);
    Step();
    EXPECT_TRUE(Checked("CabinetButton2"));
    EXPECT_EQ(dialog->GetSelectedIndex(), 1);
}

TEST_F(ItemDlgTest, ChoosingAnItemShowsItsDetails)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList({{400, 100001, 3, "杯子", 1, "2027-06-30", 5}, {401, 100021, -1, "体型药丸", 0}}),
            kMsgItemListAck);
    Click(BagCellX(1), BagCellY(1));
    Step();
    EXPECT_TRUE(Checked("CabinetButton1"));
    EXPECT_EQ(Label("ItemName"), G("杯子"));
    EXPECT_EQ(Label("ItemAmount"), "X3");
    EXPECT_EQ(Label("LimitLevel"), G("等级限制：5级"));
    EXPECT_EQ(Label("LimitTime"), G("到期时间：\r\n2027-06-30"));
    EXPECT_EQ(Label("ItemDesc"), G("使用后本局获得的经验加倍。"));
    EXPECT_TRUE(Shown("MoneyMPic"));
    EXPECT_FALSE(Shown("MoneyGPic"));

    // An uncounted item without a description.
    Click(BagCellX(2), BagCellY(2));
    Step();
    EXPECT_FALSE(Checked("CabinetButton1"));
    EXPECT_TRUE(Checked("CabinetButton2"));
    EXPECT_EQ(Label("ItemAmount"), "");
    EXPECT_EQ(Label("ItemDesc"), "");
    EXPECT_TRUE(Shown("MoneyGPic"));
    EXPECT_FALSE(Shown("MoneyMPic"));
    EXPECT_EQ(dialog->GetSelectedIndex(), 1);
}

TEST_F(ItemDlgTest, TheEquippedGridShowsTheItemsInUseAndWraps)
{
    local->activeItems[3].slot = 400;  // the loudspeaker
    local->activeItems[6].slot = 402;  // the double-score card
    local->activeItems[10].slot = 405; // a double-calorie card
    local->activeItems[12].slot = 500; // a slot the bag does not hold
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    std::vector<Item> bag = kSampleBag;
    bag[4] = {405, 100410, 1, "双倍热量卡"};
    Receive(ItemList(bag), kMsgItemListAck);
    ReceiveRecord();
    EXPECT_EQ(local->activeItems[3].code, 100000);
    EXPECT_EQ(local->activeItems[6].code, 100060);
    EXPECT_EQ(local->activeItems[12].code, kNoItem);
    // Loudspeaker and double-score card on page 1, in use in the bag too.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(Usable(Numbered("ItemEquippedButton", k)), k == 1 || k == 6) << k;
    EXPECT_TRUE(Shown("EquipFlagBack1"));
    EXPECT_FALSE(Shown("EquipFlagBack2"));
    EXPECT_TRUE(Shown("EquipFlagBack3"));
    EXPECT_TRUE(Shown("EquipFlagBack5"));

    // Down from page 1 to 2, where kinds 8 to 11 have names and the rest none.
    const auto page = [&] {
        return dynamic_cast<CCtlNumLabel*>(ui->FindControl("ItemEquippedCurrentPage"))->GetShown();
    };
    Click(kEquipPageDownX, kEquipPageY);
    Step();
    EXPECT_EQ(dialog->GetEquippedPage(), 2);
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(Label("ItemEquippedCate1"), G("双倍热量卡"));
    EXPECT_EQ(Label("ItemEquippedCate4"), G("信纸"));
    EXPECT_EQ(Label("ItemEquippedCate5"), "");
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(Usable(Numbered("ItemEquippedButton", k)), k == 1) << k;
    // Both ways wrap.
    Click(kEquipPageDownX, kEquipPageY);
    Step();
    EXPECT_EQ(dialog->GetEquippedPage(), 1);
    Click(kEquipPageUpX, kEquipPageY);
    Step();
    EXPECT_EQ(dialog->GetEquippedPage(), 2);
    EXPECT_EQ(dialog->GetKindOffset(), 8);
    Click(kEquipPageUpX, kEquipPageY);
    Step();
    EXPECT_EQ(dialog->GetEquippedPage(), 1);
    EXPECT_EQ(page(), 1);
}

// The goods in use may lie outside the bag's slots (the demo world keeps
// the loudspeakers at 200 and up): the record's answer after a list keeps
// them in use, as the lobby reads the same list.
TEST_F(ItemDlgTest, AGoodInUseOutsideTheBagStaysInUseAfterTheRecord)
{
    CItemSlotList routed;
    local->activeItems[3].slot = 200; // the loudspeaker
    local->activeItems[6].slot = 400; // the double-score card, in the bag
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    const Payload list = ItemList({{200, 100000, 5, "小喇叭"}, {400, 100060, 1, "双倍积分卡"}});
    // The router refills its list before the dialog hears the answer.
    CMsg routedList = list.Msg(kMsgItemListAck);
    routed.OnMessage(routedList);
    Receive(list, kMsgItemListAck);
    ReceiveRecord();
    EXPECT_EQ(local->activeItems[3].code, 100000);
    EXPECT_EQ(local->activeItems[6].code, 100060);
    EXPECT_TRUE(Usable(Numbered("ItemEquippedButton", 1)));
    EXPECT_TRUE(Usable(Numbered("ItemEquippedButton", 6)));
    // The bag itself shows only its own slots.
    EXPECT_EQ(dialog->GetBagItems().size(), 1u);
}

TEST_F(ItemDlgTest, EquippingSendsTheSlotAndTheAnswerChangesTheBag)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    std::size_t sent = SentFrames().size();
    DoubleClick(BagCellX(5), BagCellY(5));
    Step();
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{EquipReq(404)});
    EXPECT_EQ(dialog->GetLastUsedCode(), 100070);

    // The pencil used up, the pill renewed, a new item in slot 410, and a
    // change outside the bag ignored; the record and the list asked for.
    sent = SentFrames().size();
    Receive(Payload()
                .i32(0)
                .i32(4)
                .u16(404).i32(kNoItem).i32(0).str("").str("").i32(1)
                .u16(403).i32(100021).i32(2).str("2028-01-01").str(G("新药丸")).i32(7)
                .u16(410).i32(100001).i32(1).str("").str(G("杯子")).i32(1)
                .u16(12).i32(kNoItem).i32(0).str("").str("").i32(1),
            kMsgItemEquipAck);
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{kPlayerInfoReq, kItemListReq}));
    const std::vector<SItemSlot>& items = dialog->GetBagItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3].slot, 403);
    EXPECT_EQ(items[3].itemCode, 100021);
    EXPECT_EQ(items[3].name, G("新药丸"));
    EXPECT_EQ(items[3].levelLimit, 7);
    EXPECT_EQ(items[4].slot, 410);
    EXPECT_FALSE(ui->IsMessageBoxShown());

    // The record that follows moves the equipped grid to the page of the
    // kind last used: the pencil's is on page 1 already; a double-calorie
    // card's is on page 2; a code the table lacks counts as kind 0.
    ReceiveRecord();
    EXPECT_EQ(dialog->GetEquippedPage(), 1);
    EXPECT_EQ(dialog->GetLastUsedCode(), -1);
    Receive(ItemList({{400, 100410, 1, "双倍热量卡"}, {401, 100999, 1, "未知"}}), kMsgItemListAck);
    DoubleClick(BagCellX(1), BagCellY(1));
    ReceiveRecord();
    EXPECT_EQ(dialog->GetEquippedPage(), 2);
    EXPECT_EQ(dialog->GetKindOffset(), 8);
    DoubleClick(BagCellX(2), BagCellY(2));
    ReceiveRecord();
    EXPECT_EQ(dialog->GetEquippedPage(), 1);

    // Failures: -1 says nothing, the others their text or an empty box.
    const struct {
        std::int32_t status;
        const char* text;
        bool box;
    } failures[] = {{-1, "", false}, {-4, "物品栏位已满", true}, {-8, "", true}, {5, "", true}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.status);
        const int boxes = ui->GetMessageBoxesCreated();
        sent = SentFrames().size();
        Receive(Payload().i32(f.status), kMsgItemEquipAck);
        EXPECT_TRUE(SentSince(sent).empty());
        ASSERT_EQ(ui->GetMessageBoxesCreated(), boxes + (f.box ? 1 : 0));
        if (f.box) {
            EXPECT_EQ(ui->GetMessageBoxType(), 1);
            EXPECT_EQ(ui->GetMessageBoxText(), G(f.text));
            PressBox(0);
        }
    }

    // The online-time card says so once its equip is answered.
    Receive(ItemList({{400, CItemDlg::kOnlineTimeItem, 1, "在线时间清零卡"}}), kMsgItemListAck);
    DoubleClick(BagCellX(1), BagCellY(1));
    Step();
    Receive(Payload().i32(0).i32(1).u16(400).i32(kNoItem).i32(0).str("").str("").i32(1), kMsgItemEquipAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("在线时间已清零"));
    EXPECT_TRUE(dialog->GetBagItems().empty());
}

TEST_F(ItemDlgTest, TakingOffAsksFirstForTheDoubleScoreCard)
{
    local->activeItems[0].slot = 420;  // a character background
    local->activeItems[3].slot = 400;  // the loudspeaker
    local->activeItems[6].slot = 402;  // the double-score card
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    std::vector<Item> bag = kSampleBag;
    bag.push_back({420, 200001, 1, "角色背景"});
    Receive(ItemList(bag), kMsgItemListAck);
    ReceiveRecord();
    EXPECT_TRUE(Shown("CharBackEquipped"));
    EXPECT_TRUE(Usable("ButtonCharBack"));
    EXPECT_FALSE(Usable("ButtonListBack"));

    // The loudspeaker's cell and the background go at once.
    std::size_t sent = SentFrames().size();
    DoubleClick(EquipCellX(1), EquipCellY(1));
    Step();
    DoubleClick(kCharBackX, kBackY);
    Step();
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{EquipReq(400), EquipReq(420)}));

    // The double-score card asks, from its cell and from the bag alike;
    // No sends nothing, Yes the request kept for it.
    for (const bool fromBag : {false, true}) {
        SCOPED_TRACE(fromBag ? "from the bag" : "from its cell");
        for (const int answer : {4, 3}) {
            sent = SentFrames().size();
            ASSERT_TRUE(Usable(fromBag ? "CabinetButton3" : "ItemEquippedButton6"));
            if (fromBag)
                DoubleClick(BagCellX(3), BagCellY(3));
            else
                DoubleClick(EquipCellX(6), EquipCellY(6));
            Step();
            ASSERT_TRUE(ui->IsMessageBoxShown());
            EXPECT_EQ(ui->GetMessageBoxType(), 4);
            EXPECT_EQ(ui->GetMessageBoxText(), G("经验翻倍卡取下后即消失，是否确定取下经验翻倍卡？"));
            EXPECT_TRUE(SentSince(sent).empty());
            PressBox(answer);
            EXPECT_EQ(SentSince(sent), answer == 3 ? std::vector<Bytes>{EquipReq(402)} : std::vector<Bytes>{});
        }
    }

    // Without the card in use, its bag cell equips at once.
    local->activeItems[6].slot = kNoSlot;
    ReceiveRecord();
    sent = SentFrames().size();
    DoubleClick(BagCellX(3), BagCellY(3));
    Step();
    EXPECT_FALSE(ui->IsMessageBoxShown());
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{EquipReq(402)});
}

TEST_F(ItemDlgTest, TheSaleIsOfTheQuotedItemAndPaysOnlyWhenItWent)
{
    local->activeItems[3].slot = 400; // the loudspeaker is in use
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    ReceiveRecord();

    // Nothing chosen: nothing sent. An item in use: refused with a box.
    std::size_t sent = SentFrames().size();
    Click(kSellX, kActionY);
    Step();
    EXPECT_TRUE(SentSince(sent).empty());
    Click(BagCellX(1), BagCellY(1));
    Click(kSellX, kActionY);
    Step();
    EXPECT_TRUE(SentSince(sent).empty());
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("该物品正在装备中，不可出售"));
    PressBox(0);

    // The radar quoted; Cancel sends nothing.
    Click(BagCellX(2), BagCellY(2));
    Click(kSellX, kActionY);
    Step();
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{PriceReq(401)});
    Receive(Payload().i32(0).str(G("超级雷达")).i32(250).i32(30).u8(1).i32(1000), kMsgItemSellPriceAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxType(), 3);
    EXPECT_EQ(ui->GetMessageBoxText(), G("超级雷达出售价格：250G币"));
    EXPECT_EQ(dialog->GetSellPrice(), 250);
    PressBox(2);
    EXPECT_EQ(dialog->GetSellPrice(), 0);
    EXPECT_EQ(SentSince(sent).size(), 1u);

    // Quoted again; a list arrives while the box is open with the bag in
    // another order, so that the chosen cell now holds the pill: OK sells
    // the radar all the same.
    Click(kSellX, kActionY);
    Step();
    Receive(Payload().i32(0).str(G("超级雷达")).i32(250).i32(30).u8(1).i32(1000), kMsgItemSellPriceAck);
    Receive(ItemList({kSampleBag[0], kSampleBag[3], kSampleBag[1], kSampleBag[2]}), kMsgItemListAck);
    PressBox(1);
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{PriceReq(401), PriceReq(401), SaleReq(401)}));
    EXPECT_EQ(dialog->GetSelectedIndex(), -1);
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(Checked(Numbered("CabinetButton", i))) << i;
    // The sale waits for its answer behind a box without buttons, which
    // shows its panel.
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxType(), 0);
    EXPECT_EQ(ui->GetMessageBoxText(), G("请稍候"));
    EXPECT_TRUE(Shown("NoticeDlg"));
    EXPECT_FALSE(Usable("SellItem"));

    // The sale itself: the box goes, the radar goes, the price is paid
    // once, the record asked for; a repeat of the answer pays nothing more.
    sent = SentFrames().size();
    Receive(Payload().u16(401).i32(0), kMsgItemSellConfirmAck);
    Step();
    EXPECT_FALSE(ui->IsMessageBoxShown());
    EXPECT_TRUE(Usable("SellItem"));
    EXPECT_EQ(local->gCoins, 12595u);
    EXPECT_EQ(Label("Money_G"), "12595");
    EXPECT_EQ(dialog->GetSellPrice(), 0);
    ASSERT_EQ(dialog->GetBagItems().size(), 3u);
    for (const SItemSlot& item : dialog->GetBagItems())
        EXPECT_NE(item.slot, 401);
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{kPlayerInfoReq});
    Receive(Payload().u16(401).i32(0), kMsgItemSellConfirmAck);
    EXPECT_EQ(local->gCoins, 12595u);

    // An answer nobody asked for, one for a slot the bag does not hold and
    // a refusal pay nothing and take nothing out of the bag.
    sent = SentFrames().size();
    Receive(Payload().u16(402).i32(0), kMsgItemSellConfirmAck);
    for (const std::uint16_t answered : {std::uint16_t(555), std::uint16_t(403)}) {
        SCOPED_TRACE(answered);
        Click(BagCellX(2), BagCellY(2));
        Click(kSellX, kActionY);
        Step();
        Receive(Payload().i32(0).str(G("体型药丸")).i32(40).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
        PressBox(1);
        Receive(Payload().u16(answered).i32(answered == 403 ? 3 : 0), kMsgItemSellConfirmAck);
        Step();
        EXPECT_FALSE(ui->IsMessageBoxShown());
        EXPECT_EQ(local->gCoins, 12595u);
        EXPECT_EQ(dialog->GetBagItems().size(), 3u);
    }
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{PriceReq(403), SaleReq(403), PriceReq(403), SaleReq(403)}));

    // A price nobody asked for opens no box.
    const int boxes = ui->GetMessageBoxesCreated();
    Receive(Payload().i32(0).str("x").i32(9).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    EXPECT_EQ(ui->GetMessageBoxesCreated(), boxes);
}

TEST_F(ItemDlgTest, SellingAnActiveSlotClearsItsPair)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    Click(BagCellX(4), BagCellY(4));
    Click(kSellX, kActionY);
    Step();
    Receive(Payload().i32(0).str(G("体型药丸")).i32(40).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    PressBox(1);
    // The server made the pill a body-shape pill in use meanwhile.
    local->activeItems[8] = {403, 100020};
    Receive(Payload().u16(403).i32(0), kMsgItemSellConfirmAck);
    EXPECT_EQ(local->activeItems[8].slot, kNoSlot);
    EXPECT_EQ(local->activeItems[8].code, kNoItem);
    EXPECT_EQ(local->gCoins, 12385u);
    // The page stays where it was, one cell fewer.
    EXPECT_EQ(FilledCells(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ItemDlgTest, BuyingBagSpace)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    std::size_t sent = SentFrames().size();
    Click(kBuyX, kActionY);
    Step();
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxType(), 3);
    EXPECT_EQ(ui->GetMessageBoxText(), G("是否花费1000G币扩充空间？"));
    PressBox(2);
    EXPECT_TRUE(SentSince(sent).empty());
    Click(kBuyX, kActionY);
    Step();
    PressBox(1);
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{{0x08, 0x00, 0x60, 0x1B, 0x90, 0x01, 0x00, 0x00}}));

    sent = SentFrames().size();
    Receive(Payload().i32(400).i32(0).i32(1000).i32(32), kMsgBagExpandAck);
    EXPECT_EQ(local->bagExpansion1, 32);
    EXPECT_EQ(dialog->GetBagPages(), 4);
    EXPECT_EQ(Label("ItemTotalPage"), "04");
    EXPECT_EQ(local->gCoins, 11345u);
    EXPECT_EQ(Label("Money_G"), "11345");
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("花费 1000 G币\r\n道具空间增加到32格"));
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{kPlayerInfoReq});
    PressBox(0);

    // Another kind of space costs but leaves the bag; bag space nobody
    // asked for is not the bag's; a refusal says why.
    Receive(Payload().i32(200).i32(0).i32(500).i32(60), kMsgBagExpandAck);
    EXPECT_EQ(local->bagExpansion1, 32);
    EXPECT_EQ(local->gCoins, 10845u);
    EXPECT_FALSE(ui->IsMessageBoxShown());
    Receive(Payload().i32(400).i32(0).i32(1000).i32(40), kMsgBagExpandAck);
    EXPECT_EQ(local->bagExpansion1, 32);
    EXPECT_EQ(local->gCoins, 10845u);
    EXPECT_FALSE(ui->IsMessageBoxShown());
    Click(kBuyX, kActionY);
    Step();
    PressBox(1);
    Receive(Payload().i32(400).i32(1), kMsgBagExpandAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("G币不足或空间已达到最大数量，购买空间失败"));
    EXPECT_EQ(local->gCoins, 10845u);
}

// The server answers after the wait has run out: the result is not known,
// the record is asked without a wait, and neither the sale nor the space is
// offered again until the late answer has come; then each is.
TEST_F(ItemDlgTest, ASaleAndASpacePurchaseAnsweredLateAreNotOfferedAgainMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    const auto waitOut = [&] {
        for (int i = 0; i < 20000 / 500 + 1; ++i)
            Frame(500, dialog.get());
        ASSERT_TRUE(ui->IsMessageBoxShown());
        EXPECT_EQ(ui->GetMessageBoxType(), 1);
        EXPECT_EQ(ui->GetMessageBoxText(), CAnswerWait::TimeOutText());
        PressBox(0);
    };
    const auto sellThird = [&] {
        Click(BagCellX(3), BagCellY(3));
        Click(kSellX, kActionY);
        Step();
    };

    sellThird();
    Receive(Payload().i32(0).str(G("双倍积分卡")).i32(30).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    PressBox(1);
    std::size_t sent = SentFrames().size();
    ASSERT_NO_FATAL_FAILURE(waitOut());
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{kPlayerInfoReq, kItemListReq}));
    EXPECT_FALSE(net.replies[net.replies.size() - 1]);
    EXPECT_FALSE(net.replies[net.replies.size() - 2]);
    EXPECT_FALSE(Usable("SellItem"));
    sent = SentFrames().size();
    sellThird();
    EXPECT_TRUE(SentSince(sent).empty());
    // The late answer sells the item once, and another may be sold.
    Receive(Payload().u16(402).i32(0), kMsgItemSellConfirmAck);
    EXPECT_FALSE(ui->IsMessageBoxShown());
    EXPECT_EQ(local->gCoins, 12375u);
    EXPECT_EQ(dialog->GetBagItems().size(), 4u);
    EXPECT_TRUE(Usable("SellItem"));
    sent = SentFrames().size();
    sellThird();
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{PriceReq(403)});

    // The space: the wardrobe's answer meanwhile is not the bag's.
    Click(kBuyX, kActionY);
    Step();
    PressBox(1);
    EXPECT_EQ(ui->GetMessageBoxText(), G("请稍候"));
    EXPECT_FALSE(Usable("BuyItemSlot"));
    Receive(Payload().i32(200).i32(0).i32(500).i32(60), kMsgBagExpandAck);
    EXPECT_EQ(ui->GetMessageBoxText(), G("请稍候"));
    sent = SentFrames().size();
    ASSERT_NO_FATAL_FAILURE(waitOut());
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{kPlayerInfoReq});
    // The bag closed and opened again: still nothing bought meanwhile, and
    // the late answer is this bag's.
    dialog.reset();
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    EXPECT_FALSE(Usable("BuyItemSlot"));
    sent = SentFrames().size();
    Click(kBuyX, kActionY);
    Step();
    EXPECT_FALSE(ui->IsMessageBoxShown());
    EXPECT_TRUE(SentSince(sent).empty());
    Receive(Payload().i32(400).i32(0).i32(1000).i32(32), kMsgBagExpandAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("花费 1000 G币\r\n道具空间增加到32格"));
    EXPECT_EQ(Label("ItemTotalPage"), "04");
    EXPECT_EQ(local->gCoins, 10875u);
    PressBox(0);
    EXPECT_TRUE(Usable("BuyItemSlot"));
    Click(kBuyX, kActionY);
    Step();
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("是否花费1000G币扩充空间？"));
}

TEST_F(ItemDlgTest, TheRadarWindowFindsAPlayer)
{
    local->activeItems[4].slot = 401; // the radar
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    ReceiveRecord();
    const auto rightClick = [&](int x, int y) {
        for (std::uint32_t type : {kMove, kRightPress, kRightRelease})
            Send(type, x, y);
        Step();
    };
    // Only the radar's cell opens it.
    rightClick(EquipCellX(1), EquipCellY(1));
    EXPECT_FALSE(Shown("WinRadarUse"));
    rightClick(EquipCellX(2), EquipCellY(2));
    ASSERT_TRUE(Shown("WinRadarUse"));
    EXPECT_TRUE(Usable("WinRadarUse"));
    EXPECT_FALSE(Usable("WinItemMain"));

    std::size_t sent = SentFrames().size();
    Click(kUseRadarX, kRadarButtonsY);
    Step();
    EXPECT_TRUE(SentSince(sent).empty());
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("请输入搜索对象"));
    PressBox(0);

    // A search waits for its answer, which closes the window.
    const auto search = [&] {
        Type(kRadarObjX, kRadarObjY, "Sally");
        Click(kUseRadarX, kRadarButtonsY);
        Step();
    };
    search();
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{{0x0A, 0x00, 0x02, 0x08, 'S', 'a', 'l', 'l', 'y', 0x00}}));
    EXPECT_FALSE(Usable("WinRadarUse"));
    const struct {
        std::int32_t group;
        const char* text;
    } answers[] = {{-1, "超级雷达搜索到玩家Sally在\r\n服务器选择界面"}, {6, "超级雷达搜索到玩家Sally在\r\n"}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.group);
        if (a.group != answers[0].group) {
            rightClick(EquipCellX(2), EquipCellY(2));
            search();
        }
        Receive(Payload().str("Sally").i32(0).i32(a.group).i32(0), kMsgRadarSearchAck);
        ASSERT_TRUE(ui->IsMessageBoxShown());
        EXPECT_EQ(ui->GetMessageBoxText(), G(a.text));
        EXPECT_FALSE(Shown("WinRadarUse"));
        EXPECT_EQ(BoxText("RadarObj"), "");
        PressBox(0);
        EXPECT_TRUE(Usable("WinItemMain"));
    }

    // Unanswered, the window is the player's again after 20 s, to close;
    // its search is still owed an answer and searches no more, in the
    // window opened again too.
    rightClick(EquipCellX(2), EquipCellY(2));
    search();
    EXPECT_FALSE(Usable("WinRadarUse"));
    for (int i = 0; i < 20000 / 500 + 1; ++i)
        Frame(500, dialog.get());
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), CAnswerWait::TimeOutText());
    PressBox(0);
    EXPECT_TRUE(Usable("WinRadarUse"));
    EXPECT_FALSE(Usable("UseRadar"));
    sent = SentFrames().size();
    search();
    Click(kCloseRadarX, kRadarButtonsY);
    Step();
    EXPECT_FALSE(Shown("WinRadarUse"));
    rightClick(EquipCellX(2), EquipCellY(2));
    EXPECT_FALSE(Usable("UseRadar"));
    search();
    EXPECT_TRUE(SentSince(sent).empty());
    Click(kCloseRadarX, kRadarButtonsY);
    Step();
    // The late answer is told with the window closed, and the radar
    // searches again.
    Receive(Payload().str("Sally").i32(1).i32(0).i32(0), kMsgRadarSearchAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("超级雷达搜索到玩家Sally不在线"));
    PressBox(0);
    EXPECT_FALSE(Shown("WinRadarUse"));
    EXPECT_TRUE(Usable("WinItemMain"));
    rightClick(EquipCellX(2), EquipCellY(2));
    EXPECT_TRUE(Usable("UseRadar"));
    Click(kCloseRadarX, kRadarButtonsY);
    Step();
    EXPECT_FALSE(Shown("WinRadarUse"));
    EXPECT_TRUE(Usable("WinItemMain"));
    rightClick(EquipCellX(2), EquipCellY(2));
    search();
    EXPECT_EQ(SentSince(sent), (std::vector<Bytes>{{0x0A, 0x00, 0x02, 0x08, 'S', 'a', 'l', 'l', 'y', 0x00}}));
}

TEST_F(ItemDlgTest, TheBannerWindowSendsTheFilteredTextToItsTarget)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList({{405, CItemDlg::kConfessionBanner, 2, "真情告白"}, {406, CItemDlg::kSummonBanner, 1, "召唤横幅"}}),
            kMsgItemListAck);
    // A second friend list replaces the first.
    Receive(Payload().i32(0).i32(2).str("Ghost").str("Milo"), kMsgFriendListAck);
    Receive(Payload().i32(0).i32(2).str("Sally").str("Aurora"), kMsgFriendListAck);

    // The summons sets the caption; the confession shows its form and keeps
    // the caption.
    DoubleClick(BagCellX(2), BagCellY(2));
    Step();
    ASSERT_TRUE(Shown("WinBannerUse"));
    EXPECT_EQ(Label("BannerCaption"), G("召唤横幅"));
    EXPECT_EQ(dialog->GetSlotInUse(), 406);
    Click(kCloseBannerX, kBannerButtonsY);
    Step();
    EXPECT_FALSE(Shown("WinBannerUse"));
    EXPECT_EQ(dialog->GetSlotInUse(), -1);
    DoubleClick(BagCellX(1), BagCellY(1));
    Step();
    EXPECT_EQ(Label("BannerCaption"), G("召唤横幅"));
    EXPECT_TRUE(Shown("Win2"));
    EXPECT_FALSE(Shown("Win1"));
    EXPECT_FALSE(Usable("WinItemMain"));
    EXPECT_EQ(dialog->GetBannerKind(), CItemDlg::kConfessionBanner);

    // The friend list picks the target.
    EXPECT_FALSE(Shown("BannerObjList"));
    Click(kBannerObjX, kReceiverY);
    Step();
    ASSERT_TRUE(Shown("BannerObjList"));
    auto* list = dynamic_cast<CCtlReportList*>(ui->FindControl("BannerObjList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRowCount(), 2);
    Click(kPickX, kFirstPickY);
    Step();
    EXPECT_EQ(BoxText("BannerReceiver"), "Sally");
    EXPECT_FALSE(Shown("BannerObjList"));
    EXPECT_FALSE(Checked("BannerObj"));

    std::size_t sent = SentFrames().size();
    Click(kSendBannerX, kBannerButtonsY);
    Step();
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("输入内容不能为空"));
    PressBox(0);
    EXPECT_TRUE(SentSince(sent).empty());

    // The text goes through the word filter.
    Type(kBannerTextX, kBannerTextY, "you fool");
    const std::string filtered = CWordFilter().Filter("you fool");
    ASSERT_NE(filtered, "you fool");
    Click(kSendBannerX, kBannerButtonsY);
    Step();
    Bytes banner = {0x00, 0x00, 0x06, 0x08, 0x95, 0x01, 'S', 'a', 'l', 'l', 'y', 0x00};
    banner.insert(banner.end(), filtered.begin(), filtered.end());
    banner.push_back(0);
    banner[0] = std::uint8_t(banner.size());
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{banner});
    EXPECT_FALSE(Usable("WinBannerUse"));

    // A refusal says so and gives the window back; somebody else's banner
    // changes nothing; the player's own closes it and asks for the list.
    Receive(Payload().i32(1), kMsgBannerAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("真情告白发送失败"));
    PressBox(0);
    EXPECT_TRUE(Usable("WinBannerUse"));
    Click(kSendBannerX, kBannerButtonsY);
    Step();
    sent = SentFrames().size();
    Receive(Payload().i32(0).i32(1).str("Milo").str("Aurora").str("hi"), kMsgBannerAck);
    EXPECT_TRUE(Shown("WinBannerUse"));
    EXPECT_TRUE(SentSince(sent).empty());
    Receive(Payload().i32(0).i32(1).str("Momo").str("Sally").str(filtered), kMsgBannerAck);
    EXPECT_FALSE(Shown("WinBannerUse"));
    EXPECT_TRUE(Usable("WinItemMain"));
    EXPECT_EQ(BoxText("BannerReceiver"), "");
    EXPECT_EQ(BoxText("BannerText"), "");
    EXPECT_EQ(dialog->GetSlotInUse(), -1);
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{kItemListReq});

    // Unanswered after 20 s, the banner may have gone all the same: the
    // window goes, and the bag is asked for.
    DoubleClick(BagCellX(1), BagCellY(1));
    Step();
    Type(kReceiverX, kReceiverY, "Aurora");
    Type(kBannerTextX, kBannerTextY, "hello");
    Click(kSendBannerX, kBannerButtonsY);
    Step();
    EXPECT_FALSE(Usable("WinBannerUse"));
    net.sent.clear();
    for (int i = 0; i < 20000 / 500 + 1; ++i)
        Frame(500, dialog.get());
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), CAnswerWait::TimeOutText());
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].GetID(), kMsgItemListReq);
    PressBox(0);
    EXPECT_FALSE(Shown("WinBannerUse"));
    EXPECT_TRUE(Usable("WinItemMain"));

    // The summons is sent meanwhile: the confession's late answer, shown to
    // everybody, does not end its window, and its own refusal is told.
    DoubleClick(BagCellX(2), BagCellY(2));
    Step();
    Type(kReceiverX, kReceiverY, "Aurora");
    Type(kBannerTextX, kBannerTextY, "come");
    Click(kSendBannerX, kBannerButtonsY);
    Step();
    ASSERT_FALSE(Usable("WinBannerUse"));
    Receive(Payload().i32(0).i32(1).str("Momo").str("Aurora").str("hello"), kMsgBannerAck);
    EXPECT_TRUE(Shown("WinBannerUse"));
    EXPECT_FALSE(Usable("WinBannerUse"));
    EXPECT_FALSE(ui->IsMessageBoxShown());
    Receive(Payload().i32(1), kMsgBannerAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("召唤横幅发送失败"));
    PressBox(0);
    EXPECT_TRUE(Usable("WinBannerUse"));
}

TEST_F(ItemDlgTest, InvitationCardsAreMailedToTheChosenFriends)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList({{407, CItemDlg::kBirthdayCard, 2, "生日卡"},
                      {12, CItemDlg::kBirthdayCard, 1, "生日卡"},
                      {13, CItemDlg::kBirthdayCard, -1, "生日卡"},
                      {408, CItemDlg::kWeddingCard, 1, "结婚喜帖"}}),
            kMsgItemListAck);
    Receive(Payload().i32(0).i32(3).str("Sally").str("Aurora").str("Milo"), kMsgFriendListAck);
    DoubleClick(BagCellX(1), BagCellY(1));
    Step();
    ASSERT_TRUE(Shown("WinInvitation"));
    EXPECT_FALSE(Usable("WinItemMain"));
    EXPECT_EQ(Label("InvitationNumRest"), "3") << "the counted card outside the bag counts, the uncounted none";
    EXPECT_TRUE(Shown("BirthDayCard"));
    EXPECT_FALSE(Shown("BirthDayCard2"));
    EXPECT_EQ(Label("InvitationReceiver"), G("0 位好友"));

    std::size_t sent = SentFrames().size();
    Click(kSendInvitationX, kInvitationButtonsY);
    Step();
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("请选择要邀请的好友"));
    PressBox(0);

    // One by one every friend checks "all"; one less unchecks it.
    for (int row = 0; row < 3; ++row) {
        Click(kInviteRowX, kFirstInviteRowY + 20 * row);
        Step();
    }
    EXPECT_TRUE(Checked("InviteAll"));
    EXPECT_EQ(Label("InvitationReceiver"), G("3 位好友"));
    Click(kInviteRowX, kFirstInviteRowY + 20);
    Step();
    EXPECT_FALSE(Checked("InviteAll"));
    EXPECT_EQ(Label("InvitationReceiver"), G("2 位好友"));
    // "All" chooses everybody, and again nobody.
    Click(kInviteAllX, kInviteAllY);
    Step();
    EXPECT_EQ(Label("InvitationReceiver"), G("3 位好友"));
    Click(kInviteAllX, kInviteAllY);
    Step();
    EXPECT_EQ(Label("InvitationReceiver"), G("0 位好友"));
    Click(kInviteAllX, kInviteAllY);
    Step();

    // As many cards as friends: a birthday card to each, in list order,
    // without waiting for a reply to each.
    Type(kInvitationTitleX, kInvitationTitleY, "Party");
    Type(kInvitationTextX, kInvitationTextY, "Come!");
    Click(kSendInvitationX, kInvitationButtonsY);
    Step();
    std::vector<Bytes> mails;
    for (const char* name : {"Sally", "Aurora", "Milo"}) {
        Bytes mail = {0x00, 0x00, 0x74, 0x17};
        mail.insert(mail.end(), name, name + std::strlen(name) + 1);
        for (const char* text : {"Party", "Come!"})
            mail.insert(mail.end(), text, text + std::strlen(text) + 1);
        mail.push_back(2);
        mail[0] = std::uint8_t(mail.size());
        mails.push_back(mail);
    }
    EXPECT_EQ(SentSince(sent), mails);
    EXPECT_EQ(net.replies.back(), false);
    EXPECT_FALSE(Usable("WinInvitation"));

    // Three answers, one a failure.
    sent = SentFrames().size();
    for (std::int32_t result : {0, 3, 0})
        Receive(Payload().i32(result), kMsgMailSendAck);
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("共发送3份生日帖，其中2份发送成功"));
    EXPECT_FALSE(Shown("WinInvitation"));
    EXPECT_EQ(SentSince(sent), std::vector<Bytes>{kItemListReq});
    PressBox(0);
    EXPECT_TRUE(Usable("WinItemMain"));
    // Answers while the window is closed are not counted.
    Receive(Payload().i32(0), kMsgMailSendAck);
    EXPECT_FALSE(ui->IsMessageBoxShown());

    // One wedding invitation is too few for two friends.
    DoubleClick(BagCellX(2), BagCellY(2));
    Step();
    EXPECT_EQ(Label("InvitationNumRest"), "1");
    EXPECT_FALSE(Shown("BirthDayCard"));
    EXPECT_TRUE(Shown("BirthDayCard2"));
    Click(kInviteRowX, kFirstInviteRowY);
    Click(kInviteRowX, kFirstInviteRowY + 20);
    Step();
    sent = SentFrames().size();
    Click(kSendInvitationX, kInvitationButtonsY);
    Step();
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("喜帖数量不足,请去商城购买"));
    PressBox(0);
    EXPECT_TRUE(SentSince(sent).empty());

    // Exactly enough, and no answer: after 20 s the batch is told as it stands.
    Click(kInviteRowX, kFirstInviteRowY + 20);
    Step();
    Click(kSendInvitationX, kInvitationButtonsY);
    Step();
    EXPECT_EQ(SentSince(sent).size(), 1u);
    for (int i = 0; i < 20000 / 500 + 1; ++i)
        Frame(500, dialog.get());
    ASSERT_TRUE(ui->IsMessageBoxShown());
    EXPECT_EQ(ui->GetMessageBoxText(), G("共发送1份结婚喜帖，其中0份发送成功"));
    EXPECT_FALSE(Shown("WinInvitation"));
}

TEST_F(ItemDlgTest, ARefusedRequestLeavesNothingWaiting)
{
    local->activeItems[4].slot = 401; // the radar
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    ReceiveRecord();
    net.refused = {kMsgRadarSearchReq, kMsgItemSellPriceReq};

    // The radar's search: the window stays the player's.
    for (std::uint32_t type : {kMove, kRightPress, kRightRelease})
        Send(type, EquipCellX(2), EquipCellY(2));
    Step();
    ASSERT_TRUE(Shown("WinRadarUse"));
    Type(kRadarObjX, kRadarObjY, "Sally");
    Click(kUseRadarX, kRadarButtonsY);
    Step();
    EXPECT_TRUE(Usable("WinRadarUse"));
    Click(kCloseRadarX, kRadarButtonsY);
    Step();

    // A quote that never went opens no box when a price comes anyway.
    Click(BagCellX(3), BagCellY(3));
    Click(kSellX, kActionY);
    Step();
    const int boxes = ui->GetMessageBoxesCreated();
    Receive(Payload().i32(0).str("x").i32(9).i32(0).u8(0).i32(0), kMsgItemSellPriceAck);
    EXPECT_EQ(ui->GetMessageBoxesCreated(), boxes);
}

TEST_F(ItemDlgTest, TheBagAsThePlayerSeesIt)
{
    local->activeItems[3].slot = 400;
    local->activeItems[4].slot = 401;
    local->activeItems[8].slot = 403;
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Receive(ItemList(kSampleBag), kMsgItemListAck);
    ReceiveRecord();
    Click(BagCellX(3), BagCellY(3));
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kWindowX, kWindowY, 640, 480),
                                              "dlg_item_bag.png", 8));

    // A wedding announcement being written, the friends to pick from open.
    std::vector<Item> bag = kSampleBag;
    bag.push_back({405, CItemDlg::kWeddingBanner, 1, "结婚公告"});
    Receive(ItemList(bag), kMsgItemListAck);
    Receive(Payload().i32(0).i32(3).str("Sally").str("Aurora").str(G("小雪")), kMsgFriendListAck);
    DoubleClick(BagCellX(6), BagCellY(6));
    Step();
    Type(kBannerTextX, kBannerTextY, "我们结婚啦！");
    Click(kBannerObjX, kReceiverY);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kWindowX, kWindowY, 640, 480),
                                              "dlg_item_banner.png", 8));

    // Birthday cards for two of the three friends.
    Click(kCloseBannerX, kBannerButtonsY);
    bag.push_back({406, CItemDlg::kBirthdayCard, 5, "生日卡"});
    Receive(ItemList(bag), kMsgItemListAck);
    DoubleClick(BagCellX(7), BagCellY(7));
    Step();
    Type(kInvitationTitleX, kInvitationTitleY, "生日派对");
    Type(kInvitationTextX, kInvitationTextY, "周六晚上来跳舞吧！");
    Click(kInviteRowX, kFirstInviteRowY);
    Click(kInviteRowX, kFirstInviteRowY + 40);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kWindowX, kWindowY, 640, 480),
                                              "dlg_item_invitation.png", 8));
}

} // namespace
