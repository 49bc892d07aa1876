// The OpenGL side of the device: context, back buffers, the fixed-function
// program, uploads and drawing.
#include "platform/D3D9Device.h"

#include "platform/Image.h"
#include "platform/Window.h"

// glext.h declares functions such as glCreateShader and glClipControl as callable prototypes only
// when this macro is set before it is included. Moved below the GL includes, the direct calls in
// this file would not compile.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// The program's uniforms come in five arrays of vec4, one per group of
// states, each uploaded in one call when one of its states changed. Whole
// numbers travel as floats (they are small and exact).
//
// uXf, transforms: 0-3 world-view-projection, 4-7 world (columns = Direct3D
// rows), 8 viewport, 9 (pretransformed, depth bias, has normal, has
// diffuse), 10 (eye position, has specular), 11 (direction to a distant
// viewer).
// uLit, lights and material: 0 (ambient, light count), 1 (lighting,
// normalize, specular enable, local viewer), 2 (diffuse, ambient,
// emissive, specular colour sources), 3-6 material diffuse, ambient,
// emissive, specular, 7 (power), then per light 8 vec4: type, diffuse,
// ambient, specular, attenuation and range, position, direction, spot
// (cos theta/2, cos phi/2, falloff).
// uStage, texture stages: 0-1 per stage (colour op, arg1, arg2, alpha op),
// 2-3 (alpha arg1, arg2, texture bound, coordinate index), 4 (transform
// on for stage 0, 1), 5 texture factor, 6-9 and 10-13 texture matrices.
// uClip: 0-5 planes, 6 (enable mask). uPixel: 0 (alpha func, alpha ref,
// specular enable).
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTex0;
layout(location = 4) in vec2 aTex1;
layout(location = 5) in vec4 aSpecular;
uniform vec4 uXf[12];
uniform vec4 uLit[72];
uniform vec4 uStage[14];
uniform vec4 uClip[7];
out vec4 vColour;
out vec4 vSpecular;
out vec2 vTex0;
out vec2 vTex1;
out float gl_ClipDistance[6];

bool HasDiffuse() { return uXf[9].w != 0.0; }
bool HasSpecular() { return uXf[10].w != 0.0; }

vec4 Source(float src, vec4 material)
{
    if (src == 1.0 && HasDiffuse())
        return aDiffuse;
    if (src == 2.0 && HasSpecular())
        return aSpecular;
    return material;
}

vec2 StageCoord(int s)
{
    vec2 t = uStage[2 + s].w == 1.0 ? aTex1 : aTex0;
    if (uStage[4][s] != 0.0)
        t = (mat4(uStage[6 + 4 * s], uStage[7 + 4 * s], uStage[8 + 4 * s], uStage[9 + 4 * s]) * vec4(t, 1.0, 0.0)).xy;
    return t;
}

void main()
{
    vec4 clip;
    vec3 worldPos = vec3(0.0);
    vec4 viewport = uXf[8];
    bool pretransformed = uXf[9].x != 0.0;
    vec4 unlitSpecular = HasSpecular() ? aSpecular : vec4(0.0);
    if (pretransformed) {
        float w = aPos.w == 0.0 ? 1.0 : 1.0 / aPos.w;
        vec2 ndc = vec2((aPos.x - viewport.x) / viewport.z * 2.0 - 1.0,
                        1.0 - (aPos.y - viewport.y) / viewport.w * 2.0);
        clip = vec4(ndc * w, aPos.z * w, w);
        vColour = HasDiffuse() ? aDiffuse : vec4(1.0);
        vSpecular = unlitSpecular;
    } else {
        vec4 p = vec4(aPos.xyz, 1.0);
        mat4 world = mat4(uXf[4], uXf[5], uXf[6], uXf[7]);
        clip = mat4(uXf[0], uXf[1], uXf[2], uXf[3]) * p;
        worldPos = (world * p).xyz;
        if (uLit[1].x != 0.0) {
            vec4 dm = Source(uLit[2].x, uLit[3]);
            vec4 am = Source(uLit[2].y, uLit[4]);
            vec4 em = Source(uLit[2].z, uLit[5]);
            vec4 sm = Source(uLit[2].w, uLit[6]);
            bool specular = uLit[1].z != 0.0;
            float power = uLit[7].x;
            bool hasNormal = uXf[9].z != 0.0;
            vec3 n = mat3(world) * aNormal;
            if (uLit[1].y != 0.0 && dot(n, n) > 0.0)
                n = normalize(n);
            vec3 toEye = uLit[1].w != 0.0 ? normalize(uXf[10].xyz - worldPos) : uXf[11].xyz;
            vec3 c = em.rgb + uLit[0].rgb * am.rgb;
            vec3 sc = vec3(0.0);
            int count = int(uLit[0].w);
            for (int i = 0; i < 8; ++i) {
                if (i >= count)
                    break;
                int at = 8 + 8 * i;
                float type = uLit[at].x;
                if (type == 0.0)
                    continue;
                vec4 atten = uLit[at + 4];
                vec3 lightDir = uLit[at + 6].xyz;
                vec3 spot = uLit[at + 7].xyz;
                vec3 l;
                float att = 1.0;
                if (type == 3.0) {
                    l = -normalize(lightDir);
                } else {
                    vec3 d = uLit[at + 5].xyz - worldPos;
                    float dist = length(d);
                    if (atten.w > 0.0 && dist > atten.w)
                        continue;
                    l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
                    float k = atten.x + atten.y * dist + atten.z * dist * dist;
                    att = k > 0.0 ? 1.0 / k : 1.0;
                    if (type == 2.0) {
                        float rho = dot(-l, normalize(lightDir));
                        if (rho <= spot.y)
                            att = 0.0;
                        else if (rho < spot.x)
                            att *= pow((rho - spot.y) / max(spot.x - spot.y, 1e-6), spot.z);
                    }
                }
                float ndl = hasNormal ? max(dot(n, l), 0.0) : 0.0;
                c += (uLit[at + 2].rgb * am.rgb + uLit[at + 1].rgb * dm.rgb * ndl) * att;
                // Blinn-Phong with the halfway vector, on faces the light reaches.
                if (specular && ndl > 0.0) {
                    float ndh = max(dot(n, normalize(toEye + l)), 0.0);
                    float f = power > 0.0 ? pow(ndh, power) : 1.0;
                    sc += uLit[at + 3].rgb * sm.rgb * f * att;
                }
            }
            vColour = vec4(clamp(c, 0.0, 1.0), dm.a);
            vSpecular = vec4(clamp(sc, 0.0, 1.0), sm.a);
        } else {
            vColour = HasDiffuse() ? aDiffuse : vec4(1.0);
            vSpecular = unlitSpecular;
        }
    }
    vTex0 = StageCoord(0);
    vTex1 = StageCoord(1);
    int clipMask = int(uClip[6].x);
    for (int i = 0; i < 6; ++i)
        gl_ClipDistance[i] = (((clipMask >> i) & 1) == 1 && !pretransformed) ? dot(uClip[i], vec4(worldPos, 1.0)) : 1.0;
    // Pixel centres on integers, rows top-down in every target (the window's
    // through its upper-left clip origin), depth 0..w.
    clip.z += uXf[9].y * clip.w;
    gl_Position = vec4(clip.x + clip.w / viewport.z, -clip.y + clip.w / viewport.w, 2.0 * clip.z - clip.w, clip.w);
}
)";

// Operations, arguments and comparisons are tested as Direct3D's own numbers, so UploadGroups can
// send the states as they are. An argument is a selector in its low four bits plus modifier bits:
// 18 is 2 + 16, the texture complemented. An unbound texture reads as opaque white, a colour
// operation of 1 ends the loop and an alpha operation of 1 keeps the alpha so far. Alpha is tested
// in steps of 0 to 255 like the reference: 0.5 becomes floor(127.5 + 0.5) = 128.
const char* const kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec4 vSpecular;
in vec2 vTex0;
in vec2 vTex1;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec4 uStage[14];
uniform vec4 uPixel[1];
out vec4 fragColour;

vec4 Arg(int a, vec4 cur, vec4 tex)
{
    int sel = a & 15;
    vec4 v = vec4(0.0);
    if (sel == 0) v = vColour;
    else if (sel == 1) v = cur;
    else if (sel == 2) v = tex;
    else if (sel == 3) v = uStage[5];
    else if (sel == 4) v = vSpecular;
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
    vec4 tex0 = uStage[2].z != 0.0 ? texture(uTex0, vTex0) : vec4(1.0);
    vec4 tex1 = uStage[3].z != 0.0 ? texture(uTex1, vTex1) : vec4(1.0);
    vec4 cur = vColour;
    for (int s = 0; s < 2; ++s) {
        ivec4 ops = ivec4(uStage[s]);
        ivec4 more = ivec4(uStage[2 + s]);
        if (ops.x == 1)
            break;
        vec4 tex = s == 0 ? tex0 : tex1;
        vec4 c = Op(ops.x, Arg(ops.y, cur, tex), Arg(ops.z, cur, tex), cur, tex);
        float a = cur.a;
        if (ops.w != 1)
            a = Op(ops.w, Arg(more.x, cur, tex), Arg(more.y, cur, tex), cur, tex).a;
        cur = clamp(vec4(c.rgb, a), 0.0, 1.0);
    }
    // The specular colour is added after the stages, before the alpha test.
    if (uPixel[0].z != 0.0)
        cur.rgb = min(cur.rgb + vSpecular.rgb, vec3(1.0));
    int alphaFunc = int(uPixel[0].x);
    if (alphaFunc != 0 && !Compare(alphaFunc, floor(cur.a * 255.0 + 0.5), uPixel[0].y))
        discard;
    fragColour = cur;
}
)";

// The general fragment shader's result for stage 0 modulating the texture
// by the diffuse colour in colour and alpha, stage 1 off and no alpha test.
const char* const kModulateFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec4 vSpecular;
in vec2 vTex0;
uniform sampler2D uTex0;
uniform vec4 uPixel[1];
out vec4 fragColour;

void main()
{
    vec4 cur = clamp(texture(uTex0, vTex0) * vColour, 0.0, 1.0);
    if (uPixel[0].z != 0.0)
        cur.rgb = min(cur.rgb + vSpecular.rgb, vec3(1.0));
    fragColour = cur;
}
)";

// These values index kUniformNames, m_uniforms, made and sent, and give the bit of a group in
// unsent, so the order here and in kUniformNames must stay the same. The first five are vec4
// arrays sent again as states change; the last two are samplers, set once in Init.
enum Uniform { uXf, uLit, uStage, uClip, uPixel, uTex0, uTex1, kUniformCount };
const char* const kUniformNames[kUniformCount] = {"uXf", "uLit", "uStage", "uClip", "uPixel", "uTex0", "uTex1"};
// Sizes in vec4, which must agree with the arrays the shaders declare. For the lights that is 8
// header vectors plus 8 for each of 8 lights, 72, the size of uLit in the vertex shader.
constexpr int kXfSize = 12, kLitHeader = 8, kLitPerLight = 8, kStageSize = 14, kClipSize = 7, kPixelSize = 1;

// Returns a shader object the caller has to delete, or 0 after logging the compiler's message.
// Init relies on the 0 to skip linking.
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

// While empty, GetDeviceCaps answers with DefaultCaps. CreateDevice copies the answer into the
// device, so a change here reaches devices made afterwards and not those that already exist.
std::optional<D3DCAPS9> g_capsOverride;
// When set, CheckDeviceType returns this before it looks at its arguments, even for an adapter
// other than 0.
std::optional<D3DRESULT> g_checkOverride;
// Read once per device, in Init, after the extensions were looked up. Setting it makes textures in
// DXT formats take the path that decompresses them on the CPU.
std::atomic<bool> g_noS3tc{false};
// Read whenever back buffers are made, so a change also reaches an existing device at its next
// Reset.
std::atomic<bool> g_offscreenBackBuffer{false};
// Numbers the GL contexts in the order devices are initialised. It is incremented before use, so
// the first device gets 1 and 0 is left to mean that an object has no GL name in any context.
std::atomic<std::uint32_t> g_generations{0};

// A GL object waiting to be deleted. A name means something only in the context that made it, so
// the generation goes with it and CollectGarbage can pick out the entries of its own device.
struct GarbageEntry {
    std::uint32_t generation;
    int kind; // 0 texture, 1 framebuffer, 2 buffer
    GLuint name;
};
// Guards g_garbage, which the devices of the process share. DiscardGlObject makes no GL call, so
// it may run on a thread that has no current context; the deletion is left to the device's thread.
std::mutex g_garbageMutex;
std::vector<GarbageEntry> g_garbage;

// Factors outside the table act as GL_ONE. CheckSupported logs those that lie outside the range
// from D3DBLEND_ZERO to D3DBLEND_INVDESTCOLOR, as long as blending is on.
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

// D3DBLENDOP_ADD shares the default with unknown values, so an operation that is not emulated
// still adds and is logged by CheckSupported.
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

// Unknown functions pass the depth test like D3DCMP_ALWAYS, so a wrong state shows geometry
// instead of hiding it.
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

// Unknown modes repeat the texture like D3DTADDRESS_WRAP; BindTexture logs them when it sets up
// the sampler.
GLenum AddressMode(std::uint32_t a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// How the texels of a Direct3D format lie in memory, in GL's terms. The same pair serves uploads
// and, in GetRenderTargetData, reading back into the same layout. With opaque set, the format's
// spare bits are not an alpha, and UploadTexture makes GL sample alpha as one whatever they hold.
struct UploadFormat {
    GLenum format, type;
    bool opaque;
    // Four bytes a texel are stored as they come: a sized RGBA8 made a
    // software GL turn every texel into its RGBA order, a quarter of the
    // time of an upload, where the unsized format lets it keep the BGRA
    // bytes. Narrower texels are widened to eight bits a channel as before.
    GLint Internal() const { return type == GL_UNSIGNED_INT_8_8_8_8_REV ? GL_RGBA : GL_RGBA8; }
};

// The REV types read a whole word with blue in its lowest bits, which matches Direct3D's naming
// from the highest bits down: an A8R8G8B8 texel is the word 0xAARRGGBB. R8G8B8 has no such word
// and is read as the bytes blue, green, red.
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
    // X1R5G5B5 lands here along with formats not listed above: five bits a channel and a top bit
    // that is not read as alpha.
    default: return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
    }
}

