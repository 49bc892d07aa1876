/*
 * The room-name dialog: a new name for the room typed into the layout's
 * box, filtered and sent to the server as RoomNameReq when OK is pressed.
 * The dialog closes without waiting: the room takes the name from the
 * server's answer, so a refused name changes nothing. OK on an empty box,
 * "Cancle" and Escape close it and send nothing. The box starts with what
 * the layout gives it, never with the room's current name.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "game/WordFilter.h"

#include <cstdint>
#include <string>

class CCtlEdit;

class CRoomNameEditDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "RoomDlg\\RoomNameEditDlg.xml";

    CRoomNameEditDlg();
    ~CRoomNameEditDlg() override;

    void Initialize() override;
    void Close() override { StartClose(); }

    // The name the request carried; empty before OK or after an empty OK.
    const std::string& GetRoomName() const { return m_roomName; }

    void OnOK(int code, CCtlBase* sender, std::uint32_t param);
    void OnCancel(int code, CCtlBase* sender, std::uint32_t param);

private:
    CWordFilter m_filter;
    std::string m_roomName;
    CCtlEdit* m_nameBox = nullptr;
};
