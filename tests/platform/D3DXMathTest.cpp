#include "platform/D3DXMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectMatrix(const D3DXMATRIX& m, const float (&want)[16], float tol = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i / 4][i % 4], want[i], tol) << "element _" << (i / 4 + 1) << (i % 4 + 1);
}

} // namespace

TEST(D3DXMath, ProjectionsMatchHandWorkedValues)
{
    D3DXMATRIX m;
    // 2D projection of the engine: x 0..800, y 600..0 (down), z -150..150.
    D3DXMatrixOrthoOffCenterLH(&m, 0, 800, 600, 0, -150, 150);
    ExpectMatrix(m, {2.0f / 800, 0, 0, 0, 0, -2.0f / 600, 0, 0, 0, 0, 1.0f / 300, 0, -1, 1, 0.5f, 1});
    D3DXVECTOR3 p(800, 600, 150);
    D3DXVec3TransformCoord(&p, &p, &m);
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, -1, 1e-6f);
    EXPECT_NEAR(p.z, 1, 1e-6f);

    D3DXMatrixOrthoLH(&m, 800, 600, 5, 1000);
    ExpectMatrix(m, {0.0025f, 0, 0, 0, 0, 1.0f / 300, 0, 0, 0, 0, 1.0f / 995, 0, 0, 0, -5.0f / 995, 1});

    // fov 90 degrees: cot(45) = 1; aspect 2 halves x.
    D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 2, 2.0f, 1, 3);
    ExpectMatrix(m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0});
    // The near plane maps to depth 0 and the far plane to depth 1.
    for (const auto& [z, depth] : {std::pair{1.0f, 0.0f}, std::pair{3.0f, 1.0f}}) {
        D3DXVECTOR3 v(0, 0, z);
        D3DXVec3TransformCoord(&v, &v, &m);
        EXPECT_NEAR(v.z, depth, 1e-6f);
    }

    D3DXMatrixPerspectiveLH(&m, 4, 2, 1, 3);
    ExpectMatrix(m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0});
}

TEST(D3DXMath, LookAtIsLeftHanded)
{
    // Eye at (0,0,-10) looking at the origin: the identity rotation, the
    // eye moved to the view origin.
    D3DXMATRIX m;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});

    // Looking down +x from the origin: world +x is view +z, world -z is
    // view +x (a left-handed turn of 90 degrees about y).
    const D3DXVECTOR3 eye2(0, 0, 0), at2(5, 0, 0);
    D3DXMatrixLookAtLH(&m, &eye2, &at2, &up);
    ExpectMatrix(m, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
}

TEST(D3DXMath, RotationsAndTheirOrder)
{
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, D3DX_PI / 2);
    D3DXVECTOR3 v(1, 0, 0);
    D3DXVec3TransformCoord(&v, &v, &m);
    EXPECT_NEAR(v.x, 0, 1e-6f);
    EXPECT_NEAR(v.y, 1, 1e-6f);

    D3DXMatrixRotationY(&m, D3DX_PI / 2);
    v = D3DXVECTOR3(1, 0, 0);
    D3DXVec3TransformNormal(&v, &v, &m);
    EXPECT_NEAR(v.z, -1, 1e-6f); // left-handed: +x turns towards -z

    // Scale, then rotate, then translate (row vectors).
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixRotationZ(&r, D3DX_PI / 2);
    D3DXMatrixTranslation(&t, 10, 0, 0);
    const D3DXMATRIX world = s * r * t;
    v = D3DXVECTOR3(1, 0, 0);
    D3DXVec3TransformCoord(&v, &v, &world);
    EXPECT_NEAR(v.x, 10, 1e-5f);
    EXPECT_NEAR(v.y, 2, 1e-5f);

    // Yaw-pitch-roll: roll about z, then pitch about x, then yaw about y.
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, D3DX_PI / 2, D3DX_PI / 2, 0);
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DXMATRIX ypr;
    D3DXMatrixRotationYawPitchRoll(&ypr, D3DX_PI / 2, D3DX_PI / 2, 0);
    D3DXMATRIX px, yy;
    D3DXMatrixRotationX(&px, D3DX_PI / 2);
    D3DXMatrixRotationY(&yy, D3DX_PI / 2);
    const D3DXMATRIX byHand = px * yy;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(m.m[i][j], byHand.m[i][j], 1e-5f);
            EXPECT_NEAR(ypr.m[i][j], byHand.m[i][j], 1e-5f);
        }
    // (0,1,0): pitch 90 takes it to (0,0,1), yaw 90 then to (1,0,0).
    v = D3DXVECTOR3(0, 1, 0);
    D3DXVec3TransformNormal(&v, &v, &m);
    EXPECT_NEAR(v.x, 1, 1e-5f);
    EXPECT_NEAR(v.y, 0, 1e-5f);
    EXPECT_NEAR(v.z, 0, 1e-5f);

    // Half-angle terms by hand: yaw only, 90 degrees.
    D3DXQuaternionRotationYawPitchRoll(&q, D3DX_PI / 2, 0, 0);
    EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
}

