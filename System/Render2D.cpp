/*
 * Draws the flat part of the screen: textured quads, lines and simple shapes, 3D objects in boxes,
 * and text. Without batching a draw call goes straight to the device; with it, the call is
 * appended to one of four lists. Flush rewrites the sprite and primitive vertex buffers if their
 * lists have changed, then merges the four lists by layer, lowest first. The lists outlive a Flush
 * and can be drawn again until Reset empties them. Some immediate text is rendered once into a
 * texture and drawn from there as one quad.
 */
#include "System/Render2D.h"

#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/HwBufferMgrD3D.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct SPrimitiveShape {
    std::uint32_t vertices;
    D3DPRIMITIVETYPE type;
    std::uint32_t count;
};

// Vertices, drawing type and primitive count of each primitive kind; kinds
// outside the table add nothing.
bool ShapeOf(std::uint32_t kind, SPrimitiveShape& shape)
{
    // Indexed by kind, so the rows must follow the order of the kind values. The vertex numbers
    // must match what WritePrimitive returns: BuildPrimitives moves on by the one and Flush by the
    // other, and a difference would shift the later primitives.
    static constexpr SPrimitiveShape kShapes[] = {
        {2, D3DPT_LINELIST, 1},
        {3, D3DPT_TRIANGLELIST, 1},
        {4, D3DPT_LINESTRIP, 3},
        {4, D3DPT_TRIANGLESTRIP, 2},
    };
    if (kind >= std::size(kShapes))
        return false;
    shape = kShapes[kind];
    return true;
}

std::uint32_t WritePrimitive(const float* p, std::uint32_t kind, std::uint32_t colour, SVertexColor* out)
{
    const auto v = [&](int i, float x, float y) { out[i] = {x, y, 0, colour}; };
    switch (kind) {
    case kPrimLine:
        v(0, p[0], p[1]);
        v(1, p[2], p[3]);
        return 2;
    case kPrimTriangle:
        v(0, p[0], p[1]);
        v(1, p[2], p[3]);
        v(2, p[4], p[5]);
        return 3;
    case kPrimTriangleOutline:
        v(0, p[0], p[1]);
        v(1, p[2], p[3]);
        v(2, p[4], p[5]);
        v(3, p[0], p[1]);
        return 4;
    case kPrimRectangle:
        // Two opposite corners give four points in strip order: (10, 20) and (30, 50) become (10,
        // 20), (30, 20), (10, 50), (30, 50).
        v(0, p[0], p[1]);
        v(1, p[2], p[1]);
        v(2, p[0], p[3]);
        v(3, p[2], p[3]);
        return 4;
    default:
        return 0;
    }
}

void WriteQuad(const D3DXVECTOR3 corners[4], const SRect2D& tex, const std::uint32_t colours[4], SVertexColorTex* out)
{
    // Corners come as top left, top right, bottom left, bottom right. The strip in DrawSpriteNow
    // and the index pattern in the constructor both depend on this order.
    const float u[4] = {tex.x0, tex.x1, tex.x0, tex.x1};
    const float v[4] = {tex.y0, tex.y0, tex.y1, tex.y1};
    for (int i = 0; i < 4; ++i)
        out[i] = {corners[i].x, corners[i].y, 0, colours[i], u[i], v[i]};
}

// A matrix whose last column is (0, 0, 0, 1) keeps w at 1, so its product
// may be taken here and the quad drawn with the identity world matrix; only
// a projective one must reach the device.
bool IsAffine(const D3DXMATRIX& m) { return m(0, 3) == 0 && m(1, 3) == 0 && m(2, 3) == 0 && m(3, 3) == 1; }

// The corners (z taken as 0) through an affine matrix.
void TransformCorners(const D3DXVECTOR3 in[4], const D3DXMATRIX& m, D3DXVECTOR3 out[4])
{
    // Points are row vectors, so the translation stands in row 3. The result can have a z of its
    // own, which WriteQuadAt passes on where WriteQuad writes 0.
    for (int i = 0; i < 4; ++i) {
        const float x = in[i].x, y = in[i].y;
        out[i] = {x * m(0, 0) + y * m(1, 0) + m(3, 0), x * m(0, 1) + y * m(1, 1) + m(3, 1),
                  x * m(0, 2) + y * m(1, 2) + m(3, 2)};
    }
}

// A matrix that only moves by whole pixels, well inside the range where
// floats hold every integer.
bool WholePixelMove(const D3DXMATRIX& m, std::int32_t& dx, std::int32_t& dy)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if ((row != 3 || col == 2 || col == 3) && m(row, col) != (row == col ? 1.0f : 0.0f))
                return false;
    const float x = m(3, 0), y = m(3, 1);
    // The negated "less than" refuses a NaN too. A move of (12, -5) gives dx 12 and dy -5; one of
    // (12.5, 0) is refused, and the caller then uses the matrix itself.
    if (!(std::fabs(x) < 1e6f && std::fabs(y) < 1e6f) || x != std::floor(x) || y != std::floor(y))
        return false;
    dx = static_cast<std::int32_t>(x);
    dy = static_cast<std::int32_t>(y);
    return true;
}

