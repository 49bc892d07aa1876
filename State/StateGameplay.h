/*
 * Screen 8, one song of a room: the room's dancers (at most six, one figure
 * a dancer seat that holds a player) stand on the room's stage in their
 * formation, the local player plays the chart on his note field and the
 * onlookers (seats 6 to 15) watch. The room screen comes here after the
 * server's start answer, with the song's chart header kept in the room
 * state; leaving tells the server (3013), which sends the room again.
 *
 * The screen loads in two steps: the layout on the screen's loading thread,
 * then the song's dance script on a thread of its own, which the main
 * thread only polls and joins (every path joins it before the screen goes).
 * Nothing of the song is touched before that thread has ended, and the
 * screen reports itself busy until the song is set up, so no room message
 * reaches it half built. After the set-up the screen tells the server it is
 * ready (4027) and waits for the start value (4028), the game-clock moment
 * the intro begins.
 *
 * A chart that does not load, or a song whose dance data would give no
 * section length, is explained in a box: the server hears the song is over
 * for this player (4016) and the screen goes back to the room. The
 * men-versus-women game plays its duel rounds (StateGameplayPk.cpp), the
 * couple game its hearts and photographs (StateGameplayCouple.cpp); room
 * modes past those play the plain game. A match (StateGameplayMatch.h)
 * plays its rounds in the plain game with these members and routines.
 *
 * Every control is looked up by name and may be missing; what a missing
 * control would have done is skipped. Main thread only, but for the two
 * loading threads.
 */
#pragma once

#include "State/CoupleHearts.h"
#include "State/DanceScriptLoad.h"
#include "State/NoteTestLog.h"
#include "State/ReplayEventPlayer.h"
#include "State/ScreenChange.h"
#include "State/ScreenChat.h"
#include "State/StateBase.h"
#include "game/StateId.h"
#include "game/WordFilter.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBillboardSet;
class CCamera;
class CCoupleHeartSet;
class CEffect;
class CPhotoFrameDlg;
class CCtlBase;
class CCtlLabel;
class CCtlStatic;
class CDanceScript;
class CDancer;
class CLight;
class CMsg;
class CNewNote;
class CNotePlayer;
class CReplay;
class CStage;
class CStatisticDlg;
class CTurnPlateDlg;
struct SReplayEvent;
struct SongEntry;
namespace gameplay_msg {
struct SectionReportAck;
struct GameResultAck;
}

class CStateGameplay : public IState, private CReplayEventPlayer {
    // The match plays its rounds with this screen's members and routines.
    friend class CStateGameplayMatch;

public:
    static constexpr int kSeats = 16, kDancerSeats = 6, kLookerLabels = 10, kPanels = 16;
    static constexpr std::uint8_t kNoDancer = 255;
    static constexpr const char* kLayout = "GamePlay\\QelGamePlay.xml";
    // The shortcut keys every song screen has: the onlooker's way out and
    // the cameras.
    static constexpr std::uint32_t kKeyQ = 16, kKeyF2 = 60;
    // The play phases of the frame.
    enum PlayPhase : std::int32_t {
        kPhaseSetUp = 0,
        kPhaseNoteData = 1,
        kPhaseWaitStart = 2,
        kPhaseIntro = 3,
        kPhaseNotes = 4,
        kPhaseSections = 5,
        kPhaseReplay = 6,
        kPhaseBack = 7,
    };

    CStateGameplay();
    ~CStateGameplay() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnMessage(CMsg& message) override;
    void Render() override;
    bool IsBusy() const override;
    // The play's drawing: the hand trails, the note field, the game-over
    // picture.
    void DrawPlay();
    void DrawLoading() override;

    // 1 while the dance-script thread still runs (after a short sleep), 0
    // once it has ended or never ran; raises the thread's error.
    std::uint32_t WaitLoading();
    // The first-frame set-up; false when the song cannot be played (the box
    // that says why is up, and the way back is on).
    bool SetUp();
    // Dancer index of a dancer seat, kNoDancer for an empty seat or any
    // other number.
    std::uint8_t SeatToDancer(std::uint32_t seat) const;
    void OnMusicStart();
    // The screen hears the engine's judgements and its music start.
    void ListenTo(CNewNote& engine);
    void FillLookers();
    // The chat line holds the keyboard: what is typed is the chat's.
    bool ChatHoldsKeys() const;
    // Row `row` of the live ranking: its name in `colour` and its score;
    // an empty name and score clear it.
    void SetRankRow(std::size_t row, const std::string& name, const std::string& score,
                    std::optional<std::uint32_t> colour = std::nullopt);
    void SendGameReady();
    // The marks of a reverse-key song cannot come: back to the room with
    // `why` (UTF-8).
    void GiveUpMarks(const char* why);
    // The start value of the server's ready answer.
    void StartSong(std::int32_t value);

    // ---- Tables ----
    // The HP change of a perfect, great, bad and miss at a room level; none
    // for a level past 2.
    static std::optional<std::array<std::int32_t, 4>> HpTable(std::uint32_t level);
    // The three energy thresholds of a chart of `notes` notes.
    static std::array<std::int32_t, 3> EnergyThresholds(std::int32_t notes);
    // Place `place` of `count` dancers in free formation set `set` (0 to 2).
    static D3DXVECTOR3 FreePlace(std::uint32_t set, std::uint32_t count, std::uint32_t place);
    // Place `place` of area `area` (0 A, 1 B, 2 C) in team formation
    // `teams` (1 to 3); none where the area has no such place.
    static std::optional<D3DXVECTOR3> TeamPlace(std::uint32_t teams, std::uint32_t area, std::uint32_t place);
    // The game-over animation of a note-skin number.
    static const char* GameOverAnimation(std::uint32_t noteSkin);
    // The camera set of a stage for this many dancers at the start.
    static std::int32_t CameraSet(std::uint32_t sceneId, std::uint32_t activeDancers);
    // Milliseconds a dance-script unit lasts: the song's seconds over its
    // bars and the script's units a bar; none when a divisor is 0 or the
    // length would not fit.
    static std::optional<std::uint32_t> MsPerUnit(std::uint32_t seconds, std::uint32_t bars, std::uint32_t unitsPerBar);
    // The second of a crowd cheer in a song of `length` seconds: one past
    // `bound` drawn from `random`, 0 (no cheer) when the song is no longer
    // than one second past the bound.
    static std::uint32_t CheerSecond(std::uint32_t random, std::uint32_t length, std::uint32_t bound);
    // The stage's ambient sound, -1 for none.
    static int AmbientSound(std::uint32_t sceneId);
    // The number n of the loading picture "Loading_n.png".
    static std::int32_t LoadingPictureNumber(std::uint8_t gaugeRule);

