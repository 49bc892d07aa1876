/*
 * Reads mesh parts from a byte image, checks them, builds their device buffers and draws them
 * along a skeleton. CMesh::LoadFromMemory parses every part and then loads the textures; PostLoad
 * must follow, since it gathers the special subsets and the materials, prepares the parts and
 * creates the buffers. Drawing a subset binds the buffers, sets the matrices of its bones and puts
 * the draw call between SetMaterial and RestoreMaterial. A tree part also has UpdateVisibility,
 * which rewrites the index buffer and the subset ranges that the next draw uses. Subset, index and
 * tree ranges are checked while reading, so the drawing code uses them unchecked; bone numbers are
 * checked at each draw.
 */
#include "System/Mesh.h"

#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/HwBufferMgrD3D.h"
#include "System/QelException.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"

#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

// Four colours of 16 bytes, the power (4), the name field (336) and the flags (4): 64 + 4 + 336 +
// 4 = 408.
constexpr std::size_t kMaterialRecordBytes = 408;
constexpr std::size_t kTextureNameField = 336;
constexpr std::uint32_t kIndex16 = 101;

// Throws unless `count` items still fit in the unread data. It runs before the vectors are sized,
// so a corrupt count ends in an error and not in a huge allocation. The product is taken in 64
// bits because a 32-bit count times 408 could wrap.
void Need(const ByteReader& in, std::uint64_t count, std::uint64_t itemBytes, const char* what)
{
    if (count * itemBytes > in.Remaining())
        THROW_ERROR("mesh %s beyond the data: ", what);
}

void ReadColour(ByteReader& in, D3DCOLORVALUE& c)
{
    in.ReadF32(c.r);
    in.ReadF32(c.g);
    in.ReadF32(c.b);
    in.ReadF32(c.a);
}

void LoadTexture(SMaterial& m)
{
    const std::string& name = m.textureName;
    if (name.empty())
        return;
    // A leading underscore marks a name that is not a file: the animation form is parsed for its
    // frames, and other such names load nothing.
    if (name[0] == '_') {
        if (strncasecmp(name.c_str(), "_TexAnimEx", 10) == 0)
            ParseTexAnimName(name, m);
        return;
    }
    if (CTextureMgr* const textures = CTextureMgr::GetInstance())
        m.texture = textures->Load(CurrentTextureFolder() + name, 1, true, false);
}

void ReadMaterial(ByteReader& in, SMaterial& m)
{
    ReadColour(in, m.material.Diffuse);
    ReadColour(in, m.material.Ambient);
    ReadColour(in, m.material.Specular);
    ReadColour(in, m.material.Emissive);
    in.ReadF32(m.material.Power);
    std::string name;
    in.ReadFixedString(name, kTextureNameField);
    // The field may hold more than a material keeps; the cut falls on a character boundary so no
    // double-byte character is split.
    m.textureName = std::string(gbk::CutAt(name, SMaterial::kNameBytes));
    in.ReadU32(m.flags);
}

// The object made here must match the kind, because ReadPart later casts the part to its tree or
// skinned type on the strength of the kind alone.
std::unique_ptr<CMeshPart> MakePart(std::uint32_t kind)
{
    switch (kind) {
    case CMeshPart::kSkinned:
        return std::make_unique<CSkinnedMeshPart>();
    case CMeshPart::kRigid:
        return std::make_unique<CMeshPart>();
    case CMeshPart::kTree:
        return std::make_unique<CTreeMeshPart>();
    default:
        THROW_ERROR("mesh part of unknown kind %u: ", kind);
    }
}

