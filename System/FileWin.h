/*
 * A plain disk file behind the IFile interface. Names are program names
 * (GBK, '\' or '/'); a relative one is taken below this thread's current
 * directory (System/Directory.h), and Open finds it in any letter case
 * through the installation's path resolver. Reads and writes move the whole
 * count unless the end of the file or an error stops them; every operation
 * on a closed file returns 0. The file is closed on destruction.
 */
#pragma once

#include "System/IFile.h"

#include <cstdint>
#include <string>

class CFileWin : public IFile {
public:
    CFileWin() = default;
    ~CFileWin() override;

    // An existing file for reading.
    bool Open(const std::string& name);
    // Mode 1 creates or truncates; any other mode opens or creates, and
    // mode 2 then moves to the end. Refused while another writer of this
    // program holds the file, and never through a symbolic link.
    bool OpenWrite(const std::string& name, int mode);

    void Close() override;
    std::uint32_t GetSize() const override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t Tell() const override;
    std::uint32_t Seek(std::int32_t distance, int origin) override;
    std::uint32_t SeekToBegin() override;
    std::uint32_t SeekToEnd() override;
    bool IsOpen() const override;

    // Reads at an absolute position without moving the file position, so
    // several threads may read one file at once.
    std::uint32_t ReadAt(std::uint64_t position, void* buffer, std::uint32_t count) const;

protected:
    // Opens an on-disk path (UTF-8, '/') as it stands.
    bool OpenDiskPath(const std::string& diskPath);

private:
    int m_handle = -1;
};
