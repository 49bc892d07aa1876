/*
 * Records a dance as step lists and timed events, saves it to a file, and plays it back from
 * memory or from a file. The setters and Add methods fill the header, the players, the steps and
 * the events, which Write lays out in the order ReadFile takes them. In playback StartPlayback
 * stamps the clock, ScheduleEvents marks pending events due, TakeDueEvent hands them out one by
 * one and FinishSeatEvents closes a seat's taken ones. The recording and playback state decides
 * which of these calls have an effect; the others return without a change.
 */
#include "Note/Replay.h"

#include "System/LogMgr.h"
#include "System/Timer.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/PathResolver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint8_t kMark[5] = {'V', 'y', 'k', 'R', 0};

bool IsSeat(std::int32_t seat) { return seat >= 0 && seat < kReplaySeats; }

// A seat, a couple pair's subject (224 + p, 240 + p) or none (-1, stored as
// 0xFF).
bool IsEventSubject(std::int32_t subject)
{
    return subject == -1 || IsSeat(subject) || (subject >= 224 && subject <= 255);
}

// Keeps the low byte: seats and the values 224 to 255 pass unchanged, and -1 becomes 0xFF.
std::uint8_t SubjectByte(std::int32_t subject) { return static_cast<std::uint8_t>(subject & 0xFF); }

// Writes no count: the array's size is the only record of the length, so the matching read must
// use an array of the same size.
template <class T, std::size_t N>
void WriteI32s(ByteWriter& out, const std::array<T, N>& values)
{
    for (const T v : values)
        out.WriteI32(static_cast<std::int32_t>(v));
}

template <class T, std::size_t N>
void ReadI32s(ByteReader& in, std::array<T, N>& values)
{
    for (T& v : values) {
        std::int32_t read = 0;
        in.ReadI32(read);
        v = static_cast<T>(read);
    }
}

// Overwrites four bytes in place, lowest byte first, so 6 becomes 06 00 00 00. It serves a
// settings block that is already filled, where a ByteWriter could only append.
void PutI32(std::uint8_t* at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// A text of a fixed field always leaves room for the field's NUL, so that it
// goes back into a field of that size whole.
void CutToField(std::string& text, std::size_t fieldSize)
{
    // The field size must be at least 1: it is unsigned, and 0 would wrap to the largest size and
    // cut nothing.
    text = std::string(gbk::CutAt(text, fieldSize - 1));
}

// Tests the half-open range from..to. An empty range counts as no digits, and the caller must keep
// `to` within the text.
bool IsDigits(const std::string& text, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return to > from;
}

// Without a frame timer the stamp is 0; ScheduleEvents needs the timer as well and marks nothing
// due until there is one.
std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

// Event types that wait for their own time: before the time offset they
// belong to the lead-in that the playback does not show.
bool IsSkippedBeforeOffset(std::int32_t type)
{
    switch (type) {
    case 5: case 6: case 13: case 18: case 19: case 20: case 21: return true;
    default: return false;
    }
}

// The types TakeDueEvent acts on itself: the first three set a seat's state, the fourth moves the
// current round on.
constexpr std::int32_t kLeaveEvent = 1, kMoveEvent = 2, kMoveStopEvent = 3, kRoundStartEvent = 4;

} // namespace

// Accepts twelve digits and the extension, with an optional "_n" between them. Since only digits
// and one underscore may stand before the extension, no folder separator can enter the path
// ReadReplay builds. "240131093015_7" is a good stem, "240131093015_07" is not.
bool IsReplayFileName(const std::string& name)
{
    const std::string extension = kReplayExtension;
    constexpr std::size_t kStem = 12;
    // The length is tested first: for a shorter name the subtraction would wrap and compare would
    // throw.
    if (name.size() < kStem + extension.size() || name.compare(name.size() - extension.size(), std::string::npos,
                                                               extension) != 0)
        return false;
    const std::size_t end = name.size() - extension.size();
    if (!IsDigits(name, 0, kStem))
        return false;
    if (end == kStem)
        return true;
    // The suffix Save adds: "_2" to "_99", as it writes them.
    if (name[kStem] != '_' || end - kStem - 1 > 2 || !IsDigits(name, kStem + 1, end) || name[kStem + 1] == '0')
        return false;
    // One or two digits are left here, so stoi can't fail. "_1" gets this far and is refused by
    // the lower bound, as Save's suffixes begin at 2.
    const int n = std::stoi(name.substr(kStem + 1, end - kStem - 1));
    return n >= 2 && n <= kMaxReplaysPerSecond;
}

// Gives the count as the raw settings block holds it, negative or too large included; ReadFile
// checks the range before it uses the number as a loop bound.
std::int32_t SReplayHeader::DancerCount() const
{
    ByteReader in(settings.data() + kDancerCountOffset, 4);
    std::int32_t n = 0;
    in.ReadI32(n);
    return n;
}

