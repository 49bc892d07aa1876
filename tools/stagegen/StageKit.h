/*
 * What the sample stages share: writing files and pictures, the models of
 * map objects with their skeletons and looping motions, and the set pieces
 * of a dance stage (the raised platform with its lit edge, the back wall,
 * truss towers with lamps and their beams, speaker stacks), all sized for
 * figures about 70 units tall standing on y = 0.
 */
#pragma once

#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "tools/modelgen/MeshKit.h"
#include "tools/modelgen/ModelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace stagegen {

namespace fs = std::filesystem;
namespace mg = modelgen;
using meshkit::Mesh;
using meshkit::V3;

inline bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    if (!platform::WriteFileAtomic(path.string(), bytes)) {
        std::fprintf(stderr, "mkstages: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Colours here are ARGB.
struct Picture : platform::Image {
    Picture(int w, int h, std::uint32_t fill = 0xFF000000)
    {
        width = std::uint32_t(w);
        height = std::uint32_t(h);
        pixels.assign(std::size_t(w) * std::size_t(h), fill);
    }
    int W() const { return int(width); }
    int H() const { return int(height); }
    // Paints over with the colour's own alpha.
    void Put(int x, int y, std::uint32_t argb)
    {
        if (x < 0 || y < 0 || x >= W() || y >= H())
            return;
        std::uint32_t& p = pixels[std::size_t(y) * width + std::size_t(x)];
        const float a = float(argb >> 24) / 255.0f;
        const auto ch = [&](int s) {
            return std::uint32_t(float((p >> s) & 0xFF) * (1 - a) + float((argb >> s) & 0xFF) * a + 0.5f) << s;
        };
        const std::uint32_t alpha = std::max(p >> 24, argb >> 24);
        p = alpha << 24 | ch(16) | ch(8) | ch(0);
    }
    void Set(int x, int y, std::uint32_t argb)
    {
        if (x >= 0 && y >= 0 && x < W() && y < H())
            pixels[std::size_t(y) * width + std::size_t(x)] = argb;
    }
    void Rect(int x0, int y0, int x1, int y1, std::uint32_t argb)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, argb);
    }
    void Frame(int x0, int y0, int x1, int y1, int t, std::uint32_t argb)
    {
        Rect(x0, y0, x1, y0 + t, argb);
        Rect(x0, y1 - t, x1, y1, argb);
        Rect(x0, y0 + t, x0 + t, y1 - t, argb);
        Rect(x1 - t, y0 + t, x1, y1 - t, argb);
    }
    // From the top colour at y0 to the bottom colour at y1 (alpha too).
    void Gradient(int y0, int y1, std::uint32_t top, std::uint32_t bottom)
    {
        for (int y = y0; y < y1; ++y) {
            const float f = y1 - 1 > y0 ? float(y - y0) / float(y1 - 1 - y0) : 0;
            const std::uint32_t a = std::uint32_t(float(top >> 24) * (1 - f) + float(bottom >> 24) * f + 0.5f);
            const std::uint32_t c = a << 24 | meshkit::Mix(top & 0xFFFFFF, bottom & 0xFFFFFF, f);
            for (int x = 0; x < W(); ++x)
                Set(x, y, c);
        }
    }
    // A disc, its edge `soft` pixels wide fading out.
    void Disc(float cx, float cy, float r, std::uint32_t argb, float soft = 1)
    {
        for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
            for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                const float k = std::clamp((r - d) / std::max(soft, 0.01f), 0.0f, 1.0f);
                if (k > 0)
                    Put(x, y, std::uint32_t(float(argb >> 24) * k) << 24 | (argb & 0xFFFFFF));
            }
    }
    // Block letters `scale` pixels a cell, their top left at (x, y).
    void Text(const std::string& text, int x, int y, int scale, std::uint32_t argb)
    {
        for (const char c : text) {
            if (const auto* glyph = meshkit::Glyph(c))
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if ((*glyph)[std::size_t(row)][col] == '#')
                            Rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, argb);
            x += 6 * scale;
        }
    }
    // The text centred on column cx.
    void TextCentred(const std::string& text, int cx, int y, int scale, std::uint32_t argb)
    {
        Text(text, cx - (int(text.size()) * 6 - 1) * scale / 2, y, scale, argb);
    }
};

