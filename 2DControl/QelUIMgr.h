/*
 * The UI manager. It owns the 2D renderer (made by Initialize, once the
 * render system runs). Until the toolkit lands it holds no screens: its 2D
 * pass after the screen's drawing draws only the bulletin board and the
 * banner. Of its dialog layer and message box it keeps only what the engine
 * asks of them (whether a box is up, its type and text), so that the frame's
 * behaviour around them holds.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "System/Singleton.h"
#include "platform/D3DXMath.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class CCtlBase;
class CEftTimed;
class CRender2D;

struct InputEvent;

class CQelUIMgr : public TSingleton<CQelUIMgr> {
public:
    CQelUIMgr();
    virtual ~CQelUIMgr();
    virtual void Initialize();
    virtual void Shutdown();
    virtual void Update();
    virtual void RenderBackground();
    virtual void RenderPanels();
    virtual void Render();
    virtual void RenderFade();
    // One input event of the frame; none is taken until the toolkit lands.
    void HandleInput(const InputEvent& event);

    // The tip layer: a shown tip is its child at (x, y), drawn above
    // everything; hiding detaches the tips without deleting them (they
    // belong to the controls that show them).
    void ShowTip(float x, float y, CCtlBase* tip);
    void HideTip();
    CCtlBase* GetTipLayer() const { return m_tipLayer.get(); }

    // Controls by name, the last registered under a name wins. A control
    // leaves the map under every name it was registered with when it is
    // destroyed (OnControlDestroyed), so a name never finds a freed
    // control. Safe from loading threads.
    void RegisterControl(const std::string& name, CCtlBase* control);
    void UnregisterControl(const std::string& name);
    CCtlBase* FindControl(const std::string& name);
    void OnControlDestroyed(const CCtlBase* control);
    // The same for effects.
    void RegisterEffect(const std::string& name, CEftTimed* effect);
    CEftTimed* FindEffect(const std::string& name);
    void OnEffectDestroyed(const CEftTimed* effect);
    void HidePopMenu();
    void CloseTopDialog();
    void ActivateAllLayers();
    // No layout empties the layer.
    void CreateDialogScreen(const char* layout);
    void CreatePopMenu(const char* layout);
    // A new screen has taken over; nothing to do in the toolkit.
    void OnFocusReset() {}

    // The message box: type 1 has one Close button.
    void CreateMessageBox(int type, int flag);
    void SetMessageBoxText(const std::string& text);
    bool IsMessageBoxShown() const { return m_messageBoxShown; }
    int GetMessageBoxType() const { return m_messageBoxType; }
    const std::string& GetMessageBoxText() const { return m_messageBoxText; }
    int GetMessageBoxesCreated() const { return m_messageBoxesCreated; }
    // What the box's buttons call, with the button's result; a new box
    // starts with none.
    CCallbackList<int>& GetMessageBoxResultList() { return m_messageBoxResult; }
    // The player pressed a button of the box: it closes and its list fires.
    void PressMessageBoxButton(int result);

private:
    // The 2D pass set-up: identity view, an 800x600 orthographic projection
    // with y down in the depth band given, 2D states, immediate drawing.
    void Begin2D(int band);
    // Flushes the 2D renderer and puts stage 0 back to wrapping.
    void End2D();

    // Every screen, dialog and control draws through it.
    std::unique_ptr<CRender2D> m_render2D;
    bool m_messageBoxShown = false;
    int m_messageBoxType = 0;
    int m_messageBoxesCreated = 0;
    std::string m_messageBoxText;
    CCallbackList<int> m_messageBoxResult;
    std::unique_ptr<CCtlBase> m_tipLayer;
    std::unordered_map<std::string, CCtlBase*> m_controls;
    std::unordered_map<std::string, CEftTimed*> m_effects;
    std::mutex m_namesMutex;
    // The projection of the last 2D pass.
    D3DXMATRIX m_projection;
};
