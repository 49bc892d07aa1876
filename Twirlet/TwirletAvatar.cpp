// The avatar on the desktop: the engine pieces it needs, built from the
// player record, turned and tilted by the arrow keys, drawn off screen on a
// device window of its own that is never shown, read back and put over the
// piece of the desktop under the avatar's window.
#include "Twirlet/TwirletCore.h"

#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/QelException.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/TexController.h"
#include "System/TextureMgrD3D.h"
#include "Twirlet/TwirletHost.h"
#include "game/SongMgr.h"
#include "platform/Canvas.h"
#include "platform/D3DXMath.h"
#include "platform/VirtualKey.h"
#include "platform/Window.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 0.017453292f;
// Degrees per millisecond of holding an arrow key: 300 ms turn the avatar by 30 degrees.
constexpr float kTurnPerMs = 0.1f;
constexpr float kTiltLimit = 30.0f;
// Added at each UpdateAvatar call while the key is down, so the speed follows the calls and not
// the clock: from 0 to 255 takes 128 calls.
constexpr int kVolumeStep = 2;
// The device's back buffer; nothing is ever presented from it.
constexpr int kDeviceWidth = 800, kDeviceHeight = 600;
constexpr std::int32_t kFlaggedItemsFirst = 40000, kFlaggedItemsLast = 49999;

bool FlaggedItem(std::int32_t id) { return id >= kFlaggedItemsFirst && id <= kFlaggedItemsLast; }

// Makes an engine piece unless the process already has one. A null `made` therefore means the
// piece belongs to someone else: start-up does not initialize it and shutdown leaves it alone.
template <class T>
struct Owned {
    std::unique_ptr<T> made;
    template <class... Args>
    void MakeIfNone(Args&&... args)
    {
        if (T::GetInstance() == nullptr)
            made = std::make_unique<T>(std::forward<Args>(args)...);
    }
};

} // namespace

struct CTwirletCore::SEngine {
    platform::Window deviceWindow;
    Owned<CRenderSysD3D> render;
    Owned<CFontMgr> fonts;
    Owned<CResourceMgr> resources;
    Owned<CRenderQueue> queue;
    Owned<CCameraMgr> cameras;
    Owned<CMotionMgr> motions;
    Owned<CSysMusic> music;
    Owned<CSoundMgr> sound;
    Owned<CSongMgr> songs;
    // Set once InitializeOn has returned without throwing. It stays false when the render system
    // was already there, and then no render targets are made at start-up.
    bool renderReady = false;
};

void CTwirletCore::StartUpEngine()
{
    if (m_engineStarted)
        return;
    // Set before the work, so a device that could not be made is not tried again until
    // ShutDownEngine has run.
    m_engineStarted = true;
    m_engine = new SEngine;
    SEngine& e = *m_engine;

    // The device needs a drawable; without a display the companion runs on
    // without an avatar.
    e.render.MakeIfNone();
    if (e.render.made != nullptr && platform::InitVideo() &&
        e.deviceWindow.Create("Twirlet", "Twirlet", 0, 0, kDeviceWidth, kDeviceHeight, platform::Window::Style::Hidden,
                              nullptr)) {
        try {
            const CGameConfig* config = CGameConfig::GetInstance();
            e.render.made->InitializeOn(e.deviceWindow, config ? std::uint32_t(config->m_width) : kDeviceWidth,
                                        config ? std::uint32_t(config->m_height) : kDeviceHeight, true);
            e.renderReady = true;
        } catch (const CQelException&) {
            e.render.made->Shutdown();
        }
    }
    if (e.renderReady) {
        CRenderSysD3D* render = e.render.made.get();
        render->SetSeparateAlphaBlend(true);
        // Both hooks pass keep = true: the "Dynamic" texture lives through a device reset, while
        // the render targets are let go before it and made again after it. The blend setting is
        // repeated because a reset puts render states back to their defaults.
        render->SetResetHooks([this] { ReleaseRenderTargets(true); },
                              [this, render] {
                                  CreateRenderTargets(true);
                                  render->SetSeparateAlphaBlend(true);
                              });
    }
    // The game's table, read once per process.
    if (GetDressTable().size() == 0)
        GetDressTable().Load();
    e.fonts.MakeIfNone();
    e.resources.MakeIfNone();
    e.queue.MakeIfNone();
    e.cameras.MakeIfNone();
    e.motions.MakeIfNone(EngineForm::kCompanion);
    if (e.motions.made != nullptr)
        e.motions.made->Load();
    e.music.MakeIfNone();
    if (e.music.made != nullptr)
        e.music.made->Init();
    e.sound.MakeIfNone();
    if (e.sound.made != nullptr) {
        e.sound.made->InitChannels();
        // Hands over a volume that was set while there was no sound manager to take it.
        e.sound.made->SetSongVolume(m_songVolume);
    }
    e.songs.MakeIfNone();
    if (e.songs.made != nullptr)
        e.songs.made->Load();
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->LoadServerConfig();
    // Comes last because CreateRenderTargets also has the host build its wardrobe, which should
    // find the managers above in place.
    if (e.renderReady)
        CreateRenderTargets(false);
}

