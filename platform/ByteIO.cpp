/*
 * Strings, raw runs and numbers are moved between records and bytes here, with a bounds check
 * ahead of each access. Reads use Take, which checks the range, advances the position and returns
 * a pointer into the caller's bytes. Writes ask Room before they append, so a refused write adds
 * nothing; StoreLe lays numbers out low byte first and WriteBytes appends them. A refused read or
 * write marks its object failed for good, while a refused patch only returns false.
 */
#include "platform/ByteIO.h"

#include "platform/Gbk.h"

#include <cstring>

bool ByteReader::ReadBytes(void* out, std::size_t n)
{
    const std::uint8_t* p;
    if (!Take(n, p))
        return false;
    // An empty reader may hand back a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n)
        std::memcpy(out, p, n);
    return true;
}

bool ByteReader::ReadCString(std::string& out, std::size_t maxLength)
{
    // With nothing left there is no NUL to find (and m_data may be null).
    if (m_failed || m_pos == m_size) {
        m_failed = true;
        return false;
    }
    const void* nul = std::memchr(m_data + m_pos, 0, m_size - m_pos);
    if (!nul) {
        m_failed = true;
        return false;
    }
    const std::size_t len = static_cast<const std::uint8_t*>(nul) - (m_data + m_pos);
    const std::string_view text(reinterpret_cast<const char*>(m_data + m_pos), len);
    out.assign(gbk::CutAt(text, maxLength));
    // Moves past the whole string even when it was cut: "abcdef" with maxLength 4 keeps "abcd" and
    // moves 7 bytes.
    m_pos += len + 1;
    return true;
}

bool ByteReader::ReadFixedString(std::string& out, std::size_t fieldSize)
{
    const std::uint8_t* p;
    if (!Take(fieldSize, p))
        return false;
    if (fieldSize == 0) {
        out.clear();
        return true;
    }
    // Take has already consumed the whole field, so bytes after the NUL are skipped.
    const void* nul = std::memchr(p, 0, fieldSize);
    const std::size_t len = nul ? static_cast<const std::uint8_t*>(nul) - p : fieldSize;
    out.assign(reinterpret_cast<const char*>(p), len);
    return true;
}

bool ByteWriter::Room(std::size_t n)
{
    // Subtracting keeps a huge n from wrapping a sum; the size never exceeds the limit, as appends
    // pass through here first.
    if (m_failed || n > m_limit - m_bytes.size()) {
        m_failed = true;
        return false;
    }
    return true;
}

namespace {
template <class U>
void StoreLe(std::uint8_t* p, U v)
{
    // Shifting makes the layout independent of the host: 0x1234 is stored as 34 12.
    for (std::size_t i = 0; i < sizeof(U); ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
} // namespace

bool ByteWriter::WriteU8(std::uint8_t v)
{
    if (!Room(1))
        return false;
    m_bytes.push_back(v);
    return true;
}

bool ByteWriter::WriteU16(std::uint16_t v)
{
    std::uint8_t b[2];
    StoreLe(b, v);
    return WriteBytes(b, 2);
}

bool ByteWriter::WriteU32(std::uint32_t v)
{
    std::uint8_t b[4];
    StoreLe(b, v);
    return WriteBytes(b, 4);
}

bool ByteWriter::WriteU64(std::uint64_t v)
{
    std::uint8_t b[8];
    StoreLe(b, v);
    return WriteBytes(b, 8);
}

bool ByteWriter::WriteF32(float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return WriteU32(u);
}

bool ByteWriter::WriteF64(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    return WriteU64(u);
}

bool ByteWriter::WriteBytes(const void* data, std::size_t n)
{
    if (!Room(n))
        return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
    return true;
}

bool ByteWriter::WriteZeros(std::size_t n)
{
    if (!Room(n))
        return false;
    m_bytes.insert(m_bytes.end(), n, 0);
    return true;
}

bool ByteWriter::WriteCString(std::string_view text)
{
    // Text after an inner NUL would be read back as the next field.
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    // Space for text and NUL is asked for at once, so "abcd" under a limit of 4 writes nothing.
    return Room(text.size() + 1) && WriteBytes(text.data(), text.size()) && WriteU8(0);
}

bool ByteWriter::WriteFixedString(std::string_view text, std::size_t fieldSize)
{
    // Returns early because fieldSize - 1 would wrap at zero.
    if (fieldSize == 0)
        return !m_failed;
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    const std::string_view kept = gbk::CutAt(text, fieldSize - 1);
    return Room(fieldSize) && WriteBytes(kept.data(), kept.size()) && WriteZeros(fieldSize - kept.size());
}

bool ByteWriter::PatchU16(std::size_t pos, std::uint16_t v)
{
    // Testing pos first keeps the subtraction from wrapping; with 10 bytes, pos 9 leaves 1 and is
    // refused.
    if (m_failed || pos > m_bytes.size() || m_bytes.size() - pos < 2)
        return false;
    StoreLe(m_bytes.data() + pos, v);
    return true;
}

bool ByteWriter::PatchU32(std::size_t pos, std::uint32_t v)
{
    if (m_failed || pos > m_bytes.size() || m_bytes.size() - pos < 4)
        return false;
    StoreLe(m_bytes.data() + pos, v);
    return true;
}
