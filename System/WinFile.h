/*
 * The plain file of the song-list readers: a path and a handle, with reads
 * that report success as a truth value. OpenEx takes the arguments of the
 * Win32 file-creation call; access and disposition are honoured, sharing,
 * security, flags and the template have no meaning here. Closed on
 * destruction. A file that is there is found in any letter case through the
 * installation's path resolver (System/Directory.h ResolveDiskName).
 */
#pragma once

#include <cstdint>
#include <string>

class CWinFile {
public:
    static constexpr std::uint32_t kGenericRead = 0x80000000u;
    static constexpr std::uint32_t kGenericWrite = 0x40000000u;
    static constexpr std::uint32_t kShareRead = 1;
    static constexpr std::uint32_t kCreateNew = 1;
    static constexpr std::uint32_t kCreateAlways = 2;
    static constexpr std::uint32_t kOpenExisting = 3;
    static constexpr std::uint32_t kOpenAlways = 4;
    static constexpr std::uint32_t kTruncateExisting = 5;
    static constexpr std::uint32_t kAttributeNormal = 0x80;

    CWinFile() = default;
    ~CWinFile();
    CWinFile(const CWinFile&) = delete;
    CWinFile& operator=(const CWinFile&) = delete;

    bool OpenEx(const std::string& path, std::uint32_t access, std::uint32_t sharing, const void* security,
                std::uint32_t disposition, std::uint32_t flags, const void* templateFile);
    bool OpenRead(const std::string& path);

    // 0 for a null buffer, a count of 0 or a failure.
    std::uint32_t Read(void* buffer, std::uint32_t count);
    bool ReadExact(void* buffer, std::uint32_t count);
    bool ReadU16(std::uint16_t* out);
    // Origin 0 from the start, 1 from the current position, 2 from the end.
    bool Seek(std::int32_t distance, int origin);
    void Close();
    void Reset();

    const std::string& GetPath() const { return m_path; }
    bool IsOpen() const { return m_handle >= 0; }

private:
    std::string m_path; // empty when closed
    int m_handle = -1;
};
