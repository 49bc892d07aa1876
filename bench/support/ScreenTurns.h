/*
 * Two screens of the client measured in the same run, each in a process of
 * its own, since one state manager holds one screen: the second screen's
 * process is forked before either is made, and the two take turns, a block
 * of frames each, so that the machine's load falls on both alike; the
 * process waiting sleeps on its pipe.
 *
 * A block (MeasureBlock) begins with frames that are not counted, after the
 * other screen's block, then counts its frames (BenchClient.h's
 * MeasureFrames) and as many more with the driver's timing off, whose CPU
 * time a frame is the block's `untimed`. A screen's driver, a Play, has
 * `ok` once its screen is running, `Playing()` while it still is, and
 * `Frame()`.
 */
#pragma once

#include "bench/support/BenchClient.h"
#include "bench/support/BlockCounters.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_support {

constexpr int kTurnBlock = 20;
// Frames of a screen before a block's count, after the other's block.
constexpr int kTurnSettleFrames = 10;

// What the forked screen's process reports for a block, and once when it
// is ready.
struct BlockReport {
    std::int32_t ok = 0;
    std::int32_t playing = 0;
    FrameCost cost;
    double untimed = 0;
};

inline bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

inline bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

template <class Play>
FrameCost MeasureBlock(Play& play, const ProbeCost& probe, double& untimed)
{
    for (int i = 0; i < kTurnSettleFrames; ++i)
        play.Frame();
    const FrameCost c = MeasureFrames([&] { play.Frame(); }, kTurnBlock, probe);
    SetDriverTiming(false);
    const std::uint64_t start = ThreadCpuNs();
    for (int i = 0; i < kTurnBlock; ++i)
        play.Frame();
    untimed = double(ThreadCpuNs() - start) / kTurnBlock / 1000.0;
    SetDriverTiming(true);
    return c;
}

// The forked screen's process: the Play made, its readiness reported, then
// a block for every 'b' read, until anything else.
template <class Play>
int ServeBlocks(int in, int out)
{
    Play play;
    BlockReport ready;
    ready.ok = play.ok;
    ready.playing = play.Playing();
    if (!WriteAll(out, &ready, sizeof ready) || !play.ok)
        return 1;
    const ProbeCost probe = MeasureProbeCost();
    char command = 0;
    while (ReadAll(in, &command, 1) && command == 'b') {
        BlockReport report;
        report.ok = 1;
        report.cost = MeasureBlock(play, probe, report.untimed);
        report.playing = play.Playing();
        if (!WriteAll(out, &report, sizeof report))
            return 1;
    }
    return 0;
}

// The benchmark's end of the forked screen's process, which runs `side`
// (ServeBlocks of its Play) on the two pipes and is told to stop and waited
// for when this goes.
class ForkedScreen {
public:
    explicit ForkedScreen(int (*side)(int in, int out))
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0)
            return;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            const int code = side(toChild[0], fromChild[1]);
            // Nothing of the benchmark's own process runs down in this one.
            _exit(code);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_command = toChild[1];
        m_reports = fromChild[0];
        // A process that ended leaves a pipe whose writes must fail rather
        // than end this one.
        signal(SIGPIPE, SIG_IGN);
    }
    ~ForkedScreen()
    {
        if (m_command >= 0) {
            WriteAll(m_command, "q", 1);
            close(m_command);
        }
        if (m_reports >= 0)
            close(m_reports);
        int status = 0;
        if (m_child > 0)
            waitpid(m_child, &status, 0);
    }
    ForkedScreen(const ForkedScreen&) = delete;
    ForkedScreen& operator=(const ForkedScreen&) = delete;

    bool Started() const { return m_child > 0; }
    // Its screen was made and is running.
    bool Ready()
    {
        BlockReport ready;
        return Started() && ReadAll(m_reports, &ready, sizeof ready) && ready.ok;
    }
    // A block of its frames; false when the process stopped answering.
    bool Block(BlockReport& report)
    {
        return Started() && WriteAll(m_command, "b", 1) && ReadAll(m_reports, &report, sizeof report);
    }

private:
    pid_t m_child = -1;
    int m_command = -1, m_reports = -1;
};

// Both screens' blocks, this process's first in each turn.
struct Turns {
    std::vector<FrameCost> here, there;
    std::vector<double> hereUntimed, thereUntimed;
    bool herePlaying = true, therePlaying = true;
    // The forked screen stopped answering.
    bool lost = false;
};

// A turn each an iteration of `state`, until either screen stops playing.
template <class Play>
Turns TakeTurns(benchmark::State& state, Play& play, ForkedScreen& other)
{
    const ProbeCost probe = MeasureProbeCost();
    Turns turns;
    for (auto _ : state) {
        double untimed = 0;
        turns.here.push_back(MeasureBlock(play, probe, untimed));
        turns.hereUntimed.push_back(untimed);
        BlockReport report;
        if (!other.Block(report)) {
            turns.lost = true;
            break;
        }
        turns.there.push_back(report.cost);
        turns.thereUntimed.push_back(report.untimed);
        turns.herePlaying = play.Playing();
        turns.therePlaying = report.playing != 0;
        if (!turns.herePlaying || !turns.therePlaying)
            break;
    }
    return turns;
}

} // namespace bench_support
