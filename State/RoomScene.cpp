/*
 * Runs the 3D side of a room: stage, light, camera, one figure per seat, name tags, chat bubbles
 * and the dancers' portraits. Initialize makes the scene and its controls, BuildActors and
 * AddPlayer fill seats from CRoomState, Update advances everything and Leave takes it down. Seats
 * 0 to 5 are dancers, whose walks go to the server as requests and are applied when it relays them
 * back. Seats 6 to 15 are onlookers at fixed spots, whose arrow keys pan the camera instead.
 * Clicks on figures gather in lists of seats and are settled once the actors have been updated.
 */
#include "State/RoomScene.h"

#include "game/msg/RoomMsg.h"

#include "2DControl/ChatBubbleLabel.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/Hierarchy.h"
#include "System/InputMap.h"
#include "System/Light.h"
#include "System/LogMgr.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "platform/Clock.h"
#include "platform/D3D9Device.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/MotionMgr.h"
#include "world/RoomActor.h"
#include "world/Stage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kAvatarArchive = "Datas\\Avatar.bin";
constexpr const char* kArrowFolder = "Arrow\\";
constexpr int kOnlookers = CRoomScene::kSeats - CRoomScene::kDancerSeats;
// PlaceOnlooker takes a motion of this group by seat, not at random.
constexpr int kOnlookerGroup = 33;
// The plain figure's idle group among the match room's onlookers.
constexpr int kMatchOnlookerGroup = 3;
constexpr int kBellSlot = 9;

// A point on the floor; the code that uses one sets the height to 0.
struct SSpot {
    float x, z;
};
// By onlooker seat (6 to 15): women, women in layout 1, men, men in layout
// 1, and players in a costume. Seat 12's women's spot of layout 1 is on the
// line the seat's other spots stand on, in front of the dancers (z -70),
// like its neighbours; at z 70 it would stand among the dancers.
constexpr SSpot kSpots[5][kOnlookers] = {
    {{-132, 31}, {3, 13}, {-20, 34}, {-51, 46}, {-151, -41}, {-178, -71}, {49, -70}, {-195, -95}, {98, -99}, {85, -62}},
    {{-132, 31}, {3, 13}, {-20, 34}, {-51, 46}, {-151, -41}, {-178, -71}, {49, -70}, {-195, -95}, {143, -177},
     {141, -110}},
    {{-132, 31}, {3, 12}, {-20, 34}, {-51, 46}, {-150, -41}, {-178, -73}, {49, -70}, {-195, -95}, {98, -99}, {85, -62}},
    {{-132, 31}, {3, 12}, {-20, 34}, {-51, 46}, {-150, -41}, {-178, -73}, {49, -70}, {-195, -95}, {124, -158},
     {165, -124}},
    {{-123, 2}, {-1, 1}, {-31, 10}, {-77, 18}, {-142, -34}, {-161, -103}, {54, -71}, {-183, -143}, {167, -152},
     {144, -111}},
};
// The match room's one spot per onlooker seat (6 to 15), on the floor.
constexpr SSpot MatchOnlookerSpots[kOnlookers] = {{-152, 118}, {-125, 164}, {-70, 202}, {-37, 154}, {0.5f, 356},
                                                  {30, 273},   {67, 225},   {82, 162},  {132, 132}, {185, 100}};
// The yaw of an onlooker in a costume; 0 keeps the figure's rotation.
constexpr float kCostumeYaw[kOnlookers] = {-0.6806784f, -2.2514749f, -0.7155850f, 0, 0, 0.8726646f,
                                           0,          -0.7853982f, 0,           1.9024090f};

// Coordinates are kept in player records as raw 32-bit words. Copying the bytes reads the bits as
// a float without breaking the aliasing rules: 0x3F800000 becomes 1.0.
float AsFloat(std::uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The inverse of AsFloat: 1.0f gives 0x3F800000, not 1.
std::uint32_t FloatBits(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The first three actorValues are x, y and z as float bits, in the order OnPlayerActionAck stores
// them.
D3DXVECTOR3 WalkPosition(const SUserInfo& player)
{
    return {AsFloat(player.actorValues[0]), AsFloat(player.actorValues[1]), AsFloat(player.actorValues[2])};
}

// The frame timer's time is preferred; the system clock stands in when there is no timer.
std::uint32_t FrameNowMs()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : platform::TimeGetTime();
}

// The numbers go out as the walk direction and also choose the axis in UpdateCameraPan, so the two
// must agree on 0 up, 1 left, 2 down and 3 right. Another key gives -1.
int ArrowDirection(std::uint32_t key)
{
    switch (key) {
    case CRoomScene::kKeyUp: return 0;
    case CRoomScene::kKeyLeft: return 1;
    case CRoomScene::kKeyDown: return 2;
    case CRoomScene::kKeyRight: return 3;
    default: return -1;
    }
}

// Without a UI manager no dialog counts as open.
bool DialogOpen()
{
    const CQelUIMgr* ui = CQelUIMgr::GetInstance();
    return ui && ui->IsDialogOpen();
}

// Null as soon as a link is missing: no avatar, no skeleton or no controller.
CAnimController* ControllerOf(CAvatar* avatar)
{
    CHierarchy* skeleton = avatar ? avatar->GetSkeleton() : nullptr;
    return skeleton ? skeleton->GetAnimController() : nullptr;
}

// Whether the figure already loops a motion, which its idle then leaves be.
bool PlaysLoop(CAvatar* avatar)
{
    const CAnimController* controller = ControllerOf(avatar);
    return controller && controller->m_motion && controller->m_loop && (controller->m_flags & CAnimController::kPlaying);
}

// A label that cannot be created is deleted and null returned, which is why SetTagFont and FillTag
// test the labels before using them.
CCtlLabel* MakeLabel(const RECT& rect, CCtlBase* parent)
{
    auto* label = new CCtlLabel;
    label->SetFontHeight(14);
    label->UpdateFont();
    if (!label->Create("empty.an", &rect, parent, -1)) {
        delete label;
        return nullptr;
    }
    label->SetTextColour(0xFFFFFFFF);
    label->m_textEffectKind = 3;
    label->m_textEffectColour = CRoomScene::kTagEffectColour;
    return label;
}

// Without a font manager the label keeps its font object, while the height, colour and effect
// still change.
void SetTagFont(CCtlLabel* label, std::int32_t height, std::int32_t weight, std::uint32_t colour, std::int32_t effect)
{
    if (!label)
        return;
    label->SetFontHeight(height);
    if (CFontMgr* fonts = CFontMgr::GetInstance())
        label->SetFont(fonts->GetFont(label->GetFace(), 0, height, weight, false));
    label->SetTextColour(colour);
    label->m_textEffectKind = effect;
    label->m_textEffectColour = CRoomScene::kTagEffectColour;
}

// Without a render queue or its root the node stays without a parent, so Leave asks for the
// light's parent before removing it.
void Hang(CSceneNode* node)
{
    CRenderQueue* queue = CRenderQueue::GetInstance();
    if (node && queue && queue->GetRoot())
        queue->GetRoot()->AddChild(node);
}

void PlayEffectSound(int effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}

} // namespace

