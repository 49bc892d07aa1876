/*
 * The bones the game looks up on a dancer's skeleton by name: the root that
 * attached objects hang on, the head, the bones the body shapes scale, the
 * hands and thumbs the hand ribbons follow, and the legs. The sample figure
 * has these bones and no others.
 */
#pragma once

#include <array>

inline constexpr std::array<const char*, 20> kFigureBoneNames = {
    "Bip01",           "Bip01_Pelvis",     "Bip01_Spine",      "Bip01_Spine1",    "Bip01_Neck",
    "Bip01_Head",      "Bip01_L_Clavicle", "Bip01_L_UpperArm", "Bip01_L_Forearm", "Bip01_L_Hand",
    "Bip01_L_Finger0", "Bip01_R_Clavicle", "Bip01_R_UpperArm", "Bip01_R_Forearm", "Bip01_R_Hand",
    "Bip01_R_Finger0", "Bip01_L_Thigh",    "Bip01_L_Calf",     "Bip01_R_Thigh",   "Bip01_R_Calf",
};
