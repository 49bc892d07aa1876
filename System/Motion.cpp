/*
 * Loads keyframed motions and poses a skeleton from them. Loading fills one track per animated
 * bone, with key times in arrays beside the keys, and throws when the data is cut short or the
 * length is not positive and finite. Sampling finds the keys around a time in each track and
 * writes the bone's local matrix. A track uses either whole matrices or separate scale, rotation
 * and position keys.
 */
#include "System/Motion.h"

#include "System/Hierarchy.h"
#include "System/QelException.h"

#include "platform/ByteIO.h"

#include <cmath>

namespace {
void ReadVec3(ByteReader& in, D3DXVECTOR3& v)
{
    in.ReadF32(v.x);
    in.ReadF32(v.y);
    in.ReadF32(v.z);
}

// Called before each resize, so a bad count throws instead of allocating. The product is taken in
// 64 bits: 0x10000000 keys of 16 bytes would wrap to 0 in 32 bits and pass.
void CheckRoom(const ByteReader& in, std::uint32_t count, std::size_t keySize)
{
    if (static_cast<std::uint64_t>(count) * keySize > in.Remaining())
        THROW_ERROR("motion has %u keys beyond its data: ", count);
}
}  // namespace

// Finds the two keys around x by halving; times must be ascending and not empty. With times 0, 10,
// 20, 30 and x = 12, the range narrows from 0..3 to 1..3 to 1..2, and the fraction is (12 - 10) /
// 10 = 0.2.
SKeyPos FindKey(std::span<const float> times, float x)
{
    SKeyPos k;
    const std::size_t c = times.size();
    if (c > 1) {
        k.hi = c - 1;
        while (k.lo + 1 != k.hi) {
            const std::size_t mid = (k.lo + k.hi) / 2;
            if (x < times[mid])
                k.hi = mid;
            else
                k.lo = mid;
        }
        k.hi = k.lo + 1;
    }
    // Past the last key the pose holds: x = 40 in that example becomes 30, giving fraction 1.
    if (x > times[k.hi])
        x = times[k.hi];
    const float span = times[k.hi] - times[k.lo];
    // Two keys at the same time, or a single key, would divide by zero; they give fraction 0.
    k.fraction = span > 0 ? (x - times[k.lo]) / span : 0.0f;
    return k;
}

void CMotion::LoadFromMemory(std::span<const std::uint8_t> image)
{
    m_tracks.clear();
    m_length = 0;
    ByteReader in(image);
    std::uint32_t trackCount = 0;
    if (!in.Skip(12) || !in.ReadU32(trackCount))
        THROW_ERROR("motion header truncated: ");
    // A track takes at least 20 bytes: the bone number and four key counts.
    CheckRoom(in, trackCount, 20);
    m_tracks.resize(trackCount);
    for (SMotionTrack& t : m_tracks) {
        std::uint32_t m = 0, r = 0, s = 0, p = 0;
        in.ReadU32(t.bone);
        in.ReadU32(m);
        in.ReadU32(r);
        in.ReadU32(s);
        in.ReadU32(p);
        if (!in.Ok())
            THROW_ERROR("motion track truncated: ");
        // Matrix keys replace the other three kinds: their counts are ignored and the next track
        // follows at once. A key is 68 bytes, 16 floats and a time.
        if (m != 0) {
            CheckRoom(in, m, 68);
            t.matrixKeys.resize(m);
            t.matrixTimes.resize(m);
            for (std::uint32_t i = 0; i < m; ++i) {
                for (auto& row : t.matrixKeys[i].m)
                    for (float& v : row)
                        in.ReadF32(v);
                in.ReadF32(t.matrixTimes[i]);
            }
            continue;
        }
        CheckRoom(in, r, 20);
        t.rotationKeys.resize(r);
        t.rotationTimes.resize(r);
        for (std::uint32_t i = 0; i < r; ++i) {
            D3DXQUATERNION& q = t.rotationKeys[i];
            in.ReadF32(q.x);
            in.ReadF32(q.y);
            in.ReadF32(q.z);
            in.ReadF32(q.w);
            in.ReadF32(t.rotationTimes[i]);
        }
        CheckRoom(in, s, 16);
        t.scaleKeys.resize(s);
        t.scaleTimes.resize(s);
        for (std::uint32_t i = 0; i < s; ++i) {
            ReadVec3(in, t.scaleKeys[i]);
            in.ReadF32(t.scaleTimes[i]);
        }
        CheckRoom(in, p, 16);
        t.positionKeys.resize(p);
        t.positionTimes.resize(p);
        for (std::uint32_t i = 0; i < p; ++i) {
            ReadVec3(in, t.positionKeys[i]);
            in.ReadF32(t.positionTimes[i]);
        }
    }
    if (!in.ReadF32(m_length))
        THROW_ERROR("motion length missing: ");
    // Written as a negated test so that NaN, which fails every comparison, is rejected too.
    if (!(m_length > 0) || !std::isfinite(m_length))
        THROW_ERROR("motion length is not positive: ");
}

