/*
 * A value shown as a 3D effect sliding sideways in a screen rectangle. The
 * range [minimum, maximum] is cut at two thresholds into three sub-ranges,
 * each with its own effect; the effect on screen is that of the sub-range
 * holding the value, placed by where the value lies in it. Changes glide
 * over 500 ms of frame time. Values outside the range are ignored; a
 * sub-range with no width jumps from one end to the other.
 */
#pragma once

#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"
#include "world/Effect.h"

#include <cstdint>

class CScreenEffect {
public:
    struct SLimits {
        std::int32_t first, second, maximum;
    };

    CScreenEffect(const std::int32_t effectIds[3], const RECT& rect, std::int32_t minimum, const SLimits& limits);
    virtual ~CScreenEffect() = default;

    void SetValue(std::int32_t value);
    void Update();
    void Stop() { m_effect.Stop(); }

    const CEffect& GetEffect() const { return m_effect; }
    std::int32_t GetCurrentValue() const { return m_current; }
    std::int32_t GetTargetValue() const { return m_target; }
    float GetPosition(int k) const { return m_currentPos[k]; }
    float GetTargetPosition(int k) const { return m_targetPos[k]; }
    std::uint8_t GetActive() const { return m_active; }
    float GetStartX() const { return m_x0; }
    float GetEndX() const { return m_x1; }
    const D3DXMATRIX& GetViewMatrix() const { return m_view; }
    const D3DXMATRIX& GetProjectionMatrix() const { return m_projection; }

private:
    float PositionOf(int k, std::int32_t value) const;
    void StartActive();
    void Place();

    CEffect m_effect;
    std::int32_t m_minimum;
    std::int32_t m_first;
    std::int32_t m_second;
    std::int32_t m_maximum;
    float m_x0;
    float m_x1 = 0;
    std::int32_t m_current;
    std::int32_t m_target;
    float m_startPos[3];
    float m_currentPos[3];
    float m_targetPos[3];
    std::uint32_t m_transitionStart = 0;
    std::uint32_t m_transitionLength = 500;
    std::uint32_t m_transitionEnd = 0;
    std::uint8_t m_active = 0;
    std::int32_t m_ids[3];
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    RECT m_rect;
};
