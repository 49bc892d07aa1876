/*
 * Screen 7, the beginner tutorial: the tutor of the chosen tutorial dances a
 * short song on its own while the player plays its note chart, and a board
 * beside the tutor tells what to do and, at the end, whether the tutorial
 * was passed (at least four fifths of the judgements perfect or great). A
 * tutorial passed for the first time is reported to the server, and only
 * its answer raises the passed count; a repeated tutorial shows its result
 * at once and reports nothing. The end of the result motion, or `left` at
 * any time, fades back to the server selection.
 *
 * The dance script loads on a thread of its own, which the first frames
 * only poll and join; nothing of the song is touched before it has ended,
 * and the screen reports itself busy until the song is set up. A tutorial
 * whose chart, music or dance script is missing, or whose dance data gives
 * no time base, is explained in a box whose Close leaves for the server
 * selection, and nothing is danced.
 *
 * The tutorial's lanes are opaque and at the left, and it is danced on the
 * tutorial keys the choice bound: both hold only while the screen runs, and
 * leaving binds the player's own keys and puts the lane settings back, so
 * that nothing of the tutorial reaches the stored options. An answer to the
 * report is taken only while one is awaited. Main thread only, but for the
 * two loading threads.
 */
#pragma once

#include "State/DanceScriptLoad.h"
#include "State/NoteTestLog.h"
#include "State/ScreenChange.h"
#include "State/StateBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBillboardSet;
class CCamera;
class CCtlBase;
class CDanceScript;
class CDancer;
class CLight;
class CMsg;
class CNotePlayer;

inline constexpr std::uint16_t kMsgTeachingEndReq = 1013;
inline constexpr std::uint16_t kMsgTeachingEndAck = 1014;

class CStateTeaching : public IState {
public:
    static constexpr const char* kLayout = "Teaching\\QelGamePlay.xml";
    static constexpr const char* kBoardPicture = "Teaching\\Black.an";
    static constexpr std::uint32_t kIntroWaitMs = 10000;
    static constexpr std::uint32_t kChartWaitMs = 10000;
    static constexpr int kIntroGroup = 30, kPassedGroup = 31, kFailedGroup = 32;
    static constexpr int kFirstBgm = 100;
    static constexpr int kBoardRunning = 13;
    // The board's size in the scene.
    static constexpr float kBoardWidth = 100, kBoardHeight = 50;

    enum Step : std::int32_t {
        kStepSetUp = 0,
        kStepLoading = 2,
        kStepIntroWait = 3,
        kStepIntroMotion = 4,
        kStepChartWait = 5,
        kStepChart = 6,
        kStepDancing = 7,
        kStepResult = 8,
        kStepResultMotion = 9,
        kStepLeaving = 10,
    };
    // Judgement counts: perfect, great, bad, miss.
    struct SCounts {
        std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0;
    };
    // A section the tutor began: the frame time, the section and the value
    // it was given.
    struct SDanced {
        std::uint32_t time = 0;
        std::int32_t section = 0;
        float value = 0;
    };

    CStateTeaching();
    ~CStateTeaching() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnMessage(CMsg& message) override;
    void Render() override;
    bool IsBusy() const override;
    void DrawLoading() override;

    // 1 while the dance-script thread still runs (after a short sleep), 0
    // once it has ended or never ran; raises the thread's error.
    std::uint32_t WaitLoading();
    // The note engine's judgement: 4 perfect, 3 great, 2 bad, 1 or less a
    // miss.
    void OnJudge(const std::int32_t* code);
    void OnMusicStart();
    // `left`, and the end of the result motion.
    void OnLeave();
    void OnLeaveClick(int code, CCtlBase* sender, std::uint32_t param);

    // ---- Rules ----
    // At least four fifths of the judgements perfect or great; none is a
    // failure.
    static bool Passes(const SCounts& counts);
    // Perfect and great over all judgements; 1 without any.
    static float Accuracy(const SCounts& counts);
    // The board's frames of tutorial `index`.
    static int IntroFrame(int index);
    static int PassedFrame(int index) { return 3 * index + 2; }
    static int FailedFrame(int index) { return 3 * index + 3; }

