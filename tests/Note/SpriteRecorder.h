// A 2D renderer that keeps the sprites it is handed instead of drawing
// them: what the note field asked for in a frame, for its tests to read and
// its benchmark to hand the real renderer again.
#pragma once

#include "System/Render2D.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct SFieldSprite {
    SRect2D rect;
    SRect2D tex;
    TextureHandle texture = 0;
    // As DrawSprite4 takes them: the upper corners', then the lower ones'.
    std::array<std::uint32_t, 4> colours{};
    std::optional<D3DXMATRIX> matrix;
};

class CSpriteRecorder : public CRender2D {
public:
    void DrawSprite4(const SRect2D* rect, std::uint32_t, const SRect2D* texRect, TextureHandle texture,
                     std::uint32_t c0, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                     const D3DXMATRIX* matrix) override
    {
        SFieldSprite s{*rect, *texRect, texture, {c0, c1, c2, c3}, std::nullopt};
        if (matrix)
            s.matrix = *matrix;
        sprites.push_back(s);
    }
    std::vector<SFieldSprite> sprites;
};
