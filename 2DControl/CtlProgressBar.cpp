/*
 * Shows a position within a range by cutting a fore picture to the matching share of the bar, with
 * a percentage or a fixed text over it. SetRange and SetPos only store clamped values; Tick has
 * UpdateBar add the step and lay the picture out, then writes the text from the same position. The
 * text is a child of the fore picture, so it moves with it.
 */
#include "2DControl/CtlProgressBar.h"

#include "2DControl/XMLInterfacePharse.h"
#include "System/InputMap.h"

#include <algorithm>
#include <cstdio>
#include <memory>

CCtlProgressBar::CCtlProgressBar() = default;

CCtlProgressBar::~CCtlProgressBar() = default;

bool CCtlProgressBar::Create(const char* fore, const char* back, const RECT* rect, CCtlBase* parent)
{
    // No parent is passed yet: the bar joins it only once its pieces exist, so a failed Create
    // leaves the parent as it was.
    if (!CCtlStatic::Create(back, rect, nullptr, -1))
        return false;
    const RECT area{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    auto* picture = new CCtlStatic;
    if (!picture->Create(fore, &area, this, -1)) {
        delete picture;
        return false;
    }
    m_fore = picture;
    m_foreWidth = m_fore->m_rect.right - m_fore->m_rect.left;
    auto* text = new CCtlLabel;
    if (!text->Create(nullptr, &area, m_fore, -1)) {
        delete text;
        return false;
    }
    m_text = text;
    if (parent)
        parent->AddChild(this);
    return true;
}

void CCtlProgressBar::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum is raised to it: 10 and 5 give the empty range 10 to 10. This
    // also keeps the bounds in the order std::clamp requires.
    m_maximum = std::max(minimum, maximum);
    m_position = std::clamp(m_position, m_minimum, m_maximum);
}

void CCtlProgressBar::SetPos(std::int32_t position) { m_position = std::clamp(position, m_minimum, m_maximum); }

bool CCtlProgressBar::HandleInput(const InputEvent& event)
{
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool inside = HitTest(x, y);
    TrackHover(event, inside);
    return inside;
}

void CCtlProgressBar::UpdateBar()
{
    m_position = std::int32_t(
        std::clamp<std::int64_t>(std::int64_t(m_position) + m_step, m_minimum, m_maximum));
    // The first update always lays the fore picture out, whatever position
    // the bar starts at.
    if ((m_drawn && m_position == m_lastDrawn) || !m_fore)
        return;
    m_drawn = true;
    // An empty range has no share to work out and would divide by zero below, so the fore picture
    // keeps its present layout.
    if (m_minimum == m_maximum) {
        m_lastDrawn = m_position;
        return;
    }
    const std::int64_t width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    const std::int64_t range = std::int64_t(m_maximum) - m_minimum;
    // For a range of 0 to 200 at 50 in a bar 100 wide, done is 25 and left is 75. The default mode
    // shows the picture's columns 0 to 25, kFromRight shows 75 to 100 in their own place, and
    // kSlideIn shows those same columns at the bar's left edge.
    const std::int64_t done = (std::int64_t(m_position) - m_minimum) * width / range;
    const std::int64_t left = (std::int64_t(m_maximum) - m_position) * width / range;
    // The fore picture's part that shows, and where it sits in the bar.
    std::int64_t at = 0, from = 0, to = done;
    if (m_fillMode == kFromRight) {
        at = from = left;
        to = width;
    } else if (m_fillMode == kSlideIn) {
        from = left;
        to = width;
    }
    m_fore->m_x = float(at);
    m_fore->m_rect = RECT{std::int32_t(from), 0, std::int32_t(to), std::int32_t(height)};
    // Cancels the fore picture's shift: with the picture at 75 the text sits at -75 inside it and
    // stays still on the bar.
    if (m_text)
        m_text->m_x = -float(at);
    m_lastDrawn = m_position;
}

void CCtlProgressBar::Tick()
{
    UpdateTip();
    UpdateBar();
    if (!m_text)
        return;
    if (!m_fixedText.empty()) {
        m_text->SetText(m_fixedText);
        return;
    }
    if (m_minimum == m_maximum) {
        m_text->SetText("");
        return;
    }
    // Rounded down, so 199 of 200 shows 99% and only a full bar shows 100%.
    const std::int64_t percent =
        (std::int64_t(m_position) - m_minimum) * 100 / (std::int64_t(m_maximum) - m_minimum);
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", int(percent));
    m_text->SetText(text);
}

// The layout element "ProgressBar".
namespace {

CCtlBase* CreateProgressBar(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto bar = std::make_unique<CCtlProgressBar>();
    CXMLInterfacePharse::ReadName(attrs, *bar);
    reader.ReadTip(attrs, *bar);
    const auto fore = attrs.Text("forename");
    if (!fore)
        attrs.Fail("xml error: forename must be specified");
    const auto back = attrs.Text("backname");
    if (!back)
        attrs.Fail("xml error: backname must be specified");
    if (const auto text = attrs.Text("statictext"))
        bar->SetFixedText(*text);
    // Checked only: a layout's bar does not step by itself.
    std::int32_t step = 0;
    attrs.Integer("step", step);
    std::int32_t minimum = 0, maximum = 0;
    attrs.Integer("minrange", minimum);
    attrs.Integer("maxrange", maximum);
    if (!bar->Create(fore->c_str(), back->c_str(), &rect, parent))
        return nullptr;
    bar->SetRange(minimum, maximum);
    // SetRange alone would leave a range of -10 to 10 at position 0, half full; this starts the
    // bar empty at -10.
    bar->SetPos(minimum);
    return bar.release();
}

const CLayoutElementRegistrar s_progressBar("ProgressBar", "CreateProgressBar", &CreateProgressBar);

} // namespace
