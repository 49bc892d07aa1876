/*
 * Runs the skinned windows: a CSkinWindow paints itself and its controls into a back picture,
 * presents that through its desk window, and passes mouse, key and text events to the controls.
 * Windows do not own their controls; whichever is destroyed first unlinks itself from the other. A
 * shared registry of companion windows lets DoModal disable the others and EndDialog enable them
 * again. Dialog results and posted functions are delivered through zero-delay desk timers, not
 * from inside the call that caused them.
 */
#include "Twirlet/SkinWindow.h"

#include "Twirlet/TwirletCore.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kLeftButton = 1;

// The pointers are not owned. A CSkinWindow enters its desk window when constructed and takes it
// out when destroyed, so an entry may not be created yet.
std::vector<platform::CDeskWindow*>& CompanionWindows()
{
    static std::vector<platform::CDeskWindow*> windows;
    return windows;
}

// The windows each running modal dialog disabled, to be enabled again.
std::vector<std::vector<platform::CDeskWindow*>*>& DisabledLists()
{
    // The entries point at the dialogs' own m_disabled members, so a dialog must take its entry
    // out before it goes.
    static std::vector<std::vector<platform::CDeskWindow*>*> lists;
    return lists;
}

void Erase(std::vector<platform::CDeskWindow*>& windows, platform::CDeskWindow* window)
{
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

// A timer of 0 means that no run is scheduled.
struct PostedQueue {
    std::vector<std::function<void()>> functions;
    int timer = 0;
};

PostedQueue& Posted()
{
    static PostedQueue queue;
    return queue;
}

void RunPosted()
{
    PostedQueue& queue = Posted();
    platform::KillDeskTimer(queue.timer);
    // Reset before the functions run, so that one which posts again sees 0 and sets a new timer.
    queue.timer = 0;
    std::vector<std::function<void()>> functions;
    // The functions run from a local list because one of them may call PostToLoop, and growing the
    // list being walked would invalidate the loop. What it posts waits for the next timer.
    functions.swap(queue.functions);
    for (auto& function : functions)
        function();
}

} // namespace

void RegisterCompanionWindow(platform::CDeskWindow* window)
{
    auto& windows = CompanionWindows();
    if (window && std::find(windows.begin(), windows.end(), window) == windows.end())
        windows.push_back(window);
}

void UnregisterCompanionWindow(platform::CDeskWindow* window)
{
    Erase(CompanionWindows(), window);
    // A window that goes while a dialog has it disabled is not touched again.
    for (auto* disabled : DisabledLists())
        Erase(*disabled, window);
}

std::vector<platform::DeskRect> ShownCompanionWindowRects()
{
    std::vector<platform::DeskRect> rects;
    for (const platform::CDeskWindow* window : CompanionWindows())
        if (window->IsCreated() && window->IsVisible())
            rects.push_back(window->GetRect());
    return rects;
}

void PostToLoop(std::function<void()> function)
{
    PostedQueue& queue = Posted();
    queue.functions.push_back(std::move(function));
    // One timer serves the batch: three functions posted before it fires run together, in the
    // order posted.
    if (queue.timer == 0)
        queue.timer = platform::SetDeskTimer(0, RunPosted);
}

void CDialogMoveWatch(CSkinWindow& dialog) { dialog.movedByUser = true; }

// ---------------------------------------------------------------------------

CSkinControl::~CSkinControl()
{
    // The derived part of the control is already destroyed here, so nothing may call its virtual
    // methods; RemoveControl only drops the pointers to it.
    if (m_owner)
        m_owner->RemoveControl(*this);
}

void CSkinControl::SetBounds(int x, int y, int width, int height)
{
    m_x = x;
    m_y = y;
    // A negative size becomes 0, which the window neither paints nor hits.
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    Invalidate();
}

void CSkinControl::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Invalidate();
}

void CSkinControl::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Invalidate();
}

void CSkinControl::Invalidate()
{
    if (m_owner)
        m_owner->Invalidate();
}

// ---------------------------------------------------------------------------

CSkinWindow::CSkinWindow(int width, int height) : m_width(width), m_height(height)
{
    RegisterCompanionWindow(&m_window);
}

