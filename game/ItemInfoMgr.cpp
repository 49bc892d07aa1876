/*
 * Maintains the shop catalogue from two cache files and from the server's updates. LoadCaches
 * fills the entries and asks the server whether its version is still current; OnItemInfoAck then
 * either rebuilds the lists or starts a download. Item pages arrive one at a time, each requesting
 * the next, and are followed by the pages of set members, after which the lists are rebuilt. Plain
 * entries and sets are owned by two vectors, and the lists point into them, so the lists must be
 * cleared before an entry is removed. Both caches hold scrambled fixed-size records and end in a
 * check byte.
 */
#include "game/ItemInfoMgr.h"

#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "world/DressTable.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t kPillKind = 22000;
// The archive's description files are small; larger ones are not read.
constexpr std::uint32_t kMaxDescriptionBytes = 8u << 20;

// Tag texts, GBK.
constexpr std::string_view kTagBrandOne = "\xBF\xEF\xCD\xFE";       // 匡威
constexpr std::string_view kTagBrandTwo = "\xC3\xC0\xC4\xEA\xB4\xEF"; // 美年达
constexpr std::string_view kTagFestive = "\xCF\xB2\xC7\xEC";        // 喜庆
constexpr std::string_view kTagHot = "\xC8\xC8\xCF\xFA";            // 热销
constexpr std::string_view kTagOneYuan = "\xD2\xBB\xD4\xAA";        // 一元
constexpr std::string_view kTagNewest = "\xD7\xEE\xD0\xC2";         // 最新
constexpr std::string_view kStylePill = "\xD2\xA9\xCD\xE8";         // 药丸

std::string Cut(std::string_view text, std::size_t fieldSize)
{
    // One byte is left for the NUL, so fieldSize must be at least 1.
    return std::string(gbk::CutAt(text, fieldSize - 1));
}

// A fixed text field that must hold its NUL.
bool ReadTextField(ByteReader& in, std::size_t size, std::string& out)
{
    // The whole field is consumed however short its text is, which keeps the fields after it at
    // their fixed offsets.
    std::vector<std::uint8_t> field(size);
    if (!in.ReadBytes(field.data(), size))
        return false;
    const void* nul = std::memchr(field.data(), 0, size);
    if (!nul)
        return false;
    out.assign(reinterpret_cast<const char*>(field.data()), static_cast<const std::uint8_t*>(nul) - field.data());
    return true;
}

bool IsFlag(std::uint8_t v) { return v <= 1; }

// The first mark that is a character of its own: a GBK trail byte with the
// mark's value is part of another character.
std::size_t FindMark(std::string_view text, char mark)
{
    // Stepping by whole characters matters for '@' and '^', whose values are valid GBK trail
    // bytes: in 81 40 40 only the last byte is an '@', so the result is 2.
    for (std::size_t p = 0; p < text.size(); p = gbk::Next(text, p))
        if (gbk::CharLength(text, p) == 1 && text[p] == mark)
            return p;
    return std::string_view::npos;
}

// The file's bytes without the check byte, when the check byte verifies.
std::optional<std::vector<std::uint8_t>> ReadCheckedCache(const std::string& name)
{
    auto bytes = platform::ReadSmallFile(name, CItemInfoMgr::kMaxCacheBytes);
    // back() needs at least one byte. A file of the single byte FF passes the check as empty
    // content, and the callers' header reads then refuse it.
    if (!bytes || bytes->empty())
        return std::nullopt;
    const std::uint8_t stored = bytes->back();
    bytes->pop_back();
    if (CItemInfoMgr::CheckByte(bytes->data(), bytes->size()) != stored)
        return std::nullopt;
    return bytes;
}

void WriteCheckedCache(const std::string& name, std::vector<std::uint8_t> bytes)
{
    // The sum covers the records in their scrambled form, as ReadCheckedCache verifies it before
    // anything is unscrambled.
    bytes.push_back(CItemInfoMgr::CheckByte(bytes.data(), bytes.size()));
    platform::WriteFileAtomic(name, bytes);
}

// One record's bytes read and unscrambled.
bool TakeRecord(ByteReader& in, std::size_t size, std::vector<std::uint8_t>& record)
{
    record.resize(size);
    if (!in.ReadBytes(record.data(), size))
        return false;
    CItemInfoMgr::Scramble(record.data(), size);
    return true;
}

