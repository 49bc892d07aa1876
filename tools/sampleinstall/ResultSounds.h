/*
 * The result window's sounds, by their names in the sound manager's table
 * (the "SE" folder): a rank revealed (sound 20), the experience rolling
 * (21), the win or lose banner (22), a match prize (23) and a level gained
 * (36); and those of the prize wheel before it: the spin (35, six seconds,
 * as long as the spin and the glide), a punishment drawn (59, "VOICE_0024")
 * and none (60, "VOICE_0025").
 */
#pragma once

#include "tools/sampleinstall/GameplaySounds.h"

#include <vector>

std::vector<NamedSound> ResultSounds();
