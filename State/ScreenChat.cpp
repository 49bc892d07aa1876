/*
 * Runs the chat of a lobby or room screen, between the layout's controls, the server's messages
 * and the send functions. Bind finds the controls and hooks up the handlers; until then their
 * pointers are null. Received lines go from OnMessage or OnRoomChat through the word filter into
 * AddChatLine, which gives each new row of a line with a sender a key into m_senders. A click
 * follows that key back to the nickname and puts it on the typing line, from which SendChat sends.
 * List rows and m_senders have to change together, so FreeRow comes before a row is deleted.
 */
#include "State/ScreenChat.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/Delegate.h"
#include "2DControl/EditCore.h"
#include "Lerko/Msg.h"
#include "System/FontMgr.h"
#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "game/PopExpressionDlg.h"
#include "game/ScreenHelpers.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"

namespace {

using screen_ui::Find;

// Line colours (ARGB).
constexpr std::uint32_t kLobbyChatColour = 0xFFFFFFFF, kWhisperColour = 0xFF1EFFFF, kFamilyColour = 0xFF0000FF,
                        kRedSpeakerColour = 0xFFFF2525, kBlueSpeakerColour = 0xFF6F58FF,
                        kGreenSpeakerColour = 0xFF5DFF4C, kSpeakerColour = 0xFFFF8400, kFloodColour = 0xFFFFFF00;
constexpr std::uint32_t kRoomChatColour = 0xFFFFFFFF;
// The panes' text shadow.
constexpr std::uint32_t kPaneShadowColour = 0xFF373737;
constexpr std::int32_t kShadowEffect = 1;
// A nickname's bytes, without its NUL.
constexpr std::size_t kNicknameMax = chat_msg::kNicknameSize - 1;

// Indexed by EPane, as are the tables below, so their order has to follow the enum: all, whisper,
// family.
const char* const kLobbyPaneNames[CScreenChat::kPaneCount] = {"AllChatList", "FriendChatList", "FamilyChatList"};
// The null entries make Bind leave the whisper and family panes null, and AddChatLine then ignores
// lines meant for them.
const char* const kRoomPaneNames[CScreenChat::kPaneCount] = {"ChatList", nullptr, nullptr};
const char* const kModeButtonNames[CScreenChat::kPaneCount] = {"chatmode", "friendchatmode", "Familychatmode"};
const char* const kModeChoiceNames[CScreenChat::kPaneCount] = {"chatmode_cur", "chatmode_friend", "chatmode_family"};

// GBK texts of the lines.
const char* const kSaysToYou = "\xB6\xD4\xC4\xE3\xCB\xB5:";              // "对你说:"
// Goes before the target's name and kSays after it, so the name stands in the middle of the
// sentence.
const char* const kYouSayTo = "\xC4\xE3\xB6\xD4";                        // "你对"
const char* const kSays = "\xCB\xB5:";                                   // "说:"
const char* const kNotInChannel = "\xB2\xBB\xD4\xDA\xB5\xB1\xC7\xB0\xC6\xB5\xB5\xC0"; // "不在当前频道"
const char* const kFamilyTag = "<\xBC\xD2\xD7\xE5>";                     // "<家族>"
const char* const kSmallSpeakerTag = "[\xD0\xA1\xC0\xAE\xB0\xC8]";        // "[小喇叭]"
const char* const kBigSpeakerTag = "[\xB4\xF3\xC0\xAE\xB0\xC8]";          // "[大喇叭]"
const char* const kSmallLeft = "\xCA\xA3\xD3\xE0\xD0\xA1\xC0\xAE\xB0\xC8\xB8\xF6\xCA\xFD: "; // "剩余小喇叭个数: "
const char* const kBigLeft = "\xCA\xA3\xD3\xE0\xB4\xF3\xC0\xAE\xB0\xC8\xB8\xF6\xCA\xFD: ";   // "剩余大喇叭个数: "

// Each construction with a font manager sets it again for all chats. While it is 0, AddChatLine
// falls back to the list's own font.
std::uint32_t s_chatFont = 0;

// Visibility and enabling go together because OnChatLineClick tells the pane in use by its enabled
// state. Null is accepted, so callers can pass controls the layout lacks.
void Show(CCtlBase* control, bool show)
{
    if (!control)
        return;
    control->SetVisible(show);
    control->SetEnabled(show);
}

using screen_ui::LocalPlayer;

// A style without a case of its own still gets a colour, kSpeakerColour, so no loudspeaker line is
// lost for its style.
std::uint32_t SpeakerColour(std::uint32_t style)
{
    switch (std::int32_t(style)) {
    case kRedMessageStyle: return kRedSpeakerColour;
    case kBlueMessageStyle: return kBlueSpeakerColour;
    case kGreenMessageStyle: return kGreenSpeakerColour;
    default: return kSpeakerColour;
    }
}

} // namespace

