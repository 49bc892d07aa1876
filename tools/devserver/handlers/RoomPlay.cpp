// Playing in a room: changing between dancer and onlooker, the host's song,
// scene, mode, formation and onlooker limit, teams and readiness, the three
// starts with the chart headers of their songs, and the way back after the
// song; the tips and the world's walkers. The host's rights, readiness and
// teams are the server's to check as well as the client's: a request from
// anyone but the host is answered with the room as it stands, so that the
// sender's client shows the truth again, and a start that does not hold is
// refused with its reason.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/RoomRecords.h"

#include <algorithm>
#include <array>
#include <optional>

namespace devserver {

namespace {

constexpr std::int32_t kOk = 0;
// The start answers' refusals, as the room shows them.
constexpr std::int32_t kNotReady = 1;
constexpr std::int32_t kBadTeams = 2;
constexpr std::int32_t kMixedDevices = 3;
// A start from anyone but the host, of another form than the room's mode,
// or of a song whose charts the server lacks: the room opens its box
// without a reason.
constexpr std::int32_t kCannotStart = -1;

constexpr std::uint32_t kSongMark = 0x01000000;
constexpr std::uint32_t kSceneMark = 0x02000000;
constexpr std::uint32_t kNoSong = 0xFFFFFFFF;
constexpr std::uint8_t kNoSeat = 0xFF;
constexpr std::uint8_t kNoDifficultyClass = 255;
constexpr std::uint8_t kLastDifficultyClass = 5;
constexpr std::uint8_t kLastDifficulty = 2;
constexpr std::uint8_t kLastSpeed = 8;
constexpr std::uint8_t kLastTeam = 3;
constexpr std::uint32_t kLastFormation = 2;
constexpr int kPkSongs = 5;
constexpr std::size_t kTipBytes = 200;
constexpr auto kWalkPause = std::chrono::milliseconds(2500);
constexpr auto kLookPause = std::chrono::milliseconds(7000);
constexpr std::uint8_t kNoPose = 255;
constexpr std::uint8_t kLoversPose = 254;
constexpr float kWalkLength = 30.0f;

// The room modes the host may choose: room mode, sub-mode and rule.
struct ModeBytes {
    std::uint8_t mode, subMode, rule;
};
constexpr ModeBytes kModes[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {2, 1, 0}};

struct Place {
    Room* room = nullptr;
    int seat = -1;

