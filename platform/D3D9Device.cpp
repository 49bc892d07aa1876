/*
 * Keeps the system-memory side of a Direct3D 9 style device: textures, surfaces, buffers and the
 * drawing state. Resource contents live in byte vectors, and fills and unlocks widen a dirty range
 * that says what has changed for the GL side. A setter checks its arguments, writes to the state
 * that Target() gives and passes a key to Record. Record marks the affected groups in m_dirty or,
 * between BeginStateBlock and EndStateBlock, adds the key to the block. The same keys later drive
 * Capture and Apply through CopyState, so a new piece of state needs a key, a case in CopyState
 * and a group.
 */
#include "platform/D3D9Device.h"

#include "platform/Image.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace platform {

// Hands a GL name to the device thread for deletion (D3D9DeviceGL.cpp).
void DiscardGlObject(std::uint32_t generation, int kind, std::uint32_t name);

namespace {
// These are the kind argument of DiscardGlObject and must agree with the values its definition
// expects.
constexpr int kGlTexture = 0, kGlFramebuffer = 1, kGlBuffer = 2;
} // namespace

} // namespace platform

std::string D3DErrorText(D3DRESULT result)
{
    switch (result) {
    case D3D_OK: return "D3D_OK";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_WRONGTEXTUREFORMAT: return "D3DERR_WRONGTEXTUREFORMAT";
    case D3DXERR_INVALIDDATA: return "D3DXERR_INVALIDDATA";
    // Codes without a name come out as eight hex digits, so an unexpected result can still be told
    // apart in a log.
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(result));
        return text;
    }
    }
}

// Lays the capabilities out as the 304-byte D3DCAPS9 record, each value at its fixed offset.
// Fields that are not put here stay zero.
std::vector<std::uint8_t> D3DCAPS9::Bytes() const
{
    std::vector<std::uint8_t> b(304, 0);
    // Stores the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = std::uint8_t(v >> (8 * i));
    };
    put(0, 1); // HAL
    put(28, DevCaps);
    put(60, TextureCaps);
    put(88, MaxTextureWidth);
    put(92, MaxTextureHeight);
    put(148, MaxTextureBlendStages);
    put(152, MaxSimultaneousTextures);
    put(160, MaxActiveLights);
    put(164, MaxUserClipPlanes);
    put(168, MaxVertexBlendMatrices);
    put(172, MaxVertexBlendMatrixIndex);
    put(180, MaxPrimitiveCount);
    put(184, MaxVertexIndex);
    put(188, MaxStreams);
    put(192, MaxStreamStride);
    put(212, DevCaps2);
    put(240, NumSimultaneousRTs);
    return b;
}

namespace platform {

// Gives 0 for block-compressed and unknown formats, which the creating functions use to refuse a
// format.
std::uint32_t BytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
    }
}

// Nonzero only for the compressed formats, so the rest of the code also uses it as the test for
// "stored in 4x4 blocks".
std::uint32_t BlockBytes(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_DXT1: return 8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5: return 16;
    default: return 0;
    }
}

namespace {

// A level's bytes come in rows: of texels, or of 4x4 blocks.
std::uint32_t RowPitch(D3DFORMAT format, std::uint32_t width)
{
    const std::uint32_t block = BlockBytes(format);
    // A partly filled block still takes a whole one: a DXT1 level 5 texels wide has (5 + 3) / 4 =
    // 2 blocks, 16 bytes. Uncompressed rows have no padding, so 5 texels of R8G8B8 are 15 bytes.
    return block ? (width + 3) / 4 * block : width * BytesPerTexel(format);
}

std::uint32_t RowCount(D3DFORMAT format, std::uint32_t height)
{
    // A level 1 or 2 texels high still has one row of blocks.
    return BlockBytes(format) ? (height + 3) / 4 : height;
}

} // namespace

// --- Textures -------------------------------------------------------------

