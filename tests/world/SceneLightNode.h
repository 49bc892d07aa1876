/*
 * The one directional light the world screenshot tests draw their figures
 * under: a warm white from the upper left, in front of the camera.
 */
#pragma once

#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/SceneNode.h"

struct LightNode : CSceneNode {
    LightNode()
    {
        light.kind = 3;
        light.diffuse = {0.8f, 0.8f, 0.75f, 1};
        light.specular = {0, 0, 0, 0};
        light.direction = {0.3f, -0.4f, 0.87f};
    }
    void Submit() override { CRenderQueue::GetInstance()->AddLight(&light); }
    SSceneLight light;
};
