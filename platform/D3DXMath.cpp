/*
 * Implements matrix, vector, quaternion and plane arithmetic for a left-handed space with row
 * vectors, so translation sits in the bottom row and a product a * b applies a first. Functions
 * with an out parameter store the result there and return the same pointer, which lets calls nest;
 * D3DXMatrixInverse alone can return null instead. Each result is complete in a local or a
 * temporary before it is stored, so out may point at an input. The larger builders rest on the
 * small ones: the axis rotations and the look-at matrix use the vector helpers, and slerp uses the
 * quaternion dot product. No state is kept between calls, and angles are in radians.
 */
#include "platform/D3DXMath.h"

#include <cmath>

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
    : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}}
{
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& o) const
{
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &o);
    return r;
}

// The value comes wholly from D3DXMATRIX's default constructor, so changing that default changes
// this function as well.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX();
    return out;
}

// Order matters: scaling by 2 and then translating by 5 takes x to 2x + 5, while the swapped
// product gives 2x + 10. The sum goes into r because writing straight to out would destroy
// elements still to be read when out is a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

// Without the local r, transposing in place would overwrite m[0][1] before it is read for m[1][0].
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {

// Cofactor expansion on 2x2 sub-determinants of the top and bottom halves.
bool Invert(const float (&a)[4][4], float (&inv)[4][4], float& det)
{
    // s0 to s5 are the determinants of rows 0 and 1 over the column pairs 01, 02, 03, 12, 13 and
    // 23; c0 to c5 are the same for rows 2 and 3. Sharing these twelve products serves both the
    // determinant and all sixteen cofactors.
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Each s is paired with the c of the two remaining columns, so the indices add up to 5. For
    // the identity only s0 and c5 are non-zero, giving 1. det is set before the singular exit
    // because callers read it even then.
    det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero is rejected, and inv is then left unwritten. A nearly singular matrix
    // passes and yields very large elements.
    if (det == 0.0f)
        return false;
    const float k = 1.0f / det;
    // This is the transposed cofactor matrix over the determinant. Columns 0 and 1 of the result
    // use the c terms, since dropping a top row leaves both bottom rows intact; columns 2 and 3
    // use the s terms for the mirrored reason.
    inv[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    inv[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    inv[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    inv[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    inv[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    inv[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    inv[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    inv[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    inv[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    inv[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    inv[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    inv[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    inv[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    inv[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    inv[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    inv[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    return true;
}

} // namespace

// For a singular matrix it returns null and leaves out untouched, yet still stores the zero
// determinant if asked, so callers must check the return value before using out.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    float inv[4][4];
    float det = 0;
    const bool ok = Invert(m->m, inv, det);
    if (determinant)
        *determinant = det;
    if (!ok)
        return nullptr;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = inv[i][j];
    return out;
}

// Runs the whole inversion and keeps only det, which Invert fills in even when it reports failure.
float D3DXMatrixDeterminant(const D3DXMATRIX* m)
{
    float inv[4][4];
    float det = 0;
    Invert(m->m, inv, det);
    return det;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz)
{
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// A positive angle turns +y towards +z: at 90 degrees row 1 becomes (0, 0, 1). By the same rule
// D3DXMatrixRotationY turns +z towards +x, and D3DXMatrixRotationZ turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// The axis may have any non-zero length, as it is normalized first. With axis (0, 0, 1) the terms
// reduce to the matrix of D3DXMatrixRotationZ, which is a handy check on the signs.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                      t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                      t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0, 0, 0, 0, 1);
    return out;
}

// Expects a unit quaternion; other lengths distort the result. For (0, 0, 0.7071, 0.7071) the
// first row is (0, 1, 0), a 90 degree turn about z. A quaternion and its negation give the same
// matrix, since each term multiplies two components.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
    return out;
}

// The rotations apply in the reverse of the parameter order: roll about z, then pitch about x,
// then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

// Builds the inverse of the camera's placement: the axes fill the columns, and the bottom row
// moves eye to the origin. With eye (0, 0, -5) looking at the origin, zaxis is (0, 0, 1) and the
// last entry is 5, so the origin lands 5 units ahead. eye and at must differ, and up must not be
// parallel to the view direction, or no axes can be formed.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    D3DXVECTOR3 zaxis = *at - *eye;
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVECTOR3 xaxis;
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVECTOR3 yaxis;
    // Needs no normalizing, being the cross product of two perpendicular unit vectors. Swapping
    // the operands here or for xaxis would mirror the view.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1);
    return out;
}

// w and h measure the view volume at the near plane. The 1 in the third row copies view z into w,
// so the later divide gives perspective and maps zn to 0 and zf to 1. With zn 1 and zf 5, depth is
// (1.25 * z - 1.25) / z: 0 at z = 1 and 1 at z = 5. zn and zf must differ.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf)
{
    *out = D3DXMATRIX(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf),
                      0);
    return out;
}

// fovY is the full vertical angle: 90 degrees gives yScale 1, and an aspect of 4/3 then gives
// xScale 0.75. The depth terms equal those of D3DXMatrixPerspectiveLH.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf)
{
    const float yScale = 1.0f / std::tan(fovY / 2);
    const float xScale = yScale / aspect;
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf)
{
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// Maps l to -1 and r to 1. With l 0 and r 800 the scale is 0.0025 and the offset -1. Passing b 600
// and t 0 makes y run downwards, as in screen coordinates: 0 goes to 1 and 600 to -1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf)
{
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    return out;
}

float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return D3DXVec3Dot(v, v); }
float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }

// The exact-zero test avoids a division by zero and gives a default D3DXVECTOR3 instead.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const float len = D3DXVec3Length(v);
    *out = len == 0.0f ? D3DXVECTOR3() : *v * (1.0f / len);
    return out;
}

// s is not clamped, so values outside 0 to 1 extrapolate past a or b.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s)
{
    *out = *a + (*b - *a) * s;
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    const float in[4] = {v->x, v->y, v->z, v->w};
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = in[0] * m->m[0][j] + in[1] * m->m[1][j] + in[2] * m->m[2][j] + in[3] * m->m[3][j];
    *out = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
    return out;
}

// Taking w as 1 lets the translation row act. The result keeps its w undivided, unlike
// D3DXVec3TransformCoord.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const D3DXVECTOR4 in(v->x, v->y, v->z, 1);
    return D3DXVec4Transform(out, &in, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    // Dividing by w finishes a projection and changes nothing for affine matrices, where w is 1. A
    // w of zero leaves the coordinates undivided.
    const float k = r.w == 0.0f ? 1.0f : 1.0f / r.w;
    *out = D3DXVECTOR3(r.x * k, r.y * k, r.z * k);
    return out;
}

// Taking w as 0 cancels the translation row, as directions need. The result is not renormalized: a
// matrix that scales by 2 doubles its length.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const D3DXVECTOR4 in(v->x, v->y, v->z, 0);
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &in, m);
    *out = D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out)
{
    *out = D3DXQUATERNION();
    return out;
}

// The reversed product makes this agree with matrix multiplication: the result rotates by a first
// and then by b.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    // Hamilton product b * a.
    *out = D3DXQUATERNION(b->w * a->x + b->x * a->w + b->y * a->z - b->z * a->y,
                          b->w * a->y - b->x * a->z + b->y * a->w + b->z * a->x,
                          b->w * a->z + b->x * a->y - b->y * a->x + b->z * a->w,
                          b->w * a->w - b->x * a->x - b->y * a->y - b->z * a->z);
    return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// A zero quaternion comes back as all zeros, which is not a rotation.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    const float len = std::sqrt(D3DXQuaternionDot(q, q));
    if (len == 0.0f) {
        *out = D3DXQUATERNION(0, 0, 0, 0);
        return out;
    }
    *out = D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
    return out;
}

// This equals the inverse rotation only for a unit quaternion.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

// Uses half the angle, so 90 degrees about z gives (0, 0, 0.7071, 0.7071).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const float s = std::sin(angle / 2);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle / 2));
    return out;
}

// The product of the three half-angle rotations written out, in the same roll, pitch, yaw order as
// D3DXMatrixRotationYawPitchRoll.
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll)
{
    const float cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
    const float cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    const float cr = std::cos(roll / 2), sr = std::sin(roll / 2);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

// Expects a pure rotation without scale in the upper 3x3 part. The branches pick a component that
// is well away from zero to divide by. A half turn about z has the diagonal (-1, -1, 1) and trace
// -1, so the last branch runs with s = 4 and gives z = 1, w = 0.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    const auto& a = m->m;
    const float trace = a[0][0] + a[1][1] + a[2][2];
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = D3DXQUATERNION((a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s, s / 4);
    } else if (a[0][0] > a[1][1] && a[0][0] > a[2][2]) {
        const float s = std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]) * 2;
        q = D3DXQUATERNION(s / 4, (a[0][1] + a[1][0]) / s, (a[2][0] + a[0][2]) / s, (a[1][2] - a[2][1]) / s);
    } else if (a[1][1] > a[2][2]) {
        const float s = std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]) * 2;
        q = D3DXQUATERNION((a[0][1] + a[1][0]) / s, s / 4, (a[1][2] + a[2][1]) / s, (a[2][0] - a[0][2]) / s);
    } else {
        const float s = std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]) * 2;
        q = D3DXQUATERNION((a[2][0] + a[0][2]) / s, (a[1][2] + a[2][1]) / s, s / 4, (a[0][1] - a[1][0]) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t)
{
    float dot = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    // q and -q are the same rotation, so a negative dot means the shorter way round is to -b; the
    // sign is put back on b's weight at the end.
    if (dot < 0.0f) {
        sign = -1.0f;
        dot = -dot;
    }
    float wa = 1.0f - t, wb = t;
    // Close to parallel, sin(theta) nears zero, so the linear weights stay in use. This also keeps
    // a dot rounded above 1 away from acos. At dot 0 and t 0.5 both weights are 0.7071.
    if (1.0f - dot > 0.001f) {
        const float theta = std::acos(dot);
        const float s = std::sin(theta);
        wa = std::sin(theta * (1.0f - t)) / s;
        wb = std::sin(theta * t) / s;
    }
    wb *= sign;
    *out = D3DXQUATERNION(wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z, wa * a->w + wb * b->w);
    return out;
}

// d is divided along with the normal so that the plane itself stays put: (0, 0, 2, -6) becomes (0,
// 0, 1, -3), still z = 3.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p)
{
    const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len == 0.0f ? D3DXPLANE() : D3DXPLANE(p->a / len, p->b / len, p->c / len, p->d / len);
    return out;
}

// Positive on the side the normal points to, and a true distance only for a normalized plane: with
// (0, 0, 1, -3) a point at z = 5 gives 2.
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }

// The normal is stored at its given length, so normalize the plane before measuring distances with
// it.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal)
{
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}
