/*
 * Writes skeleton (".hrc"), mesh (".msh") and motion (".mot") images from a
 * small description: bones placed relative to their parents, boxes bound to
 * bones (one rigid mesh part, one subset per box), and rotation and
 * position keys per bone. Also holds the sample figure: a simple humanoid,
 * its body boxes and three dances. Header only, so the sample installation
 * can write the files without another library.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace modelgen {

using Bytes = std::vector<std::uint8_t>;

struct BoneDesc {
    std::string name;
    int parent;  // -1 for the root, which must come first
    float x, y, z;
};

struct BoxDesc {
    int bone;
    float cx, cy, cz;  // centre in the bone's space
    float sx, sy, sz;  // full sizes
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

inline Quat AxisAngle(float ax, float ay, float az, float degrees)
{
    const float len = std::sqrt(ax * ax + ay * ay + az * az);
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = len > 0 ? std::sin(half) / len : 0;
    return {ax * s, ay * s, az * s, std::cos(half)};
}

struct RotationKey {
    float time;
    Quat q;
};
struct PositionKey {
    float time;
    float x, y, z;
};
struct TrackDesc {
    int bone;
    std::vector<RotationKey> rotations;
    std::vector<PositionKey> positions;
};
struct MotionDesc {
    float length;
    std::vector<TrackDesc> tracks;
};

namespace detail {
inline void U32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void F32(Bytes& b, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(b, v);
}
inline void Text(Bytes& b, const std::string& text, std::size_t field)
{
    for (std::size_t i = 0; i < field; ++i)
        b.push_back(i < text.size() && i + 1 < field ? static_cast<std::uint8_t>(text[i]) : 0);
}
}  // namespace detail

inline Bytes WriteHrc(const std::vector<BoneDesc>& bones)
{
    using namespace detail;
    const std::size_t n = bones.size();
    std::vector<std::uint32_t> firstChild(n, 0), nextSibling(n, 0), lastChild(n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        const auto p = static_cast<std::size_t>(bones[i].parent);
        if (firstChild[p] == 0)
            firstChild[p] = static_cast<std::uint32_t>(i);
        else
            nextSibling[lastChild[p]] = static_cast<std::uint32_t>(i);
        lastChild[p] = static_cast<std::uint32_t>(i);
    }
    Bytes b;
    Text(b, "HRC0", 12);
    U32(b, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, bones[i].x, bones[i].y, bones[i].z, 1};
        for (const float v : m)
            F32(b, v);
        U32(b, firstChild[i]);
        U32(b, nextSibling[i]);
        Text(b, "", 12);
        Text(b, bones[i].name, 28);
    }
    return b;
}

// One rigid part of position + normal vertices, one material, one subset
// per box following the box's bone. Textured boxes carry texture
// coordinates too: the whole picture on every face, upright on the face
// towards -z.
// Boxes with materials of their own: box i uses material materialOf[i]
// (0 when the list is shorter), material k the texture textures[k] and the
// flags materialFlags[k] (`flags` when that list is shorter).
inline Bytes WriteBoxMshMaterials(const std::vector<BoxDesc>& boxes, const std::vector<std::string>& textures,
                                  const std::vector<std::uint32_t>& materialOf, std::uint32_t flags, bool textured,
                                  const std::vector<std::uint32_t>& materialFlags = {})
{
    using namespace detail;
    static const float kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    Bytes vertices, indices;
    std::uint32_t vertexCount = 0;
    for (const BoxDesc& box : boxes) {
        for (const auto& n : kNormals) {
            // Two axes across the face, chosen so the corners run clockwise
            // seen from outside (left-handed).
            const float u[3] = {n[1] != 0 || n[2] != 0 ? 1.f : 0.f, n[0] != 0 ? 1.f : 0.f, 0};
            float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto& c : corners) {
                const float p[3] = {n[0] + u[0] * c[0] + v[0] * c[1], n[1] + u[1] * c[0] + v[1] * c[1],
                                    n[2] + u[2] * c[0] + v[2] * c[1]};
                F32(vertices, box.cx + p[0] * box.sx / 2);
                F32(vertices, box.cy + p[1] * box.sy / 2);
                F32(vertices, box.cz + p[2] * box.sz / 2);
                for (const float k : n)
                    F32(vertices, k);
                if (textured) {
                    F32(vertices, (c[0] + 1) / 2);
                    F32(vertices, (c[1] + 1) / 2);
                }
            }
            for (const std::uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u}) {
                const std::uint32_t i = vertexCount + k;
                indices.push_back(static_cast<std::uint8_t>(i));
                indices.push_back(static_cast<std::uint8_t>(i >> 8));
            }
            vertexCount += 4;
        }
    }
    Bytes b;
    Text(b, "MSH0", 12);
    U32(b, 1);
    U32(b, textured ? 0x112 : 0x012);  // position and normal, and one texture pair
    U32(b, static_cast<std::uint32_t>(indices.size()));
    U32(b, 101);
    b.insert(b.end(), indices.begin(), indices.end());
    U32(b, static_cast<std::uint32_t>(vertices.size()));
    U32(b, textured ? 32 : 24);
    b.insert(b.end(), vertices.begin(), vertices.end());
    for (const float v : {-50.f, 0.f, -50.f, 50.f, 180.f, 50.f})
        F32(b, v);
    U32(b, static_cast<std::uint32_t>(textures.size()));
    for (std::size_t k = 0; k < textures.size(); ++k) {
        for (int i = 0; i < 17; ++i)  // white diffuse and ambient, no specular or emissive
            F32(b, i < 8 ? 1.f : 0.f);
        Text(b, textures[k], 336);
        U32(b, k < materialFlags.size() ? materialFlags[k] : flags);
    }
    U32(b, 1);  // rigid
    U32(b, 0);
    U32(b, static_cast<std::uint32_t>(boxes.size() * 28));
    U32(b, static_cast<std::uint32_t>(boxes.size()));
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (const std::size_t v : {std::size_t(i < materialOf.size() ? materialOf[i] : 0), i * 12, std::size_t(12),
                                    i * 24, std::size_t(24), std::size_t(0)})
            U32(b, static_cast<std::uint32_t>(v));
    for (const BoxDesc& box : boxes)
        U32(b, static_cast<std::uint32_t>(box.bone));
    for (const BoxDesc& box : boxes) {
        F32(b, box.cx);
        F32(b, box.cy);
        F32(b, box.cz);
    }
    U32(b, 0);
    return b;
}

inline Bytes WriteBoxMsh(const std::vector<BoxDesc>& boxes, const std::string& texture, std::uint32_t flags,
                         bool textured = false)
{
    return WriteBoxMshMaterials(boxes, {texture}, {}, flags, textured);
}

inline Bytes WriteMot(const MotionDesc& motion)
{
    using namespace detail;
    Bytes b;
    Text(b, "MOT0", 12);
    U32(b, static_cast<std::uint32_t>(motion.tracks.size()));
    for (const TrackDesc& t : motion.tracks) {
        U32(b, static_cast<std::uint32_t>(t.bone));
        U32(b, 0);
        U32(b, static_cast<std::uint32_t>(t.rotations.size()));
        U32(b, 0);
        U32(b, static_cast<std::uint32_t>(t.positions.size()));
        // The file keeps the conjugate of each rotation.
        for (const RotationKey& k : t.rotations)
            for (const float v : {-k.q.x, -k.q.y, -k.q.z, k.q.w, k.time})
                F32(b, v);
        for (const PositionKey& k : t.positions)
            for (const float v : {k.x, k.y, k.z, k.time})
                F32(b, v);
    }
    F32(b, motion.length);
    return b;
}

// The sample figure, about 170 units tall, standing on y = 0 and facing -z.
// Its bones carry the names the game looks bones up by; the hands, thumbs,
// clavicles and upper spine have no boxes of their own.
enum SampleBone {
    kRoot, kPelvis, kSpine, kSpine1, kNeck, kHead, kLClavicle, kLUpperArm, kLForearm, kLHand, kLFinger0, kRClavicle,
    kRUpperArm, kRForearm, kRHand, kRFinger0, kLThigh, kLCalf, kRThigh, kRCalf, kSampleBoneCount
};

inline std::vector<BoneDesc> SampleBones()
{
    return {
        {"Bip01", -1, 0, 0, 0},
        {"Bip01_Pelvis", kRoot, 0, 95, 0},
        {"Bip01_Spine", kPelvis, 0, 10, 0},
        {"Bip01_Spine1", kSpine, 0, 20, 0},
        {"Bip01_Neck", kSpine1, 0, 25, 0},
        {"Bip01_Head", kNeck, 0, 8, 0},
        {"Bip01_L_Clavicle", kSpine1, -6, 20, 0},
        {"Bip01_L_UpperArm", kLClavicle, -14, 0, 0},
        {"Bip01_L_Forearm", kLUpperArm, 0, -28, 0},
        {"Bip01_L_Hand", kLForearm, 0, -28, 0},
        {"Bip01_L_Finger0", kLHand, 0, -6, -3},
        {"Bip01_R_Clavicle", kSpine1, 6, 20, 0},
        {"Bip01_R_UpperArm", kRClavicle, 14, 0, 0},
        {"Bip01_R_Forearm", kRUpperArm, 0, -28, 0},
        {"Bip01_R_Hand", kRForearm, 0, -28, 0},
        {"Bip01_R_Finger0", kRHand, 0, -6, -3},
        {"Bip01_L_Thigh", kPelvis, -10, 0, 0},
        {"Bip01_L_Calf", kLThigh, 0, -45, 0},
        {"Bip01_R_Thigh", kPelvis, 10, 0, 0},
        {"Bip01_R_Calf", kRThigh, 0, -45, 0},
    };
}

inline std::vector<BoxDesc> SampleBodyBoxes()
{
    return {
        {kPelvis, 0, 2, 0, 32, 16, 18},     {kSpine, 0, 22, 0, 36, 44, 20},     {kHead, 0, 12, 0, 20, 24, 22},
        {kLUpperArm, 0, -13, 0, 9, 28, 9},  {kLForearm, 0, -13, 0, 8, 28, 8},  {kRUpperArm, 0, -13, 0, 9, 28, 9},
        {kRForearm, 0, -13, 0, 8, 28, 8},   {kLThigh, 0, -22, 0, 13, 45, 13},   {kLCalf, 0, -23, 0, 11, 46, 11},
        {kRThigh, 0, -22, 0, 13, 45, 13},   {kRCalf, 0, -23, 0, 11, 46, 11},
    };
}

// Three dances of 60 time units (two seconds), keys every 10 units.
inline std::vector<MotionDesc> SampleDances()
{
    std::vector<MotionDesc> dances;
    const auto swing = [](int bone, float ax, float ay, float az, float amplitude, float phase, float cycles) {
        TrackDesc t{bone, {}, {}};
        for (int k = 0; k <= 6; ++k) {
            const float time = k * 10.0f;
            const float angle = amplitude * std::sin((time / 60.0f * cycles + phase) * 6.2831853f);
            t.rotations.push_back({time, AxisAngle(ax, ay, az, angle)});
        }
        // A track without position keys would drop the bone's offset from
        // its parent: hold the bind position.
        const BoneDesc desc = SampleBones()[bone];
        t.positions.push_back({0, desc.x, desc.y, desc.z});
        return t;
    };
    const auto bounce = [](float height, float cycles) {
        TrackDesc t{kPelvis, {}, {}};
        for (int k = 0; k <= 6; ++k) {
            const float time = k * 10.0f;
            t.positions.push_back({time, 0, 95 + height * std::fabs(std::sin(time / 60.0f * cycles * 3.14159265f)), 0});
        }
        return t;
    };
    // Arms up and down in turn, knees bouncing.
    dances.push_back({60, {swing(kLUpperArm, 0, 0, 1, -80, 0, 1), swing(kRUpperArm, 0, 0, 1, 80, 0.5f, 1),
                           swing(kLForearm, 0, 0, 1, -30, 0, 2), swing(kRForearm, 0, 0, 1, 30, 0, 2),
                           bounce(6, 2)}});
    // A sway of the hips and spine with the arms out.
    dances.push_back({60, {swing(kSpine, 0, 0, 1, 20, 0, 1), swing(kPelvis, 0, 1, 0, 30, 0, 1),
                           swing(kLUpperArm, 0, 0, 1, -70, 0.25f, 0.001f), swing(kRUpperArm, 0, 0, 1, 70, 0.25f, 0.001f),
                           swing(kHead, 0, 1, 0, 25, 0.5f, 2)}});
    // Marching: thighs and calves in opposition, arms swinging.
    dances.push_back({60, {swing(kLThigh, 1, 0, 0, 40, 0, 2), swing(kRThigh, 1, 0, 0, -40, 0, 2),
                           swing(kLCalf, 1, 0, 0, -30, 0.25f, 2), swing(kRCalf, 1, 0, 0, 30, 0.25f, 2),
                           swing(kLUpperArm, 1, 0, 0, -35, 0, 2), swing(kRUpperArm, 1, 0, 0, 35, 0, 2),
                           bounce(4, 4)}});
    return dances;
}

}  // namespace modelgen