// The weight b pulls the result towards the bone's saved pose: 0 gives the motion alone, 1 the
// saved values. Bones without a track are left as they are.
void CMotion::Sample(float time, float b, CHierarchy& skeleton) const
{
    skeleton.SetHasPose();
    const std::uint32_t boneCount = skeleton.GetBoneCount();
    for (const SMotionTrack& t : m_tracks) {
        if (t.bone >= boneCount)
            continue;
        SBone& bone = skeleton.GetBone(t.bone);
        if (!t.matrixKeys.empty()) {
            const SKeyPos k = FindKey(t.matrixTimes, time);
            // Matrix keys are not interpolated or blended with b; the nearer key is taken, the
            // earlier one at exactly 0.5.
            bone.local = t.matrixKeys[k.fraction <= 0.5f ? k.lo : k.hi];
            continue;
        }
        D3DXMATRIX local;
        if (!t.scaleKeys.empty()) {
            const SKeyPos k = FindKey(t.scaleTimes, time);
            D3DXVec3Lerp(&bone.scale, &t.scaleKeys[k.lo], &t.scaleKeys[k.hi], k.fraction);
            // The bone keeps the unblended value; the blend goes into the local matrix only.
            // Position works alike: 10 with a saved 4 and b = 0.25 gives 8.5.
            D3DXVECTOR3 used = bone.scale;
            if (b != 0)
                used = bone.scale + (bone.savedScale - bone.scale) * b;
            D3DXMatrixScaling(&local, used.x, used.y, used.z);
        }
        if (!t.rotationKeys.empty()) {
            const SKeyPos k = FindKey(t.rotationTimes, time);
            D3DXQUATERNION q;
            D3DXQuaternionSlerp(&q, &t.rotationKeys[k.lo], &t.rotationKeys[k.hi], k.fraction);
            // The keys hold the conjugate of the rotation applied.
            q.w = -q.w;
            bone.rotation = q;
            if (b != 0)
                D3DXQuaternionSlerp(&q, &bone.rotation, &bone.savedRotation, b);
            D3DXMATRIX rotation;
            D3DXMatrixRotationQuaternion(&rotation, &q);
            if (t.scaleKeys.empty())
                local = rotation;
            else
                D3DXMatrixMultiply(&local, &local, &rotation);
        }
        if (!t.positionKeys.empty()) {
            const SKeyPos k = FindKey(t.positionTimes, time);
            D3DXVec3Lerp(&bone.position, &t.positionKeys[k.lo], &t.positionKeys[k.hi], k.fraction);
            D3DXVECTOR3 used = bone.position;
            if (b != 0)
                used = bone.position + (bone.savedPosition - bone.position) * b;
            D3DXMATRIX translation;
            D3DXMatrixTranslation(&translation, used.x, used.y, used.z);
            D3DXMatrixMultiply(&local, &local, &translation);
        }
        bone.local = local;
    }
}
