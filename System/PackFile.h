/*
 * A resource file: the name is looked up in the packed archive first (with
 * this thread's archive folder as the prefix of relative names) and read
 * from the disk when the archive does not hold it. The disk fall-back goes
 * through the installation path resolver: case-insensitive, either
 * separator, never outside the installation. Reads and seeks inside an
 * archive entry stay inside it. Read only: writes return 0.
 */
#pragma once

#include "System/ArcFile.h"
#include "System/FileWin.h"

#include <optional>
#include <string>
#include <vector>

class CPackFile : public CFileWin {
public:
    CPackFile() = default;
    ~CPackFile() override;

    // False for a name longer than 259 bytes or one found nowhere.
    bool Open(const std::string& name);
    // The whole file of that name into `bytes`; false when it is found
    // nowhere or reads short.
    static bool ReadWhole(const std::string& name, std::vector<std::uint8_t>& bytes);

    void Close() override;
    std::uint32_t GetSize() const override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t WriteU8(std::uint8_t value) override;
    std::uint32_t WriteU16(std::uint16_t value) override;
    std::uint32_t WriteU32(std::uint32_t value) override;
    std::uint32_t Tell() const override;
    // Inside an entry the position is kept between 0 and the entry's size
    // and 0 is returned.
    std::uint32_t Seek(std::int32_t distance, int origin) override;
    std::uint32_t SeekToBegin() override;
    std::uint32_t SeekToEnd() override;
    bool IsOpen() const override;

private:
    // The name with this thread's archive folder in front, unless the name
    // already lies in that folder.
    static std::string ResolvePath(const std::string& name);

    std::int32_t m_entryPos = 0;
    // A copy, so a file left open never points into a closed archive.
    std::optional<SArcEntry> m_entry;
};
