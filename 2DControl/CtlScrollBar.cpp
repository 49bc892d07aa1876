/*
 * Turns pointer presses, drags, wheel turns and button clicks into an integer position, and that
 * position back into the handle's place. Most changes write m_pos and set m_dirty, and the next
 * tick clears the mark, places the handle and fires the position. A drag runs the other way: the
 * handle moves first, the position is read from its place and fired at once, and the drop sets the
 * mark so a tick lines the handle up. The vertical and horizontal bars pass a flag to the shared
 * functions ending in Along. Input and ticks need a handle, so creation has to succeed first.
 */
#include "2DControl/CtlScrollBar.h"

#include "2DControl/CtlButton.h"
#include "2DControl/LayoutNode.h"
#include "2DControl/UIFolder.h"
#include "System/InputMap.h"
#include "System/QelException.h"
#include "System/UIPicMgr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kLeftRelease = 4, kRightRelease = 5, kMove = 7,
                        kWheel = 11;
constexpr int kWheelNotch = 120;

enum Corner { kTop, kBottom, kLeft, kRight };

struct Size {
    std::int32_t w = 0, h = 0;
};

// Without a picture manager the size stays 0 by 0, and a part is then placed as a point.
Size PicSize(const std::string& name)
{
    std::uint32_t w = 0, h = 0;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPicSize(CurrentUIFolder() + name, w, h);
    return {std::int32_t(w), std::int32_t(h)};
}

std::int32_t Width(const CCtlElement* e) { return e ? e->m_rect.right - e->m_rect.left : 0; }
std::int32_t Height(const CCtlElement* e) { return e ? e->m_rect.bottom - e->m_rect.top : 0; }
// A vertical bar runs along y, a horizontal one along x.
std::int32_t Length(const CCtlElement* e, bool vertical) { return vertical ? Height(e) : Width(e); }
// Returns a reference, so callers both read and move the element through it.
float& Along(CCtlBase& e, bool vertical) { return vertical ? e.m_y : e.m_x; }

// A part that has no element: no picture, no size, placed by the bar.
void PlaceBare(CCtlBase* part, std::int32_t x, std::int32_t y, CCtlBase* parent)
{
    part->m_x = float(x);
    part->m_y = float(y);
    part->m_rect = RECT{0, 0, 0, 0};
    parent->AddChild(part);
}

// Where the grid walk from the minimum in steps of `page` would leave the
// position: the first grid value at or above it, or the one before when
// that is strictly nearer; unchanged when that value lies past the maximum.
std::int32_t Snap(std::int32_t minimum, std::int32_t maximum, std::int32_t page, std::int32_t position)
{
    // A page of 0 or less counts as 1, which keeps the division below from dividing by zero.
    const std::int64_t step = std::max<std::int32_t>(page, 1);
    // Taken in 64 bits because the distance between two 32-bit values can exceed 32 bits.
    const std::int64_t offset = std::int64_t(position) - minimum;
    if (offset <= 0)
        return position;
    // Rounds the offset up to a whole step. With minimum 0 and page 10, position 14 gives g = 20;
    // 20 is 6 away and 10 is 4 away, so the result is 10. Position 15 is a tie and goes up to 20.
    // With a maximum of 25, position 23 also gives 30, which is past the end, so 23 stays.
    const std::int64_t g = minimum + (offset + step - 1) / step * step;
    if (g > maximum)
        return position;
    if (g - position > position - (g - step))
        return std::int32_t(g - step);
    return std::int32_t(g);
}

// (offset / travel) of the range above the minimum, truncated or rounded;
// no travel stands for the minimum.
std::int32_t ValueAt(float offset, float travel, std::int32_t minimum, std::int32_t maximum, bool round)
{
    // Covers zero travel, negative travel from a handle longer than its track, and NaN, none of
    // which may reach the division.
    if (!(travel > 0))
        return minimum;
    // Offset 30 of travel 120 in a range of 0 to 10 gives 2.5: the cast below cuts that to 2,
    // while rounding adds 0.5 first and gives 3.
    const double v = double(offset) / double(travel) * (double(maximum) - double(minimum)) + double(minimum) +
                     (round ? 0.5 : 0.0);
    // Converting a double outside the 32-bit range to an integer is undefined, so the value is
    // limited before the cast.
    const double limited = std::clamp(v, double(INT32_MIN), double(INT32_MAX));
    return std::int32_t(limited);
}

} // namespace