void AppendScrambled(ByteWriter& out, const ByteWriter& record)
{
    // Works on a copy, so the writer's own bytes stay readable.
    std::vector<std::uint8_t> bytes = record.Bytes();
    CItemInfoMgr::Scramble(bytes.data(), bytes.size());
    out.WriteBytes(bytes.data(), bytes.size());
}

std::string ReadWholePackFile(const char* name)
{
    CPackFile file;
    if (!file.Open(name))
        return {};
    // At most the first 8 MiB are taken, and the resize below drops whatever Read did not deliver.
    std::string bytes(std::min(file.GetSize(), kMaxDescriptionBytes), '\0');
    bytes.resize(file.Read(bytes.data(), std::uint32_t(bytes.size())));
    return bytes;
}

} // namespace

bool SCatalogueEntry::Read(ByteReader& in)
{
    std::uint8_t flags[8] = {};
    // The order and widths here must match Write field by field. The chain stops at the first
    // failure and can leave the entry half filled, so a caller must discard it on false.
    bool ok = in.ReadU32(entryKey) && in.ReadU32(itemId) && in.ReadU32(kind) && in.ReadU8(currency) && in.Skip(3) &&
              in.ReadU32(price) && ReadTextField(in, kNameSize, name) && ReadTextField(in, kStyleTextSize, styleText) &&
              in.ReadU32(levelLimit) && in.ReadU32(days) && in.ReadU32(count) && in.ReadBytes(flags, sizeof flags) &&
              ReadTextField(in, kOriginalPriceSize, originalPrice);
    if (!ok)
        return false;
    hot = flags[0];
    discount = flags[1];
    newest = flags[2];
    oneYuan = flags[3];
    festive = flags[4];
    brandOne = flags[5];
    brandTwo = flags[6];
    sex = flags[7];
    // The eighth byte is the sex, which may also be 2, so it is left out of this test and compared
    // with the item's kind below.
    if (!std::all_of(flags, flags + 7, IsFlag))
        return false;
    // What a download would have made of this item: its kind, or the pill
    // kind its style text gives, and the sex of its own kind.
    const std::uint32_t ownKind = CItemInfoMgr::ItemKind(itemId);
    if (kind != ownKind && !(kind == kPillKind && styleText == kStylePill))
        return false;
    return sex == CItemInfoMgr::SexOfKind(ownKind);
}

bool SCatalogueEntry::Write(ByteWriter& out) const
{
    out.WriteU32(entryKey);
    out.WriteU32(itemId);
    out.WriteU32(kind);
    out.WriteU8(currency);
    // Fills the three bytes that Read skips after the currency.
    out.WriteZeros(3);
    out.WriteU32(price);
    out.WriteFixedString(name, kNameSize);
    out.WriteFixedString(styleText, kStyleTextSize);
    out.WriteU32(levelLimit);
    out.WriteU32(days);
    out.WriteU32(count);
    // Read assigns these bytes by position, so this order is part of the cache format.
    for (std::uint8_t flag : {hot, discount, newest, oneYuan, festive, brandOne, brandTwo, sex})
        out.WriteU8(flag);
    out.WriteFixedString(originalPrice, kOriginalPriceSize);
    return out.Ok();
}

CItemInfoMgr::CItemInfoMgr() { BuildTables(); }
CItemInfoMgr::~CItemInfoMgr() = default;

void CItemInfoMgr::AddListener(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }

std::uint8_t CItemInfoMgr::CheckByte(const std::uint8_t* bytes, std::size_t size)
{
    // A CRC over eight bits, highest bit first, with polynomial 0x77 and start value 0xFF. No
    // bytes give 0xFF. The single byte FE leaves 1, which seven shifts turn into 0x80 and the
    // eighth into 0x77.
    std::uint8_t crc = 0xFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? std::uint8_t((crc << 1) ^ 0x77) : std::uint8_t(crc << 1);
    }
    return crc;
}

void CItemInfoMgr::Scramble(std::uint8_t* bytes, std::size_t size)
{
    // Applying this twice restores the input, since k - (k - b) is b modulo 256; that is why
    // reading and writing share it. With a key of 10, byte 20 becomes 246 and then 20 again.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(kScrambleKey - bytes[i]);
}