inline bool WritePicture(const fs::path& path, const platform::Image& image)
{
    return WriteFile(path, platform::EncodePng(image));
}

// The plain texture that untextured surfaces sample, in every model folder.
constexpr const char* kWhite = "white.png";

inline bool WriteWhite(const fs::path& folder) { return WritePicture(folder / kWhite, Picture(4, 4, 0xFFFFFFFF)); }

// The root and one bone at the origin: what a model without moving parts needs.
inline std::vector<mg::BoneDesc> OneBone() { return {{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 0}}; }

// A model of the folder: "<name>.msh" and "<name>.hrc", "<name>.mot" when
// given, and the plain texture.
inline bool WriteModel(const fs::path& folder, const std::string& name, const Mesh& mesh,
                       const std::vector<mg::BoneDesc>& bones, const mg::MotionDesc* motion = nullptr)
{
    bool ok = WriteFile(folder / (name + ".msh"), mesh.Write()) && WriteFile(folder / (name + ".hrc"), mg::WriteHrc(bones)) &&
              WriteWhite(folder);
    if (ok && motion)
        ok = WriteFile(folder / (name + ".mot"), mg::WriteMot(*motion));
    return ok;
}

// Motion time runs at 30 units a second.
constexpr float kUnitsPerSecond = 30;

// A track for `bone` that holds its bind offset (a track without position
// keys would lose it) and turns by angle(t) degrees about the axis, t from
// 0 to 1 over the loop, keyed `keys` times.
template <typename F>
mg::TrackDesc Turning(const std::vector<mg::BoneDesc>& bones, int bone, V3 axis, float seconds, int keys, F angle)
{
    mg::TrackDesc t{bone, {}, {}};
    const mg::BoneDesc& b = bones[std::size_t(bone)];
    t.positions.push_back({0, b.x, b.y, b.z});
    for (int k = 0; k <= keys; ++k) {
        const float f = float(k) / float(keys);
        t.rotations.push_back({f * seconds * kUnitsPerSecond, mg::AxisAngle(axis.x, axis.y, axis.z, angle(f))});
    }
    return t;
}
// A full turn per loop.
inline mg::TrackDesc Spin(const std::vector<mg::BoneDesc>& bones, int bone, V3 axis, float seconds, float turns = 1)
{
    return Turning(bones, bone, axis, seconds, int(8 * std::fabs(turns)) + 0,
                   [turns](float f) { return 360.0f * turns * f; });
}
// A swing to either side and back.
inline mg::TrackDesc Swing(const std::vector<mg::BoneDesc>& bones, int bone, V3 axis, float seconds, float degrees)
{
    return Turning(bones, bone, axis, seconds, 8, [degrees](float f) { return degrees * std::sin(f * 6.2831853f); });
}
// Up and down by `height` from the bind offset.
inline mg::TrackDesc Bob(const std::vector<mg::BoneDesc>& bones, int bone, float seconds, float height,
                         float phase = 0)
{
    mg::TrackDesc t{bone, {}, {}};
    const mg::BoneDesc& b = bones[std::size_t(bone)];
    for (int k = 0; k <= 8; ++k) {
        const float f = float(k) / 8;
        t.positions.push_back({f * seconds * kUnitsPerSecond, b.x,
                               b.y + height * std::sin((f + phase) * 6.2831853f), b.z});
    }
    t.rotations.push_back({0, {}});
    return t;
}
inline mg::MotionDesc Motion(float seconds, std::vector<mg::TrackDesc> tracks)
{
    return {seconds * kUnitsPerSecond, std::move(tracks)};
}

// A model being built with the pictures its materials name, its skeleton
// and its looping motion, written to its folder in one go.
struct Model {
    fs::path folder;
    std::string name;
    Mesh m{kWhite};
    std::vector<mg::BoneDesc> bones = OneBone();
    std::vector<std::pair<std::string, Picture>> pictures;
    std::vector<mg::TrackDesc> tracks;
    float seconds = 0;

