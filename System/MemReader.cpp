/*
 * Copies bytes and text lines out of a caller's block, with Read, Seek and ReadLine sharing one
 * position that stays between 0 and the size.
 */
#include "System/MemReader.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <cstring>
#include <string>

void CMemReader::Attach(const void* data, std::uint32_t size)
{
    m_data = static_cast<const std::uint8_t*>(data);
    m_size = data ? size : 0;
    m_pos = 0;
}

std::uint32_t CMemReader::Read(void* buffer, std::uint32_t count)
{
    if (!buffer || m_pos >= m_size)
        return 0;
    const std::uint32_t n = std::min(count, m_size - m_pos);
    std::memcpy(buffer, m_data + m_pos, n);
    m_pos += n;
    return n;
}

std::uint32_t CMemReader::Seek(std::int32_t value, int origin)
{
    std::int64_t pos = m_pos;
    if (origin == 1)
        pos += value;
    else if (origin == 0)
        pos = value;
    else
        pos = m_size;
    // Worked out in 64 bits so a step back cannot wrap: from position 4, Seek(-10, 1) reaches -6
    // and lands on 0.
    m_pos = static_cast<std::uint32_t>(std::clamp<std::int64_t>(pos, 0, m_size));
    return m_pos;
}

bool CMemReader::ReadLine(char (&buffer)[kLineBuffer])
{
    std::memset(buffer, 0, sizeof buffer);
    constexpr std::size_t kMaxStored = kLineBuffer - 1;
    // One byte beyond the limit, so the cut can tell whether the last byte
    // kept starts a character that goes on.
    std::string line;
    while (m_pos < m_size) {
        const char c = static_cast<char>(m_data[m_pos]);
        // The NUL is not consumed, so later calls stop here too.
        if (c == '\0')
            break;
        ++m_pos;
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (!line.empty())
                break;
            continue;
        }
        // Bytes past the limit are dropped but still consumed, so the next call starts on the next
        // line.
        if (line.size() <= kMaxStored)
            line.push_back(c);
    }
    const std::string_view kept = gbk::CutAt(line, kMaxStored);
    std::memcpy(buffer, kept.data(), kept.size());
    return !kept.empty();
}
