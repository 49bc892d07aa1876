/*
 * The tab finds its buttons and windows by name at its first tick and enters OnCheck in the click
 * list of each button found. From then on both a click and a call of Select end in OnCheck, which
 * settles the ticks first and then sets the windows from them. The line graph loads its two marker
 * pictures when it is constructed and works out all positions from m_values at each Render, so a
 * changed value needs no further call.
 */
#include "2DControl/CtlTab.h"

#include "2DControl/CtlButton.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/InputMap.h"
#include "System/QelException.h"
#include "System/UIPicMgr.h"

#include <string>

namespace {

constexpr std::uint32_t kLineColour = 0xFF1EFFFF;
constexpr int kPointStep = 27, kValueStep = 15;

// A control without picture at the rectangle, whatever its size.
void Place(CCtlBase& control, const RECT* rect, CCtlBase* parent)
{
    if (rect) {
        control.m_x = float(rect->left);
        control.m_y = float(rect->top);
        // The position goes into m_x and m_y, and the rectangle keeps only the size: left 10 and
        // right 110 become 0 and 100.
        control.m_rect = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    }
    if (parent)
        parent->AddChild(&control);
}

// "%sCheck%d" and "%sWindow%d" of the tab's name.
std::string Numbered(const std::string& name, const char* kind, int i) { return name + kind + std::to_string(i); }

} // namespace

// ---------------------------------------------------------------------------
// CCtlTab

bool CCtlTab::Create(const char*, const RECT* rect, CCtlBase* parent)
{
    Place(*this, rect, parent);
    return true;
}

void CCtlTab::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    const std::string& name = GetName();
    for (int i = 0; i < kMaxTabs; ++i) {
        auto* check = dynamic_cast<CCtl3StateButton*>(ui->FindControl(Numbered(name, "Check", i)));
        // A missing number leaves both of its slots null, which is why the later loops test each
        // button before using it.
        if (!check)
            continue;
        m_checks[i] = check;
        check->GetClickList().Add(MakeDelegate(this, &CCtlTab::OnCheck));
        // This is the highest index found plus one, not the number of buttons: with Check0 and
        // Check3 it is 4, and Select refuses 1 and 2 by its null test.
        m_count = i + 1;
        const std::string windowName = Numbered(name, "Window", i);
        CCtlBase* window = ui->FindControl(windowName);
        if (!window)
            THROW_ERROR("Can't find control: Name=%s", windowName.c_str());
        m_windows[i] = window;
        window->SetVisible(false);
        window->SetEnabled(false);
    }
    // Without a Check0 no tab is opened here, and all windows stay hidden until a tab is chosen.
    if (m_checks[0]) {
        m_checks[0]->SetTicked(true);
        m_windows[0]->SetVisible(true);
        m_windows[0]->SetEnabled(true);
    }
}

void CCtlTab::Tick()
{
    if (!m_initialised) {
        // The flag is set before the call, so the search is made once from here, even when
        // Initialize returns early for want of a UI manager.
        m_initialised = true;
        Initialize();
    }
    UpdateTip();
}

bool CCtlTab::Select(int index)
{
    if (index < 0 || index >= m_count || !m_checks[index])
        return false;
    OnCheck(1, m_checks[index], 0);
    return true;
}

int CCtlTab::GetCurrent() const
{
    for (int i = 0; i < kMaxTabs; ++i)
        if (m_checks[i] && m_checks[i]->IsTicked())
            return i;
    return kMaxTabs;
}

void CCtlTab::HideAll()
{
    for (CCtlBase* window : m_windows)
        if (window) {
            window->SetVisible(false);
            window->SetEnabled(false);
        }
}

void CCtlTab::UntickAll()
{
    for (CCtl3StateButton* check : m_checks)
        if (check)
            check->SetTicked(false);
}

// Code 1 moves the tick to the sender; a button that was already ticked is unticked and ticked
// again, so it stays on. Any other code leaves the ticks alone and only brings the windows in line
// with them.
void CCtlTab::OnCheck(int code, CCtlBase* sender, std::uint32_t)
{
    if (code == 1) {
        UntickAll();
        for (CCtl3StateButton* check : m_checks)
            if (check && check == sender)
                check->SetTicked(true);
    }
    for (int i = 0; i < kMaxTabs; ++i) {
        if (!m_checks[i])
            continue;
        const bool on = m_checks[i]->IsTicked();
        m_windows[i]->SetVisible(on);
        m_windows[i]->SetEnabled(on);
    }
}

bool CCtlTab::HandleInput(const InputEvent& event)
{
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool hit = HitTest(x, y);
    TrackHover(event, hit);
    if (hit)
        TakeFocus();
    return false;
}

// ---------------------------------------------------------------------------
// CCtlLineGraph

CCtlLineGraph::CCtlLineGraph()
{
    SetArcFolder("Datas\\UI.bin");
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        m_marker = pictures->GetPic("MyHouseDlg\\HouseComputerDlg56.an");
        m_lastMarker = pictures->GetPic("MyHouseDlg\\HouseComputerDlg57.an");
    }
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        m_markerWidth = textures->GetPicWidth(m_marker);
        m_markerHeight = textures->GetPicHeight(m_marker);
    }
    m_markerRect = RECT{0, 0, std::int32_t(m_markerWidth), std::int32_t(m_markerHeight)};
}

bool CCtlLineGraph::Create(const RECT* rect, CCtlBase* parent)
{
    Place(*this, rect, parent);
    return true;
}

bool CCtlLineGraph::Render(CCtlElement* parent)
{
    if (!CCtlBase::Render(parent))
        return false;
    const int w = int(m_markerWidth), h = int(m_markerHeight);
    // Gives the centre of the marker that belongs to a value, so that the lines meet the markers.
    // With a marker 10 high, value 3 gives 45 + 5 - 15 = 35, and its marker is drawn from 30 to
    // 40.
    const auto centreY = [&](int value) { return kValueStep * value + h / 2 - kValueStep; };
    for (int k = 1; k < kValues && m_values[k] != 0; ++k) {
        const RECT line{kPointStep * (k - 1) + w / 2, centreY(m_values[k - 1]), kPointStep * k + w / 2,
                        centreY(m_values[k])};
        DrawLine(&line, kLineColour);
    }
    int j = 0;
    // Stops at the last point, which gets the other marker below: for 4, 6, 5, 0 it draws points 0
    // and 1 and leaves j at 2. With all ten values set j ends at 9, still inside the array.
    for (; j < kValues - 1 && m_values[j + 1] != 0; ++j)
        DrawPicture(float(kPointStep * j), float(kValueStep * (m_values[j] - 1)), m_marker, &m_markerRect, 0xFFFFFFFF);
    if (m_values[j] != 0)
        DrawPicture(float(kPointStep * j), float(kValueStep * (m_values[j] - 1)), m_lastMarker, &m_markerRect,
                    0xFFFFFFFF);
    return true;
}

bool CCtlLineGraph::HandleInput(const InputEvent& event)
{
    return IsMouseEventOn(event);
}
