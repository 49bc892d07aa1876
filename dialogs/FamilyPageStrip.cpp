/*
 * Keeps a row of page labels as plain records of number and flags, and copies each record to its
 * control through Apply. Bind attaches the controls and SetUp lays out the first block for a
 * total. Click and Highlight then move the tick and the red mark separately, while Left and Right
 * renumber the row and return the label to click next, which the caller must do itself. Each
 * change goes to the records first, so the row also works with no controls bound.
 */
#include "dialogs/FamilyPageStrip.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "game/ScreenHelpers.h"

CFamilyPageStrip::CFamilyPageStrip(std::int32_t pageSize) : m_pageSize(pageSize)
{
    for (int k = 0; k < kLabels; ++k)
        m_labels[std::size_t(k)].number = k + 1;
}

void CFamilyPageStrip::Bind(const std::string& prefix)
{
    for (int k = 0; k < kLabels; ++k) {
        m_controls[std::size_t(k)] = screen_ui::Find<CCtlLabel>(prefix + std::to_string(k));
        // The old shown flag is read before the record is replaced, so a label without a control
        // keeps it; a found control's own visibility then overrides it.
        m_labels[std::size_t(k)] = SLabel{k + 1, IsShown(k), false, false};
        if (CCtlLabel* label = m_controls[std::size_t(k)])
            m_labels[std::size_t(k)].shown = label->IsVisible();
        Apply(k);
    }
}

int CFamilyPageStrip::IndexOf(const void* control) const
{
    for (int k = 0; k < kLabels; ++k)
        if (control && m_controls[std::size_t(k)] == control)
            return k;
    return -1;
}

void CFamilyPageStrip::SetUp(std::int32_t total)
{
    for (int k = 0; k < kLabels; ++k) {
        SLabel& label = m_labels[std::size_t(k)];
        label.number = k + 1;
        // With 10 entries a page and a total of 25, labels 0 to 2 are shown (0, 10 and 20 are
        // below 25) and label 3 is not. The 64-bit product cannot overflow.
        label.shown = std::int64_t(k) * m_pageSize < total;
        label.checked = label.red = false;
    }
    if (m_labels[0].shown)
        m_labels[0].checked = m_labels[0].red = true;
    for (int k = 0; k < kLabels; ++k)
        Apply(k);
}

std::int32_t CFamilyPageStrip::Click(int k)
{
    if (k < 0 || k >= kLabels)
        return 0;
    for (int j = 0; j < kLabels; ++j) {
        m_labels[std::size_t(j)].checked = j == k;
        Apply(j);
    }
    return m_labels[std::size_t(k)].number;
}

void CFamilyPageStrip::Highlight(int k)
{
    for (int j = 0; j < kLabels; ++j) {
        m_labels[std::size_t(j)].red = j == k;
        Apply(j);
    }
}

int CFamilyPageStrip::Left()
{
    const std::int32_t first = m_labels[0].number;
    // Blocks start at 1, 9, 17 and so on, so a first number below 9 is the first block. From 9 the
    // labels become 1 to 8.
    if (first < 9)
        return -1;
    for (int k = 0; k < kLabels; ++k) {
        m_labels[std::size_t(k)].number = first - kLabels + k;
        m_labels[std::size_t(k)].shown = true;
        Apply(k);
    }
    return kLabels - 1;
}

int CFamilyPageStrip::Right(std::int32_t total)
{
    const std::int32_t last = m_labels[kLabels - 1].number;
    // With last 8, 10 a page and a total of 95, 15 entries remain: label 0 becomes 9, label 1
    // becomes 10, and the loop stops as 15 - 20 is below 1. Labels after that stay hidden with
    // their old numbers.
    const std::int64_t remaining = std::int64_t(total) - std::int64_t(last) * m_pageSize;
    if (remaining < 1)
        return -1;
    for (SLabel& label : m_labels)
        label.shown = false;
    for (int k = 0; k < kLabels; ++k) {
        SLabel& label = m_labels[std::size_t(k)];
        label.number = last + k + 1;
        label.shown = true;
        if (remaining - std::int64_t(k + 1) * m_pageSize < 1)
            break;
    }
    for (int k = 0; k < kLabels; ++k)
        Apply(k);
    return m_labels[0].shown ? 0 : -1;
}

void CFamilyPageStrip::Apply(int k)
{
    CCtlLabel* control = m_controls[std::size_t(k)];
    if (!control)
        return;
    const SLabel& label = m_labels[std::size_t(k)];
    control->SetText(std::to_string(label.number));
    control->SetTextColour(label.red ? kRed : kBlack);
    control->SetVisible(label.shown);
    if (auto* check = dynamic_cast<CCtl3StateButton*>(control))
        check->SetTicked(label.checked);
}
