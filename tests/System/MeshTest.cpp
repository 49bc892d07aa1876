// Mesh images written field by field in the file layout; material flags,
// texture-animation names and the material controllers.
#include "System/Mesh.h"
#include "System/QelException.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "System/TexController.h"
#include "tests/System/SkeletonTestData.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace skeleton_test;

namespace {

// Describes one part for PutPart. The defaults give a valid rigid part with one triangle; a test
// changes single fields to get another kind or a broken image.
struct PartDesc {
    // 0 is a skinned part, 1 a rigid one and 2 a tree. It decides which blocks PutPart writes
    // after the subsets.
    std::uint32_t kind = 1;
    // 101 writes 16-bit indices; any other value makes PutPart write 32-bit ones.
    std::uint32_t indexFormat = 101;
    std::vector<std::uint32_t> indices{0, 1, 2};
    // Goes into the image as it is, while the vertex data keeps 12 bytes a vertex. A stride of 24
    // therefore disagrees with the 36 bytes of three vertices.
    std::uint32_t stride = 12;
    std::uint32_t vertexCount = 3;
    std::string textureName = "coat.dds";
    std::uint32_t flags = 0x03;
    std::uint32_t influences = 0;
    std::uint32_t subsetCount = 1;
    std::vector<std::int32_t> bones{1};   // bone slots of the one subset
    std::uint32_t material = 0;
    std::uint32_t triangleCount = 1;
    // Added to the true size of the subset block, so that a test can make the stored size lie.
    std::int32_t subsetBytesDelta = 0;
    // The entry count is written for every kind, the entries themselves for a skinned part alone.
    std::vector<std::uint32_t> boneMap{1, 0};
    std::uint32_t matrixCount = 2;
};

// The order of the writes is the file layout. The image has no offsets or tags to find a block by,
// so a field added, dropped or moved here shifts everything after it.
void PutPart(Bytes& b, const PartDesc& p)
{
    PutU32(b, p.kind == 0 ? 0x1006u : 0x002u);
    const std::uint32_t indexSize = p.indexFormat == 101 ? 2 : 4;
    // A size in bytes, not a count: three 16-bit indices are stored as 6.
    PutU32(b, std::uint32_t(p.indices.size()) * indexSize);
    PutU32(b, p.indexFormat);
    for (const std::uint32_t i : p.indices) {
        // Low byte first. The upper half of a 32-bit index is written as zero, so indices above
        // 65535 cannot be described.
        b.push_back(std::uint8_t(i));
        b.push_back(std::uint8_t(i >> 8));
        if (indexSize == 4) {
            b.push_back(0);
            b.push_back(0);
        }
    }
    PutU32(b, p.vertexCount * 12);  // vertex bytes
    PutU32(b, p.stride);
    for (std::uint32_t i = 0; i < p.vertexCount * 3; ++i)
        PutF32(b, float(i));
    // The part's two corner points, which the tests read back as m_points.
    for (const float v : {-1.f, -1.f, -1.f, 1.f, 1.f, 1.f})
        PutF32(b, v);
    PutU32(b, 1);  // one material
    // Four colours of four floats and the power make 17. Value 0 is the diffuse red and value 16
    // the power; the rest stay 0.
    for (int i = 0; i < 17; ++i)  // diffuse, ambient, specular, emissive, power
        PutF32(b, i == 0 ? 0.5f : (i == 16 ? 8.f : 0.f));
    PutText(b, p.textureName, 336);
    PutU32(b, p.flags);
    PutU32(b, p.kind);
    PutU32(b, p.influences);
    // 24 bytes for a subset's record and 4 for each bone slot, so the default part stores 28 and
    // the skinned one 32. The centres written further down are not counted in it.
    PutU32(b, std::uint32_t(p.subsetCount * (24 + 4 * p.bones.size()) + p.subsetBytesDelta));
    PutU32(b, p.subsetCount);
    // The blocks are not interleaved: first the records of all subsets, then all their bone slots,
    // then the centres.
    for (std::uint32_t s = 0; s < p.subsetCount; ++s)
        for (const std::uint32_t v : {p.material, 0u, p.triangleCount, 0u, p.vertexCount, 77u})
            PutU32(b, v);
    for (std::uint32_t s = 0; s < p.subsetCount; ++s)
        for (const std::int32_t bone : p.bones)
            PutU32(b, std::uint32_t(bone));
    // A skinned part has no centres in the file, so its next field follows the bone slots
    // directly.
    if (p.kind != 0)
        for (std::uint32_t s = 0; s < p.subsetCount; ++s)
            for (const float v : {1.f, 2.f, 3.f})
                PutF32(b, v);
    PutU32(b, std::uint32_t(p.boneMap.size()));
    // A tree stores its triangle numbers as 16-bit values and then its nodes. The last two values
    // of the node are where its entries start and how many it has: one, starting at 0.
    if (p.kind == 2) {
        PutU32(b, 1);           // one triangle number
        b.push_back(0);
        b.push_back(0);
        PutU32(b, 1);           // one node, a leaf holding it
        for (int i = 0; i < 6; ++i)
            PutF32(b, 0);
        for (int i = 0; i < 8; ++i)
            PutU32(b, 0);
        PutU32(b, 0);
        PutU32(b, 1);
    }
    if (p.kind == 0) {
        PutU32(b, p.matrixCount);
        // Matrix m is the identity with m as its x translation, which lets a test tell the two
        // apart.
        for (std::uint32_t m = 0; m < std::min(p.matrixCount, 2u); ++m)  // a larger count is a lie
            PutMatrix(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(m), 0, 0, 1});
        for (const std::uint32_t e : p.boneMap)
            PutU32(b, e);
    }
}