    // ---- What the tests look at ----
    std::int32_t GetPlayPhase() const { return playPhase; }
    std::int32_t GetNextScreen() const { return m_change.IsPending() ? m_change.GetNext() : -1; }
    CNotePlayer* GetNotePlayer() const { return notePlayer.get(); }
    CDancer* GetDancer(std::size_t index) const { return index < dancers.size() ? dancers[index].get() : nullptr; }
    CDancer* GetSeatDancer(std::size_t seat) const { return seat < seatDancers.size() ? seatDancers[seat].get() : nullptr; }
    CDancer* GetLocalDancer() const { return localDancer; }
    std::uint32_t GetDancerCount() const { return dancerCount; }
    bool IsOnlooker() const { return isOnlooker != 0; }
    const std::array<std::int32_t, 4>& GetHpPerJudge() const { return hpPerJudge; }
    const std::array<std::int32_t, 3>& GetEnergyThreshold() const { return energyThreshold; }
    std::uint32_t GetMsPerUnit() const { return msPerUnit; }
    std::int32_t GetSectionIndex() const { return sectionIndex; }
    std::int32_t GetReadyValue() const { return readyValue; }
    const std::vector<std::uint8_t>& GetSettingsBlock() const { return settingsBlock; }
    CStage* GetStage() const { return stage.get(); }
    bool HasDanceThread() const { return danceLoad.IsRunning(); }
    CReplay* GetReplay() const { return replay.get(); }
    std::int32_t GetGameOverState() const { return gameOverState; }
    const std::array<std::int32_t, 4>& GetSectionCounts() const { return sectionCounts; }
    std::uint8_t GetEnergyLevel() const { return energyLevel; }
    bool IsEnergyBurst() const { return energyBurst != 0; }
    std::int32_t GetCameraIndex() const { return cameraIndex; }
    std::int32_t GetLeaderSeat(std::size_t team) const { return team < leaderSeats.size() ? leaderSeats[team] : -1; }
    const std::array<std::int32_t, kPanels>& GetPanelOrder() const { return panelOrder; }

    // Milliseconds since the screen was initialised: the time of every
    // replay event.
    std::uint32_t GetSongElapsed() const;

    // ---- Judgement, gauges, milestones and the knock-out (StateGameplayJudge.cpp) ----
    // The note engine's judgement: 4 perfect, 3 great, 2 bad, 1 or less a miss.
    void OnJudge(const std::int32_t* code);
    void ApplyJudgeHp(const std::int32_t* code);
    void ApplyJudgeEnergy(const std::int32_t* code);
    // The expression of milestone `code` (0 to 8) over dancer `dancer`.
    void ShowExpression(std::uint8_t dancer, std::int32_t code);
    void OnJudgeMilestoneAck(CMsg& message);
    void OnComboMilestoneAck(CMsg& message);
    void CheckGameOver();
    void CheckGameOverByMode();
    // The game-over animation over the note field while it plays.
    void DrawGameOver();

    // ---- Section reports and dance steps (StateGameplayJudge.cpp) ----
    void SendSectionReport();
    void SendSectionReportEnergy();
    void OnGameplayStatusAck(CMsg& message);
    void SendNoteData();
    void OnNoteDataAck(CMsg& message);

    // ---- Shortcut keys, the energy gauge and burst, expressions (StateGameplayEnergy.cpp) ----
    // Binds "ShortCutWin"'s key delegates; from Load2DInterface.
    void BindShortcutKeys();
    virtual void OnShortcutKey(std::uint32_t code, std::uint32_t modifiers);
    void OnShortcutKeyUp(std::uint32_t code, std::uint32_t modifiers);
    void StepScrollSpeed(bool up);
    void StartEnergyBurst();
    void OnLeaveRoomAck(CMsg& message);
    // The intro's energy-gauge part (gauge rule 1) at `d` ms past the start
    // value; true while the intro goes on (the frame ends there).
    bool RunEnergyIntro(std::uint32_t d);
    // Phase 5, a dancing local player: the life or energy gauge, the burst.
    void UpdateGauges();
    // Phase 5, gauge rule 1: the other dancers' show-time dances.
    void UpdateShowTimeDances();
    // The expression pictures over the dancers (200 ms a frame).
    void UpdateExpressions();
    // The arrow over the local dancer (100 ms a frame).
    void UpdateArrow();
    // Dancer `index`'s expression billboard under its avatar, showing
    // "Expressions\\empty.an"; from the dancers' set-up.
    void MakeExpressionBoard(std::uint8_t index);

    // ---- Messages, chat and standings (StateGameplayMsg.cpp, StateGameplayRank.cpp) ----
    // Binds the chat controls; from Load2DInterface.
    void BindChat();
    // The chat edit's return key, after the line went: the keys go back to
    // the lanes.
    void OnChatReturn(CCtlBase* edit, int);
    void OnSectionReport(CMsg& message);
    // A read report applied: the replay's step of `round`, the score and
    // standings, the other dancer's life and dance; with `perfectOnly` only
    // the perfect count is added to another dancer's judgements.
    void TakeSectionReport(const gameplay_msg::SectionReportAck& report, std::int32_t round, bool perfectOnly);
    void OnPlayerLeft(CMsg& message);
    void RefreshStandings();
    void UpdateLeader();
    void UpdateLeadersTeams();
    void UpdateRanking();
    void SortRankPanels();
    // A line of the chat list; `name` the party a click on it whispers to.
    void AddChatLine(const std::string& text, std::uint32_t colour, const std::string& name = {});

protected:
    // The match's form of the screen: the plain game on the life gauge
    // whatever the room's mode and rule say, behind loading picture
    // "Loading_<loadingPicture>.png".
    struct SPlainForm {
        std::int32_t loadingPicture = 0;
    };
    explicit CStateGameplay(const SPlainForm& form);
    // The glow over the 3D scene, on while a song screen plays.
    static void SetSceneGlow(bool on);

private:
    void Construct(const SPlainForm* form);
    // Initialize's work: the scene and the top dialog cleared, the song's
    // dance script loading when `loadDanceScript`, the play stamped and the
    // glow on.
    void InitializePlay(bool loadDanceScript);
    // Dancer seats that are taken and hold a record: the one rule for the
    // dancer count and for the figures built.
    static std::uint32_t CountDancers();
    // Hands a written request to the network; false when it was not queued.
    static bool Send(CMsg& message, bool expectReply);
    // Construction's loading picture.
    void LoadLoadingPicture(std::int32_t number);
    void BindControls();
    void MakePanels();
    // The dance-script thread's work.
    void JoinDanceThread();

