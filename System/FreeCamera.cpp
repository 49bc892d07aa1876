/*
 * Steers a free-look camera from held keys. UpdateKeys turns the forward vector and the first up
 * key, shifts the first eye key, then rebuilds an orthonormal basis and derives the view matrix
 * and its inverse. Forward and side carry over between updates, so the constructor has to seed
 * them.
 */
#include "System/FreeCamera.h"

#include "System/InputMgrDInput.h"

namespace {

// DirectInput scan codes.
constexpr std::uint32_t kKeyW = 0x11, kKeyS = 0x1F, kKeyA = 0x1E, kKeyD = 0x20;
constexpr std::uint32_t kKeyI = 0x17, kKeyK = 0x25, kKeyJ = 0x24, kKeyL = 0x26;
constexpr float kStep = D3DXToRadian(1.0f / 3.0f);

void Rotate(D3DXVECTOR3& v, const D3DXMATRIX& rotation)
{
    const D3DXVECTOR3 in = v;
    D3DXVec3TransformNormal(&v, &in, &rotation);
}

} // namespace

CFreeCamera::CFreeCamera() : CFreeCamera(D3DXVECTOR3(50, 50, -50), D3DXVECTOR3(0, 0, 0)) {}

// The target must not lie straight above or below the eye, where the cross product with world up
// vanishes. The default eye (50, 50, -50) looking at the origin gives a side of about (0.71, 0,
// 0.71).
CFreeCamera::CFreeCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
{
    InitFixed(eye, target);
    const D3DXVECTOR3 dir = GetTarget() - GetEye();
    D3DXVec3Normalize(&m_forward, &dir);
    const D3DXVECTOR3 worldUp(0, 1, 0);
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &worldUp, &m_forward);
    D3DXVec3Normalize(&m_side, &side);
}

CFreeCamera::~CFreeCamera() = default;

void CFreeCamera::UpdateKeys()
{
    const CInputMgrDInput* input = CInputMgrDInput::GetInstance();
    if (!input)
        return;
    D3DXVECTOR3& up = m_upKeys[0];
    const auto pitch = [&](float angle) {
        D3DXMATRIX r;
        D3DXMatrixRotationAxis(&r, &m_side, angle);
        Rotate(m_forward, r);
        Rotate(up, r);
    };
    const auto yaw = [&](float angle) {
        const D3DXVECTOR3 axis(0, 1, 0);
        D3DXMATRIX r;
        D3DXMatrixRotationAxis(&r, &axis, angle);
        Rotate(m_forward, r);
        Rotate(up, r);
    };
    // In this left-handed space a positive pitch tips forward downwards and a positive yaw turns
    // it towards the side vector.
    if (input->IsKeyDown(kKeyI))
        pitch(kStep);
    if (input->IsKeyDown(kKeyK))
        pitch(-kStep);
    if (input->IsKeyDown(kKeyL))
        yaw(kStep);
    if (input->IsKeyDown(kKeyJ))
        yaw(-kStep);

    D3DXVECTOR4& eye = m_eyeKeys[0];
    const auto move = [&eye](const D3DXVECTOR3& by) {
        eye.x += by.x;
        eye.y += by.y;
        eye.z += by.z;
    };
    if (input->IsKeyDown(kKeyW))
        move(m_forward);
    if (input->IsKeyDown(kKeyS))
        move(-m_forward);
    if (input->IsKeyDown(kKeyA))
        move(-m_side);
    if (input->IsKeyDown(kKeyD))
        move(m_side);

    // Forward is kept, while side and then up are rebuilt around it, so rounding from repeated
    // small rotations cannot skew the view.
    const D3DXVECTOR3 forward = m_forward;
    D3DXVec3Normalize(&m_forward, &forward);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &up, &m_forward);
    D3DXVec3Normalize(&m_side, &cross);
    D3DXVec3Cross(&cross, &m_forward, &m_side);
    D3DXVec3Normalize(&up, &cross);

    const D3DXVECTOR3 position(eye.x, eye.y, eye.z);
    const D3DXVECTOR3 ahead = position + m_forward;
    D3DXMatrixLookAtLH(&m_view, &position, &ahead, &up);
    if (!D3DXMatrixInverse(&m_inverseView, nullptr, &m_view))
        D3DXMatrixIdentity(&m_inverseView);
    m_viewDir = m_forward;
}
