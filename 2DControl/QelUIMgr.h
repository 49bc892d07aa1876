/*
 * The UI manager: the single owner of the retained 2D interface. It keeps
 * seven layers, each the root of a control tree, and draws and offers input
 * to them in a fixed order:
 *   0 background screen (never takes input), 1 the sixteen panels,
 *   2 main screen, 3 dialog, 4 top dialog and message box, 5 pop-up menu,
 *   6 tips.
 * Input walks from layer 6 down to 1 and stops at the first layer that takes
 * the event, except that layer 2 never stops it, so the panels see what the
 * main screen took. While the current screen's loading thread builds its
 * interface, only layer 0 is updated and drawn, no input reaches any layer
 * and the message box is not ticked; that rule, not a lock, keeps the main
 * thread out of the trees being built.
 *
 * Controls and effects are found by name (the last registered under a name
 * wins); a control or effect leaves the maps under every name it had when it
 * is destroyed, so a name never finds a freed object. The name maps are safe
 * from loading threads; everything else is main-thread only, apart from
 * building the main and background screens.
 *
 * Layer, panel and screen numbers outside their tables find nothing and
 * change nothing. Layers exist only between Initialize and Shutdown; every
 * operation on a missing layer, shade or message box does nothing.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/Singleton.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CCtlBase;
class CCtlButton;
class CCtlEdit;
class CCtlStatic;
class CDlgBase;
class CEftTimed;
class CMessageBoxDlg;
class CRender2D;

struct InputEvent;

class IUIMgr {
public:
    static constexpr int kLayerCount = 7;
    static constexpr int kPanelCount = 16;
    static constexpr int kBackgroundLayer = 0, kPanelLayer = 1, kMainLayer = 2, kDialogLayer = 3,
                         kTopDialogLayer = 4, kPopMenuLayer = 5, kTipLayer = 6;

    virtual ~IUIMgr() = default;

    // Dialogs call it with their layer when they open.
    virtual void ActivateLayer(int) {}
    virtual void ActivateAllLayers()
    {
        for (int layer = 0; layer < kLayerCount; ++layer)
            ActivateLayer(layer);
    }
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    // True when some control took the event (or a loading screen swallowed it).
    virtual bool HandleInput(const InputEvent& event) = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual void RenderBackground() = 0;
    // A null tip is ignored.
    virtual void ShowTip(float x, float y, CCtlBase* tip) = 0;
    // Detaches the tips without deleting them: they belong to the controls
    // that show them.
    virtual void HideTip() = 0;
    // A null layout only empties the layer. With the flag set, the dialog
    // disables the main screen (the top dialog also the dialog layer).
    virtual void CreateDialogScreen(const char* layout, bool disableMain = false) = 0;
    virtual void CreateTopDialogScreen(const char* layout, bool disableBelow = false) = 0;
    virtual void CloseTopDialogScreen() = 0;
    virtual void CloseDialogScreen() = 0;
    virtual void CreatePopMenu(const char* layout) = 0;
    virtual void HidePopMenu() = 0;
    // Screens 0 to 8 have a layout entry; other numbers do nothing.
    virtual void CreateStateScreen(int screen) = 0;
    virtual void CreateMainScreen(const char* layout) = 0;
    virtual void CreateBackgroundScreen(const char* layout) = 0;
    virtual void ClearMainScreen() = 0;
    virtual void ClearBackgroundScreen() = 0;
    virtual CCtlBase* FindControl(const std::string& name) = 0;
    virtual CEftTimed* FindEffect(const std::string& name) = 0;
    virtual const D3DXMATRIX& GetProjection() const = 0;
    // Fades over `ms`; a fade to black holds the screen black once done.
    virtual void StartFadeOut(std::uint32_t ms) = 0;
    // Turns a running fade into a fade from black; false when none runs.
    virtual bool ReverseFade() = 0;
    virtual bool IsFading() const = 0;
    virtual void StopFade() = 0;
    virtual void StartFadeIn(std::uint32_t ms) = 0;
    virtual bool IsFadeDone() const = 0;
    virtual void RegisterControl(const std::string& name, CCtlBase* control) = 0;
    virtual void RegisterEffect(const std::string& name, CEftTimed* effect) = 0;
    virtual void RegisterTabId(int, CCtlButton*) = 0;
    virtual void UnregisterControl(const std::string& name) = 0;
    virtual void EnableMainScreen(bool enable) = 0;
    // Replaces the current box by a new one of the type (0 to 5).
    virtual CMessageBoxDlg* CreateMessageBox(int type, int flag) = 0;
    virtual void SetMessageBoxText(const std::string& text) = 0;
    virtual void SetMessageBoxItem(int itemId, const std::string& text) = 0;
    virtual void CloseTopDialog() = 0;
    virtual CMessageBoxDlg* GetMessageBox() const = 0;
    // 3 while the dialog layer has content, else 2.
    virtual int GetTopDialogLayer() const = 0;
    virtual void EnableDialogScreen(bool enable) = 0;
    // A screen has finished loading or a dialog has gone.
    virtual void OnFocusReset() = 0;
    virtual void ShowMainScreen(bool show) = 0;
    virtual void RenderFade() = 0;
    virtual CCtlStatic* GetLayer(int index) const = 0;
    virtual CCtlStatic* GetPanel(int index) const = 0;
    // Re-links the panels so that order[0] is drawn and offered input first
    // and order[15] last; false (and nothing changed) unless the order is a
    // permutation of 0 to 15.
    virtual bool SetPanelOrder(const int order[kPanelCount]) = 0;
    // The hidden edit that holds the keyboard focus when no real one does.
    virtual CCtlEdit* GetDefaultEdit() const = 0;
    virtual bool IsDialogOpen() const = 0;
    virtual void ShowDialogShade(bool show) = 0;
    virtual void ShowTopDialogShade(bool show) = 0;
    virtual void RenderPanels() = 0;
    virtual void PushDialog(CDlgBase* dialog) = 0;
    // Removes the dialog wherever it stands on the stack.
    virtual void PopDialog(CDlgBase* dialog) = 0;
};

class CQelUIMgr : public IUIMgr, public TSingleton<CQelUIMgr> {
public:
    CQelUIMgr();
    ~CQelUIMgr() override;

    void Initialize() override;
    void Shutdown() override;
    bool HandleInput(const InputEvent& event) override;
    void Update() override;
    void Render() override;
    void RenderBackground() override;
    void ShowTip(float x, float y, CCtlBase* tip) override;
    void HideTip() override;
    void CreateDialogScreen(const char* layout, bool disableMain = false) override;
    void CreateTopDialogScreen(const char* layout, bool disableBelow = false) override;
    void CloseTopDialogScreen() override;
    void CloseDialogScreen() override;
    void CreatePopMenu(const char* layout) override;
    void HidePopMenu() override;
    void CreateStateScreen(int screen) override;
    void CreateMainScreen(const char* layout) override;
    void CreateBackgroundScreen(const char* layout) override;
    void ClearMainScreen() override;
    void ClearBackgroundScreen() override;
    CCtlBase* FindControl(const std::string& name) override;
    CEftTimed* FindEffect(const std::string& name) override;
    const D3DXMATRIX& GetProjection() const override { return m_projection; }
    void StartFadeOut(std::uint32_t ms) override;
    bool ReverseFade() override;
    bool IsFading() const override { return m_fadeActive; }
    void StopFade() override;
    void StartFadeIn(std::uint32_t ms) override;
    bool IsFadeDone() const override { return m_fadeDone; }
    void RegisterControl(const std::string& name, CCtlBase* control) override;
    void RegisterEffect(const std::string& name, CEftTimed* effect) override;
    void RegisterTabId(int, CCtlButton*) override {}
    void UnregisterControl(const std::string& name) override;
    void EnableMainScreen(bool enable) override;
    CMessageBoxDlg* CreateMessageBox(int type, int flag) override;
    void SetMessageBoxText(const std::string& text) override;
    void SetMessageBoxItem(int itemId, const std::string& text) override;
    void CloseTopDialog() override { CloseTopDialogScreen(); }
    CMessageBoxDlg* GetMessageBox() const override { return m_messageBox; }
    int GetTopDialogLayer() const override;
    void EnableDialogScreen(bool enable) override;
    void OnFocusReset() override {}
    void ShowMainScreen(bool show) override;
    void RenderFade() override;
    CCtlStatic* GetLayer(int index) const override;
    CCtlStatic* GetPanel(int index) const override;
    bool SetPanelOrder(const int order[kPanelCount]) override;
    CCtlEdit* GetDefaultEdit() const override { return m_defaultEdit.get(); }
    bool IsDialogOpen() const override;
    void ShowDialogShade(bool show) override;
    void ShowTopDialogShade(bool show) override;
    void RenderPanels() override;
    void PushDialog(CDlgBase* dialog) override;
    void PopDialog(CDlgBase* dialog) override;

    // Empties the layer, then (with a layout) reads the layout into it; the
    // main, dialog and panel layers get the 1x1 control that hears Escape.
    // An unreadable layout is fatal.
    void CreateScreenFromXml(int layer, const char* layout);
    // The highest of the top dialog, dialog and main layers that has
    // content, is visible and is enabled; 0 when none is.
    int FindTopOpenLayer() const;
    // Escape: closes the newest dialog when the dialog layer is on top, does
    // nothing over a top dialog, else goes to the current screen.
    void OnScreenKeyUp(std::uint32_t key, std::uint32_t param, CCtlBase* sender);

    CCtlBase* GetTipLayer() const;
    void OnControlDestroyed(const CCtlBase* control);
    void OnEffectDestroyed(const CEftTimed* effect);
    const std::vector<CDlgBase*>& GetDialogs() const { return m_dialogs; }
    CCtlStatic* GetDialogShade() const { return m_dialogShade; }
    CCtlStatic* GetTopDialogShade() const { return m_topDialogShade; }
    // The alpha of the black quad for the next drawing.
    std::uint8_t GetFadeAlpha() const { return m_fadeAlpha; }

    // The current message box as the engine asks about it.
    bool IsMessageBoxShown() const;
    int GetMessageBoxType() const;
    const std::string& GetMessageBoxText() const;
    int GetMessageBoxesCreated() const { return m_messageBoxesCreated; }
    // The current box's result list; without a box a list that nothing fires.
    CCallbackList<int>& GetMessageBoxResultList();
    // The player pressed a button of the current box.
    void PressMessageBoxButton(int result);

private:
    // The 2D pass set-up: identity view, an 800x600 orthographic projection
    // with y down in the depth band given, 2D states, immediate drawing.
    void Begin2D(int band);
    // Flushes the 2D renderer and puts stage 0 back to wrapping.
    void End2D();
    // Deletes a layer's content and forgets the shade that went with it.
    void ClearLayer(int layer);
    bool HasContent(int layer) const;
    void SetLayerEnabled(int layer, bool enable);
    // The screen-wide shade under a dialog layer's controls, or null when
    // its picture cannot be made.
    static CCtlStatic* CreateShade(CCtlStatic* root);
    static bool IsLoading();
    void DrawFadeQuad(std::uint8_t alpha);
    // A replaced or closed box may be inside its own handler: it goes at the
    // next update.
    void RetireMessageBox();
    void RetireChildren(CCtlStatic* root);
    void DeleteRetired();
    // Reads the layout into the root; a layout that does not load is fatal.
    void BuildLayout(CCtlStatic* root, const char* layout);

    CXMLInterfacePharse m_reader;
    std::array<std::unique_ptr<CCtlStatic>, kLayerCount> m_layers;
    // Owned by layer 1.
    std::array<CCtlStatic*, kPanelCount> m_panels{};
    std::unique_ptr<CCtlEdit> m_defaultEdit;
    CMessageBoxDlg* m_messageBox = nullptr;
    std::vector<CMessageBoxDlg*> m_retiredBoxes;
    // The content of cleared dialog layers, which may be inside its own
    // handlers; deleted at the next update.
    std::vector<CCtlBase*> m_retiredControls;
    D3DXMATRIX m_projection;
    bool m_fadeActive = false;
    bool m_fadeDone = false;
    bool m_fadeToBlack = true;
    std::uint32_t m_fadeDuration = 0;
    std::uint8_t m_fadeAlpha = 0;
    std::uint32_t m_fadeStart = 0;
    std::unordered_map<std::string, CCtlBase*> m_controls;
    std::unordered_map<std::string, CEftTimed*> m_effects;
    std::mutex m_namesMutex;
    // Owned by layers 3 and 4.
    CCtlStatic* m_dialogShade = nullptr;
    CCtlStatic* m_topDialogShade = nullptr;
    std::int32_t m_loadingLayer = 0;
    // Every screen, dialog and control draws through it.
    std::unique_ptr<CRender2D> m_render2D;
    // Oldest first.
    std::vector<CDlgBase*> m_dialogs;
    int m_messageBoxesCreated = 0;
    // Inside HandleInput's walk, and whether its event was an Escape acted on.
    bool m_walkingInput = false;
    bool m_escapeHandled = false;
    CCallbackList<int> m_noMessageBoxResults;
};
