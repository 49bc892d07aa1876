/*
 * Keeps the known players' records in a linked list with a name index beside it, and applies
 * server messages to both. OnMessage picks a handler by id; the handlers decode the fields, find
 * records through the index and enter new ones through Enter or, for the user list, directly
 * through Settle. The local player is a raw pointer into the same list, so removing or clearing
 * records must drop that pointer, the index entries and the room's seats as well. Names compare
 * without regard to ASCII case. NodePool is a memory resource that cuts small nodes from larger
 * blocks.
 */
#include "game/PlayerMgr.h"

#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/ItemSlotList.h"
#include "game/RoomState.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <sanitizer/asan_interface.h>

namespace {

// The clothing slots that have default items: face, hair, coat, trousers,
// hands, shoes.
constexpr int kDressedSlots = 6;
// One look id per dressed slot counts up from these: slot 5 gives 900006 for a man and 900012 for
// a woman, so the two ranges do not overlap.
constexpr std::int32_t kMenDefaultLook = 900001, kWomenDefaultLook = 900007;
// 2001 lists the active items' bag slots in this kind order.
constexpr std::array<int, SUserInfo::kActiveKinds> kActiveSlotOrder = {0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 13};
// 2001 carries the base look of hair, coat, trousers and shoes only.
constexpr std::array<int, 4> kSentBaseLook = {1, 2, 3, 5};

} // namespace

// Within the dressed slots, 0 and 4 have no default item, nor has slot 3 for a woman; the kNoItem
// returned there lets SetDefaultDress fall back to the base look.
std::int32_t SUserInfo::DefaultWornItem(int slot, bool man)
{
    switch (slot) {
    case 1: return man ? 2016 : 2013;
    case 2: return man ? 2017 : 2014;
    case 3: return man ? 2018 : kNoItem;
    case 5: return man ? 2019 : 2015;
    default: return kNoItem;
    }
}

// Needs sex and wornSlots set beforehand. A slot holding anything but kDefaultWornSlot becomes
// kNoItem here; OnPlayerInfo later fills in the code of the owned item that the bag slot points
// to.
void SUserInfo::WearFromSlots()
{
    for (int slot = 0; slot < kAvatarSlots; ++slot)
        wornItems[std::size_t(slot)] =
            wornSlots[std::size_t(slot)] == kDefaultWornSlot ? DefaultWornItem(slot, sex != 0) : kNoItem;
}

namespace {

// A character's length at `i`, as gbk::CharLength gives it, inline: names
// are walked a byte at a time for every lookup.
std::size_t CharAt(const std::string& text, std::size_t i)
{
    // A lead byte at the very end counts as a single-byte character, so SameName's look at the
    // byte after it stays inside the text.
    return gbk::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Letter case aside, as gbk::ToLowerAscii compares, without building the
// lowered copies: the channel's list looks every name up among hundreds.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size();) {
        // Stepping by whole characters keeps a trail byte that happens to be a letter from being
        // folded: 0x81 0x41 and 0x81 0x61 are two different characters, though their second bytes
        // are 'A' and 'a'.
        const std::size_t n = CharAt(a, i);
        if (n == 1) {
            if (LowerAscii(a[i]) != LowerAscii(b[i]))
                return false;
        } else if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
            return false;
        }
        i += n;
    }
    return true;
}

void ReadArray(ByteReader& in, std::array<std::int32_t, SUserInfo::kAvatarSlots>& a)
{
    for (std::int32_t& v : a)
        in.ReadI32(v);
}

void WriteArray(ByteWriter& out, const std::array<std::int32_t, SUserInfo::kAvatarSlots>& a)
{
    for (std::int32_t v : a)
        out.WriteI32(v);
}

} // namespace

