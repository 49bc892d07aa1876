/*
 * Edits the GBK text of edit controls and routes the window's keyboard and input method messages
 * to the field that has the keys. EditWndProc passes each message to the current engine if it is
 * focused; the engine applies its case, digit and length rules and changes its CEditBuffer. Commit
 * then merges buffer and composition into m_textCopy, which GetText returns and Render draws.
 * Positions are byte offsets throughout, moved by whole characters. The registry's state sits
 * behind a mutex that is not recursive, so its functions must not be called while that mutex is
 * held.
 */
#include "2DControl/EditCore.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/QelUIMgr.h"
#include "System/FontMgr.h"
#include "System/FrameNow.h"
#include "platform/Gbk.h"
#include "platform/TextInput.h"
#include "platform/VirtualKey.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <utility>

namespace {

// What a single-line owner's width leaves for its text: the two-pixel inset
// on both sides, the pen's start and room for the caret, so neither the
// text nor the caret runs past the box.
constexpr std::int32_t kTextMargin = 9;

// Marked text is drawn in kMarkedText over either box, whatever the field's own text colour.
constexpr std::uint32_t kSelectionBox = 0xFFAEAEA1, kCompositionBox = 0xFF9CBADE, kMarkedText = 0xFF000000;

// The single record behind EditRegistry. Its pointers own nothing: an engine takes itself out
// through Remove when it is destroyed.
struct RegistryState {
    std::mutex mutex;
    std::vector<CEditCore*> registered;
    CEditCore* current = nullptr;
    CCtlInput* focusInput = nullptr;
    bool installed = false;
    CWindowWnd* window = nullptr;
    // The filter that was on the window before ours; EditWndProc passes on to it what the fields
    // do not swallow.
    CWindowWnd::MessageFilter replaced = nullptr;
    // The caret rectangle last sent to the platform, in window pixels, kept so that an unchanged
    // one is not sent every frame.
    int caretX = -1, caretY = -1, caretHeight = -1;
    // While this is set, text that arrives with no field focused is kept in `unclaimed` for the
    // field that a key is about to open.
    CEditCore* keyOpener = nullptr;
    // Text no field took, with the time it came, oldest first.
    std::vector<std::pair<std::uint32_t, std::string>> unclaimed;
};

// Text nobody claims within this long of the newest is no longer the text of
// a key the UI has yet to see.
constexpr std::uint32_t kUnclaimedKeepMs = 2000;

RegistryState& Registry()
{
    // Built at the first call, so an engine constructed during static initialization already finds
    // it ready.
    static RegistryState state;
    return state;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The case or digit rule of `flags` over a text that is about to be
// inserted; a digits-only field keeps only its digits.
std::string FilterInsertion(std::string_view text, std::uint32_t flags)
{
    switch (flags & CEditCore::kCaseMask) {
    case CEditCore::kUpperCase:
        return gbk::ToUpperAscii(text);
    case CEditCore::kLowerCase:
        return gbk::ToLowerAscii(text);
    // Bytes can be tested one by one here, since no byte of a double-byte GBK character lies in
    // the range of '0' to '9'. Example: "12-3a" gives "123".
    case CEditCore::kDigits: {
        std::string digits;
        for (char c : text)
            if (IsDigit(c))
                digits += c;
        return digits;
    }
    default:
        return std::string(text);
    }
}

bool IsAscii(std::string_view text)
{
    // Without the cast a signed char above 0x7F would be negative and pass as ASCII. An empty text
    // counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Zero stands for everything that cannot be measured: no font manager, a null text, an empty
// length or a failed layout. To the callers such text takes no room.
std::int32_t MeasureWith(std::uint32_t font, const char* text, std::int32_t length)
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    SFontSize size;
    if (!fonts || !text || length <= 0 || fonts->LayoutTextByHandle(font, text, length, DT_SINGLELINE, size) < 0)
        return 0;
    return size.width;
}

// Bytes of the line break that ends the line [start, start + length).
std::int32_t BreakBytes(std::string_view text, std::int32_t start, std::int32_t length)
{
    const std::int32_t end = start + length;
    // The pair is tested before the single characters, otherwise "ab\r\n" would give 1 and its
    // '\r' would be drawn. A line that ended by wrapping, or the last one, gives 0.
    if (length >= 2 && text[std::size_t(end - 2)] == '\r' && text[std::size_t(end - 1)] == '\n')
        return 2;
    if (length >= 1 && (text[std::size_t(end - 1)] == '\r' || text[std::size_t(end - 1)] == '\n'))
        return 1;
    return 0;
}

} // namespace

// Zeroes a block before it is freed, which also covers the old block each time a string grows.
// explicit_bzero is used because a plain memset before a free may be optimized away.
template <typename T>
void WipingAllocator<T>::deallocate(T* p, std::size_t n)
{
    explicit_bzero(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
}

// The body of deallocate is in this source file, so each element type in use needs its own
// instantiation here.
template struct WipingAllocator<char>;

// The block stays with the string after the wipe, so the capacity reserved at construction is
// still there for the next text.
void WipeText(EditText& text)
{
    // Within the block the string owns: every byte it ever held is zeroed.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// ---------------------------------------------------------------------------
// CEditBuffer

CEditBuffer::CEditBuffer(CCtlEdit* owner) : m_owner(owner)
{
    // Past the string's own short buffer, so no text is ever kept inside
    // the string object where the allocator cannot wipe it.
    m_text.reserve(64);
    m_composition.reserve(64);
}

CEditBuffer::~CEditBuffer()
{
    WipeText(m_text);
    WipeText(m_composition);
}

// The composition is left as it is; SetText drops it separately.
void CEditBuffer::Clear()
{
    WipeText(m_text);
    m_caret = m_anchor = m_scroll = 0;
}

// Moves the scroll offset right until the text up to `end` fits the box. It never moves it left:
// StepLeft, DeleteSelection and the Home key do that. A box 100 pixels wide leaves 91 for the
// text. Fields of several lines have no horizontal scroll.
void CEditBuffer::ScrollToShow(std::int32_t end)
{
    if (!m_owner || !m_owner->IsSingleLine())
        return;
    const std::int32_t width = m_owner->m_rect.right - m_owner->m_rect.left - kTextMargin;
    m_scroll = std::clamp(m_scroll, 0, std::int32_t(m_text.size()));
    // A password shows its mask, so the mask is what must fit.
    const auto shownWidth = [&] {
        if (!m_mask)
            return MeasureWith(m_font, m_text.c_str() + m_scroll, end - m_scroll);
        // One mask character stands for each byte, so offsets into the mask and into the text are
        // the same.
        const EditText mask(std::size_t(end - m_scroll), m_mask);
        return MeasureWith(m_font, mask.c_str(), end - m_scroll);
    };
    // The offset advances by whole characters, so drawing never starts on the second byte of a
    // double-byte one. It stops at `end` at the latest, even if nothing fits.
    while (m_scroll < end && shownWidth() > width)
        m_scroll = std::int32_t(gbk::Next(m_text, std::size_t(m_scroll)));
}

// Also leaves caret and anchor together at the start of the selection, whichever side the caret
// was on: anchor 5 and caret 2 erase bytes 2 to 4, and both end at 2. Without a selection the text
// does not change.
void CEditBuffer::DeleteSelection()
{
    const std::int32_t start = SelectionStart(), end = SelectionEnd();
    if (end > start)
        m_text.erase(std::size_t(start), std::size_t(end - start));
    m_caret = m_anchor = start;
    if (m_scroll > start)
        m_scroll = start;
}

// Replaces the selection, if there is one. The length limit is not checked here: CEditCore cuts
// the text before the call or, for a paste, after it.
void CEditBuffer::Insert(std::string_view text)
{
    DeleteSelection();
    m_text.insert(std::size_t(m_caret), text.data(), text.size());
    m_caret += std::int32_t(text.size());
    m_anchor = m_caret;
    ScrollToShow(m_caret);
}

// Moves the caret alone. The caller then either leaves the anchor, which extends the selection, or
// moves it along. A "\r\n" is one step: in "a\r\nb" the caret goes from 1 to 3.
void CEditBuffer::StepRight()
{
    const std::int32_t length = std::int32_t(m_text.size());
    if (m_caret < length) {
        const char c = m_text[std::size_t(m_caret)];
        if (c == '\n')
            m_caret += 1;
        else if (c == '\r')
            m_caret += m_caret + 1 < length && m_text[std::size_t(m_caret + 1)] == '\n' ? 2 : 1;
        else
            m_caret = std::int32_t(gbk::Next(m_text, std::size_t(m_caret)));
    }
    m_caret = std::min(m_caret, length);
    ScrollToShow(m_caret);
}

// The mirror of StepRight: in "a\r\nb" the caret goes from 3 back to 1. Prev is given the text
// from its start, because a GBK trail byte can have the value of a lead byte and cannot be told
// apart by looking at it alone.
void CEditBuffer::StepLeft()
{
    if (m_caret > 0) {
        const char c = m_text[std::size_t(m_caret - 1)];
        if (c == '\r')
            m_caret -= 1;
        else if (c == '\n')
            m_caret -= m_caret >= 2 && m_text[std::size_t(m_caret - 2)] == '\r' ? 2 : 1;
        else
            m_caret = std::int32_t(gbk::Prev(m_text, std::size_t(m_caret)));
    }
    m_caret = std::max(m_caret, 0);
    if (m_caret < m_scroll)
        m_scroll = m_caret;
}

void CEditBuffer::MoveEnd()
{
    m_caret = std::int32_t(m_text.size());
    ScrollToShow(m_caret);
}

void CEditBuffer::Copy() const
{
    // Without a selection the clipboard keeps what it had.
    if (!HasSelection())
        return;
    const std::int32_t start = SelectionStart();
    platform::SetClipboardText(std::string(m_text.data() + start, std::size_t(SelectionEnd() - start)));
}

void CEditBuffer::Cut()
{
    // Copy comes first, as DeleteSelection removes the very bytes it reads.
    Copy();
    DeleteSelection();
}

// Runs the clipboard text through `filter`, so pasted text obeys the same case and digit rules as
// typed text. When the clipboard gives no text, the selection stays as it was.
void CEditBuffer::Paste(std::string (*filter)(std::string_view, std::uint32_t), std::uint32_t flags)
{
    std::string text;
    if (!platform::GetClipboardText(text))
        return;
    Insert(filter(text, flags));
}

// True for the clipboard keys C, V and X, which the engine reports as a text change, and false for
// all other keys.
bool CEditBuffer::OnKeyDown(std::uint32_t key, bool ctrl, bool shift)
{
    using namespace platform;
    // With Shift the anchor stays where it is, so moving the caret extends the selection. This
    // branch comes before the Ctrl one, so Ctrl+Shift+C copies nothing.
    if (shift) {
        if (key == kVkEnd) {
            MoveEnd();
        } else if (key == kVkHome) {
            m_caret = 0;
            m_scroll = 0;
        } else if (key == kVkLeft) {
            StepLeft();
        } else if (key == kVkRight) {
            StepRight();
        }
        return false;
    }
    if (ctrl) {
        const std::uint32_t flags = m_owner ? m_owner->GetEditFlags() : 0;
        if (key == 'C')
            Copy();
        else if (key == 'V')
            Paste(FilterInsertion, flags);
        else if (key == 'X')
            Cut();
        else
            return false;
        return true;
    }
    switch (key) {
    case kVkEnd:
        MoveEnd();
        m_anchor = m_caret;
        break;
    case kVkHome:
        m_caret = m_anchor = 0;
        m_scroll = 0;
        break;
    case kVkLeft:
        StepLeft();
        m_anchor = m_caret;
        break;
    case kVkRight:
        StepRight();
        m_anchor = m_caret;
        break;
    case kVkDelete:
        // With nothing selected, StepRight moves the caret off the anchor and so selects the next
        // character, which DeleteSelection then erases. At the end of the text the step goes
        // nowhere and nothing is erased.
        if (!HasSelection())
            StepRight();
        DeleteSelection();
        break;
    default:
        break;
    }
    return false;
}

// Backspace works like the Delete key but steps left. Other codes below 0x20, such as a carriage
// return, insert nothing.
void CEditBuffer::OnChar(std::uint32_t c)
{
    if (c == platform::kVkBack) {
        if (!HasSelection())
            StepLeft();
        DeleteSelection();
    } else if (c >= 0x20 && c <= 0xFF) {
        const char byte = char(c);
        Insert(std::string_view(&byte, 1));
    }
}

// ---------------------------------------------------------------------------
// CEditCore

CEditCore::CEditCore(CCtlEdit* owner) : m_owner(owner), m_buffer(owner)
{
    // Reserved for the same reason as the buffer's strings: the text must live in a block that the
    // allocator wipes.
    m_textCopy.reserve(64);
    Register();
}

CEditCore::~CEditCore()
{
    // Leaves the registry first, so that it can no longer hand out this engine while the rest is
    // destroyed.
    Unregister();
    WipeText(m_textCopy);
}

void CEditCore::Register()
{
    // Engines are added at the end, so the order of construction is the order in which Tab walks
    // and decides which engine is the first registered.
    EditRegistry::Add(this);
    m_limit = 0;
    WipeText(m_textCopy);
    m_anchorCopy = m_caretCopy = 0;
    m_passwordChar = 0;
    m_pen = 3;
    m_active = true;
}

void CEditCore::Unregister() { EditRegistry::Remove(this); }

// Binds the engine to its window and box. m_font must be set beforehand, since it is copied to the
// buffer and measured here. The last three parameters are ignored. The engine becomes the current
// one, but IsFocused also needs the input focus on its owner.
void CEditCore::Attach(CWindowWnd* window, const RECT& rect, std::uint32_t flags, std::uint32_t textColour,
                       std::uint32_t backColour, std::int32_t, const char*, std::int32_t)
{
    m_buffer.m_window = window;
    m_buffer.m_font = m_font;
    m_flags = flags;
    m_textColour = textColour;
    m_backColour = backColour;
    m_caretColour = 0x00FFFFFF;
    SFontSize metrics;
    CFontMgr* fonts = CFontMgr::GetInstance();
    if (fonts && fonts->GetTextMetricsByHandle(m_font, metrics)) {
        m_charHeight = metrics.height;
        m_charWidth = metrics.width;
    }
    // A font that cannot be measured must not divide the width by zero.
    if (m_charWidth <= 0)
        m_charWidth = 1;
    m_rect = rect;
    const std::int32_t fit = (rect.right - rect.left - 4) / m_charWidth;
    m_limit = m_limit < 0 || m_limit > fit ? fit : 0;
    m_firstVisibleLine = 1;
    SFontSize one;
    const std::int32_t lineHeight =
        fonts && fonts->LayoutTextByHandle(m_font, "1", 1, DT_SINGLELINE, one) >= 0 ? one.height : 0;
    // The box loses two pixels at the top and two at the bottom: 64 pixels with lines of 12 give
    // (64 - 4) / 12 = 5 lines. A box too low for one line still counts as one, so the caret's line
    // has a place.
    m_visibleLines = lineHeight > 0 ? (rect.bottom - rect.top - 4) / lineHeight : 0;
    if (m_visibleLines <= 0)
        m_visibleLines = 1;
    if (m_charHeight <= 0)
        m_charHeight = lineHeight > 0 ? lineHeight : 12;
    // Both need the mask: the engine draws with it and the buffer measures with it when it
    // scrolls.
    m_passwordChar = (flags & kPassword) ? '*' : 0;
    m_buffer.m_mask = char(m_passwordChar);
    EditRegistry::SetCurrent(this);
    EditRegistry::Install(window);
}

void CEditCore::CancelComposition()
{
    WipeText(m_buffer.m_composition);
}

// Replaces the text, null giving an empty one, and leaves the caret at its end with nothing
// selected. No text-changed event is fired. `text` must not be the pointer GetText returned for
// this field, because the copy it points into is wiped before `text` is read.
void CEditCore::SetText(const char* text)
{
    WipeText(m_textCopy);
    if (text) {
        // Cut at a character boundary, so a double-byte character that would straddle the limit is
        // dropped whole.
        const std::string_view cut = gbk::CutAt(text, std::size_t(Limit()));
        m_textCopy.assign(cut.data(), cut.size());
    }
    if (EditRegistry::GetCurrent() == this)
        CancelComposition();
    m_buffer.Clear();
    m_buffer.Insert(std::string_view(m_textCopy.data(), m_textCopy.size()));
    m_anchorCopy = m_caretCopy = std::int32_t(m_textCopy.size());
}

void CEditCore::SetTextCaretEnd(const char* text)
{
    SetText(text);
    if (EditRegistry::GetCurrent() == this) {
        // An anchor of 0 with the caret at the end selects the whole text, so the next character
        // typed replaces it.
        m_buffer.m_anchor = 0;
        m_buffer.m_caret = std::int32_t(m_buffer.m_text.size());
    } else {
        m_anchorCopy = 0;
        m_caretCopy = std::int32_t(m_textCopy.size());
    }
}

const char* CEditCore::GetText()
{
    // A field left by a click still holds the keys typed into it since the
    // last frame drew it: the click's own handler reads them.
    Commit();
    // The pointer is into m_textCopy and good until the text is next committed or set. A
    // composition still in progress is part of what it shows.
    return m_textCopy.c_str();
}

void CEditCore::SetLimit(std::int32_t limit)
{
    const std::int32_t fit = (m_rect.right - m_rect.left - 4) / (m_charWidth > 0 ? m_charWidth : 1);
    m_limit = m_limit < 0 || m_limit > fit ? fit : limit;
}

// Rebuilds m_textCopy as the buffer's text with the composition inserted at the caret, then cuts
// it to the limit. The composition itself stays out of the buffer's text, so it can still change
// or vanish.
void CEditCore::Commit()
{
    CEditBuffer& b = m_buffer;
    m_textCopy.assign(b.m_text.data(), b.m_text.size());
    // The caret is the insert position below, and std::string throws if that lies past the end.
    b.m_caret = std::clamp(b.m_caret, 0, std::int32_t(b.m_text.size()));
    b.m_anchor = std::clamp(b.m_anchor, 0, std::int32_t(b.m_text.size()));
    m_textCopy.insert(std::size_t(b.m_caret), b.m_composition.data(), b.m_composition.size());
    const std::size_t limit = std::size_t(Limit());
    if (m_textCopy.size() > limit) {
        const std::size_t cut = gbk::CutAt(std::string_view(m_textCopy.data(), m_textCopy.size()), limit).size();
        m_textCopy.erase(cut);
        // The buffer is shortened only if its own text is longer than the cut. With a limit of 10,
        // a text of 8 bytes and a composition of 4, the copy is cut from 12 to 10 and the buffer
        // keeps its 8.
        if (b.m_text.size() > cut) {
            const std::int32_t removed = std::int32_t(b.m_text.size() - cut);
            b.m_text.erase(cut);
            // A caret in the part cut off moves to the cut and drops the selection; the scroll
            // goes back by the bytes removed, but not below 0.
            if (b.m_caret > std::int32_t(cut)) {
                b.m_caret = b.m_anchor = std::int32_t(cut);
                b.m_scroll = std::max(0, b.m_scroll - removed);
            }
            b.m_anchor = std::min(b.m_anchor, std::int32_t(cut));
        }
    }
    m_anchorCopy = std::min(b.m_anchor, Limit());
    m_caretCopy = std::min(b.m_caret, Limit());
}

// Being current is not enough: the registry's focus must also be on the owner, and the owner
// enabled. Code that moves the keys to another field therefore has to set both.
bool CEditCore::IsFocused() const
{
    return EditRegistry::GetCurrent() == this && m_active && m_owner &&
           EditRegistry::GetFocusInput() == static_cast<const CCtlInput*>(m_owner) && !m_owner->IsDisabled();
}

void CEditCore::FireTextChanged()
{
    if (m_owner)
        m_owner->FireTextChanged();
}

void CEditCore::OnKeyDown(std::uint32_t key, int modifiers)
{
    using namespace platform;
    const bool ctrl = HasCtrl(modifiers), shift = HasShift(modifiers);
    // Password and digits-only fields ignore Ctrl combinations, so nothing is copied out of them
    // or pasted into them. Enter is still handled below.
    if (!(ctrl && (m_flags & (kPassword | kDigits)))) {
        // Up and Down need the line layout, which the engine has and the buffer does not.
        if (key == kVkUp || key == kVkDown) {
            MoveLine(key == kVkDown, shift);
            return;
        }
        CEditBuffer& b = m_buffer;
        // If the text is already over the limit, the key only has it cut and is not carried out
        // itself.
        if (std::int32_t(b.m_text.size()) > Limit()) {
            Commit();
        } else {
            const bool clipboard = b.OnKeyDown(key, ctrl, shift);
            if (clipboard)
                FireTextChanged();
            // A paste can run past the limit and is cut afterwards: 8 bytes plus 5 pasted under a
            // limit of 10 become at most 10, with the caret at the new end.
            if (std::int32_t(b.m_text.size()) > Limit()) {
                const std::string_view whole = gbk::CutAt(std::string_view(b.m_text.data(), b.m_text.size()),
                                                          std::size_t(Limit()));
                b.m_text.erase(whole.size());
                b.m_caret = b.m_anchor = std::int32_t(b.m_text.size());
                b.m_scroll = std::min(b.m_scroll, b.m_caret);
            }
        }
    }
    if (key == kVkReturn && m_owner)
        m_owner->FireEnter();
}

void CEditCore::WalkTab()
{
    if (m_flags & kAlwaysFocus)
        return;
    // The list is a copy, so the walk holds no lock when it calls the setters, which lock for
    // themselves.
    const std::vector<CEditCore*> engines = EditRegistry::GetRegistered();
    const auto at = std::find(engines.begin(), engines.end(), this);
    if (at == engines.end())
        return;
    const std::size_t start = std::size_t(at - engines.begin());
    // Starts behind this engine and wraps round: from index 2 of 4 it tries 3, 0 and 1. If none of
    // them can take the keys, the focus stays here.
    for (std::size_t i = 1; i < engines.size(); ++i) {
        CEditCore* next = engines[(start + i) % engines.size()];
        if (next == this)
            break;
        CCtlEdit* owner = next->m_owner;
        if (!next->m_active || (next->m_flags & kHiddenDefault) || !owner || !owner->IsVisible() ||
            !owner->IsShown() || owner->IsDisabled())
            continue;
        // The current engine, the registry's focus and the UI's own focus have to change together,
        // otherwise IsFocused would be false for the new field.
        EditRegistry::SetCurrent(next);
        EditRegistry::SetFocusInput(owner);
        ::SetFocusInput(owner);
        return;
    }
}

// True means the character is used up and goes no further; false lets EditWndProc pass the message
// on to the filter it replaced, even when the character was inserted.
bool CEditCore::OnChar(std::uint32_t c)
{
    if (c == platform::kVkTab) {
        WalkTab();
        return true;
    }
    // Only ASCII is converted or tested here. In an upper-case field 'a' (0x61) becomes 'A'
    // (0x41), and a digits-only field swallows anything else in this range.
    if (c >= 0x20 && c <= 0x7F) {
        switch (m_flags & kCaseMask) {
        case kUpperCase:
            if (c >= 'a' && c <= 'z')
                c -= 0x20;
            break;
        case kLowerCase:
            if (c >= 'A' && c <= 'Z')
                c += 0x20;
            break;
        case kDigits:
            if (!IsDigit(char(c)))
                return true;
            break;
        default:
            break;
        }
    }
    CEditBuffer& b = m_buffer;
    const std::int32_t length = std::int32_t(b.m_text.size());
    // Backspace passes both length checks, so a full field can still be shortened. A full field
    // with a selection takes the character too, because it replaces the selected text.
    if (length > Limit() && c != platform::kVkBack)
        return true;
    if (length == Limit() && !b.HasSelection() && c != platform::kVkBack)
        return false;
    b.OnChar(c);
    FireTextChanged();
    return false;
}

// Needs room for one double-byte character, hence the 2: with a limit of 10 and 9 bytes of text
// the input method is refused. A selection lifts the check, since the new text takes its place.
bool CEditCore::ImeAllowed() const
{
    if (m_flags & (kNoIme | kPassword | kDigits))
        return false;
    return !(std::int32_t(m_buffer.m_text.size()) + 2 > Limit() && !m_buffer.HasSelection());
}

bool CEditCore::OnTextInput(const std::string& text)
{
    // Typed characters come one at a time; anything with a double-byte
    // character is the input method's result.
    if (IsAscii(text)) {
        // With several characters in one message the result of the last one counts.
        bool swallowed = false;
        for (char c : text)
            swallowed = OnChar(static_cast<unsigned char>(c));
        return swallowed;
    }
    if (!ImeAllowed())
        return true;
    CEditBuffer& b = m_buffer;
    // The finished result takes the place of the composition that led to it, so the two must not
    // both be shown.
    WipeText(b.m_composition);
    const std::string result = FilterInsertion(text, m_flags);
    // Insert deletes the selection first, so its bytes count as free: limit 10, text 9 and 4
    // selected leave 10 - (9 - 4) = 5, enough for two double-byte characters. With no room the
    // selection is kept.
    const std::int32_t room = Limit() - (std::int32_t(b.m_text.size()) - (b.SelectionEnd() - b.SelectionStart()));
    if (room > 0)
        b.Insert(gbk::CutAt(result, std::size_t(room)));
    FireTextChanged();
    return true;
}

bool CEditCore::OnTextEditing(const std::string& composition)
{
    CEditBuffer& b = m_buffer;
    // The end of a composition is always taken, so none is left behind.
    if (composition.empty()) {
        if (!b.m_composition.empty()) {
            b.OnEndComposition();
            WipeText(b.m_composition);
        }
        return true;
    }
    if (!ImeAllowed())
        return true;
    // The first piece of a composition replaces the selection, as typing would. This comes before
    // the room is worked out, so the freed bytes count.
    if (b.m_composition.empty()) {
        b.OnStartComposition();
        b.DeleteSelection();
    }
    const std::int32_t room = std::max(0, Limit() - std::int32_t(b.m_text.size()));
    const std::string_view shown = gbk::CutAt(composition, std::size_t(room));
    WipeText(b.m_composition);
    // Kept apart from the text: Commit shows it at the caret, and the buffer's text changes only
    // when OnTextInput brings the result.
    b.m_composition.assign(shown.data(), shown.size());
    b.OnComposition();
    return true;
}

std::int32_t CEditCore::Measure(const char* text, std::int32_t length) const
{
    return MeasureWith(m_font, text, length);
}

std::int32_t CEditCore::MeasureWidth(std::string_view text) const
{
    // The font measures up to a NUL; the text need not have one.
    const std::string copy(text);
    return Measure(copy.c_str(), std::int32_t(copy.size()));
}

// Splits the text into m_lines, which cover it without gaps; a line break belongs to the line it
// ends. There is at least one line, even for an empty text, and a text ending in a break has an
// empty last line, where the caret can stand.
void CEditCore::LayoutLines(const RECT& rect, std::string_view text)
{
    m_lines.clear();
    const std::int32_t size = std::int32_t(text.size());
    if (m_owner && m_owner->IsSingleLine()) {
        m_lines.push_back({0, size});
        return;
    }
    // Measured from a copy that ends in a NUL; a password's own text is
    // laid out when the caret moves, so the copy is wiped like the text.
    const EditText bytes(text.data(), text.size());
    const char* t = bytes.c_str();
    // Seven pixels go to the two-pixel insets that DrawLine keeps on either side and the pen's
    // start of three.
    const std::int32_t budget = rect.right - rect.left - 7;
    std::int32_t start = 0, pos = 0;
    std::int32_t blank = -1;           // last blank after the line's start
    bool wideAfterBlank = false;       // a double-byte character followed it
    const auto endLine = [&](std::int32_t next) {
        m_lines.push_back({start, next - start});
        start = pos = next;
        blank = -1;
        wideAfterBlank = false;
    };
    while (pos < size) {
        const unsigned char c = static_cast<unsigned char>(t[pos]);
        if (c == '\r') {
            endLine(pos + (pos + 1 < size && t[pos + 1] == '\n' ? 2 : 1));
            continue;
        }
        if (c == '\n') {
            endLine(pos + 1);
            continue;
        }
        const std::int32_t length = std::int32_t(gbk::CharLength(text, std::size_t(pos)));
        // The whole line so far is measured each time, not the sum of its characters.
        const bool over = Measure(t + start, pos + length - start) > budget;
        // A line always takes its first character, however narrow.
        if (over && pos > start) {
            // An ASCII word moves down whole by breaking at the last blank, unless a double-byte
            // character came after that blank, for such text may break before any character. In
            // "ab cd" with the 'd' too wide, the first line is "ab" and the next starts with the
            // blank.
            if (c < 0x80 && blank > start && !wideAfterBlank) {
                endLine(blank);
            } else {
                endLine(pos);
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            // A blank at the line's start is no place to break: the line would be empty and the
            // loop would not advance.
            if (pos > start) {
                blank = pos;
                wideAfterBlank = false;
            }
        } else if (c >= 0x80) {
            wideAfterBlank = true;
        }
        pos += length;
    }
    m_lines.push_back({start, size - start});
}

std::int32_t CEditCore::MeasureLines(const RECT& rect, std::string_view text)
{
    // LayoutLines below also replaces m_lines, so the lines of an earlier layout are gone after
    // this call; Render makes its own.
    m_pen = 3;
    LayoutLines(rect, text);
    if (m_owner && m_owner->IsSingleLine())
        return 1;
    return std::int32_t(m_lines.size());
}

// A position on the boundary belongs to the later line: with lines {0, 3} and {3, 2}, position 3
// is on the second. The last line takes whatever lies beyond.
std::size_t CEditCore::LineOf(std::int32_t pos) const
{
    for (std::size_t i = 0; i + 1 < m_lines.size(); ++i)
        if (pos < m_lines[i].index + m_lines[i].length)
            return i;
    return m_lines.empty() ? 0 : m_lines.size() - 1;
}

void CEditCore::MoveLine(bool down, bool shift)
{
    if (!m_owner || m_owner->IsSingleLine())
        return;
    // The layout below reads m_textCopy and m_caretCopy, which lag behind the buffer until they
    // are committed.
    Commit();
    LayoutLines(m_rect, std::string_view(m_textCopy.data(), m_textCopy.size()));
    if (m_lines.size() < 2)
        return;
    const std::int32_t caret = m_caretCopy;
    const std::size_t line = LineOf(caret);
    if ((!down && line == 0) || (down && line + 1 >= m_lines.size()))
        return;
    // The column is kept in bytes, not pixels, so the caret may shift sideways between lines of
    // different characters.
    const std::int32_t column = caret - m_lines[line].index;
    const EditLine& target = m_lines[down ? line + 1 : line - 1];
    const std::string_view text(m_textCopy.data(), m_textCopy.size());
    std::int32_t newColumn = 0;
    if (column < target.length) {
        // Walks the target line by whole characters and keeps the last start not beyond the
        // column. With column 3 over two double-byte characters it passes 0 and 2, stops at 4 and
        // leaves 2. A "\r\n" is not split either.
        for (std::int32_t at = 0; at <= column;) {
            newColumn = at;
            const std::size_t p = std::size_t(target.index + at);
            const bool pair = text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n';
            at += gbk::IsLeadByte(static_cast<unsigned char>(text[p])) || pair ? 2 : 1;
        }
    } else {
        // On a shorter line the caret goes to the end of its text, before the break. Behind the
        // break it would be on the next line.
        newColumn = target.length - BreakBytes(text, target.index, target.length);
    }
    const std::int32_t position = target.index + newColumn;
    // The buffer must get the position too, or the next Commit would put the old one back.
    m_buffer.m_caret = m_caretCopy = position;
    if (!shift)
        m_buffer.m_anchor = m_anchorCopy = position;
}

// Draws bytes [start, end) of `shown` in up to three pieces: before the mark, the mark on its box,
// and after it. For the bytes 4 to 10 with a mark of 6 to 8 these are 4-6, 6-8 and 8-10.
void CEditCore::DrawLine(const EditText& shown, std::int32_t start, std::int32_t end, std::int32_t y,
                         std::int32_t markStart, std::int32_t markEnd, std::uint32_t markColour,
                         std::int32_t lineHeight)
{
    const std::int32_t inset = m_rect.left + 2;
    const std::int32_t right = m_rect.right - 2;
    std::int32_t x = inset + m_pen;
    // A mark that lies outside this line, or an empty one, shrinks to nothing here and the whole
    // line is drawn in the text colour.
    const std::int32_t a = std::clamp(markStart, start, end), b = std::clamp(markEnd, start, end);
    const char* t = shown.c_str();
    const auto piece = [&](std::int32_t from, std::int32_t to, std::uint32_t colour) {
        if (to <= from)
            return;
        const RECT box{x, y, right, y + lineHeight};
        m_owner->DrawEditText(t + from, to - from, &box, colour);
        x += Measure(t + from, to - from);
    };
    piece(start, a, m_textColour);
    if (b > a) {
        const RECT fill{x, y, x + Measure(t + a, b - a), y + lineHeight};
        // The box goes first, so that the text is drawn over it.
        m_owner->FillRect(&fill, markColour);
        piece(a, b, kMarkedText);
    }
    piece(b, end, m_textColour);
}

void CEditCore::Render()
{
    if (!m_owner)
        return;
    // Brings in what was typed since the last frame; everything below works on the copies.
    Commit();
    const bool focused = IsFocused();
    EditText shown;
    // One mask character for each byte keeps the caret and selection offsets valid for the masked
    // text.
    if (m_passwordChar)
        shown.assign(m_textCopy.size(), char(m_passwordChar));
    else
        shown.assign(m_textCopy.data(), m_textCopy.size());
    LayoutLines(m_rect, std::string_view(shown.data(), shown.size()));

    const std::int32_t size = std::int32_t(shown.size());
    // The part of the composition that survived the cut to the limit. With 8 bytes of text, 4 of
    // composition and a limit of 10, the copy has 10 bytes and 2 of them are composed.
    const std::int32_t composed =
        std::max(0, std::min(std::int32_t(m_buffer.m_composition.size()), size - std::int32_t(m_buffer.m_text.size())));
    const std::int32_t compositionStart = m_caretCopy, compositionEnd = std::min(size, m_caretCopy + composed);
    const std::int32_t caret = composed > 0 ? compositionEnd : m_caretCopy;
    // On for half a second, then off for half a second, from the frame time, so all fields blink
    // together.
    const bool blinkOn = (FrameNow() / 500) % 2 == 0;
    const bool single = m_owner->IsSingleLine();

    std::int32_t markStart = 0, markEnd = 0;
    std::uint32_t markColour = 0;
    if (focused && composed > 0) {
        // In a field of several lines the composition's box blinks with the caret; in a
        // single-line one it stays on.
        if (single || blinkOn) {
            markStart = compositionStart;
            markEnd = compositionEnd;
            markColour = kCompositionBox;
        }
    } else if (focused && m_anchorCopy != m_caretCopy) {
        markStart = std::min(m_anchorCopy, m_caretCopy);
        markEnd = std::max(m_anchorCopy, m_caretCopy);
        markColour = kSelectionBox;
    }

    const std::size_t caretLine = LineOf(caret);
    const std::int32_t caretLineNo = std::int32_t(caretLine) + 1;
    if (caretLineNo < m_firstVisibleLine)
        m_firstVisibleLine = caretLineNo;
    if (caretLineNo >= m_firstVisibleLine + m_visibleLines)
        m_firstVisibleLine = caretLineNo - m_visibleLines + 1;
    m_firstVisibleLine = std::max(1, m_firstVisibleLine);

    const std::int32_t lineHeight = m_charHeight > 0 ? m_charHeight : 12;
    const std::int32_t top = m_rect.top + 2;
    std::int32_t caretX = -1, caretY = top;
    if (single) {
        const std::int32_t width = m_owner->m_rect.right - m_owner->m_rect.left - kTextMargin;
        const std::int32_t from = std::clamp(m_buffer.m_scroll, 0, size);
        std::int32_t to = from;
        // Finds the last whole character that still fits, starting at the scroll offset; text
        // beyond it is not drawn.
        while (to < size) {
            const std::int32_t next = std::int32_t(gbk::Next(shown, std::size_t(to)));
            if (Measure(shown.c_str() + from, next - from) > width)
                break;
            to = next;
        }
        DrawLine(shown, from, to, top, markStart, markEnd, markColour, lineHeight);
        // When the caret lies outside the drawn part, caretX stays -1 and no caret is drawn or
        // reported.
        if (caret >= from && caret <= to)
            caretX = Measure(shown.c_str() + from, caret - from) + 2;
    } else {
        const std::size_t first = std::size_t(m_firstVisibleLine - 1);
        for (std::size_t i = first; i < m_lines.size() && i < first + std::size_t(m_visibleLines); ++i) {
            const EditLine& line = m_lines[i];
            // The break's bytes belong to the line but are not drawn.
            const std::int32_t end = line.index + line.length - BreakBytes(shown, line.index, line.length);
            const std::int32_t y = top + lineHeight * std::int32_t(i - first);
            DrawLine(shown, line.index, end, y, markStart, markEnd, markColour, lineHeight);
            if (i == caretLine) {
                caretX = Measure(shown.c_str() + line.index, caret - line.index) + 3;
                caretY = y;
            }
        }
    }
    if (!focused || caretX < 0)
        return;
    const std::int32_t x = m_rect.left + 2 + caretX;
    const D3DXVECTOR2 screen = m_owner->LocalToScreen(D3DXVECTOR2(float(x), float(caretY)));
    // Reported before the blink test, so the input method knows the position in the off phase as
    // well.
    EditRegistry::SetCaretRect(screen.x, screen.y, lineHeight);
    if (!blinkOn)
        return;
    const RECT box{x - 3, caretY, x + 3, caretY + lineHeight};
    m_owner->DrawEditTextPlain("|", 1, &box, m_caretColour);
}

// ---------------------------------------------------------------------------
// EditRegistry

CEditCore* EditRegistry::GetCurrent()
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.current;
}

// Changes the current engine only; callers that move the keys also set the focus.
void EditRegistry::SetCurrent(CEditCore* engine)
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    r.current = engine;
}

// Returns a copy, which may name engines that have since been destroyed, so it should not be kept.
std::vector<CEditCore*> EditRegistry::GetRegistered()
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.registered;
}

CEditCore* EditRegistry::GetFirstRegistered()
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.registered.empty() ? nullptr : r.registered.front();
}

