// The OpenGL side of the device: context, back buffers, the fixed-function
// program, uploads and drawing.
#include "platform/D3D9Device.h"

#include "platform/Image.h"
#include "platform/Window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform {

namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTex0;
layout(location = 4) in vec2 aTex1;
uniform mat4 uWVP;
uniform mat4 uWorld;
uniform int uPretransformed;
uniform vec4 uViewport;
uniform float uDepthBias;
uniform int uLighting;
uniform int uHasNormal;
uniform int uHasDiffuse;
uniform int uNormalize;
uniform vec4 uAmbient;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatEmissive;
uniform int uDiffuseSrc;
uniform int uAmbientSrc;
uniform int uEmissiveSrc;
uniform int uLightType[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightAtten[8];
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform vec3 uLightSpot[8];
uniform mat4 uTexMatrix[2];
uniform int uTexTransform[2];
uniform int uTexIndex[2];
uniform vec4 uClipPlane[6];
uniform int uClipMask;
out vec4 vColour;
out vec2 vTex0;
out vec2 vTex1;
out float gl_ClipDistance[6];

vec4 Source(int src, vec4 material)
{
    return (src == 1 && uHasDiffuse == 1) ? aDiffuse : material;
}

vec2 StageCoord(int s)
{
    vec2 t = uTexIndex[s] == 1 ? aTex1 : aTex0;
    if (uTexTransform[s] == 1)
        t = (uTexMatrix[s] * vec4(t, 1.0, 0.0)).xy;
    return t;
}

void main()
{
    vec4 clip;
    vec3 worldPos = vec3(0.0);
    if (uPretransformed == 1) {
        float w = aPos.w == 0.0 ? 1.0 : 1.0 / aPos.w;
        vec2 ndc = vec2((aPos.x - uViewport.x) / uViewport.z * 2.0 - 1.0,
                        1.0 - (aPos.y - uViewport.y) / uViewport.w * 2.0);
        clip = vec4(ndc * w, aPos.z * w, w);
        vColour = uHasDiffuse == 1 ? aDiffuse : vec4(1.0);
    } else {
        vec4 p = vec4(aPos.xyz, 1.0);
        clip = uWVP * p;
        worldPos = (uWorld * p).xyz;
        if (uLighting == 1) {
            vec4 dm = Source(uDiffuseSrc, uMatDiffuse);
            vec4 am = Source(uAmbientSrc, uMatAmbient);
            vec4 em = Source(uEmissiveSrc, uMatEmissive);
            vec3 n = mat3(uWorld) * aNormal;
            if (uNormalize == 1 && dot(n, n) > 0.0)
                n = normalize(n);
            vec3 c = em.rgb + uAmbient.rgb * am.rgb;
            for (int i = 0; i < 8; ++i) {
                if (uLightType[i] == 0)
                    continue;
                vec3 l;
                float att = 1.0;
                if (uLightType[i] == 3) {
                    l = -normalize(uLightDir[i]);
                } else {
                    vec3 d = uLightPos[i] - worldPos;
                    float dist = length(d);
                    if (uLightAtten[i].w > 0.0 && dist > uLightAtten[i].w)
                        continue;
                    l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
                    float k = uLightAtten[i].x + uLightAtten[i].y * dist + uLightAtten[i].z * dist * dist;
                    att = k > 0.0 ? 1.0 / k : 1.0;
                    if (uLightType[i] == 2) {
                        float rho = dot(-l, normalize(uLightDir[i]));
                        if (rho <= uLightSpot[i].y)
                            att = 0.0;
                        else if (rho < uLightSpot[i].x)
                            att *= pow((rho - uLightSpot[i].y) / max(uLightSpot[i].x - uLightSpot[i].y, 1e-6),
                                       uLightSpot[i].z);
                    }
                }
                float ndl = uHasNormal == 1 ? max(dot(n, l), 0.0) : 0.0;
                c += (uLightAmbient[i].rgb * am.rgb + uLightDiffuse[i].rgb * dm.rgb * ndl) * att;
            }
            vColour = vec4(clamp(c, 0.0, 1.0), dm.a);
        } else {
            vColour = uHasDiffuse == 1 ? aDiffuse : vec4(1.0);
        }
    }
    vTex0 = StageCoord(0);
    vTex1 = StageCoord(1);
    for (int i = 0; i < 6; ++i)
        gl_ClipDistance[i] = (((uClipMask >> i) & 1) == 1 && uPretransformed == 0)
                                 ? dot(uClipPlane[i], vec4(worldPos, 1.0)) : 1.0;
    // Pixel centres on integers, rows top-down in every target, depth 0..w.
    clip.z += uDepthBias * clip.w;
    gl_Position = vec4(clip.x + clip.w / uViewport.z, -clip.y + clip.w / uViewport.w, 2.0 * clip.z - clip.w, clip.w);
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vTex0;
in vec2 vTex1;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform int uColorOp[2];
uniform int uColorArg1[2];
uniform int uColorArg2[2];
uniform int uAlphaOp[2];
uniform int uAlphaArg1[2];
uniform int uAlphaArg2[2];
uniform int uTexBound[2];
uniform vec4 uTFactor;
uniform int uAlphaFunc;
uniform float uAlphaRef;
out vec4 fragColour;

vec4 Arg(int a, vec4 cur, vec4 tex)
{
    int sel = a & 15;
    vec4 v = vec4(0.0);
    if (sel == 0) v = vColour;
    else if (sel == 1) v = cur;
    else if (sel == 2) v = tex;
    else if (sel == 3) v = uTFactor;
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}

vec4 Op(int op, vec4 a1, vec4 a2, vec4 cur, vec4 tex)
{
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return 2.0 * a1 * a2;
    if (op == 6) return 4.0 * a1 * a2;
    if (op == 7) return a1 + a2;
    if (op == 8) return a1 + a2 - vec4(0.5);
    if (op == 10) return a1 - a2;
    if (op == 11) return a1 + a2 - a1 * a2;
    if (op == 12) return mix(a2, a1, vColour.a);
    if (op == 13) return mix(a2, a1, tex.a);
    if (op == 16) return mix(a2, a1, cur.a);
    if (op == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
    return a1;
}

bool Compare(int func, float a, float ref)
{
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}

void main()
{
    vec4 tex0 = uTexBound[0] == 1 ? texture(uTex0, vTex0) : vec4(1.0);
    vec4 tex1 = uTexBound[1] == 1 ? texture(uTex1, vTex1) : vec4(1.0);
    vec4 cur = vColour;
    for (int s = 0; s < 2; ++s) {
        if (uColorOp[s] == 1)
            break;
        vec4 tex = s == 0 ? tex0 : tex1;
        vec4 c = Op(uColorOp[s], Arg(uColorArg1[s], cur, tex), Arg(uColorArg2[s], cur, tex), cur, tex);
        float a = cur.a;
        if (uAlphaOp[s] != 1)
            a = Op(uAlphaOp[s], Arg(uAlphaArg1[s], cur, tex), Arg(uAlphaArg2[s], cur, tex), cur, tex).a;
        cur = clamp(vec4(c.rgb, a), 0.0, 1.0);
    }
    if (uAlphaFunc != 0 && !Compare(uAlphaFunc, floor(cur.a * 255.0 + 0.5), uAlphaRef))
        discard;
    fragColour = cur;
}
)";

enum Uniform {
    uWVP, uWorld, uPretransformed, uViewport, uDepthBias, uLighting, uHasNormal, uHasDiffuse, uNormalize, uAmbient,
    uMatDiffuse, uMatAmbient, uMatEmissive, uDiffuseSrc, uAmbientSrc, uEmissiveSrc, uLightType, uLightDiffuse,
    uLightAmbient, uLightAtten, uLightPos, uLightDir, uLightSpot, uTexMatrix, uTexTransform, uTexIndex, uClipPlane,
    uClipMask, uTex0, uTex1, uColorOp, uColorArg1, uColorArg2, uAlphaOp, uAlphaArg1, uAlphaArg2, uTexBound,
    uTFactor, uAlphaFunc, uAlphaRef, kUniformCount
};
const char* const kUniformNames[kUniformCount] = {
    "uWVP", "uWorld", "uPretransformed", "uViewport", "uDepthBias", "uLighting", "uHasNormal", "uHasDiffuse",
    "uNormalize", "uAmbient", "uMatDiffuse", "uMatAmbient", "uMatEmissive", "uDiffuseSrc", "uAmbientSrc",
    "uEmissiveSrc", "uLightType", "uLightDiffuse", "uLightAmbient", "uLightAtten", "uLightPos", "uLightDir",
    "uLightSpot", "uTexMatrix", "uTexTransform", "uTexIndex", "uClipPlane", "uClipMask", "uTex0", "uTex1",
    "uColorOp", "uColorArg1", "uColorArg2", "uAlphaOp", "uAlphaArg1", "uAlphaArg2", "uTexBound", "uTFactor",
    "uAlphaFunc", "uAlphaRef"};

GLuint Compile(GLenum kind, const char* source)
{
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        SDL_Log("shader: %s", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

std::optional<D3DCAPS9> g_capsOverride;
std::optional<D3DRESULT> g_checkOverride;
std::atomic<bool> g_noS3tc{false};
std::atomic<std::uint32_t> g_generations{0};

struct GarbageEntry {
    std::uint32_t generation;
    int kind; // 0 texture, 1 framebuffer, 2 buffer
    GLuint name;
};
std::mutex g_garbageMutex;
std::vector<GarbageEntry> g_garbage;

GLenum BlendFactor(std::uint32_t b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(std::uint32_t op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum CompareFunc(std::uint32_t f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum AddressMode(std::uint32_t a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

struct UploadFormat {
    GLenum format, type;
    bool opaque;
};

UploadFormat UploadFormatOf(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_A8R8G8B8: return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
    case D3DFMT_X8R8G8B8: return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true};
    case D3DFMT_R8G8B8: return {GL_BGR, GL_UNSIGNED_BYTE, true};
    case D3DFMT_R5G6B5: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true};
    case D3DFMT_A4R4G4B4: return {GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
    case D3DFMT_A1R5G5B5: return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    // Blocks sent decompressed arrive as A8R8G8B8.
    case D3DFMT_DXT1:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5: return {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
    default: return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t, std::uint32_t count, GLsizei& vertices)
{
    switch (t) {
    case D3DPT_POINTLIST: vertices = GLsizei(count); return GL_POINTS;
    case D3DPT_LINELIST: vertices = GLsizei(count * 2); return GL_LINES;
    case D3DPT_LINESTRIP: vertices = GLsizei(count + 1); return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: vertices = GLsizei(count * 3); return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: vertices = GLsizei(count + 2); return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: vertices = GLsizei(count + 2); return GL_TRIANGLE_FAN;
    }
    vertices = 0;
    return GL_POINTS;
}

void SetColour(GLint location, const D3DCOLORVALUE& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

void SetArgb(GLint location, std::uint32_t c)
{
    glUniform4f(location, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                (c >> 24) / 255.0f);
}

} // namespace

void DiscardGlObject(std::uint32_t generation, int kind, std::uint32_t name)
{
    if (name == 0 || generation == 0)
        return;
    std::lock_guard lock(g_garbageMutex);
    g_garbage.push_back({generation, kind, name});
}


// --- The Direct3D object ---------------------------------------------------

D3DCAPS9 D3D9::DefaultCaps()
{
    D3DCAPS9 caps;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.TextureCaps = D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureBlendStages = 2;
    caps.MaxSimultaneousTextures = 2;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxVertexBlendMatrices = 0;
    caps.MaxVertexBlendMatrixIndex = 0;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    caps.DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps.NumSimultaneousRTs = 1;
    return caps;
}

void D3D9::SetCapsForTesting(const D3DCAPS9* caps)
{
    g_capsOverride.reset();
    if (caps)
        g_capsOverride = *caps;
}

void D3D9::SetNoS3tcForTesting(bool noS3tc) { g_noS3tc = noS3tc; }

void D3D9::SetCheckDeviceTypeResultForTesting(const D3DRESULT* result)
{
    g_checkOverride.reset();
    if (result)
        g_checkOverride = *result;
}

std::unique_ptr<D3D9> D3D9::Create()
{
    if (!InitVideo())
        return nullptr;
    return std::unique_ptr<D3D9>(new D3D9);
}

D3DRESULT D3D9::GetAdapterIdentifier(std::uint32_t adapter, D3DADAPTER_IDENTIFIER9& id) const
{
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    const char* driver = SDL_GetCurrentVideoDriver();
    id.Driver = driver ? driver : "";
    id.Description = "OpenGL 3.3";
    return D3D_OK;
}

D3DRESULT D3D9::GetDeviceCaps(std::uint32_t adapter, D3DCAPS9& caps) const
{
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    caps = g_capsOverride ? *g_capsOverride : DefaultCaps();
    return D3D_OK;
}

D3DRESULT D3D9::GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE& mode) const
{
    DisplayMode desktop;
    if (adapter != 0 || !GetDesktopMode(desktop))
        return D3DERR_INVALIDCALL;
    mode.Width = std::uint32_t(desktop.width);
    mode.Height = std::uint32_t(desktop.height);
    mode.RefreshRate = std::uint32_t(desktop.refreshRate);
    mode.Format = desktop.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

D3DRESULT D3D9::CheckDeviceType(std::uint32_t adapter, D3DFORMAT, D3DFORMAT backBufferFormat, bool) const
{
    if (g_checkOverride)
        return *g_checkOverride;
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    return BytesPerTexel(backBufferFormat) != 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

D3DRESULT D3D9::CreateDevice(std::uint32_t adapter, Window& focusWindow, std::uint32_t behaviourFlags,
                             D3DPRESENT_PARAMETERS& params, std::unique_ptr<D3D9Device>& device)
{
    if (adapter != 0 || params.BackBufferWidth == 0 || params.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<D3D9Device> d(new D3D9Device);
    GetDeviceCaps(0, d->m_caps);
    if (!d->Init(focusWindow, behaviourFlags, params))
        return D3DERR_NOTAVAILABLE;
    device = std::move(d);
    return D3D_OK;
}

// --- Device life ---------------------------------------------------------------

bool D3D9Device::Init(Window& window, std::uint32_t behaviour, const D3DPRESENT_PARAMETERS& params)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window.NativeHandle());
    if (!sdlWindow)
        return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context)
        return false;
    m_glContext = context;
    m_window = &window;
    m_behaviour = behaviour;
    m_software = (behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    m_params = params;
    m_generation = ++g_generations;
    SDL_GL_MakeCurrent(sdlWindow, context);
    SDL_GL_SetSwapInterval(0);

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    GLint major = 0, minor = 0, extensions = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    m_copyImage = major > 4 || (major == 4 && minor >= 3);
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        m_copyImage = m_copyImage || std::strcmp(name, "GL_ARB_copy_image") == 0;
        m_s3tc = m_s3tc || std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0;
    }
    m_s3tc = m_s3tc && !g_noS3tc;
    m_caps.MaxTextureWidth = std::min<std::uint32_t>(m_caps.MaxTextureWidth, std::uint32_t(maxTexture));
    m_caps.MaxTextureHeight = std::min<std::uint32_t>(m_caps.MaxTextureHeight, std::uint32_t(maxTexture));

    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs)
        return false;
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glLinkProgram(m_program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
        return false;
    glUseProgram(m_program);
    m_uniforms.resize(kUniformCount);
    for (int i = 0; i < kUniformCount; ++i) {
        std::string name = kUniformNames[i];
        m_uniforms[i] = glGetUniformLocation(m_program, name.c_str());
        if (m_uniforms[i] < 0)
            m_uniforms[i] = glGetUniformLocation(m_program, (name + "[0]").c_str());
    }
    glUniform1i(m_uniforms[uTex0], 0);
    glUniform1i(m_uniforms[uTex1], 1);
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_scratchVbo);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    if (!CreateBackBuffers())
        return false;

    // Direct3D's initial states.
    auto& rs = m_state.renderStates;
    rs[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? 1 : 0;
    rs[D3DRS_FILLMODE] = 3;
    rs[D3DRS_SHADEMODE] = 2;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    for (std::uint32_t s = 0; s < D3D9State::kStages; ++s) {
        auto& ts = m_state.stageStates[s];
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = s;
        auto& ss = m_state.samplerStates[s];
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
    m_state.viewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0, 1};
    return true;
}

bool D3D9Device::CreateBackBuffers()
{
    const GLsizei w = GLsizei(m_params.BackBufferWidth), h = GLsizei(m_params.BackBufferHeight);
    glGenTextures(1, &m_backColour);
    glBindTexture(GL_TEXTURE_2D, m_backColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &m_backDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_backDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &m_backFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    const bool backOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenTextures(1, &m_frontColour);
    glBindTexture(GL_TEXTURE_2D, m_frontColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &m_frontFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    const bool frontOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, 0);

    const D3DFORMAT format =
        m_params.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : m_params.BackBufferFormat;
    m_backBuffer.reset(new D3D9Surface);
    m_backBuffer->m_kind = D3D9Surface::Kind::BackBuffer;
    m_backBuffer->m_desc = {format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, std::uint32_t(w), std::uint32_t(h)};
    m_depthBuffer.reset(new D3D9Surface);
    m_depthBuffer->m_kind = D3D9Surface::Kind::DepthStencil;
    m_depthBuffer->m_desc = {m_params.AutoDepthStencilFormat, 2, D3DPOOL_DEFAULT, std::uint32_t(w), std::uint32_t(h)};
    m_renderTarget = m_backBuffer;
    m_depthTarget = m_params.EnableAutoDepthStencil ? m_depthBuffer : nullptr;
    return backOk && frontOk;
}

void D3D9Device::DestroyBackBuffers()
{
    glDeleteFramebuffers(1, &m_backFbo);
    glDeleteFramebuffers(1, &m_frontFbo);
    glDeleteTextures(1, &m_backColour);
    glDeleteTextures(1, &m_frontColour);
    glDeleteRenderbuffers(1, &m_backDepth);
    m_backFbo = m_frontFbo = m_backColour = m_frontColour = m_backDepth = 0;
}

D3D9Device::~D3D9Device()
{
    if (!m_glContext)
        return;
    m_state = D3D9State();
    m_recordingOwner.reset();
    CollectGarbage();
    DestroyBackBuffers();
    glDeleteBuffers(1, &m_scratchVbo);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteProgram(m_program);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_glContext));
}

void D3D9Device::CollectGarbage()
{
    std::vector<GarbageEntry> mine;
    {
        std::lock_guard lock(g_garbageMutex);
        auto& all = g_garbage;
        for (auto it = all.begin(); it != all.end();) {
            if (it->generation == m_generation) {
                mine.push_back({it->generation, it->kind, it->name});
                it = all.erase(it);
            } else if (it->generation < m_generation) {
                it = all.erase(it); // its context is gone
            } else {
                ++it;
            }
        }
    }
    for (const auto& g : mine) {
        if (g.kind == 0)
            glDeleteTextures(1, &g.name);
        else if (g.kind == 1)
            glDeleteFramebuffers(1, &g.name);
        else
            glDeleteBuffers(1, &g.name);
    }
}

D3DRESULT D3D9Device::Reset(const D3DPRESENT_PARAMETERS& params)
{
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    DestroyBackBuffers();
    m_params = params;
    if (!CreateBackBuffers())
        return D3DERR_NOTAVAILABLE;
    m_state.viewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0, 1};
    return D3D_OK;
}

D3DRESULT D3D9Device::GetDisplayMode(std::uint32_t, D3DDISPLAYMODE& mode) const
{
    mode.Width = m_params.BackBufferWidth;
    mode.Height = m_params.BackBufferHeight;
    mode.RefreshRate = 0;
    mode.Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

D3DRESULT D3D9Device::BeginScene()
{
    if (m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

D3DRESULT D3D9Device::EndScene()
{
    if (!m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

D3DRESULT D3D9Device::Present()
{
    CollectGarbage();
    const GLint w = GLint(m_params.BackBufferWidth), h = GLint(m_params.BackBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
    glDisable(GL_SCISSOR_TEST);
    if (m_window && m_window->IsCreated()) {
        int dw = 0, dh = 0;
        m_window->GetDrawableSize(dw, dh);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Rows are top-down in our targets and bottom-up on the window.
        glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->NativeHandle()));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The presented picture becomes the front buffer; a discarded back
    // buffer's contents are undefined, so the old front serves as the next.
    std::swap(m_backFbo, m_frontFbo);
    std::swap(m_backColour, m_frontColour);
    return D3D_OK;
}

// --- Targets ---------------------------------------------------------------------

void D3D9Device::TargetSize(std::uint32_t& w, std::uint32_t& h) const
{
    if (m_renderTarget) {
        w = m_renderTarget->m_desc.Width;
        h = m_renderTarget->m_desc.Height;
    } else {
        w = m_params.BackBufferWidth;
        h = m_params.BackBufferHeight;
    }
}

std::uint32_t D3D9Device::FramebufferOf(const D3D9Surface& surface)
{
    if (surface.m_kind == D3D9Surface::Kind::BackBuffer)
        return m_backFbo;
    if (surface.m_kind != D3D9Surface::Kind::TextureLevel || !surface.m_texture)
        return 0;
    D3D9Texture& t = *surface.m_texture;
    UploadTexture(t);
    if (t.m_glFramebuffer == 0) {
        glGenFramebuffers(1, &t.m_glFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.m_glFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.m_glTexture, GLint(surface.m_level));
    }
    return t.m_glFramebuffer;
}

void D3D9Device::BindTarget()
{
    const GLuint fbo = m_renderTarget ? FramebufferOf(*m_renderTarget) : m_backFbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (fbo != m_backFbo)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  m_depthTarget ? m_backDepth : 0);
    const D3DVIEWPORT9& vp = m_state.viewport;
    glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
}

D3DRESULT D3D9Device::GetBackBuffer(std::shared_ptr<D3D9Surface>& surface)
{
    surface = m_backBuffer;
    return D3D_OK;
}

D3DRESULT D3D9Device::GetRenderTarget(std::uint32_t index, std::shared_ptr<D3D9Surface>& surface)
{
    if (index != 0)
        return D3DERR_INVALIDCALL;
    surface = m_renderTarget;
    return surface ? D3D_OK : D3DERR_NOTAVAILABLE;
}

D3DRESULT D3D9Device::SetRenderTarget(std::uint32_t index, std::shared_ptr<D3D9Surface> surface)
{
    if (index != 0 || !surface)
        return D3DERR_INVALIDCALL;
    if (surface->m_kind == D3D9Surface::Kind::TextureLevel && !(surface->m_texture && surface->m_texture->IsRenderTarget()))
        return D3DERR_INVALIDCALL;
    if (surface->m_kind != D3D9Surface::Kind::TextureLevel && surface->m_kind != D3D9Surface::Kind::BackBuffer)
        return D3DERR_INVALIDCALL;
    m_renderTarget = std::move(surface);
    // As in Direct3D, setting a target resets the viewport to all of it.
    m_state.viewport = {0, 0, m_renderTarget->m_desc.Width, m_renderTarget->m_desc.Height, 0, 1};
    return D3D_OK;
}

D3DRESULT D3D9Device::GetDepthStencilSurface(std::shared_ptr<D3D9Surface>& surface)
{
    surface = m_depthTarget;
    return surface ? D3D_OK : D3DERR_NOTAVAILABLE;
}

D3DRESULT D3D9Device::SetDepthStencilSurface(std::shared_ptr<D3D9Surface> surface)
{
    if (surface && surface->m_kind != D3D9Surface::Kind::DepthStencil)
        return D3DERR_INVALIDCALL;
    m_depthTarget = std::move(surface);
    return D3D_OK;
}

D3DRESULT D3D9Device::StretchRect(const std::shared_ptr<D3D9Surface>& source, const RECT* sourceRect,
                                  const std::shared_ptr<D3D9Surface>& dest, const RECT* destRect,
                                  D3DTEXTUREFILTERTYPE filter)
{
    if (!source || !dest)
        return D3DERR_INVALIDCALL;
    const GLuint from = FramebufferOf(*source), to = FramebufferOf(*dest);
    if (!from || !to || (dest->m_kind == D3D9Surface::Kind::TextureLevel && !dest->m_texture->IsRenderTarget()))
        return D3DERR_INVALIDCALL;
    const RECT s = sourceRect ? *sourceRect
                              : RECT{0, 0, std::int32_t(source->m_desc.Width), std::int32_t(source->m_desc.Height)};
    const RECT d = destRect ? *destRect
                            : RECT{0, 0, std::int32_t(dest->m_desc.Width), std::int32_t(dest->m_desc.Height)};
    const auto inside = [](const RECT& r, const D3D9Surface& surface) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               std::uint32_t(r.right) <= surface.m_desc.Width && std::uint32_t(r.bottom) <= surface.m_desc.Height;
    };
    if (m_copyImage && s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top &&
        inside(s, *source) && inside(d, *dest)) {
        // Every colour texture is RGBA8 on the GL side, so the texels copy
        // as they are; rows are top-down in both.
        const auto textureOf = [this](const D3D9Surface& surface, GLint& level) {
            level = surface.m_kind == D3D9Surface::Kind::TextureLevel ? GLint(surface.m_level) : 0;
            return surface.m_kind == D3D9Surface::Kind::BackBuffer ? m_backColour : surface.m_texture->m_glTexture;
        };
        GLint fromLevel = 0, toLevel = 0;
        const GLuint fromTexture = textureOf(*source, fromLevel), toTexture = textureOf(*dest, toLevel);
        if (fromTexture != toTexture || fromLevel != toLevel) {
            glCopyImageSubData(fromTexture, GL_TEXTURE_2D, fromLevel, s.left, s.top, 0, toTexture, GL_TEXTURE_2D,
                               toLevel, d.left, d.top, 0, s.right - s.left, s.bottom - s.top, 1);
            return D3D_OK;
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                      filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return D3D_OK;
}

D3DRESULT D3D9Device::GetRenderTargetData(const std::shared_ptr<D3D9Surface>& renderTarget,
                                          const std::shared_ptr<D3D9Surface>& dest)
{
    if (!renderTarget || !dest)
        return D3DERR_INVALIDCALL;
    const D3D9Surface& from = *renderTarget;
    const bool sourceIsTarget = from.m_kind == D3D9Surface::Kind::BackBuffer ||
                                (from.m_kind == D3D9Surface::Kind::TextureLevel && from.m_texture &&
                                 from.m_texture->IsRenderTarget());
    D3D9Texture* destTexture = dest->m_kind == D3D9Surface::Kind::TextureLevel ? dest->m_texture.get() : nullptr;
    const bool destInMemory = (dest->m_kind == D3D9Surface::Kind::Offscreen && dest->m_desc.Pool == D3DPOOL_SYSTEMMEM) ||
                              (destTexture && destTexture->m_pool == D3DPOOL_SYSTEMMEM && !destTexture->IsRenderTarget());
    if (!sourceIsTarget || !destInMemory || dest->m_desc.Width != from.m_desc.Width ||
        dest->m_desc.Height != from.m_desc.Height || dest->m_desc.Format != from.m_desc.Format ||
        BytesPerTexel(dest->m_desc.Format) == 0)
        return D3DERR_INVALIDCALL;
    const GLuint fbo = FramebufferOf(from);
    if (!fbo)
        return D3DERR_INVALIDCALL;
    // GL packs the target's RGBA8 into the surface's own layout, the same
    // one the uploads unpack.
    const UploadFormat f = UploadFormatOf(dest->m_desc.Format);
    const auto read = [&](std::uint8_t* bytes) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glReadPixels(0, 0, GLsizei(from.m_desc.Width), GLsizei(from.m_desc.Height), f.format, f.type, bytes);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (dest->m_desc.Format == D3DFMT_X8R8G8B8) // no alpha in the target's format
            for (std::size_t i = 3; i < std::size_t(from.m_desc.Width) * from.m_desc.Height * 4; i += 4)
                bytes[i] = 0xFF;
    };
    if (!destTexture) {
        read(dest->m_bytes.data());
        return D3D_OK;
    }
    std::lock_guard lock(destTexture->m_mutex);
    D3D9Texture::Level& level = destTexture->m_levels[dest->m_level];
    if (level.locked)
        return D3DERR_INVALIDCALL;
    read(level.bytes.data());
    level.dirtyTop = 0;
    level.dirtyBottom = level.height;
    return D3D_OK;
}

D3DRESULT D3D9Device::GetFrontBufferData(std::uint32_t, const std::shared_ptr<D3D9Surface>& dest)
{
    if (!dest || dest->m_kind != D3D9Surface::Kind::Offscreen || dest->m_desc.Format != D3DFMT_A8R8G8B8 ||
        dest->m_desc.Width != m_params.BackBufferWidth || dest->m_desc.Height != m_params.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frontFbo);
    glReadPixels(0, 0, GLsizei(dest->m_desc.Width), GLsizei(dest->m_desc.Height), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, dest->m_bytes.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window shows no alpha.
    for (std::size_t i = 3; i < dest->m_bytes.size(); i += 4)
        dest->m_bytes[i] = 0xFF;
    return D3D_OK;
}

bool D3D9Device::ReadRenderTarget(Image& out)
{
    std::uint32_t w = 0, h = 0;
    TargetSize(w, h);
    const GLuint fbo = m_renderTarget ? FramebufferOf(*m_renderTarget) : m_backFbo;
    if (!fbo)
        return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(std::size_t(w) * h, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

D3DRESULT D3D9Device::Clear(std::uint32_t count, const RECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                            std::uint32_t stencil)
{
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthTarget)
        return D3DERR_INVALIDCALL;
    BindTarget();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                     (colour >> 24) / 255.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(z);
        glDepthMask(GL_TRUE);
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(stencil));
        glStencilMask(0xFF);
    }
    glEnable(GL_SCISSOR_TEST);
    const D3DVIEWPORT9& vp = m_state.viewport;
    auto clearRect = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        l = std::max<std::int32_t>(l, std::int32_t(vp.X));
        t = std::max<std::int32_t>(t, std::int32_t(vp.Y));
        r = std::min<std::int32_t>(r, std::int32_t(vp.X + vp.Width));
        b = std::min<std::int32_t>(b, std::int32_t(vp.Y + vp.Height));
        if (l >= r || t >= b)
            return;
        glScissor(l, t, r - l, b - t);
        glClear(mask);
    };
    if (count == 0 || !rects)
        clearRect(std::int32_t(vp.X), std::int32_t(vp.Y), std::int32_t(vp.X + vp.Width), std::int32_t(vp.Y + vp.Height));
    else
        for (std::uint32_t i = 0; i < count; ++i)
            clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    glDisable(GL_SCISSOR_TEST);
    return D3D_OK;
}

// --- Uploads ---------------------------------------------------------------------

bool D3D9Device::UploadTexture(D3D9Texture& t)
{
    std::lock_guard lock(t.m_mutex);
    const bool fresh = t.m_glTexture == 0 || t.m_glGeneration != m_generation;
    if (fresh) {
        glGenTextures(1, &t.m_glTexture);
        t.m_glFramebuffer = 0;
        t.m_glGeneration = m_generation;
        t.m_appliedSampler = {};
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.m_glTexture);
    const UploadFormat f = UploadFormatOf(t.m_format);
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.m_levels.size() - 1));
        if (f.opaque)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    const std::uint32_t bpp = BytesPerTexel(t.m_format), block = BlockBytes(t.m_format);
    bool uploaded = false;
    for (std::size_t i = 0; i < t.m_levels.size(); ++i) {
        D3D9Texture::Level& l = t.m_levels[i];
        if (t.IsRenderTarget()) {
            if (fresh)
                glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(l.width), GLsizei(l.height), 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, nullptr);
            continue;
        }
        if (block && (fresh || l.dirtyTop < l.dirtyBottom)) {
            // Whole rows of blocks from the one containing the first dirty
            // row; the texture keeps only its blocks on the CPU.
            const std::uint32_t top = fresh ? 0 : l.dirtyTop / 4 * 4;
            const std::uint32_t bottom = fresh ? l.height : std::min(l.height, (l.dirtyBottom + 3) / 4 * 4);
            const std::size_t pitch = std::size_t(l.width + 3) / 4 * block, rows = (bottom - top + 3) / 4;
            const std::uint8_t* blocks = l.bytes.data() + std::size_t(top / 4) * pitch;
            if (m_s3tc) {
                const GLenum internal = t.m_format == D3DFMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                        : t.m_format == D3DFMT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                    : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
                if (fresh)
                    glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), internal, GLsizei(l.width), GLsizei(l.height), 0,
                                           GLsizei(rows * pitch), blocks);
                else
                    glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, GLint(top), GLsizei(l.width),
                                              GLsizei(bottom - top), internal, GLsizei(rows * pitch), blocks);
                ++m_counters.compressedUploads;
            } else {
                const int kind = t.m_format == D3DFMT_DXT1 ? 1 : t.m_format == D3DFMT_DXT3 ? 3 : 5;
                std::vector<std::uint32_t> argb(std::size_t(l.width) * (bottom - top));
                std::uint32_t texels[16];
                for (std::size_t by = 0; by < rows; ++by)
                    for (std::uint32_t bx = 0; bx < (l.width + 3) / 4; ++bx) {
                        DecodeDxtBlock(kind, blocks + by * pitch + std::size_t(bx) * block, texels);
                        for (std::uint32_t k = 0; k < 16; ++k) {
                            const std::uint32_t x = bx * 4 + k % 4, y = std::uint32_t(by) * 4 + k / 4;
                            if (x < l.width && top + y < bottom)
                                argb[std::size_t(y) * l.width + x] = texels[k];
                        }
                    }
                if (fresh)
                    glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(l.width), GLsizei(l.height), 0, f.format,
                                 f.type, argb.data());
                else
                    glTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, GLint(top), GLsizei(l.width), GLsizei(bottom - top),
                                    f.format, f.type, argb.data());
            }
            uploaded = true;
            l.dirtyTop = l.dirtyBottom = 0;
            continue;
        }
        if (fresh) {
            glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(l.width), GLsizei(l.height), 0, f.format, f.type,
                         l.bytes.data());
            uploaded = true;
        } else if (l.dirtyTop < l.dirtyBottom) {
            glTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, GLint(l.dirtyTop), GLsizei(l.width),
                            GLsizei(l.dirtyBottom - l.dirtyTop), f.format, f.type,
                            l.bytes.data() + std::size_t(l.dirtyTop) * l.width * bpp);
            uploaded = true;
        }
        l.dirtyTop = l.dirtyBottom = 0;
    }
    if (uploaded) {
        ++t.m_uploads;
        ++m_counters.textureUploads;
    }
    return true;
}

