// The sample figures' files, read back through the skeleton, mesh and motion
// readers: the box figure of the props and benchmarks, the skinned mesh
// writer, and the skinned figures, their skeletons and garments.
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Mesh.h"
#include "System/Motion.h"
#include "tests/System/FigureBoneNames.h"
#include "tools/modelgen/ModelWriter.h"
#include "tools/modelgen/SkinWriter.h"
#include "tools/modelgen/Wardrobe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

TEST(ModelGenTest, SampleFigureLoadsAndDances)
{
    CHierarchy skeleton;
    skeleton.LoadFromMemory(modelgen::WriteHrc(modelgen::SampleBones()));
    // Every bone the game looks up, and nothing else.
    ASSERT_EQ(skeleton.GetBoneCount(), kFigureBoneNames.size());
    for (const char* name : kFigureBoneNames)
        EXPECT_NE(skeleton.FindBone(name), nullptr) << name;
    D3DXMATRIX model;
    skeleton.UpdateWorld(model);
    struct Place {
        const char* bone;
        float x, y, z;
    };
    // Shoulders at 145, elbows at 117, wrists at 89; the thumbs point forward.
    for (const Place p : {Place{"Bip01_L_Forearm", -20, 117, 0}, Place{"Bip01_R_UpperArm", 20, 145, 0},
                          Place{"Bip01_L_Hand", -20, 89, 0}, Place{"Bip01_R_Finger0", 20, 83, -3},
                          Place{"Bip01_Head", 0, 158, 0}, Place{"Bip01_R_Calf", 10, 50, 0}}) {
        const SBone* const bone = skeleton.FindBone(p.bone);
        ASSERT_NE(bone, nullptr) << p.bone;
        EXPECT_FLOAT_EQ(bone->world.m[3][0], p.x) << p.bone;
        EXPECT_FLOAT_EQ(bone->world.m[3][1], p.y) << p.bone;
        EXPECT_FLOAT_EQ(bone->world.m[3][2], p.z) << p.bone;
    }
    const D3DXVECTOR3 bindHand(skeleton.FindBone("Bip01_L_Hand")->world.m[3][0],
                               skeleton.FindBone("Bip01_L_Hand")->world.m[3][1], 0);

    CMesh mesh;
    mesh.LoadFromMemory(modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
    mesh.PostLoad();
    ASSERT_EQ(mesh.GetPartCount(), 1u);
    const CMeshPart& part = mesh.GetPart(0);
    EXPECT_EQ(part.m_subsets.size(), modelgen::SampleBodyBoxes().size());
    EXPECT_EQ(part.GetIndexCount(), part.m_subsets.size() * 36);
    for (const SSubset& s : part.m_subsets)
        EXPECT_LT(std::uint32_t(s.bones[0]), skeleton.GetBoneCount());
    // Front faces run clockwise seen from outside: the first face's normal.
    const auto vertex = [&](std::uint32_t i) {
        D3DXVECTOR3 v;
        std::memcpy(&v, part.m_vertices.data() + i * part.m_vertexStride, 12);
        return v;
    };
    const D3DXVECTOR3 p0 = vertex(part.GetIndex(0)), p1 = vertex(part.GetIndex(1)), p2 = vertex(part.GetIndex(2));
    D3DXVECTOR3 n;
    const D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
    D3DXVec3Cross(&n, &e1, &e2);
    EXPECT_GT(n.x, 0);  // the first face looks along +x

    const auto dances = modelgen::SampleDances();
    ASSERT_EQ(dances.size(), 3u);
    for (const auto& dance : dances) {
        CMotion motion;
        motion.LoadFromMemory(modelgen::WriteMot(dance));
        EXPECT_EQ(motion.GetLength(), 60);
        skeleton.GetAnimController()->Play(&motion, false, 0, 0);
        skeleton.GetAnimController()->Update(0);
        skeleton.GetAnimController()->Update(500);  // 15 units in
        skeleton.UpdateWorld(model);
        bool moved = false;
        for (std::uint32_t b = 0; b < skeleton.GetBoneCount(); ++b)
            moved = moved || std::fabs(skeleton.GetBone(b).local.m[0][0] - 1) > 0.01f ||
                    std::fabs(skeleton.GetBone(b).local.m[1][1] - 1) > 0.01f;
        EXPECT_TRUE(moved);
    }
    // The first dance raises the left upper arm a quarter of the way in.
    CMotion first;
    first.LoadFromMemory(modelgen::WriteMot(dances[0]));
    first.Sample(15, 0, skeleton);
    const SBone& arm = *skeleton.FindBone("Bip01_L_UpperArm");
    // Between the keys at 10 (-69.3 degrees) and 20 (-69.3 degrees) about Z.
    EXPECT_NEAR(arm.local.m[0][0], std::cos(D3DXToRadian(69.28f)), 0.01f);
    EXPECT_NEAR(arm.local.m[0][1], -std::sin(D3DXToRadian(69.28f)), 0.01f);
    // The hand goes with the arm.
    skeleton.UpdateWorld(model);
    const SBone& hand = *skeleton.FindBone("Bip01_L_Hand");
    EXPECT_GT(std::hypot(hand.world.m[3][0] - bindHand.x, hand.world.m[3][1] - bindHand.y), 20.0f);
}

namespace {

// The bytes of a tiny skinned mesh, field by field as the mesh format
// lays a skinned part out: one triangle of three vertices over two bones,
// the second 10 above the first; vertex 0 on bone 0, vertex 1 on bone 1,
// vertex 2 a quarter on bone 0 and three quarters on bone 1.
modelgen::SkinBytes TinySkinnedMeshBytes()
{
    modelgen::SkinBytes b;
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto f32 = [&](float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    const auto bytes = [&](std::initializer_list<std::uint8_t> list) { b.insert(b.end(), list); };
    bytes({'M', 'S', 'H', '0', 0, 0, 0, 0, 0, 0, 0, 0});  // signature
    u32(1);                                             // one part
    u32(0x111C);  // position, three weights with byte bone slots, normal, one texture pair
    u32(6);       // index bytes
    u32(101);     // 16-bit indices
    bytes({0, 0, 1, 0, 2, 0});
    u32(3 * 48);  // vertex bytes
    u32(48);      // stride
    // x, y, z; weights 1, 2, 3 (two influences: only the first is read, the
    // last slot takes the rest); slots; normal; u, v.
    f32(0), f32(0), f32(0), f32(1), f32(0), f32(0), bytes({0, 0, 0, 0}), f32(0), f32(0), f32(-1), f32(0), f32(1);
    f32(0), f32(10), f32(0), f32(1), f32(0), f32(0), bytes({1, 1, 1, 1}), f32(0), f32(0), f32(-1), f32(0), f32(0);
    f32(4), f32(8), f32(0), f32(0.75f), f32(0), f32(0), bytes({1, 0, 1, 1}), f32(0), f32(0), f32(-1), f32(1), f32(0);
    f32(0), f32(0), f32(0), f32(4), f32(10), f32(0);  // bounds
    u32(1);                                           // materials
    for (int i = 0; i < 8; ++i)                       // white diffuse and ambient
        f32(1);
    for (int i = 0; i < 9; ++i)  // no specular or emissive, power 0
        f32(0);
    bytes({'t', '.', 'd', 'd', 's'});
    b.insert(b.end(), 336 - 5, 0);
    u32(0);           // flags
    u32(0);           // skinned
    u32(2);           // influences
    u32(24 + 4 * 2);  // one subset with two bone slots
    u32(1);
    u32(0), u32(0), u32(1), u32(0), u32(3), u32(0);  // material, first triangle, count, lowest vertex, count
    u32(0), u32(1);                                  // bone palette
    u32(2);                                          // bone map length
    u32(2);                                          // offset matrices
    for (const float f : {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f})
        f32(f);
    for (const float f : {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, -10.f, 0.f, 1.f})
        f32(f);
    u32(0), u32(1);  // bone map
    return b;
}

modelgen::SkinMesh TinySkinnedMesh()
{
    modelgen::SkinMesh mesh;
    const D3DXVECTOR3 normal(0, 0, -1);
    mesh.vertices = {{{0, 0, 0}, normal, 0, 1, {{0, 1}}},
                     {{0, 10, 0}, normal, 0, 0, {{1, 2}}},  // weights are scaled to sum to one
                     {{4, 8, 0}, normal, 1, 0, {{0, 0.25f}, {1, 0.75f}}}};
    mesh.triangles = {{{0, 1, 2}, 0}};
    mesh.materials = {{"t.dds", 0, {1, 1, 1, 1}}};
    return mesh;
}

std::vector<D3DXMATRIX> TwoBoneBind()
{
    D3DXMATRIX up;
    D3DXMatrixTranslation(&up, 0, 10, 0);
    return {D3DXMATRIX(), up};
}

// A vertex of a loaded skinned part as the device blends it: position,
// and the (slot, weight) pairs its part's influences give it.
struct ReadVertex {
    D3DXVECTOR3 position;
    std::vector<std::pair<std::uint32_t, float>> weights;
};

ReadVertex ReadSkinVertex(const CMeshPart& part, std::uint32_t index)
{
    const std::uint8_t* v = part.m_vertices.data() + std::size_t(index) * part.m_vertexStride;
    ReadVertex out;
    std::memcpy(&out.position, v, 12);
    float w[3];
    std::memcpy(w, v + 12, 12);
    float rest = 1;
    for (std::uint32_t k = 0; k + 1 < part.m_influences; ++k) {
        out.weights.push_back({v[24 + k], w[k]});
        rest -= w[k];
    }
    out.weights.push_back({v[24 + part.m_influences - 1], rest});
    return out;
}

// Where the device puts a vertex of subset `s` for the skeleton's pose.
D3DXVECTOR3 Blended(const CSkinnedMeshPart& part, std::uint32_t s, std::uint32_t index, const CHierarchy& skeleton)
{
    const ReadVertex v = ReadSkinVertex(part, index);
    D3DXVECTOR3 sum(0, 0, 0);
    for (const auto& [slot, weight] : v.weights) {
        const std::int32_t bone = part.m_subsets[s].bones.at(slot);
        const D3DXMATRIX m = part.m_offsets[part.m_boneMap[std::uint32_t(bone)]].m * skeleton.GetBone(std::uint32_t(bone)).world;
        D3DXVECTOR3 t;
        D3DXVec3TransformCoord(&t, &v.position, &m);
        sum = sum + t * weight;
    }
    return sum;
}

}  // namespace

TEST(SkinWriterTest, TinyMeshIsWrittenAsTheFormatLaysItOut)
{
    EXPECT_EQ(modelgen::WriteSkinnedMsh(TinySkinnedMesh(), TwoBoneBind()), TinySkinnedMeshBytes());
}

TEST(SkinWriterTest, WeightsAreTheStrongestFourSummingToOne)
{
    const auto out = modelgen::NormalisedInfluences({{3, 1}, {1, 4}, {2, 0}, {5, 2}, {6, 1}, {7, 0.5f}, {3, 1}, {8, -1}});
    // Bone 3's two entries add up; the weakest (7) and the empty ones go.
    ASSERT_EQ(out.size(), 4u);
    const int bones[4] = {1, 3, 5, 6};
    float sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].bone, bones[i]);
        sum += out[i].weight;
    }
    EXPECT_NEAR(sum, 1, 1e-6);
    EXPECT_NEAR(out[0].weight, 4.0f / 9, 1e-6);
    // Nothing to follow: the root takes the vertex.
    const auto none = modelgen::NormalisedInfluences({{4, 0}});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].bone, 0);
    EXPECT_EQ(none[0].weight, 1);
}

