/*
 * The 2D renderer: sprites, primitives, 3D objects in screen rectangles and
 * texts, drawn at once or recorded and drawn at Flush merged by layer (lower
 * layers first; within a layer sprites, primitives, 3D objects, texts;
 * sprites of one layer in the order recorded). Entries at layer 0xFFFFFFFF
 * are never drawn. Recorded texts and world matrices are copied, so callers
 * may free theirs; a recorded 3D object must live until the next Flush or
 * Reset. The vertex buffers only grow. At Flush a run of sprites of one layer
 * with the same texture is one draw call: an affine matrix is applied to the
 * vertices, a projective one breaks the run where it changes. Errors of buffer creation and locking
 * are the buffer manager's.
 *
 * A text drawn at once with an outline (effect kinds 2 and 3: 9 and 21
 * passes of every glyph) in opaque colours (the text at 254 or 255), on one line, is drawn into a
 * picture of its own the first time and from the picture after that, as
 * long as its glyphs are crisp: every texel then either takes a pass's
 * colour or is left alone, so the picture puts down the very pixels the
 * passes would. A picture is kept for the same font, text, flags, box size
 * and colours; a device whose render targets were made anew, or a picture
 * left unused for a while, draws the text afresh.
 */
#pragma once

#include "System/Camera.h"
#include "System/MatrixPool.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class D3D9Device;
class D3D9Texture;
} // namespace platform

class CHwIdxBufferD3D;
class CHwVtxBufferD3D;
class CRenderState;
class CRenderSysD3D;
struct SVertexColor;

// A rectangle in screen pixels or texture coordinates: left, top, right,
// bottom.
struct SRect2D {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

enum : std::uint32_t { kPrimLine = 0, kPrimTriangle = 1, kPrimTriangleOutline = 2, kPrimRectangle = 3 };

class CRender2D {
public:
    static constexpr std::uint32_t kNeverDrawn = 0xFFFFFFFF;
    static constexpr std::uint32_t kInitialVertices = 128;
    // 16-bit indices reach 65536 vertices: the longest run of one draw.
    static constexpr std::uint32_t kMaxRunSprites = 16384;

    CRender2D();
    CRender2D(const CRender2D&) = delete;
    CRender2D& operator=(const CRender2D&) = delete;
    virtual ~CRender2D();

    static CRender2D* GetInstance() { return s_instance; }
    static void SetInstance(CRender2D* renderer) { s_instance = renderer; }

    virtual void SetBatching(bool on) { m_batching = on; }
    virtual void DrawSprite4(const SRect2D* rect, std::uint32_t layer, const SRect2D* texRect, TextureHandle texture,
                             std::uint32_t colour0, std::uint32_t colour1, std::uint32_t colour2,
                             std::uint32_t colour3, const D3DXMATRIX* matrix);
    virtual void DrawSprite(const SRect2D* rect, std::uint32_t layer, const SRect2D* texRect, TextureHandle texture,
                            std::uint32_t colour, const D3DXMATRIX* matrix);
    // points: x0, y0, x1, y1, x2, y2.
    virtual void DrawPrimitive(const float* points, std::uint32_t layer, std::uint32_t colour,
                               const D3DXMATRIX* matrix, std::uint32_t kind);
    virtual void DrawObject3D(const RECT* rect, std::uint32_t layer, CRenderState* object);
    virtual void DrawText(const RECT* rect, std::uint32_t layer, std::uint32_t font, const char* text,
                          std::int32_t maxLength, std::uint32_t flags, std::uint32_t colour, std::uint32_t effectKind,
                          std::uint32_t effectColour, const D3DXMATRIX* matrix);
    virtual void Reset();
    virtual void Flush();

    // One textured quad at once from four corners (left-top, right-top,
    // left-bottom, right-bottom; z ignored).
    void DrawSpriteNow(const D3DXVECTOR3 corners[4], const SRect2D* texRect, TextureHandle texture,
                       const std::uint32_t colours[4], const D3DXMATRIX* matrix);