    // Set-up (StateGameplaySetUp.cpp).
    void SetHpTable(std::uint32_t level);
    void SetUpDancers();
    void PlaceDancer(std::uint8_t seat, const SongEntry& song);
    // The replay's settings block; `modeByte` -1 keeps the room's mode.
    void WriteSettingsBlock(const SongEntry& song, std::int32_t modeByte = -1);
    // A new recorder, recording.
    void NewRecorder();
    // The settings block into the recorder's header, when both are there.
    void GiveSettingsToReplay();
    // A new recorder with the settings block of `song` in its header.
    void StartRecording(const SongEntry& song, std::int32_t modeByte = -1);
    // The pieces of the set-up the match shares: the trails', game-over and
    // arrow pictures; the stage and the dancers in their formation; the
    // dancers into the replay; the scene under the render queue; who the
    // local dancer is, or that the player only watches.
    void LoadPlayPictures(const char* gameOverAnimation);
    void BuildStageAndDancers();
    void RecordPlayers();
    void HangScene();
    void FindLocalDancer();
    // A round's note field on its chart, checked against the header (none
    // loads no chart), at `level`, and its dance script with its motions;
    // the text of the box that says why when either cannot be had.
    std::optional<std::string> LoadRound(const SongEntry& song, const std::array<std::uint8_t, 84>* header,
                                         std::uint8_t level, std::unique_ptr<CNotePlayer>& notes,
                                         std::unique_ptr<CDanceScript>& script);
    // The box of a song that cannot be played, 4016 when `tellServer`, and
    // the way back once it is closed.
    void Refuse(const std::string& text, bool tellServer);
    // Refuse's box for dance data that gives a section no length.
    void RefuseBrokenDance();

    // The frame (StateGameplayFrame.cpp).
    // The frame's opening: the screen change, then, unless the song was
    // refused (false), the name panels and their order.
    bool BeginFrame();
    // The expressions (not under the result window), the stage and the
    // dancers of the plain game.
    void UpdateSceneAndDancers();
    // The leaders' moves to the front, alone or in teams.
    void MoveLeaders();
    void UpdateNormal();
    void FirstFrame();
    // The start's panels: the song window, full gauges, empty standings.
    void ResetSongPanels();
    // False when the frame ends in the intro.
    bool RunIntro();
    void RunNotes();
    // The music has started: every dancer dances the section it is at.
    void StartDanceSections();
    // Phase 5 of a running chart: the gauges, the section timer with its
    // report, the song's time.
    void RunSections();
    // The section timer: `report` runs once for every section whose end
    // this frame has passed, in order, with `sectionStamp` moved to that
    // end (its start plus its length), so that the dance keeps to the music
    // however late a frame comes; a section of no length ends at most one
    // a frame.
    void ReportEndedSections(const std::function<void()>& report);
    void SetSectionTime();
    void UpdateDancersNormal();
    void UpdatePanels();
    void UpdateCameraTarget();
    void PlayCheers();
    void BackToRoom();
    // The server hears the song is over for this player (4016), and the
    // screen goes back to the room.
    void FinishAndGoBack();
    void OnBoxClosed(int result);

    CScreenChange m_change;
    CNoteTestLog m_testLog;
    // Where the screen goes when the room says the local player has left.
    std::int32_t leftRoomScreen = kStateLobby;
    // The room the screen goes back to when it cannot play its song.
    std::int32_t backScreen = kStateRoom;

    // Scene and players.
    std::array<std::unique_ptr<CCamera>, 6> cameras;
    std::int32_t cameraIndex = -1;
    std::unique_ptr<CStage> stage;
    CLight* light = nullptr;
    std::unique_ptr<CNotePlayer> notePlayer;
    CDancer* localDancer = nullptr;
    std::array<std::unique_ptr<CDancer>, kDancerSeats> dancers;
    std::array<std::unique_ptr<CDancer>, kDancerSeats> seatDancers;
    std::uint32_t dancerCount = 0;
    std::uint32_t activeDancerCount = 0;
    std::array<std::int32_t, 3> leaderSeats{-1, -1, -1};
    std::int32_t playPhase = kPhaseSetUp;
    std::int32_t readyValue = 0;
    std::uint32_t sectionStamp = 0;
    std::uint32_t msPerUnit = 0;
    std::int32_t sectionIndex = 0;
    std::uint32_t nextSectionTime = 0;
    std::uint32_t musicStarted = 0;
    CDanceScriptLoad danceLoad;
    std::array<std::uint8_t, kDancerSeats> seatToDancer{};
    std::uint8_t localDancerIndex = kNoDancer;
    std::uint32_t burstStamp = 0;
    std::uint32_t songStartStamp = 0;
    std::uint8_t isOnlooker = 0;
    std::uint8_t teamMode = 0;
    std::int32_t gameMode = 0;
    std::uint8_t subMode = 0;
    std::uint8_t gaugeRule = 0;
    std::int32_t combo = 0;
    std::uint32_t setUpStamp = 0;
    std::uint32_t randomSecond1 = 0, randomSecond2 = 0;
    std::int32_t songLength = 0;
    std::int32_t taskStars = 0;
    std::uint8_t savedNotePadLeft = 0;
    std::uint8_t loadingStarted = 0;
    std::uint8_t firstFrameDone = 0;
    std::uint8_t showTimeIntro = 0;

    // Play state.
    std::unique_ptr<CDanceScript> danceScript;
    std::array<std::int32_t, 4> hpPerJudge{};
    std::array<std::int32_t, 3> energyThreshold{};
    std::array<std::int32_t, 3> energyBurstMs{};
    std::vector<TextureHandle> gameOverFrames;
    std::uint32_t gameOverFrameCount = 0;
    std::vector<TextureHandle> arrowFrames;
    std::vector<TextureHandle> moveFrames;
    TextureHandle trailTexture = 0;
    std::vector<std::uint8_t> settingsBlock;
    // The dancer's area of a team formation (0 A, 1 B, 2 C), by dancer index.
    std::array<std::uint8_t, kDancerSeats> dancerAreas{};
    std::array<std::int32_t, kPanels> panelOrder{};

