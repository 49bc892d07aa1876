/*
 * Links controls into a tree and runs the walks over it: update, drawing, input, deletion and the
 * passing down of state. A control's own flags (m_visible, m_disabled) stay apart from what its
 * ancestors impose (m_shown, m_parentDisabled), and the input walk asks for all of them. A child's
 * parent pointer and its place in the parent's list change together. Drawing goes parent first,
 * because a child reads the matrix and colour its parent has just worked out.
 */
#include "2DControl/CtlBase.h"

#include "2DControl/QelUIMgr.h"
#include "System/InputMap.h"

#include <algorithm>

namespace {

// Controls waiting to be deleted by the outermost deletion under way on this
// thread: a control's destructor hands its children here instead of
// deleting them itself, so no tree makes the stack grow.
thread_local std::vector<CCtlBase*>* t_pendingDeletes = nullptr;

std::uint32_t Channel(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }
std::uint32_t Scaled(std::uint32_t byte, float factor) { return static_cast<std::uint32_t>(float(byte) * factor) & 0xFF; }

} // namespace

// The outermost deletion owns the queue; a destructor that runs inside it adds its children and
// returns, so the stack stays shallow. With A over B over C, deleting A queues B, deleting B
// queues C, and A's loop then deletes C.
CCtlBase::~CCtlBase()
{
    if (m_registered)
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->OnControlDestroyed(this);
    if (m_parent)
        RemoveFromParent();
    // Children forget their parent first, or each one's destructor would search this control's
    // list on its way out.
    for (CCtlBase* child : m_children)
        child->m_parent = nullptr;
    if (t_pendingDeletes) {
        t_pendingDeletes->insert(t_pendingDeletes->end(), m_children.begin(), m_children.end());
        m_children.clear();
        return;
    }
    std::vector<CCtlBase*> pending;
    pending.swap(m_children);
    t_pendingDeletes = &pending;
    while (!pending.empty()) {
        // Taken off before the delete, which may append to this same vector.
        CCtlBase* next = pending.back();
        pending.pop_back();
        delete next;
    }
    t_pendingDeletes = nullptr;
}

void CCtlBase::Update()
{
    if (!IsVisible())
        return;
    Tick();
    CCtlElement::Update();
    // Tick or a child may remove controls during the walk, so the index is checked against the
    // present size before each use.
    for (std::size_t i = m_children.size(); i-- > 0;)
        if (i < m_children.size())
            m_children[i]->Update();
}

bool CCtlBase::Render(CCtlElement* parent)
{
    if (!IsVisible())
        return false;
    UpdateTransform();
    if (parent) {
        // Own matrix on the left: D3DX transforms row vectors, so the local step applies before
        // the parent's.
        if (m_renderFlags & kInheritMatrix)
            GetMatrix() = GetMatrix() * parent->GetMatrix();
        const std::uint32_t p = parent->m_colour;
        // The parent's alpha is taken as it is here; the next step replaces it when alpha is
        // inherited too. A parent of 0xFF804020 with m_red at 0.5 gives red 0x40.
        if (m_renderFlags & kInheritColour)
            m_colour = (p & 0xFF000000) | Scaled(Channel(p, 16), m_red) << 16 | Scaled(Channel(p, 8), m_green) << 8 |
                       Scaled(Channel(p, 0), m_blue);
        if (m_renderFlags & kInheritAlpha)
            m_colour = (m_colour & 0xFFFFFF) | Scaled(Channel(p, 24), m_alpha) << 24;
    }
    DrawPicture(0, 0, m_picture, &m_rect, m_colour);
    for (std::size_t i = m_children.size(); i-- > 0;)
        if (i < m_children.size())
            m_children[i]->Render(this);
    return true;
}

void CCtlBase::SetShown(bool shown)
{
    ReleaseCaptureIfFocused(!shown);
    m_shown = shown;
    for (CCtlBase* child : m_children)
        child->SetShown(shown);
}

void CCtlBase::SetParentDisabled(bool disabled)
{
    ReleaseCaptureIfFocused(disabled);
    m_parentDisabled = disabled;
    for (CCtlBase* child : m_children)
        child->SetParentDisabled(disabled);
}

void CCtlBase::SetVisible(bool visible)
{
    ReleaseCaptureIfFocused(!visible);
    m_previousVisible = m_visible;
    m_visible = visible;
    for (CCtlBase* child : m_children)
        child->SetShown(visible);
}

