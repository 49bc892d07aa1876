// The shop's purchase and gift dialogs built from the sample installation's
// layouts, over a shop screen of the test's own, clicked and typed into as
// a player does, with the server's answers given as frames written here:
// the frame each dialog opens with; the discount by card, option and kind,
// the same on the first fill and on a choice; the payer's choice; a
// remainder below zero; a points purchase; the requests as sent; the
// answers' boxes and which answers close the dialog; a package's counts;
// a refused request and one that is never answered; and the buy and gift
// dialogs as the player sees them.
#include "dialogs/ShopDlg.h"
#include "dialogs/ShopGiftDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/MessageBoxDlg.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both names hold the same all-ones pattern but go into different fields: kPermanent into an
// option's days, where the dialogs must print 永久 instead of a number, and kNotCounted into its
// count.
constexpr std::uint32_t kPermanent = 0xFFFFFFFF, kNotCounted = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;

// The source literals are UTF-8, while the controls hold GBK text, so an expected string with
// Chinese in it has to pass through here before it is compared. Plain ASCII has the same bytes in
// both encodings, which is why texts such as "5000 G" are compared as they stand.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// The frame of `id` around the payload, its size counted here.
Bytes Wire(std::uint16_t id, const Bytes& payload = {})
{
    // The size counts the four header bytes too, and both header fields go low byte first.
    // Wire(5002, U32(8001)) is therefore 08 00 8A 13 41 1F 00 00: size 8, id 0x138A, then the
    // number. The size field has 16 bits, so a payload has to stay below 65532 bytes.
    const std::size_t size = payload.size() + 4;
    Bytes f = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(id), std::uint8_t(id >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes U32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

Bytes Text(const std::string& gbkText)
{
    // A string travels as its bytes and a closing zero, with no length before it. An empty string
    // is still one zero byte, so a field left blank keeps its place in the frame.
    Bytes b(gbkText.begin(), gbkText.end());
    b.push_back(0);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The shop screen as its dialogs read it.
struct FakeShop : IShopHost {
    // By default the shop shows M coins and gives factor 10, which is the full price: the price is
    // multiplied by the factor and divided by ten, so 200 at factor 3 becomes 60. A test that
    // needs another shop changes these before it makes the dialog.
    bool male = true, mCurrency = true, points = false;
    std::int32_t factor = 10;
    bool IsMaleShown() const override { return male; }
    bool IsMCurrency() const override { return mCurrency; }
    bool IsPointsCurrency() const override { return points; }
    std::int32_t GetDiscountFactor() const override { return factor; }
};

SCatalogueOption Option(std::uint32_t id, std::uint32_t days, std::uint32_t price, std::uint32_t kind = 2,
                        std::uint32_t count = kNotCounted)
{
    // Both prices of the option are set alike here; the test of the option list parts them by
    // changing price2 afterwards. The closing 1 is the M currency, the same value as the coat's
    // own currency field; G goods carry 0 there and points goods 4.
    return {id, days, count, price, price, kind, 1};
}

// A coat sold for M coins: 7 days for 100, 30 days for 300, for good for 800.
SCatalogueEntry MCoat()
{
    SCatalogueEntry e;
    // The entry's key equals the id of its first option, so a request that carries 7001 does not
    // tell which of the two was read. Tests that must tell them apart choose a later option or
    // give ownOption an id of its own.
    e.entryKey = 7001;
    e.itemId = 2001;
    e.kind = 2;
    e.currency = 1;
    e.price = 100;
    e.name = G("蓝色外套");
    e.days = 7;
    e.count = kNotCounted;
    e.sex = 1;
    e.ownOption = Option(7001, 7, 100);
    e.optionsCurrency1 = {Option(7001, 7, 100), Option(7002, 30, 300), Option(7003, kPermanent, 800)};
    return e;
}

// Shoes sold for G coins, 7 days for 500.
SCatalogueEntry GShoes()
{
    SCatalogueEntry e;
    e.entryKey = 8001;
    e.itemId = 5001;
    e.kind = 5;
    e.currency = 0;
    e.name = G("运动鞋");
    e.ownOption = {8001, 7, kNotCounted, 500, 500, 5, 0};
    e.optionsCurrency0 = {e.ownOption};
    return e;
}

// A package of an M price with a coat, shoes and glasses, two members left
// unfilled the two ways an empty member comes.
SCatalogueSet Package(std::uint32_t kind = 14000)
{
    SCatalogueSet s;
    // Only the entry part is copied from the coat. What is not overwritten below, such as the M
    // currency and ownOption, stays the coat's, so a test that relies on a package's own offer has
    // to set it first.
    static_cast<SCatalogueEntry&>(s) = MCoat();
    s.entryKey = 9001;
    s.itemId = 600001;
    s.kind = kind;
    s.name = G("夏日套装");
    s.optionsCurrency1 = {Option(9001, 30, 1000, kind), Option(9002, kPermanent, 3000, kind)};
    s.members[0] = {2001, 1, G("蓝色外套")};
    s.members[1] = {0xFFFFFFFF, 0, ""};
    s.members[2] = {5001, 2, G("运动鞋")};
    // This member is empty by its item id although it has a count of 4: the counts test expects no
    // number under it, so a dialog that went by the count alone would fail. The sixth member is
    // left as SCatalogueSet makes it.
    s.members[3] = {0x7FFFFFFF, 4, ""};
    s.members[4] = {7001, 3, G("眼镜")};
    return s;
}

class ShopDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        // The base SetUp may skip or fail, and its return does not end this function. Without the
        // check below, the rest would go on to use pictures and a player that may not be there.
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The shop's start-up folder.
        pictures->LoadPics("shopdlg\\");
        SUserInfo* local = players.GetLocalPlayer();
        // These balances are the base of the remainders expected in the tests: 1000 M less the
        // coat's first option of 100 leaves 900, less the package's 1000 leaves 0.
        local->gCoins = 5000;
        local->mCoins = 1000;
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture's own teardown, so that its destructor still
        // finds what it was opened on.
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    // The card is the second value of the fifth active slot counted from zero, and kNoItem there
    // stands for no card. It stays set until the next call, also across several dialogs in one
    // test.
    void SetCard(std::int32_t card) { players.GetLocalPlayer()->activeItems[5] = {420, card}; }
    // Opened as the shop opens it, its friend list request checked and
    // forgotten.
    void OpenDialog(std::unique_ptr<CShopDlgBase> made)
    {
        // The dialog is already constructed when this runs, so the one frame checked below is sent
        // by opening it. Both records are emptied again at the end, and a test then sees just the
        // frames its own actions cause. A failed ASSERT leaves this function alone, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        net.sent.clear();
        net.replies.clear();
        dialog = std::move(made);
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        ASSERT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2031)}));
        ASSERT_EQ(net.replies, (std::vector<bool>{true}));
        net.sent.clear();
        net.replies.clear();
    }
    // The dialog deleted as its owner deletes it, and any box it left
    // closed.
    void Drop()
    {
        dialog.reset();
        if (ui->IsMessageBoxShown())
            ui->CloseTopDialog();
        // No dialog is passed because it has just been deleted; the frame lets the UI settle
        // without it.
        Frame(20);
    }
    void Give(const Payload& payload, std::uint16_t id)
    {
        // The message goes straight to the dialog and does not pass through the test's connection,
        // so the connection does not learn that its request was answered. The frame afterwards
        // lets the dialog act on the answer before the test looks.
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(20, dialog.get());
    }
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    CCtlComboButton* Combo(const std::string& name) { return dynamic_cast<CCtlComboButton*>(ui->FindControl(name)); }
    CCtlButton* Sub(const std::string& combo, int index)
    {
        CCtlComboButton* c = Combo(combo);
        // A missing combo and an index past the end both give null. A negative index becomes a
        // huge number in the cast and fails the same comparison.
        return c && std::size_t(index) < c->GetSubButtons().size() ? c->GetSubButtons()[std::size_t(index)] : nullptr;
    }
    std::string SubText(const std::string& combo, int index)
    {
        CCtlButton* sub = Sub(combo, index);
        // A row that is missing and a row that is there but not visible read the same, so
        // "(hidden)" does not tell which it was.
        return sub && sub->IsVisible() ? sub->GetText() : "(hidden)";
    }
    // The sub-button clicked where it is drawn.
    void ClickSub(const std::string& combo, int index)
    {
        CCtlButton* sub = Sub(combo, index);
        ASSERT_NE(sub, nullptr) << combo << " " << index;
        // The list itself has to be shown as well as the row, since a row's own visible flag says
        // nothing of the list it stands in.
        ASSERT_TRUE(Shown(combo) && sub->IsVisible()) << combo << " " << index;
        // LocalToScreen takes a point relative to the control, so the middle is half the width and
        // half the height and leaves out the rectangle's own left and top.
        const D3DXVECTOR2 at = sub->LocalToScreen(D3DXVECTOR2(float(sub->m_rect.right - sub->m_rect.left) / 2,
                                                              float(sub->m_rect.bottom - sub->m_rect.top) / 2));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    // An option chosen as the player chooses it: the list opened, a row
    // clicked.
    void ChoosePrice(int index)
    {
        // The button toggles the list, so the list must be closed when this is called. Were it
        // open, the click would close it and ClickSub would fail on a list that is not shown.
        // Choosing a row closes the list again, so calls can follow one another.
        ClickOn("price");
        ClickSub("price_list", index);
    }
    void ChoosePayer(int index)
    {
        // The payer button toggles as well: call this with the payer list closed. Row 0 is the
        // player and row 1 a friend.
        ClickOn("payment");
        ClickSub("payment_list", index);
    }
    void TypeInto(const std::string& name, const std::string& utf8)
    {
        CCtlBase* box = ui->FindControl(name);
        ASSERT_NE(box, nullptr) << name;
        // The click lands eight pixels in from the left edge at half height, which puts the focus
        // on the box before the text is typed.
        const D3DXVECTOR2 at = box->LocalToScreen(D3DXVECTOR2(8, float(box->m_rect.bottom - box->m_rect.top) / 2));
        Type(int(at.x), int(at.y), utf8);
    }
    std::uint32_t Colour(const std::string& name)
    {
        auto* label = dynamic_cast<CCtlLabel*>(ui->FindControl(name));
        // Zero is neither kRed nor kWhite, so a label that is missing or of another class fails
        // either colour check instead of crashing the test.
        return label ? label->GetTextColour() : 0;
    }
    std::string BoxShown() { return ui->IsMessageBoxShown() ? ui->GetMessageBoxText() : "(no box)"; }
    // The box's text, read and closed as the player closes it.
    std::string TakeBox()
    {
        // The text has to be read first, because closing the box takes it away. With no box up the
        // result is "(no box)", and nothing is pressed.
        const std::string text = BoxShown();
        if (ui->IsMessageBoxShown())
            PressBoxOf(dialog.get(), CMessageBoxDlg::kClose);
        return text;
    }
    bool Closing()
    {
        // Closing takes some frames, so the dialog gets up to 20 of 50 ms, one second in all. One
        // that is not closing uses up that second and gives false.
        for (int i = 0; i < 20 && !dialog->IsClosed(); ++i)
            Frame(50, dialog.get());
        return dialog->IsClosed();
    }

    // The shop is declared before the dialog and so is destroyed after it, which matters because
    // the dialogs are made with a reference to it.
    FakeShop shop;
    std::unique_ptr<CShopDlgBase> dialog;
};

