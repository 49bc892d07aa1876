#include "2DControl/CtlLabel.h"

#include "2DControl/UIFolder.h"
#include "System/FontMgr.h"
#include "System/FrameNow.h"
#include "System/Timer.h"
#include "game/GameData.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t kDisplayStep = 250; // ms between blink, rainbow and marquee steps
constexpr std::int32_t kEmoteSize = 24;
constexpr const char* kEmoteFolder = "Expressions\\";

constexpr std::uint32_t kBlinkColours[] = {0xFF000000, 0x80000000, 0x00000000, 0x80000000};
constexpr std::uint32_t kRainbowColours[] = {0xFFFF12D7, 0xFFCC1ADE, 0xFF9922E4, 0xFF6629EB, 0xFF3331F1,
                                             0xFF0039F8, 0xFF3331F1, 0xFF6629EB, 0xFF9922E4, 0xFFCC1ADE};

// The bytes of the character at `pos`: two for a byte of 0x80 or more,
// unless the text ends first.
std::size_t CharBytes(const std::string& text, std::size_t pos)
{
    return static_cast<unsigned char>(text[pos]) >= 0x80 && pos + 1 < text.size() ? 2 : 1;
}

// Whether the one-byte character at `pos` is part of a Latin word: a
// letter, digit or sign, not a blank, not half of a double-byte character.
bool WordByte(const std::string& text, std::size_t pos, std::size_t bytes)
{
    const auto u = static_cast<unsigned char>(text[pos]);
    return bytes == 1 && u > 0x20 && u < 0x80;
}

} // namespace

CCtlLabel::CCtlLabel() : m_effectStamp(FrameNow()) {}

CCtlLabel::~CCtlLabel() { ClearLines(); }

bool CCtlLabel::Create(const char* background, const RECT* rect, CCtlBase* parent, std::int32_t repeat)
{
    if (CFontMgr* fonts = CFontMgr::GetInstance())
        m_font = fonts->GetFont(m_face, 0, m_height, m_weight, m_italic);
    return CCtlStatic::Create(background, rect, parent, repeat);
}

void CCtlLabel::UpdateFont()
{
    m_weight = 700;
    if (CFontMgr* fonts = CFontMgr::GetInstance())
        m_font = fonts->GetFont(m_face, 0, m_height, m_weight, m_italic);
}

void CCtlLabel::SetFormat(std::int32_t horizontal, std::int32_t vertical, std::int32_t line)
{
    m_horizontalFormat = horizontal;
    m_verticalFormat = vertical;
    m_lineFormat = line;
}

std::int32_t CCtlLabel::Measure(const char* text, std::size_t length) const
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    SFontSize size;
    if (!fonts || length == 0 || fonts->LayoutTextByHandle(m_font, text, std::int32_t(length), DT_SINGLELINE, size) < 0)
        return 0;
    return size.width;
}

void CCtlLabel::ClearLines()
{
    for (SEmoteMark* mark : m_marks)
        delete mark;
    m_marks.clear();
    m_lines.clear();
    m_lineStarts.clear();
}

void CCtlLabel::SetText(const std::string& text)
{
    m_text = text;
    if (m_expressions)
        WrapWithEmotes(text);
    if (m_displayMode == kMarquee)
        SetAlign(kMarquee);
}

void CCtlLabel::WrapWithEmotes(const std::string& text)
{
    ClearLines();
    const CUIFolderScope folder(kEmoteFolder);
    CChatHelper::FindEmotes(text.c_str(), &m_marks);
    const std::int32_t width = m_rect.right - m_rect.left;
    std::size_t start = 0; // of the line being laid out
    std::size_t next = 0;  // the first mark not yet placed
    while (start < text.size()) {
        // Walk the line: the end of each piece placed, and whether it was an
        // emote, so the walk can step back over the last one.
        std::size_t pos = start, mark = next, placed = 0;
        std::size_t lastStart = start;
        bool lastWasEmote = false, exceeded = false;
        // Whether the last piece and the one before it were of a Latin word,
        // and where the word of the last one began.
        bool lastInWord = false, previousInWord = false;
        std::size_t wordStart = start;
        std::int32_t used = 0;
        while (pos < text.size()) {
            // A mark that began inside a character already taken is dropped.
            while (mark < m_marks.size() && std::size_t(m_marks[mark]->firstByte) < pos) {
                delete m_marks[mark];
                m_marks.erase(m_marks.begin() + std::ptrdiff_t(mark));
            }
            lastStart = pos;
            previousInWord = lastInWord;
            if (mark < m_marks.size() && std::size_t(m_marks[mark]->firstByte) == pos) {
                pos = std::size_t(m_marks[mark]->lastByte) + 1;
                used += kEmoteSize;
                ++mark;
                lastWasEmote = true;
                lastInWord = false;
            } else {
                const std::size_t n = CharBytes(text, pos);
                used += Measure(text.data() + pos, n);
                lastInWord = WordByte(text, pos, n);
                if (lastInWord && !previousInWord)
                    wordStart = pos;
                pos += n;
                lastWasEmote = false;
            }
            ++placed;
            if (used > width) {
                exceeded = true;
                break;
            }
        }
        // The piece that crossed the width goes to the next line, unless it
        // is the only one: a line always takes something.
        if (exceeded && placed > 1) {
            pos = lastStart;
            if (lastWasEmote)
                --mark;
            if (m_wordWrap) {
                if (text[pos] == ' ') {
                    // A blank at the end of a line is not seen: it stays.
                    ++pos;
                } else if (lastInWord && previousInWord && wordStart > start) {
                    // The word goes whole to the next line.
                    pos = wordStart;
                    while (mark > next && std::size_t(m_marks[mark - 1]->firstByte) >= pos)
                        --mark;
                }
            }
        }
        const std::int32_t line = std::int32_t(m_lines.size());
        for (std::size_t m = next; m < mark; ++m) {
            SEmoteMark* e = m_marks[m];
            e->lineIndex = line;
            const RECT box{0, 0, kEmoteSize, kEmoteSize};
            e->icon->SetFrameInterval(e->frameInterval);
            e->icon->Create(e->animationName.c_str(), &box, nullptr, -1);
        }
        m_lines.push_back(text.substr(start, pos - start));
        m_lineStarts.push_back(start);
        start = pos;
        next = mark;
    }
}

