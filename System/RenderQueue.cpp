/*
 * Gathers the frame's drawables and lights from the scene graph and draws them bucket by bucket.
 * Render empties the lists and walks the tree, which refills them through Submit and AddLight, so
 * whatever was added before Render is dropped. The nodes must stay alive until drawing ends, as
 * the lists hold bare pointers.
 */
#include "System/RenderQueue.h"

#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "world/EffectSys.h"

#include <algorithm>

CRenderQueue::CRenderQueue() : m_root(std::make_unique<CSceneNode>()) {}

CRenderQueue::~CRenderQueue() = default;

void CRenderQueue::Reserve()
{
    // The late bucket, index 3, grows on demand.
    for (std::size_t i = 0; i < 3; ++i)
        m_buckets[i].reserve(512);
}

void CRenderQueue::UpdateScene() { m_root->UpdateTransform(false); }

void CRenderQueue::ClearScene() { m_root->DeleteChildren(); }

void CRenderQueue::Submit(CRenderState* drawable)
{
    if (drawable && drawable->m_bucket >= 0 && drawable->m_bucket < static_cast<std::int32_t>(kBucketCount))
        m_buckets[static_cast<std::size_t>(drawable->m_bucket)].push_back(drawable);
}

void CRenderQueue::AddLight(const SSceneLight* light) { m_lights.push_back(light); }

void CRenderQueue::Render()
{
    CRenderSysD3D* const render = CRenderSysD3D::GetInstance();
    if (render)
        render->SetTextureAddress(0, kAddressWrap);
    // Clearing keeps each vector's capacity, so the reserved room serves later frames too.
    m_lights.clear();
    for (auto& bucket : m_buckets)
        bucket.clear();
    m_root->SubmitTree();

    if (render) {
        std::uint32_t i = 0;
        for (; i < m_lights.size(); ++i)
            render->SetLight(i, m_lights[i]);
        // With 3 lights, slots 3 to 7 get null here, so none keeps a light from the frame before.
        for (; i < 8; ++i)
            render->SetLight(i, nullptr);
    }
    for (std::size_t b = 0; b < kBucketCount; ++b) {
        auto& bucket = m_buckets[b];
        // std::sort is not stable: drawables at equal distance may come out in either order.
        if (b == 1)
            std::sort(bucket.begin(), bucket.end(),
                      [](const CRenderState* x, const CRenderState* y) { return x->m_distance < y->m_distance; });
        if (b == 2) {
            std::sort(bucket.begin(), bucket.end(),
                      [](const CRenderState* x, const CRenderState* y) { return x->m_distance > y->m_distance; });
            // The scene's effects go in under the blended drawables, whether
            // or not there are any.
            if (render) {
                render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
                render->SetAlphaTest(kCmpAlways, 0);
            }
            if (CEffectSys* const effects = CEffectSys::GetInstance())
                effects->Render(1);
            // The drawables below need wrapping again if the effects changed it.
            if (render)
                render->SetTextureAddress(0, kAddressWrap);
        }
        for (CRenderState* drawable : bucket)
            drawable->Draw();
    }
}
