/*
 * The shop's catalogue: every entry the server offers (one price of one
 * item), the members of the sets, and the item descriptions of the archive.
 * The catalogue is kept between visits in "iteminfo.dat" and "setinfo.dat"
 * of the working directory, written whole and renamed; a cache is used only
 * when its check byte verifies and every field of every record is valid
 * (texts end inside their fields, kinds and sexes agree with the item ids,
 * flags are 0 or 1, the count fills the file exactly), and is otherwise
 * treated as absent, so everything is fetched again. The caches are only
 * scrambled, not protected: what they hold is shown, never trusted for a
 * purchase.
 *
 * A download asks for pages 0, 1, 2, ... and stops after kMaxPages pages
 * or at a page cut short, then keeps what arrived without writing the
 * cache. Messages are read whole or up to the last record read whole.
 *
 * The shop reads the catalogue through category lists: the entries of one
 * item and currency merge into the first of them with price-ordered
 * purchase options, and every shop item is filed by kind, tag and style
 * under a category key (base + 255 x currency + 11111 x style). The lists
 * point into the entries: they are emptied whenever a page changes the
 * entries and refilled from scratch by every rebuild, so they never hold
 * a removed entry or a row twice.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ByteReader;
class ByteWriter;
class CMsg;

struct SCatalogueOption {
    std::uint32_t entryKey = 0;
    std::uint32_t days = 0;
    std::uint32_t count = 0;
    std::uint32_t price = 0;
    std::uint32_t price2 = 0;
    std::uint32_t kind = 0;
    std::uint8_t currency = 0;
    bool operator==(const SCatalogueOption&) const = default;
};

struct SCatalogueEntry {
    static constexpr std::size_t kRecordSize = 152;
    static constexpr std::size_t kNameSize = 50, kStyleTextSize = 50, kOriginalPriceSize = 12;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF; // no key, no item, permanent, not a pack

    SCatalogueEntry() = default;
    SCatalogueEntry(const SCatalogueEntry&) = default;
    SCatalogueEntry& operator=(const SCatalogueEntry&) = default;
    virtual ~SCatalogueEntry() = default;

    std::uint32_t entryKey = kNone;
    std::uint32_t itemId = kNone;
    std::uint32_t kind = 0;
    std::uint8_t currency = 0;
    std::uint32_t price = 0;
    std::string name;
    std::string styleText;
    std::uint32_t levelLimit = 0;
    std::uint32_t days = 0;
    std::uint32_t count = 0;
    std::uint8_t hot = 0;
    std::uint8_t discount = 0;
    std::uint8_t newest = 0;
    std::uint8_t oneYuan = 0;
    std::uint8_t festive = 0;
    std::uint8_t brandOne = 0;
    std::uint8_t brandTwo = 0;
    std::uint8_t sex = 2; // 1 male, 0 female, 2 both
    std::string originalPrice;
    SCatalogueOption ownOption;
    std::vector<SCatalogueOption> optionsCurrency0, optionsCurrency1;

    // The 152-byte cache record, unscrambled. Read fails for a text without
    // its NUL, a flag other than 0 or 1, or a kind or sex that does not
    // follow from the item id.
    bool Read(ByteReader& in);
    bool Write(ByteWriter& out) const;
};

struct SCatalogueMember {
    static constexpr std::size_t kNameSize = 50, kFileNameSize = 52;
    std::uint32_t itemId = SCatalogueEntry::kNone;
    std::uint32_t count = 0;
    std::string name;
};

struct SCatalogueSet : SCatalogueEntry {
    static constexpr std::size_t kMembers = 6;
    // The "setinfo.dat" record: the set item id and the six members.
    static constexpr std::size_t kRecordSize = 4 + kMembers * (4 + 4 + SCatalogueMember::kFileNameSize);
    std::array<SCatalogueMember, kMembers> members;
};

class CItemInfoMgr {
public:
    using PlainList = std::vector<SCatalogueEntry*>;
    using SetList = std::vector<SCatalogueSet*>;
    static constexpr std::uint32_t kCurrencyStep = 255;
    static constexpr std::uint32_t kStyleStep = 11111;
    static constexpr std::uint32_t kStyleTerms = 9;

    static constexpr const char* kItemCacheName = "iteminfo.dat";
    static constexpr const char* kSetCacheName = "setinfo.dat";
    // Each stored record byte b is kept as (kScrambleKey - b) mod 256:
    // obfuscation only, the same map both ways.
    static constexpr std::uint8_t kScrambleKey = 0xA7;
    static constexpr std::uint32_t kMaxPages = 4096;
    static constexpr std::size_t kMaxCacheBytes = 16u << 20;
    static constexpr std::size_t kDescriptionSize = 128;

    CItemInfoMgr();
    ~CItemInfoMgr();
    CItemInfoMgr(const CItemInfoMgr&) = delete;
    CItemInfoMgr& operator=(const CItemInfoMgr&) = delete;

    // Called after every rebuild of the lists.
    void AddListener(std::function<void()> listener);
    // The caches live in the working directory; a fuzzer keeps them in a
    // folder of its own ("dir/").
    void SetCacheFolderForTesting(std::string folder) { m_cacheFolder = std::move(folder); }

    void LoadCaches();
    void OnItemInfoAck(CMsg& message); // 5013
    void OnItemPage(CMsg& message);    // 5015
    void OnSetInfoAck(CMsg& message);  // 5011

    void SaveItemCache();
    void SaveSetCache();
    void LoadDescriptions();
    // The item descriptions of "proifo.idx" and "proifo.dat" in "Datas.bin",
    // by item id, a later record of an id replacing the earlier; empty when
    // either file is missing or the two do not hold what the index counts.
    // The caller's archive folder is left as it was.
    static std::unordered_map<std::uint32_t, std::string> ReadDescriptions();
    // Files every held entry into the lists (emptied first) and tells the
    // listeners.
    void RebuildLists();

    // The list under a category key; null for a key without a list.
    const PlainList* GetPlainList(std::uint32_t key) const;
    const SetList* GetSetList(std::uint32_t key) const;
    // The kind whose list a shop tab shows, the tab base whose style words
    // apply to a kind, a tab base's style words (the first stands for the
    // whole list); 0 or null when there is none.
    std::uint32_t TabToKind(std::uint32_t tab) const;
    std::uint32_t KindToTab(std::uint32_t kind) const;
    const std::vector<std::string>* StyleWords(std::uint32_t tabBase) const;

    // The kind of an item id: dress-table slot kinds below 100000 (an id the
    // table lacks gets a kind no list uses), then goods and sets by range.
    static std::uint32_t ItemKind(std::uint32_t itemId);
    static std::uint8_t SexOfKind(std::uint32_t kind);
    static bool IsSetKind(std::uint32_t kind) { return kind == 200 || kind == 201 || kind == 14000; }
    // Takes the tag marks off a received name into the entry's fields.
    static void ApplyTagMarks(SCatalogueEntry& entry, std::string_view received);

    static std::uint8_t CheckByte(const std::uint8_t* bytes, std::size_t size);
    static void Scramble(std::uint8_t* bytes, std::size_t size);

    std::uint32_t GetVersion() const { return m_version; }
    std::uint32_t GetSetPage() const { return m_setPage; }
    std::int32_t GetCacheMarker() const { return m_cacheMarker; }
    bool IsDownloading() const { return m_downloading; }
    const std::vector<std::unique_ptr<SCatalogueEntry>>& PlainEntries() const { return m_plainEntries; }
    const std::vector<std::unique_ptr<SCatalogueSet>>& SetEntries() const { return m_setEntries; }
    const std::unordered_map<std::uint32_t, std::string>& Descriptions() const { return m_descriptions; }

private:
    // The records of "iteminfo.dat" after its header; false, holding
    // nothing, when any of them is not valid.
    bool LoadItemRecords(ByteReader& in, std::uint32_t count);
    // The members of "setinfo.dat"; false when the file is not usable.
    bool ApplySetCache();
    void SendPageRequest(std::uint16_t id, std::uint32_t page);
    void ClearEntries();
    void BuildTables();
    void ClearLists();
    PlainList* PlainListOf(std::uint32_t key);
    SetList* SetListOf(std::uint32_t key);
    void FileByStyle(SCatalogueEntry& entry, std::uint32_t key);

    std::vector<std::function<void()>> m_listeners;
    std::string m_cacheFolder;
    std::uint32_t m_setPage = 0;
    std::unordered_map<std::uint32_t, std::string> m_descriptions;
    // Keys index the stores, so the two keys of a pair share one list.
    std::vector<PlainList> m_plainListStore;
    std::vector<SetList> m_setListStore;
    std::unordered_map<std::uint32_t, std::size_t> m_plainLists, m_setLists;
    std::unordered_map<std::uint32_t, std::uint32_t> m_tabToKind, m_kindToTab;
    std::unordered_map<std::uint32_t, std::vector<std::string>> m_styleWords;
    // Per currency 0 and 1: the first entry of each item id.
    std::array<std::unordered_map<std::uint32_t, SCatalogueEntry*>, 2> m_plainById, m_setById;
    std::vector<std::unique_ptr<SCatalogueEntry>> m_plainEntries;
    std::vector<std::unique_ptr<SCatalogueSet>> m_setEntries;
    std::uint32_t m_version = 0;
    std::int32_t m_cacheMarker = 0;
    // The running item download, and the pages each download has asked for.
    bool m_downloading = false;
    std::uint32_t m_itemPages = 0;
    std::uint32_t m_setPages = 0;
};
