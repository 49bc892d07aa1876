/*
 * The render system: owns the device and the managers of buffers, state
 * blocks and textures, turns the engine's small state codes into device
 * values, keeps the optional stand-in for the back buffer, copies the frame
 * into textures and writes screenshots. Main thread only, apart from what
 * the texture manager allows. The device is never lost, but the lost-device
 * and reset-failed protocol stays in place for the screens that use it. A
 * screenshot that cannot be written is logged and skipped.
 */
#pragma once

#include "System/Singleton.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3D9Device.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Window;
}
class CHwBufferMgrD3D;
class CRenderStateBatchMgrD3D;
class CTextureMgrD3D;
class CHwVtxBuffer;
class CHwIdxBuffer;

// Engine codes for render states.
enum : std::int32_t {
    kBlendZero = 0, kBlendOne, kBlendSrcColor, kBlendInvSrcColor, kBlendSrcAlpha, kBlendInvSrcAlpha,
    kBlendDestAlpha, kBlendInvDestAlpha, kBlendDestColor, kBlendInvDestColor
};
enum : std::int32_t { kCmpNever = 0, kCmpAlways, kCmpLess, kCmpLessEqual, kCmpEqual, kCmpNotEqual, kCmpGreaterEqual, kCmpGreater };
enum : std::int32_t { kCullNone = 0, kCullCW, kCullCCW };
enum : std::int32_t { kAddressWrap = 0, kAddressMirror, kAddressClamp };
enum : std::int32_t { kSamplerMin = 0, kSamplerMag, kSamplerMip };
enum : std::int32_t { kFilterNone = 0, kFilterPoint, kFilterLinear, kFilterAnisotropic };

std::uint32_t MapBlendCode(std::int32_t code);
std::uint32_t MapCompareCode(std::int32_t code);
std::uint32_t MapCullCode(std::int32_t code);
std::uint32_t MapAddressCode(std::int32_t code);
std::uint32_t MapSamplerCode(std::int32_t code);
std::uint32_t MapFilterCode(std::int32_t code);
std::uint32_t MapBlendOpCode(std::int32_t code);
// The largest power of two not above n (1 for n up to 1).
std::uint32_t PowerOfTwoBelow(std::uint32_t n);