TEST(D3DXMath, QuaternionMultiplyAppliesTheFirstThenTheSecond)
{
    D3DXQUATERNION a, b, ab;
    const D3DXVECTOR3 zAxis(0, 0, 1), xAxis(1, 0, 0);
    D3DXQuaternionRotationAxis(&a, &zAxis, D3DX_PI / 2); // x -> y
    D3DXQuaternionRotationAxis(&b, &xAxis, D3DX_PI / 2); // y -> z
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &ab);
    D3DXVECTOR3 v(1, 0, 0);
    D3DXVec3TransformNormal(&v, &v, &m);
    EXPECT_NEAR(v.x, 0, 1e-5f);
    EXPECT_NEAR(v.y, 0, 1e-5f);
    EXPECT_NEAR(v.z, 1, 1e-5f);
    // The matrix of the product equals the product of the matrices.
    D3DXMATRIX ma, mb;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    const D3DXMATRIX mab = ma * mb;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], mab.m[i][j], 1e-5f);

    D3DXQUATERNION back;
    D3DXQuaternionRotationMatrix(&back, &m);
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&back, &ab)), 1, 1e-5f);
}

TEST(D3DXMath, SlerpTakesTheShorterArc)
{
    const D3DXQUATERNION id(0, 0, 0, 1);
    const float h = std::sqrt(0.5f);
    const D3DXQUATERNION z90(0, 0, h, h);
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &id, &z90, 0.5f);
    // 45 degrees about z: (0, 0, sin 22.5, cos 22.5).
    EXPECT_NEAR(out.z, std::sin(D3DX_PI / 8), 1e-5f);
    EXPECT_NEAR(out.w, std::cos(D3DX_PI / 8), 1e-5f);

    // The same rotation with the opposite sign: still the 45-degree midpoint,
    // not the long way round.
    const D3DXQUATERNION negZ90(0, 0, -h, -h);
    D3DXQuaternionSlerp(&out, &id, &negZ90, 0.5f);
    EXPECT_NEAR(out.z, std::sin(D3DX_PI / 8), 1e-5f);
    EXPECT_NEAR(out.w, std::cos(D3DX_PI / 8), 1e-5f);

    D3DXQuaternionSlerp(&out, &id, &z90, 0.0f);
    EXPECT_NEAR(out.w, 1, 1e-6f);
    D3DXQuaternionSlerp(&out, &id, &z90, 1.0f);
    EXPECT_NEAR(out.z, h, 1e-6f);
    // Nearly equal inputs interpolate linearly without dividing by zero.
    D3DXQuaternionSlerp(&out, &id, &id, 0.3f);
    EXPECT_NEAR(out.w, 1, 1e-6f);
}

TEST(D3DXMath, InverseAndSingularMatrix)
{
    D3DXMATRIX r, t, m, inv;
    D3DXMatrixRotationY(&r, 0.7f);
    D3DXMatrixTranslation(&t, 3, -4, 5);
    m = r * t;
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
    const D3DXMATRIX id = m * inv;
    ExpectMatrix(id, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 4, 8);
    float det = 0;
    D3DXMatrixInverse(&inv, &det, &s);
    EXPECT_FLOAT_EQ(det, 64);
    ExpectMatrix(inv, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1});

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0);
    EXPECT_EQ(untouched.m[1][1], 1);
}

TEST(D3DXMath, TransformCoordDividesByW)
{
    D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0); // w = 2z
    D3DXVECTOR3 v(4, 6, 2);
    D3DXVec3TransformCoord(&v, &v, &m);
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 1.5f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);
}

TEST(D3DXMath, VectorsAndPlanes)
{
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVECTOR3 z;
    D3DXVec3Cross(&z, &x, &y);
    EXPECT_EQ(z, D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 n(3, 0, 4);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&n), 25);
    D3DXVec3Normalize(&n, &n);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    D3DXVECTOR3 zero;
    D3DXVec3Normalize(&zero, &zero);
    EXPECT_EQ(zero, D3DXVECTOR3());
    D3DXVECTOR3 l;
    const D3DXVECTOR3 a(0, 0, 0), b(10, 20, 30);
    D3DXVec3Lerp(&l, &a, &b, 0.25f);
    EXPECT_EQ(l, D3DXVECTOR3(2.5f, 5, 7.5f));

    const D3DXPLANE p(0, 3, 4, 10);
    D3DXPLANE q;
    D3DXPlaneNormalize(&q, &p);
    EXPECT_FLOAT_EQ(q.b, 0.6f);
    EXPECT_FLOAT_EQ(q.c, 0.8f);
    EXPECT_FLOAT_EQ(q.d, 2);
    const D3DXVECTOR3 pt(0, 0, 0);
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&q, &pt), 2);
}