CCtlInput* EditRegistry::GetFocusInput()
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.focusInput;
}

void EditRegistry::SetFocusInput(CCtlInput* input)
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    r.focusInput = input;
}

bool EditRegistry::IsInstalled()
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.installed;
}

// Duplicates are not looked for, so an engine must be removed before it is added again.
void EditRegistry::Add(CEditCore* engine)
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    r.registered.push_back(engine);
}

void EditRegistry::Remove(CEditCore* engine)
{
    // The default edit is looked up before the lock is taken, so no call into the UI manager runs
    // under the mutex.
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CCtlEdit* defaultEdit = ui ? ui->GetDefaultEdit() : nullptr;
    CEditCore* fallback = defaultEdit ? defaultEdit->GetEditCore() : nullptr;
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    const auto it = std::find(r.registered.begin(), r.registered.end(), engine);
    if (it != r.registered.end())
        r.registered.erase(it);
    if (r.current == engine) {
        // The hidden default edit takes over, or nobody if it is the one going. The focus is
        // cleared, so the new current engine gets no keys until the focus is set again.
        r.current = fallback != engine ? fallback : nullptr;
        r.focusInput = nullptr;
    }
    if (r.keyOpener == engine) {
        r.keyOpener = nullptr;
        r.unclaimed.clear();
    }
    // The last engine to go puts the old filter back, but only on a window that is still the live
    // one; the stored pointer may be to one that is gone.
    if (r.registered.empty() && r.installed) {
        if (r.window && r.window == CWindowWnd::GetInstance())
            r.window->SetMessageFilter(r.replaced);
        r.installed = false;
        r.window = nullptr;
        r.replaced = nullptr;
    }
}

