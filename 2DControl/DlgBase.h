/*
 * CDlgBase: a dialog over the current screen. Its owner calls Tick once a
 * frame: the first tick builds the dialog (Initialize) and starts its
 * opening effects on the layout's "WinMainEffect" control, whose input is
 * off until every one of them has finished (then Show); StartClose plays
 * the closing effects (Hide first) and marks the dialog closed once they
 * have all finished, or at once when it never opened. The owner deletes a
 * closed dialog, never from inside the dialog's own handlers.
 *
 * Every dialog is on the UI manager's dialog stack from its construction to
 * its destruction, so that Escape reaches the newest one's Close, which acts
 * as a click with code 0 on its close control. Both its construction and its
 * destruction give the keys to the first edit engine registered (the UI
 * manager's hidden default edit), so typing never lands in a field the
 * player no longer sees in front; a dialog that wants the keys in one of its
 * own fields gives them there after its construction. A derived dialog chooses the
 * kinds of effect (fade, rotation, scale, move) in its constructor and may
 * change their parameters there; a move needs its positions from it.
 */
#pragma once

#include <cstdint>
#include <memory>

class CCtlBase;
class CCtlStatic;
class CEftBase;
class CEftTimed;

class CDlgBase {
public:
    enum EffectKind { kFade, kRotation, kScale, kMove, kKindCount };

    CDlgBase();
    CDlgBase(const CDlgBase&) = delete;
    CDlgBase& operator=(const CDlgBase&) = delete;
    virtual ~CDlgBase();

    virtual void Show() {}
    virtual void Hide() {}
    virtual void ActivateLayer();
    virtual void Initialize() {}
    virtual void Update() {}
    virtual void Close();

    void Tick();
    void StartClose();
    void OnEffectFinished(CEftBase* effect);

    bool IsClosed() const { return m_closed; }
    bool IsOpened() const { return m_opened; }
    bool IsInitialized() const { return m_initialized != 0; }
    // 0 before the kind's opening effect has finished, 1 after it, 2 after
    // its closing one.
    std::uint8_t GetPartCount(EffectKind kind) const { return m_parts[kind]; }
    CCtlStatic* GetMainControl() const { return m_main; }
    CEftTimed* GetOpeningEffect(EffectKind kind) const { return m_opening[kind]; }
    CEftTimed* GetClosingEffect(EffectKind kind) const { return m_closing[kind]; }

protected:
    void CreateOpenCloseEffects();
    // The message box's way of opening and closing, which the small text
    // dialogs share: a fade and a scale of 140 ms that unfold the dialog
    // from 0.6 of its height.
    void UseUnfoldEffects();

    bool m_closed = false;
    CCtlBase* m_closeControl = nullptr;
    std::int32_t m_initialized = 0;
    bool m_enabled[kKindCount] = {};
    CCtlStatic* m_main = nullptr;
    CEftTimed* m_opening[kKindCount] = {};
    CEftTimed* m_closing[kKindCount] = {};
    float m_closingFadeEnd = 0.2f;
    float m_closingFadeStart = 1.0f;
    std::int32_t m_fadeDuration = 200;
    bool m_fadeBounce = false;
    std::int32_t m_fadeRepeat = 1;
    std::int32_t m_rotationPeriod = 20;
    float m_rotationCentre[2] = {400, 300};
    float m_rotationAxis[3] = {0, 0, 1};
    float m_openingStartAngle = 270;
    float m_openingEndAngle = 360;
    std::int32_t m_rotationDuration = 200;
    bool m_rotationBounce = false;
    std::int32_t m_rotationRepeat = 1;
    float m_scaleCentre[2] = {400, 300};
    float m_openingStartScale[2] = {0.5f, 0.5f};
    float m_openingEndScale[2] = {1.0f, 1.0f};
    std::int32_t m_scaleDuration = 200;
    bool m_scaleBounce = false;
    std::int32_t m_scaleRepeat = 1;
    std::int32_t m_movePeriod = 50;
    std::int32_t m_moveDuration = 1000;
    bool m_moveBounce = false;
    std::int32_t m_moveRepeat = 1;
    // Where the opening move starts and ends (the closing one goes back);
    // the derived dialog that enables the move sets them.
    float m_moveFrom[2] = {0, 0};
    float m_moveTo[2] = {0, 0};
    std::uint8_t m_parts[kKindCount] = {};
    std::uint8_t m_enabledKinds = 0;
    bool m_opened = false;

private:
    // What the effects' finished lists call: it outlives the dialog, which
    // clears it, since the effects may outlive the dialog with its layout.
    std::shared_ptr<CDlgBase*> m_self = std::make_shared<CDlgBase*>(this);
};
