/*
 * Drives one player's figure from relayed walk messages, chat lines, mouse events and the frame
 * clock. SActorWalk::Read decodes a walk message, ApplyWalk turns it into StartWalk or
 * CheckArrive, UpdateWalk then advances the position over the mask, and Update carries the
 * position to the avatar, the camera, the bubble and the follower. The flags for walking, a
 * running emote and an idle variation are shared by these methods and decide whether UpdateIdle
 * may change the motion. GetScreenPos refreshes the rectangle that CheckMouse tests, so clicks are
 * judged against the last computed screen position.
 */
#include "world/RoomActor.h"

#include "2DControl/BitSet.h"
#include "2DControl/CtlBubble.h"
#include "2DControl/CtlEdit.h"
#include "System/AnimController.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/InputMap.h"
#include "System/Timer.h"
#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"
#include "world/Avatar.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// One chat word and the emote it triggers. The index selects both the motion inside the emote
// group and the number in the voice file's name, so reordering either side changes what a word
// plays.
struct SEmoteWord {
    const char* word; // GBK
    int index;
};

// 59 words in their order of lookup.
const SEmoteWord kMenWords[] = {
    {"\xBF\xEC\xB5\xE3", 0}, // 快点
    {"hurry up", 0}, // hurry up
    {"\xB8\xCF\xBD\xF4\xB5\xC4", 0}, // 赶紧的
    {"\xBF\xEC\xBF\xEC\xBF\xEC", 0}, // 快快快
    {"\xCB\xD9\xB6\xC8", 0}, // 速度
    {"\xB8\xCF\xBD\xF4", 0}, // 赶紧
    {"\xD7\xBC\xB1\xB8", 0}, // 准备
    {"\xD7\xDF", 0}, // 走
    {"\xBF\xAA", 0}, // 开
    {"KKK", 0}, // KKK
    {"GO", 0}, // GO
    {"READY", 0}, // READY
    {"\xB9\xFE\xB9\xFE", 1}, // 哈哈
    {"\xCD\xDA\xB9\xFE\xB9\xFE", 1}, // 挖哈哈
    {"\xE0\xC0\xE0\xC0", 1}, // 嗬嗬
    {"\xCD\xDA\xDF\xC7\xDF\xC7", 1}, // 挖咔咔
    {"\xC3\xB4\xC3\xB4", 2}, // 么么
    {"\xC7\xD7\xC7\xD7", 2}, // 亲亲
    {"\xE0\xA3", 2}, // 啵
    {"kiss", 2}, // kiss
    {"\xCF\xE3\xD2\xBB\xB8\xF6", 2}, // 香一个
    {"\xB4\xF2\xB2\xA8", 2}, // 打波
    {"\xCE\xC7\xC4\xE3", 2}, // 吻你
    {"\xC9\xFA\xC6\xF8", 3}, // 生气
    {"\xC5\xAD\xC1\xCB", 3}, // 怒了
    {"\xB7\xA2\xBB\xF0", 3}, // 发火
    {"\xCC\xD6\xD1\xE1", 3}, // 讨厌
    {":(", 3}, // :(
    {"\xC7\xB7\xB1\xE2", 3}, // 欠扁
    {"HI", 4}, // HI
    {"\xC4\xE3\xBA\xC3", 4}, // 你好
    {"hello", 4}, // hello
    {"\xB9\xFE\xE0\xB6", 4}, // 哈喽
    {"\xBA\xD9", 4}, // 嘿
    {"\xE0\xCB", 4}, // 嗨
    {"\xBB\xE8", 5}, // 昏
    {"ft", 5}, // ft
    {"\xD4\xCE", 5}, // 晕
    {"\xB7\xFE\xC1\xCB", 5}, // 服了
    {"orz", 5}, // orz
    {"\xB5\xB9", 5}, // 倒
    {"OTL", 5}, // OTL
    {"@ @", 5}, // @ @
    {"\xD4\xD9\xBC\xFB", 6}, // 再见
    {"\xB0\xDD\xB0\xDD", 6}, // 拜拜
    {"88", 6}, // 88
    {"bye", 6}, // bye
    {"\xD7\xDF\xC1\xCB", 6}, // 走了
    {"\xB4\xF2", 7}, // 打
    {"\xB1\xE2\xC8\xCB", 7}, // 扁人
    {"\xCE\xD2\xB4\xF2", 7}, // 我打
    {"\xCC\xDF", 7}, // 踢
    {"T", 7}, // T
    {"T\xC8\xCB", 7}, // T人
    {"\xB7\xC9", 7}, // 飞
    {"\xC5\xC4\xD7\xA9", 7}, // 拍砖
    {"\xB4\xF2PP", 7}, // 打PP
    {"kick", 7}, // kick
    {"874", 7}, // 874
};

