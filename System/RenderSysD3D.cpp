#include "System/RenderSysD3D.h"

#include "System/GameConfig.h"
#include "System/HwBufferMgrD3D.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/WindowWnd.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/Image.h"
#include "platform/Window.h"

#include <cstring>

namespace {

// The value of the FORCE_DWORD members in the Direct3D 9 enums. It names no real state, so the
// mappers below return it for codes they don't know.
constexpr std::uint32_t kForce = 0x7fffffff;

// "DirectX版本不对或者相应文件损坏，请重新安装DirectX9.0c。"
const char* const kBadDirectX = "DirectX\xB0\xE6\xB1\xBE\xB2\xBB\xB6\xD4\xBB\xF2\xD5\xDF\xCF\xE0\xD3\xA6\xCE\xC4\xBC\xFE"
                                "\xCB\xF0\xBB\xB5\xA3\xAC\xC7\xEB\xD6\xD8\xD0\xC2\xB0\xB2\xD7\xB0"
                                "DirectX9.0c\xA1\xA3";
// "\n请升级您的显卡驱动。"
const char* const kUpdateDriver = "\n\xC7\xEB\xC9\xFD\xBC\xB6\xC4\xFA\xB5\xC4\xCF\xD4\xBF\xA8\xC7\xFD\xB6\xAF\xA1\xA3";
// "驱动不支持创建大小超过显示分辨率的贴图"
const char* const kTooLarge = "\xC7\xFD\xB6\xAF\xB2\xBB\xD6\xA7\xB3\xD6\xB4\xB4\xBD\xA8\xB4\xF3\xD0\xA1\xB3\xAC\xB9\xFD"
                              "\xCF\xD4\xCA\xBE\xB7\xD6\xB1\xE6\xC2\xCA\xB5\xC4\xCC\xF9\xCD\xBC";
// "不能创建用于保存屏幕的贴图"
const char* const kNoStandIn = "\xB2\xBB\xC4\xDC\xB4\xB4\xBD\xA8\xD3\xC3\xD3\xDA\xB1\xA3\xB4\xE6\xC6\xC1\xC4\xBB\xB5\xC4"
                               "\xCC\xF9\xCD\xBC";
// "不能将渲染目标恢复为屏幕缓冲"
const char* const kNoTargetBack = "\xB2\xBB\xC4\xDC\xBD\xAB\xE4\xD6\xC8\xBE\xC4\xBF\xB1\xEA\xBB\xD6\xB8\xB4\xCE\xAA"
                                  "\xC6\xC1\xC4\xBB\xBB\xBA\xB3\xE5";
// "不能恢复Z缓冲"
const char* const kNoDepthBack = "\xB2\xBB\xC4\xDC\xBB\xD6\xB8\xB4Z\xBB\xBA\xB3\xE5";

// The buffer is thread_local so that the returned pointer outlives the call. It holds until the
// next Text call on the same thread, so one message can't use two results at once.
const char* Text(D3DRESULT r)
{
    thread_local std::string text;
    text = D3DErrorText(r);
    return text.c_str();
}

// Four vertices side by side in triangle strip order: left top, right top, left bottom, right
// bottom. DrawPrimitiveUP reads them as one plain array.
struct SVertexScreenTexQuad {
    SVertexScreenTex v[4];
};

// Logs the whole caps structure as one line of hex, two digits per byte with the high half first,
// so byte 0xAF becomes "af".
void DumpCaps(const D3DCAPS9& caps)
{
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : caps.Bytes()) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    LOG_EVENT(0, hex.c_str());
}

} // namespace

// The engine codes follow the order of D3DBLEND, which starts at 1, so adding one is enough:
// kBlendSrcAlpha is 4 and D3DBLEND_SRCALPHA is 5. The order of the enum in the header must
// therefore stay as it is.
std::uint32_t MapBlendCode(std::int32_t code) { return code >= 0 && code <= 9 ? std::uint32_t(code + 1) : kForce; }

// Needs a table because the engine order differs from D3DCMPFUNC: kCmpAlways is 1 here while
// D3DCMP_ALWAYS is 8. An unknown code gives 0, not kForce as in the neighbouring mappers.
std::uint32_t MapCompareCode(std::int32_t code)
{
    static const std::uint32_t table[8] = {D3DCMP_NEVER, D3DCMP_ALWAYS, D3DCMP_LESS, D3DCMP_LESSEQUAL,
                                           D3DCMP_EQUAL, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_GREATER};
    return code >= 0 && code < 8 ? table[code] : 0;
}

