/*
 * Turns payload bytes into values and back. On the reading side a bounds check comes before the
 * bytes are touched, and the position moves on after a successful read, so a failed read leaves it
 * at the field that broke. The writing side appends to one growing buffer and returns the writer,
 * which lets calls be chained in field order.
 */
#include "tools/devserver/Payload.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <cstring>

namespace devserver {

// Checks without advancing; the caller moves m_at itself. A failed reader returns early, so the
// first message survives. With 8 bytes and m_at at 6, a U32 yields "u32 at byte 6 needs 4 bytes, 2
// left".
bool PayloadReader::Take(std::size_t n, const char* what)
{
    if (!m_error.empty())
        return false;
    // Comparing against the remainder avoids a sum of m_at and n that could wrap for a huge n.
    if (Remaining() < n) {
        m_error = std::string(what) + " at byte " + std::to_string(m_at) + " needs " + std::to_string(n) +
                  " bytes, " + std::to_string(Remaining()) + " left";
        return false;
    }
    return true;
}

std::uint8_t PayloadReader::U8()
{
    if (!Take(1, "u8"))
        return 0;
    return m_bytes[m_at++];
}

std::uint16_t PayloadReader::U16()
{
    if (!Take(2, "u16"))
        return 0;
    const auto v = static_cast<std::uint16_t>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
    m_at += 2;
    return v;
}

std::uint32_t PayloadReader::U32()
{
    if (!Take(4, "u32"))
        return 0;
    std::uint32_t v = 0;
    // Starts at the highest byte: 78 56 34 12 becomes 0x12345678.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | m_bytes[m_at + static_cast<std::size_t>(i)];
    m_at += 4;
    return v;
}

float PayloadReader::F32()
{
    const std::uint32_t bits = U32();
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string PayloadReader::Text(std::size_t maxBytes)
{
    // The length is unknown until the NUL is found, so Take() cannot do the check here.
    if (!m_error.empty())
        return {};
    const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at);
    const auto nul = std::find(begin, m_bytes.end(), 0);
    if (nul == m_bytes.end()) {
        m_error = "text at byte " + std::to_string(m_at) + " has no end";
        return {};
    }
    const auto length = static_cast<std::size_t>(nul - begin);
    if (length > maxBytes) {
        m_error = "text at byte " + std::to_string(m_at) + " is " + std::to_string(length) + " bytes, at most " +
                  std::to_string(maxBytes) + " allowed";
        return {};
    }
    std::string text(begin, nul);
    // Steps over the NUL too: "ab" at byte 4 leaves m_at at 7.
    m_at += length + 1;
    return text;
}

Bytes PayloadReader::Fixed(std::size_t n)
{
    if (!Take(n, "record"))
        return {};
    Bytes out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + n));
    m_at += n;
    return out;
}

PayloadWriter& PayloadWriter::U8(std::uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

PayloadWriter& PayloadWriter::U16(std::uint16_t v)
{
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

PayloadWriter& PayloadWriter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

PayloadWriter& PayloadWriter::F32(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

PayloadWriter& PayloadWriter::Text(const std::string& text, std::size_t maxBytes)
{
    // The limit excludes the NUL, so a maxBytes of 16 can add 17 bytes.
    const std::string_view kept = gbk::CutAt(text, maxBytes);
    m_bytes.insert(m_bytes.end(), kept.begin(), kept.end());
    m_bytes.push_back(0);
    return *this;
}

PayloadWriter& PayloadWriter::Fixed(const Bytes& bytes, std::size_t n)
{
    const std::size_t kept = std::min(n, bytes.size());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    // kept never exceeds n, so the difference cannot wrap; 2 bytes into a field of 4 gain 2 zeros.
    m_bytes.insert(m_bytes.end(), n - kept, 0);
    return *this;
}

} // namespace devserver