// A light as the scene hands it over: kind 1 directional, 2 spot, other
// point.
struct SSceneLight {
    std::int32_t kind = 1;
    D3DCOLORVALUE diffuse, specular;
    D3DVECTOR position, direction;
    float range = 0, falloff = 0, attenuation0 = 1, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

struct SRenderCaps {
    std::uint32_t maxTextureWidth = 0;
    std::uint32_t maxTextureHeight = 0;
    std::uint32_t maxSimultaneousTextures = 0;
    std::uint32_t maxActiveLights = 0;
    std::uint32_t vertexProcessingLimit = 0;
    bool nonPow2Conditional = false;
    bool stretchFromTextures = false;
    bool hardwareTnL = false;
    bool pureDevice = false;
};

class CRenderSysD3D : public TSingleton<CRenderSysD3D> {
public:
    CRenderSysD3D();
    virtual ~CRenderSysD3D();
    virtual platform::D3D9Device* GetDevice() { return m_device.get(); }
    // On the main window, with the size and mode of the settings.
    virtual void Initialize();
    virtual void Shutdown();
    virtual D3DRESULT SwapBuffers();
    // False: skip this frame's drawing.
    virtual bool BeginScene();
    virtual void EndScene();
    virtual void Set2DProjection();
    virtual void EnableLighting();
    virtual void SetTexture(std::uint32_t stage, TextureHandle handle);
    virtual void SetWorldMatrix(const D3DXMATRIX& m);
    virtual void SetViewMatrix(const D3DXMATRIX& m);
    virtual void SetProjectionMatrix(const D3DXMATRIX* m);
    virtual void SetViewport(const D3DVIEWPORT9& viewport);
    virtual void Clear(std::uint32_t flags, D3DCOLOR colour, float z, std::uint32_t stencil = 0);
    virtual void SetVertexBuffer(std::uint32_t stream, CHwVtxBuffer* buffer);
    virtual void SetIndexBuffer(CHwIdxBuffer* buffer);
    virtual void SetLighting(bool on);
    virtual void SetSamplerState(std::uint32_t stage, std::int32_t samplerCode, std::int32_t filterCode);
    virtual void SetLight(std::uint32_t index, const SSceneLight* light);
    virtual void SetAmbient(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    virtual void SetBlend(std::int32_t source, std::int32_t dest);
    virtual void SetDepth(bool test, bool write);
    virtual void SetDepthBias(std::uint32_t value);
    virtual void SetAlphaTest(std::int32_t compare, std::uint32_t reference);
    virtual void SetCullMode(std::int32_t cull);
    virtual void SetNormalizeNormals(bool on);
    virtual void SetTextureAddress(std::uint32_t stage, std::int32_t address);
    virtual const SRenderCaps& GetCaps() const { return m_caps; }
    // False (logged) when the screenshot could not be written.
    virtual bool WriteScreenToFile(const std::string& path);
    virtual void CopyFrmBufToTexture(TextureHandle handle);
    virtual void AcquireStandInBackbuffer();
    virtual void ReleaseStandInBackbuffer();
    virtual void BeginRenderToStandIn();
    virtual void EndRenderToStandIn();
    virtual void SetClipPlane(std::uint32_t index, const float plane[4]);
    virtual void SetClipPlaneEnable(std::uint32_t mask);
    virtual D3DRESULT GetRenderTarget(std::uint32_t index, std::shared_ptr<platform::D3D9Surface>& surface);
    virtual void SetRenderTarget(std::uint32_t index, std::shared_ptr<platform::D3D9Surface> surface);
    virtual void SetBlendOp(std::int32_t code);
    virtual bool HasResetFailed() const { return m_resetFailed; }
    virtual void SetResetFailed(bool failed) { m_resetFailed = failed; }
    virtual D3DRESULT RestoreLostDevice();
    // Whether the device was reset since the last call; the call clears it.
    virtual bool TakeResetFlag();
    // Blending then adds the drawing's alpha to the target's (ONE, ONE), so
    // a picture drawn over a clear of alpha 0 keeps its coverage in alpha.
    virtual void SetSeparateAlphaBlend(bool on);
    // Run before the device's resources are released for a reset and after
    // they are made again: the holders of render targets of their own.
    void SetResetHooks(std::function<void()> before, std::function<void()> after);

    // The body of Initialize on a given window.
    void InitializeOn(platform::Window& window, std::uint32_t width, std::uint32_t height, bool windowed);
    void DetectCapabilities();
    std::shared_ptr<platform::D3D9Texture> CreateStandInBackbuffer(std::uint32_t width, std::uint32_t height,
                                                                   D3DFORMAT format);
    void SetDefaultStates();

    bool IsReady() const { return m_device != nullptr; }
    bool IsDeviceLost() const { return m_deviceLost; }
    const std::shared_ptr<platform::D3D9Texture>& GetStandIn() const { return m_standIn; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_params; }
    static bool IsDirectCopy() { return s_directCopy; }
    static void ResetDirectCopyForTesting() { s_directCopy = false; }

private:
    void DrawFullScreenQuad(std::uint32_t width, std::uint32_t height);

    std::unique_ptr<platform::D3D9> m_d3d;
    std::unique_ptr<platform::D3D9Device> m_device;
    CHwBufferMgrD3D* m_bufferMgr = nullptr;
    CRenderStateBatchMgrD3D* m_blockMgr = nullptr;
    CTextureMgrD3D* m_textureMgr = nullptr;
    D3DPRESENT_PARAMETERS m_params;
    SRenderCaps m_caps;
    bool m_deviceLost = false;
    bool m_resetFailed = false;
    bool m_wasReset = false;
    std::function<void()> m_beforeReset, m_afterReset;
    std::shared_ptr<platform::D3D9Texture> m_standIn;
    std::uint32_t m_extraHolders = 0;
    platform::Window* m_window = nullptr;

    static inline bool s_directCopy = false;
};

// One screen quad (pre-transformed, its corners on the given pixels) from
// the shared dynamic buffer, with the texture over [0, u] x [0, v], or
// untextured for texture 0. The other states are the caller's.
void DrawScreenQuad(float left, float top, float right, float bottom, D3DCOLOR colour, TextureHandle texture,
                    float u, float v);
// A picture in a scene of its own, over the rectangle, and presented at
// once, outside the frame: the logo and the screens' loading pictures.
void DrawPicturePresented(TextureHandle picture, float left, float top, float right, float bottom);
