/*
 * Connects the controls of the television screen to two file lists, replays and screenshots, of
 * which Shown() picks one by m_photoPage. The row handlers copy the row selected in the list
 * control into a file list and then act on its chosen entry, so control and list have to agree on
 * row numbers. Initialize must bind the controls and read both lists before its closing
 * SwitchPage, which fills the rows and page numbers. The dialog holds one screenshot texture at a
 * time in m_shownPicture, and ReleasePicture is the place that gives it back.
 */
#include "State/HouseTvDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "dialogs/DialogHelpers.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

#include <string>

using screen_ui::Find;

namespace {

constexpr int kCloseOnlyBox = 1;

void SetChecked(CCtl3StateButton* button, bool checked)
{
    if (button)
        button->SetTicked(checked);
}

void SetNumber(CCtlNumLabel* label, std::int32_t value)
{
    if (label)
        label->SetNumber(value);
}

} // namespace

CHouseTvDlg::CHouseTvDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

// The picture may still be held here, even when the replays were shown last. The screen is closed
// only after an Initialize, since that is where CreateModalScreen opened it.
CHouseTvDlg::~CHouseTvDlg()
{
    ReleasePicture();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

void CHouseTvDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    // Returns what was found, null included, so a member may stay null when the layout lacks its
    // control.
    const auto click = [this](const std::string& name, void (CHouseTvDlg::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    m_closeControl = click("CloseDlg", &CHouseTvDlg::OnCloseButton);
    m_list = Find<CCtlReportList>("TvList");
    if (m_list)
        m_list->GetSelectList().Add(MakeDelegate(this, &CHouseTvDlg::OnRowSelected));
    m_delete = click("Delete", &CHouseTvDlg::OnDelete);
    m_winMovie = Find("WinMovie");
    m_winPhoto = Find("WinPhoto");
    m_movie = Find<CCtl3StateButton>("Movie");
    m_photo = Find<CCtl3StateButton>("Photo");
    // Both buttons were already found above with the type SetChecked needs, so the result of the
    // binding is dropped.
    click("Movie", &CHouseTvDlg::OnPageType);
    click("Photo", &CHouseTvDlg::OnPageType);
    m_play = click("Play", &CHouseTvDlg::OnPlay);
    m_labelPhoto = Find("LabelPhoto");
    // A screenshot is the size of the screen: it is scaled into the label.
    if (m_labelPhoto)
        m_labelPhoto->m_stretch = true;
    m_pageLeft = click("PageLeft", &CHouseTvDlg::OnPageButton);
    m_pageRight = click("PageRight", &CHouseTvDlg::OnPageButton);
    m_currentPage = Find<CCtlNumLabel>("CurrentPage");
    m_totalPage = Find<CCtlNumLabel>("TotalPage");

    m_playRequested = false;
    m_replays = CHouseTvList::ReadReplays();
    m_screenshots = CHouseTvList::ReadScreenshots();
    screen_ui::Show(m_labelPhoto, false);
    SwitchPage(false);
}

void CHouseTvDlg::OnCloseButton(int, CCtlBase*, std::uint32_t) { StartClose(); }

// ShowChosenPage comes before FillRows because FillRows scrolls to the list's current page: with
// row 23 chosen, counted from 0, the tab opens on page 3 even if the player had paged elsewhere
// before leaving it. Going to the replays keeps the screenshot's texture until the next
// ShowChosenPicture or the destructor releases it.
void CHouseTvDlg::SwitchPage(bool photo)
{
    m_photoPage = photo;
    SetChecked(m_movie, !photo);
    SetChecked(m_photo, photo);
    Shown().ShowChosenPage();
    FillRows();
    screen_ui::Show(m_play, true);
    screen_ui::Enable(m_play, !photo);
    screen_ui::Show(m_winMovie, !photo);
    screen_ui::Show(m_winPhoto, photo);
    if (photo)
        ShowChosenPicture();
}

void CHouseTvDlg::OnPageType(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender)
        return;
    if (sender == m_movie)
        SwitchPage(false);
    else if (sender == m_photo)
        SwitchPage(true);
}

// Adds the rows in entry order, because the handlers pass a row number straight to Select as an
// entry index. The number column counts from 1, so row 0 reads "1".
void CHouseTvDlg::FillRows()
{
    const CHouseTvList& list = Shown();
    if (m_list) {
        m_list->Clear();
        const auto& columns = m_list->GetColumns();
        const auto& entries = list.Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string number = std::to_string(i + 1);
            const std::int32_t row = m_list->AddItem(number.c_str());
            if (row < 0)
                continue;
            const std::string cells[2] = {number, entries[i].DateText()};
            // A layout with fewer than two columns gets only the cells it has columns for, since
            // each cell takes its font from its column.
            for (std::size_t column = 0; column < 2 && column < columns.size(); ++column)
                m_list->SetItemText(row, std::int32_t(column), cells[column].c_str(), columns[column].font, 0);
        }
        m_list->UpdateScrollRange();
        m_list->ClearSelection();
        if (list.Selected() >= 0)
            m_list->SelectItem(list.Selected());
    }
    ScrollToPage();
    ShowPageNumbers();
}