std::array<std::int32_t, 6> SReplayHeader::DateTime() const
{
    ByteReader in(settings.data() + kDateOffset, 6 * 4);
    std::array<std::int32_t, 6> date{};
    ReadI32s(in, date);
    return date;
}

// The order of the calls is the file format, and Read must mirror it field by field. Only the last
// call's result is returned, which speaks for the whole header only as long as the stream keeps an
// earlier failure.
bool SReplayHeader::Write(ByteWriter& out) const
{
    out.WriteBytes(settings.data(), settings.size());
    out.WriteU32(eventCount);
    WriteI32s(out, roundMusic);
    WriteI32s(out, playerSeats);
    for (const auto& position : startPositions)
        for (const float v : position)
            out.WriteF32(v);
    // One zero byte stands on each side of the couple map. Read skips both, so leaving one out
    // would shift everything after it.
    out.WriteU8(0);
    out.WriteBytes(coupleMap.data(), coupleMap.size());
    out.WriteU8(0);
    out.WriteU32(timeOffset);
    return out.WriteBytes(coupleBytes.data(), coupleBytes.size());
}

bool SReplayHeader::Read(ByteReader& in)
{
    in.ReadBytes(settings.data(), settings.size());
    in.ReadU32(eventCount);
    ReadI32s(in, roundMusic);
    ReadI32s(in, playerSeats);
    for (auto& position : startPositions)
        for (float& v : position)
            in.ReadF32(v);
    in.Skip(1);
    in.ReadBytes(coupleMap.data(), coupleMap.size());
    in.Skip(1);
    in.ReadU32(timeOffset);
    return in.ReadBytes(coupleBytes.data(), coupleBytes.size());
}

// A step takes 56 bytes: 28 of fields, with three zeros after the seat, and 28 zeros at the end.
// ReadFile divides the bytes left by SReplayStep::kSize to check a count, so a new field should
// take its room from the trailing zeros, here and in Read alike.
bool SReplayStep::Write(ByteWriter& out) const
{
    out.WriteU8(seat);
    out.WriteZeros(3);
    out.WriteI32(section);
    out.WriteI32(bar);
    out.WriteF32(value);
    out.WriteI32(score);
    out.WriteI32(life);
    out.WriteI32(round);
    return out.WriteZeros(28);
}

bool SReplayStep::Read(ByteReader& in)
{
    in.ReadU8(seat);
    in.Skip(3);
    in.ReadI32(section);
    in.ReadI32(bar);
    in.ReadF32(value);
    in.ReadI32(score);
    in.ReadI32(life);
    in.ReadI32(round);
    return in.Skip(28);
}

// An event takes 44 bytes: the one-byte subject and state are each filled up to four, and nine
// zeros follow the last three bytes. As with a step, the sum must agree with SReplayEvent::kSize,
// which ReadFile uses to bound the event count.
bool SReplayEvent::Write(ByteWriter& out) const
{
    out.WriteU8(subject);
    out.WriteZeros(3);
    out.WriteI32(type);
    out.WriteU32(time);
    out.WriteU8(state);
    out.WriteZeros(3);
    out.WriteF32(a);
    out.WriteF32(b);
    out.WriteF32(c);
    out.WriteI32(d);
    out.WriteU8(e);
    out.WriteU8(f);
    out.WriteU8(g);
    return out.WriteZeros(9);
}

bool SReplayEvent::Read(ByteReader& in)
{
    in.ReadU8(subject);
    in.Skip(3);
    in.ReadI32(type);
    in.ReadU32(time);
    in.ReadU8(state);
    in.Skip(3);
    in.ReadF32(a);
    in.ReadF32(b);
    in.ReadF32(c);
    in.ReadI32(d);
    in.ReadU8(e);
    in.ReadU8(f);
    in.ReadU8(g);
    return in.Skip(9);
}

