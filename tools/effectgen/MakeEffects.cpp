// Writes the sample installation's 3D effects into STAGE_DIR/Datas/3DEft:
// a file for every named effect template, the textures and the heart mesh
// they use, the mesh and texture lists, and the dancers' hand-trail texture.
//
// Every design is written in the units of the world it is seen in (figures
// about 70 units tall standing on y = 0) and divided by the scale its users
// draw it at, so a team ring drawn at scale 20 still circles a dancer's
// feet and a petal drawn at scale 10 before the screen camera stays a petal.
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "tools/modelgen/ModelWriter.h"
#include "tools/sampleinstall/WriteOutput.h"
#include "world/EffectFile.h"
#include "world/EffectSys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteOutput("mkeffects", path, bytes);
}

// Texture table entries (the order of "generic\list.txt").
enum Texture {
    kGlow,
    kSpark,
    kRing,
    kFlake,
    kPetal,
    kHeartSkin,
    kStar,
    kHeart,
    kBand,
    kFade,
    kBlossom,
    kTextureCount
};
const char* const kTextureNames[kTextureCount] = {"fx_glow",   "fx_spark", "fx_ring", "fx_flake",
                                                  "fx_petal",  "fx_heart", "fx_star", "fx_hearts",
                                                  "fx_band",   "fx_fade",  "fx_blossom"};

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

float Smooth(float edge0, float edge1, float v)
{
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

std::uint32_t Argb(float a, float r, float g, float b)
{
    return std::uint32_t(Clamp01(a) * 255 + 0.5f) << 24 | std::uint32_t(Clamp01(r) * 255 + 0.5f) << 16 |
           std::uint32_t(Clamp01(g) * 255 + 0.5f) << 8 | std::uint32_t(Clamp01(b) * 255 + 0.5f);
}

std::uint32_t Argb(float a, std::uint32_t rgb)
{
    return std::uint32_t(Clamp01(a) * 255) << 24 | (rgb & 0xFFFFFF);
}

// A picture of `width` x `height` texels; the callback sees each texel's
// centre in -1..1 across, x to the right and y downwards.
platform::Image Picture(int width, int height, const std::function<std::uint32_t(float, float)>& pixel)
{
    platform::Image image;
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[std::size_t(y) * width + x] =
                pixel((float(x) + 0.5f) / float(width) * 2 - 1, (float(y) + 0.5f) / float(height) * 2 - 1);
    return image;
}

platform::Image Picture(int size, const std::function<std::uint32_t(float, float)>& pixel)
{
    return Picture(size, size, pixel);
}

// The heart curve's inside, x across and y upwards, the heart about 2 wide
// and 1.9 tall around the origin: negative inside, positive outside.
float HeartField(float x, float y)
{
    const float hx = x * 1.15f, hy = (y + 0.1f) * 1.15f;
    const float a = hx * hx + hy * hy - 1;
    return a * a * a - hx * hx * hy * hy * hy;
}

platform::Image DrawTexture(Texture t)
{
    switch (t) {
    case kGlow:
        return Picture(64, [](float x, float y) {
            const float r = std::min(1.0f, std::sqrt(x * x + y * y));
            return Argb((1 - r) * (1 - r), 0xFFFFFF);
        });
    case kSpark:
        return Picture(32, [](float x, float y) {
            const float r = std::min(1.0f, std::sqrt(x * x + y * y));
            const float rays = std::max(0.0f, 1 - std::fabs(x) * 8) + std::max(0.0f, 1 - std::fabs(y) * 8);
            return Argb((1 - r) * (0.5f + rays), 0xFFFFF0);
        });
    case kRing:
        return Picture(32, [](float, float y) { return Argb(std::cos(y * 1.5707963f), 0xFFFFFF); });
    case kFlake:
        return Picture(32, [](float x, float y) {
            const float r = std::sqrt(x * x + y * y);
            const float arms = std::fabs(std::cos(3 * std::atan2(y, x)));
            return Argb(r < 0.9f ? (arms > 0.8f || r < 0.3f ? 1.0f : 0.25f) * (1 - r) : 0, 0xF0F8FF);
        });
    case kPetal:
        return Picture(32, [](float x, float y) {
            const float d = x * x / 0.36f + y * y;
            return Argb(d < 1 ? 1 - d * d : 0, 0xFFA0C8);
        });
    case kHeartSkin:
        // Seen through its normals: a glossy red-pink ball lit from the upper
        // left, so the heart looks round whichever way the light falls.
        return Picture(64, [](float x, float y) {
            const float r2 = x * x + y * y;
            const float nz = std::sqrt(std::max(0.0f, 1 - r2));
            const float lx = -0.45f, ly = 0.55f, lz = 0.70f;
            const float nx = x, ny = -y;
            const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            const float hx = lx, hy = ly, hz = lz + 1;
            const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
            const float spec = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), 40.0f);
            const float rim = std::pow(1 - nz, 3.0f) * 0.35f;
            const float shade = 0.3f + 0.75f * diffuse;
            return Argb(1, 0.9f * shade + spec + rim, 0.1f * shade + spec * 0.9f + rim * 0.4f,
                        0.24f * shade + spec * 0.9f + rim * 0.5f);
        });
    case kStar:
        // A five-pointed star with a soft halo, white for the diffuse colour
        // to tint.
        return Picture(64, [](float x, float y) {
            const float r = std::sqrt(x * x + y * y);
            float a = std::atan2(x, y);  // the points up
            const float sector = 2 * kPi / 5;
            a = std::fabs(std::fmod(a + sector * 10.5f, sector) - sector / 2);  // 0 at an inner corner
            // The edge from the inner corner (radius 0.36, angle 0) to the
            // point (radius 0.92, half a sector on).
            const float ix = 0.36f, iy = 0, px = 0.92f * std::cos(sector / 2), py = 0.92f * std::sin(sector / 2);
            const float ex = px - ix, ey = py - iy, ux = std::cos(a), uy = std::sin(a);
            const float reach = (ix * ey - iy * ex) / (ux * ey - uy * ex);
            const float star = Smooth(reach + 0.05f, reach - 0.03f, r);
            const float halo = std::pow(std::max(0.0f, 1 - r), 2.0f) * 0.4f;
            return Argb(std::max(star, halo), 1.0f, 1.0f, 1.0f);
        });
    case kHeart:
        // A heart picture in its own colours: rose red, darker at the rim,
        // a round white gleam on the left lobe, a soft pink glow around.
        return Picture(64, [](float x, float y) {
            const float f = HeartField(x * 1.08f, -y * 1.08f);
            const float inside = Smooth(0.02f, -0.05f, f);
            const float glow = std::pow(std::max(0.0f, 1 - std::sqrt(x * x + y * y)), 1.5f) * 0.45f;
            const float body = 1 - 0.6f * std::min(1.0f, x * x + (y + 0.05f) * (y + 0.05f));
            const float gx = x + 0.38f, gy = y + 0.36f;
            const float gleam = Smooth(0.028f, 0.012f, gx * gx + gy * gy) * 0.9f;
            const float r = 0.78f + 0.2f * body + gleam, g = 0.1f + 0.16f * body + gleam,
                        b = 0.22f + 0.18f * body + gleam;
            if (inside < 0.01f)
                return Argb(glow, 1.0f, 0.45f, 0.65f);
            return Argb(std::max(inside, glow), r, g, b);
        });
    case kBand:
        // One dash of a ring: bright across the middle of the band with two
        // fine rims, the dash fading out towards the segment's end.
        return Picture(32, [](float x, float y) {
            const float across = std::pow(std::cos(y * 1.5707963f), 2.0f);
            const float rims = std::max(0.0f, 1 - std::fabs(std::fabs(y) - 0.72f) * 9);
            const float u = (x + 1) / 2;
            const float dash = Smooth(0.0f, 0.08f, u) * Smooth(1.0f, 0.72f, u);
            return Argb(std::max(across * (0.35f + 0.65f * dash), rims), 0xFFFFFF);
        });
    case kBlossom:
        // A cherry petal: a rounded drop with a notch at its wide end, deeper
        // pink at the base, a paler middle.
        return Picture(32, [](float x, float y) {
            const float py = (y + 1) / 2;  // 0 at the notched top, 1 at the base
            const float half = 0.62f * std::sin(kPi * std::pow(Clamp01(1 - py), 0.7f)) + 0.02f;
            const float notch = 0.18f * std::max(0.0f, 1 - std::fabs(x) / 0.22f) * Smooth(0.35f, 0.0f, py);
            const float edge = std::fabs(x) - half;
            const float inside = Smooth(0.06f, -0.06f, edge) * Smooth(notch - 0.04f, notch + 0.04f, py);
            const float pale = Clamp01(1 - std::fabs(x) / std::max(half, 0.01f)) * (1 - py);
            // Red stays well above green all over, so that the screens'
            // tests can tell a petal's pixels from the interface's.
            return Argb(inside, 1.0f, 0.56f + 0.1f * pale, 0.74f + 0.08f * pale);
        });
    case kFade:
    default:
        // Opaque at the bottom edge (v = 1), clear at the top.
        return Picture(8, 32, [](float, float y) { return Argb(std::pow((y + 1) / 2, 1.6f), 0xFFFFFF); });
    }
}

