/*
 * Builds and runs what a stage adds to its scene: a directional light, placed 3D effects, a lens
 * flare or blinking neon letters. NewStageProp picks one CStageProp subclass by stage type;
 * effects start in its constructor or in Attach, which also adds the light. Update then runs the
 * timed changes, each measured from a stamp the prop or letter group keeps itself. The neon groups
 * borrow the model's subsets and swap textures in them, so they have to be torn down while that
 * model still exists.
 */
#include "world/StageProp.h"

#include "System/FrameNow.h"
#include "System/Hierarchy.h"
#include "System/LensFlare.h"
#include "System/Light.h"
#include "System/Model.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "platform/Gbk.h"
#include "world/Random.h"
#include "world/Stage.h"

namespace {

// False while there is no frame timer, so timed steps simply wait. The stamp belongs to the
// caller, which gives each sequence its own pace.
bool Every(std::uint32_t& stamp, std::uint32_t ms)
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer && CTimer::HasElapsed(*timer, stamp, ms, 1);
}

void StartScene(CEffect& e, std::int32_t id, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                const D3DXVECTOR3& scale)
{
    e.Start(id, CEffect::kSceneEffects, 1);
    e.SetTransform(position, rotation, scale);
}

} // namespace

CStageProp::~CStageProp() = default;
void CStageProp::Attach(CModelNode*) {}
void CStageProp::Halt() {}
void CStageProp::Update() {}
void CStageProp::Render() {}

// A null root adds nothing. The light is handed to root and no pointer to it is kept here.
void AddDefaultLight(CModelNode* root, const D3DXVECTOR3& direction)
{
    if (!root)
        return;
    auto* light = new CLight;
    light->m_kind = CLight::kDirectional;
    light->m_direction = direction;
    light->m_diffuse = {0.7f, 0.7f, 0.7f, 1};
    light->m_visible = true;
    root->AddChild(light);
}

void CStagePropPlain::Attach(CModelNode* root) { AddDefaultLight(root); }

// Swaps the subset's texture with the stored one, so alternative holds whichever texture is not
// showing: the second name of the pair while lit, the model's own while dark.
void SLitSubset::SetLit(bool on)
{
    // A repeated call must do nothing, because a second swap would bring the wrong texture back.
    if (on == lit)
        return;
    lit = on;
    // An entry without a subset still keeps its flag, so it takes its turn in the chase without
    // showing anything.
    if (!subset)
        return;
    SMaterial& material = subset->GetMaterial();
    std::swap(material.texture, alternative);
    // Lit letters are alpha blended in bucket 2 with no alpha rejection. Dark ones are drawn
    // opaque in bucket 1, where only texels with alpha above 160 pass. The reference value need
    // not be reset for the lit state, since its compare passes everything.
    if (on) {
        subset->m_blendSrc = kBlendSrcAlpha;
        subset->m_blendDest = kBlendInvSrcAlpha;
        subset->m_alphaCompare = kCmpAlways;
        subset->m_bucket = 2;
    } else {
        subset->m_blendSrc = kBlendOne;
        subset->m_blendDest = kBlendZero;
        subset->m_alphaCompare = kCmpGreater;
        subset->m_alphaRef = 160;
        subset->m_bucket = 1;
    }
}

// Texture names are matched without regard to ASCII case and the first matching subset wins.
// nameCount counts strings, not pairs; an odd last name is ignored.
CLitSubsetGroup::CLitSubsetGroup(CModelInstance& instance, const char* const* namePairs, int nameCount)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    for (int i = 0; i + 1 < nameCount; i += 2) {
        SLitSubset entry;
        const std::string wanted = gbk::ToLowerAscii(namePairs[i]);
        for (std::uint32_t s = 0; s < instance.GetSubsetCount(); ++s) {
            CModelSubset* subset = instance.GetSubset(s);
            if (subset && gbk::ToLowerAscii(subset->GetMaterial().textureName) == wanted) {
                entry.subset = subset;
                if (textures)
                    entry.alternative = textures->Load(namePairs[i + 1], 1, true, false);
                break;
            }
        }
        // Added even when no subset matched, so the entry index stays the pair index and the chase
        // keeps its length.
        m_entries.push_back(entry);
    }
}

// Lighting every entry first swaps the loaded textures back into alternative. Releasing before
// that would give up the model's own textures and leave ours in the materials.
CLitSubsetGroup::~CLitSubsetGroup()
{
    // Each subset goes back to its own texture; the alternatives are ours.
    for (SLitSubset& e : m_entries)
        e.SetLit(true);
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (SLitSubset& e : m_entries)
            if (e.alternative)
                textures->Release(e.alternative);
}

