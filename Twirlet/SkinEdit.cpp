/*
 * Holds one line of GBK text, draws it, and turns keys and clicks into caret moves. Typed and
 * pasted text goes through Insert, which filters it and cuts it to the free room, while SetText
 * replaces the whole text. The caret is a byte offset into the stored text, but drawing measures
 * the shown text, so ShownOffset translates between the two. Paint settles the scroll and records
 * the caret stops that the next mouse press reads.
 */
#include "Twirlet/SkinEdit.h"

#include "platform/Gbk.h"
#include "platform/TextInput.h"
#include "platform/VirtualKey.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void WipeString(std::string& text)
{
    // Through a volatile pointer, so the stores are not dropped as dead.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    // clear() alone would only reset the length and leave the old characters in the buffer.
    text.clear();
}

// Printable characters only: control bytes and line breaks are dropped.
std::string Printable(const std::string& gbkText)
{
    std::string out;
    for (std::size_t pos = 0; pos < gbkText.size();) {
        const std::size_t length = gbk::CharLength(gbkText, pos);
        const unsigned char first = static_cast<unsigned char>(gbkText[pos]);
        // A two-byte character passes whole, whatever its second byte. A single byte must lie in
        // 0x20 to 0x7E, so a tab (0x09) is dropped.
        if (length == 2 || (first >= 0x20 && first != 0x7F && first < 0x80))
            out.append(gbkText, pos, length);
        pos += length;
    }
    return out;
}

} // namespace

CSkinEdit::~CSkinEdit() { Wipe(); }

// Caret and scroll are positions in the text, so they go back to 0 with it. It does not repaint,
// as the destructor uses it too; SetText and Clear repaint themselves.
void CSkinEdit::Wipe()
{
    if (m_password)
        WipeString(m_text);
    else
        m_text.clear();
    m_caret = 0;
    m_scroll = 0;
}

void CSkinEdit::SetLimit(std::size_t maxBytes)
{
    m_limit = maxBytes;
    if (m_text.size() > m_limit) {
        // A copy is needed because SetText wipes m_text before it reads its argument.
        std::string cut(gbk::CutAt(m_text, m_limit));
        SetText(cut);
        WipeString(cut);
    }
}

void CSkinEdit::SetPassword(bool password)
{
    // Call SetLimit first: the room reserved below follows the limit in force at this moment.
    m_password = password;
    // Room for the whole text from the start, so that no copy of a
    // password is left behind in a buffer given up by a growing string.
    if (password)
        m_text.reserve(std::max<std::size_t>(m_limit, 32));
}

void CSkinEdit::SetColours(std::uint32_t fieldArgb, std::uint32_t textArgb)
{
    m_field = fieldArgb;
    m_textColour = textArgb;
    Invalidate();
}

// The text is not filtered as Insert filters it. The argument must not be m_text itself, which is
// wiped before the argument is read.
void CSkinEdit::SetText(const std::string& gbkText)
{
    Wipe();
    m_text.assign(gbk::CutAt(gbkText, m_limit));
    m_caret = m_text.size();
    Invalidate();
}

void CSkinEdit::Clear()
{
    Wipe();
    Invalidate();
}

void CSkinEdit::Insert(const std::string& gbkText)
{
    const std::string clean = Printable(gbkText);
    // The sizes are unsigned, hence the test before subtracting. With a limit of 5 and 4 bytes
    // held, room is 1: a two-byte character does not fit and nothing is inserted.
    const std::size_t room = m_limit > m_text.size() ? m_limit - m_text.size() : 0;
    const std::string_view fits = gbk::CutAt(clean, room);
    if (fits.empty())
        return;
    m_text.insert(m_caret, fits);
    m_caret += fits.size();
    Invalidate();
}

void CSkinEdit::Paste()
{
    std::string clip;
    if (!platform::GetClipboardText(clip))
        return;
    Insert(clip);
    WipeString(clip);
}

void CSkinEdit::OnFocus(bool focused)
{
    m_focused = focused;
    Invalidate();
}

void CSkinEdit::OnText(const std::string& gbkText)
{
    if (!IsEnabled())
        return;
    if (!m_password) {
        Insert(gbkText);
        return;
    }
    // A password takes typed single-byte characters, never an input
    // method's result.
    std::string typed;
    for (const char c : gbkText)
        if (static_cast<unsigned char>(c) < 0x80)
            typed += c;
    Insert(typed);
    WipeString(typed);
}