// The dancers' hand trails: u runs from the hand (0) to the tail (1), v
// across the ribbon. A white core in a pale blue-violet ribbon, thinning
// and fading towards the tail.
platform::Image DrawTrail()
{
    return Picture(64, 32, [](float x, float y) {
        const float u = (x + 1) / 2;
        const float width = 1 - 0.55f * u;
        const float across = Clamp01(1 - std::fabs(y) / width);
        const float core = std::pow(across, 6.0f);
        const float fade = std::pow(1 - u, 0.8f);
        return Argb(std::pow(across, 1.5f) * fade, 0.65f + 0.35f * core, 0.75f + 0.25f * core, 1.0f);
    });
}

// The heart mesh: a heart outline puffed into a cushion, about 2 units wide
// and 1.9 tall around its middle, 0.7 deep, facing -z, on one bone. Its
// texture is looked up by the normals (u, v from the normal's x and y), so
// it shades itself without lights.
struct MeshVertex {
    float p[3];
    float n[3];
};

modelgen::Bytes WriteHeartMsh(const std::string& texture)
{
    using namespace modelgen::detail;
    constexpr int kAround = 48, kRings = 12;
    constexpr float kDepth = 0.36f, kCentreY = -0.15f;
    // The outline: the classic heart curve, scaled to about 2 units across.
    const auto outline = [](int j, float& x, float& y) {
        const float t = 2 * kPi * float(j) / kAround;
        const float s = std::sin(t);
        x = 16 * s * s * s / 17.0f;
        y = (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)) / 17.0f;
    };
    std::vector<MeshVertex> vertices;
    for (int k = 0; k <= kRings; ++k) {
        const float phi = kPi * float(k) / kRings;  // 0 front pole, pi back pole
        const float s = std::sin(phi), z = -kDepth * std::cos(phi);
        for (int j = 0; j < kAround; ++j) {
            float x, y;
            outline(j, x, y);
            vertices.push_back({{x * s, kCentreY + (y - kCentreY) * s, z}, {0, 0, 0}});
        }
    }
    std::vector<std::uint16_t> indices;
    const auto at = [](int k, int j) { return std::uint16_t(k * kAround + (j % kAround)); };
    const auto sub = [](const float* a, const float* b, float* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = a[i] - b[i];
    };
    const auto addTriangle = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        float e1[3], e2[3];
        sub(vertices[b].p, vertices[a].p, e1);
        sub(vertices[c].p, vertices[a].p, e2);
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len < 1e-7f)
            return;  // a sliver at a pole
        // Clockwise seen from outside, as the device's front faces are.
        float centre[3] = {0, kCentreY, 0}, out[3];
        sub(vertices[a].p, centre, out);
        if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) {
            std::swap(b, c);
            for (float& v : n)
                v = -v;
        }
        for (const std::uint16_t v : {a, b, c}) {
            indices.push_back(v);
            for (int i = 0; i < 3; ++i)
                vertices[v].n[i] += n[i];
        }
    };
    for (int k = 0; k < kRings; ++k)
        for (int j = 0; j < kAround; ++j) {
            addTriangle(at(k, j), at(k, j + 1), at(k + 1, j + 1));
            addTriangle(at(k, j), at(k + 1, j + 1), at(k + 1, j));
        }
    for (int j = 0; j < kAround; ++j) {  // the poles face straight out
        vertices[at(0, j)].n[0] = vertices[at(0, j)].n[1] = 0;
        vertices[at(0, j)].n[2] = -1;
        vertices[at(kRings, j)].n[0] = vertices[at(kRings, j)].n[1] = 0;
        vertices[at(kRings, j)].n[2] = 1;
    }
    modelgen::Bytes vertexBytes, indexBytes;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (MeshVertex& v : vertices) {
        const float len = std::sqrt(v.n[0] * v.n[0] + v.n[1] * v.n[1] + v.n[2] * v.n[2]);
        for (float& c : v.n)
            c = len > 0 ? c / len : 0;
        for (int i = 0; i < 3; ++i) {
            F32(vertexBytes, v.p[i]);
            lo[i] = std::min(lo[i], v.p[i]);
            hi[i] = std::max(hi[i], v.p[i]);
        }
        for (const float c : v.n)
            F32(vertexBytes, c);
        F32(vertexBytes, 0.5f + 0.48f * v.n[0]);
        F32(vertexBytes, 0.5f - 0.48f * v.n[1]);
    }
    for (const std::uint16_t i : indices) {
        indexBytes.push_back(std::uint8_t(i));
        indexBytes.push_back(std::uint8_t(i >> 8));
    }
    modelgen::Bytes b;
    Text(b, "MSH0", 12);
    U32(b, 1);
    U32(b, 0x112);  // position, normal, one texture pair
    U32(b, std::uint32_t(indexBytes.size()));
    U32(b, 101);
    b.insert(b.end(), indexBytes.begin(), indexBytes.end());
    U32(b, std::uint32_t(vertexBytes.size()));
    U32(b, 32);
    b.insert(b.end(), vertexBytes.begin(), vertexBytes.end());
    for (const float v : lo)
        F32(b, v);
    for (const float v : hi)
        F32(b, v);
    U32(b, 1);
    for (int i = 0; i < 17; ++i)  // white diffuse and ambient, no specular or emissive
        F32(b, i < 8 ? 1.f : 0.f);
    Text(b, texture, 336);
    U32(b, 0);
    U32(b, 1);  // rigid
    U32(b, 0);
    U32(b, 28);
    U32(b, 1);
    for (const std::uint32_t v : {0u, 0u, std::uint32_t(indices.size() / 3), 0u, std::uint32_t(vertices.size()), 0u})
        U32(b, v);
    U32(b, 0);  // the one bone
    F32(b, 0);
    F32(b, kCentreY);
    F32(b, 0);
    U32(b, 0);
    return b;
}

