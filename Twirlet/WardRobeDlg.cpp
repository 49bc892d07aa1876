#include "Twirlet/WardRobeDlg.h"

#include "Twirlet/TwirletCore.h"

CWardRobeDlg::CWardRobeDlg(CTwirletCore& core) : CSkinWindow(kWidth, kHeight), m_core(core) {}

CWardRobeDlg::~CWardRobeDlg() = default;

void CWardRobeDlg::PaintBackground(platform::Canvas& canvas)
{
    canvas.FillRect(0, 0, Width(), Height(), 0xFF2A3A5C);
    canvas.FrameRect(0, 0, Width(), Height(), 0xFF8FA8D8);
}

void CWardRobeDlg::CreateTargets(bool) {}

void CWardRobeDlg::ReleaseTargets(bool) {}

void CWardRobeDlg::BuildWardrobe() {}