// Turns a number of primitives into the number of vertices they take: four triangles are 12
// vertices as a list and 6 as a strip or fan. An unknown type gives 0 vertices, which the draw
// calls refuse, so the mode returned with it is not used.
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

// Four floats without padding. GlCache::Uniform reads arrays of it as a flat run of floats, so no
// other member may be added.
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Splits a packed 0xAARRGGBB colour into red, green, blue and alpha from 0 to 1: 0xFF804020 gives
// about 0.502, 0.251, 0.125 and 1.
Vec4 Argb(std::uint32_t c)
{
    return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

Vec4 Colour(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// Writes the matrix's rows as four vectors, which the shaders take as the columns of a mat4. That
// swap is itself the transposition needed between Direct3D's row vector times matrix and GLSL's
// matrix times column vector, so nothing is transposed here. A translation in the fourth row ends
// up in the fourth column.
void PutMatrix(Vec4* out, const D3DXMATRIX& m)
{
    for (int r = 0; r < 4; ++r)
        out[r] = {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]};
}

// A cache entry with this value matches no real name or enum, so the next request is sent to GL
// whatever it asks for.
constexpr GLuint kUnknown = ~0u;
// Units 0 and 1 belong to the two texture stages; uploads bind here and leave the stages' textures
// in place.
constexpr GLuint kUploadUnit = 2;

// How a vertex array is told apart: the GL buffer, the vertex format, the
// stride and the offset of vertex 0 inside a stride.
struct LayoutKey {
    GLuint buffer = 0;
    std::uint32_t fvf = 0, stride = 0, offset = 0;
    bool operator==(const LayoutKey&) const = default;
};

// The shifted fields may overlap. That costs a collision at most, since the map tells keys apart
// with LayoutKey's comparison.
struct LayoutHash {
    std::size_t operator()(const LayoutKey& k) const
    {
        return std::hash<std::uint64_t>()((std::uint64_t(k.buffer) << 32) ^ (std::uint64_t(k.fvf) << 16) ^
                                          (std::uint64_t(k.stride) << 8) ^ k.offset);
    }
};

} // namespace

// What GL holds, so each call is made only when its value differs. Every
// GL call of the device that changes a binding or a switch goes through it.
struct D3D9Device::GlCache {
    // The index buffer binding is part of a vertex array's state in GL, unlike the array buffer
    // binding. It is therefore remembered per vertex array, in elements, and not once for the
    // context.
    struct VertexArray {
        GLuint vao = 0;
        GLuint elements = 0;
    };

    // The starting values here and below are ones no request can have, so the first use of each
    // setting reaches GL without a special case.
    GLuint drawFbo = kUnknown, readFbo = kUnknown;
    GLint viewport[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1, -1};
    // Each entry is -1 for unknown, 0 for off or 1 for on. The position is the slot number that
    // callers of Cap pass along with the GL capability.
    int caps[4] = {-1, -1, -1, -1}; // blend, depth test, cull, scissor
    // Source and destination factor for colour, then for alpha, then the equations for colour and
    // alpha. ApplyFixedState compares the first four and the last two separately because GL sets
    // them with separate calls.
    GLenum blend[6] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
    GLenum depthFunc = kUnknown, frontFace = kUnknown;
    int depthMask = -1;
    std::uint32_t clipMask = 0; // GL starts with every clip distance off
    GLuint activeUnit = kUnknown;
    GLuint textures[3] = {kUnknown, kUnknown, kUnknown}; // stages 0 and 1, uploads
    GLuint samplers[2] = {0, 0}; // bound to units 0 and 1 for good
    // All zeros differ from any wanted set that holds a valid address mode, so the first textured
    // draw on a stage sets up its sampler. A border colour of 0 is the exception: it equals GL's
    // default and is not sent.
    std::array<std::uint32_t, 5> samplerStates[2] = {}; // as last given to each, border colour last
    GLuint program = kUnknown, vao = kUnknown, arrayBuffer = kUnknown;

    // One vertex array per buffer and layout, made on first use by D3D9Device::BindVertexArray.
    // Entries stay until their vertex buffer is deleted or the device ends.
    std::unordered_map<LayoutKey, VertexArray, LayoutHash> arrays;
    // Describes the entry that last points at and means something only while last is not null.
    // Adding entries to an unordered_map does not move the others, so the pointer survives growth;
    // erasing does not guarantee that, and Deleted resets it.
    LayoutKey lastKey;
    VertexArray* last = nullptr;

    // The streaming buffer: draws from memory and blended vertices go one
    // after another through it; when full it is orphaned and starts over.
    GLuint stream = 0;
    // Both in bytes. streamPos is the end of the last block written, not yet rounded up to the
    // stride of the next one.
    std::uint32_t streamSize = 0, streamPos = 0;

    // What the uniform groups were made from besides the states.
    std::uint32_t drawnFvf = kUnknown;
    // Starts at -1, neither false nor true, so the first draw makes the transforms.
    int drawnBlended = -1;
    // Whether each stage samples a texture: -1 before the first draw, then 0 or 1 from
    // UploadGroups. BindTexture and NarrowProgramFits read it, so UploadGroups has to run before
    // both.
    int texBound[2] = {-1, -1};
    int clipOrigin = -1; // 1 upper left (the window), 0 lower left
    // Each uniform array as last made, the groups each program has yet to
    // be given, and what each program was last given: a group made again
    // from states set back to the same values is not sent again.
    std::vector<float> made[kUniformCount];
    // One bit per uniform group for each program. A program that has not been in use for a while
    // keeps its bits and catches up when SendUniforms is next called for it.
    std::uint32_t unsent[kPrograms] = {};
    std::vector<float> sent[kPrograms][kUniformCount];

    // Keeps a copy of the values and marks the group for both programs without calling GL, because
    // it is not yet decided which of them the draw will use.
    void Uniform(int which, const void* values, int vectors)
    {
        const auto* floats = static_cast<const float*>(values);
        made[which].assign(floats, floats + std::size_t(vectors) * 4);
        for (std::uint32_t& u : unsent)
            u |= 1u << which;
    }

    // Gives the program in use the groups made since it was last given them.
    void SendUniforms(int program, const std::vector<GLint>& locations)
    {
        // Goes up through the groups until no bit is left. With only uStage marked, whose index is
        // 2, the mask is 4: the first two rounds skip and the third sends.
        for (int which = 0; unsent[program] != 0; ++which) {
            if (!(unsent[program] & (1u << which)))
                continue;
            unsent[program] &= ~(1u << which);
            std::vector<float>& last = sent[program][which];
            // What was last sent starts out empty, so the first send goes through. The sizes are
            // compared as well, so a light array that grew or shrank counts as changed.
            if (last == made[which])
                continue;
            last = made[which];
            // glUniform4fv writes to the program in use, so UseProgram must have selected this one
            // already. With fewer lights than before, the vectors past the end keep old values,
            // which the shader does not read because it stops at the light count.
            glUniform4fv(locations[which], GLsizei(last.size() / 4), last.data());
        }
    }

    // Unsupported states, operations and arguments already reported.
    std::set<std::pair<std::string, std::uint32_t>> reported;

    // For code that binds objects directly, as the making and deleting of back buffers does.
    // Without this call a later request could match a stale entry and be skipped. Viewport,
    // blending, depth and culling settings are kept, because that code does not touch them.
    void Forget()
    {
        drawFbo = readFbo = kUnknown;
        activeUnit = kUnknown;
        textures[0] = textures[1] = textures[kUploadUnit] = kUnknown;
        program = vao = arrayBuffer = kUnknown;
        caps[3] = -1;
    }

