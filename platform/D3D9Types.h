/*
 * The Direct3D 9 vocabulary the engine speaks to its device: the numeric
 * values of formats, render, texture-stage and sampler states, blend, compare,
 * cull and address codes, vertex-format bits, lock and usage flags, and the
 * plain records (viewport, light, material, present parameters, caps). The
 * values are Direct3D's own, so data written for it keeps its meaning; the
 * device (platform/D3D9Device.h) maps them to OpenGL.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using D3DRESULT = std::int32_t;
using D3DCOLOR = std::uint32_t; // ARGB, alpha in the top byte

// The casts turn codes with the top bit set into negative numbers, which is what Failed relies on.
// For example 0x8876086C, 2289436780 unsigned, becomes -2005530516. A failure code added without
// that top bit would pass as a success.
inline constexpr D3DRESULT D3D_OK = 0;
inline constexpr D3DRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<D3DRESULT>(0x88760818u);
inline constexpr D3DRESULT D3DERR_NOTAVAILABLE = static_cast<D3DRESULT>(0x8876086Au);
inline constexpr D3DRESULT D3DERR_INVALIDCALL = static_cast<D3DRESULT>(0x8876086Cu);
inline constexpr D3DRESULT D3DERR_DEVICELOST = static_cast<D3DRESULT>(0x88760868u);
inline constexpr D3DRESULT D3DERR_DEVICENOTRESET = static_cast<D3DRESULT>(0x88760869u);
inline constexpr D3DRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<D3DRESULT>(0x8876017Cu);
inline constexpr D3DRESULT D3DXERR_INVALIDDATA = static_cast<D3DRESULT>(0x88760B59u);
// Tests the sign alone, so a positive result counts as success just as D3D_OK does.
inline constexpr bool Failed(D3DRESULT r) { return r < 0; }

// The description of a result, for error texts.
std::string D3DErrorText(D3DRESULT result);

// The uncompressed colour names list their channels from the highest bits down, so a
// D3DFMT_A8R8G8B8 texel lies in little-endian memory as the bytes B, G, R, A. The fixed 32-bit
// base type leaves room for the four-character DXT codes.
enum D3DFORMAT : std::uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_DXT1 = 0x31545844, // the four characters "DXT1", low byte first
    D3DFMT_DXT3 = 0x33545844,
    D3DFMT_DXT5 = 0x35545844,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
};

enum D3DRENDERSTATETYPE : std::uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_DEPTHBIAS = 195,
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};
// One more than the highest state, D3DRS_BLENDOPALPHA at 209, so an array of this length can be
// indexed directly by any state listed. Adding a state with a higher number means raising this
// too.
inline constexpr std::uint32_t kRenderStateCount = 210;

enum D3DTEXTURESTAGESTATETYPE : std::uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
};
// Direct3D's own highest stage state is 32, so this covers its whole numbering and not just the
// states listed, which end at 24.
inline constexpr std::uint32_t kStageStateCount = 33;

enum D3DSAMPLERSTATETYPE : std::uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
};
// Sized the same way: Direct3D's sampler states run up to 13, beyond the seven named above.
inline constexpr std::uint32_t kSamplerStateCount = 14;

// The gaps at 9, 14, 15 and 17 belong to operations not listed here. Each number has to stay
// explicit, since closing a gap would change the meaning of stored data.
enum D3DTEXTUREOP : std::uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
};

// The low bits select one source, while 0x10 and 0x20 are modifiers ORed onto it. An inverted
// texture argument is 0x12, so the modifiers must be masked off before comparing with a selector.
inline constexpr std::uint32_t D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3,
                               D3DTA_SPECULAR = 4, D3DTA_COMPLEMENT = 0x10, D3DTA_ALPHAREPLICATE = 0x20;

// Numbering starts at 1, so D3DBLEND_ZERO is not 0 and a zero-filled state holds no valid factor.
enum D3DBLEND : std::uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};
enum D3DBLENDOP : std::uint32_t { D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN, D3DBLENDOP_MAX };
// The values count up from 1 by position, so the order must not change. Less one, each is a bit
// set of less (1), equal (2) and greater (4): D3DCMP_LESSEQUAL is 4, and 4 - 1 = 3 = 1 + 2.
enum D3DCMPFUNC : std::uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS,
    D3DCMP_EQUAL,
    D3DCMP_LESSEQUAL,
    D3DCMP_GREATER,
    D3DCMP_NOTEQUAL,
    D3DCMP_GREATEREQUAL,
    D3DCMP_ALWAYS,
};
// The name gives the winding that is thrown away, not the one that is drawn: D3DCULL_CCW drops
// counterclockwise triangles.
enum D3DCULL : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW, D3DCULL_CCW };
enum D3DTEXTUREADDRESS : std::uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER };
enum D3DTEXTUREFILTERTYPE : std::uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC };
inline constexpr std::uint32_t D3DTTFF_DISABLE = 0, D3DTTFF_COUNT2 = 2;
inline constexpr std::uint32_t D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2;
inline constexpr std::uint32_t kForceDword = 0x7fffffff;

enum D3DTRANSFORMSTATETYPE : std::uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};
// Blend matrix n sits n places after D3DTS_WORLD, so 0 gives D3DTS_WORLD itself and 3 gives 259.
// The results have no enumerator of their own but are valid values because the enum has a fixed
// base type. The range of n is not checked.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(std::uint32_t n) { return D3DTRANSFORMSTATETYPE(256 + n); }

enum D3DPRIMITIVETYPE : std::uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST,
    D3DPT_LINESTRIP,
    D3DPT_TRIANGLELIST,
    D3DPT_TRIANGLESTRIP,
    D3DPT_TRIANGLEFAN,
};

// The position kind is a code inside D3DFVF_POSITION_MASK, not a set of flags: D3DFVF_XYZB1 (0x6)
// contains the bits of both D3DFVF_XYZ and D3DFVF_XYZRHW, so mask first and then compare for
// equality. The texture count is likewise a number, (fvf & 0xF00) >> 8. A vertex with position,
// normal, diffuse and one texture set is 0x2 + 0x10 + 0x40 + 0x100 = 0x152.
inline constexpr std::uint32_t D3DFVF_XYZ = 0x2, D3DFVF_XYZRHW = 0x4, D3DFVF_XYZB1 = 0x6, D3DFVF_XYZB2 = 0x8, D3DFVF_XYZB3 = 0xA,
                               D3DFVF_XYZB4 = 0xC, D3DFVF_XYZB5 = 0xE,
                               D3DFVF_POSITION_MASK = 0xE, D3DFVF_NORMAL = 0x10, D3DFVF_PSIZE = 0x20,
                               D3DFVF_DIFFUSE = 0x40, D3DFVF_SPECULAR = 0x80, D3DFVF_TEXCOUNT_MASK = 0xF00,
                               D3DFVF_TEX1 = 0x100, D3DFVF_TEX2 = 0x200, D3DFVF_LASTBETA_UBYTE4 = 0x1000;

inline constexpr std::uint32_t D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;
inline constexpr std::uint32_t D3DLOCK_READONLY = 0x10, D3DLOCK_NOSYSLOCK = 0x800, D3DLOCK_NOOVERWRITE = 0x1000,
                               D3DLOCK_DISCARD = 0x2000;
inline constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x1, D3DUSAGE_WRITEONLY = 0x8,
                               D3DUSAGE_SOFTWAREPROCESSING = 0x10, D3DUSAGE_DYNAMIC = 0x200;
enum D3DPOOL : std::uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

inline constexpr std::uint32_t D3DPTEXTURECAPS_POW2 = 0x2, D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
inline constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000, D3DDEVCAPS_PUREDEVICE = 0x100000;
inline constexpr std::uint32_t D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES = 0x10;
inline constexpr std::uint32_t D3DCREATE_MULTITHREADED = 0x4, D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
                               D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

enum D3DLIGHTTYPE : std::uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Channels are floats in r, g, b, a order, whereas a packed D3DCOLOR has alpha on top, so the two
// cannot be copied onto each other.
struct D3DCOLORVALUE {
    float r = 0, g = 0, b = 0, a = 0;
};
struct D3DVECTOR {
    float x = 0, y = 0, z = 0;
};

// A default light points along +z but is black, so it adds nothing until a colour is set. Point
// and spot lights also need a range and at least one non-zero attenuation, because Direct3D
// divides by Attenuation0 + Attenuation1 * d + Attenuation2 * d * d.
struct D3DLIGHT9 {
    D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction{0, 0, 1};
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

// The depth range defaults to the full 0 to 1, but the area is empty until Width and Height are
// filled in.
struct D3DVIEWPORT9 {
    std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0, MaxZ = 1;
};

struct D3DDISPLAYMODE {
    std::uint32_t Width = 0, Height = 0, RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

struct D3DPRESENT_PARAMETERS {
    std::uint32_t BackBufferWidth = 800, BackBufferHeight = 600;
    D3DFORMAT BackBufferFormat = D3DFMT_R5G6B5;
    std::uint32_t BackBufferCount = 1;
    std::uint32_t MultiSampleType = 0;
    std::uint32_t SwapEffect = 1; // discard
    bool Windowed = true;
    bool EnableAutoDepthStencil = true;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_D16;
    std::uint32_t Flags = 0;
    std::uint32_t FullScreenRefreshRate = 0;
    std::uint32_t PresentationInterval = 0x80000000u; // immediate
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    std::uint32_t Width = 0, Height = 0;
};

// Pitch is the byte distance between rows and may exceed the width times the texel size. Row y
// starts y * Pitch bytes after pBits, which must be cast to a byte pointer first. In the DXT
// formats a row is a row of 4x4 blocks.
struct D3DLOCKED_RECT {
    std::int32_t Pitch = 0;
    void* pBits = nullptr;
};

struct RECT {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct D3DADAPTER_IDENTIFIER9 {
    std::string Driver;
    std::string Description;
};

// The capability record, with the fields the engine reads at Direct3D's
// offsets so that Bytes() gives the 304-byte image the caps dump writes.
struct D3DCAPS9 {
    std::uint32_t DevCaps = 0;
    std::uint32_t TextureCaps = 0;
    std::uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
    std::uint32_t MaxTextureBlendStages = 0, MaxSimultaneousTextures = 0;
    std::uint32_t MaxActiveLights = 0, MaxUserClipPlanes = 0;
    std::uint32_t MaxVertexBlendMatrices = 0, MaxVertexBlendMatrixIndex = 0;
    std::uint32_t MaxPrimitiveCount = 0, MaxVertexIndex = 0, MaxStreams = 0, MaxStreamStride = 0;
    std::uint32_t DevCaps2 = 0;
    std::uint32_t NumSimultaneousRTs = 0;

    // Returns the image as a new vector. The struct itself holds only sixteen 32-bit fields, 64
    // bytes in an order of its own, so copying its memory would not give the 304-byte layout.
    std::vector<std::uint8_t> Bytes() const;
};
