// Song play: the start once every dancer has set the song up, the section
// reports with the scores and counts the server keeps for the results, the
// milestones, the energy burst and the host's note data. A reverse-key room
// starts in two steps: the first answer to its dancers' readiness asks the
// host for the marks of the notes to reverse, which go to everyone in the
// song, and the song starts once every dancer, his copy in hand, is ready
// again. Scoring and gauges are the clients' word, so every report is
// checked against what a song can hold before anyone else hears of it; a
// report that does not hold is dropped and logged. Only players of the song
// under way are heard, each for his own seat; an onlooker only waits for
// the start. The duel of men against women adds its knock-outs, its rounds
// (the next starts once every dancer has seen the last one end), the host's
// punishment and the waiting dancers' gestures; the couples' game its
// report of the winners, which the server only logs: the results it sent
// already name them. A match plays five rounds the same way, everyone's
// score and life carried from one to the next, and its reports travel in a
// form of their own.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/RoomRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace devserver {

namespace {

// The start value lies this far ahead of the server's clock, so that every
// client has the answer before its intro is due.
constexpr std::uint32_t kStartLeadMs = 2000;

// What a section report may carry.
constexpr std::int32_t kHpFloor = -150, kHpMax = 1000;
constexpr std::int32_t kEnergyMax = 1120;  // the highest energy threshold
constexpr std::uint64_t kSectionNotesMax = 1000;
constexpr float kStepValueMax = 60.0f;     // seconds of one section's dance
constexpr std::uint32_t kSectionMax = 100000;
constexpr std::uint16_t kLastComboCode = 4, kLastMilestoneCode = 8;
constexpr std::uint8_t kLastBurstLevel = 2;
constexpr std::size_t kNoteDataBytes = 120;

// The server's score: points per judgement, and under the energy rule a
// bonus for every section danced without a bad step or a miss.
constexpr std::uint32_t kPerfectPoints = 100, kGreatPoints = 50, kBadPoints = 10;
constexpr std::uint32_t kCleanSectionBonus = 100;

constexpr std::int32_t kRefused = 1;

constexpr std::uint8_t kPkMode = 1, kCoupleMode = 2;
constexpr std::uint8_t kReverseKeys = 2;  // the plain game's sub-mode
constexpr std::uint8_t kLastGesture = 9;
constexpr std::uint8_t kLastPunishment = 4, kNoPunishment = 255;
constexpr std::uint8_t kWinningCouple = 254, kNotWinning = 255;

void Log(Context& ctx, const std::string& line)
{
    const std::string text = ctx.session.Label() + ": " + line;
    if (ctx.settings.log)
        ctx.settings.log(text);
    else
        std::fprintf(stderr, "devserver: %s\n", text.c_str());
}

// The sender's place in the song under way; seat -1 when he has none.
struct Player {
    Room* room = nullptr;
    int seat = -1;

    bool Dancer() const { return seat >= 0 && seat < kDancerSeats; }
    SongSeat& Song() const { return room->play.seats[static_cast<std::size_t>(seat)]; }
};

Player PlayerOf(Context& ctx)
{
    Player p;
    Room* room = RoomOf(ctx);
    if (room == nullptr || !room->songUnderWay)
        return p;
    const int seat = SeatOf(*room, ctx.session.account);
    if (seat < 0 || !room->seats[static_cast<std::size_t>(seat)].playing)
        return p;
    p.room = room;
    p.seat = seat;
    return p;
}

// Whether the session plays the room's song from the seat it sits on.
bool Plays(const Room& room, const Session& s, int* seatOut = nullptr)
{
    if (s.room != room.number || s.group != room.group || s.channel != room.channel)
        return false;
    const int seat = SeatOf(room, s.account);
    if (seatOut != nullptr)
        *seatOut = seat;
    return seat >= 0 && room.seats[static_cast<std::size_t>(seat)].playing;
}

// Everyone in the room who plays its song, the sender included.
std::vector<Session*> Players(Context& ctx, const Room& room)
{
    std::vector<Session*> out;
    for (Session* s : InRoom(ctx, room))
        if (Plays(room, *s))
            out.push_back(s);
    return out;
}

void ToPlayers(Context& ctx, const Room& room, std::uint16_t id, const Bytes& payload)
{
    SendEach(ctx, Players(ctx, room), id, payload);
}

Bytes StartPayload(const Room& room) { return PayloadWriter().U32(room.play.startValue).Take(); }

bool Match(const Room& room) { return room.group == kMatchGroup; }

bool ReverseKeys(const Room& room) { return room.mode == 0 && room.subMode == kReverseKeys && !Match(room); }

// ---- The start

void OnGameReadyReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgGameReadyReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr)
        return;
    // Between the two steps of a reverse-key room's start a screen is ready
    // again only with the host's marks.
    const SongPlay& play = p.room->play;
    if (ReverseKeys(*p.room) && play.marksAsked && play.noteData.empty())
        return;
    p.Song().ready = true;
    // One who comes late to a song under way still has his intro to play.
    if (p.room->play.started) {
        ctx.Reply(kMsgGameReadyAck, StartPayload(*p.room));
        return;
    }
    StartSongWhenReady(ctx, *p.room);
}

