/*
 * The picture slider: a background picture and a row of thumb pictures from
 * the range's start up to the position (style 0 flat, style 1 a wedge whose
 * columns rise with the step). A release sets the position from the x of
 * the release over the slider's width and posts the notify callback with
 * the slider's notify id from the loop; a press and drag moves the position
 * with the pointer. A slider without width or with an empty range keeps its
 * position.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

#include <functional>
#include <memory>
#include <string>

class COwnerDrawSlider : public CSkinControl {
public:
    COwnerDrawSlider() = default;
    ~COwnerDrawSlider() override;

    void LoadBackground(const std::string& base, const std::string& extension);
    void LoadThumb(const std::string& base, const std::string& extension);
    void SetBackground(std::unique_ptr<platform::Picture> picture) { m_background = std::move(picture); }
    void SetThumb(std::unique_ptr<platform::Picture> picture) { m_thumb = std::move(picture); }
    const platform::Picture* Background() const { return m_background.get(); }
    void SetStyle(int style) { m_style = style; }
    void SetNotifyId(int id) { m_notifyId = id; }
    void SetNotify(std::function<void(int notifyId)> notify) { m_notify = std::move(notify); }

    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    // Clamped to the range.
    void SetPos(int position);
    int GetPos() const { return m_pos; }
    // The position a release at client x gives; the current one when the
    // slider has no width or an empty range.
    int PositionAt(int x) const;
    // The rows of the thumb's column at step i in style 1.
    int WedgeRows(int step) const;

    void Paint(platform::Canvas& canvas) override;
    void DrawSlider(platform::Canvas& canvas);
    void OnMouseDown(int x, int y, int clicks) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseUp(int x, int y, bool inside) override;

private:
    std::unique_ptr<platform::Picture> m_background, m_thumb;
    int m_style = 0;
    int m_notifyId = 0;
    int m_min = 0, m_max = 100, m_pos = 0;
    bool m_dragging = false;
    std::function<void(int)> m_notify;
};
