/*
 * Speech bubbles: the stack of comic bubbles over a room character's head
 * and, for the local player, the bubble in which a chat line is typed.
 *
 * CCtlBubble keeps up to its capacity (ten unless told) of CCtlBubbleItem,
 * newest at the bottom; a new line pushes the older ones up, each drifting
 * towards the place above its newer neighbour, and the oldest goes when the
 * lifetime (ten seconds) passes without a new line, one bubble at a time.
 * Each bubble takes the smallest of eleven sizes whose text area holds its
 * text: the text's width with its emote codes taken out, 24 pixels for each
 * emote, and its lines. Time is the frame timer's, so a test moves it.
 *
 * Pictures come from the bubble's folder inside the archive folder
 * "Datas\UI.bin": "N1.an" to "N11.an" (normal and focus), "1.an" to
 * "11.an" (hover, pushed and disabled), "1.msk" to "11.msk" (hit masks),
 * "T1.an" to "T11.an" (typing), "addani.an" (the typing area opening) and
 * "empty.an" (the text label and the typing field). The owner sets the
 * folder, the typing field's limit and the capacity before Create.
 *
 * The typing field and the typing pictures are children of the bubble,
 * over the same rectangle, and go with it. Main thread only. Keys reach
 * the typing field through the edit registry; the bubble only opens, sends
 * and closes it on the key-down events the UI manager gives it. The local
 * player's bubble is the registry's key opener, so the text of the key that
 * opens the field, which comes before the UI sees the key, is its first.
 */
#pragma once

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"

#include <array>
#include <cstdint>
#include <string>

class CCtlBubbleItem : public CCtlButton {
public:
    CCtlBubbleItem();
    ~CCtlBubbleItem() override;

    // The button from the pictures (names in the current UI folder) at
    // `home`, then its multi-line text label in the size's text area.
    bool Create(const char* normal, const char* hover, const char* pushed, const char* focus, const RECT* home,
                const char* mask, CCtlBase* parent, const std::string& folder, std::int32_t size);
    // Mouse events the stack offers; true when the bubble took it.
    bool HandleStackInput(const InputEvent& event);
    // The tree's walk offers nothing: the stack does.
    bool HandleInput(const InputEvent&) override { return false; }
    void Tick() override;

    void SetLabelText(const std::string& text);
    void SetLabelNumber(std::int32_t number);
    void SetLabelColour(std::uint32_t colour);
    bool IsLabelEmpty() const;
    void SetLabelSingleLine(bool single);
    CCtlLabel* GetLabel() const { return m_label; }

    // How far above its newer neighbour this bubble rests.
    float StackOffset() const;

    CCtlBubbleItem* m_older = nullptr;
    CCtlBubbleItem* m_newer = nullptr;
    std::uint8_t m_index = 0; // 0 = newest
    float m_dragX = 0, m_dragY = 0;
    float m_homeX = 0, m_homeY = 0;
    bool m_arrived = false;
    bool m_rising = false;
    float m_riseSpeed = 0;
    std::uint32_t m_stepStamp = 0, m_riseStamp = 0;
    std::int32_t m_size = 0;

private:
    CCtlLabel* m_label = nullptr; // a child
    std::string m_folder;
    bool m_dragging = false;
    bool m_hovered = false;
};

class CCtlBubble : public CCtlLabel {
public:
    static constexpr int kSizeCount = 11;
    static constexpr int kMaxBubbles = 10;
    // The text area of each size inside its picture.
    static const RECT kSizeRects[kSizeCount];

    using SendList = CCallbackList<CCtlBubble*, std::string>;

    CCtlBubble();
    ~CCtlBubble() override;