// Whether the song has rounds, and whether the round under way is followed
// by another: the duel's last round's end closes the duel, the match's
// last round ends with the results.
bool Rounds(const Room& room) { return room.mode == kPkMode || Match(room); }

bool RoundToEnd(const Room& room)
{
    return Match(room) ? room.play.round + 1 < kMatchRounds : room.play.round < room.play.dancersAtStart / 2u;
}

// Whether the seat dances the duel's round under way: the first half's
// seat of the round's number against the second half's.
bool Duellist(const Room& room, int seat)
{
    const std::uint32_t half = room.play.dancersAtStart / 2u;
    const std::uint32_t round = room.play.round;
    return round < half && (std::uint32_t(seat) == round || std::uint32_t(seat) == half + round);
}

// ---- Section reports

struct Report {
    std::uint32_t section;
    float stepValue;
    std::uint32_t perfect, great, bad, miss, maxCombo;
    std::int32_t gauge;
};

// Why the report cannot be true of a song, or empty when it can.
std::string Implausible(const Room& room, const SongSeat& song, const Report& r)
{
    const std::uint64_t notes = std::uint64_t(r.perfect) + r.great + r.bad + r.miss;
    if (r.section > kSectionMax || (song.reported && r.section < song.section))
        return "section " + std::to_string(r.section) + " after " + std::to_string(song.section);
    if (!std::isfinite(r.stepValue) || r.stepValue < 0.0f || r.stepValue > kStepValueMax)
        return "step value " + std::to_string(r.stepValue);
    if (notes > kSectionNotesMax)
        return std::to_string(notes) + " judgements in one section";
    // A match's combo goes on from round to round, but a round's reports
    // need not tell the rounds before.
    const std::uint64_t hits = song.hits + r.perfect + r.great;
    if (r.maxCombo < (Match(room) ? song.roundMaxCombo : song.maxCombo) || r.maxCombo > hits)
        return "maximum combo " + std::to_string(r.maxCombo) + " with " + std::to_string(hits) + " hits";
    const bool energy = room.rule == 1;
    const std::int32_t low = energy ? 0 : kHpFloor, high = energy ? kEnergyMax : kHpMax;
    if (r.gauge < low || r.gauge > high)
        return (energy ? "energy " : "HP ") + std::to_string(r.gauge);
    return {};
}

