/*
 * Wraps a POSIX file descriptor behind Win32-style open arguments. OpenEx turns access and
 * disposition into open flags and resolves the name on disk; the reads all go through Read, which
 * gathers short reads until the count or the end of the file is reached.
 */
#include "System/WinFile.h"

#include "System/ArcFile.h"
#include "System/Directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

CWinFile::~CWinFile() { Close(); }

bool CWinFile::OpenEx(const std::string& path, std::uint32_t access, std::uint32_t, const void*,
                      std::uint32_t disposition, std::uint32_t, const void*)
{
    // Closing comes first, so a failed open leaves the object closed, not on its earlier file.
    Close();
    if (path.size() > kMaxArcPath)
        return false;
    const bool read = (access & kGenericRead) != 0;
    const bool write = (access & kGenericWrite) != 0;
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting: flags |= O_TRUNC; break;
    default: return false;
    }
    // A file opened for writing must not be a symbolic link itself; the open then fails.
    if (write)
        flags |= O_NOFOLLOW;
    const bool mayCreate = disposition == kCreateNew || disposition == kCreateAlways || disposition == kOpenAlways;
    const auto diskPath = ResolveDiskName(path, mayCreate);
    if (!diskPath)
        return false;
    const int fd = ::open(diskPath->c_str(), flags, 0644);
    if (fd < 0)
        return false;
    m_handle = fd;
    // Keeps the path as the caller gave it, not the resolved disk name.
    m_path = path;
    return true;
}

bool CWinFile::OpenRead(const std::string& path)
{
    return OpenEx(path, kGenericRead, kShareRead, nullptr, kOpenExisting, kAttributeNormal, nullptr);
}

std::uint32_t CWinFile::Read(void* buffer, std::uint32_t count)
{
    if (!buffer || count == 0 || m_handle < 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_handle, out + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // An error discards the count of bytes already read, though the file position has moved
        // past them.
        if (n < 0)
            return 0;
        // At the end of the file the partial count is returned: asking for 10 with 8 left gives 8,
        // which ReadExact reports as false.
        if (n == 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

// A count of 0 succeeds even on a closed file, since Read then returns 0.
bool CWinFile::ReadExact(void* buffer, std::uint32_t count) { return Read(buffer, count) == count; }

bool CWinFile::ReadU16(std::uint16_t* out)
{
    if (!out)
        return false;
    // The low byte comes first: 0x34, 0x12 reads as 0x1234, whatever the machine's byte order.
    std::uint8_t bytes[2];
    if (!ReadExact(bytes, 2))
        return false;
    *out = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool CWinFile::Seek(std::int32_t distance, int origin)
{
    if (m_handle < 0)
        return false;
    // An origin other than 1 or 2 counts from the start.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return ::lseek(m_handle, distance, whence) >= 0;
}

void CWinFile::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_path.clear();
}

void CWinFile::Reset() { Close(); }
