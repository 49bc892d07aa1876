// Results: the end of the song for each of its players (4016) and the
// results that answer the result windows (4018). A window asks once its
// song is over; the results go to everyone still in the song, dancers and
// onlookers, once every dancer has finished, or 10 s after the first window
// asked, so that a dancer whose client is slow, stuck or gone holds nobody
// up. A window that asks after that hears the same results alone. A client
// with no song to play (no dancer left at the start, a chart that would not
// load) finishes with no result of its own: before the start that only
// stops the song from waiting for it. The duel and the couples' game place
// whole teams: the duel's first half of the dancers it began with against
// the second, each couple by its team; a team's place comes from the sum of
// its dancers' scores, and a team with nobody left has no place at all.
// A match's results wait for its rounds to be danced out: a player whose
// match is over early is not waited for at the rounds' ends, and the 10 s
// start once the last round is under way or nobody with a client dances
// on. They are followed, for each dancer with a client, by his prize: the
// first place wins the match's prize, any other place none.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/RoomRecords.h"

#include "game/ExpTable.h"

#include <algorithm>
#include <limits>

namespace devserver {

namespace {

constexpr auto kResultWait = std::chrono::seconds(10);

// The second byte of 4016: 1 from a client with no song to play, 0 from a
// result window.
constexpr std::uint8_t kNoSongForm = 1;

// The server's rewards. Experience comes from the notes hit, two for a
// perfect and one for a great, and none while the player's beginner task
// stands undone, as the result window tells him. G-coins come from the
// place alone: 50, 30 and 20 for the first three, 10 for any later place;
// the second amount is a bonus this server gives nobody.
constexpr std::uint32_t kPerfectExperience = 2, kGreatExperience = 1;
constexpr std::uint32_t kPlaceCoins[] = {50, 30, 20};
constexpr std::uint32_t kLaterPlaceCoins = 10;

constexpr std::uint8_t kPkMode = 1, kCoupleMode = 2;

// The match's prize: the item it shows (1000000 + kind), and no jigsaw
// piece beside it.
constexpr std::uint8_t kMatchPrize = 1;
constexpr std::uint8_t kNoPiece = 255;
constexpr std::int32_t kNoPrize = 1;
constexpr std::size_t kTeams = 4;  // 0 none, 1 to 3

// One dancer's line of the results. The explosions and the energy score
// travel under the energy rule only.
struct ResultRecord {
    std::uint8_t seat = 0;
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0;
    std::uint32_t maxCombo = 0;
    std::uint32_t score = 0;
    std::uint8_t place = 0;  // 1 first; equal scores share a place
    std::uint32_t experienceGain = 0;
    std::uint32_t coins = 0, bonusCoins = 0;
    std::uint8_t levelsGained = 0;
    std::uint32_t rapport = 0;
    std::uint8_t taskPending = 0;
    std::array<std::uint8_t, kResultBursts> explosions{};
    std::uint32_t energyScore = 0;
    std::uint8_t playTimeExempt = 0;
    std::uint32_t onlineMinutes = 0;

    void Write(PayloadWriter& out, bool energyRule) const
    {
        out.U8(seat).U32(perfect).U32(great).U32(bad).U32(miss).U32(maxCombo).U32(score).U8(place);
        out.U32(experienceGain).U32(coins).U32(bonusCoins).U8(levelsGained).U32(rapport).U8(taskPending);
        if (energyRule) {
            for (const std::uint8_t b : explosions)
                out.U8(b);
            out.U32(energyScore);
        }
        out.U8(playTimeExempt).U32(onlineMinutes);
    }
};

std::uint32_t Capped(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX)); }

bool InRoomOf(const Room& room, const Session& s)
{
    return !s.account.empty() && s.inChannel && s.group == room.group && s.channel == room.channel &&
           s.room == room.number;
}

// The sessions still in the room's song, in the server's order.
std::vector<Session*> SongPlayers(ServerApi& server, const Room& room)
{
    std::vector<Session*> out;
    for (Session* s : server.Sessions()) {
        const int seat = InRoomOf(room, *s) ? SeatOf(room, s->account) : -1;
        if (seat >= 0 && room.seats[static_cast<std::size_t>(seat)].playing)
            out.push_back(s);
    }
    return out;
}

