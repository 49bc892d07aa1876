/*
 * Lets the player change avatar size, topmost, bulletin, volume and speed, with each change passed
 * to the core at once so its effect shows while the dialog is open. OnInitDialog builds the
 * controls and their ranges; OnShow then copies the core's values into the controls and into the
 * m_saved members. Cancelling writes those saved values back, while saving only has the core store
 * what it already holds. The sliders work in positions 0 to 10, converted to volume and speed by
 * whole-number division.
 */
#include "Twirlet/OptionDialog.h"

#include "Twirlet/SkinLoader.h"
#include "Twirlet/TwirletCore.h"

#include <cmath>

namespace {

// Each step doubles the speed; step 3 is normal speed. SpeedFromStep and StepFromSpeed must keep
// to the same order.
constexpr float kSpeeds[] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
constexpr int kSteps = 6;
constexpr int kSliderMax = 10;
// The slider's ten steps span the song volume 0..100 (of 0..255).
constexpr int kVolumeSpan = 100;
constexpr int kDefaultVolume = 30;

constexpr const char* kFolder = "UI_Twirl/OptionDlg/";

} // namespace

float SpeedFromStep(int step)
{
    if (step < 0 || step > kSteps)
        return 1.0f;
    return kSpeeds[step];
}

// Rounding to thousandths lets a float be compared exactly, 0.125 becoming 125. Normal speed has
// no case of its own: 1000 takes the default, as does a speed that is not in the table.
int StepFromSpeed(float speed)
{
    const long thousandths = std::lround(double(speed) * 1000.0);
    switch (thousandths) {
    case 125: return 0;
    case 250: return 1;
    case 500: return 2;
    case 2000: return 4;
    case 4000: return 5;
    case 8000: return 6;
    default: return 3;
    }
}

COptionDialog::COptionDialog(CTwirletCore& core) : CSkinWindow(kWidth, kHeight), m_core(core) {}

COptionDialog::~COptionDialog() = default;

void COptionDialog::OnInitDialog()
{
    const std::string folder = kFolder;
    m_background = LoadSkin(folder + "Option_Bg.png");

    static constexpr int kSizeX[3] = {107, 160, 211};
    for (int size = 0; size < 3; ++size) {
        COwnerDrawButton& button = m_sizeButtons[std::size_t(size)];
        button.LoadImages(folder + "Option_Check", "png", 2);
        button.Place(kSizeX[size], 48);
        // A click on the checked box leaves it checked, so the three act as one choice.
        button.SetAllowUncheck(false);
        button.SetClicked([this, size] { OnSize(size); });
        AddControl(button);
    }
    m_topmostButton.LoadImages(folder + "Option_Check", "png", 2);
    m_topmostButton.Place(57, 112);
    m_topmostButton.SetClicked([this] { OnTopmost(); });
    m_bulletinButton.LoadImages(folder + "Option_Check", "png", 2);
    m_bulletinButton.Place(158, 112);
    m_bulletinButton.SetClicked([this] { OnBulletin(); });
    AddControl(m_topmostButton);
    AddControl(m_bulletinButton);

    // The speed slider lies far away from the other controls but is set up like the volume one, so
    // the handlers can treat both alike.
    const struct {
        COwnerDrawSlider& slider;
        int id, x, y;
    } sliders[] = {{m_volumeSlider, kVolumeSlider, 130, 73}, {m_speedSlider, kSpeedSlider, 8000, 6000}};
    for (const auto& s : sliders) {
        s.slider.SetNotifyId(s.id);
        s.slider.SetNotify([this](int id) { OnSliderNotify(id); });
        s.slider.LoadBackground(folder + "Option_Slider_Bg", "png");
        s.slider.LoadThumb(folder + "Option_Slider_Handle", "png");
        const platform::Picture* background = s.slider.Background();
        // Without a background picture the slider gets no size.
        s.slider.SetBounds(s.x, s.y, background ? background->Width() : 0, background ? background->Height() : 0);
        s.slider.SetStyle(1);
        AddControl(s.slider);
    }

    const struct {
        COwnerDrawButton& button;
        const char* base;
        int x, y;
        void (COptionDialog::*handler)();
    } buttons[] = {
        {m_defaultsButton, "Option_Default", 34, 135, &COptionDialog::OnDefaults},
        {m_saveButton, "Option_OK", 110, 135, &COptionDialog::OnSave},
        {m_cancelButton, "Option_Cancel", 186, 135, &COptionDialog::OnCancel},
        {m_closeButton, "Option_Close", 252, 6, &COptionDialog::OnCancel},
    };
    for (const auto& b : buttons) {
        b.button.LoadImages(folder + b.base, "png", 0);
        b.button.Place(b.x, b.y);
        b.button.SetRegionFromImage();
        // The handler is copied into the closure because the table is gone by the time a click
        // arrives.
        b.button.SetClicked([this, handler = b.handler] { (this->*handler)(); });
        AddControl(b.button);
    }

    m_volumeSlider.SetRange(0, kSliderMax);
    m_speedSlider.SetRange(0, kSliderMax);
}

