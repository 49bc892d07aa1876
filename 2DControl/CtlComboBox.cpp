/*
 * Runs a drop-down box: a closed label and a child list that unfolds, takes a choice and folds
 * away. HandleInput and the list's callbacks mostly set flags and time stamps, and Tick acts on
 * them, so showing, hiding and choosing happen on later ticks. m_open is the wanted state, m_ready
 * blocks the box's input while an animation runs, and a zero stamp means nothing is pending.
 * Create must have succeeded before the box can open, since it makes the list.
 */
#include "2DControl/CtlComboBox.h"

#include "2DControl/CtlListCtrl.h"
#include "2DControl/EftTimed.h"
#include "2DControl/LayoutNode.h"
#include "2DControl/UIFolder.h"
#include "System/FrameNow.h"
#include "System/InputMap.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"

namespace {

constexpr std::uint32_t kLeftPress = 1;
constexpr std::uint32_t kUnfoldMs = 300, kChoiceDelay = 100, kScalePeriod = 50;
constexpr std::int32_t kListRowHeight = 20, kListBarWidth = 16;

bool Elapsed(std::uint32_t stamp, std::uint32_t ms)
{
    CFrameTimer* frame = CFrameTimer::GetInstance();
    // Without a frame timer nothing counts as elapsed, so a pending choice simply waits.
    return frame && CTimer::HasElapsed(*frame, stamp, ms, 0);
}

} // namespace

CCtlComboBox::CCtlComboBox() = default;

CCtlComboBox::~CCtlComboBox() = default;

bool CCtlComboBox::Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element)
{
    if (!SetPicture(background, rect))
        return false;
    // The box in its own coordinates, starting at 0, 0. It must be known before the sub-controls
    // are made, because the list is placed under it.
    m_closedRect = RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    if (!CreateSubControls(element))
        return false;
    m_listBox->GetSelectList().Add(MakeDelegate(this, &CCtlComboBox::OnRowSelected));
    m_listBox->SetVisible(false);
    m_listBox->SetHoverSelect(m_hoverSelect);
    return CCtlLabel::Create(background && *background ? background : nullptr, rect, parent, -1);
}

bool CCtlComboBox::CreateSubControls(const SLayoutNode* element)
{
    bool found = false;
    if (element)
        for (const SLayoutNode& child : element->children)
            if (child.name == "ListBox") {
                found = true;
                // A second ListBox child makes CreateListBox return false, as the list already
                // exists, so the layout must name exactly one.
                if (!CreateListBox(&child))
                    return false;
            }
    if (!found)
        THROW_ERROR("xml error: ListBox must be specified");
    return true;
}

bool CCtlComboBox::CreateListBox(const SLayoutNode* element)
{
    if (m_listBox)
        return element == nullptr;
    // Until it is stored in m_listBox the list belongs to this function, which is why each error
    // path deletes it before throwing or returning.
    auto* list = new CCtlReportList;
    list->SetRowHeight(kListRowHeight);
    std::string background;
    std::int32_t w = 0, h = 0;
    if (element) {
        if (const std::string* text = element->Find("background"))
            background = *text;
        if (const std::string* text = element->Find("w"))
            if (!ParseLayoutInt(*text, w)) {
                delete list;
                THROW_ERROR("xml error at w=\"%s\"", text->c_str());
            }
        if (const std::string* text = element->Find("h"))
            if (!ParseLayoutInt(*text, h)) {
                delete list;
                THROW_ERROR("xml error at h=\"%s\"", text->c_str());
            }
        // "height" is the height of one row, while "h" above is that of the whole list.
        if (const std::string* text = element->Find("height")) {
            std::uint32_t height = 0;
            if (!ParseLayoutUnsigned(*text, height)) {
                delete list;
                THROW_ERROR("xml error at height=\"%s\"", text->c_str());
            }
            list->SetRowHeight(height);
        }
        if (const std::string* text = element->Find("hoverpic"))
            list->SetHoverPicture(text->c_str());
    }
    // The background's own size is used only when both w and h are zero or absent; giving just one
    // leaves the other at 0.
    if (w == 0 && h == 0 && !background.empty()) {
        std::uint32_t pw = 0, ph = 0;
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
            pictures->GetPicSize(CurrentUIFolder() + background, pw, ph);
        w = std::int32_t(pw);
        h = std::int32_t(ph);
    }
    // For a closed box 120 by 20 and a list 136 by 200, the list gets (0, 21, 136, 221), its rows
    // (0, 2, 120, 202) and its column a width of 120, leaving 16 for the scroll bar.
    const RECT rect{m_closedRect.left, m_closedRect.bottom + 1, m_closedRect.left + w, m_closedRect.bottom + 1 + h};
    list->SetRowsRect(RECT{0, 2, w - kListBarWidth, h + 2});
    list->AllocColumns(1);
    // Clamped before the cast: a list 10 wide would give -6, which as an unsigned width would be
    // huge.
    list->SetColumnWidth(0, std::uint32_t(std::max(w - kListBarWidth, 0)));
    if (!list->Create(background.empty() ? nullptr : background.c_str(), &rect, this, element)) {
        delete list;
        return false;
    }
    m_listBox = list;
    return true;
}

std::int32_t CCtlComboBox::AddItem(const char* text) { return m_listBox ? m_listBox->AddItemAndRefresh(text) : -1; }