// Reads one part in file order and throws on the first inconsistency, so a returned part is
// complete. Each size is checked against the remaining data before its vector is allocated.
// Textures are left to the caller.
std::unique_ptr<CMeshPart> ReadPart(ByteReader& in)
{
    std::uint32_t format = 0, indexBytes = 0, indexFormat = 0;
    in.ReadU32(format);
    in.ReadU32(indexBytes);
    in.ReadU32(indexFormat);
    if (!in.Ok())
        THROW_ERROR("mesh part header truncated: ");
    Need(in, indexBytes, 1, "indices");
    const std::uint32_t indexSize = indexFormat == kIndex16 ? 2 : 4;
    // With 16-bit indices, 12 bytes are 6 indices or 2 triangles; 8 bytes are 4 indices and are
    // refused.
    if (indexBytes % indexSize != 0 || (indexBytes / indexSize) % 3 != 0)
        THROW_ERROR("mesh index data of %u bytes is not whole triangles: ", indexBytes);
    std::vector<std::uint8_t> indices(indexBytes);
    in.ReadBytes(indices.data(), indices.size());

    std::uint32_t vertexBytes = 0, stride = 0;
    in.ReadU32(vertexBytes);
    in.ReadU32(stride);
    if (!in.Ok())
        THROW_ERROR("mesh vertex header truncated: ");
    Need(in, vertexBytes, 1, "vertices");
    // A part without vertices may leave its stride 0.
    if ((stride == 0 && vertexBytes != 0) || (stride != 0 && vertexBytes % stride != 0))
        THROW_ERROR("mesh vertex data of %u bytes does not fit a stride of %u: ", vertexBytes, stride);
    std::vector<std::uint8_t> vertices(vertexBytes);
    in.ReadBytes(vertices.data(), vertices.size());

    D3DXVECTOR3 points[2];
    for (D3DXVECTOR3& p : points) {
        in.ReadF32(p.x);
        in.ReadF32(p.y);
        in.ReadF32(p.z);
    }
    std::uint32_t materialCount = 0;
    in.ReadU32(materialCount);
    if (!in.Ok())
        THROW_ERROR("mesh part truncated: ");
    Need(in, materialCount, kMaterialRecordBytes, "materials");
    std::vector<SMaterial> materials(materialCount);
    for (SMaterial& m : materials)
        ReadMaterial(in, m);

    std::uint32_t kind = 0, influences = 0, subsetBytes = 0, subsetCount = 0;
    in.ReadU32(kind);
    in.ReadU32(influences);
    in.ReadU32(subsetBytes);
    in.ReadU32(subsetCount);
    if (!in.Ok())
        THROW_ERROR("mesh part truncated: ");
    std::unique_ptr<CMeshPart> part = MakePart(kind);
    // STreeTriangle keeps its indices in 16 bits and UpdateVisibility writes two bytes for each,
    // so wider indices would be cut.
    if (kind == CMeshPart::kTree && indexSize != 2)
        THROW_ERROR("tree mesh part without 16-bit indices: ");
    // Each tree triangle names its subset in 16 bits, with kNoSubset kept for triangles without
    // one, so no real subset may have that number.
    if (kind == CMeshPart::kTree && subsetCount >= CTreeMeshPart::kNoSubset)
        THROW_ERROR("tree mesh part with %u subsets, more than its triangles can name: ", subsetCount);
    Need(in, subsetBytes, 1, "subsets");
    std::uint32_t slots = 0;
    if (subsetCount == 0) {
        if (subsetBytes != 0)
            THROW_ERROR("mesh subset block without subsets: ");
    } else {
        // A subset takes six 32-bit fields (24 bytes) plus 4 bytes for each bone slot, and all
        // subsets of a part have the same number of slots. A block of 96 bytes for 3 subsets gives
        // 32 bytes each, so (32 - 24) / 4 = 2 slots.
        const std::uint32_t perSubset = subsetBytes / subsetCount;
        if (subsetBytes % subsetCount != 0 || perSubset < 24 || (perSubset - 24) % 4 != 0)
            THROW_ERROR("mesh subset block of %u bytes for %u subsets: ", subsetBytes, subsetCount);
        slots = (perSubset - 24) / 4;
    }

    // Filled in before the checks below, because GetIndex works on the part's own index data and
    // index size.
    part->m_kind = static_cast<CMeshPart::Kind>(kind);
    part->m_vertexFormat = format;
    part->m_indexSize = indexSize;
    part->m_indices = std::move(indices);
    part->m_vertexStride = stride;
    part->m_vertices = std::move(vertices);
    part->m_points[0] = points[0];
    part->m_points[1] = points[1];
    part->m_materials = std::move(materials);
    part->m_influences = influences;
    part->m_boneSlots = slots;

    const std::uint32_t triangles = part->GetIndexCount() / 3;
    const std::uint32_t vertexCount = part->GetVertexCount();
    // Tree parts copy these indices and skinned and rigid parts hand them to the device as they
    // are, so this is the one place where an index past the vertices is caught.
    for (std::uint32_t i = 0; i < part->GetIndexCount(); ++i)
        if (part->GetIndex(i) >= vertexCount)
            THROW_ERROR("mesh index %u outside the vertices: ", part->GetIndex(i));

    part->m_subsets.resize(subsetCount);
    for (SSubset& s : part->m_subsets) {
        std::uint32_t ignored = 0;
        in.ReadU32(s.material);
        in.ReadU32(s.firstTriangle);
        in.ReadU32(s.triangleCount);
        in.ReadU32(s.lowestVertex);
        in.ReadU32(s.vertexCount);
        in.ReadU32(ignored);
        // The counts are compared by subtraction because a sum could wrap: a first triangle of 10
        // with a count of 4294967288 adds up to 2 in 32 bits and would pass. The test before each
        // subtraction keeps it from going below zero.
        if (s.material >= materialCount || s.firstTriangle > triangles ||
            s.triangleCount > triangles - s.firstTriangle || s.lowestVertex > vertexCount ||
            s.vertexCount > vertexCount - s.lowestVertex)
            THROW_ERROR("mesh subset outside its part: ");
    }
    // The bone lists follow the fixed fields of all subsets, not each subset's own, hence the
    // second loop. Their values are stored unchecked, because the skeleton is known only when
    // drawing; a negative one marks an empty slot.
    for (SSubset& s : part->m_subsets) {
        s.bones.resize(slots);
        for (std::int32_t& b : s.bones)
            in.ReadI32(b);
    }
    // Skinned parts carry no centres in the data, so GetSubsetCentre returns false for them.
    if (kind != CMeshPart::kSkinned) {
        Need(in, subsetCount, 12, "subset centres");
        part->m_centres.resize(subsetCount);
        for (D3DXVECTOR3& c : part->m_centres) {
            in.ReadF32(c.x);
            in.ReadF32(c.y);
            in.ReadF32(c.z);
        }
    }
    // Present for every kind of part, though only a skinned part is followed by the map itself.
    in.ReadU32(part->m_boneMapLength);
    if (!in.Ok())
        THROW_ERROR("mesh part truncated: ");

    if (kind == CMeshPart::kTree) {
        auto& tree = static_cast<CTreeMeshPart&>(*part);
        std::uint32_t entries = 0, nodes = 0;
        in.ReadU32(entries);
        Need(in, entries, 2, "tree entries");
        tree.m_triangleNumbers.resize(entries);
        for (std::uint16_t& t : tree.m_triangleNumbers) {
            in.ReadU16(t);
            // UpdateVisibility uses these numbers to index the triangle list directly.
            if (t >= triangles)
                THROW_ERROR("tree entry outside the triangles: ");
        }
        in.ReadU32(nodes);
        // The visibility walk starts at node 0, so a tree needs at least one node.
        if (!in.Ok() || nodes == 0)
            THROW_ERROR("tree mesh part without nodes: ");
        Need(in, nodes, 64, "tree nodes");
        tree.m_nodes.resize(nodes);
        for (STreeNode& n : tree.m_nodes) {
            for (float& f : n.box)
                in.ReadF32(f);
            // Child 0 means no child: node 0 is the root and cannot be below another node.
            for (std::uint32_t& c : n.children) {
                in.ReadU32(c);
                if (c >= nodes)
                    THROW_ERROR("tree child outside the nodes: ");
            }
            in.ReadU32(n.firstEntry);
            in.ReadU32(n.entryCount);
            // Same form as the subset check, so firstEntry + entryCount cannot wrap in the walk.
            if (n.firstEntry > entries || n.entryCount > entries - n.firstEntry)
                THROW_ERROR("tree leaf outside the entries: ");
        }
        // Every node is reached at most once, so a visit always ends.
        std::vector<bool> seen(nodes, false);
        std::vector<std::uint32_t> stack{0};
        seen[0] = true;
        while (!stack.empty()) {
            const STreeNode& n = tree.m_nodes[stack.back()];
            stack.pop_back();
            // A node with entries is a leaf and its children are not followed, which matches
            // UpdateVisibility. Both walks must keep the same rule, or this check would no longer
            // cover the links that are used.
            if (n.entryCount != 0)
                continue;
            for (const std::uint32_t c : n.children) {
                if (c == 0)
                    continue;
                // This refuses a node with two parents as well as a true loop, since either would
                // reach it twice.
                if (seen[c])
                    THROW_ERROR("tree nodes form a loop: ");
                seen[c] = true;
                stack.push_back(c);
            }
        }
    }
    if (kind == CMeshPart::kSkinned) {
        auto& skin = static_cast<CSkinnedMeshPart&>(*part);
        std::uint32_t matrices = 0;
        in.ReadU32(matrices);
        Need(in, matrices, 64, "offset matrices");
        skin.m_offsets.resize(matrices);
        for (SOffsetMatrix& o : skin.m_offsets)
            for (auto& row : o.m.m)
                for (float& f : row)
                    in.ReadF32(f);
        Need(in, skin.m_boneMapLength, 4, "bone map");
        skin.m_boneMap.resize(skin.m_boneMapLength);
        for (std::uint32_t& b : skin.m_boneMap) {
            in.ReadU32(b);
            // The map is indexed by skeleton bone and yields an offset matrix; with this check
            // PaletteAndDraw can use an entry without testing it again.
            if (b >= matrices)
                THROW_ERROR("bone map entry outside the offset matrices: ");
        }
    }
    // Catches data that ran out in the tree or skin block, where most reads are not tested one by
    // one.
    if (!in.Ok())
        THROW_ERROR("mesh part truncated: ");
    return part;
}

}  // namespace

