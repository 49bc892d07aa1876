/*
 * The wardrobe: the dressed avatar in its rest motion beside the player's items
 * in pages of six rendered cells; a double click tries an item on.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

class CTwirletCore;

class CWardRobeDlg final : public CSkinWindow {
public:
    static constexpr int kWidth = 410, kHeight = 277;

    explicit CWardRobeDlg(CTwirletCore& core);
    ~CWardRobeDlg() override;

    // The core's render targets come and go with these.
    void CreateTargets(bool targetsOnly);
    void ReleaseTargets(bool targetsOnly);
    void BuildWardrobe();

protected:
    void PaintBackground(platform::Canvas& canvas) override;

private:
    [[maybe_unused]] CTwirletCore& m_core;
};