// Same shift by one as the blend codes: kCullNone 0 becomes D3DCULL_NONE 1, and kCullCCW 2 becomes
// D3DCULL_CCW 3.
std::uint32_t MapCullCode(std::int32_t code) { return code >= 0 && code <= 2 ? std::uint32_t(code + 1) : kForce; }
std::uint32_t MapAddressCode(std::int32_t code) { return code >= 0 && code <= 2 ? std::uint32_t(code + 1) : kForce; }

std::uint32_t MapSamplerCode(std::int32_t code)
{
    static const std::uint32_t table[3] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER};
    return code >= 0 && code < 3 ? table[code] : kForce;
}

// Filter codes equal the D3DTEXF values from none (0) to anisotropic (3), so there is only a range
// check and no shift.
std::uint32_t MapFilterCode(std::int32_t code) { return code >= 0 && code <= 3 ? std::uint32_t(code) : kForce; }

// Codes 0 to 4 become D3DBLENDOP_ADD (1) to D3DBLENDOP_MAX (5). Code 5 gives kForce, and other
// values, negative ones included, fall back to plain addition.
std::uint32_t MapBlendOpCode(std::int32_t code)
{
    if (code >= 0 && code <= 4)
        return std::uint32_t(code + 1);
    return code == 5 ? kForce : std::uint32_t(D3DBLENDOP_ADD);
}

// Doubles p while it still fits in half of n. For 800 the half is 400, so p climbs to 256, is
// doubled once more to 512 and stops there. Comparing with n / 2 instead of p * 2 with n keeps the
// test from overflowing for n near the 32-bit limit.
std::uint32_t PowerOfTwoBelow(std::uint32_t n)
{
    std::uint32_t p = 1;
    while (p <= n / 2)
        p <<= 1;
    return p;
}

CRenderSysD3D::CRenderSysD3D() = default;

// The managers are raw pointers that Shutdown deletes, not this destructor, so Shutdown has to run
// before the object goes away.
CRenderSysD3D::~CRenderSysD3D() { m_standIn.reset(); }

// Without settings it falls back to 800 x 600 in a window; a missing window is an error, since the
// device can't be created without one.
void CRenderSysD3D::Initialize()
{
    CWindowWnd* window = CWindowWnd::GetInstance();
    const CGameConfig* config = CGameConfig::GetInstance();
    if (!window)
        THROW_ERROR("Error CreateDevice()\n%s", "no window");
    const std::uint32_t w = config ? std::uint32_t(config->m_width) : 800;
    const std::uint32_t h = config ? std::uint32_t(config->m_height) : 600;
    InitializeOn(window->GetPlatformWindow(), w, h, config ? config->m_deviceWindowed != 0 : true);
}

