// Rooms: the channel's room list, creating, entering and leaving a room,
// the host's seat changes and its name, room chat and the dancers' walks.
// The lobby hears of every room that comes, changes or goes. The world
// changes first and the messages go last, since a send may close a session
// that does not read, and its leaving changes the rooms again.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/RoomRecords.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <cmath>

namespace devserver {

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kRefused = 1;
constexpr std::int32_t kNoSuchRoom = -1;
constexpr std::int32_t kRoomFull = -2;
constexpr std::int32_t kWrongPassword = -3;
constexpr std::int32_t kPlaying = -4;
constexpr std::uint8_t kSeatRemoved = 3;
// The lobby's list keeps 24 bytes of a name and its NUL.
constexpr std::size_t kRoomNameBytes = 24;
// Longer names than a room keeps are cut, not refused: the client's edit
// boxes, not the protocol, set their length. A password is kept whole, so
// that the one typed at the door is compared with the one the host typed.
constexpr std::size_t kRequestTextBytes = 255;
// The walk masks of the room scenes and the stages span 748 x 525 units
// about the middle: a walker lies within this of it on every axis.
constexpr float kStageReach = 1000.0f;

std::string Cut(const std::string& text, std::size_t bytes) { return std::string(gbk::CutAt(text, bytes)); }

int Onlookers(const Room& room)
{
    int n = 0;
    for (int i = kDancerSeats; i < kSeatCount; ++i)
        n += room.seats[static_cast<std::size_t>(i)].state == Seat::State::Occupied ? 1 : 0;
    return n;
}

// A dancer's seat if one is open, else an onlooker's while the room has
// fewer onlookers than its limit; -1 when none is.
int FreeSeat(const Room& room)
{
    for (int i = 0; i < kSeatCount; ++i) {
        if (i == kDancerSeats && Onlookers(room) >= static_cast<int>(room.lookerLimit))
            return -1;
        if (room.seats[static_cast<std::size_t>(i)].state == Seat::State::Open)
            return i;
    }
    return -1;
}

// The first occupied dancer's seat, else the first occupied seat; 0 in an
// empty room.
std::uint8_t FirstOccupied(const Room& room)
{
    for (int i = 0; i < kSeatCount; ++i)
        if (room.seats[static_cast<std::size_t>(i)].state == Seat::State::Occupied)
            return static_cast<std::uint8_t>(i);
    return 0;
}

// The first seat whose player has a client, else the first occupied seat.
std::uint8_t FirstWithClient(Context& ctx, const Room& room)
{
    for (int i = 0; i < kSeatCount; ++i) {
        const Seat& s = room.seats[static_cast<std::size_t>(i)];
        if (s.state == Seat::State::Occupied && SessionOf(ctx, s.occupant) != nullptr)
            return static_cast<std::uint8_t>(i);
    }
    return FirstOccupied(room);
}

struct Counts {
    std::uint8_t players = 0;  // occupied dancer seats
    std::uint8_t men = 0;
    std::uint8_t capacity = 0;  // dancer seats not closed
};

Counts CountsOf(World& world, const Room& room)
{
    Counts c;
    for (int i = 0; i < kDancerSeats; ++i) {
        const Seat& s = room.seats[static_cast<std::size_t>(i)];
        if (s.state == Seat::State::Closed)
            continue;
        ++c.capacity;
        if (s.state == Seat::State::Occupied) {
            ++c.players;
            const Account* a = world.FindAccount(s.occupant);
            c.men += a != nullptr && a->sex == 1 ? 1 : 0;
        }
    }
    return c;
}

// The lowest number from 1 that the channel's list has free, 0 last; -1
// when all are taken.
std::int32_t FreeNumber(World& world, std::uint16_t group, std::uint16_t channel)
{
    for (std::int32_t n = 1; n <= kRoomNumbers; ++n)
        if (world.FindRoom(group, channel, n % kRoomNumbers) == nullptr)
            return n % kRoomNumbers;
    return -1;
}

// In pieces when the channel holds more rooms than a frame, all but the
// last marked as followed by more.
void OnRoomListReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgRoomListReq, in))
        return;
    std::vector<Bytes> pieces;
    PayloadWriter records;
    std::uint32_t count = 0;
    const auto piece = [&](bool more) {
        pieces.push_back(PayloadWriter().U32(count).U8(more ? 1 : 0).Fixed(records.View(), records.Size()).Take());
        records = PayloadWriter();
        count = 0;
    };
    if (ctx.session.inChannel)
        for (const Room& room : ctx.world.rooms) {
            if (room.group != ctx.session.group || room.channel != ctx.session.channel)
                continue;
            PayloadWriter record;
            WriteRoomRecord(record, ctx.world, room, false);
            if (records.Size() + record.Size() + 5 > kPayloadLimit)
                piece(true);
            records.Fixed(record.View(), record.Size());
            ++count;
        }
    piece(false);
    for (const Bytes& p : pieces)
        ctx.Reply(kMsgRoomListAck, p);
}

void OnCreateRoomReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(kRequestTextBytes);
    const std::string password = in.Text(kRequestTextBytes);
    if (!ctx.Finish(kMsgCreateRoomReq, in))
        return;
    if (!ctx.session.inChannel) {
        ctx.Reply(kMsgCreateRoomAck, PayloadWriter().I32(kRefused).Take());
        return;
    }
    LeaveRoom(ctx);
    Room room;
    room.group = ctx.session.group;
    room.channel = ctx.session.channel;
    room.number = FreeNumber(ctx.world, room.group, room.channel);
    if (room.number < 0) {
        ctx.Reply(kMsgCreateRoomAck, PayloadWriter().I32(kRefused).Take());
        return;
    }
    room.name = Cut(name, kRoomNameBytes);
    room.password = password;
    room.input = ctx.session.inputMode;
    room.madeByPlayer = true;
    room.seats[0] = Seat::TakenBy(ctx.session.account);
    room.host = 0;
    ctx.session.room = room.number;
    ctx.session.actor = ActorState{};

    PayloadWriter ack;
    ack.I32(kOk);
    WriteHeader(ack, room, 0, false);
    WriteActor(ack, ctx.session.actor);
    PayloadWriter added;
    WriteRoomRecord(added, ctx.world, room, false);
    ctx.world.rooms.push_back(std::move(room));
    ctx.Reply(kMsgCreateRoomAck, ack.Take());
    ctx.Send(To::Channel, kMsgRoomAddBC, added.Take());
    TellPlace(ctx);
}

void OnIntoRoomReq(Context& ctx, PayloadReader& in)
{
    const auto number = static_cast<std::int32_t>(in.U32());
    const std::string password = in.Text(kRequestTextBytes);
    if (!ctx.Finish(kMsgIntoRoomReq, in))
        return;
    LeaveRoom(ctx);
    Room* room = ctx.session.inChannel ? ctx.world.FindRoom(ctx.session.group, ctx.session.channel, number) : nullptr;
    std::int32_t code = kOk;
    int seat = -1;
    if (room == nullptr || room->state == Room::State::Empty)
        code = kNoSuchRoom;
    else if (room->state == Room::State::Playing)
        code = kPlaying;
    else if (!room->password.empty() && room->password != password)
        code = kWrongPassword;
    else if ((seat = FreeSeat(*room)) < 0)
        code = kRoomFull;
    if (code != kOk) {
        ctx.Reply(kMsgIntoRoomAck, PayloadWriter().I32(kRefused).I32(code).Take());
        return;
    }
    EnterRoom(ctx, *room, seat);
}

void OnRoomLeaveReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgRoomLeaveReq, in))
        return;
    if (RoomOf(ctx) == nullptr) {
        ctx.Reply(kMsgRoomLeaveAck, PayloadWriter().I32(kRefused).Take());
        return;
    }
    ctx.Reply(kMsgRoomLeaveAck, PayloadWriter().I32(kOk).Take());
    LeaveRoom(ctx);
}