void CCtlLabel::SetNumber(std::int32_t number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    SetText(digits);
}

void CCtlLabel::SetAlign(std::uint8_t mode)
{
    m_displayMode = mode;
    if (mode != kMarquee)
        return;
    const std::int32_t width = m_rect.right - m_rect.left;
    // A font that gives a blank no width would never reach the label's.
    if (Measure(" ", 1) <= 0)
        return;
    while (Measure(m_text.data(), m_text.size()) < width)
        m_text += ' ';
}

void CCtlLabel::StepDisplayMode()
{
    if (m_displayMode == kBlink) {
        m_effectStep %= std::int32_t(std::size(kBlinkColours));
        m_textColour = kBlinkColours[m_effectStep++];
    } else if (m_displayMode == kRainbow) {
        m_effectStep %= std::int32_t(std::size(kRainbowColours));
        m_textColour = kRainbowColours[m_effectStep++];
    } else if (m_displayMode == kMarquee && !m_text.empty()) {
        const std::size_t n = CharBytes(m_text, 0);
        m_text = m_text.substr(n) + m_text.substr(0, n);
    }
}

void CCtlLabel::Tick()
{
    UpdateTip();
    if (m_expressions)
        for (SEmoteMark* mark : m_marks)
            mark->icon->Update();
    if (CFrameTimer* frame = CFrameTimer::GetInstance())
        if (CTimer::HasElapsed(*frame, m_effectStamp, kDisplayStep, 1))
            StepDisplayMode();
}

bool CCtlLabel::HandleInput(const InputEvent& event)
{
    OnInput(event);
    float x = 0, y = 0;
    EventPoint(event, x, y);
    TrackHover(event, HitTest(x, y));
    return false;
}

bool CCtlLabel::Render(CCtlElement* parent)
{
    if (!CCtlBase::Render(parent))
        return false;
    const std::int32_t width = m_rect.right - m_rect.left;
    if (!m_expressions) {
        const RECT area{0, 0, width, m_rect.bottom - m_rect.top};
        DrawText(m_font, m_text.c_str(), std::uint32_t(m_lineFormat | m_verticalFormat | m_horizontalFormat), &area,
                 -1, m_textColour);
        return true;
    }
    SFontSize size;
    if (CFontMgr* fonts = CFontMgr::GetInstance())
        fonts->LayoutTextByHandle(m_font, "A", 1, DT_SINGLELINE, size);
    const std::int32_t lineHeight = size.height;
    std::int32_t emoteLines = 0;
    for (std::size_t i = 0; i < m_marks.size(); ++i)
        if (i == 0 || m_marks[i]->lineIndex != m_marks[i - 1]->lineIndex)
            ++emoteLines;
    std::int32_t y = -((kEmoteSize - lineHeight) * (emoteLines - 1) / 2);
    std::size_t mark = 0;
    for (std::size_t line = 0; line < m_lines.size(); ++line) {
        const std::string& text = m_lines[line];
        if (mark >= m_marks.size() || m_marks[mark]->lineIndex != std::int32_t(line)) {
            const RECT area{0, y, width, y + lineHeight};
            DrawText(m_font, text.c_str(), std::uint32_t(m_horizontalFormat), &area, -1, m_textColour);
            y += lineHeight;
            continue;
        }
        std::int32_t x = 0;
        std::size_t pos = 0; // in the line
        for (; mark < m_marks.size() && m_marks[mark]->lineIndex == std::int32_t(line); ++mark) {
            const SEmoteMark* e = m_marks[mark];
            const std::size_t first = std::size_t(e->firstByte) - m_lineStarts[line];
            const std::string before = text.substr(pos, first - pos);
            const std::int32_t w = Measure(before.data(), before.size());
            const RECT piece{x, y, x + w, y + kEmoteSize};
            DrawText(m_font, before.c_str(), DT_SINGLELINE, &piece, -1, m_textColour);
            x += w;
            e->icon->m_x = float(x);
            e->icon->m_y = float(y);
            e->icon->Render(this);
            x += kEmoteSize;
            pos = std::size_t(e->lastByte) + 1 - m_lineStarts[line];
        }
        const RECT rest{x, y, width, y + kEmoteSize};
        DrawText(m_font, text.c_str() + pos, 0, &rest, -1, m_textColour);
        y += kEmoteSize;
    }
    return true;
}