    CMatrixPool& GetMatrixPool() { return *m_matrixPool; }
    bool IsBatching() const { return m_batching; }
    std::uint32_t GetSpriteCapacity() const;
    std::uint32_t GetPrimitiveCapacity() const;
    // Vertex rebuilds since construction (for the tests).
    std::uint32_t GetSpriteBuilds() const { return m_spriteBuilds; }
    std::uint32_t GetPrimitiveBuilds() const { return m_primitiveBuilds; }
    std::uint32_t GetObjectSplitLayer() const { return m_objectSplitLayer; }
    // Text pictures drawn since construction, and those kept now (for the
    // tests).
    std::uint32_t GetTextImageBuilds() const { return m_textImageBuilds; }
    std::size_t GetTextImageCount() const { return m_textImages.size(); }
    // Resets after which an unused text picture is let go, and the most
    // kept at once.
    static constexpr std::uint32_t kTextImageLife = 600;
    static constexpr std::size_t kMaxTextImages = 64;

private:
    struct SSprite {
        SRect2D rect;
        SRect2D tex;
        TextureHandle texture = 0;
        std::uint32_t colours[4] = {};
        D3DXMATRIX matrix;
        std::uint32_t layer = 0;
        // The matrix is in the vertices, which are drawn with the identity.
        bool baked = false;
    };
    struct SPrimitive {
        float points[6] = {};
        std::uint32_t kind = 0;
        std::uint32_t colour = 0;
        D3DXMATRIX matrix;
        std::uint32_t layer = 0;
    };
    struct SObject {
        RECT rect;
        CRenderState* object = nullptr;
        std::uint32_t layer = 0;
    };
    struct SText {
        RECT rect;
        std::string text;
        std::uint32_t font = 0;
        std::int32_t maxLength = -1;
        std::uint32_t flags = 0;
        std::uint32_t colour = 0;
        std::uint32_t effectColour = 0;
        std::uint32_t effectKind = 0;
        std::uint32_t layer = 0;
        D3DXMATRIX matrix;
    };

    // A picture of an outlined text and where it lies from the box's
    // top-left corner.
    struct STextImage {
        std::uint32_t font = 0;
        std::string text;
        std::int32_t maxLength = -1;
        std::uint32_t flags = 0;
        std::uint32_t colour = 0;
        std::uint32_t effectColour = 0;
        std::uint32_t effectKind = 0;
        std::int32_t boxWidth = 0, boxHeight = 0;
        std::int32_t left = 0, top = 0;
        std::uint32_t width = 0, height = 0;
        TextureHandle texture = 0;
        // The device generation the handle was made under: a new device
        // comes with a texture manager of its own, and its GL objects are
        // new and empty.
        std::uint32_t textureGeneration = 0;
        // The texture drawn into: one made anew after a reset has lost the
        // picture.
        std::weak_ptr<platform::D3D9Texture> drawn;
        // The glyphs were not crisp: always drawn pass by pass.
        bool direct = false;
        std::uint32_t used = 0;
    };

    // Draws the text from its picture, making the picture first when
    // needed; false when the text is drawn pass by pass instead.
    bool DrawTextImage(const RECT& box, std::uint32_t font, const char* text, std::int32_t maxLength,
                       std::uint32_t flags, std::uint32_t colour, std::uint32_t effectKind,
                       std::uint32_t effectColour);
    bool BuildTextImage(STextImage& image, const char* text);
    void ReleaseTextImage(STextImage& image);
    void DrawSpriteImmediate(const SSprite& sprite);
    void DrawPrimitiveImmediate(const SPrimitive& primitive);
    void DrawTextNow(const SText& text);
    void Begin3DObjects();
    void End3DObjects();
    void DrawObject3DNow(const SObject& object);
    void BuildSprites();
    void BuildPrimitives();
    // Doubles the buffer's capacity until it holds `vertices`.
    void Grow(CHwVtxBufferD3D*& buffer, std::uint32_t stride, std::uint32_t vertices);
    void DrawPrimitiveRun(std::uint32_t kind, std::uint32_t start);

    bool m_batching = true;
    bool m_spritesBuilt = true;
    bool m_primitivesBuilt = true;
    std::vector<SSprite> m_sprites;
    std::vector<SPrimitive> m_primitives;
    std::vector<SObject> m_objects;
    std::vector<SText> m_texts;
    CHwVtxBufferD3D* m_spriteBuffer = nullptr;
    CHwVtxBufferD3D* m_primitiveBuffer = nullptr;
    // 6 indices per quad (two triangles of its 4 vertices), static.
    CHwIdxBufferD3D* m_quadIndices = nullptr;
    CRenderSysD3D* m_render = nullptr;
    std::unique_ptr<CMatrixPool> m_matrixPool;
    std::uint32_t m_objectSplitLayer = 3000;
    std::uint32_t m_spriteBuilds = 0;
    std::uint32_t m_primitiveBuilds = 0;
    CCamera m_objectCamera;
    std::vector<STextImage> m_textImages;
    std::uint32_t m_textClock = 0;
    std::uint32_t m_textImageBuilds = 0;
    std::uint32_t m_textImageNames = 0;

    static inline CRender2D* s_instance = nullptr;
};
