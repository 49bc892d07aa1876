/*
 * The host's song choice of a waiting room: the next song (or a random
 * song by difficulty class) and the room's rules, game mode, dance
 * formation, stage scene and onlooker limit. Everything is read from the
 * room state, the channel's song group of the server configuration and the
 * song list when the dialog is made; until OK only the dialog's own values
 * change. OK writes them into the room state and sends them all, changed or
 * not, and closes without waiting: the server's broadcasts are the
 * authority. "close", "cancel" and Escape send nothing.
 *
 * The song list half: six tabs (the group's songs, the random difficulty
 * classes, the play list kept on the server, the new, hot and recommended
 * songs of the group), nine rows a page, the group's lists shown last entry
 * first; the selected song's details, and its preview from "music\exper\"
 * once it has stayed selected for a second. A right click on a row offers
 * to add the song to the play list or, on the play list, to remove it; the
 * list is asked for again after every accepted change.
 *
 * The owning screen ticks the dialog, hands it every received message and
 * deletes it once it reports closed.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "System/TextureMgrD3D.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCtlBase;
class CCtlLabel;
class CCtlPopMenu;
class CCtlScrollBar;
class CCtlStatic;
class CEftCircumgyrate;
class CMsg;
class CSoundPlayer;

class CMusicSelDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "RoomDlg\\MusicSelDlg.xml";
    static constexpr const char* kPopLayout = "RoomDlg\\MusicPop.xml";
    static constexpr int kTabs = 6, kRows = 9, kGameModes = 7, kFormations = 3, kMaxLookers = 10;
    enum Tab { kTabAll = 0, kTabRandom = 1, kTabPlayList = 2, kTabNew = 3, kTabHot = 4, kTabRecommended = 5 };
    // The speed a chosen song is sent with (a factor of 2.5).
    static constexpr std::uint8_t kChosenSongSpeed = 3;
    static constexpr std::uint32_t kPreviewDelayMs = 1000;

    CMusicSelDlg();
    ~CMusicSelDlg() override;

    void Initialize() override;
    void Update() override;
    void Close() override { StartClose(); }

    // 3016, 3018 and 3020; other messages are not the dialog's.
    void OnMessage(CMsg& message);

    // What the dialog holds now, as OK would apply it.
    int GetGameMode() const { return m_gameMode; }
    std::int32_t GetSceneId() const { return m_sceneId; }
    bool IsRandomScene() const { return m_randomScene != 0; }
    std::int32_t GetFormation() const { return m_formation; }
    bool IsRandomFormation() const { return m_randomFormation != 0; }
    std::int32_t GetLookerLimit() const { return m_lookerLimit; }
    int GetTab() const { return m_tab; }
    std::int32_t GetPageStart() const { return m_pageStart; }
    std::int32_t GetRow() const { return m_row; }
    std::int32_t GetSelectedEntry() const { return m_selected; }
    std::uint8_t GetDifficulty() const { return m_difficulty; }
    const std::vector<std::int32_t>& GetPlayList() const { return m_playList; }
    bool IsPreviewPending() const { return m_previewStart >= 0; }
    const std::wstring& GetPreviewPath() const { return m_previewPath; }
    // The preview has been started since the dialog opened (it may have
    // failed to find its file).
    int GetPreviewsStarted() const { return m_previewsStarted; }
    // The preview's sound is playing now.
    bool IsPreviewPlaying() const;

    void ApplySettings(int code, CCtlBase* sender, std::uint32_t param);
    void OnCancel(int code, CCtlBase* sender, std::uint32_t param);
    void OnGameMode(int code, CCtlBase* sender, std::uint32_t param);
    void OnFormation(int code, CCtlBase* sender, std::uint32_t param);
    void OnScene(int code, CCtlBase* sender, std::uint32_t param);
    void OnLookers(int code, CCtlBase* sender, std::uint32_t param);
    void OnTab(int code, CCtlBase* sender, std::uint32_t param);
    void OnRow(int code, CCtlBase* sender, std::uint32_t param);
    void OnRowRight(CCtlBase* sender, int param);
    void OnWheel(CCtlBase* sender, int notches);
    void OnPage(int code, CCtlBase* sender, std::uint32_t param);
    void OnDifficulty(int code, CCtlBase* sender, std::uint32_t param);
    void OnPopAdd(int code, CCtlBase* sender, std::uint32_t param);
    void OnPopDel(int code, CCtlBase* sender, std::uint32_t param);

private:
    // Settings.
    void InitSettings();
    void ShowGameMode();
    void ShowFormation();
    void ShowScene();
    void EnterPk();
    void LeavePk();
    std::uint32_t RandomSceneWeight() const;

    // Song list.
    void InitSongList();
    void FillSongList(std::uint8_t difficulty, std::int32_t pageStart);
    void SelectSong(std::int32_t entry);
    void SelectTab(int tab);
    void ClickRow(int row);
    void ShowPageLabel();
    void ShowRandomRows();
    void ShowSongRow(int row, std::int32_t songIndex, std::uint8_t difficulty);
    void ShowDisk(std::int32_t level);
    void ShowSongPictures(const std::string& icon, const std::string& label);
    void StopPreview();
    // The rotating disk stopped, with `atStart` at its start angle.
    void StopDisk(bool atStart);
    void CheckDifficulty(std::uint8_t difficulty);
    void SetScroll(int row);
    // The list of tabs 3 to 5.
    const std::vector<std::int32_t>* MarkList() const;
    // The song index of a position of the group's list, -1 for none.
    std::int32_t GroupSong(std::int64_t position) const;
    bool Allows(int difficulty) const { return difficulty >= 0 && difficulty < 3 && m_allowed[std::size_t(difficulty)]; }
    int CheckedRow() const;
    int IndexOf(const CCtlBase* sender, const std::array<CCtlBase*, kRows>& controls) const;
    void SendSongListReq();

    // Settings.
    std::uint16_t m_group = 0;
    int m_gameMode = 0;
    std::uint8_t m_roomMode = 0, m_subMode = 0, m_rule = 0;
    std::int32_t m_sceneId = 0;
    std::uint8_t m_randomScene = 0;
    std::int32_t m_sceneCount = 0;
    std::int32_t m_sceneChoice = 0;
    std::int32_t m_lookerLimit = kMaxLookers;
    std::int32_t m_formation = 0;
    std::uint8_t m_randomFormation = 0;
    std::int32_t m_formationChoice = 0;
    std::uint8_t m_speedIndex = kChosenSongSpeed;

    // Song list.
    std::vector<std::int32_t> m_groupSongs;
    std::vector<std::int32_t> m_scenes;
    std::array<std::uint8_t, 3> m_allowed{};
    int m_tab = kTabAll;
    std::int32_t m_entryCount = 0;
    std::int32_t m_groupSongCount = 0;
    std::int32_t m_pageStart = 0;
    std::int32_t m_row = 0;
    std::int32_t m_selected = -1;
    std::uint8_t m_empty = 0;
    std::uint8_t m_difficulty = 0;
    std::vector<std::int32_t> m_playList;
    // Song index + 1 of each marked song of the group.
    std::vector<std::int32_t> m_newList, m_hotList, m_recommendedList;
    std::int64_t m_previewStart = -1;
    std::unique_ptr<CSoundPlayer> m_preview;
    std::wstring m_previewPath;
    int m_previewsStarted = 0;
    std::vector<TextureHandle> m_diskFrames;
    TextureHandle m_icon = 0, m_label = 0;

    // Controls, owned by the UI manager.
    CCtlBase* m_ok = nullptr;
    std::array<CCtlBase*, kGameModes> m_modePictures{};
    std::array<CCtlBase*, kFormations + 1> m_formationPictures{};
    CCtlStatic* m_scenePicture = nullptr;
    CCtlLabel* m_sceneName = nullptr;
    CCtlLabel* m_lookerNumber = nullptr;
    std::array<CCtlBase*, kTabs> m_tabs{};
    std::array<CCtlBase*, kRows> m_rows{}, m_highlights{}, m_levels{}, m_times{}, m_new{}, m_hot{}, m_recommended{};
    std::array<CCtlBase*, 3> m_difficultyButtons{};
    CCtlBase* m_left = nullptr;
    CCtlBase* m_right = nullptr;
    CCtlLabel* m_pageInfo = nullptr;
    CCtlLabel* m_producer = nullptr;
    CCtlLabel* m_noteCount = nullptr;
    CCtlLabel* m_length = nullptr;
    CCtlBase* m_levelDisk = nullptr;
    CCtlBase* m_disk = nullptr;
    CCtlBase* m_songLabel = nullptr;
    CCtlScrollBar* m_scroll = nullptr;
    CCtlPopMenu* m_popAdd = nullptr;
    CCtlPopMenu* m_popDel = nullptr;
    CEftCircumgyrate* m_spin = nullptr;
};