void WriteQuadAt(const D3DXVECTOR3 corners[4], const SRect2D& tex, const std::uint32_t colours[4],
                 SVertexColorTex* out)
{
    const float u[4] = {tex.x0, tex.x1, tex.x0, tex.x1};
    const float v[4] = {tex.y0, tex.y0, tex.y1, tex.y1};
    for (int i = 0; i < 4; ++i)
        out[i] = {corners[i].x, corners[i].y, corners[i].z, colours[i], u[i], v[i]};
}

void WriteSprite(const SRect2D& r, const SRect2D& tex, const std::uint32_t colours[4], const D3DXMATRIX* baked,
                 SVertexColorTex* out)
{
    const D3DXVECTOR3 corners[4] = {{r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x0, r.y1, 0}, {r.x1, r.y1, 0}};
    if (!baked) {
        WriteQuad(corners, tex, colours, out);
        return;
    }
    D3DXVECTOR3 moved[4];
    TransformCorners(corners, *baked, moved);
    WriteQuadAt(moved, tex, colours, out);
}

platform::D3D9Device* DeviceOf(CRenderSysD3D* render) { return render ? render->GetDevice() : nullptr; }

std::uint32_t FormatFvf(std::uint32_t format) { return VertexFormatTable::Get(format).fvf; }

void ScreenSize(CRenderSysD3D* render, std::uint32_t& width, std::uint32_t& height)
{
    width = 800;
    height = 600;
    if (render && render->IsReady()) {
        width = render->GetPresentParameters().BackBufferWidth;
        height = render->GetPresentParameters().BackBufferHeight;
    }
}

} // namespace

CRender2D::CRender2D() : m_render(CRenderSysD3D::GetInstance()), m_matrixPool(std::make_unique<CMatrixPool>())
{
    if (CHwBufferMgr* buffers = CHwBufferMgr::GetInstance()) {
        m_spriteBuffer = buffers->CreateVertexBufferListed(sizeof(SVertexColorTex), kInitialVertices,
                                                           kHwDynamic | kHwWriteOnly, false, false);
        m_primitiveBuffer = buffers->CreateVertexBufferListed(sizeof(SVertexColor), kInitialVertices,
                                                              kHwDynamic | kHwWriteOnly, false, false);
        // Six indices for each of kMaxRunSprites quads, written once. Flush moves the base vertex
        // and leaves the indices alone, so they can start at 0 for a run. They are 16 bits wide,
        // which limits kMaxRunSprites to 16384, as 16384 * 4 - 1 is 65535.
        m_quadIndices = buffers->CreateIndexBufferListed(2, kMaxRunSprites * 6, 0, true, false);
        if (auto* indices = static_cast<std::uint16_t*>(m_quadIndices->LockRange(0, kMaxRunSprites * 6))) {
            for (std::uint32_t q = 0; q < kMaxRunSprites; ++q) {
                // Quad 1 gets 4, 5, 6 and 6, 5, 7: two triangles that share a diagonal and wind
                // the same way.
                const auto v = static_cast<std::uint16_t>(q * 4);
                const std::uint16_t quad[6] = {v, std::uint16_t(v + 1), std::uint16_t(v + 2),
                                               std::uint16_t(v + 2), std::uint16_t(v + 1), std::uint16_t(v + 3)};
                std::memcpy(indices + q * 6, quad, sizeof(quad));
            }
            m_quadIndices->Unlock();
        }
    }
    m_objectCamera.InitFixed(D3DXVECTOR3(0, 0, -110), D3DXVECTOR3(0, 0, 0));
}

CRender2D::~CRender2D()
{
    if (s_instance == this)
        s_instance = nullptr;
    for (STextImage& image : m_textImages)
        ReleaseTextImage(image);
    // Buffers left when the buffer manager went were deleted with it.
    if (CHwBufferMgr::GetInstance()) {
        delete m_spriteBuffer;
        delete m_primitiveBuffer;
        delete m_quadIndices;
    }
}

std::uint32_t CRender2D::GetSpriteCapacity() const { return m_spriteBuffer ? m_spriteBuffer->GetCount() : 0; }
std::uint32_t CRender2D::GetPrimitiveCapacity() const
{
    return m_primitiveBuffer ? m_primitiveBuffer->GetCount() : 0;
}

void CRender2D::DrawSprite4(const SRect2D* rect, std::uint32_t layer, const SRect2D* texRect, TextureHandle texture,
                            std::uint32_t colour0, std::uint32_t colour1, std::uint32_t colour2,
                            std::uint32_t colour3, const D3DXMATRIX* matrix)
{
    if (!rect)
        return;
    SSprite s;
    s.rect = *rect;
    s.tex = texRect ? *texRect : SRect2D{0, 0, 1, 1};
    s.texture = texture;
    s.colours[0] = colour0;
    s.colours[1] = colour1;
    s.colours[2] = colour2;
    s.colours[3] = colour3;
    if (matrix)
        s.matrix = *matrix;
    s.layer = layer;
    if (!m_batching) {
        DrawSpriteImmediate(s);
        return;
    }
    // BuildSprites multiplies the corners of baked sprites, and Flush can then join them into one
    // run although their matrices differ. A projective matrix stays with the sprite and is set on
    // the device.
    s.baked = IsAffine(s.matrix);
    m_sprites.push_back(s);
    m_spritesBuilt = false;
}

