/*
 * The create-room dialog: a room name and an optional password typed into
 * the layout's two boxes, sent to the server as CreateRoomReq when OK is
 * pressed, after which the dialog closes without waiting for the answer
 * (the room state and the lobby read it). An empty name becomes the local
 * player's nickname followed by "的舞蹈室", sent as it is; a typed name goes
 * through the dialog's word filter; the password is never filtered. Cancel
 * and Escape close the dialog and send nothing.
 *
 * The password box is masked, and the password is wiped from the box, the
 * dialog and the request's frame once the request has been handed to the
 * network handler.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "2DControl/EditCore.h"
#include "game/WordFilter.h"

#include <cstdint>
#include <string>

class CCtlEdit;

class CRoomCreateDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\RoomCreateDlg\\RoomCreateDlg.xml";

    CRoomCreateDlg();
    ~CRoomCreateDlg() override;

    void Initialize() override;
    void Close() override { StartClose(); }

    // The name the request carried; empty before OK.
    const std::string& GetRoomName() const { return m_roomName; }

    void OnOK(int code, CCtlBase* sender, std::uint32_t param);
    void OnCancel(int code, CCtlBase* sender, std::uint32_t param);

private:
    CWordFilter m_filter;
    std::string m_roomName;
    EditText m_password;
    CCtlEdit* m_nameBox = nullptr;
    CCtlEdit* m_passwordBox = nullptr;
};
