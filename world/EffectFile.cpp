#include "world/EffectFile.h"

#include "platform/ByteIO.h"

namespace {

// Reads at fixed offsets of one record; a read past it marks the reader.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> record) : m_reader(record) {}
    std::int32_t I32(std::size_t offset)
    {
        std::int32_t v = 0;
        m_reader.Seek(offset);
        m_reader.ReadI32(v);
        return v;
    }
    std::uint32_t U32(std::size_t offset)
    {
        std::uint32_t v = 0;
        m_reader.Seek(offset);
        m_reader.ReadU32(v);
        return v;
    }
    float F32(std::size_t offset)
    {
        float v = 0;
        m_reader.Seek(offset);
        m_reader.ReadF32(v);
        return v;
    }
    D3DXVECTOR3 Vec3(std::size_t offset) { return {F32(offset), F32(offset + 4), F32(offset + 8)}; }
    bool Ok() const { return m_reader.Ok(); }

private:
    ByteReader m_reader;
};

bool Fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

void ReadElement(RecordReader& r, SEftElement& e)
{
    e.flags = r.U32(0x004);
    e.kind = r.I32(0x008);
    e.motionTime = r.F32(0x014);
    e.meshIndex = r.I32(0x018);
    e.motionStart = r.F32(0x01C);
    e.motionEnd = r.F32(0x020);
    e.motionRate = r.I32(0x024);
    e.motionLoop = r.I32(0x028);
    e.copies = r.I32(0x030);
    e.life = r.I32(0x038);
    e.randomDelay = r.I32(0x040);
    e.spreadA = r.I32(0x044);
    e.spreadB = r.I32(0x048);
    e.depthOffset = r.F32(0x04C);
    e.direction = r.Vec3(0x050);
    e.position = r.Vec3(0x05C);
    e.rotation = r.Vec3(0x068);
    e.size = r.Vec3(0x080);
    e.childTrigger = r.I32(0x0D8);
    e.attachMode = r.I32(0x0DC);
    e.startAtParent = r.I32(0x0E0);
    e.inheritDirection = r.I32(0x0E4);
    e.parentAlpha = r.I32(0x0E8);
    e.triggerStep = r.F32(0x0EC);
    e.inheritTurn = r.Vec3(0x0F0);
    e.parentOrientation = r.I32(0x100);
    e.fromParentWorld = r.I32(0x104);
    e.frameLoop = r.I32(0x108);
    e.stepsPerFrame = r.I32(0x10C);
    e.frameCount = r.I32(0x114);
    e.frame = r.I32(0x118);
    for (int i = 0; i < kEftFrames; ++i) {
        e.frameTextures[i] = r.I32(0x11C + 4 * i);
        for (int k = 0; k < 4; ++k)
            e.frameRects[i][k] = r.F32(0x15C + 16 * i + 4 * k);
    }
    e.uScroll = r.F32(0x25C);
    e.vScroll = r.F32(0x260);
    for (int c = 0; c < kEftChannels; ++c) {
        const std::size_t at = 0x2AC + 76 * c;
        SEftChannel& channel = e.channels[c];
        channel.keyCount = r.I32(at);
        for (int k = 0; k < kEftKeys; ++k) {
            channel.keys[k].time = r.F32(at + 4 + 8 * k);
            channel.keys[k].value = r.F32(at + 8 + 8 * k);
        }
        channel.minimum = r.F32(at + 68);
        channel.maximum = r.F32(at + 72);
    }
    e.lifeVariance = r.I32(0x7B8);
    e.offsetAngles = r.Vec3(0x7BC);
    e.offsetNear = r.F32(0x7C8);
    e.offsetFar = r.F32(0x7CC);
    e.speed = r.F32(0x7D0);
    e.rotationJitter = r.Vec3(0x7D4);
    e.sizeVariance = r.Vec3(0x7E0);
    e.turnChance = r.I32(0x7EC);
    e.turnMode = r.I32(0x7F0);
    e.turnMask = r.I32(0x7F4);
    e.turnMinimum = r.Vec3(0x7F8);
    e.turnMaximum = r.Vec3(0x804);
    e.turnClamp = r.Vec3(0x810);
    e.homingMode = r.I32(0x83C);
    e.homingPeriod = r.I32(0x840);
    e.homingChance = r.I32(0x844);
    e.homingBoost = r.F32(0x84C);
    e.fallStart = r.F32(0x86C);
    e.fallGrowth = r.F32(0x870);
    e.ringSegments = r.I32(0x87C);
    e.ringBottomRadius = r.F32(0x880);
    e.ringTopRadius = r.F32(0x884);
    e.homingDelay = r.I32(0x888);
    e.ringHeight = r.F32(0x88C);
    e.alphaThreshold = r.I32(0x8B0);
    e.timeScale = r.F32(0x8B4);
    e.timeScaled = r.I32(0x8B8);
}