// ---------------------------------------------------------------------------
// CCtlHandle

bool CCtlHandle::HandleInput(const InputEvent& event)
{
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool inside = HitTest(x, y);
    if (!TakeFocus())
        return false;
    // While captured, the handle goes on taking events outside its own area, so a drag survives
    // the pointer leaving it.
    if (!IsCaptured() && !inside)
        return false;
    // Stores the press point in the handle's own coordinates. DragAlong subtracts it later, so the
    // handle keeps its place under the pointer instead of jumping its corner there.
    const auto grab = [&](float* point) {
        const D3DXVECTOR2 local = ScreenToLocal(D3DXVECTOR2(x, y));
        point[0] = local.x;
        point[1] = local.y;
        SetCapture(true);
    };
    switch (event.type) {
    case kLeftPress:
        if (inside) {
            m_leftDragging = true;
            grab(m_leftGrab);
        }
        return true;
    case kRightPress:
        if (inside) {
            m_rightDragging = true;
            grab(m_rightGrab);
        }
        return true;
    case kLeftRelease:
    case kRightRelease: {
        const bool left = event.type == kLeftRelease;
        bool& dragging = left ? m_leftDragging : m_rightDragging;
        // A release whose press did not start on the handle is taken but reports no drop.
        if (!dragging)
            return true;
        // Cleared before the list fires, so a listener asking IsLeftDragging or IsRightDragging
        // already sees the drag as over.
        dragging = false;
        GetClickList().Fire3(left ? kHandleLeftDrop : kHandleRightDrop, this, event.param);
        // The capture is shared by both buttons: it is held until the second drag ends too, and
        // given up only if this handle still has the input focus.
        const bool other = left ? m_rightDragging : m_leftDragging;
        if (!other && GetFocusInput() == this)
            SetCapture(false);
        return true;
    }
    case kMove:
        if (m_leftDragging) {
            GetClickList().Fire3(kHandleLeftDrag, this, event.param);
            if (m_rightDragging)
                GetClickList().Fire3(kHandleRightDrag, this, event.param);
        } else if (m_rightDragging) {
            GetClickList().Fire3(kHandleRightDrag, this, event.param);
        } else {
            SetFocusInput(this);
        }
        return true;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------
// CCtlScrollBar

CCtlScrollBar::~CCtlScrollBar() = default;

// Takes 64 bits so callers can pass a sum or difference that has not been narrowed yet. The
// minimum is tested last, so it wins if the range is reversed.
std::int32_t CCtlScrollBar::Clamped(std::int64_t value) const
{
    if (value > m_max)
        value = m_max;
    if (value < m_min)
        value = m_min;
    return std::int32_t(value);
}

// The handle keeps its old place until something sets the mark, such as SetPos or MarkDirty.
void CCtlScrollBar::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    m_min = minimum;
    m_max = maximum;
    m_pos = Clamped(m_pos);
}

// Clamps to the range in force now, so set the range first: on a new bar, whose range is 0 to 0,
// SetPos(5) stores 0.
void CCtlScrollBar::SetPos(std::int32_t position)
{
    m_pos = Clamped(position);
    m_dirty = true;
}

// Checks only the end it moves toward, which is enough while m_step is not negative. The 64-bit
// difference cannot wrap near the lowest 32-bit value.
void CCtlScrollBar::StepBack()
{
    m_pos = std::int32_t(std::max<std::int64_t>(m_min, std::int64_t(m_pos) - m_step));
    m_dirty = true;
}

void CCtlScrollBar::StepForward()
{
    m_pos = std::int32_t(std::min<std::int64_t>(m_max, std::int64_t(m_pos) + m_step));
    m_dirty = true;
}

bool CCtlScrollBar::HandleWheel(const InputEvent& event)
{
    if (m_wheel && event.type == kWheel) {
        // The parameter is unsigned but carries a signed amount, hence the cast before dividing.
        // An amount of 240 is 2 notches, so with a step of 3 the position falls by 6; -120 raises
        // it by 3. Less than a full notch divides to 0 and leaves the position alone.
        const std::int32_t notches = static_cast<std::int32_t>(event.param) / kWheelNotch;
        m_pos = Clamped(std::int64_t(m_pos) - std::int64_t(notches) * m_step);
        m_dirty = true;
    }
    return false;
}

void CCtlScrollBar::OnNotify(int code, CCtlInput* sender, std::uint32_t param)
{
    if (code == 1) {
        // The null test matters because a slider has no step buttons: a null sender would
        // otherwise equal a null button. The casts bring both sides to the same base pointer type.
        if (sender && sender == static_cast<CCtlInput*>(m_ulButton))
            StepBack();
        else if (sender && sender == static_cast<CCtlInput*>(m_drButton))
            StepForward();
        return;
    }
    if (!sender || sender != static_cast<CCtlInput*>(m_handle))
        return;
    // The point is packed with x in the low 16 bits and y in the high 16: 0x00640032 is x 50, y
    // 100.
    if (code == kHandleLeftDrag)
        DragHandle(float(param & 0xFFFF), float(param >> 16));
    else if (code == kHandleLeftDrop)
        m_dirty = true;
}

// Relies on each Create call leaving an existing part alone. The first child of a given name
// therefore wins over later ones, and the closing calls with null fill in only what the element
// did not supply.
bool CCtlScrollBar::ReadParts(const SLayoutNode* element)
{
    if (element)
        for (const SLayoutNode& child : element->children) {
            bool ok = true;
            if (child.name == "ButtonUL")
                ok = CreateULButton(&child, this);
            else if (child.name == "ButtonDR")
                ok = CreateDRButton(&child, this);
            else if (child.name == "Handle")
                ok = CreateHandle(&child, this);
            if (!ok)
                return false;
        }
    // All three calls run before the results are joined, so one failure does not skip the parts
    // after it.
    const bool up = CreateULButton(nullptr, this);
    const bool down = CreateDRButton(nullptr, this);
    const bool handle = CreateHandle(nullptr, this);
    return up && down && handle;
}

bool CCtlScrollBar::ConnectParts(const char* background, CCtlBase* parent)
{
    // Null entries are expected: a slider comes here with only its handle.
    CCtlInput* parts[] = {m_ulButton, m_drButton, m_handle};
    for (CCtlInput* part : parts)
        if (part)
            part->GetClickList().Add(MakeDelegate(this, &CCtlScrollBar::OnPartClick));
    // SetBackground links the bar under the parent itself, so this path must not add it a second
    // time.
    if (background && *background)
        return SetBackground(background, parent);
    if (parent)
        parent->AddChild(this);
    return true;
}

// Centres the button across the bar and sets it against the given edge. In a bar 16 wide and 200
// high, a 10 by 12 button at the bottom lands at x = 3, y = 188.
CCtlButton* CCtlScrollBar::MakeButton(const SLayoutNode* attributes, int corner)
{
    const std::int32_t W = Width(this), H = Height(this);
    Size size;
    const std::string* normal = attributes ? attributes->Find("bgnormal") : nullptr;
    if (normal)
        size = PicSize(*normal);
    std::int32_t x = 0, y = 0;
    switch (corner) {
    case kTop:
        x = (W - size.w) / 2;
        break;
    case kBottom:
        x = (W - size.w) / 2;
        y = H - size.h;
        break;
    case kLeft:
        y = (H - size.h) / 2;
        break;
    default:
        x = W - size.w;
        y = (H - size.h) / 2;
        break;
    }
    auto* button = new CCtlButton;
    button->SetAutoRepeat(true);
    if (!normal) {
        PlaceBare(button, x, y, this);
        return button;
    }
    // Hover, pushed and gray pictures fall back to the normal one when the element does not name
    // them. The button's size comes from the normal picture in every case.
    const auto picture = [&](const char* name) {
        const std::string* value = attributes->Find(name);
        return value ? value->c_str() : normal->c_str();
    };
    const RECT rect{x, y, x + size.w, y + size.h};
    if (!button->Create(normal->c_str(), picture("bghover"), picture("bgpushed"), picture("bggray"), nullptr, &rect,
                        nullptr, this, -1)) {
        delete button;
        return nullptr;
    }
    return button;
}

CCtlHandle* CCtlScrollBar::MakeHandle(const SLayoutNode* attributes, bool vertical)
{
    const std::int32_t W = Width(this), H = Height(this);
    const std::string* background = attributes ? attributes->Find("background") : nullptr;
    const Size size = background ? PicSize(*background) : Size{};
    auto* handle = new CCtlHandle;
    // Within CreateAlong the track is not yet set when this runs, and the handle is moved to the
    // track start afterwards. A slider sets its track first.
    const std::int32_t x = vertical ? (W - size.w) / 2 : m_track.left;
    const std::int32_t y = vertical ? m_track.top : (H - size.h) / 2;
    if (!background || background->empty()) {
        PlaceBare(handle, x, y, this);
        return handle;
    }
    const RECT rect{x, y, x + size.w, y + size.h};
    if (!handle->Create(background->c_str(), &rect, this, -1)) {
        delete handle;
        return nullptr;
    }
    return handle;
}

// ---------------------------------------------------------------------------
// Along an axis: what the vertical and the horizontal bar share

bool CCtlScrollBar::MakeStepButton(CCtlButton*& button, const SLayoutNode* attributes, int corner)
{
    // Keeping a part already made is what lets ReadParts ask for each one twice.
    if (button)
        return true;
    button = MakeButton(attributes, corner);
    return button != nullptr;
}

bool CCtlScrollBar::MakeHandleAlong(const SLayoutNode* attributes, bool vertical)
{
    if (m_handle)
        return true;
    m_handle = MakeHandle(attributes, vertical);
    return m_handle != nullptr;
}

bool CCtlScrollBar::CreateAlong(const char* background, const RECT* rect, CCtlBase* parent,
                                const SLayoutNode* element, bool vertical)
{
    // The picture and rectangle go first, since the parts are placed by the bar's width and
    // height.
    if (!SetPicture(background, rect) || !ReadParts(element))
        return false;
    // One pixel is left after the first button, and the same distance is kept free at the far end.
    // A bar 200 high with a 16 high up button gets a track from 17 to 183.
    const std::int32_t start = Length(m_ulButton, vertical) + 1;
    m_track = vertical ? RECT{0, start, Width(this), Height(this) - start}
                       : RECT{start, 0, Width(this) - start, Height(this)};
    Along(*m_handle, vertical) = float(start);
    return ConnectParts(background, parent);
}

float CCtlScrollBar::TravelAlong(bool vertical) const
{
    // With a track from 17 to 183 and a handle 20 long, the travel is 146. The result is negative
    // when the handle is longer than the track.
    return float(TrackEnd(vertical) - Length(m_handle, vertical) - TrackStart(vertical));
}

// With that travel of 146 and a range of 0 to 100, a handle at 90 is 73 past the track start,
// which is half way, so the value is 50.
std::int32_t CCtlScrollBar::ValueAlong(float at, bool vertical, bool round) const
{
    return ValueAt(at - float(TrackStart(vertical)), TravelAlong(vertical), m_min, m_max, round);
}

void CCtlScrollBar::DragAlong(float x, float y, bool vertical)
{
    // The local point is measured from the handle's present place, so its difference from the grab
    // point is how far to move. Grabbed at 5 and now at 12, a handle at 40 goes to 47.
    const D3DXVECTOR2 local = m_handle->ScreenToLocal(D3DXVECTOR2(x, y));
    const float grab = vertical ? m_handle->GetLeftGrabY() : m_handle->GetLeftGrabX();
    float& at = Along(*m_handle, vertical);
    float start = at + ((vertical ? local.y : local.x) - grab);
    // The far end is applied first and the track start last, so a handle too long for the track
    // rests at its start.
    start = std::min(start, float(TrackEnd(vertical) - Length(m_handle, vertical)));
    start = std::max(start, float(TrackStart(vertical)));
    at = start;
    // The virtual call lets a slider round where the bars truncate. The handle stays under the
    // pointer rather than being moved to the exact place of the value.
    m_pos = Clamped(ValueFromHandle(m_handle->m_x, m_handle->m_y));
    FirePosition();
}

bool CCtlScrollBar::HandleInputAlong(const InputEvent& event, bool vertical)
{
    // Runs before any hit test, so the wheel works wherever the pointer is when the event arrives
    // here.
    HandleWheel(event);
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool onPart = (m_ulButton && m_ulButton->HitTest(x, y)) || (m_drButton && m_drButton->HitTest(x, y)) ||
                        (m_handle && m_handle->HitTest(x, y));
    const bool inBar = HitTest(x, y);
    TrackHover(event, inBar || onPart);
    // Events over a button or the handle are left for that part to take.
    if (onPart || !inBar || !TakeFocus())
        return false;
    if (event.type != kLeftPress)
        return true;
    const D3DXVECTOR2 local = ScreenToLocal(D3DXVECTOR2(x, y));
    const float at = vertical ? local.y : local.x;
    const float handle = Along(*m_handle, vertical);
    // A press before the handle goes back a page and one past it goes forward. A press level with
    // the handle but beside it is taken and changes nothing.
    if (at < handle) {
        m_pos = std::int32_t(std::max<std::int64_t>(m_min, std::int64_t(m_pos) - m_page));
        m_dirty = true;
    } else if (at > handle + float(Length(m_handle, vertical))) {
        m_pos = std::int32_t(std::min<std::int64_t>(m_max, std::int64_t(m_pos) + m_page));
        m_dirty = true;
    }
    return true;
}

bool CCtlScrollBar::SettleAlong(bool vertical)
{
    UpdateTip();
    if (!m_dirty)
        return false;
    // Cleared before the position is fired, so a listener that calls SetPos sets a fresh mark for
    // the following tick.
    m_dirty = false;
    // PlaceHandleAlong divides by the size of the range, so an empty one must stop here.
    if (m_min == m_max) {
        Along(*m_handle, vertical) = float(TrackStart(vertical));
        return false;
    }
    return true;
}

// The reverse of ValueAlong, worked out in doubles so a wide range cannot overflow: position 50 of
// 0 to 100 with travel 146 from 17 gives 90.
void CCtlScrollBar::PlaceHandleAlong(bool vertical)
{
    const double travel = double(TrackEnd(vertical) - Length(m_handle, vertical) - TrackStart(vertical));
    Along(*m_handle, vertical) =
        float(travel * ((double(m_pos) - m_min) / (double(m_max) - m_min)) + TrackStart(vertical));
}

void CCtlScrollBar::TickAlong(bool vertical)
{
    if (!SettleAlong(vertical))
        return;
    PlaceHandleAlong(vertical);
    FirePosition();
}

// ---------------------------------------------------------------------------
// CCtlScrollBarV and CCtlScrollBarH. A missing picture names the bar's own
// operation, so each checks its element itself.

bool CCtlScrollBarV::CreateULButton(const SLayoutNode* attributes, CCtlBase*)
{
    // Null attributes ask for a part without picture and pass. The error is for an element that
    // lacks the entry, and only while the button is still to be made.
    if (!m_ulButton && attributes && !attributes->Find("bgnormal"))
        THROW_ERROR("xml error: bgnormal must be specified");
    return MakeStepButton(m_ulButton, attributes, kTop);
}

bool CCtlScrollBarV::CreateDRButton(const SLayoutNode* attributes, CCtlBase*)
{
    if (!m_drButton && attributes && !attributes->Find("bgnormal"))
        THROW_ERROR("xml error: bgnormal must be specified");
    return MakeStepButton(m_drButton, attributes, kBottom);
}

bool CCtlScrollBarV::CreateHandle(const SLayoutNode* attributes, CCtlBase*)
{
    // Only a missing entry is an error; an empty one passes and MakeHandle makes a handle without
    // picture.
    if (!m_handle && attributes && !attributes->Find("background"))
        THROW_ERROR("xml error: background must be specified");
    return MakeHandleAlong(attributes, true);
}

bool CCtlScrollBarV::Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element)
{
    return CreateAlong(background, rect, parent, element, true);
}