CSkinWindow::~CSkinWindow()
{
    // The timer's function holds this window's address and must not fire after it is gone. A
    // result still waiting is dropped with it.
    if (m_deliverTimer)
        platform::KillDeskTimer(m_deliverTimer);
    // A dialog destroyed while it is modal still enables the windows it disabled, but its callback
    // is not called.
    if (m_modal)
        for (platform::CDeskWindow* window : m_disabled)
            window->SetEnabled(true);
    auto& lists = DisabledLists();
    lists.erase(std::remove(lists.begin(), lists.end(), &m_disabled), lists.end());
    for (CSkinControl* control : m_controls)
        control->m_owner = nullptr;
    UnregisterCompanionWindow(&m_window);
    m_window.Destroy();
}

void CSkinWindow::ScreenSize(int& width, int& height)
{
    width = height = 0;
    if (const CTwirletCore* core = GetTwirletCore())
        core->GetScreenSize(&width, &height);
    // Used when there is no core, or when the core reports no usable size.
    if (width <= 0 || height <= 0)
        platform::GetDeskScreenSize(width, height);
}

bool CSkinWindow::Create(const std::string& title, int x, int y, bool topmost)
{
    m_x = x;
    m_y = y;
    bool created = m_window.IsCreated();
    if (!created)
        created = m_window.Create(title, x, y, m_width, m_height, topmost, this);
    // Runs once, on the first Create, even if the desk window could not be made, so the controls
    // are set up either way.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    return created;
}

void CSkinWindow::Show()
{
    // Asked before m_shown is set, because without a desk window IsVisible reads that flag. OnShow
    // therefore runs only on a change from hidden to shown.
    const bool appearing = !IsVisible();
    m_shown = true;
    if (appearing)
        OnShow();
    if (m_window.IsCreated())
        m_window.Show();
    // Must follow the showing, since Invalidate paints nothing while the window is hidden.
    Invalidate();
    UpdateTextInput();
}

void CSkinWindow::Hide()
{
    m_shown = false;
    if (m_hot) {
        CSkinControl* hot = std::exchange(m_hot, nullptr);
        hot->OnMouseLeave();
    }
    // A press still in progress is forgotten, so its release reaches no control. The focus is
    // kept, and Show turns text input on again for it.
    m_capture = nullptr;
    if (m_window.IsCreated()) {
        m_window.SetTextInput(false);
        m_window.Hide();
    }
}

bool CSkinWindow::IsVisible() const { return m_window.IsCreated() ? m_window.IsVisible() : m_shown; }

void CSkinWindow::SetBounds(int x, int y, int width, int height)
{
    m_x = x;
    m_y = y;
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    if (m_window.IsCreated())
        m_window.SetBounds(m_x, m_y, m_width, m_height);
    Invalidate();
}

void CSkinWindow::Move(int x, int y)
{
    m_x = x;
    m_y = y;
    if (m_window.IsCreated())
        m_window.Move(x, y);
}

platform::DeskRect CSkinWindow::GetRect() const
{
    if (m_window.IsCreated())
        return m_window.GetRect();
    return {m_x, m_y, m_x + m_width, m_y + m_height};
}

void CSkinWindow::CenterOn(const platform::DeskRect* owner)
{
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    const platform::DeskRect area = owner ? *owner : platform::DeskRect{0, 0, screenWidth, screenHeight};
    // An owner from 100 to 500 and a dialog 200 wide give 100 + (400 - 200) / 2 = 200.
    int x = area.left + (area.Width() - m_width) / 2;
    int y = area.top + (area.Height() - m_height) / 2;
    if (screenWidth > 0 && screenHeight > 0) {
        // std::clamp needs an upper bound not below the lower one, hence the inner max. A dialog
        // wider than the screen ends up at 0, with its left edge visible.
        x = std::clamp(x, 0, std::max(0, screenWidth - m_width));
        y = std::clamp(y, 0, std::max(0, screenHeight - m_height));
    }
    Move(x, y);
}

void CSkinWindow::AddControl(CSkinControl& control)
{
    if (control.m_owner == this)
        return;
    if (control.m_owner)
        control.m_owner->RemoveControl(control);
    control.m_owner = this;
    // The order of adding matters three times: later controls are painted over earlier ones, are
    // hit first by the mouse, and come later in the Tab order.
    m_controls.push_back(&control);
    Invalidate();
}