TEST(SkinWriterTest, SkinnedMeshReadsBackAndBlendsLikeItsBones)
{
    // A strip of quads up a chain of six bones 10 apart, each ring of
    // vertices shared between two bones; with a palette of four the
    // strip needs more than one subset.
    std::vector<modelgen::SkeletonBone> bones;
    for (int i = 0; i < 6; ++i) {
        D3DXMATRIX local;
        if (i > 0)
            D3DXMatrixTranslation(&local, 0, 10, 0);
        bones.push_back({"b" + std::to_string(i), i - 1, local});
    }
    modelgen::SkinMesh mesh;
    for (int row = 0; row <= 10; ++row) {
        const float y = float(row) * 5;
        const int lower = std::min(row / 2, 5);
        const float share = row % 2 ? 0.5f : 1.0f;
        for (float x : {-2.f, 2.f}) {
            modelgen::SkinVertex v;
            v.position = {x, y, 0};
            v.normal = {0, 0, -1};
            v.influences = {{lower, share}};
            if (share < 1)
                v.influences.push_back({std::min(lower + 1, 5), 1 - share});
            mesh.vertices.push_back(v);
        }
    }
    for (std::uint32_t row = 0; row < 10; ++row) {
        const std::uint32_t a = row * 2;
        mesh.triangles.push_back({{a, a + 2, a + 3}, 0});
        mesh.triangles.push_back({{a, a + 3, a + 1}, 0});
    }
    mesh.materials = {{"skin.dds", 0, {1, 1, 1, 1}}};
    const auto bind = modelgen::BindWorld(bones);
    const auto bytes = modelgen::WriteSkinnedMsh(mesh, bind, 4);
    ASSERT_FALSE(bytes.empty());

    CHierarchy skeleton;
    skeleton.LoadFromMemory(modelgen::WriteSkeleton(bones));
    ASSERT_EQ(skeleton.GetBoneCount(), 6u);
    CMesh loaded;
    loaded.LoadFromMemory(bytes);
    ASSERT_EQ(loaded.GetPartCount(), 1u);
    ASSERT_EQ(loaded.GetPart(0).GetKind(), CMeshPart::kSkinned);
    auto& part = static_cast<CSkinnedMeshPart&>(loaded.GetPart(0));
    EXPECT_EQ(part.m_influences, 2u);
    EXPECT_EQ(part.m_vertexFormat, modelgen::kSkinVertexFormat);
    EXPECT_EQ(part.m_boneMap.size(), 6u);
    // Bounds of the strip.
    EXPECT_EQ(part.m_points[0], D3DXVECTOR3(-2, 0, 0));
    EXPECT_EQ(part.m_points[1], D3DXVECTOR3(2, 50, 0));
    ASSERT_GE(part.m_subsets.size(), 2u);
    std::uint32_t triangles = 0;
    for (const SSubset& s : part.m_subsets) {
        std::uint32_t used = 0;
        for (const std::int32_t b : s.bones)
            used += b >= 0;
        EXPECT_LE(used, 4u);
        triangles += s.triangleCount;
    }
    EXPECT_EQ(triangles, 20u);

    // A pose: every bone bent 30 degrees about z at its joint. Each vertex
    // lands where its bones carry it, whichever subset stores it.
    for (std::uint32_t b = 1; b < 6; ++b) {
        D3DXMATRIX bend, lift;
        D3DXMatrixRotationZ(&bend, D3DXToRadian(30));
        D3DXMatrixTranslation(&lift, 0, 10, 0);
        skeleton.GetBone(b).local = bend * lift;
    }
    skeleton.UpdateWorld(D3DXMATRIX());
    for (std::uint32_t s = 0; s < part.m_subsets.size(); ++s) {
        const SSubset& subset = part.m_subsets[s];
        for (std::uint32_t i = subset.lowestVertex; i < subset.lowestVertex + subset.vertexCount; ++i) {
            const ReadVertex v = ReadSkinVertex(part, i);
            float sum = 0;
            for (const auto& [slot, weight] : v.weights) {
                EXPECT_GE(weight, -1e-6f);
                EXPECT_LT(slot, subset.bones.size());
                EXPECT_GE(subset.bones[slot], 0);
                sum += weight;
            }
            EXPECT_NEAR(sum, 1, 1e-6);
            // The expected place: the stored bind position through each of
            // its original bones.
            const int row = int(std::lround(v.position.y / 5));
            const int lower = std::min(row / 2, 5);
            const float share = row % 2 ? 0.5f : 1.0f;
            D3DXVECTOR3 expected(0, 0, 0);
            for (const auto& [bone, weight] :
                 std::vector<std::pair<int, float>>{{lower, share}, {std::min(lower + 1, 5), 1 - share}}) {
                D3DXMATRIX inverse;
                D3DXMatrixInverse(&inverse, nullptr, &bind[std::size_t(bone)]);
                const D3DXMATRIX m = inverse * skeleton.GetBone(std::uint32_t(bone)).world;
                D3DXVECTOR3 t;
                D3DXVec3TransformCoord(&t, &v.position, &m);
                expected = expected + t * weight;
            }
            const D3DXVECTOR3 got = Blended(part, s, i, skeleton);
            EXPECT_NEAR(got.x, expected.x, 1e-3f) << i;
            EXPECT_NEAR(got.y, expected.y, 1e-3f) << i;
        }
    }
}

