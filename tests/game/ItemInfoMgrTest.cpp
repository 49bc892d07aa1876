// The item catalogue: the cache files against byte vectors written from
// their layout, caches refused for every kind of damage (and fetched
// again), the version handshake, the paged downloads with their page
// counters and bound, the tag marks of received names, the descriptions.
#include "game/ItemInfoMgr.h"

#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// All bits set stands for "no value" throughout these tests: an empty set member slot, a count
// that is no pack, days without end, a kind that cannot be told.
constexpr std::uint32_t kAll = 0xFFFFFFFF;
// The builders below write 0xA7 as a literal, so a changed key stops the build here instead of
// showing up as unexplained byte differences.
static_assert(CItemInfoMgr::kScrambleKey == 0xA7, "the golden caches below are scrambled with 0xA7");

// Received names and cached texts are GBK, while the literals here are UTF-8, so Chinese text goes
// through this before it is compared or sent.
std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

// Writes little-endian whatever the host order: 300 (0x012C) becomes 2C 01 00 00. There is no
// bounds check, so b must already hold at + 4 bytes.
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}
// Copies no terminator. The records start zero-filled, and those zeros supply the NUL as long as
// the text is shorter than its field.
void PutText(Bytes& b, std::size_t at, std::string_view text) { std::memcpy(b.data() + at, text.data(), text.size()); }
// Repeats the cache transform by hand, so the golden files do not depend on
// CItemInfoMgr::Scramble. Taking the bytes by value leaves the caller's record plain.
Bytes Scrambled(Bytes b)
{
    for (std::uint8_t& x : b)
        x = std::uint8_t(0xA7 - x);
    return b;
}
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The two 152-byte records: offsets as the cache layout gives them.
Bytes CoatRecord()
{
    // Starts all zero, so fields not set below are expected to be zero in the file too. The name
    // takes bytes 20 to 69, the style text 70 to 119, seven flag bytes 132 to 138 and the original
    // price 140 to 151.
    Bytes r(152);
    Put32(r, 0, 7);      // entryKey
    Put32(r, 4, 1001);   // itemId
    Put32(r, 8, 2);      // kind: a male coat
    r[12] = 1;           // currency
    Put32(r, 16, 300);   // price
    PutText(r, 20, "Coat");
    Put32(r, 120, 5);    // levelLimit
    Put32(r, 124, 30);   // days
    Put32(r, 128, kAll); // count: not a pack
    r[132] = 1;          // hot
    r[139] = 1;          // sex
    return r;
}
Bytes SuitRecord()
{
    Bytes r(152);
    Put32(r, 0, 8);
    Put32(r, 4, 300001); // a male set
    Put32(r, 8, 201);
    Put32(r, 16, 5000);
    PutText(r, 20, "Suit");
    Put32(r, 120, 1);
    Put32(r, 124, kAll); // permanent
    Put32(r, 128, kAll);
    r[139] = 1;
    return r;
}
// A 12-byte header, two records of 152 bytes and the check byte make 317 bytes. Only the records
// are scrambled, and the check byte covers them in their scrambled form.
Bytes ItemCache()
{
    Bytes f = {0x01, 0, 0, 0, 0x09, 0, 0, 0, 0x02, 0, 0, 0}; // marker 1, version 9, two records
    Append(f, Scrambled(CoatRecord()));
    Append(f, Scrambled(SuitRecord()));
    f.push_back(0x81); // CRC-8 (0x77, from 0xFF) over the 316 bytes before it
    return f;
}

// One set takes 364 bytes: its id, then six member slots of 60 bytes, each an id, a count and a
// 52-byte name. Slot k starts at 4 + 60 * k, so the second one starts at 64.
Bytes SetRecord()
{
    Bytes r(364);
    Put32(r, 0, 300001);
    const struct {
        std::uint32_t id, count;
        const char* name;
    } members[6] = {{1001, 1, "Coat"}, {1002, 1, "Skirt"}, {kAll, 0, ""}, {kAll, 0, ""}, {kAll, 0, ""}, {kAll, 0, ""}};
    for (std::size_t k = 0; k < 6; ++k) {
        Put32(r, 4 + 60 * k, members[k].id);
        Put32(r, 8 + 60 * k, members[k].count);
        PutText(r, 12 + 60 * k, members[k].name);
    }
    return r;
}
// The set file holds a marker but neither version nor record count; the version is kept in the
// item cache alone.
Bytes SetCache()
{
    Bytes f = {0x01, 0, 0, 0};
    Append(f, Scrambled(SetRecord()));
    f.push_back(0x28);
    return f;
}

