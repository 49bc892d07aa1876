/*
 * Turns a triangle mesh and a bone hierarchy into little-endian byte buffers, leaving the saving
 * to the caller. The mesh writer checks its indices first, groups the triangles into subsets,
 * fills side buffers with vertices and indices, and only then lays out the result, because sizes
 * and counts go before the data they describe. Bone numbers become palette slots on the way, so
 * the palettes written near the end must be the ones the vertex loop searched. BindWorld and
 * WriteSkeleton take the same bone list, which keeps the bone numbers of mesh and skeleton in
 * step.
 */
#include "tools/modelgen/SkinWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace modelgen {

namespace {

// Shifting sends the low byte out first whatever machine runs it: 0x111C becomes 1C 11 00 00.
void U32(SkinBytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The bits are copied with memcpy, since reading a float through an integer pointer is undefined
// behaviour. 1.0f comes out as 00 00 80 3F.
void F32(SkinBytes& b, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(b, v);
}

// Fills exactly `field` bytes, so what follows keeps a fixed distance. Text is cut at field - 1
// characters and the last byte is a terminating zero: a field of 12 keeps 11 characters of a
// longer name.
void Text(SkinBytes& b, const std::string& text, std::size_t field)
{
    for (std::size_t i = 0; i < field; ++i)
        b.push_back(i < text.size() && i + 1 < field ? static_cast<std::uint8_t>(text[i]) : 0);
}

void Matrix(SkinBytes& b, const D3DXMATRIX& m)
{
    for (const auto& row : m.m)
        for (const float f : row)
            F32(b, f);
}

// A run of triangles sharing one material and one palette. `triangles` holds positions in
// SkinMesh::triangles; `palette` is copied from a std::set, so it is ascending and without
// repeats.
struct Subset {
    std::uint32_t material = 0;
    std::vector<std::uint32_t> triangles;
    std::vector<int> palette;  // skeleton bone of each slot
};

}  // namespace

// Both bases are read before anything is inserted, as the sizes grow afterwards. With 100 vertices
// and 2 materials here, an added triangle (0, 1, 2) of material 0 becomes (100, 101, 102) of
// material 2. Equal materials are not merged.
void SkinMesh::Append(const SkinMesh& other)
{
    const auto vertexBase = static_cast<std::uint32_t>(vertices.size());
    const auto materialBase = static_cast<std::uint32_t>(materials.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    materials.insert(materials.end(), other.materials.begin(), other.materials.end());
    for (SkinTriangle t : other.triangles) {
        for (std::uint32_t& i : t.index)
            i += vertexBase;
        t.material += materialBase;
        triangles.push_back(t);
    }
}

std::vector<SkinInfluence> NormalisedInfluences(std::vector<SkinInfluence> influences)
{
    // Equal bones add up, so one bone never takes two slots.
    std::map<int, float> byBone;
    for (const SkinInfluence& i : influences)
        if (i.weight > 0)
            byBone[i.bone] += i.weight;
    std::vector<SkinInfluence> out;
    for (const auto& [bone, weight] : byBone)
        out.push_back({bone, weight});
    // The map yields bones in ascending order and the sort is stable, so among equal weights the
    // lower bone number comes first and survives the cut.
    std::stable_sort(out.begin(), out.end(),
                     [](const SkinInfluence& a, const SkinInfluence& b) { return a.weight > b.weight; });
    if (out.size() > kMaxInfluences)
        out.resize(kMaxInfluences);
    // Summed after the cut, or the kept weights would fall short of one. Weights 0.4, 0.2, 0.2,
    // 0.1 and 0.1 keep the first four, sum to 0.9 and become about 0.44, 0.22, 0.22 and 0.11.
    float sum = 0;
    for (const SkinInfluence& i : out)
        sum += i.weight;
    if (out.empty() || sum <= 0)
        return {{0, 1}};
    for (SkinInfluence& i : out)
        i.weight /= sum;
    return out;
}

SkinBytes WriteSkinnedMsh(const SkinMesh& mesh, const std::vector<D3DXMATRIX>& bindWorld, std::uint32_t paletteLimit)
{
    // The upper bound fits the byte-sized slots, 0 to 255; the lower is what a single vertex may
    // need.
    paletteLimit = std::clamp<std::uint32_t>(paletteLimit, kMaxInfluences, kMaxPaletteBones);
    const std::size_t boneCount = bindWorld.size();
    std::vector<std::vector<SkinInfluence>> influences;
    influences.reserve(mesh.vertices.size());
    std::uint32_t influenceCount = 2;  // one influence would switch blending off
    // Only the bones that survive normalising are checked, so a bad bone number of weight 0 does
    // not fail the mesh. A vertex without weights falls back to bone 0, so an empty skeleton fails
    // as soon as there is a vertex.
    for (const SkinVertex& v : mesh.vertices) {
        influences.push_back(NormalisedInfluences(v.influences));
        for (const SkinInfluence& i : influences.back())
            if (i.bone < 0 || std::size_t(i.bone) >= boneCount)
                return {};
        influenceCount = std::max(influenceCount, std::uint32_t(influences.back().size()));
    }
    for (const SkinTriangle& t : mesh.triangles) {
        if (t.material >= mesh.materials.size())
            return {};
        for (const std::uint32_t i : t.index)
            if (i >= mesh.vertices.size())
                return {};
    }

    // Subsets in material order; a triangle whose bones overflow the
    // palette starts another subset of the same material.
    std::vector<Subset> subsets;
    // A material without triangles gives no subset, yet it stays in the material table so that the
    // numbers in the records keep their meaning.
    for (std::uint32_t m = 0; m < mesh.materials.size(); ++m) {
        Subset current;
        current.material = m;
        std::set<int> bones;
        for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
            if (mesh.triangles[t].material != m)
                continue;
            // The union is tried on a copy, so on overflow `bones` still holds just what the
            // collected triangles need. With a limit of 4, bones {0, 1, 2} and a triangle on {2,
            // 3, 4} would join to five: the subset closes with {0, 1, 2} and the next starts from
            // {2, 3, 4}.
            std::set<int> joined = bones;
            for (const std::uint32_t i : mesh.triangles[t].index)
                for (const SkinInfluence& inf : influences[i])
                    joined.insert(inf.bone);
            if (joined.size() > paletteLimit) {
                current.palette.assign(bones.begin(), bones.end());
                subsets.push_back(current);
                current.triangles.clear();
                joined.clear();
                for (const std::uint32_t i : mesh.triangles[t].index)
                    for (const SkinInfluence& inf : influences[i])
                        joined.insert(inf.bone);
            }
            bones = std::move(joined);
            current.triangles.push_back(t);
        }
        if (!current.triangles.empty()) {
            current.palette.assign(bones.begin(), bones.end());
            subsets.push_back(current);
        }
    }

    std::uint32_t slots = 1;
    for (const Subset& s : subsets)
        slots = std::max(slots, std::uint32_t(s.palette.size()));

    SkinBytes vertices, indices;
    std::uint32_t vertexCount = 0;
    std::vector<std::array<std::uint32_t, 6>> records;
    std::vector<std::uint32_t> triangleIndices;
    D3DXVECTOR3 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (const Subset& s : subsets) {
        const std::uint32_t first = vertexCount;
        // Maps mesh vertices to written ones, afresh for each subset, because the slot bytes
        // stored in a vertex hold for one palette only.
        std::map<std::uint32_t, std::uint32_t> local;
        for (const std::uint32_t t : s.triangles) {
            for (const std::uint32_t i : mesh.triangles[t].index) {
                auto [at, added] = local.emplace(i, vertexCount);
                if (added) {
                    const SkinVertex& v = mesh.vertices[i];
                    const std::vector<SkinInfluence>& inf = influences[i];
                    F32(vertices, v.position.x);
                    F32(vertices, v.position.y);
                    F32(vertices, v.position.z);
                    low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y),
                           std::min(low.z, v.position.z)};
                    high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y),
                            std::max(high.z, v.position.z)};
                    // Slot k of the vertex carries influence k; the part's
                    // last slot takes what the stored weights leave of one,
                    // and slots past the vertex's own influences weigh 0.
                    std::uint8_t slot[4] = {0, 0, 0, 0};
                    for (std::uint32_t k = 0; k < 4; ++k) {
                        // Unused slots repeat the strongest bone, which is sure to be in the
                        // palette, so the search succeeds and the byte is a valid slot.
                        const int bone = k < inf.size() ? inf[k].bone : inf[0].bone;
                        const auto found = std::find(s.palette.begin(), s.palette.end(), bone);
                        slot[k] = static_cast<std::uint8_t>(found - s.palette.begin());
                    }
                    // In a part of two influences, weights 0.7 and 0.3 are stored as 0.7, 0, 0 and
                    // the second slot gets the remaining 0.3. In a part of four they are stored as
                    // 0.7, 0.3, 0 and nothing remains for the fourth.
                    for (std::uint32_t k = 0; k < 3; ++k)
                        F32(vertices, k + 1 < influenceCount && k < inf.size() ? inf[k].weight : 0.f);
                    for (const std::uint8_t b : slot)
                        vertices.push_back(b);
                    F32(vertices, v.normal.x);
                    F32(vertices, v.normal.y);
                    F32(vertices, v.normal.z);
                    F32(vertices, v.u);
                    F32(vertices, v.v);
                    ++vertexCount;
                }
                triangleIndices.push_back(at->second);
            }
        }
        // Material, first triangle, triangle count, first vertex, vertex count. This subset's
        // triangles are already in the list, hence the subtraction: 42 indices with 4 triangles of
        // its own give 42 / 3 - 4 = 10 as the first.
        records.push_back({s.material, std::uint32_t(triangleIndices.size() / 3 - s.triangles.size()),
                           std::uint32_t(s.triangles.size()), first, vertexCount - first, 0});
    }
    if (mesh.vertices.empty())
        low = high = {0, 0, 0};
    const bool wide = vertexCount > 0xFFFF;
    for (const std::uint32_t i : triangleIndices) {
        indices.push_back(static_cast<std::uint8_t>(i));
        indices.push_back(static_cast<std::uint8_t>(i >> 8));
        if (wide) {
            indices.push_back(static_cast<std::uint8_t>(i >> 16));
            indices.push_back(static_cast<std::uint8_t>(i >> 24));
        }
    }

    SkinBytes b;
    Text(b, "MSH0", 12);
    U32(b, 1);
    U32(b, kSkinVertexFormat);
    U32(b, static_cast<std::uint32_t>(indices.size()));
    U32(b, wide ? 102 : 101);
    b.insert(b.end(), indices.begin(), indices.end());
    U32(b, static_cast<std::uint32_t>(vertices.size()));
    U32(b, kSkinVertexStride);
    b.insert(b.end(), vertices.begin(), vertices.end());
    for (const float f : {low.x, low.y, low.z, high.x, high.y, high.z})
        F32(b, f);
    U32(b, static_cast<std::uint32_t>(mesh.materials.size()));
    for (const SkinMaterial& m : mesh.materials) {
        // Diffuse and ambient from the material, no specular or emissive,
        // power 0.
        for (int k = 0; k < 2; ++k)
            for (const float f : m.diffuse)
                F32(b, f);
        // Four zeros for specular, four for emissive and one for the power.
        for (int k = 0; k < 9; ++k)
            F32(b, 0);
        Text(b, m.texture, 336);
        U32(b, m.flags);
    }
    U32(b, 0);  // skinned
    U32(b, influenceCount);
    // Bytes of the two tables that follow: six numbers a record, then a palette row of `slots`
    // entries. Rows have equal length, the short ones filled up with 0xFFFFFFFF. Three subsets
    // with a largest palette of 20 take 3 * (24 + 80) = 312 bytes.
    U32(b, static_cast<std::uint32_t>(subsets.size() * (24 + 4 * slots)));
    U32(b, static_cast<std::uint32_t>(subsets.size()));
    for (const auto& r : records)
        for (const std::uint32_t v : r)
            U32(b, v);
    for (const Subset& s : subsets)
        for (std::uint32_t k = 0; k < slots; ++k)
            U32(b, k < s.palette.size() ? static_cast<std::uint32_t>(s.palette[k]) : 0xFFFFFFFFu);
    // Two lists of this length follow: the offset matrices, and a table that gives each bone its
    // own number.
    U32(b, static_cast<std::uint32_t>(boneCount));
    U32(b, static_cast<std::uint32_t>(boneCount));
    for (const D3DXMATRIX& world : bindWorld) {
        D3DXMATRIX offset;
        D3DXMatrixInverse(&offset, nullptr, &world);
        Matrix(b, offset);
    }
    for (std::size_t i = 0; i < boneCount; ++i)
        U32(b, static_cast<std::uint32_t>(i));
    return b;
}