// The block's fields in the record's order. Its slots that the record has no
// field for (a couple of flag bytes, a few counters, the two energies) are
// written as zeros and skipped when read: honour is the charm count,
// insignia the first profile number, intimacy the couple rapport.
bool WriteReplayPlayerBlock(ByteWriter& out, const SUserInfo& p)
{
    out.WriteFixedString(p.nickname, SUserInfo::kNameSize);
    out.WriteU8(p.sex);
    out.WriteU8(p.age);
    out.WriteU8(p.privacyFlag1);
    // The zeros hold the places ReadReplayPlayerBlock skips, one byte before inputKind and two
    // after it; the flags must keep these positions for the reader to find them.
    for (const std::uint8_t b : {p.detailsPublic, p.skinColour, p.team, p.readyState, std::uint8_t(0), p.inputKind,
                                 std::uint8_t(0), std::uint8_t(0)})
        out.WriteU8(b);
    // The two zeros after charmCount and the one before missTotal match the reader's skips of
    // eight and four bytes. An entry moved here has to move there too.
    for (const std::uint32_t v : {p.level, p.experience, p.gamesPlayed, p.wins, p.draws, p.losses, p.charmCount, 0u, 0u,
                                  p.perfectTotal, p.goodTotal, p.badTotal, 0u, p.missTotal, p.gCoins, p.mCoins,
                                  p.profileNumberA})
        out.WriteU32(v);
    out.WriteU32(p.familyContribution);
    for (const std::uint32_t v : {p.privity, 0u, 0u})
        out.WriteU32(v);
    out.WriteFixedString(p.familyName, SUserInfo::kFamilyTextSize);
    out.WriteFixedString(p.address, SUserInfo::kAddressSize);
    WriteI32s(out, p.wornItems);
    for (const std::int32_t v : {0, 0, p.bodyShape, 0, 0})
        out.WriteI32(v);
    out.WriteI32(p.roomNumber);
    out.WriteU32(p.smallSpeakerCount);
    out.WriteU32(p.mvpGrade);
    out.WriteFixedString(p.city, SUserInfo::kCitySize);
    out.WriteFixedString(p.qqNumber, SUserInfo::kNumberSize);
    out.WriteFixedString(p.longText, SUserInfo::kLongTextSize);
    out.WriteFixedString(p.constellation, SUserInfo::kConstellationSize);
    for (const std::uint8_t b : {p.isFriend, p.inUserList, p.bagExpansion1, p.bagExpansion2, std::uint8_t(0),
                                 std::uint8_t(0)})
        out.WriteU8(b);
    out.WriteI32(p.leaderboardRank);
    return out.WriteU32(p.bigSpeakerCount);
}

// Fills only the fields the block carries and leaves the rest of p as it was, so the caller passes
// a fresh record. The returned result is that of the last read.
bool ReadReplayPlayerBlock(ByteReader& in, SUserInfo& p, bool untagged)
{
    in.ReadFixedString(p.nickname, SUserInfo::kNameSize);
    in.ReadU8(p.sex);
    in.ReadU8(p.age);
    in.ReadU8(p.privacyFlag1);
    for (std::uint8_t* b : {&p.detailsPublic, &p.skinColour, &p.team, &p.readyState})
        in.ReadU8(*b);
    in.Skip(1);
    in.ReadU8(p.inputKind);
    in.Skip(2);
    for (std::uint32_t* v : {&p.level, &p.experience, &p.gamesPlayed, &p.wins, &p.draws, &p.losses, &p.charmCount})
        in.ReadU32(*v);
    in.Skip(8);
    for (std::uint32_t* v : {&p.perfectTotal, &p.goodTotal, &p.badTotal})
        in.ReadU32(*v);
    in.Skip(4);
    for (std::uint32_t* v : {&p.missTotal, &p.gCoins, &p.mCoins, &p.profileNumberA, &p.familyContribution, &p.privity})
        in.ReadU32(*v);
    in.Skip(8);
    in.ReadFixedString(p.familyName, SUserInfo::kFamilyTextSize);
    in.ReadFixedString(p.address, SUserInfo::kAddressSize);
    // An untagged file has no value for worn slot 6, so its block is four bytes shorter. The slot
    // gets kNoItem without reading, and slot 7 takes the next value; reading slot 6 as well would
    // shift every later field.
    for (int slot = 0; slot < SUserInfo::kAvatarSlots; ++slot) {
        if (untagged && slot == 6)
            p.wornItems[slot] = kNoItem;
        else
            in.ReadI32(p.wornItems[slot]);
    }
    // The body shape is the third of five 32-bit values here, with two unused ones on each side.
    in.Skip(8);
    in.ReadI32(p.bodyShape);
    in.Skip(8);
    in.ReadI32(p.roomNumber);
    in.ReadU32(p.smallSpeakerCount);
    in.ReadU32(p.mvpGrade);
    in.ReadFixedString(p.city, SUserInfo::kCitySize);
    in.ReadFixedString(p.qqNumber, SUserInfo::kNumberSize);
    in.ReadFixedString(p.longText, SUserInfo::kLongTextSize);
    in.ReadFixedString(p.constellation, SUserInfo::kConstellationSize);
    for (std::uint8_t* b : {&p.isFriend, &p.inUserList, &p.bagExpansion1, &p.bagExpansion2})
        in.ReadU8(*b);
    in.Skip(2);
    in.ReadI32(p.leaderboardRank);
    return in.ReadU32(p.bigSpeakerCount);
}

CReplay::CReplay() = default;

