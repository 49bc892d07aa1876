/*
 * The companion's login dialog: the account name and the password, a
 * remember tick, Log in and Quit. Log in hands both texts to the core, then
 * keeps the name in "login.dat" (its bytes only, replaced whole) when the
 * tick is on or deletes that file when it is off, and ends with 1; Quit and
 * Escape end with 2. The name found in "login.dat" is shown (cut to the
 * name's 16 bytes between characters) with the tick on. The dialog is
 * dragged by any point but its controls and the tick.
 */
#pragma once

#include "Twirlet/OwnerDrawButton.h"
#include "Twirlet/SkinEdit.h"
#include "Twirlet/SkinWindow.h"

#include <memory>

class CLoginDialog : public CSkinWindow {
public:
    static constexpr int kWidth = 219, kHeight = 162;
    static constexpr std::size_t kUserBytes = 16, kPasswordBytes = 20;
    // The bytes of "login.dat" that are read.
    static constexpr std::size_t kFileBytes = 20;
    static constexpr const char* kFileName = "login.dat";

    CLoginDialog();
    ~CLoginDialog() override;

    bool IsRemembered() const { return m_remember; }
    CSkinEdit& UserEdit() { return m_user; }
    CSkinEdit& PasswordEdit() { return m_password; }
    COwnerDrawButton& LoginButton() { return m_ok; }
    COwnerDrawButton& QuitButton() { return m_cancel; }

    // Log in (button 1037, Enter) and Quit (button 1038).
    void OnOK() override;
    void OnCancel();

protected:
    void OnInitDialog() override;
    void PaintBackground(platform::Canvas& canvas) override;
    bool IsHotPoint(int x, int y) const override;
    void OnWindowMouseDown(int x, int y) override;

private:
    static bool InTick(int x, int y);

    bool m_remember = false;
    CSkinEdit m_user, m_password;
    COwnerDrawButton m_ok, m_cancel;
    std::unique_ptr<platform::Picture> m_background, m_tick;
};