// 61 words in their order of lookup.
const SEmoteWord kWomenWords[] = {
    {"\xBA\xC7\xBA\xC7", 0}, // 呵呵
    {"\xCE\xFB\xCE\xFB", 0}, // 嘻嘻
    {"\xBA\xD9\xBA\xD9", 0}, // 嘿嘿
    {":)", 0}, // :)
    {"^_^", 0}, // ^_^
    {"\xBA\xE1\xBA\xE1", 0}, // 横横
    {"\xCE\xF7\xCE\xF7", 0}, // 西西
    {"\xB0\xC0\xB0\xC0", 0}, // 袄袄
    {"henhen", 0}, // henhen
    {"xixi", 0}, // xixi
    {"aoao", 0}, // aoao
    {"\xB9\xFE\xB9\xFE", 1}, // 哈哈
    {"\xCD\xDA\xB9\xFE\xB9\xFE", 1}, // 挖哈哈
    {"\xE0\xC0\xE0\xC0", 1}, // 嗬嗬
    {"\xCD\xDA\xBF\xA8\xBF\xA8", 1}, // 挖卡卡
    {"\xBB\xEE\xBB\xEE", 1}, // 活活
    {"\xC3\xB4\xC3\xB4", 2}, // 么么
    {"\xC7\xD7\xC7\xD7", 2}, // 亲亲
    {"\xE0\xA3", 2}, // 啵
    {"kiss", 2}, // kiss
    {"\xCF\xE3\xD2\xBB\xB8\xF6", 2}, // 香一个
    {"\xC3\xB4\xCB\xC0", 2}, // 么死
    {"\xC9\xFA\xC6\xF8", 3}, // 生气
    {"\xC5\xAD\xC1\xCB", 3}, // 怒了
    {"\xB7\xA2\xBB\xF0", 3}, // 发火
    {"\xCC\xD6\xD1\xE1", 3}, // 讨厌
    {":(", 3}, // :(
    {"\xCB\xC0\xBF\xAA", 3}, // 死开
    {"\xC8\xA5\xCB\xC0", 3}, // 去死
    {"\xB9\xF6", 3}, // 滚
    {"HI", 4}, // HI
    {"\xC4\xE3\xBA\xC3", 4}, // 你好
    {"hello", 4}, // hello
    {"\xB9\xFE\x86\xAA", 4}, // 哈啰
    {"\xBA\xC3", 4}, // 好
    {"\xD4\xD9\xBC\xFB", 5}, // 再见
    {"\xB0\xDD\xB0\xDD", 5}, // 拜拜
    {"88", 5}, // 88
    {"bye", 5}, // bye
    {"\xB1\xB1\xB1\xB1", 5}, // 北北
    {"BEI", 5}, // BEI
    {"\xC4\xD1\xB9\xFD", 6}, // 难过
    {"55", 6}, // 55
    {"\xC9\xCB\xD0\xC4", 6}, // 伤心
    {"\xCE\xD8\xCE\xD8", 6}, // 呜呜
    {"\xCB\xC0\xC1\xCB", 6}, // 死了
    {"-_-||", 6}, // -_-||
    {"|||", 6}, // |||
    {"55555", 6}, // 55555
    {"T_T", 6}, // T_T
    {"\xB4\xF2", 7}, // 打
    {"\xB1\xE2\xC8\xCB", 7}, // 扁人
    {"\xCE\xD2\xB4\xF2", 7}, // 我打
    {"\xCC\xDF", 7}, // 踢
    {"T", 7}, // T
    {"T\xC8\xCB", 7}, // T人
    {"\xB7\xC9", 7}, // 飞
    {"\xC5\xC4\xD7\xA9", 7}, // 拍砖
    {"\xB4\xF2PP", 7}, // 打PP
    {"kick", 7}, // kick
    {"874", 7}, // 874
};