void CRender2D::DrawSprite(const SRect2D* rect, std::uint32_t layer, const SRect2D* texRect, TextureHandle texture,
                           std::uint32_t colour, const D3DXMATRIX* matrix)
{
    DrawSprite4(rect, layer, texRect, texture, colour, colour, colour, colour, matrix);
}

void CRender2D::DrawPrimitive(const float* points, std::uint32_t layer, std::uint32_t colour,
                              const D3DXMATRIX* matrix, std::uint32_t kind)
{
    if (!points)
        return;
    SPrimitive p;
    // The full points array is copied whatever the kind, so the caller must pass that many floats
    // even for a line, which uses four.
    std::memcpy(p.points, points, sizeof(p.points));
    p.kind = kind;
    p.colour = colour;
    if (matrix)
        p.matrix = *matrix;
    p.layer = layer;
    if (!m_batching) {
        DrawPrimitiveImmediate(p);
        return;
    }
    m_primitives.push_back(p);
    m_primitivesBuilt = false;
}

void CRender2D::DrawObject3D(const RECT* rect, std::uint32_t layer, CRenderState* object)
{
    if (!rect || !object)
        return;
    // The object is held by plain pointer. In a batch it has to live until Flush has called Draw
    // on it, and longer if the batch is flushed again without a Reset.
    const SObject o{*rect, object, layer};
    if (!m_batching) {
        Begin3DObjects();
        DrawObject3DNow(o);
        End3DObjects();
        return;
    }
    m_objects.push_back(o);
}

void CRender2D::DrawText(const RECT* rect, std::uint32_t layer, std::uint32_t font, const char* text,
                         std::int32_t maxLength, std::uint32_t flags, std::uint32_t colour, std::uint32_t effectKind,
                         std::uint32_t effectColour, const D3DXMATRIX* matrix)
{
    if (!rect || !text)
        return;
    if (!m_batching) {
        // Straight to the font: a copy of the text is only kept for Flush. A
        // move by whole pixels goes into the box, which keeps the world
        // matrix the sprites left.
        RECT box = *rect;
        std::int32_t dx = 0, dy = 0;
        const bool shifted = matrix && WholePixelMove(*matrix, dx, dy);
        if (shifted) {
            box.left += dx;
            box.right += dx;
            box.top += dy;
            box.bottom += dy;
        }
        // Text with a matrix still to apply cannot use a picture. When DrawTextImage refuses, the
        // font draws into the same shifted box, under the identity if the move is already in the
        // box.
        if ((!matrix || shifted) &&
            DrawTextImage(box, font, text, maxLength, flags, colour, effectKind, effectColour))
            return;
        if (m_render)
            m_render->SetWorldMatrix(matrix && !shifted ? *matrix : D3DXMATRIX());
        if (CFontMgr* fonts = CFontMgr::GetInstance()) {
            fonts->DrawTextFor2D(font, text, maxLength, &box, flags, colour, effectColour,
                                 static_cast<std::int32_t>(effectKind));
        }
        return;
    }
    // The string is copied because Flush runs later, when the caller's text may be gone. The box
    // stays unshifted, as DrawTextNow sets the matrix on the device.
    SText t;
    t.rect = *rect;
    t.text = text;
    t.font = font;
    t.maxLength = maxLength;
    t.flags = flags;
    t.colour = colour;
    t.effectColour = effectColour;
    t.effectKind = effectKind;
    t.layer = layer;
    if (matrix)
        t.matrix = *matrix;
    m_texts.push_back(std::move(t));
}