// A file whose check byte is made right again after a change.
Bytes Rechecked(Bytes f)
{
    // Overwrites the last byte, so f must already have a place for it; callers that build a file
    // from parts push a 0 first. CheckByte itself is pinned to known values in
    // CatalogueFormatTest.
    f.back() = CItemInfoMgr::CheckByte(f.data(), f.size() - 1);
    return f;
}

// The defaulted comparison lets a test check ids, values and sending order at once by comparing
// whole vectors.
struct Request {
    std::uint16_t id;
    std::uint32_t value;
    bool operator==(const Request&) const = default;
};

class ItemInfoMgrTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The kind of a clothing id comes from the dress table, here 2 for 1001 and 102 for 1002.
        // Without these rows the golden coat record would not match its id and would be refused.
        GetDressTable().Set(1001, {"m_coat.msh", "", 2});
        GetDressTable().Set(1002, {"w_skirt.msh", "", 102});
        // Counts list rebuilds of mgr only; the extra managers that some tests create have no
        // listener.
        mgr.AddListener([this] { ++rebuilds; });
    }

    // Each request sent since the last call: its id and its one 32-bit field.
    std::vector<Request> Sent()
    {
        std::vector<Request> out;
        for (CMsg& m : net.sent) {
            const Bytes f = RecordingNet::Frame(m);
            // A request is 16 bits of length, 16 bits of id and 32 bits of value, all
            // little-endian: 08 00 94 13 00 00 00 00 is id 0x1394, 5012, with value 0.
            EXPECT_EQ(f.size(), 8u);
            out.push_back({std::uint16_t(f[2] | f[3] << 8), std::uint32_t(f[4] | f[5] << 8 | f[6] << 16 | f[7] << 24)});
        }
        for (bool reply : net.replies)
            EXPECT_TRUE(reply);
        // Emptying the record makes the next call report only newer requests. Several tests call
        // Sent() just for this, to drop requests they have already checked or do not care about.
        net.sent.clear();
        net.replies.clear();
        return out;
    }
    // Hands the message straight to the handler for its id. Anything but 5013 and 5015 goes to the
    // set member handler, so a new message id needs its own branch.
    void Receive(std::uint16_t id, const Payload& p)
    {
        CMsg m = p.Msg(id);
        if (id == 5013)
            mgr.OnItemInfoAck(m);
        else if (id == 5015)
            mgr.OnItemPage(m);
        else
            mgr.OnSetInfoAck(m);
    }
    // Appends one live entry in wire order, where count comes before days, the reverse of the
    // cache record. The byte after the key is 1 for an entry with data; a withdrawal sends 0 there
    // and nothing after it.
    static Payload Entry(Payload p, std::uint32_t key, std::uint32_t item, std::uint8_t currency, std::uint32_t price,
                         const std::string& name, std::uint32_t count = kAll, std::uint32_t days = kAll,
                         std::uint32_t level = 1)
    {
        return p.u32(key).u8(1).u32(item).u8(currency).u32(price).str(name).u32(count).u32(days).u32(level);
    }
    static Payload Members(Payload p)
    {
        p.u32(300001).u8(0).u32(1001).u32(1).str("Coat").u32(1002).u32(1).str("Skirt");
        // A set has six member slots on the wire as in the cache, so the four unused ones must
        // still be sent.
        for (int i = 0; i < 4; ++i)
            p.u32(kAll).u32(0).str("");
        return p;
    }

    // Declared before mgr, so it is constructed first and still exists while mgr is destroyed.
    RecordingNet net;
    CItemInfoMgr mgr;
    int rebuilds = 0;
};

} // namespace

TEST(CatalogueFormatTest, CheckByteAndScrambling)
{
    EXPECT_EQ(CItemInfoMgr::CheckByte(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0x13);
    // No input leaves the start value of the CRC, 0xFF.
    EXPECT_EQ(CItemInfoMgr::CheckByte(nullptr, 0), 0xFF);
    // The subtraction wraps modulo 256: 0xA7 - 0xFF gives 0xA8, and 0xA7 - 0xA8 gives 0xFF again.
    // The transform is its own inverse, so one function serves reading and writing.
    std::uint8_t b[3] = {0x00, 0xA7, 0xFF};
    CItemInfoMgr::Scramble(b, 3);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0xA7, 0x00, 0xA8}));
    CItemInfoMgr::Scramble(b, 3);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0x00, 0xA7, 0xFF}));
}

