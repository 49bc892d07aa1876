// The shop screen inside the state manager, with the sample installation's
// layout, its dress table and models, a network handler that keeps what is
// sent and a clock the test moves: the catalogue handed over in the
// server's messages, the list each choice of tab, category, style, sex and
// currency picks, the cards filling step by step with their prices and
// badges, the hover animation, trying items and sets on, the wait box, the
// invitations and the exits.
#include "State/StateShop.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/ShopDlg.h"
#include "dialogs/ShopGiftDlg.h"
#include "game/ItemInfoMgr.h"
#include "game/PlayerMgr.h"
#include "game/StateId.h"
#include "platform/Gbk.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"
#include "tests/support/TestSupport.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kInviteAck = 2058, kIntoRoomAck = 3003, kItemInfoAck = 5013, kItemPageAck = 5015,
                        kSetInfoAck = 5011, kPlayerInfoAck = 2001;
constexpr std::uint32_t kNone = 0xFFFFFFFFu, kEnd = 0x7FFFFFFFu;
constexpr std::uint8_t kG = 0, kM = 1, kPoints = 4;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }



struct Offer {
    std::uint32_t key;
    std::uint32_t item;
    std::uint8_t currency;
    std::uint32_t price;
    const char* name; // UTF-8, with its tag marks
    std::uint32_t days = kNone;
    std::uint32_t level = 0;
    std::uint32_t count = kNone;
};

struct SetMembers {
    std::uint32_t set;
    std::vector<std::uint32_t> items; // the rest are kEnd
};

// The demo catalogue of the tests: the man's upper M list of four (the
// newest jacket, a coat sold permanently and for a month, a shirt and a
// one-piece), a suit on sale, two G coats, twelve G hairs, the face, glasses, mask, bell and
// goods lists, a hand item whose model is missing, a pill-styled coat, a
// points voucher, three men's sets and a package.
std::vector<Offer> DemoOffers()
{
    std::vector<Offer> offers = {
        {1, 960, kM, 100, "酷炫@街头夹克", kNone, 10},
        {2, 960, kM, 120, "酷炫@街头夹克", 30, 10},
        {3, 972, kM, 90, "清纯@白衬衫"},
        {4, 2201, kM, 80, "连体服"},
        {5, 980, kM, 70, "1200#制服@西装", 30},
        {6, 1460, kG, 1800, "喜庆&红色唐装"},
        {7, 972, kG, 900, "清纯@白衬衫", 30},
        {8, 2202, kM, 40, "明星脸"},
        {9, 2205, kM, 10, "微笑"},
        {10, 2204, kM, 20, "墨镜"},
        {11, 2203, kM, 30, "面具"},
        {12, 2104, kM, 15, "铃铛"},
        {13, 100001, kM, 10, "加速卡", kNone, 0, 5},
        {14, 2206, kM, 25, "幻影手套"},
        {15, 2207, kM, 5, "药丸@神奇药丸"},
        {16, 100003, kPoints, 1, "活动礼券"},
        {17, 300001, kM, 150, "街头套装"},
        {18, 300002, kM, 160, "最新%绅士套装"},
        {19, 300003, kM, 170, "面具套装"},
        {20, 600001, kM, 300, "情侣套装"},
        {21, 1450, kM, 80, "最新%时尚@皮衣", kNone, 20},
    };
    for (std::uint32_t i = 0; i < 12; ++i)
        offers.push_back({100 + i, 3001 + i, kG, 100 + i, "发型"});
    return offers;
}

std::vector<SetMembers> DemoSets()
{
    return {
        {300001, {960, 1451, 962}},
        // A member of -1 ends the contents: the shoes after it are not part.
        {300002, {980, kNone, 962}},
        {300003, {2203, 2201}},
        {600001, {1450, 1455}},
    };
}

Payload ItemPage(const std::vector<Offer>& offers)
{
    Payload p;
    p.u32(std::uint32_t(offers.size())).u8(0);
    for (const Offer& o : offers)
        p.u32(o.key).u8(1).u32(o.item).u8(o.currency).u32(o.price).str(G(o.name)).u32(o.count).u32(o.days).u32(o.level);
    return p;
}

Payload SetPage(const std::vector<SetMembers>& sets)
{
    Payload p;
    p.u32(0).u32(std::uint32_t(sets.size())).u8(0);
    for (const SetMembers& s : sets) {
        p.u32(s.set).u8(0);
        for (std::size_t i = 0; i < SCatalogueSet::kMembers; ++i)
            p.u32(i < s.items.size() ? s.items[i] : kEnd).u32(1).str("m");
    }
    return p;
}

class StateShopTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pictures.LoadPics("lobbydlg\\");
        // The tooltips' grounds, which the client loads at start-up.
        pictures.LoadPics("tips\\");
        // The sample's dress table, and the parts of kinds it has none of,
        // each on a model the sample holds.
        ASSERT_TRUE(GetDressTable().Load());
        GetDressTable().Set(2201, {"o960_man_coat.msh", "o960_man_coat.msh", 50});
        GetDressTable().Set(2202, {"o959_man_hair.msh", "o959_man_hair.msh", 51});
        GetDressTable().Set(2203, {"o961_man_hand.msh", "o961_man_hand.msh", 57});
        GetDressTable().Set(2204, {"o961_man_hand.msh", "o961_man_hand.msh", 7});
        GetDressTable().Set(2205, {"900001_man_face.msh", "900001_man_face.msh", 6});
        GetDressTable().Set(2104, {"o961_man_hand.msh", "o961_man_hand.msh", 9});
        GetDressTable().Set(2206, {"no_such_glove.msh", "no_such_glove.msh", 4});
        GetDressTable().Set(2207, {"o972_man_coat.msh", "o972_man_coat.msh", 2});
        for (std::int32_t i = 0; i < 12; ++i)
            GetDressTable().Set(3001 + i, {"o959_man_hair.msh", "o959_man_hair.msh", 1});
        frame.Tick();
        SUserInfo me;
        me.nickname = "Dancer";
        me.sex = 1;
        me.level = 5;
        me.gCoins = 1200;
        me.mCoins = 300;
        me.pPoints = 7;
        me.SetDefaultDress();
        players.AddPlayer(me, true, true);
    }
    void TearDown() override
    {
        ScreenFixture::TearDown();
        // The mannequins go back before the resource manager does.
        CCtlAvtShow::ReleaseHierarchy();
    }

    // The shop come to from the lobby, loaded, past its first update.
    void Open()
    {
        net.sent.clear();
        net.replies.clear();
        Run(kStateShop, 0);
        shop = dynamic_cast<CStateShop*>(states->GetCurrentState());
        ASSERT_NE(shop, nullptr);
        Step();
    }
    // The catalogue as the server sends it to a client without caches: the
    // version with entries pending, one page of entries, the set members.
    void LoadCatalogue(const std::vector<Offer>& offers = DemoOffers(),
                       const std::vector<SetMembers>& sets = DemoSets())
    {
        Receive(kItemInfoAck, Payload().u32(7).u32(0).u32(1).u32(0));
        Receive(kItemPageAck, ItemPage(offers));
        Receive(kSetInfoAck, SetPage(sets));
        net.sent.clear();
        net.replies.clear();
    }
    void Step(int frames = 1, std::uint32_t ms = 20)
    {
        for (int i = 0; i < frames; ++i) {
            clock.Set(now += ms);
            frame.Tick();
            ui.Update();
            states->Update();
            ui.RenderFade();
        }
    }
    // Preloading steps of half a second each.
    void PreloadSteps(int steps) { Step(steps, CStateShop::kPreloadMs + 1); }
    void StepUntilLeft()
    {
        for (int i = 0; i < 500 && states->GetCurrentStateId() == kStateShop; ++i)
            Step();
    }
    void Press(const std::string& name)
    {
        CCtlBase* button = ui.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        button->GetClickList().Fire3(1, button, 0);
    }
    void Hover(const std::string& name, int leave)
    {
        CCtlBase* button = ui.FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        button->GetHoverList().Fire2(button, leave);
    }
    template <class T = CCtlBase>
    T* Control(const std::string& name)
    {
        return dynamic_cast<T*>(ui.FindControl(name));
    }
    bool Visible(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control && control->IsVisible();
    }
    bool Enabled(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control && !control->IsDisabled();
    }
    bool Ticked(const std::string& name)
    {
        auto* box = Control<CCtl3StateButton>(name);
        EXPECT_NE(box, nullptr) << name;
        return box && box->IsTicked();
    }
    std::string Label(const std::string& name)
    {
        auto* label = Control<CCtlLabel>(name);
        EXPECT_NE(label, nullptr) << name;
        return label ? label->GetText() : std::string();
    }
    std::uint32_t Colour(const std::string& name)
    {
        auto* label = Control<CCtlLabel>(name);
        EXPECT_NE(label, nullptr) << name;
        return label ? label->GetTextColour() : 0;
    }
    // A money label's number, as its text shows it.
    std::string Number(const std::string& name) { return Label(name); }
    // How many of the nine item cards show.
    int ShownCards()
    {
        int shown = 0;
        for (int n = 1; n <= 9; ++n)
            shown += Visible("normal_" + std::to_string(n)) ? 1 : 0;
        return shown;
    }
    // How many item cards are filled: their name is set.
    int FilledCards()
    {
        int filled = 0;
        for (int n = 1; n <= 9; ++n)
            filled += Label("namenormal_" + std::to_string(n)).empty() ? 0 : 1;
        return filled;
    }
    CCtlScrollBar* Scroll() { return Control<CCtlScrollBar>("shop_scroll"); }
    CAvatar* Mannequin() { return shop->GetMannequin() ? shop->GetMannequin()->GetModel() : nullptr; }
    bool Wears(int slot)
    {
        CAvatar* model = Mannequin();
        return model && model->GetPart(slot) != nullptr;
    }
    Bytes LastFrame() { return RecordingNet::Frame(net.sent.back()); }

    testing_support::FakeClock clock{1000};
    std::uint32_t now = 1000;
    CFrameTimer frame;
    CResourceMgr resources;
    CPlayerMgr players;
    CStateShop* shop = nullptr;
    test_screen::Registration screens{{kStateLobby, kStateRoom, kStateMyHouse, kStateWeb}};
};

} // namespace

