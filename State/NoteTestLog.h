/*
 * Test hook of the screens that play a chart: when TARNWICK_TEST_NOTE_LOG
 * names a file, the chart's start, the chart clock at every frame of play
 * and every judgement go to it, one line each ("start <ticks> <chart>",
 * "clock <ticks> <play position>", "judge <code> <ticks>", ticks of the tick
 * count), so that an end-to-end test can aim its keys where the client
 * judges them; in the couple game also each couple record's hearts when
 * they change ("hearts <record> <visible> <tip> <middle> <string A>
 * <string B>"), which the moving cameras keep out of a steady picture. Does nothing without the variable, and in a build without
 * the developer screens. Main thread only.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string>

class CNewNote;

class CNoteTestLog {
public:
    CNoteTestLog() = default;
    CNoteTestLog(const CNoteTestLog&) = delete;
    CNoteTestLog& operator=(const CNoteTestLog&) = delete;
    ~CNoteTestLog();

    // Opens the file on the first call and listens to the engine's
    // judgements; called once for each engine whose judgements are to be
    // written, as a match's rounds each play their own. An engine must
    // outlive the log's use of it (it drops the listener with itself).
    void Open(CNewNote& engine);
    void Start(const std::string& chart);
    // Once a frame: the clock while the engine plays.
    void LogClock(const CNewNote& engine);
    // What a couple record's hearts show: the set's visibility, the tip and
    // middle hearts, and how many of each member's string; written only
    // when it changes.
    using Hearts = std::array<int, 5>;
    void LogHearts(std::size_t record, const Hearts& hearts);

private:
    int m_fd = -1;
    std::array<Hearts, 3> m_hearts{{{-1}, {-1}, {-1}}};
};
