/*
 * The dressed 3D figure of a player: a skeleton that this figure alone
 * poses, and up to eleven part models (one per body slot) bound to that same
 * skeleton, so every part follows the body's bones. Figures built on one
 * skeleton (the preview mannequins) each pose a copy of it: they share its
 * tree and bind pose, never a pose, a motion or bone scales. On top of the dressing the figure
 * scales bones for the body shape, re-textures its basic skin for the skin
 * colour, blinks, and carries scene nodes that follow it over the floor.
 * Skin colours other than 1 to 4 are the figure's own textures, and only
 * poses 0 to 4 have an outfit skeleton of their own; other values fall back
 * to the plain figure rather than reading past a table. Main thread only.
 */
#pragma once

#include "System/Model.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/TextureMgrD3D.h"
#include "game/PlayerMgr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CHierarchy;
class CMesh;

class CAvatar : public CModelNode, public CRenderState {
public:
    static constexpr int kSlotCount = SUserInfo::kAvatarSlots;
    static constexpr int kBaseSlotCount = 6;
    static constexpr int kOutfitCount = 6;
    static constexpr int kSkinColourCount = 5;

    // Undressed, on a copy of the given skeleton that this figure alone
    // poses; the caller keeps its own reference.
    explicit CAvatar(CHierarchy* skeleton);
    ~CAvatar() override;

    void Update() override;
    void Submit() override;
    void Draw() override;

    // Null mesh empties the slot. The caller keeps its own mesh reference.
    void SetPart(int slot, CMesh* mesh, bool scroll);
    // The item's model through the dress table; item 0 empties the slot.
    void ChangePart(int slot, std::int32_t itemId, bool scroll);
    // Every slot whose item is not kNoItem gets that item's model; then a
    // one-piece garment empties the pants slot and a star face the face,
    // expression and glasses slots. `sex` non-zero is a man.
    void DressParts(const std::array<std::int32_t, kSlotCount>& wornItems, int sex);
    CModelInstance* GetPart(int slot) const;

    // The record's first six baseLook entries; those that hold no item take
    // the default base item of the record's sex.
    void SetBaseItems(const SUserInfo& player);
    const std::array<std::int32_t, kBaseSlotCount>& GetBaseItems() const { return m_baseItems; }

    // The first argument is ignored; a factor of 1 is the neutral body.
    void SetBodyShape(float ignored, float factor);
    // The factor of a player's body-shape value: 110 for a man and 90 for a
    // woman are neutral.
    static float BodyShapeFactor(std::int32_t bodyShape, int sex);

    void SetSkinColour(int skin, int sex);
    void ReleaseSkinTextures();
    const std::vector<TextureHandle>& GetSkinTextures() const { return m_skinTextures; }
    // Skin colours without textures of their own count as 0.
    static int SkinRow(int skin) { return skin >= 1 && skin < kSkinColourCount ? skin : 0; }

    // Sets the blink cycle up for the skin colour and starts it now.
    void StartBlink(int skin, int sex);
    void SetupBlink(int skin, int sex);
    void ReleaseBlinkTextures();
    const std::vector<TextureHandle>& GetBlinkTextures() const { return m_blinkTextures; }
    const std::vector<std::uint32_t>& GetBlinkIntervals() const { return m_blinkIntervals; }
    std::uint32_t GetBlinkIndex() const { return m_blinkIndex; }

    // Outfits 0 to 5; 6 or more change nothing.
    void WearOutfit(int outfit, int sex);
    // The outfit of the record's room pose; a pose not set wears nothing new.
    void WearOutfit(const SUserInfo& player) { WearOutfit(player.roomPose, player.sex); }
    static int GetOutfitCount(int) { return kOutfitCount; }

    // Places the figure so that its head bone sits at the world origin,
    // until the scene graph next recomputes the node.
    void SetPosition(float x, float y, float z);
    // The node follows the avatar over the floor; nothing without a "Bip01"
    // bone. The node becomes the avatar's child.
    void AttachChild(CSceneNode* node);

    void ReleaseParts();

    CHierarchy* GetSkeleton() { return GetInstance().GetSkeleton(); }

private:
    friend CAvatar* CreateAvatar(const SUserInfo& player);
    friend CAvatar* NewOutfitAvatar(int pose, int sex);
    struct SOwnSkeleton {};
    // On the skeleton itself, taking over the one reference handed in: for
    // a skeleton just loaded, which nobody else poses.
    CAvatar(CHierarchy* skeleton, SOwnSkeleton);

    void LoadSkinTextures(int skin, int sex);
    void ApplySkinTextures(CModelInstance& part, int sex);

    std::array<std::int32_t, kBaseSlotCount> m_baseItems{};
    std::array<std::unique_ptr<CModelInstance>, kSlotCount> m_parts;
    const D3DXMATRIX* m_attachAnchor = nullptr;
    std::vector<CSceneNode*> m_attached;
    std::vector<TextureHandle> m_skinTextures;
    std::vector<TextureHandle> m_blinkTextures;
    std::vector<std::uint32_t> m_blinkIntervals;
    std::uint32_t m_blinkIndex = 0;
    std::uint32_t m_blinkStamp = 0;
    bool m_blinkEnabled = false;
};

// Undressed, on a copy of the skeleton (see the constructor).
CAvatar* NewAvatar(CHierarchy* skeleton);
// A dressed figure on the sex's plain skeleton; null when that skeleton
// cannot be loaded. The caller sets the archive folder of the figures first.
// A worn slot that holds no item stays empty: whoever fills the record runs
// SUserInfo::SetDefaultDress on it first, so its empty clothing slots wear
// their defaults.
CAvatar* CreateAvatar(const SUserInfo& player);
// Dresses the figure again from the record; it keeps its skeleton, and a
// slot the record leaves without an item keeps its part.
void RedressAvatar(const SUserInfo& player, CAvatar* avatar);

// The skeleton file of a room pose or outfit: poses 0 to 4 have their own,
// any other value the plain figure's.
const char* OutfitSkeletonName(int pose, int sex);
// A figure in an outfit, shown the one way every caller shows it: an
// undressed avatar on the pose's skeleton, the outfit worn, the neutral
// body. Null when the skeleton cannot be loaded. The caller sets the
// archive folder of the figures first.
CAvatar* NewOutfitAvatar(int pose, int sex);