std::uint32_t CItemInfoMgr::ItemKind(std::uint32_t itemId)
{
    // Ids below 100000 take their kind from the dress table; above that the id range alone
    // decides, each limit belonging to the next range: 549999 gives 201 and 550000 gives 200.
    if (itemId < 100000)
        return std::uint32_t(GetDressTable().Find(std::int32_t(itemId)).kind);
    if (itemId < 200000)
        return 21000;
    if (itemId < 300000)
        return 24000;
    if (itemId < 550000)
        return 201;
    if (itemId < 600000)
        return 200;
    return 14000;
}

std::uint8_t CItemInfoMgr::SexOfKind(std::uint32_t kind)
{
    // Kind 201 has to be caught here, because the next test ends at 200: 99 and 201 give 1, 100
    // and 200 give 0, 202 gives 2.
    if (kind < 100 || kind == 201)
        return 1;
    if (kind <= 200)
        return 0;
    return 2;
}

void CItemInfoMgr::ApplyTagMarks(SCatalogueEntry& entry, std::string_view received)
{
    // The marks are taken in the fixed order # ^ & % @, and what remains is the name. From
    // "90#A%B@C" the price text is "90", "A" is compared with the three '%' tags, "B" is the style
    // text and "C" the name. In "A%90#C" the '#' would take "A%90" as a whole, and the tag would
    // be lost.
    std::string name(received);
    // Each mark at its first occurrence in what the mark before left.
    const auto split = [&](char mark, std::string& before) {
        const std::size_t at = FindMark(name, mark);
        // A missing mark leaves the name as it is, so the next mark searches the same text.
        if (at == std::string::npos)
            return false;
        before = name.substr(0, at);
        name.erase(0, at + 1);
        return true;
    };
    std::string before;
    if (split('#', before)) {
        entry.discount = 1;
        entry.originalPrice = Cut(before, SCatalogueEntry::kOriginalPriceSize);
    }
    if (split('^', before)) {
        // A tag text that matches neither brand sets no flag, yet it is still removed from the
        // name.
        entry.brandOne = before == kTagBrandOne ? 1 : entry.brandOne;
        entry.brandTwo = before == kTagBrandTwo ? 1 : entry.brandTwo;
    }
    if (split('&', before))
        entry.festive = before == kTagFestive ? 1 : entry.festive;
    // A '%' in the first byte is part of the name.
    if (FindMark(name, '%') != 0 && split('%', before)) {
        entry.hot = before == kTagHot ? 1 : entry.hot;
        entry.oneYuan = before == kTagOneYuan ? 1 : entry.oneYuan;
        entry.newest = before == kTagNewest ? 1 : entry.newest;
    }
    if (split('@', before)) {
        entry.styleText = Cut(before, SCatalogueEntry::kStyleTextSize);
        // Only the kind changes; the sex the caller derived from the item's own kind stays, and
        // SCatalogueEntry::Read expects exactly that pairing.
        if (before == kStylePill)
            entry.kind = kPillKind;
    }
    entry.name = Cut(name, SCatalogueEntry::kNameSize);
}

void CItemInfoMgr::SendPageRequest(std::uint16_t id, std::uint32_t page)
{
    // Without a handler the request is dropped silently. The number sent is a page for the page
    // requests and a version for the item info request.
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    if (!net)
        return;
    CMsg request;
    request.ID(id);
    request.WriteU32(int(page));
    net->Send(&request, true, 0);
}

void CItemInfoMgr::ClearEntries()
{
    // The lists go first, because they point at the entries that the two vectors are about to
    // free.
    ClearLists();
    m_plainEntries.clear();
    m_setEntries.clear();
}

