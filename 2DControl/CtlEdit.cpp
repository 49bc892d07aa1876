#include "2DControl/CtlEdit.h"

#include "2DControl/QelUIMgr.h"
#include "System/FontMgr.h"
#include "System/InputMap.h"

namespace {

constexpr std::uint32_t kLeftPress = 1, kKeyDown = 12, kKeyUp = 13;

} // namespace

CCtlEdit::CCtlEdit() = default;

CCtlEdit::~CCtlEdit()
{
    // The engine leaves the registry, which hands the keys on when it was
    // current.
    m_core.reset();
    if (EditRegistry::GetFocusInput() == static_cast<CCtlInput*>(this))
        EditRegistry::SetFocusInput(nullptr);
    m_textChanged.Clear();
    m_enter.Clear();
}

bool CCtlEdit::Create(const char* background, const RECT* rect, CCtlBase* parent, std::int32_t repeat)
{
    if (!CCtlStatic::Create(background, rect, parent, repeat))
        return false;
    m_core = std::make_unique<CEditCore>(this);
    const RECT box{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    m_core->Attach(CWindowWnd::GetInstance(), box, m_editFlags, m_textColour, m_backColour, m_fontHeight,
                   m_fontFace.c_str(), m_fontWeight);
    m_core->SetTextCaretEnd(nullptr);
    m_core->SetLimit(m_limitText);
    m_core->SetCaretColour(0xFF000000);
    EditRegistry::SetCurrent(m_core.get());
    return true;
}

bool CCtlEdit::Render(CCtlElement* parent)
{
    if (!CCtlStatic::Render(parent))
        return false;
    if (m_core)
        m_core->Render();
    return true;
}

bool CCtlEdit::HandleInput(const InputEvent& event)
{
    if (event.type == kKeyDown || event.type == kKeyUp)
        return OnInput(event);
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool inside = HitTest(x, y);
    TrackHover(event, inside);
    if (event.type == kLeftPress && !inside && m_core && EditRegistry::GetCurrent() == m_core.get()) {
        CQelUIMgr* ui = CQelUIMgr::GetInstance();
        CCtlEdit* fallback = ui ? ui->GetDefaultEdit() : nullptr;
        if (fallback && fallback != this)
            EditRegistry::SetCurrent(fallback->GetEditCore());
    }
    if (!inside || !TakeFocus())
        return false;
    if (event.type == kLeftPress && m_core) {
        EditRegistry::SetCurrent(m_core.get());
        EditRegistry::SetFocusInput(this);
    }
    EditRegistry::SyncTextInput();
    return true;
}

void CCtlEdit::Tick()
{
    UpdateTip();
    if (m_core)
        m_core->SetActive(!m_disabled);
    EditRegistry::SyncTextInput();
}

void CCtlEdit::DrawEditText(const char* text, std::int32_t length, const RECT* rect, std::uint32_t colour)
{
    DrawText(0, text, m_singleLine ? DT_SINGLELINE : 0, rect, length, colour);
}

void CCtlEdit::DrawEditTextPlain(const char* text, std::int32_t length, const RECT* rect, std::uint32_t colour)
{
    DrawTextPlain(0, text, DT_CENTER | (m_singleLine ? DT_SINGLELINE : 0), rect, length, colour);
}

void SetFocusEdit(CCtlEdit* box)
{
    EditRegistry::SetFocusInput(box);
    SetFocusInput(box);
    if (box && box->GetEditCore())
        EditRegistry::SetCurrent(box->GetEditCore());
    EditRegistry::SyncTextInput();
}
