#include "tools/modelgen/Motions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace modelgen::figure {

namespace {

constexpr float kPi = 3.14159265f;

float Sin(float beats) { return std::sin(2 * kPi * beats); }
float Cos(float beats) { return std::cos(2 * kPi * beats); }
// 1 on every beat, 0 half way between: a dip or a bounce.
float OnBeat(float beat) { return 0.5f + 0.5f * std::cos(2 * kPi * beat); }
float Pos(float x) { return std::max(0.0f, x); }

// Both arms at once: the left one by (flex, twist, raise), the right one
// mirrored; forearms bent forward by `elbow`.
void Arms(Pose& p, float flexL, float raiseL, float elbowL, float flexR, float raiseR, float elbowR)
{
    p.turn[kLUpperArm] = p.turn[kLUpperArm] + D3DXVECTOR3(flexL, 0, raiseL);
    p.turn[kRUpperArm] = p.turn[kRUpperArm] + D3DXVECTOR3(flexR, 0, -raiseR);
    p.turn[kLForearm].x += elbowL;
    p.turn[kRForearm].x += elbowR;
}

// Knees: the thigh forward by `lift`, the calf back by `bend`.
void Leg(Pose& p, bool left, float lift, float bend, float out = 0)
{
    const int thigh = left ? kLThigh : kRThigh;
    p.turn[thigh].x += lift;
    p.turn[thigh].z += left ? out : -out;
    p.turn[thigh + 1].x -= bend;
}

// Both knees bent by a dip (0 straight, 1 deep), the pelvis lowered with
// them so the feet stay on the floor.
void Dip(Pose& p, float dip, float depth = 1.0f)
{
    Leg(p, true, 18 * dip * depth, 34 * dip * depth);
    Leg(p, false, 18 * dip * depth, 34 * dip * depth);
    p.turn[kSpine].x -= 6 * dip * depth;
    p.shift.y -= 1.5f * dip * depth;
}

// The resting stance: arms relaxed at the sides, elbows a little bent.
void Stance(Pose& p)
{
    Arms(p, 4, -3, 12, 4, -3, 12);
}

using Move = std::function<void(float beat, Pose& pose)>;

Move Dance(int dance, float arm, float hips)
{
    switch (dance) {
    case 1:
        // Step side to side, the arm of the leading side pumping up.
        return [=](float b, Pose& p) {
            const float side = std::sin(kPi * b);
            Dip(p, OnBeat(b));
            p.shift.x += 2.2f * side * hips;
            Leg(p, true, 0, 0, 10 * Pos(side));
            Leg(p, false, 0, 0, 10 * Pos(-side));
            Arms(p, 25, arm * (35 + 95 * Pos(side)), 70 - 40 * Pos(side), 25, arm * (35 + 95 * Pos(-side)),
                 70 - 40 * Pos(-side));
            p.turn[kSpine].z -= 7 * side;
            p.turn[kSpine1].y += 10 * side;
            p.turn[kHead].z += 9 * side;
            p.turn[kHead].x -= 8 * OnBeat(b);
        };
    case 2:
        // Hands over the head, waving, the hips swaying under them.
        return [=](float b, Pose& p) {
            const float sway = std::sin(kPi * b);
            Dip(p, OnBeat(b), 0.6f);
            p.shift.x += 2.4f * sway * hips;
            p.turn[kPelvis].y += 14 * sway * hips;
            p.turn[kPelvis].z += 6 * sway * hips;
            p.turn[kSpine].z -= 9 * sway;
            p.turn[kSpine1].z -= 4 * sway;
            Arms(p, 10, arm * (145 + 18 * Sin(b)), 25 + 25 * Sin(b), 10, arm * (145 - 18 * Sin(b)), 25 - 25 * Sin(b));
            p.turn[kHead].x -= 10 * OnBeat(b);
            p.turn[kHead].y += 12 * sway;
        };
    default:
        // Knees up in turn, fists punching forward.
        return [=](float b, Pose& p) {
            const float step = std::sin(kPi * b);
            Leg(p, true, 50 * Pos(step), 75 * Pos(step));
            Leg(p, false, 50 * Pos(-step), 75 * Pos(-step));
            p.shift.y += 0.8f * std::fabs(step) - 0.6f;
            Leg(p, true, 0, 0, 3);
            Leg(p, false, 0, 0, 3);
            Arms(p, arm * (20 + 70 * Pos(-step)), 18, 95 - 70 * Pos(-step), arm * (20 + 70 * Pos(step)), 18,
                 95 - 70 * Pos(step));
            p.turn[kSpine1].y += 16 * step;
            p.turn[kHead].x -= 6 * OnBeat(b);
        };
    }
}

Move Idle(int variant, float arm, float hips)
{
    switch (variant % 6) {
    case 1:  // looking around
        return [=](float b, Pose& p) {
            Stance(p);
            p.turn[kHead].y += 35 * Sin(b / 4);
            p.turn[kNeck].y += 10 * Sin(b / 4);
            p.shift.x += 0.5f * Sin(b / 4) * hips;
            p.turn[kSpine].x -= 1.5f * Sin(b / 2);
        };
    case 2:  // stretching the arms up
        return [=](float b, Pose& p) {
            const float up = 0.5f - 0.5f * Cos(b / 4);
            Stance(p);
            Arms(p, -4 * up, arm * 155 * up, 20 - 10 * up, -4 * up, arm * 155 * up, 20 - 10 * up);
            p.turn[kSpine].x += 6 * up;
            p.turn[kHead].x += 10 * up;
        };
    case 3:  // clapping on the beat
        return [=](float b, Pose& p) {
            const float clap = OnBeat(b);
            Dip(p, clap, 0.4f);
            Arms(p, 55, arm * (28 - 20 * clap), 55 + 10 * clap, 55, arm * (28 - 20 * clap), 55 + 10 * clap);
            p.turn[kLUpperArm].y -= 30;
            p.turn[kRUpperArm].y += 30;
            p.turn[kHead].x -= 6 * clap;
        };
    case 4:  // tapping a foot and nodding
        return [=](float b, Pose& p) {
            Stance(p);
            Leg(p, true, 6 * OnBeat(b), 8 * OnBeat(b));
            p.turn[kHead].x -= 10 * OnBeat(b);
            p.shift.x -= 0.8f * hips;
            p.turn[kPelvis].z -= 3 * hips;
        };
    case 5:  // hands on the hips, bouncing
        return [=](float b, Pose& p) {
            Dip(p, OnBeat(b), 0.35f);
            Arms(p, -12, arm * 42, 100, -12, arm * 42, 100);
            p.turn[kLForearm].z += 20;
            p.turn[kRForearm].z -= 20;
            p.turn[kHead].z += 6 * Sin(b / 2);
        };
    default:  // breathing, the weight moving from foot to foot
        return [=](float b, Pose& p) {
            Stance(p);
            p.shift.x += 0.7f * Sin(b / 4) * hips;
            p.turn[kPelvis].z += 2 * Sin(b / 4) * hips;
            p.turn[kSpine].z -= 2.5f * Sin(b / 4);
            p.turn[kSpine1].x -= 1.5f * Sin(b / 2);
            p.turn[kHead].y += 6 * Sin(b / 4);
        };
    }
}

Move Walk(float arm, float hips)
{
    // One step a beat; the phase runs a full turn over the two steps.
    return [=](float b, Pose& p) {
        const float s = std::sin(kPi * b), c = std::cos(kPi * b);
        Leg(p, true, 28 * s, 8 + 38 * Pos(-c) * Pos(s) + 10 * Pos(-s));
        Leg(p, false, -28 * s, 8 + 38 * Pos(c) * Pos(-s) + 10 * Pos(s));
        p.shift.y += 0.7f * std::fabs(c) - 0.9f;
        p.turn[kPelvis].y += 6 * s * hips;
        p.turn[kSpine1].y -= 9 * s;
        p.turn[kSpine].x -= 4;
        Arms(p, arm * -24 * s, 4, 18 + 10 * Pos(-s), arm * 24 * s, 4, 18 + 10 * Pos(s));
    };
}

Move Win(float arm)
{
    return [=](float b, Pose& p) {
        const float jump = std::fabs(std::sin(kPi * b));
        p.shift.y += 3.0f * jump - 0.8f;
        Leg(p, true, 25 * (1 - jump), 45 * (1 - jump));
        Leg(p, false, 25 * (1 - jump), 45 * (1 - jump));
        Arms(p, 15, arm * (140 + 15 * jump), 30, 15, arm * (140 + 15 * jump), 30);
        p.turn[kHead].x += 12 * jump;
        p.turn[kSpine].x += 5 * jump;
    };
}

// Eased steps between keyed values: each key gives the values at its beat,
// held before the first key and after the last.
template <std::size_t N>
struct Keys {
    struct Key {
        float beat;
        std::array<float, N> v;
    };
    std::vector<Key> keys;