bool D3D9Device::UploadBuffer(D3D9Buffer& b, std::uint32_t target)
{
    std::lock_guard lock(b.m_mutex);
    if (b.m_glBuffer == 0 || b.m_glGeneration != m_generation) {
        glGenBuffers(1, &b.m_glBuffer);
        b.m_glGeneration = m_generation;
        b.m_glSize = 0;
    }
    glBindBuffer(target, b.m_glBuffer);
    if (b.m_glSize != b.m_bytes.size()) {
        glBufferData(target, GLsizeiptr(b.m_bytes.size()), b.m_bytes.data(),
                     (b.m_usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        b.m_glSize = std::uint32_t(b.m_bytes.size());
        ++b.m_uploads;
        ++m_counters.bufferUploads;
    } else if (b.m_dirtyBegin < b.m_dirtyEnd) {
        glBufferSubData(target, GLintptr(b.m_dirtyBegin), GLsizeiptr(b.m_dirtyEnd - b.m_dirtyBegin),
                        b.m_bytes.data() + b.m_dirtyBegin);
        ++b.m_uploads;
        ++m_counters.bufferUploads;
    }
    b.m_dirtyBegin = b.m_dirtyEnd = 0;
    return true;
}

// --- Drawing ---------------------------------------------------------------------

void D3D9Device::BindTexture(std::uint32_t stage)
{
    const std::shared_ptr<D3D9Texture>& t = m_state.textures[stage];
    const bool usable = t && (!t->IsRenderTarget() || !(m_renderTarget && m_renderTarget->m_texture == t));
    glUniform1i(m_uniforms[uTexBound] + GLint(stage), usable ? 1 : 0);
    if (!usable)
        return;
    UploadTexture(*t);
    glActiveTexture(GL_TEXTURE0 + stage);
    glBindTexture(GL_TEXTURE_2D, t->m_glTexture);
    const auto& ss = m_state.samplerStates[stage];
    // The border colour is GL's default (transparent black, as Direct3D's)
    // until a sampler sets another.
    const std::array<std::uint32_t, 5> wanted = {ss[D3DSAMP_ADDRESSU] | (ss[D3DSAMP_ADDRESSV] << 8),
                                                 ss[D3DSAMP_MAGFILTER] + 1, ss[D3DSAMP_MINFILTER] + 1,
                                                 ss[D3DSAMP_MIPFILTER] + 1, ss[D3DSAMP_BORDERCOLOR]};
    if (t->m_appliedSampler != wanted) {
        if (t->m_appliedSampler[4] != wanted[4]) {
            const std::uint32_t c = wanted[4];
            const GLfloat border[4] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                                       (c >> 24) / 255.0f};
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        }
        t->m_appliedSampler = wanted;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(AddressMode(ss[D3DSAMP_ADDRESSU])));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(AddressMode(ss[D3DSAMP_ADDRESSV])));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        ss[D3DSAMP_MAGFILTER] <= D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        const bool linear = ss[D3DSAMP_MINFILTER] > D3DTEXF_POINT;
        GLint min = linear ? GL_LINEAR : GL_NEAREST;
        if (t->m_levels.size() > 1 && ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (t->m_levels.size() > 1 && ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
            min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    }
}

void D3D9Device::SetVertexLayout(std::uint32_t fvf, std::uint32_t stride, std::size_t offset)
{
    std::size_t at = offset;
    const std::uint32_t position = fvf & D3DFVF_POSITION_MASK;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, position == D3DFVF_XYZRHW ? 4 : 3, GL_FLOAT, GL_FALSE, GLsizei(stride),
                          reinterpret_cast<const void*>(at));
    at += position == D3DFVF_XYZRHW ? 16 : 12;
    if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5)
        at += 4 * ((position - 4) / 2); // blend weights, not used here
    if (fvf & D3DFVF_NORMAL) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), reinterpret_cast<const void*>(at));
        at += 12;
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib3f(1, 0, 0, 0);
    }
    if (fvf & D3DFVF_PSIZE)
        at += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), reinterpret_cast<const void*>(at));
        at += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 1, 1, 1, 1);
    }
    if (fvf & D3DFVF_SPECULAR)
        at += 4;
    const std::uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> 8;
    for (std::uint32_t i = 0; i < 2; ++i) {
        if (i < texCount) {
            glEnableVertexAttribArray(3 + i);
            glVertexAttribPointer(3 + i, 2, GL_FLOAT, GL_FALSE, GLsizei(stride),
                                  reinterpret_cast<const void*>(at + 8 * i));
        } else {
            glDisableVertexAttribArray(3 + i);
            glVertexAttrib2f(3 + i, 0, 0);
        }
    }
}