    // The slot must belong to the capability: 0 blend, 1 depth test, 2 cull, 3 scissor. A mismatch
    // would make two switches share one remembered state.
    void Cap(int slot, GLenum cap, bool on)
    {
        if (caps[slot] == int(on))
            return;
        caps[slot] = int(on);
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    // GL_FRAMEBUFFER stands for the draw and the read binding together, the two other targets for
    // one of them.
    void BindFramebuffer(GLenum target, GLuint name)
    {
        const bool draw = target != GL_READ_FRAMEBUFFER, read = target != GL_DRAW_FRAMEBUFFER;
        if ((!draw || drawFbo == name) && (!read || readFbo == name))
            return;
        // When both are asked for and one is already right, the call is narrowed to the other.
        // With 5 bound for drawing and 0 for reading, a request for 5 on both becomes a bind of
        // the read side alone.
        if (draw && read && (drawFbo != name) != (readFbo != name))
            target = drawFbo != name ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER;
        glBindFramebuffer(target, name);
        if (draw)
            drawFbo = name;
        if (read)
            readFbo = name;
    }

    void ActiveUnit(GLuint unit)
    {
        if (activeUnit == unit)
            return;
        activeUnit = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
    }

    // The unit is made active only when its binding changes. After a call that found the texture
    // in place, the active unit may be another one, so code that edits a texture goes through
    // BindForUpload.
    void BindTexture(GLuint unit, GLuint name)
    {
        if (textures[unit] == name)
            return;
        ActiveUnit(unit);
        glBindTexture(GL_TEXTURE_2D, name);
        textures[unit] = name;
    }

    // GL's texture image calls act on the active unit's binding, and a
    // binding already in place leaves the active unit where a stage put it.
    void BindForUpload(GLuint name)
    {
        ActiveUnit(kUploadUnit);
        BindTexture(kUploadUnit, name);
    }

    void BindArrayBuffer(GLuint name)
    {
        if (arrayBuffer == name)
            return;
        arrayBuffer = name;
        glBindBuffer(GL_ARRAY_BUFFER, name);
    }

    // Which index buffer is bound changes along with the vertex array, so an index buffer may be
    // bound only after this call.
    void BindVertexArray(GLuint name)
    {
        if (vao == name)
            return;
        vao = name;
        glBindVertexArray(name);
    }

    void UseProgram(GLuint name)
    {
        if (program == name)
            return;
        program = name;
        glUseProgram(name);
    }

    // GL forgets a deleted object wherever the current context had it bound.
    void Deleted(int kind, GLuint name)
    {
        // Kinds are numbered as in GarbageEntry. Calling this after each delete matters because GL
        // hands out names again: a new texture given the old name would seem to be bound already,
        // and its bind would be skipped.
        if (kind == 0) {
            for (GLuint& t : textures)
                if (t == name)
                    t = 0;
        } else if (kind == 1) {
            if (drawFbo == name)
                drawFbo = 0;
            if (readFbo == name)
                readFbo = 0;
        } else {
            if (arrayBuffer == name)
                arrayBuffer = 0;
            // Vertex arrays keep a deleted buffer alive and its name may come
            // back for another one: those arrays go.
            for (auto it = arrays.begin(); it != arrays.end();) {
                // The entry itself belongs to another vertex buffer and stays. With 0 here, the
                // next indexed draw binds its index buffer again, even if a new one has got the
                // old name.
                if (it->second.elements == name)
                    it->second.elements = 0;
                if (it->first.buffer == name) {
                    // Deleting the bound vertex array makes GL fall back to 0, and the cache
                    // follows.
                    if (vao == it->second.vao)
                        vao = 0;
                    glDeleteVertexArrays(1, &it->second.vao);
                    it = arrays.erase(it);
                } else {
                    ++it;
                }
            }
            // The entry it pointed at may be among those erased. Clearing it costs one lookup at
            // the next draw.
            last = nullptr;
        }
    }

    // The set accepts each pair of name and value once, so a state set before each draw is logged
    // the first time and not per frame.
    void Report(const char* what, std::uint32_t value)
    {
        if (reported.emplace(what, value).second)
            SDL_Log("device: %s = %u (0x%x) is not emulated", what, value, value);
    }
};

// Puts a name in the queue that CollectGarbage empties at Present and when the device is
// destroyed. A name or generation of 0 means the resource was not given to GL, and there is
// nothing to delete.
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
    // An upper bound for both sizes; Init lowers the device's own copy to what the GL driver can
    // hold.
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureBlendStages = 2;
    caps.MaxSimultaneousTextures = 2;
    // Equals the eight rounds of the vertex shader's light loop and the room in uLit. The six clip
    // planes likewise match the shader's gl_ClipDistance array.
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    // The vertex shader blends no matrices. Blending asked for through the render states is done
    // on the CPU by BlendVertices.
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

// Copies the caps, so the caller's structure need not outlive the call. Null takes the override
// away.
void D3D9::SetCapsForTesting(const D3DCAPS9* caps)
{
    g_capsOverride.reset();
    if (caps)
        g_capsOverride = *caps;
}

void D3D9::SetNoS3tcForTesting(bool noS3tc) { g_noS3tc = noS3tc; }

void D3D9::SetOffscreenBackBufferForTesting(bool offscreen) { g_offscreenBackBuffer = offscreen; }

// The result is copied; null restores the real check.
void D3D9::SetCheckDeviceTypeResultForTesting(const D3DRESULT* result)
{
    g_checkOverride.reset();
    if (result)
        g_checkOverride = *result;
}

// Gives null when the video system cannot be started, so callers must test the result.
std::unique_ptr<D3D9> D3D9::Create()
{
    if (!InitVideo())
        return nullptr;
    return std::unique_ptr<D3D9>(new D3D9);
}

// There is one adapter, number 0. SDL returns null for the driver's name when no video driver is
// running, which becomes an empty string here.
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

// Fails for another adapter and also when the desktop mode cannot be found; mode is then left as
// it was. A 16-bit desktop is reported as R5G6B5 and other depths as X8R8G8B8.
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

// The display format and the windowed flag play no part. A back buffer format passes if
// BytesPerTexel gives it a size.
D3DRESULT D3D9::CheckDeviceType(std::uint32_t adapter, D3DFORMAT, D3DFORMAT backBufferFormat, bool) const
{
    if (g_checkOverride)
        return *g_checkOverride;
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    return BytesPerTexel(backBufferFormat) != 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The caller's pointer is assigned only after Init succeeded, so it keeps its old value on
// failure.
D3DRESULT D3D9::CreateDevice(std::uint32_t adapter, Window& focusWindow, std::uint32_t behaviourFlags,
                             D3DPRESENT_PARAMETERS& params, std::unique_ptr<D3D9Device>& device)
{
    if (adapter != 0 || params.BackBufferWidth == 0 || params.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<D3D9Device> d(new D3D9Device);
    // The caps come before Init, because Init lowers their texture sizes to the driver's limit.
    GetDeviceCaps(0, d->m_caps);
    if (!d->Init(focusWindow, behaviourFlags, params))
        return D3DERR_NOTAVAILABLE;
    device = std::move(d);
    return D3D_OK;
}

// --- Device life ---------------------------------------------------------------

namespace {

// A software GL driver builds each frame's command lists in fresh blocks and
// frees them once the frame is drawn. By default the C library hands the freed
// top of the heap back to the system and serves large blocks from mappings of
// their own, so every frame faults all of that memory in again: on a screen of
// a few hundred controls the faults cost several times the drawing itself.
// The freed memory stays with the process instead, as a game keeps it anyway.
void KeepFrameMemory()
{
    // The malloc settings hold for the whole process, so making a second device does not set them
    // again.
    static std::once_flag once;
    std::call_once(once, [] {
        // The thresholds are in bytes: the top of the heap goes back to the system only beyond 256
        // MiB free, and blocks smaller than 32 MiB are taken from the heap and not from mappings
        // of their own.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    });
}

} // namespace

// Builds the device in an order the steps depend on: the context comes before any GL call, the
// extensions decide what the back buffers can be, the cache must exist before CreateBackBuffers
// uses it, and the Direct3D states come last. A false return makes CreateDevice report
// D3DERR_NOTAVAILABLE.
bool D3D9Device::Init(Window& window, std::uint32_t behaviour, const D3DPRESENT_PARAMETERS& params)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window.NativeHandle());
    if (!sdlWindow)
        return false;
    KeepFrameMemory();
    // SDL reads these attributes when it creates the context, so they have to be set before that
    // call. Version 3.3 core matches the version the shaders ask for.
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
    // A new number for each context. A texture or buffer last uploaded by an earlier device
    // carries another number, and UploadTexture and UploadBuffer then make it a new GL object
    // here.
    m_generation = ++g_generations;
    SDL_GL_MakeCurrent(sdlWindow, context);
    // Swapping does not wait for the display's refresh, so Present sets no frame rate of its own.
    SDL_GL_SetSwapInterval(0);

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    GLint major = 0, minor = 0, extensions = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // glCopyImageSubData is part of GL from 4.3 and glClipControl from 4.5. On lower versions the
    // extension list below can still provide them.
    m_copyImage = major > 4 || (major == 4 && minor >= 3);
    m_clipControl = major > 4 || (major == 4 && minor >= 5);
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // A core context does not offer its extensions as one string, so they are asked for one at a
    // time. Each flag is or-ed with its old value, so a later name cannot clear what the version
    // or an earlier name has set.
    for (GLint i = 0; i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        m_copyImage = m_copyImage || std::strcmp(name, "GL_ARB_copy_image") == 0;
        m_s3tc = m_s3tc || std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0;
        m_clipControl = m_clipControl || std::strcmp(name, "GL_ARB_clip_control") == 0;
    }
    m_s3tc = m_s3tc && !g_noS3tc;
    // Takes the smaller of the caps' size and GL's: 4096 stays with a driver that can do 16384 and
    // becomes 2048 with one that stops there.
    m_caps.MaxTextureWidth = std::min<std::uint32_t>(m_caps.MaxTextureWidth, std::uint32_t(maxTexture));
    m_caps.MaxTextureHeight = std::min<std::uint32_t>(m_caps.MaxTextureHeight, std::uint32_t(maxTexture));

    // One vertex shader serves both programs, so they transform and light alike and differ only in
    // how a pixel is combined.
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment[kPrograms] = {Compile(GL_FRAGMENT_SHADER, kFragmentShader),
                                        Compile(GL_FRAGMENT_SHADER, kModulateFragmentShader)};
    bool linked = vs && fragment[0] && fragment[1];
    // Stops at the first program that fails to link, and does not start if a shader failed to
    // compile, since its object is then 0.
    for (int p = 0; p < kPrograms && linked; ++p) {
        const GLuint program = m_programs[p] = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fragment[p]);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        linked = ok != 0;
        // glUniform1i below writes to the program in use, so the program must be selected first.
        glUseProgram(program);
        m_uniforms[p].resize(kUniformCount);
        for (int i = 0; i < kUniformCount; ++i) {
            std::string name = kUniformNames[i];
            // An array may be found under its plain name or with [0] added, so both are tried. If
            // both give -1 the program does not use the uniform, as with uTex1 in the narrow
            // program, and GL ignores calls for that location.
            m_uniforms[p][i] = glGetUniformLocation(program, name.c_str());
            if (m_uniforms[p][i] < 0)
                m_uniforms[p][i] = glGetUniformLocation(program, (name + "[0]").c_str());
        }
        glUniform1i(m_uniforms[p][uTex0], 0);
        glUniform1i(m_uniforms[p][uTex1], 1);
    }
    // The linked programs keep their attached shaders alive, so these handles can go now. GL
    // ignores a 0 from a failed compile.
    for (const GLuint shader : {vs, fragment[0], fragment[1]})
        glDeleteShader(shader);
    if (!linked)
        return false;
    // Texture rows are packed without gaps on the CPU side. GL's default alignment of 4 would
    // expect 16 bytes for a row of five 3-byte texels that takes 15, and each following row would
    // start wrong. ReadPixels counts on the same for packing.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The culled face stays the back one for good; ApplyFixedState chooses which winding counts as
    // front.
    glCullFace(GL_BACK);
    // Direct3D does not dither unless asked; a window of fewer bits than
    // eight a channel would otherwise.
    glDisable(GL_DITHER);
    m_gl.reset(new GlCache);
    m_gl->program = m_programs[kPrograms - 1]; // the last one made is in use
    glGenBuffers(1, &m_gl->stream);
    glGenSamplers(2, m_gl->samplers);
    // A bound sampler object replaces the filter and wrap settings kept in the textures. Only the
    // two stage units get one; the upload unit is not sampled.
    for (GLuint unit = 0; unit < 2; ++unit)
        glBindSampler(unit, m_gl->samplers[unit]);

    if (!CreateBackBuffers())
        return false;

    // Direct3D's initial states.
    auto& rs = m_state.renderStates;
    // Depth testing starts on only if the device was asked for a depth buffer of its own.
    rs[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? 1 : 0;
    // The fill and shade modes start at the one value of each that CheckSupported accepts without
    // a report.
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
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    // Only stage 0 starts active: its colour is the texture times the current colour, which in the
    // first stage is the vertex colour, and its alpha comes from the texture alone. Each stage
    // starts with the coordinate set of its own number.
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
    // The whole back buffer with depth from 0 to 1. CreateBackBuffers has already marked the
    // transforms as changed, so the first draw picks this up.
    m_state.viewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0, 1};
    return true;
}

namespace {

// Holds either what a format asks for or what the window has. A 0 in the first case is met by any
// window, because the two are compared with >=.
struct ChannelBits {
    int red, green, blue, alpha, depth, stencil;
};

// Formats not listed, X8R8G8B8 and unknown ones among them, ask for eight bits a colour and no
// alpha.
ChannelBits ColourBitsOf(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_A8R8G8B8: return {8, 8, 8, 8, 0, 0};
    case D3DFMT_R5G6B5: return {5, 6, 5, 0, 0, 0};
    case D3DFMT_X1R5G5B5: return {5, 5, 5, 0, 0, 0};
    case D3DFMT_A1R5G5B5: return {5, 5, 5, 1, 0, 0};
    case D3DFMT_A4R4G4B4: return {4, 4, 4, 4, 0, 0};
    default: return {8, 8, 8, 0, 0, 0};
    }
}

// Any format but D16 is taken to need 24 bits of depth and 8 of stencil, the layout of the
// device's own depth buffer.
ChannelBits DepthBitsOf(D3DFORMAT f)
{
    if (f == D3DFMT_D16)
        return {0, 0, 0, 0, 16, 0};
    return {0, 0, 0, 0, 24, 8};
}

// The size of one channel of an attachment of the window's framebuffer
// (bound), 0 when it has no such buffer.
GLint WindowBits(GLenum attachment, GLenum what)
{
    GLint type = GL_NONE, bits = 0;
    // The type is asked for first because GL raises an error when the size of a missing attachment
    // is queried.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE)
        return 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &bits);
    return bits;
}

} // namespace

// Decides whether drawing can go straight to the window, which saves the copy at each present. It
// needs clip control to turn the picture over, a drawable of exactly the back buffer's size and at
// least the bits per channel that the formats ask for. On the way it notes what the window does to
// colours, for NoteWindowCleared.
bool D3D9Device::WindowCanHoldBackBuffer()
{
    if (g_offscreenBackBuffer || !m_clipControl || !m_window || !m_window->IsCreated())
        return false;
    int dw = 0, dh = 0;
    m_window->GetDrawableSize(dw, dh);
    if (std::uint32_t(dw) != m_params.BackBufferWidth || std::uint32_t(dh) != m_params.BackBufferHeight)
        return false;
    // Framebuffer 0 is the window's own; the attachment queries in WindowBits look at the one
    // bound here.
    m_gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    const ChannelBits have = {WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE),
                              WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE),
                              WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE),
                              WindowBits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE),
                              WindowBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE),
                              WindowBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE)};
    // Removes errors the queries may have raised, so a later check does not take them for its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    // True when an eight-bit colour can be written and read back unchanged. With five bits of red,
    // 0x84 would come back as another value, and the remembered clear colour would no longer be
    // what the window holds.
    m_windowKeepsColours =
        std::min({have.red, have.green, have.blue}) >= 8 && (have.alpha == 0 || have.alpha >= 8);
    m_windowOpaque = have.alpha == 0;
    const ChannelBits colour = ColourBitsOf(m_params.BackBufferFormat);
    // Without an automatic depth buffer the needed sizes are zero, and a window with no depth will
    // do.
    const ChannelBits depth =
        m_params.EnableAutoDepthStencil ? DepthBitsOf(m_params.AutoDepthStencilFormat) : ChannelBits{};
    return have.red >= colour.red && have.green >= colour.green && have.blue >= colour.blue &&
           have.alpha >= colour.alpha && have.depth >= depth.depth && have.stencil >= depth.stencil;
}

// Makes the GL storage for the current m_params, either around the window or as a back and a front
// texture that Present swaps. Objects are bound here without the cache, hence the Forget near the
// end. With keepSurfaces the surface objects and the chosen targets stay, so pointers a caller
// holds remain usable when Present changes the storage.
bool D3D9Device::CreateBackBuffers(bool keepSurfaces)
{
    const GLsizei w = GLsizei(m_params.BackBufferWidth), h = GLsizei(m_params.BackBufferHeight);
    m_backIsWindow = WindowCanHoldBackBuffer();
    // The back buffers' depth buffer, which the render-target textures share;
    // with the window as back buffer, the window has its own.
    glGenRenderbuffers(1, &m_backDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_backDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    bool backOk = true, frontOk = true;
    if (!m_backIsWindow) {
        glGenTextures(1, &m_backColour);
        glBindTexture(GL_TEXTURE_2D, m_backColour);
        // The texture is RGBA8 whatever format was asked for. StretchRect depends on colour
        // textures sharing it when it copies texels without converting them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &m_backFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_backFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backColour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
        backOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The front texture holds the last presented picture for GetFrontBufferData and becomes
        // the next back buffer. It shares the depth buffer with the back one, since only one of
        // the two is drawn to at a time.
        glGenTextures(1, &m_frontColour);
        glBindTexture(GL_TEXTURE_2D, m_frontColour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_frontFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_frontFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontColour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
        frontOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // glClear obeys the scissor, which an earlier Clear may have left on, so it is switched off to
    // reach the whole target.
    m_gl->Cap(3, GL_SCISSOR_TEST, false);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Only the window is cleared here; a back texture starts undefined.
    NoteWindowCleared(m_backIsWindow, 0);
    // The depth buffer is a new object. Render-target textures remember the serial they were
    // attached under, so the change makes BindTarget attach the new one to each when it is next
    // drawn to.
    ++m_depthSerial;
    m_gl->Forget();
    m_dirty |= kGroupTransforms | kGroupFixed;
    if (keepSurfaces)
        return backOk && frontOk;

    // An unknown format stands for the default one. The surface reports the format chosen here.
    const D3DFORMAT format =
        m_params.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : m_params.BackBufferFormat;
    m_backBuffer.reset(new D3D9Surface);
    m_backBuffer->m_kind = D3D9Surface::Kind::BackBuffer;
    m_backBuffer->m_desc = {format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, std::uint32_t(w), std::uint32_t(h)};
    m_depthBuffer.reset(new D3D9Surface);
    m_depthBuffer->m_kind = D3D9Surface::Kind::DepthStencil;
    m_depthBuffer->m_desc = {m_params.AutoDepthStencilFormat, 2, D3DPOOL_DEFAULT, std::uint32_t(w), std::uint32_t(h)};
    // The back buffer becomes the render target again. After a Reset, a texture set as the target
    // before is therefore no longer the one drawn to.
    m_renderTarget = m_backBuffer;
    // With no depth target, Clear refuses depth and stencil flags and ApplyFixedState keeps the
    // depth test off.
    m_depthTarget = m_params.EnableAutoDepthStencil ? m_depthBuffer : nullptr;
    return backOk && frontOk;
}

// Frees the storage but leaves the surface objects alone. The names are set to 0 afterwards, which
// makes a second call harmless and gives m_backFbo the value that means the window if the next
// storage is the window's.
void D3D9Device::DestroyBackBuffers()
{
    if (m_backFbo)
        glDeleteFramebuffers(1, &m_backFbo);
    if (m_frontFbo)
        glDeleteFramebuffers(1, &m_frontFbo);
    if (m_backColour)
        glDeleteTextures(1, &m_backColour);
    if (m_frontColour)
        glDeleteTextures(1, &m_frontColour);
    glDeleteRenderbuffers(1, &m_backDepth);
    m_backFbo = m_frontFbo = m_backColour = m_frontColour = m_backDepth = 0;
    m_windowUniform = false;
    // The deleted objects may have been bound, and GL could give their names to new ones.
    m_gl->Forget();
}

// Remembers that the window holds a single colour, so that StretchRect can clear its destination
// instead of copying. Callers pass whole only if nothing was left out. The colour is stored as it
// would read back: 0x00000000 on a window without alpha is kept as 0xFF000000.
void D3D9Device::NoteWindowCleared(bool whole, D3DCOLOR colour)
{
    m_windowUniform = whole && m_backIsWindow && m_windowKeepsColours;
    m_windowUniformColour = m_windowOpaque ? colour | 0xFF000000u : colour;
}

D3D9Device::~D3D9Device()
{
    // Init did not get as far as a context, so no GL object exists and no GL call may be made.
    if (!m_glContext)
        return;
    // The state's references go first. Resources that die with them and hand their names to
    // DiscardGlObject are then in the queue when CollectGarbage runs, while the context still
    // exists. The context has to go last, after each object made in it.
    m_state = D3D9State();
    m_recordingOwner.reset();
    CollectGarbage();
    DestroyBackBuffers();
    for (auto& [key, array] : m_gl->arrays)
        glDeleteVertexArrays(1, &array.vao);
    glDeleteBuffers(1, &m_gl->stream);
    glDeleteSamplers(2, m_gl->samplers);
    for (const GLuint program : m_programs)
        glDeleteProgram(program);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_glContext));
}

// Deletes the GL objects queued for this device. It needs the device's context to be current, and
// the device calls it in Present and in its destructor. Entries of a later device are left for
// that one.
void D3D9Device::CollectGarbage()
{
    // The entries are moved out under the lock and deleted after it is released, so a thread that
    // is dropping a resource does not wait for GL.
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
        // Follows the delete, so the cache agrees with GL before the name can be handed out again.
        m_gl->Deleted(g.kind, g.name);
    }
}

