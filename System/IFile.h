/*
 * The one interface through which resources are read. Counts and positions
 * are 32-bit; a failed read or write returns 0. The typed reads and writes go
 * through Read and Write and are little-endian; a typed read that comes up
 * short returns the bytes it got with the rest as zeros.
 */
#pragma once

#include <cstdint>

class IFile {
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual void Close() = 0;
    virtual std::uint32_t GetSize() const = 0;
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual std::uint8_t ReadU8();
    virtual std::uint16_t ReadU16();
    virtual std::uint32_t ReadU32();
    virtual std::uint32_t Write(const void* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t WriteU8(std::uint8_t value);
    virtual std::uint32_t WriteU16(std::uint16_t value);
    virtual std::uint32_t WriteU32(std::uint32_t value);
    virtual std::uint32_t Tell() const = 0;
    // Origin 0 from the start, 1 from the current position, 2 from the end.
    virtual std::uint32_t Seek(std::int32_t distance, int origin) = 0;
    virtual std::uint32_t SeekToBegin() { return Seek(0, 0); }
    virtual std::uint32_t SeekToEnd() { return Seek(0, 2); }
    virtual bool IsOpen() const = 0;
    virtual ~IFile() = default;
};
