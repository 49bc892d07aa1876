/*
 * Implements file access on a POSIX descriptor, where -1 stands for closed. Opening first closes
 * the file held before, then turns the program name into a disk path. Reads and writes share one
 * loop that repeats short transfers, and a failed large transfer that moved nothing is tried again
 * in pieces.
 */
#include "System/FileWin.h"

#include "System/Directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Some systems fail one very large transfer; those are retried in pieces.
constexpr std::uint32_t kPiece = 65535;

// Keeps the bytes moved before a failure, which decides whether a retry is possible.
struct Transfer {
    std::uint64_t done = 0;
    bool failed = false;
};

// Moves `count` bytes from offset `base` on unless the end or an error stops
// it.
template <class Op>
Transfer TransferAll(Op op, std::uint64_t base, std::uint32_t count)
{
    Transfer t;
    while (t.done < count) {
        // The offset places the data in the buffer; ReadAt adds it to the file position as well,
        // while read and write advance the file position themselves.
        const ssize_t n = op(base + t.done, static_cast<std::size_t>(count - t.done));
        if (n < 0) {
            // A signal interrupted the call before it moved anything, so the same call is
            // repeated.
            if (errno == EINTR)
                continue;
            t.failed = true;
            return t;
        }
        if (n == 0)
            break;
        t.done += static_cast<std::uint64_t>(n);
    }
    return t;
}

template <class Op>
std::uint32_t TransferWithRetry(Op op, std::uint32_t count)
{
    const Transfer once = TransferAll(op, 0, count);
    if (!once.failed)
        return static_cast<std::uint32_t>(once.done);
    // Only a transfer that moved nothing can be started again in pieces.
    if (count <= kPiece || once.done != 0)
        return 0;
    // A count of 150000 goes as 65535, 65535 and 18930 bytes.
    std::uint64_t total = 0;
    while (total < count) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(kPiece, count - total));
        const Transfer t = TransferAll(op, total, piece);
        if (t.failed)
            return 0;
        total += t.done;
        // A short piece means the end was reached.
        if (t.done < piece)
            break;
    }
    return static_cast<std::uint32_t>(total);
}

} // namespace

CFileWin::~CFileWin() { CFileWin::Close(); }

bool CFileWin::Open(const std::string& name)
{
    Close();
    const auto path = ResolveDiskName(name);
    return path && OpenDiskPath(*path);
}

bool CFileWin::OpenDiskPath(const std::string& diskPath)
{
    Close();
    m_handle = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC);
    return m_handle >= 0;
}

bool CFileWin::OpenWrite(const std::string& name, int mode)
{
    Close();
    const std::string path = ToDiskName(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    // The lock comes before the truncation, so a file that another writer holds is not emptied.
    // LOCK_NB makes the open fail instead of waiting; closing the descriptor releases the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (mode == 1 && ::ftruncate(fd, 0) != 0) ||
        (mode == 2 && ::lseek(fd, 0, SEEK_END) < 0)) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

void CFileWin::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

std::uint32_t CFileWin::GetSize() const
{
    struct stat st {};
    if (!IsOpen() || ::fstat(m_handle, &st) != 0)
        return 0;
    return static_cast<std::uint32_t>(st.st_size);
}

std::uint32_t CFileWin::Read(void* buffer, std::uint32_t count)
{
    if (!IsOpen() || !buffer)
        return 0;
    auto* out = static_cast<char*>(buffer);
    return TransferWithRetry([&](std::uint64_t off, std::size_t n) { return ::read(m_handle, out + off, n); },
                             count);
}

std::uint32_t CFileWin::ReadAt(std::uint64_t position, void* buffer, std::uint32_t count) const
{
    if (!IsOpen() || !buffer)
        return 0;
    auto* out = static_cast<char*>(buffer);
    return TransferWithRetry(
        [&](std::uint64_t off, std::size_t n) {
            return ::pread(m_handle, out + off, n, static_cast<off_t>(position + off));
        },
        count);
}

std::uint32_t CFileWin::Write(const void* buffer, std::uint32_t count)
{
    // A closed file needs no test of its own: write fails on descriptor -1, and a failure gives 0.
    if (!buffer)
        return 0;
    const auto* in = static_cast<const char*>(buffer);
    return TransferWithRetry([&](std::uint64_t off, std::size_t n) { return ::write(m_handle, in + off, n); },
                             count);
}

std::uint32_t CFileWin::Tell() const
{
    if (!IsOpen())
        return 0;
    const off_t pos = ::lseek(m_handle, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<std::uint32_t>(pos);
}

std::uint32_t CFileWin::Seek(std::int32_t distance, int origin)
{
    if (!IsOpen())
        return 0;
    // Any origin other than 1 or 2 counts from the beginning.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const off_t pos = ::lseek(m_handle, distance, whence);
    // A refused move, such as one to before the beginning, gives 0xFFFFFFFF, while a closed file
    // gives 0.
    return pos < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(pos);
}

// The qualified call stays with this class's Seek even when a derived class overrides it.
std::uint32_t CFileWin::SeekToBegin() { return IsOpen() ? CFileWin::Seek(0, 0) : 0; }
std::uint32_t CFileWin::SeekToEnd() { return IsOpen() ? CFileWin::Seek(0, 2) : 0; }

bool CFileWin::IsOpen() const { return m_handle >= 0; }
