// The members the shared library keeps to itself: every program that uses
// the library builds these in, so its own readers and writers stay bounded
// the same way as the library's.
#include "Lerko/Msg.h"

#include <algorithm>
#include <cstring>

std::uint16_t CMsg::SizeField() const
{
    return static_cast<std::uint16_t>(m_buffer[0] | (m_buffer[1] << 8));
}

void CMsg::SetSizeField(std::uint16_t size)
{
    m_buffer[0] = static_cast<std::uint8_t>(size);
    m_buffer[1] = static_cast<std::uint8_t>(size >> 8);
}

// The size field may come from a received frame and claim more than the buffer holds, so it is
// capped. A cursor beyond the end gives 0, not a negative count.
int CMsg::Readable() const
{
    const int end = std::min<int>(SizeField(), kBufferSize);
    return std::max(0, end - m_read);
}

// With nothing left to read this gives length 0 and terminated false, so ReadString produces an
// empty text and marks the message bad.
int CMsg::TextLength(bool& terminated) const
{
    const int available = Readable();
    const void* nul = std::memchr(m_buffer.get() + m_read, 0, static_cast<std::size_t>(available));
    terminated = nul != nullptr;
    return terminated ? static_cast<int>(static_cast<const std::uint8_t*>(nul) - (m_buffer.get() + m_read))
                      : available;
}

void CMsg::ReadString(char* out, std::size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    bool terminated = false;
    const int length = TextLength(terminated);
    // For 10 characters and a capacity of 8, 7 are copied and the NUL is added; the cursor still
    // moves 11, so the next field is read from its proper start.
    const std::size_t copied = std::min(static_cast<std::size_t>(length), capacity - 1);
    std::memcpy(out, m_buffer.get() + m_read, copied);
    out[copied] = '\0';
    if (!terminated || copied < static_cast<std::size_t>(length))
        m_bad = true;
    m_read += length + (terminated ? 1 : 0);
}

void CMsg::ReadString(std::string& out)
{
    bool terminated = false;
    const int length = TextLength(terminated);
    out.assign(reinterpret_cast<const char*>(m_buffer.get() + m_read), static_cast<std::size_t>(length));
    if (!terminated)
        m_bad = true;
    m_read += length + (terminated ? 1 : 0);
}

// Keeps the low eight bits: 300 is written as 44.
void CMsg::WriteU8(int value)
{
    std::uint8_t b = static_cast<std::uint8_t>(value);
    WriteData(&b, 1);
}

// Least significant byte first whatever the host's byte order: 0x12345678 goes out as 78 56 34 12.
void CMsg::WriteU32(int value)
{
    const auto v = static_cast<std::uint32_t>(value);
    std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    WriteData(b, 4);
}

void CMsg::ReadU8(std::uint8_t* out)
{
    ReadData(out, 1);
}

// ReadData fills both bytes even past the frame's end, so a short frame never leaves them
// undefined.
void CMsg::ReadU16(std::uint16_t* out)
{
    std::uint8_t b[2];
    ReadData(b, 2);
    *out = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void CMsg::ReadU32(std::uint32_t* out)
{
    std::uint8_t b[4];
    ReadData(b, 4);
    *out = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Goes through the unsigned overload, so four FF bytes read back as -1.
void CMsg::ReadU32(std::int32_t* out)
{
    std::uint32_t v = 0;
    ReadU32(&v);
    *out = static_cast<std::int32_t>(v);
}