void CHouseTvDlg::ShowPageNumbers()
{
    SetNumber(m_currentPage, Shown().Page());
    SetNumber(m_totalPage, Shown().Pages());
}

void CHouseTvDlg::ScrollToPage()
{
    if (m_list)
        m_list->SetTopIndex(Shown().FirstVisibleRow());
}

// The row is asked from the control, not taken from the argument. Selecting changes the chosen
// entry but not the page.
void CHouseTvDlg::OnRowSelected(CCtlBase*, int)
{
    const std::int32_t row = m_list ? m_list->GetSelectedIndex() : -1;
    if (row < 0)
        return;
    Shown().Select(row);
    if (m_photoPage)
        ShowChosenPicture();
}

void CHouseTvDlg::ReleasePicture()
{
    if (m_shownPicture)
        if (CTextureMgr* textures = CTextureMgr::GetInstance())
            textures->Release(m_shownPicture);
    // With the handle at 0 a second call does nothing, so callers need not know whether a picture
    // is held.
    m_shownPicture = 0;
}

void CHouseTvDlg::ShowChosenPicture()
{
    ReleasePicture();
    const std::string path = m_screenshots.ChosenPath();
    // No path means that no screenshot is chosen. The label must drop its picture, whose texture
    // was released just above.
    if (path.empty()) {
        screen_ui::SetPicture(m_labelPhoto, 0);
        screen_ui::Show(m_labelPhoto, false);
        return;
    }
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        // The screenshot is a loose file beside the installation.
        const std::string archive = GetArcFolder();
        // The copy above is what puts the folder back after the load; when none was set, there is
        // nothing to restore.
        ClearArcFolder();
        m_shownPicture = textures->Load(path, 1, true, false);
        if (!archive.empty())
            SetArcFolder(archive);
    }
    screen_ui::SetPicture(m_labelPhoto, m_shownPicture);
    screen_ui::Show(m_labelPhoto, true);
}

// Paging moves the view and not the chosen entry or its picture. The number of pages cannot change
// here, so only the current one is written.
void CHouseTvDlg::OnPageButton(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender)
        return;
    if (sender == m_pageRight)
        Shown().NextPage();
    else if (sender == m_pageLeft)
        Shown().PreviousPage();
    else
        return;
    ScrollToPage();
    SetNumber(m_currentPage, Shown().Page());
}

void CHouseTvDlg::OnDelete(int, CCtlBase*, std::uint32_t)
{
    const std::int32_t row = m_list ? m_list->GetSelectedIndex() : -1;
    if (row < 0)
        return;
    CHouseTvList& list = Shown();
    list.Select(row);
    // The texture is released before its file is removed, so a failed delete has to load the
    // picture again.
    if (m_photoPage)
        ReleasePicture();
    const CHouseTvList::EDeleteResult result = list.DeleteChosen();
    if (result == CHouseTvList::kNotDeleted) {
        screen_ui::ShowBox(kCloseOnlyBox, gbk::FromUtf8("删除失败"));
        if (m_photoPage)
            ShowChosenPicture();
        return;
    }
    // A file deleted now and one already gone both continue below, as the entry has left the list
    // either way.
    if (result == CHouseTvList::kNothingChosen)
        return;
    // The page stays where it was unless the list no longer reaches it.
    FillRows();
    if (m_photoPage)
        ShowChosenPicture();
}

void CHouseTvDlg::OnPlay(int, CCtlBase*, std::uint32_t)
{
    const std::int32_t row = m_list ? m_list->GetSelectedIndex() : -1;
    // On the photo page the row counts screenshots and would pick an unrelated replay.
    if (row < 0 || m_photoPage)
        return;
    m_replays.Select(row);
    const TvFileEntry* chosen = m_replays.Chosen();
    if (!chosen)
        return;
    // Only the file name is stored, without its folder. Name and flag are set before StartClose,
    // as the owner acts on them once the dialog has closed.
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_replayName = chosen->name;
    m_playRequested = true;
    StartClose();
}