CScreenChat::CScreenChat(CWordFilter& filter, EChatForm form) : m_filter(filter), m_form(form)
{
    if (CFontMgr* fonts = CFontMgr::GetInstance())
        s_chatFont = fonts->GetFont("SimSun", 0, 12, 14, false);
}

CScreenChat::~CScreenChat() = default;

std::uint32_t CScreenChat::GetChatFont() { return s_chatFont; }

// Every call adds the handlers to the controls' lists, so one call per built layout is meant. The
// handlers are bound to this object, which has to live as long as the controls and the picker can
// still call it.
void CScreenChat::Bind(CPopExpressionDlg* picker)
{
    m_edit = Find<CCtlEdit>("ChatEdit");
    if (m_edit)
        m_edit->GetEnterList().Add(MakeDelegate(this, &CScreenChat::SendChat));
    const char* const* paneNames = m_form == EChatForm::kLobby ? kLobbyPaneNames : kRoomPaneNames;
    for (int p = 0; p < kPaneCount; ++p) {
        // The pointer is stored even when null, since the rest of the class tests m_panes rather
        // than asking the layout again.
        CCtlTextList* pane = paneNames[p] ? Find<CCtlTextList>(paneNames[p]) : nullptr;
        m_panes[std::size_t(p)] = pane;
        if (!pane)
            continue;
        pane->m_textEffectKind = kShadowEffect;
        pane->m_textEffectColour = kPaneShadowColour;
        pane->SetExpressions(true);
        // Only the all and whisper panes lead a click to its sender.
        if (p != kFamilyPane)
            pane->GetSelectList().Add(MakeDelegate(this, &CScreenChat::OnChatLineClick));
        ::Show(pane, p == kAllPane);
    }
    m_speakerButton = Find("ChatSendButton");
    if (m_speakerButton)
        m_speakerButton->GetClickList().Add(MakeDelegate(this, &CScreenChat::OnSpeakerButton));
    m_emoteButton = Find("expression");
    if (m_emoteButton)
        m_emoteButton->GetClickList().Add(MakeDelegate(this, &CScreenChat::OnEmoteButton));
    m_picker = picker;
    if (m_picker)
        m_picker->GetListeners().Add(MakeDelegate(this, &CScreenChat::OnEmotePicked));
    // The room form ends here: its menu, mode buttons and choices stay null, and ShowPane and
    // OnChatModeButton have nothing to act on.
    if (m_form != EChatForm::kLobby)
        return;
    m_modeMenu = Find("chatmodemenu");
    ::Show(m_modeMenu, false);
    for (int p = 0; p < kPaneCount; ++p) {
        m_modeButtons[std::size_t(p)] = Find(kModeButtonNames[p]);
        m_modeChoices[std::size_t(p)] = Find(kModeChoiceNames[p]);
        // Buttons and menu choices share one handler, which tells them apart by comparing the
        // sender with both arrays.
        for (CCtlBase* button : {m_modeButtons[std::size_t(p)], m_modeChoices[std::size_t(p)]})
            if (button)
                button->GetClickList().Add(MakeDelegate(this, &CScreenChat::OnChatModeButton));
        // Just the button of the pane shown is visible, matching the kAllPane shown above;
        // ShowPane keeps the two in step later.
        if (m_modeButtons[std::size_t(p)])
            m_modeButtons[std::size_t(p)]->SetVisible(p == kAllPane);
    }
}

