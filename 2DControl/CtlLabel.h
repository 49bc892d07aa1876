/*
 * CCtlLabel: a common control that draws a text in one font, placed with the
 * DrawText flags (centred on one line unless told otherwise). The text can
 * blink, run through rainbow colours or scroll as a marquee, one step every
 * 250 ms of the frame timer. With expressions on, emote commands in the text
 * become small animated icons (24 by 24, from the folder "Expressions\") in
 * the text flow and the text is wrapped to the label's width: every line
 * holds at least one character or emote, an emote never splits, and each
 * new text replaces the lines and icons of the former one. A label never
 * takes an input event, so a control under it still gets the click.
 */
#pragma once

#include "2DControl/CtlStatic.h"

#include <cstdint>
#include <string>
#include <vector>

struct SEmoteMark;

class CCtlLabel : public CCtlStatic {
public:
    // Display modes.
    static constexpr std::uint8_t kPlain = 0, kBlink = 3, kRainbow = 4, kMarquee = 5;

    CCtlLabel();
    ~CCtlLabel() override;

    // Resolves the font from the face, height, weight and italic flag set
    // so far, then creates the common control.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, std::int32_t repeat);
    // Bold: the weight becomes 700 and the font is resolved again.
    void UpdateFont();
    void SetText(const std::string& text);
    void SetNumber(std::int32_t number);
    // The display mode; the marquee first pads the text with blanks to the
    // label's width.
    void SetAlign(std::uint8_t mode);

    bool Render(CCtlElement* parent) override;
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
    CCtlLabel* GetTextLabel() override { return this; }

    // The font description, used by Create and UpdateFont.
    void SetFace(const std::string& face) { m_face = face; }
    void SetFontHeight(std::int32_t height) { m_height = height; }
    void SetItalic(bool italic) { m_italic = italic; }
    void SetFont(std::uint32_t font) { m_font = font; }
    std::uint32_t GetFont() const { return m_font; }
    std::int32_t GetWeight() const { return m_weight; }
    void SetTextColour(std::uint32_t colour) { m_textColour = colour; }
    std::uint32_t GetTextColour() const { return m_textColour; }
    // DrawText flags for the horizontal and vertical placement and the line
    // handling.
    void SetFormat(std::int32_t horizontal, std::int32_t vertical, std::int32_t line);
    // Takes effect with the next SetText.
    void SetExpressions(bool on) { m_expressions = on; }
    bool HasExpressions() const { return m_expressions; }
    // With expressions on, a line ends after a blank rather than inside a
    // word of Latin letters, unless the word alone is wider than the label.
    // Takes effect with the next SetText.
    void SetWordWrap(bool on) { m_wordWrap = on; }

    const std::string& GetText() const { return m_text; }
    std::int32_t GetHorizontalFormat() const { return m_horizontalFormat; }
    std::int32_t GetVerticalFormat() const { return m_verticalFormat; }
    std::int32_t GetLineFormat() const { return m_lineFormat; }
    const std::string& GetFace() const { return m_face; }
    std::int32_t GetFontHeight() const { return m_height; }
    bool IsItalic() const { return m_italic; }
    std::uint8_t GetDisplayMode() const { return m_displayMode; }
    const std::vector<std::string>& GetLines() const { return m_lines; }
    const std::vector<SEmoteMark*>& GetEmoteMarks() const { return m_marks; }

private:
    void ClearLines();
    // Splits the text into lines of the label's width with its emotes.
    void WrapWithEmotes(const std::string& text);
    std::int32_t Measure(const char* text, std::size_t length) const;
    void StepDisplayMode();

    std::string m_text;
    std::uint32_t m_font = 0;
    std::string m_face = "SimSun";
    std::uint32_t m_textColour = 0xFF000000;
    std::int32_t m_height = 12;
    std::int32_t m_weight = 400;
    bool m_italic = false;
    std::int32_t m_horizontalFormat = 1;
    std::int32_t m_verticalFormat = 4;
    std::int32_t m_lineFormat = 0x20;
    std::uint8_t m_displayMode = kPlain;
    std::uint32_t m_effectStamp = 0;
    std::int32_t m_effectStep = 0;
    bool m_expressions = false;
    bool m_wordWrap = false;
    std::vector<SEmoteMark*> m_marks;
    std::vector<std::string> m_lines;
    // The byte offset in the text where each line starts.
    std::vector<std::size_t> m_lineStarts;
};