// Turns parent numbers into first-child and next-sibling links. 0 can stand for "none" because
// bone 0 is the root and so is nobody's child or sibling. Parents -1, 0, 0, 1 give bone 0 the
// first child 1, bone 1 the sibling 2 and the first child 3. Each bone after the first needs a
// valid parent, which is used as a subscript unchecked.
SkinBytes WriteSkeleton(const std::vector<SkeletonBone>& bones)
{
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
    SkinBytes b;
    Text(b, "HRC0", 12);
    U32(b, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        Matrix(b, bones[i].local);
        U32(b, firstChild[i]);
        U32(b, nextSibling[i]);
        Text(b, "", 12);
        Text(b, bones[i].name, 28);
    }
    return b;
}

std::vector<D3DXMATRIX> BindWorld(const std::vector<SkeletonBone>& bones, const D3DXMATRIX& model)
{
    std::vector<D3DXMATRIX> world(bones.size());
    // Reads the parent's finished matrix, so parents have to come first in the list. The local
    // matrix stands on the left, as D3DX multiplies row vectors.
    for (std::size_t i = 0; i < bones.size(); ++i)
        world[i] = bones[i].local * (bones[i].parent < 0 ? model : world[std::size_t(bones[i].parent)]);
    return world;
}

}  // namespace modelgen
