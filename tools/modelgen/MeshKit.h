/*
 * Builds rigid meshes out of shapes for the sample scenery: boxes,
 * cylinders and cones, rings, spheres, flat panels and block letters, each
 * placed through a transform stack and bound to a bone of the model's
 * skeleton. Vertices carry a colour of their own, shaded once at build
 * time as if lit from the upper left, so models read as solid even where
 * the game draws them unlit; textured surfaces take the vertex colour as a
 * tint. The output is one rigid ".msh" part with one subset per material
 * and bone, in the order they were first used (the game changes the
 * texture of material 0 and of subset 0, so what is animated comes first).
 * Header only, like the model writer whose file helpers it shares.
 */
#pragma once

#include "tools/modelgen/ModelWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace meshkit {

using modelgen::Bytes;

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 Normalised(V3 a)
{
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

constexpr float kPi = 3.14159265f;

// An affine transform: p' = p * m + t (row vectors, as the game's math).
struct Xform {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    V3 t;
    V3 Point(V3 p) const
    {
        return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + t.x,
                p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + t.y,
                p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + t.z};
    }
    V3 Vector(V3 v) const
    {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    }
    // This transform applied after `inner`.
    Xform After(const Xform& inner) const
    {
        Xform r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = inner.m[i][0] * m[0][j] + inner.m[i][1] * m[1][j] + inner.m[i][2] * m[2][j];
        r.t = Point(inner.t);
        return r;
    }
};

// Colours are 0xRRGGBB (alpha added when written).
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float f)
{
    const auto ch = [&](int s) {
        const float v = float((a >> s) & 0xFF) * (1 - f) + float((b >> s) & 0xFF) * f;
        return std::uint32_t(std::clamp(v, 0.0f, 255.0f) + 0.5f) << s;
    };
    return ch(16) | ch(8) | ch(0);
}
inline std::uint32_t Scale(std::uint32_t c, float f)
{
    const auto ch = [&](int s) { return std::uint32_t(std::clamp(float((c >> s) & 0xFF) * f, 0.0f, 255.0f)) << s; };
    return ch(16) | ch(8) | ch(0);
}