bool D3D9Device::PrepareDraw(std::uint32_t fvf, bool blended)
{
    const auto& rs = m_state.renderStates;
    BindTarget();
    glUseProgram(m_program);
    glBindVertexArray(m_vao);

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }
    const bool depth = rs[D3DRS_ZENABLE] && m_depthTarget;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] && depth ? GL_TRUE : GL_FALSE);
    // Direct3D culls by the winding on its y-down screen; our targets keep
    // its row order, so a clockwise triangle there is counter-clockwise to GL.
    if (rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_CCW : GL_CW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    for (int i = 0; i < D3D9State::kClipPlanes; ++i) {
        if ((rs[D3DRS_CLIPPLANEENABLE] >> i) & 1)
            glEnable(GL_CLIP_DISTANCE0 + i);
        else
            glDisable(GL_CLIP_DISTANCE0 + i);
    }

    const auto& u = m_uniforms;
    const bool pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    // Blended vertices arrive in world space already.
    const D3DXMATRIX world = blended ? D3DXMATRIX() : m_state.world;
    const D3DXMATRIX wvp = world * m_state.view * m_state.projection;
    glUniformMatrix4fv(u[uWVP], 1, GL_FALSE, &wvp.m[0][0]);
    glUniformMatrix4fv(u[uWorld], 1, GL_FALSE, &world.m[0][0]);
    glUniform1i(u[uPretransformed], pretransformed ? 1 : 0);
    const D3DVIEWPORT9& vp = m_state.viewport;
    glUniform4f(u[uViewport], float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height));
    float bias = 0;
    std::memcpy(&bias, &rs[D3DRS_DEPTHBIAS], 4);
    glUniform1f(u[uDepthBias], std::isfinite(bias) ? bias : 0.0f);
    glUniform1i(u[uLighting], rs[D3DRS_LIGHTING] ? 1 : 0);
    glUniform1i(u[uHasNormal], (fvf & D3DFVF_NORMAL) ? 1 : 0);
    glUniform1i(u[uHasDiffuse], (fvf & D3DFVF_DIFFUSE) ? 1 : 0);
    glUniform1i(u[uNormalize], rs[D3DRS_NORMALIZENORMALS] ? 1 : 0);
    SetArgb(u[uAmbient], rs[D3DRS_AMBIENT]);
    SetColour(u[uMatDiffuse], m_state.material.Diffuse);
    SetColour(u[uMatAmbient], m_state.material.Ambient);
    SetColour(u[uMatEmissive], m_state.material.Emissive);
    const bool colourVertex = rs[D3DRS_COLORVERTEX] != 0;
    glUniform1i(u[uDiffuseSrc], colourVertex ? GLint(rs[D3DRS_DIFFUSEMATERIALSOURCE]) : 0);
    glUniform1i(u[uAmbientSrc], colourVertex ? GLint(rs[D3DRS_AMBIENTMATERIALSOURCE]) : 0);
    glUniform1i(u[uEmissiveSrc], colourVertex ? GLint(rs[D3DRS_EMISSIVEMATERIALSOURCE]) : 0);
    GLint types[8];
    GLfloat diffuse[32], ambient[32], atten[32], pos[24], dir[24], spot[24];
    for (int i = 0; i < 8; ++i) {
        const D3DLIGHT9& l = m_state.lights[i];
        types[i] = m_state.lightEnabled[i] ? GLint(l.Type) : 0;
        const float d[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a};
        const float a[4] = {l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Ambient.a};
        const float t[4] = {l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range};
        std::copy(d, d + 4, diffuse + 4 * i);
        std::copy(a, a + 4, ambient + 4 * i);
        std::copy(t, t + 4, atten + 4 * i);
        pos[3 * i] = l.Position.x;
        pos[3 * i + 1] = l.Position.y;
        pos[3 * i + 2] = l.Position.z;
        dir[3 * i] = l.Direction.x;
        dir[3 * i + 1] = l.Direction.y;
        dir[3 * i + 2] = l.Direction.z;
        spot[3 * i] = std::cos(l.Theta / 2);
        spot[3 * i + 1] = std::cos(l.Phi / 2);
        spot[3 * i + 2] = l.Falloff;
    }
    glUniform1iv(u[uLightType], 8, types);
    glUniform4fv(u[uLightDiffuse], 8, diffuse);
    glUniform4fv(u[uLightAmbient], 8, ambient);
    glUniform4fv(u[uLightAtten], 8, atten);
    glUniform3fv(u[uLightPos], 8, pos);
    glUniform3fv(u[uLightDir], 8, dir);
    glUniform3fv(u[uLightSpot], 8, spot);

    GLint ops[6][2], texTransform[2], texIndex[2];
    for (int s = 0; s < 2; ++s) {
        const auto& ts = m_state.stageStates[s];
        ops[0][s] = GLint(ts[D3DTSS_COLOROP]);
        ops[1][s] = GLint(ts[D3DTSS_COLORARG1]);
        ops[2][s] = GLint(ts[D3DTSS_COLORARG2]);
        ops[3][s] = GLint(ts[D3DTSS_ALPHAOP]);
        ops[4][s] = GLint(ts[D3DTSS_ALPHAARG1]);
        ops[5][s] = GLint(ts[D3DTSS_ALPHAARG2]);
        texTransform[s] = (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != D3DTTFF_DISABLE ? 1 : 0;
        texIndex[s] = GLint(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF) == 1 ? 1 : 0;
        glUniformMatrix4fv(u[uTexMatrix] + s, 1, GL_FALSE, &m_state.textureTransforms[s].m[0][0]);
    }
    // A stage beyond the caps' simultaneous textures does not run.
    if (m_caps.MaxSimultaneousTextures < 2)
        ops[0][1] = D3DTOP_DISABLE;
    glUniform1iv(u[uColorOp], 2, ops[0]);
    glUniform1iv(u[uColorArg1], 2, ops[1]);
    glUniform1iv(u[uColorArg2], 2, ops[2]);
    glUniform1iv(u[uAlphaOp], 2, ops[3]);
    glUniform1iv(u[uAlphaArg1], 2, ops[4]);
    glUniform1iv(u[uAlphaArg2], 2, ops[5]);
    glUniform1iv(u[uTexTransform], 2, texTransform);
    glUniform1iv(u[uTexIndex], 2, texIndex);
    GLfloat planes[24];
    for (int i = 0; i < 6; ++i)
        std::copy(m_state.clipPlanes[i].begin(), m_state.clipPlanes[i].end(), planes + 4 * i);
    glUniform4fv(u[uClipPlane], 6, planes);
    glUniform1i(u[uClipMask], GLint(rs[D3DRS_CLIPPLANEENABLE]));
    SetArgb(u[uTFactor], rs[D3DRS_TEXTUREFACTOR]);
    glUniform1i(u[uAlphaFunc], rs[D3DRS_ALPHATESTENABLE] ? GLint(rs[D3DRS_ALPHAFUNC]) : 0);
    glUniform1f(u[uAlphaRef], float(rs[D3DRS_ALPHAREF] & 0xFF));
    BindTexture(0);
    BindTexture(1);
    glActiveTexture(GL_TEXTURE0);
    ++m_counters.draws;
    return true;
}

