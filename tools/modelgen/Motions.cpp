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

// A whole-body pose for the keyed motions of the team and couple games:
// the knees' dip, the spine's bend (back positive), side lean and twist,
// the head's nod (up positive), turn and tilt, the pelvis moved sideways
// and up and turned about the vertical, each leg's lift, bend and spread,
// both arms as the keyed arms take them and a turn of each wrist.
struct Body {
    float dip = 0, bend = 0, lean = 0, twist = 0, nod = 0, look = 0, tilt = 0;
    float sway = 0, lift = 0, spin = 0;
    float lLift = 0, lBend = 0, lOut = 0, rLift = 0, rBend = 0, rOut = 0;
    std::array<float, 4> left = kArmRest, right = kArmRest;
    float lWrist = 0, rWrist = 0;
};

constexpr float Body::*kBodyFields[] = {&Body::dip,   &Body::bend,  &Body::lean,  &Body::twist,  &Body::nod,
                                        &Body::look,  &Body::tilt,  &Body::sway,  &Body::lift,   &Body::spin,
                                        &Body::lLift, &Body::lBend, &Body::lOut,  &Body::rLift,  &Body::rBend,
                                        &Body::rOut,  &Body::lWrist, &Body::rWrist};

struct BodyKey {
    float beat;
    Body body;
};

// Eased from key to key, held before the first and after the last.
Body BodyAt(const std::vector<BodyKey>& keys, float b)
{
    if (b <= keys.front().beat)
        return keys.front().body;
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (b < keys[k].beat) {
            const float t = (b - keys[k - 1].beat) / (keys[k].beat - keys[k - 1].beat);
            const float e = t * t * (3 - 2 * t);
            const Body &from = keys[k - 1].body, &to = keys[k].body;
            Body out = from;
            for (float Body::*field : kBodyFields)
                out.*field = from.*field + (to.*field - from.*field) * e;
            for (std::size_t i = 0; i < 4; ++i) {
                out.left[i] = from.left[i] + (to.left[i] - from.left[i]) * e;
                out.right[i] = from.right[i] + (to.right[i] - from.right[i]) * e;
            }
            return out;
        }
    }
    return keys.back().body;
}

void Apply(const Body& v, float arm, float hips, Pose& p)
{
    Dip(p, v.dip);
    p.turn[kSpine].x += v.bend;
    p.turn[kSpine1].x += 0.5f * v.bend;
    p.turn[kSpine].z += v.lean;
    p.turn[kSpine1].y += v.twist;
    p.turn[kHead].x += v.nod;
    p.turn[kHead].y += v.look;
    p.turn[kNeck].y += 0.3f * v.look;
    p.turn[kHead].z += v.tilt;
    p.shift.x += v.sway * hips;
    p.turn[kPelvis].z += 3 * v.sway * hips;
    p.shift.y += v.lift;
    p.turn[kPelvis].y += v.spin;
    Leg(p, true, v.lLift, v.lBend, v.lOut);
    Leg(p, false, v.rLift, v.rBend, v.rOut);
    Arms(p, v.left[0], arm * v.left[1], v.left[2], v.right[0], arm * v.right[1], v.right[2]);
    p.turn[kLUpperArm].y += v.left[3];
    p.turn[kRUpperArm].y -= v.right[3];
    p.turn[kLForearm].z += v.lWrist;
    p.turn[kRForearm].z -= v.rWrist;
}

// A keyed motion with an optional movement laid over it (a tremble, a
// hop, a clap), which gets the beat.
Move KeyedMove(std::vector<BodyKey> keys, float arm, float hips, Move over = {})
{
    return [=](float b, Pose& p) {
        Apply(BodyAt(keys, b), arm, hips, p);
        if (over)
            over(b, p);
    };
}

// 1 between two beats, easing in and out over the first and last half
// beat, 0 outside: a movement laid over a keyed one starts and stops
// without a jump.
float Within(float b, float from, float to)
{
    const float in = std::clamp((b - from) / 0.5f, 0.0f, 1.0f), out = std::clamp((to - b) / 0.5f, 0.0f, 1.0f);
    const float e = std::min(in, out);
    return e * e * (3 - 2 * e);
}

