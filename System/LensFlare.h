/*
 * The lens flare of a light source (the node's local position): nineteen
 * additive elements on the line from the source through the screen centre,
 * shown for ten seconds after it is made while the camera looks within 40
 * degrees of the source and the source lies on the screen. Its owner calls
 * Draw; the scene graph does not queue it.
 */
#pragma once

#include "System/RenderStateBatchMgrD3D.h"
#include "System/SceneNode.h"
#include "System/TextureMgrD3D.h"

#include <cstdint>

class CLensFlare : public CSceneNode, public CRenderState {
public:
    static constexpr std::size_t kElements = 19;
    struct SElement {
        float v;
        std::uint32_t colour;
        float factor;
        float size;
    };
    static const SElement s_elements[kElements];

    CLensFlare();
    ~CLensFlare() override;
    void Update() override {}
    void Submit() override {}
    void Draw() override;

    // The screen position of the source and the flare's intensity (0 to 1)
    // for this frame; false when nothing is to be drawn.
    bool Compute(float& x, float& y, float& intensity, float& scale) const;

    std::uint32_t GetDuration() const { return m_duration; }

private:
    TextureHandle m_texture = 0;
    std::uint32_t m_duration = 10000;
    std::uint32_t m_startTime = 0;
};