std::shared_ptr<D3D9Texture> D3D9Texture::Create(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                                 std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                                 D3DRESULT* result)
{
    // The result pointer is optional; without it the empty return value is the only sign of
    // failure.
    auto fail = [&](D3DRESULT r) {
        if (result)
            *result = r;
        return std::shared_ptr<D3D9Texture>();
    };
    const std::uint32_t bpp = BytesPerTexel(format), block = BlockBytes(format);
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || (bpp == 0 && block == 0))
        return fail(D3DERR_INVALIDCALL);
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    // A render target must be in the default pool and uncompressed.
    if (renderTarget && (pool != D3DPOOL_DEFAULT || block))
        return fail(D3DERR_INVALIDCALL);
    // Counts the levels down to 1x1, the shorter side staying at 1 once it gets there: 8x2, 4x1,
    // 2x1, 1x1 gives 4.
    std::uint32_t chain = 1;
    for (std::uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++chain;
    // Zero asks for the full chain, and a request for more levels than exist is cut to it.
    if (levels == 0 || levels > chain)
        levels = chain;
    if (renderTarget)
        levels = 1;
    std::shared_ptr<D3D9Texture> t(new D3D9Texture);
    t->m_format = format;
    t->m_usage = usage;
    t->m_pool = pool;
    std::uint32_t w = width, h = height;
    for (std::uint32_t i = 0; i < levels; ++i) {
        Level level;
        level.width = w;
        level.height = h;
        // A render target gets no bytes in system memory, which is why LockRect and FillFromImage
        // turn it away.
        if (!renderTarget)
            level.bytes.assign(std::size_t(RowPitch(format, w)) * RowCount(format, h), 0);
        // A new level starts wholly dirty, so its initial contents count as not yet uploaded.
        level.dirtyTop = 0;
        level.dirtyBottom = h;
        t->m_levels.push_back(std::move(level));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    if (result)
        *result = D3D_OK;
    return t;
}

// The last reference may go away on a thread other than the device's, so the GL names are handed
// over here and not deleted directly.
D3D9Texture::~D3D9Texture()
{
    DiscardGlObject(m_glGeneration, kGlFramebuffer, m_glFramebuffer);
    DiscardGlObject(m_glGeneration, kGlTexture, m_glTexture);
}

D3DRESULT D3D9Texture::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC& desc) const
{
    if (level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    desc.Format = m_format;
    desc.Usage = m_usage;
    desc.Pool = m_pool;
    desc.Width = m_levels[level].width;
    desc.Height = m_levels[level].height;
    return D3D_OK;
}

// Gives a pointer straight into the level's bytes, without a copy. The mutex is held only during
// this call, not while the caller writes; the locked flag is what keeps a second lock out until
// UnlockRect.
D3DRESULT D3D9Texture::LockRect(std::uint32_t level, D3DLOCKED_RECT& locked, const RECT* rect, std::uint32_t flags)
{
    if (level >= m_levels.size() || IsRenderTarget())
        return D3DERR_INVALIDCALL;
    std::lock_guard lock(m_mutex);
    Level& l = m_levels[level];
    if (l.locked)
        return D3DERR_INVALIDCALL;
    RECT r{0, 0, std::int32_t(l.width), std::int32_t(l.height)};
    if (rect) {
        // An empty or reversed rectangle is refused like one that leaves the level.
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Compressed data can only be addressed by whole blocks, so edges must be multiples of 4,
        // except that right and bottom may be the level's own edge. In a level 10 wide, right may
        // be 8 or 10 but not 9.
        if (BlockBytes(m_format) && (rect->left % 4 || rect->top % 4 || (rect->right % 4 && rect->right != r.right) ||
                                     (rect->bottom % 4 && rect->bottom != r.bottom)))
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    const std::uint32_t pitch = RowPitch(m_format, l.width);
    // Row and column count blocks for compressed formats. In a DXT5 level 16 wide the pitch is 64;
    // a rectangle at left 8, top 4 starts at row 1, column 2 * 16 = 32, so at byte 96.
    const std::size_t row = BlockBytes(m_format) ? std::size_t(r.top) / 4 : std::size_t(r.top);
    const std::size_t column = BlockBytes(m_format) ? std::size_t(r.left) / 4 * BlockBytes(m_format)
                                                    : std::size_t(r.left) * BytesPerTexel(m_format);
    locked.Pitch = std::int32_t(pitch);
    locked.pBits = l.bytes.data() + row * pitch + column;
    l.locked = true;
    // The rows become dirty at Unlock, after the writes (as for buffers).
    l.lockTop = std::uint32_t(r.top);
    // A read-only lock keeps an empty range, by which UnlockRect knows to leave the dirty rows
    // alone.
    l.lockBottom = (flags & D3DLOCK_READONLY) ? l.lockTop : std::uint32_t(r.bottom);
    return D3D_OK;
}

D3DRESULT D3D9Texture::UnlockRect(std::uint32_t level)
{
    if (level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    std::lock_guard lock(m_mutex);
    Level& l = m_levels[level];
    if (!l.locked)
        return D3DERR_INVALIDCALL;
    l.locked = false;
    if (l.lockTop < l.lockBottom) {
        // An empty dirty range means nothing is pending, and its old ends must not be merged in.
        // Otherwise one range covers both: rows 0 to 4 and a lock of 10 to 12 become 0 to 12,
        // taking in the untouched rows between.
        if (l.dirtyTop >= l.dirtyBottom) {
            l.dirtyTop = l.lockTop;
            l.dirtyBottom = l.lockBottom;
        } else {
            l.dirtyTop = std::min(l.dirtyTop, l.lockTop);
            l.dirtyBottom = std::max(l.dirtyBottom, l.lockBottom);
        }
    }
    return D3D_OK;
}

std::shared_ptr<D3D9Surface> D3D9Texture::GetSurfaceLevel(std::uint32_t level)
{
    if (level >= m_levels.size())
        return nullptr;
    std::shared_ptr<D3D9Surface> s(new D3D9Surface);
    s->m_kind = D3D9Surface::Kind::TextureLevel;
    // The surface shares ownership, so the texture lives at least as long as any surface of its
    // levels. This needs a texture already held by a shared_ptr, as Create returns it.
    s->m_texture = shared_from_this();
    s->m_level = level;
    GetLevelDesc(level, s->m_desc);
    return s;
}

namespace {

// Packs an ARGB colour by dropping the low bits of each channel, without rounding: 0xFFFF8000
// becomes 0xFC00 in R5G6B5. The default case serves both 1555 formats, so the unused bit of
// X1R5G5B5 also receives the top alpha bit.
std::uint16_t Pack16(D3DFORMAT f, std::uint32_t c)
{
    const std::uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (f) {
    case D3DFMT_R5G6B5: return std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    case D3DFMT_A4R4G4B4: return std::uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    default: return std::uint16_t(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
}

} // namespace

// Puts the picture at the top left of level 0, cropping what does not fit and clearing what it
// does not cover, then derives the lower levels. Render targets and compressed textures are left
// unchanged without a report.
void D3D9Texture::FillFromImage(const Image& image)
{
    if (IsRenderTarget() || m_levels.empty() || BlockBytes(m_format))
        return;
    std::lock_guard lock(m_mutex);
    const std::uint32_t bpp = BytesPerTexel(m_format);
    if (bpp == 4 && m_levels.size() == 1) {
        // One ARGB level: straight into the texels, sparing a second
        // picture-sized buffer.
        Level& l = m_levels[0];
        const std::uint32_t cw = std::min(image.width, l.width), ch = std::min(image.height, l.height);
        const std::size_t pitch = std::size_t(l.width) * 4;
        for (std::uint32_t y = 0; y < l.height; ++y) {
            std::uint8_t* row = l.bytes.data() + y * pitch;
            // Rows below the picture copy nothing and are cleared whole. A 3x2 picture in a 4x4
            // level copies 12 bytes and clears 4 in the first two rows, then clears 16 in each of
            // the others.
            const std::size_t copied = y < ch ? std::size_t(cw) * 4 : 0;
            // The test also keeps the index below from running past the picture's last row.
            if (copied)
                std::memcpy(row, &image.pixels[std::size_t(y) * image.width], copied);
            std::memset(row + copied, 0, pitch - copied);
        }
        l.dirtyTop = 0;
        l.dirtyBottom = l.height;
        return;
    }
    // Level 0 as ARGB, then each lower level as the box average of the one
    // above.
    std::vector<std::uint32_t> argb(std::size_t(m_levels[0].width) * m_levels[0].height, 0);
    // The ARGB buffer starts as zeros, so whatever the picture does not cover stays transparent
    // black.
    const std::uint32_t cw = std::min(image.width, m_levels[0].width), ch = std::min(image.height, m_levels[0].height);
    for (std::uint32_t y = 0; y < ch; ++y)
        std::memcpy(&argb[std::size_t(y) * m_levels[0].width], &image.pixels[std::size_t(y) * image.width], cw * 4);
    // Here argb holds the level above until the averaging replaces it with this level's pixels.
    // Averaging works on these 8-bit channels and not on the packed texels, so the bits lost in a
    // 16-bit format do not add up from level to level.
    for (std::size_t li = 0; li < m_levels.size(); ++li) {
        Level& l = m_levels[li];
        if (li > 0) {
            const Level& up = m_levels[li - 1];
            std::vector<std::uint32_t> down(std::size_t(l.width) * l.height);
            for (std::uint32_t y = 0; y < l.height; ++y)
                for (std::uint32_t x = 0; x < l.width; ++x) {
                    // One sum for each 8-bit channel. Since samples are clamped and never skipped,
                    // n ends at 4 for every texel.
                    std::uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
                    for (std::uint32_t dy = 0; dy < 2; ++dy)
                        for (std::uint32_t dx = 0; dx < 2; ++dx) {
                            // Clamping matters when the level above is only 1 texel wide or high:
                            // both samples then read the same column or row. With an odd size the
                            // last column is left out: 5 wide gives 2 texels, made from columns 0
                            // to 3.
                            const std::uint32_t sx = std::min(x * 2 + dx, up.width - 1),
                                                sy = std::min(y * 2 + dy, up.height - 1);
                            const std::uint32_t c = argb[std::size_t(sy) * up.width + sx];
                            for (int k = 0; k < 4; ++k)
                                sum[k] += (c >> (8 * k)) & 0xFF;
                            ++n;
                        }
                    std::uint32_t c = 0;
                    // The division rounds down, so 255, 255, 0 and 0 average to 127.
                    for (int k = 0; k < 4; ++k)
                        c |= (sum[k] / n) << (8 * k);
                    down[std::size_t(y) * l.width + x] = c;
                }
            // The next, smaller level reads this one as its source, so the move must come after
            // the whole level is averaged.
            argb = std::move(down);
        }
        for (std::size_t i = 0; i < argb.size(); ++i) {
            // Uncompressed rows follow each other without padding, so one running index reaches
            // every texel.
            std::uint8_t* p = l.bytes.data() + i * bpp;
            if (bpp == 4) {
                std::memcpy(p, &argb[i], 4);
            } else if (bpp == 3) {
                // Stored blue, green, red; the alpha is dropped.
                p[0] = argb[i] & 0xFF;
                p[1] = (argb[i] >> 8) & 0xFF;
                p[2] = (argb[i] >> 16) & 0xFF;
            } else {
                const std::uint16_t v = Pack16(m_format, argb[i]);
                std::memcpy(p, &v, 2);
            }
        }
        l.dirtyTop = 0;
        l.dirtyBottom = l.height;
    }
}

// Copies compressed blocks as they are, without decoding them. The formats must match and the
// picture must have at least as many levels as the texture; when it returns false the texture is
// unchanged. Levels of another size are cropped, or filled up with transparent blocks.
bool D3D9Texture::FillFromBlocks(const DxtPicture& picture)
{
    // A kind other than 1, 3 or 5 gives D3DFMT_UNKNOWN, which no texture made by Create can have,
    // so the comparison below refuses it.
    const D3DFORMAT format = picture.kind == 1 ? D3DFMT_DXT1 : picture.kind == 3 ? D3DFMT_DXT3
                             : picture.kind == 5 ? D3DFMT_DXT5 : D3DFMT_UNKNOWN;
    if (format != m_format || picture.levels.size() < m_levels.size())
        return false;
    // Colour 0 = colour 1 with every index 3 is transparent black in DXT1's
    // three-colour mode; DXT3 and DXT5 take alpha 0 from zero bytes.
    const std::uint32_t block = BlockBytes(m_format);
    // In a DXT1 block bytes 0 to 3 are the two colours and bytes 4 to 7 the 2-bit indices, hence
    // the fill from byte 4.
    std::uint8_t clear[16] = {};
    if (m_format == D3DFMT_DXT1)
        std::memset(clear + 4, 0xFF, 4);
    std::lock_guard lock(m_mutex);
    for (std::size_t li = 0; li < m_levels.size(); ++li) {
        Level& l = m_levels[li];
        const DxtPicture::Level& from = picture.levels[li];
        const std::uint32_t pitch = RowPitch(m_format, l.width), rows = RowCount(m_format, l.height);
        const std::uint32_t fromPitch = RowPitch(m_format, from.width), fromRows = RowCount(m_format, from.height);
        // Both pitches are whole numbers of blocks, so the fill below starts on a block edge and
        // ends exactly at the pitch. A DXT1 row 16 wide fed from one 8 wide copies 16 bytes and
        // adds two clear blocks.
        const std::uint32_t copied = std::min(pitch, fromPitch);
        for (std::uint32_t y = 0; y < rows; ++y) {
            std::uint8_t* row = l.bytes.data() + std::size_t(y) * pitch;
            std::uint32_t x = 0;
            if (y < fromRows) {
                std::memcpy(row, from.blocks + std::size_t(y) * fromPitch, copied);
                x = copied;
            }
            for (; x < pitch; x += block)
                std::memcpy(row + x, clear, block);
        }
        l.dirtyTop = 0;
        l.dirtyBottom = l.height;
    }
    return true;
}

// --- Surfaces -------------------------------------------------------------

D3D9Surface::~D3D9Surface() = default;

D3DRESULT D3D9Surface::GetDesc(D3DSURFACE_DESC& desc) const
{
    desc = m_desc;
    return D3D_OK;
}

// Works on offscreen surfaces only; a texture's level is locked through the texture. The pointer
// leads straight into m_bytes and no lock state is kept, so UnlockRect has nothing to write back.
D3DRESULT D3D9Surface::LockRect(D3DLOCKED_RECT& locked, const RECT* rect, std::uint32_t)
{
    if (m_kind != Kind::Offscreen)
        return D3DERR_INVALIDCALL;
    const std::uint32_t bpp = BytesPerTexel(m_desc.Format);
    locked.Pitch = std::int32_t(m_desc.Width * bpp);
    std::size_t offset = 0;
    if (rect) {
        // After the cast a negative right or bottom becomes a huge number and fails the same
        // comparison.
        if (rect->left < 0 || rect->top < 0 || std::uint32_t(rect->right) > m_desc.Width ||
            std::uint32_t(rect->bottom) > m_desc.Height)
            return D3DERR_INVALIDCALL;
        offset = std::size_t(rect->top) * m_desc.Width * bpp + std::size_t(rect->left) * bpp;
    }
    locked.pBits = m_bytes.data() + offset;
    return D3D_OK;
}

D3DRESULT D3D9Surface::UnlockRect() { return m_kind == Kind::Offscreen ? D3D_OK : D3DERR_INVALIDCALL; }

// --- Buffers --------------------------------------------------------------

std::shared_ptr<D3D9Buffer> D3D9Buffer::Create(bool index, std::uint32_t bytes, std::uint32_t usage, D3DFORMAT format,
                                               D3DPOOL pool, D3DRESULT* result)
{
    // A buffer holds between 1 byte and 256 MiB, and an index buffer must say whether its indices
    // have 16 or 32 bits.
    if (bytes == 0 || bytes > (256u << 20) || (index && format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        if (result)
            *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    std::shared_ptr<D3D9Buffer> b(new D3D9Buffer);
    b->m_index = index;
    b->m_usage = usage;
    b->m_format = format;
    b->m_pool = pool;
    b->m_bytes.assign(bytes, 0);
    // The whole buffer starts dirty, so the first upload covers all of it.
    b->m_dirtyBegin = 0;
    b->m_dirtyEnd = bytes;
    if (result)
        *result = D3D_OK;
    return b;
}

D3D9Buffer::~D3D9Buffer() { DiscardGlObject(m_glGeneration, kGlBuffer, m_glBuffer); }

// Gives a pointer into the buffer's own bytes and keeps the range and flags for Unlock. One lock
// at a time: a second call fails until Unlock.
D3DRESULT D3D9Buffer::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    std::lock_guard lock(m_mutex);
    const std::uint32_t total = GetSize();
    // Testing the offset first keeps total - offset from wrapping, and comparing size with that
    // difference avoids a sum that could overflow. With a total of 100 and offset 80, size 30 is
    // refused because only 20 bytes are left.
    if (m_locked || offset > total || (size != 0 && size > total - offset) || !data)
        return D3DERR_INVALIDCALL;
    // Size 0 means everything from the offset to the end.
    if (size == 0)
        size = total - offset;
    m_locked = true;
    *data = m_bytes.data() + offset;
    // The range becomes dirty at Unlock, after the writes: an upload between
    // Lock and the writes would otherwise take the old bytes and clear it.
    m_lockBegin = offset;
    // As for textures, an empty range marks a read-only lock, and Unlock then changes no flag and
    // no dirty range.
    m_lockEnd = (flags & D3DLOCK_READONLY) ? offset : offset + size;
    m_lockFlags = flags;
    return D3D_OK;
}

D3DRESULT D3D9Buffer::Unlock()
{
    std::lock_guard lock(m_mutex);
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    if (m_lockBegin < m_lockEnd) {
        // The flags add up until they are cleared elsewhere. Discard wins if both are given; a
        // lock that promises no overwriting sets neither flag; a plain one notes that bytes
        // already in use may have changed.
        if (m_lockFlags & D3DLOCK_DISCARD)
            m_discarded = true;
        else if (!(m_lockFlags & D3DLOCK_NOOVERWRITE))
            m_mayOverwrite = true;
        // An empty range is replaced and a pending one is widened to cover both, as in the
        // texture's UnlockRect.
        if (m_dirtyBegin >= m_dirtyEnd) {
            m_dirtyBegin = m_lockBegin;
            m_dirtyEnd = m_lockEnd;
        } else {
            m_dirtyBegin = std::min(m_dirtyBegin, m_lockBegin);
            m_dirtyEnd = std::max(m_dirtyEnd, m_lockEnd);
        }
    }
    return D3D_OK;
}

// --- State keys -------------------------------------------------------------

namespace {

// The kind fills the top byte of a key. GroupsOf and CopyState both switch on it, so a new kind
// needs a case in each.
enum KeyKind : std::uint32_t {
    kKeyRender = 1,
    kKeyStage,
    kKeySampler,
    kKeyTexture,
    kKeyTransform,
    kKeyLight,
    kKeyLightEnable,
    kKeyMaterial,
    kKeyViewport,
    kKeyClipPlane,
    kKeyFvf,
    kKeyStream,
    kKeyIndices,
};

// The index has the low 24 bits to itself. Sampler state 5 of stage 2 has index 2 * 64 + 5 = 133
// and so the key 0x03000085.
constexpr std::uint32_t Key(KeyKind kind, std::uint32_t index) { return (std::uint32_t(kind) << 24) | index; }

// Transform slots inside the state: 0 world, 1 view, 2 projection,
// 16 + n texture n.
std::optional<std::uint32_t> TransformSlot(D3DTRANSFORMSTATETYPE t)
{
    if (t == D3DTS_WORLD)
        return 0;
    if (t == D3DTS_VIEW)
        return 1;
    if (t == D3DTS_PROJECTION)
        return 2;
    if (t >= D3DTS_TEXTURE0 && t < D3DTS_TEXTURE0 + D3D9State::kStages)
        return 16 + (t - D3DTS_TEXTURE0);
    // This includes the world matrices after the first, which SetTransform keeps in m_palette.
    return std::nullopt;
}

// Takes any slot above 2 as a texture transform, so it must be given only slots that TransformSlot
// produced; 3 to 15 have no matrix behind them.
D3DXMATRIX& TransformRef(D3D9State& s, std::uint32_t slot)
{
    if (slot == 0)
        return s.world;
    if (slot == 1)
        return s.view;
    if (slot == 2)
        return s.projection;
    return s.textureTransforms[slot - 16];
}

} // namespace

// Tells which groups of derived state a changed key makes out of date. A state put in the wrong
// group would change without its dirty bit being set.
std::uint32_t D3D9Device::GroupsOf(std::uint32_t key)
{
    const std::uint32_t index = key & 0xFFFFFF;
    switch (key >> 24) {
    case kKeyRender:
        switch (index) {
        case D3DRS_DEPTHBIAS: return kGroupTransforms;
        case D3DRS_LIGHTING:
        case D3DRS_AMBIENT:
        case D3DRS_NORMALIZENORMALS:
        case D3DRS_COLORVERTEX:
        case D3DRS_LOCALVIEWER:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE: return kGroupLights;
        // Specular touches both the lighting and the pixel side, so it marks two groups.
        case D3DRS_SPECULARENABLE: return kGroupLights | kGroupPixel;
        case D3DRS_CLIPPLANEENABLE: return kGroupClip;
        case D3DRS_TEXTUREFACTOR: return kGroupStages;
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_ALPHAFUNC:
        case D3DRS_ALPHAREF:
        case D3DRS_FOGENABLE: return kGroupPixel;
        // Render states not named above, including any added later, fall into the fixed group.
        default: return kGroupFixed;
        }
    case kKeyStage:
    case kKeySampler:
    case kKeyTexture: return kGroupStages;
    // Slots below 16 are world, view and projection; the texture matrices are handled with their
    // stages.
    case kKeyTransform: return index < 16 ? kGroupTransforms : kGroupStages;
    case kKeyLight:
    case kKeyLightEnable:
    case kKeyMaterial: return kGroupLights;
    case kKeyViewport:
    case kKeyFvf: return kGroupTransforms;
    case kKeyClipPlane: return kGroupClip;
    // Streams and indices belong to no group, so changing them is counted but sets no dirty bit.
    default: return 0;
    }
}

// The last step of a setter. Normally it counts the change and marks its groups; during a
// recording it only notes the key, as the live state has not changed.
void D3D9Device::Record(std::uint32_t key)
{
    if (!m_recording) {
        ++m_counters.stateChanges;
        m_dirty |= GroupsOf(key);
        return;
    }
    auto& keys = m_recording->m_keys;
    // Each key is kept once, however often it is set while recording; the block's values hold the
    // last one.
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}

// Copies the one piece of state a key names. Indices are not checked here, because keys are built
// only after a setter has checked its arguments.
void D3D9Device::CopyState(std::uint32_t key, const D3D9State& from, D3D9State& to)
{
    const std::uint32_t index = key & 0xFFFFFF;
    switch (key >> 24) {
    case kKeyRender: to.renderStates[index] = from.renderStates[index]; break;
    // Undoes the stage * 64 + type packing: 133 gives stage 2, type 5. This holds only while types
    // stay below 64.
    case kKeyStage: to.stageStates[index / 64][index % 64] = from.stageStates[index / 64][index % 64]; break;
    case kKeySampler: to.samplerStates[index / 64][index % 64] = from.samplerStates[index / 64][index % 64]; break;
    case kKeyTexture: to.textures[index] = from.textures[index]; break;
    case kKeyTransform:
        // TransformRef has only a non-const form; the source is just read here.
        TransformRef(to, index) = TransformRef(const_cast<D3D9State&>(from), index);
        break;
    case kKeyLight: to.lights[index] = from.lights[index]; break;
    case kKeyLightEnable: to.lightEnabled[index] = from.lightEnabled[index]; break;
    case kKeyMaterial: to.material = from.material; break;
    case kKeyViewport: to.viewport = from.viewport; break;
    case kKeyClipPlane: to.clipPlanes[index] = from.clipPlanes[index]; break;
    case kKeyFvf: to.fvf = from.fvf; break;
    case kKeyStream:
        // Buffer, offset and stride share one key, so a state block restores them together.
        to.stream = from.stream;
        to.streamOffset = from.streamOffset;
        to.streamStride = from.streamStride;
        break;
    case kKeyIndices: to.indices = from.indices; break;
    }
}

// Refreshes the block's values from the live state. Which states the block covers was settled
// while recording and does not change here.
D3DRESULT D3D9StateBlock::Capture()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    for (const std::uint32_t key : m_keys)
        m_device->CopyState(key, m_device->m_state, m_values);
    return D3D_OK;
}

// Writes the saved values back without comparing them, so the groups of each key become dirty even
// where nothing differs. While another block is being recorded, Record adds the keys to that
// block.
D3DRESULT D3D9StateBlock::Apply()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    for (const std::uint32_t key : m_keys) {
        m_device->CopyState(key, m_values, m_device->Target());
        m_device->Record(key);
    }
    return D3D_OK;
}

D3DRESULT D3D9Device::BeginStateBlock()
{
    if (m_recording)
        return D3DERR_INVALIDCALL;
    m_recordingOwner.reset(new D3D9StateBlock(this));
    // Starts from a full copy of the live state, but only the recorded keys are ever applied. The
    // copy also shares ownership of the textures and buffers bound now, which keeps them alive as
    // long as the block holds them.
    m_recordingOwner->m_values = m_state;
    m_recording = m_recordingOwner.get();
    return D3D_OK;
}

D3DRESULT D3D9Device::EndStateBlock(std::unique_ptr<D3D9StateBlock>& block)
{
    if (!m_recording)
        return D3DERR_INVALIDCALL;
    // From here on Record marks dirty groups again, and the finished block passes to the caller.
    m_recording = nullptr;
    block = std::move(m_recordingOwner);
    return D3D_OK;
}

// --- State setters ----------------------------------------------------------

D3DRESULT D3D9Device::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value)
{
    if (state >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    auto& slot = Target().renderStates[state];
    // An unchanged value is skipped to spare work, but not while recording: the block must contain
    // the state even if it equals the current value, because another may be current when the block
    // is applied. The other setters follow the same rule.
    if (!m_recording && slot == value)
        return D3D_OK;
    slot = value;
    Record(Key(kKeyRender, state));
    return D3D_OK;
}

std::uint32_t D3D9Device::GetRenderState(D3DRENDERSTATETYPE state) const
{
    // Reads the live state even during a recording, so values set for the block do not show here.
    // An unknown state reads as 0.
    return state < kRenderStateCount ? m_state.renderStates[state] : 0;
}

D3DRESULT D3D9Device::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value)
{
    if (stage >= D3D9State::kStages || type >= kStageStateCount)
        return D3DERR_INVALIDCALL;
    auto& slot = Target().stageStates[stage][type];
    if (!m_recording && slot == value)
        return D3D_OK;
    slot = value;
    // Stage and type share one index; CopyState takes them apart again.
    Record(Key(kKeyStage, stage * 64 + type));
    return D3D_OK;
}

std::uint32_t D3D9Device::GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type) const
{
    return (stage < D3D9State::kStages && type < kStageStateCount) ? m_state.stageStates[stage][type] : 0;
}

D3DRESULT D3D9Device::SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value)
{
    if (stage >= D3D9State::kStages || type >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    auto& slot = Target().samplerStates[stage][type];
    if (!m_recording && slot == value)
        return D3D_OK;
    slot = value;
    Record(Key(kKeySampler, stage * 64 + type));
    return D3D_OK;
}

std::uint32_t D3D9Device::GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type) const
{
    return (stage < D3D9State::kStages && type < kSamplerStateCount) ? m_state.samplerStates[stage][type] : 0;
}

D3DRESULT D3D9Device::SetTexture(std::uint32_t stage, std::shared_ptr<D3D9Texture> texture)
{
    if (stage >= D3D9State::kStages)
        return D3DERR_INVALIDCALL;
    auto& slot = Target().textures[stage];
    // Compares the pointers, not the contents: new texels in the same texture are tracked by its
    // dirty rows.
    if (!m_recording && slot == texture)
        return D3D_OK;
    // The state shares ownership of a bound texture; a null pointer unbinds the stage and drops
    // that reference.
    slot = std::move(texture);
    Record(Key(kKeyTexture, stage));
    return D3D_OK;
}

// The plain pointer carries no ownership, so it is good only while the stage or another owner
// keeps the texture.
D3D9Texture* D3D9Device::GetTexture(std::uint32_t stage) const
{
    return stage < D3D9State::kStages ? m_state.textures[stage].get() : nullptr;
}

D3DRESULT D3D9Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX& m)
{
    const auto slot = TransformSlot(type);
    if (!slot) {
        // World matrices 1 to 255 go straight into the palette. They have no key, so they enter no
        // state block and set no dirty bit; matrix 0 is the ordinary world transform and took the
        // other path.
        if (type < D3DTS_WORLDMATRIX(1) || type >= D3DTS_WORLDMATRIX(256))
            return D3DERR_INVALIDCALL;
        m_palette[type - D3DTS_WORLD] = m;
        return D3D_OK;
    }
    D3DXMATRIX& to = TransformRef(Target(), *slot);
    // A comparison by bytes: 0.0 and -0.0 count as different, which costs only a needless update,
    // and a matrix with a NaN still matches itself.
    if (!m_recording && std::memcmp(&to, &m, sizeof m) == 0)
        return D3D_OK;
    to = m;
    Record(Key(kKeyTransform, *slot));
    return D3D_OK;
}

