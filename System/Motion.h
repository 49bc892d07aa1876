/*
 * A motion: one track per animated bone, each either whole matrices or any
 * mix of rotation, scale and position keys, with one time per key. Loading
 * rejects counts beyond the image and lengths that are not positive, so
 * folding a time into the length always ends. Sampling skips tracks whose
 * bone the skeleton does not have; bones without a track keep their local
 * matrix. A loaded motion is never changed, so several skeletons (and
 * threads) may sample it at once.
 */
#pragma once

#include "System/ResourceMgr.h"

#include "platform/D3DXMath.h"

#include <span>
#include <vector>

class CHierarchy;

struct SMotionTrack {
    std::uint32_t bone = 0;
    std::vector<D3DXMATRIX> matrixKeys;
    std::vector<D3DXQUATERNION> rotationKeys;
    std::vector<D3DXVECTOR3> positionKeys;
    std::vector<D3DXVECTOR3> scaleKeys;
    std::vector<float> matrixTimes;
    std::vector<float> rotationTimes;
    std::vector<float> positionTimes;
    std::vector<float> scaleTimes;
};

// Key pair and fraction for time x in an ascending list of key times; a
// single key gives {0, 0, 0}. Times before the first key give a negative
// fraction. The list must not be empty.
struct SKeyPos {
    std::size_t lo = 0;
    std::size_t hi = 0;
    float fraction = 0;
};
SKeyPos FindKey(std::span<const float> times, float x);

class CMotion : public IResource {
public:
    static constexpr float kBlendRate = 0.002f;  // per millisecond: 500 ms fades

    void LoadFromMemory(std::span<const std::uint8_t> image) override;

    void Sample(float time, float blendWeight, CHierarchy& skeleton) const;

    float GetLength() const { return m_length; }
    float GetBlendRate() const { return m_blendRate; }
    const std::vector<SMotionTrack>& GetTracks() const { return m_tracks; }

private:
    float m_length = 0;
    float m_blendRate = kBlendRate;
    std::vector<SMotionTrack> m_tracks;
};