// A size outside 0 to 2 matches no box and clears all three.
void COptionDialog::CheckSize(int size)
{
    for (int i = 0; i < 3; ++i)
        m_sizeButtons[std::size_t(i)].SetCheck(i == size ? 1 : 0);
}

void COptionDialog::OnShow()
{
    // A size the core should never hold checks no box rather than one
    // beyond the three.
    m_size = m_savedSize = m_core.GetAvatarSize();
    CheckSize(m_size);
    m_savedTopmost = m_core.IsTopmost();
    m_topmostButton.SetCheck(m_savedTopmost ? 1 : 0);
    m_savedBulletin = m_core.IsBulletinOn();
    m_bulletinButton.SetCheck(m_savedBulletin ? 1 : 0);
    m_savedVolume = m_core.GetSongVolume();
    // The remainder is dropped: a volume of 35 shows as position 3, which stands for 30. The exact
    // value is kept in m_savedVolume, so cancelling loses nothing.
    m_volumeSlider.SetPos(m_savedVolume * kSliderMax / kVolumeSpan);
    m_savedSpeed = m_core.GetSpeed();
    // Normal speed, step 3, gives 3 x 10 / 6 = 5, the middle of the slider.
    m_speedSlider.SetPos(StepFromSpeed(m_savedSpeed) * kSliderMax / kSteps);
}

void COptionDialog::OnSize(int size)
{
    // The clicked box has checked itself already.
    for (int i = 0; i < 3; ++i)
        if (i != size)
            m_sizeButtons[std::size_t(i)].SetCheck(0);
    m_size = size;
    m_core.SetAvatarSize(size);
}

void COptionDialog::OnTopmost() { m_core.SetTopmost(m_topmostButton.GetCheck()); }

void COptionDialog::OnBulletin() { m_core.SetBulletinOn(m_bulletinButton.GetCheck()); }

void COptionDialog::OnVolumeSlider() { m_core.SetSongVolume(m_volumeSlider.GetPos() * kVolumeSpan / kSliderMax); }

// The reverse of the conversion in OnShow: position 5 gives 5 x 6 / 10 = step 3, normal speed, and
// position 10 gives step 6, eight times that.
void COptionDialog::OnSpeedSlider() { m_core.SetSpeed(SpeedFromStep(m_speedSlider.GetPos() * kSteps / kSliderMax)); }

int COptionDialog::OnSliderNotify(int id)
{
    if (id == kVolumeSlider)
        OnVolumeSlider();
    else if (id == kSpeedSlider)
        OnSpeedSlider();
    return 0;
}

// Sets the controls and the core together but leaves the m_saved members alone, so Cancel still
// returns to the values from before the dialog was shown. The default volume of 30 puts its slider
// at 3, normal speed at 5.
void COptionDialog::OnDefaults()
{
    m_size = 2;
    CheckSize(2);
    m_core.SetAvatarSize(2);
    m_core.SetTopmost(true);
    m_topmostButton.SetCheck(1);
    m_core.SetBulletinOn(true);
    m_bulletinButton.SetCheck(1);
    m_volumeSlider.SetPos(kDefaultVolume * kSliderMax / kVolumeSpan);
    m_core.SetSongVolume(kDefaultVolume);
    m_speedSlider.SetPos(StepFromSpeed(1.0f) * kSliderMax / kSteps);
    m_core.SetSpeed(1.0f);
}

// Nothing is collected from the controls, since their handlers have already passed each change on.
void COptionDialog::OnSave()
{
    m_core.SaveConfig();
    Hide();
}

// Undoes the changes in the core only; the controls keep their last positions until OnShow fills
// them again. The close button comes here too, so closing discards the changes.
void COptionDialog::OnCancel()
{
    m_core.SetAvatarSize(m_savedSize);
    m_core.SetTopmost(m_savedTopmost);
    m_core.SetBulletinOn(m_savedBulletin);
    m_core.SetSongVolume(m_savedVolume);
    m_core.SetSpeed(m_savedSpeed);
    Hide();
}

void COptionDialog::PaintBackground(platform::Canvas& canvas)
{
    if (m_background)
        canvas.DrawPicture(m_background.get(), 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
}
