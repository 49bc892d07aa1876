// The shop's catalogue fetched from the development server's demo world:
// every page of offers and of set members, the caches written, the lists
// of a few tabs in their order, and a second visit that finds its caches
// current, fetches nothing and shows the same lists.
#include "System/GameConfig.h"
#include "game/GameNetHandler.h"
#include "game/ItemInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "tests/Lerko/LerkoTestUtil.h"
#include "tests/support/TestSupport.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lerko_test;

namespace {

// The sample installation's dress-table lines for the parts the demo
// catalogue sells.
constexpr char kDressLines[] = "959 sample_man_hair.msh\r\n960 sample_man_coat.msh\r\n961 sample_man_hand.msh\r\n"
                               "962 sample_man_shoes.msh\r\n971 sample_man_hair.msh\r\n972 sample_man_coat.msh\r\n"
                               "979 sample_man_hair.msh\r\n980 sample_man_coat.msh\r\n981 sample_man_shoes.msh\r\n"
                               "1449 sample_man_hair.msh\r\n1450 sample_man_coat.msh\r\n1451 sample_man_pant.msh\r\n"
                               "1452 sample_man_shoes.msh\r\n1460 sample_man_coat.msh\r\n1462 sample_man_hand.msh\r\n"
                               "963 sample_woman_hair.msh\r\n964 sample_woman_coat.msh\r\n965 sample_woman_hand.msh\r\n"
                               "966 sample_woman_shoes.msh\r\n967 sample_woman_hair.msh\r\n968 sample_woman_coat.msh\r\n"
                               "982 sample_woman_hair.msh\r\n983 sample_woman_coat.msh\r\n984 sample_woman_shoes.msh\r\n"
                               "1454 sample_woman_hair.msh\r\n1455 sample_woman_coat.msh\r\n1456 sample_woman_pant.msh\r\n"
                               "1457 sample_woman_shoes.msh\r\n1464 sample_woman_coat.msh\r\n";

// Each test gets a development server on its own thread and a logged-in client, but no shop: the
// catalogue object first appears in Visit. Messages reach the shop only through the router set in
// SetUp, which counts them on the way, so a test can tell a download from a start on current
// caches.
class CatalogueDownloadTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        auto config = platform::InstallConfig::Parse("KeyBytePosition = " + std::to_string(kKeyBytePosition) + "\n",
                                                     "install.cfg", error);
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it
        // has to cope with members that were not made yet.
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(std::move(*config));
        // The size leaves out the literal's closing zero, which is not part of the table's text.
        GetDressTable().LoadFromText(kDressLines, sizeof kDressLines - 1);

        auto world = devserver::LoadWorld(testing_support::SourceDir() + "/data/world.txt", error);
        ASSERT_TRUE(world) << error;
        // The server gets the same key byte position that the client reads from the install
        // configuration above; the two have to agree.
        devserver::ServerSettings settings(kKeyBytePosition);
        settings.world = std::move(*world);
        settings.log = [](const std::string&) {};
        server_ = std::make_unique<devserver::DevServer>(std::move(settings));
        // Port 0 lets the system pick a free port, which is read back with Port() below. Listening
        // starts before the thread does, so the client cannot connect too early.
        ASSERT_TRUE(server_->Listen(0, error)) << error;
        thread_ = std::thread([this] { server_->RunDemo(); });

        config_ = std::make_unique<CGameConfig>();
        net_ = std::make_unique<CGameNetHandler>();
        net_->SetRouterForTesting([this](CMsg* m) {
            // The login answer is noted before the check for a shop, because no shop exists while
            // SetUp logs in.
            if (m->GetID() == 1001)
                loggedIn_ = true;
            if (!shop_)
                return;
            if (m->GetID() == 5013) {
                ++versionAnswers_;
                shop_->OnItemInfoAck(*m);
            } else if (m->GetID() == 5015) {
                ++itemPages_;
                shop_->OnItemPage(*m);
            } else if (m->GetID() == 5011) {
                ++setPages_;
                shop_->OnSetInfoAck(*m);
            }
        });
        hosts_ = {"127.0.0.1"};
        ports_ = {static_cast<std::uint16_t>(server_->Port())};
        ASSERT_TRUE(net_->Connect(0, 0, &hosts_, &ports_));
        // The login is sent only once the handler has its key.
        ASSERT_TRUE(Pump([this] { return net_->HasKey(); }));
        CMsg login;
        login.ID(1000);
        login << "dancer" << "dancer";
        std::uint8_t version[] = {5, 0, 3, 0, 0};
        login.WriteData(version, sizeof version);
        ASSERT_TRUE(net_->Send(&login, true, 0));
        ASSERT_TRUE(Pump([this] { return loggedIn_; }));
    }
    // The client's objects go first, the shop before the connection it used. Stop has to come
    // before join, since the thread is inside RunDemo, and a thread still joinable at its
    // destruction would end the program. After an early failure in SetUp there may be no server or
    // no running thread, hence the two checks.
    void TearDown() override
    {
        shop_.reset();
        net_.reset();
        config_.reset();
        if (server_)
            server_->Stop();
        if (thread_.joinable())
            thread_.join();
        // The install configuration is shared by the whole process, so it is emptied for the tests
        // that follow.
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    // The names in a tab's list for a currency (style 0: the whole list).
    std::vector<std::string> Tab(std::uint32_t tab, std::uint32_t currency, std::uint32_t style = 0) const
    {
        std::vector<std::string> names;
        // A list's key is a sum: the tab's kind, plus one step per currency and one per style.
        // With currency 0 and style 0 it is the kind alone.
        const std::uint32_t key =
            shop_->TabToKind(tab) + CItemInfoMgr::kCurrencyStep * currency + CItemInfoMgr::kStyleStep * style;
        // Entry names are held in GBK and are converted so that they compare with the UTF-8
        // literals of the test.
        for (const SCatalogueEntry* e : *shop_->GetPlainList(key))
            names.push_back(gbk::ToUtf8(e->name));
        return names;
    }
    bool Pump(const std::function<bool()>& done)
    {
        return PumpUntil([this] { net_->Update(); }, done);
    }
    // A visit to the shop: a new catalogue that reads the caches and asks.
    void Visit()
    {
        // The former catalogue is destroyed here, so what a second visit knows beforehand can come
        // only from the cache files.
        shop_ = std::make_unique<CItemInfoMgr>();
        // Only this counter starts again with each visit; the wait below would otherwise end at
        // once on the second one.
        rebuilt_ = 0;
        // The listener is added before the caches are read, so that no rebuild is missed.
        shop_->AddListener([this] { ++rebuilt_; });
        shop_->LoadCaches();
        ASSERT_TRUE(Pump([this] { return rebuilt_ > 0; }));
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::thread thread_;
    std::unique_ptr<CGameConfig> config_;
    std::unique_ptr<CGameNetHandler> net_;
    std::vector<std::string> hosts_;
    std::vector<std::uint16_t> ports_;
    std::unique_ptr<CItemInfoMgr> shop_;
    bool loggedIn_ = false;
    // The last three are totals over all visits of a test.
    int rebuilt_ = 0, versionAnswers_ = 0, itemPages_ = 0, setPages_ = 0;
};

} // namespace