    // Controls of the layout (borrowed).
    std::array<CCtlLabel*, kLookerLabels> lookers{};
    CCtlBase* lookerTitle = nullptr;
    // The live ranking's rows, held from the screen's own layout: the result
    // window's rows go by the same names, and a name finds the newest.
    std::array<CCtlLabel*, kDancerSeats> rankNicks{};
    std::array<CCtlLabel*, kDancerSeats> rankScores{};
    // Made under the UI's panels; the panels delete them.
    std::array<CCtlStatic*, kPanels> panelPictures{};
    std::array<CCtlLabel*, kDancerSeats> panelLabels{};
    std::array<CCtlBase*, kDancerSeats> panelArrows{};
    std::uint8_t picturesLoaded = 0;
    std::uint8_t refused = 0;

    // What the screen keeps of one dancer index besides its figure. It moves
    // with the figure when a leaving dancer's slot is filled by the last one.
    struct SDancerPlay {
        // Other players' section reports that wait for their section.
        struct SQueued {
            std::int32_t section = 0;
            float stepValue = 0.0f;
        };
        std::vector<SQueued> queue;
        // The expression picture over the dancer.
        std::vector<TextureHandle> expressionFrames;
        std::uint32_t expressionFrame = 0;
        std::uint32_t expressionStart = 0;
        CBillboardSet* expressionBoard = nullptr; // under the avatar's node
        // A show-time dance announced by 4047: from its start section to
        // its end section, the special dance (255 none) for `burstTime` ms.
        std::uint32_t burstTime = 0;
        std::uint8_t burstStart = 0, burstEnd = 0;
        std::int32_t burstDance = 0; // set while the dancer dances it
        std::uint8_t burstLevel = 255;
        // 0 free, 1 waiting for a queued report, 2 following a late one.
        std::uint8_t following = 0;
        // Ranks: combined, among the mats, among the keyboards; the row byte.
        std::int32_t rank = -1, matRank = -1, keyRank = -1;
        std::uint8_t rankByte = 255;
        // The duel's ending: 0 idle, 1 to walk, 2 walking, 3 placed; the
        // slot walked to and when; the finish motion counted.
        std::uint8_t endState = 0;
        std::uint8_t endSlot = 0;
        std::uint32_t endStamp = 0;
        std::uint8_t finishCounted = 0;
    };
    std::array<SDancerPlay, kDancerSeats> dancerPlay;

    // Shared by the parts of the song's play.
    std::unique_ptr<CReplay> replay;
    std::array<std::int32_t, 4> sectionCounts{}; // perfect, great, bad, miss of the section
    float prevSectionRate = 1.0f;
    std::uint8_t noteDataReceived = 0;
    std::int32_t gameOverState = 0;
    std::int32_t gameOverReported = 0;
    std::uint32_t gameOverFrame = 0;
    std::uint32_t gameOverStamp = 0;
    std::int32_t outCount = 0;
    std::uint8_t keysEnabled = 1;
    std::int32_t energyBurst = 0;
    std::uint32_t burstLength = 0;
    std::uint8_t energyLevel = 255;
    std::uint32_t firstReportStamp = 0;
    // The four judgement totals of every report received, and their sum.
    std::array<std::uint64_t, 5> confirmedCounts{};
    std::vector<std::int32_t> rankOrder;

    // ---- Fields of StateGameplayJudge.cpp ----
    // The low-HP voice's player and the game-over picture, made when they
    // are first used and freed where they are known.
    struct SJudgeMedia;
    struct SJudgeMediaDeleter {
        void operator()(SJudgeMedia* media) const;
    };
    std::unique_ptr<SJudgeMedia, SJudgeMediaDeleter> judgeMedia;
    // What the rate of the last reported section makes of the local
    // dancer's section after next: its whole length (1), nine tenths, or
    // nothing (0).
    float prevSectionStep = 1.0f;

    // A judgement's milestone: 4044 and its expression over the local dancer.
    void SendJudgeMilestone(std::uint16_t code);
    // The gauge rule 0 judgement of a dancer: combo, life, milestones, counts.
    void ApplyJudgeHpTo(CDancer& dancer, std::int32_t code);
    // A voice on the screen's voice player.
    void PlayVoice(const wchar_t* file);
    // The knock-out report of the local dancer; its section's counts go with it.
    void ReportKnockOut();
    void SendReport(float stepValue, std::uint32_t section, std::int32_t gauge);
    // The section report of either gauge rule and the dancers' next section.
    void ReportSection(bool energyRule);
    // The other dancers at a section boundary: their first two sections in
    // full, then the queued reports of the section that begins.
    void MoveOtherDancers(bool energyRule);
    void RunGameOverAnimation();

public:
    // What the judgement's tests look at.
    std::int32_t GetGameOverReported() const { return gameOverReported; }
    std::uint32_t GetGameOverFrame() const { return gameOverFrame; }
    std::uint32_t GetGameOverFrameCount() const { return gameOverFrameCount; }
    std::int32_t GetOutCount() const { return outCount; }
    std::uint32_t GetNextSectionTime() const { return nextSectionTime; }
    bool IsNoteDataReceived() const { return noteDataReceived != 0; }
    const SDancerPlay& GetDancerPlay(std::size_t index) const { return dancerPlay.at(index); }

private:

    // ---- Fields of StateGameplayEnergy.cpp ----
    friend class GameplayEnergyTest;

