/*
 * Material controllers: per-model values written into a mesh's shared
 * material just before a draw and taken back just after, so one model can
 * wear another texture, scroll its texture coordinates or flip through a
 * picture sequence without the other models of the mesh seeing it. A
 * controller does not own its material; a frame controller does not own its
 * animation list, which belongs to the material that named it.
 */
#pragma once

#include "System/TextureMgrD3D.h"

#include <cstdint>
#include <vector>

struct SMaterial;

class ITexAnim {
public:
    virtual ~ITexAnim();
    virtual std::uint32_t GetKind() const = 0;
};

// A picture sequence; every frame holds one counted texture reference.
class CTexAnimList : public ITexAnim {
public:
    CTexAnimList(std::uint32_t frameTime, bool loop) : m_frameTime(frameTime), m_loop(loop) {}
    ~CTexAnimList() override;
    CTexAnimList(const CTexAnimList&) = delete;
    CTexAnimList& operator=(const CTexAnimList&) = delete;
    std::uint32_t GetKind() const override { return 2; }

    std::vector<TextureHandle> m_frames;
    std::uint32_t m_frameTime;
    bool m_loop;
};

class CTexController {
public:
    explicit CTexController(SMaterial* material) : m_material(material) {}
    virtual ~CTexController();
    virtual void Update() {}
    virtual std::uint32_t GetKind() const = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;

    SMaterial* GetMaterial() const { return m_material; }

protected:
    SMaterial* m_material;
};

class CTexSwapController : public CTexController {
public:
    CTexSwapController(SMaterial* material, TextureHandle texture) : CTexController(material), m_texture(texture) {}
    std::uint32_t GetKind() const override { return 0; }
    void Begin() override;
    void End() override;

    TextureHandle m_texture;
};

// Offsets are this controller's own; the material carries them, and the
// offset flag, only between Begin and End.
class CTexScrollController : public CTexController {
public:
    CTexScrollController(SMaterial* material, float uSpeed, float vSpeed)
        : CTexController(material), m_uSpeed(uSpeed), m_vSpeed(vSpeed) {}
    // Advances by the frame timer's last delta (repeats per second).
    void Update() override;
    // Advances by `elapsedMs`; offsets stay within -16 to 16.
    void Advance(float elapsedMs);
    std::uint32_t GetKind() const override { return 1; }
    void Begin() override;
    void End() override;

    float m_uSpeed, m_vSpeed;
    float m_uOffset = 0, m_vOffset = 0;

private:
    std::uint32_t m_savedFlags = 0;
    float m_savedU = 0, m_savedV = 0;
};

class CTexFrameController : public CTexController {
public:
    CTexFrameController(SMaterial* material, const CTexAnimList* animation);
    std::uint32_t GetKind() const override { return 2; }
    // Shows the current frame, then steps at most one frame, by the frame
    // timer's current time.
    void Begin() override;
    void BeginAt(std::uint32_t nowMs);
    void End() override;

    std::uint32_t m_frame = 0;
    std::int32_t m_lastSwitch = -1;
    TextureHandle m_savedTexture;
    const CTexAnimList* m_animation;
};