void OnSectionReportReq(Context& ctx, PayloadReader& in)
{
    Report r{};
    r.section = in.U32();
    r.stepValue = in.F32();
    r.perfect = in.U32();
    r.great = in.U32();
    r.bad = in.U32();
    r.miss = in.U32();
    r.maxCombo = in.U32();
    r.gauge = in.I32();
    if (!ctx.Finish(kMsgSectionReportReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || !p.Dancer() || !p.room->play.started)
        return;
    SongSeat& song = p.Song();
    if (song.out || song.finished)
        return;
    if (p.room->mode == kPkMode && !Duellist(*p.room, p.seat)) {
        Log(ctx, "section report dropped: seat " + std::to_string(p.seat) + " does not dance round " +
                     std::to_string(p.room->play.round));
        return;
    }
    const std::string why = Implausible(*p.room, song, r);
    if (!why.empty()) {
        Log(ctx, "section report dropped: " + why);
        return;
    }
    song.reported = true;
    song.section = r.section;
    song.hits += std::uint64_t(r.perfect) + r.great;
    song.perfect += r.perfect;
    song.great += r.great;
    song.bad += r.bad;
    song.miss += r.miss;
    song.maxCombo = std::max(song.maxCombo, r.maxCombo);
    song.roundMaxCombo = r.maxCombo;
    song.score += r.perfect * kPerfectPoints + r.great * kGreatPoints + r.bad * kBadPoints;
    const bool energy = p.room->rule == 1;
    if (energy && r.bad == 0 && r.miss == 0 && r.perfect + r.great > 0)
        song.bonus += kCleanSectionBonus;
    if (!energy && r.gauge <= kHpFloor)
        song.out = true;
    PayloadWriter ack;
    ack.U8(static_cast<std::uint8_t>(p.seat)).U32(r.section).F32(r.stepValue).U32(song.score).I32(r.gauge);
    ack.U32(r.perfect);
    if (!Match(*p.room))
        ack.U32(r.great).U32(r.bad).U32(r.miss);
    if (energy)
        ack.U32(song.bonus);
    ToPlayers(ctx, *p.room, kMsgSectionReportAck, ack.Take());
}

// ---- Milestones and the energy burst

void Milestone(Context& ctx, PayloadReader& in, std::uint16_t request, std::uint16_t answer, std::uint16_t last)
{
    const std::uint16_t code = in.U16();
    if (!ctx.Finish(request, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || !p.Dancer() || !p.room->play.started || code > last)
        return;
    ToPlayers(ctx, *p.room, answer, PayloadWriter().U8(static_cast<std::uint8_t>(p.seat)).U16(code).Take());
}

void OnComboMilestoneReq(Context& ctx, PayloadReader& in)
{
    Milestone(ctx, in, kMsgComboMilestoneReq, kMsgComboMilestoneAck, kLastComboCode);
}

void OnJudgeMilestoneReq(Context& ctx, PayloadReader& in)
{
    Milestone(ctx, in, kMsgJudgeMilestoneReq, kMsgJudgeMilestoneAck, kLastMilestoneCode);
}

// A burst of the energy rule: its dancer's screen plays it at once, the
// others hear of it; one that cannot be is refused to its sender alone.
void OnEnergyBurstReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t first = in.U8();
    const std::uint8_t sections = in.U8();
    const std::uint8_t level = in.U8();
    if (!ctx.Finish(kMsgEnergyBurstReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || !p.Dancer())
        return;
    SongSeat& song = p.Song();
    const bool valid = p.room->rule == 1 && p.room->play.started && !song.finished && level <= kLastBurstLevel &&
                       sections > 0;
    PayloadWriter status;
    status.I32(valid ? 0 : kRefused).U8(static_cast<std::uint8_t>(p.seat)).U8(first).U8(sections).U8(level);
    if (valid) {
        // The results name the first bursts of the song by their levels.
        const auto free = std::find(song.bursts.begin(), song.bursts.end(), kNoBurst);
        if (free != song.bursts.end())
            *free = level;
        ToPlayers(ctx, *p.room, kMsgGameplayStatusAck, status.Take());
    } else {
        ctx.Reply(kMsgGameplayStatusAck, status.Take());
    }
}

// ---- Note data

// The host's note data, the first he sends, goes to everyone in the song
// (whose players all came in before it started); any later request is
// answered with it once he has sent it.
void OnNoteDataReq(Context& ctx, PayloadReader& in)
{
    const Bytes values = in.Fixed(kNoteDataBytes);
    if (!ctx.Finish(kMsgNoteDataReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr)
        return;
    Room& room = *p.room;
    if (p.seat != room.host || !room.play.noteData.empty()) {
        if (!room.play.noteData.empty())
            ctx.Reply(kMsgNoteDataAck, room.play.noteData);
        return;
    }
    room.play.noteData = values;
    ToPlayers(ctx, room, kMsgNoteDataAck, values);
    StartSongWhenReady(ctx, room);
}

// ---- The duel

// A duellist drops out: everyone in the song hears which seat.
void OnPkKnockOutReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgPkKnockOutReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || !p.Dancer() || !p.room->play.started || p.room->mode != kPkMode)
        return;
    SongSeat& song = p.Song();
    if (song.droppedOut || song.finished)
        return;
    if (!Duellist(*p.room, p.seat)) {
        Log(ctx, "knock-out dropped: seat " + std::to_string(p.seat) + " does not dance round " +
                     std::to_string(p.room->play.round));
        return;
    }
    song.droppedOut = true;
    song.out = true;
    ToPlayers(ctx, *p.room, kMsgPkPlayerOutAck, PayloadWriter().U8(static_cast<std::uint8_t>(p.seat)).Take());
}

// The next round starts once every dancer with a client still in the song
// has seen the last one end, for everyone, onlookers too, as far ahead of
// the clock as the song's start was; the duel's last round's end answered
// so closes the duel. The world's players are not waited for. A match
// that only onlookers watch goes on when the first of them has seen the
// round end.
void EndRoundWhenSeen(Context& ctx, Room& room)
{
    if (!Rounds(room) || !room.play.started || !RoundToEnd(room))
        return;
    bool seen = false;
    for (Session* s : Players(ctx, room)) {
        int seat = -1;
        Plays(room, *s, &seat);
        const SongSeat& song = room.play.seats[static_cast<std::size_t>(seat)];
        if (song.finished)
            continue;
        if (seat >= kDancerSeats) {
            seen = seen || song.roundEnded;
            continue;
        }
        if (!song.roundEnded)
            return;
        seen = true;
    }
    if (!seen)
        return;
    ++room.play.round;
    for (SongSeat& seat : room.play.seats) {
        seat.roundEnded = false;
        // A match's round counts its sections from the first again.
        if (Match(room)) {
            seat.reported = false;
            seat.roundMaxCombo = 0;
        }
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.settings.Now().time_since_epoch());
    room.play.startValue = static_cast<std::uint32_t>(now.count()) + kStartLeadMs;
    ToPlayers(ctx, room, kMsgRoundEndAck, StartPayload(room));
}

// A dancer's screen has seen the round end.
void OnRoundEndReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgRoundEndReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || !p.room->play.started || !Rounds(*p.room) || (!p.Dancer() && !Match(*p.room)))
        return;
    if (!RoundToEnd(*p.room)) {
        Log(ctx, Match(*p.room) ? std::string("round end dropped: the match's last round ends with the results")
                                : "round end dropped: the duel's " + std::to_string(p.room->play.round) +
                                      " rounds are over");
        return;
    }
    p.Song().roundEnded = true;
    EndRoundWhenSeen(ctx, *p.room);
}