void CReplay::Reset()
{
    // Everything, not only the header: a recorder filled again would
    // otherwise add its players past the header's six and repeat its events.
    for (auto& steps : m_steps)
        steps.clear();
    m_events.clear();
    m_header = SReplayHeader{};
    m_state = kIdle;
    for (auto& player : m_players)
        player.reset();
    m_seatStates.fill(0);
    m_playerCount = 0;
    // Starts one below the first round, because SetSettings counts up on each call and its first
    // call must give round 0.
    m_currentRound = -1;
    m_roundCount = 0;
    // Positions that SetPartner never sets keep 0xFF, and Save and Write copy this map into the
    // header.
    m_coupleMap.fill(0xFF);
    m_versionTag.clear();
    m_fromFile = false;
}

void CReplay::BeginRecording() { m_state = kRecording; }

void CReplay::SetSettings(const std::array<std::uint8_t, SReplayHeader::kSettingsSize>& block)
{
    // The block replaces all the settings, so the mark has to be copied in after it. Each call
    // also begins a round, which makes this a call to be made once per round.
    m_header.settings = block;
    std::copy(std::begin(kMark), std::end(kMark), m_header.settings.begin() + SReplayHeader::kMarkOffset);
    ++m_currentRound;
}

void CReplay::SetRoundMusic(std::int32_t round, std::int32_t musicId)
{
    // The file's step blocks run over the counted rounds, so no more than
    // the five there are lists for are counted.
    if (round < 0 || round >= kReplayRounds || m_roundCount >= kReplayRounds)
        return;
    // Each accepted call counts one round, whichever round it names, and Write takes the number of
    // its step blocks from that count.
    m_header.roundMusic[static_cast<std::size_t>(round)] = musicId;
    ++m_roundCount;
}

void CReplay::AddPlayer(const SUserInfo& record, std::int32_t seat)
{
    if (!IsSeat(seat))
        return;
    const auto s = static_cast<std::size_t>(seat);
    // A seat added again only gets its record replaced. Listing it once keeps m_playerCount at the
    // number of different seats, which can't exceed kReplaySeats.
    if (!m_players[s]) {
        m_header.playerSeats[static_cast<std::size_t>(m_playerCount)] = seat;
        ++m_playerCount;
    }
    m_players[s] = record;
    m_seatStates[s] = kSeatDancing;
}

void CReplay::SetSeatPosition(std::int32_t seat, float x, float y, float z)
{
    if (IsSeat(seat))
        m_header.startPositions[static_cast<std::size_t>(seat)] = {x, y, z};
}

void CReplay::SetPartner(std::int32_t position, std::uint8_t seat)
{
    if (position < 0 || position >= kReplaySeats)
        return;
    // Both copies are kept equal; the member map is the one that goes into the file.
    m_coupleMap[static_cast<std::size_t>(position)] = seat;
    m_header.coupleMap[static_cast<std::size_t>(position)] = seat;
}

void CReplay::SetCoupleByte(std::int32_t position, std::uint8_t value)
{
    if (position >= 0 && static_cast<std::size_t>(position) < SReplayHeader::kCoupleBytes)
        m_header.coupleBytes[static_cast<std::size_t>(position)] = value;
}

// The first value other than 0 stays until Reset, so later calls can't move the start of the song
// once events are measured from it.
void CReplay::SetTimeOffset(std::uint32_t ms)
{
    if (m_header.timeOffset == 0)
        m_header.timeOffset = ms;
}

// A step outside recording, or with a seat or round out of range, is dropped without a sign. The
// lists lie round after round: with six seats, round 2 and seat 3 give list 2 * 6 + 3 = 15.
void CReplay::AddStep(const SReplayStep& step)
{
    if (m_state != kRecording || !IsSeat(step.seat) || step.round < 0 || step.round >= kReplayRounds)
        return;
    m_steps[static_cast<std::size_t>(step.round * kReplaySeats + step.seat)].push_back(step);
}

// All recorded events pass through here so that the header's count follows the list;
// ScheduleEvents looks no further than that count.
void CReplay::Append(const SReplayEvent& event)
{
    m_events.push_back(event);
    m_header.eventCount = static_cast<std::uint32_t>(m_events.size());
}

void CReplay::AddEvent(std::uint32_t time, std::int32_t subject, std::int32_t type, float a, float b, float c,
                       std::int32_t d)
{
    if (m_state != kRecording || !IsEventSubject(subject))
        return;
    SReplayEvent event;
    event.subject = SubjectByte(subject);
    event.type = type;
    event.time = time;
    event.a = a;
    event.b = b;
    event.c = c;
    event.d = d;
    Append(event);
    // The song-over event is itself stored before the state changes. After it AddStep, AddEvent
    // and AddShowEvent take nothing more, while seat and couple events still get in, since they
    // are refused only during playback.
    if (type == kSongOverEvent)
        m_state = kRecordingEnded;
}

void CReplay::AddSeatEvent(std::uint32_t time, std::int32_t seat, std::int32_t type, std::uint8_t e, float a, float b,
                           float c)
{
    if (m_state == kPlaying || !IsSeat(seat))
        return;
    SReplayEvent event;
    event.subject = SubjectByte(seat);
    event.type = type;
    event.time = time;
    event.a = a;
    event.b = b;
    event.c = c;
    // The fields this kind of event has no value for get fixed fillers, -1 in d and 0xFF in f; g,
    // like the state, keeps its default.
    event.d = -1;
    event.e = e;
    event.f = 0xFF;
    Append(event);
}

