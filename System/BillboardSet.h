/*
 * Camera-facing quads of the 3D scene. Billboards come from one pool of 256
 * shared by every live set (filled by the first set, emptied when the last
 * one goes); a request beyond the pool is logged and gets none. A set draws
 * all its billboards in one indexed draw; a text billboard draws one line of
 * text facing the camera. The texture and font are their creators'.
 */
#pragma once

#include "System/RenderStateBatchMgrD3D.h"
#include "System/SceneNode.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

struct SBillboard {
    D3DXVECTOR3 position;
    float width = 0, height = 0;
    float rotation = 0; // radians about the viewing axis
    std::uint32_t colour = 0xFFFFFFFF;
};

class CBillboardSet : public CSceneNode, public CRenderState {
public:
    static constexpr std::size_t kPoolSize = 256;

    static CBillboardSet* Create() { return new CBillboardSet; }
    ~CBillboardSet() override;

    void Update() override;
    void Submit() override;
    void Draw() override;

    SBillboard* CreateBillboard(const D3DXVECTOR3& position, float width, float height);
    void ReturnAll();

    void SetTexture(TextureHandle texture) { m_texture = texture; }
    TextureHandle GetTexture() const { return m_texture; }
    std::size_t GetBillboardCount() const { return m_billboards.size(); }
    const D3DXMATRIX& GetDrawMatrix() const { return m_drawMatrix; }
    static std::size_t GetPoolFree();

protected:
    CBillboardSet();
    // Distance to the camera's eye, then into the render queue.
    void SubmitDrawable();

    std::vector<SBillboard*> m_billboards;
    D3DXMATRIX m_drawMatrix;
    TextureHandle m_texture = 0;
};

class CTextBillboard : public CBillboardSet {
public:
    static CTextBillboard* Create() { return new CTextBillboard; }
    ~CTextBillboard() override;
    void Draw() override;

    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }

    std::uint32_t m_font = 0;
    std::uint32_t m_colour = 0xFFFFFFFF;
    std::uint32_t m_shadowColour = 0x00FFFFFF;
    std::int32_t m_drawMode = 0;

private:
    CTextBillboard();
    std::string m_text;
};