// A channel through points (life fraction, value 0..1), mapped on
// [minimum, maximum] as the channel's kind says.
SEftChannel Channel(std::initializer_list<std::pair<float, float>> points, float minimum, float maximum)
{
    SEftChannel c;
    for (const auto& [x, v] : points) {
        c.keys[c.keyCount++] = {x * 480, (1 - v) * 462};
    }
    c.minimum = minimum;
    c.maximum = maximum;
    return c;
}

// The same value all life long (a spin or turn in degrees a step).
SEftChannel Steady(float value) { return Channel({{0, 0}, {1, 0}}, value, value); }

// A scale factor along the life: 0.5 is 1, 0 and 1 are 1 / 1.5 and 1.5
// with `range` 2; points are (life fraction, curve value).
SEftChannel Factor(std::initializer_list<std::pair<float, float>> points, float range)
{
    return Channel(points, 0, range);
}

struct Colour {
    float r, g, b;
};

void Colourise(SEftElement& e, Colour c, std::initializer_list<std::pair<float, float>> alpha)
{
    e.channels[1] = Channel(alpha, 0, 255);
    e.channels[2] = Channel({{0, c.r}, {1, c.r}}, 0, 255);
    e.channels[3] = Channel({{0, c.g}, {1, c.g}}, 0, 255);
    e.channels[4] = Channel({{0, c.b}, {1, c.b}}, 0, 255);
}

// A white shine added over the colour (the specular colour).
void Shine(SEftElement& e, float amount)
{
    for (int k = 5; k <= 7; ++k)
        e.channels[k] = Channel({{0, amount}, {1, amount}}, 0, 255);
}

void Uniform(SEftElement& e, const SEftChannel& c) { e.channels[14] = e.channels[15] = e.channels[16] = c; }

void Textured(SEftElement& e, Texture t, float top = 0, float bottom = 1)
{
    e.frameCount = 1;
    e.frameTextures[0] = t;
    e.frameRects[0] = {0, top, 1, bottom};
}

SEftElement Billboard(std::int32_t life, Texture t, float size)
{
    SEftElement e;
    e.flags = kEftByCurves | kEftBillboard;
    e.kind = 0;
    e.copies = 1;
    e.life = life;
    e.size = {size, size, size};
    Textured(e, t);
    return e;
}

// A flat band on the floor from radius `inner` to `outer` (world units as
// they appear: the ring builder's corners lie at radius times the square
// root of two).
SEftElement FloorBand(std::int32_t life, Texture t, float inner, float outer, int segments)
{
    SEftElement e;
    e.flags = kEftByCurves | kEftRing;
    e.kind = 0;
    e.copies = 1;
    e.life = life;
    e.size = {1, 1, 1};
    e.ringSegments = segments;
    e.ringBottomRadius = inner / std::sqrt(2.0f);
    e.ringTopRadius = outer / std::sqrt(2.0f);
    Textured(e, t);
    return e;
}