// Block letters five cells wide and seven high, a row a string from the top.
inline const std::array<const char*, 7>* Glyph(char c)
{
    static const std::map<char, std::array<const char*, 7>> glyphs = {
        {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
        {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
        {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
        {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
        {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
        {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
        {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
        {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
        {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
        {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
        {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
        {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
        {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
        {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
        {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
        {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
        {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
        {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
        {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
        {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
        {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
        {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
        {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
        {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
        {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
        {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
        {'*', {"     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "}},
    };
    const auto it = glyphs.find(c);
    return it == glyphs.end() ? nullptr : &it->second;
}

class Mesh {
public:
    // `white` names the plain texture that untextured surfaces sample.
    explicit Mesh(std::string white) : m_white(std::move(white)) {}

    // Materials in the order of the file, the plain one where it is first
    // used. Returns the index.
    int Material(const std::string& texture, std::uint32_t flags = 0)
    {
        m_materials.push_back({texture, flags});
        return int(m_materials.size() - 1);
    }
    // Bones as the skeleton file holds them: each offset from its parent;
    // vertices are stored relative to their bone.
    void Bones(const std::vector<modelgen::BoneDesc>& bones)
    {
        m_boneOrigins.clear();
        for (const modelgen::BoneDesc& b : bones) {
            V3 o{b.x, b.y, b.z};
            if (b.parent >= 0)
                o = o + m_boneOrigins[std::size_t(b.parent)];
            m_boneOrigins.push_back(o);
        }
    }
    void Bone(int bone) { m_bone = bone; }

    // Surfaces to come: a texture (-1 for the plain one), shown as it is
    // until a colour tints it, and a colour.
    void Use(int material)
    {
        m_material = material;
        m_colour = 0xFFFFFF;
    }
    void Plain() { m_material = -1; }
    void Colour(std::uint32_t rgb) { m_colour = rgb; }
    // Glowing surfaces keep their colour on every side (lamps, neon, screens).
    void Glow(bool on) { m_glow = on; }
    // Surfaces to come face the other way (domes seen from inside).
    void Inside(bool on) { m_inside = on; }
    std::uint32_t GetColour() const { return m_colour; }

    void Push() { m_stack.push_back(m_xform); }
    void Pop()
    {
        m_xform = m_stack.back();
        m_stack.pop_back();
    }
    void Translate(float x, float y, float z) { Apply(Xform{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {x, y, z}}); }
    void Scale3(float x, float y, float z) { Apply(Xform{{{x, 0, 0}, {0, y, 0}, {0, 0, z}}, {}}); }
    void RotateY(float degrees)
    {
        const float a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
        Apply(Xform{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, {}});
    }
    void RotateX(float degrees)
    {
        const float a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
        Apply(Xform{{{1, 0, 0}, {0, c, s}, {0, -s, c}}, {}});
    }
    void RotateZ(float degrees)
    {
        const float a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
        Apply(Xform{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}, {}});
    }

    // A quad with its corners clockwise as seen from the side it faces, and
    // their texture coordinates; colours per corner when given.
    void Quad(V3 a, V3 b, V3 c, V3 d, std::array<float, 8> uv = {0, 0, 1, 0, 1, 1, 0, 1},
              const std::array<std::uint32_t, 4>* colours = nullptr)
    {
        V3 w[4] = {m_xform.Point(a), m_xform.Point(b), m_xform.Point(c), m_xform.Point(d)};
        std::array<std::uint32_t, 4> tint = colours ? *colours : std::array<std::uint32_t, 4>{m_colour, m_colour, m_colour, m_colour};
        // A mirroring transform turns the winding round; so do surfaces
        // meant to be seen from inside.
        if ((Determinant() < 0) != m_inside) {
            std::swap(w[1], w[3]);
            std::swap(uv[2], uv[6]);
            std::swap(uv[3], uv[7]);
            std::swap(tint[1], tint[3]);
        }
        V3 n = Cross(w[1] - w[0], w[2] - w[0]);
        if (Dot(n, n) < 1e-12f)
            n = Cross(w[2] - w[0], w[3] - w[0]);
        n = Normalised(n);
        Subset& s = Current();
        const std::uint32_t first = std::uint32_t(s.vertices.size());
        for (int k = 0; k < 4; ++k)
            s.vertices.push_back({w[k] - BoneOrigin(), n, Shade(tint[std::size_t(k)], n), uv[std::size_t(2 * k)],
                                  uv[std::size_t(2 * k + 1)]});
        for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            s.indices.push_back(first + i);
        if (n.y > 0.9999f && std::fabs(w[0].y) < 1e-4f && std::fabs(w[2].y) < 1e-4f)
            m_floor.push_back({w[0], w[1], w[2], w[3]});
    }
    void Tri(V3 a, V3 b, V3 c, std::array<float, 6> uv = {0, 0, 1, 0, 1, 1})
    {
        Quad(a, b, c, c, {uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[4], uv[5]});
    }
    // A flat rectangle in the plane z = `z` facing -z (towards the viewer of
    // a stage), its texture upright and repeated `ru` x `rv` times.
    void Panel(float x0, float y0, float x1, float y1, float z, float ru = 1, float rv = 1)
    {
        Quad({x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}, {0, 0, ru, 0, ru, rv, 0, rv});
    }
    // A rectangle of the ground plane at height y facing up, the texture
    // repeated every `tile` units (its whole once when 0).
    void Ground(float x0, float z0, float x1, float z1, float y, float tile = 0)
    {
        const float ru = tile > 0 ? (x1 - x0) / tile : 1, rv = tile > 0 ? (z1 - z0) / tile : 1;
        Quad({x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}, {0, 0, ru, 0, ru, rv, 0, rv});
    }
    void Box(float cx, float cy, float cz, float sx, float sy, float sz)
    {
        const float x0 = cx - sx / 2, x1 = cx + sx / 2, y0 = cy - sy / 2, y1 = cy + sy / 2, z0 = cz - sz / 2,
                    z1 = cz + sz / 2;
        Quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}); // front (-z)
        Quad({x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}); // back
        Quad({x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}); // left (-x)
        Quad({x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}); // right
        Quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}); // top
        Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}); // bottom
    }
    // A box from one corner to the other.
    void Block(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        Box((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2, x1 - x0, y1 - y0, z1 - z0);
    }
    // An upright tube from y0 to y1 about (x, z), radius r0 at the bottom
    // and r1 at the top, closed at both ends; `sides` facets.
    void Cylinder(float x, float z, float y0, float y1, float r0, float r1, int sides = 12, bool caps = true)
    {
        for (int i = 0; i < sides; ++i) {
            const float a0 = 2 * kPi * float(i) / float(sides), a1 = 2 * kPi * float(i + 1) / float(sides);
            const V3 b0{x + r0 * std::sin(a0), y0, z - r0 * std::cos(a0)}, b1{x + r0 * std::sin(a1), y0, z - r0 * std::cos(a1)};
            const V3 t0{x + r1 * std::sin(a0), y1, z - r1 * std::cos(a0)}, t1{x + r1 * std::sin(a1), y1, z - r1 * std::cos(a1)};
            const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
            Quad(t0, t1, b1, b0, {u0, 0, u1, 0, u1, 1, u0, 1});
            if (caps) {
                if (r1 > 0)
                    Quad({x, y1, z}, {x, y1, z}, t1, t0, {0.5f, 0.5f, 0.5f, 0.5f, u1, 0, u0, 0});
                if (r0 > 0)
                    Quad({x, y0, z}, {x, y0, z}, b0, b1, {0.5f, 0.5f, 0.5f, 0.5f, u0, 1, u1, 1});
            }
        }
    }
    // A tube between two points (bars, trusses, rails).
    void Rod(V3 a, V3 b, float r, int sides = 6)
    {
        const V3 axis = b - a;
        const float length = std::sqrt(Dot(axis, axis));
        if (length <= 0)
            return;
        const V3 d = axis * (1 / length);
        const V3 helper = std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
        const V3 u = Normalised(Cross(helper, d)), v = Cross(u, d);
        Push();
        Xform frame;
        frame.m[0][0] = u.x, frame.m[0][1] = u.y, frame.m[0][2] = u.z;
        frame.m[1][0] = d.x, frame.m[1][1] = d.y, frame.m[1][2] = d.z;
        frame.m[2][0] = v.x, frame.m[2][1] = v.y, frame.m[2][2] = v.z;
        frame.t = a;
        Apply(frame);
        Cylinder(0, 0, 0, length, r, r, sides, false);
        Pop();
    }
    // An ellipsoid about a centre.
    void Sphere(float cx, float cy, float cz, float rx, float ry, float rz, int segments = 12, int rings = 8)
    {
        for (int r = 0; r < rings; ++r) {
            const float p0 = kPi * float(r) / float(rings), p1 = kPi * float(r + 1) / float(rings);
            for (int s = 0; s < segments; ++s) {
                const float a0 = 2 * kPi * float(s) / float(segments), a1 = 2 * kPi * float(s + 1) / float(segments);
                const auto at = [&](float p, float a) {
                    return V3{cx + rx * std::sin(p) * std::sin(a), cy + ry * std::cos(p), cz - rz * std::sin(p) * std::cos(a)};
                };
                Quad(at(p0, a0), at(p0, a1), at(p1, a1), at(p1, a0),
                     {float(s) / float(segments), float(r) / float(rings), float(s + 1) / float(segments),
                      float(r) / float(rings), float(s + 1) / float(segments), float(r + 1) / float(rings),
                      float(s) / float(segments), float(r + 1) / float(rings)});
            }
        }
    }
    // A flat ring in the plane z = 0 facing -z, about (cx, cy), from radius
    // r0 to r1 (a disc when r0 is 0), between the angles a0 and a1 in
    // degrees (0 up, clockwise), with depth: its rim faces too.
    void Ring(float cx, float cy, float r0, float r1, float depth = 0, int segments = 24, float a0 = 0, float a1 = 360)
    {
        for (int i = 0; i < segments; ++i) {
            const float b0 = (a0 + (a1 - a0) * float(i) / float(segments)) * kPi / 180;
            const float b1 = (a0 + (a1 - a0) * float(i + 1) / float(segments)) * kPi / 180;
            const auto at = [&](float r, float b, float z) { return V3{cx + r * std::sin(b), cy + r * std::cos(b), z}; };
            const float f = -depth / 2, k = depth / 2;
            Quad(at(r1, b0, f), at(r1, b1, f), at(r0, b1, f), at(r0, b0, f));
            if (depth > 0) {
                Quad(at(r1, b1, k), at(r1, b0, k), at(r0, b0, k), at(r0, b1, k));
                Quad(at(r1, b0, k), at(r1, b1, k), at(r1, b1, f), at(r1, b0, f));
                if (r0 > 0)
                    Quad(at(r0, b1, k), at(r0, b0, k), at(r0, b0, f), at(r0, b1, f));
            }
        }
    }
    // A line of block letters in the plane z facing -z, the first letter's
    // left edge at x, the letters' foot at y, `height` tall; each lit cell
    // a small block of `depth`. Returns the width written.
    float Text(const std::string& text, float x, float y, float z, float height, float depth)
    {
        const float cell = height / 7;
        float at = x;
        for (const char c : text) {
            if (const auto* glyph = Glyph(c))
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5;) {
                        // A run of lit cells in a row is one block.
                        int end = col;
                        while (end < 5 && (*glyph)[std::size_t(row)][end] == '#')
                            ++end;
                        if (end > col)
                            Box(at + (float(col + end) / 2) * cell, y + (6.5f - float(row)) * cell, z,
                                (float(end - col) - 0.08f) * cell, cell * 0.92f, depth);
                        col = std::max(end, col + 1);
                    }
            at += 6 * cell;
        }
        return at - x - cell;
    }
    static float TextWidth(const std::string& text, float height) { return (6 * float(text.size()) - 1) * height / 7; }

    struct FloorQuad {
        V3 a, b, c, d;
    };
    // The up-facing quads lying at y = 0, as placed.
    const std::vector<FloorQuad>& GetFloor() const { return m_floor; }
    std::size_t GetVertexCount() const
    {
        std::size_t n = 0;
        for (const Subset& s : m_subsets)
            n += s.vertices.size();
        return n;
    }

    Bytes Write() const
    {
        using namespace modelgen::detail;
        std::vector<const Subset*> used;
        for (const Subset& s : m_subsets)
            if (!s.indices.empty())
                used.push_back(&s);
        std::size_t vertexCount = 0;
        for (const Subset* s : used)
            vertexCount += s->vertices.size();
        const bool wide = vertexCount > 65535;
        Bytes vertices, indices;
        V3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
        std::uint32_t base = 0, triangle = 0;
        struct Range {
            std::uint32_t material, firstTriangle, triangles, firstVertex, vertices;
            int bone;
            V3 centre;
        };
        std::vector<Range> ranges;
        for (const Subset* s : used) {
            V3 sum;
            for (const Vertex& v : s->vertices) {
                for (const float f : {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z})
                    F32(vertices, f);
                U32(vertices, 0xFF000000u | v.colour);
                F32(vertices, v.u);
                F32(vertices, v.v);
                const V3 p = v.p + Origin(s->bone);
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                sum = sum + v.p;
            }
            for (const std::uint32_t i : s->indices) {
                const std::uint32_t k = base + i;
                for (int b = 0; b < (wide ? 4 : 2); ++b)
                    indices.push_back(std::uint8_t(k >> (8 * b)));
            }
            const std::uint32_t count = std::uint32_t(s->vertices.size());
            ranges.push_back({std::uint32_t(s->material), triangle, std::uint32_t(s->indices.size() / 3), base, count,
                              s->bone, sum * (1.0f / float(count))});
            base += count;
            triangle += std::uint32_t(s->indices.size() / 3);
        }
        if (used.empty())
            low = high = {};
        Bytes b;
        modelgen::detail::Text(b, "MSH0", 12);
        U32(b, 1);
        U32(b, 0x152); // position, normal, colour and one texture pair
        U32(b, std::uint32_t(indices.size()));
        U32(b, wide ? 102 : 101);
        b.insert(b.end(), indices.begin(), indices.end());
        U32(b, std::uint32_t(vertices.size()));
        U32(b, 36);
        b.insert(b.end(), vertices.begin(), vertices.end());
        for (const float v : {low.x, low.y, low.z, high.x, high.y, high.z})
            F32(b, v);
        U32(b, std::uint32_t(m_materials.size()));
        for (const auto& [texture, flags] : m_materials) {
            for (int i = 0; i < 17; ++i) // white diffuse and ambient, no specular or emissive
                F32(b, i < 8 ? 1.f : 0.f);
            modelgen::detail::Text(b, texture, 336);
            U32(b, flags);
        }
        U32(b, 1); // rigid
        U32(b, 0);
        U32(b, std::uint32_t(ranges.size() * 28));
        U32(b, std::uint32_t(ranges.size()));
        for (const Range& r : ranges)
            for (const std::uint32_t v : {r.material, r.firstTriangle, r.triangles, r.firstVertex, r.vertices, 0u})
                U32(b, v);
        for (const Range& r : ranges)
            U32(b, std::uint32_t(r.bone));
        for (const Range& r : ranges) {
            F32(b, r.centre.x);
            F32(b, r.centre.y);
            F32(b, r.centre.z);
        }
        U32(b, 0);
        return b;
    }

private:
    struct Vertex {
        V3 p, n;
        std::uint32_t colour;
        float u, v;
    };
    struct Subset {
        int material, bone;
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices;
    };

    void Apply(const Xform& x) { m_xform = m_xform.After(x); }
    float Determinant() const
    {
        const auto& m = m_xform.m;
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
    V3 Origin(int bone) const { return bone >= 0 && std::size_t(bone) < m_boneOrigins.size() ? m_boneOrigins[std::size_t(bone)] : V3{}; }
    V3 BoneOrigin() const { return Origin(m_bone); }
    std::uint32_t Shade(std::uint32_t colour, V3 n) const
    {
        if (m_glow)
            return colour;
        static const V3 light = Normalised({-0.45f, 0.8f, -0.4f});
        const float d = Dot(n, light);
        return Scale(colour, 0.62f + 0.45f * std::max(d, 0.0f) + 0.1f * std::min(d, 0.0f));
    }
    Subset& Current()
    {
        if (m_material < 0 && m_plain < 0) {
            m_plain = int(m_materials.size());
            m_materials.push_back({m_white, 0});
        }
        const int material = m_material < 0 ? m_plain : m_material;
        for (Subset& s : m_subsets)
            if (s.material == material && s.bone == m_bone)
                return s;
        m_subsets.push_back({material, m_bone, {}, {}});
        return m_subsets.back();
    }

    std::vector<std::pair<std::string, std::uint32_t>> m_materials;
    std::string m_white;
    int m_plain = -1;
    std::vector<Subset> m_subsets;
    std::vector<V3> m_boneOrigins;
    std::vector<FloorQuad> m_floor;
    Xform m_xform;
    std::vector<Xform> m_stack;
    int m_bone = 0, m_material = -1;
    std::uint32_t m_colour = 0xFFFFFF;
    bool m_glow = false, m_inside = false;
};

} // namespace meshkit