// The host closes an open seat, opens a closed one, or removes the player
// on it, who is sent back to the lobby. Anyone else, or the host on his own
// seat, only hears the seat's state again.
void OnSeatStateReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t seat = in.Remaining() == 1 ? in.U8() : in.U32();
    if (!ctx.Finish(kMsgSeatStateReq, in))
        return;
    Room* room = RoomOf(ctx);
    if (room == nullptr)
        return;
    if (seat >= static_cast<std::uint32_t>(kSeatCount)) {
        ctx.server.Close(ctx.session, "message 3008 names seat " + std::to_string(seat));
        return;
    }
    const auto at = static_cast<std::uint8_t>(seat);
    Seat& s = room->seats[at];
    const int mine = SeatOf(*room, ctx.session.account);
    if (mine != room->host || mine == at) {
        ctx.Reply(kMsgSeatStateBC, PayloadWriter().U8(at).U8(static_cast<std::uint8_t>(s.state)).Take());
        return;
    }
    Session* removed = nullptr;
    std::uint8_t wire = 0;
    switch (s.state) {
    case Seat::State::Open:
        s.state = Seat::State::Closed;
        wire = static_cast<std::uint8_t>(Seat::State::Closed);
        break;
    case Seat::State::Closed:
        s.state = Seat::State::Open;
        wire = static_cast<std::uint8_t>(Seat::State::Open);
        break;
    case Seat::State::Occupied:
        removed = SessionOf(ctx, s.occupant);
        if (removed != nullptr)
            removed->room = -1;
        s = Seat{};
        wire = kSeatRemoved;
        break;
    }
    const Bytes state = RoomStatePayload(ctx.world, *room);
    ctx.Send(To::Room, kMsgSeatStateBC, PayloadWriter().U8(at).U8(wire).Take());
    if (removed != nullptr)
        ctx.server.Send(*removed, To::Sender, kMsgSeatsResetBC, {});
    ctx.Send(To::Channel, kMsgRoomStateBC, state);
    if (removed != nullptr) {
        Context theirs{ctx.world, ctx.settings, ctx.server, *removed};
        TellPlace(theirs);
    }
}

// Only the host renames the room; anyone else hears its name again. The
// lobby sees the new name in the room's settings change.
void OnRoomNameReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(kRequestTextBytes);
    if (!ctx.Finish(kMsgRoomNameReq, in))
        return;
    Room* room = RoomOf(ctx);
    if (room == nullptr)
        return;
    if (SeatOf(*room, ctx.session.account) != room->host) {
        ctx.Reply(kMsgRoomNameAck, PayloadWriter().Text(room->name, kRoomNameBytes).Take());
        return;
    }
    room->name = Cut(name, kRoomNameBytes);
    PayloadWriter changed;
    WriteRoomRecord(changed, ctx.world, *room, true);
    ctx.Send(To::Room, kMsgRoomNameAck, PayloadWriter().Text(room->name, kRoomNameBytes).Take());
    ctx.Send(To::Channel, kMsgRoomUpdateBC, changed.Take());
}

// A room chat line goes to everyone in the room, the speaker included, under
// the speaker's nickname, within the limits of every chat line. The words
// are the client's to filter, as it shows them.
void OnRoomChatReq(Context& ctx, PayloadReader& in)
{
    const std::string text = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgRoomChatReq, in))
        return;
    const Account* speaker = ctx.world.FindAccount(ctx.session.account);
    if (RoomOf(ctx) == nullptr || speaker == nullptr || !MayChat(ctx, text))
        return;
    ctx.Send(To::Room, kMsgRoomChatAck,
             PayloadWriter().Text(speaker->nickname, 16).Text(text).Take());
}

// A dancer starts or stops walking. Everyone in the room hears it, the
// walker too: his own figure moves only when the answer comes back. An
// onlooker has no figure to walk, so his request goes nowhere.
void OnPlayerActionReq(Context& ctx, PayloadReader& in)
{
    ActorState a;
    a.direction = in.U8();
    a.kind = in.U8();
    a.x = in.F32();
    a.y = in.F32();
    a.z = in.F32();
    if (!ctx.Finish(kMsgPlayerActionReq, in))
        return;
    if (a.direction > 3 || a.kind > 1) {
        ctx.server.Close(ctx.session, "message 4033 names direction " + std::to_string(a.direction) + " and kind " +
                                          std::to_string(a.kind));
        return;
    }
    // Every figure is put where the walker says he is: no point off every
    // stage and room scene, or no point at all, is passed on.
    const auto onStage = [](float v) { return std::isfinite(v) && std::fabs(v) <= kStageReach; };
    if (!onStage(a.x) || !onStage(a.y) || !onStage(a.z)) {
        ctx.server.Close(ctx.session, "message 4033 places the walker off the stage");
        return;
    }
    Room* room = RoomOf(ctx);
    const int seat = room != nullptr ? SeatOf(*room, ctx.session.account) : -1;
    if (seat < 0 || seat >= kDancerSeats)
        return;
    ctx.session.actor = a;
    PayloadWriter ack;
    ack.U8(static_cast<std::uint8_t>(seat));
    WriteActor(ack, a);
    ctx.Send(To::Room, kMsgPlayerActionAck, ack.Take());
}

} // namespace

Room* RoomOf(Context& ctx)
{
    const Session& s = ctx.session;
    return s.inChannel && s.room >= 0 ? ctx.world.FindRoom(s.group, s.channel, s.room) : nullptr;
}

