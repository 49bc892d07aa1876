/*
 * The password dialog of a locked room: one masked box, OK and Cancel. OK
 * keeps what was typed and closes; Cancel and Escape close with no
 * password. The dialog sends nothing: once it reports closed its owner
 * takes the password (empty when the player cancelled or typed nothing,
 * which the owner treats as a cancel) and enters the room itself. The
 * password is handed over once: taking it wipes the dialog's copy, and the
 * box is wiped as soon as OK has read it.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "2DControl/EditCore.h"

#include <cstdint>

class CCtlEdit;

class CPasswordDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\PasswordDlg.xml";

    CPasswordDlg();
    ~CPasswordDlg() override;

    void Initialize() override;
    void Close() override { StartClose(); }

    // The typed password; the dialog keeps nothing of it afterwards, so a
    // second call gives an empty one.
    EditText TakePassword();
    bool HasPassword() const { return !m_password.empty(); }

    void OnOK(int code, CCtlBase* sender, std::uint32_t param);
    void OnCancel(int code, CCtlBase* sender, std::uint32_t param);

private:
    EditText m_password;
    CCtlEdit* m_passwordBox = nullptr;
};
