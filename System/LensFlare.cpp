/*
 * Draws a row of textured quads from a light source's place on the screen through the centre.
 * Compute decides whether the flare shows and gives its position, strength and spread. Draw
 * returns early when that fails; otherwise it writes four screen-space vertices per entry of
 * s_elements into a dynamic buffer and draws them with additive blending. The start time is taken
 * in the constructor, so showing the flare again after it expires takes a new object.
 */
#include "System/LensFlare.h"

#include "System/CameraMgr.h"
#include "System/FrameNow.h"
#include "System/HwBufferMgrD3D.h"
#include "System/RenderSysD3D.h"

#include <algorithm>
#include <cmath>

namespace {

void ScreenSize(float& width, float& height)
{
    width = 800;
    height = 600;
    if (CRenderSysD3D* render = CRenderSysD3D::GetInstance(); render && render->IsReady()) {
        width = float(render->GetPresentParameters().BackBufferWidth);
        height = float(render->GetPresentParameters().BackBufferHeight);
    }
}

} // namespace

// Each entry holds the top of its strip in the texture, an ARGB colour, the place along the line
// and half the edge length in pixels. The strips are 0.125 high, so v 0.375 covers 0.375 to 0.5.
const CLensFlare::SElement CLensFlare::s_elements[kElements] = {
    {0.375f, 0x80FFCF6F, -0.25f, 8},   {0, 0xC0FFA0C0, 0, 120},         {0.125f, 0xA0F06080, 0, 40},
    {0.25f, 0xA0E03040, 0, 100},       {0.375f, 0x68F0A090, 0.27f, 11.5f}, {0.5f, 0x781030D0, 0.45f, 31.5f},
    {0.5f, 0x704060E0, 0.6f, 7.5f},    {0.5f, 0x8070A0D0, 0.75f, 15.5f}, {0.25f, 0x60F04040, 0.85f, 4.5f},
    {0, 0x80F0C0F0, 1.05f, 6.5f},      {0.375f, 0x60F0C0F0, 1.3f, 6.5f}, {0.5f, 0x60F0C0F0, 1.4f, 11.5f},
    {0, 0x60706000, 1.45f, 9.5f},      {0.5f, 0x6070A0F0, 1.7f, 21.5f},  {0.375f, 0x6080C0F0, 1.77f, 44.5f},
    {0.25f, 0x68106000, 1.81f, 13.5f}, {0.375f, 0x70E06000, 2.1f, 33.5f}, {0.125f, 0x80F06030, 2.4f, 130.5f},
    {0.25f, 0x8070A0F0, 2.8f, 19.5f},
};

CLensFlare::CLensFlare() : m_startTime(FrameNow())
{
    m_lighting = false;
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        m_texture = textures->Load("lensflare.bmp", 1, true, false);
}

CLensFlare::~CLensFlare()
{
    if (m_texture)
        if (CTextureMgr* textures = CTextureMgr::GetInstance())
            textures->Release(m_texture);
}

bool CLensFlare::Compute(float& x, float& y, float& intensity, float& scale) const
{
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    if (FrameNow() - m_startTime > m_duration || !cameras || !cameras->GetCurrentCamera())
        return false;
    const CCamera* camera = cameras->GetCurrentCamera();
    const D3DXVECTOR3 eye = camera->GetEye();
    D3DXVECTOR3 toSource = m_localPosition - eye, toTarget = camera->GetTarget() - eye;
    D3DXVec3Normalize(&toSource, &toSource);
    D3DXVec3Normalize(&toTarget, &toTarget);
    // Rounding can push the dot product just past 1, where acos has no result.
    const float cosine = std::clamp(D3DXVec3Dot(&toSource, &toTarget), -1.0f, 1.0f);
    const float degrees = std::acos(cosine) * 180.0f / D3DX_PI;
    if (!(degrees > 0 && degrees < 40))
        return false;

    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &m_localPosition, &cameras->GetViewProjMatrix());
    float width = 0, height = 0;
    ScreenSize(width, height);
    x = (clip.x + 1) * 400;
    y = 300 - clip.y * 300;
    if (x < 0 || x > width || y < 0 || y > height)
        return false;
    const float cx = width / 2, cy = height / 2;
    // The vertical offset is stretched to the horizontal scale, so at 800x600 a point 300 above
    // the centre counts as 400 away.
    const float dx = x - cx, dy = (y - cy) / cy * cx;
    const float d = std::sqrt(dx * dx + dy * dy);
    intensity = (1.25f - d / (cx * std::sqrt(2.0f))) * 50;
    if (intensity <= 0)
        return false;
    intensity = std::min(intensity, 1.0f);
    // The spread grows towards the centre: on a screen 800 wide, d 50 gives 1.5, and from 100 on
    // it stays 1.
    scale = d < width / 8 ? 2 - d / (width / 8) : 1;
    return true;
}

void CLensFlare::Draw()
{
    float x = 0, y = 0, intensity = 0, scale = 1;
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = render ? render->GetDevice() : nullptr;
    if (!device || !buffers || !Compute(x, y, intensity, scale))
        return;
    float width = 0, height = 0;
    ScreenSize(width, height);
    const float cx = width / 2, cy = height / 2;
    CHwVtxBufferD3D* vb = buffers->GetDynamicVB(SVertexScreenTex::s_format);
    std::uint32_t first = 0;
    auto* v = vb ? static_cast<SVertexScreenTex*>(vb->LockAppend(first, 4 * kElements)) : nullptr;
    if (!v)
        return;
    for (const SElement& e : s_elements) {
        // Factor 0 lies on the source and a negative one beyond it, away from the centre. With x
        // 200, the centre at 400 and scale 1, factor 2.4 lands at 584, on the far side of the
        // centre.
        const float px = x + (cx - x) * e.factor * scale * 0.8f;
        const float py = y + (cy - y) * e.factor * scale * 0.8f;
        const auto alpha = static_cast<std::uint32_t>(float(e.colour >> 24) * intensity);
        const std::uint32_t colour = (alpha << 24) | (e.colour & 0xFFFFFF);
        *v++ = {px - e.size, py - e.size, 0, 1, colour, 0, e.v};
        *v++ = {px + e.size, py - e.size, 0, 1, colour, 1, e.v};
        *v++ = {px - e.size, py + e.size, 0, 1, colour, 0, e.v + 0.125f};
        *v++ = {px + e.size, py + e.size, 0, 1, colour, 1, e.v + 0.125f};
    }
    vb->Unlock();
    render->SetBlend(kBlendOne, kBlendOne);
    render->SetBlendOp(0);
    render->SetTexture(0, m_texture);
    device->SetFVF(VertexFormatTable::Get(SVertexScreenTex::s_format).fvf);
    render->SetVertexBuffer(0, vb);
    // Each quad is its own strip; one long strip would join neighbours with extra triangles.
    for (std::uint32_t i = 0; i < kElements; ++i)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first + 4 * i, 2);
}