void CItemInfoMgr::LoadCaches()
{
    const auto bytes = ReadCheckedCache(m_cacheFolder + kItemCacheName);
    std::int32_t marker = 0;
    std::uint32_t version = 0, count = 0;
    // The reader refers to the bytes above, which therefore have to stay alive until the records
    // are loaded.
    ByteReader in = bytes ? ByteReader(bytes->data(), bytes->size()) : ByteReader();
    const bool header = bytes && in.ReadI32(marker) && in.ReadU32(version) && in.ReadU32(count);
    // The count must fill the file exactly; anything else is no cache.
    if (!header || marker != 1 || in.Remaining() != std::size_t(count) * SCatalogueEntry::kRecordSize ||
        !LoadItemRecords(in, count)) {
        // Nothing was loaded, so the version already held is sent.
        SendPageRequest(kMsgItemInfoReq, m_version);
        return;
    }
    // Taken over only once every record has loaded. Otherwise the server's answer could match a
    // version whose entries are not held, and no download would follow.
    m_version = version;
    m_cacheMarker = 1;
    // The set cache fills members into sets that already exist, so it comes after the item
    // records. If it is unusable, the members are requested from page 0, with that page counted as
    // the first.
    if (!ApplySetCache()) {
        m_setPages = 1;
        SendPageRequest(kMsgSetInfoReq, 0);
    }
    SendPageRequest(kMsgItemInfoReq, m_version);
}

bool CItemInfoMgr::LoadItemRecords(ByteReader& in, std::uint32_t count)
{
    std::vector<std::uint8_t> record;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The caller has matched the count to the file's size, so each record is expected to be
        // there.
        if (!TakeRecord(in, SCatalogueEntry::kRecordSize, record))
            break;
        ByteReader fields(record.data(), record.size());
        std::uint32_t kind = 0;
        // The kind lies behind the entry key and the item id, 4 bytes each. It decides which type
        // to create, and the reader then goes back to the record's start.
        fields.Seek(8);
        fields.ReadU32(kind);
        fields.Seek(0);
        if (IsSetKind(kind)) {
            auto set = std::make_unique<SCatalogueSet>();
            if (!set->Read(fields)) {
                // One bad record discards those already loaded, so a cache is taken whole or not
                // at all.
                ClearEntries();
                return false;
            }
            m_setEntries.push_back(std::move(set));
        } else {
            auto entry = std::make_unique<SCatalogueEntry>();
            if (!entry->Read(fields)) {
                ClearEntries();
                return false;
            }
            m_plainEntries.push_back(std::move(entry));
        }
    }
    return true;
}

bool CItemInfoMgr::ApplySetCache()
{
    const auto bytes = ReadCheckedCache(m_cacheFolder + kSetCacheName);
    if (!bytes)
        return false;
    ByteReader in(bytes->data(), bytes->size());
    std::uint32_t count = 0;
    // This also bounds the allocation below, since the count cannot exceed what the file holds.
    if (!in.ReadU32(count) || in.Remaining() != std::size_t(count) * SCatalogueSet::kRecordSize)
        return false;
    // Every record is checked before any is applied.
    struct Record {
        std::uint32_t setId = 0;
        std::array<SCatalogueMember, SCatalogueSet::kMembers> members;
    };
    std::vector<Record> records(count);
    std::vector<std::uint8_t> bytesOfRecord;
    for (Record& r : records) {
        TakeRecord(in, SCatalogueSet::kRecordSize, bytesOfRecord);
        ByteReader fields(bytesOfRecord.data(), bytesOfRecord.size());
        fields.ReadU32(r.setId);
        for (SCatalogueMember& m : r.members) {
            std::string name;
            if (!fields.ReadU32(m.itemId) || !fields.ReadU32(m.count) ||
                !ReadTextField(fields, SCatalogueMember::kFileNameSize, name))
                return false;
            // The field in the file and the name in memory have separate sizes, so the text is cut
            // again to the latter.
            m.name = Cut(name, SCatalogueMember::kNameSize);
        }
    }
    // A set id that no entry has is passed over, and several entries selling the same set each
    // receive the members.
    for (const Record& r : records)
        for (auto& set : m_setEntries)
            if (set->itemId == r.setId)
                set->members = r.members;
    return true;
}

void CItemInfoMgr::SaveItemCache()
{
    // The header is marker, version and count, unscrambled, just as LoadCaches reads it. Sets are
    // written here as plain entries; their members go to the set cache.
    ByteWriter out;
    out.WriteI32(1);
    out.WriteU32(m_version);
    out.WriteU32(std::uint32_t(m_plainEntries.size() + m_setEntries.size()));
    const auto write = [&](const SCatalogueEntry& e) {
        ByteWriter record;
        e.Write(record);
        AppendScrambled(out, record);
    };
    for (const auto& e : m_plainEntries)
        write(*e);
    for (const auto& s : m_setEntries)
        write(*s);
    m_cacheMarker = 1;
    WriteCheckedCache(m_cacheFolder + kItemCacheName, out.Take());
}