// A control at full alpha passes its text at 254 (alpha times alpha over
// 256); a text fading in or out changes every frame and is drawn as it is.
bool CRender2D::DrawTextImage(const RECT& box, std::uint32_t font, const char* text, std::int32_t maxLength,
                              std::uint32_t flags, std::uint32_t colour, std::uint32_t effectKind,
                              std::uint32_t effectColour)
{
    // False is no error here: it tells DrawText to let the font draw the text. A measuring call
    // (DT_CALCRECT) must reach the font, because its result is the changed box and not pixels.
    if ((effectKind != 2 && effectKind != 3) || !(flags & DT_SINGLELINE) || (flags & DT_CALCRECT) ||
        (colour >> 24) < 0xFE || (effectColour >> 24) != 0xFF || !m_render || !m_render->IsReady() ||
        !CTextureMgr::GetInstance() || !CFontMgr::GetInstance())
        return false;
    // The key holds the size of the box and not its place, so a text that moves keeps its picture.
    // Colours, flags and length belong to the key because they are fixed in the texels.
    const std::int32_t boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
    const auto same = [&](const STextImage& i) {
        return i.font == font && i.flags == flags && i.colour == colour && i.effectColour == effectColour &&
               i.effectKind == effectKind && i.boxWidth == boxWidth && i.boxHeight == boxHeight &&
               i.maxLength == maxLength && i.text == text;
    };
    auto found = std::find_if(m_textImages.begin(), m_textImages.end(), same);
    if (found == m_textImages.end()) {
        // Room first: pictures left unused for long, then the oldest.
        std::erase_if(m_textImages, [&](STextImage& i) {
            // Ages are counted in Resets, which move m_textClock. Clearing out happens on a miss,
            // so a hit costs no more than the search.
            if (m_textClock - i.used <= kTextImageLife)
                return false;
            ReleaseTextImage(i);
            return true;
        });
        if (m_textImages.size() >= kMaxTextImages) {
            // The comparison is turned round: the "smallest" element is the one with the greatest
            // age.
            const auto oldest = std::min_element(m_textImages.begin(), m_textImages.end(),
                                                 [&](const STextImage& a, const STextImage& b) {
                                                     return m_textClock - a.used > m_textClock - b.used;
                                                 });
            ReleaseTextImage(*oldest);
            m_textImages.erase(oldest);
        }
        STextImage image;
        image.font = font;
        image.text = text;
        image.maxLength = maxLength;
        image.flags = flags;
        image.colour = colour;
        image.effectColour = effectColour;
        image.effectKind = effectKind;
        image.boxWidth = boxWidth;
        image.boxHeight = boxHeight;
        m_textImages.push_back(std::move(image));
        found = m_textImages.end() - 1;
    }
    STextImage& image = *found;
    image.used = m_textClock;
    // A text found unfit for a picture keeps its entry with this mark, so later draws go to the
    // font without another attempt at building.
    if (image.direct)
        return false;
    platform::D3D9Device* device = m_render->GetDevice();
    // The picture stands for passes blended over what is there.
    if (!device->GetRenderState(D3DRS_ALPHABLENDENABLE) ||
        device->GetRenderState(D3DRS_SRCBLEND) != D3DBLEND_SRCALPHA ||
        device->GetRenderState(D3DRS_DESTBLEND) != D3DBLEND_INVSRCALPHA ||
        device->GetRenderState(D3DRS_BLENDOP) != D3DBLENDOP_ADD ||
        device->GetRenderState(D3DRS_SEPARATEALPHABLENDENABLE))
        return false;
    // A handle belongs to the device generation it was made in. From another generation it is not
    // looked up, and the picture counts as lost.
    const std::shared_ptr<platform::D3D9Texture> texture =
        image.textureGeneration == device->GetGeneration() ? CTextureMgr::GetInstance()->GetD3DTexture(image.texture)
                                                           : nullptr;
    // drawn remembers the very texture object the text was rendered into. If the handle now leads
    // to a different one, or that one is gone, the picture is built again.
    const bool intact = texture && texture == image.drawn.lock();
    if (!intact && !BuildTextImage(image, text))
        return false;
    // Texel centres on pixel centres, one to one: the picture's texels are
    // the pixels as they come.
    const float x = float(box.left + image.left) - 0.5f, y = float(box.top + image.top) - 0.5f;
    const float w = float(image.width), h = float(image.height);
    const D3DXVECTOR3 corners[4] = {{x, y, 0}, {x + w, y, 0}, {x, y + h, 0}, {x + w, y + h, 0}};
    const std::uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const SRect2D whole{0, 0, 1, 1};
    // The picture's colours are already weighted by its coverage.
    m_render->SetSamplerState(0, kSamplerMag, kFilterPoint);
    // Where the coverage is a, the picture holds colour * a, and the result is colour * a +
    // destination * (1 - a). With source alpha as the factor, a would be applied twice. The old
    // factor needs no saving, since the check above let nothing but SRCALPHA through.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    DrawSpriteNow(corners, &whole, image.texture, white, nullptr);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_render->SetSamplerState(0, kSamplerMag, kFilterLinear);
    return true;
}