void CReplay::AddCoupleEvent(std::uint32_t time, std::int32_t seat, std::int32_t type, std::uint8_t f,
                             std::uint8_t g)
{
    if (m_state == kPlaying || !IsSeat(seat))
        return;
    SReplayEvent event;
    event.subject = SubjectByte(seat);
    event.type = type;
    event.time = time;
    // Here the filler goes into d and e, while f and g carry the caller's values and the three
    // floats keep their defaults.
    event.d = -1;
    event.e = 0xFF;
    event.f = f;
    event.g = g;
    Append(event);
}

void CReplay::AddShowEvent(std::uint32_t time, std::int32_t subject, std::int32_t type, std::uint8_t e,
                           std::uint8_t f, std::int32_t d, float a, float b, float c)
{
    if (m_state != kRecording || !IsEventSubject(subject))
        return;
    SReplayEvent event;
    event.subject = SubjectByte(subject);
    event.type = type;
    event.time = time;
    event.a = a;
    event.b = b;
    event.c = c;
    // Only the start event carries d, e and f. For other types the arguments are ignored and the
    // event's defaults are stored.
    if (type == kShowTimeStartEvent) {
        event.d = d;
        event.e = e;
        event.f = f;
    }
    Append(event);
}

// Sets the clock and the state but leaves the events as they are: those taken in an earlier run
// stay taken until RestartPlayback makes them pending again.
void CReplay::StartPlayback()
{
    m_state = kPlaying;
    m_playStamp = FrameNow();
}

// With keepClock the old start stands, so every event whose time has already passed falls due
// again at the next ScheduleEvents. The state is not touched: without a StartPlayback before it,
// nothing is scheduled.
void CReplay::RestartPlayback(bool keepClock)
{
    if (!keepClock)
        m_playStamp = FrameNow();
    for (SReplayEvent& event : m_events)
        event.state = SReplayEvent::kPending;
    m_seatStates.fill(kSeatDancing);
    m_currentRound = 0;
}

// Gives the delay from the playback's start in milliseconds, or nothing for an event that must
// never play.
std::optional<std::uint32_t> CReplay::DueAfter(const SReplayEvent& event) const
{
    // The recorder's own song, and files of this version from plain and
    // ShowTime rooms, count from the time offset: what came before it is the
    // lead-in, which the playback does not show. Other files count from
    // their start.
    const std::uint8_t mode = m_header.Mode();
    const bool offset = !m_fromFile || (m_versionTag == kReplayTag && (mode == 0 || mode == 4));
    if (!offset)
        return event.time;
    const std::uint32_t lead = m_header.timeOffset;
    // With a lead of 5000, an event at 7200 is due 2200 ms into the playback. One at exactly 5000
    // counts as part of the lead-in; the subtraction can't wrap because the time is larger here.
    if (event.time > lead)
        return event.time - lead;
    if (IsSkippedBeforeOffset(event.type))
        return std::nullopt;
    // Other lead-in events still take effect, all at the very start, so that what they set up is
    // there when the song begins.
    return 0u;
}

// Only marks events; nothing is handed out until TakeDueEvent is called. Run it every frame before
// taking events, as an event's time is compared with the frame clock here and nowhere else.
void CReplay::ScheduleEvents()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    if (m_state != kPlaying || !timer)
        return;
    const std::size_t count = std::min<std::size_t>(m_header.eventCount, m_events.size());
    for (std::size_t i = 0; i < count; ++i) {
        SReplayEvent& event = m_events[i];
        if (event.state != SReplayEvent::kPending)
            continue;
        // HasElapsed gets a copy of the stamp, so whatever it does with its argument, each event
        // is measured from the same start.
        std::uint32_t stamp = m_playStamp;
        if (const auto after = DueAfter(event); after && CTimer::HasElapsed(*timer, stamp, *after, 0))
            event.state = SReplayEvent::kDue;
    }
}

// Hands out one event per call, so the caller repeats it until it returns false. Due events come
// in the order of the list, not sorted by time.
bool CReplay::TakeDueEvent(SReplayEvent& out)
{
    if (m_state != kPlaying)
        return false;
    const auto due = std::find_if(m_events.begin(), m_events.end(),
                                  [](const SReplayEvent& e) { return e.state == SReplayEvent::kDue; });
    if (due == m_events.end())
        return false;
    // The mark comes before the copy, so the caller's event also reads as taken, and the next
    // search passes over it.
    due->state = SReplayEvent::kTaken;
    out = *due;
    const std::uint8_t subject = due->subject;
    // Only a dancer's seat has a state: a pair's heart meter moving is not a
    // seat.
    if (subject < kReplaySeats) {
        std::int32_t& seat = m_seatStates[subject];
        if (due->type == kLeaveEvent)
            seat = kSeatOut;
        else if (due->type == kMoveEvent)
            seat = kSeatMoving;
        else if (due->type == kMoveStopEvent)
            seat = kSeatStopped;
    }
    // A file's stray round starts stop at the last round there are lists for.
    if (due->type == kRoundStartEvent && m_currentRound < kReplayRounds - 1)
        ++m_currentRound;
    return true;
}