// The base look is completed before the worn items because an empty worn slot copies it. A man
// with nothing in slot 1 gets 900002 in both; a base look already present is kept and worn
// instead.
void SUserInfo::SetDefaultDress()
{
    const std::int32_t first = sex != 0 ? kMenDefaultLook : kWomenDefaultLook;
    for (int slot = 0; slot < kDressedSlots; ++slot) {
        if (baseLook[slot] == kNoItem)
            baseLook[slot] = first + slot;
        if (wornItems[slot] == kNoItem)
            wornItems[slot] = baseLook[slot];
    }
}

// The order of these reads is the record's layout, and Write has to repeat it exactly. The fields
// go straight into this object, so a false result can leave it partly overwritten; a caller that
// needs the old values must read into a copy.
bool SUserInfo::Read(ByteReader& in)
{
    in.ReadFixedString(nickname, kNameSize);
    in.ReadU8(sex);
    in.ReadU8(marriageState);
    in.ReadFixedString(coupleName, kNameSize);
    for (std::uint8_t* b : {&coupleStyle, &age, &privacyFlag1, &privacyFlag2, &detailsPublic, &skinColour, &team,
                            &readyState, &inputKind})
        in.ReadU8(*b);
    ReadArray(in, baseLook);
    for (std::uint32_t* v : {&level, &experience, &gamesPlayed, &wins, &draws, &losses, &charmCount, &perfectTotal,
                             &goodTotal, &badTotal, &missTotal, &gCoins, &mCoins, &privity, &profileNumberA,
                             &profileNumberB})
        in.ReadU32(*v);
    in.ReadFixedString(familyName, kFamilyTextSize);
    in.ReadU16(familyId);
    in.ReadU8(familyPosition);
    in.ReadU32(familyContribution);
    in.ReadU8(inFamily);
    in.ReadFixedString(familyNote, kFamilyTextSize);
    in.ReadU32(lotteryTickets);
    in.ReadFixedString(address, kAddressSize);
    ReadArray(in, wornItems);
    in.ReadI32(bodyShape);
    in.ReadI32(roomNumber);
    in.ReadU32(smallSpeakerCount);
    in.ReadU32(mvpGrade);
    in.ReadFixedString(city, kCitySize);
    in.ReadFixedString(qqNumber, kNumberSize);
    in.ReadFixedString(longText, kLongTextSize);
    in.ReadFixedString(constellation, kConstellationSize);
    for (std::uint8_t* b : {&isFriend, &inUserList, &bagExpansion1, &bagExpansion2})
        in.ReadU8(*b);
    in.ReadI32(leaderboardRank);
    for (std::uint32_t* v : {&bigSpeakerCount, &styleCount100070, &styleCount100072, &styleCount100071, &pPoints})
        in.ReadU32(*v);
    // Stored in array order, slot then code, unlike the player message, which sends the slots
    // alone and in kActiveSlotOrder.
    for (SActiveItem& item : activeItems) {
        in.ReadU16(item.slot);
        in.ReadI32(item.code);
    }
    for (std::int16_t& slot : wornSlots)
        in.ReadI16(slot);
    in.ReadU8(isBlacklisted);
    in.ReadU8(roomPose);
    for (std::uint32_t* v : {&danGrade, &danPoints, &weeklyScore, &weeklyWinValue, &weeklyGameValue})
        in.ReadU32(*v);
    in.ReadI32(bestScore);
    in.ReadU16(medalBits);
    for (std::uint32_t* v : {&onlineMinutes, &nextAwardMinutes, &companionMinutes})
        in.ReadU32(*v);
    in.ReadU8(actorAction);
    in.ReadU8(actorFlag);
    for (std::uint32_t& v : actorValues)
        in.ReadU32(v);
    in.ReadU8(onlineTimeUnknown);
    in.ReadU32(currentOnlineMinutes);
    return in.Ok();
}