// Does nothing unless StartUpEngine ran, and leaves things so that it can run again. The avatar
// and the dance script go first, while the managers they were made with still stand.
void CTwirletCore::ShutDownEngine()
{
    if (!m_engineStarted)
        return;
    m_engineStarted = false;
    DeleteAvatar();
    m_danceScript.reset();
    SEngine& e = *m_engine;
    if (e.renderReady)
        ReleaseRenderTargets(false);
    // The hooks capture this object and the render pointer, so they are taken off before either
    // can go away.
    if (e.render.made != nullptr)
        e.render.made->SetResetHooks(nullptr, nullptr);
    // The order the pieces depend on: the songs and the scene before the
    // caches their objects came from, the sound before the audio system.
    e.songs.made.reset();
    e.queue.made.reset();
    if (e.motions.made != nullptr)
        e.motions.made->ReleaseAll();
    if (e.resources.made != nullptr)
        e.resources.made->DeleteAll();
    e.resources.made.reset();
    if (e.fonts.made != nullptr)
        e.fonts.made->Shutdown();
    e.fonts.made.reset();
    // The device is shut down before the window it was created on is destroyed.
    if (e.render.made != nullptr)
        e.render.made->Shutdown();
    e.render.made.reset();
    e.deviceWindow.Destroy();
    e.motions.made.reset();
    e.sound.made.reset();
    e.music.made.reset();
    e.cameras.made.reset();
    delete m_engine;
    m_engine = nullptr;
}

// The sound manager's value wins when there is one; otherwise the stored volume answers.
int CTwirletCore::GetSongVolume() const
{
    if (const CSoundMgr* sound = CSoundMgr::GetInstance())
        return sound->GetSongVolume();
    return m_songVolume;
}

void CTwirletCore::SetSongVolume(int volume)
{
    // The options file keeps one byte and the channel takes volume / 255.
    m_songVolume = std::clamp(volume, 0, 255);
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->SetSongVolume(m_songVolume);
}

// Makes the square off-screen targets and leaves the device drawing to the first of them.
// ReleaseRenderTargets has to run between two calls, or the target saved here would be our own.
// With `keep` the "Dynamic" texture is taken to exist already and is not made again.
void CTwirletCore::CreateRenderTargets(bool keep)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (render == nullptr || !render->IsReady() || textures == nullptr)
        return;
    const auto w = std::uint32_t(m_windowSize), h = std::uint32_t(m_windowSize);
    m_savedTarget.reset();
    // Remembered so that ReleaseRenderTargets can give the device its former target back.
    render->GetRenderTarget(0, m_savedTarget);
    // A texture that could not be made yields a null surface, and the device then keeps the target
    // it has.
    auto surfaceOf = [textures](TextureHandle handle) {
        const auto texture = textures->GetD3DTexture(handle);
        return texture != nullptr ? texture->GetSurfaceLevel(0) : nullptr;
    };
    m_renderTargetTexture = textures->CreateNamed("RenderTarget", w, h, 1, D3DFMT_A8R8G8B8);
    m_shadowTexture = textures->CreateNamed("DynamicShadow", w, h, 1, D3DFMT_A8R8G8B8);
    m_renderTarget = surfaceOf(m_renderTargetTexture);
    m_shadowTarget = surfaceOf(m_shadowTexture);
    if (m_renderTarget != nullptr)
        render->SetRenderTarget(0, m_renderTarget);
    if (!keep) {
        m_dynamicTexture = textures->CreateNamed("Dynamic", w, h, 2, D3DFMT_A8R8G8B8);
        m_dynamicSurface = surfaceOf(m_dynamicTexture);
    }
    if (m_host != nullptr) {
        m_host->CreateWardrobeTargets(keep);
        m_host->BuildWardrobe();
    }
    // Set at each creation, since a device reset loses its lights too. The direction points left,
    // down and away from the camera, so the front of the avatar is lit from the upper right.
    SSceneLight light;
    light.kind = 1;
    light.diffuse = {0.3f, 0.3f, 0.3f, 1.0f};
    light.specular = {0.3f, 0.3f, 0.3f, 1.0f};
    light.direction = {-1.0f, -1.0f, 1.0f};
    render->SetLight(0, &light);
}

