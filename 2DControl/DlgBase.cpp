/*
 * Runs a dialog from its owner's Tick: the first tick builds it and starts the opening effects,
 * later ticks call Update, and StartClose plays the closing effects. Effects report through
 * CFinishedRelay to OnEffectFinished, which adds up the finished parts and decides from the sum
 * when the dialog is open and when it is closed. Construction and destruction also hand the keys
 * to the first edit engine and keep the UI manager's dialog stack in step.
 */
#include "2DControl/DlgBase.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EditCore.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"

namespace {

constexpr std::int32_t kDialogLayer = 3;
constexpr std::uint32_t kFadePeriod = 50, kScalePeriod = 50;

// Holds the shared cell with the dialog's address rather than the address itself, so an effect
// that finishes after the dialog has gone finds null there and does nothing.
class CFinishedRelay final : public CDelegateBase<CEftBase*> {
public:
    explicit CFinishedRelay(std::shared_ptr<CDlgBase*> dialog) : m_dialog(std::move(dialog)) {}
    void Invoke(CEftBase* effect) override
    {
        if (CDlgBase* dialog = *m_dialog)
            dialog->OnEffectFinished(effect);
    }
    const void* GetObject() const override { return m_dialog.get(); }
    // The function is the same for every relay, so two of them match when they share the same
    // cell, that is, the same dialog.
    bool HasFunctionOf(const CDelegateBase&) const override { return true; }

private:
    std::shared_ptr<CDlgBase*> m_dialog;
};

// The keys go to the first edit engine ever registered, which is the UI
// manager's hidden default edit once the manager is up: a field of the screen
// below stops taking typing while a dialog opens, and a field of the dialog
// stops when the dialog goes. Without any engine nothing changes.
void FocusFirstEdit()
{
    CEditCore* first = EditRegistry::GetFirstRegistered();
    if (!first)
        return;
    // SyncTextInput reads both the current engine and the focus, so it has to come after the two
    // setters.
    EditRegistry::SetCurrent(first);
    EditRegistry::SetFocusInput(first->GetOwner());
    EditRegistry::SyncTextInput();
}

} // namespace

CDlgBase::CDlgBase()
{
    FocusFirstEdit();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->PushDialog(this);
}

// The cell is cleared before anything else, so no effect can reach a dialog that is half
// destroyed. The rest needs the UI manager and is left out when there is none.
CDlgBase::~CDlgBase()
{
    *m_self = nullptr;
    FocusFirstEdit();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->OnFocusReset();
        ui->ActivateLayer(kDialogLayer);
        m_main = nullptr;
        ui->UnregisterControl("WinMainEffect");
        ui->PopDialog(this);
    }
}

void CDlgBase::UseUnfoldEffects()
{
    m_enabled[kFade] = m_enabled[kScale] = true;
    m_fadeDuration = 140;
    m_scaleDuration = 140;
    m_openingStartScale[0] = 1.0f;
    m_openingStartScale[1] = 0.6f;
}

void CDlgBase::ActivateLayer()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ActivateLayer(kDialogLayer);
}

// Leaves m_closed alone: what a close leads to is up to the handlers on the close control's click
// list. Without a close control the call does nothing.
void CDlgBase::Close()
{
    if (m_closeControl)
        m_closeControl->GetClickList().Fire3(0, m_closeControl, 0u);
}

void CDlgBase::Tick()
{
    if (m_initialized) {
        Update();
        return;
    }
    // Initialize has to come first, because CreateOpenCloseEffects looks up a control of the
    // layout it builds. Update is first called on the second tick.
    Initialize();
    Hide();
    CreateOpenCloseEffects();
    m_initialized = 1;
}