    bool Host() const { return room != nullptr && seat >= 0 && seat == room->host; }
    bool Dancer() const { return seat >= 0 && seat < kDancerSeats; }
};

Place PlaceOf(Context& ctx)
{
    Place p;
    p.room = RoomOf(ctx);
    p.seat = p.room != nullptr ? SeatOf(*p.room, ctx.session.account) : -1;
    return p;
}

Seat& SeatAt(Room& room, int seat) { return room.seats[static_cast<std::size_t>(seat)]; }

bool Occupied(const Room& room, int seat)
{
    return room.seats[static_cast<std::size_t>(seat)].state == Seat::State::Occupied;
}

void ToRoom(Context& ctx, const Room& room, std::uint16_t id, const Bytes& payload)
{
    SendEach(ctx, InRoom(ctx, room), id, payload);
}

std::uint8_t DeviceOf(Context& ctx, const Room& room, const Seat& seat)
{
    const Session* s = SessionOf(ctx, seat.occupant);
    return s != nullptr ? s->inputMode : room.input;
}

std::uint8_t SexOf(Context& ctx, const Seat& seat)
{
    const Account* a = ctx.world.FindAccount(seat.occupant);
    return a != nullptr ? a->sex : 1;
}

Bytes MusicPayload(const Room& room)
{
    return PayloadWriter()
        .U32(static_cast<std::uint32_t>(room.song))
        .U8(room.difficulty)
        .U8(room.speed)
        .U8(room.difficultyClass)
        .Take();
}

Bytes ScenePayload(const Room& room) { return PayloadWriter().U32(room.scene).U8(room.randomScene).Take(); }

Bytes ModePayload(const Room& room)
{
    return PayloadWriter().U8(room.mode).U8(room.subMode).U8(0).U8(room.rule).Take();
}

Bytes TeamPayload(const Room& room, int seat)
{
    const std::uint8_t team = seat >= 0 && seat < kDancerSeats ? room.seats[static_cast<std::size_t>(seat)].team : 0;
    return PayloadWriter().U8(static_cast<std::uint8_t>(seat)).U8(team).Take();
}

Bytes ReadyPayload(const Room& room, int seat)
{
    return PayloadWriter().U8(static_cast<std::uint8_t>(seat)).U8(room.seats[static_cast<std::size_t>(seat)].ready).Take();
}

// ---- Seats

// A dancer goes to the first open onlooker's seat within the room's limit,
// an onlooker to the first open dancer's seat; nothing happens when there
// is none. Readiness ends with the move, and so does the team of a player
// who looks on or comes from looking on; the host stays host.
void OnChangeSeatReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgChangeSeatReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    int to = -1;
    if (p.Dancer()) {
        int onlookers = 0;
        for (int i = kDancerSeats; i < kSeatCount; ++i)
            onlookers += Occupied(room, i) ? 1 : 0;
        for (int i = kDancerSeats; i < kSeatCount && to < 0 && onlookers < static_cast<int>(room.lookerLimit); ++i)
            if (SeatAt(room, i).state == Seat::State::Open)
                to = i;
    } else {
        for (int i = 0; i < kDancerSeats && to < 0; ++i)
            if (SeatAt(room, i).state == Seat::State::Open)
                to = i;
    }
    if (to < 0)
        return;
    Seat moved = SeatAt(room, p.seat);
    moved.ready = 0;
    moved.team = 0;
    SeatAt(room, to) = moved;
    SeatAt(room, p.seat) = Seat{};
    if (room.host == p.seat)
        room.host = static_cast<std::uint8_t>(to);
    PayloadWriter bc;
    bc.U8(static_cast<std::uint8_t>(p.seat)).U8(static_cast<std::uint8_t>(to)).U8(room.host).U8(0);
    WriteActor(bc, ActorOf(ctx, moved));
    const Bytes state = RoomStatePayload(ctx.world, room);
    ToRoom(ctx, room, kMsgChangeSeatBC, bc.Take());
    ctx.Send(To::Channel, kMsgRoomStateBC, state);
}

// ---- The host's settings

// Three forms, told apart by their length: the song choice's (a u32
// difficulty class 255 follows), the random song's (a u8 class follows) and
// the speed buttons' (the speed alone changes).
void OnMusicChangeReq(Context& ctx, PayloadReader& in)
{
    const std::size_t length = in.Remaining();
    const std::uint32_t value = in.U32();
    const std::uint8_t difficulty = in.U8();
    const std::uint8_t speed = in.U8();
    std::optional<std::uint8_t> difficultyClass;
    if (length == 10) {
        const std::uint32_t tail = in.U32();
        difficultyClass = tail <= 0xFF ? static_cast<std::uint8_t>(tail) : std::uint8_t{0xFE};
    } else if (length == 7) {
        difficultyClass = in.U8();
    }
    if (!ctx.Finish(kMsgMusicChangeReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    const std::uint32_t song = value & 0xFFFFFF;
    const bool valid = p.Host() && (value >> 24 == 0 || (value & 0xFF000000) == kSongMark) && HeadersOf(ctx, song) != nullptr &&
                       difficulty <= kLastDifficulty && speed <= kLastSpeed &&
                       (!difficultyClass || *difficultyClass <= kLastDifficultyClass ||
                        *difficultyClass == kNoDifficultyClass);
    if (!valid) {
        ctx.Reply(kMsgMusicChangeBC, MusicPayload(room));
        return;
    }
    room.song = static_cast<std::int32_t>(song);
    room.difficulty = difficulty;
    room.speed = speed;
    if (difficultyClass)
        room.difficultyClass = *difficultyClass;
    ToRoom(ctx, room, kMsgMusicChangeBC, MusicPayload(room));
}

void OnSceneChangeReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t value = in.U32();
    const std::uint8_t random = in.U8();
    if (!ctx.Finish(kMsgSceneChangeReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    const std::uint32_t scene = (value & 0xFF000000) == kSceneMark ? value & 0xFFFFFF : value;
    if (!p.Host() || scene >= kSceneCount || random > 1) {
        ctx.Reply(kMsgSceneChangeBC, ScenePayload(room));
        return;
    }
    room.scene = scene;
    room.randomScene = random;
    ToRoom(ctx, room, kMsgSceneChangeBC, ScenePayload(room));
}

// ShowTime has no teams: a change to it takes every dancer out of his. A
// match room keeps the plain game its rounds are danced in.
void OnModeChangeReq(Context& ctx, PayloadReader& in)
{
    ModeBytes wanted{};
    wanted.mode = in.U8();
    wanted.subMode = in.U8();
    in.U8();
    wanted.rule = in.U8();
    if (!ctx.Finish(kMsgModeChangeReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    const bool known = std::any_of(std::begin(kModes), std::end(kModes), [&](const ModeBytes& m) {
        return m.mode == wanted.mode && m.subMode == wanted.subMode && m.rule == wanted.rule;
    });
    if (!p.Host() || !known || room.group == kMatchGroup) {
        ctx.Reply(kMsgModeChangeBC, ModePayload(room));
        return;
    }
    room.mode = wanted.mode;
    room.subMode = wanted.subMode;
    room.rule = wanted.rule;
    std::vector<int> untied;
    if (room.rule == 1)
        for (int i = 0; i < kDancerSeats; ++i)
            if (Occupied(room, i) && SeatAt(room, i).team != 0) {
                SeatAt(room, i).team = 0;
                untied.push_back(i);
            }
    ToRoom(ctx, room, kMsgModeChangeBC, ModePayload(room));
    for (const int seat : untied)
        ToRoom(ctx, room, kMsgTeamChangeBC, TeamPayload(room, seat));
    TellChannel(ctx, room);
}

// The formation: a random flag in bit 0, formations 0 to 2 above it.
void OnRoomOptionReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t option = in.U32();
    if (!ctx.Finish(kMsgRoomOptionReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    if (!p.Host() || option >> 1 > kLastFormation) {
        ctx.Reply(kMsgRoomOptionBC, PayloadWriter().U32(room.option).Take());
        return;
    }
    room.option = option;
    ToRoom(ctx, room, kMsgRoomOptionBC, PayloadWriter().U32(room.option).Take());
}

// No answer is awaited: the limit counts for the onlookers still to come.
void OnLookerLimitReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t limit = in.U32();
    if (!ctx.Finish(kMsgLookerLimitReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.Host() && limit <= static_cast<std::uint32_t>(kSeatCount - kDancerSeats))
        p.room->lookerLimit = limit;
}

// ---- Teams and readiness

void OnTeamChangeReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t team = in.U32();
    if (!ctx.Finish(kMsgTeamChangeReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    if (!p.Dancer() || team > kLastTeam || room.rule == 1 || room.group == kMatchGroup) {
        ctx.Reply(kMsgTeamChangeBC, TeamPayload(room, p.seat));
        return;
    }
    SeatAt(room, p.seat).team = static_cast<std::uint8_t>(team);
    ToRoom(ctx, room, kMsgTeamChangeBC, TeamPayload(room, p.seat));
}

// A dancer other than the host is ready or no longer; the host starts
// instead, and an onlooker only hears his seat again.
void OnReadyReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgReadyReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    if (!p.Dancer() || p.Host()) {
        ctx.Reply(kMsgReadyBC, ReadyPayload(room, p.seat));
        return;
    }
    Seat& seat = SeatAt(room, p.seat);
    seat.ready = seat.ready != 0 ? 0 : 1;
    ToRoom(ctx, room, kMsgReadyBC, ReadyPayload(room, p.seat));
}

// ---- Starts

struct Dancers {
    std::vector<int> seats;  // occupied dancer seats in order
    int teams[kLastTeam + 1] = {};
};

Dancers DancersOf(const Room& room)
{
    Dancers d;
    for (int i = 0; i < kDancerSeats; ++i)
        if (Occupied(room, i)) {
            d.seats.push_back(i);
            const std::uint8_t team = room.seats[static_cast<std::size_t>(i)].team;
            ++d.teams[team <= kLastTeam ? team : 0];
        }
    return d;
}

bool AllReady(const Room& room, const Dancers& d)
{
    return std::all_of(d.seats.begin(), d.seats.end(),
                       [&](int s) { return s == room.host || room.seats[static_cast<std::size_t>(s)].ready != 0; });
}

bool OneDevice(Context& ctx, const Room& room, const Dancers& d)
{
    return std::all_of(d.seats.begin(), d.seats.end(), [&](int s) {
        return DeviceOf(ctx, room, room.seats[static_cast<std::size_t>(s)]) ==
               DeviceOf(ctx, room, room.seats[static_cast<std::size_t>(d.seats.front())]);
    });
}

// The teams of a free start: none at all (or ShowTime, which has none), or
// two teams of two or three, or three teams of two. True with teams.
std::optional<bool> FreeTeams(const Room& room, const Dancers& d)
{
    const int a = d.teams[1], b = d.teams[2], c = d.teams[3];
    if (a + b + c == 0)
        return d.teams[0] > 0 ? std::optional<bool>(false) : std::nullopt;
    if (room.rule == 1)
        return std::nullopt;
    const bool threeOfTwo = a == 2 && b == 2 && c == 2;
    const bool twoOfTwo = (a == 2 && b == 2 && c == 0) || (a == 2 && b == 0 && c == 2) || (a == 0 && b == 2 && c == 2);
    const bool twoOfThree = (a == 0 && b == 3 && c == 3) || (a == 3 && b == 3 && c == 0) || (a == 3 && b == 0 && c == 3);
    if (threeOfTwo || twoOfTwo || twoOfThree)
        return true;
    return std::nullopt;
}

// Couples: an even number of dancers, at least two, every one in a team,
// and every team either empty or one man and one woman.
bool Couples(Context& ctx, const Room& room, const Dancers& d)
{
    if (d.seats.empty() || d.seats.size() % 2 != 0 || d.teams[0] != 0)
        return false;
    int men[kLastTeam + 1] = {}, women[kLastTeam + 1] = {};
    for (const int s : d.seats) {
        const Seat& seat = room.seats[static_cast<std::size_t>(s)];
        ++(SexOf(ctx, seat) == 1 ? men : women)[seat.team];
    }
    for (int t = 1; t <= kLastTeam; ++t)
        if (men[t] != women[t] || men[t] > 1)
            return false;
    return true;
}

void Refuse(Context& ctx, std::uint16_t id, std::int32_t status)
{
    ctx.Reply(id, PayloadWriter().I32(status).Take());
}

// The free start and the couples' start: both dancing the room's song, the
// answer carrying its dance-mat and keyboard headers.
void StartTogether(Context& ctx, std::uint16_t answer, bool couples)
{
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    const Dancers d = DancersOf(room);
    const Bytes* headers = HeadersOf(ctx, static_cast<std::uint32_t>(room.song));
    const bool rightForm = couples ? room.mode == 2 : room.mode != 1 && room.mode != 2;
    if (!p.Host() || !rightForm || headers == nullptr) {
        Refuse(ctx, answer, kCannotStart);
        return;
    }
    if (!AllReady(room, d)) {
        Refuse(ctx, answer, kNotReady);
        return;
    }
    const std::optional<bool> teams = couples ? std::optional<bool>(Couples(ctx, room, d)) : FreeTeams(room, d);
    if (!teams || (couples && !*teams)) {
        Refuse(ctx, answer, kBadTeams);
        return;
    }
    if ((couples || *teams) && !OneDevice(ctx, room, d)) {
        Refuse(ctx, answer, kMixedDevices);
        return;
    }
    StartSong(ctx, room);
    ToRoom(ctx, room, answer, PayloadWriter().I32(kOk).Fixed(*headers, headers->size()).Take());
    TellChannel(ctx, room);
}

void OnGameStartReq(Context& ctx, PayloadReader& in)
{
    if (ctx.Finish(kMsgGameStartReq, in))
        StartTogether(ctx, kMsgGameStartAck, false);
}

void OnGameStartExReq(Context& ctx, PayloadReader& in)
{
    if (ctx.Finish(kMsgGameStartExReq, in))
        StartTogether(ctx, kMsgGameStartExAck, true);
}

// Men against women: the host's client picked the songs and lined the two
// groups up, its first half one team and its second half another. The
// answer carries each song's header for the dancers' device, and the seats
// are taken in the line's order.
void OnGameStartTeamReq(Context& ctx, PayloadReader& in)
{
    std::uint32_t songs[kPkSongs];
    for (std::uint32_t& s : songs)
        s = in.U32();
    std::uint8_t line[kDancerSeats];
    for (std::uint8_t& s : line)
        s = in.U8();
    const std::uint8_t difficultyClass = in.U8();
    if (!ctx.Finish(kMsgGameStartTeamReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0)
        return;
    Room& room = *p.room;
    const Dancers d = DancersOf(room);
    const std::size_t n = d.seats.size();
    const int picks = n == 6 ? 5 : 3;
    bool songsKnown = difficultyClass <= kLastDifficultyClass || difficultyClass == kNoDifficultyClass;
    for (int i = 0; i < kPkSongs; ++i)
        songsKnown = songsKnown && (i < picks ? ((songs[i] & 0xFF000000) == kSongMark && HeadersOf(ctx, songs[i] & 0xFFFFFF) != nullptr)
                                              : songs[i] == kNoSong);
    if (!p.Host() || room.mode != 1 || !songsKnown) {
        Refuse(ctx, kMsgGameStartTeamAck, kCannotStart);
        return;
    }
    if (!AllReady(room, d)) {
        Refuse(ctx, kMsgGameStartTeamAck, kNotReady);
        return;
    }
    bool lined = n == 4 || n == 6;
    std::vector<int> placed;
    for (std::size_t k = 0; k < kDancerSeats && lined; ++k) {
        if (k >= n) {
            lined = line[k] == kNoSeat;
            continue;
        }
        lined = line[k] < kDancerSeats && Occupied(room, line[k]) &&
                std::find(placed.begin(), placed.end(), line[k]) == placed.end();
        placed.push_back(line[k]);
    }
    if (lined) {
        const std::uint8_t teamA = room.seats[line[0]].team, teamB = room.seats[line[n / 2]].team;
        lined = teamA != 0 && teamB != 0 && teamA != teamB;
        for (std::size_t k = 0; k < n && lined; ++k)
            lined = room.seats[line[k]].team == (k < n / 2 ? teamA : teamB);
    }
    if (!lined) {
        Refuse(ctx, kMsgGameStartTeamAck, kBadTeams);
        return;
    }
    if (!OneDevice(ctx, room, d)) {
        Refuse(ctx, kMsgGameStartTeamAck, kMixedDevices);
        return;
    }
    const bool mat = DeviceOf(ctx, room, room.seats[static_cast<std::size_t>(d.seats.front())]) == 0;
    PayloadWriter ack;
    ack.I32(kOk).I32(picks);
    for (int i = 0; i < picks; ++i) {
        const Bytes& both = *HeadersOf(ctx, songs[i] & 0xFFFFFF);
        ack.Fixed(Bytes(both.begin() + (mat ? 0 : kChartHeaderSize),
                        both.begin() + static_cast<std::ptrdiff_t>(mat ? kChartHeaderSize : 2 * kChartHeaderSize)),
                  kChartHeaderSize);
    }
    for (const std::uint32_t s : songs)
        ack.U32(s);
    for (const std::uint8_t s : line)
        ack.U8(s);
    const std::uint8_t difficulty = difficultyClass <= kLastDifficulty ? difficultyClass : room.difficulty;
    ack.U8(difficulty);

    std::array<Seat, kDancerSeats> lineUp{};
    std::uint8_t host = room.host;
    for (int k = 0; k < kDancerSeats; ++k) {
        if (line[k] == kNoSeat)
            continue;
        lineUp[static_cast<std::size_t>(k)] = room.seats[line[k]];
        if (line[k] == room.host)
            host = static_cast<std::uint8_t>(k);
    }
    std::copy(lineUp.begin(), lineUp.end(), room.seats.begin());
    room.host = host;
    room.difficulty = difficulty;
    room.song = static_cast<std::int32_t>(songs[0] & 0xFFFFFF);
    StartSong(ctx, room);
    for (int i = 0; i < picks; ++i)
        room.play.roundSongs[static_cast<std::size_t>(i)] = songs[i] & 0xFFFFFF;
    ToRoom(ctx, room, kMsgGameStartTeamAck, ack.Take());
    TellChannel(ctx, room);
}

// ---- After the song

// The whole room again, as an entering player receives it without the
// status; a player in no room hears only that.
void OnReturnRoomReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgReturnRoomReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0) {
        ctx.Reply(kMsgReturnRoomAck, PayloadWriter().I32(-1).Take());
        return;
    }
    Room& room = *p.room;
    SeatAt(room, p.seat).playing = false;
    PayloadWriter ack;
    WriteHeader(ack, room, static_cast<std::uint8_t>(p.seat), true);
    WriteSeats(ack, ctx, room);
    ctx.Reply(kMsgReturnRoomAck, ack.Take());
    StartSongWhenReady(ctx, room);
    EndSongIfOver(ctx, room);
}

// ---- Looks

// The look of the player on the seat, for those in the room to dress him
// anew: his pose, body shape and skin colour and the eleven items he shows.
Bytes AvatarChangePayload(World& world, const Room& room, int seat)
{
    const Seat& s = room.seats[static_cast<std::size_t>(seat)];
    const Account* a = world.FindAccount(s.occupant);
    const Account none;
    const Account& p = a != nullptr ? *a : none;
    PayloadWriter out;
    out.U8(static_cast<std::uint8_t>(seat)).U8(s.pose).I32(BodyShape(p)).I32(p.skin);
    for (const std::int32_t code : LookOf(world, s.occupant).codes)
        out.I32(code);
    return out.Take();
}

// ---- Tips and the end of the entry

void OnTipReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgTipReq, in))
        return;
    std::string tip;
    if (!ctx.world.tips.empty()) {
        tip = ctx.world.tips[ctx.world.nextTip % ctx.world.tips.size()];
        ctx.world.nextTip = (ctx.world.nextTip + 1) % ctx.world.tips.size();
    }
    ctx.Reply(kMsgTipAck, PayloadWriter().Text(tip, kTipBytes).Take());
}

// The room has been built on the client; nothing is answered, but a match
// room counts down to its song once all its players are there.
void OnRoomEnterDoneReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgRoomEnterDoneReq, in))
        return;
    const Place p = PlaceOf(ctx);
    if (p.seat < 0 || p.room->group != kMatchGroup)
        return;
    SeatAt(*p.room, p.seat).entered = true;
    StartMatchWhenEntered(ctx, *p.room);
}

} // namespace

