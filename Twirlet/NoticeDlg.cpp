/*
 * Shows a short text with a set of buttons chosen by the mode and ends with a code telling which
 * was pressed and whether the box was ticked. OnInitDialog loads and adds all three buttons in
 * every mode and puts the unwanted ones out of sight, so the rest of the code can use them without
 * asking. HasTick and HasCancel drive layout, painting and results alike, so a new mode has to be
 * added there.
 */
#include "Twirlet/NoticeDlg.h"

#include "Twirlet/SkinColors.h"
#include "Twirlet/SkinLoader.h"
#include "platform/Gbk.h"

namespace {

// Outside the window, so unseen and never hit.
constexpr int kAway = 1000;

} // namespace

CNoticeDlg::CNoticeDlg(const std::string& text, const platform::CDeskWindow* parent) : CNoticeDlg(0, text, parent) {}

CNoticeDlg::CNoticeDlg(int mode, const std::string& text, const platform::CDeskWindow* parent)
    : CSkinWindow(kWidth, kHeight), m_mode(mode), m_text(gbk::CutAt(text, kTextBytes)), m_parent(parent)
{
}

CNoticeDlg::~CNoticeDlg() = default;

void CNoticeDlg::OnInitDialog()
{
    SetBounds(0, 0, kWidth, kHeight);
    if (m_parent && m_parent->IsCreated()) {
        const platform::DeskRect owner = m_parent->GetRect();
        CenterOn(&owner);
    } else {
        CenterOn(nullptr);
    }
    m_background = LoadSkin("UI_Twirl/NoticeDlg/NoticeDlg_Bg.png");

    m_check.LoadImages("UI_Twirl/NoticeDlg/NoticeDlg_Check", "png", 2);
    if (HasTick())
        m_check.Place(14, 88);
    else
        m_check.Place(kAway, kAway);
    m_ok.LoadImages("UI_Twirl/NoticeDlg/NoticeDlg_OK", "png", 0);
    // Alone, OK stands at 80; with Cancel at 120 it moves left to 40.
    m_ok.Place(m_mode == 0 || m_mode == 1 ? 80 : 40, 108);
    m_ok.SetRegionFromImage();
    m_ok.SetClicked([this] { OnOK(); });
    m_cancel.LoadImages("UI_Twirl/NoticeDlg/NoticeDlg_Cancel", "png", 0);
    if (HasCancel())
        m_cancel.Place(120, 108);
    else
        m_cancel.Place(kAway, kAway);
    m_cancel.SetRegionFromImage();
    m_cancel.SetClicked([this] { OnCancel(); });
    AddControl(m_check);
    AddControl(m_ok);
    AddControl(m_cancel);
}

void CNoticeDlg::PaintBackground(platform::Canvas& canvas)
{
    if (m_background)
        canvas.DrawPicture(m_background.get(), 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
    // The text ends above what follows it: at 40 + 46 = 86 over the tick box at 88, or at 40 + 62
    // = 102 over the buttons at 108.
    DrawWrappedText(canvas, m_text, 9, 40, 201, HasTick() ? 46 : 62, kTextPixels, skin_colors::kNoticeText);
}

void CNoticeDlg::OnOK() { EndDialog(HasTick() && m_check.GetCheck() ? 0 : 1); }

void CNoticeDlg::OnCancel()
{
    // Without a visible Cancel button this does nothing, so the caller never gets a Cancel result
    // in modes 0 and 1 from here.
    if (!HasCancel())
        return;
    EndDialog(m_mode == 3 && m_check.GetCheck() ? kCancelCode : 3);
}
