/*
 * Dance scripts (".dps", version 3) for the sample installation: one
 * section per bar, as many script time units (beats) as the bar has, each
 * section two moves that share the bar and play whole dance motions, the
 * three sample dances taken in turn.
 */
#pragma once

#include <cstdint>
#include <vector>

struct DanceBar {
    int beats = 4;
    float secondsPerBeat = 0.5f;
};

std::vector<std::uint8_t> WriteDanceScript(const std::vector<DanceBar>& bars);
// `sections` bars of four beats at one tempo.
std::vector<std::uint8_t> WriteDanceScript(float bpm, int sections);
