/*
 * CCtlElement: one visible thing of the 2D interface, a picture with a
 * position, a transform, a colour multiplier and the effects that animate it.
 * Everything it draws goes through the process-wide 2D renderer at the
 * element's depth and with its world matrix; with no renderer nothing is
 * drawn. The element owns its effects and advances them on its own clock,
 * which runs only while the element is updated, so a hidden element's
 * effects stand still. The world matrix and packed colour are rebuilt by
 * UpdateTransform, which drawing calls; callers that change position, scale,
 * rotation or colour need not.
 *
 * CCtlPicture is a plain element for pictures that screens draw themselves.
 */
#pragma once

#include "System/TextureMgrD3D.h"
#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <vector>

class CEftBase;

class CCtlElement {
public:
    CCtlElement();
    CCtlElement(const CCtlElement&) = delete;
    CCtlElement& operator=(const CCtlElement&) = delete;
    virtual ~CCtlElement();

    // Advances the element clock by the frame time and the effects by one
    // frame; effects marked finished are deleted.
    virtual void Update();
    // Draws the element's picture; returns true.
    virtual bool Render(CCtlElement* parent);

    // The element owns the effect from now on.
    void AddEffect(CEftBase* effect);
    // Takes the effect out of the list without deleting it; false when the
    // element does not hold it.
    bool RemoveEffect(CEftBase* effect);
    bool HasEffect(const CEftBase* effect) const;
    void ClearEffects();
    const std::vector<CEftBase*>& GetEffects() const { return m_effects; }

    // Places and sizes the element (see the .cpp), a picture name being one
    // of the current UI folder; the picture handle is not changed.
    bool SetPicture(const char* pictureName, const RECT* rect);
    void UpdateTransform();

    // Drawing at the element's depth with its matrix; picture 0 draws
    // nothing. Corner colours run left-top, right-top, left-bottom,
    // right-bottom.
    void DrawPicture(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour);
    void DrawPicture4(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour0,
                      std::uint32_t colour1, std::uint32_t colour2, std::uint32_t colour3);
    // The corners are moved by `extra` before the element's matrix; drawn at
    // once, whatever the renderer's batching.
    void DrawPictureEx(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour0,
                       std::uint32_t colour1, std::uint32_t colour2, std::uint32_t colour3,
                       const D3DXMATRIX* extra);
    // `maxLength` goes to the font unchanged (-1: the whole text). The text
    // takes its colour's red, green and blue, and the element's alpha times
    // its own.
    void DrawText(std::uint32_t font, const char* text, std::uint32_t flags, const RECT* rect,
                  std::int32_t maxLength, std::uint32_t colour);
    // The same without the element's text effect.
    void DrawTextPlain(std::uint32_t font, const char* text, std::uint32_t flags, const RECT* rect,
                       std::int32_t maxLength, std::uint32_t colour);
    void DrawLine(const RECT* rect, std::uint32_t colour);
    void FillRect(const RECT* rect, std::uint32_t colour);

    // Geometry and colour, public as the effects and layouts set them.
    RECT m_rect{};
    TextureHandle m_picture = 0;
    std::uint32_t m_colour = 0xFFFFFFFF;
    bool m_stretch = false;
    bool m_spare0 = false, m_spare1 = false;
    float m_x = 0, m_y = 0;
    std::int32_t m_depth = 0;
    float m_scaleX = 1, m_scaleY = 1;
    float m_scaleCentreX = 0, m_scaleCentreY = 0;
    D3DXQUATERNION m_rotation;
    float m_rotationCentreX = 0, m_rotationCentreY = 0;
    float m_red = 1, m_green = 1, m_blue = 1, m_alpha = 1;
    std::uint32_t m_textEffectColour = 0x00FFFFFF;
    std::int32_t m_textEffectKind = 0;

    std::uint32_t GetClock() const { return m_clock; }
    D3DXMATRIX& GetMatrix() { return m_matrix; }
    const D3DXMATRIX& GetMatrix() const { return m_matrix; }

private:
    void DrawTextWith(std::uint32_t font, const char* text, std::uint32_t flags, const RECT* rect,
                      std::int32_t maxLength, std::uint32_t colour, std::uint32_t effectKind);

    // Kept in the element rather than a shared pool: elements are made on
    // loading threads and may outlive the renderer.
    D3DXMATRIX m_matrix;
    std::vector<CEftBase*> m_effects;
    std::uint32_t m_clock = 0;
};

class CCtlPicture final : public CCtlElement {
public:
    CCtlPicture() = default;
    ~CCtlPicture() override;
};

// Draws `picture` once through a temporary element with an identity matrix
// (see CCtlElement::DrawPictureEx).
void DrawPictureAt(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour0,
                   std::uint32_t colour1, std::uint32_t colour2, std::uint32_t colour3, const D3DXMATRIX* matrix);
