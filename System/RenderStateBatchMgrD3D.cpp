/*
 * Wraps device state blocks in objects that outlast a device reset, and sends a drawable's own
 * settings to the render system. OnLostDevice drops the device objects but keeps the wrappers
 * listed, so pointers to them stay good; OnResetDevice then has each recorder fill its block
 * again. A wrapper takes itself off the manager's list when it is deleted.
 */
#include "System/RenderStateBatchMgrD3D.h"

#include "System/QelException.h"
#include "System/RenderSysD3D.h"

#include <algorithm>
#include <vector>

CRenderStateBlock::~CRenderStateBlock()
{
    // The derived part is already destroyed here, so Unregister may compare the pointer but not
    // use the block.
    if (auto* mgr = CRenderStateBatchMgr::GetInstance())
        mgr->Unregister(this);
}

CRenderStateBlockD3D::~CRenderStateBlockD3D() { m_block.reset(); }

void CRenderStateBlockD3D::BeginBlock()
{
    // A missing device counts as a failed call and throws, unlike Capture and Apply, which return
    // quietly when nothing is recorded.
    const D3DRESULT r = m_device ? m_device->BeginStateBlock() : D3DERR_INVALIDCALL;
    if (Failed(r))
        THROW_ERROR("Can't begin state block\n%s", D3DErrorText(r).c_str());
}

void CRenderStateBlockD3D::EndBlock()
{
    const D3DRESULT r = m_device ? m_device->EndStateBlock(m_block) : D3DERR_INVALIDCALL;
    if (Failed(r))
        THROW_ERROR("Can't end state block\n%s", D3DErrorText(r).c_str());
}

void CRenderStateBlockD3D::Capture()
{
    if (!m_block)
        return;
    const D3DRESULT r = m_block->Capture();
    if (Failed(r))
        THROW_ERROR("Can't Capture state block\n%s", D3DErrorText(r).c_str());
}

void CRenderStateBlockD3D::Apply()
{
    if (!m_block)
        return;
    const D3DRESULT r = m_block->Apply();
    if (Failed(r))
        THROW_ERROR("Can't apply state block\n%s", D3DErrorText(r).c_str());
}

CRenderStateBatchMgr::~CRenderStateBatchMgr() = default;

CRenderStateBlock* CRenderStateBatchMgrD3D::CreateBlockObject(IRenderStateRecorder* recorder)
{
    return new CRenderStateBlockD3D(recorder, m_device);
}

CRenderStateBatchMgrD3D::~CRenderStateBatchMgrD3D()
{
    // Each delete calls back into Unregister, which erases from m_blocks, so the loop needs a copy
    // to keep its iterators valid.
    const std::vector<CRenderStateBlock*> blocks(m_blocks.begin(), m_blocks.end());
    for (CRenderStateBlock* b : blocks)
        delete b;
    m_blocks.clear();
    m_defaultBlock = nullptr;
}

void CRenderStateBatchMgrD3D::Init()
{
    // The device must be fetched first: a block takes the pointer when it is made and keeps it.
    if (auto* render = CRenderSysD3D::GetInstance())
        m_device = render->GetDevice();
    m_defaultBlock = CreateBlock(this);
}

void CRenderStateBatchMgrD3D::ReleaseDefaultBlock()
{
    delete m_defaultBlock;
    m_defaultBlock = nullptr;
}

CRenderStateBlock* CRenderStateBatchMgrD3D::CreateBlock(IRenderStateRecorder* recorder)
{
    CRenderStateBlock* b = CreateBlockObject(recorder);
    m_blocks.push_back(b);
    return b;
}

void CRenderStateBatchMgrD3D::Unregister(CRenderStateBlock* block)
{
    // A block that is not listed is ignored.
    const auto it = std::find(m_blocks.begin(), m_blocks.end(), block);
    if (it != m_blocks.end())
        m_blocks.erase(it);
    if (block == m_defaultBlock)
        m_defaultBlock = nullptr;
}

bool CRenderStateBatchMgrD3D::IsListed(const CRenderStateBlock* block) const
{
    return std::find(m_blocks.begin(), m_blocks.end(), block) != m_blocks.end();
}

void CRenderStateBatchMgrD3D::RecordStates(CRenderStateBlock*)
{
    if (auto* render = CRenderSysD3D::GetInstance())
        render->SetDefaultStates();
}

void CRenderStateBatchMgrD3D::OnLostDevice()
{
    // Direct3D 9 cannot reset a device while state blocks exist. The cast relies on
    // CreateBlockObject making only CRenderStateBlockD3D.
    for (CRenderStateBlock* b : m_blocks)
        static_cast<CRenderStateBlockD3D*>(b)->ReleaseD3D();
}

void CRenderStateBatchMgrD3D::OnResetDevice()
{
    // The copy lets a recorder create blocks meanwhile, but it must not delete one still to be
    // visited. A block without a recorder stays empty.
    const std::vector<CRenderStateBlock*> blocks(m_blocks.begin(), m_blocks.end());
    for (CRenderStateBlock* b : blocks)
        if (IRenderStateRecorder* recorder = static_cast<CRenderStateBlockD3D*>(b)->GetRecorder())
            recorder->RecordStates(b);
}

CRenderState::~CRenderState() = default;

void CRenderState::Apply() const
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!render)
        return;
    // Every setting is sent each time, so none carries over from the drawable before.
    render->SetBlend(m_blendSrc, m_blendDest);
    render->SetDepthBias(m_depthBias);
    render->SetDepth(m_depthTest, m_depthWrite);
    render->SetLighting(m_lighting);
    render->SetAlphaTest(m_alphaCompare, m_alphaRef);
    render->SetCullMode(m_cull);
}