CRoomScene::CRoomScene(bool match) : m_match(match)
{
    // Starts as 0 to 15 in order. SortNamePanels only rearranges these values, so the array keeps
    // holding each seat once.
    for (int i = 0; i < kSeats; ++i)
        m_panelOrder[std::size_t(i)] = i;
}

// Leave copes with a scene that was never initialized or has already been left.
CRoomScene::~CRoomScene() { Leave(); }

// Null for no room, an empty seat or a seat out of range, so a caller may pass the -1 of a failed
// search.
SUserInfo* CRoomScene::Occupant(int seat) const
{
    const CRoomState* room = CRoomState::GetInstance();
    return room && seat >= 0 && seat < kSeats ? room->seats[std::size_t(seat)] : nullptr;
}

bool CRoomScene::IsLocalDancer() const
{
    const CRoomState* room = CRoomState::GetInstance();
    return room && room->localSeat < kDancerSeats;
}

// Folds pose values the scene has no case for into the plain one. A stored 3 stays 3, while a
// value above 4 that is not kLoversPose becomes kPlainPose.
std::uint8_t CRoomScene::ScenePose(const SUserInfo& player)
{
    const std::uint8_t pose = player.roomPose;
    return pose <= 4 || pose == kLoversPose ? pose : kPlainPose;
}

// Poses 1, 2 and 4 share one group for dancers and onlookers alike; otherwise a dancer gets group
// 2. Pose 0 gives an onlooker group 3, and a pose that reaches the default gives him 33.
int CRoomScene::IdleGroup(std::uint8_t pose, bool dancer)
{
    switch (pose) {
    case 1:
    case 2:
    case 4: return 17;
    case 0:
    case 3: return dancer ? 2 : 3;
    default: return dancer ? 2 : kOnlookerGroup;
    }
}

// Replaces the group for plain and lovers' figures and leaves the other poses to IdleGroup, asked
// as for an onlooker.
int CRoomScene::MatchIdleGroup(std::uint8_t pose)
{
    return pose == kPlainPose || pose == kLoversPose ? kMatchOnlookerGroup : IdleGroup(pose, false);
}

D3DXVECTOR3 CRoomScene::OnlookerSpot(int seat, const SUserInfo& player, std::uint8_t layout, bool* costume)
{
    // Clamped to the onlooker seats, so the index stays within 0 to 9; a dancer's seat would read
    // the first column.
    const int index = std::clamp(seat, kDancerSeats, kSeats - 1) - kDancerSeats;
    const std::uint8_t pose = ScenePose(player);
    const bool inCostume = pose == 1 || pose == 2 || pose == 4;
    if (costume)
        *costume = inCostume;
    // A man (sex 1) without a costume in layout 1 uses table 2 + 1 = 3; on seat 14 his index is 8,
    // which gives the spot (124, -158). A costume uses table 4 whatever the sex and layout.
    const int table = inCostume ? 4 : (player.sex == 1 ? 2 : 0) + (layout == 1 ? 1 : 0);
    const SSpot& spot = kSpots[table][index];
    return {spot.x, 0, spot.z};
}

void CRoomScene::Initialize()
{
    // A second call takes the old scene down first, as the pointers to its light and controls are
    // about to be overwritten.
    if (m_initialized)
        Leave();
    m_initialized = true;
    ResetCamera();
    m_stage = std::make_unique<CStage>(kStageType);
    Hang(m_stage->GetRoot());
    m_light = new CLight;
    m_light->m_kind = CLight::kDirectional;
    m_light->m_direction = {-1, -1, 1};
    m_light->m_diffuse = {1, 1, 1, 1};
    m_light->m_visible = true;
    Hang(m_light);
    MakeBubbles();
    MakeTags();
    MakePortraits();
    // A key held in the last room must not carry a walk or a pan into this one.
    m_walkHeld = -1;
    m_walkKeyPressed = 0;
    m_panActive = 0;
    m_entryTime = platform::TimeGetTime();
    // A clock that reads 0 would look like a bell already handled.
    if (m_entryTime == 0)
        m_entryTime = 1;
}

