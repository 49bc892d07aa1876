/*
 * Turns mouse events into a few state flags and draws the picture that fits them. The handlers
 * change the checked, hover and pressed flags and ask for a repaint; Paint then lets ImageIndex
 * choose a slot of m_images from the kind and those flags. Pictures must be loaded before Place
 * and SetRegionFromImage are called, since both read slot 0 at that moment and do not follow a
 * later change of picture.
 */
#include "Twirlet/OwnerDrawButton.h"

#include "Twirlet/SkinLoader.h"
#include "Twirlet/SkinSound.h"

#include <cstdio>

COwnerDrawButton::~COwnerDrawButton() = default;

void COwnerDrawButton::LoadImages(const std::string& base, const std::string& extension, int kind)
{
    m_kind = kind;
    const int count = kind == 1 ? 4 : kind == 2 ? 2 : 3;
    // All four slots are emptied first, so going from kind 1 to kind 2 leaves no old picture in
    // slots 2 and 3.
    for (int i = 0; i < int(m_images.size()); ++i)
        m_images[i].reset();
    for (int i = 0; i < count; ++i)
        m_images[i] = LoadSkin(base + "_" + std::to_string(i) + "." + extension);
    Invalidate();
}

void COwnerDrawButton::SetImage(int index, std::unique_ptr<platform::Picture> picture)
{
    if (index >= 0 && index < int(m_images.size()))
        m_images[index] = std::move(picture);
    Invalidate();
}

void COwnerDrawButton::GetImageSize(int* width, int* height) const
{
    const platform::Picture* picture = m_images[0].get();
    if (width)
        *width = picture ? picture->Width() : 0;
    if (height)
        *height = picture ? picture->Height() : 0;
}

void COwnerDrawButton::SetRegionFromImage()
{
    if (m_images[0])
        m_region = platform::HitMask(*m_images[0]);
}

void COwnerDrawButton::Place(int x, int y)
{
    int width = 0, height = 0;
    GetImageSize(&width, &height);
    SetBounds(x, y, width, height);
}

void COwnerDrawButton::SetCheck(int value)
{
    if (m_kind != 2)
        return;
    if (value == 1)
        m_checked = true;
    else if (value == 0)
        m_checked = false;
    Invalidate();
}

int COwnerDrawButton::ImageIndex() const
{
    switch (m_kind) {
    case 0:
    case 1:
        // Only kind 1 has a disabled picture; a disabled kind 0 shows its normal one, whatever the
        // hover and pressed flags say.
        if (!IsEnabled())
            return m_kind == 1 ? 3 : 0;
        return m_pressed ? 2 : m_hover ? 1 : 0;
    case 2:
        return m_checked ? 1 : 0;
    default:
        return 0;
    }
}

bool COwnerDrawButton::HitTest(int x, int y) const
{
    if (!CSkinControl::HitTest(x, y))
        return false;
    return m_region.Empty() || m_region.Contains(x, y);
}

void COwnerDrawButton::Paint(platform::Canvas& canvas)
{
    const platform::Picture* picture = m_images[ImageIndex()].get();
    if (picture)
        canvas.DrawPicture(picture, X(), Y());
}

void COwnerDrawButton::OnMouseDown(int /*x*/, int /*y*/, int clicks)
{
    if (!IsEnabled())
        return;
    m_pressed = true;
    bool repaint = true;
    // The check turns over on the press, so a clicked callback, run on the release, already reads
    // the new value.
    if (m_kind == 2) {
        m_checked = !m_checked;
        if (!m_allowUncheck && !m_checked) {
            // A radio-style box stays checked.
            m_checked = true;
            repaint = false;
        }
    }
    if (repaint)
        Invalidate();
    if (m_kind == 0)
        PlayButtonEffect();
    if (clicks >= 2 && m_doubleClicked)
        m_doubleClicked();
}

void COwnerDrawButton::OnMouseUp(int /*x*/, int /*y*/, bool inside)
{
    if (!IsEnabled())
        return;
    // The flag is cleared before the callback runs, so the callback finds the button released.
    m_pressed = false;
    Invalidate();
    // The window sends the release to the control the press captured.
    if (inside && m_clicked)
        m_clicked();
}

void COwnerDrawButton::OnMouseMove(int x, int y)
{
    // A press captures the pointer: moves off the button still come here.
    if (!HitTest(x, y))
        return;
    if (!m_hover) {
        m_hover = true;
        Invalidate();
    }
}

void COwnerDrawButton::OnMouseLeave()
{
    if (!IsEnabled())
        return;
    m_pressed = false;
    m_hover = false;
    Invalidate();
}