// Undoes CreateRenderTargets, and must be given the same `keep`. It can be called twice: the
// handles are zeroed and the surfaces dropped, so the second call finds nothing to release.
void CTwirletCore::ReleaseRenderTargets(bool keep)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    // The device draws to its own target again before ours go.
    if (render != nullptr && render->IsReady() && m_savedTarget != nullptr)
        render->SetRenderTarget(0, m_savedTarget);
    // Each surface reference has to go here, because Direct3D does not reset a device while its
    // render targets are still held.
    m_savedTarget.reset();
    m_renderTarget.reset();
    m_shadowTarget.reset();
    if (textures != nullptr) {
        if (m_renderTargetTexture != 0)
            textures->Release(m_renderTargetTexture);
        if (m_shadowTexture != 0)
            textures->Release(m_shadowTexture);
    }
    m_renderTargetTexture = m_shadowTexture = 0;
    if (!keep) {
        m_dynamicSurface.reset();
        if (textures != nullptr && m_dynamicTexture != 0)
            textures->Release(m_dynamicTexture);
        m_dynamicTexture = 0;
    }
    if (m_host != nullptr)
        m_host->ReleaseWardrobeTargets(keep);
}

// Flattens what the picture depends on into 32-bit words, so that two equal lists stand for the
// same picture. Returns false when a part's texture moves at each draw; the list is then
// incomplete and must not be compared.
bool CTwirletCore::PictureInputs(int x, int y, std::vector<std::uint32_t>& inputs) const
{
    inputs.clear();
    // Rounds the size up to whole words: 5 bytes take 2 words. The resize fills with zeros, so the
    // unused bytes of the last word compare equal from one call to the next.
    const auto add = [&inputs](const void* bytes, std::size_t size) {
        const std::size_t at = inputs.size();
        inputs.resize(at + (size + 3) / 4);
        std::memcpy(inputs.data() + at, bytes, size);
    };
    const auto addPointer = [&add](const void* p) { add(&p, sizeof p); };
    // The generation stands in for the desktop's pixels: TakeCapture and TakeUncovered raise it
    // whenever they replace what was captured.
    const std::uint32_t place[] = {std::uint32_t(x), std::uint32_t(y), std::uint32_t(m_windowSize), m_captureGeneration};
    add(place, sizeof place);
    addPointer(m_renderTarget.get());
    addPointer(m_avatar);
    if (m_avatar == nullptr)
        return true;
    inputs.push_back(m_avatar->m_visible ? 1 : 0);
    for (int slot = 0; slot < CAvatar::kSlotCount; ++slot) {
        // An empty slot still adds its null pointer, so a part taken off changes the list.
        const CModelInstance* part = m_avatar->GetPart(slot);
        addPointer(part);
        if (part == nullptr)
            continue;
        addPointer(part->GetMesh());
        inputs.push_back(part->m_visible ? 1 : 0);
        for (const auto& controller : part->GetControllers()) {
            // A swapped texture stays until it is swapped again (the skin,
            // the blink); any other controller moves the texture each draw.
            if (controller->GetKind() != 0)
                return false;
            // Kind 0 is all that gets past the test above, which is what makes this cast valid.
            const auto* swap = static_cast<const CTexSwapController*>(controller.get());
            addPointer(swap->GetMaterial());
            add(&swap->m_texture, sizeof swap->m_texture);
        }
    }
    // The posed bones hold the motion's pose, the turn and tilt and the
    // body shape alike.
    if (const CHierarchy* skeleton = m_avatar->GetInstance().GetSkeleton())
        for (std::uint32_t i = 0; i < skeleton->GetBoneCount(); ++i)
            add(&skeleton->GetBone(i).world, sizeof(D3DXMATRIX));
    return true;
}

