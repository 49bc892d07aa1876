/*
 * Parses a skeleton image into bones and computes their world matrices. Loading builds one
 * constant layout, holding the bind pose and a parent-first order of the bones; clones share it
 * while each poses its own bone array. UpdateWorld walks that order, so it needs no recursion and
 * relies on loading having proved the links free of loops.
 */
#include "System/Hierarchy.h"

#include "System/AnimController.h"
#include "System/QelException.h"

#include "platform/ByteIO.h"
#include "platform/Gbk.h"

CHierarchy::CHierarchy() = default;
CHierarchy::~CHierarchy() = default;

void CHierarchy::LoadFromMemory(std::span<const std::uint8_t> image)
{
    m_bones.clear();
    m_layout.reset();
    ByteReader in(image);
    std::uint32_t count = 0;
    if (!in.Skip(12) || !in.ReadU32(count))
        THROW_ERROR("skeleton header truncated: ");
    // Multiplied in 64 bits, as a count of 38,347,923 would wrap to 80 bytes in 32 and pass.
    if (static_cast<std::uint64_t>(count) * kBoneRecordSize > in.Remaining())
        THROW_ERROR("skeleton has %u bones beyond its data: ", count);

    auto layout = std::make_shared<SLayout>();
    layout->bind.resize(count);
    for (SBone& bone : layout->bind) {
        for (auto& row : bone.local.m)
            for (float& v : row)
                in.ReadF32(v);
        in.ReadU32(bone.firstChild);
        in.ReadU32(bone.nextSibling);
        in.Skip(12);
        std::string name;
        in.ReadFixedString(name, kNameSize);
        bone.name = std::string(gbk::CutAt(name, kNameSize - 1));
        // 0 passes too and means no link, as the root cannot be a child.
        if (bone.firstChild >= count || bone.nextSibling >= count)
            THROW_ERROR("bone link outside the skeleton: ");
    }
    if (!in.Ok())
        THROW_ERROR("skeleton truncated: ");

    // Walks depth-first from the root with an explicit stack. If bone 0 has child 1, whose sibling
    // is 2, the order becomes {0,0}, {1,0}, {2,0}. Bones the root does not reach stay out of it,
    // so UpdateWorld leaves their world matrices alone.
    if (count != 0) {
        std::vector<bool> seen(count, false);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{0, 0}};
        seen[0] = true;
        while (!stack.empty()) {
            const auto [bone, parent] = stack.back();
            stack.pop_back();
            layout->order.emplace_back(bone, parent);
            // Pushed in reverse so children come out in list order.
            std::vector<std::uint32_t> children;
            for (std::uint32_t c = layout->bind[bone].firstChild; c != 0; c = layout->bind[c].nextSibling) {
                if (seen[c])
                    THROW_ERROR("bone links form a loop: ");
                seen[c] = true;
                children.push_back(c);
            }
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.emplace_back(*it, bone);
        }
    }
    // Set only once everything has passed, so a failed load leaves the skeleton empty.
    m_bones = layout->bind;
    m_layout = std::move(layout);
}

CHierarchy* CHierarchy::Clone() const
{
    auto* copy = new CHierarchy;
    copy->m_layout = m_layout;
    if (m_layout)
        copy->m_bones = m_layout->bind;
    return copy;
}

SBone* CHierarchy::FindBone(std::string_view name)
{
    for (SBone& bone : m_bones)
        if (bone.name == name)
            return &bone;
    return nullptr;
}

CAnimController* CHierarchy::GetAnimController()
{
    if (!m_controller)
        m_controller = std::make_unique<CAnimController>(this);
    return m_controller.get();
}

void CHierarchy::SavePose()
{
    for (SBone& bone : m_bones) {
        bone.savedRotation = bone.rotation;
        bone.savedPosition = bone.position;
        bone.savedScale = bone.scale;
    }
}

void CHierarchy::UpdateWorld(const D3DXMATRIX& model)
{
    if (!m_layout)
        return;
    // Children read their parent's world before its shape scale goes in.
    for (const auto& [bone, parent] : m_layout->order) {
        const D3DXMATRIX& parentWorld = bone == parent ? model : m_bones[parent].world;
        D3DXMatrixMultiply(&m_bones[bone].world, &m_bones[bone].local, &parentWorld);
    }
    // A shape scale of 2 on a parent leaves a child 3 units away at 3, not 6, because the child
    // matrices are already done.
    for (const auto& [bone, parent] : m_layout->order) {
        SBone& b = m_bones[bone];
        D3DXMATRIX shape;
        D3DXMatrixScaling(&shape, b.shapeScale.x, b.shapeScale.y, b.shapeScale.z);
        D3DXMatrixMultiply(&b.world, &shape, &b.world);
    }
}
