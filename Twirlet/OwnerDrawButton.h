/*
 * The picture button of the skinned windows. Its kind chooses the pictures
 * "<base>_<i>.<ext>": 0 a push button (normal, hover, pressed), 1 a push
 * button with a disabled picture, 2 a check box (unchecked, checked); any
 * other kind shows picture 0 only. A missing picture draws nothing, and the
 * button still works. A region cut from picture 0's opaque pixels lets
 * presses on its transparent pixels fall through to the window. The clicked
 * callback runs on a release over the button after a press on it; the
 * double-clicked one on the second press of a double click.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class COwnerDrawButton : public CSkinControl {
public:
    COwnerDrawButton() = default;
    ~COwnerDrawButton() override;

    void LoadImages(const std::string& base, const std::string& extension, int kind);
    void GetImageSize(int* width, int* height) const;
    void SetRegionFromImage();
    bool GetCheck() const { return m_checked; }
    // Kind 2 only: 1 checks, 0 clears, other values leave it.
    void SetCheck(int value);
    void SetAllowUncheck(bool allow) { m_allowUncheck = allow; }
    // Moves the button to (x, y) at picture 0's size.
    void Place(int x, int y);

    void SetClicked(std::function<void()> clicked) { m_clicked = std::move(clicked); }
    void SetDoubleClicked(std::function<void()> doubleClicked) { m_doubleClicked = std::move(doubleClicked); }

    int Kind() const { return m_kind; }
    bool IsHover() const { return m_hover; }
    bool IsPressed() const { return m_pressed; }
    // The picture the button's state shows.
    int ImageIndex() const;
    bool HasRegion() const { return !m_region.Empty(); }

    // Pictures given directly (tests, or a dialog with pictures of its own).
    void SetImage(int index, std::unique_ptr<platform::Picture> picture);
    void SetKind(int kind) { m_kind = kind; }

    bool HitTest(int x, int y) const override;
    void Paint(platform::Canvas& canvas) override;
    void OnMouseDown(int x, int y, int clicks) override;
    void OnMouseUp(int x, int y, bool inside) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;

private:
    std::array<std::unique_ptr<platform::Picture>, 4> m_images;
    int m_kind = 0;
    bool m_checked = false;
    bool m_allowUncheck = true;
    bool m_hover = false;
    bool m_pressed = false;
    platform::HitMask m_region;
    std::function<void()> m_clicked, m_doubleClicked;
};
