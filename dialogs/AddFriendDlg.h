/*
 * The add-friend dialog of the lobby: a nickname typed into one box and
 * sent as FriendAddReq when the player presses the add button, after which
 * the dialog closes without waiting for the answer (the player manager and
 * the screen read it). An empty box only says that a nickname is wanted
 * and keeps the dialog open. Cancel and Escape close it and send nothing.
 * Its pictures are its own folder's, which it loads while it is built.
 */
#pragma once

#include "2DControl/DlgBase.h"

#include <cstdint>
#include <string>

class CCtlEdit;

class CAddFriendDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\AddFriendDlg\\AddFriendDlg.xml";
    static constexpr const char* kPictureFolder = "lobbydlg\\AddFriendDlg\\";

    CAddFriendDlg();
    ~CAddFriendDlg() override;

    void Initialize() override;
    void Close() override { StartClose(); }

    // What was in the box when the add button was last pressed.
    const std::string& GetNickname() const { return m_nickname; }

    void OnAdd(int code, CCtlBase* sender, std::uint32_t param);
    void OnCancel(int code, CCtlBase* sender, std::uint32_t param);

private:
    std::string m_nickname;
    bool m_built = false;
    CCtlEdit* m_nameBox = nullptr;
};
