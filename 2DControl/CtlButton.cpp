/*
 * Turns mouse events into clicks, hover notices and sounds for picture buttons, and matches the
 * running animation to the button's state. HandleInput records m_hover and m_pressed and fires the
 * callback lists; Tick later reads those flags to pick the picture. Create puts the button's own
 * OnClick in its click list, so a fired click comes back through the virtual OnNotify, where a
 * push button plays its sound and a check box also flips its tick. The column builds ordinary
 * buttons, listens to their lists and passes their events on with an index.
 */
#include "2DControl/CtlButton.h"

#include "2DControl/EftTimed.h"
#include "2DControl/UIFolder.h"
#include "System/FrameNow.h"
#include "System/InputMap.h"
#include "System/LogMgr.h"
#include "System/PackFile.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "sound/SoundMgr.h"

#include <cstdio>
#include <vector>

namespace {

// Values of InputEvent::type handled by name here. Other types fall to the default cases, which
// still take the event when the button is hit or holds the capture.
constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kLeftRelease = 4, kMove = 7, kDoubleClick = 8,
                        kKeyDown = 12, kKeyUp = 13;
constexpr std::uint32_t kStateFrame = 50;  // ms per frame of a state picture
constexpr std::uint32_t kRepeatDelay = 100; // ms between auto-repeated clicks
constexpr int kLastSound = 90;

bool IsKeyEvent(const InputEvent& event) { return event.type == kKeyDown || event.type == kKeyUp; }

} // namespace

CCtlButton::CCtlButton() = default;

CCtlButton::~CCtlButton() = default;

CEftAnimation* CCtlButton::GetStatePicture(State state) const
{
    // The stored pointer is handed out only while the effect is still attached to this control, so
    // callers must expect null even for a state that was given a picture.
    CEftAnimation* animation = m_states[state];
    return HasEffect(animation) ? animation : nullptr;
}

bool CCtlButton::Create(const char* normal, const char* hover, const char* pushed, const char* disabled,
                        const char* focus, const RECT* rect, const char* mask, CCtlBase* parent, std::int32_t repeat)
{
    // The picture comes first because LoadMask measures m_rect further down.
    if (!SetPicture(normal, rect))
        return false;
    // Must stay in the order of the State enum, as the loop index is used both as a State and as
    // the slot in m_states.
    const char* const names[kStateCount] = {hover, pushed, disabled, focus};
    for (int s = 0; s < kStateCount; ++s) {
        if (!names[s] || !*names[s])
            continue;
        auto* animation = new CEftAnimation(this, kStateFrame, names[s], 0, repeat);
        // An animation without frames makes the whole Create fail. It is detached before the
        // delete so that the control keeps no pointer to it.
        if (animation->GetFrames().empty()) {
            RemoveEffect(animation);
            delete animation;
            return false;
        }
        // Hover is the one state picture left running here; the first Tick pauses them all and
        // restarts the one that fits.
        animation->SetPaused(s != kHover);
        m_states[s] = animation;
    }
    if (mask && *mask) {
        m_rectangular = false;
        if (!LoadMask(mask))
            m_rectangular = true;
    }
    GetClickList().Add(MakeDelegate(this, &CCtlButton::OnClick));
    return CCtlLabel::Create(normal, rect, parent, repeat);
}

bool CCtlButton::LoadMask(const char* name)
{
    const std::string path = CurrentUIFolder() + name;
    CPackFile file;
    if (!file.Open(path))
        return false;
    const std::uint32_t size = file.GetSize();
    std::vector<std::uint8_t> bytes(size <= CBitSet::kMaxFileSize ? size : 0);
    const bool read = size <= CBitSet::kMaxFileSize && file.Read(bytes.data(), size) == size;
    // The mask has to suit the button's pixel count: a button 40 wide and 20 high asks for 800.
    const std::uint32_t pixels = std::uint32_t(m_rect.right - m_rect.left) * std::uint32_t(m_rect.bottom - m_rect.top);
    if (read && m_mask.Read(bytes, pixels))
        return true;
    // A partly read mask is dropped, and Create then falls back to the rectangle. A file that
    // cannot be opened takes the same fallback but is not logged.
    m_mask.Clear();
    const std::string text = "a shape mask that does not fit its button: " + path;
    LOG_EVENT(1, text.c_str());
    return false;
}