// Changes the size or format of the back buffers within the same context, so textures and buffers
// keep their GL objects. A size of 0 is refused before anything is destroyed. Of the Direct3D
// states, the viewport is the one set anew.
D3DRESULT D3D9Device::Reset(const D3DPRESENT_PARAMETERS& params)
{
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    DestroyBackBuffers();
    m_params = params;
    // Called without keepSurfaces, so new surface objects take the place of the old ones and
    // callers have to ask for the back buffer again.
    if (!CreateBackBuffers())
        return D3DERR_NOTAVAILABLE;
    m_state.viewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0, 1};
    m_dirty |= kGroupTransforms;
    return D3D_OK;
}

// Reports the back buffer's size as if it were the display's mode. The rate is given as 0.
D3DRESULT D3D9Device::GetDisplayMode(std::uint32_t, D3DDISPLAYMODE& mode) const
{
    mode.Width = m_params.BackBufferWidth;
    mode.Height = m_params.BackBufferHeight;
    mode.RefreshRate = 0;
    mode.Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

// Begin and end only have to alternate: a second begin, or an end without one, is refused and
// changes nothing. The draw calls in this file do not ask whether a scene is open.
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

// Ends the frame in one of two ways: a plain swap when the back buffer is the window, or a
// stretched copy followed by an exchange of the back and front textures. Raising m_frame first
// means that textures sampled so far count as drawn in an earlier frame, and UploadTexture may
// write into their storage again.
D3DRESULT D3D9Device::Present()
{
    ++m_frame;
    // The swap sends off what was drawn, so UploadTexture sees no waiting draws until the next one
    // is counted.
    m_flushedDraws = m_counters.draws;
    CollectGarbage();
    // A swap leaves the window's back buffer undefined.
    m_windowUniform = false;
    const GLint w = GLint(m_params.BackBufferWidth), h = GLint(m_params.BackBufferHeight);
    if (m_backIsWindow) {
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->NativeHandle()));
        // A window resized under the back buffer no longer holds it: from
        // the next frame on, the back buffer is stretched onto it.
        int dw = 0, dh = 0;
        m_window->GetDrawableSize(dw, dh);
        if (dw != w || dh != h) {
            // The new storage no longer matches the window's size, so WindowCanHoldBackBuffer
            // turns it down and textures are made. Passing true keeps the surfaces, as this
            // happens without the caller knowing.
            DestroyBackBuffers();
            CreateBackBuffers(true);
        }
        return D3D_OK;
    }
    if (m_window && m_window->IsCreated()) {
        int dw = 0, dh = 0;
        m_window->GetDrawableSize(dw, dh);
        m_gl->BindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
        m_gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A blit is cut by the scissor of its destination, which would leave part of the window
        // unpainted.
        m_gl->Cap(3, GL_SCISSOR_TEST, false);
        // Rows are top-down in our targets and bottom-up on the window.
        glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->NativeHandle()));
    }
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

// Finds the framebuffer that reads or draws a surface and makes one for a texture on first use.
// For the back buffer this is m_backFbo, which is 0 while the window serves as one. Depth and
// offscreen surfaces have none and give false.
bool D3D9Device::FramebufferOf(const D3D9Surface& surface, std::uint32_t& fbo)
{
    if (surface.m_kind == D3D9Surface::Kind::BackBuffer) {
        fbo = m_backFbo;
        return true;
    }
    if (surface.m_kind != D3D9Surface::Kind::TextureLevel || !surface.m_texture)
        return false;
    D3D9Texture& t = *surface.m_texture;
    fbo = t.m_glFramebuffer;
    // A framebuffer from another generation belongs to a different context. It is not used;
    // UploadTexture gives the texture new names and sets the framebuffer to 0, which leads to the
    // branch below.
    if (t.m_glFramebuffer != 0 && t.m_glGeneration == m_generation)
        return true;
    UploadTexture(t);
    if (t.m_glFramebuffer == 0) {
        glGenFramebuffers(1, &t.m_glFramebuffer);
        m_gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, t.m_glFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.m_glTexture,
                               GLint(surface.m_level));
        // 0 records that no depth buffer is attached yet. BindTarget compares it with the serial
        // it wants.
        t.m_glFramebufferDepth = 0;
    }
    fbo = t.m_glFramebuffer;
    return true;
}

void D3D9Device::BindTarget()
{
    // Also the answer when no render target is set. With the window as back buffer it is 0, the
    // window's framebuffer.
    GLuint fbo = m_backFbo;
    if (m_renderTarget && m_renderTarget->m_kind == D3D9Surface::Kind::TextureLevel) {
        FramebufferOf(*m_renderTarget, fbo);
        // The depth buffer is attached when the depth target changes, not
        // at each draw.
        D3D9Texture& t = *m_renderTarget->m_texture;
        // 0 stands for drawing without depth, other values for the depth buffer made under that
        // serial. A texture that noted serial 1 and finds 2 after a Reset has the new buffer
        // attached, and is then left alone until the serial or the depth target changes.
        const std::uint32_t depth = m_depthTarget ? m_depthSerial : 0;
        if (t.m_glFramebufferDepth != depth) {
            m_gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depth ? m_backDepth : 0);
            t.m_glFramebufferDepth = depth;
        }
    }
    m_gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    const D3DVIEWPORT9& vp = m_state.viewport;
    GlCache& c = *m_gl;
    // The window keeps its rows bottom-up: an upper-left clip origin turns
    // the picture, its winding and GL's edge rule over, so it rasterises
    // exactly as our own top-down targets do. The viewport and scissor
    // stay in its bottom-up rows.
    const bool window = m_renderTarget && IsWindow(*m_renderTarget);
    // The clip origin belongs to the context and not to a framebuffer, so it has to follow each
    // change between the window and a texture.
    if (c.clipOrigin != int(window)) {
        c.clipOrigin = int(window);
        glClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    // Counts from the bottom edge on the window: with 600 rows, a viewport at Y 100 with height
    // 200 ends at row 300 from the top and so starts at 600 - 300 = 300 in GL. In the device's own
    // targets Y is used as it is.
    const GLint y = window ? GLint(m_params.BackBufferHeight) - GLint(vp.Y + vp.Height) : GLint(vp.Y);
    const GLint viewport[4] = {GLint(vp.X), y, GLint(vp.Width), GLint(vp.Height)};
    if (!std::equal(viewport, viewport + 4, c.viewport)) {
        std::copy(viewport, viewport + 4, c.viewport);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    // Kept out of the viewport test because GL sets the depth range with its own call, and the two
    // rarely change together.
    if (c.depthRange[0] != vp.MinZ || c.depthRange[1] != vp.MaxZ) {
        c.depthRange[0] = vp.MinZ;
        c.depthRange[1] = vp.MaxZ;
        glDepthRange(vp.MinZ, vp.MaxZ);
    }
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

// Accepts the back buffer or a level of a texture made as a render target; other surfaces and null
// are refused with the old target still set. GL is told nothing here, the next draw or Clear binds
// the target through BindTarget.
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
    m_dirty |= kGroupTransforms;
    return D3D_OK;
}

D3DRESULT D3D9Device::GetDepthStencilSurface(std::shared_ptr<D3D9Surface>& surface)
{
    surface = m_depthTarget;
    return surface ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Null is allowed and means drawing without depth. A surface given here only switches depth on:
// the storage used is the device's one depth buffer, or the window's own when the window is drawn
// to.
D3DRESULT D3D9Device::SetDepthStencilSurface(std::shared_ptr<D3D9Surface> surface)
{
    if (surface && surface->m_kind != D3D9Surface::Kind::DepthStencil)
        return D3DERR_INVALIDCALL;
    m_depthTarget = std::move(surface);
    return D3D_OK;
}

// Copies a rectangle in the cheapest way that gives the same pixels: a clear when the source is
// known to be one colour, a direct copy of texels when neither side is the window and the sizes
// agree, and a blit otherwise.
D3DRESULT D3D9Device::StretchRect(const std::shared_ptr<D3D9Surface>& source, const RECT* sourceRect,
                                  const std::shared_ptr<D3D9Surface>& dest, const RECT* destRect,
                                  D3DTEXTUREFILTERTYPE filter)
{
    if (!source || !dest)
        return D3DERR_INVALIDCALL;
    GLuint from = 0, to = 0;
    // FramebufferOf uploads a texture that GL does not have yet, so an ordinary texture can be the
    // source. The destination must be a target one may draw to.
    if (!FramebufferOf(*source, from) || !FramebufferOf(*dest, to) ||
        (dest->m_kind == D3D9Surface::Kind::TextureLevel && !dest->m_texture->IsRenderTarget()))
        return D3DERR_INVALIDCALL;
    const RECT s = sourceRect ? *sourceRect
                              : RECT{0, 0, std::int32_t(source->m_desc.Width), std::int32_t(source->m_desc.Height)};
    const RECT d = destRect ? *destRect
                            : RECT{0, 0, std::int32_t(dest->m_desc.Width), std::int32_t(dest->m_desc.Height)};
    // Wants a rectangle that is not empty or reversed and lies within the surface. The two short
    // cuts need this; a rectangle that fails goes on to the blit.
    const auto inside = [](const RECT& r, const D3D9Surface& surface) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               std::uint32_t(r.right) <= surface.m_desc.Width && std::uint32_t(r.bottom) <= surface.m_desc.Height;
    };
    const bool fromWindow = IsWindow(*source), toWindow = IsWindow(*dest);
    const GLint height = GLint(m_params.BackBufferHeight);
    if (fromWindow && m_windowUniform && inside(s, *source) && inside(d, *dest)) {
        // One colour copies as itself at any scale and filter. The
        // destination can be the window only as its own source, which then
        // stays as it is.
        m_gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        m_gl->Cap(3, GL_SCISSOR_TEST, true);
        // The scissor alone limits the clear to the destination rectangle. On the window its lower
        // edge is counted from the bottom: with 600 rows a rectangle ending at 200 starts at 400.
        glScissor(d.left, toWindow ? height - d.bottom : d.top, d.right - d.left, d.bottom - d.top);
        const D3DCOLOR c = m_windowUniformColour;
        glClearColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                     (c >> 24) / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return D3D_OK;
    }
    if (toWindow)
        m_windowUniform = false;
    // glCopyImageSubData neither scales nor flips, which is why both sizes must match and the
    // window, with its rows the other way up, is left out.
    if (m_copyImage && !fromWindow && !toWindow && s.right - s.left == d.right - d.left &&
        s.bottom - s.top == d.bottom - d.top && inside(s, *source) && inside(d, *dest)) {
        // Every colour texture is RGBA8 on the GL side, so the texels copy
        // as they are; rows are top-down in both.
        const auto textureOf = [this](const D3D9Surface& surface, GLint& level) {
            // The back buffer is a texture with a single level here, because both window cases
            // were ruled out by the condition above.
            level = surface.m_kind == D3D9Surface::Kind::TextureLevel ? GLint(surface.m_level) : 0;
            return surface.m_kind == D3D9Surface::Kind::BackBuffer ? m_backColour : surface.m_texture->m_glTexture;
        };
        GLint fromLevel = 0, toLevel = 0;
        const GLuint fromTexture = textureOf(*source, fromLevel), toTexture = textureOf(*dest, toLevel);
        // A copy within one level of one texture is left to the blit.
        if (fromTexture != toTexture || fromLevel != toLevel) {
            glCopyImageSubData(fromTexture, GL_TEXTURE_2D, fromLevel, s.left, s.top, 0, toTexture, GL_TEXTURE_2D,
                               toLevel, d.left, d.top, 0, s.right - s.left, s.bottom - s.top, 1);
            return D3D_OK;
        }
    }
    m_gl->BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    m_gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // The scissor would cut the blit, and the clear above or an earlier Clear leaves it on.
    m_gl->Cap(3, GL_SCISSOR_TEST, false);
    // The window's rows run bottom-up; a blit with its ends swapped flips.
    const GLint sy0 = fromWindow ? height - s.top : s.top, sy1 = fromWindow ? height - s.bottom : s.bottom;
    const GLint dy0 = toWindow ? height - d.top : d.top, dy1 = toWindow ? height - d.bottom : d.bottom;
    glBlitFramebuffer(s.left, sy0, s.right, sy1, d.left, dy0, d.right, dy1, GL_COLOR_BUFFER_BIT,
                      filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    return D3D_OK;
}

// Copies a target's pixels into memory, converting nothing but the layout: size and format must be
// equal and the destination must be a system-memory surface or texture. For a texture the copy
// goes into its CPU bytes and reaches GL at the next upload.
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
    // A format without a whole number of bytes per texel has no layout that ReadPixels could write
    // row by row.
    if (!sourceIsTarget || !destInMemory || dest->m_desc.Width != from.m_desc.Width ||
        dest->m_desc.Height != from.m_desc.Height || dest->m_desc.Format != from.m_desc.Format ||
        BytesPerTexel(dest->m_desc.Format) == 0)
        return D3DERR_INVALIDCALL;
    GLuint fbo = 0;
    if (!FramebufferOf(from, fbo))
        return D3DERR_INVALIDCALL;
    // GL packs the target's RGBA8 into the surface's own layout, the same
    // one the uploads unpack.
    const UploadFormat f = UploadFormatOf(dest->m_desc.Format);
    const auto read = [&](std::uint8_t* bytes) {
        ReadPixels(fbo, IsWindow(from), from.m_desc.Width, from.m_desc.Height, f.format, f.type,
                   BytesPerTexel(dest->m_desc.Format), bytes);
        if (dest->m_desc.Format == D3DFMT_X8R8G8B8) // no alpha in the target's format
            for (std::size_t i = 3; i < std::size_t(from.m_desc.Width) * from.m_desc.Height * 4; i += 4)
                bytes[i] = 0xFF;
    };
    if (!destTexture) {
        read(dest->m_bytes.data());
        return D3D_OK;
    }
    // The texture's bytes and dirty rows are shared with UploadTexture, which takes the same lock.
    // A level the caller has locked is refused, since its memory is in the caller's hands.
    std::lock_guard lock(destTexture->m_mutex);
    D3D9Texture::Level& level = destTexture->m_levels[dest->m_level];
    if (level.locked)
        return D3DERR_INVALIDCALL;
    read(level.bytes.data());
    // The whole level is marked, the bottom row being exclusive, so that UploadTexture sends the
    // new contents when the texture is next drawn with.
    level.dirtyTop = 0;
    level.dirtyBottom = level.height;
    return D3D_OK;
}

D3DRESULT D3D9Device::GetFrontBufferData(std::uint32_t, const std::shared_ptr<D3D9Surface>& dest)
{
    // The destination must be an offscreen A8R8G8B8 surface of exactly the back buffer's size,
    // because the pixels are read straight into its bytes.
    if (!dest || dest->m_kind != D3D9Surface::Kind::Offscreen || dest->m_desc.Format != D3DFMT_A8R8G8B8 ||
        dest->m_desc.Width != m_params.BackBufferWidth || dest->m_desc.Height != m_params.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    // A window's front buffer cannot be read back everywhere (software GL
    // on X has none to read). Its back buffer can: after a present it still
    // holds the presented picture where the swap copies, as on X windows;
    // after drawing it holds the picture the next present shows, a frame
    // later than Direct3D's capture and, for a screenshot, the same sight.
    ReadPixels(m_backIsWindow ? 0 : m_frontFbo, m_backIsWindow, dest->m_desc.Width, dest->m_desc.Height, GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, 4, dest->m_bytes.data());
    // The window shows no alpha.
    for (std::size_t i = 3; i < dest->m_bytes.size(); i += 4)
        dest->m_bytes[i] = 0xFF;
    return D3D_OK;
}

// Reads the current target into the image as 0xAARRGGBB words, top row first. It returns false,
// with the image untouched, when the target has no framebuffer.
bool D3D9Device::ReadRenderTarget(Image& out)
{
    std::uint32_t w = 0, h = 0;
    TargetSize(w, h);
    GLuint fbo = m_backFbo;
    if (m_renderTarget && !FramebufferOf(*m_renderTarget, fbo))
        return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(std::size_t(w) * h, 0);
    // Without a target the back buffer is read. Passing true for it is right in both cases, since
    // ReadPixels flips only if the back buffer is in fact the window.
    ReadPixels(fbo, !m_renderTarget || IsWindow(*m_renderTarget), w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4,
               reinterpret_cast<std::uint8_t*>(out.pixels.data()));
    return true;
}

void D3D9Device::ReadPixels(std::uint32_t fbo, bool window, std::uint32_t width, std::uint32_t height,
                            std::uint32_t format, std::uint32_t type, std::uint32_t bytesPerPixel, std::uint8_t* out)
{
    // Through the cache, which leaves the draw framebuffer as it is.
    m_gl->BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Writes width x height pixels without padding, so out must have room for width * height *
    // bytesPerPixel bytes.
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), format, type, out);
    if (!window || !m_backIsWindow)
        return;
    const std::size_t pitch = std::size_t(width) * bytesPerPixel;
    std::vector<std::uint8_t> row(pitch);
    // The window's rows arrive bottom first and are swapped in place from the outside in. With
    // five rows, 0 and 4 change places, then 1 and 3, and row 2 stays.
    for (std::uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = out + top * pitch;
        std::uint8_t* b = out + bottom * pitch;
        std::memcpy(row.data(), a, pitch);
        std::memcpy(a, b, pitch);
        std::memcpy(b, row.data(), pitch);
    }
}

