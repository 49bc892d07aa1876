/*
 * Screen 14, a replay played back on its stage: the dancers of the file's
 * player blocks stand where the song began, its music plays, every dancer
 * dances its recorded sections one after the other with the values it
 * danced them with, and the recorded events (reactions, combo effects,
 * walks, moves, ShowTime, the rounds of the men-versus-women and match
 * games, the couple game's hearts, motions and photo) happen again at their
 * recorded times. Exit, or the end of the recording, fades out over a second
 * to the house (screen 11).
 *
 * The file is the one the settings name, read through the recorder, which
 * refuses a name that is not plain and a file whose structure does not hold;
 * a refused file is explained in a box whose Close leaves for the house, and
 * nothing is built. Everything a file carries is taken as outside data: a
 * seat, round, pair, section or song it names that the screen has no place
 * for is passed over, and a song that names no music plays none. Everything
 * runs on the main thread; the screen has no loading thread of its own.
 */
#pragma once

#include "Note/Replay.h"
#include "State/ReplayEventPlayer.h"
#include "State/ReplayMsg.h"
#include "State/ScreenChange.h"
#include "State/StateBase.h"
#include "platform/D3DXMath.h"
#include "world/BillboardAnim.h"
#include "world/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCamera;
class CCtlBase;
class CCtlLabel;
class CCtlStatic;
class CDanceScript;
class CDancer;
class CEftTimed;
class CLight;
class CMsg;
class CPhotoFrameDlg;
class CSoundPlayer;
class CStage;
class CAvatar;
struct SongEntry;

class CStateReplay : public IState, private CReplayEventPlayer {
public:
    static constexpr int kSeats = 6, kPanels = 16, kPairs = 3, kFreeCameras = 6;
    static constexpr const char* kLayout = "replay\\replay.xml";
    // Room modes as the header holds them.
    static constexpr std::uint8_t kModeNormal = 0, kModePk = 1, kModeCouple = 2, kModeMatch = 3, kModeShowTime = 4;
    enum SceneState : std::int32_t { kSceneNone = 0, kSceneBuilt = 1, kSceneRunning = 4 };
    enum StepState : std::int32_t {
        kStepWaiting = 0,
        kStepRequested = 1,
        kStepping = 2,
        kStepPrepared = 3,
        kStepEnded = 4,
    };
    enum StepPhase : std::int32_t { kPhaseNone = 0, kPhaseFirst = 1, kPhaseStepping = 2, kPhaseStopped = 3 };
    // The small hearts of a couple's heart meter: one at the tip, twenty up
    // each side.
    static constexpr int kSmallHearts = 41, kHeartsPerSide = 20;
    static constexpr std::uint8_t kNoPair = 0xFF;

    CStateReplay();
    ~CStateReplay() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnMessage(CMsg& message) override;
    void Render() override;

    // Reads the plain replay name of the settings' replay folder into the
    // screen: 0 when it was read, 1 when it cannot be (nothing is read then).
    std::int32_t ReadReplay(const std::string& name);
    // The stage, the dancers, the dance scripts, the cameras and the heart
    // meters of what was read; once a file.
    void BuildScene();
    // 2070: the song keys are only kept.
    void OnSongInfo(CMsg& message);

    void OnExit(int code, CCtlBase* sender, std::uint32_t param);
    // F2 steps through the six free cameras and back to the stage's.
    void OnShortcutKey(std::uint32_t code, std::uint32_t modifiers);

    // ---- Tables ----
    // The stage camera set of a plain recording by scene and dancer count.
    static std::int32_t CameraSet(std::uint32_t sceneId, std::int32_t dancers);
    // The facing in degrees a men-versus-women recording gives a seat's
    // dancer at the start; none for a seat the table has no place for.
    static std::optional<float> PkFacing(std::int32_t seat, std::int32_t dancers);
    // The two seats in the focus in a men-versus-women round; none past the
    // rounds of the dancer count.
    static std::optional<std::array<std::int32_t, 2>> PkPair(std::int32_t round, std::int32_t dancers);
    // Milliseconds a dance-script unit lasts in a round: the song's seconds
    // of the difficulty over its bars and the script's units a bar; none
    // when a divisor is 0.
    static std::optional<std::uint32_t> RoundMsPerUnit(const SongEntry& song, std::uint8_t difficulty,
                                                       std::uint32_t unitsPerBar);