void TellChannel(Context& ctx, const Room& room)
{
    PayloadWriter changed;
    WriteRoomRecord(changed, ctx.world, room, true);
    ctx.Send(To::Channel, kMsgRoomUpdateBC, changed.Take());
}

const Bytes* HeadersOf(const Context& ctx, std::uint32_t song)
{
    for (const auto& [id, headers] : ctx.settings.charts.bySong)
        if (id >= 0 && static_cast<std::uint32_t>(id % 10000) == song + 1)
            return &headers;
    return nullptr;
}

// Readiness starts anew, but for the players the world seated, who are
// always ready. Poses end with the start.
void StartSong(Context& ctx, Room& room)
{
    for (Seat& s : room.seats)
        if (s.state == Seat::State::Occupied) {
            s.playing = true;
            if (SessionOf(ctx, s.occupant) != nullptr)
                s.ready = 0;
            s.pose = kNoPose;
        }
    room.state = Room::State::Playing;
    room.songUnderWay = true;
    room.play = SongPlay{};
}

// The players the world seated have no client to come back: the song is
// over for them with the last of the others.
void EndSongIfOver(Context& ctx, Room& room)
{
    if (!room.songUnderWay || std::any_of(room.seats.begin(), room.seats.end(), [&](const Seat& s) {
            return s.state == Seat::State::Occupied && s.playing && SessionOf(ctx, s.occupant) != nullptr;
        }))
        return;
    for (Seat& s : room.seats)
        s.playing = false;
    room.songUnderWay = false;
    room.state = Room::State::Waiting;
    TellChannel(ctx, room);
}

