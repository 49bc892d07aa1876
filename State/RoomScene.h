/*
 * The 3D room of the dance room screen: the room stage under its camera
 * and light, one dressed figure with its room actor per occupied seat (six
 * dancers who walk, ten onlookers at fixed spots), a name tag over every
 * figure, two speech bubbles per dancer seat, and the six dancers'
 * portraits rendered into small textures for the screen's "AvatarView%d"
 * controls.
 *
 * The scene reads the seats from the room state and never changes them;
 * the screen calls it after the room state has stored a seat message. A
 * local dancer's walk is only asked of the server (4033): every figure,
 * the local one too, moves when the server relays a walk back (4034). A
 * local onlooker pans the camera with the arrow keys inside a fixed box
 * instead. Figures nearer than 35 units in front of the camera are not
 * drawn, nor their bubbles.
 *
 * What the host does to a seat, and whose profile a right click asks for,
 * the scene hands to its owner through onSeatAction and onProfile; of
 * several figures under the mouse only the nearest is acted on. A pose
 * byte the scene has no costume for is taken for the plain figure.
 *
 * The match room's scene is the same room in its match form: every
 * onlooker stands at his seat's one match spot whatever his sex, costume
 * or the room's layout, never turned, idles on a random motion of his
 * pose's idle group (the plain figure's is 3) where the room's plain
 * onlookers take fixed spot motions, a local onlooker's camera starts at
 * his own spot, and every name tag takes its occupant's team colour. Main
 * thread only; the UI manager, the render queue, the camera manager and the
 * frame timer must outlive the scene.
 */
#pragma once

#include "System/Camera.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class D3D9Surface;
}
class CAvatar;
class CChatBubbleLabel;
class CCtlBase;
class CCtlLabel;
class CCtlStatic;
class CLight;
class CMsg;
class CRoomActor;
class CStage;
struct SUserInfo;

class CRoomScene {
public:
    static constexpr int kSeats = 16, kDancerSeats = 6;
    static constexpr std::int32_t kStageType = 20;
    static constexpr std::uint32_t kPortraitWidth = 99, kPortraitHeight = 80;
    static constexpr std::uint8_t kPlainPose = 255, kLoversPose = 254;
    // DirectInput scan codes of the arrow keys.
    static constexpr std::uint32_t kKeyUp = 200, kKeyLeft = 203, kKeyRight = 205, kKeyDown = 208;
    // The box a local onlooker's camera point stays in.
    static constexpr float kPanMinX = -115, kPanMaxX = 95, kPanMinZ = -170, kPanMaxZ = 70;
    // An actor nearer than this in front of the camera's eye is hidden.
    static constexpr float kNearestShown = 35;
    static constexpr std::uint32_t kBellDelay = 5000;
    static constexpr std::uint32_t kOnlookerTagColour = 0xFFFFEA74, kTagEffectColour = 0xFF2B2B2B;

    // The five controls of a figure's name tag, on the seat's UI panel.
    struct SNameTag {
        CCtlStatic* holder = nullptr;
        CCtlLabel* name = nullptr;
        CCtlLabel* level = nullptr;
        CCtlLabel* emblem = nullptr;
        CCtlLabel* arrow = nullptr;
    };

    // `match`: the match room's form.
    explicit CRoomScene(bool match = false);
    ~CRoomScene();
    CRoomScene(const CRoomScene&) = delete;
    CRoomScene& operator=(const CRoomScene&) = delete;

    // The camera, the stage and its light, the bubbles, the name tags and
    // the portrait textures; the bell's clock starts. The bubbles' picture
    // folder is the screen's to load first.
    void Initialize();
    // Before the screen's layout goes and while the UI manager still has
    // its panels: the figures, the stage, the tags and bubbles (the panels'
    // children), the portraits and the camera.
    void Leave();
    // The fixed room camera made afresh and made current (entering, and
    // when the local player has changed seat).
    void ResetCamera();

    // Figures for every occupied seat that has none yet (entering, 3014,
    // 3022); those already standing only get their idle motion.
    void BuildActors();
    // A player who has just come in (3004): a figure of his record, never
    // in costume; a dancer takes his walk state.
    void AddPlayer(int seat);
    // The seat's figure goes (3007, 3009 state 3, 3022's old seat). A
    // dancer seat's bound bubble is reset, or both with `bothBubbles`; with
    // `hideTag` the tag goes too.
    void RemovePlayer(int seat, bool bothBubbles, bool hideTag);
    // The occupant's walk fields applied to the dancer's figure.
    void ApplyWalkState(int seat);
    // The dancer's figure placed at its occupant's walk position and its
    // walk state applied (a dancer who came in or changed seat), or every
    // dancer's (entering, 3014). A figure made afresh stands at the origin
    // until then, and a stop there would leave it there.
    void PlaceDancer(int seat);
    void ApplyAllWalkStates();
    void PlayIdleMotions();

    // The "shortcut" key lists' keys: the arrows walk or pan, any key let
    // go ends a pan; nothing while a dialog is open.
    void OnArrowKeyDown(std::uint32_t key);
    void OnArrowKeyUp(std::uint32_t key);
    // 4034: false for a message cut short or out of range, which changes
    // nothing.
    bool OnPlayerActionAck(CMsg& message);
    // 3024: the occupant's look changed and the figure redressed.
    bool OnAvatarChangeBC(CMsg& message);

