/*
 * Lets the player pick one of the room-mode icons and leaves the result for the owner to read.
 * Initialize builds the screen, looks up the controls, attaches the handlers and then settles on
 * icon 0 at scroll position 0. Clicks and wheel steps end in Select, which marks the icon and
 * copies its row of kIconChoices into the three result bytes. The scroll bar and the wheel end in
 * ScrollTo, which moves the strip and decides which cells are visible. A control missing from the
 * layout stays null and is tested before use, so selecting works without pictures or labels.
 */
#include "dialogs/QuickIntoDlg.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "dialogs/DialogHelpers.h"
#include "game/ScreenHelpers.h"

#include <algorithm>
#include <string>

using screen_ui::Find;

CQuickIntoDlg::CQuickIntoDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CQuickIntoDlg::~CQuickIntoDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CQuickIntoDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;

    m_closeControl = Find("dlg_cancel");
    if (m_closeControl)
        m_closeControl->GetClickList().Add(MakeDelegate(this, &CQuickIntoDlg::OnCancel));
    m_strip = Find("quickinto");
    if (m_strip) {
        // The strip's x in the layout is kept as the place of position 0; ScrollTo always counts
        // from it, so repeated scrolling adds up no error.
        m_origin = std::int32_t(m_strip->m_x);
        m_strip->GetWheelList().Add(MakeDelegate(this, &CQuickIntoDlg::OnStripWheel));
    }
    for (int i = 0; i < kIcons; ++i) {
        const std::size_t at = std::size_t(i);
        const std::string number = std::to_string(i);
        if ((m_icons[at] = Find("check_" + number))) {
            m_icons[at]->GetClickList().Add(MakeDelegate(this, &CQuickIntoDlg::OnIconClick));
            m_icons[at]->GetDoubleClickList().Add(MakeDelegate(this, &CQuickIntoDlg::OnIconDoubleClick));
            m_icons[at]->GetHoverList().Add(MakeDelegate(this, &CQuickIntoDlg::OnIconHover));
        }
        if ((m_cells[at] = Find("dlg_" + number)))
            m_cells[at]->SetVisible(i < kShownIcons);
        if ((m_labels[at] = Find<CCtlLabel>("label" + number)))
            m_labels[at]->SetVisible(false);
        m_pictures[at] = Find<CCtlStatic>("checklabel" + number);
    }
    m_scrollBar = Find<CCtlScrollBar>("checkscroll");
    if (m_scrollBar) {
        m_scrollBar->SetRange(0, kMaxScroll);
        m_scrollBar->m_step = 1;
        // Set before OnScroll is attached, so this call cannot reach the dialog's own handler.
        m_scrollBar->SetPos(m_scrollBar->GetPos());
        m_scrollBar->GetPositionList().Add(MakeDelegate(this, &CQuickIntoDlg::OnScroll));
    }
    // Icon 0 carries the row {kAnyMode, 0, 0}, so the result bytes and the highlight agree from
    // the start.
    Select(0);
    ScrollTo(0);
}

int CQuickIntoDlg::GetSelected() const
{
    const auto it = std::find(m_selected.begin(), m_selected.end(), true);
    return it == m_selected.end() ? -1 : int(it - m_selected.begin());
}

int CQuickIntoDlg::IconOf(const CCtlBase* sender) const
{
    if (!sender)
        return -1;
    const auto it = std::find(m_icons.begin(), m_icons.end(), sender);
    return it == m_icons.end() ? -1 : int(it - m_icons.begin());
}

bool CQuickIntoDlg::IsCellShown(int cell, int position)
{
    // The cell's distance from the first shown one, wrapped into 0 to 7. The extra kIcons is
    // needed because C++ keeps the sign in a remainder: at position 3, cell 1 gives -2, then 6,
    // and is hidden, while cell 5 gives 2 and is shown.
    return ((cell - position) % kIcons + kIcons) % kIcons < kShownIcons;
}

