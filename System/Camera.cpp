/*
 * Loads a camera path and plays it against the frame clock. The constructor splits a list entry,
 * reads the file and hands its bytes to ReadPath, which fills the eye, up and target keys and
 * works out a key rate. Update turns elapsed time into a key index, and the getters pick the key
 * for that index. Restart must be called when a camera is put on screen, since loading does not
 * start its clock. The end callbacks run from inside Update.
 */
#include "System/Camera.h"

#include "System/FrameNow.h"
#include "System/PackFile.h"
#include "System/QelException.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kTagSize = 12;
// Bytes per key in the file: four floats for an eye or target key, three for an up key.
constexpr std::size_t kEyeKeySize = 16;
constexpr std::size_t kUpKeySize = 12;

bool ReadKeys4(ByteReader& reader, std::uint32_t count, std::vector<D3DXVECTOR4>& keys)
{
    // Dividing the bytes left avoids the overflow that multiplying the count could cause, and the
    // check comes before the resize so a damaged count allocates nothing. With 40 bytes left two
    // keys fit, and a count of 3 is refused.
    if (reader.Remaining() / kEyeKeySize < count)
        return false;
    keys.resize(count);
    for (auto& k : keys) {
        reader.ReadF32(k.x);
        reader.ReadF32(k.y);
        reader.ReadF32(k.z);
        reader.ReadF32(k.w);
    }
    return reader.Ok();
}

bool ReadKeys3(ByteReader& reader, std::uint32_t count, std::vector<D3DXVECTOR3>& keys)
{
    if (reader.Remaining() / kUpKeySize < count)
        return false;
    keys.resize(count);
    for (auto& k : keys) {
        reader.ReadF32(k.x);
        reader.ReadF32(k.y);
        reader.ReadF32(k.z);
    }
    return reader.Ok();
}

D3DXVECTOR3 ToVec3(const D3DXVECTOR4& v) { return {v.x, v.y, v.z}; }

} // namespace

CCamera::CCamera(const std::string& entry)
{
    std::string file;
    ParseListEntry(entry, file, m_listMode);
    CPackFile pack;
    if (!pack.Open(file))
        THROW_ERROR("Camera create fail! Can't open file %s", file.c_str());
    std::vector<std::uint8_t> bytes(pack.GetSize());
    // Cut to what was really read, so a short read shows up in ReadPath as a truncated file and
    // not as zero bytes.
    bytes.resize(pack.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    if (!ReadPath(bytes))
        THROW_ERROR("Camera create fail! Bad file %s", file.c_str());
}

CCamera::~CCamera() = default;

// The mode is 0 or 1. "a:0" gives 0, "a:7" gives 1, and "a:x:0" gives 0, because a second colon
// moves the number behind it. Spaces and a sign may precede the number.
void CCamera::ParseListEntry(const std::string& entry, std::string& file, std::uint8_t& mode)
{
    const auto colon = entry.find(':');
    file = entry.substr(0, colon);
    mode = 1;
    if (colon == std::string::npos)
        return;
    std::string rest = entry.substr(colon + 1);
    if (const auto second = rest.find(':'); second != std::string::npos)
        rest = rest.substr(second + 1);
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '-' || rest[i] == '+'))
        negative = rest[i++] == '-';
    if (i >= rest.size() || rest[i] < '0' || rest[i] > '9')
        return; // no number: the default mode
    long value = 0;
    // Only zero or not zero matters, so reading stops once the value reaches 10 and a long run of
    // digits can't overflow.
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && value < 10; ++i)
        value = value * 10 + (rest[i] - '0');
    if (!negative && value == 0)
        mode = 0;
}

// The key rate, clock, offset, list mode and callbacks are left as they were.
void CCamera::ClearKeys()
{
    m_eyeFixed = m_targetFixed = m_still = false;
    m_keyCount = 0;
    m_eyeKeys.clear();
    m_upKeys.clear();
    m_targetKeys.clear();
    m_keyIndex = 0;
    m_duration = 0;
}

bool CCamera::ReadPath(std::span<const std::uint8_t> bytes)
{
    ClearKeys();
    ByteReader reader(bytes);
    char tag[kTagSize];
    if (!reader.ReadBytes(tag, kTagSize))
        return false;
    const bool v2 = std::memcmp(tag, "CV0000000002", kTagSize) == 0;
    const bool v34 = std::memcmp(tag, "CV0000000003", kTagSize) == 0 || std::memcmp(tag, "CV0000000004", kTagSize) == 0;
    if (!v2 && !v34) {
        // Nothing to show: ends at once and is drawn through the default camera.
        m_still = true;
        return true;
    }

    std::uint32_t duration = 0;
    std::uint8_t eyeFixed = 0, targetFixed = 0;
    std::uint32_t count = 0;
    reader.ReadU32(duration);
    // Version 2 files have no byte for a fixed eye, so the flag stays 0 and their eye always has a
    // full set of keys.
    if (v34)
        reader.ReadU8(eyeFixed);
    reader.ReadU8(targetFixed);
    reader.ReadU32(count);
    if (!reader.Ok())
        return false;

    // A fixed eye or target stores a single key whatever the count says. The up keys shrink to one
    // only when both are fixed, and only then may the count be 0.
    const bool bothFixed = eyeFixed && targetFixed;
    const std::uint32_t eyeCount = eyeFixed ? 1 : count;
    const std::uint32_t upCount = (v34 && bothFixed) ? 1 : count;
    const std::uint32_t targetCount = targetFixed ? 1 : count;
    // Key index runs up to count - 1 in every moving array.
    if (count == 0 && !(v34 && bothFixed))
        return false;
    if (!ReadKeys4(reader, eyeCount, m_eyeKeys) || !ReadKeys3(reader, upCount, m_upKeys) ||
        !ReadKeys4(reader, targetCount, m_targetKeys)) {
        // Drops the arrays read before the failing one, so HasKeys can't report a half-loaded
        // path.
        ClearKeys();
        return false;
    }

    m_eyeFixed = eyeFixed != 0;
    m_targetFixed = targetFixed != 0;
    m_keyCount = count;
    if (v34) {
        m_duration = duration;
        // With eye and target both fixed there is nothing to step through; Update then just waits
        // for the duration to pass.
        m_still = bothFixed;
    }
    if (duration == 0) {
        // No time to play the path in: shown at its first key, over at once.
        m_still = true;
        m_keyRate = 0;
    } else {
        // Keys per millisecond: 300 keys over 10000 ms give 0.03, or one key about every 33 ms.
        m_keyRate = static_cast<float>(count) / static_cast<float>(duration);
    }
    return true;
}