TEST(SkinWriterTest, VerticesOrTrianglesOutsideTheMeshWriteNothing)
{
    modelgen::SkinMesh badBone = TinySkinnedMesh();
    badBone.vertices[1].influences = {{2, 1}};
    EXPECT_TRUE(modelgen::WriteSkinnedMsh(badBone, TwoBoneBind()).empty());
    modelgen::SkinMesh badIndex = TinySkinnedMesh();
    badIndex.triangles[0].index[2] = 3;
    EXPECT_TRUE(modelgen::WriteSkinnedMsh(badIndex, TwoBoneBind()).empty());
    modelgen::SkinMesh badMaterial = TinySkinnedMesh();
    badMaterial.triangles[0].material = 1;
    EXPECT_TRUE(modelgen::WriteSkinnedMsh(badMaterial, TwoBoneBind()).empty());
}

namespace {

namespace fig = modelgen::figure;

// The body's surface as points with their outward normals, and a grid
// over it for nearest-point queries.
class BodyHull {
public:
    explicit BodyHull(const modelgen::SkinMesh& body)
    {
        for (const modelgen::SkinVertex& v : body.vertices) {
            const auto key = Cell(v.position);
            m_cells[key].push_back(m_points.size());
            m_points.push_back(v);
        }
    }
    // How far inside the body a point lies: the distance under the surface
    // of the body's nearest point, along its normal (0 when outside).
    float Depth(const D3DXVECTOR3& p) const
    {
        const auto [cx, cy, cz] = Cell(p);
        float best = 1e30f, depth = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = m_cells.find({cx + dx, cy + dy, cz + dz});
                    if (it == m_cells.end())
                        continue;
                    for (const std::size_t i : it->second) {
                        const modelgen::SkinVertex& q = m_points[i];
                        const D3DXVECTOR3 d = p - q.position;
                        const float distance = D3DXVec3LengthSq(&d);
                        if (distance < best) {
                            best = distance;
                            depth = -D3DXVec3Dot(&d, &q.normal);
                        }
                    }
                }
        return std::max(depth, 0.0f);
    }

private:
    static constexpr float kCell = 1.5f;
    static std::tuple<int, int, int> Cell(const D3DXVECTOR3& p)
    {
        return {int(std::floor(p.x / kCell)), int(std::floor(p.y / kCell)), int(std::floor(p.z / kCell))};
    }
    std::vector<modelgen::SkinVertex> m_points;
    std::map<std::tuple<int, int, int>, std::vector<std::size_t>> m_cells;
};

}  // namespace

