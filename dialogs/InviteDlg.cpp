/*
 * Gathers the players without a room and lets the player invite one of them. Initialize sends the
 * user list request; OnUserList collects the parts in m_users and, on the last one, sends the
 * friend list request; OnFriendList then sets the friend marks in that same vector and
 * RebuildLists draws both tabs from it. Rows appear only at this last step, so nothing is drawn
 * while parts still come in. OnInvite takes the name from the selected row, not from m_users.
 */
#include "dialogs/InviteDlg.h"

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTab.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/PlayerListMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <string>

namespace {


// The fewest bytes a user of 2011 takes: an empty nickname's NUL, the
// level, sex, a byte, the room number and the list-background item.
constexpr std::size_t kMinUserBytes = 1 + 4 + 1 + 1 + 4 + 4;

// "已向玩家" ... "发送邀请".
constexpr const char* kSentBefore = "\xD2\xD1\xCF\xF2\xCD\xE6\xBC\xD2";
constexpr const char* kSentAfter = "\xB7\xA2\xCB\xCD\xD1\xFB\xC7\xEB";

constexpr int kCloseOnlyBox = 1;

// Both sides are folded before comparing, so "ABC" in the friend list finds "abc" in the user
// list.
bool SameNickname(const std::string& a, const std::string& b)
{
    return gbk::ToLowerAscii(a) == gbk::ToLowerAscii(b);
}

} // namespace

using screen_ui::Find;

CInviteDlg::CInviteDlg() = default;

CInviteDlg::~CInviteDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CInviteDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    m_tab = Find<CCtlTab>("ListTab");
    m_close = Find("Close");
    m_close1 = Find("Close1");
    for (CCtlBase* close : {m_close, m_close1}) {
        if (!close)
            continue;
        close->GetClickList().Add(MakeDelegate(this, &CInviteDlg::OnClose));
        // The click handler is already attached, so EnableCloseButtons has nothing to do later but
        // switch the buttons on.
        close->SetEnabled(false);
    }
    if (CCtlBase* invite = Find("Invite"))
        invite->GetClickList().Add(MakeDelegate(this, &CInviteDlg::OnInvite));
    m_allUsers = Find<CCtlReportList>("AllUserList");
    m_friends = Find<CCtlReportList>("FriendList");
    m_family = Find<CCtlReportList>("FamilyList");
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        m_maleIcon = pictures->GetPic(kMalePicture);
        m_femaleIcon = pictures->GetPic(kFemalePicture);
    }
    screen_ui::SendEmpty(kMsgUserListReq, true);
}

void CInviteDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgUserListAck: OnUserList(message); break;
    case kMsgFriendListAck: OnFriendList(message); break;
    default: break;
    }
}

// Records are parsed into a local vector and m_users is touched only after the last one was read,
// so a part that breaks off leaves the earlier parts and m_userListComplete as they were.
void CInviteDlg::OnUserList(CMsg& message)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    // The count is the same four bytes whether read signed or not; a
    // negative one is as impossible as one past the frame.
    const std::uint32_t count = U32(in);
    const std::uint8_t moreFollows = U8(in);
    // Dividing avoids the overflow that count * kMinUserBytes could run into. A user takes at
    // least 15 bytes, so 150 remaining bytes allow a count of 10 at most; this also bounds the
    // reserve below.
    if (!in.Ok() || count > in.Remaining() / kMinUserBytes)
        return;
    std::vector<SUserInfo> arrived;
    arrived.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        SUserInfo user;
        user.nickname = Text(in, SUserInfo::kNameSize);
        user.level = U32(in);
        user.sex = U8(in);
        user.inputKind = U8(in);
        user.roomNumber = I32(in);
        user.activeItems[SUserInfo::kBadge].code = I32(in);
        user.inUserList = 1;
        if (!in.Ok())
            return;
        // Players with a room number other than -1 are read in full, to keep the reader at the
        // start of the next record, but not kept.
        if (user.roomNumber == -1)
            arrived.push_back(std::move(user));
    }
    // Here the flag still describes the list before this part, so it must be tested ahead of the
    // assignment below. With moreFollows running 1, 0, 1, the first two parts are joined and the
    // third empties m_users and starts anew.
    if (m_userListComplete)
        m_users.clear();
    m_userListComplete = moreFollows == 0;
    std::move(arrived.begin(), arrived.end(), std::back_inserter(m_users));
    if (m_userListComplete)
        screen_ui::SendEmpty(kMsgFriendListReq, true);
}

