/*
 * Dance scripts (".dps", version 3) for the sample installation: one
 * section per bar, as many script time units as the bar has (a unit a beat
 * unless a bar gives its own count), each section two moves that share the
 * bar and play whole dance motions, the three sample dances taken in turn.
 */
#pragma once

#include <cstdint>
#include <vector>

struct DanceBar {
    int beats = 4;
    float secondsPerBeat = 0.5f;
    // The section's length in script units; 0 for one a beat.
    std::uint32_t units = 0;
};

// `unitsPerBar` is the header's count of units in a bar.
std::vector<std::uint8_t> WriteDanceScript(const std::vector<DanceBar>& bars, std::uint32_t unitsPerBar = 4);
// `sections` bars of four beats at one tempo.
std::vector<std::uint8_t> WriteDanceScript(float bpm, int sections);
