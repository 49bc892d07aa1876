/*
 * The camera manager: each frame it advances the current camera (or its
 * built-in default camera) and rebuilds view, projection, view x projection,
 * the camera's world orientation, the view direction and the six frustum
 * planes. It owns the cameras of the stage's main and show lists, loaded from
 * the camera list files in "Datas\Camera.bin", and cycles through them from
 * their end callbacks. List indices wrap within the cameras actually listed,
 * so a count that no longer matches the list never reaches past it; an empty
 * list raises "ChangeCamera error!". Cameras made elsewhere stay their
 * creators'; one must be replaced before it is deleted while current.
 */
#pragma once

#include "System/Camera.h"
#include "System/Singleton.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CCameraMgr : public TSingleton<CCameraMgr> {
public:
    CCameraMgr();
    virtual ~CCameraMgr();

    virtual void Startup();
    virtual void Update();

    void ChangeCamera(CCamera* camera);
    // Where the dancers are: the main cameras look at their path's target
    // moved by this point, so the paths are made around a dancer on the
    // floor at the origin. Other cameras ignore it.
    void SetTargetPoint(const D3DXVECTOR3& point) { m_targetPoint = point; }
    const D3DXVECTOR3& GetTargetPoint() const { return m_targetPoint; }
    CCamera* GetCurrentCamera() const { return m_current; }
    // Fired each time the running main or show camera path reaches its
    // event, before the next camera of the set takes over.
    CCallbackList<CCamera*>& GetEventCallbacks() { return m_events; }
    CCamera& GetDefaultCamera() { return m_defaultCamera; }

    const D3DXMATRIX& GetViewMatrix() const { return m_view; }
    const D3DXMATRIX& GetProjectionMatrix();
    const D3DXMATRIX& GetOrthoMatrix();
    const D3DXMATRIX& GetViewProjMatrix() const { return m_viewProj; }
    const D3DXMATRIX& GetCameraWorld() const { return m_cameraWorld; }
    const D3DXVECTOR3& GetViewDir() const { return m_viewDir; }
    const D3DXPLANE& GetFrustumPlane(int i) const { return m_frustum[i]; }

    // box: x0, y0, z0, x1, y1, z1 (two opposite corners).
    bool IsBoxVisible(const float box[6]) const;

    // The settings the 2D renderer borrows for 3D objects in rectangles.
    float GetFieldOfView() const { return m_fov; }
    float GetDefaultFieldOfView() const { return m_defaultFov; }
    void SetFieldOfView(float fov) { m_fov = fov; }
    void SetAspect(float aspect) { m_aspect = aspect; }
    void SetOrthoSize(float width, float height)
    {
        m_orthoWidth = width;
        m_orthoHeight = height;
    }
    void MarkProjectionsDirty() { m_projectionDirty = m_orthoDirty = true; }

    void LoadCameraSet(int index);
    // The list file of a set, the count and entries read from its bytes;
    // false for a truncated list or a name without its NUL.
    static const char* GetCameraSetFile(int index);
    static bool ReadCameraList(std::span<const std::uint8_t> bytes, std::uint32_t& count,
                               std::vector<std::string>& entries);
    void ClearCameras();
    void StartMainCameras();
    void NextMainCamera(CCamera* ended);
    void SetShowTime(bool flag);
    void StartShowCameras();
    void NextShowCamera(CCamera* ended);
    void StopShowCameras();
    void Reset();

    std::size_t GetMainListSize() const { return m_mainList.size(); }
    std::size_t GetShowListSize() const { return m_showList.size(); }
    CCamera* GetMainCamera(std::size_t i) const { return i < m_mainList.size() ? m_mainList[i].get() : nullptr; }
    CCamera* GetShowCamera(std::size_t i) const { return i < m_showList.size() ? m_showList[i].get() : nullptr; }
    std::uint32_t GetMainCount() const { return m_mainCount; }
    std::uint32_t GetShowCount() const { return m_showCount; }
    std::uint32_t GetMainIndex() const { return m_mainIndex; }
    std::uint32_t GetShowIndex() const { return m_showIndex; }
    bool IsMainRunning() const { return m_mainRunning; }
    bool IsShowTime() const { return m_showTime; }

    static constexpr int kShowSet = 9;
    static constexpr int kCameraSetCount = 38;

private:
    using CameraList = std::vector<std::unique_ptr<CCamera>>;

    // Cameras the index wraps within: the file's count, never past the list.
    static std::uint32_t Wrap(const CameraList& list, std::uint32_t count);
    void SwitchTo(CameraList& list, std::uint32_t index);
    void RebuildProjection();
    bool IsMainCamera(const CCamera* camera) const;

    CCamera* m_current = nullptr;
    CCamera m_defaultCamera;
    float m_defaultFov;
    float m_fov;
    float m_aspect = 4.0f / 3.0f;
    float m_nearPlane = 5.0f;
    float m_orthoWidth = 800.0f;
    float m_orthoHeight = 600.0f;
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_ortho;
    D3DXMATRIX m_viewProj;
    D3DXMATRIX m_cameraWorld;
    D3DXPLANE m_frustum[6];
    D3DXVECTOR3 m_viewDir;
    D3DXVECTOR3 m_targetPoint;
    bool m_projectionDirty = true;
    bool m_orthoDirty = true;
    CameraList m_mainList;
    std::uint32_t m_mainCount = 0;
    std::uint32_t m_mainIndex = 0;
    bool m_mainRunning = false;
    CameraList m_showList;
    std::uint32_t m_showCount = 0;
    std::uint32_t m_showIndex = 0;
    bool m_showTime = false;
    CCallbackList<CCamera*> m_events;
};