using Maker = std::function<std::unique_ptr<CShopDlgBase>(const IShopHost&)>;

TEST_F(ShopDlgTest, EachDialogOpensWithItsItemOfferAndBalances)
{
    const struct {
        const char* name;
        Maker make;
        const char* nameEdit;
        const char* backdrop;
        bool gift;
        const char* itemName;
        const char* curPrice;
        const char* mCount;
    } cases[] = {
        {"purchase",
         [](const IShopHost& s) {
             // The dialog keeps a copy: the catalogue may rebuild its
             // entries while it is open.
             auto record = std::make_unique<SCatalogueEntry>(MCoat());
             // The record is freed before the dialog is even opened, so a dialog that kept a
             // reference to it would fill its controls from freed memory.
             auto made = std::make_unique<CShopDlg>(*record, s);
             record.reset();
             return made;
         },
         "PlayerName", "ShoppingMap", false, "蓝色外套", "7天  100M", "900 M"},
        {"package purchase",
         [](const IShopHost& s) {
             // The same check for a package, whose names, options and members have to be copied as
             // well.
             auto record = std::make_unique<SCatalogueSet>(Package());
             auto made = std::make_unique<CShopPackDlg>(*record, s);
             record.reset();
             return made;
         },
         "PaiderName", "Friend_List_Map", false, "夏日套装", "30天  1000M", "0 M"},
        {"gift", [](const IShopHost& s) { return std::make_unique<CShopGiftDlg>(MCoat(), s); }, "PlayerName", "Map1",
         true, "蓝色外套", "7天  100M", "900 M"},
        {"package gift", [](const IShopHost& s) { return std::make_unique<CShopPackGiftDlg>(Package(), s); },
         "PlayerName", "ShopPackDlgMap", true, "夏日套装", "30天  1000M", "0 M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDialog(c.make(shop)));
        EXPECT_EQ(Label("ItemName"), G(c.itemName));
        EXPECT_EQ(Label("CurPrice"), G(c.curPrice));
        EXPECT_EQ(Label("G_count"), "5000 G");
        // The shown balance is what would be left after the option the dialog opens on, while
        // G_count stays whole because these items are sold for M coins.
        EXPECT_EQ(Label("M_count"), c.mCount);
        for (const char* hidden : {"price_list", "Friend", c.backdrop})
            EXPECT_FALSE(Shown(hidden)) << hidden;
        EXPECT_TRUE(Usable("price"));
        EXPECT_EQ(Usable(c.nameEdit), c.gift) << "a purchase's name serves only when a friend pays";
        EXPECT_EQ(Usable("FriendList"), c.gift);
        if (!c.gift) {
            EXPECT_TRUE(Usable("payment"));
            EXPECT_FALSE(Shown("payment_list"));
            EXPECT_EQ(Label("curpayment"), G("自己支付"));
        } else {
            EXPECT_TRUE(Usable("Title"));
            EXPECT_TRUE(Usable("Content"));
            // The gift layouts must not have a payer button at all, which is more than being
            // hidden, so the control is looked up directly.
            EXPECT_EQ(ui->FindControl("payment"), nullptr);
        }
        // StartClose only begins the closing, and the frames run in Closing() bring it to its end.
        dialog->StartClose();
        EXPECT_TRUE(Closing());
        Drop();
    }
}

TEST_F(ShopDlgTest, TheDiscountByCardOptionAndKindIsTheSameOnTheFirstFillAndOnAChoice)
{
    // shopFactor is what the shop screen offers and factor is what the dialog must make of it. The
    // first row gives 200 * 3 / 10 = 60, and the term card on 30 days 200 * 5 / 10 = 100. Rows
    // expecting 10 check that the shop's factor is set aside for that card, length or kind, so the
    // full 200 stands.
    const struct {
        const char* name;
        std::int32_t card;
        std::int32_t shopFactor;
        std::uint32_t kind;
        std::uint32_t days;
        std::int32_t factor;
        const char* text;
    } cases[] = {
        {"month card, 7 days", 100781, 3, 2, 7, 3, "7天  60M"},
        {"month card, 30 days", 100781, 3, 2, 30, 10, "30天  200M"},
        {"free month card, 30 days", 100790, 0, 2, 30, 10, "30天  200M"},
        {"free month card, 15 days: no discount, as charged", 100790, 0, 2, 15, 10, "15天  200M"},
        {"month card, for good", 100781, 3, 2, kPermanent, 10, "永久  200M"},
        {"term card, 30 days", 100783, 5, 2, 30, 5, "30天  100M"},
        {"term card, for good", 100785, 7, 2, kPermanent, 10, "永久  200M"},
        {"term card, a set", 100787, 9, 201, 30, 10, "30天  200M"},
        {"term card, goods of the bag", 100783, 5, 21000, 30, 10, "30天  200M"},
        {"another card", 100065, 7, 2, 7, 10, "7天  200M"},
        {"no card", kNoItem, 5, 2, 7, 10, "7天  200M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCard(c.card);
        shop.factor = c.shopFactor;
        SCatalogueEntry record = MCoat();
        // The kind is put into the record and into both options, so the three agree in each row of
        // the table.
        record.kind = c.kind;
        // The option the list opens on, and one after it to choose away to.
        record.optionsCurrency1 = {Option(7101, c.days, 200, c.kind), Option(7102, 3, 50, c.kind)};
        ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(record, shop)));
        // These checks come before any choice and cover the first fill. The same ones follow after
        // choosing away and back, so the two paths through the dialog cannot come to different
        // prices.
        EXPECT_EQ(dialog->GetFactor(), c.factor);
        EXPECT_EQ(Label("CurPrice"), G(c.text));
        ClickOn("price");
        EXPECT_EQ(SubText("price_list", 0), G(c.text));
        ClickSub("price_list", 1);
        ChoosePrice(0);
        EXPECT_EQ(dialog->GetFactor(), c.factor);
        EXPECT_EQ(Label("CurPrice"), G(c.text));
        // The option's own id is reported, 7101, and not the entry's key, which is still 7001.
        EXPECT_EQ(dialog->GetOptionId(), 7101u);
        Drop();
    }

    // A package is sold at its price whatever the card.
    SetCard(100781);
    shop.factor = 3;
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopPackDlg>(Package(), shop)));
    EXPECT_EQ(dialog->GetFactor(), 10);
    EXPECT_EQ(Label("CurPrice"), G("30天  1000M"));
    ChoosePrice(1);
    EXPECT_EQ(dialog->GetFactor(), 10);
    EXPECT_EQ(Label("CurPrice"), G("永久  3000M"));
}