// Truncates, so in a range of 0 to 10 the position 10 is reached only at the full travel.
std::int32_t CCtlScrollBarV::ValueFromHandle(float, float y) { return ValueAlong(y, true, false); }

void CCtlScrollBarV::DragHandle(float x, float y) { DragAlong(x, y, true); }

bool CCtlScrollBarV::HandleInput(const InputEvent& event) { return HandleInputAlong(event, true); }

void CCtlScrollBarV::Tick() { TickAlong(true); }

bool CCtlScrollBarH::CreateULButton(const SLayoutNode* attributes, CCtlBase*)
{
    if (!m_ulButton && attributes && !attributes->Find("bgnormal"))
        THROW_ERROR("xml error: bgnormal must be specified");
    return MakeStepButton(m_ulButton, attributes, kLeft);
}

bool CCtlScrollBarH::CreateDRButton(const SLayoutNode* attributes, CCtlBase*)
{
    if (!m_drButton && attributes && !attributes->Find("bgnormal"))
        THROW_ERROR("xml error: bgnormal must be specified");
    return MakeStepButton(m_drButton, attributes, kRight);
}

bool CCtlScrollBarH::CreateHandle(const SLayoutNode* attributes, CCtlBase*)
{
    if (!m_handle && attributes && !attributes->Find("background"))
        THROW_ERROR("xml error: background must be specified");
    return MakeHandleAlong(attributes, false);
}

