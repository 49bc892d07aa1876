/*
 * The computer desk of the player's house, on three pages: the player's
 * own information with his private details and privacy switches, which he
 * may edit and save; his record, judgement rates and a line graph of his
 * last ten placings; and every song of the server group's pool with his
 * statistics and a grade for one input mode and one difficulty.
 *
 * Its first tick builds the layout, asks for the player's profile and his
 * history; the history's answer asks for the statistics, which come in one
 * or more parts, and every change of mode or difficulty asks again. The
 * owner ticks it, hands it every message it receives with the read
 * position at the payload (OnMessage), and deletes it once it reports
 * closed.
 *
 * A box is ticked exactly when its flag is 1, on loading and on saving
 * alike, so that saving what was loaded changes nothing. A typed age past
 * 255 is saved as 255. The experience bar is empty where a level has no
 * next threshold above its own (level 0, the top level). A pool without
 * songs shows no pages and a share of 0.00%. A graph that cannot be made
 * is logged and the dialog goes on without it.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"
#include "State/MyHouseMsg.h"
#include "System/TextureMgrD3D.h"

#include <cstdint>
#include <string>
#include <vector>

class CCtl3StateButton;
class CCtlBase;
class CCtlLineGraph;
class CCtlReportList;
struct SUserInfo;

class CHouseComputerDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HouseComputerDlg.xml";
    static constexpr const char* kGradePicture = "MyHouseDlg\\HouseComputerDlg58.an";
    static constexpr const char* kEmptyPicture = "MyHouseDlg\\Empty.an";
    static constexpr int kPages = 3, kUserInfoPage = 0, kStatisticPage = 1, kMusicListPage = 2;
    static constexpr std::int32_t kRowsPerPage = 10;
    // The report list's columns: the song's name as the row's key, its name
    // as shown, the four counts, the hit rate, the shown number, the grade.
    static constexpr int kKeyColumn = 0, kNameColumn = 2, kCountsColumn = 3, kRateColumn = 4, kShownColumn = 5,
                         kGradeColumn = 6;
    static constexpr std::int32_t kAvatarMotion = 3;
    static constexpr float kAvatarScale = 2.3f;

    CHouseComputerDlg();
    ~CHouseComputerDlg() override;

    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Close() override { StartClose(); }

    // 2038, 2044, 7005 and 7007; other ids are ignored.
    void OnMessage(CMsg& message);

    // The experience bar's position, 0 to 100: the way from the level's
    // threshold to the next one's in whole per cent, truncated, worked out
    // in 64 bits; 0 where the next threshold does not rise above the
    // level's or there is none.
    static std::int32_t ExpBarPosition(std::int64_t level, std::int64_t experience);
    // The age byte a typed age is saved as: its leading digits, 0 without
    // any, 255 for anything larger.
    static std::uint8_t ClampedAge(const std::string& text);
    // PersonalInfoSaveReq as the house sends it: the switches, the age and
    // the city, QQ number and constellation, without the private text
    // (which the server then keeps as it was). The age is clamped. False,
    // with nothing written, when the profile's writer refuses the fields.
    static bool WriteDetailsSaveReq(CMsg& message, bool receiveBills, bool receiveInvitations, bool openDetails,
                                    const std::string& ageText, const std::string& city, const std::string& qqNumber,
                                    const std::string& constellation);

    // What the tests look at.
    std::uint8_t GetMode() const { return m_mode; }
    std::uint8_t GetLevel() const { return m_level; }
    std::int32_t GetMusicPage() const { return m_musicPage; }
    std::int32_t GetMusicPages() const { return m_musicPages; }
    std::int32_t GetPlayedSongs() const { return m_playedSongs; }
    int GetShownPage() const { return m_shownPage; }
    CCtlLineGraph* GetGraph() const { return m_graph; }

private:
    void OnPageButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnSubmit(int code, CCtlBase* sender, std::uint32_t param);
    void OnModeButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnLevelButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnMusicPageButton(int code, CCtlBase* sender, std::uint32_t param);

    void OnProfileAck(CMsg& message);
    void OnSaveAck(CMsg& message);
    void OnHistoryAck(CMsg& message);
    void OnPlayStatAck(CMsg& message);

    void ShowPage(int page);
    void CreateGraph();
    void ShowAvatar(const SUserInfo& local);
    void FillSongList();
    void RequestStatistics();
    void ShowMusicPage();
    // The pool's row of a song index; -1 when the song is not in the pool.
    std::int32_t RowOfSong(std::uint32_t songIndex) const;

    std::vector<std::int32_t> m_pool;
    std::int32_t m_musicPage = 1;
    std::int32_t m_musicPages = 0;
    std::uint8_t m_mode = 0;
    std::uint8_t m_level = 0;
    std::int32_t m_playedSongs = 0;
    int m_shownPage = kUserInfoPage;
    TextureHandle m_gradePicture = 0;
    TextureHandle m_emptyPicture = 0;
    std::uint32_t m_cellFont = 0;

    CCtlLineGraph* m_graph = nullptr;
    CCtl3StateButton* m_pageButtons[kPages] = {};
    CCtlBase* m_pageWindows[kPages] = {};
    CCtlBase* m_closeButtons[kPages] = {};
    CCtl3StateButton* m_modeButtons[2] = {};
    CCtl3StateButton* m_levelButtons[3] = {};
    CCtlBase* m_musicPageUp = nullptr;
    CCtlBase* m_musicPageDown = nullptr;
    CCtlReportList* m_musicList = nullptr;
};