D3DRESULT D3D9Device::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    if (!m_state.stream || m_state.streamStride == 0 || m_recording)
        return D3DERR_INVALIDCALL;
    GLsizei count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, count);
    const std::uint64_t end = m_state.streamOffset + std::uint64_t(startVertex + count) * m_state.streamStride;
    if (count == 0 || end > m_state.stream->GetSize())
        return D3DERR_INVALIDCALL;
    std::uint32_t blendedFvf = 0, blendedStride = 0;
    if (BlendVertices(startVertex, std::uint32_t(count), blendedFvf, blendedStride)) {
        DrawBlended(mode, 0, std::uint32_t(count), -1, 0, 0, 0, m_blended, blendedFvf, blendedStride);
        return D3D_OK;
    }
    PrepareDraw(m_state.fvf);
    UploadBuffer(*m_state.stream, GL_ARRAY_BUFFER);
    SetVertexLayout(m_state.fvf, m_state.streamStride, m_state.streamOffset);
    glDrawArrays(mode, GLint(startVertex), count);
    return D3D_OK;
}

D3DRESULT D3D9Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t minIndex,
                                           std::uint32_t numVertices, std::uint32_t startIndex,
                                           std::uint32_t primitiveCount)
{
    if (!m_state.stream || !m_state.indices || m_state.streamStride == 0 || m_recording)
        return D3DERR_INVALIDCALL;
    GLsizei count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, count);
    const std::uint32_t indexSize = m_state.indices->GetFormat() == D3DFMT_INDEX32 ? 4 : 2;
    if (count == 0 || std::uint64_t(startIndex + count) * indexSize > m_state.indices->GetSize() || baseVertex < 0 ||
        m_state.streamOffset + (std::uint64_t(std::uint32_t(baseVertex)) + minIndex + numVertices) * m_state.streamStride >
            m_state.stream->GetSize())
        return D3DERR_INVALIDCALL;
    // Only the vertices the indices may reach are blended; the blended copy
    // starts at the first of them, so the indices are shifted back by
    // minIndex.
    std::uint32_t blendedFvf = 0, blendedStride = 0;
    if (BlendVertices(std::uint32_t(baseVertex) + minIndex, numVertices, blendedFvf, blendedStride)) {
        DrawBlended(mode, 0, numVertices, count, indexSize, startIndex, -std::int32_t(minIndex), m_blended,
                    blendedFvf, blendedStride);
        return D3D_OK;
    }
    PrepareDraw(m_state.fvf);
    UploadBuffer(*m_state.stream, GL_ARRAY_BUFFER);
    UploadBuffer(*m_state.indices, GL_ELEMENT_ARRAY_BUFFER);
    SetVertexLayout(m_state.fvf, m_state.streamStride, m_state.streamOffset);
    glDrawElementsBaseVertex(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::size_t(startIndex) * indexSize), baseVertex);
    return D3D_OK;
}