// Whether a dancer seat of the song still has its song to finish.
bool DancerAwaited(const Room& room)
{
    for (int i = 0; i < kDancerSeats; ++i) {
        const Seat& seat = room.seats[static_cast<std::size_t>(i)];
        const SongSeat& song = room.play.seats[static_cast<std::size_t>(i)];
        if (seat.state == Seat::State::Occupied && seat.playing && !song.finished)
            return true;
    }
    return false;
}

// Whether a dancer with a client still dances the song.
bool ClientDancing(ServerApi& server, const Room& room)
{
    for (const Session* s : SongPlayers(server, room)) {
        const int seat = SeatOf(room, s->account);
        if (seat < kDancerSeats && !room.play.seats[static_cast<std::size_t>(seat)].finished)
            return true;
    }
    return false;
}

// The results' wait starts with the first window that asks. A match's
// player whose match is over before its last round asks early: the wait
// then starts once the last round is under way or no dancer with a client
// dances on, so that the others dance their rounds out.
void StampFinish(ServerApi& server, Room& room, std::chrono::steady_clock::time_point now)
{
    if (room.play.firstFinish)
        return;
    if (room.group == kMatchGroup && room.play.round + 1 < kMatchRounds && ClientDancing(server, room))
        return;
    room.play.firstFinish = now;
}

// Whether a window of the song has asked for the results.
bool Asked(const Room& room)
{
    return std::any_of(room.play.seats.begin(), room.play.seats.end(),
                       [](const SongSeat& s) { return s.finished && !s.noSong; });
}

bool ResultsDue(const Room& room, std::chrono::steady_clock::time_point now)
{
    if (!room.songUnderWay || !room.play.started || room.play.resultsSent || !room.play.firstFinish)
        return false;
    return !DancerAwaited(room) || now - *room.play.firstFinish >= kResultWait;
}

