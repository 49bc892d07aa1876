/*
 * The records of a note chart file, each read and written field by field in
 * little-endian order. A chart is a 300-byte NoteChartInfo followed by the
 * NoteRecords of its three difficulties; its body is scrambled with keyB and
 * checked by a CRC-32 that the 84-byte NoteChartHeader carries inside a block
 * scrambled with keyA. Room charts keep the header apart (the server sends it
 * with the game start); tutorial charts begin with it.
 *
 * Reading a record only checks that its bytes are there. Whether its values
 * make sense (bar, lane, slot count, tempo) is the loader's business, so that
 * a writer can also produce the damaged charts the tests need. Unread bytes
 * are kept as they came, so a record read and written again is the same.
 */
#pragma once

#include "System/Crc32.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ByteReader;
class ByteWriter;

// The chart grid: 192 ticks to a bar, 48 to a beat.
inline constexpr std::uint32_t kTicksPerBar = 192;
inline constexpr std::uint32_t kTicksPerBeat = 48;

// Lanes of a record: 0 cuts the bar short, 1 changes the tempo, 2 to 5 are
// the four playing lanes (key lanes 0 to 3), 6 and up carry key-sound events.
inline constexpr std::uint16_t kNoteLaneCount = 34;
inline constexpr std::uint16_t kBarLengthLane = 0;
inline constexpr std::uint16_t kTempoLane = 1;
inline constexpr std::uint16_t kFirstPlayLane = 2;
inline constexpr std::uint16_t kPlayLaneCount = 4;
inline constexpr std::uint16_t kFirstSoundLane = 6;
// The keyboard reader knows seven keys, so seven key lanes (chart lanes 2 to
// 8) keep per-lane data; only the first four are played.
inline constexpr std::uint16_t kKeyLaneCount = 7;

inline constexpr std::uint32_t kMaxNoteBars = 500;
inline constexpr std::uint32_t kMaxNotes = 3000;
inline constexpr std::size_t kDifficultyCount = 3;

// The bytes "qelm" in file order.
inline constexpr std::uint32_t kNoteChartMagic = 0x6D6C6571u;
inline constexpr std::uint32_t kNoteChartVersion = 1;

struct NoteChartHeader {
    static constexpr std::size_t kSize = 84;
    // Header bytes 32 to 83, scrambled with keyA; the header CRC covers the
    // first 32 of them as they are stored.
    static constexpr std::size_t kBlockOffset = 32;
    static constexpr std::size_t kBlockSize = 52;
    static constexpr std::size_t kCrcSpan = 32;
    // Places of keyB and bodyCrc inside the descrambled block.
    static constexpr std::size_t kKeyBInBlock = 4;
    static constexpr std::size_t kBodyCrcInBlock = 8;

    std::uint32_t magic = kNoteChartMagic;
    std::uint32_t version = kNoteChartVersion;
    // Body size + 84 in both forms: the room chart's file size + 84, the
    // tutorial chart's whole file.
    std::uint32_t totalSize = 0;
    std::uint32_t keyA = 0;
    std::uint32_t headerCrc = 0;
    std::array<std::uint8_t, 12> unread20{};
    std::array<std::uint8_t, kBlockSize> block{};

    bool Read(ByteReader& in);
    bool Write(ByteWriter& out) const;
    // Exactly 84 bytes, as the room state keeps them.
    static bool FromBytes(std::span<const std::uint8_t> bytes, NoteChartHeader& header);
    std::array<std::uint8_t, kSize> ToBytes() const;

    // CRC-32 of the stored block's first 32 bytes, to compare with headerCrc.
    std::uint32_t BlockCrc() const { return Crc32(block.data(), kCrcSpan); }
};

// keyB and bodyCrc, taken from a copy of the block descrambled with keyA; the
// header itself stays as it is.
struct NoteChartKeys {
    std::uint32_t keyB = 0;
    std::uint32_t bodyCrc = 0;
};
NoteChartKeys OpenNoteChartBlock(const NoteChartHeader& header, std::uint32_t multiplier);