// Clears the given rectangles, or the whole viewport if there are none, for the buffers named in
// the flags. As in Direct3D the viewport limits the clear; GL's clear ignores the viewport, so the
// limit is applied through the scissor.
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
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(z);
        // glClear leaves depth alone while depth writes are off, as they are after a draw with
        // D3DRS_ZWRITEENABLE at 0. The cache records the change, so ApplyFixedState switches them
        // back for the next draw.
        if (m_gl->depthMask != 1) {
            m_gl->depthMask = 1;
            glDepthMask(GL_TRUE);
        }
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(stencil));
    }
    // Stays on afterwards. ApplyFixedState and the blits switch it off again before they depend on
    // it.
    m_gl->Cap(3, GL_SCISSOR_TEST, true);
    const D3DVIEWPORT9& vp = m_state.viewport;
    const bool window = m_renderTarget && IsWindow(*m_renderTarget);
    // Cuts a rectangle to the viewport and skips it if nothing is left: columns 50 to 150 in a
    // viewport 100 wide become 50 to 100. Bounds are left, top, right and bottom, the last two
    // exclusive.
    auto clearRect = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        l = std::max<std::int32_t>(l, std::int32_t(vp.X));
        t = std::max<std::int32_t>(t, std::int32_t(vp.Y));
        r = std::min<std::int32_t>(r, std::int32_t(vp.X + vp.Width));
        b = std::min<std::int32_t>(b, std::int32_t(vp.Y + vp.Height));
        if (l >= r || t >= b)
            return;
        glScissor(l, window ? GLint(m_params.BackBufferHeight) - b : t, r - l, b - t);
        glClear(mask);
    };
    if (count == 0 || !rects)
        clearRect(std::int32_t(vp.X), std::int32_t(vp.Y), std::int32_t(vp.X + vp.Width), std::int32_t(vp.Y + vp.Height));
    else
        for (std::uint32_t i = 0; i < count; ++i)
            clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    // A colour clear of part of the window withdraws the single-colour note, and one that covers
    // it whole sets the note. Clears of depth or stencil alone leave it as it is.
    if (window && (flags & D3DCLEAR_TARGET))
        NoteWindowCleared((count == 0 || !rects) && vp.X == 0 && vp.Y == 0 && vp.Width >= m_params.BackBufferWidth &&
                              vp.Height >= m_params.BackBufferHeight,
                          colour);
    return D3D_OK;
}

// --- Uploads ---------------------------------------------------------------------

bool D3D9Device::UploadTexture(D3D9Texture& t)
{
    // Held to the end, because the levels' bytes and dirty rows are read and reset here while
    // GetRenderTargetData, for one, changes them under the same lock.
    std::lock_guard lock(t.m_mutex);
    // Without a name, or with one from another context, the texture needs storage and its levels
    // are sent whole.
    bool fresh = t.m_glTexture == 0 || t.m_glGeneration != m_generation;
    // A software GL draws what was queued only at a flush, and copying a
    // large texture's texels takes it milliseconds: the draws queued so far
    // are sent off first, to be drawn meanwhile.
    if (fresh && !t.m_levels.empty() && t.m_levels[0].bytes.size() >= kFlushingUpload &&
        m_counters.draws != m_flushedDraws) {
        glFlush();
        m_flushedDraws = m_counters.draws;
        ++m_counters.uploadFlushes;
    }
    if (fresh) {
        // A name left from another generation is overwritten without being deleted here, since in
        // this context it could be some other texture. The framebuffer is dropped for the same
        // reason.
        glGenTextures(1, &t.m_glTexture);
        t.m_glFramebuffer = 0;
        t.m_glGeneration = m_generation;
    }
    // Nothing to do for a known texture with no dirty rows. A render target is done as well once
    // its storage exists, because its contents come from drawing and not from the CPU.
    if (!fresh && (t.IsRenderTarget() || std::none_of(t.m_levels.begin(), t.m_levels.end(), [](const auto& l) {
                       return l.dirtyTop < l.dirtyBottom;
                   })))
        return true;
    // A texture rewritten after a draw of this frame sampled it, as a glyph
    // atlas is when a text brings new glyphs: writing into the storage that
    // draw reads would make a driver that draws later (a software one does
    // at the present) finish the frame so far and wait for it. The rewrite
    // goes into new storage instead, the draws before it keep the old.
    if (!fresh && t.m_glDrawnFrame == m_frame) {
        // The framebuffer refers to the texture and goes with it; FramebufferOf makes another when
        // it is needed. Deleting is allowed at this point because GL keeps the storage until the
        // draws using it are finished.
        for (const auto& [kind, name] : {std::pair{1, &t.m_glFramebuffer}, std::pair{0, &t.m_glTexture}}) {
            if (*name == 0)
                continue;
            if (kind == 0)
                glDeleteTextures(1, name);
            else
                glDeleteFramebuffers(1, name);
            m_gl->Deleted(kind, *name);
            *name = 0;
        }
        t.m_glFramebufferDepth = 0;
        glGenTextures(1, &t.m_glTexture);
        // From here on the texture is treated as new, so whole levels are sent and not only the
        // dirty rows: the new storage starts without contents.
        fresh = true;
        ++m_counters.textureRenames;
    }
    // On a unit of its own, so no stage's binding changes under a draw.
    m_gl->BindForUpload(t.m_glTexture);
    const UploadFormat f = UploadFormatOf(t.m_format);
    if (fresh) {
        // GL expects a chain of levels down to 1x1 unless told where it ends, and a texture with
        // missing levels cannot be sampled through a mip filter. Three levels give a last level of
        // 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.m_levels.size() - 1));
        if (f.opaque)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // block is 0 for formats that are not compressed, which is how the loop below tells the two
    // kinds apart.
    const std::uint32_t bpp = BytesPerTexel(t.m_format), block = BlockBytes(t.m_format);
    bool uploaded = false;
    for (std::size_t i = 0; i < t.m_levels.size(); ++i) {
        D3D9Texture::Level& l = t.m_levels[i];
        if (t.IsRenderTarget()) {
            // Gives the level its size and no contents. Something has to be drawn or cleared into
            // it before it is read.
            if (fresh)
                glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(l.width), GLsizei(l.height), 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, nullptr);
            continue;
        }
        if (block && (fresh || l.dirtyTop < l.dirtyBottom)) {
            // Whole rows of blocks from the one containing the first dirty
            // row; the texture keeps only its blocks on the CPU.
            const std::uint32_t top = fresh ? 0 : l.dirtyTop / 4 * 4;
            // Rounded up to whole blocks but not past the level. Dirty rows 5 up to 9 of a level
            // 16 high become 4 up to 12, which is two rows of blocks.
            const std::uint32_t bottom = fresh ? l.height : std::min(l.height, (l.dirtyBottom + 3) / 4 * 4);
            // A block covers 4x4 texels even at the edges. A level 10 wide with blocks of 8 bytes
            // has (10 + 3) / 4 = 3 blocks a row, 24 bytes.
            const std::size_t pitch = std::size_t(l.width + 3) / 4 * block, rows = (bottom - top + 3) / 4;
            const std::uint8_t* blocks = l.bytes.data() + std::size_t(top / 4) * pitch;
            // With the extension the blocks go to GL as they are; without it they are unpacked
            // into 32-bit texels for the same rows.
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
                            // Blocks at the right and bottom edges reach past the level, and those
                            // texels are dropped: a level 2 wide uses two columns of its block. y
                            // counts from top, as argb holds only the rows being sent.
                            if (x < l.width && top + y < bottom)
                                argb[std::size_t(y) * l.width + x] = texels[k];
                        }
                    }
                if (fresh)
                    glTexImage2D(GL_TEXTURE_2D, GLint(i), f.Internal(), GLsizei(l.width), GLsizei(l.height), 0,
                                 f.format, f.type, argb.data());
                else
                    glTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, GLint(top), GLsizei(l.width), GLsizei(bottom - top),
                                    f.format, f.type, argb.data());
            }
            uploaded = true;
            // Cleared under the lock, so rows written after this are found by the next upload.
            l.dirtyTop = l.dirtyBottom = 0;
            continue;
        }
        if (fresh) {
            glTexImage2D(GL_TEXTURE_2D, GLint(i), f.Internal(), GLsizei(l.width), GLsizei(l.height), 0, f.format,
                         f.type, l.bytes.data());
            uploaded = true;
        } else if (l.dirtyTop < l.dirtyBottom) {
            // Sends full rows from the first dirty one up to the last. The offset into the bytes
            // is rows times width times texel size, rows being stored without gaps.
            glTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, GLint(l.dirtyTop), GLsizei(l.width),
                            GLsizei(l.dirtyBottom - l.dirtyTop), f.format, f.type,
                            l.bytes.data() + std::size_t(l.dirtyTop) * l.width * bpp);
            uploaded = true;
        }
        l.dirtyTop = l.dirtyBottom = 0;
    }
    if (uploaded) {
        // Counts calls that sent something and not levels, so a texture with five dirty levels
        // adds one.
        ++t.m_uploads;
        ++m_counters.textureUploads;
    }
    return true;
}

