/*
 * The scene the dancer and room-actor tests stand their figures in: the
 * sample installation open with its dress table, a fake clock at 1000 ms
 * with the frame timer, the resource cache, a render queue lit by the one
 * shared light, the default camera looking at a figure's height, the effect
 * system and the motion library. Tests release their figures before
 * TearDown empties the scene.
 */
#pragma once

#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "tests/System/ScreenTest.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/world/SceneLightNode.h"
#include "world/DressTable.h"
#include "world/EffectSys.h"
#include "world/MotionMgr.h"

#include <gtest/gtest.h>

#include <memory>

class FigureSceneTest : public ScreenTest {
protected:
    FigureSceneTest(int width, int height, float aspect) : ScreenTest(width, height), m_aspect(aspect) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        ASSERT_TRUE(GetDressTable().Load());
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        resources = std::make_unique<CResourceMgr>();
        queue = std::make_unique<CRenderQueue>();
        queue->GetRoot()->AddChild(new LightNode);
        cameras = std::make_unique<CCameraMgr>();
        cameras->GetDefaultCamera().InitFixed({0, 120, -330}, {0, 80, 0});
        cameras->ChangeCamera(&cameras->GetDefaultCamera());
        cameras->SetAspect(m_aspect);
        cameras->Update();
        effects = std::make_unique<CEffectSys>();
        effects->Init();
        motions = std::make_unique<CMotionMgr>();
        motions->Load();
        ClearArcFolder();
    }
    void TearDown() override
    {
        if (queue)
            queue->ClearScene();
        if (effects)
            effects->ReleaseAll();
        effects.reset();
        if (motions)
            motions->ReleaseAll();
        motions.reset();
        cameras.reset();
        queue.reset();
        resources.reset();
        timer.reset();
        clock.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }

    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CEffectSys> effects;
    std::unique_ptr<CMotionMgr> motions;

private:
    float m_aspect;
};
