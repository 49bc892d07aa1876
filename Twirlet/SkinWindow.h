/*
 * The companion's skinned windows: a borderless desk window painted whole
 * from a back buffer (background first, then the child controls in the
 * order they were added), dragged by any point that is neither on a control
 * nor on one of the window's hot areas, hidden rather than closed. Painting
 * goes through Paint(Picture&), which needs no display, so a window can be
 * drawn off-screen; with a window on the screen every Invalidate paints and
 * presents at once.
 *
 * Modality never blocks: DoModal shows the dialog and disables the
 * companion's other registered windows, EndDialog re-enables the ones it
 * disabled, hides the dialog and hands the result to the done callback from
 * a zero-delay loop timer, after the handler that ended the dialog has
 * returned; the callback may delete the dialog. A dialog deleted before its
 * result was delivered never calls its callback. Enter runs OnOK, Escape
 * ends a dialog with the cancel code 2. Main thread only.
 */
#pragma once

#include "platform/Canvas.h"
#include "platform/DeskWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSkinWindow;

// A control of a skinned window, at a pixel rectangle of its window.
class CSkinControl {
public:
    CSkinControl() = default;
    virtual ~CSkinControl();
    CSkinControl(const CSkinControl&) = delete;
    CSkinControl& operator=(const CSkinControl&) = delete;

    void SetBounds(int x, int y, int width, int height);
    void Move(int x, int y) { SetBounds(x, y, m_width, m_height); }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    CSkinWindow* Owner() const { return m_owner; }
    // Repaints the owner window.
    void Invalidate();

    // Whether a point of the control's own rectangle (control coordinates)
    // belongs to it; a cut region answers no outside its pixels.
    virtual bool HitTest(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // Draws the control at its place in the window's picture.
    virtual void Paint(platform::Canvas& canvas) = 0;
    // Pointer input in control coordinates; a press captures the pointer
    // until the release, which comes to the same control.
    virtual void OnMouseDown(int /*x*/, int /*y*/, int /*clicks*/) {}
    virtual void OnMouseUp(int /*x*/, int /*y*/, bool /*inside*/) {}
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    virtual void OnMouseLeave() {}
    // Keys and typed text reach the control with the keyboard focus; true
    // when the control used the key.
    virtual bool OnKey(bool /*down*/, std::uint32_t /*virtualKey*/, int /*modifiers*/) { return false; }
    virtual void OnText(const std::string& /*gbk*/) {}
    virtual bool TakesFocus() const { return false; }
    virtual void OnFocus(bool /*focused*/) {}

private:
    friend class CSkinWindow;
    CSkinWindow* m_owner = nullptr;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    bool m_enabled = true, m_visible = true;
};

class CSkinWindow : public platform::IDeskWindowHandler {
public:
    static constexpr int kOkCode = 1, kCancelCode = 2;

    CSkinWindow(int width, int height);
    ~CSkinWindow() override;
    CSkinWindow(const CSkinWindow&) = delete;
    CSkinWindow& operator=(const CSkinWindow&) = delete;

    // Makes the screen window (hidden) at (x, y) and runs OnInitDialog
    // once, before or without a screen window. False without a display; the
    // window then still paints off-screen and answers its input.
    bool Create(const std::string& title, int x, int y, bool topmost = false);
    bool IsCreated() const { return m_window.IsCreated(); }
    platform::CDeskWindow& DeskWindow() { return m_window; }
    const platform::CDeskWindow& DeskWindow() const { return m_window; }

    void Show();
    void Hide();
    bool IsVisible() const;
    void SetBounds(int x, int y, int width, int height);
    void Move(int x, int y);
    platform::DeskRect GetRect() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Centred on the rectangle (the screen when null), kept on the screen.
    void CenterOn(const platform::DeskRect* owner);