// Renders the text into a texture as it would lie in its box, then puts back the target, viewport,
// matrices and blend states it changed. On false the font has to draw: image.direct makes that
// final for the entry, while a texture that could not be had is tried again at the next draw.
bool CRender2D::BuildTextImage(STextImage& image, const char* text)
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    CFontD3DWin* font = fonts->GetFontObject(image.font);
    CTextureMgr* textures = CTextureMgr::GetInstance();
    platform::D3D9Device* device = m_render->GetDevice();
    if (!font) {
        image.direct = true;
        return false;
    }
    // Where the glyphs fall from the box's corner, as the font places them:
    // each glyph quad is a cell wide, and the outlines reach two pixels out.
    const std::int32_t full = static_cast<std::int32_t>(std::strlen(text));
    const std::int32_t length = image.maxLength == -1 ? full : std::min(image.maxLength, full);
    SFontSize size;
    font->LayoutText(text, length, image.flags, size, image.boxWidth);
    // DT_RIGHT is tested first and wins over DT_CENTER. A text 80 wide in a box of 200 starts at
    // 60 when centred and at 120 when right aligned; one wider than the box can start below 0.
    const float textX = (image.flags & DT_RIGHT)    ? float(image.boxWidth - size.width)
                        : (image.flags & DT_CENTER) ? float(image.boxWidth - size.width) * 0.5f
                                                    : 0.0f;
    const float textY = (image.flags & DT_BOTTOM)    ? float(image.boxHeight - size.height)
                        : (image.flags & DT_VCENTER) ? float(image.boxHeight - size.height) * 0.5f
                                                     : 0.0f;
    constexpr std::int32_t kMargin = 3;
    // Offsets from the box's corner, rounded outwards so that fractional glyph edges stay inside.
    // A start of 60 gives 57, and a start of 0 gives -3.
    const std::int32_t left = static_cast<std::int32_t>(std::floor(textX)) - kMargin;
    const std::int32_t top = static_cast<std::int32_t>(std::floor(textY)) - kMargin;
    const std::int32_t right =
        static_cast<std::int32_t>(std::ceil(textX + float(size.width) + float(font->GetCellWidth()))) + kMargin;
    const std::int32_t bottom = static_cast<std::int32_t>(std::ceil(textY + float(size.height))) + kMargin;
    // Sizes in steps of 16, so that a slightly longer text fits the same
    // texture.
    const auto step = [](std::int32_t v) { return std::uint32_t((std::max(v, 1) + 15) / 16 * 16); };
    // For a text 80 wide from 60 with a cell width of 12, right is 155 and left 57. The span of 98
    // becomes (98 + 15) / 16 * 16 = 112.
    const std::uint32_t width = step(right - left), height = step(bottom - top);
    if (width > 1024 || height > 1024) {
        image.direct = true;
        return false;
    }
    // A texture of the right size and generation is kept and drawn over; otherwise a new one takes
    // its place.
    if (!image.texture || image.textureGeneration != device->GetGeneration() || image.width != width ||
        image.height != height) {
        ReleaseTextImage(image);
        char name[48];
        std::snprintf(name, sizeof name, "TextImage%u", ++m_textImageNames);
        image.texture = textures->CreateNamed(name, width, height, 1, D3DFMT_A8R8G8B8);
        image.textureGeneration = device->GetGeneration();
        image.width = width;
        image.height = height;
    }
    const std::shared_ptr<platform::D3D9Texture> texture = textures->GetD3DTexture(image.texture);
    if (!texture)
        return false;
    image.left = left;
    image.top = top;

    // The target, viewport and matrices are read before they change, because this runs between the
    // draws of a frame and the next one expects them as they were.
    std::shared_ptr<platform::D3D9Surface> saved;
    m_render->GetRenderTarget(0, saved);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(viewport);
    D3DXMATRIX projection, world;
    device->GetTransform(D3DTS_PROJECTION, projection);
    device->GetTransform(D3DTS_WORLD, world);
    m_render->SetRenderTarget(0, texture->GetSurfaceLevel(0));
    m_render->SetViewport({0, 0, width, height, 0, 1});
    D3DXMATRIX ortho;
    // One unit is one texel and y grows downwards, so box coordinates can be used as they are.
    D3DXMatrixOrthoOffCenterLH(&ortho, 0, float(width), float(height), 0, -1, 1);
    m_render->SetProjectionMatrix(&ortho);
    m_render->SetWorldMatrix(D3DXMATRIX());
    m_render->Clear(D3DCLEAR_TARGET, 0, 1.0f);
    // Colours weighted by coverage and the coverage itself, so that the
    // picture laid over a pixel gives what the passes give there.
    const std::uint32_t alphaBlend[3] = {device->GetRenderState(D3DRS_SRCBLENDALPHA),
                                         device->GetRenderState(D3DRS_DESTBLENDALPHA),
                                         device->GetRenderState(D3DRS_BLENDOPALPHA)};
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    // Coverage adds up as new + old * (1 - new): two passes of 0.5 give 0.75. If alpha used the
    // colour factors, the first pass would store 0.5 * 0.5 = 0.25.
    device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
    // Shifted so that the picture's corner falls on (0, 0): with left 57, a text starting 60 into
    // the box lands at 3, the margin.
    RECT local{-left, -top, -left + image.boxWidth, -top + image.boxHeight};
    fonts->DrawTextFor2D(image.font, text, image.maxLength, &local, image.flags, image.colour, image.effectColour,
                         static_cast<std::int32_t>(image.effectKind));
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_SRCBLENDALPHA, alphaBlend[0]);
    device->SetRenderState(D3DRS_DESTBLENDALPHA, alphaBlend[1]);
    device->SetRenderState(D3DRS_BLENDOPALPHA, alphaBlend[2]);
    const bool crisp = font->WasLastTextCrisp();
    // The target goes back before the viewport, because setting a render target in Direct3D 9
    // resets the viewport to the whole target.
    m_render->SetRenderTarget(0, saved);
    m_render->SetViewport(viewport);
    m_render->SetProjectionMatrix(&projection);
    m_render->SetWorldMatrix(world);
    ++m_textImageBuilds;
    // Text the font does not report as crisp gives up its texture and is left to the font from now
    // on.
    if (!crisp) {
        ReleaseTextImage(image);
        image.direct = true;
        return false;
    }
    image.drawn = texture;
    return true;
}

// Gives the texture back but leaves the entry in the list; the next BuildTextImage then has to
// create a new texture. A handle from another device generation is forgotten without a release, as
// it no longer stands for this texture.
void CRender2D::ReleaseTextImage(STextImage& image)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const platform::D3D9Device* device = m_render ? m_render->GetDevice() : nullptr;
    if (image.texture && textures && device && device->GetGeneration() == image.textureGeneration)
        textures->Release(image.texture);
    image.texture = 0;
    image.drawn.reset();
    image.width = image.height = 0;
}

void CRender2D::Reset()
{
    ++m_textClock;
    m_sprites.clear();
    m_primitives.clear();
    m_objects.clear();
    m_texts.clear();
    // Empty lists need no vertices, so both count as built and a Flush with nothing added leaves
    // the buffers alone.
    m_spritesBuilt = m_primitivesBuilt = true;
}

