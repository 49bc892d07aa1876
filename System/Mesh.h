/*
 * Meshes (".msh"): parts of three kinds (skinned, rigid, tree), each with
 * its vertex and index data, materials, subsets and bone lists. Loading
 * checks every count, size and index against the image and the part's own
 * arrays and rejects the mesh with CQelException rather than reading or
 * keeping anything outside them; texture names are cut to the 71 bytes a
 * material keeps. The geometry stays in memory as read, for the device
 * buffers and for CPU skinning. Materials are shared by every model of the
 * mesh: per-model changes go through material controllers.
 */
#pragma once

#include "System/ResourceMgr.h"
#include "System/TexController.h"

#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class CRenderState;
class CHierarchy;
class CHwVtxBufferD3D;
class CHwIdxBufferD3D;

inline constexpr std::uint32_t kMaterialBlend = 0x01;
inline constexpr std::uint32_t kMaterialAlphaTest = 0x02;
inline constexpr std::uint32_t kMaterialDepthBias = 0x04;
inline constexpr std::uint32_t kMaterialAdditive = 0x08;
inline constexpr std::uint32_t kMaterialTwoSided = 0x10;
inline constexpr std::uint32_t kMaterialLate = 0x20;
inline constexpr std::uint32_t kMaterialSpecial = 0x3F;
inline constexpr std::uint32_t kMaterialUVOffset = 0x10000;
inline constexpr std::uint32_t kMaterialAlphaFactor = 0x20000;
inline constexpr std::uint32_t kMaterialCopyFrameBuffer = 0x40000;
inline constexpr std::uint32_t kMaterialColourFactor = 0x80000;

struct SMaterial {
    static constexpr std::size_t kNameBytes = 71;

    SMaterial() = default;
    SMaterial(const SMaterial&) = delete;
    SMaterial& operator=(const SMaterial&) = delete;
    // The texture reference moves with the record.
    SMaterial(SMaterial&& other) noexcept;
    SMaterial& operator=(SMaterial&&) = delete;
    ~SMaterial();

    D3DMATERIAL9 material;
    TextureHandle texture = 0;  // one counted reference when not 0
    std::uint32_t flags = 0;
    std::uint32_t alphaFactor = 0;
    std::uint32_t colourFactor = 0;
    float uOffset = 0;
    float vOffset = 0;
    std::string textureName;
    std::vector<std::unique_ptr<CTexAnimList>> textureAnimations;
};

// The render settings of a model subset from its material's flags, over the
// drawable's defaults.
void ApplyMaterialFlags(std::uint32_t flags, CRenderState& state);

// "_TexAnimEx(name)time_loop.ext": the animation name, the frame time in
// milliseconds and the loop flag. False when a bracket or a separator is
// missing.
bool SplitTexAnimName(const std::string& textureName, std::string& animation, std::uint32_t& frameTime,
                      std::int32_t& loop);
// Makes the material's frame animation from its "_TexAnimEx" name with the
// ".an" file in this thread's texture folder; the material shows its first
// frame. Does nothing for a name that does not split.
void ParseTexAnimName(const std::string& textureName, SMaterial& material);

struct SSubset {
    std::uint32_t material = 0;
    std::uint32_t firstTriangle = 0;
    std::uint32_t triangleCount = 0;
    std::uint32_t lowestVertex = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::int32_t> bones;  // -1 for an empty slot
};

struct STreeNode {
    float box[6] = {};
    std::uint32_t children[8] = {};
    std::uint32_t firstEntry = 0;
    std::uint32_t entryCount = 0;  // not 0 marks a leaf
};

struct STreeTriangle {
    std::uint16_t index[3] = {};
    std::uint16_t subset = 0;
    std::uint32_t frameStamp = 0;
};

struct alignas(16) SOffsetMatrix {
    D3DXMATRIX m;
};

// Drawing goes through the render system and wants its device; a part
// without device buffers (no vertices) draws nothing. Bone numbers are
// checked against the skeleton at draw time: a subset whose bone is outside
// it is not drawn.
class CMeshPart {
public:
    enum Kind : std::uint32_t { kSkinned = 0, kRigid = 1, kTree = 2 };