TEST_F(ShopDlgTest, TheOptionListAndTheRemainderInRedBelowZero)
{
    // With 250 coins the first option leaves 150. The second has a price of 300 beside its price2
    // of 280, so the text must say 280 while the balance goes to 250 - 300 = -50; taking the shown
    // price would give -30.
    players.GetLocalPlayer()->mCoins = 250;
    SCatalogueEntry coat = MCoat();
    // The balance counts the price the server takes, the text shows the
    // other one.
    coat.optionsCurrency1[1].price2 = 280;
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(coat, shop)));
    EXPECT_EQ(Label("M_count"), "150 M");
    EXPECT_EQ(Colour("M_count"), kWhite);

    ClickOn("price");
    EXPECT_EQ(dialog->GetOptionCount(), 3);
    EXPECT_EQ(SubText("price_list", 0), G("7天  100M"));
    EXPECT_EQ(SubText("price_list", 1), G("30天  280M"));
    EXPECT_EQ(SubText("price_list", 2), G("永久  800M"));
    EXPECT_EQ(SubText("price_list", 3), "(hidden)");
    ClickSub("price_list", 1);
    EXPECT_FALSE(Shown("price_list"));
    EXPECT_EQ(Label("CurPrice"), G("30天  280M"));
    EXPECT_EQ(Label("M_count"), "-50 M");
    EXPECT_EQ(Colour("M_count"), kRed);
    EXPECT_EQ(Label("G_count"), "5000 G") << "the other currency's balance stays";
    EXPECT_EQ(dialog->GetOptionId(), 7002u);
    ChoosePrice(0);
    EXPECT_EQ(Label("M_count"), "150 M");
    EXPECT_EQ(Colour("M_count"), kWhite);
    // A record that comes while the dialog is open moves the remainder.
    players.GetLocalPlayer()->mCoins = 90;
    // The player's record is changed directly above and the payload is empty: the message is just
    // the cue on which the dialog counts again, 90 - 100 = -10.
    Give(Payload(), 2001);
    EXPECT_EQ(Label("M_count"), "-10 M");
    EXPECT_EQ(Colour("M_count"), kRed);

    // The price button opens and closes the list, and each pop-up closes
    // the others.
    ClickOn("price");
    EXPECT_TRUE(Shown("price_list"));
    ClickOn("price");
    EXPECT_FALSE(Shown("price_list"));
    ClickOn("price");
    ClickOn("payment");
    EXPECT_FALSE(Shown("price_list"));
    EXPECT_TRUE(Shown("payment_list"));
    ClickOn("price");
    EXPECT_FALSE(Shown("payment_list"));
    // The payer list was closed by the price button and not by its own, so its button has to lose
    // its tick along with it.
    auto* payment = dynamic_cast<CCtl3StateButton*>(ui->FindControl("payment"));
    ASSERT_NE(payment, nullptr);
    EXPECT_FALSE(payment->IsTicked());
}