void CRender2D::DrawSpriteImmediate(const SSprite& sprite)
{
    const D3DXVECTOR3 corners[4] = {{sprite.rect.x0, sprite.rect.y0, 0},
                                    {sprite.rect.x1, sprite.rect.y0, 0},
                                    {sprite.rect.x0, sprite.rect.y1, 0},
                                    {sprite.rect.x1, sprite.rect.y1, 0}};
    DrawSpriteNow(corners, &sprite.tex, sprite.texture, sprite.colours, &sprite.matrix);
}

void CRender2D::DrawSpriteNow(const D3DXVECTOR3 corners[4], const SRect2D* texRect, TextureHandle texture,
                              const std::uint32_t colours[4], const D3DXMATRIX* matrix)
{
    platform::D3D9Device* device = DeviceOf(m_render);
    if (!device || !corners || !colours)
        return;
    SVertexColorTex quad[4];
    const SRect2D tex = texRect ? *texRect : SRect2D{0, 0, 1, 1};
    // Taking the product here leaves the world matrix alone from one control
    // to the next, and each change of it costs the device a state upload.
    if (matrix && IsAffine(*matrix)) {
        D3DXVECTOR3 moved[4];
        TransformCorners(corners, *matrix, moved);
        WriteQuadAt(moved, tex, colours, quad);
        // The matrix is used up, so the identity is set below; keeping it would apply the
        // transform twice.
        matrix = nullptr;
    } else {
        WriteQuad(corners, tex, colours, quad);
    }
    m_render->SetWorldMatrix(matrix ? *matrix : D3DXMATRIX());
    m_render->SetTexture(0, texture);
    device->SetFVF(FormatFvf(SVertexColorTex::s_format));
    // From memory: the device streams the four vertices without touching a
    // buffer that earlier draws of the frame still read.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertexColorTex));
}

// Draws one shape from the shared dynamic buffer: LockAppend reports through first where the new
// vertices begin, and the draw starts there. Kinds without a shape return before device state is
// touched.
void CRender2D::DrawPrimitiveImmediate(const SPrimitive& primitive)
{
    SPrimitiveShape shape;
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = DeviceOf(m_render);
    if (!ShapeOf(primitive.kind, shape) || !buffers || !device)
        return;
    m_render->SetWorldMatrix(primitive.matrix);
    m_render->SetTexture(0, 0);
    CHwVtxBufferD3D* vb = buffers->GetDynamicVB(SVertexColor::s_format);
    if (!vb)
        return;
    m_render->SetVertexBuffer(0, vb);
    device->SetFVF(FormatFvf(SVertexColor::s_format));
    std::uint32_t first = 0;
    auto* out = static_cast<SVertexColor*>(vb->LockAppend(first, shape.vertices));
    if (!out)
        return;
    WritePrimitive(primitive.points, primitive.kind, primitive.colour, out);
    vb->Unlock();
    device->DrawPrimitive(shape.type, first, shape.count);
}

void CRender2D::DrawTextNow(const SText& text)
{
    if (m_render)
        m_render->SetWorldMatrix(text.matrix);
    CFontMgr* fonts = CFontMgr::GetInstance();
    if (!fonts)
        return;
    // The font gets a copy to work on, so the stored box is unchanged when the batch is flushed
    // again.
    RECT rect = text.rect;
    fonts->DrawTextFor2D(text.font, text.text.c_str(), text.maxLength, &rect, text.flags, text.colour,
                         text.effectColour, static_cast<std::int32_t>(text.effectKind));
}

// Sets the view and light for objects inside the UI and must be paired with End3DObjects, which
// puts the UI's state back. Both do nothing while the device is not ready.
void CRender2D::Begin3DObjects()
{
    if (!m_render || !m_render->IsReady())
        return;
    m_render->SetViewMatrix(m_objectCamera.GetOwnView());
    SSceneLight light;
    light.kind = 1;
    light.diffuse = {0.36f, 0.38f, 0.39f, 1.0f};
    light.specular = {0, 0, 0, 0};
    light.direction = {0, 0, 1};
    m_render->SetLight(0, &light);
    // Captured before the addressing mode changes and before an object draws, so that Apply in
    // End3DObjects brings the earlier states back.
    if (CRenderStateBatchMgr* blocks = CRenderStateBatchMgr::GetInstance())
        if (CRenderStateBlock* block = blocks->GetDefaultBlock())
            block->Capture();
    m_render->SetTextureAddress(0, kAddressWrap);
}

void CRender2D::End3DObjects()
{
    if (!m_render || !m_render->IsReady())
        return;
    if (CRenderStateBatchMgr* blocks = CRenderStateBatchMgr::GetInstance())
        if (CRenderStateBlock* block = blocks->GetDefaultBlock())
            block->Apply();
    m_render->SetLight(0, nullptr);
    // Identity view and the UI's projection.
    m_render->Set2DProjection();
}