// Arms keyed for the poses below: a fist pumped high, hands framing a face,
// a finger pointing ahead, an arm crossed over the chest, a palm up
// beckoning, a hand at the eyes.
constexpr std::array<float, 4> kArmPoint{88, 8, 4, 0}, kArmHigh{8, 165, 10, 0}, kArmV{10, 135, 6, 0},
    kArmFace{60, 40, 140, 30}, kArmCross{25, 5, 100, 75}, kArmBeckon{88, 8, 45, -40},
    kArmEyes{62, 20, 150, 35}, kArmOpen{30, 70, 20, 0}, kArmEar{20, 150, 120, 0}, kArmWing{-10, 40, 120, 80},
    kArmStiff{-6, 14, 0, -20}, kArmScratch{30, 150, 140, 0}, kArmHug{45, 0, 120, 80}, kArmKnee{60, 10, 20, 0};

// The duel's opening, played once by the first team (4 beats): a step
// toward the other team with a finger pointed at it, a nod, and back at
// rest, so the motion can loop as well.
Move Challenge(float arm, float hips)
{
    Body rest, point, nod;
    point.dip = 0.25f;
    point.bend = -4;
    point.right = kArmPoint;
    point.left = kArmOnHip;
    point.lLift = 14;
    point.lBend = 10;
    point.nod = 6;
    nod = point;
    nod.nod = -8;
    nod.right = {82, 10, 12, 0};
    return KeyedMove({{0, rest}, {0.8f, point}, {1.6f, point}, {2.0f, nod}, {2.4f, point}, {2.8f, nod},
                      {3.5f, rest}},
                     arm, hips);
}

// The other team's answer (4 beats): a beckoning hand, palm up, curled in
// twice, the chin raised, and back at rest.
Move Beckon(float arm, float hips)
{
    Body rest, ask, curl;
    ask.right = kArmBeckon;
    ask.left = kArmOnHip;
    ask.nod = 10;
    ask.bend = 4;
    ask.sway = 0.6f;
    curl = ask;
    curl.right = {88, 8, 110, -40};
    return KeyedMove({{0, rest}, {0.7f, ask}, {1.1f, curl}, {1.5f, ask}, {1.9f, curl}, {2.3f, ask},
                      {3.4f, rest}},
                     arm, hips);
}

// A duel won by the best of the team (5 beats): a full turn on the spot, a
// jump with both arms thrown up in a V, and the V held, head high.
Move Champion(float arm, float hips)
{
    Body rest, crouch, turn, up, held;
    crouch.dip = 0.8f;
    crouch.bend = -8;
    crouch.left = crouch.right = kArmBack;
    turn.spin = 360;
    turn.left = turn.right = kArmOpen;
    turn.dip = 0.2f;
    up = turn;
    up.dip = 0;
    up.lift = 6;
    up.left = up.right = kArmV;
    up.nod = 14;
    up.bend = 6;
    held = up;
    held.lift = 0;
    return KeyedMove({{0, rest}, {0.5f, crouch}, {1.8f, turn}, {2.2f, crouch}, {2.6f, up}, {3.0f, held},
                      {5.0f, held}},
                     arm, hips, [](float b, Pose& p) {
                         // The fists shake in the air at the end.
                         const float shake = Within(b, 3.0f, 5.5f);
                         p.turn[kLForearm].x += 12 * Pos(Sin(b * 2)) * shake;
                         p.turn[kRForearm].x += 12 * Pos(-Sin(b * 2)) * shake;
                     });
}