// Each failed step ends in THROW_ERROR, and the code after it relies on control not coming back:
// m_d3d, for one, is used right after its null test.
void CRenderSysD3D::InitializeOn(platform::Window& window, std::uint32_t width, std::uint32_t height, bool windowed)
{
    m_d3d = platform::D3D9::Create();
    if (!m_d3d)
        THROW_ERROR("%s", kBadDirectX);
    D3DADAPTER_IDENTIFIER9 id;
    D3DRESULT r = m_d3d->GetAdapterIdentifier(0, id);
    if (Failed(r))
        THROW_ERROR("GetAdapterIdentifier()\n%s", Text(r));
    // Must come before CreateDevice, because the vertex processing flag below is chosen from
    // m_caps.hardwareTnL.
    DetectCapabilities();
    D3DDISPLAYMODE mode;
    r = m_d3d->GetAdapterDisplayMode(0, mode);
    if (Failed(r))
        THROW_ERROR("GetAdapterDisplayMode()\n%s", Text(r));

    // Kept as a member because RestoreLostDevice passes the same parameters to Reset.
    m_params = D3DPRESENT_PARAMETERS();
    m_params.BackBufferWidth = width;
    m_params.BackBufferHeight = height;
    m_params.BackBufferFormat = D3DFMT_R5G6B5;
    m_params.Windowed = windowed;
    m_params.EnableAutoDepthStencil = true;
    m_params.AutoDepthStencilFormat = D3DFMT_D16;
    // In a window the back buffer has to go with the current desktop format. If 16-bit R5G6B5
    // isn't available with it, D3DFMT_UNKNOWN makes Direct3D take the desktop format instead.
    if (windowed) {
        r = m_d3d->CheckDeviceType(0, mode.Format, D3DFMT_R5G6B5, true);
        if (r == D3DERR_INVALIDCALL)
            THROW_ERROR("CheckDeviceType()\n%s", Text(r));
        if (r == D3DERR_NOTAVAILABLE)
            m_params.BackBufferFormat = D3DFMT_UNKNOWN;
    }
    // Mixed processing needs hardware transform and lighting; without it the vertices are
    // processed in software. The multithreaded flag makes Direct3D guard its calls with a lock.
    const std::uint32_t flags =
        (m_caps.hardwareTnL ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
        D3DCREATE_MULTITHREADED;
    r = m_d3d->CreateDevice(0, window, flags, m_params, m_device);
    if (Failed(r))
        THROW_ERROR("Error CreateDevice()\n%s", Text(r));
    m_window = &window;

    // The managers come after the device, and the state block manager before SetDefaultStates,
    // which asks it for the default block.
    m_bufferMgr = new CHwBufferMgrD3D;
    m_bufferMgr->Init();
    m_blockMgr = new CRenderStateBatchMgrD3D;
    m_blockMgr->Init();
    m_textureMgr = new CTextureMgrD3D(m_device.get());
    SetDefaultStates();
}

// Needs m_d3d but no device yet. The driver hint is added to the error text here because a failure
// at this point is reported to the player.
void CRenderSysD3D::DetectCapabilities()
{
    D3DCAPS9 caps;
    const D3DRESULT r = m_d3d->GetDeviceCaps(0, caps);
    if (Failed(r))
        THROW_ERROR("GetDeviceCaps()\n%s%s", Text(r), kUpdateDriver);
    // Starts from a fresh structure so that a second call leaves nothing over from the first.
    m_caps = SRenderCaps();
    m_caps.maxTextureWidth = caps.MaxTextureWidth;
    m_caps.maxTextureHeight = caps.MaxTextureHeight;
    m_caps.maxSimultaneousTextures = caps.MaxSimultaneousTextures;
    m_caps.maxActiveLights = caps.MaxActiveLights;
    // CreateStandInBackbuffer reads this flag to decide whether sizes are cut to powers of two;
    // the next one lets AcquireStandInBackbuffer try a direct copy.
    m_caps.nonPow2Conditional = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
    m_caps.stretchFromTextures = (caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES) != 0;
    m_caps.hardwareTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    m_caps.pureDevice = (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0;
    DumpCaps(caps);
}

// Puts the device into the base state that drawing starts from. With a default block, the states
// between BeginBlock and EndBlock belong to it and take hold through Apply; without one, the same
// calls go to the device alone.
void CRenderSysD3D::SetDefaultStates()
{
    if (!m_device)
        return;
    CRenderStateBlock* block = m_blockMgr ? m_blockMgr->GetDefaultBlock() : nullptr;
    if (block)
        block->BeginBlock();
    platform::D3D9Device& d = *m_device;
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d.SetRenderState(D3DRS_ZENABLE, 1);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d.SetRenderState(D3DRS_DEPTHBIAS, 0);
    d.SetRenderState(D3DRS_LIGHTING, 1);
    d.SetRenderState(D3DRS_SPECULARENABLE, 0);
    d.SetRenderState(D3DRS_NORMALIZENORMALS, 0);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d.SetRenderState(D3DRS_ALPHAREF, 0);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Stage 0 multiplies the texture by the diffuse colour, for colour and alpha alike. Disabling
    // stage 1 ends the chain there, so textures left on later stages have no effect.
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d.SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
    if (block) {
        block->EndBlock();
        block->Apply();
    }
    // These come after EndBlock, so they aren't part of the default block, and applying the block
    // again doesn't bring them back.
    d.SetRenderState(D3DRS_AMBIENT, 0xFFAAAAAF);
    // Lit geometry takes its diffuse colour from the material, not from the vertices.
    d.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
}

void CRenderSysD3D::Shutdown()
{
    if (m_bufferMgr) {
        m_bufferMgr->ReleaseDynamic();
        delete m_bufferMgr;
        m_bufferMgr = nullptr;
    }
    if (m_blockMgr) {
        m_blockMgr->ReleaseDefaultBlock();
        delete m_blockMgr;
        m_blockMgr = nullptr;
    }
    delete m_textureMgr;
    m_textureMgr = nullptr;
    m_standIn.reset();
    m_device.reset();
    m_d3d.reset();
    m_window = nullptr;
}

// A lost device isn't an error here: it is only marked, and the result goes back to the caller.
// Other failures throw.
D3DRESULT CRenderSysD3D::SwapBuffers()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    const D3DRESULT r = m_device->Present();
    if (r == D3DERR_DEVICELOST)
        m_deviceLost = true;
    else if (Failed(r))
        THROW_ERROR("Error Present()\n%s", Text(r));
    return r;
}

// While the device is marked lost, TestCooperativeLevel decides: still lost means skip the frame,
// ready for a reset means try RestoreLostDevice, and success clears the mark.
bool CRenderSysD3D::BeginScene()
{
    if (!m_device)
        return false;
    if (m_deviceLost) {
        const D3DRESULT r = m_device->TestCooperativeLevel();
        if (r == D3DERR_DEVICELOST)
            return false;
        if (r == D3DERR_DEVICENOTRESET) {
            RestoreLostDevice();
            // RestoreLostDevice doesn't clear m_deviceLost, so the frame is skipped even after a
            // good reset. The next call then gets success from TestCooperativeLevel and draws
            // again.
            if (m_deviceLost)
                return false;
        } else if (Failed(r)) {
            THROW_ERROR("Error TestCooperativeLevel()\n%s", Text(r));
        } else {
            m_deviceLost = false;
        }
    }
    // Clears colour to 0 and depth to 1.0, the far end of the range, so the first thing drawn at a
    // pixel passes the depth test.
    Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const D3DRESULT r = m_device->BeginScene();
    if (Failed(r))
        THROW_ERROR("Error BeginScene()\n%s", Text(r));
    return true;
}

void CRenderSysD3D::EndScene()
{
    if (!m_device)
        return;
    const D3DRESULT r = m_device->EndScene();
    if (Failed(r))
        THROW_ERROR("Error EndScene()\n%s", Text(r));
}

D3DRESULT CRenderSysD3D::RestoreLostDevice()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    const bool heldStandIn = m_standIn != nullptr;
    if (m_beforeReset)
        m_beforeReset();
    if (m_bufferMgr)
        m_bufferMgr->OnLostDevice();
    if (m_blockMgr)
        m_blockMgr->OnLostDevice();
    if (m_textureMgr)
        m_textureMgr->OnLostDevice();
    m_standIn.reset();
    const D3DRESULT r = m_device->Reset(m_params);
    // Being lost again is no failed reset: the call returns without touching m_resetFailed, and a
    // later frame can try again.
    if (r == D3DERR_DEVICELOST)
        return r;
    if (Failed(r)) {
        // The first failed reset is only recorded and returned. A further one throws, unless
        // SetResetFailed(false) was called in between.
        if (m_resetFailed)
            THROW_ERROR("Reset()\n%s", Text(r));
        m_resetFailed = true;
        return r;
    }
    if (m_bufferMgr)
        m_bufferMgr->OnResetDevice();
    if (m_blockMgr)
        m_blockMgr->OnResetDevice();
    if (m_textureMgr)
        m_textureMgr->OnResetDevice();
    // Takes size and format from the new back buffer. m_extraHolders isn't touched, so earlier
    // holders still release in step.
    if (heldStandIn) {
        std::shared_ptr<platform::D3D9Surface> back;
        m_device->GetBackBuffer(back);
        D3DSURFACE_DESC desc;
        back->GetDesc(desc);
        m_standIn = CreateStandInBackbuffer(desc.Width, desc.Height, desc.Format);
    }
    if (m_afterReset)
        m_afterReset();
    m_wasReset = true;
    return r;
}

