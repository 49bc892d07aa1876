/*
 * Converts effect files to and from their records and splits the name lists into entries.
 * ReadEftFile reads elements and links at fixed offsets, refuses counts and indices that would
 * leave their arrays, and only then follows the links and clamps the remaining values. That order
 * matters, because SpawnedElements uses the stored counts and indices without testing them again.
 * ElementFields and LinkFields hold the layout once for both directions, so a field added there is
 * read and written alike.
 */
#include "world/EffectFile.h"

#include "platform/ByteIO.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Reads at fixed offsets of one record; a read past it marks the reader.
class RecordReader {
public:
    // Offsets count from the start of the span given here, not from the start of the file.
    explicit RecordReader(std::span<const std::uint8_t> record) : m_reader(record) {}
    void I32(std::size_t offset, std::int32_t& v)
    {
        m_reader.Seek(offset);
        m_reader.ReadI32(v);
    }
    void U32(std::size_t offset, std::uint32_t& v)
    {
        m_reader.Seek(offset);
        m_reader.ReadU32(v);
    }
    void F32(std::size_t offset, float& v)
    {
        m_reader.Seek(offset);
        m_reader.ReadF32(v);
    }
    void Vec3(std::size_t offset, D3DXVECTOR3& v)
    {
        F32(offset, v.x);
        F32(offset + 4, v.y);
        F32(offset + 8, v.z);
    }
    std::int32_t I32(std::size_t offset)
    {
        std::int32_t v = 0;
        I32(offset, v);
        return v;
    }

private:
    ByteReader m_reader;
};

// Writes at fixed offsets of a record already sized.
class RecordWriter {
public:
    RecordWriter(std::vector<std::uint8_t>& bytes, std::size_t base) : m_bytes(bytes), m_base(base) {}
    void U32(std::size_t offset, const std::uint32_t& v)
    {
        // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02
        // 01. A write past the sized buffer throws through at().
        for (int i = 0; i < 4; ++i)
            m_bytes.at(m_base + offset + i) = std::uint8_t(v >> (8 * i));
    }
    void I32(std::size_t offset, const std::int32_t& v) { U32(offset, std::uint32_t(v)); }
    void F32(std::size_t offset, const float& v)
    {
        // Copying the bits instead of converting the value keeps the float exactly as it was.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(offset, bits);
    }
    void Vec3(std::size_t offset, const D3DXVECTOR3& v)
    {
        F32(offset, v.x);
        F32(offset + 4, v.y);
        F32(offset + 8, v.z);
    }

private:
    std::vector<std::uint8_t>& m_bytes;
    std::size_t m_base;
};

bool Fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