D3DRESULT D3D9Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DXMATRIX& m) const
{
    const auto slot = TransformSlot(type);
    // The palette matrices have no slot and cannot be read back here.
    if (!slot)
        return D3DERR_INVALIDCALL;
    m = TransformRef(const_cast<D3D9State&>(m_state), *slot);
    return D3D_OK;
}

D3DRESULT D3D9Device::SetViewport(const D3DVIEWPORT9& viewport)
{
    std::uint32_t w = 0, h = 0;
    TargetSize(w, h);
    // The viewport must have an area and lie within the current target's size, so a change of
    // target can make a formerly valid one fail.
    if (viewport.Width == 0 || viewport.Height == 0 || viewport.X + viewport.Width > w ||
        viewport.Y + viewport.Height > h)
        return D3DERR_INVALIDCALL;
    if (!m_recording && std::memcmp(&m_state.viewport, &viewport, sizeof viewport) == 0)
        return D3D_OK;
    Target().viewport = viewport;
    Record(Key(kKeyViewport, 0));
    return D3D_OK;
}

D3DRESULT D3D9Device::GetViewport(D3DVIEWPORT9& viewport) const
{
    viewport = m_state.viewport;
    return D3D_OK;
}

D3DRESULT D3D9Device::SetLight(std::uint32_t index, const D3DLIGHT9& light)
{
    if (index >= D3D9State::kLights)
        return D3DERR_INVALIDCALL;
    // Any differing field makes the whole light count as changed, since a light is stored under
    // one key.
    if (!m_recording && std::memcmp(&m_state.lights[index], &light, sizeof light) == 0)
        return D3D_OK;
    Target().lights[index] = light;
    Record(Key(kKeyLight, index));
    return D3D_OK;
}