bool CRenderSysD3D::TakeResetFlag()
{
    const bool reset = m_wasReset;
    m_wasReset = false;
    return reset;
}

// With factors ONE and ONE, a drawing of alpha 128 over a cleared target leaves 128; the usual
// source alpha factor would leave about 64. Switching off needs no reset of the factors, since the
// device ignores them then.
void CRenderSysD3D::SetSeparateAlphaBlend(bool on)
{
    if (!m_device)
        return;
    m_device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, on ? 1 : 0);
    if (on) {
        m_device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
        m_device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    }
}

void CRenderSysD3D::SetResetHooks(std::function<void()> before, std::function<void()> after)
{
    m_beforeReset = std::move(before);
    m_afterReset = std::move(after);
}

// Fixes a space of 800 x 600 units with the origin at the top left and y going down, whatever the
// real back buffer size. On a viewport 1600 wide one unit covers two pixels. Relies on a default
// D3DXMATRIX being the identity. Lighting stays off until EnableLighting or SetLighting turns it
// on.
void CRenderSysD3D::Set2DProjection()
{
    if (!m_device)
        return;
    const D3DXMATRIX identity;
    m_device->SetTransform(D3DTS_WORLD, identity);
    m_device->SetTransform(D3DTS_VIEW, identity);
    D3DXMATRIX proj;
    D3DXMatrixOrthoOffCenterLH(&proj, 0, 800, 600, 0, -150, 150);
    m_device->SetTransform(D3DTS_PROJECTION, proj);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
}

void CRenderSysD3D::EnableLighting()
{
    if (m_device)
        m_device->SetRenderState(D3DRS_LIGHTING, 1);
}

// Goes through the texture manager for the handle; with no manager the stage is emptied rather
// than left with its old texture.
void CRenderSysD3D::SetTexture(std::uint32_t stage, TextureHandle handle)
{
    if (!m_device)
        return;
    CTextureMgr* textures = CTextureMgr::GetInstance();
    m_device->SetTexture(stage, textures ? textures->GetD3DTexture(handle) : nullptr);
}

