/*
 * Builds and reads message frames in a fixed buffer. ID starts a frame, WriteData appends at the
 * write cursor and grows the size field in the header, and ReadData consumes from the read cursor
 * up to that size. ID must come before the first write, because it sets the size to 4 and later
 * writes only add to it.
 */
#include "Lerko/Msg.h"

#include <algorithm>
#include <cstring>

CMsg::CMsg() : m_buffer(new std::uint8_t[kBufferSize])
{
    // A fresh message holds an empty frame rather than stale bytes.
    std::memset(m_buffer.get(), 0, kHeaderSize);
    Clear();
}

// Copies the contents but not the cursors: the write cursor returns to the first field while the
// size stays, so a write to the copy would overwrite that field and still grow the size.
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

// Also clears the bad mark, so one object can be reused for a new frame.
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

void CMsg::WriteData(void* data, int n)
{
    if (n <= 0)
        return;
    // The cursor and the size can differ after Clear, so both are checked. Subtracting from the
    // buffer size keeps a huge n from overflowing.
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

void CMsg::ReadData(void* out, int n)
{
    if (n <= 0 || out == nullptr)
        return;
    // Reading 4 bytes with 1 left yields that byte and three zeros, and the cursor stops at the
    // end.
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
    // The NUL is part of the field: a 5-character text takes 6 bytes.
    WriteData(const_cast<char*>(text), static_cast<int>(std::strlen(text)) + 1);
    return *this;
}

CMsg& CMsg::operator<<(const std::string& text)
{
    // The characters up to the first NUL, then the NUL: a reader sees the same text.
    return *this << text.c_str();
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

