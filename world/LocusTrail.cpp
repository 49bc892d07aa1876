/*
 * Builds a textured strip mesh on the CPU and streams it through the shared dynamic buffers on
 * each draw. Create fixes the layout, texture coordinates, colours and indices; after that only
 * positions change. For each step of the trail, Shift must run before Update, because Update
 * averages the new head with the edge that Shift has just copied into place 1. A segment count of
 * zero marks an empty trail and turns Shift, Update and Draw into no-ops.
 */
#include "world/LocusTrail.h"

#include "System/RenderSysD3D.h"

#include <cstring>

namespace {

// Leaves colour and texture coordinates alone, since these belong to the place in the ribbon and
// not to the point passing through it.
void CopyPosition(SVertexColorTex& to, const SVertexColorTex& from)
{
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

} // namespace

bool CLocusTrail::Create(int segments, TextureHandle texture, std::uint32_t colour)
{
    // Runs before the range check so that a rejected count still empties the trail; it also clears
    // the indices, which are appended below.
    Release();
    if (segments < 1 || segments > kMaxSegments)
        return false;
    m_segments = segments;
    m_texture = texture;
    m_shiftCount = 0;
    m_full = false;
    const auto n = static_cast<float>(segments);
    // Each segment stores its near edge and its middle, and the last edge closes the ribbon: 2
    // segments give 8 vertices, with edges at 0-1, 3-4 and 6-7 and middles at 2 and 5.
    m_vertices.assign(static_cast<std::size_t>(3 * segments + 2), SVertexColorTex{0, 0, 0, 0, 0, 0});
    for (int j = 0; j <= segments; ++j) {
        for (int side = 0; side < 2; ++side) {
            SVertexColorTex& v = Edge(j, side);
            v.u = static_cast<float>(j) / n;
            v.v = static_cast<float>(side);
            v.colour = j == 0 ? 0u : colour;
        }
    }
    for (int i = 0; i < segments; ++i) {
        SVertexColorTex& v = Middle(i);
        v.u = (static_cast<float>(i) + 0.5f) / n;
        v.v = 0.5f;
        v.colour = colour;
    }
    m_indices.reserve(static_cast<std::size_t>(12 * segments));
    for (int i = 0; i < segments; ++i) {
        const auto k = static_cast<std::uint16_t>(3 * i);
        // Within a segment 0 and 1 are the near edge, 2 the middle, 3 and 4 the far edge, which
        // the next segment shares as its own 0 and 1.
        for (int d : {0, 1, 2, 0, 2, 3, 2, 1, 4, 3, 2, 4})
            m_indices.push_back(static_cast<std::uint16_t>(k + d));
    }
    return true;
}

void CLocusTrail::Shift()
{
    if (m_segments == 0)
        return;
    // Runs from the tail to the head so that each position is copied on before it is overwritten.
    for (int m = m_segments - 1; m >= 1; --m) {
        CopyPosition(Edge(m + 1, 0), Edge(m, 0));
        CopyPosition(Edge(m + 1, 1), Edge(m, 1));
        CopyPosition(Middle(m), Middle(m - 1));
    }
    CopyPosition(Edge(1, 0), Edge(0, 0));
    CopyPosition(Edge(1, 1), Edge(0, 1));
    if (!m_full)
        ++m_shiftCount;
}

void CLocusTrail::Update(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    if (m_segments == 0)
        return;
    SVertexColorTex& first = Edge(0, 0);
    SVertexColorTex& second = Edge(0, 1);
    // Puts b halfway between a and this vertex: a.x = 1 and b.x = 3 give 5.
    first.x = a.x + 2 * (b.x - a.x);
    first.y = a.y + 2 * (b.y - a.y);
    first.z = a.z + 2 * (b.z - a.z);
    second.x = c.x;
    second.y = c.y + 0.5f;
    second.z = c.z;
    const SVertexColorTex& third = Edge(1, 0);
    const SVertexColorTex& fourth = Edge(1, 1);
    SVertexColorTex& middle = Middle(0);
    middle.x = (first.x + second.x + third.x + fourth.x) / 4;
    middle.y = (first.y + second.y + third.y + fourth.y) / 4;
    middle.z = (first.z + second.z + third.z + fourth.z) / 4;
}

void CLocusTrail::Draw()
{
    if (m_segments == 0 || m_shiftCount < 2 * m_segments)
        return;
    // Stops Shift from counting further, so the count cannot grow without end while the trail is
    // being drawn.
    m_full = true;
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!render)
        return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    render->SetWorldMatrix(identity);
    render->SetTexture(0, m_texture);
    render->SetCullMode(0);
    render->SetBlend(kBlendSrcAlpha, kBlendOne);
    render->SetDepth(true, true);
    // The ribbon's colours are its own, not lit.
    render->SetLighting(false);

    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = render->GetDevice();
    CHwVtxBufferD3D* vb = buffers ? buffers->GetDynamicVB(SVertexColorTex::s_format) : nullptr;
    CHwIdxBufferD3D* ib = buffers ? buffers->GetDynamicIB() : nullptr;
    if (!device || !vb || !ib)
        return;
    const auto vertexCount = static_cast<std::uint32_t>(m_vertices.size());
    const auto indexCount = static_cast<std::uint32_t>(m_indices.size());
    std::uint32_t firstVertex = 0, firstIndex = 0;
    if (void* v = vb->LockAppend(firstVertex, vertexCount)) {
        std::memcpy(v, m_vertices.data(), vertexCount * sizeof(SVertexColorTex));
        vb->Unlock();
    }
    if (void* i = ib->LockAppend(firstIndex, indexCount)) {
        std::memcpy(i, m_indices.data(), indexCount * sizeof(std::uint16_t));
        ib->Unlock();
    }
    render->SetVertexBuffer(0, vb);
    render->SetIndexBuffer(ib);
    device->SetFVF(VertexFormatTable::Get(SVertexColorTex::s_format).fvf);
    // The indices count from the trail's own first vertex, so the place where its vertices landed
    // in the shared buffer is passed as the base.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<std::int32_t>(firstVertex), 0, vertexCount,
                                 firstIndex, 4 * static_cast<std::uint32_t>(m_segments));
}

void CLocusTrail::Release()
{
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_indices.clear();
    m_indices.shrink_to_fit();
    m_segments = 0;
}
