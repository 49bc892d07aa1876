// The replay reader on arbitrary bytes. A file that reads keeps every seat,
// count and text inside the recorder's lists and fields, and its bytes
// written again read back to the same bytes; a refused file leaves the
// recorder as it was. A file that reads is then played back on a frame
// timer that the file's own bytes move: every event comes out once, no
// earlier than its time allows, and the round and seat states stay in range.
#include "Note/Replay.h"
#include "System/Timer.h"
#include "platform/ByteIO.h"
#include "platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::uint8_t> Written(const CReplay& replay)
{
    ByteWriter out;
    Check(replay.Write(out));
    return out.Take();
}

// A recorder holding something, to see that a refused file leaves it so.
void Fill(CReplay& replay)
{
    replay.Reset();
    replay.BeginRecording();
    replay.SetSettings({});
    replay.SetRoundMusic(0, 3);
    replay.AddPlayer(SUserInfo{}, 1);
    replay.AddEvent(10, 1, 5, 0.0f, 0.0f, 0.0f, -1);
}

void CheckRead(const CReplay& replay)
{
    const SReplayHeader& header = replay.GetHeader();
    const std::int32_t dancers = header.DancerCount();
    Check(dancers >= 0 && dancers <= kReplaySeats && replay.GetPlayerCount() == dancers);
    Check(replay.GetRoundCount() >= 0 && replay.GetRoundCount() <= kReplayRounds);
    Check(header.Difficulty() <= 2 && header.Mode() <= 6);
    Check(header.eventCount == replay.GetEvents().size());
    Check(header.settings[SReplayHeader::kRoomNameOffset + SReplayHeader::kRoomNameSize - 1] == 0);
    std::int32_t players = 0;
    for (std::int32_t seat = 0; seat < kReplaySeats; ++seat) {
        if (const SUserInfo* p = replay.GetPlayer(seat)) {
            ++players;
            Check(p->nickname.size() < SUserInfo::kNameSize && p->longText.size() < SUserInfo::kLongTextSize &&
                  p->constellation.size() < SUserInfo::kConstellationSize);
        }
    }
    Check(players == dancers);
    for (std::int32_t i = 0; i < dancers; ++i)
        Check(replay.GetPlayer(header.playerSeats[static_cast<std::size_t>(i)]) != nullptr);
    for (const SReplayEvent& e : replay.GetEvents())
        Check(e.state == SReplayEvent::kPending && (e.subject < kReplaySeats || e.subject >= 224));
}

std::uint32_t g_now = 0;
std::uint32_t Now() { return g_now; }

void Play(CReplay& replay, const std::uint8_t* data, std::size_t size)
{
    platform::ClockSource source;
    source.milliseconds = &Now;
    source.ticks = &Now;
    platform::SetClockSourceForTesting(source);
    constexpr std::uint32_t kStart = 1000;
    g_now = kStart;
    {
        CFrameTimer frame;
        frame.Update();
        replay.StartPlayback();
        std::size_t takes = 0;
        for (std::size_t i = 0; i < 400; ++i) {
            g_now += 1u + (size ? data[i % size] : 0u) * 40u;
            frame.Update();
            replay.ScheduleEvents();
            SReplayEvent event;
            while (replay.TakeDueEvent(event)) {
                ++takes;
                // Never before its time less the offset.
                Check(std::uint64_t(event.time) < std::uint64_t(g_now - kStart) + replay.GetHeader().timeOffset);
                if (event.type == 1 && event.subject < kReplaySeats)
                    replay.FinishSeatEvents(event.subject);
            }
            Check(replay.GetCurrentRound() >= 0 && replay.GetCurrentRound() < kReplayRounds);
            for (std::int32_t seat = 0; seat < kReplaySeats; ++seat)
                Check(replay.GetSeatState(seat) >= 0 && replay.GetSeatState(seat) <= CReplay::kSeatStopped);
        }
        // Each event came out once at most, and none is left due.
        std::size_t out = 0;
        for (const SReplayEvent& e : replay.GetEvents()) {
            Check(e.state != SReplayEvent::kDue);
            out += e.state == SReplayEvent::kTaken || e.state == SReplayEvent::kFinished;
        }
        Check(out == takes);
    }
    platform::SetClockSourceForTesting({});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CReplay replay;
    Fill(replay);
    const std::vector<std::uint8_t> before = Written(replay);
    ByteReader in(data, size);
    if (!replay.Read(in)) {
        Check(Written(replay) == before && !replay.IsFromFile());
        return 0;
    }
    CheckRead(replay);
    // What it writes is a current file that reads back to itself.
    const std::vector<std::uint8_t> bytes = Written(replay);
    CReplay again;
    ByteReader againIn(bytes);
    Check(again.Read(againIn));
    Check(Written(again) == bytes);
    Play(again, data, size);
    return 0;
}
