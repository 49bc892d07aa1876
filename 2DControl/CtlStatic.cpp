/*
 * Shows a picture as an animation effect held by the control, and passes keys, wheel turns and
 * presses on to callback lists. A new background is built in full before the old one is dropped,
 * so a failed load keeps the old one. The element may delete the effect on its own, so the stored
 * pointer is used only through GetBackground.
 */
#include "2DControl/CtlStatic.h"

#include "2DControl/EftTimed.h"
#include "System/InputMap.h"
#include "System/QelException.h"

namespace {

constexpr std::uint32_t kLeftPress = 1, kWheel = 11, kKeyDown = 12, kKeyUp = 13;
constexpr int kWheelNotch = 120;

} // namespace

CCtlStatic::~CCtlStatic() = default;

void CCtlStatic::SetWheelTargetsActive(bool active)
{
    if (!m_wheelRouting)
        return;
    for (CCtlStatic* target : m_wheelTargets)
        target->SetWheelActive(active);
}

void CCtlStatic::SetBackgroundInterval(std::uint32_t ms)
{
    // Affects only the background held now; one made later starts from FrameInterval().
    if (CEftAnimation* background = GetBackground())
        background->SetPeriod(ms);
}

CEftAnimation* CCtlStatic::GetBackground() const
{
    // The element deletes an effect an owner has marked finished; a
    // background it no longer holds is gone.
    return HasEffect(m_background) ? m_background : nullptr;
}

CEftAnimation* CCtlStatic::MakeBackground(const char* name, std::int32_t repeat)
{
    CEftAnimation* animation = nullptr;
    try {
        animation = new CEftAnimation(this, FrameInterval(), name, 0, repeat);
    } catch (const CQelException&) {
        return nullptr;
    }
    // An animation without frames counts as a failure. It is taken off the element before being
    // deleted so no dangling pointer stays there.
    if (animation->GetFrames().empty()) {
        RemoveEffect(animation);
        delete animation;
        return nullptr;
    }
    return animation;
}

void CCtlStatic::DropBackground()
{
    if (CEftAnimation* old = GetBackground()) {
        RemoveEffect(old);
        delete old;
    }
    m_background = nullptr;
}

bool CCtlStatic::Create(const char* background, const RECT* rect, CCtlBase* parent, std::int32_t repeat)
{
    if (!SetPicture(background, rect))
        return false;
    // A null name leaves any present background in place.
    if (background) {
        CEftAnimation* animation = MakeBackground(background, repeat);
        if (!animation)
            return false;
        DropBackground();
        m_background = animation;
    }
    if (parent)
        parent->AddChild(this);
    return true;
}

bool CCtlStatic::SetBackground(const char* background, CCtlBase* parent)
{
    CEftAnimation* animation = MakeBackground(background, -1);
    if (!animation)
        return false;
    DropBackground();
    m_background = animation;
    if (parent)
        parent->AddChild(this);
    return true;
}

bool CCtlStatic::OnInput(const InputEvent& event)
{
    // Keys are reported without a hit test and stay untaken.
    if (event.type == kKeyDown) {
        GetKeyDownList().Fire3(event.code, event.param, this);
        return false;
    }
    if (event.type == kKeyUp) {
        GetKeyUpList().Fire3(event.code, event.param, this);
        return false;
    }
    // The cast keeps the sign: -240 reports -2.
    if (event.type == kWheel)
        GetWheelList().Fire2(this, static_cast<std::int32_t>(event.param) / kWheelNotch);
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool hit = HitTest(x, y);
    // Runs before the early return so that the pointer leaving is noticed too.
    TrackHover(event, hit);
    if (!hit)
        return false;
    if (m_wheelRouting && !m_wheelTargets.empty() && event.type == kLeftPress)
        GetWheelTargetList().Fire1(this);
    return TakeFocus();
}