void CRenderSysD3D::SetWorldMatrix(const D3DXMATRIX& m)
{
    if (m_device)
        m_device->SetTransform(D3DTS_WORLD, m);
}

void CRenderSysD3D::SetViewMatrix(const D3DXMATRIX& m)
{
    if (m_device)
        m_device->SetTransform(D3DTS_VIEW, m);
}

// A null matrix leaves the current projection in place.
void CRenderSysD3D::SetProjectionMatrix(const D3DXMATRIX* m)
{
    if (m_device && m)
        m_device->SetTransform(D3DTS_PROJECTION, *m);
}

void CRenderSysD3D::SetViewport(const D3DVIEWPORT9& viewport)
{
    if (m_device)
        m_device->SetViewport(viewport);
}

// The mask keeps the target (1), depth (2) and stencil (4) bits and drops others. With no
// rectangles given, the whole viewport is cleared.
void CRenderSysD3D::Clear(std::uint32_t flags, D3DCOLOR colour, float z, std::uint32_t stencil)
{
    if (m_device)
        m_device->Clear(0, nullptr, flags & 7, colour, z, stencil);
}

// The cast isn't checked, so the buffer must really be a CHwVtxBufferD3D. Null unbinds the stream,
// with a stride of 0.
void CRenderSysD3D::SetVertexBuffer(std::uint32_t stream, CHwVtxBuffer* buffer)
{
    if (!m_device)
        return;
    auto* d3d = static_cast<CHwVtxBufferD3D*>(buffer);
    m_device->SetStreamSource(stream, d3d ? d3d->GetD3DBuffer() : nullptr, 0, d3d ? d3d->GetStride() : 0);
}

// Like SetVertexBuffer, it needs a buffer of the D3D class, and null unbinds the indices.
void CRenderSysD3D::SetIndexBuffer(CHwIdxBuffer* buffer)
{
    if (!m_device)
        return;
    auto* d3d = static_cast<CHwIdxBufferD3D*>(buffer);
    m_device->SetIndices(d3d ? d3d->GetD3DBuffer() : nullptr);
}

void CRenderSysD3D::SetLighting(bool on)
{
    if (m_device)
        m_device->SetRenderState(D3DRS_LIGHTING, on ? 1 : 0);
}

void CRenderSysD3D::SetSamplerState(std::uint32_t stage, std::int32_t samplerCode, std::int32_t filterCode)
{
    if (m_device)
        m_device->SetSamplerState(stage, D3DSAMPLERSTATETYPE(MapSamplerCode(samplerCode)), MapFilterCode(filterCode));
}

// Indices from maxActiveLights up are ignored: with a limit of 8, lights 0 to 7 get through. A
// limit of 0 is taken as no limit. A null light switches the index off.
void CRenderSysD3D::SetLight(std::uint32_t index, const SSceneLight* light)
{
    if (!m_device || (m_caps.maxActiveLights != 0 && index >= m_caps.maxActiveLights))
        return;
    if (!light) {
        m_device->LightEnable(index, false);
        return;
    }
    D3DLIGHT9 l;
    l.Diffuse = light->diffuse;
    l.Specular = light->specular;
    // Lights add no ambient part of their own; ambient light comes from the render state that
    // SetAmbient sets.
    l.Ambient = {0, 0, 0, 0};
    // A directional light has neither position nor range, so only its direction is copied. The
    // cone values further down matter to a spot light alone.
    if (light->kind == 1) {
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Direction = light->direction;
    } else {
        l.Type = light->kind == 2 ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
        l.Position = light->position;
        l.Direction = light->direction;
        l.Range = light->range;
        l.Attenuation0 = light->attenuation0;
        l.Attenuation1 = light->attenuation1;
        l.Attenuation2 = light->attenuation2;
        if (light->kind == 2) {
            l.Falloff = light->falloff;
            l.Theta = light->theta;
            l.Phi = light->phi;
        }
    }
    m_device->SetLight(index, l);
    m_device->LightEnable(index, true);
}

// Packs the bytes as ARGB with full alpha: 0x20, 0x40 and 0x60 give 0xFF204060. Adding works like
// a bitwise or, as the bytes don't overlap.
void CRenderSysD3D::SetAmbient(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (m_device)
        m_device->SetRenderState(D3DRS_AMBIENT, 0xFF000000u + (std::uint32_t(red) << 16) + (green << 8) + blue);
}