// Drops each pointer the window holds to the control without calling the control back, since it
// may be in the middle of its destruction.
void CSkinWindow::RemoveControl(CSkinControl& control)
{
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), &control), m_controls.end());
    if (m_capture == &control)
        m_capture = nullptr;
    if (m_hot == &control)
        m_hot = nullptr;
    if (m_focus == &control) {
        m_focus = nullptr;
        UpdateTextInput();
    }
    control.m_owner = nullptr;
}

void CSkinWindow::SetFocus(CSkinControl* control)
{
    if (control == m_focus)
        return;
    // The new focus is in place before either callback runs, so a callback that repaints or asks
    // for the focus sees the final state.
    CSkinControl* old = std::exchange(m_focus, control);
    if (old)
        old->OnFocus(false);
    if (control)
        control->OnFocus(true);
    UpdateTextInput();
    Invalidate();
}

// Tells the desk window where the focused control lies, or turns text input off. It has to run
// again whenever the focus or the shown state changes.
void CSkinWindow::UpdateTextInput()
{
    if (!m_window.IsCreated())
        return;
    if (m_focus && m_shown)
        m_window.SetTextInput(true, m_focus->X(), m_focus->Y(), m_focus->Height());
    else
        m_window.SetTextInput(false);
}

void CSkinWindow::Paint(platform::Picture& target)
{
    platform::Canvas canvas(target);
    canvas.Clear();
    PaintBackground(canvas);
    for (CSkinControl* control : m_controls) {
        if (!control->IsVisible() || control->Width() <= 0 || control->Height() <= 0)
            continue;
        // The clip lets a control draw past its own bounds, as a scrolled edit does, without
        // spoiling its neighbours.
        canvas.SetClip(control->X(), control->Y(), control->Width(), control->Height());
        control->Paint(canvas);
        canvas.ResetClip();
    }
    PaintOverlay(canvas);
}

// Paints and presents at once instead of marking the window for later, so painting code must not
// call it: that would recurse without end.
void CSkinWindow::Invalidate()
{
    if (!IsVisible())
        return;
    // The back picture is kept between paints and made anew only when the window's size has
    // changed.
    if (!m_back || m_back->Width() != m_width || m_back->Height() != m_height)
        m_back = platform::Picture::Create(m_width, m_height);
    if (!m_back)
        return;
    Paint(*m_back);
    if (m_window.IsCreated())
        m_window.Present(*m_back);
}

// Returns at once; there is no nested message loop. The result arrives later through the callback.
void CSkinWindow::DoModal(std::function<void(int)> done)
{
    if (!m_initialised)
        Create("Twirlet", m_x, m_y);
    m_done = std::move(done);
    // A second call while modal only replaces the callback and shows the dialog again. Building
    // the list anew would lose it, because the windows on it are already disabled and would not be
    // found.
    if (!m_modal) {
        m_modal = true;
        m_disabled.clear();
        DisabledLists().push_back(&m_disabled);
        // Only windows enabled at this moment are noted. If dialog B opens over dialog A, B
        // disables and later enables A alone, and the windows A disabled stay so until A ends.
        for (platform::CDeskWindow* window : CompanionWindows())
            if (window != &m_window && window->IsCreated() && window->IsEnabled()) {
                window->SetEnabled(false);
                m_disabled.push_back(window);
            }
    }
    Show();
    if (m_window.IsCreated())
        m_window.Raise();
}

// The result is handed over by a timer because this is commonly reached from a control's own
// handler, and the callback may delete the window that handler belongs to.
void CSkinWindow::EndDialog(int result)
{
    if (!m_modal) {
        Hide();
        return;
    }
    // Cleared first, so a second EndDialog before the delivery only hides the window and the first
    // result stands.
    m_modal = false;
    for (platform::CDeskWindow* window : m_disabled)
        window->SetEnabled(true);
    m_disabled.clear();
    auto& lists = DisabledLists();
    lists.erase(std::remove(lists.begin(), lists.end(), &m_disabled), lists.end());
    Hide();
    m_pendingResult = result;
    if (m_deliverTimer == 0)
        m_deliverTimer = platform::SetDeskTimer(0, [this] { Deliver(); });
}

