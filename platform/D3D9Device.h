/*
 * A device with Direct3D 9's model drawn through OpenGL 3.3 core: textures,
 * surfaces, vertex and index buffers, state blocks, render, texture-stage and
 * sampler states, transforms, lights, material, viewport, render targets,
 * clear, present and screen capture. One GLSL program emulates the fixed-
 * function stages the engine uses (two texture stages with the usual
 * operations, alpha test, lights and material, texture transforms, user clip
 * planes). The caps report no vertex-blend matrices, so blended vertices
 * (D3DRS_VERTEXBLEND with XYZB formats) are blended on the CPU.
 *
 * Direct3D's conventions hold at this interface: left-handed row-vector
 * matrices, clip z from 0 to w, ARGB colours, clockwise front faces, pixel
 * centres on integer coordinates, texture rows top-down. The mapping to GL
 * stays inside the device.
 *
 * Every texture and buffer keeps its bytes on the CPU. The GL object is made
 * or refreshed on the device's thread (the one that created it) when the
 * resource is first drawn after a change, so other threads may create, lock
 * and fill resources; a lock is a plain memory write guarded by the
 * resource's own mutex. Render-target contents live in GL only. There is no
 * lost device: TestCooperativeLevel always succeeds and Reset only resizes.
 */
#pragma once

#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class Window;
class D3D9Device;
struct Image;
struct DxtPicture;

// Bytes per texel of a plain format; 0 for formats a texture cannot hold
// texel by texel.
std::uint32_t BytesPerTexel(D3DFORMAT format);
// Bytes per 4x4 block of a block-compressed format (DXT1 8, DXT3 and DXT5
// 16); 0 for the others.
std::uint32_t BlockBytes(D3DFORMAT format);

class D3D9Texture : public std::enable_shared_from_this<D3D9Texture> {
public:
    // Levels 0 make the whole chain. Render targets (D3DUSAGE_RENDERTARGET)
    // must be in the default pool and have one level.
    static std::shared_ptr<D3D9Texture> Create(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                               std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                               D3DRESULT* result = nullptr);
    ~D3D9Texture();
    D3D9Texture(const D3D9Texture&) = delete;
    D3D9Texture& operator=(const D3D9Texture&) = delete;

    std::uint32_t GetLevelCount() const { return static_cast<std::uint32_t>(m_levels.size()); }
    D3DRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC& desc) const;
    // Locks a level's CPU texels (the whole level, or `rect`). Render
    // targets cannot be locked. A block format locks whole blocks: the rect's
    // sides are on multiples of 4 (or the level's edge) and the pitch is a
    // row of blocks.
    D3DRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT& locked, const RECT* rect, std::uint32_t flags);
    D3DRESULT UnlockRect(std::uint32_t level);
    std::shared_ptr<class D3D9Surface> GetSurfaceLevel(std::uint32_t level);

    // Writes a picture into the top-left of level 0 converted to the
    // texture's format; the texels it does not cover become transparent
    // black. Lower levels are made from it when the texture has them. Block
    // formats are not compressed here: they are filled by FillFromBlocks or
    // LockRect, and this leaves them as they are.
    void FillFromImage(const Image& image);
    // Copies a DXT picture's blocks, level by level, into the top-left of
    // the texture's levels; the blocks it does not cover become transparent
    // black. False, with nothing written, when the kinds differ or the
    // picture has fewer levels than the texture.
    bool FillFromBlocks(const DxtPicture& picture);

    bool IsRenderTarget() const { return (m_usage & D3DUSAGE_RENDERTARGET) != 0; }
    std::uint32_t GetUploadCount() const { return m_uploads; }