    // ---- What the tests look at ----
    // One section a dancer began: the frame time since the first frame, the
    // seat, the section and the value it was danced with.
    struct SDanced {
        std::uint32_t time = 0;
        std::uint8_t seat = 0;
        std::int32_t section = 0;
        float value = 0;
    };
    const std::vector<SDanced>& GetDanced() const { return m_danced; }
    const CReplay& GetRecorder() const { return m_replay; }
    bool IsRefused() const { return m_refused != 0; }
    std::int32_t GetSceneState() const { return m_sceneState; }
    std::int32_t GetStepState() const { return m_stepState; }
    std::int32_t GetStepPhase() const { return m_stepPhase; }
    bool IsPlaying() const { return m_playing != 0; }
    std::uint32_t GetStartDelay() const { return m_startDelay; }
    std::uint32_t GetMsPerUnit() const { return m_msPerUnit; }
    std::int32_t GetCameraIndex() const { return m_cameraIndex; }
    bool IsCameraCycling() const { return m_cameraCycling != 0; }
    CCamera* GetFreeCamera(int i) const
    {
        return i >= 0 && i < kFreeCameras ? m_freeCameras[std::size_t(i)].get() : nullptr;
    }
    CCamera* GetFixedCamera() const { return m_fixedCamera.get(); }
    CCamera* GetPhotoCamera() const { return m_photoCamera.get(); }
    CDancer* GetDancer(int seat) const { return IsSeat(seat) ? m_dancers[std::size_t(seat)].get() : nullptr; }
    CStage* GetStage() const { return m_stage.get(); }
    std::int32_t GetNextScreen() const { return m_change.IsPending() ? m_change.GetNext() : -1; }
    std::int32_t GetRoundIndex() const { return m_roundIndex; }
    std::int32_t GetScriptRound() const { return m_scriptRound; }
    std::int32_t GetRoundCount() const { return m_roundCount; }
    std::array<std::int32_t, 2> GetFocusSeats() const { return m_focusSeats; }
    std::size_t GetSongInfoCount() const { return m_songInfoCount; }
    const replay_msg::SongInfoEntry& GetSongInfo(std::size_t slot) const { return m_songInfo.at(slot); }
    CCtlLabel* GetNameLabel(int seat) const { return IsSeat(seat) ? m_panelLabels[std::size_t(seat)] : nullptr; }
    CCtlStatic* GetNamePanel(int seat) const { return IsSeat(seat) ? m_panelPictures[std::size_t(seat)] : nullptr; }
    CCtlBase* GetArrow(int seat) const { return IsSeat(seat) ? m_panelArrows[std::size_t(seat)] : nullptr; }
    const std::array<int, kPanels>& GetPanelOrder() const { return m_panelOrder; }
    // A couple's heart meter: whether it stands, the small hearts a couple
    // position lit, the pair's two flags.
    bool HasHeartMeter(int pair) const;
    std::int32_t GetHeartCount(int position) const { return m_heartCounts.at(std::size_t(position)); }
    bool GetPairFlag(int pair, int flag) const { return m_pairFlags.at(std::size_t(pair)).at(std::size_t(flag)) != 0; }
    const std::array<std::uint8_t, kSeats>& GetCoupleMap() const { return m_header.coupleMap; }
    CPhotoFrameDlg* GetPhotoFrame() const { return m_photoFrame.get(); }

private:
    static bool IsSeat(int seat) { return seat >= 0 && seat < kSeats; }
    // A couple's heart meter: the big heart beating with its fill, the small
    // hearts on its rim and the middle heart in its cleft.
    struct SHeartMeter {
        CBillboardAnim big, fill, middle;
        std::array<CBillboardAnim, kSmallHearts> small;
        D3DXVECTOR3 position{0, 0, 0};
        // 1: every other heart winks by turns; 0: one heart runs up each side.
        std::uint8_t value = 0;
        std::uint32_t winkStamp = 0, winkStep = 0;
        // When each small heart came into sight, and whether it is; the
        // middle heart's likewise.
        std::array<std::uint32_t, kSmallHearts> shownAt{};
        std::array<std::uint8_t, kSmallHearts> shown{};
        std::uint8_t middleShown = 0;
    };
    // A dancer or a heart meter moving towards a place: a tenth of the way
    // each frame, then placed on it after a second.
    struct SMove {
        bool active = false;
        D3DXVECTOR3 target{0, 0, 0};
        std::uint32_t stamp = 0;
    };