TEST_F(ShopDlgTest, CancelCloseAndEscapeCloseWithoutSending)
{
    const struct {
        const char* name;
        std::function<void()> act;
    } ways[] = {
        {"cancel", [this] { ClickOn("cancel"); }},
        {"close", [this] { ClickOn("close"); }},
        {"Escape", [this] { Escape(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopGiftDlg>(MCoat(), shop)));
        // With a receiver typed in, the gift could be sent, so an empty send list shows that
        // closing itself sends nothing.
        TypeInto("PlayerName", "Sally");
        way.act();
        EXPECT_TRUE(Closing());
        EXPECT_TRUE(net.sent.empty());
        Drop();
    }
}

TEST_F(ShopDlgTest, AGItemIsAlwaysPaidByThePlayer)
{
    // The shop's currency is switched before the dialog is made, to match the G-coin shoes.
    shop.mCurrency = false;
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(GShoes(), shop)));
    EXPECT_FALSE(Shown("payment"));
    EXPECT_EQ(Label("G_count"), "4500 G");
    EXPECT_EQ(Label("CurPrice"), G("7天  500G"));
    ClickOn("ok");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(5002, U32(8001))}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    // The wait is a box of type 0; the boxes that give a result or a complaint are of type 1 in
    // these tests.
    EXPECT_EQ(ui->GetMessageBoxType(), 0);
    EXPECT_EQ(BoxShown(), G("请稍候"));
}

