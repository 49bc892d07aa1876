#include "world/DanceScript.h"

#include "System/PackFile.h"
#include "platform/ByteIO.h"
#include "world/MotionMgr.h"

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kMagicSize = 8;
constexpr std::array<const char*, 4> kMagics = {"PAS00000", "PAS00001", "PAS00002", "PAS00003"};

// A NUL-terminated text in a fixed field; false when the field holds no NUL.
bool ReadName(ByteReader& in, std::string& out)
{
    std::array<char, CDanceScript::kNameField> field{};
    if (!in.ReadBytes(field.data(), field.size()))
        return false;
    const void* nul = std::memchr(field.data(), '\0', field.size());
    if (!nul)
        return false;
    out.assign(field.data(), static_cast<std::size_t>(static_cast<const char*>(nul) - field.data()));
    return true;
}

bool ReadVector(ByteReader& in, D3DXVECTOR3& v) { return in.ReadF32(v.x) && in.ReadF32(v.y) && in.ReadF32(v.z); }

bool ReadMove(ByteReader& in, int version, DanceMove& move)
{
    if (!ReadName(in, move.name) || !in.ReadU32(move.segmentStart) || !in.ReadU32(move.segmentEnd) ||
        !in.ReadF32(move.duration))
        return false;
    if (version >= 1 && !(ReadVector(in, move.moveOffset) && in.ReadF32(move.yawDegrees) && in.Skip(4)))
        return false;
    if (version >= 2 && !ReadVector(in, move.restOffset))
        return false;
    if (version >= 3 && !in.ReadU8(move.fullSegment))
        return false;
    return true;
}

} // namespace

CDanceScript::~CDanceScript() { Clear(); }

std::size_t CDanceScript::MoveRecordSize(int version)
{
    constexpr std::array<std::size_t, 4> kSizes = {272, 292, 304, 305};
    return kSizes.at(static_cast<std::size_t>(version));
}

void CDanceScript::Clear()
{
    m_sections.clear();
    headerValue = 0;
}

bool CDanceScript::Load(const std::string& name)
{
    Clear();
    CPackFile file;
    if (!file.Open(name))
        return true;
    std::vector<std::uint8_t> bytes(file.GetSize());
    bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    file.Close();
    return LoadFromMemory(bytes);
}

bool CDanceScript::LoadFromMemory(std::span<const std::uint8_t> bytes)
{
    Clear();
    ByteReader in(bytes);
    char magic[kMagicSize] = {};
    if (!in.ReadBytes(magic, sizeof magic))
        return false;
    int version = -1;
    for (std::size_t v = 0; v < kMagics.size(); ++v)
        if (std::memcmp(magic, kMagics[v], kMagicSize) == 0)
            version = static_cast<int>(v);
    if (version < 0)
        return false;

    std::uint32_t value = 0;
    std::string scriptName;
    std::uint32_t sectionCount = 0;
    if ((version >= 1 && !in.ReadU32(value)) || !ReadName(in, scriptName) || !in.ReadU32(sectionCount))
        return false;
    // Counts are believed only as far as the bytes left can hold them, so a
    // forged count never sizes an allocation.
    if (sectionCount > in.Remaining() / kSectionHeader)
        return false;

    const std::size_t recordSize = MoveRecordSize(version);
    std::vector<std::unique_ptr<DanceSection>> sections;
    sections.reserve(sectionCount);
    for (std::uint32_t s = 0; s < sectionCount; ++s) {
        auto section = std::make_unique<DanceSection>();
        std::uint32_t moveCount = 0;
        if (!in.ReadU32(section->firstValue) || !in.ReadU32(section->unitLength) || !in.ReadU32(moveCount))
            return false;
        if (moveCount > in.Remaining() / recordSize)
            return false;
        section->moves.resize(moveCount);
        for (DanceMove& move : section->moves)
            if (!ReadMove(in, version, move))
                return false;
        sections.push_back(std::move(section));
    }
    m_sections = std::move(sections);
    headerValue = value;
    return true;
}

bool CDanceScript::ResolveMotions()
{
    CMotionMgr* motions = CMotionMgr::GetInstance();
    if (!motions)
        return true;
    for (const auto& section : m_sections)
        for (DanceMove& move : section->moves)
            move.motionIndex = motions->AddDanceMotion(move.name.c_str());
    return true;
}

DanceSection* CDanceScript::GetSection(std::size_t i) const
{
    return i < m_sections.size() ? m_sections[i].get() : nullptr;
}

std::uint32_t CDanceScript::GetSectionValue(std::size_t i) const
{
    const DanceSection* section = GetSection(i);
    return section ? section->unitLength : 0;
}

float CDanceScript::GetSectionLength(std::size_t i) const
{
    const DanceSection* section = GetSection(i);
    float length = 0.0f;
    if (section)
        for (const DanceMove& move : section->moves)
            length += move.duration;
    return length;
}