// The brace lists must name the fields in the same order as those in Read: two swapped names of
// equal width would still compile, and would exchange their values on the next load.
bool SUserInfo::Write(ByteWriter& out) const
{
    out.WriteFixedString(nickname, kNameSize);
    out.WriteU8(sex);
    out.WriteU8(marriageState);
    out.WriteFixedString(coupleName, kNameSize);
    for (std::uint8_t b : {coupleStyle, age, privacyFlag1, privacyFlag2, detailsPublic, skinColour, team, readyState,
                           inputKind})
        out.WriteU8(b);
    WriteArray(out, baseLook);
    for (std::uint32_t v : {level, experience, gamesPlayed, wins, draws, losses, charmCount, perfectTotal, goodTotal,
                            badTotal, missTotal, gCoins, mCoins, privity, profileNumberA, profileNumberB})
        out.WriteU32(v);
    out.WriteFixedString(familyName, kFamilyTextSize);
    out.WriteU16(familyId);
    out.WriteU8(familyPosition);
    out.WriteU32(familyContribution);
    out.WriteU8(inFamily);
    out.WriteFixedString(familyNote, kFamilyTextSize);
    out.WriteU32(lotteryTickets);
    out.WriteFixedString(address, kAddressSize);
    WriteArray(out, wornItems);
    out.WriteI32(bodyShape);
    out.WriteI32(roomNumber);
    out.WriteU32(smallSpeakerCount);
    out.WriteU32(mvpGrade);
    out.WriteFixedString(city, kCitySize);
    out.WriteFixedString(qqNumber, kNumberSize);
    out.WriteFixedString(longText, kLongTextSize);
    out.WriteFixedString(constellation, kConstellationSize);
    for (std::uint8_t b : {isFriend, inUserList, bagExpansion1, bagExpansion2})
        out.WriteU8(b);
    out.WriteI32(leaderboardRank);
    for (std::uint32_t v : {bigSpeakerCount, styleCount100070, styleCount100072, styleCount100071, pPoints})
        out.WriteU32(v);
    for (const SActiveItem& item : activeItems) {
        out.WriteU16(item.slot);
        out.WriteI32(item.code);
    }
    for (std::int16_t slot : wornSlots)
        out.WriteI16(slot);
    out.WriteU8(isBlacklisted);
    out.WriteU8(roomPose);
    for (std::uint32_t v : {danGrade, danPoints, weeklyScore, weeklyWinValue, weeklyGameValue})
        out.WriteU32(v);
    out.WriteI32(bestScore);
    out.WriteU16(medalBits);
    for (std::uint32_t v : {onlineMinutes, nextAwardMinutes, companionMinutes})
        out.WriteU32(v);
    out.WriteU8(actorAction);
    out.WriteU8(actorFlag);
    for (std::uint32_t v : actorValues)
        out.WriteU32(v);
    out.WriteU8(onlineTimeUnknown);
    out.WriteU32(currentOnlineMinutes);
    return out.Ok();
}

CPlayerMgr::CPlayerMgr() = default;
CPlayerMgr::~CPlayerMgr() = default;

// The blocks are returned whole without a look at the free lists, so the pool must outlive each
// container that draws from it. Requests it passed on to new_delete_resource are not among them.
CPlayerMgr::NodePool::~NodePool()
{
    for (std::byte* block : m_blocks)
        std::pmr::new_delete_resource()->deallocate(block, kBlockSize);
}

// Rounds the size up to whole grains and picks the list for it: with a grain of 16, for instance,
// 1 to 16 bytes share the first list and 17 to 32 the second. Null means the request is too large
// or too strictly aligned for the pool; allocation and deallocation both decide by this answer, so
// a piece goes back where it came from.
CPlayerMgr::NodePool::FreeNode** CPlayerMgr::NodePool::FreeList(std::size_t bytes, std::size_t alignment)
{
    if (bytes > kLargest || alignment > alignof(std::max_align_t))
        return nullptr;
    return &m_free[(bytes + kGrain - 1) / kGrain - 1];
}