    // The energy gauge's screen effect and the burst's three screen
    // effects, made when first needed and stopped when they go.
    struct SEnergyMedia;
    struct SEnergyMediaDeleter {
        void operator()(SEnergyMedia* media) const;
    };
    std::unique_ptr<SEnergyMedia, SEnergyMediaDeleter> energyMedia;
    SEnergyMedia& EnergyMedia();
    // The energy gauge's screen effect, null until the intro made it.
    const class CScreenEffect* GetEnergyGauge() const;
    // The gauge goes when the results open over the song.
    void DropEnergyGauge();
    // The energy intro: its step (0 not begun, then 1 to 3) and its stamp
    // (0 once the gauge has run up to the last threshold and back).
    std::uint8_t introStep = 0;
    std::uint32_t introStamp = 0;
    // What the burst drains the energy back to: the energy at its start
    // above the threshold of its level.
    std::int32_t burstExcess = 0;
    // The warnings given of the burst's end: 1 the 3000-ms one, 2 the 700-ms.
    std::uint8_t burstWarnings = 0;
    // The burst started the show cameras, which its end leaves.
    std::uint8_t burstCameras = 0;
    // The energy level announced, or being announced (255 none); the
    // announcement's stamp (0 none) and whether the level rose.
    std::uint8_t announcedLevel = 255;
    std::uint32_t announceStamp = 0;
    std::uint8_t announceRising = 1;
    // An onlooker's leave request waits for its answer.
    std::uint8_t leavingRoom = 0;
    // The chat line was ended by its return key, which reaches the shortcut
    // window after the line has let the keyboard go; kept until the frame.
    std::uint8_t chatLineEnded = 0;
    // A reverse-key song: the seat whose chart drew the marks every screen
    // waits for, and when the server asked for them (0 not yet).
    std::uint8_t marksSeat = 255;
    std::uint32_t marksAskedStamp = 0;
    // The expressions' shared tick; the local arrow's frame and tick.
    std::uint32_t expressionStamp = 0;
    std::uint32_t arrowFrame = 0;
    std::uint32_t arrowStamp = 0;
    std::uint8_t arrowStamped = 0;

    void UpdateLifeGauge();
    void UpdateEnergyGauge();
    // The energy level the local dancer's energy reaches, 255 none.
    std::uint8_t ReachedEnergyLevel() const;
    void UpdateAnnouncement(std::uint32_t now);
    void EndEnergyBurst();
    void StartBurstEffects();
    // The seat of dancer index `d`, -1 for none.
    std::int32_t SeatOfDancer(std::uint8_t d) const;

    // ---- Fields of StateGameplayMsg.cpp and StateGameplayRank.cpp ----
    // The tests of the messages and the standings set the play state a
    // song would have reached.
    friend class SongScreenTest;

    // The dancer of a dancer seat, or null.
    CDancer* DancerAtSeat(std::int32_t seat) const;
    // A leaving seat's dancer deleted and the last dancer moved into its
    // slot, with everything the screen keeps by dancer index.
    void RemoveDancer(std::uint8_t d);
    // The leader moves of the free formation (one team) or of the teams.
    void StepLeaders(bool teams);
    void BlendLeaderMove(std::size_t team, std::uint32_t now);
    // The seat that should stand in front now; the current leader's seat
    // when nobody beats it.
    std::int32_t ChooseLeader(std::size_t team, bool teams) const;
    void StartLeaderMove(std::size_t team, std::int32_t seat, bool teams, std::uint32_t now);
    // The rank bytes of a team formation from its leaders' scores.
    void RankTeams(std::uint8_t mode);

    CWordFilter wordFilter;
    CScreenChat chat{wordFilter, EChatForm::kRoom};
    // Leader moves by team (the first alone in the free formation): the
    // new and the old leader's seat and the places they walk to; one stamp
    // for all.
    std::array<std::uint8_t, 3> leaderMoving{};
    std::uint32_t leaderMoveStamp = 0;
    std::array<std::array<std::int32_t, 2>, 3> leaderMoveSeats{{{-1, -1}, {-1, -1}, {-1, -1}}};
    std::array<std::array<D3DXVECTOR3, 2>, 3> leaderMoveTargets{};
    // The valid leader seats first, -1 after.
    std::array<std::int32_t, 3> leaderList{-1, -1, -1};
    // The place of each team (by team value 1 to 3) in the ranking, -1 none.
    std::array<std::int32_t, 3> teamRanks{-1, -1, -1};
    // ---- The song's end, the results and the instant replay (StateGameplayEnd.cpp) ----
public:
    // What the beginner task of a level asks for; a level without a task
    // counts as done.
    struct STaskFacts {
        std::uint32_t level = 0;
        std::int32_t stars = 0;   // the song's level number at the room level
        std::uint32_t maxCombo = 0;
        std::int32_t misses = 0;
        float hitRate = 0, perfectRate = 0; // percent
        std::int32_t gameMode = 0;
        std::uint32_t teamMode = 0; // the room's start value
        std::int32_t friends = 0, bagItems = 0;
        std::uint8_t subMode = 0, speedIndex = 0;
    };
    static bool TaskDone(const STaskFacts& facts);

    // The end phases: idle, the song ran out, waiting, finish motions,
    // the result window.
    enum EndPhase : std::int32_t { kEndIdle = 0, kEndStart = 1, kEndWait = 4, kEndFinish = 5, kEndWindow = 6 };
    // The instant replay's phases.
    enum ReplayPhase : std::int32_t { kReplayIdle = 0, kReplayStart = 1, kReplayStepping = 2, kReplayReset = 3, kReplayEnded = 4 };
    static constexpr int kWinnerGroup = 5, kLoserGroup = 4;
    static constexpr std::uint32_t kEnergyEndWaitMs = 1000, kFinishTimeoutMs = 8000, kReplayMoveMs = 1000;
    // The host sends his marks the moment he is asked; a guest waits this
    // long for them, then goes back.
    static constexpr std::uint32_t kMarksWaitMs = 15000;

    void SongEndByMode();
    void OnSongEnd();
    void RunEndSequence();
    bool CheckTask() const;
    void OnGameResult(CMsg& message);
    void OnGameResultNormal(CMsg& message);
    void PlayReplayFrame();
    void UpdateReplayDancers();

