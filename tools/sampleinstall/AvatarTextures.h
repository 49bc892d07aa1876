/*
 * Paints the textures of the sample wardrobe from their descriptions: skin
 * with its underwear, faces with eyes, brows and mouth (open, half-closed
 * and closed for the blink), hair strands, fabrics (stripes, plaid, dots,
 * flowers, denim, knit, pleats, camouflage) with their trims and buttons,
 * shoes with soles and laces or none, a star and tinted lenses. The same description always
 * gives the same pixels.
 */
#pragma once

#include "platform/Image.h"
#include "tools/modelgen/Wardrobe.h"

platform::Image PaintWardrobeTexture(const modelgen::figure::TextureDesc& texture);
