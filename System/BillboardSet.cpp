/*
 * Hands out quads from a pool shared by the live sets and draws them turned towards the camera.
 * Update turns the node's scale and position into the draw matrix, Submit measures the distance to
 * the eye and queues the set, and Draw builds the vertices and indices afresh on each call. It
 * uses the camera manager's rotation, so that must be current before drawing. A text billboard
 * shares the queueing but leaves its geometry to the font manager.
 */
#include "System/BillboardSet.h"

#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/HwBufferMgrD3D.h"
#include "System/LogMgr.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"

#include <memory>

namespace {

// Owns the billboards. Each sits in its own allocation, so the raw pointers in the free list and
// in the sets stay good while this vector grows.
std::vector<std::unique_ptr<SBillboard>>& PoolStore()
{
    static std::vector<std::unique_ptr<SBillboard>> store;
    return store;
}
std::vector<SBillboard*>& FreeList()
{
    static std::vector<SBillboard*> free;
    return free;
}
// Counts text billboards too, since their base constructor runs the same code.
int g_liveSets = 0;

} // namespace

CBillboardSet::CBillboardSet()
{
    m_lighting = false;
    if (g_liveSets++ == 0) {
        for (std::size_t i = 0; i < kPoolSize; ++i) {
            PoolStore().push_back(std::make_unique<SBillboard>());
            FreeList().push_back(PoolStore().back().get());
        }
    }
}

CBillboardSet::~CBillboardSet()
{
    // The billboards go back before the count drops, so other live sets can use them at once. For
    // the last set, both lists are then emptied together and no free pointer outlives its
    // billboard.
    ReturnAll();
    if (--g_liveSets == 0) {
        FreeList().clear();
        PoolStore().clear();
    }
}

std::size_t CBillboardSet::GetPoolFree() { return FreeList().size(); }

// The pointer belongs to the pool and is the caller's to change until ReturnAll or the set's
// destruction; after that another set may be given the same billboard. Null when the pool is
// empty, so callers must check.
SBillboard* CBillboardSet::CreateBillboard(const D3DXVECTOR3& position, float width, float height)
{
    if (FreeList().empty()) {
        LOG_EVENT(2, "Billboard pool exhausted!");
        return nullptr;
    }
    SBillboard* b = FreeList().back();
    // The whole struct is overwritten next, so a reused billboard keeps no rotation or colour from
    // its last user.
    FreeList().pop_back();
    *b = SBillboard{position, width, height, 0, 0xFFFFFFFF};
    m_billboards.push_back(b);
    return b;
}

void CBillboardSet::ReturnAll()
{
    for (SBillboard* b : m_billboards)
        FreeList().push_back(b);
    m_billboards.clear();
}

void CBillboardSet::Update()
{
    // Vectors are rows here, so translation sits in row 3 and takes effect after the scale.
    // Billboard positions are therefore scaled along with their sizes.
    D3DXMatrixScaling(&m_drawMatrix, m_worldScale.x, m_worldScale.y, m_worldScale.z);
    m_drawMatrix(3, 0) = m_worldPosition.x;
    m_drawMatrix(3, 1) = m_worldPosition.y;
    m_drawMatrix(3, 2) = m_worldPosition.z;
}

void CBillboardSet::SubmitDrawable()
{
    if (!m_visible)
        return;
    D3DXVECTOR3 eye;
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        const CCamera* camera = cameras->GetCurrentCamera();
        eye = camera ? camera->GetEye() : cameras->GetDefaultCamera().GetEye();
    }
    const D3DXVECTOR3 d = m_worldPosition - eye;
    // The squared distance orders sets just as the true one would, without a square root.
    m_distance = D3DXVec3LengthSq(&d);
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->Submit(this);
}

void CBillboardSet::Submit() { SubmitDrawable(); }