    CStatisticDlg* GetResultDlg() const { return resultDlg.get(); }
    bool IsSongEnded() const { return songEnded != 0; }
    std::int32_t GetEndPhase() const { return endPhase; }
    std::int32_t GetReplayPhase() const { return replayPhase; }
    bool IsReplayShowStarted() const { return replayShowStarted != 0; }
    std::uint8_t GetTaskDone() const { return taskDone; }
    bool IsResultFromSeats() const { return resultFromSeats != 0; }
    std::uint32_t GetReplayCursor() const { return replayCursor; }

private:
    // The results are in: the song-over event, and the replay behind the
    // window unless the player only watched.
    void StartResultReplay();
    // The result window over the song; `dropGauge` lets the energy gauge go.
    virtual void OpenResultWindow(bool dropGauge);
    // The result window, none being open, of game `windowMode` (0 to 2),
    // told whether the level's task was done; `dropGauge` as above.
    void MakeResultWindow(std::int32_t windowMode, bool taskCompleted, bool dropGauge);
    // The recorded figures take the live dancers' places and panels.
    void SwapInReplayDancers();
    // The recorded players' next section records of `round` on `script`.
    void StepReplayDancersOn(bool first, CDanceScript* script, std::int32_t round);
    // Step 3 of the frame: true when the window holds the frame.
    bool TickResultWindow();
    // Saves the replay once the window asked for it; a failure is told.
    void SaveReplayOnce();
    // The show that follows the results: the recorded figures take the
    // stage and dance the song again.
    void RunReplayShow();
    void StepReplayDancers(bool first);
    // The replay's later steps: `step` runs once for every wait this frame
    // has passed, in order, with `replayStepStamp` moved to that wait's end
    // (a wait of no length ends at most one a frame).
    void RunDueReplaySteps(const std::function<void()>& step);
    void BlendReplayMoves(std::uint32_t now);
    // What the recorded events do to the instant replay's stage; the rest
    // of a game's own is in its file.
    CDancer* ReplayDancer(std::uint8_t seat) const override;
    CReplay& ReplayRecorder() override;
    void ReplayLeave(std::uint8_t seat) override;
    void ReplayMoveSeat(std::uint8_t seat, const D3DXVECTOR3& target, bool unfollowed) override;
    void ReplayMoveHeart(std::uint8_t pair, const D3DXVECTOR3& target) override;
    void ReplayRoundStart() override;
    void ReplayRoundEnd() override;
    void ReplaySongOver() override;
    void ReplayHeart(std::uint8_t subject) override;
    int ReplayPairSide(std::uint8_t seat) const override;
    CEffect& ReplayPhotoFlash() override;
    void ReplayMotion(std::uint8_t seat, CDancer& dancer, int group, int index) override;
    void ReplayCamerasReset() override;
    void ReplayPhoto(std::uint8_t pair) override;
    CCamera* ReplayPhotoCamera() const override;
    void ReplayPhotoFrame(std::int32_t style) override;
    void ReplayCameraSet() override;
    void ReplayPunishBanner(int banner) override;
    void ReplayOutfit(std::uint8_t seat, std::int32_t outfit) override;
    void ReplayDanceSection(std::uint8_t seat, CDancer& dancer, CDanceScript& script, std::int32_t section,
                            float value) override;
    void ReplayShowTime(std::uint8_t seat, bool started) override;
    // The players of the recorder in their order, as seats.
    std::vector<std::int32_t> ReplaySeats() const;
    // The seat whose dancer wins the ending: the first leader, or in teams
    // the leader of the highest score, ties keeping the earlier.
    virtual std::int32_t WinnerSeat() const;
    void PickWinners();

    std::unique_ptr<CStatisticDlg> resultDlg;
    std::uint8_t songEnded = 0;
    // The song channel is stopped once when the song is over; a replay that
    // starts it again must keep it.
    std::uint8_t songOverSeen = 0;
    std::int32_t endPhase = kEndIdle;
    std::uint32_t finishedCount = 0;
    // Under the energy rule the finish motions wait a second after the end.
    std::uint32_t endStamp = 0;
    // A finish phase lasts at most kFinishTimeoutMs, so a motion that never
    // ends does not hold the results.
    std::uint32_t finishStamp = 0;
    std::array<std::uint8_t, kDancerSeats> finishDone{};
    std::uint8_t taskDone = 0;
    // The room game's extras of the ending: the onlookers' music, the
    // winner's and loser's sounds and the finish motions in the replay.
    std::uint8_t endExtras = 1;
    // Set when a dancer plays on the mat: the rows then follow the ranks
    // the song showed.
    std::uint8_t resultFromSeats = 0;
    std::uint8_t saveDone = 0;
    std::int32_t windowNext = -1;
    std::uint8_t replayShowStarted = 0;
    std::int32_t replayPhase = kReplayIdle;
    std::uint32_t replayStepStamp = 0;
    float replaySectionMs = 0;
    std::int32_t replayStepState = 0;
    std::uint32_t replayCursor = 0;
    struct SReplayMove {
        std::uint8_t active = 0;
        std::int32_t seat = -1;
        D3DXVECTOR3 target{0, 0, 0};
        std::uint32_t stamp = 0;
    };
    std::array<SReplayMove, kDancerSeats> replayMoves{};
    // ---- The men-versus-women game (StateGameplayPk.cpp) ----
public:
    // Where slot `slot` of a duel of `dancers` (4 or 6) stands: slot 0 is
    // team 1's front place, slot dancers / 2 team 2's; none for any other
    // count or slot. The end facing is the ending's.
    struct SPkSlot {
        D3DXVECTOR3 position{0, 0, 0};
        float facing = 0;
        float endFacing = 0;
    };
    static std::optional<SPkSlot> PkSlot(std::uint32_t dancers, std::uint32_t slot);
    static constexpr int kPkStartGroup = 7, kPkWinGroup = 8, kPkLoseGroup = 9;
    static constexpr std::uint32_t kPkSwapMs = 1000;

    // A waiting dancer's seat may walk and gesture now.
    bool CanSeatAct(std::int32_t seat) const;
    // The local waiting dancer's walk keys and gestures.
    void StartWalk(int direction);
    void StopWalk();
    void SendGesture(std::uint8_t gesture);