    // ---- Set-up (StateReplay.cpp) ----
    void MakePanels();
    // The box of a replay that cannot be played; its Close leaves.
    void Refuse();
    void OnRefusedBoxClosed(int result);
    // The dance script of the song a music id names, its motions resolved;
    // empty when the song names none.
    std::unique_ptr<CDanceScript> LoadScript(std::int32_t musicId) const;
    SongEntry SongOf(std::int32_t musicId) const;
    // A dancer of the player record, placed at the seat's start and hung
    // into the scene; `avatar` its figure.
    std::unique_ptr<CDancer> MakeDancer(int seat, const SUserInfo& player, CAvatar* avatar);
    void BuildDancers();
    void LoadStageCameras();
    void BuildHeartMeters();
    // The music of a music id played from its start, none for a song that
    // names no music.
    void PlayMusic(std::int32_t musicId);
    // Leaves for the house: the fade, the wait box and the song stopped.
    void StartLeaving();

    // ---- The frame (StateReplayPlay.cpp) ----
    void UpdatePanels();
    void SortPanels();
    void FirstFrame();
    void PlaybackStep();
    // The later steps: every seat steps once for each wait this frame has
    // passed, the step stamp moved to that wait's end.
    void StepDueSections();
    // The step of one seat: its record at the counter is danced when there
    // is one it may dance; the wait is then that section's.
    void StepSeat(std::int32_t seat, bool checkSections);
    void UpdateMoves();
    void UpdateRounds();
    void UpdateCameraPoint();
    void UpdateTeamRings();
    // The dance script the steps come from now.
    CDanceScript* ScriptInUse() const;
    // The seats the steps are for: the header's players, or the two in the
    // focus of a men-versus-women round.
    std::vector<std::int32_t> SteppingSeats() const;
    bool WaitsForRounds() const;
    bool IsTagged() const;
    std::uint8_t Mode() const;
    // The dancer's section, noted for the tests.
    void Dance(std::int32_t seat, std::int32_t section, float value, CDanceScript* script);

    // ---- Events (StateReplayEvents.cpp) ----
    CDancer* ReplayDancer(std::uint8_t seat) const override { return GetDancer(seat); }
    CReplay& ReplayRecorder() override { return m_replay; }
    void ReplayLeave(std::uint8_t seat) override;
    void ReplayMoveSeat(std::uint8_t seat, const D3DXVECTOR3& target, bool unfollowed) override;
    void ReplayMoveHeart(std::uint8_t pair, const D3DXVECTOR3& target) override;
    void ReplayRoundStart() override;
    void ReplayRoundEnd() override;
    void ReplaySongOver() override;
    void ReplayHeart(std::uint8_t subject) override;
    int ReplayPairSide(std::uint8_t seat) const override;
    CEffect& ReplayPhotoFlash() override { return m_coupleEffect; }
    void ReplayMotion(std::uint8_t seat, CDancer& dancer, int group, int index) override;
    void ReplayCamerasReset() override;
    void ReplayPhoto(std::uint8_t pair) override;
    CCamera* ReplayPhotoCamera() const override { return m_photoCamera.get(); }
    void ReplayPhotoFrame(std::int32_t style) override;
    void ReplayCameraSet() override;
    void ReplayPunishBanner(int banner) override;
    void ReplayOutfit(std::uint8_t seat, std::int32_t outfit) override;
    void ReplayDanceSection(std::uint8_t seat, CDancer& dancer, CDanceScript& script, std::int32_t section,
                            float value) override;
    void ReplayShowTime(std::uint8_t seat, bool started) override;
    // The stage cameras back when the main list has cameras to go back to;
    // otherwise the manager's own camera.
    void BackToStageCameras(bool stopShow);
    // The couple pair whose positions hold the seat, kNoPair for none; with
    // `first` whether it stands at the pair's first position.
    std::uint8_t PairOf(std::int32_t seat, bool* first = nullptr) const;
    // The couple pairs the recording has, two dancers a pair.
    int PairCount() const;
    void UpdateHeartMeters();
    void ExchangePairs(std::uint8_t a, std::uint8_t b);
    // The dancer of the k-th seat in the focus, null when it brings none.
    CDancer* FocusDancer(int k) const;
    void TakeFocus(std::int32_t round);

