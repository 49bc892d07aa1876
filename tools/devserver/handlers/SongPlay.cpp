// Song play: the start once every dancer has set the song up, the section
// reports with the scores and counts the server keeps for the results, the
// milestones, the energy burst and the host's note data. Scoring and gauges
// are the clients' word, so every report is checked against what a song can
// hold before anyone else hears of it; a report that does not hold is
// dropped and logged. Only players of the song under way are heard, each for
// his own seat; an onlooker only waits for the start.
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

// ---- The start

void OnGameReadyReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgGameReadyReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr)
        return;
    p.Song().ready = true;
    // One who comes late to a song under way still has his intro to play.
    if (p.room->play.started) {
        ctx.Reply(kMsgGameReadyAck, StartPayload(*p.room));
        return;
    }
    StartSongWhenReady(ctx, *p.room);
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
    const std::uint64_t hits = song.hits + r.perfect + r.great;
    if (r.maxCombo < song.maxCombo || r.maxCombo > hits)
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
    song.maxCombo = r.maxCombo;
    song.score += r.perfect * kPerfectPoints + r.great * kGreatPoints + r.bad * kBadPoints;
    const bool energy = p.room->rule == 1;
    if (energy && r.bad == 0 && r.miss == 0 && r.perfect + r.great > 0)
        song.bonus += kCleanSectionBonus;
    if (!energy && r.gauge <= kHpFloor)
        song.out = true;
    PayloadWriter ack;
    ack.U8(static_cast<std::uint8_t>(p.seat))
        .U32(r.section)
        .F32(r.stepValue)
        .U32(song.score)
        .I32(r.gauge)
        .U32(r.perfect)
        .U32(r.great)
        .U32(r.bad)
        .U32(r.miss);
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

// The host's note data goes to everyone in the song; anyone else's request
// is answered with the host's once he has sent it.
void OnNoteDataReq(Context& ctx, PayloadReader& in)
{
    const Bytes values = in.Fixed(kNoteDataBytes);
    if (!ctx.Finish(kMsgNoteDataReq, in))
        return;
    const Player p = PlayerOf(ctx);
    if (p.room == nullptr)
        return;
    if (p.seat == p.room->host) {
        p.room->play.noteData = values;
        ToPlayers(ctx, *p.room, kMsgNoteDataAck, values);
    } else if (!p.room->play.noteData.empty()) {
        ctx.Reply(kMsgNoteDataAck, p.room->play.noteData);
    }
}

} // namespace

void StartSongWhenReady(Context& ctx, Room& room)
{
    if (!room.songUnderWay || room.play.started)
        return;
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
    room.play.started = true;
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
}

} // namespace devserver
