/*
 * The text edit engine of every edit field. CEditCore keeps the text as GBK
 * bytes in its CEditBuffer, moves a caret and a selection over it without
 * ever splitting a double-byte character, copies, cuts and pastes through
 * the clipboard, takes the input method's composition and result, and draws
 * the text, the selection, the composition and a blinking caret into its
 * owner's rectangle. The committed text (what GetText returns) never holds
 * more bytes than the limit and always ends on a character boundary, however
 * the text came in: typed, pasted, from the input method or set by code.
 *
 * EditRegistry holds every live engine in creation order (the Tab order),
 * the current one and the keyboard-focus input: keys, characters and the
 * input method's messages reach the current engine only while its owner is
 * that input, the engine is active and the owner is not disabled. The
 * keyboard focus is kept apart from the mouse focus, which every hovered
 * control takes, so resting the mouse elsewhere does not stop typing. The
 * registry sees the main window's messages before the window does, and
 * text input is on exactly while a visible, focused field other than the
 * hidden default edit is current, or while no field is focused and a key
 * opener (see SetKeyOpener) waits for the first key. Removing the current
 * engine makes the UI manager's default edit current, so no key ever
 * reaches a freed engine.
 *
 * A password field takes no input-method text, draws only its mask
 * character, copies nothing and wipes every byte it held when its text is
 * cleared or it is destroyed. A digits-only field takes no input method
 * either; the case and digit rules apply to every way text comes in.
 *
 * Engines are created on loading threads as layouts are built; the registry
 * is locked for that. Everything else runs on the main thread.
 */
#pragma once

#include "System/WindowWnd.h"
#include "platform/D3D9Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCtlEdit;
class CCtlInput;

// An allocator that zeroes every block it gives back, so text that moves to
// a larger block leaves nothing readable behind.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&)
    {
    }
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n);
    bool operator==(const WipingAllocator&) const { return true; }
};

using EditText = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Zeroes the whole block of the text and empties it.
void WipeText(EditText& text);

struct EditLine {
    std::int32_t index;  // first byte
    std::int32_t length; // bytes, the line break included
};

// The editable state of one engine.
class CEditBuffer {
public:
    explicit CEditBuffer(CCtlEdit* owner);
    virtual ~CEditBuffer();

    // Hooks of the input method's composition; nothing here.
    virtual void OnStartComposition() {}
    virtual void OnEndComposition() {}
    virtual void OnComposition() {}

    void Clear();
    // Replaces the selection by `text`; the caret ends behind it.
    void Insert(std::string_view text);
    void DeleteSelection();
    void StepLeft();
    void StepRight();
    void MoveEnd();
    bool HasSelection() const { return m_anchor != m_caret; }
    std::int32_t SelectionStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
    std::int32_t SelectionEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
    void Copy() const;
    void Cut();
    // The clipboard's text through `filter` in place of the selection.
    void Paste(std::string (*filter)(std::string_view, std::uint32_t), std::uint32_t flags);
    // Caret keys and the clipboard keys; true after a clipboard key.
    bool OnKeyDown(std::uint32_t key, bool ctrl, bool shift);
    // Backspace or one printable byte.
    void OnChar(std::uint32_t c);

    EditText m_text;
    std::int32_t m_caret = 0;
    std::int32_t m_anchor = 0;
    // First shown byte of a single-line owner.
    std::int32_t m_scroll = 0;
    EditText m_composition;
    CWindowWnd* m_window = nullptr;
    CCtlEdit* m_owner;
    std::uint32_t m_font = 0;
    // The password character the owner shows for every byte; 0 for none.
    char m_mask = 0;

private:
    // Moves the scroll offset on by whole characters until the bytes from
    // it to `end` fit the owner's width.
    void ScrollToShow(std::int32_t end);
};

class CEditCore {
public:
    static constexpr std::uint32_t kPassword = 0x100, kUpperCase = 0x1000, kLowerCase = 0x2000, kDigits = 0x4000,
                                   kCaseMask = 0x7000, kHiddenDefault = 0x100000, kAlwaysFocus = 0x1000000,
                                   kNoIme = 0x10000000;

    explicit CEditCore(CCtlEdit* owner);
    virtual ~CEditCore();
    CEditCore(const CEditCore&) = delete;
    CEditCore& operator=(const CEditCore&) = delete;

    void Register();
    void Unregister();
    // The font values are not used: edit text is drawn in the default font.
    void Attach(CWindowWnd* window, const RECT& rect, std::uint32_t flags, std::uint32_t textColour,
                std::uint32_t backColour, std::int32_t fontHeight, const char* face, std::int32_t weight);
    // Null empties the text.
    void SetText(const char* text);
    // As SetText, with the whole text selected.
    void SetTextCaretEnd(const char* text);
    // Valid until the next change.
    const char* GetText();
    void SetLimit(std::int32_t limit);
    std::int32_t GetLimit() const { return m_limit; }
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    void SetRect(const RECT& rect) { m_rect = rect; }
    const RECT& GetRect() const { return m_rect; }
    void SetCaretColour(std::uint32_t colour) { m_caretColour = colour; }
    // The number of lines `text` takes in `rect` (1 for a single-line owner).
    std::int32_t MeasureLines(const RECT& rect, std::string_view text);
    // The width of the text in the engine's font; 0 when it cannot be
    // measured.
    std::int32_t MeasureWidth(std::string_view text) const;
    void Render();