D3DRESULT D3D9Device::LightEnable(std::uint32_t index, bool enable)
{
    if (index >= D3D9State::kLights)
        return D3DERR_INVALIDCALL;
    if (!m_recording && m_state.lightEnabled[index] == enable)
        return D3D_OK;
    Target().lightEnabled[index] = enable;
    Record(Key(kKeyLightEnable, index));
    return D3D_OK;
}

D3DRESULT D3D9Device::SetMaterial(const D3DMATERIAL9& material)
{
    if (!m_recording && std::memcmp(&m_state.material, &material, sizeof material) == 0)
        return D3D_OK;
    Target().material = material;
    Record(Key(kKeyMaterial, 0));
    return D3D_OK;
}

D3DRESULT D3D9Device::SetClipPlane(std::uint32_t index, const float plane[4])
{
    if (index >= D3D9State::kClipPlanes || !plane)
        return D3DERR_INVALIDCALL;
    // Compares by value, unlike the byte comparisons above: 0.0 equals -0.0, and a plane with a
    // NaN counts as changed each time.
    if (!m_recording && std::equal(plane, plane + 4, m_state.clipPlanes[index].begin()))
        return D3D_OK;
    std::copy(plane, plane + 4, Target().clipPlanes[index].begin());
    Record(Key(kKeyClipPlane, index));
    return D3D_OK;
}