// True means the id belongs to the chat, even when the line was unreadable, black-listed or for
// another family. The screen therefore doesn't handle a dropped message a second time.
bool CScreenChat::OnMessage(CMsg& message)
{
    const std::uint16_t id = message.GetID();
    switch (id) {
    case kMsgLobbyChatAck:
    case kMsgWhisperAck: {
        const auto ack = chat_msg::ReadChatLineAck(message);
        if (!ack || IsBlacklisted(ack->sender))
            return true;
        const std::string text = m_filter.Filter(ack->text.c_str());
        // Both ids carry the same fields. A whisper goes to two panes, so it is seen in the all
        // pane too while the whisper pane is hidden.
        if (id == kMsgLobbyChatAck) {
            AddChatLine(kAllPane, ack->sender + ":" + text, kLobbyChatColour, &ack->sender);
        } else {
            const std::string line = ack->sender + kSaysToYou + text;
            AddChatLine(kFriendPane, line, kWhisperColour, &ack->sender);
            AddChatLine(kAllPane, line, kWhisperColour, &ack->sender);
        }
        return true;
    }
    case kMsgWhisperFailAck: {
        const auto ack = chat_msg::ReadWhisperResultAck(message);
        if (!ack)
            return true;
        // Status 0 is the echo of a whisper that arrived, any other status a failure. For the
        // target "Anna" and the text "hi", 0 gives kYouSayTo, "Anna", kSays, "hi"; otherwise the
        // line is "Anna" and kNotInChannel.
        const std::string line = ack->status == 0
                                     ? kYouSayTo + ack->target + kSays + m_filter.Filter(ack->text.c_str())
                                     : ack->target + kNotInChannel;
        // The row's sender is the target here, not the player, so that a click addresses the same
        // person again.
        AddChatLine(kFriendPane, line, kWhisperColour, &ack->target);
        AddChatLine(kAllPane, line, kWhisperColour, &ack->target);
        return true;
    }
    case kMsgFamilyChatAck: {
        const auto ack = chat_msg::ReadFamilyChatAck(message);
        const SUserInfo* me = LocalPlayer();
        // Lines of a family the player is not in, or with no family at all,
        // are not his.
        if (!ack || !me || me->inFamily == 0 || ack->family.empty() || ack->family != me->familyName ||
            IsBlacklisted(ack->sender))
            return true;
        const std::string line = kFamilyTag + ack->sender + ":" + m_filter.Filter(ack->text.c_str());
        AddChatLine(kFamilyPane, line, kFamilyColour, &ack->sender);
        AddChatLine(kAllPane, line, kFamilyColour, &ack->sender);
        return true;
    }
    case kMsgSmallSpeakerAck:
    case kMsgBigSpeakerAck:
        OnSpeakerLine(id == kMsgBigSpeakerAck, message);
        return true;
    default:
        return false;
    }
}

std::optional<chat_msg::ChatLineAck> CScreenChat::OnRoomChat(CMsg& message)
{
    auto ack = chat_msg::ReadChatLineAck(message);
    if (!ack || IsBlacklisted(ack->sender))
        return std::nullopt;
    // The filtered text replaces the received one in the answer, so the caller goes on with the
    // same words that the pane shows.
    ack->text = m_filter.Filter(ack->text.c_str());
    AddChatLine(kAllPane, ack->sender + ":" + ack->text, kRoomChatColour, &ack->sender);
    return ack;
}

// Shows a loudspeaker line and, when it is the player's own, books the use and updates the button.
// A status other than 0 shows nothing and spends nothing.
void CScreenChat::OnSpeakerLine(bool big, CMsg& message)
{
    const auto ack = chat_msg::ReadSpeakerAck(message);
    if (!ack || ack->status != 0)
        return;
    // Loudspeakers reach everyone, black list or not.
    const std::string line =
        (big ? kBigSpeakerTag : kSmallSpeakerTag) + ack->sender + ":" + m_filter.Filter(ack->text.c_str());
    AddChatLine(kAllPane, line, SpeakerColour(ack->style), &ack->sender);
    SUserInfo* me = LocalPlayer();
    // Own messages are recognised by nickname alone; for anyone else's line the count and the
    // button stay as they are.
    if (!me || ack->sender != me->nickname)
        return;
    // The player's own message came round: only now is it spent.
    CPlayerMgr::GetInstance()->UseLoudspeaker();
    // Read after UseLoudspeaker, because spending the last message can change the active item.
    const std::int32_t active = me->activeItems[SUserInfo::kLoudspeaker].code;
    // A loudspeaker used up is no longer active; the button still tells
    // that none of its messages are left.
    ShowSpeakerCount(active == kNoItem ? (big ? kBigSpeakerItem : kSmallSpeakerItem) : active);
}

// Without a local record kNoItem is passed on, which disables the button and empties its tooltip.
void CScreenChat::RefreshSpeakerButton()
{
    const SUserInfo* me = LocalPlayer();
    ShowSpeakerCount(me ? me->activeItems[SUserInfo::kLoudspeaker].code : kNoItem);
}