// A duel won by a team mate (5 beats): hopping on the spot, clapping over
// the head.
Move Applause(float arm, float hips)
{
    Body rest, up;
    up.left = up.right = {20, 150, 40, 0};
    up.nod = 10;
    return KeyedMove({{0, rest}, {0.6f, up}, {4.2f, up}, {5.0f, rest}}, arm, hips, [](float b, Pose& p) {
        const float on = Within(b, 0.6f, 4.2f), clap = OnBeat(b * 2);
        p.turn[kLUpperArm].z -= 22 * clap * on;
        p.turn[kRUpperArm].z += 22 * clap * on;
        p.shift.y += 2.2f * std::fabs(std::sin(kPi * b)) * on;
    });
}

// A duel lost in anger (5 beats): both fists beaten down, a foot stamped
// twice, the head shaken, and the figure left glaring at the floor.
Move Stomp(float arm, float hips)
{
    Body rest, fists, stamp, shake1, shake2, sulk;
    fists.left = fists.right = {30, 20, 110, 20};
    fists.bend = -6;
    fists.nod = -10;
    stamp = fists;
    stamp.left = stamp.right = {-10, 14, 60, 0};
    stamp.rLift = 40;
    stamp.rBend = 50;
    stamp.dip = 0.3f;
    shake1 = fists;
    shake1.look = 28;
    shake2 = fists;
    shake2.look = -28;
    sulk = fists;
    sulk.left = sulk.right = kArmHang;
    sulk.nod = -28;
    sulk.bend = -12;
    sulk.dip = 0.2f;
    return KeyedMove({{0, rest}, {0.5f, fists}, {1.0f, stamp}, {1.3f, fists}, {1.8f, stamp}, {2.1f, fists},
                      {2.5f, shake1}, {2.9f, shake2}, {3.3f, shake1}, {3.7f, shake2}, {4.4f, sulk}},
                     arm, hips);
}

// The couple game ended well (5 beats): a jump with both arms waving over
// the head, then both hands pressed to the heart, head tilted.
Move Delight(float arm, float hips)
{
    Body rest, crouch, jump, wave, heart;
    crouch.dip = 0.7f;
    jump.lift = 5;
    jump.left = jump.right = kArmHigh;
    jump.nod = 12;
    wave = jump;
    wave.lift = 0;
    heart.left = heart.right = {55, -4, 130, 55};
    heart.tilt = 14;
    heart.nod = 4;
    heart.lLift = 6;
    heart.lBend = 30;
    return KeyedMove({{0, rest}, {0.5f, crouch}, {0.9f, jump}, {1.3f, wave}, {3.0f, wave}, {3.6f, heart},
                      {5.0f, heart}},
                     arm, hips, [](float b, Pose& p) {
                         const float waving = Within(b, 1.3f, 3.0f);
                         p.turn[kLUpperArm].z += 18 * waving * Sin(b);
                         p.turn[kRUpperArm].z += 18 * waving * Sin(b);
                         p.turn[kPelvis].z += 3 * waving * Sin(b);
                     });
}

// The couple game ended poorly (5 beats): a shrug with the palms up, a
// sigh with the shoulders falling and the head turned aside.
Move Shrug(float arm, float hips)
{
    Body rest, shrug, sigh;
    shrug.left = shrug.right = {40, 28, 90, -60};
    shrug.nod = 6;
    shrug.tilt = 12;
    shrug.lift = 0.8f;
    sigh.left = sigh.right = kArmHang;
    sigh.bend = -14;
    sigh.nod = -32;
    sigh.look = 24;
    sigh.dip = 0.15f;
    return KeyedMove({{0, rest}, {0.8f, shrug}, {2.2f, shrug}, {3.0f, sigh}, {5.0f, sigh}}, arm, hips);
}

// The couple game's opening poses (4 beats each, held), played by both
// partners facing each other: a bow, a hand held out to the partner, and a
// heart made of both arms over the head.
Move OpeningPose(int pose, float arm, float hips)
{
    Body rest, to;
    switch (pose) {
    case 0:
        to.bend = -28;
        to.nod = -14;
        to.left = to.right = {22, 8, 88, 55};
        break;
    case 1:
        to.right = {80, 20, 10, 0};
        to.left = kArmOnHip;
        to.bend = -6;
        to.rLift = 12;
        to.rBend = 8;
        to.nod = 6;
        break;
    default:
        to.left = to.right = {6, 165, 115, 0};
        to.tilt = 10;
        to.nod = 8;
        break;
    }
    return KeyedMove({{0, rest}, {1.2f, to}, {4.0f, to}}, arm, hips);
}

