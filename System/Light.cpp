/*
 * Fills one SSceneLight from the light's public fields each time it is asked for, and hands its
 * address to the render queue or straight to a device slot. Later changes to the fields reach
 * m_scene only through the next GetSceneLight call.
 */
#include "System/Light.h"

#include "System/RenderQueue.h"

CLight::CLight() = default;
CLight::~CLight() = default;

const SSceneLight& CLight::GetSceneLight()
{
    // The render system's kinds: 1 directional, 2 spot, others point.
    m_scene.kind = m_kind == kDirectional ? 1 : m_kind == kSpot ? 2 : 0;
    m_scene.diffuse = m_diffuse;
    m_scene.specular = m_specular;
    m_scene.position = {0, 0, 0};
    m_scene.direction = {m_direction.x, m_direction.y, m_direction.z};
    m_scene.range = m_range;
    m_scene.attenuation0 = m_attenuation0;
    m_scene.attenuation1 = m_scene.attenuation2 = m_attenuation12;
    m_scene.falloff = m_falloff;
    m_scene.theta = m_theta;
    m_scene.phi = m_phi;
    return m_scene;
}

void CLight::Submit()
{
    // A hidden light is not queued, but ApplyAsLight does not look at the flag.
    if (!m_visible)
        return;
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->AddLight(&GetSceneLight());
}

void CLight::ApplyAsLight(std::uint32_t index)
{
    if (CRenderSysD3D* render = CRenderSysD3D::GetInstance())
        render->SetLight(index, &GetSceneLight());
}
