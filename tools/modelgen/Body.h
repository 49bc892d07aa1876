/*
 * Bodies and garments as skinned meshes over a figure's skeleton, built
 * from pieces: a stretch of the trunk, both arms, both legs, the head, the
 * neck, the hands, the feet, a skirt, hair, glasses or a star head. Every
 * piece is rings of vertices around its part of the body, each ring at the
 * body's own width there plus `inflate`, so a garment is a shell over the
 * skin it covers. Vertices near a joint are weighted between the bones on
 * either side of it (never more than two bones a vertex), so joints bend
 * without cracks. A piece's texture runs around the part (u) and along it
 * from `v0` to `v1`; the trunk, the skirt and the legs take v from the
 * height over the floor instead, so stripes and trims of a top and its
 * skirt meet.
 */
#pragma once

#include "tools/modelgen/Figure.h"

#include <vector>

namespace modelgen::figure {

enum class Region {
    kTrunk,    // from and to: heights over the floor
    kArms,     // from and to: 0 shoulder, 1 elbow, 2 wrist
    kLegs,     // from and to: 0 hip, 1 knee, 2 ankle
    kHead,     // the head with its face
    kNeck,
    kHands,
    kFeet,     // feet; with inflate, shoes whose soles lie on the floor
    kSkirt,    // from and to: heights; flare widens the hem
    kHair,     // style picks the cut
    kGlasses,
    kStarHead, // a star-shaped mascot head in place of the head
};

enum HairStyle { kHairCrop, kHairSpiky, kHairLong, kHairPonytail, kHairBob, kHairBun };

struct Piece {
    Region region;
    float from = 0, to = 0;
    float inflate = 0;
    std::uint32_t material = 0;
    float v0 = 0, v1 = 1;
    float flare = 0;  // skirts: extra half width at the hem; sleeves and trouser legs: at the cuff
    int style = 0;
    float u0 = 0, u1 = 1;  // arms and legs: the texture's columns around them
};

// The pieces as one mesh with the given materials.
SkinMesh BuildPieces(const Skeleton& skeleton, const std::vector<Piece>& pieces,
                     const std::vector<SkinMaterial>& materials);

// The whole undressed body, every piece of material 0: the hull that
// garments lie over.
std::vector<Piece> BareBody();

// Texture rows: the height over the floor that v = 0 and v = 1 stand for
// on the trunk, skirt and legs.
inline float HeightToV(const Skeleton& s, float y) { return 1.0f - y / s.size.height; }

// Where the face's features lie in its texture (u, v of the head's map).
struct FaceLayout {
    float eyeU, eyeV;   // the left eye's centre; the right mirrors it about u = 0.5
    float browV, noseV, mouthV;
    float eyeHalfU, eyeHalfV;
};
FaceLayout FaceTextureLayout(const Skeleton& s);

}  // namespace modelgen::figure