// The texture reference passes to the new object. The source is left with 0, so its destructor
// releases nothing and the reference is given back once.
SMaterial::SMaterial(SMaterial&& o) noexcept
    : material(o.material), texture(std::exchange(o.texture, 0)), flags(o.flags), alphaFactor(o.alphaFactor),
      colourFactor(o.colourFactor), uOffset(o.uOffset), vOffset(o.vOffset), textureName(std::move(o.textureName)),
      textureAnimations(std::move(o.textureAnimations))
{
}

// Gives back the one reference the material holds. If the texture manager is already gone, there
// is nothing to release it through.
SMaterial::~SMaterial()
{
    if (texture != 0)
        if (CTextureMgr* const textures = CTextureMgr::GetInstance())
            textures->Release(texture);
}

// Translates material flags into render state. The order matters because later flags overwrite
// earlier ones: blend with additive ends with the destination factor kBlendOne, blend with alpha
// test keeps the blend factors but moves to bucket 1, and the late flag puts any material in
// bucket 3. State that no flag names is left as it came.
void ApplyMaterialFlags(std::uint32_t flags, CRenderState& state)
{
    if (flags & kMaterialBlend) {
        state.m_blendSrc = kBlendSrcAlpha;
        state.m_blendDest = kBlendInvSrcAlpha;
        state.m_bucket = 2;
    }
    if (flags & kMaterialAdditive) {
        state.m_blendSrc = kBlendSrcAlpha;
        state.m_blendDest = kBlendOne;
        state.m_bucket = 2;
    }
    if (flags & kMaterialAlphaTest) {
        state.m_alphaCompare = kCmpGreater;
        state.m_alphaRef = 160;
        state.m_bucket = 1;
    }
    if (flags & kMaterialDepthBias)
        state.SetDepthBias(1);
    if (flags & kMaterialTwoSided)
        state.m_cull = kCullNone;
    if (flags & kMaterialLate)
        state.m_bucket = 3;
}