// Looks straight ahead at height 32 from 95 units away with a 45 degree view. At the avatar that
// shows 2 * 95 * tan(22.5°), about 79 units, so heights from about -7 to 71 are in the picture.
// The aspect ratio is 1 because the target is square.
void CTwirletCore::SetAvatarCamera()
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (m_avatar == nullptr || render == nullptr)
        return;
    const D3DXVECTOR3 eye(0, 32, -95), at(0, 32, 0), up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 4, float(m_windowSize) / float(m_windowSize), 5.0f, 75000.0f);
    render->SetViewMatrix(view);
    render->SetProjectionMatrix(&projection);
}

void CTwirletCore::DeleteAvatar()
{
    delete m_avatar;
    m_avatar = nullptr;
}

// Returns null without a resource manager or a skeleton; otherwise the caller owns the avatar. Any
// sex other than 1 gets the female skeleton.
CAvatar* BuildDressedAvatar(const SUserInfo& player)
{
    SetArcFolder("Datas\\Avatar.bin");
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CHierarchy* skeleton = resources != nullptr ? resources->LoadHierarchy(player.sex == 1 ? "male.hrc" : "female.hrc")
                                                : nullptr;
    if (skeleton == nullptr)
        return nullptr;
    CAvatar* avatar = NewAvatar(skeleton);
    // The avatar has been made from the skeleton by now, so this function gives up its own claim
    // on it.
    ReleaseResource(skeleton);
    for (int slot = 0; slot < SUserInfo::kAvatarSlots; ++slot) {
        const std::int32_t item = player.wornItems[std::size_t(slot)];
        // INT_MAX marks a slot with nothing worn. A new avatar has nothing there to replace, so
        // the slot is skipped.
        if (item != INT_MAX)
            avatar->ChangePart(slot, item, FlaggedItem(item));
    }
    avatar->SetBodyShape(1.0f, CAvatar::BodyShapeFactor(player.bodyShape, player.sex == 1 ? 1 : 0));
    avatar->SetSkinColour(player.skinColour, player.sex);
    avatar->StartBlink(player.skinColour, player.sex);
    avatar->SetPosition(0, 0, 0);
    return avatar;
}

// Changes the parts and skin of a standing avatar. The skeleton, body shape and blink stay as
// built, so a change of sex or body shape needs BuildDressedAvatar instead.
void RedressAvatarParts(CAvatar* avatar, const SUserInfo& player)
{
    if (avatar == nullptr)
        return;
    SetArcFolder("Datas\\Avatar.bin");
    for (int slot = 0; slot < SUserInfo::kAvatarSlots; ++slot) {
        const std::int32_t item = player.wornItems[std::size_t(slot)];
        // Unlike in a new avatar, an empty slot must be written, as 0, or the part worn before
        // would stay on.
        avatar->ChangePart(slot, item == INT_MAX ? 0 : item, FlaggedItem(item));
    }
    avatar->SetSkinColour(player.skinColour, player.sex);
}

void SetAvatarAnimationSpeed(CAvatar* avatar, float speed)
{
    if (avatar == nullptr)
        return;
    if (CHierarchy* skeleton = avatar->GetSkeleton())
        if (CAnimController* controller = skeleton->GetAnimController())
            controller->m_speed = speed;
}