private:
    D3D9Texture() = default;
    friend class D3D9Device;
    friend class D3D9Surface;

    struct Level {
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint8_t> bytes;
        std::uint32_t dirtyTop = 0, dirtyBottom = 0; // rows to upload
        std::uint32_t lockTop = 0, lockBottom = 0;   // rows of the open lock
        bool locked = false;
    };
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    std::uint32_t m_usage = 0;
    D3DPOOL m_pool = D3DPOOL_DEFAULT;
    std::vector<Level> m_levels;
    mutable std::mutex m_mutex;

    // GL side, touched on the device's thread only.
    std::uint32_t m_glGeneration = 0;
    std::uint32_t m_glTexture = 0;
    std::uint32_t m_glFramebuffer = 0;
    std::uint32_t m_glFramebufferDepth = 0; // the device's depth buffer serial attached, 0 none
    std::uint64_t m_glDrawnFrame = 0; // the device's frame of the last draw that sampled it
    std::uint32_t m_uploads = 0;
};

class D3D9Surface {
public:
    enum class Kind { TextureLevel, BackBuffer, DepthStencil, Offscreen };
    ~D3D9Surface();
    D3DRESULT GetDesc(D3DSURFACE_DESC& desc) const;
    // Offscreen plain surfaces only.
    D3DRESULT LockRect(D3DLOCKED_RECT& locked, const RECT* rect, std::uint32_t flags);
    D3DRESULT UnlockRect();
    Kind GetKind() const { return m_kind; }
    const std::shared_ptr<D3D9Texture>& GetTexture() const { return m_texture; }

private:
    D3D9Surface() = default;
    friend class D3D9Device;
    friend class D3D9Texture;
    Kind m_kind = Kind::Offscreen;
    std::shared_ptr<D3D9Texture> m_texture; // TextureLevel
    std::uint32_t m_level = 0;
    D3DSURFACE_DESC m_desc;
    std::vector<std::uint8_t> m_bytes; // Offscreen
};

class D3D9Buffer {
public:
    // format: D3DFMT_INDEX16 / INDEX32 for index buffers, D3DFMT_UNKNOWN
    // for vertex buffers.
    static std::shared_ptr<D3D9Buffer> Create(bool index, std::uint32_t bytes, std::uint32_t usage, D3DFORMAT format,
                                              D3DPOOL pool, D3DRESULT* result = nullptr);
    ~D3D9Buffer();
    D3D9Buffer(const D3D9Buffer&) = delete;
    D3D9Buffer& operator=(const D3D9Buffer&) = delete;
    // size 0 locks from offset to the end.
    D3DRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    D3DRESULT Unlock();
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::uint32_t GetUsage() const { return m_usage; }
    D3DPOOL GetPool() const { return m_pool; }
    D3DFORMAT GetFormat() const { return m_format; }
    bool IsIndex() const { return m_index; }
    std::uint32_t GetUploadCount() const { return m_uploads; }

private:
    D3D9Buffer() = default;
    friend class D3D9Device;
    bool m_index = false;
    std::uint32_t m_usage = 0;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DPOOL m_pool = D3DPOOL_DEFAULT;
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_dirtyBegin = 0, m_dirtyEnd = 0;
    std::uint32_t m_lockBegin = 0, m_lockEnd = 0;
    std::uint32_t m_lockFlags = 0;
    // Since the last upload: a lock discarded the contents, or a lock gave
    // no promise to leave alone what queued draws read.
    bool m_discarded = false, m_mayOverwrite = false;
    bool m_locked = false;
    std::mutex m_mutex;
    std::uint32_t m_glGeneration = 0;
    std::uint32_t m_glBuffer = 0;
    std::uint32_t m_glSize = 0;
    std::uint32_t m_uploads = 0;
};