void* CPlayerMgr::NodePool::do_allocate(std::size_t bytes, std::size_t alignment)
{
    FreeNode** free = FreeList(bytes, alignment);
    if (!free)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    const std::size_t size = (bytes + kGrain - 1) / kGrain * kGrain;
    if (FreeNode* node = *free) {
        // The piece was poisoned when it was freed, so it has to be opened before its next pointer
        // is read.
        ASAN_UNPOISON_MEMORY_REGION(node, size);
        *free = node->next;
        return node;
    }
    // When the rest of the current block is too short, it is left unused and a new block begun;
    // the old one stays in m_blocks and is freed with the pool.
    if (std::size_t(m_end - m_next) < size) {
        // Room is reserved before the block is allocated, so the push_back cannot throw and lose a
        // block nobody owns yet.
        m_blocks.reserve(m_blocks.size() + 1);
        m_next = static_cast<std::byte*>(std::pmr::new_delete_resource()->allocate(kBlockSize));
        m_end = m_next + kBlockSize;
        m_blocks.push_back(m_next);
    }
    void* node = m_next;
    m_next += size;
    return node;
}

void CPlayerMgr::NodePool::do_deallocate(void* p, std::size_t bytes, std::size_t alignment)
{
    FreeNode** free = FreeList(bytes, alignment);
    if (!free) {
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
        return;
    }
    *free = ::new (p) FreeNode{*free};
    // Unusable until it is handed out again: the sanitised build still
    // catches a record used after it was removed or cleared.
    ASAN_POISON_MEMORY_REGION(p, (bytes + kGrain - 1) / kGrain * kGrain);
}

std::size_t CPlayerMgr::NameHash::operator()(const std::string& name) const
{
    // FNV-1a over the lowered name's characters (SameName's equal names hash
    // alike), a double-byte character taken whole and as it is.
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned bytes, so that values from 0x80 up do not turn negative when widened.
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const auto* const end = p + name.size();
    while (p < end) {
        // Both 'A' and 'a' enter the hash as 0x61, while the pair 0x81 0x41 enters as 0x8141 with
        // its second byte left alone. This has to follow the same character rule as SameName, or
        // equal names could land in different buckets.
        std::uint32_t c = *p++;
        if (gbk::IsLeadByte(static_cast<unsigned char>(c)) && p < end)
            c = c << 8 | *p++;
        else if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash = (hash ^ c) * 1099511628211ull;
    }
    return std::size_t(hash);
}

bool CPlayerMgr::NameEqual::operator()(const std::string& a, const std::string& b) const noexcept
{
    return SameName(a, b);
}

CPlayerMgr::List::iterator CPlayerMgr::Find(const std::string& nickname)
{
    return Resolve(m_index.find(nickname), nickname);
}

// An index hit is checked against the record's present name before it is believed; if that
// differs, the list is walked for another holder of the name. A name absent from the index counts
// as unlisted without a walk.
CPlayerMgr::List::iterator CPlayerMgr::Resolve(NameIndex::iterator found, const std::string& nickname)
{
    if (found == m_index.end())
        return m_players.end();
    if (SameName(found->second->nickname, nickname))
        return found->second;
    // A record renamed in place since it was entered.
    for (auto it = m_players.begin(); it != m_players.end(); ++it)
        if (SameName(it->nickname, nickname))
            return it;
    return m_players.end();
}

// Repoints a name that is already a key; such a key keeps its first spelling, which may differ
// from the record's in letter case.
void CPlayerMgr::Index(List::iterator it) { m_index.insert_or_assign(it->nickname, it); }

SUserInfo* CPlayerMgr::FindPlayer(const std::string& nickname)
{
    const auto it = Find(nickname);
    return it == m_players.end() ? nullptr : &*it;
}

// With replace, a listed record is overwritten whole and put first; without it, just the fields
// copied in Enter are refreshed. asLocal also makes the record the local player's.
SUserInfo* CPlayerMgr::AddPlayer(const SUserInfo& record, bool asLocal, bool replace)
{
    return Enter(Find(record.nickname), record, asLocal, replace);
}