// The values are the row numbers of kGroups, so the two must keep the same order.
enum Use { kWalk, kRest, kEmote };
// By use: the plain group, then the groups of room poses 0 to 4. Poses past
// the table take the plain group.
constexpr int kPoseCount = 5;
// A resting actor in room pose 1 reads row 1, column 2 and gets group 17; without a pose it reads
// column 0 and gets group 0.
constexpr int kGroups[3][1 + kPoseCount] = {{6, 6, 29, 29, 6, 29}, {0, 0, 17, 17, 0, 17}, {24, 24, 25, 25, 24, 25}};

// Without a timer the clock stands at 0, so walk steps measured against it have no length.
std::uint32_t Now()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

// Accepts null because an actor need not have a follower.
void Place(CCtlElement* element, const D3DXVECTOR3& point)
{
    if (!element)
        return;
    element->m_x = point.x;
    element->m_y = point.y;
}

// The 800 x 600 screen point of a world point, whole pixels.
D3DXVECTOR3 ToScreen(const D3DXVECTOR3& p, const D3DXMATRIX& viewProjection)
{
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &p, &viewProjection);
    // Maps -1..1 to the screen with y pointing down: a projected point (0.25, 0.5) becomes (500,
    // 150), and (0, 0) the centre (400, 300). The casts drop fractions toward zero.
    return {float(int((clip.x + 1) * 400)), float(int(300 - clip.y * 300)), 0};
}

} // namespace

// Without a record the actor counts as sex 0 with direction 0. m_root stays null when there is no
// avatar, skeleton or "Bip01" bone, and GetScreenPos then reports the off-screen point.
CRoomActor::CRoomActor(const SUserInfo* userRecord, CAvatar* avatar, CBitSet* walkMask)
    : record(userRecord), m_avatar(avatar), m_sex(userRecord ? userRecord->sex : 0),
      m_direction(userRecord ? userRecord->actorAction : 0), m_walkMask(walkMask)
{
    if (m_avatar)
        if (CHierarchy* skeleton = m_avatar->GetSkeleton())
            m_root = skeleton->FindBone("Bip01");
}

CRoomActor::~CRoomActor()
{
    m_lovers.Stop();
    delete m_avatar; // a node leaves the scene graph as it goes
    // The bubble's send list still holds a delegate to this actor, which would be called on a
    // destroyed object if it stayed. The bubble must therefore still exist when a bound actor is
    // deleted.
    if (m_bubble)
        m_bubble->GetSendList().Remove(MakeDelegate(this, &CRoomActor::OnChatEntered));
}

// Falls back to column 0 when the record is missing, has no pose set, or names a pose of 5 or
// more, which would read past the table row.
int CRoomActor::GroupOf(int use) const
{
    const bool posed = record && record->IsPoseSet() && record->roomPose < kPoseCount;
    return kGroups[use][posed ? 1 + record->roomPose : 0];
}

void CRoomActor::PlayPoseMotion(int use, bool loop, int index)
{
    CMotionMgr* motions = CMotionMgr::GetInstance();
    // An emote names its motion by index, which needs the library.
    if (!m_avatar || (index >= 0 && !motions))
        return;
    // For a walk or rest a missing library still leads to a PlayMotion call, with a null motion.
    const CMotion* motion = nullptr;
    if (motions)
        motion = index < 0 ? motions->GetRandomMotion(GroupOf(use), m_sex)
                           : motions->GetMotion(GroupOf(use), std::size_t(index), m_sex);
    m_avatar->PlayMotion(motion, loop, true, 0, 0);
}

void CRoomActor::PlayRest()
{
    PlayPoseMotion(kRest, true);
    m_idleVariation = 0;
}

void CRoomActor::SetFacing(int direction)
{
    // Degrees by direction: 0 walks toward +z, 1 toward -x, 2 toward -z and 3 toward +x, as the
    // switches in UpdateWalk and CheckArrive have it. Any other direction keeps the present
    // facing.
    static constexpr float kFacings[4] = {180, 90, 0, 270};
    if (direction >= 0 && direction < 4)
        m_facing = kFacings[direction];
}

