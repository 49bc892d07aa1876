/*
 * The buttons. CCtlButton is a label with a picture per state (normal,
 * hover, pushed, disabled and focus, each an animation of its own of which
 * exactly one runs), an optional shape mask that limits its hits to the
 * pixels the mask sets, a click sound and auto-repeat while held. A click is
 * a left press inside followed by a release inside; it reaches the click
 * list once, and the button's own sound with it. CCtl3StateButton is the
 * check box: a press toggles it and clicks at once. CCtlComboButton is a
 * column of push buttons made from one description; it reports which of
 * them was used and shows only the first few of them.
 *
 * Key events are never taken by a button.
 */
#pragma once

#include "2DControl/BitSet.h"
#include "2DControl/CtlLabel.h"

#include <cstdint>
#include <string>
#include <vector>

class CEftAnimation;

class CCtlButton : public CCtlLabel {
public:
    enum State { kHover, kPushed, kDisabled, kFocus, kStateCount };

    CCtlButton();
    ~CCtlButton() override;

    // Pictures are names in the current UI folder; a null or empty state
    // picture leaves that state showing the normal one. A mask that cannot
    // be read leaves the button rectangular.
    bool Create(const char* normal, const char* hover, const char* pushed, const char* disabled, const char* focus,
                const RECT* rect, const char* mask, CCtlBase* parent, std::int32_t repeat);

    int GetType() const override { return 1; }
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
    void OnNotify(int code, CCtlInput* sender, std::uint32_t param) override;

    // The rectangle, then the mask where there is one.
    bool ButtonHit(float x, float y) const;

    // An effect sound number of 0 to 90; any other plays nothing.
    void SetSound(std::int32_t sound) { m_sound = sound; }
    std::int32_t GetSound() const { return m_sound; }
    void SetTabId(std::int32_t id) { m_tabId = id; }
    std::int32_t GetTabId() const { return m_tabId; }
    void SetAutoRepeat(bool on) { m_autoRepeat = on; }
    // Non-zero shows the focus picture whatever the state.
    void SetFocusShown(std::int32_t focus) { m_focus = focus; }
    bool IsPressed() const { return m_pressed; }
    bool IsHover() const { return m_hover; }
    bool IsRectangular() const { return m_rectangular; }
    const CBitSet& GetMask() const { return m_mask; }
    CEftAnimation* GetStatePicture(State state) const;
    const std::string& GetClassTag() const { return m_classTag; }

protected:
    void OnClick(int code, CCtlBase* sender, std::uint32_t param) { OnNotify(code, sender, param); }
    void PlaySound() const;
    // The left release of a press that began inside.
    bool m_pressed = false;
    bool m_hover = false;
    std::uint32_t m_repeatStamp = 0;

private:
    bool LoadMask(const char* name);

    std::int32_t m_sound = 0;
    std::int32_t m_tabId = -1;
    CEftAnimation* m_states[kStateCount] = {};
    bool m_rectangular = true;
    CBitSet m_mask;
    bool m_autoRepeat = false;
    std::string m_classTag = "CCtlButton";
    std::int32_t m_focus = 0;
};

class CCtl3StateButton : public CCtlButton {
public:
    bool Create3State(const char* normal, const char* hover, const char* pushed, const char* disabled,
                      const char* focus, const RECT* rect, const char* mask, CCtlBase* parent);

    int GetType() const override { return 2; }
    bool HandleInput(const InputEvent& event) override;
    void OnNotify(int code, CCtlInput* sender, std::uint32_t param) override;

    bool IsTicked() const { return m_ticked; }
    void SetTicked(bool ticked) { m_ticked = m_pressed = ticked; }

private:
    bool m_ticked = false;
};

class CCtlComboButton : public CCtlButton {
public:
    // The column: `count` buttons named "<name>_<index>", each the picture's
    // height plus the interval below the one before.
    bool CreateCombo(const char* normal, const char* hover, const char* pushed, const char* disabled,
                     const char* focus, const RECT* rect, const char* mask, CCtlBase* parent);

    int GetType() const override { return 3; }
    // The first shown sub-button that takes the event ends the offer.
    bool HandleInput(const InputEvent& event) override;
    // Shows and enables the first shown-count sub-buttons, hides and
    // disables the rest; the tree's update ticks those it shows.
    void Tick() override;
    void OnNotify(int code, CCtlInput* sender, std::uint32_t param) override;

    void SetCount(std::int32_t count) { m_count = count; }
    void SetShownCount(std::int32_t shown) { m_shownCount = shown; }
    void SetInterval(std::int32_t interval) { m_interval = interval; }
    std::int32_t GetCount() const { return m_count; }
    std::int32_t GetShownCount() const { return m_shownCount; }
    const std::vector<CCtlButton*>& GetSubButtons() const { return m_subButtons; }

protected:
    // The combo offers input to its sub-buttons itself.
    bool PassesInputToChildren() const override { return false; }

private:
    int IndexOf(const CCtlInput* sender) const;
    void OnSubClick(int code, CCtlBase* sender, std::uint32_t param) { OnNotify(code, sender, param); }
    void OnSubDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnSubRightDown(CCtlBase* sender, int value);
    void OnSubHover(CCtlBase* sender, int value);

    std::int32_t m_count = 0;
    std::int32_t m_shownCount = 0;
    std::int32_t m_interval = 0;
    std::vector<CCtlButton*> m_subButtons;
};
