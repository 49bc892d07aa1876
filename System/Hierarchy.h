/*
 * A skeleton: a flat array of bones linked into a tree by first-child and
 * next-sibling indices, bone 0 the root. Loading rejects counts beyond the
 * image, indices outside the array and links that reach a bone twice, so a
 * loaded tree always ends. A copy handed out by the resource cache starts
 * from the pose in the file, not from whatever another user posed.
 */
#pragma once

#include "System/ResourceMgr.h"

#include "platform/D3DXMath.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CAnimController;

struct alignas(16) SBone {
    D3DXMATRIX local;
    D3DXMATRIX world;
    D3DXQUATERNION rotation;
    D3DXQUATERNION savedRotation;
    D3DXVECTOR3 position;
    D3DXVECTOR3 savedPosition;
    D3DXVECTOR3 scale{1, 1, 1};
    D3DXVECTOR3 savedScale{1, 1, 1};
    // Scales this bone's own vertices, not its children (body shape).
    D3DXVECTOR3 shapeScale{1, 1, 1};
    std::uint32_t firstChild = 0;
    std::uint32_t nextSibling = 0;
    std::string name;  // at most 27 bytes
};

class CHierarchy : public IResource {
public:
    static constexpr std::size_t kBoneRecordSize = 112;
    static constexpr std::size_t kNameSize = 28;

    CHierarchy();
    ~CHierarchy() override;

    void LoadFromMemory(std::span<const std::uint8_t> image) override;
    // The cache hands out copies of skeletons; models that pose one share
    // it through Retain.
    IResource* AddRef() override { return Clone(); }
    CHierarchy* Clone() const;

    SBone* FindBone(std::string_view name);
    CAnimController* GetAnimController();
    void SavePose();
    void UpdateWorld(const D3DXMATRIX& model);

    std::uint32_t GetBoneCount() const { return static_cast<std::uint32_t>(m_bones.size()); }
    SBone& GetBone(std::uint32_t index) { return m_bones[index]; }
    const SBone& GetBone(std::uint32_t index) const { return m_bones[index]; }
    bool HasPose() const { return m_hasPose; }
    void SetHasPose() { m_hasPose = true; }
    // Copies of one loaded skeleton share its tree and bind pose; each
    // keeps only its own pose, motion and bone scales.
    bool SharesBindPose(const CHierarchy& other) const { return m_layout && m_layout == other.m_layout; }

private:
    struct SLayout {
        std::vector<SBone> bind;
        // Bones reachable from bone 0, parents before children:
        // {bone, parent}, parent == bone for the root.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    };

    std::vector<SBone> m_bones;
    std::unique_ptr<CAnimController> m_controller;
    bool m_hasPose = false;
    std::shared_ptr<const SLayout> m_layout;
};