// Begins a walk or turns one already under way. It also answers a pending walk request and cancels
// a running emote, so the local player can send again and UpdateIdle no longer waits for the
// emote.
void CRoomActor::StartWalk(int direction)
{
    walkRequestSent = 0;
    if (m_avatar)
        m_avatar->PauseMotion();
    chatActionRunning = 0;
    m_direction = direction;
    // A walk without a stop point only takes the new direction; m_walkStamp is kept, so the next
    // step still covers the time since the last one. A walk already heading for a stop point
    // starts afresh and forgets that point.
    if (walking && !m_targetSet)
        return;
    walking = 1;
    m_targetSet = 0;
    // Without a fresh stamp the first step would cover all the time since the previous walk and
    // throw the actor far ahead.
    m_walkStamp = Now();
    PlayPoseMotion(kWalk, true);
    m_idleVariation = 0;
}

// Ends a walk at the point where the player stopped. If that point still lies ahead, the actor
// goes on walking until UpdateWalk reaches it; if it has been reached or passed, the actor is put
// back at once. Walking in direction 3 at x 10, a stop at x 14 becomes a target, while a stop at x
// 8 sets x to 8 and ends the walk. Only the coordinate along the walk is corrected, and an actor
// that is not walking ignores the point.
void CRoomActor::CheckArrive(const D3DXVECTOR3& p)
{
    walkRequestSent = 0;
    chatActionRunning = 0;
    if (!walking)
        return;
    bool ahead = false;
    switch (m_direction) {
    case 0: ahead = p.z > position.z; break;
    case 1: ahead = p.x < position.x; break;
    case 2: ahead = p.z < position.z; break;
    case 3: ahead = p.x > position.x; break;
    default: break;
    }
    if (ahead) {
        m_targetSet = 1;
        m_walkTarget = p;
    } else if (m_direction == 0 || m_direction == 2) {
        position.z = p.z;
        walking = 0;
    } else if (m_direction == 1 || m_direction == 3) {
        position.x = p.x;
        walking = 0;
    }
    if (!m_targetSet && !walking)
        PlayRest();
}

// Converts a floor point to a cell of the 748 x 525 mask, with x growing to the right and rows
// growing as z falls. The origin gives column 444 and row 262, so bit 262 * 748 + 444 = 196420.
// Without a mask nothing is walkable.
bool CRoomActor::CanWalkTo(const D3DXVECTOR3& p) const
{
    const float gx = p.x + 444.4f;
    const float gz = 262.3f - p.z;
    // Tested before the casts, since -0.5 would otherwise be cut to 0 and count as inside.
    if (gx < 0 || gx >= float(kMaskWidth) || gz < 0 || gz >= float(kMaskHeight))
        return false;
    if (!m_walkMask)
        return false;
    const std::int64_t cell = std::int64_t(gz) * kMaskWidth + std::int64_t(gx);
    // The last cell of the grid is 392699; a mask with fewer bits is refused here and not read
    // past its end.
    if (cell < 0 || cell >= std::int64_t(m_walkMask->GetBitCount()))
        return false;
    return m_walkMask->Test(std::uint32_t(cell));
}

void CRoomActor::UpdateWalk()
{
    if (walking != 1)
        return;
    SetFacing(m_direction);
    const std::uint32_t now = Now();
    // At the speed of 3, 50 clock units make a step of 50 * 0.02 * 3 = 3 world units. The unsigned
    // subtraction stays right when the clock wraps round.
    const float step = float(now - m_walkStamp) * 0.02f * m_speed;
    m_walkStamp = now;
    D3DXVECTOR3 candidate = position;
    switch (m_direction) {
    case 0: candidate.z += step; break;
    case 1: candidate.x -= step; break;
    case 2: candidate.z -= step; break;
    case 3: candidate.x += step; break;
    default: break;
    }
    // A blocked step leaves the actor where it is, but the stamp has already moved on, so time
    // spent against an edge is not added to a later step.
    if (CanWalkTo(candidate))
        position = candidate;
    // The comparison is strict: landing exactly on the target does not end the walk, a later step
    // beyond it does. Direction 1 with target x -20 and a position of -20.6 sets x back to -20, so
    // the overshoot is not seen.
    if (m_targetSet) {
        bool passed = false;
        float* axis = nullptr;
        switch (m_direction) {
        case 0: passed = position.z > m_walkTarget.z; axis = &position.z; break;
        case 1: passed = position.x < m_walkTarget.x; axis = &position.x; break;
        case 2: passed = position.z < m_walkTarget.z; axis = &position.z; break;
        case 3: passed = position.x > m_walkTarget.x; axis = &position.x; break;
        default: break;
        }
        // `axis` is null only for a direction outside 0 to 3, and `passed` is false then.
        if (passed) {
            *axis = (axis == &position.x) ? m_walkTarget.x : m_walkTarget.z;
            walking = 0;
            m_targetSet = 0;
            PlayPoseMotion(kRest, true);
        }
    }
    if (m_avatar)
        m_avatar->SetObjectPosition(position);
}

