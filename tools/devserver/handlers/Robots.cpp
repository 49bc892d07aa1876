// The players the world seats in its rooms have no client. When a song
// starts in their room they dance it as a client would, through the same
// handlers as a client's messages, so that the server checks, keeps and
// relays their part like anyone's: each is ready at once, reports every
// section at its time on the server's clock from the song's (or the
// duel's round's) start value, judged note by note by his skill with a
// generator seeded from his name and the song, drops out when his life
// reaches the floor, and finishes once the first result window of a
// client has asked for the results. Without a client they need not see a
// duel's or a match's round end, nor send a couple's report. In a match
// they carry their life and combo from one round to the next. A seated player never
// draws the duel's punishment: when one is the host, no punishment goes
// out, and the clients go on without it.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/RoomRecords.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::int32_t kLifeMax = 1000, kLifeFloor = -150;
constexpr std::uint8_t kPkMode = 1;
constexpr std::uint8_t kEnergyRule = 1;

// What a judgement gives or takes of the life (perfect, great, bad, miss),
// by the room's difficulty, as the clients' table has it.
constexpr std::int32_t kLifeTable[3][4] = {{6, 4, -10, -50}, {4, 2, -7, -40}, {2, 1, -5, -30}};
enum Judgement { kPerfect, kGreat, kBad, kMiss };

// A section's notes: a bar of beats, of eighths or of sixteenths, by the
// room's difficulty.
std::uint32_t NotesPerSection(const Room& room) { return 4u << std::min<std::uint8_t>(room.difficulty, 2); }

// The robot's messages reach whoever in the world they are meant for;
// what the handlers answer him goes nowhere.
class RobotApi final : public ServerApi {
public:
    RobotApi(ServerApi& server, const Session& robot) : m_server(server), m_robot(robot) {}

    void Send(const Session& from, To to, std::uint16_t id, const Bytes& payload) override
    {
        if (&from != &m_robot) {
            m_server.Send(from, to, id, payload);
            return;
        }
        if (to == To::Sender)
            return;
        for (Session* s : Route(m_server.Sessions(), from, to))
            m_server.Send(*s, To::Sender, id, payload);
    }
    void Close(Session& session, const std::string& reason) override
    {
        if (&session != &m_robot)
            m_server.Close(session, reason);
    }
    std::vector<Session*> Sessions() override { return m_server.Sessions(); }

private:
    ServerApi& m_server;
    const Session& m_robot;
};

const HandlerTable& Table()
{
    static const HandlerTable table = BuildHandlerTable();
    return table;
}

void Say(Context& ctx, std::uint16_t id, const Bytes& payload = {})
{
    PayloadReader in(payload);
    Table().at(id).run(ctx, in);
}

std::uint32_t SongOf(const Room& room)
{
    return room.mode == kPkMode || room.group == kMatchGroup
               ? room.play.roundSongs[std::min<std::size_t>(room.play.round, 4)]
               : static_cast<std::uint32_t>(room.song);
}

// The song's section lengths in ms, null when the world gives none.
const std::vector<std::uint32_t>* PaceOf(const World& world, std::uint32_t song)
{
    const auto it = world.paces.find(song);
    return it == world.paces.end() ? nullptr : &it->second;
}

std::uint32_t SectionMs(const std::vector<std::uint32_t>* pace, std::uint32_t section)
{
    if (pace == nullptr)
        return kDefaultSectionMs;
    return section < pace->size() ? (*pace)[section] : 0;
}

// A small generator of its own, so that a robot dances the same song the
// same way on every machine.
std::uint32_t NextRandom(RobotDancer& r)
{
    r.random ^= r.random << 13;
    r.random ^= r.random >> 17;
    r.random ^= r.random << 5;
    return r.random;
}

void Seed(RobotDancer& r, const std::string& account, std::uint32_t song)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : account)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    r.random = (hash ^ (song * 2654435761u)) | 1u;
    r.seeded = true;
}

// Up to three tries at the note, each hit with the skill's chance: the
// first a perfect, the second a great, the third a bad, else a miss. No
// skill misses everything, full skill hits everything perfectly.
Judgement Judge(RobotDancer& r, std::uint8_t skill)
{
    for (int tries = kPerfect; tries <= kBad; ++tries)
        if (NextRandom(r) % 100 < skill)
            return static_cast<Judgement>(tries);
    return kMiss;
}

// Whether the seat dances now: in the duel only the round's two duellists.
bool Dances(const Room& room, int seat)
{
    if (room.mode != kPkMode)
        return true;
    const std::uint32_t half = room.play.dancersAtStart / 2u;
    const std::uint32_t round = room.play.round;
    return round < half && (std::uint32_t(seat) == round || std::uint32_t(seat) == half + round);
}

