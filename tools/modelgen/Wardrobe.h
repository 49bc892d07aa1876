/*
 * The sample wardrobe: every item the sample dress table names, for both
 * sexes, as pieces over that sex's body with its materials, and a
 * description of every texture the items use, for the installation's
 * painter. The base items (900001 to 900012), a new character's first
 * choices and the look of a record that names none, are clothes like the
 * rest: only their face and hands are bare. Exposed skin in a garment uses
 * the base skin textures ("M_Basic_Coat.dds", "W_Basic_Pants.dds"...), so a
 * skin colour re-textures it with the rest of the body. The built-in
 * outfits that name no face carry the head in their hair item, and those
 * without trousers or shoes carry legs and feet in their coat, so every
 * outfit is a whole figure.
 */
#pragma once

#include "tools/modelgen/Body.h"

#include <cstdint>
#include <string>
#include <vector>

namespace modelgen::figure {

struct WardrobeItem {
    std::int32_t id;
    bool man;
    std::string file;  // the mesh, named with the slot suffix the dress table reads kinds from
    std::vector<Piece> pieces;
    std::vector<SkinMaterial> materials;
    // Pieces of these materials are garment cloth, over the skin; the rest
    // are skin, hair or heads.
    std::vector<bool> cloth;
};

enum class Pattern {
    kSkin,     // plain skin; bands paint underwear over it
    kFace,     // the head's skin with the face, `eyes` open 2, half 1, closed 0
    kHair,
    kPlain,
    kStripes,  // across the part (rings of colour)
    kPinstripe,// along the part
    kSideStripes, // two stripes down the sides
    kPlaid,
    kDots,
    kFlowers,
    kDenim,
    kKnit,
    kPleats,
    kShoe,     // upper, sole and laces
    kSlipOn,   // upper and sole, no laces
    kCamo,     // blotches of the base, the accent, a darker and a sandy shade
    kStar,
    kLens,
};

struct Band {
    float v0, v1;  // rows of the texture
    std::uint32_t colour;
};

struct TextureDesc {
    std::string name;
    Pattern pattern = Pattern::kPlain;
    std::uint32_t base = 0xFFFFFFFF, accent = 0xFF000000;
    std::vector<Band> bands;  // trims, belts, hems, underwear
    bool buttons = false;     // buttons down the front
    float placket = 0;        // width (in u) of a front panel of the accent colour
    bool man = true;
    int eyes = 2;
    std::uint32_t hairColour = 0xFF302018;  // faces: the scalp under the hair line
};

// Skin tones by skin colour 0 to 4.
extern const std::uint32_t kSkinTones[5];

const std::vector<WardrobeItem>& Wardrobe();
// One sex's figure without clothes as one mesh ("body.msh"): no item of the
// dress table, which dresses every part of a figure in something.
const WardrobeItem& UndressedFigure(bool man);
// Every texture the wardrobe's items name, once, including the skin-colour
// and blink variants of the skin and face textures.
std::vector<TextureDesc> WardrobeTextures();

}  // namespace modelgen::figure