// Every stored field of an element at its offset, for reading and writing.
template <class IO>
void ElementFields(IO& r, SEftElement& e)
{
    // Both IO classes must offer U32, I32, F32 and Vec3 with matching arguments for this template
    // to serve them. The gaps between offsets are stored words that are passed over. The last
    // field ends at byte 2236, inside the 2248 of a record, and a new field has to stay inside it
    // too.
    r.U32(0x004, e.flags);
    r.I32(0x008, e.kind);
    r.F32(0x014, e.motionTime);
    r.I32(0x018, e.meshIndex);
    r.F32(0x01C, e.motionStart);
    r.F32(0x020, e.motionEnd);
    r.I32(0x024, e.motionRate);
    r.I32(0x028, e.motionLoop);
    r.I32(0x030, e.copies);
    r.I32(0x038, e.life);
    r.I32(0x040, e.randomDelay);
    r.I32(0x044, e.spreadA);
    r.I32(0x048, e.spreadB);
    r.F32(0x04C, e.depthOffset);
    r.Vec3(0x050, e.direction);
    r.Vec3(0x05C, e.position);
    r.Vec3(0x068, e.rotation);
    r.Vec3(0x080, e.size);
    r.I32(0x0D8, e.childTrigger);
    r.I32(0x0DC, e.attachMode);
    r.I32(0x0E0, e.startAtParent);
    r.I32(0x0E4, e.inheritDirection);
    r.I32(0x0E8, e.parentAlpha);
    r.F32(0x0EC, e.triggerStep);
    r.Vec3(0x0F0, e.inheritTurn);
    r.I32(0x100, e.parentOrientation);
    r.I32(0x104, e.fromParentWorld);
    r.I32(0x108, e.frameLoop);
    r.I32(0x10C, e.stepsPerFrame);
    r.I32(0x114, e.frameCount);
    r.I32(0x118, e.frame);
    // The 16 texture numbers take 64 bytes and end at 0x15C, where the rectangles begin; those
    // take 256 bytes and end at 0x25C, where the scroll values begin. Changing kEftFrames would
    // make these ranges overlap or leave holes.
    for (int i = 0; i < kEftFrames; ++i) {
        r.I32(0x11C + 4 * i, e.frameTextures[i]);
        for (int k = 0; k < 4; ++k)
            r.F32(0x15C + 16 * i + 4 * k, e.frameRects[i][k]);
    }
    r.F32(0x25C, e.uScroll);
    r.F32(0x260, e.vScroll);
    for (int c = 0; c < kEftChannels; ++c) {
        // A channel takes 76 bytes: 4 for the key count, 64 for eight keys of two floats and 8 for
        // the limits. Channel 16 starts at 0x76C and ends at 0x7B8, exactly where the life
        // variance follows.
        const std::size_t at = 0x2AC + 76 * c;
        SEftChannel& channel = e.channels[c];
        r.I32(at, channel.keyCount);
        for (int k = 0; k < kEftKeys; ++k) {
            r.F32(at + 4 + 8 * k, channel.keys[k].time);
            r.F32(at + 8 + 8 * k, channel.keys[k].value);
        }
        r.F32(at + 68, channel.minimum);
        r.F32(at + 72, channel.maximum);
    }
    r.I32(0x7B8, e.lifeVariance);
    r.Vec3(0x7BC, e.offsetAngles);
    r.F32(0x7C8, e.offsetNear);
    r.F32(0x7CC, e.offsetFar);
    r.F32(0x7D0, e.speed);
    r.Vec3(0x7D4, e.rotationJitter);
    r.Vec3(0x7E0, e.sizeVariance);
    r.I32(0x7EC, e.turnChance);
    r.I32(0x7F0, e.turnMode);
    r.I32(0x7F4, e.turnMask);
    r.Vec3(0x7F8, e.turnMinimum);
    r.Vec3(0x804, e.turnMaximum);
    r.Vec3(0x810, e.turnClamp);
    r.I32(0x83C, e.homingMode);
    r.I32(0x840, e.homingPeriod);
    r.I32(0x844, e.homingChance);
    r.F32(0x84C, e.homingBoost);
    r.F32(0x86C, e.fallStart);
    r.F32(0x870, e.fallGrowth);
    r.I32(0x87C, e.ringSegments);
    r.F32(0x880, e.ringBottomRadius);
    r.F32(0x884, e.ringTopRadius);
    r.I32(0x888, e.homingDelay);
    r.F32(0x88C, e.ringHeight);
    r.I32(0x8B0, e.alphaThreshold);
    r.F32(0x8B4, e.timeScale);
    r.I32(0x8B8, e.timeScaled);
}

template <class IO>
void LinkFields(IO& r, SEftLinks& links)
{
    // Each array takes 128 bytes: roots from 4, delays from 132, then the link count at 260,
    // parents from 264 and children from 392. The arrays end at 520, and the rest of the 664-byte
    // record is not touched.
    r.I32(0, links.rootCount);
    r.I32(260, links.linkCount);
    for (int i = 0; i < kEftElements; ++i) {
        r.I32(4 + 4 * i, links.roots[i]);
        r.I32(132 + 4 * i, links.rootDelays[i]);
        r.I32(264 + 4 * i, links.parents[i]);
        r.I32(392 + 4 * i, links.children[i]);
    }
}

// Clamps stored values into their bounds. A value the effect uses is noted
// when it had to move; one it never reads is brought in bounds silently.
class Clamper {
public:
    explicit Clamper(std::vector<std::string>& notes) : m_notes(notes) {}
    // The record the next values belong to, as the notes name it.
    void At(std::string record) { m_record = std::move(record); }
    void operator()(std::int32_t& v, std::int32_t low, std::int32_t high, bool used, const char* what)
    {
        // With bounds 0 to 255 a used mesh index of 300 in element 3 becomes 255 and is noted as
        // "element 3 mesh 300 -> 255". At must have named the record beforehand, or the note
        // carries the previous one.
        const std::int32_t in = std::clamp(v, low, high);
        if (in != v && used)
            m_notes.push_back(m_record + " " + what + " " + std::to_string(v) + " -> " + std::to_string(in));
        v = in;
    }

private:
    std::vector<std::string>& m_notes;
    std::string m_record;
};