// Writes the section report the robot's client would send for its next
// section: its judgements, the step two sections on by the clients' rule,
// its combo and its life; a knock-out when the life reaches the floor.
void ReportSection(Context& ctx, Room& room, RobotDancer& r, std::uint8_t skill, const std::vector<std::uint32_t>* pace)
{
    const std::uint8_t level = std::min<std::uint8_t>(room.difficulty, 2);
    const bool energy = room.rule == kEnergyRule && room.mode != kPkMode;
    std::uint32_t counts[4] = {};
    bool out = false;
    for (std::uint32_t n = NotesPerSection(room); n > 0 && !out; --n) {
        const Judgement j = Judge(r, skill);
        ++counts[j];
        r.combo = j == kPerfect || j == kGreat ? r.combo + 1 : 0;
        r.maxCombo = std::max(r.maxCombo, r.combo);
        if (energy)
            continue;
        r.life = std::min(kLifeMax, r.life + kLifeTable[level][j]);
        out = r.life <= kLifeFloor;
    }
    const std::uint32_t sections = pace != nullptr ? static_cast<std::uint32_t>(pace->size()) : 0;
    const bool last = pace != nullptr && r.next + 2 >= sections;
    float step = 0.0f;
    if (!out && !last) {
        const std::uint32_t judged = counts[kPerfect] + counts[kGreat] + counts[kBad] + counts[kMiss];
        const float rate = judged == 0 ? 1.0f : float(counts[kPerfect] + counts[kGreat]) / float(judged);
        const float length = float(SectionMs(pace, r.next + 2)) / 1000.0f;
        step = rate == 1.0f ? length : rate >= 0.9f ? length * 0.9f : 0.0f;
    }
    PayloadWriter report;
    // Without the song's pace the robot cannot know its last section.
    report.U32((out || last) && pace != nullptr ? sections : r.next).F32(step);
    for (const std::uint32_t c : counts)
        report.U32(c);
    report.U32(r.maxCombo).I32(energy ? 0 : out ? kLifeFloor : r.life);
    ++r.next;
    Say(ctx, kMsgSectionReportReq, report.Take());
    if (out) {
        r.life = kLifeFloor;
        if (room.mode == kPkMode)
            Say(ctx, kMsgPkKnockOutReq);
    }
}

void PlayRobot(Context& ctx, Room& room, int seat)
{
    SongSeat& song = room.play.seats[static_cast<std::size_t>(seat)];
    if (!song.ready)
        Say(ctx, kMsgGameReadyReq);
    if (!room.play.started || song.finished)
        return;
    if (room.play.firstFinish) {
        Say(ctx, kMsgGameFinishReq, PayloadWriter().U32(0).U8(0).U8(1).Take());
        return;
    }
    RobotDancer& r = room.play.robots[static_cast<std::size_t>(seat)];
    const std::uint32_t songIndex = SongOf(room);
    if (!r.seeded)
        Seed(r, ctx.session.account, songIndex);
    if (r.round != room.play.round) {
        RobotDancer next = room.group == kMatchGroup ? r : RobotDancer{};
        next.round = room.play.round;
        next.next = 0;
        next.random = r.random;
        next.seeded = true;
        r = next;
    }
    if (!Dances(room, seat))
        return;
    const Account* account = ctx.world.FindAccount(ctx.session.account);
    const std::uint8_t skill = account != nullptr ? account->robotSkill : 0;
    const std::vector<std::uint32_t>* pace = PaceOf(ctx.world, songIndex);
    const auto now = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(ctx.settings.Now().time_since_epoch()).count());
    while (!song.out && !song.finished && r.life > kLifeFloor && (pace == nullptr || r.next < pace->size())) {
        std::uint32_t due = room.play.startValue;
        for (std::uint32_t k = 0; k <= r.next; ++k)
            due += SectionMs(pace, k);
        if (static_cast<std::int32_t>(now - due) < 0)
            return;
        ReportSection(ctx, room, r, skill, pace);
    }
}

} // namespace

void PlayRobots(World& world, const ServerSettings& settings, ServerApi& server)
{
    for (Room& room : world.rooms) {
        if (!room.songUnderWay)
            continue;
        for (int seat = 0; seat < kDancerSeats; ++seat) {
            const Seat& s = room.seats[static_cast<std::size_t>(seat)];
            if (s.state != Seat::State::Occupied || !s.playing)
                continue;
            Session robot;
            robot.account = s.occupant;
            robot.inChannel = true;
            robot.group = room.group;
            robot.channel = room.channel;
            robot.room = room.number;
            robot.inputMode = room.input;
            RobotApi api(server, robot);
            Context ctx{world, settings, api, robot};
            if (SessionOf(ctx, s.occupant) == nullptr)
                PlayRobot(ctx, room, seat);
        }
    }
}

} // namespace devserver