// The photographs' poses: each moves into its pose in a beat and a half and
// holds it still to the end of its four beats, for the picture. `man`
// chooses between the partners' forms of a pose.
Move PhotoPose(int pose, bool man, float arm, float hips)
{
    Body to;
    switch (pose) {
    case 0:  // a V sign by the face, the other hand on the hip
        to.right = kArmFace;
        to.left = kArmOnHip;
        to.tilt = -10;
        to.sway = 0.8f;
        break;
    case 1:  // both arms thrown up in a V, chin up
        to.left = to.right = kArmV;
        to.nod = 12;
        to.bend = 4;
        break;
    case 2:  // leaning forward, hands on the knees
        to.left = to.right = kArmKnee;
        to.bend = -22;
        to.dip = 0.5f;
        to.nod = 16;
        break;
    case 3:  // pointing at the camera with both hands
        to.left = to.right = kArmPoint;
        to.lift = 0;
        to.dip = 0.3f;
        to.lOut = 10;
        to.rOut = 10;
        break;
    case 4:  // both hands framing the face
        to.left = to.right = kArmFace;
        to.tilt = 12;
        break;
    case 5:
        if (man) {  // down on one knee, arms opened to the partner
            // The pelvis comes down by a thigh's length onto the right
            // knee; the left thigh level, its shin upright.
            to.lift = -16;
            to.lLift = 88;
            to.lBend = 88;
            to.rLift = -8;
            to.rBend = 98;
            to.left = to.right = kArmOpen;
            to.nod = 8;
        } else {  // a kiss blown from the hand, one heel raised
            to.right = {105, 30, 25, 0};
            to.left = kArmOnHip;
            to.rLift = -14;
            to.rBend = 50;
            to.tilt = 14;
            to.bend = 4;
        }
        break;
    default:  // arms crossed, chin up
        to.left = to.right = kArmCross;
        to.nod = 10;
        to.sway = man ? 0 : 0.8f;
        break;
    }
    return KeyedMove({{0, Body{}}, {1.5f, to}, {4.0f, to}}, arm, hips);
}

