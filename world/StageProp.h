/*
 * The props of a stage: the light it adds, the 3D effects it starts and
 * moves, the lens flare of the sea and the blinking neon letters. One prop
 * per stage, made by the stage while it loads and deleted with it; every
 * effect a prop started stops with the prop. Effects start only while the
 * scene-effects option is on and are drawn in render pass 1. Main thread
 * only.
 */
#pragma once

#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"
#include "world/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLensFlare;
class CModelInstance;
class CModelNode;
class CModelSubset;
class CStage;
struct SBone;

class CStageProp {
public:
    virtual ~CStageProp();
    // With the archive folder set to the stage's folder.
    virtual void Attach(CModelNode* root);
    virtual void Halt();
    virtual void Update();
    virtual void Render();
};

// The directional light most stages have, hung as root's first child.
void AddDefaultLight(CModelNode* root, const D3DXVECTOR3& direction = {-1, -1, 1});

class CStagePropPlain : public CStageProp {
public:
    void Attach(CModelNode* root) override;
};

struct SLitSubset {
    CModelSubset* subset = nullptr;
    TextureHandle alternative = 0;
    bool lit = true;
    void SetLit(bool on);
};

// Letters of a neon sign that blink together or light one after the other.
class CLitSubsetGroup {
public:
    // Pairs (texture name of a subset, name of its alternative texture).
    CLitSubsetGroup(CModelInstance& instance, const char* const* namePairs, int nameCount);
    ~CLitSubsetGroup();
    void Update();

    const std::vector<SLitSubset>& GetEntries() const { return m_entries; }
    int GetMode() const { return m_mode; }
    int GetLitCount() const { return m_litCount; }

private:
    bool StepBlink();
    bool StepChase();
    void ShowChase();

    std::vector<SLitSubset> m_entries;
    int m_mode = 0;
    bool m_running = false;
    bool m_enabled = true;
    std::uint32_t m_stamp = 0;
    int m_litCount = 0;
    int m_phase = 0;
};

class CStagePropNeon : public CStageProp {
public:
    ~CStagePropNeon() override;
    void Attach(CModelNode* root) override;
    void Halt() override;
    void Update() override;
    CLitSubsetGroup* GetGroup(int i) const { return m_groups[i].get(); }

private:
    std::unique_ptr<CLitSubsetGroup> m_groups[2];
};

class CStagePropSwing : public CStageProp {
public:
    CStagePropSwing();
    void Attach(CModelNode* root) override;
    void Update() override;
    int GetRound() const { return m_round; }
    float GetAngle() const { return m_angle; }
    const CEffect& GetSwingLight(int i) const { return m_swing[i]; }

private:
    CEffect m_floor[6];
    CEffect m_swing[18];
    std::uint32_t m_roundStamp, m_swingStamp;
    int m_round = 1;
    float m_angle = 0;
    float m_step = 0.5f;
};

class CStagePropFlare : public CStageProp {
public:
    ~CStagePropFlare() override;
    void Attach(CModelNode* root) override;
    void Render() override;

private:
    CLensFlare* m_flare = nullptr;
};

class CStagePropSnow : public CStageProp {
public:
    CStagePropSnow();
    void Attach(CModelNode* root) override;
    void Halt() override;
    void Update() override;

private:
    CEffect m_snow;
    CEffect m_bursts[3];
    int m_phase = 0;
    std::uint32_t m_stamp;
    int m_burst = 0;
};

// Effects started once and left as they are (stages 7, 8, 10, 11 and 14).
class CStagePropEffects : public CStageProp {
public:
    struct SPlaced {
        std::int32_t id;
        D3DXVECTOR3 position, rotation, scale;
    };
    explicit CStagePropEffects(const std::vector<SPlaced>& effects);
    void Attach(CModelNode* root) override;
    std::size_t GetEffectCount() const { return m_effects.size(); }
    const CEffect& GetEffect(std::size_t i) const { return *m_effects[i]; }

private:
    std::vector<std::unique_ptr<CEffect>> m_effects;
    std::uint32_t m_stamp;
};

class CStagePropBookLights : public CStageProp {
public:
    explicit CStagePropBookLights(CStage& stage);
    void Attach(CModelNode* root) override;
    void Update() override;

private:
    CEffect m_fire;
    CEffect m_books[4];
    std::array<SBone*, 4> m_bones{};
    std::array<CModelNode*, 4> m_nodes{};
    std::uint32_t m_stamp;
};

// The prop of a stage type (0 to 22; any other number the bare prop).
CStageProp* NewStageProp(std::int32_t stageType, CStage& stage);