void EditRegistry::Install(CWindowWnd* window)
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    // Every Attach comes through here; installing twice on one window would record our own filter
    // as the replaced one, and EditWndProc would call itself without end.
    if (!window || (r.installed && r.window == window))
        return;
    // A window that went away took the filter with it; a new one gets it.
    if (r.installed && r.window == CWindowWnd::GetInstance())
        r.window->SetMessageFilter(r.replaced);
    r.window = window;
    r.replaced = window->SetMessageFilter(&EditRegistry::EditWndProc);
    r.installed = true;
}

void EditRegistry::SetKeyOpener(CCtlEdit* field)
{
    {
        // The lock ends with this block, because SyncTextInput locks the same mutex again. Text
        // kept for an earlier opener is dropped; a null field ends the waiting.
        RegistryState& r = Registry();
        std::lock_guard lock(r.mutex);
        r.keyOpener = field ? field->GetEditCore() : nullptr;
        r.unclaimed.clear();
    }
    SyncTextInput();
}

CEditCore* EditRegistry::GetKeyOpener()
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.keyOpener;
}

// Returns the text that came at or after the key's time and forgets the rest as well, so each text
// is handed out once at most.
std::string EditRegistry::TakeUnclaimedText(std::uint32_t keyTime)
{
    RegistryState& r = Registry();
    std::lock_guard lock(r.mutex);
    std::string text;
    for (const auto& [time, part] : r.unclaimed)
        if (std::int32_t(time - keyTime) >= 0)
            text += part;
    r.unclaimed.clear();
    return text;
}

