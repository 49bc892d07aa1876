/*
 * Shows the front of the friend notice queue and takes notices off it as the player moves on.
 * ShowNotice copies the front nickname into the dialog, and the buttons then work on that copy.
 * OnNext and Confirm pop the queue, while OnAddFriend only sends a request and leaves it alone.
 * Update checks the buttons again, so a friend confirmed in the meantime is noticed without a
 * message handler here.
 */
#include "dialogs/FriendNoticeDlg.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "System/FontMgr.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/PlayerListMsg.h"
#include "game/FamilyInfo.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"

namespace {

// "已将你添加为好友", said of the first notice, and "已将你添加至好友列表"
// of those Next brings.
constexpr const char* kFirstSuffix = "\xD2\xD1\xBD\xAB\xC4\xE3\xCC\xED\xBC\xD3\xCE\xAA\xBA\xC3\xD3\xD1";
constexpr const char* kNextSuffix = "\xD2\xD1\xBD\xAB\xC4\xE3\xCC\xED\xBC\xD3\xD6\xC1\xBA\xC3\xD3\xD1\xC1\xD0\xB1\xED";

CFriendNoticeQueue* Queue() { return CFriendNoticeQueue::GetInstance(); }

std::size_t QueueCount()
{
    const CFriendNoticeQueue* queue = Queue();
    return queue ? queue->GetCount() : 0;
}

// An empty nickname, a missing player manager or a player it does not find all count as not a
// friend, which leaves AddFriend usable.
bool IsKnownFriend(const std::string& nickname)
{
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* player = players && !nickname.empty() ? players->FindPlayer(nickname) : nullptr;
    return player && player->isFriend != 0;
}

} // namespace

using screen_ui::Find;

CFriendNoticeDlg::CFriendNoticeDlg() { UseUnfoldEffects(); }

CFriendNoticeDlg::~CFriendNoticeDlg()
{
    // On an empty queue Initialize loaded no pictures and made no screen, so there is nothing to
    // undo, and closing a screen here would hit another dialog's.
    if (!m_built)
        return;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->UnloadPics(kPictureFolder);
}

void CFriendNoticeDlg::Initialize()
{
    if (QueueCount() == 0) {
        // Nothing to show: no layout, and no effects on a window that is
        // not this dialog's.
        for (bool& enabled : m_enabled)
            enabled = false;
        StartClose();
        return;
    }
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->LoadPics(kPictureFolder);
    dialog_ui::CreateModalScreen(kLayout);
    m_built = true;
    m_closed = false;
    if ((m_addFriend = Find("AddFriend")))
        m_addFriend->GetClickList().Add(MakeDelegate(this, &CFriendNoticeDlg::OnAddFriend));
    if ((m_next = Find("Next")))
        m_next->GetClickList().Add(MakeDelegate(this, &CFriendNoticeDlg::OnNext));
    m_closeControl = Find("Confirm");
    if (m_closeControl)
        m_closeControl->GetClickList().Add(MakeDelegate(this, &CFriendNoticeDlg::OnConfirm));
    // Only the single-line flag is cleared, so a long nickname with its suffix can take more than
    // one line; the layout's alignment stays.
    if ((m_text = Find<CCtlLabel>("Text")))
        m_text->SetFormat(m_text->GetHorizontalFormat(), m_text->GetVerticalFormat(),
                          m_text->GetLineFormat() & ~std::int32_t(DT_SINGLELINE));
    ShowNotice(kFirstSuffix);
}

void CFriendNoticeDlg::Update() { UpdateButtons(); }

void CFriendNoticeDlg::ShowNotice(const char* suffix)
{
    const CFriendNoticeQueue* queue = Queue();
    m_nickname = queue ? queue->GetFront() : std::string();
    if (m_text)
        m_text->SetText(m_nickname + suffix);
    UpdateButtons();
}

// Both changes only switch off, so calling this again and again from Update is harmless to the
// buttons' state.
void CFriendNoticeDlg::UpdateButtons()
{
    if (m_next && QueueCount() <= 1) {
        m_next->SetEnabled(false);
        m_next->SetVisible(false);
    }
    if (m_addFriend && IsKnownFriend(m_nickname))
        m_addFriend->SetEnabled(false);
}

void CFriendNoticeDlg::OnAddFriend(int, CCtlBase*, std::uint32_t)
{
    if (m_nickname.empty())
        return;
    CMsg request;
    player_list_msg::WriteNicknameReq(request, kMsgFriendAddReq, m_nickname);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&request, true, 0);
}

void CFriendNoticeDlg::OnNext(int, CCtlBase*, std::uint32_t)
{
    CFriendNoticeQueue* queue = Queue();
    // The count is tested again here, as the queue may have changed since the button was last
    // updated. At least one notice must be left after the pop for ShowNotice to have a nickname.
    if (!queue || queue->GetCount() <= 1)
        return;
    queue->PopFront();
    ShowNotice(kNextSuffix);
}

void CFriendNoticeDlg::OnConfirm(int, CCtlBase*, std::uint32_t) { Confirm(); }

// Confirm, Close and Escape all end here. The notice is popped once at most, and not at all when
// the dialog was never built; StartClose is called in either case.
void CFriendNoticeDlg::Confirm()
{
    // A second Escape while the dialog closes must not take another notice.
    if (!m_confirmed && m_built) {
        m_confirmed = true;
        if (CFriendNoticeQueue* queue = Queue(); queue && queue->GetCount() > 0)
            queue->PopFront();
        m_nickname.clear();
    }
    StartClose();
}