// A valid skinned part with two bone slots, the second of them -1. The texture name also asks for
// a frame animation named "fire" with 100 ms a frame, looping.
PartDesc SkinnedDesc()
{
    PartDesc s;
    s.kind = 0;
    s.stride = 12;
    s.textureName = "_TexAnimEx(fire)100_1.dds";
    s.flags = 0x08;
    s.influences = 2;
    s.bones = {0, -1};
    return s;
}

// The header is a 12-byte signature and a 4-byte part count, so the first part starts at byte 16.
Bytes Msh(const std::vector<PartDesc>& parts)
{
    Bytes b;
    PutText(b, "MSHSIGNATURE", 12);
    PutU32(b, std::uint32_t(parts.size()));
    for (const PartDesc& p : parts)
        PutPart(b, p);
    return b;
}

// Gives CRenderState an empty Draw, so that a test can create one and read its settings without
// drawing.
class RecordingState : public CRenderState {
public:
    void Draw() override {}
};

}  // namespace

TEST(MeshTest, ReadsARigidAndASkinnedPart)
{
    // The rigid part's 558 bytes are 12 for the format and index header, 6 of indices, 8 for the
    // vertex header, 36 of vertices, 24 of corner points, 4 for the material count, 408 for the
    // material, 16 for the four fields up to the subset count, 28 of subset block, 12 of centre
    // and 4 for the bone map's count.
    const Bytes image = Msh({PartDesc{}, SkinnedDesc()});
    // The rigid part takes 558 bytes; the skinned one has no centres but two
    // offset matrices and a two-entry bone map.
    ASSERT_EQ(image.size(), 16u + 558u + (12 + 6 + 8 + 36 + 24 + 4 + 408 + 16 + 32 + 4 + 4 + 128 + 8));
    CMesh mesh;
    mesh.LoadFromMemory(image);
    mesh.PostLoad();
    ASSERT_EQ(mesh.GetPartCount(), 2u);

    const CMeshPart& rigid = mesh.GetPart(0);
    EXPECT_EQ(rigid.GetKind(), CMeshPart::kRigid);
    EXPECT_EQ(rigid.m_vertexFormat, 0x002u);
    EXPECT_EQ(rigid.GetIndexCount(), 3u);
    EXPECT_EQ(rigid.GetIndex(2), 2u);
    EXPECT_EQ(rigid.GetVertexCount(), 3u);
    // This is the second corner point, not vertex 1, whose z would be 5.
    EXPECT_EQ(rigid.m_points[1].z, 1);
    ASSERT_EQ(rigid.m_materials.size(), 1u);
    EXPECT_EQ(rigid.m_materials[0].textureName, "coat.dds");
    EXPECT_EQ(rigid.m_materials[0].material.Diffuse.r, 0.5f);
    EXPECT_EQ(rigid.m_materials[0].material.Power, 8.f);
    EXPECT_EQ(rigid.m_materials[0].flags, 0x03u);
    EXPECT_EQ(rigid.m_materials[0].texture, 0u);  // no texture manager
    // The image holds no slot count; it follows from the size of the subset block: (28 - 24) / 4 =
    // 1 here and (32 - 24) / 4 = 2 for the skinned part.
    EXPECT_EQ(rigid.m_boneSlots, 1u);
    ASSERT_EQ(rigid.m_subsets.size(), 1u);
    EXPECT_EQ(rigid.m_subsets[0].vertexCount, 3u);
    EXPECT_EQ(rigid.m_subsets[0].bones, std::vector<std::int32_t>{1});
    ASSERT_EQ(rigid.m_centres.size(), 1u);
    EXPECT_EQ(rigid.m_centres[0].y, 2);

    // The cast is unchecked and relies on the second part having been written with kind 0.
    const auto& skin = static_cast<const CSkinnedMeshPart&>(mesh.GetPart(1));
    EXPECT_EQ(skin.GetKind(), CMeshPart::kSkinned);
    EXPECT_EQ(skin.m_influences, 2u);
    EXPECT_EQ(skin.m_boneSlots, 2u);
    EXPECT_EQ(skin.m_subsets[0].bones, (std::vector<std::int32_t>{0, -1}));
    EXPECT_TRUE(skin.m_centres.empty());
    EXPECT_EQ(skin.m_boneMap, (std::vector<std::uint32_t>{1, 0}));
    ASSERT_EQ(skin.m_offsets.size(), 2u);
    EXPECT_EQ(skin.m_offsets[1].m.m[3][0], 1);
    // The matrices must start on a 16-byte boundary, so a change of the container or its allocator
    // has to keep that alignment.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(skin.m_offsets.data()) % 16, 0u);
    // The animation list is made even without pictures to show.
    ASSERT_EQ(skin.m_materials[0].textureAnimations.size(), 1u);
    EXPECT_EQ(skin.m_materials[0].textureAnimations[0]->m_frameTime, 100u);
    EXPECT_TRUE(skin.m_materials[0].textureAnimations[0]->m_loop);

    // Both parts have blending flags, 0x03 and 0x08, and one subset each, which gives two entries.
    // The tree test below has flags 0 and gets none.
    ASSERT_EQ(mesh.GetSpecialSubsets().size(), 2u);
    EXPECT_EQ(mesh.GetSpecialSubsets()[1].part, &mesh.GetPart(1));
    EXPECT_EQ(mesh.GetMaterialCount(), 2u);
    // Material numbers run on from part to part: the rigid part has number 0, the skinned one
    // number 1. A number past the last gives null.
    EXPECT_EQ(mesh.GetMaterial(1), &mesh.GetPart(1).m_materials[0]);
    EXPECT_EQ(mesh.GetMaterial(2), nullptr);
}

