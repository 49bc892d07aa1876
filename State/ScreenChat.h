/*
 * The chat of the lobby-type screens and the rooms, one component that each
 * of them holds: the chat panes, the typing line "ChatEdit", the
 * loudspeaker button, the emote button and (lobby form) the chat-mode menu
 * that picks the pane shown. It sends what the player types (lobby or room
 * chat, whispers, family chat, loudspeaker lines) and shows what the server
 * sends: every received text through the screen's word filter, chat from a
 * black-listed sender dropped, loudspeaker lines shown whoever sent them.
 *
 * A pane keeps at most 50 rows: the oldest go, with the sender each row
 * carried, however many rows a wrapped line added. A row's sender (the
 * nickname a click on the line whispers to) is kept here, not in the list;
 * the row data is only its key, and Leave forgets them all.
 *
 * Every control is looked up by name in the layouts the UI manager holds and
 * may be missing; what a missing control would have done is skipped.
 *
 * Wiring it into a screen (lobby form; the room form differs as noted):
 *   - construct it with the screen, giving it the screen's word filter; the
 *     construction requests the chat font;
 *   - Bind (picker) once the layout is built, in Load2DInterface or
 *     Initialize, after the emote picker was made over the screen's pop-up
 *     layout (CPopExpressionDlg::CreateInLobby); the picker stays the
 *     screen's, which deletes it with or before the chat (its listener is
 *     the chat's); null when there is none;
 *   - from OnMessage, offer every message to OnMessage first: it takes 2013,
 *     2018, 2019, 7530, 2046 and 2053 and answers whether it did;
 *   - after the item list (7001) has refreshed the local record, call
 *     RefreshSpeakerButton;
 *   - put the profile dialog's whisper text in with SetEditText;
 *   - in Leave, call Leave.
 * The room form has the one pane "ChatList" and no chat-mode controls,
 * sends untargeted lines as room chat, and sends a picked emote at once
 * when the typing line is empty; its own room chat and tips go in through
 * AddChatLine.
 */
#pragma once

#include "game/ChatSend.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class CCtlBase;
class CCtlEdit;
class CCtlTextList;
class CMsg;
class CPopExpressionDlg;
class CWordFilter;

class CScreenChat {
public:
    enum EPane : std::uint8_t { kAllPane, kFriendPane, kFamilyPane, kPaneCount };
    static constexpr std::int32_t kMaxRows = 50;
    // The longest typing line an emote may make.
    static constexpr std::size_t kLineMax = 259;

    explicit CScreenChat(CWordFilter& filter, EChatForm form = EChatForm::kLobby);
    CScreenChat(const CScreenChat&) = delete;
    CScreenChat& operator=(const CScreenChat&) = delete;
    ~CScreenChat();

    // The font every chat line is drawn in, shared by all screens; 0 before
    // a chat was made or without a font manager.
    static std::uint32_t GetChatFont();

    void Bind(CPopExpressionDlg* picker);
    bool OnMessage(CMsg& message);
    // Enabled while the active loudspeaker has messages left; its tooltip
    // tells how many.
    void RefreshSpeakerButton();
    void Leave();
    // RoomChatAck (room form): a black-listed sender's line is dropped;
    // any other is filtered and shown with its sender. The sender and the
    // filtered text, or nothing when the line was dropped or cut short.
    std::optional<chat_msg::ChatLineAck> OnRoomChat(CMsg& message);

    // Appends the line with its colour; a sender is cut to a nickname's 16
    // bytes. A pane the layout lacks shows nothing.
    void AddChatLine(EPane pane, const std::string& text, std::uint32_t colour, const std::string* sender = nullptr);
    // The typing line's text, cut to its limit, with the keys given to it.
    void SetEditText(const std::string& text);

    // Bound to the controls.
    void SendChat(CCtlBase* edit, int);
    void OnSpeakerButton(int, CCtlBase*, std::uint32_t);
    void OnChatModeButton(int, CCtlBase* sender, std::uint32_t);
    void OnChatLineClick(CCtlBase* list, int row);
    void OnEmoteButton(int, CCtlBase*, std::uint32_t);
    void OnEmotePicked(int index);

    // The line with the emote's command, cut to kLineMax bytes on a
    // character boundary.
    static std::string AppendEmote(const std::string& line, const std::string& command);

    // The sender kept for a pane's row, or null.
    const std::string* GetRowSender(EPane pane, std::int32_t row) const;
    // Every sender kept, for all panes' rows.
    std::size_t GetKeptSenderCount() const { return m_senders.size(); }
    CCtlTextList* GetPane(EPane pane) const { return m_panes[pane]; }

private:
    std::string EditText() const;
    // The sender's record says he is black-listed.
    static bool IsBlacklisted(const std::string& sender);
    void ShowSpeakerCount(std::int32_t speaker);
    void OnSpeakerLine(bool big, CMsg& message);
    void ShowPane(EPane pane);
    void FreeRow(EPane pane, std::int32_t row);

    CWordFilter& m_filter;
    const EChatForm m_form;
    CCtlEdit* m_edit = nullptr;
    std::array<CCtlTextList*, kPaneCount> m_panes{};
    CCtlBase* m_speakerButton = nullptr;
    CCtlBase* m_emoteButton = nullptr;
    CCtlBase* m_modeMenu = nullptr;
    // The buttons that show the pane's name, and the menu's choices, by pane.
    std::array<CCtlBase*, kPaneCount> m_modeButtons{};
    std::array<CCtlBase*, kPaneCount> m_modeChoices{};
    CPopExpressionDlg* m_picker = nullptr;
    // Row data key -> the row's sender; 0 is no sender.
    std::unordered_map<std::uint32_t, std::string> m_senders;
    std::uint32_t m_nextSender = 1;
};
