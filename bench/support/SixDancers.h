/*
 * The six dancers of a song on the sample installation's first stage, each
 * with its hand trails, team ring and stars, playing its idle: the scene the
 * character benchmarks hold other scenes against. It hangs under a group
 * node of its own, which the caller puts under the render queue's root only
 * while the scene is measured. At the end the object goes first; the group,
 * put back under the root, then goes with the queue's ClearScene. It works
 * through the engine's singletons (the frame timer, the render system, the
 * camera manager, the render queue, the effect system), which the caller
 * has made, with the dress table and the motions loaded.
 */
#pragma once

#include "System/CameraMgr.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/SceneNode.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "game/PlayerMgr.h"
#include "world/Avatar.h"
#include "world/Dancer.h"
#include "world/EffectSys.h"
#include "world/Stage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bench_support {

// A figure in the base look of the sex, as a player without clothes of his
// own wears it.
inline CAvatar* BaseFigure(int sex)
{
    SUserInfo look;
    look.sex = std::uint8_t(sex);
    look.bodyShape = sex == 1 ? 110 : 90;
    for (int slot = 0; slot < 6; ++slot)
        look.wornItems[std::size_t(slot)] = (sex == 1 ? 900001 : 900007) + slot;
    SetArcFolder("Datas\\Avatar.bin");
    CAvatar* avatar = CreateAvatar(look);
    ClearArcFolder();
    return avatar;
}

inline D3DXVECTOR3 SeatPosition(int seat) { return {float(seat % 3) * 90 - 90, 0, float(seat / 3) * 80}; }

// One frame drawn the way the character benchmarks draw: the scene through
// the current camera, the render queue (with the effects' pass 1 it draws
// among the blended drawables), then `extra`, and the present.
inline void DrawScene(const std::function<void()>& extra)
{
    CRenderSysD3D& render = *CRenderSysD3D::GetInstance();
    CCameraMgr& cameras = *CCameraMgr::GetInstance();
    render.BeginScene();
    render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
    render.SetViewMatrix(cameras.GetViewMatrix());
    render.SetProjectionMatrix(&cameras.GetProjectionMatrix());
    CRenderQueue::GetInstance()->Render();
    extra();
    render.EndScene();
    render.SwapBuffers();
}

class SixDancers {
public:
    // `trail` is the hand trails' picture.
    explicit SixDancers(TextureHandle trail) : m_group(new CSceneNode), m_stage(std::make_unique<CStage>(0))
    {
        m_group->AddChild(m_stage->GetRoot());
        for (int seat = 0; seat < 6; ++seat) {
            const int sex = seat % 2 == 0 ? 1 : 0;
            CAvatar* avatar = BaseFigure(sex);
            m_group->AddChild(avatar);
            m_dancers.push_back(std::make_unique<CDancer>(std::uint8_t(sex), avatar));
            CDancer& d = *m_dancers.back();
            d.InitHandTrails(trail);
            d.FindRootBones();
            d.team = std::uint8_t(seat % 4);
            d.walkPosition = SeatPosition(seat);
            d.PlayIdle();
        }
    }
    // Before the scene's nodes go with the group.
    ~SixDancers()
    {
        m_dancers.clear();
        m_stage.reset();
    }
    SixDancers(const SixDancers&) = delete;
    SixDancers& operator=(const SixDancers&) = delete;

    CSceneNode* Group() const { return m_group; }

    // The rings and stars run in the effect system, drawn whatever tree is
    // up: they start with ShowEffects, and another scene measured in turn
    // hides them meanwhile. Shown, they reach their full number of elements
    // within this much frame time.
    static constexpr std::uint32_t kEffectsSettleMs = 800;
    void ShowEffects()
    {
        for (auto& d : m_dancers) {
            d->ShowTeamRing();
            d->ShowStarEffect();
        }
    }
    void HideEffects()
    {
        for (auto& d : m_dancers) {
            d->HideTeamRing();
            d->HideStarEffect();
        }
    }

    void Frame()
    {
        CFrameTimer::GetInstance()->Tick();
        m_stage->Update();
        for (auto& d : m_dancers)
            d->Update();
        CRenderQueue::GetInstance()->UpdateScene();
        for (auto& d : m_dancers) {
            d->UpdateHandTrails();
            d->UpdateEffects();
        }
        CEffectSys::GetInstance()->Update();
        DrawScene([&] {
            m_stage->Render();
            for (auto& d : m_dancers) {
                d->GetLeftTrail().Draw();
                d->GetRightTrail().Draw();
            }
        });
    }

private:
    CSceneNode* m_group; // deleted by the tree it is in
    std::unique_ptr<CStage> m_stage;
    std::vector<std::unique_ptr<CDancer>> m_dancers;
};

} // namespace bench_support
