/*
 * Runs a modal dialog that turns a typed nickname into one request to the game server. Initialize
 * loads the pictures, builds the layout and binds the click handlers to controls found by name, so
 * it has to run before a click can reach OnAdd or OnCancel. Both handlers end in StartClose,
 * except when the nickname is empty.
 */
#include "dialogs/AddFriendDlg.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/Delegate.h"
#include "2DControl/EditCore.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/PlayerListMsg.h"
#include "game/GameNetHandler.h"
#include "game/ScreenHelpers.h"

namespace {

// "请输入玩家昵称".
constexpr const char* kNoNickname = "\xC7\xEB\xCA\xE4\xC8\xEB\xCD\xE6\xBC\xD2\xEA\xC7\xB3\xC6";
constexpr int kCloseOnlyBox = 1;

} // namespace

using screen_ui::Find;

CAddFriendDlg::CAddFriendDlg() { UseUnfoldEffects(); }

CAddFriendDlg::~CAddFriendDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
    // Initialize sets the flag only once it has asked for the pictures, so an unload never goes
    // out without its load.
    if (!m_built)
        return;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->UnloadPics(kPictureFolder);
}

void CAddFriendDlg::Initialize()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(kPictureFolder);
        m_built = true;
    }
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    if (CCtlBase* add = Find("Dialog-AddFriend"))
        add->GetClickList().Add(MakeDelegate(this, &CAddFriendDlg::OnAdd));
    m_closeControl = Find("Dialog-Cancel");
    if (m_closeControl)
        m_closeControl->GetClickList().Add(MakeDelegate(this, &CAddFriendDlg::OnCancel));
    m_nameBox = Find<CCtlEdit>("Dialog-PlayerName");
}

void CAddFriendDlg::OnAdd(int, CCtlBase*, std::uint32_t)
{
    EditText typed;
    // Passing false leaves the typed text in the box. A missing box yields an empty nickname and
    // so ends in the message below.
    dialog_ui::TakeBoxText(m_nameBox, typed, false);
    m_nickname.assign(typed.c_str());
    if (m_nickname.empty()) {
        screen_ui::ShowBox(kCloseOnlyBox, kNoNickname);
        return;
    }
    CMsg request;
    player_list_msg::WriteNicknameReq(request, kMsgFriendAddReq, m_nickname);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&request, true, 0);
    StartClose();
}

void CAddFriendDlg::OnCancel(int, CCtlBase*, std::uint32_t) { StartClose(); }