void CInviteDlg::OnFriendList(CMsg& message)
{
    // Whatever the answer, the player can leave by the buttons from now on.
    EnableCloseButtons();
    std::int32_t status = 0;
    std::vector<std::string> names;
    // A refused or unreadable answer keeps the marks and rows as they stand.
    if (!player_list_msg::ReadFriendListAck(message, status, names) || status != 0)
        return;
    // The answer is the whole friend list: who is not on it is no friend.
    for (SUserInfo& user : m_users)
        user.isFriend = 0;
    for (const std::string& name : names) {
        const auto found = std::find_if(m_users.begin(), m_users.end(),
                                        [&](const SUserInfo& user) { return SameNickname(user.nickname, name); });
        // A friend who is not among the collected players has no entry to mark and is passed over.
        if (found != m_users.end())
            found->isFriend = 1;
    }
    RebuildLists();
}

void CInviteDlg::RebuildLists()
{
    for (CCtlReportList* list : {m_allUsers, m_friends}) {
        if (list) {
            list->Clear();
            list->SetTopIndex(0);
        }
    }
    for (const SUserInfo& user : m_users) {
        if (user.inUserList == 0 || user.roomNumber != -1)
            continue;
        AddRow(m_allUsers, user);
        if (user.isFriend)
            AddRow(m_friends, user);
    }
    for (CCtlReportList* list : {m_allUsers, m_friends})
        if (list)
            list->UpdateScrollRange();
}

void CInviteDlg::AddRow(CCtlReportList* list, const SUserInfo& user)
{
    if (!list)
        return;
    const std::int32_t row = list->AddItem(user.nickname.c_str());
    if (row < 0)
        return;
    const auto& columns = list->GetColumns();
    // A column the layout does not define is skipped: with five columns, number 5 would index past
    // the end.
    const auto setText = [&](int column, const std::string& text) {
        if (std::size_t(column) >= columns.size())
            return;
        list->SetItemText(row, column, text.c_str(), columns[std::size_t(column)].font, 0);
    };
    setText(kNameColumn, user.nickname);
    // A sex value other than 0 or 1 leaves the cell without a picture.
    if (user.sex == 1)
        list->SetCellPicture(row, kSexColumn, m_maleIcon);
    else if (user.sex == 0)
        list->SetCellPicture(row, kSexColumn, m_femaleIcon);
    setText(kLevelColumn, std::to_string(std::int32_t(user.level)));
    // OnInvite reads the name to send from this cell, so it needs the nickname unaltered.
    setText(kInviteColumn, user.nickname);
}

void CInviteDlg::EnableCloseButtons()
{
    for (CCtlBase* close : {m_close, m_close1})
        if (close)
            close->SetEnabled(true);
}

void CInviteDlg::OnClose(int, CCtlBase*, std::uint32_t) { StartClose(); }

void CInviteDlg::OnInvite(int, CCtlBase*, std::uint32_t)
{
    if (!m_tab)
        return;
    CCtlReportList* list = nullptr;
    switch (m_tab->GetCurrent()) {
    case kAllTab: list = m_allUsers; break;
    case kFriendTab: list = m_friends; break;
    default: return;
    }
    // A missing list gives -1, and the row test below then ends the method before the pointer is
    // used.
    const std::int32_t row = list ? list->GetSelectedIndex() : -1;
    std::string nickname;
    if (row < 0 || !list->GetCellText(row, kInviteColumn, nickname))
        return;
    // The shortened name goes into both the request and the box, so the player reads the name that
    // was written to the message.
    nickname = std::string(gbk::CutAt(nickname, player_list_msg::kNicknameBytes));
    CMsg request;
    player_list_msg::WriteNicknameReq(request, kMsgInviteReq, nickname);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&request, false, 0);
    screen_ui::ShowBox(kCloseOnlyBox, kSentBefore + nickname + kSentAfter);
}
