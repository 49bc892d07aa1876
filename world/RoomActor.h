/*
 * One player's figure in a room's 3D scene: it walks over the floor inside
 * the stage's walk mask, stands with rest motions and now and then an idle
 * variation, plays an emote with a voice when the player's chat line is an
 * emote word, shows the lovers effect, keeps the player's speech bubble
 * above its head, answers mouse clicks on itself through three callback
 * lists and, for the local player, steers the room camera.
 *
 * The actor owns its avatar; the walk mask, the record, the bubble and the
 * follower stay their owners'. A line typed into the local actor's bubble
 * leaves by the room's chat path, so it is split, flood-checked and
 * filtered like any other room chat line. An actor without an avatar stands
 * off the screen with an empty pick rectangle. Main thread only.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "game/WordFilter.h"
#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"
#include "sound/SoundPlayer.h"
#include "world/Effect.h"

#include <cstdint>
#include <string>

class CAvatar;
class CBitSet;
class CMsg;
class CCtlBubble;
class CCtlElement;
class CMotion;
struct SBone;
struct SUserInfo;

inline constexpr std::uint16_t kMsgPlayerActionReq = 4033;
inline constexpr std::uint16_t kMsgPlayerActionAck = 4034;

// A dancer's walk state as the room's walk messages carry it: the walking
// direction 0 to 3, walking (0) or standing (1), and where.
struct SActorWalk {
    static constexpr std::uint8_t kWalking = 0;
    static constexpr std::uint8_t kStanding = 1;
    std::uint8_t seat = 0;
    std::uint8_t direction = 0;
    std::uint8_t kind = kStanding;
    D3DXVECTOR3 position{0, 0, 0};

    // A relayed walk (4034): seat, direction, kind, x, y, z. False for a
    // short message or a direction or kind the scene does not know.
    static bool Read(CMsg& message, SActorWalk& out);
};

class CRoomActor {
public:
    using ActorList = CCallbackList<CRoomActor*>;
    static constexpr std::int32_t kLoversEffect = 56;
    static constexpr int kMaskWidth = 748;
    static constexpr int kMaskHeight = 525;
    // Where an actor without a figure is placed on the screen.
    static constexpr float kOffScreen = -10000.0f;

    // Takes the avatar over (it may be null).
    CRoomActor(const SUserInfo* record, CAvatar* avatar, CBitSet* walkMask);
    ~CRoomActor();
    CRoomActor(const CRoomActor&) = delete;
    CRoomActor& operator=(const CRoomActor&) = delete;

    void SetFacing(int direction);
    void StartWalk(int direction);
    void CheckArrive(const D3DXVECTOR3& p);
    void UpdateWalk();
    void Update();
    void UpdateIdle();
    void UpdateLoversEffect();
    void CheckMouse();
    // The head's point on the 800 x 600 screen; refreshes the pick
    // rectangle and the depth.
    D3DXVECTOR3 GetScreenPos(D3DXVECTOR3* out = nullptr);
    bool CanWalkTo(const D3DXVECTOR3& p) const;
    void ShowLoversEffect(int index, bool spin);
    void BindView(CCtlBubble* bubble);
    void ShowChat(const std::string& text);
    void PlayChatAction(const std::string& text);
    void PlayVoice(int index, bool male);
    // The bubble's typed line; what became of it.
    void OnChatEntered(CCtlBubble* bubble, std::string text);
    // The local player's walk request (4033): the actor's direction, the
    // kind and its position. The actor itself moves only once the server
    // relays the request back; a start marks the request sent.
    bool SendWalkRequest(std::uint8_t kind);
    // A relayed walk state of this actor's player: a walk starts from its
    // position, a stop faces its direction and ends the walk at its position.
    void ApplyWalk(const SActorWalk& walk);

    // The emote index of a chat line that is an emote word, else -1.
    static int FindEmote(const std::string& text, int sex);
    // The voice file of an emote; empty for one without a voice.
    static std::string VoiceFile(int index, bool male);

    CAvatar* GetAvatar() const { return m_avatar; }
    const RECT& GetPickRect() const { return m_pickRect; }
    float GetFacing() const { return m_facing; }
    bool HasTarget() const { return m_targetSet != 0; }
    int GetDirection() const { return m_direction; }
    bool IsIdleVariation() const { return m_idleVariation != 0; }
    const std::string& GetLastVoice() const { return m_lastVoice; }
    const CSoundPlayer& GetVoice() const { return m_voice; }
    CEffect& GetLoversEffect() { return m_lovers; }
    CCtlBubble* GetBubble() const { return m_bubble; }

    // Fields the room screens use directly.
    D3DXVECTOR3 position{0, 0, 0};
    std::uint8_t isLocal = 0;
    std::uint8_t walkRequestSent = 0;
    std::uint8_t chatActionRunning = 0;
    std::int32_t walking = 0;
    CCtlElement* follower = nullptr;
    float depth = 0;
    ActorList doubleClickList;
    ActorList rightClickList;
    ActorList leftClickList;
    const SUserInfo* record;

private:
    int GroupOf(int use) const;
    // A motion of the record's pose group for the use, blended from the
    // current pose: a random one, or the one at `index`.
    void PlayPoseMotion(int use, bool loop, int index = -1);
    void PlayRest();

    CAvatar* m_avatar;
    float m_facing = 0;
    int m_sex;
    CEffect m_lovers;
    SBone* m_root = nullptr;
    std::int32_t m_direction;
    float m_speed = 3.0f;
    std::uint32_t m_walkStamp = 0;
    std::uint8_t m_targetSet = 0;
    std::int32_t m_loversShown = 0;
    std::int32_t m_loversSpin = 1;
    std::int32_t m_idleVariation = 0;
    D3DXVECTOR3 m_walkTarget{0, 0, 0};
    CSoundPlayer m_voice;
    std::string m_lastVoice;
    RECT m_pickRect;
    std::uint8_t m_leftPressed = 0;
    std::uint8_t m_rightPressed = 0;
    CBitSet* m_walkMask;
    D3DXVECTOR3 m_lastPosition{0, 0, 0};
    D3DXVECTOR3 m_cameraEye{0, 0, 0};
    CCtlBubble* m_bubble = nullptr;
    // The bubble's lines pass the same filter with its memory of symbols.
    CWordFilter m_filter;
};
