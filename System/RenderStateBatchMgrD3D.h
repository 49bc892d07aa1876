/*
 * Recorded state blocks and the per-drawable render settings. A block saves,
 * restores or imposes a group of device states in one call; its recorder can
 * record it again after a device reset. The manager owns every block it made
 * and a default block that holds the default state set (recorded by the
 * render system) and serves as a save-and-restore slot for that set. A block
 * that has no recorded states yet does nothing on Capture or Apply.
 */
#pragma once

#include "System/Singleton.h"
#include "platform/D3D9Device.h"

#include <cstdint>
#include <list>
#include <memory>

class CRenderStateBlock;

class IRenderStateRecorder {
public:
    virtual ~IRenderStateRecorder() = default;
    // Begins recording the block, sets its states, ends recording.
    virtual void RecordStates(CRenderStateBlock* block) = 0;
};

class CRenderStateBlock {
public:
    CRenderStateBlock() = default;
    CRenderStateBlock(const CRenderStateBlock&) = delete;
    CRenderStateBlock& operator=(const CRenderStateBlock&) = delete;
    virtual ~CRenderStateBlock();
    virtual void BeginBlock() = 0;
    virtual void EndBlock() = 0;
    virtual void Capture() = 0;
    virtual void Apply() = 0;
};

class CRenderStateBlockD3D : public CRenderStateBlock {
public:
    CRenderStateBlockD3D(IRenderStateRecorder* recorder, platform::D3D9Device* device)
        : m_recorder(recorder), m_device(device) {}
    ~CRenderStateBlockD3D() override;
    void BeginBlock() override;
    void EndBlock() override;
    void Capture() override;
    void Apply() override;

    IRenderStateRecorder* GetRecorder() const { return m_recorder; }
    bool IsRecorded() const { return m_block != nullptr; }
    void ReleaseD3D() { m_block.reset(); }

private:
    IRenderStateRecorder* m_recorder;
    platform::D3D9Device* m_device;
    std::unique_ptr<platform::D3D9StateBlock> m_block;
};

class CRenderStateBatchMgr : public TSingleton<CRenderStateBatchMgr> {
public:
    virtual CRenderStateBlock* CreateBlockObject(IRenderStateRecorder* recorder) = 0;
    virtual ~CRenderStateBatchMgr();
    virtual void Init() = 0;
    virtual void ReleaseDefaultBlock() = 0;
    virtual CRenderStateBlock* CreateBlock(IRenderStateRecorder* recorder) = 0;
    virtual void Unregister(CRenderStateBlock* block) = 0;
    virtual CRenderStateBlock* GetDefaultBlock() = 0;
};

class CRenderStateBatchMgrD3D : public CRenderStateBatchMgr, public IRenderStateRecorder {
public:
    CRenderStateBatchMgrD3D() = default;
    CRenderStateBlock* CreateBlockObject(IRenderStateRecorder* recorder) override;
    ~CRenderStateBatchMgrD3D() override;
    void Init() override;
    void ReleaseDefaultBlock() override;
    CRenderStateBlock* CreateBlock(IRenderStateRecorder* recorder) override;
    void Unregister(CRenderStateBlock* block) override;
    CRenderStateBlock* GetDefaultBlock() override { return m_defaultBlock; }
    void RecordStates(CRenderStateBlock* block) override;
    void OnLostDevice();
    void OnResetDevice();
    std::size_t BlockCount() const { return m_blocks.size(); }
    bool IsListed(const CRenderStateBlock* block) const;

private:
    std::list<CRenderStateBlock*> m_blocks;
    platform::D3D9Device* m_device = nullptr;
    CRenderStateBlock* m_defaultBlock = nullptr;
};

// The render settings every 3D drawable carries and applies before it draws.
class CRenderState {
public:
    virtual ~CRenderState();
    virtual void Draw() = 0;

    void SetDepthBias(std::uint32_t value) { m_depthBias = value; }
    // Blend, depth bias, depth, lighting, alpha test and cull, in that order.
    void Apply() const;

    bool m_visible = true;
    bool m_lighting = true;
    bool m_depthTest = true;
    bool m_depthWrite = true;
    std::int32_t m_bucket = 0;
    std::int32_t m_blendSrc = 1;
    std::int32_t m_blendDest = 0;
    std::uint32_t m_depthBias = 0;
    std::int32_t m_alphaCompare = 1;
    std::uint32_t m_alphaRef = 0;
    std::int32_t m_cull = 2;
    float m_distance = 0;
};