bool CCtlButton::ButtonHit(float x, float y) const
{
    // The rectangle is tested first, so the mask index below is computed only for points that
    // passed it.
    if (!HitTest(x, y))
        return false;
    if (m_rectangular)
        return true;
    const D3DXVECTOR2 local = ScreenToLocal(D3DXVECTOR2(x, y));
    const std::uint32_t width = std::uint32_t(m_rect.right - m_rect.left);
    // Mask bits run row by row from the top left. In a button 40 wide, local point (3, 2) is bit 2
    // * 40 + 3 = 83; fractions of a pixel are cut off.
    return m_mask.Test(std::uint32_t(local.y) * width + std::uint32_t(local.x));
}

void CCtlButton::PlaySound() const
{
    if (m_sound < 0 || m_sound > kLastSound)
        return;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(m_sound, false, 0);
}

void CCtlButton::OnNotify(int, CCtlInput*, std::uint32_t) { PlaySound(); }

bool CCtlButton::HandleInput(const InputEvent& event)
{
    if (IsKeyEvent(event)) {
        // Key-up is reported to listeners but still returned as not taken, so other controls can
        // have it.
        if (event.type == kKeyUp)
            GetKeyUpList().Fire3(event.code, event.param, this);
        return false;
    }
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool hit = ButtonHit(x, y);
    TrackHover(event, hit);
    // A captured button goes on receiving events with the pointer outside; without capture a miss
    // ends both hover and press. In the hover list 1 means the pointer left and 0 that it came in.
    if (!TakeFocus() || !(IsCaptured() || hit)) {
        if (m_hover)
            GetHoverList().Fire2(this, 1);
        m_hover = false;
        m_pressed = false;
        return false;
    }
    switch (event.type) {
    case kLeftPress:
        if (hit) {
            m_repeatStamp = FrameNow();
            // Clearing hover here makes a release inside announce the hover again.
            m_hover = false;
            m_pressed = true;
            // The capture brings the release back to this button even when it happens outside,
            // which is how a press can be called off.
            SetCapture(true);
            GetPressList().Fire2(this, 0);
        }
        return true;
    case kRightPress:
        if (hit && m_hover)
            GetRightDownList().Fire2(this, 1);
        return true;
    case kLeftRelease:
        if (m_pressed) {
            // The press flag and the capture are given up before the click is fired, so a click
            // handler finds the button already at rest.
            m_pressed = false;
            if (GetFocusInput() == this)
                SetCapture(false);
            if (hit)
                GetClickList().Fire3(1, this, event.param);
        }
        if (!hit) {
            GetHoverList().Fire2(this, 1);
            return true;
        }
        GetReleaseInsideList().Fire2(this, 0);
        if (!m_hover)
            GetHoverList().Fire2(this, 0);
        m_hover = true;
        return true;
    case kMove:
        // While held, moves change nothing: the pushed picture stays even when the pointer is
        // dragged off the button.
        if (m_pressed)
            return true;
        if (!m_hover)
            GetHoverList().Fire2(this, 0);
        m_hover = true;
        return true;
    case kDoubleClick:
        if (hit) {
            if (GetFocusInput() == this)
                SetCapture(false);
            GetDoubleClickList().Fire2(this, event.param);
            m_hover = true;
        }
        return true;
    default:
        return true;
    }
}