D3DRESULT D3D9Device::SetFVF(std::uint32_t fvf)
{
    if (!m_recording && m_state.fvf == fvf)
        return D3D_OK;
    Target().fvf = fvf;
    Record(Key(kKeyFvf, 0));
    return D3D_OK;
}

D3DRESULT D3D9Device::SetStreamSource(std::uint32_t stream, std::shared_ptr<D3D9Buffer> buffer, std::uint32_t offset,
                                      std::uint32_t stride)
{
    // Only stream 0 exists. A null buffer is accepted and unbinds it, but an index buffer is not.
    if (stream != 0 || (buffer && buffer->IsIndex()))
        return D3DERR_INVALIDCALL;
    auto& s = Target();
    // All three parts must match to skip the call, as a new offset into the same buffer is a
    // change too.
    if (!m_recording && s.stream == buffer && s.streamOffset == offset && s.streamStride == stride)
        return D3D_OK;
    s.stream = std::move(buffer);
    s.streamOffset = offset;
    s.streamStride = stride;
    Record(Key(kKeyStream, 0));
    return D3D_OK;
}

D3DRESULT D3D9Device::SetIndices(std::shared_ptr<D3D9Buffer> buffer)
{
    // Null unbinds the indices; a vertex buffer is refused.
    if (buffer && !buffer->IsIndex())
        return D3DERR_INVALIDCALL;
    if (!m_recording && m_state.indices == buffer)
        return D3D_OK;
    Target().indices = std::move(buffer);
    Record(Key(kKeyIndices, 0));
    return D3D_OK;
}

