/*
 * Wraps the POSIX file calls in functions that take a path and report failure by an empty result,
 * false or -1. Reading and replacing a file loop over partial transfers and retry interrupted
 * calls; a replacement is built under a temporary name in the target's folder. The functions share
 * no state except the counter that numbers those names, so they need no order of calls.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path, std::size_t maxBytes)
{
    // O_NONBLOCK so that a FIFO planted at the name cannot hang the open;
    // only regular files are read.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Closing comes first because close may itself change errno; the caller then sees EINVAL
        // for anything that is not a regular file.
        close(fd);
        errno = EINVAL;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[8192];
    bool ok = true;
    // The limit bounds each request as well as the total: with maxBytes 10000 the requests are at
    // most 8192 and then 1808 bytes. A limit of 0 gives an empty vector, not nullopt.
    while (bytes.size() < maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes - bytes.size());
        const ssize_t got = read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

bool WriteFileAtomic(const std::string& path, const void* bytes, std::size_t size)
{
    // O_EXCL never follows a link at the temporary name; creating with 0666
    // lets the umask apply without reading it (umask() is process-wide, so
    // reading it races with other threads creating files).
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // Only a name that is already taken leads to another attempt; any other error returns at once
    // with the errno that open set.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The process id separates programs and the counter separates threads and calls within
        // one. The suffix is added to the full path, so the rename stays within one folder and
        // thus one file system.
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.tmp", static_cast<long>(getpid()), counter.fetch_add(1),
                      static_cast<unsigned long>(now.tv_nsec));
        temp = path + suffix;
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = size;
    bool ok = true;
    // write may take fewer bytes than asked, so the pointer and the remainder move by what was
    // taken. A size of 0 skips the loop and produces an empty file.
    while (left > 0) {
        const ssize_t put = write(fd, p, left);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    // On disk before the rename, so that a system crash leaves the old file
    // or the new one, never an empty one.
    if (ok && fsync(fd) != 0)
        ok = false;
    // Runs after a failed write too, so the descriptor is released. An error here counts as a
    // failure because close can report a delayed write error.
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        // unlink may overwrite errno, which the caller needs for the reason of the failure.
        const int saved = errno;
        unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

int OpenForAppendNoFollow(const std::string& path)
{
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int OpenForWriteNoFollow(const std::string& path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool IsDirectory(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path)
{
    // lstat looks at the name itself, so a symbolic link with a missing target still exists here,
    // while IsDirectory follows links.
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

std::vector<std::string> ListFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st{};
        if (name != "." && name != ".." && stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return {};
    return buffer;
}

std::string ProgramDirectory()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return CurrentDirectory() + "/";
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.find_last_of('/');
    // The slash is kept so that callers can append a name directly: "/opt/game/run" gives
    // "/opt/game/".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace platform
