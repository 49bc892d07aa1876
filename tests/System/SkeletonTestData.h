// Skeleton and motion images written field by field in the file layouts, for
// the skeleton, motion and cache tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace skeleton_test {

using Bytes = std::vector<std::uint8_t>;

inline void PutU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutF32(Bytes& b, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}

inline void PutText(Bytes& b, const std::string& text, std::size_t field)
{
    for (std::size_t i = 0; i < field; ++i)
        b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

inline void PutMatrix(Bytes& b, const float (&m)[16])
{
    for (const float v : m)
        PutF32(b, v);
}

inline constexpr float kTranslate0_10_0[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1};
// A quarter turn about Z, then 5 along X.
inline constexpr float kRotZ90Move5[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};

// 112-byte bone record: matrix, first child, next sibling, 12 unread bytes,
// 28-byte name.
inline void PutBone(Bytes& b, const float (&m)[16], std::uint32_t child, std::uint32_t sibling,
                    const std::string& name)
{
    PutMatrix(b, m);
    PutU32(b, child);
    PutU32(b, sibling);
    PutText(b, "\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xAA", 12);
    PutText(b, name, 28);
}

// "Bip01" (up 10) with one child "Bip01 Spine" (quarter turn, 5 along X).
inline Bytes TwoBoneHrc(std::uint32_t child0 = 1, std::uint32_t sibling1 = 0, std::uint32_t child1 = 0)
{
    Bytes b;
    PutText(b, "HRCSIGNATURE", 12);
    PutU32(b, 2);
    PutBone(b, kTranslate0_10_0, child0, 0, "Bip01");
    PutBone(b, kRotZ90Move5, child1, sibling1, "Bip01 Spine");
    return b;
}

inline void PutTrackHeader(Bytes& b, std::uint32_t bone, std::uint32_t m, std::uint32_t r, std::uint32_t s,
                           std::uint32_t p)
{
    PutU32(b, bone);
    PutU32(b, m);
    PutU32(b, r);
    PutU32(b, s);
    PutU32(b, p);
}

inline constexpr float kHalf = 0.70710678f;

// Track 0 drives bone 0 with rotation keys (identity at 0, the stored
// conjugate of a quarter turn about Z at 10), one scale key (2, 2, 2) and
// position keys (0 at 0, 10 along X at 10). Track 1 drives bone 1 with
// matrix keys: 1 along X at 0, 2 along X at 10. Length 10.
inline Bytes EveryKeyMot(float length = 10)
{
    Bytes b;
    PutText(b, "MOTSIGNATURE", 12);
    PutU32(b, 2);
    PutTrackHeader(b, 0, 0, 2, 1, 2);
    for (const float v : {0.f, 0.f, 0.f, 1.f, 0.f})
        PutF32(b, v);
    for (const float v : {0.f, 0.f, -kHalf, kHalf, 10.f})
        PutF32(b, v);
    for (const float v : {2.f, 2.f, 2.f, 0.f})
        PutF32(b, v);
    for (const float v : {0.f, 0.f, 0.f, 0.f})
        PutF32(b, v);
    for (const float v : {10.f, 0.f, 0.f, 10.f})
        PutF32(b, v);
    PutTrackHeader(b, 1, 2, 7, 7, 7);  // r, s, p ignored beside matrices
    PutMatrix(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
    PutF32(b, 0);
    PutMatrix(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1});
    PutF32(b, 10);
    PutF32(b, length);
    return b;
}

// Bone 0 moves along X from 0 at time 0 to `length` at time `length`.
inline Bytes LinearMot(float length)
{
    Bytes b;
    PutText(b, "MOTSIGNATURE", 12);
    PutU32(b, 1);
    PutTrackHeader(b, 0, 0, 0, 0, 2);
    for (const float v : {0.f, 0.f, 0.f, 0.f, length, 0.f, 0.f, length})
        PutF32(b, v);
    PutF32(b, length);
    return b;
}

}  // namespace skeleton_test
