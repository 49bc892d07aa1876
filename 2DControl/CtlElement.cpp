/*
 * Draws pictures, text, lines and rectangles for one interface element and runs its effects.
 * Update advances the clock and the effects, which may change the public geometry and colour
 * fields; Render then has UpdateTransform turn those fields into m_matrix and m_colour before it
 * draws. The drawing calls use the matrix as last built, so a class that draws by itself needs
 * UpdateTransform first. Picture calls share PictureQuad for size and texture coordinates, while
 * text calls meet in DrawTextWith.
 */
#include "2DControl/CtlElement.h"

#include "2DControl/EftBase.h"
#include "2DControl/UIFolder.h"
#include "System/Render2D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"

#include <algorithm>

namespace {

// The fraction is cut, not rounded: 1.0 gives 255 and 0.5 gives 127. The mask keeps a channel out
// of its neighbours' bits when UpdateTransform packs the colour.
std::uint32_t ToByte(float channel) { return static_cast<std::uint32_t>(channel * 255.0f) & 0xFF; }

bool IsIdentity(const D3DXQUATERNION& q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; }

// The quad of a picture drawn at (x, y), moved half a pixel so that texel
// centres fall on pixel centres, and its texture coordinates; false when
// there is nothing to draw.
bool PictureQuad(const CCtlElement& element, float x, float y, TextureHandle picture, const RECT* source,
                 SRect2D& quad, SRect2D& tex)
{
    if (picture == 0)
        return false;
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const float picW = textures ? float(textures->GetPicWidth(picture)) : 0;
    const float picH = textures ? float(textures->GetPicHeight(picture)) : 0;
    const float texW = textures ? float(textures->GetTexWidth(picture)) : 0;
    const float texH = textures ? float(textures->GetTexHeight(picture)) : 0;
    // A texture can be larger than its picture, so coordinates are shares of the texture: a 100
    // pixel picture in a 128 pixel texture ends at 0.78125. An unknown size of 0 gives 0 instead
    // of a division by zero.
    const auto ratio = [](float a, float b) { return b > 0 ? a / b : 0.0f; };
    quad.x0 = x - 0.5f;
    quad.y0 = y - 0.5f;
    if (source) {
        quad.x1 = quad.x0 + float(source->right - source->left);
        quad.y1 = quad.y0 + float(source->bottom - source->top);
        // Stretching spreads the whole picture over a quad of the source's size. Otherwise the
        // source cuts out a part: left 32 and right 64 in a texture 128 wide give 0.25 to 0.5.
        if (element.m_stretch)
            tex = {0, 0, ratio(picW, texW), ratio(picH, texH)};
        else
            tex = {ratio(float(source->left), texW), ratio(float(source->top), texH),
                   ratio(float(source->right), texW), ratio(float(source->bottom), texH)};
    } else {
        quad.x1 = quad.x0 + picW;
        quad.y1 = quad.y0 + picH;
        tex = {0, 0, ratio(picW, texW), ratio(picH, texH)};
    }
    return true;
}

} // namespace

CCtlElement::CCtlElement() = default;

CCtlElement::~CCtlElement() { ClearEffects(); }

void CCtlElement::Update()
{
    if (CFrameTimer* frame = CFrameTimer::GetInstance())
        m_clock += frame->GetDelta();
    // An effect's delegates may add effects to this element, so the list is
    // walked by index and re-measured at every step.
    std::vector<CEftBase*> finished;
    for (std::size_t i = 0; i < m_effects.size(); ++i) {
        CEftBase* effect = m_effects[i];
        // Tested before the update, so an effect that finishes during this frame's update stays in
        // the list until the next call.
        if (effect->IsFinished())
            finished.push_back(effect);
        else if (!effect->IsPaused())
            effect->Update();
    }
    // Erasing waits until the walk is over, as it would shift the indexes and make the walk skip
    // an effect.
    for (CEftBase* effect : finished) {
        m_effects.erase(std::find(m_effects.begin(), m_effects.end(), effect));
        delete effect;
    }
}

bool CCtlElement::Render(CCtlElement*)
{
    // Has to come before the drawing, which reads m_matrix and is passed m_colour.
    UpdateTransform();
    DrawPicture(0, 0, m_picture, &m_rect, m_colour);
    return true;
}