D3DRESULT D3D9Device::SetSoftwareVertexProcessing(bool software)
{
    // Kept outside the recorded state: it has no key, so state blocks neither save nor restore it.
    m_software = software;
    return D3D_OK;
}

// --- Resource creation -------------------------------------------------------

D3DRESULT D3D9Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                    std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                    std::shared_ptr<D3D9Texture>& texture)
{
    D3DRESULT r = D3D_OK;
    // The device's own limit comes on top of the one in Create. Refused here, the caller's pointer
    // keeps its old value; refused by Create, it becomes null.
    if (width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    texture = D3D9Texture::Create(width, height, levels, usage, format, pool, &r);
    return r;
}

D3DRESULT D3D9Device::CreateVertexBuffer(std::uint32_t bytes, std::uint32_t usage, std::uint32_t, D3DPOOL pool,
                                         std::shared_ptr<D3D9Buffer>& buffer)
{
    D3DRESULT r = D3D_OK;
    // A vertex buffer has no element format of its own; the layout comes from SetFVF and the
    // stride given to SetStreamSource.
    buffer = D3D9Buffer::Create(false, bytes, usage, D3DFMT_UNKNOWN, pool, &r);
    return r;
}

D3DRESULT D3D9Device::CreateIndexBuffer(std::uint32_t bytes, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                        std::shared_ptr<D3D9Buffer>& buffer)
{
    D3DRESULT r = D3D_OK;
    buffer = D3D9Buffer::Create(true, bytes, usage, format, pool, &r);
    return r;
}

D3DRESULT D3D9Device::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                                  D3DPOOL pool, std::shared_ptr<D3D9Surface>& surface)
{
    const std::uint32_t bpp = BytesPerTexel(format);
    // Compressed formats have 0 bytes per texel and are refused along with the unknown ones. The
    // caller's surface pointer is then left as it was.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || bpp == 0)
        return D3DERR_INVALIDCALL;
    surface.reset(new D3D9Surface);
    surface->m_kind = D3D9Surface::Kind::Offscreen;
    surface->m_desc.Format = format;
    surface->m_desc.Pool = pool;
    surface->m_desc.Width = width;
    surface->m_desc.Height = height;
    // Zeroed rows without padding, matching the pitch of width times bytes per texel that the
    // surface's LockRect reports.
    surface->m_bytes.assign(std::size_t(width) * height * bpp, 0);
    return D3D_OK;
}

} // namespace platform
