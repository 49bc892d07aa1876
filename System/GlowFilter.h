/*
 * The glow of the 3D scene: the frame is copied into a small render target,
 * blurred horizontally and vertically with 3, 5 or 7 weighted taps (one or
 * two texture stages per draw, as the device allows) and laid back over the
 * frame, stretched and tinted. It draws only while active (song play) and
 * enabled (the player's option), and only when its render targets, blocks
 * and buffer were all made; otherwise the frame is not touched. The
 * render-target restores it cannot make are logged, never fatal.
 */
#pragma once

#include "System/RenderStateBatchMgrD3D.h"
#include "System/TextureMgrD3D.h"

#include <cstdint>
#include <vector>

class CHwVtxBufferD3D;

class CGlowFilter : public IRenderStateRecorder {
public:
    struct STap {
        float u, v;
    };

    CGlowFilter(std::uint32_t size, std::uint32_t taps);
    CGlowFilter(const CGlowFilter&) = delete;
    CGlowFilter& operator=(const CGlowFilter&) = delete;
    ~CGlowFilter() override;

    static CGlowFilter* GetInstance() { return s_instance; }

    void PostProcess();
    void Blur();
    void BlurPass(TextureHandle source, TextureHandle target, std::uint32_t stages, std::uint32_t taps,
                  const std::vector<STap>& offsets);
    void BuildTaps(std::uint32_t taps, std::uint32_t size);
    void CreateStateBlocks();
    void RecordStates(CRenderStateBlock* block) override;

    void SetActive(bool on) { m_active = on; }
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsActive() const { return m_active; }
    bool IsEnabled() const { return m_enabled; }
    bool IsReady() const { return m_ready; }
    std::uint32_t GetTapCount() const { return m_taps; }
    std::uint32_t GetStageCount() const { return m_stages; }
    const std::vector<STap>& GetHorizontalTaps() const { return m_horizontal; }
    const std::vector<STap>& GetVerticalTaps() const { return m_vertical; }
    TextureHandle GetTextureA() const { return m_textureA; }
    TextureHandle GetTextureB() const { return m_textureB; }
    CRenderStateBlock* GetBlurBlock() const { return m_blurBlock; }
    CRenderStateBlock* GetSaveBlock() const { return m_saveBlock; }

    // Weights out of 255 of a tap count (3, 5 or 7; others use the row of 3).
    static const std::uint8_t* Weights(std::uint32_t taps);

private:
    bool m_active = false;
    bool m_enabled = true;
    bool m_ready = false;
    TextureHandle m_textureA = 0;
    TextureHandle m_textureB = 0;
    std::uint32_t m_size;
    std::uint32_t m_taps;
    std::uint32_t m_stages = 1;
    std::uint32_t m_glowColour = 0x60808080;
    std::uint32_t m_backWidth = 0;
    std::uint32_t m_backHeight = 0;
    // Made by the state-block manager, which lists them so that they are
    // recorded again after a device reset; the filter deletes them, unless
    // the manager has gone first and taken them with it.
    CRenderStateBlock* m_blurBlock = nullptr;
    CRenderStateBlock* m_saveBlock = nullptr;
    std::vector<STap> m_horizontal;
    std::vector<STap> m_vertical;
    CHwVtxBufferD3D* m_twoStageBuffer = nullptr;

    static inline CGlowFilter* s_instance = nullptr;
};