int SeatOf(const Room& room, const std::string& account)
{
    for (int i = 0; i < kSeatCount; ++i)
        if (room.seats[static_cast<std::size_t>(i)].state == Seat::State::Occupied &&
            room.seats[static_cast<std::size_t>(i)].occupant == account)
            return i;
    return -1;
}

void EnterRoom(Context& ctx, Room& room, int seat)
{
    if (room.Occupants() == 0 || (room.guestHost && SessionOf(ctx, room.seats[room.host].occupant) == nullptr))
        room.host = static_cast<std::uint8_t>(seat);
    // A dancer takes his seat's place when no one stands on it; onlookers
    // stand where their clients put them.
    ActorState place = room.seats[static_cast<std::size_t>(seat)].actor;
    if (seat < kDancerSeats) {
        std::vector<ActorState> others;
        for (int i = 0; i < kDancerSeats; ++i) {
            const Seat& s = room.seats[static_cast<std::size_t>(i)];
            if (i != seat && s.state == Seat::State::Occupied)
                others.push_back(ActorOf(ctx, s));
        }
        place = FreePlace(place, others);
    }
    room.seats[static_cast<std::size_t>(seat)] = Seat::TakenBy(ctx.session.account);
    ctx.session.room = room.number;
    ctx.session.actor = place;

    PayloadWriter ack;
    ack.I32(kOk);
    WriteHeader(ack, room, static_cast<std::uint8_t>(seat), true);
    WriteSeats(ack, ctx, room);
    PayloadWriter arrival;
    arrival.U8(room.host).U8(static_cast<std::uint8_t>(seat));
    WriteOccupant(arrival, ctx, room, room.seats[static_cast<std::size_t>(seat)]);
    const Bytes state = RoomStatePayload(ctx.world, room);
    const auto others = OthersInRoom(ctx, room.group, room.channel, room.number);
    ctx.Reply(kMsgIntoRoomAck, ack.Take());
    SendEach(ctx, others, kMsgIntoRoomBC, arrival.Take());
    ctx.Send(To::Channel, kMsgRoomStateBC, state);
    TellPlace(ctx);
}

std::uint8_t WireMode(const Room& room) { return room.mode == 0 && room.rule == 1 ? 4 : room.mode; }

void WriteRoomRecord(PayloadWriter& out, World& world, const Room& room, bool settingsChange)
{
    const Counts c = CountsOf(world, room);
    out.U32(static_cast<std::uint32_t>(room.number)).U8(static_cast<std::uint8_t>(room.state));
    out.Text(room.name, kRoomNameBytes).U8(room.ring).U32(room.diamondOrder);
    out.U8(room.password.empty() ? 0 : 1).U8(room.input).U8(WireMode(room)).U8(room.subMode);
    out.U8(c.players).U8(c.men).U8(c.capacity).U32(0).U8(room.levelPicture).U8(0).U8(0);
    if (!settingsChange)
        out.U8(0);
}

Bytes RoomStatePayload(World& world, const Room& room)
{
    const Counts c = CountsOf(world, room);
    return PayloadWriter().U32(static_cast<std::uint32_t>(room.number)).U8(c.players).U8(c.men).U8(c.capacity).Take();
}

// The local player's team, no wedding, the song, the scene, the formation
// word, the mode (ShowTime, the rule of mode 0, travels as mode 4), the
// song's settings and the host's seat.
void WriteHeader(PayloadWriter& out, const Room& room, std::uint8_t localSeat, bool withSceneOption)
{
    const std::uint8_t team = localSeat < kSeatCount ? room.seats[localSeat].team : 0;
    const std::uint8_t mode = WireMode(room);
    out.I32(room.number).U8(localSeat).U8(team).Text(room.name, kRoomNameBytes).U8(0);
    out.U32(static_cast<std::uint32_t>(room.song)).U32(room.scene).U32(room.option);
    out.U8(mode).U8(room.subMode).U8(room.difficulty).U8(room.speed).U8(room.speedShared).U8(room.host);
    out.U8(room.difficultyClass);
    if (withSceneOption)
        out.U8(room.randomScene);
}

void WriteActor(PayloadWriter& out, const ActorState& a) { out.U8(a.direction).U8(a.kind).F32(a.x).F32(a.y).F32(a.z); }

ActorState ActorOf(Context& ctx, const Seat& seat)
{
    const Session* s = SessionOf(ctx, seat.occupant);
    return s != nullptr ? s->actor : seat.actor;
}