void CRoomScene::Leave()
{
    for (int seat = 0; seat < kSeats; ++seat) {
        // The actors go first: they were given pointers to the stage's walk mask, the tags and the
        // bubbles, all of which go further down.
        delete m_actors[std::size_t(seat)];
        m_actors[std::size_t(seat)] = nullptr;
    }
    m_localActor = nullptr;
    m_doubleClicks.clear();
    m_rightClicks.clear();
    if (m_light) {
        // The light hangs under the render queue's root, which does not belong to the room, so it
        // is detached before it is deleted.
        if (CSceneNode* parent = m_light->GetParent())
            parent->RemoveChild(m_light);
        delete m_light;
        m_light = nullptr;
    }
    m_stage.reset();
    // The surfaces are levels of the portrait textures, so they are let go before the textures are
    // released.
    ReleasePortraitSurfaces();
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (TextureHandle& portrait : m_portraits)
            if (portrait)
                textures->Release(portrait);
    m_portraits.fill(0);
    // The tags and bubbles are all the panels hold; they go with the room,
    // after the actors that were bound to the bubbles.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance(); ui && m_initialized)
        for (int i = 0; i < kSeats; ++i)
            if (CCtlStatic* panel = ui->GetPanel(i))
                panel->DeleteChildren();
    // These arrays hold plain pointers to the panels' children, so they are cleared along with
    // them.
    m_tags.fill({});
    for (auto& pair : m_bubbles)
        pair.fill(nullptr);
    m_seatBubble.fill(nullptr);
    // The manager was given a plain pointer, so it is moved to its default camera before this one
    // is destroyed. If another camera has been set meanwhile, that one stays.
    if (CCameraMgr* cameras = CCameraMgr::GetInstance(); cameras && m_camera && cameras->GetCurrentCamera() == m_camera.get())
        cameras->ChangeCamera(&cameras->GetDefaultCamera());
    m_camera.reset();
    m_initialized = false;
}

void CRoomScene::ResetCamera()
{
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    auto camera = std::make_unique<CCamera>();
    camera->InitFixed({0, 65, -240}, {0, 20, 200});
    // The manager takes the new camera before the assignment below destroys the old one, which it
    // may still point to.
    if (cameras)
        cameras->ChangeCamera(camera.get());
    m_camera = std::move(camera);
    if (cameras) {
        cameras->Update();
    }
}

// Both bubbles of a dancer's seat are made in advance, index 0 in the male colour and index 1 in
// the female one, and BindBubble later picks by the player's sex. Whether the seat is the local
// player's is settled here, so CRoomState must already hold the local seat.
void CRoomScene::MakeBubbles()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    const CRoomState* room = CRoomState::GetInstance();
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        CCtlStatic* panel = ui ? ui->GetPanel(seat) : nullptr;
        if (!panel)
            continue;
        const bool local = room && room->localSeat == seat;
        m_bubbles[std::size_t(seat)][0] =
            CChatBubbleLabel::CreateSeatBubble(panel, CChatBubbleLabel::kMaleColour, local);
        m_bubbles[std::size_t(seat)][1] =
            CChatBubbleLabel::CreateSeatBubble(panel, CChatBubbleLabel::kFemaleColour, local);
    }
}

// The labels and the arrow are children of the holder, so hiding the holder hides the whole tag. A
// seat whose panel or holder is missing keeps an empty tag, and the code that fills or hides tags
// tests for that.
void CRoomScene::MakeTags()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    for (int seat = 0; seat < kSeats; ++seat) {
        CCtlStatic* panel = ui ? ui->GetPanel(seat) : nullptr;
        if (!panel)
            continue;
        SNameTag& tag = m_tags[std::size_t(seat)];
        auto* holder = new CCtlStatic;
        const RECT holderRect{-50, -50, 50, 0};
        if (!holder->Create("empty.an", &holderRect, panel, -1)) {
            delete holder;
            continue;
        }
        holder->SetVisible(false);
        tag.holder = holder;
        tag.name = MakeLabel({-50, -50, 50, 0}, holder);
        tag.level = MakeLabel({-50, -35, 50, 15}, holder);
        tag.emblem = MakeLabel({-50, -20, -30, 0}, holder);
        // Set after the holder and the labels are made, so that their empty.an is not looked for
        // in the arrow folder.
        const CUIFolderScope arrows(kArrowFolder);
        auto* arrow = new CCtlLabel;
        const RECT arrowRect{-10, -65, 10, -45};
        if (arrow->Create("arrow.an", &arrowRect, holder, -1)) {
            arrow->SetVisible(false);
            tag.arrow = arrow;
        } else {
            delete arrow;
        }
    }
}

// Seat 0 draws into Surface1 and seat 5 into Surface6. Marking the surfaces stale makes the next
// DrawPortraits fetch the render surfaces of the new textures.
void CRoomScene::MakePortraits()
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!textures)
        return;
    for (int n = 1; n <= kDancerSeats; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Surface%d", n);
        m_portraits[std::size_t(n - 1)] =
            textures->CreateNamed(name, kPortraitWidth, kPortraitHeight, 1, D3DFMT_A8R8G8B8);
    }
    m_surfacesStale = 1;
}

// Drops the surface references but keeps the textures. DrawPortraits fetches the surfaces again
// only when m_surfacesStale is set, so a caller that goes on drawing must set it.
void CRoomScene::ReleasePortraitSurfaces()
{
    m_savedTarget.reset();
    for (auto& surface : m_portraitSurfaces)
        surface.reset();
}

// The outfit figure is made only when a costume is allowed and the pose is 0 to 4; otherwise the
// figure is built from the player's own record. The archive folder is set just around the loading,
// so that later loads do not look there.
CAvatar* CRoomScene::MakeFigure(const SUserInfo& player, bool costume)
{
    const std::uint8_t pose = ScenePose(player);
    SetArcFolder(kAvatarArchive);
    CAvatar* avatar = costume && pose <= 4 ? NewOutfitAvatar(pose, player.sex) : CreateAvatar(player);
    ClearArcFolder();
    return avatar;
}

// Seats that already have a figure keep it, so this may be called again when the room fills up.
// Empty seats get their tag hidden, and the others are built with costumes allowed.
void CRoomScene::BuildActors()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        // Loaded before any seat is built, since FillTag takes the emblem picture from this list.
        m_emblems.clear();
        pictures->GetPic("Emblem\\Emblem_Small.an", &m_emblems);
    }
    for (int seat = 0; seat < kSeats; ++seat) {
        if (!Occupant(seat)) {
            if (CCtlStatic* holder = m_tags[std::size_t(seat)].holder)
                holder->SetVisible(false);
            continue;
        }
        if (m_actors[std::size_t(seat)]) {
            PlayIdleMotions();
            continue;
        }
        BuildSeat(seat, true);
    }
}