TEST(MeshTest, TreePartBuildsItsTrianglesFromTheIndexData)
{
    PartDesc tree;
    tree.kind = 2;
    tree.flags = 0;
    CMesh mesh;
    mesh.LoadFromMemory(Msh({tree}));
    mesh.PostLoad();
    const auto& part = static_cast<const CTreeMeshPart&>(mesh.GetPart(0));
    ASSERT_EQ(part.m_triangles.size(), 1u);
    EXPECT_EQ(part.m_triangles[0].index[2], 2);
    EXPECT_EQ(part.m_nodes[0].entryCount, 1u);
    // Room for the three indices of the one triangle is set aside at load, while the list itself
    // is filled by UpdateVisibility.
    EXPECT_EQ(part.m_visible[0].capacity(), 3u);
    EXPECT_TRUE(mesh.GetSpecialSubsets().empty());
}

TEST(MeshTest, TreeLeavesNamingTrianglesOfNoSubsetGatherNothing)
{
    // The one leaf names triangle 0, which no subset holds: the part has no
    // subsets, or its one subset holds no triangles.
    for (const std::uint32_t subsets : {0u, 1u}) {
        PartDesc tree;
        tree.kind = 2;
        tree.flags = 0;
        tree.subsetCount = subsets;
        tree.triangleCount = 0;
        CMesh mesh;
        mesh.LoadFromMemory(Msh({tree}));
        mesh.PostLoad();
        // Not const as in the test above, because UpdateVisibility rewrites the subsets' counts
        // and the visible lists.
        auto& part = static_cast<CTreeMeshPart&>(mesh.GetPart(0));
        ASSERT_EQ(part.m_subsets.size(), subsets);
        EXPECT_TRUE(part.UpdateVisibility()) << subsets;
        // The image gave the subset three vertices, so a vertex count of 0 shows that the update
        // replaced the stored value.
        for (const SSubset& s : part.m_subsets) {
            EXPECT_EQ(s.triangleCount, 0u);
            EXPECT_EQ(s.vertexCount, 0u);
        }
        for (const auto& list : part.m_visible)
            EXPECT_TRUE(list.empty());
    }
}

