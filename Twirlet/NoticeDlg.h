/*
 * The companion's message box: a text of at most 259 bytes, OK, and in
 * modes 1 and 3 a tick box, in modes 2 and 3 Cancel. The result: 1 for OK,
 * 0 for OK with the box ticked, 3 for Cancel, 2 for Cancel with the box
 * ticked, and 2 for Escape in every mode. The text is drawn even when the
 * background picture is missing, so a notice is never blank. Centred on the
 * owner window when there is one, else on the screen.
 */
#pragma once

#include "Twirlet/OwnerDrawButton.h"
#include "Twirlet/SkinWindow.h"

#include <memory>
#include <string>

class CNoticeDlg : public CSkinWindow {
public:
    static constexpr int kWidth = 219, kHeight = 139;
    static constexpr std::size_t kTextBytes = 259;
    static constexpr int kTextPixels = 13; // 10 pt

    CNoticeDlg(const std::string& text, const platform::CDeskWindow* parent);
    CNoticeDlg(int mode, const std::string& text, const platform::CDeskWindow* parent);
    ~CNoticeDlg() override;

    int Mode() const { return m_mode; }
    const platform::CDeskWindow* Parent() const { return m_parent; }
    const std::string& Text() const { return m_text; }
    COwnerDrawButton& TickBox() { return m_check; }
    COwnerDrawButton& OkButton() { return m_ok; }
    COwnerDrawButton& CancelButton() { return m_cancel; }

    // OK (button 1052, Enter) and Cancel (button 1054).
    void OnOK() override;
    void OnCancel();

protected:
    void OnInitDialog() override;
    void PaintBackground(platform::Canvas& canvas) override;

private:
    bool HasTick() const { return m_mode == 1 || m_mode == 3; }
    bool HasCancel() const { return m_mode == 2 || m_mode == 3; }

    int m_mode;
    std::string m_text;
    COwnerDrawButton m_check, m_ok, m_cancel;
    std::unique_ptr<platform::Picture> m_background;
    const platform::CDeskWindow* m_parent;
};
