/*
 * The result window of a song: one row per dancer (rank, judgement counts,
 * accuracy and its grade, score), the song, the local player's reward and
 * a win or lose banner (none for a player without a row of his own, an
 * onlooker), revealed step by step with its sounds; in a match
 * the prize and the piece take turns. Its first tick builds the layout of
 * the room's server group and rule and tells the server the song is
 * finished (GameFinishReq); the owner then fills the rows it wants shown,
 * in the order it wants them, and reads back the closed flag, the
 * save-requested flag and the next screen.
 *
 * The window closes once, by OK or 30 seconds after the first row (after
 * its opening when no row ever comes, so a lost answer never holds the
 * player), and starts the screen's fade itself; the owner switches screens
 * once that fade is done and deletes the window. Rows beyond the six the
 * layout has are ignored. The owner loads the "Statis\" pictures; the
 * window never sorts, saves or switches anything itself.
 *
 * After the banner, a local player with a beginner task pending who gained
 * no level with this song is shown the task of his level. A row whose
 * nickname is the local player's, byte for byte, and that is not exempt
 * opens a notice box after three hours of play (once a run of the program)
 * and after five (at every song).
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "System/TextureMgrD3D.h"
#include "game/msg/GameplayMsg.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CCtlAvtShow;
class CCtlBase;
class CCtlLabel;
class CCtlNumLabel;
class CEffect;
class CEftTimed;
class CMsg;

class CStatisticDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "Statis\\QelStatistic.xml";
    static constexpr const char* kShowTimeLayout = "Statis\\QelShowTimeStatistic.xml";
    static constexpr const char* kMatchLayout = "MatchStatis\\QelStatistic.xml";
    static constexpr const char* kGrades = "Statis\\Level.an";
    static constexpr const char* kMatchGrades = "MatchStatis\\Level.an";
    static constexpr int kRows = 6, kGradeCount = 21;
    static constexpr std::uint32_t kAutoCloseMs = 30000, kPrizeTurnMs = 6000;

    // Game mode: 0 normal, 1 men versus women, 2 couples; `taskDone`: the
    // owner's verdict on the beginner task of this song.
    CStatisticDlg(std::uint8_t gameMode, std::uint8_t taskDone);
    ~CStatisticDlg() override;

    void Initialize() override;
    void Update() override;
    // Escape leaves the window open.
    void Close() override {}

    // Written by the owner before the first tick; sent in GameFinishReq.
    std::uint32_t finishValue = 0;
    // Hides the save button when set before the first tick.
    void SetNoSave(std::uint8_t flag) { m_noSave = flag; }
    // The local player danced and was knocked out before the song's end.
    void SetLocalKnockedOut(std::uint8_t flag) { m_localKnockedOut = flag; }
    // Clamped to 0 to 6.
    void SetRowCount(std::int32_t n);
    // Fills row `row` (0 to 5) and writes the record's accuracy back.
    void SetPlayerResult(gameplay_msg::ResultRecord& record, std::int32_t row);
    void SetBestScore(std::int32_t value);
    void MarkPkOutcome();
    void HideWinLoseOnDraw();
    void OnMatchPrize(CMsg& message);

    bool IsSaveRequested() const { return m_saveRequested != 0; }
    std::int32_t GetNextScreen() const { return m_nextScreen; }
    std::int32_t GetStep() const { return m_step; }
    bool HasWon() const { return m_win != 0; }

    // (perfect + great) over all four in percent; 0 without judgements.
    static float Accuracy(const gameplay_msg::ResultRecord& record);
    // The grade picture of an accuracy: 0 for exactly 100, 20 below 10.
    static int GradeOf(float accuracy);

    // The beginner-task panel: the two warning lines, then the two lines of
    // the task of the local player's level; a level without a task leaves
    // the task lines as they are.
    void FillTaskText();
    // Whether the three-hour play-time notice is still to come: once a run
    // of the program, for every window.
    static bool IsThreeHourNoticeDue() { return s_threeHourNoticeDue != 0; }
    static void SetThreeHourNoticeDue(bool due) { s_threeHourNoticeDue = due ? 1 : 0; }

    void OnOk(int code, CCtlBase* sender, std::uint32_t param);
    void OnSaveRecord(int code, CCtlBase* sender, std::uint32_t param);

private:
    struct Row {
        CCtlBase* rankBack = nullptr;  // Rank%d
        CEftTimed* reveal = nullptr;   // tranwinRank%d
        CCtlBase* allCombo = nullptr;
        CCtlNumLabel* rank = nullptr;
        CCtlBase* star = nullptr;
        CCtlBase* pad = nullptr;
        CCtlBase* levelUp = nullptr;
        CCtlLabel* nick = nullptr;
        CCtlNumLabel* perfect = nullptr;
        CCtlNumLabel* cool = nullptr;
        CCtlNumLabel* bad = nullptr;
        CCtlNumLabel* miss = nullptr;
        CCtlNumLabel* combo = nullptr;
        CCtlBase* magic = nullptr;
        CCtlNumLabel* bonus = nullptr;
        CCtlNumLabel* hitInt = nullptr;
        CCtlNumLabel* hitDeci = nullptr;
        CCtlNumLabel* score = nullptr;
        CCtlBase* level = nullptr;
        CCtlBase* percent = nullptr;
        CCtlBase* dot = nullptr;
    };

    bool IsMatch() const;
    bool IsShowTime() const;
    bool IsLocal(const gameplay_msg::ResultRecord& record) const;
    void BindControls();
    void ShowSong();
    void RunReveal();
    void RunPrizeTurn();
    // OK's way out, once; `byTimer` keeps a running fade and the dialog layer.
    void Finish(bool byTimer);
    void StartFireworks();
    // The three- and five-hour notices for a record of the local player's
    // nickname, unless the record is exempt.
    void CheckPlayTime(const gameplay_msg::ResultRecord& record);

    static inline std::uint8_t s_threeHourNoticeDue = 1;

    std::uint8_t m_gameMode = 0;
    std::uint8_t m_taskFlag = 0;
    std::uint8_t m_noSave = 1;
    std::uint8_t m_saveRequested = 0;
    std::uint8_t m_resultsStarted = 0;
    std::uint8_t m_allFirst = 1;
    // The rows were told to be a draw: no winner's or loser's banner.
    std::uint8_t m_draw = 0;
    std::uint8_t m_noneRanked = 1;
    std::uint8_t m_win = 0;
    // The local player's own row has come.
    std::uint8_t m_ownRow = 0;
    std::uint8_t m_localKnockedOut = 0;
    std::uint8_t m_hasPrize = 0;
    std::uint8_t m_hasPiece = 0;
    std::uint8_t m_bannerShown = 0;
    std::uint8_t m_taskPending = 0;
    bool m_finished = false;
    std::int32_t m_localLevel = 0;
    std::int32_t m_rewardExp = 0;
    std::int32_t m_step = 1;
    std::int32_t m_revealIndex = 0;
    std::int32_t m_rowCount = 0;
    std::int32_t m_nextScreen = 0;
    std::uint32_t m_autoCloseStamp = 0;
    bool m_autoCloseRunning = false;
    std::uint32_t m_stepStamp = 0;
    std::uint32_t m_prizeStamp = 0;

    std::array<Row, kRows> m_rows{};
    std::array<std::array<CCtlBase*, 3>, 5> m_explodePoints{};
    std::vector<TextureHandle> m_gradeFrames;
    std::array<std::unique_ptr<CEffect>, 9> m_fireworks;

    CCtlBase* m_getItem = nullptr;
    CCtlBase* m_getItemPiece = nullptr;
    CCtlAvtShow* m_matchItem = nullptr;
    CCtlAvtShow* m_itemPiece = nullptr;
    CCtlBase* m_ok = nullptr;
    CCtlBase* m_continue = nullptr;
    CCtlBase* m_saveRecord = nullptr;
    CCtlLabel* m_songName = nullptr;
    CCtlLabel* m_songLevel = nullptr;
    CCtlLabel* m_songSpeed = nullptr;
    CCtlLabel* m_bestScore = nullptr;
    CCtlNumLabel* m_g1 = nullptr;
    CCtlNumLabel* m_g2 = nullptr;
    CCtlNumLabel* m_g = nullptr;
    CCtlBase* m_youWin = nullptr;
    CCtlBase* m_youLose = nullptr;
    CCtlNumLabel* m_exp = nullptr;
    CEftTimed* m_scaleWin = nullptr;
    CEftTimed* m_scaleLose = nullptr;
    CCtlBase* m_missionDlg = nullptr;
};
