/*
 * The background scenes. Every scene with a layout is built the same way
 * from its description: its picture folder is loaded, the archive folder
 * set to the UI archive (it stays so), the layout built into the background
 * layer, its 3D effects started, the listed layout effects restarted so
 * that they run from the layer's next update, the listed controls set to
 * stretch their pictures over their rectangles, and the "newyear" control
 * hidden where the scene says so. A listed name the layout lacks is skipped
 * with a warning in the log: a layout from an older installation still
 * shows what it has.
 *
 * Tearing a scene down stops its 3D effects, empties the background layer
 * and unloads the picture folder.
 */
#pragma once

#include "platform/D3DXMath.h"

#include <cstdint>
#include <memory>
#include <vector>

class CEffect;

class CBGScene {
public:
    CBGScene() = default;
    CBGScene(const CBGScene&) = delete;
    CBGScene& operator=(const CBGScene&) = delete;
    virtual ~CBGScene() = default;
    // Every frame; the scenes leave the movement to their layouts.
    virtual void Update() {}
};

// Shows nothing, for the screens that have a background of their own.
class CBGEmpty final : public CBGScene {};

struct SBGEffect3D {
    std::int32_t id;
    D3DXVECTOR3 position, rotation, scale;
};

struct SBGSceneDesc {
    const char* folder;
    const char* layout;
    std::vector<const char*> effects;
    std::vector<const char*> stretched;
    std::vector<SBGEffect3D> effects3D;
    // The shop restarts its layout effects after setting its controls.
    bool effectsLast = false;
    bool hideNewYear = false;
};

class CBGLayoutScene : public CBGScene {
public:
    explicit CBGLayoutScene(const SBGSceneDesc& desc);
    ~CBGLayoutScene() override;

    const SBGSceneDesc& GetDesc() const { return m_desc; }
    const std::vector<std::unique_ptr<CEffect>>& GetEffects3D() const { return m_effects3D; }

private:
    void RestartEffects();
    void StretchControls();

    const SBGSceneDesc& m_desc;
    std::vector<std::unique_ptr<CEffect>> m_effects3D;
};

class CBGLogin final : public CBGLayoutScene {
public:
    CBGLogin();
};
class CBGLobbySel final : public CBGLayoutScene {
public:
    CBGLobbySel();
};
class CBGLobby final : public CBGLayoutScene {
public:
    CBGLobby();
};
class CBGMatchLobby final : public CBGLayoutScene {
public:
    CBGMatchLobby();
};
class CBGTeaching final : public CBGLayoutScene {
public:
    CBGTeaching();
};
class CBGShop final : public CBGLayoutScene {
public:
    CBGShop();
};

// The scene of a screen number; null for a number without one.
std::unique_ptr<CBGScene> CreateBGScene(std::int32_t number);
// The picture folder of the login scene, the first the client shows.
const char* LoginBGSceneFolder();
