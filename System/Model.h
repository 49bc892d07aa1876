/*
 * Models in the scene: a node that shows one mesh posed by one skeleton. The
 * node owns its instance; the instance draws the mesh's ordinary subsets in
 * one queue entry and owns one sortable drawable per special subset, plus
 * the material controllers that give this model its own textures, scrolling
 * and picture sequences. The instance holds one reference on the mesh and
 * one on the very skeleton it is given, and drops both when deleted: every
 * instance on a skeleton, and whoever handed it over, sees the one pose (a
 * dressed figure's parts follow its body's bones). A model without a mesh
 * poses its skeleton and draws nothing of its own. Main thread only.
 */
#pragma once

#include "System/Mesh.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/SceneNode.h"

#include <memory>
#include <vector>

class CAnimController;
class CHierarchy;
class CModelInstance;
class CModelNode;
class CMotion;

class CModelSubset : public CRenderState {
public:
    CModelSubset(const CMesh::SSpecialSubset& entry, CHierarchy* skeleton, CModelInstance* owner);
    void Draw() override;
    SMaterial& GetMaterial() const;
    const CMesh::SSpecialSubset& GetEntry() const { return m_entry; }

private:
    CMesh::SSpecialSubset m_entry;
    CHierarchy* m_skeleton;
    CModelInstance* m_owner;
};

class CModelInstance : public CRenderState {
public:
    // Either may be null: no mesh draws nothing, no skeleton poses nothing.
    CModelInstance(CMesh* mesh, CHierarchy* skeleton);
    ~CModelInstance() override;
    CModelInstance(const CModelInstance&) = delete;
    CModelInstance& operator=(const CModelInstance&) = delete;

    void Draw() override;
    void Submit();
    void UpdateControllers();
    void DrawNow();
    void SetLighting(bool on);
    void DisableCulling();
    std::uint32_t GetSubsetCount() const { return std::uint32_t(m_subsets.size()); }
    CModelSubset* GetSubset(std::uint32_t index) const;

    // Material indices are mesh-wide; an index past the mesh's materials
    // does nothing. The instance takes no reference on a texture handle.
    void SetSubsetTexture(std::uint32_t index, TextureHandle texture);
    void SetTexture(TextureHandle texture) { SetSubsetTexture(0, texture); }
    void SetSubsetUVScroll(std::uint32_t index, float uSpeed, float vSpeed);
    void SetSubsetAnimation(std::uint32_t index, const CTexAnimList* animation);
    // Drops every texture replacement.
    void RemoveFinishedControllers();
    void BeginControllers();
    void EndControllers();

    CMesh* GetMesh() const { return m_mesh; }
    CHierarchy* GetSkeleton() const { return m_skeleton; }
    const std::vector<std::unique_ptr<CTexController>>& GetControllers() const { return m_controllers; }
    // The skeleton is dropped ahead of the rest when the node goes.
    void ReleaseSkeleton();

    CModelNode* m_owner = nullptr;

private:
    CTexController* Find(const SMaterial* material, std::uint32_t kind) const;

    CMesh* m_mesh;
    CHierarchy* m_skeleton;
    std::vector<std::unique_ptr<CModelSubset>> m_subsets;
    std::vector<std::unique_ptr<CTexController>> m_controllers;
};

class CModelNode : public CSceneNode {
public:
    CModelNode(CMesh* mesh, CHierarchy* skeleton);
    ~CModelNode() override;
    void Update() override;
    void Submit() override;

    // Start and end 0 play the whole motion.
    void PlayMotion(const CMotion* motion, bool loop, bool crossFade, float start, float end);
    // The pose stays; null without a skeleton.
    CAnimController* PauseMotion();

    CModelInstance& GetInstance() { return *m_instance; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    // The matrix holds, and the skeleton is placed by it at the next
    // update, until the node is next marked dirty.
    void SetWorldMatrix(const D3DXMATRIX& world);

private:
    alignas(16) D3DXMATRIX m_world;
    std::unique_ptr<CModelInstance> m_instance;
};

// A new node showing the mesh posed by the skeleton, for the caller to add
// to the scene graph. The node takes references of its own; the caller
// keeps and releases its own. The last argument is accepted for the callers
// that pass it and changes nothing.
CModelNode* CreateModel(CMesh* mesh, CHierarchy* skeleton, std::int32_t reserved = 0);