void CItemInfoMgr::SaveSetCache()
{
    ByteWriter out;
    out.WriteU32(std::uint32_t(m_setEntries.size()));
    // Sets still without members are written too, so the count in the header matches the records.
    for (const auto& s : m_setEntries) {
        ByteWriter record;
        record.WriteU32(s->itemId);
        for (const SCatalogueMember& m : s->members) {
            record.WriteU32(m.itemId);
            record.WriteU32(m.count);
            record.WriteFixedString(m.name, SCatalogueMember::kFileNameSize);
        }
        AppendScrambled(out, record);
    }
    m_cacheMarker = 1;
    WriteCheckedCache(m_cacheFolder + kSetCacheName, out.Take());
}

void CItemInfoMgr::LoadDescriptions()
{
    // Texts for ids already known are replaced, and the others stay.
    for (auto& [id, text] : ReadDescriptions())
        m_descriptions[id] = std::move(text);
}

std::unordered_map<std::uint32_t, std::string> CItemInfoMgr::ReadDescriptions()
{
    // The archive folder is shared state, so it is saved here and put back as soon as both files
    // are read, before any return.
    const std::string folder = GetArcFolder();
    SetArcFolder("Datas.bin");
    const std::string index = ReadWholePackFile("proifo.idx");
    const std::string texts = ReadWholePackFile("proifo.dat");
    SetArcFolder(folder);
    std::unordered_map<std::uint32_t, std::string> descriptions;
    ByteReader ids(index.data(), index.size());
    std::uint32_t count = 0;
    // Both files must hold what the index says; otherwise nothing is read.
    if (!ids.ReadU32(count) || ids.Remaining() != std::size_t(count) * 4 ||
        texts.size() < std::size_t(count) * kDescriptionSize)
        return descriptions;
    ByteReader in(texts.data(), texts.size());
    // The two files are parallel: the id at position i belongs to the text at i *
    // kDescriptionSize. If an id occurs twice, the later text wins.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        std::string text;
        ids.ReadU32(id);
        in.ReadFixedString(text, kDescriptionSize);
        descriptions[id] = Cut(text, kDescriptionSize);
    }
    return descriptions;
}

void CItemInfoMgr::OnItemInfoAck(CMsg& message)
{
    LoadDescriptions();
    // Reading from a reset copy starts at the payload's beginning and leaves the caller's message
    // where it was.
    CMsg copy(message);
    copy.Clear();
    ByteReader in = game_msg::PayloadOf(copy);
    std::uint32_t current = 0, unused = 0, pending = 0;
    if (!(in.ReadU32(current) && in.ReadU32(unused) && in.ReadU32(pending) && in.ReadU32(unused)))
        return;
    // Compared before the version is overwritten. Same version: just rebuild. New version with
    // nothing pending: save under the new number, then rebuild. New version with entries pending:
    // download them first.
    const bool changed = current != m_version;
    m_version = current;
    if (changed && pending != 0) {
        // The lists are rebuilt when the download ends.
        m_downloading = true;
        // Counts the pages asked for, which also makes it the number of the next page, since pages
        // start at 0.
        m_itemPages = 1;
        SendPageRequest(kMsgItemPageReq, 0);
        return;
    }
    if (changed)
        SaveItemCache();
    RebuildLists();
}