void CCtlButton::Tick()
{
    // Repeats need the button held and the capture still its own. The stamp is set at the press,
    // so the first repeat waits 100 ms. Repeated clicks carry param 0, and a release inside still
    // adds its own click.
    if (m_autoRepeat && m_pressed && GetFocusInput() == this && IsCaptured())
        if (CFrameTimer* frame = CFrameTimer::GetInstance())
            if (CTimer::HasElapsed(*frame, m_repeatStamp, kRepeatDelay, 1))
                GetClickList().Fire3(1, this, 0);

    CEftAnimation* normal = GetBackground();
    CEftAnimation* states[kStateCount];
    for (int s = 0; s < kStateCount; ++s)
        states[s] = GetStatePicture(State(s));
    const auto pauseAll = [&] {
        if (normal)
            normal->SetPaused(true);
        for (CEftAnimation* a : states)
            if (a)
                a->SetPaused(true);
    };
    pauseAll();
    CEftAnimation* run = normal;
    // Disabled wins over pressed and pressed over hover. A button disabled under the pointer
    // reports the hover's end once, as the flag is cleared with it.
    if (IsDisabled()) {
        run = states[kDisabled];
        if (m_hover)
            GetHoverList().Fire2(this, 1);
        m_hover = false;
    } else if (m_pressed) {
        run = states[kPushed];
    } else if (m_hover) {
        run = states[kHover];
    }
    // The focus picture overrides all of these. If there is none, the normal picture runs, not the
    // pushed or hover one.
    if (m_focus != 0) {
        pauseAll();
        run = states[kFocus];
    }
    if (!run)
        run = normal;
    if (run)
        run->SetPaused(false);
    UpdateTip();
}

bool CCtl3StateButton::Create3State(const char* normal, const char* hover, const char* pushed, const char* disabled,
                                    const char* focus, const RECT* rect, const char* mask, CCtlBase* parent)
{
    return Create(normal, hover, pushed, disabled, focus, rect, mask, parent, -1);
}

void CCtl3StateButton::OnNotify(int code, CCtlInput*, std::uint32_t)
{
    // m_pressed follows the tick because Tick draws the pushed picture from it; a ticked box
    // therefore looks held down after the button is released.
    if (code == 1) {
        m_ticked = !m_ticked;
        m_pressed = m_ticked;
    }
    PlaySound();
}

bool CCtl3StateButton::HandleInput(const InputEvent& event)
{
    // The first event after the box came back is swallowed, so the click
    // that showed or enabled it does not tick it too.
    if ((m_visible && !m_previousVisible) || (!m_disabled && m_previousDisabled)) {
        // Storing both flags limits the swallowing to one event.
        m_previousVisible = m_visible;
        m_previousDisabled = m_disabled;
        return true;
    }
    if (IsKeyEvent(event)) {
        if (event.type == kKeyUp)
            GetKeyUpList().Fire3(event.code, event.param, this);
        return false;
    }
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool hit = ButtonHit(x, y);
    TrackHover(event, hit);
    if (!TakeFocus() || !(IsCaptured() || hit)) {
        // Unlike in the push button, m_pressed is left alone when the pointer goes, since it holds
        // the tick.
        m_hover = false;
        return false;
    }
    switch (event.type) {
    case kLeftPress:
        if (hit) {
            m_hover = false;
            // Set before the click is fired, because OnNotify then overwrites it with the new
            // tick: a box that was ticked ends with m_pressed false.
            m_pressed = true;
            SetCapture(true);
            GetClickList().Fire3(1, this, event.param);
        }
        return true;
    case kRightPress:
        if (hit && m_hover)
            GetRightDownList().Fire2(this, 1);
        return true;
    // The click was already fired at the press, so a release only returns the capture.
    case kLeftRelease:
        if (GetFocusInput() == this)
            SetCapture(false);
        return true;
    case kMove:
        m_hover = true;
        return true;
    case kDoubleClick:
        if (hit) {
            if (GetFocusInput() == this)
                SetCapture(false);
            GetDoubleClickList().Fire2(this, event.param);
            m_hover = true;
        }
        return true;
    default:
        return true;
    }
}