TEST(FigureMeshTest, EveryItemReadsBackWithWeightsPalettesAndBoundsInTheFormatsLimits)
{
    for (const fig::WardrobeItem& item : fig::Wardrobe()) {
        SCOPED_TRACE(item.file);
        const fig::Skeleton& skeleton = fig::FigureSkeleton(item.man);
        const modelgen::SkinMesh built = fig::BuildPieces(skeleton, item.pieces, item.materials);
        ASSERT_FALSE(built.vertices.empty());
        CMesh mesh;
        mesh.LoadFromMemory(modelgen::WriteSkinnedMsh(built, skeleton.bind));
        ASSERT_EQ(mesh.GetPartCount(), 1u);
        const auto& part = static_cast<CSkinnedMeshPart&>(mesh.GetPart(0));
        ASSERT_EQ(part.GetKind(), CMeshPart::kSkinned);
        EXPECT_GE(part.m_influences, 2u);
        EXPECT_LE(part.m_influences, modelgen::kMaxInfluences);
        EXPECT_EQ(part.m_boneMap.size(), std::size_t(fig::kBoneCount));
        EXPECT_EQ(part.GetIndexCount(), built.triangles.size() * 3);
        for (std::uint32_t s = 0; s < part.m_subsets.size(); ++s) {
            const SSubset& subset = part.m_subsets[s];
            std::uint32_t used = 0;
            for (const std::int32_t b : subset.bones) {
                EXPECT_LT(b, fig::kBoneCount);
                used += b >= 0;
            }
            EXPECT_LE(used, modelgen::kMaxPaletteBones);
            for (std::uint32_t i = subset.lowestVertex; i < subset.lowestVertex + subset.vertexCount; ++i) {
                const ReadVertex v = ReadSkinVertex(part, i);
                float sum = 0;
                for (const auto& [slot, weight] : v.weights) {
                    ASSERT_LT(slot, subset.bones.size());
                    EXPECT_GE(subset.bones[slot], 0);
                    EXPECT_GE(weight, -1e-5f);
                    sum += weight;
                }
                EXPECT_NEAR(sum, 1.0f, 1e-5f);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE((&v.position.x)[k], (&part.m_points[0].x)[k]);
                    EXPECT_LE((&v.position.x)[k], (&part.m_points[1].x)[k]);
                }
            }
        }
    }
}