// Takes the position as it stands, so UpdateWalk belongs before it if this frame's step is to
// show. Does nothing without an avatar.
void CRoomActor::Update()
{
    if (!m_avatar)
        return;
    // Facing is kept in degrees, and the factor is pi / 180.
    m_avatar->SetRotationYawPitchRoll(0, m_facing * 0.017453292f, 0);
    const D3DXVECTOR3 delta = position - m_lastPosition;
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (isLocal && camera) {
        // Only y survives from this sum, so the eye follows the actor's change in height; x and z
        // are replaced below.
        m_cameraEye = camera->GetEye() + delta;
        m_cameraEye.x = std::clamp(position.x, -115.0f, 95.0f);
        // The two z limits belong together: -421 is 240 behind -181. At z -200 the eye stops at
        // -421 and the target at -181, so the distance between them stays 240 and the view keeps
        // its angle.
        m_cameraEye.z = std::max(position.z - 240.0f, -421.0f);
        const D3DXVECTOR3 target(std::clamp(position.x, -115.0f, 95.0f), position.y + 50,
                                 std::max(position.z, -181.0f));
        camera->SetFirstKeys(m_cameraEye, target);
        cameras->Update();
    }
    // Must come after the camera has used the difference, which would otherwise be zero every
    // time.
    m_lastPosition = position;
    m_avatar->SetObjectPosition(position);
    const D3DXVECTOR3 point = GetScreenPos();
    if (m_bubble)
        m_bubble->SetScreenPos(point.x, point.y);
    Place(follower, point);
}

// Projects three points around the root bone: one 35 above it for the bubble and follower, and the
// corners of a box 20 wide that reaches from 100 above to 35 below it for the pick rectangle. The
// depth is the head's z in view space.
D3DXVECTOR3 CRoomActor::GetScreenPos(D3DXVECTOR3* out)
{
    D3DXVECTOR3 screen(kOffScreen, kOffScreen, 0);
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    if (!m_root || !cameras) {
        m_pickRect = RECT{};
        depth = 0;
        if (out)
            *out = screen;
        return screen;
    }
    // Row 3 of the bone's world matrix holds its translation.
    const D3DXVECTOR3 bone(m_root->world(3, 0), m_root->world(3, 1), m_root->world(3, 2));
    const D3DXVECTOR3 head(bone.x, bone.y + 35, bone.z);
    D3DXVECTOR3 inView;
    D3DXVec3TransformCoord(&inView, &head, &cameras->GetViewMatrix());
    depth = inView.z;
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &cameras->GetViewMatrix(), &cameras->GetProjectionMatrix());
    screen = ToScreen(head, viewProjection);
    const D3DXVECTOR3 leftTop = ToScreen({bone.x - 10, bone.y + 100, bone.z}, viewProjection);
    const D3DXVECTOR3 rightBottom = ToScreen({bone.x + 10, bone.y - 35, bone.z}, viewProjection);
    m_pickRect.left = std::int32_t(leftTop.x);
    m_pickRect.top = std::int32_t(leftTop.y);
    m_pickRect.right = std::int32_t(rightBottom.x);
    m_pickRect.bottom = std::int32_t(rightBottom.y);
    if (out)
        *out = screen;
    return screen;
}

