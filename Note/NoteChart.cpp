/*
 * Turns the chart's header, info block and note records into bytes and back, and builds whole
 * charts from them. The field-by-field readers and writers mostly ignore the single results and
 * return the last one, so they count on a stream that has failed once staying failed. A chart is
 * made in two steps: WriteNoteChartBody lays out the plain body, then SealNoteChart scrambles it
 * and derives the header. Reading goes the other way: the header's Read, then OpenNoteChartBlock
 * for the body's key and checksum.
 */
#include "Note/NoteChart.h"

#include "platform/ByteIO.h"

#include <algorithm>
#include <limits>

namespace {

template <std::size_t N>
bool ReadArray(ByteReader& in, std::array<std::uint32_t, N>& values)
{
    for (auto& v : values)
        in.ReadU32(v);
    return in.Ok();
}

template <std::size_t N>
bool WriteArray(ByteWriter& out, const std::array<std::uint32_t, N>& values)
{
    for (const auto v : values)
        out.WriteU32(v);
    return out.Ok();
}

std::uint32_t LoadU32(const std::uint8_t* p)
{
    // The top byte is widened first: a byte promotes to signed int, and 0x80 or more shifted by 24
    // would reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

void StoreU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

bool NoteChartHeader::Read(ByteReader& in)
{
    in.ReadU32(magic);
    in.ReadU32(version);
    in.ReadU32(totalSize);
    in.ReadU32(keyA);
    in.ReadU32(headerCrc);
    in.ReadBytes(unread20.data(), unread20.size());
    return in.ReadBytes(block.data(), block.size());
}

bool NoteChartHeader::Write(ByteWriter& out) const
{
    out.WriteU32(magic);
    out.WriteU32(version);
    out.WriteU32(totalSize);
    out.WriteU32(keyA);
    out.WriteU32(headerCrc);
    out.WriteBytes(unread20.data(), unread20.size());
    return out.WriteBytes(block.data(), block.size());
}

bool NoteChartHeader::FromBytes(std::span<const std::uint8_t> bytes, NoteChartHeader& header)
{
    // A longer buffer is refused as well as a short one, and the caller's header is then left
    // untouched.
    if (bytes.size() != kSize)
        return false;
    ByteReader in(bytes);
    return header.Read(in);
}

std::array<std::uint8_t, NoteChartHeader::kSize> NoteChartHeader::ToBytes() const
{
    // The fields add up to 20 + 12 + 52 = 84 bytes. kSize must grow with them, since the copy
    // below goes by the writer's length and not by the array's.
    ByteWriter out(kSize);
    Write(out);
    std::array<std::uint8_t, kSize> bytes{};
    std::copy(out.Bytes().begin(), out.Bytes().end(), bytes.begin());
    return bytes;
}

NoteChartKeys OpenNoteChartBlock(const NoteChartHeader& header, std::uint32_t multiplier)
{
    // Descramble works in place, and header.block must stay scrambled because BlockCrc is taken
    // over the stored bytes.
    auto block = header.block;
    Descramble(header.keyA, multiplier, block.data(), block.data() + block.size());
    return {LoadU32(block.data() + NoteChartHeader::kKeyBInBlock),
            LoadU32(block.data() + NoteChartHeader::kBodyCrcInBlock)};
}

bool NoteChartInfo::Read(ByteReader& in)
{
    // The layout must total 300 bytes: 40 up to unread20's end, 36 for three arrays, 196 unread,
    // 24 for two more arrays and 4 at the end.
    in.ReadU32(songId);
    in.ReadBytes(tag.data(), tag.size());
    in.ReadBytes(unread8.data(), unread8.size());
    in.ReadF32(bpm);
    in.ReadBytes(unread20.data(), unread20.size());
    ReadArray(in, noteCount);
    ReadArray(in, barCount);
    ReadArray(in, recordCount);
    in.ReadBytes(unread76.data(), unread76.size());
    ReadArray(in, lengthValue);
    ReadArray(in, dataOffset);
    return in.ReadBytes(unread296.data(), unread296.size());
}

bool NoteChartInfo::Write(ByteWriter& out) const
{
    out.WriteU32(songId);
    out.WriteBytes(tag.data(), tag.size());
    out.WriteBytes(unread8.data(), unread8.size());
    out.WriteF32(bpm);
    out.WriteBytes(unread20.data(), unread20.size());
    WriteArray(out, noteCount);
    WriteArray(out, barCount);
    WriteArray(out, recordCount);
    out.WriteBytes(unread76.data(), unread76.size());
    WriteArray(out, lengthValue);
    WriteArray(out, dataOffset);
    return out.WriteBytes(unread296.data(), unread296.size());
}

bool NoteChartInfo::HasChartTag() const
{
    // A bounded length: a tag without a NUL counts 4 and is refused.
    std::size_t length = 0;
    while (length < tag.size() && tag[length] != 0)
        ++length;
    if (length != 2)
        return false;
    // Setting bit 0x20 lowers an ASCII letter: 'G' is 0x47 and becomes 0x67, 'g'.
    return (tag[0] | 0x20) == 'g' && (tag[1] | 0x20) == 'n';
}

std::uint8_t NoteValue::ParamB() const
{
    const auto b = static_cast<std::uint8_t>((raw >> 16) & 0xF);
    return b ? b : 8;
}

std::uint8_t NoteValue::ParamA() const
{
    const auto a = static_cast<std::uint8_t>((raw >> 20) & 0xF);
    return a ? a : 16;
}

NoteValue NoteValue::Make(std::uint16_t sound, Kind kind, bool secondBank, std::uint8_t paramA,
                          std::uint8_t paramB)
{
    NoteValue v;
    // Make(1000, kLongStart, false, 10, 5) gives 0x02A503E8. A paramA of 16 is cut to 0, which
    // ParamA reads back as 16.
    v.raw = (sound & 0xFFFu) | (std::uint32_t(paramB & 0xF) << 16) | (std::uint32_t(paramA & 0xF) << 20) |
            (std::uint32_t(kind & 3) << 24) | (secondBank ? 1u << 26 : 0u);
    return v;
}

bool NoteValue::Read(ByteReader& in) { return in.ReadU32(raw); }

bool NoteValue::Write(ByteWriter& out) const { return out.WriteU32(raw); }

bool NoteRecord::Read(ByteReader& in)
{
    std::uint16_t n = 0;
    in.ReadU32(bar);
    in.ReadU16(lane);
    // The count is held against the bytes left before resize, so a false count allocates nothing:
    // 10 bytes hold 2 values, and n = 3 is refused.
    if (!in.ReadU16(n) || in.Remaining() / 4 < n) {
        // The reader is marked failed whatever the cause.
        in.Skip(in.Remaining() + 1);
        return false;
    }
    values.resize(n);
    for (auto& v : values)
        in.ReadU32(v);
    return in.Ok();
}

bool NoteRecord::Write(ByteWriter& out) const
{
    // Checked before the first write, so a refused record leaves no partial bytes in the writer.
    if (values.size() > std::numeric_limits<std::uint16_t>::max())
        return false;
    out.WriteU32(bar);
    out.WriteU16(lane);
    out.WriteU16(static_cast<std::uint16_t>(values.size()));
    for (const auto v : values)
        out.WriteU32(v);
    return out.Ok();
}

std::vector<std::uint8_t> WriteNoteChartBody(NoteChartInfo info,
                                             const std::array<std::vector<NoteRecord>, kDifficultyCount>& records)
{
    // One record of two values takes 16 bytes, so the second difficulty then starts at 316. An
    // empty difficulty gets the same offset as the next. The write loop below must keep this
    // order.
    std::size_t offset = NoteChartInfo::kSize;
    for (std::size_t d = 0; d < kDifficultyCount; ++d) {
        info.dataOffset[d] = static_cast<std::uint32_t>(offset);
        info.recordCount[d] = static_cast<std::uint32_t>(records[d].size());
        for (const NoteRecord& r : records[d])
            offset += r.ByteSize();
    }
    ByteWriter out;
    info.Write(out);
    for (const auto& list : records)
        for (const NoteRecord& r : list)
            r.Write(out);
    return out.Take();
}

NoteChartHeader SealNoteChart(std::vector<std::uint8_t>& body, std::uint32_t keyA, std::uint32_t keyB,
                              std::uint32_t multiplier)
{
    // The body is scrambled before its CRC is taken, so the CRC covers the stored bytes and can be
    // checked without keyB.
    Scramble(keyB, multiplier, body.data(), body.data() + body.size());
    NoteChartHeader header;
    header.totalSize = static_cast<std::uint32_t>(body.size() + NoteChartHeader::kSize);
    header.keyA = keyA;
    StoreU32(header.block.data() + NoteChartHeader::kKeyBInBlock, keyB);
    StoreU32(header.block.data() + NoteChartHeader::kBodyCrcInBlock, Crc32(body.data(), body.size()));
    Scramble(keyA, multiplier, header.block.data(), header.block.data() + header.block.size());
    // Last, because it covers the block as scrambled just above.
    header.headerCrc = header.BlockCrc();
    return header;
}
