// The category lists of the item catalogue: the keys and tables the shop
// looks its tabs up in, and the rebuild that files the entries into them.
#include "game/ItemInfoMgr.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Each is the key of the female list; the male list has the next number, and currency 1 adds
// kCurrencyStep to both.
constexpr std::uint32_t kFemaleOneYuan = 11000, kFemaleHot = 12000, kFemaleDiscount = 13000;
constexpr std::uint32_t kFemaleFestive = 15000, kFemaleBrand = 16000;
constexpr std::uint32_t kOwnListFemale = 1020, kOwnListMale = 1021;
constexpr std::uint32_t kOwnListCurrency = 4;
// The dress table shows these items as picture animations: they are sold but
// listed nowhere.
constexpr std::uint32_t kFirstAnimatedItem = 1421, kLastAnimatedItem = 1432;

// The lists of currency 0: single keys and pairs of keys sharing one list.
constexpr std::uint32_t kPlainSingles[] = {1,   3,   4,   5,   6,   7,   9,   51,    57,    101,   103,   104,   105,
                                           106, 107, 109, 151, 157, 11000, 11001, 12000, 12001, 13000, 13001, 15000,
                                           15001, 16000, 16001};
// Both keys of a pair lead to the same list, so looking up 2 or 50 gives the same rows.
constexpr std::pair<std::uint32_t, std::uint32_t> kPlainPairs[] = {
    {2, 50}, {102, 150}, {21000, 21001}, {22000, 22001}, {23000, 23001}, {24000, 24001}};
constexpr std::uint32_t kSetSingles[] = {200, 201, 455, 456};
constexpr std::pair<std::uint32_t, std::uint32_t> kSetPairs[] = {{14000, 14001}, {14255, 14256}};

// From a tab to the kind whose list it shows: tab 1000 shows kind 101 and tab 1001 kind 1.
constexpr std::pair<std::uint32_t, std::uint32_t> kTabKinds[] = {
    {1000, 101},  {1001, 1},  {2000, 102},  {2001, 2},  {3000, 103},  {3001, 3},  {4000, 104},  {4001, 4},
    {5000, 105},  {5001, 5},  {6000, 106},  {6001, 6},  {7000, 107},  {7001, 7},  {8000, 157},  {8001, 57},
    {9000, 151},  {9001, 51}, {10000, 200}, {10001, 201}, {17000, 109}, {17001, 9}};
constexpr std::uint32_t kTabsOfTheirOwn[] = {11000, 11001, 12000, 12001, 13000, 13001, 14000,
                                             14001, 15000, 15001, 16000, 16001, 21000, 21001,
                                             22000, 22001, 23000, 23001, 24000, 24001};
// Not the reverse of kTabKinds: both kinds of a pair lead to the even thousand, so tab 1001 gives
// kind 1, but kind 1 gives tab 1000. That base number is what the style words are stored under.
constexpr std::pair<std::uint32_t, std::uint32_t> kKindTabs[] = {
    {1, 1000},    {101, 1000}, {2, 2000},   {50, 2000},  {102, 2000}, {150, 2000},   {3, 3000},
    {103, 3000},  {4, 4000},   {104, 4000}, {5, 5000},   {105, 5000}, {6, 6000},     {106, 6000},
    {7, 7000},    {107, 7000}, {57, 8000},  {157, 8000}, {51, 9000},  {151, 9000},   {200, 10000},
    {201, 10000}, {9, 17000},  {109, 17000}};

// Style words, GBK.
const char kAll[] = "\xC8\xAB\xB2\xBF";        // 全部
const char kLong[] = "\xB3\xA4\xB7\xA2";       // 长发
const char kShort[] = "\xB6\xCC\xB7\xA2";      // 短发
const char kAccessory[] = "\xC5\xE4\xCA\xCE";  // 配饰
const char kDreamy[] = "\xC3\xCE\xBB\xC3";     // 梦幻
const char kInnocent[] = "\xC7\xE5\xB4\xBF";   // 清纯
const char kCool[] = "\xBF\xE1\xEC\xC5";       // 酷炫
const char kSexy[] = "\xD0\xD4\xB8\xD0";       // 性感
const char kUniform[] = "\xD6\xC6\xB7\xFE";    // 制服
const char kFashion[] = "\xCA\xB1\xC9\xD0";    // 时尚
const char kCasual[] = "\xD0\xDD\xCF\xD0";     // 休闲
const char kBoots[] = "\xD1\xA5\xD7\xD3";      // 靴子