TEST_F(StateShopTest, EntryShowsTheMansUpperMListBehindAWaitBoxThatTheCatalogueCloses)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(shop->GetTab(), 1);
    EXPECT_TRUE(Ticked("Shop_1"));
    EXPECT_FALSE(Ticked("Shop_0"));
    EXPECT_EQ(shop->GetCategory(), 2000);
    EXPECT_TRUE(Ticked("upper"));
    EXPECT_EQ(shop->GetShownSex(), 1);
    EXPECT_TRUE(Ticked("male"));
    EXPECT_EQ(shop->GetCurrency(), CStateShop::kMFilter);
    EXPECT_TRUE(Ticked("M"));
    EXPECT_TRUE(Visible("Clothing"));
    for (const char* title : {"Exclusive", "Cosmetology", "Property"})
        EXPECT_FALSE(Visible(title)) << title;
    // The style words of the upper list, the first chosen.
    EXPECT_EQ(Label("SubItemType0"), G("全部"));
    EXPECT_EQ(Label("SubSetItemType7"), G("休闲"));
    EXPECT_EQ(Control<CCtlLabel>("SubItemType0")->GetTextColour(), CStateShop::kChosenColour);
    EXPECT_EQ(Control<CCtlLabel>("SubItemType1")->GetTextColour(), CStateShop::kIdleColour);
    EXPECT_EQ(shop->GetListKey(), 2u + 255u);
    EXPECT_TRUE(Visible("AvtMan"));
    EXPECT_FALSE(Visible("AvtWoman"));
    // The catalogue exchange starts; the page waits behind its box.
    ASSERT_FALSE(net.sent.empty());
    EXPECT_EQ(net.sent.front().GetID(), 5012);
    EXPECT_TRUE(shop->IsWaiting());
    EXPECT_TRUE(ui.IsMessageBoxShown());
    EXPECT_EQ(ui.GetMessageBoxType(), 0);
    PreloadSteps(2);
    EXPECT_EQ(shop->GetPreloadCount(), 0);

    LoadCatalogue();
    EXPECT_FALSE(shop->IsWaiting());
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_EQ(Number("Gmine"), "1200");
    EXPECT_EQ(Number("Mmine"), "300");
    EXPECT_EQ(Number("Pmine"), "7");
}

TEST_F(StateShopTest, EachChoiceOfTabCategoryStyleSexAndCurrencyPicksItsList)
{
    const struct {
        std::vector<const char*> presses;
        std::uint32_t key;
        bool sets;
    } cases[] = {
        {{}, 2 + 255, false},
        {{"female"}, 102 + 255, false},
        {{"G"}, 2, false},
        {{"female", "G"}, 102, false},
        {{"P"}, 1021, false},
        {{"female", "P"}, 1020, false},
        {{"P", "hair"}, 1021, false},
        {{"P", "M"}, 2 + 255, false},
        {{"SubItemType2"}, 2 + 255 + 2 * 11111, false},
        {{"SubSetItemType3"}, 2 + 255 + 3 * 11111, false},
        {{"Shop_2"}, 1 + 255, false},
        {{"Shop_2", "SubItemType2"}, 1 + 255 + 2 * 11111, false},
        {{"Shop_2", "G", "SubItemType1"}, 1 + 11111, false},
        {{"suit"}, 201 + 255, true},
        {{"female", "suit"}, 200 + 255, true},
        {{"Shop_0"}, 12001 + 255, false},
        {{"Shop_0", "package"}, 14001 + 255, true},
        {{"Shop_0", "package", "G", "female"}, 14000, true},
        {{"Shop_3"}, 21001 + 255, false},
        {{"Shop_3", "pill", "female"}, 22000 + 255, false},
        {{"mask"}, 57 + 255, false},
        {{"starface", "female"}, 151 + 255, false},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const char* press : c.presses)
            trace += std::string(press) + " ";
        SCOPED_TRACE(trace);
        ASSERT_NO_FATAL_FAILURE(Open());
        LoadCatalogue();
        for (const char* press : c.presses)
            ASSERT_NO_FATAL_FAILURE(Press(press));
        EXPECT_EQ(shop->GetListKey(), c.key);
        EXPECT_EQ(Visible("suitwin"), c.sets && shop->GetCategory() == 10000);
        EXPECT_NE(Visible("normalwin"), Visible("suitwin"));
    }
}

