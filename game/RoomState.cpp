/*
 * Holds the client's picture of the room it is in and changes it as the server's room messages
 * arrive. OnMessage picks the handler by message id; a handler reads its fields first and writes
 * the state once the reader reports no overrun. The seats are bare pointers to player records
 * obtained from the player manager, with a state beside each, and the two must be changed
 * together. Around a match the same state feeds the random song choices, takes the new seat order
 * of a team start and keeps copies of the dancers' names, teams and inputs.
 */
#include "game/RoomState.h"

#include "Lerko/Msg.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/RoomTables.h"
#include "game/SongMgr.h"
#include "game/SongSpeedTable.h"
#include "game/msg/RoomMsg.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <tuple>

namespace {

// OnMessage ignores an id that is not listed here, so a new room message needs an entry in this
// table as well as a case in the switch.
constexpr std::array<std::uint16_t, 17> kRoomMessages = {
    kMsgCreateRoomAck,    kMsgRoomNameAck,     kMsgIntoRoomAck,      kMsgIntoRoomBCAck,    kMsgRoomLeaveAck,
    kMsgRoomLeaveBCAck,   kMsgSeatStateBCAck,  kMsgSeatsResetBCAck,  kMsgReturnRoomAck,    kMsgChangeSeatBCAck,
    kMsgRoomOptionBCAck,  kMsgMusicChangeBCAck, kMsgSceneChangeBCAck, kMsgTeamChangeBCAck, kMsgModeChangeBCAck,
    kMsgReadyBCAck,       kMsgRoomFlagAck};

constexpr std::size_t kRenamedTitleSize = 28;
constexpr std::uint8_t kReversedKeysMode = 4;
constexpr std::uint32_t kSongTopByte = 0x01000000, kSceneTopByte = 0x02000000;
// Draws of SendRandomSong before it looks for a fitting song itself.
constexpr int kRandomDraws = 64;

// Whether a chart level lies in the range of the room's difficulty class: class 2 refuses level 4
// and takes level 5. A class without a range, such as the 255 that Reset sets, takes every level.
bool LevelFits(std::uint8_t difficultyClass, std::int32_t level)
{
    switch (difficultyClass) {
    case 0: return level >= 1 && level <= 5;
    case 1: return level >= 1 && level <= 9;
    case 2: return level >= 5 && level <= 9;
    case 3: return level >= 1 && level <= 17;
    case 4: return level >= 5 && level <= 17;
    case 5: return level >= 9 && level <= 17;
    default: return true;
    }
}

// std::rand never returns a negative number, so the cast keeps its value and a remainder can serve
// as an index.
std::uint32_t Random() { return static_cast<std::uint32_t>(std::rand()); }

// A song's value for the men-versus-women filter, one u32 per difficulty
// from byte 728 of its entry, in the unnamed bytes that begin at 700.
constexpr std::size_t kPkValueOffset = 728 - 700;
constexpr std::uint32_t kPkValueLimit = 150;
constexpr std::uint32_t kNoPkSong = 0xFFFFFFFF;

// Puts the value together from its lowest byte up, whatever the byte order of the machine.
// Difficulty 2 starts at 28 + 8 = 36, and the bytes 2C 01 00 00 there give 300.
std::uint32_t PkValue(const SongEntry& entry, std::uint8_t difficulty)
{
    const std::size_t at = kPkValueOffset + 4 * std::size_t(difficulty);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= std::uint32_t(entry.values4[at + i]) << (8 * i);
    return v;
}

} // namespace

// The part that the create, enter and return answers share. It is filled completely before
// ApplyHeader touches the room, so a header cut short changes nothing.
struct CRoomState::Header {
    std::int32_t roomNumber = 0;
    std::uint8_t localSeat = 0, localTeam = 0;
    std::string roomName;
    std::uint8_t weddingRoom = 0;
    std::uint32_t musicId = 0, sceneId = 0, option = 0;
    std::uint8_t roomMode = 0, subMode = 0, difficulty = 0, speed = 0, hostSetsSpeed = 0, hostSeat = 0;
    std::uint8_t difficultyClass = 0, sceneOption = 0;
};

// One occupant as a room message carries it: the fields up to familyId,
// then the look.
struct CRoomState::Occupant {
    SUserInfo fresh;
    std::array<std::int32_t, 4> look{};
    std::array<std::int32_t, SUserInfo::kAvatarSlots> wornItems{};