// The speed goes back to normal first, so that one set through SetAnimationSpeed does not carry
// over into the rest motion. When no motion is found the avatar goes on with what it was playing.
void PlayRestMotionOn(CAvatar* avatar, int sex)
{
    if (avatar == nullptr)
        return;
    SetAvatarAnimationSpeed(avatar, CAnimController::kSpeed);
    if (CMotionMgr* motions = CMotionMgr::GetInstance())
        if (const CMotion* rest = motions->GetRandomMotion(0, sex == 1 ? 1 : 0))
            avatar->PlayMotion(rest, true, true, 0, 0);
}

// The old avatar is deleted before the new one is tried, so a failed build leaves none, and the
// wardrobe is then not rebuilt.
void CTwirletCore::BuildAvatar()
{
    DeleteAvatar();
    m_avatar = BuildDressedAvatar(m_userInfo);
    if (m_avatar == nullptr)
        return;
    PlayRestMotion();
    // A new figure or a re-dressed one may stand in memory where the old one
    // or its freed parts stood, and look to the picture's inputs the same.
    m_repaint = true;
    if (m_host != nullptr)
        m_host->BuildWardrobe();
}

// The avatar's address and, where parts are reused, theirs may stay the same, so the repaint is
// asked for outright.
void CTwirletCore::UpdateAvatarParts()
{
    RedressAvatarParts(m_avatar, m_userInfo);
    m_repaint = true;
}

void CTwirletCore::SetAnimationSpeed(float speed) { SetAvatarAnimationSpeed(m_avatar, speed); }

void CTwirletCore::PlayRestMotion() { PlayRestMotionOn(m_avatar, m_userInfo.sex); }

// Notes where the turn starts; UpdateAvatar works out the angle from that and the time held. The
// key pressed last wins. A repeated press is harmless, since it restarts from the angle reached so
// far.
void CTwirletCore::OnArrowKey(bool pressed, std::uint32_t key)
{
    if (pressed) {
        m_heldArrow = key;
        m_arrowTime = Now();
        m_basePitch = m_pitch;
        m_baseYaw = m_yaw;
    } else if (key == m_heldArrow) {
        // Letting go of an earlier key does not get here: with left down and then right, releasing
        // left lets the turn to the right go on.
        m_heldArrow = 0;
        m_basePitch = m_pitch;
        m_baseYaw = m_yaw;
    }
}

// Follows the arrow keys' rule: the last key pressed counts, and the release of another one is
// ignored.
void CTwirletCore::OnVolumeKey(bool pressed, std::uint32_t key)
{
    if (pressed)
        m_heldVolume = key;
    else if (key == m_heldVolume)
        m_heldVolume = 0;
}

// Advances the turn, tilt, volume and dance by one step. Without an avatar the angles and volume
// still move, and the next avatar takes up the angles.
void CTwirletCore::UpdateAvatar()
{
    // Measured from the key press and not from the last call, so the turn does not depend on the
    // frame rate: left pressed at yaw 10 gives 10 + 200 * 0.1 = 30 after 200 ms.
    const float t = float(Now() - m_arrowTime) * kTurnPerMs;
    switch (m_heldArrow) {
    case platform::kVkLeft: m_yaw = m_baseYaw + t; break;
    case platform::kVkRight: m_yaw = m_baseYaw - t; break;
    case platform::kVkUp: m_pitch = m_basePitch + t; break;
    case platform::kVkDown: m_pitch = m_basePitch - t; break;
    default: break;
    }
    // Up held for 500 ms from level gives 50, cut to 30. The cut value is what OnArrowKey takes as
    // its next start, so pressing down then tilts back at once instead of first using up the
    // excess. The yaw has no limit.
    m_pitch = std::clamp(m_pitch, -kTiltLimit, kTiltLimit);
    if (m_heldVolume == platform::kVkAdd)
        SetSongVolume(GetSongVolume() + kVolumeStep);
    else if (m_heldVolume == platform::kVkSubtract)
        SetSongVolume(GetSongVolume() - kVolumeStep);
    if (m_avatar != nullptr) {
        // The angles are kept in degrees and become radians just here.
        m_avatar->SetRotationYawPitchRoll(m_pitch * kDegrees, m_yaw * kDegrees, 0);
        m_avatar->UpdateTransform(true);
    }
    UpdateDance();
}