// An upright wall of light round the origin, `height` tall from the floor.
SEftElement Column(std::int32_t life, float radius, float height, float topRadius, int segments)
{
    SEftElement e = FloorBand(life, kFade, radius, topRadius, segments);
    Textured(e, kFade, 0.04f, 0.96f);  // clear of the rows the sampler wraps to
    e.ringHeight = height;
    e.position = {0, height / 2, 0};
    return e;
}

// A hidden element that spawns its children every `period` steps.
SEftElement Emitter(std::int32_t life, D3DXVECTOR3 position)
{
    SEftElement e;
    e.flags = kEftByCurves | kEftHidden;
    e.copies = 1;
    e.life = life;
    e.position = position;
    return e;
}

void SpawnedEvery(SEftElement& child, float period)
{
    child.childTrigger = 3;
    child.triggerStep = period;
    child.startAtParent = 1;
}

// Every length of a design times `unit`: a design is drawn in world units
// and divided by the scale its users give the effect.
void Scale(SEftElement& e, float unit)
{
    // A ring's size stays a factor: its radii and height are its lengths.
    for (D3DXVECTOR3* v : {&e.size, &e.position, &e.direction}) {
        if (v == &e.size && (e.flags & kEftRing))
            continue;
        v->x *= unit;
        v->y *= unit;
        v->z *= unit;
    }
    e.offsetNear *= unit;
    e.offsetFar *= unit;
    e.fallStart *= unit;
    e.fallGrowth *= unit;
    e.ringBottomRadius *= unit;
    e.ringTopRadius *= unit;
    e.ringHeight *= unit;
    e.depthOffset *= unit;
}

class Design {
public:
    explicit Design(float unit) : m_unit(unit) { m_file.version = 3; }
    // Adds an element; roots start after `delay` steps.
    int Root(SEftElement e, std::int32_t delay = 0)
    {
        const int index = Add(std::move(e));
        m_file.links.roots[m_file.links.rootCount] = index;
        m_file.links.rootDelays[m_file.links.rootCount++] = delay;
        return index;
    }
    int Child(int parent, SEftElement e)
    {
        const int index = Add(std::move(e));
        m_file.links.parents[m_file.links.linkCount] = parent;
        m_file.links.children[m_file.links.linkCount++] = index;
        return index;
    }
    SEftFile Done() const { return m_file; }

private:
    int Add(SEftElement e)
    {
        Scale(e, m_unit);
        m_file.elements[m_count] = e;
        return m_count++;
    }
    SEftFile m_file;
    float m_unit;
    int m_count = 0;
};

// A burst of sparks thrown upwards that fall and fade, with a flash.
SEftFile Sparks(Colour c, int count, float unit = 1)
{
    Design d(unit);
    SEftElement flash = Billboard(16, kGlow, 40);
    Colourise(flash, c, {{0, 1}, {1, 0}});
    Uniform(flash, Factor({{0, 0.5f}, {1, 1}}, 4));
    d.Root(flash);
    SEftElement spark = Billboard(45, kSpark, 7);
    spark.copies = count;
    spark.randomDelay = 4;
    spark.direction = {0, 1.8f, 0};
    spark.spreadA = 75;
    spark.spreadB = 75;
    spark.speed = 0.4f;
    spark.fallGrowth = 0.0025f;
    Colourise(spark, c, {{0, 1}, {0.6f, 0.9f}, {1, 0}});
    Shine(spark, 0.5f);
    Uniform(spark, Factor({{0, 0.5f}, {1, 0.1f}}, 4));
    d.Root(spark);
    return d.Done();
}

// Two flat rings turning opposite ways, growing and fading.
SEftFile Rings(Colour c, bool loop, float unit = 1)
{
    Design d(unit);
    for (int i = 0; i < 2; ++i) {
        SEftElement ring;
        ring.flags = kEftByCurves | kEftRing;
        ring.kind = 0;
        ring.copies = 1;
        ring.life = loop ? -70 : 70;
        ring.size = {1, 1, 1};
        ring.ringSegments = 32;
        ring.ringBottomRadius = i ? 10.0f : 18.0f;
        ring.ringTopRadius = i ? 14.0f : 27.0f;
        Textured(ring, kRing);
        Colourise(ring, c, {{0, 0}, {0.25f, 1}, {0.75f, 0.8f}, {1, 0}});
        ring.channels[12] = Channel({{0, 0.5f}, {1, 0.5f}}, i ? -8.0f : 8.0f, 0.0f);
        ring.channels[14] = ring.channels[16] = Factor({{0, 0.5f}, {1, 0.8f}}, 2);
        d.Root(ring, i * 20);
    }
    return d.Done();
}

// A soft glow breathing in a loop, with a brighter core.
SEftFile Glow(Colour c, float size)
{
    Design d(1);
    SEftElement halo = Billboard(-80, kGlow, size);
    Colourise(halo, c, {{0, 0.35f}, {0.5f, 0.9f}, {1, 0.35f}});
    Uniform(halo, Factor({{0, 0.4f}, {0.5f, 0.6f}, {1, 0.4f}}, 1));
    d.Root(halo);
    SEftElement core = Billboard(-40, kGlow, size * 0.35f);
    Colourise(core, {1, 1, 1}, {{0, 0.9f}, {1, 0.9f}});
    d.Root(core);
    return d.Done();
}

// A hidden emitter that lets flakes fall from a wide cloud every few steps.
SEftFile Snow(Texture t, Colour c, float unit = 1)
{
    Design d(unit);
    const int emitter = d.Root(Emitter(-40, {0, 90, 0}));
    SEftElement flake = Billboard(110, t, 6);
    flake.copies = 5;
    SpawnedEvery(flake, 8);
    flake.direction = {0.15f, -0.9f, 0};
    flake.spreadA = 25;
    flake.speed = 0.3f;
    flake.offsetAngles = {170, 170, 0};
    flake.offsetNear = 5;
    flake.offsetFar = 90;
    flake.sizeVariance = {0.4f, -1, -1};
    Colourise(flake, c, {{0, 0}, {0.1f, 1}, {0.85f, 1}, {1, 0}});
    flake.channels[13] = Channel({{0, 0.5f}, {1, 0.5f}}, -6, 6);
    d.Child(emitter, flake);
    return d.Done();
}