// The host's draw of the losers' costume goes to everyone in the song, once:
// a byte for each seat the duel began with, a costume (0 to 4) only for a
// seat still danced, none (255) for any other byte.
void OnPkPunishmentReq(Context& ctx, PayloadReader& in)
{
    std::uint8_t drawn[kDancerSeats];
    for (std::uint8_t& b : drawn)
        b = in.U8();
    if (!ctx.Finish(kMsgPkPunishmentReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || !p.room->play.started || p.room->mode != kPkMode)
        return;
    Room& room = *p.room;
    if (p.seat != room.host) {
        Log(ctx, "punishment dropped: seat " + std::to_string(p.seat) + " is not the host's");
        return;
    }
    if (room.play.punished) {
        Log(ctx, "punishment dropped: the host has drawn one already");
        return;
    }
    room.play.punished = true;
    PayloadWriter out;
    for (std::size_t i = 0; i < room.play.dancersAtStart && i < kDancerSeats; ++i) {
        const Seat& seat = room.seats[i];
        const bool danced = seat.state == Seat::State::Occupied && seat.playing;
        out.U8(danced && drawn[i] <= kLastPunishment ? drawn[i] : kNoPunishment);
    }
    ToPlayers(ctx, room, kMsgPkPunishmentAck, out.Take());
}

// A waiting dancer's gesture: everyone in the song sees his figure make it.
void OnGameSignalReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t gesture = in.U8();
    if (!ctx.Finish(kMsgGameSignalReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || !p.Dancer() || !p.room->play.started || p.room->mode != kPkMode)
        return;
    if (gesture > kLastGesture) {
        Log(ctx, "gesture dropped: gesture " + std::to_string(gesture));
        return;
    }
    ToPlayers(ctx, *p.room, kMsgPlayerEffectAck,
              PayloadWriter().U8(static_cast<std::uint8_t>(p.seat)).U8(gesture).Take());
}

// ---- The couples

// Each client's word on which seats won. The results the server sent
// already place every couple, so the claim is only logged.
void OnCoupleEventReq(Context& ctx, PayloadReader& in)
{
    std::uint8_t claim[kDancerSeats];
    for (std::uint8_t& b : claim)
        b = in.U8();
    if (!ctx.Finish(kMsgCoupleEventReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr || p.room->mode != kCoupleMode)
        return;
    std::string seats;
    for (std::size_t i = 0; i < kDancerSeats; ++i) {
        if (claim[i] != kWinningCouple && claim[i] != kNotWinning) {
            Log(ctx, "couple report dropped: seat " + std::to_string(i) + " byte " + std::to_string(claim[i]));
            return;
        }
        if (claim[i] == kWinningCouple)
            seats += (seats.empty() ? "" : " ") + std::to_string(i);
    }
    Log(ctx, "couple report: winners " + (seats.empty() ? std::string("none") : seats));
}

} // namespace

void StartSongWhenReady(Context& ctx, Room& room)
{
    if (!room.songUnderWay)
        return;
    if (room.play.started) {
        EndRoundWhenSeen(ctx, room);
        return;
    }
    std::vector<Session*> ready;
    for (Session* s : InRoom(ctx, room)) {
        int seat = -1;
        if (!Plays(room, *s, &seat))
            continue;
        const SongSeat& song = room.play.seats[static_cast<std::size_t>(seat)];
        if (song.finished)
            continue;
        if (song.ready)
            ready.push_back(s);
        else if (seat < kDancerSeats)
            return;
    }
    // A song nobody waits for starts when the first one is ready: with no
    // dancer left, an onlooker's screen then goes back to the room.
    if (ready.empty())
        return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.settings.Now().time_since_epoch());
    if (ReverseKeys(room)) {
        // The first answer asks the host for his marks; each screen is
        // ready again once it has them.
        if (!room.play.marksAsked) {
            room.play.marksAsked = true;
            for (SongSeat& seat : room.play.seats)
                seat.ready = false;
            SendEach(ctx, ready, kMsgGameReadyAck,
                     PayloadWriter().U32(static_cast<std::uint32_t>(now.count()) + kStartLeadMs).Take());
            return;
        }
        if (room.play.noteData.empty())
            return;
    }
    room.play.started = true;
    for (int i = 0; i < kDancerSeats; ++i) {
        const Seat& seat = room.seats[static_cast<std::size_t>(i)];
        if (seat.state == Seat::State::Occupied && seat.playing)
            ++room.play.dancersAtStart;
    }
    room.play.startValue = static_cast<std::uint32_t>(now.count()) + kStartLeadMs;
    SendEach(ctx, ready, kMsgGameReadyAck, StartPayload(room));
}

void RegisterSongPlayHandlers(HandlerTable& table)
{
    table[kMsgGameReadyReq] = {OnGameReadyReq, true};
    table[kMsgSectionReportReq] = {OnSectionReportReq, true};
    table[kMsgComboMilestoneReq] = {OnComboMilestoneReq, true};
    table[kMsgJudgeMilestoneReq] = {OnJudgeMilestoneReq, true};
    table[kMsgEnergyBurstReq] = {OnEnergyBurstReq, true};
    table[kMsgNoteDataReq] = {OnNoteDataReq, true};
    table[kMsgPkKnockOutReq] = {OnPkKnockOutReq, true};
    table[kMsgRoundEndReq] = {OnRoundEndReq, true};
    table[kMsgPkPunishmentReq] = {OnPkPunishmentReq, true};
    table[kMsgGameSignalReq] = {OnGameSignalReq, true};
    table[kMsgCoupleEventReq] = {OnCoupleEventReq, true};
}

} // namespace devserver