TEST_F(StateShopTest, ThePointsListDisablesTheTabsAndHidesTheStylesUntilACurrencyComesBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    Press("P");
    EXPECT_TRUE(Ticked("P"));
    EXPECT_FALSE(Ticked("M"));
    for (int t = 0; t < 4; ++t)
        EXPECT_FALSE(Enabled("Shop_" + std::to_string(t))) << t;
    for (const char* title : {"Exclusive", "Clothing", "Cosmetology", "Property"})
        EXPECT_FALSE(Visible(title)) << title;
    EXPECT_FALSE(Visible("SubItemType0"));
    // The voucher sells for points: its price in red, with a gift button.
    PreloadSteps(1);
    EXPECT_EQ(Label("namenormal_1"), G("活动礼券"));
    EXPECT_EQ(Label("pricenormal_1"), G("1点"));
    EXPECT_EQ(Colour("pricenormal_1"), CStateShop::kRedColour);
    EXPECT_TRUE(Visible("presentnormal_1"));
    EXPECT_EQ(ShownCards(), 1);

    Press("M");
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(Enabled("Shop_" + std::to_string(t))) << t;
    EXPECT_TRUE(Visible("Clothing"));
    EXPECT_TRUE(Visible("SubItemType0"));
    EXPECT_EQ(shop->GetListKey(), 2u + 255u);
    EXPECT_EQ(ShownCards(), 0);
}

TEST_F(StateShopTest, CardsFillOnePerStepAScrollFillsItsFirstCardAtOnceAndTheSameCurrencyChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    Press("G");
    Press("Shop_2");
    // Twelve hairs: the bar's range leaves the last page of nine.
    EXPECT_EQ(Scroll()->GetMax(), 3);
    EXPECT_EQ(ShownCards(), 0);
    // The bar set to the list's start tells its position at the next frame,
    // which fills the first card at once and counts as a step.
    Step();
    EXPECT_EQ(shop->GetPreloadCount(), 1);
    EXPECT_EQ(FilledCards(), 1);
    for (int step = 2; step <= 4; ++step) {
        PreloadSteps(1);
        EXPECT_EQ(shop->GetPreloadCount(), step);
        EXPECT_EQ(FilledCards(), step);
        // Every card of the page shows its place from the first step on.
        EXPECT_EQ(ShownCards(), 9);
    }
    // Less than half a second after the last step: none.
    Step(20);
    EXPECT_EQ(FilledCards(), 4);

    Press("G");
    Step();
    EXPECT_EQ(shop->GetPreloadCount(), 4);
    EXPECT_EQ(FilledCards(), 4);

    Scroll()->SetPos(2);
    Step();
    // The third and fourth records were loaded already: the scroll fills
    // their cards at once.
    EXPECT_EQ(shop->GetPreloadCount(), 1);
    EXPECT_EQ(Label("namenormal_1"), G("发型"));
    EXPECT_EQ(FilledCards(), 2);
    PreloadSteps(9);
    EXPECT_EQ(FilledCards(), 9);
    EXPECT_EQ(shop->GetPreloadCount(), 9);
    // The meshes stay until the category changes.
    EXPECT_EQ(shop->GetPreloadedIds().size(), 11u);
    Press("expr");
    EXPECT_TRUE(shop->GetPreloadedIds().empty());
    EXPECT_EQ(shop->GetPreloadedMeshCount(), 0u);
}

TEST_F(StateShopTest, AListOfFourShowsFourCardsWithTheirPricesBadgesAndLevels)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    EXPECT_EQ(Scroll()->GetMax(), 0);
    PreloadSteps(4);
    EXPECT_EQ(ShownCards(), 4);
    for (int n = 5; n <= 9; ++n)
        EXPECT_FALSE(Visible("normal_" + std::to_string(n))) << n;
    // Newest first, then by level: the coat asks for level 10.
    const struct {
        const char* name;
        const char* price;
        std::uint32_t colour;
        const char* oldPrice;
        bool sale;
        std::uint32_t levelColour;
    } cards[] = {
        {"皮衣", "永久  80M", CStateShop::kMColour, "", false, CStateShop::kRedColour},
        {"白衬衫", "永久  90M", CStateShop::kMColour, "", false, CStateShop::kGColour},
        {"连体服", "永久  80M", CStateShop::kMColour, "", false, CStateShop::kGColour},
        // The month's option replaces the cheaper permanent one.
        {"街头夹克", "30天  120M", CStateShop::kMColour, "", false, CStateShop::kRedColour},
    };
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        SCOPED_TRACE(cards[i].name);
        EXPECT_EQ(Label("namenormal_" + n), G(cards[i].name));
        EXPECT_EQ(Label("pricenormal_" + n), G(cards[i].price));
        EXPECT_EQ(Colour("pricenormal_" + n), cards[i].colour);
        EXPECT_EQ(Label("priceold_" + n), G(cards[i].oldPrice));
        EXPECT_EQ(Visible("onsale_" + n), cards[i].sale);
        EXPECT_EQ(Visible("XX_" + n), cards[i].sale);
        EXPECT_EQ(Colour("lvnormal_" + n), cards[i].levelColour);
        // An M list is bought and given.
        EXPECT_TRUE(Visible("buynormal_" + n));
        EXPECT_TRUE(Visible("presentnormal_" + n));
        EXPECT_TRUE(Enabled("fitnormal_" + n));
        EXPECT_FALSE(Enabled("bagcancel_" + n));
    }
    EXPECT_EQ(Label("lvnormal_4"), G("等级限制：10LV"));
    // The try-on button's tip tells the item's description, where the
    // archive has one.
    CCtlBase* described = Control("fitnormal_1")->GetTip();
    ASSERT_NE(described, nullptr);
    EXPECT_TRUE(described->IsVisible());
    EXPECT_EQ(described->GetTextLabel()->GetText(), shop->GetCatalogue().Descriptions().at(1450));
    EXPECT_FALSE(Control("fitnormal_3")->GetTip()->IsVisible());
    EXPECT_TRUE(Visible("new_1"));
    EXPECT_FALSE(Visible("new_2"));

    // The suit on sale is listed among the discounts, with its old price.
    Press("Shop_0");
    Press("discount");
    PreloadSteps(1);
    EXPECT_EQ(Label("namenormal_1"), G("西装"));
    EXPECT_EQ(Label("pricenormal_1"), G("30天  70M"));
    EXPECT_EQ(Label("priceold_1"), G("原价： 1200 M"));
    EXPECT_TRUE(Visible("onsale_1"));
    EXPECT_TRUE(Visible("XX_1"));
    Press("Shop_1");

    // A G list is bought only; its month's option is shown.
    Press("G");
    PreloadSteps(2);
    EXPECT_EQ(ShownCards(), 2);
    EXPECT_EQ(Label("pricenormal_1"), G("永久  1800G"));
    EXPECT_EQ(Label("pricenormal_2"), G("30天  900G"));
    EXPECT_EQ(Colour("pricenormal_2"), CStateShop::kGColour);
    EXPECT_TRUE(Visible("buynormal_1"));
    EXPECT_FALSE(Visible("presentnormal_1"));
}