void CSkinWindow::Deliver()
{
    platform::KillDeskTimer(m_deliverTimer);
    m_deliverTimer = 0;
    // Callback and result are moved into locals before the call. The callback may also start
    // DoModal again, and clearing m_done after it would wipe the new callback.
    auto done = std::move(m_done);
    m_done = nullptr;
    const int result = m_pendingResult;
    // The callback may delete this window: nothing touches it afterwards.
    if (done)
        done(result);
}

CSkinControl* CSkinWindow::ControlAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return nullptr;
    // Walks from the last control added, which is painted on top. A control may decline a point
    // inside its rectangle through HitTest, and the search then goes on to those beneath. Disabled
    // controls are found too.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        CSkinControl* control = *it;
        const int lx = x - control->X(), ly = y - control->Y();
        if (control->IsVisible() && lx >= 0 && ly >= 0 && lx < control->Width() && ly < control->Height() &&
            control->HitTest(lx, ly))
            return control;
    }
    return nullptr;
}

platform::DeskHit CSkinWindow::HitTest(int x, int y)
{
    // A control that took the press keeps the pointer until the release,
    // wherever that comes.
    if (m_capture)
        return platform::DeskHit::kClient;
    // A point on neither a control nor a hot point counts as drag area.
    return ControlAt(x, y) || IsHotPoint(x, y) ? platform::DeskHit::kClient : platform::DeskHit::kDrag;
}

void CSkinWindow::OnMouseDown(int x, int y, int button, int clicks)
{
    if (button != kLeftButton)
        return;
    CSkinControl* control = ControlAt(x, y);
    if (!control) {
        OnWindowMouseDown(x, y);
        return;
    }
    if (control->TakesFocus() && control->IsEnabled())
        SetFocus(control);
    m_capture = control;
    // A press can come without a move before it; the control then gets a move first, so its hover
    // state is set when the press arrives.
    if (m_hot != control) {
        if (m_hot)
            m_hot->OnMouseLeave();
        m_hot = control;
        control->OnMouseMove(x - control->X(), y - control->Y());
    }
    control->OnMouseDown(x - control->X(), y - control->Y(), clicks);
}

void CSkinWindow::OnMouseUp(int x, int y, int button)
{
    if (button != kLeftButton || !m_capture)
        return;
    // The capture is given up before the handler runs, since the handler may hide the window or
    // end the dialog.
    CSkinControl* control = std::exchange(m_capture, nullptr);
    const int lx = x - control->X(), ly = y - control->Y();
    // The last argument tells whether the release came over the same control, so a press dragged
    // off it can be told from a click. The coordinates may then be negative or beyond its size.
    control->OnMouseUp(lx, ly, ControlAt(x, y) == control);
}

void CSkinWindow::OnMouseMove(int x, int y)
{
    CSkinControl* target = ControlAt(x, y);
    // While one control holds the press, no other can become hot. Dragged off, the holder gets
    // OnMouseLeave but still receives the moves below, with coordinates outside its bounds.
    if (m_capture && target != m_capture)
        target = nullptr;
    if (target != m_hot) {
        CSkinControl* old = std::exchange(m_hot, target);
        if (old)
            old->OnMouseLeave();
    }
    if (m_capture)
        m_capture->OnMouseMove(x - m_capture->X(), y - m_capture->Y());
    else if (target)
        target->OnMouseMove(x - target->X(), y - target->Y());
}

void CSkinWindow::OnMouseLeave()
{
    if (CSkinControl* hot = std::exchange(m_hot, nullptr))
        hot->OnMouseLeave();
}

void CSkinWindow::OnMoving(int left, int top)
{
    m_x = left;
    m_y = top;
    CDialogMoveWatch(*this);
}