void AnimateRooms(World& world, const ServerSettings& settings, ServerApi& server)
{
    const auto now = settings.Now();
    const std::vector<Session*> sessions = server.Sessions();
    for (Room& room : world.rooms) {
        if (room.state == Room::State::Playing)
            continue;
        std::vector<Session*> there;
        for (Session* s : sessions)
            if (!s->account.empty() && s->inChannel && s->group == room.group && s->channel == room.channel &&
                s->room == room.number)
                there.push_back(s);
        if (there.empty())
            continue;
        const int lover = room.lover.empty() ? -1 : SeatOf(room, room.lover);
        if (lover >= 0 && now >= room.nextLook) {
            Seat& seat = room.seats[static_cast<std::size_t>(lover)];
            seat.pose = seat.pose == kLoversPose ? kNoPose : kLoversPose;
            room.nextLook = now + kLookPause;
            const Bytes look = AvatarChangePayload(world, room, lover);
            for (Session* s : there)
                server.Send(*s, To::Sender, kMsgAvatarChangeBC, look);
        }
        const int seat = room.walker.empty() ? -1 : SeatOf(room, room.walker);
        if (seat < 0 || seat >= kDancerSeats || now < room.nextWalk)
            continue;
        // Off to the right and back: a start and a stop each way.
        ActorState& a = room.seats[static_cast<std::size_t>(seat)].actor;
        const int step = room.walkStep % 4;
        a.direction = step < 2 ? 3 : 1;
        a.kind = step % 2 == 0 ? 0 : 1;
        if (step == 1)
            a.x += kWalkLength;
        else if (step == 3)
            a.x -= kWalkLength;
        room.walkStep = (room.walkStep + 1) % 4;
        room.nextWalk = now + kWalkPause;
        PayloadWriter walk;
        walk.U8(static_cast<std::uint8_t>(seat));
        WriteActor(walk, a);
        const Bytes payload = walk.Take();
        for (Session* s : there)
            server.Send(*s, To::Sender, kMsgPlayerActionAck, payload);
    }
}

void RegisterRoomPlayHandlers(HandlerTable& table)
{
    table[kMsgChangeSeatReq] = {OnChangeSeatReq, true};
    table[kMsgMusicChangeReq] = {OnMusicChangeReq, true};
    table[kMsgSceneChangeReq] = {OnSceneChangeReq, true};
    table[kMsgModeChangeReq] = {OnModeChangeReq, true};
    table[kMsgRoomOptionReq] = {OnRoomOptionReq, true};
    table[kMsgLookerLimitReq] = {OnLookerLimitReq, true};
    table[kMsgTeamChangeReq] = {OnTeamChangeReq, true};
    table[kMsgReadyReq] = {OnReadyReq, true};
    table[kMsgGameStartReq] = {OnGameStartReq, true};
    table[kMsgGameStartTeamReq] = {OnGameStartTeamReq, true};
    table[kMsgGameStartExReq] = {OnGameStartExReq, true};
    table[kMsgReturnRoomReq] = {OnReturnRoomReq, true};
    table[kMsgTipReq] = {OnTipReq, true};
    table[kMsgRoomEnterDoneReq] = {OnRoomEnterDoneReq, true};
}

} // namespace devserver