// ONE and ZERO means the drawing simply replaces the target, so blending is turned off instead,
// and the old factors stay set but unused.
void CRenderSysD3D::SetBlend(std::int32_t source, std::int32_t dest)
{
    if (!m_device)
        return;
    if (source == kBlendOne && dest == kBlendZero) {
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        return;
    }
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_SRCBLEND, MapBlendCode(source));
    m_device->SetRenderState(D3DRS_DESTBLEND, MapBlendCode(dest));
}

// With the test off Direct3D writes no depth either, whatever the second argument says. To write
// without testing, keep the test on with a compare function that passes.
void CRenderSysD3D::SetDepth(bool test, bool write)
{
    if (!m_device)
        return;
    m_device->SetRenderState(D3DRS_ZENABLE, test ? 1 : 0);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, write ? 1 : 0);
}

// Direct3D 9 reads this state as the bits of a float, and the value goes through unconverted, so
// callers pass a float's bit pattern.
void CRenderSysD3D::SetDepthBias(std::uint32_t value)
{
    if (m_device)
        m_device->SetRenderState(D3DRS_DEPTHBIAS, value);
}

// A test that lets every pixel through is the same as none, so kCmpAlways switches it off and
// leaves reference and function as they were.
void CRenderSysD3D::SetAlphaTest(std::int32_t compare, std::uint32_t reference)
{
    if (!m_device)
        return;
    if (compare == kCmpAlways) {
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        return;
    }
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    m_device->SetRenderState(D3DRS_ALPHAREF, reference);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, MapCompareCode(compare));
}

void CRenderSysD3D::SetCullMode(std::int32_t cull)
{
    if (m_device)
        m_device->SetRenderState(D3DRS_CULLMODE, MapCullCode(cull));
}

void CRenderSysD3D::SetNormalizeNormals(bool on)
{
    if (m_device)
        m_device->SetRenderState(D3DRS_NORMALIZENORMALS, on ? 1 : 0);
}

void CRenderSysD3D::SetTextureAddress(std::uint32_t stage, std::int32_t address)
{
    if (!m_device)
        return;
    const std::uint32_t mode = MapAddressCode(address);
    m_device->SetSamplerState(stage, D3DSAMP_ADDRESSU, mode);
    m_device->SetSamplerState(stage, D3DSAMP_ADDRESSV, mode);
    m_device->SetSamplerState(stage, D3DSAMP_ADDRESSW, mode);
}

// Reads the front buffer, which holds the whole display and not just the window; that is why the
// surface has the size of the display mode. Direct3D demands a system memory surface in A8R8G8B8
// for it.
bool CRenderSysD3D::WriteScreenToFile(const std::string& path)
{
    // Every failure here is logged and the screenshot skipped: a picture that
    // cannot be saved must not end the game.
    if (!m_device)
        return false;
    D3DDISPLAYMODE mode;
    D3DRESULT r = m_device->GetDisplayMode(0, mode);
    if (Failed(r)) {
        LOG_EVENT(2, ("Can't get display mode!\n" + D3DErrorText(r)).c_str());
        return false;
    }
    std::shared_ptr<platform::D3D9Surface> surface;
    r = m_device->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, surface);
    if (Failed(r)) {
        LOG_EVENT(2, ("Cannot create offscreen buffer 1\n" + D3DErrorText(r) + "!").c_str());
        return false;
    }
    r = m_device->GetFrontBufferData(0, surface);
    if (Failed(r)) {
        LOG_EVENT(2, ("Can't get front buffer\n" + D3DErrorText(r) + "!").c_str());
        return false;
    }
    // The part after the last dot picks the encoder, whatever its case: "shot.v2.JPG" is saved as
    // JPEG, while "jpeg" is refused.
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) {
        LOG_EVENT(2, ("Unable to determine image type for " + path).c_str());
        return false;
    }
    const std::string ext = gbk::ToLowerAscii(path.substr(dot + 1));
    if (ext != "bmp" && ext != "jpg" && ext != "png") {
        LOG_EVENT(2, "Unable to save image of this type");
        return false;
    }
    platform::Image image;
    image.width = mode.Width;
    image.height = mode.Height;
    image.pixels.resize(std::size_t(mode.Width) * mode.Height);
    D3DLOCKED_RECT locked;
    surface->LockRect(locked, nullptr, 0);
    std::memcpy(image.pixels.data(), locked.pBits, image.pixels.size() * 4);
    surface->UnlockRect();
    const std::vector<std::uint8_t> bytes = ext == "bmp"   ? platform::EncodeBmp(image)
                                            : ext == "jpg" ? platform::EncodeJpeg(image)
                                                           : platform::EncodePng(image);
    // An empty result from the encoder counts as a failure. The path is GBK inside the program and
    // is turned into UTF-8 for the file system.
    if (bytes.empty() || !platform::WriteFileAtomic(gbk::ToUtf8(path), bytes)) {
        LOG_EVENT(2, "Can't write screen to file!\n");
        return false;
    }
    return true;
}