    // One frame, after the screen's own input: the stage's animation, the
    // local walk or the camera pan, every figure, the tags' order, the
    // clicks, and the bell once five seconds after entering.
    void Update();
    // The stage's own drawing after the scene graph's (the screen's Render).
    void Render();
    // The six portraits into their textures, then the device check. Between
    // the frame's scenes: it draws a scene of its own.
    void DrawPortraits();

    // The bubble bound to a dancer seat's figure (null when none), and a
    // seat's bubble for a man's or a woman's lines.
    CChatBubbleLabel* GetSeatBubble(int seat) const;
    CChatBubbleLabel* GetBubble(int seat, bool male) const;
    CRoomActor* GetActor(int seat) const;
    CRoomActor* GetLocalActor() const { return m_localActor; }
    const SNameTag& GetTag(int seat) const { return m_tags.at(std::size_t(seat)); }
    CStage* GetStage() const { return m_stage.get(); }
    CCamera* GetCamera() const { return m_camera.get(); }
    const D3DXVECTOR3& GetCameraPoint() const { return m_cameraPoint; }
    const std::array<int, kSeats>& GetPanelOrder() const { return m_panelOrder; }
    TextureHandle GetPortrait(int seat) const { return m_portraits.at(std::size_t(seat)); }
    int GetWalkDirectionHeld() const { return m_walkHeld; }

    // The host's double click on a seat's figure that is not the host's
    // own; the screen sends 3008 for it.
    std::function<void(std::uint8_t seat)> onSeatAction;
    // A right click on an occupied seat's figure: the occupant's nickname.
    std::function<void(const std::string& nickname)> onProfile;

    // Where an onlooker of that seat (6 to 15) stands, and whether the
    // costume table placed it (it then turns to the costume yaw where one
    // is listed).
    static D3DXVECTOR3 OnlookerSpot(int seat, const SUserInfo& player, std::uint8_t layout, bool* costume = nullptr);
    // The pose byte as the scene uses it: 0 to 4, or 255 for the plain figure.
    static std::uint8_t ScenePose(const SUserInfo& player);
    // The idle group of a pose for a dancer or an onlooker.
    static int IdleGroup(std::uint8_t pose, bool dancer);
    // The match room's onlooker idle group of a scene pose.
    static int MatchIdleGroup(std::uint8_t pose);

private:
    // The walk request (4033); false when it was not queued.
    bool SendPlayerAction(std::uint8_t direction, std::uint8_t kind, const D3DXVECTOR3& position);
    // After the look of a seat's occupant changed.
    void RedressSeat(int seat);
    SUserInfo* Occupant(int seat) const;
    bool IsLocalDancer() const;
    void MakeTags();
    void MakeBubbles();
    void MakePortraits();
    void ReleasePortraitSurfaces();
    CAvatar* MakeFigure(const SUserInfo& player, bool costume);
    void BuildSeat(int seat, bool costume);
    void PlaceOnlooker(int seat, bool costume);
    void FillTag(int seat);
    void BindBubble(int seat);
    void ResetBubbles(int seat, bool both);
    void UpdateLocalWalk();
    void UpdateCameraPan();
    void ApplyCameraPoint();
    void UpdateActors();
    void SortNamePanels();
    void ProcessActorClicks();
    void CheckBell();
    void SendWalkStart(int direction);
    void SendWalkStop();
    void OnActorDoubleClick(CRoomActor* actor);
    void OnActorRightClick(CRoomActor* actor);
    int SeatOf(const CRoomActor* actor) const;
    int NearestOf(const std::vector<int>& seats) const;

    const bool m_match;
    std::unique_ptr<CCamera> m_camera;
    std::unique_ptr<CStage> m_stage;
    CLight* m_light = nullptr;
    std::array<CRoomActor*, kSeats> m_actors{};
    CRoomActor* m_localActor = nullptr;
    std::array<SNameTag, kSeats> m_tags{};
    // Per dancer seat: a man's bubble, then a woman's.
    std::array<std::array<CChatBubbleLabel*, 2>, kDancerSeats> m_bubbles{};
    std::array<CChatBubbleLabel*, kDancerSeats> m_seatBubble{};
    std::array<int, kSeats> m_panelOrder{};
    std::vector<TextureHandle> m_emblems;

    int m_walkHeld = -1;
    std::uint8_t m_walkKeyPressed = 0;
    D3DXVECTOR3 m_cameraPoint{0, 0, 0};
    D3DXVECTOR3 m_previousPoint{0, 0, 0};
    std::uint8_t m_panActive = 0;
    int m_panDirection = 0;
    std::uint32_t m_panTime = 0;
    std::vector<int> m_doubleClicks;
    std::vector<int> m_rightClicks;

    std::shared_ptr<platform::D3D9Surface> m_savedTarget;
    std::array<TextureHandle, kDancerSeats> m_portraits{};
    std::array<std::shared_ptr<platform::D3D9Surface>, kDancerSeats> m_portraitSurfaces{};
    std::uint8_t m_surfacesStale = 1;
    std::uint32_t m_entryTime = 0;
    bool m_initialized = false;
};
