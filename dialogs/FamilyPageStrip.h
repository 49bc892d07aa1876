/*
 * The page strip of the family window's lists: eight numbered page labels
 * and a left and a right button over a list of `pageSize` entries a page.
 * The strip keeps each label's number, whether it is shown and checked,
 * and whether it stands out in red, and shows that on its controls
 * (labels without controls are kept all the same, so the strip can be
 * reasoned about on its own).
 *
 * Left and Right move the labels by a block of eight pages and answer the
 * label the owner is to click next (-1: none); a click checks the label and
 * answers its page. What a page shows, and which label stands out, is the
 * owner's: it calls Highlight.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CCtlLabel;

class CFamilyPageStrip {
public:
    static constexpr int kLabels = 8;
    static constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000;

    struct SLabel {
        std::int32_t number = 0;
        bool shown = true;
        bool checked = false;
        bool red = false;
    };

    explicit CFamilyPageStrip(std::int32_t pageSize);

    // The labels "<prefix>0" to "<prefix>7" of the built layout, numbered
    // 1 to 8.
    void Bind(const std::string& prefix);
    // The label index of a control of the strip; -1 for any other.
    int IndexOf(const void* control) const;

    // Numbered 1 to 8, label k shown while k pages hold fewer than `total`
    // entries, all black and unchecked, then the first checked and red
    // when it is shown.
    void SetUp(std::int32_t total);
    // Label k checked alone; its page number (0 for no label).
    std::int32_t Click(int k);
    // All black, label k red (none for -1).
    void Highlight(int k);
    // The label to click after a step to the block before or after; -1 when
    // there is no such block. Right counts the pages `total` entries fill.
    int Left();
    int Right(std::int32_t total);

    const SLabel& Label(int k) const { return m_labels[std::size_t(k)]; }
    std::int32_t PageSize() const { return m_pageSize; }
    bool IsShown(int k) const { return m_labels[std::size_t(k)].shown; }

private:
    void Apply(int k);

    std::int32_t m_pageSize;
    std::array<SLabel, kLabels> m_labels{};
    std::array<CCtlLabel*, kLabels> m_controls{};
};