// Everything a state block can hold.
struct D3D9State {
    static constexpr int kStages = 8;
    static constexpr int kLights = 8;
    static constexpr int kClipPlanes = 6;
    std::array<std::uint32_t, kRenderStateCount> renderStates{};
    std::array<std::array<std::uint32_t, kStageStateCount>, kStages> stageStates{};
    std::array<std::array<std::uint32_t, kSamplerStateCount>, kStages> samplerStates{};
    std::array<std::shared_ptr<D3D9Texture>, kStages> textures;
    D3DXMATRIX world, view, projection;
    std::array<D3DXMATRIX, kStages> textureTransforms;
    std::array<D3DLIGHT9, kLights> lights;
    std::array<bool, kLights> lightEnabled{};
    D3DMATERIAL9 material;
    D3DVIEWPORT9 viewport;
    std::array<std::array<float, 4>, kClipPlanes> clipPlanes{};
    std::uint32_t fvf = 0;
    std::shared_ptr<D3D9Buffer> stream;
    std::uint32_t streamOffset = 0, streamStride = 0;
    std::shared_ptr<D3D9Buffer> indices;
};

class D3D9StateBlock {
public:
    // Takes the device's current values of the block's states.
    D3DRESULT Capture();
    // Imposes the block's values on the device.
    D3DRESULT Apply();
    std::size_t StateCount() const { return m_keys.size(); }

private:
    friend class D3D9Device;
    explicit D3D9StateBlock(D3D9Device* device) : m_device(device) {}
    D3D9Device* m_device;
    std::vector<std::uint32_t> m_keys; // in first-set order, each once
    D3D9State m_values;
};

struct D3D9Counters {
    std::uint64_t draws = 0;
    std::uint64_t textureUploads = 0;
    std::uint64_t bufferUploads = 0;
    std::uint64_t stateChanges = 0; // Set* calls that changed a value
    std::uint64_t blendedVertices = 0; // vertices blended on the CPU
    std::uint64_t compressedUploads = 0; // texture uploads that reached GL as DXT blocks
    std::uint64_t streamStorages = 0; // storage the streaming buffer took: its first, then when a draw did not fit
    std::uint64_t textureRenames = 0; // rewrites given new storage because the frame being drawn still samples the old
    std::uint64_t modulateDraws = 0; // draws the narrow program filled (texture times diffuse, one stage)
    std::uint64_t uploadFlushes = 0; // flushes of the draws queued before a large texture's upload
};

class D3D9Device {
public:
    ~D3D9Device();
    D3D9Device(const D3D9Device&) = delete;
    D3D9Device& operator=(const D3D9Device&) = delete;

    D3DRESULT TestCooperativeLevel() const { return D3D_OK; }
    D3DRESULT Reset(const D3DPRESENT_PARAMETERS& params);
    D3DRESULT Present();
    D3DRESULT BeginScene();
    D3DRESULT EndScene();
    // count/rects 0: the whole viewport.
    D3DRESULT Clear(std::uint32_t count, const RECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                    std::uint32_t stencil);
    void GetDeviceCaps(D3DCAPS9& caps) const { caps = m_caps; }
    D3DRESULT GetDisplayMode(std::uint32_t swapChain, D3DDISPLAYMODE& mode) const;

