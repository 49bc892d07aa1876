/*
 * Every player the client knows of, one record per nickname (letter case
 * aside), in the order of the lobby's user list: the local player, the
 * partner, dance-mat players, then the others as they arrived. Records stay
 * where they are while listed: entering a player again refreshes or moves
 * the listed record, never frees it, so the room seats and the local-player
 * pointer keep pointing at live records. Only RemovePlayer and Clear free a
 * record, and they first empty the room seats the freed records occupy:
 * the server selection clears the list without leaving the room first. A
 * message whose fields run past its end changes only what was read whole
 * before the end.
 */
#pragma once

#include "System/Singleton.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

class ByteReader;
class ByteWriter;
class CMsg;

inline constexpr std::int32_t kNoItem = 0x7FFFFFFF;
inline constexpr std::uint16_t kNoSlot = 0xFFFF;

struct SActiveItem {
    std::uint16_t slot = kNoSlot;
    std::int32_t code = kNoItem;
};

struct SUserInfo {
    // Text fields, NUL included.
    static constexpr std::size_t kNameSize = 17, kFamilyTextSize = 260, kAddressSize = 260, kCitySize = 13,
                                 kNumberSize = 13, kLongTextSize = 401, kConstellationSize = 7;
    static constexpr int kAvatarSlots = 11, kActiveKinds = 14;
    // Active item kinds.
    static constexpr int kTitle = 0, kBadge = 1, kMessageStyle = 2, kLoudspeaker = 3;
    // wornSlots: -1 nothing worn, -2 the slot's built-in default item.
    static constexpr std::int16_t kNoWornSlot = -1, kDefaultWornSlot = -2;
    // The counted items: the loudspeakers and the three message styles.
    static constexpr std::int32_t kSmallSpeakerItem = 100000, kBigSpeakerItem = 100140;
    static constexpr std::int32_t kStyle100070 = 100070, kStyle100071 = 100071, kStyle100072 = 100072;
    // The record's bytes: its fields in order at their widths, texts in their fields.
    static constexpr std::size_t kSize = 1632;

    // The built-in item of a worn slot marked -2, by sex; none for the slots
    // without one.
    static std::int32_t DefaultWornItem(int slot, bool man);
    // The worn items as the worn slots give them: a slot's built-in default
    // or nothing (the items in the bag come from the item list).
    void WearFromSlots();

    std::string nickname;
    std::uint8_t sex = 0;
    std::uint8_t marriageState = 0;
    std::string coupleName;
    std::uint8_t coupleStyle = 0;
    std::uint8_t age = 0;
    std::uint8_t privacyFlag1 = 1;
    std::uint8_t privacyFlag2 = 1;
    std::uint8_t detailsPublic = 0;
    std::uint8_t skinColour = 0;
    std::uint8_t team = 0;
    std::uint8_t readyState = 0;
    // 1 keyboard, 0 dance mat.
    std::uint8_t inputKind = 1;
    std::array<std::int32_t, kAvatarSlots> baseLook = Filled<std::int32_t>(kNoItem);
    std::uint32_t level = 0;
    std::uint32_t experience = 0;
    std::uint32_t gamesPlayed = 0;
    std::uint32_t wins = 0;
    std::uint32_t draws = 0;
    std::uint32_t losses = 0;
    std::uint32_t charmCount = 0;
    std::uint32_t perfectTotal = 0;
    std::uint32_t goodTotal = 0;
    std::uint32_t badTotal = 0;
    std::uint32_t missTotal = 0;
    std::uint32_t gCoins = 0;
    std::uint32_t mCoins = 0;
    std::uint32_t privity = 0;
    std::uint32_t profileNumberA = 0;
    std::uint32_t profileNumberB = 0;
    std::string familyName;
    std::uint16_t familyId = 0xFFFF;
    std::uint8_t familyPosition = 0;
    std::uint32_t familyContribution = 0;
    std::uint8_t inFamily = 0;
    std::string familyNote;
    std::uint32_t lotteryTickets = 0;
    std::string address;
    std::array<std::int32_t, kAvatarSlots> wornItems = Filled<std::int32_t>(kNoItem);
    std::int32_t bodyShape = 0;
    std::int32_t roomNumber = -1;
    std::uint32_t smallSpeakerCount = 0;
    std::uint32_t mvpGrade = 0;
    std::string city;
    std::string qqNumber;
    std::string longText;
    std::string constellation;
    std::uint8_t isFriend = 0;
    std::uint8_t inUserList = 0;
    std::uint8_t bagExpansion1 = 0;
    std::uint8_t bagExpansion2 = 0;
    std::int32_t leaderboardRank = 0;
    std::uint32_t bigSpeakerCount = 0;
    std::uint32_t styleCount100070 = 0;
    std::uint32_t styleCount100072 = 0;
    std::uint32_t styleCount100071 = 0;
    std::uint32_t pPoints = 0;
    std::array<SActiveItem, kActiveKinds> activeItems{};
    std::array<std::int16_t, kAvatarSlots> wornSlots = Filled<std::int16_t>(kNoWornSlot);
    std::uint8_t isBlacklisted = 0;
    // Bit 7 clear: a pose is set.
    std::uint8_t roomPose = 255;
    std::uint32_t danGrade = 0;
    std::uint32_t danPoints = 0;
    std::uint32_t weeklyScore = 0;
    std::uint32_t weeklyWinValue = 0;
    std::uint32_t weeklyGameValue = 0;
    std::int32_t bestScore = 0;
    std::uint16_t medalBits = 0;
    std::uint32_t onlineMinutes = 0;
    std::uint32_t nextAwardMinutes = 0;
    std::uint32_t companionMinutes = 0;
    std::uint8_t actorAction = 1;
    std::uint8_t actorFlag = 1;
    std::array<std::uint32_t, 3> actorValues{};
    std::uint8_t onlineTimeUnknown = 0;
    std::uint32_t currentOnlineMinutes = 0;

