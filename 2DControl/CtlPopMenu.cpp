/*
 * Places a pop-up menu at the mouse and closes it after an item click or a left press outside.
 * HandleInput hooks OnItem to the children's click lists at the first event, so the items must be
 * in place by then. Closing clears both the visible and the enabled state; ShowAtCursor sets only
 * the position and leaves both to its caller.
 */
#include "2DControl/CtlPopMenu.h"

#include "2DControl/QelUIMgr.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/InputMap.h"
#include "System/InputMgrDInput.h"

#include <memory>

namespace {

constexpr std::uint32_t kLeftPress = 1;

CCtlBase* CreatePopMenu(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto menu = std::make_unique<CCtlPopMenu>();
    CXMLInterfacePharse::ReadName(attrs, *menu);
    reader.ReadTip(attrs, *menu);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    if (!menu->Create(background ? background->c_str() : nullptr, &rect, parent, -1))
        return nullptr;
    return menu.release();
}

const CLayoutElementRegistrar s_popMenu("PopMenu", "CreatePopMenu", &CreatePopMenu,
                                        CXMLInterfacePharse::Kind::kContainer);

} // namespace

void CCtlPopMenu::ShowAtCursor()
{
    int x = 0, y = 0;
    if (CInputMgrDInput* input = CInputMgrDInput::GetInstance())
        input->GetMousePos(x, y);
    const int width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    // A menu 150 wide at x 700 would end at 850, past 799, so it opens leftward from 550.
    m_x = float(x + width > 799 ? x - width : x);
    m_y = float(y + height > 599 ? y - height : y);
}

bool CCtlPopMenu::HandleInput(const InputEvent& event)
{
    if (!m_itemsHooked) {
        m_itemsHooked = true;
        for (std::size_t k = 0; k < GetChildCount(); ++k)
            GetChild(k)->GetClickList().Add(MakeDelegate(this, &CCtlPopMenu::OnItem));
    }
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool inside = HitTest(x, y);
    TrackHover(event, inside);
    if (event.type == kLeftPress && !inside) {
        SetVisible(false);
        SetEnabled(false);
        return false;
    }
    return inside;
}

void CCtlPopMenu::OnItem(int, CCtlBase*, std::uint32_t)
{
    // Arm covers a single click: the flag is cleared here, so the next item click closes the menu
    // unless Arm is called again.
    if (m_armed) {
        m_armed = false;
        return;
    }
    SetVisible(false);
    SetEnabled(false);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->HideTip();
}