    // Each call moves the reader on, so the statements must stay in wire order. One test at the
    // end is enough, as the record goes to a scratch object first.
    bool Read(ByteReader& in)
    {
        using namespace game_msg;
        fresh.nickname = Text(in, SUserInfo::kNameSize);
        fresh.level = U32(in);
        fresh.mvpGrade = U32(in);
        fresh.sex = U8(in);
        fresh.inputKind = U8(in);
        fresh.team = U8(in);
        fresh.readyState = U8(in);
        fresh.bodyShape = I32(in);
        fresh.skinColour = U8(in);
        fresh.roomPose = RoomPose(U8(in));
        fresh.actorAction = U8(in);
        fresh.actorFlag = U8(in);
        for (std::uint32_t& v : fresh.actorValues)
            v = U32(in);
        fresh.familyName = Text(in, SUserInfo::kFamilyTextSize);
        fresh.familyId = U16(in);
        for (std::int32_t& v : look)
            v = I32(in);
        for (std::int32_t& v : wornItems)
            v = I32(in);
        return in.Ok();
    }

    // What 3003 and 3014 copy into a listed record.
    void CopyRoomFields(SUserInfo& r) const
    {
        // Nickname, level and family are left out; a caller that wants them on the listed record
        // sets them itself.
        r.mvpGrade = fresh.mvpGrade;
        r.sex = fresh.sex;
        r.team = fresh.team;
        r.readyState = fresh.readyState;
        r.inputKind = fresh.inputKind;
        r.bodyShape = fresh.bodyShape;
        r.skinColour = fresh.skinColour;
        r.roomPose = fresh.roomPose;
        r.actorAction = fresh.actorAction;
        r.actorFlag = fresh.actorFlag;
        r.actorValues = fresh.actorValues;
    }

    void ApplyLook(SUserInfo& r, std::int32_t roomNumber) const
    {
        // The four look values go to slots 1, 2, 3 and 5 of the base look, so look[3] lands in
        // slot 5; slots 0 and 4 are not written here.
        static constexpr std::array<int, 4> kSlots = {1, 2, 3, 5};
        for (std::size_t i = 0; i < kSlots.size(); ++i)
            r.baseLook[std::size_t(kSlots[i])] = look[i];
        r.wornItems = wornItems;
        r.SetDefaultDress();
        r.roomNumber = roomNumber;
    }
};

// A missing value leaves the hook off, and a present one turns it on whatever it says. A draw is
// taken only when the whole text is a number from -1 to 4: "3" sets draw 3, while "3x" and "7"
// leave the default draw.
STestPunishment ParseTestPunishment(const char* value)
{
    STestPunishment hook;
    if (value == nullptr)
        return hook;
    hook.on = true;
    const char* const end = value + std::strlen(value);
    std::int32_t costume = 0;
    const auto [at, error] = std::from_chars(value, end, costume);
    if (error == std::errc() && at == end && at != value && costume >= -1 && costume <= 4)
        hook.draw = costume;
    return hook;
}

const STestPunishment& TestPunishment()
{
    // A static local, so the environment is read once, at the first call, and a later change to it
    // has no effect.
    static const STestPunishment hook = ParseTestPunishment(std::getenv("TARNWICK_TEST_PUNISHMENT"));
    return hook;
}

CRoomState::CRoomState() : pkPunishmentOn(TestPunishment().on ? 1 : 0) {}
CRoomState::~CRoomState() = default;

bool CRoomState::IsRoomMessage(std::uint16_t id)
{
    return std::find(kRoomMessages.begin(), kRoomMessages.end(), id) != kRoomMessages.end();
}

