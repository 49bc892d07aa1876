/*
 * The handle of one running 3D effect. A handle starts, places and stops
 * the instance it started; every such call reaches the instance only while
 * the handle's token still owns it, so a handle whose instance ended and
 * was given to another does nothing to it. A start that finds no free
 * instance leaves the handle idle, so a later start of the same effect is
 * tried again. Destroying a handle stops its effect. Ids outside 0 to 74
 * start nothing. Handles are not copied: each one is an owner of its own.
 */
#pragma once

#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"

#include <cstdint>

class CEffect {
public:
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int32_t kEffectCount = 75;
    // Start conditions: the player's effects option, the scene's, or none.
    static constexpr std::int32_t kPlayerEffects = 0;
    static constexpr std::int32_t kSceneEffects = 1;
    static constexpr std::int32_t kAlways = 2;

    CEffect();
    virtual ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Non-zero when an instance was started; nothing happens when this id
    // already shows. The effect is placed at the handle's transform and,
    // with its own camera, drawn with the given view and projection.
    virtual int Start(std::int32_t id, std::int32_t condition, std::int32_t pass = 0, std::int32_t ownCamera = 0,
                      const D3DXMATRIX* view = nullptr, const D3DXMATRIX* projection = nullptr);
    int Start(std::int32_t id, std::int32_t condition, std::int32_t pass, std::int32_t ownCamera,
              const D3DXMATRIX& view, const D3DXMATRIX& projection)
    {
        return Start(id, condition, pass, ownCamera, &view, &projection);
    }
    // The same at the given transform; the handle's own is not changed.
    int StartAt(std::int32_t id, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale,
                std::int32_t condition, std::int32_t pass = 0, std::int32_t ownCamera = 0,
                const D3DXMATRIX* view = nullptr, const D3DXMATRIX* projection = nullptr);
    virtual void Stop();
    virtual void SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale);
    void SetRotation(const D3DXVECTOR3& rotation);
    // Degrees added to the rotation at every SetTransform from now on.
    void SetSpin(const D3DXVECTOR3& spin);
    // True for a handle never started and for one whose elements all died;
    // false right after a stop.
    bool IsFinished() const;
    virtual void ApplyTransform(const RECT& rect);

    std::int32_t GetId() const { return m_id; }
    std::int32_t GetInstanceId() const { return m_instance; }
    std::uint64_t GetToken() const { return m_token; }
    bool IsStopped() const { return m_stopped; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXVECTOR3& GetRotation() const { return m_rotation; }
    const D3DXVECTOR3& GetScale() const { return m_scale; }
    const RECT& GetRect() const { return m_rect; }

private:
    int StartWith(std::int32_t id, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                  const D3DXVECTOR3& scale, std::int32_t condition, std::int32_t pass, std::int32_t ownCamera,
                  const D3DXMATRIX* view, const D3DXMATRIX* projection);
    void Apply();

    std::uint64_t m_token;
    std::int32_t m_id = kNone;
    std::int32_t m_instance = kNone;
    D3DXVECTOR3 m_position{0, 0, 0};
    D3DXVECTOR3 m_rotation{0, 0, 0};
    D3DXVECTOR3 m_scale{1, 1, 1};
    D3DXVECTOR3 m_spin{0, 0, 0};
    bool m_spinning = false;
    bool m_stopped = false;
    RECT m_rect;
};
