/*
 * Draws a soft glow over the finished frame with fixed-function Direct3D 9. PostProcess copies the
 * screen into texture A, blurs it sideways into B and upright back into A, then blends A over the
 * screen. The constructor prepares the textures, sample offsets, state blocks and vertex buffer,
 * and sets m_ready last; until then PostProcess does nothing. Each blur pass adds up weighted,
 * shifted copies of its source, two per draw when the card can sample two textures at once. The
 * passes change the render target, so PostProcess saves it with the depth surface and puts both
 * back.
 */
#include "System/GlowFilter.h"

#include "System/HwBufferMgrD3D.h"
#include "System/LogMgr.h"
#include "System/RenderSysD3D.h"

#include <algorithm>

namespace {

// "不能将渲染目标恢复至先前状态"
const char* const kNoPreviousTarget = "\xB2\xBB\xC4\xDC\xBD\xAB\xE4\xD6\xC8\xBE\xC4\xBF\xB1\xEA\xBB\xD6\xB8\xB4"
                                      "\xD6\xC1\xCF\xC8\xC7\xB0\xD7\xB4\xCC\xAC";
// "不能将渲染目标恢复为屏幕缓冲"
const char* const kNoScreenTarget = "\xB2\xBB\xC4\xDC\xBD\xAB\xE4\xD6\xC8\xBE\xC4\xBF\xB1\xEA\xBB\xD6\xB8\xB4"
                                    "\xCE\xAA\xC6\xC1\xC4\xBB\xBB\xBA\xB3\xE5";
// "不能恢复Z缓冲"
const char* const kNoDepthBack = "\xB2\xBB\xC4\xDC\xBB\xD6\xB8\xB4Z\xBB\xBA\xB3\xE5";

// Each row is symmetric and adds up to 255, for example 70 + 115 + 70, so a blur keeps the overall
// brightness: an evenly white area stays about white.
constexpr std::uint8_t kWeights3[] = {70, 115, 70};
constexpr std::uint8_t kWeights5[] = {13, 62, 105, 62, 13};
constexpr std::uint8_t kWeights7[] = {2, 14, 61, 101, 61, 14, 2};

// Holds two sets of texture coordinates so that one quad can sample the source at two offsets. The
// field order must follow kTwoStageFvf: position, colour, then the coordinates.
struct STwoStageVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float s0, t0, s1, t1;
};
// Four position floats, one colour and four coordinates are nine 4-byte values, 36 bytes without
// padding.
static_assert(sizeof(STwoStageVertex) == 36);
constexpr std::uint32_t kTwoStageFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

platform::D3D9Device* Device()
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    return render ? render->GetDevice() : nullptr;
}

// Uses whatever texture and blend the caller has set. LockAppend gives the first vertex of the
// appended part, which the draw call must start from.
void ScreenQuad(CRenderSysD3D& render, float width, float height, std::uint32_t colour)
{
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = render.GetDevice();
    CHwVtxBufferD3D* vb = buffers ? buffers->GetDynamicVB(SVertexScreenTex::s_format) : nullptr;
    std::uint32_t first = 0;
    auto* v = vb ? static_cast<SVertexScreenTex*>(vb->LockAppend(first, 4)) : nullptr;
    if (!v || !device)
        return;
    // Direct3D 9 has pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels. The corners go left to right, top then bottom, as a two-triangle strip needs.
    v[0] = {-0.5f, -0.5f, 0, 1, colour, 0, 0};
    v[1] = {width - 0.5f, -0.5f, 0, 1, colour, 1, 0};
    v[2] = {-0.5f, height - 0.5f, 0, 1, colour, 0, 1};
    v[3] = {width - 0.5f, height - 0.5f, 0, 1, colour, 1, 1};
    vb->Unlock();
    render.SetVertexBuffer(0, vb);
    device->SetFVF(VertexFormatTable::Get(SVertexScreenTex::s_format).fvf);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

} // namespace

