/*
 * Scrolls one line of text across a strip, driven by a desk timer. SetText resets position and
 * pass count and starts the timer if none runs, so a new text replaces one still scrolling.
 * OnTimer moves the text and, after the last pass, hides the strip and ends the timer.
 */
#include "Twirlet/BulletinDlg.h"

#include "Twirlet/SkinColors.h"
#include "platform/Gbk.h"

CBulletinDlg::CBulletinDlg() : CSkinWindow(kWidth, kHeight) {}

CBulletinDlg::~CBulletinDlg()
{
    // The timer's callback holds this object's pointer, so it must not outlive the object.
    if (m_timer)
        platform::KillDeskTimer(m_timer);
}

bool CBulletinDlg::Create()
{
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    return CSkinWindow::Create("Twirlet", screenWidth - kWidth, 0, true);
}

void CBulletinDlg::OnInitDialog() { PlaceAtCorner(); }

void CBulletinDlg::PlaceAtCorner()
{
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    SetBounds(screenWidth - kWidth, 0, kWidth, kHeight);
}

void CBulletinDlg::SetText(const std::string& text)
{
    if (text.empty())
        return;
    m_text.assign(gbk::CutAt(text, kTextBytes));
    PlaceAtCorner();
    m_active = true;
    m_x = float(kWidth);
    m_textWidth = 7.0f * float(m_text.size());
    m_passes = 0;
    Show();
    // The strip's timer runs while it scrolls only, so an idle companion is
    // not woken for it.
    if (!m_timer && IsCreated())
        m_timer = platform::SetDeskTimer(kPeriodMs, [this] { OnTimer(); });
}

void CBulletinDlg::PaintBackground(platform::Canvas& canvas)
{
    canvas.FillRect(0, 0, kWidth, kHeight, skin_colors::kBulletinFill);
    canvas.DrawText(m_text, double(m_x), 3.0, kTextPixels, skin_colors::kBulletinText);
}

void CBulletinDlg::OnTimer()
{
    if (!m_active)
        return;
    // A 10-byte text counts as 70 pixels wide: from 384 it takes 303 steps to fall below -70,
    // about nine seconds a pass.
    Invalidate();
    m_x -= 1.5f;
    if (m_x < -m_textWidth) {
        m_x = float(kWidth);
        if (++m_passes >= kPasses) {
            m_active = false;
            Hide();
            if (m_timer) {
                platform::KillDeskTimer(m_timer);
                m_timer = 0;
            }
        }
    }
}
