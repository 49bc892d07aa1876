/*
 * CCtlTextList: the chat box. Each added message becomes one or more lines
 * no wider than column 0, cut before the word, double-byte character or
 * emote that crossed the width; every line takes at least one character or
 * emote, so any width makes progress, and a lead byte at the very end of a
 * text is one character of its own. With expressions on, emote commands
 * become 24-pixel animated icons in the text flow, and a line holding one is
 * 24 pixels tall instead of the line height.
 *
 * The list scrolls by pixels: the top index is the number of pixels of
 * lines above the view. Adding a message moves the bar to its end, so the
 * view follows the newest line at the bar's next tick; while everything fits
 * the bar reports nothing and the offset stays. Owners that change lines
 * through the base operations call UpdateScrollRange afterwards. A text list
 * made from a layout needs its column width.
 */
#pragma once

#include "2DControl/CtlListCtrl.h"

#include <cstdint>

class CCtlTextList : public CCtlListCtrl {
public:
    CCtlTextList();

    // The index of the first line added.
    std::int32_t AddText(const char* text, std::uint32_t font);

    std::int32_t RowAt(std::int32_t x, std::int32_t y) override;
    void SetTopIndex(std::int32_t offset) override;
    void SetCellFont(std::int32_t, std::int32_t, std::uint32_t) override {}
    void UpdateScrollRange() override;
    bool AllocColumns(std::uint32_t count) override;

    bool Render(CCtlElement* parent) override;
    bool HandleInput(const InputEvent& event) override;
    // Runs the icons of every line, shown or not.
    void Tick() override;

    bool DefineColumn(const SLayoutNode& element);
    // Makes sure of a bar after the children.
    bool ReadChildren(const SLayoutNode* element);
    // A layout error when there is no column 0 with a width.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element);

    void SetRowsRect(const RECT& rect) { m_rowsRect = rect; }
    void SetLineHeight(std::uint32_t height) { m_lineHeight = height; }
    std::uint32_t GetLineHeight() const { return m_lineHeight; }
    std::uint32_t LineHeight(const Row& row) const;
    std::int64_t TotalHeight() const;
    std::uint32_t GetVisibleHeight() const { return m_visibleHeight; }
    void SetExpressions(bool on) { m_expressions = on; }
    void SetHoverSelect(bool on) { m_hoverSelect = on; }
    std::uint32_t GetFont() const { return m_font; }

private:
    std::int32_t Measure(std::uint32_t font, const char* text, std::size_t length) const;

    bool m_hoverSelect = false;
    std::uint32_t m_lineHeight = 16;
    std::uint32_t m_visibleHeight = 0;
    bool m_expressions = false;
    std::uint32_t m_font = 0;
};