// Takes apart names such as "_TexAnimEx(fire)100_1.tga": the animation is "fire", the frame time
// 100 and the loop value 1. Returns false when the brackets or one of the two fields are missing;
// `animation` may then be changed already, while `frameTime` and `loop` are not.
bool SplitTexAnimName(const std::string& name, std::string& animation, std::uint32_t& frameTime,
                      std::int32_t& loop)
{
    const auto open = name.find('(');
    const auto close = open == std::string::npos ? std::string::npos : name.find(')', open + 1);
    if (close == std::string::npos)
        return false;
    animation = name.substr(open + 1, close - open - 1);
    std::size_t pos = close + 1;
    // A field ends at the next underscore, or at the next dot if no underscore is left. In the
    // example "100" ends at the underscore and "1" at the dot. `pos` moves past the separator,
    // ready for the next field.
    const auto field = [&](std::string& out) {
        std::size_t end = name.find('_', pos);
        if (end == std::string::npos)
            end = name.find('.', pos);
        if (end == std::string::npos)
            return false;
        out = name.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string time, loopText;
    if (!field(time) || !field(loopText))
        return false;
    // Text without leading digits converts to 0 and is not refused.
    frameTime = static_cast<std::uint32_t>(std::strtoul(time.c_str(), nullptr, 10));
    loop = static_cast<std::int32_t>(std::strtol(loopText.c_str(), nullptr, 10));
    return true;
}

// Adds an animation to the material and shows its first frame as the texture. A name that does not
// split leaves the material as it was; an animation without frames is still added, but the texture
// is kept.
void ParseTexAnimName(const std::string& textureName, SMaterial& material)
{
    std::string animation;
    std::uint32_t frameTime = 0;
    std::int32_t loop = 0;
    if (!SplitTexAnimName(textureName, animation, frameTime, loop))
        return;
    // Just the value 1 counts as true here; 0, 2 or -1 all give false.
    auto list = std::make_unique<CTexAnimList>(frameTime, loop == 1);
    CTextureMgr* const textures = CTextureMgr::GetInstance();
    if (textures)
        textures->LoadAnimation(CurrentTextureFolder() + animation + ".an", &list->m_frames, 1, true);
    if (!list->m_frames.empty() && textures) {
        // The material is about to point elsewhere, so the reference it held is given back first.
        if (material.texture != 0)
            textures->Release(material.texture);
        material.texture = list->m_frames.front();
        // The material needs a reference of its own besides the list's use of the frame, because
        // its destructor releases `texture`.
        textures->AddRef(material.texture);
    }
    material.textureAnimations.push_back(std::move(list));
}

CMeshPart::CMeshPart() = default;
CMeshPart::~CMeshPart() = default;

void CMeshPart::CreateBuffers()
{
    // Without a render system there is no device to process anything.
    const CRenderSysD3D* const render = CRenderSysD3D::GetInstance();
    // Set before the buffers are made, since both are created to suit it, and read again by
    // BeginSkin and EndSkin. With hardware transform and a limit of 2, a part with 4 influences is
    // processed in software. A device without hardware transform leaves this false.
    m_softwareProcessing = render && render->GetCaps().hardwareTnL &&
                           render->GetCaps().vertexProcessingLimit < m_influences;
    const std::uint32_t vertexCount = GetVertexCount(), indexCount = GetIndexCount();
    // An empty part gets no buffers; BindBuffers then returns false and the part is never drawn.
    if (vertexCount == 0 || indexCount == 0)
        return;
    m_vertexBuffer = std::make_unique<CHwVtxBufferD3D>(m_vertexStride, vertexCount, kHwWriteOnly, true,
                                                       m_softwareProcessing);
    if (void* p = m_vertexBuffer->Lock(0, 0, kLockPlain)) {
        std::memcpy(p, m_vertices.data(), std::size_t(vertexCount) * m_vertexStride);
        m_vertexBuffer->Unlock();
    }
    // UpdateVisibility refills a tree's index buffer again and again, and Direct3D allows a
    // discarding lock on dynamic buffers only. Other parts are filled once, here.
    const std::uint32_t flags = m_kind == kTree ? kHwDynamic | kHwWriteOnly : kHwWriteOnly;
    m_indexBuffer = std::make_unique<CHwIdxBufferD3D>(m_indexSize, indexCount, flags, true, m_softwareProcessing);
    if (void* p = m_indexBuffer->Lock(0, 0, m_kind == kTree ? kLockDiscard : kLockPlain)) {
        std::memcpy(p, m_indices.data(), std::size_t(indexCount) * m_indexSize);
        m_indexBuffer->Unlock();
    }
}

// Makes this part's buffers and vertex format current. The drawing code relies on a true result:
// after it, the render system and the device are used without further null checks.
bool CMeshPart::BindBuffers()
{
    CRenderSysD3D* const render = CRenderSysD3D::GetInstance();
    if (!render || !render->GetDevice() || !m_vertexBuffer || !m_indexBuffer)
        return false;
    render->SetVertexBuffer(0, m_vertexBuffer.get());
    render->SetIndexBuffer(m_indexBuffer.get());
    render->GetDevice()->SetFVF(m_vertexFormat);
    return true;
}

// World matrix of the bone in the subset's first slot, which is the one that rigid and tree
// subsets follow. Null when the subset has no slots, the slot is empty (negative) or the skeleton
// has no such bone; callers then skip the subset.
const D3DXMATRIX* CMeshPart::FirstBoneWorld(const CHierarchy& skeleton, std::uint32_t subset) const
{
    const SSubset& s = m_subsets[subset];
    if (s.bones.empty() || s.bones[0] < 0 || std::uint32_t(s.bones[0]) >= skeleton.GetBoneCount())
        return nullptr;
    return &skeleton.GetBone(std::uint32_t(s.bones[0])).world;
}

// Issues the draw call for one subset. The buffers must be bound and the world matrices set
// beforehand.
void CMeshPart::DrawSubsetTriangles(std::uint32_t subset)
{
    const SSubset& s = m_subsets[subset];
    // A tree subset that is out of view has no triangles, and Direct3D does not accept a draw of
    // zero primitives.
    if (s.triangleCount == 0)
        return;
    SMaterial& material = m_materials[s.material];
    SetMaterial(material);
    // The device wants a starting index, not a triangle: first triangle 10 starts at index 30. The
    // vertex range must cover every index drawn, which is why UpdateVisibility recomputes it.
    CRenderSysD3D::GetInstance()->GetDevice()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, s.lowestVertex,
                                                                    s.vertexCount, s.firstTriangle * 3,
                                                                    s.triangleCount);
    RestoreMaterial(material);
}