void ClampElement(SEftElement& e, bool used, Clamper& clamp)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    clamp(e.frameCount, 0, kEftFrames, used, "frame count");
    // Needs the frame count already clamped. With 4 frames the highest frame is 3; with none it is
    // 15, so that the number still fits the texture array.
    clamp(e.frame, 0, (e.frameCount > 0 ? e.frameCount : kEftFrames) - 1, used, "frame");
    // All 16 slots are brought into bounds, but only those below the frame count can produce a
    // note.
    for (int i = 0; i < kEftFrames; ++i)
        clamp(e.frameTextures[i], 0, kEftTableSize - 1, used && i < e.frameCount, "frame texture");
    clamp(e.meshIndex, 0, kEftTableSize - 1, used && (e.flags & kEftMesh), "mesh");
    for (SEftChannel& c : e.channels)
        clamp(c.keyCount, 0, kEftKeys, used, "key count");
    // Fewer than 3 segments are raised to 3 when the ring is built.
    clamp(e.ringSegments, std::numeric_limits<std::int32_t>::min(), kEftMaxRingSegments,
          used && (e.flags & kEftGeometry) && (e.flags & kEftRing), "ring segments");
    // For this and the next value only negative numbers move, as the upper bound is the largest
    // the type can hold.
    clamp(e.randomDelay, 0, kMax, used, "random delay");
    clamp(e.lifeVariance, 0, kMax, used, "life variance");
}

// The count must already be known to fit the span. Entries past it are not looked at, so junk in
// unused slots does not refuse a file.
bool CheckIndices(std::span<const std::int32_t> indices, std::int32_t count, const char* what, std::string& error)
{
    for (std::int32_t i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= kEftElements)
            return Fail(error, std::string(what) + " " + std::to_string(indices[i]));
    return true;
}

// The elements an instance of the file can spawn: the roots and, through
// the links, their children (the first eight of each parent), leaving out
// an element spawned in no copy or of a kind that is never spawned, and
// what only it would spawn.
std::array<bool, kEftElements> SpawnedElements(const SEftFile& file)
{
    const SEftLinks& links = file.links;
    std::array<std::int32_t, kEftElements> childCount{};
    std::array<std::array<std::int32_t, kEftMaxChildren>, kEftElements> children{};
    // Groups the links by parent in file order. The parent is used as an index directly, so
    // CheckIndices must have accepted the links before; a ninth child of the same parent is
    // dropped.
    for (std::int32_t k = 0; k < links.linkCount; ++k) {
        const std::int32_t parent = links.parents[k];
        if (childCount[parent] < kEftMaxChildren)
            children[parent][childCount[parent]++] = links.children[k];
    }
    std::array<bool, kEftElements> spawned{};
    std::vector<std::int32_t> pending(links.roots.begin(), links.roots.begin() + links.rootCount);
    while (!pending.empty()) {
        const std::int32_t i = pending.back();
        pending.pop_back();
        const SEftElement& e = file.elements[i];
        // The first test also ends cycles: with links 1 to 2 and 2 to 1, each element is expanded
        // once and then skipped. A refused element does not add its children, but they can still
        // be reached through another parent or as roots.
        if (spawned[i] || e.kind < 0 || e.kind > 2 || e.copies <= 0)
            continue;
        spawned[i] = true;
        pending.insert(pending.end(), children[i].begin(), children[i].begin() + childCount[i]);
    }
    return spawned;
}

} // namespace