    D3DRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value);
    std::uint32_t GetRenderState(D3DRENDERSTATETYPE state) const;
    D3DRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value);
    std::uint32_t GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type) const;
    D3DRESULT SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value);
    std::uint32_t GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type) const;
    D3DRESULT SetTexture(std::uint32_t stage, std::shared_ptr<D3D9Texture> texture);
    D3D9Texture* GetTexture(std::uint32_t stage) const;
    D3DRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX& m);
    D3DRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DXMATRIX& m) const;
    D3DRESULT SetViewport(const D3DVIEWPORT9& viewport);
    D3DRESULT GetViewport(D3DVIEWPORT9& viewport) const;
    D3DRESULT SetLight(std::uint32_t index, const D3DLIGHT9& light);
    D3DRESULT LightEnable(std::uint32_t index, bool enable);
    D3DRESULT SetMaterial(const D3DMATERIAL9& material);
    D3DRESULT SetClipPlane(std::uint32_t index, const float plane[4]);
    D3DRESULT SetFVF(std::uint32_t fvf);
    D3DRESULT SetStreamSource(std::uint32_t stream, std::shared_ptr<D3D9Buffer> buffer, std::uint32_t offset,
                              std::uint32_t stride);
    D3DRESULT SetIndices(std::shared_ptr<D3D9Buffer> buffer);
    D3DRESULT SetSoftwareVertexProcessing(bool software);

    D3DRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount);
    D3DRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t minIndex,
                                   std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t primitiveCount);
    D3DRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount, const void* vertices,
                              std::uint32_t stride);

    D3DRESULT BeginStateBlock();
    D3DRESULT EndStateBlock(std::unique_ptr<D3D9StateBlock>& block);

    D3DRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            D3DFORMAT format, D3DPOOL pool, std::shared_ptr<D3D9Texture>& texture);
    D3DRESULT CreateVertexBuffer(std::uint32_t bytes, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                                 std::shared_ptr<D3D9Buffer>& buffer);
    D3DRESULT CreateIndexBuffer(std::uint32_t bytes, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                std::shared_ptr<D3D9Buffer>& buffer);
    D3DRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                          std::shared_ptr<D3D9Surface>& surface);

    D3DRESULT GetBackBuffer(std::shared_ptr<D3D9Surface>& surface);
    D3DRESULT GetRenderTarget(std::uint32_t index, std::shared_ptr<D3D9Surface>& surface);
    D3DRESULT SetRenderTarget(std::uint32_t index, std::shared_ptr<D3D9Surface> surface);
    D3DRESULT GetDepthStencilSurface(std::shared_ptr<D3D9Surface>& surface);
    D3DRESULT SetDepthStencilSurface(std::shared_ptr<D3D9Surface> surface);
    // Back buffer or render-target texture into a render-target texture.
    D3DRESULT StretchRect(const std::shared_ptr<D3D9Surface>& source, const RECT* sourceRect,
                          const std::shared_ptr<D3D9Surface>& dest, const RECT* destRect, D3DTEXTUREFILTERTYPE filter);
    // A render target (the back buffer or a render-target texture level)
    // into a system-memory surface (offscreen plain or a texture level) of
    // its size and format, rows top-down.
    D3DRESULT GetRenderTargetData(const std::shared_ptr<D3D9Surface>& renderTarget,
                                  const std::shared_ptr<D3D9Surface>& dest);
    // The last presented picture into an A8R8G8B8 offscreen surface of the
    // back buffer's size.
    D3DRESULT GetFrontBufferData(std::uint32_t swapChain, const std::shared_ptr<D3D9Surface>& dest);
    // The current render target's pixels (for tests and captures), ARGB, rows
    // top-down.
    bool ReadRenderTarget(Image& out);

    // DXT textures stay compressed in GL (the driver has S3TC); otherwise
    // each upload decompresses the blocks it sends.
    bool KeepsDxtCompressed() const { return m_s3tc; }
    // The back buffer is the window's own framebuffer when the window's
    // drawable has the back buffer's size and at least its colour, depth and
    // stencil bits: Present is then a swap. Otherwise it is a texture that
    // Present stretches onto the window.
    bool BackBufferIsWindow() const { return m_backIsWindow; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_params; }
    const D3D9Counters& GetCounters() const { return m_counters; }
    // Changes whenever the GL objects behind the resources are made anew,
    // which leaves render targets without their pictures.
    std::uint32_t GetGeneration() const { return m_generation; }
    std::uint32_t GetBehaviourFlags() const { return m_behaviour; }
    bool IsSoftwareVertexProcessing() const { return m_software; }