// Petals drifting down before the screen camera. The screens turn the
// effect a quarter round about y and stretch it by 10, 10 and 15, so the
// effect's x runs away from the camera (which stands near x = -2, y = 3.8
// in these units) and its z across the view. Three clouds of petals start
// just above the view at 120, 180 and 260 units from the camera and fall
// through it, their turns kept across the view, never towards the camera:
// every petal stays 70 units or more away, a small petal over the panes.
SEftFile ScreenPetals()
{
    Design d(1);
    const float depths[3] = {10, 16, 24};
    const float sizes[3] = {0.2f, 0.24f, 0.27f};
    for (int i = 0; i < 3; ++i) {
        const float x = depths[i];
        const float halfWidth = (x + 2.1f) * 10 * 0.552f / 15;  // half the view across, in z
        for (int side = -1; side <= 1; ++side) {
            const D3DXVECTOR3 at(x, 5.4f + 0.46f * x, halfWidth * 0.62f * float(side));
            const int emitter = d.Root(Emitter(-60, at), i * 7 + (side + 1) * 23);
            SEftElement petal = Billboard(300, kBlossom, sizes[i]);
            petal.kind = 1;
            SpawnedEvery(petal, 66.0f + 18 * i);
            petal.lifeVariance = 30;
            petal.direction = {0, -(0.02f + 0.0025f * x), 0.08f * (0.02f + 0.0025f * x)};
            petal.spreadA = 20;
            petal.speed = 0.3f;
            // A flat disc round the emitter, a third of the view across: a
            // child is offset twice, as it is made and as it starts at its
            // parent.
            petal.offsetAngles = {0, 360, 0};
            petal.offsetNear = 0;
            petal.offsetFar = halfWidth * 0.3f;
            petal.sizeVariance = {0.3f, -1, -1};
            petal.turnMask = 7;
            petal.turnChance = 20;
            petal.turnMode = 2;
            petal.turnMinimum = {-5, 0, 0};
            petal.turnMaximum = {5, 0, 0};
            petal.rotationJitter = {0, 0, 180};
            Colourise(petal, {1, 1, 1}, {{0, 0}, {0.06f, 0.95f}, {0.88f, 0.95f}, {1, 0}});
            petal.channels[13] = Channel({{0, 0.2f}, {0.5f, 0.8f}, {1, 0.2f}}, -4, 4);
            d.Child(emitter, petal);
        }
    }
    return d.Done();
}

Colour Mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The team ring under a dancer's feet (drawn at scale 20): a dashed band
// turning slowly from 19 to 27 units out, a soft fill inside it and a low
// wall of light along its edge, breathing in a loop.
SEftFile TeamRing(Colour c)
{
    Design d(1 / 20.0f);
    SEftElement band = FloorBand(-150, kBand, 20, 27, 24);
    Colourise(band, Mix(c, {1, 1, 1}, 0.15f), {{0, 0.85f}, {0.5f, 1}, {1, 0.85f}});
    Shine(band, 0.15f);
    band.channels[12] = Steady(0.6f);
    d.Root(band);
    SEftElement fill = FloorBand(-150, kFade, 4, 21, 32);
    Textured(fill, kFade, 0.96f, 0.04f);  // clear at the centre, strongest at the rim
    Colourise(fill, c, {{0, 0.35f}, {0.5f, 0.5f}, {1, 0.35f}});
    d.Root(fill);
    SEftElement wall = Column(-75, 24, 9, 25, 32);
    Colourise(wall, c, {{0, 0.25f}, {0.5f, 0.5f}, {1, 0.25f}});
    wall.channels[12] = Steady(-0.4f);
    d.Root(wall);
    return d.Done();
}

// The star dancer's sparkle (drawn at scale 20 around y 40): gold stars
// that twinkle in bands round the body from the knees to the head, rising
// a little as they fade.
SEftFile BodyStars()
{
    Design d(1 / 20.0f);
    const float heights[4] = {-28, -14, 0, 14};
    for (int i = 0; i < 4; ++i) {
        const int emitter = d.Root(Emitter(-48, {0, heights[i], 0}), i * 3);
        SEftElement star = Billboard(34, i % 2 ? kStar : kSpark, i % 2 ? 7.0f : 5.5f);
        SpawnedEvery(star, 8);
        star.lifeVariance = 8;
        star.direction = {0, 0.25f, 0};
        star.speed = 0.5f;
        star.offsetAngles = {40, 360, 0};
        star.offsetNear = 13;
        star.offsetFar = 18;
        star.sizeVariance = {0.4f, -1, -1};
        star.rotationJitter = {0, 0, 180};
        Colourise(star, {1, 0.78f, 0.25f}, {{0, 0}, {0.2f, 1}, {0.45f, 0.6f}, {0.7f, 1}, {1, 0}});
        Shine(star, 0.08f);
        star.channels[13] = Steady(3);
        Uniform(star, Factor({{0, 0.2f}, {0.25f, 0.6f}, {1, 0.3f}}, 2));
        d.Child(emitter, star);
    }
    return d.Done();
}

