/*
 * A dance stage or room scene: the scene model of its type's archive
 * folder, the type's map objects, the texture lists it cycles on them, the
 * glows, the prop with its light and effects, and for the room scenes the
 * walk mask. The type comes from outside (the server, a replay): it is
 * checked against 0 to 22 before it names anything, and any other number
 * builds the scene of type 0 alone with the bare prop. Building and
 * deleting a stage stop every running 3D effect. The per-type animation
 * counters are process-wide, so a stage of a type built again goes on where
 * the last one of that type stopped. A room without a walk mask has nothing
 * walkable; a damaged one is refused with a log line and the mask held
 * before stays. Everything a stage loaded, its texture
 * lists too, is given back when it is deleted. Main thread only.
 */
#pragma once

#include "2DControl/BitSet.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CAvatar;
class CBillboardSet;
class CHierarchy;
class CMesh;
class CModelNode;
class CMotion;
class CStageProp;

class CStage {
public:
    static constexpr std::int32_t kTypeCount = 23;
    static constexpr std::uint32_t kMaskWidth = 748;
    static constexpr std::uint32_t kMaskDepth = 525;
    // Where the grid lies on the ground, one world unit a cell: column c
    // starts at x = kMaskLeft + c, row r at z = kMaskBack - r and runs
    // towards smaller z.
    static constexpr float kMaskLeft = -444.4f;
    static constexpr float kMaskBack = 262.3f;

    explicit CStage(std::int32_t stageType);
    ~CStage();
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    void Update();
    void Render();
    void SetObjectTexture(std::size_t index, TextureHandle texture);

    // Puts the process-wide animation state back to its start, as in a new
    // process (for tests that compare pictures).
    static void ResetAnimation();
    // The archive folder of a type's files, or null outside 0 to 22.
    static const char* GetTypeFolder(std::int32_t stageType);
    // Whether a cell of the room floor may be stood on.
    bool IsWalkable(std::int32_t column, std::int32_t row) const;
    // The walk mask from a file's bytes; false, the mask unchanged, when they
    // are cut short or claim more cells than they hold.
    bool LoadMask(std::span<const std::uint8_t> bytes);

    std::int32_t GetStageType() const { return m_stageType; }
    bool IsSceneOnly() const { return m_sceneOnly; }
    CModelNode* GetRoot() const { return m_root; }
    CStageProp* GetProp() const { return m_prop; }
    std::size_t GetObjectCount() const { return m_nodes.size(); }
    CModelNode* GetObjectNode(std::size_t i) const { return i < m_nodes.size() ? m_nodes[i] : nullptr; }
    CHierarchy* GetObjectSkeleton(std::size_t i) const { return i < m_skeletons.size() ? m_skeletons[i] : nullptr; }
    CMotion* GetObjectMotion(std::size_t i) const { return i < m_motions.size() ? m_motions[i] : nullptr; }
    const CBitSet& GetWalkMask() const { return m_walkMask; }
    const std::vector<TextureHandle>& GetTextureList(std::size_t i) const { return m_lists.at(i); }
    std::size_t GetTextureListCount() const { return m_lists.size(); }
    TextureHandle GetObjectTexture(std::size_t index) const;

    // Community hub signs (type 19), set by the community screen.
    std::int32_t myhomeActive = 0, adActive = 0, lampsActive = 0, exitActive = 0, playzoneActive = 0;

    // Background dancers (types 17 and 18): how many groups dance so far.
    std::size_t GetDancerCount() const { return m_dancers.size(); }
    CAvatar* GetDancer(std::size_t i) const { return i < m_dancers.size() ? m_dancers[i] : nullptr; }
    int GetDancerRound() const { return m_dancerRound; }

private:
    void Load(std::int32_t stageType);
    void Release();
    void BuildContent();
    void AddObject(const std::string& folder, const std::string& mesh, const std::string& skeleton,
                   const std::string& motion, bool play, const D3DXVECTOR3& position, bool lit = false);
    void AddList(const std::string& folder, const std::vector<std::string>& names);
    void AddGlow(CBillboardSet*& set, const D3DXVECTOR3& position);
    void Animate();
    void SetObjectUV(std::size_t index, std::uint32_t material, float u, float v);
    void AddDancer(int kind, const D3DXVECTOR3& position, float yawDegrees);
    void StartDancers();

    CModelNode* m_root = nullptr;
    CBitSet m_walkMask;
    CMesh* m_sceneMesh = nullptr;
    CHierarchy* m_sceneSkeleton = nullptr;
    CStageProp* m_prop = nullptr;
    std::vector<CModelNode*> m_nodes;
    std::vector<CMesh*> m_meshes;
    std::vector<CHierarchy*> m_skeletons;
    std::vector<CMotion*> m_motions;
    std::vector<std::vector<TextureHandle>> m_lists;
    std::int32_t m_stageType = -1;
    bool m_sceneOnly = false;
    CBillboardSet* m_glowSetA = nullptr;
    CBillboardSet* m_glowSetB = nullptr;
    TextureHandle m_glowTexture = 0;
    std::uint32_t m_animStamp = 0;
    std::vector<CAvatar*> m_dancers;
    std::vector<int> m_dancerKinds;
    std::vector<CMotion*> m_dancerMotions;
    int m_dancerRound = 0;
    std::uint32_t m_dancerStamp = 0;
};