    std::int32_t GetPkRound() const { return pkRound; }
    std::int32_t GetPkRoundCount() const { return pkRoundCount; }
    bool IsPkOver() const { return pkOver != 0; }
    std::uint8_t GetPkTeamDone(std::size_t team) const { return team < 2 ? pkTeamDone[team] : 0; }
    CDancer* GetPkDuelist(std::size_t team) const { return team < 2 ? pkDuelists[team] : nullptr; }
    bool IsPkLocalDancing() const { return pkLocalDances != 0; }
    bool IsPkSetUpFailed() const { return pkSetUpFailed != 0; }
    bool IsPkRoundEnded() const { return pkRoundEnded != 0; }
    bool IsPkSwapping() const;
    CTurnPlateDlg* GetTurnPlateDlg() const { return turnPlateDlg.get(); }
    std::int32_t GetPkPunishment() const { return pkPunishment; }
    std::uint8_t GetPkWinner() const { return pkWinner; }
    bool IsPkDraw() const { return pkDraw != 0; }

private:
    void InitPk();
    // The rounds' charts and scripts; false when the seats make no duel
    // (the failure is sent) or a round cannot be played (the box is up).
    bool SetUpPkRounds();
    bool SetUpPk();
    void UpdatePk();
    void FirstFramePk();
    void RenderPk();
    void UpdateDancersPk();
    void ApplyJudgePk(const std::int32_t* code);
    void CheckKnockOutPk();
    void UpdateStandingsPk();
    void StartRoundPk();
    void RunRoundPk();
    void EndRound();
    void SendRoundEnd();
    void NextRound();
    // The game is over once both teams have had their turns or the rounds
    // have run out.
    void CheckPkOver();
    void RunPkSwap();
    void ShowPkDuelists();
    void ShowPkTeamScores();
    // The round's note field and script take the screen's places, where the
    // screen's shared parts find them; the ended round's go back.
    void SwapInRound(std::int32_t round);
    // The same over any rounds' fields and scripts; `in` the round that
    // stands in the screen's places, -1 none.
    void SwapRoundIn(std::int32_t round, std::vector<std::unique_ptr<CNotePlayer>>& players,
                     std::vector<std::unique_ptr<CDanceScript>>& scripts, std::int32_t& in);
    bool IsPkDuelist(const CDancer* dancer) const;
    void SetPkLocalDances();
    void OnSectionReportPk(CMsg& message);
    void OnPkPlayerOut(CMsg& message);
    void OnRoundEndAck(CMsg& message);
    void OnGameReadyPk(std::int32_t value);
    void OnPlayerLeftPk(CMsg& message);
    void OnPlayerEffect(CMsg& message);
    void OnPlayerAction(CMsg& message);
    void LeavePk();
    // The HP table of the room's level, in the three games that use it.
    void SetHpTableChecked(std::uint32_t level);
    void FinishSongPk();
    void RunEndSequencePk();
    // True, restamping, once `ms` have passed since the ending's stamp.
    bool PkWaited(std::uint32_t ms);
    // The host's draw of the losers' costume and the wait for its broadcast.
    void RunPkDraw();
    void OnPkPunishment(CMsg& message);
    // The winners cheer and the losers put their costume on.
    void DressPkTeams();
    void DressPunished(std::uint8_t index, std::uint8_t punishment);
    void OnGameResultPk(CMsg& message);
    // The results of the two team games (records of sixteen fields) into
    // the open window: the seats' names, teams and inputs, the level gains,
    // the best score, then the replay; none without a window or records.
    std::optional<gameplay_msg::GameResultAck> ReadTeamResults(CMsg& message);
    // A motion of a group played and kept in the replay for the seat.
    void PlayRecordedMotion(std::uint8_t seat, int group, int index);
    // A dancer following another's section report by how late it came.
    void FollowReport(std::uint8_t index, const gameplay_msg::SectionReportAck& report);

    std::vector<std::unique_ptr<CNotePlayer>> pkRoundNotePlayers;
    std::vector<std::unique_ptr<CDanceScript>> pkRoundScripts;
    std::vector<std::uint16_t> pkRoundSongs;
    std::int32_t pkRoundCount = -1;
    std::int32_t pkRound = 0;
    // The round whose field and script stand in notePlayer and danceScript;
    // -1 none.
    std::int32_t pkRoundIn = -1;
    std::array<CDancer*, 2> pkDuelists{};
    std::uint8_t pkOver = 0;
    std::array<std::uint8_t, 2> pkTeamDone{};
    std::uint8_t pkLocalDances = 0;
    std::uint8_t pkDraw = 0;
    std::uint8_t pkRoundEnded = 0;
    std::uint8_t pkRoundEndSent = 0;
    std::uint8_t pkSetUpFailed = 0;
    std::uint8_t pkTransitionLogged = 0;
    // The front swap: team 1's leaving and arriving seat, then team 2's.
    std::array<std::int32_t, 4> pkSwap{-1, -1, -1, -1};
    std::array<SPkSlot, 4> pkSwapTargets{};
    std::uint32_t pkSwapStamp = 0;
    std::uint32_t pkStamp = 0;
    std::array<std::int32_t, 2> pkTeamTotals{};
    std::uint8_t pkWinner = 255;
    std::int32_t pkPunishment = -1;
    std::uint8_t pkPunishmentSent = 0;
    std::uint8_t pkPunishmentReceived = 0;
    // Per dancer: may walk about while the others duel.
    std::array<std::uint8_t, kDancerSeats> pkMayWalk{};
    std::unique_ptr<CTurnPlateDlg> turnPlateDlg;

    // The duel's instant replay: its rounds one after the other, each with
    // its pair at the front dancing the round's recorded sections to the
    // round's music.
    void StartPkReplay();
    // The pair of round `r` at the front: their seats and dancers, turned
    // to the front slots' facings; a seat that left has no dancer.
    void SetReplayDuel(std::int32_t r);
    // The duel's part of a recorded departure and of its rounds' events.
    void LeavePkReplay(std::uint8_t seat);
    void StartPkReplayRound();
    void EndPkReplayRound();
    CDanceScript* PkRoundScript(std::int32_t round) const;
    CNotePlayer* PkRoundNotes(std::int32_t round) const;
    std::int32_t replayRound = 0;
    std::int32_t replayMusicRound = -1;
    std::uint8_t replayMusicPlaying = 0;
    std::array<std::int32_t, 2> replayDuelSeats{-1, -1};
    std::vector<std::int32_t> replayOutSeats;

public:
    std::int32_t GetReplayRound() const { return replayRound; }
    std::int32_t GetReplayMusicRound() const { return replayMusicRound; }
    std::int32_t GetReplayDuelSeat(std::size_t team) const { return team < 2 ? replayDuelSeats[team] : -1; }

private:
    // ---- The couple game (StateGameplayCouple.cpp) ----
public:
    static constexpr int kCouples = 3;
    static constexpr int kPoseGroup = 12, kHappyGroup = 10, kSadGroup = 11;
    static constexpr std::uint32_t kCoupleSwapMs = 1000, kPhotoFrameWaitMs = 1000, kPhotoShowMs = 5000,
                                   kPhotoPathWaitMs = 5000;
    // A couple place: where member A and member B stand, and the big heart.
    struct SCouplePlace {
        D3DXVECTOR3 a{0, 0, 0}, b{0, 0, 0}, heart{0, 0, 0};
    };
    static const SCouplePlace& CouplePlace(std::size_t place);
    // The photo steps past idle: the stage cleared, a couple posed, its
    // poses watched, the camera path, the frame and the shutter.
    enum PhotoPhase : std::int32_t {
        kPhotoIdle = 0,
        kPhotoClear = 1,
        kPhotoPose = 2,
        kPhotoPosing = 3,
        kPhotoPath = 4,
        kPhotoPathRuns = 5,
        kPhotoFrame = 6,
        kPhotoFrameShown = 7,
        kPhotoShot = 8,
        kPhotoResults = 9,
    };