private:
    friend class D3D9;
    friend class D3D9StateBlock;
    D3D9Device() = default;
    bool Init(Window& window, std::uint32_t behaviour, const D3DPRESENT_PARAMETERS& params);
    // Makes the back buffers' GL side and, unless `keepSurfaces`, new
    // back-buffer and depth surfaces that become the targets.
    bool CreateBackBuffers(bool keepSurfaces = false);
    void DestroyBackBuffers();
    bool WindowCanHoldBackBuffer();
    bool IsWindow(const D3D9Surface& surface) const
    {
        return m_backIsWindow && surface.m_kind == D3D9Surface::Kind::BackBuffer;
    }
    // The window was cleared whole to `colour`; or, with `whole` false,
    // drawn into in part.
    void NoteWindowCleared(bool whole, D3DCOLOR colour);

    void Record(std::uint32_t key);
    void CopyState(std::uint32_t key, const D3D9State& from, D3D9State& to);
    D3D9State& Target() { return m_recording ? m_recording->m_values : m_state; }

    // Uniform groups of the fixed-function program, each uploaded in one
    // call when a state it holds changed.
    enum Group : std::uint32_t {
        kGroupTransforms = 1,
        kGroupLights = 2,
        kGroupStages = 4,
        kGroupClip = 8,
        kGroupPixel = 16,
        kGroupFixed = 32, // render states GL holds itself (blend, depth, cull...)
        kGroupAll = 63,
    };
    static std::uint32_t GroupsOf(std::uint32_t key);

    bool PrepareDraw(std::uint32_t fvf, bool blended = false);
    void ApplyFixedState();
    void UploadGroups(std::uint32_t fvf, bool blended);
    void CheckSupported(std::uint32_t groups);
    // Vertex blending on the CPU: the vertices [first, first + count) of the
    // stream blended into world space, into m_blended; false when the draw
    // needs none.
    bool BlendVertices(std::uint32_t first, std::uint32_t count, std::uint32_t& outFvf, std::uint32_t& outStride);
    // Draws blended vertices from the streaming buffer. vertices[0] is the
    // draw's vertex `first` (as its indices count, from the base vertex);
    // a draw without indices draws all `count` of them.
    void DrawBlended(std::uint32_t glMode, std::uint32_t first, std::uint32_t count, std::int32_t indexCount,
                     std::uint32_t indexSize, std::uint32_t startIndex, const std::vector<std::uint8_t>& vertices,
                     std::uint32_t fvf, std::uint32_t stride);
    void BindTexture(std::uint32_t stage);
    bool UploadTexture(D3D9Texture& texture);
    // Makes the GL buffer current with the CPU bytes; its name.
    std::uint32_t UploadBuffer(D3D9Buffer& buffer);
    // Binds the vertex array of (buffer, format, stride, offset) and the
    // index buffer `elements` (0 keeps what it has).
    void BindVertexArray(std::uint32_t buffer, std::uint32_t fvf, std::uint32_t stride, std::uint32_t offset,
                         std::uint32_t elements);
    // Copies vertices into the streaming buffer; the number of the first.
    std::uint32_t StreamVertices(const void* data, std::uint32_t bytes, std::uint32_t stride);
    void BindTarget();
    void TargetSize(std::uint32_t& w, std::uint32_t& h) const;
    // The framebuffer a target surface draws into (0 is the window's);
    // false for surfaces that are none.
    bool FramebufferOf(const D3D9Surface& surface, std::uint32_t& fbo);
    // Reads a target's pixels into rows top-down, whichever way GL holds them.
    void ReadPixels(std::uint32_t fbo, bool window, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                    std::uint32_t type, std::uint32_t bytesPerPixel, std::uint8_t* out);
    void CollectGarbage();

    void* m_glContext = nullptr;
    std::uint32_t m_generation = 0;
    Window* m_window = nullptr;
    std::uint32_t m_behaviour = 0;
    bool m_software = false;
    // Same-size copies between textures go through glCopyImageSubData, a
    // plain memory copy where a blit would build and compile a shader.
    bool m_copyImage = false;
    bool m_s3tc = false;
    // The window can be the back buffer only where GL can put its clip
    // origin at the upper left.
    bool m_clipControl = false;
    D3DPRESENT_PARAMETERS m_params;
    D3DCAPS9 m_caps;
    D3D9State m_state;
    D3D9StateBlock* m_recording = nullptr;
    std::unique_ptr<D3D9StateBlock> m_recordingOwner;
    bool m_inScene = false;
    D3D9Counters m_counters;

    std::shared_ptr<D3D9Surface> m_backBuffer, m_depthBuffer, m_renderTarget, m_depthTarget;
    // With the window as back buffer, m_backFbo is 0 and there is no front
    // texture; m_backDepth is then the render-target textures' depth buffer.
    bool m_backIsWindow = false;
    // While the window holds one colour throughout, as after a whole clear:
    // that colour as copies read it (opaque when the window has no alpha).
    // A copy out of it is then a fill, which spares software GL the shader
    // it builds for a first blit.
    bool m_windowUniform = false;
    D3DCOLOR m_windowUniformColour = 0;
    // The window keeps every bit of an A8R8G8B8 colour (or has no alpha).
    bool m_windowKeepsColours = false, m_windowOpaque = false;
    std::uint32_t m_backFbo = 0, m_backColour = 0, m_backDepth = 0;
    std::uint32_t m_frontFbo = 0, m_frontColour = 0;
    // The general program, and a narrow one for the draw 2D drawing mostly
    // is: stage 0 modulating its texture by the diffuse colour, in colour
    // and in alpha, stage 1 off and no alpha test. A software GL runs every
    // path of a shader for every pixel; the general one's stages made it
    // fill three to four times slower.
    static constexpr int kPrograms = 2;
    std::uint32_t m_programs[kPrograms] = {};
    std::uint32_t m_depthSerial = 0; // of the back buffers' depth buffer, changed by each Reset
    std::uint64_t m_frame = 1;       // counts the presents
    std::uint64_t m_flushedDraws = 0; // the draw count at the last flush or present
    static constexpr std::size_t kFlushingUpload = 256 << 10; // bytes of level 0
    std::vector<std::int32_t> m_uniforms[kPrograms];
    bool NarrowProgramFits() const;
    // What GL has: bindings, fixed states, vertex arrays, streaming buffer.
    struct GlCache;
    std::unique_ptr<GlCache> m_gl;
    std::uint32_t m_dirty = kGroupAll;
    std::array<D3DXMATRIX, 256> m_palette; // world matrices 1 to 255 (0 is the world)
    std::vector<std::uint8_t> m_blended;   // the last draw's blended vertices
};