    CScreenChange m_change;
    CReplay m_replay;
    SReplayHeader m_header;
    std::array<std::optional<SUserInfo>, kSeats> m_players;
    std::array<replay_msg::SongInfoEntry, replay_msg::kSongInfoSlots> m_songInfo{};
    std::size_t m_songInfoCount = 0;

    // The scene.
    std::array<std::unique_ptr<CDancer>, kSeats> m_dancers;
    std::unique_ptr<CStage> m_stage;
    CLight* m_light = nullptr;
    std::unique_ptr<CDanceScript> m_script;
    std::array<std::unique_ptr<CDanceScript>, kReplayRounds> m_roundScripts;
    TextureHandle m_trailTexture = 0;
    std::array<std::unique_ptr<CCamera>, kFreeCameras> m_freeCameras;
    std::int32_t m_cameraIndex = -1;
    std::unique_ptr<CCamera> m_fixedCamera;
    std::unique_ptr<CCamera> m_photoCamera;
    std::uint8_t m_cameraCycling = 1;
    std::uint8_t m_trailsShown = 0;

    // Controls (borrowed from the layout), and what the screen hangs under
    // the UI's panels, which the panels delete.
    CCtlBase* m_exit = nullptr;
    CEftTimed* m_punish1 = nullptr;
    CEftTimed* m_punish2 = nullptr;
    std::array<CCtlStatic*, kPanels> m_panelPictures{};
    std::array<CCtlLabel*, kSeats> m_panelLabels{};
    std::array<CCtlBase*, kSeats> m_panelArrows{};
    std::array<int, kPanels> m_panelOrder{};
    std::uint8_t m_picturesLoaded = 0;
    std::uint8_t m_refused = 0;

    // Playing.
    std::int32_t m_sceneState = kSceneNone;
    std::uint8_t m_playing = 0;
    std::uint32_t m_firstFrameStamp = 0;
    std::uint32_t m_startDelay = 0;
    std::int32_t m_stepState = kStepWaiting;
    std::int32_t m_stepPhase = kPhaseNone;
    std::uint32_t m_stepCounter = 0;
    std::uint32_t m_stepStamp = 0;
    std::uint32_t m_wait = 0;
    std::uint32_t m_msPerUnit = 0;
    std::uint8_t m_stepStarted = 0;
    std::int32_t m_followedSeat = -1;
    std::array<std::uint8_t, kSeats> m_notFollowed{};
    std::array<std::uint8_t, kSeats> m_inShowTime{};
    std::array<SMove, kSeats> m_seatMoves{};
    std::array<SMove, kPairs> m_pairMoves{};

    // Rounds.
    std::int32_t m_roundIndex = 0;
    std::int32_t m_scriptRound = -1;
    std::int32_t m_roundCount = 1;
    std::uint8_t m_roundPlaying = 0;
    std::uint32_t m_roundStamp = 0;

    // Men versus women.
    // The seats in the focus and whether each brings its dancer in: a seat
    // that left the song brings none.
    std::array<std::int32_t, 2> m_focusSeats{-1, -1};
    std::array<std::uint8_t, 2> m_focusTaken{};
    std::vector<std::int32_t> m_leftSeats;

    // Couples.
    std::uint8_t m_pendingMusic = 0;
    std::uint8_t m_pendingSteps = 0;
    std::uint8_t m_musicStarted = 0;
    std::uint8_t m_swapPair = kNoPair;
    std::array<std::array<std::uint8_t, 2>, kPairs> m_pairFlags{};
    std::array<std::int32_t, kSeats> m_heartCounts{};
    std::array<std::unique_ptr<SHeartMeter>, kPairs> m_hearts;
    CEffect m_coupleEffect;
    std::unique_ptr<CPhotoFrameDlg> m_photoFrame;
    std::unique_ptr<CSoundPlayer> m_voice;

    std::vector<SDanced> m_danced;
};
