/*
 * Lays out the man's and the woman's skeletons from tables of measurements. Build places each
 * joint in figure space with Frame, which turns a direction and a point into a bone matrix, then
 * rewrites those matrices relative to their parents. The table goes along in the skeleton's size,
 * including the widths and radii that the placing of joints does not read. FigureSkeleton builds
 * both skeletons on its first call and hands out references that last as long as the program.
 */
#include "tools/modelgen/Figure.h"

#include <cmath>

namespace modelgen::figure {

namespace {

// Joints of the trunk and legs are given as heights over the floor, but arm segments as lengths:
// the man's thigh spans 35.5 - 19 = 16.5 units of height, while his upper arm is simply 12. Moving
// one joint height therefore changes the bones on both sides of it.
Proportions ManProportions()
{
    Proportions p{};
    p.height = 70;
    p.pelvis = 36.5f;
    p.hipX = 3.5f, p.hipY = 35.5f;
    p.knee = 19.0f, p.ankle = 3.2f;
    p.spine = 39.0f, p.spine1 = 45.5f;
    p.neck = 56.5f, p.head = 59.5f;
    p.shoulderX = 7.2f, p.shoulderY = 55.0f;
    p.upperArm = 12.0f, p.forearm = 10.5f, p.hand = 6.5f;
    p.armSpread = 9;
    p.hipWidth = 6.4f, p.hipDepth = 3.9f, p.waistWidth = 5.6f, p.waistDepth = 3.6f;
    p.chestWidth = 7.0f, p.chestDepth = 4.3f, p.shoulderWidth = 7.6f;
    p.headRadius[0] = 3.7f, p.headRadius[1] = 5.2f, p.headRadius[2] = 4.3f;
    p.thighRadius = 3.1f, p.kneeRadius = 2.0f, p.calfRadius = 2.2f, p.ankleRadius = 1.25f;
    p.upperArmRadius = 1.9f, p.elbowRadius = 1.35f, p.wristRadius = 0.95f;
    p.footLength = 9.5f;
    return p;
}

// Shorter, narrower at the shoulders and wider at the hips than the man.
Proportions WomanProportions()
{
    Proportions p{};
    p.height = 63;
    p.pelvis = 33.0f;
    p.hipX = 3.7f, p.hipY = 32.2f;
    p.knee = 17.3f, p.ankle = 2.9f;
    p.spine = 35.5f, p.spine1 = 40.8f;
    p.neck = 50.6f, p.head = 53.4f;
    p.shoulderX = 6.0f, p.shoulderY = 49.4f;
    p.upperArm = 10.6f, p.forearm = 9.3f, p.hand = 5.8f;
    p.armSpread = 11;
    p.hipWidth = 6.6f, p.hipDepth = 4.0f, p.waistWidth = 4.5f, p.waistDepth = 3.1f;
    p.chestWidth = 5.6f, p.chestDepth = 3.9f, p.shoulderWidth = 6.3f;
    p.headRadius[0] = 3.45f, p.headRadius[1] = 4.85f, p.headRadius[2] = 4.0f;
    p.thighRadius = 3.2f, p.kneeRadius = 1.8f, p.calfRadius = 1.95f, p.ankleRadius = 1.05f;
    p.upperArmRadius = 1.55f, p.elbowRadius = 1.1f, p.wristRadius = 0.8f;
    p.footLength = 8.3f;
    return p;
}

// A frame whose x axis is `along` and whose y axis is as near the figure's
// front (-z) as `along` allows, at `at`.
D3DXMATRIX Frame(D3DXVECTOR3 along, const D3DXVECTOR3& at)
{
    // `along` needs no particular length but must not be zero, or there is no axis to build on.
    D3DXVec3Normalize(&along, &along);
    D3DXVECTOR3 front(0, 0, -1);
    // Near the z axis the projection below would shrink towards nothing, so another reference
    // takes over. The thumb, the most forward bone here, reaches about 0.8 and still uses the
    // front.
    if (std::fabs(D3DXVec3Dot(&front, &along)) > 0.9f)
        front = {0, -1, 0};
    D3DXVECTOR3 y = front - along * D3DXVec3Dot(&front, &along), z;
    D3DXVec3Normalize(&y, &y);
    D3DXVec3Cross(&z, &along, &y);
    return D3DXMATRIX(along.x, along.y, along.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, at.x, at.y, at.z, 1);
}

Skeleton Build(bool man)
{
    Skeleton s;
    s.man = man;
    s.size = man ? ManProportions() : WomanProportions();
    const Proportions& p = s.size;
    const float spread = D3DXToRadian(p.armSpread);
    const D3DXVECTOR3 up(0, 1, 0);
    // Rows stand in the order of the Bone enum, since the index is the bone's number in `world`
    // and in `bones`.
    const struct {
        const char* name;
        int parent;
    } names[kBoneCount] = {
        {"Bip01", -1},           {"Bip01_Pelvis", kRoot},        {"Bip01_Spine", kPelvis},
        {"Bip01_Spine1", kSpine}, {"Bip01_Neck", kSpine1},        {"Bip01_Head", kNeck},
        {"Bip01_L_Clavicle", kSpine1}, {"Bip01_L_UpperArm", kLClavicle}, {"Bip01_L_Forearm", kLUpperArm},
        {"Bip01_L_Hand", kLForearm}, {"Bip01_L_Finger0", kLHand}, {"Bip01_R_Clavicle", kSpine1},
        {"Bip01_R_UpperArm", kRClavicle}, {"Bip01_R_Forearm", kRUpperArm}, {"Bip01_R_Hand", kRForearm},
        {"Bip01_R_Finger0", kRHand}, {"Bip01_L_Thigh", kPelvis}, {"Bip01_L_Calf", kLThigh},
        {"Bip01_R_Thigh", kPelvis}, {"Bip01_R_Calf", kRThigh},
    };
    std::vector<D3DXMATRIX> world(kBoneCount);
    // The root stands at the pelvis, over the feet: the room hangs its name
    // tags, bubbles and pick rectangles from it, a head's height above it.
    D3DXMatrixTranslation(&world[kRoot], 0, p.pelvis, 0);
    // With x up and y to the front, z comes out towards -x.
    world[kPelvis] = Frame(up, {0, p.pelvis, 0});
    world[kSpine] = Frame(up, {0, p.spine, 0});
    world[kSpine1] = Frame(up, {0, p.spine1, 0});
    world[kNeck] = Frame(up, {0, p.neck, 0});
    world[kHead] = Frame(up, {0, p.head, 0});
    // Only positions and directions are mirrored by `sx`; Frame then builds each side afresh, so
    // the right side's matrices stay pure rotations without a reflection.
    for (int side : {1, -1}) {
        const float sx = float(side);
        // The offsets +1 to +4 below rely on the enum listing upper arm, forearm, hand and finger
        // straight after each clavicle.
        const int clavicle = side > 0 ? kLClavicle : kRClavicle;
        const D3DXVECTOR3 clavicleAt(sx * 1.0f, p.shoulderY + 0.6f, 0);
        const D3DXVECTOR3 shoulder(sx * p.shoulderX, p.shoulderY, 0);
        world[clavicle] = Frame(shoulder - clavicleAt, clavicleAt);
        const D3DXVECTOR3 arm(sx * std::sin(spread), -std::cos(spread), 0);
        const D3DXVECTOR3 elbow = shoulder + arm * p.upperArm;
        // The forearm hangs a little further out and a little forward.
        D3DXVECTOR3 fore(sx * std::sin(spread * 0.6f), -std::cos(spread * 0.6f), -0.12f);
        // The forward part makes the vector longer than 1, so without this the wrist would lie
        // further than `forearm` from the elbow.
        D3DXVec3Normalize(&fore, &fore);
        const D3DXVECTOR3 wrist = elbow + fore * p.forearm;
        world[clavicle + 1] = Frame(arm, shoulder);
        world[clavicle + 2] = Frame(fore, elbow);
        world[clavicle + 3] = Frame(fore, wrist);
        // The thumb reaches forward and down from the wrist.
        world[clavicle + 4] = Frame({sx * 0.1f, -0.6f, -0.8f}, wrist + fore * 1.2f + D3DXVECTOR3(0, 0, -0.9f));
        const int thigh = side > 0 ? kLThigh : kRThigh;
        // The knee sits slightly in front of the hip and the ankle slightly behind it, so the leg
        // is a little bent at rest.
        const D3DXVECTOR3 hip(sx * p.hipX, p.hipY, 0), knee(sx * (p.hipX + 0.1f), p.knee, -0.3f);
        world[thigh] = Frame(knee - hip, hip);
        const D3DXVECTOR3 ankle(sx * (p.hipX + 0.1f), p.ankle, 0.2f);
        world[thigh + 1] = Frame(ankle - knee, knee);
    }
    for (int i = 0; i < kBoneCount; ++i) {
        D3DXMATRIX local = world[std::size_t(i)];
        if (names[i].parent >= 0) {
            D3DXMATRIX inverse;
            D3DXMatrixInverse(&inverse, nullptr, &world[std::size_t(names[i].parent)]);
            // With row vectors world = local * parent, hence this order. The man's spine, 2.5
            // above the pelvis, gets the offset (2.5, 0, 0) because the pelvis's x axis points up.
            local = world[std::size_t(i)] * inverse;
        }
        s.bones.push_back({names[i].name, names[i].parent, local});
    }
    s.bind = BindWorld(s.bones);
    return s;
}

}  // namespace

const Skeleton& FigureSkeleton(bool man)
{
    static const Skeleton men = Build(true), women = Build(false);
    return man ? men : women;
}

}  // namespace modelgen::figure