    // The couple's photo value (0 for a record that holds no couple).
    float GetCoupleValue(std::uint8_t record) const;
    couple::SPhotoValue CouplePhotoValue(std::uint8_t record) const;
    // The camera path's events continue the opening poses.
    void OnCoupleCameraEvent(CCamera* camera);
    // The photograph's camera path reached its picture.
    void ShowPhotoFrame(CCamera* camera);

    std::uint8_t GetCoupleCount() const { return coupleCount; }
    // Dancer index of member A (0) or B (1) of a record, kNoDancer for none.
    std::uint8_t GetCoupleMember(std::size_t record, std::size_t member) const
    {
        return record < kCouples && member < 2 ? couplePairs[record][member] : kNoDancer;
    }
    CCoupleHeartSet* GetHeartSet(std::size_t record) const { return record < kCouples ? heartSets[record].get() : nullptr; }
    bool IsCoupleSwapping() const { return coupleSwapping != 0; }
    bool IsCoupleSetUpFailed() const { return coupleSetUpFailed != 0; }
    bool IsCoupleEnding() const { return coupleEnding != 0; }
    std::int32_t GetPoseStep() const { return poseStep; }
    std::int32_t GetPhotoPhase() const { return photoPhase; }
    std::uint8_t GetPhotoCouple() const { return photoCouple; }
    std::int32_t GetPhotoFrameStyle() const { return photoFrameStyle; }
    CPhotoFrameDlg* GetPhotoFrameDlg() const { return photoFrameDlg.get(); }
    std::uint8_t GetHeartSizeClass() const { return heartSizeClass; }
    std::int32_t GetTotalNotes() const { return totalNotes; }
    bool AreKeysEnabled() const { return keysEnabled != 0; }
    // How many pictures this screen has saved.
    std::uint32_t GetPhotosSaved() const { return photosSaved; }

private:
    void InitCouple();
    // The couples' places and their hearts, after the dancers are built;
    // false when the seats make no couples.
    bool SetUpCouple();
    void UpdateCouple();
    void UpdateHearts();
    // The hearts each couple record shows, to the test log.
    void LogHearts();
    void UpdateHeartLights();
    couple::SPair CouplePairOf(std::uint8_t record) const;
    void MoveOffStage(std::uint8_t dancer);
    void PlaceCoupleFront(std::uint8_t record);
    // Replay event 13 for the seat of dancer `dancer`.
    void RecordMotion(std::uint8_t dancer, int group, int motion);
    // Both members of a record play one random motion of a group, once.
    void PoseCouple(std::uint8_t record, int group);
    void StartCoupleSwap(std::uint8_t best);
    // One frame of the walk; `finish` puts the walkers at their targets.
    void RunCoupleSwap(bool finish = false);
    void OnGameReadyCouple(std::int32_t value);
    void CheckGameOverCouple();
    // The plain knock-out rule; a dancer out goes to `outState`.
    void CheckGameOverWith(std::int32_t outState);
    void OnPlayerLeftCouple(CMsg& message);
    void UpdateStandingsCouple();
    void UpdateCoupleCameraTarget();
    void LeaveCouple();
    void FreeHearts();
    void FinishSongCouple();
    void RunEndSequenceCouple();
    void RunPhotoSequence();
    // State 2: the couple of `photoCouple` posed at the front, or the next
    // one when its value earns no pose.
    void PosePhotoCouple();
    void NextPhotoCouple();
    void RestartPhotoFlash();
    void OnGameResultCouple(CMsg& message);

    std::uint8_t coupleCount = 0;
    std::array<std::array<std::uint8_t, 2>, kCouples> couplePairs{};
    std::array<std::unique_ptr<CCoupleHeartSet>, kCouples> heartSets;
    std::uint8_t coupleSwapping = 0;
    // The running swap: the leaving couple's members and record, the
    // arriving couple's; their targets (members A, B of each, then the two
    // hearts).
    std::array<std::uint8_t, 6> coupleSwap{};
    std::array<D3DXVECTOR3, 4> coupleSwapTargets{};
    std::array<float, 4> coupleSwapFacings{};
    std::array<D3DXVECTOR3, 2> heartSwapTargets{};
    std::int32_t totalNotes = 0;
    std::uint8_t heartSizeClass = 255;
    std::uint8_t coupleSetUpFailed = 0;
    std::uint8_t coupleEnding = 0;
    std::int32_t poseStep = 0;
    std::unique_ptr<CCamera> photoCamera;
    std::unique_ptr<CCamera> photoPath;
    std::int32_t photoPhase = kPhotoIdle;
    std::uint8_t photoCouple = 0;
    std::uint32_t photoStamp = 0;
    std::unique_ptr<CPhotoFrameDlg> photoFrameDlg;
    std::unique_ptr<CEffect> photoFlash;
    std::int32_t photoFrameStyle = -1;
    std::uint32_t photosSaved = 0;
    std::uint8_t coupleCameraListening = 0;
    std::uint8_t couplePicturesLoaded = 0;

    // The instant replay of the couple game: the recorded seat pairs as
    // the replay's moves leave them, the hearts walking to their places,
    // and the first of two heart moves waiting for its partner (255 none).
    void StartCoupleReplay();
    // The couples' seats and lights into the replay's header.
    void RecordCouples();
    void ShowReplayHearts(std::uint32_t now);
    // The couple game's part of a recorded departure: the seat leaves its
    // pair.
    void LeaveCoupleReplay(std::uint8_t seat);
    struct SHeartMove {
        std::uint8_t active = 0;
        D3DXVECTOR3 target{0, 0, 0};
        std::uint32_t stamp = 0;
    };
    std::array<std::array<std::uint8_t, 2>, kCouples> replayPairs{};
    std::array<SHeartMove, kCouples> heartMoves{};
    std::uint8_t pendingCoupleSwap = 255;

public:
    std::uint8_t GetReplayPairSeat(std::size_t pair, std::size_t side) const
    {
        return pair < kCouples && side < 2 ? replayPairs[pair][side] : kNoDancer;
    }
};