    CMeshPart();
    virtual ~CMeshPart();
    virtual void DrawSubset(const CHierarchy& skeleton, std::uint32_t subset);
    // The subsets without special flags, each by its own first bone.
    virtual void DrawAll(const CHierarchy& skeleton);
    virtual void Prepare() {}
    virtual bool UpdateVisibility() { return true; }
    virtual bool GetSubsetCentre(D3DXVECTOR3& out, const CHierarchy& skeleton, std::uint32_t subset) const;
    void SetMaterial(SMaterial& material);
    void RestoreMaterial(SMaterial& material);
    // The device buffers from the kept vertex and index data.
    void CreateBuffers();
    Kind GetKind() const { return m_kind; }
    std::uint32_t GetVertexCount() const { return m_vertexStride ? std::uint32_t(m_vertices.size() / m_vertexStride) : 0; }
    std::uint32_t GetIndexCount() const { return std::uint32_t(m_indices.size() / m_indexSize); }
    std::uint32_t GetIndex(std::uint32_t i) const;

    Kind m_kind = kRigid;
    std::uint32_t m_vertexFormat = 0;
    std::uint32_t m_indexSize = 2;
    std::vector<std::uint8_t> m_indices;
    std::uint32_t m_vertexStride = 0;
    std::vector<std::uint8_t> m_vertices;
    D3DXVECTOR3 m_points[2];
    std::vector<SMaterial> m_materials;
    std::uint32_t m_influences = 0;
    std::uint32_t m_boneSlots = 0;
    std::vector<SSubset> m_subsets;
    std::vector<D3DXVECTOR3> m_centres;  // rigid and tree parts
    std::uint32_t m_boneMapLength = 0;
    std::unique_ptr<CHwVtxBufferD3D> m_vertexBuffer;
    std::unique_ptr<CHwIdxBufferD3D> m_indexBuffer;
    // Blending needs more matrices than the device offers.
    bool m_softwareProcessing = false;

protected:
    bool BindBuffers();
    // The subset's first bone's world matrix; null when it has none inside
    // the skeleton.
    const D3DXMATRIX* FirstBoneWorld(const CHierarchy& skeleton, std::uint32_t subset) const;
    void DrawSubsetTriangles(std::uint32_t subset);
};

class CSkinnedMeshPart : public CMeshPart {
public:
    void DrawSubset(const CHierarchy& skeleton, std::uint32_t subset) override;
    void DrawAll(const CHierarchy& skeleton) override;
    bool GetSubsetCentre(D3DXVECTOR3&, const CHierarchy&, std::uint32_t) const override { return false; }

    std::vector<std::uint32_t> m_boneMap;  // every entry below the matrix count
    std::vector<SOffsetMatrix> m_offsets;

private:
    void BeginSkin();
    void PaletteAndDraw(const CHierarchy& skeleton, std::uint32_t subset);
    void EndSkin();
};

class CTreeMeshPart : public CMeshPart {
public:
    // The subset number of a triangle outside every subset.
    static constexpr std::uint16_t kNoSubset = 0xFFFF;

    void Prepare() override;
    // Collects the triangles of the tree boxes inside the camera's view into
    // the index buffer, subset after subset.
    bool UpdateVisibility() override;

    std::uint32_t m_frameStamp = 0;
    std::vector<std::uint16_t> m_triangleNumbers;  // every one below the triangle count
    std::vector<STreeNode> m_nodes;                 // reached once each from node 0
    std::vector<STreeTriangle> m_triangles;
    std::vector<std::vector<std::uint16_t>> m_visible;
};

class CMesh : public IResource {
public:
    struct SSpecialSubset {
        CMeshPart* part;
        std::uint32_t subset;
    };

    CMesh();
    ~CMesh() override;
    void LoadFromMemory(std::span<const std::uint8_t> image) override;
    void PostLoad() override;

    std::uint32_t GetPartCount() const { return std::uint32_t(m_parts.size()); }
    CMeshPart& GetPart(std::uint32_t i) { return *m_parts[i]; }
    const std::vector<SSpecialSubset>& GetSpecialSubsets() const { return m_special; }
    std::uint32_t GetMaterialCount() const { return std::uint32_t(m_materials.size()); }
    // Null for an index beyond the list.
    SMaterial* GetMaterial(std::uint32_t index) const;

private:
    std::vector<std::unique_ptr<CMeshPart>> m_parts;
    std::vector<SSpecialSubset> m_special;
    std::vector<SMaterial*> m_materials;
};
