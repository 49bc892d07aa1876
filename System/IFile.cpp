/*
 * Reads and writes 8, 16 and 32-bit integers in little-endian order through the file's block Read
 * and Write, whatever the host's byte order.
 */
#include "System/IFile.h"

namespace {

template <class T>
T ReadLittle(IFile& file)
{
    // Zeroed so that bytes Read does not fill count as 0: if only 34 12 of four arrive, the result
    // is 0x1234.
    std::uint8_t bytes[sizeof(T)] = {};
    file.Read(bytes, sizeof(T));
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | (T(bytes[i]) << (8 * i)));
    return value;
}

template <class T>
std::uint32_t WriteLittle(IFile& file, T value)
{
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return file.Write(bytes, sizeof(T));
}

} // namespace

std::uint8_t IFile::ReadU8() { return ReadLittle<std::uint8_t>(*this); }
std::uint16_t IFile::ReadU16() { return ReadLittle<std::uint16_t>(*this); }
std::uint32_t IFile::ReadU32() { return ReadLittle<std::uint32_t>(*this); }
std::uint32_t IFile::WriteU8(std::uint8_t value) { return WriteLittle(*this, value); }
std::uint32_t IFile::WriteU16(std::uint16_t value) { return WriteLittle(*this, value); }
std::uint32_t IFile::WriteU32(std::uint32_t value) { return WriteLittle(*this, value); }