    // ---- What the tests look at ----
    std::int32_t GetStep() const { return m_step; }
    std::int32_t GetNextScreen() const { return m_change.IsPending() ? m_change.GetNext() : -1; }
    int GetTutorial() const { return m_tutorial; }
    const std::string& GetSongName() const { return m_songName; }
    CNotePlayer* GetNotePlayer() const { return m_notePlayer.get(); }
    CDancer* GetDancer() const { return m_dancer.get(); }
    const CDanceScript* GetScript() const { return m_script.get(); }
    const SCounts& GetCounts() const { return m_counts; }
    bool IsPassed() const { return m_passed != 0; }
    bool IsSongEnded() const { return m_songEnded != 0; }
    bool IsMusicStarted() const { return m_musicStarted != 0; }
    bool IsWaitingForAnswer() const { return m_waitingAnswer != 0; }
    bool IsRefused() const { return m_refused != 0; }
    std::int32_t GetSectionIndex() const { return m_sectionIndex; }
    std::uint32_t GetWait() const { return m_wait; }
    std::uint32_t GetMsPerUnit() const { return m_msPerUnit; }
    std::uint32_t GetResultStamp() const { return m_resultStamp; }
    const std::vector<SDanced>& GetDanced() const { return m_danced; }
    // The board's frame shown, -1 before the board is up.
    int GetBoardFrame() const { return m_boardFrame; }
    CBillboardSet* GetBoard() const { return m_board; }
    CCamera* GetCamera() const { return m_camera.get(); }
    // The background music entry played last, -1 for none.
    int GetLastBgm() const { return m_lastBgm; }

private:
    void JoinDanceThread();
    void LoadLoadingPicture();

    // ---- Set-up (StateTeaching.cpp) ----
    // The song's set-up once the dance script is in; false when the
    // tutorial cannot be played (the box that says why is up).
    bool SetUp();
    void MakeDancer();
    void Refuse(const std::string& text);
    void OnRefusedBoxClosed(int result);
    void ShowBoard(int frame);

    // ---- The frame (StateTeachingPlay.cpp) ----
    // The ms a section of the script waits, 0 past its end.
    std::uint32_t SectionWait(std::int32_t index) const;
    void RunNotes();
    void RunSteps();
    // Step 7: the next section for every wait that has passed, each wait
    // counted from the end of the one before.
    void StepSections();
    // One section over: the judged accuracy kept, the next one danced.
    void StepSection();
    void StartSection(std::int32_t index, float value);
    void ShowTimeLeft();
    void EndOfSong();
    void SendTeachingEnd();
    void OnTeachingEndAck();
    void PlayBgm(int entry);

    CScreenChange m_change;
    std::string m_songName;
    int m_tutorial = 0;
    std::int32_t m_step = kStepSetUp;
    std::uint32_t m_createdStamp = 0, m_setUpStamp = 0, m_danceStamp = 0, m_resultStamp = 0;
    std::uint8_t m_songEnded = 0;
    std::uint8_t m_musicStarted = 0;
    std::int32_t m_passed = 0;
    std::uint8_t m_waitingAnswer = 0;
    std::uint8_t m_refused = 0;
    std::uint8_t m_setUpDone = 0;
    SCounts m_counts;
    std::int32_t m_sectionIndex = 0;
    std::uint32_t m_wait = 0;
    std::uint32_t m_msPerUnit = 0;
    float m_previousAccuracy = 1.0f;
    std::vector<SDanced> m_danced;
    int m_lastBgm = -1;

    // The scene.
    std::unique_ptr<CNotePlayer> m_notePlayer;
    CNoteTestLog m_testLog;
    std::unique_ptr<CDancer> m_dancer;
    // Under the tutor's avatar, which deletes it.
    CBillboardSet* m_board = nullptr;
    std::vector<TextureHandle> m_boardFrames;
    int m_boardFrame = -1;
    CLight* m_light = nullptr;
    std::unique_ptr<CDanceScript> m_script;
    std::unique_ptr<CCamera> m_camera;

    // The dance-script thread, and what it found missing.
    CDanceScriptLoad m_danceLoad;
    std::uint8_t m_scriptMissing = 0;

    // Controls of the layout (borrowed).
    CCtlBase* m_left = nullptr;
    std::uint8_t m_picturesLoaded = 0;

    // The player's lane settings while the tutorial's hold.
    std::uint8_t m_settingsSaved = 0;
    std::uint8_t m_savedNotePadAlpha = 0;
    std::uint8_t m_savedNotePadCentred = 0;
};
