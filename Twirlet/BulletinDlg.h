/*
 * The bulletin strip: 384x20 pixels at the top-right corner of the screen,
 * above the other windows, not draggable. SetText (an empty text is
 * ignored; a longer one is cut to 1023 bytes between characters) starts the
 * text at the strip's right edge; each 30 ms step moves it 1.5 pixels left,
 * its width counted as 7 pixels a byte, and once it has left the strip
 * three times the strip hides. A close request hides it; the next text
 * shows it again.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

#include <string>

class CBulletinDlg : public CSkinWindow {
public:
    static constexpr int kWidth = 384, kHeight = 20;
    static constexpr std::size_t kTextBytes = 1023;
    static constexpr std::uint32_t kPeriodMs = 30;
    static constexpr int kTextPixels = 13; // 10 pt
    static constexpr int kPasses = 3;

    CBulletinDlg();
    ~CBulletinDlg() override;

    // The window, placed at the corner, and its timer.
    bool Create();
    void SetText(const std::string& text);
    // One step of the timer.
    void OnTimer();

    bool IsActive() const { return m_active; }
    const std::string& Text() const { return m_text; }
    float TextX() const { return m_x; }
    float TextWidth() const { return m_textWidth; }
    int Passes() const { return m_passes; }

    platform::DeskHit HitTest(int, int) override { return platform::DeskHit::kClient; }

protected:
    void OnInitDialog() override;
    void PaintBackground(platform::Canvas& canvas) override;

private:
    void PlaceAtCorner();

    bool m_active = false;
    std::string m_text;
    float m_x = 0;
    float m_textWidth = 0;
    int m_passes = 0;
    int m_timer = 0;
};