// Brings a vertex or index buffer's GL copy up to date and returns its name. It sends the whole
// buffer if the size on the GL side differs, the dirty range if there is one, and otherwise
// nothing.
std::uint32_t D3D9Device::UploadBuffer(D3D9Buffer& b)
{
    std::lock_guard lock(b.m_mutex);
    if (b.m_glBuffer == 0 || b.m_glGeneration != m_generation) {
        glGenBuffers(1, &b.m_glBuffer);
        b.m_glGeneration = m_generation;
        // A size of 0 differs from that of any buffer with contents, so the branch below allocates
        // and fills the new object.
        b.m_glSize = 0;
    }
    // Buffers have no type in GL: index buffers too are filled through the
    // array binding, which, unlike the index binding, no vertex array holds.
    if (b.m_glSize != b.m_bytes.size()) {
        m_gl->BindArrayBuffer(b.m_glBuffer);
        // Allocates and fills in one call. The usage hint follows D3DUSAGE_DYNAMIC, since such
        // buffers are expected to be written again and again.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.m_bytes.size()), b.m_bytes.data(),
                     (b.m_usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        b.m_glSize = std::uint32_t(b.m_bytes.size());
        ++b.m_uploads;
        ++m_counters.bufferUploads;
    } else if (b.m_dirtyBegin < b.m_dirtyEnd) {
        m_gl->BindArrayBuffer(b.m_glBuffer);
        const GLintptr at = GLintptr(b.m_dirtyBegin);
        const GLsizeiptr bytes = GLsizeiptr(b.m_dirtyEnd - b.m_dirtyBegin);
        // A dynamic buffer's writer says what the draws already queued may
        // still read: discarded contents get new storage and a range locked
        // without overwriting is written at once. A plain write must wait
        // for those draws, and a software rasteriser then finishes
        // everything queued before each such upload.
        void* to = nullptr;
        // Unsynchronised writing is chosen only when the writer has promised that no queued draw
        // reads the range, or when the contents were discarded and new storage is set just below.
        if ((b.m_usage & D3DUSAGE_DYNAMIC) && (b.m_discarded || !b.m_mayOverwrite)) {
            if (b.m_discarded)
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.m_bytes.size()), nullptr, GL_STREAM_DRAW);
            to = glMapBufferRange(GL_ARRAY_BUFFER, at, bytes,
                                  GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        }
        // The mapping was not tried or GL refused it. glBufferSubData gives the same contents,
        // with GL keeping the order between draws and writes itself.
        if (to) {
            std::memcpy(to, b.m_bytes.data() + b.m_dirtyBegin, std::size_t(bytes));
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, at, bytes, b.m_bytes.data() + b.m_dirtyBegin);
        }
        ++b.m_uploads;
        ++m_counters.bufferUploads;
    }
    // The promises hold for one round of writing and are reset along with the range they
    // described.
    b.m_dirtyBegin = b.m_dirtyEnd = 0;
    b.m_discarded = b.m_mayOverwrite = false;
    return b.m_glBuffer;
}

// --- Drawing ---------------------------------------------------------------------