// The forfeits of the losing team. The shiver is the dressed dancer's idle
// and loops; the others are played once (5 beats) and end at rest.
Move Forfeit(int kind, float arm, float hips)
{
    Body rest;
    switch (kind) {
    case 0: {  // shivering, arms hugging the body
        Body hug;
        hug.left = hug.right = kArmHug;
        hug.bend = -8;
        hug.nod = -8;
        hug.dip = 0.2f;
        return KeyedMove({{0, hug}}, arm, hips, [](float b, Pose& p) {
            p.turn[kSpine].z += 2.5f * std::sin(2 * kPi * 4 * b);
            p.turn[kHead].z += 2 * std::sin(2 * kPi * 4 * b + 1);
            p.shift.x += 0.3f * std::sin(2 * kPi * 4 * b);
        });
    }
    case 1: {  // a bunny's hops, hands as ears on the head
        Body ears;
        ears.left = ears.right = kArmEar;
        ears.dip = 0.4f;
        return KeyedMove({{0, rest}, {0.6f, ears}, {4.2f, ears}, {5.0f, rest}}, arm, hips, [](float b, Pose& p) {
            const float hop = std::fabs(std::sin(kPi * (b - 0.6f))) * Within(b, 0.6f, 4.2f);
            p.shift.y += 3.5f * hop;
            Leg(p, true, 20 * hop, 40 * hop);
            Leg(p, false, 20 * hop, 40 * hop);
        });
    }
    case 2: {  // a chicken's flapping, knees bobbing, head pecking
        Body wings;
        wings.left = wings.right = kArmWing;
        wings.dip = 0.4f;
        wings.bend = -6;
        return KeyedMove({{0, rest}, {0.5f, wings}, {4.3f, wings}, {5.0f, rest}}, arm, hips, [](float b, Pose& p) {
            const float on = Within(b, 0.5f, 4.3f), flap = OnBeat(b * 2) * on;
            p.turn[kLUpperArm].z += 30 * flap;
            p.turn[kRUpperArm].z -= 30 * flap;
            p.turn[kHead].x -= 14 * OnBeat(b) * on;
            p.turn[kNeck].x += 10 * OnBeat(b) * on;
            Dip(p, 0.3f * OnBeat(b) * on);
        });
    }
    case 3: {  // bowing again and again, hands together
        Body bow, up;
        up.left = up.right = {22, 8, 88, 55};
        bow = up;
        bow.bend = -34;
        bow.nod = -14;
        return KeyedMove({{0, rest}, {0.5f, up}, {1.0f, bow}, {1.5f, up}, {2.0f, bow}, {2.5f, up}, {3.0f, bow},
                          {3.5f, up}, {4.4f, rest}},
                         arm, hips);
    }
    case 4: {  // crying, both hands at the eyes, shoulders shaking
        Body cry;
        cry.left = cry.right = kArmEyes;
        cry.nod = -16;
        cry.bend = -10;
        cry.dip = 0.15f;
        return KeyedMove({{0, rest}, {0.6f, cry}, {4.2f, cry}, {5.0f, rest}}, arm, hips, [](float b, Pose& p) {
            const float on = Within(b, 0.6f, 4.2f);
            p.turn[kSpine1].x += 4 * OnBeat(b * 3) * on;
            p.turn[kHead].y += 10 * Sin(b / 2) * on;
        });
    }
    case 5: {  // a penguin's waddle, arms stiff at the sides
        Body stiff;
        stiff.left = stiff.right = kArmStiff;
        stiff.lOut = stiff.rOut = -4;
        return KeyedMove({{0, rest}, {0.5f, stiff}, {4.3f, stiff}, {5.0f, rest}}, arm, hips, [](float b, Pose& p) {
            const float rock = std::sin(kPi * b) * Within(b, 0.5f, 4.3f);
            p.turn[kPelvis].z += 9 * rock;
            p.turn[kSpine].z -= 4 * rock;
            p.turn[kHead].z -= 6 * rock;
            p.turn[kPelvis].y += 8 * rock;
        });
    }
    default: {  // a monkey: one hand scratching the head, the other the ribs
        Body monkey;
        monkey.left = kArmScratch;
        monkey.right = {20, 70, 140, 80};
        monkey.dip = 0.6f;
        monkey.lOut = monkey.rOut = 12;
        return KeyedMove({{0, rest}, {0.6f, monkey}, {4.2f, monkey}, {5.0f, rest}}, arm, hips,
                         [](float b, Pose& p) {
                             const float on = Within(b, 0.6f, 4.2f);
                             p.turn[kLForearm].x += 20 * OnBeat(b * 2) * on;
                             p.turn[kRForearm].x += 20 * OnBeat(b * 2 + 0.5f) * on;
                             p.shift.y += 1.2f * OnBeat(b) * on;
                             p.turn[kHead].y += 20 * Sin(b / 2) * on;
                         });
    }
    }
}

// The motions of the duel's and the couple game's groups, by file name:
// what each group plays them for (the duel's opening, win and loss, the
// couple game's ends, opening and photograph poses, the forfeits).
enum class Special { kChallenge, kBeckon, kChampion, kApplause, kStomp, kDefeat, kDelight, kShrug, kOpening,
                     kPhoto, kForfeit };