const std::uint8_t* CGlowFilter::Weights(std::uint32_t taps)
{
    switch (taps) {
    case 5:
        return kWeights5;
    case 7:
        return kWeights7;
    default:
        return kWeights3;
    }
}

CGlowFilter::CGlowFilter(std::uint32_t size, std::uint32_t taps) : m_size(size)
{
    s_instance = this;
    // An even count has no middle sample, so it is raised by one: 4 becomes 5, and 8 becomes 9 and
    // is then cut to 7. A count of 1 is kept and means no blur.
    if (taps % 2 == 0)
        ++taps;
    m_taps = std::min<std::uint32_t>(taps, 7);
    // Only the rows of 3, 5 and 7 taps have weights.
    if (m_taps != 5 && m_taps != 7 && m_taps != 1)
        m_taps = 3;

    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    platform::D3D9Device* device = Device();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!render || !device || !textures)
        return;
    std::shared_ptr<platform::D3D9Surface> back;
    if (Failed(device->GetBackBuffer(back)) || !back)
        return;
    D3DSURFACE_DESC desc;
    if (Failed(back->GetDesc(desc)))
        return;
    // Both textures take the back buffer's pixel format but are square with their own size, so the
    // glow image is stretched to the screen when drawn.
    m_textureA = textures->CreateNamed("GuassianA", size, size, 1, desc.Format);
    m_textureB = textures->CreateNamed("GuassianB", size, size, 1, desc.Format);
    if (!m_textureA || !m_textureB)
        return;
    m_backWidth = desc.Width;
    m_backHeight = desc.Height;
    render->AcquireStandInBackbuffer();
    BuildTaps(m_taps, size);
    CreateStateBlocks();
    // Room for 16 vertices is four quads, which is what one pass of 7 taps draws when they go in
    // pairs.
    if (CHwBufferMgr* buffers = CHwBufferMgr::GetInstance())
        m_twoStageBuffer = buffers->CreateVertexBufferListed(sizeof(STwoStageVertex), 16, kHwDynamic | kHwWriteOnly,
                                                             false, false);
    m_ready = m_blurBlock && m_saveBlock && m_twoStageBuffer;
}

CGlowFilter::~CGlowFilter()
{
    // The buffer and the state blocks are deleted only while the manager that created them still
    // exists.
    if (CHwBufferMgr::GetInstance())
        delete m_twoStageBuffer;
    if (CRenderStateBatchMgr::GetInstance()) {
        delete m_blurBlock;
        delete m_saveBlock;
    }
    if (m_ready)
        if (CRenderSysD3D* render = CRenderSysD3D::GetInstance())
            render->ReleaseStandInBackbuffer();
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        if (m_textureA)
            textures->Release(m_textureA);
        if (m_textureB)
            textures->Release(m_textureB);
    }
    // Cleared only when it still points here, so a filter created later stays registered.
    if (s_instance == this)
        s_instance = nullptr;
}

void CGlowFilter::BuildTaps(std::uint32_t taps, std::uint32_t size)
{
    m_horizontal.clear();
    m_vertical.clear();
    const int n = static_cast<int>(taps);
    // Division rounds towards zero, so 5 taps start at -2 and run to 2, one texel apart. With a
    // size of 256 the offsets go from -2/256 to 2/256 in texture coordinates.
    for (int k = n / -2, i = 0; i < n; ++k, ++i) {
        const float offset = float(k) / float(size);
        m_horizontal.push_back({offset, 0});
        m_vertical.push_back({0, offset});
    }
}

void CGlowFilter::CreateStateBlocks()
{
    CRenderStateBatchMgr* blocks = CRenderStateBatchMgr::GetInstance();
    if (!blocks)
        return;
    m_blurBlock = blocks->CreateBlock(this);
    m_saveBlock = blocks->CreateBlock(this);
    // Both pointers must be set and the blur block recorded first: RecordStates tells the blocks
    // apart by comparing with m_blurBlock, and recording that one sets m_stages, which the save
    // block's sampler loop uses too.
    RecordStates(m_blurBlock);
    RecordStates(m_saveBlock);
}