TEST_F(ItemInfoMgrTest, DownloadWritesBothCachesByteForByte)
{
    // With no cache files present the manager holds version 0 and asks with that.
    mgr.LoadCaches();
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(RecordingNet::Frame(net.sent[0]), (Bytes{0x08, 0x00, 0x94, 0x13, 0, 0, 0, 0})) << "5012, version 0";
    Sent();

    // Version 9 differs from the held 0 and the third field is 1, so the download starts. The same
    // answer to a manager that already holds 9 fetches nothing, as CachesThatVerifyAreUsed shows.
    Receive(5013, Payload().u32(9).u32(0).u32(1).u32(0));
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(RecordingNet::Frame(net.sent[0]), (Bytes{0x08, 0x00, 0x96, 0x13, 0, 0, 0, 0})) << "5014, page 0";
    Sent();
    EXPECT_TRUE(mgr.IsDownloading());

    // A page begins with its entry count and a byte that tells whether more pages follow.
    Payload first = Payload().u32(2).u8(1);
    // The tag before the percent sign must end up as the hot flag at byte 132 and vanish from the
    // name, or the file would not equal ItemCache().
    first = Entry(first, 7, 1001, 1, 300, G("热销%Coat"), kAll, 30, 5);
    first = Entry(first, 8, 300001, 0, 5000, "Suit");
    Receive(5015, first);
    EXPECT_EQ(Sent(), (std::vector<Request>{{5014, 1}})) << "follow-up pages count up";
    // Withdraws key 99, which was never sent; that must do no harm. With no page to follow, the
    // item cache is written and the set members are requested from page 0.
    Receive(5015, Payload().u32(1).u8(0).u32(99).u8(0));
    EXPECT_EQ(Sent(), (std::vector<Request>{{5010, 0}}));
    EXPECT_EQ(ReadFileBytes("iteminfo.dat"), AsString(ItemCache()));
    EXPECT_EQ(rebuilds, 0) << "the lists wait for the set members";

    Receive(5011, Members(Payload().u32(0).u32(1).u8(0)));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ReadFileBytes("setinfo.dat"), AsString(SetCache()));
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(ItemInfoMgrTest, CachesThatVerifyAreUsed)
{
    WriteFileBytes("iteminfo.dat", AsString(ItemCache()));
    WriteFileBytes("setinfo.dat", AsString(SetCache()));
    mgr.LoadCaches();
    // The version comes from the item cache. No 5010 goes out, because the set cache verified as
    // well.
    EXPECT_EQ(Sent(), (std::vector<Request>{{5012, 9}}));
    EXPECT_EQ(mgr.GetVersion(), 9u);
    EXPECT_EQ(mgr.GetCacheMarker(), 1);
    ASSERT_EQ(mgr.PlainEntries().size(), 1u);
    ASSERT_EQ(mgr.SetEntries().size(), 1u);
    const SCatalogueEntry& coat = *mgr.PlainEntries()[0];
    EXPECT_EQ(coat.entryKey, 7u);
    EXPECT_EQ(coat.name, "Coat");
    EXPECT_EQ(coat.price, 300u);
    EXPECT_EQ(coat.currency, 1);
    EXPECT_EQ(coat.days, 30u);
    EXPECT_EQ(coat.levelLimit, 5u);
    EXPECT_EQ(coat.hot, 1);
    EXPECT_EQ(coat.sex, 1);
    const SCatalogueSet& suit = *mgr.SetEntries()[0];
    EXPECT_EQ(suit.kind, 201u);
    // The members come from setinfo.dat and are joined by set id to the entry read from
    // iteminfo.dat.
    EXPECT_EQ(suit.members[1].itemId, 1002u);
    EXPECT_EQ(suit.members[1].name, "Skirt");
    EXPECT_EQ(suit.members[5].itemId, kAll);

    // The server confirms the version: the lists are built, nothing fetched.
    Receive(5013, Payload().u32(9).u32(0).u32(1).u32(0));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(ItemInfoMgrTest, DamagedItemCachesAreRefusedAndFetchedAgain)
{
    // Index 316 is the check byte itself, and index 40 lies in the name of the first record (12
    // header bytes, record offset 28).
    const auto flipped = [](std::size_t at, std::uint8_t bit) {
        Bytes f = ItemCache();
        f[at] ^= bit;
        return f;
    };
    const auto cut = [](std::size_t n) {
        Bytes f = ItemCache();
        f.resize(f.size() - n);
        return f;
    };
    // Changes that keep the check byte right but break a field.
    const auto recordChanged = [](std::size_t offset, const Bytes& plain) {
        // The change is made to the plain record before scrambling, and the file holds this one
        // record with a count of 1. The pushed 0 is only a place for Rechecked to fill.
        Bytes record = CoatRecord();
        std::copy(plain.begin(), plain.end(), record.begin() + offset);
        Bytes f = {0x01, 0, 0, 0, 0x09, 0, 0, 0, 0x01, 0, 0, 0};
        Append(f, Scrambled(record));
        f.push_back(0);
        return Rechecked(f);
    };
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"check byte one bit off", flipped(316, 0x01)},
        {"a record byte one bit off", flipped(40, 0x10)},
        {"cut by one byte", cut(1)},
        {"cut inside a record", cut(100)},
        {"empty", {}},
        {"marker 2", Rechecked([] { Bytes f = ItemCache(); f[0] = 2; return f; }())},
        {"count larger than the records", Rechecked([] { Bytes f = ItemCache(); f[8] = 3; return f; }())},
        {"count smaller than the records", Rechecked([] { Bytes f = ItemCache(); f[8] = 1; return f; }())},
        {"name without its NUL", recordChanged(20, Bytes(50, 'A'))},
        {"style text without its NUL", recordChanged(70, Bytes(50, 'A'))},
        {"original price without its NUL", recordChanged(140, Bytes(12, '9'))},
        {"a flag of 2", recordChanged(132, {2})},
        {"a kind the item id does not have", recordChanged(8, {5})},
        {"a sex the kind does not have", recordChanged(139, {0})},
    };
    for (const auto& c : cases) {
        // A new manager for each case, so nothing loaded by one case can hide a failure in the
        // next.
        CItemInfoMgr fresh;
        WriteFileBytes("iteminfo.dat", AsString(c.file));
        WriteFileBytes("setinfo.dat", AsString(SetCache()));
        fresh.LoadCaches();
        // Asking with version 0 makes the refused cache be fetched anew. The intact set file
        // brings neither set entries nor a 5010 request while there are no items.
        EXPECT_EQ(Sent(), (std::vector<Request>{{5012, 0}})) << c.what;
        EXPECT_TRUE(fresh.PlainEntries().empty() && fresh.SetEntries().empty()) << c.what;
        EXPECT_EQ(fresh.GetVersion(), 0u) << c.what;
    }
    // The record as written, with the check byte made again, is accepted:
    // the cases above fail for the field alone.
    CItemInfoMgr fresh;
    WriteFileBytes("iteminfo.dat", AsString(recordChanged(0, {7})));
    fresh.LoadCaches();
    EXPECT_EQ(fresh.PlainEntries().size(), 1u);
}