// Draws whatever texture is on stage 0 over width x height pixels of the current target. The
// caller sets texture and target and makes sure there is a device.
void CRenderSysD3D::DrawFullScreenQuad(std::uint32_t width, std::uint32_t height)
{
    // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
    // line texels up with pixels: a width of 800 spans -0.5 to 799.5. Without the shift a
    // same-size copy would blur.
    const float w = float(width), h = float(height);
    const SVertexScreenTexQuad quad = {{{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                        {w - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                        {-0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                        {w - 0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}}};
    // 0x144 is XYZRHW, diffuse colour and one texture coordinate set, matching the fields filled
    // above.
    m_device->SetFVF(0x144);
    // In Direct3D 9 this call leaves stream 0 unset, so a vertex buffer has to be bound again
    // before the next buffered draw.
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.v, sizeof(quad.v[0]));
}

void CRenderSysD3D::CopyFrmBufToTexture(TextureHandle handle)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const auto texture = textures ? textures->GetD3DTexture(handle) : nullptr;
    if (!m_device || !texture)
        return;
    const auto level = texture->GetSurfaceLevel(0);
    if (m_standIn) {
        std::shared_ptr<platform::D3D9Surface> oldTarget, oldDepth;
        m_device->GetRenderTarget(0, oldTarget);
        m_device->GetDepthStencilSurface(oldDepth);
        m_device->SetRenderTarget(0, level);
        // The depth buffer is taken off because Direct3D wants it at least as large as the target,
        // which the texture may exceed. The quad needs no depth.
        m_device->SetDepthStencilSurface(nullptr);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        m_device->SetTexture(0, m_standIn);
        D3DSURFACE_DESC desc;
        level->GetDesc(desc);
        DrawFullScreenQuad(desc.Width, desc.Height);
        if (Failed(m_device->SetRenderTarget(0, oldTarget)))
            LOG_EVENT(2, kNoTargetBack);
        if (Failed(m_device->SetDepthStencilSurface(oldDepth)))
            LOG_EVENT(2, kNoDepthBack);
        return;
    }
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);
    m_device->StretchRect(back, nullptr, level, nullptr, D3DTEXF_LINEAR);
}

std::shared_ptr<platform::D3D9Texture> CRenderSysD3D::CreateStandInBackbuffer(std::uint32_t width,
                                                                              std::uint32_t height, D3DFORMAT format)
{
    if (width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight) {
        LOG_EVENT(2, kTooLarge);
        return nullptr;
    }
    // Without the flag, both sides are cut to powers of two: 800 x 600 becomes 512 x 512, and the
    // picture is scaled on its way in and out.
    if (!m_caps.nonPow2Conditional) {
        width = PowerOfTwoBelow(width);
        height = PowerOfTwoBelow(height);
    }
    std::shared_ptr<platform::D3D9Texture> texture;
    // Render targets have to live in the default pool, which is why RestoreLostDevice drops this
    // texture before a reset.
    if (!m_device ||
        Failed(m_device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, texture))) {
        LOG_EVENT(2, kNoStandIn);
        return nullptr;
    }
    return texture;
}

void CRenderSysD3D::AcquireStandInBackbuffer()
{
    if (m_standIn) {
        ++m_extraHolders;
        return;
    }
    if (s_directCopy || !m_device)
        return;
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);
    D3DSURFACE_DESC desc;
    back->GetDesc(desc);
    // Replaces a possible D3DFMT_UNKNOWN with the format the device really chose, which later
    // resets then use.
    m_params.BackBufferFormat = desc.Format;
    m_standIn = CreateStandInBackbuffer(desc.Width, desc.Height, desc.Format);
    if (m_standIn && m_caps.stretchFromTextures) {
        if (!Failed(m_device->StretchRect(back, nullptr, m_standIn->GetSurfaceLevel(0), nullptr, D3DTEXF_LINEAR))) {
            s_directCopy = true;
            m_standIn.reset();
        }
    }
}

// Counts down the extra holders first; the texture goes with the last one. After three acquires,
// two releases bring the count to 0 and the third frees it.
void CRenderSysD3D::ReleaseStandInBackbuffer()
{
    if (m_extraHolders > 0) {
        --m_extraHolders;
        return;
    }
    m_standIn.reset();
}

namespace {

// Makes `target` the render target with a viewport of its whole size.
D3DSURFACE_DESC RenderInto(platform::D3D9Device& device, const std::shared_ptr<platform::D3D9Surface>& target)
{
    device.SetRenderTarget(0, target);
    D3DSURFACE_DESC desc;
    target->GetDesc(desc);
    D3DVIEWPORT9 vp;
    device.GetViewport(vp);
    // Only width and height are adjusted; the viewport's origin and depth range stay as the device
    // reports them.
    if (vp.Width != desc.Width || vp.Height != desc.Height) {
        vp.Width = desc.Width;
        vp.Height = desc.Height;
        device.SetViewport(vp);
    }
    return desc;
}

} // namespace

