/*
 * The camera sets of the song stages, written into the "Camera" folder
 * under `datas` (the archive folder "Datas\Camera.bin"): the camera lists
 * 0 to 37 that the camera manager loads by number and the camera paths
 * they name. The paths look at the dancers' formations on a stage whose
 * floor is y = 0, the figures about 70 units tall in the places between
 * x -100 and 100 and z -25 and 50, and move as a music show's cameras do:
 * push-ins, arcs round the dancers, crane rises, low sweeps and high
 * swoops, tighter for up to three dancers and wider for more. The duel's
 * sets film the two teams facing each other and, at its end, one team's
 * front place; the couple game's sets the couples' places with the hearts
 * over them. Beside them the couple game's photograph path
 * "Couple\TakePhoto.cv".
 */
#pragma once

#include <filesystem>

bool WriteGameplayCameras(const std::filesystem::path& datas);