// Draws a single subset whatever its flags, so it also serves the special subsets that DrawAll
// leaves out.
void CMeshPart::DrawSubset(const CHierarchy& skeleton, std::uint32_t subset)
{
    if (subset >= m_subsets.size() || !BindBuffers())
        return;
    const D3DXMATRIX* const world = FirstBoneWorld(skeleton, subset);
    if (!world)
        return;
    CRenderSysD3D::GetInstance()->SetWorldMatrix(*world);
    DrawSubsetTriangles(subset);
}

void CMeshPart::DrawAll(const CHierarchy& skeleton)
{
    bool bound = false;
    for (std::uint32_t i = 0; i < m_subsets.size(); ++i) {
        if (m_materials[m_subsets[i].material].flags & kMaterialSpecial)
            continue;
        // Bound at the first subset that is really drawn, so a part with nothing but special
        // subsets leaves the device untouched.
        if (!bound && !BindBuffers())
            return;
        bound = true;
        // Every subset follows its own bone.
        const D3DXMATRIX* const world = FirstBoneWorld(skeleton, i);
        if (!world)
            continue;
        CRenderSysD3D::GetInstance()->SetWorldMatrix(*world);
        DrawSubsetTriangles(i);
    }
}

// Moves a subset's stored centre into the world with its first bone. On false, `out` is not
// written.
bool CMeshPart::GetSubsetCentre(D3DXVECTOR3& out, const CHierarchy& skeleton, std::uint32_t subset) const
{
    if (subset >= m_subsets.size() || subset >= m_centres.size())
        return false;
    const D3DXMATRIX* const world = FirstBoneWorld(skeleton, subset);
    if (!world)
        return false;
    D3DXVec3TransformCoord(&out, &m_centres[subset], world);
    return true;
}

