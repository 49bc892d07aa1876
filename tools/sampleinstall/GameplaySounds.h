/*
 * The song screen's sounds, by their names in the sound manager's table
 * (the "SE" folder): the scroll-speed click (sound 0, "SE_0001.wav"), the
 * stages' ambient sounds (30 the sea, 31 the ocean, 32 the street at night,
 * 33 the ghost hill, 52 the stadium), the knock-out (44), the crowd's cheer
 * (53), the low-life warning "VOICE_0012.wav", and the energy game's
 * charge, show-time sting, level, burst, crackle, warning and end (77 to
 * 83), and the song's end: the winner's and the loser's call (13 and 14)
 * and the energy bonus counted into the score (84); the duel's start call
 * "VOICE_0016.wav", its three end calls "VOICE_0013.wav" to
 * "VOICE_0015.wav" and the gong of its ending (26); the couple game's
 * ending (25), the camera's shutter (18) and a perfect couple's flash (19).
 */
#pragma once

#include "tools/sampleinstall/Synth.h"

#include <string>
#include <vector>

struct NamedSound {
    std::string name;
    synth::Samples samples;
};

std::vector<NamedSound> GameplaySounds();