// A word inside a GBK text, starting on a character boundary, so that it
// never matches the trail byte of one character and the lead of the next.
bool ContainsWord(std::string_view text, std::string_view word)
{
    // A text shorter than the word fails the condition at once and gives false.
    for (std::size_t p = 0; p + word.size() <= text.size(); p = gbk::Next(text, p))
        if (text.compare(p, word.size(), word) == 0)
            return true;
    return false;
}

void InsertByPrice(std::vector<SCatalogueOption>& options, const SCatalogueOption& option)
{
    // Keeps the options in rising price order. The new one goes before a held one of equal price:
    // adding 20 to 10, 20 gives 10, new 20, old 20.
    const auto at = std::find_if(options.begin(), options.end(),
                                 [&](const SCatalogueOption& held) { return held.price >= option.price; });
    options.insert(at, option);
}

std::vector<SCatalogueOption>& OptionsFor(SCatalogueEntry& e, std::uint8_t currency)
{
    // Every value but 0 selects the second list, so callers have to turn away currencies above 1
    // first.
    return currency == 0 ? e.optionsCurrency0 : e.optionsCurrency1;
}

// Entries marked newest first, then by level limit.
template <class List>
void SortList(List& list)
{
    // A marked entry of level 30 comes before an unmarked one of level 1. The stable sort keeps
    // entries that tie in the order they were filed.
    std::stable_sort(list.begin(), list.end(), [](const SCatalogueEntry* a, const SCatalogueEntry* b) {
        if ((a->newest != 0) != (b->newest != 0))
            return a->newest != 0;
        return a->levelLimit < b->levelLimit;
    });
}

// Adds one list that all the given keys share and, with styles, one more for each style term. The
// index holds positions instead of pointers, so it stays right while the store grows.
template <class Store>
void AddKeys(Store& store, std::unordered_map<std::uint32_t, std::size_t>& index,
             std::initializer_list<std::uint32_t> keys, bool withStyles)
{
    // Term 0 is the list without a style, hence the inclusive bound: kStyleTerms + 1 lists are
    // made.
    for (std::uint32_t t = 0; t <= (withStyles ? CItemInfoMgr::kStyleTerms : 0); ++t) {
        store.emplace_back();
        for (std::uint32_t key : keys)
            index[key + CItemInfoMgr::kStyleStep * t] = store.size() - 1;
    }
}

} // namespace

// Creates every list and fills the lookup tables. RebuildLists only empties and refills these
// lists, so a key without a list here has nowhere to file its entries.
void CItemInfoMgr::BuildTables()
{
    for (std::uint32_t currency : {0u, 1u}) {
        const std::uint32_t c = kCurrencyStep * currency;
        for (std::uint32_t key : kPlainSingles)
            AddKeys(m_plainListStore, m_plainLists, {key + c}, true);
        for (const auto& [a, b] : kPlainPairs)
            AddKeys(m_plainListStore, m_plainLists, {a + c, b + c}, true);
    }
    // The lists of currency 4 have neither a currency step nor styles.
    AddKeys(m_plainListStore, m_plainLists, {kOwnListFemale}, false);
    AddKeys(m_plainListStore, m_plainLists, {kOwnListMale}, false);
    // Set keys are registered without a currency step.
    for (std::uint32_t key : kSetSingles)
        AddKeys(m_setListStore, m_setLists, {key}, true);
    for (const auto& [a, b] : kSetPairs)
        AddKeys(m_setListStore, m_setLists, {a, b}, true);

    for (const auto& [tab, kind] : kTabKinds)
        m_tabToKind[tab] = kind;
    for (std::uint32_t tab : kTabsOfTheirOwn)
        m_tabToKind[tab] = tab;
    for (const auto& [kind, tab] : kKindTabs)
        m_kindToTab[kind] = tab;
    // Covers 11000 to 16000 and 21000 to 24000, where kind and tab share their number; 14001, for
    // example, leads to 14000. 17000 is left out because it is the tab of kinds 9 and 109, and the
    // numbers up to 20000 are not used as tabs here.
    for (std::uint32_t base = 11000; base <= 24000; base += 1000) {
        if (base == 17000 || (base > 16000 && base < 21000))
            continue;
        m_kindToTab[base] = base;
        m_kindToTab[base + 1] = base;
    }

    // A word's position is the style term added to the list key, so the order of the words
    // matters. Position 0 means no filter and is never searched for in a text.
    m_styleWords[1000] = {kAll, kLong, kShort, kAccessory, kDreamy};
    m_styleWords[2000] = {kAll, kInnocent, kCool, kSexy, kUniform, kDreamy, kFashion, kCasual};
    // Copies the words of 2000, which therefore have to be set first.
    m_styleWords[3000] = m_styleWords[2000];
    // An empty list still makes StyleWords return a pointer, unlike a tab that is missing from the
    // map.
    m_styleWords[4000] = {};
    m_styleWords[5000] = {kAll, kBoots, kSexy, kInnocent, kDreamy, kFashion, kCasual};
    m_styleWords[10000] = {kAll};
}