void D3D9Device::BindTexture(std::uint32_t stage)
{
    // Called after UploadGroups, whose texBound decides whether there is a texture at all. It also
    // leaves out a texture that is the current render target, so nothing is bound or uploaded for
    // a stage that the shader treats as empty.
    const std::shared_ptr<D3D9Texture>& t = m_state.textures[stage];
    if (!m_gl->texBound[stage])
        return;
    UploadTexture(*t);
    GlCache& c = *m_gl;
    c.BindTexture(stage, t->m_glTexture);
    // Marks the texture as read by this frame. If its contents change before the next Present,
    // UploadTexture puts them into new storage.
    t->m_glDrawnFrame = m_frame;
    // Direct3D's sampler states belong to the stage, not the texture: one
    // sampler object per stage, so a texture on both stages is sampled by
    // each with its own states. A texture's top level is its GL maximum, so
    // a mip filter on a one-level texture samples that level.
    const auto& ss = m_state.samplerStates[stage];
    // The border colour is GL's default (transparent black, as Direct3D's)
    // until a sampler sets another.
    const std::array<std::uint32_t, 5> wanted = {ss[D3DSAMP_ADDRESSU], ss[D3DSAMP_ADDRESSV], ss[D3DSAMP_MAGFILTER],
                                                 ss[D3DSAMP_MINFILTER] | (ss[D3DSAMP_MIPFILTER] << 8),
                                                 ss[D3DSAMP_BORDERCOLOR]};
    // The five packed values are compared together, so a stage whose settings did not change makes
    // no sampler call. The minification and mip filters share one entry, the latter shifted up by
    // eight bits.
    if (c.samplerStates[stage] != wanted) {
        const GLuint sampler = c.samplers[stage];
        if (c.samplerStates[stage][4] != wanted[4]) {
            const Vec4 border = Argb(wanted[4]);
            const GLfloat rgba[4] = {border.x, border.y, border.z, border.w};
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, rgba);
        }
        c.samplerStates[stage] = wanted;
        for (const auto& [name, mode] : {std::pair{"D3DSAMP_ADDRESSU", ss[D3DSAMP_ADDRESSU]},
                                         std::pair{"D3DSAMP_ADDRESSV", ss[D3DSAMP_ADDRESSV]}})
            if (mode < D3DTADDRESS_WRAP || mode > D3DTADDRESS_BORDER)
                c.Report(name, mode); // sampled as WRAP
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(ss[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(ss[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            ss[D3DSAMP_MAGFILTER] <= D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        // GL has one setting for minification and mip filter together. Minification linear with
        // mip point gives GL_LINEAR_MIPMAP_NEAREST; mip none gives plain GL_LINEAR, which samples
        // the top level only. Filters above linear are treated as linear.
        const bool linear = ss[D3DSAMP_MINFILTER] > D3DTEXF_POINT;
        GLint min = linear ? GL_LINEAR : GL_NEAREST;
        if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
            min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
    }
}

// Finds or makes the vertex array that describes how this buffer is read, and binds it. The
// attributes are set up once per layout, so a repeated draw costs one comparison with the last
// key. The locations 0 to 5 used here must match those in the vertex shader.
void D3D9Device::BindVertexArray(std::uint32_t buffer, std::uint32_t fvf, std::uint32_t stride, std::uint32_t offset,
                                 std::uint32_t elements)
{
    GlCache& c = *m_gl;
    const LayoutKey key{buffer, fvf, stride, offset};
    GlCache::VertexArray* array = c.last;
    if (!array || !(c.lastKey == key)) {
        auto [it, fresh] = c.arrays.try_emplace(key);
        array = &it->second;
        if (fresh) {
            glGenVertexArrays(1, &array->vao);
            c.BindVertexArray(array->vao);
            // glVertexAttribPointer records the array buffer bound at the time it is called, so
            // the vertex buffer has to be bound before the attributes are set.
            c.BindArrayBuffer(buffer);
            // Attributes a format lacks stay off: the program reads its
            // has-normal, has-diffuse and has-specular flags instead.
            std::size_t at = offset;
            const std::uint32_t position = fvf & D3DFVF_POSITION_MASK;
            // Points an attribute at the running offset at and leaves it there; the caller moves
            // it on by the field's size. The fields are visited in the fixed order of a flexible
            // vertex format, so position, normal and one texture coordinate lie at 0, 12 and 24.
            const auto attribute = [&](GLuint index, GLint size, GLenum type, GLboolean normalised) {
                glEnableVertexAttribArray(index);
                glVertexAttribPointer(index, size, type, normalised, GLsizei(stride),
                                      reinterpret_cast<const void*>(at));
            };
            attribute(0, position == D3DFVF_XYZRHW ? 4 : 3, GL_FLOAT, GL_FALSE);
            at += position == D3DFVF_XYZRHW ? 16 : 12;
            // The position codes rise by 2 for each blend weight: D3DFVF_XYZB1 is 6, so one weight
            // and 4 bytes to step over, and D3DFVF_XYZB4 is 12, so four and 16 bytes.
            if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5)
                at += 4 * ((position - 4) / 2); // blend weights, not used here
            if (fvf & D3DFVF_NORMAL) {
                attribute(1, 3, GL_FLOAT, GL_FALSE);
                at += 12;
            }
            if (fvf & D3DFVF_PSIZE)
                at += 4;
            if (fvf & D3DFVF_DIFFUSE) {
                // A Direct3D colour lies in memory as blue, green, red, alpha. GL_BGRA as the size
                // puts the channels back in order, and normalising maps 0 to 255 onto 0 to 1.
                attribute(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
                at += 4;
            }
            if (fvf & D3DFVF_SPECULAR) {
                attribute(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
                at += 4;
            }
            const std::uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> 8;
            // The shader takes two coordinate sets of two floats each. Sets beyond that stay
            // unread, and since they are last in the vertex they do not shift any other field.
            for (std::uint32_t i = 0; i < std::min(texCount, 2u); ++i) {
                attribute(3 + i, 2, GL_FLOAT, GL_FALSE);
                at += 8;
            }
        }
        c.lastKey = key;
        c.last = array;
    }
    c.BindVertexArray(array->vao);
    // Index buffers are bound into the vertex array that is current, which is why this follows the
    // bind above. Draws without indices pass 0 and leave the binding as it is.
    if (elements && array->elements != elements) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
        array->elements = elements;
    }
}

// Appends vertices to the streaming buffer and returns the number of the first one, counted in
// strides from the buffer's start. Callers add that number to the draw, so one vertex array at
// offset 0 serves each block of the same format.
std::uint32_t D3D9Device::StreamVertices(const void* data, std::uint32_t bytes, std::uint32_t stride)
{
    GlCache& c = *m_gl;
    constexpr std::uint32_t kInitialSize = 4u << 20;
    // Rounded up to a multiple of the stride, as the result is a vertex number. With 100 bytes
    // used and a stride of 24, the block starts at 120 and the function returns 5.
    std::uint32_t pos = (c.streamPos + stride - 1) / stride * stride;
    c.BindArrayBuffer(c.stream);
    // The sum is made in 64 bits so that a large block cannot wrap around and seem to fit.
    if (c.streamSize == 0 || std::uint64_t(pos) + bytes > c.streamSize) {
        // Orphaned: draws still reading the old storage keep it, the writes
        // go to new storage without waiting for them.
        while (c.streamSize < std::max(bytes, kInitialSize))
            c.streamSize = c.streamSize ? c.streamSize * 2 : kInitialSize;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(c.streamSize), nullptr, GL_STREAM_DRAW);
        pos = 0;
        ++m_counters.streamStorages;
    }
    // Writing without synchronising is correct here because the position only moves forward within
    // one storage: no earlier draw reads the range being written.
    void* to = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(pos), GLsizeiptr(bytes),
                                GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (to) {
        std::memcpy(to, data, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    c.streamPos = pos + bytes;
    return pos / stride;
}

// Brings GL's blending, depth, culling and clip switches in line with the render states, calling
// GL only for what differs. PrepareDraw runs it on each draw, which also undoes what Clear
// changed.
void D3D9Device::ApplyFixedState()
{
    const auto& rs = m_state.renderStates;
    GlCache& c = *m_gl;
    c.Cap(3, GL_SCISSOR_TEST, false);
    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    c.Cap(0, GL_BLEND, blend);
    // Factors and equations have no effect while blending is off, so they are neither sent nor
    // noted. The cache keeps what GL really holds, and the comparison works when blending returns.
    if (blend) {
        // Without separate alpha blending the colour settings are used for alpha too.
        const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        const GLenum want[6] = {
            BlendFactor(rs[D3DRS_SRCBLEND]),
            BlendFactor(rs[D3DRS_DESTBLEND]),
            BlendFactor(rs[separate ? D3DRS_SRCBLENDALPHA : D3DRS_SRCBLEND]),
            BlendFactor(rs[separate ? D3DRS_DESTBLENDALPHA : D3DRS_DESTBLEND]),
            BlendEquation(rs[D3DRS_BLENDOP]),
            BlendEquation(rs[separate ? D3DRS_BLENDOPALPHA : D3DRS_BLENDOP]),
        };
        if (!std::equal(want, want + 4, c.blend))
            glBlendFuncSeparate(want[0], want[1], want[2], want[3]);
        if (!std::equal(want + 4, want + 6, c.blend + 4))
            glBlendEquationSeparate(want[4], want[5]);
        std::copy(want, want + 6, c.blend);
    }
    // Direct3D's flag alone is not enough: without a depth target the test stays off and nothing
    // is written.
    const bool depth = rs[D3DRS_ZENABLE] && m_depthTarget;
    c.Cap(1, GL_DEPTH_TEST, depth);
    if (depth && c.depthFunc != CompareFunc(rs[D3DRS_ZFUNC])) {
        c.depthFunc = CompareFunc(rs[D3DRS_ZFUNC]);
        glDepthFunc(c.depthFunc);
    }
    const int depthMask = rs[D3DRS_ZWRITEENABLE] && depth ? 1 : 0;
    if (c.depthMask != depthMask) {
        c.depthMask = depthMask;
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
    }
    // Direct3D culls by the winding on its y-down screen; our targets keep
    // its row order, so a clockwise triangle there is counter-clockwise to GL.
    const bool cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
    c.Cap(2, GL_CULL_FACE, cull);
    // With D3DCULL_CCW a triangle clockwise on Direct3D's screen must survive. That one is
    // counter-clockwise to GL, so GL_CCW becomes the front and the back face is dropped.
    const GLenum front = rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_CCW : GL_CW;
    if (cull && c.frontFace != front) {
        c.frontFace = front;
        glFrontFace(front);
    }
    const std::uint32_t clip = rs[D3DRS_CLIPPLANEENABLE] & 63;
    // Visits the planes whose switch changed. Going from mask 3 to mask 6 gives 5 as the
    // difference: plane 0 is switched off, plane 2 on, and plane 1 stays as it is.
    for (std::uint32_t changed = clip ^ c.clipMask, i = 0; changed; changed >>= 1, ++i)
        if (changed & 1) {
            if ((clip >> i) & 1)
                glEnable(GL_CLIP_DISTANCE0 + i);
            else
                glDisable(GL_CLIP_DISTANCE0 + i);
        }
    c.clipMask = clip;
}

// Logs states the emulation does not carry out, looking only at the groups that changed since the
// last draw. It stops nothing: the draw goes on with the nearest behaviour the tables above or the
// shaders give.
void D3D9Device::CheckSupported(std::uint32_t groups)
{
    const auto& rs = m_state.renderStates;
    GlCache& c = *m_gl;
    // The limits are inclusive, and a value outside them is reported under the state's name.
    const auto range = [&](const char* name, std::uint32_t value, std::uint32_t low, std::uint32_t high) {
        if (value < low || value > high)
            c.Report(name, value);
    };
    if (groups & kGroupFixed) {
        if (rs[D3DRS_FILLMODE] != 3)
            c.Report("D3DRS_FILLMODE", rs[D3DRS_FILLMODE]);
        if (rs[D3DRS_SHADEMODE] != 2)
            c.Report("D3DRS_SHADEMODE", rs[D3DRS_SHADEMODE]);
        if (rs[D3DRS_SCISSORTESTENABLE])
            c.Report("D3DRS_SCISSORTESTENABLE", rs[D3DRS_SCISSORTESTENABLE]);
        // Blend states are looked at only while they are in use, so a program that leaves odd
        // values in a disabled state is not reported. The depth and alpha functions are treated
        // the same way.
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            range("D3DRS_SRCBLEND", rs[D3DRS_SRCBLEND], D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR);
            range("D3DRS_DESTBLEND", rs[D3DRS_DESTBLEND], D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR);
            range("D3DRS_BLENDOP", rs[D3DRS_BLENDOP], D3DBLENDOP_ADD, D3DBLENDOP_MAX);
            if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
                range("D3DRS_SRCBLENDALPHA", rs[D3DRS_SRCBLENDALPHA], D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR);
                range("D3DRS_DESTBLENDALPHA", rs[D3DRS_DESTBLENDALPHA], D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR);
                range("D3DRS_BLENDOPALPHA", rs[D3DRS_BLENDOPALPHA], D3DBLENDOP_ADD, D3DBLENDOP_MAX);
            }
        }
        if (rs[D3DRS_ZENABLE])
            range("D3DRS_ZFUNC", rs[D3DRS_ZFUNC], D3DCMP_NEVER, D3DCMP_ALWAYS);
        range("D3DRS_CULLMODE", rs[D3DRS_CULLMODE], D3DCULL_NONE, D3DCULL_CCW);
        range("D3DRS_VERTEXBLEND", rs[D3DRS_VERTEXBLEND], 0, 3);
    }
    if (groups & kGroupPixel) {
        if (rs[D3DRS_FOGENABLE])
            c.Report("D3DRS_FOGENABLE", rs[D3DRS_FOGENABLE]);
        if (rs[D3DRS_ALPHATESTENABLE])
            range("D3DRS_ALPHAFUNC", rs[D3DRS_ALPHAFUNC], D3DCMP_NEVER, D3DCMP_ALWAYS);
    }
    if (groups & kGroupLights) {
        range("D3DRS_DIFFUSEMATERIALSOURCE", rs[D3DRS_DIFFUSEMATERIALSOURCE], D3DMCS_MATERIAL, D3DMCS_COLOR2);
        range("D3DRS_AMBIENTMATERIALSOURCE", rs[D3DRS_AMBIENTMATERIALSOURCE], D3DMCS_MATERIAL, D3DMCS_COLOR2);
        range("D3DRS_EMISSIVEMATERIALSOURCE", rs[D3DRS_EMISSIVEMATERIALSOURCE], D3DMCS_MATERIAL, D3DMCS_COLOR2);
        range("D3DRS_SPECULARMATERIALSOURCE", rs[D3DRS_SPECULARMATERIALSOURCE], D3DMCS_MATERIAL, D3DMCS_COLOR2);
        for (int i = 0; i < D3D9State::kLights; ++i)
            if (m_state.lightEnabled[i])
                range("light type", m_state.lights[i].Type, D3DLIGHT_POINT, D3DLIGHT_DIRECTIONAL);
    }
    if (groups & kGroupStages) {
        // The stages that run: up to the first disabled colour operation.
        for (std::uint32_t s = 0; s < D3D9State::kStages; ++s) {
            const auto& ts = m_state.stageStates[s];
            if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE)
                break;
            // The shaders stop at the number of stages the caps allow. An active stage past that
            // is reported, and those after it are not looked at.
            if (s >= m_caps.MaxSimultaneousTextures) {
                c.Report("stage beyond the caps, D3DTSS_COLOROP", ts[D3DTSS_COLOROP]);
                break;
            }
            // The list holds the operations that the fragment shader's Op handles, plus disable,
            // so a new case there needs an entry here.
            const auto op = [&](const char* name, std::uint32_t v) {
                static constexpr std::uint32_t kDone[] = {
                    D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_MODULATE2X,
                    D3DTOP_MODULATE4X, D3DTOP_ADD, D3DTOP_ADDSIGNED, D3DTOP_SUBTRACT, D3DTOP_ADDSMOOTH,
                    D3DTOP_BLENDDIFFUSEALPHA, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_BLENDCURRENTALPHA,
                    D3DTOP_MODULATEALPHA_ADDCOLOR};
                if (std::find(std::begin(kDone), std::end(kDone), v) == std::end(kDone))
                    c.Report(name, v);
            };
            const auto arg = [&](const char* name, std::uint32_t v) {
                // The low four bits select a source up to the specular colour, and the two
                // modifiers may be added. Any other bit is reported.
                if ((v & 15) > D3DTA_SPECULAR || (v & ~std::uint32_t(15 | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)))
                    c.Report(name, v);
            };
            op("D3DTSS_COLOROP", ts[D3DTSS_COLOROP]);
            arg("D3DTSS_COLORARG1", ts[D3DTSS_COLORARG1]);
            arg("D3DTSS_COLORARG2", ts[D3DTSS_COLORARG2]);
            op("D3DTSS_ALPHAOP", ts[D3DTSS_ALPHAOP]);
            if (ts[D3DTSS_ALPHAOP] != D3DTOP_DISABLE) {
                arg("D3DTSS_ALPHAARG1", ts[D3DTSS_ALPHAARG1]);
                arg("D3DTSS_ALPHAARG2", ts[D3DTSS_ALPHAARG2]);
            }
            range("D3DTSS_TEXCOORDINDEX", ts[D3DTSS_TEXCOORDINDEX], 0, 1);
            const std::uint32_t flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
            if (flags != D3DTTFF_DISABLE && flags != D3DTTFF_COUNT2)
                c.Report("D3DTSS_TEXTURETRANSFORMFLAGS", flags);
            const auto& ss = m_state.samplerStates[s];
            range("D3DSAMP_MAGFILTER", ss[D3DSAMP_MAGFILTER], D3DTEXF_NONE, D3DTEXF_LINEAR);
            range("D3DSAMP_MINFILTER", ss[D3DSAMP_MINFILTER], D3DTEXF_NONE, D3DTEXF_LINEAR);
            range("D3DSAMP_MIPFILTER", ss[D3DSAMP_MIPFILTER], D3DTEXF_NONE, D3DTEXF_LINEAR);
        }
    }
}

// Turns changed states into the shaders' uniform arrays. Each group is rebuilt whole when its bit
// in m_dirty is set and handed to GlCache::Uniform; SendUniforms later gives it to the program in
// use. What the uniforms depend on besides states, the vertex format and the bound textures, is
// compared first and can set bits too.
void D3D9Device::UploadGroups(std::uint32_t fvf, bool blended)
{
    GlCache& c = *m_gl;
    const auto& rs = m_state.renderStates;
    // The flags for normal, diffuse, specular and pretransformed vertices travel in the transform
    // group, so another vertex format has to rebuild it.
    if (fvf != c.drawnFvf || int(blended) != c.drawnBlended) {
        if ((fvf >> 16) != 0)
            c.Report("D3DFVF texture coordinate sizes", fvf);
        c.drawnFvf = fvf;
        c.drawnBlended = int(blended);
        m_dirty |= kGroupTransforms;
    }
    for (int s = 0; s < 2; ++s) {
        const std::shared_ptr<D3D9Texture>& t = m_state.textures[s];
        // A texture that is also the current render target counts as not bound, since GL leaves it
        // undefined what a draw reads from the texture it is writing to. The stage then sees
        // opaque white.
        const int bound = t && !(t->IsRenderTarget() && m_renderTarget && m_renderTarget->m_texture == t) ? 1 : 0;
        if (c.texBound[s] != bound) {
            c.texBound[s] = bound;
            m_dirty |= kGroupStages;
        }
    }
    if (!m_dirty)
        return;
    // Comes before the groups are made, as the bits it needs are cleared at the end.
    CheckSupported(m_dirty);

    if (m_dirty & kGroupTransforms) {
        Vec4 xf[kXfSize];
        // Blended vertices arrive in world space already.
        const D3DXMATRIX world = blended ? D3DXMATRIX() : m_state.world;
        // Direct3D multiplies row vectors from the left, so the matrix applied first stands first
        // in the product.
        PutMatrix(xf, world * m_state.view * m_state.projection);
        PutMatrix(xf + 4, world);
        const D3DVIEWPORT9& vp = m_state.viewport;
        xf[8] = {float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height)};
        float bias = 0;
        // The state holds the bits of a float in an integer, so they are copied and not converted.
        // Infinity or not-a-number counts as no bias, as either would spoil the position of each
        // vertex.
        std::memcpy(&bias, &rs[D3DRS_DEPTHBIAS], 4);
        xf[9] = {(fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW ? 1.0f : 0.0f, std::isfinite(bias) ? bias : 0.0f,
                 (fvf & D3DFVF_NORMAL) ? 1.0f : 0.0f, (fvf & D3DFVF_DIFFUSE) ? 1.0f : 0.0f};
        // The eye and its forward axis in world space.
        D3DXMATRIX inverse;
        float determinant = 0;
        // The inverse of the view matrix has the camera's place in its fourth row and its forward
        // axis in its third. A view that cannot be inverted is replaced by a default matrix, so no
        // unset values reach the shader.
        if (!D3DXMatrixInverse(&inverse, &determinant, &m_state.view))
            inverse = D3DXMATRIX();
        xf[10] = {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], (fvf & D3DFVF_SPECULAR) ? 1.0f : 0.0f};
        D3DXVECTOR3 forward(inverse.m[2][0], inverse.m[2][1], inverse.m[2][2]);
        const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
        // A zero vector is left as it is, which avoids a division by zero.
        if (length > 0)
            forward = forward * (1.0f / length);
        // Negated because the lighting needs the direction from the surface to the viewer. The
        // shader uses it for each vertex when the local viewer is off.
        xf[11] = {-forward.x, -forward.y, -forward.z, 0};
        c.Uniform(uXf, xf, kXfSize);
    }
    if (m_dirty & kGroupLights) {
        Vec4 lit[kLitHeader + kLitPerLight * D3D9State::kLights];
        int count = 0;
        // Finds the highest enabled light and counts up to it. With lights 0 and 3 enabled the
        // count is 4; lights 1 and 2 are sent with type 0, which the shader skips.
        for (int i = 0; i < D3D9State::kLights; ++i)
            if (m_state.lightEnabled[i])
                count = i + 1;
        const bool colourVertex = rs[D3DRS_COLORVERTEX] != 0;
        // With vertex colours off, each source becomes 0, the material, whatever the source states
        // say.
        const auto source = [&](D3DRENDERSTATETYPE state) {
            return colourVertex ? float(rs[state]) : 0.0f;
        };
        const Vec4 ambient = Argb(rs[D3DRS_AMBIENT]);
        lit[0] = {ambient.x, ambient.y, ambient.z, float(count)};
        lit[1] = {rs[D3DRS_LIGHTING] ? 1.0f : 0.0f, rs[D3DRS_NORMALIZENORMALS] ? 1.0f : 0.0f,
                  rs[D3DRS_SPECULARENABLE] ? 1.0f : 0.0f, rs[D3DRS_LOCALVIEWER] ? 1.0f : 0.0f};
        lit[2] = {source(D3DRS_DIFFUSEMATERIALSOURCE), source(D3DRS_AMBIENTMATERIALSOURCE),
                  source(D3DRS_EMISSIVEMATERIALSOURCE), source(D3DRS_SPECULARMATERIALSOURCE)};
        const D3DMATERIAL9& m = m_state.material;
        lit[3] = Colour(m.Diffuse);
        lit[4] = Colour(m.Ambient);
        lit[5] = Colour(m.Emissive);
        lit[6] = Colour(m.Specular);
        lit[7] = {m.Power, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const D3DLIGHT9& l = m_state.lights[i];
            Vec4* at = lit + kLitHeader + kLitPerLight * i;
            at[0] = {m_state.lightEnabled[i] ? float(l.Type) : 0.0f, 0, 0, 0};
            at[1] = Colour(l.Diffuse);
            at[2] = Colour(l.Ambient);
            at[3] = Colour(l.Specular);
            at[4] = {l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range};
            at[5] = {l.Position.x, l.Position.y, l.Position.z, 0};
            at[6] = {l.Direction.x, l.Direction.y, l.Direction.z, 0};
            // Direct3D gives the full angle of each cone, the shader compares cosines of the angle
            // from the axis, hence the halves. The cosine is larger for the narrower inner cone,
            // so full light needs a value of at least the first number and no light falls at or
            // below the second.
            at[7] = {std::cos(l.Theta / 2), std::cos(l.Phi / 2), l.Falloff, 0};
        }
        // Only the lights counted are sent: two lights make 8 + 16 = 24 vectors.
        c.Uniform(uLit, lit, kLitHeader + kLitPerLight * count);
    }
    if (m_dirty & kGroupStages) {
        Vec4 st[kStageSize];
        float transform[2] = {0, 0};
        for (int s = 0; s < 2; ++s) {
            const auto& ts = m_state.stageStates[s];
            float colourOp = float(ts[D3DTSS_COLOROP]);
            // A stage beyond the caps' simultaneous textures does not run.
            if (s >= int(m_caps.MaxSimultaneousTextures))
                colourOp = D3DTOP_DISABLE;
            st[s] = {colourOp, float(ts[D3DTSS_COLORARG1]), float(ts[D3DTSS_COLORARG2]), float(ts[D3DTSS_ALPHAOP])};
            // The third value tells the fragment shader whether to sample and the fourth tells the
            // vertex shader which of the two coordinate sets to use. Any index other than 1
            // selects the first set.
            st[2 + s] = {float(ts[D3DTSS_ALPHAARG1]), float(ts[D3DTSS_ALPHAARG2]), float(c.texBound[s]),
                         (ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF) == 1 ? 1.0f : 0.0f};
            transform[s] = (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != D3DTTFF_DISABLE ? 1.0f : 0.0f;
            // Takes four vectors per stage, from 6 for stage 0 and from 10 for stage 1, the places
            // StageCoord reads.
            PutMatrix(st + 6 + 4 * s, m_state.textureTransforms[s]);
        }
        st[4] = {transform[0], transform[1], 0, 0};
        st[5] = Argb(rs[D3DRS_TEXTUREFACTOR]);
        c.Uniform(uStage, st, kStageSize);
    }
    if (m_dirty & kGroupClip) {
        Vec4 clip[kClipSize];
        for (int i = 0; i < D3D9State::kClipPlanes; ++i) {
            const auto& p = m_state.clipPlanes[i];
            clip[i] = {p[0], p[1], p[2], p[3]};
        }
        // The mask also goes to GL's own switches in ApplyFixedState. The shader needs it too, to
        // write a positive distance for planes that are off.
        clip[6] = {float(rs[D3DRS_CLIPPLANEENABLE] & 63), 0, 0, 0};
        c.Uniform(uClip, clip, kClipSize);
    }
    if (m_dirty & kGroupPixel) {
        // A function of 0 tells the shader that there is no alpha test, so the test's switch and
        // its function share one value. The reference is reduced to a byte, the scale the shader
        // compares on.
        const Vec4 pixel = {rs[D3DRS_ALPHATESTENABLE] ? float(rs[D3DRS_ALPHAFUNC]) : 0.0f,
                            float(rs[D3DRS_ALPHAREF] & 0xFF), rs[D3DRS_SPECULARENABLE] ? 1.0f : 0.0f, 0};
        c.Uniform(uPixel, &pixel, kPixelSize);
    }
    m_dirty = 0;
}


// Tells whether the short fragment shader gives the same picture as the general one for the
// current states. A texture must be bound, because the short shader samples without asking. It
// reads texBound, so UploadGroups must have run for this draw.
bool D3D9Device::NarrowProgramFits() const
{
    const auto& rs = m_state.renderStates;
    const auto& ts = m_state.stageStates[0];
    // The order of the two arguments does not matter for a product. The plain values are compared,
    // so an argument with a complement or alpha modifier does not fit.
    const auto textureByDiffuse = [](std::uint32_t a, std::uint32_t b) {
        return (a == D3DTA_TEXTURE && b == D3DTA_DIFFUSE) || (a == D3DTA_DIFFUSE && b == D3DTA_TEXTURE);
    };
    return ts[D3DTSS_COLOROP] == D3DTOP_MODULATE && textureByDiffuse(ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]) &&
           ts[D3DTSS_ALPHAOP] == D3DTOP_MODULATE && textureByDiffuse(ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]) &&
           m_gl->texBound[0] == 1 &&
           (m_state.stageStates[1][D3DTSS_COLOROP] == D3DTOP_DISABLE || m_caps.MaxSimultaneousTextures < 2) &&
           (!rs[D3DRS_ALPHATESTENABLE] || rs[D3DRS_ALPHAFUNC] == D3DCMP_ALWAYS);
}

