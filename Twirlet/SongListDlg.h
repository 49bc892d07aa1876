/*
 * The jukebox: the server's songs and the play list on two tabs, paid plays,
 * stop, random and repeat, the coupons and the playing song's progress.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

class CTwirletCore;

class CSongListDlg final : public CSkinWindow {
public:
    static constexpr int kWidth = 377, kHeight = 310;

    explicit CSongListDlg(CTwirletCore& core);
    ~CSongListDlg() override;

    // Called by the core as a song starts.
    void ShowPlayListPageOf(int index);
    void MarkPlayingSong(int song);

protected:
    void PaintBackground(platform::Canvas& canvas) override;

private:
    [[maybe_unused]] CTwirletCore& m_core;
};