TEST(MeshTest, RigidPartWithoutDataIsSixtyEightBytes)
{
    // A stride of 0 is accepted here because there are no vertex bytes to divide by it; with
    // vertex data the same stride is rejected. The signature shares just its first three letters
    // with the one Msh writes, and both must load.
    for (const std::uint8_t stride : {0, 12}) {
        const Bytes image = {
            'M', 'S', 'H', 0, 0, 0, 0, 0, 0, 0, 0, 0,  // signature
            1, 0, 0, 0,                                // one part
            2, 0, 0, 0,                                // vertex format: positions
            0, 0, 0, 0,                                // no index bytes
            101, 0, 0, 0,                              // 16-bit indices
            0, 0, 0, 0,                                // no vertex bytes
            stride, 0, 0, 0,                           // vertex stride
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // first point
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // second point
            0, 0, 0, 0,                                // no materials
            1, 0, 0, 0,                                // rigid
            0, 0, 0, 0,                                // no influences
            0, 0, 0, 0,                                // no subset bytes
            0, 0, 0, 0,                                // no subsets
            0, 0, 0, 0,                                // no bone map
        };
        ASSERT_EQ(image.size(), 16u + 68u);
        CMesh mesh;
        ASSERT_NO_THROW(mesh.LoadFromMemory(image)) << int(stride);
        mesh.PostLoad();
        ASSERT_EQ(mesh.GetPartCount(), 1u);
        CMeshPart& part = mesh.GetPart(0);
        EXPECT_EQ(part.GetKind(), CMeshPart::kRigid);
        EXPECT_EQ(part.m_vertexStride, stride);
        EXPECT_EQ(part.GetVertexCount(), 0u);
        EXPECT_EQ(part.GetIndexCount(), 0u);
        EXPECT_TRUE(part.m_materials.empty());
        EXPECT_TRUE(part.m_subsets.empty());
        EXPECT_TRUE(part.UpdateVisibility());
        EXPECT_EQ(mesh.GetMaterialCount(), 0u);

        // The last field is the bone map's count. It has to be present even when it is zero, so an
        // image one byte short is refused.
        CMesh cut;
        EXPECT_THROW(cut.LoadFromMemory(Bytes(image.begin(), image.end() - 1)), CQelException) << int(stride);
    }
}

namespace {

// Lets a test choose the caps. They take effect only where the code asks through the virtual
// GetCaps.
class ReportingRender : public CRenderSysD3D {
public:
    const SRenderCaps& GetCaps() const override { return m_reported; }
    SRenderCaps m_reported;
};

}  // namespace

