/*
 * CCtlEdit: the text field of the layouts and of code that builds fields by
 * hand. The box supplies the picture, the rectangle, the visibility and the
 * focus by mouse; its edit engine (CEditCore) does all text work and draws
 * the text over the picture. The newest box's engine is current once it is
 * created; its keys arrive only after a click in it, a Tab or SetFocusEdit
 * makes the box the keyboard-focus input. A click outside the current box
 * gives the keys to the UI manager's hidden default edit. The Enter list
 * fires with (box, 0) when Enter is pressed in the focused box, the
 * text-changed list after each typed character, input-method result and
 * clipboard key.
 *
 * Colours given after creation are stored but do not change the text's
 * drawing: the engine keeps the colours it was given at creation.
 */
#pragma once

#include "2DControl/CtlStatic.h"
#include "2DControl/EditCore.h"

#include <cstdint>
#include <memory>
#include <string>

class CCtlEdit : public CCtlStatic {
public:
    static constexpr std::uint32_t kPassword = CEditCore::kPassword, kUpperCase = CEditCore::kUpperCase,
                                   kLowerCase = CEditCore::kLowerCase, kDigits = CEditCore::kDigits,
                                   kHiddenDefault = CEditCore::kHiddenDefault,
                                   kAlwaysFocus = CEditCore::kAlwaysFocus, kNoIme = CEditCore::kNoIme;

    CCtlEdit();
    ~CCtlEdit() override;

    // The common creation, then the engine over the whole box with the flags,
    // colours and limit set so far; the engine becomes current.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, std::int32_t repeat);
    bool Render(CCtlElement* parent) override;
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
    virtual void SetTextColor(std::uint32_t colour) { m_textColour = colour; }
    virtual void SetBackColor(std::uint32_t colour) { m_backColour = colour; }
    std::uint32_t GetTextColor() const { return m_textColour; }
    std::uint32_t GetBackColor() const { return m_backColour; }

    void AddEditFlags(std::uint32_t flags) { m_editFlags |= flags; }
    std::uint32_t GetEditFlags() const { return m_editFlags; }
    void SetSingleLine(bool on) { m_singleLine = on; }
    bool IsSingleLine() const { return m_singleLine; }
    // Before Create: the most bytes the text may hold.
    void SetLimitText(std::int32_t limit) { m_limitText = limit; }
    std::int32_t GetLimitText() const { return m_limitText; }
    void SetFontHeight(std::int32_t height) { m_fontHeight = height; }
    void SetFontFace(const std::string& face) { m_fontFace = face; }
    void SetBold(bool bold) { m_fontWeight = bold ? 700 : 400; }
    std::int32_t GetFontWeight() const { return m_fontWeight; }

    // Null before Create.
    CEditCore* GetEditCore() const { return m_core.get(); }
    ValueList& GetEnterList() { return m_enter; }
    ControlList& GetTextChangedList() { return m_textChanged; }
    void FireEnter() { m_enter.Fire2(this, 0); }
    void FireTextChanged() { m_textChanged.Fire1(this); }

    // The engine's text output: single line or wrapped by the box's option.
    void DrawEditText(const char* text, std::int32_t length, const RECT* rect, std::uint32_t colour);
    // The same without the text effect, for the caret.
    void DrawEditTextPlain(const char* text, std::int32_t length, const RECT* rect, std::uint32_t colour);

private:
    std::uint32_t m_editFlags = 0;
    std::uint32_t m_textColour = 0xFF000000;
    std::uint32_t m_backColour = 0xFFFFFFFF;
    std::int32_t m_fontHeight = 16;
    std::string m_fontFace;
    std::int32_t m_fontWeight = 400;
    std::int32_t m_limitText = 0;
    bool m_singleLine = true;
    ValueList m_enter;
    ControlList m_textChanged;
    std::unique_ptr<CEditCore> m_core;
};

// The box becomes the keyboard-focus input (none for null) and its engine
// the current one.
void SetFocusEdit(CCtlEdit* box);