// The Direct3D object: adapter queries and device creation.
class D3D9 {
public:
    static std::unique_ptr<D3D9> Create();
    D3DRESULT GetAdapterIdentifier(std::uint32_t adapter, D3DADAPTER_IDENTIFIER9& id) const;
    D3DRESULT GetDeviceCaps(std::uint32_t adapter, D3DCAPS9& caps) const;
    D3DRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE& mode) const;
    D3DRESULT CheckDeviceType(std::uint32_t adapter, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                              bool windowed) const;
    D3DRESULT CreateDevice(std::uint32_t adapter, Window& focusWindow, std::uint32_t behaviourFlags,
                           D3DPRESENT_PARAMETERS& params, std::unique_ptr<D3D9Device>& device);

    // The caps every device of this process reports.
    static D3DCAPS9 DefaultCaps();
    // Tests stand in other hardware: caps to report and a result for
    // CheckDeviceType. Cleared by passing null.
    static void SetCapsForTesting(const D3DCAPS9* caps);
    static void SetCheckDeviceTypeResultForTesting(const D3DRESULT* result);
    // Devices created after this behave as on a driver without S3TC.
    static void SetNoS3tcForTesting(bool noS3tc);
    // Devices created or reset after this keep their back buffer in a
    // texture even where the window could hold it.
    static void SetOffscreenBackBufferForTesting(bool offscreen);
};

} // namespace platform