    Model(fs::path f, std::string n) : folder(std::move(f)), name(std::move(n)) { m.Bones(bones); }
    void SetBones(std::vector<mg::BoneDesc> b)
    {
        bones = std::move(b);
        m.Bones(bones);
    }
    int Tex(const std::string& file, Picture picture, std::uint32_t flags = 0)
    {
        pictures.emplace_back(file, std::move(picture));
        return m.Material(file, flags);
    }
    // A flat colour as a texture of its own, for models the game lights
    // (lighting takes the colour from the material, not the vertices).
    void Paint(std::uint32_t rgb)
    {
        char file[24];
        std::snprintf(file, sizeof file, "c%06X.png", unsigned(rgb & 0xFFFFFF));
        if (const auto it = paints.find(file); it != paints.end()) {
            m.Use(it->second);
            return;
        }
        const int material = Tex(file, Picture(4, 4, 0xFF000000u | rgb));
        paints[file] = material;
        m.Use(material);
    }
    std::map<std::string, int> paints;
    // A picture the texture lists name, with no material of its own.
    void Extra(const std::string& file, Picture picture) { pictures.emplace_back(file, std::move(picture)); }
    // The frames of a texture list: the first is material 0's picture.
    void Frames(const std::vector<std::pair<std::string, Picture>>& frames, std::uint32_t flags = 0)
    {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i == 0)
                m.Use(Tex(frames[i].first, frames[i].second, flags));
            else
                Extra(frames[i].first, frames[i].second);
        }
    }
    bool Write() const
    {
        const mg::MotionDesc motion{seconds * kUnitsPerSecond, tracks};
        bool ok = WriteModel(folder, name, m, bones, tracks.empty() ? nullptr : &motion);
        for (const auto& [file, picture] : pictures)
            ok = ok && WritePicture(folder / file, picture);
        return ok;
    }
};

// "b001.dds" and the like.
inline std::string Numbered(const std::string& prefix, int n, int digits, const std::string& suffix)
{
    std::string number = std::to_string(n);
    while (int(number.size()) < digits)
        number = "0" + number;
    return prefix + number + suffix;
}

inline std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// The material of a beam of light across the stage: additive, open to
// both sides, and in the last bucket. Among the blended things a beam is
// sorted by its middle, far back on the stage, so it would be drawn before
// a heart or a glow that stands nearer than that middle yet behind the
// beam, and its depth would hide it; drawn last, it only adds its light.
inline constexpr std::uint32_t kLightVolume = 0x08 | 0x10 | 0x20;
// Lines of light drawn on a clear picture over a wide shape (laser fans):
// additive, open to both sides, and alpha-tested, so that only the lines
// are drawn and stand in front of what is behind them, and the clear rest
// of the shape hides nothing.
inline constexpr std::uint32_t kLightLines = 0x08 | 0x02 | 0x10;

// Draws a dance stage's set: what each type shares, in its own colours.
struct Look {
    float groundY = -20;             // the floor around the platform
    std::uint32_t ground = 0x181820; // its colour
    std::uint32_t edge = 0x303038;   // the platform's sides
    std::uint32_t strip = 0x40C0FF;  // the lit band along its top edge
    std::uint32_t truss = 0x909098;
    std::uint32_t beams[3] = {0x4060FF, 0xFF40C0, 0xFFFFFF};
    bool wall = true;     // the back wall (its picture is the caller's)
    bool trusses = true;  // towers, top truss, lamps and beams
    bool speakers = true; // stacks beside the front
    float beamStrength = 1; // below 1 on bright or busy sets, so the beams do not wash them out
    float wallZ = 345, wallTop = 330;
};

// The platform's outline, clockwise seen from above.
inline std::vector<V3> PlatformOutline()
{
    return {{-250, 0, 255}, {250, 0, 255}, {250, 0, -40}, {160, 0, -125}, {-160, 0, -125}, {-250, 0, -40}};
}