void CRoomActor::CheckMouse()
{
    for (const InputEvent& event : CInputMap::Get().GetEvents()) {
        // The event packs x in the low 16 bits and y in the high ones: 0x012C0190 is x 400, y 300.
        const int x = int(event.param & 0xFFFF), y = int(event.param >> 16 & 0xFFFF);
        // Right and bottom edges are excluded, so the empty rectangle of an actor without a figure
        // contains no point at all.
        const bool inside = x >= m_pickRect.left && x < m_pickRect.right && y >= m_pickRect.top && y < m_pickRect.bottom;
        if (!inside) {
            m_leftPressed = m_rightPressed = 0;
            continue;
        }
        switch (event.type) {
        case 1: m_leftPressed = 1; break;
        case 2: m_rightPressed = 1; break;
        case 4:
            m_leftPressed = 0;
            leftClickList.Fire1(this);
            break;
        case 5:
            m_rightPressed = 0;
            rightClickList.Fire1(this);
            break;
        case 8: doubleClickList.Fire1(this); break;
        default: break;
        }
    }
}

// Works in order of priority: a running emote, then a walk, then an idle variation, and only a
// plain rest may go on to the random draw. The emote and the variation play once without looping,
// so a stopped controller tells that they are over.
void CRoomActor::UpdateIdle()
{
    CAnimController* controller = nullptr;
    if (m_avatar)
        if (CHierarchy* skeleton = m_avatar->GetSkeleton())
            controller = skeleton->GetAnimController();
    const bool stopped = controller && !(controller->m_flags & CAnimController::kPlaying);
    if (chatActionRunning) {
        if (stopped)
            chatActionRunning = 0;
        return;
    }
    if (walking)
        return;
    if (m_idleVariation) {
        if (stopped)
            PlayRest();
        return;
    }
    // Limits the draw to updates that find the motion exactly at its start time with kJustStarted
    // clear, so it is not repeated on every frame.
    if (!controller || controller->m_time != controller->m_startTime ||
        (controller->m_flags & CAnimController::kJustStarted))
        return;
    // The values 51 to 99 pass, which is 49 chances in 100.
    if (std::rand() % 100 > 50) {
        m_idleVariation = 1;
        PlayPoseMotion(kRest, false);
    }
}

// Starts the effect only once, however often it is called, and only for an index of 0 to 3. The
// spin choice is stored on every call, because UpdateLoversEffect reads it to decide whether to
// turn the effect with the actor.
void CRoomActor::ShowLoversEffect(int index, bool spin)
{
    if (!m_loversShown && index >= 0 && index < 4) {
        m_lovers.Start(kLoversEffect, CEffect::kPlayerEffects, 1, 0, nullptr, nullptr);
        m_loversShown = 1;
        if (spin)
            m_lovers.SetSpin({0, 0.5f, 0});
    }
    m_loversSpin = spin ? 1 : 0;
}

void CRoomActor::UpdateLoversEffect()
{
    if (!m_avatar || !m_loversShown || !m_root)
        return;
    float angle = 0;
    // The same angles as in SetFacing, but taken from the walk direction. A spinning effect gets
    // angle 0.
    if (!m_loversSpin)
        angle = m_direction == 0 ? 180.0f : m_direction == 1 ? 90.0f : m_direction == 3 ? 270.0f : 0.0f;
    // Follows the root bone over the floor at a fixed height of 0.1, so it does not bob with the
    // motion.
    m_lovers.SetTransform({m_root->world(3, 0), 0.1f, m_root->world(3, 2)}, {0, angle, 0}, {20, 20, 20});
}

void CRoomActor::BindView(CCtlBubble* bubble)
{
    m_bubble = bubble;
    if (!bubble)
        return;
    // The seat's bubbles were reset for the new occupant, which leaves them
    // read-only: the local player's is made his to type into again.
    bubble->SetInteractive(isLocal != 0);
    bubble->SetEditable(isLocal != 0);
    bubble->GetSendList().Add(MakeDelegate(this, &CRoomActor::OnChatEntered));
}

void CRoomActor::OnChatEntered(CCtlBubble*, std::string text)
{
    // The typed line takes the room's chat path; a line held back for
    // repeating itself says so in the bubble, there being no chat list here.
    if (SendTypedChat(text, m_filter) == EChatSend::kWarned)
        ShowChat(kChatFloodWarning);
}