// Only notes the time; Tick carries out the choice 100 ms later.
void CCtlComboBox::OnListSelect() { m_selectionStamp = FrameNow(); }

// Starts the opening or folding animation and returns whether the box was open before.
bool CCtlComboBox::ToggleDropDown()
{
    const bool wasOpen = m_open;
    // An animation still attached is removed and deleted first, so that two never scale the list
    // against each other.
    if (m_scale && m_listBox->RemoveEffect(m_scale))
        delete m_scale;
    // Opening scales from 0 to 1, folding from 1 to 0, over 300 ms.
    m_scale = new CEftScale(m_listBox, kScalePeriod, 0, 60, 1, wasOpen ? 1.0f : 0.0f, 1, wasOpen ? 0.0f : 1.0f, 0,
                            kUnfoldMs, false, 1);
    m_scale->GetFinishedList().Add(MakeDelegate(this, wasOpen ? &CCtlComboBox::OnFolded : &CCtlComboBox::OnUnfolded));
    m_scale->Start();
    // The box waits for the animation: a second press would start another
    // one against it.
    m_ready = false;
    if (!wasOpen)
        m_openStamp = FrameNow();
    m_open = !wasOpen;
    return wasOpen;
}

void CCtlComboBox::OnUnfolded(CEftBase* effect)
{
    m_ready = true;
    static_cast<CEftTimed*>(effect)->SetFinished();
    // Only the current animation clears the pointer, so a late finish of an older one cannot lose
    // a newer one.
    if (effect == m_scale)
        m_scale = nullptr;
}

void CCtlComboBox::OnFolded(CEftBase* effect)
{
    // Lets the next Tick hide the list, which has to stay visible while it folds.
    m_foldFinished = true;
    OnUnfolded(effect);
}

void CCtlComboBox::Tick()
{
    UpdateTip();
    if (!m_listBox)
        return;
    if (m_open) {
        m_listBox->m_x = 0;
        m_listBox->m_y = -float(m_listBox->m_rect.bottom - m_listBox->m_rect.top);
        m_listBox->SetVisible(true);
        // Focus and capture are claimed again on each tick while open; HandleInput recognises an
        // open list by this focus.
        SetFocusInput(m_listBox);
        SetCapture(true);
    } else {
        // A closed box hides its list only once the fold has finished or a choice has asked for
        // it.
        if (m_foldFinished || m_closeRequested) {
            m_listBox->SetVisible(false);
            if (GetFocusInput() == m_listBox)
                SetCapture(false);
            m_closeRequested = false;
        }
        m_foldFinished = false;
    }
    if (m_selectionStamp != 0 && Elapsed(m_selectionStamp, kChoiceDelay)) {
        m_open = false;
        // The hiding code above has already run in this tick, so the list disappears on the next
        // one.
        m_closeRequested = true;
        m_selectionStamp = 0;
        // Closing at once: an unfold still running is dropped with the list.
        if (m_scale && m_listBox->RemoveEffect(m_scale))
            delete m_scale;
        m_scale = nullptr;
        // An unfold cut short would leave the list partly scaled. Its finish callback will not
        // come either, so m_ready is set by hand or the box would refuse input from then on.
        m_listBox->m_scaleY = 1;
        m_ready = true;
        const std::int32_t index = m_listBox->GetSelectedIndex();
        std::string text;
        if (index >= 0 && m_listBox->GetCellText(index, 0, text)) {
            m_text = text;
            SetText(text);
        }
        // Picking the current row again refreshes the text but fires nothing. The index is stored
        // first, so a handler already sees the new choice.
        if (index != m_currentIndex) {
            m_currentIndex = index;
            m_choiceList.Fire3(this, index, index);
        }
        m_listBox->SetTopIndex(m_currentIndex);
    }
    if (m_openStamp != 0 && Elapsed(m_openStamp, kUnfoldMs))
        if (CEftAnimation* background = GetBackground())
            background->SetPaused(false);
}

bool CCtlComboBox::HandleInput(const InputEvent& event)
{
    if (!m_ready || !m_listBox)
        return false;
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool inside = HitTest(x, y);
    TrackHover(event, inside);
    CCtlInput* const list = m_listBox;
    if (!inside) {
        // A press outside both box and list folds the list and is taken. The toggle clears m_open
        // first, so the next Tick does not claim the capture again.
        if (GetFocusInput() == list && !m_listBox->HitTest(x, y) && event.type == kLeftPress) {
            ToggleDropDown();
            if (GetFocusInput() == list)
                SetCapture(false);
            return true;
        }
        return false;
    }
    if (IsCaptured() && GetFocusInput() != this) {
        // A press on the box while the list has the focus closes it as a choice of the selected
        // row, without the folding animation.
        if (GetFocusInput() == list && event.type == kLeftPress) {
            m_selectionStamp = FrameNow();
            SetCapture(false);
            return true;
        }
        return false;
    }
    if (!TakeFocus())
        return false;
    if (event.type == kLeftPress) {
        // Puts the list back on the current choice before it unfolds, whatever row was selected in
        // it since.
        m_listBox->SetTopIndex(m_currentIndex);
        m_listBox->SelectItem(m_currentIndex);
        ToggleDropDown();
    }
    return true;
}