// The platform top (textured with `floorMaterial`, one texture every
// `tile` units), its sides and lit edge, and around it the floor.
inline void Platform(Mesh& m, const Look& look, int floorMaterial, float tile)
{
    const std::vector<V3> outline = PlatformOutline();
    const V3 centre{0, 0, 60};
    m.Use(floorMaterial);
    m.Colour(0xFFFFFF);
    m.Glow(true);
    const auto uv = [&](V3 p) { return std::array<float, 2>{p.x / tile, -p.z / tile}; };
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const V3 a = outline[i], b = outline[(i + 1) % outline.size()];
        const auto ua = uv(a), ub = uv(b), uc = uv(centre);
        m.Tri(centre, a, b, {uc[0], uc[1], ua[0], ua[1], ub[0], ub[1]});
    }
    m.Glow(false);
    m.Plain();
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const V3 a = outline[i], b = outline[(i + 1) % outline.size()];
        const V3 da{a.x, look.groundY, a.z}, db{b.x, look.groundY, b.z};
        m.Colour(look.edge);
        m.Quad(b, a, da, db);
        // The lit band a little below the rim, standing proud of the side.
        const V3 out = meshkit::Normalised(meshkit::Cross(V3{0, 1, 0}, b - a)) * -0.6f;
        m.Glow(true);
        m.Colour(look.strip);
        m.Quad(b + out + V3{0, -2, 0}, a + out + V3{0, -2, 0}, a + out + V3{0, -5, 0}, b + out + V3{0, -5, 0});
        m.Colour(meshkit::Scale(look.strip, 0.55f));
        m.Quad(db + out + V3{0, 3, 0}, da + out + V3{0, 3, 0}, da + out + V3{0, 1.5f, 0}, db + out + V3{0, 1.5f, 0});
        m.Glow(false);
        // A rim along the top edge.
        m.Colour(meshkit::Mix(look.edge, 0xFFFFFF, 0.35f));
        m.Quad(b + out * 2.5f, a + out * 2.5f, a + out * 2.5f + V3{0, -1.5f, 0}, b + out * 2.5f + V3{0, -1.5f, 0});
    }
    // Steps down at the front.
    m.Colour(meshkit::Mix(look.edge, 0x000000, 0.2f));
    const float half = (look.groundY) / 2;
    m.Block(-110, look.groundY, -150, 110, half, -125);
    m.Colour(look.ground);
    m.Ground(-900, -700, 900, 1100, look.groundY);
}

// A square truss column between two points (a lattice of four rods).
inline void Truss(Mesh& m, V3 a, V3 b, float w)
{
    const V3 axis = b - a;
    const float length = std::sqrt(meshkit::Dot(axis, axis));
    const V3 d = axis * (1 / length);
    const V3 helper = std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
    const V3 u = meshkit::Normalised(meshkit::Cross(helper, d)) * (w / 2);
    const V3 v = meshkit::Normalised(meshkit::Cross(d, u)) * (w / 2);
    const V3 corners[4] = {u + v, u - v, u * -1 - v, u * -1 + v};
    for (const V3& c : corners)
        m.Rod(a + c, b + c, 1.3f, 4);
    const int steps = std::max(1, int(length / (1.5f * w)));
    for (int s = 0; s < steps; ++s) {
        const V3 p0 = a + axis * (float(s) / float(steps)), p1 = a + axis * (float(s + 1) / float(steps));
        for (int k = 0; k < 4; ++k)
            m.Rod(p0 + corners[k], p1 + corners[(k + 1) % 4], 0.8f, 3);
    }
}

// A stage lamp hanging at `at`, aimed at `target`, with its lens lit.
inline void Lamp(Mesh& m, V3 at, V3 target, std::uint32_t colour)
{
    const V3 d = meshkit::Normalised(target - at);
    m.Colour(0x202024);
    m.Rod(at - d * 7, at + d * 6, 5.5f, 8);
    m.Rod(at + V3{0, 9, 0}, at, 1, 3);
    m.Glow(true);
    m.Colour(meshkit::Mix(colour, 0xFFFFFF, 0.5f));
    m.Rod(at + d * 6, at + d * 6.6f, 4.6f, 8);
    m.Glow(false);
}