// A combo milestone at a dancer's feet (drawn at `scale`): a shock ring
// per hundred racing out over the floor, a column of light, a fountain of
// sparks and stars climbing round the figure. Higher milestones throw more.
SEftFile ComboBurst(int level, Colour c, float scale)
{
    Design d(1 / scale);
    for (int i = 0; i <= level; ++i) {
        SEftElement shock = FloorBand(34, kRing, 10, 18, 40);
        Colourise(shock, Mix(c, {1, 1, 1}, 0.25f), {{0, 1}, {0.6f, 0.7f}, {1, 0}});
        shock.channels[14] = shock.channels[16] = Factor({{0, 0.25f}, {1, 1}}, 6);
        d.Root(shock, i * 7);
    }
    SEftElement column = Column(48, 15, 95, 19, 32);
    Colourise(column, c, {{0, 0}, {0.12f, 0.5f}, {0.5f, 0.3f}, {1, 0}});
    column.channels[12] = Steady(2);
    column.channels[14] = column.channels[16] = Factor({{0, 0.3f}, {1, 0.8f}}, 1);
    d.Root(column);
    SEftElement spark = Billboard(46, kSpark, 5);
    spark.copies = 16 + 8 * level;
    spark.randomDelay = 6;
    spark.position = {0, 4, 0};
    spark.direction = {0, 5, 0};
    spark.spreadA = 30;
    spark.spreadB = 30;
    spark.speed = 0.3f;
    spark.fallGrowth = 0.2f;
    Colourise(spark, c, {{0, 1}, {0.7f, 0.9f}, {1, 0}});
    Shine(spark, 0.55f);
    Uniform(spark, Factor({{0, 0.6f}, {1, 0.2f}}, 2));
    d.Root(spark, 2);
    SEftElement star = Billboard(60, kStar, 7);
    star.copies = 5 + 2 * level;
    star.randomDelay = 14;
    star.direction = {0, 1.25f, 0};
    star.speed = 0.35f;
    star.offsetAngles = {20, 360, 0};
    star.offsetNear = 16;
    star.offsetFar = 22;
    star.rotationJitter = {0, 0, 180};
    Colourise(star, Mix(c, {1, 1, 1}, 0.4f), {{0, 0}, {0.15f, 1}, {0.75f, 0.8f}, {1, 0}});
    star.channels[13] = Steady(4);
    d.Root(star, 4);
    SEftElement flash = Billboard(18, kGlow, 60);
    flash.position = {0, 30, 0};
    Colourise(flash, c, {{0, 0.6f}, {1, 0}});
    Uniform(flash, Factor({{0, 0.3f}, {1, 0.8f}}, 2));
    d.Root(flash);
    return d.Done();
}

// The finish of a song at a dancer's feet (drawn at scale 5): a golden
// flash, confetti of three colours thrown high that tumbles down, stars
// spiralling up round the figure and a bright ring over the floor.
SEftFile FinishBurst()
{
    Design d(1 / 5.0f);
    SEftElement flash = Billboard(24, kGlow, 110);
    flash.position = {0, 40, 0};
    Colourise(flash, {1, 0.85f, 0.45f}, {{0, 1}, {1, 0}});
    Uniform(flash, Factor({{0, 0.35f}, {1, 0.75f}}, 2));
    d.Root(flash);
    SEftElement ring = FloorBand(50, kRing, 14, 24, 48);
    Colourise(ring, {1, 0.9f, 0.55f}, {{0, 1}, {0.7f, 0.6f}, {1, 0}});
    ring.channels[14] = ring.channels[16] = Factor({{0, 0.3f}, {1, 1}}, 5);
    d.Root(ring);
    const Colour confetti[3] = {{1, 0.8f, 0.25f}, {1, 0.4f, 0.65f}, {0.4f, 0.85f, 1}};
    for (int i = 0; i < 3; ++i) {
        SEftElement bit = Billboard(75, kSpark, 6);
        bit.copies = 18;
        bit.randomDelay = 10;
        bit.position = {0, 10, 0};
        bit.direction = {0, 4.5f, 0};
        bit.spreadA = 50;
        bit.spreadB = 50;
        bit.speed = 0.3f;
        bit.fallGrowth = 0.12f;
        bit.turnMask = 3;
        bit.turnChance = 25;
        bit.turnMode = 2;
        bit.turnMinimum = {-8, -8, 0};
        bit.turnMaximum = {8, 8, 0};
        Colourise(bit, confetti[i], {{0, 1}, {0.75f, 1}, {1, 0}});
        Shine(bit, 0.3f);
        bit.channels[13] = Steady(i ? -6.0f : 6.0f);
        d.Root(bit, 3 + 2 * i);
    }
    SEftElement star = Billboard(75, kStar, 8);
    star.copies = 14;
    star.randomDelay = 30;
    star.direction = {0, 1.3f, 0};
    star.speed = 0.3f;
    star.offsetAngles = {10, 360, 0};
    star.offsetNear = 18;
    star.offsetFar = 24;
    star.rotationJitter = {0, 0, 180};
    Colourise(star, {1, 0.95f, 0.6f}, {{0, 0}, {0.1f, 1}, {0.8f, 0.9f}, {1, 0}});
    Shine(star, 0.3f);
    star.channels[12] = Steady(2.5f);
    star.channels[13] = Steady(4);
    d.Root(star, 6);
    return d.Done();
}

// The heart mesh beating and rocking at `height`, with a glow behind it.
void AddHeart(Design& d, float height, float width, std::int32_t delay)
{
    SEftElement glow = Billboard(-60, kGlow, width * 2.6f);
    glow.position = {0, height, 0};
    glow.depthOffset = width * 0.4f;
    Colourise(glow, {1, 0.35f, 0.55f}, {{0, 0.55f}, {0.15f, 0.85f}, {0.4f, 0.55f}, {1, 0.55f}});
    d.Root(glow, delay);
    SEftElement heart;
    heart.flags = kEftByCurves | kEftMesh;
    heart.kind = 2;
    heart.copies = 1;
    heart.life = -90;
    heart.meshIndex = 0;
    heart.size = {width / 2, width / 2, width / 2};
    heart.position = {0, height, 0};
    heart.motionEnd = 2;
    heart.motionRate = 15;
    heart.motionLoop = 1;
    Textured(heart, kHeartSkin);
    // The mesh adds its colour factor to the texture (add-smooth): nearly
    // black keeps the heart's own colours with a warm glow over them.
    Colourise(heart, {0.1f, 0.02f, 0.04f}, {{0, 1}, {1, 1}});
    // Rocking about its upright: the spin swings one way, then back.
    heart.channels[12] = Channel({{0, 1}, {0.5f, 0}, {1, 1}}, -1.6f, 1.6f);
    // Two beats a life.
    Uniform(heart, Factor({{0, 0.5f}, {0.08f, 0.75f}, {0.16f, 0.52f}, {0.24f, 0.68f}, {0.38f, 0.5f}, {0.58f, 0.5f},
                           {0.66f, 0.72f}, {0.8f, 0.5f}},
                          0.8f));
    d.Root(heart, delay);
}

