/*
 * The result window's sounds, by their names in the sound manager's table
 * (the "SE" folder): a rank revealed (sound 20), the experience rolling
 * (21), the win or lose banner (22), a match prize (23) and a level gained
 * (36).
 */
#pragma once

#include "tools/sampleinstall/GameplaySounds.h"

#include <vector>

std::vector<NamedSound> ResultSounds();