void CRender2D::DrawObject3DNow(const SObject& o)
{
    const std::int32_t width = o.rect.right - o.rect.left;
    const std::int32_t height = o.rect.bottom - o.rect.top;
    // Nothing to draw into, and no aspect to build a projection from.
    if (!m_render || !m_render->IsReady() || width <= 0 || height <= 0 || o.rect.left < 0 || o.rect.top < 0)
        return;
    D3DVIEWPORT9 viewport;
    // The viewport fields are unsigned: a left of -1 would become 4294967295, which is why the
    // check above also drops boxes that start off the screen.
    viewport.X = static_cast<std::uint32_t>(o.rect.left);
    viewport.Y = static_cast<std::uint32_t>(o.rect.top);
    viewport.Width = static_cast<std::uint32_t>(width);
    viewport.Height = static_cast<std::uint32_t>(height);
    // Layers below m_objectSplitLayer get the far half of the depth range, the others the near
    // half. Objects on different sides of the split therefore cannot cut into each other, however
    // deep they are.
    const bool back = o.layer < m_objectSplitLayer;
    viewport.MinZ = back ? 0.5f : 0.0f;
    viewport.MaxZ = back ? 1.0f : 0.5f;
    m_render->SetViewport(viewport);

    CCameraMgr* cameras = CCameraMgr::GetInstance();
    // Kept so that it can be put back after the draw; the object is drawn with the default field
    // of view.
    const float fov = cameras ? cameras->GetFieldOfView() : 0;
    D3DXMATRIX ortho;
    if (cameras) {
        cameras->SetFieldOfView(cameras->GetDefaultFieldOfView());
        cameras->SetAspect(float(width) / float(height));
        // The view is 128 units wide whatever the box, and its height follows in whole units: a
        // box of 100 by 150 gives 192, one of 300 by 100 gives 42. The dirty mark comes before the
        // matrix is read, so that the matrix follows the new size.
        cameras->SetOrthoSize(128.0f, float((height * 128) / width));
        cameras->MarkProjectionsDirty();
        ortho = cameras->GetOrthoMatrix();
    } else {
        D3DXMatrixOrthoLH(&ortho, 128.0f, float((height * 128) / width), 5.0f, 1000.0f);
    }
    m_render->SetViewMatrix(m_objectCamera.GetOwnView());
    m_render->SetProjectionMatrix(&ortho);
    m_render->SetNormalizeNormals(true);

    o.object->Draw();

    // The whole screen again, with the full depth range: the next frame's
    // scene needs all of it.
    std::uint32_t screenWidth = 0, screenHeight = 0;
    ScreenSize(m_render, screenWidth, screenHeight);
    D3DVIEWPORT9 full;
    full.Width = screenWidth;
    full.Height = screenHeight;
    m_render->SetViewport(full);
    // The aspect and orthographic size are set from the screen, as their earlier values were not
    // read; the field of view returns to the saved one.
    if (cameras) {
        cameras->SetOrthoSize(float(screenWidth), float(screenHeight));
        cameras->SetFieldOfView(fov);
        cameras->SetAspect(float(screenWidth) / float(screenHeight));
        cameras->MarkProjectionsDirty();
    }
}

// Makes room for at least that many vertices. A buffer that is too small is deleted and replaced
// by an empty one, so the caller must write its whole content afterwards. Without a buffer manager
// the pointer stays as it was.
void CRender2D::Grow(CHwVtxBufferD3D*& buffer, std::uint32_t stride, std::uint32_t vertices)
{
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    if (!buffers)
        return;
    std::uint32_t capacity = buffer ? buffer->GetCount() : kInitialVertices;
    if (buffer && capacity >= vertices)
        return;
    // Doubling keeps replacements rare while a batch grows: from 1000, a need of 2500 gives 4000.
    // The capacity must not start at 0, or the loop would not end.
    while (capacity < vertices)
        capacity *= 2;
    delete buffer;
    buffer = buffers->CreateVertexBufferListed(stride, capacity, kHwDynamic | kHwWriteOnly, false, false);
}

void CRender2D::BuildSprites()
{
    m_spritesBuilt = true;
    ++m_spriteBuilds;
    // Stable, so sprites of one layer keep the order of their calls and later ones cover earlier
    // ones. The buffer follows the sorted list, which lets Flush find sprite i at vertex 4 * i.
    std::stable_sort(m_sprites.begin(), m_sprites.end(),
                     [](const SSprite& a, const SSprite& b) { return a.layer < b.layer; });
    const auto vertices = static_cast<std::uint32_t>(m_sprites.size() * 4);
    if (vertices == 0)
        return;
    Grow(m_spriteBuffer, sizeof(SVertexColorTex), vertices);
    if (!m_spriteBuffer)
        return;
    auto* out = static_cast<SVertexColorTex*>(
        m_spriteBuffer->Lock(0, vertices * static_cast<std::uint32_t>(sizeof(SVertexColorTex)), kLockDiscard));
    if (!out)
        return;
    for (const SSprite& s : m_sprites) {
        WriteSprite(s.rect, s.tex, s.colours, s.baked ? &s.matrix : nullptr, out);
        out += 4;
    }
    m_spriteBuffer->Unlock();
}

void CRender2D::BuildPrimitives()
{
    m_primitivesBuilt = true;
    ++m_primitiveBuilds;
    std::stable_sort(m_primitives.begin(), m_primitives.end(),
                     [](const SPrimitive& a, const SPrimitive& b) { return a.layer < b.layer; });
    std::uint32_t vertices = 0;
    for (const SPrimitive& p : m_primitives) {
        SPrimitiveShape shape;
        if (ShapeOf(p.kind, shape))
            vertices += shape.vertices;
    }
    if (vertices == 0)
        return;
    // No shape has more than four vertices, so this is never less than the sum above.
    Grow(m_primitiveBuffer, sizeof(SVertexColor), static_cast<std::uint32_t>(m_primitives.size() * 4));
    if (!m_primitiveBuffer)
        return;
    auto* out = static_cast<SVertexColor*>(
        m_primitiveBuffer->Lock(0, vertices * static_cast<std::uint32_t>(sizeof(SVertexColor)), kLockDiscard));
    if (!out)
        return;
    // Moves on by the number written, so the primitives lie without gaps and unknown kinds take no
    // room, as Flush expects.
    for (const SPrimitive& p : m_primitives)
        out += WritePrimitive(p.points, p.kind, p.colour, out);
    m_primitiveBuffer->Unlock();
}