void CQuickIntoDlg::Highlight(int icon, bool on)
{
    CCtlStatic* picture = m_pictures[std::size_t(icon)];
    if (!picture)
        return;
    // The icon pictures are named in the dialog's own folder, whatever
    // layout was built last.
    const CUIFolderScope folder(kPictureFolder);
    // Icon 3 gives "mode3true.an" when lit and "mode3false.an" otherwise. A picture that already
    // has an animation is switched to it; one without gets a new background.
    const std::string name = "mode" + std::to_string(icon) + (on ? "true.an" : "false.an");
    if (CEftAnimation* animation = picture->GetBackground())
        animation->SetAnimation(name);
    else
        picture->SetBackground(name.c_str(), nullptr);
}

void CQuickIntoDlg::Select(int icon)
{
    // Everything is cleared before the new icon is set, which keeps at most one flag true. An
    // index out of range therefore ends with nothing selected, while the result bytes keep their
    // last values.
    for (int m = 0; m < kIcons; ++m) {
        m_selected[std::size_t(m)] = false;
        Highlight(m, false);
        if (CCtlLabel* label = m_labels[std::size_t(m)])
            label->SetVisible(false);
    }
    if (icon < 0 || icon >= kIcons)
        return;
    m_selected[std::size_t(icon)] = true;
    Highlight(icon, true);
    if (CCtlLabel* label = m_labels[std::size_t(icon)])
        label->SetVisible(true);
    const Choice& choice = kIconChoices[std::size_t(icon)];
    m_mode = choice.mode;
    m_subMode = choice.subMode;
    m_third = choice.third;
}

void CQuickIntoDlg::ScrollTo(int position)
{
    m_scrollPos = position;
    // Position 2 puts the strip 140 to the left of its origin.
    if (m_strip)
        m_strip->m_x = float(m_origin - kCellWidth * position);
    for (int i = 0; i < kIcons; ++i)
        if (CCtlBase* cell = m_cells[std::size_t(i)])
            cell->SetVisible(IsCellShown(i, position));
}

void CQuickIntoDlg::ScrollBy(int step)
{
    if (m_scrollBar) {
        // The position is read back from the bar, which may have stopped at the end of its range,
        // so strip and bar agree.
        m_scrollBar->SetPos(m_scrollBar->GetPos() + step);
        ScrollTo(m_scrollBar->GetPos());
    } else {
        ScrollTo(std::clamp(m_scrollPos + step, 0, kMaxScroll));
    }
}

void CQuickIntoDlg::OnCancel(int, CCtlBase*, std::uint32_t) { StartClose(); }

void CQuickIntoDlg::OnIconClick(int, CCtlBase* sender, std::uint32_t)
{
    const int icon = IconOf(sender);
    if (icon >= 0)
        Select(icon);
}

void CQuickIntoDlg::OnIconDoubleClick(CCtlBase* sender, std::uint32_t)
{
    if (IconOf(sender) < 0)
        return;
    // The selection is not touched here: the owner gets the bytes the last Select stored.
    m_chosen = true;
    StartClose();
}

void CQuickIntoDlg::OnIconHover(CCtlBase* sender, int left)
{
    const int icon = IconOf(sender);
    if (icon < 0)
        return;
    // Leaving takes the highlight away only from an icon that is not selected, so the selected one
    // stays lit.
    if (left == 0)
        Highlight(icon, true);
    else if (!m_selected[std::size_t(icon)])
        Highlight(icon, false);
}

void CQuickIntoDlg::OnStripWheel(CCtlBase*, int notches)
{
    const int selected = GetSelected();
    if (selected < 0 || notches == 0)
        return;
    // One icon per event, however many notches it reports. Turning down goes to the next icon,
    // turning up to the previous one, and both ends stop without wrapping.
    const int next = notches < 0 ? selected + 1 : selected - 1;
    if (next < 0 || next >= kIcons)
        return;
    // With icon 3 selected at position 0, a turn down leads to icon 4, which is hidden, so the
    // strip first moves to position 1.
    if (!IsCellShown(next, m_scrollPos))
        ScrollBy(notches < 0 ? 1 : -1);
    Select(next);
}

void CQuickIntoDlg::OnScroll(CCtlBase*, int position) { ScrollTo(std::clamp(position, 0, kMaxScroll)); }