// False comes back in one case, a room message arriving while acceptRoomMessages is off; it is
// then not read and the room is unchanged. Messages that do not concern the room, and room
// messages too short to read, still return true.
bool CRoomState::OnMessage(CMsg& message)
{
    const std::uint16_t id = message.GetID();
    // Stands before the acceptRoomMessages test, so the arrival of the results is noted even while
    // room messages are held off.
    if (id == kMsgGameResults) {
        resultArrived = 1;
        return true;
    }
    if (!IsRoomMessage(id))
        return true;
    if (!acceptRoomMessages)
        return false;
    ByteReader in = game_msg::PayloadOf(message);
    switch (id) {
    case kMsgCreateRoomAck: OnCreateRoomAck(in); break;
    case kMsgRoomNameAck: OnRoomNameAck(in); break;
    case kMsgIntoRoomAck: OnIntoRoomAck(in); break;
    case kMsgIntoRoomBCAck: OnIntoRoomBCAck(in); break;
    case kMsgRoomLeaveAck: OnLeaveRoomAck(in); break;
    case kMsgRoomLeaveBCAck: OnLeaveRoomBC(in); break;
    case kMsgSeatStateBCAck: OnSeatStateBC(in); break;
    case kMsgSeatsResetBCAck: OnRoomSeatsReset(); break;
    case kMsgReturnRoomAck: OnReturnRoomAck(in); break;
    case kMsgChangeSeatBCAck: OnChangeSeatBC(in); break;
    case kMsgRoomOptionBCAck: OnRoomOptionBC(in); break;
    case kMsgMusicChangeBCAck: OnMusicChangeBC(in); break;
    case kMsgSceneChangeBCAck: OnSceneChangeBC(in); break;
    case kMsgTeamChangeBCAck: OnTeamChangeBC(in); break;
    case kMsgModeChangeBCAck: OnModeChangeBC(in); break;
    case kMsgReadyBCAck: OnReadyBC(in); break;
    case kMsgRoomFlagAck: {
        const std::uint8_t flag = game_msg::U8(in);
        if (in.Ok())
            roomFlag = flag;
        break;
    }
    default: break;
    }
    return true;
}

// The create answer has no scene-option byte. With the wrong withSceneOption the reader would
// stand one byte off, and everything behind the header would be misread.
bool CRoomState::ReadHeader(ByteReader& in, bool withSceneOption, Header& h)
{
    using namespace game_msg;
    h.roomNumber = I32(in);
    h.localSeat = U8(in);
    h.localTeam = U8(in);
    h.roomName = Text(in, kRoomNameSize);
    h.weddingRoom = U8(in);
    h.musicId = U32(in);
    h.sceneId = U32(in);
    h.option = U32(in);
    h.roomMode = U8(in);
    h.subMode = U8(in);
    h.difficulty = U8(in);
    h.speed = U8(in);
    h.hostSetsSpeed = U8(in);
    h.hostSeat = U8(in);
    h.difficultyClass = U8(in);
    if (withSceneOption)
        h.sceneOption = U8(in);
    return in.Ok();
}

void CRoomState::ApplyHeader(const Header& h, bool withSceneOption)
{
    roomNumber = h.roomNumber;
    // The seat is used as an index later on, so a number outside the seats is dropped and the
    // earlier one kept.
    if (h.localSeat < kSeats)
        localSeat = h.localSeat;
    localTeam = h.localTeam;
    roomName = h.roomName;
    weddingRoom = h.weddingRoom;
    musicId = h.musicId;
    sceneId = h.sceneId;
    roomMode = h.roomMode;
    subMode = h.subMode;
    difficulty = h.difficulty;
    hostSetsSpeed = h.hostSetsSpeed;
    if (h.hostSeat < kSeats)
        hostSeat = h.hostSeat;
    difficultyClass = h.difficultyClass;
    if (withSceneOption)
        sceneOption = h.sceneOption;
    // A speed chosen on this client outlives the server's header until Reset clears the mark; a
    // speed past the table is ignored.
    if (!speedSetLocally && h.speed < kSongSpeedCount)
        speedIndex = h.speed;
    ApplyOption(h.option);
    // The rule is taken before the mode is rewritten. Mode 4 ends as roomMode 0 with modeRule 1;
    // in the other order the rule would be lost.
    modeRule = roomMode == kReversedKeysMode ? 1 : 0;
    if (roomMode == kReversedKeysMode)
        roomMode = 0;
    // Comes after the mode has been folded, so mode 4 is remembered like mode 0, and before the
    // top bytes are cleared, so the remembered id is the one the server sent.
    RememberSong();
    ClearTopBytes();
}

// The lowest bit is the flag and the rest the option, with 3 and above read as 0: word 5 gives
// flag 1 and option 2, word 6 gives flag 0 and option 0.
void CRoomState::ApplyOption(std::uint32_t word)
{
    optionFlag = word & 1;
    roomOption = word >> 1;
    if (roomOption >= 3)
        roomOption = 0;
}

// Mode 1 keeps only its difficulty class, in a field of its own, so it does not overwrite what
// modes 0 and 2 remember. Other modes leave everything as it was.
void CRoomState::RememberSong()
{
    if (roomMode == 0 || roomMode == 2) {
        rememberedMusic = musicId;
        rememberedDifficulty = difficulty;
        rememberedClass = difficultyClass;
    } else if (roomMode == 1) {
        rememberedClassMode1 = difficultyClass;
    }
}

