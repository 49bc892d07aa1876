// The match: the lobby's questions (when the match begins, the player's
// bonus), its beginning and end, and the rounds' songs. The match begins a
// while after the first player asks, on the server's clock: the way out of
// the match lobby is locked for everyone waiting there, and each is seated
// as a dancer in the first match room of his channel with a dancer's seat
// open, beside the world's players seated there, or else as an onlooker in
// the first with a seat to look on from. Once every player seated in a room
// has built it, the room stands a while, its players told the time its
// song starts, so that they see their seats and the clock count down; its
// five rounds are the songs whose charts the server has, in turn. The match
// is over once no match room holds a player with a client: those who found
// no seat are sent back from the match lobby, and the next question fixes
// the next match.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/RoomRecords.h"

#include <chrono>

namespace devserver {

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kRefused = 1;

// The rounds' announcements: each round's a few seconds before its song
// ends; the sixth record names no round.
constexpr std::uint8_t kNoRound = 255;
constexpr std::uint32_t kAnnouncementSeconds = 10;
constexpr std::uint8_t kAnnouncement = 0;
constexpr std::size_t kAnnouncementRecords = 6;

std::uint32_t NowMs(const ServerSettings& settings)
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(settings.Now().time_since_epoch()).count());
}

bool InMatchChannel(const Session& s) { return !s.account.empty() && s.inChannel && s.group == kMatchGroup; }

// The sender's seat in the song of a match room; seat -1 when he has none.
struct Player {
    Room* room = nullptr;
    int seat = -1;
};

Player PlayerOf(Context& ctx)
{
    Player p;
    Room* room = RoomOf(ctx);
    if (room == nullptr || room->group != kMatchGroup || !room->songUnderWay)
        return p;
    const int seat = SeatOf(*room, ctx.session.account);
    if (seat < 0 || !room->seats[static_cast<std::size_t>(seat)].playing)
        return p;
    p.room = room;
    p.seat = seat;
    return p;
}

// A match room whose start is fixed counts down to it; everyone else to
// the match time.
void OnMatchInfoReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgMatchInfoReq, in))
        return;
    if (const Room* room = RoomOf(ctx); room != nullptr && room->group == kMatchGroup && room->matchStart) {
        ctx.Reply(kMsgMatchInfoAck, PayloadWriter().U32(*room->matchStart).Take());
        return;
    }
    if (!ctx.world.matchTime)
        ctx.world.matchTime = NowMs(ctx.settings) + static_cast<std::uint32_t>(ctx.settings.matchLead.count());
    ctx.Reply(kMsgMatchInfoAck, PayloadWriter().U32(*ctx.world.matchTime).Take());
}

void OnMatchRankReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgMatchRankReq, in))
        return;
    const Account* account = ctx.world.FindAccount(ctx.session.account);
    ctx.Reply(kMsgMatchRankAck, PayloadWriter().U32(account ? account->profile.matchBonus : 0).Take());
}

// One round's song, its level (the room's difficulty) and its two chart
// headers. A round the match does not have, or a song whose charts the
// server lacks, is refused; so is anyone not dancing a match.
void OnMatchMusicDataReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t round = in.U8();
    if (!ctx.Finish(kMsgMatchMusicDataReq, in))
        return;
    const Player p = PlayerOf(ctx);
    const std::uint32_t song = p.room != nullptr && round < kMatchRounds ? p.room->play.roundSongs[round] : 0;
    const Bytes* headers = p.room != nullptr && round < kMatchRounds ? HeadersOf(ctx, song) : nullptr;
    if (headers == nullptr) {
        LogFor(ctx, "round " + std::to_string(round) + " of the match refused");
        ctx.Reply(kMsgMatchMusicDataAck, PayloadWriter().I32(kRefused).Take());
        return;
    }
    PayloadWriter ack;
    ack.I32(kOk).U32(song).U8(p.room->difficulty).Fixed(*headers, headers->size());
    ctx.Reply(kMsgMatchMusicDataAck, ack.Take());
}

// The client holds every round: the answer, then the rounds' announcements.
void OnMatchReadyReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgMatchReadyReq, in))
        return;
    ctx.Reply(kMsgMatchReadyAck, {});
    if (PlayerOf(ctx).room == nullptr)
        return;
    PayloadWriter schedule;
    for (std::size_t i = 0; i < kAnnouncementRecords; ++i) {
        const bool used = i < kMatchRounds;
        schedule.U8(used ? static_cast<std::uint8_t>(i) : kNoRound)
            .U32(used ? kAnnouncementSeconds : 0)
            .U8(used ? kAnnouncement : 0);
    }
    ctx.Reply(kMsgMatchRoundAck, schedule.Take());
}

// The first match room of the session's channel with a seat open from
// `first` up to `end`: its seat, -1 when there is none.
int FreeSeat(World& world, const Session& s, int first, int end, Room*& found)
{
    for (Room& room : world.rooms) {
        if (room.group != s.group || room.channel != s.channel || room.state != Room::State::Waiting)
            continue;
        for (int i = first; i < end; ++i)
            if (room.seats[static_cast<std::size_t>(i)].state == Seat::State::Open) {
                found = &room;
                return i;
            }
    }
    return -1;
}