TEST_F(ShopDlgTest, AFriendPaysTheBillAndPayingOneselfForgetsTheFriend)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(MCoat(), shop)));
    ChoosePayer(1);
    EXPECT_EQ(dialog->GetPayer(), 1);
    EXPECT_EQ(Label("curpayment"), G("好友支付"));
    EXPECT_FALSE(Shown("payment_list"));
    EXPECT_TRUE(Usable("PlayerName"));
    EXPECT_TRUE(Usable("FriendList"));
    TypeInto("PlayerName", "Sally");
    EXPECT_EQ(BoxText("PlayerName"), "Sally");
    // While the payer list is open the name waits.
    ClickOn("payment");
    EXPECT_FALSE(Usable("PlayerName"));

    // The payer list is still open from the click above, so the row is clicked directly.
    // ChoosePayer would press the button again and close the list.
    ClickSub("payment_list", 0);
    EXPECT_EQ(dialog->GetPayer(), 0);
    EXPECT_EQ(BoxText("PlayerName"), "");
    EXPECT_FALSE(Usable("PlayerName"));
    EXPECT_FALSE(Usable("FriendList"));
    EXPECT_EQ(Label("curpayment"), G("自己支付"));

    // The friend picked from the list pays for the second option.
    Give(Payload().i32(0).i32(2).str("Sally").str(G("小雪")), 2032);
    // The payer comes before the price on purpose: opening the price list takes the name box out
    // of use, and the check below needs a name box that was in use before.
    ChoosePayer(1);
    ChoosePrice(1);
    EXPECT_TRUE(Usable("PlayerName")) << "the price list gives the name back";
    ClickOn("FriendList");
    EXPECT_TRUE(Shown("Friend"));
    EXPECT_TRUE(Shown("ShoppingMap"));
    auto* friends = dynamic_cast<CCtlReportList*>(ui->FindControl("Friend_List"));
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(friends->GetRowCount(), 2);
    // Rows are 22 pixels high, so 22 + 11 is the middle of the second one; the gift test clicks at
    // 11 for the first.
    const D3DXVECTOR2 second = friends->LocalToScreen(D3DXVECTOR2(30, 22 + 11));
    Click(int(second.x), int(second.y));
    Frame(20, dialog.get());
    EXPECT_EQ(BoxText("PlayerName"), G("小雪"));
    EXPECT_FALSE(Shown("Friend"));
    EXPECT_FALSE(Shown("ShoppingMap"));
    ClickOn("ok");
    // A bill carries the payer's name and then the chosen option's id, 7002 for 30 days. The name
    // is four bytes in GBK, so the payload is 4 + 1 + 4 = 9 bytes and the frame's size 13.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(5016, Text(G("小雪")) + U32(7002))}));

    // A bill without a payer is refused in the dialog, as a gift without a
    // receiver is: the server would answer it in a gift's words.
    Drop();
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(MCoat(), shop)));
    ChoosePayer(1);
    ClickOn("ok");
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(ui->GetMessageBoxType(), 1);
    EXPECT_EQ(TakeBox(), G("请输入付款好友的昵称"));
    // The refusal happens before anything is sent, so no wait begins and the dialog stays open for
    // a name to be typed.
    EXPECT_FALSE(dialog->IsClosed());
    EXPECT_FALSE(dialog->IsAnswerWaiting());
}

TEST_F(ShopDlgTest, APointsPurchaseBuysTheRecordsOwnOffer)
{
    shop.points = true;
    SetCard(100781);
    shop.factor = 3;
    SCatalogueEntry record = MCoat();
    record.currency = 4;
    // The offer differs from the M options still in the record, so a dialog that read those would
    // show 100M. Its id, 7009, also differs from the entry's key. The card and factor set above
    // must not touch the price either: the package's 900 stays 900, not 270.
    record.ownOption = {7009, kPermanent, kNotCounted, 1200, 1200, 2, 4};
    for (bool package : {false, true}) {
        SCOPED_TRACE(package ? "package" : "item");
        if (package) {
            SCatalogueSet set = Package();
            set.currency = 4;
            set.ownOption = {9009, 30, kNotCounted, 900, 900, 14000, 4};
            ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopPackDlg>(set, shop)));
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(record, shop)));
        }
        EXPECT_FALSE(Shown("price"));
        EXPECT_FALSE(Shown("payment"));
        EXPECT_EQ(Label("CurPrice"), G(package ? "30天  900点" : "永久  1200点"));
        ClickOn("ok");
        // The request carries the entry's key, 7001 or 9001, and not the ids 7009 or 9009 of the
        // own offers.
        EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(5002, U32(package ? 9001 : 7001))}));
        net.sent.clear();
        Drop();
    }
}

