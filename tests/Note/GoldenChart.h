// A tiny chart typed byte by byte, and its headers. The CRCs and the
// scrambled block below were computed apart from the program's own code
// (CRC-32 of zlib over the scrambled bytes, the scrambler written out again)
// and pasted here.
#pragma once

#include "Note/NoteChart.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace golden {

// Hexadecimal byte pairs; blanks and '|' between them are ignored.
inline std::vector<std::uint8_t> Hex(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c == ' ' || c == '|' || c == '\n')
            continue;
        else
            throw std::invalid_argument("not a hex digit");
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

inline std::vector<std::uint8_t> Zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

inline std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline constexpr std::size_t kInfoSize = 300;
inline constexpr std::size_t kBodySize = 412;

// Difficulty 0: two bars, seven records:
//   bar 0 lane 1: tempo 150 at tick 0
//   bar 0 lane 2: notes at ticks 0 and 96 (serials 0, 1)
//   bar 0 lane 5: a note at tick 96 with sound parameter A 1 (serial 2)
//   bar 1 lane 0: the bar cut after half of it
//   bar 1 lane 3: a long note from tick 0 to tick 96 (serials 3, 4)
//   bar 1 lane 8: key lane 6's value 9, no serial
//   bar 1 lane 7: a record without values
// Difficulty 1: one bar, one note in lane 4. Difficulty 2: one empty bar.
inline std::vector<std::uint8_t> InfoBytes(std::string_view songId)
{
    return Cat({Hex(songId), Hex("67 6E 00 00"), Zeros(8), Hex("00 00 F0 42"), Zeros(20),
                Hex("05 00 00 00 | 01 00 00 00 | 00 00 00 00"),  // note counts
                Hex("01 00 00 00 | 00 00 00 00 | 00 00 00 00"),  // bar counts
                Hex("07 00 00 00 | 01 00 00 00 | 00 00 00 00"),  // record counts
                Zeros(196),
                Hex("11 00 00 00 | 22 00 00 00 | 33 00 00 00"),  // length values
                Hex("2C 01 00 00 | 90 01 00 00 | 9C 01 00 00"),  // data offsets 300, 400, 412
                Zeros(4)});
}

inline std::vector<std::uint8_t> RecordBytes()
{
    return Hex("00 00 00 00 | 01 00 | 01 00 | 00 00 16 43"
               "00 00 00 00 | 02 00 | 04 00 | 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"
               "00 00 00 00 | 05 00 | 02 00 | 00 00 00 00 03 00 10 00"
               "01 00 00 00 | 00 00 | 01 00 | 00 00 00 3F"
               "01 00 00 00 | 03 00 | 02 00 | 04 00 00 02 04 00 00 03"
               "01 00 00 00 | 08 00 | 01 00 | 09 00 00 00"
               "01 00 00 00 | 07 00 | 00 00"
               "00 00 00 00 | 04 00 | 01 00 | 05 00 00 00");
}

// The same chart as a model for the chart writer, which the writer's test
// holds to the typed bytes.
inline NoteChartInfo TinyInfo(std::uint32_t songId = 10001)
{
    NoteChartInfo info;
    info.songId = songId;
    info.bpm = 120.0f;
    info.noteCount = {5, 1, 0};
    info.barCount = {1, 0, 0};
    info.lengthValue = {0x11, 0x22, 0x33};
    return info;
}

inline std::uint32_t F32(float v) { return std::bit_cast<std::uint32_t>(v); }

inline std::array<std::vector<NoteRecord>, 3> TinyRecords()
{
    return {{
        {{0, 1, {F32(150.0f)}},
         {0, 2, {1, 0, 2, 0}},
         {0, 5, {0, 0x00100003}},
         {1, 0, {F32(0.5f)}},
         {1, 3, {0x02000004, 0x03000004}},
         {1, 8, {9}},
         {1, 7, {}}},
        {{0, 4, {5}}},
        {},
    }};
}

// Song 10001 (the room chart) or song 0 (the tutorial chart).
inline std::vector<std::uint8_t> RoomBody() { return Cat({InfoBytes("11 27 00 00"), RecordBytes()}); }
inline std::vector<std::uint8_t> TutorialBody() { return Cat({InfoBytes("00 00 00 00"), RecordBytes()}); }

struct Keys {
    std::uint32_t keyA;
    std::uint32_t keyB;
    std::uint32_t bodyCrc;   // of the body scrambled with keyB
    std::uint32_t headerCrc; // of the block's first 32 bytes scrambled with keyA
};

inline constexpr Keys kRoomPlain{0, 0, 0xC1F4AD74u, 0xE468FCDFu};
inline constexpr Keys kRoomKeyed{0x1234ABCDu, 0x0BADF00Du, 0x81B0DA55u, 0xD230A41Fu};
inline constexpr Keys kTutorialKeyed{0x00C0FFEEu, 0x7E57AB1Eu, 0xCADB94E4u, 0x2A2A99FBu};

// The block of kRoomKeyed as stored: keyB and the body CRC at 4 and 8,
// scrambled with keyA.
inline std::vector<std::uint8_t> RoomKeyedBlock()
{
    return Hex("53ad8188d8b9d875448bcda3d9267181abc0f6b8213c382420ca981d446254cc"
               "750d9ff4723eaac56418b9ae6cc72f2934c9a18e");
}

inline std::vector<std::uint8_t> U32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// The header's first 32 bytes: "qelm", version 1, total size 412 + 84.
inline std::vector<std::uint8_t> HeaderFront(const Keys& k)
{
    return Cat({Hex("71 65 6C 6D | 01 00 00 00 | F0 01 00 00"), U32(k.keyA), U32(k.headerCrc), Zeros(12)});
}

// The block before scrambling.
inline std::vector<std::uint8_t> PlainBlock(const Keys& k)
{
    return Cat({Zeros(4), U32(k.keyB), U32(k.bodyCrc), Zeros(40)});
}

} // namespace golden