// Replaces whatever figure the seat has with one in the player's own clothes, as costumes are not
// allowed here. A dancer is then put where the record says; PlaceDancer ignores an onlooker's
// seat, which BuildSeat has already placed.
void CRoomScene::AddPlayer(int seat)
{
    if (seat < 0 || seat >= kSeats || !Occupant(seat))
        return;
    delete m_actors[std::size_t(seat)];
    m_actors[std::size_t(seat)] = nullptr;
    // If the figure just deleted was the local player's, no seat holds it any more and the pointer
    // is dropped. BuildSeat sets it again when the seat is the local one.
    if (m_localActor && SeatOf(m_localActor) < 0)
        m_localActor = nullptr;
    BuildSeat(seat, false);
    PlaceDancer(seat);
}

// Expects an occupied seat with an empty actor slot; both callers see to that. The actor is stored
// before the tag and the bubble are set up, because FillTag and BindBubble look it up by seat.
void CRoomScene::BuildSeat(int seat, bool costume)
{
    SUserInfo* player = Occupant(seat);
    const CRoomState* room = CRoomState::GetInstance();
    const bool local = room && room->localSeat == seat;
    CAvatar* avatar = MakeFigure(*player, costume);
    CBitSet* mask = m_stage ? const_cast<CBitSet*>(&m_stage->GetWalkMask()) : nullptr;
    auto* actor = new CRoomActor(player, avatar, mask);
    m_actors[std::size_t(seat)] = actor;
    actor->doubleClickList.Add(MakeDelegate(this, &CRoomScene::OnActorDoubleClick));
    actor->rightClickList.Add(MakeDelegate(this, &CRoomScene::OnActorRightClick));
    if (local) {
        m_localActor = actor;
        actor->isLocal = 1;
    }
    // Done before the camera is set below, which in the match room starts from the actor's
    // position.
    if (seat >= kDancerSeats)
        PlaceOnlooker(seat, costume);
    if (ScenePose(*player) == kLoversPose)
        actor->ShowLoversEffect(0, false);
    SNameTag& tag = m_tags[std::size_t(seat)];
    if (local) {
        if (seat >= kDancerSeats) {
            // The two points start out equal, so ApplyCameraPoint finds no change in height and
            // keeps the eye's depth unless the limits move the point. Outside the match room the
            // view starts from one fixed point for every onlooker's seat.
            m_cameraPoint = m_previousPoint = m_match ? actor->position : D3DXVECTOR3(-50, 0, -100);
            ApplyCameraPoint();
        }
        if (tag.arrow)
            tag.arrow->SetVisible(true);
    } else if (tag.arrow) {
        // A tag outlives its player, so an arrow shown for an earlier one must be hidden.
        tag.arrow->SetVisible(false);
    }
    FillTag(seat);
    if (seat < kDancerSeats)
        BindBubble(seat);
    Hang(avatar);
    PlayIdleMotions();
}

// For onlooker seats with a player and an actor, as BuildSeat provides them: the tables are
// indexed by the seat less 6. Sets the spot, the turn of a costumed figure and a looping motion,
// unless the figure already loops one.
void CRoomScene::PlaceOnlooker(int seat, bool costumeAllowed)
{
    CRoomActor* actor = m_actors[std::size_t(seat)];
    const SUserInfo& player = *Occupant(seat);
    const CRoomState* room = CRoomState::GetInstance();
    const std::uint8_t layout = room ? room->weddingRoom : 0;
    bool costume = false;
    // A copy, so that the plain pose can decide the spot and the motion without changing the
    // player's record.
    SUserInfo look = player;
    if (!costumeAllowed)
        look.roomPose = kPlainPose;
    D3DXVECTOR3 spot = OnlookerSpot(seat, look, layout, &costume);
    // The match room has one spot per seat whatever the sex, pose or layout: seat 6 stands at
    // (-152, 118). The costume flag then no longer turns the figure.
    if (m_match) {
        const SSpot& own = MatchOnlookerSpots[seat - kDancerSeats];
        spot = {own.x, 0, own.z};
    }
    // Set even when there is no avatar, since the camera, the click search and the visibility test
    // read the actor's position.
    actor->position = spot;
    CAvatar* avatar = actor->GetAvatar();
    if (!avatar)
        return;
    avatar->SetObjectPosition(spot);
    const float yaw = kCostumeYaw[seat - kDancerSeats];
    if (costume && yaw != 0 && !m_match)
        avatar->SetRotationYawPitchRoll(0, yaw, 0);
    if (PlaysLoop(avatar))
        return;
    CMotionMgr* motions = CMotionMgr::GetInstance();
    if (!motions)
        return;
    const CMotion* motion = nullptr;
    if (m_match) {
        motion = motions->GetRandomMotion(MatchIdleGroup(ScenePose(look)), player.sex);
    } else if (costume) {
        motion = motions->GetRandomMotion(IdleGroup(ScenePose(player), false), player.sex);
    } else {
        // Seat 14 takes motion 14 - 6 = 8, but in layout 1 it takes 14 - 4 = 10, and seat 15 takes
        // 11. These are the two seats whose plain spots differ most between the layouts, so they
        // get motions of their own there.
        const int index = seat - (layout == 1 && seat >= 14 ? 4 : kDancerSeats);
        motion = motions->GetMotion(kOnlookerGroup, std::size_t(index), player.sex);
    }
    if (motion)
        avatar->PlayMotion(motion, true, true, 0, 0);
}

