/*
 * Ties an edit engine to the layout, the mouse and the drawing. CreateEdit reads a layout element,
 * applies its options and then calls Create, which builds the engine from them; at each frame the
 * base class draws the picture and the engine draws over it. EditRegistry holds the current engine
 * and the keyboard-focus input, which the boxes share, and a press inside a box that takes the
 * focus sets both.
 */
#include "2DControl/CtlEdit.h"

#include "2DControl/QelUIMgr.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/FontMgr.h"
#include "System/InputMap.h"

#include <memory>

namespace {

constexpr std::uint32_t kLeftPress = 1, kKeyDown = 12, kKeyUp = 13;

} // namespace

CCtlEdit::CCtlEdit() = default;

CCtlEdit::~CCtlEdit()
{
    // The engine leaves the registry, which hands the keys on when it was
    // current.
    m_core.reset();
    // Another box may hold the key focus by now, so only this box's own entry is cleared; left in
    // place it would dangle.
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
    // The engine works from a zero origin: an m_rect of {10, 5, 110, 25} gives {0, 0, 100, 20}.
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
    // Keys carry no point, so they skip the hit test.
    if (event.type == kKeyDown || event.type == kKeyUp)
        return OnInput(event);
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool inside = HitTest(x, y);
    // Called for misses too, since a miss is what ends the hover.
    TrackHover(event, inside);
    // Without a default edit, or when this box is the default, its engine stays current after a
    // press outside.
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
    // The registry's focus concerns keys; the second call moves the mouse focus, which stays put
    // while the capture is held.
    EditRegistry::SetFocusInput(box);
    SetFocusInput(box);
    // A null box has no engine to offer, so the current one is not replaced here.
    if (box && box->GetEditCore())
        EditRegistry::SetCurrent(box->GetEditCore());
    EditRegistry::SyncTextInput();
}

// The layout element "EditBox".
namespace {

CCtlBase* CreateEdit(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    // Owned here until Create succeeds, so a failed creation deletes the box.
    auto box = std::make_unique<CCtlEdit>();
    CXMLInterfacePharse::ReadName(attrs, *box);
    reader.ReadTip(attrs, *box);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    bool bold = false;
    if (attrs.Boolean("bold", bold))
        box->SetBold(bold);
    const struct {
        const char* name;
        std::uint32_t flag;
    } flags[] = {{"ispassword", CCtlEdit::kPassword}, {"noneime", CCtlEdit::kNoIme},
                 {"alwaysfocus", CCtlEdit::kAlwaysFocus}, {"lowercase", CCtlEdit::kLowerCase},
                 {"uppercase", CCtlEdit::kUpperCase},   {"digitcase", CCtlEdit::kDigits}};
    for (const auto& f : flags) {
        bool on = false;
        // Flags can only be added, so an attribute given as false leaves its bit clear.
        if (attrs.Boolean(f.name, on) && on)
            box->AddEditFlags(f.flag);
    }
    std::int32_t limit = 0;
    if (attrs.Integer("limittext", limit))
        box->SetLimitText(limit);
    std::uint32_t colour = 0;
    if (attrs.Colour("color", colour))
        box->SetTextColor(colour);
    if (attrs.Colour("backcolor", colour))
        box->SetBackColor(colour);
    if (!box->Create(background ? background->c_str() : nullptr, &rect, parent, -1))
        return nullptr;
    return box.release();
}

const CLayoutElementRegistrar s_editBox("EditBox", "CreateEdit", &CreateEdit);

} // namespace