// Closes only events already taken; pending and due ones of the seat still play. The subject byte
// is compared as it is, so a couple pair's events stay out unless its own number is passed.
void CReplay::FinishSeatEvents(std::uint8_t seat)
{
    if (m_state != kPlaying)
        return;
    for (SReplayEvent& event : m_events)
        if (event.subject == seat && event.state == SReplayEvent::kTaken)
            event.state = SReplayEvent::kFinished;
}

bool CReplay::Write(ByteWriter& out) const
{
    out.WriteBytes(kReplayTag, kReplayTagSize);
    // The changes for the file are made on a copy, which leaves the recorder's own header as it
    // was.
    SReplayHeader header = m_header;
    header.coupleMap = m_coupleMap;
    header.eventCount = static_cast<std::uint32_t>(m_events.size());
    // The reader takes the number of seat lists and player blocks from this
    // count, so it is the number written, whatever the room counted.
    PutI32(header.settings.data() + SReplayHeader::kDancerCountOffset, m_playerCount);
    header.Write(out);
    out.WriteU32(static_cast<std::uint32_t>(m_roundCount));
    for (int round = 0; round < m_roundCount; ++round) {
        for (int seat = 0; seat < kReplaySeats; ++seat) {
            // Each seat with a player gets an entry in each round, with a count of 0 if it made no
            // steps, because ReadFile expects the same seats in every round. Seats without a
            // player are left out here and in the player blocks.
            if (!m_players[static_cast<std::size_t>(seat)])
                continue;
            const auto& steps = m_steps[static_cast<std::size_t>(round * kReplaySeats + seat)];
            out.WriteU32(static_cast<std::uint32_t>(seat));
            out.WriteU32(static_cast<std::uint32_t>(steps.size()));
            for (const SReplayStep& step : steps)
                step.Write(out);
        }
    }
    out.WriteU32(static_cast<std::uint32_t>(m_events.size()));
    // A file's events are pending, whatever a playback before the save left.
    for (SReplayEvent event : m_events) {
        event.state = SReplayEvent::kPending;
        event.Write(out);
    }
    // The blocks follow seat order, while the header lists the seats in the order they were added;
    // each block therefore begins with its seat.
    for (int seat = 0; seat < kReplaySeats; ++seat) {
        if (const auto& player = m_players[static_cast<std::size_t>(seat)]) {
            out.WriteU32(static_cast<std::uint32_t>(seat));
            WriteReplayPlayerBlock(out, *player);
        }
    }
    return out.Ok();
}

std::string CReplay::FileStem() const
{
    // Two digits a field whatever the block holds, so that the name is
    // always twelve digits: a four-digit year keeps its last two.
    std::string stem;
    for (const std::int32_t v : m_header.DateTime()) {
        // Room for two digits and the NUL. The remainder keeps a value within 0 to 99 and a
        // negative one becomes 00, so 2024, 1, 31, 9, 30, 15 gives "240131093015".
        char field[3];
        std::snprintf(field, sizeof field, "%02d", v < 0 ? 0 : v % 100);
        stem += field;
    }
    return stem;
}

bool CReplay::Save()
{
    m_header.coupleMap = m_coupleMap;
    ByteWriter out;
    Write(out);
    // A folder already there under another case of its name is the one
    // the television lists and the replay screen reads: it takes the file.
    const auto existing = platform::ResolveInstallPath(kReplayFolder);
    const std::string folder = existing && platform::IsDirectory(*existing) ? *existing : kReplayFolder;
    if (!platform::IsDirectory(folder) && !platform::MakeDirectory(folder)) {
        LOG_EVENT(2, ("Can't create the replay folder " + folder + ": " + std::strerror(errno)).c_str());
        return false;
    }
    // A replay of the same second keeps its file: the new one takes the next
    // free name. A name already there (a file, a link, anything) is never
    // written through.
    const std::string stem = folder + "/" + FileStem();
    std::string path = stem + kReplayExtension;
    // The first name has no suffix, and the first clash tries "_2". The limit is the one
    // IsReplayFileName applies, so a name made here can also be read back.
    for (int n = 2; platform::PathExists(path); ++n) {
        if (n > kMaxReplaysPerSecond) {
            LOG_EVENT(2, ("Can't save the replay: every name of " + stem + " is taken").c_str());
            return false;
        }
        path = stem + "_" + std::to_string(n) + kReplayExtension;
    }
    if (!platform::WriteFileAtomic(path, out.Bytes())) {
        LOG_EVENT(2, ("Can't save the replay " + path + ": " + std::strerror(errno)).c_str());
        return false;
    }
    return true;
}