TEST_F(ItemInfoMgrTest, DamagedSetCachesAreFetchedAgain)
{
    Bytes noNul = SetRecord();
    // Fills the whole 52-byte name field of the first member, leaving no room for a NUL.
    std::fill(noNul.begin() + 12, noNul.begin() + 64, 'A');
    Bytes noNulFile = {0x01, 0, 0, 0};
    Append(noNulFile, Scrambled(noNul));
    noNulFile.push_back(0);
    Bytes bad = SetCache();
    bad.back() ^= 0x80;
    Bytes shortFile = SetCache();
    // Drops one byte inside the record. With the check byte made right again, only the length
    // gives the damage away.
    shortFile.erase(shortFile.begin() + 10);
    const struct {
        const char* what;
        std::optional<Bytes> file;
    } cases[] = {
        {"missing", std::nullopt},
        {"check byte off", bad},
        {"cut short", Rechecked(shortFile)},
        {"member name without its NUL", Rechecked(noNulFile)},
    };
    for (const auto& c : cases) {
        CItemInfoMgr fresh;
        WriteFileBytes("iteminfo.dat", AsString(ItemCache()));
        // Removes what the previous case left, so that a case without a file really has none.
        std::filesystem::remove("setinfo.dat");
        if (c.file)
            WriteFileBytes("setinfo.dat", AsString(*c.file));
        fresh.LoadCaches();
        // The set members are requested while loading, before the version request. That request
        // still carries 9, so a bad set file does not cost the item cache.
        EXPECT_EQ(Sent(), (std::vector<Request>{{5010, 0}, {5012, 9}})) << c.what;
        // The set stays listed, with its member slots empty until the answer arrives.
        ASSERT_EQ(fresh.SetEntries().size(), 1u) << c.what;
        EXPECT_EQ(fresh.SetEntries()[0]->members[0].itemId, kAll) << c.what;
    }
}