void CDlgBase::CreateOpenCloseEffects()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    m_main = ui ? dynamic_cast<CCtlStatic*>(ui->FindControl("WinMainEffect")) : nullptr;
    // With no main control no effect is made and m_opened stays false, so StartClose later closes
    // the dialog at once.
    if (!m_main)
        return;
    m_enabledKinds = 0;
    for (bool enabled : m_enabled)
        m_enabledKinds = std::uint8_t(m_enabledKinds + (enabled ? 1 : 0));
    // Input goes off only when an effect will run, since it is the end of the opening effects that
    // turns it on again.
    if (m_enabledKinds != 0)
        m_main->SetEnabled(false);
    const auto watch = [this](CEftTimed* effect) {
        effect->GetFinishedList().Add(std::make_unique<CFinishedRelay>(m_self));
        return effect;
    };
    if (m_enabled[kFade]) {
        m_opening[kFade] = watch(new CEftAlphaBlend(m_main, kFadePeriod, 0.0f, 1.0f, 0,
                                                    std::uint32_t(m_fadeDuration), false, 1));
        m_closing[kFade] = watch(new CEftAlphaBlend(m_main, kFadePeriod, m_closingFadeStart, m_closingFadeEnd, 0,
                                                    std::uint32_t(m_fadeDuration), false, 1));
    }
    if (m_enabled[kRotation]) {
        const D3DXVECTOR3 axis(m_rotationAxis[0], m_rotationAxis[1], m_rotationAxis[2]);
        m_opening[kRotation] = watch(new CEftCircumgyrate(
            m_main, std::uint32_t(m_rotationPeriod), m_rotationCentre[0], m_rotationCentre[1], axis,
            m_openingStartAngle, m_openingEndAngle, 0, std::uint32_t(m_rotationDuration), false, 1));
        // The closing turn starts at 0 and ends 180 degrees below the opening start: with the
        // default 270 it runs from 0 to 90.
        m_closing[kRotation] = watch(new CEftCircumgyrate(
            m_main, std::uint32_t(m_rotationPeriod), m_rotationCentre[0], m_rotationCentre[1], axis, 0.0f,
            m_openingStartAngle - 180.0f, 0, std::uint32_t(m_rotationDuration), false, 1));
    }
    if (m_enabled[kScale]) {
        m_opening[kScale] = watch(new CEftScale(m_main, kScalePeriod, m_scaleCentre[0], m_scaleCentre[1],
                                                m_openingStartScale[0], m_openingStartScale[1],
                                                m_openingEndScale[0], m_openingEndScale[1], 0,
                                                std::uint32_t(m_scaleDuration), false, 1));
        // The opening's two scales change places, so the dialog folds back the way it came: after
        // UseUnfoldEffects the height goes from 1.0 to 0.6.
        m_closing[kScale] = watch(new CEftScale(m_main, kScalePeriod, m_scaleCentre[0], m_scaleCentre[1],
                                                m_openingEndScale[0], m_openingEndScale[1],
                                                m_openingStartScale[0], m_openingStartScale[1], 0,
                                                std::uint32_t(m_scaleDuration), false, 1));
    }
    if (m_enabled[kMove]) {
        // A move takes its start from where the control stands.
        m_main->m_x = m_moveFrom[0];
        m_main->m_y = m_moveFrom[1];
        m_opening[kMove] = watch(new CEftTransform(m_main, std::uint32_t(m_movePeriod), m_moveFrom[0], m_moveFrom[1],
                                                   m_moveTo[0], m_moveTo[1], 0, std::uint32_t(m_moveDuration),
                                                   false, 1));
        m_closing[kMove] = watch(new CEftTransform(m_main, std::uint32_t(m_movePeriod), m_moveTo[0], m_moveTo[1],
                                                   m_moveFrom[0], m_moveFrom[1], 0, std::uint32_t(m_moveDuration),
                                                   false, 1));
    }
    for (CEftTimed* effect : m_opening)
        if (effect)
            effect->Start();
}

// Each enabled kind counts 1 once opened and 2 once closed. With fade and scale enabled, a sum of
// 2 means both have opened, 3 that one has closed, and 4 that both have. The checks on m_parts let
// a kind advance only in that order.
void CDlgBase::OnEffectFinished(CEftBase* effect)
{
    for (int kind = 0; kind < kKindCount; ++kind) {
        if (effect == m_opening[kind] && m_parts[kind] == 0)
            m_parts[kind] = 1;
        else if (effect == m_closing[kind] && m_parts[kind] == 1)
            m_parts[kind] = 2;
    }
    int sum = 0;
    for (std::uint8_t part : m_parts)
        sum += part;
    if (m_enabledKinds == 0)
        return;
    if (sum == m_enabledKinds) {
        m_opened = true;
        if (m_main)
            m_main->SetEnabled(true);
        Show();
    }
    if (sum == 2 * m_enabledKinds)
        m_closed = true;
}

void CDlgBase::StartClose()
{
    // A dialog still playing its opening effects counts as not opened, so it closes at once
    // without the closing ones.
    if (!m_main || m_enabledKinds == 0 || !m_opened) {
        m_closed = true;
        return;
    }
    m_main->SetEnabled(false);
    Hide();
    // Effects already running are passed over, so a repeated call does not restart them.
    for (CEftTimed* effect : m_closing)
        if (effect && !effect->IsRunning())
            effect->Start();
}