bool CCtlScrollBarH::Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element)
{
    return CreateAlong(background, rect, parent, element, false);
}

std::int32_t CCtlScrollBarH::ValueFromHandle(float x, float) { return ValueAlong(x, false, false); }

void CCtlScrollBarH::DragHandle(float x, float y) { DragAlong(x, y, false); }

bool CCtlScrollBarH::HandleInput(const InputEvent& event) { return HandleInputAlong(event, false); }

void CCtlScrollBarH::Tick() { TickAlong(false); }

// ---------------------------------------------------------------------------
// CCtlSlider

bool CCtlSlider::CreateHandle(const SLayoutNode* attributes, CCtlBase*) { return MakeHandleAlong(attributes, false); }

// Skips CreateAlong and ReadParts, because without step buttons the track is the whole bar. The
// first child is used whatever its name, and any others are ignored.
bool CCtlSlider::Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element)
{
    if (!SetPicture(background, rect))
        return false;
    if (!element || element->children.empty())
        THROW_ERROR("xml error: Handle must be specified");
    // Must precede CreateHandle, which reads the track for the handle's place.
    m_track = RECT{0, 0, Width(this), Height(this)};
    if (!CreateHandle(&element->children.front(), this))
        return false;
    m_handle->m_x = 0;
    return ConnectParts(background, parent);
}

