// The catalogue's category lists: entries of one item merged into the first
// with price-ordered options, the kind, pair, tag and style lists, the
// entries filed nowhere, the sort, the sets, and rebuilds that start from
// empty lists (twice in a visit, and after a page removed entries).
#include "game/ItemInfoMgr.h"

#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

namespace {

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

struct Offer {
    std::uint32_t key, item;
    std::uint8_t currency;
    std::uint32_t price;
    std::string name;
    std::uint32_t level = 1;
};

class CatalogueListsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const auto& [id, kind] : {std::pair{2001, 2}, {2002, 50}, {2003, 102}, {2004, 0}, {2005, 101},
                                       {2006, 1}, {1425, 2}})
            GetDressTable().Set(id, {"part.msh", "", kind});
    }
    // One page of entries, the last of its download.
    void Page(const std::vector<Offer>& offers, const std::vector<std::uint32_t>& withdrawn = {})
    {
        Payload p;
        p.u32(std::uint32_t(offers.size() + withdrawn.size())).u8(0);
        for (const Offer& o : offers)
            p.u32(o.key).u8(1).u32(o.item).u8(o.currency).u32(o.price).str(o.name).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(
                o.level);
        for (std::uint32_t key : withdrawn)
            p.u32(key).u8(0);
        CMsg m = p.Msg(5015);
        mgr.OnItemPage(m);
    }
    std::vector<std::uint32_t> Keys(std::uint32_t category) const
    {
        std::vector<std::uint32_t> keys;
        const CItemInfoMgr::PlainList* list = mgr.GetPlainList(category);
        EXPECT_NE(list, nullptr) << category;
        if (list)
            for (const SCatalogueEntry* e : *list)
                keys.push_back(e->entryKey);
        return keys;
    }
    std::vector<std::uint32_t> SetKeys(std::uint32_t category) const
    {
        std::vector<std::uint32_t> keys;
        for (const SCatalogueSet* s : *mgr.GetSetList(category))
            keys.push_back(s->entryKey);
        return keys;
    }
    const SCatalogueEntry& Entry(std::uint32_t key) const
    {
        for (const auto& e : mgr.PlainEntries())
            if (e->entryKey == key)
                return *e;
        for (const auto& s : mgr.SetEntries())
            if (s->entryKey == key)
                return *s;
        ADD_FAILURE() << "no entry " << key;
        return *mgr.PlainEntries().front();
    }
    static std::vector<std::uint32_t> Prices(const std::vector<SCatalogueOption>& options)
    {
        std::vector<std::uint32_t> prices;
        for (const SCatalogueOption& o : options)
            prices.push_back(o.price);
        return prices;
    }

    RecordingNet net;
    CItemInfoMgr mgr;
};

constexpr std::uint32_t kStyle = CItemInfoMgr::kStyleStep;

} // namespace