void CRoomActor::ShowChat(const std::string& text)
{
    if (!m_bubble)
        return;
    CCtlEdit* edit = m_bubble->GetEdit();
    if (edit && edit->IsVisible()) {
        edit->SetVisible(false);
        m_bubble->SelectStyle(-1);
    }
    m_bubble->ShowText(text);
}

// Compares the whole line without regard to ASCII case: "Hello" gives 4, but "hello all" gives -1.
// Sex 1 searches the men's words and any other value the women's, so the same word may differ:
// "bye" is 6 for men and 5 for women.
int CRoomActor::FindEmote(const std::string& text, int sex)
{
    const std::string lower = gbk::ToLowerAscii(text);
    const auto find = [&](const auto& words) {
        for (const SEmoteWord& w : words)
            if (gbk::ToLowerAscii(w.word) == lower)
                return w.index;
        return -1;
    };
    return sex == 1 ? find(kMenWords) : find(kWomenWords);
}

// Ignores a new emote while one is running. Clearing `walking` stops UpdateWalk, so the actor
// performs the emote where it stands.
void CRoomActor::PlayChatAction(const std::string& text)
{
    if (chatActionRunning)
        return;
    const int index = FindEmote(text, m_sex);
    if (index < 0)
        return;
    walking = 0;
    chatActionRunning = 1;
    PlayPoseMotion(kEmote, false, index);
    PlayVoice(index, m_sex == 1);
}

// Emote 7 has no voice, so it plays its motion silently. Index 3 for a woman gives
// "SE\WOMAN_3.wav".
std::string CRoomActor::VoiceFile(int index, bool male)
{
    if (index < 0 || index > 6)
        return {};
    return std::string(male ? "SE\\MAN_" : "SE\\WOMAN_") + std::to_string(index) + ".wav";
}

void CRoomActor::PlayVoice(int index, bool male)
{
    m_lastVoice = VoiceFile(index, male);
    if (m_lastVoice.empty())
        return;
    // Widening character by character is enough because the names built by VoiceFile are plain
    // ASCII.
    m_voice.Play(std::wstring(m_lastVoice.begin(), m_lastVoice.end()), 0, false, true);
}

// Reads into a local copy first, so `out` is left untouched when the message is refused. The check
// on direction matters to the code behind it, whose switches know only 0 to 3.
bool SActorWalk::Read(CMsg& message, SActorWalk& out)
{
    ByteReader in = game_msg::PayloadOf(message);
    SActorWalk w;
    if (!in.ReadU8(w.seat) || !in.ReadU8(w.direction) || !in.ReadU8(w.kind) || !in.ReadF32(w.position.x) ||
        !in.ReadF32(w.position.y) || !in.ReadF32(w.position.z))
        return false;
    if (w.direction > 3 || w.kind > kStanding)
        return false;
    out = w;
    return true;
}

bool CRoomActor::SendWalkRequest(std::uint8_t kind)
{
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    if (!net)
        return false;
    CMsg message;
    message.ID(kMsgPlayerActionReq);
    message.WriteU8(m_direction);
    message.WriteU8(kind);
    for (float v : {position.x, position.y, position.z}) {
        std::uint32_t bits;
        // The float travels as its bit pattern, so 1.0 goes out as 0x3F800000. Converting the
        // value to an integer would lose the fraction.
        std::memcpy(&bits, &v, sizeof bits);
        message.WriteU32(int(bits));
    }
    if (!net->Send(&message, false, 0))
        return false;
    // Set only after a successful send, so a failed request can be tried again; StartWalk and
    // CheckArrive clear it when the answer is applied.
    if (kind == SActorWalk::kWalking)
        walkRequestSent = 1;
    return true;
}

void CRoomActor::ApplyWalk(const SActorWalk& walk)
{
    if (walk.kind == SActorWalk::kWalking) {
        // Jumps to the sender's position before walking, which removes any drift between the two.
        position = walk.position;
        StartWalk(walk.direction);
    } else {
        SetFacing(walk.direction);
        // Judges the stop along m_direction, which still holds the direction of the walk; the
        // message's own direction only turns the figure.
        CheckArrive(walk.position);
    }
}