TEST(MeshTest, SoftwareProcessingFollowsTheCapsTheRenderSystemReports)
{
    // Software processing is expected when the device has hardware processing and the part has
    // more influences than the limit: 5 against 4 needs it, 2 against 2 does not. With a limit of
    // 0 a single influence is enough, while a part with none stays in hardware.
    const struct {
        bool hardwareTnL;
        std::uint32_t limit, influences, kind;
        bool software;
    } cases[] = {
        {true, 0, 2, 0, true},
        {false, 0, 2, 0, false},  // no hardware processing to fall back from
        {true, 4, 2, 0, false},
        {true, 2, 2, 0, false},
        {true, 4, 5, 0, true},
        {true, 0, 3, 1, true},  // a rigid part too
        {true, 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        // The mesh is never handed this object; its existence is enough for the mesh to find it.
        // It must therefore live through the load, and it is gone again before the check after the
        // loop.
        ReportingRender render;
        render.m_reported.hardwareTnL = c.hardwareTnL;
        render.m_reported.vertexProcessingLimit = c.limit;
        PartDesc p = c.kind == 0 ? SkinnedDesc() : PartDesc{};
        p.influences = c.influences;
        CMesh mesh;
        mesh.LoadFromMemory(Msh({p}));
        mesh.PostLoad();
        EXPECT_EQ(mesh.GetPart(0).m_softwareProcessing, c.software)
            << c.hardwareTnL << " " << c.limit << " " << c.influences << " " << c.kind;
    }
    // No render system, no device to process anything with.
    CMesh mesh;
    mesh.LoadFromMemory(Msh({SkinnedDesc()}));
    mesh.PostLoad();
    EXPECT_FALSE(mesh.GetPart(0).m_softwareProcessing);
}

TEST(MeshTest, LongTextureNameIsCut)
{
    PartDesc p;
    // Fills the whole 336-byte field, leaving no NUL to end the name, so the reader has to stop by
    // its own limit, which keeps 71 characters.
    p.textureName = std::string(336, 'x');
    CMesh mesh;
    mesh.LoadFromMemory(Msh({p}));
    EXPECT_EQ(mesh.GetPart(0).m_materials[0].textureName, std::string(71, 'x'));
}

TEST(MeshTest, BadImagesAreRejected)
{
    // Builds an image from the valid rigid part with one change, so the change is the sole reason
    // for a refusal.
    const auto with = [](auto change) {
        PartDesc p;
        change(p);
        return Msh({p});
    };
    // The same from the skinned part, since matrices and bone map entries are written for that
    // kind alone.
    const auto skinWith = [](auto change) {
        PartDesc p = SkinnedDesc();
        change(p);
        return Msh({p});
    };
    const Bytes good = Msh({PartDesc{}});
    Bytes countBeyond = good;
    // Byte 12 is the low byte of the part count, so the header now claims nine parts where one
    // follows.
    countBeyond[12] = 9;
    // The sizes disagree in small ways: 36 vertex bytes against a stride of 24, or a subset block
    // of 30 bytes where 28 are due. With two matrices, map entry 2 is the first one outside.
    // 0x7FFFFFF matrices of 64 bytes come to almost 8 GB, more than a 32-bit byte count can hold,
    // so the count has to be checked without such a product wrapping.
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"truncated header", Bytes(good.begin(), good.begin() + 15)},
        {"truncated part", Bytes(good.begin(), good.end() - 1)},
        {"parts beyond the data", countBeyond},
        {"stride 0", with([](PartDesc& p) { p.stride = 0; })},
        {"vertex bytes not a multiple of the stride", with([](PartDesc& p) { p.stride = 24; })},
        {"no subsets but a subset block", with([](PartDesc& p) { p.subsetCount = 0; p.subsetBytesDelta = 28; })},
        {"subset block not a whole record", with([](PartDesc& p) { p.subsetBytesDelta = 2; })},
        {"material index outside", with([](PartDesc& p) { p.material = 1; })},
        {"triangles outside", with([](PartDesc& p) { p.triangleCount = 2; })},
        {"vertex index outside", with([](PartDesc& p) { p.indices = {0, 1, 3}; })},
        {"broken triangle", with([](PartDesc& p) { p.indices = {0, 1}; })},
        {"unknown kind", with([](PartDesc& p) { p.kind = 3; })},
        {"tree with 32-bit indices", with([](PartDesc& p) { p.kind = 2; p.indexFormat = 102; })},
        {"bone map outside the matrices", skinWith([](PartDesc& p) { p.boneMap = {0, 2}; })},
        {"offset matrices beyond the data", skinWith([](PartDesc& p) { p.matrixCount = 0x7FFFFFF; })},
        {"tree with more subsets than its triangles can name",
         with([](PartDesc& p) { p.kind = 2; p.subsetCount = 0xFFFF; })},
    };
    for (const auto& c : cases) {
        CMesh mesh;
        // The refusal must come from LoadFromMemory itself; PostLoad is not reached with a bad
        // image.
        EXPECT_THROW(mesh.LoadFromMemory(c.image), CQelException) << c.what;
    }
}