TEST_F(ShopDlgTest, PurchaseAndBillAnswersAreShownAndCloseTheDialog)
{
    // Potion and recordGift are of the same kind, 21000, and differ in the item id, yet their
    // success texts differ: the first sends the player to the bag, the second says just that the
    // purchase succeeded. So the item id has to be looked at before the kind.
    SCatalogueEntry potion = GShoes();
    potion.itemId = 100120;
    potion.kind = 21000;
    SCatalogueEntry recordGift = GShoes();
    recordGift.itemId = 100789;
    recordGift.kind = 21000;
    const struct {
        const char* name;
        std::function<std::unique_ptr<CShopDlgBase>()> make;
        std::uint16_t answer;
        std::int32_t result;
        const char* text;
    } cases[] = {
        {"the record's gift", [&] { return std::make_unique<CShopDlg>(recordGift, shop); }, 5003, 0, "购买成功"},
        {"goods of the bag", [&] { return std::make_unique<CShopDlg>(potion, shop); }, 5003, 0,
         "购买成功 请去道具包查收"},
        {"clothes", [&] { return std::make_unique<CShopDlg>(MCoat(), shop); }, 5003, 0, "购买成功 请去我的房间查收"},
        {"a package", [&] { return std::make_unique<CShopPackDlg>(Package(), shop); }, 5003, 0,
         "购买成功 请去我的房间查收"},
        {"too few coins", [&] { return std::make_unique<CShopDlg>(MCoat(), shop); }, 5003, -3,
         "G币/M币/积分不足 请检查"},
        {"result 1", [&] { return std::make_unique<CShopDlg>(MCoat(), shop); }, 5003, 1, "未知错误"},
        {"bill sent", [&] { return std::make_unique<CShopDlg>(MCoat(), shop); }, 5017, 0,
         "帐单已经成功寄出，请耐心等待对方回复"},
        {"bills refused", [&] { return std::make_unique<CShopPackDlg>(Package(), shop); }, 5017, -7,
         "帐单邮寄失败，对方拒绝支付任何帐单"},
        {"bill, result 3", [&] { return std::make_unique<CShopDlg>(MCoat(), shop); }, 5017, 3, "未知错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDialog(c.make()));
        if (c.answer == 5017) {
            ChoosePayer(1);
            // The box for the payer's name is called differently in the package purchase's layout,
            // so the name to look for depends on the dialog's class.
            TypeInto(dynamic_cast<CShopPackDlg*>(dialog.get()) ? "PaiderName" : "PlayerName", "Sally");
        }
        ClickOn("ok");
        ASSERT_EQ(net.sent.size(), 1u);
        EXPECT_TRUE(dialog->IsAnswerWaiting());
        // A gift's answer is not this dialog's.
        Give(Payload().i32(0), 5009);
        EXPECT_EQ(BoxShown(), G("请稍候"));
        Give(Payload().i32(c.result), c.answer);
        EXPECT_FALSE(dialog->IsAnswerWaiting());
        EXPECT_EQ(ui->GetMessageBoxType(), 1);
        EXPECT_EQ(BoxShown(), G(c.text));
        // A purchase or bill closes on its answer whatever the result, refusals included, unlike a
        // gift, which stays open when refused.
        EXPECT_TRUE(Closing());
        // The dialog has closed but is not deleted yet, so TakeBox can still pass it on while it
        // closes the box.
        EXPECT_EQ(TakeBox(), G(c.text)) << "the box outlives the dialog";
        net.sent.clear();
        Drop();
    }
}

TEST_F(ShopDlgTest, AGiftNeedsAReceiverAndClosesOnlyWhenGiven)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopGiftDlg>(MCoat(), shop)));
    ClickOn("ok");
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(ui->GetMessageBoxType(), 1);
    EXPECT_EQ(TakeBox(), G("请输入受赠者昵称"));
    EXPECT_FALSE(dialog->IsClosed());

    // The text may stay empty.
    TypeInto("PlayerName", "Ghost");
    TypeInto("Title", "Happy birthday");
    ChoosePrice(2);
    ClickOn("ok");
    // The fields are receiver, title, content and option id. The blank content is a single zero
    // byte, so the payload is 6 + 15 + 1 + 4 = 26 bytes and the frame's size 30. Option 7003 is
    // the one for good, chosen just above.
    EXPECT_EQ(SentFrames(),
              (std::vector<Bytes>{Wire(5008, Text("Ghost") + Text("Happy birthday") + Text("") + U32(7003))}));
    EXPECT_EQ(BoxShown(), G("请稍候"));

    const struct {
        std::int32_t result;
        const char* text;
    } refusals[] = {
        {1, "该昵称不存在，请检查后重新赠送"}, {4, "发送失败，对方信箱已满"}, {-3, "G币/M币/积分不足 请检查"},
        {-5, "数据库错误"},                     {-6, "G币物品不能赠送"},         {-1, "商品信息错误,请检查"},
    };
    for (const auto& r : refusals) {
        // The first refusal answers the gift already sent above. Later rounds begin with the list
        // emptied and press ok again, which works only if the refusal before gave the button back.
        if (net.sent.empty())
            ClickOn("ok");
        ASSERT_EQ(net.sent.size(), 1u) << r.result;
        EXPECT_TRUE(ui->FindControl("ok")->IsDisabled()) << "one gift at a time";
        Give(Payload().i32(r.result), 5009);
        EXPECT_EQ(TakeBox(), G(r.text)) << r.result;
        // These frames give a closing wrongly begun by the refusal time to show before the dialog
        // is checked.
        Frame(200, dialog.get());
        EXPECT_FALSE(dialog->IsClosed()) << r.result;
        EXPECT_TRUE(Usable("ok")) << "a refused gift may be mended " << r.result;
        EXPECT_EQ(BoxText("PlayerName"), "Ghost");
        EXPECT_EQ(BoxText("Title"), "Happy birthday");
        net.sent.clear();
    }
    // A purchase's answer is not this dialog's.
    Give(Payload().i32(0), 5003);
    EXPECT_EQ(BoxShown(), "(no box)");

    // The right name picked from the friend list this time.
    Give(Payload().i32(0).i32(1).str("Sally"), 2032);
    ClickOn("FriendList");
    EXPECT_TRUE(Shown("Map1"));
    auto* friends = dynamic_cast<CCtlReportList*>(ui->FindControl("Friend_List"));
    ASSERT_NE(friends, nullptr);
    const D3DXVECTOR2 first = friends->LocalToScreen(D3DXVECTOR2(30, 11));
    Click(int(first.x), int(first.y));
    Frame(20, dialog.get());
    EXPECT_EQ(BoxText("PlayerName"), "Sally");
    EXPECT_FALSE(Shown("Map1"));
    TypeInto("Content", "For you");
    ClickOn("ok");
    // The picked name has replaced the mistyped one, while the title and the option chosen before
    // the refusals are kept.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(5008, Text("Sally") + Text("Happy birthday") + Text("For you") +
                                                               U32(7003))}));
    Give(Payload().i32(0), 5009);
    EXPECT_EQ(BoxShown(), G("赠送成功!"));
    EXPECT_TRUE(Closing());
}