// Draws in ascending layers; inside a layer sprites come first, then primitives, 3D objects and
// text. Four indices walk the sorted lists, and each round takes the lowest layer at their heads.
// With sprites on layers 1 and 5 and a text on 1, the first sprite is drawn, then the text, then
// the second sprite.
void CRender2D::Flush()
{
    if (!m_spritesBuilt)
        BuildSprites();
    if (!m_primitivesBuilt)
        BuildPrimitives();
    const auto byLayer = [](const auto& a, const auto& b) { return a.layer < b.layer; };
    std::stable_sort(m_objects.begin(), m_objects.end(), byLayer);
    std::stable_sort(m_texts.begin(), m_texts.end(), byLayer);

    platform::D3D9Device* device = DeviceOf(m_render);
    if (!device)
        return;
    enum class Kind { kNone, kSprite, kPrimitive, kObject, kText } previous = Kind::kNone;
    std::size_t si = 0, pi = 0, oi = 0, ti = 0;
    std::uint32_t primitiveVertex = 0;
    // A finished list answers kNeverDrawn, which has to be the greatest layer value for the
    // minimum to work. An item put on that layer is not drawn.
    const auto headLayer = [](const auto& list, std::size_t i) {
        return i < list.size() ? list[i].layer : kNeverDrawn;
    };
    for (;;) {
        const std::uint32_t layer = std::min({headLayer(m_sprites, si), headLayer(m_primitives, pi),
                                              headLayer(m_objects, oi), headLayer(m_texts, ti)});
        if (layer == kNeverDrawn)
            break;
        while (si < m_sprites.size() && m_sprites[si].layer == layer) {
            const SSprite& first = m_sprites[si];
            // The run grows while one draw call can serve it: same layer and texture, and either
            // baked vertices or the same matrix bit for bit. The index buffer holds kMaxRunSprites
            // quads, so a longer run is split.
            std::size_t end = si + 1;
            // Sprites whose matrix was taken into their vertices join a run
            // whatever their matrices.
            while (end < m_sprites.size() && end - si < kMaxRunSprites && m_sprites[end].layer == layer &&
                   m_sprites[end].texture == first.texture && m_sprites[end].baked == first.baked &&
                   (first.baked || std::memcmp(&m_sprites[end].matrix, &first.matrix, sizeof(D3DXMATRIX)) == 0))
                ++end;
            // Buffers and format are bound again after something else was drawn; between runs of
            // sprites they stay.
            if (previous != Kind::kSprite) {
                m_render->SetVertexBuffer(0, m_spriteBuffer);
                m_render->SetIndexBuffer(m_quadIndices);
                device->SetFVF(FormatFvf(SVertexColorTex::s_format));
                previous = Kind::kSprite;
            }
            m_render->SetWorldMatrix(first.baked ? D3DXMATRIX() : first.matrix);
            m_render->SetTexture(0, first.texture);
            const auto quads = static_cast<std::uint32_t>(end - si);
            // The base vertex picks the run: for sprites 3 and 4 it is 12, with 8 vertices and 4
            // triangles, while the indices start at 0.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<std::int32_t>(4 * si), 0, 4 * quads, 0,
                                         2 * quads);
            si = end;
        }
        for (; pi < m_primitives.size() && m_primitives[pi].layer == layer; ++pi) {
            SPrimitiveShape shape;
            // primitiveVertex stays where it is, since BuildPrimitives wrote nothing for such a
            // kind.
            if (!ShapeOf(m_primitives[pi].kind, shape))
                continue;
            if (previous != Kind::kPrimitive) {
                m_render->SetTexture(0, 0);
                m_render->SetVertexBuffer(0, m_primitiveBuffer);
                device->SetFVF(FormatFvf(SVertexColor::s_format));
                previous = Kind::kPrimitive;
            }
            m_render->SetWorldMatrix(m_primitives[pi].matrix);
            // Starts are summed from the shapes: a line and a rectangle begin at 0 and 2, the next
            // primitive at 6.
            device->DrawPrimitive(shape.type, primitiveVertex, shape.count);
            primitiveVertex += shape.vertices;
        }
        if (oi < m_objects.size() && m_objects[oi].layer == layer) {
            Begin3DObjects();
            for (; oi < m_objects.size() && m_objects[oi].layer == layer; ++oi)
                DrawObject3DNow(m_objects[oi]);
            End3DObjects();
            // An object may bind buffers and textures of its own, so the next sprite or primitive
            // must set its state again. The same goes for text below.
            previous = Kind::kObject;
        }
        for (; ti < m_texts.size() && m_texts[ti].layer == layer; ++ti) {
            DrawTextNow(m_texts[ti]);
            previous = Kind::kText;
        }
    }
}
