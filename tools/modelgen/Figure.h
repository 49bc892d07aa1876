/*
 * The sample figures: a man about 70 units tall and a woman about 63, each
 * on a skeleton of its own with the twenty bones the game looks up, standing
 * on y = 0 ("Bip01" over the feet at the pelvis, unturned), facing -z, its
 * left towards +x. Every bone but the root runs along its own x axis, so a
 * body shape that scales a bone's y and z makes it thicker, not longer. The
 * bodies, garments and motions built on these skeletons come from the same
 * proportions.
 */
#pragma once

#include "tools/modelgen/SkinWriter.h"

#include <string>
#include <vector>

namespace modelgen::figure {

enum Bone {
    kRoot, kPelvis, kSpine, kSpine1, kNeck, kHead, kLClavicle, kLUpperArm, kLForearm, kLHand, kLFinger0, kRClavicle,
    kRUpperArm, kRForearm, kRHand, kRFinger0, kLThigh, kLCalf, kRThigh, kRCalf, kBoneCount
};

// Heights and widths of one sex's body, in model units.
struct Proportions {
    float height;          // top of the head
    float pelvis;          // the pelvis joint over the feet
    float hipX, hipY;      // hip joints
    float knee, ankle;     // heights of the knee and ankle joints
    float spine, spine1;   // lower and upper spine joints
    float neck, head;      // neck base and the head joint under the skull
    float shoulderX, shoulderY;
    float upperArm, forearm, hand;  // lengths
    float armSpread;       // degrees the hanging arms stand out from the sides
    // Half widths (x) and half depths (z) of the trunk's rings.
    float hipWidth, hipDepth, waistWidth, waistDepth, chestWidth, chestDepth, shoulderWidth;
    float headRadius[3];   // the head's ellipsoid: half width, half height, half depth
    float thighRadius, kneeRadius, calfRadius, ankleRadius;
    float upperArmRadius, elbowRadius, wristRadius;
    float footLength;
};

struct Skeleton {
    bool man;
    Proportions size;
    std::vector<SkeletonBone> bones;
    std::vector<D3DXMATRIX> bind;  // world matrices at the bind pose
};

// The skeleton of one sex, built once.
const Skeleton& FigureSkeleton(bool man);

}  // namespace modelgen::figure