// Clears the top byte only when it is exactly the marker of that kind: song 0x01000123 becomes
// 0x123, while 0x03000123 stays as it is.
void CRoomState::ClearTopBytes()
{
    if ((musicId & 0xFF000000) == kSongTopByte)
        musicId &= 0x00FFFFFF;
    if ((sceneId & 0xFF000000) == kSceneTopByte)
        sceneId &= 0x00FFFFFF;
}

void CRoomState::EmptySeat(std::uint8_t seat)
{
    // Handlers pass a seat byte on as it came from the message, so the range is tested here.
    if (seat >= kSeats)
        return;
    seats[seat] = nullptr;
    seatStates[seat] = kSeatOpen;
}

void CRoomState::OnCreateRoomAck(ByteReader& in)
{
    using namespace game_msg;
    if (I32(in) != 0)
        return;
    Header h;
    if (!ReadHeader(in, false, h))
        return;
    ApplyHeader(h, false);
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
    if (!local)
        return;
    local->team = localTeam;
    local->readyState = 0;
    local->roomNumber = roomNumber;
    // The creator's record goes to seat 0 without consulting the header's seat.
    seats[0] = local;
    // Declarators of one declaration are initialised from left to right, so the two bytes are read
    // in wire order; as arguments of one call they would have no fixed order.
    const std::uint8_t action = U8(in), flag = U8(in);
    std::array<std::uint32_t, 3> values{};
    for (std::uint32_t& v : values)
        v = U32(in);
    // These values are optional in effect: when they are cut short the room still stands and the
    // local record keeps its earlier ones.
    if (in.Ok()) {
        local->actorAction = action;
        local->actorFlag = flag;
        local->actorValues = values;
    }
    seatStates[0] = kSeatOccupied;
    for (int seat = 1; seat < kDancerSeats; ++seat)
        seatStates[std::size_t(seat)] = kSeatOpen;
    // This answer's header carries no scene option, so it is set here.
    sceneOption = 1;
}

// Reads one record per seat, each with its seat number, its state and, for an occupied seat only,
// the occupant. A record cut short ends the reading, and the seats before it stay as read. The
// header must have been applied first, since roomNumber is written into every occupant's record.
void CRoomState::ReadSeats(ByteReader& in, bool enterEveryOccupant)
{
    using namespace game_msg;
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    for (int record = 0; record < kSeats; ++record) {
        const std::uint8_t seat = U8(in);
        const std::int32_t state = I32(in);
        Occupant occupant;
        if (state == kSeatOccupied && !occupant.Read(in))
            return;
        if (!in.Ok())
            return;
        // Skipped only now, after the occupant has been read, so that the reader stands at the
        // next record.
        if (seat >= kSeats)
            continue;
        seatStates[seat] = state;
        if (state == kSeatOpen || state == kSeatClosed) {
            seats[seat] = nullptr;
        } else if (state == kSeatOccupied && players) {
            SUserInfo* r = nullptr;
            // On returning to the room every occupant goes through AddPlayer and gets the level
            // just sent. On entering, a player already known by nickname keeps the existing record
            // and its level.
            if (enterEveryOccupant) {
                r = players->AddPlayer(occupant.fresh, false, false);
                r->level = occupant.fresh.level;
            } else {
                r = players->FindPlayer(occupant.fresh.nickname);
                if (!r)
                    r = players->AddPlayer(occupant.fresh, false, false);
            }
            occupant.CopyRoomFields(*r);
            occupant.ApplyLook(*r, roomNumber);
            seats[seat] = r;
        }
    }
}

void CRoomState::OnIntoRoomAck(ByteReader& in)
{
    if (game_msg::I32(in) != 0)
        return;
    Header h;
    if (!ReadHeader(in, true, h))
        return;
    ApplyHeader(h, true);
    ReadSeats(in, false);
}

void CRoomState::OnReturnRoomAck(ByteReader& in)
{
    // A negative room number ends the answer.
    ByteReader peek = in;
    // Read through a copy, because the room number is also the first field of the header and
    // ReadHeader has to start from it.
    const std::int32_t number = game_msg::I32(peek);
    if (!peek.Ok() || number < 0)
        return;
    Header h;
    if (!ReadHeader(in, true, h))
        return;
    // Must come before the option is derived, as it sets roomOption from the word itself. With the
    // flag bit set, room 12 and music 7 then give 19 % 3 = 1. The sum takes the id from the
    // header, with its top byte still on.
    ApplyHeader(h, true);
    // Each client would draw an option of its own; derived from the room,
    // every client in the room arrives at the same one.
    if (h.option & 1)
        roomOption = (std::uint32_t(h.roomNumber) + h.musicId) % 3;
    ReadSeats(in, true);
}