// Mode 0 is idle, 1 blinks, 2 chases. One call picks the mode, the next sets the starting picture
// and stamp, and later calls step it until the step returns false and the mode falls back to 0.
void CLitSubsetGroup::Update()
{
    if (m_mode == 0) {
        if (m_enabled) {
            // Bit 1 of the draw decides: 0 gives the blink, 1 the chase. The draw also advances
            // the generator shared by the whole process.
            m_mode = 1 + int((std::uint32_t(GlobalRandom()()) >> 1) & 1);
            m_running = false;
        }
        return;
    }
    if (!m_running) {
        m_stamp = FrameNow();
        m_phase = 0;
        if (m_mode == 1) {
            for (SLitSubset& e : m_entries)
                e.SetLit(true);
        } else {
            m_litCount = 0;
            for (SLitSubset& e : m_entries)
                e.SetLit(false);
        }
        m_running = true;
        return;
    }
    m_running = m_mode == 1 ? StepBlink() : StepChase();
    if (!m_running)
        m_mode = 0;
}

// Lit for 700 ms, dark for 700 ms, then false. The letters stay dark until the next mode sets its
// own starting picture.
bool CLitSubsetGroup::StepBlink()
{
    if (!Every(m_stamp, 700))
        return true;
    if (m_phase == 0) {
        for (SLitSubset& e : m_entries)
            e.SetLit(false);
        m_phase = 1;
        return true;
    }
    return false;
}

// Lights one more letter every 500 ms, then takes them away from the end. With 8 entries the count
// reaches 8 on tick 8 and 0 on tick 16, and tick 17 ends the run, about 8.5 seconds in all.
bool CLitSubsetGroup::StepChase()
{
    if (!Every(m_stamp, 500))
        return true;
    if (m_phase == 0) {
        if (++m_litCount >= int(m_entries.size()))
            m_phase = 1;
    } else if (m_phase == 1) {
        // Tests the count before the decrement, so phase 2 begins on the tick that darkens the
        // last letter, which then stays dark for one more interval.
        if (m_litCount-- == 1)
            m_phase = 2;
    } else {
        return false;
    }
    ShowChase();
    return true;
}

void CLitSubsetGroup::ShowChase()
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].SetLit(int(i) < m_litCount);
}

CStagePropNeon::~CStagePropNeon() { Halt(); }

void CStagePropNeon::Attach(CModelNode* root)
{
    AddDefaultLight(root, {1, -1, 1});
    if (!root)
        return;
    static const char* const first[] = {"l_.dds", "l.dds", "aa_.dds", "aa.dds", "m_.dds", "m.dds", "a_.dds", "a.dds",
                                        "i_.dds", "i.dds", "s_.dds",  "s.dds",  "o_.dds", "o.dds", "n_.dds", "n.dds"};
    static const char* const second[] = {"s1_.dds", "s1.dds", "n1_.dds", "n1.dds", "bt1_.dds", "bt1.dds",
                                         "w1_.dds", "w1.dds", "f1_.dds", "f1.dds", "l1_.dds",  "l1.dds",
                                         "a1_.dds", "a1.dds", "k1_.dds", "k1.dds", "e1_.dds",  "e1.dds"};
    // 16 strings make 8 letters and 18 make 9. Each group picks its mode and keeps time on its
    // own.
    m_groups[0] = std::make_unique<CLitSubsetGroup>(root->GetInstance(), first, 16);
    m_groups[1] = std::make_unique<CLitSubsetGroup>(root->GetInstance(), second, 18);
}

// Destroying the groups restores the model's textures, so this has to come before the model's
// subsets go. A second call finds nothing left to do.
void CStagePropNeon::Halt()
{
    m_groups[0].reset();
    m_groups[1].reset();
}

void CStagePropNeon::Update()
{
    for (auto& group : m_groups)
        if (group)
            group->Update();
}

