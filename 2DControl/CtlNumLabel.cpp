/*
 * Shows a number by giving each child label the picture of its own decimal digit, and rolls it
 * toward a new value as ticks pass. Create loads the pictures and builds the digits before
 * SetNumber first fills them. RollTo records the target, step and start time; Tick then moves
 * m_rollingValue and hands it to SetNumber, which updates m_shown. Values go through Clamp first,
 * so they fit the digits there are.
 */
#include "2DControl/CtlNumLabel.h"

#include "2DControl/EftTimed.h"
#include "2DControl/LayoutLabelBlock.h"
#include "2DControl/LayoutValues.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/FrameNow.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"

#include <algorithm>
#include <memory>

namespace {

constexpr std::uint32_t kRollTime = 1000, kRollStep = 50, kSwellTime = 500;
constexpr std::int32_t kRollSteps = 20;

CFrameTimer* Frame() { return CFrameTimer::GetInstance(); }

} // namespace

CCtlNumLabel::CCtlNumLabel() = default;

CCtlNumLabel::~CCtlNumLabel() = default;

// Three digits give a top of 1000 and so a limit of 999. Counting in 64 bits lets ten digits pass
// INT32_MAX, which then becomes the limit; anything below zero becomes 0.
std::int32_t CCtlNumLabel::Clamp(std::int64_t value) const
{
    std::int64_t top = 1;
    for (std::int16_t i = 0; i < m_count && top <= INT32_MAX; ++i)
        top *= 10;
    return std::int32_t(std::clamp<std::int64_t>(value, 0, std::min<std::int64_t>(top - 1, INT32_MAX)));
}

bool CCtlNumLabel::Create(const RECT* rect, std::int32_t value, const char* digits, std::int16_t count,
                          CCtlBase* parent)
{
    m_count = count > 0 ? count : 1;
    m_shown = m_target = Clamp(value);
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    std::uint32_t width = 0, height = 0;
    if (pictures && digits) {
        pictures->GetPic(CurrentUIFolder() + digits, &m_pictures);
        pictures->GetPicSize(CurrentUIFolder() + digits, width, height);
    }
    // SetNumber indexes m_pictures by digit, so with fewer than ten frames it could read past the
    // end.
    if (m_pictures.size() < 10)
        return false;
    std::int32_t x = 0;
    for (std::int16_t i = 0; i < m_count; ++i) {
        auto* digit = new CCtlLabel;
        // Digits run from left to right in this control's own coordinates: pictures 12 wide with a
        // spacing of 2 start at 0, 14 and 28.
        const RECT at{x, 0, x + std::int32_t(width), std::int32_t(height)};
        if (!digit->Create(digits, &at, this, -1)) {
            delete digit;
            return false;
        }
        m_digits.push_back(digit);
        x += std::int32_t(width) + m_spacing;
    }
    SetNumber(m_shown);
    return CCtlStatic::Create(nullptr, rect, parent, 0);
}

void CCtlNumLabel::SetNumber(std::int32_t value)
{
    m_shown = Clamp(value);
    std::int32_t rest = m_shown;
    std::int32_t power = 1;
    // Power starts at the value of the leftmost digit. With three digits it is 100, and 205 gives
    // 2 with 5 left over, then 0, then 5.
    for (std::size_t i = 1; i < m_digits.size(); ++i)
        power *= 10;
    bool leading = true;
    for (std::size_t i = 0; i < m_digits.size(); ++i) {
        const std::int32_t digit = rest / power;
        rest -= digit * power;
        power /= 10;
        CCtlLabel* label = m_digits[i];
        const TextureHandle picture = m_pictures[std::size_t(digit)];
        if (CEftAnimation* frames = label->GetBackground()) {
            frames->ReleaseFrames();
            frames->AddFrame(picture);
        }
        label->m_picture = picture;
        if (digit != 0)
            leading = false;
        const bool last = i + 1 == m_digits.size();
        // With zeros hidden, 7 in three digits shows only the 7, while 205 keeps its middle zero
        // because the 2 has already ended the leading run.
        label->SetVisible(!(m_hideZero && leading && !last));
    }
}

