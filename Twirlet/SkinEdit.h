/*
 * The one-line edit of the skinned dialogs. Its text is GBK with a limit in
 * bytes: typed, pasted or set text is cut to what still fits, between
 * characters, so the text never outgrows the buffer it is later copied into.
 * The caret moves by whole characters. A password edit draws one '*' per
 * character, takes no input-method composition, and overwrites its bytes
 * when cleared, replaced or destroyed.
 */
#pragma once

#include "Twirlet/SkinWindow.h"

#include <cstddef>
#include <string>
#include <vector>

class CSkinEdit : public CSkinControl {
public:
    static constexpr int kTextPixels = 12;

    CSkinEdit() = default;
    ~CSkinEdit() override;

    void SetLimit(std::size_t maxBytes);
    std::size_t GetLimit() const { return m_limit; }
    void SetPassword(bool password);
    bool IsPassword() const { return m_password; }
    void SetColours(std::uint32_t fieldArgb, std::uint32_t textArgb);

    // Cut to the limit; the caret goes to the end.
    void SetText(const std::string& gbk);
    const std::string& GetText() const { return m_text; }
    void Clear();
    std::size_t Caret() const { return m_caret; }
    // Inserts at the caret as much of the text as fits.
    void Insert(const std::string& gbk);
    void Paste();

    bool TakesFocus() const override { return true; }
    void OnFocus(bool focused) override;
    void Paint(platform::Canvas& canvas) override;
    void OnMouseDown(int x, int y, int clicks) override;
    bool OnKey(bool down, std::uint32_t virtualKey, int modifiers) override;
    void OnText(const std::string& gbk) override;

private:
    void Wipe();
    std::string Shown() const;
    std::size_t ShownOffset(std::size_t bytePos) const;

    std::string m_text;
    std::size_t m_limit = 255;
    std::size_t m_caret = 0;
    bool m_password = false;
    bool m_focused = false;
    int m_scroll = 0;
    std::uint32_t m_field = 0xFFFFFFFFu, m_textColour = 0xFF000000u;
    // The caret positions (bytes) and their x at the last paint, for a click.
    std::vector<std::pair<std::size_t, int>> m_stops;
};