// Gives the number of records to step past from the front, or -1 for no fixed place. With a local
// player and a partner in the user list, another player of inputKind 0 gets 2 and so lands behind
// both; with no such partner he gets 1.
int CPlayerMgr::PlaceOf(const SUserInfo& record, bool asLocal)
{
    // The partner and dance-mat players go right after the first record.
    if (m_localPlayer && !asLocal && record.nickname == m_localPlayer->coupleName)
        return 1;
    if (record.inputKind != 0)
        return -1;
    if (m_localPlayer) {
        // A partner whose inUserList is 0 does not count, so the others then go straight after the
        // first record.
        const SUserInfo* partner = FindPlayer(m_localPlayer->coupleName);
        if (partner && partner->inUserList)
            return 2;
    }
    return 1;
}

// Moves the first node of `fresh`, which must not be empty, into the player list; -1 appends it. A
// place beyond the end stops there: place 2 in a list of one record appends as well. The node is
// neither copied nor reallocated, so iterators to it, such as one already in the index, stay
// valid.
CPlayerMgr::List::iterator CPlayerMgr::Settle(List& fresh, int place)
{
    auto where = m_players.end();
    if (place > 0) {
        where = m_players.begin();
        for (int i = 0; i < place && where != m_players.end(); ++i)
            ++where;
    }
    const auto it = fresh.begin();
    m_players.splice(where, fresh, it);
    return it;
}

// Expects `it` to be Find's answer for the record's name, with end() for an unlisted one. A new
// name without replace is entered and returned early; the rest moves, refreshes or overwrites. The
// pointer returned survives later moves, since splicing does not relocate a node.
SUserInfo* CPlayerMgr::Enter(List::iterator it, const SUserInfo& record, bool asLocal, bool replace)
{
    const int place = PlaceOf(record, asLocal);
    if (it == m_players.end() && !replace) {
        // Built with the player list's own allocator because splicing between lists requires equal
        // ones.
        List fresh(m_players.get_allocator());
        fresh.push_back(record);
        const auto entered = Settle(fresh, place);
        Index(entered);
        if (asLocal)
            m_localPlayer = &*entered;
        return &*entered;
    }
    // A listed record is moved to its place, not re-created, and the local
    // player's own record keeps its place at the front.
    if (place > 0 && !(it != m_players.end() && &*it == m_localPlayer)) {
        // The node is taken out before the steps are counted, so only the other records count: in
        // a list A, B, C, moving B to place 2 steps past A and C and puts it last.
        List moving(m_players.get_allocator());
        if (it != m_players.end())
            moving.splice(moving.begin(), m_players, it);
        else
            moving.push_back(record);
        auto where = m_players.begin();
        for (int i = 0; i < place && where != m_players.end(); ++i)
            ++where;
        it = moving.begin();
        m_players.splice(where, moving);
    }

    if (it == m_players.end()) {
        // replace puts a new record first, as it puts a listed one.
        it = m_players.insert(m_players.begin(), record);
    } else if (replace) {
        *it = record;
        m_players.splice(m_players.begin(), m_players, it);
    } else {
        // The record may come from a message that carries few fields, so marks, coins and worn
        // items are left alone, and a negative room number does not wipe out the known one.
        it->inUserList = record.inUserList;
        it->sex = record.sex;
        it->level = record.level;
        if (record.roomNumber >= 0)
            it->roomNumber = record.roomNumber;
        it->activeItems[SUserInfo::kBadge].code = record.activeItems[SUserInfo::kBadge].code;
        it->leaderboardRank = record.leaderboardRank;
        it->familyId = record.familyId;
        it->familyName = record.familyName;
    }
    // Needed for a listed record too: Find may have reached it by walking past an outdated index
    // entry, and this points the name at the right record again.
    Index(it);
    if (asLocal)
        m_localPlayer = &*it;
    return &*it;
}