// Both blocks must cover the same states, because the save block can restore only what was
// recorded in it. A state added for the blur alone would stay changed after Blur.
void CGlowFilter::RecordStates(CRenderStateBlock* block)
{
    platform::D3D9Device* device = Device();
    if (!device || !block)
        return;
    const bool blur = block == m_blurBlock;
    if (blur) {
        D3DCAPS9 caps;
        device->GetDeviceCaps(caps);
        // The blur uses at most two stages; a card that reports 8 textures still gets 2.
        m_stages = std::clamp<std::uint32_t>(caps.MaxSimultaneousTextures, 1, 2);
    }
    block->BeginBlock();
    // One plus one blending sums the weighted copies in the target.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blur ? 1 : 0);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, blur ? D3DBLEND_ONE : D3DBLEND_ZERO);
    // Clamping repeats the border texels for samples beyond the edge; wrapping would bring in
    // colour from the opposite side.
    const std::uint32_t address = blur ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    for (std::uint32_t s = 0; s < m_stages; ++s) {
        device->SetSamplerState(s, D3DSAMP_ADDRESSU, address);
        device->SetSamplerState(s, D3DSAMP_ADDRESSV, address);
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // For the blur, alpha comes from the vertex colour alone, as it carries the second sample's
    // weight to stage 1.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, blur ? D3DTOP_SELECTARG2 : D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (blur && m_stages == 2) {
        // This operation gives current colour + current alpha * texture, which is first sample *
        // first weight + second sample * second weight in a single draw.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    } else {
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    }
    block->EndBlock();
}

void CGlowFilter::Blur()
{
    if (m_taps == 1 || !m_blurBlock || !m_saveBlock)
        return;
    // Capture must come before the blur states are applied, as it takes the values that the last
    // Apply puts back.
    m_saveBlock->Capture();
    m_blurBlock->Apply();
    // A row pass followed by a column pass gives a square blur: 7 taps reach a 7 by 7 area with 14
    // samples per pixel instead of 49. The second pass ends in texture A, which PostProcess draws.
    BlurPass(m_textureA, m_textureB, m_stages, m_taps, m_horizontal);
    BlurPass(m_textureB, m_textureA, m_stages, m_taps, m_vertical);
    m_saveBlock->Apply();
}

