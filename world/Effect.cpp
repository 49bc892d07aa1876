/*
 * Starts, moves and stops an effect through the shared CEffectSys, which runs the instances. Start
 * and StartAt meet in StartWith, which keeps the instance number it is given; the transform
 * setters store the placement first and then push it with Apply. The token drawn in the
 * constructor goes with these calls and tells the effect system whose instance is meant. Without
 * an effect system the calls change only the handle's own state.
 */
#include "world/Effect.h"

#include "System/GameConfig.h"
#include "world/EffectSys.h"

namespace {

std::uint64_t NextToken()
{
    // The first token given out is 1, so no handle owns token 0.
    static std::uint64_t next = 0;
    return ++next;
}

// Without a configuration every start is allowed, and a condition other than the two options
// counts as no condition.
bool ConditionHolds(std::int32_t condition)
{
    const CGameConfig* config = CGameConfig::GetInstance();
    if (!config)
        return true;
    if (condition == CEffect::kPlayerEffects)
        return config->GetShowPlayerEffects() != 0;
    if (condition == CEffect::kSceneEffects)
        return config->GetShowSceneEffects() != 0;
    return true;
}

} // namespace

CEffect::CEffect() : m_token(NextToken()) {}

CEffect::~CEffect()
{
    // A looping effect would otherwise run on with nobody to stop it.
    if (CEffectSys* effects = CEffectSys::GetInstance())
        effects->StopByOwner(m_token);
}

int CEffect::Start(std::int32_t id, std::int32_t condition, std::int32_t pass, std::int32_t ownCamera,
                   const D3DXMATRIX* view, const D3DXMATRIX* projection)
{
    return StartWith(id, m_position, m_rotation, m_scale, condition, pass, ownCamera, view, projection);
}

int CEffect::StartAt(std::int32_t id, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                     const D3DXVECTOR3& scale, std::int32_t condition, std::int32_t pass, std::int32_t ownCamera,
                     const D3DXMATRIX* view, const D3DXMATRIX* projection)
{
    return StartWith(id, position, rotation, scale, condition, pass, ownCamera, view, projection);
}

int CEffect::StartWith(std::int32_t id, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                       const D3DXVECTOR3& scale, std::int32_t condition, std::int32_t pass, std::int32_t ownCamera,
                       const D3DXMATRIX* view, const D3DXMATRIX* projection)
{
    // An effect that ended by itself leaves its id in the handle, so the same id starts again only
    // after Stop or the start of another effect has changed it.
    if (id == m_id)
        return 0;
    if (!ConditionHolds(condition))
        return 0;
    int started = 0;
    if (id >= 0 && id < kEffectCount) {
        CEffectSys* effects = CEffectSys::GetInstance();
        const std::int32_t instance =
            effects ? effects->CreateInstance(id, position, rotation, scale, m_token, std::uint8_t(pass),
                                              ownCamera != 0, view, projection)
                    : kNone;
        if (instance != kNone) {
            m_id = id;
            m_instance = instance;
            started = 1;
        }
    }
    // Also cleared when no instance was started, but not when one of the two early returns above
    // was taken.
    m_stopped = false;
    return started;
}

void CEffect::Stop()
{
    if (CEffectSys* effects = CEffectSys::GetInstance())
        effects->StopByOwner(m_token);
    // The next Start begins at the origin, unrotated and at scale 1 unless a new transform is set
    // first. The spin is kept.
    m_position = {0, 0, 0};
    m_rotation = {0, 0, 0};
    m_scale = {1, 1, 1};
    // The instance number is left alone on purpose of IsFinished: with kNone there it would answer
    // true right after a stop.
    m_id = kNone;
    m_stopped = true;
}

void CEffect::SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale)
{
    m_position = position;
    // A spinning handle ignores the rotation passed in and turns its own. An angle past 360
    // restarts at 0 and does not keep the rest: 350 plus 20 gives 0, not 10.
    if (m_spinning) {
        for (float* axis : {&m_rotation.x, &m_rotation.y, &m_rotation.z}) {
            // The distance from x gives 0, 1 or 2 and picks the matching spin component, which
            // relies on x, y and z lying side by side.
            const int k = int(axis - &m_rotation.x);
            *axis += (&m_spin.x)[k];
            if (*axis > 360)
                *axis = 0;
        }
    } else {
        m_rotation = rotation;
    }
    m_scale = scale;
    Apply();
}

void CEffect::SetRotation(const D3DXVECTOR3& rotation)
{
    // While spinning, this sets the angle from which the next SetTransform goes on.
    m_rotation = rotation;
    Apply();
}

void CEffect::SetSpin(const D3DXVECTOR3& spin)
{
    m_spin = spin;
    m_spinning = true;
}

void CEffect::Apply()
{
    if (CEffectSys* effects = CEffectSys::GetInstance())
        effects->SetInstanceTransform(m_instance, m_token, m_position, m_rotation, m_scale);
}

bool CEffect::IsFinished() const
{
    if (m_instance == kNone)
        return true;
    if (m_stopped)
        return false;
    const CEffectSys* effects = CEffectSys::GetInstance();
    return !effects || effects->IsInstanceFinished(m_token);
}

void CEffect::ApplyTransform(const RECT& rect)
{
    CEffectSys* effects = CEffectSys::GetInstance();
    // The rectangle is remembered only when the effect system took it, so GetRect gives the last
    // one that was accepted.
    if (effects && effects->SetInstanceViewport(m_instance, m_token, rect))
        m_rect = rect;
}