TEST_F(StateShopTest, HoverGrowsAndSpinsThePreviewButNotForGlassesMasksOrGoods)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    PreloadSteps(1);
    CCtlAvtShow* preview = Control<CCtlAvtShow>("avtnormal_1");
    ASSERT_NE(preview, nullptr);
    const float homeX = preview->m_x;
    Hover("fitnormal_1", 0);
    EXPECT_EQ(shop->GetHoveredCard(), 0);
    EXPECT_TRUE(preview->IsSpinning());
    Step(6);
    EXPECT_NEAR(preview->m_scaleX, 1.28f, 1e-4);
    EXPECT_NEAR(preview->m_scaleY, 1.28f, 1e-4);
    EXPECT_LT(preview->m_x, homeX);
    Hover("fitnormal_1", 1);
    EXPECT_FALSE(preview->IsSpinning());
    EXPECT_EQ(shop->GetHoveredCard(), -1);
    Step(6);
    EXPECT_NEAR(preview->m_scaleX, 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(preview->m_x, homeX);

    for (const char* category : {"glasses", "mask", "lingdang"}) {
        SCOPED_TRACE(category);
        Press(category);
        PreloadSteps(1);
        Hover("fitnormal_1", 0);
        Step(6);
        EXPECT_NEAR(preview->m_scaleX, 1.28f, 1e-4);
        // The bell spins; glasses and masks only grow.
        EXPECT_EQ(preview->IsSpinning(), std::string(category) == "lingdang");
        Hover("fitnormal_1", 1);
        Step(6);
    }
    Press("Shop_3");
    PreloadSteps(1);
    Hover("fitnormal_1", 0);
    EXPECT_FALSE(preview->IsSpinning());
    EXPECT_EQ(shop->GetHoveredCard(), -1);
}

TEST_F(StateShopTest, AOnePieceEmptiesThePantsUntilACoatAndAStarFaceTheFaceUntilAnExpression)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    PreloadSteps(4);
    ASSERT_TRUE(Wears(3));
    Press("fitnormal_3"); // the one-piece
    EXPECT_EQ(shop->GetTriedOn(1, 2), 2201);
    EXPECT_TRUE(shop->IsOnePiece(1));
    EXPECT_TRUE(Wears(2));
    EXPECT_FALSE(Wears(3));
    Press("fitnormal_2"); // the shirt brings the base pants back
    EXPECT_EQ(shop->GetTriedOn(1, 2), 972);
    EXPECT_FALSE(shop->IsOnePiece(1));
    EXPECT_TRUE(Wears(3));

    Press("starface");
    PreloadSteps(1);
    Press("fitnormal_1");
    EXPECT_TRUE(shop->IsStarFace(1));
    EXPECT_EQ(shop->GetTriedOn(1, 1), 2202);
    EXPECT_FALSE(Wears(0));
    EXPECT_TRUE(Wears(1));
    Press("expr");
    PreloadSteps(1);
    Press("fitnormal_1");
    EXPECT_FALSE(shop->IsStarFace(1));
    EXPECT_EQ(shop->GetTriedOn(1, 6), 2205);
    EXPECT_TRUE(Wears(0));
    EXPECT_TRUE(Wears(1));
    EXPECT_TRUE(Wears(6));

    // A list scrolls to the item tried on from it.
    Press("G");
    Press("hair");
    Step();
    Press("fitnormal_3");
    EXPECT_EQ(shop->GetTriedOn(1, 1), 3003);
    Press("expr");
    Press("hair");
    EXPECT_EQ(Scroll()->GetPos(), 2);
    Press("M");

    // A pill-styled item is no part of the figure; goods are never tried on.
    Press("Shop_3");
    Press("pill");
    PreloadSteps(1);
    Press("fitnormal_1");
    for (int slot = 0; slot < CStateShop::kSlots; ++slot)
        EXPECT_NE(shop->GetTriedOn(1, slot), 2207) << slot;
}