void CRoomState::OnIntoRoomBCAck(ByteReader& in)
{
    using namespace game_msg;
    const std::uint8_t host = U8(in), seat = U8(in);
    Occupant occupant;
    if (!occupant.Read(in))
        return;
    // The new host counts even when the entrant's seat turns out to be unusable.
    if (host < kSeats)
        hostSeat = host;
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    if (seat >= kSeats || !players)
        return;
    // AddPlayer is given only the nickname, level and grade; the other fields are written to the
    // record it returns, which is also the one the seat points to.
    SUserInfo entered;
    entered.nickname = occupant.fresh.nickname;
    entered.level = occupant.fresh.level;
    entered.mvpGrade = occupant.fresh.mvpGrade;
    SUserInfo* r = players->AddPlayer(entered, false, false);
    occupant.CopyRoomFields(*r);
    r->familyName = occupant.fresh.familyName;
    r->familyId = occupant.fresh.familyId;
    occupant.ApplyLook(*r, roomNumber);
    seats[seat] = r;
    seatStates[seat] = kSeatOccupied;
}

void CRoomState::OnLeaveRoomAck(ByteReader& in)
{
    const std::int32_t status = game_msg::I32(in);
    // The reader is tested along with the status, so a message without one does not empty the
    // seats. Seats from kDancerSeats on are left alone.
    if (!in.Ok() || status != 0)
        return;
    for (std::uint8_t seat = 0; seat < kDancerSeats; ++seat)
        EmptySeat(seat);
}

void CRoomState::OnLeaveRoomBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint8_t seat = U8(in), host = U8(in), wedding = U8(in);
    if (!in.Ok())
        return;
    if (host < kSeats)
        hostSeat = host;
    weddingRoom = wedding;
    EmptySeat(seat);
}

void CRoomState::OnSeatStateBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint8_t seat = U8(in), state = U8(in);
    if (!in.Ok() || seat >= kSeats)
        return;
    // Opening or closing changes the state alone, while removal also drops the occupant. An
    // occupied state is ignored, since this message names no player to go with it.
    if (state == kSeatOpen || state == kSeatClosed) {
        seatStates[seat] = state;
    } else if (state == kSeatRemoved) {
        seatStates[seat] = state;
        seats[seat] = nullptr;
    }
}

void CRoomState::OnRoomSeatsReset()
{
    for (std::uint8_t seat = 0; seat < kDancerSeats; ++seat)
        EmptySeat(seat);
    // Comes after the loop, which would otherwise set the local seat back to open.
    if (localSeat < kSeats)
        seatStates[localSeat] = kSeatRemoved;
}

void CRoomState::OnChangeSeatBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint8_t from = U8(in), to = U8(in), host = U8(in), wedding = U8(in);
    if (!in.Ok())
        return;
    if (host < kSeats)
        hostSeat = host;
    weddingRoom = wedding;
    // The host and wedding values above apply even if the move does not. A move needs an occupant
    // at the start and an empty target, so a move from a seat to itself also ends here.
    if (from >= kSeats || to >= kSeats || !seats[from] || seats[to])
        return;
    SUserInfo* mover = seats[from];
    if (localSeat == from)
        localSeat = to;
    seatStates[from] = kSeatOpen;
    seatStates[to] = kSeatOccupied;
    const bool spectator = from >= kDancerSeats || to >= kDancerSeats;
    // hostSeat already holds the new host, so a dancer who moves onto the host's seat loses the
    // ready mark, as does one coming from the onlookers' seats.
    if (to == hostSeat || from >= kDancerSeats)
        mover->readyState = 0;
    // A move to or from an onlooker's seat also takes the player out of the team.
    if (spectator) {
        mover->team = 0;
        mover->readyState = 0;
    }
    seats[to] = mover;
    seats[from] = nullptr;
    const std::uint8_t action = U8(in), flag = U8(in);
    std::array<std::uint32_t, 3> values{};
    for (std::uint32_t& v : values)
        v = U32(in);
    // The move is complete by now; without these trailing values the mover keeps the earlier ones.
    if (in.Ok()) {
        mover->actorAction = action;
        mover->actorFlag = flag;
        mover->actorValues = values;
    }
}

void CRoomState::OnRoomOptionBC(ByteReader& in)
{
    const std::uint32_t word = game_msg::U32(in);
    if (in.Ok())
        ApplyOption(word);
}