// Whatever refers to the record has to let go of it before the node is erased: the local player
// pointer, the room's seats and the index entry. An unknown name changes nothing.
void CPlayerMgr::RemovePlayer(const std::string& nickname)
{
    const auto it = Find(nickname);
    if (it == m_players.end())
        return;
    if (&*it == m_localPlayer)
        m_localPlayer = nullptr;
    if (CRoomState* room = CRoomState::GetInstance())
        room->EmptySeatsOf(*it);
    // The entry under the present name is erased only when it leads to this very record. After a
    // rename in place the entry sits under an older name, and the whole index is searched for it
    // by iterator.
    if (const auto key = m_index.find(it->nickname); key != m_index.end() && key->second == it)
        m_index.erase(key);
    else
        std::erase_if(m_index, [&](const auto& entry) { return entry.second == it; });
    m_players.erase(it);
}

// The seats are emptied while the records still exist; the index and the local player pointer are
// reset because both point into the list.
void CPlayerMgr::Clear()
{
    if (CRoomState* room = CRoomState::GetInstance())
        room->EmptySeats();
    m_players.clear();
    m_index.clear();
    m_localPlayer = nullptr;
}

// Spends one of the local player's active speaker and, independently, one of his active message
// style. An active item of another code is left as it is, and without a local player nothing
// happens.
void CPlayerMgr::UseLoudspeaker()
{
    SUserInfo* local = m_localPlayer;
    if (!local)
        return;
    const auto use = [](std::uint32_t& count, SActiveItem& item) {
        // The test keeps the unsigned count from wrapping below 0. Going from 1 to 0 also clears
        // the active item, as does a count that was 0 already.
        if (count > 0)
            --count;
        if (count == 0)
            item = SActiveItem{};
    };
    SActiveItem& speaker = local->activeItems[SUserInfo::kLoudspeaker];
    if (speaker.code == SUserInfo::kSmallSpeakerItem)
        use(local->smallSpeakerCount, speaker);
    else if (speaker.code == SUserInfo::kBigSpeakerItem)
        use(local->bigSpeakerCount, speaker);
    SActiveItem& style = local->activeItems[SUserInfo::kMessageStyle];
    if (style.code == SUserInfo::kStyle100070)
        use(local->styleCount100070, style);
    else if (style.code == SUserInfo::kStyle100071)
        use(local->styleCount100071, style);
    else if (style.code == SUserInfo::kStyle100072)
        use(local->styleCount100072, style);
}

void CPlayerMgr::OnMessage(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    switch (message.GetID()) {
    case kMsgPlayerInfoAck: OnPlayerInfo(in); break;
    case kMsgUserListAck: OnUserList(in); break;
    // The friend and black list answers share their layouts, so one handler serves both and the
    // flag tells which mark to change.
    case kMsgFriendListAck: OnListAck(in, true); break;
    case kMsgBlackListAck: OnListAck(in, false); break;
    case kMsgFriendAddAck: OnAddAck(in, true); break;
    case kMsgBlackAddAck: OnAddAck(in, false); break;
    case kMsgFriendDelAck: OnDelAck(in, true); break;
    case kMsgBlackDelAck: OnDelAck(in, false); break;
    default: break;
    }
}

