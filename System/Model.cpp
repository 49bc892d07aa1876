/*
 * Puts a posed mesh on screen through the render queue. A node's Update poses the skeleton; its
 * Submit goes to the instance, which queues itself for the ordinary subsets and one drawable per
 * special subset. When either is drawn, the controllers put this model's textures, scrolling and
 * frames into the mesh's shared materials and are ended straight after, so the change is bracketed
 * by the draw. Drawables and controllers hold plain pointers into the mesh, so the instance's mesh
 * reference must outlast them.
 */
#include "System/Model.h"

#include "System/AnimController.h"
#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"

#include <algorithm>

CModelSubset::CModelSubset(const CMesh::SSpecialSubset& entry, CHierarchy* skeleton, CModelInstance* owner)
    : m_entry(entry), m_skeleton(skeleton), m_owner(owner)
{
    // The flags are read once, here; a later change to the material's flags does not reach this
    // drawable.
    ApplyMaterialFlags(GetMaterial().flags, *this);
}

SMaterial& CModelSubset::GetMaterial() const
{
    // The subset's material number indexes its own part's list, unlike the mesh-wide indices that
    // the instance's setters take.
    return m_entry.part->m_materials[m_entry.part->m_subsets[m_entry.subset].material];
}

void CModelSubset::Draw()
{
    if (!m_skeleton)
        return;
    // A special subset is queued apart from the instance, so it needs its own Begin and End around
    // the draw. All of the owner's controllers run, not just those of this material.
    m_owner->BeginControllers();
    Apply();
    m_entry.part->DrawSubset(*m_skeleton, m_entry.subset);
    m_owner->EndControllers();
}

CModelInstance::CModelInstance(CMesh* mesh, CHierarchy* skeleton) : m_mesh(mesh), m_skeleton(skeleton)
{
    // Not AddRef, which for a skeleton hands out a copy: this model poses
    // the very skeleton it was given.
    if (m_skeleton)
        m_skeleton->Retain();
    if (!m_mesh)
        return;
    m_mesh->Retain();
    for (const CMesh::SSpecialSubset& entry : m_mesh->GetSpecialSubsets())
        m_subsets.push_back(std::make_unique<CModelSubset>(entry, m_skeleton, this));
    // Starts the animations that came with the mesh. A material with several lists ends up on the
    // last one, as each call replaces the animation set before it.
    for (std::uint32_t i = 0; i < m_mesh->GetMaterialCount(); ++i)
        for (const auto& list : m_mesh->GetMaterial(i)->textureAnimations)
            SetSubsetAnimation(i, list.get());
}

CModelInstance::~CModelInstance()
{
    // Controllers and subsets point at the mesh's materials and parts, so they go before the mesh
    // reference, which may be the last one.
    m_controllers.clear();
    m_subsets.clear();
    ReleaseSkeleton();
    ReleaseResource(m_mesh);
}

void CModelInstance::ReleaseSkeleton()
{
    ReleaseResource(m_skeleton);
    // Cleared because the node's destructor calls this and the instance's destructor calls it
    // again; the same reference must not be dropped twice.
    m_skeleton = nullptr;
}

CModelSubset* CModelInstance::GetSubset(std::uint32_t index) const
{
    return index < m_subsets.size() ? m_subsets[index].get() : nullptr;
}

void CModelInstance::UpdateControllers()
{
    for (const auto& c : m_controllers)
        c->Update();
}

void CModelInstance::BeginControllers()
{
    for (const auto& c : m_controllers)
        c->Begin();
}

void CModelInstance::EndControllers()
{
    // In reverse, so that two controllers of one material unwind in order.
    for (auto it = m_controllers.rbegin(); it != m_controllers.rend(); ++it)
        (*it)->End();
}

void CModelInstance::Submit()
{
    // Comes before the visibility test, so controllers are updated for a hidden model too.
    UpdateControllers();
    if (!m_visible || !m_skeleton || !m_mesh)
        return;
    bool any = false;
    // The call stands to the left of the || so that it runs for every part. Tree parts collect
    // their visible triangles in it; with "any" first, parts after the first visible one would be
    // skipped.
    for (std::uint32_t i = 0; i < m_mesh->GetPartCount(); ++i)
        any = m_mesh->GetPart(i).UpdateVisibility() || any;
    if (!any)
        return;
    CRenderQueue* const queue = CRenderQueue::GetInstance();
    if (!queue)
        return;
    queue->Submit(this);
    const CCameraMgr* const cameras = CCameraMgr::GetInstance();
    const CCamera* const camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    const D3DXVECTOR3 eye = camera ? camera->GetEye() : D3DXVECTOR3();
    for (const auto& s : m_subsets) {
        if (s->m_bucket != 0) {
            D3DXVECTOR3 centre;
            // Skinned parts give no centre, so the root bone's position, the fourth row of its
            // world matrix, stands in for it.
            if (!s->GetEntry().part->GetSubsetCentre(centre, *m_skeleton, s->GetEntry().subset)) {
                const D3DXMATRIX& root = m_skeleton->GetBone(0).world;
                centre = D3DXVECTOR3(root.m[3][0], root.m[3][1], root.m[3][2]);
            }
            const D3DXVECTOR3 d = centre - eye;
            // The squared distance sorts in the same order without a square root: an offset of (3,
            // 4, 0) gives 25.
            s->m_distance = d.x * d.x + d.y * d.y + d.z * d.z;
        }
        queue->Submit(s.get());
    }
}