void CRoomState::OnMusicChangeBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint32_t music = U32(in);
    const std::uint8_t level = U8(in);
    // This byte is not used but has to be passed over to reach the difficulty class behind it.
    U8(in);
    const std::uint8_t cls = U8(in);
    if (!in.Ok())
        return;
    musicId = music;
    difficulty = level;
    difficultyClass = cls;
    // In this order the remembered song keeps the top byte that the next call removes from
    // musicId.
    RememberSong();
    ClearTopBytes();
}

void CRoomState::OnSceneChangeBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint32_t scene = U32(in);
    const std::uint8_t option = U8(in);
    if (!in.Ok())
        return;
    sceneId = scene;
    sceneOption = option;
    // Runs before the test below, so that IsSceneNumber is given the id without its marker byte.
    ClearTopBytes();
    // The screens show no scene for it; the room carries on.
    if (!sceneOption && !IsSceneNumber(sceneId))
        LOG_EVENT(2, ("scene " + std::to_string(sceneId) + " is not one of the room's scenes").c_str());
}

void CRoomState::OnTeamChangeBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint8_t seat = U8(in), team = U8(in);
    if (!in.Ok())
        return;
    // Shown as no team; kept, since the server may know a team the client
    // does not.
    if (!IsTeam(team))
        LOG_EVENT(2, ("seat " + std::to_string(seat) + " joined team " + std::to_string(team) +
                      ", which the room does not have").c_str());
    if (SUserInfo* occupant = Seat(seat))
        occupant->team = team;
}

void CRoomState::OnModeChangeBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint8_t mode = U8(in), sub = U8(in);
    U8(in);
    const std::uint8_t rule = U8(in);
    if (!in.Ok())
        return;
    roomMode = mode;
    subMode = sub;
    modeRule = rule;
    // Folded as in ApplyHeader, and it overrules the rule byte just read: mode 4 with rule 0 ends
    // as roomMode 0 with modeRule 1.
    if (roomMode == kReversedKeysMode) {
        roomMode = 0;
        modeRule = 1;
    }
}

void CRoomState::OnReadyBC(ByteReader& in)
{
    using namespace game_msg;
    const std::uint8_t seat = U8(in);
    SUserInfo* occupant = in.Ok() ? Seat(seat) : nullptr;
    if (!occupant)
        return;
    const std::uint8_t ready = U8(in);
    if (in.Ok())
        occupant->readyState = ready;
}

void CRoomState::OnRoomNameAck(ByteReader& in)
{
    const std::string name = game_msg::Text(in, kRenamedTitleSize);
    // The filtered title is kept in renamedTitle; roomName does not change here.
    if (in.Ok())
        renamedTitle = nameFilter.Filter(name.c_str());
}

// Chooses between the group's two song pools and leaves the draw to SendRandomSong. Mode 1,
// sub-mode 1, rule 2 and four dancers give 5 + 5 + 10 + 8 = 28.
bool CRoomState::PickRandomSong(std::uint8_t mode, std::uint8_t sub, std::uint8_t rule)
{
    const CGameConfig* config = CGameConfig::GetInstance();
    if (!config)
        return false;
    std::uint32_t chance = (mode == 1 || mode == 2) ? 5 : 0;
    chance += sub == 1 ? 5 : 0;
    chance += rule == 1 ? 5 : rule == 2 ? 10 : 0;
    for (int seat = 0; seat < kDancerSeats; ++seat)
        chance += seats[std::size_t(seat)] ? 2 : 0;
    const std::vector<std::int32_t>& first = config->GroupSongs(serverIndex);
    const std::vector<std::int32_t>& second = config->GroupSelectedSongs(serverIndex);
    // The comparison includes equality, so a chance of 28 holds for 29 of the 100 remainders and a
    // chance of 0 still for one. An empty second pool always leads to the first.
    const bool useSecond = !second.empty() && chance >= Random() % 100;
    return SendRandomSong(useSecond ? second : first);
}