void BeginMatch(World& world, const ServerSettings& settings, ServerApi& server)
{
    world.matchBegun = true;
    std::vector<Session*> waiting;
    for (Session* s : server.Sessions())
        if (InMatchChannel(*s) && s->room < 0)
            waiting.push_back(s);
    for (Session* s : waiting)
        server.Send(*s, To::Sender, kMsgMatchNoticeAck, {});
    for (Session* s : waiting) {
        // A player who finds no dancer's seat looks on where he finds a
        // seat to look on from.
        Room* room = nullptr;
        int seat = FreeSeat(world, *s, 0, kDancerSeats, room);
        if (seat < 0)
            seat = FreeSeat(world, *s, kDancerSeats, kSeatCount, room);
        if (seat < 0)
            continue;
        Context ctx{world, settings, server, *s};
        EnterRoom(ctx, *room, seat);
    }
    // Whoever came into a match room before the match and has built it
    // already needs no seat: his room may start at once.
    for (Session* s : server.Sessions()) {
        Context ctx{world, settings, server, *s};
        if (InMatchChannel(*s) && s->room >= 0)
            if (Room* room = RoomOf(ctx))
                StartMatchWhenEntered(ctx, *room);
    }
}

} // namespace

void StartMatchWhenEntered(Context& ctx, Room& room)
{
    // A player who came into the room before the match waits for it there.
    if (room.group != kMatchGroup || room.songUnderWay || !ctx.world.matchBegun)
        return;
    std::vector<Session*> players;
    for (const Seat& seat : room.seats) {
        Session* s = seat.state == Seat::State::Occupied ? SessionOf(ctx, seat.occupant) : nullptr;
        if (s == nullptr)
            continue;
        if (!seat.entered)
            return;
        players.push_back(s);
    }
    if (players.empty())
        return;
    // The room stands from the moment the last of them has built it; each
    // hears when its song starts, the one who asks after with the others.
    const std::uint32_t now = NowMs(ctx.settings);
    if (!room.matchStart) {
        room.matchStart = now + static_cast<std::uint32_t>(ctx.settings.matchHold.count());
        if (ctx.settings.matchHold.count() > 0)
            SendEach(ctx, players, kMsgMatchInfoAck, PayloadWriter().U32(*room.matchStart).Take());
    }
    if (static_cast<std::int32_t>(now - *room.matchStart) < 0)
        return;
    room.matchStart.reset();
    StartSong(ctx, room);
    const std::vector<std::uint32_t> songs = SongIndexes(ctx.settings.charts);
    for (std::uint32_t r = 0; r < kMatchRounds && !songs.empty(); ++r)
        room.play.roundSongs[r] = songs[r % songs.size()];
    SendEach(ctx, players, kMsgGameStartMatchAck, PayloadWriter().I32(kOk).Take());
    TellChannel(ctx, room);
}

namespace {

// The standing match rooms whose time has come start, each on behalf of
// one of its players with a client; a room none is left in stands no more.
void StartStandingRooms(World& world, const ServerSettings& settings, ServerApi& server)
{
    for (Room& room : world.rooms) {
        if (room.group != kMatchGroup || !room.matchStart)
            continue;
        Session* player = nullptr;
        for (Session* s : server.Sessions())
            if (InMatchChannel(*s) && s->channel == room.channel && s->room == room.number)
                player = s;
        if (player == nullptr) {
            room.matchStart.reset();
            continue;
        }
        Context ctx{world, settings, server, *player};
        StartMatchWhenEntered(ctx, room);
    }
}

} // namespace

void RunMatch(World& world, const ServerSettings& settings, ServerApi& server)
{
    if (!world.matchTime)
        return;
    if (!world.matchBegun) {
        if (static_cast<std::int32_t>(NowMs(settings) - *world.matchTime) >= 0)
            BeginMatch(world, settings, server);
        return;
    }
    StartStandingRooms(world, settings, server);
    std::vector<Session*> unplaced;
    for (Session* s : server.Sessions()) {
        if (!InMatchChannel(*s))
            continue;
        if (s->room >= 0)
            return;
        unplaced.push_back(s);
    }
    world.matchTime.reset();
    world.matchBegun = false;
    for (Session* s : unplaced)
        server.Send(*s, To::Sender, kMsgChannelExitAck, {});
}

void RegisterMatchHandlers(HandlerTable& table)
{
    table[kMsgMatchInfoReq] = {OnMatchInfoReq, true};
    table[kMsgMatchRankReq] = {OnMatchRankReq, true};
    table[kMsgMatchMusicDataReq] = {OnMatchMusicDataReq, true};
    table[kMsgMatchReadyReq] = {OnMatchReadyReq, true};
}

} // namespace devserver