    std::array<float, N> At(float b) const
    {
        if (b <= keys.front().beat)
            return keys.front().v;
        for (std::size_t k = 1; k < keys.size(); ++k) {
            if (b < keys[k].beat) {
                const float t = (b - keys[k - 1].beat) / (keys[k].beat - keys[k - 1].beat);
                const float e = t * t * (3 - 2 * t);
                std::array<float, N> out;
                for (std::size_t i = 0; i < N; ++i)
                    out[i] = keys[k - 1].v[i] + (keys[k].v[i] - keys[k - 1].v[i]) * e;
                return out;
            }
        }
        return keys.back().v;
    }
};

// One arm's keyed pose: flex forward, raise sideways, elbow bend, and a
// twist of the upper arm that turns the elbow's bend from forwards to
// inwards (a fist on the hip).
using ArmKeys = Keys<4>;
constexpr std::array<float, 4> kArmRest{4, -3, 12, 0}, kArmBack{-35, 8, 24, 0}, kArmUp{12, 148, 14, 0},
    kArmOnHip{-8, 48, 100, 90}, kArmHang{10, 1, 6, 0};

void KeyedArms(Pose& p, const ArmKeys& left, const ArmKeys& right, float b, float arm)
{
    const auto l = left.At(b), r = right.At(b);
    Arms(p, l[0], arm * l[1], l[2], r[0], arm * r[1], r[2]);
    p.turn[kLUpperArm].y += l[3];
    p.turn[kRUpperArm].y -= r[3];
}

// A song won, played once (5 beats): a crouch with the arms swung back, a
// jump with both arms thrown up, two fist pumps of the right arm with the
// left on the hip, and the right arm held high, head up, to the end.
Move Victory(float arm, float hips)
{
    // Knee dip, pelvis height, tuck of the legs in the air, chest (back
    // bend), head up, pelvis sway.
    const Keys<6> body{{{0, {0, 0, 0, 0, 0, 0}},
                        {0.7f, {1, 0, 0, -8, -8, 0}},
                        {0.95f, {0.1f, 0, 0, 2, 6, 0}},
                        {1.4f, {0, 7, 1, 4, 12, 0}},
                        {1.85f, {0, 0, 0, 2, 8, 0}},
                        {2.1f, {0.8f, 0, 0, -4, 0, 0}},
                        {2.5f, {0.3f, 0, 0, 0, 4, 1}},
                        {2.9f, {0.05f, 0, 0, 3, 10, -1}},
                        {3.3f, {0.35f, 0, 0, 0, 4, 1}},
                        {3.7f, {0.05f, 0, 0, 3, 10, -1}},
                        {4.7f, {0, 0, 0, 6, 14, 0.6f}}}};
    const std::array<float, 4> pumpLow{40, 30, 115, 0}, pumpHigh{150, 22, 12, 0}, point{0, 168, 6, 0};
    const ArmKeys right{{{0, kArmRest}, {0.7f, kArmBack}, {1.1f, kArmUp}, {1.9f, kArmUp}, {2.5f, pumpLow},
                         {2.9f, pumpHigh}, {3.3f, pumpLow}, {3.7f, pumpHigh}, {4.1f, pumpLow}, {4.7f, point}}};
    const ArmKeys left{{{0, kArmRest}, {0.7f, kArmBack}, {1.1f, kArmUp}, {1.9f, kArmUp}, {2.5f, kArmOnHip}}};
    return [=](float b, Pose& p) {
        const auto v = body.At(b);
        Dip(p, v[0]);
        p.shift.y += v[1];
        Leg(p, true, 32 * v[2], 60 * v[2]);
        Leg(p, false, 32 * v[2], 60 * v[2]);
        p.turn[kSpine].x += v[3];
        p.turn[kSpine1].x += 0.5f * v[3];
        p.turn[kHead].x += v[4];
        p.shift.x += 0.8f * v[5] * hips;
        p.turn[kPelvis].z += 3 * v[5] * hips;
        KeyedArms(p, left, right, b, arm);
    };
}

// A song lost, played once (5 beats): a glance aside at the scores, the
// shoulders and head dropping, a hand to the forehead while the head
// shakes, and the figure left slumped, arms hanging, to the end.
Move Defeat(float arm, float hips)
{
    // Knee dip, spine bend, upper spine bend, head down, head turn, pelvis
    // sway.
    const Keys<6> body{{{0, {0, 0, 0, 0, 0, 0}},
                        {0.8f, {0, -2, 0, -4, 26, 0}},
                        {1.6f, {0.25f, -9, -5, -22, 0, 0.5f}},
                        {2.2f, {0.3f, -10, -6, -18, 14, 0.5f}},
                        {2.8f, {0.3f, -10, -6, -20, -14, 0.5f}},
                        {3.4f, {0.3f, -10, -6, -18, 10, 0.5f}},
                        {4.2f, {0.35f, -10, -7, -30, 0, 0.8f}}}};
    const std::array<float, 4> palm{70, -10, 130, 40};
    const ArmKeys right{{{0, kArmRest}, {0.8f, kArmRest}, {1.6f, kArmHang}, {2.2f, palm}, {3.4f, palm},
                         {4.1f, kArmHang}}};
    const ArmKeys left{{{0, kArmRest}, {0.8f, kArmRest}, {1.6f, kArmHang}, {2.2f, {14, 4, 10, 0}},
                        {4.1f, kArmHang}}};
    return [=](float b, Pose& p) {
        const auto v = body.At(b);
        Dip(p, v[0]);
        p.turn[kSpine].x += v[1];
        p.turn[kSpine1].x += v[2];
        p.turn[kHead].x += v[3];
        p.turn[kHead].y += v[4];
        p.turn[kNeck].y += 0.3f * v[4];
        p.shift.x -= 0.7f * v[5] * hips;
        p.turn[kPelvis].z -= 3 * v[5] * hips;
        KeyedArms(p, left, right, b, arm);
    };
}

// A lesson's greeting, played once (5.5 beats): a wave of the right hand
// over the head, a bow with the hands together, and the figure upright
// again, arms at the sides, to the end.
Move Greeting(float arm, float hips)
{
    // Spine bow, head nod, knee dip, pelvis sway.
    const Keys<4> body{{{0, {0, 0, 0, 0}},
                        {0.6f, {0, 0, 0.1f, 1}},
                        {2.4f, {0, 0, 0.1f, 1}},
                        {3.1f, {-26, -16, 0.25f, 0}},
                        {3.7f, {-26, -16, 0.25f, 0}},
                        {4.5f, {0, 0, 0, 0}}}};
    const std::array<float, 4> wave{18, 150, 40, 0}, together{22, 8, 88, 55};
    const ArmKeys right{{{0, kArmRest}, {0.6f, wave}, {2.4f, wave}, {3.0f, together}, {3.8f, together}, {4.5f, kArmRest}}};
    const ArmKeys left{{{0, kArmRest}, {2.4f, kArmRest}, {3.0f, together}, {3.8f, together}, {4.5f, kArmRest}}};
    return [=](float b, Pose& p) {
        const auto v = body.At(b);
        p.turn[kSpine].x += v[0];
        p.turn[kSpine1].x += 0.5f * v[0];
        p.turn[kHead].x += v[1];
        Dip(p, v[2], 0.4f);
        p.shift.x += 0.6f * v[3] * hips;
        p.turn[kPelvis].z += 2 * v[3] * hips;
        KeyedArms(p, left, right, b, arm);
        // The hand waves from side to side while it is up.
        const float waving = b > 0.6f && b < 2.4f ? std::sin(kPi * (b - 0.6f) / 1.8f) : 0.0f;
        p.turn[kRForearm].z -= 30 * waving * Sin(b);
        p.turn[kHead].z -= 6 * waving;
    };
}

// A lesson's demonstration of the four arrows, played once (6 beats): a
// step to the left with the left arm pointing that way, a crouch with the
// hands down, a stretch up with both arms high, a step to the right with
// the right arm pointing, and the figure back at rest to the end.
Move Demonstration(float arm, float hips)
{
    // Pelvis across, knee dip, stretch (heels up, chest lifted), spine lean.
    const Keys<4> body{{{0, {0, 0, 0, 0}},
                        {0.6f, {3.5f, 0.2f, 0, -6}},
                        {1.4f, {3.5f, 0.2f, 0, -6}},
                        {1.9f, {0, 0.75f, 0, 0}},
                        {2.5f, {0, 0.75f, 0, 0}},
                        {3.0f, {0, 0, 1, 0}},
                        {3.6f, {0, 0, 1, 0}},
                        {4.1f, {-3.5f, 0.2f, 0, 6}},
                        {4.9f, {-3.5f, 0.2f, 0, 6}},
                        {5.5f, {0, 0, 0, 0}}}};
    const std::array<float, 4> point{12, 88, 4, 0}, down{30, 10, 30, 0};
    const ArmKeys left{{{0, kArmRest}, {0.6f, point}, {1.4f, point}, {1.9f, down}, {2.5f, down}, {3.0f, kArmUp},
                        {3.6f, kArmUp}, {4.1f, kArmRest}, {5.5f, kArmRest}}};
    const ArmKeys right{{{0, kArmRest}, {1.4f, kArmRest}, {1.9f, down}, {2.5f, down}, {3.0f, kArmUp}, {3.6f, kArmUp},
                         {4.1f, point}, {4.9f, point}, {5.5f, kArmRest}}};
    return [=](float b, Pose& p) {
        const auto v = body.At(b);
        p.shift.x += v[0] * hips;
        // The leg on the side stepped to opens out, the other follows.
        Leg(p, true, 0, 0, 4 * Pos(v[0]));
        Leg(p, false, 0, 0, 4 * Pos(-v[0]));
        Dip(p, v[1]);
        p.shift.y += 1.2f * v[2];
        p.turn[kSpine].x += 4 * v[2];
        p.turn[kHead].x += 10 * v[2] - 12 * v[1];
        p.turn[kSpine].z += v[3];
        p.turn[kHead].y += 4 * v[3];
        KeyedArms(p, left, right, b, arm);
    };
}

// The tutorial choice's previews: a routine of two dances, four beats each,
// the second easing into the first again at the end, so that the preview
// loops without a jump.
Move Routine(int first, int second, float arm, float hips)
{
    const Move a = Dance(first, arm, hips), b = Dance(second, arm, hips);
    return [=](float beat, Pose& p) {
        Pose pa, pb;
        a(beat, pa);
        b(beat, pb);
        const float t = std::fmod(beat, 8.0f);
        // Half a beat of each block's end blends into the next block.
        const float toSecond = std::clamp((t - 3.5f) / 0.5f, 0.0f, 1.0f) - std::clamp((t - 7.5f) / 0.5f, 0.0f, 1.0f);
        const float w = toSecond * toSecond * (3 - 2 * toSecond);
        for (int bone = 0; bone < kBoneCount; ++bone)
            p.turn[bone] = p.turn[bone] + pa.turn[bone] * (1 - w) + pb.turn[bone] * w;
        p.shift = p.shift + pa.shift * (1 - w) + pb.shift * w;
    };
}

Move Emote(int variant, float arm, float hips)
{
    switch (variant % 5) {
    case 1:  // a bow
        return [=](float b, Pose& p) {
            const float bow = 0.5f - 0.5f * Cos(b / 4);
            Stance(p);
            p.turn[kSpine].x -= 28 * bow;
            p.turn[kSpine1].x -= 18 * bow;
            p.turn[kHead].x -= 10 * bow;
            Arms(p, 20 * bow, 0, 30 * bow, 20 * bow, 0, 30 * bow);
        };
    case 2:  // jumping with joy
        return Win(arm);
    case 3:  // a twirl of the hips and arms out
        return [=](float b, Pose& p) {
            Dip(p, OnBeat(b), 0.5f);
            p.turn[kPelvis].y += 25 * Sin(b / 2) * hips;
            p.turn[kSpine1].y -= 15 * Sin(b / 2);
            Arms(p, 0, arm * 85, 20, 0, arm * 85, 20);
        };
    case 4:  // clapping
        return Idle(3, arm, hips);
    default:  // waving with the right hand
        return [=](float b, Pose& p) {
            Stance(p);
            Arms(p, 0, 0, 0, 20, arm * 150, 40 + 30 * Sin(b));
            p.turn[kRForearm].z -= 25 * Sin(b);
            p.turn[kHead].z -= 8;
        };
    }
}

int NumberIn(const std::string& name)
{
    std::string digits;
    for (const char c : name)
        if (c >= '0' && c <= '9')
            digits += c;
        else if (!digits.empty() && c == '_')
            digits += '0';
    return digits.empty() ? 0 : std::atoi(digits.substr(0, 6).c_str());
}

D3DXMATRIX Rotation(const D3DXVECTOR3& degrees)
{
    D3DXMATRIX x, y, z;
    D3DXMatrixRotationX(&x, D3DXToRadian(degrees.x));
    D3DXMatrixRotationY(&y, D3DXToRadian(degrees.y));
    D3DXMatrixRotationZ(&z, D3DXToRadian(degrees.z));
    return y * x * z;
}

D3DXMATRIX RotationPart(D3DXMATRIX m)
{
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
    return m;
}

}  // namespace

