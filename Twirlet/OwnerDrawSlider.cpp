/*
 * Maps a pointer position to a value in a range and draws that value as a row of thumb pictures.
 * The mouse handlers pass x through PositionAt to SetPos, which clamps the value and repaints only
 * when it changes. Setting the position from code or by dragging notifies nobody; only a release
 * does.
 */
#include "Twirlet/OwnerDrawSlider.h"

#include "Twirlet/SkinLoader.h"

#include <algorithm>
#include <cmath>

COwnerDrawSlider::~COwnerDrawSlider() = default;

void COwnerDrawSlider::LoadBackground(const std::string& base, const std::string& extension)
{
    m_background = LoadSkin(base + "." + extension);
    Invalidate();
}

void COwnerDrawSlider::LoadThumb(const std::string& base, const std::string& extension)
{
    m_thumb = LoadSkin(base + "." + extension);
    Invalidate();
}

void COwnerDrawSlider::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    // A maximum below the minimum is raised to it, since std::clamp in SetPos needs ordered
    // bounds.
    m_max = std::max(minimum, maximum);
    SetPos(m_pos);
}

void COwnerDrawSlider::SetPos(int position)
{
    const int clamped = std::clamp(position, m_min, m_max);
    if (clamped == m_pos)
        return;
    m_pos = clamped;
    Invalidate();
}

int COwnerDrawSlider::PositionAt(int x) const
{
    const int width = Width();
    if (width <= 0 || m_max <= m_min)
        return m_pos;
    const long long span = static_cast<long long>(m_max) - m_min;
    // The division rounds down, so the maximum is reached only at the right edge: over 0 to 6 and
    // a width of 70, x = 69 gives 5 and x = 70 gives 6.
    return m_min + static_cast<int>(span * std::clamp(x, 0, width) / width);
}

int COwnerDrawSlider::WedgeRows(int step) const
{
    if (!m_thumb || m_max <= m_min)
        return 0;
    const int height = m_thumb->Height();
    // With range 0 to 6 and a thumb 12 high, step 0 gives 2 rows and step 5 all 12; step 6 would
    // give 14, which the clamp cuts to 12.
    const int rows = static_cast<int>(float(step - m_min + 1) * float(height) / float(m_max - m_min) + 0.5f);
    return std::clamp(rows, 0, height);
}

void COwnerDrawSlider::Paint(platform::Canvas& canvas) { DrawSlider(canvas); }

void COwnerDrawSlider::DrawSlider(platform::Canvas& canvas)
{
    if (!m_background || !m_thumb)
        return;
    canvas.DrawPicture(m_background.get(), X(), Y());
    if (m_max <= m_min)
        return;
    const long long span = static_cast<long long>(m_max) - m_min;
    for (int i = m_min; i <= m_pos; ++i) {
        const int x = X() + static_cast<int>((i - m_min) * static_cast<long long>(m_background->Width()) / span);
        if (m_style == 1) {
            const int rows = WedgeRows(i);
            // The thumb's lowest rows are drawn at their own height, so the columns share a bottom
            // edge.
            const int top = m_thumb->Height() - rows;
            if (rows > 0)
                canvas.DrawPicture(m_thumb.get(), x, Y() + top, m_thumb->Width(), rows, 0, top, m_thumb->Width(),
                                   rows);
        } else {
            canvas.DrawPicture(m_thumb.get(), x, Y());
        }
    }
}

void COwnerDrawSlider::OnMouseDown(int x, int /*y*/, int /*clicks*/)
{
    if (!IsEnabled())
        return;
    m_dragging = true;
    SetPos(PositionAt(x));
}

void COwnerDrawSlider::OnMouseMove(int x, int /*y*/)
{
    if (m_dragging && IsEnabled())
        SetPos(PositionAt(x));
}

void COwnerDrawSlider::OnMouseUp(int x, int /*y*/, bool /*inside*/)
{
    // Cleared before the enabled test, so a slider disabled during a drag does not go on dragging.
    m_dragging = false;
    if (!IsEnabled())
        return;
    SetPos(PositionAt(x));
    if (m_notify) {
        // The callback and id are copied, so the posted call uses nothing of the slider itself.
        const int id = m_notifyId;
        auto notify = m_notify;
        PostToLoop([notify, id] { notify(id); });
    }
}
