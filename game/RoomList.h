/*
 * The rooms of a channel as the lobby-type screens list them: 200 slots
 * numbered 0 to 199 from the start, every one empty until the server's
 * room list or a broadcast fills it, kept sorted with the diamond rooms in
 * front (larger diamond order first) and all others by number, and beside
 * it the waiting rooms (state 1) in the same order. Only the records of the
 * room list, the room broadcasts and the room-state broadcast change it; a
 * record whose number has no slot changes nothing, and a record cut short
 * by the end of its message is dropped whole, so a slot never holds half a
 * room. A room name keeps at most 24 bytes, cut on a character boundary.
 *
 * The quick-join search walks the waiting rooms for a free room of the
 * chosen mode without a password and remembers every room it has offered,
 * so a room the server keeps refusing is asked for once per search and the
 * search ends when none is left.
 *
 * The list knows nothing of the screens' controls: the lobby and the match
 * lobby draw it themselves.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ByteReader;
class CMsg;
class CWordFilter;

struct RoomEntry {
    static constexpr std::size_t kNameSize = 25;
    static constexpr std::uint8_t kEmpty = 0, kWaiting = 1, kPlaying = 2;
    static constexpr std::uint8_t kRingRoom = 1, kDiamondRoom = 2;
    // The figures a room cell has.
    static constexpr int kFigures = 6;

    // How the record ends: the room list and the new-room broadcast carry
    // three unused bytes after the level picture, the settings change two.
    enum class Form { kListed, kUpdated };

    std::uint32_t number = 0;
    std::uint8_t state = kEmpty;
    std::string name;
    std::uint8_t password = 0;
    std::uint8_t mode = 0;
    std::uint8_t subMode = 0;
    // 1 keyboard room, 0 dance-mat room.
    std::uint8_t inputKind = 0;
    std::uint8_t players = 0;
    std::uint8_t men = 0;
    std::uint8_t capacity = 0;
    std::uint8_t levelPicture = 0;
    std::uint8_t ringKind = 0;
    std::uint32_t diamondOrder = 0;

    // One record in wire order; false, leaving the entry as it was, when the
    // record runs past the end of the bytes.
    bool Read(ByteReader& in, Form form);

    bool IsLocked() const { return password != 0; }
    bool IsInUse() const { return state == kWaiting || state == kPlaying; }
    // The figures to draw: the dancers, at most six, of whom the men are at
    // most all.
    int ShownPlayers() const;
    int ShownMen() const;
    int ShownWomen() const { return ShownPlayers() - ShownMen(); }
};

class CRoomList {
public:
    static constexpr int kRoomCount = 200;

    CRoomList();

    // In the list's order.
    const std::vector<RoomEntry>& Rooms() const { return m_rooms; }
    // The waiting rooms, in the list's order.
    const std::vector<const RoomEntry*>& Waiting() const { return m_waiting; }
    const RoomEntry* Find(std::uint32_t number) const;
    // The last piece of the room list has arrived.
    bool IsComplete() const { return m_complete; }

    // Each reads its message from the read position and returns whether
    // the list changed in a way the screen should show. Names of the room
    // list and the new-room broadcast pass through `filter` when one is
    // given; the settings change keeps the name as sent.
    bool OnRoomList(CMsg& message, CWordFilter* filter);  // 2003; sorts after the last piece
    bool OnRoomAdd(CMsg& message, CWordFilter* filter);   // 2006; sorts
    bool OnRoomUpdate(CMsg& message);                      // 2020; sorts
    bool OnRoomDelete(CMsg& message);                      // 2007
    bool OnRoomState(CMsg& message);                       // 2009; players only, no sort

    // Sorts stably and rebuilds the waiting rooms.
    void Sort();

private:
    RoomEntry* FindEntry(std::uint32_t number);
    // Copies the record into the slot of its number; false when there is none.
    bool Store(RoomEntry record, CWordFilter* filter);
    void RebuildWaiting();

    std::vector<RoomEntry> m_rooms;
    std::vector<const RoomEntry*> m_waiting;
    bool m_complete = false;
};

class CQuickJoinSearch {
public:
    // Any mode and sub-mode.
    static constexpr std::uint8_t kAnyMode = 255;

    // A new search for the mode and sub-mode; no room has been tried yet.
    void Start(std::uint8_t mode, std::uint8_t subMode);
    // The first waiting room of the list that fits (the chosen mode and
    // sub-mode, or any for kAnyMode; a free dancer's place; no password)
    // and has not been offered in this search, which is then remembered;
    // none, ending the search, when no such room is left.
    std::optional<std::uint32_t> Next(const CRoomList& rooms);
    void Stop();

    bool IsActive() const { return m_active; }
    std::uint8_t GetMode() const { return m_mode; }
    std::uint8_t GetSubMode() const { return m_subMode; }

    static bool Fits(const RoomEntry& room, std::uint8_t mode, std::uint8_t subMode);

private:
    bool m_active = false;
    std::uint8_t m_mode = kAnyMode;
    std::uint8_t m_subMode = 0;
    std::set<std::uint32_t> m_tried;
};