TEST_F(ItemInfoMgrTest, TagMarksOfReceivedNames)
{
    // A name may carry prefixes, each ended by its own mark: # for the original price, which also
    // sets discount, ^ for a brand, & for festive, % for hot, newest or one yuan, @ for the style
    // text. An unknown tag before % is dropped without a flag, while a % with nothing before it
    // stays in the name. Fields keep a byte for the NUL, so 60 letters become 49 and a 15-digit
    // price 11.
    const struct {
        std::string received;
        std::uint32_t itemId;
        std::string name, styleText, originalPrice;
        std::uint8_t hot, discount, newest, oneYuan, festive, brandOne, brandTwo;
        std::uint32_t kind;
    } cases[] = {
        {"%Coat", 1001, "%Coat", "", "", 0, 0, 0, 0, 0, 0, 0, 2},
        {G("热销%Coat"), 1001, "Coat", "", "", 1, 0, 0, 0, 0, 0, 0, 2},
        {G("1234#热销%Coat"), 1001, "Coat", "", "1234", 1, 1, 0, 0, 0, 0, 0, 2},
        {G("最新%Coat"), 1001, "Coat", "", "", 0, 0, 1, 0, 0, 0, 0, 2},
        {G("一元%Coat"), 1001, "Coat", "", "", 0, 0, 0, 1, 0, 0, 0, 2},
        {G("别的%Coat"), 1001, "Coat", "", "", 0, 0, 0, 0, 0, 0, 0, 2},
        {G("喜庆&Coat"), 1001, "Coat", "", "", 0, 0, 0, 0, 1, 0, 0, 2},
        {G("匡威^Coat"), 1001, "Coat", "", "", 0, 0, 0, 0, 0, 1, 0, 2},
        {G("美年达^Coat"), 1001, "Coat", "", "", 0, 0, 0, 0, 0, 0, 1, 2},
        {G("性感时尚@Coat"), 1001, "Coat", G("性感时尚"), "", 0, 0, 0, 0, 0, 0, 0, 2},
        // Every mark in its order, each after what the last one left.
        {G("99#匡威^喜庆&热销%酷炫@Coat"), 1001, "Coat", G("酷炫"), "99", 1, 1, 0, 0, 1, 1, 0, 2},
        // Pills are goods of their own, whatever the id says.
        {G("药丸@Pill"), 100001, "Pill", G("药丸"), "", 0, 0, 0, 0, 0, 0, 0, 22000},
        // 丂 is 0x81 0x40: its trail byte is no style mark.
        {G("丂x"), 1001, G("丂x"), "", "", 0, 0, 0, 0, 0, 0, 0, 2},
        {G("丂@x"), 1001, "x", G("丂"), "", 0, 0, 0, 0, 0, 0, 0, 2},
        // Texts longer than their fields are cut on character boundaries.
        {std::string(60, 'n'), 1001, std::string(49, 'n'), "", "", 0, 0, 0, 0, 0, 0, 0, 2},
        {"a" + G("长长长长长长长长长长长长长长长长长长长长长长长长长"), 1001,
         "a" + G("长长长长长长长长长长长长长长长长长长长长长长长长"), "", "", 0, 0, 0, 0, 0, 0, 0, 2},
        {"123456789012345#x", 1001, "x", "", "12345678901", 0, 1, 0, 0, 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        CItemInfoMgr fresh;
        // One entry on a last page, handed over without any version answer before it; parsing a
        // page does not depend on one.
        CMsg m = Entry(Payload().u32(1).u8(0), 1, c.itemId, 0, 10, c.received).Msg(5015);
        fresh.OnItemPage(m);
        ASSERT_EQ(fresh.PlainEntries().size(), 1u) << gbk::ToUtf8(c.received);
        const SCatalogueEntry& e = *fresh.PlainEntries()[0];
        const std::string what = gbk::ToUtf8(c.received);
        EXPECT_EQ(e.name, c.name) << what;
        EXPECT_EQ(e.styleText, c.styleText) << what;
        EXPECT_EQ(e.originalPrice, c.originalPrice) << what;
        EXPECT_EQ((std::vector<int>{e.hot, e.discount, e.newest, e.oneYuan, e.festive, e.brandOne, e.brandTwo}),
                  (std::vector<int>{c.hot, c.discount, c.newest, c.oneYuan, c.festive, c.brandOne, c.brandTwo}))
            << what;
        EXPECT_EQ(e.kind, c.kind) << what;
    }
    Sent();
}

TEST_F(ItemInfoMgrTest, PagesReplaceAndWithdrawEntriesByKey)
{
    // Keys 1, 2 and 4 go to the plain entries and key 3, a set id, to the set entries.
    Payload page = Payload().u32(4).u8(1);
    page = Entry(page, 1, 1001, 0, 100, "a");
    page = Entry(page, 2, 1002, 0, 100, "b");
    page = Entry(page, 3, 300001, 0, 100, "set");
    page = Entry(page, 4, 150000, 1, 100, "goods");
    Receive(5015, page);
    // Key 1 again replaces the held entry and moves it to the end; key 3
    // withdrawn leaves both vectors without it.
    Payload next = Payload().u32(2).u8(0);
    next = Entry(next, 1, 1001, 0, 50, "a2");
    // Key 3 with a 0 byte is the whole withdrawal; no further fields follow.
    next.u32(3).u8(0);
    Receive(5015, next);
    std::vector<std::uint32_t> keys;
    for (const auto& e : mgr.PlainEntries())
        keys.push_back(e->entryKey);
    // The plain keys were 1, 2, 4; taking out 1 and adding it at the end gives 2, 4, 1. The
    // indexes used below rely on this order.
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{2, 4, 1}));
    EXPECT_EQ(mgr.PlainEntries()[2]->name, "a2");
    EXPECT_TRUE(mgr.SetEntries().empty());
    // Kinds and sexes by id: female part, goods, male part.
    EXPECT_EQ(mgr.PlainEntries()[0]->sex, 0);
    EXPECT_EQ(mgr.PlainEntries()[1]->kind, 21000u);
    EXPECT_EQ(mgr.PlainEntries()[1]->sex, 2);
    EXPECT_EQ(mgr.PlainEntries()[2]->sex, 1);
    EXPECT_EQ(CItemInfoMgr::ItemKind(4242), kAll) << "an id the dress table lacks";
    // SetUp gives the dress table no row for these three ids; their kinds follow from the id.
    EXPECT_EQ(CItemInfoMgr::ItemKind(250000), 24000u);
    EXPECT_EQ(CItemInfoMgr::ItemKind(560000), 200u);
    EXPECT_EQ(CItemInfoMgr::ItemKind(600000), 14000u);
}