// Hearts rising round a figure from its feet, swaying as they go.
void AddRisingHearts(Design& d, float period, float size, float radius)
{
    const int emitter = d.Root(Emitter(-60, {0, 2, 0}));
    SEftElement heart = Billboard(80, kHeart, size);
    heart.kind = 1;
    SpawnedEvery(heart, period);
    heart.lifeVariance = 12;
    heart.direction = {0, 0.6f, 0};
    heart.speed = 0.3f;
    heart.offsetAngles = {10, 360, 0};
    heart.offsetNear = radius * 0.7f;
    heart.offsetFar = radius;
    heart.sizeVariance = {0.35f, -1, -1};
    heart.turnMask = 3;
    heart.turnChance = 35;
    heart.turnMode = 2;
    heart.turnMinimum = {-10, -10, 0};
    heart.turnMaximum = {10, 10, 0};
    Colourise(heart, {1, 1, 1}, {{0, 0}, {0.15f, 1}, {0.7f, 0.9f}, {1, 0}});
    heart.channels[13] = Channel({{0, 0}, {0.5f, 1}, {1, 0}}, -0.8f, 0.8f);
    Uniform(heart, Factor({{0, 0.3f}, {0.2f, 0.55f}, {1, 0.45f}}, 2));
    d.Child(emitter, heart);
}

// The lovers at a room actor's feet (drawn at scale 20): a heart beating
// over the head, small hearts rising round the figure and a pink glow on
// the floor.
SEftFile Lovers()
{
    Design d(1 / 20.0f);
    SEftElement floor = FloorBand(-120, kFade, 6, 22, 32);
    Textured(floor, kFade, 0.96f, 0.04f);
    Colourise(floor, {1, 0.4f, 0.6f}, {{0, 0.35f}, {0.5f, 0.6f}, {1, 0.35f}});
    d.Root(floor);
    AddRisingHearts(d, 9, 6, 17);
    AddHeart(d, 86, 13, 0);
    return d.Done();
}

// The body effects: the heart with its glow, as tall as `unit` makes it.
SEftFile MeshEffect(float unit)
{
    Design d(unit);
    AddHeart(d, 20, 24, 0);
    return d.Done();
}

// The couple's photograph flash (drawn at scale 30 before the pair): a
// white flash and a burst of hearts flying out and drifting down.
SEftFile PhotoFlash()
{
    Design d(1 / 30.0f);
    SEftElement flash = Billboard(20, kGlow, 160);
    Colourise(flash, {1, 1, 1}, {{0, 1}, {1, 0}});
    Uniform(flash, Factor({{0, 0.4f}, {1, 0.8f}}, 2));
    d.Root(flash);
    SEftElement heart = Billboard(70, kHeart, 9);
    heart.kind = 1;
    heart.copies = 22;
    heart.direction = {0, 1.6f, 0};
    heart.spreadA = 80;
    heart.spreadB = 80;
    heart.speed = 0.4f;
    heart.fallGrowth = 0.05f;
    heart.sizeVariance = {0.35f, -1, -1};
    Colourise(heart, {1, 1, 1}, {{0, 1}, {0.7f, 0.9f}, {1, 0}});
    heart.channels[13] = Steady(1.5f);
    d.Root(heart, 2);
    SEftElement sparkle = Billboard(40, kStar, 6);
    sparkle.copies = 12;
    sparkle.direction = {0, 2.2f, 0};
    sparkle.spreadA = 90;
    sparkle.spreadB = 90;
    sparkle.speed = 0.5f;
    Colourise(sparkle, {1, 0.9f, 0.95f}, {{0, 1}, {1, 0}});
    d.Root(sparkle, 1);
    return d.Done();
}

// A firework shell bursting in the air (the result window's, drawn at
// `scale`): a flash and a sphere of sparks about 30 units wide that sag
// and fade, with a few glittering stars.
SEftFile Firework(Colour c, float scale)
{
    Design d(1 / scale);
    SEftElement flash = Billboard(14, kGlow, 40);
    Colourise(flash, Mix(c, {1, 1, 1}, 0.5f), {{0, 1}, {1, 0}});
    d.Root(flash);
    SEftElement spark = Billboard(55, kSpark, 4.5f);
    spark.copies = 70;
    spark.direction = {0, 0.75f, 0};
    spark.spreadA = 180;
    spark.spreadB = 180;
    spark.speed = 0.15f;
    spark.fallGrowth = 0.015f;
    Colourise(spark, c, {{0, 1}, {0.6f, 0.85f}, {1, 0}});
    Shine(spark, 0.12f);
    Uniform(spark, Factor({{0, 0.6f}, {1, 0.25f}}, 2));
    d.Root(spark);
    SEftElement star = Billboard(45, kStar, 4.5f);
    star.copies = 10;
    star.randomDelay = 14;
    star.direction = {0, 0.4f, 0};
    star.spreadA = 180;
    star.spreadB = 180;
    star.fallGrowth = 0.01f;
    Colourise(star, Mix(c, {1, 1, 1}, 0.6f), {{0, 0}, {0.2f, 1}, {1, 0}});
    d.Root(star, 10);
    return d.Done();
}