bool CheckElement(const SEftElement& e, int index, std::string& error)
{
    const std::string at = "element " + std::to_string(index) + ": ";
    if (e.frameCount < 0 || e.frameCount > kEftFrames)
        return Fail(error, at + "frame count " + std::to_string(e.frameCount));
    if (e.frame < 0 || e.frame >= kEftFrames || (e.frameCount > 0 && e.frame >= e.frameCount))
        return Fail(error, at + "frame " + std::to_string(e.frame));
    for (int i = 0; i < e.frameCount; ++i)
        if (e.frameTextures[i] < 0 || e.frameTextures[i] >= kEftTableSize)
            return Fail(error, at + "frame texture " + std::to_string(e.frameTextures[i]));
    if ((e.flags & kEftMesh) && (e.meshIndex < 0 || e.meshIndex >= kEftTableSize))
        return Fail(error, at + "mesh " + std::to_string(e.meshIndex));
    for (const SEftChannel& c : e.channels)
        if (c.keyCount < 0 || c.keyCount > kEftKeys)
            return Fail(error, at + "key count " + std::to_string(c.keyCount));
    if ((e.flags & kEftGeometry) && (e.flags & kEftRing) && e.ringSegments > kEftMaxRingSegments)
        return Fail(error, at + "ring segments " + std::to_string(e.ringSegments));
    if (e.randomDelay < 0 || e.lifeVariance < 0)
        return Fail(error, at + "negative delay or variance");
    return true;
}

bool CheckIndices(std::span<const std::int32_t> indices, std::int32_t count, const char* what, std::string& error)
{
    for (std::int32_t i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= kEftElements)
            return Fail(error, std::string(what) + " " + std::to_string(indices[i]));
    return true;
}

} // namespace

bool ReadEftFile(std::span<const std::uint8_t> bytes, SEftFile& out, std::string& error)
{
    if (bytes.size() < kEftNameCountAt + 4)
        return Fail(error, "short file");
    out = SEftFile{};
    RecordReader head(bytes.first(4));
    out.version = head.I32(0);
    for (int i = 0; i < kEftElements; ++i) {
        RecordReader r(bytes.subspan(kEftElementsAt + i * kEftElementBytes, kEftElementBytes));
        ReadElement(r, out.elements[i]);
        if (!CheckElement(out.elements[i], i, error))
            return false;
    }

    RecordReader r(bytes.subspan(kEftLinksAt, kEftLinkBytes));
    SEftLinks& links = out.links;
    links.rootCount = r.I32(0);
    links.linkCount = r.I32(260);
    for (int i = 0; i < kEftElements; ++i) {
        links.roots[i] = r.I32(4 + 4 * i);
        links.rootDelays[i] = r.I32(132 + 4 * i);
        links.parents[i] = r.I32(264 + 4 * i);
        links.children[i] = r.I32(392 + 4 * i);
    }
    if (links.rootCount < 0 || links.rootCount > kEftElements)
        return Fail(error, "root count " + std::to_string(links.rootCount));
    if (links.linkCount < 0 || links.linkCount > kEftElements)
        return Fail(error, "link count " + std::to_string(links.linkCount));
    if (!CheckIndices(links.roots, links.rootCount, "root", error) ||
        !CheckIndices(links.parents, links.linkCount, "parent", error) ||
        !CheckIndices(links.children, links.linkCount, "child", error))
        return false;
    for (std::int32_t i = 0; i < links.rootCount; ++i)
        if (links.rootDelays[i] < 0)
            return Fail(error, "root delay " + std::to_string(links.rootDelays[i]));

    ByteReader rest(bytes.subspan(kEftNameCountAt));
    std::uint32_t names = 0;
    rest.ReadU32(names);
    if (names > rest.Remaining() / kEftNameBytes)
        return Fail(error, "name count " + std::to_string(names));
    rest.Skip(std::size_t(names) * kEftNameBytes);
    if (out.version >= 3) {
        D3DXVECTOR3* const vectors[3] = {&out.viewerPosition, &out.viewerRotation, &out.viewerScale};
        for (D3DXVECTOR3* v : vectors)
            rest.ReadF32(v->x), rest.ReadF32(v->y), rest.ReadF32(v->z);
        if (!rest.Ok())
            return Fail(error, "short viewer transform");
    }
    return true;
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
        pos = end + 1;
    }
    return entries;
}