// Sets the device up for one material. Each flagged change to a stage or render state has its
// counterpart in RestoreMaterial, so the two must be edited together.
void CMeshPart::SetMaterial(SMaterial& material)
{
    CRenderSysD3D* const render = CRenderSysD3D::GetInstance();
    platform::D3D9Device* const device = render->GetDevice();
    // Copied before the texture is bound at the end, so the draw samples the new picture.
    if (material.flags & kMaterialCopyFrameBuffer)
        render->CopyFrmBufToTexture(material.texture);
    if (material.flags & kMaterialUVOffset) {
        D3DXMATRIX offset;
        // Direct3D extends two-component texture coordinates to (u, v, 1), so the shift belongs in
        // row 2 and not in row 3, where a position's translation would be.
        offset.m[2][0] = material.uOffset;
        offset.m[2][1] = material.vOffset;
        device->SetTransform(D3DTS_TEXTURE0, offset);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
    if (material.flags & kMaterialAlphaFactor) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // Alpha becomes texture alpha times the alpha of the constant factor, so a factor alpha of
        // 128 roughly halves the opacity.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, material.alphaFactor);
    }
    if (material.flags & kMaterialColourFactor) {
        // ADDSMOOTH computes a + b - a * b, which brightens without passing 1: a texture value of
        // 0.5 with a factor of 0.5 gives 0.75.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, material.colourFactor);
    }
    device->SetMaterial(material.material);
    render->SetTexture(0, material.texture);
}

// Puts back fixed defaults, not the values found before SetMaterial: the texture transform off,
// blending off, colour as texture times diffuse. The flags must be the same as when SetMaterial
// ran, or some state would stay changed for the next draw.
void CMeshPart::RestoreMaterial(SMaterial& material)
{
    platform::D3D9Device* const device = CRenderSysD3D::GetInstance()->GetDevice();
    if (material.flags & kMaterialUVOffset)
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    if (material.flags & kMaterialAlphaFactor) {
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    if (material.flags & kMaterialColourFactor) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
}

// Turns on matrix blending for this part. Calls must be paired with EndSkin, since these states
// would otherwise apply to whatever is drawn next.
void CSkinnedMeshPart::BeginSkin()
{
    platform::D3D9Device* const device = CRenderSysD3D::GetInstance()->GetDevice();
    if (m_softwareProcessing)
        device->SetSoftwareVertexProcessing(true);
    // A vertex stores one weight fewer than it has influences, the last being 1 minus the others:
    // 4 influences give 3 weights.
    device->SetRenderState(D3DRS_VERTEXBLEND, m_influences > 1 ? m_influences - 1 : 0);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, m_influences != 0 ? 1 : 0);
}

// Loads the subset's bone matrices into the device palette and draws it. Slot numbers are the
// palette indices that the vertices refer to, so matrices are placed by slot and not by bone
// number.
void CSkinnedMeshPart::PaletteAndDraw(const CHierarchy& skeleton, std::uint32_t subset)
{
    platform::D3D9Device* const device = CRenderSysD3D::GetInstance()->GetDevice();
    const SSubset& s = m_subsets[subset];
    // Direct3D 9 has 256 world matrices, so further slots have no place.
    for (std::uint32_t slot = 0; slot < s.bones.size() && slot < 256; ++slot) {
        const std::int32_t b = s.bones[slot];
        // An empty slot, or a bone the skeleton or map lacks, keeps the
        // palette entry as it was.
        if (b < 0 || std::uint32_t(b) >= skeleton.GetBoneCount() || std::uint32_t(b) >= m_boneMap.size())
            continue;
        // The offset matrix applies to a vertex first and the bone's world matrix second; swapping
        // the factors would distort the mesh. For bone 7 in slot 0 this takes the offset named by
        // m_boneMap[7] and the world matrix of bone 7, and stores the product as world matrix 0.
        const D3DXMATRIX m = m_offsets[m_boneMap[b]].m * skeleton.GetBone(std::uint32_t(b)).world;
        device->SetTransform(D3DTS_WORLDMATRIX(slot), m);
    }
    DrawSubsetTriangles(subset);
}