namespace {

const D3DXVECTOR3 kFloorLights[6] = {{-187.469f, 23.061f, 101.282f}, {-135.93f, 23.061f, 150.378f},
                                     {-83.29f, 23.061f, 202.2f},     {105.933f, 23.061f, 195.359f},
                                     {157.303f, 23.061f, 143.204f},  {213.25f, 23.061f, 92.999f}};
const D3DXVECTOR3 kSwingLights[18] = {
    {-217.764f, 223.5f, 341.68f},   {-144.458f, 221.015f, 341.68f}, {-48.97f, 216.678f, 341.68f},
    {51.122f, 216.678f, 341.68f},   {146.611f, 221.015f, 341.68f},  {219.917f, 223.5f, 341.68f},
    {-187.481f, 170.494f, 335.229f}, {-118.646f, 171.518f, 335.229f}, {-41.664f, 162.398f, 335.229f},
    {43.817f, 162.398f, 335.229f},  {120.798f, 171.518f, 335.229f}, {189.634f, 170.494f, 335.229f},
    {-158.608f, 127.588f, 329.097f}, {-91.636f, 123.479f, 329.097f}, {-30.072f, 112.305f, 329.097f},
    {32.225f, 112.305f, 329.097f},  {93.789f, 123.479f, 329.097f},  {160.761f, 127.588f, 329.097f}};

} // namespace

CStagePropSwing::CStagePropSwing() : m_roundStamp(FrameNow()), m_swingStamp(FrameNow())
{
    for (int i = 0; i < 6; ++i)
        StartScene(m_floor[i], 4, kFloorLights[i], {0, 0, 0}, {2, 2, 2});
}

void CStagePropSwing::Attach(CModelNode* root) { AddDefaultLight(root); }

void CStagePropSwing::Update()
{
    // Starts one row of six every 2 seconds: round 1 covers lights 0 to 5, round 2 lights 6 to 11,
    // round 3 lights 12 to 17. At round 4 all 18 run and the timer is no longer asked.
    if (m_round < 4 && Every(m_roundStamp, 2000)) {
        // The first three of a row, on the negative x side, use effect 7 and the other three
        // effect 6.
        for (int i = m_round * 6 - 6; i < m_round * 6; ++i)
            StartScene(m_swing[i], i % 6 < 3 ? 7 : 6, kSwingLights[i], {0, 0, 0}, {15, 15, 15});
        ++m_round;
    }
    // The angle may overshoot to 10.5 for a moment. Putting it back to 10 as the step flips keeps
    // the next call from flipping it again. A full sweep takes about 41 steps of 50 ms.
    if (m_angle > 10) {
        m_angle = 10;
        m_step = -m_step;
    } else if (m_angle < -10) {
        m_angle = -10;
        m_step = -m_step;
    }
    if (Every(m_swingStamp, 50))
        m_angle += m_step;
    // m_round * 6 - 6 is the number of lights started so far, 0 in round 1, so effects not yet
    // started are left alone.
    for (int i = 0; i < m_round * 6 - 6; ++i)
        m_swing[i].SetRotation({0, 0, m_angle});
}

CStagePropFlare::~CStagePropFlare() { delete m_flare; }

void CStagePropFlare::Attach(CModelNode* root)
{
    AddDefaultLight(root);
    m_flare = new CLensFlare;
    m_flare->SetObjectPositionXYZ(33, 175, -3);
}

void CStagePropFlare::Render()
{
    if (m_flare)
        m_flare->Draw();
}

CStagePropSnow::CStagePropSnow() : m_stamp(FrameNow()) {}

void CStagePropSnow::Attach(CModelNode* root)
{
    StartScene(m_snow, 15, {0, 0, 0}, {0, 0, 0}, {30, 30, 30});
    AddDefaultLight(root);
}

void CStagePropSnow::Halt()
{
    m_snow.Stop();
    for (CEffect& e : m_bursts)
        e.Stop();
}

void CStagePropSnow::Update()
{
    static const D3DXVECTOR3 at[3] = {{-255, 230, 780}, {-140, 190, 829}, {200, 237, 850}};
    // Rewinds the index before it can be used again: after the third burst it is 3, one past the
    // end of m_bursts.
    if (m_phase == 1) {
        m_phase = 0;
        m_burst = 0;
        return;
    }
    if (Every(m_stamp, 2000)) {
        // Bursts 0, 1 and 2 start effects 16, 17 and 18 two seconds apart, and the cycle then
        // repeats.
        StartScene(m_bursts[m_burst], 16 + m_burst, at[m_burst], {0, 0, 0}, {8, 8, 8});
        if (++m_burst == 3)
            m_phase = 1;
    }
}