// True means the key is used up. A declined key goes back to the window, which is how Return,
// Escape and Tab work while an edit has the focus. The release of an editing key is used up too,
// but changes nothing.
bool CSkinEdit::OnKey(bool down, std::uint32_t virtualKey, int modifiers)
{
    if (!IsEnabled())
        return false;
    switch (virtualKey) {
    case platform::kVkLeft:
        if (down && m_caret > 0)
            m_caret = gbk::Prev(m_text, m_caret);
        break;
    case platform::kVkRight:
        if (down && m_caret < m_text.size())
            m_caret = gbk::Next(m_text, m_caret);
        break;
    case platform::kVkHome:
        if (down)
            m_caret = 0;
        break;
    case platform::kVkEnd:
        if (down)
            m_caret = m_text.size();
        break;
    case platform::kVkBack:
        if (down && m_caret > 0) {
            const std::size_t start = gbk::Prev(m_text, m_caret);
            m_text.erase(start, m_caret - start);
            m_caret = start;
        }
        break;
    case platform::kVkDelete:
        if (down && m_caret < m_text.size())
            m_text.erase(m_caret, gbk::Next(m_text, m_caret) - m_caret);
        break;
    case 'V':
        // A plain V is declined here; typed letters enter through OnText.
        if (!platform::HasCtrl(modifiers))
            return false;
        if (down)
            Paste();
        return true;
    case platform::kVkInsert:
        if (!platform::HasShift(modifiers))
            return false;
        if (down)
            Paste();
        return true;
    default:
        return false;
    }
    Invalidate();
    return true;
}

std::string CSkinEdit::Shown() const
{
    if (!m_password)
        return m_text;
    std::string stars;
    for (std::size_t pos = 0; pos < m_text.size(); pos = gbk::Next(m_text, pos))
        stars += '*';
    return stars;
}

// The byte position in the shown text of a byte position in the text.
std::size_t CSkinEdit::ShownOffset(std::size_t bytePos) const
{
    if (!m_password)
        return bytePos;
    // Each character counts as one star. For a two-byte character followed by "a", byte offset 2
    // gives 1 and offset 3 gives 2.
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < bytePos && pos < m_text.size(); pos = gbk::Next(m_text, pos))
        ++chars;
    return chars;
}

void CSkinEdit::Paint(platform::Canvas& canvas)
{
    canvas.FillRect(X(), Y(), Width(), Height(), m_field);
    const std::string shown = Shown();
    const int innerWidth = std::max(1, Width() - 2);
    const int caretX = canvas.TextWidth(shown.substr(0, ShownOffset(m_caret)), kTextPixels);
    // The text scrolls so that the caret stays inside the field.
    if (caretX - m_scroll > innerWidth)
        m_scroll = caretX - innerWidth;
    // The scroll is kept between paints and moves only when the caret would leave the field. With
    // an inner width of 100, a caret at 130 sets it to 30; a caret then moved back to 10 sets it
    // to 10.
    if (caretX < m_scroll)
        m_scroll = caretX;
    const int left = X() + 1 - m_scroll;
    const int top = Y() + (Height() - kTextPixels) / 2;
    // Scrolled text may reach past both ends of the field; the window has set the clip to this
    // control's bounds before calling Paint.
    canvas.DrawText(shown, left, top, kTextPixels, m_textColour);

    m_stops.clear();
    // The end test comes after the entry is added, so the position behind the last character gets
    // a stop, and empty text still has one. X() is taken off because clicks arrive relative to the
    // control.
    for (std::size_t pos = 0;; pos = gbk::Next(m_text, pos)) {
        m_stops.emplace_back(pos, left + canvas.TextWidth(shown.substr(0, ShownOffset(pos)), kTextPixels) - X());
        if (pos >= m_text.size())
            break;
    }
    if (m_focused)
        canvas.FillRect(left + caretX, Y() + 1, 1, std::max(1, Height() - 2), m_textColour);
}

void CSkinEdit::OnMouseDown(int x, int /*y*/, int /*clicks*/)
{
    if (m_stops.empty()) {
        m_caret = m_text.size();
    } else {
        auto best = m_stops.front();
        // The strict comparison leaves a tie with the earlier stop: with stops at 1, 7 and 13, a
        // click at 10 picks 7.
        for (const auto& stop : m_stops)
            if (std::abs(stop.second - x) < std::abs(best.second - x))
                best = stop;
        // The stops date from the last paint, and the text may have become shorter since.
        m_caret = std::min(best.first, m_text.size());
    }
    Invalidate();
}