TEST_F(StateShopTest, UndoWithTheOtherSexShownDressesThatMannequinInItsDefaults)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    Press("female");
    EXPECT_EQ(shop->GetShownSex(), 0);
    EXPECT_TRUE(Visible("AvtWoman"));
    EXPECT_FALSE(Visible("AvtMan"));
    CCtlAvtShow* woman = shop->GetMannequin();
    ASSERT_EQ(woman, Control<CCtlAvtShow>("AvtWoman"));
    EXPECT_FLOAT_EQ(woman->GetYaw(), -30);
    EXPECT_FLOAT_EQ(woman->GetPitch(), -10);
    woman->SetTurn(40, 0);
    Press("undochange");
    ASSERT_NE(woman->GetModel(), nullptr);
    EXPECT_FALSE(woman->IsMale());
    const std::array<std::int32_t, 6> defaults{900007, 900008, 900009, 900010, 900011, 900012};
    EXPECT_EQ(woman->GetModel()->GetBaseItems(), defaults);
    EXPECT_FLOAT_EQ(woman->GetYaw(), -30);
    // The man's own look stays on his mannequin.
    CCtlAvtShow* man = Control<CCtlAvtShow>("AvtMan");
    ASSERT_NE(man->GetModel(), nullptr);
    EXPECT_TRUE(man->IsMale());
}

TEST_F(StateShopTest, SetCardsDressTheirPreviewsAndAMemberOfMinusOneEndsItsSetWithoutStoppingThePage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    Press("suit");
    EXPECT_TRUE(Visible("suitwin"));
    EXPECT_FALSE(Visible("normalwin"));
    EXPECT_EQ(Scroll()->GetMax(), 0);
    PreloadSteps(3);
    EXPECT_EQ(shop->GetPreloadCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        const std::string card = std::to_string(n);
        EXPECT_TRUE(Visible("suit_" + card)) << n;
        EXPECT_FALSE(Label("namesuit_" + card).empty()) << n;
        EXPECT_TRUE(Visible("buysuit_" + card)) << n;
        EXPECT_TRUE(Visible("presentsuit_" + card)) << n;
    }
    // The newest set comes first: its shoes stand after the -1.
    EXPECT_EQ(Label("namesuit_1"), G("绅士套装"));
    EXPECT_TRUE(Visible("suit_new_1"));
    EXPECT_EQ(Label("pricesuit_1"), G("永久  160M"));
    const auto& ids = shop->GetPreloadedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 962u), 1) << "the first set's shoes only";
    CAvatar* gentleman = Control<CCtlAvtShow>("avtsuit_1")->GetModel();
    ASSERT_NE(gentleman, nullptr);
    EXPECT_NE(gentleman->GetPart(2), nullptr);
    EXPECT_EQ(gentleman->GetPart(5), nullptr);
    // The mask set shows its mask over the eyes.
    CAvatar* masked = Control<CCtlAvtShow>("avtsuit_3")->GetModel();
    ASSERT_NE(masked, nullptr);
    EXPECT_NE(masked->GetPart(7), nullptr);

    // Tried on: the one-piece of the mask set empties the pants.
    Press("fitsuit_3");
    EXPECT_TRUE(shop->IsOnePiece(1));
    EXPECT_FALSE(Wears(3));
    EXPECT_TRUE(Wears(7));
    EXPECT_EQ(shop->GetTriedOn(1, 2), 0);

    // Hovered, then the panel changes: no set card stays the hovered one.
    Hover("fitsuit_3", 0);
    EXPECT_EQ(shop->GetHoveredCard(), 2);
    Press("upper");
    EXPECT_EQ(shop->GetHoveredCard(), -1);
    EXPECT_TRUE(Visible("normalwin"));
}

TEST_F(StateShopTest, AModelThatDoesNotLoadIsNotKeptAndItsCardStillFills)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    Press("hand");
    PreloadSteps(1);
    EXPECT_EQ(shop->GetPreloadedIds(), std::vector<std::uint32_t>{2206});
    EXPECT_EQ(shop->GetPreloadedMeshCount(), 0u);
    EXPECT_EQ(Label("namenormal_1"), G("幻影手套"));
    // Released with the category: nothing to release, nothing released twice.
    Press("upper");
    EXPECT_TRUE(shop->GetPreloadedIds().empty());
    PreloadSteps(1);
    EXPECT_EQ(shop->GetPreloadedMeshCount(), 1u);
}