// The player's rewards, kept with his account: the experience and coins
// gained, and the levels the new experience reaches on the client's table.
void Reward(Account& a, ResultRecord& r)
{
    r.levelsGained = static_cast<std::uint8_t>(std::min(GainExperience(a, r.experienceGain), 255));
    a.gCoins = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(a.gCoins) + r.coins + r.bonusCoins,
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The duel and the couples' game: each writes the record of sixteen fields
// whatever the room's gauge rule.
bool TeamGame(const Room& room) { return room.mode == kPkMode || room.mode == kCoupleMode; }

// The team a record's place comes from: the duel's half of the seats, the
// couple's team byte; 0 outside the two team games.
std::size_t TeamOf(const Room& room, const ResultRecord& r)
{
    if (room.mode == kPkMode)
        return r.seat < room.play.dancersAtStart / 2u ? 1 : 2;
    if (room.mode == kCoupleMode) {
        const std::uint8_t team = room.seats[r.seat].team;
        return team < kTeams ? team : 0;
    }
    return 0;
}

// Equal scores share a place, 1 first. In the team games every dancer takes
// his team's place by the teams' totals; only teams with a record count, so
// one whose dancers are all gone places nowhere and moves nobody down.
void Place(const Room& room, std::vector<ResultRecord>& records)
{
    if (!TeamGame(room)) {
        for (ResultRecord& r : records) {
            const auto above = std::count_if(records.begin(), records.end(),
                                             [&](const ResultRecord& o) { return o.score > r.score; });
            r.place = static_cast<std::uint8_t>(above + 1);
        }
        return;
    }
    std::array<std::uint64_t, kTeams> totals{};
    std::array<bool, kTeams> present{};
    for (const ResultRecord& r : records) {
        totals[TeamOf(room, r)] += r.score;
        present[TeamOf(room, r)] = true;
    }
    for (ResultRecord& r : records) {
        const std::uint64_t own = totals[TeamOf(room, r)];
        int above = 0;
        for (std::size_t t = 0; t < kTeams; ++t)
            if (present[t] && totals[t] > own)
                ++above;
        r.place = static_cast<std::uint8_t>(above + 1);
    }
}

// One record per dancer seat still in the song that had a song to dance,
// by seat; the accounts are rewarded as they are written.
Bytes BuildResults(World& world, const std::vector<Session*>& players, Room& room,
                   std::chrono::steady_clock::time_point now)
{
    std::vector<ResultRecord> records;
    for (int i = 0; i < kDancerSeats; ++i) {
        const Seat& seat = room.seats[static_cast<std::size_t>(i)];
        const SongSeat& song = room.play.seats[static_cast<std::size_t>(i)];
        if (seat.state != Seat::State::Occupied || !seat.playing || song.noSong)
            continue;
        ResultRecord r;
        r.seat = static_cast<std::uint8_t>(i);
        r.perfect = song.perfect;
        r.great = song.great;
        r.bad = song.bad;
        r.miss = song.miss;
        r.maxCombo = song.maxCombo;
        r.score = song.score;
        r.taskPending = song.taskPending ? 1 : 0;
        r.explosions = song.bursts;
        r.energyScore = song.bonus;
        if (!song.taskPending)
            r.experienceGain = Capped(std::uint64_t(song.perfect) * kPerfectExperience +
                                      std::uint64_t(song.great) * kGreatExperience);
        for (const Session* s : players)
            if (s->account == seat.occupant)
                r.onlineMinutes = Capped(std::uint64_t(
                    std::chrono::duration_cast<std::chrono::minutes>(now - s->loggedIn).count()));
        records.push_back(r);
    }
    Place(room, records);
    room.play.places.fill(0);
    for (ResultRecord& r : records) {
        room.play.places[r.seat] = r.place;
        r.coins = r.place <= std::size(kPlaceCoins) ? kPlaceCoins[r.place - 1] : kLaterPlaceCoins;
        if (Account* a = world.FindAccount(room.seats[r.seat].occupant))
            Reward(*a, r);
    }
    PayloadWriter out;
    out.U32(static_cast<std::uint32_t>(records.size()));
    for (const ResultRecord& r : records)
        r.Write(out, room.rule == 1 && !TeamGame(room));
    return out.Take();
}

// The results, and in a match a dancer's prize after them.
void SendResultsTo(ServerApi& server, const Room& room, const Session& s)
{
    server.Send(s, To::Sender, kMsgGameResultAck, room.play.results);
    const int seat = room.group == kMatchGroup ? SeatOf(room, s.account) : -1;
    if (seat < 0 || seat >= kDancerSeats || room.play.places[static_cast<std::size_t>(seat)] == 0)
        return;
    PayloadWriter prize;
    if (room.play.places[static_cast<std::size_t>(seat)] == 1)
        prize.I32(0).U8(kMatchPrize).U8(kNoPiece).U8(kNoPiece);
    else
        prize.I32(kNoPrize);
    server.Send(s, To::Sender, kMsgMatchPrizeAck, prize.Take());
}

void SendResults(World& world, ServerApi& server, Room& room, std::chrono::steady_clock::time_point now)
{
    const std::vector<Session*> players = SongPlayers(server, room);
    room.play.results = BuildResults(world, players, room, now);
    room.play.resultsSent = true;
    for (Session* s : players)
        SendResultsTo(server, room, *s);
}

void OnGameFinishReq(Context& ctx, PayloadReader& in)
{
    in.U32();  // the finish value: the client's, always 0
    const std::uint8_t form = in.U8();
    const std::uint8_t taskDone = in.U8();
    if (!ctx.Finish(kMsgGameFinishReq, in))
        return;
    Room* room = RoomOf(ctx);
    const int seat = room != nullptr && room->songUnderWay ? SeatOf(*room, ctx.session.account) : -1;
    if (seat < 0 || !room->seats[static_cast<std::size_t>(seat)].playing)
        return;
    SongSeat& song = room->play.seats[static_cast<std::size_t>(seat)];
    if (song.finished)
        return;
    song.finished = true;
    const auto now = ctx.settings.Now();
    if (form == kNoSongForm || !room->play.started) {
        song.noSong = true;
        StartSongWhenReady(ctx, *room);
    } else {
        song.taskPending = taskDone == 0;
        if (room->play.resultsSent) {
            SendResultsTo(ctx.server, *room, ctx.session);
            return;
        }
        StampFinish(ctx.server, *room, now);
        // The rounds still to dance no longer wait for him.
        if (room->group == kMatchGroup)
            StartSongWhenReady(ctx, *room);
    }
    if (ResultsDue(*room, now))
        SendResults(ctx.world, ctx.server, *room, now);
}

} // namespace

void SendDueResults(World& world, const ServerSettings& settings, ServerApi& server)
{
    const auto now = settings.Now();
    for (Room& room : world.rooms) {
        if (room.songUnderWay && room.play.started && !room.play.resultsSent && Asked(room))
            StampFinish(server, room, now);
        if (ResultsDue(room, now))
            SendResults(world, server, room, now);
    }
}

void RegisterResultHandlers(HandlerTable& table) { table[kMsgGameFinishReq] = {OnGameFinishReq, true}; }

} // namespace devserver