void EditRegistry::SyncTextInput()
{
    CEditCore* current = GetCurrent();
    CCtlEdit* owner = current ? current->GetOwner() : nullptr;
    const bool focused = current && current->IsFocused();
    // The platform's text input is wanted in two cases: a focused field that the player can see,
    // not the hidden default edit, or no focused field while a key opener waits for text.
    const bool wanted = (focused && !(current->GetFlags() & CEditCore::kHiddenDefault) && owner->IsVisible() &&
                         owner->IsShown()) ||
                        (!focused && GetKeyOpener());
    // The platform is told only of a change, so this can be called after every message.
    if (platform::IsTextInputActive() == wanted)
        return;
    if (wanted)
        platform::StartTextInput();
    else
        platform::StopTextInput();
}

void EditRegistry::SetCaretRect(float x, float y, std::int32_t height)
{
    RegistryState& r = Registry();
    float scaleX = 1, scaleY = 1;
    if (CWindowWnd* window = CWindowWnd::GetInstance()) {
        int w = 0, h = 0;
        window->GetPlatformWindow().GetClientSize(w, h);
        if (w > 0 && h > 0) {
            // Screen coordinates are those of an 800 by 600 picture stretched over the client
            // area: in a window of 1600 by 1200, x = 100 becomes 200.
            scaleX = float(w) / 800.0f;
            scaleY = float(h) / 600.0f;
        }
    }
    const int cx = int(x * scaleX), cy = int(y * scaleY), ch = int(float(height) * scaleY);
    if (cx == r.caretX && cy == r.caretY && ch == r.caretHeight)
        return;
    r.caretX = cx;
    r.caretY = cy;
    r.caretHeight = ch;
    platform::SetTextInputRect(cx, cy, 1, ch);
}