TEST_F(ShopDlgTest, APackagesCountsStandUnderItsFilledMembers)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopPackGiftDlg>(Package(), shop)));
    // The places of members 1 and 3 are empty through their item ids and the last through having
    // been left unset. The labels count from one, so index k belongs to num_ followed by k + 1.
    const char* counts[] = {"x 1", "", "x 2", "", "x 3", ""};
    for (int k = 0; k < 6; ++k) {
        const std::string name = "num_" + std::to_string(k + 1);
        EXPECT_EQ(Shown(name), counts[k][0] != 0) << name;
        if (counts[k][0] != 0)
            EXPECT_EQ(Label(name), counts[k]) << name;
    }
    Drop();

    // A set of another kind shows its items without counts.
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopPackDlg>(Package(201), shop)));
    for (int k = 1; k <= 6; ++k)
        EXPECT_FALSE(Shown("num_" + std::to_string(k))) << k;
}

TEST_F(ShopDlgTest, ARefusedRequestTakesTheWaitAwayAndAnUnansweredOneEndsInTwentySeconds)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(MCoat(), shop)));
    // The connection refuses the request, as it does one whose answer is
    // still awaited: there is nothing to wait for.
    net.refused = {5002};
    ClickOn("ok");
    Frame(20, dialog.get());
    EXPECT_EQ(BoxShown(), "(no box)");
    EXPECT_FALSE(dialog->IsAnswerWaiting());
    EXPECT_TRUE(Usable("ok"));

    net.refused.clear();
    ClickOn("ok");
    EXPECT_TRUE(dialog->IsAnswerWaiting());
    // The wait must hold until a second before the limit and be over once the remaining second has
    // run.
    Frame(CAnswerWait::kWaitMs - 1000, dialog.get());
    EXPECT_EQ(BoxShown(), G("请稍候"));
    // Only the frames are forgotten here, not the replies, so the frame list below starts with
    // what the time-out sends, while replies still holds the purchase's entry before it.
    net.sent.clear();
    Frame(1000, dialog.get());
    EXPECT_FALSE(dialog->IsAnswerWaiting());
    EXPECT_EQ(ui->GetMessageBoxType(), 1);
    EXPECT_EQ(TakeBox(), CAnswerWait::TimeOutText());
    // The server may still have taken the coins: the same purchase is not
    // offered again, and the record shows what the coins are.
    EXPECT_TRUE(dialog->IsAnswerOwed());
    EXPECT_FALSE(dialog->IsClosed());
    EXPECT_FALSE(Usable("ok"));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2000)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, false})) << "the purchase's reply wait may still stand";

    // The gift's wait ends the same way.
    Drop();
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopGiftDlg>(MCoat(), shop)));
    TypeInto("PlayerName", "Sally");
    net.refused = {5008};
    ClickOn("ok");
    Frame(20, dialog.get());
    EXPECT_EQ(BoxShown(), "(no box)");
    EXPECT_FALSE(dialog->IsAnswerWaiting());
}