bool CRoomState::SendRandomSong(const std::vector<std::int32_t>& pool)
{
    CSongMgr* songs = CSongMgr::GetInstance();
    if (pool.empty() || !songs)
        return false;
    const int list = keyboardMode;
    const auto level = [&](std::int32_t song, std::uint32_t diff) {
        SongEntry entry;
        songs->GetSong(song, entry, list);
        return std::int32_t(entry.level[diff]);
    };
    std::int32_t song = 0;
    std::uint32_t diff = 0;
    bool found = false;
    // Each draw takes a song and one of three difficulties and is kept if the level fits the
    // class. The pool was found not empty above, so the remainder is defined.
    for (int draw = 0; draw < kRandomDraws && !found; ++draw) {
        song = pool[Random() % pool.size()];
        diff = Random() % 3;
        found = LevelFits(difficultyClass, level(song, diff));
    }
    // Drawing on would never end when no song of the pool fits; the fitting
    // pairs are looked for instead, and none means nothing is sent.
    if (!found) {
        std::vector<std::pair<std::int32_t, std::uint32_t>> fitting;
        for (std::int32_t s : pool)
            for (std::uint32_t d = 0; d < 3; ++d)
                if (LevelFits(difficultyClass, level(s, d)))
                    fitting.emplace_back(s, d);
        if (fitting.empty())
            return false;
        std::tie(song, diff) = fitting[Random() % fitting.size()];
    }
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    if (!net)
        return false;
    CMsg request;
    room_msg::WriteRandomSongReq(request, std::uint32_t(song), std::uint8_t(diff), speedIndex, difficultyClass);
    return net->Send(&request, true, 0);
}

// Draws 5 songs for six dancers or 3 for four, from the group's songs whose value at the room's
// difficulty is at most 150. On false the caller's array has not been touched.
bool CRoomState::PickPkSongs(int dancers, std::array<std::uint32_t, kPkSongs>& songs) const
{
    const CGameConfig* config = CGameConfig::GetInstance();
    CSongMgr* songMgr = CSongMgr::GetInstance();
    if ((dancers != 4 && dancers != 6) || keyboardMode > 1 || !config || !songMgr || difficulty >= 3)
        return false;
    std::vector<std::uint32_t> candidates;
    for (std::int32_t song : config->GroupSongs(serverIndex)) {
        SongEntry entry;
        songMgr->GetSong(song, entry, keyboardMode);
        if (PkValue(entry, difficulty) <= kPkValueLimit)
            candidates.push_back(std::uint32_t(song));
    }
    const std::size_t picks = dancers == 6 ? 5 : 3;
    // Fewer songs than picks would leave a pick with nothing to draw from.
    if (candidates.size() < picks)
        return false;
    // With four dancers only three entries are filled below; the rest keep this mark for no song.
    songs.fill(kNoPkSong);
    const std::size_t c = candidates.size();
    for (std::size_t k = 0; k < picks; ++k) {
        // Each pick is swapped to the end of the range still open, so no entry is drawn twice.
        // With 5 candidates the first draw covers indexes 0 to 4 and moves its pick to 4, and the
        // second covers 0 to 3.
        const std::size_t j = Random() % (c - k);
        songs[k] = candidates[j];
        std::swap(candidates[j], candidates[c - 1 - k]);
    }
    return true;
}

void CRoomState::KeepChartHeader(const ChartHeader& header)
{
    chartHeader = header;
}