// Needs the seat's actor to be in place already, as the actor is given the holder to carry along.
// Without a holder or a player nothing changes.
void CRoomScene::FillTag(int seat)
{
    SNameTag& tag = m_tags[std::size_t(seat)];
    const SUserInfo* player = Occupant(seat);
    if (!tag.holder || !player)
        return;
    tag.holder->SetVisible(true);
    if (CRoomActor* actor = m_actors[std::size_t(seat)])
        actor->follower = tag.holder;
    // Dancers, and everyone in the match room, wear their team's colour in the larger, bolder
    // font; other onlookers share one colour.
    if (seat < kDancerSeats || m_match) {
        const std::uint32_t colour = TeamColor(player->team);
        SetTagFont(tag.name, 14, 700, colour, 3);
        SetTagFont(tag.level, 14, 700, colour, 3);
    } else {
        SetTagFont(tag.name, 12, 400, kOnlookerTagColour, 2);
        SetTagFont(tag.level, 12, 400, kOnlookerTagColour, 2);
    }
    if (tag.name)
        tag.name->SetText(player->nickname);
    if (tag.level)
        tag.level->SetText("LV: " + std::to_string(player->level));
    if (tag.emblem) {
        TextureHandle emblem = 0;
        if (!m_emblems.empty()) {
            // With 40 pictures, family 5 gets picture 5, while 0xFFFF and an id past the end, such
            // as 60, both get the last one, 39. An empty list leaves the texture at 0.
            const std::size_t index = player->familyId == 0xFFFF ? m_emblems.size() - 1 : player->familyId;
            emblem = index < m_emblems.size() ? m_emblems[index] : m_emblems.back();
        }
        screen_ui::SetPicture(tag.emblem, emblem);
    }
}

// Clears either both bubbles of the seat or only the one bound to its player. Onlookers' seats
// have none and are ignored.
void CRoomScene::ResetBubbles(int seat, bool both)
{
    if (seat < 0 || seat >= kDancerSeats)
        return;
    if (both) {
        for (CChatBubbleLabel* bubble : m_bubbles[std::size_t(seat)])
            if (bubble)
                bubble->Reset();
    } else if (CChatBubbleLabel* bound = m_seatBubble[std::size_t(seat)]) {
        bound->Reset();
    }
}

// Both bubbles are reset first, so that nothing said by the seat's last player shows up again. Sex
// 1 takes index 0 and any other value index 1, matching MakeBubbles.
void CRoomScene::BindBubble(int seat)
{
    ResetBubbles(seat, true);
    const SUserInfo* player = Occupant(seat);
    CRoomActor* actor = m_actors[std::size_t(seat)];
    if (!player || !actor)
        return;
    CChatBubbleLabel* bubble = m_bubbles[std::size_t(seat)][player->sex == 1 ? 0 : 1];
    m_seatBubble[std::size_t(seat)] = bubble;
    actor->BindView(bubble);
}

void CRoomScene::RemovePlayer(int seat, bool bothBubbles, bool hideTag)
{
    if (seat < 0 || seat >= kSeats)
        return;
    // A reference to the slot itself, so that setting it to null below empties the seat.
    CRoomActor*& actor = m_actors[std::size_t(seat)];
    if (actor == m_localActor)
        m_localActor = nullptr;
    delete actor;
    actor = nullptr;
    ResetBubbles(seat, bothBubbles);
    // Unbound only now, because ResetBubbles finds the single bubble through this binding.
    if (seat < kDancerSeats)
        m_seatBubble[std::size_t(seat)] = nullptr;
    SNameTag& tag = m_tags[std::size_t(seat)];
    if (hideTag && tag.holder)
        tag.holder->SetVisible(false);
    if (tag.arrow)
        tag.arrow->SetVisible(false);
    // Clicks still waiting for this seat are dropped, so they are not taken for clicks on the next
    // player to sit there.
    std::erase(m_doubleClicks, seat);
    std::erase(m_rightClicks, seat);
}

// Rebuilds the walk from the player's record and hands it to the actor. A relayed walk is written
// to the record first, so a figure built later from that record starts in the same state.
void CRoomScene::ApplyWalkState(int seat)
{
    if (seat < 0 || seat >= kDancerSeats)
        return;
    const SUserInfo* player = Occupant(seat);
    CRoomActor* actor = m_actors[std::size_t(seat)];
    if (!player || !actor)
        return;
    SActorWalk walk;
    walk.seat = std::uint8_t(seat);
    walk.direction = player->actorAction;
    walk.kind = player->actorFlag;
    walk.position = WalkPosition(*player);
    actor->ApplyWalk(walk);
}

// Puts the figure straight at the recorded position and then applies the recorded walk from there.
void CRoomScene::PlaceDancer(int seat)
{
    if (seat < 0 || seat >= kDancerSeats)
        return;
    const SUserInfo* player = Occupant(seat);
    CRoomActor* actor = m_actors[std::size_t(seat)];
    if (!player || !actor)
        return;
    actor->position = WalkPosition(*player);
    ApplyWalkState(seat);
}

// Seats without a player or a figure are skipped by PlaceDancer.
void CRoomScene::ApplyAllWalkStates()
{
    for (int seat = 0; seat < kDancerSeats; ++seat)
        PlaceDancer(seat);
}

// Dancers only; onlookers get their motion in PlaceOnlooker. A figure that already loops a motion
// is skipped, so this can run after each newly built seat without making the others jump to
// another random motion.
void CRoomScene::PlayIdleMotions()
{
    CMotionMgr* motions = CMotionMgr::GetInstance();
    if (!motions)
        return;
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* player = Occupant(seat);
        CRoomActor* actor = m_actors[std::size_t(seat)];
        CAvatar* avatar = actor ? actor->GetAvatar() : nullptr;
        if (!player || !avatar || PlaysLoop(avatar))
            continue;
        if (const CMotion* motion = motions->GetRandomMotion(IdleGroup(ScenePose(*player), true), player->sex))
            avatar->PlayMotion(motion, true, true, 0, 0);
    }
}

// A dancer's key only records the direction and stops a walk under way; UpdateLocalWalk sends the
// start later. An onlooker's key starts or turns the camera pan. Both are ignored while a dialog
// is open.
void CRoomScene::OnArrowKeyDown(std::uint32_t key)
{
    const int direction = ArrowDirection(key);
    const CRoomState* room = CRoomState::GetInstance();
    if (direction < 0 || DialogOpen() || !room || room->localSeat >= kSeats)
        return;
    if (room->localSeat < kDancerSeats) {
        m_walkHeld = direction;
        SendWalkStop();
        m_walkKeyPressed = 1;
    } else {
        m_panDirection = direction;
        // The clock starts with the pan. A second arrow during a pan only changes the direction,
        // so the time since the last step still counts.
        if (!m_panActive)
            m_panTime = FrameNowMs();
        m_panActive = 1;
    }
}

