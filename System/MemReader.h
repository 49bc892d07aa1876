/*
 * A reader over a block of memory that the caller owns and keeps alive (a
 * file read whole). Reads and seeks never leave the block. ReadLine takes
 * text lines ended by LF or CR LF; lines are at most 259 bytes (a longer
 * line is cut on a character boundary and the rest of it skipped), empty
 * lines are passed over, and a NUL byte ends the text. The writes, the typed
 * reads and the queries other than Seek do nothing and return 0.
 */
#pragma once

#include "System/IFile.h"

#include <cstddef>
#include <cstdint>

class CMemReader : public IFile {
public:
    static constexpr std::size_t kLineBuffer = 260;

    CMemReader() = default;
    CMemReader(const void* data, std::uint32_t size) { Attach(data, size); }

    void Attach(const void* data, std::uint32_t size);

    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    // Origin 1 adds to the position, 0 sets it, any other origin moves to
    // the end; kept inside the block. The new position.
    std::uint32_t Seek(std::int32_t value, int origin) override;
    // False at the end of the text; otherwise the next non-empty line,
    // NUL-terminated, in `buffer`.
    bool ReadLine(char (&buffer)[kLineBuffer]);

    void Close() override {}
    std::uint32_t GetSize() const override { return 0; }
    std::uint8_t ReadU8() override { return 0; }
    std::uint16_t ReadU16() override { return 0; }
    std::uint32_t ReadU32() override { return 0; }
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    std::uint32_t WriteU8(std::uint8_t) override { return 0; }
    std::uint32_t WriteU16(std::uint16_t) override { return 0; }
    std::uint32_t WriteU32(std::uint32_t) override { return 0; }
    std::uint32_t Tell() const override { return 0; }
    std::uint32_t SeekToBegin() override { return 0; }
    std::uint32_t SeekToEnd() override { return 0; }
    bool IsOpen() const override { return false; }

private:
    const std::uint8_t* m_data = nullptr;
    std::uint32_t m_pos = 0;
    std::uint32_t m_size = 0;
};
