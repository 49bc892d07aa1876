/*
 * One player's figure during a song: the player's gauges for the song, the
 * moves of the dance-script sections it is handed, rest, reaction and group
 * motions from the motion library, walking over the stage floor, the team
 * ring, star, combo and finish effects and a ribbon behind each hand.
 *
 * The dancer owns its avatar and its three burst-dance scripts. Every
 * effect it started stops with it, so nothing it showed outlives it. A team
 * outside 0 to 3 shows no ring, a room scene without a walking rectangle
 * walks unclamped, and a move that has no length of time or no segment to
 * play plays nothing: these values come from the server and from files.
 * Main thread only.
 */
#pragma once

#include "platform/D3DXMath.h"
#include "world/Effect.h"
#include "world/LocusTrail.h"

#include <array>
#include <cstdint>
#include <memory>

class CAvatar;
class CDanceScript;
class CMotion;
class CAnimController;
class CCtlElement;
struct DanceSection;
struct DanceMove;
struct SBone;

class CDancer {
public:
    static constexpr std::int32_t kHpFloor = -150;
    static constexpr std::uint16_t kNoMilestone = 0xFFFF;
    static constexpr int kIdleGroup = 0;
    static constexpr int kReactionGroup = 1;
    static constexpr int kWalkGroup = 6;
    static constexpr std::uint8_t kNoOutfit = 255;
    static constexpr std::uint8_t kRandomIndex = 255;
    // Effect templates of the effect table.
    static constexpr std::int32_t kStarEffect = 68;
    static constexpr std::int32_t kFirstComboEffect = 19;
    static constexpr std::int32_t kFinishEffect = 27;

    // Walking directions.
    enum Direction { kForward = 0, kLeft = 1, kBack = 2, kRight = 3 };

    // Takes the avatar over (it may be null); `sex` 1 is a man, 0 a woman.
    CDancer(int sex, CAvatar* avatar);
    ~CDancer();
    CDancer(const CDancer&) = delete;
    CDancer& operator=(const CDancer&) = delete;

    // Gauges.
    void AddHp(std::int32_t delta);
    // The penalty codes -1 and -2 take an amount by the energy level.
    void AddEnergy(std::int32_t delta);
    void AddMagic(std::int32_t delta);
    void UpdateMaxCombo();
    // Counts `n` more misses; the code of the miss milestone that crossed
    // (10, 20, 50 and 100 misses give 0 to 3), or kNoMilestone, always so
    // for a dancer whose HP sits at the floor.
    std::uint16_t AddMisses(std::int32_t n);
    // Perfect and great, and perfect alone, in percent of the judgements;
    // 0 for a dancer not judged yet.
    float GetHitRate() const;
    float GetPerfectRate() const;

    // Dancing.
    void SetDance(DanceSection* section, float seconds);
    void PlaySection();
    void SeekDance(float seconds);
    // Continues once the current motion has ended; `kind` 1 or 2 chooses
    // what plays without a section (and 2 after one).
    void NextStep(int kind);
    void LoadRandomDances();
    // The burst script of `kind` 0 easy, 1 normal, 2 hard.
    CDanceScript* LoadDance(int kind, int index);
    void BeginMotionBlend(const CMotion* motion);
    void ResetMotionBlend();

    // Motions.
    void PlayIdle();
    void PlayIdleIfDone();
    void PlayReaction(int index);
    void PlayGroupMotion(int group, int index);
    void StopReaction();
    void PlayMotion(const CMotion* motion);

    // Walking.
    void SetFacing(int direction);
    void StartWalk(int direction);
    void CheckWalkTarget(const D3DXVECTOR3& position);
    void UpdateWalk();
    // Into the walking rectangle of the room's scene; a scene without one
    // leaves the point where it is.
    static void ClampToStage(D3DXVECTOR3& position);

    // Effects and trails.
    void ShowTeamRing();
    void HideTeamRing();
    void ShowStarEffect();
    void HideStarEffect();
    int ShowComboEffect(int index);
    void ShowFinishEffect();
    void UpdateEffects();
    void InitHandTrails(TextureHandle texture);
    void UpdateHandTrails();
    void FindRootBones();

    // Per frame: the offset blend, the figure's place and turn, walking and
    // the head label.
    void Update();
    // The head's point on the 800 x 600 screen.
    D3DXVECTOR3 GetHeadScreenPos(D3DXVECTOR3* out = nullptr);
    void ClearStepFlag() { m_stepFlag = 0; }
    std::uint8_t GetStepFlag() const { return m_stepFlag; }

