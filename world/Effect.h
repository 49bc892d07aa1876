/*
 * The handle of one running 3D effect. Until the effect system holds
 * templates and instances, a handle only keeps what it was told: the id it
 * shows, its placement, its matrices and the screen rectangle it is drawn
 * in. Nothing is drawn. Ids outside 0 to 74 start nothing.
 */
#pragma once

#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"

#include <cstdint>

class CEffect {
public:
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int32_t kEffectCount = 75;

    CEffect() = default;
    virtual ~CEffect() = default;

    // Non-zero when started; nothing happens when this id already shows.
    // Mode 2 starts whatever the player's effect options say.
    virtual int Start(std::int32_t id, std::int32_t mode, std::int32_t a, std::int32_t b, const D3DXMATRIX& view,
                      const D3DXMATRIX& projection);
    virtual void Stop();
    virtual void SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale);
    virtual void ApplyTransform(const RECT& rect);

    std::int32_t GetId() const { return m_id; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXVECTOR3& GetRotation() const { return m_rotation; }
    const D3DXVECTOR3& GetScale() const { return m_scale; }
    const RECT& GetRect() const { return m_rect; }

private:
    std::int32_t m_id = kNone;
    std::int32_t m_instance = kNone;
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_rotation;
    D3DXVECTOR3 m_scale{1, 1, 1};
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    RECT m_rect;
};