TEST(FigureMeshTest, GarmentsLieOverTheBodyAtTheBindPose)
{
    // Each piece of cloth against the parts of the bare body it covers: a
    // sleeve over the arm, a skirt over the trunk and the legs. (The
    // body's own parts overlap where they join, inside one another.)
    using fig::Region;
    const auto covered = [](Region r) -> std::vector<Region> {
        switch (r) {
        case Region::kSkirt: return {Region::kTrunk, Region::kLegs};
        case Region::kHands: return {Region::kHands, Region::kArms};
        case Region::kGlasses: return {Region::kHead};
        default: return {r};
        }
    };
    for (const bool man : {true, false}) {
        const fig::Skeleton& skeleton = fig::FigureSkeleton(man);
        std::map<Region, modelgen::SkinMesh> parts;
        for (const fig::Piece& piece : fig::BareBody())
            parts[piece.region] = fig::BuildPieces(skeleton, {piece}, {{}});
        std::map<Region, std::unique_ptr<BodyHull>> hulls;
        for (const Region r : {Region::kTrunk, Region::kArms, Region::kLegs, Region::kHead, Region::kNeck,
                               Region::kHands, Region::kFeet, Region::kSkirt, Region::kGlasses}) {
            modelgen::SkinMesh under;
            for (const Region part : covered(r))
                under.Append(parts[part]);
            hulls[r] = std::make_unique<BodyHull>(under);
        }
        for (const fig::WardrobeItem& item : fig::Wardrobe()) {
            if (item.man != man)
                continue;
            for (const fig::Piece& piece : item.pieces) {
                if (!item.cloth[piece.material])
                    continue;
                SCOPED_TRACE(item.file + " piece of region " + std::to_string(int(piece.region)));
                ASSERT_TRUE(hulls.count(piece.region));
                const modelgen::SkinMesh built = fig::BuildPieces(skeleton, {piece}, item.materials);
                float worst = 0;
                D3DXVECTOR3 where(0, 0, 0);
                for (const modelgen::SkinVertex& v : built.vertices) {
                    const float depth = hulls[piece.region]->Depth(v.position);
                    if (depth > worst) {
                        worst = depth;
                        where = v.position;
                    }
                }
                EXPECT_LT(worst, 0.1f) << "at " << where.x << ", " << where.y << ", " << where.z;
            }
        }
    }
}