struct SpecialMotion {
    const char* name;
    Special kind;
    int variant;
};
constexpr SpecialMotion kSpecialMotions[] = {
    {"mrest0031.mot", Special::kChallenge, 0}, {"mrest0029.mot", Special::kBeckon, 0},
    {"wrest0011.mot", Special::kChallenge, 0}, {"wrest0014.mot", Special::kBeckon, 0},
    {"mdance0141.mot", Special::kChampion, 0}, {"mrest0023.mot", Special::kApplause, 0},
    {"wrest0003.mot", Special::kChampion, 0},  {"wrest0027.mot", Special::kApplause, 0},
    {"mrest0020.mot", Special::kStomp, 0},     {"wrest0028.mot", Special::kStomp, 0},
    {"wrest0004.mot", Special::kDefeat, 0},
    {"mrest0045.mot", Special::kDelight, 0},   {"wrest0035.mot", Special::kDelight, 0},
    {"mrest0050.mot", Special::kShrug, 0},     {"wrest0040.mot", Special::kShrug, 0},
    {"mrest0041.mot", Special::kOpening, 0},   {"mrest0042.mot", Special::kOpening, 1},
    {"mrest0043.mot", Special::kOpening, 2},   {"wrest0031.mot", Special::kOpening, 0},
    {"wrest0032.mot", Special::kOpening, 1},   {"wrest0033.mot", Special::kOpening, 2},
    {"mrest0044.mot", Special::kPhoto, 0},     {"wrest0034.mot", Special::kPhoto, 0},
    {"mrest0046.mot", Special::kPhoto, 1},     {"mrest0060.mot", Special::kPhoto, 2},
    {"wrest0036.mot", Special::kPhoto, 1},     {"wrest0049.mot", Special::kPhoto, 2},
    {"mrest0048.mot", Special::kPhoto, 3},     {"mrest0061.mot", Special::kPhoto, 4},
    {"wrest0038.mot", Special::kPhoto, 3},     {"wrest0050.mot", Special::kPhoto, 4},
    {"mrest0047.mot", Special::kPhoto, 5},     {"mrest0062.mot", Special::kPhoto, 6},
    {"wrest0037.mot", Special::kPhoto, 5},     {"wrest0051.mot", Special::kPhoto, 6},
    {"mrest0080.mot", Special::kForfeit, 0},   {"wrest0070.mot", Special::kForfeit, 0},
    {"mrest0055.mot", Special::kForfeit, 1},   {"wrest0047.mot", Special::kForfeit, 1},
    {"mrest0052.mot", Special::kForfeit, 2},   {"mrest0054.mot", Special::kForfeit, 3},
    {"wrest0043.mot", Special::kForfeit, 2},   {"wrest0046.mot", Special::kForfeit, 3},
    {"mrest0065.mot", Special::kForfeit, 4},   {"wrest0052.mot", Special::kForfeit, 4},
    {"mrest0066.mot", Special::kForfeit, 5},   {"wrest0053.mot", Special::kForfeit, 5},
    {"mrest0058.mot", Special::kForfeit, 6},   {"wrest0057.mot", Special::kForfeit, 6},
};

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
    for (const SpecialMotion& special : kSpecialMotions) {
        if (name != special.name)
            continue;
        switch (special.kind) {
        case Special::kChallenge: return {64, 16, 2, Challenge(arm, hips)};
        case Special::kBeckon: return {64, 16, 2, Beckon(arm, hips)};
        case Special::kChampion: return {88, 16, 2, Champion(arm, hips)};
        case Special::kApplause: return {80, 16, 2, Applause(arm, hips)};
        case Special::kStomp: return {80, 16, 2, Stomp(arm, hips)};
        case Special::kDefeat: return {80, 16, 2, Defeat(arm, hips)};
        case Special::kDelight: return {80, 16, 2, Delight(arm, hips)};
        case Special::kShrug: return {80, 16, 2, Shrug(arm, hips)};
        case Special::kOpening: return {64, 16, 2, OpeningPose(special.variant, arm, hips)};
        case Special::kPhoto: return {64, 16, 2, PhotoPose(special.variant, man, arm, hips)};
        case Special::kForfeit:
            // The shiver loops: four beats, a whole number of its trembles.
            return special.variant == 0 ? Choreography{64, 16, 1, Forfeit(0, arm, hips)}
                                        : Choreography{80, 16, 2, Forfeit(special.variant, arm, hips)};
        }
    }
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