// Rounds, so a drag changes value half way between two places: 40 of travel 100 in a range of 0 to
// 4 is 1.6 and gives 2.
std::int32_t CCtlSlider::ValueFromHandle(float x, float) { return ValueAlong(x, false, true); }

std::int32_t CCtlSlider::Snapped() const { return Snap(m_min, m_max, m_page, m_pos); }

bool CCtlSlider::HandleInput(const InputEvent& event)
{
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool hit = HitTest(x, y) && !(m_handle && m_handle->HitTest(x, y));
    TrackHover(event, hit);
    if (!hit || !TakeFocus())
        return false;
    if (event.type == kLeftPress) {
        const D3DXVECTOR2 local = ScreenToLocal(D3DXVECTOR2(x, y));
        // Jumps to the pressed point instead of paging. The point is measured against the handle's
        // travel, so with a width of 120 and a handle of 20 a press at 110 exceeds the travel of
        // 100 and is clamped to the maximum.
        m_pos = Clamped(ValueAlong(local.x, false, false));
        m_dirty = true;
    }
    return true;
}

void CCtlSlider::Tick()
{
    if (!SettleAlong(false))
        return;
    // Snapped before placing and firing, so the handle and the reported value agree. Reports
    // during a drag are not snapped; the tick after the drop does that.
    m_pos = Snapped();
    PlaceHandleAlong(false);
    FirePosition();
}
