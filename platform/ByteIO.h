/*
 * Bounds-checked little-endian readers and writers for records in files and
 * messages. A record is always read field by field; a struct is never copied
 * from bytes. A read past the end fails and leaves the reader marked failed
 * (every later read fails too), so a caller may read a whole record and test
 * Ok() once. Strings are read up to their NUL and never beyond the bytes or
 * the caller's limit.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes)
        : m_data(bytes.data()), m_size(bytes.size()) {}

    bool Ok() const { return !m_failed; }
    std::size_t Position() const { return m_pos; }
    std::size_t Size() const { return m_size; }
    std::size_t Remaining() const { return m_failed ? 0 : m_size - m_pos; }
    bool AtEnd() const { return Remaining() == 0; }

    bool ReadU8(std::uint8_t& v);
    bool ReadU16(std::uint16_t& v);
    bool ReadU32(std::uint32_t& v);
    bool ReadU64(std::uint64_t& v);
    bool ReadI8(std::int8_t& v);
    bool ReadI16(std::int16_t& v);
    bool ReadI32(std::int32_t& v);
    bool ReadI64(std::int64_t& v);
    bool ReadF32(float& v);
    bool ReadF64(double& v);
    bool ReadBytes(void* out, std::size_t n);
    bool Skip(std::size_t n);
    bool Seek(std::size_t pos);

    // A NUL-terminated string; fails when no NUL follows within the bytes.
    // The NUL is consumed. At most `maxLength` bytes are kept (a longer string
    // is cut on a character boundary) but the whole string is consumed.
    bool ReadCString(std::string& out, std::size_t maxLength = SIZE_MAX);

    // A fixed-size text field of `fieldSize` bytes: the text ends at the first
    // NUL, or at the end of the field when it holds none.
    bool ReadFixedString(std::string& out, std::size_t fieldSize);

private:
    bool Take(std::size_t n, const std::uint8_t*& p);
    template <class U>
    bool ReadLe(U& v);

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// The fixed-size reads are inline: a record of a few thousand fields is read
// in a loop of them.
inline bool ByteReader::Take(std::size_t n, const std::uint8_t*& p)
{
    if (m_failed || n > m_size - m_pos) {
        m_failed = true;
        return false;
    }
    p = m_data + m_pos;
    m_pos += n;
    return true;
}

template <class U>
inline bool ByteReader::ReadLe(U& v)
{
    const std::uint8_t* p;
    if (!Take(sizeof(U), p))
        return false;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    v = u;
    return true;
}

inline bool ByteReader::ReadU8(std::uint8_t& v) { return ReadLe(v); }
inline bool ByteReader::ReadU16(std::uint16_t& v) { return ReadLe(v); }
inline bool ByteReader::ReadU32(std::uint32_t& v) { return ReadLe(v); }
inline bool ByteReader::ReadU64(std::uint64_t& v) { return ReadLe(v); }

inline bool ByteReader::ReadI8(std::int8_t& v)
{
    std::uint8_t u;
    if (!ReadU8(u))
        return false;
    v = static_cast<std::int8_t>(u);
    return true;
}

inline bool ByteReader::ReadI16(std::int16_t& v)
{
    std::uint16_t u;
    if (!ReadU16(u))
        return false;
    v = static_cast<std::int16_t>(u);
    return true;
}

inline bool ByteReader::ReadI32(std::int32_t& v)
{
    std::uint32_t u;
    if (!ReadU32(u))
        return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

inline bool ByteReader::ReadI64(std::int64_t& v)
{
    std::uint64_t u;
    if (!ReadU64(u))
        return false;
    v = static_cast<std::int64_t>(u);
    return true;
}

inline bool ByteReader::ReadF32(float& v)
{
    std::uint32_t u;
    if (!ReadU32(u))
        return false;
    std::memcpy(&v, &u, 4);
    return true;
}

inline bool ByteReader::ReadF64(double& v)
{
    std::uint64_t u;
    if (!ReadU64(u))
        return false;
    std::memcpy(&v, &u, 8);
    return true;
}

inline bool ByteReader::Skip(std::size_t n)
{
    const std::uint8_t* p;
    return Take(n, p);
}

inline bool ByteReader::Seek(std::size_t pos)
{
    if (m_failed || pos > m_size) {
        m_failed = true;
        return false;
    }
    m_pos = pos;
    return true;
}

class ByteWriter {
public:
    // Unlimited growth, or at most `limit` bytes (writes beyond it fail and
    // mark the writer failed).
    explicit ByteWriter(std::size_t limit = SIZE_MAX) : m_limit(limit) {}

    bool Ok() const { return !m_failed; }
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

    bool WriteU8(std::uint8_t v);
    bool WriteU16(std::uint16_t v);
    bool WriteU32(std::uint32_t v);
    bool WriteU64(std::uint64_t v);
    bool WriteI8(std::int8_t v) { return WriteU8(static_cast<std::uint8_t>(v)); }
    bool WriteI16(std::int16_t v) { return WriteU16(static_cast<std::uint16_t>(v)); }
    bool WriteI32(std::int32_t v) { return WriteU32(static_cast<std::uint32_t>(v)); }
    bool WriteI64(std::int64_t v) { return WriteU64(static_cast<std::uint64_t>(v)); }
    bool WriteF32(float v);
    bool WriteF64(double v);
    bool WriteBytes(const void* data, std::size_t n);
    bool WriteZeros(std::size_t n);
    // The text and its NUL.
    bool WriteCString(std::string_view text);
    // The text cut to fieldSize - 1 bytes on a character boundary, then NULs
    // up to fieldSize.
    bool WriteFixedString(std::string_view text, std::size_t fieldSize);
    // Overwrites bytes already written (for size fields filled in last).
    bool PatchU16(std::size_t pos, std::uint16_t v);
    bool PatchU32(std::size_t pos, std::uint32_t v);

private:
    bool Room(std::size_t n);

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_limit;
    bool m_failed = false;
};
