/*
 * Writes skinned meshes (".msh" with one part of kind 0) and skeletons whose
 * bones carry rotations. A vertex names up to kMaxInfluences skeleton bones
 * with weights; the writer keeps the strongest ones, scales them to sum to
 * one, and turns the bone numbers into slots of its subset's bone palette.
 * Triangles are grouped by material into subsets, and a subset whose
 * triangles need more bones than the palette holds is split, so every
 * subset's palette stays within the limit given. Vertices are stored once
 * per subset that uses them, with the subset's slot numbers, so a vertex
 * shared by two subsets is written twice. The offset matrices are the
 * inverses of the bones' bind-pose world matrices, one per skeleton bone.
 */
#pragma once

#include "platform/D3DXMath.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

using SkinBytes = std::vector<std::uint8_t>;

// The device blends at most four matrices a vertex, and the packed slot
// numbers are bytes.
inline constexpr std::uint32_t kMaxInfluences = 4;
inline constexpr std::uint32_t kMaxPaletteBones = 256;
// Position, three weights (the fourth is what they leave of one), four slot
// bytes, normal, one texture pair.
inline constexpr std::uint32_t kSkinVertexFormat = 0x111C;
inline constexpr std::uint32_t kSkinVertexStride = 48;

struct SkinInfluence {
    int bone;
    float weight;
};

struct SkinVertex {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 normal{0, 1, 0};
    float u = 0, v = 0;
    std::vector<SkinInfluence> influences;
};

struct SkinMaterial {
    std::string texture;
    std::uint32_t flags = 0;
    float diffuse[4] = {1, 1, 1, 1};
};

struct SkinTriangle {
    std::uint32_t index[3];
    std::uint32_t material;
};

struct SkinMesh {
    std::vector<SkinVertex> vertices;
    std::vector<SkinTriangle> triangles;
    std::vector<SkinMaterial> materials;

    // Adds another mesh's vertices, triangles and materials after these.
    void Append(const SkinMesh& other);
};

// The influences as the file keeps them: at most kMaxInfluences, strongest
// first, none of weight 0 or less, summing to one. A vertex without
// positive weights follows bone 0.
std::vector<SkinInfluence> NormalisedInfluences(std::vector<SkinInfluence> influences);

// The mesh as one skinned part over a skeleton whose bones have the given
// bind-pose world matrices. Fails (empty result) when a vertex or triangle
// names something outside the mesh or skeleton.
SkinBytes WriteSkinnedMsh(const SkinMesh& mesh, const std::vector<D3DXMATRIX>& bindWorld,
                          std::uint32_t paletteLimit = kMaxPaletteBones);

struct SkeletonBone {
    std::string name;
    int parent;        // -1 for the root, which comes first; parents come before children
    D3DXMATRIX local;  // relative to the parent
};

SkinBytes WriteSkeleton(const std::vector<SkeletonBone>& bones);
// Every bone's world matrix at the bind pose, the root at `model`.
std::vector<D3DXMATRIX> BindWorld(const std::vector<SkeletonBone>& bones, const D3DXMATRIX& model = D3DXMATRIX());

}  // namespace modelgen
