/*
 * A dance script (".dps", versions 0 to 3): the sections of a song's
 * choreography, each a list of moves that play a segment of a motion for a
 * number of seconds. Every count, length and name in a file is checked
 * against the bytes it has: a file that is short, claims more than it holds
 * or leaves a name unterminated loads nothing. Fields a version does not
 * store are zero.
 */
#pragma once

#include "platform/D3DXMath.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct DanceMove {
    // Motion file name with a placeholder first letter for the sex.
    std::string name;
    std::int32_t motionIndex = 0;
    std::uint32_t segmentStart = 0;
    std::uint32_t segmentEnd = 0;
    float duration = 0.0f;
    D3DXVECTOR3 moveOffset{0.0f, 0.0f, 0.0f};
    float yawDegrees = 0.0f;
    D3DXVECTOR3 restOffset{0.0f, 0.0f, 0.0f};
    std::uint8_t fullSegment = 0;
};

struct DanceSection {
    std::uint32_t firstValue = 0;
    // The section's length in script time units.
    std::uint32_t unitLength = 0;
    std::vector<DanceMove> moves;
};

class CDanceScript {
public:
    static constexpr std::size_t kNameField = 260;
    static constexpr std::size_t kSectionHeader = 12;

    CDanceScript() = default;
    ~CDanceScript();
    CDanceScript(const CDanceScript&) = delete;
    CDanceScript& operator=(const CDanceScript&) = delete;

    // Replaces the contents with the file's, named against the current
    // archive folder. A missing file gives true and no sections; a file that
    // is not a script of a known version, or is damaged, gives false and no
    // sections.
    bool Load(const std::string& name);
    bool LoadFromMemory(std::span<const std::uint8_t> bytes);

    // Gives every move a dance-motion index of the motion library, a new
    // one per move even when names repeat.
    bool ResolveMotions();

    std::size_t GetSectionCount() const { return m_sections.size(); }
    // Null past the end.
    DanceSection* GetSection(std::size_t i) const;
    // The section's unit length, 0 past the end.
    std::uint32_t GetSectionValue(std::size_t i) const;
    // The moves' durations summed in order, in seconds; 0 past the end.
    float GetSectionLength(std::size_t i) const;

    void Clear();

    // Script time units per bar; 0 for a version 0 script, which stores none.
    std::uint32_t headerValue = 0;

    // Bytes of one move record of a version.
    static std::size_t MoveRecordSize(int version);

private:
    std::vector<std::unique_ptr<DanceSection>> m_sections;
};