MotionDesc SampleFigureMotion(const Skeleton& s, const Choreography& c)
{
    MotionDesc motion{c.length, {}};
    const int keys = std::max(2, int(std::lround(c.length / c.keyStep)) + 1);
    std::vector<Pose> poses;
    for (int k = 0; k < keys; ++k) {
        Pose pose;
        c.move(c.length * float(k) / float(keys - 1) / c.unitsPerBeat, pose);
        poses.push_back(pose);
    }
    for (int bone = 1; bone < kBoneCount; ++bone) {
        if (bone == kLFinger0 || bone == kRFinger0)
            continue;
        const SkeletonBone& b = s.bones[std::size_t(bone)];
        const D3DXMATRIX parent = RotationPart(s.bind[std::size_t(b.parent)]);
        D3DXMATRIX parentInverse;
        D3DXMatrixTranspose(&parentInverse, &parent);
        const D3DXMATRIX bindRotation = RotationPart(b.local);
        TrackDesc track{bone, {}, {}};
        D3DXQUATERNION previous(0, 0, 0, 1);
        for (int k = 0; k < keys; ++k) {
            const float time = c.length * float(k) / float(keys - 1);
            const D3DXMATRIX local = bindRotation * (parent * Rotation(poses[std::size_t(k)].turn[bone]) * parentInverse);
            D3DXQUATERNION q;
            D3DXQuaternionRotationMatrix(&q, &local);
            // Neighbouring keys on the same side of the sphere, so the
            // interpolation takes the short way.
            if (k > 0 && D3DXQuaternionDot(&q, &previous) < 0)
                q = D3DXQUATERNION(-q.x, -q.y, -q.z, -q.w);
            previous = q;
            track.rotations.push_back({time, {q.x, q.y, q.z, q.w}});
            if (bone == kPelvis) {
                const D3DXVECTOR3& shift = poses[std::size_t(k)].shift;
                track.positions.push_back({time, b.local.m[3][0] + shift.x, b.local.m[3][1] + shift.y,
                                           b.local.m[3][2] + shift.z});
            }
        }
        if (bone != kPelvis)
            track.positions.push_back({0, b.local.m[3][0], b.local.m[3][1], b.local.m[3][2]});
        motion.tracks.push_back(track);
    }
    return motion;
}