// Follows the order of the player message, not that of SUserInfo::Read: mvpGrade comes before
// perfectTotal here, and danPoints before danGrade. Nothing is checked on the way, so the caller
// must test in.Ok() before it uses the record.
void ReadPlayerRecordFields(ByteReader& in, SUserInfo& r)
{
    using namespace game_msg;
    r.sex = U8(in);
    r.marriageState = U8(in);
    r.coupleName = Text(in, SUserInfo::kNameSize);
    r.coupleStyle = U8(in);
    r.inputKind = U8(in);
    for (std::uint32_t* v : {&r.level, &r.experience, &r.gamesPlayed, &r.wins, &r.draws, &r.losses, &r.charmCount,
                             &r.mvpGrade, &r.perfectTotal, &r.goodTotal, &r.badTotal, &r.missTotal, &r.gCoins,
                             &r.mCoins})
        *v = U32(in);
    r.bagExpansion1 = U8(in);
    r.bagExpansion2 = U8(in);
    r.pPoints = U32(in);
    r.bodyShape = I32(in);
    r.skinColour = U8(in);
    // Through the order table the eighth slot sent goes to kind 10 and the ninth to kind 7.
    for (int kind : kActiveSlotOrder)
        r.activeItems[std::size_t(kind)].slot = U16(in);
    r.leaderboardRank = I32(in);
    // Only slots are sent, so a code left from an earlier answer would outlive the emptied slot
    // without this.
    if (r.activeItems[5].slot == kNoSlot)
        r.activeItems[5].code = 0;
    // This byte is not kept, but it must be consumed for the reads after it to stay in step.
    U8(in);
    for (int slot : kSentBaseLook)
        r.baseLook[std::size_t(slot)] = I32(in);
    for (int slot = 0; slot < SUserInfo::kAvatarSlots; ++slot)
        r.wornSlots[std::size_t(slot)] = I16(in);
    // Has to come after both sex and wornSlots, from which it works, and before OnPlayerInfo fills
    // in the bag items, which it would erase.
    r.WearFromSlots();
    r.familyName = Text(in, SUserInfo::kFamilyTextSize);
    r.familyId = U16(in);
    r.familyPosition = U8(in);
    r.familyContribution = U32(in);
    r.inFamily = U8(in);
    r.familyNote = Text(in, SUserInfo::kFamilyTextSize);
    // Waits for inFamily, which arrives after the id; a player without a family gets 0xFFFF
    // whatever id was sent.
    if (r.inFamily == 0)
        r.familyId = 0xFFFF;
    for (std::uint32_t* v : {&r.danPoints, &r.danGrade, &r.weeklyScore, &r.weeklyWinValue, &r.weeklyGameValue})
        *v = U32(in);
    r.bestScore = I32(in);
    r.medalBits = U16(in);
    r.lotteryTickets = U32(in);
}

// A first value other than 0 ends the handling. A listed player is overwritten where he stands,
// keeping his place in the list; an unlisted one is entered at the front as the local player, and
// his family's information is requested if he has a family name.
void CPlayerMgr::OnPlayerInfo(ByteReader& in)
{
    using namespace game_msg;
    if (I32(in) != 0)
        return;
    const std::string nickname = Text(in, SUserInfo::kNameSize);
    SUserInfo* listed = FindPlayer(nickname);
    // Read into a copy: a message cut short changes nothing.
    SUserInfo r = listed ? *listed : SUserInfo{};
    r.nickname = nickname;
    ReadPlayerRecordFields(in, r);
    // Passes over 32 bytes that are not kept, to reach the online time.
    in.Skip(8 * 4);
    r.onlineTimeUnknown = U8(in);
    r.currentOnlineMinutes = U32(in);
    if (!in.Ok())
        return;

    // Done before the bag is consulted, so a worn bag slot with no match in the item list shows
    // the base look instead of staying empty.
    r.SetDefaultDress();
    if (const CItemSlotList* items = CItemSlotList::GetInstance()) {
        for (const SItemSlot& item : items->Items()) {
            for (int slot = 0; slot < SUserInfo::kAvatarSlots; ++slot) {
                // A negative value names no bag slot. The sign is tested before the cast because
                // -1 would otherwise become 65535 and could match an item in that slot.
                if (r.wornSlots[std::size_t(slot)] >= 0 && std::uint16_t(r.wornSlots[std::size_t(slot)]) == item.slot) {
                    r.wornItems[std::size_t(slot)] = item.itemCode;
                    break;
                }
            }
        }
    }
    if (listed) {
        *listed = r;
        return;
    }
    const SUserInfo* entered = AddPlayer(r, true, true);
    if (!entered->familyName.empty()) {
        if (CGameNetHandler* net = CGameNetHandler::GetInstance()) {
            CMsg request;
            request.ID(kMsgFamilyInfoReq);
            request << entered->familyName;
            net->Send(&request, true, 0);
        }
    }
}