    // Controls are the dialog's members; a control added twice is kept once.
    void AddControl(CSkinControl& control);
    void RemoveControl(CSkinControl& control);
    void SetFocus(CSkinControl* control);
    CSkinControl* GetFocus() const { return m_focus; }

    // The whole window into `target` (its top-left at the window's).
    void Paint(platform::Picture& target);
    // Paints the back buffer and presents it when the window is on screen.
    void Invalidate();
    // The last picture Invalidate painted (null before the first).
    const platform::Picture* BackBuffer() const { return m_back.get(); }

    void DoModal(std::function<void(int)> done);
    void EndDialog(int result);
    bool IsModal() const { return m_modal; }

    // Set on each step of a move by the pointer; the avatar window's
    // placement of the tool dialogs reads it.
    bool movedByUser = false;

    // IDeskWindowHandler
    platform::DeskHit HitTest(int x, int y) override;
    void OnMouseDown(int x, int y, int button, int clicks) override;
    void OnMouseUp(int x, int y, int button) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    void OnMoving(int left, int top) override;
    void OnKey(bool down, std::uint32_t virtualKey, int modifiers) override;
    void OnText(const std::string& gbk) override;
    void OnCloseRequest() override;
    void OnExposed() override;

    // The size of the primary screen: the core's when there is one.
    static void ScreenSize(int& width, int& height);

protected:
    virtual void OnInitDialog() {}
    // The window is about to appear (it was hidden); not called again
    // while it stays shown.
    virtual void OnShow() {}
    virtual void PaintBackground(platform::Canvas& /*canvas*/) {}
    // Painted over the controls.
    virtual void PaintOverlay(platform::Canvas& /*canvas*/) {}
    // Points outside the controls that the window handles itself.
    virtual bool IsHotPoint(int /*x*/, int /*y*/) const { return false; }
    // A left press on a point of the window that no control holds.
    virtual void OnWindowMouseDown(int /*x*/, int /*y*/) {}
    virtual void OnOK() { EndDialog(kOkCode); }
    // Escape.
    virtual void OnEscape() { EndDialog(kCancelCode); }

private:
    CSkinControl* ControlAt(int x, int y) const;
    void UpdateTextInput();
    void Deliver();

    platform::CDeskWindow m_window;
    int m_x = 0, m_y = 0, m_width, m_height;
    bool m_initialised = false;
    bool m_shown = false;
    std::unique_ptr<platform::Picture> m_back;
    std::vector<CSkinControl*> m_controls;
    CSkinControl* m_capture = nullptr;
    CSkinControl* m_hot = nullptr;
    CSkinControl* m_focus = nullptr;

    bool m_modal = false;
    std::function<void(int)> m_done;
    std::vector<platform::CDeskWindow*> m_disabled;
    int m_pendingResult = 0;
    int m_deliverTimer = 0;
};

// The move flag of the tool dialogs, set on each step of a move.
void CDialogMoveWatch(CSkinWindow& dialog);

// The companion's windows that a modal dialog disables while it runs. Every
// skinned window registers itself; the avatar window registers its own and
// unregisters it before it is destroyed.
void RegisterCompanionWindow(platform::CDeskWindow* window);
void UnregisterCompanionWindow(platform::CDeskWindow* window);
// The screen rectangles of the registered windows that show.
std::vector<platform::DeskRect> ShownCompanionWindowRects();

// Runs the function from the loop once the current handler has returned.
void PostToLoop(std::function<void()> function);

// The GBK text broken into lines no wider than `width` at `pixelSize`
// (between characters, at the last blank where a line has one); a line
// break in the text starts a new line.
std::vector<std::string> WrapText(platform::Canvas& canvas, const std::string& gbk, int width, int pixelSize);
// The wrapped lines, each centred in the rectangle's width, the block
// centred in its height.
void DrawWrappedText(platform::Canvas& canvas, const std::string& gbk, int x, int y, int width, int height,
                     int pixelSize, std::uint32_t argb);