bool ReadEftFile(std::span<const std::uint8_t> bytes, SEftFile& out, std::string& error,
                 std::vector<std::string>& clamped)
{
    clamped.clear();
    // Covers everything up to and including the name count, 105376 bytes, so the fixed subspans
    // below cannot run past the data.
    if (bytes.size() < kEftNameCountAt + 4)
        return Fail(error, "short file");
    out = SEftFile{};
    RecordReader head(bytes.first(4));
    out.version = head.I32(0);
    for (int i = 0; i < kEftElements; ++i) {
        RecordReader r(bytes.subspan(kEftElementsAt + i * kEftElementBytes, kEftElementBytes));
        ElementFields(r, out.elements[i]);
    }

    RecordReader r(bytes.subspan(kEftLinksAt, kEftLinkBytes));
    SEftLinks& links = out.links;
    LinkFields(r, links);
    // A count of 32 fills the array and is still valid. Both counts have to pass before
    // CheckIndices may use them as loop limits.
    if (links.rootCount < 0 || links.rootCount > kEftElements)
        return Fail(error, "root count " + std::to_string(links.rootCount));
    if (links.linkCount < 0 || links.linkCount > kEftElements)
        return Fail(error, "link count " + std::to_string(links.linkCount));
    if (!CheckIndices(links.roots, links.rootCount, "root", error) ||
        !CheckIndices(links.parents, links.linkCount, "parent", error) ||
        !CheckIndices(links.children, links.linkCount, "child", error))
        return false;

    ByteReader rest(bytes.subspan(kEftNameCountAt));
    std::uint32_t names = 0;
    rest.ReadU32(names);
    // Dividing the remaining bytes avoids a product that could overflow. With 600 bytes left, 2
    // names of 260 fit and a count of 3 is refused.
    if (names > rest.Remaining() / kEftNameBytes)
        return Fail(error, "name count " + std::to_string(names));
    // The names themselves are not kept; they are skipped only to reach the viewer transform
    // behind them.
    rest.Skip(std::size_t(names) * kEftNameBytes);
    // An older version keeps the defaults set by the reset of the output: position and rotation 0,
    // scale 1.
    if (out.version >= 3) {
        D3DXVECTOR3* const vectors[3] = {&out.viewerPosition, &out.viewerRotation, &out.viewerScale};
        for (D3DXVECTOR3* v : vectors)
            rest.ReadF32(v->x), rest.ReadF32(v->y), rest.ReadF32(v->z);
        if (!rest.Ok())
            return Fail(error, "short viewer transform");
    }

    // Needed before clamping, as it decides which changes are noted. The kind and copies it looks
    // at are not altered by the clamps.
    const std::array<bool, kEftElements> spawned = SpawnedElements(out);
    Clamper clamp(clamped);
    for (int i = 0; i < kEftElements; ++i) {
        clamp.At("element " + std::to_string(i));
        ClampElement(out.elements[i], spawned[i], clamp);
    }
    // The root indices were checked above, so they can pick the flag of the element that each
    // delay belongs to.
    for (std::int32_t k = 0; k < links.rootCount; ++k) {
        clamp.At("root " + std::to_string(k));
        clamp(links.rootDelays[k], 0, std::numeric_limits<std::int32_t>::max(), spawned[links.roots[k]], "delay");
    }
    return true;
}

std::vector<std::uint8_t> WriteEftFile(const SEftFile& file)
{
    // Starting from zeros leaves the skipped words and the name count at 0, so the viewer
    // transform comes directly behind the count. Its three vectors of 12 bytes make up the 36.
    std::vector<std::uint8_t> bytes(kEftNameCountAt + 4 + (file.version >= 3 ? 36 : 0), 0);
    RecordWriter(bytes, 0).I32(0, file.version);
    // ElementFields and LinkFields take their record by non-const reference because they also read
    // into it, so a constant file needs a copy here.
    SEftFile copy = file;
    for (int i = 0; i < kEftElements; ++i) {
        RecordWriter w(bytes, kEftElementsAt + i * kEftElementBytes);
        ElementFields(w, copy.elements[i]);
    }
    RecordWriter links(bytes, kEftLinksAt);
    LinkFields(links, copy.links);
    if (file.version >= 3) {
        RecordWriter viewer(bytes, kEftNameCountAt + 4);
        viewer.Vec3(0, file.viewerPosition);
        viewer.Vec3(12, file.viewerRotation);
        viewer.Vec3(24, file.viewerScale);
    }
    return bytes;
}

std::vector<std::string> ReadEffectList(std::span<const std::uint8_t> bytes)
{
    std::vector<std::string> entries;
    std::size_t pos = 0;
    while (pos < bytes.size() && entries.size() < std::size_t(kEftTableSize)) {
        std::size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        std::vector<std::string> words;
        std::string word;
        // The line end counts as a blank, which closes the last word; it is tested first, so no
        // byte past the data is read when the last line has no newline. Words after the second are
        // not needed, so the scan may stop early.
        for (std::size_t i = pos; i <= end && words.size() < 3; ++i) {
            const bool blank = i == end || bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == 0;
            if (!blank) {
                word += char(bytes[i]);
            } else if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        }
        if (!words.empty())
            entries.push_back(words.size() > 1 ? words[1] : std::string());
        // Steps over the newline. A line without words has added nothing by now: "0 a", an empty
        // line, "1" and "2 b" give the three entries "a", "" and "b".
        pos = end + 1;
    }
    return entries;
}
