/*
 * The options window: avatar size, always on top, the bulletin, the music's
 * volume and the dance speed. Every change reaches the core at once; each
 * showing takes a snapshot of the five values, which "取消修改" and the
 * close button put back before hiding, and "保存修改" stores the options
 * file and hides; closing the window otherwise only hides it. The size boxes act as radio buttons
 * that a click never clears. The speed slider exists and keeps its
 * position but lies outside the window, so the player never sees it.
 */
#pragma once

#include "Twirlet/OwnerDrawButton.h"
#include "Twirlet/OwnerDrawSlider.h"
#include "Twirlet/SkinWindow.h"

#include <array>
#include <memory>

class CTwirletCore;

// The dance speed of a slider step 0..6 (0.125 to 8, doubling); 1 for any
// other step.
float SpeedFromStep(int step);
// The step of a speed: the table's steps for 0.125, 0.25, 0.5, 2, 4 and 8
// (to a thousandth), 3 for any other speed.
int StepFromSpeed(float speed);

class COptionDialog final : public CSkinWindow {
public:
    static constexpr int kWidth = 279, kHeight = 168;
    static constexpr int kVolumeSlider = 1007, kSpeedSlider = 1008;

    explicit COptionDialog(CTwirletCore& core);
    ~COptionDialog() override;

    void OnSizeSmall() { OnSize(0); }
    void OnSizeMedium() { OnSize(1); }
    void OnSizeLarge() { OnSize(2); }
    void OnTopmost();
    void OnBulletin();
    void OnVolumeSlider();
    void OnSpeedSlider();
    // The release of either slider; other ids are ignored. Answers 0.
    int OnSliderNotify(int id);
    void OnDefaults();
    void OnSave();
    void OnCancel();

    int GetSize() const { return m_size; }
    COwnerDrawButton& SizeButton(int size) { return m_sizeButtons[std::size_t(size)]; }
    COwnerDrawButton& TopmostButton() { return m_topmostButton; }
    COwnerDrawButton& BulletinButton() { return m_bulletinButton; }
    COwnerDrawSlider& VolumeSlider() { return m_volumeSlider; }
    COwnerDrawSlider& SpeedSlider() { return m_speedSlider; }
    COwnerDrawButton& DefaultsButton() { return m_defaultsButton; }
    COwnerDrawButton& SaveButton() { return m_saveButton; }
    COwnerDrawButton& CancelButton() { return m_cancelButton; }
    COwnerDrawButton& CloseButton() { return m_closeButton; }

protected:
    void OnInitDialog() override;
    void OnShow() override;
    void PaintBackground(platform::Canvas& canvas) override;
    // The window is not a modal dialog: Enter and Escape do nothing in it.
    void OnOK() override {}
    void OnEscape() override {}

private:
    void OnSize(int size);
    void CheckSize(int size);

    CTwirletCore& m_core;
    int m_size = 2;
    int m_savedSize = 2;
    bool m_savedTopmost = true, m_savedBulletin = true;
    COwnerDrawSlider m_volumeSlider, m_speedSlider;
    int m_savedVolume = 0;
    std::array<COwnerDrawButton, 3> m_sizeButtons;
    COwnerDrawButton m_topmostButton, m_bulletinButton, m_defaultsButton, m_saveButton, m_cancelButton, m_closeButton;
    float m_savedSpeed = 1.0f;
    std::unique_ptr<platform::Picture> m_background;
};