TEST(MeshTest, MaterialFlagsChooseBucketAndSettings)
{
    // Flags combine by bits: 0x01 blends, 0x02 tests alpha, 0x04 sets the depth bias, 0x08 adds,
    // 0x10 turns culling off and 0x20 draws late. 0x29 is 0x20 + 0x08 + 0x01: the additive
    // destination replaces the blend's, and the bucket is 3 instead of 2.
    const struct {
        std::uint32_t flags;
        std::int32_t bucket, src, dest, compare;
        std::uint32_t ref, bias;
        std::int32_t cull;
    } cases[] = {
        {0x00, 0, kBlendOne, kBlendZero, kCmpAlways, 0, 0, kCullCCW},
        {0x01, 2, kBlendSrcAlpha, kBlendInvSrcAlpha, kCmpAlways, 0, 0, kCullCCW},
        {0x08, 2, kBlendSrcAlpha, kBlendOne, kCmpAlways, 0, 0, kCullCCW},
        // The alpha test wins the bucket; the blend is kept.
        {0x03, 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kCmpGreater, 160, 0, kCullCCW},
        {0x04, 0, kBlendOne, kBlendZero, kCmpAlways, 0, 1, kCullCCW},
        {0x10, 0, kBlendOne, kBlendZero, kCmpAlways, 0, 0, kCullNone},
        // Additive after blend; late wins the bucket.
        {0x29, 3, kBlendSrcAlpha, kBlendOne, kCmpAlways, 0, 0, kCullCCW},
    };
    for (const auto& c : cases) {
        // A new state for each case, so no setting carries over from the flags before.
        RecordingState s;
        ApplyMaterialFlags(c.flags, s);
        EXPECT_EQ(s.m_bucket, c.bucket) << c.flags;
        EXPECT_EQ(s.m_blendSrc, c.src) << c.flags;
        EXPECT_EQ(s.m_blendDest, c.dest) << c.flags;
        EXPECT_EQ(s.m_alphaCompare, c.compare) << c.flags;
        EXPECT_EQ(s.m_alphaRef, c.ref) << c.flags;
        EXPECT_EQ(s.m_depthBias, c.bias) << c.flags;
        EXPECT_EQ(s.m_cull, c.cull) << c.flags;
    }
}