TEST_F(CatalogueDownloadTest, SeveralPagesThenCurrentCaches)
{
    Visit();
    EXPECT_EQ(itemPages_, 4) << "forty offers, ten a page";
    EXPECT_EQ(setPages_, 2) << "four sets, two a page";
    // The wait in Visit ends at the first rebuild, so full page counts together with a single
    // rebuild show that the lists were not announced before the last page.
    EXPECT_EQ(rebuilt_, 1);
    EXPECT_EQ(shop_->GetVersion(), 3u);
    // These 36 entries and the 4 sets add up to the forty offers.
    EXPECT_EQ(shop_->PlainEntries().size(), 36u);
    ASSERT_EQ(shop_->SetEntries().size(), 4u);
    // This reference belongs to the current catalogue and must not be used after the next Visit.
    const SCatalogueSet& street = *shop_->SetEntries()[0];
    EXPECT_EQ(street.itemId, 300001u);
    EXPECT_EQ(street.members[0].itemId, 960u);
    EXPECT_EQ(street.members[2].itemId, 962u);
    // A member place that the set leaves empty holds kNone.
    EXPECT_EQ(street.members[3].itemId, SCatalogueEntry::kNone);
    EXPECT_TRUE(std::filesystem::exists(CItemInfoMgr::kItemCacheName));
    EXPECT_TRUE(std::filesystem::exists(CItemInfoMgr::kSetCacheName));

    // The lambda reaches the catalogue through shop_ at each call, so the same checks serve the
    // second visit's new object.
    const auto checkLists = [this] {
        // Men's coats: by level, the two of level 1 in the order they came.
        EXPECT_EQ(Tab(2001, 0), (std::vector<std::string>{"白衬衫", "红色唐装", "街头夹克"}));
        EXPECT_EQ(Tab(2001, 0, 7), (std::vector<std::string>{"街头夹克"})) << "casual";
        // Men's hair: the newest first; three prices of one item as one.
        EXPECT_EQ(Tab(1001, 0), (std::vector<std::string>{"马尾", "刺猬头"}));
        EXPECT_EQ(Tab(1001, 0, 1), (std::vector<std::string>{"马尾"})) << "long hair";
        // The merged hairstyle is the second entry of its list, and its three prices are kept as
        // options of that one entry.
        const std::vector<SCatalogueOption>& spiky = (*shop_->GetPlainList(1))[1]->optionsCurrency0;
        ASSERT_EQ(spiky.size(), 3u);
        EXPECT_EQ(spiky[0].price, 400u);
        EXPECT_EQ(spiky[2].price, 1200u);
        // Each hot offer stands in the hot list, merged or not.
        EXPECT_EQ(Tab(12000, 0), (std::vector<std::string>{"吊带衫", "吊带衫"})) << "women's hot offers";
        ASSERT_NE(shop_->GetSetList(201), nullptr);
        EXPECT_EQ(shop_->GetSetList(201)->size(), 1u);
    };
    checkLists();

    // The next visit holds the current version: nothing is fetched.
    Visit();
    // One answer for each visit: the second still asks for the version.
    EXPECT_EQ(versionAnswers_, 2);
    // The totals are those of the first visit, so no further page has arrived.
    EXPECT_EQ(itemPages_, 4);
    EXPECT_EQ(setPages_, 2);
    EXPECT_EQ(shop_->PlainEntries().size(), 36u);
    // This member was not looked at before; here it has come from the set cache.
    EXPECT_EQ(shop_->SetEntries()[0]->members[1].itemId, 1451u);
    checkLists();
}
