/*
 * Reads the server's room messages into records, files each under its room number and derives from
 * the slots the order and the waiting list. A message passes through Read, then Store, then Sort,
 * which also rebuilds the waiting list. The waiting list holds pointers into the slot vector,
 * whose size stays as the constructor set it, so what goes stale is not the memory but which room
 * sits there. The quick-join search reads only that derived list and keeps its own set of tried
 * numbers.
 */
#include "game/RoomList.h"

#include "Lerko/Msg.h"
#include "game/GameMsg.h"
#include "game/WordFilter.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <algorithm>

bool RoomEntry::Read(ByteReader& in, Form form)
{
    RoomEntry r;
    std::uint32_t unused32 = 0;
    std::uint8_t unused8 = 0;
    bool ok = in.ReadU32(r.number) && in.ReadU8(r.state) && in.ReadCString(r.name, kNameSize - 1);
    ok = ok && in.ReadU8(r.ringKind) && in.ReadU32(r.diamondOrder) && in.ReadU8(r.password);
    ok = ok && in.ReadU8(r.inputKind) && in.ReadU8(r.mode) && in.ReadU8(r.subMode);
    ok = ok && in.ReadU8(r.players) && in.ReadU8(r.men) && in.ReadU8(r.capacity);
    ok = ok && in.ReadU32(unused32) && in.ReadU8(r.levelPicture);
    // The unused tail is read as well, because in a room list the next record begins right behind
    // it.
    const int tail = form == Form::kListed ? 3 : 2;
    for (int i = 0; i < tail && ok; ++i)
        ok = in.ReadU8(unused8);
    if (!ok)
        return false;
    *this = std::move(r);
    return true;
}

int RoomEntry::ShownPlayers() const { return std::min<int>(players, kFigures); }

// Bounded by the players drawn, so the women never come out negative: 8 players with 7 men show as
// 6 figures, 6 of them men.
int RoomEntry::ShownMen() const { return std::min<int>(men, ShownPlayers()); }

CRoomList::CRoomList()
{
    m_rooms.resize(kRoomCount);
    for (int i = 0; i < kRoomCount; ++i)
        m_rooms[std::size_t(i)].number = std::uint32_t(i);
}

const RoomEntry* CRoomList::Find(std::uint32_t number) const
{
    for (const RoomEntry& room : m_rooms)
        if (room.number == number)
            return &room;
    return nullptr;
}

RoomEntry* CRoomList::FindEntry(std::uint32_t number) { return const_cast<RoomEntry*>(Find(number)); }

bool CRoomList::Store(RoomEntry record, CWordFilter* filter)
{
    RoomEntry* slot = FindEntry(record.number);
    if (!slot)
        return false;
    // Cut after filtering, so that the size limit holds for the text the filter returns.
    if (filter)
        record.name = std::string(gbk::CutAt(filter->Filter(record.name.c_str()), RoomEntry::kNameSize - 1));
    *slot = std::move(record);
    return true;
}

bool CRoomList::OnRoomList(CMsg& message, CWordFilter* filter)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint32_t count = 0;
    std::uint8_t more = 0;
    if (!in.ReadU32(count) || !in.ReadU8(more))
        return false;
    m_complete = more == 0;
    // The count comes from the message; the first record that cannot be read ends the loop, and
    // the records before it stay stored.
    for (std::uint32_t i = 0; i < count; ++i) {
        RoomEntry record;
        if (!record.Read(in, RoomEntry::Form::kListed))
            break;
        Store(std::move(record), filter);
    }
    if (!m_complete)
        return false;
    Sort();
    return true;
}

bool CRoomList::OnRoomAdd(CMsg& message, CWordFilter* filter)
{
    ByteReader in = game_msg::PayloadOf(message);
    RoomEntry record;
    if (!record.Read(in, RoomEntry::Form::kListed) || !Store(std::move(record), filter))
        return false;
    Sort();
    return true;
}

bool CRoomList::OnRoomUpdate(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    RoomEntry record;
    if (!record.Read(in, RoomEntry::Form::kUpdated) || !Store(std::move(record), nullptr))
        return false;
    Sort();
    return true;
}

bool CRoomList::OnRoomDelete(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint32_t number = 0;
    if (!in.ReadU32(number))
        return false;
    RoomEntry* room = FindEntry(number);
    if (!room)
        return false;
    room->state = RoomEntry::kEmpty;
    // Taking out one pointer keeps the others in order, so no sort is needed.
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), room), m_waiting.end());
    return true;
}

bool CRoomList::OnRoomState(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint32_t number = 0;
    std::uint8_t players = 0, men = 0, capacity = 0;
    if (!in.ReadU32(number) || !in.ReadU8(players) || !in.ReadU8(men) || !in.ReadU8(capacity))
        return false;
    RoomEntry* room = FindEntry(number);
    if (!room)
        return false;
    room->players = players;
    room->men = men;
    room->capacity = capacity;
    return true;
}

void CRoomList::Sort()
{
    // Diamond orders 3 and 7 with plain rooms 5 and 0 come out as 7, 3, room 0, room 5; equal
    // diamond orders keep their present order.
    std::stable_sort(m_rooms.begin(), m_rooms.end(), [](const RoomEntry& a, const RoomEntry& b) {
        const bool aDiamond = a.ringKind == RoomEntry::kDiamondRoom, bDiamond = b.ringKind == RoomEntry::kDiamondRoom;
        if (aDiamond != bDiamond)
            return aDiamond;
        if (aDiamond)
            return a.diamondOrder > b.diamondOrder;
        return a.number < b.number;
    });
    // Sorting moves rooms between elements, so the old pointers would now name other rooms.
    RebuildWaiting();
}

void CRoomList::RebuildWaiting()
{
    m_waiting.clear();
    for (const RoomEntry& room : m_rooms)
        if (room.state == RoomEntry::kWaiting)
            m_waiting.push_back(&room);
}

void CQuickJoinSearch::Start(std::uint8_t mode, std::uint8_t subMode)
{
    m_active = true;
    m_mode = mode;
    m_subMode = subMode;
    m_tried.clear();
}

bool CQuickJoinSearch::Fits(const RoomEntry& room, std::uint8_t mode, std::uint8_t subMode)
{
    const bool modeFits = mode == kAnyMode || (room.mode == mode && room.subMode == subMode);
    return modeFits && room.players < room.capacity && !room.IsLocked();
}

std::optional<std::uint32_t> CQuickJoinSearch::Next(const CRoomList& rooms)
{
    if (m_active)
        for (const RoomEntry* room : rooms.Waiting())
            if (Fits(*room, m_mode, m_subMode) && m_tried.insert(room->number).second)
                return room->number;
    Stop();
    return std::nullopt;
}

void CQuickJoinSearch::Stop()
{
    m_active = false;
    m_tried.clear();
}
