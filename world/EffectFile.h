/*
 * Effect files (".eft") and the effect system's two name lists. A file is
 * read field by field into records of its own: the pointer slots and other
 * runtime words an element stores are never read, so nothing in a file can
 * name memory. A file shorter than it claims, or whose root and link counts
 * or element indices run past their arrays, gives nothing. Any other value
 * out of its bounds (frame, key and segment counts, table indices, negative
 * delays) is clamped into them; the clamps of values an effect uses (those
 * of the elements its roots and links can spawn) are reported, those of
 * values it never reads are not, so junk in a slot the file leaves unused
 * costs nothing. Indices into the mesh and texture tables are only bounded
 * by the tables' size here; whether an entry was filled is the effect
 * system's business when it draws.
 */
#pragma once

#include "platform/D3DXMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int kEftElements = 32;
inline constexpr int kEftChannels = 17;
inline constexpr int kEftKeys = 8;
inline constexpr int kEftFrames = 16;
inline constexpr int kEftMaxChildren = 8;
inline constexpr std::int32_t kEftTableSize = 256;
// A ring is built with at least 3 and at most this many segments.
inline constexpr std::int32_t kEftMaxRingSegments = 64;

inline constexpr std::size_t kEftElementBytes = 2248;
inline constexpr std::size_t kEftLinkBytes = 664;
inline constexpr std::size_t kEftUnusedBlock = 32768;
inline constexpr std::size_t kEftNameBytes = 260;
inline constexpr std::size_t kEftElementsAt = 4 + kEftUnusedBlock;
inline constexpr std::size_t kEftLinksAt = kEftElementsAt + kEftElements * kEftElementBytes;
inline constexpr std::size_t kEftNameCountAt = kEftLinksAt + kEftLinkBytes;

// Element flags.
inline constexpr std::uint32_t kEftByCurves = 0x1;
inline constexpr std::uint32_t kEftByLines = 0x2;
inline constexpr std::uint32_t kEftSimple = 0x4;
inline constexpr std::uint32_t kEftGeometry = kEftByCurves | kEftByLines | kEftSimple;
inline constexpr std::uint32_t kEftRing = 0x8;
inline constexpr std::uint32_t kEftBillboard = 0x10000;
inline constexpr std::uint32_t kEftMesh = 0x20000;
inline constexpr std::uint32_t kEftHidden = 0x40000;
inline constexpr std::uint32_t kEftLoop = 0x80000;

struct SEftKey {
    float time = 0;   // 0 to 480 across the element's life
    float value = 0;  // 0 at the top (1.0) to 462 at the bottom (0.0)
};

struct SEftChannel {
    std::int32_t keyCount = 0;
    std::array<SEftKey, kEftKeys> keys{};
    float minimum = 0;
    float maximum = 0;
};

// What a file stores of one element; angles in degrees unless named.
struct SEftElement {
    std::uint32_t flags = 0;
    std::int32_t kind = 0;
    float motionTime = 0;
    std::int32_t meshIndex = 0;
    float motionStart = 0;
    float motionEnd = 0;
    std::int32_t motionRate = 0;
    std::int32_t motionLoop = 0;
    std::int32_t copies = 0;
    std::int32_t life = 0;
    std::int32_t randomDelay = 0;
    std::int32_t spreadA = 0;
    std::int32_t spreadB = 0;
    float depthOffset = 0;
    D3DXVECTOR3 direction;
    D3DXVECTOR3 position;
    D3DXVECTOR3 rotation;  // radians
    D3DXVECTOR3 size;
    std::int32_t childTrigger = 0;
    std::int32_t attachMode = 0;
    std::int32_t startAtParent = 0;
    std::int32_t inheritDirection = 0;
    std::int32_t parentAlpha = 0;
    float triggerStep = 0;
    D3DXVECTOR3 inheritTurn;
    std::int32_t parentOrientation = 0;
    std::int32_t fromParentWorld = 0;
    std::int32_t frameLoop = 0;
    std::int32_t stepsPerFrame = 0;
    std::int32_t frameCount = 0;
    std::int32_t frame = 0;
    std::array<std::int32_t, kEftFrames> frameTextures{};
    std::array<std::array<float, 4>, kEftFrames> frameRects{};  // left u, top v, right u, bottom v
    float uScroll = 0;
    float vScroll = 0;
    std::array<SEftChannel, kEftChannels> channels{};
    std::int32_t lifeVariance = 0;
    D3DXVECTOR3 offsetAngles;
    float offsetNear = 0;
    float offsetFar = 0;
    float speed = 0;
    D3DXVECTOR3 rotationJitter;
    D3DXVECTOR3 sizeVariance;
    std::int32_t turnChance = 0;
    std::int32_t turnMode = 0;
    std::int32_t turnMask = 0;
    D3DXVECTOR3 turnMinimum;
    D3DXVECTOR3 turnMaximum;
    D3DXVECTOR3 turnClamp;
    std::int32_t homingMode = 0;
    std::int32_t homingPeriod = 0;
    std::int32_t homingChance = 0;
    float homingBoost = 0;
    float fallStart = 0;
    float fallGrowth = 0;
    std::int32_t ringSegments = 0;
    float ringBottomRadius = 0;
    float ringTopRadius = 0;
    std::int32_t homingDelay = 0;
    float ringHeight = 0;
    std::int32_t alphaThreshold = 0;
    float timeScale = 0;
    std::int32_t timeScaled = 0;
};

struct SEftLinks {
    std::int32_t rootCount = 0;
    std::array<std::int32_t, kEftElements> roots{};
    std::array<std::int32_t, kEftElements> rootDelays{};  // update steps
    std::int32_t linkCount = 0;
    std::array<std::int32_t, kEftElements> parents{};
    std::array<std::int32_t, kEftElements> children{};
};

struct SEftFile {
    std::int32_t version = 0;
    std::array<SEftElement, kEftElements> elements{};
    SEftLinks links;
    D3DXVECTOR3 viewerPosition{0, 0, 0};
    D3DXVECTOR3 viewerRotation{0, 0, 0};
    D3DXVECTOR3 viewerScale{1, 1, 1};
};

// Fills `out` from a whole file, with one line in `clamped` for each used
// value that had to be brought into its bounds; false with the reason in
// `error` for a file that is short or whose structure breaks a bound (then
// `out` is unspecified).
bool ReadEftFile(std::span<const std::uint8_t> bytes, SEftFile& out, std::string& error,
                 std::vector<std::string>& clamped);

// The file of a template, with no names; fields the reader does not read
// are written as zeros.
std::vector<std::uint8_t> WriteEftFile(const SEftFile& file);

// The used lines of "xmesh\list.txt" or "generic\list.txt", each the second
// of its blank-separated words. A line without words is not used; a line
// with a single word is used and names nothing, so the entries after it
// keep the numbers of their lines. At most kEftTableSize entries.
std::vector<std::string> ReadEffectList(std::span<const std::uint8_t> bytes);