bool D3D9Device::BlendVertices(std::uint32_t first, std::uint32_t count, std::uint32_t& outFvf,
                               std::uint32_t& outStride)
{
    const std::uint32_t fvf = m_state.fvf, position = fvf & D3DFVF_POSITION_MASK;
    const std::uint32_t blend = m_state.renderStates[D3DRS_VERTEXBLEND];
    if (blend == 0 || blend > 3 || position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5 || !m_state.stream)
        return false;
    const std::uint32_t betas = (position - 4) / 2;
    const bool packedIndices = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
    const bool indexed = m_state.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE] != 0 && packedIndices;
    const std::uint32_t weightsInVertex = packedIndices ? betas - 1 : betas;
    const std::uint32_t stride = m_state.streamStride;
    outStride = stride - 4 * betas;
    outFvf = (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_LASTBETA_UBYTE4)) | D3DFVF_XYZ;
    D3D9Buffer& vb = *m_state.stream;
    std::lock_guard lock(vb.m_mutex);
    const std::uint64_t end = m_state.streamOffset + std::uint64_t(first + count) * stride;
    if (end > vb.m_bytes.size() || outStride < 12)
        return false;
    // Every byte below is written; the buffer only grows, so a draw
    // allocates nothing once the largest has been seen.
    std::vector<std::uint8_t>& out = m_blended;
    out.resize(std::size_t(count) * outStride);
    m_counters.blendedVertices += count;
    for (std::uint32_t v = 0; v < count; ++v) {
        const std::uint8_t* src = vb.m_bytes.data() + m_state.streamOffset + std::size_t(first + v) * stride;
        std::uint8_t* dst = out.data() + std::size_t(v) * outStride;
        float pos[3], w[4] = {0, 0, 0, 0};
        std::memcpy(pos, src, 12);
        std::uint8_t idx[4] = {0, 1, 2, 3};
        for (std::uint32_t k = 0; k < std::min(weightsInVertex, 3u); ++k)
            std::memcpy(&w[k], src + 12 + 4 * k, 4);
        if (packedIndices && indexed)
            std::memcpy(idx, src + 12 + 4 * (betas - 1), 4);
        // `blend` weights come from the vertex; the last matrix takes the rest.
        float rest = 1.0f;
        for (std::uint32_t k = 0; k < blend; ++k)
            rest -= w[k];
        w[blend] = rest;
        D3DXVECTOR3 p(0, 0, 0), n(0, 0, 0);
        const bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
        D3DXVECTOR3 normal;
        if (hasNormal)
            std::memcpy(&normal, src + 12 + 4 * betas, 12);
        const D3DXVECTOR3 in(pos[0], pos[1], pos[2]);
        for (std::uint32_t k = 0; k <= blend; ++k) {
            const D3DXMATRIX& m = idx[k] == 0 ? m_state.world : m_palette[idx[k]];
            D3DXVECTOR3 t;
            D3DXVec3TransformCoord(&t, &in, &m);
            p = p + t * w[k];
            if (hasNormal) {
                D3DXVec3TransformNormal(&t, &normal, &m);
                n = n + t * w[k];
            }
        }
        std::memcpy(dst, &p, 12);
        std::memcpy(dst + 12, src + 12 + 4 * betas, outStride - 12);
        if (hasNormal)
            std::memcpy(dst + 12, &n, 12);
    }
    return true;
}