void CModelInstance::Draw()
{
    if (!m_skeleton || !m_mesh)
        return;
    BeginControllers();
    Apply();
    for (std::uint32_t i = 0; i < m_mesh->GetPartCount(); ++i)
        m_mesh->GetPart(i).DrawAll(*m_skeleton);
    EndControllers();
}

// Draws only the special subsets, at once and in list order, without the queue or its distances;
// the ordinary subsets are left to Draw.
void CModelInstance::DrawNow()
{
    for (const auto& s : m_subsets)
        s->Draw();
}

void CModelInstance::SetLighting(bool on)
{
    m_lighting = on;
    // Each special subset is a render state of its own, so the setting has to be copied to it.
    for (const auto& s : m_subsets)
        s->m_lighting = on;
}

void CModelInstance::DisableCulling()
{
    m_cull = kCullNone;
    for (const auto& s : m_subsets)
        s->m_cull = kCullNone;
}

// The setters look here first and change what they find, which keeps at most one controller per
// material and kind. They cast the result by its kind (0 swap, 1 scroll, 2 frames), so a kind must
// stay tied to its class.
CTexController* CModelInstance::Find(const SMaterial* material, std::uint32_t kind) const
{
    for (const auto& c : m_controllers)
        if (c->GetMaterial() == material && c->GetKind() == kind)
            return c.get();
    return nullptr;
}

void CModelInstance::SetSubsetTexture(std::uint32_t index, TextureHandle texture)
{
    SMaterial* const material = m_mesh ? m_mesh->GetMaterial(index) : nullptr;
    if (!material)
        return;
    if (auto* c = static_cast<CTexSwapController*>(Find(material, 0)))
        c->m_texture = texture;
    else
        m_controllers.push_back(std::make_unique<CTexSwapController>(material, texture));
}

void CModelInstance::SetSubsetUVScroll(std::uint32_t index, float uSpeed, float vSpeed)
{
    SMaterial* const material = m_mesh ? m_mesh->GetMaterial(index) : nullptr;
    if (!material)
        return;
    if (auto* c = static_cast<CTexScrollController*>(Find(material, 1))) {
        c->m_uSpeed = uSpeed;
        c->m_vSpeed = vSpeed;
    } else {
        m_controllers.push_back(std::make_unique<CTexScrollController>(material, uSpeed, vSpeed));
    }
}

void CModelInstance::SetSubsetAnimation(std::uint32_t index, const CTexAnimList* animation)
{
    SMaterial* const material = m_mesh ? m_mesh->GetMaterial(index) : nullptr;
    // A null animation leaves the current one in place; it does not stop it.
    if (!material || !animation)
        return;
    if (auto* c = static_cast<CTexFrameController*>(Find(material, 2)))
        c->m_animation = animation;
    else
        m_controllers.push_back(std::make_unique<CTexFrameController>(material, animation));
}

void CModelInstance::RemoveFinishedControllers()
{
    // Kind 0 is what SetSubsetTexture adds; scrolling and frame animations stay.
    std::erase_if(m_controllers, [](const auto& c) { return c->GetKind() == 0; });
}

CModelNode::CModelNode(CMesh* mesh, CHierarchy* skeleton)
    : m_instance(std::make_unique<CModelInstance>(mesh, skeleton))
{
    m_instance->m_owner = this;
}

CModelNode::~CModelNode()
{
    m_instance->ReleaseSkeleton();
    m_instance.reset();
}

void CModelNode::Update()
{
    if (m_dirty)
        GetWorldMatrix(&m_world);
    CHierarchy* const skeleton = m_instance->GetSkeleton();
    if (!skeleton)
        return;
    const CFrameTimer* const timer = CFrameTimer::GetInstance();
    // The controller runs before UpdateWorld so that the world matrices are built from this
    // frame's pose. Without a timer the step is 0.
    skeleton->GetAnimController()->Update(timer ? float(timer->GetDelta()) : 0.0f);
    skeleton->UpdateWorld(m_world);
}

void CModelNode::SetWorldMatrix(const D3DXMATRIX& world)
{
    m_world = world;
    // With the flag clear, Update skips GetWorldMatrix, which would overwrite the matrix given
    // here.
    m_dirty = 0;
}

void CModelNode::Submit() { m_instance->Submit(); }

void CModelNode::PlayMotion(const CMotion* motion, bool loop, bool crossFade, float start, float end)
{
    CHierarchy* const skeleton = m_instance->GetSkeleton();
    if (!skeleton)
        return;
    CAnimController* const controller = skeleton->GetAnimController();
    controller->m_loop = loop ? 1 : 0;
    controller->Play(motion, crossFade, start, end);
}

CAnimController* CModelNode::PauseMotion()
{
    CHierarchy* const skeleton = m_instance->GetSkeleton();
    if (!skeleton)
        return nullptr;
    CAnimController* const controller = skeleton->GetAnimController();
    // Only the playing bit is cleared; the other flags keep their values.
    controller->m_flags &= ~CAnimController::kPlaying;
    return controller;
}

CModelNode* CreateModel(CMesh* mesh, CHierarchy* skeleton, std::int32_t) { return new CModelNode(mesh, skeleton); }
