/*
 * A camera: a path of eye, up and target keys played at a fixed key rate
 * against the frame timer, or a still camera that lasts its file's duration.
 * Path files are read field by field; a truncated file, key counts beyond the
 * data or a path with nothing to play raise the engine error, and a file of
 * an unknown version leaves a camera without keys, which ends at its first
 * update and is shown through the manager's default camera. The end
 * callbacks run when the path ends; they may make another camera current but
 * must not delete this one.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CCamera {
public:
    // A camera without keys.
    CCamera() = default;
    // From a camera list entry "file:mode": the file is read through the
    // resource files in the current archive folder.
    explicit CCamera(const std::string& entry);
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;
    virtual ~CCamera();

    virtual void Update();

    // False (and the camera left without keys) for a malformed path file; a
    // file of an unknown version is not malformed.
    bool ReadPath(std::span<const std::uint8_t> bytes);

    void InitFixed(const D3DXVECTOR3& eye, const D3DXVECTOR3& target);
    void Restart();

    // The current eye key moved by the offset.
    D3DXVECTOR3 GetEye() const;
    D3DXVECTOR3 GetTarget() const;
    void SetOffset(const D3DXVECTOR3& offset) { m_offset = offset; }
    const D3DXVECTOR3& GetOffset() const { return m_offset; }
    // Moves the first eye and target keys, leaving every other key, the key
    // index and the timing as they are. A camera without keys is unchanged.
    void SetFirstKeys(const D3DXVECTOR3& eye, const D3DXVECTOR3& target);
    // Key 0 when still, else the current key.
    D3DXVECTOR3 GetUp() const;
    bool HasKeys() const { return !m_eyeKeys.empty(); }

    std::uint32_t GetKeyIndex() const { return m_keyIndex; }
    std::uint32_t GetKeyCount() const { return m_keyCount; }
    float GetKeyRate() const { return m_keyRate; }
    std::uint32_t GetDuration() const { return m_duration; }
    // Milliseconds from a restart to the end of the path (a still camera's
    // duration); 0 for a camera without keys.
    std::uint32_t GetPathLength() const;
    bool IsStill() const { return m_still; }
    bool IsEyeFixed() const { return m_eyeFixed; }
    bool IsTargetFixed() const { return m_targetFixed; }
    std::uint8_t GetListMode() const { return m_listMode; }
    const D3DXMATRIX& GetOwnView() const { return m_view; }
    const D3DXMATRIX& GetOwnInverseView() const { return m_inverseView; }
    const D3DXVECTOR3& GetOwnViewDir() const { return m_viewDir; }

    CCallbackList<CCamera*>& GetEndCallbacks() { return m_endCallbacks; }

    // The file name and list mode of an entry "file:mode" (mode 1 when the
    // entry gives none).
    static void ParseListEntry(const std::string& entry, std::string& file, std::uint8_t& mode);

protected:
    void BuildOwnView();
    void ClearKeys();

    bool m_eyeFixed = false;
    bool m_targetFixed = false;
    std::uint8_t m_listMode = 1;
    bool m_still = false;
    std::uint32_t m_keyCount = 0;
    // x, y, z and an unused fourth value per eye and target key.
    std::vector<D3DXVECTOR4> m_eyeKeys;
    std::vector<D3DXVECTOR3> m_upKeys;
    std::vector<D3DXVECTOR4> m_targetKeys;
    std::uint32_t m_keyIndex = 0;
    D3DXMATRIX m_view;
    D3DXMATRIX m_inverseView;
    D3DXVECTOR3 m_viewDir;
    float m_keyRate = 0.2f;
    std::uint32_t m_startTime = 0;
    std::uint32_t m_duration = 0;
    D3DXVECTOR3 m_offset;
    CCallbackList<CCamera*> m_endCallbacks;
};