void CRoomScene::OnArrowKeyUp(std::uint32_t key)
{
    // May be -1 here. The walk branch tests for it, or an unrelated key would match the -1 that
    // m_walkHeld has when no arrow is held.
    const int direction = ArrowDirection(key);
    const CRoomState* room = CRoomState::GetInstance();
    if (DialogOpen() || !room || room->localSeat >= kSeats)
        return;
    if (room->localSeat < kDancerSeats) {
        // Any key let go stops an onlooker's pan; only the held arrow a walk.
        if (direction >= 0 && direction == m_walkHeld) {
            m_walkHeld = -1;
            SendWalkStop();
        }
    } else {
        m_panActive = 0;
    }
}

// Nothing is sent while the figure walks, waits for an earlier start or runs a chat action. The
// request is marked as sent only when the handler took it, so a failed send does not block a later
// start.
void CRoomScene::SendWalkStart(int direction)
{
    if (!IsLocalDancer() || !m_localActor || direction < 0 || direction > 3)
        return;
    CRoomActor& actor = *m_localActor;
    if (actor.walking || actor.walkRequestSent || actor.chatActionRunning)
        return;
    // The actor keeps its facing until the server relays the start back.
    if (SendPlayerAction(std::uint8_t(direction), SActorWalk::kWalking, actor.position))
        actor.walkRequestSent = 1;
}

// A start still waiting for its relay counts as a walk to be stopped. UpdateLocalWalk calls this
// on each update with no arrow held, and the test on the two flags keeps a standing figure from
// sending anything.
void CRoomScene::SendWalkStop()
{
    if (!IsLocalDancer() || !m_localActor)
        return;
    CRoomActor& actor = *m_localActor;
    if (!actor.walking && !actor.walkRequestSent)
        return;
    actor.CheckArrive(actor.position);
    SendPlayerAction(std::uint8_t(actor.GetDirection()), SActorWalk::kStanding, actor.position);
}

// Turns the held arrow into requests: a stop at the present position followed by a start, once per
// key press. With no arrow held it only asks for a stop.
void CRoomScene::UpdateLocalWalk()
{
    if (!m_localActor)
        return;
    if (m_walkHeld < 0) {
        SendWalkStop();
        return;
    }
    CRoomActor& actor = *m_localActor;
    // Returns before the key press is used up, so a new direction stays pending until the current
    // walk has ended.
    if (actor.walking && actor.walkRequestSent)
        return;
    if (!m_walkKeyPressed)
        return;
    actor.CheckArrive(actor.position);
    // Sent even for a standing figure, unlike the stop of SendWalkStop, so the start is preceded
    // by a stop that carries the position.
    SendPlayerAction(std::uint8_t(actor.GetDirection()), SActorWalk::kStanding, actor.position);
    m_walkKeyPressed = 0;
    SendWalkStop();
    SendWalkStart(m_walkHeld);
}

void CRoomScene::UpdateCameraPan()
{
    const std::uint32_t now = FrameNowMs();
    // 0.06 units per millisecond: a frame of 16 ms moves the point 0.96 units and a second moves
    // it 60, whatever the frame rate. The unsigned difference stays right when the clock wraps.
    const float step = float(now - m_panTime) * 0.02f * 3;
    m_panTime = now;
    // Kept before the step, as ApplyCameraPoint moves the eye by the difference between the two
    // points.
    m_previousPoint = m_cameraPoint;
    switch (m_panDirection) {
    case 0: m_cameraPoint.z += step; break;
    case 1: m_cameraPoint.x -= step; break;
    case 2: m_cameraPoint.z -= step; break;
    case 3: m_cameraPoint.x += step; break;
    default: break;
    }
    ApplyCameraPoint();
}

// Limits the point, then moves the eye with it: x is taken over directly, while y and z shift by
// as much as the point moved. One unit of z on the point is one unit on the eye, and a point
// already held at a limit leaves the eye's depth alone. The camera looks 50 above the point.
// m_previousPoint must be renewed before each new step, or the last shift would be added again.
void CRoomScene::ApplyCameraPoint()
{
    m_cameraPoint.x = std::clamp(m_cameraPoint.x, kPanMinX, kPanMaxX);
    m_cameraPoint.z = std::clamp(m_cameraPoint.z, kPanMinZ, kPanMaxZ);
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera)
        return;
    const D3DXVECTOR3 eye = camera->GetEye();
    const D3DXVECTOR3 newEye(m_cameraPoint.x, eye.y + (m_cameraPoint.y - m_previousPoint.y),
                             eye.z + (m_cameraPoint.z - m_previousPoint.z));
    camera->SetFirstKeys(newEye, {m_cameraPoint.x, m_cameraPoint.y + 50, m_cameraPoint.z});
    cameras->Update();
}

// The order matters: the camera pans before the actors are updated against it, the tags are sorted
// after that update, and clicks are settled once the actors have reported them. Input events are
// cleared only after these steps have had their chance to read them.
void CRoomScene::Update()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (m_stage)
        m_stage->Update();
    if (room && room->localSeat < kDancerSeats)
        UpdateLocalWalk();
    else if (room && room->localSeat < kSeats && m_panActive)
        UpdateCameraPan();
    UpdateActors();
    SortNamePanels();
    ProcessActorClicks();
    CInputMap::Get().ClearEvents();
    CheckBell();
}

void CRoomScene::Render()
{
    if (m_stage)
        m_stage->Render();
}