// A beam of light from a lamp down to the floor: an open cone in an
// additive material whose texture fades it out towards the floor.
inline void Beam(Mesh& m, int beamMaterial, V3 from, V3 to, float r0, float r1, std::uint32_t colour)
{
    m.Use(beamMaterial);
    m.Glow(true);
    m.Colour(colour);
    const V3 axis = to - from;
    const float length = std::sqrt(meshkit::Dot(axis, axis));
    const V3 d = axis * (1 / length);
    const V3 helper = std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
    const V3 u = meshkit::Normalised(meshkit::Cross(helper, d)), v = meshkit::Cross(u, d);
    constexpr int kSides = 10;
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 6.2831853f * float(i) / kSides, a1 = 6.2831853f * float(i + 1) / kSides;
        const auto ring = [&](V3 c, float r, float a) { return c + u * (r * std::cos(a)) + v * (r * std::sin(a)); };
        // Both sides, so the far half of the cone shows through the near.
        m.Quad(ring(from, r0, a0), ring(from, r0, a1), ring(to, r1, a1), ring(to, r1, a0), {0, 0, 1, 0, 1, 1, 0, 1});
        m.Quad(ring(from, r0, a1), ring(from, r0, a0), ring(to, r1, a0), ring(to, r1, a1), {0, 0, 1, 0, 1, 1, 0, 1});
    }
    m.Glow(false);
    m.Plain();
}

// The beam texture: white, fading from the lamp to nothing at the floor.
inline Picture BeamPicture()
{
    Picture p(8, 64);
    for (int y = 0; y < 64; ++y) {
        const float f = float(y) / 63;
        const std::uint32_t a = std::uint32_t(115 * (1 - f) * (1 - f) + 0.5f);
        for (int x = 0; x < 8; ++x)
            p.Set(x, y, a << 24 | 0xFFFFFF);
    }
    return p;
}

// A speaker cabinet standing on the floor, its front towards -z.
inline void Speaker(Mesh& m, float x, float y, float z, float w, float h, float d)
{
    m.Plain();
    m.Colour(0x1A1A1E);
    m.Box(x, y + h / 2, z, w, h, d);
    m.Push();
    m.Translate(x, y, z - d / 2 - 0.4f);
    m.Colour(0x404048);
    m.Ring(0, h * 0.3f, w * 0.18f, w * 0.38f, 0, 12);
    m.Ring(0, h * 0.72f, w * 0.08f, w * 0.2f, 0, 8);
    m.Colour(0x101012);
    m.Ring(0, h * 0.3f, 0, w * 0.18f, 0, 8);
    m.Pop();
}

// Truss towers at both sides with a top truss, lamps along it and their
// beams onto the platform; speaker stacks before the towers.
inline void Rig(Mesh& m, const Look& look, int beamMaterial)
{
    if (look.trusses) {
        m.Plain();
        m.Colour(look.truss);
        const float top = 290, x = 285, z = 270;
        for (const float side : {-1.0f, 1.0f}) {
            Truss(m, {side * x, look.groundY, z}, {side * x, top + 10, z}, 16);
            m.Colour(0x2A2A30);
            m.Box(side * x, look.groundY + 3, z, 34, 6, 34);
            m.Colour(look.truss);
        }
        Truss(m, {-x - 10, top, z}, {x + 10, top, z}, 16);
        const float lampsX[6] = {-200, -120, -40, 40, 120, 200};
        for (int i = 0; i < 6; ++i) {
            const V3 at{lampsX[i], top - 18, z};
            const V3 target{lampsX[i] * 0.35f, 0, 20.0f + 25.0f * float(i % 3)};
            const std::uint32_t colour = look.beams[i % 3];
            Lamp(m, at, target, colour);
            Beam(m, beamMaterial, at + meshkit::Normalised(target - at) * 7, target, 4, 38,
                 meshkit::Scale(colour, look.beamStrength));
            m.Plain();
            m.Colour(look.truss);
        }
    }
    if (look.speakers)
        for (const float side : {-1.0f, 1.0f}) {
            Speaker(m, side * 300, look.groundY, -20, 44, 60, 36);
            Speaker(m, side * 300, look.groundY + 60, -20, 44, 44, 36);
        }
}

// The scene of a dance stage: the files of the type's folder.
bool WriteDanceStages(const fs::path& datas);

// The folder of a stage type inside Datas: "Scene/scn0003" and the like.
fs::path TypeFolder(const fs::path& datas, int type);
// Datas/scene/Mapobj/<folder>, the folder given with '\' as the game names it.
fs::path ObjectFolder(const fs::path& datas, const std::string& folder);

} // namespace stagegen
