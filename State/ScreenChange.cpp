/*
 * Carries a screen change from request to hand-over in two forms, both polled by the owning
 * screen. In the first, a request stores the target and a pending flag, and Tick itself drops the
 * change or performs it once the UI manager reports the fade done. In the second, Tick only drops:
 * the owner polls IsReady and then calls Complete. There Bind has to run before Request, or no
 * closing effect is known and the fade alone decides.
 */
#include "State/ScreenChange.h"

#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "game/BGMgr.h"
#include "game/ScreenHelpers.h"
#include "game/StateMgr.h"
#include "sound/SoundMgr.h"

namespace {

// Without a state manager every target counts as accepted.
bool Accepted(std::int32_t next)
{
    const CStateMgr* states = CStateMgr::GetInstance();
    return !states || states->Accepts(next);
}

} // namespace

bool CScreenChange::Request(std::int32_t next, bool disableMain)
{
    if (!Accepted(next))
        return false;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->StartFadeOut(kFadeMs);
    Arm(next);
    if (disableMain)
        HoldMainLayer();
    return true;
}

void CScreenChange::Arm(std::int32_t next)
{
    // A second call before the fade ends replaces the target, so the last one wins and only one
    // change is made.
    m_next = next;
    m_pending = 1;
}

void CScreenChange::HoldMainLayer()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->EnableMainScreen(false);
    m_reenableMain = 1;
}

void CScreenChange::Tick()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    // Tested before the fade's end, so a change refused in the very frame its fade finishes is
    // dropped and not carried out.
    if (m_pending && !Accepted(m_next)) {
        m_pending = 0;
        ui->ReverseFade();
        // A box over the screen gives the main layer back when it closes.
        if (ui->IsMessageBoxShown())
            m_reenableMain = 0;
    }
    if (m_pending && ui->IsFadeDone()) {
        m_pending = 0;
        if (CBGMgr* scenes = CBGMgr::GetInstance())
            scenes->ChangeScene(m_next);
        if (CStateMgr* states = CStateMgr::GetInstance())
            states->ChangeState(m_next);
        ui->EnableMainScreen(false);
    }
    if (!ui->IsFading() && m_reenableMain) {
        ui->EnableMainScreen(true);
        m_reenableMain = 0;
    }
}

void CLobbyScreenChange::Bind(const std::vector<std::string>& closingEffects,
                              const std::vector<std::string>& openingEffects)
{
    m_closing.clear();
    m_opening.clear();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // A name that is not found keeps its place as null, so front() still stands for the first name
    // given.
    for (const std::string& name : closingEffects)
        m_closing.push_back(ui ? ui->FindEffect(name) : nullptr);
    for (const std::string& name : openingEffects)
        m_opening.push_back(ui ? ui->FindEffect(name) : nullptr);
    if (!m_closing.empty() && m_closing.front())
        m_closing.front()->GetFinishedList().Add(MakeDelegate(this, &CLobbyScreenChange::OnClosingEnd));
}

void CLobbyScreenChange::StartOpening()
{
    for (CEftTimed* effect : m_opening)
        if (effect) {
            effect->Stop();
            effect->Start();
        }
    PlayScreenSound();
}

void CLobbyScreenChange::PlayScreenSound()
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(kScreenSound, true, 0);
}

bool CLobbyScreenChange::Request(std::int32_t next, const std::string& waitText, bool closing)
{
    // m_done is never cleared, so after Complete this object turns down every further request.
    if (IsPending() || m_done || !Accepted(next))
        return false;
    m_next = next;
    // True at once when there is nothing to wait for, as with `closing` false or a first name that
    // was not found; otherwise OnClosingEnd sets it.
    m_leaveReady = !closing || m_closing.empty() || !m_closing.front();
    // A panel still fading in would hold its closing fade where it is for
    // good, and the change waits for that fade's end.
    for (CEftTimed* effect : m_opening)
        if (effect)
            effect->Stop();
    for (CEftTimed* effect : m_closing)
        if (effect && closing) {
            effect->Stop();
            effect->Start();
        }
    PlayScreenSound();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->StartFadeOut(kFadeMs);
    if (!waitText.empty())
        screen_ui::ShowBox(0, waitText);
    return true;
}

void CLobbyScreenChange::OnClosingEnd(CEftBase*)
{
    if (IsPending())
        m_leaveReady = true;
}

void CLobbyScreenChange::Tick()
{
    if (!IsPending() || Accepted(m_next))
        return;
    // The connection went while closing: the screen comes back from black
    // under the lost-connection box, which leads to the login.
    m_next = -1;
    m_leaveReady = false;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ReverseFade();
}

bool CLobbyScreenChange::IsReady() const
{
    const CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // Without a UI manager only the closing effect counts.
    return IsPending() && m_leaveReady && (!ui || ui->IsFadeDone() || !ui->IsFading());
}

void CLobbyScreenChange::Complete()
{
    if (!IsPending())
        return;
    // Set before the state change, so IsPending is already false and a second call does nothing.
    // Readiness is not checked here; the caller asks IsReady first.
    m_done = true;
    if (CBGMgr* scenes = CBGMgr::GetInstance())
        scenes->ChangeScene(m_next);
    if (CStateMgr* states = CStateMgr::GetInstance())
        states->ChangeState(m_next);
}
