/*
 * The music player of the player's house: five tabs of songs (the server
 * configuration's song list, its new, hot and recommended songs, and the
 * favourites the server keeps), four rows a page, each row with its song's
 * details, a play or stop button and a button that opens the operator's
 * page for sending the song to a phone.
 *
 * One song plays at a time, looping, on the dialog's own sound; while it
 * plays the background music is paused, through tab changes too, and it
 * resumes on a stop and when the dialog is deleted. A song whose music is
 * not in the music folder has no play button, and a file name that leaves
 * no room for ".ogg" in the song file buffer is not played. The favourites
 * arrive with 3020 and are shown once their tab is selected again; until
 * then the rows shown keep playing the songs they show.
 *
 * A 2070 (key material for the deciphering player) is taken only while a
 * song this dialog started waits for it, and only with at least one record;
 * the dialog opens no box of its own, so it closes none. The phone button
 * fades out and asks for the web page screen once the fade is done. The
 * owner ticks the dialog, hands it every message with the read position at
 * the payload and deletes it once it reports closed.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "System/TextureMgrD3D.h"
#include "sound/SoundPlayer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCtl3StateButton;
class CCtlBase;
class CCtlLabel;
class CMsg;

class CHousePlayerDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HousePlayerDlg.xml";
    static constexpr int kTabs = 5, kRows = 4;
    enum Tab { kTabAll = 0, kTabRecent = 1, kTabHot = 2, kTabRecommended = 3, kTabFavourite = 4 };
    static constexpr std::uint8_t kPhoneWebPage = 8;
    static constexpr std::uint32_t kFadeMs = 1000;
    // The song file buffer with its terminating NUL.
    static constexpr std::size_t kSongFileSize = 32;

    // One tab's songs: the values CSongMgr::GetSong takes, the first value
    // of the page shown, and pages counted from 1 (0 for an empty list).
    struct SongList {
        std::vector<std::int32_t> values;
        std::int32_t count = 0, first = 0, pages = 0, page = 0;

        void Reset(std::vector<std::int32_t> songs);
        // Rows on the page shown: 4 before the last page, the rest on it,
        // none for an empty list or a page past the end.
        std::int32_t RowsShown() const;
    };

    CHousePlayerDlg();
    ~CHousePlayerDlg() override;

    void Show() override {}
    void Hide() override {}
    void Initialize() override;
    void Update() override;
    void Close() override { StartClose(); }

    // 2070 and 3020; other ids are ignored.
    void OnMessage(CMsg& message);

    // Bound to the controls.
    void OnCloseButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnPageButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnTabButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnPlayButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnStopButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnMobileButton(int code, CCtlBase* sender, std::uint32_t param);

    // What the tests look at.
    int GetTab() const { return m_tab; }
    const SongList& GetList(int tab) const { return m_lists[std::size_t(tab)]; }
    bool IsPlaying() const { return m_playing; }
    std::int32_t GetPlayingIndex() const { return m_playingIndex; }
    std::int32_t GetCurrentSong() const { return m_currentSong; }
    std::string GetSongFile() const { return m_songFile.data(); }
    bool IsSwitchPending() const { return m_switchPending; }
    bool IsAwaitingSongInfo() const { return m_awaitingSongInfo; }
    const CSoundPlayer& GetSound() const { return m_sound; }

private:
    struct Row {
        CCtlBase* frame = nullptr;
        CCtlLabel* name = nullptr;
        CCtlLabel* level = nullptr;
        CCtlLabel* artist = nullptr;
        CCtlLabel* maker = nullptr;
        CCtlLabel* notes = nullptr;
        CCtlLabel* length = nullptr;
        CCtlBase* picture = nullptr;
        CCtlBase* play = nullptr;
        CCtlBase* stop = nullptr;
        CCtlBase* mobile = nullptr;
        CCtlBase* markNew = nullptr;
        CCtlBase* markHot = nullptr;
        CCtlBase* markRecommended = nullptr;
    };

    void Bind();
    void MakeLists();
    SongList& Current() { return m_lists[std::size_t(m_tab)]; }
    void ShowPageNumbers();
    void ClearRows();
    void FillPage();
    // The row of `sender` among `control` of the four rows, -1 for none.
    int RowOf(const CCtlBase* sender, CCtlBase* Row::*control) const;
    // The value of row `row` on the page shown, -1 when the row is empty.
    std::int32_t ValueAt(int row);
    // The dialog's sound stopped; the background music stays as it is.
    void StopSong();

    std::array<SongList, kTabs> m_lists;
    // Favourites that arrived while their tab was shown.
    std::vector<std::int32_t> m_receivedFavourites;
    bool m_favouritesReceived = false;
    int m_tab = kTabAll;
    bool m_playing = false;
    std::int32_t m_playingIndex = -1;
    std::int32_t m_currentSong = -1;
    std::array<char, kSongFileSize> m_songFile{};
    bool m_awaitingSongInfo = false;
    CSoundPlayer m_sound;
    bool m_switchPending = false;
    std::int32_t m_switchTarget = -1;
    std::array<TextureHandle, kRows> m_rowPictures{};
    std::array<TextureHandle, kRows> m_layoutPictures{};

    std::array<CCtl3StateButton*, kTabs> m_tabButtons{};
    std::array<Row, kRows> m_rows{};
    CCtlBase* m_pageUp = nullptr;
    CCtlBase* m_pageDown = nullptr;
    CCtlLabel* m_currentPage = nullptr;
    CCtlLabel* m_totalPage = nullptr;
};