TEST_F(StateShopTest, AnEmptyCatalogueClosesTheBoxOnAnEmptyPageAndOneThatNeverAnswersTimesOut)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The same version as held, nothing pending: the lists are built empty.
    Receive(kItemInfoAck, Payload().u32(0).u32(0).u32(0).u32(0));
    EXPECT_FALSE(shop->IsWaiting());
    EXPECT_FALSE(ui.IsMessageBoxShown());
    PreloadSteps(3);
    EXPECT_EQ(ShownCards(), 0);
    EXPECT_EQ(Scroll()->GetMax(), 0);

    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(shop->IsWaiting());
    // The shop's opening answer sets the page up but leaves the wait to the
    // catalogue.
    Receive(5001, Payload());
    EXPECT_TRUE(shop->IsWaiting());
    EXPECT_TRUE(ui.IsMessageBoxShown());
    Step(1, CStateShop::kCatalogueWaitMs - 100);
    EXPECT_TRUE(shop->IsWaiting());
    Step(1, 200);
    EXPECT_FALSE(shop->IsWaiting());
    EXPECT_EQ(ui.GetMessageBoxType(), 1);
    EXPECT_EQ(ui.GetMessageBoxText(), G("商城物品信息读取失败，请稍后再试"));
}

TEST_F(StateShopTest, InvitationsAreAnsweredOnceTheCatalogueIsInButNotFromTheBlackList)
{
    SUserInfo foe;
    foe.nickname = "Foe";
    foe.isBlacklisted = 1;
    players.AddPlayer(foe, false, true);
    ASSERT_NO_FATAL_FAILURE(Open());
    // While the page waits: nothing.
    Receive(kInviteAck, Payload().str("Ann").i32(7).u8(0));
    EXPECT_EQ(shop->GetInviteRoom(), -1);
    LoadCatalogue();
    // To no room, from the black list, cut short: nothing.
    Receive(kInviteAck, Payload().str("Ann").i32(-1).u8(0));
    Receive(kInviteAck, Payload().str("Foe").i32(8).u8(0));
    Receive(kInviteAck, Payload().str("Ann").i32(7));
    EXPECT_FALSE(ui.IsMessageBoxShown());
    EXPECT_EQ(shop->GetInviteRoom(), -1);

    Receive(kInviteAck, Payload().str("Ann").i32(7).u8(0));
    EXPECT_EQ(ui.GetMessageBoxType(), 3);
    EXPECT_EQ(ui.GetMessageBoxText(), G("玩家Ann邀请你进入房间7游戏，是否同意？"));
    ui.PressMessageBoxButton(1);
    ASSERT_EQ(net.sent.size(), 1u);
    // 3002: room 7 and one NUL for the empty password, a reply awaited.
    EXPECT_EQ(LastFrame(), (Bytes{0x09, 0x00, 0xBA, 0x0B, 0x07, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(net.replies.back());
    EXPECT_EQ(shop->GetInviteRoom(), -1);
    Step(30);

    net.sent.clear();
    Receive(kInviteAck, Payload().str("Ann").i32(0x0102).u8(1));
    ui.PressMessageBoxButton(1);
    EXPECT_TRUE(net.sent.empty());
    EXPECT_NE(dynamic_cast<CPasswordDlg*>(shop->GetPasswordDialog()), nullptr);
}

TEST_F(StateShopTest, ARefusedEntryTellsWhyAndAnAcceptedOneFadesToTheRoom)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    const struct {
        std::int32_t code;
        const char* text;
    } refusals[] = {
        {-1, "该房间不存在"}, {-2, "该房间已满"}, {-3, "密码输入错误"}, {-4, "该房间正在游戏中"}, {-5, ""},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.code);
        Receive(kIntoRoomAck, Payload().i32(1).i32(r.code));
        EXPECT_EQ(ui.IsMessageBoxShown(), *r.text != 0);
        if (*r.text) {
            EXPECT_EQ(ui.GetMessageBoxType(), 1);
            EXPECT_EQ(ui.GetMessageBoxText(), G(r.text));
            ui.PressMessageBoxButton(0);
            Step(30);
        }
    }
    EXPECT_EQ(states->GetCurrentStateId(), kStateShop);
    Receive(kIntoRoomAck, Payload().i32(0));
    EXPECT_EQ(shop->GetNextScreen(), kStateRoom);
    EXPECT_EQ(ui.GetMessageBoxType(), 0);
    StepUntilLeft();
    EXPECT_EQ(states->GetCurrentStateId(), kStateRoom);
}

TEST_F(StateShopTest, EscapeAsksForTheItemListAndGoesBackToTheLobbyAndTheOtherExitsGoTheirWays)
{
    const struct {
        const char* button; // null: Escape
        std::int32_t screen;
        bool itemList;
    } exits[] = {
        {nullptr, kStateLobby, true},
        {"leaveshop", kStateLobby, true},
        {"myhouse", kStateMyHouse, false},
        {"m_fill", kStateWeb, false},
    };
    for (const auto& e : exits) {
        SCOPED_TRACE(e.button ? e.button : "Escape");
        config.m_webPageSelector = 0;
        ASSERT_NO_FATAL_FAILURE(Open());
        LoadCatalogue();
        if (e.button)
            ASSERT_NO_FATAL_FAILURE(Press(e.button));
        else
            shop->OnEscape();
        EXPECT_EQ(ui.GetMessageBoxType(), 0);
        if (e.itemList) {
            ASSERT_EQ(net.sent.size(), 1u);
            // 7000, no reply awaited.
            EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0x58, 0x1B}));
            EXPECT_FALSE(net.replies.back());
        } else {
            EXPECT_TRUE(net.sent.empty());
        }
        StepUntilLeft();
        EXPECT_EQ(states->GetCurrentStateId(), e.screen);
        EXPECT_EQ(int(config.m_webPageSelector), e.screen == kStateWeb ? 9 : 0);
    }
}