// Takes over a team start: the charts and songs, the new seat order, the difficulty and the flag
// for men against women. positions[k] names the old seat whose dancer now sits in seat k.
void CRoomState::ApplyTeamStart(const std::vector<ChartHeader>& headers,
                                const std::array<std::uint32_t, kPkSongs>& songs,
                                const std::array<std::uint8_t, kDancerSeats>& positions, std::uint8_t startDifficulty)
{
    // Every entry is written, so headers of an earlier start do not remain when fewer arrive now.
    for (std::size_t i = 0; i < pkHeaders.size(); ++i)
        pkHeaders[i] = i < headers.size() ? std::optional<ChartHeader>(headers[i]) : std::nullopt;
    if (!headers.empty())
        chartHeader = headers.front();
    // The mark is tested first: clearing the bit would turn 0xFFFFFFFF into 0xFEFFFFFF, which no
    // longer reads as no song.
    for (std::size_t i = 0; i < pkSongs.size(); ++i)
        pkSongs[i] = songs[i] == kNoPkSong ? kNoPkSong : songs[i] & ~kSongTopByte;

    // The new order is built aside, because a seat overwritten early may still be the source of a
    // later one. With positions 2, 0, 1 the old seat 2 becomes seat 0, and a local seat of 2
    // becomes 0 with it.
    std::array<SUserInfo*, kDancerSeats> dancers{};
    std::array<std::int32_t, kDancerSeats> states{};
    bool localMoved = false, hostMoved = false;
    std::uint8_t newLocal = localSeat, newHost = hostSeat;
    for (std::uint8_t k = 0; k < kDancerSeats; ++k) {
        const std::uint8_t from = positions[k];
        SUserInfo* occupant = from < kDancerSeats ? seats[from] : nullptr;
        dancers[k] = occupant;
        // A seat that loses its dancer becomes open, while an empty one keeps its own state, so a
        // closed seat stays closed.
        states[k] = occupant ? kSeatOccupied : (seatStates[k] == kSeatOccupied ? kSeatOpen : seatStates[k]);
        // A position of nobody (255, an empty seat or an onlooker's) brings
        // no one, and neither the local nor the host seat follows it.
        if (!occupant)
            continue;
        // The first match counts, should the positions name the same seat twice. An onlooker's
        // local seat is never matched and stays as it is.
        if (!localMoved && from == localSeat) {
            newLocal = k;
            localMoved = true;
        }
        if (!hostMoved && from == hostSeat) {
            newHost = k;
            hostMoved = true;
        }
    }
    // Only the dancers' part is replaced; the onlookers' seats behind it keep their occupants.
    std::copy(dancers.begin(), dancers.end(), seats.begin());
    std::copy(states.begin(), states.end(), seatStates.begin());
    localSeat = newLocal;
    hostSeat = newHost;
    difficulty = startDifficulty;

    // Men versus women when no team mixes the sexes and both play in teams.
    std::array<std::array<int, 2>, 4> bySex{};
    // Counts over the new seating, so it has to follow the copy above. Players of team 0 are left
    // out, and sex 1 is counted as a man.
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* p = seats[std::size_t(seat)];
        if (p && p->team >= 1 && p->team <= 3)
            ++bySex[p->team][p->sex == 1 ? 1 : 0];
    }
    bool mixed = false;
    int men = 0, women = 0;
    for (int team = 1; team <= 3; ++team) {
        mixed = mixed || (bySex[std::size_t(team)][0] > 0 && bySex[std::size_t(team)][1] > 0);
        women += bySex[std::size_t(team)][0];
        men += bySex[std::size_t(team)][1];
    }
    // Two men in team 1 against two women in team 2 give 1. A man and a woman sharing a team, or
    // only one sex in the teams, give 0.
    teamStartByte = !mixed && men > 0 && women > 0 ? 1 : 0;
}

// The copies are values, so they still hold after the seats have been emptied or rearranged. An
// empty seat leaves an empty name and zeros.
void CRoomState::TakeDancerCopies(bool endCostumes)
{
    for (std::size_t seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* p = seats[seat];
        dancerNames[seat] = p ? p->nickname : std::string();
        dancerTeams[seat] = p ? p->team : 0;
        dancerInputs[seat] = p ? p->inputKind : 0;
    }
    if (!endCostumes)
        return;
    // This goes over all seats, the onlookers' included, unlike the copies above.
    for (SUserInfo* p : seats)
        if (p)
            p->roomPose = 255;
}

void CRoomState::EmptySeats()
{
    seats.fill(nullptr);
    seatStates.fill(kSeatOpen);
}

// Compares addresses, not names. It has to run before a listed record is destroyed, since a seat
// would otherwise keep a pointer to freed memory.
void CRoomState::EmptySeatsOf(const SUserInfo& record)
{
    for (std::uint8_t seat = 0; seat < kSeats; ++seat)
        if (seats[seat] == &record)
            EmptySeat(seat);
}

// Clears only the fields named here. The host seat, the song, the scene, the mode and the
// remembered song keep their values until a later message replaces them.
void CRoomState::Reset()
{
    EmptySeats();
    roomName.clear();
    roomNumber = 0;
    localSeat = kNoSeat;
    taskMode = 0;
    sceneOption = 0;
    subMode = 0;
    resultArrived = 0;
    // From here on the speed in the next room header is taken again.
    speedSetLocally = 0;
    roomOption = 0;
    optionFlag = 0;
    difficultyClass = 255;
}

int CRoomState::CountOccupiedSeats() const
{
    // Counts states rather than pointers, over the dancers' seats alone.
    return int(std::count(seatStates.begin(), seatStates.begin() + kDancerSeats, kSeatOccupied));
}

// Counts the distinct teams among the dancers, with team 0 as one of them: teams 1, 1, 2 and 0
// make 3. A team number of 4 or more is not counted.
int CRoomState::CountTeams() const
{
    int teams = 0;
    for (std::uint8_t team = 0; team < 4; ++team) {
        teams += std::any_of(seats.begin(), seats.begin() + kDancerSeats,
                             [team](const SUserInfo* p) { return p && p->team == team; });
    }
    return teams;
}