const CItemInfoMgr::PlainList* CItemInfoMgr::GetPlainList(std::uint32_t key) const
{
    const auto it = m_plainLists.find(key);
    return it == m_plainLists.end() ? nullptr : &m_plainListStore[it->second];
}

const CItemInfoMgr::SetList* CItemInfoMgr::GetSetList(std::uint32_t key) const
{
    const auto it = m_setLists.find(key);
    return it == m_setLists.end() ? nullptr : &m_setListStore[it->second];
}

CItemInfoMgr::PlainList* CItemInfoMgr::PlainListOf(std::uint32_t key)
{
    // The lookup is written once, in the const method; the cast gives back the write access this
    // non-const method has anyway.
    return const_cast<PlainList*>(GetPlainList(key));
}

CItemInfoMgr::SetList* CItemInfoMgr::SetListOf(std::uint32_t key) { return const_cast<SetList*>(GetSetList(key)); }

std::uint32_t CItemInfoMgr::TabToKind(std::uint32_t tab) const
{
    // 0 stands for a tab without a kind.
    const auto it = m_tabToKind.find(tab);
    return it == m_tabToKind.end() ? 0 : it->second;
}

std::uint32_t CItemInfoMgr::KindToTab(std::uint32_t kind) const
{
    const auto it = m_kindToTab.find(kind);
    return it == m_kindToTab.end() ? 0 : it->second;
}

const std::vector<std::string>* CItemInfoMgr::StyleWords(std::uint32_t tabBase) const
{
    const auto it = m_styleWords.find(tabBase);
    return it == m_styleWords.end() ? nullptr : &it->second;
}

void CItemInfoMgr::ClearLists()
{
    // Only the contents go; the lists stay in place, so the positions in the index remain right.
    for (PlainList& list : m_plainListStore)
        list.clear();
    for (SetList& list : m_setListStore)
        list.clear();
    for (const auto& e : m_plainEntries) {
        e->optionsCurrency0.clear();
        e->optionsCurrency1.clear();
    }
    for (const auto& s : m_setEntries) {
        s->optionsCurrency0.clear();
        s->optionsCurrency1.clear();
    }
    for (auto& byId : m_plainById)
        byId.clear();
    for (auto& byId : m_setById)
        byId.clear();
}

// Files an entry under each style word its text contains, so it can land in several lists. For
// kind 101 the words are those of tab 1000, and a match on the second word after "all" files it
// under key + 2 * kStyleStep. The key already includes the currency step.
void CItemInfoMgr::FileByStyle(SCatalogueEntry& entry, std::uint32_t key)
{
    const std::vector<std::string>* words = StyleWords(KindToTab(entry.kind));
    if (!words)
        return;
    for (std::uint32_t t = 1; t < words->size(); ++t)
        if (ContainsWord(entry.styleText, (*words)[t]))
            if (PlainList* list = PlainListOf(key + kStyleStep * t))
                list->push_back(&entry);
}