TEST(FigureMeshTest, TheSkeletonsShareTheirBonesButNotTheirProportions)
{
    CHierarchy men, women;
    men.LoadFromMemory(modelgen::WriteSkeleton(fig::FigureSkeleton(true).bones));
    women.LoadFromMemory(modelgen::WriteSkeleton(fig::FigureSkeleton(false).bones));
    ASSERT_EQ(men.GetBoneCount(), kFigureBoneNames.size());
    ASSERT_EQ(women.GetBoneCount(), kFigureBoneNames.size());
    for (std::uint32_t b = 0; b < men.GetBoneCount(); ++b)
        EXPECT_EQ(men.GetBone(b).name, women.GetBone(b).name);
    for (const char* name : kFigureBoneNames)
        EXPECT_NE(men.FindBone(name), nullptr) << name;
    men.UpdateWorld(D3DXMATRIX());
    women.UpdateWorld(D3DXMATRIX());
    const auto at = [](CHierarchy& h, const char* bone) {
        const SBone& b = *h.FindBone(bone);
        return D3DXVECTOR3(b.world.m[3][0], b.world.m[3][1], b.world.m[3][2]);
    };
    // The root over the feet at the pelvis, unturned; the woman shorter, her
    // shoulders narrower and her hips wider for her size.
    for (CHierarchy* h : {&men, &women}) {
        EXPECT_EQ(at(*h, "Bip01"), at(*h, "Bip01_Pelvis"));
        EXPECT_GT(at(*h, "Bip01").y, 30);
        const SBone& root = *h->FindBone("Bip01");
        EXPECT_EQ(root.world.m[0][0], 1);
        EXPECT_EQ(root.world.m[1][1], 1);
        EXPECT_EQ(root.world.m[2][2], 1);
    }
    EXPECT_GT(at(men, "Bip01_Head").y, at(women, "Bip01_Head").y * 1.05f);
    const float manShoulders = at(men, "Bip01_L_UpperArm").x - at(men, "Bip01_R_UpperArm").x;
    const float womanShoulders = at(women, "Bip01_L_UpperArm").x - at(women, "Bip01_R_UpperArm").x;
    const float manHips = at(men, "Bip01_L_Thigh").x - at(men, "Bip01_R_Thigh").x;
    const float womanHips = at(women, "Bip01_L_Thigh").x - at(women, "Bip01_R_Thigh").x;
    EXPECT_GT(manShoulders / manHips, womanShoulders / womanHips * 1.15f);
    // Every bone but the root runs along its own x: towards its child for
    // the chains, so a body shape scaling y and z thickens a limb.
    for (const auto& [bone, child] : std::vector<std::pair<const char*, const char*>>{
             {"Bip01_L_UpperArm", "Bip01_L_Forearm"}, {"Bip01_R_Forearm", "Bip01_R_Hand"},
             {"Bip01_L_Thigh", "Bip01_L_Calf"}, {"Bip01_Spine", "Bip01_Spine1"}, {"Bip01_Neck", "Bip01_Head"}}) {
        for (CHierarchy* h : {&men, &women}) {
            const SBone& b = *h->FindBone(bone);
            D3DXVECTOR3 along = at(*h, child) - at(*h, bone);
            D3DXVec3Normalize(&along, &along);
            const D3DXVECTOR3 x(b.world.m[0][0], b.world.m[0][1], b.world.m[0][2]);
            EXPECT_GT(D3DXVec3Dot(&along, &x), 0.999f) << bone;
        }
    }
}