// Key messages leave `swallowed` false, so they also reach the replaced filter; only text and
// composition messages can be held back here.
bool EditRegistry::EditWndProc(const platform::WindowMessage& message)
{
    using M = platform::WindowMessage;
    bool swallowed = false;
    CEditCore* current = GetCurrent();
    if (current && current->IsFocused()) {
        switch (message.type) {
        case M::kKeyDown:
        // A held key repeats in a text field, as it does nowhere else.
        case M::kKeyRepeat: {
            const std::uint32_t key = platform::VirtualKeyFromScancode(message.a);
            if (!key)
                break;
            current->OnKeyDown(key, message.b);
            // The key's character follows it, to whichever engine is current
            // once the key has been handled.
            const std::uint32_t c = platform::ControlCharOfKey(key);
            CEditCore* now = GetCurrent();
            if (c && !platform::HasCtrl(message.b) && now && now->IsFocused())
                now->OnChar(c);
            // A key read while text input was still off, typed straight
            // after the click that made its field current, has no text
            // behind it: the field gets the key's own character.
            if (!c && message.c && now && now->IsFocused()) {
                SyncTextInput();
                if (const char typed = platform::CharOfKey(message.a, message.b); typed && platform::IsTextInputActive())
                    now->OnTextInput(std::string(1, typed));
            }
            break;
        }
        case M::kTextInput:
            swallowed = current->OnTextInput(message.text);
            break;
        case M::kTextEditing:
            swallowed = current->OnTextEditing(message.text);
            break;
        default:
            break;
        }
    } else if (current && message.type == M::kKeyDown &&
               platform::VirtualKeyFromScancode(message.a) == platform::kVkTab) {
        // Tab with no field focused gives the focus back to the current engine's owner instead of
        // walking on.
        SetFocusInput(current->GetOwner());
    } else if (message.type == M::kTextInput) {
        RegistryState& r = Registry();
        std::lock_guard lock(r.mutex);
        if (r.keyOpener) {
            // Age is counted from the text that has just come: with texts at 1000 and 3500 the
            // first is 2500 ms old and goes. Unsigned subtraction keeps this right when the
            // counter wraps.
            std::erase_if(r.unclaimed, [&](const auto& kept) { return message.timestamp - kept.first > kUnclaimedKeepMs; });
            r.unclaimed.emplace_back(message.timestamp, message.text);
        }
    }
    // Any message may have moved the focus, so text input is brought into line after each one.
    SyncTextInput();
    CWindowWnd::MessageFilter replaced = nullptr;
    {
        // The filter is only copied under the lock and called after it is released, since it may
        // call into the registry itself.
        RegistryState& r = Registry();
        std::lock_guard lock(r.mutex);
        replaced = r.replaced;
    }
    if (!swallowed && replaced)
        swallowed = replaced(message);
    return swallowed;
}
