#include "world/BillboardAnim.h"

#include "System/BillboardSet.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"

#include <cstdlib>

CBillboardAnim::~CBillboardAnim() { delete m_set; }

void CBillboardAnim::Create(const std::string& picture, const D3DXVECTOR2& size, float x, float y, float z,
                            float scale, CSceneNode* holder)
{
    delete m_set;
    m_set = nullptr;
    m_parent = nullptr;
    m_frames.clear();
    if (CUIPicMgr* pics = CUIPicMgr::GetInstance())
        pics->GetPic(picture, &m_frames);
    if (m_frames.empty())
        return;
    m_index = 0;
    m_ended = false;

    m_set = CBillboardSet::Create();
    if (holder) {
        m_parent = holder;
        m_set->CreateBillboard({x, y, z}, size.x, size.y);
        m_set->SetObjectPositionXYZ(0, 0, -1);
    } else {
        CRenderQueue* queue = CRenderQueue::GetInstance();
        m_parent = queue ? queue->GetRoot() : nullptr;
        m_set->CreateBillboard({0, 0, 0}, size.x, size.y);
        m_set->SetObjectPositionXYZ(x, y, z);
    }
    m_set->SetTexture(m_frames[0]);
    m_set->m_blendSrc = kBlendSrcAlpha;
    m_set->m_blendDest = kBlendInvSrcAlpha;
    m_set->m_bucket = 2;
    m_set->SetObjectScaleXYZ(scale, scale, scale);
    // A hidden animation is linked when it is shown, so that showing it
    // never links the set twice.
    if (m_parent && m_visible)
        m_parent->AddChild(m_set);
}

void CBillboardAnim::Show()
{
    if (m_set && !m_frames.empty())
        m_set->SetTexture(m_frames[static_cast<std::size_t>(m_index)]);
}

void CBillboardAnim::Advance()
{
    if (m_index + 1 >= static_cast<int>(m_frames.size())) {
        if (!m_loop) {
            // The last frame stays; nothing changes until the loop is set.
            m_ended = true;
            return;
        }
        m_index = 0;
    } else {
        ++m_index;
    }
    Show();
}

void CBillboardAnim::Update(std::uint32_t interval, bool noPause, bool needAllowed)
{
    CFrameTimer* timer = CFrameTimer::GetInstance();
    if (!m_visible || m_frames.empty() || m_ended || !timer)
        return;
    if (m_index != 0) {
        if (CTimer::HasElapsed(*timer, m_stamp, interval, 1))
            Advance();
        return;
    }
    if (m_stamp == 0) {
        m_stamp = timer->GetNow();
        Advance();
        return;
    }
    if (noPause) {
        Advance();
        return;
    }
    if (!CTimer::HasElapsed(*timer, m_stamp, static_cast<std::uint32_t>(m_pause) * 1000u, 1))
        return;
    m_pause = 0;
    if (needAllowed && !m_loopAllowed)
        return;
    m_pause = std::rand() % 8;
    Advance();
}

void CBillboardAnim::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!m_set || !m_parent)
        return;
    if (visible)
        m_parent->AddChild(m_set);
    else if (m_set->GetParent() == m_parent)
        m_parent->RemoveChild(m_set);
}

void CBillboardAnim::SetLoop(bool loop)
{
    m_loop = loop;
    if (loop) {
        m_index = 0;
        m_ended = false;
    }
}

void CBillboardAnim::SetPosition(float x, float y, float z)
{
    if (m_set)
        m_set->SetObjectPositionXYZ(x, y, z);
}

D3DXVECTOR3* CBillboardAnim::GetPosition() { return m_set ? &m_set->m_localPosition : nullptr; }

void CBillboardAnim::SetFrame(TextureHandle frame)
{
    m_frames.assign(1, frame);
    m_index = 0;
    m_ended = false;
    Show();
}