// Makes everything but the vertices ready, in an order that matters: the target first, then the
// fixed states, then the uniform groups, which also settle which textures count as bound. The
// program is chosen from that and put in use before its uniforms are sent, and the textures are
// bound last. Callers bind the vertices afterwards and draw.
bool D3D9Device::PrepareDraw(std::uint32_t fvf, bool blended)
{
    BindTarget();
    // Drawing may change any pixel, so the window can no longer be taken for a single colour.
    if (m_renderTarget && IsWindow(*m_renderTarget))
        m_windowUniform = false;
    ApplyFixedState();
    UploadGroups(fvf, blended);
    const int program = NarrowProgramFits() ? 1 : 0;
    m_gl->UseProgram(m_programs[program]);
    m_gl->SendUniforms(program, m_uniforms[program]);
    // program is 1 for the short shader and 0 for the general one, so adding it counts the draws
    // that used the short one.
    m_counters.modulateDraws += std::uint64_t(program);
    BindTexture(0);
    BindTexture(1);
    // UploadTexture compares this with m_flushedDraws to find out whether draws are waiting to be
    // sent off.
    ++m_counters.draws;
    return true;
}

// Draws from the bound stream. The arguments are checked against the buffer's size before anything
// is uploaded or bound, and a draw is refused while a state block is being recorded or no stream
// is set.
D3DRESULT D3D9Device::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    if (!m_state.stream || m_state.streamStride == 0 || m_recording)
        return D3DERR_INVALIDCALL;
    GLsizei count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, count);
    // The first byte after the last vertex: with offset 0, start 6, 36 vertices and a stride of 32
    // that is 42 * 32 = 1344, which may equal the buffer's size but not exceed it.
    const std::uint64_t end = m_state.streamOffset + std::uint64_t(startVertex + count) * m_state.streamStride;
    if (count == 0 || end > m_state.stream->GetSize())
        return D3DERR_INVALIDCALL;
    std::uint32_t blendedFvf = 0, blendedStride = 0;
    // Blended vertices have another format and stride and no longer come from the stream, so they
    // take their own path and the stream's GL copy is not needed.
    if (BlendVertices(startVertex, std::uint32_t(count), blendedFvf, blendedStride)) {
        DrawBlended(mode, 0, std::uint32_t(count), -1, 0, 0, m_blended, blendedFvf, blendedStride);
        return D3D_OK;
    }
    PrepareDraw(m_state.fvf);
    // Whole strides of the stream offset become vertex numbers, so one
    // vertex array serves every offset.
    const std::uint32_t stride = m_state.streamStride;
    // An offset of 100 with a stride of 32 splits into a remainder of 4, which becomes part of the
    // vertex array, and 3 whole vertices, which are added to the start of the draw.
    BindVertexArray(UploadBuffer(*m_state.stream), m_state.fvf, stride, m_state.streamOffset % stride, 0);
    glDrawArrays(mode, GLint(startVertex + m_state.streamOffset / stride), count);
    return D3D_OK;
}

// Like DrawPrimitive, but the vertices are reached through the index buffer. The range of vertices
// to check comes from baseVertex, minIndex and numVertices; the indices themselves are not looked
// at. A negative baseVertex is refused.
D3DRESULT D3D9Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t minIndex,
                                           std::uint32_t numVertices, std::uint32_t startIndex,
                                           std::uint32_t primitiveCount)
{
    if (!m_state.stream || !m_state.indices || m_state.streamStride == 0 || m_recording)
        return D3DERR_INVALIDCALL;
    GLsizei count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, count);
    // Index buffers are 32 bits wide for D3DFMT_INDEX32 and taken as 16 bits otherwise. The size
    // serves the range check and the byte offset of the first index.
    const std::uint32_t indexSize = m_state.indices->GetFormat() == D3DFMT_INDEX32 ? 4 : 2;
    if (count == 0 || std::uint64_t(startIndex + count) * indexSize > m_state.indices->GetSize() || baseVertex < 0 ||
        m_state.streamOffset + (std::uint64_t(std::uint32_t(baseVertex)) + minIndex + numVertices) * m_state.streamStride >
            m_state.stream->GetSize())
        return D3DERR_INVALIDCALL;
    // Only the vertices the indices may reach are blended; the blended copy
    // starts at the first of them, vertex minIndex as the indices count.
    std::uint32_t blendedFvf = 0, blendedStride = 0;
    if (BlendVertices(std::uint32_t(baseVertex) + minIndex, numVertices, blendedFvf, blendedStride)) {
        DrawBlended(mode, minIndex, numVertices, count, indexSize, startIndex, m_blended, blendedFvf,
                    blendedStride);
        return D3D_OK;
    }
    PrepareDraw(m_state.fvf);
    const std::uint32_t stride = m_state.streamStride;
    // Both uploads go before the vertex array is bound. They use the array buffer binding, so
    // neither changes what a vertex array has recorded.
    const GLuint vertices = UploadBuffer(*m_state.stream), indices = UploadBuffer(*m_state.indices);
    BindVertexArray(vertices, m_state.fvf, stride, m_state.streamOffset % stride, indices);
    // The pointer argument is a byte offset into the bound index buffer: starting at index 30 with
    // two bytes each gives 60. Whole strides of the stream offset are added to the base vertex, as
    // in DrawPrimitive.
    glDrawElementsBaseVertex(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::size_t(startIndex) * indexSize),
                             baseVertex + GLint(m_state.streamOffset / stride));
    return D3D_OK;
}

// Blends positions and normals on the CPU into m_blended and reports the format and stride of the
// result, which has neither weights nor matrix indices. False means that there is nothing to blend
// or the vertices do not allow it, and the caller then draws the stream as it is.
bool D3D9Device::BlendVertices(std::uint32_t first, std::uint32_t count, std::uint32_t& outFvf,
                               std::uint32_t& outStride)
{
    const std::uint32_t fvf = m_state.fvf, position = fvf & D3DFVF_POSITION_MASK;
    const std::uint32_t blend = m_state.renderStates[D3DRS_VERTEXBLEND];
    if (blend == 0 || blend > 3 || position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5 || !m_state.stream)
        return false;
    // The number of 4-byte values after the position. With D3DFVF_XYZB4 there are four; if the
    // last is declared as packed indices, three of them are weights.
    const std::uint32_t betas = (position - 4) / 2;
    const bool packedIndices = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
    // Matrix indices are used only if the state asks for them and the format carries them.
    // Otherwise matrix k goes with weight k.
    const bool indexed = m_state.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE] != 0 && packedIndices;
    const std::uint32_t weightsInVertex = packedIndices ? betas - 1 : betas;
    const std::uint32_t stride = m_state.streamStride;
    // Dropping the weights shortens the vertex: a stride of 48 with four of them becomes 32.
    // Normal, colours and coordinates move up but keep their order, so the same format bits
    // describe them.
    outStride = stride - 4 * betas;
    outFvf = (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_LASTBETA_UBYTE4)) | D3DFVF_XYZ;
    D3D9Buffer& vb = *m_state.stream;
    // The source is the buffer's CPU copy, which UploadBuffer reads under the same lock.
    std::lock_guard lock(vb.m_mutex);
    const std::uint64_t end = m_state.streamOffset + std::uint64_t(first + count) * stride;
    // A stride too short for its own format would leave less than a position, and the copy of the
    // remaining bytes would get a negative length.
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
        // Without packed indices the first matrix is the world matrix and the next ones are
        // palette entries 1, 2 and 3.
        std::uint8_t idx[4] = {0, 1, 2, 3};
        for (std::uint32_t k = 0; k < std::min(weightsInVertex, 3u); ++k)
            std::memcpy(&w[k], src + 12 + 4 * k, 4);
        if (packedIndices && indexed)
            std::memcpy(idx, src + 12 + 4 * (betas - 1), 4);
        // `blend` weights come from the vertex; the last matrix takes the rest.
        float rest = 1.0f;
        // The weights of a vertex add up to one. With two weights of 0.5 and 0.3, the third matrix
        // gets the remaining 0.2. blend is at most 3, so w[blend] stays within the four entries.
        for (std::uint32_t k = 0; k < blend; ++k)
            rest -= w[k];
        w[blend] = rest;
        D3DXVECTOR3 p(0, 0, 0), n(0, 0, 0);
        const bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
        D3DXVECTOR3 normal;
        if (hasNormal)
            std::memcpy(&normal, src + 12 + 4 * betas, 12);
        const D3DXVECTOR3 in(pos[0], pos[1], pos[2]);
        // Runs over one matrix more than there are weights in the vertex, the last one using the
        // rest worked out above.
        for (std::uint32_t k = 0; k <= blend; ++k) {
            // Entry 0 is read from the world state and not from the palette, so setting the world
            // matrix is enough for it.
            const D3DXMATRIX& m = idx[k] == 0 ? m_state.world : m_palette[idx[k]];
            D3DXVECTOR3 t;
            D3DXVec3TransformCoord(&t, &in, &m);
            p = p + t * w[k];
            if (hasNormal) {
                D3DXVec3TransformNormal(&t, &normal, &m);
                // The sum is not brought back to length one here; the shader does that when
                // D3DRS_NORMALIZENORMALS is set.
                n = n + t * w[k];
            }
        }
        std::memcpy(dst, &p, 12);
        // Copies what follows the weights in one piece, the old normal included. The blended
        // normal is written over it afterwards, so these two copies must stay in this order.
        std::memcpy(dst + 12, src + 12 + 4 * betas, outStride - 12);
        if (hasNormal)
            std::memcpy(dst + 12, &n, 12);
    }
    return true;
}

// Draws vertices that BlendVertices has made, through the streaming buffer. first is the number by
// which the indices know the first vertex of the copy, and an indexCount below 0 means a draw
// without indices.
void D3D9Device::DrawBlended(std::uint32_t glMode, std::uint32_t first, std::uint32_t count, std::int32_t indexCount,
                             std::uint32_t indexSize, std::uint32_t startIndex,
                             const std::vector<std::uint8_t>& vertices, std::uint32_t fvf, std::uint32_t stride)
{
    // Passing true makes UploadGroups leave out the world matrix, which the blending has already
    // applied.
    PrepareDraw(fvf, true);
    const GLuint indices = indexCount < 0 ? 0 : UploadBuffer(*m_state.indices);
    const std::uint32_t at = StreamVertices(vertices.data(), std::uint32_t(vertices.size()), stride);
    BindVertexArray(m_gl->stream, fvf, stride, 0, indices);
    if (indexCount < 0) {
        glDrawArrays(glMode, GLint(at), GLsizei(count));
        return;
    }
    // The base vertex moves the indices onto the copied block. If the copy starts at vertex 50 and
    // holds index 10 first, the base is 40. It may be negative, as with a copy at 0, where -10
    // brings index 10 to vertex 0.
    glDrawElementsBaseVertex(glMode, indexCount, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::size_t(startIndex) * indexSize),
                             GLint(at) - GLint(first));
}

// Draws from the caller's memory. The vertices are copied into the streaming buffer before the
// draw, so the memory may be reused as soon as this returns.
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
    const std::uint32_t at = StreamVertices(vertices, std::uint32_t(count) * stride, stride);
    // The offset is 0 because StreamVertices places the block on a whole stride and the draw
    // starts at the vertex number it returned.
    BindVertexArray(m_gl->stream, m_state.fvf, stride, 0, 0);
    glDrawArrays(mode, GLint(at), count);
    // Direct3D unbinds stream 0 after a draw from memory.
    m_state.stream.reset();
    // With a stride of 0 and no stream, DrawPrimitive and DrawIndexedPrimitive are refused until a
    // stream is set again.
    m_state.streamOffset = m_state.streamStride = 0;
    return D3D_OK;
}

} // namespace platform