// The speaker picks which count the tooltip tells; it need not be the active one. After the last
// small message OnSpeakerLine passes kSmallSpeakerItem while the slot holds kNoItem: the tooltip
// still names the small count, but the button is disabled.
void CScreenChat::ShowSpeakerCount(std::int32_t speaker)
{
    if (!m_speakerButton)
        return;
    const SUserInfo* me = LocalPlayer();
    std::uint32_t count = 0;
    std::string tip;
    if (me && speaker == kSmallSpeakerItem) {
        count = me->smallSpeakerCount;
        tip = kSmallLeft + std::to_string(count);
    } else if (me && speaker == kBigSpeakerItem) {
        count = me->bigSpeakerCount;
        tip = kBigLeft + std::to_string(count);
    }
    // All three must hold: a local record, messages left, and the counted loudspeaker being the
    // active one.
    m_speakerButton->SetEnabled(me && count > 0 && speaker == me->activeItems[SUserInfo::kLoudspeaker].code);
    m_speakerButton->SetTipText(tip);
}

// Sets the row data to 0 before the map is emptied, so rows that stay in a list don't keep keys
// without an entry. The line texts themselves are not removed here.
void CScreenChat::Leave()
{
    for (int p = 0; p < kPaneCount; ++p) {
        if (CCtlTextList* pane = m_panes[std::size_t(p)])
            for (std::int32_t row = 0; row < pane->GetRowCount(); ++row)
                FreeRow(EPane(p), row);
    }
    m_senders.clear();
}

void CScreenChat::AddChatLine(EPane pane, const std::string& text, std::uint32_t colour, const std::string* sender)
{
    CCtlTextList* list = pane < kPaneCount ? m_panes[pane] : nullptr;
    if (!list)
        return;
    const std::uint32_t font = s_chatFont ? s_chatFont : list->GetFont();
    // AddText may wrap one line into several rows. The rows from this index on are the new ones,
    // and each needs the font, colour and sender.
    const std::int32_t first = list->GetRowCount();
    list->AddText(text.c_str(), font);
    for (std::int32_t i = first; i < list->GetRowCount(); ++i) {
        if (CCtlListCtrl::Row* row = list->FindRow(i); row && !row->cells.empty())
            row->cells[0].font = font;
        list->SetCellColor(i, 0, colour);
        if (!sender)
            continue;
        // Each row keeps a sender of its own, so a row pushed out takes only
        // its own with it.
        std::uint32_t key = m_nextSender++;
        if (key == 0)
            key = m_nextSender++;
        m_senders[key] = std::string(gbk::CutAt(*sender, kNicknameMax));
        list->SetItemData(i, key);
    }
    // A wrapped line adds several rows; as many old ones go.
    bool removed = false;
    // With 48 rows and a line wrapped into 4, the count is 52, so row 0 is removed twice and 50
    // remain. FreeRow goes first because the key can be read only while the row exists.
    while (list->GetRowCount() > kMaxRows) {
        FreeRow(pane, 0);
        list->DeleteItem(0);
        removed = true;
    }
    if (removed)
        list->UpdateScrollRange();
}

// Does nothing for a row without a key. The data is set back to 0, so freeing the same row twice
// is harmless.
void CScreenChat::FreeRow(EPane pane, std::int32_t row)
{
    CCtlTextList* list = m_panes[pane];
    std::uint32_t key = 0;
    if (!list || !list->GetItemData(row, key) || key == 0)
        return;
    m_senders.erase(key);
    list->SetItemData(row, 0);
}

// The pointer leads into m_senders and holds only until that row is freed, by AddChatLine trimming
// the pane or by Leave; copy the name to keep it longer.
const std::string* CScreenChat::GetRowSender(EPane pane, std::int32_t row) const
{
    const CCtlTextList* list = pane < kPaneCount ? m_panes[pane] : nullptr;
    std::uint32_t key = 0;
    if (!list || !list->GetItemData(row, key) || key == 0)
        return nullptr;
    const auto it = m_senders.find(key);
    return it == m_senders.end() ? nullptr : &it->second;
}

std::string CScreenChat::EditText() const
{
    CEditCore* core = m_edit ? m_edit->GetEditCore() : nullptr;
    const char* text = core ? core->GetText() : nullptr;
    return text ? text : "";
}

// Replaces the whole line and moves the focus to it, so the player can type on at once.
void CScreenChat::SetEditText(const std::string& text)
{
    CEditCore* core = m_edit ? m_edit->GetEditCore() : nullptr;
    if (!core)
        return;
    core->SetText(text.c_str());
    SetFocusEdit(m_edit);
}

// A sender without a record counts as not black-listed, so strangers' lines are shown.
bool CScreenChat::IsBlacklisted(const std::string& sender)
{
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* record = players ? players->FindPlayer(sender) : nullptr;
    return record && record->isBlacklisted != 0;
}