Choreography SampleDance(int dance, bool man)
{
    const float arm = man ? 1.0f : 0.88f, hips = man ? 1.0f : 1.5f;
    const float lengths[3] = {90, 60, 36};
    const float length = lengths[std::clamp(dance, 1, 3) - 1];
    return {length, length / 2, length / 30, Dance(dance, arm, hips)};
}

Choreography GroupMotion(const std::string& name, bool man)
{
    const float arm = man ? 1.0f : 0.88f, hips = man ? 1.0f : 1.5f;
    const int n = NumberIn(name);
    if (name.find("walk") != std::string::npos)
        return {24, 12, 2, Walk(arm, hips)};
    // The ends of a song, a duel or a lesson are played once and held: the
    // wins, the losses, and the men's loss that is named as a rest.
    if (name.find("win") != std::string::npos)
        return {88, 16, 2, Victory(arm, hips)};
    if (name.find("lost") != std::string::npos || name == "mrest0004.mot")
        return {80, 16, 2, Defeat(arm, hips)};
    // The lessons' openings, played once: the greeting of the first two and
    // the demonstration of the arrows of the last two.
    if (name == "mrest0078.mot" || name == "wrest0068.mot")
        return {88, 16, 2, Greeting(arm, hips)};
    if (name == "mrest0079.mot" || name == "wrest0069.mot")
        return {96, 16, 2, Demonstration(arm, hips)};
    // The tutorial choice's previews: eight beats that loop.
    if (name.find("dance9") != std::string::npos) {
        const int pairs[4][2] = {{3, 2}, {1, 3}, {2, 1}, {2, 3}};
        return {128, 16, 2, Routine(pairs[n % 4][0], pairs[n % 4][1], arm, hips)};
    }
    if (name.find("dance") != std::string::npos)
        return {64, 16, 4, Dance(1 + n % 3, arm, hips)};
    if (name.find("arest") != std::string::npos)
        return {64, 16, 4, Emote(n, arm, hips)};
    if (name.find("waiting") != std::string::npos)
        return {128, 16, 8, Idle(n % 2 ? 1 : 0, arm, hips)};
    return {64, 16, 4, Idle(n, arm, hips)};
}

}  // namespace modelgen::figure