TEST(MeshTest, TexAnimNames)
{
    // The form is _TexAnimEx(name)time_loop and then a separator. The prefix matches in either
    // case, and a dot may stand in for the underscore between time and loop flag. A missing
    // bracket or a missing final separator makes the split fail.
    const struct {
        const char* name;
        bool ok;
        const char* animation;
        std::uint32_t time;
        std::int32_t loop;
    } cases[] = {
        {"_TexAnimEx(fire)100_1.dds", true, "fire", 100, 1},
        {"_texanimex(water)40_0.tga", true, "water", 40, 0},
        {"_TexAnimEx(fire)100.1.dds", true, "fire", 100, 1},
        {"_TexAnimEx(fire)100_1", false, "", 0, 0},   // no separator after the loop flag
        {"_TexAnimEx(fire100_1.dds", false, "", 0, 0},
        {"_TexAnimExfire)100_1.dds", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        std::string animation;
        std::uint32_t time = 0;
        std::int32_t loop = 0;
        ASSERT_EQ(SplitTexAnimName(c.name, animation, time, loop), c.ok) << c.name;
        // After a failed split the outputs are not looked at, so callers should not count on their
        // values.
        if (!c.ok)
            continue;
        EXPECT_EQ(animation, c.animation) << c.name;
        EXPECT_EQ(time, c.time) << c.name;
        EXPECT_EQ(loop, c.loop) << c.name;
    }
}

TEST(TexControllerTest, SwapAndScrollStayWithTheirInstance)
{
    SMaterial shared;
    shared.texture = 0;  // no texture manager: handles are plain numbers here
    CTexSwapController swap(&shared, 42);
    EXPECT_EQ(swap.GetKind(), 0u);
    swap.Begin();
    EXPECT_EQ(shared.texture, 42u);
    swap.End();
    EXPECT_EQ(shared.texture, 0u);
    // The controller still holds its own texture after End, so the next Begin can put it in again.
    EXPECT_EQ(swap.m_texture, 42u);

    // The speeds are in units per second: 1000 ms move u by 1 and v by -0.5.
    CTexScrollController scroll(&shared, 1, -0.5f);
    scroll.Advance(1000);
    EXPECT_NEAR(scroll.m_uOffset, 1, 1e-5f);
    EXPECT_NEAR(scroll.m_vOffset, -0.5f, 1e-5f);
    // The offset reaches the shared material between Begin and End alone. Advance changes nothing
    // but the controller, so a draw outside the pair would not scroll.
    scroll.Begin();
    EXPECT_TRUE(shared.flags & kMaterialUVOffset);
    EXPECT_NEAR(shared.uOffset, 1, 1e-5f);
    scroll.End();
    // Another model of the mesh draws with the mesh's own offsets.
    EXPECT_FALSE(shared.flags & kMaterialUVOffset);
    EXPECT_EQ(shared.uOffset, 0);

    // Offsets wrap by 16 and keep their sign. 15.9 + 1 * 0.2 = 16.1 becomes 0.1, and below, -15.9
    // - 0.5 * 0.4 = -16.1 becomes -0.1.
    scroll.m_uOffset = 15.9f;
    scroll.Advance(200);  // 16.1: back to just above 0
    EXPECT_NEAR(scroll.m_uOffset, 0.1f, 1e-4f);
    scroll.m_vOffset = -15.9f;
    scroll.Advance(400);
    EXPECT_NEAR(scroll.m_vOffset, -0.1f, 1e-4f);  // -16.1: back to just below 0
}

TEST(TexControllerTest, FrameAnimationStepsOncePerDrawAndEndsOrLoops)
{
    for (const bool loop : {false, true}) {
        CTexAnimList list(100, loop);
        list.m_frames = {11, 12, 13};
        SMaterial shared;
        shared.texture = 0;
        // Takes the list by pointer, so the list is declared first and outlives the controller.
        CTexFrameController ctl(&shared, &list);
        // A frame whose 100 ms are up is drawn once more, and the next draw shows its successor:
        // 11 is due at 1100 but 12 appears at 1150. The gap up to 1300 is 200 ms long and still
        // moves on by one frame, to 13 at 1400. After 13 a looping list returns to 11, while the
        // other stays on 13.
        const std::vector<std::pair<std::uint32_t, TextureHandle>> draws = {
            {1000, 11}, {1050, 11}, {1100, 11}, {1150, 12}, {1300, 12}, {1400, 13}, {1500, loop ? 11u : 13u},
            {1600, loop ? 12u : 13u},
        };
        for (const auto& [now, shown] : draws) {
            ctl.BeginAt(now);
            EXPECT_EQ(shared.texture, shown) << now << " loop " << loop;
            // End puts the material's own texture back after every draw, so the frame position has
            // to live outside the shared material.
            ctl.End();
            EXPECT_EQ(shared.texture, 0u);
        }
        list.m_frames.clear();  // plain numbers, nothing to release
    }
}
