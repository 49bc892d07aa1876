/*
 * The chart test's file chooser, "Open Sound File": the ".gn" files of the
 * installation's music folder in one list, by name without regard to case,
 * with an open and a cancel button. A row's double click opens it as the
 * open button opens the selected row, and the open button does nothing
 * while no row is selected; cancel and Escape close the chooser with no
 * file chosen. The files are
 * listed when the chooser is built; the owner reads the choice once the
 * chooser reports closed, and deletes it.
 */
#pragma once

#include "2DControl/DlgBase.h"

#include <cstdint>
#include <string>
#include <vector>

class CCtlListCtrl;

class CNoteFileDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "NoteFileDlg\\NoteFileDlg.xml";
    static constexpr const char* kFolder = "music";

    CNoteFileDlg();
    ~CNoteFileDlg() override;

    void Initialize() override;

    // The ".gn" files of a folder of the installation, sorted; names as the
    // program spells them (GBK).
    static std::vector<std::string> ListCharts(const std::string& folder);

    // The chosen file's name in the program's spelling ("music\" and the
    // file), empty when none was chosen.
    const std::string& GetChoice() const { return m_choice; }
    const std::vector<std::string>& GetFiles() const { return m_files; }

    void OnOpen(int code, CCtlBase* sender, std::uint32_t param);
    void OnCancel(int code, CCtlBase* sender, std::uint32_t param);
    void OnRowDoubleClick(CCtlBase* sender, int row);

private:
    void Choose(int row);

    CCtlListCtrl* m_list = nullptr;
    std::vector<std::string> m_files;
    std::string m_choice;
    bool m_picturesLoaded = false;
};