void CSkinnedMeshPart::EndSkin()
{
    platform::D3D9Device* const device = CRenderSysD3D::GetInstance()->GetDevice();
    if (m_softwareProcessing)
        device->SetSoftwareVertexProcessing(false);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, 0);
}

void CSkinnedMeshPart::DrawSubset(const CHierarchy& skeleton, std::uint32_t subset)
{
    if (subset >= m_subsets.size() || !BindBuffers())
        return;
    BeginSkin();
    PaletteAndDraw(skeleton, subset);
    EndSkin();
}

// Shares one BeginSkin and EndSkin among all ordinary subsets, since the blending state depends on
// the part and not on the subset.
void CSkinnedMeshPart::DrawAll(const CHierarchy& skeleton)
{
    bool begun = false;
    for (std::uint32_t i = 0; i < m_subsets.size(); ++i) {
        if (m_materials[m_subsets[i].material].flags & kMaterialSpecial)
            continue;
        if (!begun) {
            if (!BindBuffers())
                return;
            BeginSkin();
            begun = true;
        }
        PaletteAndDraw(skeleton, i);
    }
    // Without a drawn subset no state was changed, so there is nothing to undo.
    if (begun)
        EndSkin();
}

// Builds the index from its bytes, lowest first, so the data needs no alignment: the bytes 44 and
// 1 give 44 + 256 = 300. `i` must be below the index count.
std::uint32_t CMeshPart::GetIndex(std::uint32_t i) const
{
    const std::uint8_t* const p = m_indices.data() + std::size_t(i) * m_indexSize;
    if (m_indexSize == 2)
        return p[0] | (p[1] << 8);
    // The top byte is made unsigned before the shift, because as an int it could run into the sign
    // bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Records the three indices and the owning subset of each triangle. It needs the subset ranges as
// read from the file, so it must run before the first UpdateVisibility, which overwrites them.
void CTreeMeshPart::Prepare()
{
    // Built from the file's index data kept in memory: the device buffer of
    // a tree part is write-only.
    const std::uint32_t count = GetIndexCount() / 3;
    // A triangle that no subset holds has no material to draw with: the
    // leaves that name it add nothing.
    m_triangles.assign(count, STreeTriangle{{}, kNoSubset, 0});
    for (std::uint32_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            m_triangles[t].index[k] = static_cast<std::uint16_t>(GetIndex(t * 3 + k));
    m_visible.assign(m_subsets.size(), {});
    for (std::size_t s = 0; s < m_subsets.size(); ++s) {
        const SSubset& sub = m_subsets[s];
        // Where subset ranges overlap, the later subset takes the triangle.
        for (std::uint32_t t = sub.firstTriangle; t < sub.firstTriangle + sub.triangleCount; ++t)
            m_triangles[t].subset = static_cast<std::uint16_t>(s);
        // No frame can show more than the subset's full range, and clearing a vector keeps its
        // capacity, so the lists do not reallocate while the tree is walked.
        m_visible[s].reserve(std::size_t(sub.triangleCount) * 3);
    }
}

// Walks the tree against the camera, collects the visible triangles by subset, and rewrites the
// subset ranges and the index buffer to match. It must run before the draw that is to show the new
// view.
bool CTreeMeshPart::UpdateVisibility()
{
    // A new stamp marks all triangles as not yet taken without visiting them.
    ++m_frameStamp;
    std::vector<std::uint32_t> highest(m_subsets.size(), 0);
    for (std::size_t s = 0; s < m_subsets.size(); ++s) {
        m_subsets[s].triangleCount = 0;
        // The largest 16-bit index, so the first visible vertex replaces it. If none comes, the
        // lowest stays above the highest (0), which is how an empty subset is recognised below.
        m_subsets[s].lowestVertex = 65535;
        m_visible[s].clear();
    }
    const CCameraMgr* const cameras = CCameraMgr::GetInstance();
    // The reader made sure node 0 reaches every node once: a plain stack
    // walk in child order cannot loop.
    std::vector<std::uint32_t> stack;
    if (!m_nodes.empty())
        stack.push_back(0);
    while (!stack.empty()) {
        const STreeNode& node = m_nodes[stack.back()];
        stack.pop_back();
        // A box out of view drops the whole branch below it. Without a camera manager nothing is
        // culled.
        if (cameras && !cameras->IsBoxVisible(node.box))
            continue;
        if (node.entryCount != 0) {
            for (std::uint32_t e = node.firstEntry; e < node.firstEntry + node.entryCount; ++e) {
                STreeTriangle& t = m_triangles[m_triangleNumbers[e]];
                // Several leaves may name the same triangle; the stamp lets it in once. The second
                // test drops triangles that belong to no subset.
                if (t.frameStamp == m_frameStamp || t.subset >= m_subsets.size())
                    continue;
                t.frameStamp = m_frameStamp;
                SSubset& sub = m_subsets[t.subset];
                for (const std::uint16_t i : t.index) {
                    m_visible[t.subset].push_back(i);
                    sub.lowestVertex = std::min<std::uint32_t>(sub.lowestVertex, i);
                    highest[t.subset] = std::max<std::uint32_t>(highest[t.subset], i);
                }
                ++sub.triangleCount;
            }
            continue;
        }
        // Pushed from last to first, so the stack gives back the lowest child first.
        for (int c = 7; c >= 0; --c)
            if (node.children[c] != 0)
                stack.push_back(node.children[c]);
    }
    std::uint32_t first = 0;
    for (std::size_t s = 0; s < m_subsets.size(); ++s) {
        SSubset& sub = m_subsets[s];
        // Both ends are included, so visible indices from 12 to 40 give a lowest vertex of 12 and
        // a count of 29.
        if (highest[s] < sub.lowestVertex)
            sub.lowestVertex = sub.vertexCount = 0;
        else
            sub.vertexCount = highest[s] + 1 - sub.lowestVertex;
        // Visible triangles are packed without gaps: counts of 5, 0 and 3 give first triangles 0,
        // 5 and 5, with 8 in total.
        sub.firstTriangle = first;
        first += sub.triangleCount;
    }
    // With nothing visible the buffer keeps its old contents, which does no harm because every
    // subset now has zero triangles.
    if (m_indexBuffer && first != 0) {
        // Three indices of two bytes make 6 bytes a triangle, so 8 triangles lock 48 bytes.
        if (auto* p = static_cast<std::uint8_t*>(m_indexBuffer->Lock(0, first * 6, kLockDiscard))) {
            // The lists must be copied in subset order, the order in which the first triangles
            // were counted out above.
            for (const auto& list : m_visible) {
                std::memcpy(p, list.data(), list.size() * 2);
                p += list.size() * 2;
            }
            m_indexBuffer->Unlock();
        }
    }
    return true;
}

CMesh::CMesh() = default;
CMesh::~CMesh() = default;

// Replaces the mesh with the parts in `image`. The special and material lists point into the old
// parts, so they are emptied with them and stay empty until PostLoad. When a part is refused the
// error leaves this method, with the parts read before it kept but without textures.
void CMesh::LoadFromMemory(std::span<const std::uint8_t> image)
{
    m_parts.clear();
    m_special.clear();
    m_materials.clear();
    ByteReader in(image);
    std::uint32_t count = 0;
    if (!in.Skip(12) || !in.ReadU32(count))
        THROW_ERROR("mesh header truncated: ");
    // A part without data takes 68 bytes.
    Need(in, count, 68, "parts");
    for (std::uint32_t i = 0; i < count; ++i)
        m_parts.push_back(ReadPart(in));
    // Textures load only once the whole image has parsed.
    for (auto& part : m_parts)
        for (SMaterial& m : part->m_materials)
            LoadTexture(m);
}

// Builds the lists that span all parts and makes each part drawable. The stored pointers stay
// valid until the next LoadFromMemory.
void CMesh::PostLoad()
{
    m_special.clear();
    m_materials.clear();
    for (auto& part : m_parts) {
        // Collects the subsets that DrawAll skips, so they can be drawn one at a time.
        for (std::uint32_t s = 0; s < part->m_subsets.size(); ++s)
            if (part->m_materials[part->m_subsets[s].material].flags & kMaterialSpecial)
                m_special.push_back({part.get(), s});
        // Materials are numbered through all parts in order: after a part with 3 materials, the
        // next part's first one is number 3.
        for (SMaterial& m : part->m_materials)
            m_materials.push_back(&m);
        part->Prepare();
        part->CreateBuffers();
    }
}

// Null for a number past the end, and so for every number until PostLoad has run.
SMaterial* CMesh::GetMaterial(std::uint32_t index) const
{
    return index < m_materials.size() ? m_materials[index] : nullptr;
}