void D3D9Device::DrawBlended(std::uint32_t glMode, std::uint32_t first, std::uint32_t count, std::int32_t indexCount,
                             std::uint32_t indexSize, std::uint32_t startIndex, std::int32_t baseVertex,
                             const std::vector<std::uint8_t>& vertices, std::uint32_t fvf, std::uint32_t stride)
{
    PrepareDraw(fvf, true);
    glBindBuffer(GL_ARRAY_BUFFER, m_scratchVbo);
    if (vertices.size() > m_scratchSize) {
        m_scratchSize = std::max<std::uint32_t>(std::uint32_t(vertices.size()), 4096u);
        glBufferData(GL_ARRAY_BUFFER, m_scratchSize, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size()), vertices.data());
    SetVertexLayout(fvf, stride, 0);
    const GLenum mode = glMode;
    if (indexCount < 0) {
        glDrawArrays(mode, GLint(first), GLsizei(count));
        return;
    }
    UploadBuffer(*m_state.indices, GL_ELEMENT_ARRAY_BUFFER);
    glDrawElementsBaseVertex(mode, indexCount, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::size_t(startIndex) * indexSize), baseVertex);
}

D3DRESULT D3D9Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount, const void* vertices,
                                      std::uint32_t stride)
{
    if (!vertices || stride == 0 || m_recording)
        return D3DERR_INVALIDCALL;
    GLsizei count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, count);
    if (count == 0)
        return D3DERR_INVALIDCALL;
    PrepareDraw(m_state.fvf);
    glBindBuffer(GL_ARRAY_BUFFER, m_scratchVbo);
    const std::uint32_t bytes = std::uint32_t(count) * stride;
    if (bytes > m_scratchSize) {
        m_scratchSize = std::max(bytes, 4096u);
        glBufferData(GL_ARRAY_BUFFER, m_scratchSize, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
    SetVertexLayout(m_state.fvf, stride, 0);
    glDrawArrays(mode, 0, count);
    // Direct3D unbinds stream 0 after a draw from memory.
    m_state.stream.reset();
    m_state.streamOffset = m_state.streamStride = 0;
    return D3D_OK;
}

} // namespace platform