    // The typing field, the opening and typing pictures under `parent`, then
    // the bubble itself at `home`; false when a part cannot be made.
    bool Create(const RECT* home, CCtlBase* parent, bool editable);
    void SetInteractive(bool on) { m_interactive = on; }
    // Whether the player may type into the bubble; an editable bubble's
    // field opens on the first key. Reset makes a bubble read-only.
    void SetEditable(bool editable);
    bool IsEditable() const { return m_editable; }
    void SetEcho(bool on) { m_echo = on; }
    void SetFolder(const std::string& folder) { m_folder = folder; }
    void SetBubbleColour(std::uint32_t colour) { m_bubbleColour = colour; }
    // 1 to kMaxBubbles; bubbles beyond a lowered capacity go, oldest first.
    void SetCapacity(std::int32_t capacity);
    void SetLifetime(std::int32_t ms) { m_lifetime = ms; }
    bool IsInteractive() const { return m_interactive; }
    const std::string& GetFolder() const { return m_folder; }
    std::uint32_t GetBubbleColour() const { return m_bubbleColour; }
    std::int32_t GetCapacity() const { return m_capacity; }
    std::int32_t GetLifetime() const { return m_lifetime; }

    // A new bubble of the size the text needs, showing it; false when none
    // could be made. A text the largest bubble cannot hold is cut there
    // with an ellipsis, so that every line stays inside the body.
    bool ShowText(const std::string& text);
    // The size a said line is shown in, and the line as shown: the size
    // ChooseSize gives, or the next one whose text area holds the line laid
    // out as its label lays it out (Latin words whole), or the largest with
    // the line cut to what it holds and "..." after it.
    std::int32_t FitLine(std::string& text);
    void Reset();
    // -1 hides the typing pictures, 0 opens the typing area, 1 to 10 show
    // the typing picture of that size.
    void SelectStyle(std::int32_t index);
    std::int32_t ChooseSize(const std::string& text);
    bool PushBubble(std::int32_t size);

    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
    void OnKeyNotify(std::uint32_t key, std::uint32_t param, CCtlBase* sender) override;

    // Hangs the bubble over a screen point (a character's head): the
    // rectangle it was created with is taken relative to that point, and
    // its field and pictures, being its children, come along.
    void SetScreenPos(float x, float y);

    CCtlEdit* GetEdit() { return m_edit; }
    SendList& GetSendList() { return m_send; }
    std::int32_t GetCount() const { return m_count; }
    // 0 is the newest; null past the count.
    CCtlBubbleItem* GetBubble(int index) const;
    bool IsTyping() const { return m_typing; }
    std::int32_t GetSize() const { return m_size; }
    std::int32_t GetStyle() const { return m_style; }
    CCtlLabel* GetTypingPicture(int size) const { return m_typingPictures[std::size_t(size)]; }
    CCtlLabel* GetOpeningPicture() const { return m_opening; }

protected:
    bool PassesInputToChildren() const override { return false; }

private:
    void OnTextChanged(CCtlBase* sender);
    void OnKey(std::uint32_t key, std::uint32_t param, CCtlBase* sender);
    void Relayout();
    void StartTyping();
    void StopTyping();
    void Renumber();
    void DeleteOldest();
    void RestartOpening();
    void RestartTypingPicture();
    // The lines a bubble of `size` draws `text` in.
    std::size_t LabelLines(const std::string& text, std::int32_t size) const;

    std::array<CCtlBubbleItem*, kMaxBubbles> m_bubbles{};
    CCtlBubbleItem* m_newest = nullptr;
    // Children of the bubble once it is created, so they go with it.
    CCtlEdit* m_edit;
    std::array<CCtlLabel*, kSizeCount> m_typingPictures{};
    CCtlLabel* m_opening = nullptr;
    RECT m_home{};
    RECT m_created{};
    std::int32_t m_count = 0;
    bool m_typing = false;
    std::int32_t m_size = 0;
    std::int32_t m_style = -1;
    std::int32_t m_capacity = kMaxBubbles;
    std::string m_folder;
    bool m_interactive = false;
    bool m_editable = false;
    bool m_echo = false;
    std::uint32_t m_bubbleColour = 0xFFFFFFFF;
    std::int32_t m_lifetime = 10000;
    std::uint32_t m_lastChange = 0;
    // The time of the key-down event OnKey handles.
    std::uint32_t m_keyTime = 0;
    SendList m_send;
};