void CCtlBase::SetEnabled(bool enabled)
{
    ReleaseCaptureIfFocused(!enabled);
    m_previousDisabled = m_disabled;
    m_disabled = !enabled;
    m_hoverStart = -1;
    for (CCtlBase* child : m_children)
        child->SetParentDisabled(!enabled);
}

void CCtlBase::AddChild(CCtlBase* child)
{
    if (!child)
        return;
    // Only a control with children can be an ancestor of this one.
    if (!child->m_children.empty() || child == this)
        for (const CCtlBase* up = this; up; up = up->m_parent)
            if (up == child)
                return;
    // A child of this same parent also leaves first, so adding it again moves it to the newest end
    // instead of listing it twice.
    if (child->m_parent)
        child->RemoveFromParent();
    m_children.push_back(child);
    child->m_parent = this;
    child->m_treeLevel = m_treeLevel + 1;
}

void CCtlBase::RemoveFromParent()
{
    if (!m_parent)
        return;
    std::vector<CCtlBase*>& siblings = m_parent->m_children;
    // Searched from the newest end. A reverse iterator's base() is one place further on, so
    // std::next is needed to erase the match itself: for B in A, B, C plain base() would be C.
    const auto it = std::find(siblings.rbegin(), siblings.rend(), this);
    if (it != siblings.rend())
        siblings.erase(std::next(it).base());
    m_parent = nullptr;
}

void CCtlBase::DetachChildren()
{
    for (CCtlBase* child : m_children)
        child->m_parent = nullptr;
    m_children.clear();
}

void CCtlBase::DeleteChildren()
{
    std::vector<CCtlBase*> children;
    children.swap(m_children);
    for (CCtlBase* child : children)
        child->m_parent = nullptr;
    while (!children.empty()) {
        CCtlBase* next = children.back();
        children.pop_back();
        delete next;
    }
}

void CCtlBase::SetDepth(std::int32_t depth)
{
    // An explicit list instead of recursion. Depth 5 here gives 6 to each child and 7 to each
    // grandchild.
    std::vector<std::pair<CCtlBase*, std::int32_t>> todo{{this, depth}};
    while (!todo.empty()) {
        const auto [control, d] = todo.back();
        todo.pop_back();
        control->m_depth = d;
        for (CCtlBase* child : control->m_children)
            todo.emplace_back(child, d + 1);
    }
}

// Left and top edges count as inside, right and bottom as outside: a control 10 wide at x = 100 is
// hit from 100 up to, but not at, 110.
bool CCtlBase::HitTest(float x, float y) const
{
    const D3DXVECTOR2 origin = LocalToScreen(D3DXVECTOR2(0, 0));
    return origin.x <= x && x < origin.x + float(m_rect.right - m_rect.left) && origin.y <= y &&
           y < origin.y + float(m_rect.bottom - m_rect.top);
}

bool CCtlBase::IsMouseEventOn(const InputEvent& event) const
{
    // The input manager's mouse events, the wheel last.
    constexpr std::uint32_t kFirstMouseEvent = 1, kLastMouseEvent = 11;
    if (event.type < kFirstMouseEvent || event.type > kLastMouseEvent)
        return false;
    float x = 0, y = 0;
    EventPoint(event, x, y);
    return HitTest(x, y);
}

D3DXVECTOR2 CCtlBase::LocalToScreen(D3DXVECTOR2 point) const
{
    for (const CCtlBase* c = this; c; c = c->m_parent) {
        point.x += c->m_x;
        point.y += c->m_y;
    }
    return point;
}

D3DXVECTOR2 CCtlBase::ScreenToLocal(D3DXVECTOR2 point) const
{
    for (const CCtlBase* c = this; c; c = c->m_parent) {
        point.x -= c->m_x;
        point.y -= c->m_y;
    }
    return point;
}

bool CCtlBase::TakeFocus()
{
    if (!IsCaptured()) {
        SetFocusInputRaw(this);
        return true;
    }
    for (const CCtlBase* c = this; c; c = c->m_parent)
        if (GetFocusInput() == static_cast<const CCtlInput*>(c))
            return true;
    return false;
}

bool CCtlBase::HandleInputTree(const InputEvent& event)
{
    if (m_parentDisabled || !m_shown || m_disabled || !IsVisible())
        return false;
    bool taken = false;
    if (m_treeLevel != 0)
        taken = HandleInput(event);
    if (!PassesInputToChildren())
        return taken;
    // The event is offered to the remaining children even after one has taken it; the result only
    // records that some control did.
    for (std::size_t i = m_children.size(); i-- > 0;)
        if (i < m_children.size())
            taken |= m_children[i]->HandleInputTree(event);
    return taken;
}