CStagePropEffects::CStagePropEffects(const std::vector<SPlaced>& effects) : m_stamp(FrameNow())
{
    for (const SPlaced& p : effects) {
        // Each effect is held by pointer, so a growing vector moves the pointers and not the
        // effects.
        m_effects.push_back(std::make_unique<CEffect>());
        StartScene(*m_effects.back(), p.id, p.position, p.rotation, p.scale);
    }
}

void CStagePropEffects::Attach(CModelNode* root) { AddDefaultLight(root); }

// Reads stage objects 2 to 5, so the stage must have added them before it makes this prop. The
// bones are borrowed from their skeletons and must outlive the last Update.
CStagePropBookLights::CStagePropBookLights(CStage& stage) : m_stamp(FrameNow())
{
    StartScene(m_fire, 53, {55.15f, 339.825f, 1237.664f}, {0, 0, 0}, {100, 100, 100});
    static const char* const bones[4] = {"Plane29", "Plane66", "Plane33", "Plane31"};
    for (int i = 0; i < 4; ++i) {
        CHierarchy* skeleton = stage.GetObjectSkeleton(2 + i);
        m_bones[i] = skeleton ? skeleton->FindBone(bones[i]) : nullptr;
        m_nodes[i] = stage.GetObjectNode(2 + i);
        m_books[i].Start(52, CEffect::kSceneEffects, 1);
    }
}

void CStagePropBookLights::Attach(CModelNode* root) { AddDefaultLight(root); }

void CStagePropBookLights::Update()
{
    for (int i = 0; i < 4; ++i) {
        // Without its skeleton or bone, a light has been started but is never placed.
        if (!m_bones[i])
            continue;
        // Row 3 of the bone's world matrix is its translation; the light sits 5 units below that
        // point and ignores the bone's rotation.
        const D3DXMATRIX& world = m_bones[i]->world;
        m_books[i].SetTransform({world(3, 0), world(3, 1) - 5, world(3, 2)}, {0, 0, 0}, {20, 20, 20});
    }
}

// The caller owns the result. Only type 15 looks into the stage, so its objects must be in place
// by this call.
CStageProp* NewStageProp(std::int32_t stageType, CStage& stage)
{
    using P = CStagePropEffects::SPlaced;
    switch (stageType) {
    case 0: case 2: case 6: case 9: case 13: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
        return new CStagePropPlain;
    case 1: return new CStagePropNeon;
    case 3: return new CStagePropSwing;
    case 4: return new CStagePropFlare;
    case 5: return new CStagePropSnow;
    case 7:
        return new CStagePropEffects({P{24, {-380, 200, 380}, {0, 90, 30}, {500, 500, 500}},
                                      P{25, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}}});
    case 8: return new CStagePropEffects({P{31, {0, 0, 0}, {0, 180, 0}, {40, 40, 40}}});
    case 10:
        return new CStagePropEffects({P{43, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}},
                                      P{44, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}},
                                      P{45, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}},
                                      P{54, {-174, 160, 191}, {0, 0, 0}, {44, 30, 50}}});
    case 11:
        return new CStagePropEffects({P{46, {90, 0, 350}, {0, 0, -80}, {30, 30, 30}},
                                      P{46, {-82, 0, 350}, {0, 0, 60}, {30, 30, 30}},
                                      P{47, {-250, 0, 167}, {0, 0, 0}, {80, 80, 80}},
                                      P{48, {250, 0, 167}, {0, 0, 0}, {80, 80, 80}},
                                      P{49, {112, 197, 63}, {0, 0, 0}, {15, 15, 15}},
                                      P{49, {0, 197, 180}, {0, 0, 0}, {15, 15, 15}},
                                      P{49, {-120, 197, 65}, {0, 0, 0}, {15, 15, 15}},
                                      P{49, {0, 197, -58}, {0, 0, 0}, {15, 15, 15}}});
    case 14:
        return new CStagePropEffects({P{50, {90, 300, 150}, {0, 0, 0}, {800, 800, 800}},
                                      P{61, {171, -58, 205}, {0, 0, 0}, {40, 40, 40}},
                                      P{61, {-171, -124, 498}, {0, 0, 0}, {40, 40, 40}},
                                      P{61, {-555, -90, 200}, {0, 0, 0}, {40, 40, 40}},
                                      P{61, {54, -41, 1548}, {0, 0, 0}, {40, 40, 40}}});
    case 15: return new CStagePropBookLights(stage);
    // Type 12 lands here too, as does any number outside 0 to 22: no light and no effects.
    default: return new CStageProp;
    }
}