void CRenderSysD3D::BeginRenderToStandIn()
{
    if (!m_standIn || !m_device)
        return;
    RenderInto(*m_device, m_standIn->GetSurfaceLevel(0));
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
}

void CRenderSysD3D::EndRenderToStandIn()
{
    if (!m_standIn || !m_device)
        return;
    std::shared_ptr<platform::D3D9Surface> back;
    m_device->GetBackBuffer(back);
    const D3DSURFACE_DESC desc = RenderInto(*m_device, back);
    // The quad lies at depth 0 and would otherwise leave the nearest value across the depth
    // buffer. Writing is switched on afterwards whatever it was before.
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    m_device->SetTexture(0, m_standIn);
    DrawFullScreenQuad(desc.Width, desc.Height);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

void CRenderSysD3D::SetClipPlane(std::uint32_t index, const float plane[4])
{
    if (m_device)
        m_device->SetClipPlane(index, plane);
}

// One bit per plane: a mask of 3 enables planes 0 and 1, and 0 turns clipping planes off.
void CRenderSysD3D::SetClipPlaneEnable(std::uint32_t mask)
{
    if (m_device)
        m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, mask);
}

D3DRESULT CRenderSysD3D::GetRenderTarget(std::uint32_t index, std::shared_ptr<platform::D3D9Surface>& surface)
{
    return m_device ? m_device->GetRenderTarget(index, surface) : D3DERR_INVALIDCALL;
}

void CRenderSysD3D::SetRenderTarget(std::uint32_t index, std::shared_ptr<platform::D3D9Surface> surface)
{
    if (m_device)
        m_device->SetRenderTarget(index, std::move(surface));
}

void CRenderSysD3D::SetBlendOp(std::int32_t code)
{
    if (m_device)
        m_device->SetRenderState(D3DRS_BLENDOP, MapBlendOpCode(code));
}

void DrawScreenQuad(float left, float top, float right, float bottom, D3DCOLOR colour, TextureHandle texture,
                    float u, float v)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = render ? render->GetDevice() : nullptr;
    if (!device || !buffers)
        return;
    // The quad is appended to a shared dynamic buffer; LockAppend sets first to the position of
    // its four vertices, and DrawPrimitive starts there. If there is no buffer or no lock, nothing
    // is drawn.
    CHwVtxBufferD3D* vb = buffers->GetDynamicVB(SVertexScreenTex::s_format);
    std::uint32_t first = 0;
    auto* quad = vb ? static_cast<SVertexScreenTex*>(vb->LockAppend(first, 4)) : nullptr;
    if (!quad)
        return;
    quad[0] = {left, top, 0, 1.0f, colour, 0, 0};
    quad[1] = {right, top, 0, 1.0f, colour, u, 0};
    quad[2] = {left, bottom, 0, 1.0f, colour, 0, v};
    quad[3] = {right, bottom, 0, 1.0f, colour, u, v};
    // The buffer must be unlocked before the device draws from it.
    vb->Unlock();
    render->SetTexture(0, texture);
    render->SetVertexBuffer(0, vb);
    device->SetFVF(VertexFormatTable::Get(SVertexScreenTex::s_format).fvf);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

// Opens and closes its own scene, and Direct3D scenes can't nest, so call it only outside
// BeginScene and EndScene. BeginScene clears the target, so the area around the rectangle comes
// out as colour 0.
void DrawPicturePresented(TextureHandle picture, float left, float top, float right, float bottom)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!render || !render->GetDevice() || !textures || !CHwBufferMgr::GetInstance())
        return;
    const std::uint32_t texWidth = textures->GetTexWidth(picture), texHeight = textures->GetTexHeight(picture);
    // A texture can be larger than the picture in it, so the coordinates stop at the picture's
    // edge: 800 pixels in a texture 1024 wide give u = 0.78125. A size of 0 falls back to 1, which
    // also avoids dividing by zero.
    const float u = texWidth ? float(textures->GetPicWidth(picture)) / float(texWidth) : 1.0f;
    const float v = texHeight ? float(textures->GetPicHeight(picture)) / float(texHeight) : 1.0f;
    render->SetWorldMatrix(D3DXMATRIX());
    render->SetLighting(false);
    if (!render->BeginScene())
        return;
    DrawScreenQuad(left, top, right, bottom, 0xFFFFFFFF, picture, u, v);
    render->EndScene();
    render->SwapBuffers();
}
