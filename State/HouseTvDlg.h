/*
 * The television of the player's house: the replays the song screens
 * recorded and the screenshots the game saved, each newest first in pages
 * of 10 rows that wrap, a chosen screenshot shown, a chosen file deleted,
 * and a chosen replay handed to the replay screen.
 *
 * Both folders are read once, when the dialog is built (CHouseTvList: by
 * path, whatever the case of the folder names, never changing the working
 * directory; what cannot be dated is left out). A row leaves the list only
 * once its file is gone from the disk; a file that stays is told to the
 * player and keeps its row. "Play" writes the replay's name into the game
 * settings, sets the play-requested flag and closes; the owner reads the
 * flag once the dialog reports closed and goes to the replay screen. The
 * dialog sends and reads no message.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "State/HouseTvList.h"
#include "System/TextureMgrD3D.h"

#include <cstdint>

class CCtl3StateButton;
class CCtlBase;
class CCtlNumLabel;
class CCtlReportList;

class CHouseTvDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HouseTvDlg.xml";

    CHouseTvDlg();
    ~CHouseTvDlg() override;

    void Show() override {}
    void Hide() override {}
    void Initialize() override;
    void Close() override { StartClose(); }

    // Set by "Play" alone: the replay to watch is in the game settings.
    bool IsPlayRequested() const { return m_playRequested; }

    // Bound to the controls.
    void OnCloseButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnPageType(int code, CCtlBase* sender, std::uint32_t param);
    void OnRowSelected(CCtlBase* sender, int row);
    void OnPageButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnDelete(int code, CCtlBase* sender, std::uint32_t param);
    void OnPlay(int code, CCtlBase* sender, std::uint32_t param);

    // What the tests look at.
    bool IsPhotoPage() const { return m_photoPage; }
    const CHouseTvList& GetReplays() const { return m_replays; }
    const CHouseTvList& GetScreenshots() const { return m_screenshots; }
    TextureHandle GetShownPicture() const { return m_shownPicture; }

private:
    CHouseTvList& Shown() { return m_photoPage ? m_screenshots : m_replays; }
    void SwitchPage(bool photo);
    // The rows of the shown list, its chosen row selected and its page
    // scrolled to.
    void FillRows();
    void ShowPageNumbers();
    void ScrollToPage();
    void ShowChosenPicture();
    void ReleasePicture();

    CHouseTvList m_replays;
    CHouseTvList m_screenshots;
    bool m_photoPage = false;
    bool m_playRequested = false;
    TextureHandle m_shownPicture = 0;

    CCtlReportList* m_list = nullptr;
    CCtlBase* m_delete = nullptr;
    CCtlBase* m_winMovie = nullptr;
    CCtlBase* m_winPhoto = nullptr;
    CCtl3StateButton* m_movie = nullptr;
    CCtl3StateButton* m_photo = nullptr;
    CCtlBase* m_play = nullptr;
    CCtlBase* m_labelPhoto = nullptr;
    CCtlBase* m_pageLeft = nullptr;
    CCtlBase* m_pageRight = nullptr;
    CCtlNumLabel* m_currentPage = nullptr;
    CCtlNumLabel* m_totalPage = nullptr;
};