    // Empty clothing slots (0 to 5) get the default items of the record's sex.
    void SetDefaultDress();
    bool IsPoseSet() const { return (roomPose & 0x80) == 0; }

    bool Read(ByteReader& in);
    bool Write(ByteWriter& out) const;

private:
    template <class T>
    static constexpr std::array<T, kAvatarSlots> Filled(T value)
    {
        std::array<T, kAvatarSlots> a{};
        a.fill(value);
        return a;
    }
};

// The fields of 2001 from the sex to the lottery tickets, into the record
// as the game keeps them (the worn items from the worn slots); the game reads
// more after them, the companion stops there. A cut message leaves the reader
// failed, with the fields read so far written.
void ReadPlayerRecordFields(ByteReader& in, SUserInfo& r);

class CPlayerMgr : public TSingleton<CPlayerMgr> {
public:
    using List = std::pmr::list<SUserInfo>;

    CPlayerMgr();
    virtual ~CPlayerMgr();

    SUserInfo* FindPlayer(const std::string& nickname);
    // Enters a copy of the record, or moves and refreshes the listed one;
    // the listed record.
    SUserInfo* AddPlayer(const SUserInfo& record, bool asLocal, bool replace);
    void RemovePlayer(const std::string& nickname);
    void Clear();
    SUserInfo* GetLocalPlayer() const { return m_localPlayer; }
    const List& Players() const { return m_players; }
    void UseLoudspeaker();

    // 2001, 2011, 2032, 2034, 2036, 2060, 2062 and 2064; others are ignored.
    void OnMessage(CMsg& message);

    std::int32_t friendCount = 0;
    std::int32_t bagItemCount = 0;

private:
    void OnPlayerInfo(ByteReader& in);
    void OnUserList(ByteReader& in);
    // A friend-list or black-list name.
    void MarkListed(const std::string& nickname, bool friendList);
    void OnListAck(ByteReader& in, bool friendList);
    void OnAddAck(ByteReader& in, bool friendList);
    void OnDelAck(ByteReader& in, bool friendList);
    // Nicknames letter case aside, hashed and compared in place: the
    // channel's list looks every entry up, and lowered copies of hundreds of
    // names cost more than the rest of reading them.
    struct NameHash {
        // Not noexcept: the map then keeps each entry's hash instead of
        // hashing names again as it walks a bucket.
        std::size_t operator()(const std::string& name) const;
    };
    struct NameEqual {
        bool operator()(const std::string& a, const std::string& b) const noexcept;
    };
    // By the nickname as it was entered.
    using NameIndex = std::pmr::unordered_map<std::string, List::iterator, NameHash, NameEqual>;

    List::iterator Find(const std::string& nickname);
    // The record of an index entry (or end) found under the nickname.
    List::iterator Resolve(NameIndex::iterator found, const std::string& nickname);
    // AddPlayer once the record is looked up: `it` the listed one or end.
    SUserInfo* Enter(List::iterator it, const SUserInfo& record, bool asLocal, bool replace);
    // Where a new record goes: after the first `place` records, or (-1) last.
    int PlaceOf(const SUserInfo& record, bool asLocal);
    // Moves the one record of `fresh` to its place in the list.
    List::iterator Settle(List& fresh, int place);
    void Index(List::iterator it);

    // The records' and the index's nodes: the channel's list enters hundreds
    // of each at once, and the heap's allocation of every one took a third
    // of reading them. A freed node waits on the free list of its size for
    // the next one, so the pool keeps what the longest list took until the
    // manager goes; anything over 1 KB (a long index's buckets) is the heap's.
    class NodePool final : public std::pmr::memory_resource {
    public:
        NodePool() = default;
        NodePool(const NodePool&) = delete;
        NodePool& operator=(const NodePool&) = delete;
        ~NodePool() override;

    private:
        struct FreeNode {
            FreeNode* next;
        };
        static constexpr std::size_t kGrain = 64, kLargest = 1024, kBlockSize = 64 * 1024;

        // The free list for nodes of this size, or null for the heap's.
        FreeNode** FreeList(std::size_t bytes, std::size_t alignment);
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        std::array<FreeNode*, kLargest / kGrain> m_free{};
        std::vector<std::byte*> m_blocks;
        std::byte* m_next = nullptr;
        std::byte* m_end = nullptr;
    };

    // Before the containers, which give their nodes back to it.
    NodePool m_nodes;
    List m_players{&m_nodes};
    NameIndex m_index{&m_nodes};
    SUserInfo* m_localPlayer = nullptr;
};
