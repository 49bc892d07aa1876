/*
 * Turns a value into three sideways positions, one per sub-range, and shows the effect of the
 * sub-range whose position lies between the start and end x. SetValue sets the targets and starts
 * a glide; Update, which must run each frame, moves the positions, swaps the effect when its
 * position leaves the span, and works the shown value back out of the first position.
 */
#include "System/ScreenEffect.h"

#include "System/FrameNow.h"

#include <cmath>

namespace {

constexpr std::int32_t kAlwaysStart = 2;

} // namespace

CScreenEffect::CScreenEffect(const std::int32_t effectIds[3], const RECT& rect, std::int32_t minimum,
                             const SLimits& limits)
    : m_minimum(minimum), m_first(limits.first), m_second(limits.second), m_maximum(limits.maximum),
      m_x0(-0.625f * float(rect.right - rect.left)), m_current(minimum), m_target(minimum),
      m_ids{effectIds[0], effectIds[1], effectIds[2]}, m_rect(rect)
{
    // The eye is 1000 from the origin and the view is as wide as the rectangle at 800, so at the
    // origin it spans 1.25 widths. Half of that is 0.625: a width of 800 starts at x = -500, the
    // left edge, and ends at 0, the centre.
    const D3DXVECTOR3 eye(0, 0, -1000), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&m_view, &eye, &at, &up);
    D3DXMatrixPerspectiveLH(&m_projection, float(rect.right - rect.left), float(rect.bottom - rect.top), 800, 1200);
    m_projection(1, 1) = -m_projection(1, 1);

    for (int k = 0; k < 3; ++k)
        m_startPos[k] = m_currentPos[k] = m_targetPos[k] = m_x0;
    m_transitionStart = m_transitionEnd = FrameNow();
    StartActive();
    Place();
}

float CScreenEffect::PositionOf(int k, std::int32_t value) const
{
    const std::int32_t low[3] = {m_minimum, m_first, m_second};
    const std::int32_t high[3] = {m_first, m_second, m_maximum};
    // Not clamped, so a value outside the sub-range lands outside the span. With limits 0, 100,
    // 200, 300 and a start of -500, the value 150 gives 250, -250 and -750.
    const double span = double(high[k]) - double(low[k]);
    if (span == 0)
        return value >= high[k] ? m_x1 : m_x0;
    return float(m_x0 + (m_x1 - m_x0) * (double(value) - double(low[k])) / span);
}

void CScreenEffect::StartActive()
{
    m_effect.Start(m_ids[m_active], kAlwaysStart, 2, 1, m_view, m_projection);
    m_effect.SetTransform(D3DXVECTOR3(m_currentPos[m_active], 0, 0), D3DXVECTOR3(0, 90, 0),
                          D3DXVECTOR3(100, 100, 100));
    m_effect.ApplyTransform(m_rect);
}

void CScreenEffect::Place()
{
    m_effect.SetTransform(D3DXVECTOR3(m_currentPos[m_active], 0, 0), D3DXVECTOR3(0, 90, 0),
                          D3DXVECTOR3(100, 100, 100));
}

void CScreenEffect::SetValue(std::int32_t value)
{
    if (value < m_minimum || value > m_maximum)
        return;
    m_target = value;
    const std::uint32_t now = FrameNow();
    for (int k = 0; k < 3; ++k) {
        // Starting from the present position keeps a change in mid-glide from jumping.
        m_startPos[k] = m_currentPos[k];
        m_targetPos[k] = PositionOf(k, value);
    }
    m_transitionStart = now;
    m_transitionEnd = now + m_transitionLength;
}

void CScreenEffect::Update()
{
    const std::uint32_t now = FrameNow();
    // Unsigned differences stay right when the frame clock wraps. A length of zero takes the first
    // branch, so nothing divides by it.
    const std::uint32_t elapsed = now - m_transitionStart;
    const std::uint32_t length = m_transitionEnd - m_transitionStart;
    if (elapsed >= length) {
        for (int k = 0; k < 3; ++k)
            m_currentPos[k] = m_targetPos[k];
    } else {
        const float t = float(elapsed) / float(length);
        for (int k = 0; k < 3; ++k)
            m_currentPos[k] = m_startPos[k] + (m_targetPos[k] - m_startPos[k]) * t;
    }
    // Checked at the end of a glide too, so a long frame cannot leave the
    // effect of a sub-range the value has left.
    const float p = m_currentPos[m_active];
    if (p < m_x0 || p > m_x1) {
        m_effect.Stop();
        for (std::uint8_t k = 0; k < 3; ++k) {
            // The start is excluded, so at a shared threshold the lower sub-range is chosen: its
            // position is at the end, the upper one's at the start.
            if (m_x0 < m_currentPos[k] && m_currentPos[k] <= m_x1) {
                m_active = k;
                StartActive();
                break;
            }
        }
    }
    Place();
    // A rectangle of no width would divide by zero. Otherwise position 250 in the example of
    // PositionOf gives 100 * 750.1 / 500, cut to 150; the 0.1 keeps rounding errors from losing a
    // unit.
    if (m_x1 == m_x0)
        m_current = m_target;
    else
        m_current = m_minimum + static_cast<std::int32_t>(double(m_first - m_minimum) *
                                                          (m_currentPos[0] + 0.1 - m_x0) / (m_x1 - m_x0));
}
