/*
 * A light of the scene: while enabled (its visible flag) it is handed to the
 * render queue each frame, which gives it a device light number. Point and
 * spot lights sit at the origin; their attenuation 1 and 2 share one value.
 */
#pragma once

#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "System/SceneNode.h"

class CLight : public CSceneNode, public CRenderState {
public:
    enum : std::int32_t { kPoint = 0, kDirectional = 1, kSpot = 2 };

    CLight();
    ~CLight() override;
    void Submit() override;
    void Draw() override {}

    void ApplyAsLight(std::uint32_t index);
    // The light as the render system takes it.
    const SSceneLight& GetSceneLight();

    std::int32_t m_kind = kDirectional;
    D3DXVECTOR3 m_direction;
    D3DCOLORVALUE m_diffuse{0, 0, 0, 1};
    D3DCOLORVALUE m_specular{0, 0, 0, 1};
    float m_theta = 0, m_phi = 0;
    float m_falloff = 1;
    float m_range = 1;
    float m_attenuation0 = 0;
    float m_attenuation12 = 0;

private:
    SSceneLight m_scene;
};