void CRoomScene::UpdateActors()
{
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    const D3DXVECTOR3 eye = camera ? camera->GetEye() : D3DXVECTOR3(0, 0, 0);
    // Read once for the whole loop, so all figures are treated alike within a frame; behind an
    // open dialog none of them reacts to the mouse.
    const bool dialog = DialogOpen();
    for (int seat = 0; seat < kSeats; ++seat) {
        CRoomActor* actor = m_actors[std::size_t(seat)];
        if (!actor)
            continue;
        actor->UpdateLoversEffect();
        if (seat < kDancerSeats) {
            actor->UpdateWalk();
            actor->Update();
            actor->UpdateIdle();
        } else {
            // Onlookers skip the walk and update calls above, so their tags are placed here from
            // the figure's screen position.
            const D3DXVECTOR3 point = actor->GetScreenPos();
            if (CCtlStatic* holder = m_tags[std::size_t(seat)].holder) {
                holder->m_x = point.x;
                holder->m_y = point.y;
            }
        }
        if (!dialog)
            actor->CheckMouse();
        // Only the distance along z counts, as the camera looks towards greater z. With the eye at
        // z -240, a figure at z -70 is 170 away and is shown if that reaches kNearestShown. The
        // figure and its bubble are shown or hidden together.
        const bool shown = actor->position.z - eye.z >= kNearestShown;
        if (CAvatar* avatar = actor->GetAvatar())
            avatar->m_visible = shown;
        if (CCtlBubble* bubble = actor->GetBubble())
            bubble->SetVisible(shown);
    }
}

void CRoomScene::SortNamePanels()
{
    // Farther figures' tags first, so that nearer ones are drawn over them.
    const auto before = [this](int a, int b) {
        // Empty seats come before occupied ones, and two empty seats count as equal.
        const CRoomActor* x = m_actors[std::size_t(a)];
        const CRoomActor* y = m_actors[std::size_t(b)];
        if (!x || !y)
            return !x && y;
        return x->depth > y->depth;
    };
    // An insertion sort on the order of the last frame, which is usually almost right and needs
    // few moves. Seats of equal depth keep their order, so their tags do not swap back and forth.
    for (int i = 1; i < kSeats; ++i) {
        const int value = m_panelOrder[std::size_t(i)];
        int j = i - 1;
        while (j >= 0 && before(value, m_panelOrder[std::size_t(j)])) {
            m_panelOrder[std::size_t(j + 1)] = m_panelOrder[std::size_t(j)];
            --j;
        }
        m_panelOrder[std::size_t(j + 1)] = value;
    }
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->SetPanelOrder(m_panelOrder.data());
}

// The test for null keeps a null actor from matching an empty seat; it gives -1, like an actor
// that sits nowhere.
int CRoomScene::SeatOf(const CRoomActor* actor) const
{
    for (int seat = 0; seat < kSeats; ++seat)
        if (actor && m_actors[std::size_t(seat)] == actor)
            return seat;
    return -1;
}

// The smallest z is the nearest to the camera: of two figures at z 118 and 164, the first is
// chosen. Seats emptied meanwhile are skipped, a tie goes to the seat clicked first, and -1 means
// none is left.
int CRoomScene::NearestOf(const std::vector<int>& seats) const
{
    int best = -1;
    float bestZ = 0;
    for (int seat : seats) {
        const CRoomActor* actor = m_actors[std::size_t(seat)];
        if (!actor)
            continue;
        if (best < 0 || actor->position.z < bestZ) {
            best = seat;
            bestZ = actor->position.z;
        }
    }
    return best;
}

void CRoomScene::OnActorDoubleClick(CRoomActor* actor)
{
    // The seat is queued rather than the actor, so a figure deleted before the clicks are settled
    // leaves no stale pointer behind.
    if (const int seat = SeatOf(actor); seat >= 0)
        m_doubleClicks.push_back(seat);
}

void CRoomScene::OnActorRightClick(CRoomActor* actor)
{
    if (const int seat = SeatOf(actor); seat >= 0)
        m_rightClicks.push_back(seat);
}

// Figures may overlap under the mouse, so several seats can be queued at once; the nearest wins
// and the rest are forgotten. Each list is emptied before its callback runs, so the callback
// cannot meet the same clicks again.
void CRoomScene::ProcessActorClicks()
{
    if (!m_rightClicks.empty()) {
        const int seat = NearestOf(m_rightClicks);
        m_rightClicks.clear();
        if (const SUserInfo* player = Occupant(seat); player && onProfile)
            onProfile(player->nickname);
    }
    if (!m_doubleClicks.empty()) {
        const CRoomState* room = CRoomState::GetInstance();
        const int seat = NearestOf(m_doubleClicks);
        m_doubleClicks.clear();
        // Only the host's double click does anything, and only on another player's seat.
        if (room && room->localSeat == room->hostSeat && seat >= 0 && seat != room->hostSeat && onSeatAction)
            onSeatAction(std::uint8_t(seat));
    }
}

// Runs its check once per entry, when more than kBellDelay has passed since Initialize; an entry
// time of 0 marks it as done. The unsigned difference holds across a wrap of the clock.
void CRoomScene::CheckBell()
{
    if (!m_entryTime || platform::TimeGetTime() - m_entryTime <= kBellDelay)
        return;
    // Cleared before the player is looked up, so the one check is used up even when there is no
    // local player.
    m_entryTime = 0;
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
    if (!local)
        return;
    const std::int32_t bell = local->wornItems[kBellSlot];
    // Items 2102 to 2107 map in order to effects 85 to 90; item 2104 plays 87.
    if (bell >= 2102 && bell <= 2107)
        PlayEffectSound(85 + (bell - 2102));
}

// A plain figure changes clothes in place, keeping its avatar, position and motion target. A
// lovers' pose only has its effect shown, and the other poses keep the figure they have.
void CRoomScene::RedressSeat(int seat)
{
    const SUserInfo* player = Occupant(seat);
    CRoomActor* actor = GetActor(seat);
    if (!player || !actor || !actor->GetAvatar())
        return;
    const std::uint8_t pose = ScenePose(*player);
    if (pose == kPlainPose) {
        SetArcFolder(kAvatarArchive);
        RedressAvatar(*player, actor->GetAvatar());
        ClearArcFolder();
    } else if (pose == kLoversPose) {
        actor->ShowLoversEffect(0, false);
    }
}