void CCamera::InitFixed(const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
{
    ClearKeys();
    m_keyCount = 1;
    m_targetFixed = true;
    m_eyeKeys = {D3DXVECTOR4(eye.x, eye.y, eye.z, 0)};
    m_upKeys = {D3DXVECTOR3(0, 1, 0)};
    m_targetKeys = {D3DXVECTOR4(target.x, target.y, target.z, 0)};
    BuildOwnView();
}

// Uses the keys, index and offset of this moment. Later calls to SetOffset or SetFirstKeys don't
// refresh the result.
void CCamera::BuildOwnView()
{
    const D3DXVECTOR3 eye = GetEye();
    const D3DXVECTOR3 target = GetTarget();
    const D3DXVECTOR3 up = GetUp();
    D3DXMatrixLookAtLH(&m_view, &eye, &target, &up);
    // A view without an inverse, as when eye and target coincide, falls back to identity.
    if (!D3DXMatrixInverse(&m_inverseView, nullptr, &m_view))
        D3DXMatrixIdentity(&m_inverseView);
    const D3DXVECTOR3 dir = target - eye;
    D3DXVec3Normalize(&m_viewDir, &dir);
}

void CCamera::Restart()
{
    m_keyIndex = 0;
    m_startTime = FrameNow();
}

D3DXVECTOR3 CCamera::GetEye() const
{
    if (m_eyeKeys.empty())
        return m_offset;
    // A fixed eye has one key while the index may run further, hence key 0. The clamp keeps the
    // index inside the array in the other cases.
    return ToVec3(m_eyeKeys[m_eyeFixed ? 0 : std::min<std::size_t>(m_keyIndex, m_eyeKeys.size() - 1)]) + m_offset;
}

void CCamera::SetFirstKeys(const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
{
    if (!m_eyeKeys.empty()) {
        m_eyeKeys[0].x = eye.x;
        m_eyeKeys[0].y = eye.y;
        m_eyeKeys[0].z = eye.z;
    }
    if (!m_targetKeys.empty()) {
        m_targetKeys[0].x = target.x;
        m_targetKeys[0].y = target.y;
        m_targetKeys[0].z = target.z;
    }
}

// The offset is not added here, so SetOffset moves the eye alone and changes the viewing
// direction.
D3DXVECTOR3 CCamera::GetTarget() const
{
    if (m_targetKeys.empty())
        return {};
    return ToVec3(m_targetKeys[m_targetFixed ? 0 : std::min<std::size_t>(m_keyIndex, m_targetKeys.size() - 1)]);
}

D3DXVECTOR3 CCamera::GetUp() const
{
    if (m_upKeys.empty())
        return {0, 1, 0};
    return m_upKeys[m_still ? 0 : std::min<std::size_t>(m_keyIndex, m_upKeys.size() - 1)];
}

std::uint32_t CCamera::GetPathLength() const
{
    if (m_eyeKeys.empty())
        return 0;
    if (m_still)
        return m_duration;
    if (!(m_keyRate > 0.0f))
        return 0;
    // The inverse of the rate's calculation: 300 keys at 0.03 give 10000 ms. The limit comes
    // before the conversion, which is undefined for values too large for the type.
    const double ms = double(m_keyCount) / double(m_keyRate);
    return ms >= 4294967295.0 ? UINT32_MAX : std::uint32_t(std::llround(ms));
}

void CCamera::Update()
{
    const std::uint32_t now = FrameNow();
    // Unsigned subtraction stays right when the 32-bit clock wraps between the two times.
    const std::uint32_t elapsed = now - m_startTime;
    if (m_still) {
        // Fires on each update past the duration until the camera is restarted or no longer
        // updated.
        if (elapsed >= m_duration)
            m_endCallbacks.Fire1(this);
        return;
    }
    // At 0.03 keys per ms, 50 ms make 1.5 keys: the index moves by 1 and the clock starts again.
    // Below one whole key the clock is left running, so short frames add up.
    const float keys = static_cast<float>(elapsed) * m_keyRate;
    if (!(keys >= 1.0f))
        return;
    // The fraction of a key not yet reached is dropped with the restart of
    // the clock.
    const std::uint64_t advance = keys >= 4294967296.0f ? UINT32_MAX : static_cast<std::uint64_t>(keys);
    m_startTime = now;
    // Summed in 64 bits, so a huge advance can't wrap round to a small index.
    const std::uint64_t index = std::uint64_t{m_keyIndex} + advance;
    if (index >= m_keyCount) {
        m_keyIndex = m_keyCount ? m_keyCount - 1 : 0;
        // Fired last, with index and clock already settled: a callback may restart this very
        // camera, and nothing here then overwrites its fresh state.
        m_endCallbacks.Fire1(this);
    } else {
        m_keyIndex = static_cast<std::uint32_t>(index);
    }
}