// Entries take effect one at a time, so a list cut short keeps the players read before the cut,
// unlike OnPlayerInfo. A count of 0 or less adds nobody.
void CPlayerMgr::OnUserList(ByteReader& in)
{
    using namespace game_msg;
    const std::int32_t count = I32(in);
    U8(in);
    // One record for every entry: each sets all the fields it carries.
    SUserInfo entry;
    for (std::int32_t i = 0; i < count; ++i) {
        // Into the name's own buffer, not through a copy made for it.
        in.ReadCString(entry.nickname, SUserInfo::kNameSize - 1);
        entry.level = U32(in);
        entry.sex = U8(in);
        entry.inputKind = U8(in);
        entry.roomNumber = I32(in);
        entry.activeItems[SUserInfo::kBadge].code = I32(in);
        entry.inUserList = 1;
        if (!in.Ok())
            return;
        // A new player's record is made before the index is looked at, so
        // that one look enters him too; a listed player's goes unused.
        const int place = PlaceOf(entry, false);
        List fresh(m_players.get_allocator());
        fresh.push_back(entry);
        // Looks up and inserts in one step: an unused name gets the iterator of the fresh node,
        // which stays valid when Settle splices that node into the player list.
        const auto [slot, entered] = m_index.try_emplace(entry.nickname, fresh.begin());
        if (!entered) {
            if (const auto listed = Resolve(slot, entry.nickname); listed != m_players.end()) {
                // A listed player is updated where he stands, without the move Enter might make,
                // and the room number is taken even when negative.
                listed->level = entry.level;
                listed->sex = entry.sex;
                listed->roomNumber = entry.roomNumber;
                listed->activeItems[SUserInfo::kBadge].code = entry.activeItems[SUserInfo::kBadge].code;
                listed->inUserList = 1;
                continue;
            }
            // The key was outdated: no record bears this name any more, so it is handed to the new
            // player's node.
            slot->second = fresh.begin();
        }
        Settle(fresh, place);
    }
}

// The two marks exclude each other, so setting one clears the other. A player not yet listed gets
// a record with just his name, so that the mark has a place to live until more is known of him.
void CPlayerMgr::MarkListed(const std::string& nickname, bool friendList)
{
    SUserInfo* listed = FindPlayer(nickname);
    if (!listed) {
        SUserInfo entry;
        entry.nickname = nickname;
        listed = AddPlayer(entry, false, false);
    }
    listed->isFriend = friendList ? 1 : 0;
    listed->isBlacklisted = friendList ? 0 : 1;
}

// Marks are only set here: a player absent from the answer keeps the mark he had, and names read
// before a cut stay marked.
void CPlayerMgr::OnListAck(ByteReader& in, bool friendList)
{
    using namespace game_msg;
    if (I32(in) != 0)
        return;
    const std::int32_t count = I32(in);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string nickname = Text(in, SUserInfo::kNameSize);
        if (!in.Ok())
            return;
        MarkListed(nickname, friendList);
    }
}

// The name comes ahead of the status, the reverse of OnListAck, so it has to be read even when the
// status refuses.
void CPlayerMgr::OnAddAck(ByteReader& in, bool friendList)
{
    using namespace game_msg;
    const std::string nickname = Text(in, SUserInfo::kNameSize);
    if (I32(in) != 0 || !in.Ok())
        return;
    MarkListed(nickname, friendList);
}

// Clears the one mark and keeps the record, which may still serve the user list; a name that is
// not listed creates nothing.
void CPlayerMgr::OnDelAck(ByteReader& in, bool friendList)
{
    using namespace game_msg;
    const std::string nickname = Text(in, SUserInfo::kNameSize);
    if (I32(in) != 0 || !in.Ok())
        return;
    if (SUserInfo* listed = FindPlayer(nickname))
        (friendList ? listed->isFriend : listed->isBlacklisted) = 0;
}