struct NoteChartInfo {
    static constexpr std::size_t kSize = 300;
    static constexpr std::size_t kTagSize = 4;

    std::uint32_t songId = 0;
    // A NUL-terminated "gn" in any letter case.
    std::array<std::uint8_t, kTagSize> tag{'g', 'n', 0, 0};
    std::array<std::uint8_t, 8> unread8{};
    float bpm = 0.0f;
    std::array<std::uint8_t, 20> unread20{};
    std::array<std::uint32_t, kDifficultyCount> noteCount{};
    // The highest bar number, so a difficulty has barCount + 1 bars.
    std::array<std::uint32_t, kDifficultyCount> barCount{};
    std::array<std::uint32_t, kDifficultyCount> recordCount{};
    std::array<std::uint8_t, 196> unread76{};
    std::array<std::uint32_t, kDifficultyCount> lengthValue{};
    // From the start of the descrambled body.
    std::array<std::uint32_t, kDifficultyCount> dataOffset{};
    std::array<std::uint8_t, 4> unread296{};

    bool Read(ByteReader& in);
    bool Write(ByteWriter& out) const;
    // The tag ends within its four bytes and says "gn" in any case.
    bool HasChartTag() const;
};

struct NoteValue {
    // Sound 1000 starts the music.
    static constexpr std::uint16_t kMusicStartSound = 1000;
    enum Kind : std::uint8_t { kOrdinary = 0, kOrdinaryUnrecorded = 1, kLongStart = 2, kLongEnd = 3 };

    std::uint32_t raw = 0;

    // 1-based, 0 for none.
    std::uint16_t Sound() const { return static_cast<std::uint16_t>(raw & 0xFFF); }
    // 0 in the file stands for 8 (B) and 16 (A).
    std::uint8_t ParamB() const;
    std::uint8_t ParamA() const;
    Kind GetKind() const { return static_cast<Kind>((raw >> 24) & 3); }
    bool SecondBank() const { return (raw >> 26) & 1; }

    // Values above the field widths are cut to them; paramA/paramB of 0
    // leave the file's 0.
    static NoteValue Make(std::uint16_t sound, Kind kind = kOrdinary, bool secondBank = false,
                          std::uint8_t paramA = 0, std::uint8_t paramB = 0);

    bool Read(ByteReader& in);
    bool Write(ByteWriter& out) const;
};

struct NoteRecord {
    static constexpr std::size_t kFixedSize = 8;

    std::uint32_t bar = 0;
    std::uint16_t lane = 0;
    // n values: value i stands at tick i * (192 / n) of the bar; 0 is an
    // empty slot.
    std::vector<std::uint32_t> values;

    // n as the file gives it, so long as its values are there.
    bool Read(ByteReader& in);
    // Fails for more than 65535 values.
    bool Write(ByteWriter& out) const;
    std::size_t ByteSize() const { return kFixedSize + 4 * values.size(); }

    // 0 (no values) or a divisor of 192.
    static bool IsSlotCount(std::size_t n) { return n == 0 || (n <= kTicksPerBar && kTicksPerBar % n == 0); }
};

// For the tools and tests that write charts. The body is a NoteChartInfo with
// its dataOffset and recordCount filled in from the records, which follow it
// difficulty by difficulty.
std::vector<std::uint8_t> WriteNoteChartBody(NoteChartInfo info,
                                             const std::array<std::vector<NoteRecord>, kDifficultyCount>& records);
// Scrambles `body` with keyB in place and gives the header that verifies it:
// magic, version, totalSize, keyA, the scrambled block holding keyB and the
// body's CRC, and the block's CRC. A room chart file is the body alone, a
// tutorial chart file the header's bytes and then the body.
NoteChartHeader SealNoteChart(std::vector<std::uint8_t>& body, std::uint32_t keyA, std::uint32_t keyB,
                              std::uint32_t multiplier = kDefaultArchiveMultiplier);