TEST_F(ItemInfoMgrTest, VersionHandshake)
{
    WriteFileBytes("iteminfo.dat", AsString(ItemCache()));
    WriteFileBytes("setinfo.dat", AsString(SetCache()));
    mgr.LoadCaches();
    Sent();
    // A new version with nothing to fetch rewrites the cache under it.
    Receive(5013, Payload().u32(10).u32(0).u32(0).u32(0));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(rebuilds, 1);
    Bytes expected = ItemCache();
    // Byte 4 is the low byte of the version in the header. It is not scrambled, but the check byte
    // covers it and has to be made again.
    expected[4] = 10;
    EXPECT_EQ(ReadFileBytes("iteminfo.dat"), AsString(Rechecked(expected)));
    // An answer cut short changes nothing.
    Receive(5013, Payload().u32(11).u32(0).u32(1));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(mgr.GetVersion(), 10u);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(ItemInfoMgrTest, PageCountersAndTheBoundOfADownload)
{
    // Set members: more on page 3 asks for page 4.
    Receive(5011, Members(Payload().u32(3).u32(1).u8(1)));
    EXPECT_EQ(Sent(), (std::vector<Request>{{5010, 4}}));
    EXPECT_EQ(mgr.GetSetPage(), 4u);

    // A server that always has more: the pages count up to the bound, then
    // the download stops, keeps what came and writes no cache.
    Receive(5013, Payload().u32(9).u32(0).u32(1).u32(0));
    EXPECT_EQ(Sent(), (std::vector<Request>{{5014, 0}}));
    const CMsg endless = Entry(Payload().u32(1).u8(1), 5, 1001, 0, 10, "x").Msg(5015);
    // Page 0 was requested by the version answer, so the first page received must ask for page 1.
    std::uint32_t expected = 1;
    bool counting = true;
    // Ten pages beyond the bound show that late pages start no new requests.
    for (std::uint32_t i = 0; i < CItemInfoMgr::kMaxPages + 10; ++i) {
        // The handler takes a message it may change, so each round reads a fresh copy.
        CMsg m = endless;
        mgr.OnItemPage(m);
        for (const Request& r : Sent()) {
            // One flag gathers the result, so a fault is reported once and not for each page. Any
            // other id clears it too, which also shows that the stopped download does not go on to
            // the set members.
            counting = counting && r.id == 5014 && r.value == expected;
            ++expected;
        }
    }
    EXPECT_TRUE(counting);
    // The last page requested is kMaxPages - 1, so with page 0 exactly kMaxPages pages were asked
    // for.
    EXPECT_EQ(expected, CItemInfoMgr::kMaxPages);
    EXPECT_FALSE(mgr.IsDownloading());
    EXPECT_FALSE(std::filesystem::exists("iteminfo.dat"));
    // Every page carried key 5, and each one replaced the entry before it.
    EXPECT_EQ(mgr.PlainEntries().size(), 1u);
    EXPECT_GE(rebuilds, 1);

    // A page cut short inside an entry ends the download the same way;
    // the entries before the cut stay.
    CItemInfoMgr other;
    Payload cutPage = Payload().u32(2).u8(1);
    cutPage = Entry(cutPage, 1, 1001, 0, 10, "whole");
    cutPage = Entry(cutPage, 2, 1001, 0, 10, "cut");
    // Cuts three of the four bytes of the last level field. An entry counts only when complete, so
    // the second is dropped although its key and name arrived. The page says more follow, yet no
    // further page is requested.
    CMsg m = cutPage.Cut(cutPage.bytes.size() - 3).Msg(5015);
    other.OnItemPage(m);
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(other.PlainEntries().size(), 1u);
    EXPECT_EQ(other.PlainEntries()[0]->name, "whole");
}

TEST_F(ItemInfoMgrTest, DescriptionsFromTheArchiveFolder)
{
    // The index is a count followed by item ids. The text of the n-th id is the n-th 128-byte
    // field of the data file.
    Bytes index = {2, 0, 0, 0};
    Bytes texts(256);
    Append(index, Bytes{0xE9, 0x03, 0, 0, 0xEA, 0x03, 0, 0}); // 1001, 1002
    PutText(texts, 0, G("一件外套"));
    std::fill(texts.begin() + 128, texts.end(), 'z'); // no NUL: cut to its field
    std::filesystem::create_directories("Datas");
    WriteFileBytes("Datas/proifo.idx", AsString(index));
    WriteFileBytes("Datas/proifo.dat", AsString(texts));
    // The descriptions are read when the version answer arrives; LoadCaches is not needed for
    // them.
    Receive(5013, Payload().u32(0).u32(0).u32(0).u32(0));
    EXPECT_EQ(mgr.Descriptions().at(1001), G("一件外套"));
    // The last byte of a 128-byte field is kept for the NUL, so an unterminated text yields 127
    // characters.
    EXPECT_EQ(mgr.Descriptions().at(1002), std::string(127, 'z'));

    // An index that promises more texts than the data holds reads nothing.
    CItemInfoMgr other;
    // Three ids need 384 bytes of text and the data file still has 256. The whole index is
    // refused, including the two ids whose texts are there.
    index[0] = 3;
    Append(index, Bytes{1, 0, 0, 0});
    WriteFileBytes("Datas/proifo.idx", AsString(index));
    CMsg m = Payload().u32(0).u32(0).u32(0).u32(0).Msg(5013);
    other.OnItemInfoAck(m);
    EXPECT_TRUE(other.Descriptions().empty());
}