void CItemInfoMgr::OnItemPage(CMsg& message)
{
    CMsg copy(message);
    copy.Clear();
    ByteReader in = game_msg::PayloadOf(copy);
    std::uint32_t count = 0;
    std::uint8_t more = 0;
    if (!(in.ReadU32(count) && in.ReadU8(more)))
        return;
    // Entries are about to be replaced and withdrawn: no list may keep
    // pointing at them until the next rebuild.
    ClearLists();
    bool whole = true;
    for (std::uint32_t i = 0; i < count && whole; ++i) {
        SCatalogueEntry e;
        std::uint8_t action = 0;
        std::string received;
        whole = in.ReadU32(e.entryKey) && in.ReadU8(action);
        // A withdrawn entry, action 0, consists of its key and action alone, so reading further
        // fields would run into the next entry.
        if (whole && action != 0)
            whole = in.ReadU32(e.itemId) && in.ReadU8(e.currency) && in.ReadU32(e.price) && in.ReadCString(received) &&
                    in.ReadU32(e.count) && in.ReadU32(e.days) && in.ReadU32(e.levelLimit);
        if (!whole)
            break;
        // Both vectors are searched because an entry may return under the same key as the other
        // type. Removing the old one before adding keeps each key single.
        const auto sameKey = [&](const auto& held) { return held->entryKey == e.entryKey; };
        if (auto it = std::find_if(m_plainEntries.begin(), m_plainEntries.end(), sameKey); it != m_plainEntries.end())
            m_plainEntries.erase(it);
        if (auto it = std::find_if(m_setEntries.begin(), m_setEntries.end(), sameKey); it != m_setEntries.end())
            m_setEntries.erase(it);
        if (action == 0)
            continue;
        // Kind and sex come from the id before the marks are applied, because a style text may
        // then replace the kind, and that final kind decides between set and plain entry.
        e.kind = ItemKind(e.itemId);
        e.sex = SexOfKind(e.kind);
        ApplyTagMarks(e, received);
        if (IsSetKind(e.kind)) {
            auto set = std::make_unique<SCatalogueSet>();
            // Copies just the entry part; the members stay empty until the set pages bring them.
            static_cast<SCatalogueEntry&>(*set) = e;
            m_setEntries.push_back(std::move(set));
        } else {
            m_plainEntries.push_back(std::make_unique<SCatalogueEntry>(e));
        }
    }
    if (!whole || (more != 0 && m_itemPages >= kMaxPages)) {
        // A broken or endless download: keep what came, write no cache, so
        // the next visit asks again.
        m_downloading = false;
        RebuildLists();
        return;
    }
    if (more != 0) {
        // Sends the current value and then raises it: after page 0 the counter is 1, so page 1 is
        // requested and the counter becomes 2.
        SendPageRequest(kMsgItemPageReq, m_itemPages++);
        return;
    }
    m_downloading = false;
    SaveItemCache();
    // Sets replaced by the download have lost their members, so these are fetched again. The lists
    // stay empty until OnSetInfoAck rebuilds them.
    m_setPages = 1;
    SendPageRequest(kMsgSetInfoReq, 0);
}

void CItemInfoMgr::OnSetInfoAck(CMsg& message)
{
    CMsg copy(message);
    copy.Clear();
    ByteReader in = game_msg::PayloadOf(copy);
    std::uint32_t page = 0, count = 0;
    std::uint8_t more = 0;
    if (!(in.ReadU32(page) && in.ReadU32(count) && in.ReadU8(more)))
        return;
    // The next page follows from the number in the answer, while m_setPages separately counts the
    // answers against the limit.
    m_setPage = page;
    bool whole = true;
    for (std::uint32_t i = 0; i < count && whole; ++i) {
        std::uint32_t setId = 0;
        std::uint8_t unused = 0;
        std::array<SCatalogueMember, SCatalogueSet::kMembers> members;
        whole = in.ReadU32(setId) && in.ReadU8(unused);
        for (SCatalogueMember& m : members) {
            std::string name;
            // Once a read has failed, the remaining members are not read, and the set is left
            // unchanged below.
            whole = whole && in.ReadU32(m.itemId) && in.ReadU32(m.count) && in.ReadCString(name);
            m.name = Cut(name, SCatalogueMember::kNameSize);
        }
        if (!whole)
            break;
        // Members are replaced in place and no entry is freed, so the lists need no clearing here.
        for (auto& set : m_setEntries)
            if (set->itemId == setId)
                set->members = members;
    }
    if (!whole || (more != 0 && m_setPages >= kMaxPages)) {
        // Sets already updated keep their new members, but the set cache is not written from an
        // incomplete download.
        RebuildLists();
        return;
    }
    if (more != 0) {
        m_setPage = page + 1;
        ++m_setPages;
        SendPageRequest(kMsgSetInfoReq, m_setPage);
        return;
    }
    SaveSetCache();
    RebuildLists();
}
