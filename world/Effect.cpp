#include "world/Effect.h"

int CEffect::Start(std::int32_t id, std::int32_t, std::int32_t, std::int32_t, const D3DXMATRIX& view,
                   const D3DXMATRIX& projection)
{
    if (id == m_id && id != kNone)
        return 0;
    if (id < 0 || id >= kEffectCount)
        return 0;
    m_id = id;
    m_view = view;
    m_projection = projection;
    return 1;
}

void CEffect::Stop()
{
    m_id = kNone;
    m_instance = kNone;
    m_position = {};
    m_rotation = {};
    m_scale = {1, 1, 1};
}

void CEffect::SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale)
{
    m_position = position;
    m_rotation = rotation;
    m_scale = scale;
}

void CEffect::ApplyTransform(const RECT& rect)
{
    if (m_id != kNone)
        m_rect = rect;
}
