/*
 * The frame laid over the whole screen while a couple's photograph is
 * shown: one of the layout's three frame windows, chosen by the style its
 * owner gives at construction (0 to 2; any other style, as a replay may
 * carry, shows none). The frame has no input and no timing of its own:
 * Escape leaves it, and it stays until its owner deletes it, which removes
 * its layout. The owner loads the frame's pictures; a window the layout
 * lacks is simply not shown.
 */
#pragma once

#include "2DControl/DlgBase.h"

#include <array>
#include <cstdint>

class CCtlBase;

class CPhotoFrameDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "PhotoFrameDlg\\PhotoFrameDlg.xml";
    static constexpr const char* kPictureFolder = "PhotoFrameDlg\\";
    static constexpr int kStyles = 3;

    explicit CPhotoFrameDlg(std::int32_t style);
    ~CPhotoFrameDlg() override;

    void Initialize() override;
    void Close() override {}

    std::int32_t GetFrameStyle() const { return m_frameStyle; }
    // "PhotoWin1" to "PhotoWin3" for 0 to 2; null before the first tick or
    // when the layout lacks it.
    CCtlBase* GetFrameWindow(int index) const;

private:
    std::int32_t m_frameStyle;
    std::array<CCtlBase*, kStyles> m_frameWindows{};
};