    // The messages of the main window, for the registry.
    void OnKeyDown(std::uint32_t key, int modifiers);
    // True when the character was swallowed.
    bool OnChar(std::uint32_t c);
    bool OnTextInput(const std::string& text);
    bool OnTextEditing(const std::string& composition);
    void MoveLine(bool down, bool shift);
    // Lays `text` out into lines for `rect`; every line holds at least one
    // character.
    void LayoutLines(const RECT& rect, std::string_view text);

    // Current, active, its owner the keyboard-focus input and not disabled.
    bool IsFocused() const;
    CCtlEdit* GetOwner() const { return m_owner; }
    std::uint32_t GetFlags() const { return m_flags; }
    const CEditBuffer& GetBuffer() const { return m_buffer; }
    const std::vector<EditLine>& GetLines() const { return m_lines; }
    std::int32_t GetFirstVisibleLine() const { return m_firstVisibleLine; }
    std::int32_t GetVisibleLines() const { return m_visibleLines; }
    std::int32_t GetCharWidth() const { return m_charWidth; }
    std::int32_t GetCharHeight() const { return m_charHeight; }

private:
    // The buffer's text with the composition at the caret, cut to the limit;
    // the buffer is cut with it.
    void Commit();
    bool ImeAllowed() const;
    void CancelComposition();
    void WalkTab();
    void FireTextChanged();
    // The line holding byte `pos`; a position at the end of a line belongs
    // to the next, except on the last line.
    std::size_t LineOf(std::int32_t pos) const;
    // One line of the shown text from `start` to `end` at height `y`, the
    // bytes from `markStart` to `markEnd` over a box of `markColour`.
    void DrawLine(const EditText& shown, std::int32_t start, std::int32_t end, std::int32_t y,
                  std::int32_t markStart, std::int32_t markEnd, std::uint32_t markColour, std::int32_t lineHeight);
    std::int32_t Measure(const char* text, std::int32_t length) const;
    std::int32_t Limit() const { return m_limit > 0 ? m_limit : 0; }

    CCtlEdit* m_owner;
    std::uint32_t m_font = 0;
    std::int32_t m_anchorCopy = 0;
    std::int32_t m_caretCopy = 0;
    std::int32_t m_firstVisibleLine = 1;
    std::int32_t m_visibleLines = 1;
    std::int32_t m_passwordChar = 0;
    bool m_active = true;
    std::uint32_t m_textColour = 0xFF000000;
    std::uint32_t m_backColour = 0xFFFFFFFF;
    std::uint32_t m_caretColour = 0x00FFFFFF;
    std::uint32_t m_flags = 0;
    std::int32_t m_charWidth = 1;
    std::int32_t m_charHeight = 0;
    RECT m_rect{};
    std::int32_t m_pen = 3;
    std::int32_t m_limit = 0;
    EditText m_textCopy;
    CEditBuffer m_buffer;
    std::vector<EditLine> m_lines;
};

class EditRegistry {
public:
    static CEditCore* GetCurrent();
    static void SetCurrent(CEditCore* engine);
    // A copy, in creation order.
    static std::vector<CEditCore*> GetRegistered();
    static CEditCore* GetFirstRegistered();
    // The input whose engine gets the keys.
    static CCtlInput* GetFocusInput();
    static void SetFocusInput(CCtlInput* input);
    // The main window's messages pass here first; true when swallowed.
    static bool EditWndProc(const platform::WindowMessage& message);
    // Turns text input on or off for the current engine; main thread.
    static void SyncTextInput();
    // The caret of the focused engine, in the 800x600 screen.
    static void SetCaretRect(float x, float y, std::int32_t height);
    static bool IsInstalled();

    // The field that the first key typed opens while no field has the keys,
    // as the local player's chat bubble does (null: none). The system sends
    // a key's text before the UI sees the key, so while there is such a
    // field text input stays on, and text that no field takes is kept until
    // the field takes it.
    static void SetKeyOpener(CCtlEdit* field);
    static CEditCore* GetKeyOpener();
    // The kept text that came with or after the key pressed at `keyTime`
    // (the system's clock, as the key's event carries it); text from before
    // that key is dropped. Nothing is kept afterwards.
    static std::string TakeUnclaimedText(std::uint32_t keyTime);

private:
    friend class CEditCore;
    static void Add(CEditCore* engine);
    static void Remove(CEditCore* engine);
    static void Install(CWindowWnd* window);
};