// The payload is 14 bytes: direction, kind, then x, y and z as the bit patterns of floats, so
// fractions survive. False means there was no handler or it did not take the message.
bool CRoomScene::SendPlayerAction(std::uint8_t direction, std::uint8_t kind, const D3DXVECTOR3& position)
{
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    if (!net)
        return false;
    CMsg message;
    message.ID(kMsgPlayerActionReq);
    message.WriteU8(direction);
    message.WriteU8(kind);
    for (float v : {position.x, position.y, position.z})
        message.WriteU32(int(FloatBits(v)));
    return net->Send(&message, false, 0);
}

// This relay is what moves the dancers, the local one included. The seat comes from the message,
// so it is checked before use; false means nothing was changed. The record is written first
// because ApplyWalkState reads the walk back from it.
bool CRoomScene::OnPlayerActionAck(CMsg& message)
{
    SActorWalk walk;
    if (!SActorWalk::Read(message, walk) || walk.seat >= kDancerSeats)
        return false;
    SUserInfo* player = Occupant(walk.seat);
    if (!player)
        return false;
    player->actorAction = walk.direction;
    player->actorFlag = walk.kind;
    player->actorValues = {FloatBits(walk.position.x), FloatBits(walk.position.y), FloatBits(walk.position.z)};
    ApplyWalkState(walk.seat);
    return true;
}

// A message that cannot be read, names a seat out of range or carries no look changes nothing, nor
// does one for an empty seat. Otherwise the record is updated first, as RedressSeat dresses the
// figure from it.
bool CRoomScene::OnAvatarChangeBC(CMsg& message)
{
    const auto change = room_msg::ReadAvatarChangeBC(message);
    if (!change || change->seat >= kSeats || !change->hasLook)
        return false;
    SUserInfo* player = Occupant(change->seat);
    if (!player)
        return false;
    player->roomPose = change->pose;
    player->bodyShape = change->bodyShape;
    player->skinColour = std::uint8_t(change->skinColour);
    player->wornItems = change->shownItems;
    // Called once the new items are in the record and before the figure is dressed from it.
    player->SetDefaultDress();
    RedressSeat(change->seat);
    return true;
}

// The bubble bound to the seat's present player; null for an onlooker's seat and for a dancer's
// seat with none bound.
CChatBubbleLabel* CRoomScene::GetSeatBubble(int seat) const
{
    return seat >= 0 && seat < kDancerSeats ? m_seatBubble[std::size_t(seat)] : nullptr;
}

// Uses the index order of MakeBubbles, whether or not the bubble is bound to a player.
CChatBubbleLabel* CRoomScene::GetBubble(int seat, bool male) const
{
    return seat >= 0 && seat < kDancerSeats ? m_bubbles[std::size_t(seat)][male ? 0 : 1] : nullptr;
}

CRoomActor* CRoomScene::GetActor(int seat) const
{
    return seat >= 0 && seat < kSeats ? m_actors[std::size_t(seat)] : nullptr;
}

// Draws each dancer's figure into its seat's texture under one fixed camera, by moving the figure
// to the origin and back again. The render target and the viewport are restored at the end,
// because the rest of the frame draws with them.
void CRoomScene::DrawPortraits()
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    platform::D3D9Device* device = render ? render->GetDevice() : nullptr;
    if (!device || !textures)
        return;
    // Outside the frame's scene, the portraits make one of their own.
    const bool ownScene = !Failed(device->BeginScene());
    // The target to return to is fetched only together with new surfaces; on other calls the one
    // kept from before is used.
    if (m_surfacesStale)
        render->GetRenderTarget(0, m_savedTarget);
    render->SetViewport({0, 0, kPortraitWidth, kPortraitHeight, 0, 1});
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 5, -25), at(0, 3, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The field of view, 0.7853982 radians, is 45 degrees.
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.2375f, 5, 75000);
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        if (m_surfacesStale && m_portraits[std::size_t(seat)])
            if (const auto texture = textures->GetD3DTexture(m_portraits[std::size_t(seat)]))
                m_portraitSurfaces[std::size_t(seat)] = texture->GetSurfaceLevel(0);
        char name[16];
        std::snprintf(name, sizeof name, "AvatarView%d", seat + 1);
        CCtlBase* control = screen_ui::Find(name);
        const CRoomActor* actor = m_actors[std::size_t(seat)];
        CAvatar* avatar = actor ? actor->GetAvatar() : nullptr;
        const auto& surface = m_portraitSurfaces[std::size_t(seat)];
        // Without a figure or a surface the picture is hidden, so a player who has left does not
        // stay on show.
        if (!avatar || !surface) {
            if (control)
                control->SetVisible(false);
            continue;
        }
        const D3DXVECTOR3 kept = avatar->m_localPosition;
        avatar->SetPosition(0, 0, 0);
        render->SetRenderTarget(0, surface);
        render->SetViewMatrix(view);
        render->SetProjectionMatrix(&projection);
        // Colour 0 is transparent black in the A8R8G8B8 texture, so only the figure itself covers
        // what lies behind the picture.
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f);
        avatar->Draw();
        if (control) {
            screen_ui::SetPicture(control, m_portraits[std::size_t(seat)]);
            control->SetVisible(true);
        }
        // The scene's next transform pass puts the figure and its bones back.
        avatar->SetObjectPosition(kept);
    }
    if (m_savedTarget)
        render->SetRenderTarget(0, m_savedTarget);
    // Set after the target, because Direct3D 9 resets the viewport whenever render target 0
    // changes.
    render->SetViewport({0, 0, 800, 600, 0, 1});
    // Only a scene begun here is ended; one that was already open is left to whoever began it.
    if (ownScene)
        device->EndScene();
    // Cleared before the reset check below, which may have to set it again.
    m_surfacesStale = 0;
    if (render->HasResetFailed()) {
        // Direct3D 9 cannot reset a device while render target surfaces are still referenced, so
        // these go before the restore, and the stale mark has them fetched again on the next call.
        ReleasePortraitSurfaces();
        render->RestoreLostDevice();
        render->SetResetFailed(false);
        m_surfacesStale = 1;
    }
}