void CCtlElement::AddEffect(CEftBase* effect)
{
    if (effect)
        m_effects.push_back(effect);
}

bool CCtlElement::RemoveEffect(CEftBase* effect)
{
    const auto it = std::find(m_effects.begin(), m_effects.end(), effect);
    if (it == m_effects.end())
        return false;
    m_effects.erase(it);
    return true;
}

bool CCtlElement::HasEffect(const CEftBase* effect) const
{
    return effect && std::find(m_effects.begin(), m_effects.end(), effect) != m_effects.end();
}

void CCtlElement::ClearEffects()
{
    // The list is emptied before the first delete, so code reached from an effect's destructor
    // finds no half-deleted entries in it.
    std::vector<CEftBase*> effects;
    effects.swap(m_effects);
    for (CEftBase* effect : effects)
        delete effect;
}

// The rectangle gives the position and, if neither side is zero, the size. With a zero side the
// position still counts but the size comes from the named picture: {10, 20, 10, 20} places the
// element at (10, 20) with the picture's own size. False means that no size could be set, though
// the position may already have changed.
bool CCtlElement::SetPicture(const char* pictureName, const RECT* rect)
{
    if (rect) {
        m_x = float(rect->left);
        m_y = float(rect->top);
        const std::int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
        if (width != 0 && height != 0) {
            m_rect = RECT{0, 0, width, height};
            return true;
        }
    }
    if (!pictureName)
        return false;
    // Without a picture manager both stay 0, and the element gets an empty rectangle while the
    // result is still true.
    std::uint32_t width = 0, height = 0;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPicSize(CurrentUIFolder() + pictureName, width, height);
    m_rect = RECT{0, 0, std::int32_t(width), std::int32_t(height)};
    return true;
}

// Builds the matrix in the order scale, rotation, position. Vectors are rows here, so the left
// factor of a product acts first and the translation sits in row 3.
void CCtlElement::UpdateTransform()
{
    D3DXMatrixScaling(&m_matrix, m_scaleX, m_scaleY, 1);
    if (m_scaleCentreX != 0 || m_scaleCentreY != 0) {
        D3DXMATRIX toCentre;
        D3DXMatrixTranslation(&toCentre, -m_scaleCentreX, -m_scaleCentreY, 0);
        // Moves the centre to the origin, scales, and moves back. With centre 50 and scale 2, x =
        // 60 becomes 10, then 20, then 70, while x = 50 stays where it is.
        m_matrix = toCentre * m_matrix;
        m_matrix(3, 0) += m_scaleCentreX;
        m_matrix(3, 1) += m_scaleCentreY;
    }
    if (!IsIdentity(m_rotation)) {
        D3DXMATRIX rotation;
        D3DXMatrixRotationQuaternion(&rotation, &m_rotation);
        if (m_rotationCentreX != 0 || m_rotationCentreY != 0) {
            D3DXMATRIX toCentre;
            D3DXMatrixTranslation(&toCentre, -m_rotationCentreX, -m_rotationCentreY, 0);
            // The same detour as for scaling, so the rotation centre keeps its place.
            rotation = toCentre * rotation;
            rotation(3, 0) += m_rotationCentreX;
            rotation(3, 1) += m_rotationCentreY;
        }
        m_matrix = m_matrix * rotation;
    }
    // Added last, so the position is neither scaled nor rotated.
    m_matrix(3, 0) += m_x;
    m_matrix(3, 1) += m_y;
    m_colour = ToByte(m_alpha) << 24 | ToByte(m_red) << 16 | ToByte(m_green) << 8 | ToByte(m_blue);
}

void CCtlElement::DrawPicture(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour)
{
    DrawPicture4(x, y, picture, source, colour, colour, colour, colour);
}

void CCtlElement::DrawPicture4(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour0,
                               std::uint32_t colour1, std::uint32_t colour2, std::uint32_t colour3)
{
    CRender2D* renderer = CRender2D::GetInstance();
    SRect2D quad, tex;
    if (!renderer || !PictureQuad(*this, x, y, picture, source, quad, tex))
        return;
    renderer->DrawSprite4(&quad, std::uint32_t(m_depth), &tex, picture, colour0, colour1, colour2, colour3,
                          &m_matrix);
}