    CAvatar* GetAvatar() const { return m_avatar; }
    CLocusTrail& GetLeftTrail() { return m_leftTrail; }
    CLocusTrail& GetRightTrail() { return m_rightTrail; }
    CEffect& GetTeamRing() { return m_teamRing; }
    CEffect& GetStar() { return m_star; }
    CEffect& GetComboEffect() { return m_combo; }
    CEffect& GetFinishEffect() { return m_finish; }
    CDanceScript* GetBurstScript(int kind) const { return kind >= 0 && kind < 3 ? m_burstScripts[kind].get() : nullptr; }
    std::uint32_t GetMoveIndex() const { return m_moveIndex; }
    float GetSectionTime() const { return m_sectionTime; }
    const D3DXVECTOR3& GetOffset() const { return m_offset; }
    float GetBlendWeight() const { return m_blendWeight; }
    bool IsWalking() const { return m_walking != 0; }
    bool IsReacting() const { return m_reacting != 0; }
    // A motion runs on the figure (a motion played once has not ended).
    bool IsMotionPlaying() const { return ControllerPlaying(); }
    bool HasWalkTarget() const { return m_walkTargetSet != 0; }
    int GetWalkDirection() const { return m_walkDirection; }
    int GetSex() const { return m_sex; }

    // Gauges and counts; the song-play screens set the caps and read them.
    std::int32_t hp = 0;
    std::int32_t maxHp = 0;
    std::int32_t energy = 0;
    std::array<std::int32_t, 3> energyLevels{};
    std::int32_t magic = 0;
    std::int32_t maxMagic = 0;
    std::array<std::int32_t, 2> screenValues{};
    std::int32_t screenValue = 0;
    std::array<std::int32_t, 4> judgements{};  // perfect, great, bad, miss
    std::int32_t combo = 0;
    std::uint32_t maxCombo = 0;
    std::int32_t screenValue2 = 0;
    std::int32_t points = 0;
    std::uint8_t screenFlag = 0;
    float facing = 0;
    std::int32_t reportsPending = 0;
    // When the low-HP voice last played for this dancer (frame timer).
    std::uint32_t voiceStamp = 0;
    // 0 while playing; otherwise the dancer is out and its HP holds.
    std::int32_t state = 0;
    // While set the screens draw no hand trails; a new move or rest clears it.
    std::int32_t trailsHidden = 0;
    std::uint8_t restFlag = 0;
    std::uint32_t idleStamp = 0xFFFFFFFFu;
    float walkSpeed = 3.0f;
    D3DXVECTOR3 walkPosition{0, 0, 0};
    std::uint8_t walkFlag = 0;
    std::uint8_t motionFlag = 0;
    std::uint8_t noIdle = 0;
    std::uint8_t scriptChoice = 0;
    float headDepth = 0;
    std::uint8_t team = 0;
    // 0 a dance mat, 1 the keyboard: the ranking lists mats first.
    std::uint8_t inputKind = 0;
    std::uint8_t outfit = kNoOutfit;
    CCtlElement* headLabel = nullptr;

private:
    const CMotion* DanceMotionOf(const DanceMove& move) const;
    void StartMove(const DanceMove& move, float start, float end, float rate);
    void StartSection(const DanceMove& move);
    void PlayLooping(const CMotion* motion);
    void PlayOnce(const CMotion* motion);
    CAnimController* Controller() const;
    bool ControllerPlaying() const;
    void StopController();
    void ResetSpeed();
    D3DXVECTOR3 FloorPointOf(const SBone* bone, float y) const;

    int m_sex;
    CAvatar* m_avatar;
    DanceSection* m_section = nullptr;
    std::uint32_t m_moveIndex = 0;
    float m_sectionTime = 0;
    D3DXVECTOR3 m_offset{0, 0, 0};
    D3DXVECTOR3 m_restTarget{0, 0, 0};
    float m_blendWeight = 0;
    float m_blendRate = 0.002f;
    D3DXVECTOR3 m_blendStart{0, 0, 0};
    D3DXVECTOR3 m_blendEnd{0, 0, 0};
    CLocusTrail m_leftTrail;
    CLocusTrail m_rightTrail;
    std::array<SBone*, 6> m_handBones{};
    SBone* m_pelvis = nullptr;
    SBone* m_root = nullptr;
    CEffect m_teamRing;
    CEffect m_star;
    CEffect m_combo;
    CEffect m_finish;
    std::int32_t m_comboShown = 0;
    std::uint8_t m_finishShown = 0;
    std::int32_t m_comboIndex = 0;
    std::uint32_t m_trailStamp = 0;
    std::int32_t m_walking = 0;
    std::int32_t m_walkDirection = kBack;
    std::uint32_t m_walkStamp = 0;
    D3DXVECTOR3 m_walkTarget{0, 0, 0};
    std::uint8_t m_walkTargetSet = 0;
    std::uint8_t m_reacting = 0;
    std::int32_t m_ringShown = 0;
    std::uint8_t m_starShown = 0;
    std::uint8_t m_stepFlag = 0;
    std::array<std::unique_ptr<CDanceScript>, 3> m_burstScripts;
};
