// Writes the sample installation's 3D effects into STAGE_DIR/Datas/3DEft:
// a file for every named effect template, drawn from five designs (sparks,
// rings, glows, snow and a mesh effect) in colours of their own, the
// textures and the small mesh they use, and the mesh and texture lists.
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

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteOutput("mkeffects", path, bytes);
}

// Texture table entries (the order of "generic\list.txt").
enum Texture { kGlow, kSpark, kRing, kFlake, kPetal, kHeartSkin, kTextureCount };
const char* const kTextureNames[kTextureCount] = {"fx_glow", "fx_spark", "fx_ring", "fx_flake", "fx_petal",
                                                  "fx_heart"};

platform::Image Picture(int size, const std::function<std::uint32_t(float, float)>& pixel)
{
    platform::Image image;
    image.width = image.height = std::uint32_t(size);
    image.pixels.resize(std::size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.pixels[std::size_t(y) * size + x] =
                pixel((float(x) + 0.5f) / float(size) * 2 - 1, (float(y) + 0.5f) / float(size) * 2 - 1);
    return image;
}

std::uint32_t Argb(float a, std::uint32_t rgb)
{
    const float clamped = a < 0 ? 0 : a > 1 ? 1 : a;
    return std::uint32_t(clamped * 255) << 24 | (rgb & 0xFFFFFF);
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
    default:
        return Picture(32, [](float x, float y) {
            return (int((x + 1) * 4) + int((y + 1) * 4)) % 2 ? 0xFFFF4080u : 0xFFFF90B0u;
        });
    }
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

void Textured(SEftElement& e, Texture t)
{
    e.frameCount = 1;
    e.frameTextures[0] = t;
    e.frameRects[0] = {0, 0, 1, 1};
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

void AddRoot(SEftFile& f, int element, std::int32_t delay = 0)
{
    f.links.roots[f.links.rootCount] = element;
    f.links.rootDelays[f.links.rootCount++] = delay;
}

void AddLink(SEftFile& f, int parent, int child)
{
    f.links.parents[f.links.linkCount] = parent;
    f.links.children[f.links.linkCount++] = child;
}

// A burst of sparks thrown upwards that fall and fade, with a flash.
// Sizes and distances of the designs are multiplied by `unit`, so that an
// effect that its users place at a large scale still looks its size.
SEftFile Sparks(Colour c, int count, float unit = 1)
{
    SEftFile f;
    f.version = 3;
    SEftElement spark = Billboard(45, kSpark, 7 * unit);
    spark.copies = count;
    spark.randomDelay = 4;
    spark.direction = {0, 1.8f * unit, 0};
    spark.spreadA = 75;
    spark.spreadB = 75;
    spark.speed = 0.4f;
    spark.fallGrowth = 0.0025f * unit;
    Colourise(spark, c, {{0, 1}, {0.6f, 0.9f}, {1, 0}});
    // A white highlight over the colour.
    for (int k = 5; k <= 7; ++k)
        spark.channels[k] = Channel({{0, 0.5f}, {1, 0.5f}}, 0, 255);
    spark.channels[14] = spark.channels[15] = spark.channels[16] = Channel({{0, 0.5f}, {1, 0.1f}}, 0, 4);
    f.elements[0] = spark;

    SEftElement flash = Billboard(16, kGlow, 40 * unit);
    Colourise(flash, c, {{0, 1}, {1, 0}});
    flash.channels[14] = flash.channels[15] = flash.channels[16] = Channel({{0, 0.5f}, {1, 1}}, 0, 4);
    f.elements[1] = flash;
    AddRoot(f, 1);
    AddRoot(f, 0);
    return f;
}

// Two flat rings turning opposite ways, growing and fading in a loop.
SEftFile Rings(Colour c, bool loop, float unit = 1)
{
    SEftFile f;
    f.version = 3;
    for (int i = 0; i < 2; ++i) {
        SEftElement ring;
        ring.flags = kEftByCurves | kEftRing;
        ring.kind = 0;
        ring.copies = 1;
        ring.life = loop ? -70 : 70;
        ring.size = {1, 1, 1};
        ring.ringSegments = 32;
        ring.ringBottomRadius = (i ? 10.0f : 18.0f) * unit;
        ring.ringTopRadius = (i ? 14.0f : 27.0f) * unit;
        Textured(ring, kRing);
        Colourise(ring, c, {{0, 0}, {0.25f, 1}, {0.75f, 0.8f}, {1, 0}});
        ring.channels[12] = Channel({{0, 0.5f}, {1, 0.5f}}, i ? -8.0f : 8.0f, i ? 0.0f : 0.0f);
        ring.channels[14] = ring.channels[16] = Channel({{0, 0.5f}, {1, 0.8f}}, 0, 2.0f);
        f.elements[i] = ring;
        AddRoot(f, i, i * 20);
    }
    return f;
}

// A soft glow breathing in a loop, with a brighter core.
SEftFile Glow(Colour c, float size)
{
    SEftFile f;
    f.version = 3;
    SEftElement halo = Billboard(-80, kGlow, size);
    Colourise(halo, c, {{0, 0.35f}, {0.5f, 0.9f}, {1, 0.35f}});
    halo.channels[14] = halo.channels[15] = halo.channels[16] = Channel({{0, 0.4f}, {0.5f, 0.6f}, {1, 0.4f}}, 0, 1);
    SEftElement core = Billboard(-40, kGlow, size * 0.35f);
    Colourise(core, {1, 1, 1}, {{0, 0.9f}, {1, 0.9f}});
    f.elements[0] = halo;
    f.elements[1] = core;
    AddRoot(f, 0);
    AddRoot(f, 1);
    return f;
}

// A hidden emitter that lets flakes fall from a wide cloud every few steps.
SEftFile Snow(Texture t, Colour c, float unit = 1)
{
    SEftFile f;
    f.version = 3;
    SEftElement emitter;
    emitter.flags = kEftByCurves | kEftHidden;
    emitter.copies = 1;
    emitter.life = -40;
    emitter.position = {0, 90 * unit, 0};
    f.elements[0] = emitter;

    SEftElement flake = Billboard(110, t, 6 * unit);
    flake.copies = 5;
    flake.childTrigger = 3;
    flake.triggerStep = 8;
    flake.direction = {0.15f * unit, -0.9f * unit, 0};
    flake.spreadA = 25;
    flake.speed = 0.3f;
    flake.offsetAngles = {170, 170, 0};
    flake.offsetNear = 5 * unit;
    flake.offsetFar = 90 * unit;
    flake.sizeVariance = {0.4f, -1, -1};
    flake.startAtParent = 1;
    Colourise(flake, c, {{0, 0}, {0.1f, 1}, {0.85f, 1}, {1, 0}});
    flake.channels[13] = Channel({{0, 0.5f}, {1, 0.5f}}, -6, 6);
    f.elements[1] = flake;
    AddRoot(f, 0);
    AddLink(f, 0, 1);
    return f;
}

// The heart mesh turning slowly over a glow.
SEftFile MeshEffect(Colour c, float unit = 1)
{
    SEftFile f;
    f.version = 3;
    SEftElement heart;
    heart.flags = kEftByCurves | kEftMesh;
    heart.kind = 1;
    heart.copies = 1;
    heart.life = -90;
    heart.meshIndex = 0;
    heart.size = {unit, unit, unit};
    heart.position = {0, 20 * unit, 0};
    heart.motionEnd = 2;
    heart.motionRate = 15;
    heart.motionLoop = 1;
    Textured(heart, kHeartSkin);
    Colourise(heart, c, {{0, 1}, {1, 1}});
    heart.channels[12] = Channel({{0, 0.5f}, {1, 0.5f}}, 4, 4);
    heart.channels[14] = heart.channels[15] = heart.channels[16] = Channel({{0, 0.5f}, {0.5f, 0.7f}, {1, 0.5f}}, 0, 1);
    f.elements[0] = heart;
    SEftElement glow = Billboard(-60, kGlow, 60 * unit);
    glow.position = {0, 20 * unit, 0};
    Colourise(glow, c, {{0, 0.5f}, {1, 0.5f}});
    f.elements[1] = glow;
    AddRoot(f, 1);
    AddRoot(f, 0);
    return f;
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

    // The heart: three boxes on one bone, rocking on a short motion.
    namespace mg = modelgen;
    const std::vector<mg::BoneDesc> bones = {{"Bip01", -1, 0, 0, 0}};
    const std::vector<mg::BoxDesc> boxes = {{0, -5, 4, 0, 12, 12, 6}, {0, 5, 4, 0, 12, 12, 6}, {0, 0, -3, 0, 10, 10, 6}};
    mg::MotionDesc rock{2, {{0, {{0, mg::AxisAngle(0, 0, 1, -10)}, {1, mg::AxisAngle(0, 0, 1, 10)},
                                 {2, mg::AxisAngle(0, 0, 1, -10)}}, {}}}};
    ok = ok && WriteFile(folder / "fx_heart.msh", mg::WriteBoxMsh(boxes, "fx_heart.png", 0, true)) &&
         WriteFile(folder / "fx_heart.hrc", mg::WriteHrc(bones)) &&
         WriteFile(folder / "fx_heart.mot", mg::WriteMot(rock)) &&
         WriteFile(folder / "xmesh" / "list.txt", Text("0 fx_heart msh\r\n"));

    const Colour white{1, 1, 1}, red{1, 0.3f, 0.25f}, green{0.3f, 1, 0.4f}, blue{0.3f, 0.5f, 1}, gold{1, 0.8f, 0.3f},
        pink{1, 0.5f, 0.75f}, violet{0.7f, 0.4f, 1}, cyan{0.3f, 0.9f, 1};
    struct Row {
        int id;
        SEftFile file;
    };
    // Effects of the stages' props keep the sizes the props scale them by.
    const std::vector<Row> rows = {
        {0, Rings(white, true)},         {10, Rings(red, true)},          {11, Rings(green, true)},
        {12, Rings(blue, true)},         {46, Rings(cyan, true, 1 / 30.f)}, {58, Rings(gold, false)},
        {60, Rings(violet, false)},      {59, Rings(blue, false)},        {66, Rings(red, false)},
        {67, Rings(gold, false)},        {19, Sparks(gold, 24)},          {20, Sparks(green, 32)},
        {21, Sparks(blue, 40)},          {22, Sparks(violet, 48)},        {23, Sparks(red, 56)},
        {26, Sparks(pink, 40)},          {27, Sparks(white, 40)},         {33, Sparks(cyan, 20)},
        {34, Sparks(gold, 20)},          {35, Sparks(pink, 20)},          {37, Sparks(green, 20)},
        {38, Sparks(white, 16)},         {39, Sparks(gold, 16)},          {43, Sparks(red, 30, 0.1f)},
        {44, Sparks(blue, 30, 0.1f)},    {45, Sparks(violet, 30, 0.1f)},  {53, Sparks(red, 24, 0.01f)},
        {72, Sparks(gold, 64)},          {1, Glow(gold, 30)},             {2, Glow(cyan, 50)},
        {3, Glow(white, 60)},            {4, Glow(blue, 20)},             {5, Glow(violet, 70)},
        {6, Glow(red, 3)},               {7, Glow(green, 3)},             {8, Glow(red, 40)},
        {16, Glow(blue, 5)},             {17, Glow(green, 5)},            {18, Glow(gold, 5)},
        {24, Glow(cyan, 0.2f)},          {28, Glow(pink, 30)},            {29, Glow(green, 20)},
        {30, Glow(violet, 40)},          {31, Glow(gold, 1)},             {32, Glow(green, 90)},
        {36, Glow(cyan, 20)},            {40, Glow(white, 80)},           {41, Glow(blue, 90)},
        {42, Glow(gold, 80)},            {47, Glow(red, 0.6f)},           {48, Glow(blue, 0.6f)},
        {49, Glow(cyan, 3)},             {50, Glow(violet, 0.1f)},        {51, Glow(white, 50)},
        {52, Glow(gold, 1.5f)},          {54, Glow(pink, 1.5f)},          {55, Glow(gold, 120)},
        {57, Glow(white, 70)},           {15, Snow(kFlake, white, 1 / 30.f)}, {69, Snow(kFlake, cyan)},
        {71, Snow(kFlake, white)},       {70, Snow(kFlake, gold)},        {25, Snow(kPetal, pink, 0.1f)},
        {73, Snow(kPetal, pink)},        {61, Snow(kFlake, blue, 1 / 40.f)}, {56, MeshEffect(pink, 0.05f)},
        {68, MeshEffect(gold)},          {62, MeshEffect(red)},           {63, MeshEffect(violet)},
        {64, MeshEffect(blue)},          {65, MeshEffect(green)},
    };
    for (const Row& row : rows)
        ok = ok && WriteFile(folder / CEffectSys::s_templateNames[row.id], WriteEftFile(row.file));
    return ok ? 0 : 1;
}