// The server took the request but answers after the wait ran out: the
// answer belongs to the purchase it answers, whichever dialog is open.
TEST_F(ShopDlgTest, ALateAnswerIsHeededOnlyByTheDialogThatAsked)
{
    // The two items differ in key and name alone, and their answers carry just a result, so the
    // answer's content cannot tell whose it is.
    SCatalogueEntry hedgehog = GShoes();
    hedgehog.entryKey = 8101;
    hedgehog.name = G("刺猬头");
    SCatalogueEntry ponytail = GShoes();
    ponytail.entryKey = 8201;
    ponytail.name = G("马尾");
    // Leaves the dialog open, its wait run out and its answer still owed, with the sent frames
    // cleared. The ASSERTs end just the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto timeOut = [&](const SCatalogueEntry& item) {
        ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(item, shop)));
        ClickOn("ok");
        ASSERT_EQ(net.sent.size(), 1u);
        Frame(CAnswerWait::kWaitMs + 100, dialog.get());
        ASSERT_EQ(TakeBox(), CAnswerWait::TimeOutText());
        net.sent.clear();
    };
    const std::string bought = G("购买成功 请去我的房间查收");

    {
        SCOPED_TRACE("the dialog that asked is still open");
        ASSERT_NO_FATAL_FAILURE(timeOut(hedgehog));
        ClickOn("ok");
        EXPECT_TRUE(net.sent.empty()) << "no second purchase";
        Give(Payload().i32(0), 5003);
        EXPECT_EQ(BoxShown(), bought);
        EXPECT_TRUE(Closing());
        Drop();
    }
    {
        SCOPED_TRACE("the answer comes to another item's dialog, which asked nothing");
        ASSERT_NO_FATAL_FAILURE(timeOut(hedgehog));
        // Deleting the dialog must not forget that an answer is owed, or the next dialog would
        // take the hedgehog's answer for its own.
        Drop();
        ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(ponytail, shop)));
        Give(Payload().i32(0), 5003);
        EXPECT_EQ(BoxShown(), "(no box)");
        Frame(500, dialog.get());
        EXPECT_FALSE(dialog->IsClosed());
        EXPECT_TRUE(Usable("ok"));
        EXPECT_TRUE(net.sent.empty());
        // Its own purchase is answered as ever.
        ClickOn("ok");
        // The late answer has used up what was owed, so this one must count. If the debt were
        // still noted, the ponytail's own answer would be swallowed and its wait would never end
        // by it.
        Give(Payload().i32(-3), 5003);
        EXPECT_EQ(BoxShown(), G("G币/M币/积分不足 请检查"));
        EXPECT_TRUE(Closing());
        Drop();
    }
    {
        SCOPED_TRACE("another item's dialog asked after the late one");
        ASSERT_NO_FATAL_FAILURE(timeOut(hedgehog));
        Drop();
        ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(ponytail, shop)));
        ClickOn("ok");
        // The hedgehog's answer first, as the server answers in order.
        Give(Payload().i32(0), 5003);
        EXPECT_EQ(BoxShown(), G("请稍候"));
        EXPECT_TRUE(dialog->IsAnswerWaiting());
        // Two answers were outstanding: the first settled the hedgehog's debt and left the wait
        // standing, and the second, with -3, is the ponytail's.
        Give(Payload().i32(-3), 5003);
        EXPECT_EQ(BoxShown(), G("G币/M币/积分不足 请检查"));
        EXPECT_TRUE(Closing());
        Drop();
    }
    {
        SCOPED_TRACE("an answer of ours that cannot be read");
        ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(ponytail, shop)));
        ClickOn("ok");
        net.sent.clear();
        // Two bytes stand where the result takes four. The outcome is then unknown, so the dialog
        // behaves as on a time-out: the same text, a request for the player's record and no second
        // purchase.
        Give(Payload().u16(0), 5003);
        EXPECT_EQ(TakeBox(), CAnswerWait::TimeOutText());
        EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2000)}));
        EXPECT_FALSE(Usable("ok"));
        EXPECT_FALSE(dialog->IsClosed());
        Drop();
    }
    {
        SCOPED_TRACE("a gift refused late may be mended and sent again");
        ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopGiftDlg>(MCoat(), shop)));
        TypeInto("PlayerName", "Ghost");
        ClickOn("ok");
        Frame(CAnswerWait::kWaitMs + 100, dialog.get());
        EXPECT_EQ(TakeBox(), CAnswerWait::TimeOutText());
        EXPECT_FALSE(Usable("ok"));
        // The late refusal settles what was owed, so ok comes back and the gift can be sent again;
        // a late answer to a purchase closes its dialog instead.
        Give(Payload().i32(1), 5009);
        EXPECT_EQ(TakeBox(), G("该昵称不存在，请检查后重新赠送"));
        EXPECT_FALSE(dialog->IsClosed());
        EXPECT_TRUE(Usable("ok"));
    }
}

TEST_F(ShopDlgTest, TheDialogsAsThePlayerSeesThem)
{
    // An M-coin coat with a term card in use: the last option is not
    // discounted and costs more than the player has; a friend is to pay,
    // picked from the open list.
    SetCard(100783);
    shop.factor = 5;
    players.GetLocalPlayer()->mCoins = 450;
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopDlg>(MCoat(), shop)));
    Give(Payload().i32(0).i32(3).str("Sally").str(G("小雪")).str("Dancer"), 2032);
    ChoosePrice(2);
    ChoosePayer(1);
    ClickOn("FriendList");
    Frame(50, dialog.get());
    // The crop is centred on the point (400, 300), 180 + 220 across and 135 + 165 down, and the
    // taller gift crop below has the same centre. Moving a dialog's layout means new reference
    // pictures.
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 180, 135, 440, 330), "dlg_shop_buy.png",
                                              8));
    Drop();

    // A woman's top given to a friend with a message.
    shop.male = false;
    SCatalogueEntry top = MCoat();
    top.itemId = 12001;
    top.name = G("粉色上衣");
    ASSERT_NO_FATAL_FAILURE(OpenDialog(std::make_unique<CShopGiftDlg>(top, shop)));
    TypeInto("PlayerName", "Sally");
    TypeInto("Title", "Happy birthday");
    TypeInto("Content", "See you at the dance hall tonight!");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 180, 100, 440, 400),
                                              "dlg_shop_gift.png", 8));
}

} // namespace