TEST_F(StateShopTest, ThePlayersRecordRefreshesTheMoneyAndTheDiscountCardsFactor)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    EXPECT_EQ(shop->GetDiscountFactor(), 10);
    SUserInfo& me = *players.GetLocalPlayer();
    me.gCoins = 50;
    me.mCoins = 0;
    me.pPoints = 99;
    me.activeItems[5].code = 100065;
    CMsg record = Payload().Msg(kPlayerInfoAck);
    shop->OnMessage(record);
    EXPECT_EQ(Number("Gmine"), "50");
    EXPECT_EQ(Number("Mmine"), "0");
    EXPECT_EQ(Number("Pmine"), "99");
    EXPECT_EQ(shop->GetDiscountFactor(), 7);
}

TEST_F(StateShopTest, BuyAndGiftOpenOneDialogOfEachKindAndAClosedOneAsksForTheRecordAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    PreloadSteps(2);
    Press("buynormal_1");
    CDlgBase* buy = shop->GetDialog(CStateShop::kBuyDlg);
    ASSERT_NE(dynamic_cast<CShopDlg*>(buy), nullptr);
    // A second click while it is open leaves it the only one.
    Press("buynormal_2");
    EXPECT_EQ(shop->GetDialog(CStateShop::kBuyDlg), buy);
    Press("presentnormal_2");
    EXPECT_NE(dynamic_cast<CShopGiftDlg*>(shop->GetDialog(CStateShop::kGiftDlg)), nullptr);
    Step(30);

    net.sent.clear();
    net.replies.clear();
    buy->Close();
    for (int i = 0; i < 100 && shop->GetDialog(CStateShop::kBuyDlg); ++i)
        Step();
    ASSERT_EQ(shop->GetDialog(CStateShop::kBuyDlg), nullptr);
    ASSERT_EQ(net.sent.size(), 1u);
    // 2000, a reply awaited.
    EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0xD0, 0x07}));
    EXPECT_TRUE(net.replies.back());

    // The sets and the packages open the package dialogs.
    shop->GetDialog(CStateShop::kGiftDlg)->Close();
    for (int i = 0; i < 100 && shop->GetDialog(CStateShop::kGiftDlg); ++i)
        Step();
    Press("suit");
    PreloadSteps(1);
    Press("presentsuit_1");
    EXPECT_NE(dynamic_cast<CShopPackGiftDlg*>(shop->GetDialog(CStateShop::kPackGiftDlg)), nullptr);
    Press("Shop_0");
    Press("package");
    PreloadSteps(1);
    Press("buynormal_1");
    EXPECT_NE(dynamic_cast<CShopPackDlg*>(shop->GetDialog(CStateShop::kPackBuyDlg)), nullptr);
    EXPECT_EQ(shop->GetDialog(CStateShop::kBuyDlg), nullptr);
}

TEST_F(StateShopTest, AHoveredBellRingsItsOwnSoundAndStopsWhenThePointerLeaves)
{
    ScopedEnv driver("SDL_AUDIODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Only the sound of the bell 2104, effect 87, is on disk: a slot that
    // holds a sound holds that one.
    Bytes wav = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0};
    wav.resize(wav.size() + 8, 0);
    std::filesystem::create_directories("SE");
    testing_support::WriteFileBytes("SE/" + CSoundMgr::EffectName(87).substr(3),
                                    std::string(wav.begin(), wav.end()));
    platform::ClearPathCache();
    CSysMusic music;
    ASSERT_TRUE(music.Init());
    CSoundMgr sound;
    sound.InitChannels();
    ASSERT_NO_FATAL_FAILURE(Open());
    LoadCatalogue();
    PreloadSteps(1);
    Hover("fitnormal_1", 0);
    EXPECT_EQ(sound.GetCurrentEffect(), -1);
    Hover("fitnormal_1", 1);

    Press("lingdang");
    PreloadSteps(1);
    Hover("fitnormal_1", 0);
    ASSERT_EQ(sound.GetCurrentEffect(), 0);
    EXPECT_TRUE(sound.GetEffectSlot(0)->HasSound());
    Hover("fitnormal_1", 1);
    EXPECT_FALSE(sound.GetEffectSlot(0)->IsPlaying());
}
