#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// $XDG_RUNTIME_DIR, or a private folder of this user in the temporary folder.
// Another user may have made that folder first, so it is used only when it is
// a real directory of ours that nobody else can write.
std::string LockFolder(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    const std::string folder = (temp / (name + "-" + std::to_string(getuid()))).string();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}

} // namespace

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_existed(other.m_existed)
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
        m_existed = other.m_existed;
    }
    return *this;
}

InstanceLock::~InstanceLock() { Release(); }

InstanceLock InstanceLock::Acquire(const std::string& name)
{
    InstanceLock lock;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return lock;
    const std::string folder = LockFolder(name);
    if (folder.empty())
        return lock;
    const std::string path = folder + "/" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return lock;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lock.m_fd = fd;
        return lock;
    }
    lock.m_existed = errno == EWOULDBLOCK;
    close(fd);
    return lock;
}

void InstanceLock::Release()
{
    if (m_fd < 0)
        return;
    // Closing drops the lock; the file stays, since removing it would race
    // with an instance that has just opened it.
    close(m_fd);
    m_fd = -1;
}

} // namespace platform
