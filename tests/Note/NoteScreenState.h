// The render state the note player draws its field in: the 800 x 600
// virtual screen's projection from the top left, no lighting, alpha
// blending, and neither depth test nor culling.
#pragma once

#include "System/RenderSysD3D.h"

inline void SetNoteScreenState(CRenderSysD3D& render)
{
    render.SetViewMatrix(D3DXMATRIX());
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterLH(&projection, 0, 800, 600, 0, -1024, 1024);
    render.SetProjectionMatrix(&projection);
    render.SetLighting(false);
    render.SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    render.SetAlphaTest(kCmpAlways, 0);
    render.SetDepth(false, false);
    render.SetCullMode(kCullNone);
}