// Checks the name, reads at most kMaxReplayFileBytes and parses them. A failure at any step is
// logged and returns false.
bool CReplay::ReadReplay(const std::string& name)
{
    // The name comes from a folder listing held in the settings: anything
    // but a name Save gives could lead out of the replay folder.
    if (!IsReplayFileName(name)) {
        LOG_EVENT(2, ("Not a replay name: " + name).c_str());
        return false;
    }
    // The folder is found whatever the case of its name, as the house's
    // television finds it: a replay it lists must also play.
    const std::string plain = std::string(kReplayFolder) + "/" + name;
    const std::string path = platform::ResolveInstallPath(plain).value_or(plain);
    const auto bytes = platform::ReadSmallFile(path, kMaxReplayFileBytes);
    if (!bytes) {
        LOG_EVENT(2, ("Can't read the replay " + path).c_str());
        return false;
    }
    ByteReader in(*bytes);
    // The file is parsed into a separate replay that is moved over this one only when it proved
    // whole, so a damaged file leaves the present replay as it was.
    CReplay read;
    const std::string fault = read.ReadFile(in);
    if (!fault.empty()) {
        LOG_EVENT(2, ("The replay " + path + " is damaged: " + fault).c_str());
        return false;
    }
    *this = std::move(read);
    return true;
}

// The same parsing for bytes that are already in memory, again replacing this replay only on
// success.
bool CReplay::Read(ByteReader& in)
{
    CReplay read;
    const std::string fault = read.ReadFile(in);
    if (!fault.empty()) {
        LOG_EVENT(2, ("A damaged replay: " + fault).c_str());
        return false;
    }
    *this = std::move(read);
    return true;
}