// A gauge's glow in a screen rectangle (drawn at scale 100 with a camera
// of its own, where a unit is about a pixel and the rectangle some 15
// pixels high): a bright head breathing in a loop with sparks streaming
// behind it.
SEftFile GaugeGlow(Colour c)
{
    Design d(1 / 100.0f);
    SEftElement halo = Billboard(-40, kGlow, 34);
    Colourise(halo, c, {{0, 0.6f}, {0.5f, 1}, {1, 0.6f}});
    Uniform(halo, Factor({{0, 0.4f}, {0.5f, 0.6f}, {1, 0.4f}}, 1));
    d.Root(halo);
    SEftElement core = Billboard(-30, kSpark, 16);
    Colourise(core, {1, 1, 1}, {{0, 0.9f}, {0.5f, 0.7f}, {1, 0.9f}});
    core.channels[13] = Steady(5);
    d.Root(core);
    const int emitter = d.Root(Emitter(-20, {0, 0, 0}));
    SEftElement spark = Billboard(24, kSpark, 6);
    spark.copies = 2;
    SpawnedEvery(spark, 3);
    spark.direction = {0, 0, -1.6f};  // away along the gauge
    spark.spreadA = 30;
    spark.speed = 0.4f;
    Colourise(spark, Mix(c, {1, 1, 1}, 0.3f), {{0, 1}, {1, 0}});
    d.Child(emitter, spark);
    return d.Done();
}

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkeffects STAGE_DIR\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Datas" / "3DEft";
    bool ok = true;
    std::string textures;
    for (int t = 0; t < kTextureCount; ++t) {
        ok = ok && WriteFile(folder / (std::string(kTextureNames[t]) + ".png"),
                             platform::EncodePng(DrawTexture(Texture(t))));
        textures += std::to_string(t) + " " + kTextureNames[t] + " png\r\n";
    }
    ok = ok && WriteFile(folder / "generic" / "list.txt", Text(textures));
    ok = ok && WriteFile(folder / "locus" / "locus.png", platform::EncodePng(DrawTrail()));

    // The heart: one bone, rocking a little on a short motion.
    namespace mg = modelgen;
    const std::vector<mg::BoneDesc> bones = {{"Bip01", -1, 0, 0, 0}};
    mg::MotionDesc rock{2, {{0, {{0, mg::AxisAngle(0, 0, 1, -8)}, {1, mg::AxisAngle(0, 0, 1, 8)},
                                 {2, mg::AxisAngle(0, 0, 1, -8)}}, {}}}};
    ok = ok && WriteFile(folder / "fx_heart.msh", WriteHeartMsh("fx_heart.png")) &&
         WriteFile(folder / "fx_heart.hrc", mg::WriteHrc(bones)) &&
         WriteFile(folder / "fx_heart.mot", mg::WriteMot(rock)) &&
         WriteFile(folder / "xmesh" / "list.txt", Text("0 fx_heart msh\r\n"));

    const Colour white{1, 1, 1}, red{1, 0.3f, 0.25f}, green{0.3f, 1, 0.4f}, blue{0.3f, 0.5f, 1}, gold{1, 0.8f, 0.3f},
        pink{1, 0.5f, 0.75f}, violet{0.7f, 0.4f, 1}, cyan{0.3f, 0.9f, 1};
    // The team rings: none, then the teams' orange-red, green and blue.
    const Colour noTeam{0.8f, 0.85f, 1}, teamA{1, 0.42f, 0.18f}, teamB{0.3f, 1, 0.35f}, teamC{0.3f, 0.55f, 1};
    struct Row {
        int id;
        SEftFile file;
    };
    // Effects of the stages' props and scenes keep the sizes their users
    // scale them by; the dancers', room actors' and screens' are drawn for
    // the scales those give them.
    const std::vector<Row> rows = {
        {0, TeamRing(noTeam)},
        {10, TeamRing(teamA)},
        {11, TeamRing(teamB)},
        {12, TeamRing(teamC)},
        {68, BodyStars()},
        {19, ComboBurst(0, gold, 30)},
        {20, ComboBurst(1, green, 20)},
        {21, ComboBurst(2, blue, 30)},
        {22, ComboBurst(3, violet, 30)},
        {23, ComboBurst(4, red, 35)},
        {27, FinishBurst()},
        {56, Lovers()},
        {26, PhotoFlash()},
        {33, Firework(cyan, 2.5f)},
        {34, Firework(gold, 3)},
        {35, Firework(pink, 2)},
        {59, GaugeGlow(blue)},
        {66, GaugeGlow(red)},
        {67, GaugeGlow(gold)},
        {72, Sparks(gold, 64, 1 / 15.0f)},
        {73, ScreenPetals()},
        {46, Rings(cyan, true, 1 / 30.f)},
        {58, Rings(gold, false)},
        {60, Rings(violet, false)},
        {37, Sparks(green, 20)},
        {38, Sparks(white, 16)},
        {39, Sparks(gold, 16)},
        {43, Sparks(red, 30, 0.1f)},
        {44, Sparks(blue, 30, 0.1f)},
        {45, Sparks(violet, 30, 0.1f)},
        {53, Sparks(red, 24, 0.01f)},
        {1, Glow(gold, 30)},
        {2, Glow(cyan, 50)},
        {3, Glow(white, 60)},
        {4, Glow(blue, 20)},
        {5, Glow(violet, 70)},
        {6, Glow(red, 3)},
        {7, Glow(green, 3)},
        {8, Glow(red, 40)},
        {16, Glow(blue, 5)},
        {17, Glow(green, 5)},
        {18, Glow(gold, 5)},
        {24, Glow(cyan, 0.2f)},
        {28, Glow(pink, 30)},
        {29, Glow(green, 20)},
        {30, Glow(violet, 40)},
        {31, Glow(gold, 1)},
        {32, Glow(green, 90)},
        {36, Glow(cyan, 20)},
        {40, Glow(white, 80)},
        {41, Glow(blue, 90)},
        {42, Glow(gold, 80)},
        {47, Glow(red, 0.6f)},
        {48, Glow(blue, 0.6f)},
        {49, Glow(cyan, 3)},
        {50, Glow(violet, 0.1f)},
        {51, Glow(white, 50)},
        {52, Glow(gold, 1.5f)},
        {54, Glow(pink, 1.5f)},
        {55, Glow(gold, 120)},
        {57, Glow(white, 70)},
        {15, Snow(kFlake, white, 1 / 30.f)},
        {69, Snow(kFlake, cyan)},
        {71, Snow(kFlake, white)},
        {70, Snow(kFlake, gold)},
        {25, Snow(kPetal, pink, 0.1f)},
        {61, Snow(kFlake, blue, 1 / 40.f)},
        {62, MeshEffect(1)},
        {63, MeshEffect(1)},
        {64, MeshEffect(1)},
        {65, MeshEffect(1)},
    };
    for (const Row& row : rows)
        ok = ok && WriteFile(folder / CEffectSys::s_templateNames[row.id], WriteEftFile(row.file));
    return ok ? 0 : 1;
}
