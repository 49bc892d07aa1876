// The profile's actions on the shown player: friends and black list, the
// radar, the whisper and mail hand-overs, and the jigsaw merge.
#include "dialogs/PlayerInformationDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/PlayerListMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

using profile_msg::SProfile;

namespace {

// ASCII letters compare without regard to case, so "Anna" matches "ANNA".
bool SameNickname(const std::string& a, const std::string& b)
{
    return gbk::ToLowerAscii(a) == gbk::ToLowerAscii(b);
}

// Gives false without sending when there is no network handler.
bool Send(CMsg& message, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

// The nickname and result of a friend or black-list answer; false when
// the answer is cut short.
bool ReadListAnswer(CMsg& message, std::string& nickname, std::int32_t& result)
{
    // The nickname field comes first and the result after it. Ok is asked once, after both reads,
    // so a shortfall in either one fails the whole answer.
    ByteReader in = game_msg::PayloadOf(message);
    nickname = game_msg::Text(in, SUserInfo::kNameSize);
    result = game_msg::I32(in);
    return in.Ok();
}

void Tell(const std::string& text)
{
    screen_ui::ShowBox(1, text);
}

} // namespace

// Gives two separate results. The text is rebuilt on each call: "[nickname] " while the "Dialog"
// box is ticked, empty otherwise. The return value is true once after a click, because reading it
// clears the pending flag, so the caller must act on the first true.
bool CPlayerInformationDlg::GetWhisperText(std::string& out)
{
    std::string nickname;
    out = IsChecked("Dialog") && ShownNickname(nickname) ? "[" + nickname + "] " : std::string();
    if (!m_whisperPending)
        return false;
    m_whisperPending = false;
    return true;
}

bool CPlayerInformationDlg::GetMailReceiver(std::string& out)
{
    // Unlike the whisper flag, this one is not cleared by reading, so the owner can ask again
    // while the dialog closes; Initialize resets it.
    if (!m_mailPending) {
        out.clear();
        return false;
    }
    ShownNickname(out);
    return true;
}

void CPlayerInformationDlg::OnWhisper(int, CCtlBase*, std::uint32_t)
{
    m_whisperPending = true;
}

void CPlayerInformationDlg::OnSendMail(int, CCtlBase*, std::uint32_t)
{
    // Set before the close starts, so that an owner who sees the dialog closing already finds the
    // receiver waiting.
    m_mailPending = true;
    StartClose();
}

void CPlayerInformationDlg::OnRadar(int, CCtlBase*, std::uint32_t)
{
    std::string nickname;
    // One search at a time: a click is ignored while an earlier search is still waiting for its
    // answer.
    if (m_radarWait.IsWaiting() || !ShownNickname(nickname))
        return;
    CMsg request;
    profile_msg::WriteRadarSearchReq(request, nickname);
    // A request the connection refused has no answer to wait for.
    if (!m_radarWait.Send(request, kMsgRadarSearchAck))
        return;
    // Stays greyed until OnRadarAnswer gets the answer or Update sees the wait time out.
    if (CCtlBase* radar = Ctl("Radar"))
        radar->SetEnabled(false);
}

void CPlayerInformationDlg::OnRadarAnswer(CMsg& message)
{
    // Only the answer to the search asked last, in time or late.
    if (!m_radarWait.IsMine(message))
        return;
    profile_msg::SRadarAnswer answer;
    const bool read = profile_msg::ReadRadarSearchAck(message, answer);
    // Done before the read result is looked at, so that an answer cut short does not leave the
    // button greyed. A button hidden meanwhile, as on the local player's own profile, stays
    // disabled.
    if (CCtlBase* radar = Ctl("Radar"))
        radar->SetEnabled(radar->IsVisible());
    if (!read)
        return;
    const std::string text = profile_msg::RadarAnswerText(answer);
    if (!text.empty())
        Tell(text);
}

void CPlayerInformationDlg::OnAddFriend(int, CCtlBase*, std::uint32_t)
{
    std::string nickname;
    if (!ShownNickname(nickname))
        return;
    CMsg request;
    // The buttons and the record stay as they are until OnFriendAnswer hears that the server
    // agreed.
    player_list_msg::WriteNicknameReq(request, kMsgFriendAddReq, nickname);
    Send(request, true);
}

void CPlayerInformationDlg::OnDelFriend(int, CCtlBase*, std::uint32_t)
{
    std::string nickname;
    if (!ShownNickname(nickname))
        return;
    CMsg request;
    player_list_msg::WriteNicknameReq(request, kMsgFriendDelReq, nickname);
    Send(request, true);
}

void CPlayerInformationDlg::OnFriendAnswer(CMsg& message, bool added)
{
    std::string nickname;
    std::int32_t result = 0;
    std::string shown;
    // The add-friend dialog and the lobby's lists send the same requests:
    // an answer about anyone else is not this dialog's.
    if (!ReadListAnswer(message, nickname, result) || !ShownNickname(shown) || !SameNickname(nickname, shown))
        return;
    // Not null here: ShownNickname has just succeeded, and it reads the same record.
    SProfile* record = ShownRecord();
    if (result != 0) {
        Tell(gbk::FromUtf8(added ? "添加好友失败或该用户已在好友列表中" : "删除好友失败"));
        return;
    }
    // Friend and black list exclude each other, so a new friend also loses the black-list mark and
    // can be blacklisted again. The record changes along with the buttons, because ShowUserInfo
    // sets them from the record at each tab change.
    if (added) {
        SetActive("AddFriend", false);
        SetActive("DelFriend", true);
        SetActive("AddEnemy", true);
        SetActive("DelEnemy", false);
        record->info.isFriend = 1;
        record->info.isBlacklisted = 0;
        Tell(gbk::FromUtf8("已将") + nickname + gbk::FromUtf8("添加到好友列表"));
    } else {
        SetActive("AddFriend", true);
        SetActive("DelFriend", false);
        record->info.isFriend = 0;
        Tell(gbk::FromUtf8("已将") + nickname + gbk::FromUtf8("从好友列表删除"));
    }
}

void CPlayerInformationDlg::AskConfirmation(const std::string& text, void (CPlayerInformationDlg::*answer)(int))
{
    // The handler is remembered only when the box really opened. The destructor uses it to
    // withdraw a box still unanswered, and each answer handler clears it.
    if (dialog_ui::AskConfirmation(text, this, answer))
        m_boxAnswer = answer;
}

void CPlayerInformationDlg::OnAddEnemy(int, CCtlBase*, std::uint32_t)
{
    // Only the question differs for a friend; the request sent after OK is the same.
    const SProfile* shown = ShownRecord();
    const bool isFriend = shown && shown->info.isFriend != 0;
    AskConfirmation(gbk::FromUtf8(isFriend ? "确定要将该好友放入黑名单吗？" : "确定要将该玩家加入黑名单吗？"),
                    &CPlayerInformationDlg::OnBlackAddAnswer);
}

void CPlayerInformationDlg::OnDelEnemy(int, CCtlBase*, std::uint32_t)
{
    AskConfirmation(gbk::FromUtf8("确定要将该玩家从黑名单中删除吗？"), &CPlayerInformationDlg::OnBlackDelAnswer);
}

void CPlayerInformationDlg::OnBlackAddAnswer(int result)
{
    // The box has been answered, so the handler is forgotten before any of the returns below;
    // otherwise the destructor would try to withdraw a box that is done.
    m_boxAnswer = nullptr;
    std::string nickname;
    if (result != CMessageBoxDlg::kOk || !ShownNickname(nickname))
        return;
    CMsg request;
    player_list_msg::WriteNicknameReq(request, kMsgBlackAddReq, nickname);
    Send(request, true);
}

void CPlayerInformationDlg::OnBlackDelAnswer(int result)
{
    m_boxAnswer = nullptr;
    std::string nickname;
    if (result != CMessageBoxDlg::kOk || !ShownNickname(nickname))
        return;
    CMsg request;
    player_list_msg::WriteNicknameReq(request, kMsgBlackDelReq, nickname);
    Send(request, true);
}

void CPlayerInformationDlg::OnBlackAnswer(CMsg& message, bool added)
{
    std::string nickname;
    std::int32_t result = 0;
    std::string shown;
    // A refusal (a result other than 0) changes nothing and shows no box, unlike a refused friend
    // request.
    if (!ReadListAnswer(message, nickname, result) || result != 0 || !ShownNickname(shown) ||
        !SameNickname(nickname, shown))
        return;
    SProfile* record = ShownRecord();
    // The counterpart of adding a friend: blacklisting a player ends the friendship in the buttons
    // and in the record. Taking someone off the list leaves the friend mark alone.
    if (added) {
        SetActive("AddEnemy", false);
        SetActive("DelEnemy", true);
        SetActive("AddFriend", true);
        SetActive("DelFriend", false);
        record->info.isBlacklisted = 1;
        record->info.isFriend = 0;
        Tell(gbk::FromUtf8("已将玩家") + nickname + gbk::FromUtf8("添加至黑名单"));
    } else {
        SetActive("AddEnemy", true);
        SetActive("DelEnemy", false);
        record->info.isBlacklisted = 0;
        Tell(gbk::FromUtf8("已将玩家") + nickname + gbk::FromUtf8("从黑名单中删除"));
    }
}

void CPlayerInformationDlg::OnMerge(int, CCtlBase* sender, std::uint32_t)
{
    // One handler serves the merge buttons of all the puzzles, so the puzzle is found by comparing
    // the sender with each "PinTu" control.
    for (int p = 0; p < kPuzzles; ++p) {
        if (!sender || sender != Ctl("PinTu" + std::to_string(p)))
            continue;
        // The request is written now and kept until the player answers; m_pendingMerge keeps the
        // index so that OnMergeAnswer knows which puzzle to take down.
        profile_msg::WritePieceMergeReq(m_mergeRequest, std::uint8_t(p));
        AskConfirmation(gbk::FromUtf8("确定要合并该碎片吗?"), &CPlayerInformationDlg::OnMergeAnswer);
        m_pendingMerge = std::uint8_t(p);
        return;
    }
}

void CPlayerInformationDlg::OnMergeAnswer(int result)
{
    m_boxAnswer = nullptr;
    // The index must name a real puzzle, because HidePuzzle builds control names and a piece count
    // from it.
    if (result != CMessageBoxDlg::kOk || m_pendingMerge >= kPuzzles)
        return;
    CMsg request = m_mergeRequest;
    Send(request, true);
    // The puzzle disappears at once, without waiting for the server. OnMergeResult asks for the
    // profile again, and the masks in that answer decide what is drawn, so a refused merge brings
    // the puzzle back.
    HidePuzzle(m_pendingMerge);
    SelectFirstJigsaw();
}

void CPlayerInformationDlg::OnMergeResult(CMsg& message)
{
    std::int32_t result = 0;
    if (!profile_msg::ReadPieceMergeAck(message, result))
        return;
    Tell(profile_msg::PieceMergeText(result));
    // Result 0 is a completed merge; only then is the mail checked as well.
    if (result == 0) {
        CMsg check;
        profile_msg::WriteMailCheckReq(check);
        Send(check, true);
    }
    // The jigsaw pages follow what the server holds now, whatever it said.
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    if (const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr) {
        CMsg again;
        // The answer comes back through OnMessage to ReadProfile, which recognises the player by
        // nickname and redraws the pages.
        profile_msg::WritePlayerProfileReq(again, local->nickname);
        Send(again, false);
    }
}