void CBillboardSet::Draw()
{
    const auto n = static_cast<std::uint32_t>(m_billboards.size());
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    platform::D3D9Device* device = render ? render->GetDevice() : nullptr;
    if (n == 0 || !device || !buffers || !cameras)
        return;
    // Render states and the world matrix are set before the buffers are filled; a failed lock
    // below then leaves without drawing.
    Apply();
    render->SetWorldMatrix(m_drawMatrix);
    CHwVtxBufferD3D* vb = buffers->GetDynamicVB(SVertexColorTex::s_format);
    CHwIdxBufferD3D* ib = buffers->GetDynamicIB();
    std::uint32_t firstVertex = 0, firstIndex = 0;
    auto* v = vb ? static_cast<SVertexColorTex*>(vb->LockAppend(firstVertex, 4 * n)) : nullptr;
    if (!v)
        return;
    // Holds only the camera's rotation, as CCameraMgr::Update clears its translation. A quad
    // turned by it lies parallel to the screen.
    const D3DXMATRIX& cameraWorld = cameras->GetCameraWorld();
    // Bottom left, bottom right, top left, top right, one unit across. A width of 10 thus spans -5
    // to 5 around the position, and V runs from 1 at the bottom to 0 at the top.
    static const D3DXVECTOR3 kCorners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    static const float kU[4] = {0, 1, 0, 1}, kV[4] = {1, 1, 0, 0};
    for (const SBillboard* b : m_billboards) {
        D3DXMATRIX m;
        D3DXMatrixRotationZ(&m, b->rotation);
        m = m * cameraWorld;
        // Scaling rows 0 and 1 stretches the quad along its own axes before it is rotated, so a
        // rotated billboard keeps its shape.
        for (int c = 0; c < 3; ++c) {
            m(0, c) *= b->width;
            m(1, c) *= b->height;
        }
        m(3, 0) = b->position.x;
        m(3, 1) = b->position.y;
        m(3, 2) = b->position.z;
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &kCorners[i], &m);
            *v++ = {p.x, p.y, p.z, b->colour, kU[i], kV[i]};
        }
    }
    vb->Unlock();
    auto* idx = ib ? static_cast<std::uint16_t*>(ib->LockAppend(firstIndex, 6 * n)) : nullptr;
    if (!idx)
        return;
    for (std::uint32_t k = 0; k < n; ++k) {
        // Indices count from this draw's first vertex. Billboard 2 starts at 8 and gives 8, 10, 9
        // and 9, 10, 11. A full pool of 256 ends at index 1023, well within 16 bits.
        const auto q = static_cast<std::uint16_t>(4 * k);
        const std::uint16_t quad[6] = {q, std::uint16_t(q + 2), std::uint16_t(q + 1),
                                       std::uint16_t(q + 1), std::uint16_t(q + 2), std::uint16_t(q + 3)};
        for (std::uint16_t i : quad)
            *idx++ = i;
    }
    ib->Unlock();
    render->SetTexture(0, m_texture);
    device->SetFVF(VertexFormatTable::Get(SVertexColorTex::s_format).fvf);
    render->SetVertexBuffer(0, vb);
    render->SetIndexBuffer(ib);
    // The base vertex moves the indices to where this set's vertices were appended in the shared
    // dynamic buffer.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<std::int32_t>(firstVertex), 0, 4 * n, firstIndex,
                                 2 * n);
}

CTextBillboard::CTextBillboard()
{
    m_blendSrc = kBlendSrcAlpha;
    m_blendDest = kBlendInvSrcAlpha;
    m_bucket = 2;
    m_lighting = false;
}

CTextBillboard::~CTextBillboard() = default;

void CTextBillboard::Draw()
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    CFontMgr* fonts = CFontMgr::GetInstance();
    if (!render || !cameras || !fonts)
        return;
    Apply();
    // The text is first turned to face the camera, then scaled and moved to the node's place. The
    // other order would swing its position around with the camera.
    render->SetWorldMatrix(cameras->GetCameraWorld() * m_drawMatrix);
    // The font manager's 3D text (y up); the draw mode is kept but the
    // manager's text drawing has no say for it.
    fonts->DrawText(m_font, m_text.c_str(), -1, nullptr, 1, m_colour, m_shadowColour, 1);
}