void CSkinWindow::OnKey(bool down, std::uint32_t virtualKey, int modifiers)
{
    if (m_focus && m_focus->OnKey(down, virtualKey, modifiers))
        return;
    // Releases stop here, so Return, Escape and Tab act once, on the press.
    if (!down)
        return;
    if (virtualKey == platform::kVkReturn) {
        OnOK();
    } else if (virtualKey == platform::kVkEscape) {
        OnEscape();
    } else if (virtualKey == platform::kVkTab) {
        std::vector<CSkinControl*> focusable;
        for (CSkinControl* control : m_controls)
            if (control->TakesFocus() && control->IsVisible() && control->IsEnabled())
                focusable.push_back(control);
        if (focusable.empty())
            return;
        // Tab wraps at both ends: with three controls, Tab on the third goes to the first, and
        // Shift+Tab on the first goes to the third. With no focus, or with the focus on a control
        // that is now hidden or disabled, both go to the first.
        auto it = std::find(focusable.begin(), focusable.end(), m_focus);
        const bool back = platform::HasShift(modifiers);
        if (it == focusable.end())
            SetFocus(focusable.front());
        else if (back)
            SetFocus(it == focusable.begin() ? focusable.back() : *(it - 1));
        else
            SetFocus(it + 1 == focusable.end() ? focusable.front() : *(it + 1));
    }
}

void CSkinWindow::OnText(const std::string& gbk)
{
    if (m_focus)
        m_focus->OnText(gbk);
}

void CSkinWindow::OnCloseRequest()
{
    // A modal dialog that only hid would leave the windows it disabled
    // disabled: it ends as Escape ends it.
    if (m_modal)
        OnEscape();
    else
        Hide();
}

void CSkinWindow::OnExposed() { Invalidate(); }

// ---------------------------------------------------------------------------

std::vector<std::string> WrapText(platform::Canvas& canvas, const std::string& gbk, int width, int pixelSize)
{
    // Lines are filled character by character and broken at the last space, or between characters
    // where there is none. If 8 characters fit, "hello world" overflows at "r" with "hello wo"
    // held: "hello" is stored and "wo" starts the next line.
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t pos = 0; pos < gbk.size();) {
        const std::size_t length = gbk::CharLength(gbk, pos);
        const std::string ch = gbk.substr(pos, length);
        pos += length;
        // Dropping the carriage return makes a CR LF pair a single break.
        if (ch == "\r")
            continue;
        if (ch == "\n") {
            // Empty lines are kept, so "a\n\nb" gives three lines, but a line feed at the very end
            // adds none.
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        // An empty line takes its first character even if that is too wide, so no empty lines
        // arise from a narrow width.
        if (!line.empty() && canvas.TextWidth(line + ch, pixelSize) > width) {
            const std::size_t blank = line.rfind(' ');
            // A space that overflows serves as the break itself and is not carried to the next
            // line.
            if (ch == " ") {
                lines.push_back(std::move(line));
                line.clear();
                continue;
            }
            // False when the only space ends the line; nothing follows it to carry over, so the
            // line is stored as it is.
            if (blank != std::string::npos && blank + 1 < line.size()) {
                lines.push_back(line.substr(0, blank));
                line = line.substr(blank + 1);
            } else {
                lines.push_back(std::move(line));
                line.clear();
            }
        }
        line += ch;
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

void DrawWrappedText(platform::Canvas& canvas, const std::string& gbk, int x, int y, int width, int height,
                     int pixelSize, std::uint32_t argb)
{
    const std::vector<std::string> lines = WrapText(canvas, gbk, width, pixelSize);
    if (lines.empty())
        return;
    const int lineHeight = pixelSize + 2;
    const int total = lineHeight * int(lines.size());
    // The block is centred and may start above the rectangle: three lines at 12 pixels need 42, so
    // in a height of 40 the top lies at y - 1 and the first line loses one pixel row.
    int top = y + (height - total) / 2;
    for (const std::string& line : lines) {
        // Lines beyond the rectangle are cut, as the rectangle clips.
        const int visibleTop = std::max(top, y), visibleBottom = std::min(top + lineHeight, y + height);
        if (visibleBottom > visibleTop) {
            canvas.SetClip(x, visibleTop, width, visibleBottom - visibleTop);
            canvas.DrawTextInRect(line, x, top, width, lineHeight, pixelSize, argb,
                                  platform::kTextCenter | platform::kTextVCenter);
            canvas.ResetClip();
        }
        top += lineHeight;
    }
}
