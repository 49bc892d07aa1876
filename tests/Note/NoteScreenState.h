// The render state the note player draws its field in, on a screen that
// has turned the depth test and culling off for its 2D pass.
#pragma once

#include "Note/NotePlayer.h"
#include "System/RenderSysD3D.h"

inline void SetNoteScreenState(CRenderSysD3D& render)
{
    CNotePlayer::SetFieldState(render);
    render.SetDepth(false, false);
    render.SetCullMode(kCullNone);
}
