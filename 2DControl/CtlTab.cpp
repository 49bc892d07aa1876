#include "2DControl/CtlTab.h"

#include "2DControl/CtlButton.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/QelException.h"

#include <cstdio>
#include <memory>

namespace {

CCtlBase* CreateTab(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto tab = std::make_unique<CCtlTab>();
    CXMLInterfacePharse::ReadName(attrs, *tab);
    reader.ReadTip(attrs, *tab);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    if (!tab->Create(background ? background->c_str() : nullptr, &rect, parent))
        return nullptr;
    CCtlTab* built = tab.release();
    // The children stay in the tree when they fail, and the tab with them.
    return reader.CreateChildren(attrs.Node(), built) ? built : nullptr;
}

const CLayoutElementRegistrar s_tab("Tab", "CreateTab", &CreateTab, CXMLInterfacePharse::Kind::kBuildsOwnChildren);

} // namespace

bool CCtlTab::Create(const char*, const RECT* rect, CCtlBase* parent)
{
    return CCtlStatic::Create(nullptr, rect, parent, -1);
}

void CCtlTab::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    char name[320];
    for (int i = 0; i < kMaxTabs; ++i) {
        std::snprintf(name, sizeof name, "%sCheck%d", GetName().c_str(), i);
        m_buttons[i] = dynamic_cast<CCtl3StateButton*>(ui->FindControl(name));
        if (!m_buttons[i])
            continue;
        m_buttons[i]->GetClickList().Add(MakeDelegate(this, &CCtlTab::OnCheck));
        m_count = i + 1;
        std::snprintf(name, sizeof name, "%sWindow%d", GetName().c_str(), i);
        m_windows[i] = ui->FindControl(name);
        if (!m_windows[i])
            ThrowError(__FILE__, __LINE__, "Ctl2D::CCtlTab::Initialize", "Can't find control: Name=%s", name);
        m_windows[i]->SetVisible(false);
        m_windows[i]->SetEnabled(false);
    }
    if (m_buttons[0]) {
        m_buttons[0]->SetTicked(true);
        m_windows[0]->SetVisible(true);
        m_windows[0]->SetEnabled(true);
    }
}

bool CCtlTab::Select(int index)
{
    if (index < 0 || index >= m_count || !m_buttons[index])
        return false;
    OnCheck(1, m_buttons[index], 0);
    return true;
}

int CCtlTab::GetCurrent() const
{
    for (int i = 0; i < kMaxTabs; ++i)
        if (m_buttons[i] && m_buttons[i]->IsTicked())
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
    for (CCtl3StateButton* button : m_buttons)
        if (button)
            button->SetTicked(false);
}

void CCtlTab::OnCheck(int code, CCtlBase* sender, std::uint32_t)
{
    if (code == 1) {
        UntickAll();
        if (auto* button = dynamic_cast<CCtl3StateButton*>(sender))
            button->SetTicked(true);
    }
    for (int i = 0; i < kMaxTabs; ++i) {
        if (!m_buttons[i] || !m_windows[i])
            continue;
        const bool ticked = m_buttons[i]->IsTicked();
        m_windows[i]->SetVisible(ticked);
        m_windows[i]->SetEnabled(ticked);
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

void CCtlTab::Tick()
{
    if (!m_initialised) {
        m_initialised = true;
        Initialize();
    }
    UpdateTip();
}