// Returns an empty text on success and otherwise what is wrong. It needs a newly made replay: the
// tag must be empty and no seat filled, since both are tested below. On a fault the object is left
// half filled, and the callers drop it.
std::string CReplay::ReadFile(ByteReader& in)
{
    char tag[kReplayTagSize] = {};
    in.ReadBytes(tag, sizeof tag);
    const std::string_view read(tag, sizeof tag);
    // Without a known tag the bytes just read already belong to the header, so reading goes back
    // to the start and the empty version tag marks the file as untagged.
    if (in.Ok() && (read == kReplayTag || read == kReplayTagFirst))
        m_versionTag = std::string(read);
    else
        in.Seek(0);
    const bool current = m_versionTag == kReplayTag;
    const bool untagged = m_versionTag.empty();

    if (!m_header.Read(in))
        return "the header is cut short";
    // Ends the room name inside its field whatever the file holds, so reading it as a C string
    // can't run into the settings behind it.
    m_header.settings[SReplayHeader::kRoomNameOffset + SReplayHeader::kRoomNameSize - 1] = 0;
    if (!current) {
        // The first versions kept other things here: no offset, and each
        // pair's heart value drawn at random.
        m_header.timeOffset = 0;
        std::fill_n(m_header.coupleBytes.begin(), SReplayHeader::kPairValues, std::uint8_t(0xFF));
    }
    // The count is checked before it becomes a loop bound and an index into the header's player
    // list.
    const std::int32_t dancers = m_header.DancerCount();
    if (dancers < 0 || dancers > kReplaySeats)
        return "dancer count " + std::to_string(dancers);
    if (m_header.Difficulty() > 2)
        return "difficulty " + std::to_string(m_header.Difficulty());
    if (m_header.Mode() > 6)
        return "room mode " + std::to_string(m_header.Mode());
    const auto dancerCount = static_cast<std::size_t>(dancers);

    std::uint32_t rounds = 0;
    if (!in.ReadU32(rounds))
        return "the round count is missing";
    if (rounds > kReplayRounds)
        return "round count " + std::to_string(rounds);
    // Every round lists the same seats, each once: those of the player
    // blocks below.
    std::vector<std::uint32_t> seats;
    for (std::uint32_t round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < dancerCount; ++i) {
            std::uint32_t seat = 0, count = 0;
            in.ReadU32(seat);
            if (!in.ReadU32(count))
                return "the steps of round " + std::to_string(round) + " are cut short";
            if (seat >= kReplaySeats)
                return "step seat " + std::to_string(seat);
            if (round == 0 && std::find(seats.begin(), seats.end(), seat) != seats.end())
                return "seat " + std::to_string(seat) + " twice in a round";
            // Round 0 sets the list of seats, and each later round must repeat it in the same
            // order. If round 0 lists 0 then 2, a round listing 2 then 0 is refused.
            if (round == 0)
                seats.push_back(seat);
            else if (seats[i] != seat)
                return "round " + std::to_string(round) + " lists other seats";
            // Tested before the resize, so a false count can't ask for more memory than the file
            // could fill. With steps of 56 bytes and 560 bytes left, 10 passes and 11 does not.
            if (count > in.Remaining() / SReplayStep::kSize)
                return "step count " + std::to_string(count) + " beyond the file";
            auto& list = m_steps[round * kReplaySeats + seat];
            list.resize(count);
            for (SReplayStep& step : list)
                step.Read(in);
        }
    }

    std::uint32_t events = 0;
    if (!in.ReadU32(events))
        return "the event count is missing";
    // The same bound as for the steps, again ahead of the resize.
    if (events > in.Remaining() / SReplayEvent::kSize)
        return "event count " + std::to_string(events) + " beyond the file";
    m_events.resize(events);
    for (SReplayEvent& event : m_events) {
        event.Read(in);
        // The byte for no subject is turned back into -1 first. Bytes from kReplaySeats up to 223
        // name neither a seat nor a pair and end the reading.
        if (!IsEventSubject(event.subject == SReplayEvent::kNoSubject ? -1 : event.subject))
            return "event subject " + std::to_string(event.subject);
        // Scheduling starts afresh, whatever state the file holds.
        event.state = SReplayEvent::kPending;
        // Files without the current tag get 0xFF here in place of the byte they hold.
        if (!current)
            event.g = 0xFF;
    }
    // The count in front of the events replaces the header's own, because ScheduleEvents goes by
    // the header and the two may differ in a file.
    m_header.eventCount = events;

    for (std::size_t i = 0; i < dancerCount; ++i) {
        std::uint32_t seat = 0;
        SUserInfo player;
        in.ReadU32(seat);
        if (!ReadReplayPlayerBlock(in, player, untagged))
            return "player block " + std::to_string(i) + " is cut short";
        // The range is tested before the seat is used as an index; a seat already filled means a
        // second block for the same dancer.
        if (seat >= kReplaySeats || m_players[seat])
            return "player seat " + std::to_string(seat);
        // There are as many blocks as listed seats and no seat comes twice, so this makes both
        // sets equal. A file with no rounds has no list to compare with.
        if (rounds > 0 && std::find(seats.begin(), seats.end(), seat) == seats.end())
            return "player seat " + std::to_string(seat) + " has no steps";
        const std::pair<std::string*, std::size_t> texts[] = {
            {&player.nickname, SUserInfo::kNameSize},       {&player.familyName, SUserInfo::kFamilyTextSize},
            {&player.address, SUserInfo::kAddressSize},     {&player.city, SUserInfo::kCitySize},
            {&player.qqNumber, SUserInfo::kNumberSize},     {&player.longText, SUserInfo::kLongTextSize},
            {&player.constellation, SUserInfo::kConstellationSize}};
        for (const auto& [text, size] : texts)
            CutToField(*text, size);
        m_players[seat] = std::move(player);
        m_seatStates[seat] = kSeatDancing;
    }
    // The playback walks the header's list of players by seat.
    for (std::size_t i = 0; i < dancerCount; ++i) {
        const std::int32_t seat = m_header.playerSeats[i];
        if (!IsSeat(seat) || !m_players[static_cast<std::size_t>(seat)])
            return "listed player seat " + std::to_string(seat);
    }

    // The playback's starting values are set only after every check has passed. The state is left
    // alone, so a loaded replay waits for StartPlayback.
    m_playerCount = dancers;
    m_roundCount = static_cast<std::int32_t>(rounds);
    m_currentRound = 0;
    m_coupleMap = m_header.coupleMap;
    // From here on DueAfter looks at the version tag and the room mode to decide whether the time
    // offset counts.
    m_fromFile = true;
    return {};
}

// Gives 0 for a number that is no seat, the same value Reset puts in every seat.
std::int32_t CReplay::GetSeatState(std::int32_t seat) const
{
    return IsSeat(seat) ? m_seatStates[static_cast<std::size_t>(seat)] : 0;
}

// Null for a bad seat or one without a player. The pointer leads into this replay's own record, so
// it must not be kept past a Reset or another load.
const SUserInfo* CReplay::GetPlayer(std::int32_t seat) const
{
    if (!IsSeat(seat))
        return nullptr;
    const auto& player = m_players[static_cast<std::size_t>(seat)];
    return player ? &*player : nullptr;
}

const std::vector<SReplayStep>& CReplay::GetSteps(std::int32_t round, std::int32_t seat) const
{
    // A shared empty list lets the method return a reference for a round or seat out of range, so
    // callers can loop over the result without a test.
    static const std::vector<SReplayStep> none;
    if (round < 0 || round >= kReplayRounds || !IsSeat(seat))
        return none;
    return m_steps[static_cast<std::size_t>(round * kReplaySeats + seat)];
}