TEST_F(CatalogueListsTest, EntriesOfOneItemMergeIntoTheFirstWithOptionsByPrice)
{
    Page({{1, 2001, 0, 300, "a"}, {2, 2001, 0, 100, "a"}, {3, 2001, 0, 200, "a"},
          // A hot later entry marks the first hot and keeps its option too.
          {4, 2001, 0, 50, G("热销%a")},
          // The same item in the other currency is a shop item of its own.
          {5, 2001, 1, 9, "a"}});
    mgr.RebuildLists();
    EXPECT_EQ(Keys(2), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(Prices(Entry(1).optionsCurrency0), (std::vector<std::uint32_t>{50, 100, 200, 300}));
    EXPECT_EQ(Entry(1).optionsCurrency0[1], (SCatalogueOption{2, 0xFFFFFFFF, 0xFFFFFFFF, 100, 100, 2, 0}));
    EXPECT_EQ(Entry(1).hot, 1);
    EXPECT_TRUE(Entry(2).optionsCurrency0.empty());
    EXPECT_EQ(Prices(Entry(4).optionsCurrency0), (std::vector<std::uint32_t>{50}));
    EXPECT_EQ(Keys(12001), (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(Keys(2 + 255), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(Prices(Entry(5).optionsCurrency1), (std::vector<std::uint32_t>{9}));
}

TEST_F(CatalogueListsTest, TagListsFollowTheSex)
{
    Page({{1, 150000, 1, 10, G("热销%卡")},        // goods, both sexes
          {2, 2001, 0, 10, G("热销%外套")},        // a man's coat
          {3, 150001, 4, 1, "coupon"},             // both sexes, lists of its own
          {4, 2003, 4, 1, "coupon"},               // a woman's coat, lists of its own
          {5, 2003, 0, 10, "coat"},                // a first entry of 2003 ...
          {6, 2003, 0, 10, G("喜庆&coat")},        // ... so no festive list for this one
          {7, 2006, 0, 10, G("匡威^hair")},        // a man's hair, no first: brand list
          {8, 2005, 1, 10, G("一元%hair")}});      // a woman's hair for one yuan
    mgr.RebuildLists();
    EXPECT_EQ(Keys(12255), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(Keys(12256), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(Keys(12001), (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(Keys(12000).empty());
    EXPECT_EQ(Keys(1020), (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(Keys(1021), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(Keys(15000).empty());
    EXPECT_EQ(Keys(102), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(Keys(16001), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(Keys(1), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(Keys(11255), (std::vector<std::uint32_t>{8}));
    EXPECT_TRUE(Keys(101 + 255).empty()) << "a one-yuan entry stays in its tag lists";
    // Goods are found under both keys of their pair.
    EXPECT_EQ(Keys(21255), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(mgr.GetPlainList(21255), mgr.GetPlainList(21256));
}

TEST_F(CatalogueListsTest, KindStyleAndTheEntriesFiledNowhere)
{
    Page({{1, 2001, 0, 10, "coat"},
          {2, 2002, 0, 10, "one-piece"},
          {3, 2003, 0, 10, G("性感时尚@coat")},
          {4, 2001, 0, 5, G("1200#coat")},          // discounted, with a first entry
          {5, 2006, 0, 5, G("900#hair")},           // discounted, the item's first
          {6, 1425, 0, 10, "animated"},
          {7, 1425, 0, 20, "animated"},
          {8, 2004, 0, 10, "face"},
          {9, 4242, 0, 10, "unknown part"},
          {10, 100001, 0, 10, G("药丸@pill")},
          {11, 2003, 2, 10, "another currency"}});
    mgr.RebuildLists();
    // A man's coat and a man's one-piece share the list of tab 2001.
    EXPECT_EQ(mgr.TabToKind(2001), 2u);
    EXPECT_EQ(Keys(mgr.TabToKind(2001)), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(mgr.GetPlainList(50), mgr.GetPlainList(2));
    // Style sub-lists by the words of the tab the kind belongs to.
    ASSERT_EQ(mgr.KindToTab(102), 2000u);
    EXPECT_EQ((*mgr.StyleWords(2000))[3], G("性感"));
    EXPECT_EQ(Keys(102), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(Keys(102 + 3 * kStyle), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(Keys(102 + 6 * kStyle), (std::vector<std::uint32_t>{3}));
    for (std::uint32_t t : {1u, 2u, 4u, 5u, 7u})
        EXPECT_TRUE(Keys(102 + t * kStyle).empty()) << t;
    // Discounted entries keep their option to themselves, out of the kind list.
    EXPECT_EQ(Prices(Entry(1).optionsCurrency0), (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(Prices(Entry(4).optionsCurrency0), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(Keys(13001), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_TRUE(Keys(1).empty());
    // Picture-animation items are priced and merged but listed nowhere.
    EXPECT_EQ(Keys(2), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(Prices(Entry(6).optionsCurrency0), (std::vector<std::uint32_t>{10, 20}));
    // Kinds without lists: a face, an id the dress table lacks.
    EXPECT_EQ(mgr.GetPlainList(0), nullptr);
    EXPECT_EQ(mgr.GetPlainList(0xFFFFFFFF), nullptr);
    EXPECT_EQ(Prices(Entry(8).optionsCurrency0), (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(Keys(22000), (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(Keys(mgr.TabToKind(22001)), (std::vector<std::uint32_t>{10}));
    // Another currency than 0, 1 and 4 stands nowhere.
    EXPECT_TRUE(Entry(11).optionsCurrency0.empty() && Entry(11).optionsCurrency1.empty());
}

TEST_F(CatalogueListsTest, ListsSortNewestFirstThenByLevelAndSetsMergeToo)
{
    Page({{1, 2003, 0, 10, "a", 30},
          {2, 2003, 0, 10, "b", 10}, // the same item: merged into 1
          {3, 2002, 0, 10, "c", 20},
          {4, 2001, 0, 10, G("最新%d"), 40},
          {5, 2001, 0, 10, "e", 5},
          {10, 300001, 0, 500, "set"},
          {11, 300001, 0, 400, G("最新%set")},
          {12, 550001, 1, 50, "set"},
          {13, 600001, 0, 90, "set"},
          {14, 300002, 0, 70, "set", 9},
          {15, 300003, 0, 70, "set", 3}});
    mgr.RebuildLists();
    EXPECT_EQ(Keys(102), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(Keys(2), (std::vector<std::uint32_t>{4, 3})) << "5 merged into 4";
    // Newest first; a merged newest marks its first.
    EXPECT_EQ(SetKeys(201), (std::vector<std::uint32_t>{10, 15, 14}));
    EXPECT_EQ(Entry(10).newest, 1);
    EXPECT_EQ(Prices(Entry(10).optionsCurrency0), (std::vector<std::uint32_t>{400, 500}));
    EXPECT_EQ(SetKeys(455), (std::vector<std::uint32_t>{12}));
    EXPECT_EQ(SetKeys(14001), (std::vector<std::uint32_t>{13}));
    EXPECT_EQ(mgr.TabToKind(10001), 201u);
}

TEST_F(CatalogueListsTest, EveryRebuildStartsFromEmptyLists)
{
    Page({{1, 2001, 0, 30, "a"}, {2, 2001, 0, 10, "a"}, {3, 2002, 0, 10, G("热销%b")}});
    int notified = 0;
    mgr.AddListener([&] { ++notified; });
    mgr.RebuildLists();
    mgr.RebuildLists();
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(Keys(2), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(Keys(12001), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(Prices(Entry(1).optionsCurrency0), (std::vector<std::uint32_t>{10, 30}));

    // A page that withdraws the shop item leaves no list pointing at it,
    // even before the next rebuild.
    Page({}, {1});
    EXPECT_TRUE(Keys(2).empty());
    EXPECT_TRUE(Keys(12001).empty());
    mgr.RebuildLists();
    EXPECT_EQ(Keys(2), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(Prices(Entry(2).optionsCurrency0), (std::vector<std::uint32_t>{10}));
}
