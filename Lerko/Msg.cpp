#include "Lerko/Msg.h"

#include <algorithm>
#include <cstring>

CMsg::CMsg() : m_buffer(new std::uint8_t[kBufferSize])
{
    // A fresh message holds an empty frame rather than stale bytes.
    std::memset(m_buffer.get(), 0, kHeaderSize);
    Clear();
}

CMsg::CMsg(const CMsg& other) : m_buffer(new std::uint8_t[kBufferSize])
{
    std::memcpy(m_buffer.get(), other.m_buffer.get(), kBufferSize);
    m_bad = other.m_bad;
    Clear();
}

CMsg& CMsg::operator=(const CMsg& other)
{
    if (this != &other) {
        std::memcpy(m_buffer.get(), other.m_buffer.get(), kBufferSize);
        m_bad = other.m_bad;
    }
    Clear();
    return *this;
}

CMsg::~CMsg() = default;

void CMsg::Clear()
{
    m_read = kHeaderSize;
    m_write = kHeaderSize;
}

CMsg& CMsg::ID(std::uint16_t id)
{
    m_buffer[2] = static_cast<std::uint8_t>(id);
    m_buffer[3] = static_cast<std::uint8_t>(id >> 8);
    SetSizeField(kHeaderSize);
    m_bad = false;
    Clear();
    return *this;
}

std::uint16_t CMsg::GetID()
{
    return static_cast<std::uint16_t>(m_buffer[2] | (m_buffer[3] << 8));
}

std::uint16_t CMsg::GetSize()
{
    return SizeField();
}

std::uint16_t CMsg::GetTotalSize()
{
    return SizeField();
}

std::uint8_t* CMsg::GetBuff()
{
    return m_buffer.get();
}

std::uint16_t CMsg::SizeField() const
{
    return static_cast<std::uint16_t>(m_buffer[0] | (m_buffer[1] << 8));
}

void CMsg::SetSizeField(std::uint16_t size)
{
    m_buffer[0] = static_cast<std::uint8_t>(size);
    m_buffer[1] = static_cast<std::uint8_t>(size >> 8);
}

void CMsg::WriteData(void* data, int n)
{
    if (n <= 0)
        return;
    if (data == nullptr || n > kBufferSize - m_write || n > kBufferSize - SizeField()) {
        m_bad = true;
        return;
    }
    std::memcpy(m_buffer.get() + m_write, data, static_cast<std::size_t>(n));
    m_write += n;
    SetSizeField(static_cast<std::uint16_t>(SizeField() + n));
}

void* CMsg::WriteInData(void* data, int n)
{
    if (n < 0 || n >= kBufferSize - m_write || n > kBufferSize - SizeField())
        return nullptr;
    void* const where = m_buffer.get() + m_write;
    WriteData(data, n);
    return where;
}

int CMsg::Readable() const
{
    const int end = std::min<int>(SizeField(), kBufferSize);
    return std::max(0, end - m_read);
}

void CMsg::ReadData(void* out, int n)
{
    if (n <= 0 || out == nullptr)
        return;
    const int available = std::min(n, Readable());
    std::memcpy(out, m_buffer.get() + m_read, static_cast<std::size_t>(available));
    if (available < n) {
        std::memset(static_cast<std::uint8_t*>(out) + available, 0, static_cast<std::size_t>(n - available));
        m_bad = true;
    }
    m_read += available;
}

CMsg& CMsg::operator<<(const char* text)
{
    if (text == nullptr)
        text = "";
    WriteData(const_cast<char*>(text), static_cast<int>(std::strlen(text)) + 1);
    return *this;
}

CMsg& CMsg::operator<<(const std::string& text)
{
    // The characters up to the first NUL, then the NUL: a reader sees the same text.
    return *this << text.c_str();
}

int CMsg::TextLength(bool& terminated) const
{
    const int available = Readable();
    const void* nul = std::memchr(m_buffer.get() + m_read, 0, static_cast<std::size_t>(available));
    terminated = nul != nullptr;
    return terminated ? static_cast<int>(static_cast<const std::uint8_t*>(nul) - (m_buffer.get() + m_read))
                      : available;
}

CMsg& CMsg::operator>>(char* out)
{
    if (out == nullptr)
        return *this;
    ReadString(out, static_cast<std::size_t>(kBufferSize));
    return *this;
}

CMsg& CMsg::operator>>(char*& out)
{
    if (out != nullptr)
        ReadString(out, static_cast<std::size_t>(kBufferSize));
    return *this;
}

void CMsg::ReadString(char* out, std::size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    bool terminated = false;
    const int length = TextLength(terminated);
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

void CMsg::WriteU8(int value)
{
    std::uint8_t b = static_cast<std::uint8_t>(value);
    WriteData(&b, 1);
}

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

void CMsg::ReadU32(std::int32_t* out)
{
    std::uint32_t v = 0;
    ReadU32(&v);
    *out = static_cast<std::int32_t>(v);
}
