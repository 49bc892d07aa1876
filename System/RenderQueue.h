/*
 * The frame's 3D drawing. The queue owns the root of the scene graph; each
 * frame it runs the transform pass, then collects every node's drawables
 * into four buckets (opaque, alpha-tested near to far, blended far to near,
 * late) and its lights into a list, and draws the buckets in that order with
 * the effect system's pass 1 between sorting and drawing the blended one.
 * Drawables and lights are borrowed for the frame: their nodes own them.
 * Main thread only.
 */
#pragma once

#include "System/SceneNode.h"
#include "System/Singleton.h"

#include <array>
#include <memory>
#include <vector>

class CRenderState;
struct SSceneLight;

class CRenderQueue : public TSingleton<CRenderQueue> {
public:
    static constexpr std::size_t kBucketCount = 4;

    CRenderQueue();
    virtual ~CRenderQueue();

    void Reserve();
    void UpdateScene();
    // Deletes every node under the root; the root stays.
    void ClearScene();
    void Render();
    // A drawable whose bucket is outside 0 to 3 is not drawn.
    void Submit(CRenderState* drawable);
    void AddLight(const SSceneLight* light);

    CSceneNode* GetRoot() const { return m_root.get(); }
    const std::vector<CRenderState*>& GetBucket(std::size_t i) const { return m_buckets[i]; }
    const std::vector<const SSceneLight*>& GetLights() const { return m_lights; }

private:
    std::unique_ptr<CSceneNode> m_root;
    std::vector<const SSceneLight*> m_lights;
    std::array<std::vector<CRenderState*>, kBucketCount> m_buckets;
};
