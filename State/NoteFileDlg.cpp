/*
 * Runs a dialog that lists the chart files of one folder and records which one the user picks.
 * Initialize loads the pictures, creates the layout, fills the list and connects the controls. The
 * open button and a double click both go through Choose, which stores the path in m_choice and
 * starts the close; cancelling closes with m_choice empty. The destructor closes the dialog screen
 * and then unloads the pictures.
 */
#include "State/NoteFileDlg.h"

#if TARNWICK_DEV_SCREENS

#include "2DControl/CtlListCtrl.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/Directory.h"
#include "System/UIPicMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <algorithm>

namespace {

constexpr const char* kExtension = ".gn";
constexpr const char* kPictureFolder = "NoteFileDlg\\";

bool IsChartName(const std::string& name)
{
    const std::string lower = gbk::ToLowerAscii(name);
    // The length must exceed 3, so a file named just ".gn" is not a chart.
    return lower.size() > 3 && lower.compare(lower.size() - 3, 3, kExtension) == 0;
}

} // namespace

CNoteFileDlg::CNoteFileDlg() { m_enabled[kFade] = true; }

CNoteFileDlg::~CNoteFileDlg()
{
    m_list = nullptr;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
    // Unloads only what Initialize loaded; a dialog destroyed without that step leaves the
    // pictures alone.
    if (m_picturesLoaded)
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
            pictures->UnloadPics(kPictureFolder);
}

std::vector<std::string> CNoteFileDlg::ListCharts(const std::string& folder)
{
    std::vector<std::string> names;
    const auto onDisk = ResolveDiskName(folder);
    // A folder that cannot be resolved gives an empty list, not an error.
    if (!onDisk)
        return names;
    for (const std::string& file : platform::ListFiles(*onDisk)) {
        const std::string name = gbk::FromUtf8(file);
        if (IsChartName(name))
            names.push_back(name);
    }
    // Sorts without regard to ASCII case, so "a.gn" comes before "B.gn". Names that differ only in
    // case are ordered by their bytes, which keeps the result the same whatever order the disk
    // lists them in.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = gbk::ToLowerAscii(a), lb = gbk::ToLowerAscii(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

void CNoteFileDlg::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(kPictureFolder);
        m_picturesLoaded = true;
    }
    // The archive folder is shared with the caller, so it is saved here and put back once the
    // layout is created.
    const std::string callers = GetArcFolder();
    SetArcFolder("Datas\\UI.bin");
    ui->CreateDialogScreen(kLayout, true);
    SetArcFolder(callers);
    m_closed = false;
    m_files = ListCharts(kFolder);
    m_list = screen_ui::Find<CCtlListCtrl>("NoteFile-List");
    if (m_list) {
        // Rows are added in the order of m_files, because Choose uses the row number as an index
        // into it. Sorting or filtering one without the other would open the wrong file.
        for (const std::string& file : m_files)
            m_list->AddItemAndRefresh(file.c_str());
        m_list->UpdateScrollRange();
        m_list->GetRowDoubleClickList().Add(MakeDelegate(this, &CNoteFileDlg::OnRowDoubleClick));
    }
    if (CCtlBase* open = screen_ui::Find("NoteFile-Open"))
        open->GetClickList().Add(MakeDelegate(this, &CNoteFileDlg::OnOpen));
    m_closeControl = screen_ui::Find("NoteFile-Cancel");
    if (m_closeControl)
        m_closeControl->GetClickList().Add(MakeDelegate(this, &CNoteFileDlg::OnCancel));
}

void CNoteFileDlg::Choose(int row)
{
    // As a file dialog that takes only existing files, nothing chosen
    // leaves it open.
    if (row < 0 || std::size_t(row) >= m_files.size())
        return;
    m_choice = std::string(kFolder) + "\\" + m_files[std::size_t(row)];
    StartClose();
}

// A missing list gives -1, which Choose ignores like an empty selection.
void CNoteFileDlg::OnOpen(int, CCtlBase*, std::uint32_t) { Choose(m_list ? m_list->GetSelectedIndex() : -1); }

void CNoteFileDlg::OnCancel(int, CCtlBase*, std::uint32_t)
{
    // Drops any earlier choice, so that an empty m_choice tells of a cancel.
    m_choice.clear();
    StartClose();
}

void CNoteFileDlg::OnRowDoubleClick(CCtlBase*, int row) { Choose(row); }

#endif // TARNWICK_DEV_SCREENS