void CScreenChat::SendChat(CCtlBase*, int)
{
    CEditCore* core = m_edit ? m_edit->GetEditCore() : nullptr;
    if (!core)
        return;
    const std::string line = EditText();
    // Starts as a copy of the line, so the comparison below sees a change only when SendTypedChat
    // wrote a different text for the typing line.
    std::string next = line;
    // The flood warning has no sender, so a click on it does nothing.
    if (SendTypedChat(line, m_filter, &next, m_form) == EChatSend::kWarned)
        AddChatLine(kAllPane, kChatFloodWarning, kFloodColour);
    // An unchanged text is not set again, which leaves the typing line untouched.
    if (next != line)
        core->SetText(next.c_str());
}

// Works as SendChat does, on the same typing line, but hands the text to SendSpeakerChat. The
// count doesn't go down here; that waits for OnSpeakerLine.
void CScreenChat::OnSpeakerButton(int, CCtlBase*, std::uint32_t)
{
    CEditCore* core = m_edit ? m_edit->GetEditCore() : nullptr;
    if (!core)
        return;
    const std::string line = EditText();
    std::string next = line;
    if (SendSpeakerChat(line, m_filter, &next) == EChatSend::kWarned)
        AddChatLine(kAllPane, kChatFloodWarning, kFloodColour);
    if (next != line)
        core->SetText(next.c_str());
}

void CScreenChat::OnChatModeButton(int, CCtlBase* sender, std::uint32_t)
{
    // Needed before the comparisons: a button the layout lacks is null in the arrays, and a null
    // sender would match it.
    if (!sender)
        return;
    for (int p = 0; p < kPaneCount; ++p) {
        if (sender == m_modeButtons[std::size_t(p)]) {
            ::Show(m_modeMenu, true);
            return;
        }
        if (sender == m_modeChoices[std::size_t(p)]) {
            ShowPane(EPane(p));
            // A choice made, the menu has done its work.
            ::Show(m_modeMenu, false);
            return;
        }
    }
}

void CScreenChat::ShowPane(EPane pane)
{
    for (int p = 0; p < kPaneCount; ++p) {
        ::Show(m_panes[std::size_t(p)], p == pane);
        if (CCtlBase* button = m_modeButtons[std::size_t(p)])
            button->SetVisible(p == pane);
    }
}

// Finds the pane by its enabled state instead of the arguments, and relies on ShowPane enabling
// one pane at a time. With the family pane shown neither test holds and the click is ignored.
void CScreenChat::OnChatLineClick(CCtlBase*, int)
{
    EPane active;
    if (m_panes[kAllPane] && !m_panes[kAllPane]->IsDisabled())
        active = kAllPane;
    else if (m_panes[kFriendPane] && !m_panes[kFriendPane]->IsDisabled())
        active = kFriendPane;
    else
        return;
    const std::string* sender = GetRowSender(active, m_panes[active]->GetSelectedIndex());
    const SUserInfo* me = LocalPlayer();
    if (!sender || (me && *sender == me->nickname))
        return;
    // For the sender "Anna" the typing line becomes "[Anna] ", replacing what was typed before.
    SetEditText("[" + *sender + "] ");
}

void CScreenChat::OnEmoteButton(int, CCtlBase*, std::uint32_t)
{
    if (!m_picker)
        return;
    m_picker->PlaceAtCursor();
    m_picker->Show(true);
    m_picker->ShowCurrentPage();
}

// A negative index or an emote without a command changes nothing.
void CScreenChat::OnEmotePicked(int index)
{
    if (index < 0)
        return;
    std::string command;
    CChatHelper::GetEmoteCommand(std::uint32_t(index), command);
    if (command.empty())
        return;
    const std::string line = EditText();
    // The room sends an emote picked over an empty line at once, through
    // the same flood check as a typed line.
    if (m_form == EChatForm::kRoom && line.empty()) {
        // The typing line is empty, so there is no text to put back and null is passed for it.
        if (SendTypedChat(command, m_filter, nullptr, m_form) == EChatSend::kWarned)
            AddChatLine(kAllPane, kChatFloodWarning, kFloodColour);
        return;
    }
    SetEditText(AppendEmote(line, command));
}

// With kLineMax at 259, a 257-byte line and a 4-byte command make 261 bytes, so the command loses
// its end; the line's own text comes first and is kept.
std::string CScreenChat::AppendEmote(const std::string& line, const std::string& command)
{
    return std::string(gbk::CutAt(line + command, kLineMax));
}
