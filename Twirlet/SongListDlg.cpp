#include "Twirlet/SongListDlg.h"

#include "Twirlet/TwirletCore.h"

CSongListDlg::CSongListDlg(CTwirletCore& core) : CSkinWindow(kWidth, kHeight), m_core(core) {}

CSongListDlg::~CSongListDlg() = default;

void CSongListDlg::PaintBackground(platform::Canvas& canvas)
{
    canvas.FillRect(0, 0, Width(), Height(), 0xFF2A3A5C);
    canvas.FrameRect(0, 0, Width(), Height(), 0xFF8FA8D8);
}

void CSongListDlg::ShowPlayListPageOf(int) {}

void CSongListDlg::MarkPlayingSong(int) {}