// Files the entries in stored order. The first ordinary offer of an item in a currency becomes its
// row, and later offers of the same item add their price to that row. Sorting and the listeners
// come after all filing.
void CItemInfoMgr::RebuildLists()
{
    // Filing starts from empty lists every time, so a second rebuild in one
    // visit neither doubles rows nor keeps pointers of an earlier one.
    ClearLists();
    const auto addTo = [this](std::uint32_t key, SCatalogueEntry* e) {
        if (PlainList* list = PlainListOf(key))
            list->push_back(e);
    };
    for (const auto& owned : m_plainEntries) {
        SCatalogueEntry& e = *owned;
        const std::uint8_t c = e.currency;
        e.ownOption = {e.entryKey, e.days, e.count, e.price, e.price, e.kind, e.currency};
        // These entries go only to the two lists of their own and get no options beyond ownOption.
        // A sex other than 0 or 1 puts an entry in both.
        if (c == kOwnListCurrency) {
            if (e.sex != 0)
                addTo(kOwnListMale, &e);
            if (e.sex != 1)
                addTo(kOwnListFemale, &e);
            continue;
        }
        if (c > 1)
            continue;
        // Looked up per currency, so an item sold in both currencies has a row in each.
        const auto found = m_plainById[c].find(e.itemId);
        SCatalogueEntry* first = found == m_plainById[c].end() ? nullptr : found->second;
        const std::uint32_t step = kCurrencyStep * c;
        // Sex 0 goes to the base key, sex 1 to the next one and any other value to both. A hot
        // entry of sex 1 in currency 0 is filed under 12001.
        const auto tag = [&](std::uint32_t femaleBase) {
            if (e.sex != 1)
                addTo(femaleBase + step, &e);
            if (e.sex != 0)
                addTo(femaleBase + 1 + step, &e);
        };
        if (e.discount)
            tag(kFemaleDiscount);
        if (e.hot)
            tag(kFemaleHot);
        if (e.oneYuan)
            tag(kFemaleOneYuan);
        // Festive and brand tabs show an item once, so later offers are not filed there; the
        // discount, hot and one-yuan tabs above list every offer.
        if (e.festive && !first)
            tag(kFemaleFestive);
        if (e.brandOne && !first)
            tag(kFemaleBrand);

        std::vector<SCatalogueOption>& own = OptionsFor(e, c);
        // A later offer joins the item's row unless it is a discount or one-yuan offer that is not
        // hot; that one keeps its price to itself. A hot offer does both, since it also has a row
        // in the hot tab.
        if (first) {
            if (e.hot) {
                first->hot = 1;
                InsertByPrice(OptionsFor(*first, c), e.ownOption);
                own.push_back(e.ownOption);
            } else if (e.discount || e.oneYuan) {
                own.push_back(e.ownOption);
            } else {
                // A later offer can set the mark but never clears it.
                first->newest = e.newest ? 1 : first->newest;
                InsertByPrice(OptionsFor(*first, c), e.ownOption);
            }
            continue;
        }
        // Not recorded in m_plainById, so the next ordinary offer of the item still becomes its
        // row.
        if (e.discount || e.oneYuan) {
            own.push_back(e.ownOption);
            continue;
        }
        const std::uint32_t key = e.kind + step;
        // These three kinds skip both the animated-item check and the filing by style; 23000 takes
        // the other branch.
        if (e.kind == 21000 || e.kind == 22000 || e.kind == 24000) {
            addTo(key, &e);
        } else if (PlainList* list = PlainListOf(key);
                   list && (e.itemId < kFirstAnimatedItem || e.itemId > kLastAnimatedItem)) {
            list->push_back(&e);
            FileByStyle(e, key);
        }
        // Recorded even when no list took the entry, as for items 1421 to 1432, so that later
        // offers still find it.
        m_plainById[c][e.itemId] = &e;
        own.push_back(e.ownOption);
    }
    // Sorting has to wait for the whole loop, because a later offer can still mark a filed row as
    // newest.
    for (PlainList& list : m_plainListStore)
        SortList(list);

    for (const auto& owned : m_setEntries) {
        SCatalogueSet& s = *owned;
        const std::uint8_t c = s.currency;
        s.ownOption = {s.entryKey, s.days, s.count, s.price, s.price, s.kind, s.currency};
        if (c > 1)
            continue;
        // Sets follow the same rule of one row per item and currency, but have no tag lists and no
        // styles.
        const auto found = m_setById[c].find(s.itemId);
        if (found != m_setById[c].end()) {
            SCatalogueEntry& first = *found->second;
            first.newest = s.newest ? 1 : first.newest;
            InsertByPrice(OptionsFor(first, c), s.ownOption);
            continue;
        }
        if (SetList* list = SetListOf(s.kind + kCurrencyStep * c))
            list->push_back(&s);
        // As with plain entries, a set whose key has no list is still recorded and can collect
        // options.
        m_setById[c][s.itemId] = &s;
        OptionsFor(s, c).push_back(s.ownOption);
    }
    for (SetList& list : m_setListStore)
        SortList(list);

    // Called last, so listeners see the lists filled and sorted.
    for (const auto& listener : m_listeners)
        listener();
}
