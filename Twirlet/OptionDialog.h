/*
 * The options window: avatar size, always on top, the bulletin, the music's volume
 * and the dance speed, live while it is open; saved or put back when it closes.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

class CTwirletCore;

class COptionDialog final : public CSkinWindow {
public:
    static constexpr int kWidth = 279, kHeight = 168;

    explicit COptionDialog(CTwirletCore& core);
    ~COptionDialog() override;

protected:
    void PaintBackground(platform::Canvas& canvas) override;

private:
    [[maybe_unused]] CTwirletCore& m_core;
};