// Name, count and interval must be set beforehand, as they are read here; with a count of 0 the
// column is empty.
bool CCtlComboButton::CreateCombo(const char* normal, const char* hover, const char* pushed, const char* disabled,
                                  const char* focus, const RECT* rect, const char* mask, CCtlBase* parent)
{
    if (!rect)
        return false;
    if (parent)
        parent->AddChild(this);
    std::uint32_t width = 0, height = 0;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPicSize(CurrentUIFolder() + (normal ? normal : ""), width, height);
    for (std::int32_t m = 0; m < m_count; ++m) {
        auto* sub = new CCtlButton;
        char name[300];
        std::snprintf(name, sizeof name, "%s_%d", GetName().c_str(), m);
        sub->SetName(name);
        // With a picture 20 high and an interval of 4, button 2 sits 2 * 24 = 48 below the given
        // rectangle. If no size can be had, the height counts as 0 and the interval alone spaces
        // the column.
        const std::int32_t down = m * (std::int32_t(height) + m_interval);
        const RECT at{rect->left, rect->top + down, rect->right, rect->bottom + down};
        if (!sub->Create(normal, hover, pushed, disabled, focus, &at, mask, this, -1)) {
            delete sub;
            return false;
        }
        // Added after the sub-button's Create, which has already put the sub-button's own OnClick
        // in the list.
        sub->GetClickList().Add(MakeDelegate(this, &CCtlComboButton::OnSubClick));
        sub->GetDoubleClickList().Add(MakeDelegate(this, &CCtlComboButton::OnSubDoubleClick));
        sub->GetRightDownList().Add(MakeDelegate(this, &CCtlComboButton::OnSubRightDown));
        sub->GetHoverList().Add(MakeDelegate(this, &CCtlComboButton::OnSubHover));
        m_subButtons.push_back(sub);
    }
    return true;
}

int CCtlComboButton::IndexOf(const CCtlInput* sender) const
{
    // The cast brings both sides to the same base type for the comparison. An unknown sender gives
    // -1, which the handlers drop silently.
    for (std::size_t i = 0; i < m_subButtons.size(); ++i)
        if (static_cast<const CCtlInput*>(m_subButtons[i]) == sender)
            return int(i);
    return -1;
}

// Replaces the button's version, so the column itself plays no sound; the sub-button that was
// clicked plays its own.
void CCtlComboButton::OnNotify(int, CCtlInput* sender, std::uint32_t)
{
    const int index = IndexOf(sender);
    if (index >= 0)
        GetSelectionList().Fire2(this, index);
}

void CCtlComboButton::OnSubDoubleClick(CCtlBase* sender, std::uint32_t)
{
    const int index = IndexOf(sender);
    if (index >= 0)
        GetSubDoubleClickList().Fire2(this, index);
}

void CCtlComboButton::OnSubRightDown(CCtlBase* sender, int)
{
    const int index = IndexOf(sender);
    if (index >= 0)
        GetSubRightDownList().Fire2(this, index);
}

void CCtlComboButton::OnSubHover(CCtlBase* sender, int value)
{
    const int index = IndexOf(sender);
    // The value is passed on as the sub-button gave it, 0 for in and 1 for out, and stands before
    // the index.
    if (index >= 0)
        GetSubHoverList().Fire3(this, value, index);
}

bool CCtlComboButton::HandleInput(const InputEvent& event)
{
    // Buttons do not take key events, so a key-up goes past each shown, enabled sub-button in
    // turn.
    for (CCtlButton* sub : m_subButtons)
        if (!sub->IsDisabled() && sub->IsVisible() && sub->HandleInput(event))
            return true;
    return false;
}

void CCtlComboButton::Tick()
{
    for (std::size_t i = 0; i < m_subButtons.size(); ++i) {
        CCtlButton* sub = m_subButtons[i];
        // With a shown count of 3, indices 0 to 2 are shown. The count starts at 0, so the column
        // hides itself until SetShownCount is called.
        const bool shown = std::int32_t(i) < m_shownCount;
        if (sub->IsVisible() != shown)
            sub->SetVisible(shown);
        // Enabling is tied to showing: a shown sub-button that other code disables is enabled
        // again on the next tick.
        if (sub->IsDisabled() == shown)
            sub->SetEnabled(shown);
    }
    UpdateTip();
}
