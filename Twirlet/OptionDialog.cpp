#include "Twirlet/OptionDialog.h"

#include "Twirlet/TwirletCore.h"

COptionDialog::COptionDialog(CTwirletCore& core) : CSkinWindow(kWidth, kHeight), m_core(core) {}

COptionDialog::~COptionDialog() = default;

void COptionDialog::PaintBackground(platform::Canvas& canvas)
{
    canvas.FillRect(0, 0, Width(), Height(), 0xFF2A3A5C);
    canvas.FrameRect(0, 0, Width(), Height(), 0xFF8FA8D8);
}