void CGlowFilter::BlurPass(TextureHandle source, TextureHandle target, std::uint32_t stages, std::uint32_t taps,
                           const std::vector<STap>& offsets)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = Device();
    const auto targetTexture = textures ? textures->GetD3DTexture(target) : nullptr;
    if (!render || !device || !targetTexture || !buffers || offsets.size() < taps)
        return;
    device->SetRenderTarget(0, targetTexture->GetSurfaceLevel(0));
    // The draws add to the target, so it has to start at black or the previous contents would show
    // in the sum.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    // Every stage gets the same source; the two samples differ only in their coordinates.
    for (std::uint32_t s = 0; s < stages; ++s)
        render->SetTexture(s, source);

    const std::uint8_t* w = Weights(taps);
    const float edge = float(m_size) - 0.5f;
    const float xs[4] = {-0.5f, edge, -0.5f, edge};
    const float ys[4] = {-0.5f, -0.5f, edge, edge};
    const float us[4] = {0, 1, 0, 1};
    const float vs[4] = {0, 0, 1, 1};
    if (stages < 2) {
        CHwVtxBufferD3D* vb = buffers->GetDynamicVB(SVertexScreenTex::s_format);
        for (std::uint32_t k = 0; k < taps; ++k) {
            std::uint32_t first = 0;
            auto* v = vb ? static_cast<SVertexScreenTex*>(vb->LockAppend(first, 4)) : nullptr;
            if (!v)
                return;
            // Repeats the weight in red, green and blue: 115 is 0x73 and gives 0xFF737373.
            const std::uint32_t colour = 0xFF000000u + w[k] * 0x010101u;
            for (int i = 0; i < 4; ++i)
                v[i] = {xs[i], ys[i], 0, 1, colour, us[i] + offsets[k].u, vs[i] + offsets[k].v};
            vb->Unlock();
            render->SetVertexBuffer(0, vb);
            device->SetFVF(VertexFormatTable::Get(SVertexScreenTex::s_format).fvf);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
        }
        return;
    }
    for (std::uint32_t k = 0; k < taps; k += 2) {
        const bool pair = k + 1 < taps;
        std::uint32_t first = 0;
        auto* v = static_cast<STwoStageVertex*>(m_twoStageBuffer->LockAppend(first, 4));
        if (!v)
            return;
        // The first weight fills the colour and the second the alpha. With 3 taps the first draw
        // has 0x73464646 and the last, which has no partner, 0x00464646, so its second sample adds
        // nothing.
        const std::uint32_t colour = (std::uint32_t(pair ? w[k + 1] : 0) << 24) | (w[k] * 0x010101u);
        const STap second = pair ? offsets[k + 1] : STap{0, 0};
        for (int i = 0; i < 4; ++i)
            v[i] = {xs[i], ys[i], 0, 1, colour, us[i] + offsets[k].u, vs[i] + offsets[k].v, us[i] + second.u,
                    vs[i] + second.v};
        m_twoStageBuffer->Unlock();
        render->SetVertexBuffer(0, m_twoStageBuffer);
        device->SetFVF(kTwoStageFvf);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
    }
}

void CGlowFilter::PostProcess()
{
    if (!m_active || !m_enabled || !m_ready)
        return;
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    platform::D3D9Device* device = Device();
    if (!render || !device)
        return;
    // The copy has to be taken before the target changes, while the finished frame is still on it.
    render->CopyFrmBufToTexture(m_textureA);
    std::shared_ptr<platform::D3D9Surface> target, depth;
    const bool haveTarget = !Failed(device->GetRenderTarget(0, target)) && target;
    const bool haveDepth = !Failed(device->GetDepthStencilSurface(depth));
    // Direct3D 9 wants a depth surface at least as large as the render target, so it is detached
    // while the blur draws into textures of another size.
    const bool depthOff = !Failed(device->SetDepthStencilSurface(nullptr));
    if (haveTarget && haveDepth && depthOff) {
        Blur();
        std::shared_ptr<platform::D3D9Surface> current;
        device->GetRenderTarget(0, current);
        // Texture A must stop being the render target before it can be sampled. With 1 tap Blur
        // never switched, and the target is already right.
        if (current == target || !Failed(device->SetRenderTarget(0, target))) {
            // The glow is added in full and the screen is scaled by one minus the source alpha: at
            // alpha 0 the frame keeps all its light, at full alpha the glow replaces it.
            render->SetBlend(kBlendOne, kBlendInvSrcAlpha);
            render->SetTexture(0, m_textureA);
            ScreenQuad(*render, float(m_backWidth), float(m_backHeight), m_glowColour);
        } else {
            LOG_EVENT(2, kNoPreviousTarget);
        }
    }
    // Also covers the paths where the block above was skipped or could not restore the target. The
    // target goes back before the depth surface, so that the two fit together again.
    if (haveTarget) {
        std::shared_ptr<platform::D3D9Surface> current;
        device->GetRenderTarget(0, current);
        if (current != target && Failed(device->SetRenderTarget(0, target)))
            LOG_EVENT(2, kNoScreenTarget);
    }
    if (haveDepth && Failed(device->SetDepthStencilSurface(depth)))
        LOG_EVENT(2, kNoDepthBack);
}