void CCtlNumLabel::RollTo(std::int32_t value)
{
    value = Clamp(value);
    if (!m_rolling || value == m_shown)
        return;
    m_rollingValue = m_shown;
    m_target = value;
    m_rollStart = m_lastStep = FrameNow();
    m_rollState = kRolling;
    // Neither value is negative, so the difference cannot overflow. From 0 to 130 the step is 6,
    // and twenty steps reach only 120; the time limit in Tick supplies the rest. A difference
    // under 20 gives a step of 0, so the number stays put and jumps at the end.
    m_step = (value - m_shown) / kRollSteps;
    for (CCtlLabel* digit : m_digits) {
        // Walks a copy of the effect list, because RemoveEffect works on the list itself. Dropping
        // the old swell keeps quick successive rolls from piling up effects on a digit.
        for (CEftBase* effect : std::vector<CEftBase*>(digit->GetEffects()))
            if (dynamic_cast<CEftScale*>(effect)) {
                digit->RemoveEffect(effect);
                delete effect;
            }
        const float centreX = float(digit->m_rect.right - digit->m_rect.left) / 2;
        const float centreY = float(digit->m_rect.bottom - digit->m_rect.top) / 2;
        auto* swell = new CEftScale(digit, kRollStep, centreX, centreY, 1.0f, 1.0f, 1.3f, 1.3f, digit->GetClock(),
                                    kSwellTime, true, 1);
        swell->Start();
    }
}

void CCtlNumLabel::Tick()
{
    UpdateTip();
    if (m_shown == 0)
        SetNumber(0);
    if (!m_rolling || m_rollState != kRolling)
        return;
    CFrameTimer* frame = Frame();
    if (!frame)
        return;
    // The whole roll is timed on a copy, so m_rollStart keeps the moment the roll began whatever
    // the call does to its argument.
    std::uint32_t start = m_rollStart;
    if (CTimer::HasElapsed(*frame, start, kRollTime, 0)) {
        SetNumber(m_target);
        m_rollState = kIdle;
        return;
    }
    if (!CTimer::HasElapsed(*frame, m_lastStep, kRollStep, 1))
        return;
    if (m_rollingValue == m_target) {
        m_rollState = kIdle;
        return;
    }
    m_rollingValue += m_step;
    // A step never carries the count past the new value.
    if ((m_step > 0 && m_rollingValue > m_target) || (m_step < 0 && m_rollingValue < m_target))
        m_rollingValue = m_target;
    SetNumber(m_rollingValue);
}

// The layout element "NumLabel".
namespace {

CCtlBase* CreateNumLabel(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto label = std::make_unique<CCtlNumLabel>();
    CXMLInterfacePharse::ReadName(attrs, *label);
    reader.ReadTip(attrs, *label);
    bool hideZero = false;
    // Set before Create, which already lays out the first number and hides its zeros.
    if (attrs.Boolean("hidezero", hideZero))
        label->SetHideZero(hideZero);
    const std::uint32_t number = layout::ReadShownNumber(attrs);
    if (const auto alt = attrs.Text("alt")) {
        const auto spacing = layout::ParseInteger(*alt);
        if (!spacing)
            attrs.Fail("type error");
        label->SetSpacing(*spacing);
    }
    // One to nine digits that show the number whole: a number cut to fewer
    // bits would show a value the layout never gave.
    const std::int32_t digits = layout::ReadDigitCount(attrs, number);
    const auto pictures = attrs.Text("diginame");
    if (!pictures)
        attrs.Fail("xml error at diginame must exist");
    if (!label->Create(&rect, std::int32_t(number), pictures->c_str(), std::int16_t(digits), parent))
        return nullptr;
    return label.release();
}

const CLayoutElementRegistrar s_numLabel("NumLabel", "CreateNumLabel", &CreateNumLabel);

} // namespace