// A player seated from the start, who has no session here, dances with the
// room's device.
void WriteOccupant(PayloadWriter& out, Context& ctx, const Room& room, const Seat& seat)
{
    const Account* a = ctx.world.FindAccount(seat.occupant);
    const Session* s = SessionOf(ctx, seat.occupant);
    const Account none;
    const Account& p = a != nullptr ? *a : none;
    out.Text(p.nickname, 16).U32(static_cast<std::uint32_t>(p.level)).U32(0).U8(p.sex);
    out.U8(s != nullptr ? s->inputMode : room.input).U8(seat.team).U8(seat.ready).I32(BodyShape(p)).U8(p.skin).U8(seat.pose);
    WriteActor(out, ActorOf(ctx, seat));
    const Family* f = ctx.world.FamilyOf(seat.occupant);
    out.Text(f != nullptr ? f->name : "", 259).U16(f != nullptr ? static_cast<std::uint16_t>(f->id) : 0xFFFF);
    WriteBaseLook(out, p);
    for (const std::int32_t code : LookOf(ctx.world, seat.occupant).codes)
        out.I32(code);
}

void WriteSeats(PayloadWriter& out, Context& ctx, const Room& room)
{
    for (int i = 0; i < kSeatCount; ++i) {
        const Seat& s = room.seats[static_cast<std::size_t>(i)];
        out.U8(static_cast<std::uint8_t>(i)).I32(static_cast<std::int32_t>(s.state));
        if (s.state == Seat::State::Occupied)
            WriteOccupant(out, ctx, room, s);
    }
}

std::vector<Session*> OthersInRoom(Context& ctx, std::uint16_t group, std::uint16_t channel, std::int32_t number)
{
    std::vector<Session*> out;
    for (Session* s : ctx.server.Sessions())
        if (s != &ctx.session && !s->account.empty() && s->inChannel && s->group == group && s->channel == channel &&
            s->room == number)
            out.push_back(s);
    return out;
}

std::vector<Session*> InRoom(Context& ctx, const Room& room)
{
    std::vector<Session*> out = OthersInRoom(ctx, room.group, room.channel, room.number);
    if (RoomOf(ctx) == &room)
        out.insert(out.begin(), &ctx.session);
    return out;
}

void LeaveRoom(Context& ctx)
{
    Room* room = RoomOf(ctx);
    const std::int32_t number = ctx.session.room;
    ctx.session.room = -1;
    if (room == nullptr)
        return;
    const int seat = SeatOf(*room, ctx.session.account);
    if (seat >= 0)
        room->seats[static_cast<std::size_t>(seat)] = Seat{};
    if (room->Occupants() == 0 && room->madeByPlayer) {
        std::erase_if(ctx.world.rooms, [&](const Room& r) {
            return r.group == ctx.session.group && r.channel == ctx.session.channel && r.number == number;
        });
        ctx.Send(To::Channel, kMsgRoomDelBC, PayloadWriter().U32(static_cast<std::uint32_t>(number)).Take());
        TellPlace(ctx);
        return;
    }
    if (room->seats[room->host].state != Seat::State::Occupied)
        room->host = room->guestHost ? FirstWithClient(ctx, *room) : FirstOccupied(*room);
    EndSongIfOver(ctx, *room);
    const Bytes state = RoomStatePayload(ctx.world, *room);
    const auto others = OthersInRoom(ctx, room->group, room->channel, number);
    if (seat >= 0)
        SendEach(ctx, others, kMsgRoomLeaveBC, PayloadWriter().U8(static_cast<std::uint8_t>(seat)).U8(room->host).U8(0).Take());
    ctx.Send(To::Channel, kMsgRoomStateBC, state);
    TellPlace(ctx);
    StartSongWhenReady(ctx, *room);
}

void RegisterRoomHandlers(HandlerTable& table)
{
    table[kMsgRoomListReq] = {OnRoomListReq, true};
    table[kMsgCreateRoomReq] = {OnCreateRoomReq, true};
    table[kMsgIntoRoomReq] = {OnIntoRoomReq, true};
    table[kMsgRoomLeaveReq] = {OnRoomLeaveReq, true};
    table[kMsgSeatStateReq] = {OnSeatStateReq, true};
    table[kMsgRoomNameReq] = {OnRoomNameReq, true};
    table[kMsgRoomChatReq] = {OnRoomChatReq, true};
    table[kMsgPlayerActionReq] = {OnPlayerActionReq, true};
}

} // namespace devserver
