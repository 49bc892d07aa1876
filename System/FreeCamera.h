/*
 * The developer viewers' free-look camera: I/K pitch, J/L yaw (a third of a
 * degree per update), W/S/A/D move the eye one unit along the forward and side
 * directions; the target key stays where it is. Keys come from the input
 * manager; without one the camera does not move.
 */
#pragma once

#include "System/Camera.h"

class CFreeCamera : public CCamera {
public:
    CFreeCamera();
    // Starts at another place, looking at `target`.
    CFreeCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target);
    ~CFreeCamera() override;

    void Update() override { UpdateKeys(); }
    void UpdateKeys();

    const D3DXVECTOR3& GetForward() const { return m_forward; }
    const D3DXVECTOR3& GetSide() const { return m_side; }

private:
    D3DXVECTOR3 m_forward;
    D3DXVECTOR3 m_side;
};