void CCtlElement::DrawPictureEx(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour0,
                                std::uint32_t colour1, std::uint32_t colour2, std::uint32_t colour3,
                                const D3DXMATRIX* extra)
{
    CRender2D* renderer = CRender2D::GetInstance();
    SRect2D quad, tex;
    if (!renderer || !PictureQuad(*this, x, y, picture, source, quad, tex))
        return;
    // The corners run in the same order as the colours below, left to right and then top to
    // bottom; changing one order alone would put colours on the wrong corners.
    D3DXVECTOR3 corners[4] = {{quad.x0, quad.y0, 0}, {quad.x1, quad.y0, 0}, {quad.x0, quad.y1, 0}, {quad.x1, quad.y1, 0}};
    if (extra)
        for (D3DXVECTOR3& corner : corners)
            D3DXVec3TransformCoord(&corner, &corner, extra);
    const std::uint32_t colours[4] = {colour0, colour1, colour2, colour3};
    renderer->DrawSpriteNow(corners, &tex, picture, colours, &m_matrix);
}

void CCtlElement::DrawTextWith(std::uint32_t font, const char* text, std::uint32_t flags, const RECT* rect,
                               std::int32_t maxLength, std::uint32_t colour, std::uint32_t effectKind)
{
    CRender2D* renderer = CRender2D::GetInstance();
    if (!renderer || !text || !*text)
        return;
    // The element's alpha comes from m_colour as last packed. Dividing by 256 keeps the product
    // within a byte, at the cost that two opaque values give 255 * 255 / 256 = 254.
    const std::uint32_t alpha = (m_colour >> 24) * (colour >> 24) / 256;
    renderer->DrawText(rect, std::uint32_t(m_depth), font, text, maxLength, flags, alpha << 24 | (colour & 0xFFFFFF),
                       effectKind, m_textEffectColour, &m_matrix);
}

void CCtlElement::DrawText(std::uint32_t font, const char* text, std::uint32_t flags, const RECT* rect,
                           std::int32_t maxLength, std::uint32_t colour)
{
    DrawTextWith(font, text, flags, rect, maxLength, colour, std::uint32_t(m_textEffectKind));
}

void CCtlElement::DrawTextPlain(std::uint32_t font, const char* text, std::uint32_t flags, const RECT* rect,
                                std::int32_t maxLength, std::uint32_t colour)
{
    // Effect kind 0 stands for no text effect, whatever m_textEffectKind holds.
    DrawTextWith(font, text, flags, rect, maxLength, colour, 0);
}

void CCtlElement::DrawLine(const RECT* rect, std::uint32_t colour)
{
    CRender2D* renderer = CRender2D::GetInstance();
    if (!renderer || !rect)
        return;
    // A line is given by its two end points, taken from the rectangle's corners; the last pair is
    // only filled with zeros.
    const float points[6] = {float(rect->left), float(rect->top), float(rect->right), float(rect->bottom), 0, 0};
    renderer->DrawPrimitive(points, std::uint32_t(m_depth), colour, &m_matrix, kPrimLine);
}

void CCtlElement::FillRect(const RECT* rect, std::uint32_t colour)
{
    CRender2D* renderer = CRender2D::GetInstance();
    if (!renderer || !rect)
        return;
    const float points[6] = {float(rect->left), float(rect->top), float(rect->right), float(rect->bottom), 0, 0};
    renderer->DrawPrimitive(points, std::uint32_t(m_depth), colour, &m_matrix, kPrimRectangle);
}

CCtlPicture::~CCtlPicture() = default;

void DrawPictureAt(float x, float y, TextureHandle picture, const RECT* source, std::uint32_t colour0,
                   std::uint32_t colour1, std::uint32_t colour2, std::uint32_t colour3, const D3DXMATRIX* matrix)
{
    // UpdateTransform is not called on this element, so placement comes from x, y and the given
    // matrix alone. It holds no effects and does not own the picture handle.
    CCtlPicture once;
    once.DrawPictureEx(x, y, picture, source, colour0, colour1, colour2, colour3, matrix);
}
