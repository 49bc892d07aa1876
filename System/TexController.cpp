/*
 * Lends a mesh's shared material a model's own texture, scroll offsets or animation frame for one
 * draw. Begin writes the value into the material and End puts the earlier one back, so the calls
 * pair up around each draw. Scroll offsets move in Update, while animation frames step in BeginAt
 * as they are drawn.
 */
#include "System/TexController.h"

#include "System/Mesh.h"
#include "System/Timer.h"

#include <utility>

ITexAnim::~ITexAnim() = default;

CTexAnimList::~CTexAnimList()
{
    if (CTextureMgr* const textures = CTextureMgr::GetInstance())
        for (const TextureHandle frame : m_frames)
            textures->Release(frame);
}

CTexController::~CTexController() = default;

// The swap parks the mesh's texture in m_texture, so the same swap in End restores both.
void CTexSwapController::Begin() { std::swap(m_material->texture, m_texture); }

void CTexSwapController::End() { std::swap(m_material->texture, m_texture); }

void CTexScrollController::Update()
{
    const CFrameTimer* const timer = CFrameTimer::GetInstance();
    Advance(timer ? static_cast<float>(timer->GetDelta()) : 0.0f);
}

void CTexScrollController::Advance(float d)
{
    const auto step = [d](float& offset, float speed) {
        offset += speed * d * 0.001f;
        // Whole repeats are taken off, so the picture does not jump: 16.25 becomes 0.25.
        if (offset > 16)
            offset -= 16;
        else if (offset < -16)
            offset += 16;
    };
    step(m_uOffset, m_uSpeed);
    step(m_vOffset, m_vSpeed);
}

void CTexScrollController::Begin()
{
    m_savedFlags = m_material->flags;
    m_savedU = m_material->uOffset;
    m_savedV = m_material->vOffset;
    m_material->flags |= kMaterialUVOffset;
    m_material->uOffset = m_uOffset;
    m_material->vOffset = m_vOffset;
}

void CTexScrollController::End()
{
    // Only the offset bit is restored; other flags changed during the draw stay.
    m_material->flags = (m_material->flags & ~kMaterialUVOffset) | (m_savedFlags & kMaterialUVOffset);
    m_material->uOffset = m_savedU;
    m_material->vOffset = m_savedV;
}

CTexFrameController::CTexFrameController(SMaterial* material, const CTexAnimList* animation)
    : CTexController(material), m_savedTexture(material->texture), m_animation(animation)
{
}

void CTexFrameController::Begin()
{
    const CFrameTimer* const timer = CFrameTimer::GetInstance();
    BeginAt(timer ? timer->GetNow() : 0);
}

void CTexFrameController::BeginAt(std::uint32_t nowMs)
{
    if (!m_animation || m_animation->m_frames.empty())
        return;
    const std::uint32_t count = static_cast<std::uint32_t>(m_animation->m_frames.size());
    if (m_frame >= count)
        m_frame = count - 1;  // pointed at a shorter list
    // The frame is shown before it steps: with a frame time of 100 and a start at 1000, a draw at
    // 1100 still shows frame 0 and the next one frame 1.
    m_material->texture = m_animation->m_frames[m_frame];
    if (m_lastSwitch == -1) {
        m_lastSwitch = static_cast<std::int32_t>(nowMs);
        return;
    }
    // Unsigned, so the millisecond clock may wrap.
    if (nowMs - static_cast<std::uint32_t>(m_lastSwitch) >= m_animation->m_frameTime) {
        m_lastSwitch = static_cast<std::int32_t>(nowMs);
        if (++m_frame >= count)
            m_frame = m_animation->m_loop ? 0 : count - 1;
    }
}

void CTexFrameController::End() { m_material->texture = m_savedTexture; }
